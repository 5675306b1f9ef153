/*
 * Checks the gadgets build_popup lays out for a category above its anchor, and how a panel made
 * from them answers the mouse. The helpers make a category from row lengths and an anchor from a
 * height, so the expected numbers can be worked out by hand. The ids tell the pieces apart:
 * pictures from 32101 and press gadgets from 32001 follow the button's number in the category,
 * while strips from 32901 follow the rows shown. Rows stack upwards from the anchor, the first one
 * lowest.
 */
#include "ui/build_popup.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ui/interface_sprites.h"
#include "ui/panel.h"

namespace tu = tavro::ui;
namespace ta = tavro::assets;

namespace {

constexpr std::int32_t kBase = 300;
constexpr std::int32_t kLocked = 43;

// A category of rows of that many buttons; button i shows offset 5 + i.
tu::BuildCategory category(const std::vector<std::size_t>& rows) {
    tu::BuildCategory c;
    c.id = 31005;
    // Counts on through all rows: with {2, 3} the second row starts at building 20002 and offset
    // 7.
    std::uint32_t n = 0;
    for (const std::size_t count : rows) {
        auto& row = c.rows.emplace_back();
        for (std::size_t l = 0; l < count; ++l, ++n)
            row.push_back(tu::BuildButton{20000 + n, 5 + n, -1, {}, {}});
    }
    return c;
}

// The height is what the popup takes from here: its frame is expected at x 8, not 150, and its
// gadgets on the build icons' sheet, not block 0.
ta::Gadget anchor_at(std::int32_t y) {
    ta::Gadget g;
    g.id = 31005;
    g.kind = 2;
    g.position = {150, y};
    g.block = 0;
    return g;
}

std::vector<std::int32_t> ids(const ta::GadgetLayout& layout) {
    std::vector<std::int32_t> out;
    for (const ta::Gadget& g : layout.gadgets) out.push_back(g.id);
    return out;
}

// A missing gadget is reported and an empty one stands in for it, so the test can go on. That one
// is static because a reference to it is returned.
const ta::Gadget& by_id(const ta::GadgetLayout& layout, std::int32_t id) {
    const ta::Gadget* g = layout.find(id);
    EXPECT_NE(g, nullptr) << id;
    static const ta::Gadget none;
    return g != nullptr ? *g : none;
}

}  // namespace

// One row hanging from y 600: the frame's pieces, the patch of a short row,
// the picture and its press gadget, each where it belongs, the shadow 4
// units to the right and below.
TEST(BuildPopup, OneRowFromItsAnchor) {
    const ta::GadgetLayout layout =
        tu::build_popup(category({2}), {true, false}, anchor_at(600), kBase, kLocked);
    // The order counts too: the catcher, three pieces of shadow, one patch behind the three pieces
    // of the frame, then the pictures and last the press gadgets.
    EXPECT_EQ(ids(layout), (std::vector<std::int32_t>{1000000000, 32952, 32921, 32954, 32953, 32901, 32955,
                                                      32941, 32101, 32102, 32001, 32002}));
    EXPECT_TRUE(layout.constants.empty());
    const auto place = [&](std::int32_t id) {
        const ta::Gadget& g = by_id(layout, id);
        return std::array<std::int32_t, 5>{g.position[0], g.position[1], g.size[0], g.size[1], g.graphic};
    };
    using P = std::array<std::int32_t, 5>;
    EXPECT_EQ(place(1000000000), (P{0, 0, 1024, 768, 0}));
    EXPECT_EQ(place(32953), (P{8, 536, 241, 5, kBase}));
    // The strip starts 59 above the anchor, at 541, and is 60 high, so the lower edge follows at
    // 601. The upper edge, 5 high, ends where the strip begins.
    EXPECT_EQ(place(32901), (P{8, 541, 241, 60, kBase + 1}));
    EXPECT_EQ(place(32955), (P{8, 601, 241, 4, kBase + 2}));
    EXPECT_EQ(place(32952), (P{12, 540, 241, 5, kBase}));
    EXPECT_EQ(place(32921), (P{12, 545, 241, 60, kBase + 1}));
    EXPECT_EQ(place(32954), (P{12, 605, 241, 4, kBase + 2}));
    EXPECT_EQ(place(32941), (P{-60, 541, 241, 60, kBase + 1}));
    // A picture sits 5 below the top of its strip, and the next one is 57 to the right: 16, then
    // 73.
    EXPECT_EQ(place(32101), (P{16, 546, 53, 50, kBase + 5}));
    EXPECT_EQ(place(32102), (P{73, 546, 53, 50, kBase + kLocked}));
    EXPECT_EQ(place(32001), (P{16, 546, 53, 50, kBase + 3}));
    EXPECT_EQ(place(32002), (P{73, 546, 53, 50, kBase + 3}));

    const ta::Gadget& catcher = by_id(layout, 1000000000);
    EXPECT_EQ(catcher.kind, 1);
    EXPECT_TRUE(catcher.menu_flag);
    EXPECT_FALSE(catcher.no_select);
    for (const std::int32_t id : {32952, 32921, 32954}) EXPECT_EQ(by_id(layout, id).kind, 3) << id;
    for (const std::int32_t id : {32953, 32901, 32955, 32941, 32101, 32102}) {
        EXPECT_EQ(by_id(layout, id).kind, 2) << id;
        EXPECT_TRUE(by_id(layout, id).no_select) << id;
    }
    const ta::Gadget& open = by_id(layout, 32001);
    const ta::Gadget& shut = by_id(layout, 32002);
    EXPECT_FALSE(open.no_select);
    // A locked button still has its press gadget in the layout, but it cannot be selected.
    EXPECT_TRUE(shut.no_select);
    for (const ta::Gadget* press : {&open, &shut}) {
        EXPECT_TRUE(press->select_move);
        EXPECT_TRUE(press->row_flag);
        EXPECT_EQ(press->press_step, 1);
        // An index into the layout, which depends on what comes before: 1 catcher, 3 shadow
        // pieces, 3 frame pieces, 1 patch and 2 pictures make 10.
        EXPECT_EQ(press->base, 10) << "the place of the first press gadget";
    }
    // Everything draws from the build icons' sheet.
    for (const ta::Gadget& g : layout.gadgets) EXPECT_EQ(g.block, tu::kBuildIconSheet);
}

TEST(BuildPopup, ShowsTheRowsWithSomethingToBuild) {
    // The availability list counts the buttons through all rows, and those past its end are
    // locked. In {2, 1, 4} with {true, false, false, true}, button 2 is the whole second row and
    // is locked, so the row is left out and 32103 with it. The third row stays because of button
    // 3, and its locked buttons are still shown.
    const struct {
        const char* name;
        std::vector<std::size_t> rows;
        std::vector<bool> available;
        std::vector<std::int32_t> pictures;  // ids, lowest row first
        std::vector<std::int32_t> patches;
        std::size_t strips;
    } cases[] = {
        {"all locked: the last row alone", {2, 3}, {}, {32103, 32104, 32105}, {}, 1},
        {"a row without anything is left out",
         {2, 1, 4},
         {true, false, false, true},
         {32101, 32102, 32104, 32105, 32106, 32107},
         {32941},
         2},
        {"seven rows: the first six",
         {1, 1, 1, 1, 1, 1, 1},
         std::vector<bool>(7, true),
         {32101, 32102, 32103, 32104, 32105, 32106},
         {32941, 32942, 32943, 32944, 32945, 32946},
         6},
        {"a row of five: four", {5}, std::vector<bool>(5, true), {32101, 32102, 32103, 32104}, {}, 1},
        {"one and two get patches, three and four not",
         {1, 2, 3, 4},
         std::vector<bool>(10, true),
         {32101, 32102, 32103, 32104, 32105, 32106, 32107, 32108, 32109, 32110},
         {32941, 32942},
         4},
        {"no rows at all", {}, {}, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ta::GadgetLayout layout =
            tu::build_popup(category(c.rows), c.available, anchor_at(700), kBase, kLocked);
        std::vector<std::int32_t> pictures, presses, patches;
        std::size_t strips = 0;
        for (const ta::Gadget& g : layout.gadgets) {
            if (g.id >= 32101 && g.id < 32901) pictures.push_back(g.id);
            // Moved into the range of the pictures, so one list of expected ids serves for both.
            if (g.id >= 32001 && g.id < 32101) presses.push_back(g.id - 32001 + 32101);
            if (g.id >= 32941 && g.id < 32952) patches.push_back(g.id);
            strips += g.id >= 32901 && g.id < 32921;
        }
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(presses, c.pictures);
        EXPECT_EQ(patches, c.patches);
        EXPECT_EQ(strips, c.strips);
        // Rows rise 59 units apart; the top edge sits on the highest strip.
        EXPECT_EQ(by_id(layout, 32953).position[1], 700 - 59 * static_cast<std::int32_t>(c.strips) - 5);
    }
    // Locked pictures and their press gadgets.
    const ta::GadgetLayout locked = tu::build_popup(category({2, 3}), {}, anchor_at(700), kBase, kLocked);
    // Buttons 0 and 1 are in the first row, which is not shown when nothing can be built.
    for (const std::int32_t i : {2, 3, 4}) {
        EXPECT_EQ(by_id(locked, 32101 + i).graphic, kBase + kLocked);
        EXPECT_TRUE(by_id(locked, 32001 + i).no_select);
    }
    // The row above a left-out one moves down to the first place.
    const ta::GadgetLayout gap =
        tu::build_popup(category({2, 1, 4}), {true, false, false, true}, anchor_at(700), kBase, kLocked);
    EXPECT_EQ(by_id(gap, 32101).position[1], 700 - 54);
    // Button 4 is in the third row of the category but the second one shown, so it is just one
    // step of 59 higher.
    EXPECT_EQ(by_id(gap, 32105).position[1], 700 - 54 - 59);
    // Button 6 is the fourth of its row, three steps of 57 from the left: 187.
    EXPECT_EQ(by_id(gap, 32107).position[0], 16 + 57 * 3);
}

// A package icon replaces a button's picture; sums with the base stop at
// the 32-bit limits.
TEST(BuildPopup, PicturesFromPackagesAndFarBases) {
    tu::BuildCategory c = category({2});
    c.rows[0][1].icon = "pkg:mill";
    ta::PackageIcon icon;
    icon.id = "pkg:mill";
    icon.number = 100000;
    // The icons are shared by the program. They have to be set before the popup is built and can
    // be emptied right after, since the layout already holds the number.
    tu::set_package_icons({icon});
    const ta::GadgetLayout layout = tu::build_popup(c, {true, true}, anchor_at(600), kBase, kLocked);
    tu::set_package_icons({});
    // The package's number stands alone, without the base of 300.
    EXPECT_EQ(by_id(layout, 32102).graphic, 100000);
    // The base leaves room for 2 more: the strip's + 1 still fits, while the press gadget's + 3
    // and the locked picture's + 43 both stop at the limit.
    const ta::GadgetLayout far =
        tu::build_popup(category({2}), {true, false}, anchor_at(600), INT32_MAX - 2, kLocked);
    EXPECT_EQ(by_id(far, 32953).graphic, INT32_MAX - 2);
    EXPECT_EQ(by_id(far, 32901).graphic, INT32_MAX - 1);
    EXPECT_EQ(by_id(far, 32001).graphic, INT32_MAX);
    EXPECT_EQ(by_id(far, 32102).graphic, INT32_MAX);
    const ta::GadgetLayout high =
        tu::build_popup(category({1}), {true}, anchor_at(INT32_MIN + 10), kBase, kLocked);
    // One row would put the edge 59 + 5 above the anchor, which is 54 below the smallest number,
    // so it stops there.
    EXPECT_EQ(by_id(high, 32953).position[1], INT32_MIN);
}

// In a panel the popup's buttons act as one row: pressing one deselects the
// others; the patches show 20 columns from column 180.
TEST(BuildPopup, ItsPanelSelectsOneButtonAtATime) {
    tu::Panel panel(
        tu::build_popup(category({3, 2}), std::vector<bool>(5, true), anchor_at(600), kBase, kLocked), 1.0);
    tu::show_popup_patches(panel);
    // The patch number follows the row's place: the second row has two buttons and gets 32942,
    // while the row of three has no patch.
    const std::size_t patch = *panel.layout().index_of(32942);
    EXPECT_EQ(panel.states[patch].columns, (std::array<std::int32_t, 2>{180, 20}));
    // A picture keeps the default columns, since show_popup_patches narrows the patches alone.
    EXPECT_EQ(panel.states[*panel.layout().index_of(32101)].columns, (std::array<std::int32_t, 2>{0, 0}));
    // Button 0 lies in the lowest row at (16, 546), button 3 above at (16, 487).
    panel.mouse(20, 550, true);
    EXPECT_TRUE(panel.selected(32001));
    EXPECT_EQ(panel.mouse(20, 550, false),
              (std::vector<tu::PanelEvent>{{tu::PanelEvent::Kind::click, 32001}}));
    // Pressed without a release, so that the next move with the button held counts as a drag.
    panel.mouse(20, 490, true);
    EXPECT_TRUE(panel.selected(32004));
    EXPECT_FALSE(panel.selected(32001));
    // Held and dragged across: the selection follows.
    panel.mouse(80, 550, true);
    EXPECT_TRUE(panel.selected(32002));
    EXPECT_FALSE(panel.selected(32004));
    // The click belongs to the button under the mouse at the release, not to 32004, where the
    // press began.
    EXPECT_EQ(panel.mouse(80, 550, false),
              (std::vector<tu::PanelEvent>{{tu::PanelEvent::Kind::click, 32002}}));
    // A press on the background reaches the catcher.
    EXPECT_EQ(panel.mouse(900, 100, true),
              (std::vector<tu::PanelEvent>{{tu::PanelEvent::Kind::press, 1000000000}}));
}
