/*
 * Trades goods between ships and towns and compares stock, cargo, gold, credit, ledger and events
 * with worked tables. The move_goods tests hand Fleet a ship and a city directly; the later ones
 * send a CargoTransfer through Fleet::transfer, which picks the town itself. A ship is added to
 * the TradeWorld before start() returns the Fleet, and offers and cargo are set after that.
 * Amounts count 32nds of a ton and prices coins a ton, so 64 at 40 cost 64 * 40 / 32 = 80 coins.
 * Table rows get a fresh world each, so no deal carries over into the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"
#include "tests/sim/trade_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// The ceiling for a player's gold; a row starts just below it to show that a payment stops there
// instead of wrapping to a negative sum.
constexpr std::int32_t kMostGold = std::numeric_limits<std::int32_t>::max();

// One deal: what is asked, how the world is set up for it, and what must hold afterwards. The
// fields up to prepare are input, the rest are expected results.
struct Deal {
    const char* name;
    std::uint8_t city;
    std::uint8_t owner;  // the ship's
    bool load;
    std::uint32_t asked;
    std::uint16_t price;
    // Runs after start() and before the snapshots, so what it changes counts as the state before
    // the deal.
    std::function<void(TradeWorld&, Ship&)> prepare;
    std::uint32_t moved;
    std::uint32_t stock;          // the city's cloth after
    std::int32_t ship_gold;       // the ship owner's after
    std::int32_t city_gold;       // the city owner's after
    std::uint32_t aboard;         // cloth on board after
    // Compared for the village (city 2) alone; other rows leave it at 0 without a check.
    std::uint32_t credit = 0;     // the ship owner's credit in the village after
    std::int64_t city_trade = 0;  // the city's sales (load) or purchases (unload), 32nds of a coin
};

// Sums over all slots, so a row's result does not depend on which slot the goods went to or came
// from.
std::uint32_t cloth_aboard(const Ship& ship) {
    std::uint32_t sum = 0;
    for (const CargoSlot& slot : ship.cargo) {
        if (slot.ware == kCloth) sum += slot.amount;
    }
    return sum;
}

// Overwrites the slot with cloth bought at 30 a ton, whatever lay there. An amount of 0 still
// marks the slot as cloth, which is how rows express a ship with none of the ware.
void carry(Ship& ship, std::uint32_t amount, std::uint8_t slot = 0) {
    ship.cargo[slot] = CargoSlot{kCloth, amount, 30, 0};
}

// Checks every side of a deal at once, since a deal that changed the stock but not the gold would
// create or destroy value. A refused deal must leave city, players and ships exactly as they were.
TEST(MoveGoods, OneDealMovesStockCargoMoneyAndCreditTogether) {
    const auto none = [](TradeWorld&, Ship&) {};
    // Town 1 sells at 40 and holds back both its keep and its reserved goods. Stock 100 with keep
    // 50 leaves 50 to sell, cut to one ton of 32; stock 96 with 32 reserved leaves 64.
    const auto selling = [](std::int32_t keep, std::uint32_t stock, std::uint32_t reserved) {
        return [=](TradeWorld& w, Ship&) {
            offer(w.city(1), kCloth, sells(40, keep));
            w.city(1).stock[kCloth] = stock;
            w.city(1).reserved[kCloth] = reserved;
        };
    };
    // Town 1 buys at 60 until its stock reaches up_to. From the usual 640, an up_to of 800 leaves
    // a demand of 160, which costs 160 * 60 / 32 = 300 coins.
    const auto buying = [](std::int32_t up_to, std::uint32_t aboard) {
        return [=](TradeWorld& w, Ship& s) {
            offer(w.city(1), kCloth, buys(60, up_to));
            carry(s, aboard);
        };
    };
    // The village deals at price 0, so no gold moves and the credit settles the deal instead. With
    // 100 credit, 192 of the 320 asked are handed over for 96, leaving 4.
    const auto village = [](std::uint32_t credit, bool buy, std::uint32_t aboard) {
        return [=](TradeWorld& w, Ship& s) {
            offer(w.city(2), kCloth, buy ? buys(0, 3200) : sells(0));
            // The credit list gets a single entry, index 0, which belongs to player 0, the ship's
            // owner in the village rows.
            w.city(2).goodwill.assign(1, credit);
            carry(s, aboard);
        };
    };
    // The numbers after prepare are moved, stock, ship owner's gold, town owner's gold and cloth
    // aboard, then credit and trade counter where they are not 0. Stock starts at 640 and gold at
    // 1000 unless prepare changes them.
    const Deal deals[] = {
        {"own town: 40 asked moves a ton", 0, 0, true, 40, 0, none, 32, 608, 1000, 1000, 32},
        {"own town: 31 asked moves nothing", 0, 0, true, 31, 0, none, 0, 640, 1000, 1000, 0},
        {"own town: price ignored between one owner", 0, 0, true, 64, 50, none, 64, 576, 1000, 1000, 64},
        {"foreign: stock 100 keep 50 sells one ton", 1, 0, true, 320, 40, selling(50, 100, 0), 32, 68, 960,
         1040, 32, 0, 32 * 40},
        {"foreign: reserved goods are kept back", 1, 0, true, 320, 40, selling(0, 96, 32), 64, 32, 920, 1080,
         64, 0, 64 * 40},
        {"foreign: a negative keep keeps nothing", 1, 0, true, 320, 40, selling(-1000, 64, 0), 64, 0, 920,
         1080, 64, 0, 64 * 40},
        {"foreign: a town that does not sell", 1, 0, true, 320, 40,
         [](TradeWorld& w, Ship&) { offer(w.city(1), kCloth, buys(40, 3200)); }, 0, 640, 1000, 1000, 0},
        {"foreign: a ware beyond the trade list", 1, 0, true, 320, 40, none, 0, 640, 1000, 1000, 0},
        {"foreign: 10 coins at 20 buy 16/32 of a ton", 1, 0, true, 320, 20,
         [](TradeWorld& w, Ship&) {
             offer(w.city(1), kCloth, sells(20));
             // 10 coins at 20 a ton would pay for 10 * 32 / 20 = 16, less than the 32 of a whole
             // ton, so the deal moves nothing and the 10 coins stay.
             w.world.players[0].gold = 10;
         },
         0, 640, 10, 1000, 0},
        {"foreign: money buys whole tons only", 1, 0, true, 320, 40,
         [](TradeWorld& w, Ship&) {
             offer(w.city(1), kCloth, sells(40));
             // 100 coins at 40 would pay for 80, cut to two tons (64); they cost 80 coins and
             // leave 20.
             w.world.players[0].gold = 100;
         },
         64, 576, 20, 1080, 64, 0, 64 * 40},
        {"foreign: a seller's gold stops at the largest i32", 1, 0, true, 32, 40,
         [](TradeWorld& w, Ship&) {
             offer(w.city(1), kCloth, sells(40));
             // The ton costs 40 and only 10 fit below the ceiling. The buyer still pays the full
             // 40 (1000 to 960), and the seller's gold stays at the ceiling.
             w.world.players[1].gold = kMostGold - 10;
         },
         32, 608, 960, kMostGold, 32, 0, 32 * 40},
        {"no room aboard", 0, 0, true, 320, 0,
         [](TradeWorld&, Ship& s) {
             // With another ware in each slot, cloth finds neither an empty slot nor one of its
             // own to join.
             for (CargoSlot& slot : s.cargo) slot = CargoSlot{kToolsWare, 1600, 0, 0};
         },
         0, 640, 1000, 1000, 0},
        {"own town: unloading fills the store's room", 0, 0, false, 320, 0,
         [](TradeWorld& w, Ship& s) {
             // Room is 700 - 640 = 60, cut to one ton of 32; the other 288 stay aboard.
             w.city(0).capacity = 700;
             carry(s, 320);
         },
         32, 672, 1000, 1000, 288},
        {"own town: a room below a ton takes nothing", 0, 0, false, 320, 0,
         [](TradeWorld& w, Ship& s) {
             // Room is 660 - 640 = 20, less than a ton, so nothing is unloaded.
             w.city(0).capacity = 660;
             carry(s, 320);
         },
         0, 640, 1000, 1000, 320},
        {"foreign: buys up to its amount and pays", 1, 0, false, 320, 60, buying(800, 320), 160, 800, 1300,
         700, 160, 0, 160 * 60},
        {"foreign: reserved goods raise the demand", 1, 0, false, 320, 60,
         [](TradeWorld& w, Ship& s) {
             // The stock already stands at the 640 wanted, so without the reservation the demand
             // would be 0. The 64 reserved raise it to 640 + 64 - 640 = 64, for 120 coins.
             offer(w.city(1), kCloth, buys(60, 640));
             w.city(1).reserved[kCloth] = 64;
             carry(s, 320);
         },
         64, 704, 1120, 880, 256, 0, 64 * 60},
        {"foreign: a town that does not buy", 1, 0, false, 320, 60,
         [](TradeWorld& w, Ship& s) {
             offer(w.city(1), kCloth, sells(60));
             carry(s, 320);
         },
         0, 640, 1000, 1000, 320},
        {"foreign: a buyer short of money", 1, 0, false, 320, 60,
         [](TradeWorld& w, Ship& s) {
             offer(w.city(1), kCloth, buys(60, 3200));
             // 50 coins do not cover one ton at 60, so the town buys nothing and keeps them.
             w.world.players[1].gold = 50;
             carry(s, 320);
         },
         0, 640, 1000, 50, 320},
        {"foreign: nothing of the ware aboard", 1, 0, false, 320, 60, buying(3200, 0), 0, 640, 1000, 1000, 0},
        {"a free trader's ship is not paid, the town pays", 1, 3, false, 320, 60, buying(3200, 320), 320, 960,
         1000, 400, 0, 0, 320 * 60},
        {"village: barter within the credit", 2, 0, true, 320, 0, village(100, false, 0), 192, 448, 1000,
         1000, 192, 4},
        {"village: no credit, no goods", 2, 0, true, 320, 0, village(0, false, 0), 0, 640, 1000, 1000, 0},
        {"village: selling raises the credit by the base value", 2, 0, false, 320, 0, village(100, true, 320),
         320, 960, 1000, 1000, 0, 600},
        {"village: the credit stops at 1,000,000", 2, 0, false, 320, 0, village(999'900, true, 320), 320, 960,
         1000, 1000, 0, 1'000'000},
    };
    for (const Deal& d : deals) {
        SCOPED_TRACE(d.name);
        TradeWorld w;
        // The ship stays on the same cell for all three towns, because move_goods is told its
        // city; choosing a town by position is tested through transfer further down.
        const std::uint32_t id = w.add(d.owner, 4, 8);
        Fleet& fleet = w.start();
        d.prepare(w, w.ship(id));
        // Full copies, taken after prepare, so that a refused deal can be compared field for field
        // and not just by stock.
        const City city_before = w.city(d.city);
        const World before = w.world;
        // The flag before the price marks a deal with a foreign town. City 0 belongs to the ship's
        // owner, so goods change hands there without payment.
        const std::uint32_t moved = fleet.move_goods(w.ship(id), w.city(d.city), kCloth, d.load, d.asked,
                                                     kAllSlots, d.city != 0, d.price);
        EXPECT_EQ(moved, d.moved);
        const City& city = w.city(d.city);
        EXPECT_EQ(city.stock[kCloth], d.stock);
        EXPECT_EQ(w.world.players[d.owner].gold, d.ship_gold);
        // At the own town this is the same player as in the check above, which is why those rows
        // expect 1000 twice.
        EXPECT_EQ(w.world.players[city.owner].gold, d.city_gold);
        EXPECT_EQ(cloth_aboard(w.ship(id)), d.aboard);
        if (d.city == 2) {
            // Guards the index below: an empty credit list ends the test here instead of being
            // read out of bounds.
            ASSERT_FALSE(city.goodwill.empty());
            EXPECT_EQ(city.goodwill[0], d.credit);
        }
        // A ship that loads makes the town sell. The counter keeps 32nds of a coin, so it is
        // amount times price undivided: 64 * 40 = 2560 for a deal of 80 coins.
        EXPECT_EQ(d.load ? city.sales : city.purchases, d.city_trade);
        // A refused deal also has to stay silent; move_goods itself raises no event when it
        // returns 0.
        if (moved == 0) {
            EXPECT_TRUE(city == city_before);
            EXPECT_TRUE(w.world.players == before.players);
            EXPECT_TRUE(w.world.ships == before.ships);
            EXPECT_TRUE(fleet.events.empty());
            continue;
        }
        // One event per deal, however many slots or accounts it touched.
        ASSERT_EQ(fleet.events.size(), 1u);
        const ShipEvent& event = fleet.events[0];
        EXPECT_EQ(event.kind, ShipEvent::Kind::traded);
        EXPECT_EQ(event.ship, id);
        EXPECT_EQ(event.player, d.owner);
        EXPECT_EQ(event.other, d.city);
        EXPECT_EQ(event.detail, kCloth);
        // Positive when the ship loads, negative when it unloads. The amount is widened first,
        // because negating a 32-bit unsigned number would wrap to a large positive one.
        EXPECT_EQ(event.value, d.load ? std::int64_t{moved} : -std::int64_t{moved});
        // The event carries amount times price even where that gold did not reach the ship's
        // owner: the free trader's row reports 600 coins while his gold stays 1000, and the
        // own-town row at price 50 reports 100.
        EXPECT_EQ(event.money, std::int64_t{moved} * d.price / 32);
    }
}

// Follows one deal of 64 into the town's ledger, the treaty partners' trade counters and the
// players' sales and purchases.
TEST(MoveGoods, TheLedgerAndTheTradeCountersBookEveryDeal) {
    struct Booking {
        const char* name;
        std::uint8_t city;
        bool load;
        std::uint32_t goods_flow;
        std::int32_t money_flow;  // -1: none
        std::uint32_t coins;
    };
    // Flows are named from the town's side: a ship that loads is booked as sold and earned, one
    // that unloads as bought and paid. Own towns book shipped_out and shipped_in, with no money
    // flow.
    const Booking bookings[] = {
        {"loading at an own town", 0, true, static_cast<std::uint32_t>(GoodsFlow::shipped_out), -1, 0},
        {"unloading at an own town", 0, false, static_cast<std::uint32_t>(GoodsFlow::shipped_in), -1, 0},
        {"buying from a foreign town", 1, true, static_cast<std::uint32_t>(GoodsFlow::sold),
         static_cast<std::int32_t>(GoodsFlow::earned), 80},
        {"selling to a foreign town", 1, false, static_cast<std::uint32_t>(GoodsFlow::bought),
         static_cast<std::int32_t>(GoodsFlow::paid), 80},
        {"bartering with a village", 2, true, static_cast<std::uint32_t>(GoodsFlow::sold), -1, 0},
    };
    for (const Booking& b : bookings) {
        SCOPED_TRACE(b.name);
        TradeWorld w;
        const std::uint32_t id = w.add(0, 4, 8);
        Fleet& fleet = w.start();
        // Covers the 64 that the unloading rows ask for; loading rows just add to the same slot.
        carry(w.ship(id), 64);
        offer(w.city(1), kCloth, b.load ? sells(40) : buys(40, 3200));
        offer(w.city(2), kCloth, sells(b.city == 2 ? 0 : 40));
        w.city(2).goodwill.assign(1, 1000);
        const std::uint16_t price = b.city == 1 ? 40 : 0;
        // A full move is a precondition for the sums below, so anything less ends the test.
        ASSERT_EQ(
            fleet.move_goods(w.ship(id), w.city(b.city), kCloth, b.load, 64, kAllSlots, b.city != 0, price),
            64u);
        const City& city = w.city(b.city);
        EXPECT_EQ(flow(city, kCloth, static_cast<GoodsFlow>(b.goods_flow)), 64u);
        // Walks the remaining flows to catch goods or coins booked a second time under another
        // heading.
        for (std::uint32_t f = 0; f < kGoodsFlows; ++f) {
            if (f == b.goods_flow || static_cast<std::int32_t>(f) == b.money_flow) continue;
            EXPECT_EQ(flow(city, kCloth, static_cast<GoodsFlow>(f)), 0u) << "flow " << f;
        }
        if (b.money_flow >= 0) {
            EXPECT_EQ(flow(city, kCloth, static_cast<GoodsFlow>(b.money_flow)), b.coins);
        }
        // The town's owner counts half the coins, the ship's owner 85/256.
        EXPECT_EQ(w.world.diplomacy.relation(city.owner, 0).traded, b.city == 1 ? 40u : 0u);
        // The two directions of a relation are counted separately: 80 / 2 = 40 for the town's
        // owner, 80 * 85 / 256 = 26.56, cut to 26, for the ship's.
        EXPECT_EQ(w.world.diplomacy.relation(0, city.owner).traded, b.city == 1 ? 26u : 0u);
        const std::int64_t value = b.city == 1 ? 64 * 40 : 0;
        // From the ship owner's side loading is a purchase, the reverse of the city's counter. The
        // value is again in 32nds of a coin, 2560 here.
        EXPECT_EQ(b.load ? w.world.players[0].purchases : w.world.players[0].sales, value);
    }
}

TEST(MoveGoods, ASlotListFillsItsSlotsInOrderAtTheAveragePrice) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> slots;
        CargoSlot first;
        CargoSlot third;
    };
    // Joining 100 bought at 10 with 320 at 40 averages (1000 + 12800) / 420 = 32.86, cut to 32.
    // The slot's last field keeps its 7 when goods are added, while a newly filled slot gets 0.
    const Case cases[] = {
        {"the slot holding the ware first", {0, 2}, CargoSlot{kCloth, 420, 32, 7}, CargoSlot{}},
        {"an empty slot first", {2, 0}, CargoSlot{kCloth, 100, 10, 7}, CargoSlot{kCloth, 320, 40, 0}},
        {"a slot beyond the holds is passed over",
         {5, 2},
         CargoSlot{kCloth, 100, 10, 7},
         CargoSlot{kCloth, 320, 40, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeWorld w;
        const std::uint32_t id = w.add(0, 4, 8);
        Fleet& fleet = w.start();
        w.ship(id).cargo[0] = CargoSlot{kCloth, 100, 10, 7};
        offer(w.city(1), kCloth, sells(40));
        ASSERT_EQ(fleet.move_goods(w.ship(id), w.city(1), kCloth, true, 320, kAllSlots, true, 40, c.slots),
                  320u);
        EXPECT_EQ(w.ship(id).cargo[0], c.first);
        // Slot 1 is in none of the lists, so it must stay empty although it comes before slot 2.
        EXPECT_EQ(w.ship(id).cargo[1], CargoSlot{});
        EXPECT_EQ(w.ship(id).cargo[2], c.third);
    }
}

// Shows both ways to narrow an unloading: a list of slots, and a single slot number without a
// list.
TEST(MoveGoods, UnloadingFromASlotListTakesOnlyItsSlotsAndClearsEmptiedOnes) {
    TradeWorld w;
    const std::uint32_t id = w.add(0, 4, 8);
    Fleet& fleet = w.start();
    carry(w.ship(id), 64, 0);
    carry(w.ship(id), 96, 2);
    const std::vector<std::uint8_t> slots = {2};
    EXPECT_EQ(fleet.move_goods(w.ship(id), w.city(0), kCloth, false, 320, kAllSlots, false, 0, slots), 96u);
    // An emptied slot goes back to its default value, ware included, so any ware can use it again.
    EXPECT_EQ(w.ship(id).cargo[2], CargoSlot{});
    EXPECT_EQ(w.ship(id).cargo[0].amount, 64u);
    // One slot named: only its goods count.
    EXPECT_EQ(fleet.move_goods(w.ship(id), w.city(0), kCloth, false, 320, 1, false, 0), 0u);
    // The 64 in slot 0 are still there because the list above named slot 2 alone.
    EXPECT_EQ(fleet.move_goods(w.ship(id), w.city(0), kCloth, false, 320, 0, false, 0), 64u);
}

// Asking for a high ware number must not lengthen the lists as a side effect of looking it up. A
// ledger of at most 200 entries has none at index 200.
TEST(MoveGoods, MovingNothingLeavesTheTownsWareListsAlone) {
    TradeWorld w;
    const std::uint32_t id = w.add(0, 4, 8);
    Fleet& fleet = w.start();
    const std::size_t wares = w.city(0).stock.size();
    EXPECT_EQ(fleet.move_goods(w.ship(id), w.city(0), 200, true, 320, kAllSlots, false, 0), 0u);
    EXPECT_EQ(fleet.move_goods(w.ship(id), w.city(0), 200, false, 320, kAllSlots, false, 0), 0u);
    EXPECT_EQ(w.city(0).stock.size(), wares);
    EXPECT_LE(w.city(0).ledger.wares.size(), 200u);
}

// A player may trade with himself, and a free trader needs no treaty. Number 9 is refused in
// either position.
TEST(MayTrade, FreeTradersTradeWithAllOthersByTreaty) {
    TradeWorld w;
    Fleet& fleet = w.start();
    EXPECT_TRUE(fleet.may_trade(7, 7));
    EXPECT_FALSE(fleet.may_trade(0, 1));
    EXPECT_TRUE(fleet.may_trade(3, 1));  // a free trader
    EXPECT_FALSE(fleet.may_trade(0, 9));
    EXPECT_FALSE(fleet.may_trade(9, 0));
    w.treaty(0, 1);
    EXPECT_TRUE(fleet.may_trade(0, 1));
    // The treaty with player 1 was just made, yet without a player list the answer is no: the
    // players have to exist before a treaty counts.
    w.world.players.clear();
    EXPECT_FALSE(fleet.may_trade(0, 1));
}

// --- the trade window ------------------------------------------------------------------

CargoTransfer window(std::uint32_t ship, bool load, std::uint32_t amount = 64) {
    // An order of player 0 for cloth that names no town; tests that want a certain one set
    // city_island and city themselves.
    CargoTransfer order;
    order.player = 0;
    order.ship = ship;
    order.ware = kCloth;
    order.to_ship = load;
    order.amount = amount;
    order.slot = kAllSlots;
    return order;
}

TEST(Transfer, ChoosesTheTownTheShipLiesAt) {
    struct Case {
        const char* name;
        std::int32_t x, y;  // the ship's island cell
        std::optional<std::uint8_t> named;
        bool treaty;
        bool remote;
        std::int32_t city;  // whose stock went down; -1 none
    };
    // At (4, 7) the own towns 0 and 3 are in reach, at (10, 6) towns 1 and 3, at (28, 12) none. A
    // named town is used if it is in reach, or remote trade is on, and a treaty allows it;
    // otherwise an own town in reach steps in.
    const Case cases[] = {
        {"nothing named: the first own town", 4, 7, std::nullopt, false, false, 0},
        {"a town out of reach named: a later own town replaces the first", 4, 7, 1, false, false, 3},
        {"a foreign town named with a treaty", 10, 6, 1, true, false, 1},
        {"a foreign town named without a treaty: the own one", 10, 6, 1, false, false, 3},
        {"nothing named: own before foreign", 10, 6, std::nullopt, true, false, 3},
        {"out of reach, remote trade off", 28, 12, 1, true, false, -1},
        {"out of reach, remote trade on", 28, 12, 1, true, true, 1},
        {"out of reach, remote trade on, no treaty", 28, 12, 1, false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeWorld w;
        const std::uint32_t id = w.add(0, c.x, c.y);
        Fleet& fleet = w.start();
        // Town 1 sells in all rows, so where it is passed over the cause is reach or treaty and
        // not a missing offer.
        offer(w.city(1), kCloth, sells(10));
        if (c.treaty) w.treaty(0, 1);
        w.world.rule_copy.bugs.remote_trade = c.remote;
        CargoTransfer order = window(id, true);
        if (c.named) {
            order.city_island = 0;
            order.city = *c.named;
        }
        EXPECT_EQ(fleet.transfer(order), c.city < 0 ? 0u : 64u);
        // All four stocks are checked, so goods taken from a wrong town show up even when the
        // returned amount is right.
        for (std::uint8_t n = 0; n < 4; ++n) {
            EXPECT_EQ(w.city(n).stock[kCloth], n == c.city ? 576u : 640u) << "city " << int{n};
        }
    }
}

TEST(Transfer, ACartTradesWithTheTownItStandsBeside) {
    TradeWorld w;
    // Carts are added by island cell too, while the cart's x holds a world cell; moving it later
    // therefore adds kIslandX.
    const std::uint32_t cart = w.add(0, 13, kRoadRow, Ship::kTradeCart);
    Fleet& fleet = w.start();
    offer(w.city(1), kCloth, sells(10));
    // No treaty: no town to trade with, and nothing to report.
    EXPECT_EQ(fleet.transfer(window(cart, true)), 0u);
    EXPECT_TRUE(fleet.events.empty());
    w.treaty(0, 1);
    EXPECT_EQ(fleet.transfer(window(cart, true)), 64u);
    EXPECT_EQ(w.city(1).stock[kCloth], 576u);
    // Beside its own Kontor and market the own town wins.
    w.ship(cart).x = kIslandX + 3;
    EXPECT_EQ(fleet.transfer(window(cart, true)), 64u);
    EXPECT_EQ(w.city(0).stock[kCloth], 576u);
    // A refusal is reported.
    w.city(0).stock[kCloth] = 0;
    // Drops the events of the earlier deals, so the count below covers the refusal alone.
    fleet.events.clear();
    EXPECT_EQ(fleet.transfer(window(cart, true)), 0u);
    ASSERT_EQ(fleet.events.size(), 1u);
    // This differs from the first order above: here a town was found but had no stock, so the
    // player is told which town and ware refused.
    EXPECT_EQ(fleet.events[0].kind, ShipEvent::Kind::trade_refused);
    EXPECT_EQ(fleet.events[0].ship, cart);
    EXPECT_EQ(fleet.events[0].other, 0);
    EXPECT_EQ(fleet.events[0].detail, kCloth);
}

// Bad orders must be turned down without a trace. The first row is a control: the untouched order
// moves 64, so the zeros below come from the change and not from the set-up.
TEST(Transfer, HostileOrdersMoveNothing) {
    struct Case {
        const char* name;
        std::function<void(CargoTransfer&, Ship&)> change;
    };
    const Case cases[] = {
        {"nothing changed", [](CargoTransfer&, Ship&) {}},
        {"an unknown ship", [](CargoTransfer& o, Ship&) { o.ship = 999; }},
        {"another player", [](CargoTransfer& o, Ship&) { o.player = 1; }},
        {"a ware that is no trade good", [](CargoTransfer& o, Ship&) { o.ware = 30; }},
        {"ware 0", [](CargoTransfer& o, Ship&) { o.ware = 0; }},
        {"the largest amount of nothing aboard",
         [](CargoTransfer& o, Ship& s) {
             o.amount = 0xFFFFFFFF;
             s.cargo[0] = CargoSlot{};
         }},
        {"slot 200", [](CargoTransfer& o, Ship&) { o.slot = 200; }},
        {"an island beyond the list",
         [](CargoTransfer& o, Ship& s) {
             o.city_island = 999;
             o.city = 0;
             // Moves the ship away from the towns, so that none in reach can stand in for the one
             // on the unknown island.
             s.x = 60;
             s.y = 60;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeWorld w;
        // Remote trade is on, so distance does not stop these orders before the other checks see
        // them.
        w.world.rule_copy.bugs.remote_trade = true;
        const std::uint32_t id = w.add(0, 4, 7);
        Fleet& fleet = w.start();
        carry(w.ship(id), 320);
        CargoTransfer order = window(id, false);
        // May alter the ship as well as the order, so the snapshot has to come after it.
        c.change(order, w.ship(id));
        const World before = w.world;
        // The control row is recognised by its name; renamed, it would be held to the zero
        // expected of the others.
        if (std::string(c.name) == "nothing changed") {
            EXPECT_EQ(fleet.transfer(order), 64u);
            continue;
        }
        EXPECT_EQ(fleet.transfer(order), 0u);
        EXPECT_TRUE(w.world.cities == before.cities);
        EXPECT_TRUE(w.world.ships == before.ships);
        EXPECT_TRUE(w.world.players == before.players);
    }
}

TEST(Transfer, TheLargestAmountLoadsWhatFits) {
    TradeWorld w;
    const std::uint32_t id = w.add(0, 4, 7);
    Fleet& fleet = w.start();
    // Adding anything to this amount in 32 bits would wrap to a small number. The result has to be
    // the whole stock of 640 instead.
    EXPECT_EQ(fleet.transfer(window(id, true, 0xFFFFFFFF)), 640u);
    EXPECT_EQ(w.city(0).stock[kCloth], 0u);
}

}  // namespace
}  // namespace tavro::sim
