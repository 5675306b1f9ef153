/*
 * Checks how consumed wares become a list of makers, and how that list and a demand become numbers
 * of buildings. The building table is filled first, because package_needs() picks makers in table
 * order and hands out slots from 55 upwards. package_wanted() takes such a list together with
 * demands matched to it by position. Entries refer to one another by slot, with 255 for no link,
 * so slot numbers and their order are part of what is fixed here.
 */
#include "sim/ai/town/package_needs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/building_table.h"

namespace tavro::sim::ai {
namespace {

using Counts = std::vector<std::uint32_t>;

// These go straight into BuildingType::production_kind, so they must stay equal to the numbers by
// which package_needs() tells kinds of producer apart.
constexpr std::int32_t kWorkshopKind = 1;
constexpr std::int32_t kPlantationKind = 2;
constexpr std::int32_t kPastureKind = 4;

// A raw of 0 means no input, and raw_amount is then 0 too. An output of 32 in an interval of 60
// gives a rate of 32, so a test that needs another rate sets amount and interval itself.
assets::BuildingType maker(std::int32_t production, std::uint8_t ware, std::uint8_t raw,
                           std::uint32_t size = 1) {
    assets::BuildingType type;
    type.production_kind = production;
    type.size_x = size;
    type.size_y = size;
    type.ware = ware;
    type.raw = raw;
    type.produce_amount = 32;
    type.raw_amount = raw != 0 ? 64 : 0;
    type.interval = 60;
    return type;
}

// A building table whose one class of residents consumes the wares.
struct Table {
    assets::BuildingTable buildings;
    std::vector<std::uint32_t> ids;

    explicit Table(const std::vector<std::uint8_t>& consumed) {
        assets::ResidentClass residents;
        for (const std::uint8_t ware : consumed) residents.needs.push_back({ware, 5});
        residents.needs.push_back({70, 0});  // consumed in no amount
        buildings.classes.push_back(residents);
    }
    std::uint32_t add(const assets::BuildingType& type) {
        const auto id = buildings.add(type);
        EXPECT_TRUE(id.ok());
        ids.push_back(id.value());
        return id.value();
    }
};

TEST(PackageNeeds, WithoutConsumedPackageGoodsThereIsNothingToBuild) {
    Table table({14, 20});
    table.add(maker(kWorkshopKind, 60, 0));
    EXPECT_TRUE(package_needs(table.buildings).empty());
    EXPECT_TRUE(package_wanted({}, {5}).empty());
}

TEST(PackageNeeds, EachConsumedGoodGetsItsFirstQualifyingMaker) {
    Table table({60, 61, 62, 63, 64});
    table.add(maker(kWorkshopKind, 60, 10));       // from iron, a trade good
    table.add(maker(kWorkshopKind, 60, 0));        // a later maker of the same good
    table.add(maker(kPlantationKind, 61, 49, 2));  // 2 x 2 on cotton
    table.add(maker(kPlantationKind, 62, 49, 3));  // 3 x 3: none
    table.add(maker(kPastureKind, 63, 52, 2));     // on grass
    assets::BuildingType wool_workshop = maker(kWorkshopKind, 64, 4);
    wool_workshop.produce_amount = 45;
    wool_workshop.interval = 120;
    table.add(wool_workshop);
    // Ware 62 has no maker that fits, and it leaves no gap: 63 takes slot 57 right after 61 in 56.
    // The wool workshop shows the rounding: 45 x 60 / 120 = 22.5 becomes 22, and its input is 64 x
    // 60 / 120 = 32.
    const std::vector<PackageNeed> needs = package_needs(table.buildings);
    ASSERT_EQ(needs.size(), 4u);
    EXPECT_EQ(needs[0], (PackageNeed{55, table.ids[0], 60, 19, 0, 0, 23, 32, 64}));
    EXPECT_EQ(needs[1], (PackageNeed{56, table.ids[2], 61, 28, 49, 49, 255, 32, 64}));
    EXPECT_EQ(needs[2], (PackageNeed{57, table.ids[4], 63, 26, 52, 0, 255, 32, 64}));
    EXPECT_EQ(needs[3], (PackageNeed{58, table.ids[5], 64, 19, 0, 0, 28, 22, 32}));
}

TEST(PackageNeeds, APackageInputGetsItsOwnMakerAndCyclesAreBroken) {
    Table table({60});
    table.add(maker(kWorkshopKind, 60, 61));
    table.add(maker(kWorkshopKind, 61, 60));
    // Only 60 is consumed; 61 gets an entry because the maker of 60 uses it. The link from 60 back
    // to 61 is cut to 255, while 61 still points at slot 55.
    const std::vector<PackageNeed> needs = package_needs(table.buildings);
    ASSERT_EQ(needs.size(), 2u);
    EXPECT_EQ(needs[0].input_slot, 255);
    EXPECT_EQ(needs[1].input_slot, 55);
}

TEST(PackageNeeds, AtMostAHundredAndFiftyEntries) {
    std::vector<std::uint8_t> consumed;
    // These are 160 wares, ten more than the list takes. The last entry kept is number 150, hence
    // slot 55 + 149 and ware 60 + 149.
    for (int ware = 60; ware < 220; ++ware) consumed.push_back(static_cast<std::uint8_t>(ware));
    Table table(consumed);
    for (const std::uint8_t ware : consumed) table.add(maker(kWorkshopKind, ware, 0));
    const std::vector<PackageNeed> needs = package_needs(table.buildings);
    ASSERT_EQ(needs.size(), kMostPackageNeeds);
    EXPECT_EQ(needs.back().slot, 204);
    EXPECT_EQ(needs.back().ware, 209);
}

TEST(PackageNeeds, RatesAreAtLeastOneAndFormedWithoutWrapping) {
    Table table({60, 61});
    assets::BuildingType slow = maker(kWorkshopKind, 60, 0);
    slow.produce_amount = 1;
    slow.interval = 1000;
    table.add(slow);
    assets::BuildingType large = maker(kWorkshopKind, 61, 60);
    large.produce_amount = 0x7fffffff;
    large.raw_amount = 0x7fffffff;
    large.interval = 60;
    table.add(large);
    // 1 x 60 / 1000 would round down to 0 and is raised to 1, but a maker without raw material
    // keeps an input rate of 0. 0x7fffffff x 60 no longer fits in 32 bits, though the quotient
    // does.
    const std::vector<PackageNeed> needs = package_needs(table.buildings);
    ASSERT_EQ(needs.size(), 2u);
    EXPECT_EQ(needs[0].rate, 1u);
    EXPECT_EQ(needs[0].input_rate, 0u);
    EXPECT_EQ(needs[1].rate, 0x7fffffffu);
    EXPECT_EQ(needs[1].input_rate, 0x7fffffffu);
}

TEST(PackageWanted, DemandAndTheWorkshopsUsingAGoodAskForBuildings) {
    const std::vector<PackageNeed> needs = {
        {55, 1, 60, 19, 0, 0, 255, 30, 0},
        {56, 2, 61, 19, 0, 0, 55, 32, 20},
        {57, 3, 62, 19, 0, 0, 255, 1, 0},
    };
    struct Case {
        Counts demand;
        Counts wanted;
    };
    // Counts round up and stop at 8: 100 at a rate of 30 needs 4, while 300 would need 10. A
    // demand list shorter than the needs counts as zero for the rest.
    const Case cases[] = {
        {{100}, {4, 0, 0}},
        {{300}, {8, 0, 0}},
        {{0, 64}, {2, 2, 0}},  // two workshops use 40 of the first good
        {{0, 0, 4000000000u}, {0, 0, 8}},
        {{}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(package_wanted(needs, c.demand), c.wanted);
    }
    // Sums beyond 32 bits: eight workshops using 2^31 each.
    const std::vector<PackageNeed> huge = {{55, 1, 60, 19, 0, 0, 255, 0x7fffffff, 0},
                                           {56, 2, 61, 19, 0, 0, 55, 1, 0x7fffffff}};
    // The eight users ask for 8 x 0x7fffffff of the first good, which is eight makers' output. A
    // sum cut to 32 bits would give 2 instead of 8.
    EXPECT_EQ(package_wanted(huge, {0, 8}), (Counts{8, 8}));
}

}  // namespace
}  // namespace tavro::sim::ai
