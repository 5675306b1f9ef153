// Once warmed up, running the game and hashing it allocate nothing: every
// buffer keeps its memory from one tick (and one hash) to the next.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "assets/figure_table.h"
#include "sim/script_host.h"
#include "sim/simulation.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

struct ReadingHost : ScriptHost {
    std::size_t seen = 0;
    void after_tick(Simulation&, const TickEvents& events) override {
        seen += events.ships.size() + events.military.size() + events.disasters.size();
    }
    std::vector<ScriptState> save_states() override { return {}; }
};

struct SampleGame {
    World world;
    assets::FigureTable figures;

    SampleGame() : world(sample::load(halvwrite::sample_game()).value()) {
        auto table = assets::FigureTable::load(sample::Installation::get().directory);
        EXPECT_TRUE(table.ok());
        if (table.ok()) figures = std::move(table).value();
    }
};

// Ticks with events flowing through every buffer the parts fill; within the
// warm-up each buffer passes its limit and is trimmed once.
void ticks_with_events(Simulation& sim, int ticks) {
    for (int k = 0; k < ticks; ++k) {
        for (std::uint32_t i = 0; i < 10; ++i) {
            sim.fleet.events.push_back(ShipEvent{});
            sim.military.events.push_back(MilitaryEvent{});
            sim.logistics.disaster_events.push_back(DisasterEvent{});
            // Pushed between ticks, these reach no script: they only take the
            // buffers past their limit, as the houses and cities steps would.
            sim.house_events.push(HouseEvent{});
            sim.city_events.push(CityEvent{});
        }
        sim.tick();
    }
}

TEST(SimulationAllocations, NoneAfterWarmUp) {
    for (const bool with_host : {false, true}) {
        SCOPED_TRACE(with_host);
        SampleGame game;
        // A new pirate ship every two minutes, and each free trader that
        // comes in at the map's edge, is a new ship, which allocates; the
        // pirates' and the free traders' warm ticks are counted in tests of
        // their own.
        game.world.flags |= World::kNoPiratesFlag | World::kNoFreeTradersFlag;
        // The native village's warriors walk its roads for good, and every way
        // a soldier plans still allocates: the village keeps no castle here.
        std::erase_if(game.world.cost_buildings, [](const CostBuilding& c) {
            return c.island == 1 && c.x == halvwrite::kVillageCastleAt.first &&
                   c.y == halvwrite::kVillageCastleAt.second;
        });
        // The two treaty partners find no island for a city and give their
        // ships to the pirates, whose hunts and fights allocate: they start
        // without ships.
        game.world.erase_ships([](const Ship& s) {
            return s.owner == halvwrite::kSampleTradeOffer || s.owner == halvwrite::kSampleAtWar;
        });
        Simulation sim(game.world, sample::Installation::get().buildings, game.figures, Rules{});
        sim.offer_names({"Nordhafen"}, {"Möwe", "Hai"});
        ReadingHost host;
        if (with_host) sim.script_host = &host;
        sim.set_speed(8);
        // Long enough for the route ship's ways in both directions, and the
        // patrols the computer's ships sail, to have taken the sea planner's
        // buffers to their largest.
        ticks_with_events(sim, 15000);
        (void)sim.state_hash();

        const auto ticks = tavro_test::count_allocations([&] { ticks_with_events(sim, 1000); });
        EXPECT_EQ(ticks.count, 0u);
        const std::function<bool()> go_on = [] { return true; };
        const auto advanced = tavro_test::count_allocations([&] {
            for (int frame = 0; frame < 100; ++frame) sim.advance(100, go_on);
        });
        EXPECT_EQ(advanced.count, 0u);
        // The state grew over those ticks: the hash buffer takes its size once more.
        (void)sim.state_hash();
        std::uint64_t hash = 0;
        const auto hashed = tavro_test::count_allocations([&] {
            for (int k = 0; k < 100; ++k) hash ^= sim.state_hash();
        });
        EXPECT_EQ(hashed.count, 0u);
        EXPECT_EQ(hash, 0u);  // an even number of equal hashes
        if (with_host) {
            EXPECT_GT(host.seen, 0u);
        }
    }
}

}  // namespace
}  // namespace tavro::sim
