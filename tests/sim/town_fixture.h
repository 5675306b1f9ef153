#pragma once

// A living town for the tests of the towns' economy: the construction site
// with two classes of residents (the first needs only food, the second cloth
// as well and a market and a chapel), markets and chapels that reach eight
// tiles, and a store of food, cloth and building materials. Houses and
// service buildings stand as a loaded game holds them, each house counted in
// its city.

#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "sim/towns/house_services.h"
#include "tests/sim/construction_fixture.h"

namespace tavro::sim::fixture {

inline constexpr std::uint8_t kFoodWare = 14;
inline constexpr std::uint8_t kClothWare = 8;
inline constexpr std::uint32_t kFirstMost = 2;   // residents of a class-0 house at most
inline constexpr std::uint32_t kSecondMost = 4;  // of a class-1 house
inline constexpr std::int32_t kUpgradeMoney = 50;
inline constexpr std::uint32_t kUpgradeMaterial = 64;  // tools, wood and bricks each

inline void make_town_table(assets::BuildingTable& table) {
    table.food_ware = kFoodWare;
    table.food_consumption = 64;
    assets::ResidentClass first;
    first.share = 128;
    first.max_per_house = kFirstMost;
    first.tax = 32;
    assets::ResidentClass second = first;
    second.number = 1;
    second.service_class = 1;
    second.max_per_house = kSecondMost;
    second.tax = 64;
    second.needs = {{kClothWare, 32}};
    table.classes = {first, second};
    for (assets::BuildingType& t : table.types) {
        if (t.id == kMarket || t.id == kChapel) {
            t.radius = 8;
        }
        if (t.id == kHouse || t.id == kHouse2) {
            t.radius = 6;  // how far residents move to a neighbour
        }
        if (t.id == kHouse2) {
            t.cost_tools = kUpgradeMaterial;
            t.cost_wood = kUpgradeMaterial;
            t.cost_bricks = kUpgradeMaterial;
            t.cost_money = kUpgradeMoney;
        }
    }
}

// Whether every city counts, per class, the whole residents of its houses.
inline ::testing::AssertionResult class_counts_sound(const World& world) {
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<std::uint64_t>> counts;
    for (const House& h : world.houses) {
        auto& list = counts[{h.island, h.city}];
        if (list.size() <= h.resident_class) list.resize(h.resident_class + 1u, 0);
        list[h.resident_class] += h.residents / kResidentUnit;
    }
    for (const City& city : world.cities) {
        const auto& list = counts[{city.island, city.number}];
        for (std::size_t c = 0; c < std::max(list.size(), city.residents.size()); ++c) {
            const std::uint64_t houses = c < list.size() ? list[c] : 0;
            const std::uint64_t counted = c < city.residents.size() ? city.residents[c] : 0;
            if (houses != counted) {
                return ::testing::AssertionFailure()
                       << "city " << int{city.number} << " of island " << city.island << " counts " << counted
                       << " residents of class " << c << ", its houses hold " << houses;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct LivingTown : Site {
    LivingTown() {
        make_town_table(table);
        City& city = add_city(0, 0);
        city.class_satisfaction.assign(2, 128);
        city.ensure_ware(24);
        city.stock[kFoodWare] = 100 * 32;
        city.stock[kClothWare] = 100 * 32;
        city.stock[table.tools_ware] = 10 * 32;
        city.stock[table.wood_ware] = 10 * 32;
        city.stock[table.bricks_ware] = 10 * 32;
        own(0, 0, kWidth - 1, kHeight - 1, 0);
    }

    City& town() { return *world.city(0, 0); }
    House& house_at(std::uint16_t x, std::uint16_t y) { return *world.house(0, x, y); }

    // A house of the class's first type with that many 64ths of residents.
    House& home(std::uint16_t x, std::uint16_t y, std::uint8_t resident_class, std::uint32_t residents,
                std::uint8_t group = 0) {
        stand(resident_class == 0 ? kHouse : kHouse2, x, y, 0);
        House& h = house_at(x, y);
        h.residents = residents;
        h.group = group;
        h.market_distance = kNoMarket;
        raise_residents(town(), resident_class, residents / kResidentUnit);
        return h;
    }
    // A service building with its production record, switched on.
    void service(std::uint32_t id, std::int32_t x, std::int32_t y) { stand(id, x, y, 0); }
    void road(std::int32_t x, std::int32_t y) {
        ASSERT_TRUE(map().build(type(kRoad), x, y, 0, 0, 0, 0).ok());
    }
    // Runs the houses step until group 0's next turn.
    std::vector<HouseEvent> turn() {
        std::vector<HouseEvent> events;
        advance_houses(world, table, 15000, &events);
        return events;
    }
};

}  // namespace tavro::sim::fixture
