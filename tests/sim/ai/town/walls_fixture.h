#pragma once

// The town fixture with the wall piece and the gate the computers build, and
// a person who can be put at war with the computer: a town game over rows
// of characters, the city's land in lower case.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "sim/world/world.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::fixture::walls {

using namespace fixture::town;

inline constexpr std::uint32_t kWallPiece = 22501;
inline constexpr std::uint32_t kGate = 20304;
inline constexpr std::int32_t kGateKind = 3;  // TOR
inline constexpr std::uint8_t kBrickWare = 24;
inline constexpr std::uint8_t kHuman = 0;

inline void add_wall_types(assets::BuildingTable& table) {
    TableBuilder b(std::move(table));
    assets::BuildingType wall = building_type(kWallPiece, 1, 1, ai::town_kind::kWall);
    wall.cost_bricks = 8;
    b.add(wall);
    b.add(building_type(kGate, 1, 1, kGateKind));
    // The standard table keeps a plantation under the gate's id.
    assets::BuildingType& gate = type_of(b.table, kGate);
    gate.kind = kGateKind;
    gate.production_kind = 0;
    gate.size_x = 1;
    gate.size_y = 1;
    gate.ware = 0;
    gate.raw = 0;
    gate.radius = 0;
    table = std::move(b.table);
}

// `rows` of `width` tiles: the city's bare ground in the first `city_rows`,
// ground of no city below.
inline std::vector<std::string> edge_rows(std::size_t width, std::size_t height, std::size_t city_rows) {
    std::vector<std::string> rows(height, std::string(width, ','));
    for (std::size_t y = 0; y < city_rows && y < height; ++y) rows[y] = std::string(width, '.');
    return rows;
}

struct WallTown : TownGame {
    explicit WallTown(const std::vector<std::string>& rows, Rules rules = {})
        : TownGame(rows, std::move(rules), add_wall_types) {}

    // The person and the computer keep no peace.
    void at_war() {
        w().diplomacy.relation(kHuman, kComputer).peace = 0;
        w().diplomacy.relation(kComputer, kHuman).peace = 0;
    }
    std::optional<BuildItem> wall(std::int32_t x, std::int32_t y, bool hostile) {
        return e().wall_item(p(), city(), e().tile(kIsland, x, y), x, y, hostile);
    }
    // A road piece of no city, as a lost city leaves it.
    void road_of_none(std::int32_t x, std::int32_t y) {
        ASSERT_TRUE(map().build(type(kDirtRoad), x, y, 0, 0, 255, 255).ok());
    }
    std::uint32_t& bricks() { return city().stock[kBrickWare]; }
    std::int32_t& gold() { return w().players[kComputer].gold; }
};

}  // namespace tavro::sim::fixture::walls
