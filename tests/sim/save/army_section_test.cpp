/*
 * Saves armies with write_army, reads them back with read_army and compares the result with the
 * World, then damages payloads to pin down what the reader corrects and what it refuses. The
 * payload has a fixed order: the next soldier id, then seven lists that each open with a 32-bit
 * count, units first and castles last. Tests that build or change bytes by hand depend on that
 * order. An older layout of 21 bytes a unit goes through read_soldiers instead.
 */
#include "sim/save/army_section.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "tests/sim/save/save_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes army_payload(const World& world) {
    return fixture::payload_of([&](Writer& w) { write_army(w, world); });
}

// A land unit as the army gives it back: its queue and stances travel apart.
Soldier army_saved(Soldier unit) {
    // Whole Soldiers are compared, so each field that write_army leaves out must be reset here to
    // what a decoded unit has. The parameter is a copy, and the World's unit keeps its values.
    unit.queue.clear();
    unit.aggressive = 0;
    unit.hold = 0;
    return unit;
}

TEST(ArmySection, EveryUnitTowerDamageShotAndPartComesBack) {
    const fixture::ForcesWorld forces;
    const World& world = forces.world;
    const Bytes payload = army_payload(world);
    const auto read = fixture::read_payload(payload, read_army);
    ASSERT_TRUE(read.whole);
    const Decoded::ArmyPart& army = read.value;
    EXPECT_EQ(army.next_soldier_id, 20u);
    ASSERT_EQ(army.soldiers.size(), world.soldiers.size());
    for (std::size_t i = 0; i < world.soldiers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(army.soldiers[i], army_saved(world.soldiers[i]));
    }
    EXPECT_EQ(army.towers, world.towers);
    EXPECT_EQ(army.damages, world.building_damage);
    EXPECT_EQ(army.hits, world.hits);
    ASSERT_EQ(army.ships.size(), world.ships.size());
    EXPECT_EQ(army.ships[0], (Decoded::ArmyPart::ShipPart{world.ships[0].id, false, 3'601'000}));
    EXPECT_EQ(army.ships[1], (Decoded::ArmyPart::ShipPart{world.ships[1].id, true, 0}));
    ASSERT_EQ(army.cities.size(), world.cities.size());
    EXPECT_EQ(army.cities[0], (Decoded::ArmyPart::CityPart{0, 0, 3'590'000, false}));
    EXPECT_EQ(army.cities[2], (Decoded::ArmyPart::CityPart{2, 0, 1'000, true}));
    ASSERT_EQ(army.castles.size(), 2u);
    EXPECT_EQ(army.castles[1].weapons, world.cost_buildings[1].weapons);
    EXPECT_EQ(army.castles[1].queue, world.cost_buildings[1].queue);
    // Two saves of one World are the same bytes.
    EXPECT_EQ(army_payload(world), payload);
}

// Eight lists, each a count of 0.
TEST(ArmySection, AnEmptyWorldWritesEveryList) {
    const World world(8, 8);
    // The leading 1 is the next soldier id, low byte first; the other 28 bytes are seven counts of
    // 0, which gives 4 + 7 * 4 = 32.
    EXPECT_EQ(army_payload(world), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const auto read = fixture::read_payload(army_payload(world), read_army);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value, Decoded::ArmyPart{});
}

// The unit record's bytes: a unit of the fixture written alone, then changed
// at an offset.
struct UnitBytes {
    Bytes payload;
    std::size_t unit = 8;  // behind the next id and the unit count

    explicit UnitBytes(const Soldier& soldier) {
        World world(8, 8);
        world.add_soldier(soldier);
        payload = army_payload(world);
    }
    fixture::ReadBack<Decoded::ArmyPart> read() const { return fixture::read_payload(payload, read_army); }
};

TEST(ArmySection, UnitValuesAreMaskedOrRefused) {
    Soldier soldier;
    soldier.owner = 1;
    soldier.facing = 2;
    // Offsets in the record: facing 15, patrolling 89, patrol once 90, leg
    // 91, dismissed 132, state 135, run direction 136.
    constexpr std::size_t kFacing = 15, kPatrolling = 89, kOnce = 90, kLeg = 91, kDismissed = 132,
                          kState = 135, kRunDirection = 136;
    // Each check looks at the decoded unit even where whole is false: state 5 fails the read, yet
    // the unit is in the list with activity 5. Facing and run direction keep their low three bits,
    // so 13 becomes 5 and 15 becomes 7. The flags become 1 for any of these bytes; for patrol once
    // 2, keeping the lowest bit would give 0.
    const struct {
        const char* what;
        std::size_t at;
        std::uint8_t byte;
        bool whole;
        bool (*check)(const Soldier&);
    } cases[] = {
        {"facing 13", kFacing, 13, true, [](const Soldier& s) { return s.facing == 5; }},
        {"patrolling 7", kPatrolling, 7, true, [](const Soldier& s) { return s.patrolling == 1; }},
        {"patrol once 2", kOnce, 2, true, [](const Soldier& s) { return s.patrol_once == 1; }},
        {"leg 3", kLeg, 3, true, [](const Soldier& s) { return s.patrol_leg == 1; }},
        {"dismissed 9", kDismissed, 9, true, [](const Soldier& s) { return s.dismissed == 1; }},
        {"state 4", kState, 4, true, [](const Soldier& s) { return s.activity == 4; }},
        {"state 5", kState, 5, false, [](const Soldier& s) { return s.activity == 5; }},
        {"run direction 15", kRunDirection, 15, true, [](const Soldier& s) { return s.run_direction == 7; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnitBytes bytes(soldier);
        bytes.payload[bytes.unit + c.at] = c.byte;
        const auto read = bytes.read();
        EXPECT_EQ(read.whole, c.whole);
        ASSERT_FALSE(read.value.soldiers.empty());
        EXPECT_TRUE(c.check(read.value.soldiers[0]));
    }
}

TEST(ArmySection, CountsTheBytesCannotHoldFailAtOnce) {
    // 1000 units in 100 bytes: none read.
    Bytes units = {1, 0, 0, 0, 0xE8, 0x03, 0, 0};
    // 0x03E8 is 1000. A unit record reaches at least offset 136, so 100 bytes cannot hold even one
    // unit.
    units.resize(units.size() + 100);
    const auto read = fixture::read_payload(units, read_army);
    EXPECT_FALSE(read.whole);
    EXPECT_TRUE(read.value.soldiers.empty());
    // Each later list is bounded the same way: a count of 1 with too few bytes.
    const std::size_t least[] = {24, 10, 40, 13, 12, 16};
    for (std::size_t list = 0; list < std::size(least); ++list) {
        SCOPED_TRACE(list);
        // Covers the next id, the unit count and `list` empty lists, so that the count of 1 lands
        // on the list under test; for list 5 that is offset 28.
        Bytes payload(8 + 4 * list, 0);
        payload[0] = 1;
        payload.insert(payload.end(), {1, 0, 0, 0});
        payload.resize(payload.size() + least[list] - 1);
        EXPECT_FALSE(fixture::read_payload(payload, read_army).whole);
    }
    // A training queue is bounded by ten bytes a slot.
    Bytes castle(32 - 4, 0);
    // Next id 1 and six empty counts come before the castle list. The slot gets 9 bytes at first;
    // the tenth, pushed below, makes the same payload whole.
    castle[0] = 1;
    castle.insert(castle.end(), {1, 0, 0, 0});
    castle.resize(castle.size() + 12);
    castle.insert(castle.end(), {1, 0, 0, 0});
    castle.resize(castle.size() + 9);
    EXPECT_FALSE(fixture::read_payload(castle, read_army).whole);
    castle.push_back(0);
    EXPECT_TRUE(fixture::read_payload(castle, read_army).whole);
}

// Writes the older layout: a count, then for each unit x and y as the bits of a double, a 16-bit
// figure, and a byte each for owner, facing and pose, 8 + 8 + 2 + 3 = 21 bytes.
Bytes old_units(std::initializer_list<std::pair<double, double>> positions) {
    return fixture::payload_of([&](Writer& w) {
        w.u32(static_cast<std::uint32_t>(positions.size()));
        for (const auto& [x, y] : positions) {
            w.u64(std::bit_cast<std::uint64_t>(x));
            w.u64(std::bit_cast<std::uint64_t>(y));
            w.u16(9);
            w.u8(1);
            w.u8(3);
            w.u8(2);
        }
    });
}

// The older section's positions are whole cells as floating point.
TEST(ArmySection, OlderUnitsComeInWithTheirPositionsInFineUnits) {
    const auto read = fixture::read_payload(old_units({{3.5, -0.25}, {-524287.9, 0}}), read_soldiers);
    ASSERT_TRUE(read.whole);
    ASSERT_EQ(read.value.size(), 2u);
    const Soldier& unit = read.value[0];
    // A cell is 4096 fine units: 3.5 * 4096 = 14336 and -0.25 * 4096 = -1024.
    EXPECT_EQ(unit.x, 14336);
    EXPECT_EQ(unit.y, -1024);
    EXPECT_EQ(unit.figure, 9);
    EXPECT_EQ(unit.owner, 1);
    EXPECT_EQ(unit.facing, 3);
    EXPECT_EQ(unit.pose, 2);
    // The 21 bytes hold none of the next four fields, so these are the values a unit has when the
    // section does not give them.
    EXPECT_EQ(unit.id, 0u);
    EXPECT_EQ(unit.island, kNoIsland);
    EXPECT_EQ(unit.plan_radius, 45);
    EXPECT_EQ(unit.spare_tag, 0xFFFF);
    EXPECT_EQ(read.value[1].x, -2147483238);  // towards zero
    // 600000 * 4096 is beyond 32 signed bits, -524288 * 4096 is exactly their lowest value and is
    // refused too, and the last one is a NaN. The failed read still keeps the unit, with y as 0.
    for (const double beyond : {600000.0, -524288.0, std::bit_cast<double>(0x7FF8000000000000ull)}) {
        SCOPED_TRACE(beyond);
        const auto refused = fixture::read_payload(old_units({{0, beyond}}), read_soldiers);
        EXPECT_FALSE(refused.whole);
        ASSERT_EQ(refused.value.size(), 1u);
        EXPECT_EQ(refused.value[0].y, 0);
    }
    // 21 bytes a unit.
    const Bytes one = old_units({{1, 1}});
    EXPECT_FALSE(fixture::read_payload(Bytes(one.begin(), one.end() - 1), read_soldiers).whole);
}

}  // namespace
}  // namespace tavro::sim::save
