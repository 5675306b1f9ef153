/*
 * Checks that the generated full-size installation is as large and consistent as a real one. The
 * first test counts map and figure sprites and checks that the listed figures end within their
 * sheets. The second parses the two COD texts into building and figure tables and checks that the
 * sprite ranges they name fit the same sheets. Both take the sheet sizes from one shared array,
 * painted on first use.
 */
#include "tools/halvwrite/full_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "tools/halvwrite/full_graphics.h"

namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;

// The figure sheets of the smallest zoom, which paints quickly and numbers
// its sprites as every zoom does: sprites per sheet by Blocknr.
const std::array<std::uint64_t, 11>& painted_sheets() {
    // Filled once on first use, so the sheets are painted a single time for all tests. A sheet
    // name that is not met keeps 0, and a figure with sprites then fails its bound check.
    static const std::array<std::uint64_t, 11> sizes = [] {
        static constexpr const char* kNames[11] = {
            "",           "SOLDAT.BSH",  "SHIP.BSH",    "TRAEGER.BSH",  "MAEHER.BSH",
            "TIERE.BSH",  "EFFEKTE.BSH", "NUMBERS.BSH", "SCHATTEN.BSH", "FISCHE.BSH",
            "GAUKLER.BSH"};
        std::array<std::uint64_t, 11> made{};
        for (const auto& [name, sprites] : hw::full_figure_sheets(2)) {
            for (std::size_t s = 1; s < made.size(); ++s) {
                if (name == kNames[s]) made[s] = sprites.size();
            }
        }
        return made;
    }();
    return sizes;
}

TEST(FullInstallation, SheetsHoldARealInstallationsSprites) {
    const hw::FullMapCatalogue& map = hw::full_map_catalogue();
    EXPECT_GE(map.count, 6000u);
    // The smallest zoom paints quickly and numbers its sprites as every zoom does.
    EXPECT_EQ(hw::full_map_sprites(2).size(), map.count);
    std::uint64_t figures = 0;
    for (const std::uint64_t n : painted_sheets()) figures += n;
    EXPECT_GE(figures, 10000u);
    for (const hw::FullFigure& f : hw::full_figures()) {
        SCOPED_TRACE(f.name);
        // The sum is one past the figure's last sprite, so it may equal the sheet's size.
        EXPECT_LE(f.gfx + f.count(), painted_sheets()[f.sheet]);
    }
}

TEST(FullInstallation, TablesOfARealGameDrawWithinTheSheets) {
    auto buildings =
        ta::BuildingTable::from_cod(ta::cod::parse(hw::full_haeuser_text(), ta::cod_predefined_haeuser()));
    ASSERT_TRUE(buildings.ok()) << buildings.error().message;
    EXPECT_GE(buildings.value().types.size(), 950u);
    const std::uint64_t map_sprites = hw::full_map_catalogue().count;
    for (const ta::BuildingType& t : buildings.value().types) {
        SCOPED_TRACE(t.id);
        // The footprint's sprites, and every frame of an animation.
        const std::uint64_t frames = std::max<std::uint64_t>(t.anim_count, 1);
        // The larger extent counts: 4 frames 8 sprites apart on a 2 by 2 building give max(32, 4)
        // = 32; with anim_add 0 the footprint's 4 decide.
        const std::uint64_t span =
            std::max<std::uint64_t>(frames * t.anim_add, std::uint64_t{t.size_x} * t.size_y);
        EXPECT_LE(t.gfx + span, map_sprites);
    }

    auto figures =
        ta::FigureTable::from_cod(ta::cod::parse(hw::full_figuren_text(), ta::cod_predefined_figuren()));
    ASSERT_TRUE(figures.ok()) << figures.error().message;
    std::size_t present = 0;
    for (const ta::FigureType& f : figures.value().types) present += f.present ? 1 : 0;
    EXPECT_GE(present, 100u);
    // Each unit family's four colour blocks follow each other in the soldier sheet.
    const std::uint64_t soldiers = painted_sheets()[1];
    for (const std::uint32_t family : ta::FigureTable::kUnitFamilies) {
        SCOPED_TRACE(family);
        const ta::FigureType& first = figures.value().types.at(family);
        const ta::FigureType& second = figures.value().types.at(family + 1);
        ASSERT_TRUE(first.present && second.present);
        EXPECT_EQ(first.block, 1);
        ASSERT_GT(second.gfx, first.gfx);
        // The gap to the next type is taken as one colour block: from 100 to 150, four blocks end
        // at 300. The check above keeps a negative gap from becoming a huge unsigned product.
        EXPECT_LE(first.gfx + 4ull * (second.gfx - first.gfx), soldiers);
    }
}

}  // namespace
