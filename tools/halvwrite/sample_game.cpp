#include "tools/halvwrite/sample_game.h"

#include <algorithm>
#include <array>

#include "tools/halvwrite/sample_castle.h"
#include "tools/halvwrite/scenario_records.h"
#include "tools/halvwrite/skirmish_game.h"
#include "tools/halvwrite/trouble_game.h"

namespace halvwrite {

namespace ta = tavro::assets;

namespace {

// Tiles that nobody owns.
constexpr std::uint32_t kNoOwner = kSampleNoOwner;

// A production record as the reader gives it back: its raw bytes are the
// ones its fields are written over.
ta::ProductionRecord as_read(ta::ProductionRecord r) {
    const Bytes bytes = production_record(r);
    std::copy(bytes.begin() + 3, bytes.begin() + 3 + static_cast<std::ptrdiff_t>(r.raw.size()),
              r.raw.begin());
    return r;
}

}  // namespace

ta::Island make_island(std::uint16_t number, std::uint16_t side, std::uint16_t x, std::uint16_t y,
                       std::uint8_t climate, int bay_x0, int bay_x1, int bay_y0, int bay_y1,
                       unsigned town_owner, std::uint16_t height) {
    if (height == 0) height = side;
    ta::Island island;
    ta::IslandHeader& h = island.header;
    h.chunk = "INSEL5";
    h.number = number;
    h.width = side;
    h.height = height;
    h.x = x;
    h.y = y;
    h.climate = climate;
    h.fertility = 0x5;  // wares 45 and 47 grow
    // Built in the file itself rather than from a template.
    h.template_number = 0xFFFF;
    h.no_template = true;
    const auto water = [&](int cx, int cy) {
        if (cx < 0 || cy < 0 || cx >= side || cy >= height) return true;
        return cx >= bay_x0 && cx <= bay_x1 && cy >= bay_y0 && cy <= bay_y1;
    };
    std::vector<ta::IslandTile> ground;
    std::vector<ta::IslandTile> bay;
    for (int ty = 0; ty < height; ++ty) {
        for (int tx = 0; tx < side; ++tx) {
            if (water(tx, ty)) {
                bay.push_back(ta::IslandTile{kSampleSea, static_cast<std::uint16_t>(tx),
                                             static_cast<std::uint16_t>(ty), kNoOwner});
                continue;
            }
            const bool n = water(tx, ty - 1), e = water(tx + 1, ty), s = water(tx, ty + 1),
                       w = water(tx - 1, ty);
            std::uint16_t id = kSampleGround;
            std::uint32_t turn = 0;
            // A piece's quarter turn moves the water from east to south, west, north.
            if (n + e + s + w == 2) {
                id = kSampleCoastOuter;
                turn = e && s ? 0 : s && w ? 1 : w && n ? 2 : 3;
            } else if (n + e + s + w == 1) {
                id = kSampleBeach;
                turn = e ? 0 : s ? 1 : w ? 2 : 3;
            } else if (water(tx + 1, ty + 1) || water(tx - 1, ty + 1) || water(tx - 1, ty - 1) ||
                       water(tx + 1, ty - 1)) {
                id = kSampleCoastInner;
                turn = water(tx + 1, ty + 1) ? 0 : water(tx - 1, ty + 1) ? 1 : water(tx - 1, ty - 1) ? 2 : 3;
            }
            ground.push_back(ta::IslandTile{id, static_cast<std::uint16_t>(tx),
                                            static_cast<std::uint16_t>(ty), kNoOwner | turn});
        }
    }
    island.layers.push_back(ground);
    if (town_owner < 7) {
        for (ta::IslandTile& tile : ground) tile.bits = tile_bits(town_owner, 0) | (tile.bits & 3);
        island.layers.push_back(std::move(ground));
    }
    island.layers.front().insert(island.layers.front().end(), bay.begin(), bay.end());
    island.layers.emplace_back();
    return island;
}

namespace {

ta::CityRecord make_city() {
    ta::CityRecord c;
    c.island = 1;
    c.number = 0;
    c.owner = 0;
    c.name = "Halvstad";
    c.residents = {40, 12, 0, 0, 0};
    c.counts = {1, 3, 0, 0, 0, 0, 0};
    return c;
}

// The pirates' hideout: nobody lives there.
ta::CityRecord make_hideout() {
    ta::CityRecord c;
    c.island = 3;
    c.number = 0;
    c.owner = kSamplePirates;
    c.name = "Schmugglerbucht";
    return c;
}

// A warehouse record whose slots hold the wares 2 to 24 with nothing stored.
ta::WarehouseRecord empty_warehouse(std::uint8_t island, std::uint8_t x, std::uint8_t y) {
    ta::WarehouseRecord w;
    w.island = island;
    w.x = x;
    w.y = y;
    w.city = 0;
    for (int k = 0; k < 23; ++k) {
        w.slots[k].ware = static_cast<std::uint8_t>(k + 2);
        w.slots[k].good = static_cast<std::uint32_t>(20000 + k + 2);
    }
    return w;
}

// Writes ware w's trade setting and stock into its slot (ware w lives in
// slot w - 2): the keep and buy-up-to amounts and the two switches in the
// first u32, the prices in bytes 8 to 11, the stock in bytes 12 and 13.
struct WareTrade {
    std::uint8_t ware = 0;
    bool sell = false;
    bool buy = false;
    std::uint32_t keep = 0;
    std::uint32_t buy_up_to = 0;
    std::uint16_t sell_price = 0;
    std::uint16_t buy_price = 0;
    std::uint16_t stock = 0;
};

void set_trade(ta::WarehouseRecord& w, const WareTrade& t) {
    std::array<std::uint8_t, 16>& d = w.slots[static_cast<std::size_t>(t.ware - 2)].data;
    const std::uint32_t bits = (t.keep & 0x3FF) | (t.buy_up_to & 0x3FF) << 10 | std::uint32_t{t.sell} << 20 |
                               std::uint32_t{t.buy} << 21;
    for (int k = 0; k < 4; ++k) d[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bits >> (8 * k));
    d[8] = static_cast<std::uint8_t>(t.sell_price);
    d[9] = static_cast<std::uint8_t>(t.sell_price >> 8);
    d[10] = static_cast<std::uint8_t>(t.buy_price);
    d[11] = static_cast<std::uint8_t>(t.buy_price >> 8);
    d[12] = static_cast<std::uint8_t>(t.stock);
    d[13] = static_cast<std::uint8_t>(t.stock >> 8);
}

ta::WarehouseRecord make_warehouse() {
    ta::WarehouseRecord w = empty_warehouse(1, 4, 4);
    for (int k = 0; k < 4; ++k) {
        w.slots[k].data[12] = static_cast<std::uint8_t>(10 * (k + 1));  // stock
    }
    // Food and cloth for the residents, and tools, wood and bricks to build
    // and to raise houses with: 16 tons each.
    for (int k : {12, 17, 20, 21, 22}) {
        w.slots[k].data[13] = 2;
    }
    return w;
}

// The relations of the four players as the records state them: those their
// factions start with (settlers, settlers, pirates, natives), except that
// Ilse and Bertram keep peace and trade.
constexpr std::uint8_t kSamplePeace[4][4] = {{3, 3, 0, 3}, {3, 3, 0, 3}, {0, 0, 3, 0}, {3, 3, 0, 3}};
constexpr std::uint8_t kSampleTrade[4][4] = {{0, 3, 3, 3}, {3, 0, 3, 3}, {0, 0, 3, 0}, {3, 3, 0, 0}};

// A house with its residents in 64ths and its update group.
ta::HouseRecord make_house(std::uint8_t x, std::uint8_t y, std::uint16_t residents, std::uint8_t group) {
    ta::HouseRecord h;
    h.island = 1;
    h.x = x;
    h.y = y;
    h.residents = residents;
    h.raw[0] = 1;
    h.raw[1] = x;
    h.raw[2] = y;
    h.raw[8] = static_cast<std::uint8_t>(residents);
    h.raw[9] = static_cast<std::uint8_t>(residents >> 8);
    h.raw[10] = group;
    h.value_10 = group;
    return h;
}

// The second island, 16 x 8 tiles: Westhafen's territory (Bertram's city 0)
// in columns 3 to 7, the village's (the natives' city 1) from column 8 on, as
// a layer over the natural ground; the land by the bay in the west stays free
// for a new town. Westhafen's Kontor and market lie on either side of the
// road along row 3, which runs east to the village's Kontor.
ta::Island second_island() {
    ta::Island island = make_island(2, kSampleSecondIslandWidth, 60, 30, 1, 0, 1, 5, 7, 7, 8);
    constexpr std::uint16_t kFreeColumns = 3;
    constexpr std::uint16_t kVillageColumn = 8;
    const auto owner_at = [](std::uint16_t x) {
        return x < kVillageColumn ? tile_bits(1, kWesthafenCity) : tile_bits(kSampleNatives, kVillageCity);
    };
    std::vector<ta::IslandTile> territory;
    for (const ta::IslandTile& tile : island.layers.front()) {
        if (tile.id == kSampleSea || tile.x < kFreeColumns) continue;
        territory.push_back(ta::IslandTile{tile.id, tile.x, tile.y, owner_at(tile.x) | (tile.bits & 3)});
    }
    island.layers.insert(island.layers.end() - 1, std::move(territory));
    auto& buildings = island.layers.back();
    const auto put = [&](std::uint16_t id, std::pair<std::uint8_t, std::uint8_t> at) {
        buildings.push_back(ta::IslandTile{id, at.first, at.second, owner_at(at.first)});
    };
    put(kSampleWarehouse, kWesthafenKontor);
    put(kSampleMarket, kWesthafenMarket);
    put(kSampleWarehouse, kVillageKontor);
    put(kSampleVillageCastle, kVillageCastleAt);
    for (std::uint8_t x = kWesthafenKontor.first; x < kVillageKontor.first; ++x) {
        put(kSampleRoad, {x, kSampleVillageRoadRow});
    }
    return island;
}

ta::CityRecord make_westhafen() {
    ta::CityRecord c;
    c.island = 2;
    c.number = kWesthafenCity;
    c.owner = 1;
    c.name = "Westhafen";
    return c;
}

ta::CityRecord make_village() {
    ta::CityRecord c;
    c.island = 2;
    c.number = kVillageCity;
    c.owner = kSampleNatives;
    c.name = "Birkengrund";
    // The goodwill the village starts with toward each settler.
    c.counts = {kVillageGoodwill, kVillageGoodwill, 0, 0, 0, 0, 0};
    return c;
}

// Westhafen buys cloth up to 20 t and sells its tools; it holds a little cloth.
ta::WarehouseRecord make_westhafen_kontor() {
    ta::WarehouseRecord w = empty_warehouse(2, kWesthafenKontor.first, kWesthafenKontor.second);
    w.city = kWesthafenCity;
    set_trade(w, WareTrade{kSampleCloth, false, true, 0, kWesthafenBuysCloth, 0, kWesthafenClothPrice,
                           kWesthafenCloth});
    set_trade(w, WareTrade{kSampleTools, true, false, 0, 0, kWesthafenToolsPrice, 0, kWesthafenTools});
    return w;
}

// The village's list as the natives' own offer makes it on an island of the
// southern climate: it gives spices, and takes liquor and cloth up to 10 t,
// all without prices; it holds 10 t of spices.
ta::WarehouseRecord make_village_kontor() {
    ta::WarehouseRecord w = empty_warehouse(2, kVillageKontor.first, kVillageKontor.second);
    w.city = kVillageCity;
    set_trade(w, WareTrade{kSampleSpices, true, false, 0, 0, 0, 0, kVillageSpices});
    constexpr std::uint8_t kLiquor = 18;
    for (const std::uint8_t ware : {kLiquor, static_cast<std::uint8_t>(kSampleCloth)}) {
        set_trade(w, WareTrade{ware, false, true, 0, 10 * 32, 0, 0, 0});
    }
    return w;
}

// The village's castle: working, its queue empty until the natives fill it.
ta::CostRecord make_village_castle() {
    ta::CostRecord r;
    r.island = 2;
    r.x = kVillageCastleAt.first;
    r.y = kVillageCastleAt.second;
    r.flag = 1;
    r.kind = 255;
    r.ref = 0xFFFF;
    return r;
}

// The yard works on a small trader (class 0), which its carriers fetch wood
// and cloth for from the warehouse.
ta::CostRecord make_shipyard() {
    ta::CostRecord r;
    r.island = 1;
    r.x = kSampleYardAt.first;
    r.y = kSampleYardAt.second;
    r.flag = 1;
    r.kind = 0;
    r.ref = 0xFFFF;  // repairs no ship
    return r;
}

// The castle holds 4 t of swords, 2 t of muskets and 1 t of cannons; its
// queue has a trained swordsman, a paid one halfway through his training and
// a musketeer not yet paid for.
ta::CostRecord make_castle() {
    ta::CostRecord r;
    r.island = 1;
    r.x = kSampleCastleAt.first;
    r.y = kSampleCastleAt.second;
    // As the reader gives a castle back: working, no kind, no reference.
    r.flag = 1;
    r.kind = 255;
    r.ref = 0xFFFF;
    r.value_d = kSampleCastleSwords;
    r.value_e = 2 * 32;
    r.value_f = 32;
    r.slots[0] = ta::CostSlot{kSampleSwordsman, 0, 1, 0, 320};
    r.slots[1] = ta::CostSlot{kSampleSwordsman, 1, 1, 0, 160};
    r.slots[2] = ta::CostSlot{kSampleMusketeer, 1, 0, 0, 0};
    return r;
}

// Halvstad's mine, smithy and stopped distillery, its Kontor's trade list,
// Ilse's two carts and her damaged ship off the north coast (see sample_game.h).
void add_halvstad_works_and_trade(SampleGame& g) {
    auto& buildings = g.islands[0].layers.back();
    buildings.push_back(
        ta::IslandTile{kSampleMine, kSampleMineAt.first, kSampleMineAt.second, tile_bits(0, 0)});
    buildings.push_back(
        ta::IslandTile{kSampleSmithy, kSampleSmithyAt.first, kSampleSmithyAt.second, tile_bits(0, 0)});
    buildings.push_back(ta::IslandTile{kSampleDistillery, kSampleStoppedStillAt.first,
                                       kSampleStoppedStillAt.second, tile_bits(0, 0)});
    const auto works = [](std::pair<std::uint8_t, std::uint8_t> at, bool on, std::uint16_t seconds_left) {
        ta::ProductionRecord r;
        r.island = 1;
        r.x = at.first;
        r.y = at.second;
        r.on = on;
        r.value_8 = seconds_left;
        return r;
    };
    // The mine's first ore comes long after the tests' runs.
    g.state.productions.push_back(as_read(works(kSampleMineAt, true, 50)));
    ta::ProductionRecord smithy = works(kSampleSmithyAt, true, 30);
    smithy.input_a = kSampleSmithyOre;
    g.state.productions.push_back(as_read(smithy));
    ta::ProductionRecord still = works(kSampleStoppedStillAt, false, 20);
    still.input_a = kSampleStillGrain;
    g.state.productions.push_back(as_read(still));

    // Both wares keep the 16 t the store holds.
    ta::WarehouseRecord& store = g.state.warehouses.front();
    const auto stock_of = [&store](std::uint8_t ware) {
        const auto& d = store.slots[static_cast<std::size_t>(ware - 2)].data;
        return static_cast<std::uint16_t>(d[12] | d[13] << 8);
    };
    set_trade(store, WareTrade{kSampleCloth, true, false, kHalvstadKeepsCloth, 0, kHalvstadClothPrice, 0,
                               stock_of(kSampleCloth)});
    set_trade(store, WareTrade{kSampleTools, false, true, 0, kHalvstadBuysTools, 0, kHalvstadToolsPrice,
                               stock_of(kSampleTools)});

    // The carts stand at the centres of the Kontor and the market.
    const ta::IslandHeader& town = g.islands[0].header;
    constexpr std::uint8_t kCartState = 5;
    const auto cart = [&town](const char* name, std::uint16_t id, std::pair<std::uint8_t, std::uint8_t> at) {
        ta::ShipRecord r;
        r.name = name;
        r.x = static_cast<std::uint16_t>(town.x + at.first + 1);
        r.y = static_cast<std::uint16_t>(town.y + at.second + 1);
        r.figure = kSampleTradeCart;
        r.owner = 0;
        r.id = id;
        r.state = kCartState;
        return r;
    };
    ta::ShipRecord first = cart("Karren", kSampleCartIds[0], {4, 4});
    // Cloth from the Kontor to the market's side of the town and tools back.
    const std::uint32_t halvstad = kCityRef | 1u << 8;
    first.stops[0].target = halvstad;
    first.stops[0].goods[0] = ta::ShipStopGood{20000 + kSampleCloth, 2 * 32, 0};
    first.stops[1].target = halvstad;
    first.stops[1].goods[0] = ta::ShipStopGood{20000 + kSampleCloth, 2 * 32, 1};
    first.stops[1].goods[1] = ta::ShipStopGood{20000 + kSampleTools, 32, 0};
    g.ships.push_back(first);
    g.ships.push_back(cart("Handkarre", kSampleCartIds[1], {1, 4}));

    ta::ShipRecord damaged;
    damaged.name = "Kormoran";
    damaged.x = kSampleDamagedShipAt.first;
    damaged.y = kSampleDamagedShipAt.second;
    damaged.figure = kSampleLargeShip;
    damaged.owner = 0;
    damaged.id = kSampleDamagedShipId;
    damaged.value_60 = kSampleDamagedHitPoints;
    damaged.byte_66 = kSampleDamagedCannons;
    constexpr std::uint32_t kSwordsman = 29900 + kSampleSwordsman;
    damaged.cargo[0] = ta::ShipCargo{20000 + kSampleCloth, kSampleDamagedCloth, 0};
    damaged.cargo[1] = ta::ShipCargo{20000 + 13, 32, 0};  // 1 t of cannons
    damaged.cargo[2] = ta::ShipCargo{kSwordsman, 1, 0};
    g.ships.insert(g.ships.begin() + 3, damaged);

    // A small island of nobody's far west of the pirates', with a bay: free
    // land where a crew may found a Kontor.
    g.islands.push_back(make_island(kSampleFreeIsland, 6, kSampleFreeIslandAt.first,
                                    kSampleFreeIslandAt.second, 0, 4, 5, 4, 5));
}

}  // namespace

void add_free_traders(SampleGame& g) {
    ta::PlayerRecord traders;
    traders.kind = 13;
    traders.name = "Handelsgilde";
    traders.byte_7 = 1;  // the blue banner, shared with Bertram
    traders.mission = 255;
    g.players.push_back(traders);
    const std::size_t count = g.players.size();
    for (std::size_t other = 0; other < count; ++other) {
        const std::uint8_t peace = other == kSamplePirates ? 0 : 3;
        g.players[kSampleFreeTraders].per_player_a[other] = peace;
        g.players[other].per_player_a[kSampleFreeTraders] = peace;
        g.players[kSampleFreeTraders].per_player_c[other] = 0;
        g.players[other].per_player_c[kSampleFreeTraders] = 0;
    }
}

SampleGame::SampleGame(const SampleGame& other) = default;
SampleGame::SampleGame(SampleGame&& other) noexcept = default;
SampleGame& SampleGame::operator=(const SampleGame& other) = default;
SampleGame& SampleGame::operator=(SampleGame&& other) noexcept = default;
SampleGame::~SampleGame() = default;

SampleGame sample_game() {
    SampleGame g;
    g.islands.push_back(make_island(1, 12, 20, 20, 0, 9, 11, 9, 11, 0));
    g.islands.push_back(second_island());
    // The pirates' small island south of the town, its Kontor by the north
    // shore, room for a crater south of it.
    g.islands.push_back(make_island(3, kSampleHideoutSide, 40, 45, 0, 6, 7, 6, 7, kSamplePirates));
    g.islands[2].layers.back().push_back(ta::IslandTile{kSampleWarehouse, kSampleHideoutKontor.first,
                                                        kSampleHideoutKontor.second,
                                                        tile_bits(kSamplePirates, 0)});
    ta::IslandHeader::Deposit ore;
    ore.kind = 2;
    ore.x = 2;
    ore.y = 3;
    ore.value = 400;
    g.islands[1].header.deposits.push_back(ore);
    // The city's island has ore too, for a mine of the town.
    ore.x = 9;
    ore.y = 4;
    ore.value = 250;
    g.islands[0].header.deposits.push_back(ore);
    // The town's player knows its own island: its buildings are shown.
    g.islands[0].header.explored = 1;
    // And a treasure beside the town, under the stage's new house.
    ta::IslandHeader::Deposit treasure;
    treasure.kind = 58;
    treasure.x = 9;
    treasure.y = 6;
    treasure.value = 150;
    g.islands[0].header.deposits.push_back(treasure);

    // The city's buildings on island 1: its warehouse, three houses, a field, a
    // market and a chapel.
    auto& buildings = g.islands[0].layers.back();
    buildings.push_back(ta::IslandTile{kSampleWarehouse, 4, 4, tile_bits(0, 0)});
    for (std::uint16_t x : {6, 7, 8})
        buildings.push_back(ta::IslandTile{kSampleHouse, x, 6, tile_bits(0, 0)});
    for (std::uint16_t y : {8, 9})
        for (std::uint16_t x : {2, 3})
            buildings.push_back(ta::IslandTile{kSampleField, x, y, tile_bits(0, 0)});
    buildings.push_back(ta::IslandTile{kSampleChapel, 5, 9, tile_bits(0, 0)});
    buildings.push_back(ta::IslandTile{kSampleMarket, 1, 4, tile_bits(0, 0)});
    // A road round the warehouse, joined to a street between the houses and
    // the field, for walkers and carts to move on.
    const auto road = [&buildings](std::uint16_t x, std::uint16_t y) {
        buildings.push_back(ta::IslandTile{kSampleRoad, x, y, tile_bits(0, 0)});
    };
    for (std::uint16_t x = 3; x <= 6; ++x) road(x, 3);
    for (std::uint16_t y = 4; y <= 6; ++y) road(3, y);
    for (std::uint16_t y = 4; y <= 5; ++y) road(6, y);
    for (std::uint16_t x = 2; x <= 9; ++x) road(x, 7);
    // A grain farm below the street with four ripe fields south of it, a
    // weaver in the north and a distillery on the road east of the warehouse.
    buildings.push_back(ta::IslandTile{kSampleFarm, 7, 8, tile_bits(0, 0)});
    for (std::uint16_t x = 4; x <= 7; ++x)
        buildings.push_back(ta::IslandTile{kSampleFieldRipe, x, 10, tile_bits(0, 0)});
    buildings.push_back(ta::IslandTile{kSampleWeaver, 8, 2, tile_bits(0, 0)});
    buildings.push_back(ta::IslandTile{kSampleDistillery, 7, 4, tile_bits(0, 0)});
    // The shipyard and the castle on the north coast, the castle by the road
    // round the warehouse.
    buildings.push_back(
        ta::IslandTile{kSampleShipyard, kSampleYardAt.first, kSampleYardAt.second, tile_bits(0, 0)});
    buildings.push_back(
        ta::IslandTile{kSampleCastle, kSampleCastleAt.first, kSampleCastleAt.second, tile_bits(0, 0)});

    ta::PlayerRecord human;
    human.kind = 0;
    human.name = "Ilse";
    human.value_0 = 2500;  // gold
    human.mission = 0;
    ta::PlayerRecord rival;
    rival.kind = 12;  // a computer player
    rival.name = "Bertram";
    rival.byte_7 = 1;  // the blue banner, the human's being red
    rival.mission = 255;
    rival.value_0 = kBertramGold;  // enough to pay for Wellenreiter's cloth
    // Bertram minds a partner of more than 40 residents (Halvstad has 52) and
    // wants a town of development 40 himself (he has none).
    rival.value_28 = 0x10 | 0x100;
    rival.value_32 = 40;
    // Unlock item 25: far enough on for the pirates to come.
    rival.value_52 = 1u << 24;
    rival.byte_36 = 40;
    ta::PlayerRecord pirates;
    pirates.kind = 14;
    pirates.name = "Rotbart";
    pirates.byte_7 = 2;  // banners of their own
    pirates.mission = 255;
    ta::PlayerRecord natives;
    natives.kind = 11;
    natives.name = "Waldvolk";
    natives.byte_7 = 3;
    natives.mission = 255;
    g.players = {human, rival, pirates, natives};
    for (std::size_t i = 0; i < g.players.size(); ++i) {
        for (std::size_t j = 0; j < g.players.size(); ++j) {
            g.players[i].per_player_a[j] = kSamplePeace[i][j];
            g.players[i].per_player_c[j] = kSampleTrade[i][j];
        }
    }

    ta::MissionRecord mission;
    mission.slot = 0;
    mission.goal_bits = 1;
    mission.player = 0;
    mission.player_flags = {1, 0, 0, 0, 0, 0, 0};
    mission.text = "Build a town of 200 settlers.";
    mission.city_goals[0] = ta::MissionRecord::CityGoal{1, 0, 200};
    g.missions = {mission};

    // The player's ship lies off the town's north coast, where a new game
    // looks first, close enough to the town's Kontor to trade with it.
    // Each player's ship, numbered as its owner, with one load: the player's
    // a small trader, the rival's a larger one.
    const auto ship_of = [](const char* name, std::uint16_t x, std::uint16_t y, std::uint16_t figure,
                            std::uint8_t owner, ta::ShipCargo load) {
        ta::ShipRecord ship;
        ship.name = name;
        ship.x = x;
        ship.y = y;
        ship.figure = figure;
        ship.owner = owner;
        ship.id = owner;
        ship.cargo[0] = load;
        return ship;
    };
    ta::ShipRecord ship =
        ship_of("Wellenreiter", 25, 19, kSampleSmallShip, 0, ta::ShipCargo{20000 + kSampleFood, 20, 0});
    // Both sail from the first tick: the player's on its route, the rival's
    // to the player's town. The route's entries are the ship's second and
    // third holds, the first holding food: 10 t of cloth loaded at Halvstad,
    // unloaded at Westhafen, which gives 5 t of tools for Halvstad.
    const auto city_ref = [](std::uint32_t island, std::uint32_t city) {
        return kCityRef | island << 8 | city << 16;
    };
    constexpr std::uint8_t kLoad = 0;
    constexpr std::uint8_t kUnload = 1;
    ship.stops[0].target = city_ref(1, 0);
    ship.stops[0].goods[1] = ta::ShipStopGood{20000 + kSampleCloth, kRouteCloth, kLoad};
    ship.stops[1].target = city_ref(2, kWesthafenCity);
    ship.stops[1].goods[1] = ta::ShipStopGood{20000 + kSampleCloth, kRouteCloth, kUnload};
    ship.stops[1].goods[2] = ta::ShipStopGood{20000 + kSampleTools, kRouteTools, kLoad};
    ship.stops[2].target = city_ref(1, 0);
    ship.stops[2].goods[2] = ta::ShipStopGood{20000 + kSampleTools, kRouteTools, kUnload};
    ship.flags = 1 << 1;  // the route runs
    ship.target_b = ship.stops[0].target;
    ship.target_a = ship.target_b;
    ta::ShipRecord rival_ship =
        ship_of("Seeadler", 75, 50, kSampleLargeShip, 1, ta::ShipCargo{20000 + kSampleCloth, 8, 0});
    rival_ship.target_b = kCityRef | 1u << 8;  // island 1, city 0
    rival_ship.target_a = rival_ship.target_b;
    // Ilse's second ship lies 5 tiles north of the pirates' Kontor, close
    // enough to deal with them.
    ta::ShipRecord envoy = ship_of("Taube", static_cast<std::uint16_t>(40 + kSampleHideoutKontor.first),
                                   static_cast<std::uint16_t>(45 + kSampleHideoutKontor.second - 5),
                                   kSampleSmallShip, 0, ta::ShipCargo{20000 + kSampleCloth, 10 * 32, 0});
    envoy.id = 2;
    g.ships = {ship, rival_ship, envoy};
    add_treaty_partners(g);
    add_free_traders(g);

    g.plan.value_64 = 1;
    g.plan.goods[0] = ta::PlanGood{20000 + kSampleFood, 0, 50};
    g.plan.islands = {ta::ScenarioPlan::Island{0, 0, 0, 1, 0, 0, 0},
                      ta::ScenarioPlan::Island{0, 0, 0, 2, 0, 0, 0},
                      ta::ScenarioPlan::Island{0, 0, 0, 3, 0, 0, 0}};

    for (std::size_t i = 0; i < g.random.size(); ++i) {
        g.random[i] = static_cast<std::uint16_t>((i * 40503u + 1) & 0xFFFF);
    }
    g.name = "Sample islands";
    g.header.players_max = 2;

    ta::GameState& s = g.state;
    s.cities = {make_city(), make_hideout(), make_westhafen(), make_village()};
    // The hideout keeps 30 t of food.
    ta::WarehouseRecord hideout = empty_warehouse(3, kSampleHideoutKontor.first, kSampleHideoutKontor.second);
    hideout.slots[kSampleFood - 2].data[12] = 0xC0;
    hideout.slots[kSampleFood - 2].data[13] = 3;
    s.warehouses = {make_warehouse(), hideout, make_westhafen_kontor(), make_village_kontor()};
    // Near the first class's most (two residents), in groups whose turns are spread.
    s.houses = {make_house(6, 6, 120, 3), make_house(7, 6, 128, 9), make_house(8, 6, 110, 14)};
    // The farm's barn holds three tons of grain but it works no field, so
    // its farmer goes out to the ripe fields; the distillery has no grain, so
    // its carrier fetches the farm's; the weaver has two tons of cloth made,
    // which the warehouse's carts come for. The productions end their cycles
    // in game seconds 10 to 13, so the walkers are on their way 300 ticks in.
    ta::ProductionRecord farm;
    farm.island = 1;
    farm.x = 7;
    farm.y = 8;
    farm.on = true;
    farm.value_8 = 2;  // seconds to the cycle's end
    farm.output_stock = 96;
    // The others as the farm, at their own places with their own stock.
    const auto like_farm = [&farm](std::uint8_t x, std::uint8_t y, std::uint16_t output_stock) {
        ta::ProductionRecord record = farm;
        record.x = x;
        record.y = y;
        record.output_stock = output_stock;
        return record;
    };
    ta::ProductionRecord weaver = like_farm(8, 2, 0);
    weaver.input_a = 40;
    ta::ProductionRecord warehouse = like_farm(4, 4, 0);
    ta::ProductionRecord distillery = like_farm(7, 4, 64);
    // The market west of the warehouse and the chapel below the houses serve
    // the town.
    const ta::ProductionRecord market_hall = like_farm(1, 4, 0);
    const ta::ProductionRecord chapel = like_farm(5, 9, 0);
    farm.value_8 = 10;
    distillery.value_8 = 11;
    warehouse.value_8 = 13;
    // Westhafen's Kontor and market and the village's Kontor, on the second island.
    const auto on_second = [&warehouse](std::pair<std::uint8_t, std::uint8_t> at) {
        ta::ProductionRecord record = warehouse;
        record.island = 2;
        record.x = at.first;
        record.y = at.second;
        return as_read(record);
    };
    // The hideout's Kontor stores what the pirates bring home.
    ta::ProductionRecord hideout_store =
        like_farm(kSampleHideoutKontor.first, kSampleHideoutKontor.second, 0);
    hideout_store.island = 3;
    s.productions = {as_read(farm),
                     as_read(weaver),
                     as_read(warehouse),
                     as_read(distillery),
                     as_read(market_hall),
                     as_read(chapel),
                     on_second(kWesthafenKontor),
                     on_second(kWesthafenMarket),
                     on_second(kVillageKontor),
                     as_read(hideout_store)};
    s.shipyards = {make_shipyard()};
    s.military = {make_castle(), make_village_castle()};
    ta::ConsumptionRecord market;
    market.island = 1;
    market.city = 0;
    market.goods = {ta::ConsumptionRecord::Good{20000 + kSampleFood, 3, 0, 0}};
    s.consumption = {market};
    // A full TIMERS chunk: every value it holds is read back, the sites only
    // with their markers.
    s.clock = 6000;
    s.epoch = 1;
    s.value_176 = 0;
    s.flag_165 = 0;
    s.drought_level = 0;
    s.value_168 = 0;
    s.value_184 = 120;  // a pirate ship may come every 120 s
    s.event_time = 9000;
    s.volcano_time = 0;
    s.crater_count = 0;
    s.house_timers = ta::HouseTimers{};
    s.growth_timers = ta::GrowthTimers{};
    add_halvstad_works_and_trade(g);
    ta::ShipRecord moewe = ship_of("Moewe", kBertramSecondShipAt.first, kBertramSecondShipAt.second,
                                   kSampleSmallShip, 1, ta::ShipCargo{});
    moewe.id = kBertramSecondShipId;
    g.ships.push_back(moewe);
    return g;
}

Bytes game_bytes(const SampleGame& g, bool with_state) {
    ChunkFileWriter out;
    for (const ta::Island& island : g.islands) add_island(out, island);
    if (!g.players.empty()) out.add("PLAYER4", records(g.players, player_record));
    if (!g.missions.empty()) out.add("AUFTRAG4", records(g.missions, mission_record));
    if (!g.ships.empty()) out.add("SHIP4", records(g.ships, ship_record));
    if (!g.traders.empty()) out.add("HANDLER", records(g.traders, trader_record));
    out.add("SZENE", scenario_plan_payload(g.plan));
    if (!g.name.empty()) out.add("NAME", name_payload(g.name));
    out.add("RANDTAB", random_table_payload(g.random));
    add_scenario_header(out, g.header);
    if (with_state) add_game_state(out, g.state);
    out.add_wiff();
    return out.bytes;
}

namespace {
constexpr std::size_t kTemplateIsland = 1;
}  // namespace

SampleGame sample_game_on_template() {
    SampleGame game = sample_game();
    ta::Island& island = game.islands[kTemplateIsland];
    island.header.no_template = false;
    island.header.template_number = kSampleTemplateNumber;
    island.header.size_class = 0;
    island.header.climate = 1;
    island.layers.erase(island.layers.begin());
    return game;
}

Bytes sample_island_template() {
    const SampleGame game = sample_game();
    ta::Island island = game.islands[kTemplateIsland];
    island.layers.resize(1);
    ChunkFileWriter out;
    add_island(out, island);
    return out.bytes;
}

SampleGame sample_scenario_game() {
    SampleGame game = sample_game();
    // The farm and the distillery end their cycles in the first game second
    // and the warehouse in the third.
    for (ta::ProductionRecord& production : game.state.productions) {
        if (production.value_8 >= 10) {
            production.value_8 = static_cast<std::uint16_t>(std::max(1, production.value_8 - 10));
            production = as_read(production);
        }
    }
    add_sample_grounds(game);
    add_sample_units(game);
    // The first numbered scenario, open from the start.
    game.header.mission_number = 2;
    return game;
}

// Saved from a running game, as a prepared scenario is: its towns come with
// their running state, so the sample scenario's town works from the start.
Bytes sample_scenario() {
    return game_bytes(sample_scenario_game(), true);
}

Bytes sample_savegame() {
    return game_bytes(sample_game(), true);
}

namespace {

// The skirmish town's south quarter (see sample_game.h): the island grown
// south, its buildings kept, and the quarter's houses, streets, public
// buildings and trees laid on it.
void add_skirmish_quarter(SampleGame& game) {
    const ta::Island& old = game.islands[0];
    ta::Island island = make_island(old.header.number, old.header.width, old.header.x, old.header.y,
                                    old.header.climate, 9, 11, 9, 11, 0, kSkirmishTownHeight);
    island.header.deposits = old.header.deposits;
    island.header.explored = old.header.explored;
    island.layers.back() = old.layers.back();
    auto& buildings = island.layers.back();
    const auto put = [&buildings](std::uint16_t id, std::uint16_t x, std::uint16_t y) {
        buildings.push_back(ta::IslandTile{id, x, y, tile_bits(0, 0)});
    };
    std::vector<ta::HouseRecord>& houses = game.state.houses;
    const auto house = [&](std::uint8_t x, std::uint8_t y) {
        put(kSampleHouse, x, y);
        houses.push_back(make_house(x, y, 96, static_cast<std::uint8_t>((3 * x + y) % 16)));
    };
    // The lane from the old town's street down to the first street.
    for (std::uint16_t y = 7; y < kSkirmishStreets[0]; ++y) put(kSampleRoad, 1, y);
    for (const std::uint8_t row : kSkirmishStreets) {
        for (std::uint16_t x = 1; x <= 10; ++x) put(kSampleRoad, x, row);
    }
    for (std::uint8_t x = 2; x <= 8; ++x) house(x, kSkirmishStreets[0] - 1);
    // Between the streets: the market, two rows of houses, a road across, the clinic.
    for (const std::uint8_t y : {15, 16}) {
        for (std::uint8_t x = 3; x <= 7; ++x) house(x, y);
        put(kSampleRoad, 8, y);
    }
    for (std::uint8_t x = 1; x <= 10; ++x) house(x, kSkirmishStreets[1] + 1);
    put(kSampleMarket, kSkirmishMarket.first, kSkirmishMarket.second);
    put(kSampleClinic, kSkirmishQuarterClinic.first, kSkirmishQuarterClinic.second);
    put(kSampleChapel, kSkirmishChapel.first, kSkirmishChapel.second);
    for (std::uint16_t x = 2; x <= 7; ++x) put(kSampleTreeRipe, x, kSkirmishStreets[0] - 2);
    for (std::uint16_t y = 20; y + 1 < kSkirmishTownHeight; ++y) {
        for (std::uint16_t x = 1; x <= 10; ++x) put(kSampleTreeRipe, x, y);
    }
    game.islands[0] = std::move(island);
    // The market works like the old town's.
    for (const ta::ProductionRecord& record : game.state.productions) {
        if (record.island != 1 || record.x != 1 || record.y != 4) continue;
        ta::ProductionRecord market = record;
        market.x = kSkirmishMarket.first;
        market.y = kSkirmishMarket.second;
        game.state.productions.push_back(as_read(market));
        break;
    }
    ta::CityRecord& town = game.state.cities.front();
    town.residents = kSkirmishResidents;
}

}  // namespace

SampleGame skirmish_game() {
    SampleGame game = sample_game();
    add_skirmish_quarter(game);
    constexpr std::uint16_t kTown = 0;  // the town's island among the game's islands
    auto& buildings = game.islands[kTown].layers.back();
    buildings.push_back(
        ta::IslandTile{kSampleTower, kSkirmishTower.first, kSkirmishTower.second, tile_bits(0, 0)});
    buildings.push_back(
        ta::IslandTile{kSampleClinic, kSkirmishClinic.first, kSkirmishClinic.second, tile_bits(0, 0)});
    ta::TowerRecord tower;
    tower.ref = 50u | std::uint32_t{game.islands[kTown].header.number} << 8 |
                std::uint32_t{kSkirmishTower.first} << 16 | std::uint32_t{kSkirmishTower.second} << 24;
    tower.owner = 0;
    tower.value_6 = kSampleTowerFigure;
    game.state.towers = {tower};

    // Soldiers stand on half tiles of the world map.
    const ta::IslandHeader& town = game.islands[kTown].header;
    std::uint16_t next_id = 0;
    const auto soldier = [&](std::uint8_t owner, std::uint16_t figure, int tx, int ty, int half_x, int half_y,
                             bool aggressive) {
        ta::SoldierRecord r;
        r.x = static_cast<std::uint16_t>(2 * (town.x + tx) + half_x);
        r.y = static_cast<std::uint16_t>(2 * (town.y + ty) + half_y);
        r.figure = figure;
        r.id = next_id++;
        r.owner = owner;
        r.value_29 = aggressive ? 1 : 0;
        game.state.soldiers.push_back(r);
    };
    // The person's: swordsmen east of the tower, musketeers north and south of it.
    for (int k = 0; k < 3; ++k) soldier(0, kSampleSwordsman, 10, 4 + k, 0, 1, true);
    soldier(0, kSampleMusketeer, 9, 4, 1, 0, true);
    soldier(0, kSampleMusketeer, 9, 6, 1, 1, true);
    // The pirates' on the ground north of the weaver, the cannon behind them.
    const std::pair<int, int> pirates[4] = {{10, 1}, {10, 2}, {9, 1}, {8, 1}};
    for (const auto& [tx, ty] : pirates) soldier(kSamplePirates, kSampleSwordsman, tx, ty, 0, 0, false);
    soldier(kSamplePirates, kSampleCannon, 7, 1, 0, 0, false);
    arm_skirmish(game);
    game.name = "Skirmish";
    return game;
}

Bytes skirmish_scenario() {
    return game_bytes(skirmish_game(), true);
}

SampleGame trouble_game() {
    SampleGame game = sample_game();
    constexpr std::uint16_t kTown = 0;
    // The home island grows south by eight rows, its bay and buildings kept.
    ta::Island& old = game.islands[kTown];
    ta::Island island = make_island(old.header.number, old.header.width, old.header.x, old.header.y,
                                    old.header.climate, 9, 11, 9, 11, 0, kTroubleHeight);
    island.header.deposits = old.header.deposits;
    island.header.explored = old.header.explored;
    island.layers.back() = old.layers.back();
    auto& buildings = island.layers.back();
    // Its town keeps to the trouble it was made for: no castle, and no
    // warriors from the village.
    std::erase_if(buildings, [](const ta::IslandTile& tile) { return tile.id == kSampleCastle; });
    std::erase_if(game.islands[1].layers.back(),
                  [](const ta::IslandTile& tile) { return tile.id == kSampleVillageCastle; });
    game.state.military.clear();
    const auto put = [&buildings](std::uint16_t id, std::uint16_t x, std::uint16_t y) {
        buildings.push_back(ta::IslandTile{id, x, y, tile_bits(0, 0)});
    };
    put(kSampleFireWell, kTroubleFireWell.first, kTroubleFireWell.second);
    put(kSampleClinic, kTroubleClinic.first, kTroubleClinic.second);
    put(kSampleLodge, kTroubleLodge.first, kTroubleLodge.second);
    put(kSampleCrater, kTroubleCrater.first, kTroubleCrater.second);
    // The forest: ripe trees with ripe grass between them, where the deer graze.
    for (std::uint16_t y = 14; y <= 18; ++y) {
        for (std::uint16_t x = 5; x <= 10; ++x) put((x + y) % 3 == 0 ? kSampleMeadow : kSampleTreeRipe, x, y);
    }
    game.islands[kTown] = std::move(island);
    for (const auto& [x, y] : kTroubleDeerSpots) {
        ta::AnimalRecord deer;
        deer.island = 1;
        deer.x = x;
        deer.y = y;
        game.state.animals.push_back(deer);
    }
    // The town's services and the lodge work from the start.
    for (const auto& [x, y] : {kTroubleFireWell, kTroubleClinic, kTroubleLodge}) {
        ta::ProductionRecord record = game.state.productions.front();
        record.x = x;
        record.y = y;
        record.output_stock = 0;
        record.input_a = 0;
        game.state.productions.push_back(as_read(record));
    }
    game.name = "Trouble";
    return game;
}

Bytes trouble_scenario() {
    return game_bytes(trouble_game(), true);
}

}  // namespace halvwrite

namespace halvwrite {

SampleGame tutorial_settling_game() {
    SampleGame g;
    g.islands.push_back(make_island(1, kTutorialIslandSide, 20, 20, 0, 13, 15, 13, 15, 0));
    ta::Island& island = g.islands.front();
    island.header.explored = 1;
    auto& buildings = island.layers.back();
    buildings.push_back(
        ta::IslandTile{kSampleWarehouse, kTutorialKontor.first, kTutorialKontor.second, tile_bits(0, 0)});
    for (std::uint8_t x = kTutorialRoadFrom; x <= kTutorialRoadTo; ++x)
        buildings.push_back(ta::IslandTile{kSampleRoad, x, kTutorialRoadRow, tile_bits(0, 0)});

    ta::PlayerRecord settler;
    settler.kind = 0;
    settler.name = "Ilse";
    settler.value_0 = 2500;  // gold
    settler.mission = 255;
    g.players = {settler};

    g.plan.islands = {ta::ScenarioPlan::Island{0, 0, 0, 1, 0, 0, 0}};
    for (std::size_t i = 0; i < g.random.size(); ++i) {
        g.random[i] = static_cast<std::uint16_t>((i * 40503u + 1) & 0xFFFF);
    }
    g.name = "Tutorial: settling";
    g.header.mission_number = 0;
    g.header.players_max = 1;

    // The sample's timers, and a town of nobody yet but its Kontor, whose
    // store holds the wood, tools and bricks to build with.
    g.state = sample_game().state;
    ta::GameState& s = g.state;
    ta::CityRecord city = make_city();
    city.name = "Neuland";
    city.residents = {0, 0, 0, 0, 0};
    city.counts = {0, 0, 0, 0, 0, 0, 0};
    s.cities = {city};
    s.warehouses = {make_warehouse()};
    ta::ProductionRecord kontor;
    kontor.island = 1;
    kontor.x = kTutorialKontor.first;
    kontor.y = kTutorialKontor.second;
    kontor.on = true;
    kontor.value_8 = 13;
    s.productions = {as_read(kontor)};
    s.animals.clear();
    s.soldiers.clear();
    s.growing.clear();
    s.consumption.clear();
    s.houses.clear();
    s.shipyards.clear();
    s.military.clear();
    s.towers.clear();
    s.flag_165 = 1;  // a tutorial
    return g;
}

Bytes tutorial_settling_scenario() {
    return game_bytes(tutorial_settling_game(), true);
}

}  // namespace halvwrite
