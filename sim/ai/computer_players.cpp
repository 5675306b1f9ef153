#include "sim/ai/computer_players.h"

#include <string>

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

ComputerPlayers::ComputerPlayers(Simulation& simulation_) : simulation(simulation_) {}

void ComputerPlayers::tick(std::uint32_t) {}

void ComputerPlayers::reset() {}

bool ComputerPlayers::directs(std::uint32_t) const {
    return false;
}

void ComputerPlayers::city_founded(std::uint16_t, std::uint8_t) {}

void ComputerPlayers::land_freed(std::uint16_t) {}

void ComputerPlayers::founding_query(std::uint8_t, std::uint16_t) {}

std::uint16_t ComputerPlayers::state_version() const {
    return 1;
}

std::uint16_t ComputerPlayers::max_state_version() {
    return 1;
}

void ComputerPlayers::save(halvkit::core::ByteWriter&) const {}

Result<Ok> ComputerPlayers::load(halvkit::core::ByteReader&, std::uint16_t version) {
    if (version < 1 || version > max_state_version()) {
        return Error{ErrorKind::unsupported, "AIST: version " + std::to_string(version)};
    }
    return Ok{};
}

}  // namespace tavro::sim
