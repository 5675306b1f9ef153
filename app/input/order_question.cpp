/*
 * Decides whether an order needs the player's consent and words the question. order_question sends
 * the command to the helper for its type; an empty result means the order can go out unasked. The
 * helpers only read the world, so asking changes nothing. target_owner finds whom an attack would
 * hit, and ship_attacks_kontor separately settles whether a ship's visit is hostile.
 */
#include "app/input/order_question.h"

#include <string_view>
#include <type_traits>

#include "assets/figure_table.h"
#include "sim/construction/demolition.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

// Until players and ships carry names of their own beyond the records', the
// records' names stand.
std::string player_name(const sim::World& world, std::uint8_t player) {
    // A number outside the player list gives an empty name instead of reading past its end.
    return player < world.players.size() ? world.players[player].name : std::string{};
}

std::string ship_name(const sim::World& world, std::uint32_t id) {
    const sim::Ship* ship = world.ship(id);
    return ship != nullptr ? ship->name : std::string{};
}

// Both players sit in the relations table and the first keeps a peace
// treaty with the second.
bool at_peace(const sim::World& world, std::uint8_t player, std::uint8_t other) {
    const sim::Diplomacy& diplomacy = world.diplomacy;
    // Both numbers have to be in range before the relation is looked up; a player outside the
    // table counts as not at peace.
    if (player >= diplomacy.player_count || other >= diplomacy.player_count) return false;
    return diplomacy.relation(player, other).peace == sim::treaty_in_force;
}

// Asks only if the demolition would cost houses or other buildings. The text takes the houses
// first, then the rest.
std::optional<std::string> demolish_question(const sim::World& world, const assets::BuildingTable& buildings,
                                             const sim::DemolishOrder& order) {
    const sim::DemolishLoss loss = sim::demolish_loss(world, buildings, order);
    if (loss.houses == 0 && loss.buildings == 0) return std::nullopt;
    const std::string houses = std::to_string(loss.houses);
    const std::string others = std::to_string(loss.buildings);
    return ui::tr("dialog.demolish_land", {houses, others});
}

// The side ending the treaty is order.player, not the player passed to order_question. Without a
// treaty in force there is nothing to break and no question.
std::optional<std::string> peace_question(const sim::World& world, const sim::DiplomacyOrder& order) {
    // Kind 0 is the peace treaty, level 0 asks to end it.
    if (order.kind != 0 || order.level != 0 || world.players.empty()) return std::nullopt;
    if (order.other >= world.players.size() || !at_peace(world, order.player, order.other))
        return std::nullopt;
    return ui::tr("dialog.break_peace", {player_name(world, order.other)});
}

std::optional<std::string> attack_question(const sim::World& world, std::uint8_t player,
                                           const sim::Target& target, bool attack) {
    if (!attack) return std::nullopt;
    const std::uint8_t owner = target_owner(world, target);
    // Drops the player's own targets and those without a listed owner before the owner's number is
    // used as an index.
    if (owner == player || owner >= world.players.size()) return std::nullopt;
    // Attacking a free trader is never asked about, even with a peace treaty in force.
    if (world.behaviour_of_player(owner) == sim::FactionBehaviour::free_trader) return std::nullopt;
    if (!at_peace(world, player, owner)) return std::nullopt;
    return ui::tr("dialog.declare_war", {player_name(world, owner)});
}

// Looks up the cost by the soldier's class. A missing soldier, a class beyond the table or a
// negative entry costs 0; without the last check, -5 would turn into 4294967291 in the unsigned
// result.
std::uint32_t disband_cost(const sim::World& world, const assets::FigureTable& figures, std::uint32_t unit) {
    const sim::Soldier* soldier = world.soldier(unit);
    if (soldier == nullptr) return 0;
    const std::uint8_t c = sim::unit_class(figures, soldier->figure);
    if (c >= figures.soldier_disband_cost.size()) return 0;
    const std::int32_t cost = figures.soldier_disband_cost[c];
    return cost > 0 ? static_cast<std::uint32_t>(cost) : 0;
}

}  // namespace

std::optional<std::string> order_question(const sim::World& world, const assets::BuildingTable& buildings,
                                          const assets::FigureTable& figures, std::uint8_t player,
                                          const sim::Command& order) {
    return std::visit(
        [&](const auto& o) -> std::optional<std::string> {
            using T = std::decay_t<decltype(o)>;
            // The choice is made at compile time because each order type has its own fields; a
            // plain if would have to compile o.target for orders that have none.
            if constexpr (std::is_same_v<T, sim::DemolishOrder>) {
                return demolish_question(world, buildings, o);
            } else if constexpr (std::is_same_v<T, sim::DiplomacyOrder>) {
                return peace_question(world, o);
            } else if constexpr (std::is_same_v<T, sim::ShipOrder> || std::is_same_v<T, sim::SoldierOrder>) {
                // Ship and soldier orders share the fields target and attack, so one helper serves
                // both.
                return attack_question(world, player, o.target, o.attack);
            } else if constexpr (std::is_same_v<T, sim::SoldierCommand>) {
                if (o.kind != 1) return std::nullopt;  // 1 dismisses the unit
                return ui::tr("dialog.disband_unit", {std::to_string(disband_cost(world, figures, o.unit))});
            } else if constexpr (std::is_same_v<T, sim::ShipCommand>) {
                if (o.kind != 8) return std::nullopt;  // 8 scuttles the ship
                return ui::tr("dialog.scuttle_ship", {ship_name(world, o.ship)});
            } else {
                return std::nullopt;
            }
        },
        order);
}

// The target's kind decides which fields count: island and city, the id alone, or island with x
// and y. A target that can't be found has no owner, so callers need no check of their own.
std::uint8_t target_owner(const sim::World& world, const sim::Target& target) {
    switch (target.kind) {
        case sim::Target::kCity: {
            const sim::City* city = world.city(target.island, target.city);
            return city != nullptr ? city->owner : sim::kNoPlayer;
        }
        case sim::Target::kShip: {
            const sim::Ship* ship = world.ship(target.id);
            return ship != nullptr ? ship->owner : sim::kNoPlayer;
        }
        case sim::Target::kBuilding: {
            if (target.island >= world.islands.size()) return sim::kNoPlayer;
            const sim::IslandMap& map = world.islands[target.island].map;
            // x and y are cells of the island's map and are checked before the cell is read.
            if (target.x >= map.width || target.y >= map.height) return sim::kNoPlayer;
            return map.cell(target.x, target.y).owner;
        }
        case sim::Target::kSoldier: {
            const sim::Soldier* soldier = world.soldier(target.id);
            return soldier != nullptr ? soldier->owner : sim::kNoPlayer;
        }
        default:
            return sim::kNoPlayer;
    }
}

bool ship_attacks_kontor(const sim::World& world, std::uint8_t player, std::uint8_t owner, bool attack) {
    // Comes first so that even an explicit attack order doesn't turn on the player's own kontor or
    // one without an owner.
    if (owner == sim::kNoPlayer || owner == player) return false;
    // Without the attack flag, the lack of trading rights alone makes the visit an attack: attack
    // false and may_trade false give true.
    return attack || !world.diplomacy.may_trade(player, owner);
}

}  // namespace tavro::app
