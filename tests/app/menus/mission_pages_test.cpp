// The main menu's mission page (choices, texts, high scores, the text's
// slider, the start) and colour page (its own banners, the name, the
// preview of a colour) over the sample's layouts and installations written
// here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/menus/host_setup.h"
#include "app/menus/main_menu.h"
#include "app/screen/high_score_record.h"
#include "app/startup/file_names.h"
#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/gadget_layout.h"
#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "sim/world/game_identity.h"
#include "sim/world/world.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/menus/menu_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_menus.h"
#include "tools/halvwrite/score_writer.h"
#include "ui/catalogue.h"
#include "ui/font.h"
#include "ui/panel.h"

namespace mission_pages_cases {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ta = tavro::assets;
namespace tm = tavro_test::menu;
namespace mm = tavro_test::main_menu;
using tavro::app::MainMenu;
using tavro::app::MenuEvent;
using tavro::app::SetupScope;
using Kind = MenuEvent::Kind;
using Page = MainMenu::Page;

// Default-constructed fonts suffice where a test checks which gadgets a draw shows and what texts
// and flags they carry. The slider test builds a real Font instead, because it depends on how many
// rows of text fit.
const tavro::ui::Fonts kNoFonts{};

// Finds the sample by its exact name and parses its text. An unknown name is recorded as a failure
// that does not stop the test, which then goes on with an empty layout.
ta::GadgetLayout sample_layout(const std::string& name) {
    for (const auto& layout : halvwrite::sample_menu_layouts()) {
        if (layout.name == name) return ta::parse_gad(layout.text, {});
    }
    ADD_FAILURE() << "no sample layout " << name;
    return {};
}

// The texts the two pages read: the choice labels of the tutorial, the
// endless game and campaign 3 (whose third part has no line).
ta::TextTable page_texts() {
    ta::TextTable table = mm::menu_texts();
    table.sections["TUTORKIND"] = {"Discover", "Settle", "Trade", "Sea battle", "Land battle"};
    table.sections["ENDLESSKIND"] = {"Easy", "Medium", "Hard", "Very hard"};
    std::vector<std::string>& campaigns = table.sections["KAMPAGNE"];
    // Seventeen lines end the section right after index 16, so parts three to five of campaign 3
    // (indices 17 to 19) lie past its end and the page has to make up their labels.
    campaigns.resize(17);
    campaigns[15] = "Landing";
    campaigns[16] = "The fort";
    return table;
}

// Builds a list in falling order of points: line i gets 1000 - 10 * i points and level i % 6, so
// the third is "Player 3" with 980 points at level 2. The first name is the caller's, which lets a
// test tell which of several files was read. From six lines on, the list holds a level 5, one
// above the highest mark the page shows.
std::string score_text(std::size_t count, const std::string& first_name) {
    std::vector<halvwrite::HighScoreLine> lines;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = i == 0 ? first_name : "Player " + std::to_string(i + 1);
        lines.push_back({static_cast<std::int64_t>(i), name, static_cast<std::int64_t>(1000 - 10 * i),
                         static_cast<std::int64_t>(i % 6), 0});
    }
    return halvwrite::high_score_text(lines);
}

// Creates the folders first, since a scores folder may not exist yet. The ASSERT leaves this
// helper alone: on a failed write the calling test is marked as failed but keeps running.
void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(hc::write_file(file, std::vector<std::uint8_t>(text.begin(), text.end())).ok()) << file;
}

// An installation of the tutorial's five chapters, the endless game's four
// levels, campaign 3 in five parts, "Lone.szs" (listed as Lone after its
// file, its NAME Lonely isle, its installation high scores under that name)
// and "Single1.szs"; a menu over
// the sample's layouts, FARBWAHL without its name field when asked.
struct Pages {
    // Stands first because members are destroyed in reverse order: the menu goes before the folder
    // that holds its files.
    tavro_test::TempFolder temp{"mission_pages"};
    ta::GameDirectory directory;
    // The menu is given this table's address, so the table is declared before the menu and
    // outlives it.
    ta::TextTable texts = page_texts();
    std::unique_ptr<MainMenu> menu;

    // The order matters: the files are written first, then the menu is built and its seed fixed,
    // and last the scenarios are loaded from the folder.
    explicit Pages(bool name_field = true) {
        directory.root = temp.path / "Halvoria";
        const fs::path szenes = directory.root / "Szenes";
        // Files that share a stem and differ in the digit behind it become one entry with several
        // choices, here Tutorial0 to Tutorial4. The header's 0 makes them the tutorial, as 1 below
        // makes the endless game; the others use 255, and Coast adds its campaign number 3.
        for (int c = 0; c < 5; ++c)
            tm::write_scenario(szenes / ("Tutorial" + std::to_string(c) + ".szs"), "Tutorial",
                               tm::header_of(0));
        for (int l = 0; l < 4; ++l)
            tm::write_scenario(szenes / ("Endless" + std::to_string(l) + ".szs"), "Endless",
                               tm::header_of(1));
        for (int p = 0; p < 5; ++p)
            tm::write_scenario(szenes / ("Coast" + std::to_string(p) + ".szs"), "Coast",
                               tm::header_of(255, 3));
        tm::write_scenario(szenes / "Lone.szs", "Lonely isle", tm::header_of(255));
        tm::write_scenario(szenes / "Single1.szs", "Single", tm::header_of(255));
        // Twelve lines fill three pages of four exactly, which the paging test relies on. The file
        // is named after the scenario's NAME and not after its stem Lone.
        write_text(szenes / "Lonely isle.hss", score_text(12, "Installed"));
        ta::GadgetLayout colour = sample_layout("FARBWAHL.GAD");
        // Gadget 35002 is the name field around which the menu lays its own banners. It has to go
        // before the layout is moved into the menu, as the banners are already there once the menu
        // is built.
        if (!name_field) std::erase_if(colour.gadgets, [](const ta::Gadget& g) { return g.id == 35002; });
        menu = std::make_unique<MainMenu>(directory, &texts, sample_layout("BASE.GAD"),
                                          sample_layout("HOST.GAD"), sample_layout("MISSION.GAD"),
                                          std::move(colour));
        // A fixed seed makes the shuffle of the extra banners' art repeatable; the last colour
        // test shuffles its own copy with the same 7.
        menu->seed_draw = [] { return 7u; };
        menu->load_scenarios();
    }

    // Finds an entry by its listed name, so "Lone" and not "Lonely isle". Headings stand in the
    // same list and are skipped, as they are no scenarios. A miss records a failure and gives 0,
    // so the test goes on with the first place of the list.
    std::uint64_t index_of(const std::string& name) const {
        for (std::size_t i = 0; i < menu->scenarios.size(); ++i) {
            if (!menu->scenarios[i].heading && menu->scenarios[i].name == name) return i;
        }
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }
    // Shows the mission page of the entry.
    void show(const std::string& name) {
        menu->select_scenario(index_of(name));
        menu->page = Page::mission;
        // Draws last, so that the gadget states the tests read belong to the entry just selected.
        // For the same reason the tests draw again after a click before they look at a state.
        menu->draw(kNoFonts);
    }
    // A click on a gadget of the page shown, at its centre.
    std::vector<MenuEvent> click(std::int32_t id) {
        // A missing panel or gadget fails the test here and gives no events. The failure is needed
        // because several tests expect an empty list, which a click that never happened would
        // satisfy as well.
        const tavro::ui::Panel* panel = menu->panel();
        EXPECT_NE(panel, nullptr);
        if (panel == nullptr) return {};
        const ta::Gadget* g = panel->find(id);
        EXPECT_NE(g, nullptr) << id;
        if (g == nullptr) return {};
        // The halves are rounded down: a gadget at x 100 that is 41 wide is hit at 120.
        return mm::click(*menu, {g->position[0] + g->size[0] / 2, g->position[1] + g->size[1] / 2});
    }
    // Needs a page that has a panel, since the panel is dereferenced without a test, as in shown
    // below.
    const tavro::ui::Panel::State& state(std::int32_t id) const {
        const tavro::ui::Panel::State* s = mm::gadget_state(*menu->panel(), id);
        EXPECT_NE(s, nullptr) << id;
        // Static, so that the reference returned after a miss still refers to a living object when
        // the caller reads its text or flags.
        static const tavro::ui::Panel::State kNone;
        return s != nullptr ? *s : kNone;
    }
    bool shown(std::int32_t id) const { return mm::shown(*menu->panel(), id); }
};

TEST(MissionPage, AnEntryOpensOnItsFirstChoiceOrTheRememberedChapter) {
    struct Case {
        std::string entry;
        std::uint8_t chapter;
        std::uint8_t choice;
        std::size_t buttons;
        std::string file;
    };
    // Choice 255 stands for an entry without choices to pick from. Single1.szs is alone but
    // carries a digit, so it still shows one button. The remembered chapter 3 is taken by the
    // tutorial; 7 is past its five chapters and falls back to 0, and the endless game ignores the
    // chapter altogether.
    const std::vector<Case> cases = {
        {"Lone", 0, 255, 0, "Lone.szs"},        {"Single", 0, 255, 1, "Single1.szs"},
        {"Tutorial", 3, 3, 5, "Tutorial3.szs"}, {"Tutorial", 7, 0, 5, "Tutorial0.szs"},
        {"Endless", 3, 0, 4, "Endless0.szs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry + " " + std::to_string(c.chapter));
        Pages p;
        p.menu->tutorial_chapter = c.chapter;
        p.show(c.entry);
        EXPECT_EQ(p.menu->choice, c.choice);
        EXPECT_EQ(p.menu->chosen_file().filename(), c.file);
        // The buttons count up from 32011 and their labels from 32021, and both have to agree.
        // With one button, i = 0 is shown and 1 to 4 are hidden.
        for (std::int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(p.shown(32011 + i), static_cast<std::size_t>(i) < c.buttons) << i;
            EXPECT_EQ(p.shown(32021 + i), static_cast<std::size_t>(i) < c.buttons) << i;
        }
    }
}

TEST(MissionPage, TheChoiceLabelsComeFromTheEntrysTexts) {
    struct Case {
        std::string entry;
        std::vector<std::string> labels;
    };
    // A choice without a text is named by its number counted from 1, so the digit 1 in Single1.szs
    // gives "Part 2".
    const std::vector<Case> cases = {
        {"Tutorial", {"Discover", "Settle", "Trade", "Sea battle", "Land battle"}},
        {"Endless", {"Easy", "Medium", "Hard", "Very hard"}},
        // Campaign 3's lines are 15 to 19; from the third on there are none.
        {"Coast", {"Landing", "The fort", "Part 3", "Part 4", "Part 5"}},
        {"Single", {"Part 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Pages p;
        p.show(c.entry);
        for (std::size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(p.state(32021 + static_cast<std::int32_t>(i)).text, c.labels[i]) << i;
    }
}

TEST(MissionPage, ACampaignOpensOnlyThePartsItsProgressReached) {
    Pages p;
    // The progress is the last open part counted from 0: with 1, parts 0 and 1 are open and parts
    // 2 to 4 are faded.
    p.menu->progress.campaigns[3] = 1;
    p.show("Coast");
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(p.state(32011 + i).faded, i > 1) << i;
    EXPECT_TRUE(p.state(32011).selected);
    // 32013 is the button of part 2, the first one past the progress.
    p.click(32013);
    EXPECT_EQ(p.menu->choice, 0) << "a faded part cannot be chosen";
    p.click(32012);
    EXPECT_EQ(p.menu->choice, 1);
    EXPECT_EQ(p.menu->chosen_file().filename(), "Coast1.szs");
    // The click changes the choice; the selected mark is checked after the next draw.
    p.menu->draw(kNoFonts);
    EXPECT_TRUE(p.state(32012).selected);
    EXPECT_FALSE(p.state(32011).selected);

    // The second menu leaves the progress untouched, which shows that the fading applies to the
    // campaign and not to the tutorial's chapters.
    Pages open;
    open.show("Tutorial");
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_FALSE(open.state(32011 + i).faded) << "no campaign: all open";
    open.click(32015);
    EXPECT_EQ(open.menu->choice, 4);
}

TEST(MissionPage, TheEndlessLevelsAddTheirNotesOnce) {
    Pages p;
    p.show("Endless");
    const std::string notes0 = tavro::ui::tr("menu.endless_level_notes.0");
    // Without this check a missing text would let the comparisons below pass on two empty strings.
    ASSERT_FALSE(notes0.empty());
    EXPECT_EQ(p.menu->details, notes0) << "an empty text gets the notes alone";
    // The third button is level 2. Its notes take the place of those of level 0 and are not added
    // behind them.
    p.click(32013);
    EXPECT_EQ(p.menu->details, tavro::ui::tr("menu.endless_level_notes.2"));
    p.menu->draw(kNoFonts);
    EXPECT_EQ(p.state(32031).text, p.menu->details);

    // Sets the text by hand, as if the scenario had brought its own. The notes of level 2, still
    // the choice, are then joined to it by a line break. A second call finds a line that begins
    // with "* " and leaves the text alone, so repeated calls do not pile up notes.
    p.menu->details = "An island world";
    p.menu->append_level_notes();
    EXPECT_EQ(p.menu->details, "An island world\n" + tavro::ui::tr("menu.endless_level_notes.2"));
    const std::string once = p.menu->details;
    p.menu->append_level_notes();
    EXPECT_EQ(p.menu->details, once) << "a text with a line of \"* \" gets no more notes";

    // With choice 255 there is no level to look up, and the text has to stay as it is.
    p.menu->choice = 255;
    p.menu->details = "No level";
    p.menu->append_level_notes();
    EXPECT_EQ(p.menu->details, "No level");
    p.show("Single");
    EXPECT_TRUE(p.menu->details.empty()) << "only the endless game has notes";
}

TEST(MissionPage, HighScoresShowInPagesOfFour) {
    Pages p;
    p.show("Lone");
    ASSERT_EQ(p.menu->high_scores.size(), 12u) << "read under the scenario's NAME";
    EXPECT_EQ(p.menu->high_scores[0].name, "Installed");
    for (std::int32_t id = 32004; id <= 32007; ++id) EXPECT_TRUE(p.shown(id)) << id;
    // Draws first, so each call sees the clicks made since the last one. Hidden rows are left out
    // of the list, which makes a gap visible as a missing place. Within a row j the place is 32071
    // + j, the name 32051 + j, the points 32061 + j and the mark 32081 + j.
    const auto places = [&] {
        p.menu->draw(kNoFonts);
        std::vector<std::string> shown;
        for (std::int32_t j = 0; j < 4; ++j) {
            if (p.shown(32071 + j)) shown.push_back(p.state(32071 + j).text);
            EXPECT_FALSE(p.shown(32081 + j)) << "marks belong to the endless game";
        }
        return shown;
    };
    EXPECT_EQ(places(), (std::vector<std::string>{"1.", "2.", "3.", "4."}));
    EXPECT_EQ(p.state(32051).text, "Installed");
    EXPECT_EQ(p.state(32061).text, "1000");
    p.click(32007);
    EXPECT_EQ(places(), (std::vector<std::string>{"5.", "6.", "7.", "8."}));
    p.click(32007);
    EXPECT_EQ(places(), (std::vector<std::string>{"9.", "10.", "11.", "12."}));
    // The top is 8 by now. Another step would lead to 12, the size of the list, where no row is
    // left to show.
    p.click(32007);
    EXPECT_EQ(p.menu->score_top, 8u) << "no page after the twelfth place";
    // Three clicks for two pages: from 8 to 4, to 0, and the last one has to stay at 0.
    p.click(32006);
    p.click(32006);
    p.click(32006);
    EXPECT_EQ(p.menu->score_top, 0u);

    // An empty name leaves its row hidden between shown ones.
    p.menu->high_scores[1].name.clear();
    // The places keep their numbers when a row is hidden: "3." does not move up to become "2.".
    // The place, the name and the points of the second row all vanish together.
    EXPECT_EQ(places(), (std::vector<std::string>{"1.", "3.", "4."}));
    EXPECT_FALSE(p.shown(32052));
    EXPECT_FALSE(p.shown(32062));
}

TEST(MissionPage, TheUsersCopyComesBeforeTheInstallations) {
    Pages p;
    const fs::path scores = p.temp.path / "scores";
    // The folder does not exist yet, so the first show has to fall back on the installation's
    // list.
    p.menu->scores_folder = scores;
    p.show("Lone");
    EXPECT_EQ(p.menu->high_scores.size(), 12u) << "only the installation has the file";
    // The lengths tell the sources apart: 2 lines are the user's file, 12 the installation's.
    // Exactly 2 also shows that the user's list replaces the other and is not merged with it.
    // Selecting the entry again reads the files anew.
    write_text(scores / "Lonely isle.hss", score_text(2, "Own"));
    p.show("Lone");
    ASSERT_EQ(p.menu->high_scores.size(), 2u);
    EXPECT_EQ(p.menu->high_scores[0].name, "Own");
    // A file under the stem is not the game's list.
    write_text(scores / "Lone.hss", score_text(1, "Stem"));
    p.show("Lone");
    EXPECT_EQ(p.menu->high_scores[0].name, "Own");
}

// The scores a won game enters are read back on its mission page, though
// its NAME is not its file's stem.
TEST(MissionPage, AWonGamesScoresShowOnItsPage) {
    Pages p;
    // A short list, so that the small world's score enters it.
    write_text(p.directory.root / "Szenes" / "Lonely isle.hss", score_text(2, "Installed"));
    const fs::path data = p.temp.path / "Tavrolan";
    // The recorder below is given the data folder, while the menu is given the folder "scores" in
    // it. The two have to fit together, or the page would read a different file from the one
    // written.
    p.menu->scores_folder = data / "scores";
    // The game's identity is taken from the scenario file itself, so the scores are filed under
    // what that file says and not under a name chosen by the test.
    const auto file = ta::ChunkFile::load(p.directory.root / "Szenes" / "Lone.szs");
    ASSERT_TRUE(file.ok());
    tavro::sim::World world(40, 30);
    tavro::sim::Player& winner = world.players.emplace_back();
    winner.name = "Winner";
    winner.kind = tavro::sim::PlayerKind::human;
    const std::vector<std::string>& campaigns = p.texts.section("KAMPAGNE");
    const std::vector<std::string> playcol;
    const ta::BuildingTable buildings;
    const tavro::app::ResultsContext context{world, buildings, p.directory, data, campaigns, playcol};
    tavro::app::record_high_scores(context, tavro::sim::game_identity(file.value()), 0);
    p.show("Lone");
    // Looks for the winner by name and not by place, because the test does not fix how many points
    // this nearly empty world is worth.
    const auto won = std::find_if(p.menu->high_scores.begin(), p.menu->high_scores.end(),
                                  [](const ta::HighScore& s) { return s.name == "Winner"; });
    EXPECT_NE(won, p.menu->high_scores.end());
    // The installed name has to be there as well: the written file now comes before the
    // installation's, so the old entries show only if they were carried over into it.
    EXPECT_NE(std::find_if(p.menu->high_scores.begin(), p.menu->high_scores.end(),
                           [](const ta::HighScore& s) { return s.name == "Installed"; }),
              p.menu->high_scores.end())
        << "the installation's list with the winner";
}

TEST(MissionPage, TheTutorialShowsNoHighScores) {
    Pages p;
    // The list is there and is read, as its three entries prove. So the gadgets below are hidden
    // because of the entry's role and not for want of scores.
    write_text(p.directory.root / "Szenes" / "Tutorial.hss", score_text(3, "Pupil"));
    p.show("Tutorial");
    EXPECT_EQ(p.menu->high_scores.size(), 3u);
    for (std::int32_t id = 32004; id <= 32007; ++id) EXPECT_FALSE(p.shown(id)) << id;
    for (std::int32_t j = 0; j < 4; ++j) EXPECT_FALSE(p.shown(32051 + j)) << j;
    EXPECT_FALSE(p.shown(32041));
}

TEST(MissionPage, TheEndlessScoresShowTheirLevelMarks) {
    Pages p;
    // Six lines carry the levels 0 to 5, one of each, which covers every mark and the level above
    // the last one.
    write_text(p.directory.root / "Szenes" / "Endless.hss", score_text(6, "First"));
    p.show("Endless");
    for (std::int32_t j = 0; j < 4; ++j) {
        ASSERT_TRUE(p.shown(32081 + j)) << j;
        const auto graphic = p.state(32081 + j).graphic;
        ASSERT_TRUE(graphic.has_value());
        // Levels 0 to 3 of the first four rows, the mark of level 4 at most.
        EXPECT_EQ((*graphic)[0], p.menu->mark_sprite + std::min(j, 4)) << j;
    }
    // Moves the top to place 4, so the first two rows now hold the fifth and sixth scores with
    // levels 4 and 5. Both have to show the mark of level 4.
    p.click(32007);
    p.menu->draw(kNoFonts);
    EXPECT_EQ((*p.state(32081).graphic)[0], p.menu->mark_sprite + 4) << "level 4";
    EXPECT_EQ((*p.state(32082).graphic)[0], p.menu->mark_sprite + 4) << "level 5 shows as 4";
}

TEST(MissionPage, TheTextsSliderFollowsItsScroll) {
    Pages p;
    // Unlike the other tests this one needs a font, since the rows that fit and the greatest
    // scroll are worked out while drawing. One font stands in for all four.
    tavro::ui::Font font;
    font.glyphs.resize(tavro::ui::Font::kMaxGlyphs);
    const tavro::ui::Fonts fonts{&font, &font, &font, &font};
    p.show("Single");
    p.menu->draw(fonts);
    EXPECT_EQ(p.menu->text_max_scroll, 0);
    // The two arrows and the slider fade together when the whole text fits.
    for (const std::int32_t id : {32091, 32092, 32094}) EXPECT_TRUE(p.state(id).faded) << id;
    const tavro::ui::Panel& panel = *p.menu->mission_panel;
    // The middle of 1 to 100 rounded down: (1 + 100) / 2 = 50.
    EXPECT_EQ(panel.slider(32094, 1, 100), 50) << "half way without a scroll";

    // The sample's text shows 15 rows; 20 lines scroll by 5.
    std::string text = "line 1";
    for (int i = 2; i <= 20; ++i) text += "\nline " + std::to_string(i);
    p.menu->details = text;
    p.menu->draw(fonts);
    ASSERT_EQ(p.menu->text_rows, 15);
    ASSERT_EQ(p.menu->text_max_scroll, 5);
    for (const std::int32_t id : {32091, 32092, 32094}) EXPECT_FALSE(p.state(id).faded) << id;
    // Comes to 5 + 30 - 1 = 34 steps for 5 lines of scroll and 15 shown rows.
    const std::int32_t range = 5 + 2 * 15 - 1;
    // The slider counts from the bottom up, so the unscrolled text has a high value: 34 less half
    // the rows, 15 / 2 = 7, gives 27. Each line scrolled takes one off, which makes 25 after two
    // clicks.
    EXPECT_EQ(panel.slider(32094, 1, range), range - 7);
    p.click(32092);
    p.click(32092);
    p.menu->draw(fonts);
    EXPECT_EQ(p.menu->text_scroll, 2);
    EXPECT_EQ(p.state(32031).scroll, 2);
    EXPECT_EQ(panel.slider(32094, 1, range), range - 7 - 2);
    // Nine more clicks would lead from 2 to 11, but the scroll ends at 5.
    for (int i = 0; i < 9; ++i) p.click(32092);
    p.menu->draw(fonts);
    EXPECT_EQ(p.menu->text_scroll, 5) << "held to the greatest scroll";
    p.click(32091);
    EXPECT_EQ(p.menu->text_scroll, 4);

    // Dragging the knob to the slider's top shows the text's first line.
    const ta::Gadget* slider = panel.find(32094);
    ASSERT_NE(slider, nullptr);
    const std::int32_t x = slider->position[0] + slider->size[0] / 2;
    // A drag takes three calls: press in the middle, move with the button still down, then release
    // at the top. The fourth argument is no event kind but whether the button is down.
    p.menu->mouse(x, slider->position[1] + slider->size[1] / 2, true, tavro::ui::MouseButton::left);
    p.menu->mouse(x, slider->position[1], true, tavro::ui::MouseButton::left);
    p.menu->mouse(x, slider->position[1], false, tavro::ui::MouseButton::left);
    EXPECT_EQ(p.menu->text_scroll, 0);
    // This drag is never released: the scroll has to follow while the button is held and not just
    // at the end.
    p.menu->mouse(x, slider->position[1] + slider->size[1] / 2, true, tavro::ui::MouseButton::left);
    p.menu->mouse(x, slider->position[1] + slider->size[1], true, tavro::ui::MouseButton::left);
    EXPECT_EQ(p.menu->text_scroll, 5) << "the bottom shows the last lines";
}

TEST(MissionPage, StartingDependsOnTheEntrysRole) {
    Pages p;
    p.menu->player_name = "Bay";
    p.menu->tutorial_chapter = 2;
    p.show("Tutorial");
    // The tutorial starts at once from the mission page. The event carries all the start needs:
    // the file of the remembered chapter 2, the player's name, and the wish to keep that chapter.
    std::vector<MenuEvent> events = p.click(32001);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::start_game);
    EXPECT_EQ(events[0].file.filename(), "Tutorial2.szs");
    EXPECT_EQ(events[0].name, "Bay");
    EXPECT_EQ(events[0].chapter, 2);
    EXPECT_TRUE(events[0].remember_chapter);
    EXPECT_EQ(p.menu->page, Page::mission);

    // A single scenario goes to the settings without an event, as the game is not to start yet.
    // Its file brings no rules of its own here.
    p.show("Single");
    EXPECT_TRUE(p.click(32001).empty());
    EXPECT_EQ(p.menu->page, Page::settings);
    EXPECT_EQ(p.menu->settings_menu.scope, SetupScope::scenario);
    EXPECT_FALSE(p.menu->scenario_has_rules);

    // The endless game takes one page more: first the name and colour, then the settings. Button
    // 32012 picks level 1, which has to survive both pages.
    p.show("Endless");
    p.click(32012);
    EXPECT_TRUE(p.click(32001).empty());
    EXPECT_EQ(p.menu->page, Page::colour);
    EXPECT_TRUE(p.menu->editing_name);
    // The first text typed takes the place of the old name, so "Ann" after "Bay" gives "Ann" and
    // not "BayAnn".
    EXPECT_TRUE(p.menu->replace_name);
    p.menu->draw(kNoFonts);
    EXPECT_EQ(p.state(35002).text, "Bay_") << "the name with its cursor";
    p.menu->type("Ann");
    p.menu->draw(kNoFonts);
    EXPECT_EQ(p.state(35002).text, "Ann_");
    // 13 is the carriage return of the Enter key. It ends the editing, which the next draw shows
    // by leaving out the cursor.
    const std::optional<MenuEvent> enter = p.menu->key(13);
    ASSERT_TRUE(enter.has_value());
    EXPECT_EQ(enter->kind, Kind::speech);
    p.menu->draw(kNoFonts);
    EXPECT_EQ(p.state(35002).text, "Ann");
    // The flags count from 35021, so 35024 is the fourth one and picks banner 3. It answers now
    // because the editing of the name has ended.
    p.click(35024);
    EXPECT_EQ(p.menu->page, Page::settings);
    EXPECT_EQ(p.menu->banner, 3);
    EXPECT_EQ(p.menu->settings_menu.scope, SetupScope::endless);
    EXPECT_EQ(p.menu->settings_menu.level, 1) << "the chosen level";

    // Without a name of the player's own, starting fills in the default one, so the colour page
    // does not open on an empty name.
    Pages nameless;
    nameless.show("Endless");
    nameless.click(32001);
    EXPECT_EQ(nameless.menu->player_name, MainMenu::default_name());
}

TEST(MissionPage, AnOwnScenarioBringsItsTextAndRules) {
    Pages p;
    tm::write_own_scenario(p.temp.path / "own" / tm::MenuData::kOwnSavegame, tm::MenuData::kOwnSavegameName,
                           tm::MenuData::kOwnBriefing, 3, true);
    // The fixture has already loaded its list without this folder, so the scenarios have to be
    // loaded a second time.
    p.menu->own_folder = p.temp.path / "own";
    p.menu->load_scenarios();
    p.show(tm::MenuData::kOwnSavegameName);
    EXPECT_EQ(p.menu->details, tm::MenuData::kOwnBriefing);
    EXPECT_TRUE(p.menu->high_scores.empty());
    p.click(32001);
    EXPECT_EQ(p.menu->page, Page::settings);
    EXPECT_TRUE(p.menu->scenario_has_rules);
    // The scenario's rules go into the setup being edited. The menu's own scenario_setup keeps its
    // values, so one scenario's rules do not carry over to the next.
    EXPECT_EQ(p.menu->settings_menu.setup.rules, tm::own_rules());
    EXPECT_NE(p.menu->scenario_setup.rules, tm::own_rules()) << "the kept setup stays";
}

// The list names "K\xfcste.szs" in Windows-1252 and keys it by its UTF-8
// stem: either text finds it, in any case of its ASCII letters.
TEST(MissionPage, TheMissionOfAGameIsFoundByNameOrFile) {
    struct Case {
        std::string name;
        bool found;
    };
    // In the second name the letters STE match in either case while the byte for the umlaut is the
    // same. "K\xc3\xbcs" is just the beginning of the name and must not match, nor may an empty
    // name.
    const std::vector<Case> cases = {
        {"K\xfcste", true}, {"K\xfcSTE", true}, {"k\xc3\xbcste", true}, {"K\xc3\xbcs", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pages p;
        // Written after the fixture filled its list, so open_mission has to read the folder again
        // to find it. The NAME "Coastline" differs from the file, so a match on "Küste" cannot
        // come from the NAME.
        tm::write_scenario(p.directory.root / "Szenes" / hc::path_from_utf8("K\xc3\xbcste.szs"), "Coastline",
                           tm::header_of(255));
        // Starts in the middle of editing on another page, so that both outcomes have something to
        // clean up: a hit opens the mission page, a miss the main page, and neither leaves the
        // name in editing.
        p.menu->page = Page::colour;
        p.menu->editing_name = true;
        EXPECT_EQ(p.menu->open_mission(c.name), c.found);
        EXPECT_EQ(p.menu->page, c.found ? Page::mission : Page::main);
        EXPECT_FALSE(p.menu->editing_name);
        if (c.found) {
            EXPECT_EQ(p.menu->scenarios[p.menu->selected].name, "K\xfcste");
            EXPECT_EQ(p.menu->chosen_file().filename(), hc::path_from_utf8("K\xc3\xbcste.szs"));
        }
    }
}

TEST(ColourPage, TheMenuAddsItsBannersAroundTheNameField) {
    Pages p;
    const tavro::ui::Panel& panel = *p.menu->colour_panel;
    namespace sm = halvwrite::sample_menu;
    // Centres a swatch 52 high on the name field's middle; the row lies above or below the field's
    // top depending on the field's height.
    const std::int32_t top = sm::kNameY + (sm::kNameH - 52) / 2;
    // Four swatches 40 wide at steps of 46 take 3 * 46 + 40 = 178; with a gap of 12 to the field
    // that makes 190. The right row starts after the same gap.
    const std::int32_t left = sm::kNameX - 190;
    const std::int32_t right = sm::kNameX + sm::kNameW + 12;
    // The menu appends ten gadgets to the layout's own: eight swatches, then two labels.
    const std::size_t first = panel.layout().gadgets.size() - 10;
    for (std::int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const ta::Gadget& g = panel.layout().gadgets[first + static_cast<std::size_t>(i)];
        EXPECT_EQ(g.id, 35051 + i);
        EXPECT_EQ(g.kind, 2);
        // The base of a swatch is its own index in the layout, so it has to move along when
        // gadgets are added before it.
        EXPECT_EQ(g.base, static_cast<std::int32_t>(first) + i);
        EXPECT_EQ(g.position,
                  (std::array<std::int32_t, 2>{i < 4 ? left + 46 * i : right + 46 * (i - 4), top}));
        EXPECT_EQ(g.size, (std::array<std::int32_t, 2>{40, 52}));
        EXPECT_EQ(g.press_step, 4);
        EXPECT_EQ(g.block, sm::kStartBlock);
        EXPECT_EQ(g.graphic, sm::kGfxFarb + 25);
    }
    const ta::Gadget& name = *panel.find(35002);
    // Each label lies under its row of four: it is as wide as the row, 178, and starts 56 below
    // the top, 4 under the swatches. Colour, block and graphic are those of the name field, so the
    // labels look like it.
    for (const auto& [id, x] : {std::pair{35041, left}, std::pair{35042, right}}) {
        const ta::Gadget* label = panel.find(id);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->kind, 6);
        EXPECT_TRUE(label->no_select);
        EXPECT_EQ(label->position, (std::array<std::int32_t, 2>{x, top + 56}));
        EXPECT_EQ(label->size, (std::array<std::int32_t, 2>{178, 22}));
        EXPECT_EQ(label->colour, name.colour);
        EXPECT_EQ(label->block, name.block);
        EXPECT_EQ(label->graphic, name.graphic);
    }
    // The four colours' slots take their flag sprite and step from the layout's gadgets 35021 to
    // 35024 and not from fixed numbers.
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(p.menu->colour_slots[k].has_value()) << k;
        EXPECT_EQ(p.menu->colour_slots[k]->flag_sprite,
                  panel.find(35021 + static_cast<std::int32_t>(k))->graphic);
        EXPECT_EQ(p.menu->colour_slots[k]->flag_step,
                  panel.find(35021 + static_cast<std::int32_t>(k))->press_step);
    }
}

// A name field at the edges of the coordinates' range keeps the own
// gadgets' places within it.
TEST(ColourPage, OwnGadgetPlacesAreHeldToTheirRange) {
    struct Case {
        const char* what;
        std::int32_t x, y, w, h;
        // The expected places after holding. For the least x and no width, the left row would
        // start 190 below the range and is held at INT32_MIN, while the right one fits at
        // INT32_MIN + 12. For the greatest x, the left row fits at INT32_MAX - 190 and the right
        // one is held at INT32_MAX.
        std::int32_t left_swatch, right_swatch, top;
    };
    // Swatch 0 stands 190 left of the field, swatch 4 12 right of its end,
    // the row half a swatch's height above the field's middle.
    const std::vector<Case> cases = {
        {"below the least", INT32_MIN, INT32_MIN, 0, INT32_MIN, INT32_MIN, INT32_MIN + 12, INT32_MIN},
        {"above the greatest", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX - 190, INT32_MAX,
         INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ta::GadgetLayout colour;
        colour.gadgets.push_back(mm::menu_gadget(35002, 5, c.x, c.y, c.w, c.h));
        ta::GameDirectory directory;
        // The menu has to cope without texts and without its other three layouts, as this test
        // needs just the colour page.
        MainMenu menu(directory, nullptr, std::nullopt, std::nullopt, std::nullopt, std::move(colour));
        const ta::GadgetLayout& laid = menu.colour_panel->layout();
        // One name field, eight swatches and two labels: index 1 is the first swatch, 5 the first
        // one right of the field and 9 the left label.
        ASSERT_EQ(laid.gadgets.size(), 11u);
        EXPECT_EQ(laid.gadgets[1].position[0], c.left_swatch);
        EXPECT_EQ(laid.gadgets[5].position[0], c.right_swatch);
        EXPECT_EQ(laid.gadgets[1].position[1], c.top);
        // Expects the edge itself and not INT32_MIN + 56: the label's place is worked out from the
        // row's unheld height and is held only as the end result, so it falls on the same edge as
        // the swatches.
        EXPECT_EQ(laid.gadgets[9].position[1], c.top) << "the label below the swatches";
        EXPECT_EQ(laid.gadgets[1].graphic, 82) << "without GFXFARB";
        EXPECT_EQ(laid.gadgets[1].block, 1) << "without BLK_START";
    }
}

TEST(ColourPage, WithoutTheNameFieldOnlyHalvoriasFourColoursAreOffered) {
    Pages p(false);
    EXPECT_EQ(p.menu->colour_panel->find(35051), nullptr);
    EXPECT_EQ(p.menu->colour_panel->find(35041), nullptr);
    p.menu->page = Page::colour;
    // The layout's own flags still work: 35022 is the second one and picks banner 1.
    p.click(35022);
    EXPECT_EQ(p.menu->page, Page::settings);
    EXPECT_EQ(p.menu->banner, 1);
}

TEST(ColourPage, TheBannersAnswerOnlyWhileTheNameIsNotEdited) {
    Pages p;
    p.show("Endless");
    p.click(32001);
    ASSERT_EQ(p.menu->page, Page::colour);
    // A click on a swatch must not leave the page while a name is being typed.
    p.click(35053);
    EXPECT_EQ(p.menu->page, Page::colour) << "the name is being edited";
    p.menu->key(13);
    // Editing begun by a click on the field keeps the old text to type on, unlike the editing that
    // starts with the page.
    p.click(35002);
    EXPECT_TRUE(p.menu->editing_name) << "the name field edits again";
    EXPECT_FALSE(p.menu->replace_name);
    p.menu->key(13);
    p.click(35053);
    EXPECT_EQ(p.menu->page, Page::settings);
    // The swatches stand for the banners from 7 on: 35053 is the third swatch, so 7 + 2 = 9.
    EXPECT_EQ(p.menu->banner, 9);
    EXPECT_FALSE(p.menu->editing_name);
}

TEST(ColourPage, AHoveredBannerIsNamedAndPreviewedOnItsColour) {
    Pages p;
    p.menu->page = Page::colour;
    const tavro::render::BannerTable& banners = p.menu->banners;
    const ta::Gadget* swatch = p.menu->colour_panel->find(35056);
    ASSERT_NE(swatch, nullptr);
    // Moves the mouse with the button up, a little inside the swatch's corner, so the banner is
    // pointed at but not chosen.
    p.menu->mouse(swatch->position[0] + 5, swatch->position[1] + 5, false, tavro::ui::MouseButton::left);
    p.menu->draw(kNoFonts);
    // Swatch 35056 is the sixth, so its banner is 7 + 5 = 12. It belongs to the right row, which
    // is why the name appears in the right label and the left one stays empty.
    const tavro::render::Banner& hovered = banners.banners[12];
    EXPECT_TRUE(p.state(35041).text.empty());
    EXPECT_EQ(p.state(35042).text, tavro::app::banner_name(hovered.id));
    ASSERT_TRUE(p.state(35056).graphic.has_value());
    // The second number of the graphic is the offset to the sprite shown: 0 for the swatch under
    // the mouse, and for the others 4, the swatches' press step.
    EXPECT_EQ(p.state(35056).graphic->at(1), 0) << "highlighted";
    EXPECT_EQ(p.state(35055).graphic->at(1), 4);
    for (std::int32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto& shield = p.state(35011 + k);
        const auto& flag = p.state(35021 + k);
        // The banner's body says which of the four colours it is built on. That colour's shield
        // and flag are tinted, and the others keep their look.
        const bool base = hovered.body == k;
        EXPECT_EQ(shield.tint.has_value(), base);
        EXPECT_EQ(flag.tint.has_value(), base);
        if (!base) continue;
        const tavro::app::ColourSlot& slot = *p.menu->colour_slots[static_cast<std::size_t>(k)];
        EXPECT_EQ(shield.tint->colour, hovered.colour);
        // The offset leads from the gadget's own sprite to the flag's stepped sprite. With a
        // shield at 80, a flag at 100 and a step of 10 it would be 100 + 10 - 80 = 30. The flag
        // starts at its own sprite, so the step alone is enough.
        EXPECT_EQ(shield.tint->shape_offset, slot.flag_sprite + slot.flag_step - slot.shield_sprite);
        EXPECT_EQ(flag.tint->shape_offset, slot.flag_step);
        EXPECT_EQ(flag.tint->variant_count, 4);
    }
    // Away from the swatches nothing is named or previewed.
    p.menu->mouse(1, 1, false, tavro::ui::MouseButton::left);
    p.menu->draw(kNoFonts);
    EXPECT_TRUE(p.state(35042).text.empty());
    for (std::int32_t k = 0; k < 4; ++k) EXPECT_FALSE(p.state(35011 + k).tint.has_value()) << k;
}

TEST(ColourPage, TheExtraBannersArtIsShuffledByTheMenusSeed) {
    Pages p;
    // Copied before the colour page opens, so that the same shuffle starts from the same order.
    tavro::render::BannerTable expected = p.menu->banners;
    // Shuffles the eight extra banners, 7 to 14, with the fixture's seed 7. The loop below
    // compares just these.
    expected.shuffle_art_patterns(7, 8, 7);
    p.show("Endless");
    p.click(32001);
    ASSERT_EQ(p.menu->page, Page::colour);
    for (std::size_t b = 7; b < 15; ++b)
        EXPECT_EQ(p.menu->banners.banners[b].arms_pattern, expected.banners[b].arms_pattern) << b;
}

}  // namespace mission_pages_cases
