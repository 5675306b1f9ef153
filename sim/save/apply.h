#pragma once

// Decoded sections into the World: first every check of the parts against
// each other and the World, then, only when all pass, the parts in a fixed
// order. A refusal changes neither the World nor the Decoded record.

#include "halvkit/core/result.h"
#include "sim/save/decoded.h"

namespace tavro::sim::save {

// The first part that does not fit, as "TAVRO: " and its text (kind
// damaged); Ok when all fit. Reads both, changes neither.
halvkit::core::Result<halvkit::core::Ok> check(const World& world, const Decoded& decoded);

// `check`, then every part moved or copied into the World. The caller drops
// `decoded` afterwards.
halvkit::core::Result<halvkit::core::Ok> apply_decoded(World& world, Decoded& decoded);

}  // namespace tavro::sim::save
