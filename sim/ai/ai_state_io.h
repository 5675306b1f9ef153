#pragma once

// The computer players' state in its saved form, versions 1 to 14. One field
// list per record (`io` in ai_state_io.cpp) serves both directions through the
// writing adapter `Saver` and the reading adapter `Loader`, which both carry
// the version, so that every version gate is written once.

#include <cstdint>

#include "halvkit/core/byte_io.h"
#include "sim/ai/ai_state.h"

namespace tavro::sim::ai {

inline constexpr std::uint16_t kMaxStateVersion = 14;
inline constexpr std::uint16_t kLowestWrittenVersion = 5;

// The lowest version that holds what the state uses, 5 to 14: the newest
// version whose marker is in use. Fields of a version that its marker does
// not test are left out when nothing else calls for that version.
std::uint16_t state_version(const State& state);

// Appends the state in that version (1 to 14).
void write_state(halvkit::core::ByteWriter& out, const State& state, std::uint16_t version);

// Reads a state of that version (1 to 14) into `state`, which should be
// fresh: every list item starts from its defaults, so fields the version
// lacks keep them. False when the bytes end early, a count exceeds what the
// bytes left can hold or a slot array's count lies outside 55 to 256; `state`
// is then only partly read.
bool read_state(halvkit::core::ByteReader& in, std::uint16_t version, State& state);

}  // namespace tavro::sim::ai
