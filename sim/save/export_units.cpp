// The last chunks of the export: SOLDAT3, TURM and TIMERS.
#include <algorithm>

#include "sim/forces/military.h"
#include "sim/save/export_writer.h"

namespace tavro::sim::exporting {

namespace {

constexpr std::size_t kSoldierSize = 68;
constexpr std::size_t kTowerSize = 36;
constexpr std::size_t kTimersSize = 664;
constexpr std::uint16_t kTowerHeight = 768;
constexpr std::uint8_t kSite = '3';
constexpr std::int32_t kHalfCell = 2048;
constexpr std::uint64_t kDroughtDefault = 3'600'000;

RecordIndex by_number(const Source& source, std::string_view name, std::size_t size) {
    return index_records(source.records(name, size), [](std::span<const std::uint8_t> r) -> std::uint64_t {
        return static_cast<std::uint64_t>(r[8] | r[9] << 8);
    });
}

std::uint16_t half_cells(std::int32_t fine) {
    const std::int32_t half = fine / kHalfCell;
    return static_cast<std::uint16_t>(half <= 0 ? 0 : cap(static_cast<std::uint64_t>(half), 0xFFFF));
}

// A timer value stays as stored when it is the World's value within its period.
void put_timer(std::vector<std::uint8_t>& r, std::size_t at, std::uint32_t value, std::uint32_t period) {
    if (get32(r, at) % period != value) put32(r, at, value);
}

}  // namespace

void Writer::soldiers() {
    const RecordIndex stored = by_number(source, "SOLDAT3", kSoldierSize);
    const RecordIndex none;
    std::vector<std::uint8_t> out;
    for (const Soldier& s : world.soldiers) {
        if (s.activity == Military::kDying) continue;
        std::vector<std::uint8_t> r =
            start(s.spare_tag != kNoSource ? stored : none, s.spare_tag, kSoldierSize);
        put16(r, 0, half_cells(s.x));
        put16(r, 2, half_cells(s.y));
        put16(r, 4, cap(s.health, 0xFFFF));
        put16(r, 6, coloured(s.owner, s.figure, get16(r, 6)));
        put16(r, 8, soldier_slots.at(s.id));
        put_ref(r, 10, s.home);
        put32(r, 14, 0);
        put_ref(r, 18, s.target);
        put8(r, 22, 4);
        put8(r, 23, s.island < world.islands.size() ? island_number(s.island) : 255);
        put8(r, 24, owner_byte(s.owner));
        put8(r, 25, s.pose);
        put8(r, 26, s.plan_radius);
        put_bits(r, 27, 0x07, s.facing);
        // The reader takes the stance from bytes 28 and 29.
        put8(r, 28, s.dismissed);
        put_bits(r, 29, 0x03, (s.aggressive & 1u) | (s.hold & 1u) << 1);
        put_ref(r, 30, s.patrol[0]);
        put_ref(r, 34, s.patrol[1]);
        out.insert(out.end(), r.begin(), r.end());
    }
    add("SOLDAT3", std::move(out));
}

void Writer::towers() {
    const RecordIndex stored = by_number(source, "TURM", kTowerSize);
    const RecordIndex none;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < world.towers.size(); ++i) {
        const Tower& t = world.towers[i];
        if (t.island >= world.islands.size()) continue;
        const WorldIsland& island = world.islands[t.island];
        std::vector<std::uint8_t> r =
            start(t.spare_tag != kNoSource ? stored : none, t.spare_tag, kTowerSize);
        put16(r, 0, island.x + t.x);
        put16(r, 2, island.y + t.y);
        if (get16(r, 4) == 0) put16(r, 4, kTowerHeight);
        put16(r, 6, t.figure);
        put16(r, 8, tower_slots[i]);
        Target cell;
        cell.kind = Target::kBuilding;
        cell.island = t.island;
        cell.x = t.x;
        cell.y = t.y;
        put_ref(r, 10, cell);
        put8(r, 22, 6);
        put8(r, 23, island_number(t.island));
        put8(r, 24, owner_byte(t.owner));
        put_bits(r, 27, 0x07, t.facing);
        out.insert(out.end(), r.begin(), r.end());
    }
    add("TURM", std::move(out));
}

void Writer::timers() {
    std::vector<std::uint8_t> r(kTimersSize, 0);
    const auto stored = source.first("TIMERS");
    std::copy_n(stored.begin(), std::min(kTimersSize, stored.size()), r.begin());
    for (std::size_t i = 0; i < GrowthState::kClasses; ++i) {
        put_bits(r, 100 + i, 0x07, world.growth.phases[i]);
        put_timer(r, 536 + 4 * i, world.growth.timers[i], GrowthState::period(i));
    }
    for (std::size_t i = 0; i < 16; ++i) {
        put_bits(r, 68 + i, 0x07, world.house_phases[i]);
        put_timer(r, 408 + 4 * i, world.house_clocks[i], static_cast<std::uint32_t>(15000 + 64 * i));
    }
    put32(r, 160, tenths(world.time_ms));
    put_bits(r, 1, 0x07, world.island_epoch);
    put32(r, 176, world.city_name_cursor);
    put8(r, 165, world.tutorial);
    put8(r, 166, world.drought_level);
    put32(r, 168, world.flags);
    const std::uint64_t next = world.next_drought_ms;
    if (!(get32(r, 180) == 0 && next >= kDroughtDefault && next < kDroughtDefault + 100)) {
        put32(r, 180, tenths(next));
    }
    const VolcanoState& v = world.volcanoes;
    const auto number = [&](std::uint16_t island) -> std::uint8_t {
        return island < world.islands.size() ? island_number(island) : 255;
    };
    if (!v.eruptions.empty()) {
        const Eruption& e = v.eruptions.front();
        put8(r, 196, kSite);
        put8(r, 197, number(e.island));
        put8(r, 198, e.x);
        put8(r, 199, e.y);
    } else {
        if (r[196] != 0) put32(r, 196, 0);
        if (v.last_recorded) {
            put8(r, 196, 0);
            put8(r, 197, number(v.last_island));
            put8(r, 198, v.last_x);
            put8(r, 199, v.last_y);
        }
    }
    if (v.last_recorded) {
        put8(r, 200, kSite);
        put8(r, 201, number(v.last_island));
        put8(r, 202, v.last_x);
        put8(r, 203, v.last_y);
    } else if (r[200] != 0) {
        put32(r, 200, 0);
    }
    put32(r, 204, tenths(v.next_eruption_ms));
    std::uint64_t craters = 0;
    for (const WorldIsland& island : world.islands) craters += island.craters.size();
    put8(r, 208, cap(craters, 20));
    put8(r, 209, 0);
    put16(r, 210, 0);
    add("TIMERS", std::move(r));
}

}  // namespace tavro::sim::exporting
