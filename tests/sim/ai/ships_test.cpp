/*
 * Checks how a computer player's Engine keeps its notes on ships and judges or orders single
 * ships. A ShipNote lies in AiPlayer::ship_notes, and note_index maps the ship's id to its place
 * there; the index may be stale or empty, so Engine::note corrects it and makes a note where none
 * exists. Sending, stopping and asking whether a ship is idle work on these notes, while the other
 * checks read the World, the figures or the settlement record. Most tests try values on both sides
 * of a limit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/ai/engine.h"
#include "tests/sim/ai/supply_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::SupplyGame;

TEST(ShipNotes, ANoteIsMadeEmptyAndFoundAgain) {
    AiPlayer p;
    ShipNote& made = Engine::note(p, 7);
    EXPECT_EQ(made, (ShipNote{7, 0, 0, 0, 0, false, 0, 0, false}));
    made.mission = 3;
    EXPECT_EQ(Engine::note(p, 7).mission, 3);
    // With the index gone the list alone has to answer. Trusting the empty index would add a
    // second note for ship 7 and lose sight of mission 3.
    p.note_index.clear();
    EXPECT_EQ(Engine::note(p, 7).mission, 3);
    EXPECT_EQ(p.ship_notes.size(), 1u);
    EXPECT_EQ(p.note_index.at(7), 0u);
}

// Place 5 lies past the two notes, so following it unchecked would read outside the list. Place 1
// exists but holds ship 9's note, so the ship's id has to be compared as well as the range.
TEST(ShipNotes, AStaleIndexEntryIsCorrected) {
    AiPlayer p;
    p.ship_notes = {ShipNote{4, 1, 0, 0, 0, false, 0, 0, false}, ShipNote{9, 2, 0, 0, 0, false, 0, 0, false}};
    p.note_index[9] = 5;  // beyond the list
    EXPECT_EQ(Engine::note(p, 9).mission, 2);
    EXPECT_EQ(p.note_index.at(9), 1u);
    p.note_index[4] = 1;  // another ship's note
    EXPECT_EQ(Engine::note(p, 4).mission, 1);
    EXPECT_EQ(p.note_index.at(4), 0u);
    EXPECT_EQ(p.ship_notes.size(), 2u);
}

TEST(ShipNotes, ForgettingKeepsTheOrderOfTheNotesLeft) {
    SupplyGame t;
    const std::uint32_t first = t.ship(SupplyGame::kComputer, 40, 40);
    const std::uint32_t theirs = t.ship(SupplyGame::kPartner, 41, 40);
    const std::uint32_t sunk = t.ship(SupplyGame::kComputer, 42, 40);
    t.s(sunk).sunk = true;
    const std::uint32_t last = t.ship(SupplyGame::kComputer, 43, 40);
    AiPlayer& p = t.p();
    p.ship_notes.clear();
    p.note_index.clear();
    // The notes take places 0 to 4. Places 1, 2 and 4 are dropped: another player's ship, an id
    // without a ship and a sunk one. So `last` stays at 0 and `first` moves from 3 to 1, and the
    // index has to follow.
    for (const std::uint32_t id : {last, theirs, 999u, first, sunk}) {
        Engine::note(p, id).timer = static_cast<std::uint8_t>(id);
    }
    p.note_index[999] = 2;
    t.e().forget_ships(p);
    ASSERT_EQ(p.ship_notes.size(), 2u);
    EXPECT_EQ(p.ship_notes[0].ship, last);
    EXPECT_EQ(p.ship_notes[1].ship, first);
    EXPECT_EQ(p.note_index.size(), 2u);
    EXPECT_EQ(p.note_index.at(last), 0u);
    EXPECT_EQ(p.note_index.at(first), 1u);

    // Of two notes of one ship the later one's position stands.
    p.ship_notes.push_back(ShipNote{last, 4, 0, 0, 0, false, 0, 0, false});
    t.e().forget_ships(p);
    EXPECT_EQ(p.note_index.at(last), 2u);
}

// The condition is hit points times 128 over the figure's full health, rounded down and capped at
// 128: one point below 96/128 gives 95. Zero hit points mean an undamaged ship, not a wreck, and
// an undefined figure counts as whole.
TEST(ShipHandling, TheConditionInHundredTwentyEighths) {
    SupplyGame t;
    struct Case {
        std::uint16_t figure;
        std::uint32_t hit_points;
        std::uint32_t condition;
    };
    const Case cases[] = {
        {fixture::kSloop, 0, 128},  // never damaged
        {fixture::kSloop, fixture::kSloopHealth, 128},
        {fixture::kSloop, fixture::kSloopHealth * 2, 128},
        {fixture::kSloop, fixture::kSloopHealth / 2, 64},
        {fixture::kSloop, fixture::kSloopHealth * 96 / 128, 96},
        {fixture::kSloop, fixture::kSloopHealth * 96 / 128 - 1, 95},
        {39, 5, 128},  // a figure the table does not define
    };
    const std::uint32_t id = t.ship(SupplyGame::kComputer, 40, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.figure) + " " + std::to_string(c.hit_points));
        t.s(id).figure = c.figure;
        t.s(id).hit_points = c.hit_points;
        EXPECT_EQ(t.e().health128(t.s(id)), c.condition);
    }
    // The ship still carries figure 39 from the last row, so that row has to stay last.
    EXPECT_EQ(t.e().ship_type(t.s(id)), nullptr);
}

// A cannon takes 32 from the stock, but exactly 32 is not enough: 33 arms one and leaves 1. A
// refusal costs nothing, as the untouched 100 at the end shows.
TEST(ShipHandling, ACannonComesFromMoreThanATonInStock) {
    SupplyGame t;
    const std::size_t home = t.city(0, 0, SupplyGame::kComputer);
    const std::uint32_t id = t.ship(SupplyGame::kComputer, 40, 40);
    t.g.game.figures.types[fixture::kSloop].cannons = 2;
    t.stock(home, SupplyGame::kCannons, 32);
    t.e().arm_one(t.at(home), t.s(id));
    EXPECT_EQ(t.s(id).cannons, 0);
    EXPECT_EQ(t.at(home).stock[SupplyGame::kCannons], 32u);
    t.stock(home, SupplyGame::kCannons, 33);
    t.e().arm_one(t.at(home), t.s(id));
    EXPECT_EQ(t.s(id).cannons, 1);
    EXPECT_EQ(t.at(home).stock[SupplyGame::kCannons], 1u);
    // No more than the figure mounts, and none on an unknown figure.
    t.stock(home, SupplyGame::kCannons, 100);
    t.s(id).cannons = 2;
    t.e().arm_one(t.at(home), t.s(id));
    EXPECT_EQ(t.s(id).cannons, 2);
    t.s(id).cannons = 0;
    t.s(id).figure = 39;
    t.e().arm_one(t.at(home), t.s(id));
    EXPECT_EQ(t.s(id).cannons, 0);
    EXPECT_EQ(t.at(home).stock[SupplyGame::kCannons], 100u);
}

TEST(ShipHandling, AColonyLoadIsGivenUpAfterTenMinutes) {
    SupplyGame t({}, 1'000'000);
    AiPlayer& p = t.p();
    Settlement& s = p.settlement;
    s.ship = 5;
    // Now is 1,000,000 ms and the wait lasts 600,000 ms. Begun at 400,001 it has run 599,999 ms
    // and goes on; begun at 400,000 its time is up, and the ship is released.
    s.load_started = 1'000'000 - 599'999;
    t.e().colony_load_timeout(p);
    EXPECT_EQ(s.ship, 5u);
    EXPECT_EQ(s.load_started, 400'001u);
    s.load_started = 400'000;
    t.e().colony_load_timeout(p);
    EXPECT_EQ(s.ship, 0u);
    EXPECT_EQ(s.load_started, 0u);
    EXPECT_EQ(s.changed_at, 1'000'000);

    // An attempt under way, or no ship, ends the wait at once.
    s.load_started = 10;
    // Unlike the timeout above, ending the wait for an active attempt must not take its ship away.
    s.ship = 5;
    s.active = true;
    t.e().colony_load_timeout(p);
    EXPECT_EQ(s.load_started, 0u);
    EXPECT_EQ(s.ship, 5u);
    s.active = false;
    s.ship = 0;
    s.load_started = 10;
    t.e().colony_load_timeout(p);
    EXPECT_EQ(s.load_started, 0u);
}

// The distance is taken on each axis, not in a straight line: a pirate at (24, 24) is about 34
// tiles off and still near, while 25 tiles on one axis are too many.
TEST(ShipHandling, APirateIsNearWithinTwentyFourTilesOnBothAxes) {
    struct Case {
        std::int32_t dx;
        std::int32_t dy;
        bool near;
    };
    const Case cases[] = {{24, 24, true}, {-24, -24, true}, {25, 0, false}, {0, -25, false}, {24, 25, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        SupplyGame t;
        const std::uint32_t id = t.ship(SupplyGame::kComputer, 30, 30);
        t.ship(SupplyGame::kPirate, 30 + c.dx, 30 + c.dy);
        EXPECT_EQ(t.e().pirate_near(t.s(id)), c.near);
    }
    SupplyGame t;
    const std::uint32_t id = t.ship(SupplyGame::kComputer, 30, 30);
    const std::uint32_t pirate = t.ship(SupplyGame::kPirate, 31, 30);
    t.ship(SupplyGame::kPartner, 30, 31);
    // Owner 200 must not be used as an index into the players. This ship and the partner's stay
    // close by, so the answers below turn on the pirate alone.
    t.ship(200, 30, 29);  // an owner the World does not have
    t.s(pirate).sunk = true;
    EXPECT_FALSE(t.e().pirate_near(t.s(id)));
    t.s(pirate).sunk = false;
    EXPECT_TRUE(t.e().pirate_near(t.s(id)));
    // A faction index past the list counts as the first faction's, the settlers'.
    t.w().players[SupplyGame::kPirate].faction = 200;
    EXPECT_FALSE(t.e().pirate_near(t.s(id)));
}

TEST(ShipHandling, AShipLiesAtACityInReachOfItsKontor) {
    SupplyGame t;
    const std::size_t home = t.city(0, 0, SupplyGame::kComputer, 3, 3);  // world (4, 4)
    // Ship and Kontor share row 4, so x alone decides: 5 tiles, from 4 to 9, are in reach and 6
    // are not.
    const std::uint32_t id = t.ship(SupplyGame::kComputer, 9, 4);
    EXPECT_TRUE(t.e().ship_at_city(t.s(id), t.at(home)));
    t.s(id).x = 10;
    EXPECT_FALSE(t.e().ship_at_city(t.s(id), t.at(home)));
    t.s(id).x = 4;
    t.at(home).kontor_y.reset();
    EXPECT_FALSE(t.e().ship_at_city(t.s(id), t.at(home)));
}

// The partner's ship refuses the order and keeps its empty target, yet its note loses patrol,
// mission and timer like the own ship's. Sending leaves supply_run standing.
TEST(ShipHandling, SendingAndStoppingResetTheNoteWhateverTheAnswer) {
    SupplyGame t;
    const std::size_t home = t.city(0, 0, SupplyGame::kComputer);
    const std::uint32_t own = t.ship(SupplyGame::kComputer, 40, 40);
    const std::uint32_t theirs = t.ship(SupplyGame::kPartner, 41, 40);
    AiPlayer& p = t.p();
    for (const std::uint32_t id : {own, theirs}) {
        ShipNote& n = Engine::note(p, id);
        n.patrol = true;
        n.mission = 4;
        n.timer = 3;
        n.supply_run = true;
    }
    t.e().send_to_city(p, t.s(own), t.at(home));
    EXPECT_EQ(t.s(own).target.kind, Target::kCity);
    EXPECT_EQ(t.s(own).target.island, 0);
    EXPECT_EQ(t.s(own).order_target, t.s(own).target);
    t.e().send_to_city(p, t.s(theirs), t.at(home));  // refused: not the computer's ship
    EXPECT_EQ(t.s(theirs).target.kind, Target::kNothing);
    for (const std::uint32_t id : {own, theirs}) {
        const ShipNote& n = Engine::note(p, id);
        EXPECT_FALSE(n.patrol);
        EXPECT_EQ(n.mission, 0);
        EXPECT_EQ(n.timer, 0);
        EXPECT_TRUE(n.supply_run);
        // Filled afresh, so that the empty notes expected below are the work of stop_ship and not
        // left over from sending.
        Engine::note(p, id) = ShipNote{id, 4, 0, 3, 0, true, 0, 0, false};
    }
    t.e().stop_ship(p, t.s(own));
    EXPECT_EQ(t.s(own).target.kind, Target::kNothing);
    t.e().stop_ship(p, t.s(theirs));
    for (const std::uint32_t id : {own, theirs}) {
        EXPECT_EQ(Engine::note(p, id), (ShipNote{id, 0, 0, 0, 0, false, 0, 0, false}));
    }
}

// Each row makes one change to an idle ship in a new game, on the ship, its note or the
// settlement. Waiting (activity 3), a patrol note or route_once alone leaves it free.
TEST(ShipHandling, AFreeShipHasNothingToDo) {
    struct Case {
        const char* what;
        void (*change)(Ship&, ShipNote&, Settlement&);
        bool free;
    };
    const Case cases[] = {
        {"nothing to do", [](Ship&, ShipNote&, Settlement&) {}, true},
        {"a target", [](Ship& s, ShipNote&, Settlement&) { s.target.kind = Target::kPoint; }, false},
        {"running", [](Ship& s, ShipNote&, Settlement&) { s.activity = 1; }, false},
        {"turning", [](Ship& s, ShipNote&, Settlement&) { s.activity = 2; }, false},
        {"waiting", [](Ship& s, ShipNote&, Settlement&) { s.activity = 3; }, true},
        {"a route", [](Ship& s, ShipNote&, Settlement&) { s.route_active = true; }, false},
        {"a route that stopped", [](Ship& s, ShipNote&, Settlement&) { s.route_once = true; }, true},
        {"a mission", [](Ship&, ShipNote& n, Settlement&) { n.mission = 10; }, false},
        {"a patrol note", [](Ship&, ShipNote& n, Settlement&) { n.patrol = true; }, true},
        {"in repair", [](Ship& s, ShipNote&, Settlement&) { s.in_repair = 1; }, false},
        {"exploring", [](Ship& s, ShipNote&, Settlement&) { s.exploring = 1; }, false},
        {"the settling ship", [](Ship& s, ShipNote&, Settlement& z) { z.ship = s.id; }, false},
        {"the colony ship", [](Ship& s, ShipNote&, Settlement& z) { z.colony_ship = s.id; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SupplyGame t;
        const std::uint32_t id = t.ship(SupplyGame::kComputer, 40, 40);
        AiPlayer& p = t.p();
        c.change(t.s(id), Engine::note(p, id), p.settlement);
        EXPECT_EQ(t.e().ship_idle(p, t.s(id)), c.free);
    }
    // Asking makes the note.
    SupplyGame t;
    const std::uint32_t id = t.ship(SupplyGame::kComputer, 40, 40);
    // ship_idle is not a pure question, since it can add to the list. With the list emptied first,
    // the note found can only come from the call.
    t.p().ship_notes.clear();
    t.p().note_index.clear();
    EXPECT_TRUE(t.e().ship_idle(t.p(), t.s(id)));
    ASSERT_EQ(t.p().ship_notes.size(), 1u);
    EXPECT_EQ(t.p().ship_notes[0].ship, id);
}

}  // namespace
}  // namespace tavro::sim::ai
