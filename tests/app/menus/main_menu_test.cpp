/*
 * Drives a main menu built over small layouts with clicks, wheel steps, keys and typed text, and
 * checks the events it returns and the state it leaves in its public fields. Tests often set a
 * page and its data directly instead of clicking their way there. Order matters in two places:
 * drawing refreshes the list rows and arrows, so it comes before their gadget states are read, and
 * a form has to be laid out before a widget's centre can be looked up. Each test builds its own
 * fixture, and those that need scenario files write them to a temporary folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/menus/main_menu.h"
#include "assets/campaign_progress.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/menus/menu_fixture.h"
#include "tests/support/temp_folder.h"
#include "ui/catalogue.h"

namespace main_menu_cases {

namespace ta = tavro::assets;
namespace mm = tavro_test::main_menu;
using tavro::app::MainMenu;
using tavro::app::MenuEvent;
using tavro::app::MenuScenario;
using tavro::app::SetupScope;
using tavro::ui::MouseButton;
using Kind = MenuEvent::Kind;
using Page = MainMenu::Page;

// An empty set of fonts is enough for drawing here, as the tests look at states, texts and the
// number of items, not at pixels.
const tavro::ui::Fonts kNoFonts{};

// Keeps the order and the count, so one comparison with a list of kinds also catches an extra or a
// missing event.
std::vector<Kind> kinds_of(const std::vector<MenuEvent>& events) {
    std::vector<Kind> kinds;
    for (const MenuEvent& e : events) kinds.push_back(e.kind);
    return kinds;
}

// A list row that can be played. Its one file is just a name; no test here writes a file called
// that.
MenuScenario entry(std::string name, std::uint32_t ranking) {
    MenuScenario e;
    e.name = std::move(name);
    e.ranking = ranking;
    e.files.push_back({255, "scenario.szs"});
    return e;
}

MenuScenario heading(std::string name) {
    MenuScenario e;
    e.name = std::move(name);
    e.heading = true;
    return e;
}

// Clicks a form's widget by its id; none when the form lacks it.
std::vector<MenuEvent> click_widget(MainMenu& menu, const tavro::ui::Form& form, std::int32_t id) {
    const std::optional<mm::Point> p = mm::widget_point(form, id);
    // An ASSERT would not compile in a function that returns a value, so a missing widget is
    // recorded as a failure here and the next line leaves before the empty optional is read.
    EXPECT_TRUE(p.has_value()) << "widget " << id;
    if (!p) return {};
    return mm::click(menu, *p);
}

// Gadget ids do not stand for fixed actions. With the display button present it takes 30004 and
// the later actions move on by one, so 30006 means quit without it and the second video with it.
TEST(MainMenuMainPage, TheBaseGadgetsShiftWithTheDisplayButton) {
    const struct {
        bool display_button;
        std::int32_t gadget;
        std::optional<Kind> kind;
    } cases[] = {
        {false, 30003, Kind::multiplayer},  {false, 30004, Kind::first_video},
        {false, 30005, Kind::second_video}, {false, 30006, Kind::quit},
        {true, 30003, Kind::multiplayer},   {true, 30004, Kind::display},
        {true, 30005, Kind::first_video},   {true, 30006, Kind::second_video},
        {true, 30007, Kind::quit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.display_button << " " << c.gadget);
        mm::MenuFixture f(c.display_button);
        EXPECT_EQ(f.menu->has_display_button, c.display_button);
        const std::vector<MenuEvent> events = mm::click(*f.menu, mm::base_button(c.gadget));
        // The size must hold before the first event is read, so a failure ends the test here.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, *c.kind);
        EXPECT_EQ(f.menu->page, Page::main);
    }
}

TEST(MainMenuMainPage, TheGamesButtonNeedsTheHostLayout) {
    mm::MenuFixture f;
    // Changing to the games page is the menu's own affair: the page field changes and the caller
    // gets no event.
    EXPECT_TRUE(mm::click(*f.menu, mm::base_button(30002)).empty());
    EXPECT_EQ(f.menu->page, Page::games);
    EXPECT_EQ(f.menu->mark_sprite, mm::kMarkSprite) << "the first mark's sprite";
    EXPECT_TRUE(f.menu->games_panel->selected(31002)) << "the scenario list is chosen";

    // The two missing layouts are those of the games page and of the colour page.
    MainMenu without(f.directory, &f.texts, mm::base_layout(false), std::nullopt, mm::mission_layout(),
                     std::nullopt);
    // With no host layout there is no first mark to take a sprite from, and the menu has 21
    // instead.
    EXPECT_EQ(without.mark_sprite, 21);
    EXPECT_TRUE(mm::click(without, mm::base_button(30002)).empty());
    EXPECT_EQ(without.page, Page::main);
    // The button refuses to open this page, so it is set by hand to reach the drawing and the
    // mouse handling with no panel behind them.
    without.page = Page::games;
    EXPECT_TRUE(without.draw(kNoFonts).empty()) << "a page without its layout draws nothing";
    EXPECT_TRUE(mm::click(without, mm::row_point(0)).empty());
}

TEST(MainMenuMainPage, TheOwnButtonsOpenTheirPages) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    // Leftovers of an earlier visit: a scrolled list, a selection and a message. Opening the page
    // has to clear all three.
    menu.mods.entries.resize(20);
    menu.mods.message = "done";
    menu.mods_menu.first_row = 9;
    menu.mods_menu.has_selection = true;
    // This point belongs to the menu's own form of buttons, not to a gadget; the column of base
    // gadgets starts at x 400 and ends at y 390.
    std::vector<MenuEvent> events = mm::click(menu, {104, 733});
    EXPECT_EQ(kinds_of(events), std::vector<Kind>{Kind::mods});
    EXPECT_EQ(menu.page, Page::mods);
    EXPECT_EQ(menu.mods_menu.first_row, 0u);
    EXPECT_FALSE(menu.mods_menu.has_selection);
    EXPECT_TRUE(menu.mods.message.empty());

    // Returns to the main page first, since the click before left the menu on the mods page, where
    // the form's buttons do not apply.
    menu.open();
    events = mm::click(menu, {272, 733});
    EXPECT_EQ(kinds_of(events), std::vector<Kind>{Kind::editor});
    EXPECT_EQ(menu.page, Page::main) << "the editor opens over the menu";

    menu.update.message = "failed";
    events = mm::click(menu, {920, 747});
    ASSERT_EQ(kinds_of(events), std::vector<Kind>{Kind::update_action});
    // Opening the page sends the event with no action in it, which sets it apart from a request
    // for a particular action.
    EXPECT_FALSE(events[0].update_action.has_value());
    EXPECT_EQ(menu.page, Page::updates);
    EXPECT_TRUE(menu.update.message.empty());
}

TEST(MainMenuMainPage, TheUpdateButtonNamesANewerVersion) {
    using Phase = tavro::app::Updater::Phase;
    const struct {
        Phase phase;
        const char* latest;
        bool offered;
    } cases[] = {{Phase::available, "1.4", true},
                 {Phase::downloading, "1.4", true},
                 {Phase::installed, "1.4", true},
                 {Phase::idle, "1.4", false},
                 // The previous version brought back: nothing newer to name.
                 {Phase::installed, "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.phase));
        mm::MenuFixture f;
        f.menu->update.status.phase = c.phase;
        f.menu->update.status.latest = c.latest;
        // Drawing fills the form of buttons from the update status, so it has to come before the
        // widgets are read.
        const std::vector<tavro::ui::DrawItem> items = f.menu->draw(kNoFonts);
        ASSERT_EQ(f.menu->buttons.widgets.size(), 3u);
        const tavro::ui::Form::Widget& button = f.menu->buttons.widgets[2];
        EXPECT_EQ(button.id, 3);
        // The text and the lit state follow different rules. Installed with an empty version is
        // lit but keeps the plain text, while idle with "1.4" has a version to name and is neither
        // lit nor renamed.
        EXPECT_EQ(button.text, c.offered && *c.latest != '\0'
                                   ? tavro::ui::tr("menu.update_available", {"1.4"})
                                   : tavro::ui::tr("menu.updates"));
        EXPECT_EQ(button.on, c.offered);
        EXPECT_EQ(f.menu->buttons.widgets[0].text, tavro::ui::tr("menu.mods"));
        EXPECT_EQ(f.menu->buttons.widgets[1].text, tavro::ui::tr("menu.editor"));
        EXPECT_GT(items.size(), f.menu->main_panel->draw(kNoFonts).size()) << "the buttons after the panel";
    }
}

// These points do react to the left button: without a display button 30006 quits, and 31005 goes
// back to the main page. The right button has to leave page, banner and events alone on all of
// them.
TEST(MainMenuPages, RightClicksOnTheLayoutPagesDoNothing) {
    const struct {
        Page page;
        mm::Point at;
    } cases[] = {
        {Page::main, mm::base_button(30006)},  {Page::main, {104, 733}},
        {Page::games, mm::host_button(31005)}, {Page::mission, mm::mission_button(32002)},
        {Page::colour, mm::flag_point(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        mm::MenuFixture f;
        f.menu->page = c.page;
        // Gives the list one entry, so the default selection has something to stand on while the
        // mission page is shown.
        f.menu->scenarios = {entry("Bay", 1)};
        EXPECT_TRUE(mm::click(*f.menu, c.at, MouseButton::right).empty());
        EXPECT_EQ(f.menu->page, c.page);
        EXPECT_EQ(f.menu->banner, 0);
    }
}

// Twenty slots over fourteen rows leave 20 - 14 = 6 as the greatest first row, the limit the
// numbers below keep returning to.
TEST(MainMenuGamesPage, TwentySlotsScrollByArrowsAndWheel) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    // Names, human counts and metas are parallel lists with one element per slot, so all three get
    // the same length.
    menu.slots.names.assign(20, "Game");
    menu.slots.humans.assign(20, 1);
    menu.slots.metas.assign(20, std::nullopt);
    menu.page = Page::games;
    mm::click(menu, mm::host_button(31003));
    ASSERT_EQ(menu.list_mode, 1);
    // The arrows' visibility is worked out while drawing, so the menu is drawn before it is read.
    // The same draw also pulls a first row that lies too far down back into range.
    const auto arrows = [&menu] {
        menu.draw(kNoFonts);
        return std::array<bool, 2>{mm::shown(*menu.games_panel, 31011), mm::shown(*menu.games_panel, 31012)};
    };
    EXPECT_EQ(arrows(), (std::array<bool, 2>{false, true}));
    // The arrow moves by a whole page without looking at the end of the list: 0 + 14 = 14 stands
    // until the next draw brings it to 6.
    mm::click(menu, mm::host_button(31012));
    EXPECT_EQ(menu.list_top, 14u);
    EXPECT_EQ(arrows(), (std::array<bool, 2>{true, false}));
    EXPECT_EQ(menu.list_top, 6u) << "clamped at the refresh";
    EXPECT_TRUE(mm::shown(*menu.games_panel, 31021 + 13)) << "the last row shows slot 19";
    EXPECT_TRUE(menu.wheel(1));
    EXPECT_EQ(menu.list_top, 5u);
    EXPECT_EQ(arrows(), (std::array<bool, 2>{true, true}));
    // The wheel clamps at once, unlike the arrow: a hundred steps down from 5 give 6 with no draw
    // between. Negative steps go down the list.
    EXPECT_TRUE(menu.wheel(-100));
    EXPECT_EQ(menu.list_top, 6u);
    EXPECT_TRUE(menu.wheel(100));
    EXPECT_EQ(menu.list_top, 0u);
    // One step down from 0 gives 1, a middle position with rows hidden on both sides, so both
    // arrows show.
    EXPECT_TRUE(menu.wheel(-1));
    EXPECT_EQ(arrows(), (std::array<bool, 2>{true, true}));
    // A page up from 1 would be -13, so this checks the lower limit and not just a plain step.
    mm::click(menu, mm::host_button(31011));
    EXPECT_EQ(menu.list_top, 0u) << "the arrow up stops at the first row";
    // The smallest 32-bit number has no positive counterpart in 32 bits, so turning the step round
    // or adding it must not be done in that width.
    EXPECT_TRUE(menu.wheel(INT32_MIN));
    EXPECT_EQ(menu.list_top, 6u);
    EXPECT_TRUE(menu.wheel(INT32_MAX));
    EXPECT_EQ(menu.list_top, 0u);
    mm::click(menu, mm::host_button(31002));
    EXPECT_EQ(menu.list_mode, 0);
    EXPECT_EQ(menu.list_top, 0u);
}

TEST(MainMenuGamesPage, SavegameRowsShowNamesAndPlayTimes) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    // The empty name is an unused slot: it keeps its row, shown as a dash, so that the row numbers
    // still match the slot numbers.
    menu.slots.names = {"lastgame", "", "Bay", "Cove"};
    menu.slots.humans.assign(4, 1);
    menu.slots.metas.assign(4, std::nullopt);
    tavro::sim::SaveMeta played;
    // Game time counts milliseconds: 125 minutes are 7500000, shown as 2 hours and 05 minutes with
    // the minutes padded to two digits.
    played.game_time = (2 * 60 + 5) * 60000;
    menu.slots.metas[2] = played;
    // Slot 2 already holds its own copy, so the flag set now reaches slot 3 alone.
    played.edited = true;
    menu.slots.metas[3] = played;
    menu.page = Page::games;
    menu.list_mode = 1;
    menu.draw(kNoFonts);
    const tavro::ui::Panel& panel = *menu.games_panel;
    EXPECT_EQ(mm::gadget_state(panel, 31021)->text, "lastgame");
    EXPECT_EQ(mm::gadget_state(panel, 31022)->text, "-");
    EXPECT_EQ(mm::gadget_state(panel, 31023)->text, "Bay  (" + tavro::ui::tr("save.time", {"2", "05"}) + ")");
    EXPECT_EQ(mm::gadget_state(panel, 31024)->text,
              "Cove  (" + tavro::ui::tr("save.time", {"2", "05"}) + tavro::ui::tr("save.edited") + ")");
    // The first row past the four slots is hidden, not shown with a dash as the empty slot is.
    EXPECT_FALSE(mm::shown(panel, 31025));
    for (std::int32_t r = 0; r < 14; ++r) {
        EXPECT_FALSE(mm::shown(panel, 31041 + r)) << "no marks on savegames";
        EXPECT_FALSE(mm::shown(panel, 31061 + r));
    }
    EXPECT_TRUE(mm::gadget_state(panel, 31021)->fit);

    EXPECT_TRUE(mm::click(menu, mm::row_point(1)).empty()) << "an empty slot";
    std::vector<MenuEvent> events = mm::click(menu, mm::row_point(2));
    ASSERT_EQ(kinds_of(events), std::vector<Kind>{Kind::load_slot});
    // The event carries the slot's index, which equals the row here because the list is not
    // scrolled.
    EXPECT_EQ(events[0].slot, 2u);
    EXPECT_TRUE(mm::click(menu, mm::row_point(6)).empty()) << "beyond the slots";
    events = mm::click(menu, mm::host_button(31004));
    EXPECT_EQ(kinds_of(events), std::vector<Kind>{Kind::load_last_game});
    EXPECT_EQ(menu.page, Page::games);
    mm::click(menu, mm::host_button(31005));
    EXPECT_EQ(menu.page, Page::main);
}

TEST(MainMenuGamesPage, HeadingsHaveNoMarkAndNoEffect) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    // The rankings cover three cases: 1 picks the mark one after the first, 255 means no ranking
    // and hides the mark, and 9 is held at four after the first, 300 + 4 = 304.
    menu.scenarios = {heading("--Scenarios--"), entry("Bay", 1), entry("Cove", 255), entry("Reef", 9)};
    menu.page = Page::games;
    menu.draw(kNoFonts);
    const tavro::ui::Panel& panel = *menu.games_panel;
    EXPECT_EQ(mm::gadget_state(panel, 31021)->text, "--Scenarios--");
    EXPECT_FALSE(mm::shown(panel, 31041));
    EXPECT_TRUE(mm::shown(panel, 31042));
    EXPECT_EQ(mm::gadget_state(panel, 31042)->graphic, (std::array<std::int32_t, 2>{mm::kMarkSprite + 1, 0}));
    EXPECT_FALSE(mm::shown(panel, 31043)) << "no ranking";
    EXPECT_EQ(mm::gadget_state(panel, 31044)->graphic, (std::array<std::int32_t, 2>{mm::kMarkSprite + 4, 0}))
        << "the fifth mark at most";
    // Four rows fit into fourteen, so neither arrow has anything to scroll to.
    EXPECT_FALSE(mm::shown(panel, 31011));
    EXPECT_FALSE(mm::shown(panel, 31012));

    EXPECT_TRUE(mm::click(menu, mm::row_point(0)).empty());
    EXPECT_EQ(menu.page, Page::games) << "a heading cannot be played";
    EXPECT_TRUE(mm::click(menu, mm::row_point(2)).empty());
    EXPECT_EQ(menu.page, Page::mission);
    // The selection is an index into the whole list with headings counted, so the third row is 2
    // and not 1.
    EXPECT_EQ(menu.selected, 2u);

    MainMenu without(f.directory, &f.texts, mm::base_layout(false), mm::host_layout(), std::nullopt,
                     std::nullopt);
    without.scenarios = menu.scenarios;
    without.page = Page::games;
    mm::click(without, mm::row_point(1));
    EXPECT_EQ(without.page, Page::games) << "no mission page to go to";
}

// An installation with scenario files of the given missions, and the
// user's progress and own scenario folder beside it.
struct Installation {
    // Declared before the two paths, since members are initialised in the order of their
    // declaration and both are made from this folder's path.
    tavro_test::TempFolder folder{"main_menu_lists"};
    std::filesystem::path szenes = folder.path / "Szenes";
    std::filesystem::path own = folder.path / "own";

    Installation() {
        std::filesystem::create_directories(szenes);
        std::filesystem::create_directories(own);
    }

    // Writes a scenario file whose header carries the mission number. That number, not the file
    // name, decides below whether the list shows it.
    void scenario(const std::string& file, std::uint32_t mission) const {
        tavro_test::menu::write_scenario(szenes / file, "", tavro_test::menu::header_of(mission));
    }

    // The names in list order, headings included, so a comparison checks grouping and sorting
    // along with the choice of entries.
    std::vector<std::string> names(const MainMenu& menu) const {
        std::vector<std::string> shown;
        for (const MenuScenario& e : menu.scenarios) shown.push_back(e.name);
        return shown;
    }
};

// The missions are 0, 2, 3, 4, 17 and 18. Progress governs those from 2 to 17: at 2 only Alpha is
// open, at 4 Beta and Gamma join it, and Kappa with 17 stays hidden in both. Missions 0 and 18 are
// listed whatever the progress. Tutor leads the list, so the order follows the mission numbers and
// not the names.
TEST(MainMenuLists, ProgressHidesTheNumberedScenariosNotYetOpen) {
    Installation install;
    install.scenario("Alpha.szs", 2);
    install.scenario("Beta.szs", 3);
    install.scenario("Gamma.szs", 4);
    install.scenario("Kappa.szs", 17);
    install.scenario("Omega.szs", 18);
    install.scenario("Tutor.szs", 0);
    mm::MenuFixture f;
    // The menu already exists at this point and still finds the files, since it reads the
    // fixture's own directory when it loads.
    f.directory.root = install.folder.path;
    MainMenu& menu = *f.menu;
    menu.load_scenarios();
    EXPECT_EQ(install.names(menu), (std::vector<std::string>{"--Missions--", "Tutor", "Alpha", "Omega"}));
    EXPECT_EQ(menu.progress.numbered, 2u) << "no progress file";

    menu.progress_file = install.folder.path / "progress.cfg";
    ta::CampaignProgress progress;
    progress.numbered = 4;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the list is loaded again.
    std::ofstream(menu.progress_file) << ta::write_progress(progress);
    menu.load_scenarios();
    EXPECT_EQ(install.names(menu),
              (std::vector<std::string>{"--Missions--", "Tutor", "Alpha", "Beta", "Gamma", "Omega"}));

    mm::MenuFixture no_texts(false, false);
    no_texts.directory.root = install.folder.path;
    no_texts.menu->load_scenarios();
    EXPECT_TRUE(no_texts.menu->scenarios.empty()) << "nothing without Halvoria's texts";
}

TEST(MainMenuLists, TheLeftOutWarningComesOncePerChange) {
    Installation install;
    install.scenario("Alpha.szs", 2);
    // The name differs from Alpha.szs in case alone and still counts as the same. The clash of
    // names is what gets reported, though the content is no savegame either.
    std::ofstream(install.own / "alpha.tavro") << "not a savegame";
    mm::MenuFixture f;
    f.directory.root = install.folder.path;
    MainMenu& menu = *f.menu;
    menu.own_folder = install.own;
    // Returns what a single load writes to the error stream, so each expectation judges its own
    // load and not the ones before.
    const auto load = [&menu] {
        testing::internal::CaptureStderr();
        menu.load_scenarios();
        return testing::internal::GetCapturedStderr();
    };
    const std::string warning =
        "warning: own scenario \"alpha\" left out: the list has a scenario of that name already\n";
    EXPECT_EQ(load(), warning);
    EXPECT_EQ(menu.reported_left_out, std::vector<std::string>{"alpha"});
    EXPECT_EQ(load(), "") << "the same set again";
    // Once the file is gone the remembered set empties, so the same clash is news again when the
    // file returns and the warning is repeated.
    std::filesystem::remove(install.own / "alpha.tavro");
    EXPECT_EQ(load(), "");
    EXPECT_TRUE(menu.reported_left_out.empty()) << "forgotten once gone";
    std::ofstream(install.own / "alpha.tavro") << "not a savegame";
    EXPECT_EQ(load(), warning);
}

TEST(MainMenuSettingsPage, AnEndlessStartKeepsTheSeedInTheEventOnly) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    tavro::app::EndlessSetup setup = tavro::app::EndlessSetup::defaults(SetupScope::endless);
    setup.world_seed = 1234;
    menu.settings_menu.open(setup, SetupScope::endless, tavro::app::GameSettingsMenu::Mode::start);
    menu.page = Page::settings;
    // The choice becomes the event's level, and the banner and name set here travel with it.
    menu.choice = 2;
    menu.banner = 9;
    menu.player_name = "Ann";
    // Fills the form, without which the start button could not be found by its id.
    menu.settings_menu.layout();
    std::vector<MenuEvent> events =
        click_widget(menu, menu.settings_menu.form, tavro::app::GameSettingsMenu::kStart);
    ASSERT_EQ(kinds_of(events), std::vector<Kind>{Kind::new_endless_game});
    const MenuEvent& e = events[0];
    EXPECT_EQ(e.level, 2);
    EXPECT_EQ(e.banner, 9);
    EXPECT_EQ(e.name, "Ann");
    ASSERT_TRUE(e.setup.has_value());
    EXPECT_EQ(e.setup->world_seed, 1234u);
    EXPECT_TRUE(same_setup(*e.setup, setup, SetupScope::endless));
    // The menu's remembered setup stays without the seed, so a seed entered for this game does not
    // settle the next one.
    EXPECT_EQ(menu.endless_setup.world_seed, 0u);
    EXPECT_EQ(menu.page, Page::settings) << "the game screen hides the menu";

    // The marker for no choice must not leak into the event as a level; it becomes 0.
    menu.choice = MainMenu::kNoChoice;
    events = click_widget(menu, menu.settings_menu.form, tavro::app::GameSettingsMenu::kStart);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, 0);
}

// The chosen number picks the part of the campaign: 1 gives the second part, "pk:b", and no choice
// gives the first. A choice of 5 lies past the two parts, so the part's name stays empty while the
// level still goes out as 5.
TEST(MainMenuSettingsPage, AScenarioStartCarriesItsPackageCampaignPart) {
    const struct {
        std::uint8_t choice;
        bool own_rules;
        std::uint8_t level;
        std::string package_scenario;
    } cases[] = {
        {1, false, 1, "pk:b"},
        {MainMenu::kNoChoice, false, 0, "pk:a"},
        {5, true, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        mm::MenuFixture f;
        MainMenu& menu = *f.menu;
        MenuScenario campaign = entry("Campaign", 1);
        campaign.package_campaign = "pk:camp";
        campaign.parts = {{"pk:a", ""}, {"pk:b", ""}};
        menu.scenarios = {heading("--Mods--"), campaign};
        // Entry 0 is a heading, so the campaign sits at index 1.
        menu.selected = 1;
        menu.choice = c.choice;
        menu.player_name = "Ann";
        menu.scenario_has_rules = c.own_rules;
        tavro::app::EndlessSetup setup = tavro::app::EndlessSetup::defaults(SetupScope::scenario);
        setup.world_seed = 99;
        // Taken before the start, to tell afterwards whether the menu's remembered setup was
        // changed.
        const tavro::app::EndlessSetup kept = menu.scenario_setup;
        menu.settings_menu.open(setup, SetupScope::scenario, tavro::app::GameSettingsMenu::Mode::start);
        menu.page = Page::settings;
        menu.settings_menu.layout();
        const std::vector<MenuEvent> events =
            click_widget(menu, menu.settings_menu.form, tavro::app::GameSettingsMenu::kStart);
        ASSERT_EQ(kinds_of(events), std::vector<Kind>{Kind::start_game});
        const MenuEvent& e = events[0];
        EXPECT_EQ(e.name, "Ann");
        ASSERT_TRUE(e.setup.has_value());
        EXPECT_EQ(e.setup->world_seed, 99u);
        EXPECT_EQ(e.own_rules, c.own_rules);
        EXPECT_EQ(e.level, c.level);
        EXPECT_EQ(e.package_campaign, "pk:camp");
        EXPECT_EQ(e.package_scenario, c.package_scenario);
        EXPECT_FALSE(e.remember_chapter);
        // Unlike an endless start, this one remembers the setup together with its seed, 99, unless
        // the scenario brought its own rules.
        EXPECT_EQ(menu.scenario_setup.world_seed, c.own_rules ? kept.world_seed : 99u)
            << "a scenario's own rules are not remembered";
    }
}

TEST(MainMenuSettingsPage, APackageScenarioStartNamesIt) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    MenuScenario scenario = entry("Isle", 2);
    scenario.package_scenario = "pk:isle";
    // The default selection is already the first entry, so a list of one needs no click before the
    // start.
    menu.scenarios = {scenario};
    menu.settings_menu.open(menu.scenario_setup, SetupScope::scenario,
                            tavro::app::GameSettingsMenu::Mode::start);
    menu.page = Page::settings;
    menu.settings_menu.layout();
    const std::vector<MenuEvent> events =
        click_widget(menu, menu.settings_menu.form, tavro::app::GameSettingsMenu::kStart);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].package_scenario, "pk:isle");
    EXPECT_TRUE(events[0].package_campaign.empty());
    EXPECT_EQ(events[0].level, 0);

    // Past the end of a list of one. The start still gives its event, with the file and package
    // names left empty instead of read from beyond the list.
    menu.selected = 5;
    menu.settings_menu.layout();
    const std::vector<MenuEvent> beyond =
        click_widget(menu, menu.settings_menu.form, tavro::app::GameSettingsMenu::kStart);
    ASSERT_EQ(beyond.size(), 1u);
    EXPECT_TRUE(beyond[0].file.empty()) << "no entry chosen";
    EXPECT_TRUE(beyond[0].package_scenario.empty());
}

// The settings page is left towards the page its scope came from: colour for endless, mission for
// a scenario. From a sub-page the first step back only returns to the settings' main page. The
// result is false just on the main page, where there is nothing to step out of.
TEST(MainMenuNavigation, BackStepsOutPageByPage) {
    const struct {
        Page from;
        SetupScope scope;
        bool settings_sub_page;
        bool result;
        Page to;
    } cases[] = {
        {Page::main, SetupScope::endless, false, false, Page::main},
        {Page::games, SetupScope::endless, false, true, Page::main},
        {Page::mods, SetupScope::endless, false, true, Page::main},
        {Page::updates, SetupScope::endless, false, true, Page::main},
        {Page::mission, SetupScope::endless, false, true, Page::games},
        {Page::colour, SetupScope::endless, false, true, Page::mission},
        {Page::settings, SetupScope::endless, false, true, Page::colour},
        {Page::settings, SetupScope::scenario, false, true, Page::mission},
        {Page::settings, SetupScope::endless, true, true, Page::settings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " " << static_cast<int>(c.scope) << " "
                                        << c.settings_sub_page);
        mm::MenuFixture f;
        MainMenu& menu = *f.menu;
        tavro::app::EndlessSetup setup = tavro::app::EndlessSetup::defaults(c.scope);
        setup.world_seed = 55;
        // Opened in all the cases, even those on other pages, so that a seed kept when it should
        // not be would show up below.
        menu.settings_menu.open(setup, c.scope, tavro::app::GameSettingsMenu::Mode::start);
        if (c.settings_sub_page) menu.settings_menu.page = tavro::app::GameSettingsMenu::kIslandPage;
        menu.page = c.from;
        menu.editing_name = true;
        EXPECT_EQ(menu.back(), c.result);
        EXPECT_EQ(menu.page, c.to);
        EXPECT_FALSE(menu.editing_name);
        // Leaving the settings stores the setup for its scope with the seed 55 in it, whereas an
        // endless start drops the seed. Steps from other pages or from a sub-page store nothing,
        // so both seeds stay 0.
        const bool left_settings = c.from == Page::settings && !c.settings_sub_page;
        EXPECT_EQ(menu.endless_setup.world_seed, left_settings && c.scope == SetupScope::endless ? 55u : 0u);
        EXPECT_EQ(menu.scenario_setup.world_seed,
                  left_settings && c.scope == SetupScope::scenario ? 55u : 0u);
        if (c.settings_sub_page) {
            EXPECT_EQ(menu.settings_menu.page, tavro::app::GameSettingsMenu::kMainPage);
        }
    }
}

TEST(MainMenuNavigation, TheSettingsPageSitsOnThePanelOfItsScope) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    menu.page = Page::settings;
    menu.settings_menu.open(menu.scenario_setup, SetupScope::scenario,
                            tavro::app::GameSettingsMenu::Mode::start);
    // Compares addresses, so it has to be the very panel of the mission page and not one that
    // looks the same.
    EXPECT_EQ(menu.panel(), &*menu.mission_panel);
    // Changing the scope is enough to change the panel underneath; the menu asks for it afresh and
    // keeps no copy from when the settings were opened.
    menu.settings_menu.scope = SetupScope::endless;
    EXPECT_EQ(menu.panel(), &*menu.colour_panel);
    EXPECT_FALSE(menu.draw(kNoFonts).empty());
    for (const Page page : {Page::main, Page::mods, Page::updates}) {
        menu.page = page;
        EXPECT_EQ(menu.panel(), &*menu.main_panel);
    }
    MainMenu without(f.directory, &f.texts, mm::base_layout(false), mm::host_layout(), mm::mission_layout(),
                     std::nullopt);
    without.page = Page::settings;
    EXPECT_EQ(without.panel(), nullptr);
    EXPECT_TRUE(without.draw(kNoFonts).empty()) << "the endless settings need the colour page's layout";
}

TEST(MainMenuNavigation, TheWheelScrollsTheListsAndTheText) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    menu.page = Page::mission;
    // The text can scroll between 0 and 5. Ten steps down stop at 5, two up give 3, and the
    // largest step up stops at 0 without overflowing.
    menu.text_max_scroll = 5;
    EXPECT_TRUE(menu.wheel(-10));
    EXPECT_EQ(menu.text_scroll, 5);
    EXPECT_TRUE(menu.wheel(2));
    EXPECT_EQ(menu.text_scroll, 3);
    EXPECT_TRUE(menu.wheel(INT32_MAX));
    EXPECT_EQ(menu.text_scroll, 0);
    menu.text_max_scroll = 0;
    // The wheel is taken on this page even when the text has nowhere to scroll, so the result
    // tells who handled it and not whether anything moved.
    EXPECT_TRUE(menu.wheel(-3));
    EXPECT_EQ(menu.text_scroll, 0);

    menu.page = Page::mods;
    menu.mods.entries.resize(15);
    // Fifteen entries with a greatest first row of 4 means that eleven rows are visible.
    EXPECT_TRUE(menu.wheel(-100));
    EXPECT_EQ(menu.mods_menu.first_row, 4u);
    EXPECT_TRUE(menu.wheel(1));
    EXPECT_EQ(menu.mods_menu.first_row, 3u);
    // The list shrinks while scrolled to row 3. The next wheel step brings the first row back to
    // 0, as three entries fit without scrolling.
    menu.mods.entries.resize(3);
    EXPECT_TRUE(menu.wheel(-1));
    EXPECT_EQ(menu.mods_menu.first_row, 0u);

    for (const Page page : {Page::main, Page::colour, Page::settings, Page::updates}) {
        menu.page = page;
        EXPECT_FALSE(menu.wheel(1)) << static_cast<int>(page);
    }
}

TEST(MainMenuEmbeddedPages, TheModsPageAsksForItsPackages) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    tavro::app::ModsModel::Entry on;
    on.id = "harbours";
    on.path = "/mods/harbours";
    on.name = "Harbours";
    // The copy keeps the name "Harbours", so the id and path are what tell the two entries apart
    // in the events.
    tavro::app::ModsModel::Entry received = on;
    received.id = "ships";
    received.path = "/cache/ships";
    received.state = tavro::app::ModsModel::Entry::received;
    received.adoptable = true;
    menu.mods.entries = {on, received};
    menu.page = Page::mods;
    using tavro::app::ModsMenu;
    menu.mods_menu.layout(menu.mods);
    std::vector<MenuEvent> events = click_widget(menu, menu.mods_menu.form, ModsMenu::kFirstCheck);
    ASSERT_EQ(kinds_of(events), std::vector<Kind>{Kind::toggle_mod});
    EXPECT_EQ(events[0].name, "harbours");
    EXPECT_EQ(events[0].file, std::filesystem::path("/mods/harbours"));

    // The form is laid out anew before the next widget is looked up, so that it matches the model
    // and the current selection.
    menu.mods_menu.layout(menu.mods);
    // Choosing the second row gives no event, but it is the selection that the adopt button then
    // acts on.
    EXPECT_TRUE(click_widget(menu, menu.mods_menu.form, ModsMenu::kFirstRow + 1).empty());
    menu.mods_menu.layout(menu.mods);
    events = click_widget(menu, menu.mods_menu.form, ModsMenu::kAdopt);
    ASSERT_EQ(kinds_of(events), std::vector<Kind>{Kind::adopt_mod});
    EXPECT_EQ(events[0].name, "ships");
    EXPECT_EQ(events[0].file, std::filesystem::path("/cache/ships"));

    menu.mods_menu.layout(menu.mods);
    // The page's back button is handled inside the menu: the page changes and the caller hears
    // nothing.
    EXPECT_TRUE(click_widget(menu, menu.mods_menu.form, ModsMenu::kBack).empty());
    EXPECT_EQ(menu.page, Page::main);
}

TEST(MainMenuEmbeddedPages, TheUpdatePageGoesBackItself) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    menu.page = Page::updates;
    menu.update_menu.layout(menu.update);
    // Widget 9 leads back to the main page, again without an event for the caller.
    EXPECT_TRUE(click_widget(menu, menu.update_menu.form, 9).empty());
    EXPECT_EQ(menu.page, Page::main);
}

TEST(MainMenuName, TypingAndKeysEditOnlyWhileTheNameIsEdited) {
    mm::MenuFixture f;
    MainMenu& menu = *f.menu;
    menu.player_name = "Bay";
    menu.type("Ann");
    EXPECT_FALSE(menu.key(13).has_value());
    EXPECT_EQ(menu.player_name, "Bay") << "not editing";

    menu.page = Page::colour;
    // Both flags are needed: the first lets typing through, the second makes the next typing start
    // a new name.
    menu.editing_name = menu.replace_name = true;
    menu.type("Ann");
    EXPECT_EQ(menu.player_name, "Ann") << "the first typing replaces the name";
    // The byte 0xFC is negative where char is signed, so the limit of 32 has to be applied to the
    // unsigned value or the letter would be dropped with the control byte.
    menu.type(std::string("o\x01") + "\xFC");
    EXPECT_EQ(menu.player_name, "Anno\xFC") << "bytes below 32 are dropped";
    // The name has 5 bytes by now, and 25 more would make 30; it is cut off at 19.
    menu.type(std::string(25, 'x'));
    EXPECT_EQ(menu.player_name.size(), 19u);
    EXPECT_FALSE(menu.key(8).has_value());
    EXPECT_EQ(menu.player_name.size(), 18u);
    // Sets the state right after entering the field again, where Backspace clears the whole name
    // and not just its last byte.
    menu.replace_name = true;
    menu.key(8);
    EXPECT_TRUE(menu.player_name.empty()) << "Backspace right after entering empties the name";
    // The name is empty already, so this checks that Backspace has nothing to remove and does no
    // harm.
    menu.key(8);
    EXPECT_FALSE(menu.key(1).has_value());
    // Enter on an empty name puts the default name in its place, ends the editing and gives the
    // event.
    const std::optional<MenuEvent> enter = menu.key(13);
    ASSERT_TRUE(enter.has_value());
    EXPECT_EQ(enter->kind, Kind::speech);
    EXPECT_EQ(menu.player_name, MainMenu::default_name());
    EXPECT_FALSE(menu.editing_name);

    menu.editing_name = true;
    // Escape gives no event either; it acts like the step back from the colour page, which also
    // ends the editing.
    EXPECT_FALSE(menu.key(27).has_value());
    EXPECT_FALSE(menu.editing_name);
    EXPECT_EQ(menu.page, Page::mission) << "Escape steps back";
}

TEST(MainMenuNavigation, OpeningShowsTheMainPage) {
    mm::MenuFixture f;
    f.menu->page = Page::colour;
    f.menu->editing_name = true;
    f.menu->open();
    EXPECT_EQ(f.menu->page, Page::main);
    EXPECT_FALSE(f.menu->editing_name);
    // One call has to reach the panels as well as the forms, since the mouse is tested against
    // both in scaled pixels.
    f.menu->set_scale(2.0);
    EXPECT_EQ(f.menu->main_panel->scale, 2.0);
    EXPECT_EQ(f.menu->colour_panel->scale, 2.0);
    EXPECT_EQ(f.menu->buttons.scale, 2.0);
    EXPECT_EQ(f.menu->settings_menu.form.scale, 2.0);
    // At twice the size the games button lies twice as far in.
    EXPECT_TRUE(mm::click(*f.menu, {2 * 500, 2 * 125}).empty());
    // The click at 1000, 250 is the games button's centre at 500, 125 doubled, so hits are scaled
    // along with the drawing.
    EXPECT_EQ(f.menu->page, Page::games);
}

}  // namespace main_menu_cases
