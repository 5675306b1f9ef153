/*
 * Makes whole islands from ShapeRequests and holds them to three standards: island_fault finds
 * nothing wrong in their records, the same request gives the same island on any call or thread,
 * and pinned requests still give the pinned digests. varied_requests supplies the broad mix for
 * the first two, while the digests use fixed requests. The last test loads the pinned islands
 * through a building table, which ties the records to the map the game reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "halvkit/core/checksums.h"
#include "sim/generation/shapes/island_shape.h"
#include "sim/world/island_map.h"
#include "tests/sim/generation/shapes/pinned_islands.h"
#include "tests/sim/generation/shapes/shape_fixture.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro::sim::shapes {
namespace {

// Requests of every kind: sides 16 to 300, every coast, outline and forest,
// with and without lakes, mountains and a volcano, in both climates.
std::vector<ShapeRequest> varied_requests(std::size_t count) {
    std::vector<ShapeRequest> requests;
    for (std::size_t i = 0; i < count; ++i) {
        ShapeRequest r;
        // Most islands small, every eighth up to 300 tiles on a side.
        const std::size_t range = i % 8 == 0 ? 285 : 90;
        // The remainder runs from 0 to range - 1, so sides are 16 to 105, or 16 to 300 for every
        // eighth request. For i = 8 that is 16 + 296 % 285 = 27 wide and 16 + 424 % 285 = 155
        // high.
        r.width = static_cast<std::uint16_t>(16 + (i * 37) % range);
        r.height = static_cast<std::uint16_t>(16 + (i * 53) % range);
        r.climate = static_cast<std::uint8_t>((i / 2) % 2);
        // Reaches 5 on purpose of range: island_fault expects anything above 4 to come out as 4.
        r.size_class = static_cast<std::uint8_t>(i % 6);
        r.number = static_cast<std::uint8_t>(i % 256);
        r.coast = static_cast<Roughness>(i % 3);
        r.branched = (i / 3) % 2 == 1;
        r.forest = static_cast<std::uint8_t>((i / 6) % 3);
        r.lakes = i % 4 == 0 ? 3 : 0;
        // An index with i % 8 == 4 also has lakes from the line above, so half of the islands with
        // lakes ask for no lake mountains.
        r.lake_mountains = i % 8 == 4 ? 0 : 255;
        // Two requests in five keep the default mountain counts.
        if (i % 5 < 3) {
            r.big_mountains = static_cast<std::uint8_t>(1 + i % 3);
            r.small_mountains = static_cast<std::uint8_t>(i % 4);
        }
        r.volcano = i % 7 == 0 ? 1 : 0;
        r.seed = 1000 + i * 7919;
        requests.push_back(r);
    }
    return requests;
}

TEST(MakeIsland, EveryRequestGivesACompleteIsland) {
    for (const ShapeRequest& request : varied_requests(300)) {
        SCOPED_TRACE(testing::Message()
                     << request.width << " x " << request.height << " seed " << request.seed);
        const assets::Island island = make_island(request);
        EXPECT_EQ(fixture::island_fault(request, island), "");
    }
}

TEST(MakeIsland, ClampsItsSides) {
    struct Case {
        std::uint16_t width, height;
        std::uint16_t made_width, made_height;
    };
    // One step beyond each limit and the extremes of the type: 15 and 0 come up to 16, 1001 and
    // 65535 down to 1000.
    const Case cases[] = {{15, 20, 16, 20}, {0, 16, 16, 16}, {1001, 16, 1000, 16}, {20, 65535, 20, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ShapeRequest request;
        request.width = c.width;
        request.height = c.height;
        request.seed = 5;
        const assets::Island island = make_island(request);
        EXPECT_EQ(island.header.width, c.made_width);
        EXPECT_EQ(island.header.height, c.made_height);
        // island_fault clamps the sides itself, so it takes the request as asked, not as made.
        EXPECT_EQ(fixture::island_fault(request, island), "");
    }
}

TEST(MakeIsland, IsAFunctionOfItsRequest) {
    for (const ShapeRequest& request : varied_requests(24)) {
        SCOPED_TRACE(request.seed);
        const assets::Island first = make_island(request);
        EXPECT_EQ(make_island(request), first);
        ShapeRequest other = request;
        other.number = static_cast<std::uint8_t>(request.number + 1);
        const assets::Island renumbered = make_island(other);
        EXPECT_EQ(renumbered.header.number, other.number);
        // The same seed in another stream: another island, not just new numbers.
        ASSERT_EQ(renumbered.layers.size(), 1u);
        // Each record carries the island number in bits 6 to 13. Writing the first island's number
        // back into a copy removes that difference, so layers that still differ show that the
        // number also changes the draws.
        std::vector<assets::IslandTile> same_number = renumbered.layers[0];
        for (assets::IslandTile& tile : same_number) {
            tile.bits = (tile.bits & ~(0xFFu << 6)) | std::uint32_t{request.number} << 6;
        }
        EXPECT_NE(same_number, first.layers[0]);
    }
}

// Eight threads making islands at once make what one thread makes.
TEST(MakeIsland, ThreadsMakeWhatOneThreadMakes) {
    const std::vector<ShapeRequest> requests = varied_requests(64);
    std::vector<assets::Island> alone;
    for (const ShapeRequest& request : requests) alone.push_back(make_island(request));
    std::vector<assets::Island> together(requests.size());
    // Hands each index to exactly one thread, so no two write the same element. The vector has its
    // full size before the threads start and is never moved. Each thread stops at its first index
    // past the end.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (std::size_t i = next.fetch_add(1); i < requests.size(); i = next.fetch_add(1))
                together[i] = make_island(requests[i]);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(together[i], alone[i]);
    }
}

// Peers of different builds must make the same worlds: any change to an order
// of draws changes these.
TEST(MakeIsland, MakesTheIslandsItAlwaysMade) {
    // Matched to pinned_requests() by position, so a request added or moved there needs its digest
    // added or moved here.
    const std::uint64_t pinned[3] = {11493552926727720616ull, 4280479734862513902ull, 6935294447916902024ull};
    const std::vector<ShapeRequest> requests = fixture::pinned_requests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const assets::Island island = make_island(requests[i]);
        ASSERT_EQ(island.layers.size(), 1u);
        // The digest covers the bytes of the one tile layer; the header is not part of it.
        const std::vector<std::uint8_t> bytes = assets::large_tile_bytes(island.layers[0]);
        EXPECT_EQ(halvkit::core::xxh64(bytes, 0), pinned[i]) << "island " << i;
    }
}

// Islands of sides 16 to 63 (most of a world's), pinned tile for tile: the
// outline's steps may get faster, never make another island.
TEST(MakeIsland, MakesTheSmallIslandsItAlwaysMade) {
    struct Case {
        std::uint16_t width, height;
        Roughness coast;
        bool branched;
        std::uint8_t lakes, big, small, volcano;
        std::uint16_t land_share;
        std::uint64_t seed;
        std::uint64_t digest;
    };
    const Case cases[] = {
        // Twelve failed attempts: the rectangle.
        {16, 16, Roughness::natural, false, 2, 0, 1, 0, 380, 0, 708750525106775477ull},
        {16, 16, Roughness::natural, false, 0, 0, 0, 0, 0, 1, 1231997825050538874ull},
        {16, 31, Roughness::rugged, true, 0, 1, 2, 0, 0, 2, 14910489465948262267ull},
        {24, 24, Roughness::smooth, false, 1, 0, 1, 0, 380, 3, 10629177268299533666ull},
        {31, 20, Roughness::natural, true, 0, 2, 0, 1, 800, 4, 1706450526201634462ull},
        {40, 33, Roughness::rugged, false, 3, 2, 3, 0, 0, 5, 827958198788278944ull},
        {48, 48, Roughness::natural, false, 7, 4, 6, 1, 0, 6, 17407680852088208700ull},
        {63, 60, Roughness::rugged, true, 2, 3, 8, 0, 500, 7, 6269160213527168346ull},
        {60, 63, Roughness::smooth, false, 5, 15, 15, 1, 0, 8, 6971806013770854127ull},
        {63, 63, Roughness::natural, true, 0, 0, 0, 0, 0, 9, 3783080442832749811ull},
        {20, 63, Roughness::natural, false, 0, 1, 1, 0, 0, 10, 11344491282893547401ull},
    };
    for (const Case& c : cases) {
        // Climate, forest, size class and lake mountains keep their defaults here, so a changed
        // default in ShapeRequest can change these digests too.
        ShapeRequest request;
        request.width = c.width;
        request.height = c.height;
        request.coast = c.coast;
        request.branched = c.branched;
        request.lakes = c.lakes;
        request.big_mountains = c.big;
        request.small_mountains = c.small;
        request.volcano = c.volcano;
        request.land_share = c.land_share;
        request.seed = c.seed;
        // Seeds 0 to 10 give numbers 0 to 170, which fit the byte, so each island has its own
        // number.
        request.number = static_cast<std::uint8_t>(c.seed * 17);
        const assets::Island island = make_island(request);
        ASSERT_EQ(island.layers.size(), 1u);
        const std::vector<std::uint8_t> bytes = assets::large_tile_bytes(island.layers[0]);
        EXPECT_EQ(halvkit::core::xxh64(bytes, 0), c.digest) << "seed " << c.seed;
    }
}

// The sample installation's table holds every piece: a made island loads
// into an island map without a warning, each record's kind at its origin.
TEST(MakeIsland, LoadsIntoTheSampleTable) {
    auto table = assets::BuildingTable::from_cod(
        assets::cod::parse(halvwrite::sample_haeuser_text(), assets::cod_predefined_haeuser()));
    // Stops the test here, as table.value() is used for every island below.
    ASSERT_TRUE(table.ok()) << table.error().message;
    for (const ShapeRequest& request : fixture::pinned_requests()) {
        SCOPED_TRACE(request.width);
        const assets::Island island = make_island(request);
        std::vector<std::string> warnings;
        const IslandMap map = IslandMap::from_island(island, table.value(), &warnings, nullptr);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        for (const assets::IslandTile& tile : island.layers.at(0)) {
            const SubTile at = map.sub_tile(table.value(), tile.x, tile.y);
            // Must stop the test, since the next line reads through the pointer.
            ASSERT_NE(at.type, nullptr);
            // Records hold the id less 20000; full_id adds it back to compare with the table's id.
            EXPECT_EQ(at.type->id, fixture::full_id(tile));
            EXPECT_EQ(at.x, tile.x);
            EXPECT_EQ(at.y, tile.y);
        }
    }
}

}  // namespace
}  // namespace tavro::sim::shapes
