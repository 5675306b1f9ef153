// The example commands of the README and the docs, run on the sample as
// ./scripts/play runs them without a display: each must do what its sentence
// says, and none may go unchecked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/screen/map_viewer.h"
#include "app/startup/startup.h"
#include "halvkit/core/files.h"
#include "halvkit/platform/clock.h"
#include "sim/world/building_at.h"
#include "tests/app/viewer_fixture.h"
#include "tests/support/shell_words.h"
#include "tools/halvwrite/rival_game.h"
#include "tools/halvwrite/sample_game.h"

namespace {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace tapp = tavro::app;
using tavro_test::shell_words;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;

// The trailing space is part of the prefix: a line that runs the bare script does not match, and
// cutting off kPlay.size() characters leaves the arguments.
constexpr std::string_view kPlay = "./scripts/play ";

// Every line of the README and the docs that runs ./scripts/play with
// arguments, as the text after "./scripts/play ". The examples have no
// comment after them.
std::set<std::string> documented_examples() {
    std::vector<fs::path> files = {fs::path(TAVRO_SOURCE_DIR) / "README.md"};
    // With the error code passed in, a docs folder that cannot be opened gives an empty range
    // instead of an exception, and the README is still read.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(TAVRO_SOURCE_DIR) / "docs", error)) {
        if (entry.path().extension() == ".md") files.push_back(entry.path());
    }
    // A set, so an example repeated in several places counts once. Comparison is by exact text:
    // another spacing or quoting of the same command is another example.
    std::set<std::string> examples;
    for (const fs::path& file : files) {
        const auto bytes = halvkit::core::read_file(file);
        EXPECT_TRUE(bytes.ok()) << file;
        if (!bytes.ok()) continue;
        const std::string text(bytes.value().begin(), bytes.value().end());
        for (std::string line : tavro_test::viewer::lines_of(text)) {
            // Drops the indentation of code blocks. On a line of nothing but spaces
            // find_first_not_of gives npos, and erase(0, npos) empties the line.
            line.erase(0, line.find_first_not_of(' '));
            // rfind from position 0 can match at the start alone, so a command quoted in the
            // middle of a sentence is not taken for an example.
            if (line.rfind(kPlay, 0) != 0) continue;
            std::string arguments = line.substr(kPlay.size());
            arguments.erase(0, arguments.find_first_not_of(' '));
            // "./scripts/play    # what it does" names the command alone.
            if (!arguments.empty() && arguments.front() != '#') examples.insert(arguments);
        }
    }
    return examples;
}

const ta::BuildingType* type_at(const tapp::MapViewer& viewer, std::int32_t x, std::int32_t y) {
    const auto at = tavro::sim::building_at(viewer.state->world, viewer.buildings, 0, {x, y});
    return at ? at->type : nullptr;
}

// `kind` is an offset from ta::id::kFirst, so it is added before the ids are compared. A tile
// without a building gives a null type and holds no kind, hence the check first.
bool holds(const tapp::MapViewer& viewer, std::int32_t x, std::int32_t y, std::uint16_t kind) {
    const ta::BuildingType* type = type_at(viewer, x, y);
    return type != nullptr && type->id == ta::id::kFirst + kind;
}

// One row of the table. The arguments must match the docs character for character, quotes
// included, since EveryPlayExampleIsChecked compares the two as text. Either callback may be left
// empty and is then skipped.
struct Example {
    std::string arguments;  // as the docs write them after ./scripts/play
    // Handed to the program as --frames and also the number of presented frames the test expects.
    // It has to lie beyond the last input event: the road example's input ends at frame 24 and it
    // runs for 40.
    std::int32_t frames;
    // Told of the first frame and of the last.
    std::function<void(const tapp::MapViewer&)> first;
    std::function<void(const tapp::MapViewer&)> last;
};

// The town's three grass tiles right of the weaver that the road example
// lays its road on.
constexpr std::int32_t kRoadColumn = 10;
// The drag goes 32 pixels left and 16 down per step, from 794,430 over 762,446 to 730,462: three
// points for these three tiles.
constexpr std::int32_t kRoadRows[] = {1, 2, 3};

// Built on the first call and shared from then on. A test case is known by its row's position, so
// a row put in the middle renumbers the cases after it.
const std::vector<Example>& examples() {
    static const std::vector<Example> table = {
        {"--select 0,8,2",
         3,
         {},
         [](const tapp::MapViewer& viewer) {
             const tapp::Selection& selected = viewer.hud->selection;
             EXPECT_EQ(selected.kind, tapp::Selection::Kind::building);
             EXPECT_EQ(std::tuple(selected.island, selected.x, selected.y), std::tuple(0, 8, 2));
             EXPECT_TRUE(holds(viewer, 8, 2, halvwrite::kSampleWeaver));
         }},
        {"--select ship:3",
         3,
         {},
         [](const tapp::MapViewer& viewer) {
             // The number is the ship's place in the world's list.
             const auto& ships = viewer.state->world.ships;
             // The place counts from 0, so 3 needs at least four ships. The ASSERT leaves this
             // callback before ships[3] would be read out of range.
             ASSERT_GT(ships.size(), 3u);
             EXPECT_EQ(ships[3].name, "Kormoran");
             const tapp::Selection& selected = viewer.hud->selection;
             EXPECT_EQ(selected.kind, tapp::Selection::Kind::ship);
             // The command line takes a place in the list but the selection keeps the ship's id,
             // so the two are compared through the ship.
             EXPECT_EQ(selected.ship, ships[3].id);
         }},
        {"--savegame \"Harbour town\"",
         3,
         {},
         [](const tapp::MapViewer& viewer) {
             // The example gives a title, not a file name; the program has to find the file in the
             // Savegame folder that belongs to it.
             EXPECT_EQ(viewer.options.game_file.filename(), "game03.gam");
             EXPECT_EQ(viewer.options.game_file.parent_path().filename(), "Savegame");
             EXPECT_EQ(viewer.state->world.islands.size(), 4u);
         }},
        {"--scenario Szenes/Skirmish.szs",
         3,
         {},
         [](const tapp::MapViewer& viewer) {
             const auto& soldiers = viewer.state->world.soldiers;
             const auto of = [&soldiers](std::uint8_t owner) {
                 return std::count_if(soldiers.begin(), soldiers.end(),
                                      [owner](const auto& s) { return s.owner == owner; });
             };
             EXPECT_GE(of(0), 5);
             EXPECT_EQ(of(halvwrite::kSamplePirates), 5);
             EXPECT_TRUE(holds(viewer, halvwrite::kSkirmishTower.first, halvwrite::kSkirmishTower.second,
                               halvwrite::kSampleTower));
         }},
        {"--scenario Szenes/Tutorial1.szs",
         3,
         {},
         [](const tapp::MapViewer& viewer) {
             EXPECT_EQ(viewer.state->world.tutorial, 1);
             ASSERT_TRUE(viewer.hud->tutorial.has_value());
             EXPECT_EQ(viewer.hud->tutorial->chapter, 0);
         }},
        {"--scenario Szenes/Planned.szs",
         3,
         {},
         [](const tapp::MapViewer& viewer) {
             // One island stored, ten made from the plan when the game opens.
             EXPECT_EQ(viewer.state->world.islands.size(), 11u);
         }},
        {"--scenario Szenes/Rival.szs",
         3,
         {},
         [](const tapp::MapViewer& viewer) {
             // Neuland, the person's ship and the computer's settling ship.
             const auto& world = viewer.state->world;
             ASSERT_EQ(world.islands.size(), 1u);
             EXPECT_EQ(world.islands[0].map.width, halvwrite::kRivalWidth);
             EXPECT_EQ(world.ships.size(), 2u);
             EXPECT_TRUE(world.cities.empty());
         }},
        {"--new-game 1 --seed 5",
         3,
         {},
         [](const tapp::MapViewer& viewer) {
             EXPECT_EQ(viewer.state->world.islands.size(), 14u);
             EXPECT_EQ(viewer.state->world.players.size(), 7u);
         }},
        {"--new-game 1 --world 700x490 --players 6 --seed 7 --island-shapes own",
         3,
         {},
         [](const tapp::MapViewer& viewer) {
             EXPECT_EQ(viewer.state->world.islands.size(), 19u);
             EXPECT_EQ(viewer.state->world.players.size(), 9u);
         }},
        {"--input \"key 105@5;move 1253,553@8;down 1253,553@10;up 1253,553@12\"", 20,
         [](const tapp::MapViewer& viewer) { EXPECT_FALSE(viewer.hud->end_screen_open); },
         [](const tapp::MapViewer& viewer) {
             // The first callback saw the screen closed at frame 1, so the scripted key and click
             // of frames 5 to 12 must have opened it.
             EXPECT_TRUE(viewer.hud->end_screen_open) << "the rating button shows the preview";
             EXPECT_TRUE(viewer.hud->end_screen.preview);
             EXPECT_TRUE(viewer.hud->end_screen.panel) << "drawn from the sample's layout";
         }},
        {"--input \"key 98@10;move 570,510@12;key 99@14;move 794,430@18;down 794,430@20;move 762,446@21;"
         "move 730,462@22;up 730,462@24\"",
         40,
         [](const tapp::MapViewer& viewer) {
             // These tiles must be free of road in the first frame, or finding road there at the
             // end would prove nothing about the drag.
             for (const std::int32_t y : kRoadRows) {
                 EXPECT_FALSE(holds(viewer, kRoadColumn, y, halvwrite::kSampleRoad)) << y;
             }
             EXPECT_TRUE(holds(viewer, 9, 7, halvwrite::kSampleRoad)) << "the road C takes";
         },
         [](const tapp::MapViewer& viewer) {
             const ta::BuildingType* chosen = viewer.build_tool.selected();
             ASSERT_NE(chosen, nullptr);
             EXPECT_EQ(chosen->id, ta::id::kFirst + halvwrite::kSampleRoad);
             for (const std::int32_t y : kRoadRows)
                 EXPECT_TRUE(holds(viewer, kRoadColumn, y, halvwrite::kSampleRoad)) << y;
             EXPECT_TRUE(holds(viewer, 8, 2, halvwrite::kSampleWeaver)) << "the weaver stays";
         }},
    };
    return table;
}

// Compares the two sets in both directions: a documented example without a row fails, and so does
// a row whose example has left the docs. EXPECT lets one run list all the mismatches.
TEST(DocumentedExamples, EveryPlayExampleIsChecked) {
    const std::set<std::string> documented = documented_examples();
    std::set<std::string> checked;
    for (const Example& example : examples()) checked.insert(example.arguments);
    for (const std::string& arguments : documented)
        EXPECT_TRUE(checked.count(arguments)) << "no check for: ./scripts/play " << arguments;
    for (const std::string& arguments : checked)
        EXPECT_TRUE(documented.count(arguments)) << "no longer documented: ./scripts/play " << arguments;
}

// One case per example, so that the examples' runs of the program, a start
// of the sample game each, spread over the test shards.
class DocumentedExample : public testing::TestWithParam<std::size_t> {};

TEST_P(DocumentedExample, DoesWhatItsSentenceSays) {
    const std::string root = Sample::get().root.string();
    const Example& example = examples().at(GetParam());
    SCOPED_TRACE(example.arguments);
    // Not read below, but it must exist before the program starts and outlive the run: it points
    // XDG_DATA_HOME at a temporary folder, so the run does not use the person's own data.
    const DataFolder data;
    // The play script's arguments, then its own for a run without a
    // display, then the example's.
    std::vector<std::string> words = {"tavrolan",    "--game-dir",        root,
                                      "--scenario",  "Szenes/Sample.szs", "--no-sound",
                                      "--no-videos", "--frames",          std::to_string(example.frames)};
    // shell_words removes the quotes, so "Harbour town" arrives as one argument. Coming last, an
    // example's own --scenario is the second one on the line and must win over Szenes/Sample.szs.
    for (std::string& word : shell_words(example.arguments)) words.push_back(std::move(word));
    std::vector<const char*> argv;
    // The pointers look into the strings of `words`, which must not grow or change from here on.
    for (const std::string& word : words) argv.push_back(word.c_str());
    std::int32_t frames = 0;
    testing::internal::CaptureStderr();
    const int code = tapp::run_program(
        static_cast<int>(argv.size()), argv.data(), [] { return 7u; },
        [&](tapp::MapViewer* viewer, std::string_view step) {
            // Other steps, and calls without a viewer, do not count as frames.
            if (step != "presented" || viewer == nullptr) return;
            ++frames;
            if (frames == 1 && example.first) example.first(*viewer);
            if (frames == example.frames && example.last) example.last(*viewer);
        });
    const std::string log = testing::internal::GetCapturedStderr();
    // The run set the fixed clock; later tests get SDL's back.
    halvkit::platform::use_fixed_clock(0);
    EXPECT_EQ(code, 0) << log;
    // Without this a run that ended early could pass, since the callback for the last frame would
    // not have been called.
    EXPECT_EQ(frames, example.frames) << log;
}

// Named by the example's place in the table and its first option's word.
std::string example_name(const testing::TestParamInfo<std::size_t>& info) {
    // GoogleTest wants unique names of letters, digits and underscores. Row 7, "--new-game 1
    // --seed 5", becomes 7_newgame; the number keeps it apart from row 8, which starts with the
    // same option.
    std::string word;
    for (const char c : examples().at(info.param).arguments) {
        if (c == ' ') break;
        if (std::isalnum(static_cast<unsigned char>(c))) word += c;
    }
    return std::to_string(info.param) + "_" + word;
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentedExample, testing::Range(std::size_t{0}, examples().size()),
                         example_name);

}  // namespace
