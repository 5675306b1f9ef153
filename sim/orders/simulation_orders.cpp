// The command queue, the dispatch of every order to its handler, the orders
// the Simulation carries out itself, and `handle`, which tells the parts what
// changed buildings.
//
// Orders come from outside (other computers, scripts), so every handler
// checks each index and id against the World before it uses it, and checks
// that what the order names belongs to its sender; a refused order changes
// nothing.
#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

#include "assets/building_table.h"
#include "sim/construction/blueprint.h"
#include "sim/construction/builder.h"
#include "sim/construction/demolition.h"
#include "sim/construction/moving.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// The codec lets a string of up to 255 bytes through, so a name can arrive intact and still be
// refused by this tighter limit, which city and player names share.
constexpr std::size_t kMaxNameLength = 40;
// The codec reads the tax as a plain byte; city_order is what holds it to 64 to 192, both ends
// included.
constexpr std::uint8_t kLowestTax = 64;
constexpr std::uint8_t kHighestTax = 192;
// A production's delivery switch, stored inverted: set = carts do not collect.
constexpr std::uint8_t kDeliveryOff = 0x10;

// The production kinds and building kinds whose change moves the towers.
constexpr std::int32_t kProductionMarket = 7;
constexpr std::int32_t kProductionKontor = 8;
constexpr std::int32_t kProductionWatchtower = 16;
constexpr std::int32_t kKindTower = 6;
constexpr std::int32_t kKindCoastTower = 7;
// The kinds of blueprint orders the dispatch makes itself.
constexpr std::uint8_t kBlueprintAdd = 0;
// Must stay equal to the drop value of BlueprintOrder::kind, as the add value above must to its
// own.
constexpr std::uint8_t kBlueprintDrop = 1;
// The rule `moving` that makes a move cost as a new building.
constexpr std::uint8_t kPaidMoves = 1;
// An event without a building type covers its whole island.
constexpr std::int64_t kWholeIsland = 0x3FFFFFFF;

// The order in which queued orders are applied: by tick, then sender, then
// as they were scheduled.
template <typename Key>
bool applied_before(const Key& a, const Key& b) {
    // Sequence numbers differ between orders, so no two keys tie and every computer holding the
    // same keys applies them alike. For one tick, sender 1 with sequence 11 goes before sender 2
    // with sequence 10.
    if (a.tick != b.tick) return a.tick < b.tick;
    if (a.sender != b.sender) return a.sender < b.sender;
    return a.sequence < b.sequence;
}

// Refuses kNoPlayer, which acts_for accepts as acting for any owner. Queued orders pass this
// check, so that wide right is open only to orders handed to execute directly.
bool known_sender(const World& world, std::uint8_t sender) {
    return sender != kNoPlayer && sender < world.players.size();
}

// An event without a type stands for a whole island, so a null type has to count as a possible
// tower change.
bool moves_towers(const assets::BuildingType* type) {
    return type == nullptr || type->production_kind == kProductionMarket ||
           type->production_kind == kProductionKontor || type->production_kind == kProductionWatchtower ||
           type->kind == kKindTower || type->kind == kKindCoastTower;
}

// Saturates instead of wrapping, so a box reaching past the 32-bit range keeps its corners in
// order.
std::int32_t clamp_to_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Capped at 100, so that a demolition cannot pay back more than the full share: rule 1 with 150
// percent gives 100. An unknown rule value refunds nothing.
std::uint32_t refund_percentage(const Rules& rules) {
    switch (rules.refund) {
        case 2:
            return 100;
        case 1:
            return std::min<std::uint32_t>(rules.refund_percent, 100);
        default:
            return 0;
    }
}

// Rule 2 forbids moving, kPaidMoves charges for it, and any other value lets buildings move free
// of charge.
bool moving_refused(const Rules& rules) {
    return rules.moving == 2;
}

// --- the queue -------------------------------------------------------------------

std::uint64_t Simulation::schedule(std::uint64_t tick, const Command& order) {
    return enqueue(tick, Command(order));
}

std::uint64_t Simulation::schedule(std::uint64_t tick, Command&& order) {
    return enqueue(tick, std::move(order));
}

// Orders lie in queue_ and stay in their slot; what gets sorted is the small keys that point at
// the slots. The number returned comes back as CommandResult::sequence, which is how a caller
// finds the outcome of its order.
std::uint64_t Simulation::enqueue(std::uint64_t tick, Command&& order) {
    // The key is made before the order is moved from, because sender_of reads the order.
    const QueueKey key{tick, next_sequence++, 0, sender_of(order)};
    QueueKey& placed = queue_keys_.emplace_back(key);
    if (free_queue_slots_.empty()) {
        placed.slot = static_cast<std::uint32_t>(queue_.size());
        queue_.push_back(Queued{tick, key.sequence, std::move(order)});
    } else {
        // A slot whose order has been applied is filled again, so queue_ grows no further than the
        // largest number of orders held at one time.
        placed.slot = free_queue_slots_.back();
        free_queue_slots_.pop_back();
        Queued& slot = queue_[placed.slot];
        slot.tick = tick;
        slot.sequence = key.sequence;
        slot.command = std::move(order);
    }
    // Comparing with the previous key is enough: if each key follows its neighbour, the whole list
    // is in order. The flag is only lowered here, since one key in place does not mend an earlier
    // one out of place.
    if (queue_keys_.size() > 1 && applied_before(key, queue_keys_[queue_keys_.size() - 2])) {
        queue_sorted_ = false;
    }
    return key.sequence;
}

// Schedules for the running tick, rounded down: with ticks of 50 ms, a clock of 1230 ms gives tick
// 24. The order runs if apply_commands is called before the clock enters the next tick, and is
// reported late otherwise.
std::uint64_t Simulation::submit(Command order) {
    return enqueue(clock_ms / kTickMs, std::move(order));
}

// Reads the front key, so the queue must not be empty. enqueue lowers queue_sorted_ only when at
// least two keys are waiting, and keys leave only after sorting.
void Simulation::sort_queue() {
    const auto by_key = [](const QueueKey& a, const QueueKey& b) { return applied_before(a, b); };
    const std::uint64_t tick = queue_keys_.front().tick;
    if (std::any_of(queue_keys_.begin(), queue_keys_.end(),
                    [&](const QueueKey& k) { return k.tick != tick; })) {
        // std::sort is not stable, which does no harm here because the sequence number settles
        // every tie.
        std::sort(queue_keys_.begin(), queue_keys_.end(), by_key);
        return;
    }
    // All for one tick, as orders mostly are: a stable counting sort by
    // sender. Orders of one sender already stand as they were scheduled.
    std::array<std::uint32_t, 257> starts{};
    // Counts are stored one place higher, so that the running sums below give each sender's first
    // position; hence 257 entries for 256 possible senders. Senders 2, 0, 2 count to starts[1] = 1
    // and starts[3] = 2, and the sums become 0, 1, 1, 3: sender 0 begins at 0 and sender 2 at 1.
    for (const QueueKey& k : queue_keys_) ++starts[k.sender + 1u];
    for (std::size_t s = 1; s < starts.size(); ++s) starts[s] += starts[s - 1];
    sorted_keys_.resize(queue_keys_.size());
    // Walking forwards and advancing the sender's position after each key is what keeps one
    // sender's orders in their sequence.
    for (const QueueKey& k : queue_keys_) sorted_keys_[starts[k.sender]++] = k;
    // The old key buffer becomes the scratch space of the next sort, which saves allocating it
    // again.
    std::swap(queue_keys_, sorted_keys_);
}

// Each due order yields exactly one result, pushed in the order of application, whether it was
// executed, late or from an unknown sender.
void Simulation::apply_commands() {
    const std::uint64_t now = clock_ms / kTickMs;
    if (!queue_sorted_) {
        sort_queue();
        queue_sorted_ = true;
    }
    // Stopping at the first later tick is right only because the keys are sorted by tick at this
    // point.
    const auto due_end =
        std::find_if(queue_keys_.begin(), queue_keys_.end(), [&](const QueueKey& k) { return k.tick > now; });
    // Taken out first: a handler may queue further orders.
    due_.assign(queue_keys_.begin(), due_end);
    // An order that a handler queues for the current tick is not part of due_ and waits for the
    // next call.
    queue_keys_.erase(queue_keys_.begin(), due_end);
    for (const QueueKey& due : due_) {
        const Command& order = queue_[due.slot].command;
        // A game without players can still be paused and resumed.
        const bool heard = std::holds_alternative<GameSpeedOrder>(order) || known_sender(world, due.sender);
        // Everything in due_ has a tick of at most now, so this executes orders for exactly this
        // tick. At tick 24 an order for 23 gets an empty result marked late; applying it now would
        // let its effect depend on when it arrived.
        CommandResult result = due.tick >= now && heard ? execute(order) : CommandResult{};
        result.late = due.tick < now;
        result.sequence = due.sequence;
        command_results.push(std::move(result));
        // The slot is released after execute has returned. Released earlier, it could be given to
        // an order the handler queues, overwriting the one still being read.
        free_queue_slots_.push_back(due.slot);
    }
    due_.clear();
    // Only the results are trimmed here: a paused tick leaves the other
    // buffers for the tick that runs the steps.
    command_results.trim();
}

// --- dispatch --------------------------------------------------------------------

CommandResult Simulation::execute(const Command& order) {
    // Returned unchanged, this is the refusal: not accepted, no plan, no amounts, and sequence 0
    // until apply_commands fills it in.
    CommandResult result;
    const std::uint8_t sender = sender_of(order);
    // A player who is no longer active is refused everything, speed orders included. A sender
    // outside the player list, such as kNoPlayer, passes here and is left to the handlers' own
    // checks.
    if (sender < world.players.size() && world.players[sender].state != PlayerState::active) {
        return result;
    }
    // The list may still hold the events of earlier orders, so handle is told where this order's
    // events begin and does not process the others twice.
    const std::uint64_t first = construction_events.entries.size();
    std::visit(
        [&](const auto& o) {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, ShipOrder>) {
                result.accepted = fleet.order(o);
                if (result.accepted && o.attack) {
                    // The owner is looked up because the order's player may be 255, which names
                    // nobody who could declare war.
                    if (const Ship* ship = world.ship(o.ship)) {
                        military.declare_war_by_attack(ship->owner, o.target);
                    }
                }
            } else if constexpr (std::is_same_v<T, CargoTransfer>) {
                // A transfer that moves nothing counts as refused, so accepted and amount cannot
                // contradict each other.
                result.amount = fleet.transfer(o);
                result.accepted = result.amount != 0;
            } else if constexpr (std::is_same_v<T, RouteEdit>) {
                result.accepted = fleet.edit_route(o);
            } else if constexpr (std::is_same_v<T, TradeSetting>) {
                result.accepted = fleet.set_trade(o);
            } else if constexpr (std::is_same_v<T, ShipyardOrder>) {
                result.accepted = fleet.shipyard(o);
            } else if constexpr (std::is_same_v<T, ExploreOrder>) {
                result.accepted = fleet.explore(o);
            } else if constexpr (std::is_same_v<T, DiplomacyOrder>) {
                if (o.kind == DiplomacyOrder::kFoundingQuestion) {
                    result.accepted = ask_founding(o);
                } else if (o.kind == DiplomacyOrder::kAlliance || o.kind == DiplomacyOrder::kCallOnAlly) {
                    // Under the classic_ai rule both alliance kinds are refused before
                    // apply_diplomacy sees them; the other kinds are unaffected.
                    result.accepted = !rules.bugs.classic_ai && apply_diplomacy(world, o);
                } else {
                    result.accepted = apply_diplomacy(world, o);
                }
            } else if constexpr (std::is_same_v<T, SoldierOrder>) {
                result.accepted = military.order(o);
            } else if constexpr (std::is_same_v<T, SoldierCommand>) {
                result.accepted = military.command(o);
            } else if constexpr (std::is_same_v<T, CastleOrder>) {
                result.accepted = military.castle(o);
            } else if constexpr (std::is_same_v<T, UnloadOrder>) {
                result.accepted = military.unload(o);
            } else if constexpr (std::is_same_v<T, ProductionSwitch>) {
                result.accepted = switch_production(o);
            } else if constexpr (std::is_same_v<T, CityOrder>) {
                result.accepted = city_order(o);
            } else if constexpr (std::is_same_v<T, ShipCommand>) {
                result.accepted = fleet.command(o);
            } else if constexpr (std::is_same_v<T, GameSpeedOrder>) {
                result.accepted = game_speed(o);
            } else if constexpr (std::is_same_v<T, PlayerRename>) {
                result.accepted = rename_player(o);
            } else if constexpr (std::is_same_v<T, PlayerControl>) {
                result.accepted = control_player(o);
            } else if constexpr (std::is_same_v<T, GateOrder>) {
                result.accepted = gate_order(o);
            } else if constexpr (std::is_same_v<T, CartRequest>) {
                result.accepted = fleet.request_cart(o) != 0;
            } else if constexpr (std::is_same_v<T, BuildOrder>) {
                BuildPlan plan = execute_build(world, buildings, o, city_names, &construction_events.entries);
                // Has to come before the plan is moved into the result. The blueprints do not
                // change plan.accepted, so an order whose every building became a blueprint still
                // reports accepted as false.
                if (o.blueprint_missing) keep_as_blueprints(o, plan);
                result.accepted = plan.accepted != 0;
                result.plan = std::move(plan);
            } else if constexpr (std::is_same_v<T, DemolishOrder>) {
                const DemolishResult done = execute_demolish(
                    world, buildings, o, &construction_events.entries, refund_percentage(rules));
                result.demolished = done.removed;
                result.refund = done.refund;
                result.accepted = done.removed != 0;
                // The player's blueprints in the rectangle go with what stood there.
                BlueprintOrder drop;
                // Copies the rectangle with its corners as given. The return value is not used:
                // accepted and demolished speak of removed buildings alone.
                drop.player = o.player;
                drop.kind = kBlueprintDrop;
                drop.island = o.island;
                drop.from = o.from;
                drop.to = o.to;
                execute_blueprints(world, buildings, drop, city_names, nullptr);
            } else if constexpr (std::is_same_v<T, BlueprintOrder>) {
                result.accepted =
                    execute_blueprints(world, buildings, o, city_names, &construction_events.entries) != 0;
            } else if constexpr (std::is_same_v<T, MoveOrder>) {
                if (!moving_refused(rules)) {
                    const bool paid = rules.moving == kPaidMoves;
                    // A free move also gets a refund share of 0. With paid moves and refund rule
                    // 2, the cost is charged and the share is 100.
                    const MoveResult moved =
                        execute_move(world, buildings, o, paid, paid ? refund_percentage(rules) : 0,
                                     &construction_events.entries);
                    result.accepted = moved.moved;
                    result.refund = moved.refund;
                    result.move_cost = moved.cost;
                }
            } else {
                // A new kind of order without a branch above stops the build here instead of being
                // taken for a cheat.
                static_assert(std::is_same_v<T, CheatOrder>);
                result.accepted = cheat(o);
            }
        },
        order);
    // Runs after the handler has finished, when the World already shows the order's full effect.
    // Without new events it returns at once.
    handle(construction_events.entries, first);
    return result;
}

// Turns the buildings that were refused for lack of gold or material into blueprints. Entry i of
// the plan is taken as the answer to entry i of the order, and the loop stops at the shorter list.
void Simulation::keep_as_blueprints(const BuildOrder& order, const BuildPlan& plan) {
    BlueprintOrder add;
    add.player = order.player;
    add.kind = kBlueprintAdd;
    add.island = order.island;
    for (std::size_t i = 0; i < plan.items.size() && i < order.items.size(); ++i) {
        const BuildRefusal refusal = plan.items[i].refusal;
        // This is a range test on the enumeration, so it depends on the shortage refusals standing
        // together there, from no_gold to no_cannons. A value inserted between them would become a
        // blueprint too.
        if (refusal >= BuildRefusal::no_gold && refusal <= BuildRefusal::no_cannons) {
            add.items.push_back(order.items[i]);
        }
    }
    if (!add.items.empty()) {
        execute_blueprints(world, buildings, add, city_names, nullptr);
    }
}

// --- the Simulation's own orders -------------------------------------------------

bool Simulation::acts_for(std::uint8_t sender, std::uint8_t owner) const {
    // What nobody owns can be commanded by nobody, not even by kNoPlayer. For owner 2, senders 2
    // and kNoPlayer pass and sender 1 does not.
    if (owner == kNoPlayer) {
        return false;
    }
    return sender == kNoPlayer || (sender < world.players.size() && owner == sender);
}

// Stricter than being active: the player must also be a human or a computer player, so
// control_player cannot turn another kind of player into one of these.
bool Simulation::seated(std::uint8_t player) const {
    if (player >= world.players.size()) {
        return false;
    }
    const Player& p = world.players[player];
    return p.state == PlayerState::active && (p.kind == PlayerKind::human || p.kind == PlayerKind::computer);
}

bool Simulation::ask_founding(const DiplomacyOrder& order) {
    // The question is put in the name of a certain player, so kNoPlayer is refused here, unlike in
    // the handlers that use acts_for.
    if (!known_sender(world, order.player)) {
        return false;
    }
    const Ship* ship = world.ship(order.ship);
    if (ship == nullptr || ship->owner != order.player) {
        return false;
    }
    const std::optional<KontorSite> site = kontor_site_near(world, buildings, ship->x, ship->y);
    if (!site) {
        return false;
    }
    // Asked, whatever the computer players answer.
    computers.founding_query(order.player, site->island);
    return true;
}

bool Simulation::switch_production(const ProductionSwitch& order) {
    if (order.island >= world.islands.size()) {
        return false;
    }
    const IslandMap& map = world.islands[order.island].map;
    // The bounds are tested first, as the cell may be read only once x and y are known to lie on
    // the map.
    if (order.x >= map.width || order.y >= map.height ||
        !acts_for(order.player, map.cell(order.x, order.y).owner)) {
        return false;
    }
    // Productions are kept by their building's origin.
    const SubTile building = map.sub_tile(buildings, order.x, order.y);
    // The origin is looked up with 16-bit coordinates. Without this test 65536 would be cut to 0
    // and could name a different production.
    if (building.type == nullptr || building.x > 0xFFFF || building.y > 0xFFFF) {
        return false;
    }
    const std::optional<std::uint32_t> index = world.production_index(
        order.island, static_cast<std::uint16_t>(building.x), static_cast<std::uint16_t>(building.y));
    if (!index || *index >= world.productions.size() || world.productions[*index].in_use != 1) {
        return false;
    }
    Production& production = world.productions[*index];
    if (order.second) {
        // Two equal orders toggle once.
        const bool off = (production.flags & kDeliveryOff) != 0;
        // The value is the wanted state, while the bit means off. With the bit clear, a value of
        // false wants the delivery off, equals off and flips the bit; a value of true finds it
        // already on and is refused.
        if (off != order.value) {
            return false;
        }
        production.flags = static_cast<std::uint8_t>(production.flags ^ kDeliveryOff);
        return true;
    }
    const std::uint8_t on = order.value ? 1 : 0;
    // A repeated order stops here, so it cannot reset the waiting times of a production that is
    // already on.
    if (production.on == on) {
        return false;
    }
    production.on = on;
    if (on == 1 && production.rate == 0) {
        // An idle production switched on tries again at once.
        production.wait = 0;
        // Takes the unfinished countdown off the time, never below zero: 500 with 200 left gives
        // 300, while 100 with 200 left gives 0 instead of wrapping to 65436. The countdown is
        // cleared only afterwards because it is used here.
        production.time = production.time > production.countdown
                              ? static_cast<std::uint16_t>(production.time - production.countdown)
                              : std::uint16_t{0};
        production.countdown = 0;
    }
    return true;
}

bool Simulation::city_order(const CityOrder& order) {
    if (order.island >= world.islands.size()) {
        return false;
    }
    City* city = world.city(order.island, order.city);
    if (city == nullptr || !acts_for(order.player, city->owner)) {
        return false;
    }
    switch (order.kind) {
        case CityOrder::kTax:
            // The class comes unchecked from the order and indexes two lists, the building data's
            // classes and the city's rates, so it must fit both before anything is written.
            if (order.resident_class >= buildings.classes.size() ||
                order.resident_class >= city->tax_rates.size() || order.tax < kLowestTax ||
                order.tax > kHighestTax) {
                return false;
            }
            city->tax_rates[order.resident_class] = order.tax;
            if (order.resident_class < city->class_satisfaction.size()) {
                // Satisfaction is brought up to the new rate at once, so it does not lag behind
                // the tax.
                city->class_satisfaction[order.resident_class] =
                    satisfaction_of(*city, buildings.classes[order.resident_class], order.tax);
            }
            return true;
        case CityOrder::kRename:
            if (!valid_name(order.name, kMaxNameLength)) {
                return false;
            }
            city->name = order.name;
            return true;
        case CityOrder::kLock:
            // Only the change from unlocked to locked sets the clock; locking a locked city again
            // does not put the reminder off.
            if (order.lock && !city->material_lock) {
                // The lock's reminder counts from here.
                city->material_clock = world.time_ms;
            }
            city->material_lock = order.lock;
            return true;
        default:
            return false;
    }
}

bool Simulation::game_speed(const GameSpeedOrder& order) {
    switch (order.kind) {
        case GameSpeedOrder::kSpeed:
            // Speed 0 is refused: standing still is the work of the separate pause switch, which
            // leaves the chosen speed untouched.
            if (order.speed == 0) {
                return false;
            }
            set_speed(order.speed);
            return true;
        case GameSpeedOrder::kPause:
            // Pausing a paused game is accepted as well, and one resume ends it, as pauses are not
            // counted.
            paused = 1;
            return true;
        case GameSpeedOrder::kResume:
            paused = 0;
            return true;
        default:
            return false;
    }
}

bool Simulation::rename_player(const PlayerRename& order) {
    // Players can rename only themselves, since the sender field is also the index of the renamed
    // player.
    if (order.player >= world.players.size() || !valid_name(order.name, kMaxNameLength)) {
        return false;
    }
    world.players[order.player].name = order.name;
    return true;
}

bool Simulation::control_player(const PlayerControl& order) {
    if (!seated(order.player)) {
        return false;
    }
    Player& player = world.players[order.player];
    // Worked out before the kind is overwritten, since afterwards the change from computer to
    // person could no longer be seen.
    const bool to_person = player.kind == PlayerKind::computer && !order.computer;
    player.kind = order.computer ? PlayerKind::computer : PlayerKind::human;
    if (order.player_id != 0) {
        player.player_id = static_cast<std::uint64_t>(order.player_id);
    }
    if (to_person) {
        // A person takes over: the computer's errands end where the ships are.
        for (std::size_t i = 0; i < world.ships.size(); ++i) {
            const Ship& ship = world.ships[i];
            // Ships on an active route keep sailing it, and ships without a target need no stop.
            if (ship.owner == order.player && !ship.route_active && ship.target.kind != Target::kNothing) {
                // The target is left at its default, kind 0, which is what stops a ship.
                ShipOrder stop;
                stop.player = order.player;
                stop.ship = ship.id;
                fleet.order(stop);
            }
        }
    }
    return true;
}

bool Simulation::gate_order(const GateOrder& order) {
    if (!seated(order.player)) {
        return false;
    }
    // One switch for the whole player, written through the reference that gates_closed returns.
    world.players[order.player].gates_closed() = order.closed ? 1 : 0;
    return true;
}

// --- construction events ---------------------------------------------------------

void Simulation::note_tower_island(std::uint16_t island) {
    // Each island is kept once, so handle updates its towers once however many events touched it.
    if (std::find(tower_islands_.begin(), tower_islands_.end(), island) == tower_islands_.end()) {
        tower_islands_.push_back(island);
    }
}

// Gathers the changed tiles into one box per island, so that the fleet is told once per island.
void Simulation::cover(const ConstructionEvent& event) {
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    std::int64_t side = kWholeIsland;
    if (event.type != nullptr) {
        x0 = event.x;
        y0 = event.y;
        // The larger side is used both ways, so the box holds the building in any rotation: 2 by 3
        // at (10, 20) covers (10, 20) to (12, 22), corners included.
        side = std::max(event.type->size_x, event.type->size_y);
    }
    const std::int32_t x1 = clamp_to_i32(x0 + side - 1);
    const std::int32_t y1 = clamp_to_i32(y0 + side - 1);
    const auto it = std::find_if(coast_changes_.begin(), coast_changes_.end(),
                                 [&](const CoastChange& c) { return c.island == event.island; });
    if (it == coast_changes_.end()) {
        coast_changes_.push_back(CoastChange{event.island, clamp_to_i32(x0), clamp_to_i32(y0), x1, y1});
        return;
    }
    // The box grows to hold both areas and the untouched tiles between them: 10 to 12 joined with
    // 30 to 31 becomes 10 to 31.
    it->x0 = std::min(it->x0, clamp_to_i32(x0));
    it->y0 = std::min(it->y0, clamp_to_i32(y0));
    it->x1 = std::max(it->x1, x1);
    it->y1 = std::max(it->y1, y1);
}

void Simulation::handle(const std::vector<ConstructionEvent>& events, std::uint64_t first) {
    using Kind = ConstructionEvent::Kind;
    if (first >= events.size()) {
        return;
    }
    const auto start = static_cast<std::size_t>(first);
    // Blueprints are dropped first, before any other part hears of the changes.
    drop_covered_blueprints(world, buildings, std::span(events).subspan(start));

    bool storage = false;
    for (std::size_t i = start; i < events.size(); ++i) {
        const ConstructionEvent& event = events[i];
        switch (event.kind) {
            case Kind::removed:
                if (event.production) {
                    removed_productions_.push_back(*event.production);
                }
                break;
            case Kind::city_founded:
                // Productions removed by earlier events are handed over before the founding is
                // announced. The list is then emptied so that the call after the loop does not
                // pass them again.
                logistics.buildings_removed(removed_productions_);
                removed_productions_.clear();
                computers.city_founded(event.island, event.city);
                world.reveal_islands(rules.reveal, event.island);
                storage = true;
                break;
            case Kind::city_dissolved:
                logistics.city_dissolved(event.island, event.city);
                computers.land_freed(event.island);
                storage = true;
                break;
            case Kind::territory_changed:
            case Kind::city_taken_over:
                storage = true;
                break;
            default:
                break;
        }
        // Placing and removing concern the coast, and the towers only for certain types. The other
        // events change cities or land, so their island's towers are always updated.
        if (event.kind == Kind::placed || event.kind == Kind::removed) {
            cover(event);
            if (moves_towers(event.type)) {
                note_tower_island(event.island);
            }
        } else {
            note_tower_island(event.island);
        }
    }
    logistics.buildings_removed(removed_productions_);
    removed_productions_.clear();
    // Reported after the loop, so each island's box is complete and the fleet and combat hear of
    // it once.
    for (const CoastChange& change : coast_changes_) {
        fleet.island_changed(change.island, change.x0, change.y0, change.x1, change.y1);
        combat.island_changed(change.island);
    }
    coast_changes_.clear();
    for (const std::uint16_t island : tower_islands_) {
        military.update_towers(island);
    }
    tower_islands_.clear();

    if (!storage) {
        return;
    }
    // The stores are recomputed before the cut below, which has to measure against the new
    // capacity.
    logistics.update_storage();
    for (std::size_t i = start; i < events.size(); ++i) {
        // Needs a second pass because the capacities are settled only after every event has been
        // handled. Taken over cities are not cut on that account.
        if (events[i].kind != Kind::territory_changed) {
            continue;
        }
        // What the store can no longer hold is lost; a city without a limit keeps all.
        if (City* city = world.city(events[i].island, events[i].city)) {
            cut_stock_to_capacity(*city);
        }
    }
}

}  // namespace tavro::sim
