#pragma once

// The town at the edge of its land: the town fixture's table with a fisher
// that stands on the beach, mines dug into a slope, the quarry, and the two
// shipyards (of the harbour kind, on the coast, or of the plain building
// kind for the tasks that are given their site), a carrier for the yards,
// and helpers that paint coasts, mountains and deposits into the island.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/ai/engine.h"
#include "sim/world/world.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::fixture::coast {

using namespace fixture::town;

inline constexpr std::uint32_t kEdgeOreMine = 22401;
inline constexpr std::uint32_t kEdgeDeepMine = 22403;
inline constexpr std::uint32_t kEdgeQuarry = 22407;
inline constexpr std::uint32_t kEdgeLargeYard = 22111;
inline constexpr std::uint32_t kEdgeSmallYard = 22115;
inline constexpr std::uint8_t kEdgeOre = 2;
inline constexpr std::uint8_t kEdgeStones = 54;
inline constexpr std::int32_t kEdgeMineKind = 34;
inline constexpr std::int32_t kBeachHouseKind = 28;
inline constexpr std::int32_t kHarbourKind = 36;
inline constexpr std::uint16_t kYardCarrier = 7;
inline constexpr std::uint8_t kEdgeMineSlot = 22;
inline constexpr std::uint8_t kFishBase = 5;  // the base value of a sea tile: 2 x 5 score a fish tile

struct EdgeOptions {
    std::int32_t yard_kind = kHarbourKind;
    bool deep_mine = false;
    std::uint32_t yard_cannons = 0;
    std::uint32_t fisher_cannons = 0;
    std::uint8_t yard_radius = 0;  // how far the yards' carriers look for a store
};

inline void add_edge_types(assets::BuildingTable& table, const EdgeOptions& o) {
    TableBuilder b(std::move(table));
    const auto mine = [&b](std::uint32_t id, std::uint8_t ware) {
        assets::BuildingType t = building_type(id, 1, 1, kEdgeMineKind, 3);
        t.ware = ware;
        b.add(t);
    };
    mine(kEdgeOreMine, kEdgeOre);
    if (o.deep_mine) mine(kEdgeDeepMine, kEdgeOre);
    mine(kEdgeQuarry, kEdgeStones);
    for (const std::uint32_t id : {kEdgeLargeYard, kEdgeSmallYard}) {
        const std::uint32_t side = id == kEdgeLargeYard ? 2 : 1;
        assets::BuildingType t = building_type(id, side, side, o.yard_kind, ai::town_prod::kShipyard);
        t.figure = kYardCarrier;
        t.cost_cannons = o.yard_cannons;
        t.radius = o.yard_radius;
        b.add(t);
    }
    table = std::move(b.table);
    const auto at = [&table](std::uint32_t id) -> assets::BuildingType& {
        return table.types[static_cast<std::size_t>(table.id_index[id - assets::id::kFirst])];
    };
    // The fisher stands on the beach itself, as Halvoria's does.
    at(kFisher).kind = kBeachHouseKind;
    at(kFisher).beach_flag = false;
    at(kFisher).cost_cannons = o.fisher_cannons;
    at(town::kSea).edge_growth = 4 * kFishBase;
}

// The yards' carrier walks the island's ground.
inline void add_yard_carrier(Game& game) {
    game.figures.types.resize(kYardCarrier + 1);
    assets::FigureType& carrier = game.figures.types[kYardCarrier];
    carrier.number = kYardCarrier;
    carrier.present = true;
    carrier.speed = 400;
    carrier.max_carry = 64;
}

// Rows of one character, the top `sea` rows sea and the next one beach.
inline std::vector<std::string> shore_rows(std::size_t sea, std::size_t w = 40, std::size_t h = 30,
                                           char land = '.') {
    std::vector<std::string> rows(h, std::string(w, land));
    for (std::size_t y = 0; y < sea && y < h; ++y) rows[y] = std::string(w, '~');
    if (sea < h) rows[sea] = std::string(w, 'b');
    return rows;
}

struct EdgeTown : TownGame {
    explicit EdgeTown(const std::vector<std::string>& rows, Rules rules = {}, EdgeOptions options = {})
        : TownGame(
              rows, std::move(rules),
              [options](assets::BuildingTable& table) { add_edge_types(table, options); }, add_yard_carrier) {
    }

    ai::CityPlan& plan() { return e().plan_of(p(), kIsland, 0); }
    ai::SlotState& slot(std::uint8_t n) { return plan().slots[n]; }
    ai::Search& s() { return p().search; }

    // One cell of the city (255: of no city) repainted.
    void paint(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t city = 0) {
        EXPECT_TRUE(map().load(type(id), x, y, 0, 0, city == 255 ? 255 : kComputer, city, true, 0).ok());
    }
    void deposit(std::uint8_t kind, std::uint16_t x, std::uint16_t y, std::uint16_t amount = 3840,
                 std::uint8_t flag = 0) {
        assets::IslandHeader::Deposit d;
        d.kind = kind;
        d.x = x;
        d.y = y;
        d.value = amount;
        d.flag = flag;
        w().islands[kIsland].deposits.push_back(d);
    }
    const assets::IslandHeader::Deposit& deposit_at(std::size_t i) {
        return w().islands[kIsland].deposits.at(i);
    }

    // A search for the type started at the first segment, as its need does.
    void start(std::uint32_t id, std::uint8_t slot_number, bool from_start = false) {
        segments();
        e().start_search(p(), type(id), slot_number, from_start);
    }
    // The task of the id run as the task stack does until it leaves the
    // stack; the steps it took.
    int run_task(std::uint8_t id, int most = 200) {
        p().tasks = {id};
        int steps = 0;
        while (!p().tasks.empty() && p().tasks.back() == id && steps < most) {
            e().run_task(p());
            ++steps;
        }
        return steps;
    }
    // The buildings of the type standing with their origin at (x, y).
    bool stands(std::uint32_t id, std::int32_t x, std::int32_t y) {
        const ai::Tile t = e().tile(kIsland, x, y);
        return t.type != nullptr && t.type->id == id && t.at_origin;
    }
};

// Sea along the top (rows 0 to 3), the city's beach on row 4 and its ground
// below; the Kontor at (2, 12), a market at (30, 5) and a road along row 8
// from (2, 8) to (37, 8): its one segment runs west from (37, 8), and the
// coast lies four cells north of it.
struct CoastTown : EdgeTown {
    explicit CoastTown(Rules rules = {}, EdgeOptions options = {})
        : EdgeTown(shore_rows(4), std::move(rules), options) {
        producing(kKontor1, 2, 12);
        city().kontor_x = 2;
        city().kontor_y = 12;
        market(30, 5);
        row(8, 2, 37);
    }
};

// A road along row 8 from (20, 8) to (2, 8) and, six cells east of its
// start, a slope at (27, 8) with rock east and south of it, so that no mine
// faces one rock there; the slope above it, (27, 7), faces the rock at
// (28, 7) alone. Ore deposits lie at both rocks east of the slopes.
struct OreHill : EdgeTown {
    explicit OreHill(Rules rules = {}) : EdgeTown(plain_rows(), std::move(rules)) {
        row(8, 2, 20);
        paint(town::kSlope, 27, 8);
        paint(town::kSlope, 27, 7);
        paint(town::kRock, 28, 8);
        paint(town::kRock, 27, 9);
        paint(town::kRock, 28, 7);
        deposit(kEdgeOre, 28, 8);
        deposit(kEdgeOre, 28, 7);  // a mine must face ore
        plan();
        start(kEdgeOreMine, kEdgeMineSlot, true);
    }
};

}  // namespace tavro::sim::fixture::coast
