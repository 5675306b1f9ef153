// Any bytes as soldiers, towers, shots in flight and building damage (every
// field any value, at any position) on a small world of two islands with a
// town, then 100 ticks of combat and land forces: nothing reads out of
// bounds, no soldier marked for removal outlives a tick, the damage clock
// stays below its period and no tick makes more than eight plans. The
// soldiers' land planner is kept for the run, as a game keeps it between
// plans: a new one allocated its window's lists anew for every input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/forces/combat.h"
#include "sim/forces/military.h"
#include "sim/rules.h"
#include "sim/world/world.h"
#include "tests/sim/battle_tables.h"

namespace {

namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;
using halvkit::core::ByteReader;

// The fixed setting that every input starts from. Building it needs painted islands and laid
// buildings, so it is made once and then copied; each copy keeps the same four players and the
// same two cities, owned by players 0 and 3.
struct Ground {
    tavro::assets::BuildingTable table = fx::battle_table();
    tavro::assets::FigureTable figures = fx::battle_figures();
    ts::World world{48, 48};

    Ground() {
        world.players = {fx::make_player(ts::PlayerKind::human), fx::make_player(ts::PlayerKind::computer),
                         fx::make_player(ts::PlayerKind::nobody, 2),
                         fx::make_player(ts::PlayerKind::nobody, 3)};
        // Sixteen rows of sixteen identical cells, used for both islands, so the buildings below
        // can use small coordinates on either one.
        const std::vector<std::string> rows(16, std::string(16, 'g'));
        // A setting that fails to build stops the process at once; otherwise every input would run
        // on a world without its islands and the checks would pass for nothing.
        if (!world.add_island(fx::painted_island(1, 2, 2, table, rows), &table).ok() ||
            !world.add_island(fx::painted_island(2, 20, 2, table, rows), &table).ok()) {
            std::abort();
        }
        world.add_city(fx::make_city(0, 0, 0));
        world.add_city(fx::make_city(1, 0, 3));
        lay(0, fx::kFieldHall, 4, 4, 0);
        lay(0, fx::kFieldTower, 8, 4, 0);
        lay(0, fx::kFieldClinic, 4, 8, 0);
        lay(1, fx::kFieldHall, 4, 4, 3);
        lay(1, fx::kFieldTower, 9, 9, 3);
        // Takes the player list as input, so it has to come after the players are filled in above.
        // The entry point then overwrites the peace value for every pair of them.
        world.diplomacy.reset(world.players, world.factions);
    }

    // Puts one building on the island with this index. The id must be one the battle table holds,
    // because the lookup result is dereferenced directly.
    void lay(std::uint16_t island, std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t owner) {
        if (!world.islands[island].map.load(*table.by_id(id), x, y, 0, 0, owner, 0, false, 0).ok()) {
            std::abort();
        }
    }
};

// Picks the reader call by the size of T, then casts, so signed fields get negative values too:
// four bytes of 0xFF read as std::int32_t give -1. When the input runs out the value is 0, so a
// record cut short is still completed and used.
template <typename T>
T read(ByteReader& in) {
    if constexpr (sizeof(T) == 1) {
        return static_cast<T>(in.u8().value_or(0));
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(in.u16().value_or(0));
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<T>(in.u32().value_or(0));
    } else {
        return static_cast<T>(in.u64().value_or(0));
    }
}

// A failed read may have filled some of the fields, so the target is put back to its default
// instead of being passed on half read.
ts::Target target(ByteReader& in) {
    ts::Target t;
    if (!ts::read_target(in, t)) {
        t = ts::Target{};
    }
    return t;
}

// The order of the reads is the input format. Moving, adding or removing one changes what every
// saved input means from that field on.
void soldier(ts::World& world, ByteReader& in) {
    ts::Soldier s;
    s.x = read<std::int32_t>(in);
    s.y = read<std::int32_t>(in);
    s.figure = read<std::uint16_t>(in);
    s.owner = read<std::uint8_t>(in);
    s.facing = read<std::uint8_t>(in);
    s.pose = read<std::uint8_t>(in);
    s.island = read<std::uint16_t>(in);
    s.health = read<std::uint32_t>(in);
    s.home = target(in);
    s.target = target(in);
    s.plan_radius = read<std::uint8_t>(in);
    s.failures = read<std::uint8_t>(in);
    s.next_shot_ms = read<std::int64_t>(in);
    s.next_chase_ms = read<std::int64_t>(in);
    s.last_shot_ms = read<std::int64_t>(in);
    s.patrolling = read<std::uint8_t>(in);
    s.patrol_once = read<std::uint8_t>(in);
    s.patrol_leg = read<std::uint8_t>(in);
    // Elements of a braced list are evaluated left to right, so the first target in the input is
    // always the first patrol point.
    s.patrol = {target(in), target(in)};
    // The remainder keeps the queue between 0 and 16 targets; a count byte of 40 gives 6.
    for (std::uint8_t n = read<std::uint8_t>(in) % 17; n > 0; --n) {
        s.queue.push_back(target(in));
    }
    s.aggressive = read<std::uint8_t>(in);
    s.hold = read<std::uint8_t>(in);
    s.dismissed = read<std::uint8_t>(in);
    s.activity = read<std::uint8_t>(in);
    s.run_direction = read<std::uint8_t>(in);
    s.run_cells = read<std::uint8_t>(in);
    s.elapsed_us = read<std::uint32_t>(in);
    s.duration_us = read<std::uint32_t>(in);
    s.run_start_x = read<std::int32_t>(in);
    s.run_start_y = read<std::int32_t>(in);
    for (std::uint8_t n = read<std::uint8_t>(in) % 32; n > 0; --n) {
        s.path.push_back(read<std::uint8_t>(in));
    }
    // Not tied to the path read above: the path has at most 31 steps while the index can be up to
    // 255, so a soldier may start with an index past its end.
    s.path_index = read<std::uint8_t>(in);
    world.add_soldier(s);
}

// Goes straight into the list with whatever place it names, whether or not a tower building stands
// there.
void tower(ts::World& world, ByteReader& in) {
    ts::Tower t;
    t.island = read<std::uint16_t>(in);
    t.x = read<std::uint16_t>(in);
    t.y = read<std::uint16_t>(in);
    t.owner = read<std::uint8_t>(in);
    t.figure = read<std::uint16_t>(in);
    t.facing = read<std::uint8_t>(in);
    t.next_shot_ms = read<std::int64_t>(in);
    t.think_us = read<std::uint32_t>(in);
    world.towers.push_back(t);
}

void hit(ts::World& world, ByteReader& in) {
    ts::PendingHit h;
    // May already be past, or lie far beyond the 5000 ms that the ticks cover.
    h.due_ms = read<std::int64_t>(in);
    h.shooter = target(in);
    h.shooter_player = read<std::uint8_t>(in);
    h.full_damage = read<std::uint8_t>(in);
    h.damage = read<std::uint32_t>(in);
    h.victim = target(in);
    h.from_x = read<std::int32_t>(in);
    h.from_y = read<std::int32_t>(in);
    world.hits.push_back(h);
}

void damage(ts::World& world, ByteReader& in) {
    ts::BuildingDamage d;
    d.island = read<std::uint16_t>(in);
    d.x = read<std::uint16_t>(in);
    d.y = read<std::uint16_t>(in);
    d.amount = read<std::uint32_t>(in);
    world.building_damage.push_back(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Ground ground;
    // A fresh copy for each input, so the changes made by one run never reach the next.
    ts::World world = ground.world;
    ByteReader in(std::span<const std::uint8_t>(data, size));
    // The first byte: which pairs of players are at war.
    const std::uint8_t wars = read<std::uint8_t>(in);
    // One bit per pair, written in both directions so that the two sides agree. A byte of 5 has
    // bits 0 and 2 set: pairs 0-1 and 0-3 get 0, the other four get 3. The top two bits are
    // ignored.
    for (std::uint8_t bit = 0; bit < 6; ++bit) {
        static constexpr std::uint8_t kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
        const std::uint8_t peace = (wars >> bit) & 1 ? 0 : 3;
        world.diplomacy.relation(kPairs[bit][0], kPairs[bit][1]).peace = peace;
        world.diplomacy.relation(kPairs[bit][1], kPairs[bit][0]).peace = peace;
    }
    // Building damage is not counted in the limit, but the loop still ends, since each pass takes
    // at least the byte that selects the kind of record.
    while (in.remaining() > 0 && world.soldiers.size() + world.towers.size() + world.hits.size() < 200) {
        switch (read<std::uint8_t>(in) % 4) {
            case 0:
                soldier(world, in);
                break;
            case 1:
                tower(world, in);
                break;
            case 2:
                hit(world, in);
                break;
            default:
                damage(world, in);
                break;
        }
    }
    ts::Rules rules;
    ts::Combat combat(world, ground.table, ground.figures);
    ts::Military military(world, ground.table, ground.figures, rules, combat);
    static ts::LandPlanner planner;
    // Moved in here and back out after the last tick. A return added in between would leave the
    // static planner moved-from and lose what it had built up.
    military.planner = std::move(planner);
    military.update_towers(0);
    std::vector<ts::ConstructionEvent> out;
    for (int tick = 0; tick < 100; ++tick) {
        // Combat gets no time step of its own, so the world clock has to move first, and by the
        // same 50 ms that is handed to the land forces.
        world.time_ms += 50;
        combat.update();
        military.tick(50, &out);
        for (const ts::Soldier& s : world.soldiers) {
            // An input can give a soldier this owner from the start, so removal is tested from the
            // first tick on. The check waits until both updates are done, when no marked soldier
            // may be left.
            if (s.owner == ts::kNoPlayer) {
                std::abort();
            }
        }
        // Read inside the loop because the plan count belongs to the tick just finished.
        if (military.damage_clock_ms >= 10000 || military.plans_this_tick() > ts::Military::kPlansPerTick) {
            std::abort();
        }
    }
    planner = std::move(military.planner);
    return 0;
}
