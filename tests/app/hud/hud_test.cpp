/*
 * Tests how the interface is built from its layout files and how it divides the screen, without
 * looking at pixels. HudFiles holds a set of files that a test changes before create() builds an
 * interface from them; a required file that is absent gives null, an optional one leaves its part
 * empty. The layout tests instead call layout() and covers() mostly on a plain Hud, which needs no
 * files for that. Remaking the panels of a living interface is held to the same result as creating
 * one anew.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tests/app/hud/hud_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/gad_writer.h"

namespace {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace tu = tavro::ui;
using tavro::app::Hud;

// Stands for a mission column that is not there, and is the value at which button positions stop
// instead of overflowing.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

using tavro_test::hud::state_of;

using tavro_test::hud::bar_gadgets;
using tavro_test::hud::control_gadgets;
using tavro_test::hud::GadgetList;
using tavro_test::hud::hud_gadget;
using tavro_test::hud::HudFiles;
using tavro_test::hud::layout_text;

std::string state_text(const tu::Panel& panel, std::int32_t id) {
    const tu::Panel::State* state = state_of(panel, id);
    // An id the panel lacks yields a text of its own, so a comparison fails with a readable
    // message instead of dereferencing null.
    return state != nullptr ? state->text : "(none)";
}

TEST(HudCreate, WithoutTheControlPanelTheBarOrTheSheetThereIsNoInterface) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*change)(HudFiles&);
    };
    const Case cases[] = {
        {"no CTRL.GAD", [](HudFiles& f) { f.files.erase("CTRL.GAD"); }},
        {"no LEIST.GAD", [](HudFiles& f) { f.files.erase("LEIST.GAD"); }},
        {"no TOOLS.BSH", [](HudFiles& f) { f.sheet = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HudFiles files;
        c.change(files);
        EXPECT_EQ(files.create(), nullptr);
    }
    // The control case: with nothing removed the same files do give an interface, so the nulls
    // above come from the one missing part.
    HudFiles complete;
    EXPECT_NE(complete.create(), nullptr);
}

TEST(HudCreate, OfferButtonsFollowTheMessageButtons) {
    struct Case {
        const char* what;
        GadgetList bar;
        std::optional<std::int32_t> first_x;  // of 100101; none: no offer buttons
        std::int32_t last_x = 0;              // of 100111
    };
    GadgetList without_second = bar_gadgets();
    // The erasures rely on the order in bar_gadgets(): index 1 is 100011 and index 2 is 100012.
    without_second.erase(without_second.begin() + 2);
    GadgetList without_first = bar_gadgets();
    without_first.erase(without_first.begin() + 1);
    GadgetList far_right = bar_gadgets();
    // Adding the steps to this position would pass the largest 32-bit number, so both the first
    // and the last button must stop at that number rather than wrap to a negative one.
    far_right[1].position[0] = kIntMax - 10;
    far_right.erase(far_right.begin() + 2);
    const Case cases[] = {
        // Step 30 from the second button: 8 + 90 + 12, then 30 apart.
        {"spaced like 100011 and 100012", bar_gadgets(), 110, 410},
        // Step = width 26 + 3.
        {"without 100012", without_second, 8 + 87 + 12, 107 + 290},
        {"without 100011", without_first, std::nullopt},
        {"near the largest number", far_right, kIntMax, kIntMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HudFiles files;
        files.files["LEIST.GAD"] = layout_text(c.bar);
        const auto hud = files.create();
        ASSERT_NE(hud, nullptr);
        const ta::GadgetLayout& bar = hud->bar_panel->layout();
        const ta::Gadget* first = bar.find(100101);
        // Presence must match the case in both directions. Without 100011 there is no place to
        // start from and no offer button is made, so the loop goes on and last_x is not read.
        ASSERT_EQ(first != nullptr, c.first_x.has_value());
        if (!first) continue;
        EXPECT_EQ(first->position[0], *c.first_x);
        ASSERT_NE(bar.find(100111), nullptr);
        // Ten steps after the first: 110 + 10 * 30 = 410, or 107 + 10 * 29 = 397 where the step
        // comes from the button's width. There are eleven offer buttons, hence no 100112.
        EXPECT_EQ(bar.find(100111)->position[0], c.last_x);
        EXPECT_EQ(bar.find(100112), nullptr);
        EXPECT_TRUE(state_of(*hud->bar_panel, 100101)->hidden) << "invisible until an offer is open";
        EXPECT_TRUE(state_of(*hud->bar_panel, 100011)->hidden);
        EXPECT_TRUE(state_of(*hud->bar_panel, 101001)->hidden);
    }
}

TEST(HudCreate, TheMissionStripsLayout) {
    struct Case {
        const char* what;
        GadgetList strip;
        std::int32_t column_x;
        std::array<std::int32_t, 2> text_size;
        std::vector<Hud::TutorGadget> right;
    };
    // The column is the x of 110021 and the text size that of 110002. The list on the right keeps
    // the file's order and takes 110040 at x = 384 but not at 383, half of the strip's 768. 111001
    // is left out although it stands at 500.
    const Case cases[] = {
        {"column and text",
         {hud_gadget(111001, 2, 500, 0, 10, 10), hud_gadget(110002, 5, 20, 10, 300, 100),
          hud_gadget(110032, 2, 420, 40, 10, 10), hud_gadget(110021, 2, 400, 20, 10, 10),
          hud_gadget(110040, 2, 383, 20, 10, 10)},
         400,
         {300, 100},
         {{110032, 420, 40}, {110021, 400, 20}}},
        {"neither", {hud_gadget(110040, 2, 384, 20, 10, 10)}, kIntMax, {0, 0}, {{110040, 384, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HudFiles files;
        files.files["TUTOR.GAD"] = layout_text(c.strip, {{"GFXTUTOR", 700}});
        const auto hud = files.create();
        ASSERT_NE(hud, nullptr);
        ASSERT_TRUE(hud->tutor_panel.has_value());
        EXPECT_EQ(hud->mission_column_x, c.column_x);
        EXPECT_EQ(hud->mission_text_size, c.text_size);
        // Compared as a whole, so order, ids and positions all count.
        EXPECT_EQ(hud->tutor_gadgets, c.right);
        EXPECT_EQ(hud->gfx_tutor, 700);
    }
}

TEST(HudCreate, BubbleTextsFromTheirSection) {
    HudFiles files;
    GadgetList bubbles;
    // Six gadgets meet five texts. The texts are handed out in this order, and the one left over
    // must end up with an empty text rather than a read past the section's end.
    for (const std::int32_t id : {111002, 111003, 111012, 111013, 111022, 111023})
        bubbles.push_back(hud_gadget(id, 5, 0, 0, 100, 20));
    files.files["BUBBLE.GAD"] = layout_text(bubbles);
    ta::TextTable texts;
    texts.sections["BUBBLES"] = {"a", "b", "c", "d", "e"};
    texts.sections["LEISTE"] = {"l0"};
    const auto hud = files.create(&texts);
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(hud->bubble_panel.has_value());
    const std::map<std::int32_t, std::string> expected{{111002, "a"}, {111003, "b"}, {111012, "c"},
                                                       {111013, "d"}, {111022, "e"}, {111023, ""}};
    for (const auto& [id, text] : expected) {
        EXPECT_EQ(state_text(*hud->bubble_panel, id), text) << id;
        EXPECT_TRUE(state_of(*hud->bubble_panel, id)->hidden) << id;
    }
    EXPECT_EQ(hud->bar_texts, std::vector<std::string>{"l0"});
    ASSERT_NE(hud->texts, nullptr);
    // The caller's table may go away while the interface lives, so the pointer must not lead back
    // to it.
    EXPECT_NE(hud->texts, &texts) << "the interface keeps a copy";
}

TEST(HudCreate, OptionalPartsAndTheirAbsence) {
    struct Case {
        const char* what;
        std::vector<std::string> removed;
        bool menus;
    };
    // Either file alone decides over the menus: with one of them gone the display menu is null and
    // the parchment empty, yet the interface itself is still created.
    const Case cases[] = {
        {"all there", {}, true},
        {"no BASE.GAD", {"BASE.GAD"}, false},
        {"no HOST.GAD", {"HOST.GAD"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HudFiles files;
        for (const std::string& name : c.removed) files.files.erase(name);
        // Capturing begins just before create() and ends right after it, so output from other
        // steps is not counted.
        testing::internal::CaptureStderr();
        const auto hud = files.create();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing part is told nowhere";
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->display_menu != nullptr, c.menus);
        // Four bytes for each pixel of a 744 x 690 picture.
        EXPECT_EQ(hud->parchment.size(), c.menus ? 744u * 690u * 4u : 0u);
        EXPECT_FALSE(hud->tutor_panel.has_value());
        EXPECT_FALSE(hud->bubble_panel.has_value());
        // create() got no text table here, so the pointer is null and every list of texts is
        // empty.
        EXPECT_EQ(hud->texts, nullptr);
        EXPECT_TRUE(hud->bar_texts.empty());
        EXPECT_TRUE(hud->message_texts.empty());
        EXPECT_TRUE(hud->tutor_texts.empty());
        // The value used when CTRL.GAD defines no GFXBAUMAT.
        EXPECT_EQ(hud->gfx_baumat, 46);
        EXPECT_EQ(hud->mode, Hud::kInformationPage);
        EXPECT_TRUE(hud->ctrl_panel->selected(30013));
        EXPECT_TRUE(state_of(*hud->ctrl_panel, 30015)->hidden);
    }
}

TEST(HudCreate, TheLayoutsConstantsWin) {
    HudFiles files;
    files.files["CTRL.GAD"] = layout_text(control_gadgets(), {{"GFXBAUMAT", 500}, {"GFXWARE", 600}});
    const auto hud = files.create();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->gfx_baumat, 500);
    EXPECT_EQ(hud->gfx_ware, 600);
    // The same file without its constants: a second interface falls back to 46 and 192, so nothing
    // is carried over from the first.
    files.files["CTRL.GAD"] = layout_text(control_gadgets());
    const auto plain = files.create();
    EXPECT_EQ(plain->gfx_baumat, 46);
    EXPECT_EQ(plain->gfx_ware, 192);
}

// The panels' states that the interface sets up, gadget by gadget.
std::vector<std::array<bool, 3>> panel_flags(const tu::Panel& panel) {
    // One entry per gadget in the panel's order, so comparing two of these lists also finds a
    // gadget that was added, lost or moved.
    std::vector<std::array<bool, 3>> flags;
    for (const tu::Panel::State& state : panel.states)
        flags.push_back({state.selected, state.hidden, state.disabled});
    return flags;
}

TEST(HudCreate, RemadePanelsAreThoseOfAnInterfaceMadeOverThem) {
    struct Case {
        const char* what;
        std::map<std::string, std::int32_t> constants;
        bool editing;
    };
    // The old interface starts with 500 and 600. In the first case the new file names no
    // constants, so keeping the old numbers would be wrong and the defaults have to return.
    const Case cases[] = {
        {"the constants' defaults come back", {}, false},
        {"the new constants win", {{"GFXBAUMAT", 700}, {"GFXWARE", 800}}, false},
        {"the tabs stay off while editing", {}, true},
    };
    GadgetList moved = control_gadgets();
    // Index 4 is the minimap's place; moving and resizing it shows whether the minimap follows the
    // new layout.
    moved[4] = hud_gadget(30005, 1, 10, 20, 100, 90);
    GadgetList bar = bar_gadgets();
    // Without 100012 the offer buttons take their step from a button's width, so they have to be
    // worked out again and not copied from the old bar.
    bar.erase(bar.begin() + 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HudFiles old_files;
        old_files.files["CTRL.GAD"] = layout_text(control_gadgets(), {{"GFXBAUMAT", 500}, {"GFXWARE", 600}});
        const auto remade = old_files.create();
        HudFiles new_files;
        new_files.files["CTRL.GAD"] = layout_text(moved, c.constants);
        new_files.files["LEIST.GAD"] = layout_text(bar);
        const auto made = new_files.create();
        ASSERT_NE(remade, nullptr);
        ASSERT_NE(made, nullptr);
        // Both get the same size and editing state before the panels are replaced. remake_panels
        // then has to carry these over to the new panels by itself, as no layout() call follows.
        for (Hud* hud : {remade.get(), made.get()}) {
            hud->layout(2048, 1536, 0.0);
            hud->set_editing(c.editing);
        }
        ta::GameDirectory directory;
        directory.root = new_files.folder.path;
        std::optional<Hud::PanelLayouts> layouts = Hud::load_panels(directory);
        ASSERT_TRUE(layouts.has_value());
        // The layouts are moved in, so the optional must not be used after this.
        remade->remake_panels(std::move(*layouts));
        EXPECT_EQ(remade->gfx_baumat, made->gfx_baumat);
        EXPECT_EQ(remade->gfx_ware, made->gfx_ware);
        ASSERT_TRUE(remade->goods_window && made->goods_window);
        // The goods window holds its own copy of the sprite base, which has to change together
        // with gfx_ware.
        EXPECT_EQ(remade->goods_window->ware_sprite_base, made->gfx_ware);
        EXPECT_EQ(remade->bar_panel->layout().gadgets.size(), made->bar_panel->layout().gadgets.size())
            << "the offer buttons are added";
        // With editing on, this comparison covers the disabled tabs, which fresh panels would not
        // have by themselves.
        EXPECT_EQ(panel_flags(*remade->ctrl_panel), panel_flags(*made->ctrl_panel));
        EXPECT_EQ(panel_flags(*remade->bar_panel), panel_flags(*made->bar_panel));
        EXPECT_EQ(remade->ctrl_panel->scale, 2.0) << "laid out as before";
        EXPECT_EQ(remade->bar_panel->scale, 2.0);
        const tu::Rect minimap = remade->minimap_rect();
        EXPECT_EQ(minimap, made->minimap_rect());
        EXPECT_EQ(remade->covers(minimap.x, minimap.y), made->covers(minimap.x, minimap.y));
    }
    HudFiles missing;
    missing.files.erase("LEIST.GAD");
    // The interface is dropped at once; the call serves to fill the folder that load_panels reads
    // next.
    missing.create();
    ta::GameDirectory directory;
    directory.root = missing.folder.path;
    // A missing bar makes load_panels return nothing, so its caller learns of it before touching
    // the panels in use.
    EXPECT_FALSE(Hud::load_panels(directory).has_value());
}

TEST(HudLayout, RegionsForEverySize) {
    struct Case {
        std::int32_t width, height;
        double requested;
        double scale;
        tu::Rect side, bottom, strip, map;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The scale is at most the smaller of width / 1024 and height / 768, and a request that is
    // zero, negative, infinite or not a number takes that limit. For 1920 x 1080 it is 1080 / 768
    // = 1.40625, giving a side of 256 * 1.40625 = 360 and a bar of 47.8, rounded to 48. At scale
    // 2.0 the side is 513 wide and the map ends at 1535. An empty screen gives scale 0 and empty
    // regions.
    const Case cases[] = {
        {1024, 768, 1.0, 1.0, {768, 0, 256, 768}, {0, 734, 768, 34}, {0, 594, 768, 140}, {0, 0, 768, 734}},
        {1024, 768, 2.0, 1.0, {768, 0, 256, 768}, {0, 734, 768, 34}, {0, 594, 768, 140}, {0, 0, 768, 734}},
        {1024, 768, 0.0, 1.0, {768, 0, 256, 768}, {0, 734, 768, 34}, {0, 594, 768, 140}, {0, 0, 768, 734}},
        {1024, 768, nan, 1.0, {768, 0, 256, 768}, {0, 734, 768, 34}, {0, 594, 768, 140}, {0, 0, 768, 734}},
        {1024, 768, inf, 1.0, {768, 0, 256, 768}, {0, 734, 768, 34}, {0, 594, 768, 140}, {0, 0, 768, 734}},
        {1024, 768, -1.0, 1.0, {768, 0, 256, 768}, {0, 734, 768, 34}, {0, 594, 768, 140}, {0, 0, 768, 734}},
        {1024, 768, 0.5, 0.5, {896, 0, 128, 768}, {0, 751, 896, 17}, {0, 681, 896, 70}, {0, 0, 896, 751}},
        {2048,
         1536,
         0.0,
         2.0,
         {1535, 0, 513, 1536},
         {0, 1467, 1535, 69},
         {0, 1186, 1535, 281},
         {0, 0, 1535, 1467}},
        {1920,
         1080,
         0.0,
         1080.0 / 768,
         {1560, 0, 360, 1080},
         {0, 1032, 1560, 48},
         {0, 835, 1560, 197},
         {0, 0, 1560, 1032}},
        {0, 0, 1.0, 0.0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " asking " << c.requested);
        Hud hud;
        const tu::Rect map = hud.layout(c.width, c.height, c.requested);
        EXPECT_DOUBLE_EQ(hud.regions.scale, c.scale);
        EXPECT_EQ(hud.regions.side_panel, c.side);
        EXPECT_EQ(hud.regions.bottom_bar, c.bottom);
        EXPECT_EQ(hud.regions.upper_bar, c.strip);
        // layout() returns the map's region, what the side and the bottom bar leave free; the
        // strip lies within it.
        EXPECT_EQ(map, c.map);
        EXPECT_EQ(hud.screen_width, c.width);
        EXPECT_EQ(hud.screen_height, c.height);
        // Not-a-number is unequal even to itself, so it needs a check of its own. The request is
        // stored unclamped, as the value asked for and not the scale in use.
        if (std::isnan(c.requested)) {
            EXPECT_TRUE(std::isnan(hud.requested_scale));
        } else {
            EXPECT_EQ(hud.requested_scale, c.requested) << "kept as asked";
        }
    }
}

TEST(HudLayout, WhatTheInterfaceCovers) {
    struct Case {
        const char* what;
        void (*set)(Hud&);  // a plain function: a std::function per case compiled twenty more
        bool map_point;     // (100, 100)
        bool strip_point;   // (100, 650)
    };
    // A question, a window or the menu covers the whole screen. The mission strip covers just its
    // own rows, 594 to 733, and needs both the option and the panel: with one of them missing, its
    // area belongs to the map.
    const Case cases[] = {
        {"nothing open", [](Hud&) {}, false, false},
        {"a question", [](Hud& h) { h.question = "?"; }, true, true},
        {"the display window", [](Hud& h) { h.display_open = true; }, true, true},
        {"the goods window", [](Hud& h) { h.goods_open = true; }, true, true},
        {"the main menu", [](Hud& h) { h.menu_open = true; }, true, true},
        {"the mission window without a strip", [](Hud& h) { h.options_model.mission_window = true; }, false,
         false},
        {"the strip without the mission window",
         [](Hud& h) { h.tutor_panel.emplace(ta::GadgetLayout{}, 1.0); }, false, false},
        {"the mission window with a strip",
         [](Hud& h) {
             h.options_model.mission_window = true;
             h.tutor_panel.emplace(ta::GadgetLayout{}, 1.0);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hud hud;
        hud.layout(1024, 768, 1.0);
        c.set(hud);
        EXPECT_EQ(hud.covers(100, 100), c.map_point);
        EXPECT_EQ(hud.covers(100, 650), c.strip_point);
        EXPECT_TRUE(hud.covers(768, 0)) << "the side";
        EXPECT_TRUE(hud.covers(0, 767)) << "the bottom bar";
        // The map is 768 x 734 and the strip ends at 594 + 140 = 734, so both share this last
        // pixel and the answer follows the strip.
        EXPECT_EQ(hud.covers(767, 733), c.strip_point) << "the map's last pixel, in the strip";
    }
}

TEST(HudLayout, EditingLaysOutAgainOnlyAfterALayout) {
    HudFiles files;
    const auto hud = files.create();
    ASSERT_NE(hud, nullptr);
    // Editing may be switched on before there is a screen size. The tabs are disabled at once, but
    // no layout may be made up from a size of zero.
    hud->set_editing(true);
    EXPECT_EQ(hud->screen_width, 0) << "nothing laid out before the first layout";
    EXPECT_TRUE(state_of(*hud->ctrl_panel, 30011)->disabled);
    hud->set_editing(false);
    EXPECT_FALSE(state_of(*hud->ctrl_panel, 30014)->disabled);
    hud->layout(1024, 768, 1.0);
    EXPECT_EQ(hud->ctrl_panel->scale, 1.0);
    hud->layout(2048, 1536, 0.0);
    EXPECT_EQ(hud->ctrl_panel->scale, 2.0);
    EXPECT_EQ(hud->bar_panel->scale, 2.0);
    // The side panel begins at 1535 at this size, as in the table of regions, and the minimap's
    // place is scaled by 2 along with the panels.
    EXPECT_EQ(hud->minimap_rect(), (tu::Rect{1535 + 81, 89, 352, 352}));
}

}  // namespace
