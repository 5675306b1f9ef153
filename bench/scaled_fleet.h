#pragma once

// The 1,000 ships of the sample's four figures that the benchmarks put on the
// scaled game: 200 crowded into one 30 x 30 stretch of open sea, the rest
// spread over the map, each sent to the tile mirrored across it (the crowd's
// to tiles of their stretch). The same seed gives the same ships.

#include <cstdint>
#include <optional>
#include <utility>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "halvkit/core/random.h"
#include "sim/fleet/sea_map.h"
#include "sim/world/world.h"

namespace tavro_bench {

inline constexpr int kScaledShips = 1000;

// False, with the World's ships as they were, when the map has no such stretch.
inline bool add_scaled_fleet(tavro::sim::World& world, const tavro::assets::BuildingTable& buildings) {
    constexpr int kCrowd = 200;
    constexpr std::uint32_t kCrowdSide = 30;
    tavro::sim::SeaMap map;
    map.rebuild(world, buildings);
    const auto sea = [&](std::uint32_t x, std::uint32_t y) {
        return map.inside(x, y) && map.sailable[map.index(x, y)] != 0;
    };
    std::optional<std::pair<std::uint32_t, std::uint32_t>> corner;
    for (std::uint32_t y = 0; y + kCrowdSide < map.height && !corner; y += 10) {
        for (std::uint32_t x = 0; x + kCrowdSide < map.width && !corner; x += 10) {
            bool open = true;
            for (std::uint32_t dy = 0; dy < kCrowdSide && open; ++dy) {
                for (std::uint32_t dx = 0; dx < kCrowdSide && open; ++dx) open = sea(x + dx, y + dy);
            }
            if (open) corner = std::pair{x, y};
        }
    }
    if (!corner) return false;
    halvkit::core::Random random;
    random.seed(45, 1);
    const auto add = [&](std::uint32_t x, std::uint32_t y, std::uint32_t tx, std::uint32_t ty, int i) {
        tavro::sim::Ship ship;
        ship.owner = static_cast<std::uint8_t>(i % 2);
        ship.figure =
            static_cast<std::uint16_t>(tavro::assets::figure::kShips[static_cast<std::size_t>(i % 4)]);
        ship.x = static_cast<std::uint16_t>(x);
        ship.y = static_cast<std::uint16_t>(y);
        ship.fine_x = static_cast<std::int32_t>(x * 4096 + 2048);
        ship.fine_y = static_cast<std::int32_t>(y * 4096 + 2048);
        ship.target.kind = tavro::sim::Target::kPoint;
        ship.target.x = tx;
        ship.target.y = ty;
        world.add_ship(ship);
    };
    for (int i = 0; i < kCrowd; ++i) {
        const std::uint32_t x = corner->first + random.below(kCrowdSide);
        const std::uint32_t y = corner->second + random.below(kCrowdSide);
        add(x, y, corner->first + random.below(kCrowdSide), corner->second + random.below(kCrowdSide), i);
    }
    for (int i = kCrowd; i < kScaledShips;) {
        const std::uint32_t x = random.below(map.width);
        const std::uint32_t y = random.below(map.height);
        if (!sea(x, y) || !sea(map.width - 1 - x, map.height - 1 - y)) continue;
        add(x, y, map.width - 1 - x, map.height - 1 - y, i);
        ++i;
    }
    return true;
}

}  // namespace tavro_bench
