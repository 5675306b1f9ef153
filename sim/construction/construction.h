#pragma once

#include <cstdint>
#include <optional>

namespace tavro::assets {
struct BuildingType;
}

namespace tavro::sim {

// What a build, a move or a refund costs or gives back. Materials are counted
// in thirty-seconds of a unit, money in coins.
struct BuildBill {
    std::uint32_t tools = 0;
    std::uint32_t wood = 0;
    std::uint32_t bricks = 0;
    std::uint32_t cannons = 0;
    std::int64_t money = 0;

    friend bool operator==(const BuildBill&, const BuildBill&) = default;
};

// The building kind that founds a city.
inline constexpr std::int32_t kKontorKind = 35;

// A rectangle of island tiles.
struct Footprint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Footprint&, const Footprint&) = default;
};

// One change of buildings on an island, as construction, demolition, moving,
// destruction and capture report it.
struct ConstructionEvent {
    enum class Kind : std::uint8_t {
        placed = 0,
        removed = 1,
        city_founded = 2,
        city_dissolved = 3,
        territory_changed = 4,
        city_taken_over = 5,
        treasure_found = 6,
    };

    Kind kind = Kind::placed;
    std::uint16_t island = 0;
    std::int32_t x = 0;  // island-local origin of the building
    std::int32_t y = 0;
    std::uint8_t city = 255;
    std::optional<std::uint32_t> production;
    const assets::BuildingType* type = nullptr;  // none for the city kinds
    std::uint8_t player = 255;                   // treasure_found: the finder
    std::uint32_t deposit_x = 0;                 // treasure_found: the treasure's tile and gold
    std::uint32_t deposit_y = 0;
    std::uint32_t gold = 0;

    friend bool operator==(const ConstructionEvent&, const ConstructionEvent&) = default;
};

}  // namespace tavro::sim
