#pragma once

// Messages of every kind with every field set, many at their limits: the
// codec's tests, the fuzz seeds and the session tests start from them.

#include <cstdint>
#include <string>
#include <vector>

#include "net/messages.h"
#include "sim/orders/command.h"

namespace tavro::net::fixture {

struct SampleMessage {
    std::string name;  // also the fuzz seed's file name
    Message message;
};

// One or more per kind, in kind order; every kind appears.
const std::vector<SampleMessage>& sample_messages();

// A Snapshot whose game fills all 0x8000000 bytes, made on first use.
const Snapshot& largest_snapshot();

// Orders of every kind that survive their binary form.
std::vector<sim::Command> sample_orders(std::uint64_t seed, std::size_t count);

// A text of `n` bytes.
std::string text_of(std::size_t n, char first = 'a');

}  // namespace tavro::net::fixture
