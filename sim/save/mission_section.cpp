/*
 * Writes the world's missions and its outcome to a save and reads them back. Most fields have a
 * writing and a reading line that must stay in step, while a city goal goes through one template
 * for both ways. Bad input only sets the reader's failure flag and the part is still returned, so
 * a caller must test the reader before using it.
 */
#include "sim/save/mission_section.h"

#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint32_t kSmallestMission = 40;
constexpr std::uint32_t kIslandSize = 2;
// Bits 0 to 18 except bit 6; read_mission refuses a mission with another bit set, such as 0x40.
constexpr std::uint32_t kKnownGoals = 0x7FFBF;
constexpr std::uint32_t kLastLoss = 3;

// A field of a record in both directions: written from, or read into.
void field(Writer& out, const std::uint8_t& v) {
    out.u8(v);
}
void field(Writer& out, const std::uint32_t& v) {
    out.u32(v);
}
void field(Writer& out, const std::int32_t& v) {
    out.i32(v);
}
// The member's type picks the overload, and with it the stored width of one byte or four, so a
// changed type in the goal would change the saved form.
void field(Reader& in, std::uint8_t& v) {
    v = in.u8();
}
void field(Reader& in, std::uint32_t& v) {
    v = in.u32();
}
void field(Reader& in, std::int32_t& v) {
    v = in.i32();
}

// A city goal's fields, for the writer and the reader alike; a goal's
// residents keep their sign through the bits of the section's word.
template <typename IO, typename Goal>
void io_city_goal(IO& io, Goal& goal) {
    field(io, goal.inhabitants);
    field(io, goal.class_);
    field(io, goal.count);
}

// No count goes out with goods, islands, city_goals or kept, so the reader relies on Mission
// having the same number of each.
void write_mission(Writer& out, const Mission& m) {
    out.u32(m.goals);
    out.u32(m.losses);
    out.u8(m.target);
    out.u16(m.defeated);
    out.u8s(m.defeat);
    out.i32(m.cities);
    out.i32(m.inhabitants);
    out.i32(m.balance);
    out.i32(m.trade_balance);
    out.i32(m.protected_cities);
    out.u16(m.message);
    out.string(m.text);
    for (const Mission::GoodsGoal& goal : m.goods) {
        out.u8(goal.ware);
        out.u32(goal.amount);
    }
    for (const Mission::IslandGoal& goal : m.islands) {
        out.u8(goal.resource);
        out.list(goal.islands, kIslandSize, [&](std::uint16_t island) { out.u16(island); });
    }
    for (const Mission::CityGoal& goal : m.city_goals)
        io_city_goal<Writer, const Mission::CityGoal>(out, goal);
    for (const std::int32_t v : m.kept) out.i32(v);
}

// Island indexes of the loaded World only.
void read_islands(Reader& in, std::vector<std::uint16_t>& islands, std::size_t island_count) {
    const std::uint32_t count = in.u32();
    // Tested before the list is resized: 10 bytes left allow at most 5 indexes.
    if (count > in.remaining() / kIslandSize) {
        in.fail();
        return;
    }
    islands.resize(count);
    for (std::uint16_t& island : islands) {
        island = in.u16();
        // With 4 islands, indexes 0 to 3 pass. A bad one stays in the list and the loop runs on;
        // only the reader's flag tells of it.
        if (island >= island_count) in.fail();
    }
}

void read_mission(Reader& in, Mission& m, std::size_t island_count) {
    m.goals = in.u32();
    m.losses = in.u32();
    m.target = in.u8();
    m.defeated = in.u16();
    in.u8s(m.defeat);
    m.cities = in.i32();
    m.inhabitants = in.i32();
    m.balance = in.i32();
    m.trade_balance = in.i32();
    m.protected_cities = in.i32();
    m.message = in.u16();
    in.string(m.text);
    for (Mission::GoodsGoal& goal : m.goods) {
        goal.ware = in.u8();
        goal.amount = in.u32();
    }
    for (Mission::IslandGoal& goal : m.islands) {
        goal.resource = in.u8();
        read_islands(in, goal.islands, island_count);
    }
    for (Mission::CityGoal& goal : m.city_goals) io_city_goal<Reader, Mission::CityGoal>(in, goal);
    for (std::int32_t& v : m.kept) v = in.i32();
    // Losses is checked as a number from 0 to 3, not as a set of bits like the goals.
    if ((m.goals & ~kKnownGoals) != 0 || m.losses > kLastLoss) in.fail();
}

}  // namespace

void write_missions(Writer& out, const World& world) {
    out.list(world.missions, kSmallestMission, [&](const Mission& m) { write_mission(out, m); });
    out.boolean(world.outcome.has_value());
    // Time and winner follow only a set flag; without an outcome the section ends at the flag.
    if (world.outcome) {
        out.u64(world.outcome->time_ms);
        out.u8(world.outcome->winner);
    }
}

// The island count has to come from the loaded world, so the map must be read first.
Decoded::MissionPart read_missions(Reader& in, std::size_t island_count) {
    Decoded::MissionPart part;
    in.list(part.missions, kSmallestMission, [&](Mission& m) { read_mission(in, m, island_count); });
    if (in.u8() != 0) {
        World::Outcome outcome;
        outcome.time_ms = in.u64();
        outcome.winner = in.u8();
        part.accomplished = outcome;
    }
    return part;
}

}  // namespace tavro::sim::save
