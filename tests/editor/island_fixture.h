#pragma once

// Island files for the tests of new islands and island files: Halvoria
// island files written by the format writer (one full of per-game values,
// one without tiles) and a package folder with three islands of size class 4
// and climate 0, the second of them the full one.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/island_file.h"
#include "assets/mod_package.h"
#include "halvkit/core/files.h"
#include "sim/generation/package_islands.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_templates.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro::editor::fixture {

// As wide as the sample's templates of class 4.
inline constexpr std::uint16_t kLargeWidth = 78;
inline constexpr std::uint16_t kLargeHeight = 24;

// A meadow island of class 4 with two deposits that players found, a
// drought, craters, explored and settled bits and odd crops.
inline assets::Island full_island(std::uint16_t number) {
    assets::Island island = halvwrite::template_island(0, 4, number, kLargeWidth, kLargeHeight);
    assets::IslandHeader& h = island.header;
    h.number = 33;
    h.x = 500;
    h.y = 600;
    h.template_number = 4;
    h.deposits = {{2, 3, 8, assets::SlotSet(0x05), 1, 2560}, {3, 12, 8, assets::SlotSet(0x02), 0, 1600}};
    h.craters = {{4, 4, 9}};
    h.player_bits = 0x03;
    h.drought = 1;
    h.explored = 0x06;
    h.drought_time = 1234;
    h.drought_start = 1;
    h.flag2 = 1;
    h.fertility = 99;
    h.climate = 0;
    return island;
}

inline std::vector<std::uint8_t> island_file(const assets::Island& island) {
    return halvwrite::template_file(island);
}

// An island header with no tile layer.
inline std::vector<std::uint8_t> bare_island_file() {
    assets::Island island = halvwrite::template_island(0, 4, 0, kLargeWidth, kLargeHeight);
    island.layers.clear();
    return island_file(island);
}

struct IslandPackage {
    tavro_test::TempFolder folder{"island_package"};
    assets::ModPackage package;
    std::vector<sim::PackageIsland> islands;
    std::vector<std::string> warnings;

    IslandPackage() {
        package.id = "reefs";
        package.folder = folder.path / "reefs";
        put("plain.scp", island_file(halvwrite::template_island(0, 4, 1, kLargeWidth, kLargeHeight)));
        put("full.scp", island_file(full_island(2)));
        put("other.scp", island_file(halvwrite::template_island(0, 4, 3, kLargeWidth, kLargeHeight)));
        sim::apply_islands_file(islands, package,
                                "[plain]\nfile = \"plain.scp\"\n[full]\nfile = \"full.scp\"\n"
                                "[other]\nfile = \"other.scp\"\n",
                                warnings);
    }
    void put(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::filesystem::create_directories(package.folder);
        EXPECT_TRUE(halvkit::core::write_file(package.folder / name, bytes).ok());
    }
};

}  // namespace tavro::editor::fixture
