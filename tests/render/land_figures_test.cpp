/*
 * Checks how people and carts on land are placed, animated, hidden and cropped for drawing, on a
 * small world whose ground changes from column to column. Ground supplies the tables and the
 * world; tests put walkers into a ts::Logistics or carts into world.ships, update the figure lists
 * and read the instances that come out. For motion between ticks the order is capture, then change
 * or tick the game, then update with a fraction. The lists keep animation state from one update to
 * the next, so the sequence of updates inside a test matters. The last test follows the same path
 * as far as the draw commands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "assets/figure_table.h"
#include "render/animation.h"
#include "render/cart_figures.h"
#include "render/figure_placement.h"
#include "render/ship_trail.h"
#include "render/walker_figures.h"
#include "render/world_draw_list.h"
#include "sim/logistics/logistics.h"
#include "sim/rules.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/render/figure_anim.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

// Ground types, one per column of the island's first row.
constexpr std::uint32_t kRoad = 20001;       // road, pace 64 (a Wegspeed of 200)
constexpr std::uint32_t kCorner = 20002;     // river corner, Posoffs 30
constexpr std::uint32_t kForest = 20003;     // forest: walkers hide
constexpr std::uint32_t kCocoa = 20004;      // ripe crop of ware 51
constexpr std::uint32_t kGrowing = 20005;    // growing field; the next record is ripe ware 45
constexpr std::uint32_t kRipeGrain = 20006;  // ripe crop of ware 45
constexpr std::uint32_t kPier = 20007;       // pier, Posoffs 5
constexpr std::uint32_t kShop = 20008;       // workshop: figures inside are hidden
constexpr std::uint32_t kQuarry = 20009;     // quarry
constexpr std::uint32_t kBeach = 20010;      // beach

// Builds 1 × 1 types, so that one column of the island's row is one kind of ground. Fields that
// add does not set keep their defaults.
ta::BuildingTable ground_table() {
    fx::TableBuilder b;
    const auto add = [&b](std::uint32_t id, std::int32_t kind, std::int32_t production, std::uint8_t ware,
                          std::int32_t pos) {
        ta::BuildingType t;
        t.id = id;
        t.size_x = 1;
        t.size_y = 1;
        t.kind = kind;
        t.production_kind = production;
        t.ware = ware;
        t.pos_offset = pos;
        return t;
    };
    ta::BuildingType road = add(kRoad, 1, 0, 0, 0);
    // Twice the pace of 32 that applies where there is no building, so a cart on the road animates
    // at half speed: 100 ms of game time advance it by 50 ms.
    road.walk_speed = {64, 64, 64, 64};
    b.add(road);
    b.add(add(kCorner, 17, 0, 0, 30));
    b.add(add(kForest, 10, 0, 0, 0));
    b.add(add(kCocoa, 14, 9, 51, 0));
    // This record and the next must stay neighbours. A growing field has ware 0 itself, and the
    // cut of 55 expected on it comes from ware 45 of the record after it. kRipeGrain is not laid
    // on the island; it is in the table for that lookup.
    b.add(add(kGrowing, 14, 10, 0, 0));
    b.add(add(kRipeGrain, 14, 9, 45, 0));
    b.add(add(kPier, 30, 0, 0, 5));
    b.add(add(kShop, 14, 3, 0, 0));
    b.add(add(kQuarry, 14, 11, 0, 0));
    b.add(add(kBeach, 23, 0, 0, 0));
    return b.table;
}

constexpr std::uint16_t kCarrier = 10;  // walking 0, working 1
constexpr std::uint16_t kPlain = 12;    // walking only
constexpr std::uint16_t kCart = 37;     // driving 0, standing 1, sinking 3

// The index in types is the figure number and the index in anims is the animation number. With 40
// entries, 39 is a valid index that nobody marks as present, which the test of undefined figures
// relies on.
ta::FigureTable walker_figures() {
    ta::FigureTable t;
    t.types.resize(40);
    t.types[kCarrier].present = true;
    t.types[kCarrier].anims = {tavro_test::render::figure_anim(8, 100),
                               tavro_test::render::figure_anim(6, 70)};
    t.types[kPlain].present = true;
    t.types[kPlain].anims = {tavro_test::render::figure_anim(8, 100)};
    t.types[kCart].present = true;
    // The empty entry at index 2 holds the place that keeps the sinking animation at index 3.
    t.types[kCart].anims = {tavro_test::render::figure_anim(8, 100),
                            tavro_test::render::figure_anim(4, 100),
                            {},
                            tavro_test::render::figure_anim(6, 50)};
    return t;
}

// A 30 × 30 world; the island at (2, 2) has the ground types along its first
// row, grass elsewhere.
struct Ground {
    ta::BuildingTable table = ground_table();
    ta::FigureTable figures = walker_figures();
    ts::World world{30, 30};
    Ground() {
        ts::WorldIsland island = fx::make_island(1, 2, 2, 12, 12);
        // The order here fixes the column numbers used by Ground::at and by the walkers' x: kRoad
        // is 0, kCorner 1, kPier 5, kBeach 8. Columns 9 to 11 of this row stay unloaded and serve
        // as land without a building.
        const std::uint32_t row[] = {kRoad, kCorner, kForest, kCocoa, kGrowing,
                                     kPier, kShop,   kQuarry, kBeach};
        for (std::uint32_t i = 0; i < std::size(row); ++i) {
            // The 7 is the growth stage. It is given to each column, but the expectations depend
            // on it only for the growing field.
            EXPECT_TRUE(
                island.map
                    .load(*table.by_id(row[i]), static_cast<std::int32_t>(i), 0, 0, 7, 255, 255, true, 0)
                    .ok());
        }
        // Rows 1 to 11 are all kRoad, so walkers placed there are visible and a carrier is drawn
        // at the road's height of 0.56.
        for (std::int32_t x = 0; x < 12; ++x) {
            for (std::int32_t y = 1; y < 12; ++y)
                EXPECT_TRUE(island.map.load(*table.by_id(kRoad), x, y, 0, 0, 255, 255, true, 0).ok());
        }
        EXPECT_TRUE(world.add_island(std::move(island), &table).ok());
    }
    // The world position of a cell of the first row.
    static double at(std::uint32_t column) { return 2 + column + 0.5; }
};

TEST(Placement, LiftCropAndVisibilityByGround) {
    Ground g;
    struct Case {
        const char* name;
        double x, y;
        double lift, soldier_lift;
        std::uint16_t cut;
        bool walkers;
    };
    const double y = 2.5;
    // The lift is Posoffs × 0.028: 0.84 on the river corner and 0.14 on the pier. A soldier gets
    // 0.56 on the pier instead, but the same as anyone else on the corner and on the road. Stage 7
    // gives the field the same cut as stage 4. Positions on the sea, outside the world, negative
    // or not a number must give zeros and false, so the lookups have to reject them before they
    // index a cell.
    const Case cases[] = {
        {"road", Ground::at(0), y, 0.0, 0.0, 0, true},
        {"river corner", Ground::at(1), y, 30 * 0.028, 30 * 0.028, 0, true},
        {"forest", Ground::at(2), y, 0.0, 0.0, 256, false},
        {"cocoa", Ground::at(3), y, 0.0, 0.0, 145, false},
        {"growing grain at stage 7", Ground::at(4), y, 0.0, 0.0, 55, false},
        {"pier", Ground::at(5), y, 5 * 0.028, 0.56, 0, true},
        {"inside a workshop", Ground::at(6), y, 0.0, 0.0, 256, false},
        {"quarry", Ground::at(7), y, 0.0, 0.0, 0, false},
        {"beach", Ground::at(8), y, 0.0, 0.0, 0, false},
        {"no building", Ground::at(9), y, 0.0, 0.0, 0, false},
        {"sea", 1.5, 1.5, 0.0, 0.0, 0, false},
        {"negative", -0.5, 3.0, 0.0, 0.0, 0, false},
        {"outside the world", 31.0, 3.0, 0.0, 0.0, 0, false},
        {"not a number", std::nan(""), 3.0, 0.0, 0.0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(tr::spawn_height(g.world, g.table, c.x, c.y, false), c.lift);
        EXPECT_DOUBLE_EQ(tr::spawn_height(g.world, g.table, c.x, c.y, true), c.soldier_lift);
        EXPECT_EQ(tr::crop_cut(g.world, g.table, c.x, c.y), c.cut);
        EXPECT_EQ(tr::walker_visible_at(g.world, g.table, c.x, c.y), c.walkers);
    }
    // No building type means hidden, which agrees with the empty land and sea cases above.
    EXPECT_FALSE(tr::walker_visible_on(nullptr));
}

TEST(Placement, GrowingCutsByWareAndStage) {
    // clang-format off
    const struct { std::uint8_t ware, stage; std::uint16_t cut; } cases[] = {
        {45, 0, 0}, {45, 3, 45}, {45, 4, 55}, {45, 9, 55}, {48, 2, 40}, {48, 4, 80}, {49, 0, 55},
        {51, 1, 145}, {52, 4, 0}, {53, 4, 256}, {44, 4, 0}, {54, 4, 0}, {0, 0, 0},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(tr::growing_cut(c.ware, c.stage), c.cut) << int(c.ware) << " " << int(c.stage);
}

// The position is in tiles of the island, so x = 3 is drawn at world x 2 + 3 + 0.5 = 5.5. Island 0
// is the index of the only island. At ground 32 animations run at game time; a smaller value makes
// them faster. The walker has no path until a test calls walking.
ts::Walker walker(ts::WalkerKind kind, std::uint16_t figure, std::uint16_t x, std::uint16_t y) {
    ts::Walker w;
    w.kind = kind;
    w.island = 0;
    w.figure = figure;
    w.pos = ts::TilePos{x, y};
    w.ground = 32;
    w.speed = 3000;
    w.direction = 2;
    return w;
}

// Puts a walker between (x, y) and the next tile east, `share` of the way.
void walking(ts::Walker& w, std::uint16_t x, std::uint16_t y, double share) {
    // Progress is counted in 65536ths of a step, so a share of 0.25 becomes 16384 and the walker
    // is drawn a quarter tile east of its tile's centre. Step 0 selects the single path entry, and
    // x + 1 must still lie on the 12 tiles of the island.
    w.pos = ts::TilePos{x, y};
    w.path = {ts::TilePos{static_cast<std::uint16_t>(x + 1), y}};
    w.step = 0;
    w.step_length = 65536;
    w.progress = static_cast<std::uint32_t>(share * 65536);
}

// logistics is initialised from members of g, so g must stay declared before it. The list carries
// its slots from one update to the next within a test, while each test gets a new fixture.
struct Walkers : testing::Test {
    Ground g;
    ts::Logistics logistics{g.world, g.table, g.figures, nullptr};
    tr::WalkerFigures list;

    // ms is the game time the animations advance by; fraction is the place between the captured
    // and the present position. The default of 1.0 draws walkers where they are now.
    void update(std::uint32_t ms, double fraction = 1.0) {
        list.update(logistics, g.world, g.table, g.figures, ms, fraction);
    }
};

TEST_F(Walkers, BetweenTicksTheyLieOnTheLineFromCaptureToPresent) {
    ts::Walker w = walker(ts::WalkerKind::carrier, kCarrier, 3, 4);
    walking(w, 3, 4, 0.25);
    const ts::Handle a = logistics.walkers.add(w);
    ts::Walker jumper = walker(ts::WalkerKind::carrier, kCarrier, 1, 6);
    const ts::Handle b = logistics.walkers.add(jumper);
    ts::Walker runner = walker(ts::WalkerKind::carrier, kCarrier, 1, 8);
    const ts::Handle c = logistics.walkers.add(runner);
    // The capture has to come before the walkers are changed, since it records the start of the
    // line they are drawn on. Its keys join index and generation, so a reused index does not match
    // the walker that had it before.
    list.capture(logistics, g.world);
    ASSERT_EQ(list.trail.points.size(), 3u);
    EXPECT_EQ(list.trail.points[1].key, tr::WalkerFigures::key(b.index, b.generation));

    // One tick: the first walks on, the second jumps 2.5 tiles, the third
    // walks two tiles, and a fourth is sent out.
    walking(*logistics.walkers.find(a), 3, 4, 0.75);
    walking(*logistics.walkers.find(b), 3, 6, 0.5);  // 1.5 → 4: 2.5 tiles
    // Two tiles are still drawn as a walk while 2.5 are taken as a jump, so these two walkers
    // bracket the limit from both sides.
    logistics.walkers.find(c)->pos = ts::TilePos{3, 8};
    logistics.walkers.add(walker(ts::WalkerKind::carrier, kCarrier, 5, 5));

    const double before_x = 2 + 3 + 0.5 + 0.25, after_x = 2 + 3 + 0.5 + 0.75;
    for (const double f : {0.0, 0.25, 0.999, 1.5, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(f);
        update(0, f);
        ASSERT_EQ(list.instances.size(), 4u);
        // The first walker goes from 5.75 to 6.25, so a fraction of 0.25 puts it at 5.875.
        // Fractions outside 0 to 1 are held at the nearer end. Not-a-number counts as 0 and needs
        // its own branch, because clamp would hand it back unchanged.
        const double k = std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
        EXPECT_EQ(list.instances[0].x, before_x + (after_x - before_x) * k);
        EXPECT_EQ(list.instances[0].y, 2 + 4.5);
        EXPECT_EQ(list.instances[1].x, 2 + 3.5 + 0.5);  // the jump: where it is
        EXPECT_EQ(list.instances[2].x, 2 + 1.5 + (2.0) * k);
        EXPECT_EQ(list.instances[3].x, 2 + 5.5);  // launched after the capture
    }
}

TEST_F(Walkers, AnimationsRunByPaceOrGameTimeAndRestartForANewWalker) {
    ts::Walker w = walker(ts::WalkerKind::carrier, kCarrier, 3, 4);
    walking(w, 3, 4, 0.5);
    w.ground = 16;  // twice as fast: animations at double time
    const ts::Handle h = logistics.walkers.add(w);
    update(0);
    ASSERT_EQ(list.slots.size(), 1u);
    const tr::AnimState start = list.slots[0].state;
    EXPECT_EQ(start, tr::start_animation(g.figures.types[kCarrier], 0, h.generation + 0));
    update(0);
    EXPECT_EQ(list.slots[0].state, start);  // paused: nothing moves
    update(45);
    tr::AnimState want = start;
    // 45 ms at ground 16, measured against the plain pace of 32, make 45 × 32 / 16 = 90 ms of
    // animation.
    tr::advance_animation(want, g.figures.types[kCarrier], 90);
    EXPECT_EQ(list.slots[0].state, want);

    // Working asks for animation 1: it starts at frame 0.
    logistics.walkers.find(h)->step_length = 0;
    logistics.walkers.find(h)->wait_ms = 500;
    // The update that switches animation spends none of its 30 ms on the new one, so elapsed is
    // still 0 here. The next update adds 30, not the 60 that ground 16 would give a walking
    // figure.
    update(30);
    EXPECT_EQ(list.slots[0].state.anim, 1);
    EXPECT_EQ(list.slots[0].state.frame, 0);
    EXPECT_EQ(list.slots[0].state.elapsed, 0u);
    update(30);
    EXPECT_EQ(list.slots[0].state.elapsed, 30u);  // plain game time while working
    // Copied now because slot 0 is about to be taken over by another walker.
    const double lift = list.slots[0].height;

    // The slot goes to a new walker on a river corner: fresh animation and lift.
    logistics.walkers.remove(h);
    ts::Walker next = walker(ts::WalkerKind::carrier, kCarrier, 1, 0);
    next.wait_ms = 500;
    const ts::Handle h2 = logistics.walkers.add(next);
    // The checks below read slots[0], so they only test the takeover if the new walker really got
    // the old index. Its state must come from its own generation and not from the 30 ms the former
    // walker had run up.
    ASSERT_EQ(h2.index, h.index);
    update(0);
    EXPECT_EQ(list.slots[0].generation, h2.generation);
    EXPECT_EQ(list.slots[0].state, tr::start_animation(g.figures.types[kCarrier], 1, h2.generation + 0));
    EXPECT_DOUBLE_EQ(lift, 0.56);  // a carrier on a road stands at ground height
    EXPECT_DOUBLE_EQ(list.slots[0].height, 30 * 0.028);
    EXPECT_DOUBLE_EQ(list.instances[0].height, 30 * 0.028);
}

// kPlain has no animation 1 to change to, so while wait_ms is set animation 0 runs on by game
// time. With neither a step nor a wait the state must freeze.
TEST_F(Walkers, AWalkerWithoutAWorkAnimationKeepsItsOwnWhenItStops) {
    ts::Walker w = walker(ts::WalkerKind::carrier, kPlain, 3, 4);
    walking(w, 3, 4, 0.5);
    const ts::Handle h = logistics.walkers.add(w);
    update(0);
    const tr::AnimState start = list.slots[0].state;
    logistics.walkers.find(h)->step_length = 0;
    logistics.walkers.find(h)->wait_ms = 500;
    update(40);
    tr::AnimState want = start;
    tr::advance_animation(want, g.figures.types[kPlain], 40);
    EXPECT_EQ(list.slots[0].state, want);
    logistics.walkers.find(h)->wait_ms = 0;  // standing: keeps its frame
    update(40);
    EXPECT_EQ(list.slots[0].state, want);
}

TEST_F(Walkers, KindsDecideVisibilityIslandAndCrop) {
    struct Case {
        const char* name;
        ts::WalkerKind kind;
        std::uint16_t column;
        std::uint32_t wait_ms;
        bool drawn;
        std::uint16_t island;
        std::uint16_t cut;
        double lift;
    };
    // Farmer, grazer, deer and hunter are drawn on ground where walker_visible_at says false,
    // while carrier and doctor vanish in the forest. A carrier is lifted to 0.56 on a road
    // although spawn_height gives 0 there; firefighter and robber stay at 0. A robber is drawn
    // only while not waiting, and a deer belongs to no island, hence 0xFFFF.
    const Case cases[] = {
        {"carrier on a road", ts::WalkerKind::carrier, 0, 0, true, 0, 0, 0.56},
        {"carrier in the forest", ts::WalkerKind::carrier, 2, 0, false, 0, 0, 0},
        {"cart on the river corner", ts::WalkerKind::cart, 1, 0, true, 0, 0, 30 * 0.028},
        {"farmer in cocoa", ts::WalkerKind::farmer, 3, 0, true, 0, 145, 0},
        {"grazer in a growing field", ts::WalkerKind::grazer, 4, 0, true, 0, 55, 0},
        {"fisher on a pier", ts::WalkerKind::fisher, 5, 0, true, 0, 0, 0},
        {"deer in cocoa", ts::WalkerKind::deer, 3, 0, true, 0xFFFF, 145, 0},
        {"hunter in the forest", ts::WalkerKind::hunter, 2, 0, true, 0, 256, 0},
        {"doctor in the forest", ts::WalkerKind::doctor, 2, 0, false, 0, 0, 0},
        {"firefighter on a road", ts::WalkerKind::firefighter, 0, 0, true, 0, 0, 0},
        {"robber on a road", ts::WalkerKind::robber, 0, 0, true, 0, 0, 0},
        {"robber at work", ts::WalkerKind::robber, 0, 100, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A world and a figure list for each case keep earlier walkers out, so instance 0 can only
        // be the walker under test.
        Ground g2;
        ts::Logistics l(g2.world, g2.table, g2.figures, nullptr);
        ts::Walker w = walker(c.kind, kCarrier, c.column, 0);
        w.wait_ms = c.wait_ms;
        l.walkers.add(w);
        tr::WalkerFigures figures;
        figures.update(l, g2.world, g2.table, g2.figures, 10, 1.0);
        ASSERT_EQ(figures.instances.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        const tr::FigureInstance& f = figures.instances[0];
        EXPECT_EQ(f.island, c.island);
        EXPECT_EQ(f.crop_cut, c.cut);
        EXPECT_DOUBLE_EQ(f.height, c.lift);
        EXPECT_EQ(f.owner, 255);
        EXPECT_FALSE(f.has_sheet);
        EXPECT_EQ(f.direction, 2);
    }
}

TEST_F(Walkers, UndefinedFiguresAndIslandsAreSkippedAndClearForgetsAll) {
    logistics.walkers.add(walker(ts::WalkerKind::carrier, 39, 0, 0));  // undefined figure
    ts::Walker lost = walker(ts::WalkerKind::carrier, kCarrier, 0, 0);
    // The world holds one island, so index 4 is out of range and must be checked before the island
    // is looked up.
    lost.island = 4;
    logistics.walkers.add(lost);
    logistics.walkers.add(walker(ts::WalkerKind::carrier, kCarrier, 0, 1));
    list.capture(logistics, g.world);
    // Capture needs only a place, so the walker with the undefined figure is recorded here and
    // left out later, by update.
    EXPECT_EQ(list.trail.points.size(), 2u);  // the lost one has no place
    update(10, 0.5);
    EXPECT_EQ(list.instances.size(), 1u);
    // Slots are kept by walker index while instances are packed: the third walker is slots[2] but
    // the only entry in instances.
    EXPECT_FALSE(list.slots[0].valid);
    EXPECT_TRUE(list.slots[2].valid);

    list.clear();
    EXPECT_TRUE(list.slots.empty());
    EXPECT_TRUE(list.instances.empty());
    EXPECT_TRUE(list.trail.points.empty());
    EXPECT_EQ(list.trail.fraction, 1.0);
}

TEST_F(Walkers, EqualInputsGiveEqualInstances) {
    for (std::uint16_t i = 0; i < 10; ++i) {
        ts::Walker w =
            walker(static_cast<ts::WalkerKind>(i % 10), kCarrier, i, static_cast<std::uint16_t>(1 + i));
        walking(w, i, static_cast<std::uint16_t>(1 + i), 0.1 * i);
        logistics.walkers.add(w);
    }
    tr::WalkerFigures other;
    // Several rounds are run because slots and trail carry state forward, so a difference could
    // appear after a first update that agrees.
    for (int round = 0; round < 3; ++round) {
        list.capture(logistics, g.world);
        other.capture(logistics, g.world);
        update(33, 0.4);
        other.update(logistics, g.world, g.table, g.figures, 33, 0.4);
        ASSERT_EQ(list.instances, other.instances);
    }
}

// Takes a world position, unlike walker, which takes island tiles. It is stored in 4096ths of a
// tile, so 2.5 becomes 10240. Activity 1 means driving and 0 standing.
ts::Ship cart(std::uint32_t id, double x, double y) {
    ts::Ship s;
    s.id = id;
    s.figure = kCart;
    s.fine_x = static_cast<std::int32_t>(x * 4096);
    s.fine_y = static_cast<std::int32_t>(y * 4096);
    s.activity = 1;
    s.direction = 5;
    return s;
}

TEST(Carts, PaceOfTheGroundSinkingAndHiddenCarts) {
    Ground g;
    tr::ShipTrail trail;
    tr::CartFigures carts;
    g.world.ships = {cart(1, Ground::at(0), 2.5), cart(2, 1.5, 1.5), cart(3, Ground::at(2), 2.5)};
    carts.update(g.world, g.table, g.figures, trail, 0);
    ASSERT_EQ(carts.instances.size(), 1u);  // the one on the sea and the one in the forest are hidden
    EXPECT_EQ(carts.ids[0], 1u);
    ASSERT_NE(carts.find(1), nullptr);
    EXPECT_EQ(carts.find(3), nullptr);
    EXPECT_EQ(carts.find(9), nullptr);
    const tr::FigureInstance& f = *carts.find(1);
    EXPECT_EQ(f.sheet, 3);
    EXPECT_TRUE(f.has_sheet);
    EXPECT_EQ(f.island, 0);
    EXPECT_DOUBLE_EQ(f.height, 0.56);
    EXPECT_EQ(f.direction, 5);
    // Hidden carts keep their entry and their animation goes on, as cart 2 shows below. Only drawn
    // carts have an instance, so find gives null for a hidden cart just as for an unknown id.
    EXPECT_EQ(carts.carts.size(), 3u);

    const ta::FigureType& type = g.figures.types[kCart];
    // The starting state is seeded from the cart's id, so these expectations must use the same
    // product as CartFigures does.
    tr::AnimState on_road = tr::start_animation(type, 0, 1u * 0x9E3779B1u);
    tr::AnimState at_sea = tr::start_animation(type, 0, 2u * 0x9E3779B1u);
    EXPECT_EQ(carts.carts[1].state, on_road);
    carts.update(g.world, g.table, g.figures, trail, 100);
    tr::advance_animation(on_road, type, 50);  // pace 64: half the game time
    tr::advance_animation(at_sea, type, 100);  // no building: pace 32
    EXPECT_EQ(carts.carts[1].state, on_road);
    EXPECT_EQ(carts.carts[2].state, at_sea);

    // Standing: animation 1, then kept.
    g.world.ships[0].activity = 0;
    carts.update(g.world, g.table, g.figures, trail, 100);
    const tr::AnimState standing = carts.carts[1].state;
    EXPECT_EQ(standing.anim, 1);
    carts.update(g.world, g.table, g.figures, trail, 100);
    EXPECT_EQ(carts.carts[1].state, standing);

    // Sunk: animation 3 from frame 0, on game time.
    g.world.ships[0].sunk = true;
    // As with walkers, the switch itself uses none of the 100 ms. The 20 ms that follow count in
    // full, although a cart driving on this road would advance by only 10.
    carts.update(g.world, g.table, g.figures, trail, 100);
    EXPECT_EQ(carts.carts[1].state.anim, 3);
    EXPECT_EQ(carts.carts[1].state.frame, 0);
    EXPECT_EQ(carts.carts[1].state.elapsed, 0u);
    carts.update(g.world, g.table, g.figures, trail, 20);
    EXPECT_EQ(carts.carts[1].state.elapsed, 20u);
    // Without a sinking animation a sunk cart is dropped with its entry.
    g.figures.types[kCart].anims.resize(2);
    carts.update(g.world, g.table, g.figures, trail, 20);
    EXPECT_EQ(carts.find(1), nullptr);
    EXPECT_EQ(carts.carts.count(1), 0u);
}

TEST(Carts, GlideThroughTheShipTrail) {
    Ground g;
    tr::ShipTrail trail;
    tr::CartFigures carts;
    g.world.ships = {cart(1, 3.5, 4.5)};
    // The trail must see the cart at 3.5 before it is moved to 4.5; a fraction of 0.25 then draws
    // it at 3.75. Both ends lie on road, so the cart is not hidden on the way.
    trail.capture(g.world);
    g.world.ships[0] = cart(1, 4.5, 4.5);
    for (const double f : {0.0, 0.25, 0.999, 1.5, -1.0}) {
        trail.trail.fraction = f;
        carts.update(g.world, g.table, g.figures, trail, 0);
        ASSERT_EQ(carts.instances.size(), 1u);
        EXPECT_EQ(carts.instances[0].x, 3.5 + std::clamp(f, 0.0, 1.0)) << f;
    }
}

}  // namespace

namespace {

// Two equal games, one drawn and one not: the drawn one's figure lists and
// draw lists equal the other's when it is drawn too, and capturing, updating
// and drawing leave the game's state hash where the undrawn game has it.
TEST(FigureDeterminism, DrawingLeavesTheGameAloneAndEqualGamesDrawAlike) {
    Ground a, b;
    // Both sets of lists below are made from the game called drawn. The game called plain is only
    // ticked and supplies the hash to compare with.
    ts::Simulation drawn(a.world, a.table, a.figures, ts::Rules{});
    ts::Simulation plain(b.world, b.table, b.figures, ts::Rules{});
    for (ts::Simulation* sim : {&drawn, &plain}) {
        for (std::uint16_t i = 0; i < 6; ++i) {
            ts::Walker w =
                walker(static_cast<ts::WalkerKind>(i), kCarrier, i, static_cast<std::uint16_t>(2 + i));
            walking(w, i, static_cast<std::uint16_t>(2 + i), 0.2 * i);
            sim->logistics.walkers.add(w);
        }
    }
    a.world.ships = {cart(4, Ground::at(0), 2.5)};
    b.world.ships = a.world.ships;
    // The games must agree before anything is drawn, or a later difference in the hashes would
    // prove nothing.
    ASSERT_EQ(drawn.state_hash(), plain.state_hash());

    // Every sprite 8 × 12.
    tr::SpriteAtlas atlas;
    atlas.rects.assign(64, tr::AtlasRect{0, 0, 0, 8, 12});
    struct Lists {
        tr::WalkerFigures walkers;
        tr::CartFigures carts;
        tr::ShipTrail trail;
        std::vector<tr::DrawCommand> commands;
    } first, second;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        for (Lists* l : {&first, &second}) {
            // Captured before the tick and drawn after it, so that a fraction of 0.3 lies between
            // two real states of the game.
            l->trail.capture(a.world);
            l->walkers.capture(drawn.logistics, a.world);
        }
        drawn.tick();
        plain.tick();
        for (Lists* l : {&first, &second}) {
            // Carts read their fraction from the trail, while walkers get theirs as an argument,
            // so both have to be given the same 0.3.
            l->trail.trail.fraction = 0.3;
            l->walkers.update(drawn.logistics, a.world, a.table, a.figures, 40, 0.3);
            l->carts.update(a.world, a.table, a.figures, l->trail, 40);
            tr::WorldLayers layers(tr::SpriteExtent{64, 64});
            layers.figures = &a.figures;
            layers.atlas = &atlas;
            // Sheets 0 and 3, the latter used by the carts, both start at 0 and share the 64 equal
            // rectangles.
            layers.sheet_base[0] = 0;
            layers.sheet_base[3] = 0;
            // The layers hold pointers into l, so its lists must be updated before the draw list
            // is built and must outlive that call.
            layers.ship_trail = &l->trail;
            layers.land_figures = {&l->walkers.instances, &l->carts.instances};
            const tr::AnimationClock clock(a.table);
            tr::WorldView view;
            tr::build_world_draw_list(a.world, a.table, clock, view, tr::Viewport{0, 0, 1200, 800}, layers,
                                      l->commands);
        }
        EXPECT_EQ(first.walkers.instances, second.walkers.instances);
        EXPECT_EQ(first.carts.instances, second.carts.instances);
        // This has to stop the test on a mismatch: memcmp takes its length from the first list and
        // would read past a shorter second one.
        ASSERT_EQ(first.commands.size(), second.commands.size());
        EXPECT_EQ(0, std::memcmp(first.commands.data(), second.commands.data(),
                                 first.commands.size() * sizeof(tr::DrawCommand)));
        // Two empty lists would also compare equal, so at least one walker must have been drawn.
        EXPECT_FALSE(first.walkers.instances.empty());
        EXPECT_EQ(drawn.state_hash(), plain.state_hash());
    }
}

}  // namespace
