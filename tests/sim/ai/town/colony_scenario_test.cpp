// A colony founded in a running game under each AI, the economy audit after
// every tick: the home city, grown in its settlers' stage, wants a colony
// for the grapes it lacks; its ship loads at home over several steps, the
// settlement opens, and the computer founds its second city on the fertile
// island, which becomes a colony. The game runs alike in twins, a codec-fed
// twin and a game reloaded while the colony ship loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/sim/ai/town/colony_fixture.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::colony_scenario_test {
namespace {

using ai::Engine;
namespace colony = fixture::colony;
namespace town = fixture::town;

constexpr std::uint64_t kMinuteTicks = 60000 / Simulation::kTickMs;
// Past the settlers' stage's fifty minutes, so that the town counts as grown.
constexpr std::uint64_t kStartMs = 3'100'000;
constexpr std::uint8_t kColonyStage = 1;

Rules colony_rules(bool classic) {
    Rules rules;
    rules.computers = Engine::kComputersOn;
    rules.bugs.classic_ai = classic;
    return rules;
}

const ai::AiPlayer* record_of(const Simulation& sim) {
    for (const ai::AiPlayer& p : sim.computers.state->players) {
        if (p.player == town::kComputer) return &p;
    }
    return nullptr;
}

// The computer's record as the fixture leaves it: its home city grown to
// the settlers' stage, and no city taken up yet, so that the engine takes it
// up itself.
void settlers_at_home(Simulation& sim) {
    for (ai::AiPlayer& p : sim.computers.state->players) {
        if (p.player != town::kComputer) continue;
        p.has_home = true;
        p.home_island = town::kIsland;
        p.home_number = 0;
        p.top_stage = 0x15;
        ai::CityPlan& plan = sim.computers.engine->plan_of(p, town::kIsland, 0);
        plan.stage = 0x15;
        plan.stage_at = 0;
        p.has_city = false;
        p.tasks.clear();
    }
}

struct ColonyGame : colony::ColonyTown {
    explicit ColonyGame(bool classic) : ColonyTown(colony_rules(classic), town::coastal_kontors, kStartMs) {
        // Food for the classic AI's load, and people enough that the new
        // city, on an island of less than 2000 tiles, is a colony.
        stock(colony::kFood) = colony::kColonyStock;
        city().residents = {900, 200, 100};
        settlers_at_home(*g.sim);
    }
};

// Loading: the settling ship is chosen and the settlement not yet open.
bool loading(const Simulation& sim) {
    const ai::AiPlayer* p = record_of(sim);
    return p != nullptr && p->settlement.ship != 0 && !p->settlement.active;
}

const City* colony_city(const World& world) {
    for (const City& c : world.cities) {
        if (c.island == colony::kFertileIsland && c.owner == town::kComputer) return &c;
    }
    return nullptr;
}

TEST(ColonyScenario, TheHomeCitysShipLoadsAndFoundsAColonyOnTheFertileIsland) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        ColonyGame t(classic);
        std::uint32_t transfers = 0;
        t.e().order_watch = [&transfers](const Command& order, const CommandResult& result) {
            if (std::holds_alternative<CargoTransfer>(order) && result.accepted) ++transfers;
        };
        bool loading_seen = false;
        bool opened = false;
        for (std::uint64_t tick = 0; tick < 15 * kMinuteTicks && colony_city(t.w()) == nullptr; ++tick) {
            t.g.sim->tick();
            ASSERT_TRUE(
                fixture::expect_balanced_economy(t.g.sim->logistics, t.w(), "tick " + std::to_string(tick)));
            const ai::AiPlayer* p = record_of(*t.g.sim);
            if (p == nullptr) continue;
            if (p->settlement.load_started != 0) loading_seen = true;
            if (p->settlement.active) opened = true;
        }
        EXPECT_EQ(loading_seen, !classic) << "the own AI sends its ship home to load";
        EXPECT_TRUE(opened);
        EXPECT_GE(transfers, 3u) << "wood, tools and food or bricks taken aboard";
        const City* founded = colony_city(t.w());
        ASSERT_NE(founded, nullptr);
        for (std::uint64_t tick = 0; tick < kMinuteTicks; ++tick) t.g.sim->tick();
        const ai::AiPlayer* p = record_of(*t.g.sim);
        ASSERT_NE(p, nullptr);
        bool colony = false;
        for (const ai::CityPlan& plan : p->plans) {
            if (plan.island == colony::kFertileIsland && plan.number == founded->number)
                colony = plan.stage == kColonyStage;
        }
        EXPECT_TRUE(colony) << "the new city is a colony";
    }
}

TEST(ColonyScenario, TheColonyRunsAlikeInTwinsAndReloadedWhileTheShipLoads) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        ColonyGame t(classic);
        // The tick at which the ship loads and the one at which the colony
        // stands, found in a game of its own that starts as the twins do: the
        // twins run that far and a little beyond, not the whole quarter hour.
        std::uint64_t reload = 0;
        std::uint64_t founded = 0;
        {
            World world = t.w();
            world.scenario_rules = colony_rules(classic);
            Simulation probe(world, t.g.game.buildings, t.g.game.figures, colony_rules(classic));
            for (std::uint64_t tick = 0; tick < 15 * kMinuteTicks && founded == 0; ++tick) {
                if (tick == 1) settlers_at_home(probe);
                probe.tick();
                if (reload == 0 && tick < 5 * kMinuteTicks && loading(probe)) reload = tick + 1;
                if (colony_city(probe.world) != nullptr) founded = tick + 1;
            }
        }
        ASSERT_NE(reload, 0u);
        ASSERT_NE(founded, 0u);
        fixture::TwinRun run(t.w(), t.g.game.buildings, t.g.game.figures, colony_rules(classic));
        run.at(1, settlers_at_home);
        bool loading_at_reload = false;
        run.at(reload, [&loading_at_reload](Simulation& sim) { loading_at_reload = loading(sim); });
        run.compare_every(10);
        run.run(founded + kMinuteTicks / 4, reload);
        ASSERT_EQ(run.games(), 4u);
        EXPECT_TRUE(loading_at_reload) << "the settlement record is saved while the ship loads";
        EXPECT_NE(colony_city(run.world()), nullptr);
    }
}

}  // namespace
}  // namespace tavro::sim::colony_scenario_test
