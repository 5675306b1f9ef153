/*
 * Drives the options page by clicks, typed text, keys and the wheel, and checks the events and
 * model values that come out, without drawing. The fixture gives the Hud sample texts and just the
 * four layouts the page needs, and make() builds a new Hud from whatever files hold at that time.
 * A click on a gadget shows its effect in options_model and options_events rather than in the
 * returned action.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "tests/app/hud/hud_fixture.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_options.h"

namespace {

namespace ta = tavro::assets;
using tavro::app::Hud;
using tavro::app::OptionsEvent;
using tavro::app::OptionsPanel;
using tavro_test::hud::HudFiles;
using Button = tavro::ui::MouseButton;

// At 1024 x 768 and scale 1 the side region starts at x 768.
constexpr std::int32_t kOptionsSide = 768;
// 768 + 185 = 953, a screen x; kOptionsTabs is the y that goes with it.
constexpr std::int32_t kOptionsTab = kOptionsSide + 185;
constexpr std::int32_t kOptionsTabs = 237;

struct HudOptions : testing::Test {
    HudFiles files;
    ta::TextTable texts;
    std::unique_ptr<Hud> hud;

    void SetUp() override {
        for (const halvwrite::TextSection& s : halvwrite::sample_text_sections())
            texts.sections[s.name] = s.lines;
        for (const halvwrite::SampleLayout& l : halvwrite::sample_gadget_layouts()) {
            if (l.name == "OPTION.GAD" || l.name == "DISK.GAD" || l.name == "MUSIK.GAD" ||
                l.name == "HALV.GAD")
                files.files[l.name] = l.text;
        }
        make();
    }
    // Called again by a test after it changes files, as the layouts are taken when the Hud is
    // created. The old Hud is dropped.
    void make() {
        hud = files.create(&texts);
        ASSERT_TRUE(hud);
        hud->layout(1024, 768, 1.0);
    }
    // The press and the release fall on the same point; only the release's action is returned.
    std::optional<Hud::Action> click(std::int32_t x, std::int32_t y) {
        hud->mouse(x, y, true, Button::left);
        return hud->mouse(x, y, false, Button::left);
    }
    // A gadget of the options page shown, clicked at its centre.
    std::optional<Hud::Action> click(std::int32_t id) {
        const ta::Gadget* g = hud->options_panel->panel().layout().find(id);
        EXPECT_NE(g, nullptr) << id;
        // A missing gadget fails the test through EXPECT_NE and clicks nothing.
        if (g == nullptr) return std::nullopt;
        return click(kOptionsSide + g->position[0] + g->size[0] / 2, g->position[1] + g->size[1] / 2);
    }
};

TEST_F(HudOptions, ThePanelNeedsAllFourLayouts) {
    EXPECT_TRUE(hud->options_panel);
    for (const char* name : {"OPTION.GAD", "DISK.GAD", "MUSIK.GAD", "HALV.GAD"}) {
        SCOPED_TRACE(name);
        // Copied before the erase and put back at the end of the round, so that each round lacks
        // one layout and not those before it too.
        const std::string text = files.files[name];
        files.files.erase(name);
        make();
        EXPECT_FALSE(hud->options_panel);
        EXPECT_FALSE(hud->panel_wheel(kOptionsSide + 20, 400, 1));
        files.files[name] = text;
    }
}

TEST_F(HudOptions, ThePagesClicksBecomeEventsForTheGameScreen) {
    // Set to another page first; otherwise the check for the start page below would prove nothing.
    hud->options_panel->page = OptionsPanel::music_page;
    EXPECT_EQ(click(kOptionsTab, kOptionsTabs), Hud::Action{.kind = Hud::Action::Kind::tool_off});
    EXPECT_EQ(hud->mode, Hud::kOptionsPage);
    EXPECT_EQ(hud->options_panel->page, OptionsPanel::start) << "the page opens on its start";

    EXPECT_EQ(click(47022), std::nullopt);
    // Neither click returns an action. Both flags in the model turn true and two events are queued
    // in click order; the second event carries 0 although its flag is true.
    EXPECT_EQ(click(47015), std::nullopt);
    EXPECT_TRUE(hud->options_model.fullscreen);
    EXPECT_TRUE(hud->options_model.mission_window);
    EXPECT_EQ(hud->options_events, (std::vector<OptionsEvent>{{OptionsEvent::display_mode, 1, {}},
                                                              {OptionsEvent::mission_window, 0, {}}}));

    // The save slots: a name typed into an empty slot saves it with Return.
    hud->options_events.clear();
    hud->options_model.slot_names = {"lastgame", "", ""};
    hud->options_model.first_savable = 1;
    click(47011);
    // Hands the changed slot names and first_savable to the panel before slot 1 is clicked.
    hud->options_panel->refresh(hud->options_model);
    click(48062);
    ASSERT_TRUE(hud->options_panel->editing);
    hud->options_panel->type("Bay");
    // key() returns the save event instead of queueing it, so the test queues it itself.
    if (auto saved = hud->options_panel->key(13)) hud->options_events.push_back(*saved);
    EXPECT_EQ(hud->options_events, (std::vector<OptionsEvent>{{OptionsEvent::save, 1, "Bay"}}));

    // The wheel scrolls the slots over the side region only.
    EXPECT_TRUE(hud->panel_wheel(kOptionsSide + 20, 400, 1));
    EXPECT_FALSE(hud->panel_wheel(100, 400, 1));

    // Escape steps back to the start page, then has nothing left to close.
    EXPECT_TRUE(hud->back());
    EXPECT_EQ(hud->options_panel->page, OptionsPanel::start);
    EXPECT_FALSE(hud->back());
    EXPECT_FALSE(hud->panel_wheel(kOptionsSide + 20, 400, 1)) << "the start page does not scroll";

    // Another page takes the side region's clicks again.
    hud->options_events.clear();
    // The options panel still holds its start page, so click() finds gadget 47022 and clicks the
    // same point; in this mode no event may come of it.
    hud->set_mode(30013);
    click(47022);
    EXPECT_TRUE(hud->options_events.empty());
}

}  // namespace
