#pragma once

// Towns for the walks over open ground: a corridor of ground longer than a
// walk goes, a dead-end band where the nearest market would stand on its own
// road, grass beyond a belt of bare ground that only a walked road reaches,
// and mountains whose slope lies 6 and 7 walkable cells from a road, one of
// them on an island of 20 rows for the row by row scan.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/town/coast_fixture.h"
#include "tests/sim/ai/town/mines_fixture.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::fixture::ground {

using town::TownGame;

// Row 5 of rock of the city: a road tile at (0, 5), then 45 cells of
// ground; another city's ground above the first ground cell and land of no
// city below it.
inline std::vector<std::string> corridor_rows() {
    std::vector<std::string> rows(12, std::string(50, 'r'));
    rows[5] = "-" + std::string(45, '.') + std::string(4, 'r');
    rows[4][1] = 'o';
    rows[6][1] = ',';
    return rows;
}

// The city's rock but for a band of its ground, rows 10 to 12 from x 3 to
// 10, with a road tile at its west end (2, 11) and a Kontor's patch at
// (30, 3): the 4 x 3 market fits only in the band, and only unturned.
inline std::vector<std::string> band_rows() {
    std::vector<std::string> rows(30, std::string(40, 'r'));
    for (std::size_t y = 10; y <= 12; ++y) rows[y].replace(3, 8, std::string(8, '.'));
    rows[11][2] = '-';
    for (std::size_t y = 3; y <= 5; ++y) rows[y].replace(30, 3, "...");
    return rows;
}

// The town's bare ground down to row 13 and grass below: no farm site lies
// by the road along row 8, the grass only beyond the ground.
inline std::vector<std::string> far_fields_rows() {
    std::vector<std::string> rows = town::plain_rows();
    for (std::size_t y = 14; y < rows.size(); ++y) rows[y] = std::string(rows[y].size(), 'g');
    return rows;
}

// The standard town (Kontor at (2, 5), market at (20, 5), the road along
// row 8) on those rows, whose residents eat faster than its food lasts.
struct FarFields : TownGame {
    explicit FarFields(Rules rules = {})
        : TownGame(far_fields_rows(), std::move(rules),
                   [](assets::BuildingTable& table) { table.food_consumption = 64; }) {
        kontor(2, 5);
        row(8, 2, 37);
        market(20, 5);
        city().residents = {64 * 100};
        city().stock[ai::town_ware::kFood] = 0;
        segments();
    }
};

// A mountain of rock whose west slope lies `cells` ground cells east of a
// road column at x 4 (rows 0 to 6), in row 3, with the ore deposit on the
// rock east of it; a second slope and rock in row 4 keep the slope company
// but hold no deposit.
inline constexpr std::int32_t kRoadColumn = 4;
inline constexpr std::int32_t kHillRow = 3;
inline std::int32_t slope_x(std::int32_t cells) {
    return kRoadColumn + 1 + cells;
}
inline std::vector<std::string> hill_rows(std::int32_t cells, std::size_t height = 12) {
    std::vector<std::string> rows(height, std::string(30, '.'));
    for (std::size_t y = 0; y <= 6 && y < height; ++y) rows[y][kRoadColumn] = '-';
    const auto slope = static_cast<std::size_t>(slope_x(cells));
    for (const std::size_t y : {std::size_t{3}, std::size_t{4}}) {
        rows[y][slope] = 's';
        rows[y][slope + 1] = 'r';
    }
    return rows;
}

// The edge fixture's table: the ore mine dug into the slope, one tile.
inline void mine_table(assets::BuildingTable& table) {
    coast::add_edge_types(table, coast::EdgeOptions{});
}

struct Hill : TownGame {
    explicit Hill(std::int32_t cells, std::size_t height = 12, Rules rules = {})
        : TownGame(hill_rows(cells, height), std::move(rules), mine_table) {
        kontor(20, 8);
        w().islands[town::kIsland].deposits = {
            mines::deposit(mines::kIronOre, static_cast<std::uint16_t>(slope_x(cells) + 1), kHillRow, 4000)};
        segments();
    }
};

// The same hill seven cells out, but with a rock of the city in the way at
// (8, 3): no straight walk from the road reaches the slope, a walk round the
// rock does.
inline std::vector<std::string> hidden_hill_rows() {
    std::vector<std::string> rows = hill_rows(7);
    rows[kHillRow][8] = 'r';
    return rows;
}

struct HiddenHill : TownGame {
    explicit HiddenHill(Rules rules = {}) : TownGame(hidden_hill_rows(), std::move(rules), mine_table) {
        kontor(20, 8);
        city().stock[mines::kIronOre] = 0;
        w().islands[town::kIsland].deposits = {
            mines::deposit(mines::kIronOre, static_cast<std::uint16_t>(slope_x(7) + 1), kHillRow, 4000)};
        p().push_budget = 14;
        segments();
    }
};

}  // namespace tavro::sim::fixture::ground
