/*
 * Checks how a computer player learns about islands, sends a scout, keeps ships on patrol and buys
 * or orders new ones. Most tests build a fresh Patrols world, add ships and islands, call one
 * engine step directly and compare the recorded orders and the ship's note with what is expected.
 * Notes and random draws carry state into a step, so a test sets them before the step that reads
 * them. The scenarios at the end tick the simulation instead, and one runs several games side by
 * side to check that they stay alike.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/ai/supply_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::ai {
namespace {

using fixture::SupplyGame;

// The value of ShipNote::mission while a ship is on its way to look at an island; the mission goes
// back to 0 once the look is done.
constexpr std::uint8_t kScouting = 10;

// The supply world (64 x 64 cells) with the computer's home on island 0
// (Kontor at island cell (3, 7)); islands of open sea are added, so that
// every cell of their rim is sailable. Every order the steps give is kept.
struct Patrols {
    SupplyGame t;
    std::size_t home_city = 0;
    // Filled by the watch without regard to the command's result, so an entry proves that an order
    // was given, not that it succeeded.
    std::vector<Command> orders;

    // The watch captures this, so a Patrols object has to stay at its address for as long as its
    // engine may give orders; a copy or a move would leave the lambda filling the old object. The
    // sloop type gets 8 cannons, while the counts the tests pass for single ships go up to 7.
    explicit Patrols(Rules rules = {}) : t(std::move(rules)) {
        home_city = t.city(0, 0, SupplyGame::kComputer, 3, 7);
        t.home(home_city);
        t.g.game.figures.types[fixture::kSloop].cannons = 8;
        t.e().order_watch = [this](const Command& order, const CommandResult&) { orders.push_back(order); };
    }
    Engine& e() { return t.e(); }
    AiPlayer& p() { return t.p(); }
    // A sea island of w x h cells at world (x, y) of the size class; its index.
    std::uint16_t sea_island(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                             std::uint16_t size_class = 2) {
        // Island numbers start at 1 and indices at 0: with three islands present the new one gets
        // number 4 and the method returns index 3.
        const auto number = static_cast<std::uint16_t>(t.w().islands.size() + 1);
        WorldIsland isle = fixture::make_island(number, x, y, w, h, t.g.game.buildings.by_id(fixture::kSea));
        isle.template_number = 1;
        isle.size_class = size_class;
        // ASSERT_TRUE cannot be used in a function that returns a value. After a failure here the
        // method goes on and returns the index of whichever island is last.
        EXPECT_TRUE(t.w().add_island(std::move(isle), &t.g.game.buildings).ok());
        return static_cast<std::uint16_t>(t.w().islands.size() - 1);
    }
    // Stream 8 set so that its next two draws are a and b modulo 4.
    void next_draws(std::uint32_t a, std::uint32_t b) {
        // Seeds are tried from 0 upwards until one fits. Both a and b must lie in 0 to 3, because
        // a remainder of 4 never equals anything larger and the loop has no other way out.
        for (std::uint64_t seed = 0;; ++seed) {
            halvkit::core::Random r;
            r.seed(seed, 7);
            // The test draws are taken from a copy. The generator stored below has not moved yet,
            // so the engine's next two draws repeat the two just checked; anything else drawn from
            // the stream in between would use them up.
            halvkit::core::Random probe = r;
            if (probe.next() % 4 == a && probe.next() % 4 == b) {
                t.w().random[Engine::kComputerStream] = r;
                return;
            }
        }
    }
    template <typename T>
    std::vector<T> given() const {
        // Keeps the orders of one kind in the sequence they were given, which lets a test index
        // into them. T has to be one of the alternatives of Command, or get_if does not compile.
        std::vector<T> list;
        for (const Command& c : orders) {
            if (const T* o = std::get_if<T>(&c)) list.push_back(*o);
        }
        return list;
    }
    ShipNote& note(std::uint32_t id) { return Engine::note(p(), id); }
    void condition(std::uint32_t id, std::uint32_t in128ths) {
        // Multiplying before dividing keeps the integer division from cutting the fraction to
        // zero. 128 stands for full health, 96 for three quarters and 64 for half, measured
        // against a sloop's health.
        t.s(id).hit_points = fixture::kSloopHealth * in128ths / 128;
    }
};

// --- what the player knows of islands ---------------------------------------------

TEST(IslandKnowledge, CropsAreKnownByExploringOrByACityAndAlwaysByTheClassicAI) {
    Patrols f;
    EXPECT_TRUE(f.e().knows_crops(f.p(), 0));  // its home
    EXPECT_FALSE(f.e().knows_crops(f.p(), 1));
    f.t.w().islands[1].set_explored(SupplyGame::kComputer);
    EXPECT_TRUE(f.e().knows_crops(f.p(), 1));
    Patrols classic(fixture::classic_ai_rules());
    // In the classic world island 2 is neither explored nor settled by the computer, so the rules
    // alone make its crops known.
    EXPECT_TRUE(classic.e().knows_crops(classic.p(), 2));
}

TEST(IslandKnowledge, AnIslandIsAllowedUnlessItsOwnOrASmallSettlersCityIsThere) {
    Patrols f;
    EXPECT_FALSE(f.e().island_allowed(f.p(), 0));
    EXPECT_TRUE(f.e().island_allowed(f.p(), 1));
    f.t.city(1, 0, SupplyGame::kVillagers);
    EXPECT_TRUE(f.e().island_allowed(f.p(), 1));  // no settler
    f.t.city(1, 1, SupplyGame::kPartner);
    EXPECT_FALSE(f.e().island_allowed(f.p(), 1));
    // The partner's size is counted over the whole world: one city on island 1 and two on island 2
    // make three, and from then on its city no longer keeps the computer away from island 1.
    f.t.city(2, 0, SupplyGame::kPartner);
    f.t.city(2, 1, SupplyGame::kPartner);
    EXPECT_TRUE(f.e().island_allowed(f.p(), 1));  // its third city
}

TEST(IslandKnowledge, TheRimGoalIsTheFirstNearestSailableBorderCell) {
    Patrols f;
    const std::uint16_t sea = f.sea_island(40, 20, 6, 6);
    // The island covers x 40 to 45 and y 20 to 25. From (43, 23) the right and bottom rims are 2
    // cells away, the left and top rims 3.
    const std::uint32_t id = f.t.ship(SupplyGame::kComputer, 43, 23);
    // A negative best means that no cell has been found yet. The caller passes best and goal on
    // from call to call, so one search can run over several islands.
    std::int64_t best = -1;
    Target goal;
    // (45, 23) and (43, 25) both lie 2 cells away; the walk meets the first first.
    EXPECT_TRUE(f.e().rim_goal(f.t.s(id), sea, best, goal));
    // The distance is squared: 2 * 2 + 0 * 0 = 4.
    EXPECT_EQ(best, 4);
    EXPECT_EQ(goal, (Target{Target::kPoint, 0, 0, 45, 23, 0, 0}));
    // No nearer cell: nothing changes.
    EXPECT_FALSE(f.e().rim_goal(f.t.s(id), sea, best, goal));
    // A grass island's rim is land.
    best = -1;
    // Both values are put back to their starting state, so that the checks below can tell an
    // untouched goal from the one found before.
    goal = Target{};
    EXPECT_FALSE(f.e().rim_goal(f.t.s(id), 1, best, goal));
    EXPECT_EQ(best, -1);
    EXPECT_EQ(goal.kind, Target::kNothing);
}

// --- scouting ------------------------------------------------------------------

TEST(Scout, TheNearestIslandWhoseCropsAreUnknownAndTheFirstOfEquals) {
    struct Case {
        const char* what;
        bool first_explored;
        std::uint16_t first_size;
        bool expect_first;
    };
    // Both rims come 125 away from the ship at (30, 30).
    const Case cases[] = {
        {"the first of equals", false, 2, true},
        {"its crops known", true, 2, false},
        {"a tiny island", false, 0, false},
    };
    // The first island's nearest cell is (40, 25), at 10 * 10 + 5 * 5 = 125 squared, and the
    // second's is (25, 40), at 5 * 5 + 10 * 10 = 125. With equal distances only the order of the
    // islands or a ruled out first island decides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Patrols f;
        // This island is added first and so has the lower index, which is what makes it win the
        // tie. Size class 0 takes it out of the choice even though its crops are unknown.
        const std::uint16_t a = f.sea_island(40, 20, 6, 6, c.first_size);
        const std::uint16_t b = f.sea_island(20, 40, 6, 6);
        if (c.first_explored) f.t.w().islands[a].set_explored(SupplyGame::kComputer);
        const std::uint32_t id = f.t.ship(SupplyGame::kComputer, 30, 30);
        f.e().scout(f.p());
        const std::vector<ShipOrder> sent = f.given<ShipOrder>();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].ship, id);
        EXPECT_EQ(sent[0].target, c.expect_first ? (Target{Target::kPoint, 0, 0, 40, 25, 0, 0})
                                                 : (Target{Target::kPoint, 0, 0, 25, 40, 0, 0}));
        const ShipNote& n = f.note(id);
        EXPECT_EQ(n.mission, kScouting);
        EXPECT_EQ(n.target, c.expect_first ? a : b);
        EXPECT_EQ(n.timer, 2);
        EXPECT_FALSE(n.patrol);
    }
}

TEST(Scout, OneScoutAtATimeAndOnlyASoundFreeEmptyShip) {
    // Each refused row breaks one condition and leaves the others met. The health limit lies
    // between 95 and 96 of 128, that is at three quarters. Cargo value 47 is a crop and does not
    // count as goods, so that ship still sails.
    struct Case {
        const char* what;
        std::uint32_t condition;
        std::uint8_t reserved;
        std::uint8_t cargo;
        bool another_scouts;
        bool sent;
    };
    const Case cases[] = {
        {"sound", 96, 0, 0, false, true},
        {"damaged", 95, 0, 0, false, false},
        {"reserved", 128, 1, 0, false, false},
        {"with goods", 128, 0, SupplyGame::kCloth, false, false},
        {"with a crop aboard", 128, 0, 47, false, true},
        {"another scouts", 128, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Patrols f;
        f.sea_island(40, 20, 6, 6);
        const std::uint32_t id = f.t.ship(SupplyGame::kComputer, 30, 30, {c.cargo, 0, 0});
        f.condition(id, c.condition);
        f.note(id).reserved = c.reserved;
        // A note with the scouting mission under another id is enough to hold this ship back; no
        // second ship is added for it.
        if (c.another_scouts) f.note(99).mission = kScouting;
        f.e().scout(f.p());
        EXPECT_EQ(f.given<ShipOrder>().size(), c.sent ? 1u : 0u);
    }
}

TEST(Scout, AnIslandTheComputerSettledIsScoutedOnlyWhenAllowed) {
    Patrols f;
    const std::uint16_t a = f.sea_island(40, 20, 6, 6);
    // The flag marks the island as settled by the computer although no city is founded there. Such
    // an island goes through the island_allowed test, which passes here because no city stands in
    // the way.
    WorldIsland::set_player_flag(f.t.w().islands[a].player_bits, SupplyGame::kComputer);
    f.t.ship(SupplyGame::kComputer, 30, 30);
    f.e().scout(f.p());
    ASSERT_EQ(f.given<ShipOrder>().size(), 1u);  // no city of its own is left there
    Patrols g;
    const std::uint16_t b = g.sea_island(40, 20, 6, 6);
    WorldIsland::set_player_flag(g.t.w().islands[b].player_bits, SupplyGame::kComputer);
    // The partner has just this one city and so still counts as a small settler, which closes the
    // island to the scout.
    g.t.city(b, 0, SupplyGame::kPartner);
    g.t.ship(SupplyGame::kComputer, 30, 30);
    g.e().scout(g.p());
    EXPECT_TRUE(g.given<ShipOrder>().empty());
}

// --- patrols -------------------------------------------------------------------

TEST(PatrolRoute, FourCornersRoundTheIslandClampedToTheMap) {
    Patrols f;
    const std::uint16_t edge = f.sea_island(56, 0, 8, 8);
    const std::uint32_t id = f.t.ship(SupplyGame::kComputer, 50, 20, {0, 0, 0}, 4);
    // The draws have to be fixed before patrol_route, which uses them for the number of legs; 3
    // and 3 with 4 cannons give the timer of 2 checked below.
    f.next_draws(3, 3);
    f.e().patrol_route(f.p(), f.t.s(id), edge);
    const std::vector<RouteEdit> edits = f.given<RouteEdit>();
    // One route is one clearing, four stops, one setting of the once flag and one start. The
    // clearing must come first, or it would wipe the new stops, and the start comes last, when the
    // stops are in place.
    ASSERT_EQ(edits.size(), 7u);
    EXPECT_EQ(edits[0].op, RouteEdit::kClearStop);
    EXPECT_EQ(edits[0].stop, RouteEdit::kEveryStop);
    // left 56 - 3, top 0 - 3 held at 0, right 63 + 3 held at 63, bottom 7 + 3.
    const std::pair<std::uint32_t, std::uint32_t> corners[] = {{53, 0}, {63, 0}, {63, 10}, {53, 10}};
    // The corners run clockwise from the top left, and stop k is edit 1 + k because edit 0 is the
    // clearing.
    for (std::uint8_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(edits[1 + k].op, RouteEdit::kSetStop);
        EXPECT_EQ(edits[1 + k].stop, k);
        EXPECT_EQ(edits[1 + k].target,
                  (Target{Target::kPoint, 0, 0, corners[k].first, corners[k].second, 0, 0}));
    }
    EXPECT_EQ(edits[5].op, RouteEdit::kSetOnce);
    EXPECT_FALSE(edits[5].once);
    EXPECT_EQ(edits[6].op, RouteEdit::kStartRoute);
    for (const RouteEdit& e : edits) {
        EXPECT_EQ(e.player, SupplyGame::kComputer);
        EXPECT_EQ(e.ship, id);
    }
    // The watch shows only what was ordered; these two checks show that the orders reached the
    // ship, whose route is running and repeats.
    EXPECT_TRUE(f.t.s(id).route_active);
    EXPECT_FALSE(f.t.s(id).route_once);
    const ShipNote& n = f.note(id);
    EXPECT_TRUE(n.patrol);
    EXPECT_EQ(n.patrol_island, edge);
    EXPECT_EQ(n.mission, 0);
    EXPECT_EQ(n.timer, 2);
    EXPECT_EQ(n.route_mark, f.t.s(id).route_stop);
}

TEST(PatrolRoute, TheLegsOwedByTheDrawsAndTheCannons) {
    struct Case {
        std::uint32_t a;
        std::uint32_t b;
        std::uint8_t cannons;
        std::uint8_t legs;
    };
    // With 4 or 5 cannons the rows fit 8 - a - b: 8 - 3 - 3 = 2, 8 - 0 - 0 = 8 and 8 - 1 - 2 = 5.
    // With 3 cannons the draws 0 and 0 give 3 legs instead of 8.
    const Case cases[] = {{3, 3, 4, 2}, {0, 0, 4, 8}, {1, 2, 5, 5}, {0, 0, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << int{c.cannons});
        Patrols f;
        const std::uint32_t id = f.t.ship(SupplyGame::kComputer, 30, 30, {0, 0, 0}, c.cannons);
        f.next_draws(c.a, c.b);
        f.e().patrol_route(f.p(), f.t.s(id), 1);
        EXPECT_EQ(f.note(id).timer, c.legs);
    }
}

TEST(PickPatrolShip, APatrolThatIsOverIsCalledBack) {
    struct Case {
        const char* what;
        bool classic;
        std::uint8_t legs;
        std::uint32_t condition;
        bool repair;
        std::uint8_t cargo;
        bool sent_home;  // else stopped; both end the patrol
        bool ended;
    };
    // The home is city 0 of island 0, hence the zeros after the kind.
    const Target home{Target::kCity, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"no legs left", false, 0, 128, false, 0, true, true},
        {"legs left", false, 2, 128, false, 0, false, false},
        {"badly damaged, no repair asked", false, 2, 50, false, 0, false, false},
        {"badly damaged with goods the home lacks", false, 2, 50, true, SupplyGame::kCloth, true, true},
        {"badly damaged with nothing the home lacks", false, 2, 50, true, 0, false, true},
        {"badly damaged, the classic AI", true, 2, 50, true, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Patrols f(c.classic ? fixture::classic_ai_rules() : Rules{});
        const std::uint32_t id = f.t.ship(SupplyGame::kComputer, 30, 30, {c.cargo, 0, 0});
        f.e().patrol_route(f.p(), f.t.s(id), 1);
        f.orders.clear();
        // Set after patrol_route, which writes a drawn number of legs into the same timer.
        f.note(id).timer = c.legs;
        f.condition(id, c.condition);
        // The same call looks over running patrols and picks a new ship. The only ship is not
        // handed out again in the call that ends its patrol, so the result is null in each case.
        EXPECT_EQ(f.e().pick_patrol_ship(f.p(), c.repair), nullptr);
        const std::vector<ShipOrder> sent = f.given<ShipOrder>();
        ASSERT_EQ(sent.size(), c.ended ? 1u : 0u);
        EXPECT_EQ(f.note(id).patrol, !c.ended);
        if (c.ended) {
            // A ship that is sent home gets the city as its target; an order with the empty target
            // stops it where it is.
            EXPECT_EQ(sent[0].target, c.sent_home ? home : Target{});
        }
    }
}

TEST(PickPatrolShip, TheFreeShipWithTheMostCannons) {
    Patrols f;
    f.t.ship(SupplyGame::kComputer, 30, 30, {0, 0, 0}, 1);
    // Two ships have 3 cannons and the earlier one must win, so a later ship has to be strictly
    // better armed to replace it.
    const std::uint32_t armed = f.t.ship(SupplyGame::kComputer, 30, 30, {0, 0, 0}, 3);
    f.t.ship(SupplyGame::kComputer, 30, 30, {0, 0, 0}, 3);
    const std::uint32_t reserved = f.t.ship(SupplyGame::kComputer, 30, 30, {0, 0, 0}, 6);
    f.note(reserved).reserved = 2;
    const std::uint32_t hurt = f.t.ship(SupplyGame::kComputer, 30, 30, {0, 0, 0}, 7);
    // 63 of 128 is just under half. Its 7 cannons would win otherwise, so passing it over shows
    // that damage is looked at before arms.
    f.condition(hurt, 63);
    Ship* picked = f.e().pick_patrol_ship(f.p(), true);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->id, armed);
    // The call itself takes one off each reservation it meets, here from 2 to 1, so a reserved
    // ship becomes free after a number of calls.
    EXPECT_EQ(f.note(reserved).reserved, 1);
    // Without repairs the damaged ship counts as sound.
    EXPECT_EQ(f.e().pick_patrol_ship(f.p(), false)->id, hurt);
}

TEST(PickPatrolShip, ALoneShipWithGoodsItsHomeLacksNeverPatrols) {
    struct Case {
        const char* what;
        bool home_full;
        bool has_home;
        bool second_ship;
        bool picked;
    };
    const Case cases[] = {
        {"the home lacks them", false, true, false, false},
        {"the home is full of them", true, true, false, true},
        {"no home", false, false, false, false},
        {"not alone", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Patrols f;
        // Filled to the city's capacity, the home has no room for more cloth, and the goods aboard
        // are no longer a reason to keep the ship for trade.
        if (c.home_full) f.t.stock(f.home_city, SupplyGame::kCloth, f.t.at(f.home_city).capacity);
        f.p().has_home = c.has_home;
        const std::uint32_t id = f.t.ship(SupplyGame::kComputer, 30, 30, {SupplyGame::kCloth, 0, 0}, 2);
        if (c.second_ship) f.t.ship(SupplyGame::kComputer, 30, 30, {SupplyGame::kCloth, 0, 0});
        Ship* picked = f.e().pick_patrol_ship(f.p(), false);
        // The id is compared as well, so picking the second ship would not pass for picking the
        // first.
        EXPECT_EQ(picked != nullptr && picked->id == id, c.picked);
    }
}

TEST(GuardIdleShip, TheFirstIdleShipGuardsTheHomeIsland) {
    Patrols f;
    // The first three ships each fail one condition: on sale, goods aboard, health under 96 of
    // 128. They come before the guard in order, so each has to be skipped for the right reason.
    const std::uint32_t for_sale = f.t.ship(SupplyGame::kComputer, 30, 30);
    f.t.s(for_sale).for_sale = true;
    const std::uint32_t loaded = f.t.ship(SupplyGame::kComputer, 30, 30, {SupplyGame::kCloth, 0, 0});
    const std::uint32_t hurt = f.t.ship(SupplyGame::kComputer, 30, 30);
    f.condition(hurt, 95);
    const std::uint32_t guard = f.t.ship(SupplyGame::kComputer, 30, 30);
    f.e().guard_idle_ship(f.p(), true);
    EXPECT_TRUE(f.note(guard).patrol);
    EXPECT_EQ(f.note(guard).patrol_island, 0);
    for (const std::uint32_t id : {for_sale, loaded, hurt}) EXPECT_FALSE(f.note(id).patrol);
    // The island's corners: the home island lies at world (1, 1), 8 x 8.
    const std::vector<RouteEdit> edits = f.given<RouteEdit>();
    // Seven edits are exactly one route, so no second ship was sent out.
    ASSERT_EQ(edits.size(), 7u);
    // Edit 1 is the top left corner and edit 3 the bottom right. The island covers 1 to 8 both
    // ways, so these bounds ask only that the route does not cut into it.
    EXPECT_LE(edits[1].target.x, 1u);
    EXPECT_LE(edits[1].target.y, 1u);
    EXPECT_GE(edits[3].target.x, 8u);
    EXPECT_GE(edits[3].target.y, 8u);
    // Without a home city nothing.
    Patrols none;
    // The city still stands in this world; clearing the flag alone must be enough to stop the
    // guard.
    none.p().has_home = false;
    none.t.ship(SupplyGame::kComputer, 30, 30);
    none.e().guard_idle_ship(none.p(), false);
    EXPECT_TRUE(none.orders.empty());
}

// --- in a running game -------------------------------------------------------------

TEST(FleetScenario, AComputerBuysAShipOrdersOneAtItsYardAndPatrols) {
    Patrols f;
    f.t.city(1, 0, SupplyGame::kComputer);
    f.t.home(f.home_city);
    f.t.yard(f.home_city, 5, 0);
    World& w = f.t.w();
    w.players[SupplyGame::kComputer].gold = 100000;
    w.players[SupplyGame::kPartner].gold = 500;
    const std::uint32_t offered = f.t.ship(SupplyGame::kPartner, 40, 40);
    f.t.s(offered).for_sale = true;
    f.p().logistics_timer = 0;
    std::uint64_t ticks = 0;
    // The tick limit keeps a purchase that never happens from hanging the test; the assertion
    // after the loop then reports it.
    while (f.t.s(offered).owner != SupplyGame::kComputer && ticks < 1000) {
        f.t.g.sim->tick();
        ++ticks;
    }
    ASSERT_EQ(f.t.s(offered).owner, SupplyGame::kComputer);
    // The price passes whole from buyer to seller. Exact equality also means that nothing else may
    // have changed either purse in these ticks.
    EXPECT_EQ(w.players[SupplyGame::kComputer].gold, 100000 - fixture::kSloopPrice);
    EXPECT_EQ(w.players[SupplyGame::kPartner].gold, 500 + fixture::kSloopPrice);
    EXPECT_TRUE(f.note(offered).patrol);
    EXPECT_TRUE(f.t.s(offered).route_active);
    // The next round finds it short of a ship again and orders one.
    for (int i = 0; i < 400 && w.cost_buildings.back().order == 255; ++i) f.t.g.sim->tick();
    // 255 means that no ship is on order. The yard is read as the last cost building, so adding
    // another one after it in the setup would make this look at the wrong record.
    EXPECT_NE(w.cost_buildings.back().order, 255);
    EXPECT_FALSE(f.given<ShipyardOrder>().empty());
}

TEST(FleetScenario, AScoutSailsToAnUnexploredIslandAndExploresIt) {
    Patrols f;
    const std::uint16_t sea = f.sea_island(40, 20, 6, 6);
    const std::uint32_t id = f.t.ship(SupplyGame::kComputer, 30, 30, {0, 0, 0}, 2);
    f.e().scout(f.p());
    ASSERT_EQ(f.note(id).mission, kScouting);
    // A reference into the island list, read again after the ticks. Adding an island in between
    // could move the list and leave it dangling.
    const std::vector<bool>& explored = f.t.w().islands[sea].explored;
    // The vector may be shorter than the player's number, which counts as not explored, so its
    // size is checked before the element is read.
    ASSERT_FALSE(SupplyGame::kComputer < explored.size() && explored[SupplyGame::kComputer]);
    // Its mission ends with the look at the island once it lies there.
    for (int tick = 0; tick < 6000 && f.note(id).mission == kScouting; ++tick) f.t.g.sim->tick();
    EXPECT_EQ(f.note(id).mission, 0);
    ASSERT_GT(explored.size(), SupplyGame::kComputer);
    EXPECT_TRUE(explored[SupplyGame::kComputer]);
    const std::vector<ExploreOrder> looks = f.given<ExploreOrder>();
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].ship, id);
    EXPECT_TRUE(f.e().knows_crops(f.p(), sea));
}

// The purchase world: the computer, short of ships with two cities, buys the
// person's ship on offer, orders more at its yard and patrols; twins, a
// codec-fed twin and a game reloaded halfway stay alike.
TEST(FleetScenario, TwinsOfThePurchaseWorldAlike) {
    Patrols f;
    f.t.city(1, 0, SupplyGame::kComputer);
    f.t.home(f.home_city);
    f.t.yard(f.home_city, 5, 0);
    World& w = f.t.w();
    w.players[SupplyGame::kComputer].gold = 100000;
    const std::uint32_t offered = f.t.ship(SupplyGame::kPartner, 40, 40);
    f.t.s(offered).for_sale = true;
    f.sea_island(40, 20, 6, 6);
    // The world has to be fully set up before this line, as the games of the run start from it.
    // Results are read from run.world() afterwards.
    fixture::TwinRun run(w, f.t.g.game.buildings, f.t.g.game.figures, Rules{});
    run.compare_every(500);
    // The survey that finds the yard is not the fleet's: each game is told.
    run.at(1, [](Simulation& sim) {
        for (AiPlayer& p : sim.computers.state->players) {
            if (p.player != SupplyGame::kComputer) continue;
            p.has_yard = true;
            p.yard_island = 0;
            p.yard_x = 5;
            p.yard_y = 0;
        }
    });
    // One counter for each game that is there at tick 0. The fourth game is reloaded halfway,
    // after that hook has run, and is not counted; another game at the start would need a longer
    // vector.
    std::vector<std::size_t> given(3, 0);
    std::size_t game = 0;
    run.at(0, [&](Simulation& sim) {
        const std::size_t mine = game++;
        // The index is captured by value, so each watch keeps its own number while game counts on;
        // the counters themselves are shared by reference.
        sim.computers.engine->order_watch = [&given, mine](const Command&, const CommandResult&) {
            ++given[mine];
        };
    });
    run.run(12000, 6000);
    ASSERT_EQ(run.games(), 4u);
    EXPECT_EQ(run.world().ship(offered)->owner, SupplyGame::kComputer);
    // Equal counts alone would also hold for games that gave no orders, so a minimum is asked of
    // the first.
    EXPECT_GE(given[0], 10u);
    EXPECT_EQ(given[1], given[0]);
    EXPECT_EQ(given[2], given[0]);
}

}  // namespace
}  // namespace tavro::sim::ai
