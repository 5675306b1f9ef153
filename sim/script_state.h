#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::sim {

// The saved state of one package script; the World keeps it without looking
// inside.
struct ScriptState {
    std::string id;
    std::vector<std::uint8_t> data;
    friend bool operator==(const ScriptState&, const ScriptState&) = default;
};

}  // namespace tavro::sim
