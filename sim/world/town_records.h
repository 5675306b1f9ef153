/*
 * Plain value records for an island's animals, its running disasters and the goals of a scenario,
 * with no code but memberwise comparison; an animal or disaster names its place by an island index
 * and a tile of that island's grid, which validate tests against the island's map.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavro::sim {

// An animal living on an island.
struct Animal {
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t kind = 0;
    std::uint8_t extra = 0;
    friend bool operator==(const Animal&, const Animal&) = default;
};

// A running fire or plague.
struct Disaster {
    enum Kind : std::uint8_t { plague = 1, fire = 2 };
    // Held as a plain byte and not as Kind, so a value the enum does not name can still be stored
    // and compared.
    std::uint8_t kind = fire;
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t age = 0;
    std::uint8_t duration = 0;
    std::uint32_t number = 0;
    friend bool operator==(const Disaster&, const Disaster&) = default;
};

// A scenario goal; a default-constructed Mission is the empty mission.
struct Mission {
    struct GoodsGoal {
        std::uint8_t ware = 0;
        std::uint32_t amount = 0;
        friend bool operator==(const GoodsGoal&, const GoodsGoal&) = default;
    };
    struct IslandGoal {
        std::uint8_t resource = 0;
        std::vector<std::uint16_t> islands;  // island indexes
        friend bool operator==(const IslandGoal&, const IslandGoal&) = default;
    };
    struct CityGoal {
        std::int32_t inhabitants = 0;
        std::uint8_t class_ = 0;
        std::uint32_t count = 0;
        friend bool operator==(const CityGoal&, const CityGoal&) = default;
    };

    std::uint32_t goals = 0;
    std::uint32_t losses = 0;
    std::uint8_t target = 255;
    std::uint16_t defeated = 0;
    std::vector<std::uint8_t> defeat;
    std::int32_t cities = 0;
    std::int32_t inhabitants = 0;
    std::int32_t balance = 0;
    std::int32_t trade_balance = 0;
    std::int32_t protected_cities = 0;
    std::uint16_t message = 84;
    std::string text;
    std::array<GoodsGoal, 2> goods{};
    std::array<IslandGoal, 2> islands{};
    std::array<CityGoal, 6> city_goals{};
    std::array<std::int32_t, 2> kept{};

    // Equal to the empty mission only while each member has its default, and those are not all 0:
    // target starts at 255 and message at 84.
    friend bool operator==(const Mission&, const Mission&) = default;
};

}  // namespace tavro::sim
