// The large features of an island of its own shape: a volcano and mountains
// on the free interior land, each in a ring of slopes, most with a river that
// runs to a mouth on a beach.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "halvkit/core/untraced.h"
#include "sim/generation/shapes/shape_steps.h"

namespace tavro::sim::shapes {

namespace {

namespace ids = assets::id::island_shape;

constexpr int kRiverTries = 10;
constexpr std::array<std::uint32_t, 1> kVolcanoIds = {ids::kVolcano};
// A step in each river direction: north, east, south, west.
constexpr std::array<std::int32_t, 4> kStepX = {0, 1, 0, -1};
constexpr std::array<std::int32_t, 4> kStepY = {-1, 0, 1, 0};

// Every tile of the rectangle (inclusive) is free land.
bool free_land(const LandMap& map, const TilePlacer& placer, std::int32_t x0, std::int32_t y0,
               std::int32_t x1, std::int32_t y1) {
    // Outside the map is water.
    if (x0 < 0 || y0 < 0 || x1 >= map.width || y1 >= map.height) return x0 > x1 || y0 > y1;
    if (x0 > x1) return true;
    const std::int32_t span = x1 - x0 + 1;
    if (span <= 8 && x0 + 8 <= map.width) {
        // A feature's box is at most eight tiles wide: a row of it in one
        // word of land (all 1) and one of done (all 0).
        std::array<std::uint8_t, 8> first{};
        std::fill_n(first.begin(), span, std::uint8_t{0xFF});
        std::uint64_t in_box = 0;
        std::memcpy(&in_box, first.data(), sizeof(in_box));
        const std::uint64_t all_land = 0x0101010101010101ull;
        for (std::int32_t y = y0; y <= y1; ++y) {
            std::uint64_t land = 0;
            std::uint64_t done = 0;
            std::memcpy(&land, map.cells.data() + map.at(x0, y), sizeof(land));
            std::memcpy(&done, placer.done.data() + placer.at(x0, y), sizeof(done));
            if ((((land ^ all_land) | done) & in_box) != 0) return false;
        }
        return true;
    }
    for (std::int32_t y = y0; y <= y1; ++y) {
        const std::uint8_t* const land = map.cells.data() + map.at(0, y);
        const std::uint8_t* const done = placer.done.data() + placer.at(0, y);
        for (std::int32_t x = x0; x <= x1; ++x) {
            // Land is 1 and a free tile 0: one test a tile.
            if (((land[x] ^ 1u) | done[x]) != 0) return false;
        }
    }
    return true;
}

// The free land of a feature's boxes: read off the rows, or, once the tries
// since the last piece placed have failed about as often as the map has
// tiles for 64, off a table of the blocked tiles (water, or kept by a piece)
// summed from the map's corner. The table tells at once when no box of a
// side fits anywhere, so that the tries left need only draw.
class FreeLand {
public:
    FreeLand(const LandMap& map, const TilePlacer& placer) : map_(map), placer_(placer) {}

    bool free(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
        if (!made_) return free_land(map_, placer_, x0, y0, x1, y1);
        if (x0 < 0 || y0 < 0 || x1 >= map_.width || y1 >= map_.height) return x0 > x1 || y0 > y1;
        return x0 > x1 || y0 > y1 || blocked(x0, y0, x1 + 1, y1 + 1) == 0;
    }
    // A try has failed; true when the table, made now or before, finds no
    // box of that side on free land.
    bool failed(std::int32_t side) {
        if (!made_) {
            ++failures_;
            if (failures_ * 64 < map_.cells.size()) return false;
            make();
        }
        if (!looked_) {
            looked_ = true;
            fits_nowhere_ = !fits_somewhere(side);
        }
        return fits_nowhere_;
    }
    // A piece was placed: the table and the count of failures start again.
    void changed() {
        made_ = false;
        looked_ = false;
        failures_ = 0;
    }

private:
    // Blocked tiles in columns x0..x1 and rows y0..y1, exclusive at the high
    // ends.
    std::uint32_t blocked(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
        const std::uint32_t* const s = sums_.get();
        const auto w = static_cast<std::size_t>(map_.width) + 1;
        const auto at = [w](std::int32_t x, std::int32_t y) {
            return static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
        };
        return s[at(x1, y1)] - s[at(x0, y1)] - s[at(x1, y0)] + s[at(x0, y0)];
    }
    void make();
    bool fits_somewhere(std::int32_t side) const;

    const LandMap& map_;
    const TilePlacer& placer_;
    std::unique_ptr<std::uint32_t[]> sums_;  // (width + 1) × (height + 1), row and column 0 all 0
    std::size_t failures_ = 0;
    bool made_ = false;
    bool looked_ = false;
    bool fits_nowhere_ = false;
};

// The same steps for every map of a size: nothing for a fuzzer to trace.
HALVKIT_UNTRACED void FreeLand::make() {
    const std::int32_t w = map_.width;
    const std::int32_t h = map_.height;
    const auto stride = static_cast<std::size_t>(w) + 1;
    // Every value is written below, so the table is not cleared first (a
    // vector's clearing would be traced a value at a time).
    if (!sums_) sums_.reset(new std::uint32_t[stride * (static_cast<std::size_t>(h) + 1)]);
    std::uint32_t* const s = sums_.get();
    for (std::size_t x = 0; x < stride; ++x) s[x] = 0;
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* const land = map_.cells.data() + map_.at(0, y);
        const std::uint8_t* const done = placer_.done.data() + placer_.at(0, y);
        std::uint32_t* const above = s + static_cast<std::size_t>(y) * stride;
        std::uint32_t* const row = above + stride;
        row[0] = 0;
        std::uint32_t along = 0;
        for (std::int32_t x = 0; x < w; ++x) {
            along += (land[x] ^ 1u) | (done[x] != 0 ? 1u : 0u);
            row[x + 1] = above[x + 1] + along;
        }
    }
    made_ = true;
}

HALVKIT_UNTRACED bool FreeLand::fits_somewhere(std::int32_t side) const {
    const auto stride = static_cast<std::size_t>(map_.width) + 1;
    const auto across = static_cast<std::size_t>(side);
    for (std::int32_t y = 0; y + side <= map_.height; ++y) {
        const std::uint32_t* const top = sums_.get() + static_cast<std::size_t>(y) * stride;
        const std::uint32_t* const bottom = top + across * stride;
        for (std::size_t x = 0; x + across < stride; ++x) {
            if (bottom[x + across] - bottom[x] - top[x + across] + top[x] == 0) return true;
        }
    }
    return false;
}

// The draws of tries that cannot pass: the box's corner, and beside a lake
// its offset too. Nothing for a fuzzer to trace.
HALVKIT_UNTRACED void draw_failing_tries(Random& random, std::uint64_t tries, std::uint32_t across,
                                         std::uint32_t down, bool beside_lake) {
    for (std::uint64_t t = 0; t < tries; ++t) {
        random.below(across);
        random.below(down);
        if (beside_lake) {
            random.below(45);
            random.below(45);
        }
    }
}

// The slope ring round a piece of size s at (x, y), corners turned outwards.
void lay_slopes(TilePlacer& placer, Random& random, std::int32_t x, std::int32_t y, std::int32_t s) {
    for (std::int32_t ty = y - 1; ty <= y + s; ++ty) {
        for (std::int32_t tx = x - 1; tx <= x + s; ++tx) {
            const bool top = ty == y - 1;
            const bool bottom = ty == y + s;
            const bool left = tx == x - 1;
            const bool right = tx == x + s;
            if ((top || bottom) && (left || right)) {
                const std::uint8_t rotation = top ? (left ? 2 : 3) : (left ? 1 : 0);
                placer.place(random, ids::kSlopeCorner, tx, ty, rotation, 0);
            } else if (top || bottom || left || right) {
                const std::uint32_t id = ids::kSlope[random.next() & 7];
                const std::uint8_t rotation = top ? 3 : right ? 0 : bottom ? 1 : 2;
                placer.place(random, id, tx, ty, rotation, 0);
            }
            placer.done[placer.at(tx, ty)] = 1;
        }
    }
}

// One river being walked: its pieces and the tiles they claim.
class RiverWalk {
public:
    RiverWalk(const LandMap& map, TilePlacer& placer) : map_(map), placer_(placer) {
        if (placer_.claims.empty()) placer_.claims.assign(placer_.done.size(), 0);
    }
    RiverWalk(const RiverWalk&) = delete;
    RiverWalk& operator=(const RiverWalk&) = delete;
    ~RiverWalk() { release(); }

    const std::vector<Piece>& pieces() const { return pieces_; }

    // The lookups of the walk: each tile's land and claims, the same steps
    // wherever a river runs, nothing for a fuzzer to trace. Only the walk's
    // own choices are traced.

    // Free land that no piece has taken yet.
    HALVKIT_UNTRACED bool open(std::int32_t x, std::int32_t y) const {
        if (!map_.inside(x, y)) return false;
        const std::size_t i = map_.at(x, y);
        return (map_.cells[i] & (placer_.done[i] == 0 ? 1 : 0) & (placer_.claims[i] == 0 ? 1 : 0)) != 0;
    }
    // A side neighbour of the tile belongs to a piece before the newest.
    HALVKIT_UNTRACED bool touches_older(std::int32_t x, std::int32_t y) const {
        const auto newest = static_cast<std::int32_t>(pieces_.size());
        bool older = false;
        for (int d = 0; d < 4; ++d) {
            const std::int32_t nx = x + kStepX[d];
            const std::int32_t ny = y + kStepY[d];
            const std::int32_t c = map_.inside(nx, ny) ? placer_.claims[placer_.at(nx, ny)] : 0;
            older = older || (c != 0 && c != newest);
        }
        return older;
    }
    HALVKIT_UNTRACED std::int32_t claim(std::int32_t x, std::int32_t y) const {
        return map_.inside(x, y) ? placer_.claims[placer_.at(x, y)] : 0;
    }
    void add(const Piece& piece) {
        pieces_.push_back(piece);
        const auto number = static_cast<std::int32_t>(pieces_.size());
        const std::int32_t side = piece.bend ? 2 : 1;
        for (std::int32_t dy = 0; dy < side; ++dy) {
            for (std::int32_t dx = 0; dx < side; ++dx)
                placer_.claims[placer_.at(piece.x + dx, piece.y + dy)] = number;
        }
    }
    // Frees every claimed tile, so that the next try starts clear.
    void release() {
        for (const Piece& piece : pieces_) {
            const std::int32_t side = piece.bend ? 2 : 1;
            for (std::int32_t dy = 0; dy < side; ++dy) {
                for (std::int32_t dx = 0; dx < side; ++dx)
                    placer_.claims[placer_.at(piece.x + dx, piece.y + dy)] = 0;
            }
        }
        pieces_.clear();
    }

private:
    const LandMap& map_;
    TilePlacer& placer_;
    std::vector<Piece> pieces_;
};

// Where a try's walk ended and which way the river last ran.
struct WalkEnd {
    bool failed = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t direction = 0;
    std::int32_t steps = 0;
};

// Tries a 2 × 2 bend from (x, y) turning from `dir` to `turn`; true when laid.
bool try_bend(RiverWalk& walk, std::int32_t x, std::int32_t y, std::int32_t dir, std::int32_t turn) {
    const std::int32_t bx[4] = {x, x + kStepX[dir], x + kStepX[turn], x + kStepX[dir] + kStepX[turn]};
    const std::int32_t by[4] = {y, y + kStepY[dir], y + kStepY[turn], y + kStepY[dir] + kStepY[turn]};
    for (int t = 0; t < 4; ++t) {
        if (!walk.open(bx[t], by[t]) || walk.touches_older(bx[t], by[t])) return false;
    }
    // The bend joins its entry side, opposite the way it came, and its exit side.
    const std::int32_t entry = (dir + 2) % 4;
    const std::int32_t rotation = (entry + 1) % 4 == turn ? entry : turn;
    // The bend's corner two by two: a list's smallest is a traced call of its
    // own.
    walk.add(Piece{std::min(std::min(bx[0], bx[1]), std::min(bx[2], bx[3])),
                   std::min(std::min(by[0], by[1]), std::min(by[2], by[3])),
                   static_cast<std::uint8_t>(rotation), true});
    return true;
}

// Walks from the first river tile over free land until it leaves it.
WalkEnd walk_river(const LandMap& map, const TilePlacer& placer, RiverWalk& walk, Random& random,
                   std::int32_t x, std::int32_t y, std::int32_t dir) {
    WalkEnd end{false, x, y, dir, 0};
    const std::int32_t limit = map.width + map.height;
    bool bends = true;
    while (map.inside(end.x, end.y) && map.land(end.x, end.y) && placer.done[placer.at(end.x, end.y)] == 0 &&
           end.steps < limit) {
        if (bends && random.below(3) == 0) {
            const std::int32_t turn =
                (end.direction + 1 + 2 * static_cast<std::int32_t>(random.next() & 1)) % 4;
            if (try_bend(walk, end.x, end.y, end.direction, turn)) {
                end.x += kStepX[end.direction] + 2 * kStepX[turn];
                end.y += kStepY[end.direction] + 2 * kStepY[turn];
                end.steps += 2;
                end.direction = turn;
                bends = false;
                if (end.x < 0 || end.y < 0) {
                    end.failed = true;
                    return end;
                }
                continue;
            }
        }
        if (walk.claim(end.x, end.y) != 0 || walk.touches_older(end.x, end.y)) {
            end.failed = true;
            return end;
        }
        const auto rotation = static_cast<std::uint8_t>(
            ((end.direction & 1) | static_cast<std::int32_t>(random.next() & 1) * 2) ^ 1);
        walk.add(Piece{end.x, end.y, rotation, false});
        end.x += kStepX[end.direction];
        end.y += kStepY[end.direction];
        end.steps += 1;
        bends = true;
        if (end.x < 0 || end.y < 0) return end;
    }
    return end;
}

// The walk ended on a straight beach that faces its way, with surf beyond.
bool reaches_beach(const LandMap& map, const TilePlacer& placer, const RiverWalk& walk, const WalkEnd& end) {
    if (end.failed || !map.inside(end.x, end.y) || walk.pieces().empty() || end.steps < 3) return false;
    if (!map.land(end.x, end.y) || walk.touches_older(end.x, end.y)) return false;
    const std::optional<CoastPiece> beach = coast_tile(true, map.neighbours(end.x, end.y));
    if (!beach || beach->kind != CoastKind::beach || (beach->rotation ^ 2) != end.direction) return false;
    const std::int32_t sx = end.x + kStepX[end.direction];
    const std::int32_t sy = end.y + kStepY[end.direction];
    if (!map.inside(sx, sy)) return false;
    const std::optional<CoastPiece> surf = coast_tile(map.land(sx, sy), map.neighbours(sx, sy));
    if (!surf || surf->kind != CoastKind::surf) return false;
    return placer.index[placer.at(end.x, end.y)] >= 0 && placer.index[placer.at(sx, sy)] >= 0;
}

}  // namespace

std::int32_t lake_direction(const std::vector<Lake>& lakes, std::int32_t x, std::int32_t y, std::int32_t size,
                            bool beside_lake) {
    const std::int32_t reach = beside_lake ? 45 : 41;
    bool found = false;
    std::int32_t best = 0;
    std::int32_t best_dx = 0;
    std::int32_t best_dy = 0;
    for (const Lake& lake : lakes) {
        const std::int32_t dx = lake.x - (x + size / 2);
        const std::int32_t dy = lake.y - (y + size / 2);
        const std::int32_t d = std::max(std::abs(dx), std::abs(dy));
        if (d >= reach || (found && d >= best)) continue;
        found = true;
        best = d;
        best_dx = dx;
        best_dy = dy;
    }
    if (!found) return -1;
    if (std::abs(best_dx) > std::abs(best_dy)) return best_dx >= 1 ? 1 : 3;
    return best_dy > 0 ? 2 : 0;
}

bool build_river(const LandMap& map, TilePlacer& placer, Random& random, std::int32_t x, std::int32_t y,
                 std::int32_t size, std::int32_t direction) {
    const std::int32_t span = size >= 4 ? size : 3;
    RiverWalk walk(map, placer);
    for (int attempt = 0; attempt < kRiverTries; ++attempt) {
        walk.release();
        const std::int32_t first =
            direction >= 0 && attempt < 5 ? direction : static_cast<std::int32_t>(random.next() & 3);
        const std::int32_t k =
            static_cast<std::int32_t>(random.below(static_cast<std::uint32_t>(span - 2))) + 1;
        std::int32_t source_x = x + k;
        std::int32_t source_y = y + k;
        if (first == 0) source_y = y - 1;
        if (first == 1) source_x = x + size;
        if (first == 2) source_y = y + size;
        if (first == 3) source_x = x - 1;
        const std::int32_t start_x = source_x + kStepX[first];
        const std::int32_t start_y = source_y + kStepY[first];
        if (start_x < 0 || start_y < 0) continue;
        const WalkEnd end = walk_river(map, placer, walk, random, start_x, start_y, first);
        if (!reaches_beach(map, placer, walk, end)) continue;
        const std::uint8_t mouth = coast_tile(true, map.neighbours(end.x, end.y))->rotation;
        placer.replace(random, source_x, source_y, ids::kRiverSource,
                       static_cast<std::uint8_t>((first + 3) % 4));
        for (const Piece& piece : walk.pieces()) {
            const std::uint32_t id = (piece.bend ? ids::kRiverBend : ids::kRiver)[random.next() & 1];
            placer.place(random, id, piece.x, piece.y, piece.rotation, 0);
            const std::int32_t side = piece.bend ? 2 : 1;
            for (std::int32_t dy = 0; dy < side; ++dy) {
                for (std::int32_t dx = 0; dx < side; ++dx)
                    placer.done[placer.at(piece.x + dx, piece.y + dy)] = 1;
            }
        }
        placer.replace(random, end.x, end.y, ids::kBeachMouth, mouth);
        placer.replace(random, end.x + kStepX[end.direction], end.y + kStepY[end.direction], ids::kSurfMouth,
                       mouth);
        return true;
    }
    return false;
}

std::uint32_t place_feature(const LandMap& map, const std::vector<Lake>& lakes, const FeatureAsk& ask,
                            TilePlacer& placer, Random& random) {
    if (ask.count == 0) return 0;
    const std::int32_t s = ask.size;
    const std::uint64_t limit = std::uint64_t{ask.count} * 40 + 400;
    std::uint32_t placed = 0;
    FreeLand free(map, placer);
    for (std::uint64_t tries = 0; placed < ask.count && tries < limit; ++tries) {
        if (map.width <= s + 4 || map.height <= s + 4) break;
        const auto across = static_cast<std::uint32_t>(map.width - s - 4);
        const auto down = static_cast<std::uint32_t>(map.height - s - 4);
        const auto a = static_cast<std::int32_t>(random.below(across));
        const auto b = static_cast<std::int32_t>(random.below(down));
        std::int32_t x = a + 2;
        std::int32_t y = b + 2;
        if (ask.lake != nullptr) {
            const auto u = static_cast<std::int32_t>(random.below(45));
            const auto t = static_cast<std::int32_t>(random.below(45));
            x = ask.lake->x + u - 22;
            y = ask.lake->y + t - 22;
            const bool inside = y >= 2 && x >= 2 && x + s + 2 < map.width && y + s + 2 < map.height;
            // The piece's middle at least 9 tiles from the lake's centre.
            const bool apart = std::max(std::abs(s / 2 + u - 22), std::abs(s / 2 + t - 22)) >= 9;
            if (!inside || !apart) continue;
        }
        if (!free.free(x - 2, y - 2, x + s + 1, y + s + 1)) {
            // Until a piece is placed the land stays as it is: where no box
            // fits, the tries left fail alike.
            if (free.failed(s + 4)) {
                draw_failing_tries(random, limit - tries - 1, across, down, ask.lake != nullptr);
                break;
            }
            continue;
        }
        free.changed();
        const std::uint32_t id = ask.ids[random.below(static_cast<std::uint32_t>(ask.ids.size()))];
        const auto rotation = static_cast<std::uint8_t>(random.next() & 3);
        placer.place(random, id, x, y, rotation, 0);
        lay_slopes(placer, random, x, y, s);
        if (ask.lake != nullptr || (ask.with_river && random.below(3) != 0)) {
            build_river(map, placer, random, x, y, s, lake_direction(lakes, x, y, s, ask.lake != nullptr));
        }
        ++placed;
    }
    return placed;
}

void place_features(const ShapeRequest& request, const LandMap& map, const std::vector<Lake>& lakes,
                    TilePlacer& placer, Random& random) {
    if (request.volcano != 0)
        place_feature(map, lakes, FeatureAsk{1, 4, kVolcanoIds, false, nullptr}, placer, random);
    for (std::size_t i = 0; i < lakes.size() && i < request.lake_mountains; ++i) {
        place_feature(map, lakes, FeatureAsk{1, 3, ids::kSmallMountain, true, &lakes[i]}, placer, random);
    }
    place_feature(map, lakes, FeatureAsk{request.big_mountains, 4, ids::kBigMountain, true, nullptr}, placer,
                  random);
    place_feature(map, lakes, FeatureAsk{request.small_mountains, 3, ids::kSmallMountain, true, nullptr},
                  placer, random);
}

}  // namespace tavro::sim::shapes
