#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/orders/target.h"

namespace tavro::assets {
struct BuildingType;
}

namespace tavro::sim {

struct CargoSlot {
    std::uint8_t ware = 0;     // 0 = empty slot
    std::uint32_t amount = 0;  // 32 per ton
    std::uint16_t price = 0;
    std::uint32_t reserved = 0;
    friend bool operator==(const CargoSlot&, const CargoSlot&) = default;
};

struct RouteEntry {
    std::uint8_t ware = 0;  // 0 = unused
    std::uint8_t unload = 0;
    std::uint32_t amount = 0;
    friend bool operator==(const RouteEntry&, const RouteEntry&) = default;
};

struct RouteStop {
    Target target;
    std::array<RouteEntry, 8> entries{};
    friend bool operator==(const RouteStop&, const RouteStop&) = default;
};

struct TradeRoute {
    std::array<RouteStop, 8> stops{};
    friend bool operator==(const TradeRoute&, const TradeRoute&) = default;
};

// One ware of a free trader's ship.
struct TraderGood {
    std::uint16_t price = 0;
    std::uint8_t age = 0;
    std::uint32_t amount = 0;
    friend bool operator==(const TraderGood&, const TraderGood&) = default;
};

// A ship's job carried over from a Halvoria file until the fleet takes it over.
struct ShipJob {
    std::uint16_t kind = 0;
    std::uint16_t value = 0;
    std::uint8_t timer = 0;
    std::uint8_t pending = 1;
    friend bool operator==(const ShipJob&, const ShipJob&) = default;
};

// One ship or trade cart (figure 37). The World requires only `id` first.
struct Ship {
    static constexpr std::uint16_t kTradeCart = 37;

    std::uint32_t id = 0;
    std::string name;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::int32_t fine_x = 0;  // 4096 per cell
    std::int32_t fine_y = 0;
    std::uint16_t figure = 0;
    std::uint8_t owner = 255;
    std::uint8_t direction = 0;
    std::uint32_t hit_points = 0;
    std::uint8_t cannons = 0;
    std::vector<CargoSlot> cargo;
    TradeRoute route;
    std::uint8_t route_stop = 0;
    bool route_active = false;
    bool route_once = false;
    bool route_failed = false;
    std::uint8_t route_fail_rounds = 0;
    Target target;
    Target order_target;
    Target previous_target;
    std::vector<Target> queue;
    bool engage = false;
    bool hold = false;
    bool white_flag = false;
    bool plundered = false;
    bool sunk = false;
    std::uint64_t next_shot_ms = 0;
    std::uint8_t in_repair = 0;
    bool for_sale = false;
    std::uint16_t sale_factor = 128;
    std::vector<TraderGood> trader_goods;
    std::uint32_t tools_timer = 0;
    std::uint32_t ore_timer = 0;
    std::uint8_t free_trader = 0;
    std::uint8_t exploring = 0;
    std::int64_t explore_due_ms = 0;
    std::uint16_t near_island = 0xFFFF;
    std::uint8_t activity = 0;
    std::uint8_t run_cells = 0;
    std::uint32_t elapsed_us = 0;
    std::uint32_t duration_us = 0;
    std::int32_t run_start_x = 0;
    std::int32_t run_start_y = 0;
    std::vector<std::uint8_t> steps;
    std::uint8_t step_index = 0;
    std::uint8_t plan_radius = 80;
    std::uint8_t plan_failures = 0;
    std::uint8_t turn_to = 255;
    std::int64_t replan_at_us = 0;
    std::uint16_t export_slot = 0xFFFF;
    std::optional<ShipJob> job;

    friend bool operator==(const Ship&, const Ship&) = default;

    // Made, copied, moved and destroyed in ship.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    Ship();
    Ship(const Ship& other);
    Ship(Ship&& other) noexcept;
    Ship& operator=(const Ship& other);
    Ship& operator=(Ship&& other) noexcept;
    ~Ship();
};

// Whether ships float on a building piece of this type: open sea inside an
// island's rectangle (kind MEER).
bool sailable_building(const assets::BuildingType& type);

}  // namespace tavro::sim
