// The diplomacy orders of players and computer players: treaty offers and
// answers, gestures, tributes, deals with the pirates and calls for help.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "sim/forces/diplomacy.h"
#include "sim/forces/pirates.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint8_t kPeace = 0;
constexpr std::uint8_t kTrade = 1;
constexpr std::uint8_t kReaction = 2;
constexpr std::uint8_t kTribute = 3;
constexpr std::uint8_t kBuyPeace = 4;
constexpr std::uint8_t kBribe = 5;
constexpr std::uint32_t kMostTribute = 10000;
constexpr std::uint32_t kLeastPeacePrice = 100;
// A ship deals with the pirates within this squared distance of their Kontor.
constexpr std::int64_t kDealReach = 50;

bool settler_player(const World& world, std::uint8_t player) {
    return world.acts_as(player, FactionBehaviour::settlers);
}

// The only steps an order may take: offer from nothing, accept what was
// offered, withdraw one's own offer or end what is in force.
bool step_allowed(std::uint8_t current, std::uint8_t requested) {
    switch (current) {
        case treaty_none:
            return requested == treaty_offered;
        case treaty_received:
            return requested == treaty_in_force;
        case treaty_offered:
        case treaty_in_force:
            return requested == treaty_none;
        default:
            return false;
    }
}

bool change_treaty(World& world, const DiplomacyOrder& order) {
    Diplomacy& d = world.diplomacy;
    const Relation& r = std::as_const(d).relation(order.player, order.other);
    const bool known = order.player < d.player_count && order.other < d.player_count;
    // A pair the table does not hold counts as in force: only ending it would be asked.
    const std::uint8_t current = !known                 ? std::uint8_t{treaty_in_force}
                                 : order.kind == kPeace ? r.peace
                                 : order.kind == kTrade ? r.trade
                                                        : r.alliance;
    if (!step_allowed(current, order.level)) {
        return false;
    }
    const std::uint64_t now = world.time_ms;
    switch (order.kind) {
        case kPeace:
            return d.set_peace(world, order.player, order.other, order.level, now);
        case kTrade:
            return d.set_trade(world, order.player, order.other, order.level, now);
        default:
            return d.set_alliance(world, order.player, order.other, order.level, now);
    }
}

// Goodwill or ill will: the other player remembers an alliance offered or
// ended by the acting one.
bool gesture(World& world, const DiplomacyOrder& order) {
    const auto type = static_cast<DiplomacyEventType>((order.friendly ? 1 : 0) ^ 13);
    world.diplomacy.add_event(order.other, order.player, type, world.time_ms);
    return true;
}

bool pay_tribute(World& world, const DiplomacyOrder& order) {
    Player& payer = world.players[order.player];
    if (order.amount < 1 || order.amount > kMostTribute || std::int64_t{order.amount} > payer.gold) {
        return false;
    }
    Relation& r = world.diplomacy.relation(order.other, order.player);
    r.tribute = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{r.tribute} + std::uint64_t{order.amount} * 32 / 17, 65535));
    add_gold(payer, -std::int64_t{order.amount});
    add_gold(world.players[order.other], order.amount);
    return true;
}

// An ally is asked to help against a third settler player the caller is not
// at peace with.
bool call_for_help(World& world, const DiplomacyOrder& order) {
    Diplomacy& d = world.diplomacy;
    if (std::as_const(d).relation(order.player, order.other).alliance != treaty_in_force ||
        order.third == order.player || order.third == order.other || !settler_player(world, order.third) ||
        std::as_const(d).relation(order.player, order.third).peace == treaty_in_force) {
        return false;
    }
    d.notices.push(
        DiplomacyNotice{DiplomacyNotice::Kind::help_asked, order.other, order.player, 0, 0, order.third});
    return true;
}

// Whether the acting player's ship lies near a Kontor of the pirates.
bool at_the_pirates(const World& world, std::uint8_t pirates, const DiplomacyOrder& order) {
    const Ship* ship = world.ship(order.ship);
    if (ship == nullptr || ship->owner != order.player) {
        return false;
    }
    for (const City& city : world.cities) {
        if (city.owner != pirates || !city.kontor_x || !city.kontor_y ||
            city.island >= world.islands.size()) {
            continue;
        }
        const WorldIsland& island = world.islands[city.island];
        const std::int64_t dx = std::int64_t{ship->x} - (std::int64_t{island.x} + *city.kontor_x);
        const std::int64_t dy = std::int64_t{ship->y} - (std::int64_t{island.y} + *city.kontor_y);
        if (dx * dx + dy * dy < kDealReach) {
            return true;
        }
    }
    return false;
}

// The pirates' deals: peace bought for the player, or an attack paid for
// against a third settler player. Either way the pirates think again.
bool deal_with_pirates(World& world, const DiplomacyOrder& order) {
    const std::uint8_t pirates = world.first_of(FactionBehaviour::pirates);
    if (pirates == kNoPlayer || order.player >= world.players.size() ||
        !at_the_pirates(world, pirates, order)) {
        return false;
    }
    Player& payer = world.players[order.player];
    const std::uint64_t now = world.time_ms;
    if (order.kind == kBuyPeace) {
        const std::uint32_t price = pirate_peace_price(world, pirates, order.player);
        if (price < kLeastPeacePrice || std::int64_t{price} > payer.gold) {
            return false;
        }
        add_gold(payer, -std::int64_t{price});
        world.diplomacy.add_event(pirates, order.player, DiplomacyEventType::peace_bought, now);
    } else {
        if (order.third == order.player || !settler_player(world, order.third)) {
            return false;
        }
        const std::uint32_t price = pirate_bribe_price(world, pirates, order.player, order.third);
        if (std::int64_t{price} > payer.gold) {
            return false;
        }
        add_gold(payer, -std::int64_t{price});
        world.diplomacy.add_event(pirates, order.player, DiplomacyEventType::bribe_paid, now);
        world.diplomacy.add_event(pirates, order.third, DiplomacyEventType::bribed_against, now);
    }
    pirates_reconsider(world);
    return true;
}

}  // namespace

bool apply_diplomacy(World& world, const DiplomacyOrder& order) {
    if (order.kind == kBuyPeace || order.kind == kBribe) {
        return deal_with_pirates(world, order);
    }
    if (order.player == order.other || !settler_player(world, order.player) ||
        !settler_player(world, order.other)) {
        return false;
    }
    switch (order.kind) {
        case kPeace:
        case kTrade:
        case DiplomacyOrder::kAlliance:
            return change_treaty(world, order);
        case kReaction:
            return gesture(world, order);
        case kTribute:
            return pay_tribute(world, order);
        case DiplomacyOrder::kCallOnAlly:
            return call_for_help(world, order);
        default:
            // The founding question goes to the computer players instead.
            return false;
    }
}

}  // namespace tavro::sim
