#pragma once

// One terrain edit under way: it writes into the world at once, so that the
// map shows it while it is made, and records every changed cell so that it
// ends as one Operation or is taken back whole.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/island_file.h"
#include "editor/operation.h"
#include "editor/terrain_clip.h"
#include "editor/terrain_pieces.h"
#include "editor/tile_edit.h"
#include "sim/disasters/volcano.h"
#include "sim/world/island_map.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// The eight neighbours from north clockwise, y growing downwards: bit i of a
// neighbour mask is the neighbour at (kDirX[i], kDirY[i]).
inline constexpr std::array<int, 8> kDirX = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr std::array<int, 8> kDirY = {-1, -1, 0, 1, 1, 1, 0, -1};

// A finished terrain stroke: its changed cells, and the deposits and craters
// of the islands whose lists it changed.
class TerrainEdit final : public Operation {
public:
    // One island's lists before and after the edit.
    struct Features {
        std::uint16_t island = 0;
        std::vector<assets::IslandHeader::Deposit> deposits_before;
        std::vector<assets::IslandHeader::Deposit> deposits_after;
        std::vector<assets::IslandHeader::Crater> header_craters_before;
        std::vector<assets::IslandHeader::Crater> header_craters_after;
        std::vector<sim::Crater> craters_before;
        std::vector<sim::Crater> craters_after;
    };

    // `tiles` may be null.
    TerrainEdit(std::unique_ptr<Operation> tiles, std::vector<Features> features, std::string kind);

    void apply(sim::World& world) override;
    void revert(sim::World& world) override;
    std::uint64_t memory() const override;
    std::string_view kind() const override { return kind_text_; }

    const Operation* tiles() const { return tiles_.get(); }
    const std::vector<Features>& features() const { return features_; }

private:
    std::unique_ptr<Operation> tiles_;
    std::vector<Features> features_;
    std::string kind_text_;
};

class TerrainStroke {
public:
    // One tile the shaping is to make land or water.
    struct ShapeTile {
        std::uint32_t x = 0;  // island-local
        std::uint32_t y = 0;
        bool land = false;
    };
    using Tiles = std::span<const std::pair<std::uint32_t, std::uint32_t>>;

    enum class Refusal : std::uint8_t {
        none = 0,
        no_island = 1,
        building = 2,
        city = 3,
        unit = 4,
        in_game = 5,
        edge = 6,
        level = 7,
        shape = 8,
    };

    // The world's island list must not change while the stroke lives.
    TerrainStroke(sim::World& world, const assets::BuildingTable& buildings);
    TerrainStroke(const TerrainStroke&) = delete;
    TerrainStroke& operator=(const TerrainStroke&) = delete;

    // Whether the island-local tile may receive a terrain piece.
    Refusal refusal(std::uint16_t island, std::int64_t x, std::int64_t y);
    // Keeps the first refusal of the stroke.
    void note(Refusal refusal);
    // The island-local tiles where a ship or land unit stands, as x << 32 | y,
    // gathered at the first call for the island and kept for the stroke.
    const std::set<std::uint64_t>& units_on(std::uint16_t island);
    // Writes the cell into both layers, untested; nothing off the islands.
    void put(std::uint16_t island, std::uint32_t x, std::uint32_t y, const sim::MapCell& cell);
    // Lays a piece with its footprint's top-left corner at the tile; false,
    // with nothing written and the refusal noted, when it may not lie there.
    bool stamp(std::uint16_t island, std::int64_t x, std::int64_t y, const assets::BuildingType& piece,
               std::uint8_t rotation, std::uint8_t phase);
    // The same at a world tile.
    bool stamp_world(std::int64_t x, std::int64_t y, const assets::BuildingType& piece, std::uint8_t rotation,
                     std::uint8_t phase);
    // Replaces a piece larger than one tile by plain ground, with the
    // deposits and craters at its origin.
    void remove_object(std::uint16_t island, const sim::SubTile& object);
    // Saves the island's deposits and craters once, before their first change.
    void keep_features(std::uint16_t island);
    // Paints the island-local tiles as land or water, widening what is too
    // narrow for a coast and laying the coast anew; whether anything changed.
    bool shape(std::uint16_t island, Tiles tiles, bool land, std::uint64_t seed);
    // Lays the coast and sea depth under the tiles anew, leaving land where it is.
    bool tidy_coast(std::uint16_t island, Tiles tiles, std::uint64_t seed);
    // What both end in: `land` is the kind being painted; `quiet` notes no
    // refusal and lets only the tiles themselves change.
    bool shape_tiles(std::uint16_t island, std::span<const ShapeTile> tiles, bool land, std::uint64_t seed,
                     bool quiet);
    // Lays the clip with its top-left corner at the island-local tile: its land
    // through the shaping, which lays a coast around it, then its land pieces
    // on the land that is not beach. With `exact` the clip's water is painted
    // too. False when nothing changed.
    bool paste(std::uint16_t island, std::int64_t x, std::int64_t y, const TerrainClip& clip,
               std::uint64_t seed, bool exact);
    // The TerrainEdit of everything changed since the stroke was made or last
    // finished, null when nothing changed; the stroke is empty afterwards.
    std::unique_ptr<Operation> finish(std::string_view kind);
    // Puts the world back as it was before the stroke; the stroke is empty
    // afterwards.
    void cancel();

private:
    sim::World& world;
    const assets::BuildingTable& buildings;
    TileEditBuilder builder;

public:
    bool changed = false;
    bool any_level = false;
    // Land may reach the island's outer row or column on the map's edge.
    bool open_edges = false;

private:
    std::vector<TerrainEdit::Features> features;
    std::vector<std::optional<std::set<std::uint64_t>>> units;

public:
    Refusal first_refusal = Refusal::none;
};

// The catalogue key of the text that tells a refusal; that of `none` for a
// value beyond the list.
std::string_view refusal_key(TerrainStroke::Refusal refusal);

}  // namespace tavro::editor
