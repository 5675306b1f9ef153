/*
 * Checks how the generator hands out gold, crops and treasures to islands round a start. Each
 * world is filled with add, closed with finish and then asked through w.generator; results are
 * read from the slots, the warnings and the count of random draws. For gold, in_reach picks the
 * slots first and give_start_gold works on that list, looking further afield when the list offers
 * nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/generation/generator.h"
#include "tests/sim/generation/generator_fixture.h"

namespace tavro::sim::start_resources_test {
namespace {

namespace gf = generator_fixture;

using gf::Islands;

// Keeps the order of the slots, so the comparisons check order as well as membership.
std::vector<int> numbers(const std::vector<Slot*>& slots) {
    std::vector<int> found;
    for (const Slot* slot : slots) found.push_back(slot->entry.number);
    return found;
}

const std::vector<assets::IslandTile> kTwoMountains = {gf::tile(gf::kBigOre, 1, 1),
                                                       gf::tile(gf::kSmallOre, 6, 6)};

TEST(StartReach, HoldsTheHomeIslandAndTheCentresWithinTheRadius) {
    Islands w;
    w.add(3, 1, 0, 10, 0);     // centre (16, 6), 10 from the start
    w.add(2, 1, 0, 100, 100);  // far off
    w.add(1, 1, 0, 0, 0);      // centre (6, 6), the start itself
    w.finish();
    // Home 255 matches no island here. Reach 0 still takes in island 1, whose centre is the start,
    // and the home island counts however far off it is. Island 3 is 10 away, so reach 9 leaves it
    // out and reach 10 takes it in. Results come by number, not in the order added.
    const struct {
        std::int32_t reach;
        std::uint8_t home;
        std::vector<int> near;
    } cases[] = {{0, 2, {1, 2}}, {0, 255, {1}}, {9, 2, {1, 2}}, {10, 255, {1, 3}}, {10, 2, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reach);
        EXPECT_EQ(numbers(w.generator.in_reach(StartArea{6, 6, c.home, c.reach})), c.near);
    }
}

TEST(StartGold, NothingWhenAnIslandInReachHasGold) {
    Islands w;
    w.add(1, 1, 0, 0, 0, kTwoMountains).write_deposit(kGoldGood, 1, 1, 1, kGoldStock);
    w.add(2, 1, 0, 0, 0, kTwoMountains);
    w.finish();
    const StartArea area{6, 6, 255, 5};
    EXPECT_FALSE(w.generator.give_start_gold(area, w.generator.in_reach(area)));
    EXPECT_EQ(w.number(2).deposit_count, 0);
    // Existing gold ends the call before any draw. It returns false as a failure does, but without
    // a warning.
    EXPECT_EQ(w.random.draws, 0u);
    EXPECT_TRUE(w.warnings.empty());
}

TEST(StartGold, SmallestIslandsOnlyWithoutFreeMountainsOnLargerOnes) {
    for (const bool larger_has_mountain : {true, false}) {
        SCOPED_TRACE(larger_has_mountain);
        Islands w;
        w.add(1, 0, 0, 0, 0, kTwoMountains);
        // Island 1 has size class 0 and free mountains in both rounds. It gets the gold only when
        // island 2, of class 1, has none to offer.
        w.add(2, 1, 0, 0, 0, larger_has_mountain ? kTwoMountains : std::vector<assets::IslandTile>{});
        w.finish();
        const StartArea area{6, 6, 255, 5};
        EXPECT_TRUE(w.generator.give_start_gold(area, w.generator.in_reach(area)));
        const Slot& gold = w.number(larger_has_mountain ? 2 : 1);
        const Slot& other = w.number(larger_has_mountain ? 1 : 2);
        ASSERT_EQ(gold.deposit_count, 1);
        EXPECT_EQ(gold.deposits[0][0], kGoldGood);
        EXPECT_EQ(gold.deposits[0][4], 1);
        // The stock lies in bytes 6 and 7, low byte first: 0x40 and 0x06 make 0x0640, or 1600.
        EXPECT_EQ(gold.deposits[0][6] | gold.deposits[0][7] << 8, 1600);
        EXPECT_EQ(other.deposit_count, 0);
    }
}

TEST(StartGold, TheSecondOfTwoIronDepositsTurnsToGold) {
    Islands w;
    Slot& slot = w.add(1, 1, 0, 0, 0, kTwoMountains);
    // Iron sits on both mountains, so none is free for a new deposit and one of the two has to
    // change.
    slot.write_deposit(kIronOreGood, 1, 1, 0, kLargeOreStock);
    slot.write_deposit(kIronOreGood, 6, 6, 1, kSmallOreStock);
    // A mark in a byte that the change to gold must leave alone; it has to come back in the entry
    // compared below.
    slot.deposits[1][3] = 0x21;
    w.finish();
    const StartArea area{6, 6, 1, 0};
    EXPECT_TRUE(w.generator.give_start_gold(area, w.generator.in_reach(area)));
    EXPECT_EQ(slot.deposit_count, 2);
    EXPECT_EQ(slot.deposits[0][0], kIronOreGood);
    EXPECT_EQ(slot.deposits[1], (DepositEntry{3, 6, 6, 0x21, 1, 0, 0x40, 0x06}));
}

TEST(StartGold, FallsBackOnTheNearestIslandTheEarlierOnEqualDistances) {
    Islands w;
    w.add(4, 1, 0, 20, 0, kTwoMountains);               // centre (26, 6), 10 off
    w.add(3, 1, 0, 0, 0, kTwoMountains);                // centre (6, 6), 10 off
    Slot& full = w.add(5, 1, 0, 11, 0, kTwoMountains);  // nearer but without a free entry
    // These lie away from the mountains at (1, 1) and (6, 6). Island 5 is passed over because both
    // its entries are used, not because its mountains are.
    full.write_deposit(kIronOreGood, 50, 50, 0, 1);
    full.write_deposit(kIronOreGood, 51, 51, 0, 1);
    w.finish();
    const StartArea area{16, 6, 255, 0};
    ASSERT_TRUE(w.generator.in_reach(area).empty());
    EXPECT_TRUE(w.generator.give_start_gold(area, {}));
    EXPECT_EQ(w.number(4).deposit_count, 0);
    // Islands 4 and 3 are equally far off. Island 3 wins although it was added later, so "earlier"
    // goes by number.
    ASSERT_EQ(w.number(3).deposit_count, 1);
    EXPECT_EQ(w.number(3).deposit_x(0), 1);  // its first mountain
    EXPECT_EQ(w.number(3).deposit_y(0), 1);
    EXPECT_TRUE(w.warnings.empty());
}

TEST(StartGold, WarnsWhenNoMountainIsFree) {
    Islands w;
    w.add(1, 1, 0, 0, 0);
    w.finish();
    EXPECT_FALSE(w.generator.give_start_gold(StartArea{16, 7, 1, 50}, w.generator.in_reach({16, 7, 1, 50})));
    EXPECT_EQ(w.warnings, (std::vector<std::string>{"no mountain for gold near start (16, 7)"}));
}

TEST(CropCandidates, FollowTheClimateTheCropsAndTheLimit) {
    Islands w;
    w.add(1, 1, 0, 0, 0);
    w.add(2, 1, 0, 0, 0).crops |= 1u << (50 - 45);  // grows wine
    w.add(3, 1, 1, 0, 0);                           // south
    w.add(4, 1, 0, 0, 0).extra_crops = 2;
    w.add(5, 3, 0, 0, 0).climate = 1;  // a package climate of cocoa only
    w.add(6, 1, 0, 0, 0).climate = 7;  // a climate beyond the list
    w.finish();
    // A crop's bit is its good less 45, so good 51 is bit 6. Island 5's climate 1 means the first
    // entry of this list.
    std::vector<Climate> climates(1);
    climates[0].crops = 1u << (51 - 45);
    w.generator.climates = climates;
    // Good 50 leaves out island 2, which grows it already. A limit of 2 drops island 4, whose two
    // extra crops have reached it. Class 2 to 4 keeps island 5 for good 51 and drops island 3, of
    // class 1. Island 6 is never listed.
    const struct {
        std::uint8_t good;
        std::uint8_t min_class;
        std::uint8_t max_class;
        std::uint32_t limit;
        std::vector<int> listed;
    } cases[] = {
        {45, 0, 4, 255, {}},     {52, 0, 4, 255, {}},     {57, 0, 4, 255, {}},  {46, 0, 4, 255, {1, 2, 4}},
        {48, 0, 4, 255, {1, 4}}, {50, 0, 4, 255, {1, 4}}, {47, 0, 4, 255, {3}}, {51, 0, 4, 255, {3, 5}},
        {48, 0, 4, 2, {1}},      {51, 2, 4, 255, {5}},    {46, 2, 4, 255, {}},  {2, 0, 4, 255, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.good);
        EXPECT_EQ(numbers(w.generator.crop_candidates(c.good, c.min_class, c.max_class, c.limit)), c.listed);
    }
}

std::vector<Mountain> places_on(const assets::Island& island) {
    const Generator generator = gf::generator_for();
    return generator.treasure_places(gf::slot_with(island));
}

TEST(TreasurePlaces, VisitOddRowsFromBothSidesThenOddColumns) {
    // Width 3: x = 1 is each row's left and right cell, and each column's
    // upper cell is some row's lower one.
    EXPECT_EQ(places_on(gf::island_of(3, 5, {})),
              (std::vector<Mountain>{{1, 1}, {1, 1}, {1, 3}, {1, 3}, {1, 1}, {1, 3}, {1, 3}, {1, 1}}));
    // With a side of 2 no tile has neighbours on all sides, so there is no place.
    EXPECT_TRUE(places_on(gf::island_of(2, 5, {})).empty());
    EXPECT_TRUE(places_on(gf::island_of(5, 2, {})).empty());
    // Forest around is fine; anything else around, or no ground under, is not.
    EXPECT_EQ(places_on(gf::island_of(3, 3, {gf::tile(gf::kTree, 0, 1)})).size(), 4u);
    EXPECT_TRUE(places_on(gf::island_of(3, 3, {gf::tile(gf::kVillageHut, 0, 1)})).empty());
    EXPECT_TRUE(places_on(gf::island_of(3, 3, {gf::tile(gf::kTree, 1, 1)})).empty());
    EXPECT_TRUE(places_on(gf::island_of(3, 3, {}, false)).empty());
}

TEST(TreasurePlaces, PastFortyPlacesEachRowAndColumnGivesOne) {
    // Five rows of eight places, then one for each further row and column.
    const std::vector<Mountain> places = places_on(gf::island_of(20, 41, {}));
    // Rows 1 to 9 give the 40. The odd rows 11 to 39 add 15 and the odd columns 1 to 17 add 9, 64
    // in all.
    EXPECT_EQ(places.size(), 40u + 15u + 9u);
    EXPECT_EQ(places[40], (Mountain{1, 11}));
    EXPECT_EQ(places[41], (Mountain{1, 13}));
    EXPECT_EQ(places.back(), (Mountain{17, 1}));
}

TEST(TreasurePlacement, WritesTheNextEntryOrGivesUpAfterFourDraws) {
    Islands w;
    Slot& none = w.add(1, 1, 0, 0, 0, {});
    // A 2 x 2 map has no treasure place, so every draw on this island fails.
    none.map = gf::slot_with(gf::island_of(2, 2, {})).map;
    Slot& open = w.add(2, 1, 0, 0, 0, {});
    w.finish();
    EXPECT_FALSE(w.generator.place_treasures({&none}));
    EXPECT_EQ(w.random.draws, 4u);
    EXPECT_FALSE(none.has_treasure);
    EXPECT_FALSE(w.generator.place_treasures({}));

    open.write_deposit(kIronOreGood, 1, 1, 0, 9);
    // Marks the unused second entry, to show that placing a treasure leaves bytes 3 to 5 as they
    // were.
    open.deposits[1][3] = 0x11;
    open.deposits[1][4] = 0x22;
    open.deposits[1][5] = 0x33;
    ASSERT_TRUE(w.generator.place_treasures({&open}));
    EXPECT_TRUE(open.has_treasure);
    EXPECT_EQ(open.deposit_count, 2);
    const DepositEntry& treasure = open.deposits[1];
    EXPECT_EQ(treasure[0], 58);
    EXPECT_EQ(treasure[3], 0x11);
    EXPECT_EQ(treasure[4], 0x22);
    EXPECT_EQ(treasure[5], 0x33);
    EXPECT_EQ(treasure[6] | treasure[7] << 8, 1000);
    // The place is drawn at random, so the test asks only that it is one of the valid ones.
    const std::vector<Mountain> places = w.generator.treasure_places(open);
    EXPECT_NE(std::find(places.begin(), places.end(), Mountain{open.deposit_x(1), open.deposit_y(1)}),
              places.end());
}

}  // namespace
}  // namespace tavro::sim::start_resources_test
