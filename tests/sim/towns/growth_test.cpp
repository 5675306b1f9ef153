/*
 * Checks how crops and trees pass through their stages, ripen, are harvested, wither and recover,
 * by calling the sim functions on a small farm. Each growth class has a clock, a timer plus a
 * phase, and an entry moves on one stage when the clock of its class reaches a new phase. Entries
 * sit in one list on the world while the stage on show sits in the map cell, so the tests compare
 * both and often run growth_entries_sound over the pair. Planting has to come before the time
 * steps that should count for it, because an entry takes the phase its clock shows at that moment.
 */
#include "sim/towns/growth.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "sim/world/world.h"
#include "tests/sim/growth_check.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::growth_entries_sound;

// One island of 32 x 32 grass tiles (island number 1, index 0) on which the
// standard crop is certain to grow.
struct Farm {
    assets::BuildingTable table = fixture::standard_table();
    World world{64, 64};

    Farm() {
        WorldIsland island = fixture::make_island(1, 0, 0, 32, 32, table.by_id(fixture::kGrass));
        // Bit n of the fertility mask stands for ware 45 + n. Plain assignment leaves the standard
        // crop's bit as the only one set.
        island.fertility = 1u << (fixture::kCropWare - 45);
        // A constructor cannot use gtest's ASSERT macros, which return from the function, so a
        // failed add is recorded and the test runs on.
        EXPECT_TRUE(world.add_island(island, &table).ok());
    }

    IslandMap& map() { return world.islands[0].map; }
    // Hands out a reference into the live map, so a before-and-after comparison has to copy the
    // cell first.
    const MapCell& cell(std::uint16_t x, std::uint16_t y) { return map().cell(x, y); }
    const assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }
    // A cell keeps this number while its stage counts up in a field of its own, so the tests
    // compare it at later stages too.
    std::uint16_t gfx(std::uint32_t id) const { return static_cast<std::uint16_t>(type(id).gfx); }

    // Lays the type on the tile, showing `stage`, without a growth entry.
    void lay(std::uint32_t id, std::uint16_t x, std::uint16_t y, std::uint8_t stage = 0) {
        // A failed ASSERT leaves this helper alone; the calling test carries on with its next
        // line.
        ASSERT_TRUE(map().build(type(id), x, y, 0, stage, 0, 0).ok());
    }
    // Lays the type and gives the tile its entry, as planting does.
    void plant(std::uint32_t id, std::uint16_t x, std::uint16_t y) {
        lay(id, x, y);
        // push_growth stamps the entry with the phase the class's clock has now, so the order of
        // plant and advance decides which period end is the first to count.
        push_growth(world, 0, x, y, type(id).growth_class);
    }
    // Returns how many tiles turned ripe. A mere change of stage counts 0, and so does a withered
    // crop that reaches its end.
    std::uint32_t advance(std::uint32_t ms) { return advance_growth(world, table, ms); }
    const std::vector<GrowthEntry>& entries() const { return world.growth.entries; }
};

// The island comes last here, unlike in GrowthEntry, so that tests on island index 0 can leave it
// out.
GrowthEntry entry(std::uint16_t x, std::uint16_t y, std::uint8_t growth_class, std::uint8_t phase,
                  std::uint8_t stage, std::uint16_t island = 0) {
    return GrowthEntry{island, x, y, growth_class, phase, stage};
}

// A class's period is 40 s plus 7 s times its number: 40000 ms for class 0 and 257000 ms for class
// 31. Two steps of 200000 and 100000 ms in class 31 therefore give phase 1 with 300000 - 257000 =
// 43000 ms left on the timer.
TEST(GrowthClocks, PeriodsAndCarriedTime) {
    struct Case {
        std::size_t growth_class;
        std::vector<std::uint32_t> steps;
        std::uint8_t phase;
        std::uint32_t timer;
    };
    // clang-format off
    const Case cases[] = {
        {0,  {39950},                0, 39950},
        {0,  {39950, 50},            1, 0},
        {0,  {30000, 30000},         1, 20000},   // the time beyond the period carries over
        {0,  {40000, 40000},         2, 0},
        {0,  std::vector<std::uint32_t>(8, 40000), 0, 0},  // the phase counts 0 to 7
        {31, {256950},               0, 256950},
        {31, {256950, 50},           1, 0},
        {31, {200000, 100000},       1, 43000},
        {5,  {74999, 1},             1, 0},       // 40 s + 5 × 7 s
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "class " << c.growth_class << " after " << c.steps.size() << " steps");
        // A new farm for each case, since the clocks live in the world and would carry over.
        Farm farm;
        for (std::uint32_t ms : c.steps) {
            // Nothing is planted, so the clocks run with an empty entry list and no tile can
            // ripen.
            EXPECT_EQ(farm.advance(ms), 0u);
        }
        EXPECT_EQ(farm.world.growth.phases[c.growth_class], c.phase);
        EXPECT_EQ(farm.world.growth.timers[c.growth_class], c.timer);
    }
}

// Feeds the time in ticks of 50 ms: 800 x 50 = 40000 ms, exactly one period of class 0. Tick 799
// stands at 39950 ms and must not move the phase yet.
TEST(GrowthClocks, ClassZeroAdvancesOnTheEightHundredthTick) {
    Farm farm;
    for (int tick = 1; tick <= 800; ++tick) {
        farm.advance(50);
        // ASSERT ends the test at the first wrong tick instead of reporting hundreds of them.
        ASSERT_EQ(farm.world.growth.phases[0], tick == 800 ? 1 : 0) << tick;
    }
    EXPECT_EQ(farm.world.growth.phases[1], 0);  // 47 s
}

// Stages 0 to 3 each last one period of 40 s. The first three period ends raise the stage, and the
// fourth swaps the growing record for the ripe one and removes the entry.
TEST(CropGrowth, AFourStageCropRipensAtItsFourthPeriodEnd) {
    Farm farm;
    farm.plant(fixture::kFieldGrowing, 20, 5);
    // A copy taken after planting, so the revision that laying the field may cause is not counted
    // as growth.
    const auto revisions = farm.map().revisions;
    for (std::uint8_t stage = 1; stage <= 3; ++stage) {
        SCOPED_TRACE(testing::Message() << "stage " << int{stage});
        // Stops 50 ms short of the period end, which pins the change to the very last step.
        farm.advance(39950);
        EXPECT_EQ(farm.cell(20, 5).stage, stage - 1);
        EXPECT_EQ(farm.advance(50), 0u);
        EXPECT_EQ(farm.cell(20, 5).stage, stage);
        EXPECT_EQ(farm.cell(20, 5).graphic, farm.gfx(fixture::kFieldGrowing));
        ASSERT_EQ(farm.entries().size(), 1u);
        // Phase and stage are equal here only because the field was planted at phase 0. The entry
        // takes over the clock's new phase as it moves on, which keeps it from being due again at
        // once.
        EXPECT_EQ(farm.entries()[0], entry(20, 5, 0, stage, stage));
        EXPECT_TRUE(growth_entries_sound(farm.world, farm.table));
    }
    farm.advance(39950);
    EXPECT_EQ(farm.entries().size(), 1u);
    EXPECT_EQ(farm.advance(50), 1u);
    EXPECT_TRUE(farm.entries().empty());
    EXPECT_EQ(farm.cell(20, 5).graphic, farm.gfx(fixture::kFieldRipe));
    EXPECT_EQ(farm.cell(20, 5).stage, 0);
    EXPECT_TRUE(growth_entries_sound(farm.world, farm.table));

    // The block holding the tile was renewed; the others were not.
    const IslandMap& map = farm.map();
    // Column 20 lies in the second block of the top row, hence index 1.
    const std::size_t touched = 1;  // block (1, 0)
    ASSERT_EQ(map.revisions.size(), revisions.size());
    for (std::size_t b = 0; b < revisions.size(); ++b) {
        if (b == touched) {
            EXPECT_GT(map.revisions[b], revisions[b]);
        } else {
            EXPECT_EQ(map.revisions[b], revisions[b]) << b;
        }
    }
}

// The first 40 s pass before planting and must not count. The entry starts at phase 1, the clock's
// current one, so it waits through 50 + 39900 ms and moves on with the last 50 ms, a full period
// after the earlier end.
TEST(CropGrowth, AFieldPlantedJustAfterAPeriodEndWaitsForTheNext) {
    Farm farm;
    farm.advance(40000);
    farm.plant(fixture::kFieldGrowing, 3, 3);
    EXPECT_EQ(farm.entries()[0].phase, 1);
    farm.advance(50);
    farm.advance(39900);
    EXPECT_EQ(farm.entries()[0].stage, 0);
    EXPECT_EQ(farm.cell(3, 3).stage, 0);
    farm.advance(50);
    EXPECT_EQ(farm.entries()[0].stage, 1);
    EXPECT_EQ(farm.cell(3, 3).stage, 1);
}

// After 40 s only class 0 has reached a period end. The class 2 and class 5 entries around it stay
// as they were, and the list keeps its planting order.
TEST(CropGrowth, OtherClassesKeepTheirEntriesAndOrder) {
    Farm farm;
    farm.plant(fixture::kFieldWithered, 1, 1);  // class 2: 54 s
    farm.plant(fixture::kFieldGrowing, 2, 1);   // class 0
    farm.plant(fixture::kTreeGrowing, 3, 1);    // class 5: 75 s
    farm.advance(40000);
    ASSERT_EQ(farm.entries().size(), 3u);
    EXPECT_EQ(farm.entries()[0], entry(1, 1, 2, 0, 0));
    EXPECT_EQ(farm.entries()[1], entry(2, 1, 0, 1, 1));
    EXPECT_EQ(farm.entries()[2], entry(3, 1, 5, 0, 0));
}

// The tree's stage is counted in its entry alone, and the cell stays at 0 because the type
// animates without it. It has three stages of 75 s, so the third period end ripens it.
TEST(CropGrowth, ATreeThatAnimatesByItselfKeepsItsCellStage) {
    Farm farm;
    farm.plant(fixture::kTreeGrowing, 7, 7);
    for (std::uint8_t stage = 1; stage <= 2; ++stage) {
        farm.advance(75000);
        ASSERT_EQ(farm.entries().size(), 1u);
        EXPECT_EQ(farm.entries()[0].stage, stage);
        EXPECT_EQ(farm.cell(7, 7).stage, 0);
    }
    EXPECT_EQ(farm.advance(75000), 1u);
    EXPECT_EQ(farm.cell(7, 7).graphic, farm.gfx(fixture::kTreeRipe));
    EXPECT_TRUE(farm.entries().empty());
}

// A withered crop uses class 2, 54 s a period, and shows stages 0 to 2. At the third period end
// its entry goes but the tile stays withered at stage 2, and the audit accepts that last stage
// without an entry.
TEST(CropGrowth, AWitheredCropRunsItsCourseAndStays) {
    Farm farm;
    farm.plant(fixture::kFieldWithered, 4, 4);
    farm.advance(54000);
    farm.advance(54000);
    EXPECT_EQ(farm.cell(4, 4).stage, 2);
    EXPECT_TRUE(growth_entries_sound(farm.world, farm.table));
    EXPECT_EQ(farm.advance(54000), 0u);
    EXPECT_TRUE(farm.entries().empty());
    EXPECT_EQ(farm.cell(4, 4).graphic, farm.gfx(fixture::kFieldWithered));
    EXPECT_EQ(farm.cell(4, 4).stage, 2);
    EXPECT_TRUE(growth_entries_sound(farm.world, farm.table));
}

// An entry is checked against its tile when it falls due, not when the tile changes. Of the five
// class 0 entries only (3, 3) still finds a growing crop. The one at (9, 9) lies on grass too, yet
// it stays because its class needs 47 s.
TEST(CropGrowth, EntriesOfTilesThatNoLongerGrowAreDroppedWhenDue) {
    Farm farm;
    farm.plant(fixture::kFieldGrowing, 1, 1);
    farm.lay(fixture::kGrass, 1, 1);
    farm.plant(fixture::kFieldGrowing, 2, 2);
    // Written straight into the cell, past build, to give an entry whose tile has no graphic at
    // all.
    farm.map().cell(2, 2).graphic = MapCell::kEmpty;
    farm.plant(fixture::kFieldGrowing, 3, 3);
    farm.world.growth.entries.push_back(entry(40, 1, 0, 0, 0));    // beyond the map
    farm.world.growth.entries.push_back(entry(1, 1, 0, 0, 0, 5));  // beyond the islands
    farm.world.growth.entries.push_back(entry(9, 9, 1, 0, 0));     // class 1 is not due yet
    // Copied before time passes, to show that dropping a stale entry leaves the tile itself alone.
    const MapCell grass = farm.cell(1, 1);
    farm.advance(40000);
    EXPECT_EQ(farm.entries(), (std::vector<GrowthEntry>{entry(3, 3, 0, 1, 1), entry(9, 9, 1, 0, 0)}));
    EXPECT_EQ(farm.cell(1, 1), grass);
}

// A tile of a larger crop keeps its place within the record when it ripens: graphic 9 is place 9 -
// 6 = 3 of the second growing crop, so it becomes 10 + 3 = 13. A place the ripe record lacks, or a
// graphic below the growing record, gives place 0.
TEST(CropGrowth, TheTilesPlaceStaysInsideTheNewRecord) {
    fixture::TableBuilder builder;
    builder.add(fixture::kGrass, 1, 1, fixture::kKindGround);  // sprite 0
    // Adds a square crop with one animation stage, so a single period is enough to ripen it. It
    // takes side x side sprites, and these follow on from the record before, which makes the order
    // of the calls below fix the sprite numbers.
    const auto crop = [&builder](std::uint32_t id, std::uint32_t side, std::int32_t production_kind) {
        assets::BuildingType type;
        type.id = id;
        type.size_x = side;
        type.size_y = side;
        type.production_kind = production_kind;
        type.anim_count = 1;
        type.ware = production_kind == fixture::kProdRaw ? fixture::kCropWare : 0;
        builder.add(type);
    };
    crop(20010, 2, fixture::kProdGrowing);  // sprites 1 to 4
    crop(20011, 1, fixture::kProdRaw);      // sprite 5
    crop(20012, 2, fixture::kProdGrowing);  // sprites 6 to 9
    crop(20013, 2, fixture::kProdRaw);      // sprites 10 to 13
    // Sprite 0 counts as the first growing record's too, below its first graphic.
    builder.table.sprite_owner[0] = builder.table.id_index[20010 - assets::id::kFirst];

    struct Case {
        std::uint16_t graphic;
        std::uint16_t ripe;
    };
    // clang-format off
    const Case cases[] = {
        {1, 5}, {2, 5}, {4, 5},  // the 1 x 1 ripe record has place 0 only
        {0, 5},                  // below the growing record: place 0
        {6, 10}, {7, 11}, {9, 13},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "graphic " << c.graphic);
        World world(16, 16);
        ASSERT_TRUE(world.add_island(fixture::make_island(1, 0, 0, 4, 4), &builder.table).ok());
        // Sets the graphic by hand, since building the crop would not give graphic 0 or a lone
        // inner tile.
        world.islands[0].map.cell(1, 2).graphic = c.graphic;
        push_growth(world, 0, 1, 2, 0);
        EXPECT_EQ(advance_growth(world, builder.table, 40000), 1u);
        EXPECT_EQ(world.islands[0].map.cell(1, 2).graphic, c.ripe);
    }
}

struct HarvestCase {
    const char* name;
    std::uint8_t drought;
    std::uint32_t planted;
};

// Harvesting replants the tile at once. The drought level decides between the growing and the
// withered record, and the new entry takes the growth class of whichever was laid, with phase 0 as
// no time has passed.
TEST(Harvest, TheTileGrowsAgainOrWithersInADrought) {
    // Tile (5, 6) of island 1 is one that no crop suits in the worst drought.
    // clang-format off
    const HarvestCase cases[] = {
        {"no drought",                      0,   fixture::kFieldGrowing},
        {"a drought the tile bears",        16,  fixture::kFieldGrowing},
        {"a drought the tile cannot bear",  128, fixture::kFieldWithered},
    };
    // clang-format on
    for (const HarvestCase& c : cases) {
        SCOPED_TRACE(c.name);
        Farm farm;
        farm.world.islands[0].drought = c.drought;
        farm.lay(fixture::kFieldRipe, 5, 6);
        EXPECT_TRUE(harvest_tile(farm.world, farm.table, 0, 5, 6, fixture::kCropWare));
        EXPECT_EQ(farm.cell(5, 6).graphic, farm.gfx(c.planted));
        EXPECT_EQ(farm.cell(5, 6).stage, 0);
        EXPECT_EQ(farm.entries(),
                  (std::vector<GrowthEntry>{entry(5, 6, farm.type(c.planted).growth_class, 0, 0)}));
        EXPECT_TRUE(growth_entries_sound(farm.world, farm.table));
    }
}

// The refusals cover a wrong ware, a growing crop, a withered crop, grass, a column past the map's
// 32 and an island index that does not exist. Each must return false and change nothing.
TEST(Harvest, OnlyARipeCropOfTheWare) {
    Farm farm;
    farm.lay(fixture::kFieldRipe, 1, 1);
    farm.lay(fixture::kFieldGrowing, 2, 1);
    farm.lay(fixture::kFieldWithered, 3, 1);
    farm.lay(fixture::kTreeRipe, 4, 1);
    const World before = farm.world;
    EXPECT_FALSE(harvest_tile(farm.world, farm.table, 0, 1, 1, fixture::kTreeWare));
    EXPECT_FALSE(harvest_tile(farm.world, farm.table, 0, 2, 1, fixture::kCropWare));
    EXPECT_FALSE(harvest_tile(farm.world, farm.table, 0, 3, 1, fixture::kCropWare));
    EXPECT_FALSE(harvest_tile(farm.world, farm.table, 0, 5, 1, fixture::kCropWare));  // grass
    EXPECT_FALSE(harvest_tile(farm.world, farm.table, 0, 32, 1, fixture::kCropWare));
    EXPECT_FALSE(harvest_tile(farm.world, farm.table, 1, 1, 1, fixture::kCropWare));
    EXPECT_TRUE(fixture::world_differences(farm.world, before).empty());
    // Revisions are compared as well, because a refused harvest must not mark a block as changed
    // either.
    EXPECT_EQ(farm.world.islands[0].map.revisions, before.islands[0].map.revisions);

    // A tree has a growing record but no withered one.
    farm.world.islands[0].drought = 128;
    EXPECT_TRUE(harvest_tile(farm.world, farm.table, 0, 4, 1, fixture::kTreeWare));
    EXPECT_EQ(farm.cell(4, 1).graphic, farm.gfx(fixture::kTreeGrowing));
}

TEST(Wither, OnlyARipeCropWithAWitheredForm) {
    Farm farm;
    farm.lay(fixture::kFieldGrowing, 1, 1);
    farm.lay(fixture::kFieldWithered, 2, 1);
    farm.lay(fixture::kTreeRipe, 3, 1);
    const World before = farm.world;
    std::vector<TilePos> dropped;
    // Growing, already withered, a ripe tree without a withered record, and plain grass. Both ways
    // of calling, with a list and with null, have to refuse.
    for (std::uint16_t x : {1, 2, 3, 4}) {
        EXPECT_FALSE(wither_tile(farm.world, farm.table, 0, x, 1, &dropped)) << x;
        EXPECT_FALSE(wither_tile(farm.world, farm.table, 0, x, 1, nullptr)) << x;
    }
    EXPECT_FALSE(wither_tile(farm.world, farm.table, 0, 1, 32, nullptr));
    EXPECT_TRUE(dropped.empty());
    EXPECT_TRUE(fixture::world_differences(farm.world, before).empty());
    EXPECT_EQ(farm.world.islands[0].map.revisions, before.islands[0].map.revisions);
}

// The tile's old entries can go in two ways. With a null list wither_tile removes them itself;
// with a list it only notes the tile, and the caller clears many tiles later in one pass of
// forget_growth. Both must end with the same entries.
TEST(Wither, ARipeCropWithersAtOnceOrListsItsTile) {
    for (bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed" : "dropped at once");
        Farm farm;
        farm.lay(fixture::kFieldRipe, 6, 2);
        farm.plant(fixture::kFieldGrowing, 1, 1);
        farm.world.growth.entries.push_back(entry(6, 2, 0, 0, 3));  // a stale entry of the tile
        farm.plant(fixture::kFieldGrowing, 2, 1);
        // Taken before withering, so it is 3. The new entry lands at index 3, just past the mark,
        // and forget_growth spares it although it names the same tile as the stale one.
        const std::uint64_t mark = farm.entries().size();
        std::vector<TilePos> dropped;
        EXPECT_TRUE(wither_tile(farm.world, farm.table, 0, 6, 2, listed ? &dropped : nullptr));
        EXPECT_EQ(farm.cell(6, 2).graphic, farm.gfx(fixture::kFieldWithered));
        const GrowthEntry fresh = entry(6, 2, 2, 0, 0);
        if (listed) {
            EXPECT_EQ(dropped, (std::vector<TilePos>{{6, 2}}));
            ASSERT_EQ(farm.entries().size(), 4u);
            forget_growth(farm.world, 0, dropped, mark);
        }
        EXPECT_EQ(farm.entries(),
                  (std::vector<GrowthEntry>{entry(1, 1, 0, 0, 0), entry(2, 1, 0, 0, 0), fresh}));
        EXPECT_TRUE(growth_entries_sound(farm.world, farm.table));
    }
}

// The 54 s that bring the withered crop to stage 1 also carry class 0 past its 40 s, so the new
// entry starts at phase 1 and not at 0. The old class 2 entry has to be gone.
TEST(Recover, AWitheredTileStartsGrowingAfresh) {
    Farm farm;
    farm.plant(fixture::kFieldWithered, 8, 8);
    farm.advance(54000);
    EXPECT_EQ(farm.cell(8, 8).stage, 1);
    EXPECT_TRUE(recover_tile(farm.world, farm.table, 0, 8, 8, nullptr));
    EXPECT_EQ(farm.cell(8, 8).graphic, farm.gfx(fixture::kFieldGrowing));
    EXPECT_EQ(farm.cell(8, 8).stage, 0);
    EXPECT_EQ(farm.entries(), (std::vector<GrowthEntry>{entry(8, 8, 0, farm.world.growth.phases[0], 0)}));
    EXPECT_TRUE(growth_entries_sound(farm.world, farm.table));

    // Only a withered tile recovers.
    farm.lay(fixture::kFieldRipe, 9, 8);
    const World before = farm.world;
    // Column 8 is growing again by now, 9 is ripe and 10 is grass.
    for (std::uint16_t x : {8, 9, 10}) {
        EXPECT_FALSE(recover_tile(farm.world, farm.table, 0, x, 8, nullptr)) << x;
    }
    EXPECT_FALSE(recover_tile(farm.world, farm.table, 3, 8, 8, nullptr));
    EXPECT_TRUE(fixture::world_differences(farm.world, before).empty());
}

// The count limits the search to the first entries of the list, and one beyond the end, such as
// 100, means the whole list. Island and tile must both match, so the third entry survives each
// time. The positions come in no fixed order.
TEST(ForgetGrowth, DropsTheListedTilesBeforeTheMarkOnly) {
    Farm farm;
    const std::vector<GrowthEntry> entries = {
        entry(3, 1, 0, 0, 0), entry(1, 2, 0, 0, 0), entry(3, 1, 0, 0, 0, 1),
        entry(5, 5, 0, 0, 0), entry(1, 2, 0, 0, 1),
    };
    struct Case {
        std::uint64_t count;
        std::vector<TilePos> positions;
        std::vector<GrowthEntry> left;
    };
    const Case cases[] = {
        {0, {{3, 1}, {1, 2}}, entries},
        {5, {}, entries},
        {4,
         {{1, 2}, {3, 1}},
         {entries[2], entries[3], entries[4]}},  // island 1 and the entry after the mark stay
        {100, {{5, 5}, {1, 2}, {3, 1}}, {entries[2]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        farm.world.growth.entries = entries;
        std::vector<TilePos> positions = c.positions;
        forget_growth(farm.world, 0, positions, c.count);
        EXPECT_EQ(farm.entries(), c.left);
    }
}

// Derives an entry from what the tile shows: the class from its type, the phase from that class's
// clock and the stage from the cell. The clocks are set to 3, 6 and 1 for classes 0, 2 and 5, so a
// phase taken from the wrong class would show.
TEST(MissingGrowth, TheEntryEachTileShouldHave) {
    Farm farm;
    farm.world.growth.phases = {3, 0, 6, 0, 0, 1};
    farm.lay(fixture::kFieldGrowing, 1, 1, 2);
    farm.lay(fixture::kTreeGrowing, 2, 1, 2);  // animates by itself: stage 0
    farm.lay(fixture::kFieldWithered, 3, 1, 1);
    farm.lay(fixture::kFieldWithered, 4, 1, 2);  // its last stage: done
    farm.lay(fixture::kFieldRipe, 5, 1);
    struct Case {
        std::uint16_t x;
        std::optional<GrowthEntry> expected;
    };
    const Case cases[] = {
        {1, entry(1, 1, 0, 3, 2)}, {2, entry(2, 1, 5, 1, 0)}, {3, entry(3, 1, 2, 6, 1)},
        {4, std::nullopt},         {5, std::nullopt},         {6, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(missing_growth_entry(farm.world.growth, farm.table, 0, c.x, 1, farm.cell(c.x, 1)),
                  c.expected);
    }
    // A default cell holds no building, so there is nothing to grow.
    EXPECT_EQ(missing_growth_entry(farm.world.growth, farm.table, 0, 0, 0, MapCell{}), std::nullopt);
}

// Missing entries are appended in map order, so (5, 1) in row 1 comes before (2, 2) in row 2. The
// entry at (1, 3) stays first and keeps its stage 1, though the cell shows 0, and a second run
// adds nothing.
TEST(MissingGrowth, AddingIsIdempotentAndKeepsEntriesThatExist) {
    Farm farm;
    farm.lay(fixture::kFieldGrowing, 5, 1, 2);
    farm.lay(fixture::kFieldGrowing, 1, 3);
    farm.lay(fixture::kFieldWithered, 2, 2);
    farm.world.growth.entries.push_back(entry(1, 3, 0, 0, 1));
    EXPECT_FALSE(growth_entries_sound(farm.world, farm.table));
    add_missing_growth(farm.world, farm.table);
    // Rows first, then columns.
    EXPECT_EQ(farm.entries(),
              (std::vector<GrowthEntry>{entry(1, 3, 0, 0, 1), entry(5, 1, 0, 0, 2), entry(2, 2, 2, 0, 0)}));
    EXPECT_TRUE(growth_entries_sound(farm.world, farm.table));
    const auto once = farm.entries();
    add_missing_growth(farm.world, farm.table);
    EXPECT_EQ(farm.entries(), once);
}

TEST(GrowthAudit, FindsATileWithTwoEntries) {
    Farm farm;
    farm.plant(fixture::kFieldGrowing, 1, 1);
    EXPECT_TRUE(growth_entries_sound(farm.world, farm.table));
    // push_growth does not look for an entry the tile already has, so this makes a second one.
    push_growth(farm.world, 0, 1, 1, 0);
    const auto result = growth_entries_sound(farm.world, farm.table);
    EXPECT_FALSE(result);
    EXPECT_STREQ(result.message(), "island 0 tile (1, 1) has two growth entries");
}

}  // namespace
}  // namespace tavro::sim
