/*
 * Writes terrain pieces into an island's map and gathers the changes into one operation that can
 * be undone. Cell writes go through put, which hands the cell to the builder and then sets it in
 * the map, so an edit is visible before the operation exists. stamp checks a whole footprint with
 * refusal, and with the terrain level unless any_level is set, before it clears larger pieces and
 * writes. Deposits and craters are no cells, so they travel beside the tiles as before and after
 * copies. A stroke ends in finish, which hands out the operation, or in cancel, which restores the
 * world.
 */
#include "editor/terrain_stroke.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "assets/building_table.h"
#include "sim/world/world.h"

namespace tavro::editor {

namespace {

// Wider than the mask's water test: kinds 23 to 27 count too, so paste keeps its pieces off
// beaches that the mask treats as land.
bool water_or_beach(std::int32_t kind) {
    return kind >= 19 && kind <= 27;
}

// Tile (3, 7) becomes 3 in the high half and 7 in the low half. Both must be non-negative, since a
// negative y would overwrite the bits of x; callers check this first.
std::uint64_t tile_key(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(x) << 32) | static_cast<std::uint64_t>(y);
}

}  // namespace

// Refusal::none shares the closing key, so a stroke that nothing refused but that changed nothing
// still has a text. The views point at string literals and stay valid.
std::string_view refusal_key(TerrainStroke::Refusal refusal) {
    switch (refusal) {
        case TerrainStroke::Refusal::none:
            break;
        case TerrainStroke::Refusal::no_island:
            return "editor.terrain.refused.no_island";
        case TerrainStroke::Refusal::building:
            return "editor.terrain.refused.building";
        case TerrainStroke::Refusal::city:
            return "editor.terrain.refused.city";
        case TerrainStroke::Refusal::unit:
            return "editor.terrain.refused.unit";
        case TerrainStroke::Refusal::in_game:
            return "editor.islands.in_use.game";
        case TerrainStroke::Refusal::edge:
            return "editor.terrain.refused.edge";
        case TerrainStroke::Refusal::level:
            return "editor.terrain.refused.level";
        case TerrainStroke::Refusal::shape:
            return "editor.terrain.refused.shape";
    }
    return "editor.terrain.unchanged";
}

TerrainEdit::TerrainEdit(std::unique_ptr<Operation> tiles, std::vector<Features> features, std::string kind)
    : tiles_(std::move(tiles)), features_(std::move(features)), kind_text_(std::move(kind)) {}

void TerrainEdit::apply(sim::World& world) {
    // The tiles may be null when a stroke changed deposits or craters alone.
    if (tiles_) tiles_->apply(world);
    for (const Features& entry : features_) {
        sim::WorldIsland& island = world.islands[entry.island];
        // Whole lists are assigned rather than differences, so the result does not depend on what
        // the lists held before. The island index must still name the same island.
        island.deposits = entry.deposits_after;
        island.header().craters = entry.header_craters_after;
        island.craters = entry.craters_after;
    }
}

void TerrainEdit::revert(sim::World& world) {
    // Undoes in the opposite order of apply, features first and tiles last.
    for (const Features& entry : features_) {
        sim::WorldIsland& island = world.islands[entry.island];
        island.deposits = entry.deposits_before;
        island.header().craters = entry.header_craters_before;
        island.craters = entry.craters_before;
    }
    if (tiles_) tiles_->revert(world);
}

std::uint64_t TerrainEdit::memory() const {
    std::uint64_t bytes = sizeof(*this) + (tiles_ ? tiles_->memory() : 0);
    // The entries' size covers the list objects themselves; their separately allocated elements
    // are added below.
    bytes += features_.capacity() * sizeof(Features);
    // Counts capacity, not size, because reserved room is held as well: room for 8 elements of 12
    // bytes counts 96 even if 2 are in use.
    const auto reserved = [](const auto& list) {
        return list.capacity() * sizeof(typename std::decay_t<decltype(list)>::value_type);
    };
    for (const Features& entry : features_) {
        bytes += reserved(entry.deposits_before) + reserved(entry.deposits_after) +
                 reserved(entry.header_craters_before) + reserved(entry.header_craters_after) +
                 reserved(entry.craters_before) + reserved(entry.craters_after);
    }
    return bytes;
}

// One units slot per island present now, each left unset until units_on fills it.
TerrainStroke::TerrainStroke(sim::World& world, const assets::BuildingTable& buildings)
    : world(world), buildings(buildings), builder(world), units(world.islands.size()) {}

TerrainStroke::Refusal TerrainStroke::refusal(std::uint16_t island, std::int64_t x, std::int64_t y) {
    // The tests run from the broadest to the narrowest and the first that applies is the answer. A
    // world with simulation state refuses every tile.
    if (!world.simulation_state.empty()) return Refusal::in_game;
    // An island added after the stroke was made has no units entry.
    if (island >= world.islands.size() || island >= units.size() || x < 0 || y < 0) return Refusal::no_island;
    const sim::WorldIsland& owner = world.islands[island];
    const sim::IslandMap& map = owner.map;
    if (x >= map.width || y >= map.height) return Refusal::no_island;
    const std::int64_t wx = std::int64_t{owner.x} + x;
    const std::int64_t wy = std::int64_t{owner.y} + y;
    // A cell of the island's rectangle counts only if the world assigns that tile to this same
    // island; otherwise it lies off the map or belongs to something else.
    if (wx >= world.width || wy >= world.height ||
        world.cell(static_cast<std::uint32_t>(wx), static_cast<std::uint32_t>(wy)).island != island) {
        return Refusal::no_island;
    }
    const sim::MapCell& cell = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    // An empty cell passes as free ground, but a graphic that leads to no known type is treated
    // like a building, so it cannot be painted over.
    if (cell.graphic != sim::MapCell::kEmpty) {
        const assets::BuildingType* type = sim::type_of_graphic(buildings, cell.graphic);
        if (type == nullptr || !is_terrain(buildings, *type)) return Refusal::building;
    }
    // 255 marks a cell without a city; any other value blocks it.
    if (cell.city != 255) return Refusal::city;
    if (units_on(island).count(tile_key(x, y)) != 0) return Refusal::unit;
    return Refusal::none;
}

void TerrainStroke::note(Refusal refusal) {
    // Only the first refusal is kept, until finish or cancel clears it, so a later one does not
    // replace the reason already on record.
    if (first_refusal == Refusal::none) first_refusal = refusal;
}

const std::set<std::uint64_t>& TerrainStroke::units_on(std::uint16_t island) {
    // Gives the early return something to refer to, as the function returns a reference.
    static const std::set<std::uint64_t> kNone;
    if (island >= units.size() || island >= world.islands.size()) return kNone;
    // Filled on the first question about an island and reused for the rest of the stroke object's
    // life; units that move afterwards are not noticed.
    std::optional<std::set<std::uint64_t>>& entry = units[island];
    if (entry) return *entry;
    // Set before the search, so an island without units gets an empty set and is not searched
    // again.
    entry.emplace();
    const sim::WorldIsland& owner = world.islands[island];
    const auto add = [&](std::int64_t wx, std::int64_t wy) {
        const std::int64_t x = wx - owner.x;
        const std::int64_t y = wy - owner.y;
        // Units elsewhere in the world fall outside the island's rectangle and are dropped, which
        // also keeps tile_key's arguments non-negative.
        if (x >= 0 && y >= 0 && x < owner.map.width && y < owner.map.height) entry->insert(tile_key(x, y));
    };
    for (const sim::Ship& ship : world.ships) add(ship.x, ship.y);
    for (const sim::Soldier& soldier : world.soldiers) {
        // Soldier positions carry 12 fractional bits, so 10240 >> 12 is tile 2, while ships are
        // already in whole tiles.
        if (soldier.x >= 0 && soldier.y >= 0) add(soldier.x >> 12, soldier.y >> 12);
    }
    return *entry;
}

void TerrainStroke::put(std::uint16_t island, std::uint32_t x, std::uint32_t y, const sim::MapCell& cell) {
    // The builder is called while the old cell is still in the map. If it turns down either layer,
    // the map is not written and changed keeps its value.
    if (!builder.set(island, Layer::buildings, x, y, cell) ||
        !builder.set(island, Layer::ground, x, y, cell)) {
        return;
    }
    sim::IslandMap& map = world.islands[island].map;
    map.cell(x, y) = cell;
    map.touch(x, y);
    // Buildings and ground get the same cell, so the terrain is also what lies in the ground
    // layer. The index is widened before the multiplication to avoid 32-bit overflow.
    map.ground[static_cast<std::size_t>(y) * map.width + x] = cell;
    map.touch(x, y);
    changed = true;
}

void TerrainStroke::keep_features(std::uint16_t island) {
    if (island >= world.islands.size()) return;
    // One entry per island: a second copy taken later in the stroke would hold lists already
    // edited, and undo would then restore the wrong state.
    for (const TerrainEdit::Features& kept : features) {
        if (kept.island == island) return;
    }
    const sim::WorldIsland& owner = world.islands[island];
    TerrainEdit::Features entry;
    entry.island = island;
    entry.deposits_before = owner.deposits;
    entry.header_craters_before = owner.header().craters;
    entry.craters_before = owner.craters;
    features.push_back(std::move(entry));
}

void TerrainStroke::remove_object(std::uint16_t island, const sim::SubTile& object) {
    if (object.type == nullptr || island >= world.islands.size()) return;
    sim::WorldIsland& owner = world.islands[island];
    const sim::IslandMap& map = owner.map;
    // Copied before the loop, because put overwrites the origin cell along with the rest.
    const std::uint8_t rotation = map.cell(object.x, object.y).rotation;
    // Quarter turns 1 and 3 swap the sides: a piece 3 wide and 2 deep covers 2 by 3 cells.
    const bool odd = (rotation & 1) != 0;
    const std::uint64_t w = odd ? object.type->size_y : object.type->size_x;
    const std::uint64_t h = odd ? object.type->size_x : object.type->size_y;
    const assets::BuildingType* ground = buildings.by_id(kPlainGround);
    for (std::uint64_t y = object.y; y < std::min<std::uint64_t>(object.y + h, map.height); ++y) {
        for (std::uint64_t x = object.x; x < std::min<std::uint64_t>(object.x + w, map.width); ++x) {
            const sim::MapCell& was = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            sim::MapCell cell;
            // If the table has no plain ground the cell becomes empty. Owner and city are carried
            // over from the old cell, since removing an object does not change whose land it is.
            cell.graphic = ground != nullptr ? static_cast<std::uint16_t>(ground->gfx) : sim::MapCell::kEmpty;
            cell.owner = was.owner;
            cell.city = was.city;
            put(island, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), cell);
        }
    }
    const auto at_origin = [&](const auto& entry) { return entry.x == object.x && entry.y == object.y; };
    std::vector<assets::IslandHeader::Crater>& header_craters = owner.header().craters;
    // Deposits and craters are tied to the object by its origin cell. The copy is made before
    // erasing, and only if something will go, so islands without such entries stay out of the
    // operation.
    if (std::any_of(owner.deposits.begin(), owner.deposits.end(), at_origin) ||
        std::any_of(owner.craters.begin(), owner.craters.end(), at_origin) ||
        std::any_of(header_craters.begin(), header_craters.end(), at_origin)) {
        keep_features(island);
        std::erase_if(owner.deposits, at_origin);
        std::erase_if(owner.craters, at_origin);
        std::erase_if(header_craters, at_origin);
    }
}

bool TerrainStroke::stamp(std::uint16_t island, std::int64_t x, std::int64_t y,
                          const assets::BuildingType& piece, std::uint8_t rotation, std::uint8_t phase) {
    rotation &= 3;
    const bool odd = (rotation & 1) != 0;
    const std::int64_t width = piece.size_x;
    const std::int64_t depth = piece.size_y;
    const std::int64_t w = odd ? depth : width;
    const std::int64_t h = odd ? width : depth;
    // The whole turned footprint must lie on the island, not just its first cell.
    if (x < 0 || y < 0 || island >= world.islands.size() || x + w > world.islands[island].map.width ||
        y + h > world.islands[island].map.height) {
        note(Refusal::no_island);
        return false;
    }
    sim::IslandMap& map = world.islands[island].map;
    // All tiles are tested before the first write, so a refused stamp leaves the map as it was.
    for (std::int64_t ty = y; ty < y + h; ++ty) {
        for (std::int64_t tx = x; tx < x + w; ++tx) {
            const Refusal refused = refusal(island, tx, ty);
            if (refused != Refusal::none) {
                note(refused);
                return false;
            }
            // any_level lifts just the level rule; buildings, cities and units still refuse.
            if (any_level) continue;
            const sim::MapCell& cell =
                map.cell(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
            const assets::BuildingType* there = cell.graphic == sim::MapCell::kEmpty
                                                    ? nullptr
                                                    : sim::type_of_graphic(buildings, cell.graphic);
            // An empty cell has level 0, so without any_level only water can be laid on it.
            if ((there == nullptr ? 0 : terrain_level(*there)) != terrain_level(piece)) {
                note(Refusal::level);
                return false;
            }
        }
    }
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    const sim::SubTile lying = map.sub_tile(buildings, ux, uy);
    const sim::MapCell& origin = map.cell(ux, uy);
    // The same piece already lies here with the same origin, rotation and phase. This is a success
    // without a write, so it adds nothing to undo and leaves changed alone.
    if (lying.type == &piece && lying.x == ux && lying.y == uy && origin.rotation == rotation &&
        (origin.stage & 0x0F) == (phase & 0x0F)) {
        return true;
    }
    // Larger pieces under the footprint are cleared whole, so no cut-off remains are left. This
    // has to come before the writing loop, because remove_object lays plain ground over the
    // object's full footprint and would wipe new cells.
    for (std::int64_t ty = y; ty < y + h; ++ty) {
        for (std::int64_t tx = x; tx < x + w; ++tx) {
            const sim::SubTile covering =
                map.sub_tile(buildings, static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
            if (covering.type != nullptr && covering.type->size_x * covering.type->size_y > 1) {
                remove_object(island, covering);
            }
        }
    }
    // r and c walk the unturned piece, whose graphics are numbered row by row from gfx. For 3
    // wide, 2 deep and rotation 1, r = 0, c = 0 lands on (x + 1, y) and r = 1, c = 2 on (x, y +
    // 2).
    for (std::int64_t r = 0; r < depth; ++r) {
        for (std::int64_t c = 0; c < width; ++c) {
            std::int64_t tx = x + c;
            std::int64_t ty = y + r;
            if (rotation == 1) {
                tx = x + depth - 1 - r;
                ty = y + c;
            } else if (rotation == 2) {
                tx = x + width - 1 - c;
                ty = y + depth - 1 - r;
            } else if (rotation == 3) {
                tx = x + r;
                ty = y + width - 1 - c;
            }
            const sim::MapCell& was =
                map.cell(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
            sim::MapCell cell;
            cell.graphic = static_cast<std::uint16_t>(piece.gfx + static_cast<std::uint64_t>(r * width + c));
            cell.rotation = rotation;
            cell.stage = static_cast<std::uint8_t>(phase & 0x0F);
            cell.owner = was.owner;
            cell.city = was.city;
            cell.variant = 0;
            put(island, static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), cell);
        }
    }
    return true;
}

bool TerrainStroke::stamp_world(std::int64_t x, std::int64_t y, const assets::BuildingType& piece,
                                std::uint8_t rotation, std::uint8_t phase) {
    if (x < 0 || y < 0 || x >= world.width || y >= world.height) {
        note(Refusal::no_island);
        return false;
    }
    const sim::World::Cell& cell = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    // A tile without an island holds an index past the list, so it ends here instead of reaching
    // stamp.
    if (cell.island >= world.islands.size()) {
        note(Refusal::no_island);
        return false;
    }
    return stamp(cell.island, cell.x, cell.y, piece, rotation, phase);
}

bool TerrainStroke::paste(std::uint16_t island, std::int64_t x, std::int64_t y, const TerrainClip& clip,
                          std::uint64_t seed, bool exact) {
    // The land list must match the clip's size exactly, as it is indexed by row and column below;
    // a mismatch returns without noting a refusal.
    if (island >= world.islands.size() || clip.width == 0 || clip.height == 0 ||
        clip.land.size() != std::uint64_t{clip.width} * std::uint64_t{clip.height}) {
        return false;
    }
    const sim::IslandMap& map = world.islands[island].map;
    const auto inside = [&](std::int64_t tx, std::int64_t ty) {
        return tx >= 0 && ty >= 0 && tx < map.width && ty < map.height;
    };
    std::vector<ShapeTile> tiles;
    bool any_inside = false;
    for (std::uint32_t cy = 0; cy < clip.height; ++cy) {
        for (std::uint32_t cx = 0; cx < clip.width; ++cx) {
            const std::int64_t tx = x + cx;
            const std::int64_t ty = y + cy;
            if (!inside(tx, ty)) continue;
            any_inside = true;
            const bool land = clip.land[std::size_t{cy} * clip.width + cx] != 0;
            // Without exact, the clip's water is ignored and the land already there survives; with
            // exact, water tiles are wanted too and cut into it.
            if (land || exact) {
                tiles.push_back(
                    ShapeTile{static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), land});
            }
        }
    }
    if (!any_inside) {
        note(Refusal::no_island);
        return false;
    }
    bool laid = !tiles.empty() && shape_tiles(island, tiles, true, seed, false);
    // A false result alone is no reason to stop, since the land may already have the right shape;
    // the pieces are then still tried.
    if (!laid && first_refusal == Refusal::shape) return false;
    // Must come after shape_tiles, which leaves the flag false.
    any_level = true;
    for (const TerrainClip::Piece& entry : clip.pieces) {
        const assets::BuildingType* type = buildings.by_id(entry.id);
        const std::int64_t tx = x + entry.x;
        const std::int64_t ty = y + entry.y;
        if (type == nullptr || !inside(tx, ty)) continue;
        const std::uint8_t rotation = entry.rotation & 3;
        const sim::MapCell& target = map.cell(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
        const sim::SubTile lying =
            map.sub_tile(buildings, static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
        // The tile already belongs to a piece of this type and rotation, so it is left alone.
        if (lying.type == type && target.rotation == rotation) continue;
        const bool odd = (rotation & 1) != 0;
        const std::int64_t w = odd ? type->size_y : type->size_x;
        const std::int64_t h = odd ? type->size_x : type->size_y;
        if (w == 0 || h == 0 || !inside(tx + w - 1, ty + h - 1)) continue;
        // Tested on the map as it is after shaping, over the whole turned footprint; an empty,
        // water or beach cell anywhere skips this piece and the next one is tried.
        bool on_land = true;
        for (std::int64_t fy = ty; fy < ty + h && on_land; ++fy) {
            for (std::int64_t fx = tx; fx < tx + w && on_land; ++fx) {
                const sim::MapCell& cell =
                    map.cell(static_cast<std::uint32_t>(fx), static_cast<std::uint32_t>(fy));
                const assets::BuildingType* there = cell.graphic == sim::MapCell::kEmpty
                                                        ? nullptr
                                                        : sim::type_of_graphic(buildings, cell.graphic);
                on_land = there != nullptr && !water_or_beach(there->kind);
            }
        }
        if (on_land && stamp(island, tx, ty, *type, rotation, 0)) laid = true;
    }
    any_level = false;
    return laid;
}

std::unique_ptr<Operation> TerrainStroke::finish(std::string_view kind) {
    std::unique_ptr<Operation> tiles = builder.finish();
    std::vector<TerrainEdit::Features> list;
    list.reserve(features.size());
    for (TerrainEdit::Features& entry : features) {
        const sim::WorldIsland& owner = world.islands[entry.island];
        // The after state is read from the world now, so this must run once all edits of the
        // stroke are in.
        entry.deposits_after = owner.deposits;
        entry.header_craters_after = owner.header().craters;
        entry.craters_after = owner.craters;
        list.push_back(std::move(entry));
    }
    features.clear();
    changed = false;
    first_refusal = Refusal::none;
    // Nothing was recorded, so there is no operation and the caller must handle null.
    if (!tiles && list.empty()) return nullptr;
    return std::make_unique<TerrainEdit>(std::move(tiles), std::move(list), std::string(kind));
}

void TerrainStroke::cancel() {
    // The builder's recorded tiles are turned into an operation just to revert it; it is null when
    // no cell was recorded.
    if (std::unique_ptr<Operation> tiles = builder.finish()) tiles->revert(world);
    for (TerrainEdit::Features& kept : features) {
        sim::WorldIsland& owner = world.islands[kept.island];
        // The copies can be moved out because the list is cleared right after.
        owner.deposits = std::move(kept.deposits_before);
        owner.header().craters = std::move(kept.header_craters_before);
        owner.craters = std::move(kept.craters_before);
    }
    features.clear();
    changed = false;
    first_refusal = Refusal::none;
}

}  // namespace tavro::editor
