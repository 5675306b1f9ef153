// The request, the working grid, the value noise and the outline of an
// island of its own shape, and the order of its stages.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "halvkit/core/untraced.h"
#include "sim/generation/shapes/shape_steps.h"

namespace tavro::sim::shapes {

namespace {

// The stream constant of island shapes; each island's number is added to it.
constexpr std::uint64_t kShapeStream = 0x1719151a;
constexpr std::int32_t kWater = std::numeric_limits<std::int32_t>::min();

// Amplitude in percent for smooth, natural and rugged coasts.
constexpr std::array<std::int32_t, 3> kAmplitude = {80, 150, 230};

std::int32_t clamp_side(std::uint16_t side) {
    return std::clamp<std::int32_t>(side, kSmallestSide, kLargestSide);
}

// The first cell of the row from `from` on whose value is not `value`, or w;
// eight cells are compared at a time, as runs are long.
HALVKIT_UNTRACED std::int32_t run_end(const std::uint8_t* row, std::int32_t from, std::int32_t w,
                                      std::uint8_t value) {
    const std::uint64_t pattern = 0x0101010101010101ull * value;
    std::int32_t x = from;
    for (; x + 8 <= w; x += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, row + x, sizeof(word));
        const std::uint64_t differs = word ^ pattern;
        if (differs == 0) continue;
        if constexpr (std::endian::native == std::endian::little) return x + std::countr_zero(differs) / 8;
        return x + std::countl_zero(differs) / 8;
    }
    for (; x < w; ++x) {
        if (row[x] != value) return x;
    }
    return w;
}

// A stretch of cells of one land value along a row, exclusive at x1, and
// its place among the masses.
struct Run {
    std::int32_t y = 0;
    std::int32_t x0 = 0;
    std::int32_t x1 = 0;
    std::uint8_t value = 0;
    std::uint8_t edge = 0;   // at a root: its mass touches the map's edge
    std::size_t parent = 0;  // the run it was joined to, itself at a root
};

// The runs of a map, row by row, joined where they touch from one row to the
// next: a join keeps the earlier run as the root, so a mass's root is the run
// of its first cell in scan order. Finding and joining the runs takes the
// same steps for every map of its runs: its tests tell a fuzzer nothing of
// the island, and its runs are counted first, so that they are laid in one
// array rather than added one by one.
class RunMasses {
public:
    HALVKIT_UNTRACED explicit RunMasses(const LandMap& map) {
        const std::int32_t w = map.width;
        std::size_t count = 0;
        for (std::int32_t y = 0; y < map.height && w > 0; ++y) {
            const std::uint8_t* row = map.cells.data() + map.at(0, y);
            for (std::int32_t x0 = 0; x0 < w; ++count) x0 = run_end(row, x0 + 1, w, row[x0]);
        }
        runs_.reset(new Run[count]);
        std::size_t previous = 0;  // the first run of the row above
        for (std::int32_t y = 0; y < map.height && w > 0; ++y) {
            const std::uint8_t* row = map.cells.data() + map.at(0, y);
            const std::size_t first = count_;
            const bool edge_row = y == 0 || y + 1 == map.height;
            for (std::int32_t x0 = 0; x0 < w;) {
                const std::uint8_t value = row[x0];
                const std::int32_t x1 = run_end(row, x0 + 1, w, value);
                const bool edge = edge_row || x0 == 0 || x1 == w;
                runs_[count_] = Run{y, x0, x1, value, static_cast<std::uint8_t>(edge ? 1 : 0), count_};
                ++count_;
                x0 = x1;
            }
            // Each run meets the runs above that share a column with it.
            std::size_t above = previous;
            for (std::size_t r = first; y > 0 && r < count_; ++r) {
                const Run& run = runs_[r];
                while (runs_[above].x1 <= run.x0) ++above;
                for (std::size_t a = above; a < first && runs_[a].x0 < run.x1; ++a) {
                    if (runs_[a].value == run.value) join(a, r);
                }
            }
            previous = first;
        }
    }

    std::size_t size() const { return count_; }
    const Run& run(std::size_t r) const { return runs_[r]; }
    HALVKIT_UNTRACED std::size_t root(std::size_t r) {
        while (runs_[r].parent != r) {
            runs_[r].parent = runs_[runs_[r].parent].parent;
            r = runs_[r].parent;
        }
        return r;
    }
    // The mass of the root touches the map's edge.
    bool at_edge(std::size_t root) const { return runs_[root].edge != 0; }

private:
    HALVKIT_UNTRACED void join(std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        if (a == b) return;
        if (b < a) std::swap(a, b);
        runs_[b].parent = a;
        runs_[a].edge = static_cast<std::uint8_t>(runs_[a].edge | runs_[b].edge);
    }

    std::unique_ptr<Run[]> runs_;
    std::size_t count_ = 0;
};

// The value at position k (below the count) of the values in order: by
// their bytes from the highest, each round counting only the values whose
// higher bytes are those found so far. Four rounds for any values, with no
// comparison of two of them: nothing for a fuzzer to trace, where a sort's
// comparisons would be traced one by one.
HALVKIT_UNTRACED std::int32_t kth_smallest(const std::vector<std::int32_t>& values, std::uint64_t k) {
    // The sign bit flipped, so that the values' order is their bytes' order.
    constexpr std::uint32_t kSign = 0x80000000u;
    std::uint32_t found = 0;  // the bytes found so far
    std::uint32_t known = 0;  // their bits
    for (std::uint32_t shift = 32; shift > 0;) {
        shift -= 8;
        std::array<std::uint64_t, 256> counts{};
        for (const std::int32_t value : values) {
            const std::uint32_t bits = static_cast<std::uint32_t>(value) ^ kSign;
            counts[(bits >> shift) & 255u] += (bits & known) == found ? 1 : 0;
        }
        std::uint32_t byte = 0;
        while (byte < 255 && k >= counts[byte]) {
            k -= counts[byte];
            ++byte;
        }
        found |= byte << shift;
        known |= 255u << shift;
    }
    return static_cast<std::int32_t>(found ^ kSign);
}

}  // namespace

std::uint8_t LandMap::neighbours(std::int32_t x, std::int32_t y) const {
    if (x > 0 && y > 0 && x + 1 < width && y + 1 < height) return inner_neighbours(at(x, y));
    if (!inside(x, y)) {
        std::uint8_t mask = 0;
        for (int d = 0; d < 8; ++d) {
            if (land(x + kDirX[d], y + kDirY[d])) mask = static_cast<std::uint8_t>(mask | 1u << d);
        }
        return mask;
    }
    // A tile of the rim: a neighbour outside is read as the tile itself and
    // taken as water.
    const std::uint32_t n = y > 0 ? 1 : 0;
    const std::uint32_t s = y + 1 < height ? 1 : 0;
    const std::uint32_t w = x > 0 ? 1 : 0;
    const std::uint32_t e = x + 1 < width ? 1 : 0;
    const std::uint8_t* const mid = cells.data() + at(0, y);
    const std::uint8_t* const up = n != 0 ? mid - width : mid;
    const std::uint8_t* const down = s != 0 ? mid + width : mid;
    const auto xw = static_cast<std::size_t>(x - static_cast<std::int32_t>(w));
    const auto xe = static_cast<std::size_t>(x + static_cast<std::int32_t>(e));
    const auto xm = static_cast<std::size_t>(x);
    return static_cast<std::uint8_t>((up[xm] & n) | (up[xe] & n & e) << 1 | (mid[xe] & e) << 2 |
                                     (down[xe] & s & e) << 3 | (down[xm] & s) << 4 | (down[xw] & s & w) << 5 |
                                     (mid[xw] & w) << 6 | (up[xw] & n & w) << 7);
}

HALVKIT_UNTRACED std::uint64_t LandMap::land_count() const {
    std::uint64_t count = 0;
    for (const std::uint8_t c : cells) count += c;
    return count;
}

// The noise's arithmetic runs alike for every map of a size: nothing for a
// fuzzer to trace, and the outline, the water and the forest sample it at
// every tile.
HALVKIT_UNTRACED Noise Noise::make(Random& random, std::int32_t cell, std::int32_t width,
                                   std::int32_t height) {
    Noise noise;
    noise.cell = cell;
    noise.columns = width / cell + 2;
    noise.rows = height / cell + 2;
    noise.values.resize(static_cast<std::size_t>(noise.columns) * static_cast<std::size_t>(noise.rows));
    for (std::int32_t& value : noise.values) value = static_cast<std::int32_t>(random.next() & 1023);
    return noise;
}

HALVKIT_UNTRACED std::int32_t Noise::sample(std::int32_t x, std::int32_t y) const {
    const std::int32_t gx = x / cell;
    const std::int32_t fx = x % cell;
    const std::int32_t gy = y / cell;
    const std::int32_t fy = y % cell;
    const std::size_t row = static_cast<std::size_t>(gy) * static_cast<std::size_t>(columns);
    const std::size_t next_row = row + static_cast<std::size_t>(columns);
    const std::int32_t a = values[row + static_cast<std::size_t>(gx)];
    const std::int32_t b = values[row + static_cast<std::size_t>(gx) + 1];
    const std::int32_t c = values[next_row + static_cast<std::size_t>(gx)];
    const std::int32_t d = values[next_row + static_cast<std::size_t>(gx) + 1];
    const std::int32_t top = a + ((b - a) * fx) / cell;
    const std::int32_t bottom = c + ((d - c) * fx) / cell;
    return top + ((bottom - top) * fy) / cell;
}

std::int32_t outline_share(const ShapeRequest& request) {
    if (request.land_share == 0) return request.branched ? 460 : 560;
    return std::clamp<std::int32_t>(request.land_share, 380, 800);
}

std::int32_t outline_amplitude(const ShapeRequest& request) {
    // A value past rugged (a byte filled by hand) counts as rugged.
    const std::size_t coast = std::min<std::size_t>(static_cast<std::uint8_t>(request.coast), 2);
    return kAmplitude[coast] + (request.branched ? 60 : 0);
}

std::int32_t outline_spacing(const ShapeRequest& request, std::int32_t w, std::int32_t h) {
    return std::clamp(std::min(w, h) / (request.branched ? 7 : 4), 3, 24);
}

std::vector<Noise> make_octaves(std::int32_t spacing, std::int32_t w, std::int32_t h, Random& random) {
    std::vector<Noise> octaves;
    octaves.push_back(Noise::make(random, spacing, w, h));
    octaves.push_back(Noise::make(random, std::max(spacing / 2, 2), w, h));
    if (spacing >= 12) {
        for (std::int32_t c = spacing / 4; c >= 3; c /= 2) octaves.push_back(Noise::make(random, c, w, h));
    }
    return octaves;
}

// The octaves' sum and the fall to the rim at every cell: the same steps for
// every map of a size, nothing for a fuzzer to trace.
HALVKIT_UNTRACED OutlineField outline_field(const std::vector<Noise>& octaves, std::int32_t w, std::int32_t h,
                                            std::int32_t amplitude) {
    OutlineField field;
    field.values.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kWater);
    field.inner.resize(static_cast<std::size_t>(std::max(w - 2, 0)) *
                       static_cast<std::size_t>(std::max(h - 2, 0)));
    std::int32_t* inner = field.inner.data();
    const std::size_t further = octaves.size() > 2 ? octaves.size() - 2 : 0;
    const std::int32_t divisor =
        12 + (further > 0 ? 2 : 0) + static_cast<std::int32_t>(further > 1 ? further - 1 : 0);
    const std::uint32_t span_x = static_cast<std::uint32_t>(std::max(w - 2, 1));
    const std::uint32_t span_y = static_cast<std::uint32_t>(std::max(h - 2, 1));
    const bool large = std::min(w, h) >= 30;
    for (std::int32_t y = 1; y <= h - 2; ++y) {
        const auto ey = static_cast<std::uint32_t>(std::abs(2 * y - h + 1));
        const std::uint32_t fall_y = (ey * ey * 1024u) / (span_y * span_y);
        for (std::int32_t x = 1; x <= w - 2; ++x) {
            const std::int32_t first = octaves[0].sample(x, y);
            std::int32_t sum = 8 * first + 4 * octaves[1].sample(x, y);
            for (std::size_t o = 2; o < octaves.size(); ++o)
                sum += (o == 2 ? 2 : 1) * octaves[o].sample(x, y);
            const std::int32_t mix = sum / divisor;
            const auto ex = static_cast<std::uint32_t>(std::abs(2 * x - w + 1));
            const std::uint32_t fall = (ex * ex * 1024u) / (span_x * span_x) + fall_y;
            std::int32_t v = ((mix - 512) * amplitude) / 100 - static_cast<std::int32_t>(fall) + 1024;
            if (large) {
                const auto t = static_cast<std::uint32_t>((first - 512) / 2 + 1024) * fall;
                if (t >= 820224u) {
                    const std::uint32_t over = (t >> 10) - 800u;
                    v -= static_cast<std::int32_t>((over * over) >> 7);
                }
                // Two by two: a list's smallest is a traced call of its own.
                if (std::min(std::min(x - 1, y - 1), std::min(w - 2 - x, h - 2 - y)) <= 1) v -= 4096;
            }
            field.values[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                         static_cast<std::size_t>(x)] = v;
            *inner++ = v;
        }
    }
    return field;
}

std::int32_t outline_threshold(std::vector<std::int32_t> inner, std::int32_t share, std::uint32_t jitter) {
    if (inner.empty()) return std::numeric_limits<std::int32_t>::max();
    const std::uint64_t n = inner.size();
    const std::uint64_t wanted = static_cast<std::uint64_t>(1080 - share - static_cast<std::int32_t>(jitter));
    return kth_smallest(inner, std::min((wanted * n) / 1000, n - 1));
}

HALVKIT_UNTRACED LandMap threshold_map(const OutlineField& field, std::int32_t w, std::int32_t h,
                                       std::int32_t threshold) {
    LandMap map(w, h);
    for (std::size_t i = 0; i < map.cells.size(); ++i) map.cells[i] = field.values[i] >= threshold ? 1 : 0;
    return map;
}

void clean_up(LandMap& map) {
    std::vector<std::size_t> flips;
    // A pass flips cells at once, so a tile answers as before unless a cell
    // round it flipped: after the first pass only the box round the last
    // flips, grown by one, is looked at.
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = map.width;
    std::int32_t y1 = map.height;
    const auto w = static_cast<std::size_t>(map.width);
    for (int pass = 0; pass < 8; ++pass) {
        flips.clear();
        each_mask(map, x0, y0, x1, y1,
                  [&flips](std::int32_t, std::int32_t, std::size_t i, bool land, std::uint8_t mask) {
                      // The four sides are the even bits.
                      const auto around = static_cast<std::uint32_t>(std::popcount(mask & 0x55u));
                      if (land ? around < 2 : around > 2) flips.push_back(i);
                      return true;
                  });
        if (flips.empty()) return;
        // The flips come in scan order: the first and last give the rows.
        y0 = std::max(static_cast<std::int32_t>(flips.front() / w) - 1, 0);
        y1 = std::min(static_cast<std::int32_t>(flips.back() / w) + 2, map.height);
        x0 = map.width;
        x1 = 0;
        for (const std::size_t i : flips) {
            map.cells[i] = map.cells[i] != 0 ? 0 : 1;
            const auto x = static_cast<std::int32_t>(i % w);
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
        }
        x0 = std::max(x0 - 1, 0);
        x1 = std::min(x1 + 2, map.width);
    }
}

// The same steps for every map of a size: nothing for a fuzzer to trace.
HALVKIT_UNTRACED void close_corners(LandMap& map) {
    // A 2 × 2 window's cells as four bits (north-west first, then north-east,
    // south-west, south-east); the two diagonal pairs are 0b0110 and 0b1001.
    constexpr std::uint32_t kDiagonal = 1u << 6 | 1u << 9;
    const auto w = static_cast<std::size_t>(map.width);
    std::uint8_t* const cells = map.cells.data();
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::int32_t y = 0; y + 1 < map.height; ++y) {
            std::uint8_t* const row = cells + map.at(0, y);
            for (std::size_t x = 0; x + 1 < w; ++x) {
                const std::uint32_t window = row[x] | row[x + 1] << 1 | row[w + x] << 2 |
                                             static_cast<std::uint32_t>(row[w + x + 1]) << 3;
                if (((kDiagonal >> window) & 1u) == 0) continue;
                row[x] = row[x + 1] = row[w + x] = row[w + x + 1] = 1;
                changed = true;
            }
        }
    }
}

void one_island(LandMap& map) {
    keep_one_island(map);
}

// Land and water masses from runs of cells rather than cell by cell: the
// largest land mass (the first in scan order of equal ones) stays, other land
// turns to water, and water that does not reach the map's edge turns to land.
// Like the runs' own steps, the masses' sizes and turns tell a fuzzer nothing
// the result does not.
HALVKIT_UNTRACED IslandKept keep_one_island(LandMap& map) {
    RunMasses masses(map);
    const std::size_t runs = masses.size();
    const std::unique_ptr<std::uint64_t[]> size(new std::uint64_t[runs]());
    for (std::size_t r = 0; r < runs; ++r) {
        const Run& run = masses.run(r);
        if (run.value != 0) size[masses.root(r)] += static_cast<std::uint64_t>(run.x1 - run.x0);
    }
    std::size_t kept = runs;
    std::uint64_t best = 0;
    for (std::size_t r = 0; r < runs; ++r) {
        if (size[r] > best) {
            best = size[r];
            kept = r;
        }
    }
    IslandKept result;
    for (std::size_t r = 0; r < runs; ++r) {
        const Run& run = masses.run(r);
        const std::size_t root = masses.root(r);
        const std::uint8_t now = run.value != 0 ? (root == kept ? 1 : 0) : (masses.at_edge(root) ? 0 : 1);
        const auto length = static_cast<std::size_t>(run.x1 - run.x0);
        if (now != run.value) {
            std::memset(map.cells.data() + map.at(run.x0, run.y), now, length);
            result.changed = true;
        }
        result.land += now * length;
    }
    return result;
}

HALVKIT_UNTRACED LandMap scale_up(const LandMap& half, std::int32_t width, std::int32_t height) {
    LandMap map(width, height);
    // Past twice the half grid (an odd side's last row or column) is water.
    const std::int32_t rows = std::min(height, 2 * half.height);
    const std::int32_t columns = std::min(width, 2 * half.width);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::uint8_t* from = half.cells.data() + half.at(0, y / 2);
        std::uint8_t* to = map.cells.data() + map.at(0, y);
        for (std::int32_t x = 0; x < columns; ++x) to[x] = from[x / 2];
    }
    return map;
}

bool settle(LandMap& map) {
    bool smooth_after = false;
    return settle(map, smooth_after);
}

bool settle(LandMap& map, bool& smooth_after) {
    smooth_after = false;
    if (!smooth(map, nullptr)) return false;
    // A smoothing pass that asks for nothing has found a piece for every tile;
    // only a change by one_island after it calls for the coasts' check.
    bool changed = false;
    std::uint64_t before = map.land_count();
    for (int round = 0; round < 4; ++round) {
        const IslandKept kept = keep_one_island(map);
        changed = changed || kept.changed;
        if (round == 3 || kept.land == before) break;
        if (!smooth(map, nullptr)) return false;
        changed = false;
        before = map.land_count();
    }
    smooth_after = !changed;
    return true;
}

bool every_tile_has_coast(const LandMap& map) {
    // The pieces off their table: coast_tile would be a traced call a tile.
    const std::array<std::uint8_t, 512>& pieces = coast_piece_codes();
    return each_mask(map, 0, 0, map.width, map.height,
                     [&pieces](std::int32_t, std::int32_t, std::size_t, bool land, std::uint8_t mask) {
                         return pieces[(land ? 256u : 0u) | mask] != kNoCoastPiece;
                     });
}

bool enough_land(const LandMap& map) {
    return 4 * map.land_count() >=
           static_cast<std::uint64_t>(map.width) * static_cast<std::uint64_t>(map.height);
}

std::optional<LandMap> outline_attempt(const ShapeRequest& request, std::int32_t width, std::int32_t height,
                                       Random& random, bool* smooth) {
    const std::int32_t w = width / 2;
    const std::int32_t h = height / 2;
    const std::uint32_t jitter = random.below(160);
    const std::int32_t amplitude = outline_amplitude(request);
    const std::vector<Noise> octaves = make_octaves(outline_spacing(request, w, h), w, h, random);
    OutlineField field = outline_field(octaves, w, h, amplitude);
    const std::int32_t threshold = outline_threshold(std::move(field.inner), outline_share(request), jitter);
    LandMap half = threshold_map(field, w, h, threshold);
    clean_up(half);
    close_corners(half);
    one_island(half);
    close_corners(half);
    LandMap map = scale_up(half, width, height);
    // The land count is the cheaper check, so an attempt short of land is
    // dropped before every tile's coast is looked at; a map left as its last
    // smoothing pass found it needs no look.
    bool smooth_after = false;
    if (!settle(map, smooth_after) || !enough_land(map) || (!smooth_after && !every_tile_has_coast(map)))
        return std::nullopt;
    if (smooth != nullptr) *smooth = smooth_after;
    return map;
}

std::optional<LandMap> draw_outline(const ShapeRequest& request, std::int32_t width, std::int32_t height,
                                    Random& random, bool* smooth) {
    for (int attempt = 0; attempt < kOutlineAttempts; ++attempt) {
        if (std::optional<LandMap> map = outline_attempt(request, width, height, random, smooth)) return map;
    }
    return std::nullopt;
}

LandMap fallback_rectangle(std::int32_t width, std::int32_t height) {
    LandMap map(width, height);
    for (std::int32_t y = 2; y < height - 2; ++y) {
        for (std::int32_t x = 2; x < width - 2; ++x) map.cells[map.at(x, y)] = 1;
    }
    return map;
}

assets::IslandHeader island_header(const ShapeRequest& request, std::int32_t width, std::int32_t height) {
    assets::IslandHeader header;
    header.chunk = "INSEL5";
    header.number = request.number;
    header.width = static_cast<std::uint16_t>(width);
    header.height = static_cast<std::uint16_t>(height);
    header.template_number = 0xFFFF;
    header.size_class = std::min<std::uint16_t>(request.size_class, 4);
    header.climate = request.climate;
    header.no_template = true;
    return header;
}

assets::Island shape_island(const ShapeRequest& request, LandMap map, bool with_lakes, Random& random,
                            bool smooth) {
    std::vector<Lake> lakes;
    if (with_lakes && request.lakes > 0) lakes = carve_lakes(map, random, request.lakes, smooth);
    assets::Island island;
    island.header = island_header(request, map.width, map.height);
    TilePlacer placer(map.width, map.height, request.number);
    lay_coast(map, placer, random);
    place_features(request, map, lakes, placer, random);
    Ground ground = plant_forest(request, map, placer, random);
    lay_ground(request.ground, ground, map.width, map.height, request.climate, random);
    place_ground(ground, placer, random);
    island.layers.push_back(std::move(placer.tiles));
    return island;
}

assets::Island make_island(const ShapeRequest& request) {
    const std::int32_t width = clamp_side(request.width);
    const std::int32_t height = clamp_side(request.height);
    Random random;
    random.seed(request.seed, kShapeStream + request.number);
    // An outline that settled smooth saves the lakes a look at every tile.
    bool smooth = false;
    std::optional<LandMap> outline = draw_outline(request, width, height, random, &smooth);
    const bool from_attempt = outline.has_value();
    LandMap map = from_attempt ? std::move(*outline) : fallback_rectangle(width, height);
    return shape_island(request, std::move(map), from_attempt, random, from_attempt && smooth);
}

}  // namespace tavro::sim::shapes
