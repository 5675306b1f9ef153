/*
 * Changes the running figures of a city and a player's gold while keeping them in range: sums
 * saturate instead of wrapping, and lists indexed by ware or resident class grow on demand. Stock
 * above the store's capacity goes through the goods ledger before it vanishes, so the books match
 * the stock. The special members of both structs are compiled here too.
 */
#include "sim/world/city.h"

#include <algorithm>
#include <limits>

#include "assets/building_table.h"

namespace tavro::sim {

// Growing only: a shorter ware id never shrinks the lists. The two side lists are resized even
// when the stock already reaches the ware, which brings them level if they had fallen behind.
void City::ensure_ware(std::uint8_t ware) {
    if (stock.size() <= ware) {
        stock.resize(static_cast<std::size_t>(ware) + 1, 0);
    }
    reserved.resize(stock.size(), 0);
    incoming.resize(stock.size(), 0);
    // A reloaded game makes the records of every stocked ware at its start;
    // a running one makes them as its list grows, so both hold the same.
    ledger.make_records(stock.size());
}

void add_gold(Player& player, std::int64_t amount) {
    // Any amount beyond 2^32 saturates alike; limiting it first keeps the sum
    // from overflowing.
    constexpr std::int64_t kBeyond = std::int64_t{1} << 32;
    // The i32 range spans 2^32 - 1, so a step of 2^32 still carries the gold from one end past the
    // other.
    const std::int64_t limited = std::clamp(amount, -kBeyond, kBeyond);
    player.gold = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{player.gold} + limited, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

void lower_residents(City& city, std::uint8_t resident_class, std::uint32_t count) {
    if (resident_class < city.residents.size()) {
        std::uint32_t& residents = city.residents[resident_class];
        // Taking the smaller of the two keeps the unsigned count from wrapping: 5 residents less 8
        // leaves 0. A class beyond the list has nobody to remove and is ignored.
        residents -= std::min(residents, count);
    }
}

void raise_residents(City& city, std::uint8_t resident_class, std::uint32_t count) {
    if (city.residents.size() <= resident_class) {
        city.residents.resize(static_cast<std::size_t>(resident_class) + 1, 0);
    }
    std::uint32_t& residents = city.residents[resident_class];
    residents = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{residents} + count, std::numeric_limits<std::uint32_t>::max()));
}

void free_upgrade_slots(City& city, std::uint16_t x, std::uint16_t y) {
    for (City::UpgradeSlot& slot : city.upgrade_slots) {
        if (slot.a == x && slot.b == y) {
            // The slot is reset to its defaults, not erased, so the list keeps its length and the
            // other slots their positions.
            slot = City::UpgradeSlot{};
        }
    }
}

void cut_stock_to_capacity(City& city) {
    if (city.capacity == 0) {
        return;
    }
    for (std::size_t ware = 0; ware < city.stock.size(); ++ware) {
        std::uint32_t& amount = city.stock[ware];
        if (amount <= city.capacity) {
            continue;
        }
        // The ledger knows wares 0 to 255 only; the store keeps no others.
        if (ware < GoodsLedger::kMostWares) {
            // Booked before the stock is overwritten, since the difference is gone afterwards:
            // 1920 in a store of 1600 books 320, which is 10 tons.
            city.ledger.add(static_cast<std::uint8_t>(ware), GoodsFlow::lost, amount - city.capacity);
        }
        amount = city.capacity;
    }
}

bool trim_trade_settings(City& city, const assets::BuildingType& kontor) {
    const std::uint64_t sell_limit = kontor.max_ware[0];
    const std::uint64_t buy_limit = kontor.max_ware[1];
    // Only two zero limits together mean no limit. With a sell limit of 0 and a buy limit of 3, a
    // single ware on sale is already too many.
    if ((sell_limit == 0 && buy_limit == 0) || city.trade.empty()) {
        return false;
    }
    std::uint64_t sells = 0;
    std::uint64_t buys = 0;
    for (const auto& entry : city.trade) {
        sells += entry.sell != 0 ? 1 : 0;
        buys += entry.buy != 0 ? 1 : 0;
    }
    if (sells <= sell_limit && buys <= buy_limit) {
        return false;
    }
    // One ware too many on either side clears both flags of the whole list; prices and stock
    // thresholds stay as they were set.
    for (auto& entry : city.trade) {
        entry.sell = 0;
        entry.buy = 0;
    }
    return true;
}

}  // namespace tavro::sim

namespace tavro::sim {

City::City() = default;
City::City(const City& other) = default;
City::City(City&& other) noexcept = default;
City& City::operator=(const City& other) = default;
City& City::operator=(City&& other) noexcept = default;
City::~City() = default;
// Compares member by member, so a field added to City takes part without a change here, provided
// its type can be compared.
bool operator==(const City&, const City&) = default;
Player::Player() = default;
Player::Player(const Player& other) = default;
Player::Player(Player&& other) noexcept = default;
Player& Player::operator=(const Player& other) = default;
Player& Player::operator=(Player&& other) noexcept = default;
Player::~Player() = default;

}  // namespace tavro::sim
