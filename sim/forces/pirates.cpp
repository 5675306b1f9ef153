/*
 * Works out what the pirates charge for peace or for turning on another player, and reviews which
 * settler players they are at war or at peace with. Both prices start from a base chosen by the
 * payer's gold and are then shifted by the mood that the world's diplomacy reports. The review
 * holds that same mood against two thresholds. The price functions only read the world, while the
 * review writes treaties and may clear a flag in a player's character.
 */
#include "sim/forces/pirates.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// The pirates' base prices by the paying player's money.
struct PriceBracket {
    std::int32_t up_to = 0;  // the most money of the bracket
    std::uint32_t peace = 0;
    std::uint32_t bribe = 0;
};
constexpr std::array<PriceBracket, 6> kBrackets = {{{4999, 500, 1000},
                                                    {10000, 1000, 1500},
                                                    {20000, 1500, 2000},
                                                    {40000, 2000, 3000},
                                                    {70000, 4000, 4000},
                                                    {std::numeric_limits<std::int32_t>::max(), 6000, 6000}}};

// The bounds are inclusive and rise from row to row, so the first match is the right one: 4999
// takes the first row and 5000 the second. Negative money also lands in the first row.
const PriceBracket& bracket_of(std::int32_t money) {
    for (const PriceBracket& bracket : kBrackets) {
        if (money <= bracket.up_to) return bracket;
    }
    return kBrackets.back();
}

// Below these moods the pirates make war, from the second one on peace.
constexpr std::int32_t kWarMood = 0;
constexpr std::int32_t kPeaceMood = 21;

}  // namespace

std::uint32_t pirate_peace_price(const World& world, std::uint8_t pirates, std::uint8_t payer) {
    if (payer >= world.players.size()) {
        return 0;
    }
    const std::uint32_t base = bracket_of(world.players[payer].gold).peace;
    const std::int32_t m = world.diplomacy.mood(world, pirates, payer, 0, world.time_ms);
    // The factor is a percentage: mood 30 gives 40, mood 70 or more gives 0, mood -20 gives 120,
    // and anything below -60 stays at 160.
    const std::int32_t factor = m >= 0 ? std::max(70 - m, 0) : 100 - std::max(m, -60);
    const std::uint32_t price = base / 100 * static_cast<std::uint32_t>(factor);
    // A small result means no deal: base 500 at mood 55 gives 5 * 15 = 75, which becomes 0.
    return price < 100 ? 0 : price;
}

std::uint32_t pirate_bribe_price(const World& world, std::uint8_t pirates, std::uint8_t payer,
                                 std::uint8_t victim) {
    if (payer >= world.players.size()) {
        return 0;
    }
    const std::uint32_t base = bracket_of(world.players[payer].gold).bribe;
    const std::int32_t of_payer = world.diplomacy.mood(world, pirates, payer, 0, world.time_ms);
    const std::int32_t of_victim = world.diplomacy.mood(world, pirates, victim, 0, world.time_ms);
    if (of_victim <= of_payer) {
        return base;
    }
    // The difference is taken in 64 bits so that two extreme moods cannot overflow. The cap of 100
    // limits the price to twice the base. With base 2000 and moods 10 and 40 the price is 2000 +
    // 20 * 30 = 2600.
    const auto dislike =
        static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t{of_victim} - of_payer, 100));
    return base + base / 100 * dislike;
}

void pirates_reconsider(World& world) {
    const std::uint8_t pirates = world.first_of(FactionBehaviour::pirates);
    if (pirates == kNoPlayer) {
        return;
    }
    Diplomacy& d = world.diplomacy;
    const std::uint64_t now = world.time_ms;
    for (std::size_t i = 0; i < world.players.size() && i < World::kMaxSeats; ++i) {
        const auto player = static_cast<std::uint8_t>(i);
        if (world.behaviour_of_player(player) != FactionBehaviour::settlers) {
            continue;
        }
        Player& p = world.players[i];
        if ((p.character() & Player::kLastingPiratePeace) != 0) {
            const bool known = pirates < d.player_count && player < d.player_count;
            // Once the treaty has ended the flag is cleared, and the mood decides in the same
            // pass.
            if (!known || std::as_const(d).relation(pirates, player).peace == treaty_in_force) {
                continue;
            }
            p.set_character(p.character() & ~Player::kLastingPiratePeace);
        }
        const std::int32_t m = d.mood(world, pirates, player, 0, now);
        // Moods from 1 to 20 leave the treaty as it is, so a small swing does not flip it back and
        // forth.
        if (m <= kWarMood) {
            d.set_peace(world, pirates, player, treaty_none, now);
        } else if (m >= kPeaceMood) {
            d.set_peace(world, pirates, player, treaty_in_force, now);
        }
    }
}

}  // namespace tavro::sim
