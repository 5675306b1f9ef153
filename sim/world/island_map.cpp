/*
 * Holds an island as two equal grids of cells, the one shown and the ground kept beneath it, and
 * turns buildings into per-tile pieces and back again. Writing runs from write through
 * write_pieces, which checks the fit, to write_footprint, which sets the cells. Lookups go the
 * other way: covering finds the type from a cell's graphic and works out the building's origin
 * from its piece number and rotation. Loading decodes packed tiles and writes them without
 * stamping blocks, so the whole map must get fresh revisions first. Revisions come from one
 * counter shared by all maps.
 */
#include "sim/world/island_map.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>

#include "assets/building_table.h"
#include "assets/island_file.h"
#include "halvkit/core/equal_records.h"
#include "halvkit/core/untraced.h"

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {

// One counter for the whole process, so blocks of two different maps are not handed the same
// number and a revision can be compared across maps.
std::atomic<std::uint64_t> g_revision{0};

// These constants belong to two different fields: the road, pier and both ruin values are compared
// with a type's kind, the last two with its production_kind. The same number means different
// things in each.
constexpr std::int32_t kRoad = 1;         // STRASSE
constexpr std::int32_t kPier = 30;        // PIER
constexpr std::int32_t kRuin = 12;        // RUINE
constexpr std::int32_t kBeachRuin = 29;   // STRANDRUINE
constexpr std::int32_t kRawMaterial = 9;  // ROHSTOFF
constexpr std::int32_t kGrowing = 10;     // ROHSTWACHS

// Writes the pieces of a footprint that lies inside the grid, turned by `r`.
// Untraced: its loops run over the footprint alike for every building of a
// size, a tile's pieces one after another.
HALVKIT_UNTRACED void write_footprint(IslandMap& map, const assets::BuildingType& type, std::int64_t x,
                                      std::int64_t y, std::uint8_t r, std::uint8_t stage, std::uint8_t owner,
                                      std::uint8_t city, IslandMap::Mode mode, std::uint8_t variant) {
    using Mode = IslandMap::Mode;
    const std::int64_t s0 = type.size_x;
    const std::int64_t s1 = type.size_y;
    for (std::int64_t b = 0; b < s1; ++b) {
        for (std::int64_t a = 0; a < s0; ++a) {
            std::int64_t cx = 0;
            std::int64_t cy = 0;
            // Piece (a, b) counts along the unturned building, and each case maps it so that (x,
            // y) stays the top-left tile of the turned footprint. With size 2x3 and r = 1 the
            // footprint is 3 wide and 2 high, and piece a = 1, b = 2 lands on (x + 0, y + 1).
            // piece_origin inverts these four formulas, so both must change together.
            switch (r) {
                case 0:
                    cx = x + a;
                    cy = y + b;
                    break;
                case 1:
                    cx = x + s1 - 1 - b;
                    cy = y + a;
                    break;
                case 2:
                    cx = x + s0 - 1 - a;
                    cy = y + s1 - 1 - b;
                    break;
                default:
                    cx = x + b;
                    cy = y + s0 - 1 - a;
                    break;
            }
            const std::size_t at = static_cast<std::size_t>(cy) * map.width + static_cast<std::size_t>(cx);
            MapCell& target = map.cells[at];
            MapCell next;
            // Pieces are numbered row by row in the unturned layout whatever the rotation: a = 1,
            // b = 2 in a 2x3 building is gfx + 5.
            next.graphic = static_cast<std::uint16_t>(type.gfx + b * s0 + a);
            next.rotation = r;
            next.stage = stage & 0xF;
            next.variant = variant & 0x1F;
            next.owner = owner;
            next.city = city;
            switch (mode) {
                case Mode::place:
                    // What was shown moves down to the ground layer before it is covered. An empty
                    // cell is not copied, so ground already stored there survives.
                    if (target.graphic != MapCell::kEmpty) {
                        map.ground[at] = target;
                    }
                    target = next;
                    break;
                case Mode::replace:
                    // The passed owner and city are ignored here; each tile keeps its own, which
                    // may differ within one footprint.
                    next.owner = target.owner;
                    next.city = target.city;
                    target = next;
                    break;
                case Mode::build:
                case Mode::load:
                    target = next;
                    break;
                case Mode::load_ground:
                    target = next;
                    // Both layers get the piece, so show_ground can bring it back after something
                    // else has been laid over it.
                    map.ground[at] = next;
                    break;
            }
        }
    }
}

// "<what> <id> <where> <x>,<y>" made in one go: a damaged island file can warn
// for each of its thousands of tiles, and joining five strings a warning cost
// more than reading the tile.
std::string placed_message(const char* what, std::uint32_t id, const char* where, std::int64_t x,
                           std::int64_t y) {
    char text[128];
    // snprintf returns the length the full text would have had, or a negative value on failure.
    // The clamp turns that into what the buffer holds: 200 becomes 127, and -1 becomes an empty
    // string.
    const int length =
        std::snprintf(text, sizeof text, "%s %" PRIu32 " %s %" PRId64 ",%" PRId64, what, id, where, x, y);
    return std::string(text,
                       static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
}

// A crop or raw-material ware byte that does not mark a settlement's field.
bool settlement_ware(std::uint8_t ware) {
    if (ware >= 58) {
        return true;
    }
    return ware != 52 && ware != 53 && ware != 57;
}

// The origin of the building a cell shows, or none. `width` and `height` bound
// the origin when the cell's grid is known; a computed origin off the grid
// means the building was partly overwritten since, and counts as none.
SubTile covering(const MapCell& cell, const assets::BuildingTable& table, std::uint32_t x, std::uint32_t y,
                 std::uint64_t width, std::uint64_t height) {
    if (cell.graphic == MapCell::kEmpty) {
        return {};
    }
    const assets::BuildingType* type = type_of_graphic(table, cell.graphic);
    if (type == nullptr) {
        return {};
    }
    const std::optional<PieceOrigin> origin = piece_origin(cell, *type, x, y);
    // The signs are tested before the casts, since -1 cast to unsigned would be a huge coordinate.
    if (!origin || origin->x < 0 || origin->y < 0 || static_cast<std::uint64_t>(origin->x) >= width ||
        static_cast<std::uint64_t>(origin->y) >= height) {
        return {};
    }
    return {type, static_cast<std::uint32_t>(origin->x), static_cast<std::uint32_t>(origin->y)};
}

}  // namespace

// Revisions are left out, so two maps with the same content are equal even though they were
// written at different times. The sizes are compared because a 2x3 and a 3x2 map have the same
// number of cells.
bool operator==(const IslandMap& a, const IslandMap& b) {
    return a.width == b.width && a.height == b.height && halvkit::core::equal_records(a.cells, b.cells) &&
           halvkit::core::equal_records(a.ground, b.ground);
}

// Untraced: a lookup asked for every tile of every map walked, whose two
// bounds checks its callers' own tests of the answer already tell apart.
HALVKIT_UNTRACED const assets::BuildingType* type_of_graphic(const assets::BuildingTable& table,
                                                             std::uint32_t graphic) {
    // The result points into the table's own list of types, so it lasts no longer than that list
    // stays unchanged.
    if (graphic >= table.sprite_owner.size()) {
        return nullptr;
    }
    const std::int32_t index = table.sprite_owner[graphic];
    if (index < 0 || static_cast<std::size_t>(index) >= table.types.size()) {
        return nullptr;
    }
    return &table.types[static_cast<std::size_t>(index)];
}

// Finds the top-left tile of the building whose piece lies at (x, y). The type must be the one the
// cell's graphic belongs to. The result may be negative or off the grid, which the caller has to
// check.
std::optional<PieceOrigin> piece_origin(const MapCell& cell, const assets::BuildingType& type, std::int64_t x,
                                        std::int64_t y) {
    const std::int64_t s0 = type.size_x;
    const std::int64_t s1 = type.size_y;
    const std::int64_t g = static_cast<std::int64_t>(cell.graphic) - type.gfx;
    if (s0 <= 0 || s1 <= 0 || g < 0) {
        return std::nullopt;
    }
    // A single-tile building is its own origin in all four rotations, so the division can be
    // skipped.
    if (s0 == 1 && s1 == 1 && g == 0) {
        return PieceOrigin{x, y};
    }
    // Splits the piece number back into column and row. For size 2x3, g = 5 gives a = 1, b = 2; in
    // rotation 1 a piece at (10, 21) then yields 10 - 3 + 1 + 2 = 10 and 21 - 1 = 20 as the
    // origin.
    const std::int64_t a = g % s0;
    const std::int64_t b = g / s0;
    switch (cell.rotation & 3) {
        case 0:
            return PieceOrigin{x - a, y - b};
        case 1:
            return PieceOrigin{x - s1 + 1 + b, y - a};
        case 2:
            return PieceOrigin{x - s0 + 1 + a, y - s1 + 1 + b};
        default:
            return PieceOrigin{x - b, y - s0 + 1 + a};
    }
}

// The cell count is widened before multiplying so that it cannot wrap at 32 bits. The revision
// count comes from blocks_x and blocks_y, so it needs width and height to be set already.
IslandMap::IslandMap(std::uint32_t w, std::uint32_t h)
    : width(w),
      height(h),
      cells(static_cast<std::size_t>(w) * h),
      ground(static_cast<std::size_t>(w) * h),
      revisions(static_cast<std::size_t>(blocks_x()) * blocks_y()) {
    touch_all();
}

std::uint64_t IslandMap::next_revision() {
    // fetch_add returns the old value, so the first revision is 1, not 0. Relaxed order is enough
    // because the number only has to be unique; it publishes no other data.
    return g_revision.fetch_add(1, std::memory_order_relaxed) + 1;
}

void IslandMap::touch_all() {
    for (auto& revision : revisions) {
        revision = next_revision();
    }
}

// Changes this one tile, not the rest of the building standing on it.
void IslandMap::set_owner(std::uint32_t x, std::uint32_t y, std::uint8_t owner, std::uint8_t city) {
    MapCell& target = cell(x, y);
    target.owner = owner;
    target.city = city;
    touch(x, y);
}

// Copies the look of the ground into the shown cell and leaves the ground layer as it is. The city
// comes from the caller and the owner stays, so neither is taken from the ground cell.
void IslandMap::show_ground(std::uint32_t x, std::uint32_t y, std::uint8_t city) {
    const MapCell& from = ground_cell(x, y);
    MapCell& target = cell(x, y);
    target.graphic = from.graphic;
    target.rotation = from.rotation;
    target.stage = from.stage;
    target.city = city;
    touch(x, y);
}

Result<Ok> IslandMap::write(const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                            std::uint8_t rotation, std::uint8_t stage, std::uint8_t owner, std::uint8_t city,
                            Mode mode, std::uint8_t variant) {
    // A refused building returns here, before any block is stamped, so a failed write leaves cells
    // and revisions unchanged.
    HALVKIT_TRY(std::ignore, write_pieces(type, x, y, rotation, stage, owner, city, mode, variant));
    const bool odd = (rotation & 1) != 0;
    const std::int64_t foot_w = odd ? type.size_y : type.size_x;
    const std::int64_t foot_h = odd ? type.size_x : type.size_y;
    // An empty footprint succeeds in write_pieces but must stop here: at x = 0 the last tile would
    // be -1, which as unsigned gives a block index far past the end.
    if (foot_w <= 0 || foot_h <= 0) {
        return Ok{};
    }
    // Blocks are 16 tiles a side, and each block the footprint touches gets a new revision. A
    // building 4 wide at x = 14 ends at 17, so block columns 0 and 1 are both stamped.
    const std::uint32_t bx0 = static_cast<std::uint32_t>(x) >> 4;
    const std::uint32_t bx1 = static_cast<std::uint32_t>(x + foot_w - 1) >> 4;
    const std::uint32_t by0 = static_cast<std::uint32_t>(y) >> 4;
    const std::uint32_t by1 = static_cast<std::uint32_t>(y + foot_h - 1) >> 4;
    for (std::uint32_t by = by0; by <= by1; ++by) {
        for (std::uint32_t bx = bx0; bx <= bx1; ++bx) {
            revisions[static_cast<std::size_t>(by) * blocks_x() + bx] = next_revision();
        }
    }
    return Ok{};
}

// Writes cells without touching revisions; a caller other than write must see to those itself.
Result<Ok> IslandMap::write_pieces(const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                                   std::uint8_t rotation, std::uint8_t stage, std::uint8_t owner,
                                   std::uint8_t city, Mode mode, std::uint8_t variant) {
    const std::int64_t s0 = type.size_x;
    const std::int64_t s1 = type.size_y;
    const bool odd = (rotation & 1) != 0;
    const std::int64_t foot_w = odd ? s1 : s0;
    const std::int64_t foot_h = odd ? s0 : s1;
    // The whole footprint is tested before the first cell is set, because write_footprint does no
    // bounds checks. On a map 50 wide, a footprint 3 wide fits at x = 47 but not at 48. The sums
    // are 64-bit, so a large x cannot overflow.
    if (x < 0 || y < 0 || x + foot_w > static_cast<std::int64_t>(width) ||
        y + foot_h > static_cast<std::int64_t>(height)) {
        return Error{ErrorKind::invalid, placed_message("building", type.id, "does not fit at", x, y)};
    }
    if (s0 <= 0 || s1 <= 0) {
        return Ok{};
    }
    write_footprint(*this, type, x, y, static_cast<std::uint8_t>(rotation & 3), stage, owner, city, mode,
                    variant);
    return Ok{};
}

SubTile IslandMap::sub_tile(const assets::BuildingTable& table, std::uint32_t x, std::uint32_t y) const {
    return covering(cell(x, y), table, x, y, width, height);
}

SubTile IslandMap::ground_sub_tile(const assets::BuildingTable& table, std::uint32_t x,
                                   std::uint32_t y) const {
    return covering(ground_cell(x, y), table, x, y, width, height);
}

SubTile IslandMap::sub_tile_of(const MapCell& cell, const assets::BuildingTable& table, std::uint32_t x,
                               std::uint32_t y) {
    // Without a grid to measure against, the upper bounds are set out of reach; a negative origin
    // still counts as none.
    constexpr auto kAny = std::numeric_limits<std::uint64_t>::max();
    return covering(cell, table, x, y, kAny, kAny);
}

bool gate_passage(const assets::BuildingType& type, const MapCell& cell) {
    constexpr std::int32_t kGate = 3;
    // The passage is the middle piece in the unturned numbering, so the test holds in each
    // rotation: a 3x1 gate has pieces 0, 1 and 2, and 3 / 2 = 1.
    const std::int64_t piece = std::int64_t{cell.graphic} - type.gfx;
    return type.kind == kGate && piece == std::int64_t{type.size_x} * type.size_y / 2;
}

bool territory_building(const assets::BuildingTable& table, const assets::BuildingType& type) {
    const std::int32_t kind = type.production_kind;
    // Types that produce nothing of their own kind are judged by the other field, and just roads
    // and piers pass.
    if (kind == 0) {
        return type.kind == kRoad || type.kind == kPier;
    }
    if ((kind >= 1 && kind <= 8) || (kind >= 13 && kind <= 27) || (kind >= 30 && kind <= 32)) {
        return true;
    }
    if (kind == kRawMaterial) {
        return settlement_ware(type.ware);
    }
    if (kind == kGrowing) {
        // A growing type is judged by the ware of the type one record further on, so the order of
        // records in the table matters. If there is no such record, the answer is no.
        const assets::BuildingType* ripe = table.by_record(type.record + 1);
        return ripe != nullptr && settlement_ware(ripe->ware);
    }
    return false;
}

// Lays tiles in file order, so a later tile overwrites an earlier one in the shown layer. A tile
// that is unknown or does not fit adds a warning, if a list was given, and the rest still load.
void IslandMap::lay_tiles(const std::vector<assets::IslandTile>& layer, const assets::BuildingTable& table,
                          std::vector<std::string>* warnings) {
    const auto warn = [warnings](std::string text) {
        if (warnings != nullptr) {
            warnings->push_back(std::move(text));
        }
    };
    for (const auto& tile : layer) {
        const std::uint32_t id = static_cast<std::uint32_t>(tile.id) + 20000;
        const assets::BuildingType* type = table.by_id(id);
        if (type == nullptr) {
            warn(placed_message("unknown building id", id, "at", tile.x, tile.y));
            continue;
        }
        // Rotation sits in bits 0-1, stage in 2-5, city in 14-16, variant in 17-21 and player in
        // 22-25. For example, 8437769 decodes to rotation 1, stage 2, city 3, variant 0 and player
        // 2.
        const std::uint32_t bits = tile.bits;
        const auto r = static_cast<std::uint8_t>(bits & 3);
        const auto stage = static_cast<std::uint8_t>((bits >> 2) & 0xF);
        const auto player = static_cast<std::uint8_t>((bits >> 22) & 0xF);
        const auto city_field = static_cast<std::uint8_t>((bits >> 14) & 7);
        // Player values 7 to 15 mean no owner, and the city is then dropped too, both becoming
        // 255.
        const std::uint8_t owner = player < 7 ? player : 255;
        const std::uint8_t city = player < 7 ? city_field : 255;
        const auto variant = static_cast<std::uint8_t>((bits >> 17) & 0x1F);
        // Tests the raw city field, since city may already have been turned into 255. Tiles that
        // pass go into both layers; the others leave the ground from earlier tiles in place
        // beneath them.
        const bool natural = city_field == 7 && type->kind != kRuin && type->kind != kBeachRuin &&
                             !territory_building(table, *type);
        auto written = write_pieces(*type, tile.x, tile.y, r, stage, owner, city,
                                    natural ? Mode::load_ground : Mode::load, variant);
        if (!written.ok()) {
            warn(written.error().message);
        }
    }
}

IslandMap IslandMap::from_island(const assets::Island& island, const assets::BuildingTable& table,
                                 std::vector<std::string>* warnings, const assets::Island* pattern) {
    // A new map's blocks all carry new revisions, so its writes leave them be.
    IslandMap map(island.header.width, island.header.height);
    // The template goes down first so that the island's own tiles replace it where both have one.
    // Its coordinates only make sense on a grid of the same size, so any other size is skipped
    // with a warning.
    if (pattern != nullptr) {
        if (pattern->header.width == island.header.width && pattern->header.height == island.header.height) {
            for (const auto& layer : pattern->layers) {
                map.lay_tiles(layer, table, warnings);
            }
        } else if (warnings != nullptr) {
            warnings->push_back("template size " + std::to_string(pattern->header.width) + "x" +
                                std::to_string(pattern->header.height) +
                                " does not match island size (template ignored)");
        }
    }
    for (const auto& layer : island.layers) {
        map.lay_tiles(layer, table, warnings);
    }
    return map;
}

IslandMap IslandMap::from_island_over(const assets::Island& island, const assets::BuildingTable& table,
                                      std::vector<std::string>* warnings, IslandMap base) {
    // The base may be a copy that shares its revision numbers with another map. Fresh ones are
    // needed because lay_tiles changes cells without stamping, and the two maps would otherwise
    // differ under equal revisions.
    base.touch_all();
    for (const auto& layer : island.layers) {
        base.lay_tiles(layer, table, warnings);
    }
    return base;
}

}  // namespace tavro::sim
