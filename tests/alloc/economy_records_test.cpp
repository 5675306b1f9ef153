// The growth step and the goods ledger run every tick and every minute: once
// their records exist, they allocate nothing.
#include <gtest/gtest.h>

#include <vector>

#include "sim/towns/goods_ledger.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

// Covers the whole island with fields, so that growth and harvest work on 1024 entries at once.
TEST(EconomyRecordsAllocation, GrowingRipeningAndHarvestingKeepTheirMemory) {
    const assets::BuildingTable table = fixture::standard_table();
    World world(64, 64);
    ASSERT_TRUE(
        world.add_island(fixture::make_island(1, 0, 0, 32, 32, table.by_id(fixture::kGrass)), &table).ok());
    for (std::uint16_t y = 0; y < 32; ++y) {
        for (std::uint16_t x = 0; x < 32; ++x) {
            ASSERT_TRUE(
                world.islands[0].map.build(*table.by_id(fixture::kFieldGrowing), x, y, 0, 0, 0, 0).ok());
        }
    }
    // The fields were built straight into the map, so their growth entries are made here, before
    // counting.
    add_missing_growth(world, table);
    ASSERT_EQ(world.growth.entries.size(), 32u * 32);

    // Four periods ripen every field; harvesting plants them again into the
    // entries' kept memory.
    const auto stats = tavro_test::count_allocations([&] {
        // 3200 ticks of 50 make 160000, or 40000 for each of the four periods.
        for (int tick = 0; tick < 4 * 800; ++tick) {
            advance_growth(world, table, 50);
        }
        for (std::uint16_t y = 0; y < 32; ++y) {
            for (std::uint16_t x = 0; x < 32; ++x) {
                harvest_tile(world, table, 0, x, y, fixture::kCropWare);
            }
        }
    });
    // The number of entries is the same as before: harvesting reused them and neither dropped nor
    // added any.
    EXPECT_EQ(world.growth.entries.size(), 32u * 32);
    // One field stands for the rest: its picture is the growing field's base graphic again, so the
    // harvest did plant it anew.
    EXPECT_EQ(world.islands[0].map.cell(5, 5).graphic, table.by_id(fixture::kFieldGrowing)->gfx);
    EXPECT_EQ(stats.count, 0u);
}

// Only the ledger is warmed up. The history is constructed outside the counted work, but its very
// first close is counted, so it must not allocate even then.
TEST(EconomyRecordsAllocation, ClosingMinutesOfKnownWaresAllocatesNothing) {
    GoodsLedger ledger;
    CityHistory history;
    const std::vector<std::uint32_t> stocks(50, 320);
    // The first close with all 50 stocks gives the ledger its records. The loop passes the same 50
    // and books only wares 14 and 20, which lie within them, so nothing new has to be made.
    ledger.close_minute(stocks);
    const auto stats = tavro_test::count_allocations([&] {
        for (int minute = 0; minute < 200; ++minute) {
            ledger.add(14, GoodsFlow::residents, 40);
            ledger.add(20, GoodsFlow::produced, 32);
            ledger.close_minute(stocks);
            CitySample sample;
            sample.set(CityFigure::taxes, minute);
            history.close_minute(sample);
        }
    });
    EXPECT_EQ(stats.count, 0u);
    EXPECT_EQ(ledger.totals(14, 720).minutes, 195u);
    EXPECT_EQ(history.minutes, 200u);
}

}  // namespace
}  // namespace tavro::sim
