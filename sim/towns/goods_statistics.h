#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/towns/goods_ledger.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct CityEvent;
struct TownScratch;

// The cities a question of the goods window covers: the player's, on one
// island or all.
struct GoodsScope {
    std::uint8_t player = 0;
    std::uint16_t island = 0;
    bool one_island = false;

    friend bool operator==(const GoodsScope&, const GoodsScope&) = default;
};

// A minute or quarter hour of one ware summed over a scope's cities.
struct GoodsSample {
    std::array<std::uint64_t, kGoodsFlows> flows{};
    std::uint64_t stock = 0;

    // Flows 0 to 3.
    std::uint64_t in() const;
    // Flows 4 to 10.
    std::uint64_t out() const;
    std::int64_t balance() const;

    friend bool operator==(const GoodsSample&, const GoodsSample&) = default;
};

// The production buildings of one type that make a ware, and what they do.
struct GoodsProducers {
    std::int32_t building = 0;
    std::uint32_t count = 0;
    std::uint32_t working = 0;
    std::uint32_t short_of_raw = 0;
    std::uint32_t waiting_for_room = 0;
    std::uint32_t switched_off = 0;
    std::uint64_t per_hour = 0;  // store units

    friend bool operator==(const GoodsProducers&, const GoodsProducers&) = default;
};

// How many running-low warnings the last minutes allow: a warning needs a
// forecast of at most this many minutes, and a standing one is withdrawn
// once the forecast reaches the second.
inline constexpr std::uint32_t kRunningLowMinutes = 4;
inline constexpr std::uint32_t kRunningLowClear = 10;

// Closes the goods minute of every city and warns of wares running low;
// `events` may be null.
void close_goods_minute(World& world, const assets::BuildingTable& buildings, std::vector<CityEvent>* events);
void close_goods_minute(World& world, const assets::BuildingTable& buildings, std::vector<CityEvent>* events,
                        TownScratch& scratch);

// Whole minutes a stock lasts at the net rate of the totals; none when it is
// not falling.
std::optional<std::uint32_t> minutes_left(std::uint64_t stock, const FlowTotals& totals);

std::uint64_t goods_stock(const World& world, const GoodsScope& scope, std::uint8_t ware);
std::uint64_t goods_capacity(const World& world, const GoodsScope& scope);
FlowTotals goods_totals(const World& world, const GoodsScope& scope, std::uint8_t ware,
                        std::uint32_t minutes);
// Oldest first, as long as the longest history of the scope's cities.
std::vector<GoodsSample> goods_history(const World& world, const GoodsScope& scope, std::uint8_t ware,
                                       bool quarters);
std::vector<CitySample> city_history(const World& world, const GoodsScope& scope, bool quarters);
// The islands the player has a city on, ascending.
std::vector<std::uint16_t> goods_islands(const World& world, std::uint8_t player);
// Largest output per hour first; equal ones in the order their types first appear.
std::vector<GoodsProducers> goods_producers(const World& world, const assets::BuildingTable& buildings,
                                            const GoodsScope& scope, std::uint8_t ware);

}  // namespace tavro::sim
