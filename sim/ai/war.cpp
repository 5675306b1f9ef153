// A computer player's foreign policy, planned with its strategy: the war plan
// reviews a running war every ten minutes and ends it, or picks the rival it
// is strongest against and declares war, or arms for that war; the alliance
// pass offers, accepts, withdraws and ends alliances, asks allies for help and
// joins their wars; and a player deep in debt gives up its most costly city
// that no other city needs. Every step is an order, as a person's would be.
// Also the budgets its army and its arming may spend.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// The naval missions that attack.
constexpr std::uint8_t kFirstAttack = 5;
constexpr std::uint8_t kLastAttack = 9;
constexpr std::uint64_t kLookSpacing = 600000;  // ten minutes between two looks at a war
constexpr std::uint8_t kLooksToGiveUp = 3;
constexpr std::uint64_t kPauseAfterWar = 1800000;
constexpr std::uint64_t kRecentGivingUp = 900000;
constexpr std::uint32_t kCityMeasure = 50;
constexpr std::uint64_t kProgressPercent = 95;
constexpr std::uint8_t kWarStage = 30;
constexpr std::uint8_t kTraderWarLevel = 3;
constexpr std::uint8_t kExpanderWarLevel = 2;
constexpr std::int64_t kSuppliedGold = 5000;
constexpr std::uint8_t kWarAlcohol = 18;
constexpr std::uint8_t kWarCloth = 19;
constexpr std::int64_t kArmingFloor = 1000;
constexpr std::int64_t kArmingShare = 360;
constexpr std::int64_t kPeaceShare = 720;
constexpr std::int64_t kWarShare = 180;
constexpr std::int64_t kMilitaryShare = 90;
constexpr std::uint32_t kMostAllies = 2;
constexpr std::int32_t kAllianceMood = 40;
constexpr std::int32_t kWithdrawMood = 19;
constexpr std::int32_t kAcceptMood = 20;
constexpr std::int32_t kBreakMood = -10;
constexpr std::int64_t kGiveUpDebt = -5000;
constexpr std::int64_t kLeastLoss = 50;
constexpr std::uint64_t kAbandonBit = CityPlan::kAbandon;
constexpr std::uint64_t kMost31 = std::numeric_limits<std::int32_t>::max();

// An ended war, a war event or a city given up less than `limit` ago; a time
// in the future counts as just now.
bool recent(std::uint64_t t, std::uint64_t now, std::uint64_t limit) {
    return t != 0 && (t > now || now - t < limit);
}

std::int32_t capped(std::int64_t v) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(v, kMost31));
}

}  // namespace

DiplomacyOrder diplomacy_order(std::uint8_t player, std::uint8_t other, DiplomacyAction action,
                               std::uint8_t third) {
    struct Step {
        std::uint8_t kind;
        std::uint8_t level;
    };
    static constexpr Step kSteps[] = {{0, 0}, {0, 1}, {0, 3}, {1, 0}, {1, 1},
                                      {1, 3}, {7, 0}, {7, 1}, {7, 3}, {8, 0}};
    const Step step = kSteps[static_cast<std::size_t>(action)];
    DiplomacyOrder order;
    order.player = player;
    order.other = other;
    order.kind = step.kind;
    order.level = step.level;
    order.friendly = true;
    order.amount = 0;
    order.ship = 0;
    order.third = action == DiplomacyAction::ask_for_help ? third : kNoPlayer;
    return order;
}

void Engine::act(const AiPlayer& p, std::uint8_t other, DiplomacyAction action, std::uint8_t third) {
    execute(diplomacy_order(p.player, other, action, third));
}

// --- the measures and budgets ---------------------------------------------------

std::uint32_t Engine::war_measure(std::uint8_t player) const {
    return held32(std::uint64_t{total_population(player)} +
                  std::uint64_t{kCityMeasure} * own_city_count(player));
}

bool Engine::war_supplied(const AiPlayer& p) const {
    if (classic()) return true;
    const City* home = home_city(p);
    if (home == nullptr || critical_short(p.player, kWarAlcohol) != 0 ||
        critical_short(p.player, kWarCloth) != 0)
        return false;
    const std::uint8_t food = buildings.food_ware;
    if (supply(*home, food) < demand(*home, food)) return false;
    return player_of(p.player).gold >= kSuppliedGold;
}

// Civil income plus the trade balance, not below 0.
std::int32_t Engine::arming_budget(const AiPlayer& p) const {
    const std::int64_t b =
        std::max<std::int64_t>(0, std::int64_t{civil_income(p)} + trade_balance(player_of(p.player)));
    const std::int64_t surplus =
        std::max<std::int64_t>(player_of(p.player).gold, kArmingFloor) - kArmingFloor;
    return capped(75 * b / 100 + surplus / kArmingShare);
}

std::int32_t Engine::army_budget(const AiPlayer& p) const {
    const bool at_war = p.war_target != kNoPlayer;
    if (p.arming && !at_war) return arming_budget(p);
    const std::int64_t b =
        std::max<std::int64_t>(0, std::int64_t{civil_income(p)} + trade_balance(player_of(p.player)));
    const std::int64_t surplus =
        std::max<std::int64_t>(player_of(p.player).gold, kArmingFloor) - kArmingFloor;
    if (!at_war && p.goal != Goal::military) return capped(33 * b / 100 + surplus / kPeaceShare);
    return capped(75 * b / 100 + surplus / (at_war ? kWarShare : kMilitaryShare));
}

// --- war ------------------------------------------------------------------------

void Engine::start_war(AiPlayer& p, std::uint8_t target) {
    p.war_target = target;
    p.war_started = now();
    p.war_next_look = now() + kLookSpacing;
    p.war_looks = 0;
    p.war_measure = war_measure(target);
    if (std::as_const(world.diplomacy).relation(p.player, target).peace != treaty_none) {
        act(p, target, DiplomacyAction::declare_war);
    }
}

void Engine::end_war(AiPlayer& p, const char* reason) {
    const std::uint8_t target = p.war_target;
    log(p, "ends the war on player %u: %s", unsigned{target}, reason);
    p.war_target = kNoPlayer;
    p.war_ended = now();
    // By index: ending a mission may change the notes.
    for (std::size_t i = 0; i < p.ship_notes.size(); ++i) {
        ShipNote& n = p.ship_notes[i];
        if (n.mission < kFirstAttack || n.mission > kLastAttack || mission_target(n) != target) continue;
        if (Ship* ship = world.ship(n.ship)) mission_end(p, *ship, n);
    }
    if (target < world.players.size() &&
        std::as_const(world.diplomacy).relation(p.player, target).peace == treaty_none) {
        act(p, target, DiplomacyAction::offer_peace);
    }
}

// A naval mission from 7 on aims at the player in the target's low byte, one
// below 7 at the owner of the city the target names.
std::uint8_t Engine::mission_target(const ShipNote& note) const {
    constexpr std::uint8_t kPlayerTargets = 7;
    if (note.mission >= kPlayerTargets) return static_cast<std::uint8_t>(note.target & 0xFF);
    const City* city = world.city(static_cast<std::uint16_t>(note.target >> 8),
                                  static_cast<std::uint8_t>(note.target & 0xFF));
    return city == nullptr ? kNoPlayer : city->owner;
}

void Engine::war_plan(AiPlayer& p, bool debt) {
    if (p.war_target != kNoPlayer) {
        if (const char* reason = war_end_reason(p, debt)) end_war(p, reason);
        return;
    }
    p.arming = false;
    if (!war_allowed(p, debt)) return;
    const std::uint8_t target = war_candidate(p);
    if (target != kNoPlayer) declare_or_arm(p, target);
}

// Why the running war ends, none while it goes on; takes the ten-minute look.
const char* Engine::war_end_reason(AiPlayer& p, bool debt) {
    const std::uint8_t target = p.war_target;
    if (target >= world.players.size() || world.players[target].state != PlayerState::active ||
        own_city_count(target) == 0) {
        return "the target is gone";
    }
    if (std::as_const(world.diplomacy).relation(p.player, target).peace == treaty_in_force)
        return "peace was made";
    if (debt) return "out of gold";
    if (now() < p.war_next_look) return nullptr;
    const std::uint32_t m = war_measure(target);
    const std::uint32_t before = p.war_measure;
    // No progress unless the target shrank by 5 % or more.
    if (std::uint64_t{m} * 100 > std::uint64_t{before} * kProgressPercent) {
        if (p.war_looks < std::numeric_limits<std::uint8_t>::max()) ++p.war_looks;
    } else {
        p.war_looks = 0;
    }
    log(p, "war on player %u: measure %u (was %u), %u looks without progress", unsigned{target}, m, before,
        unsigned{p.war_looks});
    p.war_measure = m;
    p.war_next_look = now() + kLookSpacing;
    return p.war_looks >= kLooksToGiveUp ? "no progress" : nullptr;
}

// Conquerors plan wars at every level, expanders from level 2, the others
// from level 3; none in debt, none before the towns are grown and supplied,
// none within half an hour of the last war and none in a scenario's peace.
bool Engine::war_allowed(const AiPlayer& p, bool debt) const {
    const std::uint8_t level = game_level();
    if (p.character == Character::conqueror) {
        if (debt) return false;
    } else {
        const bool level_allows =
            level >= kTraderWarLevel || (level == kExpanderWarLevel && p.character == Character::expander);
        if (debt || !level_allows) return false;
    }
    if (p.top_stage < kWarStage || !war_supplied(p)) return false;
    if (recent(p.war_ended, now(), kPauseAfterWar)) return false;
    return !player_of(p.player).scenario_peace;
}

// The rival the player is strongest against; at level 0 no person.
std::uint8_t Engine::war_candidate(const AiPlayer& p) const {
    const std::uint64_t s = strength(p.player);
    const bool spare_people = game_level() == 0;
    std::uint8_t best = kNoPlayer;
    std::uint64_t best_ratio = 0;
    for (std::size_t j = 0; j < p.stances.size() && j < world.players.size(); ++j) {
        if (p.stances[j] != Stance::rival) continue;
        if (spare_people && world.players[j].kind == PlayerKind::human) continue;
        const auto id = static_cast<std::uint8_t>(j);
        const std::uint64_t ratio = s * 1000 / std::max<std::uint64_t>(1, threat_of(id));
        if (best == kNoPlayer || ratio > best_ratio) {
            best = id;
            best_ratio = ratio;
        }
    }
    return best;
}

// Enough soldiers and gold: war, when the upkeep allows it. Else arming for
// it, when the upkeep of the soldiers it needs would be borne.
void Engine::declare_or_arm(AiPlayer& p, std::uint8_t target) {
    const Balance& balance = world.balance;
    std::uint64_t soldiers = 0;
    for (const std::uint32_t n : army_counts(p.player)) soldiers += n;
    const bool upkeep = pays_upkeep(world, player_of(p.player));
    if (soldiers >= balance.war_units() && player_of(p.player).gold >= std::int64_t{balance.war_money()}) {
        if (upkeep && (civil_income(p) < 0 || military_cost(p) > arming_budget(p))) return;
        log(p, "declares war on player %u (war plan, %u soldiers, strength %u against %u)", unsigned{target},
            held32(soldiers), strength(p.player), threat_of(target));
        start_war(p, target);
        return;
    }
    const std::uint64_t wanted = std::max<std::uint64_t>(balance.war_units(), soldiers);
    p.arming = !upkeep || std::uint64_t{unit_upkeep_estimate(p)} * wanted <=
                              static_cast<std::uint64_t>(std::max(arming_budget(p), 0));
}

// --- alliances ------------------------------------------------------------------

void Engine::alliances(AiPlayer& p, std::uint64_t until_next, bool debt) {
    review_alliances(p);
    stand_by_allies(p, until_next, debt);
}

// A seat that plays, of a person or a computer, of the settlers.
bool Engine::counts_for_alliances(const AiPlayer& p, std::uint8_t other) const {
    if (other == p.player || other >= world.players.size()) return false;
    const Player& player = world.players[other];
    return player.state == PlayerState::active && player.kind <= PlayerKind::computer &&
           faction_of(player).behaviour == FactionBehaviour::settlers;
}

void Engine::review_alliances(AiPlayer& p) {
    const std::size_t n = std::min<std::size_t>(world.players.size(), World::kMaxSeats + 1);
    std::uint32_t allies = 0;
    for (std::size_t j = 0; j < n; ++j) {
        allies += world.diplomacy.allied(p.player, static_cast<std::uint8_t>(j)) ? 1 : 0;
    }
    for (std::size_t j = 0; j < n; ++j) {
        const auto id = static_cast<std::uint8_t>(j);
        if (!counts_for_alliances(p, id)) continue;
        const std::int32_t mood = world.diplomacy.mood(world, p.player, id, 0, now());
        const Relation& r = std::as_const(world.diplomacy).relation(p.player, id);
        const bool target = id == p.war_target;
        switch (r.alliance) {
            case treaty_none:
                if (allies < kMostAllies && stance_of(p, id) == Stance::friendly && mood >= kAllianceMood &&
                    r.peace == treaty_in_force && !target) {
                    log(p, "offers an alliance to player %u (mood %d)", unsigned{id}, mood);
                    act(p, id, DiplomacyAction::offer_alliance);
                }
                break;
            case treaty_offered:
                if (mood <= kWithdrawMood) act(p, id, DiplomacyAction::end_alliance);
                break;
            case treaty_received:
                if (allies < kMostAllies && mood >= kAcceptMood && !target) {
                    log(p, "accepts an alliance with player %u (mood %d)", unsigned{id}, mood);
                    act(p, id, DiplomacyAction::accept_alliance);
                    ++allies;
                }
                break;
            case treaty_in_force:
                if (mood < kBreakMood || target) {
                    // The events are spelled out for the log line alone.
                    log(p, "ends the alliance with player %u (mood %d, damage %u, tribute %u, events %s)",
                        unsigned{id}, mood, r.damage, r.tribute,
                        logging() ? event_text(p.player, id).c_str() : "");
                    act(p, id, DiplomacyAction::end_alliance);
                    if (allies > 0) --allies;
                }
                break;
            default:
                break;
        }
    }
}

bool Engine::war_begun(std::uint8_t a, std::uint8_t b, std::uint64_t limit) const {
    const std::uint64_t t = now();
    for (const DiplomacyEvent& e : world.diplomacy.events(a)) {
        if (e.type == static_cast<std::uint8_t>(DiplomacyEventType::war_declared) && e.partner == b &&
            e.time <= t && t - e.time < limit) {
            return true;
        }
    }
    return false;
}

// Asks its allies for help against whoever attacked it lately, and joins an
// ally's new war when it is at peace itself and neither poor nor war-weary.
void Engine::stand_by_allies(AiPlayer& p, std::uint64_t window, bool debt) {
    const bool calm = debt || recent(p.war_ended, now(), kPauseAfterWar);
    const std::size_t n = std::min<std::size_t>(world.players.size(), World::kMaxSeats + 1);
    const Diplomacy& d = world.diplomacy;
    for (std::size_t k = 0; k < n; ++k) {
        const auto ally = static_cast<std::uint8_t>(k);
        if (!d.allied(p.player, ally)) continue;
        for (std::size_t g = 0; g < n; ++g) {
            const auto enemy = static_cast<std::uint8_t>(g);
            if (enemy == ally || !counts_for_alliances(p, enemy)) continue;
            const std::uint8_t peace = d.relation(p.player, enemy).peace;
            if (peace == treaty_none && war_begun(p.player, enemy, window)) {
                log(p, "asks its ally %u for help against player %u", unsigned{ally}, unsigned{enemy});
                act(p, ally, DiplomacyAction::ask_for_help, enemy);
            }
            if (p.war_target == kNoPlayer && !calm && !d.allied(p.player, enemy) && peace != treaty_none &&
                d.relation(ally, enemy).peace == treaty_none && war_begun(ally, enemy, kPauseAfterWar) &&
                war_supplied(p)) {
                log(p, "joins its ally %u in the war on player %u", unsigned{ally}, unsigned{enemy});
                start_war(p, enemy);
            }
        }
    }
}

std::string Engine::event_text(std::uint8_t a, std::uint8_t b) const {
    std::string text;
    const std::uint64_t t = now();
    for (const DiplomacyEvent& e : world.diplomacy.events(a)) {
        if (e.type == 0 || e.partner != b) continue;
        const std::uint64_t age = e.time > t ? 0 : t - e.time;
        if (!text.empty()) text += ' ';
        text += std::to_string(e.type) + ':' +
                std::to_string(diplomacy_event_value(static_cast<DiplomacyEventType>(e.type), age));
    }
    return text.empty() ? "none" : text;
}

// --- giving up a city -----------------------------------------------------------

void Engine::restructure(AiPlayer& p) {
    if (classic() || p.pirate || !may_give_up(p)) return;
    const std::int32_t net = net_income(p);
    const std::optional<CityLoss> taken = costliest_city(p, net);
    if (!taken) return;
    CityPlan& plan = p.plans[taken->plan];
    plan.flags |= kAbandonBit;
    p.left_islands.emplace_back(plan.island, now());
    log(p, "in debt (gold %d, income %d): gives up city %u/%u, which costs %lld a minute",
        player_of(p.player).gold, net, unsigned{plan.island}, unsigned{plan.number},
        static_cast<long long>(-taken->diff));
}

// Deep in debt and losing money, and not giving up a city already.
bool Engine::may_give_up(const AiPlayer& p) const {
    if (player_of(p.player).gold >= kGiveUpDebt || net_income(p) >= 0) return false;
    const std::uint64_t t = now();
    const bool left_lately = std::any_of(p.left_islands.begin(), p.left_islands.end(), [&](const auto& left) {
        return recent(left.second, t, kRecentGivingUp);
    });
    if (left_lately) return false;
    return std::none_of(p.plans.begin(), p.plans.end(),
                        [](const CityPlan& plan) { return (plan.flags & kAbandonBit) != 0; });
}

// The plan of the city that loses most, by at least a quarter of the
// player's loss (and 50), leaving out the home city and the largest city
// and a city another city needs; none when there is no such city.
std::optional<Engine::CityLoss> Engine::costliest_city(const AiPlayer& p, std::int32_t net) {
    const City* home = home_city(p);
    const City* largest = nullptr;
    std::uint32_t most = 0;
    for (const City& city : world.cities) {
        if (city.owner != p.player) continue;
        const std::uint32_t people = population(city, 0);
        if (largest == nullptr || people > most) {
            largest = &city;
            most = people;
        }
    }
    const std::int64_t limit = -std::max<std::int64_t>(-std::int64_t{net} / 4, kLeastLoss);
    std::optional<CityLoss> taken;
    std::int64_t best = 0;
    for (std::size_t i = 0; i < p.plans.size(); ++i) {
        const City* city = world.city(p.plans[i].island, p.plans[i].number);
        if (city == nullptr || city->owner != p.player || city == home || city == largest) continue;
        const std::int64_t diff =
            std::int64_t{tax_income(*city, buildings)} - running_cost(world, buildings, *city);
        if (diff > limit || diff >= best || needed_elsewhere(p, *city)) continue;
        taken = CityLoss{i, diff};
        best = diff;
    }
    return taken;
}

// Another inhabited city of the player falls short of a ware its residents
// need (or of food) that this city makes.
bool Engine::needed_elsewhere(const AiPlayer& p, const City& city) const {
    const std::uint8_t food = buildings.food_ware;
    const auto short_of = [&](const City& other, std::uint8_t ware) {
        return supply(other, ware) < demand(other, ware) && supply(city, ware) != 0;
    };
    for (const City& other : world.cities) {
        if (other.owner != p.player || &other == &city || population(other, 0) == 0) continue;
        if (short_of(other, food)) return true;
        const std::size_t classes = std::min(buildings.classes.size(), other.residents.size());
        for (std::size_t k = 0; k < classes; ++k) {
            if (other.residents[k] == 0) continue;
            for (const assets::ResidentClass::Need& need : buildings.classes[k].needs) {
                if (short_of(other, need.ware)) return true;
            }
        }
    }
    return false;
}

}  // namespace tavro::sim::ai
