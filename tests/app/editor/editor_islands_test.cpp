/*
 * Drives the editor's island requests end to end and checks what they leave behind. A test builds
 * a small sea world, enters it through EditorScreen, opens a page and sends EditorRequests with
 * frame(), then reads the session's placement, notice and undo list, the world and the log. New,
 * moved and copied islands first become an IslandPlacing that waits for a click, while turning,
 * deleting and saving are finished within the frame. The viewer has to exist and the world has to
 * be entered before a request is sent, and the page is set beforehand because the placement
 * records it. The remaining tests call the helpers for notes, size tries, file names and file
 * writing directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/own_islands.h"
#include "app/startup/data_folder.h"
#include "editor/island_edits.h"
#include "editor/island_file.h"
#include "editor/placeholders.h"
#include "halvkit/core/files.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_templates.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace tapp = tavro::app;
namespace ted = tavro::editor;
namespace ts = tavro::sim;
using tapp::EditorPanel;
using tapp::EditorPick;
using tapp::EditorRequest;
using tapp::IslandPlacing;
using tavro_test::editing::EditorScreen;
using Kind = EditorRequest::Kind;
using Mode = IslandPlacing::Mode;

// --- worlds -----------------------------------------------------------------

struct SeaRect {
    // The corner and the size, in map tiles; add_sea_island takes them in this order.
    std::uint32_t x, y, width, height;
};

// A 200 x 150 sea with islands of open sea at the rectangles and no plan.
ts::World isles_world(const EditorScreen& e, std::initializer_list<SeaRect> rects) {
    // The size matters to the callers: PlaceholderChanges picks its x values by what still fits
    // before column 200.
    ts::World world = e.sea(200, 150);
    world.planned_islands.reset();
    for (const SeaRect& r : rects) {
        // Each island is worked out against the world that already holds the earlier ones, so it
        // has to be applied before the next is asked for. Applying it here, outside a session,
        // leaves no undo step.
        auto added = ted::add_sea_island(world, r.x, r.y, r.width, r.height, 0, e.viewer->buildings);
        // This is an EXPECT because an ASSERT cannot be used in a function that returns a value;
        // the test below it is therefore needed before value() is touched. The message is only
        // evaluated when the check fails.
        EXPECT_TRUE(added.ok()) << added.error().message;
        if (added.ok()) added.value()->apply(world);
    }
    return world;
}

// Requests address the entries by their position in this list, not by the number stored in them.
ts::PlannedIslands plan_of(std::vector<tavro::assets::ScenarioPlan::Island> entries) {
    ts::PlannedIslands plan;
    plan.plan.islands = std::move(entries);
    return plan;
}

// Fields not set here keep their defaults. PlaceholderChanges depends on that for the climate,
// which it expects to be 0 after a refused change.
tavro::assets::ScenarioPlan::Island plan_entry(std::uint8_t number, std::uint8_t size_class, std::uint32_t x,
                                               std::uint32_t y) {
    tavro::assets::ScenarioPlan::Island entry;
    entry.number = number;
    entry.size_class = size_class;
    entry.template_number = 0xFFFF;
    entry.x = x;
    entry.y = y;
    return entry;
}

// The sea world with a two-entry plan: entry 0 of class 1 at x, entry 1 of
// class 0 far from it.
ts::World planned_world(const EditorScreen& e, std::uint32_t x) {
    // The plan is set after isles_world, which clears whatever plan the sea came with.
    ts::World world = isles_world(e, {});
    world.planned_islands = plan_of({plan_entry(200, 1, x, 10), plan_entry(201, 0, 10, 100)});
    return world;
}

// Gives island 0 the use: 1 a city, 2 a game's house, 3 a soldier, 4 a running game.
void give_use(ts::World& world, std::uint8_t use) {
    // The link to the island is its index, so the world needs at least one island for uses 1 to 3.
    // Use 0 changes nothing, and use 4 belongs to the whole map, which counts as running once its
    // simulation state is not empty.
    if (use == 1) world.cities.emplace_back().island = 0;
    if (use == 2) world.houses.emplace_back().island = 0;
    if (use == 3) world.soldiers.emplace_back().island = 0;
    if (use == 4) world.simulation_state = {1};
}

// What the index counts depends on the kind: the world's islands, the plan's entries, or for
// load_island the viewer's list of files.
EditorRequest island_ask(Kind kind, std::uint64_t index) {
    EditorRequest request(kind);
    request.index = index;
    return request;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with real content fails instead of throwing.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A directory iterator gives no fixed order, so the names are sorted to be comparable. A missing
// folder throws.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(hc::path_to_utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// --- notices ------------------------------------------------------------------

TEST(EditorIslands, UseNotes) {
    // The numbers are those give_use takes, which lets IslandsInUse look up the expected note by
    // its use. Both 0 and a value past the last use give an empty text.
    const std::array<std::pair<std::uint8_t, std::string>, 6> cases = {{
        {0, ""},
        {1, "A city lies on the island."},
        {2, "Buildings of a game stand on the island."},
        {3, "Units stand on the island."},
        {4, "The map is a running game; its islands stay as they are."},
        {5, ""},
    }};
    // The use is widened to int because a std::uint8_t would be printed as a character.
    for (const auto& [use, text] : cases) EXPECT_EQ(tapp::use_note(use), text) << int{use};
}

// --- new islands --------------------------------------------------------------

// A template and an own shape become a placement on the islands page with
// the island's size; the same seed makes the same shape.
TEST(EditorIslands, NewIslandsWaitForTheClick) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(isles_world(e, {})).ok());
    // Set before the request, since the placement stores the page that was open when it was made.
    e.panel().page = EditorPanel::Page::islands;
    for (const std::uint8_t shape : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(int{shape});
        EditorRequest request(Kind::place_island);
        request.island_shape = shape;
        request.island_size = 1;
        request.island_template = 3;
        e.frame({request});
        ASSERT_TRUE(e.session().placing) << e.log;
        const IslandPlacing& placing = *e.session().placing;
        EXPECT_EQ(placing.mode, Mode::new_island);
        EXPECT_EQ(placing.page, EditorPanel::Page::islands);
        ASSERT_TRUE(placing.island);
        EXPECT_EQ(placing.width, placing.island->map.width);
        EXPECT_EQ(placing.height, placing.island->map.height);
        EXPECT_GT(placing.width, 0u);
        EXPECT_EQ(e.session().notice, "A click on the map puts the island down, a right click cancels.");
        EXPECT_FALSE(e.session().notice_problem);
        EXPECT_NE(e.log.find("editor: placing a new island\n"), std::string::npos) << e.log;
        // Asking for an island only prepares it; the world gets nothing until the click.
        EXPECT_TRUE(e.world().islands.empty());
        // A copy is needed here: the next request replaces the placement, and the reference above
        // would then no longer show the first island.
        const ts::WorldIsland first = *placing.island;
        e.frame({request});
        ASSERT_TRUE(e.session().placing && e.session().placing->island);
        EXPECT_EQ(e.session().placing->island->map.cells, first.map.cells);
    }
}

// The climate choice: 0 and 1 the base climates, from 2 the world's
// climates with their own base, past them the choice's low bit alone.
TEST(EditorIslands, NewIslandClimates) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(isles_world(e, {})).ok());
    // Two world climates make choices 2 and 3 valid and put 4 and 5 just past the end. Their bases
    // differ, so a result taken from the wrong entry shows.
    e.world().balance.climates.resize(2);
    e.world().balance.climates[0].like = 0;
    e.world().balance.climates[1].like = 1;
    e.panel().page = EditorPanel::Page::islands;
    // choice, base climate, package climate
    const std::vector<std::array<std::uint8_t, 3>> cases = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1},
                                                            {3, 1, 2}, {4, 0, 0}, {5, 1, 0}};
    for (const auto& [choice, base, package] : cases) {
        SCOPED_TRACE(int{choice});
        EditorRequest request(Kind::place_island);
        request.island_shape = 1;
        request.island_climate = choice;
        e.frame({request});
        ASSERT_TRUE(e.session().placing && e.session().placing->island) << e.log;
        EXPECT_EQ(e.session().placing->island->climate, base);
        EXPECT_EQ(e.session().placing->island->climate_index, package);
    }
}

// Without a free island number the request is refused with the limit's text
// and the placement already waiting stays.
TEST(EditorIslands, NoFreeIslandNumber) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(isles_world(e, {})).ok());
    e.panel().page = EditorPanel::Page::islands;
    // This placement is made first so that the refusal further down has something it could wrongly
    // drop.
    EditorRequest placeholder(Kind::place_island);
    placeholder.island_placeholder = true;
    e.frame({placeholder});
    ASSERT_TRUE(e.session().placing);
    // Island numbers are 16 bits wide, so 65536 islands numbered 0 to 65535 use up every one of
    // them.
    e.world().islands.resize(65536);
    for (std::size_t i = 0; i < e.world().islands.size(); ++i)
        e.world().islands[i].number = static_cast<std::uint16_t>(i);
    // Served alone: the panel's snapshots of that many islands are not the point.
    testing::internal::CaptureStderr();
    // Bypassing frame() means its log capture is bypassed too, which is why stderr is captured by
    // hand around the call.
    e.viewer->editor_request(EditorRequest(Kind::place_island), false);
    e.log = testing::internal::GetCapturedStderr();
    // The expected notice is built in two layers, as the error's own text goes into the translated
    // sentence as its argument. The check after it pins the English beginning, so a missing
    // translation cannot pass unnoticed.
    const std::string limit =
        tavro::ui::error_text(hc::Error{hc::ErrorKind::limit, "no island number is free"}, "test");
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.islands.failed", {limit}));
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix.
    EXPECT_EQ(e.session().notice.rfind("The island could not be made: ", 0), 0u);
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_NE(e.log.find("editor: no island number is free\n"), std::string::npos) << e.log;
    ASSERT_TRUE(e.session().placing);
    EXPECT_EQ(e.session().placing->mode, Mode::new_placeholder);
    e.world().islands.clear();
}

// A new placeholder takes the climate's low bit and the size class's size.
TEST(EditorIslands, NewPlaceholderPlacing) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(isles_world(e, {})).ok());
    e.panel().page = EditorPanel::Page::islands;
    EditorRequest request(Kind::place_island);
    request.island_placeholder = true;
    // Choice 3 has its low bit set and gives climate 1. The size class is a separate value that
    // happens to be 3 as well, and it stands for 70 x 60 tiles.
    request.island_climate = 3;
    request.island_size = 3;
    e.frame({request});
    ASSERT_TRUE(e.session().placing);
    const IslandPlacing& placing = *e.session().placing;
    EXPECT_EQ(placing.mode, Mode::new_placeholder);
    EXPECT_EQ(placing.plan_island.climate, 1);
    EXPECT_EQ(placing.plan_island.size_class, 3);
    EXPECT_EQ(placing.plan_island.number, 0);
    EXPECT_EQ(std::pair(placing.width, placing.height), std::pair(70u, 60u));
    // A placeholder is described by its plan entry alone, so no island is built for it.
    EXPECT_FALSE(placing.island);
    EXPECT_EQ(e.session().notice, "Click: put the placeholder down, right click: cancel.");
    EXPECT_EQ(e.log, "editor: placing a placeholder\n");
}

// A second placing request replaces the first; a request that does nothing
// leaves it.
TEST(EditorIslands, ASecondPlacingReplacesTheFirst) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(isles_world(e, {{20, 20, 30, 30}})).ok());
    e.panel().page = EditorPanel::Page::islands;
    EditorRequest placeholder(Kind::place_island);
    placeholder.island_placeholder = true;
    EditorRequest shape(Kind::place_island);
    shape.island_shape = 1;
    // Requests of one frame are served in order, so the later one decides what is left waiting.
    e.frame({placeholder, shape});
    ASSERT_TRUE(e.session().placing);
    EXPECT_EQ(e.session().placing->mode, Mode::new_island);
    // Neither request has a target: the world holds a single island, so index 7 is out of range,
    // and it has no plan, so there is no placeholder 0. They must not cancel what is waiting.
    e.frame({island_ask(Kind::move_island, 7), island_ask(Kind::place_placeholder, 0)});
    ASSERT_TRUE(e.session().placing);
    EXPECT_EQ(e.session().placing->mode, Mode::new_island);
    e.panel().page = EditorPanel::Page::selection;
    e.frame({island_ask(Kind::copy_island, 0)});
    ASSERT_TRUE(e.session().placing);
    EXPECT_EQ(e.session().placing->mode, Mode::copying_island);
    // In contrast to a new island, a copy carries no island of its own in the placement; only its
    // size, 30 x 30, is taken over.
    EXPECT_FALSE(e.session().placing->island);
    EXPECT_EQ(std::pair(e.session().placing->width, e.session().placing->height), std::pair(30u, 30u));
    EXPECT_EQ(e.session().placing->page, EditorPanel::Page::selection);
}

// --- islands in use -------------------------------------------------------------

// Moving is allowed with a city or a game's buildings; every other request
// on an island in use is refused with its note, and nothing changes.
TEST(EditorIslands, IslandsInUse) {
    struct Case {
        std::uint8_t use;
        Kind kind;
        bool allowed;
    };
    std::vector<Case> cases;
    for (const std::uint8_t use : {0, 1, 2, 3, 4}) {
        for (const Kind kind : {Kind::move_island, Kind::copy_island, Kind::turn_island, Kind::remove_island,
                                Kind::save_island})
            cases.push_back({use, kind, use == 0 || (kind == Kind::move_island && (use == 1 || use == 2))});
    }
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "use " << int{c.use} << ", kind " << int(c.kind));
        // Entering again for each case gives a fresh world and session. Without it the checks for
        // an absent placement and an empty undo list would see what earlier cases left.
        ASSERT_TRUE(e.enter(isles_world(e, {{20, 20, 30, 20}})).ok());
        // The use is written straight into the entered world, so it adds no undo step that the
        // check of the history could mistake for an edit.
        give_use(e.world(), c.use);
        e.panel().page = EditorPanel::Page::selection;
        const ts::World before = e.world();
        e.frame({island_ask(c.kind, 0)});
        EXPECT_EQ(e.session().notice_problem, !c.allowed) << e.session().notice;
        // A refusal has to leave no trace apart from the notice and the log line: no placement, no
        // undo step and the island still there.
        if (!c.allowed) {
            EXPECT_EQ(e.session().notice, tapp::use_note(c.use));
            EXPECT_EQ(e.log, "editor: the island is in use\n");
            EXPECT_FALSE(e.session().placing);
            EXPECT_TRUE(e.session().document.history.undo_list().empty());
            EXPECT_EQ(e.world().islands.size(), 1u);
            continue;
        }
        // Only these two kinds wait for a click. The other three have already taken effect when
        // the frame returns.
        const bool placing = c.kind == Kind::move_island || c.kind == Kind::copy_island;
        EXPECT_EQ(e.session().placing.has_value(), placing);
        if (placing) {
            EXPECT_EQ(e.session().placing->mode,
                      c.kind == Kind::move_island ? Mode::moving_island : Mode::copying_island);
            EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.islands.placing"));
            EXPECT_EQ(e.log, "editor: placing an island\n");
        }
        if (c.kind == Kind::turn_island) {
            EXPECT_EQ(e.session().notice, "Island 1 turned.");
            // A turn swaps the sides, so the 30 x 20 island becomes 20 x 30.
            EXPECT_EQ(std::pair(e.world().islands[0].map.width, e.world().islands[0].map.height),
                      std::pair(20u, 30u));
        }
        if (c.kind == Kind::remove_island) {
            EXPECT_EQ(e.session().notice, "Island 1 deleted.");
            EXPECT_TRUE(e.world().islands.empty());
        }
        if (c.kind == Kind::save_island) {
            // A save is allowed only with use 0, so this runs once in the whole loop and finds
            // number 1 still free.
            EXPECT_EQ(e.session().notice, "Saved as \"Island 1\".");
        }
    }
}

// --- deleting ---------------------------------------------------------------------

TEST(EditorIslands, DeletingGoesBackToTheDocumentPage) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = isles_world(e, {{20, 20, 30, 20}, {60, 20, 30, 20}});
    world.planned_islands = plan_of({plan_entry(200, 0, 120, 100)});
    ASSERT_TRUE(e.enter(std::move(world)).ok());
    // The city makes island 1 the one that may not be deleted, while island 0 stays unused.
    e.world().cities.emplace_back().island = 1;
    // The order matters: the refused request on island 1 comes first, because deleting island 0
    // moves the other island down to index 0.
    const std::array<std::pair<EditorRequest, EditorPick>, 3> cases = {{
        {island_ask(Kind::remove_island, 1), EditorPick{EditorPick::island, 1, 70, 25, 0}},
        {island_ask(Kind::remove_island, 0), EditorPick{EditorPick::island, 0, 25, 25, 0}},
        {island_ask(Kind::remove_placeholder, 0), EditorPick{EditorPick::placeholder, 0, 0, 0, 0}},
    }};
    const std::array<std::string, 3> notices = {"A city lies on the island.", "Island 1 deleted.",
                                                "Placeholder 1 deleted."};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        e.panel().page = EditorPanel::Page::selection;
        e.session().selection = cases[i].second;
        e.frame({cases[i].first});
        EXPECT_EQ(e.session().notice, notices[i]);
        // Only the first case is refused. It has to keep both the page and the selection, whereas
        // a deletion clears the selection and leaves the selection page, which would have nothing
        // to show.
        const bool done = i != 0;
        EXPECT_EQ(e.panel().page, done ? EditorPanel::Page::document : EditorPanel::Page::selection);
        EXPECT_EQ(e.session().selection, done ? EditorPick{} : cases[i].second);
    }
    EXPECT_EQ(e.world().islands.size(), 1u);
    EXPECT_FALSE(ted::placeholder_open(e.world(), 0));
}

// --- placeholders -------------------------------------------------------------------

TEST(EditorIslands, PlaceholderSizeTries) {
    struct Case {
        std::uint8_t old_class, wanted;
        std::vector<std::uint8_t> tries;
    };
    // The wanted class comes first, and the list ends before the old class is reached again. A
    // step of one upwards, with 4 to 0 counted as such, goes on upwards; other changes go on
    // downwards, wrapping from 0 to 4. So 1 to 2 tries 2, 3, 4, 0, while 3 to 1 tries 1, 0, 4. An
    // unchanged class is the single try.
    const std::vector<Case> cases = {
        {1, 2, {2, 3, 4, 0}}, {1, 0, {0, 4, 3, 2}}, {1, 3, {3, 2}},    {1, 1, {1}},
        {4, 0, {0, 1, 2, 3}}, {0, 4, {4, 3, 2, 1}}, {3, 1, {1, 0, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tapp::placeholder_size_tries(c.old_class, c.wanted), c.tries)
            << int{c.old_class} << " to " << int{c.wanted};
}

// Entry 0 of class 1 where only the classes 0 and 1 fit (x 155), or where 2
// and 3 fit as well (x 120); the first try that fits wins, a change of the
// climate alone is one try.
TEST(EditorIslands, PlaceholderChanges) {
    struct Case {
        std::uint32_t x;
        std::uint8_t climate, size;
        std::uint8_t result;  // size class afterwards
        bool no_room;
    };
    // In the first row the wanted class 2 leads to the tries 2, 3, 4, 0, and only 0 fits at x 155.
    // In the second, class 3 leads to 3 and 2 alone, neither fits, and the entry stays at class 1
    // although class 0 would have had room. At x 120 class 4 fails and 3 fits, since 120 + 70 =
    // 190 lies within 200.
    const std::vector<Case> cases = {
        {155, 0, 2, 0, false},
        {155, 0, 3, 1, true},
        {155, 0, 0, 0, false},
        {120, 0, 4, 3, false},
        {120, 0, 2, 2, false},
        {155, 1, 1, 1, false},
        // Past the edge already: class 0 would fit, but the climate alone makes one try.
        {170, 1, 1, 1, true},
    };
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", size " << int{c.size});
        ASSERT_TRUE(e.enter(planned_world(e, c.x)).ok());
        EditorRequest request = island_ask(Kind::change_placeholder, 0);
        request.island_climate = c.climate;
        request.island_size = c.size;
        e.frame({request});
        // Fetched after the frame, so that it refers to the plan as the request left it.
        const tavro::assets::ScenarioPlan::Island& entry = e.world().planned_islands->plan.islands[0];
        EXPECT_EQ(entry.size_class, c.result);
        // A refused change is dropped whole: the climate that was asked for is not kept either.
        EXPECT_EQ(entry.climate, c.no_room ? 0 : c.climate);
        EXPECT_EQ(e.session().notice, c.no_room ? "There is no room for the placeholder." : "");
        EXPECT_EQ(e.session().notice_problem, c.no_room);
        // However many sizes were tried, a successful change is one undo step.
        EXPECT_EQ(e.session().document.history.undo_list().size(), c.no_room ? 0u : 1u);
        EXPECT_EQ(e.log.empty(), !c.no_room) << e.log;
    }
}

// Moving a placeholder copies its entry; one that is not open does nothing.
TEST(EditorIslands, PlaceholderMovePlacing) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = planned_world(e, 120);
    ASSERT_TRUE(e.enter(std::move(world)).ok());
    e.panel().page = EditorPanel::Page::selection;
    // The plan has entries 0 and 1, so index 2 is the first one past its end. All three kinds
    // ignore it without a notice in the log.
    e.frame({island_ask(Kind::place_placeholder, 2), island_ask(Kind::remove_placeholder, 2),
             island_ask(Kind::change_placeholder, 2)});
    EXPECT_TRUE(e.log.empty()) << e.log;
    EXPECT_FALSE(e.session().placing);
    e.frame({island_ask(Kind::place_placeholder, 1)});
    ASSERT_TRUE(e.session().placing);
    const IslandPlacing& placing = *e.session().placing;
    EXPECT_EQ(placing.mode, Mode::moving_placeholder);
    EXPECT_EQ(placing.index, 1u);
    EXPECT_EQ(placing.plan_island, e.world().planned_islands->plan.islands[1]);
    // Entry 1 is of size class 0, which stands for 30 x 30 tiles.
    EXPECT_EQ(std::pair(placing.width, placing.height), std::pair(30u, 30u));
    EXPECT_EQ(placing.page, EditorPanel::Page::selection);
    EXPECT_EQ(e.log, "editor: placing a placeholder\n");
}

// --- the screen following the islands ---------------------------------------------------

// An undo that takes away the island being moved drops the placement.
TEST(EditorIslands, AnUndoDropsThePlacementOfAGoneIsland) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(isles_world(e, {{20, 20, 30, 20}})).ok());
    // The second island goes through editor_perform and so becomes an undo step. The first was
    // part of the world on entry and cannot be undone away.
    ASSERT_TRUE(
        e.viewer->editor_perform(ted::add_sea_island(e.world(), 80, 80, 20, 20, 0, e.viewer->buildings)));
    e.panel().page = EditorPanel::Page::selection;
    e.frame({island_ask(Kind::move_island, 1)});
    ASSERT_TRUE(e.session().placing);
    e.frame({e.ask(Kind::undo)});
    EXPECT_FALSE(e.session().placing);
    // This time the moved island has index 0, which the redo leaves in place, so the placement
    // survives a change to the list of islands.
    e.frame({island_ask(Kind::move_island, 0), e.ask(Kind::redo)});
    EXPECT_TRUE(e.session().placing);
}

TEST(EditorIslands, StaleSelectionsAreCleared) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = isles_world(e, {{20, 20, 30, 20}});
    world.planned_islands = plan_of({plan_entry(200, 0, 120, 100)});
    ASSERT_TRUE(e.enter(std::move(world)).ok());
    // The world has one island and one plan entry, so index 0 is kept and anything higher is
    // cleared. A building pick is judged the same way. Ships are left alone by this check,
    // whatever their index.
    const std::vector<std::pair<EditorPick, bool>> cases = {
        {{EditorPick::island, 0, 1, 1, 0}, true},      {{EditorPick::island, 1, 1, 1, 0}, false},
        {{EditorPick::building, 0, 1, 1, 0}, true},    {{EditorPick::building, 3, 1, 1, 0}, false},
        {{EditorPick::placeholder, 0, 0, 0, 0}, true}, {{EditorPick::placeholder, 1, 0, 0, 0}, false},
        {{EditorPick::ship, 9, 0, 0, 9}, true},
    };
    for (const auto& [pick, kept] : cases) {
        e.session().selection = pick;
        // Called directly, without a frame, so that only this step can have altered the selection.
        e.viewer->editor_islands_changed();
        EXPECT_EQ(e.session().selection, kept ? pick : EditorPick{}) << int{pick.kind} << " " << pick.index;
    }
}

// --- own island files ---------------------------------------------------------------

// Files 1 and 2 present: the save writes 3; a file that appears under 3
// while it is written sends it to 4 and stays as it was.
TEST(EditorIslands, IslandFilesNeverReplace) {
    tavro_test::TempFolder folder{"own_islands"};
    // Each stream is a temporary and closes at the end of its statement, so the files are complete
    // before the save looks for a free name.
    for (const std::uint32_t n : {1u, 2u}) std::ofstream(folder.path / tapp::island_file_name(n)) << "old";
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    const auto third = tapp::write_island_file(folder.path, bytes, tapp::island_file_name);
    ASSERT_TRUE(third.ok()) << third.error().message;
    EXPECT_EQ(third.value(), folder.path / "Island 3.tavro");
    EXPECT_EQ(read_text(third.value()), "\x01\x02\x03");

    // Number 3 was taken by the save above, so this one starts at 4.
    std::uint32_t moves = 0;
    // The callback gets the target path before the file is put there. It creates a rival file on
    // the first call only, so the save fails on 4, tries again with 5 and has called it twice in
    // the end.
    const auto clash = [&](const fs::path& target) {
        if (moves++ == 0) std::ofstream(target) << "theirs";
    };
    const auto fifth = tapp::write_island_file(folder.path, bytes, tapp::island_file_name, clash);
    ASSERT_TRUE(fifth.ok()) << fifth.error().message;
    EXPECT_EQ(moves, 2u);
    EXPECT_EQ(fifth.value(), folder.path / "Island 5.tavro");
    EXPECT_EQ(read_text(folder.path / "Island 4.tavro"), "theirs");
    EXPECT_EQ(read_text(folder.path / "Island 1.tavro"), "old");
    EXPECT_EQ(names_in(folder.path),
              (std::vector<std::string>{"Island 1.tavro", "Island 2.tavro", "Island 3.tavro",
                                        "Island 4.tavro", "Island 5.tavro"}));

    // Every name taken: refused with the limit, no temporary file left.
    std::ofstream(folder.path / "taken.tavro") << "x";
    // The name function ignores its number and always answers with a name that exists. The search
    // for a free one therefore has to stop at a limit instead of running on.
    const auto none =
        tapp::write_island_file(folder.path, bytes, [](std::uint32_t) { return "taken.tavro"; });
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, hc::ErrorKind::limit);
    EXPECT_EQ(none.error().message, "no free name for an island file");
    // Five island files and taken.tavro make six; a leftover temporary file would be a seventh.
    EXPECT_EQ(names_in(folder.path).size(), 6u);
}

TEST(EditorIslands, IslandFileNamesFollowTheLanguage) {
    // The language is shared by the whole process. English is set again before anything is
    // compared, because the other tests expect English notices and file names.
    ASSERT_TRUE(tavro::ui::set_language("de", {}, {}));
    const std::string german = tapp::island_file_name(3);
    ASSERT_TRUE(tavro::ui::set_language("en", {}, {}));
    EXPECT_EQ(german, "Insel 3.tavro");
    EXPECT_EQ(tapp::island_file_name(3), "Island 3.tavro");
}

// Saved through the request as number 3 next to 1 and 2, listed, and loaded
// back as a placement of the same island; a game island file loads with the
// climate bit asked for; a damaged file is refused.
TEST(EditorIslands, SavingAndLoadingIslands) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(isles_world(e, {{20, 20, 30, 20}})).ok());
    const fs::path folder = e.viewer->own_island_folder();
    EXPECT_EQ(folder, tapp::data_folder() / "islands");
    // An output stream creates no folders, so the island folder has to exist by this point. The
    // content is no valid island, which the last part of the test makes use of.
    for (const char* name : {"Island 1.tavro", "Island 2.tavro"}) std::ofstream(folder / name) << "old";
    // Index 4 has no island and is skipped silently: the log and the notice below are those of the
    // first request alone.
    e.frame({island_ask(Kind::save_island, 0), island_ask(Kind::save_island, 4)});
    const fs::path saved = folder / "Island 3.tavro";
    EXPECT_EQ(e.session().notice, "Saved as \"Island 3\".");
    EXPECT_FALSE(e.session().notice_problem);
    EXPECT_EQ(e.log, "editor: island saved " + hc::path_to_utf8(saved) + "\n");
    ASSERT_TRUE(fs::exists(saved));

    const tavro::assets::Island game = halvwrite::template_island(0, 1, 1, 40, 30);
    ASSERT_TRUE(hc::write_file(folder / "game.scp", halvwrite::template_file(game)).ok());
    // Loading goes by position in the list this request fills, so it has to come before any
    // load_island. Index 0 is game.scp, 1 and 2 are the two old files and 3 is the saved one.
    e.frame({e.ask(Kind::island_files)});
    ASSERT_EQ(e.viewer->editor_files.size(), 4u);
    EXPECT_EQ(e.viewer->editor_files[1], folder / "Island 1.tavro");
    EXPECT_EQ(e.viewer->editor_files[3], saved);

    e.panel().page = EditorPanel::Page::islands;
    EditorRequest own = island_ask(Kind::load_island, 3);
    e.frame({own});
    ASSERT_TRUE(e.session().placing) << e.session().notice;
    ASSERT_TRUE(e.session().placing->island);
    EXPECT_EQ(e.session().placing->mode, Mode::new_island);
    // Comparing all cells shows that the island survives the way through the file unchanged, not
    // merely its size.
    EXPECT_EQ(e.session().placing->island->map.cells, e.world().islands[0].map.cells);
    EXPECT_EQ(std::pair(e.session().placing->width, e.session().placing->height), std::pair(30u, 20u));
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.islands.placing"));
    EXPECT_NE(e.log.find("editor: placing an island from " + hc::path_to_utf8(saved) + "\n"),
              std::string::npos);

    EditorRequest south = island_ask(Kind::load_island, 0);
    south.island_climate = 1;
    e.frame({south});
    ASSERT_TRUE(e.session().placing && e.session().placing->island) << e.session().notice;
    EXPECT_EQ(std::pair(e.session().placing->width, e.session().placing->height), std::pair(40u, 30u));
    EXPECT_EQ(e.session().placing->island->climate, 1);

    // Cleared first because a refused request leaves an earlier placement waiting, and the check
    // below could not tell that one from a new one.
    e.session().placing.reset();
    e.frame({island_ask(Kind::load_island, 1)});
    EXPECT_FALSE(e.session().placing);
    EXPECT_EQ(e.session().notice.rfind("The island could not be made: ", 0), 0u) << e.session().notice;
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_EQ(read_text(folder / "Island 1.tavro"), "old");
}

// A folder that cannot hold the file: the save is refused with its reason.
TEST(EditorIslands, AFailedSaveTellsWhy) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(isles_world(e, {{20, 20, 30, 20}})).ok());
    // The data folder itself must exist, or the blocking file could not be written. A plain file
    // under the name of the island folder then keeps that folder from being created.
    fs::create_directories(tapp::data_folder());
    std::ofstream(tapp::data_folder() / "islands") << "not a folder";
    e.frame({island_ask(Kind::save_island, 0)});
    EXPECT_EQ(e.session().notice.rfind("Not saved: ", 0), 0u) << e.session().notice;
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_NE(e.log.find("cannot create"), std::string::npos) << e.log;
    // The failed save must not remove or overwrite what stands in its way.
    EXPECT_EQ(read_text(tapp::data_folder() / "islands"), "not a folder");
}

}  // namespace
