/*
 * Changes what a city offers to sell and buy, counts those offers against its Kontor's limits, and
 * gives native villages their fixed offer. An order is checked first, then worked out on a copy of
 * the ware's entry, and written back only at the end, so refusals leave the city untouched. The
 * trade list is indexed by ware and may be shorter than the ware asked for; a missing entry is
 * treated as a default one. The native offer writes the list directly, without the Kontor check.
 */
#include "sim/fleet/trade_settings.h"

#include <algorithm>
#include <array>
#include <limits>

#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint8_t kNeither = 0;
constexpr std::uint8_t kSell = 1;
constexpr std::uint8_t kBuy = 2;

constexpr std::uint8_t kTobacco = 15;
constexpr std::uint8_t kSpices = 16;
constexpr std::uint8_t kLiquor = 18;
constexpr std::uint8_t kCloth = 19;
constexpr std::int32_t kVillageWants = 10 * 32;

// Both values at 0 mean no limit at all. If only one is 0, new offers of that kind are refused.
struct Limits {
    std::uint64_t sells = 0;
    std::uint64_t buys = 0;
};

// The Kontor's limits bind only a person's or a computer player's city.
Limits limits_of(const World& world, const assets::BuildingTable& buildings, const City& city) {
    if (city.owner >= world.players.size()) {
        return {};
    }
    const PlayerKind kind = world.players[city.owner].kind;
    if (kind != PlayerKind::human && kind != PlayerKind::computer) {
        return {};
    }
    const assets::BuildingType* kontor = kontor_of(world, buildings, city);
    if (kontor == nullptr) {
        return {};
    }
    return {kontor->max_ware[0], kontor->max_ware[1]};
}

// Caps at the largest signed value: 3,000,000,000 becomes 2,147,483,647 instead of turning
// negative.
std::int32_t stored_amount(std::uint32_t amount) {
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(amount, std::numeric_limits<std::int32_t>::max()));
}

// About 29 percent of the base, rounded down: 1000 gives 300000 / 1024 = 292. It is never above
// the base, which keeps the bounds of the price clamp in order.
std::uint16_t lowest_price(std::uint16_t base) {
    return static_cast<std::uint16_t>(std::uint32_t{base} * 300 / 1024);
}

// A new sale or purchase must find a free slot of the Kontor.
bool slot_free(const World& world, const assets::BuildingTable& buildings, const City& city,
               const TradeSetting& setting, const City::Trade& entry) {
    const Limits limits = limits_of(world, buildings, city);
    if (limits.sells == 0 && limits.buys == 0) {
        return true;
    }
    const TradeSlots used = trade_slots(world, buildings, city);
    // Only an entry not yet buying needs a slot, so changing the price or amount of a running
    // offer passes even when the list is full. Turning a sale into a purchase does need a free
    // buying slot.
    if (setting.mode == kBuy && entry.buy == 0) {
        return used.buys < limits.buys;
    }
    if (setting.mode == kSell && entry.sell == 0) {
        return used.sells < limits.sells;
    }
    return true;
}

// The entry as the setting leaves it.
City::Trade changed_entry(City::Trade entry, const TradeSetting& setting, std::uint16_t base, bool native,
                          std::uint32_t default_buy_up_to) {
    // With a base of 1000, a price of 200 is raised to 292 and one of 1200 is lowered to 1000.
    const auto clamp_price = [&](std::uint16_t price) { return std::clamp(price, lowest_price(base), base); };
    if (setting.mode == kBuy) {
        // Defaults apply only when the offer is new, and the order's own price and amount then
        // override them. A new purchase starts at three quarters of the base, 750 for 1000; a
        // running one keeps whatever the order leaves out.
        if (entry.buy == 0) {
            entry.buy_up_to = stored_amount(default_buy_up_to);
            entry.buy_price = native ? 0 : static_cast<std::uint16_t>(std::uint32_t{base} * 96 / 128);
        }
        entry.buy = 1;
        entry.sell = 0;
        if (setting.price && !native) entry.buy_price = clamp_price(*setting.price);
        if (setting.amount) entry.buy_up_to = stored_amount(*setting.amount);
    } else if (setting.mode == kSell) {
        // A new sale keeps nothing back and asks half the base price. Natives start at 0, and a
        // price in the order is ignored for them.
        if (entry.sell == 0) {
            entry.keep = 0;
            entry.sell_price = native ? 0 : static_cast<std::uint16_t>(base / 2);
        }
        entry.sell = 1;
        entry.buy = 0;
        if (setting.price && !native) entry.sell_price = clamp_price(*setting.price);
        if (setting.amount) entry.keep = stored_amount(*setting.amount);
    } else {
        // Prices and amounts stay in the entry, but switching the offer on again replaces them
        // with the defaults.
        entry.sell = 0;
        entry.buy = 0;
    }
    return entry;
}

}  // namespace

bool apply_trade_setting(const World& world, const assets::BuildingTable& buildings, City& city,
                         const TradeSetting& setting, std::uint32_t default_buy_up_to) {
    if (!world.goods.is_trade(setting.ware) || setting.mode > kBuy) {
        return false;
    }
    // The list grows only once the setting is applied, so a refusal leaves it as it was.
    const City::Trade entry = setting.ware < city.trade.size() ? city.trade[setting.ware] : City::Trade{};
    if (!slot_free(world, buildings, city, setting, entry)) {
        return false;
    }
    const bool native = world.behaviour_of_player(city.owner) == FactionBehaviour::natives;
    const City::Trade changed =
        changed_entry(entry, setting, world.goods.price(setting.ware), native, default_buy_up_to);
    // Grows the list just far enough to index the ware: ware 19 needs 20 entries.
    if (city.trade.size() <= setting.ware) {
        city.trade.resize(std::size_t{setting.ware} + 1);
    }
    city.trade[setting.ware] = changed;
    return true;
}

std::uint32_t trade_price_range(const World& world, std::uint8_t ware) {
    const std::uint16_t base = world.goods.price(ware);
    // A base of 1000 packs as 1000 × 65536 + 292 = 65536292.
    return std::uint32_t{base} << 16 | lowest_price(base);
}

TradeSlots trade_slots(const World& world, const assets::BuildingTable& buildings, const City& city) {
    TradeSlots slots;
    for (const City::Trade& entry : city.trade) {
        slots.sells += entry.sell != 0 ? 1 : 0;
        slots.buys += entry.buy != 0 ? 1 : 0;
    }
    const Limits limits = limits_of(world, buildings, city);
    slots.max_sells = limits.sells;
    slots.max_buys = limits.buys;
    return slots;
}

void native_village_offer(const World& world, const WorldIsland& island, City& city) {
    // Makes room up to the last listed ware. The size checks below skip a crop or wanted ware that
    // still lies beyond the list.
    if (!world.goods.wares.empty() && city.trade.size() <= world.goods.wares.back()) {
        city.trade.resize(std::size_t{world.goods.wares.back()} + 1);
    }
    // Clears every earlier offer, so calling this again gives the same list.
    for (City::Trade& entry : city.trade) entry = City::Trade{};
    // The lowest climate bit picks the crop: set for spices, clear for tobacco.
    const std::uint8_t crop = (island.header().climate & 1) != 0 ? kSpices : kTobacco;
    if (crop < city.trade.size()) city.trade[crop].sell = 1;
    for (const std::uint8_t wanted : {kLiquor, kCloth}) {
        if (wanted < city.trade.size()) {
            city.trade[wanted].buy = 1;
            city.trade[wanted].buy_up_to = kVillageWants;
        }
    }
}

}  // namespace tavro::sim
