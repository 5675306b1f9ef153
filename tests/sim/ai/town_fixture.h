#pragma once

// A computer's town for the site search and build tests: a table with the
// building ids the computers name (house, marketplace, roads, plaza, stone
// tower, bridge, Kontor levels) and the kinds their rules weigh, an island
// painted from rows of characters, and city 0 of computer player 1 on it
// with a Kontor, a market and roads, whose segments the engine scans itself.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "tests/sim/ai/ai_fixture.h"

namespace tavro::sim::fixture::town {

inline constexpr std::uint32_t kHouse = 20605;        // 2 x 2, first class
inline constexpr std::uint32_t kMarketplace = 20809;  // 4 x 3, all wares
inline constexpr std::uint32_t kDirtRoad = 20411;
inline constexpr std::uint32_t kPavedRoad = 20401;  // costs bricks
inline constexpr std::uint32_t kSquare = 20421;     // plaza
inline constexpr std::uint32_t kStoneTower = 20305;
inline constexpr std::uint32_t kBridge = 21601;
inline constexpr std::uint32_t kWoodcutter = 20615;  // 2 x 2, wood from trees, radius 4
inline constexpr std::uint32_t kFisher = 20616;      // 1 x 1 on the beach
inline constexpr std::uint32_t kWorkshop = 20617;    // 2 x 2 weaver: cloth from wool, radius 4
inline constexpr std::uint32_t kWoolFarm = 20618;    // 2 x 2 sheep farm on grass, radius 3
inline constexpr std::uint32_t kGrainFarm = 20619;   // 2 x 2 grain farm, radius 3
inline constexpr std::uint32_t kChapel = 20620;      // 1 x 1 public building, radius 5
inline constexpr std::uint32_t kCastle = 20623;      // 2 x 3 military building
inline constexpr std::uint32_t kMonument = 20624;    // 2 x 2
inline constexpr std::uint32_t kLodge = 20625;       // 1 x 1 hunter
inline constexpr std::uint32_t kStonemason = 20626;  // 2 x 2
inline constexpr std::uint32_t kClaimTower = 20627;  // 2 x 2 with a radius of 6
inline constexpr std::uint32_t kYard = 20628;        // 2 x 2 shipyard
inline constexpr std::uint32_t kKontor1 = 22101;     // 3 x 3, the first of seven levels to 22107
inline constexpr std::uint32_t kPirateKontor = 22221;
inline constexpr std::uint32_t kBeach = 20630;
inline constexpr std::uint32_t kSea = 20631;  // sea with fish
inline constexpr std::uint32_t kRock = 20632;
inline constexpr std::uint32_t kSlope = 20633;
inline constexpr std::uint32_t kRiver = 20634;
inline constexpr std::uint32_t kWall = 20635;
inline constexpr std::uint32_t kTower = 20636;
inline constexpr std::uint32_t kStones = 20637;  // rock bearing stone
inline constexpr std::uint32_t kTrees = kTreeRipe;
inline constexpr std::uint32_t kGrassTile = kMeadow;  // bears grass
inline constexpr std::uint32_t kGround = kGrass;      // bare ground

inline constexpr std::uint8_t kComputer = 1;  // the computer's player number
inline constexpr std::uint16_t kIsland = 3;   // after the three islands of the small game
inline constexpr std::uint8_t kCloth = 19;

// The standard table with the town's types.
inline assets::BuildingTable town_table() {
    TableBuilder b(standard_table());
    const auto add = [&b](std::uint32_t id, std::uint32_t w, std::uint32_t h, std::int32_t kind,
                          std::int32_t prod = 0, std::uint8_t ware = 0, std::uint8_t raw = 0,
                          std::uint8_t radius = 0) {
        assets::BuildingType t = building_type(id, w, h, kind, prod);
        t.ware = ware;
        t.raw = raw;
        t.radius = radius;
        b.add(t);
        return &type_of(b.table, id);
    };
    add(kHouse, 2, 2, ai::town_kind::kBuilding, ai::town_prod::kHouse);
    add(kMarketplace, 4, 3, ai::town_kind::kBuilding, ai::town_prod::kMarket, ai::town_ware::kAll, 0, 10);
    add(kDirtRoad, 1, 1, ai::town_kind::kRoad);
    add(kPavedRoad, 1, 1, ai::town_kind::kRoad)->cost_bricks = 32;
    add(kSquare, 1, 1, ai::town_kind::kSquare);
    add(kStoneTower, 1, 1, ai::town_kind::kBuilding);
    add(kBridge, 1, 1, ai::town_kind::kBridge);
    add(kWoodcutter, 2, 2, ai::town_kind::kBuilding, kProdWorkshop, ai::town_ware::kWood,
        ai::town_ware::kTrees, 4);
    add(kFisher, 1, 1, ai::town_kind::kBuilding, 6, ai::town_ware::kFood, 57, 4)->beach_flag = true;
    add(kWorkshop, 2, 2, ai::town_kind::kBuilding, kProdWorkshop, kCloth, ai::town_ware::kWool, 4);
    add(kWoolFarm, 2, 2, ai::town_kind::kBuilding, 4, ai::town_ware::kWool, ai::town_ware::kGrass, 3);
    add(kGrainFarm, 2, 2, ai::town_kind::kBuilding, kProdPlantation, ai::town_ware::kGrain, 45, 3);
    add(kChapel, 1, 1, ai::town_kind::kBuilding, ai::town_prod::kChapel, 0, 0, 5);
    add(kCastle, 2, 3, ai::town_kind::kBuilding, 15);
    add(kMonument, 2, 2, ai::town_kind::kBuilding, 28);
    add(kLodge, 1, 1, ai::town_kind::kBuilding, kProdLodge, ai::town_ware::kMeat, 56, 8);
    add(kStonemason, 2, 2, ai::town_kind::kBuilding, kProdWorkshop, 24, ai::town_ware::kStones, 4);
    add(kClaimTower, 2, 2, ai::town_kind::kBuilding, 16, 0, 0, 6);
    add(kYard, 2, 2, ai::town_kind::kBuilding, ai::town_prod::kShipyard);
    for (std::uint32_t level = 0; level < 7; ++level)
        add(kKontor1 + level, 3, 3, 35, ai::town_prod::kKontor, ai::town_ware::kAll, 0, 12);
    add(kPirateKontor, 3, 3, 35, ai::town_prod::kKontor, ai::town_ware::kAll, 0, 12);
    add(kBeach, 1, 1, ai::town_kind::kBeach);
    add(kSea, 1, 1, ai::town_kind::kSea, 0, 57);
    add(kRock, 1, 1, ai::town_kind::kRock);
    add(kSlope, 1, 1, ai::town_kind::kSlope);
    add(kRiver, 1, 1, ai::town_kind::kRiver);
    add(kWall, 1, 1, ai::town_kind::kWall);
    add(kTower, 1, 1, 6);
    add(kStones, 1, 1, ai::town_kind::kRock, ai::town_prod::kRaw, ai::town_ware::kStones);
    return std::move(b.table);
}

// Takes the type out of the table.
inline void drop_type(assets::BuildingTable& table, std::uint32_t id) {
    table.id_index[id - assets::id::kFirst] = -1;
}

// The Kontor, 2 x 2 as Halvoria's, founds a city on the coast, facing the
// sea, and costs wood, tools and gold.
inline void coastal_kontors(assets::BuildingTable& table) {
    for (const std::uint32_t id : {kKontor1, kPirateKontor}) {
        const auto index = static_cast<std::size_t>(table.id_index[id - assets::id::kFirst]);
        assets::BuildingType& kontor = table.types[index];
        kontor.size_x = 2;
        kontor.size_y = 2;
        kontor.beach_flag = true;
        kontor.place_flag = true;
        kontor.cost_wood = 4 * 32;
        kontor.cost_tools = 3 * 32;
        kontor.cost_money = 100;
        kontor.max_store = 100 * 32;
    }
}

// The painter's characters: the city's land in lower case, land of no city
// in upper case where it matters, and '-' a road of the city.
inline const std::map<char, std::pair<std::uint32_t, std::uint8_t>>& legend() {
    static const std::map<char, std::pair<std::uint32_t, std::uint8_t>> kLegend = {
        {'.', {kGround, 0}}, {',', {kGround, 255}}, {'g', {kGrassTile, 0}}, {'G', {kGrassTile, 255}},
        {'t', {kTrees, 0}},  {'T', {kTrees, 255}},  {'b', {kBeach, 0}},     {'~', {kSea, 255}},
        {'r', {kRock, 0}},   {'s', {kSlope, 0}},    {'S', {kSlope, 255}},   {'w', {kRiver, 0}},
        {'u', {kRuin, 0}},   {'W', {kWall, 0}},     {'X', {kTower, 0}},     {'-', {kDirtRoad, 0}},
        {'o', {kGround, 1}}, {'k', {kStones, 0}},   {'B', {kBeach, 255}},   {'U', {kRuin, 255}},
    };
    return kLegend;
}

// 40 x 30 tiles of the city's bare ground (the world grows for more than
// 60 x 50).
inline std::vector<std::string> plain_rows(std::size_t w = 40, std::size_t h = 30) {
    return std::vector<std::string>(h, std::string(w, '.'));
}

struct TownGame {
    AiGame g;

    // `adjust` may change the table before the game is made over it, and
    // `more` the game once the town's island is in it.
    explicit TownGame(const std::vector<std::string>& rows = plain_rows(), Rules rules = {},
                      const std::function<void(assets::BuildingTable&)>& adjust = {},
                      const std::function<void(Game&)>& more = {})
        : g({make_player(PlayerKind::human), make_player(PlayerKind::computer)}, std::move(rules), 0,
            [&rows, &adjust, &more](Game& game) {
                game.buildings = town_table();
                if (adjust) adjust(game.buildings);
                const auto width = static_cast<std::uint32_t>(rows.front().size());
                const auto height = static_cast<std::uint32_t>(rows.size());
                if (2 + width >= game.world.width || 12 + height >= game.world.height) {
                    EXPECT_TRUE(game.world
                                    .resize(std::max(game.world.width, 3 + width),
                                            std::max(game.world.height, 13 + height), &game.buildings)
                                    .ok());
                }
                WorldIsland island = make_island(9, 2, 12, width, height);
                for (std::size_t y = 0; y < rows.size(); ++y) {
                    for (std::size_t x = 0; x < rows[y].size(); ++x) {
                        const auto found = legend().find(rows[y][x]);
                        if (found == legend().end()) continue;
                        const std::uint8_t city = found->second.second;
                        (void)island.map.load(*game.buildings.by_id(found->second.first),
                                              static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0,
                                              0, city == 255 ? 255 : kComputer, city, true, 0);
                    }
                }
                EXPECT_TRUE(game.world.add_island(std::move(island), &game.buildings).ok());
                for (Player& player : game.world.players) {
                    player.gold = 1000000;
                    player.unlocked[0] = ~0u;
                }
                if (more) more(game);
            }) {
        City home = make_city(kIsland, 0, kComputer);
        home.stock.assign(64, 100 * 32);
        City other = make_city(kIsland, 1, 0);
        g.world().set_cities({home, other});
        p().has_city = true;
        p().city_island = kIsland;
        p().city_number = 0;
    }
    TownGame(TownGame&&) = delete;

    ai::AiPlayer& p() { return g.record(0); }
    ai::Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    IslandMap& map() { return w().islands[kIsland].map; }
    City& city() { return *w().city(kIsland, 0); }
    const assets::BuildingType& type(std::uint32_t id) { return *g.game.buildings.by_id(id); }

    // A building of the city at (x, y).
    void put(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t city = 0,
             std::uint8_t rotation = 0) {
        ASSERT_TRUE(map().build(type(id), x, y, rotation, 0, city == 0 ? kComputer : 0, city).ok())
            << id << " at " << x << "," << y;
    }
    // A building that keeps a production record, as markets and Kontors do.
    void producing(std::uint32_t id, std::int32_t x, std::int32_t y) {
        put(id, x, y);
        Production record;
        record.island = kIsland;
        record.x = static_cast<std::uint16_t>(x);
        record.y = static_cast<std::uint16_t>(y);
        record.in_use = 1;
        w().set_production(record);
    }
    void kontor(std::int32_t x, std::int32_t y) {
        producing(kKontor1, x, y);
        city().kontor_x = static_cast<std::uint16_t>(x);
        city().kontor_y = static_cast<std::uint16_t>(y);
    }
    void market(std::int32_t x, std::int32_t y) { producing(kMarketplace, x, y); }
    void house(std::int32_t x, std::int32_t y, std::uint64_t services = 0, std::uint8_t city = 0) {
        put(kHouse, x, y, city);
        House h;
        h.island = kIsland;
        h.x = static_cast<std::uint16_t>(x);
        h.y = static_cast<std::uint16_t>(y);
        h.city = city;
        h.services = services;
        w().add_house(h);
    }
    void row(std::int32_t y, std::int32_t x0, std::int32_t x1) {
        for (std::int32_t x = x0; x <= x1; ++x) put(kDirtRoad, x, y);
    }
    void column(std::int32_t x, std::int32_t y0, std::int32_t y1) {
        for (std::int32_t y = y0; y <= y1; ++y) put(kDirtRoad, x, y);
    }
    // The build orders the engine issues from now on.
    std::vector<BuildOrder>& watch_builds() {
        e().order_watch = [this](const Command& order, const CommandResult&) {
            if (const auto* b = std::get_if<BuildOrder>(&order)) builds.push_back(*b);
            if (const auto* d = std::get_if<DemolishOrder>(&order)) demolitions.push_back(*d);
        };
        return builds;
    }
    std::vector<BuildOrder> builds;
    std::vector<DemolishOrder> demolitions;

    // The segments as the engine scans them.
    const std::vector<ai::Segment>& segments() {
        e().build_segments(p());
        return p().segments;
    }
    // Starts a search for the type and runs it to its end; the calls made.
    template <typename Search>
    int run(std::uint32_t id, std::uint8_t slot, Search&& search, int most = 10000) {
        segments();
        e().start_search(p(), type(id), slot, false);
        int calls = 1;
        while (!search() && calls < most) ++calls;
        return calls;
    }
};

// The town most tests start from: the Kontor at (2, 5) and a market at
// (20, 5), both on a road along row 8 from (2, 8) to (37, 8).
struct Town : TownGame {
    explicit Town(const std::vector<std::string>& rows = plain_rows(), Rules rules = {})
        : TownGame(rows, std::move(rules)) {
        kontor(2, 5);
        row(8, 2, 37);
        market(20, 5);
    }
};

// A young computer city that develops by itself: a Kontor on the coast, no
// market, woodcutter or house yet, free land with forest beside it, 20 t of
// wood, tools, food and of every good its residents use, gold to spare, two
// classes of residents with what they consume, and Halvoria's balance
// numbers.
inline constexpr std::uint8_t kAlcoholWare = 18;
inline constexpr std::uint8_t kToolsWare = 22;
inline constexpr std::uint32_t kDevelopStock = 20 * 32;
inline constexpr std::int32_t kDevelopGold = 50000;
inline constexpr std::int32_t kDevelopKontorX = 4;
inline constexpr std::int32_t kDevelopKontorY = 3;

// 40 x 30 tiles: sea along the top, a beach, the city's ground with a
// forest on its right half, and below it land of no city, with forest too.
inline std::vector<std::string> develop_city_rows() {
    std::vector<std::string> rows;
    rows.emplace_back(40, '~');
    rows.emplace_back(40, '~');
    rows.emplace_back(40, 'b');
    for (int y = 3; y < 14; ++y) rows.push_back(std::string(22, '.') + std::string(18, 't'));
    for (int y = 14; y < 30; ++y) rows.push_back(std::string(22, ',') + std::string(18, 'T'));
    return rows;
}

// The residents' classes: pioneers eat and wear cloth, settlers also drink.
inline void develop_city_classes(assets::BuildingTable& table) {
    assets::ResidentClass pioneers;
    pioneers.max_per_house = 2;
    pioneers.tax = 16;
    pioneers.needs = {{ai::town_ware::kFood, 4}, {kCloth, 2}};
    assets::ResidentClass settlers = pioneers;
    settlers.number = 1;
    settlers.service_class = 1;
    settlers.max_per_house = 6;
    settlers.needs = {{ai::town_ware::kFood, 4}, {kCloth, 3}, {kAlcoholWare, 2}};
    table.classes = {pioneers, settlers};
    table.food_consumption = 4;
}

struct DevelopCity : TownGame {
    explicit DevelopCity(Rules rules = {}, const std::function<void(assets::BuildingTable&)>& adjust = {},
                         const std::function<void(Game&)>& more = {})
        : TownGame(
              develop_city_rows(), std::move(rules),
              [&adjust](assets::BuildingTable& table) {
                  develop_city_classes(table);
                  if (adjust) adjust(table);
              },
              more) {
        kontor(kDevelopKontorX, kDevelopKontorY);
        City& c = city();
        c.stock.assign(64, 0);
        for (const std::uint8_t ware :
             {ai::town_ware::kWood, kToolsWare, ai::town_ware::kFood, kCloth, kAlcoholWare})
            c.stock[ware] = kDevelopStock;
        c.capacity = 100 * 32;
        c.residents.assign(2, 0);
        c.class_satisfaction.assign(2, 128);
        c.tax_rates.assign(2, 128);
        w().players[kComputer].gold = kDevelopGold;
        p().push_budget = 14;
    }
    ai::CityPlan& plan() { return e().plan_of(p(), kIsland, 0); }
    std::int32_t& gold() { return w().players[kComputer].gold; }
};

}  // namespace tavro::sim::fixture::town
