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

}  // namespace tavro::sim
