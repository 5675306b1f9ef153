// The island caches of the settle tasks: town regions and coast of an
// island's area scan, the site counts' windows, the fisher tests, and both
// kept while the island stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/scan_fixture.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::area_scans_test {
namespace {

using fixture::town::TownGame;
namespace town = fixture::town;
using Region = ai::Region;

constexpr std::uint16_t kIsland = town::kIsland;

TEST(AreaScan, TownRegionsAreTheLandInRunsOfFiveBothWays) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<Region> regions;
    };
    const auto square = [](std::uint32_t x, std::uint32_t y) { return Region{x, y, x + 4, y + 4, 25}; };
    const Case cases[] = {
        {"a strip of 4 x 100", town::strip_rows(), {}},
        {"a square of 5 x 5", town::square_rows(), {square(town::kSquareX, town::kSquareY)}},
        {"two squares touching at a corner", town::corner_rows(), {square(2, 2), square(7, 7)}},
        // The city's ground is no town land; nobody's beside it is, below its beach.
        {"a city's land", town::city_coast_rows(), {Region{10, 3, 23, 14, 14 * 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TownGame t(c.rows);
        const ai::Engine::AreaScan& scan = t.e().area_scan(kIsland);
        EXPECT_EQ(scan.regions, c.regions);
        std::int32_t area = 0;
        for (const Region& r : c.regions) area += static_cast<std::int32_t>(r.size);
        EXPECT_EQ(scan.area, area);
        EXPECT_EQ(scan.revision, t.e().island_revision(kIsland));
    }
}

// A neck of 4 tiles between two blocks is cut, a ring round a lake of sea
// is one region, and every buildable kind counts: forest, grass, ruins.
TEST(AreaScan, NecksAreCutAndEveryBuildableKindCounts) {
    std::vector<std::string> rows = town::sea_rows(30, 16);
    town::paint(rows, 1, 1, 6, 6, 'T');
    town::paint(rows, 7, 2, 5, 4, 'G');  // only 4 rows: a neck
    town::paint(rows, 12, 1, 6, 6, 'U');
    town::paint(rows, 19, 1, 11, 11, 'S');
    town::paint(rows, 24, 6, 1, 1, '~');  // a lake of one tile in the slope
    TownGame t(rows);
    const ai::Engine::AreaScan& scan = t.e().area_scan(kIsland);
    ASSERT_EQ(scan.regions.size(), 3u);
    EXPECT_EQ(scan.regions[0], (Region{1, 1, 6, 6, 36}));
    EXPECT_EQ(scan.regions[1], (Region{12, 1, 17, 6, 36}));
    // Round the lake: its row and column keep runs of five on either side.
    EXPECT_EQ(scan.regions[2], (Region{19, 1, 29, 11, 120}));
    EXPECT_EQ(scan.area, 36 + 36 + 120);
}

TEST(AreaScan, TheCoastIsNobodysBeachRowByRow) {
    TownGame t(town::city_coast_rows());
    const ai::Engine::AreaScan& scan = t.e().area_scan(kIsland);
    ASSERT_EQ(scan.coast.size(), 24 - town::kCityColumns);
    for (std::size_t i = 0; i < scan.coast.size(); ++i) {
        EXPECT_EQ(scan.coast[i], (ai::Engine::CoastTile{static_cast<std::int32_t>(town::kCityColumns + i),
                                                        town::kCoastRow}));
    }
    // Row by row from the top.
    std::vector<std::string> rows = town::sea_rows(8, 8);
    rows[1][5] = 'B';
    rows[3][2] = 'B';
    rows[3][1] = 'B';
    TownGame u(rows);
    const std::vector<ai::Engine::CoastTile> expected = {{5, 1}, {1, 3}, {2, 3}};
    EXPECT_EQ(u.e().area_scan(kIsland).coast, expected);
}

TEST(AreaScan, AnIslandBeyondTheListHasNothing) {
    TownGame t(town::square_rows());
    const ai::Engine::AreaScan& scan = t.e().area_scan(200);
    EXPECT_TRUE(scan.regions.empty());
    EXPECT_TRUE(scan.coast.empty());
    EXPECT_EQ(scan.area, 0);
    const ai::Engine::SiteCounts& counts = t.e().site_counts(200);
    for (const ai::Engine::CountTable* table : {&counts.free, &counts.trees, &counts.fish, &counts.fishers}) {
        EXPECT_EQ(table->width, 0u);
        EXPECT_EQ(table->height, 0u);
        EXPECT_EQ(table->sums, std::vector<std::int32_t>{0});
        EXPECT_EQ(table->window_count(0, 0, 5), 0);
    }
}

// Both caches stand while the island's revision does: a record changed by
// hand comes back as it is; one building makes both anew.
TEST(AreaScan, ScanAndCountsAreKeptUntilTheIslandChanges) {
    TownGame t(town::square_rows());
    ai::Engine::AreaScan& scan = t.e().area_scan(kIsland);
    const std::uint64_t revision = scan.revision;
    scan.regions.push_back(Region{0, 0, 0, 0, 7});
    const ai::Engine::SiteCounts& counts = t.e().site_counts(kIsland);
    const ai::Engine::SiteCounts* first = &counts;
    // The square's 25 tiles of ground in the middle of a window of 49 sea.
    EXPECT_EQ(counts.fish.window_count(town::kSquareX + 2, town::kSquareY + 2, 3), 49 - 25);
    EXPECT_EQ(counts.trees.window_count(town::kSquareX, town::kSquareY, 0), 0);

    EXPECT_EQ(t.e().area_scan(kIsland).regions.size(), 2u) << "not scanned again";
    EXPECT_EQ(&t.e().site_counts(kIsland), first);
    EXPECT_EQ(t.e().site_counts(kIsland).revision, revision);

    t.put(town::kTrees, town::kSquareX, town::kSquareY, 255);
    ASSERT_NE(t.e().island_revision(kIsland), revision);
    const ai::Engine::AreaScan& again = t.e().area_scan(kIsland);
    EXPECT_EQ(again.revision, t.e().island_revision(kIsland));
    ASSERT_EQ(again.regions.size(), 1u);
    EXPECT_EQ(again.regions[0].size, 25u);
    const ai::Engine::SiteCounts& renewed = t.e().site_counts(kIsland);
    EXPECT_EQ(renewed.revision, t.e().island_revision(kIsland));
    EXPECT_EQ(renewed.trees.window_count(town::kSquareX, town::kSquareY, 0), 1);
}

// The class of each painted character, as the site counts see it.
struct Classes {
    bool free, tree, fish, fisher;
};

Classes classes_of(char c) {
    switch (c) {
        case 'G':
        case 'U':
            return {true, false, false, false};
        case 'T':
            return {true, true, false, false};
        case 't':
            return {false, true, false, false};
        case '~':
            return {false, false, true, false};
        case 'F':
            return {false, false, false, true};
        default:
            return {false, false, false, false};
    }
}

TEST(SiteCounts, EveryWindowCountsWhatADirectCountFinds) {
    constexpr int kW = 37;
    constexpr int kH = 23;
    std::mt19937 random(104151);
    const char kinds[] = {',', 'G', 'T', 't', '~', 'U', 'g', 'B', 'F'};
    std::vector<std::string> rows(kH, std::string(kW, ','));
    for (std::string& row : rows) {
        for (char& c : row) c = kinds[random() % sizeof kinds];
    }
    std::vector<std::pair<int, int>> fishers;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (rows[y][x] == 'F') {
                rows[y][x] = 'B';
                fishers.emplace_back(x, y);
            }
        }
    }
    TownGame t(rows);
    for (const auto& [x, y] : fishers) t.put(town::kFisher, x, y, 255);
    for (const auto& [x, y] : fishers) rows[y][x] = 'F';
    const ai::Engine::SiteCounts& counts = t.e().site_counts(kIsland);
    ASSERT_EQ(counts.free.width, static_cast<std::uint32_t>(kW));
    ASSERT_EQ(counts.free.height, static_cast<std::uint32_t>(kH));
    ASSERT_EQ(counts.fish.sums.size(), static_cast<std::size_t>((kW + 1) * (kH + 1)));

    struct Window {
        int x, y, r;
    };
    const Window windows[] = {
        {0, 0, 0},  {5, 7, 0},     {5, 7, 1},     {18, 11, 6},    {0, 0, 6},      {kW - 1, kH - 1, 8},
        {-3, 4, 5}, {-7, 4, 5},    {-6, 4, 5},    {kW + 2, 3, 4}, {kW + 5, 3, 4}, {3, -2, 2},
        {3, kH, 1}, {20, 10, 100}, {-40, -40, 6}, {36, 0, 12},    {10, 22, 32},   {kW, kH, 0},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(testing::Message() << "(" << w.x << ", " << w.y << ") radius " << w.r);
        int free = 0, trees = 0, fish = 0, fisher = 0;
        for (int y = std::max(0, w.y - w.r); y <= std::min(kH - 1, w.y + w.r); ++y) {
            for (int x = std::max(0, w.x - w.r); x <= std::min(kW - 1, w.x + w.r); ++x) {
                const Classes c = classes_of(rows[y][x]);
                free += c.free;
                trees += c.tree;
                fish += c.fish;
                fisher += c.fisher;
            }
        }
        EXPECT_EQ(counts.free.window_count(w.x, w.y, w.r), free);
        EXPECT_EQ(counts.trees.window_count(w.x, w.y, w.r), trees);
        EXPECT_EQ(counts.fish.window_count(w.x, w.y, w.r), fish);
        EXPECT_EQ(counts.fishers.window_count(w.x, w.y, w.r), fisher);
    }
}

// A fisher needs 14 fish within 6 tiles and no fisher within 8; fish 7
// tiles away never count.
TEST(SiteCounts, AFisherSpotHasFourteenFishAndNoFisherNear) {
    struct Case {
        std::size_t fish;
        int fisher_dx;  // a fisher this far east of the coast tile; 0 none
        bool spot;
    };
    const Case cases[] = {{13, 0, false}, {14, 0, true}, {14, 8, false}, {14, 9, true}, {30, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fish << " fish, fisher " << c.fisher_dx);
        TownGame t(town::fish_rows(c.fish));
        if (c.fisher_dx != 0) t.put(town::kFisher, town::kFishCoastX + c.fisher_dx, town::kFishCoastY, 255);
        const ai::Engine::SiteCounts& counts = t.e().site_counts(kIsland);
        EXPECT_EQ(counts.fish.window_count(town::kFishCoastX, town::kFishCoastY, 6),
                  static_cast<int>(c.fish));
        EXPECT_EQ(ai::Engine::fisher_spot(counts, town::kFishCoastX, town::kFishCoastY), c.spot);
    }
}

// Fisher room: a coast tile within 6 tiles both ways that is a fisher spot.
TEST(SiteCounts, FisherRoomLooksAtTheCoastWithinSixTiles) {
    TownGame t(town::fish_rows(20));
    const ai::Engine::SiteCounts& counts = t.e().site_counts(kIsland);
    ASSERT_TRUE(ai::Engine::fisher_spot(counts, town::kFishCoastX, town::kFishCoastY));
    struct Case {
        int dx, dy;
        bool room;
    };
    const Case cases[] = {{0, 0, true}, {6, -6, true}, {-6, 6, true}, {7, 0, false}, {0, -7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        EXPECT_EQ(t.e().fisher_room(kIsland, counts, town::kFishCoastX + c.dx, town::kFishCoastY + c.dy),
                  c.room);
    }
    // A coast tile that is no fisher spot gives no room.
    TownGame u(town::fish_rows(13));
    EXPECT_FALSE(
        u.e().fisher_room(kIsland, u.e().site_counts(kIsland), town::kFishCoastX, town::kFishCoastY));
}

}  // namespace
}  // namespace tavro::sim::area_scans_test
