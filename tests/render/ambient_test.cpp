/*
 * Checks the ambient life drawn over a game world: townsfolk walking from houses, sea creatures,
 * market jugglers, and the sounds of trees and beaches. Small towns built by hand are either run
 * through time with tick, which sends and removes the figures, or given to a single step such as
 * walker_path or sea_block. frame then turns the current life into figures and sounds to compare.
 * Expected values come from hash functions repeated here and from copies of a generator that are
 * advanced alongside, so the number and order of random draws is part of what is tested.
 */
#include "render/ambient.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "assets/figure_table.h"
#include "render/figure_sprites.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;
using halvkit::core::Random;

constexpr std::uint32_t kAmbientLawn = 20401;    // woods: not walked, walkers hide on it
constexpr std::uint32_t kAmbientLane = 20402;    // road
constexpr std::uint32_t kAmbientHome = 20403;    // 1 x 1 house
constexpr std::uint32_t kAmbientWood = 20404;    // a tree
constexpr std::uint32_t kAmbientCorner = 20405;  // a beach corner
constexpr std::uint32_t kAmbientPublic = 20410;  // + i: 1 x 1 building of production kind kPublicKinds[i]
// The position in this array gives the building id, so the ids run from 20410 to 20418. An
// eleventh entry would collide with kAmbientFair at 20420, and the street in AmbientTown repeats
// the length 9 in its modulo.
constexpr std::array<std::int32_t, 9> kPublicKinds = {7, 17, 18, 19, 20, 21, 22, 23, 24};
constexpr std::uint32_t kAmbientFair = 20420;  // 2 x 1 market with a juggler

// Kind 18 stands at index 2 and gives 20412. A kind not in the list gives 0, which is none of the
// ids in ambient_table.
std::uint32_t public_of(std::int32_t kind) {
    for (std::size_t i = 0; i < kPublicKinds.size(); ++i)
        if (kPublicKinds[i] == kind) return kAmbientPublic + static_cast<std::uint32_t>(i);
    return 0;
}

ta::BuildingTable ambient_table() {
    fx::TableBuilder b;
    b.add(kAmbientLawn, 1, 1, fx::kKindForest);
    b.add(kAmbientLane, 1, 1, fx::kKindRoad);
    b.add(kAmbientHome, 1, 1, fx::kKindBuilding, fx::kProdHouse);
    b.add(kAmbientWood, 1, 1, fx::kKindForest, fx::kProdRaw, 53);
    b.add(kAmbientCorner, 1, 1, 26);
    for (std::size_t i = 0; i < kPublicKinds.size(); ++i)
        b.add(kAmbientPublic + static_cast<std::uint32_t>(i), 1, 1, fx::kKindBuilding, kPublicKinds[i]);
    ta::BuildingType fair = fx::building_type(kAmbientFair, 2, 1, fx::kKindBuilding, 7);
    // Figure 70 is the one ambient_figures defines with a flag offset, and the juggler test
    // compares against types[70], so the three places have to agree on the number.
    fair.smoke_figures = {0, 70};
    b.add(fair);
    return b.table;
}

ta::FigureAnim ambient_anim(std::uint32_t count) {
    ta::FigureAnim a;
    a.count = count;
    a.speed = 100;
    a.add = 1;
    a.present = true;
    return a;
}

// The table is indexed by figure number, hence the 110 entries of which just the used ones are
// marked present. Speeds matter to the expected times: figures 93 to 100 at speed 1000 cross a
// tile in 500 ms, and figure 101 at 250 needs 2000 ms.
ta::FigureTable ambient_figures() {
    ta::FigureTable t;
    t.types.resize(110);
    const auto define = [&](std::uint32_t n, std::uint32_t speed, std::uint32_t work) {
        ta::FigureType& f = t.types[n];
        f.number = static_cast<std::int32_t>(n);
        f.present = true;
        f.speed = speed;
        f.work_time = work;
        f.anims = {ambient_anim(8), ambient_anim(6), ambient_anim(5), ambient_anim(4), ambient_anim(7)};
    };
    for (std::uint32_t n = 93; n <= 100; ++n) define(n, 1000, 0);
    define(70, 0, 0);
    t.types[70].flag_offset = {0.25, 0.5, 0.75};
    define(101, 250, 20000);
    define(102, 100, 8000);
    define(103, 100, 6000);
    return t;
}

// A 120 × 120 world, its one island of 30 × 30 at (10, 10): a row of houses
// (y 9), a road below it (y 10) and public buildings of every kind below that
// (y 11), all of city 0 of player 0. Player 1 is a computer, player 2 the pirates.
struct AmbientTown {
    ta::BuildingTable table = ambient_table();
    ta::FigureTable figures = ambient_figures();
    ts::World world{120, 120};

    // Residents are listed by class, lowest first. The default has 110 above the lowest class,
    // enough for walkers, and 70 from the third class up, enough for a juggler. Without the street
    // the island is bare, so that a test can lay its own roads and houses.
    explicit AmbientTown(std::vector<std::uint32_t> residents = {0, 40, 70}, bool street = true) {
        world.players = {fx::make_player(ts::PlayerKind::human), fx::make_player(ts::PlayerKind::computer),
                         fx::make_player(ts::PlayerKind::nobody)};
        ts::WorldIsland island = fx::make_island(1, 10, 10, 30, 30, &table.types[0]);
        EXPECT_TRUE(world.add_island(std::move(island), &table).ok());
        ts::City city = fx::make_city(0, 0, 0);
        city.residents = std::move(residents);
        world.add_city(city);
        if (!street) return;
        for (std::uint16_t x = 0; x < 30; ++x) {
            put(kAmbientHome, x, 9);
            put(kAmbientLane, x, 10);
            put(kAmbientPublic + x % 9, x, 11);
            world.add_house(ts::House{0, x, 9, 0});
        }
    }
    // x and y count from the island's corner, unlike those of soldier, which are world tiles. A
    // failed ASSERT leaves this function but not the calling test, which then goes on without the
    // building.
    void put(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t city = 0,
             std::uint8_t rotation = 0) {
        ASSERT_TRUE(world.islands[0].map.place(*table.by_id(id), x, y, rotation, 0, 0, city).ok());
    }
    void soldier(std::uint8_t owner, std::uint32_t x, std::uint32_t y) {
        ts::Soldier s;
        s.id = static_cast<std::uint32_t>(world.soldiers.size() + 1);
        s.owner = owner;
        // Soldiers are placed in 4096ths of a tile, and 2048 moves them to the tile's centre: tile
        // 12 becomes 12 × 4096 + 2048 = 51200.
        s.x = static_cast<std::int32_t>(x * 4096 + 2048);
        s.y = static_cast<std::int32_t>(y * 4096 + 2048);
        world.soldiers.push_back(s);
    }
};

using AmbientWalkerLog =
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint16_t, std::uint64_t, std::uint64_t>>;

// Ticks the life from 0 to `until` in steps, logging every walker sent.
AmbientWalkerLog ambient_run(AmbientTown& town, tr::Ambient& ambient, std::uint64_t until,
                             std::uint64_t step) {
    AmbientWalkerLog log;
    town.world.time_ms = 0;
    ambient.tick(town.world, town.table, town.figures);
    // A walker is logged just if some tick finds it still out, so the step has to be shorter than
    // the shortest walk. The lowest minimum cost used here, 320, is five straight tiles or 2500
    // ms, well above the steps of 50 and 1000.
    for (std::uint64_t t = step; t <= until; t += step) {
        town.world.time_ms = t;
        ambient.tick(town.world, town.table, town.figures);
        for (const tr::Ambient::Walker& w : ambient.walkers) {
            const std::uint64_t target = std::uint64_t{w.path.back().x} << 16 | w.path.back().y;
            log.insert({w.house, target, w.figure, w.start, w.end});
        }
    }
    return log;
}

// This and the next two functions repeat the mixing that the tests expect of the ambient code.
// They are kept apart from it on purpose of comparison: a changed constant or shift there shows up
// as different streams, offsets or cells here. All of them rely on unsigned overflow wrapping.
std::uint64_t ambient_combine(std::uint64_t h, std::uint64_t v) {
    return h ^ ((h >> 2) + v + (h << 6) + 0x9E3779B97F4A7C15ull);
}

// These are the final mixing steps of SplitMix64, applied after each key that is combined.
std::uint64_t ambient_fin(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// Callers pass island index, then y, then x. The three factors differ, so swapping x and y gives
// another hash and would pick other cells.
std::uint32_t spot_hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    std::uint32_t h = a * 0x9E3779B1u ^ b * 0xC2B2AE3Du ^ c * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

TEST(AmbientStream, IsPcgSeededWithTheMixedKeys) {
    const tr::Ambient ambient;
    Random expected;
    // The keys are mixed in one after the other, starting from 1719, so their order matters. The
    // first key, 2, is used twice: in the mixed seed and as the second argument of seed, which
    // separates the streams of different uses even further.
    expected.seed(ambient_fin(ambient_combine(
                      ambient_fin(ambient_combine(
                          ambient_fin(ambient_combine(ambient_fin(ambient_combine(1719, 2)), 7)), 3)),
                      4)),
                  2);
    Random got = ambient.stream(2, 7, 3, 4);
    EXPECT_EQ(got, expected);
}

TEST(AmbientTownsfolk, WhoGoesOutAndWhen) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> residents;
        std::vector<std::uint8_t> soldiers;  // owners of soldiers on the island
        bool walkers;
    };
    // Just the classes above the lowest count: 500 + 20 + 9 gives 29, one short, while 0 + 21 + 9
    // reaches the 30 needed. One soldier of the computer player keeps people at home even beside
    // the owner's own soldier.
    const Case cases[] = {
        {"29 residents of the upper classes", {500, 20, 9}, {}, false},
        {"30 residents", {0, 21, 9}, {}, true},
        {"a computer's soldier on the island", {0, 40, 70}, {1}, false},
        {"the pirates' soldier does not count", {0, 40, 70}, {2}, true},
        {"the owner's own soldier", {0, 40, 70}, {0}, true},
        {"own and foreign soldiers", {0, 40, 70}, {0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbientTown town(c.residents);
        for (std::size_t i = 0; i < c.soldiers.size(); ++i)
            town.soldier(c.soldiers[i], 12 + static_cast<std::uint32_t>(i), 25);
        tr::Ambient ambient;
        // 600 seconds hold 60 rounds of 10 s, so a walker that is allowed has ample chances to be
        // sent and an empty log means that none was allowed.
        const AmbientWalkerLog log = ambient_run(town, ambient, 600000, 1000);
        EXPECT_EQ(!log.empty(), c.walkers) << log.size();
    }
}

TEST(AmbientTownsfolk, RoundsFallAtTheCityOffsetAndRepeatExactly) {
    AmbientTown town;
    tr::Ambient coarse;
    const AmbientWalkerLog log = ambient_run(town, coarse, 400000, 1000);
    ASSERT_GE(log.size(), 3u);
    // The town has just city 0, whose rounds come every 10000 ms at this fixed offset. A walker's
    // start is the time of the round and not of the tick that noticed it, which is why a coarse
    // and a fine run can log equal walkers.
    const std::uint64_t offset =
        ambient_fin(ambient_combine(ambient_fin(ambient_combine(1719, 1)), 0)) % 10000;
    for (const auto& [house, target, figure, start, end] : log) {
        EXPECT_EQ(start % 10000, offset);
        EXPECT_GE(figure, 93);
        EXPECT_LE(figure, 100);
        EXPECT_GT(end, start);
    }
    // Ticks of 50 ms send the same walkers as ticks of a second.
    AmbientTown again;
    tr::Ambient fine;
    EXPECT_EQ(ambient_run(again, fine, 400000, 50), log);
}

TEST(AmbientTownsfolk, AnEarlierTimeClearsEverythingAndRestartsFromIt) {
    AmbientTown town;
    tr::Ambient ambient;
    ambient.set_sea_creatures_every(5000);
    town.put(kAmbientFair, 27, 13);
    town.world.productions.push_back(ts::Production{0, 27, 13, 1, 1});
    ambient_run(town, ambient, 300000, 1000);
    // Which of the two is out at 300 s depends on the draws, so one of them is enough here. The
    // juggler is certain, as the default 70 residents of the third class exceed the 60 it needs.
    ASSERT_FALSE(ambient.walkers.empty() && ambient.creatures.empty());
    ASSERT_FALSE(ambient.jugglers.empty());
    town.world.time_ms = 100000;
    // Going back from 300 s to 100 s empties all the lists and runs no round in that tick, it just
    // sets last_time. busy_houses has to go together with the walkers, since a house listed there
    // sends nobody.
    ambient.tick(town.world, town.table, town.figures);
    EXPECT_TRUE(ambient.walkers.empty());
    EXPECT_TRUE(ambient.busy_houses.empty());
    EXPECT_TRUE(ambient.creatures.empty());
    EXPECT_TRUE(ambient.jugglers.empty());
    EXPECT_EQ(ambient.last_time, 100000u);
    town.world.time_ms = 101000;
    ambient.tick(town.world, town.table, town.figures);
    EXPECT_EQ(ambient.jugglers.size(), 1u) << "the juggler round of 101 s ran";
}

// Rounds near the top of the time range are counted without wrapping round.
TEST(AmbientTownsfolk, TimesNearTheTopOfTheRangeEnd) {
    AmbientTown town;
    tr::Ambient ambient(5000);
    // The 20 s up to the end of the range hold two walker rounds of 10 s and four sea rounds of 5
    // s. The time of the round after the last one does not fit into 64 bits, so a loop that adds
    // the period until it passes the current time would not end.
    town.world.time_ms = UINT64_MAX - 20000;
    ambient.tick(town.world, town.table, town.figures);
    town.world.time_ms = UINT64_MAX;
    ambient.tick(town.world, town.table, town.figures);
    EXPECT_EQ(ambient.last_time, UINT64_MAX);
}

// A bare island with a house at (2, 2).
struct AmbientYard : AmbientTown {
    AmbientYard() : AmbientTown({0, 40, 70}, false) {
        put(kAmbientHome, 2, 2);
        world.add_house(ts::House{0, 2, 2, 0});
    }
    const ts::House& house() const { return world.houses[0]; }
};

TEST(AmbientTownsfolk, PathsLeadToTheNearestTargetAtTheMinimumCost) {
    const std::uint32_t chapel = public_of(18);
    // A road east of the house, chapels south of it at cost 192, 320 and 512.
    AmbientYard yard;
    for (std::int32_t x = 3; x <= 12; ++x) yard.put(kAmbientLane, x, 2);
    for (const std::int32_t x : {4, 6, 9}) yard.put(chapel, x, 3);
    yard.put(chapel, 11, 3, 1);  // another city's
    struct Case {
        std::vector<std::uint32_t> targets;
        std::uint32_t min_cost;
        bool found;
        tr::Ambient::TileXY last;
        std::size_t tiles;
    };
    // A straight step costs 64. The chapel at x 4 is 3 steps away and costs 192, less than 320, so
    // the one at x 6 with 5 steps is taken; a minimum of 384 moves on to x 9 with 8 steps. For 576
    // the chapel at x 11 would do with 640, but it belongs to another city. The tile count
    // includes the house.
    const Case cases[] = {
        {{18}, 320, true, {6, 3}, 6},
        {{18}, 384, true, {9, 3}, 9},
        {{18}, 576, false, {}, 0},
        {{17, 22}, 320, false, {}, 0},
    };
    tr::Ambient ambient;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min_cost);
        const auto* path = ambient.walker_path(yard.world, yard.table, yard.house(), c.targets, c.min_cost);
        ASSERT_EQ(path != nullptr, c.found);
        if (!c.found) continue;
        EXPECT_EQ(path->front(), (tr::Ambient::TileXY{2, 2}));
        EXPECT_EQ(path->back(), c.last);
        EXPECT_EQ(path->size(), c.tiles);
    }
}

TEST(AmbientTownsfolk, NoDiagonalStepBetweenBlockedTiles) {
    const std::uint32_t chapel = public_of(18);
    AmbientYard yard;
    // These lanes touch at their corners only, and both tiles beside each diagonal step are lawn,
    // so there is no way through. The second set of lanes opens those side tiles, and the path
    // then runs straight along the diagonal in 6 steps.
    for (std::int32_t k = 1; k <= 5; ++k) yard.put(kAmbientLane, 2 + k, 2 + k);
    yard.put(chapel, 8, 8);
    tr::Ambient ambient;
    EXPECT_EQ(ambient.walker_path(yard.world, yard.table, yard.house(), {18}, 320), nullptr);
    for (std::int32_t k = 0; k <= 5; ++k) {
        yard.put(kAmbientLane, 3 + k, 2 + k);
        yard.put(kAmbientLane, 2 + k, 3 + k);
    }
    const auto* path = ambient.walker_path(yard.world, yard.table, yard.house(), {18}, 320);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->size(), 7u);
    for (std::uint32_t k = 0; k < 7; ++k) EXPECT_EQ((*path)[k], (tr::Ambient::TileXY{2 + k, 2 + k}));
}

// A generator whose first two draws pick the chapels and the minimum cost 320.
Random chapel_draws() {
    // Seeds are tried until the draws fit, about one in 32 does, so the test does not depend on a
    // fixed seed. The draws are made on a copy, and the generator returned has not been advanced.
    for (std::uint64_t s = 1;; ++s) {
        Random r;
        r.seed(s, 5);
        Random probe = r;
        if (probe.next() % 4 == 2 && probe.next() % 8 == 0) return r;
    }
}

TEST(AmbientTownsfolk, StepTimesFollowTheSpeedAndABusyHouseStillDraws) {
    const std::uint32_t chapel = public_of(18);
    struct Case {
        const char* name;
        bool diagonal;
        std::vector<std::uint32_t> times;
    };
    // At 500 ms a tile the five straight steps take 2500 ms. A diagonal step is longer by the root
    // of 2, 707.1 ms, and the fraction is dropped, so six steps end at 4242.
    const Case cases[] = {
        {"straight", false, {0, 500, 1000, 1500, 2000, 2500}},
        {"diagonal", true, {0, 707, 1414, 2121, 2828, 3535, 4242}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbientYard yard;
        if (c.diagonal) {
            for (std::int32_t k = 0; k <= 5; ++k) {
                yard.put(kAmbientLane, 3 + k, 2 + k);
                yard.put(kAmbientLane, 2 + k, 3 + k);
                if (k > 0) yard.put(kAmbientLane, 2 + k, 2 + k);
            }
            yard.put(chapel, 8, 8);
        } else {
            for (std::int32_t x = 3; x <= 6; ++x) yard.put(kAmbientLane, x, 2);
            yard.put(chapel, 6, 3);
        }
        tr::Ambient ambient;
        Random r = chapel_draws();
        Random probe = r;
        // A sent walker uses four draws: target kind, minimum cost, one more, and the seed of its
        // animation. The comparison of r and probe below fails as soon as send_walker draws more
        // or less often.
        for (int i = 0; i < 3; ++i) probe.next();
        const std::uint32_t seed = probe.next();
        ambient.send_walker(yard.world, yard.table, yard.figures, yard.house(), r, 7000);
        ASSERT_EQ(ambient.walkers.size(), 1u);
        const tr::Ambient::Walker& w = ambient.walkers[0];
        EXPECT_EQ(w.times, c.times);
        EXPECT_EQ(w.start, 7000u);
        EXPECT_EQ(w.end, 7000u + c.times.back());
        EXPECT_EQ(w.house, std::uint64_t{2} << 16 | 2);
        EXPECT_EQ(w.state, tr::start_animation(yard.figures.types[w.figure], 0, seed));
        EXPECT_EQ(ambient.busy_houses.count(w.house), 1u);
        EXPECT_EQ(r, probe);
        // While the walker is out its house sends nobody, but takes its two draws.
        probe.next();
        probe.next();
        ambient.send_walker(yard.world, yard.table, yard.figures, yard.house(), r, 7100);
        EXPECT_EQ(ambient.walkers.size(), 1u);
        EXPECT_EQ(r, probe);
    }
}

// Player 255 sees islands that nobody has explored, while a real player number depends on the
// explored flag. The bounds enclose the whole 120 × 120 world, and fraction 1.0 draws the state
// exactly at time_ms.
tr::AmbientView whole_view(std::uint8_t player = 255) {
    tr::AmbientView view;
    view.islands = {true};
    view.player = player;
    view.fraction = 1.0;
    view.min_x = -10;
    view.min_y = -10;
    view.max_x = 200;
    view.max_y = 200;
    return view;
}

TEST(AmbientTownsfolk, DrawnBetweenPathTilesWhereTheyAreSeen) {
    AmbientYard yard;
    for (std::int32_t x = 3; x <= 6; ++x) yard.put(kAmbientLane, x, 2);
    yard.put(public_of(18), 6, 3);
    tr::Ambient ambient;
    Random r = chapel_draws();
    ambient.send_walker(yard.world, yard.table, yard.figures, yard.house(), r, 0);
    ASSERT_EQ(ambient.walkers.size(), 1u);
    struct Case {
        const char* name;
        std::uint64_t now;
        double fraction;
        std::uint8_t player;
        bool explored;
        double min_x;
        bool drawn;
        double x, y;
        std::uint8_t direction;
    };
    // At 750 ms the walker is half way from (3, 2), reached at 500, to (4, 2), reached at 1000;
    // island offset 10 and tile centre 0.5 make x 14.0. With fraction 0.0 the picture lies one 50
    // ms tick back, so 800 gives the same place. At 2100 it is nearer to the road at (6, 2) and is
    // drawn, at 2400 nearer to the chapel and hidden. Direction 2 is +x and 4 is +y.
    const Case cases[] = {
        {"half way from the road's first tile", 750, 1.0, 255, false, -10, true, 10 + 3.5 + 0.5, 12.5, 2},
        {"a tick's fraction back", 800, 0.0, 255, false, -10, true, 10 + 3.5 + 0.5, 12.5, 2},
        {"leaving the house", 100, 1.0, 255, false, -10, false, 0, 0, 0},  // the house hides it
        {"near the road before the chapel", 2100, 1.0, 255, false, -10, true, 16.5, 12.7, 4},
        {"near the chapel", 2400, 1.0, 255, false, -10, false, 0, 0, 0},
        {"on an island the viewer has not found", 750, 1.0, 0, false, -10, false, 0, 0, 0},
        {"on an island the viewer found", 750, 1.0, 0, true, -10, true, 14.0, 12.5, 2},
        {"outside the view", 750, 1.0, 255, false, 14.5, false, 0, 0, 0},
        {"arrived", 2500, 1.0, 255, false, -10, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        yard.world.islands[0].explored = {c.explored};
        yard.world.time_ms = c.now;
        tr::AmbientView view = whole_view(c.player);
        view.fraction = c.fraction;
        view.min_x = c.min_x;
        // The cases jump back in time, from 2400 to 750 for instance, and the walker is still
        // there: an earlier time clears the life in tick, not in frame.
        ambient.frame(yard.world, yard.table, yard.figures, view);
        ASSERT_EQ(ambient.walker_figures.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        const tr::FigureInstance& f = ambient.walker_figures[0];
        EXPECT_NEAR(f.x, c.x, 1e-9);
        EXPECT_NEAR(f.y, c.y, 1e-9);
        EXPECT_EQ(f.direction, c.direction);
        EXPECT_EQ(f.sheet, 3);
        EXPECT_TRUE(f.has_sheet);
        EXPECT_EQ(f.owner, 255);
        EXPECT_EQ(f.island, 0xFFFF);
    }
}

// The first spot and species a generator gives a sea block at (x0, y0).
struct SeaProbe {
    std::uint32_t x, y;
    std::uint16_t figure;
};
// The generator is taken by value, so the caller's copy stays where it was. The draws have to come
// in the order x, y, species, one per statement; of eight species slots five are 102, two are 101
// and one is 103.
SeaProbe probe_of(Random g, std::uint32_t x0, std::uint32_t y0) {
    SeaProbe p{};
    p.x = x0 + g.below(28);
    p.y = y0 + g.below(28);
    constexpr std::array<std::uint16_t, 8> species = {102, 103, 102, 102, 101, 102, 101, 102};
    p.figure = species[g.next() & 7];
    return p;
}
// Returns the first generator from seed `from` on whose first spot in the block at (56, 56) gets
// the wanted species. The position in the block matters not for the species, just the three draws
// do.
Random sea_draws(std::uint16_t figure, std::uint64_t from = 1) {
    for (std::uint64_t s = from;; ++s) {
        Random g;
        g.seed(s, 2);
        if (probe_of(g, 56, 56).figure == figure) return g;
    }
}

TEST(AmbientSea, AWhaleSwimsAwayFromAShipAlongAMainDirection) {
    AmbientTown town({0, 40, 70}, false);
    tr::Ambient ambient;
    Random g = sea_draws(101);
    const SeaProbe p = probe_of(g, 56, 56);
    ts::Ship ship;
    ship.x = static_cast<std::uint16_t>(p.x + 6);
    ship.y = static_cast<std::uint16_t>(p.y - 2);
    town.world.ships.push_back(ship);
    // The ship blocks are made after the ships are placed and before sea_block, as in each test
    // here that calls sea_block without going through tick.
    ambient.make_ship_blocks(town.world);
    // The spot, the species and the whale's own draw; its way out needs none.
    Random expected = g;
    expected.below(28), expected.below(28), expected.next(), expected.next();
    ambient.sea_block(town.world, town.figures, g, 56, 56, 1000);
    ASSERT_EQ(ambient.creatures.size(), 1u);
    const tr::Ambient::Creature& whale = ambient.creatures[0];
    // The ship is 6 tiles off in +x and just 2 in y, so the whale leaves along -x, which is
    // direction 6. Its velocity is in tiles per millisecond: at 2000 ms a tile, 40000 ms make 20
    // tiles.
    EXPECT_EQ(whale.direction, 6);
    EXPECT_EQ(whale.end - whale.start, 40000u);
    EXPECT_DOUBLE_EQ(whale.x, p.x + 0.5);
    EXPECT_NEAR(whale.vx * 40000, -20.0, 1e-9);
    EXPECT_DOUBLE_EQ(whale.vy, 0.0);
    EXPECT_EQ(g, expected) << "four draws for one whale";
}

TEST(AmbientSea, SpotsNearShipsOrHemmedInAreGivenUp) {
    for (const std::uint16_t figure : {101, 102, 103}) {
        SCOPED_TRACE(figure);
        for (const bool hemmed : {false, true}) {
            AmbientTown town({0, 40, 70}, false);
            tr::Ambient ambient;
            Random g = sea_draws(figure);
            const SeaProbe p = probe_of(g, 56, 56);
            const auto ship_at = [&](std::int32_t dx, std::int32_t dy) {
                ts::Ship ship;
                ship.x = static_cast<std::uint16_t>(static_cast<std::int32_t>(p.x) + dx);
                ship.y = static_cast<std::uint16_t>(static_cast<std::int32_t>(p.y) + dy);
                town.world.ships.push_back(ship);
            };
            // A ship 5 tiles away rules the spot out by itself. One at 6 tiles does not, as the
            // whale above shows, so the hemmed case puts four of them around the spot to close
            // each main direction.
            if (hemmed) {
                ship_at(6, 0), ship_at(-6, 0), ship_at(0, 6), ship_at(0, -6);
            } else {
                ship_at(5, -5);
            }
            ambient.make_ship_blocks(town.world);
            ambient.sea_block(town.world, town.figures, g, 56, 56, 0);
            // Another spot may be tried after the first is given up, so creatures can exist all
            // the same; what must not happen is one at the centre of the first tile.
            for (const tr::Ambient::Creature& c : ambient.creatures) {
                EXPECT_FALSE(c.x == p.x + 0.5 && c.y == p.y + 0.5) << "the first spot was given up";
            }
        }
    }
}

TEST(AmbientSea, DolphinsComeInTwosOrThreesAndNothingOnLand) {
    for (const bool odd : {false, true}) {
        SCOPED_TRACE(odd);
        for (std::uint64_t from = 1;; ++from) {
            Random g = sea_draws(102, from);
            Random probe = g;
            // After the spot and the species come two further draws, and the lowest bit of the
            // sixth decides: odd brings a third dolphin. Seeds are tried until one fits the wanted
            // case.
            probe.below(28), probe.below(28), probe.next(), probe.next(), probe.next();
            if (((probe.next() & 1) != 0) != odd) continue;
            AmbientTown town({0, 40, 70}, false);
            tr::Ambient ambient;
            ambient.make_ship_blocks(town.world);
            ambient.sea_block(town.world, town.figures, g, 56, 56, 0);
            ASSERT_EQ(ambient.creatures.size(), odd ? 3u : 2u);
            for (const tr::Ambient::Creature& c : ambient.creatures) {
                EXPECT_EQ(c.figure, 102);
                EXPECT_EQ(c.vx, 0.0);
                EXPECT_EQ(c.vy, 0.0);
                EXPECT_EQ(c.end, 40000u);
            }
            EXPECT_EQ(ambient.creatures.back().state.anim, 0);
            break;
        }
    }
    // A block all island places nothing.
    AmbientTown town({0, 40, 70}, false);
    tr::Ambient ambient;
    Random g = sea_draws(102);
    ambient.make_ship_blocks(town.world);
    // A block is 28 tiles wide, so this one covers 10 to 37 in both directions and lies wholly on
    // the island, which reaches from 10 to 39.
    ambient.sea_block(town.world, town.figures, g, 10, 10, 0);
    EXPECT_TRUE(ambient.creatures.empty());
}

TEST(AmbientSea, RoundsFollowThePeriod) {
    for (const std::uint32_t period : {0u, 5000u, 60000u}) {
        SCOPED_TRACE(period);
        AmbientTown town({0, 0, 0}, false);
        tr::Ambient ambient(period);
        std::size_t seen = 0;
        town.world.time_ms = 0;
        ambient.tick(town.world, town.table, town.figures);
        for (std::uint64_t t = 1000; t <= 60000; t += 1000) {
            town.world.time_ms = t;
            ambient.tick(town.world, town.table, town.figures);
            // The largest number seen at one tick, not a total, since creatures leave again when
            // their time ends.
            seen = std::max(seen, ambient.creatures.size());
        }
        if (period == 0) {
            EXPECT_EQ(seen, 0u);
        } else if (period == 5000) {
            EXPECT_GE(seen, 10u);
        }
    }
}

TEST(AmbientJugglers, WorkAtBusyMarketsOnly) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> residents;
        std::uint8_t on;
        std::uint8_t rotation;
        bool juggler;
        std::uint8_t direction;
    };
    // Residents count from the third class up, and 60 are needed: 40 + 20 is enough, while 100 +
    // 59 is not because the 100 belong to the second class. A quarter turn of the market moves the
    // direction on by two, from 2 to 4.
    const Case cases[] = {
        {"60 upper residents", {0, 0, 40, 20}, 1, 0, true, 2},
        {"turned a quarter", {0, 0, 60}, 1, 1, true, 4},
        {"59 upper residents", {0, 100, 59}, 1, 0, false, 0},
        {"switched off", {0, 0, 60}, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbientTown town(c.residents, false);
        town.put(kAmbientFair, 5, 7, 0, c.rotation);
        town.world.productions.push_back(ts::Production{0, 5, 7, 1, c.on});
        tr::Ambient ambient;
        ambient.juggler_round(town.world, town.table, town.figures, 3000);
        ASSERT_EQ(ambient.jugglers.size(), c.juggler ? 1u : 0u);
        if (!c.juggler) continue;
        const tr::Ambient::Juggler& j = ambient.jugglers.begin()->second;
        // The key has y in the upper part: 7 × 65536 + 5 = 458757. The animation seed is the hash
        // of the same cell and not a draw, so a market at a given place gets the same start each
        // time.
        EXPECT_EQ(ambient.jugglers.begin()->first, std::uint64_t{7} << 16 | 5);
        EXPECT_EQ(j.state, tr::start_animation(town.figures.types[70], 2, spot_hash(0, 7, 5)));
        town.world.time_ms = 3000;
        ambient.frame(town.world, town.table, town.figures, whole_view());
        ASSERT_EQ(ambient.effects.size(), 1u);
        const tr::EffectFigure& e = ambient.effects[0];
        double x = 0;
        double y = 0;
        tr::building_attach_point(town.world.islands[0], *town.table.by_id(kAmbientFair), 5, 7, c.rotation,
                                  town.figures.types[70], x, y);
        EXPECT_DOUBLE_EQ(e.x, x);
        EXPECT_DOUBLE_EQ(e.y, y);
        // The height is the third component of the flag offset given to figure 70; the other two
        // go into the attach point.
        EXPECT_DOUBLE_EQ(e.height, 0.75);
        EXPECT_EQ(e.sheet, 10);
        EXPECT_EQ(e.direction, c.direction);
        EXPECT_TRUE(e.fixed_frame);
        // Switched off, the juggler leaves at the next round.
        town.world.productions[0].on = 0;
        ambient.juggler_round(town.world, town.table, town.figures, 4000);
        EXPECT_TRUE(ambient.jugglers.empty());
    }
}

TEST(AmbientScenery, EmittersAndTheirSoundsFollowTheCellHashes) {
    AmbientTown town({0, 0, 0}, false);
    // Rows 0 to 4 become trees and rows 5 to 9 beach corners. One tree cell in 25 and one corner
    // in 4 is an emitter on average, chosen by the cell hash and collected row by row, an order
    // that the list and the sounds both have to keep.
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 30; ++x) town.put(y < 5 ? kAmbientWood : kAmbientCorner, x, y);
    std::vector<tr::Ambient::Emitter> expected;
    for (std::uint32_t y = 0; y < 30; ++y) {
        for (std::uint32_t x = 0; x < 30; ++x) {
            const std::uint32_t h = spot_hash(0, y, x);
            const bool tree = y < 5;
            if ((y < 5 && h % 25 == 0) || (y >= 5 && y < 10 && h % 4 == 0))
                expected.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), tree, h});
        }
    }
    ASSERT_FALSE(expected.empty());
    tr::Ambient ambient;
    town.world.time_ms = 0;
    ambient.tick(town.world, town.table, town.figures);
    std::vector<tr::AmbientSound> heard;
    tr::AmbientView view = whole_view();
    for (std::uint64_t t = 100; t <= 64000; t += 100) {
        town.world.time_ms = t;
        // While the speed is 2 no sound is expected, so the sum below skips those frames. The
        // frame at 41100 looks back to 41000 and not to 40000, hence sounds missed in between stay
        // missed.
        view.speed = t > 40000 && t <= 41000 ? 2 : 1;
        ambient.frame(town.world, town.table, town.figures, view);
        if (t == 100) {
            ASSERT_EQ(ambient.emitters.size(), 1u);
            EXPECT_EQ(ambient.emitters[0].emitters, expected);
        }
        for (const tr::AmbientSound& s : ambient.take_sounds()) heard.push_back(s);
    }
    // Each emitter is due once a period, at its own phase; no sound while the
    // game ran at speed 2 nor caught up after it.
    std::vector<tr::AmbientSound> due;
    for (std::uint64_t t = 100; t <= 64000; t += 100) {
        if (t > 40000 && t <= 41000) continue;
        for (const tr::Ambient::Emitter& e : expected) {
            // A sound is due when (t + m) / l grows within the last 100 ms. For a tree with m =
            // 31950 that happens in the very first step, 31950 / 32000 = 0 to 32050 / 32000 = 1,
            // and next at 32100.
            const std::uint64_t l = e.tree ? 32000 : 9000;
            const std::uint64_t m = (e.hash / 256) % l;
            const std::uint64_t k = (t + m) / l;
            if ((t - 100 + m) / l == k) continue;
            // The stream is keyed by the emitter's hash and the period number, so what is heard
            // does not depend on how often frames are drawn. Trees pick one of six variants; a
            // beach stays silent when its draw is odd.
            Random r = ambient.stream(3, e.hash, k, 0);
            tr::AmbientSound s;
            s.x = 10 + e.x + 0.5;
            s.y = 10 + e.y + 0.5;
            if (e.tree) {
                s.variant = static_cast<std::uint8_t>(r.below(6));
            } else if ((r.next() & 1) != 0) {
                continue;
            } else {
                s.kind = 1;
            }
            due.push_back(s);
        }
    }
    EXPECT_EQ(heard, due);
}

TEST(AmbientDeterminism, EqualWorldsGiveEqualLife) {
    // Each call builds its own town and its own Ambient, so nothing can carry over from the first
    // run. The juggler has no entry of its own in the tuple and is covered through effects, which
    // frame fills.
    const auto life = [] {
        AmbientTown town;
        town.put(kAmbientFair, 27, 13);
        town.world.productions.push_back(ts::Production{0, 27, 13, 1, 1});
        tr::Ambient ambient(5000);
        ambient_run(town, ambient, 120000, 50);
        ambient.frame(town.world, town.table, town.figures, whole_view());
        return std::make_tuple(ambient.walkers, ambient.creatures, ambient.walker_figures, ambient.effects);
    };
    EXPECT_EQ(life(), life());
}

}  // namespace
