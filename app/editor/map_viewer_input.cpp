/*
 * Carries out the editor's key actions and its clicks on the map. Keys become editor requests, HUD
 * commands, tool choices or camera bookmarks. While something is being placed, a click is turned
 * into the corner of its area, the place is checked, an operation is made and performed, and only
 * then does the placing end and the selection move. The session's placing and patrol-picking
 * states decide what a click or a cancel means, and a refused click leaves the placing active.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/screen/map_viewer.h"
#include "editor/island_edits.h"
#include "editor/placeholders.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

using Kind = EditorRequest::Kind;
using Mode = IslandPlacing::Mode;
using ui::KeyAction;

// Taken from the array's own type, so the slot checks follow if the number of bookmarks changes.
constexpr std::size_t kBookmarks = std::tuple_size_v<decltype(EditorSession::bookmarks)>;
// Brush sizes run from 0 to this value inclusive.
constexpr std::uint8_t kLargestBrush = 7;

// The digit key that leads to a bookmark slot: 1 to 9, then 0.
std::string bookmark_digit(std::uint8_t slot) {
    // Slot 0 gives "1", slot 8 gives "9", and slot 9 gives 10 % 10, which is "0".
    return std::to_string((slot + 1) % 10);
}

// Separates islands from placeholders; the other modes all concern placeholders. It picks the
// function that places and the kind of selection afterwards.
bool places_island(Mode mode) {
    return mode == Mode::new_island || mode == Mode::moving_island || mode == Mode::copying_island;
}

// A world without planned islands counts as 0, so its first placeholder gets number 0.
std::uint64_t placeholder_count(const sim::World& world) {
    return world.planned_islands ? world.planned_islands->plan.islands.size() : 0;
}

// An operation of putting something down, with the number of the island or
// placeholder it concerns once performed; none when the place refused it.
struct Placement {
    // May still hold an error. That is different from having no Placement at all, which means the
    // place was refused and the user already has a notice.
    hc::Result<std::unique_ptr<editor::Operation>> made;
    // Counts from 0; the notices show it plus one.
    std::uint64_t number = 0;
};

// Islands take free sea (their own cells for a move) without a ship in the
// way; the operation is made only on a place that passed both checks.
std::optional<Placement> place_island(MapViewer& viewer, const IslandPlacing& placing, std::int64_t ox,
                                      std::int64_t oy) {
    const sim::World& world = *viewer.editor_session->document.world;
    const std::optional<std::uint64_t> ignore =
        placing.mode == Mode::moving_island ? std::optional<std::uint64_t>(placing.index) : std::nullopt;
    if (!editor::free_place(world, ox, oy, placing.width, placing.height, ignore)) {
        viewer.editor_notice(ui::tr("editor.islands.no_room"), true, "no room for the island");
        return std::nullopt;
    }
    if (editor::ship_in_way(world, ox, oy, placing.width, placing.height, ignore)) {
        viewer.editor_notice(ui::tr("editor.islands.ship"), true, "a ship is in the way");
        return std::nullopt;
    }
    // A free place lies on the map, so its origin is not negative.
    const auto x = static_cast<std::uint32_t>(ox);
    const auto y = static_cast<std::uint32_t>(oy);
    switch (placing.mode) {
        case Mode::moving_island:
            return Placement{editor::move_island(world, placing.index, x, y, viewer.buildings),
                             placing.index};
        case Mode::copying_island:
            // The size is read before the operation is performed, so it is the index the new
            // island will have: with four islands the copy gets number 4 and is announced as 5.
            return Placement{editor::copy_island(world, placing.index, x, y, viewer.buildings),
                             world.islands.size()};
        default:
            // Returned as a failed operation rather than as a refused place, so the error goes
            // through editor_perform. The number 0 is not used then, because editor_place stops
            // first.
            if (!placing.island) return Placement{hc::Error{hc::ErrorKind::invalid, "no island to place"}, 0};
            return Placement{editor::add_island(world, *placing.island, x, y, viewer.buildings),
                             world.islands.size()};
    }
}

std::optional<Placement> place_placeholder(MapViewer& viewer, const IslandPlacing& placing, std::int64_t ox,
                                           std::int64_t oy) {
    const sim::World& world = *viewer.editor_session->document.world;
    const bool moving = placing.mode == Mode::moving_placeholder;
    // A moved placeholder leaves itself out of the check, so it can shift to a place overlapping
    // its old one.
    const std::optional<std::uint64_t> ignore =
        moving ? std::optional<std::uint64_t>(placing.index) : std::nullopt;
    if (!editor::free_for_placeholder(world, ox, oy, placing.width, placing.height, ignore)) {
        viewer.editor_notice(ui::tr("editor.placeholder.no_room"), true, "no room for the placeholder");
        return std::nullopt;
    }
    const auto x = static_cast<std::uint32_t>(ox);
    const auto y = static_cast<std::uint32_t>(oy);
    if (!moving) {
        // A new placeholder takes only climate and size class from the plan, while a move below
        // carries the whole plan entry over and replaces just its position.
        return Placement{
            editor::add_placeholder(world, placing.plan_island.climate, placing.plan_island.size_class, x, y),
            placeholder_count(world)};
    }
    assets::ScenarioPlan::Island moved = placing.plan_island;
    moved.x = x;
    moved.y = y;
    return Placement{editor::change_placeholder(world, placing.index, moved), placing.index};
}

// The placing is over: what was put down becomes the selection where the
// panel lets it, and the notice says where it went.
void placed(MapViewer& viewer, Mode mode, std::uint64_t number, const render::TilePos& tile) {
    EditorSession& session = *viewer.editor_session;
    // Ends the placing and invalidates references into it, which is why mode and number arrive as
    // values.
    session.placing.reset();
    const bool island = places_island(mode);
    Hud* hud = viewer.hud.get();
    // The selection changes only if the panel agrees to show it; the placing is over and the
    // notice appears either way.
    if (hud != nullptr && hud->editor_panel && hud->editor_panel->show_selection()) {
        // The pick's fields are narrower than the values, so they are capped instead of wrapping:
        // number 70000 becomes 65535. The tile is the clicked one, not the corner of the area.
        session.selection =
            EditorPick{island ? EditorPick::island : EditorPick::placeholder,
                       static_cast<std::uint16_t>(std::min<std::uint64_t>(number, UINT16_MAX)),
                       static_cast<std::int32_t>(std::min<std::uint32_t>(tile.x, INT32_MAX)),
                       static_cast<std::int32_t>(std::min<std::uint32_t>(tile.y, INT32_MAX)), 0};
    }
    const std::string shown = std::to_string(number + 1);
    switch (mode) {
        case Mode::moving_island:
            return viewer.editor_notice(ui::tr("editor.islands.moved", {shown}), false, "island moved");
        case Mode::new_island:
        case Mode::copying_island:
            return viewer.editor_notice(ui::tr("editor.islands.placed", {shown}), false, "island placed");
        case Mode::moving_placeholder:
            return viewer.editor_notice(ui::tr("editor.placeholder.moved", {shown}), false,
                                        "placeholder moved");
        case Mode::new_placeholder:
            return viewer.editor_notice(ui::tr("editor.placeholder.placed", {shown}), false,
                                        "placeholder placed");
    }
}

}  // namespace

// --- keys ---------------------------------------------------------------------

void MapViewer::editor_key(ui::KeyAction action, std::uint8_t slot) {
    if (!editor_session) return;
    EditorSession& session = *editor_session;
    // Commands go to the HUD and do nothing without one, while requests such as undo and save do
    // not need it.
    const auto command = [this](EditorCommand chosen) {
        if (hud) hud->editor_command(chosen);
    };
    switch (action) {
        case KeyAction::editor_undo:
            return editor_request(EditorRequest(Kind::undo), false);
        case KeyAction::editor_redo:
            return editor_request(EditorRequest(Kind::redo), false);
        case KeyAction::editor_save:
            return editor_request(EditorRequest(Kind::save), false);
        case KeyAction::editor_new:
            return command(EditorCommand::new_map);
        case KeyAction::editor_open:
            return command(EditorCommand::open);
        case KeyAction::editor_save_as:
            return command(EditorCommand::save_as);
        case KeyAction::editor_brush_bigger:
        case KeyAction::editor_brush_smaller: {
            EditorRequest brush(Kind::terrain_brush);
            // The request carries all terrain settings, so the current ones are copied and only
            // the size is changed.
            brush.terrain = session.terrain;
            const std::uint8_t size = session.terrain.brush;
            if (action == KeyAction::editor_brush_bigger) {
                // The size stops at the limit instead of wrapping: 7 stays 7 here, and 0 stays 0
                // below.
                brush.terrain.brush =
                    size >= kLargestBrush ? kLargestBrush : static_cast<std::uint8_t>(size + 1);
            } else {
                brush.terrain.brush = size == 0 ? 0 : static_cast<std::uint8_t>(size - 1);
            }
            return editor_request(brush, false);
        }
        case KeyAction::editor_test_play:
            // The HUD gets the command first if it exists; only without it is the request sent
            // directly.
            if (hud) return hud->editor_command(EditorCommand::test_play);
            return editor_request(EditorRequest(Kind::test_play), false);
        case KeyAction::editor_bookmark_set:
            if (slot >= kBookmarks) return;
            // The whole camera is kept, not just its position, so returning restores the rest of
            // its state as well.
            session.bookmarks[slot] = camera;
            return editor_notice(ui::tr("editor.bookmark.set", {bookmark_digit(slot)}), false,
                                 "bookmark kept");
        case KeyAction::editor_bookmark_go: {
            if (slot >= kBookmarks) return;
            if (!session.bookmarks[slot]) {
                return editor_notice(ui::tr("editor.bookmark.none", {bookmark_digit(slot)}), true,
                                     "no bookmark");
            }
            // A bookmark kept before the map changed its size looks at the
            // map as it is now.
            const render::WorldView now = camera.view;
            // This overwrites the camera, so the current world size had to be saved beforehand;
            // the layout follows once the size is put back.
            camera = *session.bookmarks[slot];
            camera.set_world_size(now.width, now.height);
            return lay_out();
        }
        case KeyAction::editor_find:
            return command(EditorCommand::find);
        case KeyAction::editor_rotate:
            return editor_rotate_tool();
        default:
            break;
    }
    const auto first = static_cast<unsigned>(KeyAction::editor_tool_select);
    const auto chosen = static_cast<unsigned>(action);
    // The tool keys must be contiguous and in the same order as EditorTool, because the distance
    // from the first key is used as the tool. The lower bound also keeps the unsigned subtraction
    // from wrapping.
    if (hud && chosen >= first && chosen <= static_cast<unsigned>(KeyAction::editor_tool_marker))
        hud->editor_tool(static_cast<EditorTool>(chosen - first), nullptr);
}

// --- clicks -------------------------------------------------------------------

void MapViewer::editor_pick(const EditorPick& pick) {
    if (!editor_session || test_play || !hud || !hud->editor_panel) return;
    if (!hud->editor_panel->show_selection()) return;
    EditorPick chosen = pick;
    // Placeholders lie on sea, so a sea click is looked up among them and becomes a placeholder
    // pick if one is there. Negative coordinates are excluded before the casts, which would turn
    // them into huge numbers.
    if (pick.kind == EditorPick::sea && pick.x >= 0 && pick.y >= 0) {
        const std::optional<std::uint64_t> placeholder =
            editor::placeholder_at(*editor_session->document.world, static_cast<std::uint32_t>(pick.x),
                                   static_cast<std::uint32_t>(pick.y));
        if (placeholder) {
            chosen.kind = EditorPick::placeholder;
            chosen.index = static_cast<std::uint16_t>(std::min<std::uint64_t>(*placeholder, UINT16_MAX));
        }
    }
    editor_session->selection = chosen;
}

std::pair<std::int64_t, std::int64_t> MapViewer::editor_place_origin(const render::TilePos& tile) const {
    const std::uint32_t width =
        editor_session && editor_session->placing ? editor_session->placing->width : 0;
    const std::uint32_t height =
        editor_session && editor_session->placing ? editor_session->placing->height : 0;
    // Centres the area on the tile in signed 64-bit arithmetic, so the corner can be negative near
    // the edge: tile 2 with width 10 gives -3. An odd width of 5 shifts by 2. Without a placing
    // the sizes are 0 and the tile itself comes back.
    return {std::int64_t{tile.x} - width / 2, std::int64_t{tile.y} - height / 2};
}

// Returns true when the click was used up, even by a refusal, and false when no patrol or placing
// waits for it or a test play is running.
bool MapViewer::editor_place(const render::TilePos& tile) {
    if (!editor_session) return false;
    EditorSession& session = *editor_session;
    // The unit's patrol target is taken by the unit tools.
    if (session.picking_patrol && !test_play) {
        editor_set_patrol(tile);
        return true;
    }
    if (!session.placing || test_play) return false;
    const auto [ox, oy] = editor_place_origin(tile);
    const IslandPlacing& placing = *session.placing;
    // Copied because placed resets session.placing, which the reference above points into.
    const Mode mode = placing.mode;
    std::optional<Placement> placement = places_island(mode) ? place_island(*this, placing, ox, oy)
                                                             : place_placeholder(*this, placing, ox, oy);
    // A refused place or operation keeps the placing, for a click elsewhere.
    if (!placement) return true;
    // The session is tested again after the operation, since placed dereferences it without a
    // check.
    if (!editor_perform(std::move(placement->made)) || !editor_session) return true;
    placed(*this, mode, placement->number, tile);
    return true;
}

bool MapViewer::editor_cancel_place() {
    // Each call backs out of one thing only, in this order: patrol picking, the placing, then the
    // objects page's tool. With both of the first two active, a second call is needed for the
    // placing. An active stroke keeps the tool from being dropped.
    if (!editor_session) return false;
    EditorSession& session = *editor_session;
    if (session.picking_patrol) {
        session.picking_patrol = false;
    } else if (session.placing) {
        session.placing.reset();
    } else if (hud && hud->editor_panel && hud->editor_panel->page == EditorPanel::Page::objects &&
               !session.stroke_active) {
        hud->editor_tool(EditorTool::select, nullptr);
    } else {
        return false;
    }
    // Reached only when something was cancelled, so an earlier notice, such as one about missing
    // room, goes with it.
    session.notice.clear();
    return true;
}

}  // namespace tavro::app
