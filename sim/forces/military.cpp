#include "sim/forces/military.h"

#include <string>

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

Military::Military(World& world_, const assets::BuildingTable& buildings_,
                   const assets::FigureTable& figures_, const Rules& rules_, Combat& combat_)
    : world(world_), buildings(buildings_), figures(figures_), rules(rules_), combat(combat_) {}

void Military::tick(std::uint32_t, std::vector<ConstructionEvent>*) {}

void Military::natives_tick() {}

// Nobody marches, trains or lands, and no attack ends a peace, until the land
// forces are written.
bool Military::order(const SoldierOrder&) {
    return false;
}

bool Military::command(const SoldierCommand&) {
    return false;
}

bool Military::castle(const CastleOrder&) {
    return false;
}

bool Military::unload(const UnloadOrder&) {
    return false;
}

bool Military::declare_war_by_attack(std::uint8_t, const Target&) {
    return false;
}

void Military::castle_delivery(std::uint16_t, std::uint16_t, std::uint16_t, std::uint8_t, std::uint32_t) {}

void Military::update_towers(std::uint16_t) {}

void Military::save(halvkit::core::ByteWriter&) const {}

Result<Ok> Military::load(halvkit::core::ByteReader&, std::uint16_t version) {
    if (version < 1 || version > kStateVersion) {
        return Error{ErrorKind::unsupported, "MILI: version " + std::to_string(version)};
    }
    return Ok{};
}

}  // namespace tavro::sim
