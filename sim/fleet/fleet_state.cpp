// The fleet's own saved part: its clocks, the name cursor, the exploring
// ships, the free traders' markets and visits. The ships are saved with the
// World.

#include <vector>

#include "sim/fleet/fleet.h"
#include "sim/world/world.h"

namespace tavro::sim {

using halvkit::core::ByteReader;
using halvkit::core::ByteWriter;
using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {

// Loaded clocks are taken modulo these periods, so a restored clock lies below one period.
// trader_tick takes a single period off per call, so a larger value would cause market passes on
// several calls in a row. kTraderPeriod must stay equal to kMarketPeriod in free_traders.cpp.
constexpr std::uint32_t kTraderPeriod = 10000;
constexpr std::uint32_t kYardPeriod = 1000;
constexpr std::uint32_t kPiratePeriod = 10000;
// Entry sizes as Fleet::save writes them: 4 + 1 + 8 bytes for an exploring ship, four i64 for a
// market, two u32 for a visit. They must change together with save and the read loops, or count_of
// judges the counts wrongly.
constexpr std::uint64_t kExploringBytes = 13;
constexpr std::uint64_t kMarketBytes = 32;
constexpr std::uint64_t kVisitBytes = 8;

struct Exploring {
    std::uint32_t id = 0;
    std::uint8_t countdown = 0;
    std::int64_t due_ms = 0;
};

// Everything a part carries, read in full before any of it is applied.
struct FleetPart {
    std::uint32_t trader_clock = 0;
    std::uint32_t yard_clock = 0;
    std::uint32_t tools_boost = 0;
    std::uint32_t tools_boost_limit = 0;
    std::uint32_t name_cursor = 0;
    // Empty for version 1, which had no pirate fields; load then leaves the fleet's own pirate
    // values as they are.
    std::optional<std::uint32_t> pirate_clock;
    std::uint32_t pirate_cooldown = 0;
    std::uint8_t pirates_armed = 0;
    std::vector<Exploring> exploring;
    std::vector<Fleet::Market> markets;
    // The running number of the latest visit, not the length of the list below. It stays 0 for
    // versions before 5.
    std::uint32_t visit_count = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> visits;
};

Error cut_off() {
    return Error{ErrorKind::damaged, "FLET: cut off"};
}

// A list's count, refused when its entries could not fit in the bytes left.
std::optional<std::uint32_t> count_of(ByteReader& in, std::uint64_t entry_bytes, std::uint64_t after = 0) {
    const auto count = in.u32();
    // Checked before the subtraction below, which would wrap if fewer than `after` bytes were
    // left.
    if (!count || in.remaining() < after) return std::nullopt;
    // Dividing the bytes left avoids a product that could overflow. With 30 bytes left and entries
    // of 13, two fit, so a count of 3 is refused before anything is reserved for it.
    if (*count > (in.remaining() - after) / entry_bytes) return std::nullopt;
    return count;
}

// Reads five clocks and counters for version 1 and three pirate fields from version 2 on. A read
// past the end gives an empty optional, so the values are tested together before being copied.
bool read_clocks(ByteReader& in, std::uint16_t version, FleetPart& part) {
    const auto trader = in.u32();
    const auto yard = in.u32();
    const auto boost = in.u32();
    const auto limit = in.u32();
    const auto cursor = in.u32();
    if (!trader || !yard || !boost || !limit || !cursor) return false;
    part.trader_clock = *trader;
    part.yard_clock = *yard;
    part.tools_boost = *boost;
    part.tools_boost_limit = *limit;
    part.name_cursor = *cursor;
    if (version < 2) return true;
    const auto clock = in.u32();
    const auto cooldown = in.u32();
    const auto armed = in.u8();
    if (!clock || !cooldown || !armed) return false;
    part.pirate_clock = *clock;
    part.pirate_cooldown = *cooldown;
    part.pirates_armed = *armed;
    return true;
}

bool read_exploring(ByteReader& in, FleetPart& part) {
    const auto count = count_of(in, kExploringBytes);
    if (!count) return false;
    part.exploring.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto id = in.u32();
        const auto countdown = in.u8();
        const auto due = in.i64();
        if (!id || !countdown || !due) return false;
        part.exploring.push_back(Exploring{*id, *countdown, *due});
    }
    return true;
}

bool read_markets(ByteReader& in, FleetPart& part) {
    const auto count = count_of(in, kMarketBytes);
    if (!count) return false;
    part.markets.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        // The sums are unsigned in memory but stored as i64. add_held and times_held cap them at
        // the largest i64, so a sum from market_pass survives the two casts unchanged.
        const auto demand = in.i64();
        const auto demand_value = in.i64();
        const auto supply = in.i64();
        const auto supply_value = in.i64();
        if (!demand || !demand_value || !supply || !supply_value) return false;
        part.markets.push_back(
            Fleet::Market{static_cast<std::uint64_t>(*demand), static_cast<std::uint64_t>(*demand_value),
                          static_cast<std::uint64_t>(*supply), static_cast<std::uint64_t>(*supply_value)});
    }
    return true;
}

bool read_visits(ByteReader& in, FleetPart& part) {
    const auto counter = in.u32();
    if (!counter) return false;
    part.visit_count = *counter;
    const auto count = count_of(in, kVisitBytes);
    if (!count) return false;
    part.visits.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto key = in.u32();
        const auto visit = in.u32();
        if (!key || !visit) return false;
        part.visits.emplace_back(*key, *visit);
    }
    return true;
}

}  // namespace

// Without a recorded visit the part stays at version 4 and ends after the markets. save asks this
// same function, so the version and the bytes written agree.
std::uint16_t Fleet::state_version() const {
    return visit_count != 0 || !visits.empty() ? 5 : 4;
}

// Writes the fields in exactly the order the read functions above take them. There are no tags
// between fields, so a change of order or width needs a new version and a matching branch in load.
void Fleet::save(ByteWriter& out) const {
    out.u32(trader_clock);
    out.u32(yard_clock);
    out.u32(tools_boost);
    out.u32(tools_boost_limit);
    out.u32(name_cursor);
    out.u32(pirate_clock);
    out.u32(pirate_cooldown);
    out.u8(pirates_armed);
    // The number of exploring ships is known only after the loop, so a zero holds its place here
    // and put_u32 overwrites it afterwards.
    const std::size_t count_at = out.bytes.size();
    out.u32(0);
    std::uint32_t exploring = 0;
    for (const Ship& ship : world.ships) {
        if (ship.exploring == 0) continue;
        out.u32(ship.id);
        out.u8(ship.exploring);
        out.i64(ship.explore_due_ms);
        ++exploring;
    }
    out.put_u32(count_at, exploring);
    out.u32(static_cast<std::uint32_t>(markets.size()));
    for (const Market& market : markets) {
        out.i64(static_cast<std::int64_t>(market.demand));
        out.i64(static_cast<std::int64_t>(market.demand_value));
        out.i64(static_cast<std::int64_t>(market.supply));
        out.i64(static_cast<std::int64_t>(market.supply_value));
    }
    if (state_version() < 5) return;
    out.u32(visit_count);
    out.u32(static_cast<std::uint32_t>(visits.size()));
    for (const auto& [key, visit] : visits) {
        out.u32(key);
        out.u32(visit);
    }
}

// Reads the whole part into a FleetPart first and changes the fleet only when that succeeded, so a
// part that is cut off leaves the state untouched.
Result<Ok> Fleet::load(ByteReader& in, std::uint16_t version) {
    if (version < 1 || version > kMaxStateVersion) {
        return Error{ErrorKind::unsupported, "FLET: version " + std::to_string(version)};
    }
    FleetPart part;
    // The order of these calls is the order of the bytes: each reader starts where the one before
    // stopped, and the first failure ends the chain. Older versions skip the lists they lack,
    // which then stay empty.
    if (!read_clocks(in, version, part) || (version >= 3 && !read_exploring(in, part)) ||
        (version >= 4 && !read_markets(in, part)) || (version >= 5 && !read_visits(in, part))) {
        return cut_off();
    }

    if (part.pirate_clock) {
        pirate_clock = *part.pirate_clock % kPiratePeriod;
        pirate_cooldown = part.pirate_cooldown;
        pirates_armed = part.pirates_armed;
    }
    for (const Exploring& entry : part.exploring) {
        // Entries find their ships by id, so the World's ships must be loaded before this runs. An
        // id without a ship is passed over.
        if (Ship* ship = world.ship(entry.id)) {
            ship->exploring = entry.countdown;
            ship->explore_due_ms = entry.due_ms;
        }
    }
    markets = std::move(part.markets);
    visit_count = part.visit_count;
    visits.clear();
    // If a key occurs twice, the later entry wins.
    for (const auto& [key, visit] : part.visits) visits[key] = visit;
    // A stored 25000 becomes 5000, and exactly 10000 becomes 0.
    trader_clock = part.trader_clock % kTraderPeriod;
    yard_clock = part.yard_clock % kYardPeriod;
    tools_boost = part.tools_boost;
    tools_boost_limit = part.tools_boost_limit;
    name_cursor = part.name_cursor;
    return Ok{};
}

}  // namespace tavro::sim
