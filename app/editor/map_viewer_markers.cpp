/*
 * Lets the editor draw, select, rename and remove a scenario's markers, and lists them for the
 * panel. A stroke runs through begin, extend and end: the first two note tiles in the session, and
 * the end either selects the marker under a click or adds a new one. Each change hands a
 * MarkersEdit the list before and after it, so that the history can step between the two. The
 * selection is an index into that list, so editor_markers_stepped finds it again by the marker's
 * name after an undo or redo.
 */
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/editor/editor_markers.h"
#include "app/editor/editor_model.h"
#include "app/screen/map_viewer.h"
#include "editor/operation.h"
#include "halvkit/core/text_encoding.h"
#include "render/camera.h"
#include "sim/world/scenario_checks.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

using Kind = EditorRequest::Kind;
using Stroke = MapViewer::Stroke;
using Markers = std::vector<sim::ScenarioMarker>;

// One more would no longer be saved: a scenario holds at most this many.
constexpr std::size_t kMostMarkers = 4096;
// Shared by free_marker_name and free_name_number, which have to agree on the form of the name.
constexpr std::string_view kFreeNamePrefix = "marker_";
constexpr std::uint8_t kPoint = 0;
constexpr std::uint8_t kArea = 1;

// The helpers for showing, renaming and removing index the list without a check and rely on this
// test in editor_markers_request.
bool names_marker(const Markers& markers, std::uint64_t index) {
    return index < markers.size();
}

// Any kind other than a point is described as an area, with its size after its corner.
std::string place_text(const sim::ScenarioMarker& marker) {
    if (marker.kind == kPoint) {
        return ui::tr("editor.markers.point", {std::to_string(marker.x), std::to_string(marker.y)});
    }
    return ui::tr("editor.markers.area", {std::to_string(marker.x), std::to_string(marker.y),
                                          std::to_string(marker.width), std::to_string(marker.height)});
}

// The number n of a name "marker_<n>" written as free_marker_name writes
// it (no sign, no leading zero); none for every other name.
std::optional<std::uint64_t> free_name_number(std::string_view name) {
    if (!name.starts_with(kFreeNamePrefix)) return std::nullopt;
    const std::string_view digits = name.substr(kFreeNamePrefix.size());
    // This turns away "marker_0" and "marker_07" as well, names that free_marker_name does not
    // produce.
    if (digits.empty() || digits.front() == '0') return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character that is no digit and reports no error for it, so the
    // end is compared too: "marker_12" gives 12, "marker_12a" gives none. Digits too large for 64
    // bits come back as an error.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// --- the stroke's steps -----------------------------------------------------

EditorMapTile widened(const render::TilePos& tile) {
    // Signed 64-bit coordinates let the later clamping compare against 0 without wrapping around.
    return {std::int64_t{tile.x}, std::int64_t{tile.y}};
}

// A press off the map is still taken as handled, but it sets no tiles.
bool start_marker_stroke(EditorSession& session, std::optional<render::TilePos> tile) {
    if (tile) {
        session.marker_stroke_start = widened(*tile);
        session.marker_stroke_end = widened(*tile);
    }
    return true;
}

bool extend_marker_stroke(EditorSession& session, std::optional<render::TilePos> tile) {
    if (!session.marker_stroke_start) return false;
    // Once the pointer leaves the map, the last tile it touched stays the end of the stroke.
    if (tile) session.marker_stroke_end = widened(*tile);
    return true;
}

// The rectangle between the stroke's two tiles, each side kept on the map.
sim::ScenarioMarker dragged_marker(const sim::World& world, EditorMapTile start, EditorMapTile end,
                                   std::string name) {
    const auto clamped = [](std::int64_t value, std::uint32_t size) {
        // The world must be at least one tile wide and high, since clamp needs its upper bound,
        // size - 1, not to fall below 0.
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, std::int64_t{size} - 1));
    };
    // The smaller coordinate becomes the left side, so the stroke may run in any direction. From
    // (7, 5) to (3, 9) the left is 3, the right 7, the top 5 and the bottom 9.
    const std::uint32_t left = clamped(std::min(start.first, end.first), world.width);
    const std::uint32_t right = clamped(std::max(start.first, end.first), world.width);
    const std::uint32_t top = clamped(std::min(start.second, end.second), world.height);
    const std::uint32_t bottom = clamped(std::max(start.second, end.second), world.height);
    sim::ScenarioMarker marker;
    marker.name = std::move(name);
    marker.x = left;
    marker.y = top;
    // Both end tiles belong to the marker, hence the 1: columns 3 to 7 make a width of 5.
    marker.width = right - left + 1;
    marker.height = bottom - top + 1;
    // Decided after the clamping, so a drag that shrinks to one tile at the edge becomes a point
    // as well.
    marker.kind = marker.width == 1 && marker.height == 1 ? kPoint : kArea;
    return marker;
}

void add_marker(MapViewer& v, EditorMapTile start, EditorMapTile end) {
    EditorSession& session = *v.editor_session;
    const sim::World& world = *session.document.world;
    // Tested before anything is built, so a refused marker leaves neither a step in the history
    // nor a changed selection.
    if (world.markers.size() >= kMostMarkers) {
        v.editor_notice(ui::tr("editor.markers.too_many"), true, "too many markers");
        return;
    }
    // The edit needs the old list and the new one, so the change is made on a copy while the world
    // keeps the old.
    Markers after = world.markers;
    after.push_back(dragged_marker(world, start, end, free_marker_name(world.markers)));
    // Copied out now because the list is moved into the edit on the next line.
    const std::string name = after.back().name;
    session.document.perform(std::make_unique<editor::MarkersEdit>(world.markers, std::move(after)));
    // The world's list has grown by the step just performed, and the new marker stands last in it.
    session.marker_selection = world.markers.size() - 1;
    v.editor_notice(ui::tr("editor.markers.added", {hc::utf8_to_cp1252(name)}), false, "marker added");
}

bool end_marker_stroke(MapViewer& v) {
    EditorSession& session = *v.editor_session;
    if (!session.marker_stroke_start || !session.marker_stroke_end) return false;
    // Taking both tiles out ends the stroke, so a second end without a new begin does nothing.
    const EditorMapTile start = *std::exchange(session.marker_stroke_start, std::nullopt);
    const EditorMapTile end = *std::exchange(session.marker_stroke_end, std::nullopt);
    // A stroke that ends on its first tile is a click: it selects a marker that lies there, and on
    // empty ground it adds a point. A stroke across several tiles adds a marker even on top of
    // others.
    if (start == end) {
        if (const auto found = marker_at(session.document.world->markers, start.first, start.second)) {
            session.marker_selection = *found;
            return true;
        }
    }
    add_marker(v, start, end);
    return true;
}

// --- the requests' steps ----------------------------------------------------

void show_marker(MapViewer& v, std::uint64_t index) {
    EditorSession& session = *v.editor_session;
    const sim::ScenarioMarker& marker = session.document.world->markers[index];
    session.marker_selection = index;
    // An older message would otherwise stay beside the newly chosen marker.
    session.notice.clear();
    session.notice_problem = false;
    // In 64 bits: a loaded marker may reach past the last tile a u32 holds.
    const auto middle = [](std::uint32_t at, std::uint32_t size) {
        // Half the size is added to the corner: 10 with a size of 5 gives 12. A corner at
        // 4294967290 with a size of 20 would give 4294967300, and is capped at 4294967295.
        const std::uint64_t tile = std::uint64_t{at} + size / 2;
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(tile, std::numeric_limits<std::uint32_t>::max()));
    };
    v.camera.center_on({middle(marker.x, marker.width), middle(marker.y, marker.height)});
}

void rename_marker(MapViewer& v, std::uint64_t index, const std::string& typed) {
    EditorSession& session = *v.editor_session;
    const Markers& markers = session.document.world->markers;
    // The panel's text is in code page 1252 and the stored names are UTF-8, so the rules and
    // comparisons below use the converted name, while the notices show the typed one.
    const std::string name = hc::cp1252_to_utf8(typed);
    // An unchanged name makes no step in the history. It also has to leave here because the search
    // below includes the marker itself and would call its own name taken.
    if (name == markers[index].name) return;
    if (!sim::valid_marker_name(name)) {
        v.editor_notice(ui::tr("editor.markers.name_rule"), true, "a marker's name refused");
        return;
    }
    const bool taken = std::any_of(markers.begin(), markers.end(),
                                   [&](const sim::ScenarioMarker& marker) { return marker.name == name; });
    if (taken) {
        v.editor_notice(ui::tr("editor.markers.name_taken", {typed}), true, "a marker's name taken");
        return;
    }
    Markers after = markers;
    after[index].name = name;
    session.document.perform(std::make_unique<editor::MarkersEdit>(markers, std::move(after)));
    v.editor_notice(ui::tr("editor.markers.renamed", {typed}), false, "marker renamed");
}

void remove_marker(MapViewer& v, std::uint64_t index) {
    EditorSession& session = *v.editor_session;
    sim::World& world = *session.document.world;
    // Copied for the notice, since the marker it belongs to is gone from the world by then.
    const std::string name = world.markers[index].name;
    Markers after = world.markers;
    after.erase(after.begin() + static_cast<std::ptrdiff_t>(index));
    session.document.history.perform(world,
                                     std::make_unique<editor::MarkersEdit>(world.markers, std::move(after)));
    // The same index would now mean the marker that moved up into the gap, or none at all.
    session.marker_selection.reset();
    v.editor_notice(ui::tr("editor.markers.removed", {hc::utf8_to_cp1252(name)}), false, "marker removed");
}

// --- after an undo or redo --------------------------------------------------

// A step that brought back or renamed a marker selects it; true when one did.
bool select_new_marker(EditorSession& session, const Markers& before, const Markers& after) {
    // With nothing before, the whole list is new and its first marker is chosen. The caller has
    // made sure that there is one.
    if (before.empty()) {
        session.marker_selection = 0;
        return true;
    }
    // A shorter list means that the step took markers away, so there is no new one to select.
    if (after.size() < before.size()) return false;
    // The views point into the names of before, which outlives this set.
    std::set<std::string_view> known;
    for (const sim::ScenarioMarker& marker : before) known.insert(marker.name);
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The first name that was not there before wins. A rename from a, b to a, c keeps the
        // length, and index 1 is selected.
        if (known.count(after[i].name) != 0) continue;
        session.marker_selection = i;
        return true;
    }
    return false;
}

// The selection stays on its marker's name wherever the step moved it.
void follow_selected_name(EditorSession& session, const Markers& before, const Markers& after) {
    if (!session.marker_selection || *session.marker_selection >= before.size()) return;
    const std::string& name = before[*session.marker_selection].name;
    const auto found = std::find_if(after.begin(), after.end(),
                                    [&](const sim::ScenarioMarker& marker) { return marker.name == name; });
    // The name has left the list, so an index kept here would point at an unrelated marker.
    if (found == after.end()) {
        session.marker_selection.reset();
    } else {
        session.marker_selection = static_cast<std::uint64_t>(found - after.begin());
    }
}

}  // namespace

// Picks the smallest marker that covers the tile, so one that lies inside a larger one can still
// be clicked. None is returned for open ground.
std::optional<std::size_t> marker_at(const std::vector<sim::ScenarioMarker>& markers, long long x,
                                     long long y) {
    std::optional<std::size_t> best;
    std::uint64_t best_size = 0;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const sim::ScenarioMarker& marker = markers[i];
        // The far edge is exclusive: x 10 with a width of 3 covers 10 to 12. The sum is made in
        // long long, where it cannot wrap around.
        const bool across = x >= marker.x && x < static_cast<long long>(marker.x) + marker.width;
        const bool down = y >= marker.y && y < static_cast<long long>(marker.y) + marker.height;
        if (!across || !down) continue;
        const std::uint64_t size = std::uint64_t{marker.width} * marker.height;
        // Markers of equal size leave the earlier one in place.
        if (best && size >= best_size) continue;
        best = i;
        best_size = size;
    }
    return best;
}

std::string free_marker_name(const std::vector<sim::ScenarioMarker>& markers) {
    // Of n markers one of the numbers 1 to n + 1 is free: only those are
    // looked at, so that thousands of markers cost one pass.
    std::vector<bool> used(markers.size() + 2, false);
    // The slots run from 0 to n + 1 and slot 0 stays unused. Names with higher numbers cannot
    // stand in the way and are passed over.
    for (const sim::ScenarioMarker& marker : markers) {
        const std::optional<std::uint64_t> number = free_name_number(marker.name);
        if (number && *number < used.size()) used[*number] = true;
    }
    // The search ends within the slots, since n markers can fill at most n of the n + 1 numbers.
    // With marker_1 and marker_3 the answer is marker_2.
    std::size_t number = 1;
    while (used[number]) ++number;
    return std::string(kFreeNamePrefix) + std::to_string(number);
}

void MapViewer::editor_markers_model(EditorModel& model) const {
    if (!editor_session) return;
    const EditorSession& session = *editor_session;
    const Markers& markers = session.document.world->markers;
    model.markers.reserve(markers.size());
    for (const sim::ScenarioMarker& marker : markers) {
        model.markers.push_back({hc::utf8_to_cp1252(marker.name), place_text(marker)});
    }
    // A selection past the end of the list is left out of the model, so the panel does not point
    // at a missing row.
    if (session.marker_selection && *session.marker_selection < markers.size())
        model.selected_marker = session.marker_selection;
    editor_script_model(model);
}

void MapViewer::editor_markers_request(const EditorRequest& request) {
    if (!editor_session) return;
    // Passed on before the index test, because script requests need not name a marker.
    if (request.is(Kind::script_files) || request.is(Kind::script_load) || request.is(Kind::script_reload) ||
        request.is(Kind::script_remove)) {
        return editor_script_request(request);
    }
    if (!names_marker(editor_session->document.world->markers, request.index)) return;
    // This kind does not change a name yet: it selects and shows the marker. The typed text
    // arrives later as marker_name.
    if (request.is(Kind::marker_rename)) return show_marker(*this, request.index);
    if (request.is(Kind::marker_name)) return rename_marker(*this, request.index, request.text);
    if (request.is(Kind::marker_remove)) return remove_marker(*this, request.index);
}

// The result tells whether the stroke was taken. Extending without a start, or ending without both
// tiles, gives false.
bool MapViewer::editor_marker_stroke(std::optional<render::TilePos> tile, Stroke stroke) {
    if (!editor_session) return false;
    switch (stroke) {
        case Stroke::begin:
            return start_marker_stroke(*editor_session, tile);
        case Stroke::extend:
            return extend_marker_stroke(*editor_session, tile);
        case Stroke::end:
            return end_marker_stroke(*this);
    }
    return false;
}

// Expects the list as it stood before the undo or redo, while the world already holds the result.
// A marker that came back takes the selection; otherwise the selection follows its name, and an
// emptied list clears it that way.
void MapViewer::editor_markers_stepped(const std::vector<sim::ScenarioMarker>& before) {
    if (!editor_session) return;
    EditorSession& session = *editor_session;
    const Markers& after = session.document.world->markers;
    if (!after.empty() && select_new_marker(session, before, after)) return;
    follow_selected_name(session, before, after);
}

}  // namespace tavro::app
