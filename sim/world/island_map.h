#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "halvkit/core/result.h"
#include "halvkit/core/untraced.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
struct Island;
struct IslandTile;
}  // namespace tavro::assets

namespace tavro::sim {

// One cell of a layer of an island's tile grid.
struct MapCell {
    static constexpr std::uint16_t kEmpty = 0xFFFF;

    std::uint16_t graphic = kEmpty;  // graphic index of the building piece; 0xFFFF = empty
    std::uint8_t rotation = 0;
    std::uint8_t stage = 0;    // low 4 bits
    std::uint8_t owner = 255;  // player number; 255 = none
    std::uint8_t city = 255;   // city number on this island; 255 = none
    std::uint8_t variant = 0;  // low 5 bits

    friend bool operator==(const MapCell&, const MapCell&) = default;
};

// The building covering a cell: its type (null = none) and its origin cell.
struct SubTile {
    const assets::BuildingType* type = nullptr;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// The building type a graphic index belongs to, or null.
const assets::BuildingType* type_of_graphic(const assets::BuildingTable& table, std::uint32_t graphic);

// A cell of an island's grid that may lie off it.
struct PieceOrigin {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The origin (the top-left cell of the rotated footprint) of the building of
// `type` whose piece `cell` shows at (x, y), from the piece's place among the
// type's sprites and the cell's rotation. It may lie off the grid, where a
// building was partly overwritten since. None for a type without size or a
// graphic before the type's first.
std::optional<PieceOrigin> piece_origin(const MapCell& cell, const assets::BuildingType& type, std::int64_t x,
                                        std::int64_t y);

// The tile grid of one island: a building layer and a ground layer, and a
// revision per 16 x 16 block so that caches notice what changed.
struct IslandMap {
    enum class Mode : std::uint8_t {
        place = 0,    // an occupied cell is first moved to the ground layer
        replace = 1,  // cells keep their owner and city
        build = 2,
        load = 3,
        load_ground = 4,  // the new cell is copied into the ground layer too
    };

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<MapCell> cells;            // building layer, row by row
    std::vector<MapCell> ground;           // ground layer
    std::vector<std::uint64_t> revisions;  // per block, row by row

    IslandMap() = default;
    IslandMap(std::uint32_t width, std::uint32_t height);

    // Process-wide: unique across all islands and worlds, only ever growing.
    static std::uint64_t next_revision();

    std::uint32_t blocks_x() const { return (width + 15) / 16; }
    std::uint32_t blocks_y() const { return (height + 15) / 16; }
    std::uint64_t revision_of(std::uint32_t x, std::uint32_t y) const {
        return revisions[static_cast<std::size_t>(y >> 4) * blocks_x() + (x >> 4)];
    }
    // Untraced: the checks a sanitizer adds to the index run alike for every
    // cell, and the scans of an island call these once a cell.
    HALVKIT_UNTRACED const MapCell& cell(std::uint32_t x, std::uint32_t y) const {
        return cells[static_cast<std::size_t>(y) * width + x];
    }
    HALVKIT_UNTRACED const MapCell& ground_cell(std::uint32_t x, std::uint32_t y) const {
        return ground[static_cast<std::size_t>(y) * width + x];
    }

    void touch_all();
    // Renews the revision of the block holding (x, y), which lies inside the grid.
    void touch(std::uint32_t x, std::uint32_t y) {
        revisions[static_cast<std::size_t>(y >> 4) * blocks_x() + (x >> 4)] = next_revision();
    }
    // The first x of the run of cells in row y ending at x, both inside the
    // grid, that all show cell(x, y)'s graphic: rows are mostly long runs of
    // one ground graphic, which a scan for one kind of building passes in one
    // step.
    // Untraced: its loop follows the cells.
    HALVKIT_UNTRACED std::uint32_t run_start(std::uint32_t x, std::uint32_t y) const {
        const MapCell* row = cells.data() + static_cast<std::size_t>(y) * width;
        const std::uint16_t graphic = row[x].graphic;
        while (x > 0 && row[x - 1].graphic == graphic) --x;
        return x;
    }
    HALVKIT_UNTRACED MapCell& cell(std::uint32_t x, std::uint32_t y) {
        return cells[static_cast<std::size_t>(y) * width + x];
    }

    // Hands the cell (x, y), which lies inside the grid, to an owner and a
    // city and renews its block's revision. The only way a cell changes hands,
    // so that no cache of the blocks misses a change.
    void set_owner(std::uint32_t x, std::uint32_t y, std::uint8_t owner, std::uint8_t city);
    // Shows the ground layer's piece again in the building layer at (x, y),
    // inside the grid: its graphic, rotation and animation; the cell keeps its
    // owner and takes `city`. The block's revision is renewed.
    void show_ground(std::uint32_t x, std::uint32_t y, std::uint8_t city);

    // Writes the pieces of a building with its origin (top-left of the rotated
    // footprint) at (x, y). Fails, changing nothing, when the footprint leaves
    // the grid.
    halvkit::core::Result<halvkit::core::Ok> write(const assets::BuildingType& type, std::int32_t x,
                                                   std::int32_t y, std::uint8_t rotation, std::uint8_t stage,
                                                   std::uint8_t owner, std::uint8_t city, Mode mode,
                                                   std::uint8_t variant);

    halvkit::core::Result<halvkit::core::Ok> place(const assets::BuildingType& type, std::int32_t x,
                                                   std::int32_t y, std::uint8_t rotation, std::uint8_t stage,
                                                   std::uint8_t owner, std::uint8_t city) {
        return write(type, x, y, rotation, stage, owner, city, Mode::place, 0);
    }
    halvkit::core::Result<halvkit::core::Ok> build(const assets::BuildingType& type, std::int32_t x,
                                                   std::int32_t y, std::uint8_t rotation, std::uint8_t stage,
                                                   std::uint8_t owner, std::uint8_t city) {
        return write(type, x, y, rotation, stage, owner, city, Mode::build, 0);
    }
    halvkit::core::Result<halvkit::core::Ok> load(const assets::BuildingType& type, std::int32_t x,
                                                  std::int32_t y, std::uint8_t rotation, std::uint8_t stage,
                                                  std::uint8_t owner, std::uint8_t city, bool with_ground,
                                                  std::uint8_t variant) {
        return write(type, x, y, rotation, stage, owner, city, with_ground ? Mode::load_ground : Mode::load,
                     variant);
    }
    halvkit::core::Result<halvkit::core::Ok> replace(const assets::BuildingType& type, std::int32_t x,
                                                     std::int32_t y, std::uint8_t rotation,
                                                     std::uint8_t stage) {
        return write(type, x, y, rotation, stage, 255, 255, Mode::replace, 0);
    }

    // The building whose piece lies at (x, y), which the caller keeps inside
    // the grid. None when the origin would lie off the grid (a building partly
    // overwritten since).
    SubTile sub_tile(const assets::BuildingTable& table, std::uint32_t x, std::uint32_t y) const;
    SubTile ground_sub_tile(const assets::BuildingTable& table, std::uint32_t x, std::uint32_t y) const;
    static SubTile sub_tile_of(const MapCell& cell, const assets::BuildingTable& table, std::uint32_t x,
                               std::uint32_t y);

    // The grid of one of Halvoria's islands, with a template island's tiles laid
    // first when one of the same size is given. Problems become warnings.
    static IslandMap from_island(const assets::Island& island, const assets::BuildingTable& table,
                                 std::vector<std::string>* warnings, const assets::Island* pattern);
    // from_island with a template whose grid `base` is (from_island of the
    // template alone, of the island's size): the island's tiles are laid over
    // it, and the blocks take new revisions.
    static IslandMap from_island_over(const assets::Island& island, const assets::BuildingTable& table,
                                      std::vector<std::string>* warnings, IslandMap base);

    // The grids only: revisions come from a process-wide counter, so two equal
    // maps hardly ever share them, and they never enter a comparison, a digest,
    // a hash or a savegame.
    // Defined with the map's code: tests compare the grids of every island
    // after every tick of a twin game, and are built unoptimised.
    friend bool operator==(const IslandMap& a, const IslandMap& b);

private:
    // Writes a layer's tiles in order, as from_island does.
    void lay_tiles(const std::vector<assets::IslandTile>& layer, const assets::BuildingTable& table,
                   std::vector<std::string>* warnings);
    // write without renewing the blocks' revisions.
    halvkit::core::Result<halvkit::core::Ok> write_pieces(const assets::BuildingType& type, std::int32_t x,
                                                          std::int32_t y, std::uint8_t rotation,
                                                          std::uint8_t stage, std::uint8_t owner,
                                                          std::uint8_t city, Mode mode, std::uint8_t variant);
};

// Whether the cell is the middle piece of a gate of that type: the one tile of
// a gate a road passes through.
bool gate_passage(const assets::BuildingType& type, const MapCell& cell);

// Whether a building type belongs to a settlement (as opposed to natural ground).
bool territory_building(const assets::BuildingTable& table, const assets::BuildingType& type);

}  // namespace tavro::sim
