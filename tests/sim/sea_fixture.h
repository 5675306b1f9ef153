#pragma once

// Requests to the sea route planner for the tests and benchmarks.

#include <cstdint>

#include "sim/fleet/sea_planner.h"

namespace tavro::sim::fixture {

// A plan from the ship's cell with a window of that radius, whose goal is
// the one cell at the goal point.
inline SeaPlan plan_to(std::int32_t x, std::int32_t y, std::int32_t radius, std::int32_t goal_x,
                       std::int32_t goal_y) {
    SeaPlan plan;
    plan.x = x;
    plan.y = y;
    plan.radius = radius;
    plan.goal_x = goal_x;
    plan.goal_y = goal_y;
    plan.goal = [goal_x, goal_y](std::int32_t cx, std::int32_t cy) { return cx == goal_x && cy == goal_y; };
    return plan;
}

}  // namespace tavro::sim::fixture
