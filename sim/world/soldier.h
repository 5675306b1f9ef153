#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/orders/target.h"

namespace tavro::sim {

// A land unit. The World requires only `id` first.
struct Soldier {
    std::uint32_t id = 0;
    std::int32_t x = 0;  // position units
    std::int32_t y = 0;
    std::uint16_t figure = 0;
    std::uint8_t owner = 0;  // 255 marks the record for removal
    std::uint8_t facing = 0;
    std::uint8_t pose = 0;
    std::uint16_t island = 0xFFFF;
    std::uint32_t health = 0;  // 1/32 points; 0 = full
    Target home;
    Target target;
    std::uint8_t plan_radius = 45;
    std::uint8_t failures = 0;
    std::int64_t next_shot_ms = 0;
    std::int64_t next_chase_ms = 0;
    std::int64_t last_shot_ms = 0;
    std::uint8_t patrolling = 0;
    std::uint8_t patrol_once = 0;
    std::uint8_t patrol_leg = 0;
    std::array<Target, 2> patrol{};
    std::vector<Target> queue;
    std::uint8_t aggressive = 0;
    std::uint8_t hold = 0;
    std::uint8_t dismissed = 0;
    std::uint8_t activity = 0;
    std::uint8_t run_direction = 0;
    std::uint8_t run_cells = 0;
    std::uint32_t elapsed_us = 0;
    std::uint32_t duration_us = 0;
    std::int32_t run_start_x = 0;
    std::int32_t run_start_y = 0;
    std::vector<std::uint8_t> path;
    std::uint8_t path_index = 0;
    std::uint16_t spare_tag = 0xFFFF;

    friend bool operator==(const Soldier&, const Soldier&) = default;

    // Copied, moved and destroyed in soldier.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    Soldier() = default;
    Soldier(const Soldier& other);
    Soldier(Soldier&& other) noexcept;
    Soldier& operator=(const Soldier& other);
    Soldier& operator=(Soldier&& other) noexcept;
    ~Soldier();
};

// A shooting building.
struct Tower {
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t owner = 255;
    std::uint16_t figure = 0;
    std::uint8_t facing = 0;
    std::int64_t next_shot_ms = 0;
    std::uint32_t think_us = 0;
    std::uint16_t spare_tag = 0xFFFF;  // the tower's number in a Halvoria file it came from

    friend bool operator==(const Tower&, const Tower&) = default;
};

// A shot in flight.
struct PendingHit {
    std::int64_t due_ms = 0;
    Target shooter;
    std::uint8_t shooter_player = 0;
    std::uint8_t full_damage = 0;
    std::uint32_t damage = 0;
    Target victim;
    std::int32_t from_x = 0;
    std::int32_t from_y = 0;

    friend bool operator==(const PendingHit&, const PendingHit&) = default;
};

// Damage of an attacked building.
struct BuildingDamage {
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint32_t amount = 0;  // 1/32 points

    friend bool operator==(const BuildingDamage&, const BuildingDamage&) = default;
};

}  // namespace tavro::sim
