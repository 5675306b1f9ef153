/*
 * Simulates volcanoes: eruptions begin at craters and throw lumps of lava, and each lump flies
 * until it comes down, where it may set fire to a building or destroy it. roll_eruptions picks a
 * crater and calls erupt, which queues an eruption; advance_volcanoes then throws the lumps that
 * are due and flies them up to the present time. Eruptions and lumps keep time in microseconds,
 * while world.time_ms is milliseconds, and lump positions count in 1/65536 of a tile. The random
 * stream decides when, where and how strongly a crater erupts; each lump is hashed from the
 * eruption's strength and step.
 */
#include "sim/disasters/eruption.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "assets/building_table.h"
#include "halvkit/core/random.h"
#include "sim/construction/destruction.h"
#include "sim/disasters/disasters.h"
#include "sim/rules.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint16_t kEruptionSteps = 140;
constexpr std::int64_t kLumpHeight = 258867;
constexpr std::int64_t kGroundUnit = 1835;
constexpr std::uint64_t kStepUs = 500000;
constexpr std::uint64_t kFirstImpactUs = 99999;
constexpr std::uint8_t kLavaFireDuration = 20;
constexpr std::int32_t kBurningHouseKind = 13;
constexpr std::int32_t kBurningYardKind = 14;

using Wide = __int128;

std::array<std::int64_t, 512> sine_values() {
    std::array<std::int64_t, 512> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] =
            std::llround(std::sin(2.0 * 3.14159265358979323846 * static_cast<double>(i) / 512.0) * 65536.0);
    }
    return t;
}

// round(sin(2 pi i / 512) x 65536).
const std::array<std::int64_t, 512> kSine = sine_values();

// A saved direction or elevation may lie outside its range: the index wraps.
std::int64_t sine(std::uint64_t index) {
    return kSine[index % 512];
}

// Sums and products are formed in 128 bits and pinned to the 64-bit range here, because signed
// 64-bit overflow would be undefined.
std::int64_t clamp_wide(Wide v) {
    constexpr Wide lo = std::numeric_limits<std::int64_t>::min();
    constexpr Wide hi = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(v < lo ? lo : v > hi ? hi : v);
}

std::int64_t add_sat(std::int64_t a, std::int64_t b) {
    return clamp_wide(Wide{a} + b);
}

// (a x b) / 65536, rounding toward zero, in 128 bits.
std::int64_t mul_fixed(std::int64_t a, std::int64_t b) {
    return clamp_wide(Wide{a} * b / 65536);
}

std::uint64_t add_us(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

std::uint32_t splitmix_low(std::uint64_t seed) {
    return static_cast<std::uint32_t>(halvkit::core::splitmix64(seed));
}

// The time between two lumps at step s of an eruption.
std::uint64_t step_time(std::uint32_t step) {
    // The eruption's own pace; `kSteps` of the tile directions is another table.
    static constexpr std::array<std::uint32_t, 33> kSteps = {
        500000, 458334, 416667, 375000, 333334, 291667, 250000, 231667, 213334, 195000, 176667,
        158334, 170000, 163334, 156667, 150000, 143334, 136667, 130000, 123334, 116667, 110000,
        103334, 96667,  120000, 123333, 126666, 130000, 133333, 136666, 170000, 335000, 500000};
    // Spreads the 33 entries over the steps: step 70 gives 32 x 70 / 140 = 16, so 143334 us, and
    // step 140 reaches the last entry.
    return kSteps[std::min<std::size_t>(32 * std::size_t{step} / kEruptionSteps, 32)];
}

Crater* crater_of(World& world, std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    if (island >= world.islands.size()) return nullptr;
    for (Crater& c : world.islands[island].craters) {
        if (c.x == x && c.y == y) return &c;
    }
    return nullptr;
}

LavaLump throw_lump(const World& world, const Eruption& eruption, std::uint32_t lava_speed) {
    // Steps 0 to 140 use the low seeds 0 to 422, and key + 423 starts just past them, so the size
    // hash shares no seed with the other three. The same strength and step give the same hashes
    // again, without touching world.random.
    const std::uint64_t key = std::uint64_t{eruption.step} * 3 + (std::uint64_t{eruption.strength} << 32);
    const std::uint32_t h0 = splitmix_low(key);
    const std::uint32_t h1 = splitmix_low(key + 1);
    const std::uint32_t h2 = splitmix_low(key + 2);
    const std::uint32_t h3 = splitmix_low(key + 423);
    const WorldIsland& island = world.islands[eruption.island];
    LavaLump lump;
    lump.island = eruption.island;
    lump.x = ((std::int64_t{island.x} + eruption.x) << 16) + 2 * 65536;
    lump.y = ((std::int64_t{island.y} + eruption.y) << 16) + 2 * 65536;
    lump.z = kLumpHeight;
    lump.launch_us = lump.last_us = lump.next_us = eruption.next_us;
    // Multiplies before dividing to keep precision: a draw of 10 and a lava_speed of 1000 give 868
    // x 1000 x 128 / 125 = 888832.
    lump.speed = (static_cast<std::int64_t>(h0 & 63) * 10 + 768) * std::int64_t{lava_speed} * 128 / 125;
    lump.direction = static_cast<std::uint8_t>(h1 & 63);
    lump.elevation = static_cast<std::uint8_t>(h2 & 31);
    lump.size = (h3 & 32767) % 3 == 1 ? 2 : 1;
    return lump;
}

// The eruption's throws that are due; false once it has ended and left the list.
bool run_eruption(World& world, std::size_t index, std::uint64_t now, std::uint32_t lava_speed,
                  std::vector<VolcanoEvent>* events) {
    // next_us moves on from the due time and not from the present, so a late call makes up every
    // missed throw, each with its own launch time.
    while (world.volcanoes.eruptions[index].next_us <= now) {
        Eruption& e = world.volcanoes.eruptions[index];
        // Steps 0 to 140 each get a throw, 141 in all; the eruption ends one interval after the
        // last.
        if (e.step > kEruptionSteps) {
            VolcanoState& v = world.volcanoes;
            v.last_island = e.island;
            v.last_x = e.x;
            v.last_y = e.y;
            v.last_recorded = true;
            v.skip_last = true;
            // Copied before the erase, after which `e` no longer refers to this eruption.
            const VolcanoEvent ended{VolcanoEvent::ended, e.island, e.x, e.y, false};
            v.eruptions.erase(v.eruptions.begin() + static_cast<std::ptrdiff_t>(index));
            if (events != nullptr) events->push_back(ended);
            return false;
        }
        if (e.island < world.islands.size()) {
            world.volcanoes.lumps.push_back(throw_lump(world, e, lava_speed));
        }
        e.next_us = add_us(e.next_us, step_time(e.step));
        ++e.step;
        if (Crater* c = crater_of(world, e.island, e.x, e.y)) {
            // Counts down from 139 after the first throw to 0. The test covers step 141, where the
            // subtraction would wrap to 65535 in 16 bits.
            c->state = e.step > kEruptionSteps ? 0 : static_cast<std::uint16_t>(kEruptionSteps - e.step);
        }
    }
    return true;
}

struct Ground {
    std::int64_t height = 0;
    bool on_island = false;
    std::uint16_t island = 0;
    TilePos tile;
};

// Points off the map, outside the islands, on empty cells or on an unknown graphic give the
// default: height 0 and on_island false. impact ignores such ground, so a lump coming down there
// just vanishes.
Ground ground_under(const World& world, const assets::BuildingTable& buildings, std::int64_t x,
                    std::int64_t y) {
    Ground g;
    const std::int64_t tx = x >> 16;
    const std::int64_t ty = y >> 16;
    if (tx < 0 || ty < 0 || tx >= world.width || ty >= world.height) return g;
    const World::Cell& cell = world.cell(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
    if (cell.island >= world.islands.size()) return g;
    const IslandMap& map = world.islands[cell.island].map;
    if (cell.x >= map.width || cell.y >= map.height) return g;
    const assets::BuildingType* type = type_of_graphic(buildings, map.cell(cell.x, cell.y).graphic);
    if (map.cell(cell.x, cell.y).graphic == MapCell::kEmpty || type == nullptr) return g;
    g.height = std::int64_t{type->pos_offset} * kGroundUnit;
    g.on_island = true;
    g.island = cell.island;
    g.tile = {cell.x, cell.y};
    return g;
}

bool burns(std::int32_t production_kind) {
    return (production_kind >= 1 && production_kind <= 7) || production_kind == kBurningHouseKind ||
           production_kind == kBurningYardKind;
}

bool breaks(std::int32_t kind) {
    switch (kind) {
        case 1:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 10:
        case 14:
        case 18:
        case 28:
        case 30:
        case 34:
        case 35:
        case 36:
        case 37:
            return true;
        default:
            return false;
    }
}

void impact(World& world, const assets::BuildingTable& buildings, const Ground& ground,
            std::vector<VolcanoEvent>* events, std::vector<DisasterEvent>* disasters,
            std::vector<ConstructionEvent>* constructions) {
    if (!ground.on_island) return;
    const std::optional<BuildingAt> b = building_at(world, buildings, ground.island, ground.tile);
    if (!b || b->type->destroy_flag) return;
    const auto x = static_cast<std::uint16_t>(b->origin.x);
    const auto y = static_cast<std::uint16_t>(b->origin.y);
    // Fire is tried first and excludes breaking: a building that burns by its production kind is
    // not destroyed here even when the fire fails to start.
    if (burns(b->type->production_kind)) {
        const Disaster* d = disaster_at(world, ground.island, x, y);
        // A plague does not stop lava, since fire replaces it, but a running fire is left alone
        // and not reported again. The `events` test stands last because the calls before it do the
        // work and must run without a listener too.
        if ((d == nullptr || d->kind != Disaster::fire) &&
            start_disaster(world, buildings, ground.island, b->origin, Disaster::fire, kLavaFireDuration,
                           disasters, 0) &&
            events != nullptr) {
            events->push_back({VolcanoEvent::fire, ground.island, x, y, false});
        }
    } else if (breaks(b->type->kind) &&
               destroy_building(world, buildings, ground.island, b->origin, constructions) &&
               events != nullptr) {
        events->push_back({VolcanoEvent::destroyed, ground.island, x, y, false});
    }
}

// Flies a lump through its steps up to now; false when it came down.
bool fly(World& world, const assets::BuildingTable& buildings, LavaLump& lump, std::uint64_t now,
         std::vector<VolcanoEvent>* events, std::vector<DisasterEvent>* disasters,
         std::vector<ConstructionEvent>* constructions) {
    if (lump.next_us > now) return true;
    // Elevation 0 to 31 gives 4 to 19 of 512 parts of a turn, about 3 to 13 degrees. The sine of
    // this angle drives the horizontal part below, so it is measured from the vertical and lumps
    // leave steeply.
    const std::uint64_t a = (std::uint64_t{lump.elevation} + 8) / 2;
    std::uint64_t t = lump.next_us;
    for (;;) {
        // Completes the segment planned on the previous pass: vx, vy and vz are the whole way
        // covered between last_us and next_us, not a rate per second.
        lump.x = add_sat(lump.x, lump.vx);
        lump.y = add_sat(lump.y, lump.vy);
        const Ground ground = ground_under(world, buildings, lump.x, lump.y);
        lump.z = add_sat(lump.z, lump.vz);
        // The age test keeps a lump from striking within its first 99999 us, even if it starts at
        // or below the ground. The min stops a launch time later than t from wrapping the unsigned
        // difference.
        if (lump.z <= ground.height && t - std::min(t, lump.launch_us) > kFirstImpactUs) {
            impact(world, buildings, ground, events, disasters, constructions);
            return false;
        }
        const std::int64_t k = static_cast<std::int64_t>((t - std::min(t, lump.launch_us)) / 100000);
        const std::int64_t horizontal = mul_fixed(lump.speed, sine(a));
        lump.vx = mul_fixed(horizontal, sine(8 * std::uint64_t{lump.direction}));
        lump.vy = mul_fixed(horizontal, sine(8 * std::uint64_t{lump.direction} + 128));
        // k counts tenths of a second since launch, and the pull is worked out from it afresh
        // instead of being summed, so rounding does not build up: 321126 at launch, 963378 after
        // one second.
        lump.vz = clamp_wide(Wide{mul_fixed(lump.speed, sine(a + 128))} - (Wide{642252} * k + 3211260) / 10);
        lump.landing = false;
        std::uint64_t length = kStepUs;
        // A segment that would end below the ground here is cut at the crossing. A lump 30000
        // above ground with vz -120000 keeps a quarter of vx and vy, takes 125000 us and falls
        // 30000. It may still fly on after that if the ground at the new tile is lower.
        if (lump.vz < 0 && Wide{lump.z} + lump.vz < ground.height) {
            const Wide d = Wide{lump.z} - ground.height;
            const Wide f = -Wide{lump.vz};
            lump.vx = clamp_wide(Wide{lump.vx} * d / f);
            lump.vy = clamp_wide(Wide{lump.vy} * d / f);
            // At least 1 us, so that time moves forward even when d is zero or negative.
            length = static_cast<std::uint64_t>(std::max<Wide>(1, Wide{kStepUs} * d / f));
            lump.vz = clamp_wide(-d);
            lump.landing = true;
        }
        lump.last_us = t;
        t = add_us(t, length);
        lump.next_us = t;
        // Once both t and now stand at the upper limit, t > now can no longer become true; the
        // second test ends the loop then.
        if (t > now || t == std::numeric_limits<std::uint64_t>::max()) return true;
    }
}

}  // namespace

std::uint32_t crater_count(const World& world) {
    std::uint64_t n = 0;
    for (const WorldIsland& island : world.islands) n += island.craters.size();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Zero craters is covered by the table, so the division never sees 0. One crater gives 2'100'000
// ms (35 minutes), 20 give 360'000 and 24 give 7'200'000 / 24 = 300'000.
std::uint64_t eruption_interval_ms(std::uint32_t craters) {
    static constexpr std::array<std::uint64_t, 21> kInterval = {21000, 21000, 16400, 11800, 7200, 6600, 6000,
                                                                5400,  4800,  4700,  4600,  4500, 4400, 4300,
                                                                4200,  4100,  4000,  3900,  3800, 3700, 3600};
    return craters < kInterval.size() ? kInterval[craters] * 100 : 7'200'000 / craters;
}

bool volcanoes_enabled(const World&, const Rules& rules) {
    // The map's settings carry no "no volcanoes" mark, so 0 and 3 allow
    // eruptions wherever craters are.
    return rules.volcanoes != 1;
}

bool erupt(World& world, CraterRef crater, std::uint16_t strength, bool announce,
           std::vector<VolcanoEvent>* events) {
    Crater* c = crater_of(world, crater.island, crater.x, crater.y);
    if (c == nullptr) {
        return false;
    }
    WorldIsland& island = world.islands[crater.island];
    island.flag2 = 1;
    island.header().flag2 = 1;
    c->state = kEruptionSteps;
    auto& deposits = island.header().deposits;
    // Removes one deposit at the crater's cell by moving the last one into its place, so the order
    // of the list can change.
    for (std::size_t i = deposits.size(); i-- > 0;) {
        if (deposits[i].x == crater.x && deposits[i].y == crater.y) {
            deposits[i] = deposits.back();
            deposits.pop_back();
            break;
        }
    }
    // Read before the push below, after which the list is never empty; only an eruption that
    // begins while no other runs is announced.
    const bool first = world.volcanoes.eruptions.empty();
    Eruption eruption;
    eruption.island = crater.island;
    eruption.x = crater.x;
    eruption.y = crater.y;
    eruption.strength = strength;
    eruption.next_us = world.time_ms > std::numeric_limits<std::uint64_t>::max() / 1000
                           ? std::numeric_limits<std::uint64_t>::max()
                           : world.time_ms * 1000;
    world.volcanoes.eruptions.push_back(eruption);
    // Room for every lump it throws, so the flying lava never grows the list.
    world.volcanoes.lumps.reserve(world.volcanoes.lumps.size() + kEruptionSteps + 1);
    if (events != nullptr) {
        events->push_back({VolcanoEvent::started, crater.island, crater.x, crater.y, announce && first});
    }
    return true;
}

void roll_eruptions(World& world, const Rules& rules, std::vector<VolcanoEvent>* events) {
    VolcanoState& v = world.volcanoes;
    if (!volcanoes_enabled(world, rules) || !v.eruptions.empty() || world.islands.empty()) return;
    halvkit::core::Random& random = world.random[5];
    for (std::size_t i = 0; i < world.islands.size() && v.eruptions.empty(); ++i) {
        const WorldIsland& island = world.islands[i];
        // The time test precedes the draw, so waiting uses up no random numbers.
        if (island.craters.empty() || world.time_ms < v.next_eruption_ms) continue;
        const Crater chosen = island.craters[random.below(static_cast<std::uint32_t>(island.craters.size()))];
        const auto index = static_cast<std::uint16_t>(i);
        // Passes over the crater whose eruption ended last, one time only. With a single crater in
        // the world the first due call merely clears the mark, and the next call lets it erupt.
        if (v.skip_last && v.last_island == index && v.last_x == chosen.x && v.last_y == chosen.y) {
            v.skip_last = false;
            continue;
        }
        const auto strength = static_cast<std::uint16_t>(random.next() & 32767);
        erupt(world, {index, chosen.x, chosen.y}, strength, true, events);
        const std::uint64_t m = random.next() & 15;
        const std::uint64_t s = random.next() & 31;
        // Two craters with m 3 and s 10 wait 1'640'000 + 180'000 + 10'000 = 1'830'000 ms, counted
        // from the start of this eruption; rule value 3 doubles that.
        std::uint64_t wait = eruption_interval_ms(crater_count(world)) + m * 60000 + s * 1000;
        if (rules.volcanoes == 3) wait *= 2;
        // add_us serves here only as a capped sum; both values are milliseconds.
        v.next_eruption_ms = add_us(world.time_ms, wait);
        v.skip_last = false;
    }
}

void advance_volcanoes(World& world, const assets::BuildingTable& buildings, std::uint32_t lava_speed,
                       std::vector<VolcanoEvent>* events, std::vector<DisasterEvent>* disasters,
                       std::vector<ConstructionEvent>* constructions) {
    const std::uint64_t now = world.time_ms > std::numeric_limits<std::uint64_t>::max() / 1000
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : world.time_ms * 1000;
    // Eruptions run before the lumps fly, so a lump thrown now also starts its flight in this
    // call. An ended eruption is erased and the next one moves to index i, so i advances only when
    // the entry stays.
    for (std::size_t i = 0; i < world.volcanoes.eruptions.size();) {
        if (run_eruption(world, i, now, lava_speed, events)) ++i;
    }
    std::vector<LavaLump>& lumps = world.volcanoes.lumps;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lumps.size(); ++i) {
        LavaLump lump = lumps[i];
        if (fly(world, buildings, lump, now, events, disasters, constructions)) lumps[kept++] = lump;
    }
    lumps.resize(kept);
}

// Reads the position without moving the lump: x, y and z hold the segment's start and f the share
// of it flown. With last_us 1'000'000, next_us 1'500'000 and now 1'250'000, f is 0.5; it stays at
// 1 once the segment is over.
std::array<double, 3> lava_position(const LavaLump& lump, std::uint64_t now_us) {
    double f = 0.0;
    if (lump.last_us < lump.next_us && lump.last_us < now_us) {
        f = std::min(1.0, static_cast<double>(now_us - lump.last_us) /
                              static_cast<double>(lump.next_us - lump.last_us));
    }
    return {(static_cast<double>(lump.x) + static_cast<double>(lump.vx) * f) / 65536.0,
            (static_cast<double>(lump.y) + static_cast<double>(lump.vy) * f) / 65536.0,
            (static_cast<double>(lump.z) + static_cast<double>(lump.vz) * f) / 65536.0};
}

// The negated comparisons also turn away NaN. The range is checked before the casts because
// converting a double that does not fit std::int64_t is undefined.
double lava_ground(const World& world, const assets::BuildingTable& buildings, double x, double y) {
    if (!(x >= 0.0) || !(y >= 0.0) || x >= static_cast<double>(world.width) ||
        y >= static_cast<double>(world.height)) {
        return 0.0;
    }
    const Ground g = ground_under(world, buildings, static_cast<std::int64_t>(x * 65536.0),
                                  static_cast<std::int64_t>(y * 65536.0));
    return static_cast<double>(g.height) / 65536.0;
}

}  // namespace tavro::sim
