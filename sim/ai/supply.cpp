// Where the computer players' cities lie and how long their ships sail
// between them: the points and voyage times that supplying, settling and the
// strategy's nearness weigh. And the planning of supply by sea: which wares
// a city takes by ship and how urgently, which city can give them and how
// much, how many ships a ware needs. Nothing here issues an order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/goods.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/trade_carts.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Microseconds a tile without a ship to measure: a straight step and a
// diagonal one.
constexpr std::uint64_t kStraightStep = 400000;
// The straight step times the square root of two.
constexpr std::uint64_t kDiagonalStep = 565685;
constexpr std::uint32_t kMostSeconds = 1000000;

// The base game's wares a city takes by ship beside food and building goods.
constexpr std::uint8_t kOre = 2;
constexpr std::uint8_t kGold = 3;
constexpr std::uint8_t kIron = 10;
constexpr std::uint8_t kTobaccoGoods = 15;
constexpr std::uint8_t kSpices = 16;
constexpr std::uint8_t kCocoa = 17;
constexpr std::uint8_t kAlcohol = 18;
constexpr std::uint8_t kCloth = 19;
constexpr std::uint8_t kClothes = 20;
constexpr std::uint8_t kJewellery = 21;
constexpr std::uint8_t kMiddleStage = 0x1F;
constexpr std::uint8_t kHighStage = 0x28;
constexpr std::uint8_t kTopStage = 0x32;

// The stock threshold of the first stage; supply_wares doubles, triples and quadruples it as more
// wares join the list.
constexpr std::uint32_t kFirstThreshold = 320;
// What a source keeps of building goods and of anything else.
constexpr std::uint32_t kBuildingReserve = 896;
constexpr std::uint32_t kReserve = 160;
constexpr std::uint32_t kLeastKeep = 640;
// A surplus smaller than this is not offered: own_spare and partner_spare return 0 for it.
constexpr std::uint32_t kSpareStep = 320;
constexpr std::uint64_t kFoodMinutesKept = 10;
constexpr std::uint32_t kPartnerMargin = 160;
constexpr std::uint64_t kGoodwillShare = 42;  // of 128: the goodwill a ton costs at a village
// Doubles as the sign for no offer: a sell price of 1000 or more rules a partner out.
constexpr std::uint16_t kNoPrice = 1000;
constexpr std::uint64_t kPortSeconds = 120;
constexpr std::uint64_t kSecondsPerSearch = 600;
constexpr std::uint32_t kLongestBuffer = 1800;
constexpr std::uint32_t kMostShipsFor = 4;
constexpr std::uint32_t kMostShipsWanted = 8;
constexpr std::uint8_t kTradeTreaty = 3;

// Clamps instead of wrapping when island and local coordinates are added.
std::int32_t held_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// The kontor's place in world coordinates, since its own are relative to the island. A city
// without one falls back to the middle of its island, and an unknown island gives a default point.
Point Engine::city_point(const City& city) const {
    if (city.island >= world.islands.size()) return Point{};
    const WorldIsland& island = world.islands[city.island];
    if (!city.kontor_x || !city.kontor_y) return island_point(island);
    return Point{held_i32(std::int64_t{island.x} + *city.kontor_x),
                 held_i32(std::int64_t{island.y} + *city.kontor_y)};
}

Point Engine::island_point(const WorldIsland& island) const {
    return Point{held_i32(std::int64_t{island.x} + island.map.width / 2),
                 held_i32(std::int64_t{island.y} + island.map.height / 2)};
}

std::uint32_t Engine::sail_seconds(const AiPlayer& p, Point a, Point b) const {
    using Wide = unsigned __int128;
    std::uint64_t straight = kStraightStep;
    std::uint64_t diagonal = kDiagonalStep;
    const Ship* ship = first_ship(p.player);
    const std::uint32_t speed = ship == nullptr ? 0 : sim.fleet.speed_milli(*ship);
    if (speed != 0) {
        // The speed is in thousandths of a tile a second, so 2500 gives the default 400000
        // microseconds a tile.
        straight = 1'000'000'000u / speed;
        diagonal = straight * 1414 / 1000;
    }
    const std::uint64_t dx = static_cast<std::uint64_t>(std::abs(std::int64_t{a.x} - b.x));
    const std::uint64_t dy = static_cast<std::uint64_t>(std::abs(std::int64_t{a.y} - b.y));
    const Wide micro =
        Wide{straight} * (std::max(dx, dy) - std::min(dx, dy)) + Wide{diagonal} * std::min(dx, dy);
    // Adds the quarter and turns microseconds into seconds in one division, so rounding happens
    // once. The 128-bit product can't overflow before the cap.
    return static_cast<std::uint32_t>(std::min<Wide>(micro * 5 / 4000000, kMostSeconds));
}

// --- supply planning -------------------------------------------------------------

namespace {

std::uint32_t reserve_of(const assets::BuildingTable& b, std::uint8_t ware) {
    return ware == b.tools_ware || ware == b.wood_ware || ware == b.bricks_ware ? kBuildingReserve : kReserve;
}

bool is_home_of(const AiPlayer& p, const City& city) {
    return p.has_home && city.owner == p.player && city.island == p.home_island &&
           city.number == p.home_number;
}

const City::Trade* trade_of(const City& city, std::uint8_t ware) {
    return ware < city.trade.size() ? &city.trade[ware] : nullptr;
}

// What a ton costs in goodwill, at least 1 because partner_spare divides by it. A price of 100
// gives 4200 / 128 = 32.
std::uint64_t goodwill_price(const World& world, std::uint8_t ware) {
    return std::max<std::uint64_t>(1, std::uint64_t{world.goods.price(ware)} * kGoodwillShare / 128);
}

}  // namespace

// Returns an index into world.cities and sets price to 0 for an own city or to the partner's sell
// price. Without rivals() the first own city with stock above the reserve wins, then the cheapest
// partner. With them the nearest own city wins, then the partner with the lowest cost in time and
// price. If no needy city can be found, price keeps the caller's value.
std::optional<std::size_t> Engine::supply_source(const AiPlayer& p, std::uint16_t island, std::uint8_t ware,
                                                 std::uint16_t& price, const City* needy) const {
    const std::uint32_t reserve = reserve_of(buildings, ware);
    const auto partner_of = [&](const City& c) {
        return c.owner != p.player && c.owner < world.players.size() &&
               std::as_const(world.diplomacy).relation(p.player, c.owner).trade == kTradeTreaty;
    };
    if (!rivals()) {
        for (std::size_t i = 0; i < world.cities.size(); ++i) {
            const City& c = world.cities[i];
            if (c.owner == p.player && c.island != island && ware < c.stock.size() &&
                c.stock[ware] > reserve) {
                price = 0;
                return i;
            }
        }
        std::optional<std::size_t> best;
        std::uint16_t best_price = kNoPrice;
        for (std::size_t i = 0; i < world.cities.size(); ++i) {
            const City& c = world.cities[i];
            const City::Trade* t = trade_of(c, ware);
            // Starting from kNoPrice makes this one comparison reject missing offers as well; at
            // equal prices the earlier city stays.
            if (!partner_of(c) || t == nullptr || t->sell != 1 || t->sell_price >= best_price) continue;
            if (std::int64_t{stock_of(c, ware)} <= std::int64_t{t->keep} + kPartnerMargin) continue;
            best = i;
            best_price = t->sell_price;
        }
        price = best_price;
        return best;
    }

    if (needy == nullptr) needy = home_city(p);
    if (needy == nullptr) return std::nullopt;
    // A needy city that already makes more than it uses may draw just on cities that have a
    // surplus of their own. One that is short may also draw on stock that isn't being replaced.
    const bool needy_short = supply(*needy, ware) <= demand(*needy, ware);
    const Point needy_at = city_point(*needy);
    std::optional<std::size_t> own;
    std::uint32_t own_seconds = 0;
    std::optional<std::size_t> partner;
    std::uint64_t partner_cost = 0;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& c = world.cities[i];
        if (c.island == island) continue;
        if (c.owner == p.player) {
            // Less than the reserve and a step leaves nothing to spare.
            if (stock_of(c, ware) < reserve + kSpareStep) continue;
            if (!needy_short && supply(c, ware) <= demand(c, ware)) continue;
            // A city that is itself supplied with the ware is no source, or ships would carry it
            // in circles.
            if (routed_wares(p, 0, c).count(ware) > 0) continue;
            if (own_spare(c, ware, reserve, is_home_of(p, c)) == 0) continue;
            const std::uint32_t seconds = sail_seconds(p, city_point(c), needy_at);
            if (!own || seconds < own_seconds) {
                own = i;
                own_seconds = seconds;
            }
            continue;
        }
        const City::Trade* t = trade_of(c, ware);
        if (!partner_of(c) || t == nullptr || t->sell_price >= kNoPrice || partner_spare(p, c, ware) == 0)
            continue;
        // The fixed 600 seconds soften the weight of distance: 60 seconds at price 50 cost 660 *
        // 50 = 33000 and beat 600 seconds at price 30, which cost 36000.
        const std::uint64_t cost =
            (std::uint64_t{sail_seconds(p, city_point(c), needy_at)} + kSecondsPerSearch) * t->sell_price;
        if (!partner || cost < partner_cost) {
            partner = i;
            partner_cost = cost;
        }
    }
    // An own city is preferred over a partner, however far away it lies.
    if (own) {
        price = 0;
        return own;
    }
    price = partner ? world.cities[*partner].trade[ware].sell_price : kNoPrice;
    return partner;
}

// Collects what is already being brought, so that callers don't plan the same delivery twice. The
// given ship is left out, which lets a caller replan it; 0 is passed to leave out none.
RoutedWares Engine::routed_wares(const AiPlayer& p, std::uint32_t ship, const City& city) const {
    RoutedWares list;
    // The classic AI counts what its supply ships unload anywhere.
    const Target target = city_target(city.island, city.number);
    const Target* at = rivals() ? &target : nullptr;
    for (const ShipNote& n : p.ship_notes) {
        if (!n.supply_run || n.ship == ship) continue;
        const Ship* found = world.ship(n.ship);
        if (found == nullptr || !found->route_active) continue;
        unloaded_wares(found->route, list, at);
    }
    const Ship* cart = trade_cart_of(world, p.player, city.island);
    // The cart's stops are not matched against the city, so whatever it unloads counts for its
    // island.
    if (cart != nullptr && cart->route_active && !classic()) unloaded_wares(cart->route, list, nullptr);
    return list;
}

// A null target takes the unload entries of all stops.
void Engine::unloaded_wares(const TradeRoute& route, RoutedWares& list, const Target* target) {
    for (const RouteStop& stop : route.stops) {
        if (target != nullptr && !(stop.target == *target)) continue;
        for (const RouteEntry& entry : stop.entries) {
            if (entry.ware != 0 && entry.unload != 0) list.add(entry.ware);
        }
    }
}

// What a city can give beyond what it keeps, either 0 or at least 320. For a city that isn't
// strict, with people, a demand of 100, a supply of 80 and a keep of 160, ten minutes of demand
// make kept 1000. A stock of 1400 then spares 400, while 1300 spares nothing.
std::uint32_t Engine::own_spare(const City& city, std::uint8_t ware, std::uint32_t keep, bool strict) const {
    std::uint64_t kept = keep;
    const std::uint64_t d = demand(city, ware);
    if (population(city, 0) > 0 && d > 0) {
        std::uint64_t extra = 0;
        if (supply(city, ware) > d) {
            extra = strict ? kFoodMinutesKept * d : 0;
        } else {
            // A strict city, the player's home, gives nothing of a ware it doesn't make in
            // surplus.
            if (strict) return 0;
            extra = kFoodMinutesKept * d;
        }
        kept = std::max({kept, std::uint64_t{kLeastKeep}, extra});
    }
    const std::uint64_t stock = stock_of(city, ware);
    return stock >= kept + kSpareStep ? static_cast<std::uint32_t>(stock - kept) : 0;
}

std::uint32_t Engine::partner_spare(const AiPlayer& p, const City& city, std::uint8_t ware) const {
    const City::Trade* t = trade_of(city, ware);
    if (t == nullptr || t->sell != 1 || ware >= city.stock.size()) return 0;
    const std::int64_t stock = city.stock[ware];
    const std::int64_t limit = t->keep;
    // This return also keeps the difference below from going negative before it is made unsigned.
    if (stock <= limit + kPartnerMargin) return 0;
    std::uint64_t spare = static_cast<std::uint64_t>(stock - limit - kPartnerMargin);
    if (world.acts_as(city.owner, FactionBehaviour::natives)) {
        const std::uint64_t goodwill = p.player < city.goodwill.size() ? city.goodwill[p.player] : 0;
        // Dividing first counts whole tons: at 32 goodwill a ton, 100 goodwill buys 3.
        spare = std::min(spare, goodwill / goodwill_price(world, ware) * kUnitsPerTon);
    }
    const Target target = city_target(city.island, city.number);
    std::uint64_t planned = 0;
    // Loads planned on active routes are subtracted whoever owns the ship, because they draw on
    // the same stock.
    for (const Ship& ship : world.ships) {
        if (!ship.route_active || ship.sunk) continue;
        for (const RouteStop& stop : ship.route.stops) {
            if (!(stop.target == target)) continue;
            for (const RouteEntry& entry : stop.entries) {
                if (entry.ware == ware && entry.unload == 0) planned += entry.amount;
            }
        }
    }
    return spare < planned + kSpareStep ? 0 : static_cast<std::uint32_t>(spare - planned);
}

// Builds the list in stages by what the city wants or how far the player has come, and raises
// threshold along with it: 320, 640, 960, 1280. A full list holds 5 + 5 + 2 + 2 = 14 wares. With
// rivals() it comes back sorted by urgency, otherwise in the order of the pushes.
WareList Engine::supply_wares(const AiPlayer& p, const City& city, std::uint32_t& threshold) const {
    const bool own = rivals();
    const auto wants = [&](std::uint8_t ware) {
        return own ? demand_ahead(city, ware) != 0 : demand(city, ware) != 0;
    };
    WareList list;
    for (const std::uint8_t ware :
         {buildings.food_ware, buildings.tools_ware, buildings.bricks_ware, buildings.wood_ware, kCloth}) {
        list.push(ware);
    }
    threshold = kFirstThreshold;
    if (wants(kSpices) || wants(kTobaccoGoods) || p.top_stage >= kMiddleStage) {
        for (const std::uint8_t ware : {kTobaccoGoods, kSpices, kAlcohol, kOre, kIron}) list.push(ware);
        threshold = 2 * kFirstThreshold;
    }
    if (wants(kCocoa) || p.top_stage >= kHighStage) {
        list.push(kCocoa);
        list.push(kClothes);
        threshold = 3 * kFirstThreshold;
        if (p.top_stage >= kTopStage) {
            list.push(kGold);
            list.push(kJewellery);
            threshold = 4 * kFirstThreshold;
        }
    }
    if (!own) return list;

    // Food that lasts less than ten minutes first, then by urgency; equals
    // keep their order.
    struct Keyed {
        bool rest = true;
        std::uint64_t urgency = 0;
        std::uint8_t ware = 0;
    };
    std::array<Keyed, WareList::kMost> keyed{};
    for (std::size_t i = 0; i < list.size; ++i) {
        const std::uint8_t ware = list.wares[i];
        const std::uint64_t urgency = supply_urgency(city, ware, threshold);
        // rest is false for food that is nearly gone, which puts it ahead of wares with a smaller
        // urgency value.
        keyed[i] = Keyed{!(ware == buildings.food_ware && urgency < kTenMinutes), urgency, ware};
    }
    const auto before = [](const Keyed& a, const Keyed& b) {
        return a.rest != b.rest ? !a.rest : a.urgency < b.urgency;
    };
    // Inserting in place: a stable sort of so few asks for no buffer, which
    // std::stable_sort would allocate in every round.
    for (std::size_t i = 1; i < list.size; ++i) {
        const Keyed moved = keyed[i];
        std::size_t j = i;
        // The strict comparison stops at equals, which is what keeps their order.
        for (; j > 0 && before(moved, keyed[j - 1]); --j) keyed[j] = keyed[j - 1];
        keyed[j] = moved;
    }
    for (std::size_t i = 0; i < list.size; ++i) list.wares[i] = keyed[i].ware;
    return list;
}

// Smaller means more urgent, and kNotNeeded means no call for the ware. Building goods know just
// two answers: 0 below half the threshold, otherwise not needed.
std::uint64_t Engine::supply_urgency(const City& city, std::uint8_t ware, std::uint32_t threshold) const {
    const std::uint64_t stock = stock_of(city, ware);
    if (ware == buildings.tools_ware || ware == buildings.bricks_ware || ware == buildings.wood_ware) {
        return stock < threshold / 2 ? 0 : kNotNeeded;
    }
    if (rivals()) {
        const std::uint64_t d = demand(city, ware);
        if (d == 0) {
            const std::uint64_t ahead = demand_ahead(city, ware);
            // A ware without demand yet is judged by the demand ahead, so supply can begin before
            // people ask for it.
            if (ahead != 0 && supply(city, ware) < ahead) return stock * 256 / ahead;
        } else if (ware == buildings.food_ware && 4 * std::uint64_t{supply(city, ware)} < 5 * d) {
            return stock * 256 / d;
        }
    }
    const std::uint32_t lasts = stock_lasts(city, ware);
    return lasts == std::numeric_limits<std::uint32_t>::max() ? kNotNeeded : lasts;
}

// A typical load: half the average number of holds, in whole slots and at least one. Three ships
// with 4, 6 and 8 holds give 18 / 6 = 3 slots.
std::uint32_t Engine::supply_load(const AiPlayer& p) const {
    std::uint64_t ships = 0;
    std::uint64_t holds = 0;
    for (const Ship& ship : world.ships) {
        if (ship.owner != p.player || !usable_ship(ship)) continue;
        ++ships;
        holds += usable_holds(ship, *sim.figures);
    }
    if (ships == 0 || holds < 2 * ships) return kShipSlotSize;
    return held32(kShipSlotSize * (holds / (2 * ships)));
}

// Ships needed to cover the shortage, between 1 and 4. Supply and demand are per minute, so a
// shortage of 60 over 300 seconds each way plus 120 in port uses 720 units; with a load of 320
// that rounds up to 3 ships.
std::uint32_t Engine::supply_ships_for(const AiPlayer& p, const City& needy, std::uint8_t ware,
                                       std::size_t source, std::uint32_t seconds) const {
    const std::uint64_t d = demand(needy, ware);
    const std::uint64_t s = supply(needy, ware);
    std::uint64_t need = d > s ? d - s : 0;
    if (source < world.cities.size() && world.cities[source].owner == p.player) {
        const City& from = world.cities[source];
        const std::uint64_t made = supply(from, ware);
        const std::uint64_t used = demand(from, ware);
        // An own source can't sustain more than its surplus, so further ships would sail partly
        // empty.
        need = std::min(need, made > used ? made - used : 0);
    }
    const std::uint64_t amount = (2 * std::uint64_t{seconds} + kPortSeconds) * need / 60;
    if (amount == 0) return 1;
    const std::uint64_t load = supply_load(p);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(kMostShipsFor, (amount + load - 1) / load));
}

// Urgency of the first ware on the list that has a source and fewer ships bringing it than it
// needs. A ware of 0 asks about all of them, another value about that one.
std::uint64_t Engine::supply_need(const AiPlayer& p, const City& city, std::uint8_t ware) const {
    std::uint32_t threshold = 0;
    const WareList list = supply_wares(p, city, threshold);
    const RoutedWares routed = routed_wares(p, 0, city);
    for (const std::uint8_t w : list) {
        if (ware != 0 && ware != w) continue;
        const std::uint64_t urgency = supply_urgency(city, w, threshold);
        // With rivals() the list is sorted, so the wares behind an unneeded one are not needed
        // either and the search can end.
        if (urgency == kNotNeeded) return kNotNeeded;
        std::uint16_t price = 0;
        const std::optional<std::size_t> source = supply_source(p, city.island, w, price, &city);
        if (!source) continue;
        const std::uint32_t seconds = sail_seconds(p, city_point(city), city_point(world.cities[*source]));
        if (routed.count(w) < supply_ships_for(p, city, w, *source, seconds)) return urgency;
    }
    return kNotNeeded;
}

// Food that has no source, or enough ships bringing it already, doesn't count here, because
// supply_need then reports kNotNeeded.
bool Engine::food_runs_out(const AiPlayer& p) const {
    return std::any_of(world.cities.begin(), world.cities.end(), [&](const City& c) {
        return c.owner == p.player && c.kontor_x && population(c, 0) > 0 &&
               supply_need(p, c, buildings.food_ware) < kTenMinutes;
    });
}

// Stock that should be there to outlast a voyage: a threshold of 320 and 300 seconds give 320 +
// 160 = 480. The time is capped at 1800 seconds, so the result stays within four times the
// threshold.
std::uint32_t Engine::supply_buffer(std::uint32_t threshold, std::uint32_t seconds) {
    return held32(std::uint64_t{threshold} +
                  std::uint64_t{threshold} * std::min(seconds, kLongestBuffer) / kSecondsPerSearch);
}

// Counts the ships for all cities whether or not some already sail, so the result is a fleet size
// and not a number to add. Half the count, rounded up, is enough: 5 gives 3, and 8 is the most.
std::uint32_t Engine::supply_ships_wanted(const AiPlayer& p, const City& home) const {
    std::uint64_t count = 0;
    const auto evaluate = [&](const City& city, bool end_at_unneeded) {
        std::uint32_t threshold = 0;
        const WareList list = supply_wares(p, city, threshold);
        for (const std::uint8_t w : list) {
            if (end_at_unneeded && supply_urgency(city, w, threshold) == kNotNeeded) break;
            std::uint16_t price = 0;
            const std::optional<std::size_t> source = supply_source(p, city.island, w, price, &city);
            if (!source) continue;
            const std::uint32_t t = sail_seconds(p, city_point(city), city_point(world.cities[*source]));
            // The buffer is measured over the round trip; a city that uses more than it makes
            // counts even with a full stock.
            if (stock_of(city, w) < supply_buffer(threshold, 2 * t) || demand(city, w) > supply(city, w)) {
                count += supply_ships_for(p, city, w, *source, t);
            }
        }
    };
    // The home is checked for its whole list, while the other cities stop at the first ware they
    // don't need.
    evaluate(home, false);
    for (const City& c : world.cities) {
        if (c.owner == p.player && c.island != home.island && c.kontor_x && population(c, 0) > 0) {
            evaluate(c, true);
        }
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(kMostShipsWanted, (count + 1) / 2));
}

}  // namespace tavro::sim::ai
