#pragma once

// The inputs the simulation's benchmarks share: the sample installation's
// tables, and the sample game scaled up to 50 islands as a savegame, 20 of
// them settled with a city of 500 houses (10,000 houses in all).

#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_bench {

namespace ta = tavro::assets;

inline constexpr std::uint16_t kIslands = 50;
inline constexpr std::uint16_t kCities = 20;
inline constexpr std::uint16_t kSide = 40;
inline constexpr std::uint16_t kHousesPerCity = 500;  // 20 × 500 = 10,000 houses

inline constexpr std::uint32_t tile_bits(unsigned player, unsigned city) {
    return player << 22 | city << 14;
}

inline ta::ChunkFile scaled_savegame() {
    halvwrite::SampleGame g = halvwrite::sample_game();
    const ta::Island pattern = g.islands[0];
    const ta::CityRecord city = g.state.cities[0];
    const ta::HouseRecord house = g.state.houses[0];
    g.islands.clear();
    g.state.cities.clear();
    g.state.houses.clear();
    g.state.warehouses.clear();
    g.state.consumption.clear();
    for (std::uint16_t i = 0; i < kIslands; ++i) {
        ta::Island island;
        island.header = pattern.header;
        island.header.number = static_cast<std::uint16_t>(i + 1);
        island.header.width = kSide;
        island.header.height = kSide;
        island.header.x = static_cast<std::uint16_t>(5 + (i % 10) * (kSide + 8));
        island.header.y = static_cast<std::uint16_t>(5 + (i / 10) * (kSide + 8));
        std::vector<ta::IslandTile> ground;
        for (std::uint16_t y = 0; y < kSide; ++y)
            for (std::uint16_t x = 0; x < kSide; ++x)
                ground.push_back({halvwrite::kSampleGround, x, y, tile_bits(7, 7)});
        std::vector<ta::IslandTile> buildings;
        const bool settled = i < kCities;
        for (std::uint16_t k = 0; settled && k < kHousesPerCity; ++k) {
            const auto x = static_cast<std::uint16_t>(2 + k % 25);
            const auto y = static_cast<std::uint16_t>(2 + k / 25);
            buildings.push_back({halvwrite::kSampleHouse, x, y, tile_bits(0, 0)});
            ta::HouseRecord h = house;
            h.island = static_cast<std::uint8_t>(i + 1);
            h.x = static_cast<std::uint8_t>(x);
            h.y = static_cast<std::uint8_t>(y);
            g.state.houses.push_back(h);
        }
        island.layers = {std::move(ground), std::move(buildings)};
        g.islands.push_back(std::move(island));
        if (settled) {
            ta::CityRecord c = city;
            c.island = static_cast<std::uint8_t>(i + 1);
            c.name = "Stadt " + std::to_string(i + 1);
            g.state.cities.push_back(c);
        }
    }
    g.plan.islands.clear();
    for (std::uint16_t i = 0; i < kIslands; ++i) {
        g.plan.islands.push_back(
            ta::ScenarioPlan::Island{0, 0, 0, static_cast<std::uint8_t>(i + 1), 0, 0, 0});
    }
    auto file = ta::ChunkFile::from_bytes(halvwrite::game_bytes(g, true));
    return std::move(file).value();
}

// The building and figure tables of the sample installation; empty when they
// cannot be read (the benchmarks then report the error).
inline halvkit::core::Result<ta::BuildingTable> sample_buildings() {
    return ta::BuildingTable::from_cod(
        ta::cod::parse(halvwrite::sample_haeuser_text(), ta::cod_predefined_haeuser()));
}

inline halvkit::core::Result<ta::FigureTable> sample_figures() {
    return ta::FigureTable::from_cod(
        ta::cod::parse(halvwrite::minimal_figuren_text(), ta::cod_predefined_figuren()));
}

}  // namespace tavro_bench
