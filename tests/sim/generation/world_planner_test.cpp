/*
 * Checks how a world plan is built from settings. Single planner steps run by hand on prepared
 * state, while whole plans from plan_world are compared with worked numbers, brute-force searches,
 * the fixture's rule check and stored hashes. Steps owns the template list and warnings its
 * planner works with; tests either run the steps in order or write planned, starts, keep_clear or
 * reach directly to isolate one step. A template world goes through sizes and target, starts,
 * homes, locals, band climates, balancing, filling, villages and volcanoes, remaining climates,
 * templates and then finish. Drawn input comes from fixed seeds, so a failing case can be
 * repeated.
 */
#include "sim/generation/world_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/generation/planner_steps.h"
#include "tests/sim/generation/planner_fixture.h"

namespace tavro::sim {
namespace {

using planner::Dims;
using planner::kNorth;
using planner::kSouth;
using planner::Planned;
using planner::Planner;
using planner::Point;
using planner::Rect;

// The step multiplier of the 64-bit PCG generator. The stream tests use it to work out the state a
// seed must lead to; all of that arithmetic is unsigned and wraps modulo 2^64.
constexpr std::uint64_t kPcgMultiplier = 6364136223846793005ull;

// A planner over its own template list and warnings, for driving single steps.
struct Steps {
    // The order of the members matters: list and warnings are built before planner, whose
    // constructor is given both. Warnings raised by later steps land in this vector, so a Steps
    // has to stay where it was made; the planner of a copy would still write to the first one's
    // warnings.
    std::vector<TemplateInfo> list;
    std::vector<std::string> warnings;
    Planner planner;

    // The planner is given the member list, not the parameter, which has already been moved from
    // at that point.
    explicit Steps(const WorldSettings& settings,
                   std::vector<TemplateInfo> templates = planner_fixture::template_list())
        : list(std::move(templates)), planner(settings, list, &warnings) {}

    // The steps up to and with the islands round the starts.
    void up_to_locals() {
        // The sizes come before the target because the number of islands of an own world follows
        // from its land and the sides of its islands, and this step may enlarge those sides. The
        // target in turn limits how many locals the last step may place.
        planner.size_own_islands();
        planner.island_target();
        // Sets starts and reach and gives homes one entry of -1 per start. The next two steps need
        // all three: homes stand beside their start, and locals go round it.
        planner.place_starts();
        planner.place_homes();
        planner.place_locals();
    }
};

// Only the size and the players are set; the rest stays at the defaults of WorldSettings. The
// expected numbers in many tests rest on those defaults, so changing one there moves targets,
// counts and hashes here.
WorldSettings world(std::uint32_t width, std::uint32_t height, std::uint8_t players) {
    WorldSettings settings;
    settings.width = width;
    settings.height = height;
    settings.players = players;
    return settings;
}

// The landscape stays at its defaults as well, which the tests below count on: land of 15 %, sides
// from 30 to 100 tiles and a gap of 8.
WorldSettings own_world(std::uint32_t width, std::uint32_t height, std::uint8_t players) {
    WorldSettings settings = world(width, height, players);
    settings.island_shapes = IslandShapes::own;
    return settings;
}

// The size class is taken as given and not worked out from w and h. Tests use that to give a 20 x
// 10 island class 2 or 3 where only the class should count.
Planned island(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t climate,
               std::uint8_t size_class = 0, bool home = false) {
    Planned p;
    p.x = x;
    p.y = y;
    p.w = w;
    p.h = h;
    p.climate = climate;
    p.size_class = size_class;
    p.home = home ? 1 : 0;
    return p;
}

// A refused plan is reported without ending the test, and an empty plan comes back. Callers that
// index into the result therefore assert its size first.
WorldPlan plan_of(const WorldSettings& settings, std::vector<std::string>* warnings = nullptr) {
    auto plan = plan_world(settings, planner_fixture::template_list(), warnings);
    EXPECT_TRUE(plan.ok()) << plan.error().message;
    return plan.ok() ? std::move(plan).value() : WorldPlan{};
}

// --- Directions, classes and streams ------------------------------------------

TEST(PlannerDirections, SineAndCosineFollowTheQuarterTable) {
    struct Case {
        std::int32_t direction;
        std::int32_t sine;
        std::int32_t cosine;
    };
    // A full circle has 64 directions and the values are scaled by 10000: direction 4 is 22.5
    // degrees, whose sine 0.3827 becomes 3827. Row numbers grow downward, so 16 points south and
    // 48 north. The last three cases check the wrap: 64 is 0 again, -16 is 48, and 17 lies just
    // past the quarter, where the cosine turns negative.
    const Case cases[] = {
        {0, 0, 10000},   {4, 3827, 9239},    {8, 7071, 7071},  {16, 10000, 0},    {24, 7071, -7071},
        {32, 0, -10000}, {40, -7071, -7071}, {48, -10000, 0},  {56, -7071, 7071}, {63, -980, 9952},
        {64, 0, 10000},  {-16, -10000, 0},   {17, 9952, -980},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        EXPECT_EQ(planner::sine(c.direction), c.sine);
        EXPECT_EQ(planner::cosine(c.direction), c.cosine);
    }
    // The ends of the table are the sines of directions 0 and 16; the other three quarters must
    // come from mirroring it.
    EXPECT_EQ(planner::kSine.front(), 0);
    EXPECT_EQ(planner::kSine.back(), 10000);
}

TEST(PlannerDirections, SizeClassCountsTheLimitsBelowTheLongerSide) {
    // The pairs sit on both sides of each limit: 32, 42, 55 and 75. A side equal to a limit still
    // belongs to the lower class, so 42 is class 1 and 43 is class 2. Past the last limit the
    // class stays at 4.
    const std::pair<std::int32_t, std::uint8_t> cases[] = {{16, 0}, {32, 0}, {33, 1}, {42, 1}, {43, 2},
                                                           {55, 2}, {56, 3}, {75, 3}, {76, 4}, {1000, 4}};
    for (const auto& [side, size_class] : cases) {
        SCOPED_TRACE(side);
        EXPECT_EQ(planner::size_class_of(side), size_class);
    }
}

TEST(PlannerDirections, TheStreamStartsFromTheSeed) {
    // Seed 0 leaves only the added constant, and the seed with every bit set makes the product
    // wrap.
    for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{7}, ~std::uint64_t{0}}) {
        WorldSettings settings;
        settings.seed = seed;
        Steps steps(settings);
        EXPECT_EQ(steps.planner.random.state, seed * kPcgMultiplier + 0x4e98e736d1a6370aull);
        // The increment does not depend on the seed. It is odd, as the generator needs for its
        // full period, and differs from the increment of the stream that shuffles the starts.
        EXPECT_EQ(steps.planner.random.increment, 0xae03a143u);
    }
}

// --- Refusals and sizes --------------------------------------------------------

TEST(PlanWorld, RefusesSidesPlayersAndAnEmptyTemplateList) {
    struct Case {
        WorldSettings settings;
        bool templates;
        halvkit::core::ErrorKind kind;
        const char* message;
    };
    // An own world is refused without templates too, even though its islands take none.
    WorldSettings own_empty = own_world(500, 350, 4);
    // The sides are checked before the players: the third case breaks both rules and must name the
    // side. The cases use 199 and 4001, the values just outside the range.
    const Case cases[] = {
        {world(199, 500, 4), true, halvkit::core::ErrorKind::limit, "a world side of 200 to 4000 tiles"},
        {world(500, 4001, 4), true, halvkit::core::ErrorKind::limit, "a world side of 200 to 4000 tiles"},
        {world(199, 350, 13), true, halvkit::core::ErrorKind::limit, "a world side of 200 to 4000 tiles"},
        {world(500, 350, 13), true, halvkit::core::ErrorKind::limit, "1 to 12 players"},
        {world(500, 350, 0), true, halvkit::core::ErrorKind::limit, "1 to 12 players"},
        {world(500, 350, 4), false, halvkit::core::ErrorKind::not_found,
         "no island templates in the game directory"},
        {own_empty, false, halvkit::core::ErrorKind::not_found, "no island templates in the game directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> warnings;
        const auto plan = plan_world(
            c.settings, c.templates ? planner_fixture::template_list() : std::vector<TemplateInfo>{},
            &warnings);
        ASSERT_FALSE(plan.ok());
        EXPECT_EQ(plan.error().kind, c.kind);
        EXPECT_EQ(plan.error().message, c.message);
        // A refusal is told by the error alone; nothing may have been added to the warnings by
        // then.
        EXPECT_TRUE(warnings.empty());
    }
    // The limits themselves are allowed: a side of 200, a side of 4000 and 12 players. This call
    // also shows that a null warnings pointer is accepted.
    EXPECT_TRUE(plan_world(world(200, 4000, 12), planner_fixture::template_list(), nullptr).ok());
}

TEST(PlannerSizes, IslandTargets) {
    struct Case {
        WorldSettings settings;
        std::uint32_t target;
    };
    WorldSettings many = world(500, 350, 4);
    many.islands = WorldSettings::Amount::many;
    WorldSettings few = world(200, 200, 4);
    few.islands = WorldSettings::Amount::few;
    WorldSettings crowded = world(4000, 4000, 4);
    crowded.islands = WorldSettings::Amount::many;
    // Two of these are lower bounds and one is a cap. The small world with few islands gets 6,
    // which is its 4 players plus two, and the large one stops at 250. The own worlds divide land
    // by the mean box: 175000 tiles at 15 % and a fill of 560 per thousand give 46875, and 46875 /
    // 4225 is 11. The 200 x 200 world has land for only 2 such boxes, so its 12 players raise the
    // target to 14.
    const Case cases[] = {
        {world(500, 350, 4), 18},
        {many, 25},
        {few, 6},
        {crowded, 250},
        // Land 46875 boxes of 65 x 65 tiles.
        {own_world(500, 350, 4), 11},
        {own_world(200, 200, 12), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Steps steps(c.settings);
        steps.planner.size_own_islands();
        steps.planner.island_target();
        EXPECT_EQ(steps.planner.target, c.target);
    }
}

TEST(PlannerSizes, AWorldOfTooManyIslandsGetsLargerOnes) {
    // 153729 boxes of land at a mean square of 256: 600 islands.
    WorldSettings settings = own_world(632, 400, 4);
    // 632 x 400 tiles at 45 % are 113760 tiles of land, which at a fill of 740 per thousand make
    // 153729 boxes. That is 600 islands of 16 x 16, far beyond the 250 a world may have.
    settings.landscape.land = 45;
    settings.landscape.spread = WorldSettings::Landscape::Spread::even;
    settings.landscape.min_side = 16;
    settings.landscape.max_side = 16;
    Steps steps(settings);
    steps.planner.size_own_islands();
    // The scale counts in thousandths, so 2000 doubles each side from 16 to 32. That quarters the
    // number of islands, from 600 to 150, which is within the cap.
    EXPECT_EQ(steps.planner.scale, 2000u);
    EXPECT_EQ(steps.planner.settings.landscape.min_side, 32);
    EXPECT_EQ(steps.planner.settings.landscape.max_side, 32);
    // Only the planner's working settings are scaled. The landscape it keeps, and the one in the
    // finished plan, must still be what the player asked for.
    EXPECT_EQ(steps.planner.landscape, settings.landscape);
    EXPECT_EQ(plan_of(settings).landscape, settings.landscape);

    // The counterpart: a world within the cap keeps a scale of 1000 and its sides untouched.
    Steps usual(own_world(500, 350, 4));
    usual.planner.size_own_islands();
    EXPECT_EQ(usual.planner.scale, 1000u);
    EXPECT_EQ(usual.planner.settings.landscape.min_side, 30);
    EXPECT_EQ(usual.planner.settings.landscape.max_side, 100);
}

// --- Start points and home islands ---------------------------------------------

TEST(PlannerStarts, StartPointsAndReach) {
    struct Case {
        const char* name;
        WorldSettings settings;
        std::vector<Point> starts;
        std::int32_t reach;
    };
    WorldSettings together = world(500, 350, 6);
    together.starts_together = true;
    // The grid of five has three columns at a sixth, a half and five sixths of the width, while
    // the second row spreads its two starts at a quarter and three quarters. With six starts the
    // second row is full as well, so it moves 41 tiles right, 83 becoming 124, to keep its starts
    // from standing straight below those of the first.
    const Case cases[] = {
        // The first of 32 rotations is kept: no later one is strictly better.
        {"two on the ellipse", world(500, 350, 2), {{430, 175}, {70, 175}}, 140},
        {"five on the grid",
         world(500, 350, 5),
         {{83, 87}, {250, 87}, {416, 87}, {125, 262}, {375, 262}},
         99},
        {"six, the full odd row staggered",
         world(500, 350, 6),
         {{83, 87}, {250, 87}, {416, 87}, {124, 262}, {291, 262}, {457, 262}},
         99},
        {"one", world(500, 350, 1), {{250, 175}}, 90},
        {"together", together, {{250, 175}}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Steps steps(c.settings);
        steps.planner.place_starts();
        EXPECT_EQ(steps.planner.starts, c.starts);
        EXPECT_EQ(steps.planner.reach, c.reach);
        // There is one entry per start, and -1 says that no home has been placed yet. With starts
        // together that is a single entry, whatever the number of players.
        EXPECT_EQ(steps.planner.homes, std::vector<std::int32_t>(c.starts.size(), -1));
    }
}

TEST(PlannerHomes, StartsTogetherGetNoHomeOrLocalIsland) {
    WorldSettings settings = world(500, 350, 4);
    settings.starts_together = true;
    Steps steps(settings);
    steps.up_to_locals();
    // Neither the homes nor the locals step may add anything here, although both ran.
    EXPECT_TRUE(steps.planner.planned.empty());
    const WorldPlan plan = plan_of(settings);
    // The planner holds one common start point, but the plan still has an area for each of the
    // four players.
    ASSERT_EQ(plan.start_areas.size(), 4u);
    for (const StartArea& area : plan.start_areas) {
        // 255 stands for no home island in the finished plan, as -1 does inside the planner.
        EXPECT_EQ(area.home, 255);
        EXPECT_EQ(area.reach, 90);
    }
    EXPECT_EQ(plan.together, 1);
    // Bit 2 of the flags marks a home island, so no island of the plan may carry it.
    for (const auto& entry : plan.plan.islands) EXPECT_EQ(entry.flags & 2, 0);
}

TEST(PlannerHomes, OnePlayerHasOneHomeAtTheCentreAndNoLocals) {
    Steps steps(world(500, 350, 1));
    // With a single player the target still allows more islands, yet the locals step must leave
    // the home as the only one.
    steps.up_to_locals();
    ASSERT_EQ(steps.planner.planned.size(), 1u);
    const Planned& home = steps.planner.planned[0];
    EXPECT_EQ(home.home, 1);
    EXPECT_EQ(home.size_class, 3);
    EXPECT_EQ(steps.planner.homes, std::vector<std::int32_t>{0});
    // Toward direction 0 from the centre, 5 tiles off plus half its width.
    EXPECT_EQ(home.x, 250 - 35 + 40);
    // Class 3 is 70 x 60 tiles. The centre of the island is moved 40 tiles right of the start, 5
    // clear tiles plus half of 70, and keeps its row. The left edge is then at 255 and the top at
    // 145.
    EXPECT_EQ(home.y, 175 - 30);

    const WorldPlan plan = plan_of(world(500, 350, 1));
    ASSERT_EQ(plan.start_areas.size(), 1u);
    const StartArea& area = plan.start_areas[0];
    EXPECT_EQ(area.x, 250);
    EXPECT_EQ(area.y, 175);
    // home is an index into the sorted island list of the plan, not into the planner's own list,
    // so it is checked against the size before use.
    ASSERT_LT(area.home, plan.plan.islands.size());
    EXPECT_EQ(plan.plan.islands[area.home].flags & 2, 2);
    EXPECT_EQ(plan.plan.islands[area.home].x, 255u);
}

// Planned islands that leave free only the square from 165 to 235 round the
// start at (200, 200) of a 400 x 400 world, less the gap of 8.
std::vector<Planned> walls_round(std::int32_t free_from, std::int32_t free_to) {
    // The walls stand 8 tiles outside the free square because the gap counts from their edges. For
    // 165 to 235 they end at 157 and begin at 243, so a try may start at 165 and end at 235 but
    // not one tile further. The four overlap at the corners, which does no harm since they are
    // never checked against each other.
    const std::int32_t near = free_from - 8;
    const std::int32_t far = free_to + 8;
    return {island(0, 0, 400, near, kNorth), island(0, far, 400, 400 - far, kNorth),
            island(0, 0, near, 400, kNorth), island(far, 0, 400 - far, 400, kNorth)};
}

TEST(PlannerHomes, AHomeIslandShrinksClassByClassBeforeTheWarning) {
    {
        // Beside the start, 5 tiles off, the strip from 205 to 235 is 30 tiles wide. Only class 0,
        // 30 tiles a side, goes in there, so the search has to come down from class 3 through
        // every larger class first.
        Steps steps(world(400, 400, 1));
        steps.planner.place_starts();
        // The walls are written after place_starts and before place_homes, so the homes step meets
        // them as if they had been planned.
        steps.planner.planned = walls_round(165, 235);
        steps.planner.place_homes();
        EXPECT_TRUE(steps.warnings.empty());
        ASSERT_EQ(steps.planner.planned.size(), 5u);
        const Planned& home = steps.planner.planned.back();
        EXPECT_EQ(home.size_class, 0);
        EXPECT_EQ(home.w, 30);
        EXPECT_EQ(home.x, 205);
        EXPECT_EQ(home.y, 185);
        // The walls take the indices 0 to 3, so the home is number 4.
        EXPECT_EQ(steps.planner.homes, std::vector<std::int32_t>{4});
    }
    {
        Steps steps(world(400, 400, 1));
        steps.planner.place_starts();
        // Now the strips on all four sides of the start are 25 tiles wide, too narrow even for
        // class 0.
        steps.planner.planned = walls_round(170, 230);
        steps.planner.place_homes();
        EXPECT_EQ(steps.planner.planned.size(), 4u);
        // A home without room leaves its entry at -1, adds no island and tells of it in a warning;
        // the planner goes on.
        EXPECT_EQ(steps.planner.homes, std::vector<std::int32_t>{-1});
        EXPECT_EQ(steps.warnings, std::vector<std::string>{"no room for the home island of player 0"});
    }
}

TEST(PlannerHomes, EveryStartGetsLocalIslandsOfTheSameSizes) {
    Steps steps(world(500, 350, 2));
    steps.up_to_locals();
    // Target 18, two homes: 16 left, 8 per start, 4 locals each.
    ASSERT_EQ(steps.planner.planned.size(), 2u + 2 * 4);
    // The locals are placed in rounds, one for each start, so with two starts each pair in the
    // list is one round. Within a round both islands must have the same class, which keeps the
    // starts even.
    for (std::size_t i = 2; i < steps.planner.planned.size(); i += 2) {
        const Planned& first = steps.planner.planned[i];
        const Planned& second = steps.planner.planned[i + 1];
        EXPECT_EQ(first.size_class, second.size_class);
        EXPECT_EQ(first.home, 0);
        EXPECT_LT(first.size_class, 4);
        // From round to round the area may not grow: larger locals are placed first, while there
        // is still room for them.
        if (i > 2) {
            EXPECT_LE(first.w * first.h, steps.planner.planned[i - 2].w * steps.planner.planned[i - 2].h);
        }
    }
    // Each start counts five islands in reach: its home and its four locals. None of the other
    // start's islands may come close enough to be counted.
    for (std::size_t start = 0; start < 2; ++start) EXPECT_EQ(steps.planner.in_reach(start).size(), 5u);
}

// --- The small operations ------------------------------------------------------

TEST(PlannerOperations, FitsKeepsTheMarginTheGapAndTheStarts) {
    Steps steps(world(500, 350, 1));
    steps.planner.place_starts();  // (250, 175)
    steps.planner.planned = {island(100, 100, 30, 30, kNorth)};
    struct Case {
        Rect rect;
        bool fits;
    };
    // The cases go in pairs, the last place that fits and the same place one tile further. The
    // margin to the world's edge is 20, so a 30 x 30 try may start at 20 and at 450 or 300 at
    // most. The gap to the island is 8: it ends at 130, so 138 fits and 137 does not. The start
    // must be 5 tiles from the nearest tile of the try. At row 141 a height of 30 ends in row 170,
    // 5 above the start; a height of 31 ends in row 171.
    const Case cases[] = {
        {{20, 20, 30, 30}, true},    {{19, 20, 30, 30}, false},   {{20, 19, 30, 30}, false},
        {{450, 300, 30, 30}, true},  {{451, 300, 30, 30}, false}, {{450, 301, 30, 30}, false},
        {{138, 100, 30, 30}, true},  {{137, 100, 30, 30}, false}, {{100, 62, 30, 30}, true},
        {{100, 63, 30, 30}, false},  {{255, 160, 30, 30}, true},  {{254, 160, 30, 30}, false},
        {{235, 180, 30, 30}, true},  {{235, 179, 30, 30}, false}, {{235, 141, 30, 30}, true},
        {{235, 141, 30, 31}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h);
        EXPECT_EQ(steps.planner.fits(c.rect), c.fits);
    }
}

// The rule `fits` keeps, tested against every island.
bool near_any_island(const std::vector<Planned>& islands, const Rect& r, std::int64_t gap) {
    // The comparisons are strict, so an island exactly gap tiles away is not near: one that ends
    // at 130 lets a try begin at 138 with a gap of 8. The sums are made in 64 bits so that large
    // sides cannot overflow. For empty or negative sides the same formula holds as it stands, and
    // the index has to agree with it even there.
    return std::any_of(islands.begin(), islands.end(), [&](const Planned& p) {
        return std::int64_t{r.x} + r.w + gap > p.x && std::int64_t{p.x} + p.w + gap > r.x &&
               std::int64_t{r.y} + r.h + gap > p.y && std::int64_t{p.y} + p.h + gap > r.y;
    });
}

// The index is compared with the plain search on three kinds of input: random tries, tries moved
// onto the edge of the gap, and one island slid past step by step.
TEST(PlannerOperations, PlacedIslandsFindEveryIslandNearATry) {
    // Worlds of one cell to 64 a side; islands of every size, also outside
    // the world, empty or turned inside out; tries of any size and gap.
    const std::pair<std::int32_t, std::int32_t> worlds[] = {
        {200, 200}, {649, 150}, {4000, 4000}, {100, 3000}};
    halvkit::core::Random r;
    r.seed(161, 9);
    // Draws from `from` up to but not including `from + span`, so any(-2, 110) gives -2 to 107.
    // The span has to be positive, as it is turned into an unsigned bound.
    const auto any = [&](std::int32_t from, std::int32_t span) {
        return from + static_cast<std::int32_t>(r.below(static_cast<std::uint32_t>(span)));
    };
    for (const auto& [w, h] : worlds) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        std::vector<Planned> islands;
        planner::PlacedIslands placed;
        // The world is given first here; the block at the end of the loop does it the other way
        // round.
        placed.cover(w, h);
        for (int n = 0; n < 120; ++n) {
            // One island in four may be up to 1197 tiles a side, so that it can cover many cells
            // or a whole small world.
            const std::int32_t side = r.below(4) == 0 ? 1200 : 110;
            Planned p = island(any(-60, w + 120), any(-60, h + 120), any(-2, side), any(-2, side), kNorth);
            islands.push_back(p);
            // islands already holds the new one at this point, so the assignment brings it along
            // and nothing more is pushed. The later rounds then test that adding still works after
            // a replacement.
            if (n == 60) {
                placed = islands;  // replaced as a whole
            } else {
                placed.push_back(p);
            }
            ASSERT_EQ(placed.size(), islands.size());
            for (int t = 0; t < 60; ++t) {
                const std::int32_t side_of_try = r.below(8) == 0 ? 3000 : 120;
                Rect rect{any(-40, w + 80), any(-40, h + 80), any(-2, side_of_try), any(-2, side_of_try)};
                const std::int64_t gap = any(-3, 24);
                // Random tries seldom end right at the gap, where a wrong comparison or a cell
                // left out would show. Every second try is therefore moved there.
                if (t % 2 == 0) {
                    // Just at or just within the gap of an island, on one side.
                    const Planned& q = islands[r.below(static_cast<std::uint32_t>(islands.size()))];
                    const auto g = static_cast<std::int32_t>(gap);
                    // 0 puts the try exactly gap tiles away, which is not near on that axis; 1
                    // puts it one tile closer, which is. The other axis stays as drawn, so the
                    // answer may still be no.
                    const std::int32_t off = any(0, 2);
                    switch (r.below(4)) {
                        case 0:
                            rect.x = q.x + q.w + g - off;
                            break;
                        case 1:
                            rect.x = q.x - g - rect.w + off;
                            break;
                        case 2:
                            rect.y = q.y + q.h + g - off;
                            break;
                        default:
                            rect.y = q.y - g - rect.h + off;
                            break;
                    }
                }
                SCOPED_TRACE(testing::Message() << "try " << rect.x << "," << rect.y << " " << rect.w << "x"
                                                << rect.h << " gap " << gap << " after " << n + 1);
                ASSERT_EQ(placed.any_within(rect, gap), near_any_island(islands, rect, gap));
            }
        }
        // One island by the cells' edges, every try sliding past it along
        // both axes; the others far off, so that the cells are looked in.
        std::vector<Planned> lone;
        // Forty islands of one tile, four to a row, stand in the bottom right corner of the world.
        // They make the list long enough for the index to be used while keeping out of the way of
        // most tries.
        for (std::int32_t k = 0; k < 40; ++k)
            lone.push_back(island(w - 12 + k % 4, h - 12 + k / 4, 1, 1, kNorth));
        // The positions lie just before, on and just after multiples of 32, and the side of 40 is
        // long enough to cross such a line from any of them. An island stored under too few cells
        // would be missed on one side.
        for (const std::int32_t at : {29, 31, 32, 33, 63, 64, 95, 126, 127}) {
            for (const std::int32_t side : {1, 5, 40}) {
                std::vector<Planned> with_one = lone;
                with_one.push_back(island(at, at, side, side, kNorth));
                planner::PlacedIslands sliding;
                sliding.cover(w, h);
                sliding = with_one;
                for (const std::int64_t gap : {4, 8, 20}) {
                    // 70 steps to each side lead from clear of the island, through it and out
                    // again: the largest reach needed is a side of 40 plus a gap of 20 on the
                    // right or below, and 10 plus 20 on the left or above.
                    for (std::int32_t step = -70; step <= 70; ++step) {
                        const Rect across{at + step, at, 10, 10};
                        const Rect down{at, at + step, 10, 10};
                        SCOPED_TRACE(testing::Message() << "island at " << at << " of " << side << ", gap "
                                                        << gap << ", try moved " << step);
                        ASSERT_EQ(sliding.any_within(across, gap), near_any_island(with_one, across, gap));
                        ASSERT_EQ(sliding.any_within(down, gap), near_any_island(with_one, down, gap));
                    }
                }
            }
        }
        // A world given afterwards indexes the islands already there.
        planner::PlacedIslands later;
        // Assigning before cover means there are no cells yet when the islands arrive, so cover
        // has to enter them itself.
        later = islands;
        later.cover(w, h);
        for (int t = 0; t < 200; ++t) {
            const Rect rect{any(0, w), any(0, h), any(1, 90), any(1, 90)};
            EXPECT_EQ(later.any_within(rect, 8), near_any_island(islands, rect, 8));
        }
    }
}

// Whether `fits` takes a try of `dims` anywhere, every corner looked at.
bool fits_somewhere(const Planner& planner, const Dims& dims) {
    // Tries every corner of the world and leaves all rules to fits, which also turns down the
    // corners too near the edge. The work is width times height calls, so it is meant for small
    // worlds only.
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(planner.settings.height); ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(planner.settings.width); ++x) {
            if (planner.fits(Rect{x, y, dims.w, dims.h})) return true;
        }
    }
    return false;
}

TEST(PlannerOperations, RoomForTellsWhetherAnyTryFits) {
    // Four walls leave one corner, (50, 40), for a try of 10 x 10; a start
    // covers it or keeps just clear of it.
    struct Case {
        const char* name;
        std::vector<Point> keep_clear;
        Dims dims;
        bool room;
    };
    // The try of 10 x 10 covers columns 50 to 59 and rows 40 to 49. A start at column 64 is 5
    // tiles from the last column and leaves room, one at 63 does not; on the other side 45 is far
    // enough and 46 is not. In the last case the lower height lets the try end in row 47, 6 tiles
    // above the start.
    const Case cases[] = {
        {"the hole", {}, {10, 10, 0}, true},
        {"a tile too wide", {}, {11, 10, 0}, false},
        {"a tile too high", {}, {10, 11, 0}, false},
        {"smaller", {}, {4, 7, 0}, true},
        {"a start inside", {{55, 45}}, {10, 10, 0}, false},
        {"a start 5 tiles right", {{64, 45}}, {10, 10, 0}, true},
        {"a start 4 tiles right", {{63, 45}}, {10, 10, 0}, false},
        {"a start 5 tiles left", {{45, 45}}, {10, 10, 0}, true},
        {"a start 4 tiles left", {{46, 45}}, {10, 10, 0}, false},
        {"a start 5 tiles above", {{55, 35}}, {10, 10, 0}, true},
        {"a start 4 tiles above", {{55, 36}}, {10, 10, 0}, false},
        {"a start 4 tiles below, a smaller try", {{55, 53}}, {10, 8, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Steps steps(world(120, 100, 1));
        // The margin of 20 leaves columns 20 to 99 and rows 20 to 79 of this world, and the walls
        // cover them but for a hole. With the gap of 8 the left wall, ending at 42, allows x from
        // 50, and the right one at 68 an end of 60. The upper and lower walls allow rows 40 to 50
        // in the same way, so just 10 x 10 is free.
        steps.planner.planned = {island(20, 20, 22, 60, kNorth), island(68, 20, 32, 60, kNorth),
                                 island(20, 20, 80, 12, kNorth), island(20, 58, 80, 22, kNorth)};
        // keep_clear is written directly, without place_starts, so that only the start of the case
        // counts and an empty list means none at all.
        steps.planner.keep_clear = c.keep_clear;
        // The full search is held against the table too, so a wrong row in the table is not
        // mistaken for an error in room_for.
        EXPECT_EQ(fits_somewhere(steps.planner, c.dims), c.room);
        EXPECT_EQ(steps.planner.room_for(c.dims), c.room);
    }

    // Worlds filling up island by island, of every gap, asked for sides in
    // any order, also after a start was added.
    const Dims sides[] = {{6, 6, 0},   {12, 20, 0}, {20, 12, 0}, {25, 25, 0},
                          {40, 30, 0}, {8, 50, 0},  {60, 9, 0}};
    // The normal gap is covered by the two worlds made with world(), which keep 8 tiles.
    const WorldSettings::Landscape::Gap gaps[] = {WorldSettings::Landscape::Gap::narrow,
                                                  WorldSettings::Landscape::Gap::wide};
    std::vector<WorldSettings> worlds = {world(120, 100, 1), world(160, 130, 2)};
    for (const auto gap : gaps) {
        worlds.push_back(own_world(150, 110, 1));
        worlds.back().landscape.gap = gap;
    }
    halvkit::core::Random r;
    r.seed(162, 4);
    for (const WorldSettings& settings : worlds) {
        SCOPED_TRACE(testing::Message() << settings.width << "x" << settings.height);
        // One planner lives through all 30 islands. Whatever room_for might keep from an earlier
        // question may not outlast a change of the islands or the starts that makes it wrong.
        Steps steps(settings);
        steps.planner.place_starts();
        for (int n = 0; n < 30; ++n) {
            // The sides are 4 to 33 tiles, smaller than the smallest world here, so the unsigned
            // differences below cannot wrap and the island lies within the world. It may overlap
            // others or stand in the margin, as fits is not asked before it is added.
            const auto w = static_cast<std::int32_t>(4 + r.below(30));
            const auto h = static_cast<std::int32_t>(4 + r.below(30));
            steps.planner.planned.push_back(island(static_cast<std::int32_t>(r.below(settings.width - w)),
                                                   static_cast<std::int32_t>(r.below(settings.height - h)), w,
                                                   h, kNorth));
            // Late enough that many islands are in place, with ten more rounds to follow that must
            // take the new start into account.
            if (n == 20) steps.planner.keep_clear.push_back(Point{60, 60});
            for (std::size_t k = 0; k < std::size(sides); ++k) {
                // Steps of 3 through 7 sides meet each side once, as the two numbers share no
                // factor. In round 0 the order is 0, 3, 6, 2, 5, 1, 4, and each round begins one
                // side further, so small and large tries follow each other in changing order.
                const Dims& dims = sides[(k * 3 + static_cast<std::size_t>(n)) % std::size(sides)];
                SCOPED_TRACE(testing::Message() << dims.w << "x" << dims.h << " after " << n + 1);
                ASSERT_EQ(steps.planner.room_for(dims), fits_somewhere(steps.planner, dims));
            }
        }
    }
}

TEST(PlannerOperations, OwnIslandsKeepTheGapTheLandscapeAsks) {
    const std::pair<WorldSettings::Landscape::Gap, std::int32_t> gaps[] = {
        {WorldSettings::Landscape::Gap::narrow, 4},
        {WorldSettings::Landscape::Gap::normal, 8},
        {WorldSettings::Landscape::Gap::wide, 20}};
    for (const auto& [gap, tiles] : gaps) {
        SCOPED_TRACE(tiles);
        WorldSettings settings = own_world(500, 350, 1);
        settings.landscape.gap = gap;
        Steps steps(settings);
        // No starts are placed, so only the gap to this island, which ends at column 130, can turn
        // a try down.
        steps.planner.planned = {island(100, 100, 30, 30, kNorth)};
        EXPECT_TRUE(steps.planner.fits(Rect{130 + tiles, 100, 30, 30}));
        EXPECT_FALSE(steps.planner.fits(Rect{129 + tiles, 100, 30, 30}));
    }
}

TEST(PlannerOperations, StartsTogetherKeepEveryStartAreaClear) {
    WorldSettings settings = world(500, 350, 12);
    settings.starts_together = true;
    Steps steps(settings);
    steps.planner.place_starts();
    // 8 tiles above the centre, clear of it, but on player 1's start at (250, 168).
    EXPECT_FALSE(steps.planner.fits(Rect{240, 140, 30, 27}));
    // With a height of 23 the try ends in row 162, 6 tiles above row 168. The try of height 27
    // ended in row 166, only 2 above it.
    EXPECT_TRUE(steps.planner.fits(Rect{240, 140, 30, 23}));
    // Player 10 stands at (242, 180): 8 tiles left of the centre.
    EXPECT_FALSE(steps.planner.fits(Rect{200, 170, 46, 20}));
    // The last column is now 236, 6 tiles left of player 10. The try before it reached column 245
    // and so lay over him.
    EXPECT_TRUE(steps.planner.fits(Rect{200, 170, 37, 20}));

    // The same rectangle as the first try above, with one player: only the centre at row 175 has
    // to be kept clear, and row 166 is 9 tiles away.
    WorldSettings spread = world(500, 350, 1);
    Steps alone(spread);
    alone.planner.place_starts();
    EXPECT_TRUE(alone.planner.fits(Rect{240, 140, 30, 27}));
}

TEST(PlannerOperations, InReachCountsCentresUpToTheReach) {
    Steps steps(world(500, 350, 1));
    steps.planner.place_starts();  // (250, 175), reach 90
    // The distance is measured to the centre of an island, and one exactly at the reach counts.
    // The third lies 50 across and 55 down, the root of 5525, which is 74.3.
    steps.planner.planned = {
        island(330, 165, 20, 20, kNorth),  // centre (340, 175): 90 away
        island(331, 165, 20, 20, kNorth),  // centre (341, 175)
        island(290, 220, 20, 20, kNorth),  // centre (300, 230): 74.3
        island(100, 100, 20, 20, kNorth),
    };
    EXPECT_EQ(steps.planner.in_reach(0), (std::vector<std::size_t>{0, 2}));
}

TEST(PlannerOperations, OwnSizesFollowTheOutline) {
    struct Case {
        WorldSettings::Landscape::Outline outline;
        std::int32_t side;
        std::int32_t least;
        std::int32_t most;
    };
    // One side of the island is the side asked for and the other is drawn from a range that
    // depends on the outline. For a round island of 60 that is 50 to 69. The range is then held
    // within limits: above by max_side, here 100, and below by 16, so a side of 12 always gets 16
    // as its partner.
    const Case cases[] = {
        {WorldSettings::Landscape::Outline::round, 60, 50, 69},
        {WorldSettings::Landscape::Outline::round, 100, 84, 100},  // at most the largest side
        {WorldSettings::Landscape::Outline::round, 12, 16, 16},
        {WorldSettings::Landscape::Outline::long_, 100, 34, 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        WorldSettings settings = own_world(500, 350, 1);
        settings.landscape.outline = c.outline;
        Steps steps(settings);
        // Records whether the given side was used as the height and as the width. Over 200 draws
        // both have to occur, or own islands would all lie the same way.
        bool across = false;
        bool along = false;
        for (int i = 0; i < 200; ++i) {
            const Dims dims = steps.planner.own_dims(c.side);
            // If both sides come out equal the island counts as wide; the other side is then the
            // given one too and lies within the bounds all the same.
            const bool wide = dims.w == c.side;
            const std::int32_t other = wide ? dims.h : dims.w;
            (wide ? along : across) = true;
            EXPECT_TRUE(wide || dims.h == c.side);
            EXPECT_GE(other, c.least);
            EXPECT_LE(other, c.most);
            // The class follows from the longer side, whichever way the island lies.
            EXPECT_EQ(dims.size_class, planner::size_class_of(std::max(dims.w, dims.h)));
        }
        EXPECT_TRUE(across && along);
    }
}

TEST(PlannerOperations, LocalIslandsNeverDrawTheLargestClass) {
    WorldSettings settings = world(500, 350, 2);
    settings.island_sizes = IslandSizes::large;
    Steps steps(settings);
    std::vector<int> drawn(5);
    // draw_dims itself does give the largest class with large islands, as the check below demands.
    // The limit is therefore kept by place_locals and not by the draw.
    for (int i = 0; i < 400; ++i) ++drawn[steps.planner.draw_dims().size_class];
    EXPECT_GT(drawn[4], 0);
    // The target is set by hand, high enough that the share of the start does not end the locals
    // early. No homes are placed, so everything in planned is a local island.
    steps.planner.target = 400;
    steps.planner.place_starts();
    steps.planner.place_locals();
    for (const Planned& p : steps.planner.planned) EXPECT_LT(p.size_class, 4);
    // Without this the loop above would also pass if no island had been placed.
    EXPECT_FALSE(steps.planner.planned.empty());
}

// --- Climates ------------------------------------------------------------------

// Planned islands round the start at (250, 175) of a 500 x 350 world that
// leave no room near it and are all out of its reach of 90.
std::vector<Planned> blocked() {
    // The hole in the middle is 50 x 50 tiles. The gap of 8 leaves 34 x 34, and the start in its
    // centre needs 5 tiles clear on each side, so no class fits. The centres of the upper and
    // lower island are 100 tiles from the start and those at the sides about 138.
    return {island(0, 0, 500, 150, kNorth), island(0, 200, 500, 150, kNorth), island(0, 150, 225, 50, kNorth),
            island(275, 150, 225, 50, kNorth)};
}

TEST(PlannerClimates, EveryStartReachesBothClimates) {
    // The world has 350 rows, so the northern band ends at centre row 116 and the southern begins
    // at 233. The first three islands lie inside the bands and the last two in the middle, where
    // an island may change its climate most freely.
    const Planned north_a = island(240, 95, 20, 10, kNorth);        // centre (250, 100)
    const Planned north_b = island(200, 100, 20, 10, kNorth);       // centre (210, 105)
    const Planned south = island(240, 235, 20, 10, kSouth);         // centre (250, 240)
    const Planned middle_north = island(300, 165, 20, 10, kNorth);  // centre (310, 170)
    const Planned middle_south = island(180, 160, 20, 10, kSouth);  // centre (190, 165)
    struct Case {
        const char* name;
        std::vector<Planned> near;
        bool room;
        std::vector<std::uint8_t> climates;  // of `near` afterwards
        std::size_t added;
        std::vector<std::string> warnings;
    };
    // These variants show which middle island is switched. The home has the largest class but is
    // passed over for a small island that is not a home; among the others the larger class goes
    // first, even if it stands later in the list.
    Planned middle_home = middle_north;
    middle_home.home = 1;
    middle_home.size_class = 3;
    Planned middle_large = middle_north;
    middle_large.y = 190;
    middle_large.size_class = 2;
    Planned middle_small = middle_north;
    middle_small.y = 200;
    // The order of the remedies shows in the cases: switch a middle island, else place a new one,
    // else switch an island inside a band, else warn. In the last case the only island is the one
    // of the south. Switching it would merely exchange the missing climate, so it stays and the
    // warning is given.
    const Case cases[] = {
        {"both already", {north_a, south}, true, {kNorth, kSouth}, 0, {}},
        {"a middle island switched", {north_a, middle_north}, true, {kNorth, kSouth}, 0, {}},
        {"a new island", {north_a, north_b}, true, {kNorth, kNorth}, 1, {}},
        {"another island switched", {north_a, north_b}, false, {kSouth, kNorth}, 0, {}},
        {"a non-home island first",
         {north_a, middle_home, middle_small},
         true,
         {kNorth, kNorth, kSouth},
         0,
         {}},
        {"then the larger class",
         {north_a, middle_small, middle_large},
         true,
         {kNorth, kNorth, kSouth},
         0,
         {}},
        {"two of the north, one switch",
         {north_a, middle_south, middle_south, middle_south},
         true,
         {kNorth, kNorth, kSouth, kSouth},
         0,
         {}},
        {"no north to be had",
         {south},
         false,
         {kSouth},
         0,
         {"start 0 has no island of the north within reach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Steps steps(world(500, 350, 1));
        steps.planner.place_starts();
        // The islands are written straight into planned, where no gap is checked; that is why one
        // case can hold the same middle island three times. With blocked() the four walls come
        // first, so the islands of the case begin at index 4.
        std::vector<Planned> planned = c.room ? std::vector<Planned>{} : blocked();
        const std::size_t first = planned.size();
        planned.insert(planned.end(), c.near.begin(), c.near.end());
        steps.planner.planned = planned;
        steps.planner.balance_climates();
        const auto& after = steps.planner.planned;
        ASSERT_EQ(after.size(), planned.size() + c.added);
        for (std::size_t i = 0; i < c.near.size(); ++i)
            EXPECT_EQ(after[first + i].climate, c.climates[i]) << i;
        // The new island has the missing climate and the largest class a try begins with, class 2,
        // and it lies within reach, as it would not help the start otherwise.
        if (c.added > 0) {
            const Planned& added = after.back();
            EXPECT_EQ(added.climate, kSouth);
            EXPECT_EQ(added.size_class, 2);
            EXPECT_EQ(steps.planner.in_reach(0).back(), after.size() - 1);
        }
        EXPECT_EQ(steps.warnings, c.warnings);
    }
}

// Where place_for_climate puts a template world's island: the first try
// that fits round the start, from 95 down to 25 % of the reach 3 tiles a
// ring, each ring from the climate's side both ways round, and off the
// other climate's band unless wide; a class smaller when none fits.
std::optional<Planned> first_try_round(const Planner& p, Point s, std::uint8_t climate, bool wide) {
    // Both are rounded down by whole division: a height of 350 gives 116 and 233.
    const std::int64_t third = p.settings.height / 3;
    const std::int64_t two_thirds = 2 * p.settings.height / 3;
    for (std::int32_t size_class = 2; size_class >= 0; --size_class) {
        const std::int32_t w = templates::kClassWidth[static_cast<std::size_t>(size_class)];
        const std::int32_t h = templates::kClassHeight[static_cast<std::size_t>(size_class)];
        // For a reach of 90 the rings run from 85 down to 22, which is 22 rings. The outermost is
        // tried first, so the island stands as far from the start as its reach allows.
        for (std::int64_t d = p.reach * 95 / 100; d >= p.reach * 25 / 100; d -= 3) {
            // 33 directions are the half circle facing the climate's side, both ends included. 64
            // are the full circle.
            for (std::int32_t i = 0; i < (wide ? 64 : 33); ++i) {
                // The turns run 0, -1, 1, -2, 2 and so on, up to -16 and 16, or to 31 and -32 when
                // wide. No direction comes up twice. i + 1 is even whenever it is halved, so
                // nothing is lost by rounding.
                const std::int32_t turn = i % 2 == 1 ? -(i + 1) / 2 : i / 2;
                // 48 is straight up and 16 straight down. The mask brings sums past 63 back into
                // the circle.
                const std::int32_t a = ((climate == kNorth ? 48 : 16) + turn) & 63;
                // The division cuts toward zero for both signs, and the planner has to round the
                // same way. From (250, 175) at distance 85 and direction 47, -8.33 becomes -8 and
                // -84.59 becomes -84, so the centre is (242, 91).
                const std::int64_t cx = s.x + d * planner::cosine(a) / 10000;
                const std::int64_t cy = s.y + d * planner::sine(a) / 10000;
                // Unless wide, the north may use its own band and the middle but not the southern
                // band, and the south the reverse. The test is made on the centre row, before fits
                // is asked.
                if (!wide && (climate == kNorth ? cy >= two_thirds : cy <= third)) continue;
                const Rect rect{static_cast<std::int32_t>(cx - w / 2), static_cast<std::int32_t>(cy - h / 2),
                                w, h};
                if (p.fits(rect))
                    return island(rect.x, rect.y, w, h, climate, static_cast<std::uint8_t>(size_class));
            }
        }
    }
    return std::nullopt;
}

TEST(PlannerClimates, AClimatesIslandTakesTheFirstTryRoundTheStartThatFits) {
    // Starts anywhere, also by the edges and corners where most rings leave
    // the world, in worlds down to one a class 2 island barely fits.
    halvkit::core::Random r;
    r.seed(162, 5);
    for (int n = 0; n < 300; ++n) {
        // Every third world is tiny. With the margin of 20 a world of 90 x 80 keeps only 50 x 40
        // tiles for islands.
        const std::uint32_t width = n % 3 == 0 ? 90 + r.below(30) : 150 + r.below(500);
        const std::uint32_t height = n % 3 == 0 ? 80 + r.below(30) : 150 + r.below(300);
        Steps steps(world(width, height, 1));
        // One side in four is drawn from the first 25 tiles and one in four from the last 25; the
        // rest may be anywhere.
        const auto along = [&](std::uint32_t side) {
            const std::uint32_t edge = r.below(4);
            if (edge == 0) return static_cast<std::int32_t>(r.below(25));
            if (edge == 1) return static_cast<std::int32_t>(side - 1 - r.below(25));
            return static_cast<std::int32_t>(r.below(side));
        };
        const Point start{along(width), along(height)};
        // starts, keep_clear and reach are what place_starts would set. fits looks at keep_clear
        // while the rings are drawn round starts, so both must name the same point.
        steps.planner.starts = {start};
        steps.planner.keep_clear = {start};
        steps.planner.reach = static_cast<std::int32_t>(60 + r.below(120));
        std::vector<Planned> placed;
        for (std::uint32_t k = r.below(6); k > 0; --k) {
            placed.push_back(island(static_cast<std::int32_t>(r.below(width)),
                                    static_cast<std::int32_t>(r.below(height)),
                                    static_cast<std::int32_t>(10 + r.below(60)),
                                    static_cast<std::int32_t>(10 + r.below(60)), kSouth));
        }
        steps.planner.planned = placed;
        // Over four rounds n goes through both climates, each with and without wide.
        const std::uint8_t climate = n % 2 == 0 ? kNorth : kSouth;
        const bool wide = n % 4 >= 2;
        SCOPED_TRACE(testing::Message()
                     << width << "x" << height << ", start " << start.x << "," << start.y << ", reach "
                     << steps.planner.reach << ", climate " << int{climate} << (wide ? ", wide" : ""));
        // This has to come before place_for_climate, which adds its island to planned; that island
        // would then stand in the way of the very try to be found.
        const std::optional<Planned> expected = first_try_round(steps.planner, start, climate, wide);
        ASSERT_EQ(steps.planner.place_for_climate(0, climate, wide), expected.has_value());
        if (!expected) continue;
        const Planned& got = steps.planner.planned.back();
        EXPECT_EQ(std::tie(got.x, got.y, got.w, got.h, got.size_class),
                  std::tie(expected->x, expected->y, expected->w, expected->h, expected->size_class));
    }
}

TEST(PlannerClimates, StartsTogetherAreNotBalanced) {
    WorldSettings settings = world(500, 350, 3);
    settings.starts_together = true;
    Steps steps(settings);
    steps.planner.place_starts();
    // A lone northern island would call for a southern one if the starts were apart.
    steps.planner.planned = {island(240, 95, 20, 10, kNorth)};
    steps.planner.balance_climates();
    EXPECT_EQ(steps.planner.planned.size(), 1u);
    EXPECT_TRUE(steps.warnings.empty());
}

TEST(PlannerClimates, BandsDecideTheClimateAndTheMiddleTossesACoin) {
    Steps steps(world(500, 350, 1));
    // Centre rows 116 (north), 233 (south) and 117 to 232 by coin.
    steps.planner.planned = {island(20, 111, 10, 10, planner::kUndecided),
                             island(20, 228, 10, 10, planner::kUndecided)};
    // These centres run over rows 117 to 180, all in the middle band, the first of them right
    // below the last northern row.
    for (int i = 0; i < 64; ++i)
        steps.planner.planned.push_back(island(40, 112 + i, 10, 10, planner::kUndecided));
    steps.planner.band_climates();
    EXPECT_EQ(steps.planner.planned[0].climate, kNorth);
    EXPECT_EQ(steps.planner.planned[1].climate, kSouth);
    const auto south = std::count_if(steps.planner.planned.begin() + 2, steps.planner.planned.end(),
                                     [](const Planned& p) { return p.climate == kSouth; });
    // Wide bounds, 11 to 53 of 64: they only rule out a coin that nearly always falls the same
    // way.
    EXPECT_GT(south, 10);
    EXPECT_LT(south, 54);
}

// --- Filling -------------------------------------------------------------------

TEST(PlannerFilling, ATemplateWorldStopsWhereItIsFull) {
    WorldSettings settings = world(200, 200, 1);
    Steps steps(settings);
    // The target is set by hand so that the step has to stop for want of room and not because it
    // is done.
    steps.planner.target = 25;
    // Sixteen islands that leave room for one more of the smallest class,
    // from 20 to 59 across and 20 to 87 down: a second one cannot keep the
    // gap of 8 from the first.
    steps.planner.planned = {island(67, 0, 133, 200, kNorth), island(0, 95, 67, 105, kNorth)};
    // The small islands lie inside the first one, so they take no further room and only raise the
    // count to 16. The free strip is 67 rows high, and two islands of 30 with a gap of 8 would
    // need 68.
    for (std::int32_t i = 0; i < 14; ++i)
        steps.planner.planned.push_back(island(100 + 5 * i, 100, 2, 2, kNorth));
    steps.planner.fill_with_templates();
    ASSERT_EQ(steps.planner.planned.size(), 17u);
    const Planned& last = steps.planner.planned.back();
    EXPECT_EQ(last.size_class, 0);
    // The filling step leaves the climate open; decide_climates settles it later.
    EXPECT_EQ(last.climate, planner::kUndecided);
    EXPECT_EQ(steps.warnings, std::vector<std::string>{"the map is full after 17 of 25 islands"});
}

TEST(PlannerFilling, AnOwnWorldWarnsOfTheLandItMissed) {
    // 200 x 200 at land 45: 24324 boxes wanted. A side of 160 is too large
    // for this world, so nothing is added to what is planned.
    struct Case {
        const char* name;
        std::vector<Planned> planned;
        std::vector<std::string> warnings;
    };
    // 250 islands are the most a world may have. Each is one tile, so the land covered is 250 of
    // 24324, 1 %, and the warning has to name the number of islands as the reason and not the lack
    // of room.
    std::vector<Planned> many(250, island(20, 20, 1, 1, kNorth));
    // 140 x 148 is 20720 of 24324 boxes, 85 %. 150 x 146 is 21900, just over 90 %, and from there
    // on the land counts as reached and no warning is given.
    const Case cases[] = {
        {"85 %", {island(20, 20, 140, 148, kNorth)}, {"the map is full after 1 islands, 85 % of the land"}},
        {"90 %", {island(20, 20, 150, 146, kNorth)}, {}},
        {"250 islands", many, {"a world has at most 250 islands, 1 % of the land; larger islands fill more"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldSettings settings = own_world(200, 200, 1);
        settings.landscape.land = 45;
        // A side of 160 is exactly what the margins of 20 leave in a world of 200, so any island
        // already planned keeps it out.
        settings.landscape.min_side = 160;
        settings.landscape.max_side = 160;
        Steps steps(settings);
        steps.planner.planned = c.planned;
        steps.planner.place_land();
        EXPECT_EQ(steps.planner.planned.size(), c.planned.size());
        EXPECT_EQ(steps.warnings, c.warnings);
    }
}

TEST(PlannerFilling, AnOwnWorldFillsItsLand) {
    WorldSettings settings = own_world(700, 490, 6);
    settings.seed = 7;
    std::vector<std::string> warnings;
    const WorldPlan plan = plan_of(settings, &warnings);
    EXPECT_TRUE(warnings.empty());
    std::int64_t land = 0;
    for (const WorldPlan::OwnIsland& own : plan.own_islands) land += std::int64_t{own.width} * own.height;
    // At least nine tenths of the wanted land: 343000 tiles at 15 % are 51450, and at a fill of
    // 560 per thousand that takes boxes of 91875 tiles. The boxes are larger than the land because
    // an outline does not fill its rectangle.
    EXPECT_GE(land * 10, 9 * (700 * 490 * 15 / 100 * 1000 / 560));
    EXPECT_EQ(plan.own_islands.size(), plan.plan.islands.size());
    for (const auto& entry : plan.plan.islands) {
        // Bit 4 marks an island of an own shape, and 0xFFFF stands for no template. The climate
        // has to be settled by now, north or south.
        EXPECT_EQ(entry.flags & 4, 4);
        EXPECT_EQ(entry.template_number, 0xFFFF);
        EXPECT_LE(entry.climate, 1);
    }
}

// --- Villages, volcanoes and templates -----------------------------------------

TEST(PlannerFeatures, OwnVillagesAndVolcanoesGoToDifferentIslands) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        WorldSettings settings = own_world(900, 700, 4);
        settings.villages = WorldSettings::Amount::many;
        settings.volcano_islands = WorldSettings::Amount::many;
        settings.seed = seed;
        const WorldPlan plan = plan_of(settings);
        // island leads from the own shape to its entry in the plan's list, which carries the home
        // bit.
        const auto home = [&](const WorldPlan::OwnIsland& own) {
            return (plan.plan.islands[own.island].flags & 2) != 0;
        };
        std::size_t village_room = 0;
        std::size_t villages = 0;
        std::size_t volcanoes = 0;
        for (const WorldPlan::OwnIsland& own : plan.own_islands) {
            const int shorter = std::min(own.width, own.height);
            // A village needs an island that is no home and at least 40 tiles on its shorter side;
            // a volcano needs only 24.
            if (!home(own) && shorter >= 40) ++village_room;
            villages += own.village;
            volcanoes += own.volcano;
            EXPECT_FALSE(own.village && own.volcano);
            if (own.village) {
                EXPECT_TRUE(!home(own) && shorter >= 40);
            }
            if (own.volcano) {
                EXPECT_TRUE(!home(own) && shorter >= 24);
            }
        }
        // Counted in a second pass because villages are given out first and take islands away from
        // the volcanoes. Only islands left without a village are room for one.
        std::size_t volcano_room = 0;
        for (const WorldPlan::OwnIsland& own : plan.own_islands) {
            if (!home(own) && !own.village && std::min(own.width, own.height) >= 24) ++volcano_room;
        }
        // Seven villages to 18 islands, rounded to the nearest: 27 islands give 198 / 18, which is
        // 11. Both numbers are cut down to the islands that have room.
        EXPECT_EQ(villages, std::min<std::size_t>((7 * plan.plan.islands.size() + 9) / 18, village_room));
        EXPECT_EQ(volcanoes, std::min<std::size_t>(8, volcano_room));
    }
}

TEST(PlannerFeatures, VolcanoTemplatesStopAtTheTargetUnlessOnlyTheyMatch) {
    // Class 0 has two templates with a volcano, 0 and 1, and two without, 2 and 3. Class 1 has
    // nothing but volcanoes.
    std::vector<TemplateInfo> list;
    for (std::uint16_t number = 0; number < 4; ++number) {
        TemplateInfo t;
        t.size_class = 0;
        t.number = number;
        t.volcano = number < 2 ? 1 : 0;
        list.push_back(t);
    }
    for (std::uint16_t number = 0; number < 2; ++number) {
        TemplateInfo t;
        t.size_class = 1;
        t.number = number;
        t.volcano = 1;
        list.push_back(t);
    }
    WorldSettings settings = world(500, 350, 1);
    settings.volcano_islands = WorldSettings::Amount::normal;  // one volcano for one player
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
        SCOPED_TRACE(seed);
        settings.seed = seed;
        Steps steps(settings, list);
        // All the islands stand on one spot, as choosing templates looks at climate and class and
        // not at the place.
        for (int i = 0; i < 6; ++i) steps.planner.planned.push_back(island(20, 20, 30, 30, kNorth, 0));
        for (int i = 0; i < 3; ++i) steps.planner.planned.push_back(island(20, 20, 40, 40, kNorth, 1));
        steps.planner.choose_templates();
        int volcano_class0 = 0;
        for (int i = 0; i < 6; ++i) {
            const std::int16_t number = steps.planner.planned[static_cast<std::size_t>(i)].template_number;
            ASSERT_GE(number, 0);
            volcano_class0 += number < 2 ? 1 : 0;
        }
        // Exactly one of the six gets a volcano, no more and no less, whatever the seed draws. The
        // three of class 1 below must still get a template although that one volcano is already
        // given out.
        EXPECT_EQ(volcano_class0, 1);
        for (int i = 6; i < 9; ++i)
            EXPECT_GE(steps.planner.planned[static_cast<std::size_t>(i)].template_number, 0);
    }
}

TEST(PlannerFeatures, HomeIslandsGetTemplatesWithOreFirst) {
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
        SCOPED_TRACE(seed);
        WorldSettings settings = world(866, 606, 12);
        settings.seed = seed;
        Steps steps(settings);
        steps.up_to_locals();
        // The balancing works on the climates the bands have set. Filling then adds islands
        // without a climate, and these must be decided before templates are chosen, since a
        // template has to match in climate and class.
        steps.planner.band_climates();
        steps.planner.balance_climates();
        steps.planner.fill_with_templates();
        steps.planner.decide_climates();
        steps.planner.choose_templates();
        // Per climate and class in planning order: first the templates with a
        // large and a second ore mountain (1, 2), then those with any (3, 4).
        std::map<std::pair<int, int>, std::vector<std::int16_t>> given;
        for (const Planned& p : steps.planner.planned) {
            if (p.home) given[{p.climate, p.size_class}].push_back(p.template_number);
        }
        ASSERT_FALSE(given.empty());
        for (const auto& [group, numbers] : given) {
            // Only the first four homes of a group have a fixed choice: two from the better pair,
            // then two from the other. Later ones are not looked at.
            for (std::size_t i = 0; i < numbers.size() && i < 4; ++i) {
                const std::set<std::int16_t> wanted =
                    i < 2 ? std::set<std::int16_t>{1, 2} : std::set<std::int16_t>{3, 4};
                EXPECT_EQ(wanted.count(numbers[i]), 1u) << i << ": " << numbers[i];
            }
            // The first two must use up both templates of the better pair before either is given
            // again.
            if (numbers.size() >= 2) {
                EXPECT_NE(numbers[0], numbers[1]);
            }
        }
    }
}

TEST(PlannerFeatures, IslandsWithoutAMatchingTemplateKeepNone) {
    std::vector<TemplateInfo> list(1);  // north, class 0, number 0
    TemplateInfo beyond;
    // One past the highest number the game has for this climate and class, so the template must be
    // left out although climate and class match.
    beyond.number = templates::kTemplateCount[0][0];
    list.push_back(beyond);
    TemplateInfo package = beyond;
    package.package = 1;
    package.number = 900;
    // The same high number range is fine for a template from a package, so 900 has to be used.
    list.push_back(package);
    Steps steps(world(500, 350, 1), list);
    steps.planner.planned = {island(20, 20, 30, 30, kNorth, 0), island(20, 20, 30, 30, kSouth, 0),
                             island(20, 20, 30, 30, kNorth, 0), island(20, 20, 30, 30, kNorth, 0)};
    // An own island takes no template even where one would match; its northern class 0 is the same
    // as that of the first and third.
    steps.planner.planned[3].own = 1;
    steps.planner.choose_templates();
    const std::int16_t first = steps.planner.planned[0].template_number;
    const std::int16_t third = steps.planner.planned[2].template_number;
    // Two islands share the two usable templates, each used once, in whichever order the seed
    // gives. The one past the count may not turn up.
    EXPECT_TRUE((first == 0 && third == 900) || (first == 900 && third == 0));
    EXPECT_EQ(steps.planner.planned[1].template_number, -1);
    EXPECT_EQ(steps.planner.planned[3].template_number, -1);
}

// --- The plan ------------------------------------------------------------------

TEST(PlannerPlan, OreCountsOfOwnAndTemplateWorlds) {
    struct Case {
        IslandShapes shapes;
        std::uint16_t veins;
        std::uint8_t gold_islands;
        bool ore;  // every ore count at least one
        std::uint16_t gold;
    };
    // Own worlds without veins have no ore at all, but a number of gold islands still sets the
    // gold. The gold column is compared only in the rows of own worlds; for the others it is
    // enough that each ore count is at least one.
    const Case cases[] = {
        {IslandShapes::own, 0, 0, false, 0},
        {IslandShapes::own, 0, 3, false, 3},
        {IslandShapes::templates, 0, 0, true, 2},
        {IslandShapes::mixed, 0, 0, true, 2},
    };
    for (const Case& c : cases) {
        // Puts both varying fields into one number, so 3 is an own or template row told apart by
        // its hundreds.
        SCOPED_TRACE(static_cast<int>(c.shapes) * 100 + c.gold_islands);
        WorldSettings settings = world(500, 350, 4);
        settings.island_shapes = c.shapes;
        settings.landscape.veins = c.veins;
        settings.gold_islands = c.gold_islands;
        settings.level = 1;
        const WorldPlan plan = plan_of(settings);
        const auto& goods = plan.plan.goods;
        if (c.ore) {
            EXPECT_GE(goods[0].extra, 1);
            EXPECT_GE(goods[1].extra, 1);
            EXPECT_GE(goods[2].extra, 1);
        } else {
            EXPECT_EQ(goods[0].extra, 0);
            EXPECT_EQ(goods[1].extra, 0);
            EXPECT_EQ(goods[2].extra, c.gold);
        }
        EXPECT_EQ(goods[3].extra, 0);
        EXPECT_EQ(plan.gold_islands, c.gold_islands);
    }
    // A given number of gold islands replaces the gold count of every level, also that of a level
    // above 3.
    for (std::uint8_t level = 0; level < 5; ++level) {
        WorldSettings settings = world(500, 350, 4);
        settings.level = level;
        settings.gold_islands = 5;
        const WorldPlan plan = plan_of(settings);
        EXPECT_EQ(plan.plan.goods[2].extra, 5);
        EXPECT_EQ(plan.gold_islands, 5);
    }
}

TEST(PlannerPlan, TheFixedPartAndTheResourcesOfEachLevel) {
    struct Level {
        std::uint8_t level;
        std::uint16_t big, small, gold;
        std::array<std::uint16_t, 6> crops;
        std::uint16_t treasures;
    };
    // Counts for a base of 100. Level 7 expects the row of level 3, so higher levels are treated
    // as 3.
    const Level levels[] = {
        {0, 6, 8, 3, {5, 5, 3, 5, 4, 5}, 10}, {1, 5, 8, 2, {4, 4, 3, 4, 3, 4}, 8},
        {2, 4, 7, 2, {3, 3, 2, 3, 2, 3}, 6},  {3, 2, 9, 2, {3, 2, 2, 3, 2, 2}, 4},
        {7, 2, 9, 2, {3, 2, 2, 3, 2, 2}, 4},
    };
    const std::array<std::uint32_t, 6> crop_ids = {21336, 21342, 21340, 21332, 21344, 21338};
    for (const Level& l : levels) {
        SCOPED_TRACE(static_cast<int>(l.level));
        WorldSettings settings = world(900, 630, 12);
        settings.level = l.level;
        const WorldPlan plan = plan_of(settings);
        const auto& p = plan.plan;
        // The larger of 25 per player and 100 per 18 islands.
        const std::uint32_t base =
            std::max<std::uint32_t>(300, static_cast<std::uint32_t>(p.islands.size() * 100 / 18));
        // Scales by the base with rounding to the nearest and never goes below one. With a base of
        // 300 a count of 6 becomes 1850 / 100, which is 18.
        const auto count = [&](std::uint32_t value) {
            return static_cast<std::uint16_t>(std::max<std::uint32_t>(1, (value * base + 50) / 100));
        };
        EXPECT_EQ(p.goods[0], (assets::PlanGood{22401, count(l.big), 0}));
        EXPECT_EQ(p.goods[1], (assets::PlanGood{22401, count(l.small), 1}));
        EXPECT_EQ(p.goods[2], (assets::PlanGood{22405, count(l.gold), 2}));
        EXPECT_EQ(p.goods[3], assets::PlanGood{});
        for (std::size_t crop = 0; crop < 6; ++crop) {
            EXPECT_EQ(p.goods[4 + crop], (assets::PlanGood{crop_ids[crop], count(l.crops[crop]), 0}));
        }
        // Entries 10 to 19 are empty but for 16, which holds the treasures.
        for (std::size_t entry = 10; entry < 20; ++entry) {
            EXPECT_EQ(p.goods[entry],
                      entry == 16 ? (assets::PlanGood{20533, count(l.treasures), 0}) : assets::PlanGood{})
                << entry;
        }
        EXPECT_EQ(p.value_96, 2u);
        EXPECT_EQ(p.value_104, 1u);
        EXPECT_EQ(p.value_108, 2u);
        std::uint32_t north = 0;
        std::uint32_t south = 0;
        for (const auto& entry : p.islands) {
            // Homes are left out, as villages go only to the other islands.
            if ((entry.flags & 2) == 0) (entry.climate == 0 ? north : south) += 1;
        }
        // Four villages to 18 islands, rounded. 54 islands give 12; if the 42 that are no homes
        // are split evenly, value_64 is 273 / 42, which is 6, and value_68 the other 6. The second
        // is the rest, so rounding cannot lose a village.
        const std::uint32_t villages = static_cast<std::uint32_t>((4 * p.islands.size() + 9) / 18);
        EXPECT_EQ(p.value_64, (villages * north + (north + south) / 2) / (north + south));
        EXPECT_EQ(p.value_64 + p.value_68, villages);
    }
}

TEST(PlannerPlan, OwnOreFollowsTheLand) {
    WorldSettings settings = own_world(1500, 1200, 4);
    settings.landscape.land = 30;
    settings.landscape.veins = 200;
    const WorldPlan plan = plan_of(settings);
    const std::uint64_t fill = settings.landscape.fill();
    std::uint64_t land = 0;
    // The boxes are turned back into land with the fill of the outline, per island and rounded
    // down, so the sum has to be built the same way here.
    for (const WorldPlan::OwnIsland& own : plan.own_islands) land += fill * own.width * own.height / 1000;
    const std::uint64_t base = std::max<std::uint64_t>(100, plan.plan.islands.size() * 100 / 18);
    const std::uint64_t ore_base = std::min<std::uint64_t>(std::max(base, land * 50 / 11375), 20000);
    // The test means something only if the land gives the larger base. The wanted 540000 tiles
    // would give 2373, while even 250 islands give only 1388.
    ASSERT_GT(ore_base, base);
    // The veins are a percentage applied after the count was rounded, and the result is rounded
    // again; 200 doubles the ore.
    EXPECT_EQ(plan.plan.goods[0].extra,
              (std::max<std::uint64_t>(1, (6 * ore_base + 50) / 100) * 200 + 50) / 100);
    // The crops stay with the base from players and islands, however much land there is.
    EXPECT_EQ(plan.plan.goods[4].extra, std::max<std::uint64_t>(1, (5 * base + 50) / 100));
}

TEST(PlannerPlan, TwelvePlayersTogether) {
    WorldSettings settings = world(866, 606, 12);
    settings.starts_together = true;
    const WorldPlan plan = plan_of(settings);
    // Fixed places round the centre, the first player on it. They differ enough for every player
    // to have a start of his own, though all share one start point in the planner.
    const Point offsets[] = {{0, 0},   {0, -7}, {-5, 5}, {-4, -1}, {5, 4},  {6, -5},
                             {-7, -6}, {2, 8},  {3, 0},  {3, -7},  {-8, 5}, {-7, -1}};
    ASSERT_EQ(plan.start_areas.size(), 12u);
    for (std::size_t k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        // The centre of 866 x 606 is (433, 303). Nobody has a home island, and the reach is the
        // one of starts together.
        EXPECT_EQ(plan.start_areas[k], (StartArea{433 + offsets[k].x, 303 + offsets[k].y, 255, 90}));
    }
    EXPECT_TRUE(planner_fixture::plan_faults(settings, plan).empty());
}

TEST(PlannerPlan, TheListIsOrderedByClassThenRowThenColumn) {
    WorldSettings settings = world(900, 630, 6);
    settings.seed = 3;
    const WorldPlan plan = plan_of(settings);
    const auto& islands = plan.plan.islands;
    ASSERT_GT(islands.size(), 20u);
    for (std::size_t n = 1; n < islands.size(); ++n) {
        const auto& a = islands[n - 1];
        const auto& b = islands[n];
        // Compared as class, then row, then column, a row counting only within a class. Equal
        // neighbours would be allowed.
        EXPECT_LE(std::tie(a.size_class, a.y, a.x), std::tie(b.size_class, b.y, b.x)) << n;
    }
    // More than one class has to be present, or the order by class would not have been tested.
    EXPECT_LT(islands.front().size_class, islands.back().size_class);
    EXPECT_TRUE(planner_fixture::plan_faults(settings, plan).empty());
}

TEST(PlannerPlan, StartsAreShuffledByASecondStream) {
    for (const std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{123456789}}) {
        SCOPED_TRACE(seed);
        WorldSettings settings = world(866, 606, 12);
        settings.seed = seed;
        Steps steps(settings);
        steps.up_to_locals();
        steps.planner.band_climates();
        steps.planner.balance_climates();
        steps.planner.fill_with_templates();
        steps.planner.own_villages_and_volcanoes();
        steps.planner.decide_climates();
        steps.planner.choose_templates();
        // Taken before finish, which sorts the islands and shuffles the starts. The expected order
        // below is worked out from the planner's own.
        const std::vector<Point> starts = steps.planner.starts;
        const std::vector<std::int32_t> homes = steps.planner.homes;
        const planner::PlacedIslands planned = steps.planner.planned;
        const WorldPlan plan = steps.planner.finish();
        // Shows that the steps above, run by hand in this order, are the ones plan_world runs. If
        // the planner gains a step or swaps two, this list has to follow.
        EXPECT_EQ(plan, plan_of(settings));

        // State and increment are given directly. The increment differs from the first stream's by
        // 2, so the shuffle is a sequence of its own and does not depend on how many draws the
        // earlier steps made.
        halvkit::core::Random shuffle{seed * kPcgMultiplier - 0xc3306e952eca9aull, 0xae03a145};
        std::vector<std::size_t> order(12);
        std::iota(order.begin(), order.end(), std::size_t{0});
        // A shuffle from the end: place i - 1 is swapped with one of the first i places, in 11
        // draws for 12 starts. Another direction would use the same numbers for a different order.
        for (std::size_t i = 12; i >= 2; --i)
            std::swap(order[i - 1], order[shuffle.below(static_cast<std::uint32_t>(i))]);
        ASSERT_EQ(plan.start_areas.size(), 12u);
        for (std::size_t k = 0; k < 12; ++k) {
            const StartArea& area = plan.start_areas[k];
            const std::size_t start = order[k];
            EXPECT_EQ(area.x, starts[start].x);
            EXPECT_EQ(area.y, starts[start].y);
            ASSERT_GE(homes[start], 0);
            // The home is found by its position, as its index in the planner's list is not its
            // index in the sorted plan.
            const Planned& home = planned[static_cast<std::size_t>(homes[start])];
            ASSERT_LT(area.home, plan.plan.islands.size());
            EXPECT_EQ(plan.plan.islands[area.home].x, static_cast<std::uint32_t>(home.x));
            EXPECT_EQ(plan.plan.islands[area.home].y, static_cast<std::uint32_t>(home.y));
        }
    }
}

// --- Properties ----------------------------------------------------------------

WorldSettings drawn_settings(halvkit::core::Random& r) {
    // The order of the draws is part of the stored hashes further down: adding, dropping or moving
    // one changes every later value and with it the series.
    WorldSettings s;
    // Mostly small worlds, some up to the largest side.
    const std::uint32_t largest = r.below(8) == 0 ? 4000 : 1200;
    // Both ends are possible: for 1200 the draw is 0 to 1000, giving 200 to 1200.
    s.width = 200 + r.below(largest - 199);
    s.height = 200 + r.below(largest - 199);
    s.players = static_cast<std::uint8_t>(1 + r.below(12));
    s.islands = static_cast<WorldSettings::Amount>(r.below(4));
    s.island_sizes = static_cast<IslandSizes>(r.below(3));
    s.villages = static_cast<WorldSettings::Amount>(r.below(4));
    s.volcano_islands = static_cast<WorldSettings::Amount>(r.below(4));
    s.level = static_cast<std::uint8_t>(r.below(4));
    s.starts_together = r.below(4) == 0;
    // Two thirds of the cases have no gold islands, the others 0 to 9.
    s.gold_islands = static_cast<std::uint8_t>(r.below(3) == 0 ? r.below(10) : 0);
    s.island_shapes = static_cast<IslandShapes>(r.below(3));
    auto& l = s.landscape;
    l.land = static_cast<std::uint8_t>(5 + r.below(41));
    // The inner draw is made first and picks the span: usually 16 to 165, in one case of four up
    // to 1000.
    l.min_side = static_cast<std::uint16_t>(16 + r.below(r.below(4) == 0 ? 985 : 150));
    // Never below min_side and at most 1000. As min_side is at most 1000 too, the bound is at
    // least 1.
    l.max_side = static_cast<std::uint16_t>(l.min_side + r.below(1001u - l.min_side));
    l.spread = static_cast<WorldSettings::Landscape::Spread>(r.below(3));
    l.gap = static_cast<WorldSettings::Landscape::Gap>(r.below(3));
    l.outline = static_cast<WorldSettings::Landscape::Outline>(r.below(3));
    l.veins = static_cast<std::uint16_t>(r.below(301));
    s.seed = (std::uint64_t{r.next()} << 32) | r.next();
    return s;
}

TEST(PlannerProperties, EveryPlanKeepsTheRules) {
    halvkit::core::Random r;
    r.seed(2024, 11);
    const auto list = planner_fixture::template_list();
    for (int i = 0; i < 500; ++i) {
        const WorldSettings settings = drawn_settings(r);
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << settings.width << "x" << settings.height
                                        << ", " << int(settings.players) << " players, shapes "
                                        << int(settings.island_shapes) << ", seed " << settings.seed);
        std::vector<std::string> warnings;
        const auto plan = plan_world(settings, list, &warnings);
        ASSERT_TRUE(plan.ok()) << plan.error().message;
        // Compared with an empty list rather than asked whether it is empty, so a failure prints
        // the rules that were broken.
        EXPECT_EQ(planner_fixture::plan_faults(settings, plan.value()), std::vector<std::string>{});
        std::vector<std::string> again_warnings;
        // A second run must give the same plan and the same warnings, so nothing may be left over
        // from the first.
        const auto again = plan_world(settings, list, &again_warnings);
        ASSERT_TRUE(again.ok());
        EXPECT_TRUE(again.value() == plan.value());
        EXPECT_EQ(again_warnings, warnings);
    }
}

TEST(PlannerProperties, PlansOnSeveralThreadsAtOnceAreThePlansOfOne) {
    // The previews plan on a worker while the game may plan as well.
    const auto list = planner_fixture::template_list();
    std::vector<WorldSettings> settings;
    // The players are 1, 4, 7 and 10, each with own and with template islands, which makes eight
    // settings and eight threads.
    for (std::uint8_t players = 1; players <= 12; players += 3) {
        WorldSettings s = own_world(900, 700, players);
        s.seed = players;
        settings.push_back(s);
        s.island_shapes = IslandShapes::templates;
        settings.push_back(s);
    }
    std::vector<WorldPlan> alone;
    for (const WorldSettings& s : settings) alone.push_back(plan_world(s, list, nullptr).value());
    // Sized before the threads begin: each writes only its own element, and the vector does not
    // move meanwhile. The template list is shared and only read.
    std::vector<WorldPlan> together(settings.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        // i is captured by value because the loop goes on while the thread runs; the vectors are
        // captured by reference and live until after the join.
        threads.emplace_back([&, i] { together[i] = plan_world(settings[i], list, nullptr).value(); });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < settings.size(); ++i) EXPECT_TRUE(together[i] == alone[i]) << i;
}

// --- Stability -----------------------------------------------------------------

// Every value of a plan and its warnings, FNV-1a over 64-bit words: savegames,
// multiplayer and generated worlds need the same plan from the same settings
// in every version.
struct PlanHash {
    // The starting value of FNV-1a for 64 bits; the factor in add is its prime.
    std::uint64_t value = 14695981039346656037ull;

    PlanHash& add(std::uint64_t word) {
        // The bytes are taken from the lowest up by shifting, so the result is the same on
        // machines of either byte order.
        for (int byte = 0; byte < 8; ++byte) {
            value = (value ^ ((word >> (8 * byte)) & 0xff)) * 1099511628211ull;
        }
        return *this;
    }
    PlanHash& add_text(const std::string& text) {
        // The length goes in first so that two texts cannot trade letters unnoticed: "ab" and "c"
        // would otherwise hash like "a" and "bc".
        add(text.size());
        // Through an unsigned byte, as char is signed on some platforms and a letter above 127
        // would give another word there.
        for (const char c : text) add(static_cast<std::uint8_t>(c));
        return *this;
    }
};

std::uint64_t stable_plan_hash(const WorldSettings& settings) {
    std::vector<std::string> warnings;
    const auto result = plan_world(settings, planner_fixture::template_list(), &warnings);
    PlanHash h;
    // A refusal gets a hash of its own from a fixed mark and the message, so the wording of errors
    // is held stable too.
    if (!result.ok()) return h.add(0xdead).add_text(result.error().message).value;
    planner_fixture::add_plan_values(h, result.value());
    // The number of warnings keeps a plan without any apart from one with warnings, and so do the
    // lengths of their texts.
    h.add(warnings.size());
    for (const std::string& w : warnings) h.add_text(w);
    return h.value;
}

TEST(PlannerStability, TheSameSettingsGiveTheSamePlanAsBefore) {
    using Landscape = WorldSettings::Landscape;
    struct Case {
        const char* name;
        WorldSettings settings;
        std::uint64_t hash;
    };
    // Takes the settings by value, so each case changes only its own copy.
    const auto with = [](WorldSettings s, std::uint64_t seed, auto change) {
        s.seed = seed;
        change(s);
        return s;
    };
    const auto same = [](WorldSettings&) {};
    const Case cases[] = {
        {"default templates", with(world(500, 350, 4), 1, same), 0x5312250a586ffabfull},
        {"one player", with(world(300, 300, 1), 2, same), 0x1bedd536704077full},
        {"twelve players large", with(world(1600, 1200, 12), 3, same), 0xb3fc8859765564feull},
        {"together", with(world(700, 500, 6), 4, [](WorldSettings& s) { s.starts_together = true; }),
         0x2940f6439dbc0256ull},
        {"few small islands",
         with(world(900, 600, 3), 5,
              [](WorldSettings& s) {
                  s.islands = WorldSettings::Amount::few;
                  s.island_sizes = IslandSizes::small;
              }),
         0x13c3d50f064452d7ull},
        {"many large islands, giant class",
         with(world(800, 800, 5), 6,
              [](WorldSettings& s) {
                  s.islands = WorldSettings::Amount::many;
                  s.island_sizes = IslandSizes::large;
                  s.level = 3;
              }),
         0x923c9361eea4121dull},
        {"full template world",
         with(world(4000, 4000, 8), 7, [](WorldSettings& s) { s.islands = WorldSettings::Amount::many; }),
         0x9d6ef84920f61ab3ull},
        {"mixed shapes",
         with(world(600, 450, 4), 8,
              [](WorldSettings& s) {
                  s.island_shapes = IslandShapes::mixed;
                  s.gold_islands = 3;
              }),
         0xc37bbef86a58ba2ull},
        {"own default", with(own_world(500, 350, 4), 9, same), 0xd086fd8a728bc640ull},
        {"own narrow even",
         with(own_world(700, 400, 2), 10,
              [](WorldSettings& s) {
                  s.landscape.gap = Landscape::Gap::narrow;
                  s.landscape.spread = Landscape::Spread::even;
                  s.landscape.land = 40;
              }),
         0x226d4eb93c9c7fd7ull},
        {"own wide giants",
         with(own_world(1200, 900, 7), 11,
              [](WorldSettings& s) {
                  s.landscape.gap = Landscape::Gap::wide;
                  s.landscape.spread = Landscape::Spread::giants;
                  s.landscape.min_side = 40;
                  s.landscape.max_side = 600;
              }),
         0x90d58aab051134a4ull},
        {"own long outlines",
         with(own_world(600, 600, 3), 12,
              [](WorldSettings& s) {
                  s.landscape.outline = Landscape::Outline::long_;
                  s.landscape.veins = 250;
                  s.villages = WorldSettings::Amount::many;
                  s.volcano_islands = WorldSettings::Amount::many;
              }),
         0xa3829835873dc019ull},
        {"own crowded small islands",
         with(own_world(1500, 1500, 12), 13,
              [](WorldSettings& s) {
                  s.landscape.land = 45;
                  s.landscape.min_side = 16;
                  s.landscape.max_side = 30;
              }),
         0xe598cdc9ec1353d8ull},
        {"own largest world",
         with(own_world(4000, 4000, 10), 14,
              [](WorldSettings& s) {
                  s.landscape.land = 45;
                  s.landscape.min_side = 20;
                  s.landscape.max_side = 200;
              }),
         0x6fe6a7f14ceed4a3ull},
        {"own full world of large islands",
         with(own_world(400, 400, 2), 15,
              [](WorldSettings& s) {
                  s.landscape.land = 45;
                  s.landscape.min_side = 100;
                  s.landscape.max_side = 300;
              }),
         0x9af57867137a6031ull},
        {"own together",
         with(own_world(800, 500, 9), 16,
              [](WorldSettings& s) {
                  s.starts_together = true;
                  s.landscape.outline = Landscape::Outline::branched;
              }),
         0x5e6611a0ec4c7c83ull},
        {"refused", with(world(150, 350, 4), 17, same), 0xf5719a1d13b715b8ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t hash = stable_plan_hash(c.settings);
        // Prints the hash it got in hex. A difference means that these settings now give another
        // plan, so a stored value may be replaced only if that is intended.
        EXPECT_EQ(hash, c.hash) << std::hex << hash;
    }
    // And a series of drawn settings of every kind.
    halvkit::core::Random r;
    r.seed(161, 3);
    PlanHash series;
    // One hash over 150 plans: it tells that something changed but not in which case.
    for (int i = 0; i < 150; ++i) series.add(stable_plan_hash(drawn_settings(r)));
    EXPECT_EQ(series.value, 0x342bc6106832340cull) << std::hex << series.value;
    // Own worlds whose landscape numbers are any the fields can hold.
    PlanHash raw;
    for (int i = 0; i < 100; ++i) {
        // r goes on from the series above, so these worlds depend on the number of draws made
        // there as well.
        WorldSettings s = drawn_settings(r);
        s.width = 200 + r.below(600);
        s.height = 200 + r.below(600);
        s.island_shapes = IslandShapes::own;
        // Land may come out as 0 or far over 100 and min_side may exceed max_side. The planner has
        // to reach some result for each, and the same one every time.
        s.landscape.land = static_cast<std::uint8_t>(r.below(256));
        s.landscape.min_side = static_cast<std::uint16_t>(r.below(65536));
        // Half of the cases get a moderate largest side and, by a separate draw below, half a
        // small least side, so usable pairs occur among the extreme ones.
        s.landscape.max_side = static_cast<std::uint16_t>(r.below(2) == 0 ? r.below(65536) : r.below(400));
        s.landscape.veins = static_cast<std::uint16_t>(r.below(65536));
        if (r.below(2) == 0) s.landscape.min_side = static_cast<std::uint16_t>(r.below(120));
        raw.add(stable_plan_hash(s));
    }
    EXPECT_EQ(raw.value, 0xb533323a64c239d2ull) << std::hex << raw.value;
}

}  // namespace
}  // namespace tavro::sim
