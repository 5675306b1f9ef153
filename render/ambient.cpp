/*
 * Runs the decorative life of the map: townsfolk walking from houses, sea creatures, jugglers at
 * buildings, and bird and surf sounds. tick works out which scheduled rounds fell due since the
 * last call and runs them in time order; each round may add figures to lists held in the Ambient
 * object. frame then turns those lists into drawable figures for one view and steps their
 * animations. Random choices come from streams keyed by seed and round number, so they don't
 * depend on how often tick is called. Call tick before frame when the world's time has moved, or
 * frame works from old lists.
 */
#include "render/ambient.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "halvkit/core/untraced.h"
#include "render/figure_placement.h"
#include "render/figure_sprites.h"
#include "render/land_figures.h"
#include "sim/world/tile_pos.h"
#include "sim/world/world.h"

namespace tavro::render {

namespace {

// Round periods are in game milliseconds, the unit of world.time_ms.
constexpr std::uint64_t kCityRoundPeriod = 10000;
constexpr std::uint64_t kSeaRoundPeriod = 5000;
constexpr std::uint64_t kJugglerRoundPeriod = 1000;
constexpr std::uint32_t kSeaBlock = 28;
// Side of the square searched for a walker's way. It is odd so that ten tiles lie on either side
// of the middle one, and walker_path subtracts that same 10, so the two must change together.
constexpr std::uint32_t kWindow = 21;
// Path costs in whole numbers: 90 to 64 is close to the square root of two, so a diagonal step
// costs about as much as its length.
constexpr std::uint32_t kStraightCost = 64;
constexpr std::uint32_t kDiagonalCost = 90;
constexpr std::uint32_t kUnreached = UINT32_MAX;
constexpr std::uint16_t kJugglerFigure = 70;
constexpr std::uint16_t kWhale = 101;
constexpr std::uint16_t kDolphin = 102;
constexpr std::uint64_t kEmitterLife = 10000;
constexpr std::uint32_t kBirdPeriod = 32000;
constexpr std::uint32_t kSurfPeriod = 9000;
constexpr std::uint8_t kCreatureSheet = 9;
constexpr std::uint8_t kJugglerSheet = 10;
constexpr std::uint8_t kTownsfolkSheet = 3;

// Drawn with three random bits, so repeats set the odds: 102 comes up five times in eight, 101
// twice and 103 once. The length must stay eight to match the mask in sea_block.
constexpr std::array<std::uint16_t, 8> kSpecies = {102, 103, 102, 102, 101, 102, 101, 102};
// The x and y step for each direction 0 to 7; even directions are straight and odd ones diagonal.
constexpr std::array<std::array<std::int32_t, 2>, 8> kSteps = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
// Indexed by the four side bits gathered in sea_block: 1 for something at larger y, 2 at smaller
// x, 4 at smaller y, 8 at larger x. An entry is the direction to leave by plus one, 0 means a free
// choice and 255 no way out. Bits 2, for example, give 3, so direction 2, a step of (1, 0) away
// from the obstacle. The whale's entries lead to straight directions only.
constexpr std::array<std::uint8_t, 16> kWhaleWayOut = {0, 1, 3, 3, 5, 3, 5, 3, 7, 1, 1, 1, 7, 7, 5, 255};
// Same layout as the whale's table, but with diagonals: bits 3 (larger y and smaller x) give 2, so
// direction 1, a step of (1, -1).
constexpr std::array<std::uint8_t, 16> kSwimmerWayOut = {0, 1, 3, 2, 5, 3, 4, 3, 7, 8, 1, 1, 6, 7, 5, 255};

// Folds one value into a running hash. The result depends on the order of the values, so callers
// must keep theirs fixed to get the same streams and offsets again.
std::uint64_t combine(std::uint64_t h, std::uint64_t v) {
    return h ^ ((h >> 2) + v + (h << 6) + 0x9E3779B97F4A7C15ull);
}

// Spreads each input bit over the whole word, which matters because callers take remainders of the
// result. Every step can be undone, so two different inputs can't give the same output.
std::uint64_t fin(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return h;
}

// A cell's hash, mixed in 32 bits.
std::uint32_t cell_hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Multiplication binds tighter than xor, so each coordinate is scaled by its own odd constant
    // before the three are joined. Overflow wraps, as unsigned arithmetic does. The arguments are
    // not interchangeable.
    std::uint32_t h = a * 0x9E3779B1u ^ b * 0xC2B2AE3Du ^ c * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Packs a cell into one number: island above bit 32, y in bits 16 to 31, x in the low 16. Island
// 2, x 5, y 3 gives 8590131205. x and y must be below 65536 or the fields run together;
// juggler_frame takes the key apart again by the same layout.
std::uint64_t cell_key(std::uint64_t island, std::uint64_t x, std::uint64_t y) {
    return island << 32 | y << 16 | x;
}

// Null stands for an empty cell, so callers must test the result before reading from it.
const assets::BuildingType* cell_type(const assets::BuildingTable& buildings, const sim::MapCell& cell) {
    if (cell.graphic == sim::MapCell::kEmpty) return nullptr;
    return sim::type_of_graphic(buildings, cell.graphic);
}

// A view without a player sees every island. A player number past the end of the explored list
// counts as not having found the island.
bool discovered(const sim::WorldIsland& island, std::uint8_t player) {
    return player == sim::kNoPlayer || (player < island.explored.size() && island.explored[player]);
}

bool in_view(const AmbientView& view, double x, double y) {
    return x >= view.min_x && x <= view.max_x && y >= view.min_y && y <= view.max_y;
}

// Moves an animation on by the game time since it was last drawn.
void catch_up(AnimState& state, std::uint64_t& animated_until, const assets::FigureType* type,
              std::uint64_t now) {
    // Also keeps the subtraction below from wrapping when the time has gone back.
    if (animated_until >= now) return;
    // A figure that was long out of sight is brought up to date in one step, whose length is
    // capped at what 32 bits hold.
    const auto dt = static_cast<std::uint32_t>(std::min<std::uint64_t>(now - animated_until, UINT32_MAX));
    if (type != nullptr) advance_animation(state, *type, dt);
    // The time moves on even without a type, so the gap isn't played back later.
    animated_until = now;
}

// Adds in 64 bits and stops at the 32-bit maximum, so a walker's arrival times can't wrap and run
// backwards.
std::uint32_t held_sum(std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(a + b, UINT32_MAX));
}

// The rounds k of a schedule (offset + k × period) that fall in (previous,
// now], as [first, end); counted without forming a time past `now`, which may
// lie near the top of the range.
std::pair<std::uint64_t, std::uint64_t> rounds_between(std::uint64_t offset, std::uint64_t period,
                                                       std::uint64_t previous, std::uint64_t now) {
    if (now < offset) return {0, 0};
    // A round exactly at previous was run by the call before, hence the + 1. With offset 300,
    // period 1000, previous 1300 and now 3300 this gives first 2 and end 4: the rounds at 2300 and
    // 3300.
    const std::uint64_t first = previous < offset ? 0 : (previous - offset) / period + 1;
    return {first, (now - offset) / period + 1};
}

}  // namespace

// Picks the production kinds a walker may head for, each set with an equal share of the draws.
// walker_path compares them with the production_kind of the buildings it finds.
std::vector<std::uint32_t> walker_targets(std::uint32_t draw) {
    switch (draw % 4) {
        case 0:
            return {17, 22};
        case 1:
            return {7, 24};
        case 2:
            return {18, 19, 21};
        default:
            return {20, 23, 24};
    }
}

// Four figures for the kind of building walked to; send_walker takes one by a draw modulo four. A
// figure listed twice is twice as likely, as 97 is for kind 24. Kinds without a case get 96 every
// time.
std::array<std::uint16_t, 4> townsfolk_for(std::int32_t production_kind) {
    switch (production_kind) {
        case 7:
            return {95, 96, 99, 93};
        case 17:
            return {95, 94, 100, 93};
        case 18:
            return {94, 95, 96, 100};
        case 19:
            return {94, 97, 100, 93};
        case 20:
        case 21:
            return {94, 97, 96, 93};
        case 22:
            return {95, 96, 98, 97};
        case 23:
            return {96, 99, 97, 93};
        case 24:
            return {97, 94, 97, 96};
        default:
            return {96, 96, 96, 96};
    }
}

// Gives a fresh generator for one set of numbers. The first argument tells the users apart (1 city
// rounds, 2 sea rounds, 3 sounds), and the rest name the round. Equal arguments under the same
// seed give equal draws, whatever other rounds ran before.
halvkit::core::Random Ambient::stream(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                      std::uint64_t d) const {
    const std::uint64_t h = fin(combine(fin(combine(fin(combine(fin(combine(seed, a)), b)), c)), d));
    halvkit::core::Random r;
    r.seed(h, a);
    return r;
}

void Ambient::tick(const sim::World& world, const assets::BuildingTable& buildings,
                   const assets::FigureTable& figures) {
    const std::uint64_t now = world.time_ms;
    // On the first call, or when time has gone back, as it does when an earlier state is loaded,
    // the figures are dropped and the schedule starts from now. Rounds before this moment aren't
    // made up, and the early return means that this call adds no figures.
    if (!started || now < last_time) {
        started = true;
        last_time = now;
        sound_time = now;
        walkers.clear();
        busy_houses.clear();
        creatures.clear();
        jugglers.clear();
        return;
    }
    const std::uint64_t previous = last_time;
    last_time = now;
    // No time has passed, so no round can be due; the lists and lookups stay as they are.
    if (now == previous) return;
    // The ship and troop lookups describe the world as it was at an earlier tick. Clearing the
    // flags makes the first round that needs one rebuild it, so ticks without such a round don't
    // pay for it.
    ship_blocks_ready = false;
    troops_ready = false;
    collect_rounds(world, previous, now);
    // Rounds carry their own past time, but they all look at the world as it stands now.
    for (const Round& round : rounds_) {
        // Must come before the round: a walker that ended by then frees its house, which this
        // round may then choose again.
        retire(round.time);
        if (round.kind == 0) {
            city_round(world, buildings, figures, round.a, round.time, round.number);
        } else if (round.kind == 1) {
            sea_round(world, figures, round.time, round.number, round.a, round.b);
        } else {
            juggler_round(world, buildings, figures, round.time);
        }
    }
    // Figures may end after the last round but by now, including ones those rounds have just
    // added.
    retire(now);
}

// The city, sea and juggler rounds due in (previous, now], in time order;
// rounds of equal time in that order of kinds, blocks row by row.
void Ambient::collect_rounds(const sim::World& world, std::uint64_t previous, std::uint64_t now) {
    rounds_.clear();
    std::uint32_t order = 0;
    // Hashing in 1 here and 2 for the sea gives cities and sea blocks offsets that are unrelated
    // to each other.
    const std::uint64_t city_base = fin(combine(seed, 1));
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const sim::City& city = world.cities[i];
        const std::uint64_t key = std::uint64_t{city.island} * 256 + city.number;
        // Each city keeps its own place within the period, so the cities' path searches are spread
        // over time rather than falling in one tick.
        const std::uint64_t offset = fin(combine(city_base, key)) % kCityRoundPeriod;
        const auto [first, end] = rounds_between(offset, kCityRoundPeriod, previous, now);
        for (std::uint64_t k = first; k < end; ++k) {
            // The fields are time, order, kind, round number, and two values that depend on the
            // kind: here the city's index in world.cities and an unused 0. The index holds only
            // while the list is unchanged, which is enough as the rounds run in the same tick.
            rounds_.push_back(
                {offset + k * kCityRoundPeriod, order++, 0, k, static_cast<std::uint32_t>(i), 0});
        }
    }
    // The order number settles equal times, so the outcome is fully fixed although std::sort
    // doesn't keep equal elements in place.
    const auto by_time = [](const Round& a, const Round& b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    };
    // Cities were added one after another, each with its own run of times, so this stretch has to
    // be sorted. The sea and juggler stretches are built in order.
    std::sort(rounds_.begin(), rounds_.end(), by_time);
    const std::size_t cities_end = rounds_.size();
    // A sea period of zero turns the sea rounds off. An empty world has no blocks to visit.
    if (sea_period != 0 && world.width != 0 && world.height != 0) {
        // Rounds up so that a partial block at the edge counts: a width of 500 gives 527 / 28 = 18
        // blocks, which reach to 504.
        const std::uint32_t columns = (world.width + kSeaBlock - 1) / kSeaBlock;
        const std::uint32_t rows = (world.height + kSeaBlock - 1) / kSeaBlock;
        // The blocks' offsets depend only on the seed and the world's size.
        const std::uint64_t size = std::uint64_t{columns} << 32 | rows;
        // Columns and rows are packed into one number to notice a change of shape that keeps the
        // same block count.
        if (sea_blocks_size_ != size || sea_blocks_.size() != std::size_t{columns} * rows) {
            sea_blocks_.resize(std::size_t{columns} * rows);
            const std::uint64_t sea_base = fin(combine(seed, 2));
            for (std::uint32_t row = 0; row < rows; ++row) {
                for (std::uint32_t column = 0; column < columns; ++column) {
                    const std::uint32_t index = row * columns + column;
                    sea_blocks_[index] = {
                        static_cast<std::uint32_t>(
                            fin(combine(sea_base, std::uint64_t{row} * 65536 + column)) % kSeaRoundPeriod),
                        index};
                }
            }
            std::sort(sea_blocks_.begin(), sea_blocks_.end());
            sea_blocks_size_ = size;
        }
        // Round k of a block falls at its offset in period k. The blocks
        // sorted by offset give each period's rounds in time order at once,
        // rather than every block asked on every tick.
        for (std::uint64_t k = previous / kSeaRoundPeriod; k <= now / kSeaRoundPeriod; ++k) {
            const std::uint64_t start = k * kSeaRoundPeriod;
            // Offsets in (previous - start, now - start], of those below the period.
            const auto after = static_cast<std::uint32_t>(previous < start ? 0 : previous - start + 1);
            // With previous 4990 and now 5010, period 0 covers offsets 4991 to 4999 and period 1
            // covers 0 to 10, so no round is lost or run twice where periods meet.
            const auto upto = static_cast<std::uint32_t>(std::min(now - start, kSeaRoundPeriod - 1));
            // Happens when previous was the last millisecond of its period: after is then 5000,
            // past every offset.
            if (after > upto) continue;
            // Index 0 places the probe ahead of every block with the same offset, so none of them
            // is passed over.
            auto it = std::lower_bound(sea_blocks_.begin(), sea_blocks_.end(), SeaBlock{after, 0});
            for (; it != sea_blocks_.end() && it->offset <= upto; ++it) {
                rounds_.push_back(
                    {start + it->offset, order++, 1, k, it->index % columns, it->index / columns});
            }
        }
    }
    const std::size_t sea_end = rounds_.size();
    // Juggler rounds fall on whole seconds. The one at time 0 lies outside the interval, since
    // previous is at least 0.
    const auto [first, end] = rounds_between(0, kJugglerRoundPeriod, previous, now);
    for (std::uint64_t k = first; k < end; ++k) {
        rounds_.push_back({k * kJugglerRoundPeriod, order++, 2, k, 0, 0});
    }
    // Each kind's rounds are in order now; they go together by time, a kind
    // found earlier first at equal times.
    const auto cities = static_cast<std::ptrdiff_t>(cities_end);
    const auto seas = static_cast<std::ptrdiff_t>(sea_end);
    // Merging is needed only when both stretches hold something; otherwise the front part is in
    // order already.
    if (cities != 0 && seas != cities) {
        merged_.clear();
        std::merge(rounds_.begin(), rounds_.begin() + cities, rounds_.begin() + cities,
                   rounds_.begin() + seas, std::back_inserter(merged_), by_time);
        // Copied back rather than swapped, because the juggler rounds still stand behind this
        // stretch in rounds_ and a swap would lose them.
        std::copy(merged_.begin(), merged_.end(), rounds_.begin());
    }
    if (seas != 0 && static_cast<std::size_t>(seas) != rounds_.size()) {
        merged_.clear();
        std::merge(rounds_.begin(), rounds_.begin() + seas, rounds_.begin() + seas, rounds_.end(),
                   std::back_inserter(merged_), by_time);
        // This merge took in the whole list, so the buffers can trade places without a copy.
        rounds_.swap(merged_);
    }
}

// Runs before every round over every figure about, which is the same look at
// each for any input: untraced, as the fuzzer's tracing of its comparisons was
// a seventh of a drawing target's time. The figures kept stay in order.
HALVKIT_UNTRACED void Ambient::retire(std::uint64_t time) {
    Walker* const w = walkers.data();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < walkers.size(); ++i) {
        // The end is exclusive: a walker whose end equals this time has arrived and goes.
        if (w[i].end <= time) {
            // Without this the house would stay marked as busy and could send no further walker.
            busy_houses.erase(w[i].house);
            continue;
        }
        // A walker already in its place is left alone, since moving its vectors onto themselves
        // could lose their contents.
        if (kept != i) w[kept] = std::move(w[i]);
        ++kept;
    }
    walkers.erase(walkers.begin() + static_cast<std::ptrdiff_t>(kept), walkers.end());
    Creature* const c = creatures.data();
    kept = 0;
    for (std::size_t i = 0; i < creatures.size(); ++i) {
        if (c[i].end <= time) continue;
        if (kept != i) c[kept] = c[i];
        ++kept;
    }
    creatures.erase(creatures.begin() + static_cast<std::ptrdiff_t>(kept), creatures.end());
}

// Sends out walkers from one city. It first checks the size and peace of the city, then gathers
// its houses, then makes ten tries that share one random stream.
void Ambient::city_round(const sim::World& world, const assets::BuildingTable& buildings,
                         const assets::FigureTable& figures, std::size_t index, std::uint64_t time,
                         std::uint64_t round) {
    const sim::City& city = world.cities[index];
    if (city.island >= world.islands.size()) return;
    std::uint64_t residents = 0;
    // Starts at index 1, so residents of the first class don't count towards the 30.
    for (std::size_t c = 1; c < city.residents.size(); ++c) residents += city.residents[c];
    if (residents < 30) return;
    if (foreign_troops(world, city.island, city.owner)) return;
    houses_.clear();
    for (std::size_t i = 0; i < world.houses.size(); ++i) {
        const sim::House& house = world.houses[i];
        if (house.island == city.island && house.city == city.number)
            houses_.push_back(static_cast<std::uint32_t>(i));
    }
    if (houses_.empty()) return;
    const auto count = static_cast<std::uint32_t>(houses_.size());
    // Passed on by reference to send_walker, so every try goes on from where the one before
    // stopped drawing.
    halvkit::core::Random r = stream(1, std::uint64_t{city.island} * 256 + city.number, round, 0);
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Ties the number of walkers to the size of the city: with 108 houses a try passes about
        // one time in ten, so a round tries about one house. From 1087 houses on, every try
        // passes. The same house may be drawn more than once; send_walker turns down one that is
        // busy.
        if (r.below(1087) >= count) continue;
        const sim::House& house = world.houses[houses_[r.below(count)]];
        send_walker(world, buildings, figures, house, r, time);
    }
}

// Tells whether an island holds soldiers of anyone but the given owner. The first call in a tick
// sorts all soldiers by island, and later calls read that result.
bool Ambient::foreign_troops(const sim::World& world, std::uint16_t island, std::uint8_t owner) {
    if (!troops_ready) {
        troops.resize(world.islands.size());
        // The inner lists are emptied rather than replaced, so they keep their memory from tick to
        // tick.
        for (std::vector<std::uint8_t>& owners : troops) owners.clear();
        for (const sim::Soldier& soldier : world.soldiers) {
            // Negative positions must go before the division, which rounds towards zero and would
            // place a soldier just off the map in cell 0.
            if (soldier.owner == sim::kNoPlayer || soldier.x < 0 || soldier.y < 0) continue;
            const std::int64_t tx = soldier.x / sim::World::kFinePerCell;
            const std::int64_t ty = soldier.y / sim::World::kFinePerCell;
            if (tx >= world.width || ty >= world.height || soldier.owner >= world.players.size()) continue;
            const sim::PlayerKind kind = world.players[soldier.owner].kind;
            // Troops of other kinds of player don't keep the townsfolk at home.
            if (kind != sim::PlayerKind::human && kind != sim::PlayerKind::computer) continue;
            const std::uint16_t under =
                world.cell(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)).island;
            // Drops soldiers on cells whose island number has no entry, such as a cell that
            // belongs to no island.
            if (under >= troops.size()) continue;
            std::vector<std::uint8_t>& owners = troops[under];
            // Each owner is listed once per island, which keeps the lists as short as the number
            // of players.
            if (std::find(owners.begin(), owners.end(), soldier.owner) == owners.end())
                owners.push_back(soldier.owner);
        }
        troops_ready = true;
    }
    if (island >= troops.size()) return false;
    const std::vector<std::uint8_t>& owners = troops[island];
    return std::any_of(owners.begin(), owners.end(), [owner](std::uint8_t o) { return o != owner; });
}

// Tries to start one walk from a house, and adds nothing if the house is busy, no way is found or
// the figure is unusable. The order of the draws is part of the result: targets, least cost,
// figure, animation seed.
void Ambient::send_walker(const sim::World& world, const assets::BuildingTable& buildings,
                          const assets::FigureTable& figures, const sim::House& house,
                          halvkit::core::Random& r, std::uint64_t time) {
    const std::vector<std::uint32_t> targets = walker_targets(r.next());
    // The least cost runs from 320 to 768, or 5 to 12 straight steps, so walks aren't trivially
    // short and differ in length.
    const std::uint32_t min_cost = 320 + (r.next() % 8) * 64;
    const std::uint64_t key = cell_key(house.island, house.x, house.y);
    if (busy_houses.count(key) != 0) return;
    // Also rules out a house whose island is past the end of the list, so the indexing below has
    // to stay after it.
    if (walker_path(world, buildings, house, targets, min_cost) == nullptr) return;
    const sim::WorldIsland& island = world.islands[house.island];
    const TileXY last = path_.back();
    // The walk's last tile lies on the target building, and that building's kind decides who is
    // seen walking there.
    const assets::BuildingType* target = cell_type(buildings, island.map.cell(last.x, last.y));
    const std::int32_t kind = target != nullptr ? target->production_kind : 0;
    const std::array<std::uint16_t, 4> candidates =
        kind >= 7 && kind <= 24 ? townsfolk_for(kind) : std::array<std::uint16_t, 4>{96, 96, 96, 96};
    const std::uint16_t figure = candidates[r.next() % 4];
    const std::uint32_t anim_seed = r.next();
    const assets::FigureType* type = defined_figure(figures, figure);
    // A speed of zero would divide by zero below.
    if (type == nullptr || type->speed == 0 || path_.size() < 2) return;
    // Milliseconds for a straight tile, 500000 divided by speed and rounded up: a speed of 300
    // gives 1667. A diagonal tile is about 1.4142 times as long, here 2357.
    const std::uint64_t step = (std::uint64_t{type->speed} + 499999) / type->speed;
    const std::uint64_t diagonal = step * 14142 / 10000;
    Walker w;
    w.island = house.island;
    w.figure = figure;
    w.house = key;
    // Copied, since the next search overwrites path_.
    w.path = path_;
    w.times.reserve(path_.size());
    // times[i] is the arrival at path[i], counted from the start. Both lists have the same length
    // and times begins with 0, which walker_frame relies on.
    w.times.push_back(0);
    for (std::size_t i = 1; i < path_.size(); ++i) {
        const bool diagonal_step = path_[i].x != path_[i - 1].x && path_[i].y != path_[i - 1].y;
        w.times.push_back(held_sum(w.times.back(), diagonal_step ? diagonal : step));
    }
    w.start = time;
    w.end = time + w.times.back();
    // Taken once at the house and kept for the whole walk; walker_frame doesn't look it up again.
    w.height = spawn_height(world, buildings, island.x + house.x + 0.5, island.y + house.y + 0.5, false);
    w.animated_until = time;
    w.state = start_animation(*type, 0, anim_seed);
    walkers.push_back(std::move(w));
    // Holds the house until retire drops this walker, so a house has one walker out at a time.
    busy_houses.insert(key);
}

// The cheapest way in a window around the house, left in `path_`.
const std::vector<Ambient::TileXY>* Ambient::walker_path(const sim::World& world,
                                                         const assets::BuildingTable& buildings,
                                                         const sim::House& house,
                                                         const std::vector<std::uint32_t>& targets,
                                                         std::uint32_t min_cost) {
    // A shortest-path search with a heap over a window of 21 by 21 tiles. It marks what can be
    // walked on, starts from all tiles of the house at once and stops at the cheapest target that
    // is at least min_cost away. The result is null or points to path_, which the next search
    // overwrites.
    if (house.island >= world.islands.size()) return nullptr;
    const sim::WorldIsland& island = world.islands[house.island];
    const sim::IslandMap& map = island.map;
    if (house.x >= map.width || house.y >= map.height) return nullptr;
    const sim::MapCell& home = map.cell(house.x, house.y);
    const assets::BuildingType* type = cell_type(buildings, home);
    if (type == nullptr) return nullptr;
    std::int64_t w = type->size_x;
    std::int64_t h = type->size_y;
    // A quarter turn swaps the sides of the footprint; half turns leave them as they are.
    if ((home.rotation & 1) != 0) std::swap(w, h);
    // Centres the window on the house. At x 40 with width 3 the middle column is 41, so the window
    // runs from 31 to 51.
    const std::int64_t left = house.x + (w - 1) / 2 - 10;
    const std::int64_t top = house.y + (h - 1) / 2 - 10;
    constexpr std::size_t kTiles = std::size_t{kWindow} * kWindow;
    // Marks are 0 for closed, 1 for open and 2 for a target. Tiles outside the island or without a
    // building type keep 0.
    marks_.assign(kTiles, 0);
    best_.assign(kTiles, kUnreached);
    // -1 means no tile before this one, and ends the walk back along the path.
    from_.assign(kTiles, -1);
    queue_.clear();
    for (std::uint32_t row = 0; row < kWindow; ++row) {
        for (std::uint32_t column = 0; column < kWindow; ++column) {
            const std::int64_t x = left + column;
            const std::int64_t y = top + row;
            if (x < 0 || y < 0 || x >= map.width || y >= map.height) continue;
            const auto cx = static_cast<std::uint32_t>(x);
            const auto cy = static_cast<std::uint32_t>(y);
            const sim::MapCell& cell = map.cell(cx, cy);
            const assets::BuildingType* t = cell_type(buildings, cell);
            if (t == nullptr) continue;
            std::uint8_t mark = 0;
            if (t->kind == 1 || t->kind == 13 || t->kind == 18 || t->kind == 30) {
                mark = 1;
            } else if (t->kind == 3) {
                const sim::SubTile origin = map.sub_tile(buildings, cx, cy);
                std::uint32_t gw = t->size_x;
                std::uint32_t gh = t->size_y;
                if ((cell.rotation & 1) != 0) std::swap(gw, gh);
                // For kind 3 only the middle tile is open: with origin 10 and width 3 that is 11.
                // The halves round down, so an even width of 2 gives 11 as well.
                if (origin.type != nullptr && origin.x + gw / 2 == cx && origin.y + gh / 2 == cy) mark = 1;
            }
            // Checked last, so a target outranks an open tile, and a building of a closed kind can
            // still be walked to. Targets must belong to the house's own city.
            if (std::find(targets.begin(), targets.end(), static_cast<std::uint32_t>(t->production_kind)) !=
                    targets.end() &&
                cell.city == house.city)
                mark = 2;
            marks_[std::size_t{row} * kWindow + column] = mark;
        }
    }
    // The standard heap keeps the greatest element in front; turning the comparison round brings
    // the cheapest tile there.
    const auto later = [](const std::pair<std::uint32_t, std::uint32_t>& a,
                          const std::pair<std::uint32_t, std::uint32_t>& b) { return a > b; };
    for (std::int64_t y = house.y; y < house.y + h; ++y) {
        for (std::int64_t x = house.x; x < house.x + w; ++x) {
            const std::int64_t column = x - left;
            const std::int64_t row = y - top;
            if (column < 0 || row < 0 || column >= kWindow || row >= kWindow) continue;
            const auto index = static_cast<std::uint32_t>(row * kWindow + column);
            // Overrides the mark set above, so the house's own tiles can be left from, whatever
            // their kind, and can't count as the target.
            marks_[index] = 1;
            best_[index] = 0;
            queue_.emplace_back(0, index);
            std::push_heap(queue_.begin(), queue_.end(), later);
        }
    }
    std::int64_t found = -1;
    while (!queue_.empty()) {
        std::pop_heap(queue_.begin(), queue_.end(), later);
        const auto [cost, index] = queue_.back();
        queue_.pop_back();
        // Entries aren't updated in place: a tile that gets cheaper is queued again, and its older
        // entry, now dearer than best_, is skipped here.
        if (cost != best_[index]) continue;
        if (marks_[index] == 2) {
            // Tiles leave the queue with their lowest cost, so a target below min_cost can't
            // qualify later. It isn't passed through either, as the search doesn't go on from it.
            if (cost >= min_cost) {
                found = index;
                break;
            }
            continue;
        }
        const auto row = static_cast<std::int32_t>(index / kWindow);
        const auto column = static_cast<std::int32_t>(index % kWindow);
        const auto open = [&](std::int32_t r, std::int32_t c) {
            return r >= 0 && c >= 0 && r < static_cast<std::int32_t>(kWindow) &&
                   c < static_cast<std::int32_t>(kWindow) &&
                   marks_[static_cast<std::size_t>(r) * kWindow + c] != 0;
        };
        for (std::int32_t dr = -1; dr <= 1; ++dr) {
            for (std::int32_t dc = -1; dc <= 1; ++dc) {
                if ((dr == 0 && dc == 0) || !open(row + dr, column + dc)) continue;
                const bool diagonal = dr != 0 && dc != 0;
                // A diagonal step needs both tiles beside it to be open, so walkers don't cut
                // across the corner of a closed tile.
                if (diagonal && (!open(row, column + dc) || !open(row + dr, column))) continue;
                const std::uint32_t next = cost + (diagonal ? kDiagonalCost : kStraightCost);
                const auto to =
                    static_cast<std::uint32_t>((row + dr) * static_cast<std::int32_t>(kWindow) + column + dc);
                if (next >= best_[to]) continue;
                best_[to] = next;
                from_[to] = static_cast<std::int32_t>(index);
                queue_.emplace_back(next, to);
                std::push_heap(queue_.begin(), queue_.end(), later);
            }
        }
    }
    if (found < 0) return nullptr;
    path_.clear();
    // Follows the links back from the target. The house's tiles have cost 0, which no step can
    // undercut, so their link stays -1 and the loop ends there.
    for (std::int64_t at = found; at >= 0; at = from_[static_cast<std::size_t>(at)]) {
        path_.push_back({static_cast<std::uint32_t>(left + at % kWindow),
                         static_cast<std::uint32_t>(top + at / kWindow)});
    }
    // The links run from target to house, but the walker goes the other way.
    std::reverse(path_.begin(), path_.end());
    return &path_;
}

void Ambient::sea_round(const sim::World& world, const assets::FigureTable& figures, std::uint64_t time,
                        std::uint64_t round, std::uint32_t column, std::uint32_t row) {
    if (sea_period == 0) return;
    halvkit::core::Random g = stream(2, round, column, row);
    // Longer sea periods are reached by skipping rounds: with 20000 a block acts in one round out
    // of four on average. Periods up to 5000 act in each round, without this draw. The cap limits
    // the rarest case to one in 720.
    if (sea_period > 5000 && g.below(std::min<std::uint32_t>(sea_period, 3600000)) >= 5000) return;
    if (!ship_blocks_ready) make_ship_blocks(world);
    sea_block(world, figures, g, column * kSeaBlock, row * kSeaBlock, time);
}

// Sorts ships into blocks of the same size as the sea rounds use, so sea_block can look at a few
// blocks rather than at every ship.
void Ambient::make_ship_blocks(const sim::World& world) {
    const std::uint32_t columns = (world.width + kSeaBlock - 1) / kSeaBlock;
    const std::uint32_t rows = (world.height + kSeaBlock - 1) / kSeaBlock;
    // One spare column and row take ships beyond the last block, which the clamps below send
    // there. In a world 500 wide the blocks are 0 to 17 and the spare is 18.
    block_columns = columns + 1;
    ship_blocks.resize(std::size_t{block_columns} * (rows + 1));
    for (std::vector<std::uint32_t>& block : ship_blocks) block.clear();
    for (std::size_t i = 0; i < world.ships.size(); ++i) {
        const sim::Ship& ship = world.ships[i];
        const std::uint32_t c = std::min<std::uint32_t>(ship.x / kSeaBlock, columns);
        const std::uint32_t r = std::min<std::uint32_t>(ship.y / kSeaBlock, rows);
        ship_blocks[std::size_t{r} * block_columns + c].push_back(static_cast<std::uint32_t>(i));
    }
    ship_blocks_ready = true;
}

// Tries up to three random spots in a block and places one group of creatures at the first that
// will do. Nearby ships and islands decide which way the creatures face.
void Ambient::sea_block(const sim::World& world, const assets::FigureTable& figures, halvkit::core::Random& g,
                        std::uint32_t x0, std::uint32_t y0, std::uint64_t time) {
    const auto block_rows =
        static_cast<std::int64_t>(block_columns == 0 ? 0 : ship_blocks.size() / block_columns);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::int64_t x = std::int64_t{x0} + g.below(kSeaBlock);
        const std::int64_t y = std::int64_t{y0} + g.below(kSeaBlock);
        // Blocks at the far edges may reach past the world. Such a spot uses up a try, as does one
        // on land.
        if (x >= world.width || y >= world.height) continue;
        if (world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).island != sim::kNoIsland)
            continue;
        const std::uint16_t figure = kSpecies[g.next() & 7];
        std::uint32_t bits = 0;
        bool crowded = false;
        // Only blocks within ten cells of the spot can hold a ship that counts. The division
        // rounds towards zero and the clamps keep the range inside the table.
        const std::int64_t c0 = std::max<std::int64_t>((x - 10) / kSeaBlock, 0);
        const std::int64_t c1 = std::min<std::int64_t>((x + 10) / kSeaBlock, std::int64_t{block_columns} - 1);
        const std::int64_t r0 = std::max<std::int64_t>((y - 10) / kSeaBlock, 0);
        const std::int64_t r1 = std::min<std::int64_t>((y + 10) / kSeaBlock, block_rows - 1);
        for (std::int64_t r = r0; r <= r1 && !crowded; ++r) {
            for (std::int64_t c = c0; c <= c1 && !crowded; ++c) {
                for (const std::uint32_t index :
                     ship_blocks[static_cast<std::size_t>(r * block_columns + c)]) {
                    const sim::Ship& ship = world.ships[index];
                    const std::int64_t dx = std::int64_t{ship.x} - x;
                    const std::int64_t dy = std::int64_t{ship.y} - y;
                    if (std::abs(dx) >= 10 || std::abs(dy) >= 10) continue;
                    // A ship within five cells on both axes rules the spot out. One further off,
                    // but under ten, only marks its side.
                    if (std::abs(dx) <= 5 && std::abs(dy) <= 5) {
                        crowded = true;
                        break;
                    }
                    // The longer axis decides the side, with ties going to y. A ship at dx 8 and
                    // dy 3 sets bit 8, which sends the creature towards smaller x.
                    if (std::abs(dy) < std::abs(dx)) {
                        bits |= dx > 0 ? 8 : 2;
                    } else {
                        bits |= dy <= 0 ? 4 : 1;
                    }
                }
            }
        }
        // The break above leaves only the innermost loop; the two outer ones stop through their
        // own test of crowded.
        if (crowded) continue;
        for (const sim::WorldIsland& island : world.islands) {
            const std::int64_t ox = island.x;
            const std::int64_t oy = island.y;
            const std::int64_t w = island.map.width;
            const std::int64_t h = island.map.height;
            // Reaches five cells past each side of the island's rectangle: at ox 100 with width
            // 20, x from 95 to 124. A spot off a corner gets two bits, one for each axis.
            if (x < ox - 5 || x > ox + w + 4 || y < oy - 5 || y > oy + h + 4) continue;
            if (x <= ox) bits |= 8;
            if (x >= ox + w - 1) bits |= 2;
            if (y >= oy + h - 1) bits |= 4;
            if (y <= oy) bits |= 1;
        }
        const std::uint8_t way = (figure == kWhale ? kWhaleWayOut : kSwimmerWayOut)[bits & 15];
        // Hemmed in on all four sides, so the next try looks for another spot.
        if (way == 255) continue;
        std::uint8_t direction = 0;
        if (way == 0) {
            const std::uint32_t draw = g.next();
            // Nothing is near, so the direction is drawn: the whale gets one of the four straight
            // ones, the others one of eight.
            direction = static_cast<std::uint8_t>(figure == kWhale ? (draw & 3) * 2 : draw & 7);
        } else {
            direction = static_cast<std::uint8_t>(way - 1);
        }
        const assets::FigureType* type = defined_figure(figures, figure);
        if (type == nullptr || type->speed == 0) return;
        // In milliseconds. A work_time of 2000 at speed 100 gives 10000.
        const std::uint64_t life = std::uint64_t{type->work_time} * 500 / type->speed;
        // Adds one creature of the group at the given place, sharing figure, direction and
        // lifetime with the rest. The returned reference is good only until the next add, which
        // may move the list's storage.
        const auto add = [&](std::uint8_t anim, double cx, double cy) -> Creature& {
            const std::uint32_t s = g.next();
            Creature c;
            c.figure = figure;
            c.x = cx;
            c.y = cy;
            c.direction = direction;
            c.start = time;
            c.end = time + life;
            c.animated_until = time;
            c.state.anim = anim;
            // Setting the lowest bit keeps the animation's random state from being zero.
            c.state.rng = s | 1;
            creatures.push_back(c);
            return creatures.back();
        };
        const auto fx = static_cast<double>(x);
        const auto fy = static_cast<double>(y);
        // Dolphins come as two or three, each with its own animation. The shifted places aren't
        // checked again for land or ships.
        if (figure == kDolphin) {
            add(2, fx + 0.5, fy + 0.5);
            if ((g.next() & 1) != 0) add(3, fx + 1.5, fy + 0.7);
            add(0, fx - 0.5, fy + 1.2);
        } else if (figure == kWhale) {
            Creature& whale = add(0, fx + 0.5, fy + 0.5);
            // Cells per millisecond, the same pace as a walker's 500000 / speed milliseconds per
            // tile. Over its life the whale covers about work_time / 1000 cells.
            whale.vx = kSteps[direction][0] * static_cast<double>(type->speed) * 0.000002;
            whale.vy = kSteps[direction][1] * static_cast<double>(type->speed) * 0.000002;
        } else {
            add(0, fx + 0.5, fy + 0.5);
        }
        return;
    }
}

// Brings the set of jugglers in line with the world: entries are first marked as unseen, buildings
// that qualify mark theirs again, and what is left unmarked is removed.
void Ambient::juggler_round(const sim::World& world, const assets::BuildingTable& buildings,
                            const assets::FigureTable& figures, std::uint64_t time) {
    const assets::FigureType* juggler = defined_figure(figures, kJugglerFigure);
    if (juggler == nullptr) return;
    for (auto& [key, entry] : jugglers) entry.seen = false;
    for (const sim::Production& production : world.productions) {
        if (production.on != 1 || production.island >= world.islands.size()) continue;
        const sim::IslandMap& map = world.islands[production.island].map;
        if (production.x >= map.width || production.y >= map.height) continue;
        const sim::MapCell& cell = map.cell(production.x, production.y);
        const assets::BuildingType* type = cell_type(buildings, cell);
        if (type == nullptr || type->production_kind != 7 || type->smoke_figures[1] != kJugglerFigure)
            continue;
        const sim::City* city = world.city(production.island, cell.city);
        if (city == nullptr || city->residents.size() < 3) continue;
        std::uint64_t upper = 0;
        // Counts residents from the third class up; at least 60 are needed in the building's city.
        for (std::size_t c = 2; c < city->residents.size(); ++c) upper += city->residents[c];
        if (upper < 60) continue;
        const std::uint64_t key = cell_key(production.island, production.x, production.y);
        // An entry that already exists is left as it is, so its animation runs on from round to
        // round. Only a new one is started below.
        auto [at, added] = jugglers.try_emplace(key);
        if (added) {
            at->second.animated_until = time;
            // The first animation, 0 to 4, follows from the place, so direct neighbours start
            // differently: x 12 and y 9 give 21 % 5 = 1. The seed comes from the cell too, so a
            // juggler that returns starts the same way.
            at->second.state =
                start_animation(*juggler, static_cast<std::uint8_t>((production.x + production.y) % 5),
                                cell_hash(production.island, production.y, production.x));
        }
        at->second.seen = true;
    }
    // Removes jugglers whose building has gone or stopped, or whose city has shrunk.
    std::erase_if(jugglers, [](const auto& entry) { return !entry.second.seen; });
}

// Rebuilds the figure lists for one view. Positions use the smoothed time t, while animations and
// lifetimes use the world's time.
void Ambient::frame(const sim::World& world, const assets::BuildingTable& buildings,
                    const assets::FigureTable& figures, const AmbientView& view) {
    const std::uint64_t now = world.time_ms;
    const double f = std::clamp(view.fraction, 0.0, 1.0);
    // Drawing runs between the state 50 ms ago and the present one: at now 1000 with fraction 0.5,
    // t is 975. The floor at zero matters in the first 50 ms.
    const double t = std::max(0.0, static_cast<double>(now) - 50.0 + f * 50.0);
    walker_figures.clear();
    effects.clear();
    walker_frame(world, buildings, figures, view, now, t);
    creature_frame(figures, view, now, t);
    juggler_frame(world, buildings, figures, view, now);
    scenery_sounds(world, buildings, view, now);
}

void Ambient::walker_frame(const sim::World& world, const assets::BuildingTable& buildings,
                           const assets::FigureTable& figures, const AmbientView& view, std::uint64_t now,
                           double t) {
    for (Walker& w : walkers) {
        // A frame may come at a time later than the last call of retire, so ended walkers are
        // tested for again.
        if (now >= w.end || w.island >= world.islands.size() || w.path.empty()) continue;
        const sim::WorldIsland& island = world.islands[w.island];
        if (!discovered(island, view.player)) continue;
        // t can lie up to 50 ms before a walker's start, and the walker then stands at its first
        // tile.
        const double e = std::max(0.0, t - static_cast<double>(w.start));
        const std::size_t last = w.path.size() - 1;
        // Finds the first tile not yet reached. With times 0, 500 and 1000 and e at 750, i is 2
        // and along comes out as 0.5. Past the last time i is one beyond the end, and the walker
        // stands on the last tile.
        std::size_t i = 1;
        while (i < w.times.size() && static_cast<double>(w.times[i]) <= e) ++i;
        const std::size_t j = std::min(i, last);
        double along = 0.0;
        if (i <= last) {
            const double span = static_cast<double>(w.times[j]) - static_cast<double>(w.times[i - 1]);
            along = span > 0.0 ? (e - static_cast<double>(w.times[i - 1])) / span : 1.0;
        }
        const TileXY from = i <= last ? w.path[i - 1] : w.path[last];
        const TileXY to = w.path[j];
        const double x = island.x + from.x + (static_cast<double>(to.x) - from.x) * along + 0.5;
        const double y = island.y + from.y + (static_cast<double>(to.y) - from.y) * along + 0.5;
        if (!in_view(view, x, y)) continue;
        // The closer of the two tiles decides whether the walker shows, so it appears or vanishes
        // halfway between them.
        const TileXY nearer = along < 0.5 ? from : to;
        if (nearer.x >= island.map.width || nearer.y >= island.map.height ||
            !walker_visible_on(cell_type(buildings, island.map.cell(nearer.x, nearer.y))))
            continue;
        // Runs only for walkers that are drawn; hidden ones catch up when they come into sight
        // again.
        catch_up(w.state, w.animated_until, defined_figure(figures, w.figure), now);
        FigureInstance f;
        f.x = x;
        f.y = y;
        f.figure = w.figure;
        f.anim = w.state.anim;
        f.frame = w.state.frame;
        f.direction =
            sim::direction_between({static_cast<std::int32_t>(from.x), static_cast<std::int32_t>(from.y)},
                                   {static_cast<std::int32_t>(to.x), static_cast<std::int32_t>(to.y)});
        f.height = w.height;
        f.crop_cut = 0;
        f.owner = 255;
        f.sheet = kTownsfolkSheet;
        f.has_sheet = true;
        f.island = 0xFFFF;
        walker_figures.push_back(f);
    }
}

void Ambient::creature_frame(const assets::FigureTable& figures, const AmbientView& view, std::uint64_t now,
                             double t) {
    for (Creature& c : creatures) {
        if (now >= c.end) continue;
        // The place is worked out from the start each time rather than added up, so skipped frames
        // cause no drift.
        const double since = std::max(t - static_cast<double>(c.start), 0.0);
        const double x = c.x + since * c.vx;
        const double y = c.y + since * c.vy;
        if (!in_view(view, x, y)) continue;
        catch_up(c.state, c.animated_until, defined_figure(figures, c.figure), now);
        EffectFigure e;
        e.x = x;
        e.y = y;
        e.figure = c.figure;
        e.anim = c.state.anim;
        e.sheet = kCreatureSheet;
        e.direction = c.direction;
        e.frame = c.state.frame;
        e.fixed_frame = true;
        effects.push_back(e);
    }
}

void Ambient::juggler_frame(const sim::World& world, const assets::BuildingTable& buildings,
                            const assets::FigureTable& figures, const AmbientView& view, std::uint64_t now) {
    const assets::FigureType* juggler = defined_figure(figures, kJugglerFigure);
    if (juggler == nullptr) return;
    for (auto& [key, entry] : jugglers) {
        // Undoes cell_key: island above bit 32, then 16 bits each of y and x.
        const auto index = static_cast<std::uint16_t>(key >> 32);
        const auto cy = static_cast<std::uint32_t>(key >> 16 & 0xFFFF);
        const auto cx = static_cast<std::uint32_t>(key & 0xFFFF);
        if (index >= world.islands.size()) continue;
        const sim::WorldIsland& island = world.islands[index];
        if (!discovered(island, view.player)) continue;
        if (!in_view(view, static_cast<double>(island.x) + cx, static_cast<double>(island.y) + cy)) continue;
        // The map may have changed since the last juggler round, up to a second ago, so the cell
        // and its building are checked again.
        if (cx >= island.map.width || cy >= island.map.height) continue;
        const sim::MapCell& cell = island.map.cell(cx, cy);
        const assets::BuildingType* type = cell_type(buildings, cell);
        if (type == nullptr || type->production_kind != 7) continue;
        catch_up(entry.state, entry.animated_until, juggler, now);
        EffectFigure e;
        building_attach_point(island, *type, cx, cy, cell.rotation, *juggler, e.x, e.y);
        e.height = juggler->flag_offset[2];
        e.ground = juggler->flag_offset[2];
        e.figure = kJugglerFigure;
        e.anim = entry.state.anim;
        e.sheet = kJugglerSheet;
        // Turns with the building in quarter turns: rotations 0, 1, 2 and 3 give directions 2, 4,
        // 6 and 0.
        e.direction = static_cast<std::uint8_t>(((cell.rotation & 3) * 2 + 2) & 6);
        e.frame = entry.state.frame;
        e.fixed_frame = true;
        effects.push_back(e);
    }
}

void Ambient::scenery_sounds(const sim::World& world, const assets::BuildingTable& buildings,
                             const AmbientView& view, std::uint64_t now) {
    const std::uint64_t previous = sound_time;
    // Moved on before the checks below, so time spent at another speed isn't made up with a burst
    // of sounds later.
    sound_time = now;
    if (view.speed != 1 || previous >= now) return;
    emitters.resize(world.islands.size());
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        if (i >= view.islands.size() || !view.islands[i]) continue;
        const sim::WorldIsland& island = world.islands[i];
        IslandEmitters& cache = emitters[i];
        // Scanning a whole island is costly, so the list of sounding cells is kept for ten seconds
        // of game time. If time has gone back, the unsigned difference wraps to a huge value and
        // the list is rebuilt.
        if (!cache.valid || now - cache.built >= kEmitterLife) {
            cache.valid = true;
            cache.built = now;
            cache.emitters.clear();
            const sim::IslandMap& map = island.map;
            for (std::uint32_t row = 0; row < map.height; ++row) {
                for (std::uint32_t column = 0; column < map.width; ++column) {
                    const assets::BuildingType* type = cell_type(buildings, map.cell(column, row));
                    if (type == nullptr) continue;
                    const bool tree = type->production_kind == 9 && type->ware == 53;
                    const std::uint32_t h = cell_hash(static_cast<std::uint32_t>(i), row, column);
                    // The hash depends only on the cell, so each rebuild picks the same ones:
                    // about one tree in 25 and one cell of kind 26 in four.
                    if ((tree && h % 25 == 0) || (type->kind == 26 && h % 4 == 0)) {
                        cache.emitters.push_back(
                            {static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row), tree, h});
                    }
                }
            }
        }
        for (const Emitter& emitter : cache.emitters) {
            const std::uint64_t period = emitter.tree ? kBirdPeriod : kSurfPeriod;
            // Spreads the cells over the period so they don't sound together. Dividing by 256
            // drops the low bits, which are the same for every cell chosen by h % 4.
            const std::uint64_t phase = (emitter.hash / 256) % period;
            const std::uint64_t k = (now + phase) / period;
            // A cell sounds when its period count changes: with period 9000 and phase 2000, at
            // 7000, 16000 and so on. If several periods passed since the last frame, it still gets
            // a single turn.
            if ((previous + phase) / period == k) continue;
            halvkit::core::Random r = stream(3, emitter.hash, k, 0);
            AmbientSound sound;
            if (emitter.tree) {
                sound.variant = static_cast<std::uint8_t>(r.below(6));
            } else {
                // About half the surf turns stay silent, which breaks up the regular beat.
                if ((r.next() & 1) != 0) continue;
                sound.kind = 1;
            }
            sound.x = island.x + emitter.x + 0.5;
            sound.y = island.y + emitter.y + 0.5;
            // Sounds are only added here; unlike the figure lists, this one isn't emptied by
            // frame.
            sounds.push_back(sound);
        }
    }
}

}  // namespace tavro::render
