#pragma once

#include "halvkit/core/result.h"

namespace tavro::sim {

struct World;

// Whether every cross reference of the world names something that exists.
// The first problem found becomes a "damaged" error "game: " + what; the
// world is never changed.
halvkit::core::Result<halvkit::core::Ok> validate(const World& world);

}  // namespace tavro::sim
