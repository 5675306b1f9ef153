/*
 * Checks the military part of the simulation: loading and saving its state, stepping a single
 * soldier through a span of time, running a whole tick, and finding soldiers by position. All but
 * the last test use a Battlefield, write clocks or a soldier's fields directly and then call into
 * its military, so the starting state stands in the test itself. A soldier's activity is timed in
 * microseconds, the tick and the damage and castle clocks in milliseconds. The last test builds
 * its own world and compares the grid's answers with a plain scan over seeded random changes.
 */
#include "sim/forces/military.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/random.h"
#include "tests/sim/military_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Battlefield;
using halvkit::core::ByteReader;
using halvkit::core::ByteWriter;
using halvkit::core::ErrorKind;

// Each word takes four bytes, so three words make the 12-byte part that version 4 refuses, and
// four make the 16 bytes that save writes.
std::vector<std::uint8_t> mili_words(std::initializer_list<std::uint32_t> words) {
    ByteWriter out;
    for (const std::uint32_t w : words) {
        out.u32(w);
    }
    return out.bytes;
}

// Each version holds one word more than the one before: damage clock, castle clock, natives'
// ticks, resume id. A counter that a version lacks keeps its value, but a missing resume id
// becomes kNobody. Both clocks are reduced on loading, one modulo 10,000 (12,345 becomes 2,345),
// the other modulo 1,000 (1,500 becomes 500). A refused part changes nothing, so the failing rows
// expect 7, 8, 9 and 10 again.
TEST(MilitaryState, LoadsEveryVersionAndRefusesCutAndUnknownParts) {
    struct Case {
        const char* name;
        std::uint16_t version;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::string message;
        std::uint32_t damage, castle, natives, resume;
    };
    // Before each load the counters hold 7, 8, 9 and resume id 10.
    const Case cases[] = {
        {"version 1 keeps the others", 1, mili_words({12345}), true, "", 2345, 8, 9, Military::kNobody},
        {"version 2", 2, mili_words({5, 1500}), true, "", 5, 500, 9, Military::kNobody},
        {"version 3", 3, mili_words({5, 6, 77}), true, "", 5, 6, 77, Military::kNobody},
        {"version 4", 4, mili_words({5, 6, 77, 42}), true, "", 5, 6, 77, 42},
        {"version 4 of 12 bytes", 4, mili_words({5, 6, 77}), false, "MILI: cut off", 7, 8, 9, 10},
        {"version 1 of 3 bytes", 1, {1, 2, 3}, false, "MILI: cut off", 7, 8, 9, 10},
        {"empty version 2", 2, {}, false, "MILI: cut off", 7, 8, 9, 10},
        {"version 0", 0, mili_words({1, 2, 3, 4}), false, "MILI: version 0", 7, 8, 9, 10},
        {"version 5", 5, mili_words({1, 2, 3, 4}), false, "MILI: version 5", 7, 8, 9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battlefield field;
        field.military.damage_clock_ms = 7;
        field.military.castle_clock_ms = 8;
        field.military.natives_ticks = 9;
        field.military.resume_id = 10;
        ByteReader in(c.bytes);
        const auto loaded = field.military.load(in, c.version);
        ASSERT_EQ(loaded.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(loaded.error().message, c.message);
            // The kind tells the failures apart: a version outside 1 to 4 is unsupported although
            // sixteen bytes are there, and a part too short for its version is damaged.
            EXPECT_EQ(loaded.error().kind,
                      c.version == 0 || c.version == 5 ? ErrorKind::unsupported : ErrorKind::damaged);
        }
        EXPECT_EQ(field.military.damage_clock_ms, c.damage);
        EXPECT_EQ(field.military.castle_clock_ms, c.castle);
        EXPECT_EQ(field.military.natives_ticks, c.natives);
        EXPECT_EQ(field.military.resume_id, c.resume);
    }
}

TEST(MilitaryState, EveryTruncationFailsAndSaveLoadSaveIsIdentical) {
    Battlefield field;
    // 9999 and 999 are the largest values the two clocks keep through a load. 10,000 or 1,000
    // would come back as 0, and the second save would differ from the first.
    field.military.damage_clock_ms = 9999;
    field.military.castle_clock_ms = 999;
    field.military.natives_ticks = 0xFFFFFFFF;
    field.military.resume_id = 77;
    ByteWriter out;
    field.military.save(out);
    ASSERT_EQ(out.bytes.size(), 16u);
    // Cuts of 0 to 15 bytes fall both inside the four words and on the borders between them; the
    // whole 16 bytes are loaded into the copy further down.
    for (std::size_t cut = 0; cut < 16; ++cut) {
        SCOPED_TRACE(cut);
        Battlefield other;
        const std::vector<std::uint8_t> part(out.bytes.begin(), out.bytes.begin() + static_cast<long>(cut));
        ByteReader in(part);
        EXPECT_FALSE(other.military.load(in, 4).ok());
    }
    Battlefield copy;
    ByteReader in(out.bytes);
    ASSERT_TRUE(copy.military.load(in, 4).ok());
    ByteWriter again;
    copy.military.save(again);
    EXPECT_EQ(again.bytes, out.bytes);
}

// A wait given exactly its own length ends in that call but starts nothing new, and elapsed_us
// stays at 50,000. All 10,000 of the next call then count toward the new wait, so no time is lost
// or counted twice.
TEST(MilitaryClock, AnActivityEndingWithTheTimeDecidesInTheNextCall) {
    Battlefield field;
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 10, 10);
    Soldier& s = field.get(id);
    s.activity = Military::kWaiting;
    s.elapsed_us = 0;
    s.duration_us = 50000;
    // advance is called without tick here, so the test hands out the planning budget itself; the
    // tests that go through tick set none.
    field.military.plan_budget = 8;
    field.military.advance(s, 50000);
    EXPECT_EQ(s.activity, Military::kIdle);
    EXPECT_EQ(s.elapsed_us, 50000u);
    // The next call decides, and an idle soldier rests 1000 to 1175 ms.
    field.military.advance(s, 10000);
    EXPECT_EQ(s.activity, Military::kWaiting);
    EXPECT_EQ(s.duration_us, Military::idle_ms(s) * 1000);
    EXPECT_EQ(s.elapsed_us, 10000u);
}

TEST(MilitaryClock, ASoldierWithoutFigureWaitsAndDoesNotLoop) {
    Battlefield field;
    const std::uint32_t id = field.soldier(0, 33, 10, 10);  // figure 33 is not defined
    // Without a figure there is nothing the soldier can do, so it gets the idle rest. That rest
    // uses up the tick's time; a decision that took no time would be made again and again.
    field.military.tick(50, nullptr);
    const Soldier& s = field.get(id);
    EXPECT_EQ(s.activity, Military::kWaiting);
    EXPECT_GE(s.duration_us, 1000000u);
    EXPECT_LE(s.duration_us, 1175000u);
    // The low three bits of the id spread the rests in steps of 25 ms: id 3 rests 1,075,000
    // microseconds, ids 7 and 15 the full 1,175,000. Soldiers with neighbouring ids therefore
    // decide at different times.
    EXPECT_EQ(s.duration_us, 1000000u + (id & 7) * 25000);
}

TEST(MilitaryClock, AtMostSixteenStepsInOneCall) {
    Battlefield field;
    field.war(0, 1);
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 10, 10);
    Soldier& s = field.get(id);
    // A path of twenty one-cell runs, each far shorter than the time given.
    field.figures.types[fixture::kSwordsman].speed = 0xFFFFFFFF;
    // The target at cell 60 lies well past the twenty cells of the path, so arriving cannot end
    // the call before the limit on steps does.
    s.target = Battlefield::cell_target(60, 10);
    for (int k = 0; k < 20; ++k) {
        s.path.push_back(0x21);  // east, one cell
    }
    s.activity = Military::kIdle;
    field.military.plan_budget = 8;
    field.military.advance(s, 1000000);
    // Sixteen steps: the first decision and fifteen runs ended; the sixteenth run goes on.
    EXPECT_EQ(s.path_index, 16u);
    EXPECT_EQ(s.activity, Military::kRunning);
    // path_index counts the runs begun, the current one included: the decision begins the first
    // and each of the fifteen ends begins another. Fifteen cells lie behind the soldier, so this
    // run starts at 10 + 15 = 25.
    EXPECT_EQ(Battlefield::cell_of(s.run_start_x), 25);
}

TEST(MilitaryTick, TheFirstSoldierTurnedAwayComesFirstNextTick) {
    Battlefield field;
    std::vector<std::uint32_t> ids;
    for (int k = 0; k < 4; ++k) {
        ids.push_back(field.soldier(0, fixture::kSwordsman, 10 + k, 10));
    }
    // The order is the soldier list turned so that it starts at the resume id, with those before
    // it moved to the end. Each soldier still appears once.
    field.military.resume_id = ids[2];
    field.military.tick(50, nullptr);
    EXPECT_EQ(field.military.tick_order, (std::vector<std::uint32_t>{ids[2], ids[3], ids[0], ids[1]}));
    // Nobody is turned away in this tick, so the mark is cleared; left standing, it would turn the
    // next tick's order as well.
    EXPECT_EQ(field.military.resume_id, Military::kNobody);
    // A resume id that names nobody leaves the order as it is.
    field.military.resume_id = 999;
    field.military.tick(50, nullptr);
    EXPECT_EQ(field.military.tick_order, ids);
}

TEST(MilitaryTick, AWorldWithoutSoldiersStillDecaysDamageAndRunsTheClocks) {
    Battlefield field;
    field.building(fixture::kFieldHall, 0, 4, 4, 1);
    field.world.building_damage = {BuildingDamage{0, 4, 4, 40}, BuildingDamage{0, 9, 9, 20}};
    field.military.damage_clock_ms = 9950;
    field.military.castle_clock_ms = 990;
    // The tick adds 50 ms to both clocks. 9,950 reaches 10,000, where the damage decays and the
    // clock starts again at 0; 990 reaches 1,040, and the castle clock keeps the 40 left over.
    field.military.tick(50, nullptr);
    EXPECT_EQ(field.military.damage_clock_ms, 0u);
    EXPECT_EQ(field.military.castle_clock_ms, 40u);
    // 40 - 32 stays, 20 falls to 0 and leaves the list.
    EXPECT_EQ(field.world.building_damage, (std::vector<BuildingDamage>{BuildingDamage{0, 4, 4, 8}}));
}

// One tick's steps in their order, each seen in what the next finds: the
// soldiers move and those marked are gone before the castles' clock and the
// towers run, a tower's shot that flies no time lands in the same tick, and
// hits land before the damage decays.
TEST(MilitaryTick, StepsRunInOrder) {
    Battlefield field;
    field.war(0, 1);
    field.building(fixture::kFieldTower, 0, 5, 5, 0);
    field.military.update_towers(0);
    field.figures.types[fixture::kTowerFigure].combat_shot_time = 0;
    // Soldiers stand on cells, two to a building tile, hence the doubling: 2 * (2 + 5) = 14. The
    // enemy stands at 19 and the leaving soldier at 9, five cells to either side.
    const std::int32_t tx = 2 * (2 + 5);
    const std::uint32_t enemy = field.soldier(1, fixture::kSwordsman, tx + 5, tx);
    field.get(enemy).hold = 1;
    const std::uint32_t leaving = field.soldier(1, fixture::kSwordsman, tx - 5, tx);
    // An owner of kNoPlayer marks a soldier for removal. The tick itself erases it, which the null
    // lookup after the run shows.
    field.get(leaving).owner = kNoPlayer;
    // A hall with 20 points of damage and a hit of 10 due: landed first, the
    // 30 decay to nothing; decayed first, 10 would stay.
    field.building(fixture::kFieldHall, 0, 12, 12, 1);
    field.world.building_damage = {BuildingDamage{0, 12, 12, 20}};
    PendingHit h;
    // The hit falls due exactly when the 50 ms of the single tick are over, and that already
    // counts as due.
    h.due_ms = 50;
    h.shooter_player = 0;
    h.full_damage = 1;
    h.damage = 10;
    h.victim = Battlefield::building_target(0, 12, 12);
    field.world.hits = {h};
    field.military.damage_clock_ms = 9950;
    field.military.castle_clock_ms = 990;
    field.run(1);
    EXPECT_EQ(field.world.soldier(leaving), nullptr);
    EXPECT_EQ(field.military.castle_clock_ms, 40u);
    EXPECT_TRUE(field.world.hits.empty());
    EXPECT_NE(field.get(enemy).health, 0u);
    std::vector<MilitaryEvent::Kind> kinds;
    for (const MilitaryEvent& e : field.military.events) kinds.push_back(e.kind);
    // The one shot fired is the tower's. The two landings are that shot, which takes no time, and
    // the hit that was waiting for the hall.
    const std::vector<MilitaryEvent::Kind> expected = {
        MilitaryEvent::Kind::fired, MilitaryEvent::Kind::shot_landed, MilitaryEvent::Kind::shot_landed};
    EXPECT_EQ(kinds, expected);
    EXPECT_TRUE(field.world.building_damage.empty());
}

TEST(MilitaryGrid, BucketsClampNegativeAndFarPositions) {
    Battlefield field;
    Soldier s;
    s.figure = fixture::kSwordsman;
    s.x = -5;
    s.y = 32768;  // exactly a bucket edge: bucket 1
    field.world.add_soldier(s);
    s.x = 0x7FFFFFFF;
    s.y = -0x7FFFFFFF;
    field.world.add_soldier(s);
    field.military.grid_build();
    ASSERT_TRUE(field.military.grid_valid());
    // A slot is row * width + column, listed in the order of the soldiers. For the first soldier
    // -5 clamps to column 0 and 32,768 opens row 1, which gives the width itself. For the second
    // the far x clamps to the last column and the negative y to row 0, which gives the width less
    // 1.
    EXPECT_EQ(field.military.grid_slot[0], static_cast<std::uint32_t>(field.military.grid_width));
    EXPECT_EQ(field.military.grid_slot[1], static_cast<std::uint32_t>(field.military.grid_width - 1));
    // Adding a soldier invalidates the grid: queries scan the list.
    field.world.add_soldier(s);
    EXPECT_FALSE(field.military.grid_valid());
}

// The lists are compared element by element, so the grid must return the soldiers in the scan's
// order, not merely the same set. The seed fixes the whole run, so the traced seed and the round
// are enough to repeat a failure.
TEST(MilitaryGrid, QueriesEqualTheLinearScanUnderMovesAddsAndRemovals) {
    for (std::uint64_t seed = 0; seed < 1000; ++seed) {
        SCOPED_TRACE(seed);
        World world(40, 40);
        assets::BuildingTable table;
        assets::FigureTable figures;
        Rules rules;
        Combat combat(world, table, figures);
        Military military(world, table, figures, rules, combat);
        halvkit::core::Random random;
        random.seed(seed, 3);
        // Positions run from -4,096 to 167,935, one tile past either side of a map 163,840 wide,
        // so the edge buckets also get soldiers that had to be clamped.
        const auto position = [&random] {
            return static_cast<std::int32_t>(random.below(40 * 4096 + 8192)) - 4096;
        };
        for (std::uint32_t k = 0, n = 5 + random.below(40); k < n; ++k) {
            Soldier s;
            s.x = position();
            s.y = position();
            world.add_soldier(s);
        }
        military.grid_build();
        std::vector<std::uint32_t> by_grid;
        std::vector<std::uint32_t> by_scan;
        for (int round = 0; round < 20; ++round) {
            const std::uint32_t action = random.below(10);
            if (action == 0) {
                Soldier s;
                s.x = position();
                s.y = position();
                world.add_soldier(s);
                if (random.below(2) == 0) {
                    military.grid_build();  // otherwise the queries fall back to the scan
                }
            } else if (action == 1 && !world.soldiers.empty()) {
                const std::uint32_t doomed =
                    world.soldiers[random.below(static_cast<std::uint32_t>(world.soldiers.size()))].id;
                // Erasing changes the places in the list by which grid_slot is indexed, so the
                // grid is built anew before the next query.
                world.erase_soldiers([doomed](const Soldier& s) { return s.id == doomed; });
                military.grid_build();
            } else if (action == 2) {
                // Everyone leaves: the grid is built over no soldiers, and
                // the next soldiers find no one left behind in its buckets.
                world.erase_soldiers([](const Soldier&) { return true; });
                military.grid_build();
            } else if (!world.soldiers.empty()) {
                Soldier& s = world.soldiers[random.below(static_cast<std::uint32_t>(world.soldiers.size()))];
                // A step of at most 20,000 is shorter than a bucket's 32,768, so it crosses no
                // more than one bucket edge on each axis. grid_moved has to follow the change, or
                // the soldier would stay filed under its old bucket. It is also called while the
                // grid is invalid after an add.
                s.x += static_cast<std::int32_t>(random.below(40000)) - 20000;
                s.y += static_cast<std::int32_t>(random.below(40000)) - 20000;
                military.grid_moved(s);
            }
            // Centres from -2 to 81 on a map 80 cells wide, with radii from 0 to 11, make some
            // queries reach past the edges.
            const auto cx = static_cast<std::int32_t>(random.below(84)) - 2;
            const auto cy = static_cast<std::int32_t>(random.below(84)) - 2;
            const auto radius = static_cast<std::int32_t>(random.below(12));
            military.soldiers_near(cx, cy, radius, by_grid);
            military.soldiers_near_linear(cx, cy, radius, by_scan);
            ASSERT_EQ(by_grid, by_scan) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace tavro::sim
