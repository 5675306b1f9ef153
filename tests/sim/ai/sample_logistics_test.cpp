// The computers' ships in running games, the economy audit after every tick:
// on the sample, Bertram's Seeadler sails to Halvstad with cloth aboard that
// Westhafen has room for, and once it lies there free his logistics round
// sends it home and unloads it; in the supply world his Westhafen lacks
// cloth, and the round sends Seeadler to fetch it from Ilse's Halvstad on a
// supply route, trading as a person's route does. Twins of both and of the
// carts' world decide alike, also after a reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/fleet/trade_carts.h"
#include "sim/simulation.h"
#include "tests/sim/ai/cart_world.h"
#include "tests/sim/ai/supply_world.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim::ai {
namespace {

using fixture::SupplyWorld;

// A sample game running with its computers, every order they give kept.
struct RunningSample {
    World world;
    assets::FigureTable figures = sample::installed_figures();
    Simulation sim;
    struct Given {
        std::uint64_t tick = 0;
        Command order;
        bool accepted = false;
    };
    std::vector<Given> orders;
    std::uint64_t ticks = 0;

    explicit RunningSample(World start)
        : world(std::move(start)), sim(world, sample::Installation::get().buildings, figures, Rules{}) {
        sim.computers.engine->order_watch = [this](const Command& order, const CommandResult& result) {
            orders.push_back(Given{ticks, order, result.accepted});
        };
    }
    // One tick and the audit; false when the books do not balance.
    bool tick() {
        sim.tick();
        ++ticks;
        return fixture::expect_balanced_economy(sim.logistics, world, "tick " + std::to_string(ticks));
    }
    City& westhafen() { return *world.city(SupplyWorld::kWesthafenIsland, SupplyWorld::kWesthafenCity); }
    City& halvstad() { return *world.city(SupplyWorld::kHalvstadIsland, SupplyWorld::kHalvstadCity); }
};

World sample_world() {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded.ok() ? loaded.value() : World(1, 1);
}

std::uint64_t shipped_in(const City& city, std::uint8_t ware) {
    if (ware >= city.ledger.wares.size()) return 0;
    const std::size_t flow = static_cast<std::size_t>(GoodsFlow::shipped_in);
    return city.ledger.totals(ware, 60).flows[flow] + city.ledger.wares[ware].running[flow];
}

TEST(SampleLogistics, SeeadlerIsSentHomeAndUnloadsItsClothAtWesthafen) {
    RunningSample game(sample_world());
    const Ship* seeadler = SupplyWorld::seeadler(game.world);
    ASSERT_NE(seeadler, nullptr);
    const std::uint32_t id = seeadler->id;
    const Target halvstad{
        Target::kCity, SupplyWorld::kHalvstadIsland, SupplyWorld::kHalvstadCity, 0, 0, 0, 0};
    ASSERT_EQ(seeadler->target, halvstad);
    ASSERT_EQ(seeadler->cargo.at(0).ware, SupplyWorld::kCloth);
    const std::uint32_t cloth = seeadler->cargo[0].amount;
    ASSERT_GT(cloth, 0u);

    std::optional<std::uint64_t> unloaded;
    std::uint64_t unload_delta = 0;
    while (!unloaded && game.ticks < 3000) {
        const std::uint64_t before = shipped_in(game.westhafen(), SupplyWorld::kCloth);
        const std::uint32_t aboard = game.world.ship(id)->cargo[0].amount;
        ASSERT_TRUE(game.tick());
        if (aboard != 0 && game.world.ship(id)->cargo[0].amount == 0) {
            unloaded = game.ticks;
            unload_delta = shipped_in(game.westhafen(), SupplyWorld::kCloth) - before;
        }
    }
    ASSERT_TRUE(unloaded) << "Seeadler never unloaded";
    // The first ship order sent Seeadler home, from Halvstad where it lay
    // free; the diplomacy round may have given other orders before it.
    const auto first = std::find_if(
        game.orders.begin(), game.orders.end(),
        [](const RunningSample::Given& g) { return std::holds_alternative<ShipOrder>(g.order); });
    ASSERT_NE(first, game.orders.end());
    const ShipOrder& home = std::get<ShipOrder>(first->order);
    EXPECT_TRUE(first->accepted);
    EXPECT_EQ(home.player, SupplyWorld::kBertram);
    EXPECT_EQ(home.ship, id);
    EXPECT_EQ(home.target, (Target{Target::kCity, SupplyWorld::kWesthafenIsland, SupplyWorld::kWesthafenCity,
                                   0, 0, 0, 0}));
    EXPECT_LT(first->tick, *unloaded);
    // Its cloth went into Westhafen's store, booked as shipped in; it lies
    // there, free again, and is set to guard its home island.
    EXPECT_EQ(unload_delta, cloth);
    const Ship& now = *game.world.ship(id);
    EXPECT_TRUE(game.sim.computers.engine->ship_at_city(now, game.westhafen()));
    const ShipNote* note = nullptr;
    for (const AiPlayer& p : game.sim.computers.state->players) {
        for (const ShipNote& n : p.ship_notes) {
            if (p.player == SupplyWorld::kBertram && n.ship == id) note = &n;
        }
    }
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->patrol);
    EXPECT_EQ(note->patrol_island, SupplyWorld::kWesthafenIsland);
}

// What a trade changes, taken before and after the tick it happens in.
struct TradeBooks {
    std::int32_t bertram_gold = 0;
    std::int64_t bertram_purchases = 0;
    std::int32_t ilse_gold = 0;
    std::int64_t ilse_sales = 0;
    std::int64_t halvstad_sales = 0;
    std::uint32_t halvstad_cloth = 0;
    std::uint32_t westhafen_cloth = 0;
    std::uint64_t westhafen_shipped_in = 0;
    std::uint32_t traded = 0;

    static TradeBooks of(RunningSample& game) {
        TradeBooks b;
        const Player& bertram = game.world.players[SupplyWorld::kBertram];
        const Player& ilse = game.world.players[SupplyWorld::kPerson];
        b.bertram_gold = bertram.gold;
        b.bertram_purchases = bertram.purchases;
        b.ilse_gold = ilse.gold;
        b.ilse_sales = ilse.sales;
        b.halvstad_sales = game.halvstad().sales;
        b.halvstad_cloth = game.halvstad().stock[SupplyWorld::kCloth];
        b.westhafen_cloth = game.westhafen().stock[SupplyWorld::kCloth];
        b.westhafen_shipped_in = shipped_in(game.westhafen(), SupplyWorld::kCloth);
        b.traded = game.world.diplomacy.relation(SupplyWorld::kPerson, SupplyWorld::kBertram).traded;
        return b;
    }
};

TEST(SampleLogistics, TheSupplyWorldFetchesClothFromAPartnersCity) {
    World start = sample_world();
    ASSERT_TRUE(SupplyWorld::make(start));
    RunningSample game(std::move(start));
    const std::uint32_t id = SupplyWorld::seeadler(game.world)->id;

    // Each trade of Seeadler with the books before and after its tick.
    struct Trade {
        ShipEvent event;
        TradeBooks before;
        TradeBooks after;
    };
    std::vector<Trade> trades;
    while (game.ticks < 6000 && trades.size() < 2) {
        const TradeBooks before = TradeBooks::of(game);
        ASSERT_TRUE(game.tick());
        for (const ShipEvent& e : game.sim.take_ship_events()) {
            if (e.ship == id && e.kind == ShipEvent::Kind::traded)
                trades.push_back({e, before, TradeBooks::of(game)});
        }
    }
    ASSERT_EQ(trades.size(), 2u);

    // The route: load cloth at Halvstad, unload it at Westhafen, once.
    std::vector<RouteEdit> edits;
    for (const RunningSample::Given& g : game.orders) {
        if (const RouteEdit* e = std::get_if<RouteEdit>(&g.order)) {
            EXPECT_TRUE(g.accepted);
            edits.push_back(*e);
        }
    }
    ASSERT_EQ(edits.size(), 7u);
    const Target halvstad{
        Target::kCity, SupplyWorld::kHalvstadIsland, SupplyWorld::kHalvstadCity, 0, 0, 0, 0};
    const Target westhafen{
        Target::kCity, SupplyWorld::kWesthafenIsland, SupplyWorld::kWesthafenCity, 0, 0, 0, 0};
    EXPECT_EQ(edits[1].target, halvstad);
    EXPECT_EQ(edits[2].ware, SupplyWorld::kCloth);
    EXPECT_FALSE(edits[2].unload);
    const std::uint32_t planned = edits[2].amount;
    EXPECT_EQ(planned, 640u);
    EXPECT_EQ(edits[3].target, westhafen);
    EXPECT_EQ(edits[4].ware, SupplyWorld::kCloth);
    EXPECT_TRUE(edits[4].unload);

    // Bought at Halvstad at its price, as a person buys there.
    const Trade& bought = trades[0];
    EXPECT_EQ(bought.event.island, SupplyWorld::kHalvstadIsland);
    EXPECT_EQ(bought.event.detail, SupplyWorld::kCloth);
    EXPECT_EQ(bought.event.value, planned);
    const std::int64_t value = std::int64_t{planned} * halvwrite::kHalvstadClothPrice;
    EXPECT_EQ(bought.event.money, value / 32);
    EXPECT_EQ(bought.before.bertram_gold - bought.after.bertram_gold, value / 32);
    EXPECT_EQ(bought.after.bertram_purchases - bought.before.bertram_purchases, value);
    EXPECT_EQ(bought.after.ilse_gold - bought.before.ilse_gold, value / 32);
    EXPECT_EQ(bought.after.ilse_sales - bought.before.ilse_sales, value);
    EXPECT_EQ(bought.after.halvstad_sales - bought.before.halvstad_sales, value);
    EXPECT_EQ(bought.before.halvstad_cloth - bought.after.halvstad_cloth, planned);
    EXPECT_GT(bought.after.traded, bought.before.traded);
    // Unloaded at home, shipped in.
    const Trade& home = trades[1];
    EXPECT_EQ(home.event.island, SupplyWorld::kWesthafenIsland);
    EXPECT_EQ(home.event.value, -std::int64_t{planned});
    EXPECT_EQ(home.event.money, 0);
    EXPECT_EQ(home.after.westhafen_cloth - home.before.westhafen_cloth, planned);
    EXPECT_EQ(home.after.westhafen_shipped_in - home.before.westhafen_shipped_in, planned);
    EXPECT_EQ(home.after.bertram_gold, home.before.bertram_gold);

    // The run ends after its last stop; the next round frees the ship.
    const AiPlayer* record = nullptr;
    for (const AiPlayer& p : game.sim.computers.state->players) {
        if (p.player == SupplyWorld::kBertram) record = &p;
    }
    ASSERT_NE(record, nullptr);
    for (int tick = 0; tick < 400; ++tick) ASSERT_TRUE(game.tick());
    const Ship& ship = *game.world.ship(id);
    const auto note = std::find_if(record->ship_notes.begin(), record->ship_notes.end(),
                                   [id](const ShipNote& n) { return n.ship == id; });
    ASSERT_NE(note, record->ship_notes.end());
    EXPECT_FALSE(note->supply_run);
    // A route that runs again is a patrol.
    EXPECT_TRUE(!ship.route_active || note->patrol);
}

// Twins, a codec-fed twin and a game reloaded halfway; the computers of the
// first three give the same number of orders, at least `least_orders`.
void run_twins(const World& start, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
               std::size_t least_orders) {
    fixture::TwinRun run(start, buildings, figures, Rules{});
    run.compare_every(500);
    std::vector<std::size_t> given(3, 0);
    std::size_t game = 0;
    run.at(0, [&](Simulation& sim) {
        const std::size_t mine = game++;
        sim.computers.engine->order_watch = [&given, mine](const Command&, const CommandResult&) {
            ++given[mine];
        };
    });
    run.run(12000, 6000);
    ASSERT_EQ(run.games(), 4u);
    EXPECT_GE(given[0], least_orders);
    EXPECT_EQ(given[1], given[0]);
    EXPECT_EQ(given[2], given[0]);
}

TEST(SampleLogistics, TwinsOfTheSampleAndTheSupplyWorldShipAlike) {
    const World sample = sample_world();
    const assets::FigureTable figures = sample::installed_figures();
    run_twins(sample, sample::Installation::get().buildings, figures, 1);
    World supply = sample;
    ASSERT_TRUE(SupplyWorld::make(supply));
    run_twins(supply, sample::Installation::get().buildings, figures, 7);
}

TEST(SampleLogistics, TwinsOfTheCartsWorldCartAlike) {
    fixture::CartWorld carts;
    carts.sells(0, fixture::CartWorld::kTools, 5000, 30);
    run_twins(carts.world(), carts.trade.table, carts.trade.figures, 8);
}

}  // namespace
}  // namespace tavro::sim::ai
