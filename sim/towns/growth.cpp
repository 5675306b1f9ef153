/*
 * Carries crop tiles through growing, ripe and withered. What a tile shows is the graphic and
 * stage of its map cell, and what it still has to grow is an entry in world.growth, so code that
 * starts a tile growing must write both. advance_growth ticks the class clocks and moves entries
 * on when their class's phase changes; a tile that ripens loses its entry and waits. Harvesting,
 * withering and recovering then show a neighbouring record of the building table and push a fresh
 * entry. add_missing_growth goes the other way and rebuilds entries from what the cells show.
 */
#include "sim/towns/growth.h"

#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "halvkit/core/sort.h"
#include "sim/towns/fertility.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::int32_t kRipe = 9;      // ROHSTOFF
constexpr std::int32_t kGrowing = 10;  // ROHSTWACHS

// Growing and withered records share kind 10, so a test for kGrowing alone lets both through; the
// flag is what tells them apart.
bool is_withered(const assets::BuildingType& type) {
    return type.production_kind == kGrowing && type.dry_flag;
}

// The cell of an existing island tile, or null.
MapCell* cell_at(World& world, std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    if (island >= world.islands.size()) {
        return nullptr;
    }
    IslandMap& map = world.islands[island].map;
    if (x >= map.width || y >= map.height) {
        return nullptr;
    }
    return &map.cell(x, y);
}

// May be null for an empty cell, so callers test the result before reading the type. The answer
// depends on the cell's graphic alone, which is what lets the loops below remember it from cell to
// cell.
const assets::BuildingType* type_of(const assets::BuildingTable& table, const MapCell& cell) {
    return cell.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(table, cell.graphic);
}

// The graphic of the same place within the building in the record `to`. A
// place that record does not have becomes its first graphic, so no crop ever
// shows a graphic outside its own record.
std::uint16_t same_place(std::uint16_t graphic, const assets::BuildingType& from,
                         const assets::BuildingType& to) {
    // Signed, so that a graphic below from.gfx gives a negative place and not a huge one. With
    // from.gfx 100, graphic 103 is place 3; a 2 × 2 record starting at 200 then shows 203, while a
    // 1 × 1 record has no place 3 and shows 200.
    std::int64_t place = static_cast<std::int64_t>(graphic) - from.gfx;
    if (place < 0 || static_cast<std::uint64_t>(place) >= std::uint64_t{to.size_x} * to.size_y) {
        place = 0;
    }
    return static_cast<std::uint16_t>(to.gfx + place);
}

// Shows record `to` in place of `from` on the tile, from its first stage.
void show(IslandMap& map, std::uint16_t x, std::uint16_t y, const assets::BuildingType& from,
          const assets::BuildingType& to) {
    MapCell& cell = map.cell(x, y);
    cell.graphic = same_place(cell.graphic, from, to);
    map.touch(x, y);
    // Only records with anim_time 0 take their stage from the growth code, so only those restart
    // at 0 here; for the others the cell's stage is left alone.
    if (to.anim_time == 0) {
        cell.stage = 0;
        map.touch(x, y);
    }
}

// Removes every entry of the tile now, or lists the tile for forget_growth.
void drop_entries(World& world, std::uint16_t island, std::uint16_t x, std::uint16_t y,
                  std::vector<TilePos>* dropped) {
    // Listing spares a scan of all entries for every tile, as forget_growth clears a whole batch
    // in one pass. The count passed to it has to be taken before the batch: the callers push the
    // tile's new entry right after this, and a later count would drop that one too.
    if (dropped != nullptr) {
        dropped->push_back({x, y});
        return;
    }
    std::erase_if(world.growth.entries,
                  [&](const GrowthEntry& e) { return e.island == island && e.x == x && e.y == y; });
}

// Renews the revisions of the blocks a pass writes. A block written again
// right after keeps the fresh revision it has just been given: nothing looks
// at it in between, and the counter is shared by every thread.
class BlockStamps {
public:
    // Blocks are 16 × 16 tiles, numbered row by row: tile (35, 20) lies in block column 2 of block
    // row 1, which is number blocks_x() + 2. The map is compared as well, since the same number
    // occurs on other islands.
    void touch(IslandMap& map, std::uint32_t x, std::uint32_t y) {
        const std::size_t block = static_cast<std::size_t>(y >> 4) * map.blocks_x() + (x >> 4);
        if (&map == map_ && block == block_) {
            return;
        }
        map.revisions[block] = IslandMap::next_revision();
        map_ = &map;
        block_ = block;
    }

private:
    // Serves only to recognise the map and is not read through. One BlockStamps belongs to a
    // single pass, during which the islands must stay where they are in memory.
    const IslandMap* map_ = nullptr;
    std::size_t block_ = 0;
};

// forget_growth sorts and searches with this same order; the two must not drift apart, or the
// binary search misses tiles.
bool by_row(const TilePos& a, const TilePos& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

}  // namespace

const assets::BuildingType* ripe_record(const assets::BuildingTable& table,
                                        const assets::BuildingType& type) {
    // The record after a withered one is no longer part of its crop, hence the refusal although
    // its kind is 10 too.
    if (type.production_kind != kGrowing || type.dry_flag) {
        return nullptr;
    }
    const assets::BuildingType* next = table.by_record(type.record + 1);
    return next != nullptr && next->production_kind == kRipe ? next : nullptr;
}

const assets::BuildingType* growing_record(const assets::BuildingTable& table,
                                           const assets::BuildingType& type) {
    // Record 0 has nothing before it, so it is turned away before 1 is subtracted.
    if (type.production_kind != kRipe || type.record == 0) {
        return nullptr;
    }
    const assets::BuildingType* before = table.by_record(type.record - 1);
    return before != nullptr && before->production_kind == kGrowing ? before : nullptr;
}

const assets::BuildingType* withered_record(const assets::BuildingTable& table,
                                            const assets::BuildingType& type) {
    if (type.production_kind != kRipe) {
        return nullptr;
    }
    const assets::BuildingType* next = table.by_record(type.record + 1);
    return next != nullptr && is_withered(*next) ? next : nullptr;
}

const assets::BuildingType* ripe_of_withered(const assets::BuildingTable& table,
                                             const assets::BuildingType& type) {
    if (!is_withered(type) || type.record == 0) {
        return nullptr;
    }
    const assets::BuildingType* before = table.by_record(type.record - 1);
    return before != nullptr && before->production_kind == kRipe ? before : nullptr;
}

// The ware stands in the ripe record, so a growing record is answered through its neighbour. A
// withered one gives 0, because ripe_record refuses it.
std::uint8_t crop_ware(const assets::BuildingTable& table, const assets::BuildingType& type) {
    if (type.production_kind == kRipe) {
        return type.ware;
    }
    const assets::BuildingType* ripe = ripe_record(table, type);
    return ripe != nullptr ? ripe->ware : 0;
}

std::uint32_t advance_growth(World& world, const assets::BuildingTable& buildings, std::uint32_t ms) {
    GrowthState& state = world.growth;
    bool period_ended = false;
    for (std::size_t c = 0; c < GrowthState::kClasses; ++c) {
        // A call ends at most one period per class, and any surplus stays in the timer for later
        // calls. In class 0, 39,900 ms plus 200 leaves 100 and moves the phase on by one; a single
        // step of 85,000 from zero leaves 45,000, so the next call ends another period. The sum is
        // made in 64 bits so that it cannot wrap.
        std::uint64_t timer = std::uint64_t{state.timers[c]} + ms;
        if (timer >= GrowthState::period(c)) {
            timer -= GrowthState::period(c);
            state.phases[c] = static_cast<std::uint8_t>((state.phases[c] + 1) & 7);
            period_ended = true;
        }
        state.timers[c] = static_cast<std::uint32_t>(std::min<std::uint64_t>(timer, 0xFFFFFFFF));
    }
    // Entries become due through a changed phase alone, so without one there is no need to walk
    // them.
    if (!period_ended) {
        return 0;
    }

    std::uint32_t ripened = 0;
    BlockStamps stamps;
    // The empty graphic paired with a null type is already a true answer, so the first comparison
    // needs no special case.
    std::uint16_t last_graphic = MapCell::kEmpty;
    const assets::BuildingType* last_type = nullptr;
    std::vector<GrowthEntry>& entries = state.entries;
    // Entries that stay are moved down in place and in order; one that is passed over with
    // `continue` before being written back is thereby dropped.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        GrowthEntry entry = entries[i];
        // class_ is a full byte, and the mask keeps the index within the 32 clocks.
        const std::uint8_t phase = state.phases[entry.class_ & 31];
        // Phases run round from 7 to 0, so they are tested for being different, not for being
        // larger. However far apart they are, the entry grows one stage.
        if (entry.phase == phase) {
            entries[kept++] = entry;
            continue;
        }
        if (entry.island >= world.islands.size()) {
            continue;
        }
        IslandMap& map = world.islands[entry.island].map;
        if (entry.x >= map.width || entry.y >= map.height) {
            continue;
        }
        MapCell& cell = map.cell(entry.x, entry.y);
        // Fields are planted together, so neighbouring entries mostly show one graphic.
        if (cell.graphic != last_graphic) {
            // The remembered pair describes a graphic, not a cell, so it stays right when a cell
            // is given its ripe graphic further down.
            last_graphic = cell.graphic;
            last_type = type_of(buildings, cell);
        }
        const assets::BuildingType* type = last_type;
        // A tile that by now shows something other than a growing or withered record loses its
        // entry here, so code that changes tiles can leave stale entries behind.
        if (type == nullptr || type->production_kind != kGrowing) {
            continue;
        }
        const std::uint32_t stage = entry.stage + 1u;
        // With an anim_count of 5, an entry pushed at stage 0 passes stages 1 to 4 at the first
        // four period ends and ripens at the fifth.
        if (stage >= type->anim_count) {
            // A withered crop has run its course and stays as it is.
            if (const assets::BuildingType* ripe = ripe_record(buildings, *type); ripe != nullptr) {
                cell.graphic = same_place(cell.graphic, *type, *ripe);
                cell.stage = 0;
                stamps.touch(map, entry.x, entry.y);
                ++ripened;
            }
            continue;
        }
        // A record with its own animation time has its progress counted in the entry alone; its
        // cell is not written until it ripens.
        if (type->anim_time == 0) {
            cell.stage = static_cast<std::uint8_t>(stage & 15);
            stamps.touch(map, entry.x, entry.y);
        }
        entry.stage = static_cast<std::uint8_t>(stage);
        entry.phase = phase;
        entries[kept++] = entry;
    }
    entries.resize(kept);
    return ripened;
}

bool harvest_tile(World& world, const assets::BuildingTable& buildings, std::uint16_t island, std::uint16_t x,
                  std::uint16_t y, std::uint8_t ware) {
    const MapCell* cell = cell_at(world, island, x, y);
    if (cell == nullptr) {
        return false;
    }
    const assets::BuildingType* ripe = type_of(buildings, *cell);
    if (ripe == nullptr || ripe->production_kind != kRipe || ripe->ware != ware) {
        return false;
    }
    const assets::BuildingType* next = growing_record(buildings, *ripe);
    // Every test that can fail comes before the first change, so a false answer leaves the tile
    // and the entries as they were.
    if (next == nullptr) {
        return false;
    }
    // Fertility is asked about only in a drought and only for a crop that has a withered record;
    // otherwise the tile simply grows again.
    if (world.islands[island].drought != 0) {
        const assets::BuildingType* withered = withered_record(buildings, *ripe);
        if (withered != nullptr && !tile_fertile(world, buildings, island, ware, x, y)) {
            next = withered;
        }
    }
    show(world.islands[island].map, x, y, *ripe, *next);
    // No old entry is dropped here: a tile that ripened in advance_growth lost its entry at that
    // moment. The class is that of the record now shown, so a withered tile runs on the withered
    // record's clock.
    push_growth(world, island, x, y, next->growth_class);
    return true;
}

bool wither_tile(World& world, const assets::BuildingTable& buildings, std::uint16_t island, std::uint16_t x,
                 std::uint16_t y, std::vector<TilePos>* dropped) {
    const MapCell* cell = cell_at(world, island, x, y);
    if (cell == nullptr) {
        return false;
    }
    const assets::BuildingType* ripe = type_of(buildings, *cell);
    if (ripe == nullptr || ripe->production_kind != kRipe) {
        return false;
    }
    const assets::BuildingType* withered = withered_record(buildings, *ripe);
    if (withered == nullptr) {
        return false;
    }
    show(world.islands[island].map, x, y, *ripe, *withered);
    // Must come before push_growth. The immediate removal erases every entry of the tile and would
    // take the new one with it.
    drop_entries(world, island, x, y, dropped);
    push_growth(world, island, x, y, withered->growth_class);
    return true;
}

bool recover_tile(World& world, const assets::BuildingTable& buildings, std::uint16_t island, std::uint16_t x,
                  std::uint16_t y, std::vector<TilePos>* dropped) {
    const MapCell* cell = cell_at(world, island, x, y);
    if (cell == nullptr) {
        return false;
    }
    const assets::BuildingType* withered = type_of(buildings, *cell);
    if (withered == nullptr) {
        return false;
    }
    // Goes back two records, by way of the ripe one: a withered record 14 leads to 13 and then to
    // the growing 12. If either step fails, the tile is left as it is.
    const assets::BuildingType* ripe = ripe_of_withered(buildings, *withered);
    const assets::BuildingType* growing = ripe == nullptr ? nullptr : growing_record(buildings, *ripe);
    if (growing == nullptr) {
        return false;
    }
    show(world.islands[island].map, x, y, *withered, *growing);
    drop_entries(world, island, x, y, dropped);
    push_growth(world, island, x, y, growing->growth_class);
    return true;
}

void push_growth(World& world, std::uint16_t island, std::uint16_t x, std::uint16_t y,
                 std::uint32_t growth_class) {
    GrowthEntry entry;
    entry.island = island;
    entry.x = x;
    entry.y = y;
    entry.class_ = static_cast<std::uint8_t>(growth_class & 255);
    // Taking the phase as it stands keeps the entry from being due at once. Class 33 reads clock 1
    // here, and advance_growth masks the stored class the same way, so both use one clock.
    entry.phase = world.growth.phases[growth_class & 31];
    world.growth.entries.push_back(entry);
}

void forget_growth(World& world, std::uint16_t island, std::vector<TilePos>& positions, std::uint64_t count) {
    if (positions.empty()) {
        return;
    }
    std::sort(positions.begin(), positions.end(), by_row);
    std::vector<GrowthEntry>& entries = world.growth.entries;
    // A count beyond the end simply covers all entries.
    const std::size_t considered = static_cast<std::size_t>(std::min<std::uint64_t>(count, entries.size()));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const GrowthEntry& entry = entries[i];
        // The mark is compared with the position before compaction, so entries that have moved
        // down do not shift it.
        if (i < considered && entry.island == island &&
            std::binary_search(positions.begin(), positions.end(), TilePos{entry.x, entry.y}, by_row)) {
            continue;
        }
        entries[kept++] = entry;
    }
    entries.resize(kept);
}

// Works from the cell alone and does not look whether the tile already has an entry;
// add_missing_growth checks that.
std::optional<GrowthEntry> missing_growth_entry(const GrowthState& state, const assets::BuildingTable& table,
                                                std::uint16_t island, std::uint16_t x, std::uint16_t y,
                                                const MapCell& cell) {
    const assets::BuildingType* type = type_of(table, cell);
    if (type == nullptr || type->production_kind != kGrowing) {
        return std::nullopt;
    }
    std::uint8_t stage = 0;
    if (type->dry_flag) {
        // A withered crop that animates by itself, or has shown its last
        // stage, has nothing left to grow.
        if (type->anim_time != 0 || std::uint32_t{cell.stage} + 1 >= type->anim_count) {
            return std::nullopt;
        }
        stage = cell.stage;
    } else {
        // Where the record animates by itself, the cell's stage says nothing about growth, so
        // counting starts at 0; otherwise the crop goes on from the stage it shows.
        stage = type->anim_time != 0 ? 0 : cell.stage;
    }
    GrowthEntry entry;
    entry.island = island;
    entry.x = x;
    entry.y = y;
    entry.class_ = type->growth_class;
    entry.phase = state.phases[type->growth_class & 31];
    entry.stage = stage;
    return entry;
}

void add_missing_growth(World& world, const assets::BuildingTable& buildings) {
    // Keys of the entries present at the start, sorted for the binary search below. Entries added
    // on the way need not join them, since each cell is visited once.
    std::vector<std::uint64_t> have;
    have.reserve(world.growth.entries.size());
    for (const GrowthEntry& entry : world.growth.entries) {
        have.push_back(World::cell_key(entry.island, entry.x, entry.y));
    }
    halvkit::core::sort_ascending(have);
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const IslandMap& map = world.islands[i].map;
        const auto island = static_cast<std::uint16_t>(i);
        // A graphic last seen growing nothing, as most cells are runs of one
        // ground piece; no empty cell grows.
        std::uint16_t barren = MapCell::kEmpty;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) {
                const MapCell& cell = map.cell(x, y);
                if (cell.graphic == barren) continue;
                const assets::BuildingType* type = type_of(buildings, cell);
                if (type == nullptr || type->production_kind != kGrowing) {
                    barren = cell.graphic;
                    continue;
                }
                const auto cx = static_cast<std::uint16_t>(x);
                const auto cy = static_cast<std::uint16_t>(y);
                // Few cells grow: the entries are looked through for those alone.
                auto entry = missing_growth_entry(world.growth, buildings, island, cx, cy, cell);
                if (entry && !std::binary_search(have.begin(), have.end(), World::cell_key(island, cx, cy))) {
                    world.growth.entries.push_back(*entry);
                }
            }
        }
    }
}

}  // namespace tavro::sim
