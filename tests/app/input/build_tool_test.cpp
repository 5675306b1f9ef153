#include "app/input/build_tool.h"

#include <gtest/gtest.h>

#include "tests/sim/world_fixture.h"

namespace {

using tavro::app::BuildTool;
using Layout = BuildTool::Layout;
namespace fx = tavro::sim::fixture;

// A template's layout comes into the tool in copy mode; what the table does
// not know is left out, and a layout with nothing left is refused.
TEST(BuildTool, HoldsATemplatesLayout) {
    fx::TableBuilder builder;
    builder.add(fx::kRoad, 1, 1, fx::kKindRoad);
    builder.add(fx::kHouse, 2, 2, fx::kKindBuilding, fx::kProdHouse);
    const std::uint32_t unknown = 4000000000u;
    const Layout::Item road{fx::kRoad, 0, 0, 0, 1, 1};
    const Layout::Item house{fx::kHouse, 1, 0, 1, 2, 2};
    const Layout::Item stranger{unknown, 0, 1, 0, 1, 1};
    const struct {
        const char* what;
        Layout given;
        std::optional<Layout> held;
    } cases[] = {
        {"all known", {{road, house}, 3, 2, 0, 0}, Layout{{road, house}, 3, 2, 0, 0}},
        {"unknown left out",
         {{stranger, house, stranger, road}, 3, 2, 5, 6},
         Layout{{house, road}, 3, 2, 5, 6}},
        {"nothing known", {{stranger}, 3, 2, 0, 0}, std::nullopt},
        {"no items", {{}, 3, 2, 0, 0}, std::nullopt},
        {"no width", {{road}, 0, 2, 0, 0}, std::nullopt},
        {"no height", {{road}, 1, -1, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BuildTool tool(builder.table);
        tool.mode = BuildTool::Mode::build;
        tool.held = Layout{{road}, 1, 1, 0, 0};
        EXPECT_EQ(tool.hold_layout(c.given), c.held.has_value());
        EXPECT_EQ(tool.mode, BuildTool::Mode::copy);
        EXPECT_EQ(tool.held, c.held) << "what was held before is gone either way";
    }
}

}  // namespace
