#pragma once

#include <cstdint>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct IslandMap;

// The building id of Halvoria's volcano crater.
inline constexpr std::uint32_t kCraterBuilding = 21108;

// One crater of an island (at most two per island).
struct Crater {
    std::uint16_t x = 0;  // island cell of the crater building's origin
    std::uint16_t y = 0;
    std::uint16_t state = 0;  // steps left of a running eruption; 0 when quiet
    friend bool operator==(const Crater&, const Crater&) = default;
};

struct CraterRef {
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    friend bool operator==(const CraterRef&, const CraterRef&) = default;
};

struct Eruption {
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t strength = 0;
    std::uint8_t step = 0;
    std::uint64_t next_us = 0;
    friend bool operator==(const Eruption&, const Eruption&) = default;
};

// A flying lump of lava; positions and velocities in 16.16 world cells.
struct LavaLump {
    std::uint16_t island = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;
    std::int64_t vx = 0;
    std::int64_t vy = 0;
    std::int64_t vz = 0;
    std::uint64_t launch_us = 0;
    std::uint64_t last_us = 0;
    std::uint64_t next_us = 0;
    std::int64_t speed = 0;
    std::uint8_t direction = 0;
    std::uint8_t elevation = 0;
    bool landing = false;
    std::uint8_t size = 1;
    friend bool operator==(const LavaLump&, const LavaLump&) = default;
};

struct VolcanoState {
    std::uint64_t next_eruption_ms = 4'200'000;
    std::uint16_t last_island = 0;
    std::uint16_t last_x = 0;
    std::uint16_t last_y = 0;
    bool last_recorded = false;  // last_island, last_x and last_y name the last eruption
    bool skip_last = false;
    std::vector<Eruption> eruptions;
    std::vector<LavaLump> lumps;
    friend bool operator==(const VolcanoState&, const VolcanoState&) = default;
};

struct VolcanoEvent {
    enum Kind : std::uint8_t { started = 0, ended = 1, fire = 2, destroyed = 3 };
    std::uint8_t kind = started;
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    bool announce = false;
    friend bool operator==(const VolcanoEvent&, const VolcanoEvent&) = default;
};

// The origins of the crater buildings of an island map, rows from the top and
// each row from the right, at most two, each with state 0.
std::vector<Crater> find_craters(const IslandMap& map, const assets::BuildingTable& buildings);

}  // namespace tavro::sim
