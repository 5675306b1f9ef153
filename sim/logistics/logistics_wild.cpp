// Deer and their hunters, robbers, and the doctors and fire fighters who
// answer plague and fire. Their walks are not written yet: nobody launches a
// deer, hunter, robber or responder, so these handlers are never reached by a
// live walker of their kind.
#include "sim/logistics/logistics.h"

namespace tavro::sim {

bool Logistics::spawn_deer(std::uint16_t, TilePos) {
    return false;
}

void Logistics::spawn_deer_at_spots() {}

bool Logistics::plan_deer(Walker&) {
    return false;
}

void Logistics::fall(Walker&) {}

void Logistics::deer_done(Handle, Walker&) {}

void Logistics::call_hunter(Handle) {}

void Logistics::check_shot(Walker&) {}

void Logistics::hunter_arrive(Handle, Walker&) {}

void Logistics::advance_islands(const std::vector<bool>*) {}

void Logistics::spawn_robber(const RobberSpawn&) {}

void Logistics::robber_wait(Handle, Walker&) {}

void Logistics::robber_chase(Handle, Walker&) {}

// No disaster is served yet, so `send_responder` sends nobody.
bool Logistics::find_disaster(Walker&, const BuildingAt&, const assets::FigureType&) {
    return false;
}

void Logistics::begin_response(Walker&) {}

void Logistics::responder_done(Handle, Walker&) {}

}  // namespace tavro::sim
