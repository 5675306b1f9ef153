// Three periodic duties of the computer players besides their tasks: the
// island watch, which each tick looks at the next due island where computer
// soldiers stand and lets them defend, attack or keep order there; the
// diplomacy round, in which a computer answers and offers peace and trade to
// the people by its mood, declares war on one it hates and can beat or pays
// the pirates to attack them, and keeps peace and trade with the other
// computers; and the pirate player's step, which founds nests while it has
// fewer than the world allows, with the develop task that builds a nest up.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/fleet/pirate_ships.h"
#include "sim/forces/diplomacy.h"
#include "sim/forces/military.h"
#include "sim/forces/pirates.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint64_t kFightingLook = 1000;
constexpr std::uint64_t kEnemiesLook = 3000;
constexpr std::uint64_t kQuietLook = 8000;

constexpr std::int32_t kPeaceMood = 21;
constexpr std::int32_t kAcceptPeaceMood = -19;
constexpr std::int32_t kHatred = -90;
constexpr std::int32_t kMoodFall = 60;
constexpr std::int32_t kWarSubsidies = 3;
constexpr std::int64_t kBribeMargin = 9000;
constexpr std::uint32_t kTradeDrawMask = 63;
constexpr std::uint32_t kTradeResidents = 40;
constexpr std::int32_t kTradeMood = -9;
constexpr std::int32_t kEndTradeMood = -56;
constexpr std::int32_t kAcceptTradeMood = -20;

constexpr std::uint32_t kLeastPirateShips = 2;
constexpr std::int64_t kNestPause = 36000;
constexpr std::int32_t kNestNeed = 150;
constexpr std::int64_t kOfferPause = 42001;
constexpr std::uint8_t kTowerSlot = 41;
constexpr std::uint8_t kPirateHouseSlot = 47;
constexpr std::uint16_t kMostTowers = 3;
constexpr std::uint16_t kFirstHouses = 4;
constexpr std::uint16_t kMoreHouses = 5;
constexpr std::uint16_t kMostFails = 1;
constexpr std::uint32_t kPirateHouse1 = 22222;
constexpr std::uint32_t kPirateHouse2 = 22223;
constexpr std::uint32_t kPirateHouse3 = 22224;
constexpr std::uint8_t kFarmNeed = 2;
constexpr std::uint8_t kFoodNeed = 31;
constexpr std::uint32_t kNestTowers = 4;

constexpr std::uint64_t kLatest = std::numeric_limits<std::int64_t>::max();

}  // namespace

// Milliseconds from a saved time to now, negative for a time ahead; a loaded
// state may hold any time, so the difference is taken in 128 bits and held.
std::int64_t Engine::elapsed_since(std::int64_t t) const {
    const __int128 elapsed = static_cast<__int128>(now()) - t;
    return static_cast<std::int64_t>(std::clamp<__int128>(elapsed, std::numeric_limits<std::int64_t>::min(),
                                                          std::numeric_limits<std::int64_t>::max()));
}

// --- the island watch -----------------------------------------------------------

std::optional<std::uint16_t> Engine::next_watched_island() {
    const std::size_t n = world.islands.size();
    if (n == 0) return std::nullopt;
    if (classic()) {
        state.watch_cursor = static_cast<std::uint32_t>((std::uint64_t{state.watch_cursor} + 1) % n);
        return static_cast<std::uint16_t>(state.watch_cursor);
    }
    watch_marks.assign(n, 0);
    for (const Soldier& s : world.soldiers) {
        if (s.island >= n || s.activity == Military::kDying || s.activity == Military::kHealing) continue;
        if (s.owner < world.players.size() && world.players[s.owner].kind == PlayerKind::computer)
            watch_marks[s.island] = 1;
    }
    const std::uint64_t t = now();
    for (std::size_t step = 0; step < n; ++step) {
        state.watch_cursor = static_cast<std::uint32_t>((std::uint64_t{state.watch_cursor} + 1) % n);
        const std::uint32_t i = state.watch_cursor;
        if (watch_marks[i] != 0 && i < state.island_watch.size() && t >= state.island_watch[i].next_look)
            return static_cast<std::uint16_t>(i);
    }
    return std::nullopt;
}

void Engine::island_controller() {
    if (world.islands.empty() || state.island_watch.size() != world.islands.size()) return;
    const std::optional<std::uint16_t> island = next_watched_island();
    if (!island || now() < state.island_watch[*island].next_look) return;
    schedule_look(*island, state.players.empty() ? WatchLook{} : watch_island(*island));
}

// Every computer player with soldiers on the island keeps order there in
// peace, or defends itself or attacks.
Engine::WatchLook Engine::watch_island(std::uint16_t island) {
    WatchLook look;
    // By index: an order may not add records, but a reference is not kept.
    for (std::size_t i = 0; i < state.players.size(); ++i) {
        AiPlayer& p = state.players[i];
        if (p.pirate || soldiers_on_island(p.player, island) == 0 ||
            player_of(p.player).kind != PlayerKind::computer) {
            continue;
        }
        const std::vector<std::uint8_t> enemies = island_enemies(p, island);
        if (enemies.empty()) {
            peacetime_orders(p, island);
            continue;
        }
        look.fought = true;
        if (rivals() && defend(p, island, enemies)) {
            look.engaged = true;
            continue;
        }
        if (attack_orders(p, island, enemies)) look.engaged = true;
    }
    return look;
}

// A fight is looked at again after a second (the classic AI at the next
// step), enemies nobody engaged after three, a quiet island after eight.
void Engine::schedule_look(std::uint16_t island, WatchLook look) {
    if (island >= state.island_watch.size()) return;
    std::uint64_t after = kQuietLook;
    if (look.fought) after = !look.engaged ? kEnemiesLook : classic() ? 0 : kFightingLook;
    state.island_watch[island].next_look = now() + after;
}

// --- the diplomacy round --------------------------------------------------------

std::uint8_t Engine::pirate_player() const {
    for (std::size_t i = std::min<std::size_t>(world.players.size(), World::kMaxSeats + 1); i > 0; --i) {
        if (faction_of(world.players[i - 1]).behaviour == FactionBehaviour::pirates)
            return static_cast<std::uint8_t>(i - 1);
    }
    return kNoPlayer;
}

void Engine::diplomacy(AiPlayer& p) {
    if (p.city_count == 0) return;
    const std::size_t n = std::min<std::size_t>(world.players.size(), World::kMaxSeats + 1);
    if (p.moods.size() < n) p.moods.resize(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto other = static_cast<std::uint8_t>(i);
        if (other == p.player) continue;
        switch (world.players[i].kind) {
            case PlayerKind::human:
                answer_person(p, other);
                break;
            case PlayerKind::computer:
                answer_computer(p, other);
                break;
            default:
                break;  // natives and pirates are left alone
        }
    }
}

void Engine::answer_person(AiPlayer& p, std::uint8_t other) {
    const Diplomacy& d = world.diplomacy;
    const std::int32_t mood = d.mood(world, p.player, other, 0, now());
    const std::int32_t remembered = p.moods[other];
    const bool target = rivals() && other == p.war_target;
    switch (d.relation(p.player, other).peace) {
        case treaty_none:
            if (mood >= kPeaceMood && mood >= remembered && !target)
                act(p, other, DiplomacyAction::offer_peace);
            break;
        case treaty_received:
            if (mood >= kAcceptPeaceMood && !target) {
                act(p, other, DiplomacyAction::accept_peace);
                end_missions_against(p, other);
            }
            break;
        case treaty_offered:
        case treaty_in_force:
            if (mood < kHatred || std::int64_t{remembered} - mood > kMoodFall) answer_hatred(p, other, mood);
            break;
        default:
            break;
    }
    if (d.relation(p.player, other).peace == treaty_in_force) {
        trade_with_person(p, other, mood, remembered);
    } else {
        p.moods[other] = mood;
    }
}

// The ships' missions against a person the player has made peace with end.
void Engine::end_missions_against(AiPlayer& p, std::uint8_t other) {
    constexpr std::uint8_t kNoAttack = 2;
    for (std::size_t i = 0; i < p.ship_notes.size(); ++i) {
        ShipNote& n = p.ship_notes[i];
        if (n.mission == 0 || n.mission == kNoAttack || mission_target(n) != other) continue;
        if (Ship* ship = world.ship(n.ship)) mission_end(p, *ship, n);
    }
}

// War on a hated person the player can beat; otherwise the pirates are paid
// to attack them when the gold more than covers their price.
void Engine::answer_hatred(AiPlayer& p, std::uint8_t other, std::int32_t mood) {
    if (stronger(p.player, other)) {
        log(p, "declares war on player %u (mood %d)", unsigned{other}, mood);
        act(p, other, DiplomacyAction::declare_war);
        subsidy(p, kWarSubsidies);
        return;
    }
    const std::uint8_t pirates = pirate_player();
    if (pirates == kNoPlayer || p.player >= world.players.size()) return;
    const std::uint32_t price = pirate_bribe_price(world, pirates, p.player, other);
    Player& payer = world.players[p.player];
    if (std::int64_t{price} >= std::int64_t{payer.gold} - kBribeMargin) return;
    // Paid straight to the pirates, who remember both sides.
    world.diplomacy.add_event(pirates, p.player, DiplomacyEventType::bribe_paid, now());
    world.diplomacy.add_event(pirates, other, DiplomacyEventType::bribed_against, now());
    add_gold(payer, -std::int64_t{price});
}

// At peace with the person: a trade treaty offered, ended or accepted by
// mood. The draw is made whenever no treaty stands, offered or not, so that
// the stream stays in step.
void Engine::trade_with_person(AiPlayer& p, std::uint8_t other, std::int32_t mood, std::int32_t remembered) {
    switch (std::as_const(world.diplomacy).relation(p.player, other).trade) {
        case treaty_none: {
            const std::uint32_t r = draw() & kTradeDrawMask;
            std::uint32_t largest = 0;
            for (const City& city : world.cities) {
                if (city.owner == other) largest = std::max(largest, population(city, 0));
            }
            if (mood >= kTradeMood && mood >= remembered && largest > r + kTradeResidents)
                act(p, other, DiplomacyAction::offer_trade);
            p.moods[other] = mood;
            break;
        }
        case treaty_offered:
        case treaty_in_force:
            if (mood <= kEndTradeMood) {
                act(p, other, DiplomacyAction::end_trade);
            } else {
                p.moods[other] = mood;
            }
            break;
        case treaty_received:
            if (mood < kAcceptTradeMood) {
                p.moods[other] = mood;
            } else {
                act(p, other, DiplomacyAction::accept_trade);
            }
            break;
        default:
            break;
    }
}

// Computers trade with each other, the classic AI even at war; the own AI
// also makes peace with a computer it neither fights nor holds a rival.
void Engine::answer_computer(AiPlayer& p, std::uint8_t other) {
    const Diplomacy& d = world.diplomacy;
    const Relation& r = d.relation(p.player, other);
    const bool at_war = rivals() && r.peace == treaty_none;
    if (r.trade == treaty_none && !at_war) {
        act(p, other, DiplomacyAction::offer_trade);
    } else if (r.trade == treaty_received && !at_war) {
        act(p, other, DiplomacyAction::accept_trade);
    }
    if (!rivals() || world.players[other].state != PlayerState::active) return;
    const std::int32_t mood = d.mood(world, p.player, other, 0, now());
    const std::int32_t remembered = p.moods[other];
    const std::uint8_t stance = stance_of(p, other);
    const std::uint8_t peace = d.relation(p.player, other).peace;
    const bool target = other == p.war_target;
    if (!target && peace == treaty_none && mood >= 0 && mood >= remembered && stance != Stance::rival &&
        stance != Stance::hostile) {
        act(p, other, DiplomacyAction::offer_peace);
        log(p, "offers peace to computer %u (mood %d)", unsigned{other}, mood);
    } else if (!target && peace == treaty_received && mood >= kAcceptPeaceMood) {
        act(p, other, DiplomacyAction::accept_peace);
        log(p, "signs peace with computer %u (mood %d)", unsigned{other}, mood);
    }
    p.moods[other] = mood;
}

// --- the pirates ----------------------------------------------------------------

void Engine::pirate_step(AiPlayer& p) {
    if (!pirates_enabled(world, sim.rules) || pirate_max_ships(world) < kLeastPirateShips) return;
    // The first ship, found without listing the fleet: the step runs in every
    // game's ticks.
    const Ship* first = first_ship(p.player);
    if (first == nullptr) return;
    Settlement& s = p.settlement;
    if (own_city_count(p.player) < pirate_nests(world, sim.rules) && !s.active && p.tasks.empty() &&
        elapsed_since(s.changed_at) > kNestPause) {
        Ship& ship = world.ships[static_cast<std::size_t>(first - world.ships.data())];
        free_colony_cargo(p, ship, false);
        s.ship = ship.id;
        s.need = kNestNeed;
        s.min_need = 0;
        s.active = true;
        s.rounds = 1;
        pick_island(p);
    }
    run_task(p);
}

void Engine::pirate_develop(AiPlayer& p) {
    pop(p);
    if (elapsed_since(p.developed_at) < kOfferPause) return;
    City* city = current_city(p);
    if (city == nullptr) return;
    pirate_nest_offer(world, buildings, *city);
    p.developed_at = static_cast<std::int64_t>(std::min<std::uint64_t>(now(), kLatest));
    const CityPlan* plan = current_plan(p);
    if (plan == nullptr || plan->slots[kTowerSlot].built > kMostTowers) return;
    build_up_nest(p, *plan);
}

// Pirate houses while there are few and sites were found for them, else the
// nest's food, farms or towers.
void Engine::build_up_nest(AiPlayer& p, const CityPlan& plan) {
    const std::uint32_t r = draw();
    const SlotState houses = plan.slots[kPirateHouseSlot];
    const auto build = [&](const assets::BuildingType* type) {
        if (push(p, kPirateHouses, false)) start_search(p, *type, kPirateHouseSlot, false);
    };
    if (houses.built <= kFirstHouses && houses.fails <= kMostFails) {
        if (const assets::BuildingType* type =
                buildings.by_id((r & 1) == 0 ? kPirateHouse1 : kPirateHouse2)) {
            build(type);
            return;
        }
    }
    if (houses.built <= kMoreHouses && houses.fails <= kMostFails) {
        if (const assets::BuildingType* type = buildings.by_id(kPirateHouse3)) {
            build(type);
            return;
        }
    }
    if (!need(p, kFarmNeed, 1, false) && !need(p, kFoodNeed, 1, false)) need_tower(p, kFarmNeed, kNestTowers);
}

}  // namespace tavro::sim::ai
