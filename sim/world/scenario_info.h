#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/rules.h"

namespace tavro::sim {

struct ScenarioText {
    std::string language;
    std::string text;
    friend bool operator==(const ScenarioText&, const ScenarioText&) = default;
};

// The description of a scenario.
struct ScenarioInfo {
    std::vector<ScenarioText> names;
    std::vector<ScenarioText> briefings;
    std::uint8_t difficulty = 0;  // stars
    std::string author;
    std::string version;
    bool limits = false;         // the scenario keeps to the limits of Halvoria's own files
    std::optional<Rules> rules;  // the scenario's own rules

    // Copied, moved and destroyed in scenario_checks.cpp: inline, every file
    // that holds a World would compile its texts' and rules' copies again.
    ScenarioInfo() = default;
    ScenarioInfo(const ScenarioInfo& other);
    ScenarioInfo(ScenarioInfo&& other) noexcept;
    ScenarioInfo& operator=(const ScenarioInfo& other);
    ScenarioInfo& operator=(ScenarioInfo&& other) noexcept;
    ~ScenarioInfo();
    friend bool operator==(const ScenarioInfo&, const ScenarioInfo&) = default;
};

// A named point (kind 0) or area of a scenario, in world cells; a new one is
// a point.
struct ScenarioMarker {
    std::string name;
    std::uint8_t kind = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    friend bool operator==(const ScenarioMarker&, const ScenarioMarker&) = default;
};

}  // namespace tavro::sim
