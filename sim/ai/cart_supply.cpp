// A computer player's city buys what it lacks from a foreign city on its own
// island: its trade cart drives there and back on a route that runs once. A
// native village sells only for goodwill; short of it, the cart first brings
// cloth or spirits as a gift.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "assets/goods.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/trade_carts.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint8_t kGiftCloth = 19;
constexpr std::uint8_t kGiftSpirits = 18;
constexpr std::uint32_t kSellerMargin = 160;
constexpr std::uint32_t kLeastFetched = 160;
constexpr std::uint32_t kGift = 320;
// The test is strictly greater, so a city needs at least 480 before it gives; the gift of 320 then
// leaves it 160 or more.
constexpr std::uint32_t kGiftStock = 479;  // held above it
constexpr std::uint32_t kGiftRoom = 32;
constexpr std::uint32_t kCartUnloads = 1600;
// Starting value for the lowest price found. The comparison is strict, so a seller asking 1000 or
// more is never chosen.
constexpr std::uint16_t kNoSeller = 1000;
constexpr std::uint64_t kVillageShare = 42;  // of 128 of a ware's price, in goodwill a ton
constexpr std::uint8_t kTreatyInForce = 3;

// No cart counts as carrying nothing. Only the ware of a slot is compared, not its amount.
bool carries(const Ship* cart, std::uint8_t ware) {
    return cart != nullptr && std::any_of(cart->cargo.begin(), cart->cargo.end(),
                                          [ware](const CargoSlot& s) { return s.ware == ware; });
}

}  // namespace

// For each of the player's cities with a Kontor this finds an idle cart or none, the first short
// ware that somebody sells, the gift if goodwill falls short, and then the route. Each failed step
// moves on to the next city, and a city starts at most one trip per call.
void Engine::cart_supply(AiPlayer& p) {
    if (!rivals()) return;
    // A goodwill list too short to reach this player counts as no goodwill.
    const auto goodwill_at = [&](const City& q) -> std::uint64_t {
        return p.player < q.goodwill.size() ? q.goodwill[p.player] : 0;
    };
    // The goodwill a village asks for one ton. A price of 100 gives 100 * 42 / 128 = 32; a price
    // of 3 would round down to 0, so the floor of 1 keeps cheap wares from being free.
    const auto goodwill_price = [&](std::uint8_t ware) {
        return std::max<std::uint64_t>(1, std::uint64_t{world.goods.price(ware)} * kVillageShare / 128);
    };
    // The index loop: a cart requested here joins the World's ships, never its cities.
    for (std::size_t c = 0; c < world.cities.size(); ++c) {
        const City& city = world.cities[c];
        // The Kontor offsets are optional and are dereferenced below, and the island number is
        // used as an index, so all three are tested first.
        if (city.owner != p.player || !city.kontor_x || !city.kontor_y || city.island >= world.islands.size())
            continue;
        // A cart that has a route, a target or is still moving is left alone, and the city waits
        // for a later call. Having no cart does not stop the city: one is requested further down,
        // once a seller is known.
        const Ship* cart = trade_cart_of(world, p.player, city.island);
        if (cart != nullptr &&
            (cart->route_active || cart->target.kind != Target::kNothing || under_way(*cart)))
            continue;
        const WorldIsland& island = world.islands[city.island];
        // Kontor positions are relative to the island, so the island's origin is added to get
        // world coordinates for the way search.
        const std::uint32_t kontor_x = static_cast<std::uint32_t>(island.x) + *city.kontor_x;
        const std::uint32_t kontor_y = static_cast<std::uint32_t>(island.y) + *city.kontor_y;

        // The village must be buying the ware and have room for at least 32 more: with 100 in
        // stock a limit of 132 passes and 131 does not. The sums are signed 64-bit so that a high
        // stock cannot wrap around.
        const auto gift_possible = [&](const City& q, std::uint8_t g) {
            if (q.trade.size() <= g || q.trade[g].buy != 1) return false;
            return std::int64_t{q.trade[g].buy_up_to} >= std::int64_t{stock_of(q, g)} + kGiftRoom &&
                   stock_of(city, g) > kGiftStock;
        };
        const auto any_gift = [&](const City& q) {
            return gift_possible(q, kGiftCloth) || gift_possible(q, kGiftSpirits);
        };
        // Returns the index of the cheapest city that can sell the ware, or nothing. On equal
        // prices the earlier city stays chosen.
        const auto find_seller = [&](std::uint8_t w) -> std::optional<std::size_t> {
            std::optional<std::size_t> chosen;
            std::uint16_t best = kNoSeller;
            for (std::size_t i = 0; i < world.cities.size(); ++i) {
                const City& q = world.cities[i];
                if (q.island != city.island || q.owner == p.player || !q.kontor_x || !q.kontor_y) continue;
                // The owner's number is checked against the player list before the treaty is
                // looked up. Without a trade treaty in force the city is no seller.
                if (q.owner >= world.players.size() ||
                    std::as_const(world.diplomacy).relation(p.player, q.owner).trade != kTreatyInForce) {
                    continue;
                }
                if (q.trade.size() <= w) continue;
                const City::Trade& t = q.trade[w];
                // The seller must hold more than its own reserve plus 160: with 320 kept back, 480
                // is too little and 481 is enough.
                if (t.sell != 1 || std::int64_t{stock_of(q, w)} <= std::int64_t{t.keep} + kSellerMargin ||
                    t.sell_price >= best) {
                    continue;
                }
                // A village passes if the goodwill covers one ton or if a gift could raise it. The
                // cost of the whole load is compared later, when the gift is chosen.
                if (world.acts_as(q.owner, FactionBehaviour::natives) && goodwill_at(q) < goodwill_price(w) &&
                    !any_gift(q)) {
                    continue;
                }
                const Target to = city_target(q.island, q.number);
                // The way must exist from the Kontor, and for an existing cart also from where it
                // stands now, which may be elsewhere on the island.
                if (!sim.fleet.cart_way(p.player, kontor_x, kontor_y, to)) continue;
                if (cart != nullptr && !sim.fleet.cart_way(p.player, cart->x, cart->y, to)) continue;
                chosen = i;
                best = t.sell_price;
            }
            return chosen;
        };

        // Filled in by supply_wares. Were it left at 0, no stock would be below it and the city
        // would fetch nothing.
        std::uint32_t threshold = 0;
        const WareList wanted = supply_wares(p, city, threshold);
        std::uint8_t ware = 0;
        std::optional<std::size_t> seller;
        // The order of the list decides: the first ware that is short and has a seller is fetched.
        // A short ware that nobody sells does not hold up those after it.
        for (const std::uint8_t w : wanted) {
            if (stock_of(city, w) >= threshold) continue;
            seller = find_seller(w);
            if (seller) {
                ware = w;
                break;
            }
        }
        if (!seller) continue;
        const City& q = world.cities[*seller];
        // The loop only accepts a ware whose stock is below the threshold, so the subtraction
        // cannot wrap. With a threshold of 320, a stock of 250 lacks 70 but 160 are fetched, while
        // an empty stock fetches 320.
        const std::uint32_t amount = std::max(threshold - stock_of(city, ware), kLeastFetched);
        std::uint8_t gift = 0;
        // Goodwill is now compared with the price of the full amount, and cloth is preferred to
        // spirits. If neither can be given the cart still goes, since find_seller has then made
        // sure of goodwill for at least one ton.
        if (world.acts_as(q.owner, FactionBehaviour::natives) &&
            std::uint64_t{amount} * goodwill_price(ware) / kUnitsPerTon > goodwill_at(q)) {
            if (gift_possible(q, kGiftCloth)) {
                gift = kGiftCloth;
            } else if (gift_possible(q, kGiftSpirits)) {
                gift = kGiftSpirits;
            }
        }

        // What the existing cart still carries; a new one carries nothing.
        const bool had_cloth = carries(cart, kGiftCloth);
        const bool had_spirits = carries(cart, kGiftSpirits);
        std::uint32_t cart_id = cart != nullptr ? cart->id : 0;
        if (cart == nullptr) {
            CartRequest request;
            request.player = p.player;
            request.island = city.island;
            request.city = city.number;
            // Headed for the seller, whose way the route takes anyway: a cart
            // asked to drive to its own Kontor is refused.
            request.to_x = static_cast<std::uint16_t>(
                std::min<std::int64_t>(std::int64_t{world.islands[q.island].x} + *q.kontor_x, 0xFFFF));
            request.to_y = static_cast<std::uint16_t>(
                std::min<std::int64_t>(std::int64_t{world.islands[q.island].y} + *q.kontor_y, 0xFFFF));
            // A refused request costs only this city its trip. When accepted, the new cart is
            // looked up again by player and island to learn its id.
            if (!execute(request).accepted) continue;
            const Ship* made = trade_cart_of(world, p.player, world.cities[c].island);
            if (made == nullptr) continue;
            cart_id = made->id;
            log(p, "trade cart %u on island %u", cart_id, unsigned{world.cities[c].island});
        }

        // Room for three entries, and add does not check the bound. The fullest stop is the last
        // one, with the ware, cloth and spirits.
        struct Stop {
            Target target;
            std::array<RouteEntry, 3> entries{};
            std::size_t count = 0;
            void add(std::uint8_t w, bool unload, std::uint32_t a) {
                entries[count++] = RouteEntry{w, static_cast<std::uint8_t>(unload ? 1 : 0), a};
            }
        };
        const City& own = world.cities[c];
        const City& seller_city = world.cities[*seller];
        std::array<Stop, 3> stops{};
        std::size_t count = 0;
        // With a gift the route has three stops: load it at home, hand it over and load the ware
        // at the seller, return. Without one it starts at the seller and has two. At the seller
        // the gift's entry comes before the ware's.
        if (gift != 0) {
            stops[count].target = city_target(own.island, own.number);
            stops[count++].add(gift, false, kGift);
            stops[count].target = city_target(seller_city.island, seller_city.number);
            stops[count].add(gift, true, kGift);
            stops[count++].add(ware, false, amount);
        } else {
            stops[count].target = city_target(seller_city.island, seller_city.number);
            stops[count++].add(ware, false, amount);
        }
        Stop& back = stops[count++];
        back.target = city_target(own.island, own.number);
        // The unload entry asks for a fixed 1600 instead of the amount fetched, which leaves room
        // for the same ware still aboard from an earlier trip.
        back.add(ware, true, kCartUnloads);
        // Gift goods that were not handed over, now or on an earlier trip, are unloaded at home.
        // If the fetched ware is itself cloth or spirits, the entry above already covers it and a
        // second one is left out.
        if (ware != kGiftCloth && (gift == kGiftCloth || had_cloth)) back.add(kGiftCloth, true, kGift);
        if (ware != kGiftSpirits && (gift == kGiftSpirits || had_spirits))
            back.add(kGiftSpirits, true, kGift);

        std::array<RouteStop, 3> route{};
        for (std::size_t i = 0; i < count; ++i) {
            route[i].target = stops[i].target;
            std::copy_n(stops[i].entries.begin(), stops[i].count, route[i].entries.begin());
        }
        // Only the stops filled in are passed on; in a route without a gift the third element
        // stays unused.
        send_route(p, cart_id, std::span(route).first(count), true);
        log(p, "trade cart %u fetches ware %u from city %u/%u, gift %u", cart_id, unsigned{ware},
            unsigned{seller_city.island}, unsigned{seller_city.number}, unsigned{gift});
    }
}

}  // namespace tavro::sim::ai
