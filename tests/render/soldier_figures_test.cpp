/*
 * Checks how soldiers, animals and plain land figures turn into lists of drawable instances with
 * animation states. Field builds a small world with its tables; a test adds soldiers, calls sync
 * and looks the results up by soldier id. advance moves the animations on, capture stores
 * positions to draw between, and reset starts over. Expected states come from start_animation and
 * advance_animation themselves, so the tests check which animation and seed the lists choose
 * rather than the stepping.
 */
#include "render/soldier_figures.h"

#include <gtest/gtest.h>

#include <limits>

#include "assets/figure_table.h"
#include "render/figure_placement.h"
#include "sim/world/world.h"
#include "tests/render/figure_anim.h"
#include "tests/sim/world_fixture.h"

namespace soldier_figures_test {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

constexpr std::uint32_t kShoreRuin = 21001;  // Kind 29
constexpr std::uint32_t kRaised = 21002;     // Posoffs 10
constexpr std::uint32_t kBare = 21003;       // grass: Kind 11

constexpr std::uint16_t kMusket = 20;  // walk, stand, shoot, fall
constexpr std::uint16_t kRider = 21;   // walking only
// Lies within the table's 30 entries but is never marked present, unlike figure 4000 further down,
// which lies beyond them.
constexpr std::uint16_t kUndefined = 22;
constexpr std::uint16_t kDeer = 23;  // grazing 0, walking 1
constexpr std::uint16_t kBird = 24;  // no animation 1

// The position in anims is the pose a soldier asks for: kMusket answers 0 to 3, kDeer 0 and 1,
// kRider and kBird only 0. Asking for more tests the fallback to animation 0.
ta::FigureTable soldier_table() {
    ta::FigureTable t;
    t.types.resize(30);
    t.types[kMusket].present = true;
    t.types[kMusket].anims = {tavro_test::render::figure_anim(8, 100),
                              tavro_test::render::figure_anim(6, 150), tavro_test::render::figure_anim(5, 80),
                              tavro_test::render::figure_anim(4, 120)};
    t.types[kRider].present = true;
    t.types[kRider].anims = {tavro_test::render::figure_anim(8, 100)};
    t.types[kDeer].present = true;
    t.types[kDeer].anims = {tavro_test::render::figure_anim(6, 90), tavro_test::render::figure_anim(8, 110)};
    t.types[kBird].present = true;
    t.types[kBird].anims = {tavro_test::render::figure_anim(3, 200)};
    return t;
}

// The shore ruin has a pos_offset of 0 and the raised square another kind, so a test can tell a
// lift by kind from a lift by offset.
ta::BuildingTable ground() {
    fx::TableBuilder b;
    const auto type = [](std::uint32_t id, std::int32_t kind, std::int32_t pos) {
        ta::BuildingType t;
        t.id = id;
        t.size_x = 1;
        t.size_y = 1;
        t.kind = kind;
        t.pos_offset = pos;
        return t;
    };
    b.add(type(kShoreRuin, 29, 0));
    b.add(type(kRaised, 13, 10));
    b.add(type(kBare, 11, 0));
    return b.table;
}

// A 40 × 40 world with an island of grass at (4, 4); its cell (0, 0) is a
// shore ruin and (1, 0) a square raised by Posoffs 10.
struct Field : testing::Test {
    ta::BuildingTable buildings = ground();
    ta::FigureTable figures = soldier_table();
    ts::World world{40, 40};
    tr::SoldierFigures list;
    // A billion tiles each way, so nobody falls asleep unless a test passes a box of its own.
    static constexpr tr::TileBox kEverywhere{-1e9, -1e9, 1e9, 1e9};

    Field() {
        ts::WorldIsland island = fx::make_island(1, 4, 4, 10, 10, buildings.by_id(kBare));
        EXPECT_TRUE(island.map.load(*buildings.by_id(kShoreRuin), 0, 0, 0, 0, 255, 255, true, 0).ok());
        EXPECT_TRUE(island.map.load(*buildings.by_id(kRaised), 1, 0, 0, 0, 255, 255, true, 0).ok());
        // The world is given the table by address; buildings is declared before world and so
        // outlives it.
        EXPECT_TRUE(world.add_island(std::move(island), &buildings).ok());
    }

    // The reference points into world.soldiers and may not survive another add, so change the
    // soldier before adding the next.
    ts::Soldier& add(std::uint32_t id, double x, double y, std::uint16_t figure = kMusket,
                     std::uint8_t pose = 0) {
        ts::Soldier s;
        s.id = id;
        // Positions are fixed point with 4096 units to a tile: 6.25 becomes 25600. The tests use
        // fractions that are exact in binary, which lets them compare the results without a
        // tolerance.
        s.x = static_cast<std::int32_t>(x * 4096);
        s.y = static_cast<std::int32_t>(y * 4096);
        s.figure = figure;
        s.owner = 1;
        s.facing = 3;
        s.pose = pose;
        s.island = 0;
        world.add_soldier(s);
        return world.soldiers.back();
    }
    void sync(double fraction = 1.0, tr::TileBox box = kEverywhere) {
        list.sync(world, buildings, figures, fraction, box);
    }
    // A missing id is reported by the expectation first; at() then checks the index instead of
    // reading past the end.
    const tr::FigureInstance& of(std::uint32_t id) const {
        const std::uint32_t index = tr::SoldierFigures::lookup(list.entries, id);
        EXPECT_NE(index, tr::SoldierFigures::kNone);
        return list.instances.at(index);
    }
    // states runs parallel to instances, so the same index serves both.
    const tr::AnimState& state_of(std::uint32_t id) const {
        return list.states.at(tr::SoldierFigures::lookup(list.entries, id));
    }
    // The state a figure has when its animation has just begun. For soldiers the seed is their id,
    // which makes the expected state repeatable. The figure indexes the table directly and must be
    // below 30.
    tr::AnimState fresh(std::uint16_t figure, std::uint8_t anim, std::uint32_t seed) const {
        return tr::start_animation(figures.types[figure], anim, seed);
    }
};

TEST_F(Field, InstancesCarryTheSoldiersLooksInTheirBanner) {
    ts::Soldier& s = add(7, 6.5, 6.25, kMusket, 2);
    s.owner = 3;
    s.facing = 5;
    s.island = 0;
    sync();
    ASSERT_EQ(list.instances.size(), 1u);
    const tr::FigureInstance& f = list.instances[0];
    EXPECT_DOUBLE_EQ(f.x, 6.5);
    EXPECT_DOUBLE_EQ(f.y, 6.25);
    EXPECT_EQ(f.figure, kMusket);
    EXPECT_EQ(f.direction, 5);
    EXPECT_EQ(f.owner, 3);
    // Owner 3 draws from sheet 1: the sheet is looked up for the owner and is not the owner's own
    // number.
    EXPECT_EQ(f.sheet, 1);
    EXPECT_TRUE(f.has_sheet);
    EXPECT_EQ(f.island, 0);
    EXPECT_EQ(f.crop_cut, 0);
    EXPECT_EQ(list.poses, std::vector<std::uint8_t>{2});
    const tr::AnimState start = fresh(kMusket, 2, 7);
    EXPECT_EQ(list.states[0], start);
    EXPECT_EQ(f.anim, 2);
    EXPECT_EQ(f.frame, start.frame);
}

// The ruin lifts by 0.56 although its offset is 0, so that lift comes from its kind; the raised
// square gets 0.28 from its offset of 10. The fourth soldier stands off the island, where nothing
// lifts him.
TEST_F(Field, LiftByGroundUnderTheSoldier) {
    add(1, 4.5, 4.5);    // shore ruin
    add(2, 5.5, 4.5);    // Posoffs 10
    add(3, 6.5, 6.5);    // grass
    add(4, 30.5, 30.5);  // sea
    sync();
    EXPECT_DOUBLE_EQ(of(1).height, 0.56);
    EXPECT_DOUBLE_EQ(of(2).height, 0.28);
    EXPECT_DOUBLE_EQ(of(3).height, 0.0);
    EXPECT_DOUBLE_EQ(of(4).height, 0.0);
}

TEST_F(Field, SyncKeepsAnimationsByIdAndPose) {
    add(1, 6.5, 6.5, kMusket, 0);
    add(2, 7.5, 6.5, kMusket, 1);
    add(3, 8.5, 6.5, kRider, 2);  // asks for a pose its type lacks
    add(4, 9.5, 6.5, kUndefined, 3);
    sync();
    // kRider has a single animation, so pose 2 plays animation 0, while poses still holds the 2
    // that was asked for.
    EXPECT_EQ(state_of(3), fresh(kRider, 0, 3));
    EXPECT_EQ(list.poses[2], 2);
    // A figure whose type is not present gets this idle state, and its pose is stored as 0 instead
    // of the 3 asked for.
    EXPECT_EQ(state_of(4), (tr::AnimState{0, 0, 0, 0, 1}));
    EXPECT_EQ(list.poses[3], 0);

    list.advance(130, figures);
    const tr::AnimState walked = state_of(1);
    tr::AnimState expected = fresh(kMusket, 0, 1);
    // The expected state takes the same 130 in one step from the same start, so any difference
    // comes from the list.
    tr::advance_animation(expected, figures.types[kMusket], 130);
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(state_of(4), (tr::AnimState{0, 0, 0, 0, 1}));  // undefined: never advanced

    // The same pose continues where it was; a new pose starts at its top.
    world.soldiers[1].pose = 2;
    sync();
    EXPECT_EQ(state_of(1), walked);
    EXPECT_EQ(of(1).frame, walked.frame);
    // The soldier at index 1 has id 2. His new pose starts with the seed a new soldier with that
    // id would get, not with the random state his old animation had reached.
    const tr::AnimState shooting = state_of(2);
    EXPECT_EQ(shooting.anim, 2);
    EXPECT_EQ(shooting.frame, 0);
    EXPECT_EQ(shooting.elapsed, 0u);
    EXPECT_EQ(shooting.rng, fresh(kMusket, 2, 2).rng);
    EXPECT_EQ(of(2).anim, 2);
    EXPECT_EQ(list.poses[1], 2);
}

TEST_F(Field, HealingSoldiersVanishAndComeBackFresh) {
    add(5, 6.5, 6.5);
    add(6, 7.5, 6.5);
    sync();
    list.advance(470, figures);
    // Activity 4 takes the soldier with id 5 out of the list at the next sync. Because that sync
    // has no entry for him, the progress made by advance(470) is gone when he returns, and he
    // starts from his id again.
    world.soldiers[0].activity = 4;
    sync();
    EXPECT_EQ(tr::SoldierFigures::lookup(list.entries, 5), tr::SoldierFigures::kNone);
    EXPECT_FALSE(list.find(5).has_value());
    ASSERT_EQ(list.instances.size(), 1u);
    world.soldiers[0].activity = 0;
    sync();
    EXPECT_EQ(state_of(5), fresh(kMusket, 0, 5));
    ASSERT_TRUE(list.find(5).has_value());
    EXPECT_EQ(list.find(5)->frame, fresh(kMusket, 0, 5).frame);
}

TEST_F(Field, EntriesAscendWhateverTheWorldsOrder) {
    for (const std::uint32_t id : {40u, 3u, 17u, 9u}) add(id, 6.5, 6.5);
    sync();
    ASSERT_EQ(list.entries.size(), 4u);
    const std::uint32_t ids[] = {3, 9, 17, 40};
    // instances keep the world's order while entries are sorted by id. Id 40 was added first and
    // has index 0; id 3 was added second and has index 1.
    const std::uint32_t indexes[] = {1, 3, 2, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.entries[i].id, ids[i]);
        EXPECT_EQ(list.entries[i].index, indexes[i]);
    }
}

TEST_F(Field, DrawnBetweenCaptureAndPresentUnlessItJumped) {
    add(1, 6.0, 6.0);
    add(2, 6.0, 8.0);
    // Stores where soldiers 1 and 2 stand now; the moves below happen after it, and sync draws
    // between the two positions.
    list.capture(world);
    world.soldiers[0].x += 4096;      // one tile east
    world.soldiers[0].y += 2048;      // half a tile south
    world.soldiers[1].x += 3 * 4096;  // a jump of three tiles
    add(3, 9.0, 9.0);                 // not captured
    // A quarter of the way: soldier 1 is drawn at 6.25, 6.125. Soldier 2 moved three tiles, too
    // far to glide, and stands at 9.0 at once. Soldier 3 has no stored position to start from and
    // is drawn where he is.
    sync(0.25);
    EXPECT_DOUBLE_EQ(of(1).x, 6.0 + 0.25 * 1.0);
    EXPECT_DOUBLE_EQ(of(1).y, 6.0 + 0.25 * 0.5);
    EXPECT_DOUBLE_EQ(of(2).x, 9.0);
    EXPECT_DOUBLE_EQ(of(3).x, 9.0);
    // A fraction of 1.0 gives the present position, with nothing left of the captured one.
    sync(1.0);
    EXPECT_DOUBLE_EQ(of(1).x, 7.0);
}

TEST_F(Field, OutsideTheBoxSoldiersSleepOnTheGround) {
    add(1, 5.5, 4.5);    // raised, inside
    add(2, 4.5, 4.5);    // shore ruin, outside the box
    add(3, 12.0, 12.0);  // on the box's corner: inside
    // The edges belong to the box, so (12, 12) is awake. Soldier 2 at x 4.5 is left of 5.0: he
    // sleeps and gets height 0 even though the ruin under him would lift him by 0.56.
    sync(1.0, tr::TileBox{5.0, 4.0, 12.0, 12.0});
    EXPECT_DOUBLE_EQ(of(1).height, 0.28);
    EXPECT_DOUBLE_EQ(of(2).height, 0.0);
    ASSERT_EQ(list.asleep.size(), 3u);
    EXPECT_FALSE(list.asleep[0]);
    EXPECT_TRUE(list.asleep[1]);
    EXPECT_FALSE(list.asleep[2]);
    const tr::AnimState held = state_of(2);
    const tr::AnimState moving = state_of(1);
    // Only the sleeper keeps his state; soldier 1 shows that this much time does change an awake
    // one.
    list.advance(1000, figures);
    EXPECT_EQ(state_of(2), held);
    EXPECT_NE(state_of(1), moving);
}

TEST_F(Field, ResetStartsEveryAnimationAnew) {
    add(1, 6.5, 6.5, kMusket, 1);
    add(2, 7.5, 6.5, kMusket, 0);
    // Neither soldier is inside this box, so both fall asleep. With the capture and the fraction
    // of 0.5, reset then has sleepers, stored positions and a fraction to clear.
    sync(0.5, tr::TileBox{0, 0, 1, 1});
    list.capture(world);
    list.advance(333, figures);
    list.reset(world, buildings, figures);
    EXPECT_EQ(state_of(1), fresh(kMusket, 1, 1));
    EXPECT_EQ(state_of(2), fresh(kMusket, 0, 2));
    EXPECT_TRUE(list.trail.points.empty());
    EXPECT_EQ(list.trail.fraction, 1.0);
    EXPECT_TRUE(list.previous_entries.empty());
    for (const bool sleeping : list.asleep) EXPECT_FALSE(sleeping);
}

TEST(SoldierLookup, HintsWalkAndRestart) {
    std::vector<tr::SoldierFigures::Entry> entries;
    // Ids are the odd numbers 1 to 79, and position i holds id 2 * i + 1 with index 100 + i. Even
    // ids are therefore missing.
    for (std::uint32_t i = 0; i < 40; ++i) entries.push_back({i * 2 + 1, 100 + i});
    struct Case {
        const char* name;
        std::uint32_t id;
        std::uint64_t hint;
        std::uint32_t found;
        std::uint64_t hint_after;
    };
    // The hint is the position where the search begins, and it is left on the entry found: id 7 is
    // at position 3 and gives 103. A missing id leaves it at the first larger one, so 8 stops at
    // position 4, which holds 9, and 200 stops at 40, the end. A hint that is too far on or past
    // the end must not hide an earlier entry.
    const Case cases[] = {
        {"from the start", 7, 0, 103, 3},
        {"a few steps on", 11, 3, 105, 5},
        {"far beyond the steps", 71, 2, 135, 35},
        {"behind the hint", 3, 30, 101, 1},
        {"hint past the end", 5, 99, 102, 2},
        {"missing between", 8, 0, tr::SoldierFigures::kNone, 4},
        {"past the last", 200, 10, tr::SoldierFigures::kNone, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t hint = c.hint;
        EXPECT_EQ(tr::SoldierFigures::lookup(entries, c.id, hint), c.found);
        EXPECT_EQ(hint, c.hint_after);
    }
    EXPECT_EQ(tr::SoldierFigures::lookup({}, 1), tr::SoldierFigures::kNone);
}

TEST(LandFigureList, AddStartsAwakeAndAdvanceSkipsSleepersAndUnknownTypes) {
    const ta::FigureTable figures = soldier_table();
    tr::LandFigures list;
    tr::FigureInstance f;
    f.figure = kMusket;
    list.add(f, figures, 3, 99);
    f.figure = kBird;
    list.add(f, figures, 2, 5);  // no animation 2: animation 0
    f.figure = kUndefined;
    // Values left over from the caller; add has to overwrite both with 0 when the type can't be
    // animated.
    f.anim = 7;
    f.frame = 9;
    list.add(f, figures, 1, 5);
    f.figure = 4000;  // beyond the table
    list.add(f, figures, 0, 5);
    ASSERT_EQ(list.instances.size(), 4u);
    EXPECT_TRUE(list.asleep.empty());
    EXPECT_EQ(list.states[0], tr::start_animation(figures.types[kMusket], 3, 99));
    EXPECT_EQ(list.states[1], tr::start_animation(figures.types[kBird], 0, 5));
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(list.states[i], (tr::AnimState{0, 0, 0, 0, 1}));
        EXPECT_EQ(list.instances[i].anim, 0);
        EXPECT_EQ(list.instances[i].frame, 0);
    }
    // Two flags for four figures: advance must cope with an asleep list that is shorter than the
    // figures.
    list.asleep = {false, true};
    const std::vector<tr::AnimState> before = list.states;
    list.advance(250, figures);
    tr::AnimState expected = before[0];
    tr::advance_animation(expected, figures.types[kMusket], 250);
    EXPECT_EQ(list.states[0], expected);
    EXPECT_EQ(list.instances[0].frame, expected.frame);
    EXPECT_EQ(list.states[1], before[1]);
    EXPECT_EQ(list.states[2], before[2]);
    EXPECT_EQ(list.states[3], before[3]);
    const std::size_t capacity = list.instances.capacity();
    list.clear();
    EXPECT_TRUE(list.instances.empty());
    EXPECT_TRUE(list.states.empty());
    // clear empties the list but keeps its memory, so filling it again to the same size needs no
    // allocation.
    EXPECT_EQ(list.instances.capacity(), capacity);
}

TEST_F(Field, AnimalsFaceAndStartByTheirTile) {
    world.animals.push_back(ts::Animal{0, 0, 0, kDeer, 0});  // on the shore ruin
    world.animals.push_back(ts::Animal{0, 1, 0, kDeer, 0});  // Posoffs 10
    world.animals.push_back(ts::Animal{0, 3, 5, kBird, 0});
    tr::AnimalFigures animals;
    animals.reset(world, buildings, figures);
    ASSERT_EQ(animals.instances.size(), 3u);
    // Animal positions count from the island's corner at (4, 4), so cell (3, 5) is world tile (7,
    // 9). The deer play animation 1; the bird has none and falls back to 0.
    const struct {
        std::uint32_t wx, wy;
        std::uint16_t figure;
        std::uint8_t anim;
        double height;
    } cases[] = {{4, 4, kDeer, 1, 0.0}, {5, 4, kDeer, 1, 0.28}, {7, 9, kBird, 0, 0.0}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        // Both the facing and the animation seed come from this hash of the world tile, so an
        // animal looks the same after each reset. On tile (4, 4) its low six bits are 52 ^ 60 = 8,
        // which gives direction 1.
        const std::uint32_t g = (c.wx * 73856093u) ^ (c.wy * 19349663u);
        const tr::FigureInstance& f = animals.instances[i];
        EXPECT_DOUBLE_EQ(f.x, c.wx + 0.5);
        EXPECT_DOUBLE_EQ(f.y, c.wy + 0.5);
        EXPECT_EQ(f.direction, (g >> 3) & 7);
        EXPECT_DOUBLE_EQ(f.height, c.height);  // animals take no soldier's lift on a ruin
        EXPECT_EQ(f.owner, 255);
        EXPECT_FALSE(f.has_sheet);
        // Animals carry 0xFFFF here even though these belong to island 0.
        EXPECT_EQ(f.island, 0xFFFF);
        EXPECT_EQ(animals.states[i], tr::start_animation(figures.types[c.figure], c.anim, g));
    }
    // A second reset replaces the figures instead of adding three more.
    animals.reset(world, buildings, figures);
    EXPECT_EQ(animals.instances.size(), 3u);
}

}  // namespace soldier_figures_test
