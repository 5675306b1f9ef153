#pragma once

// A Target in a savegame: the twenty bytes the orders carry it in, written and
// read by the orders' own routine, so that the two forms never drift apart.

#include "sim/orders/target.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

// Appends the target (with a Writer) or reads it (with a Reader); a kind of 7
// or more, or bytes that run out, fail the reader, the fields read so far
// kept and the others 0.
template <typename Stream, typename T>
void io_target(Stream& stream, T& target);

extern template void io_target<Writer, const Target>(Writer& stream, const Target& target);
extern template void io_target<Reader, Target>(Reader& stream, Target& target);

}  // namespace tavro::sim::save
