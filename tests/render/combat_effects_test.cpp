/*
 * Hands made-up military and ship events to the combat effects and checks what they keep and draw.
 * Landed shots and tower shots become bursts, cannon shots become smoke keyed by ship id, and all
 * of them start at the world's clock. Sunk ships need no event: a frame notes them while they
 * exist and leaves a wreck once they are gone. A frame also turns clock and tick fraction into a
 * display time and fills the lists to draw, so the clock must be set before events are sent and a
 * frame run before those lists are read.
 */
#include "render/combat_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "assets/figure_table.h"
#include "render/soldier_figures.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/military.h"
#include "sim/rules.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/render/figure_anim.h"
#include "tests/sim/world_fixture.h"

namespace combat_effects_test {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

constexpr std::uint32_t kRuin = 22001;   // Kind 29
constexpr std::uint32_t kGrass = 22002;  // Kind 11

constexpr std::uint16_t kHit = 5;        // 1 s, five frames of 100 ms, 0.3 above its ground
constexpr std::uint16_t kInstant = 6;    // no work time
constexpr std::uint16_t kTower = 7;      // fires kFlash
constexpr std::uint16_t kFlash = 8;      // 0.75 tiles out, 1.5 high, 300 ms
constexpr std::uint16_t kWarship = 9;    // fires kSmoke
constexpr std::uint16_t kSmoke = 10;     // 500 ms, four frames of 100 ms
constexpr std::uint16_t kDudTower = 11;  // fires nothing
// No event or ship here carries this number. The effects find the wreck's figure by themselves, so
// this constant has to match theirs and cannot be renumbered like the others.
constexpr std::uint16_t kWreck = 67;

// Figures are found by index, and the gaps are part of the tests: figure 40 lies inside the table
// but is never filled in, and figure 900 lies beyond its end.
ta::FigureTable effect_table(bool with_wreck = true) {
    ta::FigureTable t;
    // Sized before anything is filled in, because the lambda below hands out pointers into this
    // vector and a later resize could leave them dangling. The highest index used is 67.
    t.types.resize(70);
    const auto type = [&t](std::uint16_t n, std::uint32_t work, std::vector<ta::FigureAnim> anims) {
        ta::FigureType& f = t.types[n];
        f.present = true;
        f.work_time = work;
        f.anims = std::move(anims);
        return &f;
    };
    type(kHit, 1000, {tavro_test::render::figure_anim(5, 100)})->flag_offset = {0.0, 0.0, 0.3};
    type(kInstant, 0, {tavro_test::render::figure_anim(5, 100)});
    type(kTower, 0, {tavro_test::render::figure_anim(1, 100)})->shot_figure = kFlash;
    type(kFlash, 300, {tavro_test::render::figure_anim(3, 100)})->flag_offset = {0.75, 0.0, 1.5};
    type(kWarship, 0, {tavro_test::render::figure_anim(1, 100)})->shot_figure = kSmoke;
    type(kSmoke, 500, {tavro_test::render::figure_anim(4, 100)});
    type(kDudTower, 0, {tavro_test::render::figure_anim(1, 100)});
    // Without the wreck the table keeps its size, so entry 67 still exists but is not marked
    // present.
    if (with_wreck)
        type(kWreck, 1000,
             {tavro_test::render::figure_anim(3, 100), tavro_test::render::figure_anim(4, 100, 2)});
    return t;
}

// Two types of one tile each that differ only in id and kind, so a cell of either can be set
// beside the other in the ground height cases.
ta::BuildingTable ruin_ground() {
    fx::TableBuilder b;
    for (const auto& [id, kind] : {std::pair{kRuin, 29}, std::pair{kGrass, 11}}) {
        ta::BuildingType t;
        t.id = id;
        t.size_x = 1;
        t.size_y = 1;
        t.kind = kind;
        b.add(t);
    }
    return b.table;
}

// An island of grass at (10, 10) whose cell (2, 2) is a shore ruin.
struct BattleGround {
    ta::BuildingTable buildings = ruin_ground();
    ta::FigureTable figures = effect_table();
    ts::World world{60, 60};
    tr::CombatEffects effects;

    // The island's origin (10, 10) plus cell (2, 2) puts the ruin on world tiles 12 to 13, which
    // is why hits on it aim at (12.5, 12.5). The table is declared before the world that is given
    // its address, so it also outlives it.
    BattleGround() {
        ts::WorldIsland island = fx::make_island(1, 10, 10, 8, 8, buildings.by_id(kGrass));
        EXPECT_TRUE(island.map.load(*buildings.by_id(kRuin), 2, 2, 0, 0, 255, 255, true, 0).ok());
        EXPECT_TRUE(world.add_island(std::move(island), &buildings).ok());
        // A start other than 0, so that a burst's start of 1000 can only come from this clock.
        world.time_ms = 1000;
    }
    // Positions are in 1/4096 of a tile: 12.5 becomes 51200. The subject's kind matters as much as
    // the place, since a soldier and a building hit at the same point stand on different ground
    // heights.
    static ts::MilitaryEvent hit(double x, double y, std::uint8_t subject, std::uint16_t figure = kHit) {
        ts::MilitaryEvent e;
        e.kind = ts::MilitaryEvent::Kind::shot_landed;
        e.subject.kind = subject;
        e.x = static_cast<std::int32_t>(x * 4096);
        e.y = static_cast<std::int32_t>(y * 4096);
        e.figure = figure;
        return e;
    }
    // The cell counts from the island's corner while x and y are world tiles, so cell (1, 1) goes
    // with 11.5, 11.5: origin 10, cell 1 and half a tile to the centre.
    static ts::MilitaryEvent fired(std::uint32_t cell_x, std::uint32_t cell_y, double x, double y) {
        ts::MilitaryEvent e;
        e.kind = ts::MilitaryEvent::Kind::fired;
        e.actor.kind = ts::Target::kBuilding;
        e.actor.island = 0;
        e.actor.x = cell_x;
        e.actor.y = cell_y;
        e.x = static_cast<std::int32_t>(x * 4096);
        e.y = static_cast<std::int32_t>(y * 4096);
        return e;
    }
    // Adds only the tower's record and places no building on the map; the record is what a shot
    // from the same cell is matched with.
    void tower(std::uint16_t x, std::uint16_t y, std::uint8_t facing, std::uint16_t figure = kTower) {
        ts::Tower t;
        t.island = 0;
        t.x = x;
        t.y = y;
        t.figure = figure;
        t.facing = facing;
        world.towers.push_back(t);
    }
    // Returns the ship held by the world, not the local one, so that a test's later changes reach
    // the game. Ids must be distinct within a test, as the ship is looked up again by id.
    ts::Ship& ship(std::uint32_t id, std::uint8_t direction) {
        ts::Ship s;
        s.id = id;
        s.figure = kWarship;
        s.direction = direction;
        s.x = 30;
        s.y = 31;
        world.add_ship(s);
        return *world.ship(id);
    }
    // New bursts take their start from the world's current time and join those already kept;
    // nothing is cleared between calls.
    void military(const std::vector<ts::MilitaryEvent>& events) {
        effects.military(world, buildings, figures, events);
    }
    // The event's detail carries the direction of the shot, which is separate from the ship's own
    // heading. The side of the smoke follows from the two together.
    void cannons(std::uint32_t id, std::uint8_t direction) {
        ts::ShipEvent e;
        e.kind = ts::ShipEvent::Kind::cannons_fired;
        e.ship = id;
        e.detail = direction;
        const std::vector<ts::ShipEvent> events{e};
        effects.ships(world, figures, events);
    }
    // The display time is the clock less the part of the 50 ms tick still to come: 1300 at
    // fraction 0 shows 1250, and 1300 at fraction 1 shows 1300 itself.
    void frame_at(std::uint64_t time, double fraction = 1.0) {
        world.time_ms = time;
        effects.frame(world, figures, fraction);
    }
};

// The ground is a plain struct apart from the fixture so that the determinism test can build two
// of them side by side.
struct Battle : testing::Test, BattleGround {};

TEST_F(Battle, HitsBurstAboveWhatTheyHit) {
    struct Case {
        const char* name;
        ts::MilitaryEvent event;
        bool burst;
        double height, ground;
    };
    const Case cases[] = {
        {"a soldier on a shore ruin", hit(12.5, 12.5, ts::Target::kSoldier), true, 0.56 + 0.3, 0.56},
        {"a soldier on grass", hit(13.5, 12.5, ts::Target::kSoldier), true, 0.3, 0.0},
        {"a building", hit(12.5, 12.5, ts::Target::kBuilding), true, 1.3, 1.0},
        {"a ship", hit(40.0, 40.0, ts::Target::kShip), true, 0.3, 0.0},
        {"figure 0", hit(12.5, 12.5, ts::Target::kSoldier, 0), false, 0, 0},
        {"figure 0xFFFF", hit(12.5, 12.5, ts::Target::kSoldier, 0xFFFF), false, 0, 0},
        {"an undefined figure", hit(12.5, 12.5, ts::Target::kSoldier, 40), false, 0, 0},
        {"beyond the table", hit(12.5, 12.5, ts::Target::kSoldier, 900), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bursts pile up over calls, so without this the size check would also count those of
        // earlier cases.
        effects.reset();
        military({c.event});
        // An assertion rather than an expectation, because bursts[0] is read next and must exist.
        ASSERT_EQ(effects.bursts.size(), c.burst ? 1u : 0u);
        if (!c.burst) continue;
        const tr::CombatEffects::Burst& b = effects.bursts[0];
        EXPECT_DOUBLE_EQ(b.x, c.event.x / 4096.0);
        EXPECT_DOUBLE_EQ(b.y, c.event.y / 4096.0);
        // The height includes the ground: on the ruin 0.56 plus the figure's own 0.3 gives 0.86,
        // while a building counts as 1.0 high and gives 1.3, even on the same tile.
        EXPECT_DOUBLE_EQ(b.height, c.height);
        EXPECT_DOUBLE_EQ(b.ground, c.ground);
        EXPECT_EQ(b.figure, c.event.figure);
        EXPECT_EQ(b.sheet, 6);
        EXPECT_EQ(b.direction, 0);
        EXPECT_EQ(b.island, 0xFFFF);
        EXPECT_EQ(b.start, 1000u);
        EXPECT_EQ(b.duration, 1000u);
    }
}

TEST_F(Battle, TowersFlashTowardsTheirFacing) {
    tower(1, 1, 0);
    tower(5, 1, 2);
    tower(1, 6, 10);  // facings count modulo 8
    tower(6, 6, 0, kDudTower);
    // 0x10001 cut to 16 bits would be 1 and match the tower at (1, 1). The full cell number has to
    // be compared, so this shot must give no flash.
    ts::MilitaryEvent far = fired(0x10001, 1, 0, 0);
    military({fired(1, 1, 11.5, 11.5), fired(5, 1, 15.5, 11.5), fired(1, 6, 11.5, 16.5),
              fired(6, 6, 16.5, 16.5), fired(3, 3, 13.5, 13.5), far});
    // Six shots give three flashes: the dud's tower has no shot figure, cell (3, 3) has no tower
    // yet, and the far cell matches none.
    ASSERT_EQ(effects.bursts.size(), 3u);
    const struct {
        double x, y;
        std::uint8_t direction;
    } expected[] = {{11.5, 11.5 - 0.75, 0}, {15.5 + 0.75, 11.5, 2}, {11.5 + 0.75, 16.5, 10}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const tr::CombatEffects::Burst& b = effects.bursts[i];
        EXPECT_NEAR(b.x, expected[i].x, 1e-12);
        EXPECT_NEAR(b.y, expected[i].y, 1e-12);
        // The direction is kept as the tower has it, 10 and not 2; only the offset is worked out
        // modulo 8.
        EXPECT_EQ(b.direction, expected[i].direction);
        EXPECT_EQ(b.figure, kFlash);
        EXPECT_EQ(b.sheet, 2);
        EXPECT_DOUBLE_EQ(b.height, 1.5);
        EXPECT_DOUBLE_EQ(b.ground, 0.0);
        EXPECT_EQ(b.duration, 300u);
    }
    // The towers are looked up afresh at every call: one built since is found.
    tower(3, 3, 2);
    military({fired(3, 3, 13.5, 13.5)});
    EXPECT_EQ(effects.bursts.size(), 4u);
}

// One timeline: hits, flashes and smoke made at game times and drawn at
// frames a tick behind.
TEST_F(Battle, EffectsPlayOnceAndEndWithTheirWorkTime) {
    tower(1, 1, 2);
    ship(4, 0);
    world.time_ms = 1000;
    military({hit(12.5, 12.5, ts::Target::kSoldier), hit(13.5, 12.5, ts::Target::kSoldier, kInstant),
              fired(1, 1, 11.5, 11.5)});
    // Shares the start of 1000 with the hits and the flash, so one age serves for all three
    // columns.
    cannons(4, 3);
    struct Step {
        std::uint64_t time;
        double fraction;
        int hit_frame;    // -1: gone
        int flash_frame;  // -1: gone
        int smoke_frame;  // -1: gone
    };
    // Display times never fall from row to row, since an effect that is over does not come back.
    // Rows 1300 at 0.0 and 1250 at 1.0 both show 1250, age 250, and so frame 2. An effect is gone
    // once its age reaches its work time: the hit's five frames end at 500 ms, but its last one
    // stays until 1000.
    const Step steps[] = {
        {1000, 1.0, 0, 0, 0},                              // age 0; the instant hit is gone unseen
        {1050, 0.0, 0, 0, 0},                              // display time 1000
        {1300, 0.0, 2, 2, 2},                              // display time 1250
        {1250, 1.0, 2, 2, 2},      {1300, 1.0, 3, -1, 3},  // the flash's 300 ms are over
        {1400, 1.0, 4, -1, 4 - 1},                         // smoke holds its last frame
        {1499, 1.0, 4, -1, 3},     {1500, 1.0, 4, -1, -1}, {1999, 1.0, 4, -1, -1}, {2000, 1.0, -1, -1, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.time << " at " << s.fraction);
        frame_at(s.time, s.fraction);
        int hit_frame = -1;
        int flash_frame = -1;
        for (const tr::EffectFigure& e : effects.figures()) {
            EXPECT_TRUE(e.fixed_frame);
            EXPECT_NE(e.figure, kInstant);
            if (e.figure == kHit) hit_frame = e.frame;
            if (e.figure == kFlash) flash_frame = e.frame;
        }
        EXPECT_EQ(hit_frame, s.hit_frame);
        EXPECT_EQ(flash_frame, s.flash_frame);
        // Smoke is looked up by ship id in a map of its own and is not among the figures read
        // above.
        const auto smoke = effects.ship_smoke.find(4);
        EXPECT_EQ(smoke == effects.ship_smoke.end() ? -1 : int{smoke->second.frame}, s.smoke_frame);
    }
    // Finished effects are removed from the kept lists too, not just left undrawn.
    EXPECT_TRUE(effects.bursts.empty());
    EXPECT_TRUE(effects.smokes.empty());
}

// Tries all 64 pairs of heading and shot. The side is false only for a shot two directions
// counter-clockwise of the heading: heading 3 with shot 1 gives (3 + 8 - 1) % 8 = 2. Every other
// difference, ahead and astern included, gives true.
TEST_F(Battle, SmokeSideByTheShotsDirection) {
    ship(1, 0);
    for (std::uint8_t heading = 0; heading < 8; ++heading) {
        for (std::uint8_t shot = 0; shot < 8; ++shot) {
            SCOPED_TRACE(testing::Message() << int(heading) << " " << int(shot));
            effects.reset();
            world.ship(1)->direction = heading;
            cannons(1, shot);
            frame_at(1000);
            ASSERT_EQ(effects.ship_smoke.size(), 1u);
            // Two directions counter-clockwise of the heading: the left.
            EXPECT_EQ(effects.ship_smoke.at(1).side, (heading + 8 - shot) % 8 != 2);
            EXPECT_EQ(effects.ship_smoke.at(1).figure, kSmoke);
        }
    }
    // Heading 0, shot 6: two counter-clockwise.
    effects.reset();
    world.ship(1)->direction = 0;
    cannons(1, 6);
    // Read without a frame in between: the side is settled when the shot is handed over.
    EXPECT_FALSE(effects.smokes.at(1).side);
}

TEST_F(Battle, ShipsThatFireAgainOrVanishChangeTheirSmoke) {
    ship(1, 0);
    ship(2, 0);
    cannons(1, 2);
    cannons(2, 2);
    cannons(3, 2);  // no such ship
    EXPECT_EQ(effects.smokes.size(), 2u);
    // 300 ms after the shots, which is the fourth and last frame. The new shot below must set it
    // back to the first.
    frame_at(1300);
    EXPECT_EQ(effects.ship_smoke.at(1).frame, 3);
    world.time_ms = 1300;
    cannons(1, 6);  // fires again: new smoke, other side
    EXPECT_EQ(effects.smokes.at(1).start, 1300u);
    EXPECT_FALSE(effects.smokes.at(1).side);
    // Ship 2's smoke would run until 1500, so its absence at 1350 comes from the ship being gone
    // and not from its age.
    world.erase_ships([](const ts::Ship& s) { return s.id == 2; });
    frame_at(1350);
    EXPECT_EQ(effects.ship_smoke.at(1).frame, 0);
    EXPECT_FALSE(effects.ship_smoke.at(1).side);
    EXPECT_FALSE(effects.smokes.contains(2));
    EXPECT_FALSE(effects.ship_smoke.contains(2));
}

// A wreck needs two frames: one that sees the ship sunk and notes its position, and a later one
// that finds it missing. The wreck starts at the later frame's time and lies where the ship was
// last seen.
TEST_F(Battle, SunkShipsLeaveOneWreckEachWhenTheyLeave) {
    ts::Ship& first = ship(8, 0);
    first.sunk = true;
    // 1024 is a quarter of a tile, so the ship lies at x 30.25, and at 31.25 after the drift
    // below.
    first.fine_x = 30 * 4096 + 1024;
    first.fine_y = 31 * 4096;
    ts::Ship& second = ship(3, 0);  // no fine position: its tile's centre
    second.sunk = true;
    second.x = 40;
    second.y = 41;
    frame_at(1000);
    EXPECT_EQ(effects.sinking.size(), 2u);
    EXPECT_TRUE(effects.wrecks.empty());
    world.ship(8)->fine_x += 4096;  // drifts before it goes
    // This frame picks up the drifted position; without it the wreck would lie at 30.25.
    frame_at(1050);
    world.erase_ships([](const ts::Ship&) { return true; });
    frame_at(1100);
    ASSERT_EQ(effects.wrecks.size(), 2u);
    EXPECT_TRUE(effects.sinking.empty());
    EXPECT_EQ(effects.wrecks[0], (tr::CombatEffects::Wreck{40.5, 41.5, 1100}));  // ascending ship id
    EXPECT_EQ(effects.wrecks[1], (tr::CombatEffects::Wreck{31.25, 31.0, 1100}));
    frame_at(1150);
    ASSERT_EQ(effects.figures().size(), 2u);
    const tr::EffectFigure& drawn = effects.figures()[1];
    EXPECT_EQ(drawn.figure, kWreck);
    EXPECT_EQ(drawn.sheet, 6);
    EXPECT_TRUE(drawn.fixed_frame);
    EXPECT_EQ(drawn.anim, 0);
    EXPECT_EQ(drawn.frame, 0);
    EXPECT_DOUBLE_EQ(drawn.x, 31.25);
    EXPECT_DOUBLE_EQ(drawn.height, 0.0);
    // The wreck lasts its work time of 1000 ms plus the second phase, four frames of 100 ms played
    // twice: 1800 ms in all, with the last millisecond still drawn.
    frame_at(1100 + 1799);
    EXPECT_EQ(effects.figures().size(), 2u);
    frame_at(1100 + 1800);
    EXPECT_TRUE(effects.wrecks.empty());
    EXPECT_TRUE(effects.figures().empty());

    // Without a wreck figure nothing is drawn and nothing kept.
    figures = effect_table(false);
    ts::Ship& third = ship(9, 0);
    third.sunk = true;
    frame_at(5000);
    world.erase_ships([](const ts::Ship&) { return true; });
    frame_at(5050);
    EXPECT_TRUE(effects.wrecks.empty());
    EXPECT_TRUE(effects.figures().empty());
}

// The first phase loops until the work time is over: age 500 is step 5 of three frames, so frame
// 2. The second counts from there: age 1799 is step 7 of four frames, so frame 3. The largest
// possible age must give no frame rather than wrap round to an early one.
TEST(WreckPhases, LoopThenPlayEachPhaseOnce) {
    const ta::FigureTable figures = effect_table();
    const ta::FigureType& wreck = figures.types[kWreck];
    const struct {
        std::uint64_t age;
        tr::WreckFrame frame;
    } cases[] = {
        {0, {true, 0, 0}},    {250, {true, 0, 2}},  {500, {true, 0, 2}},
        {999, {true, 0, 0}},  {1000, {true, 1, 0}}, {1500, {true, 1, 1}},
        {1799, {true, 1, 3}}, {1800, {}},           {~std::uint64_t{0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        EXPECT_EQ(tr::wreck_frame(wreck, c.age), c.frame);
    }
    ta::FigureType empty = wreck;
    // A phase without frames gives the empty result, where taking the step modulo its count would
    // divide by zero.
    empty.anims[0].count = 0;
    EXPECT_EQ(tr::wreck_frame(empty, 0), tr::WreckFrame{});
    ta::FigureType slow = wreck;  // speeds and repetitions of 0 count as 1
    slow.anims[1].speed = 0;
    slow.anims[1].repeat = 0;
    // With 1 ms a frame and a single pass, the second phase covers ages 1000 to 1003: 1002 is
    // frame 2 and 1004 is past the end.
    EXPECT_EQ(tr::wreck_frame(slow, 1002), (tr::WreckFrame{true, 1, 2}));
    EXPECT_EQ(tr::wreck_frame(slow, 1004), tr::WreckFrame{});
}

TEST_F(Battle, ResetDropsEverything) {
    tower(1, 1, 2);
    ship(1, 0).sunk = true;
    ship(2, 0);
    military({hit(12.5, 12.5, ts::Target::kSoldier), fired(1, 1, 11.5, 11.5)});
    cannons(2, 0);
    frame_at(1000);
    // Ship 1 was noted as sunk by the frame before, so the next frame leaves its wreck and the
    // reset has one to drop.
    world.erase_ships([](const ts::Ship& s) { return s.id == 1; });
    frame_at(1050);
    // Shows that there was something to draw, so that the empty lists after the reset mean
    // something.
    EXPECT_FALSE(effects.figures().empty());
    EXPECT_FALSE(effects.ship_smoke.empty());
    effects.reset();
    EXPECT_TRUE(effects.bursts.empty());
    EXPECT_TRUE(effects.smokes.empty());
    EXPECT_TRUE(effects.wrecks.empty());
    EXPECT_TRUE(effects.sinking.empty());
    EXPECT_TRUE(effects.figures().empty());
    EXPECT_TRUE(effects.ship_smoke.empty());
}

// Two equal games, one drawn and one not: equal inputs give equal soldier
// lists and effect lists, and drawing leaves the game's state hash alone.
TEST(EffectDeterminism, EqualInputsDrawAlikeAndLeaveTheGameAlone) {
    // Both lists of drawings are made from a; b is only ticked and never handed to the drawing
    // code, which makes it the yardstick for the hash.
    BattleGround a, b;
    for (BattleGround* battle : {&a, &b}) {
        battle->tower(1, 1, 2);
        battle->ship(1, 3);
        battle->ship(2, 0).sunk = true;
        for (std::uint32_t i = 0; i < 6; ++i) {
            ts::Soldier s;
            s.id = 10 + i;
            s.x = static_cast<std::int32_t>(4096 * (11 + i));
            s.y = 4096 * 12;
            s.figure = kHit;
            s.pose = static_cast<std::uint8_t>(i % 4);
            s.owner = static_cast<std::uint8_t>(i % 2);
            battle->world.add_soldier(s);
        }
    }
    ts::Simulation drawn(a.world, a.buildings, a.figures, ts::Rules{});
    ts::Simulation plain(b.world, b.buildings, b.figures, ts::Rules{});
    // The games must start out equal, or the comparison after each round would say nothing about
    // drawing.
    ASSERT_EQ(drawn.state_hash(), plain.state_hash());
    struct Lists {
        tr::SoldierFigures soldiers;
        tr::CombatEffects effects;
    } first, second;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::vector<ts::MilitaryEvent> events = {
            BattleGround::hit(11.0 + round, 12.0, ts::Target::kSoldier),
            BattleGround::fired(1, 1, 11.5, 11.5)};
        ts::ShipEvent shot;
        shot.kind = ts::ShipEvent::Kind::cannons_fired;
        shot.ship = 1;
        // The shot turns by one direction each round. Against the starting heading of 3, round 1
        // is the one that smokes on the other side.
        shot.detail = static_cast<std::uint8_t>(round);
        const std::vector<ts::ShipEvent> shots = {shot};
        // The soldiers are captured before the tick and synced after it, so that sync can place
        // them at a fraction between the two.
        for (Lists* l : {&first, &second}) l->soldiers.capture(a.world);
        drawn.tick();
        plain.tick();
        for (Lists* l : {&first, &second}) {
            l->soldiers.sync(a.world, a.buildings, a.figures, 0.4, tr::TileBox{0, 0, 14, 14});
            l->soldiers.advance(40, a.figures);
            l->effects.military(a.world, a.buildings, a.figures, events);
            l->effects.ships(a.world, a.figures, shots);
            l->effects.frame(a.world, a.figures, 0.4);
        }
        EXPECT_EQ(first.soldiers.instances, second.soldiers.instances);
        EXPECT_EQ(first.soldiers.states, second.soldiers.states);
        EXPECT_EQ(first.effects.figures(), second.effects.figures());
        EXPECT_EQ(first.effects.ship_smoke, second.effects.ship_smoke);
        // Keeps the comparisons above from passing on empty lists. At fraction 0.4 the display
        // time is 30 ms behind the clock, so in round 0 even a burst just made has to be drawn.
        EXPECT_FALSE(first.effects.figures().empty());
        EXPECT_EQ(drawn.state_hash(), plain.state_hash());
    }
}

}  // namespace combat_effects_test
