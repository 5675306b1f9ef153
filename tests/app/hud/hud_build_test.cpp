/*
 * Checks how a Hud answers mouse steps, page changes, keys and text with actions, orders or edits.
 * The build page cases go through BuildRouting, whose SetUp puts a known build panel and a fixed
 * layout under the clicks; step sends one press or release and click joins the two. The Typing
 * cases fill in name_edit by hand and need no files. gtest makes a new fixture for each case, so
 * an open popup, a kept category or a running rename carries over between steps of one case but
 * not between cases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "tests/app/hud/build_page_fixture.h"
#include "tests/app/hud/hud_fixture.h"
#include "tools/halvwrite/sample_install.h"

namespace hud_build_cases {

namespace tu = tavro::ui;
namespace bp = tavro_test::build_page;
using tavro::app::BuildPanel;
using tavro::app::Hud;
using tavro_test::hud::HudFiles;
using Kind = Hud::Action::Kind;
using Button = tu::MouseButton;

// At 1024 x 768 and scale 1 the side region starts at x 768.
constexpr std::int32_t kSide = 768;

Hud::Action action(Kind kind, std::uint32_t building = 0, std::int32_t value = 0) {
    Hud::Action a;
    a.kind = kind;
    a.building = building;
    a.value = value;
    return a;
}

struct BuildRouting : testing::Test {
    HudFiles files;
    tu::BuildMenuDefinition menu = bp::test_menu();
    std::unique_ptr<Hud> hud;

    void SetUp() override {
        files.files["BAU.GAD"] = halvwrite::sample_build_layout().text;
        hud = files.create();
        ASSERT_TRUE(hud);
        ASSERT_TRUE(hud->build_panel) << "the build page comes from BAU.GAD";
        // The assert above has shown that a panel comes from the layout text; a panel over
        // sample_bau and the test menu now takes its place, so that the bp points and building
        // numbers hold.
        hud->build_panel = std::make_unique<BuildPanel>(bp::sample_bau(), menu, nullptr);
        hud->layout(1024, 768, 1.0);
        hud->minimap_width = 176;
        hud->minimap_height = 88;
        (void)hud->set_mode(Hud::kBuildPage);
    }

    // Only x is shifted and y passes unchanged: the page point (20, 396) reaches the Hud as (788,
    // 396).
    std::optional<Hud::Action> step(std::pair<std::int32_t, std::int32_t> at, bool down) {
        return hud->mouse(kSide + at.first, at.second, down, Button::left);
    }
    // A press and release at one point of the page; the last answer.
    std::optional<Hud::Action> click(std::pair<std::int32_t, std::int32_t> at) {
        // Either step may carry the answer, so both are kept; a release without one must not hide
        // the press's.
        std::optional<Hud::Action> pressed = step(at, true);
        std::optional<Hud::Action> released = step(at, false);
        return released ? released : pressed;
    }
};

TEST(BuildPageLoading, NoBuildPageWithoutItsLayout) {
    HudFiles files;
    const std::unique_ptr<Hud> hud = files.create();
    ASSERT_TRUE(hud);
    EXPECT_FALSE(hud->build_panel);
    EXPECT_EQ(hud->set_mode(Hud::kBuildPage), std::nullopt);
    EXPECT_FALSE(hud->deselect_build_category());
}

TEST_F(BuildRouting, EveryChoiceBecomesItsAction) {
    const auto tools = bp::category_point(bp::kTools);
    // 304 - 54 - 59 = 191 is the top of the popup's second row, and 25 more reaches about its
    // middle, giving the point (42, 216).
    const std::pair<std::int32_t, std::int32_t> templates{16 + 26, 304 - 54 - 59 + 25};
    const struct {
        const char* what;
        std::vector<std::pair<std::int32_t, std::int32_t>> clicks;
        Hud::Action answer;
    } cases[] = {
        {"a building", {bp::category_point(bp::kWorkshops)}, action(Kind::choose_building, bp::kTailor)},
        {"a building from the popup",
         {bp::category_point(bp::kWorkshops), bp::popup_point(1)},
         action(Kind::choose_building, bp::kMill)},
        {"turning left", {{20, 396}}, action(Kind::rotate_building, 0, -1)},
        {"turning right", {{48, 396}}, action(Kind::rotate_building, 0, 1)},
        {"the fields switch", {{236, 396}}, action(Kind::set_plant_fields, 0, 1)},
        {"the demolish tool", {tools}, action(Kind::demolish_tool)},
        {"the copy tool", {tools, bp::popup_point(1)}, action(Kind::copy_tool)},
        {"blueprints", {tools, bp::popup_point(2)}, action(Kind::blueprint_tool)},
        {"the move tool", {tools, bp::popup_point(3)}, action(Kind::move_tool)},
        {"templates", {tools, templates}, action(Kind::templates)},
        {"an empty category", {bp::category_point(bp::kNoCategory)}, action(Kind::tool_off)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new panel drops the popup and category left by the case before, which could otherwise
        // take the next clicks.
        hud->build_panel = std::make_unique<BuildPanel>(bp::sample_bau(), menu, nullptr);
        std::optional<Hud::Action> last;
        for (const auto& at : c.clicks) {
            // A click without an answer leaves the earlier one standing. For the copy tool, the
            // category click answers demolish_tool and the popup click then replaces it with
            // copy_tool.
            if (auto answer = click(at)) last = answer;
        }
        EXPECT_EQ(last, c.answer);
    }
}

TEST_F(BuildRouting, AnOpenPopupTakesTheStepAlone) {
    // The tools' second row (side y 191 to 240) lies over the minimap's
    // lower edge (to y 219).
    const std::pair<std::int32_t, std::int32_t> templates{16 + 26, 216};
    // With no popup open this point belongs to the minimap. That proves the overlap; without it
    // the checks below would not show that the popup comes first.
    ASSERT_EQ(step(templates, true)->kind, Kind::minimap_centre);
    (void)step(templates, false);
    (void)click(bp::category_point(bp::kTools));
    ASSERT_TRUE(hud->build_panel->popup.has_value());
    EXPECT_EQ(step(templates, true), std::nullopt) << "the popup's button took the press";
    EXPECT_EQ(step(templates, false), action(Kind::templates));
    // A press on the popup's background closes it and goes on.
    (void)click(bp::category_point(bp::kTools));
    ASSERT_TRUE(hud->build_panel->popup.has_value());
    EXPECT_EQ(step({100, 100}, true)->kind, Kind::minimap_centre);
    EXPECT_FALSE(hud->build_panel->popup.has_value());
}

// Two ways out of founding are followed: choosing another building and leaving the page. The
// second found_kontor call is needed because the first way has already cleared founding_kontor.
TEST_F(BuildRouting, TheKontorIsShownUntilThePageChangesOrABuildingIsChosen) {
    hud->found_kontor(7, bp::kTobacco);
    EXPECT_EQ(hud->mode, Hud::kBuildPage);
    EXPECT_TRUE(hud->founding_kontor);
    EXPECT_EQ(hud->kontor_ship, 7u);
    EXPECT_EQ(hud->build_panel->category, bp::kFarms);
    EXPECT_FALSE(hud->deselect_build_category()) << "the Kontor stays shown";
    EXPECT_EQ(click(bp::category_point(bp::kWorkshops)), action(Kind::choose_building, bp::kTailor));
    EXPECT_FALSE(hud->founding_kontor);

    hud->found_kontor(7, bp::kTobacco);
    EXPECT_EQ(hud->set_mode(Hud::kInformationPage), action(Kind::tool_off));
    EXPECT_FALSE(hud->founding_kontor);
}

// Neither the refused calls nor the change to the information page lose the category, so coming
// back answers with its building, kTobacco.
TEST_F(BuildRouting, TheCategoryIsLetGoOnlyOnTheBuildPage) {
    hud->menu_open = true;
    EXPECT_FALSE(hud->deselect_build_category());
    hud->menu_open = false;
    (void)hud->set_mode(Hud::kInformationPage);
    EXPECT_FALSE(hud->deselect_build_category());
    EXPECT_EQ(hud->set_mode(Hud::kBuildPage), action(Kind::choose_building, bp::kTobacco));
    EXPECT_TRUE(hud->deselect_build_category());
    EXPECT_FALSE(hud->deselect_build_category()) << "nothing left to let go";
    // Letting go leaves the build page open with no tool in hand. A set_mode to the page already
    // shown is therefore not idle: it restores the category and its building.
    EXPECT_EQ(hud->build_tool_action(), action(Kind::tool_off));
    EXPECT_EQ(hud->set_mode(Hud::kBuildPage), action(Kind::choose_building, bp::kTobacco))
        << "the page takes its category back";
}

TEST_F(BuildRouting, ChangingThePageClosesThePopup) {
    (void)click(bp::category_point(bp::kWorkshops));
    ASSERT_TRUE(hud->build_panel->popup.has_value());
    (void)hud->set_mode(Hud::kOptionsPage);
    EXPECT_FALSE(hud->build_panel->popup.has_value());
}

// Keys and text go to the one entry that has the keyboard.
struct Typing : testing::Test {
    Hud hud;

    // Starts a rename without a click by setting the state that makes name_edit active. It also
    // puts mode back to the information page, so a case that needs another page must set it
    // afterwards.
    void rename_ship() {
        hud.mode = Hud::kInformationPage;
        hud.name_edit.target = tavro::app::NameTarget{tavro::app::NameTarget::kShip, 3, 0, 0};
        hud.name_edit.player = 0;
        hud.name_edit.old_name = "Old";
        hud.name_edit.text = "Old";
    }
};

TEST_F(Typing, ARunningRenameTakesKeysAndTextFirst) {
    rename_ship();
    EXPECT_TRUE(hud.takes_text());
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, a and b would become part of the first escape.
    hud.type_text(
        "\x01"
        "ab\x1F");
    EXPECT_EQ(hud.name_edit.text, "Oldab") << "bytes below 32 are dropped";
    // Key 8 removes the last character. Key 27 then ends the rename without an order, whereas key
    // 10 below ends it with one.
    hud.type_key(8);
    EXPECT_EQ(hud.name_edit.text, "Olda");
    hud.type_key(27);
    EXPECT_FALSE(hud.name_edit.active());
    EXPECT_TRUE(hud.orders.empty());
    EXPECT_FALSE(hud.takes_text());

    rename_ship();
    hud.type_text("er");
    hud.type_key(10);  // Shift+Return acts as Return
    EXPECT_FALSE(hud.name_edit.active());
    EXPECT_EQ(hud.orders.size(), 1u);
}

TEST_F(Typing, TheRenameHasTheKeyboardOnlyOnItsPages) {
    for (const std::uint32_t page : {Hud::kBuildPage, Hud::kOptionsPage}) {
        rename_ship();
        hud.mode = page;
        EXPECT_FALSE(hud.takes_text());
        hud.type_text("x");
        hud.type_key(13);
        EXPECT_EQ(hud.name_edit.text, "Old");
        EXPECT_TRUE(hud.orders.empty());
    }
    rename_ship();
    hud.mode = Hud::kUnitsPage;
    EXPECT_TRUE(hud.takes_text());
    // Back on the information page, where a rename does take text, so the false below is due to
    // menu_open alone.
    rename_ship();
    hud.menu_open = true;
    EXPECT_FALSE(hud.takes_text());
}

TEST_F(Typing, WithNothingTakingTextNothingChanges) {
    EXPECT_FALSE(hud.takes_text());
    hud.type_text("abc");
    for (const int key : {1, 8, 9, 10, 13, 27}) hud.type_key(key);
    EXPECT_TRUE(hud.menu_events.empty());
    EXPECT_TRUE(hud.orders.empty());
    EXPECT_FALSE(hud.name_edit.active());
}

}  // namespace hud_build_cases
