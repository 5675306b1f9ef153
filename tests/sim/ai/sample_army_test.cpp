// The sample game's computer players lead their soldiers alike in twins, a
// codec-fed twin and a game reloaded halfway: Bertram's recruiting sends his
// four swordsmen from Westhafen's Kontor to its market. Bertram keeps peace
// with the natives, so the island holds no enemy of his and the island watch
// gives peacetime orders there: the land forces clear a soldier's target
// when it arrives, so the watch gathers the four at the Kontor again and the
// next recruiting pass sends them back to the market. Every order about
// soldiers the computers give is the same in every game, the reloaded one's
// from the tick it joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro::sim::ai {
namespace {

constexpr std::uint8_t kArmyBertram = halvwrite::kSampleRival;
constexpr std::uint16_t kArmySecondIsland = 1;  // among the World's islands
constexpr std::uint64_t kArmyTicks = 12000;
constexpr std::uint64_t kArmyReload = 6000;

struct ArmyOrder {
    std::uint64_t time_ms = 0;
    Command order;
    bool accepted = false;
    friend bool operator==(const ArmyOrder&, const ArmyOrder&) = default;
};

bool army_order(const Command& c) {
    return std::holds_alternative<SoldierOrder>(c) || std::holds_alternative<SoldierCommand>(c) ||
           std::holds_alternative<CastleOrder>(c);
}

Target westhafen_market(const World& world) {
    const WorldIsland& island = world.islands[kArmySecondIsland];
    return Target{Target::kHalfPoint,
                  0,
                  0,
                  2 * (island.x + halvwrite::kWesthafenMarket.first) + 1,
                  2 * (island.y + halvwrite::kWesthafenMarket.second) + 1,
                  0,
                  0};
}

Target westhafen_kontor(const World& world) {
    const WorldIsland& island = world.islands[kArmySecondIsland];
    return Target{Target::kHalfPoint,
                  0,
                  0,
                  2 * (island.x + halvwrite::kWesthafenKontor.first) + 1,
                  2 * (island.y + halvwrite::kWesthafenKontor.second) + 1,
                  0,
                  0};
}

TEST(SampleArmy, BertramsSwordsmenGuardWesthafensMarketAlikeInEveryGame) {
    const sample::Loaded loaded = sample::load_installed(halvwrite::kSampleScenarioPath);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const World& start = loaded.value();
    std::vector<const Soldier*> his;
    for (const Soldier& s : start.soldiers) {
        if (s.owner == kArmyBertram) his.push_back(&s);
    }
    ASSERT_EQ(his.size(), halvwrite::kBertramSoldiers);
    for (const Soldier* s : his) {
        EXPECT_EQ(s->island, kArmySecondIsland);
        // Written in his colour, kept as the family's first figure.
        EXPECT_EQ(s->figure, halvwrite::kSampleSwordsman);
    }

    const assets::FigureTable figures = sample::installed_figures();
    fixture::TwinRun run(start, sample::Installation::get().buildings, figures, Rules{});
    run.compare_every(2000);
    std::map<const Simulation*, std::vector<ArmyOrder>> given;
    const auto watch = [&](Simulation& game) {
        if (game.computers.engine->order_watch) return;
        Simulation* at = &game;
        game.computers.engine->order_watch = [&given, at](const Command& c, const CommandResult& r) {
            if (army_order(c)) given[at].push_back(ArmyOrder{at->world.time_ms, c, r.accepted});
        };
    };
    run.at(0, watch);
    std::size_t before_reload = 0;
    run.at(kArmyReload, [&](Simulation& game) {
        // The reloaded game joined after the tick before.
        if (&game == &run.first()) before_reload = given[&game].size();
        watch(game);
    });
    std::vector<std::vector<std::uint32_t>> standing;
    run.at(kArmyTicks - 1, [&](Simulation& game) {
        std::vector<std::uint32_t> at;
        for (const Soldier& s : game.world.soldiers) {
            if (s.owner == kArmyBertram)
                at.insert(at.end(), {s.id, static_cast<std::uint32_t>(s.x), static_cast<std::uint32_t>(s.y)});
        }
        standing.push_back(at);
    });
    run.run(kArmyTicks, kArmyReload);
    ASSERT_EQ(run.games(), 4u);
    ASSERT_EQ(given.size(), 4u);
    ASSERT_EQ(standing.size(), 4u);

    const Simulation* first = &run.first();
    const std::vector<ArmyOrder>& orders = given[first];
    ASSERT_FALSE(orders.empty());
    bool reloaded = false;
    for (const auto& [game, list] : given) {
        if (game == first) continue;
        if (list.size() == orders.size()) {
            EXPECT_EQ(list, orders);
        } else {
            // The reloaded game: the first game's orders from the tick it joined.
            reloaded = true;
            ASSERT_LE(before_reload, orders.size());
            EXPECT_EQ(list, std::vector<ArmyOrder>(
                                orders.begin() + static_cast<std::ptrdiff_t>(before_reload), orders.end()));
        }
    }
    EXPECT_TRUE(reloaded);
    for (std::size_t i = 1; i < standing.size(); ++i) EXPECT_EQ(standing[i], standing[0]) << i;

    // His first order sends all four from the Kontor to the market, where
    // they arrive; afterwards his orders send them between the Kontor and
    // the market, never to attack.
    const World& world = run.world();
    const Target market = westhafen_market(world);
    const Target kontor = westhafen_kontor(world);
    std::vector<Target> sent;
    for (const ArmyOrder& o : orders) {
        const auto* order = std::get_if<SoldierOrder>(&o.order);
        EXPECT_FALSE(std::holds_alternative<SoldierCommand>(o.order));
        if (order == nullptr || order->player != kArmyBertram) continue;
        EXPECT_TRUE(o.accepted);
        EXPECT_FALSE(order->attack);
        EXPECT_GE(order->units.size(), 1u);
        EXPECT_LE(order->units.size(), halvwrite::kBertramSoldiers);
        if (sent.empty()) {
            EXPECT_EQ(order->units.size(), halvwrite::kBertramSoldiers);
        }
        sent.push_back(order->target);
    }
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.front(), market);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(sent[i] == market || sent[i] == kontor) << i;
    }
    // They stand about the land forces' reach of the market's point (7 half
    // cells round a point on a building): on their way there they stopped as
    // soon as they came within it, the last a half cell short.
    for (const Soldier& s : world.soldiers) {
        if (s.owner != kArmyBertram) continue;
        const std::int64_t dx = std::int64_t{s.x} * 2 / 4096 - market.x;
        const std::int64_t dy = std::int64_t{s.y} * 2 / 4096 - market.y;
        EXPECT_LE(std::max(std::abs(dx), std::abs(dy)), 8) << s.id;
    }
    EXPECT_EQ(std::count_if(world.soldiers.begin(), world.soldiers.end(),
                            [](const Soldier& s) { return s.owner == kArmyBertram; }),
              static_cast<std::ptrdiff_t>(halvwrite::kBertramSoldiers));
}

}  // namespace
}  // namespace tavro::sim::ai
