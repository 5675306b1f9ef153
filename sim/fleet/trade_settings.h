#pragma once

#include <cstdint>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct City;
struct TradeSetting;
struct World;
struct WorldIsland;

// How many wares a city's trade list sells and buys, and the most its Kontor
// allows (0 where it sets no limit).
struct TradeSlots {
    std::uint64_t sells = 0;
    std::uint64_t buys = 0;
    std::uint64_t max_sells = 0;
    std::uint64_t max_buys = 0;
    friend bool operator==(const TradeSlots&, const TradeSlots&) = default;
};

// Sets the city's offer for one ware as the order asks; a new purchase buys
// up to `default_buy_up_to`. True when applied; a refusal changes nothing.
bool apply_trade_setting(const World& world, const assets::BuildingTable& buildings, City& city,
                         const TradeSetting& setting, std::uint32_t default_buy_up_to);

// The ware's base price in the high 16 bits and the lowest price a setting
// may give, (base × 300) / 1024, in the low 16 bits.
std::uint32_t trade_price_range(const World& world, std::uint8_t ware);

TradeSlots trade_slots(const World& world, const assets::BuildingTable& buildings, const City& city);

// A native village's fixed barter offer: it sells the tobacco of a northern
// or the spices of a southern island and buys up to 10 t each of liquor and
// cloth, all at no price.
void native_village_offer(const World& world, const WorldIsland& island, City& city);

}  // namespace tavro::sim
