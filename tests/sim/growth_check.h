/*
 * Compares the growth entries of a world with its tiles and returns a gtest result that names the
 * first fault found. The entries are turned into cell keys and sorted once; the sorted list serves
 * both the search for duplicates and the lookup of each growing tile. Nothing in the world is
 * changed.
 */
#pragma once

// The audit of the growth entries that scenario tests run after every tick:
// no tile has two entries, and every tile that grows has one.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"

namespace tavro::sim::fixture {

inline ::testing::AssertionResult growth_entries_sound(const World& world,
                                                       const assets::BuildingTable& table) {
    const auto where = [](std::uint64_t key) {
        // Takes a cell key apart: the island above bit 32, y in bits 16 to 31, x in the low 16.
        // Island 2 with x 5 and y 7 is 2 * 2^32 + 7 * 65536 + 5.
        return "island " + std::to_string(key >> 32) + " tile (" + std::to_string(key & 0xFFFF) + ", " +
               std::to_string((key >> 16) & 0xFFFF) + ")";
    };
    std::vector<std::uint64_t> keys;
    keys.reserve(world.growth.entries.size());
    for (const GrowthEntry& entry : world.growth.entries) {
        keys.push_back(World::cell_key(entry.island, entry.x, entry.y));
    }
    // Sorting puts equal keys side by side for adjacent_find, and binary_search below needs the
    // same order.
    std::sort(keys.begin(), keys.end());
    const auto twice = std::adjacent_find(keys.begin(), keys.end());
    if (twice != keys.end()) {
        return ::testing::AssertionFailure() << where(*twice) << " has two growth entries";
    }
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const IslandMap& map = world.islands[i].map;
        const auto island = static_cast<std::uint16_t>(i);
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) {
                const auto cx = static_cast<std::uint16_t>(x);
                const auto cy = static_cast<std::uint16_t>(y);
                // A true result does not fail the audit by itself: the tile's key must also be
                // absent from the sorted keys.
                if (!missing_growth_entry(world.growth, table, island, cx, cy, map.cell(x, y))) {
                    continue;
                }
                const std::uint64_t key = World::cell_key(island, cx, cy);
                if (!std::binary_search(keys.begin(), keys.end(), key)) {
                    return ::testing::AssertionFailure() << where(key) << " grows without a growth entry";
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tavro::sim::fixture
