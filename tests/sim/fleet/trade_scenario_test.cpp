// A town's trade cart on a route to a native village in a running game: it
// loads bricks at home and barters them for tools in the village, money never
// changes hands, and the goods only move between stores and holds; behind a
// foreign gate kept closed it finds no way and its rounds fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/trade_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

constexpr std::uint8_t kBricks = 22;

// The town's cart: home (city 0) loads 10 t of bricks; the village (city 2)
// takes them and gives 2 t of tools. The villagers eat neither, and their
// stores stay below the share they eat from, so only trade moves the goods.
struct CartRoute : TradeWorld {
    std::optional<Simulation> game;
    std::uint32_t cart = 0;

    explicit CartRoute(bool gate_closed) {
        city(0).ensure_ware(kBricks);
        city(0).stock[kBricks] = 640;
        City& village = city(2);
        offer(village, kBricks, buys(0, 3200));
        offer(village, kToolsWare, sells(0));
        village.ensure_ware(kToolsWare);
        village.stock[kToolsWare] = 320;
        village.goodwill.assign(1, 200);
        // The running game counts each town's store room from its Kontors.
        type_of(table, kKontor).max_store = 3200;
        if (gate_closed) {
            put(kArchGate, 17, kRoadRow - 1, 1, 255, 1);
            world.players[1].gates_closed() = 1;
        }
        game.emplace(world, table, figures, rules);
        const CartRequest request{0,    0, 0, 10 + kIslandX, kRoadRow + kIslandY, 3 + kIslandX, 6 + kIslandY,
                                  false};
        EXPECT_TRUE(game->execute(request).accepted);
        for (const Ship& ship : world.ships) {
            if (ship.figure == Ship::kTradeCart) cart = ship.id;
        }
        const auto edit = [&](std::uint8_t op, std::uint8_t stop, Target target = {}, std::uint8_t slot = 0,
                              std::uint8_t ware = 0, bool unload = false, std::uint32_t amount = 0) {
            EXPECT_TRUE(game->execute(RouteEdit{0, cart, op, stop, slot, target, ware, unload, amount, false})
                            .accepted);
        };
        edit(0, 0, city_stop(0));
        edit(2, 0, {}, 0, kBricks, false, 320);
        edit(0, 1, city_stop(2));
        edit(2, 1, {}, 0, kBricks, true, 320);
        edit(2, 1, {}, 1, kToolsWare, false, 64);
        edit(3, 0);
    }

    std::uint64_t total(std::uint8_t ware) const {
        std::uint64_t sum = 0;
        for (const City& c : world.cities) sum += ware < c.stock.size() ? c.stock[ware] : 0;
        for (const Ship& s : world.ships) {
            for (const CargoSlot& slot : s.cargo) sum += slot.ware == ware ? slot.amount : 0;
        }
        return sum;
    }
};

TEST(TradeScenario, ATownsCartBartersWithTheVillageOnItsRoute) {
    CartRoute r(false);
    const std::uint64_t bricks = r.total(kBricks);
    const std::uint64_t tools = r.total(kToolsWare);
    std::vector<std::int32_t> gold;
    for (const Player& p : r.world.players) gold.push_back(p.gold);
    std::vector<ShipEvent> trades;
    const std::int64_t brick_value = r.world.goods.price(kBricks);
    const std::int64_t tool_unit = r.world.goods.price(kToolsWare) * 42 / 128;
    for (int tick = 0; tick < 1600; ++tick) {
        const std::int64_t credit = r.city(2).goodwill[0];
        r.game->tick();
        std::int64_t change = 0;
        for (const ShipEvent& e : r.game->take_ship_events()) {
            if (e.kind != ShipEvent::Kind::traded) continue;
            trades.push_back(e);
            EXPECT_EQ(e.money, 0);
            if (e.other != 2) continue;
            // Selling raises the credit by the goods' base value, buying
            // lowers it by 42/128 of theirs.
            change += e.detail == kBricks ? -e.value * brick_value / 32 : -e.value * tool_unit / 32;
        }
        if (change != 0) {
            // The village's step may have let the credit fade by 1/128 in the same tick.
            const std::int64_t now = r.city(2).goodwill[0];
            EXPECT_TRUE(now == credit + change || now == credit * 127 / 128 + change) << "tick " << tick;
        }
        ASSERT_EQ(audit_economy(r.game->logistics, r.world), std::vector<std::string>{}) << "tick " << tick;
        ASSERT_EQ(r.total(kBricks), bricks) << "tick " << tick;
        ASSERT_EQ(r.total(kToolsWare), tools) << "tick " << tick;
    }
    // Home: 10 t of bricks loaded; the village: the bricks given, then 2 t of tools taken.
    ASSERT_GE(trades.size(), 3u);
    EXPECT_EQ(trades[0].other, 0);
    EXPECT_EQ(trades[0].value, 320);
    EXPECT_EQ(trades[1].other, 2);
    EXPECT_EQ(trades[1].detail, kBricks);
    EXPECT_EQ(trades[1].value, -320);
    EXPECT_EQ(trades[2].detail, kToolsWare);
    EXPECT_EQ(trades[2].value, 64);
    for (std::size_t p = 0; p < gold.size(); ++p) EXPECT_EQ(r.world.players[p].gold, gold[p]);
}

TEST(TradeScenario, ACartBehindAClosedForeignGateFailsItsRounds) {
    CartRoute r(true);
    bool no_way = false;
    for (int tick = 0; tick < 1600; ++tick) {
        r.game->tick();
        for (const ShipEvent& e : r.game->take_ship_events()) {
            no_way = no_way || (e.kind == ShipEvent::Kind::no_way && e.ship == r.cart);
        }
    }
    EXPECT_TRUE(no_way);
    const Ship& cart = *r.world.ship(r.cart);
    EXPECT_TRUE(cart.route_failed || cart.route_fail_rounds > 0);
    EXPECT_TRUE(r.city(2).stock.size() <= kBricks || r.city(2).stock[kBricks] == 0);
}

}  // namespace
}  // namespace tavro::sim
