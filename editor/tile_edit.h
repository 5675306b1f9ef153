#pragma once

// Edits of single island cells, collected while a tool works and kept as the
// cells that really change.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/operation.h"
#include "sim/world/island_map.h"

namespace tavro::editor {

// The two cell layers of an island's map.
enum class Layer : std::uint8_t {
    buildings = 0,
    ground = 1,
};

// Changed cells of islands, written in the order they were first recorded
// and taken back in the opposite order. Every block written gets a new
// revision so that the map is drawn again there.
class TileEdit final : public Operation {
public:
    struct Change {
        std::uint16_t island = 0;  // index in the world's island list
        Layer layer = Layer::buildings;
        std::uint16_t x = 0;  // island-local cell
        std::uint16_t y = 0;
        sim::MapCell before;
        sim::MapCell after;
        friend bool operator==(const Change&, const Change&) = default;
    };

    // The cells must exist in the world the edit is applied to.
    explicit TileEdit(std::vector<Change> changes);

    void apply(sim::World& world) override;
    void revert(sim::World& world) override;
    std::uint64_t memory() const override;
    std::string_view kind() const override { return "tiles"; }

    const std::vector<Change>& changes() const { return changes_; }

private:
    std::vector<Change> changes_;
};

// Collects cell edits against a world it never writes: one change per cell
// however often it is set, with the value before the first set and after the
// last.
class TileEditBuilder {
public:
    explicit TileEditBuilder(const sim::World& world);

    // The island index in bits 40 and up, the ground layer in bit 32, then the
    // low 16 bits of x and of y.
    static std::uint64_t key(std::uint16_t island, Layer layer, std::uint32_t x, std::uint32_t y);

    // False, recording nothing, for a cell off the world's islands.
    bool set(std::uint16_t island, Layer layer, std::uint32_t x, std::uint32_t y, const sim::MapCell& cell);
    // The cell as the edit would leave it; none off the world's islands.
    std::optional<sim::MapCell> cell(std::uint16_t island, Layer layer, std::uint32_t x,
                                     std::uint32_t y) const;
    // The edit of the cells that really change, null when none does; the
    // builder is empty afterwards.
    std::unique_ptr<Operation> finish();

    const std::vector<TileEdit::Change>& changes() const { return changes_; }

private:
    const sim::MapCell* world_cell(std::uint16_t island, Layer layer, std::uint32_t x, std::uint32_t y) const;

    const sim::World& world_;
    std::vector<TileEdit::Change> changes_;                 // in the order of first recording
    std::unordered_map<std::uint64_t, std::size_t> index_;  // looked up only, never walked
};

}  // namespace tavro::editor
