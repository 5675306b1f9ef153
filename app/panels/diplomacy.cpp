/*
 * Answers questions about a player's treaties from the world's player list and relation table, and
 * keeps no state of its own. partners supplies the candidates; open_offers and enemies filter them
 * by treaty state as seen from the player's side, and wars_text puts the result of enemies into
 * words. strip_slot stands apart: it is pure arithmetic that places the partner slots in centred
 * rows.
 */
#include "app/panels/diplomacy.h"

#include <algorithm>
#include <limits>

#include "app/windows/display_names.h"
#include "sim/forces/diplomacy.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app::diplomacy {
namespace {

constexpr std::uint64_t kSlotsPerRow = 6;
// A single row has its own height; with two or more, the first is at 355 and each further one 47
// lower.
constexpr std::uint64_t kSingleRowY = 378;
constexpr std::uint64_t kFirstRowY = 355;
constexpr std::uint64_t kRowStep = 47;
constexpr std::uint64_t kSlotWidth = 41;
constexpr std::uint64_t kStripWidth = 250;
constexpr std::uint64_t kStripLeft = 6;

// The table has its own player count, so an index valid in world.players must still pass this
// before relation() is asked.
bool in_table(const sim::World& world, std::uint8_t player) {
    return player < world.diplomacy.player_count;
}

bool takes_part(const sim::Player& p) {
    return (p.kind == sim::PlayerKind::human || p.kind == sim::PlayerKind::computer) &&
           p.state == sim::PlayerState::active;
}

// The row a slot lies in and the slots before that row and in it.
struct SlotRow {
    std::uint64_t row = 0;
    std::uint64_t before = 0;
    std::uint64_t slots = 0;
};

// Spreads the slots evenly over as few rows as hold them: 13 slots make rows of 5, 4 and 4. The
// index must be below the count. A count of 0 returns at once and never reaches the divisions.
SlotRow slot_row(std::uint64_t index, std::uint64_t count) {
    if (count < kSlotsPerRow + 1) return SlotRow{0, 0, count};
    const std::uint64_t rows = count / kSlotsPerRow + (count % kSlotsPerRow != 0 ? 1 : 0);
    const std::uint64_t base = count / rows;
    const std::uint64_t longer = count % rows;
    // The first `longer` rows hold one slot more than the others.
    const std::uint64_t in_longer = longer * (base + 1);
    if (index < in_longer) {
        const std::uint64_t row = index / (base + 1);
        return SlotRow{row, row * (base + 1), base + 1};
    }
    // With 13 slots, index 7 lies past the one longer row of 5, so its row is 1 + (7 - 5) / 4 = 1,
    // with 5 slots before it.
    const std::uint64_t row = longer + (index - in_longer) / base;
    return SlotRow{row, in_longer + (row - longer) * base, base};
}

// Caps the value so that shifting y up by 32 bits loses nothing.
std::uint64_t to_u32(std::uint64_t value) {
    return std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max());
}

}  // namespace

std::vector<std::uint8_t> partners(const sim::World& world, std::uint8_t player) {
    std::vector<std::uint8_t> out;
    // Player numbers are eight bits wide; without this limit the cast would turn player 256 into
    // 0.
    const std::size_t count = std::min<std::size_t>(world.players.size(), 256);
    for (std::size_t p = 0; p < count; ++p) {
        if (p != player && takes_part(world.players[p])) out.push_back(static_cast<std::uint8_t>(p));
    }
    return out;
}

std::vector<Offer> open_offers(const sim::World& world, std::uint8_t player) {
    std::vector<Offer> out;
    if (!in_table(world, player)) return out;
    for (const std::uint8_t p : partners(world, player)) {
        if (!in_table(world, p)) continue;
        const sim::Relation& r = world.diplomacy.relation(player, p);
        // Only offers received count; one the player made is left out.
        Offer offer{p, r.trade == sim::treaty_received, r.peace == sim::treaty_received,
                    r.alliance == sim::treaty_received};
        if (offer.trade || offer.peace || offer.alliance) out.push_back(offer);
    }
    return out;
}

// Anything short of a peace in force counts as war, even a peace already offered.
std::vector<std::uint8_t> enemies(const sim::World& world, std::uint8_t player) {
    std::vector<std::uint8_t> out;
    if (!in_table(world, player)) return out;
    for (const std::uint8_t p : partners(world, player)) {
        if (in_table(world, p) && world.diplomacy.relation(player, p).peace != sim::treaty_in_force)
            out.push_back(p);
    }
    return out;
}

// A player outside the diplomacy table has no enemies here and so reads as at peace.
std::string wars_text(const sim::World& world, std::uint8_t player) {
    if (player >= world.players.size()) return {};
    const std::string name = player_name(world.players[player]);
    std::string list;
    for (const std::uint8_t p : enemies(world, player)) {
        if (!list.empty()) list += ", ";
        list += player_name(world.players[p]);
    }
    if (list.empty()) return ui::tr("diplomacy.no_wars", {name});
    return ui::tr("diplomacy.wars", {name, list});
}

// An alliance is named only when neither trade nor peace is on offer.
std::string offer_text(const Offer& offer, const std::string& name) {
    if (offer.trade && offer.peace) return ui::tr("diplomacy.offer.both", {name});
    if (offer.trade) return ui::tr("diplomacy.offer.trade", {name});
    if (offer.peace) return ui::tr("diplomacy.offer.peace", {name});
    return ui::tr("message.alliance_offered", {name});
}

// A count of 0 is treated as 1 and an index past the end as the last slot. Index 7 of 13 gives y =
// 355 + 47 = 402 and x = (250 - 164) / 2 + 41 * 2 + 6 = 131.
std::uint64_t strip_slot(std::uint64_t index, std::uint64_t count) {
    const std::uint64_t c = std::max<std::uint64_t>(count, 1);
    const std::uint64_t i = std::min(index, c - 1);
    const SlotRow at = slot_row(i, c);
    const std::uint64_t y =
        c < kSlotsPerRow + 1 ? kSingleRowY : to_u32(kFirstRowY + kRowStep * to_u32(at.row));
    // Rows are at most six slots wide, so the row fits the strip.
    const std::uint64_t x =
        (kStripWidth - kSlotWidth * at.slots) / 2 + kSlotWidth * (i - at.before) + kStripLeft;
    return y << 32 | x;
}

}  // namespace tavro::app::diplomacy
