#include "sim/forces/diplomacy.h"

#include "sim/world/city.h"

namespace tavro::sim {

namespace {

std::uint8_t default_peace(FactionBehaviour a, FactionBehaviour b) {
    using B = FactionBehaviour;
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
    player_count = count;
}

void Diplomacy::reset(const std::vector<Player>& players, const std::vector<Faction>& factions) {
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
    if (a >= player_count || b >= player_count) {
        return kDefault;
    }
    return relations[a * player_count + b];
}

bool Diplomacy::hostile(std::uint8_t player, std::uint8_t other) const {
    if (player == other || player >= player_count || other >= player_count) {
        return false;
    }
    return relations[player * player_count + other].peace != treaty_in_force;
}

bool Diplomacy::may_trade(std::uint8_t player, std::uint8_t other) const {
    if (player == other) return true;
    if (player >= player_count || other >= player_count) return false;
    return relations[player * player_count + other].trade == treaty_in_force;
}

Relation& Diplomacy::relation(std::uint8_t a, std::uint8_t b) {
    if (a >= player_count || b >= player_count) {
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

// Relations keep their values until their decay is written.
void Diplomacy::decay(std::uint8_t) {}

// Treaties, payments and pirate deals are refused until diplomacy orders are
// written.
bool apply_diplomacy(World&, const DiplomacyOrder&) {
    return false;
}

}  // namespace tavro::sim
