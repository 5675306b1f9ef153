/*
 * Lays out a whole world from its settings: player starts, islands, climates, templates and the
 * counts of resources. One planner object runs fixed steps over a shared list of placed islands,
 * and each step reads what the earlier ones left there. Nearly all choices come from one random
 * stream, so the number and order of draws are part of the result, and shortcuts that skip
 * hopeless tries still make the draws of those tries. Placement goes through one test for margin,
 * gap and starts, backed by a cell index and by remembered answers about which sizes still have
 * room.
 */
#include "sim/generation/world_planner.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <numeric>

#include "halvkit/core/integer_sqrt.h"
#include "sim/generation/planner_steps.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace planner {

namespace {

constexpr std::int32_t kMinWorldSide = 200;
constexpr std::int32_t kMaxWorldSide = 4000;
constexpr std::uint32_t kMostPlayers = 12;
constexpr std::size_t kMostIslands = 250;
// Tiles kept free at each edge of the world. The 40 and 39 in the placement loops follow from it:
// two margins, and two margins less one for a count that includes both ends.
constexpr std::int32_t kMargin = 20;
constexpr std::int32_t kStartClearance = 5;
constexpr std::int32_t kHomeReach = 90;
// The least side of an island the planner tries: own sides shrink to 16 at
// the least, the template classes are larger.
constexpr std::int64_t kLeastSide = 16;

// Both streams start from the same seed and differ only in this increment, which stays different
// after the shift by one. That keeps the shuffle of the starts apart from the draws of the layout.
constexpr std::uint64_t kPlannerIncrement = 0xae03a143;
constexpr std::uint64_t kShuffleIncrement = 0xae03a145;

// The longest side each class may have, classes 0 to 3. Anything longer is class 4, so 32 is class
// 0, 33 is class 1 and 76 is class 4.
constexpr std::array<std::int32_t, 4> kClassLimits = {32, 42, 55, 75};

// Template classes drawn per island size: small, mixed, large.
constexpr std::array<std::array<std::uint32_t, 5>, 3> kClassWeights = {{
    {35, 30, 20, 15, 0},
    {26, 23, 25, 26, 3},
    {10, 15, 25, 40, 10},
}};
// In a world with fewer tiles than this, the mixed sizes draw no class 4. A world of 590 x 590 has
// 348,100 tiles and falls below it, one of 600 x 600 does not.
constexpr std::uint32_t kGiantClassArea = 350000;

// Where players who start together stand round the centre.
constexpr std::array<Point, 8> kTogether = {Point{0, 0}, Point{0, -7}, Point{-5, 5},  Point{-4, -1},
                                            Point{5, 4}, Point{6, -5}, Point{-7, -6}, Point{2, 8}};

// The plan's resources per level (0 to 3).
constexpr std::array<std::uint16_t, 4> kBigIron = {6, 5, 4, 2};
constexpr std::array<std::uint16_t, 4> kSmallIron = {8, 8, 7, 9};
constexpr std::array<std::uint16_t, 4> kGold = {3, 2, 2, 2};
constexpr std::array<std::array<std::uint16_t, 6>, 4> kCropCounts = {{
    {5, 5, 3, 5, 4, 5},
    {4, 4, 3, 4, 3, 4},
    {3, 3, 2, 3, 2, 3},
    {3, 2, 2, 3, 2, 2},
}};
constexpr std::array<std::uint16_t, 4> kTreasures = {10, 8, 6, 4};

constexpr std::uint32_t kOreMountainId = 22401;
constexpr std::uint32_t kGoldId = 22405;
constexpr std::array<std::uint32_t, 6> kCropIds = {21336, 21342, 21340, 21332, 21344, 21338};
constexpr std::uint32_t kTreasureId = 20533;

constexpr std::uint8_t kHomeFlag = 2;
constexpr std::uint8_t kOwnFlag = 4;

// Villages for every 18 islands. Callers multiply by the number of islands, add 9 and divide by
// 18, which rounds to the nearest whole village.
std::uint32_t villages_per_18(WorldSettings::Amount amount) {
    switch (amount) {
        case WorldSettings::Amount::few:
            return 2;
        case WorldSettings::Amount::normal:
            return 4;
        case WorldSettings::Amount::many:
            return 7;
        default:
            return 0;
    }
}

std::int64_t squared_distance(Point a, Point b) {
    const std::int64_t dx = std::int64_t{a.x} - b.x;
    const std::int64_t dy = std::int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

// With fewer than two points there is no pair and the largest 64-bit number comes back, so callers
// ask only when there are at least two.
std::int64_t smallest_squared_distance(const std::vector<Point>& points) {
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            smallest = std::min(smallest, squared_distance(points[i], points[j]));
        }
    }
    return smallest;
}

// Halves are rounded down, so an island 33 wide has its centre 16 tiles from its left edge. Bands
// and reach are both judged by this point.
Point centre_of(const Planned& island) {
    return Point{island.x + island.w / 2, island.y + island.h / 2};
}

std::int64_t box(const Dims& dims) {
    return std::int64_t{dims.w} * dims.h;
}

// 0, -1, +1, -2, +2, ...: the i-th turn away from a preferred direction.
std::int32_t turn(std::int32_t i) {
    // For i of 1, 2, 3, 4 this gives -1, 1, -2, 2. The first 33 values therefore span -16 to 16, a
    // quarter turn to either side.
    return i % 2 == 1 ? -(i + 1) / 2 : i / 2;
}

}  // namespace

namespace {

// The quarter wave unfolded into a whole turn once: the placement loops ask
// for sines thousands of times a plan.
constexpr std::array<std::int32_t, 64> kWholeTurn = [] {
    // A whole turn has 64 steps and `kSine` holds steps 0 to 16. The second quarter reads it
    // backwards, and the lower half repeats both with the sign changed: step 20 uses entry 12,
    // step 40 the negative of entry 8, step 60 the negative of entry 4.
    std::array<std::int32_t, 64> turn{};
    for (std::size_t i = 0; i < turn.size(); ++i) {
        if (i <= 16) {
            turn[i] = kSine[i];
        } else if (i <= 32) {
            turn[i] = kSine[32 - i];
        } else if (i <= 48) {
            turn[i] = -kSine[i - 32];
        } else {
            turn[i] = -kSine[64 - i];
        }
    }
    return turn;
}();

}  // namespace

std::int32_t sine(std::int32_t direction) {
    // The mask wraps any direction into 0 to 63, negative ones too: -1 becomes 63. Callers divide
    // by 10000 after multiplying by the result.
    return kWholeTurn[static_cast<std::size_t>(direction & 63)];
}

std::int32_t cosine(std::int32_t direction) {
    // The cosine is the sine a quarter turn, or 16 steps, further on.
    return sine((direction + 16) & 63);
}

std::uint8_t size_class_of(std::int32_t side) {
    // The class is the number of limits the side exceeds: for a side of 50 the limits 32 and 42
    // are smaller, which gives class 2.
    return static_cast<std::uint8_t>(std::count_if(kClassLimits.begin(), kClassLimits.end(),
                                                   [&](std::int32_t limit) { return limit < side; }));
}

// --- The placed islands -------------------------------------------------------

void PlacedIslands::cover(std::int32_t width, std::int32_t height) {
    // At most 64 cells a side: a world of 4,000 tiles has 63-tile cells,
    // small worlds 32-tile ones, about an island of the middle classes. Any
    // side is taken, also those the planner refuses later.
    const std::int64_t side = std::max<std::int64_t>({width, height, 1});
    const std::int64_t cell = std::max<std::int64_t>(32, (side + 63) / 64);
    const auto cells_along = [&](std::int64_t tiles) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>((tiles + cell - 1) / cell, 1, 64));
    };
    cell_ = static_cast<std::int32_t>(cell);
    columns_ = cells_along(width);
    rows_ = cells_along(height);
    // A head of -1 marks an empty cell and also ends each chain. The grid is rebuilt from the
    // islands already held, so the world may be covered again at any time.
    heads_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), -1);
    entries_.clear();
    for (std::size_t i = 0; i < islands_.size(); ++i) index(static_cast<std::uint32_t>(i));
}

// Replaces the whole list and rebuilds the row order and the cell chains from it. The raised
// counter tells `room_for` that everything it remembers is out of date, since islands may have
// gone as well as come.
PlacedIslands& PlacedIslands::operator=(std::vector<Planned> islands) {
    islands_ = std::move(islands);
    ++replaced_;
    by_row_.resize(islands_.size());
    std::iota(by_row_.begin(), by_row_.end(), std::uint32_t{0});
    std::stable_sort(by_row_.begin(), by_row_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return islands_[a].y < islands_[b].y; });
    std::fill(heads_.begin(), heads_.end(), -1);
    entries_.clear();
    for (std::size_t i = 0; i < islands_.size(); ++i) index(static_cast<std::uint32_t>(i));
    return *this;
}

// Keeps the list, the row order and the cells in step. Later code may change an island's climate
// or flags in place, but a changed position or size would leave the row order and the cells
// pointing at the old one.
void PlacedIslands::push_back(const Planned& island) {
    islands_.push_back(island);
    ++added_;
    // The upper bound puts the new island behind those with the same y, the same order that the
    // stable sort of a full replacement gives.
    const auto at = std::upper_bound(by_row_.begin(), by_row_.end(), island.y,
                                     [&](std::int32_t y, std::uint32_t i) { return y < islands_[i].y; });
    by_row_.insert(at, static_cast<std::uint32_t>(islands_.size() - 1));
    index(static_cast<std::uint32_t>(islands_.size() - 1));
}

// The cells of the tiles `from` to `to` (either way round); tiles outside the
// world fall to its edge cells, which keeps every overlap in a shared cell.
PlacedIslands::Span PlacedIslands::columns_of(std::int64_t from, std::int64_t to) const {
    const auto cell = [&](std::int64_t tile) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(tile / cell_, 0, columns_ - 1));
    };
    return Span{cell(std::min(from, to)), cell(std::max(from, to))};
}

PlacedIslands::Span PlacedIslands::rows_of(std::int64_t from, std::int64_t to) const {
    const auto cell = [&](std::int64_t tile) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(tile / cell_, 0, rows_ - 1));
    };
    return Span{cell(std::min(from, to)), cell(std::max(from, to))};
}

// Enters the island into each cell its box touches. Until the grid has been laid there are no
// cells and nothing happens; `cover` then enters the islands held so far.
void PlacedIslands::index(std::uint32_t island) {
    if (heads_.empty()) return;
    const Planned& p = islands_[island];
    const Span columns = columns_of(p.x, std::int64_t{p.x} + p.w - 1);
    const Span rows = rows_of(p.y, std::int64_t{p.y} + p.h - 1);
    for (std::int32_t row = rows.first; row <= rows.last; ++row) {
        for (std::int32_t column = columns.first; column <= columns.last; ++column) {
            std::int32_t& head = heads_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                                        static_cast<std::size_t>(column)];
            // The chains are linked through positions in one vector: the new entry points at the
            // old head and becomes the head itself. An island that touches four cells has four
            // entries.
            entries_.push_back(Entry{island, head});
            head = static_cast<std::int32_t>(entries_.size() - 1);
        }
    }
}

// Below this many placed islands a try tests each of them.
constexpr std::size_t kIndexedIslands = 32;

// True when an island lies closer than `gap` free tiles on both axes at once. With a gap of 8, a
// box ending before x 70 is near an island that starts at 77 but not one that starts at 78.
bool PlacedIslands::any_within(const Rect& rect, std::int64_t gap) const {
    const std::int64_t x = rect.x;
    const std::int64_t y = rect.y;
    const std::int64_t right = x + rect.w;
    const std::int64_t bottom = y + rect.h;
    const auto near = [&](const Planned& p) {
        return right + gap > p.x && std::int64_t{p.x} + p.w + gap > x && bottom + gap > p.y &&
               std::int64_t{p.y} + p.h + gap > y;
    };
    // The island that blocked the last try often blocks the next one as well. The remembered
    // position is only a guess, checked against the size and tested anew, so it changes the speed
    // and not the answer.
    if (last_near_ < islands_.size() && near(islands_[last_near_])) return true;
    const auto found = [&](const Planned& p) {
        if (!near(p)) return false;
        // The position is worked out from the address, so `found` has to be given elements of
        // `islands_` itself and not copies.
        last_near_ = static_cast<std::uint32_t>(&p - islands_.data());
        return true;
    };
    // Among few islands, testing each costs less than finding the cells of
    // the try (the small worlds' plans hold a few dozen).
    if (heads_.empty() || islands_.size() < kIndexedIslands)
        return std::any_of(islands_.begin(), islands_.end(), found);
    // Islands are entered only in the cells of their own tiles, so the search widens the box by
    // the gap on each side. Without that, an island just across a cell border would be missed.
    const Span columns = columns_of(x - gap, right + gap - 1);
    const Span rows = rows_of(y - gap, bottom + gap - 1);
    const std::size_t cells = static_cast<std::size_t>(columns.last - columns.first + 1) *
                              static_cast<std::size_t>(rows.last - rows.first + 1);
    // A try as large as the world tests every island once instead.
    if (cells >= islands_.size()) return std::any_of(islands_.begin(), islands_.end(), found);
    for (std::int32_t row = rows.first; row <= rows.last; ++row) {
        for (std::int32_t column = columns.first; column <= columns.last; ++column) {
            // An island that spans several cells may be tested more than once on this walk, which
            // costs time but cannot change the result.
            for (std::int32_t e = heads_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                                         static_cast<std::size_t>(column)];
                 e >= 0; e = entries_[static_cast<std::size_t>(e)].next) {
                if (found(islands_[entries_[static_cast<std::size_t>(e)].island])) return true;
            }
        }
    }
    return false;
}

// --- The planner --------------------------------------------------------------

Planner::Planner(const WorldSettings& given, const std::vector<TemplateInfo>& template_list,
                 std::vector<std::string>* warning_list)
    : settings(given), landscape(given.landscape), templates(&template_list), warnings(warning_list) {
    // `settings` is the planner's own copy, whose sides `size_own_islands` may enlarge, while
    // `landscape` keeps the values as they were given for the finished plan.
    random.seed(settings.seed, kPlannerIncrement >> 1);
    planned.cover(width(), height());
}

hc::Result<WorldPlan> Planner::run() {
    // The checks come before any step because the later arithmetic leans on them: starts are
    // divided among at least one player, and the number of tiles has to fit 32 bits.
    if (auto refusal = refuse()) return std::move(*refusal);
    // The order of the steps matters. Sides are settled before the island target and the reach are
    // worked out from them, and starts are known before any island must keep clear of them. Homes
    // and locals get their climates before these are balanced, while islands placed afterwards
    // stay undecided until `decide_climates`. Templates come last because they are picked by
    // climate and class.
    size_own_islands();
    island_target();
    place_starts();
    place_homes();
    place_locals();
    band_climates();
    balance_climates();
    if (own()) {
        place_land();
    } else {
        fill_with_templates();
    }
    own_villages_and_volcanoes();
    decide_climates();
    choose_templates();
    return finish();
}

// --- The small operations ---------------------------------------------------

void Planner::warn(std::vector<std::string>* list, std::string text) {
    // Without a list the warning is dropped, so callers need no test of their own.
    if (list != nullptr) list->push_back(std::move(text));
}

bool Planner::own() const {
    return settings.island_shapes == IslandShapes::own;
}

std::int32_t Planner::width() const {
    return static_cast<std::int32_t>(settings.width);
}

std::int32_t Planner::height() const {
    return static_cast<std::int32_t>(settings.height);
}

// The area of bounding boxes to place, not of land itself: the land share, held to 5 to 45 per
// cent, is divided by the thousandths of a box that count as land. A world of 1000 x 1000 with 20
// per cent land and a fill of 500 needs 400,000 tiles of boxes.
std::uint64_t Planner::land_wanted() const {
    const std::uint32_t area = settings.width * settings.height;
    const std::uint64_t land = std::clamp<std::uint8_t>(settings.landscape.land, 5, 45);
    return std::uint64_t{area} * land / 100 * 1000 / settings.landscape.fill();
}

// Free tiles between any two islands. Only islands of their own shape follow the setting;
// templates keep 8.
std::int32_t Planner::gap() const {
    if (!own()) return 8;
    switch (settings.landscape.gap) {
        case WorldSettings::Landscape::Gap::narrow:
            return 4;
        case WorldSettings::Landscape::Gap::wide:
            return 20;
        default:
            return 8;
    }
}

// Shrinking stops at two thirds of the smallest wanted side and never goes below 16: a least side
// of 60 may shrink to 40, one of 20 only to 16.
std::int32_t Planner::shrink_limit() const {
    return std::max<std::int32_t>(16, 2 * settings.landscape.min_side / 3);
}

// Takes a quarter off both sides and sorts the result into its class again, so 70 x 50 becomes 52
// x 37. The sides are already changed when false comes back, so a caller that still needs the old
// size must keep a copy.
bool Planner::shrink_own(Dims& dims, std::int32_t limit) const {
    dims.w = dims.w * 3 / 4;
    dims.h = dims.h * 3 / 4;
    if (std::min(dims.w, dims.h) < limit) return false;
    dims.size_class = size_class_of(std::max(dims.w, dims.h));
    return true;
}

// The class is not checked against the tables. Callers draw it from 0 to 4 and stop at 0 before
// they take one off.
Dims Planner::class_dims(std::uint8_t size_class) const {
    return Dims{templates::kClassWidth[size_class], templates::kClassHeight[size_class], size_class};
}

// One weighted draw. With the mixed weights 26, 23, 25, 26, 3 the total is 103, and a draw of 50
// passes the sums 26 and 49 and stops at 74, which is class 2.
std::uint8_t Planner::draw_template_class(bool local) {
    const std::size_t row = settings.island_sizes == IslandSizes::small   ? 0
                            : settings.island_sizes == IslandSizes::large ? 2
                                                                          : 1;
    std::array<std::uint32_t, 5> weights = kClassWeights[row];
    if (row == 1 && settings.width * settings.height < kGiantClassArea) weights[4] = 0;
    // Islands near a start get no class 4. Its weight moves to class 3, so the total and with it
    // the range of the draw stay the same.
    if (local) {
        weights[3] += weights[4];
        weights[4] = 0;
    }
    const std::uint32_t total = std::accumulate(weights.begin(), weights.end(), std::uint32_t{0});
    const std::uint32_t u = random.below(total);
    std::uint32_t sum = 0;
    for (std::uint8_t size_class = 0; size_class < 5; ++size_class) {
        sum += weights[size_class];
        if (u < sum) return size_class;
    }
    return 4;
}

// A wish rather than a promise, with 10 as the upper limit: many volcanoes for 6 players would be
// 12 and become 10. With few, even a single player gets one.
std::uint32_t Planner::volcano_target() const {
    const std::uint32_t players = settings.players;
    std::uint32_t wanted = 0;
    switch (settings.volcano_islands) {
        case WorldSettings::Amount::few:
            wanted = std::max<std::uint32_t>(players / 2, 1);
            break;
        case WorldSettings::Amount::normal:
            wanted = players;
            break;
        case WorldSettings::Amount::many:
            wanted = 2 * players;
            break;
        default:
            break;
    }
    return std::min<std::uint32_t>(10, wanted);
}

// Both borders are left out: at a height of 600 the middle band runs from row 201 to row 399.
// `band_climate` gives rows 200 and 400 to the outer bands, so the two agree.
bool Planner::in_middle(const Planned& island) const {
    const std::int64_t row = centre_of(island).y;
    return row > settings.height / 3 && row < 2 * settings.height / 3;
}

// Only an island in the middle band costs a draw. The outer thirds have a fixed climate, so where
// the islands lie changes how far the random stream moves on.
std::uint8_t Planner::band_climate(const Planned& island) {
    const std::int64_t row = centre_of(island).y;
    if (row <= settings.height / 3) return kNorth;
    if (row >= 2 * settings.height / 3) return kSouth;
    return static_cast<std::uint8_t>(random.next() & 1);
}

// Adds the island without testing the place, so callers ask `fits` first. The new island is the
// last in the list, which `place_homes` relies on to find its number.
void Planner::plan(const Rect& rect, std::uint8_t size_class, std::uint8_t climate, bool home,
                   bool own_shape) {
    Planned island;
    island.x = rect.x;
    island.y = rect.y;
    island.w = rect.w;
    island.h = rect.h;
    island.size_class = size_class;
    island.climate = climate;
    island.home = home ? 1 : 0;
    island.own = own_shape ? 1 : 0;
    planned.push_back(island);
}

Dims Planner::own_dims(std::int32_t side) {
    const bool long_outline = settings.landscape.outline == WorldSettings::Landscape::Outline::long_;
    // The other side in per cent of the given one: 34 to 53 for a long outline, otherwise 84 to
    // 116.
    const std::int64_t r = long_outline ? 34 + random.below(20) : 84 + random.below(33);
    std::int32_t other = 16;
    // Below 1600 the other side would come out under 16 tiles, so it stays at 16. Above that it is
    // capped by the largest allowed side or the given side, whichever is longer: at 110 per cent,
    // a side of 100 with a limit of 105 gives 105.
    if (r * side >= 1600) {
        const std::int32_t largest = std::min<std::int32_t>(settings.landscape.max_side, 1000);
        other = static_cast<std::int32_t>(std::min<std::int64_t>(std::max(largest, side), r * side / 100));
    }
    const bool across = (random.next() & 1) != 0;
    Dims dims{across ? other : side, across ? side : other, 0};
    dims.size_class = size_class_of(std::max(dims.w, dims.h));
    return dims;
}

Dims Planner::draw_dims() {
    if (!own()) return class_dims(draw_template_class(false));
    const auto& l = settings.landscape;
    // The longest side that leaves both margins free, and at least 16 even in a tiny world.
    const std::int64_t room = std::max<std::int32_t>(std::min(width(), height()), 56) - 40;
    const std::int64_t smallest = std::clamp<std::int32_t>(l.min_side, 16, 1000);
    const std::int64_t lo = std::min(smallest, room);
    std::int64_t hi = std::min<std::int32_t>(l.max_side, 1000);
    // Settings may name a least side above the greatest one. The least side then serves as both
    // ends, so the span below is not negative.
    if (lo > hi) hi = smallest;
    hi = std::min(hi, room);
    const std::int64_t d = hi - lo;
    const std::int64_t t = random.below(1001);
    std::int64_t side = 0;
    switch (l.spread) {
        case WorldSettings::Landscape::Spread::mixed:
            // The square favours small islands: from 20 to 100 tiles, a draw of 500 gives 40,
            // where the even spread gives 60.
            side = lo + d * t * t / 1000000;
            break;
        case WorldSettings::Landscape::Spread::giants:
            // One in seven a giant from the top fifth, the rest from the bottom third.
            side = random.below(7) == 0 ? hi - (d / 5) * t / 1000 : lo + (d / 3) * t / 1000;
            break;
        default:
            side = lo + d * t / 1000;
            break;
    }
    return own_dims(static_cast<std::int32_t>(side));
}

// The one test each placement has to pass: inside the margins, the gap kept to every placed
// island, and no start too close. `room_for`, `find_room` and `corner_full` answer for the same
// rules in another form, so a rule changed here must change there too.
bool Planner::fits(const Rect& rect) const {
    const std::int64_t x = rect.x;
    const std::int64_t y = rect.y;
    const std::int64_t right = x + rect.w;
    const std::int64_t bottom = y + rect.h;
    if (x < kMargin || y < kMargin || right > width() - kMargin || bottom > height() - kMargin) return false;
    if (planned.any_within(rect, gap())) return false;
    for (const Point& s : keep_clear) {
        // The steps from the start to the nearest column of the box, 0 if the start is level with
        // it. For columns 100 to 149, a start at 153 is 4 away and one at 154 is 5. The box is
        // refused only when both axes are below the clearance.
        const std::int64_t dx = std::max<std::int64_t>({0, x - s.x, s.x - (right - 1)});
        const std::int64_t dy = std::max<std::int64_t>({0, y - s.y, s.y - (bottom - 1)});
        if (std::max(dx, dy) < kStartClearance) return false;
    }
    return true;
}

// Tells whether any corner in the world would pass `fits` for this size. Callers skip hundreds of
// tries on a no, so the answer has to be exact: a wrong no would lose an island that random tries
// could have placed.
bool Planner::room_for(const Dims& dims) {
    RoomsSeen& seen = rooms_;
    // Each of these can open up room as well as close it, so all answers and marked blocks are
    // thrown away and the starts are marked afresh.
    if (seen.replaced != planned.replaced() || seen.width != width() || seen.height != height() ||
        seen.gap != gap() || seen.keep_clear != keep_clear) {
        seen.replaced = planned.replaced();
        seen.added = planned.added();
        seen.width = width();
        seen.height = height();
        seen.gap = gap();
        seen.keep_clear = keep_clear;
        seen.starts_by_row = keep_clear;
        std::stable_sort(seen.starts_by_row.begin(), seen.starts_by_row.end(),
                         [](const Point& a, const Point& b) { return a.y < b.y; });
        seen.rooms.clear();
        // Corners are grouped in blocks of 8, with one more block so that a corner on the far edge
        // still has one: a width of 200 gives 26 columns.
        seen.full_columns = std::max(width() >> 3, 0) + 1;
        seen.full.assign(static_cast<std::size_t>(seen.full_columns) *
                             static_cast<std::size_t>(std::max(height() >> 3, 0) + 1),
                         0);
        seen.marked = 0;
        for (const Point& s : keep_clear) {
            // The corners from which even a 16 x 16 island would come too close to the start. On
            // each axis they run from 19 before the start to 4 after it.
            mark_full(s.x - kLeastSide - kStartClearance + 2, s.x + kStartClearance - 1,
                      s.y - kLeastSide - kStartClearance + 2, s.y + kStartClearance - 1);
        }
    }
    if (seen.added != planned.added()) {
        seen.added = planned.added();
        // New islands only take room away. An earlier no therefore stays true, and only the
        // answers that found room are dropped.
        std::erase_if(seen.rooms, [](const Room& room) { return room.some; });
    }
    const std::int64_t g = gap();
    // Each island is marked once, and `marked` remembers how far this has come. An island at x
    // 100, 50 wide, with a gap of 8 rules out the corners from 77 to 157 for the least side.
    for (; seen.marked < planned.size(); ++seen.marked) {
        const Planned& p = planned[seen.marked];
        mark_full(p.x - g - kLeastSide + 1, std::int64_t{p.x} + p.w + g - 1, p.y - g - kLeastSide + 1,
                  std::int64_t{p.y} + p.h + g - 1);
    }
    // A larger island needs all the room a smaller one does.
    for (const Room& room : seen.rooms) {
        // A yes for one size covers sizes no larger on both sides, and a no covers sizes no
        // smaller on both. After a no for 40 x 30, a size of 50 x 30 is refused at once, while 30
        // x 40 needs a search of its own.
        if (room.some ? dims.w <= room.w && dims.h <= room.h : dims.w >= room.w && dims.h >= room.h)
            return room.some;
    }
    const bool some = find_room(dims);
    seen.rooms.push_back(Room{dims.w, dims.h, some});
    return some;
}

// The blocks of 8 x 8 corners wholly inside the box x0 to x1, y0 to y1 are
// marked full.
void Planner::mark_full(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1) {
    RoomsSeen& seen = rooms_;
    const auto rows = static_cast<std::int64_t>(seen.full.size()) / seen.full_columns;
    // Start rounds up and end rounds down, so a block with even one corner outside the box stays
    // unmarked. Corners 77 to 157 mark blocks 10 to 18, which hold corners 80 to 151. An end below
    // 7 covers no whole block, and -1 makes the loop empty.
    const std::int64_t first_column = x0 <= 0 ? 0 : (x0 + 7) / 8;
    const std::int64_t last_column =
        std::min<std::int64_t>(x1 < 7 ? -1 : (x1 + 1) / 8 - 1, seen.full_columns - 1);
    const std::int64_t first_row = y0 <= 0 ? 0 : (y0 + 7) / 8;
    const std::int64_t last_row = std::min<std::int64_t>(y1 < 7 ? -1 : (y1 + 1) / 8 - 1, rows - 1);
    for (std::int64_t row = first_row; row <= last_row; ++row) {
        for (std::int64_t column = first_column; column <= last_column; ++column)
            seen.full[static_cast<std::size_t>(row * seen.full_columns + column)] = 1;
    }
}

// True proves that no island of at least 16 x 16 fits at this corner, while false proves nothing.
// The blocks are brought up to date by `room_for`, so that has to run after the last placement and
// before this.
bool Planner::corner_full(std::int32_t x, std::int32_t y) const {
    const RoomsSeen& seen = rooms_;
    if (x < 0 || y < 0 || x > width() || y > height()) return false;
    return seen.full[static_cast<std::size_t>((y >> 3) * seen.full_columns + (x >> 3))] != 0;
}

// The corners `fits` takes for an island of `dims` lie inside the margin and
// outside every island's box grown by the gap and the island's sides, and
// outside each start's square. The free corner of the least x, if there is
// one, has the margin's x or one just past a blocked stretch: only those
// columns need a look, each by its blocked stretches in y.
bool Planner::find_room(const Dims& dims) {
    const std::int64_t w = dims.w;
    const std::int64_t h = dims.h;
    const std::int64_t g = gap();
    const std::int64_t left = kMargin;
    const std::int64_t right = std::int64_t{width()} - kMargin - w;
    const std::int64_t top = kMargin;
    const std::int64_t bottom = std::int64_t{height()} - kMargin - h;
    // The island is too large for the space inside the margins, so there is no corner to look for.
    if (left > right || top > bottom) return false;
    blocked_.clear();
    const auto block = [&](const Blocked& b) {
        // Boxes that miss the range of allowed corners are left out, which spares the sweep below
        // from looking at them for each column.
        if (b.x0 <= b.x1 && b.y0 <= b.y1 && b.x1 >= left && b.x0 <= right && b.y1 >= top && b.y0 <= bottom)
            blocked_.push_back(b);
    };
    const auto start_block = [&](const Point& s) {
        return Blocked{s.x - w - kStartClearance + 2, s.x + kStartClearance - 1,
                       s.y - h - kStartClearance + 2, s.y + kStartClearance - 1};
    };
    // By their first row, so that a column's stretches come in order.
    const std::vector<Point>& starts_by_row = rooms_.starts_by_row;
    std::size_t next_start = 0;
    // Islands and starts are each sorted by row, and for one size of island that is also the order
    // of their blocked boxes. Merging the two lists leaves `blocked_` sorted by first row, which
    // the sweep needs to be able to stop early.
    for (const std::uint32_t i : planned.by_row()) {
        const Planned& p = planned[i];
        const Blocked island{p.x - g - w + 1, std::int64_t{p.x} + p.w + g - 1, p.y - g - h + 1,
                             std::int64_t{p.y} + p.h + g - 1};
        for (; next_start < starts_by_row.size(); ++next_start) {
            const Blocked start = start_block(starts_by_row[next_start]);
            if (start.y0 >= island.y0) break;
            block(start);
        }
        block(island);
    }
    for (; next_start < starts_by_row.size(); ++next_start) block(start_block(starts_by_row[next_start]));
    columns_.assign(1, left);
    for (const Blocked& b : blocked_) {
        if (b.x1 < right) columns_.push_back(b.x1 + 1);
    }
    // Goes down one column and pushes y past each stretch that covers it. With rows 20 to 100 and
    // stretches 10-50, 45-70 and 80-120, y moves to 51 and then 71. The next stretch begins at 80,
    // so row 71 is free.
    for (const std::int64_t x : columns_) {
        std::int64_t y = top;  // the first row not yet blocked
        for (const Blocked& b : blocked_) {
            if (b.x0 > x || x > b.x1) continue;
            // The stretches come by first row, so none of the later ones can cover y either and
            // the corner is free.
            if (b.y0 > y) break;
            y = std::max(y, b.y1 + 1);
            if (y > bottom) break;
        }
        if (y <= bottom) return true;
    }
    return false;
}

// Makes up to 240 tries to place an island round a point. A home goes through directions and
// distances in a fixed order and draws nothing, other islands draw both at random. On success the
// island is already in the list, with its climate undecided.
bool Planner::place_near(Point point, Dims dims, std::int32_t min_distance, std::int32_t max_distance,
                         bool home) {
    // The direction that looks most toward the world's centre.
    std::int32_t best = 0;
    // Compares 16 directions by how far each points toward the centre of the world. The first of
    // equal scores stays, so a point at the centre itself gets direction 0.
    std::int64_t best_score = std::numeric_limits<std::int64_t>::min();
    for (std::int32_t i = 0; i < 64; i += 4) {
        const std::int64_t score = std::int64_t{cosine(i)} * (width() / 2 - point.x) +
                                   std::int64_t{sine(i)} * (height() / 2 - point.y);
        if (score > best_score) {
            best_score = score;
            best = i;
        }
    }
    // With no room the tries are skipped, but the draws they would have made are still made, in
    // the same order. Later steps then see the same random stream as if each try had been tested.
    if (!room_for(dims)) {
        // The tries toward the centre draw nothing.
        for (std::int32_t attempt = 0; attempt < 240 && !home; ++attempt) {
            random.next();
            if (max_distance != min_distance)
                random.below(static_cast<std::uint32_t>(max_distance - min_distance + 1));
        }
        return false;
    }
    for (std::int32_t attempt = 0; attempt < 240; ++attempt) {
        std::int32_t a = 0;
        std::int64_t distance = 0;
        std::int64_t base = 0;
        if (home) {
            // Swings out from the best direction: 0, -4, +4, -8 and so on up to -32. Sixteen tries
            // go once round the point, and then the distance grows by 2.
            const std::int32_t k = (attempt / 2) % 8;
            a = (best + 4 * (attempt % 2 == 0 ? k : -(k + 1))) & 63;
            base = min_distance + 2 * (attempt / 16);
            // Adds half the island's extent in this direction, so `base` counts from the island's
            // edge and not from its centre. Straight to the side, where the cosine is 10000, an
            // island 70 wide is moved out by a further 35.
            distance = base + (std::int64_t{std::abs(cosine(a))} * dims.w +
                               std::int64_t{std::abs(sine(a))} * dims.h) /
                                  20000;
        } else {
            a = static_cast<std::int32_t>(random.next() % 64);
            distance = min_distance;
            if (max_distance != min_distance) {
                distance += random.below(static_cast<std::uint32_t>(max_distance - min_distance + 1));
            }
        }
        const Rect rect{static_cast<std::int32_t>(point.x - dims.w / 2 + cosine(a) * distance / 10000),
                        static_cast<std::int32_t>(point.y - dims.h / 2 + sine(a) * distance / 10000), dims.w,
                        dims.h};
        if (fits(rect)) {
            plan(rect, dims.size_class, kUndecided, home, own());
            return true;
        }
        if (home && base > max_distance) return false;
    }
    return false;
}

bool Planner::reaches(std::size_t start, const Planned& island) const {
    // Reach is measured to the centre of the island and includes the radius itself, the same rule
    // that `in_reach` in the generator uses.
    return squared_distance(centre_of(island), starts[start]) <= std::int64_t{reach} * reach;
}

std::vector<std::size_t> Planner::in_reach(std::size_t start) const {
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (reaches(start, planned[i])) near.push_back(i);
    }
    return near;
}

// Adds one island of the given climate within reach of a start. Apart from the draws for an own
// shape nothing is random: rings are searched from the outside in, and if all of them fail the
// island shrinks and the search begins again. `wide` allows every direction and also the other
// climate's band.
bool Planner::place_for_climate(std::size_t start, std::uint8_t climate, bool wide) {
    const auto& l = settings.landscape;
    Dims dims =
        own() ? own_dims(l.min_side < 51 ? std::min<std::int32_t>(std::max<std::int32_t>(l.max_side, 16), 50)
                                         : std::int32_t{l.min_side})
              : class_dims(2);
    const Point s = starts[start];
    const std::int64_t third = settings.height / 3;
    const std::int64_t two_thirds = 2 * settings.height / 3;
    // Rows grow toward the south, so direction 48, where the sine is lowest, points north and 16
    // points south. The 33 directions of a narrow search cover the half circle round it.
    const std::int32_t base = climate == kNorth ? 48 : 16;
    const std::int32_t directions = wide ? 64 : 33;
    for (;;) {
        // The centres a try may have: inside the margin and, unless wide,
        // off the other climate's band. Tries look round a ring of distance
        // d from the start, and a ring that passes by all of them is skipped.
        std::int64_t left = kMargin + dims.w / 2;
        std::int64_t right = std::int64_t{width()} - kMargin - dims.w + dims.w / 2;
        std::int64_t top = kMargin + dims.h / 2;
        std::int64_t bottom = std::int64_t{height()} - kMargin - dims.h + dims.h / 2;
        if (!wide && climate == kNorth) bottom = std::min(bottom, two_thirds - 1);
        if (!wide && climate == kSouth) top = std::max(top, third + 1);
        const auto square = [](std::int64_t v) { return v * v; };
        // The squared distances from the start to the nearest and the farthest point of the box of
        // allowed centres. A ring can only hit the box if its radius lies between the two, give or
        // take the rounding.
        const std::int64_t nearest = square(std::max<std::int64_t>({0, left - s.x, s.x - right})) +
                                     square(std::max<std::int64_t>({0, top - s.y, s.y - bottom}));
        const std::int64_t farthest = square(std::max(std::abs(left - s.x), std::abs(right - s.x))) +
                                      square(std::max(std::abs(top - s.y), std::abs(bottom - s.y)));
        // A ring's tries lie less than 2 tiles inside distance d (the sines
        // are rounded, the steps cut toward the start), never 1 beyond it.
        const auto ring_meets = [&](std::int64_t d) {
            return nearest <= square(d + 1) && (d < 3 || farthest >= square(d - 3));
        };
        const bool any = left <= right && top <= bottom && room_for(dims);
        // For a reach of 90 the rings run from 85 down to 22 in steps of 3. The outermost stays
        // inside the reach, so the new island counts for the start it was made for.
        for (std::int64_t d = reach * 95 / 100; any && d >= reach * 25 / 100; d -= 3) {
            if (!ring_meets(d)) continue;
            for (std::int32_t i = 0; i < directions; ++i) {
                const std::int32_t a = (base + turn(i)) & 63;
                const std::int64_t cx = s.x + d * cosine(a) / 10000;
                const std::int64_t cy = s.y + d * sine(a) / 10000;
                // Its own band or the middle band, never the other climate's.
                if (!wide && (climate == kNorth ? cy >= two_thirds : cy <= third)) continue;
                const Rect rect{static_cast<std::int32_t>(cx - dims.w / 2),
                                static_cast<std::int32_t>(cy - dims.h / 2), dims.w, dims.h};
                if (fits(rect)) {
                    plan(rect, dims.size_class, climate, false, own());
                    return true;
                }
            }
        }
        if (own()) {
            // A wide search is the last resort and may shrink to 30 tiles, even where the settings
            // would stop earlier.
            const std::int32_t limit = wide ? std::min(shrink_limit(), 30) : shrink_limit();
            if (!shrink_own(dims, limit)) return false;
        } else {
            if (dims.size_class == 0) return false;
            dims = class_dims(static_cast<std::uint8_t>(dims.size_class - 1));
        }
    }
}

// Places one island of its own shape at random and adds its box to `land`. Each size gets 300
// tries, then on request a grid search, and then the island shrinks until it falls below the
// limit.
bool Planner::place_anywhere(Dims dims, bool grid, std::int64_t& land) {
    // Keeps the bounds of the draws below positive. In a world 200 wide, an island of 50 draws
    // from 111 values, so x runs from 20 to 130 and the right edge stays within 180.
    while (dims.w + 40 < width() && dims.h + 40 < height()) {
        if (!room_for(dims)) {
            // The unused draws keep the random stream where 300 real tries would have left it.
            for (int attempt = 0; attempt < 300; ++attempt) {
                random.below(static_cast<std::uint32_t>(width() - dims.w - 39));
                random.below(static_cast<std::uint32_t>(height() - dims.h - 39));
            }
            if (!shrink_own(dims, shrink_limit())) return false;
            continue;
        }
        const bool least = dims.w >= kLeastSide && dims.h >= kLeastSide;
        for (int attempt = 0; attempt < 300; ++attempt) {
            const auto x = static_cast<std::int32_t>(
                kMargin + random.below(static_cast<std::uint32_t>(width() - dims.w - 39)));
            const auto y = static_cast<std::int32_t>(
                kMargin + random.below(static_cast<std::uint32_t>(height() - dims.h - 39)));
            // Most tries of a full world fall where not even the least
            // island fits.
            if (least && corner_full(x, y)) continue;
            const Rect rect{x, y, dims.w, dims.h};
            if (fits(rect)) {
                plan(rect, dims.size_class, kUndecided, false, true);
                land += box(dims);
                return true;
            }
        }
        if (grid && std::max(dims.w, dims.h) >= 100) {
            // A full world hides its last gaps from random tries.
            const std::int32_t step = std::max(std::min(dims.w, dims.h) / 6, 4);
            std::vector<Point> free;
            for (std::int32_t y = kMargin; y + dims.h <= height() - kMargin; y += step) {
                for (std::int32_t x = kMargin; x + dims.w <= width() - kMargin; x += step) {
                    if (fits(Rect{x, y, dims.w, dims.h})) free.push_back(Point{x, y});
                }
            }
            if (!free.empty()) {
                const Point at = free[random.below(static_cast<std::uint32_t>(free.size()))];
                plan(Rect{at.x, at.y, dims.w, dims.h}, dims.size_class, kUndecided, false, true);
                land += box(dims);
                return true;
            }
        }
        if (!shrink_own(dims, shrink_limit())) return false;
    }
    return false;
}

// From the ninth player on the offsets repeat, moved 3 tiles further out to the side. Player 10
// takes the offset -5, 5 of player 2 and stands at -8, 5 from the centre.
Point Planner::together_area(std::size_t player) const {
    const Point offset = kTogether[player % kTogether.size()];
    const auto further = static_cast<std::int32_t>(3 * (player / kTogether.size()));
    const Point centre = starts.empty() ? Point{width() / 2, height() / 2} : starts.front();
    return Point{centre.x + offset.x + (offset.x < 0 ? -further : further), centre.y + offset.y};
}

// An island may change its climate only if each start that reaches it keeps enough others of the
// present one. The climate is used as an index, so it has to be decided already.
bool Planner::switch_allowed(std::size_t island, const std::array<std::uint32_t, 2>& wanted) const {
    const std::uint8_t present = planned[island].climate;
    for (std::size_t t = 0; t < starts.size(); ++t) {
        if (reaches(t, planned[island]) && count_in_reach(t, present, island) < wanted[present]) return false;
    }
    return true;
}

std::uint32_t Planner::count_in_reach(std::size_t start, std::uint8_t climate, std::size_t without) const {
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (i != without && planned[i].climate == climate && reaches(start, planned[i])) ++count;
    }
    return count;
}

// --- The steps --------------------------------------------------------------

std::optional<hc::Error> Planner::refuse() const {
    if (settings.width < kMinWorldSide || settings.width > kMaxWorldSide || settings.height < kMinWorldSide ||
        settings.height > kMaxWorldSide) {
        return hc::Error{hc::ErrorKind::limit, "a world side of " + std::to_string(kMinWorldSide) + " to " +
                                                   std::to_string(kMaxWorldSide) + " tiles"};
    }
    if (settings.players == 0 || settings.players > kMostPlayers) {
        return hc::Error{hc::ErrorKind::limit, "1 to " + std::to_string(kMostPlayers) + " players"};
    }
    if (templates->empty())
        return hc::Error{hc::ErrorKind::not_found, "no island templates in the game directory"};
    return std::nullopt;
}

void Planner::size_own_islands() {
    if (!own()) return;
    auto& l = settings.landscape;
    // Both sides are brought into order here and written back only if the islands have to grow.
    const std::uint64_t lo = std::clamp<std::uint16_t>(l.min_side, 16, 1000);
    const std::uint64_t hi = std::min<std::uint64_t>(std::max<std::uint64_t>(l.max_side, lo), 1000);
    const std::uint64_t d = hi - lo;
    std::uint64_t sum = 0;
    std::uint64_t samples = 1001;
    // Works out the average box area by running through all 1001 outcomes of the draw in
    // `draw_dims`, so the formulas of the two have to stay alike. For giants each step counts one
    // giant and six small islands, hence the 7007 samples.
    for (std::uint64_t k = 0; k <= 1000; ++k) {
        switch (l.spread) {
            case WorldSettings::Landscape::Spread::mixed: {
                const std::uint64_t side = lo + d * k * k / 1000000;
                sum += side * side;
                break;
            }
            case WorldSettings::Landscape::Spread::giants: {
                const std::uint64_t giant = hi - k * (d / 5) / 1000;
                const std::uint64_t small = lo + k * (d / 3) / 1000;
                sum += giant * giant + 6 * small * small;
                samples = 7007;
                break;
            }
            default: {
                const std::uint64_t side = lo + k * d / 1000;
                sum += side * side;
                break;
            }
        }
    }
    std::uint64_t mean = sum / samples;
    // A long outline has a second side of 34 to 53 per cent, about 44 on average.
    if (l.outline == WorldSettings::Landscape::Outline::long_) mean = mean * 44 / 100;
    const std::uint64_t islands = land_wanted() / std::max<std::uint64_t>(mean, 1);
    if (islands <= 150) return;
    // Too many islands for a world: make each larger instead.
    scale = static_cast<std::uint32_t>(hc::integer_sqrt(islands * 1000000 / 150));
    l.min_side = static_cast<std::uint16_t>(std::min<std::uint64_t>(lo * scale / 1000, 1000));
    l.max_side = static_cast<std::uint16_t>(std::min<std::uint64_t>(hi * scale / 1000, 1000));
}

void Planner::island_target() {
    std::uint64_t islands = 0;
    if (own()) {
        const std::uint64_t sides = std::uint64_t{settings.landscape.min_side} + settings.landscape.max_side;
        // The square of the middle side stands for the average island: sides of 40 and 80 give 60
        // x 60, or 3600 tiles.
        const std::uint64_t divisor = sides < 2 ? 1 : (sides / 2) * (sides / 2);
        islands = std::min<std::uint64_t>(land_wanted() / divisor, kMostIslands);
    } else {
        std::uint32_t per_cent = 100;
        if (settings.islands == WorldSettings::Amount::none ||
            settings.islands == WorldSettings::Amount::few) {
            per_cent = 70;
        } else if (settings.islands == WorldSettings::Amount::many) {
            per_cent = 135;
        }
        // One island for every 9500 tiles, rounded to the nearest: 1000 x 1000 tiles give 105, and
        // 74 at 70 per cent. The largest product, 135 * 4000 * 4000, still fits 32 unsigned bits.
        islands = (per_cent * settings.width * settings.height / 100 + 4750) / 9500;
    }
    // Even a small world aims at an island per player and two more.
    const std::uint64_t least = std::uint64_t{settings.players} + 2;
    target =
        static_cast<std::uint32_t>(islands < least ? least : std::min<std::uint64_t>(islands, kMostIslands));
}

void Planner::place_starts() {
    const std::int32_t w = width();
    const std::int32_t h = height();
    const std::uint32_t players = settings.players;
    starts.clear();
    if (players == 1 || settings.starts_together) {
        starts.push_back(Point{w / 2, h / 2});
        reach = kHomeReach;
    } else if (players <= 4) {
        // On an ellipse round the centre, turned to keep the points furthest apart.
        const std::int64_t rx = std::int64_t{w} * 36 / 100;
        const std::int64_t ry = std::int64_t{h} * 16 / 100;
        std::int64_t best = -1;
        // Turning by 64 / players steps brings the same set of points round again, so no more
        // turns need a look. The first of equally good turns is kept.
        for (std::uint32_t r = 0; r < 64 / players; ++r) {
            std::vector<Point> points;
            for (std::uint32_t k = 0; k < players; ++k) {
                const auto a = static_cast<std::int32_t>((64 * k / players + r) & 63);
                points.push_back(Point{static_cast<std::int32_t>(w / 2 + cosine(a) * rx / 10000),
                                       static_cast<std::int32_t>(h / 2 + sine(a) * ry / 10000)});
            }
            const std::int64_t smallest = smallest_squared_distance(points);
            if (smallest > best) {
                best = smallest;
                starts = std::move(points);
            }
        }
    } else {
        // A grid whose rows follow the world's proportions, every second full row staggered.
        const std::uint64_t s =
            hc::integer_sqrt(std::uint64_t{players} * settings.height * 100 / settings.width);
        const std::uint32_t rows =
            s >= 5 ? std::min<std::uint32_t>(static_cast<std::uint32_t>((s + 5) / 10), players) : 1;
        const std::uint32_t columns = (players + rows - 1) / rows;
        std::uint32_t left = players;
        for (std::uint32_t r = 0; left > 0; ++r) {
            const std::uint32_t n = std::min(columns, left);
            const auto y = static_cast<std::int32_t>(std::int64_t{h} * (2 * r + 1) / (2 * rows));
            for (std::uint32_t k = 0; k < n; ++k) {
                std::int64_t x = std::int64_t{w} * (2 * k + 1) / (2 * n);
                // A quarter of a column's width, which still leaves the last start of the row
                // inside the world.
                if (n == columns && r % 2 == 1) x += w / (4 * static_cast<std::int32_t>(columns));
                starts.push_back(Point{static_cast<std::int32_t>(x), y});
            }
            left -= n;
        }
    }
    if (starts.size() >= 2) {
        const auto d = static_cast<std::int64_t>(
            hc::integer_sqrt(static_cast<std::uint64_t>(smallest_squared_distance(starts))));
        // Starts closer than 117 tiles get a reach of 70, and 60 per cent of 117 is 70 as well, so
        // there is no jump. A distance of 200 gives 120. The upper limit of 140 grows with the
        // scale of enlarged islands.
        reach = d >= 117 ? static_cast<std::int32_t>(
                               std::min<std::int64_t>(140 * std::int64_t{scale} / 1000, 60 * d / 100))
                         : 70;
    }
    // -1 means that the start has no home island, and it stays if `place_homes` finds no room.
    homes.assign(starts.size(), -1);
    // Players who start together stand apart from the centre; no island may
    // cover any of them.
    keep_clear = starts;
    if (settings.starts_together) {
        // Begins at 1 because the first player stands on the centre itself, which is already in
        // the list.
        for (std::size_t k = 1; k < settings.players; ++k) keep_clear.push_back(together_area(k));
    }
}

void Planner::place_homes() {
    if (settings.starts_together) return;
    const auto& l = settings.landscape;
    Dims size;
    if (own()) {
        // The home aims at 70 tiles, or as near to that as the allowed sides let it come. The size
        // is drawn once and copied for each start, so all homes begin alike and shrink only where
        // room is short.
        const std::int32_t side = l.min_side >= 71
                                      ? std::int32_t{l.min_side}
                                      : std::min<std::int32_t>(std::max<std::int32_t>(l.max_side, 16), 70);
        size = own_dims(side);
    } else {
        size = class_dims(settings.island_sizes == IslandSizes::small ? 2 : 3);
    }
    for (std::size_t start = 0; start < starts.size(); ++start) {
        Dims dims = size;
        bool placed = false;
        for (;;) {
            if (place_near(starts[start], dims, 5, 19, true)) {
                placed = true;
                break;
            }
            if (own()) {
                if (!shrink_own(dims, shrink_limit())) break;
            } else {
                if (dims.size_class == 0) break;
                dims = class_dims(static_cast<std::uint8_t>(dims.size_class - 1));
            }
        }
        if (placed) {
            homes[start] = static_cast<std::int32_t>(planned.size() - 1);
        } else {
            warn(warnings, "no room for the home island of player " + std::to_string(start));
        }
    }
}

void Planner::place_locals() {
    if (settings.starts_together || starts.size() < 2) return;
    const std::size_t left = target > planned.size() ? target - planned.size() : 0;
    const std::size_t k = left / starts.size();
    // Half of each start's share of the missing islands, between 2 and 4. With a target of 50,
    // four starts and four homes the share is 11, which gives 4 islands each.
    const std::size_t per_start = k >= 4 ? std::min<std::size_t>(k / 2, 4) : 2;
    std::vector<Dims> sizes;
    for (std::size_t i = 0; i < per_start; ++i) {
        sizes.push_back(own() ? draw_dims() : class_dims(draw_template_class(true)));
    }
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const Dims& a, const Dims& b) { return box(a) > box(b); });
    const std::int32_t near = reach * 40 / 100;
    const std::int32_t far = reach * 90 / 100;
    // The largest size goes round all starts before the next one begins, so no start uses up the
    // room with its small islands first. A size that finds no place even when shrunk is dropped
    // without a warning.
    for (const Dims& size : sizes) {
        for (const Point& start : starts) {
            Dims dims = size;
            while (!place_near(start, dims, near, far, false)) {
                if (own()) {
                    if (!shrink_own(dims, shrink_limit())) break;
                } else {
                    if (dims.size_class == 0) break;
                    dims = class_dims(static_cast<std::uint8_t>(dims.size_class - 1));
                }
            }
        }
    }
}

void Planner::band_climates() {
    for (Planned& island : planned) island.climate = band_climate(island);
}

void Planner::balance_climates() {
    if (settings.starts_together) return;
    // Every start reaches one island of each climate.
    const std::array<std::uint32_t, 2> one_each = {1, 1};
    for (std::size_t start = 0; start < starts.size(); ++start) {
        for (const std::uint8_t climate : {kNorth, kSouth}) {
            // Each round takes the mildest remedy that works: switch an island of the middle band,
            // add one in the fitting band, switch any island, add one anywhere. The nearby islands
            // are gathered anew each time, since the last round may have changed or added one.
            for (;;) {
                const std::vector<std::size_t> near = in_reach(start);
                const auto have = std::count_if(near.begin(), near.end(),
                                                [&](std::size_t i) { return planned[i].climate == climate; });
                if (static_cast<std::uint32_t>(have) >= one_each[climate]) break;
                // Best: a middle island, which its coin could have given either climate.
                std::optional<std::size_t> chosen;
                for (const std::size_t i : near) {
                    const Planned& island = planned[i];
                    if (!in_middle(island) || island.climate == climate || !switch_allowed(i, one_each))
                        continue;
                    if (!chosen) {
                        chosen = i;
                        continue;
                    }
                    const Planned& best = planned[*chosen];
                    // Homes are switched only when nothing else will do, and among equals the
                    // larger class wins.
                    if ((!island.home && best.home) ||
                        (island.home == best.home && island.size_class > best.size_class)) {
                        chosen = i;
                    }
                }
                if (chosen) {
                    planned[*chosen].climate = climate;
                    continue;
                }
                if (place_for_climate(start, climate, false)) continue;
                std::optional<std::size_t> last_home;
                for (const std::size_t i : near) {
                    if (planned[i].climate == climate || !switch_allowed(i, one_each)) continue;
                    // The first island that is not a home is taken at once. A home is only
                    // remembered and used if the search ends without one.
                    if (!planned[i].home) {
                        chosen = i;
                        break;
                    }
                    last_home = i;
                }
                if (!chosen) chosen = last_home;
                if (chosen) {
                    planned[*chosen].climate = climate;
                    continue;
                }
                if (place_for_climate(start, climate, true)) continue;
                break;
            }
        }
    }
    // Then two of the north, at most one switch per start.
    const std::array<std::uint32_t, 2> two_north = {2, 1};
    for (std::size_t start = 0; start < starts.size(); ++start) {
        const std::vector<std::size_t> near = in_reach(start);
        const auto north = std::count_if(near.begin(), near.end(),
                                         [&](std::size_t i) { return planned[i].climate == kNorth; });
        if (north >= 2) continue;
        for (const std::size_t i : near) {
            if (in_middle(planned[i]) && planned[i].climate == kSouth && switch_allowed(i, two_north)) {
                planned[i].climate = kNorth;
                break;
            }
        }
    }
    // Checked after all switches and additions, so a warning describes the climates the starts
    // really end up with.
    for (std::size_t start = 0; start < starts.size(); ++start) {
        const std::vector<std::size_t> near = in_reach(start);
        for (const std::uint8_t climate : {kNorth, kSouth}) {
            if (std::none_of(near.begin(), near.end(),
                             [&](std::size_t i) { return planned[i].climate == climate; })) {
                warn(warnings, "start " + std::to_string(start) + " has no island of the " +
                                   (climate == kNorth ? "north" : "south") + " within reach");
            }
        }
    }
}

void Planner::place_land() {
    const auto wanted = static_cast<std::int64_t>(land_wanted());
    std::int64_t land = 0;
    for (const Planned& island : planned) land += std::int64_t{island.w} * island.h;
    // Draw enough islands for the land, then place the largest first.
    std::vector<Dims> drawn;
    std::int64_t drawn_land = land;
    // Planned and drawn islands together stop at 250, even if the land is not yet enough.
    while (drawn_land < wanted && planned.size() + drawn.size() <= kMostIslands - 1) {
        drawn.push_back(draw_dims());
        drawn_land += box(drawn.back());
    }
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const Dims& a, const Dims& b) { return box(a) > box(b); });
    for (const Dims& dims : drawn) {
        if (land >= wanted || planned.size() > kMostIslands - 1) break;
        place_anywhere(dims, true, land);
    }
    // Then fresh sizes into what is left, until 40 in a row find no room.
    int failures = 0;
    // Islands shrunk on the way leave the total short, and this loop makes up for it. A success
    // sets the count of failures back to 0, and without the limit a full world would never finish.
    while (land < wanted && planned.size() <= kMostIslands - 1 && failures < 40) {
        if (place_anywhere(draw_dims(), false, land)) {
            failures = 0;
        } else {
            ++failures;
        }
    }
    // Written as 10 to 9 to stay in whole numbers: a warning appears when less than nine tenths of
    // the wanted land was placed.
    if (10 * land < 9 * wanted) {
        const std::string share =
            std::to_string(land * 100 / std::max<std::int64_t>(wanted, 1)) + " % of the land";
        if (planned.size() < kMostIslands) {
            warn(warnings, "the map is full after " + std::to_string(planned.size()) + " islands, " + share);
        } else {
            warn(warnings, "a world has at most " + std::to_string(kMostIslands) + " islands, " + share +
                               "; larger islands fill more");
        }
    }
}

void Planner::fill_with_templates() {
    while (planned.size() < target) {
        bool placed = false;
        // Starts at the drawn class and goes down until an island fits. The counter is signed so
        // that it can pass below 0 and end the loop.
        for (std::int32_t size_class = draw_template_class(false); size_class >= 0 && !placed; --size_class) {
            const Dims dims = class_dims(static_cast<std::uint8_t>(size_class));
            if (dims.w + 40 >= width() || dims.h + 40 >= height()) continue;
            if (!room_for(dims)) {
                // As in the other placement loops, the draws of the skipped tries are still made.
                for (int attempt = 0; attempt < 400; ++attempt) {
                    random.below(static_cast<std::uint32_t>(width() - 40 - dims.w + 1));
                    random.below(static_cast<std::uint32_t>(height() - 40 - dims.h + 1));
                }
                continue;
            }
            for (int attempt = 0; attempt < 400; ++attempt) {
                const auto x = static_cast<std::int32_t>(
                    kMargin + random.below(static_cast<std::uint32_t>(width() - 40 - dims.w + 1)));
                const auto y = static_cast<std::int32_t>(
                    kMargin + random.below(static_cast<std::uint32_t>(height() - 40 - dims.h + 1)));
                const Rect rect{x, y, dims.w, dims.h};
                if (fits(rect)) {
                    plan(rect, dims.size_class, kUndecided, false, false);
                    placed = true;
                    break;
                }
            }
        }
        if (!placed) {
            warn(warnings, "the map is full after " + std::to_string(planned.size()) + " of " +
                               std::to_string(target) + " islands");
            return;
        }
    }
}

void Planner::own_villages_and_volcanoes() {
    if (!own()) return;
    // Draws without putting back: a chosen island leaves the candidates, so none is picked twice.
    // With too few candidates fewer islands are marked. The flag is passed as a member pointer, so
    // one routine serves both kinds.
    const auto pick = [&](std::size_t count, auto candidate, std::uint8_t Planned::*flag) {
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < planned.size(); ++i) {
            if (candidate(planned[i])) candidates.push_back(i);
        }
        for (std::size_t n = 0; n < count && !candidates.empty(); ++n) {
            const std::size_t j = random.below(static_cast<std::uint32_t>(candidates.size()));
            planned[candidates[j]].*flag = 1;
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(j));
        }
    };
    // At normal, 45 islands give (180 + 9) / 18, or 10 villages. They are chosen before the
    // volcanoes, whose candidates leave out islands with a village.
    const std::size_t villages = (villages_per_18(settings.villages) * planned.size() + 9) / 18;
    pick(
        villages, [](const Planned& p) { return p.own && !p.home && std::min(p.w, p.h) >= 40; },
        &Planned::village);
    pick(
        volcano_target(),
        [](const Planned& p) { return p.own && !p.home && !p.village && std::min(p.w, p.h) >= 24; },
        &Planned::volcano);
}

void Planner::decide_climates() {
    for (Planned& island : planned) {
        // Climates set while balancing are kept. Deciding them all again could take from a start
        // the one island of a climate it reaches.
        if (island.climate == kUndecided) island.climate = band_climate(island);
    }
}

void Planner::choose_templates() {
    std::vector<std::size_t> order(planned.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Homes choose first, while the templates rich in ore are still unused. The partition is
    // stable, so the rest keeps the order of placement.
    std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return planned[i].home != 0; });
    const std::uint32_t volcano_wanted = volcano_target();
    auto volcanoes = static_cast<std::uint32_t>(
        std::count_if(planned.begin(), planned.end(), [](const Planned& p) { return p.own && p.volcano; }));
    std::vector<bool> used(templates->size(), false);
    for (const std::size_t index : order) {
        Planned& island = planned[index];
        if (island.own || island.climate > kSouth || island.size_class > 4) continue;
        const std::uint16_t count = templates::kTemplateCount[island.climate][island.size_class];
        std::vector<std::size_t> matching;
        for (std::size_t j = 0; j < templates->size(); ++j) {
            const TemplateInfo& t = (*templates)[j];
            if (t.climate == island.climate && t.size_class == island.size_class &&
                (t.package || t.number < count)) {
                matching.push_back(j);
            }
        }
        if (matching.empty()) continue;
        // From the most wanted kind of template to any that matches.
        const auto accepts = [&](int pass, std::size_t j) {
            const TemplateInfo& t = (*templates)[j];
            const bool ore = t.large_mountains + t.small_mountains >= 1;
            const bool rich = t.large_mountains >= 1 && t.large_mountains + t.small_mountains >= 2;
            const bool volcano_ok = !t.volcano || volcanoes < volcano_wanted;
            switch (pass) {
                case 0:
                    return island.home && !used[j] && !t.volcano && rich;
                case 1:
                    return island.home && !used[j] && !t.volcano && ore;
                case 2:
                    return !used[j] && volcano_ok;
                case 3:
                    return volcano_ok;
                default:
                    return true;
            }
        };
        // Takes the first kind that offers anything and draws once from it. For an island that is
        // no home the first two lists are empty and cost no draw. The third pass avoids repeats,
        // the fourth allows them within the volcano limit, and the last takes any match.
        for (int pass = 0; pass < 5; ++pass) {
            std::vector<std::size_t> list;
            std::copy_if(matching.begin(), matching.end(), std::back_inserter(list),
                         [&](std::size_t j) { return accepts(pass, j); });
            if (list.empty()) continue;
            const std::size_t picked = list[random.below(static_cast<std::uint32_t>(list.size()))];
            const TemplateInfo& t = (*templates)[picked];
            island.template_number = static_cast<std::int16_t>(t.number);
            used[picked] = true;
            // Counted at once, so the islands that follow see the limit already used up.
            volcanoes += t.volcano ? 1 : 0;
            break;
        }
    }
}

WorldPlan Planner::finish() {
    WorldPlan result;
    assets::ScenarioPlan& plan = result.plan;
    std::vector<std::size_t> order(planned.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Islands are numbered by class, then by row, then by column, whatever order they were placed
    // in. With at most 250 of them the numbers fit a byte and stay clear of 255, which means no
    // home.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Planned& p = planned[a];
        const Planned& q = planned[b];
        if (p.size_class != q.size_class) return p.size_class < q.size_class;
        if (p.y != q.y) return p.y < q.y;
        return p.x < q.x;
    });
    std::vector<std::uint8_t> number_of(planned.size());
    std::uint32_t north = 0;
    std::uint32_t south = 0;
    for (std::size_t n = 0; n < order.size(); ++n) {
        const Planned& island = planned[order[n]];
        const auto number = static_cast<std::uint8_t>(n);
        // Leads from the position in the list of placed islands to the final number. The homes are
        // stored as positions and need this at the end.
        number_of[order[n]] = number;
        assets::ScenarioPlan::Island entry;
        entry.climate = island.climate;
        entry.size_class = island.size_class;
        entry.flags = static_cast<std::uint8_t>((island.home ? kHomeFlag : 0) | (island.own ? kOwnFlag : 0));
        entry.number = number;
        entry.template_number = static_cast<std::uint16_t>(island.template_number);
        entry.x = static_cast<std::uint32_t>(island.x);
        entry.y = static_cast<std::uint32_t>(island.y);
        plan.islands.push_back(entry);
        if (island.own) {
            result.own_islands.push_back(WorldPlan::OwnIsland{number, static_cast<std::uint16_t>(island.w),
                                                              static_cast<std::uint16_t>(island.h),
                                                              island.volcano, island.village});
        } else if (!island.home) {
            (island.climate == kNorth ? north : south) += 1;
        }
    }
    const std::uint32_t villages =
        static_cast<std::uint32_t>((villages_per_18(settings.villages) * planned.size() + 9) / 18);
    // Splits the villages by the share of north islands among the templates that are no homes,
    // rounded to the nearest: 10 villages with 3 north and 5 south give 4 here and 6 below. The
    // test for 0 avoids a division by zero when no such islands exist.
    plan.value_64 = north + south == 0 ? 0 : (villages * north + (north + south) / 2) / (north + south);
    plan.value_68 = villages - plan.value_64;
    plan.value_96 = 2;
    plan.value_104 = 1;
    plan.value_108 = 2;

    // The base is 25 for each player or 100 for every 18 islands, whichever is more: 4 players
    // with 36 islands give 200.
    const std::uint32_t base = std::max<std::uint32_t>(25 * std::uint32_t{settings.players},
                                                       static_cast<std::uint32_t>(planned.size() * 100 / 18));
    std::uint64_t ore_base = base;
    if (own()) {
        std::uint64_t land = 0;
        for (const Planned& island : planned) {
            land += std::uint64_t{settings.landscape.fill()} * static_cast<std::uint64_t>(island.w) *
                    static_cast<std::uint64_t>(island.h) / 1000;
        }
        // In a world of own shapes ore also follows the land: 91,000 tiles raise the base to 400.
        // The cap of 20,000 keeps the largest count, 9 per cent of it, at 1800 and so within 16
        // bits.
        ore_base = std::min<std::uint64_t>(std::max<std::uint64_t>(base, land * 50 / 11375), 20000);
    }
    const std::size_t level = std::min<std::uint8_t>(settings.level, 3);
    const auto count = [](std::uint64_t value, std::uint64_t of) {
        // A percentage rounded to the nearest and at least 1, so no resource drops out: 6 per cent
        // of 200 is 12.
        return static_cast<std::uint16_t>(std::max<std::uint64_t>(1, (value * of + 50) / 100));
    };
    plan.goods[0] = assets::PlanGood{kOreMountainId, count(kBigIron[level], ore_base), 0};
    plan.goods[1] = assets::PlanGood{kOreMountainId, count(kSmallIron[level], ore_base), 1};
    plan.goods[2] = assets::PlanGood{kGoldId, count(kGold[level], ore_base), 2};
    for (std::size_t crop = 0; crop < kCropIds.size(); ++crop) {
        // Crops and treasure count from the plain base, so more land alone does not add to them.
        plan.goods[4 + crop] = assets::PlanGood{kCropIds[crop], count(kCropCounts[level][crop], base), 0};
    }
    plan.goods[16] = assets::PlanGood{kTreasureId, count(kTreasures[level], base), 0};
    if (own()) {
        // The first four goods are scaled by `veins` in per cent: 12 at 150 becomes 18. The cap
        // guards the 16 bits.
        for (std::size_t entry = 0; entry < 4; ++entry) {
            auto& good = plan.goods[entry];
            good.extra = static_cast<std::uint16_t>(std::min<std::uint64_t>(
                (std::uint64_t{good.extra} * settings.landscape.veins + 50) / 100, 65535));
        }
    }
    // Comes after the scaling, so a number of gold islands set by hand is taken as it is.
    if (settings.gold_islands != 0) plan.goods[2].extra = settings.gold_islands;
    result.gold_islands = settings.gold_islands;

    result.together = settings.starts_together && settings.players >= 2 ? 1 : 0;
    result.island_shapes = static_cast<std::uint8_t>(settings.island_shapes);
    result.seed = settings.seed;
    result.landscape = landscape;
    plan.width = settings.width;
    plan.height = settings.height;

    // Players who start together get no home island and all share one reach.
    if (settings.starts_together) {
        for (std::size_t k = 0; k < settings.players; ++k) {
            const Point at = together_area(k);
            result.start_areas.push_back(StartArea{at.x, at.y, 255, reach});
        }
    } else {
        // Who starts where comes from a stream of its own.
        hc::Random shuffle;
        shuffle.seed(settings.seed, kShuffleIncrement >> 1);
        std::vector<std::size_t> order_of_starts(starts.size());
        std::iota(order_of_starts.begin(), order_of_starts.end(), std::size_t{0});
        // An even shuffle from the end down: each place swaps with one at or before it. With a
        // single start nothing is drawn.
        for (std::size_t i = order_of_starts.size(); i >= 2; --i) {
            const std::size_t j = shuffle.below(static_cast<std::uint32_t>(i));
            std::swap(order_of_starts[i - 1], order_of_starts[j]);
        }
        for (std::size_t k = 0; k < settings.players && k < order_of_starts.size(); ++k) {
            const std::size_t start = order_of_starts[k];
            const std::int32_t home = homes[start];
            result.start_areas.push_back(
                StartArea{starts[start].x, starts[start].y,
                          home < 0 ? std::uint8_t{255} : number_of[static_cast<std::size_t>(home)], reach});
        }
    }
    return result;
}

}  // namespace planner

// The planner keeps pointers to the templates and the warnings and lives only for this call, so
// both need to last no longer than that. `warnings` may be null.
hc::Result<WorldPlan> plan_world(const WorldSettings& settings, const std::vector<TemplateInfo>& templates,
                                 std::vector<std::string>* warnings) {
    planner::Planner planner(settings, templates, warnings);
    return planner.run();
}

}  // namespace tavro::sim
