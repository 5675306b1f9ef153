#pragma once

// The needs town with mountains: an ore deposit whose mountain touches a
// slope of the city at (10, 9), one that only a new market would bring in
// at (10, 20), both listed on the island, the ore and gold mine types, and
// helpers for a second city, ships at the Kontor and deposits of any kind.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/world/world.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/ai/town/needs_fixture.h"

namespace tavro::sim::fixture::mines {

using namespace fixture::needs;

inline constexpr std::uint8_t kIronOre = 2;
inline constexpr std::uint32_t kOreMine = 22401;
inline constexpr std::uint32_t kGoldMine = 22405;
inline constexpr std::int32_t kMineCost = 300;
inline constexpr std::uint16_t kBigVein = 3840;
inline constexpr std::uint16_t kSmallVein = 3839;
inline constexpr std::uint32_t kSmallVeinUnlock = 1u << 27;
// The unlock bits of civilisation levels 1 and 2.
inline constexpr std::uint32_t kLevel1 = 1u << 18;
inline constexpr std::uint32_t kLevel2 = 1u << 24;

inline void add_mine_types(assets::BuildingTable& table) {
    TableBuilder b(std::move(table));
    for (const std::uint32_t id : {kOreMine, kGoldMine}) {
        assets::BuildingType t = building_type(id, 2, 2, ai::town_kind::kBuilding, kProdWorkshop);
        t.ware = id == kOreMine ? kIronOre : 3;
        t.cost_money = kMineCost;
        b.add(t);
    }
    table = std::move(b.table);
}

inline assets::IslandHeader::Deposit deposit(std::uint8_t kind, std::uint16_t x, std::uint16_t y,
                                             std::uint16_t amount, std::uint8_t flag = 0) {
    assets::IslandHeader::Deposit d;
    d.kind = kind;
    d.x = x;
    d.y = y;
    d.value = amount;
    d.flag = flag;
    return d;
}

struct MineTown : NeedsTown {
    explicit MineTown(Rules rules = {}) : NeedsTown(std::move(rules), add_mine_types) {
        paint(town::kRock, 10, 9, 0);
        paint(town::kSlope, 9, 9, 0);  // the city's slope left of the mountain
        paint(town::kRock, 10, 20, 255);
        paint(town::kSlope, 9, 20, 255);  // free slopes only
        paint(town::kSlope, 11, 20, 255);
    }
    void paint(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t city) {
        EXPECT_TRUE(map().load(type(id), x, y, 0, 0, city == 255 ? 255 : kComputer, city, true, 0).ok());
    }

    // Replaces the island's deposits.
    void deposits(std::initializer_list<assets::IslandHeader::Deposit> list) {
        w().islands[kIsland].deposits.assign(list.begin(), list.end());
    }
    // The deposit that touches the city, and the one a market would bring in.
    void inside(std::uint16_t amount = kBigVein, std::uint8_t kind = kIronOre) {
        deposits({deposit(kind, 10, 9, amount)});
    }
    void outside(std::uint16_t amount = kBigVein, std::uint8_t kind = kIronOre) {
        deposits({deposit(kind, 10, 20, amount)});
    }
    std::uint32_t& unlocks() { return w().players[kComputer].unlocked[0]; }

    // A second city of the computer on the island, with a Kontor of that
    // level (0 none) at (30, 20).
    City& second_city(std::uint32_t kontor_level) {
        City c = make_city(kIsland, 2, kComputer);
        c.stock.assign(64, 0);
        c.capacity = 100 * 32;
        std::vector<City> cities = w().cities;
        cities.push_back(c);
        w().set_cities(cities);
        if (kontor_level != 0) {
            const std::uint32_t id = kKontor1 + 2 * (kontor_level - 1);
            EXPECT_TRUE(map().build(type(id), 30, 20, 0, 0, kComputer, 2).ok());
            City& added = *w().city(kIsland, 2);
            added.kontor_x = 30;
            added.kontor_y = 20;
        }
        return *w().city(kIsland, 2);
    }
    // A sloop of the computer at world tile (x, y) with these wares aboard,
    // 32 each; its id. (7, 13) lies off the Kontor.
    std::uint32_t ship(std::int32_t x, std::int32_t y, std::initializer_list<std::uint8_t> holds) {
        w().add_ship(sloop_with(kComputer, holds, 0, x, y));
        return w().ships.back().id;
    }
};

}  // namespace tavro::sim::fixture::mines
