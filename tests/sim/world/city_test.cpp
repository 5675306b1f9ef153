/*
 * Pins down the defaults of city and player records and the two operations that keep a city's
 * per-ware lists in order. ensure_ware lengthens stock, reserved and incoming together, so that
 * one ware index is valid in all three. trim_trade_settings compares the numbers of wares sold and
 * bought with the limits of a kontor type and switches off all trade if either is exceeded.
 */
#include "sim/world/city.h"

#include <gtest/gtest.h>

#include "assets/building_table.h"

namespace tavro::sim {
namespace {

TEST(CityRecords, FreshCityAndPlayerDefaults) {
    // A const object without an initialiser compiles only if its type supplies the defaults
    // itself, through member initialisers or a constructor. The same holds for the player, supply
    // and slot below.
    const City city;
    EXPECT_EQ(city.owner, 255);
    EXPECT_EQ(city.main_supply, 128);
    EXPECT_EQ(city.island, 0);
    EXPECT_EQ(city.number, 0);
    EXPECT_FALSE(city.kontor_x.has_value());
    EXPECT_FALSE(city.kontor_y.has_value());
    EXPECT_TRUE(city.stock.empty());
    EXPECT_TRUE(city.goodwill.empty());
    EXPECT_EQ(city.history.minutes, 0u);
    EXPECT_EQ(city.history.quarter_sums[12], 0);
    EXPECT_EQ(city.history.by_minute[59].classes[7], 0);
    EXPECT_TRUE(city.ledger.wares.empty());
    EXPECT_EQ(city.disaster_count, 0);

    const Player player;
    EXPECT_EQ(player.mission, 255);
    EXPECT_EQ(player.kind, PlayerKind::human);
    EXPECT_EQ(player.state, PlayerState::active);
    EXPECT_EQ(player.gold, 0);
    EXPECT_EQ(player.faction, 0);
    EXPECT_EQ(player.unlocked[7], 0u);
    EXPECT_EQ(player.player_id, 0u);

    const City::Supply supply;
    EXPECT_EQ(supply.rates[0], 128);
    const City::UpgradeSlot slot;
    EXPECT_EQ(slot.value, 0u);
    EXPECT_EQ(slot.a, 0xFFFF);
    EXPECT_EQ(slot.b, 0xFFFF);
}

TEST(CityRecords, EnsureWareGrowsStockAndKeepsTheOtherListsAsLong) {
    City city;
    city.stock = {5, 6};
    city.reserved = {1};
    // Ware 4 needs five entries. The lists start with two, one and none, so each is filled up with
    // zeros from its own length and keeps the values it had.
    city.ensure_ware(4);
    EXPECT_EQ(city.stock, (std::vector<std::uint32_t>{5, 6, 0, 0, 0}));
    EXPECT_EQ(city.reserved, (std::vector<std::uint32_t>{1, 0, 0, 0, 0}));
    EXPECT_EQ(city.incoming, (std::vector<std::uint32_t>(5, 0)));

    city.ensure_ware(2);  // already valid: nothing changes
    EXPECT_EQ(city.stock.size(), 5u);

    // Index 255 needs 256 entries, a size that would wrap to 0 if it were worked out in eight
    // bits.
    city.ensure_ware(255);
    EXPECT_EQ(city.stock.size(), 256u);
    EXPECT_EQ(city.incoming.size(), 256u);
}

TEST(CityRecords, TrimTradeSettings) {
    struct Case {
        const char* name;
        std::uint8_t sell_limit;
        std::uint8_t buy_limit;
        // Wares are counted, not quantities, and a count equal to its limit passes. With limits
        // (2, 0) a single buy is one too many and clears the permitted sell as well. A limit of 0
        // forbids only while the other one is set: (0, 0) means no limits at all.
        std::vector<std::pair<int, int>> trade;  // (sell, buy) per ware
        bool switched_off;
    };
    const Case cases[] = {
        {"two sells within (2, 0)", 2, 0, {{1, 0}, {1, 0}, {0, 0}}, false},
        {"a buy over (2, 0)", 2, 0, {{1, 0}, {0, 1}}, true},
        {"three sells over (2, 0)", 2, 0, {{1, 0}, {1, 0}, {1, 0}}, true},
        {"no limits", 0, 0, {{1, 1}, {1, 1}}, false},
        {"no trade entries", 2, 0, {}, false},
        {"buys at the limit", 0, 2, {{0, 1}, {0, 1}}, false},
        {"a sell over (0, 2)", 0, 2, {{1, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assets::BuildingType kontor;
        kontor.max_ware = {c.sell_limit, c.buy_limit};
        City city;
        for (const auto& [sell, buy] : c.trade) {
            City::Trade entry;
            entry.sell = static_cast<std::uint8_t>(sell);
            entry.buy = static_cast<std::uint8_t>(buy);
            // Not zero, so that a trim which reset whole entries instead of just sell and buy
            // would be noticed.
            entry.keep = 7;
            city.trade.push_back(entry);
        }
        // Copied before the call, since the trim works on the city in place.
        const auto before = city.trade;
        EXPECT_EQ(trim_trade_settings(city, kontor), c.switched_off);
        for (std::size_t i = 0; i < city.trade.size(); ++i) {
            EXPECT_EQ(city.trade[i].keep, 7);
            if (c.switched_off) {
                EXPECT_EQ(city.trade[i].sell, 0);
                EXPECT_EQ(city.trade[i].buy, 0);
            } else {
                EXPECT_EQ(city.trade[i], before[i]);
            }
        }
    }
}

}  // namespace
}  // namespace tavro::sim
