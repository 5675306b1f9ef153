/*
 * Tests the list of lines the map editor gives when it checks a map: headings, good lines, notes,
 * warnings and faults, in blocks for saving, goals, starts and limits. Some tests enter a whole
 * world in the editor and compare what editor_check() returns. The others hand made-up problems
 * straight to the functions that append one block to a list the caller owns. Expected texts are
 * looked up in the same catalogue, so the tests do not depend on its wording. Lines are compared
 * whole, with text, kind, target and value, and their order counts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/map_check.h"
#include "editor/original_limits.h"
#include "editor/scenario_checks.h"
#include "sim/world/scenario_info.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace ed = tavro::editor;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
namespace tui = tavro::ui;
using tapp::EditorCheckLine;
using tavro_test::editing::EditorScreen;
using CheckLines = std::vector<EditorCheckLine>;

// Target and value default to "leads nowhere" and 0, so headings, good lines and plain notes need
// two arguments. A line that does carry a target or an index must name it here, or the whole-line
// comparison fails.
EditorCheckLine check_expect(std::string text, std::uint8_t kind, std::uint8_t target = EditorCheckLine::none,
                             std::uint64_t value = 0) {
    return {std::move(text), kind, target, value};
}

// Takes the catalogue key, not the text; a heading has no target and no value.
EditorCheckLine check_heading_of(const char* key) {
    return check_expect(tui::tr(key), EditorCheckLine::heading);
}

// Players are named "P<n>" in these tables.
std::string check_label(std::uint8_t player) {
    // Passed to the goal and start functions in place of the editor's own player names, so those
    // tests need no world. The number is the slot as it stands, counted from 0, while missions and
    // islands are shown counted from 1.
    return "P" + std::to_string(player);
}

// Halvoria's map size with `players` human and computer players, each with
// a ship at sea far from the others and no mission.
ts::World check_world(const EditorScreen& e, std::size_t players) {
    // This size stays within the limits checked below: the worlds made here are expected to give
    // the "fits" line, while 600 x 400 is reported.
    ts::World world = e.sea(500, 350);
    // The player list is rebuilt from empty so that the number of starts is exactly `players`.
    world.players.clear();
    for (std::size_t i = 0; i < players; ++i) {
        // Slot 0 is the human one; the others are computer players.
        world.players.push_back(
            ts::fixture::make_player(i == 0 ? ts::PlayerKind::human : ts::PlayerKind::computer));
        world.players.back().colour = static_cast<std::uint8_t>(i);
        // 255 stands for no mission. With it the goals block says there are no missions, and a
        // mission added by a test is held by nobody.
        world.players.back().mission = 255;
        ts::Ship ship;
        // The owner is the player's slot, which ties the ship to the player pushed in the same
        // round.
        ship.owner = static_cast<std::uint8_t>(i);
        // The ships stand at x 40, 240 and 440. A fourth would be at 640, past the map's width of
        // 500, so this helper suits up to three players.
        ship.x = static_cast<std::uint16_t>(40 + 200 * i);
        ship.y = 100;
        ship.figure = 1;
        world.add_ship(ship);
    }
    // Done after the loop, because the relations are set up from the finished player list.
    world.diplomacy.reset(world.players, world.factions);
    return world;
}

// Enters the editor on the world and runs the check once. The entry is tested with EXPECT, since
// gtest's ASSERT macros return without a value and cannot be used in a function that returns one.
// The world is taken by value: callers that still need theirs pass a copy, the others move it in.
CheckLines check_of(EditorScreen& e, ts::World world) {
    EXPECT_TRUE(e.enter(std::move(world)).ok()) << e.log;
    return e.viewer->editor_check();
}

// Used for failure messages, where the bare texts are easier to read than whole lines.
std::vector<std::string> check_texts(const CheckLines& lines) {
    std::vector<std::string> texts;
    for (const EditorCheckLine& line : lines) texts.push_back(line.text);
    return texts;
}

}  // namespace

// A world without findings gives exactly the three blocks with their good
// lines; the start block appears only with two starts. A missing package
// shows its line instead of "All right.", and the check changes nothing.
TEST(EditorMapCheck, WorldsBuiltInCode) {
    // The same screen serves all the blocks below; check_of() enters the editor again with a new
    // world each time.
    EditorScreen e;
    // Both of the first two blocks end with this limits part, so it is written once and appended.
    const CheckLines fine_end = {check_heading_of("editor.check.limits"),
                                 check_expect(tui::tr("editor.check.fits"), EditorCheckLine::fine)};
    {
        SCOPED_TRACE("one start");
        // With a single player there is no start to compare with, so the goals block is followed
        // directly by the limits block.
        const CheckLines lines = check_of(e, check_world(e, 1));
        CheckLines expected = {check_heading_of("editor.check.saving"),
                               check_expect(tui::tr("editor.check.fine"), EditorCheckLine::fine),
                               check_heading_of("editor.check.goals"),
                               check_expect(tui::tr("editor.check.no_missions"), EditorCheckLine::fine)};
        expected.insert(expected.end(), fine_end.begin(), fine_end.end());
        EXPECT_EQ(lines, expected) << testing::PrintToString(check_texts(lines));
    }
    {
        SCOPED_TRACE("two starts");
        // Kept and passed as a copy, because the expected start lines are built from its players
        // further down.
        const ts::World world = check_world(e, 2);
        // The distances to the rival come from start_areas() on the same world rather than from
        // fixed numbers. The test thus checks that the page shows what that function found, not
        // how far apart the ships are.
        const std::vector<ed::StartArea> areas = ed::start_areas(world, e.viewer->buildings);
        ASSERT_EQ(areas.size(), 2u);
        const CheckLines lines = check_of(e, world);
        // Copied from the editor's own world, so that the comparison below sees what the second
        // editor_check() call does and not what entering the editor did.
        const ts::World before = e.world();
        CheckLines expected = {check_heading_of("editor.check.saving"),
                               check_expect(tui::tr("editor.check.fine"), EditorCheckLine::fine),
                               check_heading_of("editor.check.goals"),
                               check_expect(tui::tr("editor.check.no_missions"), EditorCheckLine::fine),
                               check_heading_of("editor.check.starts")};
        // These players have a ship and no land, so their areas give the short sea line with name
        // and distance, one note per area in the order of `areas`.
        for (const ed::StartArea& area : areas) {
            expected.push_back(check_expect(
                tui::tr("editor.check.start_sea", {e.viewer->editor_player_label(world.players[area.player]),
                                                   std::to_string(area.rival)}),
                EditorCheckLine::note));
        }
        // The fair line closes the block, after the notes, as there is no unfairness between two
        // such starts.
        expected.push_back(check_expect(tui::tr("editor.check.fair"), EditorCheckLine::fine));
        expected.insert(expected.end(), fine_end.begin(), fine_end.end());
        EXPECT_EQ(lines, expected) << testing::PrintToString(check_texts(lines));
        // A second run must give the same list; lines left over from the first would show up here
        // as duplicates.
        EXPECT_EQ(e.viewer->editor_check(), lines);
        EXPECT_EQ(tavro::sim::fixture::world_differences(e.world(), before), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("a missing package");
        ts::World world = check_world(e, 1);
        // The package list is optional. It is created only when absent, so packages already named
        // by the world stay in place.
        if (!world.packages) world.packages.emplace();
        // The expected text joins id and version as "ghost_sea 1.0"; the hash does not appear in
        // it.
        world.packages->push_back({.id = "ghost_sea", .version = "1.0", .hash = 7});
        const CheckLines lines = check_of(e, std::move(world));
        // Stops the test before the fixed indexes below would read past the end of a shorter list.
        ASSERT_GE(lines.size(), 3u) << testing::PrintToString(check_texts(lines));
        EXPECT_EQ(lines[0], check_heading_of("editor.check.saving"));
        EXPECT_EQ(lines[1], check_expect(tui::tr("editor.check.package_missing", {"ghost_sea 1.0"}),
                                         EditorCheckLine::warning, EditorCheckLine::scenario));
        // The next heading follows the warning at once, which proves that no "All right." line was
        // added after it.
        EXPECT_EQ(lines[2], check_heading_of("editor.check.goals"));
    }
    {
        SCOPED_TRACE("a mission nobody holds");
        ts::World world = check_world(e, 1);
        ts::Mission mission;
        // Some goal bit is set, so that the mission is not also reported as one without goals; the
        // limits heading right after the warning shows there is a single finding.
        mission.goals = 1u << 5;
        world.missions.push_back(mission);
        const CheckLines lines = check_of(e, std::move(world));
        ASSERT_GE(lines.size(), 4u);
        // Index 3 follows the saving heading, its good line and the goals heading. The text counts
        // missions from 1 while the line's value keeps the index 0.
        EXPECT_EQ(lines[3], check_expect(tui::tr("editor.check.goal.nobody_holds", {"1"}),
                                         EditorCheckLine::warning, EditorCheckLine::goal, 0));
        EXPECT_EQ(lines[4], check_heading_of("editor.check.limits"));
    }
    // A larger map than the original's: a warning while the description
    // keeps the limits, a note otherwise, leading to the map size page.
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "limits kept" : "limits not asked for");
        ts::World world = check_world(e, 1);
        // A new, larger world takes over the players, ships and relations of the small one, so
        // that the map size is the one thing that gives a limit finding.
        ts::World larger = e.sea(600, 400);
        larger.players = world.players;
        larger.ships = world.ships;
        larger.diplomacy = world.diplomacy;
        larger.scenario_info.emplace();
        // The switch lives in the optional scenario description, which therefore has to be created
        // first.
        larger.scenario_info->limits = kept;
        const CheckLines lines = check_of(e, std::move(larger));
        ASSERT_GE(lines.size(), 2u);
        // Limits are the last block and there is one finding in it, so heading and finding are the
        // last two lines whatever comes before them.
        EXPECT_EQ(lines[lines.size() - 2],
                  check_heading_of(kept ? "editor.check.limits_kept" : "editor.check.limits"));
        EXPECT_EQ(lines.back(), check_expect(tui::tr("editor.limit.map_size", {"600", "400"}),
                                             kept ? EditorCheckLine::warning : EditorCheckLine::note,
                                             EditorCheckLine::world_size));
    }
}

// The saving block: outside texts are turned into the catalogue's code page
// once, at their line; faults lead to the description, and "All right."
// comes only without any line.
TEST(EditorMapCheck, SavingBlock) {
    CheckLines lines;
    // The texts come in as UTF-8 and are expected in one byte per character: C3 BC becomes FC and
    // C3 9C becomes DC. The literals are split before "bel" because b and e are hexadecimal
    // digits, and the compiler would read them as part of the escape.
    tapp::check_saving_lines(lines, std::string("island 3 lies outside the map \xC3\xBC"),
                             {"no name",
                              "\xC3\x9C"
                              "bel"},
                             {"north_sea 2.0"});
    // The order is fixed: the world's fault, the description's faults, then the missing packages
    // as warnings. The world's fault has no target, while the others lead to the scenario page.
    const CheckLines expected = {
        check_heading_of("editor.check.saving"),
        check_expect(tui::tr("editor.check.world", {"island 3 lies outside the map \xFC"}),
                     EditorCheckLine::fault),
        check_expect(tui::tr("editor.check.scenario", {"no name"}), EditorCheckLine::fault,
                     EditorCheckLine::scenario),
        check_expect(tui::tr("editor.check.scenario", {"\xDC"
                                                       "bel"}),
                     EditorCheckLine::fault, EditorCheckLine::scenario),
        check_expect(tui::tr("editor.check.package_missing", {"north_sea 2.0"}), EditorCheckLine::warning,
                     EditorCheckLine::scenario),
    };
    EXPECT_EQ(lines, expected);
    CheckLines fine;
    // No world fault and two empty lists are the one combination here that yields the good line.
    tapp::check_saving_lines(fine, std::nullopt, {}, {});
    EXPECT_EQ(fine, (CheckLines{check_heading_of("editor.check.saving"),
                                check_expect(tui::tr("editor.check.fine"), EditorCheckLine::fine)}));
}

// The log line counts faults, warnings and notes and nothing else; the
// check request writes it, so a scripted run can tell what the page shows.
TEST(EditorMapCheck, SummaryForTheLog) {
    CheckLines lines;
    // Gives two faults, one for the world and one for the description, and one warning for the
    // package.
    tapp::check_saving_lines(lines, std::string("island 3 lies outside the map"), {"no name"},
                             {"north_sea 2.0"});
    // Adds a heading and the "fits" line, neither of which may change the counts.
    tapp::check_limit_lines(lines, {}, false);
    lines.push_back(check_expect("a start", EditorCheckLine::note));
    // The words stay in the plural even for a count of one, so a script can match a single form.
    EXPECT_EQ(tapp::check_summary(lines), "checked: 2 faults, 1 warnings, 1 notes");
    EXPECT_EQ(tapp::check_summary({}), "checked: 0 faults, 0 warnings, 0 notes");

    EditorScreen e;
    ASSERT_TRUE(e.enter(check_world(e, 2)).ok()) << e.log;
    // The request goes through a frame as it would from the page. The two notes are the sea starts
    // of the two players; the good lines beside them are not counted.
    e.frame({e.ask(tapp::EditorRequest::Kind::check)});
    EXPECT_EQ(e.log, "editor: checked: 0 faults, 0 warnings, 2 notes\n");
}

// Each goal problem's text, target and value; an unknown problem gives an
// empty text; without problems the goal line says whether a mission can end
// the game.
TEST(EditorMapCheck, GoalProblemLines) {
    using G = ed::GoalProblem;
    // The target and the value are the same for each row and are checked in the loop, so a row
    // holds just the problem and its text.
    struct Case {
        G problem;
        std::string text;
    };
    // A problem holds its kind, the mission, a player or kNoneNamed, and a number whose meaning
    // depends on the kind. Missions are shown counted from 1, so mission 4 reads "5". The last
    // number is shifted too where it is an index (island 1 reads "2", good 0 reads "1"), but a
    // count of opponents stays 3. Kind 9 has no text.
    const Case cases[] = {
        {{G::kNobodyHolds, 0, G::kNoneNamed, 0}, tui::tr("editor.check.goal.nobody_holds", {"1"})},
        {{G::kNoGoals, 4, G::kNoneNamed, 0}, tui::tr("editor.check.goal.no_goals", {"5"})},
        {{G::kHumanWithout, 0, 2, 0}, tui::tr("editor.check.goal.human_without", {"P2"})},
        {{G::kNoIsland, 1, G::kNoneNamed, 1}, tui::tr("editor.check.goal.no_island", {"2", "2"})},
        {{G::kUnknownGood, 2, G::kNoneNamed, 0}, tui::tr("editor.check.goal.unknown_good", {"3", "1"})},
        {{G::kNoPlayer, 15, 9, 0}, tui::tr("editor.check.goal.no_player", {"16", "P9"})},
        {{G::kDefeatSelf, 3, 1, 0}, tui::tr("editor.check.goal.defeat_self", {"4", "P1"})},
        {{G::kFewOpponents, 0, G::kNoneNamed, 3}, tui::tr("editor.check.goal.few_opponents", {"1", "3"})},
        {{G::kTargetNoCity, 6, G::kNoneNamed, 0}, tui::tr("editor.check.goal.target_no_city", {"7"})},
        {{9, 2, G::kNoneNamed, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.problem.kind));
        CheckLines lines;
        // The flag says that a mission can end the game, yet with a problem in the list no good
        // line may follow; the size of 2 checks that.
        tapp::check_goal_lines(lines, {c.problem}, true, check_label);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], check_heading_of("editor.check.goals"));
        // The value is the mission's index from 0, not the number in the text.
        EXPECT_EQ(lines[1],
                  check_expect(c.text, EditorCheckLine::warning, EditorCheckLine::goal, c.problem.mission));
    }
    // Without problems the flag alone picks between the two good lines.
    for (const bool goals : {true, false}) {
        CheckLines lines;
        tapp::check_goal_lines(lines, {}, goals, check_label);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1],
                  check_expect(tui::tr(goals ? "editor.check.goals_fine" : "editor.check.no_missions"),
                               EditorCheckLine::fine));
    }
}

// The start lines for an area with one island, with several and crops
// rolled at random, with nothing fertile, at sea; then each unfairness.
TEST(EditorMapCheck, StartAreaAndUnfairnessLines) {
    // Fields left out of these areas keep their defaults. The number beside a crop decides only
    // whether the crop is named: wine = 2 still shows as the one word.
    ed::StartArea one{.player = 0, .islands = 1, .land = 240, .tobacco = 1, .wine = 2, .ore = 1, .rival = 80};
    ed::StartArea random{
        .player = 1, .islands = 3, .land = 900, .cocoa = 1, .random = 2, .gold = 1, .rival = 80};
    ed::StartArea bare{.player = 2, .islands = 2, .land = 50, .rival = 120};
    ed::StartArea rolled{.player = 3, .islands = 1, .land = 50, .random = 1, .rival = 9};
    // No islands at all, which selects the sea line instead of the full one.
    ed::StartArea sea{.player = 4, .rival = 44};
    using U = ed::Unfairness;
    // The second number is the player's slot. The third matters for the crop entry alone, where 4
    // is expected to come out as wine.
    const std::vector<U> unfair = {{U::kLand, 2, 0}, {U::kCrop, 2, 4}, {U::kOre, 1, 0}, {U::kGold, 0, 0}};
    CheckLines lines;
    tapp::check_start_lines(lines, {one, random, bare, rolled, sea}, unfair, check_label);
    // Known crops come first, and the number of random ones closes the list after a comma.
    const std::string crops_random =
        tui::tr("editor.crop.cocoa") + ", " + tui::tr("editor.check.start_random_crops", {"2"});
    // The arguments after the name are islands, land, crops, ore, gold and distance. Areas `one`
    // and `random` differ in ore and gold (1 and 0 against 0 and 1), so swapping the two would be
    // noticed. One island uses a text of its own without a number. The warnings follow the notes
    // in the order given, and with them there is no fair line.
    const CheckLines expected = {
        check_heading_of("editor.check.starts"),
        check_expect(
            tui::tr("editor.check.start",
                    {"P0", tui::tr("editor.check.start_islands.one"), "240",
                     tui::tr("editor.crop.tobacco") + ", " + tui::tr("editor.crop.wine"), "1", "0", "80"}),
            EditorCheckLine::note),
        check_expect(tui::tr("editor.check.start", {"P1", tui::tr("editor.check.start_islands", {"3"}), "900",
                                                    crops_random, "0", "1", "80"}),
                     EditorCheckLine::note),
        check_expect(tui::tr("editor.check.start", {"P2", tui::tr("editor.check.start_islands", {"2"}), "50",
                                                    tui::tr("editor.check.start_no_crops"), "0", "0", "120"}),
                     EditorCheckLine::note),
        check_expect(
            tui::tr("editor.check.start", {"P3", tui::tr("editor.check.start_islands.one"), "50",
                                           tui::tr("editor.check.start_random_crops", {"1"}), "0", "0", "9"}),
            EditorCheckLine::note),
        check_expect(tui::tr("editor.check.start_sea", {"P4", "44"}), EditorCheckLine::note),
        check_expect(tui::tr("editor.check.unfair.land", {"P2"}), EditorCheckLine::warning),
        check_expect(tui::tr("editor.check.unfair.crop", {"P2", tui::tr("editor.crop.wine")}),
                     EditorCheckLine::warning),
        check_expect(tui::tr("editor.check.unfair.ore", {"P1"}), EditorCheckLine::warning),
        check_expect(tui::tr("editor.check.unfair.gold", {"P0"}), EditorCheckLine::warning),
    };
    EXPECT_EQ(lines, expected) << testing::PrintToString(check_texts(lines));

    // Even starts end with the fair line; a single start makes no block.
    CheckLines even;
    // Heading, two notes and the fair line make four.
    tapp::check_start_lines(even, {sea, sea}, {}, check_label);
    ASSERT_EQ(even.size(), 4u);
    EXPECT_EQ(even.back(), check_expect(tui::tr("editor.check.fair"), EditorCheckLine::fine));
    CheckLines single;
    // Not even the heading may be added, since the caller's list must stay empty.
    tapp::check_start_lines(single, {one}, {}, check_label);
    EXPECT_TRUE(single.empty());
}

// Each limit problem's text and target, a warning with the switch on and a
// note with it off, its value the island's index.
TEST(EditorMapCheck, LimitProblemLines) {
    using K = ed::LimitProblem::Kind;
    using L = EditorCheckLine;
    // Kind and value follow from the switch and the problem, so a row needs only text and target.
    struct Case {
        ed::LimitProblem problem;
        std::string text;
        std::uint8_t target;
    };
    // Puts the island before the sizes, so that rows about a whole map or a player count can stop
    // after value and limit.
    const auto p = [](K kind, std::uint64_t value, std::uint64_t limit, std::uint64_t island = 0,
                      std::uint32_t w = 0,
                      std::uint32_t h = 0) { return ed::LimitProblem{kind, value, limit, island, w, h}; };
    // The numbers shown are taken from the problem itself. Islands are shown counted from 1: index
    // 6 reads "7" and index 2 reads "3". The island size text shows width, height and limit but
    // not the value, which is 0 here. The last row is a kind without a text: it still gives a
    // line, with an empty text, no target and its island index 4.
    const Case cases[] = {
        {p(K::map_size, 0, 0, 0, 640, 480), tui::tr("editor.limit.map_size", {"640", "480"}), L::world_size},
        {p(K::islands, 90, 80), tui::tr("editor.limit.islands", {"90", "80"}), L::none},
        {p(K::cities, 300, 250), tui::tr("editor.limit.cities", {"300", "250"}), L::none},
        {p(K::ships, 99, 64), tui::tr("editor.limit.ships", {"99", "64"}), L::none},
        {p(K::soldiers, 600, 512), tui::tr("editor.limit.soldiers", {"600", "512"}), L::none},
        {p(K::towers, 300, 256), tui::tr("editor.limit.towers", {"300", "256"}), L::none},
        {p(K::players, 6, 4), tui::tr("editor.limit.players", {"6", "4"}), L::players},
        {p(K::island_size, 0, 255, 6, 300, 120),
         tui::tr("editor.limit.island_size", {"7", "300", "120", "255"}), L::island},
        {p(K::deposits, 12, 8, 2), tui::tr("editor.limit.deposits", {"3", "12", "8"}), L::island},
        {p(K::island_cities, 5, 4, 0), tui::tr("editor.limit.island_cities", {"1", "5", "4"}), L::island},
        {p(K::package_content, 0, 0), tui::tr("editor.limit.package_content"), L::none},
        {p(K::package_classes, 0, 0), tui::tr("editor.limit.package_classes"), L::none},
        {p(K::package_factions, 0, 0), tui::tr("editor.limit.package_factions"), L::none},
        {p(K::balance, 0, 0), tui::tr("editor.limit.balance"), L::none},
        {p(K::script, 0, 0), tui::tr("editor.limit.script"), L::none},
        {p(K::pirate_peace, 0, 0), tui::tr("editor.limit.pirate_peace"), L::players},
        {p(static_cast<K>(16), 0, 0, 4), "", L::none},
    };
    // The whole table runs under both settings, which shows that the switch changes heading and
    // kind and leaves text, target and value alone.
    for (const bool kept : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.problem.kind)) + (kept ? " kept" : " not asked"));
            CheckLines lines;
            tapp::check_limit_lines(lines, {c.problem}, kept);
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], check_heading_of(kept ? "editor.check.limits_kept" : "editor.check.limits"));
            // For problems that concern no island the index is the default 0.
            EXPECT_EQ(lines[1],
                      check_expect(c.text, kept ? L::warning : L::note, c.target, c.problem.island));
        }
        // Without problems the good line is the same under both headings.
        CheckLines fits;
        tapp::check_limit_lines(fits, {}, kept);
        ASSERT_EQ(fits.size(), 2u);
        EXPECT_EQ(fits[1], check_expect(tui::tr("editor.check.fits"), L::fine));
    }
}
