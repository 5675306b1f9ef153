/*
 * Tests the placeholders, the planned islands that a world keeps until a game is started, and the
 * edits that add, change and remove them. A placeholder is addressed by its index in the plan,
 * while its number decides whether an island already fills it; only open ones can be found or
 * edited. The editing functions leave the world alone and return either an operation or an error,
 * so most tests apply the operation to a copy and then revert it. The last tests cover whole
 * plans, up to starting a game from one.
 */
#include "editor/placeholders.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/generation/new_game.h"
#include "sim/world/world.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/world_fixture.h"
#include "tools/halvwrite/endless_games.h"

namespace tavro::editor {
namespace {

using halvkit::core::ErrorKind;
using Placeholder = assets::ScenarioPlan::Island;

// The first value is the climate, here 0, and the second the size class, which alone sets the
// width and height.
Placeholder entry(std::uint8_t number, std::uint8_t size_class, std::uint32_t x, std::uint32_t y) {
    return Placeholder{0, size_class, 0, number, 0xFFFF, x, y};
}

// A map of 200 x 100 cells with islands numbered 0 and 1 (20 x 20 at (150, 10)
// and (150, 60)) and, when given, a plan of these entries.
struct PlanWorld {
    sim::World world{200, 100};

    PlanWorld() {
        (void)world.add_island(sim::fixture::make_island(0, 150, 10, 20, 20), nullptr);
        (void)world.add_island(sim::fixture::make_island(1, 150, 60, 20, 20), nullptr);
    }
    // Runs the default constructor first, so the two islands are there with a plan too.
    explicit PlanWorld(std::vector<Placeholder> entries) : PlanWorld() {
        sim::PlannedIslands plan;
        plan.plan.islands = std::move(entries);
        world.set_planned_islands(plan);
    }
    // Needs a world built with a plan, even an empty one; without it the optional has nothing to
    // point to.
    const std::vector<Placeholder>& entries() const { return world.planned_islands->plan.islands; }
};

// Applies the edit and checks the plan it leaves, then reverts it.
void expect_plan_after(const sim::World& world, const std::unique_ptr<Operation>& edit,
                       const std::vector<Placeholder>& expected) {
    // Works on a copy, so the caller's world stays the reference for the revert and can serve for
    // further edits.
    sim::World changed = world;
    edit->apply(changed);
    // Must stop here when there is no plan, as the next line reads through the optional.
    ASSERT_TRUE(changed.planned_islands.has_value());
    EXPECT_EQ(changed.planned_islands->plan.islands, expected);
    edit->revert(changed);
    EXPECT_EQ(changed.planned_islands, world.planned_islands);
}

TEST(Placeholders, SizeFollowsTheClassClampedToFour) {
    struct Case {
        std::uint8_t size_class;
        std::uint32_t width;
        std::uint32_t height;
    };
    // Classes above 4 count as 4, up to the largest value of the byte: 7 and 255 both give 100 x
    // 90.
    const Case cases[] = {{0, 30, 30},  {1, 40, 40},  {2, 50, 52},   {3, 70, 60},
                          {4, 100, 90}, {7, 100, 90}, {255, 100, 90}};
    for (const Case& c : cases) {
        // Converted to int because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(int{c.size_class});
        const PlaceholderSize size = placeholder_size(entry(5, c.size_class, 0, 0));
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST(Placeholders, OpenUntilAnIslandCarriesTheWholeNumber) {
    EXPECT_FALSE(placeholder_open(PlanWorld().world, 0)) << "no plan";
    // The second argument of placeholder_open is an index: entry 0 has number 1, which an island
    // carries, and entry 1 has number 44, which none does.
    PlanWorld w({entry(1, 0, 10, 10), entry(44, 0, 50, 10)});
    EXPECT_FALSE(placeholder_open(w.world, 0)) << "island 1 fills it";
    EXPECT_TRUE(placeholder_open(w.world, 1));
    EXPECT_FALSE(placeholder_open(w.world, 2)) << "past the list";
    (void)w.world.add_island(sim::fixture::make_island(300, 100, 80, 5, 5), nullptr);
    // 300 cut to one byte is 44 (300 - 256), so this fails if the numbers are compared as bytes.
    EXPECT_TRUE(placeholder_open(w.world, 1)) << "island 300 is not island 44";
    sim::World bare(200, 100);
    bare.set_planned_islands(w.world.planned_islands);
    EXPECT_TRUE(placeholder_open(bare, 0)) << "a world without islands fills none";
}

TEST(Placeholders, FoundByTheirRectanglesLowestIndexFirst) {
    // Entry 0 is filled by island 0; 1 covers x 10 to 39; 2 (class 7) overlaps it from x 30.
    PlanWorld w({entry(0, 0, 10, 10), entry(20, 0, 10, 10), entry(21, 7, 30, 5)});
    struct Case {
        std::uint32_t x;
        std::uint32_t y;
        std::optional<std::uint64_t> found;
    };
    // Entry 2 spans x 30 to 129 and y 5 to 94, as class 7 is 100 x 90. At (35, 20) both open
    // entries match and the lower index wins; from x 40 only entry 2 is left. Entry 0 has the same
    // rectangle as entry 1 but is filled, so it is never the answer.
    const Case cases[] = {
        {10, 10, 1},           {39, 39, 1},           {35, 20, 1},
        {40, 10, 2},           {129, 94, 2},          {130, 50, std::nullopt},
        {9, 10, std::nullopt}, {20, 4, std::nullopt}, {20, 95, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(placeholder_at(w.world, c.x, c.y), c.found);
    }
    EXPECT_EQ(placeholder_at(PlanWorld().world, 10, 10), std::nullopt);
}

TEST(Placeholders, FreePlacesAndPlacesOnPlaceholders) {
    // Entry 0 (x 10 to 39, y 10 to 39) is open, entry 1 filled by island 1.
    PlanWorld w({entry(20, 0, 10, 10), entry(1, 0, 60, 10)});
    struct Case {
        const char* name;
        // Signed 64-bit, so that the table can hold both -1 and 4294967295 unchanged.
        std::int64_t x;
        std::int64_t y;
        std::uint32_t width;
        std::uint32_t height;
        std::optional<std::uint64_t> ignore;
        // The two answers are not opposites: on island land, outside the map or with an empty
        // rectangle, both are false.
        bool free;
        bool on;
    };
    // The far edges do not belong to a rectangle. The placeholder ends before x 40, so a place
    // from 40 on is free. From x 140, a width of 10 stops at column 149, next to the island, and a
    // width of 11 covers its column 150. On the map 200 wide, 195 + 5 still fits and 196 + 5 does
    // not. The ignored value is the index of an entry.
    const Case cases[] = {
        {"open sea", 40, 10, 30, 30, std::nullopt, true, false},
        {"the edge at x 40", 40, 0, 1, 100, std::nullopt, true, false},
        {"over the open placeholder", 39, 39, 5, 5, std::nullopt, false, true},
        {"over it, ignored", 39, 39, 5, 5, 0, true, false},
        {"over the filled one", 60, 10, 30, 30, std::nullopt, true, false},
        {"on island land", 140, 10, 11, 5, std::nullopt, false, false},
        {"next to the island", 140, 10, 10, 5, std::nullopt, true, false},
        {"empty", 50, 50, 0, 5, std::nullopt, false, false},
        {"negative x", -1, 50, 5, 5, std::nullopt, false, false},
        {"negative y", 50, -1, 5, 5, std::nullopt, false, false},
        {"to the right edge", 195, 95, 5, 5, std::nullopt, true, false},
        {"past the right edge", 196, 50, 5, 5, std::nullopt, false, false},
        {"past the bottom edge", 50, 96, 5, 5, std::nullopt, false, false},
        {"far outside", 4'294'967'295, 50, 4'294'967'295, 5, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(free_for_placeholder(w.world, c.x, c.y, c.width, c.height, c.ignore), c.free);
        EXPECT_EQ(on_placeholder(w.world, c.x, c.y, c.width, c.height, c.ignore), c.on);
    }
    // Without a plan even the whole map lies on no placeholder, and only land and the map's edges
    // limit the place.
    EXPECT_FALSE(on_placeholder(PlanWorld().world, 0, 0, 200, 100, std::nullopt));
    EXPECT_TRUE(free_for_placeholder(PlanWorld().world, 0, 0, 100, 100, std::nullopt));
}

TEST(AddPlaceholder, TakesTheLowestFreeNumberAndClampsItsClasses) {
    // Islands 0 and 1, placeholders 2 and 4: the new one is 3.
    PlanWorld w({entry(2, 0, 10, 10), entry(4, 0, 10, 50)});
    // Climate 9 becomes 2 and class 7 becomes 4. The 100 x 90 place covers x 50 to 149, so it ends
    // right before the islands at x 150.
    auto added = add_placeholder(w.world, 9, 7, 50, 5);
    ASSERT_TRUE(added.ok()) << added.error().message;
    EXPECT_EQ(added.value()->kind(), "placeholder_new");
    expect_plan_after(w.world, added.value(),
                      {w.entries()[0], w.entries()[1], Placeholder{2, 4, 0, 3, 0xFFFF, 50, 5}});

    // An empty plan, unlike a missing one, takes entries. Numbers 0 and 1 belong to the islands,
    // so the first is 2.
    PlanWorld empty(std::vector<Placeholder>{});
    auto first = add_placeholder(empty.world, 1, 2, 0, 0);
    ASSERT_TRUE(first.ok()) << first.error().message;
    expect_plan_after(empty.world, first.value(), {Placeholder{1, 2, 0, 2, 0xFFFF, 0, 0}});
}

TEST(AddPlaceholder, Refusals) {
    std::vector<Placeholder> full;
    // Numbers 2 to 51, all on the same spot at (0, 0), which keeps (50, 50) free: the case with
    // fifty islands can then fail only by the count.
    for (std::uint8_t i = 0; i < 50; ++i) full.push_back(entry(static_cast<std::uint8_t>(2 + i), 0, 0, 0));
    std::vector<Placeholder> almost_full(full.begin(), full.end() - 1);
    PlanWorld numbers(almost_full);
    // Islands 51 to 255 (1 x 1, in the map's lower rows) and 0 to 50 of the plan and the two islands.
    for (std::uint32_t number = 51; number < 256; ++number) {
        // Runs from 0 to 204: the first 200 islands fill row 97, the other five start row 98,
        // clear of the place tried at (50, 50).
        const std::uint32_t at = number - 51;
        (void)numbers.world.add_island(
            sim::fixture::make_island(static_cast<std::uint16_t>(number), at % 200, 97 + at / 200, 1, 1),
            nullptr);
    }
    // 205 islands and the two from the start. The results of add_island were dropped above, so
    // this catches an island that was refused, which would leave a number free.
    ASSERT_EQ(numbers.world.islands.size(), 207u);
    struct Case {
        const char* name;
        // A reference, so the worlds must be named objects that outlive the table; a temporary
        // would be gone before the loop.
        const sim::World& world;
        std::uint8_t size_class;
        std::uint32_t x;
        std::uint32_t y;
        ErrorKind kind;
        const char* text;
    };
    const PlanWorld without;
    const PlanWorld fifty(full);
    const PlanWorld some({entry(2, 0, 10, 10)});
    // The first two edge cases reach one cell or more into something taken: (39, 39) is the
    // placeholder's last cell, and x 125 to 154 crosses the island's column 150. Class 7 at y 11
    // would end at 101 on a map of 100 rows, while y 10 just fits, as checked after the loop.
    const Case cases[] = {
        {"no plan", without.world, 0, 50, 50, ErrorKind::damaged,
         "the world has no plan of islands made at the start"},
        {"fifty islands", fifty.world, 0, 50, 50, ErrorKind::limit, "the plan holds no more islands"},
        {"no number", numbers.world, 0, 50, 50, ErrorKind::limit, "no island number is free"},
        {"on a placeholder", some.world, 0, 39, 39, ErrorKind::damaged, "the place is not free"},
        {"on an island", some.world, 0, 125, 10, ErrorKind::damaged, "the place is not free"},
        {"past the edge", some.world, 7, 40, 11, ErrorKind::damaged, "the place is not free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = add_placeholder(c.world, 0, c.size_class, c.x, c.y);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().kind, c.kind);
        EXPECT_EQ(refused.error().message, c.text);
    }
    EXPECT_TRUE(add_placeholder(some.world, 0, 7, 40, 10).ok()) << "class 7 fits as 100 x 90";
}

TEST(ChangePlaceholder, KindsAndRefusals) {
    // Entry 0 open at (10, 10), entry 1 open at (60, 10), entry 2 filled by island 0.
    PlanWorld w({entry(20, 0, 10, 10), entry(21, 0, 60, 10), entry(0, 0, 10, 60)});
    Placeholder climate = w.entries()[0];
    climate.climate = 1;
    Placeholder down = w.entries()[0];
    down.y = 11;
    Placeholder right = w.entries()[0];
    right.x = 11;
    Placeholder bigger = w.entries()[0];
    bigger.size_class = 1;
    struct Accepted {
        const char* name;
        std::uint64_t index;
        Placeholder changed;
        const char* kind;
    };
    // A new position makes the kind "placeholder_move", other changes "placeholder". A shift by
    // one cell overlaps the entry's own old place, which must not count as taken. Class 1 reaches
    // x 49, short of entry 1 at x 60.
    const Accepted accepted[] = {
        {"climate only", 0, climate, "placeholder"},
        {"one cell down", 0, down, "placeholder_move"},
        {"one cell right, over its own old place", 0, right, "placeholder_move"},
        {"a larger class", 0, bigger, "placeholder"},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.name);
        auto changed = change_placeholder(w.world, c.index, c.changed);
        ASSERT_TRUE(changed.ok()) << changed.error().message;
        EXPECT_EQ(changed.value()->kind(), c.kind);
        std::vector<Placeholder> expected = w.entries();
        expected[c.index] = c.changed;
        expect_plan_after(w.world, changed.value(), expected);
    }

    Placeholder onto_other = w.entries()[0];
    // Covers x 31 to 60 and so the first column of entry 1; at x 30 it would only touch it.
    onto_other.x = 31;
    Placeholder onto_island = w.entries()[0];
    // Covers x 121 to 150, the island's first column.
    onto_island.x = 121;
    Placeholder twice = w.entries()[0];
    // Entry 1 has number 21 already. The place is fine, so the refusal comes from the check of the
    // whole plan.
    twice.number = 21;
    struct Refused {
        const char* name;
        const sim::World& world;
        std::uint64_t index;
        Placeholder changed;
        ErrorKind kind;
        std::string text;
    };
    const PlanWorld without;
    // The messages count from 1, so index 2 is called placeholder 3. The highest index must give 2
    // to the power of 64, which a 64-bit sum would wrap to 0. The filled entry is passed unchanged
    // and still answers not_found, so being open is checked before being the same.
    const Refused refused[] = {
        {"the same", w.world, 0, w.entries()[0], ErrorKind::damaged, "the placeholder is so already"},
        {"onto another", w.world, 0, onto_other, ErrorKind::damaged, "the place is not free"},
        {"onto an island", w.world, 0, onto_island, ErrorKind::damaged, "the place is not free"},
        {"filled", w.world, 2, w.entries()[2], ErrorKind::not_found, "no placeholder 3"},
        {"past the list", w.world, 3, w.entries()[0], ErrorKind::not_found, "no placeholder 4"},
        {"no plan", without.world, 0, w.entries()[0], ErrorKind::not_found, "no placeholder 1"},
        {"the highest index", w.world, UINT64_MAX, w.entries()[0], ErrorKind::not_found,
         "no placeholder 18446744073709551616"},
        {"a number twice", w.world, 0, twice, ErrorKind::damaged, "world plan: island 21 twice"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        const auto answer = change_placeholder(c.world, c.index, c.changed);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().kind, c.kind);
        EXPECT_EQ(answer.error().message, c.text);
    }
}

TEST(RemovePlaceholder, LaterEntriesMoveUpAndFilledOnesStay) {
    PlanWorld w({entry(20, 0, 10, 10), entry(1, 0, 60, 10), entry(22, 0, 10, 50)});
    auto removed = remove_placeholder(w.world, 0);
    ASSERT_TRUE(removed.ok()) << removed.error().message;
    EXPECT_EQ(removed.value()->kind(), "placeholder_remove");
    // The world itself still has all three entries, as the removal happens only on the copy. The
    // filled entry in the middle stays and moves to index 0.
    expect_plan_after(w.world, removed.value(), {w.entries()[1], w.entries()[2]});

    // Index 1 is filled by island 1 and index 3 lies just past the list; both get the same answer.
    for (const std::uint64_t index : {1u, 3u}) {
        SCOPED_TRACE(index);
        const auto refused = remove_placeholder(w.world, index);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().kind, ErrorKind::not_found);
        EXPECT_EQ(refused.error().message, "no placeholder " + std::to_string(index + 1));
    }
    EXPECT_FALSE(remove_placeholder(PlanWorld().world, 0).ok());
}

TEST(PlanEdit, CreatesAndRemovesThePlanAndCountsItsEntries) {
    PlanWorld w;
    sim::PlannedIslands plan;
    plan.plan.islands = {entry(20, 0, 10, 10), entry(21, 0, 60, 10)};
    auto edit = plan_edit(w.world, plan, "placeholder_new");
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    // The edit counts the entries before and after: none and two here, two and none for the
    // emptied plan below.
    EXPECT_EQ(edit.value()->memory(), sizeof(PlanEdit) + 2 * sizeof(Placeholder));
    edit.value()->apply(w.world);
    EXPECT_EQ(w.world.planned_islands, plan);
    edit.value()->revert(w.world);
    EXPECT_FALSE(w.world.planned_islands.has_value()) << "undone, the world has no plan again";

    w.world.set_planned_islands(plan);
    // A plan without entries, which is not the same as no plan.
    sim::PlannedIslands emptied;
    auto cleared = plan_edit(w.world, emptied, "placeholder_remove");
    ASSERT_TRUE(cleared.ok());
    EXPECT_EQ(cleared.value()->memory(), sizeof(PlanEdit) + 2 * sizeof(Placeholder));
}

// A new map of the default size takes the plan of the installation's first
// endless file: every entry is an open placeholder, one more goes in at the
// lowest free number, and starting the map rolls them all.
TEST(PlanEdit, ANewMapStartsFromTheFirstEndlessFilesPlan) {
    const sim::sample::Installation& in = sim::sample::Installation::get();
    const sim::PlannedIslands blank = sim::blank_plan(in.directory);
    EXPECT_EQ(blank.plan, halvwrite::endless_game(0, 0, false).plan);
    EXPECT_FALSE(blank.random_table.has_value());
    sim::World world(500, 350);
    auto made = plan_edit(world, blank, "placeholder_new");
    ASSERT_TRUE(made.ok()) << made.error().message;
    made.value()->apply(world);
    const std::size_t planned = halvwrite::kEndlessPlanIslands;
    // The world has no islands yet, so nothing can fill an entry.
    for (std::uint64_t i = 0; i < planned; ++i) EXPECT_TRUE(placeholder_open(world, i)) << i;
    auto added = add_placeholder(world, 2, 0, 460, 10);
    ASSERT_TRUE(added.ok()) << added.error().message;
    added.value()->apply(world);
    ASSERT_EQ(world.planned_islands->plan.islands.size(), planned + 1);
    // The lowest free number equals the count of planned islands, which holds only if those carry
    // the numbers from 0 on without a gap.
    EXPECT_EQ(world.planned_islands->plan.islands.back().number, planned);

    sim::WorldStart start;
    // A fixed seed, so that the start is the same on each run.
    start.seed = 3;
    auto started = sim::start_scenario(world, in.directory, in.buildings, start, nullptr);
    ASSERT_TRUE(started.ok()) << started.error().message;
    // Each entry, the added one included, has become an island, and the started world no longer
    // keeps a plan.
    EXPECT_EQ(started.value().islands.size(), planned + 1);
    EXPECT_FALSE(started.value().planned_islands.has_value());
}

TEST(PlanEdit, APlanWithProblemsIsRefusedWithTheFirst) {
    PlanWorld w(std::vector<Placeholder>{});
    sim::PlannedIslands plan;
    // The first entry has climate 5, the second lies at x 300 on a map 200 wide. Only the first
    // problem in the order of the list reaches the message.
    plan.plan.islands = {Placeholder{5, 0, 0, 20, 0xFFFF, 10, 10}, Placeholder{0, 9, 0, 21, 0xFFFF, 300, 10}};
    const auto refused = plan_edit(w.world, plan, "placeholder");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::damaged);
    EXPECT_EQ(refused.error().message, "world plan: island 20: no climate 5");
}

}  // namespace
}  // namespace tavro::editor
