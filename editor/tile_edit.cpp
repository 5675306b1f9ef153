/*
 * Collects single cell changes and plays them into a world forwards or backwards. TileEditBuilder
 * reads the old value from its world at the first set of a cell and later replaces just the new
 * value; finish drops what ended unchanged and hands the rest to a TileEdit. Applying and
 * reverting both go through write_cell, which picks the layer and renews the revision of the
 * block. The builder holds a reference, so its world must outlive it.
 */
#include "editor/tile_edit.h"

#include <utility>

#include "sim/world/world.h"

namespace tavro::editor {

namespace {

// Renews a block's revision once for a run of writes into it rather than once
// per cell: the revision only has to be new once the edit is in, and each
// renewal is a step of a process-wide counter that costs more than the write.
class BlockStamp {
public:
    void written(sim::IslandMap& map, const TileEdit::Change& change) {
        // Blocks are 16 cells wide and high: x = 15 is in block 0, x = 16 in block 1.
        const std::uint32_t bx = change.x >> 4;
        const std::uint32_t by = change.y >> 4;
        // Only the last block is remembered, so a run that leaves a block and comes back renews it
        // again.
        if (stamped_ && change.island == island_ && bx == bx_ && by == by_) return;
        stamped_ = true;
        island_ = change.island;
        bx_ = bx;
        by_ = by;
        map.touch(change.x, change.y);
    }

private:
    bool stamped_ = false;
    std::uint16_t island_ = 0;
    std::uint32_t bx_ = 0;
    std::uint32_t by_ = 0;
};

void write_cell(sim::World& world, const TileEdit::Change& change, const sim::MapCell& value,
                BlockStamp& stamp) {
    sim::IslandMap& map = world.islands[change.island].map;
    std::vector<sim::MapCell>& layer = change.layer == Layer::ground ? map.ground : map.cells;
    layer[static_cast<std::size_t>(change.y) * map.width + change.x] = value;
    stamp.written(map, change);
}

}  // namespace

TileEdit::TileEdit(std::vector<Change> changes) : changes_(std::move(changes)) {}

void TileEdit::apply(sim::World& world) {
    BlockStamp stamp;
    for (const Change& change : changes_) {
        write_cell(world, change, change.after, stamp);
    }
}

void TileEdit::revert(sim::World& world) {
    BlockStamp stamp;
    // Going backwards matters for a list that names a cell twice: the oldest value is then written
    // last and stays.
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        write_cell(world, *change, change->before, stamp);
    }
}

std::uint64_t TileEdit::memory() const {
    // Counts the capacity, since reserved but unused room takes memory too.
    return sizeof(*this) + sizeof(Change) * static_cast<std::uint64_t>(changes_.capacity());
}

// Neighbouring cells have neighbouring keys, which spread evenly over the
// buckets: two keys a bucket cost less than the rehashes and the larger
// bucket arrays of the default of one.
TileEditBuilder::TileEditBuilder(const sim::World& world) : world_(world) {
    index_.max_load_factor(2.0f);
}

std::uint64_t TileEditBuilder::key(std::uint16_t island, Layer layer, std::uint32_t x, std::uint32_t y) {
    // Cell (3, 5) of island 2 on the ground layer gives 2 << 40 | 1 << 32 | 3 << 16 | 5.
    return (static_cast<std::uint64_t>(island) << 40) |
           (layer == Layer::ground ? std::uint64_t{1} << 32 : std::uint64_t{0}) |
           (static_cast<std::uint64_t>(x & 0xFFFF) << 16) | (y & 0xFFFF);
}

const sim::MapCell* TileEditBuilder::world_cell(std::uint16_t island, Layer layer, std::uint32_t x,
                                                std::uint32_t y) const {
    if (island >= world_.islands.size()) {
        return nullptr;
    }
    const sim::IslandMap& map = world_.islands[island].map;
    if (x >= map.width || y >= map.height) {
        return nullptr;
    }
    return layer == Layer::ground ? &map.ground_cell(x, y) : &map.cell(x, y);
}

bool TileEditBuilder::set(std::uint16_t island, Layer layer, std::uint32_t x, std::uint32_t y,
                          const sim::MapCell& cell) {
    const sim::MapCell* current = world_cell(island, layer, x, y);
    if (current == nullptr) {
        return false;
    }
    // The stored number is the position that the push_back below fills. The old value comes from
    // the world as it stands now, so a caller that also writes the world must call set before its
    // first write to the cell.
    const auto [entry, added] = index_.try_emplace(key(island, layer, x, y), changes_.size());
    if (!added) {
        changes_[entry->second].after = cell;
        return true;
    }
    try {
        changes_.push_back(TileEdit::Change{island, layer, static_cast<std::uint16_t>(x),
                                            static_cast<std::uint16_t>(y), *current, cell});
    } catch (...) {
        // Without this the index would keep a position past the end of the changes, and the next
        // set of the cell would write there.
        index_.erase(entry);
        throw;
    }
    return true;
}

std::optional<sim::MapCell> TileEditBuilder::cell(std::uint16_t island, Layer layer, std::uint32_t x,
                                                  std::uint32_t y) const {
    const sim::MapCell* current = world_cell(island, layer, x, y);
    if (current == nullptr) {
        return std::nullopt;
    }
    const auto entry = index_.find(key(island, layer, x, y));
    if (entry != index_.end()) {
        return changes_[entry->second].after;
    }
    return *current;
}

std::unique_ptr<Operation> TileEditBuilder::finish() {
    std::size_t kept = 0;
    for (const TileEdit::Change& change : changes_) {
        // Counting first lets the list be reserved at its exact need, as it may be kept for long.
        kept += change.after == change.before ? 0 : 1;
    }
    std::vector<TileEdit::Change> real;
    real.reserve(kept);
    for (const TileEdit::Change& change : changes_) {
        if (change.after != change.before) {
            real.push_back(change);
        }
    }
    // Both go together, as the index holds positions in the list.
    changes_.clear();
    index_.clear();
    if (real.empty()) {
        return nullptr;
    }
    return std::make_unique<TileEdit>(std::move(real));
}

}  // namespace tavro::editor
