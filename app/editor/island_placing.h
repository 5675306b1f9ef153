#pragma once

#include <cstdint>
#include <optional>

#include "app/editor_panel/editor_panel.h"
#include "assets/scenario_chunks.h"
#include "sim/world/world.h"

namespace tavro::app {

// The island or placeholder the next click on the map puts down.
struct IslandPlacing {
    enum class Mode : std::uint8_t {
        new_island = 0,
        moving_island = 1,
        copying_island = 2,
        new_placeholder = 3,
        moving_placeholder = 4,
    };

    Mode mode = Mode::new_island;
    // The island moved or copied, or the placeholder moved; 0 otherwise.
    std::uint64_t index = 0;
    assets::ScenarioPlan::Island plan_island;
    // The ready island of a new island.
    std::optional<sim::WorldIsland> island;
    // The ghost rectangle in tiles.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The page the placing belongs to: it ends when the panel shows another.
    EditorPanel::Page page = EditorPanel::Page::islands;
};

}  // namespace tavro::app
