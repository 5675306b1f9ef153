/*
 * Drives the undo history with small test operations that log their apply, revert and destroy
 * calls, then checks the lists, serials, memory count and world. One table of letter scripts
 * covers the bookkeeping, each row on a new history and world. The tests after it take what the
 * table leaves out: the effect on the world, the saved-state check, the order of destruction, a
 * failed entry and moves. Operations write to a log the test owns even while they are destroyed,
 * so a log has to be declared before the history that holds them.
 */
#include "editor/history.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/operation.h"
#include "sim/world/world.h"
#include "tests/editor/editor_fixture.h"

namespace tavro::editor {
namespace {

using fixture::CallLog;
using fixture::marker_names;
using fixture::test_operation;

std::vector<std::uint64_t> serials(const History& history) {
    std::vector<std::uint64_t> list;
    for (const History::Step& step : history.undo_list()) {
        list.push_back(step.serial);
    }
    return list;
}

// Read from the front, while the step that redo takes next sits at the back: after pppuuud the
// list is 3, 2 and next_redo names b, the step with serial 2.
std::vector<std::uint64_t> redo_serials(const History& history) {
    std::vector<std::uint64_t> list;
    for (const History::Step& step : history.redo_list()) {
        list.push_back(step.serial);
    }
    return list;
}

// A script of history calls, one letter each: p performs the next test
// Operation of 60 bytes (named a, b, c, ... in order), R records one without
// applying it, B performs one of 150 bytes, n performs and N records null,
// u undoes, d redoes, c clears.
struct Script {
    const char* name;
    // Bytes the steps may take before a record drops the oldest ones. The newest step stays even
    // when it alone is larger.
    std::uint64_t limit;
    const char* calls;
    std::vector<std::uint64_t> undo;
    std::vector<std::uint64_t> redo;
    // Undone steps count too: after ppu it is still 2 x 60 = 120.
    std::uint64_t used;
    // Undo, trimming and clear never take a serial back, so no two steps of one history share one.
    std::uint64_t next_serial;
    // Serial of the newest step dropped for the limit, or 0. Steps lost from the redo list do not
    // count, and clear sets it back to 0.
    std::uint64_t dropped;
    // Serial of the last undo step, or the dropped serial when the undo list is empty: pppu with a
    // limit of 100 gives 2, not 0.
    std::uint64_t current;
    const char* next_undo;
    const char* next_redo;
    // The limit drops the oldest step first, while clear takes the redo steps and then the undo
    // steps from the newest back.
    std::vector<std::string> destroyed;
};

TEST(History, Scripts) {
    // With a limit of 100, ppp goes 60, then 120 so a is dropped, then 120 again so b is dropped,
    // which leaves 60 and a dropped serial of 2. In pup the undone a is discarded before the limit
    // is applied, so b comes to 60 and the dropped serial stays 0.
    const Script scripts[] = {
        {"a fresh history", 100, "", {}, {}, 0, 1, 0, 0, "", "", {}},
        {"undo and redo of nothing", 100, "ud", {}, {}, 0, 1, 0, 0, "", "", {}},
        {"null operations use no serial and keep the redo list",
         1000,
         "pun",
         {},
         {1},
         60,
         2,
         0,
         0,
         "",
         "a",
         {}},
        {"a null record keeps the redo list", 1000, "puN", {}, {1}, 60, 2, 0, 0, "", "a", {}},
        {"two records", 1000, "pp", {1, 2}, {}, 120, 3, 0, 2, "b", "", {}},
        {"undo and redo keep the memory", 1000, "ppu", {1}, {2}, 120, 3, 0, 1, "a", "b", {}},
        {"a record after two undos drops both redo steps",
         1000,
         "pppuup",
         {1, 4},
         {},
         120,
         5,
         0,
         4,
         "d",
         "",
         {"destroy b", "destroy c"}},
        {"redo returns the step with its serial", 1000, "ppud", {1, 2}, {}, 120, 3, 0, 2, "b", "", {}},
        {"redo in the order of the undos", 1000, "pppuuud", {1}, {3, 2}, 180, 4, 0, 1, "a", "b", {}},
        {"three records over a limit of 100 keep the newest",
         100,
         "ppp",
         {3},
         {},
         60,
         4,
         2,
         3,
         "c",
         "",
         {"destroy a", "destroy b"}},
        {"an undo beyond them gives the dropped serial",
         100,
         "pppu",
         {},
         {3},
         60,
         4,
         2,
         2,
         "",
         "c",
         {"destroy a", "destroy b"}},
        {"nothing more to undo after the forgotten steps",
         100,
         "pppuu",
         {},
         {3},
         60,
         4,
         2,
         2,
         "",
         "c",
         {"destroy a", "destroy b"}},
        {"a step larger than the limit is kept", 100, "B", {1}, {}, 150, 2, 0, 1, "a", "", {}},
        {"the next record drops it", 100, "Bp", {2}, {}, 60, 3, 1, 2, "b", "", {"destroy a"}},
        {"undo does not trim", 100, "pu", {}, {1}, 60, 2, 0, 0, "", "a", {}},
        {"a record after an undo never trims the redo step",
         100,
         "pup",
         {2},
         {},
         60,
         3,
         0,
         2,
         "b",
         "",
         {"destroy a"}},
        {"a record enters a change already made", 1000, "pR", {1, 2}, {}, 120, 3, 0, 2, "b", "", {}},
        {"clear forgets everything but the serials",
         100,
         "pppc",
         {},
         {},
         0,
         4,
         0,
         0,
         "",
         "",
         {"destroy a", "destroy b", "destroy c"}},
        {"after clear the serials go on",
         1000,
         "ppcp",
         {3},
         {},
         60,
         4,
         0,
         3,
         "c",
         "",
         {"destroy b", "destroy a"}},
        {"clear drops the redo steps", 1000, "ppuc", {}, {}, 0, 3, 0, 0, "", "", {"destroy b", "destroy a"}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        CallLog log;
        CallLog destroyed;
        sim::World world(8, 8);
        std::vector<std::string> in_effect;
        History history(script.limit);
        // p, B and R each use up a letter and n and N do not, just as with serials, so a is always
        // serial 1, b serial 2 and so on.
        char next = 'a';
        for (const char* call = script.calls; *call != '\0'; ++call) {
            switch (*call) {
                case 'p':
                case 'B':
                    history.perform(world,
                                    test_operation(std::string(1, next++), *call == 'B' ? 150 : 60, &log));
                    break;
                case 'R': {
                    auto operation = test_operation(std::string(1, next++), 60, &log);
                    // record only enters the step, so the change has to be made here first;
                    // perform does both.
                    operation->apply(world);
                    history.record(std::move(operation));
                    break;
                }
                case 'n':
                    history.perform(world, nullptr);
                    break;
                case 'N':
                    history.record(nullptr);
                    break;
                case 'u':
                    history.undo(world);
                    break;
                case 'd':
                    history.redo(world);
                    break;
                case 'c':
                    history.clear();
                    break;
            }
        }
        // The history is still alive here, so these entries come from trimming, clear and
        // discarded redo steps, not from its destructor.
        for (const std::string& entry : log) {
            if (entry.rfind("destroy ", 0) == 0) {
                destroyed.push_back(entry);
            }
        }
        EXPECT_EQ(serials(history), script.undo);
        EXPECT_EQ(redo_serials(history), script.redo);
        EXPECT_EQ(history.used(), script.used);
        EXPECT_EQ(history.next_serial(), script.next_serial);
        EXPECT_EQ(history.dropped_serial(), script.dropped);
        EXPECT_EQ(history.current_serial(), script.current);
        EXPECT_EQ(history.next_undo(), script.next_undo);
        EXPECT_EQ(history.next_redo(), script.next_redo);
        EXPECT_EQ(destroyed, script.destroyed);
    }
}

// Undo takes each change out of the world and redo puts it back; the world
// holds the changes of the undo list, forgotten ones included.
TEST(History, UndoAndRedoChangeTheWorld) {
    CallLog log;
    sim::World world(8, 8);
    History history(1000);
    history.perform(world, test_operation("a", 60, &log));
    history.perform(world, test_operation("b", 60, &log));
    EXPECT_EQ(marker_names(world), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(history.undo(world));
    EXPECT_TRUE(history.undo(world));
    // With nothing left to undo the call reports false and touches no operation, as the log below
    // confirms.
    EXPECT_FALSE(history.undo(world));
    EXPECT_TRUE(marker_names(world).empty());
    EXPECT_TRUE(history.redo(world));
    EXPECT_EQ(marker_names(world), std::vector<std::string>{"a"});
    EXPECT_EQ(log, (CallLog{"apply a", "apply b", "revert b", "revert a", "apply a"}));
}

// The document's test: saved at a step, changed after any other record, and
// unchanged again once undone and redone back to it.
TEST(History, SerialsTellASavedState) {
    sim::World world(8, 8);
    History history(1000);
    EXPECT_EQ(history.current_serial(), 0u);
    history.perform(world, test_operation("a", 60));
    // The saved serial is 1. The undo gives 0, the redo 1 again, b gives 2, and undoing b returns
    // to 1.
    const std::uint64_t saved = history.current_serial();
    history.undo(world);
    EXPECT_NE(history.current_serial(), saved);
    history.redo(world);
    EXPECT_EQ(history.current_serial(), saved);
    history.perform(world, test_operation("b", 60));
    EXPECT_NE(history.current_serial(), saved);
    history.undo(world);
    EXPECT_EQ(history.current_serial(), saved);
}

TEST(History, DestroysRedoStepsThenUndoStepsNewestFirst) {
    CallLog log;
    sim::World world(8, 8);
    {
        // The inner block ends the history before the log is compared. After two undos the redo
        // list is d, c with c at the back, so it empties as c, d.
        History history(1000);
        for (const char* name : {"a", "b", "c", "d"}) {
            history.perform(world, test_operation(name, 10, &log));
        }
        history.undo(world);
        history.undo(world);
        // Leaves only what the destructor writes.
        log.clear();
    }
    EXPECT_EQ(log, (CallLog{"destroy c", "destroy d", "destroy b", "destroy a"}));
}

// When the step cannot be entered the change is taken out again: the world is
// as before, and the history goes on from its last step.
TEST(History, AFailedEntryLeavesTheWorldAsBefore) {
    CallLog log;
    fixture::EditWorld w;
    History history(1000);
    history.perform(w.world, test_operation("a", 60, &log));
    history.perform(w.world, test_operation("b", 60, &log));
    history.undo(w.world);
    // Taken after the undo, so the state to come back to holds a but not b.
    const sim::World before = w.world;
    auto failing = test_operation("c", 60, &log);
    failing->throws = true;
    log.clear();
    EXPECT_THROW(history.perform(w.world, std::move(failing)), std::bad_alloc);
    EXPECT_EQ(fixture::world_differences(before, w.world), std::vector<std::string>{});
    // The order inside perform: c is applied, the redo step b is discarded, the entry fails, and
    // only then is c reverted and destroyed. The redo list is therefore lost even though nothing
    // was entered.
    EXPECT_EQ(log, (CallLog{"apply c", "destroy b", "revert c", "destroy c"}));
    EXPECT_EQ(serials(history), std::vector<std::uint64_t>{1});
    EXPECT_TRUE(history.redo_list().empty());
    EXPECT_EQ(history.used(), 60u);
    // The failed step used no serial: a and b had 1 and 2, so 3 is still next.
    EXPECT_EQ(history.next_serial(), 3u);
    EXPECT_TRUE(history.undo(w.world));
    EXPECT_TRUE(marker_names(w.world) == std::vector<std::string>{"harbour"});
}

TEST(History, MovesWithItsSteps) {
    CallLog log;
    sim::World world(8, 8);
    History history(1000);
    history.perform(world, test_operation("a", 60, &log));
    history.perform(world, test_operation("b", 60, &log));
    history.undo(world);
    History moved(std::move(history));
    EXPECT_EQ(moved.current_serial(), 1u);
    EXPECT_EQ(moved.next_redo(), "b");
    EXPECT_EQ(moved.used(), 120u);
    History target(50);
    target.perform(world, test_operation("x", 10, &log));
    log.clear();
    // The limit moves along with the steps, otherwise 120 bytes would sit under a limit of 50. The
    // step x is destroyed without a revert, so its change stays in the world.
    target = std::move(moved);
    EXPECT_EQ(log, CallLog{"destroy x"});
    EXPECT_EQ(target.limit(), 1000u);
    EXPECT_TRUE(target.redo(world));
    EXPECT_EQ(target.current_serial(), 2u);
}

}  // namespace
}  // namespace tavro::editor
