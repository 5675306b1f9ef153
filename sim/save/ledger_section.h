#pragma once

// Each city's goods ledger (per ware the flows of the running minute and
// quarter hour and the rings of the last 60 minutes and 48 quarter hours)
// and its history of money and residents. Version 1 leaves out the last flow
// kind, the output held back, which version 2 adds.

#include <cstdint>
#include <vector>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

// Whether any city has closed a minute or counted a ware: only then is the
// section written, with those cities.
bool has_ledgers(const World& world);

// 2 when any ware of any city counted output held back, else 1.
std::uint16_t ledgers_version(const World& world);

void write_ledgers(Writer& out, const World& world, std::uint16_t version);

// Wares are placed by their number; one read twice keeps its later record.
std::vector<Decoded::CityLedger> read_ledgers(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
