#pragma once

#include "sim/world/extension.h"

namespace tavro::sim::save {

// The size and extension chunks live with the world loader, which reads them.
using tavro::sim::map_size;

}  // namespace tavro::sim::save
