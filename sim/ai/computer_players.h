#pragma once

#include <cstdint>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/result.h"

namespace tavro::sim {

class Simulation;

// The computer opponents. Until they are written they direct nobody and do
// nothing, and their saved part is empty.
class ComputerPlayers {
public:
    explicit ComputerPlayers(Simulation& simulation);

    Simulation& simulation;

    // The computers' work for `ms` of game time.
    void tick(std::uint32_t ms);
    // Starts them afresh from the world.
    void reset();
    // Whether a computer directs that pirate ship.
    bool directs(std::uint32_t ship) const;
    void city_founded(std::uint16_t island, std::uint8_t city);
    void land_freed(std::uint16_t island);
    // A person asks whether that player may found a city on the island.
    void founding_query(std::uint8_t player, std::uint16_t island);

    std::uint16_t state_version() const;
    static std::uint16_t max_state_version();
    void save(halvkit::core::ByteWriter& out) const;
    halvkit::core::Result<halvkit::core::Ok> load(halvkit::core::ByteReader& in, std::uint16_t version);
};

}  // namespace tavro::sim
