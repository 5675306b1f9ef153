// The last chunks of the export: SOLDAT3, TURM and TIMERS.
#include <algorithm>

#include "assets/game_state_fields.h"
#include "sim/forces/military.h"
#include "sim/save/export_writer.h"

namespace tavro::sim::exporting {

namespace {

constexpr std::uint16_t kTowerHeight = 768;
constexpr std::uint8_t kSite = '3';
constexpr std::int32_t kHalfCell = 2048;
constexpr std::uint64_t kDroughtDefault = 3'600'000;

// Land units and towers keep their table number at the same place.
static_assert(assets::soldat3::kNumber == assets::turm::kNumber);

// Indexes land units or towers by the number they had in the source file, to be matched with
// spare_tag. The key function captures nothing because index_records takes a plain function
// pointer.
RecordIndex by_number(const Source& source, std::string_view name, std::size_t size) {
    return index_records(source.records(name, size), [](std::span<const std::uint8_t> r) -> std::uint64_t {
        constexpr std::size_t at = assets::soldat3::kNumber;
        return static_cast<std::uint64_t>(r[at] | r[at + 1] << 8);
    });
}

// Converts fine coordinates to half cells, rounding down: 5000 becomes 2. Negative positions
// become 0.
std::uint16_t half_cells(std::int32_t fine) {
    const std::int32_t half = fine / kHalfCell;
    return static_cast<std::uint16_t>(half <= 0 ? 0 : cap(static_cast<std::uint64_t>(half), 0xFFFF));
}

// A timer value stays as stored when it is the World's value within its period.
void put_timer(std::vector<std::uint8_t>& r, std::size_t at, std::uint32_t value, std::uint32_t period) {
    // With a period of 15000, a stored 16000 already equals a World value of 1000 and is kept. A
    // value at or above the period never matches and is written. The period must not be zero.
    if (get32(r, at) % period != value) put32(r, at, value);
}

}  // namespace

void Writer::soldiers() {
    namespace f = assets::soldat3;
    const RecordIndex stored = by_number(source, "SOLDAT3", f::kSize);
    const RecordIndex none;
    std::vector<std::uint8_t> out;
    for (const Soldier& s : world.soldiers) {
        // Dying soldiers get no record, and the test comes before the slot lookup, so they need no
        // slot.
        if (s.activity == Military::kDying) continue;
        std::vector<std::uint8_t> r = start(s.spare_tag != kNoSource ? stored : none, s.spare_tag, f::kSize);
        put16(r, f::kX, half_cells(s.x));
        put16(r, f::kY, half_cells(s.y));
        put16(r, f::kHealth, cap(s.health, 0xFFFF));
        // The stored figure is read before it is overwritten, as the colour rule takes it as its
        // starting figure; a new record passes 0.
        put16(r, f::kFigure, coloured(s.owner, s.figure, get16(r, f::kFigure)));
        // A living soldier must have a slot here, or the lookup throws.
        put16(r, f::kNumber, soldier_slots.at(s.id));
        put_ref(r, f::kHome, s.home);
        put32(r, 14, 0);
        put_ref(r, f::kTarget, s.target);
        put8(r, 22, 4);
        put8(r, f::kIsland, s.island < world.islands.size() ? island_number(s.island) : 255);
        put8(r, f::kOwner, owner_byte(s.owner));
        put8(r, f::kPose, s.pose);
        put8(r, f::kPlanRadius, s.plan_radius);
        put_bits(r, f::kFacing, 0x07, s.facing);
        put8(r, f::kDismissed, s.dismissed);
        // Aggressive is bit 0 and hold is bit 1, so both together give 3. The upper six bits stay
        // as stored.
        put_bits(r, f::kStance, 0x03, (s.aggressive & 1u) | (s.hold & 1u) << 1);
        put_ref(r, f::kPatrol, s.patrol[0]);
        put_ref(r, f::kPatrol + 4, s.patrol[1]);
        out.insert(out.end(), r.begin(), r.end());
    }
    add("SOLDAT3", std::move(out));
}

void Writer::towers() {
    namespace f = assets::turm;
    const RecordIndex stored = by_number(source, "TURM", f::kSize);
    const RecordIndex none;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < world.towers.size(); ++i) {
        const Tower& t = world.towers[i];
        // A tower's position is relative to its island, so without a valid island there is no map
        // position to write.
        if (t.island >= world.islands.size()) continue;
        const WorldIsland& island = world.islands[t.island];
        std::vector<std::uint8_t> r = start(t.spare_tag != kNoSource ? stored : none, t.spare_tag, f::kSize);
        // The record holds map coordinates: an island at x 100 with a tower at 12 gives 112. The
        // building reference below takes the island's own coordinates instead.
        put16(r, f::kX, island.x + t.x);
        put16(r, f::kY, island.y + t.y);
        // A height already in the record is kept; a new record, or one with 0, gets the default.
        if (get16(r, f::kHeight) == 0) put16(r, f::kHeight, kTowerHeight);
        put16(r, f::kFigure, t.figure);
        // Slots run parallel to the World's towers, so the index must count skipped towers too.
        put16(r, f::kNumber, tower_slots[i]);
        Target cell;
        cell.kind = Target::kBuilding;
        cell.island = t.island;
        cell.x = t.x;
        cell.y = t.y;
        put_ref(r, f::kBuilding, cell);
        put8(r, 22, 6);
        put8(r, f::kIsland, island_number(t.island));
        put8(r, f::kOwner, owner_byte(t.owner));
        put_bits(r, f::kFacing, 0x07, t.facing);
        out.insert(out.end(), r.begin(), r.end());
    }
    add("TURM", std::move(out));
}

// Builds a single record. A stored chunk that is shorter than the record is padded with zeros and
// a longer one is cut; without one it starts as zeros.
void Writer::timers() {
    namespace f = assets::timers;
    std::vector<std::uint8_t> r(f::kSize, 0);
    const auto stored = source.first("TIMERS");
    std::copy_n(stored.begin(), std::min(f::kSize, stored.size()), r.begin());
    for (std::size_t i = 0; i < GrowthState::kClasses; ++i) {
        put_bits(r, f::kGrowthPhases + i, 0x07, world.growth.phases[i]);
        // The growth and house timers may keep a stored value that differs by whole periods from
        // the World's.
        put_timer(r, f::kGrowthTimers + 4 * i, world.growth.timers[i], GrowthState::period(i));
    }
    for (std::size_t i = 0; i < 16; ++i) {
        put_bits(r, f::kHousePhases + i, 0x07, world.house_phases[i]);
        // Each house clock has its own period, from 15000 for the first to 15960 for the last.
        put_timer(r, f::kHouseTimers + 4 * i, world.house_clocks[i],
                  static_cast<std::uint32_t>(15000 + 64 * i));
    }
    put32(r, f::kClock, tenths(world.time_ms));
    put_bits(r, f::kEpoch, 0x07, world.island_epoch);
    put32(r, f::kCityNameCursor, world.city_name_cursor);
    put8(r, f::kTutorial, world.tutorial);
    put8(r, f::kDroughtLevel, world.drought_level);
    put32(r, f::kFlags, world.flags);
    const std::uint64_t next = world.next_drought_ms;
    // A record value of 0 stays while the World's time is within the default tenth of a second. At
    // 3600050 the 0 is kept; at 3600100 the field becomes 36001.
    if (!(get32(r, f::kNextDrought) == 0 && next >= kDroughtDefault && next < kDroughtDefault + 100)) {
        put32(r, f::kNextDrought, tenths(next));
    }
    const VolcanoState& v = world.volcanoes;
    const auto number = [&](std::uint16_t island) -> std::uint8_t {
        return island < world.islands.size() ? island_number(island) : 255;
    };
    // Fills four bytes: marker, island number, x and y. Coordinates keep their low byte, and an
    // invalid island becomes 255.
    const auto put_site = [&](std::size_t at, std::uint8_t marker, std::uint16_t island, std::uint64_t x,
                              std::uint64_t y) {
        put8(r, at, marker);
        put8(r, at + 1, number(island));
        put8(r, at + 2, x);
        put8(r, at + 3, y);
    };
    // The field has room for one site, so the first eruption in the list is taken.
    if (!v.eruptions.empty()) {
        const Eruption& e = v.eruptions.front();
        put_site(f::kEruptionSite, kSite, e.island, e.x, e.y);
    } else {
        // The old site is cleared before the last one is written with marker 0, which tells a past
        // eruption from a running one by its marker.
        if (r[f::kEruptionSite] != 0) put32(r, f::kEruptionSite, 0);
        if (v.last_recorded) put_site(f::kEruptionSite, 0, v.last_island, v.last_x, v.last_y);
    }
    // This site depends on the last recorded eruption alone, whether or not another is running
    // now.
    if (v.last_recorded) {
        put_site(f::kVolcanoSite, kSite, v.last_island, v.last_x, v.last_y);
    } else if (r[f::kVolcanoSite] != 0) {
        put32(r, f::kVolcanoSite, 0);
    }
    put32(r, f::kVolcanoTime, tenths(v.next_eruption_ms));
    // Craters are summed over all islands and held at 20, so 25 are written as 20. The three bytes
    // after the count are cleared.
    std::uint64_t craters = 0;
    for (const WorldIsland& island : world.islands) craters += island.craters.size();
    put8(r, f::kCraterCount, cap(craters, 20));
    put8(r, f::kCraterCount + 1, 0);
    put16(r, f::kCraterCount + 2, 0);
    add("TIMERS", std::move(r));
}

}  // namespace tavro::sim::exporting
