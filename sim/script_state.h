#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::sim {

// The saved state of one package script; the World keeps it without looking
// inside.
struct ScriptState {
    std::string package;  // the script's id
    std::uint64_t random_state = 0;
    std::uint64_t random_increment = 0;
    std::vector<std::uint8_t> state;     // the script's table `state`, saved
    std::vector<std::uint8_t> campaign;  // the table `campaign`; empty unless it is the campaign script
    friend bool operator==(const ScriptState&, const ScriptState&) = default;
};

}  // namespace tavro::sim
