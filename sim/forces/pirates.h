#pragma once

namespace tavro::sim {

struct World;

// The pirates' periodic review of whom they attack (every 5000 ms).
void pirates_reconsider(World& world);

}  // namespace tavro::sim
