/*
 * Binds the world, tables and rules but sends no walkers: events and ticks change nothing, and
 * questions about reserved fields or yard carriers are answered false.
 */
#include "sim/logistics.h"

#include <string>

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

Logistics::Logistics(World& world_, const assets::BuildingTable& buildings_,
                     const assets::FigureTable& figures_, const Rules* rules_)
    : world(world_), buildings(buildings_), figures(figures_), rules(rules_) {
    update_storage();
}

// Stores keep the capacities they were loaded with until the walkers exist.
void Logistics::update_storage() {}

void Logistics::handle(const ProductionEvent&) {}

void Logistics::spawn_robber(const RobberSpawn&) {}

bool Logistics::field_reserved(std::uint16_t, TilePos) const {
    return false;
}

void Logistics::advance_islands(const std::vector<bool>*) {}

void Logistics::spawn_deer_at_spots() {}

bool Logistics::send_yard_carrier(std::uint16_t, TilePos, std::uint8_t, std::uint16_t) {
    // Tells the caller that no carrier set out, so no delivery will follow.
    return false;
}

void Logistics::buildings_removed(std::span<const std::uint32_t>) {}

void Logistics::tick() {}

void Logistics::save(halvkit::core::ByteWriter&) const {}

// Consumes nothing from the reader, whatever the version; 0 and 3 fail with an error naming the
// number, while 1 and 2 succeed and change no state.
Result<Ok> Logistics::load(halvkit::core::ByteReader&, std::uint16_t version) {
    if (version < 1 || version > kStateVersion) {
        return Error{ErrorKind::unsupported, "LOGI: version " + std::to_string(version)};
    }
    return Ok{};
}

}  // namespace tavro::sim
