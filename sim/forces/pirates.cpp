#include "sim/forces/pirates.h"

namespace tavro::sim {

// The pirates keep their stance until their diplomacy is written.
void pirates_reconsider(World&) {}

}  // namespace tavro::sim
