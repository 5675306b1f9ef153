// Goods between ships (or trade carts) and towns: the stock, the holds, both
// players' money, the villages' barter credit, the goods ledger and the
// diplomacy's trade counters change together in one deal.

#include <algorithm>
#include <limits>

#include "assets/figure_table.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/trade_carts.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Amounts of goods count in thirty-seconds of a ton and prices are per ton, so amount * price /
// kTon gives coins. Deals are cut down to whole tons, which keeps that division exact.
constexpr std::uint32_t kTon = 32;
// Ceiling of one player's credit at one village, applied when goods are delivered.
constexpr std::int64_t kMostCredit = 1'000'000;

// Narrows a 64-bit sum for the ledger, the credit and the diplomacy: a negative value becomes 0
// and one too large becomes the greatest 32-bit number, so nothing wraps.
std::uint32_t u32_held(std::int64_t value) {
    if (value <= 0) return 0;
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// The sum is formed in 64 bits and then clamped, so a very rich or deeply indebted player stays at
// the end of the range instead of changing sign.
std::int32_t add_gold(std::int32_t gold, std::int64_t change) {
    const std::int64_t sum = std::int64_t{gold} + change;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Guards the upper end alone, so `value` must not be negative. The callers pass an amount times a
// price, which is at least 0.
std::int64_t add_sum(std::int64_t sum, std::int64_t value) {
    if (sum > std::numeric_limits<std::int64_t>::max() - value)
        return std::numeric_limits<std::int64_t>::max();
    return sum + value;
}

// As much of `a` as the buyer's money pays at that price, in whole tons.
std::int64_t affordable(const Player& buyer, std::int64_t a, std::uint16_t price) {
    // A player in debt counts as having no money and can buy nothing.
    const std::int64_t gold = std::max<std::int32_t>(0, buyer.gold);
    // The price is a divisor and must not be 0; both callers test that first. With 10 gold and a
    // price of 3, 10 * 32 / 3 is 106, cut to 96: three tons for 9 coins.
    return std::min<std::int64_t>(a, gold * kTon / price / kTon * kTon);
}

// `value` is amount times price, in thirty-seconds of a coin. The gold drops by whole coins, while
// the running total of purchases keeps the undivided value.
void pay(Player& buyer, std::int64_t value) {
    buyer.gold = add_gold(buyer.gold, -(value / kTon));
    buyer.purchases = add_sum(buyer.purchases, value);
}

// The counterpart of pay, with `value` in the same unit: coins go to the gold, the undivided value
// to the total of sales.
void earn(Player& seller, std::int64_t value) {
    seller.gold = add_gold(seller.gold, value / kTon);
    seller.sales = add_sum(seller.sales, value);
}

// Goods a player may still take from a village, by its credit: the price of
// a ton is a third of its base value, at least 1.
std::int64_t barter_unit(const World& world, std::uint8_t ware) {
    // 42 / 128 stands for the third: a price of 100 gives 32, and a price of 3 gives 0, which is
    // raised to 1. The lower limit matters because load_goods divides by the result.
    return std::max<std::int64_t>(1, std::int64_t{world.goods.price(ware)} * 42 / 128);
}

// The list grows when a player delivers goods in unload_goods, so a player beyond its end simply
// has no credit yet.
std::uint32_t credit_of(const City& city, std::uint8_t player) {
    return player < city.goodwill.size() ? city.goodwill[player] : 0;
}

// Null means the town has no entry for the ware. Loading and unloading then refuse a foreign ship,
// and transfer leaves the price at 0.
const City::Trade* trade_entry(const City& city, std::uint8_t ware) {
    return ware < city.trade.size() ? &city.trade[ware] : nullptr;
}

// A list of slots takes precedence over `slot`; without one, `slot` names a single hold or, as
// kAllSlots, all of them. Holds from `usable` on are not counted in any of the three cases.
std::uint32_t ware_on_board(const Ship& ship, std::size_t usable, std::uint8_t ware, std::uint8_t slot,
                            std::span<const std::uint8_t> slots) {
    std::uint64_t sum = 0;
    if (!slots.empty()) {
        for (std::size_t i = 0; i < usable; ++i) {
            // Walking the holds and looking each one up in the list counts a slot once even if the
            // list names it twice, and ignores listed slots the ship cannot use.
            if (ship.cargo[i].ware == ware && std::find(slots.begin(), slots.end(), i) != slots.end()) {
                sum += ship.cargo[i].amount;
            }
        }
    } else if (slot == kAllSlots) {
        for (std::size_t i = 0; i < usable; ++i) {
            if (ship.cargo[i].ware == ware) sum += ship.cargo[i].amount;
        }
    } else if (slot < usable && ship.cargo[slot].ware == ware) {
        sum = ship.cargo[slot].amount;
    }
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// A free trader needs no treaty. This looks at the behaviour of the first player alone, so the
// order of the arguments matters: the ship's owner comes first.
bool Fleet::trades_with(std::uint8_t player, std::uint8_t other) const {
    return world.acts_as(player, FactionBehaviour::free_trader) || world.diplomacy.may_trade(player, other);
}

// Adds to trades_with what a caller with unchecked numbers needs: a player may always deal with
// itself, and a number without a seat is refused before the diplomacy is asked.
bool Fleet::may_trade(std::uint8_t a, std::uint8_t b) const {
    if (a == b) return true;
    if (world.players.empty() || a >= world.players.size() || b >= world.players.size()) return false;
    return trades_with(a, b);
}

// `slot` counts for unloading only; loading chooses its holds by `slots`, or takes any when that
// list is empty. The result is the amount moved, 0 when the deal fell through.
std::uint32_t Fleet::move_goods(Ship& ship, City& city, std::uint8_t ware, bool load, std::uint32_t amount,
                                std::uint8_t slot, bool foreign, std::uint16_t price,
                                std::span<const std::uint8_t> slots) {
    return load ? load_goods(ship, city, ware, amount, foreign, price, slots)
                : unload_goods(ship, city, ware, amount, slot, foreign, price, slots);
}

// Narrows the amount step by step to the town's offer, the room aboard, the village credit and the
// buyer's money before anything changes. No early return may follow the first payment, or one side
// of the deal would be left half booked.
std::uint32_t Fleet::load_goods(Ship& ship, City& city, std::uint8_t ware, std::uint32_t amount, bool foreign,
                                std::uint16_t price, std::span<const std::uint8_t> slots) {
    const bool native = world.acts_as(city.owner, FactionBehaviour::natives);
    const bool barter = foreign && native;
    const std::int64_t stock = ware < city.stock.size() ? city.stock[ware] : 0;
    std::int64_t offer = stock;
    if (foreign) {
        const City::Trade* entry = trade_entry(city, ware);
        // The sell flag and the amounts held back bind foreign ships. A ship of the town's own
        // player skips this block and may empty the stock.
        if (entry == nullptr || entry->sell == 0) return 0;
        // A negative keep read from a file keeps nothing back.
        const std::int64_t reserved = ware < city.reserved.size() ? city.reserved[ware] : 0;
        // With a stock of 320, a keep of 96 and 64 reserved, 160 are on offer, which is five tons.
        // A stock below what is held back offers nothing.
        offer = std::max<std::int64_t>(0, stock - (std::max(entry->keep, 0) + reserved));
    }
    const std::uint32_t room = slots.empty() ? space_for(ship, ware, kAllSlots) : space_in(ship, ware, slots);
    std::int64_t a = std::min<std::int64_t>({amount, offer, room});
    const std::int64_t unit = barter_unit(world, ware);
    // Turns credit into goods: credit 100 at a unit of 32 allows 100 * 32 / 32 = 100, cut below to
    // 96. Those three tons cost 96 credit and leave 4.
    if (barter) a = std::min<std::int64_t>(a, std::int64_t{credit_of(city, ship.owner)} * kTon / unit);
    if (a < kTon) return 0;
    a = a / kTon * kTon;

    // No money moves between a player's own ship and town, at a price of 0, or for an owner
    // without a seat.
    const bool buyer_pays =
        price != 0 && !world.players.empty() && ship.owner < world.players.size() && ship.owner != city.owner;
    if (buyer_pays) {
        a = affordable(world.players[ship.owner], a, price);
        if (a == 0) return 0;
    }
    const std::int64_t value = a * price;
    const std::int64_t coins = value / kTon;
    if (buyer_pays) {
        pay(world.players[ship.owner], value);
        // At a village the buyer still pays a set price, but nobody receives the coins.
        if (city.owner < world.players.size() && !native) {
            earn(world.players[city.owner], value);
            city.sales = add_sum(city.sales, value);
            city.ledger.add(ware, GoodsFlow::earned, u32_held(coins));
        }
    }
    if (barter && ship.owner < city.goodwill.size()) {
        std::uint32_t& credit = city.goodwill[ship.owner];
        credit = u32_held(std::int64_t{credit} - unit * a / kTon);
    }
    const auto moved = static_cast<std::uint32_t>(a);
    // The reads above accept a ware beyond the end of the stock list, while the write below
    // indexes it directly, so the entry has to be ensured first.
    city.ensure_ware(ware);
    city.stock[ware] -= moved;
    city.ledger.add(ware, ship.owner == city.owner ? GoodsFlow::shipped_out : GoodsFlow::sold, moved);
    if (slots.empty()) {
        add_cargo(ship, ware, moved, price);
    } else {
        add_cargo_in(ship, ware, moved, price, slots);
    }
    // A positive amount tells end_trade that goods went aboard; unload_goods passes a negative
    // one.
    end_trade(ship, city, ware, a, price);
    return moved;
}

// Mirrors load_goods: the amount is limited by what is aboard, the order, the town's demand and
// its owner's money, and changes begin once every refusal is behind.
std::uint32_t Fleet::unload_goods(Ship& ship, City& city, std::uint8_t ware, std::uint32_t amount,
                                  std::uint8_t slot, bool foreign, std::uint16_t price,
                                  std::span<const std::uint8_t> slots) {
    const bool native = world.acts_as(city.owner, FactionBehaviour::natives);
    const bool barter = foreign && native;
    const std::uint32_t on_board = ware_on_board(ship, holds(ship), ware, slot, slots);
    const std::int64_t stock = ware < city.stock.size() ? city.stock[ware] : 0;
    // A town filled beyond its capacity has no room rather than a negative one, and a gap of less
    // than a ton counts as full.
    std::int64_t room = std::max<std::int64_t>(0, std::int64_t{city.capacity} - stock);
    if (room < kTon) room = 0;
    std::int64_t demand = room;
    if (foreign) {
        const City::Trade* entry = trade_entry(city, ware);
        if (entry == nullptr || entry->buy == 0) return 0;
        const std::int64_t reserved = ware < city.reserved.size() ? city.reserved[ware] : 0;
        // A town buying up to 320 with 64 reserved and 256 in stock still wants 128, four tons,
        // unless its storehouse has less room.
        demand = std::min(room, std::max<std::int64_t>(0, std::int64_t{entry->buy_up_to} + reserved - stock));
    }
    if (demand < kTon) return 0;
    std::int64_t a = std::min<std::int64_t>({on_board, amount, demand}) / kTon * kTon;
    if (a == 0) return 0;

    const bool city_pays =
        price != 0 && ship.owner != city.owner && city.owner < world.players.size() && !native;
    if (city_pays) {
        a = affordable(world.players[city.owner], a, price);
        if (a == 0) return 0;
    }
    const std::int64_t value = a * price;
    const std::int64_t coins = value / kTon;
    if (city_pays) {
        pay(world.players[city.owner], value);
        city.purchases = add_sum(city.purchases, value);
        city.ledger.add(ware, GoodsFlow::paid, u32_held(coins));
    }
    // Tested apart from city_pays: the ship's owner also earns where no player pays, as at a
    // village with a price. Free traders are not credited.
    if (price != 0 && ship.owner != city.owner && !world.players.empty() &&
        ship.owner < world.players.size() && !world.acts_as(ship.owner, FactionBehaviour::free_trader)) {
        earn(world.players[ship.owner], value);
    }
    // The list is grown to the player's number, so an ownerless ship must be kept out here.
    if (barter && ship.owner != kNoPlayer) {
        if (city.goodwill.size() <= ship.owner) city.goodwill.resize(std::size_t{ship.owner} + 1);
        std::uint32_t& credit = city.goodwill[ship.owner];
        // Delivery earns the full base price per ton, while taking goods costs about a third of
        // it. Three tons at a price of 100 earn 300 credit, enough for nine tons of a ware at that
        // price.
        credit = static_cast<std::uint32_t>(
            std::min(kMostCredit, std::int64_t{credit} + a * world.goods.price(ware) / kTon));
    }
    const auto moved = static_cast<std::uint32_t>(a);
    if (slots.empty()) {
        remove_cargo(ship, ware, moved, slot);
    } else {
        remove_cargo_in(ship, ware, moved, slots);
    }
    city.ensure_ware(ware);
    city.stock[ware] += moved;
    city.ledger.add(ware, ship.owner == city.owner ? GoodsFlow::shipped_in : GoodsFlow::bought, moved);
    end_trade(ship, city, ware, -a, price);
    return moved;
}

// Reports the finished deal. The sign of `amount` gives the direction, positive for goods taken
// aboard, while the coins are worked out from its size.
void Fleet::end_trade(const Ship& ship, const City& city, std::uint8_t ware, std::int64_t amount,
                      std::uint16_t price) {
    const std::int64_t coins = (amount < 0 ? -amount : amount) * price / kTon;
    if (price != 0 && ship.owner != city.owner && !world.acts_as(city.owner, FactionBehaviour::natives)) {
        // The two directions count unequally: a deal of 300 coins adds 150 with the town's owner
        // named first and 99 with the ship's owner named first.
        world.diplomacy.add_trade(city.owner, ship.owner, u32_held(coins / 2));
        world.diplomacy.add_trade(ship.owner, city.owner, u32_held(coins * 85 / 256));
    }
    ShipEvent event;
    event.kind = ShipEvent::Kind::traded;
    event.ship = ship.id;
    event.player = ship.owner;
    event.island = city.island;
    event.other = city.number;
    event.detail = ware;
    event.value = amount;
    event.money = coins;
    events.push_back(event);
}

// Relies on record appending its event, since the ware is then written into the last one.
void Fleet::record_refusal(const Ship& ship, const City& city, std::uint8_t ware) {
    record(ShipEvent::Kind::trade_refused, ship, city.island, city.number);
    events.back().detail = ware;
}

// The town the trade window's order deals with: for a cart the first town
// about it, for a ship the one whose trading post it lies at.
City* Fleet::transfer_city(const Ship& ship, const CargoTransfer& order) {
    if (ship.figure == Ship::kTradeCart) {
        cities_near_cart(world, buildings, ship.x, ship.y, 1, near_cities_);
        City* chosen = nullptr;
        for (const std::size_t index : near_cities_) {
            City& city = world.cities[index];
            // The player's own town wins even when a foreign one was found before it; otherwise
            // the first town open to trade is kept.
            if (city.owner == ship.owner) return &city;
            if (chosen == nullptr && trades_with(ship.owner, city.owner)) chosen = &city;
        }
        return chosen;
    }
    const bool named = order.city_island.has_value();
    City* chosen = nullptr;
    for (City& city : world.cities) {
        // kontor_open has to come first: it is false for a town without a post, which makes
        // reading the post's coordinates in the next test valid.
        if (!kontor_open(world, buildings, city) ||
            !building_in_reach(world, buildings, city.island, *city.kontor_x, *city.kontor_y, ship.x,
                               ship.y)) {
            continue;
        }
        // The named town is taken at once if trade with it is allowed. If not, the search goes on
        // and may settle on another town in reach.
        if (named && city.island == *order.city_island && city.number == order.city) {
            if (city.owner == ship.owner || may_trade(ship.owner, city.owner)) return &city;
            continue;
        }
        if (city.owner == ship.owner) {
            chosen = &city;
            // With a town named the loop must continue, as that town may still follow in the list;
            // an own town is merely the fallback then.
            if (!named) return chosen;
        } else if (chosen == nullptr && trades_with(ship.owner, city.owner)) {
            chosen = &city;
        }
    }
    // Under the remote_trade rule a named town may be dealt with from afar, but not before the
    // search within reach has come up empty.
    if (chosen != nullptr || !named || !world.rule_copy.bugs.remote_trade) return chosen;
    City* city = world.city(*order.city_island, order.city);
    if (city == nullptr || !city->kontor_x || !city->kontor_y) return nullptr;
    if (city->owner == ship.owner || trades_with(ship.owner, city->owner)) return city;
    return nullptr;
}

std::uint32_t Fleet::transfer(const CargoTransfer& order) {
    Ship* ship = world.ship(order.ship);
    // An order carrying kNoPlayer skips the ownership test; any other must come from the ship's
    // owner.
    if (ship == nullptr || (order.player != kNoPlayer && order.player != ship->owner) ||
        !world.goods.is_trade(order.ware)) {
        return 0;
    }
    City* city = transfer_city(*ship, order);
    if (city == nullptr) return 0;
    // Stays 0 between a player's own ship and town, which makes the move free of charge.
    std::uint16_t price = 0;
    if (city->owner != ship->owner) {
        if (const City::Trade* entry = trade_entry(*city, order.ware)) {
            price = order.to_ship ? entry->sell_price : entry->buy_price;
        }
    }
    const std::uint32_t moved = move_goods(*ship, *city, order.ware, order.to_ship, order.amount, order.slot,
                                           city->owner != ship->owner, price);
    // A refusal is recorded when a town was found but nothing moved. The returns above leave no
    // event.
    if (moved == 0) record_refusal(*ship, *city, order.ware);
    return moved;
}

}  // namespace tavro::sim
