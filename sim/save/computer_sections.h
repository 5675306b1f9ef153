#pragma once

// The computer players' town plan as the packages changed it: the build
// lists, the producer changes and the slot list. Each is written only when
// the game has one, and read back only when it passes its check.

#include <cstdint>
#include <vector>

#include "sim/balance.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

void write_computer_orders(Writer& out, const std::vector<ComputerOrder>& orders);
// A need count the bytes cannot hold, or orders that are not valid, mark the
// reader failed.
std::vector<ComputerOrder> read_computer_orders(Reader& in);

void write_computer_producers(Writer& out, const std::vector<ComputerProducer>& producers);
// A present byte above 31, a wait byte above 3 or changes that are not valid
// mark the reader failed; a field whose bit is clear stays unset.
std::vector<ComputerProducer> read_computer_producers(Reader& in);

// 3 when a package's public building has a service above 16 bits, else 2
// when the list holds package slots, else 1.
std::uint16_t slot_section_version(const std::vector<ComputerSlot>& slots);

// Only what a package may change of a built-in slot; a package's public
// building also with its name, building and service.
void write_computer_slots(Writer& out, const std::vector<ComputerSlot>& slots, std::uint16_t version);
// Each slot rebuilt from its base, the stored changes over it; a package
// slot before version 2 or numbered outside 205 to 254, or a list that is
// not valid, marks the reader failed.
std::vector<ComputerSlot> read_computer_slots(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
