#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/island_edits.h"
#include "editor/placeholders.h"
#include "editor/terrain_stroke.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/app/input/mouse_aim.h"
#include "tests/sim/world_compare.h"
#include "ui/catalogue.h"

// The helpers have a namespace of their own: the folder's test files share
// one translation unit.
namespace {
namespace editor_input {

namespace fs = std::filesystem;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorPick;
using tapp::EditorRequest;
using tavro::render::TilePos;
using tavro::ui::KeyAction;
using tavro_test::editing::EditorScreen;
using Mode = tapp::IslandPlacing::Mode;

// A sea of that size whose island plan is empty.
ts::World bare_sea(const EditorScreen& e, std::uint32_t width, std::uint32_t height) {
    ts::World world = e.sea(width, height);
    if (world.planned_islands) world.planned_islands->plan.islands.clear();
    return world;
}

// The top-left corner of the first place on the map where a rectangle of
// that size is free sea, scanning in steps of 8 tiles.
std::optional<std::pair<std::int64_t, std::int64_t>> free_spot(const ts::World& world, std::uint32_t width,
                                                               std::uint32_t height) {
    for (std::int64_t y = 2; y + height < world.height; y += 8) {
        for (std::int64_t x = 2; x + width < world.width; x += 8) {
            if (tavro::editor::free_place(world, x, y, width, height, std::nullopt) &&
                !tavro::editor::ship_in_way(world, x, y, width, height, std::nullopt))
                return std::pair{x, y};
        }
    }
    return std::nullopt;
}

// The sample game as a map that no longer runs: four islands in use by its
// cities on a 500 x 350 sea, and an island of open sea that nothing uses.
ts::World map_of_game(const EditorScreen& e) {
    ts::World world = e.game_world();
    world.simulation_state.clear();
    const auto spot = free_spot(world, 20, 16);
    if (!spot) return world;
    auto added = tavro::editor::add_sea_island(world, static_cast<std::uint32_t>(spot->first),
                                               static_cast<std::uint32_t>(spot->second), 20, 16, 0,
                                               e.viewer->buildings);
    if (added.ok()) added.value()->apply(world);
    return world;
}

// The first island whose use is (or is not) none.
std::optional<std::uint64_t> island_where(const ts::World& world, bool in_use) {
    for (std::uint64_t i = 0; i < world.islands.size(); ++i) {
        if ((world.island_use(i) != 0) == in_use) return i;
    }
    return std::nullopt;
}

// A placing of that island (or a new one made of its copy) with its size.
tapp::IslandPlacing placing_of(const ts::World& world, Mode mode, std::uint64_t island) {
    tapp::IslandPlacing placing;
    placing.mode = mode;
    placing.index = mode == Mode::new_island ? 0 : island;
    if (mode == Mode::new_island) placing.island = world.islands[island];
    placing.width = world.islands[island].map.width;
    placing.height = world.islands[island].map.height;
    return placing;
}

// The tile whose click puts the placed rectangle's corner at (x, y).
TilePos click_for(const tapp::IslandPlacing& placing, std::int64_t x, std::int64_t y) {
    return TilePos{static_cast<std::uint32_t>(x + placing.width / 2),
                   static_cast<std::uint32_t>(y + placing.height / 2)};
}

struct Opened {
    EditorScreen e;
    // The view's centre before the key.
    std::pair<double, double> center;
    bool open(ts::World world) {
        if (!e.viewer) return false;
        return e.enter(std::move(world)).ok();
    }
    bool open() { return e.viewer && open(map_of_game(e)); }
    tapp::MapViewer& viewer() { return *e.viewer; }
    // Runs the action with standard error kept in the log.
    template <typename Action>
    auto logged(Action action) {
        testing::internal::CaptureStderr();
        auto result = action();
        e.log = testing::internal::GetCapturedStderr();
        return result;
    }
    void key(KeyAction action, std::uint8_t slot = 0) {
        (void)logged([&] {
            viewer().editor_key(action, slot);
            return 0;
        });
    }
    bool place(const TilePos& tile) {
        return logged([&] { return viewer().editor_place(tile); });
    }
};

// Every key action of the editor, one row each: what it changes in the
// session, the history, the camera and the files.
TEST(EditorKeys, EveryKeyAction) {
    struct Case {
        std::string name;
        KeyAction action;
        std::uint8_t slot;
        std::function<void(Opened&)> before;
        std::function<void(Opened&)> check;
    };
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    const auto nothing = [](Opened&) {};
    const auto expect_notice = [](Opened& o, const std::string& text, bool problem, const std::string& log) {
        EXPECT_EQ(o.e.session().notice, text);
        EXPECT_EQ(o.e.session().notice_problem, problem);
        EXPECT_EQ(o.e.log, "editor: " + log + "\n");
    };
    const auto brush_at = [](std::uint8_t size) {
        return [size](Opened& o) { o.e.session().terrain.brush = size; };
    };
    const auto brush_is = [](std::uint8_t size) {
        return [size](Opened& o) { EXPECT_EQ(o.e.session().terrain.brush, size); };
    };
    std::vector<Case> cases = {
        {"undo", KeyAction::editor_undo, 0, [&](Opened& o) { o.e.change(applied, reverted); },
         [&](Opened& o) {
             EXPECT_EQ(reverted, 1u);
             EXPECT_FALSE(o.e.session().document.changed());
             EXPECT_EQ(o.e.log, "editor: undo\n");
         }},
        {"redo", KeyAction::editor_redo, 0,
         [&](Opened& o) {
             o.e.change(applied, reverted);
             o.key(KeyAction::editor_undo);
         },
         [&](Opened& o) {
             EXPECT_EQ(applied, 2u);
             EXPECT_TRUE(o.e.session().document.changed());
             EXPECT_EQ(o.e.log, "editor: redo\n");
         }},
        {"save", KeyAction::editor_save, 0,
         [&](Opened& o) {
             o.e.session().file = o.e.data.path / "maps" / "keyed.tavro";
             fs::create_directories(o.e.session().file.parent_path());
             o.e.change(applied, reverted);
         },
         [&](Opened& o) {
             EXPECT_TRUE(fs::exists(o.e.session().file));
             EXPECT_FALSE(o.e.session().document.changed());
         }},
        {"brush bigger", KeyAction::editor_brush_bigger, 0, brush_at(3), brush_is(4)},
        {"brush smaller", KeyAction::editor_brush_smaller, 0, brush_at(3), brush_is(2)},
        {"brush bigger at the largest", KeyAction::editor_brush_bigger, 0, brush_at(7), brush_is(7)},
        {"brush smaller at the smallest", KeyAction::editor_brush_smaller, 0, brush_at(0), brush_is(0)},
        {"bookmark slot 10 is none", KeyAction::editor_bookmark_set, 10, nothing,
         [&](Opened& o) {
             for (const auto& bookmark : o.e.session().bookmarks) EXPECT_FALSE(bookmark);
             EXPECT_EQ(o.e.session().notice, "before");
             EXPECT_EQ(o.e.log, "");
         }},
        {"going to slot 10 is nothing", KeyAction::editor_bookmark_go, 10, nothing,
         [&](Opened& o) {
             EXPECT_EQ(o.e.session().notice, "before");
             EXPECT_EQ(o.e.log, "");
         }},
        {"going to an empty bookmark", KeyAction::editor_bookmark_go, 4, nothing,
         [&](Opened& o) {
             EXPECT_EQ(o.viewer().camera.center_x, o.center.first);
             EXPECT_EQ(o.viewer().camera.center_y, o.center.second);
             expect_notice(o, tavro::ui::tr("editor.bookmark.none", {"5"}), true, "no bookmark");
         }},
        {"going to a kept bookmark", KeyAction::editor_bookmark_go, 2,
         [](Opened& o) {
             o.viewer().camera.center_on({120, 90});
             o.key(KeyAction::editor_bookmark_set, 2);
             o.viewer().camera.center_on({40, 30});
             o.e.session().notice = "before";
         },
         [&](Opened& o) {
             const tavro::render::Camera& kept = *o.e.session().bookmarks[2];
             EXPECT_EQ(o.viewer().camera.center_x, kept.center_x);
             EXPECT_EQ(o.viewer().camera.center_y, kept.center_y);
             EXPECT_NE(kept.center_x, o.center.first);
             EXPECT_EQ(o.e.session().notice, "before");
         }},
        {"a bookmark kept before the map shrank", KeyAction::editor_bookmark_go, 0,
         [](Opened& o) {
             o.viewer().camera.center_on({180, 140});
             o.key(KeyAction::editor_bookmark_set, 0);
             o.viewer().camera.set_world_size(60, 40);
         },
         [](Opened& o) {
             EXPECT_EQ(o.viewer().camera.view.width, 60u);
             EXPECT_EQ(o.viewer().camera.view.height, 40u);
             EXPECT_EQ(o.e.session().bookmarks[0]->view.width, 200u);
         }},
    };
    // Each slot keeps the view; its notice names the digit key of the slot,
    // 1 to 9, then 0.
    for (std::uint8_t slot = 0; slot < 10; ++slot) {
        const std::string digit = slot == 9 ? "0" : std::to_string(slot + 1);
        cases.push_back({"bookmark kept in slot " + std::to_string(slot), KeyAction::editor_bookmark_set,
                         slot, nothing, [=](Opened& o) {
                             for (std::uint8_t other = 0; other < 10; ++other)
                                 EXPECT_EQ(o.e.session().bookmarks[other].has_value(), other == slot);
                             ASSERT_TRUE(o.e.session().bookmarks[slot]);
                             EXPECT_EQ(o.e.session().bookmarks[slot]->center_x, o.viewer().camera.center_x);
                             EXPECT_EQ(o.e.session().bookmarks[slot]->center_y, o.viewer().camera.center_y);
                             expect_notice(o, tavro::ui::tr("editor.bookmark.set", {digit}), false,
                                           "bookmark kept");
                         }});
    }
    // The commands and tools go to the interface, which queues what they ask
    // of the game screen for the next frame: the map stays as it is.
    using Queued = std::optional<tapp::EditorRequest::Kind>;
    const auto queued_only = [](Queued kind) {
        return [kind](Opened& o) {
            const std::vector<tapp::EditorRequest>& queue = o.viewer().hud->editor_requests;
            ASSERT_EQ(queue.size(), kind ? 1u : 0u);
            if (kind) {
                EXPECT_TRUE(queue.front().is(*kind)) << int{queue.front().kind};
            }
            EXPECT_FALSE(o.viewer().test_play);
            EXPECT_EQ(o.e.session().notice, "before");
            EXPECT_EQ(o.e.log, "");
        };
    };
    using RequestKind = tapp::EditorRequest::Kind;
    const std::pair<KeyAction, Queued> commands[] = {
        {KeyAction::editor_new, std::nullopt},
        {KeyAction::editor_open, RequestKind::list_files},
        {KeyAction::editor_save_as, std::nullopt},
        {KeyAction::editor_find, std::nullopt},
        // A map without players is tried as its first human.
        {KeyAction::editor_test_play, RequestKind::test_play},
    };
    for (const auto& [action, kind] : commands) {
        cases.push_back(
            {std::string(tavro::ui::KeyBindings::name(action)), action, 0, nothing, queued_only(kind)});
    }
    for (auto n = static_cast<unsigned>(KeyAction::editor_tool_select);
         n <= static_cast<unsigned>(KeyAction::editor_tool_marker); ++n) {
        const auto action = static_cast<KeyAction>(n);
        const auto tool =
            static_cast<tapp::EditorTool>(n - static_cast<unsigned>(KeyAction::editor_tool_select));
        Queued kind;
        if (tapp::tool_number(tapp::kTerrainTools, tool)) kind = RequestKind::terrain_brush;
        if (tapp::tool_number(tapp::kObjectTools, tool)) kind = RequestKind::object_brush;
        cases.push_back(
            {std::string(tavro::ui::KeyBindings::name(action)), action, 0, nothing, queued_only(kind)});
    }
    EXPECT_EQ(cases.size(), 12u + 10u + 5u + 21u);
    // One game screen for every row: making it dominates the test's time.
    // Each row enters the editor afresh on its own map, which starts a new
    // session and camera, and starts from an empty request queue on the
    // document page as a new screen would.
    Opened o;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(o.open(bare_sea(o.e, 200, 150)));
        o.viewer().hud->editor_requests.clear();
        o.e.panel().show_document();
        applied = 0;
        reverted = 0;
        o.e.session().notice = "before";
        c.before(o);
        o.center = {o.viewer().camera.center_x, o.viewer().camera.center_y};
        const ts::World* map = o.e.session().document.world;
        o.key(c.action, c.slot);
        ASSERT_TRUE(o.viewer().editor_session);
        EXPECT_EQ(o.e.session().document.world, map);
        c.check(o);
    }
}

// Without an interface the test-play key starts the test game at once, as
// the map's first human.
TEST(EditorKeys, TestPlayWithoutAnInterfaceStartsAtOnce) {
    Opened o;
    ASSERT_TRUE(o.open());
    o.viewer().hud.reset();
    o.key(KeyAction::editor_test_play);
    EXPECT_TRUE(o.viewer().in_test_game()) << o.e.log;
    EXPECT_FALSE(o.viewer().editor_session);
    // Keys reach no editor while its map is played.
    o.key(KeyAction::editor_bookmark_set, 0);
    EXPECT_EQ(o.e.log, "");
}

// The keys as pressed: the map input hands the bound action and the digit
// of the binding to the editor.
TEST(EditorKeys, PressedKeysReachTheEditor) {
    Opened o;
    ASSERT_TRUE(o.open(o.e.sea()));
    tapp::MapInput& input = *o.viewer().input;
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    o.e.change(applied, reverted);
    (void)o.logged([&] {
        input.handle_key(SDLK_Z, SDL_SCANCODE_Z, SDL_KMOD_LCTRL);
        return 0;
    });
    EXPECT_EQ(reverted, 1u) << o.e.log;
    (void)o.logged([&] {
        input.handle_key(SDLK_0, SDL_SCANCODE_0, SDL_KMOD_LCTRL);
        return 0;
    });
    EXPECT_TRUE(o.e.session().bookmarks[9]);
    EXPECT_EQ(o.e.session().notice, tavro::ui::tr("editor.bookmark.set", {"0"}));
    (void)o.logged([&] {
        input.handle_key(SDLK_3, SDL_SCANCODE_3, 0);
        return 0;
    });
    EXPECT_EQ(o.e.session().notice, tavro::ui::tr("editor.bookmark.none", {"3"}));
    EXPECT_TRUE(o.e.session().notice_problem);
}

// A pick replaces the selection; a sea pick inside an open placeholder
// selects the placeholder; nothing is picked without the panel or while the
// map is test-played.
TEST(EditorPicks, ReplaceTheSelection) {
    Opened o;
    ASSERT_TRUE(o.open(bare_sea(o.e, 200, 150)));
    tapp::MapViewer& viewer = o.viewer();
    ASSERT_TRUE(viewer.editor_perform(tavro::editor::add_placeholder(o.e.world(), 0, 2, 100, 60)));
    const tavro::editor::PlaceholderSize size =
        tavro::editor::placeholder_size(o.e.world().planned_islands->plan.islands.at(0));
    ASSERT_GT(size.width, 0u);

    struct Case {
        EditorPick pick;
        EditorPick selected;
    };
    const auto inside_x = static_cast<std::int32_t>(100 + size.width - 1);
    const auto inside_y = static_cast<std::int32_t>(60 + size.height - 1);
    const Case cases[] = {
        {{EditorPick::sea, 0, 5, 6, 0}, {EditorPick::sea, 0, 5, 6, 0}},
        {{EditorPick::ship, 0, 0, 0, 17}, {EditorPick::ship, 0, 0, 0, 17}},
        {{EditorPick::unit, 0, 0, 0, 3}, {EditorPick::unit, 0, 0, 0, 3}},
        {{EditorPick::island, 2, 40, 41, 0}, {EditorPick::island, 2, 40, 41, 0}},
        {{EditorPick::sea, 0, 100, 60, 0}, {EditorPick::placeholder, 0, 100, 60, 0}},
        {{EditorPick::sea, 0, inside_x, inside_y, 0}, {EditorPick::placeholder, 0, inside_x, inside_y, 0}},
        {{EditorPick::sea, 0, inside_x + 1, inside_y, 0}, {EditorPick::sea, 0, inside_x + 1, inside_y, 0}},
        {{EditorPick::sea, 0, -1, 3, 0}, {EditorPick::sea, 0, -1, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.pick.kind} << " at " << c.pick.x << "," << c.pick.y);
        o.e.session().selection = EditorPick{EditorPick::island, 7, 1, 1, 0};
        viewer.editor_pick(c.pick);
        EXPECT_EQ(o.e.session().selection, c.selected);
    }

    const EditorPick kept = o.e.session().selection;
    std::unique_ptr<tapp::EditorPanel> panel = std::move(viewer.hud->editor_panel);
    viewer.editor_pick(EditorPick{EditorPick::sea, 0, 1, 2, 0});
    EXPECT_EQ(o.e.session().selection, kept) << "no panel, no pick";
    viewer.hud->editor_panel = std::move(panel);
}

TEST(EditorPicks, NothingIsPickedOrPlacedDuringTestPlay) {
    Opened o;
    ASSERT_TRUE(o.open());
    tapp::MapViewer& viewer = o.viewer();
    const ts::World& map = o.e.world();
    const std::optional<std::uint64_t> free = island_where(map, false);
    ASSERT_TRUE(free);
    const std::size_t islands = map.islands.size();
    o.e.session().placing = placing_of(map, Mode::copying_island, *free);
    const EditorPick selected{EditorPick::sea, 0, 3, 4, 0};
    o.e.session().selection = selected;
    o.e.frame({EditorRequest(EditorRequest::Kind::test_play)});
    ASSERT_TRUE(viewer.in_test_game()) << o.e.log;
    viewer.editor_pick(EditorPick{EditorPick::island, 0, 10, 10, 0});
    EXPECT_FALSE(o.place(TilePos{10, 10}));
    EXPECT_FALSE(viewer.editor_cancel_place());
    (void)o.logged([&] {
        viewer.editor_end_test_play();
        return 0;
    });
    ASSERT_TRUE(viewer.editor_session);
    EXPECT_EQ(o.e.session().selection, selected);
    EXPECT_EQ(o.e.world().islands.size(), islands);
}

// The placed rectangle's corner lies half its size (rounded down) up and
// left of the clicked tile, off the map where the click is near its edge.
TEST(EditorPlacing, TheOriginCentresThePlacedThing) {
    Opened o;
    ASSERT_TRUE(o.open(o.e.sea()));
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        TilePos tile;
        std::pair<std::int64_t, std::int64_t> origin;
    };
    const Case cases[] = {
        {5, 4, {10, 10}, {8, 8}}, {6, 7, {10, 10}, {7, 7}}, {1, 1, {3, 4}, {3, 4}},
        {9, 3, {0, 0}, {-4, -1}}, {0, 0, {5, 6}, {5, 6}},   {21, 20, {100, 50}, {90, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        tapp::IslandPlacing placing;
        placing.width = c.width;
        placing.height = c.height;
        o.e.session().placing = placing;
        EXPECT_EQ(o.viewer().editor_place_origin(c.tile), c.origin);
    }
    // Nothing being placed: the tile itself.
    o.e.session().placing.reset();
    EXPECT_EQ(o.viewer().editor_place_origin(TilePos{7, 8}), (std::pair<std::int64_t, std::int64_t>{7, 8}));
}

// Islands: no room over another island, a ship in the way, a refused
// operation, and the successful ones, which select and report what they put
// down and end the placing.
TEST(EditorPlacing, IslandsGoDownOnlyWhereTheyFit) {
    Opened o;
    ASSERT_TRUE(o.open());
    tapp::MapViewer& viewer = o.viewer();
    ts::World& world = o.e.world();
    const std::optional<std::uint64_t> free = island_where(world, false);
    const std::optional<std::uint64_t> used = island_where(world, true);
    ASSERT_TRUE(free && used);
    const ts::WorldIsland& other = world.islands[*used];
    const TilePos on_other{other.x + other.map.width / 2, other.y + other.map.height / 2};

    // Over another island: no room, the placing stays, the click is used.
    tapp::IslandPlacing placing = placing_of(world, Mode::new_island, *free);
    o.e.session().placing = placing;
    const std::size_t islands = world.islands.size();
    EXPECT_TRUE(o.place(on_other));
    EXPECT_EQ(o.e.session().notice, tavro::ui::tr("editor.islands.no_room"));
    EXPECT_TRUE(o.e.session().notice_problem);
    EXPECT_EQ(o.e.log, "editor: no room for the island\n");
    EXPECT_TRUE(o.e.session().placing);
    EXPECT_EQ(world.islands.size(), islands);

    // A ship in free sea is in the way.
    const auto spot = free_spot(world, placing.width, placing.height);
    ASSERT_TRUE(spot);
    ts::Ship ship;
    ship.x = static_cast<std::uint16_t>(spot->first + 1);
    ship.y = static_cast<std::uint16_t>(spot->second + 1);
    world.ships.push_back(ship);
    EXPECT_TRUE(o.place(click_for(placing, spot->first, spot->second)));
    EXPECT_EQ(o.e.session().notice, tavro::ui::tr("editor.islands.ship"));
    EXPECT_EQ(o.e.log, "editor: a ship is in the way\n");
    EXPECT_TRUE(o.e.session().placing);
    world.ships.pop_back();

    // Copying an island in use is refused by the operation: still placing.
    o.e.session().placing = placing_of(world, Mode::copying_island, *used);
    const auto used_spot = free_spot(world, o.e.session().placing->width, o.e.session().placing->height);
    ASSERT_TRUE(used_spot);
    EXPECT_TRUE(o.place(click_for(*o.e.session().placing, used_spot->first, used_spot->second)));
    EXPECT_TRUE(o.e.session().notice_problem);
    EXPECT_EQ(o.e.session().notice.rfind(tavro::ui::tr("editor.refused", {""}), 0), 0u)
        << o.e.session().notice;
    EXPECT_TRUE(o.e.session().placing);
    EXPECT_EQ(world.islands.size(), islands);

    // A new island on free sea: appended, selected and reported; one step.
    o.e.session().placing = placing;
    const std::size_t steps = o.e.session().document.history.undo_list().size();
    const TilePos click = click_for(placing, spot->first, spot->second);
    EXPECT_TRUE(o.place(click));
    ASSERT_EQ(world.islands.size(), islands + 1) << o.e.log;
    EXPECT_EQ(world.islands.back().x, spot->first);
    EXPECT_EQ(world.islands.back().y, spot->second);
    EXPECT_FALSE(o.e.session().placing);
    EXPECT_EQ(o.e.session().selection,
              (EditorPick{EditorPick::island, static_cast<std::uint16_t>(islands),
                          static_cast<std::int32_t>(click.x), static_cast<std::int32_t>(click.y), 0}));
    EXPECT_EQ(o.e.session().notice, tavro::ui::tr("editor.islands.placed", {std::to_string(islands + 1)}));
    EXPECT_FALSE(o.e.session().notice_problem);
    EXPECT_EQ(o.e.log, "editor: island placed\n");
    EXPECT_EQ(o.e.session().document.history.undo_list().size(), steps + 1);

    // Moving an island onto a place that overlaps only itself is allowed.
    const std::uint32_t old_x = world.islands[*free].x;
    const std::uint32_t old_y = world.islands[*free].y;
    o.e.session().placing = placing_of(world, Mode::moving_island, *free);
    const tapp::IslandPlacing& moving = *o.e.session().placing;
    std::optional<std::pair<std::int64_t, std::int64_t>> shifted;
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const std::int64_t nx = std::int64_t{old_x} + dx;
        const std::int64_t ny = std::int64_t{old_y} + dy;
        if (tavro::editor::free_place(world, nx, ny, moving.width, moving.height, *free) &&
            !tavro::editor::ship_in_way(world, nx, ny, moving.width, moving.height, *free)) {
            shifted = std::pair{nx, ny};
            break;
        }
    }
    ASSERT_TRUE(shifted);
    ASSERT_FALSE(tavro::editor::free_place(world, shifted->first, shifted->second, moving.width,
                                           moving.height, std::nullopt));
    EXPECT_TRUE(o.place(click_for(moving, shifted->first, shifted->second)));
    EXPECT_EQ(world.islands[*free].x, shifted->first) << o.e.log;
    EXPECT_EQ(world.islands[*free].y, shifted->second);
    EXPECT_EQ(o.e.session().notice, tavro::ui::tr("editor.islands.moved", {std::to_string(*free + 1)}));
    EXPECT_EQ(o.e.log, "editor: island moved\n");
    EXPECT_EQ(o.e.session().selection.kind, EditorPick::island);
    EXPECT_EQ(o.e.session().selection.index, *free);
    EXPECT_FALSE(o.e.session().placing);

    // Copying a free island appends the copy.
    o.e.session().placing = placing_of(world, Mode::copying_island, *free);
    const auto copy_spot = free_spot(world, o.e.session().placing->width, o.e.session().placing->height);
    ASSERT_TRUE(copy_spot);
    EXPECT_TRUE(o.place(click_for(*o.e.session().placing, copy_spot->first, copy_spot->second)));
    ASSERT_EQ(world.islands.size(), islands + 2) << o.e.log;
    EXPECT_EQ(o.e.session().notice, tavro::ui::tr("editor.islands.placed", {std::to_string(islands + 2)}));

    // Without a placing the click is not used.
    EXPECT_FALSE(o.place(click));
    (void)viewer;
}

// Placeholders take free sea clear of other open placeholders, the moved one
// ignored; each success is one step that selects the placeholder.
TEST(EditorPlacing, PlaceholdersGoDownOnFreeSea) {
    Opened o;
    ASSERT_TRUE(o.open(bare_sea(o.e, 200, 150)));
    ts::World& world = o.e.world();
    tapp::IslandPlacing placing;
    placing.mode = Mode::new_placeholder;
    placing.plan_island.climate = 1;
    placing.plan_island.size_class = 2;
    const tavro::editor::PlaceholderSize size = tavro::editor::placeholder_size(placing.plan_island);
    placing.width = size.width;
    placing.height = size.height;

    o.e.session().placing = placing;
    EXPECT_TRUE(o.place(click_for(placing, 20, 30)));
    ASSERT_TRUE(world.planned_islands) << o.e.log;
    ASSERT_EQ(world.planned_islands->plan.islands.size(), 1u);
    EXPECT_EQ(world.planned_islands->plan.islands[0].x, 20u);
    EXPECT_EQ(world.planned_islands->plan.islands[0].climate, 1u);
    EXPECT_EQ(o.e.session().notice, tavro::ui::tr("editor.placeholder.placed", {"1"}));
    EXPECT_EQ(o.e.log, "editor: placeholder placed\n");
    EXPECT_EQ(o.e.session().selection.kind, EditorPick::placeholder);
    EXPECT_EQ(o.e.session().selection.index, 0u);
    EXPECT_FALSE(o.e.session().placing);

    // A second one overlapping the first finds no room.
    o.e.session().placing = placing;
    EXPECT_TRUE(o.place(click_for(placing, 21, 31)));
    EXPECT_EQ(o.e.session().notice, tavro::ui::tr("editor.placeholder.no_room"));
    EXPECT_EQ(o.e.log, "editor: no room for the placeholder\n");
    EXPECT_TRUE(o.e.session().placing);
    // Off the map's edge there is no room either.
    EXPECT_TRUE(o.place(TilePos{0, 0}));
    EXPECT_EQ(o.e.log, "editor: no room for the placeholder\n");

    // The first moved by a tile overlaps only itself.
    placing.mode = Mode::moving_placeholder;
    placing.index = 0;
    placing.plan_island = world.planned_islands->plan.islands[0];
    o.e.session().placing = placing;
    EXPECT_TRUE(o.place(click_for(placing, 22, 30)));
    EXPECT_EQ(world.planned_islands->plan.islands[0].x, 22u) << o.e.log;
    EXPECT_EQ(o.e.session().notice, tavro::ui::tr("editor.placeholder.moved", {"1"}));
    EXPECT_EQ(o.e.log, "editor: placeholder moved\n");
    EXPECT_FALSE(o.e.session().placing);
}

// The right click cancels, in this order: the patrol pick, the placing, the
// objects page's tool; otherwise it is not used. A cancel clears the notice
// and keeps its problem flag.
TEST(EditorCancel, InItsOrder) {
    struct Case {
        std::string name;
        bool patrol;
        bool placing;
        tapp::EditorPanel::Page page;
        bool object_stroke;
        bool used;
        bool patrol_after;
        bool placing_after;
    };
    using Page = tapp::EditorPanel::Page;
    const Case cases[] = {
        {"patrol first", true, true, Page::objects, false, true, false, true},
        {"then the placing", false, true, Page::objects, false, true, false, false},
        {"then the objects page", false, false, Page::objects, false, true, false, false},
        {"not during an object stroke", false, false, Page::objects, true, false, false, false},
        {"not on another page", false, false, Page::terrain, false, false, false, false},
        {"nor on the document", false, false, Page::document, false, false, false, false},
    };
    // One screen for every row: each enters the editor again on a fresh sea,
    // in a new session.
    Opened o;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(o.open(o.e.sea()));
        tapp::EditorSession& session = o.e.session();
        session.picking_patrol = c.patrol;
        if (c.placing) session.placing.emplace();
        o.e.panel().page = c.page;
        session.stroke_active = c.object_stroke;
        session.notice = "before";
        session.notice_problem = true;
        EXPECT_EQ(o.viewer().editor_cancel_place(), c.used);
        EXPECT_EQ(session.picking_patrol, c.patrol_after);
        EXPECT_EQ(session.placing.has_value(), c.placing_after);
        EXPECT_EQ(session.notice, c.used ? "" : "before");
        EXPECT_TRUE(session.notice_problem);
    }
    // Without a session nothing is cancelled.
    Opened none;
    ASSERT_TRUE(none.e.viewer);
    EXPECT_FALSE(none.viewer().editor_cancel_place());
    EXPECT_FALSE(none.place(TilePos{1, 1}));
}

// Through the map input: a patrol pick takes the click before any placing,
// a left click on the map puts down what is placed, and a right click
// without a drag cancels it.
TEST(EditorPlacing, ClicksOnTheMapPlaceAndCancel) {
    Opened o;
    ASSERT_TRUE(o.open(bare_sea(o.e, 200, 150)));
    tapp::MapViewer& viewer = o.viewer();
    tapp::MapInput& input = *viewer.input;
    tapp::IslandPlacing placing;
    placing.mode = Mode::new_placeholder;
    placing.plan_island.size_class = 1;
    const tavro::editor::PlaceholderSize size = tavro::editor::placeholder_size(placing.plan_island);
    placing.width = size.width;
    placing.height = size.height;

    viewer.camera.center_on({100, 75});
    const auto mouse = [&](Uint32 type, Uint8 button, float x, float y) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_EVENT_MOUSE_MOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = button;
            event.button.x = x;
            event.button.y = y;
            event.button.clicks = 1;
        }
        (void)o.logged([&] {
            input.handle_event(event);
            return 0;
        });
    };
    // A point of the map that the interface does not cover.
    float x = 0;
    float y = 0;
    std::optional<TilePos> tile;
    for (float ty = 100; ty < 400 && !tile; ty += 20) {
        for (float tx = 20; tx < 620 && !tile; tx += 20) {
            if (viewer.hud->covers(static_cast<double>(tx), static_cast<double>(ty))) continue;
            x = tx;
            y = ty;
            mouse(SDL_EVENT_MOUSE_MOTION, 0, x, y);
            tile = input.tile_at_mouse();
        }
    }
    ASSERT_TRUE(tile);

    o.e.session().placing = placing;
    o.e.session().picking_patrol = true;
    mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, x, y);
    mouse(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, x, y);
    EXPECT_TRUE(o.e.world().planned_islands->plan.islands.empty()) << "the patrol pick took the click";
    EXPECT_TRUE(o.e.session().placing);
    o.e.session().picking_patrol = false;

    mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, x, y);
    mouse(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, x, y);
    ASSERT_EQ(o.e.world().planned_islands->plan.islands.size(), 1u) << o.e.log;
    const auto origin = std::pair<std::int64_t, std::int64_t>{tile->x - placing.width / 2,
                                                              std::int64_t{tile->y} - placing.height / 2};
    EXPECT_EQ(o.e.world().planned_islands->plan.islands.at(0).x, origin.first);
    EXPECT_EQ(o.e.world().planned_islands->plan.islands.at(0).y, origin.second);
    EXPECT_FALSE(o.e.session().placing);

    o.e.session().placing = placing;
    mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT, x, y);
    mouse(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_RIGHT, x, y);
    EXPECT_FALSE(o.e.session().placing) << "the right click cancelled it";
}

// The mouse moved by the map input over land with the brush in hand: the
// next frame draws the brush's piece there and then leaves the world and the
// stroke counter as they were; over the interface no preview is made.
TEST(EditorPreview, AMouseMoveWithTheBrushShowsTheTerrainPreview) {
    Opened o;
    ts::World world = bare_sea(o.e, 200, 150);
    const tavro::assets::BuildingTable& table = o.viewer().buildings;
    auto made = tavro::editor::add_sea_island(world, 60, 50, 40, 40, 0, table);
    ASSERT_TRUE(made.ok()) << made.error().message;
    made.value()->apply(world);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> land;
    for (std::uint32_t y = 10; y < 30; ++y) {
        for (std::uint32_t x = 10; x < 30; ++x) land.emplace_back(x, y);
    }
    tavro::editor::TerrainStroke shaped(world, table);
    ASSERT_TRUE(shaped.shape(0, land, true, 7));
    (void)shaped.finish("fixture");
    ASSERT_TRUE(o.open(std::move(world)));
    tapp::MapViewer& viewer = o.viewer();
    viewer.hud->editor_panel->page = tapp::EditorPanel::Page::terrain;
    EditorRequest brush(EditorRequest::Kind::terrain_brush);
    brush.terrain.tool = tapp::EditorTerrain::kBrush;
    brush.terrain.group = 1;  // forest, on the island's ground
    viewer.editor_request(brush, false);
    const tavro::assets::BuildingType* piece = viewer.editor_terrain_piece();
    ASSERT_NE(piece, nullptr);

    const TilePos tile{80, 70};
    const ts::MapCell& cell = o.e.world().islands.at(0).map.cell(20, 20);
    const std::uint16_t ground = cell.graphic;
    ASSERT_NE(tavro::sim::type_of_graphic(table, ground), piece);
    viewer.camera.center_on({80, 70});
    ASSERT_TRUE(tavro_test::viewer::aim_at_tile(*viewer.input, tile));
    ASSERT_FALSE(viewer.hud->covers(viewer.input->mouse_x, viewer.input->mouse_y));
    const ts::World before = o.e.world();
    const std::uint64_t counter = o.e.session().stroke_counter;
    const std::size_t steps = o.e.session().document.history.undo_list().size();
    std::optional<std::uint16_t> during;
    viewer.seams.during_preview = [&] { during = cell.graphic; };
    viewer.render();
    ASSERT_TRUE(during);
    EXPECT_EQ(tavro::sim::type_of_graphic(table, *during), piece) << "the frame shows the brush's piece";
    EXPECT_EQ(tavro::sim::fixture::world_differences(o.e.world(), before), std::vector<std::string>{});
    EXPECT_EQ(o.e.session().stroke_counter, counter);
    EXPECT_FALSE(o.e.session().stroke);
    EXPECT_EQ(o.e.session().document.history.undo_list().size(), steps);

    // Over the interface the frame draws the ground as it is.
    std::optional<std::pair<double, double>> covered;
    for (double y = 0; y < 600 && !covered; y += 10) {
        for (double x = 0; x < 800 && !covered; x += 10) {
            if (viewer.hud->covers(x, y)) covered = std::pair{x, y};
        }
    }
    ASSERT_TRUE(covered);
    tavro_test::viewer::move_mouse(*viewer.input, covered->first, covered->second);
    during.reset();
    viewer.render();
    ASSERT_TRUE(during);
    EXPECT_EQ(*during, ground);
}

}  // namespace editor_input
}  // namespace
