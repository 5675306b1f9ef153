// What every editor edit test asks of an edit: that it was refused with a
// given kind and text, or that performed through a History it gives the
// expected world, undo gives back the world before and redo the edit's again.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/history.h"
#include "editor/operation.h"
#include "halvkit/core/result.h"
#include "sim/world/world.h"
#include "tests/sim/world_compare.h"

namespace tavro::editor::fixture {

using Edit = halvkit::core::Result<std::unique_ptr<Operation>>;

// The world a WorldEdit holds.
inline const sim::World& changed(const Edit& edit) {
    const auto* world_edit = dynamic_cast<const WorldEdit*>(edit.value().get());
    EXPECT_NE(world_edit, nullptr);
    return world_edit->stored();
}

inline ::testing::AssertionResult refused(const Edit& edit, halvkit::core::ErrorKind kind,
                                          const std::string& text) {
    if (edit.ok()) return ::testing::AssertionFailure() << "accepted, expected \"" << text << "\"";
    if (edit.error().kind != kind || edit.error().message != text) {
        return ::testing::AssertionFailure() << "refused with kind " << static_cast<int>(edit.error().kind)
                                             << " \"" << edit.error().message << "\"";
    }
    return ::testing::AssertionSuccess();
}

inline void expect_undoable(sim::World& world, Edit edit, const sim::World& expected, std::string_view kind) {
    using Differences = std::vector<std::string>;
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    ASSERT_NE(edit.value(), nullptr);
    EXPECT_EQ(edit.value()->kind(), kind);
    const sim::World before = world;
    History history(std::uint64_t{1} << 32);
    history.perform(world, std::move(edit.value()));
    EXPECT_EQ(sim::fixture::world_differences(expected, world), Differences{});
    ASSERT_TRUE(history.undo(world));
    EXPECT_EQ(sim::fixture::world_differences(before, world), Differences{});
    ASSERT_TRUE(history.redo(world));
    EXPECT_EQ(sim::fixture::world_differences(expected, world), Differences{});
}

// As above with the world the edit itself holds as the expected one; the
// world under edit was not touched by making the edit.
inline void expect_undoable(sim::World& world, Edit edit, std::string_view kind) {
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    const sim::World after = changed(edit);
    expect_undoable(world, std::move(edit), after, kind);
}

}  // namespace tavro::editor::fixture
