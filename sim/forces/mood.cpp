// How one player thinks of another: remembered events, damage, closeness on
// land, the player's own character and what the other traded and paid.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "sim/forces/diplomacy.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// The penalty of the own-size rule by how far the own residents fall short of
// their target (index: residents × 128 / target).
constexpr std::array<std::uint8_t, 129> kOwnSizePenalty = {
    170, 169, 168, 168, 167, 166, 166, 165, 165, 164, 163, 163, 162, 161, 161, 160, 160, 159, 158,
    158, 157, 156, 156, 155, 155, 154, 153, 153, 152, 151, 151, 150, 150, 149, 148, 148, 147, 146,
    146, 145, 145, 144, 143, 143, 142, 141, 141, 140, 140, 139, 138, 138, 137, 136, 136, 135, 135,
    134, 133, 133, 132, 131, 131, 130, 130, 128, 127, 126, 124, 123, 122, 120, 119, 118, 116, 115,
    114, 112, 111, 110, 109, 107, 106, 105, 103, 102, 101, 99,  98,  97,  95,  94,  93,  91,  90,
    89,  88,  86,  85,  84,  82,  81,  80,  76,  73,  70,  67,  64,  61,  58,  55,  52,  49,  46,
    43,  40,  36,  33,  30,  27,  24,  21,  18,  15,  12,  9,   6,   3,   0};

// The penalty of the development rules by how many levels a development lies
// off its mark.
constexpr std::array<std::uint8_t, 129> kDevelopmentPenalty = {
    0,   2,   5,   8,   11,  13,  16,  19,  22,  25,  27,  30,  33,  36,  39,  41,  44,  47,  50,
    53,  55,  58,  61,  64,  67,  70,  73,  77,  80,  84,  87,  91,  94,  98,  101, 105, 108, 112,
    115, 119, 122, 126, 130, 130, 130, 131, 131, 132, 132, 133, 133, 134, 134, 135, 135, 136, 136,
    136, 137, 137, 138, 138, 139, 139, 140, 140, 141, 141, 142, 142, 143, 143, 143, 144, 144, 145,
    145, 146, 146, 147, 147, 148, 148, 149, 149, 149, 150, 150, 151, 151, 152, 152, 153, 153, 154,
    154, 155, 155, 156, 156, 156, 157, 157, 158, 158, 159, 159, 160, 160, 161, 161, 162, 162, 163,
    163, 163, 164, 164, 165, 165, 166, 166, 167, 167, 168, 168, 169, 169, 170};

// The multiplier of trade and tribute by the size of both players' towns:
// (size step, multiplier) knots.
struct SizeKnot {
    // Position on the scale of size_multiplier: the weighted residents of both towns divided by
    // 16384.
    std::int64_t step = 0;
    std::int64_t multiplier = 0;
};
// Steps must rise strictly, because size_multiplier divides by the gap between neighbouring knots.
// The last step equals the cap of 127 applied there.
constexpr std::array<SizeKnot, 9> kSizeKnots = {
    {{0, 254}, {1, 213}, {4, 128}, {8, 96}, {12, 64}, {20, 51}, {40, 38}, {70, 25}, {127, 12}}};

// Bits of one byte per island in land_penalty. The other three bits are set only on islands where
// kIslandOfA already stands.
constexpr std::uint8_t kIslandOfA = 1;
constexpr std::uint8_t kIslandOfB = 2;
constexpr std::uint8_t kUnitsOfA = 4;
constexpr std::uint8_t kUnitsOfB = 8;
// An island is small when its size class lies strictly below this.
constexpr std::uint16_t kSmallIsland = 4;

// The two players' towns over all cities.
struct TownFigures {
    // Only a's cities are counted, since the land rule asks how few towns a has. Residents are
    // summed over all cities, while development is the highest of any single city.
    std::uint64_t cities_a = 0;
    std::uint64_t residents_a = 0;
    std::uint64_t residents_b = 0;
    std::uint32_t development_a = 0;
    std::uint32_t development_b = 0;
};

// The sum is 64 bits wide so that adding the 32-bit groups cannot wrap.
std::uint64_t residents_of(const City& city) {
    std::uint64_t sum = 0;
    for (const std::uint32_t count : city.residents) sum += count;
    return sum;
}

// Reads a's own list and keeps the entries about b, so what b remembers of a plays no part.
// Entries of type 0 are skipped.
std::int32_t event_sum(const Diplomacy& d, std::uint8_t a, std::uint8_t b, std::uint64_t now) {
    std::int32_t sum = 0;
    for (const DiplomacyEvent& e : d.events(a)) {
        if (e.type != 0 && e.partner == b) {
            // An event stamped later than now counts as age zero; the unsigned subtraction would
            // otherwise wrap to a huge age.
            sum += diplomacy_event_value(static_cast<DiplomacyEventType>(e.type),
                                         e.time <= now ? now - e.time : 0);
        }
    }
    return sum;
}

// Every 4 full points of damage cost one point of mood, up to 100: damage 399 gives 99, and 400 or
// more gives 100.
std::int32_t damage_penalty(const Relation& r) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(r.damage / 4, 100));
}

// The two owner tests are independent, so with a equal to b each city feeds both sides.
TownFigures town_figures(const World& world, std::uint8_t a, std::uint8_t b) {
    TownFigures t;
    for (const City& city : world.cities) {
        if (city.owner == a) {
            ++t.cities_a;
            t.residents_a += residents_of(city);
            t.development_a = std::max(t.development_a, city_development(city));
        }
        if (city.owner == b) {
            t.residents_b += residents_of(city);
            t.development_b = std::max(t.development_b, city_development(city));
        }
    }
    return t;
}

// Computer players and the pirates mind neighbours on small islands and
// foreign land units beside their towns.
std::int32_t land_penalty(const World& world, const Diplomacy& d, std::uint8_t a, std::uint8_t b,
                          const TownFigures& towns) {
    const bool computer = a < world.players.size() && world.players[a].kind == PlayerKind::computer;
    if (!computer && world.behaviour_of_player(a) != FactionBehaviour::pirates) {
        return 0;
    }
    // The buffer belongs to the Diplomacy object and is reused between calls, even through a const
    // reference. The assign wipes the marks of the previous call, and two calls on one object must
    // not overlap.
    std::vector<std::uint8_t>& marks = d.island_marks;
    marks.assign(world.islands.size(), 0);
    for (const City& city : world.cities) {
        if (city.owner == a && city.island < marks.size()) marks[city.island] |= kIslandOfA;
    }
    // Without a city of a no island is marked, so both passes would find nothing.
    if (towns.cities_a != 0) {
        for (const City& city : world.cities) {
            // A non-zero mark means a has a city here, which is why a's cities must be marked in a
            // full pass before b's cities and the units are looked at.
            if (city.owner == b && city.island < marks.size() && marks[city.island] != 0) {
                marks[city.island] |= kIslandOfB;
            }
        }
        for (const Soldier& unit : world.soldiers) {
            if (unit.island >= marks.size() || marks[unit.island] == 0) continue;
            if (unit.owner == b) marks[unit.island] |= kUnitsOfB;
            if (unit.owner == a) marks[unit.island] |= kUnitsOfA;
        }
    }
    // Only an alliance in force lifts the two land rules. The relation of a player to itself is
    // not asked for.
    const bool allied = a != b && std::as_const(d).relation(a, b).alliance == treaty_in_force;
    std::int32_t contact = 0;
    std::int32_t units = 0;
    for (const City& city : world.cities) {
        if (city.owner != a || city.island >= marks.size()) continue;
        const std::uint8_t m = marks[city.island];
        // Sharing a small island counts only while a has fewer than three cities or this city is
        // empty. It costs a flat 200, however many cities qualify.
        if ((m & kIslandOfB) != 0 && world.islands[city.island].size_class < kSmallIsland && !allied &&
            (towns.cities_a < 3 || residents_of(city) == 0)) {
            contact = 200;
        }
        // Foreign units cost 60 where b also has a city and a has units of its own, otherwise 200.
        // The worst city decides, so contact and units together reach at most 400.
        if ((m & kUnitsOfB) != 0 && !allied) {
            const bool both = (m & kIslandOfB) != 0 && (m & kUnitsOfA) != 0;
            units = std::max(units, both ? 60 : 200);
        }
    }
    return contact + units;
}

// The rules of a's character; toward computer players only the own
// development counts.
std::int32_t character_penalty(const World& world, std::uint8_t a, std::uint8_t b, const TownFigures& towns) {
    if (a >= world.players.size()) {
        return 0;
    }
    const Player& player = world.players[a];
    const std::uint32_t bits = player.character();
    // A partner without an entry in the player list is treated as human.
    const bool human = b >= world.players.size() || world.players[b].kind == PlayerKind::human;
    std::int32_t penalty = 0;
    // Exceeding the limit by one resident costs the full 170; there is no scale here.
    if ((bits & Player::kPartnerSizeRule) != 0 && human && towns.residents_b > player.partner_size_limit()) {
        penalty += 170;
    }
    // The non-zero target guards the division, and residents at or below the target keep the index
    // within 0 to 128. With 200 residents of a target of 400 the index is 64 and the penalty 130;
    // on target it is 0.
    if ((bits & Player::kOwnSizeRule) != 0 && human && player.own_size_target() != 0 &&
        towns.residents_a <= player.own_size_target()) {
        penalty += kOwnSizePenalty[towns.residents_a * 128 / player.own_size_target()];
    }
    // Ten levels above the limit cost 27. Gaps beyond 128 levels use the last entry, 170.
    if ((bits & Player::kPartnerDevelopmentRule) != 0 && human &&
        towns.development_b > player.partner_development_limit()) {
        penalty += kDevelopmentPenalty[std::min<std::uint32_t>(
            towns.development_b - player.partner_development_limit(), 128)];
    }
    // This rule has no test for a human partner, and it measures how far a lags behind its target.
    if ((bits & Player::kOwnDevelopmentRule) != 0 && player.own_development_target() > towns.development_a) {
        penalty += kDevelopmentPenalty[std::min<std::uint32_t>(
            player.own_development_target() - towns.development_a, 128)];
    }
    return penalty;
}

// Trade and tribute weigh less between large towns.
std::int64_t size_multiplier(const TownFigures& towns) {
    // The partner's residents weigh about one and a half times as much as a's own. With 1000
    // residents each the weight is 127000, which is step 7.
    const std::uint64_t weight = towns.residents_b * 76 + towns.residents_a * 51;
    if (weight < 16384) {
        return kSizeKnots.front().multiplier;
    }
    const auto step = static_cast<std::int64_t>(std::min<std::uint64_t>(weight / 16384, 127));
    for (std::size_t k = 1; k < kSizeKnots.size(); ++k) {
        const SizeKnot& from = kSizeKnots[k - 1];
        const SizeKnot& to = kSizeKnots[k];
        // Linear between two knots, in whole numbers: step 7 lies between (4, 128) and (8, 96),
        // giving 128 + 3 × -32 / 4 = 104.
        if (step <= to.step) {
            return from.multiplier +
                   (step - from.step) * (to.multiplier - from.multiplier) / (to.step - from.step);
        }
    }
    return kSizeKnots.back().multiplier;
}

// Multiplying before dividing keeps small amounts from vanishing. At multiplier 254, 1000 traded
// gives 62; at multiplier 12 it gives 2.
std::int32_t trade_bonus(std::int64_t multiplier, const Relation& r) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(multiplier * r.traded / 4096, 70));
}

// The offer is added to the tribute already paid, so a caller can learn the mood a payment would
// bring before it is made. The sum is taken in 64 bits so it cannot wrap.
std::int32_t tribute_bonus(std::int64_t multiplier, const Relation& r, std::uint32_t offered) {
    const auto paid = static_cast<std::int64_t>(std::uint64_t{offered} + r.tribute);
    return static_cast<std::int32_t>(std::min<std::int64_t>(multiplier * paid / 4096, 110));
}

}  // namespace

// The result is a's view of b and may differ from b's view of a. Trade and tribute together add at
// most 180, while land can take 400 and character 680.
std::int32_t Diplomacy::mood(const World& world, std::uint8_t a, std::uint8_t b, std::uint32_t offered,
                             std::uint64_t now) const {
    // Ids outside the relation table give a neutral 0. An id that passes may still have no entry
    // in world.players, so the helpers check that themselves.
    if (a >= player_count || b >= player_count) {
        return 0;
    }
    const Relation& r = relation(a, b);
    const std::int32_t events = event_sum(*this, a, b, now);
    const std::int32_t damage = damage_penalty(r);
    const TownFigures towns = town_figures(world, a, b);
    const std::int32_t land = land_penalty(world, *this, a, b, towns);
    const std::int32_t character = character_penalty(world, a, b, towns);
    const std::int64_t multiplier = size_multiplier(towns);
    return events - damage - land - character + trade_bonus(multiplier, r) +
           tribute_bonus(multiplier, r, offered);
}

}  // namespace tavro::sim
