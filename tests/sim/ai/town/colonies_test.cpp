// The free building cargo of a settling ship.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sim/ai/engine.h"
#include "sim/world/ship.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::colony_cargo_test {
namespace {

constexpr std::uint8_t kWood = 23;
constexpr std::uint8_t kTools = 22;
constexpr std::uint8_t kFood = 14;
constexpr std::uint8_t kBricks = 24;
constexpr std::uint8_t kCloth = 19;

// Sums over the holds, so a check does not depend on which hold a ware was loaded into.
std::uint32_t aboard(const Ship& ship, std::uint8_t ware) {
    std::uint32_t total = 0;
    for (const CargoSlot& slot : ship.cargo) {
        if (slot.ware == ware) total += slot.amount;
    }
    return total;
}

TEST(FreeColonyCargo, TopsUpTheBuildingWaresInTheFreeHolds) {
    struct Case {
        const char* name;
        std::vector<CargoSlot> holds;
        // Decides whether bricks are loaded when food is already aboard.
        bool settler;
        std::vector<CargoSlot> expected;
    };
    // Amounts count 32 to the tonne: full loads are 50 t of wood and of tools, 15 t of food and 20
    // t of bricks. Free holds fill in that order, so bricks drop out when cloth takes one of four.
    // A ware already aboard is raised in its own hold, 1000 to 1600, and one above its load, 1700,
    // stays.
    const std::vector<Case> cases = {
        {"empty holds",
         {{}, {}, {}, {}},
         true,
         {{kWood, 1600, 0, 0}, {kTools, 1600, 0, 0}, {kFood, 480, 0, 0}, {kBricks, 640, 0, 0}}},
        {"cloth kept",
         {{kCloth, 640, 0, 0}, {}, {}, {}},
         true,
         {{kCloth, 640, 0, 0}, {kWood, 1600, 0, 0}, {kTools, 1600, 0, 0}, {kFood, 480, 0, 0}}},
        {"a settler carrying food gets no bricks",
         {{kFood, 100, 0, 0}, {}, {}, {}},
         true,
         {{kFood, 480, 0, 0}, {kWood, 1600, 0, 0}, {kTools, 1600, 0, 0}, {}}},
        {"the pirate carrying food gets bricks",
         {{kFood, 100, 0, 0}, {}, {}, {}},
         false,
         {{kFood, 480, 0, 0}, {kWood, 1600, 0, 0}, {kTools, 1600, 0, 0}, {kBricks, 640, 0, 0}}},
        {"part loads filled up",
         {{kWood, 1000, 0, 0}, {kTools, 1700, 0, 0}, {}, {}},
         true,
         {{kWood, 1600, 0, 0}, {kTools, 1700, 0, 0}, {kFood, 480, 0, 0}, {kBricks, 640, 0, 0}}},
        {"one free hold is too few",
         {{kCloth, 32, 0, 0}, {kCloth, 32, 0, 0}, {}},
         true,
         {{kCloth, 32, 0, 0}, {kCloth, 32, 0, 0}, {}}},
        {"no holds", {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::town::TownGame t;
        Ship ship = fixture::sloop_with(fixture::town::kComputer, {});
        // Replaces the sloop's own holds, so a case also sets their number, down to none.
        ship.cargo = c.holds;
        t.e().free_colony_cargo(t.p(), ship, c.settler);
        // Compares hold by hold, so the loading order and the holds left empty count too.
        EXPECT_EQ(ship.cargo, c.expected);
    }
}

TEST(FreeColonyCargo, AWareSpreadOverHoldsCountsAsOne) {
    fixture::town::TownGame t;
    Ship ship = fixture::sloop_with(fixture::town::kComputer, {});
    // Wood totals 1400, so the 200 lacking go into the first wood hold, 800 to 1000, and the
    // second keeps 600. Filling each hold by itself would give 3200.
    ship.cargo = {{kWood, 800, 0, 0}, {}, {kWood, 600, 0, 0}, {}, {}, {}};
    t.e().free_colony_cargo(t.p(), ship, true);
    EXPECT_EQ(aboard(ship, kWood), 1600u);
    EXPECT_EQ(ship.cargo[0].amount, 1000u);
    EXPECT_EQ(aboard(ship, kTools), 1600u);
    EXPECT_EQ(aboard(ship, kFood), 480u);
    EXPECT_EQ(aboard(ship, kBricks), 640u);
}

}  // namespace
}  // namespace tavro::sim::colony_cargo_test
