#pragma once

#include <cstdint>
#include <string>

namespace tavro::app {

// One row of a settings list of the editor: its label, the value shown,
// whether it can be changed now, and a help text (empty when it has none).
struct EditorRule {
    std::string label;
    std::string value;
    bool used = false;
    std::string tip;

    friend bool operator==(const EditorRule&, const EditorRule&) = default;
};

// One thing the island plan spreads at random when a game starts: how many
// at random (0 to 99) beside how many the map holds already.
struct EditorRandom {
    std::string label;
    std::uint32_t at_random = 0;
    std::uint32_t fixed = 0;

    friend bool operator==(const EditorRandom&, const EditorRandom&) = default;
};

}  // namespace tavro::app
