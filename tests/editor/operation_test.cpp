/*
 * Checks that edits of a world can be applied, taken back and applied again without loss, and that
 * the memory they report matches what they hold. The tests set up a world, build an edit from the
 * wanted state, and compare the world after apply and after revert with copies taken beforehand.
 * WorldEdit is driven through History, since there the whole world changes hands; the smaller
 * edits are called directly. Steps runs on logging operations, so that the order of its calls can
 * be seen.
 */
#include "editor/operation.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/history.h"
#include "sim/world/world.h"
#include "tests/editor/editor_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor {
namespace {

using fixture::CallLog;
using fixture::test_operation;
using fixture::world_differences;

TEST(WorldMemory, CountsTheGridAndTheIslandsCellsAndBlocks) {
    sim::World world(100, 50);
    world.islands.push_back(sim::fixture::make_island(1, 0, 0, 20, 20));
    world.islands.push_back(sim::fixture::make_island(2, 40, 0, 16, 33));
    // The grid gives 100 x 50 cells. The islands have 20 x 20 = 400 and 16 x 33 = 528 tiles with
    // two map cells each, and one 64-bit word for each block of 16 x 16 tiles, rounded up: 2 x 2
    // and 1 x 3.
    const std::uint64_t expected = sizeof(sim::World) + 100 * 50 * sizeof(sim::World::Cell) +
                                   2 * sizeof(sim::WorldIsland) + 2 * sizeof(sim::MapCell) * (400 + 528) +
                                   sizeof(std::uint64_t) * (2 * 2 + 1 * 3);
    EXPECT_EQ(world_memory(world), expected);
    world.markers.push_back(sim::ScenarioMarker{"not counted", 0, 0, 0, 1, 1});
    EXPECT_EQ(world_memory(world), expected);
}

// The exchange keeps the live World where it is; apply and revert each give
// the other world back whole, and the memory stays what it was at first.
TEST(WorldEdit, ExchangesTheWorldsInPlace) {
    fixture::EditWorld w;
    const sim::World before = w.world;
    sim::World changed = w.world;
    changed.islands.pop_back();
    changed.markers.clear();
    changed.scenario_value = 99;
    // Taken before the move into the edit, after which changed can no longer serve for comparison.
    const sim::World after = changed;
    const sim::World* address = &w.world;
    auto edit = std::make_unique<WorldEdit>(std::move(changed), "island_move");
    const std::uint64_t memory = sizeof(WorldEdit) + world_memory(after);
    EXPECT_EQ(edit->memory(), memory);
    EXPECT_EQ(edit->kind(), "island_move");
    // The history takes ownership of the edit, so a plain pointer is kept to look into it while
    // the history still holds it.
    WorldEdit* raw = edit.get();
    History history(1u << 30);
    history.perform(w.world, std::move(edit));
    EXPECT_EQ(&w.world, address);
    EXPECT_EQ(history.next_undo(), "island_move");
    EXPECT_EQ(world_differences(after, w.world), std::vector<std::string>{});
    EXPECT_EQ(world_differences(before, raw->stored()), std::vector<std::string>{});
    // The edit now stores the world with one island more, so a size worked out afresh would be
    // larger; the reported one must not move.
    EXPECT_EQ(raw->memory(), memory);
    history.undo(w.world);
    EXPECT_EQ(world_differences(before, w.world), std::vector<std::string>{});
    EXPECT_EQ(world_differences(after, raw->stored()), std::vector<std::string>{});
    history.redo(w.world);
    EXPECT_EQ(world_differences(after, w.world), std::vector<std::string>{});
    EXPECT_EQ(raw->memory(), memory);
}

TEST(Steps, AppliesInOrderAndRevertsBackwards) {
    CallLog log;
    sim::World world(8, 8);
    std::vector<std::unique_ptr<Operation>> members;
    members.push_back(test_operation("a", 10, &log));
    // A null member is dropped on construction, which leaves three of the four.
    members.push_back(nullptr);
    members.push_back(test_operation("b", 20, &log));
    members.push_back(test_operation("c", 30, &log));
    Steps steps(std::move(members), "terrain");
    EXPECT_EQ(steps.members().size(), 3u);
    EXPECT_EQ(steps.kind(), "terrain");
    // 7 is the length of "terrain", 60 the sum of the members' 10, 20 and 30.
    EXPECT_EQ(steps.memory(), sizeof(Steps) + 7 + 60);
    steps.apply(world);
    EXPECT_EQ(fixture::marker_names(world), (std::vector<std::string>{"a", "b", "c"}));
    steps.revert(world);
    EXPECT_TRUE(world.markers.empty());
    EXPECT_EQ(log, (CallLog{"apply a", "apply b", "apply c", "revert c", "revert b", "revert a"}));
}

sim::ScenarioInfo sample_info() {
    sim::ScenarioInfo info;
    info.names = {{"en", "Isles"}, {"de", "Inseln"}};
    info.briefings = {{"en", "Trade."}};
    info.author = "Mara";
    info.version = "1.2";
    info.difficulty = 3;
    return info;
}

TEST(InfoMemory, CountsTheTextsAndTheirLists) {
    EXPECT_EQ(info_memory(std::nullopt), 0u);
    const sim::ScenarioInfo info = sample_info();
    // The lists count by capacity, so reserved room is included, not just the entries in use.
    const std::uint64_t lists =
        sizeof(sim::ScenarioText) * (info.names.capacity() + info.briefings.capacity());
    // Each text counts its language code and its words, such as 2 + 5 for "en" and "Isles"; then
    // come author and version. The difficulty adds nothing.
    EXPECT_EQ(info_memory(info), lists + (2 + 5) + (2 + 6) + (2 + 6) + 4 + 3);
}

TEST(ScenarioInfoEdit, SetsAndClearsTheDescription) {
    const sim::ScenarioInfo info = sample_info();
    struct Case {
        const char* name;
        std::optional<sim::ScenarioInfo> before;
        std::optional<sim::ScenarioInfo> after;
    };
    const Case cases[] = {
        {"from none", std::nullopt, info},
        {"to none", info, std::nullopt},
        {"changed", info, sim::ScenarioInfo{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::World world(8, 8);
        world.scenario_info = c.before;
        // The edit gets both states, and its memory counts both, a missing description as 0.
        ScenarioInfoEdit edit(c.before, c.after);
        EXPECT_EQ(edit.kind(), "scenario");
        EXPECT_EQ(edit.memory(), sizeof(ScenarioInfoEdit) + info_memory(c.before) + info_memory(c.after));
        edit.apply(world);
        EXPECT_EQ(world.scenario_info, c.after);
        edit.revert(world);
        EXPECT_EQ(world.scenario_info, c.before);
    }
}

TEST(MarkersEdit, ReplacesTheList) {
    fixture::EditWorld w;
    const std::vector<sim::ScenarioMarker> before = w.world.markers;
    std::vector<sim::ScenarioMarker> after = before;
    after.push_back(sim::ScenarioMarker{"landing", 0, 12, 14, 1, 1});
    // Changing the old marker as well shows that the whole list is replaced; merely appending the
    // new one would fail the comparison.
    after.front().x = 101;
    MarkersEdit edit(before, after);
    EXPECT_EQ(edit.kind(), "markers");
    // The edit's own copies of one and two markers, and three names of 7.
    EXPECT_EQ(edit.memory(), sizeof(MarkersEdit) + sizeof(sim::ScenarioMarker) * 3 + 3 * 7);
    edit.apply(w.world);
    EXPECT_EQ(w.world.markers, after);
    edit.revert(w.world);
    EXPECT_EQ(w.world.markers, before);
}

}  // namespace
}  // namespace tavro::editor
