#pragma once

// What a scenario spreads at random when a game starts (native villages,
// deposits, crops, treasures), beside what the map already holds, and the
// scenario's own game rules.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "editor/operation.h"
#include "halvkit/core/result.h"
#include "sim/rules.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// One line of the editor's list of random elements.
struct RandomElement {
    enum class Kind : std::uint8_t { natives = 0, deposit = 1, crop = 2, treasure = 3 };

    Kind kind = Kind::natives;
    std::uint64_t index = 0;  // within its kind; natives 0 north, 1 south
    std::uint8_t ware = 0;    // the entry's building type's ware; 0 for natives and unknown ids
    std::uint32_t variant = 0;
    std::uint32_t at_random = 0;  // what the plan spreads
    std::uint32_t fixed = 0;      // what the map already holds

    friend bool operator==(const RandomElement&, const RandomElement&) = default;
};

// Empty when the world has no plan.
std::vector<RandomElement> random_elements(const sim::World& world, const assets::BuildingTable& buildings);

halvkit::core::Result<std::unique_ptr<Operation>> set_random_count(const sim::World& world,
                                                                   RandomElement::Kind kind,
                                                                   std::uint64_t index, std::uint32_t count);

// The scenario description's rules (which may be none); none without a
// description.
std::optional<sim::Rules> scenario_rules(const sim::World& world);

// None when the description already holds these rules. A world without a
// description gets a default one.
std::unique_ptr<Operation> set_scenario_rules(const sim::World& world, std::optional<sim::Rules> rules);

}  // namespace tavro::editor
