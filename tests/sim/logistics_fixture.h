#pragma once

// A goods chain for the walkers' tests: stores with carts, a plantation with
// its farmer and ripe fields, workshops with carriers, a fishery, a mine on
// its ore mountain and a shipyard, on one island of a city, with the figures
// that walk between them.
//
// Ticks per straight tile are 125 × ground byte / figure speed: at speed 400
// a walker crosses a grass tile (32) in 10 ticks and a fast road (16) in 5.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/logistics/logistics.h"
#include "sim/rules.h"
#include "sim/towns/production_cycle.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

// Production kinds the walkers serve.
inline constexpr std::int32_t kProdPasture = 4;        // WEIDETIER
inline constexpr std::int32_t kProdFishery = 6;        // FISCHEREI
inline constexpr std::int32_t kProdQuarry = 11;        // STEINBRUCH
inline constexpr std::int32_t kProdHeadquarters = 30;  // HAUPT

// Figures by the numbers the object tables give them.
inline constexpr std::uint16_t kFarmer = 74;       // MAEHER
inline constexpr std::uint16_t kCarrier = 80;      // TRAEGER, the game's carrier
inline constexpr std::uint16_t kPorter = 81;       // TRAEGER2, a workshop's own carrier
inline constexpr std::uint16_t kCart = 82;         // KARREN
inline constexpr std::uint16_t kGrazer = 88;       // SCHAF
inline constexpr std::uint16_t kFisher = 90;       // FISCHER
inline constexpr std::uint16_t kDeerFigure = 89;   // HIRSCH
inline constexpr std::uint16_t kAntelope = 91;     // ANTILOPE
inline constexpr std::uint16_t kRobber = 92;       // RAEUBER
inline constexpr std::uint16_t kHunter = 93;       // the lodge's hunter
inline constexpr std::uint16_t kFireFighter = 94;  // the fire well's
inline constexpr std::uint16_t kDoctor = 95;       // the clinic's
inline constexpr std::uint8_t kGameWare = 40;      // what a lodge brings home

// Wares.
inline constexpr std::uint8_t kAllWares = 1;
inline constexpr std::uint8_t kOreWare = 2;
inline constexpr std::uint8_t kGoldWare = 3;
inline constexpr std::uint8_t kLeafWare = 6;    // what the plantation makes of kCropWare
inline constexpr std::uint8_t kGoodsWare = 12;  // what the workshop makes of kLeafWare
inline constexpr std::uint8_t kClothWare = 20;  // made of kLeafWare and kGoodsWare
inline constexpr std::uint8_t kFishWare = 57;
inline constexpr std::uint8_t kFoodWare = 14;
inline constexpr std::uint8_t kStoneWare = 54;

// Ids of the chain's table: the standard table and these.
inline constexpr std::uint32_t kChainKontor = 20501;        // 3 x 3, 2 carts, store of 960, radius 24
inline constexpr std::uint32_t kChainMarket = 20502;        // 2 x 2, 1 cart, radius 10
inline constexpr std::uint32_t kChainDepot = 20503;         // 2 x 2 Kontor not counted, store of 400
inline constexpr std::uint32_t kChainPlantation = 20504;    // 2 x 2, farms kCropWare into kLeafWare, radius 3
inline constexpr std::uint32_t kChainWorkshop = 20505;      // 2 x 2 with a door, kLeafWare into kGoodsWare
inline constexpr std::uint32_t kChainTailor = 20506;        // 2 x 2, kLeafWare and kGoodsWare into kClothWare
inline constexpr std::uint32_t kChainPasture = 20507;       // 2 x 2, 2 grazers on kGrassWare
inline constexpr std::uint32_t kChainFishery = 20509;       // 1 x 1, radius 4
inline constexpr std::uint32_t kChainFishSea = 20510;       // sea with fish
inline constexpr std::uint32_t kChainSurf = 20511;          // surf
inline constexpr std::uint32_t kChainMine = 20512;          // 1 x 1, digs kOreWare, idle limit 3
inline constexpr std::uint32_t kChainMountain = 20513;      // 2 x 2 ore mountain
inline constexpr std::uint32_t kChainRoad = 20514;          // road of ground byte 16
inline constexpr std::uint32_t kChainQuarry = 20515;        // 1 x 1 quarry tile of kStoneWare
inline constexpr std::uint32_t kChainYard = 20516;          // 3 x 3 shipyard with a door
inline constexpr std::uint32_t kChainHeadquarters = 20517;  // 2 x 2 headquarters, a store
inline constexpr std::uint32_t kChainYoungFish = 20520;     // fish growing again

inline assets::BuildingTable chain_table() {
    TableBuilder builder(standard_table());
    const auto make = [](std::uint32_t id, std::uint32_t side, std::int32_t production_kind) {
        return building_type(id, side, side, kKindBuilding, production_kind);
    };
    // A store asks for carts through its first input, "all wares".
    const auto store = [&make](std::uint32_t id, std::uint32_t side, std::int32_t production_kind,
                               std::uint32_t largest, std::uint8_t carts, std::uint8_t radius) {
        assets::BuildingType type = make(id, side, production_kind);
        type.ware = kAllWares;
        type.raw = kAllWares;
        type.raw_amount = 32;
        type.interval = 10;
        type.max_store = largest;
        type.figure = kCart;
        type.figure_count = carts;
        type.radius = radius;
        return type;
    };
    builder.add(store(kChainKontor, 3, kProdKontor, 960, 2, 24));
    builder.add(store(kChainMarket, 2, kProdMarket, 400, 1, 10));
    assets::BuildingType depot = store(kChainDepot, 2, kProdKontor, 400, 1, 10);
    depot.uncounted_flag = true;
    builder.add(depot);

    // The makers turn a ton of raw ware into a ton of their own every four
    // cycles.
    const auto maker = [&make](std::uint32_t id, std::int32_t production_kind, std::uint8_t ware,
                               std::uint8_t raw, std::uint32_t largest, std::uint16_t figure,
                               std::uint8_t radius) {
        assets::BuildingType type = make(id, 2, production_kind);
        type.ware = ware;
        type.raw = raw;
        type.raw_amount = 32;
        type.produce_amount = 32;
        type.interval = 4;
        type.max_store = largest;
        type.figure = figure;
        type.radius = radius;
        return type;
    };
    builder.add(maker(kChainPlantation, kProdPlantation, kLeafWare, kCropWare, 64, kFarmer, 3));
    assets::BuildingType workshop =
        maker(kChainWorkshop, kProdWorkshop, kGoodsWare, kLeafWare, 128, kPorter, 8);
    workshop.door_flag = true;
    builder.add(workshop);
    assets::BuildingType tailor = maker(kChainTailor, kProdWorkshop, kClothWare, kLeafWare, 128, kPorter, 8);
    tailor.work_ware = kGoodsWare;
    tailor.work_amount = 32;
    builder.add(tailor);

    assets::BuildingType pasture = make(kChainPasture, 2, kProdPasture);
    pasture.ware = 4;
    pasture.raw = kGrassWare;
    pasture.raw_amount = 32;
    pasture.figure = kGrazer;
    pasture.figure_count = 2;
    pasture.radius = 3;
    builder.add(pasture);
    assets::BuildingType fishery = make(kChainFishery, 1, kProdFishery);
    fishery.ware = kFoodWare;
    fishery.raw = kFishWare;
    fishery.raw_amount = 32;
    fishery.figure = kFisher;
    fishery.radius = 4;
    builder.add(fishery);
    // Fish follow their growing form, which a catch leaves, as grass does.
    assets::BuildingType young_fish = make(kChainYoungFish, 1, kProdGrowing);
    young_fish.kind = kKindSea;
    builder.add(young_fish);
    assets::BuildingType fish = make(kChainFishSea, 1, kProdRaw);
    fish.kind = kKindSea;
    fish.ware = kFishWare;
    builder.add(fish);
    assets::BuildingType surf = make(kChainSurf, 1, 0);
    surf.kind = 20;
    builder.add(surf);

    assets::BuildingType mine = make(kChainMine, 1, kProdMine);
    mine.ware = kOreWare;
    mine.raw_amount = 64;
    mine.max_no_raw = 3;
    builder.add(mine);
    assets::BuildingType mountain = make(kChainMountain, 2, 12);
    mountain.kind = 15;
    builder.add(mountain);
    assets::BuildingType road = make(kChainRoad, 1, 0);
    road.kind = kKindRoad;
    road.walk_speed = {16, 16, 16, 16};
    builder.add(road);
    assets::BuildingType quarry = make(kChainQuarry, 1, kProdQuarry);
    quarry.ware = kStoneWare;
    builder.add(quarry);
    assets::BuildingType yard = make(kChainYard, 3, kProdShipyard);
    yard.door_flag = true;
    yard.figure = kCarrier;
    yard.radius = 10;
    builder.add(yard);
    builder.add(store(kChainHeadquarters, 2, kProdHeadquarters, 960, 1, 10));
    // The responders' and hunters' homes send their own figures.
    type_of(builder.table, kFireWell).figure = kFireFighter;
    type_of(builder.table, kFireWell).radius = 8;
    type_of(builder.table, kClinic).figure = kDoctor;
    type_of(builder.table, kClinic).radius = 8;
    type_of(builder.table, kLodge).figure = kHunter;
    type_of(builder.table, kLodge).raw = kGameWare;
    type_of(builder.table, kLodge).raw_amount = 32;
    type_of(builder.table, kLodge).max_store = 128;
    type_of(builder.table, kLodge).radius = 6;
    return builder.table;
}

inline assets::FigureType walker_figure(std::uint32_t speed, std::uint32_t carry, std::uint32_t work_time) {
    assets::FigureType figure;
    figure.present = true;
    figure.speed = speed;
    figure.max_carry = carry;
    figure.work_time = work_time;
    return figure;
}

// The carriers, cart and workers of the chain.
inline assets::FigureTable chain_figures() {
    assets::FigureTable figures;
    figures.types.resize(100);
    for (std::size_t i = 0; i < figures.types.size(); ++i) {
        figures.types[i].number = static_cast<std::int32_t>(i);
    }
    figures.types[kFarmer] = walker_figure(400, 32, 1000);
    figures.types[kCarrier] = walker_figure(400, 64, 0);
    figures.types[kPorter] = walker_figure(400, 64, 0);
    figures.types[kCart] = walker_figure(400, 128, 0);
    figures.types[kGrazer] = walker_figure(200, 64, 500);
    figures.types[kFisher] = walker_figure(200, 64, 1000);
    figures.types[kDeerFigure] = walker_figure(200, 64, 2000);
    figures.types[kAntelope] = walker_figure(200, 64, 2000);
    figures.types[kRobber] = walker_figure(800, 64, 1000);  // outruns carts
    figures.types[kHunter] = walker_figure(400, 64, 500);
    figures.types[kFireFighter] = walker_figure(400, 64, 1500);
    figures.types[kDoctor] = walker_figure(400, 64, 1500);
    return figures;
}

// One island of 32 x 24 grass tiles at world tile (4, 4), all of city 0 of
// player 0 (a person); player 1 is a computer.
struct ChainWorld {
    static constexpr std::uint32_t kWidth = 32;
    static constexpr std::uint32_t kHeight = 24;

    assets::BuildingTable table = chain_table();
    assets::FigureTable figures = chain_figures();
    World world{64, 64};
    Rules rules;

    ChainWorld() {
        WorldIsland island = make_island(1, 4, 4, kWidth, kHeight, table.by_id(kGrass));
        for (MapCell& cell : island.map.cells) {
            cell.city = 0;
            cell.owner = 0;
        }
        (void)world.add_island(island, &table);
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::computer)};
        City city = make_city(0, 0, 0);
        city.ensure_ware(60);
        world.add_city(city);
    }

    IslandMap& map() { return world.islands[0].map; }
    City& city() { return *world.city(0, 0); }
    assets::BuildingType& type(std::uint32_t id) { return type_of(table, id); }

    // Builds a building of city `city` and, for a production kind, gives it
    // a live record switched on; answers the record's index.
    std::optional<std::uint32_t> place(std::uint32_t id, std::int32_t x, std::int32_t y,
                                       std::uint8_t rotation = 0, std::uint8_t city_number = 0) {
        const assets::BuildingType& t = *table.by_id(id);
        (void)map().build(t, x, y, rotation, 0, 0, city_number);
        if (t.production_kind == 0 || t.production_kind == kProdRaw || t.production_kind == kProdGrowing ||
            t.production_kind == kProdQuarry || t.production_kind == 12) {
            return std::nullopt;
        }
        Production p;
        p.island = 0;
        p.x = static_cast<std::uint16_t>(x);
        p.y = static_cast<std::uint16_t>(y);
        p.on = 1;
        world.set_production(p);
        return world.production_index(0, p.x, p.y);
    }
    Production& production(std::uint32_t index) { return world.productions[index]; }

    // A road of fast pieces from (x0, y0) to (x1, y1), a row or a column.
    void road(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        for (std::int32_t y = y0; y <= y1; ++y) {
            for (std::int32_t x = x0; x <= x1; ++x) {
                (void)map().build(*table.by_id(kChainRoad), x, y, 0, 0, 0, 0);
            }
        }
    }
};

// Where `build_chain` puts the chain, and the records it makes.
struct ChainSites {
    static constexpr TilePos kKontor{2, 2};      // 3 x 3, its centre (3, 3) on the road's side
    static constexpr std::int32_t kRoadY = 5;    // a road from x 1 to 30
    static constexpr TilePos kPlantation{8, 6};  // fields at (8..11, 9)
    static constexpr TilePos kWorkshop{14, 6};   // its door at (15, 6)
    static constexpr TilePos kTailor{18, 6};
    static constexpr TilePos kPasture{8, 12};   // meadows at (8..9, 15)
    static constexpr TilePos kFishery{20, 12};  // fish at (20, 13)
    static constexpr TilePos kMountain{24, 12};
    static constexpr TilePos kMine{26, 12};

    std::uint32_t kontor = 0;
    std::uint32_t plantation = 0;
    std::uint32_t workshop = 0;
    std::uint32_t tailor = 0;
    std::uint32_t pasture = 0;
    std::uint32_t fishery = 0;
    std::uint32_t mine = 0;
};

// The whole chain on the island: a Kontor on a road that passes the
// plantation with four ripe fields, the workshop and the tailor; a pasture
// with its meadows, a fishery with its fish and a mine at its ore mountain
// with a deposit of 640.
inline ChainSites build_chain(ChainWorld& chain) {
    using S = ChainSites;
    ChainSites sites;
    chain.road(1, S::kRoadY, 30, S::kRoadY);
    sites.kontor = *chain.place(kChainKontor, S::kKontor.x, S::kKontor.y);
    sites.plantation = *chain.place(kChainPlantation, S::kPlantation.x, S::kPlantation.y);
    for (std::int32_t x = 8; x <= 11; ++x) {
        (void)chain.place(kFieldRipe, x, 9);
    }
    sites.workshop = *chain.place(kChainWorkshop, S::kWorkshop.x, S::kWorkshop.y);
    sites.tailor = *chain.place(kChainTailor, S::kTailor.x, S::kTailor.y);
    sites.pasture = *chain.place(kChainPasture, S::kPasture.x, S::kPasture.y);
    (void)chain.place(kMeadow, 8, 15);
    (void)chain.place(kMeadow, 9, 15);
    sites.fishery = *chain.place(kChainFishery, S::kFishery.x, S::kFishery.y);
    // The water in front of a fishery is its way out, never its fishing ground.
    (void)chain.place(kSea, 20, 13);
    (void)chain.place(kChainFishSea, 20, 14);
    (void)chain.place(kChainFishSea, 19, 14);
    (void)chain.place(kChainMountain, S::kMountain.x, S::kMountain.y);
    sites.mine = *chain.place(kChainMine, S::kMine.x, S::kMine.y);
    WorldIsland::Deposit vein;
    vein.kind = kOreWare;
    vein.x = static_cast<std::uint16_t>(S::kMountain.x);
    vein.y = static_cast<std::uint16_t>(S::kMountain.y);
    vein.value = 640;
    chain.world.islands[0].deposits.push_back(vein);
    return sites;
}

// The chain with its own walkers.
struct ChainLogistics : ChainWorld {
    ChainSites sites = build_chain(*this);
    Logistics logistics{world, table, figures, &rules};

    static ProductionEvent wanted(std::uint32_t production, std::uint8_t ware) {
        ProductionEvent event;
        event.kind = ProductionEvent::Kind::input_wanted;
        event.production = production;
        event.ware = ware;
        return event;
    }
    // The live walkers in slot order.
    std::vector<const Walker*> live() const {
        std::vector<const Walker*> found;
        for (const Pool::Slot& slot : logistics.walkers.slots) {
            if (slot.walker) {
                found.push_back(&*slot.walker);
            }
        }
        return found;
    }
    // Ticks until no walker is left, at most `most` ticks; answers the ticks run.
    std::uint32_t run_out(std::uint32_t most, const std::function<void()>& after_tick = {}) {
        std::uint32_t ticks = 0;
        while (logistics.walkers.live != 0 && ticks < most) {
            logistics.tick();
            ++ticks;
            if (after_tick) {
                after_tick();
            }
        }
        return ticks;
    }
};

// The chain's island paved with fast road all over, and its walkers.
struct RoadWorld : ChainWorld {
    Logistics logistics{world, table, figures, &rules};
    RoadWorld() { road(0, 0, kWidth - 1, kHeight - 1); }
};

// A carrier going to and fro along row `index` (modulo the island's height)
// of a RoadWorld, `tiles` steps long.
inline Walker walker_on_road(std::uint32_t index, std::uint32_t tiles) {
    Walker w;
    w.kind = WalkerKind::carrier;
    w.figure = kCarrier;
    w.city = 0;
    const auto row = static_cast<std::int32_t>(index % ChainWorld::kHeight);
    w.pos = TilePos{0, row};
    w.home = w.pos;
    for (std::uint32_t i = 1; i <= tiles; ++i) {
        const std::uint32_t along = i % (2 * (ChainWorld::kWidth - 1));
        const auto x = static_cast<std::int32_t>(
            along < ChainWorld::kWidth ? along : 2 * (ChainWorld::kWidth - 1) - along);
        w.path.push_back(TilePos{x, row});
    }
    return w;
}

}  // namespace tavro::sim::fixture
