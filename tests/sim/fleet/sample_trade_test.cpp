// The sample game's trade in a running Simulation: Wellenreiter's route
// takes Halvstad's cloth to Westhafen and brings Westhafen's tools back, and a
// cart that Westhafen asks for barters with the natives' village down the
// road. The economy's books are audited after every tick, and with the
// towns' production and consumption left out each traded ware's goods stay
// the same over the stores, holds and walkers' hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/figure_table.h"
#include "sim/fleet/trade_settings.h"
#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "sim/towns/goods_ledger.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace sample_trade {

using fixture::audit_economy;

constexpr std::uint8_t kCloth = halvwrite::kSampleCloth;
constexpr std::uint8_t kTools = halvwrite::kSampleTools;
constexpr std::uint8_t kSpices = halvwrite::kSampleSpices;
constexpr std::array<std::uint8_t, 3> kTraded = {kCloth, kTools, kSpices};
constexpr std::uint8_t kIlse = 0;
constexpr std::uint8_t kBertram = 1;
constexpr std::uint64_t kStopTicks = 60;  // the 3 s a ship or cart stays at a city stop

// The goods flows that move a ware between a store and a hold.
bool trade_flow(std::size_t flow) {
    const auto f = static_cast<GoodsFlow>(flow);
    return f == GoodsFlow::bought || f == GoodsFlow::shipped_in || f == GoodsFlow::sold ||
           f == GoodsFlow::shipped_out;
}

// Flows 0 to 3 bring goods into a store, 4 to 10 take them out.
std::int64_t sign_of(std::size_t flow) {
    return flow <= 3 ? 1 : flow <= 10 ? -1 : 0;
}

struct SampleTrade {
    assets::FigureTable figures;
    std::optional<World> loaded_world;
    World& world;
    std::optional<Simulation> game;
    std::uint16_t second = 0;  // the second island's index
    std::uint64_t tick = 0;
    // Per city and ware: the ledger's running flows and minute count before the tick.
    std::map<std::pair<std::size_t, std::uint8_t>, std::array<std::uint32_t, kGoodsFlows>> running;
    std::vector<std::uint32_t> minutes;
    // Per city and ware, over the last tick: the flows booked.
    std::map<std::pair<std::size_t, std::uint8_t>, std::array<std::int64_t, kGoodsFlows>> booked;

    SampleTrade() : loaded_world(load()), world(*loaded_world) {
        // Production and consumption left out: no workshop works and nobody
        // lives in the towns, so only trade moves the goods.
        for (Production& p : world.productions) p.on = 0;
        // Nor does the shipyard build, nor the castle train.
        world.cost_buildings.clear();
        for (House& h : world.houses) h.residents = 0;
        for (City& c : world.cities) {
            std::fill(c.residents.begin(), c.residents.end(), 0u);
            c.supplies.clear();
        }
        auto loaded_figures = assets::FigureTable::load(sample::Installation::get().directory);
        EXPECT_TRUE(loaded_figures.ok());
        if (loaded_figures.ok()) figures = std::move(loaded_figures).value();
        second = world.island_index(2).value_or(0);
        // Nor do the computers build, which would use up tools.
        Rules rules;
        rules.computers = 1;  // off
        game.emplace(world, sample::Installation::get().buildings, figures, rules);
        remember();
    }

    static std::optional<World> load() {
        const sample::Loaded loaded = sample::load(halvwrite::sample_game());
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        return loaded.ok() ? std::optional<World>(loaded.value()) : std::optional<World>(World(64, 64));
    }

    City& westhafen() { return *world.city(second, halvwrite::kWesthafenCity); }
    City& village() { return *world.city(second, halvwrite::kVillageCity); }
    Ship& wellenreiter() { return world.ships.front(); }

    // A ware's running flows; none before the ledger has its record.
    static std::array<std::uint32_t, kGoodsFlows> running_of(const GoodsLedger& ledger, std::uint8_t ware) {
        return ware < ledger.wares.size() ? ledger.wares[ware].running
                                          : std::array<std::uint32_t, kGoodsFlows>{};
    }

    void remember() {
        minutes.clear();
        for (std::size_t c = 0; c < world.cities.size(); ++c) {
            const GoodsLedger& ledger = world.cities[c].ledger;
            minutes.push_back(ledger.minutes);
            for (const std::uint8_t ware : kTraded) running[{c, ware}] = running_of(ledger, ware);
        }
    }

    // One tick; then the flows it booked, whether or not a minute closed in it.
    void step() {
        game->tick();
        ++tick;
        for (std::size_t c = 0; c < world.cities.size(); ++c) {
            const GoodsLedger& ledger = world.cities[c].ledger;
            for (const std::uint8_t ware : kTraded) {
                const std::array<std::uint32_t, kGoodsFlows> now = running_of(ledger, ware);
                const std::array<std::uint32_t, kGoodsFlows>& before = running[{c, ware}];
                std::array<std::int64_t, kGoodsFlows>& flows = booked[{c, ware}];
                for (std::size_t f = 0; f < kGoodsFlows; ++f) {
                    // A minute closed in the tick: its sample holds what ran up to then.
                    std::int64_t closed = 0;
                    if (ledger.minutes != minutes[c] && ware < ledger.wares.size()) {
                        closed = ledger.wares[ware].by_minute[minutes[c] % GoodsLedger::kMinuteRing].flows[f];
                        closed -= before[f];
                    } else {
                        closed = -std::int64_t{before[f]};
                    }
                    flows[f] = closed + now[f];
                }
            }
        }
        remember();
    }

    std::int64_t flow(const City& city, std::uint8_t ware, GoodsFlow f) {
        const auto at = static_cast<std::size_t>(&city - world.cities.data());
        return booked[{at, ware}][static_cast<std::size_t>(f)];
    }

    // The ware in every store, hold and walker's hands.
    std::int64_t total(std::uint8_t ware) const {
        std::int64_t sum = 0;
        for (const City& c : world.cities) sum += ware < c.stock.size() ? c.stock[ware] : 0;
        for (const auto& slot : game->logistics.walkers.slots) {
            if (slot.walker && slot.walker->ware == ware) sum += slot.walker->load;
        }
        for (const Ship& s : world.ships) {
            for (const CargoSlot& slot : s.cargo) sum += slot.ware == ware ? slot.amount : 0;
        }
        return sum;
    }

    std::int64_t on_board(const Ship& ship, std::uint8_t ware) const {
        std::int64_t sum = 0;
        for (const CargoSlot& slot : ship.cargo) sum += slot.ware == ware ? slot.amount : 0;
        return sum;
    }
};

// The loaded sample: the village's list is the one the natives' own offer
// makes for its island; Westhafen buys cloth and sells tools, and Wellenreiter
// runs its route from the first stop.
TEST(SampleTrade, TheSampleLoadsTheTownsListsAndTheRoute) {
    SampleTrade t;
    City offered = t.village();
    native_village_offer(t.world, t.world.islands[t.second], offered);
    for (std::size_t ware = 0; ware < offered.trade.size(); ++ware) {
        SCOPED_TRACE(ware);
        const City::Trade loaded = ware < t.village().trade.size() ? t.village().trade[ware] : City::Trade{};
        EXPECT_EQ(loaded, offered.trade[ware]);
    }
    EXPECT_EQ(t.village().goodwill[kIlse], halvwrite::kVillageGoodwill);
    EXPECT_EQ(t.village().goodwill[kBertram], halvwrite::kVillageGoodwill);
    EXPECT_EQ(t.village().stock[kSpices], halvwrite::kVillageSpices);
    const City& westhafen = t.westhafen();
    EXPECT_EQ(westhafen.name, "Westhafen");
    EXPECT_EQ(westhafen.owner, kBertram);
    EXPECT_EQ(westhafen.trade[kCloth].buy, 1);
    EXPECT_EQ(westhafen.trade[kCloth].buy_price, halvwrite::kWesthafenClothPrice);
    EXPECT_EQ(westhafen.trade[kTools].sell, 1);
    EXPECT_EQ(westhafen.trade[kTools].sell_price, halvwrite::kWesthafenToolsPrice);
    EXPECT_EQ(westhafen.stock[kTools], halvwrite::kWesthafenTools);
    EXPECT_EQ(t.world.players[kBertram].gold, halvwrite::kBertramGold);
    const Ship& ship = t.wellenreiter();
    EXPECT_TRUE(ship.route_active);
    EXPECT_EQ(ship.route_stop, 0);
    EXPECT_EQ(ship.target, ship.route.stops[0].target);
    EXPECT_EQ(ship.route.stops[1].target.kind, Target::kCity);
    EXPECT_EQ(ship.route.stops[1].target.island, t.second);
    EXPECT_EQ(ship.route.stops[1].entries[1], (RouteEntry{kCloth, 1, 320}));
    EXPECT_EQ(ship.route.stops[1].entries[2], (RouteEntry{kTools, 0, 160}));
    EXPECT_EQ(ship.route.stops[2].entries[2], (RouteEntry{kTools, 1, 160}));
}

// Five game seconds in (the 300 frames of 16 ms a scripted run of the
// program shows), Wellenreiter has loaded its cloth at Halvstad, waited
// there and left for Westhafen.
TEST(SampleTrade, WellenreiterIsUnderWayWithItsClothAfterFiveSeconds) {
    SampleTrade t;
    const std::uint16_t x = t.wellenreiter().x;
    const std::uint16_t y = t.wellenreiter().y;
    for (int n = 0; n < 96; ++n) t.step();
    EXPECT_EQ(t.on_board(t.wellenreiter(), kCloth), 320);
    EXPECT_EQ(t.wellenreiter().route_stop, 1);
    EXPECT_NE(std::make_pair(t.wellenreiter().x, t.wellenreiter().y), std::make_pair(x, y));
}

Target stop_at(const City& city) {
    Target t;
    t.kind = Target::kCity;
    t.island = city.island;
    t.city = city.number;
    return t;
}

TEST(SampleTrade, WellenreiterRunsItsRoundBetweenHalvstadAndWesthafen) {
    SampleTrade t;
    ASSERT_TRUE(t.world.ships.front().route_active);
    const std::int64_t cloth = t.total(kCloth);
    const std::int64_t tools = t.total(kTools);
    std::vector<ShipEvent> events;
    std::vector<std::uint64_t> at;
    bool round = false;
    for (int n = 0; n < 12000 && !round; ++n) {
        const std::int32_t ilse = t.world.players[kIlse].gold;
        const std::int32_t bertram = t.world.players[kBertram].gold;
        const std::uint32_t owes = t.world.diplomacy.relation(kBertram, kIlse).traded;
        const std::uint32_t owed = t.world.diplomacy.relation(kIlse, kBertram).traded;
        const std::uint16_t x = t.wellenreiter().x;
        const std::uint16_t y = t.wellenreiter().y;
        t.step();
        ASSERT_EQ(audit_economy(t.game->logistics, t.world), std::vector<std::string>{}) << "tick " << t.tick;
        ASSERT_EQ(t.total(kCloth), cloth) << "tick " << t.tick;
        ASSERT_EQ(t.total(kTools), tools) << "tick " << t.tick;
        std::int64_t coins_in = 0;
        std::int64_t coins_out = 0;
        for (const ShipEvent& e : t.game->take_ship_events()) {
            if (e.ship != t.wellenreiter().id) continue;
            SCOPED_TRACE(testing::Message() << "tick " << t.tick << ", event " << static_cast<int>(e.kind));
            ASSERT_NE(e.kind, ShipEvent::Kind::trade_refused);
            // It finds the second island on the way, which is not the route's business.
            if (e.kind != ShipEvent::Kind::arrived && e.kind != ShipEvent::Kind::traded) continue;
            events.push_back(e);
            at.push_back(t.tick);
            if (e.kind != ShipEvent::Kind::traded) continue;
            EXPECT_EQ(e.player, kIlse);
            // Nothing else moved while the ship traded: it lies at the stop.
            EXPECT_EQ(t.wellenreiter().x, x);
            EXPECT_EQ(t.wellenreiter().y, y);
            (e.value > 0 ? coins_out : coins_in) += e.money;
            // The stop holds it 3 s from the tick of its deals.
            EXPECT_EQ(t.wellenreiter().duration_us, 3'000'000u);
            EXPECT_LE(t.wellenreiter().elapsed_us, Simulation::kTickMs * 1000);
            round = events.size() >= 2 && e.island == 0 && e.value < 0;
        }
        // Each trade moved Ilse's and Bertram's gold by its coins, and the
        // diplomacy counted it: half the coins for the town's owner toward the
        // ship's, 85/256 the other way.
        if (coins_in != 0 || coins_out != 0) {
            EXPECT_EQ(t.world.players[kIlse].gold, ilse + coins_in - coins_out) << "tick " << t.tick;
            EXPECT_EQ(t.world.players[kBertram].gold, bertram - coins_in + coins_out) << "tick " << t.tick;
            const std::int64_t coins = coins_in + coins_out;
            EXPECT_GE(t.world.diplomacy.relation(kBertram, kIlse).traded, owes + coins / 2 - 1);
            EXPECT_GE(t.world.diplomacy.relation(kIlse, kBertram).traded, owed + coins * 85 / 256 - 1);
        }
    }
    ASSERT_TRUE(round) << "the round did not end";

    // Arrived at Halvstad: 10 t of cloth loaded for nothing; arrived at
    // Westhafen: the cloth sold for 60 a ton, 5 t of tools bought for 60;
    // arrived at Halvstad again: the tools unloaded for nothing.
    struct Want {
        ShipEvent::Kind kind;
        std::uint16_t island;
        std::uint8_t city;
        std::uint8_t ware;
        std::int64_t value;
        std::int64_t money;
    };
    const std::uint16_t second = t.second;
    const Want want[] = {
        {ShipEvent::Kind::arrived, 0, 0, 0, 0, 0},
        {ShipEvent::Kind::traded, 0, 0, kCloth, 320, 0},
        {ShipEvent::Kind::arrived, second, 0, 0, 0, 0},
        {ShipEvent::Kind::traded, second, halvwrite::kWesthafenCity, kCloth, -320, 600},
        {ShipEvent::Kind::traded, second, halvwrite::kWesthafenCity, kTools, 160,
         5 * halvwrite::kWesthafenToolsPrice},
        {ShipEvent::Kind::arrived, 0, 0, 0, 0, 0},
        {ShipEvent::Kind::traded, 0, 0, kTools, -160, 0},
    };
    ASSERT_EQ(events.size(), std::size(want));
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const ShipEvent& e = events[i];
        EXPECT_EQ(e.kind, want[i].kind);
        if (e.kind != ShipEvent::Kind::traded) continue;
        EXPECT_EQ(e.island, want[i].island);
        EXPECT_EQ(e.other, want[i].city);
        EXPECT_EQ(e.detail, want[i].ware);
        EXPECT_EQ(e.value, want[i].value);
        EXPECT_EQ(e.money, want[i].money);
    }
    // A city stop holds the ship 3 s: it sails on no sooner than that after
    // its last trade there.
    EXPECT_GE(at[2], at[1] + kStopTicks);
    EXPECT_GE(at[5], at[4] + kStopTicks);
    EXPECT_EQ(t.wellenreiter().route_stop, 2);
    EXPECT_EQ(t.on_board(t.wellenreiter(), kCloth), 0);
    EXPECT_EQ(t.on_board(t.wellenreiter(), kTools), 0);
    EXPECT_FALSE(t.wellenreiter().route_failed);
}

// The flows each deal books at its town, at the tick of the deal.
TEST(SampleTrade, EachDealOfTheRouteBooksItsFlows) {
    SampleTrade t;
    struct Booked {
        std::uint8_t ware;
        std::int64_t value;
        std::vector<std::pair<GoodsFlow, std::int64_t>> flows;
    };
    const Booked books[] = {
        {kCloth, 320, {{GoodsFlow::shipped_out, 320}}},
        {kCloth, -320, {{GoodsFlow::bought, 320}, {GoodsFlow::paid, 600}}},
        {kTools, 160, {{GoodsFlow::sold, 160}, {GoodsFlow::earned, 5 * halvwrite::kWesthafenToolsPrice}}},
        {kTools, -160, {{GoodsFlow::shipped_in, 160}}},
    };
    std::size_t seen = 0;
    for (int n = 0; n < 12000 && seen < std::size(books); ++n) {
        std::vector<std::int64_t> stock;
        for (const City& c : t.world.cities) {
            stock.push_back(kCloth < c.stock.size() ? c.stock[kCloth] : 0);
            stock.push_back(kTools < c.stock.size() ? c.stock[kTools] : 0);
        }
        t.step();
        for (const ShipEvent& e : t.game->take_ship_events()) {
            if (e.ship != t.wellenreiter().id || e.kind != ShipEvent::Kind::traded) continue;
            ASSERT_LT(seen, std::size(books));
            const Booked& b = books[seen++];
            SCOPED_TRACE(seen);
            ASSERT_EQ(e.detail, b.ware);
            ASSERT_EQ(e.value, b.value);
            City& city = *t.world.city(e.island, e.other);
            for (const auto& [f, amount] : b.flows) {
                EXPECT_EQ(t.flow(city, b.ware, f), amount) << static_cast<int>(f);
            }
            // The town's stock moved by the amount, less what it made or used in the tick.
            const auto c = static_cast<std::size_t>(&city - t.world.cities.data());
            const std::int64_t before = stock[2 * c + (b.ware == kTools ? 1 : 0)];
            std::int64_t other = 0;
            for (std::size_t f = 0; f < kGoodsFlows; ++f) {
                if (!trade_flow(f)) other += sign_of(f) * t.flow(city, b.ware, static_cast<GoodsFlow>(f));
            }
            EXPECT_EQ(std::int64_t{city.stock[b.ware]} - before - other, -b.value);
        }
    }
    EXPECT_EQ(seen, std::size(books));
}

// Westhafen asks for a cart and sends it to the village and back: it loads
// cloth at home for nothing and barters it for the village's spices. The
// village's goodwill toward Bertram rises by the cloth's base value when he
// gives cloth and falls by 42/128 of the spices' when he takes them; no
// money changes hands.
TEST(SampleTrade, WesthafensCartBartersWithTheVillage) {
    SampleTrade t;
    const std::uint16_t island = t.second;
    const WorldIsland& home = t.world.islands[island];
    const auto wx = [&home](std::uint32_t x) { return static_cast<std::uint16_t>(home.x + x); };
    const auto wy = [&home](std::uint32_t y) { return static_cast<std::uint16_t>(home.y + y); };
    const CartRequest request{kBertram,
                              island,
                              halvwrite::kWesthafenCity,
                              wx(halvwrite::kVillageKontor.first - 1),
                              wy(halvwrite::kSampleVillageRoadRow),
                              wx(halvwrite::kWesthafenMarket.first),
                              wy(halvwrite::kWesthafenMarket.second),
                              false};
    ASSERT_TRUE(t.game->execute(request).accepted);
    std::uint32_t cart = 0;
    for (const Ship& s : t.world.ships) {
        if (s.figure == Ship::kTradeCart) cart = s.id;
    }
    ASSERT_NE(cart, 0u);
    // It starts at the market's centre.
    EXPECT_EQ(t.world.ship(cart)->x, wx(halvwrite::kWesthafenMarket.first + 1));
    EXPECT_EQ(t.world.ship(cart)->y, wy(halvwrite::kWesthafenMarket.second + 1));
    const auto edit = [&](std::uint8_t op, std::uint8_t stop, Target target = {}, std::uint8_t slot = 0,
                          std::uint8_t ware = 0, bool unload = false, std::uint32_t amount = 0) {
        EXPECT_TRUE(
            t.game->execute(RouteEdit{kBertram, cart, op, stop, slot, target, ware, unload, amount, false})
                .accepted);
    };
    edit(0, 0, stop_at(t.westhafen()));
    edit(2, 0, {}, 0, kCloth, false, 64);
    edit(2, 0, {}, 1, kSpices, true, 64);
    edit(0, 1, stop_at(t.village()));
    edit(2, 1, {}, 0, kCloth, true, 64);
    edit(2, 1, {}, 1, kSpices, false, 64);
    edit(3, 0);
    t.remember();

    const std::int64_t cloth_value = t.world.goods.price(kCloth);
    const std::int64_t spice_unit = std::max<std::int64_t>(1, t.world.goods.price(kSpices) * 42 / 128);
    std::vector<ShipEvent> trades;
    for (int n = 0; n < 2400 && trades.size() < 5; ++n) {
        const std::int64_t credit = t.village().goodwill[kBertram];
        const std::int32_t bertram = t.world.players[kBertram].gold;
        const std::int64_t spices = t.total(kSpices);
        t.step();
        ASSERT_EQ(audit_economy(t.game->logistics, t.world), std::vector<std::string>{}) << "tick " << t.tick;
        ASSERT_EQ(t.total(kSpices), spices) << "tick " << t.tick;
        std::int64_t change = 0;
        bool traded = false;
        for (const ShipEvent& e : t.game->take_ship_events()) {
            if (e.ship != cart) continue;
            ASSERT_NE(e.kind, ShipEvent::Kind::trade_refused) << "tick " << t.tick;
            if (e.kind != ShipEvent::Kind::traded) continue;
            traded = true;
            trades.push_back(e);
            EXPECT_EQ(e.money, 0);
            if (e.other != halvwrite::kVillageCity) continue;
            change += e.detail == kCloth ? -e.value * cloth_value / 32 : -e.value * spice_unit / 32;
        }
        if (traded) {
            EXPECT_EQ(t.world.players[kBertram].gold, bertram) << "tick " << t.tick;
        }
        if (change != 0) {
            // The village's step may have let the goodwill fade by 1/128 in the same tick.
            const std::int64_t now = t.village().goodwill[kBertram];
            EXPECT_TRUE(now == credit + change || now == credit * 127 / 128 + change)
                << "tick " << t.tick << ": " << credit << " -> " << now << ", change " << change;
        }
    }
    // Home: 2 t of cloth loaded; the village: the cloth given, 2 t of spices
    // taken; home again: the spices unloaded, more cloth loaded.
    ASSERT_EQ(trades.size(), 5u);
    const std::uint8_t places[] = {halvwrite::kWesthafenCity, halvwrite::kVillageCity,
                                   halvwrite::kVillageCity, halvwrite::kWesthafenCity,
                                   halvwrite::kWesthafenCity};
    const std::uint8_t wares[] = {kCloth, kCloth, kSpices, kSpices, kCloth};
    const std::int64_t values[] = {64, -64, 64, -64, 64};
    for (std::size_t i = 0; i < trades.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trades[i].island, island);
        EXPECT_EQ(trades[i].other, places[i]);
        EXPECT_EQ(trades[i].detail, wares[i]);
        EXPECT_EQ(trades[i].value, values[i]);
    }
}

}  // namespace sample_trade
}  // namespace tavro::sim
