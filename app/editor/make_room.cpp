/*
 * Finds room for a terrain brush that reaches past the land it can paint on, by joining two
 * islands, growing one, or putting down a new sea island. Each round chooses an island from the
 * brush rectangle and tries a join first; without a join it grows that island or reports the
 * neighbour that stays apart. Rounds repeat while joins succeed, and each looks at the world
 * afresh, since a join renumbers islands. All changes pass through editor_apply_room, which ends
 * the running stroke, applies the operation and opens a new stroke over the changed world. Both
 * operations land in the session's room_steps in the order they were applied.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_terrain.h"
#include "app/screen/map_viewer.h"
#include "editor/island_edits.h"
#include "editor/operation.h"
#include "editor/terrain_pieces.h"
#include "editor/terrain_stroke.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

// Margins of growth beyond the brush, the ring of new sea around it, and the
// reach of the searches for land.
constexpr std::int64_t kGrowthSpare = 12;
// Added on all four sides, so a brush of one tile far from the map's edge gets an island of 14 + 1
// + 14 = 29 tiles a side.
constexpr std::int64_t kSeaIslandSpare = 14;
// Counted from the brush's centre tile, not from its border, so a wide brush may touch land that
// the search does not see.
constexpr std::int64_t kNearReach = 6;
constexpr std::int64_t kGrowBorder = 2;
// One tile more than kGrowBorder, so an island that only touches the box to be grown into is still
// found as a neighbour.
constexpr std::int64_t kJoinBorder = 3;

// A rectangle of world tiles, inclusive; empty when x0 > x1 or y0 > y1.
struct RoomBox {
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    // With x0 at 0 the default of -1 makes a fresh box empty.
    std::int64_t x1 = -1;
    std::int64_t y1 = -1;
    bool empty() const { return x0 > x1 || y0 > y1; }
};

// Low sides are limited only at 0 and high sides only at the map's last tile, so a rectangle far
// off the map becomes empty instead of sliding to the edge. On a map 100 wide, tiles 105 to 107
// with a border of 2 give x0 = 103 and x1 = 99.
RoomBox clamped_box(const sim::World& world, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                    std::int64_t y1, std::int64_t border) {
    return RoomBox{std::max<std::int64_t>(x0 - border, 0), std::max<std::int64_t>(y0 - border, 0),
                   std::min<std::int64_t>(x1 + border, std::int64_t{world.width} - 1),
                   std::min<std::int64_t>(y1 + border, std::int64_t{world.height} - 1)};
}

// The island under the brush's centre, else that of the nearest land within
// reach (the first found of equally near ones).
std::optional<std::uint16_t> island_to_grow(const sim::World& world, const assets::BuildingTable& table,
                                            std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                            std::int64_t y1) {
    // The centre is pulled onto the map because the brush may hang over the edge and cell() is
    // asked for this tile. The clamp needs a map of at least one tile; editor_join_round has
    // returned before this when there is none.
    const std::int64_t cx = std::clamp<std::int64_t>((x0 + x1) / 2, 0, std::int64_t{world.width} - 1);
    const std::int64_t cy = std::clamp<std::int64_t>((y0 + y1) / 2, 0, std::int64_t{world.height} - 1);
    const sim::World::Cell& centre =
        world.cell(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy));
    // An island index at or beyond the list's size means the cell belongs to no island.
    if (centre.island < world.islands.size()) return centre.island;
    const RoomBox near = clamped_box(world, cx, cy, cx, cy, kNearReach);
    std::optional<std::uint16_t> found;
    // One more than the reach, so that the outermost tiles of the search square still count as
    // nearer.
    std::int64_t best = kNearReach + 1;
    for (std::int64_t y = near.y0; y <= near.y1; ++y) {
        for (std::int64_t x = near.x0; x <= near.x1; ++x) {
            // The larger of the two offsets counts: a tile 3 across and 5 down is 5 away, which
            // matches the square searched.
            const std::int64_t distance = std::max(std::abs(x - cx), std::abs(y - cy));
            // Skipping equal distances keeps the first island found and spares the land lookup for
            // tiles that cannot win.
            if (distance >= best) continue;
            if (const auto island = land_island_at(world, table, x, y)) {
                found = island;
                best = distance;
            }
        }
    }
    return found;
}

// The neighbours of `island` whose land is near the brush: the first free one
// to join (only for a free island), and the first one in use, or for an
// island in use the first of any, that stays apart.
struct Neighbours {
    std::optional<std::uint16_t> join;
    std::optional<std::uint16_t> unjoined;
};

// Goes through the box row by row, so the topmost and then leftmost match wins. Both fields can be
// set at once, when an island in use was met before a free one; the caller then turns to
// `unjoined` only if the join fails.
Neighbours room_neighbours(const sim::World& world, const assets::BuildingTable& table, std::uint16_t island,
                           bool in_use, const RoomBox& box) {
    Neighbours found;
    if (box.empty()) return found;
    for (std::int64_t y = box.y0; y <= box.y1; ++y) {
        for (std::int64_t x = box.x0; x <= box.x1; ++x) {
            const auto other = land_island_at(world, table, x, y);
            if (!other || *other == island) continue;
            // An island in use is not joined with others, so the first neighbour settles the
            // answer.
            if (in_use) {
                found.unjoined = other;
                return found;
            }
            if (world.island_use(*other) == 0) {
                found.join = other;
                return found;
            }
            // The search goes on after this, because a free island may still follow and would be
            // preferred.
            if (!found.unjoined) found.unjoined = other;
        }
    }
    return found;
}

// What the island is grown by on each side; with `spare` a margin beyond the
// overhang, limited by the map's edge.
struct Margins {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
};

// Worked example on a map 60 wide: an island at x 20 with width 30 ends before 50. A box from 16
// to 52 with a spare of 12 gives left = min(20 - 16 + 12, 20) = 16 and right = min(52 + 1 - 50 +
// 12, 60 - 50) = 10.
Margins growth_margins(const sim::World& world, const sim::WorldIsland& island, const RoomBox& box,
                       std::int64_t spare) {
    const std::int64_t kx0 = island.x;
    const std::int64_t ky0 = island.y;
    const std::int64_t kx1 = kx0 + island.map.width;
    const std::int64_t ky1 = ky0 + island.map.height;
    // A side the box does not pass stays at 0 and gets no spare either, so the island grows only
    // towards the brush.
    const auto side = [](bool out, std::int64_t overhang, std::int64_t room) {
        if (!out) return std::uint32_t{0};
        return static_cast<std::uint32_t>(std::max<std::int64_t>(std::min(overhang, room), 0));
    };
    Margins margins;
    margins.left = side(box.x0 < kx0, kx0 - box.x0 + spare, kx0);
    margins.top = side(box.y0 < ky0, ky0 - box.y0 + spare, ky0);
    // kx1 lies one past the island's last tile while box.x1 is itself a tile, hence the >= and the
    // + 1.
    margins.right = side(box.x1 >= kx1, box.x1 + 1 - kx1 + spare, std::int64_t{world.width} - kx1);
    margins.bottom = side(box.y1 >= ky1, box.y1 + 1 - ky1 + spare, std::int64_t{world.height} - ky1);
    return margins;
}

bool box_inside(const sim::WorldIsland& island, const RoomBox& box) {
    return box.x0 >= std::int64_t{island.x} && box.y0 >= std::int64_t{island.y} &&
           box.x1 < std::int64_t{island.x} + island.map.width &&
           box.y1 < std::int64_t{island.y} + island.map.height;
}

}  // namespace

// Does nothing without an open editor. The numbers of the joined islands are gathered first and
// told afterwards, because a round that ends in growing or a new island posts a notice of its own.
void MapViewer::editor_make_room(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (!editor_session) return;
    // Each join removes an island, so the rounds end; a loop rather than a
    // call of itself keeps a long chain of islands off the stack.
    std::vector<std::uint64_t> joined;
    while (const std::optional<std::uint64_t> number = editor_join_round(x0, y0, x1, y1)) {
        joined.push_back(*number);
    }
    // The first join's notice is the one left standing, as the rounds went.
    for (auto number = joined.rbegin(); number != joined.rend(); ++number) {
        if (!editor_session || !editor_session->stroke) break;
        editor_notice(ui::tr("editor.terrain.joined", {std::to_string(*number)}), false, "islands joined");
    }
}

// Gives a number only when two islands were joined, which asks the caller for another round. All
// other outcomes, refusals included, give none and end the rounds.
std::optional<std::uint64_t> MapViewer::editor_join_round(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                                          std::int64_t y1) {
    const sim::World& world = *editor_session->document.world;
    // A brush that misses the map even with its border changes nothing.
    if (clamped_box(world, x0, y0, x1, y1, kGrowBorder).empty()) return std::nullopt;
    const std::optional<std::uint16_t> island = island_to_grow(world, buildings, x0, y0, x1, y1);
    if (!island) {
        editor_new_sea_island(x0, y0, x1, y1);
        return std::nullopt;
    }
    const bool in_use = world.island_use(*island) != 0;
    const Neighbours near =
        room_neighbours(world, buildings, *island, in_use, clamped_box(world, x0, y0, x1, y1, kJoinBorder));
    // Only set when the chosen island is free, so an island in use skips straight to the last
    // step.
    if (near.join) {
        editor::IslandEdit merged = editor::merge_islands(world, *island, *near.join, buildings);
        if (merged.ok()) {
            // With island index 5, joining index 2 moves it down to index 4 and the number told is
            // 5; joining index 7 leaves it at index 5, told as 6.
            editor_apply_room(std::move(merged).value());
            // The number the island keeps once the other is gone, from 1.
            return *near.join > *island ? std::uint64_t{*island} + 1 : std::uint64_t{*island};
        }
        // A failed join is not the end: the island may still be grown over the sea beside its
        // neighbour.
        std::fprintf(stderr, "editor: islands not joined: %s\n", merged.error().message.c_str());
    }
    editor_grow_island(*island, in_use, near.unjoined, x0, y0, x1, y1);
    return std::nullopt;
}

// `neighbour` is the island that stays apart, if one was found near the brush; it is reported
// whether or not growth was needed.
void MapViewer::editor_grow_island(std::uint16_t island, bool in_use, std::optional<std::uint16_t> neighbour,
                                   std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const sim::World& world = *editor_session->document.world;
    const RoomBox box = clamped_box(world, x0, y0, x1, y1, kGrowBorder);
    const sim::WorldIsland& grown = world.islands[island];
    // An island in use is never grown here, even when the brush reaches beyond it.
    if (box_inside(grown, box) || in_use) return editor_report_unjoined(island, in_use, neighbour);
    const Margins spare = growth_margins(world, grown, box, kGrowthSpare);
    editor::IslandEdit edit =
        editor::grow_island(world, island, spare.left, spare.top, spare.right, spare.bottom, buildings);
    if (!edit.ok()) {
        // The generous margins may be refused where the bare overhang still fits, so the smaller
        // growth is tried before giving up.
        const Margins bare = growth_margins(world, grown, box, 0);
        edit = editor::grow_island(world, island, bare.left, bare.top, bare.right, bare.bottom, buildings);
    }
    if (!edit.ok()) {
        editor_notice(ui::tr("editor.terrain.no_growth"), true, edit.error().message);
        return;
    }
    // `grown` points into the world's island list, so it is read only before this change.
    editor_apply_room(std::move(edit).value());
    // Takes the place of the notice about growth, as the problem matters more to the user than the
    // success.
    if (neighbour) return editor_report_unjoined(island, in_use, neighbour);
    editor_notice(ui::tr("editor.terrain.grown", {std::to_string(std::uint64_t{island} + 1)}), false,
                  "island grown");
}

void MapViewer::editor_new_sea_island(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const sim::World& world = *editor_session->document.world;
    const std::int64_t ax = std::max<std::int64_t>(x0 - kSeaIslandSpare, 0);
    const std::int64_t ay = std::max<std::int64_t>(y0 - kSeaIslandSpare, 0);
    // Turns the inclusive end into a length: a brush from 50 to 52 starts at 36, ends at 66 and is
    // 31 wide.
    const std::int64_t aw =
        std::min<std::int64_t>(x1 + kSeaIslandSpare, std::int64_t{world.width} - 1) - ax + 1;
    const std::int64_t ah =
        std::min<std::int64_t>(y1 + kSeaIslandSpare, std::int64_t{world.height} - 1) - ay + 1;
    // A length of 0 or less means the brush lies off the map; it becomes an error here, before the
    // casts to unsigned could turn it into a huge size.
    editor::IslandEdit made =
        aw <= 0 || ah <= 0
            ? editor::IslandEdit(
                  halvkit::core::Error{halvkit::core::ErrorKind::invalid, "no room on the map"})
            : editor::add_sea_island(world, static_cast<std::uint32_t>(ax), static_cast<std::uint32_t>(ay),
                                     static_cast<std::uint32_t>(aw), static_cast<std::uint32_t>(ah), 0,
                                     buildings);
    if (!made.ok()) {
        editor_notice(ui::tr("editor.terrain.no_growth"), true, made.error().message);
        return;
    }
    editor_apply_room(std::move(made).value());
    // Read after the change, so the count includes the new island and serves as its number from 1.
    editor_notice(ui::tr("editor.terrain.new_island", {std::to_string(world.islands.size())}), false,
                  "island made");
}

// The order matters: the old stroke is finished before the islands change under it, and the new
// one is built only after the change. A stroke is open afterwards even if none was before.
void MapViewer::editor_apply_room(std::unique_ptr<editor::Operation> operation) {
    EditorSession& session = *editor_session;
    sim::World& world = *session.document.world;
    // The land painted so far stays a step of its own before the change.
    editor::TerrainStroke::Refusal refusal = editor::TerrainStroke::Refusal::none;
    if (session.stroke) {
        // Taken before the stroke is replaced, as its refusal would otherwise be lost with it.
        refusal = session.stroke->first_refusal;
        if (std::unique_ptr<editor::Operation> painted = session.stroke->finish("terrain"))
            session.room_steps.push_back(std::move(painted));
    }
    // Must come before the next line, which gives the operation away to room_steps.
    operation->apply(world);
    session.room_steps.push_back(std::move(operation));
    editor_islands_changed();
    // The stroke goes on over the changed islands, keeping what it refused.
    session.stroke = std::make_unique<editor::TerrainStroke>(world, buildings);
    session.stroke->note(refusal);
}

// Names the island in use that prevents the join: the chosen one if it is in use, otherwise the
// neighbour. Indices are widened before 1 is added, so the largest one does not wrap.
void MapViewer::editor_report_unjoined(std::uint16_t island, bool in_use,
                                       std::optional<std::uint16_t> neighbour) {
    if (!neighbour) return;
    const std::uint64_t number = in_use ? std::uint64_t{island} + 1 : std::uint64_t{*neighbour} + 1;
    std::string text = ui::tr("editor.terrain.refused.join", {std::to_string(number)});
    // A drag past the same island says it once.
    if (editor_session->notice == text) return;
    editor_notice(std::move(text), true, "islands not joined");
}

}  // namespace tavro::app
