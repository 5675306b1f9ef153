// The game screen carrying out what the main menu asks: starting games, the
// errors told on the settings page, what it remembers of a start, the
// packages' and the editor's events, and what it gives the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/menus/main_menu.h"
#include "app/menus/multiplayer_menu.h"
#include "app/screen/map_viewer.h"
#include "app/startup/app_settings.h"
#include "app/startup/save_slots.h"
#include "assets/package_scenarios.h"
#include "halvkit/core/files.h"
#include "sim/orders/command.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/viewer_fixture.h"
#include "tools/halvwrite/endless_games.h"
#include "ui/catalogue.h"

namespace map_viewer_menu_cases {

namespace fs = std::filesystem;
namespace mm = tavro_test::main_menu;
using tavro::app::EndlessSetup;
using tavro::app::Hud;
using tavro::app::MainMenu;
using tavro::app::MapViewer;
using tavro::app::MenuEvent;
using tavro::app::SetupScope;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using Kind = MenuEvent::Kind;
using Page = MainMenu::Page;

// The sample's game screen with an interface that shows its main menu, and
// the orders it hands on.
struct MenuScreen {
    // Declared before the viewer on purpose: members are made in the order they are declared, so
    // the data folder is there when sample_viewer() writes its settings.cfg, and it outlasts the
    // viewer when both are destroyed.
    DataFolder data;
    std::unique_ptr<MapViewer> viewer = tavro_test::viewer::sample_viewer();
    std::vector<tavro::sim::Command> orders;
    std::string log;

    // The open menu and the build page are the state that a start has to change. A start that does
    // nothing therefore shows in the checks of menu_open and mode.
    MenuScreen() {
        viewer->hud = std::make_unique<Hud>();
        mm::give_main_menu(*viewer->hud);
        viewer->hud->menu_open = true;
        viewer->hud->mode = Hud::kBuildPage;
        // The callback holds the address of this object, so a MenuScreen has to stay where it was
        // made. The tests keep each one as a local variable and neither copy nor move it.
        viewer->commands.watch = [this](const tavro::sim::Command& order) { orders.push_back(order); };
        // Every random draw of the screen yields 5, so no result here hangs on the computer's own
        // random source.
        viewer->random_draw = []() -> halvkit::core::Result<std::uint32_t> { return 5u; };
    }
    MainMenu& menu() { return *viewer->hud->main_menu; }
    // Puts these events in the place of those waiting, carries them out and keeps what that one
    // call wrote to stderr in log. Google Test allows a single stderr capture at a time, so
    // apply() must not be called while a test captures by itself.
    void apply(std::vector<MenuEvent> events) {
        viewer->hud->menu_events = std::move(events);
        testing::internal::CaptureStderr();
        viewer->apply_menu();
        log = testing::internal::GetCapturedStderr();
    }
};

// Without a name the event leaves the player's name alone: the chapter test starts a game this way
// and expects no order at all.
MenuEvent start_game(fs::path file, std::string name = {}) {
    MenuEvent event = mm::event_of(4);
    event.file = std::move(file);
    event.name = std::move(name);
    return event;
}

TEST(MenuStarts, AStartedGameHidesTheMenuAndDropsTheEventsAfterIt) {
    MenuScreen s;
    const std::string before = s.viewer->settings.player_name;
    // Guards the test itself: had the settings held Ann from the beginning, the checks of the kept
    // name would pass without the start doing anything.
    ASSERT_NE(before, "Ann");
    // The second event is a quit. It waits behind the start, so running and quit_asked show below
    // whether it was still carried out.
    s.apply({start_game(Sample::get().scenario(), "Ann"), mm::event_of(0)});
    EXPECT_FALSE(s.viewer->hud->menu_open);
    EXPECT_EQ(s.viewer->hud->mode, Hud::kInformationPage);
    EXPECT_TRUE(s.viewer->running) << "the quit after the start is dropped";
    EXPECT_FALSE(s.viewer->quit_asked);
    EXPECT_EQ(s.viewer->options.game_file, Sample::get().scenario());
    EXPECT_NE(s.log.find("menu: started " + Sample::get().scenario().string()), std::string::npos) << s.log;
    EXPECT_EQ(s.viewer->settings.player_name, "Ann");
    EXPECT_NE(s.data.read("settings.cfg").find("Ann"), std::string::npos) << "the name is kept";
    ASSERT_EQ(s.orders.size(), 1u);
    // get_if gives null when the order is of another kind, hence the assertion before the first
    // use of rename.
    const auto* rename = std::get_if<tavro::sim::PlayerRename>(&s.orders[0]);
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->player, s.viewer->local_player);
    EXPECT_EQ(rename->name, "Ann");
}

// A start that fails keeps the menu; the settings page tells why, another
// page shows nothing, and the next event is still carried out.
TEST(MenuStarts, AFailedStartIsToldOnTheSettingsPage) {
    for (const Page page : {Page::settings, Page::mission}) {
        SCOPED_TRACE(static_cast<int>(page));
        MenuScreen s;
        s.menu().page = page;
        // With confirm on, a quit that is carried out shows as quit_asked. That makes the event
        // after the failed start visible in the last check of the loop.
        s.viewer->options.confirm = true;
        s.apply({start_game(s.data.path / "missing.szs"), mm::event_of(0)});
        EXPECT_TRUE(s.viewer->hud->menu_open);
        const std::string& message = s.menu().settings_menu.message;
        if (page == Page::settings) {
            // rfind with position 0 looks at the very beginning only, so the result 0 means that
            // the message starts with the translated text. The text filled with an empty reason
            // serves as that beginning, and a longer message proves that a reason follows.
            EXPECT_EQ(message.rfind(tavro::ui::tr("menu.start_failed", {""}), 0), 0u) << message;
            EXPECT_GT(message.size(), tavro::ui::tr("menu.start_failed", {""}).size()) << "with its reason";
        } else {
            EXPECT_TRUE(message.empty());
        }
        EXPECT_TRUE(s.viewer->quit_asked) << "the quit after the failure is handled";
    }
    MenuScreen unknown;
    unknown.menu().page = Page::settings;
    // This event leads to no start and to no error of its own. The page is then expected to show
    // the not_found error "nothing started", worded through the same error_text call.
    unknown.apply({mm::event_of(15)});
    EXPECT_EQ(unknown.menu().settings_menu.message,
              tavro::ui::tr(
                  "menu.start_failed",
                  {tavro::ui::error_text({halvkit::core::ErrorKind::not_found, "nothing started"}, "menu")}));
}

TEST(MenuStarts, ATutorialChapterIsRememberedWhenItsEventAsks) {
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember);
        MenuScreen s;
        // Chapter 1 differs from the event's 3 and from the menu's 0, so each outcome can be told
        // apart: remembered gives 3 in both places, otherwise the settings keep 1.
        s.viewer->settings.tutorial_chapter = 1;
        MenuEvent event = start_game(Sample::get().scenario());
        event.chapter = 3;
        event.remember_chapter = remember;
        s.apply({event});
        EXPECT_EQ(s.viewer->settings.tutorial_chapter, remember ? 3 : 1);
        // The 1 above went straight into the settings without load_options, so the menu's own copy
        // still stands at 0 when nothing is remembered.
        EXPECT_EQ(s.menu().tutorial_chapter, remember ? 3 : 0);
        EXPECT_TRUE(s.orders.empty()) << "no name, no renaming";
    }
}

// A scenario's setup is remembered only when its rules are the player's
// and differ from those kept; the game starts with them either way.
TEST(MenuStarts, AScenarioSetupIsKeptUnlessTheScenarioBringsItsRules) {
    for (const bool own_rules : {false, true}) {
        SCOPED_TRACE(own_rules);
        MenuScreen s;
        const EndlessSetup kept = s.viewer->settings.scenario_setup;
        MenuEvent event = start_game(Sample::get().scenario());
        EndlessSetup setup = kept;
        // Picks a refund that surely differs from the kept one: 0 becomes 1, and any other value
        // becomes 0. The same trick makes the changed setup in the endless test below.
        setup.rules.refund = setup.rules.refund == 0 ? 1 : 0;
        event.setup = setup;
        event.own_rules = own_rules;
        s.apply({event});
        EXPECT_FALSE(s.viewer->hud->menu_open);
        // The running simulation has the event's refund in both rounds. What own_rules decides is
        // checked in the next line: whether the settings take the rules over or stay with the kept
        // ones.
        EXPECT_EQ(s.viewer->state->simulation.rules.refund, setup.rules.refund);
        EXPECT_EQ(s.viewer->settings.scenario_setup.rules, own_rules ? kept.rules : setup.rules);
    }
}

// The game screen writes its player id into settings.cfg when it is made;
// a start leaves that file as it is unless the setup changed.
TEST(MenuStarts, AnEndlessGameRewritesTheSettingsOnlyForAChangedSetup) {
    MenuScreen s;
    // Read after the screen was made, because making it writes the file already. An earlier
    // reading would differ from the later one even if the start wrote nothing.
    const std::string made = s.data.read("settings.cfg");
    MenuEvent same = mm::event_of(3);
    same.level = 1;
    same.banner = 2;
    // Exactly the setup that the settings hold, so there is no change to save although a new game
    // starts.
    same.setup = s.viewer->settings.endless_setup;
    s.apply({same});
    ASSERT_FALSE(s.viewer->hud->menu_open) << s.log;
    EXPECT_NE(s.log.find("menu: started a new endless game"), std::string::npos) << s.log;
    EXPECT_EQ(s.data.read("settings.cfg"), made) << "the remembered setup writes nothing";

    MenuScreen changed;
    const std::string before = changed.data.read("settings.cfg");
    MenuEvent other = mm::event_of(3);
    EndlessSetup setup = changed.viewer->settings.endless_setup;
    setup.rules.refund = setup.rules.refund == 0 ? 1 : 0;
    other.setup = setup;
    changed.apply({other});
    ASSERT_FALSE(changed.viewer->hud->menu_open) << changed.log;
    EXPECT_EQ(changed.viewer->settings.endless_setup, setup);
    EXPECT_NE(changed.data.read("settings.cfg"), before) << "the changed setup is written";
}

TEST(MenuStarts, ASavegameSlotLoadsItsFile) {
    MenuScreen s;
    // The running sample game is saved first, so that slot 2 has a real file to load.
    ASSERT_TRUE(s.viewer->save_slot(2, "Bay").ok());
    const fs::path slot = tavro::app::slot_file(s.viewer->save_folder(), 2);
    ASSERT_TRUE(fs::exists(slot));
    MenuEvent event = mm::event_of(5);
    event.slot = 2;
    s.apply({event});
    EXPECT_FALSE(s.viewer->hud->menu_open) << s.log;
    EXPECT_EQ(s.viewer->options.game_file, slot);
    MenuScreen last;
    // This screen has saved nothing, so the request for the last game finds none and the menu has
    // to stay open.
    last.apply({mm::event_of(6)});
    EXPECT_TRUE(last.viewer->hud->menu_open) << "no last game to load";
}

TEST(MenuEvents, TheModsPageGetsItsModelWithTheMessage) {
    MenuScreen s;
    // An old message is planted so that the check below proves it was cleared, and not merely that
    // none was ever set.
    s.menu().mods.message = "old";
    s.apply({mm::event_of(10)});
    EXPECT_EQ(s.menu().mods.entries, s.viewer->mods_model().entries);
    EXPECT_TRUE(s.menu().mods.message.empty());
    MenuEvent toggle = mm::event_of(11);
    toggle.name = "demo";
    s.apply({toggle});
    EXPECT_NE(
        std::find(s.viewer->settings.disabled_mods.begin(), s.viewer->settings.disabled_mods.end(), "demo"),
        s.viewer->settings.disabled_mods.end());
    EXPECT_EQ(s.menu().mods.entries, s.viewer->mods_model().entries);
    EXPECT_TRUE(s.viewer->hud->menu_open);
}

TEST(MenuEvents, TheEditorOpensOnANewSeaWorldAndStopsTheEvents) {
    MenuScreen s;
    // Without confirm a quit would end running at once, so running staying true proves that the
    // event after the editor was dropped.
    s.viewer->options.confirm = false;
    s.apply({mm::event_of(13), mm::event_of(0)});
    ASSERT_TRUE(s.viewer->editor_session.has_value()) << s.log;
    EXPECT_EQ(s.viewer->state->world.width, 500u);
    EXPECT_EQ(s.viewer->state->world.height, 350u);
    EXPECT_TRUE(s.viewer->running) << "the quit after it is dropped";
}

TEST(MenuEvents, TheUpdateButtonClearsTheOfferAndTheMultiplayerMenuStops) {
    MenuScreen s;
    s.menu().update.message = "offer";
    s.apply({mm::event_of(14)});
    EXPECT_TRUE(s.menu().update.message.empty());
    s.viewer->options.confirm = false;
    s.apply({mm::event_of(8), mm::event_of(0)});
    EXPECT_TRUE(s.viewer->running) << "the events after the multiplayer menu are dropped";
    EXPECT_EQ(s.menu().page, Page::main) << "the main page stays";
    // The multiplayer button leads to the multiplayer menu's browse page.
    s.viewer->hud->multiplayer_menu = std::make_unique<tavro::app::MultiplayerMenu>();
    // The menu is moved to its lobby first. The browse page found at the end must then come from
    // the event and not from the page the menu happened to be on.
    s.viewer->hud->multiplayer_menu->show_lobby();
    s.apply({mm::event_of(8)});
    EXPECT_TRUE(s.viewer->hud->multiplayer_shown());
    EXPECT_EQ(s.viewer->hud->multiplayer_menu->page, tavro::app::MultiplayerMenu::Page::browse);
}

// The slots reach the menu when they changed or the menu is another one,
// else the menu keeps what it has.
TEST(MenuEvents, TheSlotsAreCopiedOnlyWhenTheyChanged) {
    MenuScreen s;
    s.viewer->slots.set(1, "Harbour", 1);
    s.apply({});
    EXPECT_EQ(s.menu().slots.names, s.viewer->slots.names);
    // Emptying the menu's copy by hand makes a later copy visible: as long as the generation is
    // the same, apply_menu() has to leave the copy empty.
    s.menu().slots = tavro::app::SaveSlots{};
    s.apply({});
    EXPECT_NE(s.menu().slots.names, s.viewer->slots.names) << "unchanged: not copied again";
    // Raising the generation alone is enough for a new copy, although no slot name changed. Code
    // that changes the slots has to raise it, or the menu goes on showing the old names.
    ++s.viewer->slot_generation;
    s.apply({});
    EXPECT_EQ(s.menu().slots.names, s.viewer->slots.names);
    // Now the generation stays and the menu object is another one, which is the second reason to
    // copy.
    mm::give_main_menu(*s.viewer->hud);
    s.apply({});
    EXPECT_EQ(s.menu().slots.names, s.viewer->slots.names) << "a new menu gets them";
}

TEST(MenuFilling, TheOptionsAndThePackagesReachTheMenu) {
    MenuScreen s;
    s.data.write("settings.cfg", "player_name = Ann\ntutorial_chapter = 2\n");
    s.viewer->load_options();
    const MainMenu& menu = s.menu();
    EXPECT_EQ(menu.player_name, "Ann");
    EXPECT_EQ(menu.tutorial_chapter, 2);
    EXPECT_EQ(menu.scores_folder, s.data.path / "scores");
    EXPECT_EQ(menu.progress_file, s.data.path / "progress.cfg");
    EXPECT_EQ(menu.own_folder, s.viewer->own_scenario_folder());
    EXPECT_EQ(menu.endless_setup, s.viewer->settings.endless_setup);
    EXPECT_EQ(menu.slots.names, s.viewer->slots.names);

    tavro::assets::PackageScenario scenario;
    scenario.id = "demo:bay";
    s.viewer->package_scenarios = {scenario};
    // Both lists hold a scenario that no package in this test brings. If the reload replaced the
    // viewer's list alone, the menu's would keep its one entry and the sizes would differ.
    s.menu().package_scenarios = s.viewer->package_scenarios;
    testing::internal::CaptureStderr();
    s.viewer->reload_mods(false);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.menu().package_scenarios.size(), s.viewer->package_scenarios.size())
        << "the reloaded list replaces the menu's";
}

// The settings page of the multiplayer menu previews the multiplayer games'
// worlds: without the single-player file of the first kind only the main
// menu's previews fail.
TEST(MenuFilling, TheMultiplayerMenuPreviewsFromTheMultiplayerFiles) {
    // The test deletes a scenario file, so it works on a copy of its own and leaves the sample
    // that other tests share whole.
    tavro_test::viewer::SampleCopy copy;
    MenuScreen s;
    // Set before load_options(), so that the preview makers checked below read from the copy and
    // not from the shared sample.
    s.viewer->directory = copy.directory;
    s.viewer->hud->multiplayer_menu = std::make_unique<tavro::app::MultiplayerMenu>();
    s.viewer->load_options();
    const tavro::app::PreviewMaker& single = s.menu().settings_menu.preview_maker;
    const tavro::app::PreviewMaker& multiple = s.viewer->hud->multiplayer_menu->settings_menu.preview_maker;
    ASSERT_TRUE(single && multiple);
    fs::remove(
        *halvkit::core::find_case_insensitive(copy.root, halvwrite::endless_scenario_path(1, 0, false)));
    EndlessSetup setup = EndlessSetup::defaults(SetupScope::endless);
    // The seed has to choose the variant whose file was removed above. With a seed that leads to
    // another variant the single-player preview could still find its file and succeed.
    setup.world_seed = 3;  // variant 0
    // The flag stays false throughout, so the failure expected next cannot be a cancelled preview.
    const auto cancel = std::make_shared<const std::atomic<bool>>(false);
    EXPECT_FALSE(single(setup, 1, cancel).ok());
    const auto previewed = multiple(setup, 1, cancel);
    EXPECT_TRUE(previewed.ok()) << previewed.error().message;
}

}  // namespace map_viewer_menu_cases
