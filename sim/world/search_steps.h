#pragma once

#include <cstdint>

namespace tavro::sim {

// The steps of the searches whose cost grows with what a file holds (cells
// probed for a free sea cell, entries sorted into an id index), counted per
// thread. Tests read it to show that loading a file grows with its records,
// not with their square; nothing else depends on it.
inline thread_local std::uint64_t search_steps = 0;

}  // namespace tavro::sim
