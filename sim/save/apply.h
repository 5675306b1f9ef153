#pragma once

// Decoded sections into the World: first every check of the parts against
// each other and the World, then, only when all pass, the parts in a fixed
// order. A refusal changes neither the World nor the Decoded record.

#include <cstdint>
#include <unordered_map>

#include "halvkit/core/result.h"
#include "sim/save/decoded.h"

namespace tavro::sim::save {

// The index of the first island of each island number, for the parts that
// name islands by number.
std::unordered_map<std::uint16_t, std::uint16_t> islands_by_number(const World& world);

// The first part that does not fit, as "TAVRO: " and its text (kind
// damaged); Ok when all fit. Reads both, changes neither.
halvkit::core::Result<halvkit::core::Ok> check(const World& world, const Decoded& decoded);

// `check`, then every part moved or copied into the World. The caller drops
// `decoded` afterwards.
halvkit::core::Result<halvkit::core::Ok> apply_decoded(World& world, Decoded& decoded);

}  // namespace tavro::sim::save
