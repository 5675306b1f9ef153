#pragma once

#include <cstdint>
#include <vector>

#include "assets/scenario_chunks.h"
#include "sim/generation/world_settings.h"

namespace tavro::sim {

// Where one player starts, in world tiles.
struct StartArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t home = 255;  // the home island's number in the island list; 255 none
    std::int32_t reach = 0;   // the radius within which the start's islands count

    friend bool operator==(const StartArea&, const StartArea&) = default;
};

// An own world as the world planner lays it out: the islands in the form of a
// scenario plan, the players' starts and what the island generator needs to
// make the islands of their own shape.
struct WorldPlan {
    // One island with a shape of its own.
    struct OwnIsland {
        std::uint8_t island = 0;  // its number in the island list
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        std::uint8_t volcano = 0;
        std::uint8_t village = 0;

        friend bool operator==(const OwnIsland&, const OwnIsland&) = default;
    };

    assets::ScenarioPlan plan;
    std::vector<StartArea> start_areas;  // one per player, in player order
    std::uint8_t together = 0;           // the players start together
    std::uint8_t gold_islands = 0;       // 0: the generator's own rule
    std::uint8_t island_shapes = 0;      // 0 templates, 1 mixed, 2 own
    std::uint64_t seed = 0;
    std::vector<OwnIsland> own_islands;  // in the island list's order
    WorldSettings::Landscape landscape;

    friend bool operator==(const WorldPlan&, const WorldPlan&) = default;
};

}  // namespace tavro::sim
