/*
 * Drives the build panel with mouse steps and direct calls, then looks at the choices it answers,
 * its public state and, after a refresh, the texts, pictures and offsets of its gadgets. The first
 * fixture owns a menu, texts and a panel on the sample page, plus an availability function that a
 * test replaces to take buildings away; the second adds a small building table and a recording
 * source of sprite sizes. Titles, costs and pictures are read only after a refresh. The big mouse
 * table builds a new panel for each case, while other tests carry state from one step to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/build_panel.h"
#include "assets/building_table.h"
#include "assets/goods.h"
#include "tests/app/hud/build_page_fixture.h"
#include "tests/app/hud/hud_fixture.h"
#include "tests/sim/world_fixture.h"
#include "tools/halvwrite/sample_interface.h"
#include "ui/catalogue.h"
#include "ui/interface_sprites.h"

namespace build_panel_cases {

namespace tp = tavro::app;
namespace ta = tavro::assets;
namespace tu = tavro::ui;
namespace bp = tavro_test::build_page;
using Choice = tp::BuildPanel::Choice;
using Kind = Choice::Kind;
using Tool = tp::BuildPanel::Tool;

// Building and amount default to 0 for kinds that carry neither, so a comparison also fails on a
// stray value in either field.
Choice choice(Kind kind, std::uint32_t building = 0, std::int32_t amount = 0) {
    return Choice{kind, building, amount};
}

// One mouse report: where the pointer is and whether the button is down there. Two steps in a row
// with down set are therefore a drag, not two clicks.
struct Step {
    std::pair<std::int32_t, std::int32_t> at;
    bool down = true;
};

// Press, then release, at one point.
std::vector<Step> click_at(std::pair<std::int32_t, std::int32_t> at) {
    return {{at, true}, {at, false}};
}

class BuildPage : public ::testing::Test {
protected:
    // The panel is built from the menu and keeps a pointer to the texts, so both must be declared
    // before it; members are built in this order and destroyed in reverse.
    tu::BuildMenuDefinition menu = bp::test_menu();
    ta::TextTable texts = bp::page_texts();
    tp::BuildPanel panel{bp::sample_bau(), menu, &texts};
    // Passed to the panel on every call rather than stored in it, so a test can swap it between
    // two steps and the next call sees the change.
    std::function<bool(std::uint32_t)> available = [](std::uint32_t) { return true; };

    // Every step's answer, in order.
    std::vector<std::optional<Choice>> run(const std::vector<Step>& steps) {
        std::vector<std::optional<Choice>> answers;
        for (const Step& s : steps) {
            bool consumed = false;
            answers.push_back(panel.mouse(s.at.first, s.at.second, s.down, available, consumed));
        }
        return answers;
    }
    // The one choice the steps made, if any.
    std::optional<Choice> made(const std::vector<Step>& steps) {
        // A later choice replaces an earlier one, while a step without an answer leaves it
        // standing. A click that opens a category and then picks a building thus yields the
        // building.
        std::optional<Choice> last;
        for (const auto& answer : run(steps)) {
            if (answer) last = answer;
        }
        return last;
    }
};

TEST_F(BuildPage, StartsOnTheMenusFirstCategory) {
    // The farms come last in the menu's list, so this can only come from first_category and not
    // from the list's order.
    EXPECT_EQ(panel.category, bp::kFarms);
    EXPECT_TRUE(panel.panel.selected(bp::kFarms));
    EXPECT_EQ(panel.building_sprite_base, halvwrite::sample_interface::kBuildIconBase);
    EXPECT_EQ(panel.current(available), bp::kTobacco);
    EXPECT_EQ(panel.shown_action(available), choice(Kind::building, bp::kTobacco));
}

TEST_F(BuildPage, PressesAndReleasesChooseAsTheMenuSays) {
    using P = std::pair<std::int32_t, std::int32_t>;
    const P workshops = bp::category_point(bp::kWorkshops);
    const P farms = bp::category_point(bp::kFarms);
    const P tools = bp::category_point(bp::kTools);
    // The second row lies 59 units above the first, which puts the button's centre at {42, 216}.
    const P templates = {16 + 26, 304 - 54 - 59 + 25};  // the tools' second row
    // The before function prepares the panel and its answers are thrown away; answer is the last
    // choice made by steps alone. An expected nullopt therefore means that the steps chose
    // nothing, even if the preparation did. An empty before or check is skipped.
    const struct Case {
        const char* what;
        std::function<void(tp::BuildPanel&, std::function<bool(std::uint32_t)>&)> before;
        std::vector<Step> steps;
        std::optional<Choice> answer;
        void (*check)(const tp::BuildPanel&);  // a plain function: a std::function compiled twenty more
    } cases[] = {
        {"the selected category pressed again reopens its popup without a choice",
         {},
         click_at(farms),
         std::nullopt,
         [](const tp::BuildPanel& p) {
             EXPECT_TRUE(p.popup.has_value());
             EXPECT_EQ(p.popup_category, bp::kFarms);
             EXPECT_EQ(p.category, bp::kFarms);
         }},
        {"a category without a menu entry is selected and opens nothing",
         {},
         click_at(bp::category_point(bp::kNoCategory)),
         choice(Kind::nothing),
         [](const tp::BuildPanel& p) {
             EXPECT_FALSE(p.popup.has_value());
             EXPECT_EQ(p.category, bp::kNoCategory);
             EXPECT_TRUE(p.panel.selected(bp::kNoCategory));
             EXPECT_FALSE(p.panel.selected(bp::kFarms));
         }},
        {"an unavailable building closes the popup and leaves the choice",
         [&](tp::BuildPanel& p, std::function<bool(std::uint32_t)>& a) {
             bool consumed = false;
             (void)p.mouse(workshops.first, workshops.second, true, a, consumed);
             (void)p.mouse(workshops.first, workshops.second, false, a, consumed);
             // Set only after the popup is open: availability has to be looked up again when the
             // button is clicked, not just when the popup appears.
             a = [](std::uint32_t id) { return id != bp::kMill; };
         },
         click_at(bp::popup_point(1)), std::nullopt,
         [](const tp::BuildPanel& p) {
             EXPECT_FALSE(p.popup.has_value());
             EXPECT_EQ(p.chosen.at(bp::kWorkshops), 0u);
         }},
        {"the move tool is locked while moving is not allowed",
         [](tp::BuildPanel& p, std::function<bool(std::uint32_t)>&) { p.moving_allowed = false; },
         {{tools, true}, {tools, false}, {bp::popup_point(3), true}, {bp::popup_point(3), false}},
         choice(Kind::demolish),
         [](const tp::BuildPanel& p) {
             // Demolish is the answer to opening the tools. The click on the fourth button, the
             // move tool, adds no choice of its own, so demolish stays the last one.
             EXPECT_FALSE(p.moving());
             EXPECT_FALSE(p.popup.has_value()) << "the press on the locked button hit the background";
         }},
        {"the move tool forbidden after the popup opened yields nothing",
         [&](tp::BuildPanel& p, std::function<bool(std::uint32_t)>& a) {
             bool consumed = false;
             (void)p.mouse(tools.first, tools.second, true, a, consumed);
             (void)p.mouse(tools.first, tools.second, false, a, consumed);
             // The popup was opened while moving was still allowed, so its button was not locked
             // then. The flag must be checked again at the click, and the tool stays at demolish.
             p.moving_allowed = false;
         },
         click_at(bp::popup_point(3)), std::nullopt,
         [](const tp::BuildPanel& p) { EXPECT_TRUE(p.demolish()); }},
        {"templates take the copy tool",
         {},
         {{tools, true}, {tools, false}, {templates, true}, {templates, false}},
         choice(Kind::templates),
         [](const tp::BuildPanel& p) { EXPECT_TRUE(p.copy()); }},
        {"blueprints while copying keep the tools",
         [](tp::BuildPanel& p, std::function<bool(std::uint32_t)>&) { p.show_tool(Tool::copy); },
         {{tools, true}, {tools, false}, {bp::popup_point(2), true}, {bp::popup_point(2), false}},
         choice(Kind::blueprint),
         [](const tp::BuildPanel& p) {
             // With copying active, the third button answers blueprint without leaving the tools;
             // compare the next case, where demolish is the active tool.
             EXPECT_EQ(p.category, bp::kTools);
             EXPECT_TRUE(p.copy());
         }},
        {"blueprints otherwise go back to the first building category",
         {},
         {{tools, true}, {tools, false}, {bp::popup_point(2), true}, {bp::popup_point(2), false}},
         choice(Kind::blueprint),
         [](const tp::BuildPanel& p) {
             // First means first in the menu's order after the tools, not the one last used: the
             // page started on the farms, yet the workshops are selected.
             EXPECT_EQ(p.category, bp::kWorkshops);
             EXPECT_EQ(p.last_building_category, bp::kWorkshops);
         }},
        {"the press that opens a popup chooses on release over a button",
         {},
         {{workshops, true}, {bp::popup_point(1), true}, {bp::popup_point(1), false}},
         choice(Kind::building, bp::kMill),
         [](const tp::BuildPanel& p) {
             EXPECT_FALSE(p.popup.has_value());
             EXPECT_EQ(p.chosen.at(bp::kWorkshops), 1u);
             EXPECT_EQ(p.last_building_category, bp::kWorkshops);
             // The press began on the category button but the release fell on the popup. A button
             // still held here would take the next release for its own.
             EXPECT_FALSE(p.panel.held().has_value()) << "the category button is never clicked";
         }},
        {"a background press closes the popup and goes on to the page",
         [&](tp::BuildPanel& p, std::function<bool(std::uint32_t)>& a) {
             bool consumed = false;
             (void)p.mouse(farms.first, farms.second, true, a, consumed);
             (void)p.mouse(farms.first, farms.second, false, a, consumed);
         },
         {{workshops, true}},
         choice(Kind::building, bp::kTailor),
         [](const tp::BuildPanel& p) {
             // One press does two things: it closes the farms popup and is then handled by the
             // page below, where it hits the workshops button. That is why a single step is enough
             // to get the tailor as the answer.
             EXPECT_EQ(p.popup_category, bp::kWorkshops) << "the press opened the next popup";
             EXPECT_EQ(p.category, bp::kWorkshops);
         }},
        {"the rotate buttons turn left and right",
         {},
         click_at({8 + 12, 384 + 12}),
         choice(Kind::rotate, 0, -1),
         {}},
        {"", {}, click_at({36 + 12, 384 + 12}), choice(Kind::rotate, 0, 1), {}},
        {"the plant-fields switch reports its new state",
         {},
         click_at({224 + 12, 384 + 12}),
         choice(Kind::build_flag, 0, 1),
         [](const tp::BuildPanel& p) { EXPECT_TRUE(p.panel.selected(31023)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own panel and availability function, because before and the steps
        // change both; the fixture's panel is left alone.
        tp::BuildPanel fresh{bp::sample_bau(), menu, &texts};
        std::function<bool(std::uint32_t)> allowed = [](std::uint32_t) { return true; };
        if (c.before) c.before(fresh, allowed);
        std::optional<Choice> last;
        for (const Step& s : c.steps) {
            bool consumed = false;
            if (auto answer = fresh.mouse(s.at.first, s.at.second, s.down, allowed, consumed)) last = answer;
        }
        EXPECT_EQ(last, c.answer);
        if (c.check) c.check(fresh);
    }
}

// Checks every answer, not just the last: the press reports the tailor, the workshops' first
// button, the drag onto the mill reports nothing, and only the release reports the mill. An answer
// during the drag would choose a building the player merely passed over.
TEST_F(BuildPage, ThePressThatOpensAPopupAnswersOnlyOnce) {
    const auto answers = run({{bp::category_point(bp::kWorkshops), true},
                              {bp::popup_point(1), true},
                              {bp::popup_point(1), false}});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], choice(Kind::building, bp::kTailor)) << "a new category shows what it offers";
    EXPECT_EQ(answers[1], std::nullopt);
    EXPECT_EQ(answers[2], choice(Kind::building, bp::kMill));
}

TEST_F(BuildPage, TheRememberedButtonFallsBackToTheFirstAvailable) {
    ASSERT_TRUE(panel.show(bp::kMill));
    EXPECT_EQ(panel.category, bp::kWorkshops);
    EXPECT_EQ(panel.chosen.at(bp::kWorkshops), 1u);
    available = [](std::uint32_t id) { return id != bp::kMill; };
    EXPECT_EQ(panel.current(available), bp::kTailor);
    // Asking for the current building also writes the fallback back: index 1 becomes 0, so the
    // mill does not return by itself when it is available again.
    EXPECT_EQ(panel.chosen.at(bp::kWorkshops), 0u);
    available = [](std::uint32_t) { return false; };
    EXPECT_EQ(panel.current(available), std::nullopt);
    EXPECT_EQ(panel.chosen.at(bp::kWorkshops), 0u) << "nothing available keeps the old index";
    EXPECT_EQ(panel.shown_action(available), choice(Kind::nothing));
    // The warehouse is in no category, which is what makes show fail. Availability plays no part,
    // as show does not take it.
    EXPECT_FALSE(panel.show(bp::kWarehouse));
}

TEST_F(BuildPage, DeselectAndReselectTheCategory) {
    EXPECT_TRUE(panel.deselect());
    // Category 0 stands for no selection. A second deselect has nothing to clear and says so with
    // false, while reselect still knows which category to return to.
    EXPECT_EQ(panel.category, 0);
    EXPECT_FALSE(panel.panel.selected(bp::kFarms));
    EXPECT_FALSE(panel.deselect());
    EXPECT_EQ(panel.current(available), std::nullopt);
    panel.reselect();
    EXPECT_EQ(panel.category, bp::kFarms);
    EXPECT_TRUE(panel.panel.selected(bp::kFarms));
}

TEST_F(BuildPage, ShowToolSelectsTheToolsCategory) {
    panel.show_tool(Tool::copy);
    EXPECT_EQ(panel.category, bp::kTools);
    EXPECT_TRUE(panel.copy());
    EXPECT_EQ(panel.shown_action(available), choice(Kind::copy));
    tu::BuildMenuDefinition no_tools = menu;
    // The tools are the first entry of the test menu. Without them show_tool must change nothing,
    // neither the category nor the tool.
    no_tools.categories.erase(no_tools.categories.begin());
    tp::BuildPanel without{bp::sample_bau(), no_tools, nullptr};
    without.show_tool(Tool::copy);
    EXPECT_EQ(without.category, bp::kFarms);
    EXPECT_EQ(without.tool, Tool::demolish);
}

TEST_F(BuildPage, TheToolsCategoryNamesItsButtons) {
    const tu::BuildCategory tools = panel.tools_category(bp::kTools);
    ASSERT_EQ(tools.rows.size(), 2u);
    EXPECT_EQ(tools.rows[0].size(), 4u);
    EXPECT_EQ(tools.rows[1].size(), 1u);
    EXPECT_EQ(panel.name_of(tools, 0), "Demolish") << "line 0 of ABRISS";
    EXPECT_EQ(panel.name_of(tools, 1), tu::tr("build.tool.copy"));
    // The index runs on through the rows: the first row holds 0 to 3, so 4 is the only button of
    // the second.
    EXPECT_EQ(panel.name_of(tools, 4), tu::tr("build.tool.templates"));
    EXPECT_EQ(tools.rows[0][3].icon, "tavrolan:move");
    tp::BuildPanel without{bp::sample_bau(), menu, nullptr};
    EXPECT_EQ(without.name_of(without.tools_category(bp::kTools), 0), tu::tr("build.tool.demolish"));
    // Tools have names of their own to fall back on, but a building's name comes from the text
    // table alone, so without one it is empty.
    EXPECT_EQ(without.name_of(menu.categories[1], 0), "") << "no text table names nothing";
}

TEST_F(BuildPage, HelpLinesFollowTheHoveredGadget) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
    const struct {
        std::pair<std::int32_t, std::int32_t> at;
        std::optional<std::string> line;
    } cases[] = {
        {bp::category_point(31001), "line 23"},
        {bp::category_point(31008), "line 30"},
        {{8 + 12, 384 + 12}, "line 13"},
        {{36 + 12, 384 + 12}, "line 14"},
        {{224 + 12, 384 + 12}, "line 15"},
        {{48 + 10, 408 + 10}, "line 12"},
        {{8 + 30, 550 + 6}, "line 17"},
        {{90 + 30, 550 + 6}, "line 18"},
        {{172 + 30, 550 + 6}, "line 19"},
        {{8 + 30, 576 + 6}, "line 21"},
        {{90 + 30, 576 + 6}, "line 20"},
        {{172 + 30, 576 + 6}, "line 22"},
        {{5, 700}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.first * 1000 + c.at.second);
        // A report with the button up and no press before it is a plain hover; it moves the
        // pointer without choosing anything or flipping the switch.
        bool consumed = false;
        (void)panel.mouse(c.at.first, c.at.second, false, available, consumed);
        EXPECT_EQ(panel.help(lines), c.line);
    }
    // The switch on says the other line; a line past the list says nothing.
    panel.panel.set_selected(31023, true);
    bool consumed = false;
    (void)panel.mouse(224 + 12, 384 + 12, false, available, consumed);
    EXPECT_EQ(panel.help(lines), "line 16");
    EXPECT_EQ(panel.help(std::vector<std::string>(16)), std::nullopt);
    // In the popup, the hovered button's name.
    (void)run({{bp::category_point(bp::kWorkshops), true}, {bp::popup_point(1), true}});
    // The button is still down after these two steps, so the next one is a drag off the popup and
    // not a new press on the background, which would close it.
    EXPECT_EQ(panel.help(lines), "Mill");
    (void)run({{{5, 5}, true}});
    EXPECT_EQ(panel.help(lines), std::nullopt) << "nothing else is told while the popup is open";
}

// The refresh: what the page shows of each kind of building.
class BuildPageRefresh : public BuildPage {
protected:
    ta::BuildingTable table;
    ta::Goods goods;
    // Sizes by sheet and index. A sprite missing here has no known size, which lets a test cover
    // that case by leaving it out.
    std::map<std::pair<int, int>, std::pair<std::int32_t, std::int32_t>> sizes;
    std::vector<std::pair<int, int>> asked;
    // Records each question before looking it up, so a test can check which sheet and sprite were
    // asked for even if the answer is nothing.
    tp::BuildPanel::SpriteSize sprite_size =
        [this](int sheet, int index) -> std::optional<std::pair<std::int32_t, std::int32_t>> {
        asked.emplace_back(sheet, index);
        const auto found = sizes.find({sheet, index});
        if (found == sizes.end()) return std::nullopt;
        return found->second;
    };

    void SetUp() override {
        tavro::sim::fixture::TableBuilder builder;
        ta::BuildingType tailor;
        tailor.id = bp::kTailor;
        tailor.production_kind = 1;
        tailor.ware = 20;
        tailor.raw = 19;
        tailor.work_ware = 4;
        tailor.build_gfx = 500;
        // Goods are shown divided by 32 and rounded down, and the values sit around that step: 64
        // gives 2, 95 still gives 2, 31 gives 0 and 32 gives 1. The blueprint bill rounds up
        // instead.
        tailor.cost_tools = 64;
        tailor.cost_wood = 95;
        tailor.cost_bricks = 31;
        tailor.cost_cannons = 32;
        tailor.cost_money = -25;
        // Only the first number is shown, and a negative one becomes 0: -3 reads "0" here, and the
        // mill's {12, 4} reads "12".
        tailor.running_costs = {-3, 0};
        builder.add(tailor);
        // The mill is a copy of the tailor without the work ware and with four rotations, so those
        // two fields alone account for its shorter chain and its turning picture.
        ta::BuildingType mill = tailor;
        mill.id = bp::kMill;
        mill.work_ware = 0;
        mill.rotations = 4;
        mill.running_costs = {12, 4};
        builder.add(mill);
        ta::BuildingType tobacco;
        tobacco.id = bp::kTobacco;
        tobacco.production_kind = 2;
        tobacco.ware = 6;
        tobacco.raw = 46;
        tobacco.build_gfx = 600;
        builder.add(tobacco);
        table = builder.table;
    }

    void refresh(std::uint8_t rotation = 0) { panel.refresh(table, available, rotation, sprite_size, goods); }
    // The result is dereferenced unchecked, so the id must be that of a gadget on the page; the
    // same holds for the two offset helpers.
    const tu::Panel::State& state(std::int32_t id) { return *tavro_test::hud::state_of(panel.panel, id); }
    std::array<std::int16_t, 2> offset(std::int32_t id) {
        return panel.panel.layout().find(id)->position_offset;
    }
    std::array<std::int16_t, 2> layout_offset(std::int32_t id) {
        // Parsed anew on each call, because refresh moves the offsets in the panel's own layout
        // and that one no longer tells where a gadget started.
        return bp::sample_bau().find(id)->position_offset;
    }
    std::int32_t ware(std::uint32_t good) { return panel.ware_sprite_base + static_cast<std::int32_t>(good); }
};

TEST_F(BuildPageRefresh, AWorkshopOfTwoInputsShowsItsWholeChain) {
    ASSERT_TRUE(panel.show(bp::kTailor));
    sizes[{3, 500}] = {100, 50};
    // Rotation 3 is given on purpose: the tailor sets no rotations, so the sprite must stay 500
    // and not become 503. The offset is half the room left in a 160 by 110 box: (160 - 100) / 2 =
    // 30 and (110 - 50) / 2 = 30.
    refresh(3);
    EXPECT_EQ(state(31033).text, "Tailor");
    EXPECT_FALSE(state(31033).hidden);
    const char* costs[] = {"2", "2", "0", "1", "-25", "0"};
    for (std::int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(state(31041 + k).text, costs[k]) << k;
        EXPECT_FALSE(state(31041 + k).hidden);
        EXPECT_FALSE(state(31051 + k).hidden);
    }
    for (const std::int32_t id : {31031, 31032}) {
        EXPECT_EQ(state(id).graphic, (std::array<std::int32_t, 2>{500, 0})) << "no rotations, none added";
        EXPECT_EQ(offset(id), (std::array<std::int16_t, 2>{30, 30}));
    }
    EXPECT_EQ(asked.back(), (std::pair<int, int>{3, 500}));
    for (std::int32_t id = 31061; id <= 31068; ++id) {
        EXPECT_FALSE(state(id).hidden) << id;
        EXPECT_EQ(offset(id), layout_offset(id)) << id;
    }
    // The chain reads from left to right: work ware, raw ware, product.
    EXPECT_EQ(state(31061).graphic->at(0), ware(4));
    EXPECT_EQ(state(31064).graphic->at(0), ware(19));
    EXPECT_EQ(state(31067).graphic->at(0), ware(20));
}

TEST_F(BuildPageRefresh, ShorterChainsMoveLeft) {
    ASSERT_TRUE(panel.show(bp::kMill));
    refresh();
    for (std::int32_t id = 31061; id <= 31063; ++id) EXPECT_TRUE(state(id).hidden) << id;
    for (std::int32_t id = 31064; id <= 31068; ++id) {
        EXPECT_FALSE(state(id).hidden) << id;
        // With the first three gadgets hidden, the rest move 36 to the left to close the gap.
        EXPECT_EQ(offset(id)[0], layout_offset(id)[0] - 36) << id;
    }
    EXPECT_EQ(state(31046).text, "12");
    ASSERT_TRUE(panel.show(bp::kTobacco));
    refresh();
    // The tobacco farm has a raw ware, 46, yet its gadgets stay hidden and only the product
    // remains.
    for (std::int32_t id = 31061; id <= 31066; ++id) EXPECT_TRUE(state(id).hidden) << id;
    for (std::int32_t id = 31067; id <= 31068; ++id) {
        EXPECT_FALSE(state(id).hidden) << id;
        // Measured from the untouched layout, although the same panel has just shown the mill. A
        // refresh that shifted from the current place would end at 36 + 73 = 109.
        EXPECT_EQ(offset(id)[0], layout_offset(id)[0] - 73) << id;
    }
    EXPECT_EQ(state(31067).graphic->at(0), ware(6));
    EXPECT_EQ(state(31033).text, "Tobacco farm");
}

TEST_F(BuildPageRefresh, ThePictureIsCentredInItsBox) {
    ASSERT_TRUE(panel.show(bp::kMill));
    const struct {
        std::uint8_t rotation;
        std::optional<std::pair<std::int32_t, std::int32_t>> size;
        std::array<std::int16_t, 2> offset;
    } cases[] =
        {
            {0, std::pair{160, 110}, {0, 0}},   {1, std::pair{61, 21}, {49, 44}},
            {2, std::nullopt, {0, 0}},          {3, std::pair{201, 131}, {-20, -10}},
            {5, std::pair{162, 112}, {-1, -1}},  // the rotation is taken modulo 4; halves towards zero
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rotation));
        sizes.clear();
        const int sprite = 500 + (c.rotation & 3);
        if (c.size) sizes[{3, sprite}] = *c.size;
        refresh(c.rotation);
        EXPECT_EQ(state(31032).graphic, (std::array<std::int32_t, 2>{sprite, 0}));
        EXPECT_EQ(offset(31031), c.offset);
        EXPECT_EQ(offset(31032), c.offset);
    }
}

TEST_F(BuildPageRefresh, TitlesOfToolsAndBlueprints) {
    ASSERT_TRUE(panel.show(bp::kTailor));
    panel.blueprint_mode = true;
    refresh();
    EXPECT_EQ(state(31033).text, tu::tr("build.blueprint.title", {"Tailor"}));
    panel.show_tool(Tool::copy);
    refresh();
    // In blueprint mode the title wraps whatever is current, a tool's name as well as a
    // building's.
    EXPECT_EQ(state(31033).text, tu::tr("build.blueprint.title", {tu::tr("build.tool.copy")}));
    EXPECT_TRUE(state(31041).hidden) << "a tool has no costs";
    EXPECT_TRUE(state(31032).hidden);
    panel.blueprint_mode = false;
    panel.show_tool(Tool::demolish);
    refresh();
    EXPECT_EQ(state(31033).text, "Demolish");
    ASSERT_TRUE(panel.deselect());
    refresh();
    EXPECT_TRUE(state(31033).hidden);
    panel.reselect();
    available = [](std::uint32_t) { return false; };
    panel.show_tool(Tool::demolish);
    // Succeeds although nothing is available, since show only needs the building to be in the
    // menu. The refresh then finds no current building and hides the title.
    ASSERT_TRUE(panel.show(bp::kTailor));
    refresh();
    EXPECT_TRUE(state(31033).hidden) << "nothing to build, no title";
}

TEST_F(BuildPageRefresh, EachToolsTitleIsItsButtonsName) {
    // With the texts, demolishing is named by ABRISS; without, every tool by the program.
    for (const ta::TextTable* with :
         {static_cast<const ta::TextTable*>(&texts), static_cast<const ta::TextTable*>(nullptr)}) {
        panel.texts = with;
        const tu::BuildCategory tools = panel.tools_category(bp::kTools);
        for (std::size_t k = 0; k < tools.size(); ++k) {
            SCOPED_TRACE(k);
            // The cast ties the order of the Tool values to the order of the buttons: tool k must
            // be the one that button k names. Adding or moving a tool means changing both.
            panel.show_tool(static_cast<Tool>(k));
            refresh();
            EXPECT_EQ(state(31033).text, panel.name_of(tools, k));
            EXPECT_FALSE(state(31033).hidden);
        }
    }
    // The loop ended on the pass without texts at the last tool, index 4, so this title is the
    // program's own name for it.
    EXPECT_EQ(state(31033).text, tu::tr("build.tool.templates"));
}

}  // namespace build_panel_cases
