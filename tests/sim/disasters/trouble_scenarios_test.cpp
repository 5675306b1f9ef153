// Trouble in running games: each scenario runs a Simulation of the troubled
// town, with the walkers' books audited and the growth entries checked after
// every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/disasters/disasters.h"
#include "sim/disasters/drought.h"
#include "sim/disasters/eruption.h"
#include "sim/paths/catchment.h"
#include "sim/simulation.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/growth_check.h"
#include "tests/sim/trouble_town.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// No outbreaks, droughts or eruptions of their own: each scenario starts
// the trouble it is about.
Rules quiet_rules() {
    Rules rules;
    // Only the outbreak scenario puts `fires` back to 0 to let fires break out; the rest keep
    // these settings and start their trouble by hand.
    rules.plagues = 2;
    rules.fires = 2;
    rules.volcanoes = 1;
    return rules;
}

// One game of the troubled town. A scenario edits `world`, `table` and `rules` first, calls
// begin(), and from then on reads and changes `sim->world`. `sim` is null until begin(), so
// run_until(), first() and start() must come after it.
struct TroubleGame : TroubledTown {
    std::unique_ptr<Simulation> sim;
    // Counts over all run_until() calls of a game, so a failure names the tick of the whole game
    // and not of the last call.
    std::uint64_t ticks = 0;

    explicit TroubleGame(Rules game_rules = quiet_rules()) {
        world.balance.general[5] = 0;  // fires stay where they start
        world.balance.general[6] = 0;
        rules = std::move(game_rules);
    }
    // A burning house loses residents: a Kontor's food and many residents
    // keep the lowest class's houses lived in while a fire burns its course.
    void feed_the_lowest_class() {
        place(kChainKontor, 24, 1);
        city().stock[table.food_ware] = 100'000;
        // Residents are booked in 64ths of a person: 40 * 64 = 2560 is 40 whole residents, exactly
        // the limit raised here. The houses therefore start full and have the most to lose before
        // a fire empties them.
        table.classes[0].max_per_house = 40;
        for (House& h : world.houses) {
            if (h.resident_class == 0) h.residents = 40 * 64;
        }
    }
    void begin() { sim = std::make_unique<Simulation>(world, table, figures, rules); }
    // Ticks until `done` answers true, at most `most` ticks, auditing after
    // every tick; answers whether `done` was reached.
    bool run_until(std::uint64_t most, const std::function<bool()>& done) {
        // The audits come before `done`, so a scenario's condition is never asked about a tick
        // whose books are broken. False means either that the ticks ran out or that an audit
        // failed; in the second case a test failure has already been added.
        for (std::uint64_t i = 0; i < most; ++i) {
            sim->tick();
            ++ticks;
            const std::string when = "tick " + std::to_string(ticks);
            if (!expect_balanced_economy(sim->logistics, sim->world, when)) return false;
            const ::testing::AssertionResult growth = growth_entries_sound(sim->world, table);
            if (!growth) {
                ADD_FAILURE() << when << ": " << growth.message();
                return false;
            }
            if (done()) return true;
        }
        return false;
    }
    // Searches in slot order and answers null when no such walker lives. Ask again after each tick
    // instead of keeping the pointer, since a walker may leave the pool while the game runs.
    const Walker* first(WalkerKind kind) const {
        for (const Pool::Slot& slot : sim->logistics.walkers.slots) {
            if (slot.walker && slot.walker->kind == kind) return &*slot.walker;
        }
        return nullptr;
    }
    // Starts the trouble on island 0 of the running game and writes its events into the
    // simulation's own list, where count() can find them.
    bool start(TilePos at, Disaster::Kind kind, std::uint8_t duration) {
        return start_disaster(sim->world, table, 0, at, kind, duration, &sim->disaster_events.entries, 0);
    }
    template <typename Event, typename Pred>
    std::size_t count(const std::vector<Event>& events, Pred pred) const {
        return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), pred));
    }
};

TEST(TroubleScenario, AFireFighterPutsOutAHouseFire) {
    TroubleGame g;
    g.begin();
    ASSERT_TRUE(g.start({8, TroubledTown::kHomesY}, Disaster::fire, 25));
    std::uint16_t load = 0;
    ASSERT_TRUE(g.run_until(4000, [&] {
        // Overwritten on every tick a fighter is about, since it may be gone by the time the test
        // looks. What remains is the last load seen, up to and including the tick on which the
        // fire goes out.
        if (const Walker* fighter = g.first(WalkerKind::firefighter)) load = fighter->load;
        return g.sim->logistics.fires_put_out != 0;
    }));
    EXPECT_EQ(g.sim->logistics.fires_put_out, 1u);
    EXPECT_EQ(load, 32);
    EXPECT_TRUE(g.sim->world.disasters.empty());
    EXPECT_NE(g.sim->world.house(0, 8, TroubledTown::kHomesY), nullptr);
    // Runs on until the fighter has left the game, so the audits also cover its way out and the
    // release of whatever it held.
    EXPECT_TRUE(g.run_until(2000, [&] { return g.first(WalkerKind::firefighter) == nullptr; }));
}

TEST(TroubleScenario, AnOutbreakFireLeftAloneBurnsItsHouseToARuinAtAge25) {
    // The first seed of stream 1 whose first roll sets a house of the lowest
    // class on fire.
    std::unique_ptr<TroubleGame> g;
    // Each seed gets a game of its own, as a used one can't be rolled again. The loop ends at the
    // first game kept in `g`; if none of the 199 seeds fits, ASSERT_TRUE(g) below reports it.
    for (std::uint64_t seed = 1; seed < 200 && !g; ++seed) {
        Rules rules = quiet_rules();
        rules.fires = 0;
        auto candidate = std::make_unique<TroubleGame>(rules);
        candidate->world.productions[candidate->fire_well].on = 0;  // nobody comes
        candidate->feed_the_lowest_class();
        candidate->world.random[1].seed(seed, 1);
        candidate->city().event_time = 1;
        candidate->begin();
        (void)candidate->run_until(2, [] { return false; });
        // The result of run_until() was dropped because its condition never holds, so a broken
        // audit shows only here. Without this return the search would go on to the next seed after
        // a failure.
        if (::testing::Test::HasFailure()) return;
        // Only the fed lowest class keeps its residents while it burns.
        const World& w = candidate->sim->world;
        if (!w.disasters.empty() && w.house(0, w.disasters[0].x, w.disasters[0].y)->resident_class == 0) {
            g = std::move(candidate);
        }
    }
    ASSERT_TRUE(g);
    // A copy, because the entry leaves `world.disasters` when the house burns down while the
    // position is still needed afterwards.
    const Disaster fire = g->sim->world.disasters.front();
    ASSERT_EQ(fire.kind, Disaster::fire);
    EXPECT_EQ(fire.duration, 25);
    std::uint8_t oldest = 0;
    const auto burned = [&] {
        return g->count(g->sim->disaster_events.entries, [&](const DisasterEvent& e) {
            return e.kind == DisasterEvent::Kind::burned_down && e.x == fire.x && e.y == fire.y;
        }) != 0;
    };
    // Taken as an absolute position, not as a list size, so that the comparison at the end still
    // holds if the event list drops old entries meanwhile.
    const std::size_t constructions = g->sim->construction_events.next_position();
    ASSERT_TRUE(g->run_until(6000, [&] {
        // Read after each tick. On the tick that ends the fire at its duration of 25 the entry is
        // already gone, so the highest age ever seen here is 24.
        if (const Disaster* d = disaster_at(g->sim->world, 0, fire.x, fire.y)) oldest = d->age;
        return burned();
    }));
    EXPECT_EQ(oldest, 24);
    EXPECT_EQ(g->sim->world.house(0, fire.x, fire.y), nullptr);
    const assets::BuildingType* left =
        type_of_cell(g->table, g->sim->world.islands[0].map.cell(fire.x, fire.y));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->kind, kKindRuin);
    EXPECT_GT(g->sim->construction_events.next_position(), constructions);
    EXPECT_EQ(disaster_at(g->sim->world, 0, fire.x, fire.y), nullptr);
}

TEST(TroubleScenario, ADoctorCuresAPlague) {
    TroubleGame g;
    g.begin();
    ASSERT_TRUE(g.start({5, TroubledTown::kHomesY}, Disaster::plague, 20));
    std::uint16_t load = 0;
    ASSERT_TRUE(g.run_until(4000, [&] {
        // Followed tick by tick like the fire fighter's load, so the value outlives the doctor.
        if (const Walker* doctor = g.first(WalkerKind::doctor)) load = doctor->load;
        return g.sim->logistics.plagues_cured != 0;
    }));
    EXPECT_EQ(load, 32);
    EXPECT_TRUE(g.sim->world.disasters.empty());
    EXPECT_EQ(g.sim->world.house(0, 5, TroubledTown::kHomesY)->services & 3, 0u);
}

TEST(TroubleScenario, ARobberStealsAReturningCartsLoadAndItsReservationsComeBack) {
    TroubleGame g;
    g.begin();
    // The city must expect the 32 before the cart is launched with `incoming` 32: the audit
    // compares the two after every tick and would fail on the first one if either were missing.
    g.sim->world.city(0, 0)->incoming[kLeafWare] = 32;  // what the cart brings
    g.sim->logistics.spawn_robber({0, 8, 6, 0});
    Walker cart = TroubledTown::returning_cart(32);
    cart.incoming = 32;
    const Handle victim = g.sim->logistics.launch(std::move(cart));
    ASSERT_TRUE(g.run_until(1200, [&] { return g.sim->logistics.thefts != 0; }));
    EXPECT_EQ(g.sim->logistics.thefts, 1u);
    EXPECT_EQ(g.sim->logistics.goods_stolen, 32u);
    // The robbed cart is gone from the pool, so its handle finds nothing; with it went its claim
    // on the city's books, which must be back at 0.
    EXPECT_EQ(g.sim->logistics.walkers.find(victim), nullptr);
    EXPECT_EQ(g.sim->world.city(0, 0)->incoming[kLeafWare], 0u);
    EXPECT_TRUE(g.run_until(2000, [&] { return g.first(WalkerKind::robber) == nullptr; }));
}

TEST(TroubleScenario, ARequestedDroughtWithersFieldsWhichRecover) {
    TroubleGame g;
    g.world.islands[0].drought_start = 1;
    g.begin();
    std::uint64_t withered = 0, recovered = 0;
    std::size_t seen = 0;
    bool over = false;
    // The crop's bit is its ware number less 45. It is set in the running game's island, after
    // begin().
    g.sim->world.islands[0].header().fertility |= 1u << (kCropWare - 45);
    g.sim->world.rule_copy.fertile_fields = true;
    ASSERT_TRUE(g.run_until(20000, [&] {
        const auto& events = g.sim->island_events.entries;
        // `seen` lives outside the lambda, so each event is counted once over the whole run. The
        // loop finishes the list before `over` is answered, so recoveries booked on the last tick
        // are still added.
        for (; seen < events.size(); ++seen) {
            const IslandEvent& e = events[seen];
            if (e.kind == IslandEvent::Kind::crops_withered) withered += e.count;
            if (e.kind == IslandEvent::Kind::crops_recovered) recovered += e.count;
            if (e.kind == IslandEvent::Kind::drought_over) over = true;
        }
        return over;
    }));
    EXPECT_GT(withered, 0u);
    EXPECT_EQ(recovered, withered);
    EXPECT_EQ(g.sim->world.islands[0].drought, 0);
}

TEST(TroubleScenario, AForcedEruptionSetsAHouseOnFireAndDestroysARoad) {
    TroubleGame g;
    // Rows of houses and roads all round the crater.
    for (std::int32_t y = 8; y < static_cast<std::int32_t>(TroubledTown::kHeight); ++y) {
        // The pattern repeats every three rows: row 8 gets houses at x 23, 25, 27 and so on, row 9
        // gets nothing of its own, row 10 is road, and row 11 has houses again. Lava thus meets
        // both in whichever direction it flows.
        for (std::int32_t x = 23; x < static_cast<std::int32_t>(TroubledTown::kWidth); ++x) {
            if ((y - 8) % 3 == 2) {
                g.road(x, y, x, y);
            } else if ((y - 8) % 3 == 0 && x % 2 == 1) {
                g.place(kHouse, x, y);
            }
        }
    }
    g.begin();
    ASSERT_TRUE(erupt(g.sim->world,
                      {0, static_cast<std::uint16_t>(TroubledTown::kCraterAt.x),
                       static_cast<std::uint16_t>(TroubledTown::kCraterAt.y)},
                      1234, true, &g.sim->volcano_events.entries));
    // Waits for both lists, since lumps may still be on the map when no eruption is left.
    ASSERT_TRUE(g.run_until(1000, [&] {
        return g.sim->world.volcanoes.eruptions.empty() && g.sim->world.volcanoes.lumps.empty();
    }));
    const auto& events = g.sim->volcano_events.entries;
    EXPECT_GT(g.count(events, [](const VolcanoEvent& e) { return e.kind == VolcanoEvent::fire; }), 0u);
    EXPECT_GT(g.count(events, [](const VolcanoEvent& e) { return e.kind == VolcanoEvent::destroyed; }), 0u);
    for (const VolcanoEvent& e : events) {
        if (e.kind == VolcanoEvent::fire) {
            // Fires set by lava must still burn when the last lump is gone. The assertion also
            // guards the next line against a null pointer.
            ASSERT_NE(disaster_at(g.sim->world, 0, e.x, e.y), nullptr);
            EXPECT_EQ(disaster_at(g.sim->world, 0, e.x, e.y)->kind, Disaster::fire);
        }
        if (e.kind == VolcanoEvent::destroyed) {
            EXPECT_NE(type_of_cell(g.table, g.sim->world.islands[0].map.cell(e.x, e.y))->id, kChainRoad);
        }
    }
}

TEST(TroubleScenario, ADeerIsShotAndItsGameDeliveredToTheLodge) {
    TroubleGame g;
    g.begin();
    // Ends on the first delivery, which is why exactly one deer has been shot and the lodge holds
    // a single load of 32, however many deer have appeared.
    ASSERT_TRUE(g.run_until(8000, [&] { return g.sim->world.productions[g.lodge].input1 != 0; }));
    EXPECT_GE(g.sim->logistics.deer_spawned, 1u);
    EXPECT_EQ(g.sim->logistics.deer_shot, 1u);
    EXPECT_EQ(g.sim->world.productions[g.lodge].input1, 32);
}

}  // namespace
}  // namespace tavro::sim
