#pragma once

// The stored form of the game rules (the RULE and SRUL sections): a u32 count
// of (u16 key, i32 value) pairs. Readers skip keys they do not know and fit
// every value to its field, so older and newer programs read each other's
// rules.

#include "sim/rules.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

void write_rules(Writer& out, const Rules& rules);

// A count that the bytes left cannot hold marks the reader failed and gives
// the values a form without any key gives.
Rules read_rules(Reader& in);

// What a stored form without keys reads as: the defaults with Halvoria's
// balance, as games stored before the balance keys existed play.
Rules absent_rules();

}  // namespace tavro::sim::save
