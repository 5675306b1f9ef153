#pragma once

#include <cstdint>
#include <vector>

#include "sim/world/tile_pos.h"
#include "sim/world/town_records.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct Rules;
struct ConstructionEvent;

// A fire or plague that started, ended or burned a building down.
struct DisasterEvent {
    enum class Kind : std::uint8_t { started = 0, ended = 1, burned_down = 2 };

    Kind kind = Kind::started;
    std::uint8_t disaster = 0;  // Disaster::Kind
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t city = 255;    // the city byte of the tile
    std::uint8_t player = 255;  // that city's owner
    std::uint8_t spread = 0;    // started: 1 when it came from a neighbour

    friend bool operator==(const DisasterEvent&, const DisasterEvent&) = default;
};

// A robber the city-events step asks for, coming out of the house at x, y.
struct RobberSpawn {
    std::uint16_t island = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint8_t city = 0;

    friend bool operator==(const RobberSpawn&, const RobberSpawn&) = default;
};

// Starts a fire or plague at the building covering `tile` (a fire replaces a
// plague); false when there is no building or it cannot be destroyed.
// `spread` 1 marks a disaster that came from a neighbour.
bool start_disaster(World& world, const assets::BuildingTable& buildings, std::uint16_t island, TilePos tile,
                    Disaster::Kind kind, std::uint8_t duration, std::vector<DisasterEvent>* events,
                    std::int32_t spread);

// Ends the disaster at that origin when it is of that kind.
bool end_disaster(World& world, std::uint16_t island, TilePos origin, Disaster::Kind kind,
                  std::vector<DisasterEvent>* events);

// Drops the fire or plague of the building whose origin is `origin`, without
// an event (its building comes down or is left empty); the cities' counts of
// running disasters follow.
void forget_disaster(World& world, std::uint16_t island, TilePos origin);

// Recomputes every city's count of running disasters (after loading).
void recount_disasters(World& world);

// The city-events step: once a minute per city, the rolls for plague, robber and fire.
void advance_city_events(World& world, const assets::BuildingTable& buildings, const Rules& rules,
                         std::vector<DisasterEvent>* events, std::vector<RobberSpawn>* robbers);

// The disasters step: running fires and plagues age, spread and end.
void advance_disasters(World& world, const assets::BuildingTable& buildings, const Rules& rules,
                       std::vector<DisasterEvent>* events, std::vector<ConstructionEvent>* constructions);

// The running fire or plague of the building whose origin is that island
// cell, or null.
const Disaster* disaster_at(const World& world, std::uint16_t island, std::uint16_t x, std::uint16_t y);

}  // namespace tavro::sim
