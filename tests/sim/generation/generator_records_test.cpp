/*
 * Checks the records and lookups that island generation builds on: how a slot packs its deposits
 * into bytes, how templates are read and remembered by name, and how mountains are counted, listed
 * and marked as used. The mountain tests put together a small island by hand, hang it on a slot
 * and ask a Generator about it. Deposits and mountains meet in the slot: write_deposit stores a
 * position, and the mountain queries can leave out what lies at a position in use.
 */
#include <gtest/gtest.h>

#include "sim/generation/generator.h"
#include "tests/sim/generation/generator_fixture.h"

namespace tavro::sim::generator_records_test {
namespace {

namespace gf = generator_fixture;

TEST(GeneratorSlot, StartsWithTwoEmptyDepositEntries) {
    const assets::ScenarioPlan::Island entry = gf::planned(9, 1, 3, 12, 40, 50, 3);
    const Slot slot(entry);
    EXPECT_EQ(slot.entry, entry);
    EXPECT_EQ(slot.crops, 0x1181u);
    EXPECT_EQ(slot.deposits, std::vector<DepositEntry>(2));
    EXPECT_EQ(slot.deposit_x_high, std::vector<std::uint8_t>(2, 0));
    EXPECT_EQ(slot.deposit_y_high, std::vector<std::uint8_t>(2, 0));
    EXPECT_EQ(slot.deposit_count, 0);
    EXPECT_EQ(slot.deposit_capacity, 2);
    EXPECT_EQ(slot.extra_crops, 0);
    EXPECT_FALSE(slot.has_treasure || slot.own_shape || slot.from_package || slot.shape_made);
    EXPECT_EQ(slot.climate, 0);
    EXPECT_FALSE(slot.native_island || slot.native_file || slot.map);
}

TEST(GeneratorSlot, WritesDepositsOverTheSamePositionAndNotBeyondTheCapacity) {
    Slot slot(gf::planned(1));
    slot.deposits[0][3] = 0x55;  // bytes 3 and 5 are kept
    slot.deposits[0][5] = 0x66;
    // An entry holds the kind, the low bytes of x and y, a kept byte, the fourth argument, another
    // kept byte and the value, low byte first. Since 300 = 256 + 44, the entry gets 44 and
    // deposit_x_high gets 1; 0x1234 becomes 0x34, 0x12.
    ASSERT_TRUE(slot.write_deposit(2, 300, 5, 0, 0x1234));
    EXPECT_EQ(slot.deposits[0], (DepositEntry{2, 44, 5, 0x55, 0, 0x66, 0x34, 0x12}));
    EXPECT_EQ(slot.deposit_x_high[0], 1);
    EXPECT_EQ(slot.deposit_y_high[0], 0);
    EXPECT_EQ(slot.deposit_count, 1);

    // (44, 5) has the same low bytes but is another position.
    ASSERT_TRUE(slot.write_deposit(3, 44, 5, 1, 7));
    EXPECT_EQ(slot.deposit_count, 2);
    EXPECT_EQ(slot.deposit_x_high[1], 0);

    // Position (300, 5) is already in entry 0, so that entry is rewritten in place and the count
    // stays at 2.
    ASSERT_TRUE(slot.write_deposit(3, 300, 5, 1, 9));
    EXPECT_EQ(slot.deposit_count, 2);
    EXPECT_EQ(slot.deposits[0], (DepositEntry{3, 44, 5, 0x55, 1, 0x66, 9, 0}));

    // With both entries in use a new position is refused: the call returns false and leaves
    // entries and count as they were.
    const Slot full = slot;
    EXPECT_FALSE(slot.write_deposit(2, 10, 10, 0, 5));
    EXPECT_EQ(slot.deposits, full.deposits);
    EXPECT_EQ(slot.deposit_count, 2);
}

TEST(GeneratorSlot, ReportsTheDepositsInUse) {
    Slot slot(gf::planned(1));
    ASSERT_TRUE(slot.write_deposit(2, 300, 5, 0, 0x1234));
    // Byte 3 comes back as the known set, and x is rebuilt from both its bytes: 1 * 256 + 44 =
    // 300. Entry 1 has a kind but lies beyond the count of 1, so it is not reported.
    slot.deposits[0][3] = 0x05;
    slot.deposits[1][0] = 3;  // not in use
    assets::IslandHeader::Deposit expected;
    expected.kind = 2;
    expected.x = 300;
    expected.y = 5;
    expected.known = assets::SlotSet(0x05);
    expected.value = 0x1234;
    EXPECT_EQ(slot.deposits_in_use(), std::vector<assets::IslandHeader::Deposit>{expected});
}

TEST(GeneratorFiles, ResolvesAndReadsEachNameOnce) {
    gf::Installation installation;
    installation.put_template(0, 0, 1, false, gf::island_of(20, 20, {}));
    std::vector<std::string> warnings;
    Generator generator = gf::generator_for(&installation.directory, nullptr, &warnings);
    const auto first = generator.game_template("Nord/lit01.scp");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(generator.game_template("Nord/lit01.scp"), first);  // the same file, shared
    EXPECT_EQ(generator.game_template("Nord/lit02.scp"), nullptr);
    // The name without a file is remembered as well: one hit and one miss leave two entries here
    // and in templates.
    EXPECT_EQ(generator.paths.size(), 2u);
    EXPECT_EQ(generator.templates.size(), 2u);
    generator.warn("one");
    EXPECT_EQ(warnings, std::vector<std::string>{"one"});
    generator.warnings = nullptr;
    generator.warn("dropped");
    EXPECT_EQ(warnings.size(), 1u);
}

// Ten columns and five rows of mountains, 4 tiles apart: large where the
// column and the row add up to an even number, small elsewhere.
assets::Island fifty_mountains() {
    std::vector<assets::IslandTile> tiles;
    for (std::uint16_t row = 0; row < 5; ++row) {
        for (std::uint16_t column = 0; column < 10; ++column) {
            // Each row holds five of either size, so there are 25 and 25 in all. Origins run from
            // 0 to 36 across and from 0 to 16 down, which keeps the mountains inside 40 x 24 and
            // clear of each other.
            const bool large = (row + column) % 2 == 0;
            tiles.push_back(gf::tile(large ? gf::kBigOre : gf::kSmallOre,
                                     static_cast<std::uint16_t>(column * 4),
                                     static_cast<std::uint16_t>(row * 4)));
        }
    }
    return gf::island_of(40, 24, tiles);
}

TEST(GeneratorMountains, TemplateIslandsCountTheFirstFortyOwnShapesAll) {
    const Generator generator = gf::generator_for();
    Slot on_template = gf::slot_with(fifty_mountains());
    generator.count_mountains(on_template);
    // The count on a template island stops after forty mountains, the first four rows of ten: 4 *
    // 5 = 20 of each size.
    EXPECT_EQ(on_template.large_mountains, 20);
    EXPECT_EQ(on_template.small_mountains, 20);

    Slot own = gf::slot_with(fifty_mountains(), 5, true);
    generator.count_mountains(own);
    EXPECT_EQ(own.large_mountains, 25);
    EXPECT_EQ(own.small_mountains, 25);
    // Counting starts the lists afresh, so a changed map is counted anew.
    EXPECT_FALSE(own.mountain_cache[0]);
    EXPECT_FALSE(own.mountain_cache[1]);
    // Index 2 is the list of both sizes. Counting fills that one and leaves the lists for large
    // (0) and small (1) empty.
    ASSERT_TRUE(own.mountain_cache[2]);
    EXPECT_EQ(own.mountain_cache[2]->size(), 50u);
    own.map = gf::slot_with(gf::island_of(40, 24, {gf::tile(gf::kSmallOre, 1, 1)})).map;
    generator.count_mountains(own);
    EXPECT_EQ(own.large_mountains, 0);
    EXPECT_EQ(own.small_mountains, 1);
}

TEST(GeneratorMountains, ScanRowsFromTheTopEachFromItsRightEnd) {
    const Generator generator = gf::generator_for();
    const Slot slot = gf::slot_with(fifty_mountains());
    // After the slot come the kind (0 large, 1 small, 2 both), the limit and whether used
    // mountains are skipped. The origins of row 0 end at x = 36, so the scan meets that one first.
    EXPECT_EQ(generator.find_mountains(slot, 2, 3, false),
              (std::vector<Mountain>{{36, 0}, {32, 0}, {28, 0}}));
    // Row 0 has large mountains at the even columns.
    EXPECT_EQ(generator.find_mountains(slot, 0, 2, false), (std::vector<Mountain>{{32, 0}, {24, 0}}));
    EXPECT_EQ(generator.find_mountains(slot, 1, 1, false), (std::vector<Mountain>{{36, 0}}));
    EXPECT_TRUE(generator.find_mountains(slot, 2, 0, false).empty());
    EXPECT_EQ(generator.mountains(slot, 2, false).size(), 40u);
}

TEST(GeneratorMountains, EachMountainIsFoundOnceAtItsOrigin) {
    const Generator generator = gf::generator_for();
    // A large mountain covering 16 cells and a small one of 9, on meadow.
    const Slot slot =
        gf::slot_with(gf::island_of(12, 8, {gf::tile(gf::kBigOre, 1, 2), gf::tile(gf::kSmallOre, 7, 3)}));
    // The cells of a mountain must not be reported one by one, only its origin. (1, 2) comes first
    // because row 2 lies above row 3.
    EXPECT_EQ(generator.mountains(slot, 2, false), (std::vector<Mountain>{{1, 2}, {7, 3}}));
    EXPECT_EQ(generator.mountains(slot, 0, false), (std::vector<Mountain>{{1, 2}}));
    EXPECT_EQ(generator.mountains(slot, 1, false), (std::vector<Mountain>{{7, 3}}));
}

TEST(GeneratorMountains, ADepositMakesItsMountainUsed) {
    const Generator generator = gf::generator_for();
    // x = 300 makes the high byte matter: comparing low bytes alone would look for 44 and leave
    // the mountain at 300 free.
    const assets::Island island =
        gf::island_of(310, 12, {gf::tile(gf::kBigOre, 300, 5), gf::tile(gf::kSmallOre, 4, 4)});
    for (const bool own_shape : {false, true}) {
        SCOPED_TRACE(own_shape ? "own shape" : "template island");
        Slot slot = gf::slot_with(island, 5, own_shape);
        generator.count_mountains(slot);
        EXPECT_EQ(slot.large_mountains, 1);
        EXPECT_EQ(generator.mountains(slot, 0, true), (std::vector<Mountain>{{300, 5}}));
        ASSERT_TRUE(slot.write_deposit(2, 300, 5, 0, 100));
        EXPECT_EQ(slot.deposits[0][1], 44);
        EXPECT_EQ(slot.deposit_x_high[0], 1);
        EXPECT_EQ(slot.deposits[0][2], 5);
        EXPECT_EQ(slot.deposit_y_high[0], 0);
        EXPECT_TRUE(generator.mountains(slot, 0, true).empty());
        EXPECT_EQ(generator.mountains(slot, 0, false), (std::vector<Mountain>{{300, 5}}));
        EXPECT_EQ(generator.mountains(slot, 2, true), (std::vector<Mountain>{{4, 4}}));
        // With the limit counting free mountains only, the used one is passed over.
        EXPECT_EQ(generator.find_mountains(slot, 2, 1, true), (std::vector<Mountain>{{4, 4}}));
    }
}

TEST(GeneratorMountains, EntriesBeyondTheCountAreNoDeposits) {
    const Generator generator = gf::generator_for();
    Slot slot = gf::slot_with(gf::island_of(12, 8, {gf::tile(gf::kBigOre, 1, 2)}));
    // This deposit takes entry 0 and raises the count to 1. Entry 1 then gets the mountain's low
    // bytes by hand, so the count alone keeps it from matching.
    ASSERT_TRUE(slot.write_deposit(2, 9, 9, 0, 100));
    slot.deposits[1][1] = 1;  // the mountain's position, but not in use
    slot.deposits[1][2] = 2;
    EXPECT_EQ(generator.mountains(slot, 0, true), (std::vector<Mountain>{{1, 2}}));
}

}  // namespace
}  // namespace tavro::sim::generator_records_test
