// The coast and water pieces of an island of its own shape: which piece shows
// a tile, the tile records, the water's depth and the pass that lays them.

#include <algorithm>
#include <array>
#include <memory>

#include "halvkit/core/untraced.h"
#include "sim/generation/shapes/shape_steps.h"

namespace tavro::sim::shapes {

namespace {

namespace ids = assets::id::island_shape;

constexpr std::uint8_t kNoPiece = kNoCoastPiece;

// The piece of a tile as a byte: kind × 4 + rotation, kNoPiece for none.
constexpr std::uint8_t encode(CoastKind kind, int rotation) {
    return static_cast<std::uint8_t>(static_cast<int>(kind) * 4 + (rotation & 3));
}

// Sides are numbered 0 north, 1 east, 2 south, 3 west: side s is mask bit 2s,
// and the diagonal between sides s and s + 1 is bit 2s + 1 (mod 8).
constexpr std::uint8_t piece_of(bool land, std::uint8_t mask) {
    const auto bit = [mask](int b) { return ((mask >> (((b % 8) + 8) % 8)) & 1) != 0; };
    std::array<bool, 4> differs{};
    int k = 0;
    for (int s = 0; s < 4; ++s) {
        differs[static_cast<std::size_t>(s)] = bit(2 * s) != land;
        k += differs[static_cast<std::size_t>(s)] ? 1 : 0;
    }
    int first = -1;  // the differing side, or the first of two adjacent ones
    for (int s = 0; s < 4 && first < 0; ++s) {
        const bool here = differs[static_cast<std::size_t>(s)];
        if (k == 1 && here) first = s;
        if (k == 2 && here && differs[static_cast<std::size_t>((s + 1) % 4)]) first = s;
    }
    // Diagonals of the other land value than the tile's own.
    int odd = 0;
    int odd_at = 0;
    for (int s = 0; s < 4; ++s) {
        if (bit(2 * s + 1) != land) {
            ++odd;
            odd_at = s;
        }
    }
    const int s = first;
    if (land) {
        if (k == 0) {
            if (odd == 0) return encode(CoastKind::interior, 0);
            return odd == 1 ? encode(CoastKind::inner_corner, odd_at) : kNoPiece;
        }
        if (k == 1) {
            const bool opposite_land = bit(2 * s + 3) && bit(2 * s + 5);
            const bool beside_land = bit(2 * s + 1) && bit(2 * s - 1);
            return opposite_land && !beside_land ? encode(CoastKind::beach, s ^ 2) : kNoPiece;
        }
        if (k == 2 && s >= 0) {
            const bool fits = !bit(2 * s + 1) && bit(2 * s + 5) && !(bit(2 * s + 3) && bit(2 * s - 1));
            return fits ? encode(CoastKind::outer_corner, s ^ 2) : kNoPiece;
        }
        return kNoPiece;
    }
    if (k == 0) {
        if (odd == 0) return encode(CoastKind::open_water, 0);
        return odd == 1 ? encode(CoastKind::surf_corner, odd_at) : kNoPiece;
    }
    if (k == 1) {
        return !bit(2 * s + 3) && !bit(2 * s + 5) ? encode(CoastKind::surf, (s + 1) % 4) : kNoPiece;
    }
    if (k == 2 && s >= 0) {
        return bit(2 * s + 1) && !bit(2 * s + 5) ? encode(CoastKind::surf_bay, s) : kNoPiece;
    }
    return kNoPiece;
}

constexpr std::array<std::uint8_t, 512> make_piece_table() {
    std::array<std::uint8_t, 512> table{};
    for (int i = 0; i < 512; ++i)
        table[static_cast<std::size_t>(i)] = piece_of(i >= 256, static_cast<std::uint8_t>(i & 255));
    return table;
}

// Every pair of land value (the high half) and mask, worked out once.
constexpr std::array<std::uint8_t, 512> kPieces = make_piece_table();

// The pieces of open water, from a tile's depth class and its four sides'.
enum WaterLook : std::uint8_t { kShallow, kMiddle, kDeep, kMiddleEdge, kDeepEdge };
constexpr std::array<std::uint32_t, 5> kWaterIds = {ids::kShallowWater, ids::kMiddleWater, ids::kDeepWater,
                                                    ids::kMiddleWaterEdge, ids::kDeepWaterEdge};

// Per tile: its open water's look times 4 plus its rotation, for every tile
// as if it were open water (land's class is 0, shallow). Plain middle water's
// rotation is drawn as the tile is laid. The same steps for every map of a
// size: nothing for a fuzzer to trace, at every tile of the island.
HALVKIT_UNTRACED std::vector<std::uint8_t> water_looks(const std::vector<std::uint8_t>& classes,
                                                       const LandMap& map) {
    // The edge's rotation from its lower sides (bit 0 north, 1 east, 2 south,
    // 3 west): two adjacent lower sides and no other; 4 for none.
    constexpr std::array<std::uint8_t, 16> kEdge = {4, 4, 4, 2, 4, 4, 3, 4, 4, 1, 4, 4, 0, 4, 4, 4};
    std::vector<std::uint8_t> looks(classes.size(), kShallow * 4);
    const std::int32_t w = map.width;
    const std::int32_t h = map.height;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const std::size_t i = map.at(x, y);
            const std::uint8_t c = classes[i];
            if (c <= 1) continue;
            // Outside counts as the deepest class, never lower. (No lambda:
            // it would be traced as a function of its own.)
            const std::uint8_t north = y > 0 ? classes[i - static_cast<std::size_t>(w)] : 3;
            const std::uint8_t east = x + 1 < w ? classes[i + 1] : 3;
            const std::uint8_t south = y + 1 < h ? classes[i + static_cast<std::size_t>(w)] : 3;
            const std::uint8_t west = x > 0 ? classes[i - 1] : 3;
            const std::uint32_t sides =
                (north < c ? 1u : 0u) | (east < c ? 2u : 0u) | (south < c ? 4u : 0u) | (west < c ? 8u : 0u);
            const std::uint8_t edge = kEdge[sides];
            if (edge < 4) {
                looks[i] = static_cast<std::uint8_t>((c == 3 ? kDeepEdge : kMiddleEdge) * 4 + edge);
            } else {
                looks[i] = static_cast<std::uint8_t>((c == 2 ? kMiddle : kDeep) * 4);
            }
        }
    }
    return looks;
}

}  // namespace

const std::array<std::uint8_t, 512>& coast_piece_codes() {
    return kPieces;
}

std::optional<CoastPiece> coast_tile(bool land, std::uint8_t mask) {
    const std::uint8_t piece = kPieces[(land ? 256u : 0u) + mask];
    if (piece == kNoPiece) return std::nullopt;
    return CoastPiece{static_cast<CoastKind>(piece >> 2), static_cast<std::uint8_t>(piece & 3)};
}

TilePlacer::TilePlacer(std::int32_t w, std::int32_t h, std::uint8_t island_number)
    : width(w),
      height(h),
      number(island_number),
      index(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), -1),
      done(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0) {
    // Nearly every tile gets a record of its own: the layer grows once.
    tiles.reserve(done.size());
}

void TilePlacer::place(Random& random, std::uint32_t id, std::int32_t x, std::int32_t y,
                       std::uint8_t rotation, std::uint8_t animation) {
    index[at(x, y)] = static_cast<std::int32_t>(tiles.size());
    tiles.push_back(record(random, id, x, y, rotation, animation));
}

void TilePlacer::replace(Random& random, std::int32_t x, std::int32_t y, std::uint32_t id,
                         std::uint8_t rotation) {
    assets::IslandTile& tile = tiles[static_cast<std::size_t>(index[at(x, y)])];
    const std::uint32_t animation = (tile.bits >> 2) & 15u;
    tile.id = static_cast<std::uint16_t>(id - 20000);
    tile.bits = tile_bits(rotation, animation, random.next());
}

// One copy for the whole pass, and each tile's index set in an untraced loop:
// the coast and the ground passes add a record on nearly every tile.
HALVKIT_UNTRACED void TilePlacer::add_all(const assets::IslandTile* records, std::size_t count) {
    const std::size_t first = tiles.size();
    for (std::size_t k = 0; k < count; ++k)
        index[at(records[k].x, records[k].y)] = static_cast<std::int32_t>(first + k);
    tiles.insert(tiles.end(), records, records + count);
}

std::vector<std::uint8_t> land_distance(const LandMap& map) {
    return chessboard_distance(map, true, 8);
}

// Its steps are the same for every map of a size: nothing for a fuzzer to
// trace, at every tile of the island.
HALVKIT_UNTRACED std::vector<std::uint8_t> depth_classes(const LandMap& map,
                                                         const std::vector<std::uint8_t>& distance,
                                                         Random& random) {
    const Noise noise = Noise::make(random, 5, map.width, map.height);
    std::vector<std::uint8_t> classes(map.cells.size(), 0);
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            const std::size_t i = map.at(x, y);
            const std::int32_t d = distance[i];
            if (d < 2) continue;
            const std::int32_t n = noise.sample(x, y);
            const std::int32_t m = std::min(std::min(x, y), std::min(map.width - 1 - x, map.height - 1 - y));
            const std::int32_t adjust = n <= 339 ? -1 : n > 683 ? 1 : 0;
            const std::int32_t v = std::max(d + adjust, 5 - 2 * m);
            std::uint8_t depth = v <= 2 ? 1 : v <= 4 ? 2 : 3;
            if (d == 2 && depth == 3) depth = 2;
            classes[i] = depth;
        }
    }
    return classes;
}

// Per tile: the byte of the coast piece that shows it, from its land and its
// neighbours'. The same steps for every map of a size: nothing for a fuzzer
// to trace, at every tile.
HALVKIT_UNTRACED std::vector<std::uint8_t> coast_pieces(const LandMap& map) {
    std::vector<std::uint8_t> pieces(map.cells.size(), kNoPiece);
    std::uint8_t* const out = pieces.data();
    each_mask(map, 0, 0, map.width, map.height,
              [out](std::int32_t, std::int32_t, std::size_t i, bool land, std::uint8_t mask) {
                  out[i] = kPieces[(land ? 256u : 0u) | mask];
                  return true;
              });
    return pieces;
}

// A record on nearly every tile, its kind read off the pieces worked out
// before: the steps are alike for every map of a size, nothing for a fuzzer
// to trace. The records are made in a buffer of their own and join the layer
// at once.
HALVKIT_UNTRACED void lay_coast(const LandMap& map, TilePlacer& placer, Random& random) {
    const std::vector<std::uint8_t> distance = land_distance(map);
    const std::vector<std::uint8_t> waters = water_looks(depth_classes(map, distance, random), map);
    const std::vector<std::uint8_t> pieces = coast_pieces(map);
    const std::unique_ptr<assets::IslandTile[]> laid(new assets::IslandTile[map.cells.size()]);
    std::size_t count = 0;
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            const std::size_t i = map.at(x, y);
            // A tile no piece shows counts as interior land (a settled map has
            // none).
            const std::uint8_t code = pieces[i] == kNoPiece ? 0 : pieces[i];
            const CoastPiece piece{static_cast<CoastKind>(code >> 2), static_cast<std::uint8_t>(code & 3)};
            const auto r6 = static_cast<std::uint8_t>(random.below(6));
            std::uint32_t id = 0;
            std::uint8_t rotation = piece.rotation;
            std::uint8_t animation = 0;
            switch (piece.kind) {
                case CoastKind::interior:
                    continue;
                case CoastKind::beach:
                    id = ids::kBeach[random.below(ids::kBeach.size())];
                    break;
                case CoastKind::outer_corner:
                    id = ids::kOuterCorner[random.next() & 1];
                    break;
                case CoastKind::inner_corner:
                    id = ids::kInnerCorner[random.next() & 3];
                    break;
                case CoastKind::surf:
                    id = ids::kSurf[random.below(ids::kSurf.size())];
                    animation = r6;
                    break;
                case CoastKind::surf_corner:
                    id = ids::kSurfCorner[random.below(ids::kSurfCorner.size())];
                    animation = r6;
                    break;
                case CoastKind::surf_bay:
                    id = ids::kSurfBay[random.next() & 1];
                    animation = r6;
                    break;
                case CoastKind::open_water: {
                    const std::uint32_t draw = random.next();
                    const std::uint8_t look = waters[i];
                    id = kWaterIds[look >> 2];
                    rotation = (look >> 2) == kMiddle ? static_cast<std::uint8_t>(draw & 3) : look & 3;
                    animation = r6;
                    break;
                }
            }
            laid[count++] = placer.record(random, id, x, y, rotation, animation);
            placer.done[i] = 1;
        }
    }
    placer.add_all(laid.get(), count);
}

}  // namespace tavro::sim::shapes
