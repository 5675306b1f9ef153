#pragma once

// The stages of make_island, one function per step or group of steps.
// Internal to the island shapes and their tests.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/island_file.h"
#include "assets/island_shape_ids.h"
#include "halvkit/core/random.h"
#include "halvkit/core/untraced.h"
#include "sim/generation/shapes/island_shape.h"

namespace tavro::sim::shapes {

using halvkit::core::Random;

// The eight neighbours of a cell, clockwise from north, in the order of the
// land mask's bits.
inline constexpr std::array<std::int32_t, 8> kDirX = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr std::array<std::int32_t, 8> kDirY = {-1, -1, 0, 1, 1, 1, 0, -1};

inline constexpr std::int32_t kSmallestSide = 16;
inline constexpr std::int32_t kLargestSide = 1000;
inline constexpr int kOutlineAttempts = 12;

// The working grid of every stage: 0 water, 1 land, and no other value, so
// that a neighbour mask is the cells' bits without a test each. Outside the
// grid is water, and writes there are ignored.
struct LandMap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> cells;

    LandMap() = default;
    LandMap(std::int32_t w, std::int32_t h)
        : width(w), height(h), cells(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0) {}

    bool inside(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::size_t at(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    bool land(std::int32_t x, std::int32_t y) const { return inside(x, y) && cells[at(x, y)] != 0; }
    void set(std::int32_t x, std::int32_t y, bool is_land) {
        if (inside(x, y)) cells[at(x, y)] = is_land ? 1 : 0;
    }
    // The land of the eight neighbours: bit 0 north, then clockwise.
    std::uint8_t neighbours(std::int32_t x, std::int32_t y) const;
    // The same for the cell at index i, none of whose neighbours lies outside.
    std::uint8_t inner_neighbours(std::size_t i) const {
        const std::uint8_t* c = cells.data() + i;
        const std::ptrdiff_t w = width;
        return static_cast<std::uint8_t>(c[-w] | c[-w + 1] << 1 | c[1] << 2 | c[w + 1] << 3 | c[w] << 4 |
                                         c[w - 1] << 5 | c[-1] << 6 | c[-w - 1] << 7);
    }
    std::uint64_t land_count() const;

    friend bool operator==(const LandMap&, const LandMap&) = default;
};

// The neighbour mask of a 3 × 3 window: bits 0-2 its west column (north,
// middle, south), 3-5 its middle column, 6-8 its east column.
constexpr std::array<std::uint8_t, 512> make_window_masks() {
    std::array<std::uint8_t, 512> masks{};
    for (std::uint32_t w = 0; w < 512; ++w) {
        const auto bit = [w](std::uint32_t b) { return (w >> b) & 1u; };
        masks[w] = static_cast<std::uint8_t>(bit(3) | bit(6) << 1 | bit(7) << 2 | bit(8) << 3 | bit(5) << 4 |
                                             bit(2) << 5 | bit(1) << 6 | bit(0) << 7);
    }
    return masks;
}
inline constexpr std::array<std::uint8_t, 512> kWindowMasks = make_window_masks();

// Calls visit(x, y, index, land, mask) for the tiles of columns x0..x1 and
// rows y0..y1 (exclusive at the high ends, inside the map) in scan order,
// until it returns false; false then. A window slides along each row, so a
// tile costs the three cells of the column it takes in. Its steps and the
// visits' tests of each tile are alike for every map of a size: nothing for
// a fuzzer to trace.
template <typename Visit>
HALVKIT_UNTRACED bool each_mask(const LandMap& map, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                std::int32_t y1, Visit&& visit) {
    if (x0 >= x1) return true;
    const std::int32_t w = map.width;
    const std::int32_t h = map.height;
    const std::uint8_t* const cells = map.cells.data();
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint8_t* const mid = cells + map.at(0, y);
        // A row outside the map is read as the middle one, taken no times.
        const std::uint32_t has_up = y > 0 ? 1 : 0;
        const std::uint32_t has_down = y + 1 < h ? 1 : 0;
        const std::uint8_t* const up = has_up != 0 ? mid - w : mid;
        const std::uint8_t* const down = has_down != 0 ? mid + w : mid;
        std::uint32_t west = 0;
        if (x0 > 0)
            west = up[x0 - 1] * has_up | std::uint32_t{mid[x0 - 1]} << 1 | down[x0 - 1] * has_down << 2;
        std::uint32_t middle = up[x0] * has_up | std::uint32_t{mid[x0]} << 1 | down[x0] * has_down << 2;
        std::size_t at = map.at(x0, y);
        // Every column but the map's last has one to its east.
        const std::int32_t with_east = std::min(x1, w - 1);
        std::int32_t x = x0;
        for (; x < with_east; ++x, ++at) {
            const std::uint32_t east =
                up[x + 1] * has_up | std::uint32_t{mid[x + 1]} << 1 | down[x + 1] * has_down << 2;
            const std::uint8_t mask = kWindowMasks[west | middle << 3 | east << 6];
            if (!visit(x, y, at, (middle & 2u) != 0, mask)) return false;
            west = middle;
            middle = east;
        }
        if (x < x1 && !visit(x, y, at, (middle & 2u) != 0, kWindowMasks[west | middle << 3])) return false;
    }
    return true;
}

// A lattice of value noise, sampled with bilinear steps in whole numbers.
struct Noise {
    std::int32_t cell = 1;  // lattice spacing
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<std::int32_t> values;  // 0..1023, row-major

    // The lattice for a map of that size, its values the stream's next draws.
    static Noise make(Random& random, std::int32_t cell, std::int32_t width, std::int32_t height);
    // 0..1023 at a cell of the map.
    std::int32_t sample(std::int32_t x, std::int32_t y) const;
};

struct Cell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The cells a lake and its smoothing flipped, so that a rejected lake can be
// undone; the box is exclusive at its high ends.
struct Changes {
    std::vector<Cell> cells;
    std::int32_t min_x = 0;
    std::int32_t min_y = 0;
    std::int32_t max_x = 0;
    std::int32_t max_y = 0;

    bool empty_box() const { return min_x >= max_x || min_y >= max_y; }
    void record(std::int32_t x, std::int32_t y);
    void clear();
};

// The centre of an accepted lake.
struct Lake {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Lake&, const Lake&) = default;
};

// ---- The outline -------------------------------------------------------

// The land share of the outline in per mille of its inner cells.
std::int32_t outline_share(const ShapeRequest& request);
// The noise amplitude in percent and the first octave's spacing on a half
// grid of w × h cells.
std::int32_t outline_amplitude(const ShapeRequest& request);
std::int32_t outline_spacing(const ShapeRequest& request, std::int32_t w, std::int32_t h);
// The octaves of an attempt, their values drawn in order.
std::vector<Noise> make_octaves(std::int32_t spacing, std::int32_t w, std::int32_t h, Random& random);

struct OutlineField {
    std::vector<std::int32_t> values;  // per half cell; the lowest value outside the inner cells
    std::vector<std::int32_t> inner;   // the inner cells' values in scan order
};
OutlineField outline_field(const std::vector<Noise>& octaves, std::int32_t w, std::int32_t h,
                           std::int32_t amplitude);
// The value at position k of the sorted inner values, k from the share and the
// attempt's jitter.
std::int32_t outline_threshold(std::vector<std::int32_t> inner, std::int32_t share, std::uint32_t jitter);
LandMap threshold_map(const OutlineField& field, std::int32_t w, std::int32_t h, std::int32_t threshold);
// Flips lone land cells and narrow water, at most eight passes.
void clean_up(LandMap& map);
// Joins cells that meet only at a corner into a block of land.
void close_corners(LandMap& map);
// Keeps the largest 4-connected land mass (the first of equal ones) and
// fills the water it encloses.
void one_island(LandMap& map);
struct IslandKept {
    std::uint64_t land = 0;  // the land cells after
    bool changed = false;    // a cell turned over
};
IslandKept keep_one_island(LandMap& map);
LandMap scale_up(const LandMap& half, std::int32_t width, std::int32_t height);
// Smoothing and one_island until the land stays; false when smoothing fails.
bool settle(LandMap& map);
// The same; `smooth_after` tells that no cell changed after the last
// smoothing pass, which found a coast piece for every tile.
bool settle(LandMap& map, bool& smooth_after);
bool every_tile_has_coast(const LandMap& map);
bool enough_land(const LandMap& map);

// One attempt on the stream; none when one of its checks fails. With
// `smooth`, true there tells that the map is smooth as it is (its last
// smoothing pass asked nothing and no cell changed after).
std::optional<LandMap> outline_attempt(const ShapeRequest& request, std::int32_t width, std::int32_t height,
                                       Random& random, bool* smooth = nullptr);
// The first of up to twelve attempts that passes, or none.
std::optional<LandMap> draw_outline(const ShapeRequest& request, std::int32_t width, std::int32_t height,
                                    Random& random, bool* smooth = nullptr);
// Land with a margin of two tiles of water.
LandMap fallback_rectangle(std::int32_t width, std::int32_t height);

assets::IslandHeader island_header(const ShapeRequest& request, std::int32_t width, std::int32_t height);
// The stages after the outline: lakes (when `with_lakes`), coast and water,
// features, forest and ground, on the request's stream. `smooth` as for
// carve_lakes.
assets::Island shape_island(const ShapeRequest& request, LandMap map, bool with_lakes, Random& random,
                            bool smooth = false);

// The piece of every land value (the high half) and neighbour mask as a byte,
// kind × 4 + rotation, kNoCoastPiece where none shows it.
inline constexpr std::uint8_t kNoCoastPiece = 0xFF;
const std::array<std::uint8_t, 512>& coast_piece_codes();

// ---- Smoothing and lakes -------------------------------------------------

// Appends what must change round tile (x, y) so that a coast piece can show it.
void smooth_tile(const LandMap& map, std::int32_t x, std::int32_t y, std::vector<Cell>& to_water,
                 std::vector<Cell>& to_land);
// The same for a tile of that land and neighbour mask away from the two outer
// rows and columns, or a water tile anywhere.
void ask_for_piece(std::int32_t x, std::int32_t y, bool land, std::uint8_t mask, std::vector<Cell>& to_water,
                   std::vector<Cell>& to_land);
// Smoothing passes until nothing is asked (true) or 64 passes (false). With
// `changes`, only the region round the recorded cells is scanned and every
// flip is recorded.
bool smooth(LandMap& map, Changes* changes);

// Rings of distance from the tiles of `ring` outwards to `last_level`,
// lowering only.
void spread_distance(const LandMap& map, std::vector<std::uint8_t>& distance, std::vector<std::int32_t> ring,
                     std::uint8_t last_level);

// Per tile: 0 where the cell's land is `from_land`, elsewhere the Chebyshev
// distance to the nearest such cell, `cap` when none is nearer (or none is).
std::vector<std::uint8_t> chessboard_distance(const LandMap& map, bool from_land, std::uint8_t cap);

inline constexpr std::uint8_t kFar = 255;
// Per tile: 0 on water, on land the Chebyshev distance to water, 255 beyond 254.
std::vector<std::uint8_t> water_distance(const LandMap& map);
// After an accepted lake on a smooth map: a full recount when one of its
// cells is land now, else only the lowering that its new water brings.
void refresh_distance(const LandMap& map, std::vector<std::uint8_t>& distance, const Changes& accepted);
// One try at a lake: the lake when it passes, else none with the map as it
// was. On a smooth map `changes` keeps what an accepted lake flipped.
std::optional<Lake> lake_try(LandMap& map, const std::vector<std::uint8_t>& distance, bool smooth_map,
                             Changes& changes, Random& random);
// Up to `count` lakes, 40 tries each; the accepted ones in order. `smooth`
// tells that the map is known to be smooth, so that it need not be looked at.
std::vector<Lake> carve_lakes(LandMap& map, Random& random, std::uint32_t count, bool smooth = false);

// ---- Coast and water -------------------------------------------------------

// The island's layer as it is laid, with the grids the later stages share.
struct TilePlacer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t number = 0;
    std::vector<assets::IslandTile> tiles;
    std::vector<std::int32_t> index;  // per tile: the record whose origin it is, -1 none
    std::vector<std::uint8_t> done;   // per tile: 1 where a piece lies or a feature keeps it
    // The river builder's claims (the number of the piece that took a tile),
    // made on first use and all 0 between its tries.
    std::vector<std::int32_t> claims;

    TilePlacer(std::int32_t w, std::int32_t h, std::uint8_t island_number);

    std::size_t at(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    void place(Random& random, std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t rotation,
               std::uint8_t animation);
    void replace(Random& random, std::int32_t x, std::int32_t y, std::uint32_t id, std::uint8_t rotation);
    // The record place() adds, its variation the stream's next draw, without
    // adding it.
    assets::IslandTile record(Random& random, std::uint32_t id, std::int32_t x, std::int32_t y,
                              std::uint8_t rotation, std::uint8_t animation) const {
        return assets::IslandTile{static_cast<std::uint16_t>(id - 20000), static_cast<std::uint16_t>(x),
                                  static_cast<std::uint16_t>(y),
                                  tile_bits(rotation, animation, random.next())};
    }
    // Records made in order by record() join the layer as place() would have
    // added them one by one.
    void add_all(const assets::IslandTile* records, std::size_t count);

private:
    static constexpr std::uint32_t kNobody = 7;  // city and player of natural ground
    std::uint32_t tile_bits(std::uint8_t rotation, std::uint32_t animation, std::uint32_t value) const {
        return (rotation & 3u) | (animation & 15u) << 2 | std::uint32_t{number} << 6 | kNobody << 14 |
               (value & 31u) << 17 | kNobody << 22;
    }
};

// Per tile: 0 on land, on water the distance to land, 1..7, 8 beyond.
std::vector<std::uint8_t> land_distance(const LandMap& map);
// Per tile: 0 on land and beside it, else 1 shallow to 3 deep; draws its noise.
std::vector<std::uint8_t> depth_classes(const LandMap& map, const std::vector<std::uint8_t>& distance,
                                        Random& random);
// The coast pass: a piece on every coast and water tile.
void lay_coast(const LandMap& map, TilePlacer& placer, Random& random);

// ---- Mountains, volcano and rivers --------------------------------------------

// A piece of a river being built: a straight tile or a 2 × 2 bend.
struct Piece {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t rotation = 0;
    bool bend = false;
    friend bool operator==(const Piece&, const Piece&) = default;
};

// What the feature placer is asked for.
struct FeatureAsk {
    std::uint32_t count = 0;
    std::int32_t size = 0;
    std::span<const std::uint32_t> ids;
    bool with_river = false;
    const Lake* lake = nullptr;  // the piece goes beside it, always with a river
};

// River directions: 0 north, 1 east, 2 south, 3 west; -1 none.
std::int32_t lake_direction(const std::vector<Lake>& lakes, std::int32_t x, std::int32_t y, std::int32_t size,
                            bool beside_lake);
// Places up to ask.count pieces with their slopes and rivers; the number placed.
std::uint32_t place_feature(const LandMap& map, const std::vector<Lake>& lakes, const FeatureAsk& ask,
                            TilePlacer& placer, Random& random);
// Up to ten tries at a river from the slope of the feature at (x, y); true
// when one was laid.
bool build_river(const LandMap& map, TilePlacer& placer, Random& random, std::int32_t x, std::int32_t y,
                 std::int32_t size, std::int32_t direction);
// The volcano, the lakes' mountains, the big and the small mountains.
void place_features(const ShapeRequest& request, const LandMap& map, const std::vector<Lake>& lakes,
                    TilePlacer& placer, Random& random);

// ---- Forest and ground -------------------------------------------------------

// The spacings of the forest's and the ground's two noises.
struct GroundSpacing {
    std::int32_t cell = 4;
    std::int32_t fine = 2;
};
GroundSpacing ground_spacing(std::int32_t width, std::int32_t height);

struct Ground {
    std::vector<std::uint32_t> ids;   // per tile: the id to lay, 0 nothing
    std::vector<std::uint8_t> open;   // per tile: 1 for open ground
    std::vector<std::int32_t> tiles;  // the open ground's tile indices, row-major
};

// The forest step: trees where the noise is high, the rest of the free land
// listed as open ground.
Ground plant_forest(const ShapeRequest& request, const LandMap& map, const TilePlacer& placer,
                    Random& random);
// Dry ground and meadows on the open tiles (from `ids` alone when given).
void lay_ground(std::span<const std::uint32_t> ids, Ground& ground, std::int32_t width, std::int32_t height,
                std::uint8_t climate, Random& random);
// The ids of the tiles of a group of `count`, from its highest value down,
// each entry taking a share by its weight.
std::vector<std::uint32_t> ids_by_position(std::span<const assets::id::island_shape::WeightedId> list,
                                           std::uint32_t count);
// Every forest and ground tile into the layer.
void place_ground(const Ground& ground, TilePlacer& placer, Random& random);

}  // namespace tavro::sim::shapes
