#include "editor/script_edit.h"

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "editor/history.h"
#include "sim/world/world.h"

namespace tavro::editor {
namespace {

// Undo and redo put either text back whole, the empty one included.
TEST(ScriptEdit, PutsEitherTextBack) {
    sim::World world(8, 8);
    world.scenario_script = "print('old')\n";
    History history(1u << 20);
    history.perform(world, std::make_unique<ScriptEdit>(world.scenario_script, ""));
    EXPECT_EQ(world.scenario_script, "");
    EXPECT_EQ(history.next_undo(), "script");
    ASSERT_TRUE(history.undo(world));
    EXPECT_EQ(world.scenario_script, "print('old')\n");
    ASSERT_TRUE(history.redo(world));
    EXPECT_EQ(world.scenario_script, "");
}

// A megabyte script is what the history must count against its budget:
// two such steps do not fit in three megabytes, so the older one goes.
TEST(ScriptEdit, CountsBothTextsAgainstTheBudget) {
    const std::string large(std::size_t{1} << 20, 'x');
    const ScriptEdit edit(large, "y");
    EXPECT_EQ(edit.memory(), (std::uint64_t{1} << 20) + 1 + sizeof(ScriptEdit));

    sim::World world(8, 8);
    History history(3u << 20);
    history.perform(world, std::make_unique<ScriptEdit>("", large));
    history.perform(world, std::make_unique<ScriptEdit>(large, large + "z"));
    EXPECT_EQ(history.undo_list().size(), 1u);
}

}  // namespace
}  // namespace tavro::editor
