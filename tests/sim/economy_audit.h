#pragma once

// The books of the goods chain, checked against the walkers that hold them:
// every reservation of a production, a city's store or a tile must be what
// the live walkers hold, and nothing more. Scenario tests run it after every
// tick; each failure names its invariant, its record and both numbers.
//
// I1 each production's `promised` = the `reserved` of the live walkers with it
//    as `source`;
// I2 each city's `reserved`[w] = the `reserved` of its `from_store` walkers of w;
// I3 each city's `incoming`[w] = the `incoming` of its walkers of w;
// I4 each job count = the live walkers of that production (with `goldsheep`
//    walkers may outlive their building, so the count may be lower);
// I5 `reserved_tiles` = the live walkers' work tiles, none held twice;
// and no hunter call is left over, and no walker has walked its step through.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/logistics/logistics.h"
#include "sim/world/world.h"

namespace tavro::sim::fixture {

// Every broken invariant, one line each; empty when the books balance.
std::vector<std::string> audit_economy(const Logistics& logistics, const World& world);

// Adds a test failure for every broken invariant, naming `when` (a tick, a step).
inline bool expect_balanced_economy(const Logistics& logistics, const World& world, const std::string& when) {
    const std::vector<std::string> failures = audit_economy(logistics, world);
    for (const std::string& failure : failures) {
        ADD_FAILURE() << when << ": " << failure;
    }
    return failures.empty();
}

}  // namespace tavro::sim::fixture

namespace tavro::sim::fixture {

// I6: each city's count of residents per class is the whole residents of its
// houses of that class. Failures in the form of `audit_economy`'s.
std::vector<std::string> audit_class_counts(const World& world);

// The walkers' books and the towns' counts together.
inline bool expect_sound_towns(const Logistics& logistics, const World& world, const std::string& when) {
    std::vector<std::string> failures = audit_economy(logistics, world);
    for (std::string& line : audit_class_counts(world)) failures.push_back(std::move(line));
    for (const std::string& failure : failures) {
        ADD_FAILURE() << when << ": " << failure;
    }
    return failures.empty();
}

}  // namespace tavro::sim::fixture
