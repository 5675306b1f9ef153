// The free traders: ships of the free-trader faction that come in at the
// map's edge, sail from trading post to trading post buying what the towns
// offer cheaply and selling what they want, keep tools and ore of their own,
// and leave when no town is left to visit. Their randomness is the fleet's
// stream, so every peer computes the same traders.

#include "sim/fleet/free_traders.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/generation/world_settings.h"
#include "sim/paths/catchment.h"
#include "sim/rules.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Index of the random stream used here. Peers stay in step only if they draw equally often and in
// the same order, so an added or dropped draw changes what follows.
constexpr std::size_t kStream = 6;
constexpr std::uint32_t kMarketPeriod = 10000;
constexpr std::uint32_t kTraderFigure = 29;
constexpr std::uint32_t kMaxTraders = 64;
// Upper limit on how many of the nearest towns a trader compares when it picks its next one.
constexpr std::uint64_t kMaxLooked = 12;
constexpr std::uint8_t kToolsWare = 22;
constexpr std::uint8_t kOreWare = 2;
// Restocking stops above these amounts: from 224 units, or 7 tons, of tools and from 160 units, or
// 5 tons, of ore.
constexpr std::uint32_t kToolsFull = 223;
constexpr std::uint32_t kOreFull = 159;
constexpr std::int32_t kMineKind = 3;
// Amounts are counted in units of 1/32 ton while prices are per ton, so amount times price is a
// worth in 32nds of a coin.
constexpr std::uint32_t kTonUnits = 32;
constexpr std::uint16_t kMaxPrice = 1023;
constexpr std::uint32_t kEdgeTries = 16;
constexpr int kCityPicks = 4;
// The market sums are unsigned but saved as i64, so they are held at the largest signed value.
constexpr std::uint64_t kMaxSum = std::numeric_limits<std::int64_t>::max();

std::uint64_t add_held(std::uint64_t sum, std::uint64_t value) {
    // Compares with the space left instead of adding first, which could wrap. The inner min keeps
    // the subtraction from wrapping if sum is already above the limit.
    return value > kMaxSum - std::min(sum, kMaxSum) ? kMaxSum : sum + value;
}

std::uint64_t times_held(std::uint64_t a, std::uint64_t b) {
    // Tests by division before multiplying; a zero `a` must skip the test, as it would be the
    // divisor.
    if (a != 0 && b > kMaxSum / a) return kMaxSum;
    return a * b;
}

// Guards the upper end only, so value must not be negative: max - value would itself overflow
// then.
std::int64_t sum_held(std::int64_t sum, std::int64_t value) {
    if (sum > std::numeric_limits<std::int64_t>::max() - value)
        return std::numeric_limits<std::int64_t>::max();
    return sum + value;
}

std::uint32_t coins_held(std::int64_t value) {
    if (value <= 0) return 0;
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// The free traders' faction, or null without a free-trader player.
const Faction* trader_faction(const World& world) {
    const std::uint8_t player = world.first_of(FactionBehaviour::free_trader);
    // An index past the players means that there is no free-trader player.
    if (player >= world.players.size() || world.factions.empty()) return nullptr;
    const std::uint8_t index = world.players[player].faction;
    // A player with an unknown faction index falls back to the first faction.
    return index < world.factions.size() ? &world.factions[index] : &world.factions.front();
}

bool plays(const Player& player) {
    return player.kind == PlayerKind::human || player.kind == PlayerKind::computer;
}

std::uint64_t players_playing(const World& world) {
    std::uint64_t n = 0;
    for (const Player& player : world.players) n += plays(player) ? 1 : 0;
    // Held at 255 because trader_count narrows the number to eight bits for settings_for_players.
    return std::min<std::uint64_t>(n, 255);
}

// Division rounded up, so 7 by 3 gives 3. b must not be 0, which the callers check beforehand.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

// The per-ware lists of a city may be shorter than the ware number; a missing entry reads as
// nothing in stock, nothing reserved or no trade.
std::uint32_t stock_of(const City& city, std::uint8_t ware) {
    return ware < city.stock.size() ? city.stock[ware] : 0;
}

std::uint32_t reserved_of(const City& city, std::uint8_t ware) {
    return ware < city.reserved.size() ? city.reserved[ware] : 0;
}

const City::Trade* trade_of(const City& city, std::uint8_t ware) {
    return ware < city.trade.size() ? &city.trade[ware] : nullptr;
}

const TraderGood* good_of(const Ship& ship, std::uint8_t ware) {
    return ware < ship.trader_goods.size() ? &ship.trader_goods[ware] : nullptr;
}

std::uint32_t carried(const Ship& ship, std::uint8_t ware) {
    const TraderGood* good = good_of(ship, ware);
    return good != nullptr ? good->amount : 0;
}

// Grows the list when the ware has no slot yet. Growing can move the entries, so a pointer got
// from good_of before this call must not be used after it.
TraderGood& good_for(Ship& ship, std::uint8_t ware) {
    if (ship.trader_goods.size() <= ware) ship.trader_goods.resize(std::size_t{ware} + 1);
    return ship.trader_goods[ware];
}

// The average price per ton after `added` more at `price_added` per ton;
// `value_added` is their worth in 32nds of a coin.
void add_to_good(TraderGood& good, std::uint32_t added, std::uint64_t value_added) {
    const std::uint64_t old_amount = good.amount;
    const std::uint64_t amount = old_amount + added;
    // Total worth over total amount gives the mean price. 64 units at 40 plus 32 units at 70 are
    // 2560 + 2240 = 4800, and over 96 units that is 50 per ton.
    const std::uint64_t worth = value_added + std::uint64_t{good.price} * old_amount;
    good.amount = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(amount, std::numeric_limits<std::uint32_t>::max()));
    // With nothing on board and nothing added there is no mean to take, so the old price stays.
    good.price = static_cast<std::uint16_t>(amount == 0 ? good.price
                                                        : std::min<std::uint64_t>(worth / amount, kMaxPrice));
    good.age = 0;
}

std::int64_t money_of(const World& world, std::uint8_t player) {
    if (player >= world.players.size()) return 0;
    // A player in debt counts as having no money, so the amounts worked out from it cannot turn
    // negative.
    return std::max<std::int64_t>(0, world.players[player].gold);
}

std::int32_t gold_plus(std::int32_t gold, std::int64_t change) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{gold} + change,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// A restock clock held at its limit, so that a long interval never wraps it.
std::uint32_t clock_plus(std::uint32_t clock, std::uint32_t ms) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{clock} + ms, 0xFFFFFFFFu));
}

// Packs island and town number into one key for visits: island 3, town 5 gives 3 * 256 + 5 = 773.
// The keys are saved, so this layout must stay as it is.
std::uint32_t city_key(const City& city) {
    return std::uint32_t{city.island} << 8 | city.number;
}

}  // namespace

// --- how many ----------------------------------------------------------------

std::uint32_t trader_count(const World& world, const Rules& rules, std::uint32_t n) {
    // Scales the wanted number with the map's area against the standard map for this many players.
    // With 3 ships wanted and 25000 tiles against a standard 10000, 7.5 is rounded up to 8. Maps
    // no larger than the standard keep n, and the cap of 64 applies only to scaled results.
    if (n == 0 || !rules.trader_reach) return n;
    const std::uint64_t p = players_playing(world);
    if (p == 0) return n;
    const WorldSettings standard = settings_for_players(static_cast<std::uint8_t>(p));
    const std::uint64_t area = std::uint64_t{standard.width} * standard.height;
    const std::uint64_t own = std::uint64_t{world.width} * world.height;
    if (area == 0 || own <= area) return n;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ceil_div(own * n, area), kMaxTraders));
}

// Returns how many of the nearest towns to compare, which shrinks as players exceed the faction's
// reach_players. With 10 towns, a reach of 4 and 8 players it is 40 / 8 = 5. The result may be
// larger than the list of candidates, so trader_choose limits it again.
std::uint64_t trader_candidates(const World& world, const Rules& rules, std::uint64_t cities) {
    const Faction* faction = trader_faction(world);
    const std::uint64_t n = players_playing(world);
    if (!rules.trader_reach || faction == nullptr || faction->reach_players == 0 ||
        n <= faction->reach_players) {
        return kMaxLooked;
    }
    const std::uint64_t looked = std::min(ceil_div(cities * faction->reach_players, n), kMaxLooked);
    // Small results are raised to 3, so a trader still has some towns to compare.
    return looked < 4 ? 3 : looked;
}

// Returns 0 while the reach rule is not in force. The callers here test the result only against 0,
// to decide whether visits are recorded and used.
std::uint64_t trader_reach_players(const World& world, const Rules& rules) {
    const Faction* faction = trader_faction(world);
    if (!rules.trader_reach || faction == nullptr || faction->reach_players == 0) return 0;
    const std::uint64_t n = players_playing(world);
    return n > faction->reach_players ? n : 0;
}

// --- the tick ------------------------------------------------------------------

void Fleet::trader_tick(std::uint32_t ms) {
    // Restocking comes before the market pass, so it judges prices by the markets of the previous
    // pass.
    for (Ship& ship : world.ships) {
        if (ship.free_trader != 0) trader_restock(ship, ms);
    }
    trader_clock += ms;
    if (trader_clock < kMarketPeriod) return;
    // Subtracting the period rather than setting 0 carries the surplus time into the next one.
    trader_clock -= kMarketPeriod;
    market_pass();
    // The flag stops new arrivals; the market pass above still runs, and traders already on the
    // map go on restocking.
    if ((world.flags & World::kNoFreeTradersFlag) != 0) return;
    const std::uint32_t wanted = wanted_traders();
    const auto sailing = static_cast<std::uint64_t>(std::count_if(
        world.ships.begin(), world.ships.end(), [](const Ship& s) { return s.free_trader != 0; }));
    // At most one ship arrives per pass, so a shortage is filled over several periods.
    if (sailing < wanted) spawn_trader();
}

void Fleet::market_pass() {
    // One slot more than the highest ware number, so that a ware number can be used directly as an
    // index.
    const std::size_t size =
        world.goods.wares.empty()
            ? 0
            : std::size_t{*std::max_element(world.goods.wares.begin(), world.goods.wares.end())} + 1;
    markets.assign(size, Market{});
    for (const City& city : world.cities) {
        if (!city.kontor_x || !city.kontor_y) continue;
        for (const std::uint8_t ware : world.goods.wares) {
            const City::Trade* entry = trade_of(city, ware);
            if (entry == nullptr) continue;
            const std::int64_t stock = stock_of(city, ware);
            Market& market = markets[ware];
            // Demand is what is missing up to the town's buying limit. With a limit of 320, a
            // stock of 200 and a price of 50, it adds 120 units and a worth of 6000. Dividing the
            // two sums later gives a mean price weighted by amount.
            if (entry->buy != 0 && entry->buy_up_to > stock) {
                const auto wanted = static_cast<std::uint64_t>(entry->buy_up_to - stock);
                market.demand = add_held(market.demand, wanted);
                market.demand_value = add_held(market.demand_value, times_held(wanted, entry->buy_price));
            }
            // Supply is the stock above what the town keeps. Reserved goods are not taken off
            // here, whereas trader_buy_amount does take them off.
            if (entry->sell != 0 && stock > entry->keep) {
                const auto offered = static_cast<std::uint64_t>(stock - entry->keep);
                market.supply = add_held(market.supply, offered);
                market.supply_value = add_held(market.supply_value, times_held(offered, entry->sell_price));
            }
        }
    }
}

// Works out the target fleet size from the number of trading posts, then lets trader_count scale
// it to the map.
std::uint32_t Fleet::wanted_traders() const {
    const Faction* faction = trader_faction(world);
    const auto posts = static_cast<std::uint64_t>(std::count_if(
        world.cities.begin(), world.cities.end(), [](const City& c) { return c.kontor_x && c.kontor_y; }));
    std::uint64_t n = 0;
    if (faction != nullptr && posts >= faction->ship_scaling.from) {
        const Scaling& s = faction->ship_scaling;
        // With base 1, one more ship per 4 posts and 9 posts, this gives 1 + 3 = 4. The limits
        // follow, and s.max wins if the two contradict each other.
        const std::uint64_t grown = s.base + (s.per == 0 ? 0 : ceil_div(posts, s.per));
        n = std::min<std::uint64_t>(std::max<std::uint64_t>(grown, s.min), s.max);
    }
    n = trader_count(world, *rules, static_cast<std::uint32_t>(n));
    // Under the reach rule a single trading post is enough to bring one trader, even below the
    // faction's starting number.
    if (faction != nullptr && posts > 0 && n == 0 && rules->trader_reach) n = 1;
    return static_cast<std::uint32_t>(n);
}

void Fleet::spawn_trader() {
    // These checks stand before edge_water, so no random number is drawn when no ship can be
    // placed.
    if (figures.types.size() < kTraderFigure + 1 || defined_figure(figures, kTraderFigure) == nullptr) return;
    const std::uint8_t player = world.first_of(FactionBehaviour::free_trader);
    if (player >= world.players.size()) return;
    const std::optional<TilePos> tile = edge_water();
    if (!tile) return;
    place_ship(player, kTraderFigure, tile->x, tile->y);
    // Relies on place_ship having appended the new ship. The reference holds only until
    // world.ships grows again.
    Ship& ship = world.ships.back();
    ship.free_trader = 1;
    const std::size_t wares =
        world.goods.wares.empty()
            ? 0
            : std::size_t{*std::max_element(world.goods.wares.begin(), world.goods.wares.end())} + 1;
    ship.trader_goods.assign(wares, TraderGood{});
    record(ShipEvent::Kind::trader_arrived, ship);
}

std::optional<TilePos> Fleet::edge_water() {
    if (world.width == 0 || world.height == 0) return std::nullopt;
    const SeaMap& sea = sea_map();
    const auto sailable = [&](std::int64_t x, std::int64_t y) {
        return sea.inside(x, y) && sea.sailable[sea.index(x, y)] != 0;
    };
    for (std::uint32_t i = 0; i < kEdgeTries; ++i) {
        // One draw serves both choices: the low two bits select the side and the rest the position
        // along it. For r = 22 the side is 2, the edge at x = 0, and v = 5 gives y = 5 on a map
        // higher than that.
        const std::uint32_t r = world.random[kStream].next();
        const std::uint32_t v = r >> 2;
        TilePos tile;
        switch (r & 3) {
            case 0:
                tile = {static_cast<std::int32_t>(world.width - 1),
                        static_cast<std::int32_t>(v % world.height)};
                break;
            case 1:
                tile = {static_cast<std::int32_t>(v % world.width),
                        static_cast<std::int32_t>(world.height - 1)};
                break;
            case 2:
                tile = {0, static_cast<std::int32_t>(v % world.height)};
                break;
            default:
                tile = {static_cast<std::int32_t>(v % world.width), 0};
                break;
        }
        if (sailable(tile.x, tile.y)) return tile;
    }
    // After sixteen misses the tile is drawn from the list of sailable edge tiles, so a map with
    // little open edge still gets its traders. An empty list means that none can come.
    const std::vector<TilePos> edge = sailable_edge();
    if (edge.empty()) return std::nullopt;
    return edge[world.random[kStream].below(static_cast<std::uint32_t>(edge.size()))];
}

// --- restocking ----------------------------------------------------------------

void Fleet::trader_restock(Ship& ship, std::uint32_t ms) {
    const std::uint64_t interval = std::uint64_t{world.balance.trader_restock_seconds()} * 1000;
    restock_tools(ship, ms, interval);
    restock_ore(ship, ms, interval);
}

void Fleet::restock_tools(Ship& ship, std::uint32_t ms, std::uint64_t interval) {
    // With enough on board the timer is held at 0, so a full interval has to pass once the amount
    // has dropped again.
    if (carried(ship, kToolsWare) > kToolsFull) {
        ship.tools_timer = 0;
        return;
    }
    ship.tools_timer = clock_plus(ship.tools_timer, ms);
    if (ship.tools_timer < interval) return;
    // Reset before the market is asked, so a restock that is refused waits a whole interval before
    // the next attempt.
    ship.tools_timer = 0;
    if (market_offers_enough(kToolsWare)) return;
    // The traders share one budget for larger deliveries. With a limit of 256 the first two
    // restocks bring 128 units, or 4 tons, and later ones 32. The counter is saved with the fleet,
    // so loading does not grant the budget again.
    const bool boost = tools_boost < tools_boost_limit;
    if (boost) tools_boost += 128;
    trader_restock_good(ship, kToolsWare, boost ? 128 : 32);
}

void Fleet::restock_ore(Ship& ship, std::uint32_t ms, std::uint64_t interval) {
    if (carried(ship, kOreWare) > kOreFull) {
        ship.ore_timer = 0;
        return;
    }
    ship.ore_timer = clock_plus(ship.ore_timer, ms);
    if (ship.ore_timer < interval) return;
    ship.ore_timer = 0;
    // The first working ore mine found when a timer runs out opens the ore trade. The flag is kept
    // in the world and not cleared here, so the trade goes on if the mine stops later.
    if ((world.flags & World::kOreTradeFlag) == 0 && ore_mine_works()) world.flags |= World::kOreTradeFlag;
    if ((world.flags & World::kOreTradeFlag) == 0 || market_offers_enough(kOreWare)) return;
    trader_restock_good(ship, kOreWare, 64);
}

void Fleet::trader_restock_good(Ship& ship, std::uint8_t ware, std::uint32_t added) {
    // Restocked goods come from no town and cost no coins; they are entered at half the base
    // price, which later decides at what price the trader will sell them.
    const std::uint64_t price = world.goods.price(ware) / 2;
    add_to_good(good_for(ship, ware), added, price * added);
}

// The towns offer enough of the ware cheaply, so the traders bring none.
bool Fleet::market_offers_enough(std::uint8_t ware) const {
    if (!rules->trader_prices || ware >= markets.size()) return false;
    const Market& m = markets[ware];
    const std::uint64_t base = world.goods.price(ware);
    // Three tests: at least 4 tons on offer, supply above about two thirds of demand, and a mean
    // price below about nine tenths of the base. For a demand of 300 the supply must exceed 199;
    // for a base of 100 the mean must be below 89. The first test also keeps the division from
    // meeting a zero supply, and the 128-bit product cannot overflow for sums near the limit.
    return m.supply >= 128 && m.supply > static_cast<unsigned __int128>(m.demand) * 85 / 128 &&
           m.supply_value / m.supply < base * 115 / 128;
}

// Looks for a running production whose map cell holds a mine yielding ore. The island and cell
// bounds are checked before the cell is read.
bool Fleet::ore_mine_works() const {
    for (const Production& p : world.productions) {
        if (p.in_use != 1 || p.on != 1 || p.island >= world.islands.size()) continue;
        const IslandMap& map = world.islands[p.island].map;
        if (p.x >= map.width || p.y >= map.height) continue;
        const assets::BuildingType* type = type_of_cell(buildings, map.cell(p.x, p.y));
        if (type != nullptr && type->production_kind == kMineKind && type->ware == kOreWare) return true;
    }
    return false;
}

// --- choosing ------------------------------------------------------------------

void Fleet::trader_choose(Ship& ship) {
    // A trader that has just left the map must not be given a new target, so this comes first.
    if (trader_leaves_map(ship)) return;
    gather_trader_candidates(ship);
    const std::uint64_t reach = trader_reach_players(world, *rules);
    // trader_eligible_ also counts the town just visited, which is not among the candidates, hence
    // the min with the list's size below.
    const std::uint64_t g = trader_candidates(world, *rules, trader_eligible_);
    const std::uint64_t looked = std::min<std::uint64_t>(g, trader_candidates_.size());
    if (const std::optional<std::size_t> chosen = pick_trader_city(ship, looked, reach)) {
        City& city = world.cities[trader_candidates_[*chosen].city];
        // A visit is numbered when the trader sets out, not when it arrives. Other traders
        // choosing meanwhile already see this town as recently served.
        if (reach != 0) {
            ++visit_count;
            visits[city_key(city)] = visit_count;
        }
        // While set, it halves the town's score for other traders and keeps it out of the choice
        // by oldest visit. trader_leave clears it again.
        city.trader_coming = 1;
        Target target;
        target.kind = Target::kCity;
        target.island = city.island;
        target.city = city.number;
        send_trader(ship, target);
        return;
    }
    // The one eligible town was the last stop, so the trader heads for the edge. Once that point
    // has become its previous target, trader_leaves_map takes it out.
    if (trader_candidates_.empty() && trader_stuck_ && rules->trader_reach) {
        if (const std::optional<TilePos> edge = edge_water()) {
            Target target;
            target.kind = Target::kPoint;
            target.x = static_cast<std::uint32_t>(edge->x);
            target.y = static_cast<std::uint32_t>(edge->y);
            send_trader(ship, target);
        }
    }
}

// A trader that reached the map's edge on its way out leaves: it is taken
// out with the sunk ships at the end of the tick.
bool Fleet::trader_leaves_map(Ship& ship) {
    const Target& last = ship.previous_target;
    // The size test also protects width - 1 and height - 1 below from wrapping.
    if (ship.free_trader == 0 || last.kind != Target::kPoint || world.width == 0 || world.height == 0)
        return false;
    const bool border = last.x == 0 || last.y == 0 || last.x == world.width - 1 || last.y == world.height - 1;
    if (!border || last.x >= world.width || last.y >= world.height) return false;
    // Must run before the target is cleared, because it finds the town to release through
    // ship.target.
    trader_leave(ship);
    ship.owner = kNoPlayer;
    ship.sunk = true;
    ship.activity = 0;
    ship.target = Target{};
    ship.steps.clear();
    ship.step_index = 0;
    return true;
}

// Fills trader_candidates_ with the towns open to free traders, nearest first, and sets the
// counters trader_choose reads right after. Towns that have lost their kontor or whose owner bars
// free traders are left out.
void Fleet::gather_trader_candidates(const Ship& ship) {
    trader_candidates_.clear();
    trader_eligible_ = 0;
    trader_stuck_ = false;
    bool last_first = false;
    const Target& last = ship.previous_target;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (!city.kontor_x || !city.kontor_y || city.owner >= world.players.size()) continue;
        const Player& owner = world.players[city.owner];
        if (!plays(owner) || (owner.character() & Player::kNoFreeTrader) != 0) continue;
        if (city.island >= world.islands.size()) continue;
        // Counted before the last town is skipped, so that trader_candidates sees the full number
        // of towns.
        ++trader_eligible_;
        // Going straight back to the town just left is ruled out. Only a plain town target
        // matches, one whose x, y and id are all 0.
        if (last.kind == Target::kCity && last.island == city.island && last.city == city.number &&
            last.x == 0 && last.y == 0 && last.id == 0) {
            last_first = trader_eligible_ == 1;
            continue;
        }
        const WorldIsland& island = world.islands[city.island];
        const std::int64_t dx = std::abs(std::int64_t{island.x} + *city.kontor_x - ship.x);
        const std::int64_t dy = std::abs(std::int64_t{island.y} + *city.kontor_y - ship.y);
        // Estimates the distance without a root: the longer side plus a quarter of the shorter, so
        // 40 and 12 give 43.
        const std::int64_t distance = std::max(dx, dy) + std::min(dx, dy) / 4;
        trader_candidates_.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(distance)});
    }
    // True when the town just left is the only eligible one, as any other would have become a
    // candidate.
    trader_stuck_ = last_first && trader_candidates_.empty();
    // Equal distances keep the towns' order; a plain sort with the index as
    // second key needs no buffer, unlike a stable one.
    std::sort(trader_candidates_.begin(), trader_candidates_.end(),
              [](const TraderCandidate& a, const TraderCandidate& b) {
                  return a.distance != b.distance ? a.distance < b.distance : a.city < b.city;
              });
}

// Estimates the gain of a visit in 32nds of a coin, adding up what the trader could buy and sell
// there. It moves nothing, and its conditions follow trader_buy_amount and trader_sell_amount; a
// change to one side belongs in the other too, or traders sail to towns where they cannot trade.
std::int64_t Fleet::trader_score(const Ship& ship, const City& city) const {
    const std::int64_t held = std::int64_t{world.balance.trader_max_held()} * kTonUnits;
    const std::int64_t most_bought = std::int64_t{world.balance.trader_max_buy()} * kTonUnits;
    const std::int64_t money = money_of(world, city.owner);
    std::int64_t score = 0;
    for (const std::uint8_t ware : world.goods.wares) {
        const City::Trade* entry = trade_of(city, ware);
        if (entry == nullptr) continue;
        const TraderGood* good = good_of(ship, ware);
        const std::int64_t on_board = good != nullptr ? good->amount : 0;
        const std::int64_t stock = stock_of(city, ware);
        // Goods carried past a visit without trade are not added to. good may be null here, but
        // on_board is then 0 and the second test is not reached.
        if (entry->sell != 0 && (on_board == 0 || good->age <= 1)) {
            std::int64_t amount = std::min(
                held - on_board, std::max<std::int64_t>(stock - entry->keep - reserved_of(city, ware), 0));
            const std::int64_t limit = trader_max_price(ware);
            if (amount >= kTonUnits && entry->sell_price <= limit) {
                amount = std::min(amount, most_bought);
                // Resale is reckoned at about 1.3 times the highest buying price. With a limit of
                // 100 that is 129; at a price of 80, 64 units count 64 * 49 = 3136.
                score += amount * (limit * 166 / 128 - entry->sell_price);
            }
        }
        if (entry->buy != 0 && on_board > 0) {
            std::int64_t room = std::int64_t{city.capacity} - stock;
            // Less than a ton of free space counts as none, as trading goes by whole tons.
            if (room < kTonUnits) room = 0;
            std::int64_t amount = std::min(
                {on_board,
                 std::max<std::int64_t>(entry->buy_up_to + std::int64_t{reserved_of(city, ware)} - stock, 0),
                 room});
            if (amount >= kTonUnits && good->price < entry->buy_price) {
                // Cuts the amount to what the owner can pay: 30 coins at 40 per ton buy 30 * 32 /
                // 40 = 24 units. buy_price cannot be 0 here, because it is above the price on
                // board.
                if (money < amount * entry->buy_price / kTonUnits)
                    amount = money * kTonUnits / entry->buy_price;
                if (amount > 0) score += amount * (entry->buy_price - good->price);
            }
        }
    }
    // A town that another trader is heading for still counts, but at half its worth.
    return city.trader_coming != 0 ? score / 2 : score;
}

// Tries three ways in turn: the best positive score, then under the reach rule the town longest
// without a visit, and last a random pick. The result indexes trader_candidates_, and looked must
// not exceed its size.
std::optional<std::size_t> Fleet::pick_trader_city(const Ship& ship, std::uint64_t looked,
                                                   std::uint64_t reach) {
    if (looked == 0) return std::nullopt;
    std::optional<std::size_t> best;
    std::int64_t best_score = 0;
    for (std::size_t i = 0; i < looked; ++i) {
        const std::int64_t score = trader_score(ship, world.cities[trader_candidates_[i].city]);
        // The list is sorted by distance and the test is strict, so the nearer town wins a tie.
        // Towns without gain are not chosen here.
        if (score > best_score) {
            best_score = score;
            best = i;
        }
    }
    if (best) return best;
    if (reach != 0) {
        std::uint64_t oldest = 0;
        for (std::size_t i = 0; i < looked; ++i) {
            const City& city = world.cities[trader_candidates_[i].city];
            if (city.trader_coming != 0) continue;
            const auto seen = visits.find(city_key(city));
            // A town without a recorded visit gets the greatest age and so comes first. The
            // difference is cut to 32 bits, so it stays right when the counter wraps: count 2
            // against a visit at 4294967295 gives 3.
            const std::uint64_t age =
                seen == visits.end() ? 0xFFFFFFFFu : std::uint32_t(visit_count - seen->second);
            if (!best || age > oldest) {
                oldest = age;
                best = i;
            }
        }
        if (best) return best;
    }
    halvkit::core::Random& random = world.random[kStream];
    if (looked == 1) {
        // The number is not used, but the draw still moves the stream on; without it the later
        // draws would come out differently.
        random.next();
        return 0;
    }
    std::size_t pick = 0;
    // Draws up to four times and stops at the first town for which building_in_reach is false at
    // the ship's position. The fourth draw stands whatever the answer. The kontor position is
    // present, since gathering skipped towns without one.
    for (int draw = 0; draw < kCityPicks; ++draw) {
        pick = random.below(static_cast<std::uint32_t>(looked));
        const City& city = world.cities[trader_candidates_[pick].city];
        if (!building_in_reach(world, buildings, city.island, *city.kontor_x, *city.kontor_y, ship.x, ship.y))
            break;
    }
    return pick;
}

// Drops the old route and the count of failed plans together with the old target, as the remaining
// steps would still lead there.
void Fleet::send_trader(Ship& ship, const Target& target) {
    ship.target = target;
    ship.steps.clear();
    ship.step_index = 0;
    ship.plan_failures = 0;
}

// --- trading ---------------------------------------------------------------------

std::uint16_t Fleet::trader_max_price(std::uint8_t ware) const {
    // Without known demand the limit starts from half the base price.
    std::uint64_t base = world.goods.price(ware) / 2;
    if (rules->trader_prices && ware < markets.size() && markets[ware].demand > 0) {
        const Market& m = markets[ware];
        // Three quarters of the mean price the towns pay, so there is room for profit. A demand of
        // 120 worth 6000 gives 37, and with the final markup of about a twentieth 38. The 128-bit
        // product keeps a sum near its limit from overflowing.
        const auto average = static_cast<unsigned __int128>(m.demand_value) * 3 / 4 / m.demand;
        base = static_cast<std::uint64_t>(std::min<unsigned __int128>(average, 511));
        std::uint64_t total = 0;
        for (const Ship& s : world.ships) {
            if (s.free_trader != 0) total += carried(s, ware);
        }
        // When the traders together carry at least 25 tons and one and a half times the demand,
        // the limit falls to 0 and they stop paying for the ware. For a demand of 1000 units that
        // happens at 1500.
        if (total >= 800 &&
            static_cast<unsigned __int128>(total) * 2 >= static_cast<unsigned __int128>(m.demand) * 3) {
            base = 0;
        }
    }
    return static_cast<std::uint16_t>(base * 134 / 128);
}

std::uint32_t Fleet::trader_buy_amount(const Ship& ship, const City& city, std::uint8_t ware) const {
    const City::Trade* entry = trade_of(city, ware);
    if (entry == nullptr || entry->sell == 0) return 0;
    const TraderGood* good = good_of(ship, ware);
    const std::int64_t on_board = good != nullptr ? good->amount : 0;
    if (on_board > 0 && good->age > 1) return 0;
    const std::int64_t room =
        std::max<std::int64_t>(std::int64_t{world.balance.trader_max_held()} * kTonUnits - on_board, 0);
    // Neither the stock the town wants to keep nor its reserved goods are for sale.
    const std::int64_t available = std::max<std::int64_t>(
        std::int64_t{stock_of(city, ware)} - (std::int64_t{entry->keep} + reserved_of(city, ware)), 0);
    const std::int64_t amount = std::min(room, available);
    if (amount < kTonUnits || entry->sell_price > trader_max_price(ware)) return 0;
    // Limits one purchase to trader_max_buy tons, whatever room is left on board.
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(std::int64_t{world.balance.trader_max_buy()} * kTonUnits, amount));
}

std::uint32_t Fleet::trader_sell_amount(const Ship& ship, const City& city, std::uint8_t ware) const {
    const City::Trade* entry = trade_of(city, ware);
    const TraderGood* good = good_of(ship, ware);
    if (entry == nullptr || entry->buy == 0 || good == nullptr || good->amount == 0) return 0;
    const std::int64_t stock = stock_of(city, ware);
    const std::int64_t wanted =
        std::max<std::int64_t>(entry->buy_up_to + std::int64_t{reserved_of(city, ware)} - stock, 0);
    std::int64_t room = std::int64_t{city.capacity} - stock;
    if (room < kTonUnits) room = 0;
    std::int64_t amount = std::min({std::int64_t{good->amount}, wanted, room});
    if (amount < kTonUnits || good->price >= entry->buy_price) return 0;
    const std::int64_t money = money_of(world, city.owner);
    // The cut may leave less than a ton or a broken amount; trader_trade rounds it down to whole
    // tons.
    if (money < amount * entry->buy_price / kTonUnits) amount = money * kTonUnits / entry->buy_price;
    return static_cast<std::uint32_t>(amount);
}

bool Fleet::trader_trade(Ship& ship, City& city) {
    // A town given up while the trader sailed there pays nobody.
    if (city.owner >= world.players.size()) return false;
    bool moved = false;
    for (const std::uint8_t ware : world.goods.wares) {
        // Rounded down to whole tons, so 100 units become 96. The worth is then a multiple of 32
        // and no part of a coin is lost.
        const std::uint32_t bought = trader_buy_amount(ship, city, ware) / kTonUnits * kTonUnits;
        if (bought > 0) {
            trader_buy(ship, city, ware, bought);
            moved = true;
        }
        // Worked out after the purchase, so it sees the town's new stock, the owner's new gold and
        // the new mean price on board.
        const std::uint32_t sold = trader_sell_amount(ship, city, ware) / kTonUnits * kTonUnits;
        if (sold > 0) {
            trader_sell(ship, city, ware, sold);
            moved = true;
        }
    }
    // Runs once per visit, after trading. A ware traded now has age 0 and leaves with age 1, which
    // still allows buying more at the next town.
    age_trader_goods(ship);
    return moved;
}

// Moves goods from town to ship and coins to the town's owner. It checks nothing itself: amount
// must come from trader_buy_amount, which has made sure that the trade entry exists and the stock
// is there.
void Fleet::trader_buy(Ship& ship, City& city, std::uint8_t ware, std::uint32_t amount) {
    const std::int64_t value = std::int64_t{trade_of(city, ware)->sell_price} * amount;
    const std::int64_t coins = value / kTonUnits;
    // Makes room for the ware in the city's lists before stock is indexed.
    city.ensure_ware(ware);
    const std::uint32_t taken = std::min(city.stock[ware], amount);
    city.stock[ware] -= taken;
    city.ledger.add(ware, GoodsFlow::sold, taken);
    Player& owner = world.players[city.owner];
    owner.gold = gold_plus(owner.gold, coins);
    // The sales totals grow by the worth in 32nds of a coin, while gold and the ledger use whole
    // coins.
    owner.sales = sum_held(owner.sales, value);
    city.sales = sum_held(city.sales, value);
    city.ledger.add(ware, GoodsFlow::earned, coins_held(coins));
    // The same coins are entered twice: once in the general income and once in the share that came
    // from traders.
    city.ledger.add(ware, GoodsFlow::earned_from_traders, coins_held(coins));
    add_to_good(good_for(ship, ware), amount, static_cast<std::uint64_t>(value));
    record(ShipEvent::Kind::traded, ship, city.island, city.number);
    // Completes the event just recorded, so nothing else may be recorded in between. Amount and
    // money are positive when the town sells and negative when it buys.
    events.back().detail = ware;
    events.back().value = amount;
    events.back().money = coins;
}

// The mirror of trader_buy: the town gains stock and pays. The free space and the owner's money
// were already taken into account in trader_sell_amount.
void Fleet::trader_sell(Ship& ship, City& city, std::uint8_t ware, std::uint32_t amount) {
    const std::int64_t value = std::int64_t{trade_of(city, ware)->buy_price} * amount;
    const std::int64_t coins = value / kTonUnits;
    city.ensure_ware(ware);
    city.stock[ware] += amount;
    city.ledger.add(ware, GoodsFlow::bought, amount);
    Player& owner = world.players[city.owner];
    owner.gold = gold_plus(owner.gold, -coins);
    owner.purchases = sum_held(owner.purchases, value);
    city.purchases = sum_held(city.purchases, value);
    city.ledger.add(ware, GoodsFlow::paid, coins_held(coins));
    city.ledger.add(ware, GoodsFlow::paid_to_traders, coins_held(coins));
    TraderGood& good = good_for(ship, ware);
    good.amount -= std::min(good.amount, amount);
    // A sale makes the remaining goods count as fresh again; their mean price stays unchanged.
    good.age = 0;
    record(ShipEvent::Kind::traded, ship, city.island, city.number);
    events.back().detail = ware;
    events.back().value = -std::int64_t{amount};
    events.back().money = -coins;
}

// Goods carried unsold lose half their amount and a third of their price at
// the fifth visit.
void Fleet::age_trader_goods(Ship& ship) const {
    for (const std::uint8_t ware : world.goods.wares) {
        if (ware >= ship.trader_goods.size()) break;
        TraderGood& good = ship.trader_goods[ware];
        if (good.amount == 0) continue;
        ++good.age;
        // Age 5 drops back to 2, so without a trade the next cut comes three visits later. 96
        // units at 60 become 48 units at 39.
        if (good.age > 4) {
            good.amount /= 2;
            good.price = static_cast<std::uint16_t>(good.price * 85 / 128);
            good.age /= 2;
        }
    }
}

// Releases the town a trader was bound for, so others score it in full again. ship.target must
// still name that town, so call it before the target is replaced. A town that no longer exists is
// passed over.
void Fleet::trader_leave(Ship& ship) {
    if (ship.free_trader == 0 || ship.target.kind != Target::kCity) return;
    if (City* city = world.city(ship.target.island, ship.target.city)) city->trader_coming = 0;
}

}  // namespace tavro::sim
