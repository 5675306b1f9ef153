/*
 * Checks that the lookup structures of World stay in step with its vectors: the house index by
 * cell, the production slots with their free list, and the sorted city index. The randomized tests
 * make the same changes to a World and to a simple model, or search the vector from the front, and
 * compare after each step, so a broken index shows up at the step that broke it. check_houses and
 * check_productions hold the invariants between a vector and its index. Further tests pin edge
 * cases by hand, and the last two cover kontor_of and fit_goodwill, which read a World from
 * outside.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::make_city;
using fixture::make_island;
using fixture::make_player;

House house_at(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint32_t residents = 0) {
    House house;
    house.island = island;
    house.x = x;
    house.y = y;
    house.residents = residents;
    return house;
}

Production production_at(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint32_t value = 0) {
    Production production;
    production.island = island;
    production.x = x;
    production.y = y;
    // The field has 16 bits, so a larger value is cut: 0x10001 would become 1. A caller that
    // compares it with a model has to stay below 65536.
    production.promised = static_cast<std::uint16_t>(value);
    production.flags = 0x80;
    return production;
}

// One house per cell, each index entry pointing at its house, nothing else.
void check_houses(const World& world, const std::map<std::uint64_t, std::uint32_t>& model) {
    // The two size checks and the loop work together. Each house must be found under its own
    // position i, so two houses on one cell would fail at one of them, and equal sizes leave no
    // room for an index entry without a house or a model cell without one.
    ASSERT_EQ(world.houses.size(), model.size());
    ASSERT_EQ(world.house_index.size(), world.houses.size());
    for (std::size_t i = 0; i < world.houses.size(); ++i) {
        const House& h = world.houses[i];
        const auto it = world.house_index.find(World::cell_key(h.island, h.x, h.y));
        ASSERT_NE(it, world.house_index.end());
        ASSERT_EQ(it->second, i);
        ASSERT_EQ(world.house(h.island, h.x, h.y), &world.houses[i]);
        // at() throws for a cell the model does not hold, so a stray house fails the test as well.
        ASSERT_EQ(model.at(World::cell_key(h.island, h.x, h.y)), h.residents);
    }
}

void check_productions(const World& world, const std::map<std::uint64_t, std::uint32_t>& model) {
    std::size_t in_use = 0;
    std::vector<bool> listed_free(world.productions.size(), false);
    // Slots on the free list must exist and may be listed once. A slot listed twice would be
    // handed out to two cells.
    for (std::uint32_t slot : world.free_productions) {
        ASSERT_LT(slot, world.productions.size());
        ASSERT_FALSE(listed_free[slot]);
        listed_free[slot] = true;
    }
    for (std::size_t i = 0; i < world.productions.size(); ++i) {
        const Production& p = world.productions[i];
        const std::uint64_t key = World::cell_key(p.island, p.x, p.y);
        // A slot is either in use and absent from the free list, or free and present on it. One
        // that is neither would be lost for good, and one that is both would be overwritten by the
        // next new production.
        if (p.in_use == 1) {
            ++in_use;
            ASSERT_FALSE(listed_free[i]);
            ASSERT_EQ(world.production_index(p.island, p.x, p.y), std::optional<std::uint32_t>(i));
            ASSERT_EQ(world.production(p.island, p.x, p.y), &world.productions[i]);
            ASSERT_EQ(model.at(key), p.promised);
        } else {
            ASSERT_TRUE(listed_free[i]);
            Production cleared;
            cleared.island = p.island;
            cleared.x = p.x;
            cleared.y = p.y;
            ASSERT_EQ(p, cleared);  // a free slot keeps only its cell
        }
    }
    ASSERT_EQ(in_use, model.size());
    ASSERT_EQ(world.production_cells.size(), model.size());
    ASSERT_EQ(world.free_productions.size() + in_use, world.productions.size());
}

TEST(WorldIndexes, HousesAgainstAModel) {
    // The fixed seed gives the same numbers on each run. Three islands of 6 by 6 cells make 108
    // possible cells for 3000 steps, so adding to an occupied cell and removing a present house
    // both come up often.
    std::mt19937 random(11);
    World world(4, 4);
    std::map<std::uint64_t, std::uint32_t> model;
    for (int step = 0; step < 3000; ++step) {
        const auto island = static_cast<std::uint16_t>(random() % 3);
        const auto x = static_cast<std::uint16_t>(random() % 6);
        const auto y = static_cast<std::uint16_t>(random() % 6);
        const std::uint64_t key = World::cell_key(island, x, y);
        // Half of the steps add, four in ten remove, and one in ten replaces the whole list.
        const std::uint32_t choice = random() % 10;
        if (choice < 5) {
            const std::uint32_t residents = random();
            world.add_house(house_at(island, x, y, residents));
            model[key] = residents;
        } else if (choice < 9) {
            world.remove_house(island, x, y);
            model.erase(key);
        } else {
            // Shuffling a copy leaves the world's vector and index consistent until set_houses
            // takes the new order. The houses stay the same and only their positions change, so
            // the model needs no update.
            std::vector<House> list = world.houses;
            std::shuffle(list.begin(), list.end(), random);
            world.set_houses(list);
        }
        check_houses(world, model);
        // A failed ASSERT in check_houses returns from that helper alone. Without this test the
        // loop would run on with a broken world, and the failing step would go unreported.
        if (::testing::Test::HasFatalFailure()) {
            FAIL() << "step " << step;
        }
        const House* found = world.house(island, x, y);
        EXPECT_EQ(found != nullptr, model.count(key) != 0);
    }
}

TEST(WorldIndexes, ProductionsAgainstAModel) {
    std::mt19937 random(12);
    World world(4, 4);
    std::map<std::uint64_t, std::uint32_t> model;
    std::vector<std::uint32_t> freed_order;  // the model of the free list: last in, first out
    for (int step = 0; step < 3000; ++step) {
        const auto island = static_cast<std::uint16_t>(random() % 3);
        const auto x = static_cast<std::uint16_t>(random() % 6);
        const auto y = static_cast<std::uint16_t>(random() % 6);
        const std::uint64_t key = World::cell_key(island, x, y);
        const std::uint32_t choice = random() % 10;
        if (choice < 5) {
            // Kept to 16 bits so that the model holds the same number that production_at stores in
            // promised.
            const std::uint32_t value = random() & 0xFFFF;
            const bool existed = model.count(key) != 0;
            const auto before = world.production_index(island, x, y);
            // Predicts the slot before the call: a cell that has a production keeps its slot, a
            // new cell takes the slot freed last, and with no free slot the record is appended.
            // With slots 4 and then 2 freed, the next new cell gets 2 and the one after it 4.
            std::optional<std::uint32_t> expected_slot = before;
            if (!existed) {
                expected_slot = freed_order.empty() ? static_cast<std::uint32_t>(world.productions.size())
                                                    : freed_order.back();
                if (!freed_order.empty()) {
                    freed_order.pop_back();
                }
            }
            Production p = production_at(island, x, y, value);
            p.in_use = 0;  // the World sets it
            world.set_production(p);
            model[key] = value;
            EXPECT_EQ(world.production_index(island, x, y), expected_slot);
        } else if (choice < 9) {
            const auto freed = world.remove_production(island, x, y);
            // Has to come before the erase below, which would make the count 0 in either case.
            EXPECT_EQ(freed.has_value(), model.count(key) != 0);
            if (freed) {
                freed_order.push_back(*freed);
            }
            model.erase(key);
        } else {
            // Giving the world its own lists back must change nothing, including the order of the
            // free list, since that order decides which slot is reused next.
            world.set_productions(world.productions, world.free_productions);
        }
        // Compares the order too, not just the set of slots.
        ASSERT_EQ(world.free_productions, freed_order);
        check_productions(world, model);
        if (::testing::Test::HasFatalFailure()) {
            FAIL() << "step " << step;
        }
    }
}

TEST(WorldIndexes, HouseEdgeCases) {
    World world(4, 4);
    world.add_house(house_at(0, 1, 1));
    world.remove_house(0, 1, 1);
    EXPECT_TRUE(world.houses.empty());
    EXPECT_TRUE(world.house_index.empty());

    world.add_house(house_at(0, 1, 1, 1));
    world.add_house(house_at(0, 2, 2, 2));
    world.add_house(house_at(0, 3, 3, 3));
    // The last house moves into the gap: of the slots 0, 1 and 2, slot 0 is freed and the house
    // with 3 residents moves there from slot 2. Its index entry has to follow, and a pointer or
    // position held from before the removal may now mean another house.
    world.remove_house(0, 1, 1);
    ASSERT_EQ(world.houses.size(), 2u);
    EXPECT_EQ(world.houses[0].residents, 3u);
    EXPECT_EQ(world.house(0, 3, 3), &world.houses[0]);
    world.remove_house(0, 9, 9);  // nothing there
    EXPECT_EQ(world.houses.size(), 2u);

    // Adding to an occupied cell replaces the house in place, so the size stays at 2.
    world.add_house(house_at(0, 2, 2, 20));
    ASSERT_EQ(world.houses.size(), 2u);
    EXPECT_EQ(world.house(0, 2, 2)->residents, 20u);

    // A later house of the same cell wins the index.
    world.set_houses({house_at(1, 0, 0, 1), house_at(1, 0, 0, 2)});
    EXPECT_EQ(world.house(1, 0, 0), &world.houses[1]);
    // set_houses drops the entries of the previous list, not just adds new ones.
    EXPECT_EQ(world.house(0, 2, 2), nullptr);
}

TEST(WorldIndexes, ProductionEdgeCases) {
    World world(4, 4);
    world.set_production(production_at(0, 1, 1, 1));
    world.set_production(production_at(0, 2, 2, 2));
    // Returns the freed slot. The vector keeps its length, which lets the other productions keep
    // their slot numbers.
    EXPECT_EQ(world.remove_production(0, 1, 1), std::optional<std::uint32_t>{0});
    world.set_production(production_at(0, 3, 3, 3));
    EXPECT_EQ(world.production_index(0, 3, 3), std::optional<std::uint32_t>{0});
    EXPECT_TRUE(world.free_productions.empty());
    EXPECT_EQ(world.productions.size(), 2u);

    const auto before = world.productions;
    // An empty cell gives nullopt and leaves the records as they were.
    EXPECT_EQ(world.remove_production(0, 9, 9), std::nullopt);
    EXPECT_EQ(world.productions, before);

    // Overwriting the record of a cell keeps its slot and marks it in use.
    Production again = production_at(0, 2, 2, 22);
    again.in_use = 0;
    world.set_production(again);
    EXPECT_EQ(world.production_index(0, 2, 2), std::optional<std::uint32_t>{1});
    EXPECT_EQ(world.productions[1].in_use, 1);
    EXPECT_EQ(world.productions[1].promised, 22u);

    Production free_slot;
    free_slot.island = 2;
    free_slot.x = 5;
    free_slot.y = 6;
    Production used = production_at(2, 7, 7, 9);
    used.in_use = 1;
    // Slot 0 is handed over as free although it still carries a cell. The lookup at (5, 6) must
    // ignore that cell, and the next new production must take the slot.
    world.set_productions({free_slot, used}, {0});
    EXPECT_EQ(world.production(2, 5, 6), nullptr);
    EXPECT_EQ(world.production(2, 7, 7), &world.productions[1]);
    EXPECT_EQ(world.production(0, 2, 2), nullptr);
    world.set_production(production_at(4, 4, 4));
    EXPECT_EQ(world.production_index(4, 4, 4), std::optional<std::uint32_t>{0});
}

// Unlike houses, cities with the same island and number may exist side by side. With 16
// combinations in 1500 steps such duplicates are common, so the expected city is the first match
// in the vector.
TEST(WorldIndexes, CitiesAgainstAModel) {
    std::mt19937 random(13);
    World world(4, 4);
    for (int step = 0; step < 1500; ++step) {
        const auto island = static_cast<std::uint16_t>(random() % 4);
        const auto number = static_cast<std::uint8_t>(random() % 4);
        const std::uint32_t choice = random() % 10;
        if (choice < 5) {
            City city = make_city(island, number);
            city.capacity = random();
            world.add_city(city);
        } else if (choice < 8) {
            world.remove_city(island, number);
            // Removal takes out all duplicates, not just the one a lookup would return.
            for (const City& c : world.cities) {
                ASSERT_FALSE(c.island == island && c.number == number);
            }
        } else {
            auto list = world.cities;
            std::shuffle(list.begin(), list.end(), random);
            world.set_cities(list);
        }
        ASSERT_TRUE(std::is_sorted(world.city_index.begin(), world.city_index.end()));
        // Duplicates have an index entry each.
        ASSERT_EQ(world.city_index.size(), world.cities.size());
        for (std::uint16_t i = 0; i < 4; ++i) {
            for (std::uint8_t n = 0; n < 4; ++n) {
                const City* expected = nullptr;
                for (const City& c : world.cities) {
                    if (c.island == i && c.number == n) {
                        expected = &c;
                        break;
                    }
                }
                ASSERT_EQ(world.city(i, n), expected);
            }
        }
    }
}

TEST(WorldIndexes, CityLookups) {
    World world(4, 4);
    world.set_cities({make_city(3, 0), make_city(3, 1), make_city(4, 1)});
    EXPECT_EQ(world.city(3, 1), &world.cities[1]);
    EXPECT_EQ(world.city(3, 2), nullptr);
    EXPECT_EQ(world.city(2, 1), nullptr);

    world.add_city(make_city(3, 1));
    EXPECT_EQ(world.city(3, 1), &world.cities[1]);  // the earlier of two
    // Both cities numbered 1 on island 3 go, and the rest keep their order: the city of island 4
    // moves from position 2 to 1.
    world.remove_city(3, 1);
    EXPECT_EQ(world.cities.size(), 2u);
    EXPECT_EQ(world.city(3, 1), nullptr);
    EXPECT_EQ(world.city(4, 1), &world.cities[1]);

    // A stale index (the vector changed behind its back) gives null, never a wrong city.
    world.cities[1].number = 7;
    EXPECT_EQ(world.city(4, 1), nullptr);
    // The index still has its entry for this city, but the position now lies past the end of the
    // vector, so the lookup has to check the bounds before it reads.
    world.cities.pop_back();
    EXPECT_EQ(world.city(4, 1), nullptr);
    // Code that edits the vector directly has to call this before lookups work again.
    world.index_cities();
    EXPECT_EQ(world.city(3, 0), &world.cities[0]);
}

TEST(WorldIndexes, KontorOf) {
    const auto table = fixture::standard_table();
    const auto& kontor = *table.by_id(fixture::kKontor);
    World world(20, 20);
    WorldIsland island = make_island(1, 0, 0, 8, 8);
    ASSERT_TRUE(island.map.build(kontor, 2, 2, 0, 0, 0, 0).ok());
    ASSERT_TRUE(world.add_island(island, nullptr).ok());

    // A city names its island by position in world.islands, here 0, and not by the island's
    // number, which is 1.
    City city = make_city(0, 0);
    city.kontor_x = 2;
    city.kontor_y = 2;
    EXPECT_EQ(kontor_of(world, table, city), &kontor);

    City only_x = city;
    only_x.kontor_y.reset();
    EXPECT_EQ(kontor_of(world, table, only_x), nullptr);
    City empty_cell = city;
    empty_cell.kontor_x = 6;
    EXPECT_EQ(kontor_of(world, table, empty_cell), nullptr);
    // The island is 8 by 8, so 7 is the last valid coordinate and 8 the first outside.
    City outside = city;
    outside.kontor_y = 8;
    EXPECT_EQ(kontor_of(world, table, outside), nullptr);
    City no_island = city;
    no_island.island = 1;
    EXPECT_EQ(kontor_of(world, table, no_island), nullptr);
}

TEST(WorldIndexes, FitGoodwill) {
    World world(4, 4);
    world.players = {make_player(PlayerKind::human, 0), make_player(PlayerKind::computer, 3),
                     make_player(PlayerKind::nobody, 0)};
    City village = make_city(0, 0, 1);  // owned by the natives' seat
    village.goodwill = {5};
    City capped = make_city(0, 1, 1);
    capped.goodwill = {2'000'000, 7, 1'000'000, 3};
    City town = make_city(0, 2, 0);
    town.goodwill = {2'000'000};
    City orphan = make_city(0, 3, 255);
    world.set_cities({village, capped, town, orphan});
    fit_goodwill(world);
    // A list of a native city grows to one entry per player: 5 stays, the missing entry of seat 1
    // becomes 200 and that of the empty seat 0.
    EXPECT_EQ(world.cities[0].goodwill, (std::vector<std::uint32_t>{5, 200, 0}));
    // Values above 1,000,000 are cut to it, while a list longer than the three players keeps its
    // extra entry.
    EXPECT_EQ(world.cities[1].goodwill, (std::vector<std::uint32_t>{1'000'000, 7, 1'000'000, 3}));
    // A settlers' city is left alone: its value is not cut and its list does not grow. The city
    // below, whose owner 255 is no seat, stays empty too.
    EXPECT_EQ(world.cities[2].goodwill, (std::vector<std::uint32_t>{2'000'000}));
    EXPECT_TRUE(world.cities[3].goodwill.empty());
}

}  // namespace
}  // namespace tavro::sim
