/*
 * Checks how the computer player finds straight stretches of road in its city, and the small
 * functions that give a town its style and measure distances. The segment tests lay roads on a
 * built island, run the engine's scan over the player's record and compare the segments left there
 * with expected ones. The scan depends on which city the record names and on the island's
 * revision, so tests set the city first and change the map through calls that move the revision,
 * except where a stale copy is wanted. The remaining tests compare fixed inputs with known
 * results, including the ends of the number ranges.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/ai/engine.h"
#include "tests/sim/ai/ai_fixture.h"

namespace tavro::sim::ai {

// Segments in test messages.
void PrintTo(const Segment& s, std::ostream* out) {
    *out << "(" << s.x0 << "," << s.y0 << ")->(" << s.x1 << "," << s.y1 << ") kind " << unsigned{s.kind}
         << " length " << s.length << (s.flag ? " flag" : "");
}

namespace {

using fixture::AiGame;
using fixture::Game;
using fixture::make_city;
using fixture::make_island;
using fixture::make_player;

// A road group of four shapes (plain, end, two junctions) and a bridge.
constexpr std::uint32_t kPlain = 20530;
constexpr std::uint32_t kEnd = 20531;
constexpr std::uint32_t kJunction = 20532;
constexpr std::uint32_t kCrossing = 20533;
constexpr std::uint32_t kRoadBridge = 20534;
// Serves both as the island number given to the city and as the index into the world's islands, so
// the two must agree.
constexpr std::uint16_t kBig = 3;  // the 60 x 50 island

// The record number is read before the first add, so all four shapes carry the same cross_base.
// Reading it inside the loop would give each shape a base of its own and they would no longer form
// one group.
assets::BuildingTable road_table() {
    fixture::TableBuilder b(fixture::standard_table());
    const auto base = static_cast<std::int32_t>(b.next_record);
    for (const std::uint32_t id : {kPlain, kEnd, kJunction, kCrossing}) {
        assets::BuildingType road = fixture::building_type(id, 1, 1, fixture::kKindRoad);
        road.cross_base = base;
        b.add(road);
    }
    // Added after the loop, so the bridge gets no cross_base here and stays outside the group of
    // four.
    b.add(kRoadBridge, 1, 1, 18);
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // table would be copied.
    return std::move(b.table);
}

// A computer (player 1) working on its city 0 of island 0 (8 x 8), with a
// second city 1 there, and a large island 3 of 60 x 50 for its city 0.
struct RoadGame {
    AiGame g;

    RoadGame()
        : g({make_player(PlayerKind::human), make_player(PlayerKind::computer)}, {}, 0, [](Game& game) {
              // The table has to be replaced before the island is added, because the island's
              // grass is looked up in it and add_island receives it too.
              game.buildings = road_table();
              EXPECT_TRUE(
                  game.world
                      .add_island(make_island(4, 1, 12, 60, 50, game.buildings.by_id(fixture::kGrass)),
                                  &game.buildings)
                      .ok());
          }) {
        g.world().set_cities({make_city(0, 0, 1), make_city(0, 1, 1), make_city(kBig, 0, 1)});
        work_on(0);
    }

    AiPlayer& p() { return g.record(0); }
    Engine& e() { return g.engine(); }
    // Only redirects the player's record and always goes back to city 0; a test that wants another
    // city sets city_number afterwards.
    void work_on(std::uint16_t island) {
        p().has_city = true;
        p().city_island = island;
        p().city_number = 0;
    }
    // Builds for player 1 in all cases. The ASSERT returns from this helper alone, so after a
    // failed build the test is marked failed but goes on running.
    void road(std::int32_t x, std::int32_t y, std::uint32_t id = kPlain, std::uint8_t city = 0,
              std::uint16_t island = 0) {
        ASSERT_TRUE(
            g.world().islands[island].map.build(*g.game.buildings.by_id(id), x, y, 0, 0, 1, city).ok());
    }
    // Roads along row y from x0 to x1.
    void row(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint16_t island = 0) {
        // Both ends are included: row(2, 1, 3) lays the three cells 1, 2 and 3.
        for (std::int32_t x = x0; x <= x1; ++x) road(x, y, kPlain, 0, island);
    }
    // Runs the scan at each call and returns a reference into the player's record, not a copy, so
    // a later call can change what an earlier result shows.
    const std::vector<Segment>& segments() {
        e().build_segments(p());
        return p().segments;
    }
};

// Builds an expected segment, deriving direction and kind from its two ends. The length is passed
// in as the number of steps, one less than the cells covered.
Segment segment(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint32_t length,
                bool flag) {
    Segment s;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    s.dx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0;
    s.dy = y1 > y0 ? 1 : y1 < y0 ? -1 : 0;
    // Adds 2 for running backward and 1 for a column: 0 is east, 1 is towards larger y, 2 is west,
    // 3 is towards smaller y. From (3,2) to (1,2), dx is -1 and dy 0, giving 2 + 0 = 2.
    s.kind = static_cast<std::uint8_t>((s.dx < 0 || s.dy < 0 ? 2 : 0) + (s.dy != 0 ? 1 : 0));
    s.length = length;
    s.flag = flag;
    return s;
}

// Three cells are the least that make a segment; two give none. With both ends open the segment
// runs from the larger coordinate to the smaller.
TEST(TownSegments, AStretchOfThreeCellsIsOneBackwardSegment) {
    RoadGame r;
    r.row(2, 1, 3);
    EXPECT_EQ(r.segments(), (std::vector<Segment>{segment(3, 2, 1, 2, 2, true)}));
    EXPECT_EQ(r.segments()[0].kind, 2);
    EXPECT_EQ(r.segments()[0].dx, -1);

    RoadGame two;
    two.row(2, 1, 2);
    EXPECT_TRUE(two.segments().empty());

    // A column of three, and roads of another city or none that do not
    // count; a bridge is a plain piece.
    RoadGame column;
    column.road(5, 1);
    column.road(5, 2, kRoadBridge);
    column.road(5, 3);
    // Continues the column without a gap, so only its city number keeps it out. Were it counted,
    // the segment would start at (5,4) and have length 3.
    column.road(5, 4, kPlain, 1);
    column.road(6, 1, kPlain, 255);
    column.road(6, 2, kPlain, 255);
    column.road(6, 3, kPlain, 255);
    EXPECT_EQ(column.segments(), (std::vector<Segment>{segment(5, 3, 5, 1, 2, true)}));
    EXPECT_EQ(column.segments()[0].kind, 3);
}

// A stretch closed at one end runs from its open end towards the closing piece and is flagged; one
// closed at both ends runs forward without the flag. The closing piece is not part of the stretch.
// With an end piece at 5, cells 0 to 4 give length 4, while 6 and 7 are too few for a segment.
TEST(TownSegments, EndPiecesAndJunctionsCloseAStretch) {
    struct Case {
        const char* name;
        std::vector<std::tuple<std::int32_t, std::int32_t, std::uint32_t>> extra;  // x, y, piece
        std::vector<Segment> segments;
    };
    // A road along row 3 from 0 to 7, with pieces put over it.
    const Case cases[] = {
        {"plain to the grid's edge", {}, {segment(7, 3, 0, 3, 7, true)}},
        {"an end piece at 5", {{5, 3, kEnd}}, {segment(0, 3, 4, 3, 4, true)}},
        {"a junction with no road two cells across", {{4, 3, kJunction}}, {segment(7, 3, 0, 3, 7, true)}},
        {"a junction with a road two cells above",
         {{4, 3, kJunction}, {4, 1, kPlain}},
         {segment(0, 3, 3, 3, 3, true), segment(7, 3, 5, 3, 2, true)}},
        {"a crossing with a road two cells below",
         {{4, 3, kCrossing}, {4, 5, kPlain}},
         {segment(0, 3, 3, 3, 3, true), segment(7, 3, 5, 3, 2, true)}},
        {"a junction too close to the start",
         {{1, 3, kJunction}, {1, 5, kPlain}},
         {segment(7, 3, 2, 3, 5, true)}},
        {"a stretch between two cutting junctions",
         {{2, 3, kJunction}, {2, 1, kPlain}, {6, 3, kJunction}, {6, 5, kPlain}},
         {segment(3, 3, 5, 3, 2, false)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadGame r;
        r.row(3, 0, 7);
        for (const auto& [x, y, piece] : c.extra) r.road(x, y, piece);
        std::vector<Segment> rows;
        for (const Segment& s : r.segments()) {
            // Even kinds are rows, odd ones columns. Only rows are compared, in the order the scan
            // left them.
            if (s.kind % 2 == 0) rows.push_back(s);
        }
        EXPECT_EQ(rows, c.segments);
    }
}

TEST(TownSegments, AFullListTakesOnlyLongStretchesInPlaceOfShortOnes) {
    RoadGame r;
    r.work_on(kBig);
    // Every other row of the 60 x 50 island: fifteen stretches of three
    // cells (length 2), 360 in all; then a row of eight stretches of six.
    for (std::int32_t y = 0; y < 48; y += 2) {
        // The step of 4 leaves one empty cell after each three, and the empty rows between keep
        // columns from forming.
        for (std::int32_t x = 0; x < 60; x += 4) {
            for (std::int32_t k = 0; k < 3; ++k) r.road(x + k, y, kPlain, 0, kBig);
        }
    }
    // x runs 0, 7, up to 49; the next, 56, would need cells up to 61 on an island 60 wide. That
    // makes eight stretches.
    for (std::int32_t x = 0; x + 6 <= 60; x += 7) {
        for (std::int32_t k = 0; k < 6; ++k) r.road(x + k, 48, kPlain, 0, kBig);
    }
    const std::vector<Segment>& s = r.segments();
    // The list holds 256 at most, so 104 of the 360 short stretches find no place even before the
    // long ones arrive.
    ASSERT_EQ(s.size(), 256u);
    // The long stretches come last in the scan yet stand in the first eight places, where the
    // first eight short ones had been.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(s[i], segment(static_cast<std::uint32_t>(7 * i + 5), 48, static_cast<std::uint32_t>(7 * i),
                                48, 5, true));
    }
    // Then the short ones in scan order from the ninth of the first row on.
    EXPECT_EQ(s[8], segment(34, 0, 32, 0, 2, true));
    // Entry 255 is in the eighteenth used row (255 / 15 = 17, so y = 34) and first in it (255 % 15
    // = 0), running from x 2 to 0.
    EXPECT_EQ(s[255], segment(255 % 15 * 4 + 2, 255 / 15 * 2, 255 % 15 * 4, 255 / 15 * 2, 2, true));
}

TEST(TownSegments, TheScanIsKeptWhileTheIslandStaysUnchanged) {
    RoadGame r;
    // Nothing on the island has changed since it was made: a fresh entry
    // (revision 0) is scanned all the same.
    r.row(2, 1, 3);
    const std::uint64_t revision = r.e().island_revision(0);
    // A revision of 0 would match a fresh entry, and the test could not tell a scan from a kept
    // copy.
    ASSERT_NE(revision, 0u);
    ASSERT_EQ(r.segments().size(), 1u);
    Engine::CityScans& entry = r.e().city_scans(0, 0);
    EXPECT_EQ(static_cast<std::uint64_t>(entry.segment_revision), revision);
    EXPECT_EQ(entry.segments, r.p().segments);
    EXPECT_EQ(&r.e().city_scans(0, 0), &entry);

    // A road laid behind the revisions' back is not seen: the copy stands.
    MapCell& cell = r.g.world().islands[0].map.cell(4, 2);
    // Writing the cell directly, instead of through build, leaves the revision as it was. The
    // graphic is borrowed from the neighbouring road so the cell would count if scanned.
    cell.graphic = r.g.world().islands[0].map.cell(3, 2).graphic;
    cell.city = 0;
    EXPECT_EQ(r.segments(), (std::vector<Segment>{segment(3, 2, 1, 2, 2, true)}));
    // Once the block's revision moves, the city is scanned again.
    r.g.world().islands[0].map.touch(4, 2);
    EXPECT_EQ(r.segments(), (std::vector<Segment>{segment(4, 2, 1, 2, 3, true)}));

    // Each city has its own entry; without a city nothing is scanned.
    r.p().city_number = 1;
    EXPECT_TRUE(r.segments().empty());
    EXPECT_NE(&r.e().city_scans(0, 1), &r.e().city_scans(0, 0));
    r.p().has_city = false;
    // A leftover segment is planted so that the empty result proves the list is cleared, not
    // merely left alone.
    r.p().segments = {Segment{}};
    EXPECT_TRUE(r.segments().empty());
}

TEST(TownSegments, EachPlayerAndCityHasItsOwnFixedStyle) {
    struct Case {
        std::uint32_t seed;
        std::uint16_t island;
        std::uint8_t number;
        TownStyle style;
    };
    const Case cases[] = {
        {1, 0, 0, {6, 4, 8, 0}},          {1, 1, 0, {9, 4, 8, 2}},          {1, 0, 1, {8, 0, 9, 0}},
        {2, 0, 0, {8, 2, 9, 1}},          {0x12345678, 2, 0, {8, 1, 7, 2}}, {0x12345678, 2, 1, {8, 2, 9, 2}},
        {0x9ABCDEF0, 2, 0, {8, 4, 7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seed) + " " + std::to_string(c.island) + "/" +
                     std::to_string(c.number));
        EXPECT_EQ(town_style(c.seed, c.island, c.number), c.style);
        // The second call must agree with the first, so no hidden state may advance between calls.
        EXPECT_EQ(town_style(c.seed, c.island, c.number), c.style);
    }
    std::set<std::uint32_t> sizes, shifts, lengths, sides;
    for (std::uint32_t seed = 1; seed < 400; ++seed) {
        // The unsigned product wraps, which is well defined, and the odd factor keeps different
        // seeds different.
        const TownStyle s = town_style(seed * 2654435761u, static_cast<std::uint16_t>(seed % 7), 0);
        sizes.insert(s.base_size);
        shifts.insert(s.zone_shift);
        lengths.insert(s.road_length);
        sides.insert(s.farm_side);
    }
    // Comparing whole sets proves two things at once: no value falls outside the range, and each
    // value in it does occur.
    EXPECT_EQ(sizes, (std::set<std::uint32_t>{6, 7, 8, 9}));
    EXPECT_EQ(shifts, (std::set<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(lengths, (std::set<std::uint32_t>{7, 8, 9}));
    EXPECT_EQ(sides, (std::set<std::uint32_t>{0, 1, 2, 3}));
}

TEST(TownSegments, TheStyleSeedIsDrawnOnceAndSaved) {
    RoadGame r;
    AiPlayer& p = r.p();
    halvkit::core::Random& stream = r.g.world().random[8];
    // A copy of the stream, so drawing from it predicts the seed without moving the game's own
    // stream.
    halvkit::core::Random expected = stream;
    const std::uint32_t drawn = expected.next();
    // A draw of 0 would be skipped and the prediction below would no longer hold.
    ASSERT_NE(drawn, 0u);
    ASSERT_EQ(p.style_seed, 0u);
    const TownStyle style = r.e().town_style_of(p);
    EXPECT_EQ(p.style_seed, drawn + 1);
    EXPECT_EQ(stream, expected);
    EXPECT_EQ(style, town_style(drawn + 1, 0, 0));
    EXPECT_EQ(r.e().town_style_of(p), style);
    // The stream has not moved since the first call, so a seed other than 0 is reused and not
    // drawn again.
    EXPECT_EQ(stream, expected);
    r.work_on(kBig);
    EXPECT_EQ(r.e().town_style_of(p), town_style(drawn + 1, kBig, 0));

    halvkit::core::ByteWriter out;
    r.g.sim->computers.save(out);
    RoadGame loaded;
    halvkit::core::ByteReader in(out.bytes);
    ASSERT_TRUE(loaded.g.sim->computers.load(in, r.g.sim->computers.state_version()).ok());
    // This second game never asked for a style, so the seed can only have come from the saved
    // bytes.
    EXPECT_EQ(loaded.p().style_seed, drawn + 1);

    // A draw of 0 is passed over; the largest draw gives the seed 1.
    p.style_seed = 0;
    stream.state = 0;
    stream.increment = 0xDA3E39CB94B95BDBull;
    ASSERT_EQ(stream.peek(), 0u);
    r.e().town_style_of(p);
    // The first draw is 0 and is skipped; the second, 0xF83D1068, supplies the seed, plus one as
    // usual.
    EXPECT_EQ(p.style_seed, 0xF83D1068u + 1);
    p.style_seed = 0;
    stream.state = 0x07FFFE0000000000ull;
    ASSERT_EQ(stream.peek(), 0xFFFFFFFFu);
    r.e().town_style_of(p);
    // 0xFFFFFFFF plus one wraps to 0 in 32 bits, which would read as not drawn, so the seed
    // becomes 1.
    EXPECT_EQ(p.style_seed, 1u);
}

// Roots are rounded down, negative input gives 0, and the result stops at 2097151, which is 2^21 -
// 1. At 2^42 the true root would be 2097152, but the answer stays at the limit.
TEST(TownSegments, TheIntegerSquareRoot) {
    struct Case {
        std::int64_t v;
        std::uint64_t root;
    };
    const Case cases[] = {
        {0, 0},
        {-5, 0},
        {std::numeric_limits<std::int64_t>::min(), 0},
        {1, 1},
        {3, 1},
        {4, 2},
        {15, 3},
        {16, 4},
        {1'000'000'000'000, 1'000'000},
        {(std::int64_t{1} << 42) - 1, 2097151},
        {std::int64_t{1} << 42, 2097151},
        {std::numeric_limits<std::int64_t>::max(), 2097151},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(isqrt32(c.v), c.root);
    }
}

// The excess is the distance from the zone's centre to the middle of the two points, less the
// radius, so negative means inside. For x 9 and 14 the doubled offset is 23 - 20 = 3, halved to 1,
// and 1 - 5 = -4.
TEST(TownSegments, HowFarTheMiddleOfTwoPointsLiesOutsideAZone) {
    struct Case {
        std::int32_t x0, y0, x1, y1;
        std::int32_t excess;
    };
    // Two such coordinates add up to more than 32 signed bits can hold, so this case also tests
    // the width of the sum.
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    const TownZone zone{true, 10, 10, 5};
    const Case cases[] = {
        {10, 10, 10, 10, -5},                           // at the centre: -radius
        {20, 10, 20, 10, 5},                            // 10 tiles east
        {13, 14, 13, 14, 0},                            // 3, 4: on the circle
        {9, 10, 14, 10, -4},                            // the middle at 11.5: the half falls away
        {kMost, kMost, kMost, kMost, 2097151 / 2 - 5},  // the root's top
        {-kMost, 10, -kMost, 10, 2097151 / 2 - 5},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0));
        EXPECT_EQ(zone_excess(zone, c.x0, c.y0, c.x1, c.y1), c.excess);
    }
    // Only the centre and the radius count.
    EXPECT_EQ(zone_excess(TownZone{false, 10, 10, 5}, 20, 10, 20, 10), 5);
}

}  // namespace
}  // namespace tavro::sim::ai
