/*
 * Keeps what each player holds towards each other player in one square table, where row a, column
 * b is a's side of the pair. The treaty setters act for a: they check the request, then write both
 * mirrored cells, queue notices for b and record in b's event list what b should remember. Events
 * fade along fixed curves of their age, and when a list is full the one worth least gives way to
 * the next. Damage and trade counters grow up to a cap and shrink by a small fraction at each
 * decay. Reset or resize must have set the player count first, since ids beyond it read defaults
 * and their writes are dropped.
 */
#include "sim/forces/diplomacy.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "halvkit/core/untraced.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

std::uint8_t default_peace(FactionBehaviour a, FactionBehaviour b) {
    using B = FactionBehaviour;
    // The order of the tests decides mixed pairs: neutral comes first, so neutral and pirates are
    // at peace although pirates are otherwise at peace only with free traders. Two different
    // pirate players start without peace.
    if (a == B::neutral || b == B::neutral) {
        return (a == B::settlers || b == B::settlers) ? treaty_none : treaty_in_force;
    }
    if (a == B::pirates || b == B::pirates) {
        return (a == B::free_trader || b == B::free_trader) ? treaty_in_force : treaty_none;
    }
    return treaty_in_force;
}

std::uint8_t default_trade(FactionBehaviour a, FactionBehaviour b) {
    using B = FactionBehaviour;
    // Unlike peace, the result depends on the order of the arguments: settlers towards pirates
    // gives a treaty in force, pirates towards settlers gives none.
    switch (a) {
        case B::settlers:
            return (b == B::free_trader || b == B::pirates || b == B::natives) ? treaty_in_force
                                                                               : treaty_none;
        case B::free_trader:
        case B::natives:
            return b == B::settlers ? treaty_in_force : treaty_none;
        default:
            return treaty_none;
    }
}

}  // namespace

void Diplomacy::resize(std::uint64_t count) {
    if (count == player_count) {
        return;
    }
    // Cells must be copied one by one because the row length changes: growing from 2 to 3 players
    // moves cell (1, 0) from index 2 to index 3. New pairs get a default relation, and players
    // beyond a smaller count are dropped.
    std::vector<Relation> next(count * count);
    const std::uint64_t keep = std::min(count, player_count);
    for (std::uint64_t a = 0; a < keep; ++a) {
        for (std::uint64_t b = 0; b < keep; ++b) {
            next[a * count + b] = relations[a * player_count + b];
        }
    }
    relations = std::move(next);
    event_lists.resize(count, DiplomacyEvents{});
    last_attacker.resize(count, 255);
    player_link.resize(count, 255);
    // Set last, as the copy above still needs the old count to find its cells.
    player_count = count;
}

void Diplomacy::reset(const std::vector<Player>& players, const std::vector<Faction>& factions) {
    // With the count at 0, the resize below cannot return early for an unchanged number of
    // players, and it copies nothing from the lists just cleared.
    player_count = 0;
    relations.clear();
    event_lists.clear();
    last_attacker.clear();
    player_link.clear();
    resize(players.size());
    for (std::uint64_t i = 0; i < player_count; ++i) {
        const FactionBehaviour fi = behaviour_of(factions, players[i].faction);
        for (std::uint64_t j = 0; j < player_count; ++j) {
            const FactionBehaviour fj = behaviour_of(factions, players[j].faction);
            Relation& r = relations[i * player_count + j];
            if (i == j) {
                r.peace = treaty_in_force;
                r.trade = (fi == FactionBehaviour::pirates || fi == FactionBehaviour::neutral)
                              ? treaty_in_force
                              : treaty_none;
            } else {
                r.peace = default_peace(fi, fj);
                r.trade = default_trade(fi, fj);
            }
        }
    }
}

const Relation& Diplomacy::relation(std::uint8_t a, std::uint8_t b) const {
    static const Relation kDefault;
    // Unknown ids, such as 255 for no player, share one default relation, so callers can read
    // without checking first.
    if (a >= player_count || b >= player_count) {
        return kDefault;
    }
    return relations[a * player_count + b];
}

bool Diplomacy::hostile(std::uint8_t player, std::uint8_t other) const {
    if (player == other || player >= player_count || other >= player_count) {
        return false;
    }
    // Everything short of a treaty in force is hostile, so a peace that is only offered or
    // received does not stop the fighting.
    return relations[player * player_count + other].peace != treaty_in_force;
}

// The rule of `hostile` written out, as a call per pair would be traced;
// its loops run alike for any relations of that many players, so they go
// untraced.
HALVKIT_UNTRACED void Diplomacy::hostility(std::size_t n, std::vector<std::uint8_t>& table) const {
    table.resize(n * n);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            const auto pa = static_cast<std::uint8_t>(a);
            const auto pb = static_cast<std::uint8_t>(b);
            const bool in_table = pa != pb && pa < player_count && pb < player_count;
            // The output has rows of n, the relations rows of player_count, and the two may
            // differ; pairs outside the table of players, and a player with itself, get 0.
            table[a * n + b] = in_table && relations[pa * player_count + pb].peace != treaty_in_force ? 1 : 0;
        }
    }
}

bool Diplomacy::may_trade(std::uint8_t player, std::uint8_t other) const {
    if (player == other) return true;
    if (player >= player_count || other >= player_count) return false;
    return relations[player * player_count + other].trade == treaty_in_force;
}

bool Diplomacy::allied(std::uint8_t player, std::uint8_t other) const {
    if (player == other || player >= player_count || other >= player_count) {
        return false;
    }
    return relations[player * player_count + other].alliance == treaty_in_force;
}

Relation& Diplomacy::relation(std::uint8_t a, std::uint8_t b) {
    if (a >= player_count || b >= player_count) {
        // Wiped on each such call, so writes for unknown players are lost and never show up in a
        // later read. Two references obtained this way are the same object.
        spare = Relation{};
        return spare;
    }
    return relations[a * player_count + b];
}

const DiplomacyEvents& Diplomacy::events(std::uint8_t player) const {
    static const DiplomacyEvents kEmpty{};
    return player < event_lists.size() ? event_lists[player] : kEmpty;
}

void Diplomacy::set_events(std::uint8_t player, const DiplomacyEvents& events) {
    if (player < event_lists.size()) {
        event_lists[player] = events;
    }
}

// --- treaties ---------------------------------------------------------------------

namespace {

using Kind = DiplomacyNotice::Kind;

DiplomacyNotice notice(Kind kind, std::uint8_t to, std::uint8_t from) {
    // The receiver comes before the sender, which is why the treaty functions, acting for a, pass
    // b first.
    return DiplomacyNotice{kind, to, from, 0, 0, kNoPlayer};
}

bool settler(FactionBehaviour behaviour) {
    return behaviour == FactionBehaviour::settlers;
}

// The checks every treaty change makes first: two different players of the
// table, a state that may be asked for (never "received", nothing above "in
// force") and differs from the present one.
bool may_change(std::uint64_t count, std::uint8_t a, std::uint8_t b, std::uint8_t treaty,
                std::uint8_t current) {
    // Since the present state is refused, a request for none that gets through always ends
    // something: a treaty, an offer made or an offer received.
    return a != b && a < count && b < count && treaty != treaty_received && treaty <= treaty_in_force &&
           treaty != current;
}

// a offers b a treaty: b is told and remembers it, and the offer shows on
// both sides.
void offer(Diplomacy& d, std::uint8_t Relation::*treaty, Kind kind, DiplomacyEventType event, std::uint8_t a,
           std::uint8_t b, std::uint64_t now) {
    d.notices.push(notice(kind, b, a));
    d.add_event(b, a, event, now);
    // If b had already made an offer, this turns it round: a becomes the side that offered and b
    // the side that received.
    d.relation(a, b).*treaty = treaty_offered;
    d.relation(b, a).*treaty = treaty_received;
}

// Ending peace: a trade treaty (or an offer received) ends with it unless the
// pirates are a side, an alliance ends, and unless a merely withdrew its own
// offer, b remembers the declaration and the time it was declared upon.
void declare_war(Diplomacy& d, FactionBehaviour fa, FactionBehaviour fb, std::uint8_t a, std::uint8_t b,
                 std::uint64_t now) {
    Relation& p = d.relation(a, b);
    Relation& q = d.relation(b, a);
    const std::uint8_t old = p.peace;
    // Only a's cell is tested. An offer that a itself made is not among these states, so it stays
    // open through the war.
    if (fa != FactionBehaviour::pirates && fb != FactionBehaviour::pirates &&
        (p.trade == treaty_received || p.trade == treaty_in_force)) {
        p.trade = q.trade = treaty_none;
        // The notice depends on a being settlers, but b remembers the ended trade whoever a is.
        if (settler(fa)) {
            d.notices.push(notice(Kind::trade_ended, b, a));
        }
        d.add_event(b, a, DiplomacyEventType::trade_ended, now);
    }
    if (settler(fa) && old == treaty_in_force) {
        d.notices.push(notice(Kind::peace_ended, b, a));
    }
    if (p.alliance == treaty_in_force) {
        d.notices.push(notice(Kind::alliance_ended, b, a));
    }
    p.alliance = q.alliance = treaty_none;
    // The old state cannot be none here, so this covers both breaking a peace and turning down b's
    // offer; the latter also counts as a declaration of war.
    if (old != treaty_offered) {
        d.add_event(b, a, DiplomacyEventType::war_declared, now);
        // The time is kept in b's relation to itself, one value for all enemies, so a later
        // declaration by another player overwrites it.
        d.relation(b, b).war_time = now;
    }
    p.peace = q.peace = treaty_none;
}

}  // namespace

bool Diplomacy::set_peace(const World& world, std::uint8_t a, std::uint8_t b, std::uint8_t treaty,
                          std::uint64_t now) {
    // Reads through the const overload, which leaves the spare relation alone when an id is
    // unknown. The ids are checked here before anything below uses them.
    if (!may_change(player_count, a, b, treaty, std::as_const(*this).relation(a, b).peace)) {
        return false;
    }
    const FactionBehaviour fa = world.behaviour_of_player(a);
    const FactionBehaviour fb = world.behaviour_of_player(b);
    if (fa == FactionBehaviour::neutral || fb == FactionBehaviour::neutral) {
        return false;
    }
    Relation& p = relation(a, b);
    Relation& q = relation(b, a);
    if (treaty == treaty_in_force) {
        if (settler(fa)) {
            notices.push(notice(Kind::peace_signed, b, a));
        } else if (fa != FactionBehaviour::pirates) {
            // Players other than settlers and pirates bring trade along with peace, on both sides
            // and without a trade notice.
            p.trade = q.trade = treaty_in_force;
        }
        p.peace = q.peace = treaty_in_force;
    } else if (treaty == treaty_offered) {
        offer(*this, &Relation::peace, Kind::peace_offered, DiplomacyEventType::peace_offered, a, b, now);
    } else {
        declare_war(*this, fa, fb, a, b, now);
    }
    return true;
}

bool Diplomacy::set_trade(const World& world, std::uint8_t a, std::uint8_t b, std::uint8_t treaty,
                          std::uint64_t now) {
    if (!may_change(player_count, a, b, treaty, std::as_const(*this).relation(a, b).trade) ||
        world.behaviour_of_player(a) == FactionBehaviour::neutral ||
        world.behaviour_of_player(b) == FactionBehaviour::neutral) {
        return false;
    }
    Relation& p = relation(a, b);
    Relation& q = relation(b, a);
    if (treaty == treaty_in_force) {
        notices.push(notice(Kind::trade_signed, b, a));
        p.trade = q.trade = treaty_in_force;
    } else if (treaty == treaty_offered) {
        offer(*this, &Relation::trade, Kind::trade_offered, DiplomacyEventType::trade_offered, a, b, now);
    } else {
        // Three states can end here. A treaty in force gives a notice and an event, refusing b's
        // offer gives the event alone, and withdrawing a's own offer gives neither.
        if (p.trade == treaty_in_force) {
            notices.push(notice(Kind::trade_ended, b, a));
        }
        if (p.trade != treaty_offered) {
            add_event(b, a, DiplomacyEventType::trade_ended, now);
        }
        p.trade = q.trade = treaty_none;
    }
    return true;
}

bool Diplomacy::set_alliance(const World& world, std::uint8_t a, std::uint8_t b, std::uint8_t treaty,
                             std::uint64_t now) {
    if (!may_change(player_count, a, b, treaty, std::as_const(*this).relation(a, b).alliance) ||
        !settler(world.behaviour_of_player(a)) || !settler(world.behaviour_of_player(b))) {
        return false;
    }
    Relation& p = relation(a, b);
    Relation& q = relation(b, a);
    // Offering or signing needs peace on both sides; a request for none skips this test, so an
    // alliance or offer can be dropped at any time.
    if (treaty != treaty_none && (p.peace != treaty_in_force || q.peace != treaty_in_force)) {
        return false;
    }
    if (treaty == treaty_in_force) {
        notices.push(notice(Kind::alliance_signed, b, a));
        p.alliance = q.alliance = treaty_in_force;
    } else if (treaty == treaty_offered) {
        offer(*this, &Relation::alliance, Kind::alliance_offered, DiplomacyEventType::alliance_offered, a, b,
              now);
    } else {
        // Withdrawing or refusing an offer leaves nothing to remember.
        if (p.alliance == treaty_in_force) {
            notices.push(notice(Kind::alliance_ended, b, a));
            add_event(b, a, DiplomacyEventType::alliance_ended, now);
        }
        p.alliance = q.alliance = treaty_none;
    }
    return true;
}

// --- events -----------------------------------------------------------------------

namespace {

struct Knot {
    std::int32_t step = 0;  // the age in steps of 12.8 s
    std::int32_t value = 0;
};

// Per event type, its value at each knot of its age; a type without knots is
// worth nothing.
struct Curve {
    std::array<Knot, 4> knots{};
    std::size_t count = 0;
};

// Indexed by the number of the event type, so the order must follow that enum, and each count must
// match its knots because unused ones are zero-filled. Every curve ends at 0, so an event fades
// out without a jump.
constexpr std::array<Curve, 14> kCurves = {{
    {},
    {{{{0, -30}, {50, -18}, {75, 0}}}, 3},
    {},
    {{{{0, -30}, {75, -18}, {150, -8}, {200, 0}}}, 4},
    {},
    {{{{0, -50}, {50, -25}, {75, 0}}}, 3},
    {{{{0, 12}, {30, 7}, {50, 0}}}, 3},
    {{{{0, 70}, {100, 35}, {250, 0}}}, 3},
    {{{{0, -60}, {80, -30}, {200, 0}}}, 3},
    {{{{0, 25}, {30, 13}, {45, 0}}}, 3},
    {{{{0, -100}, {50, -50}, {70, -10}, {100, 0}}}, 4},
    {{{{0, 40}, {80, 20}, {200, 0}}}, 3},
    {{{{0, 30}, {80, 15}, {200, 0}}}, 3},
    {{{{0, -30}, {80, -15}, {200, 0}}}, 3},
}};

constexpr std::uint64_t kEventStepMs = 12800;

// Repeated events of these types refresh their slot instead of taking another.
bool refreshes(DiplomacyEventType type) {
    // A range test on the enum: a type inserted between these two would be refreshed as well.
    return type >= DiplomacyEventType::plunder_victim && type <= DiplomacyEventType::bribe_paid;
}

// An event dated ahead of `now` counts as new.
std::uint64_t age_of(const DiplomacyEvent& event, std::uint64_t now) {
    return event.time <= now ? now - event.time : 0;
}

// Some events change what a player holds against the partner: plunder
// forgives most of the damage, paid peace or a paid attack cancels a bribe
// against the partner and forgives all damage, and a bribe against the
// partner cancels what the partner paid.
void event_side_effects(Diplomacy& d, std::uint8_t a, std::uint8_t partner, DiplomacyEventType type) {
    const auto forget = [&](DiplomacyEventType first, DiplomacyEventType second) {
        for (DiplomacyEvent& e : d.event_lists[a]) {
            const auto t = static_cast<DiplomacyEventType>(e.type);
            if (e.partner == partner && (t == first || t == second)) {
                // Slots are reset in place and the others do not move, so a list's order says
                // nothing about the age of its events.
                e = DiplomacyEvent{};
            }
        }
    };
    switch (type) {
        case DiplomacyEventType::plunder_victim:
            // Leaves an eighth, rounded down: 800 becomes 100, and anything below 8 becomes 0.
            d.relation(a, partner).damage >>= 3;
            break;
        case DiplomacyEventType::peace_bought:
        case DiplomacyEventType::bribe_paid:
            forget(DiplomacyEventType::bribed_against, DiplomacyEventType::bribed_against);
            d.relation(a, partner).damage = 0;
            break;
        case DiplomacyEventType::bribed_against:
            forget(DiplomacyEventType::peace_bought, DiplomacyEventType::bribe_paid);
            break;
        default:
            break;
    }
}

// The slot a new event takes: the first empty one, else the one worth least
// now (by its distance from 0), the first of equals.
std::size_t free_event_slot(const DiplomacyEvents& list, std::uint64_t now) {
    std::size_t weakest = 0;
    std::int32_t least = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const DiplomacyEvent& e = list[i];
        if (e.type == 0) {
            return i;
        }
        const std::int32_t worth =
            std::abs(diplomacy_event_value(static_cast<DiplomacyEventType>(e.type), age_of(e, now)));
        // The sign is ignored, so a grudge of -30 outlasts a favour of 12, and an event that has
        // faded to 0 goes before either. The strict comparison keeps the first of equals.
        if (worth < least) {
            least = worth;
            weakest = i;
        }
    }
    return weakest;
}

}  // namespace

std::int32_t diplomacy_event_value(DiplomacyEventType type, std::uint64_t age) {
    const auto index = static_cast<std::size_t>(type);
    if (index >= kCurves.size() || kCurves[index].count == 0) {
        return 0;
    }
    const Curve& curve = kCurves[index];
    if (age < kEventStepMs) {
        return curve.knots[0].value;
    }
    // The cap of 255 lies beyond the last knot of every curve, the furthest being 250, so it keeps
    // the cast in range without changing a value.
    const auto s = static_cast<std::int32_t>(std::min<std::uint64_t>(age / kEventStepMs, 255));
    for (std::size_t k = 1; k < curve.count; ++k) {
        const Knot& from = curve.knots[k - 1];
        const Knot& to = curve.knots[k];
        if (s <= to.step) {
            // Straight line between two knots, with the change cut towards zero. For knots (0,
            // -30) and (50, -18), an age of 320000 ms is step 25 and gives -30 + 25 * 12 / 50 =
            // -24; step 4 gives 48 / 50 = 0 and stays at -30.
            return from.value + (s - from.step) * (to.value - from.value) / (to.step - from.step);
        }
    }
    return 0;
}

void Diplomacy::add_event(std::uint8_t a, std::uint8_t partner, DiplomacyEventType type, std::uint64_t now) {
    if (type == DiplomacyEventType::none || a >= player_count) {
        return;
    }
    // Runs before the search for a slot, so the new event can take one freed here, and also runs
    // when the event merely refreshes an old one. An unknown partner is harmless to the table, as
    // its damage is written to the spare relation.
    event_side_effects(*this, a, partner, type);
    DiplomacyEvents& list = event_lists[a];
    if (refreshes(type)) {
        for (DiplomacyEvent& e : list) {
            if (e.type == static_cast<std::uint8_t>(type) && e.partner == partner) {
                e.time = now;
                return;
            }
        }
    }
    list[free_event_slot(list, now)] = DiplomacyEvent{static_cast<std::uint8_t>(type), partner, now};
}

// --- counters ---------------------------------------------------------------------

void Diplomacy::add_damage(std::uint8_t a, std::uint8_t b, std::uint32_t amount) {
    if (a >= player_count || b >= player_count) {
        return;
    }
    std::uint32_t& damage = relation(a, b).damage;
    // Summed in 64 bits so that the total stops at the maximum instead of wrapping round to a
    // small number.
    damage = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{damage} + amount, std::numeric_limits<std::uint32_t>::max()));
}

void Diplomacy::add_trade(std::uint8_t a, std::uint8_t b, std::uint32_t amount) {
    constexpr std::uint64_t kMostTraded = 65535;
    if (a >= player_count || b >= player_count) {
        return;
    }
    std::uint32_t& traded = relation(a, b).traded;
    traded = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{traded} + amount, kMostTraded));
}

void Diplomacy::decay(std::uint8_t player) {
    if (player >= player_count) {
        return;
    }
    // Rounding down takes at least 1 from any value above 0, so 256 becomes 255 and 1 becomes 0,
    // and counters do reach 0. The product needs 64 bits, as large counters times 255 would
    // overflow 32.
    const auto fade = [](std::uint32_t& x) { x = static_cast<std::uint32_t>(std::uint64_t{x} * 255 / 256); };
    for (std::uint64_t b = 0; b < player_count; ++b) {
        // Only the player's own row fades; what others hold against this player waits for their
        // own call.
        Relation& r = relations[player * player_count + b];
        fade(r.tribute);
        fade(r.traded);
        fade(r.damage);
    }
}

std::uint32_t city_development(const City& city) {
    const std::vector<std::uint32_t>& counts = city.residents;
    const std::size_t levels = std::min<std::size_t>(counts.size(), 5);
    std::uint64_t total = 0;
    std::size_t top = 0;
    for (std::size_t level = 0; level < levels; ++level) {
        total += counts[level];
        // Level 0 needs no test because top already starts there; its residents still count in the
        // total.
        if (level != 0 && counts[level] != 0) {
            top = level;
        }
    }
    // An empty city would otherwise divide by zero below.
    if (total == 0) {
        return 0;
    }
    const std::uint64_t share = std::uint64_t{counts[top]} * 32 / total;
    // The level fills the steps of 32 and the share of its residents the rest. Counts of 10, 20,
    // 10 give 2 * 32 + 10 * 32 / 40 = 72. Shares from 21 up become 31, so even a full 32 cannot
    // spill into the next level, and the result is at most 4 * 32 + 31 = 159.
    return static_cast<std::uint32_t>(top * 32 + (share < 21 ? share : 31));
}

}  // namespace tavro::sim
