// The sample package harbour redraws the sample installation's warehouse
// and small merchant ship with images that hold just as many sprites as they
// draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/building_images.h"
#include "assets/figure_images.h"
#include "halvkit/core/files.h"
#include "tests/assets/sample_tables.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_packages.h"

namespace sample_harbour_looks_test {

namespace ta = tavro::assets;

std::vector<ta::PackageImage> harbour_images(const std::filesystem::path& folder) {
    for (const halvwrite::PackageFileBytes& file : halvwrite::sample_harbour_files()) {
        std::filesystem::create_directories((folder / file.path).parent_path());
        EXPECT_TRUE(halvkit::core::write_file(folder / file.path, file.bytes).ok()) << file.path;
    }
    std::vector<ta::PackageImage> images;
    std::vector<std::string> warnings;
    ta::apply_graphics_file(images, "harbour", folder, halvwrite::kHarbourGraphics, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return images;
}

TEST(SampleHarbour, RedrawsTheWarehouseAndTheSmallMerchantShip) {
    const tavro_test::TempFolder folder("sample_harbour_looks");
    const std::vector<ta::PackageImage> images = harbour_images(folder.path);
    const ta::PackageImage* crates = ta::find_package_image(images, "harbour:crates");
    const ta::PackageImage* sloop = ta::find_package_image(images, "harbour:sloop");
    ASSERT_NE(crates, nullptr);
    ASSERT_NE(sloop, nullptr);

    const ta::BuildingTable buildings = tavro_test::sample_buildings();
    const ta::BuildingType* warehouse = buildings.by_id(20000 + halvwrite::kSampleWarehouse);
    ASSERT_NE(warehouse, nullptr);
    EXPECT_EQ(ta::building_sprite_count(*warehouse), crates->count);
    EXPECT_EQ(crates->count, halvwrite::kHarbourCrateSprites);
    std::vector<ta::SpriteRedirect> redirects;
    std::vector<std::string> warnings;
    ta::apply_building_images_file(redirects, "harbour", halvwrite::kHarbourBuildingImages, images, buildings,
                                   warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(redirects, (std::vector<ta::SpriteRedirect>{{warehouse->gfx, crates->count, crates->first}}));

    const ta::FigureTable figures = tavro_test::sample_figures();
    const ta::FigureType* ship = ta::defined_figure(figures, 21);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ta::figure_sprite_count(*ship), sloop->count);
    EXPECT_EQ(sloop->count, halvwrite::kHarbourSloopSprites);
    std::vector<ta::FigureLook> looks;
    ta::apply_figure_images_file(looks, "harbour", halvwrite::kHarbourFigureImages, images, figures,
                                 warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(looks, (std::vector<ta::FigureLook>{{21, sloop->first, false}}));
}

}  // namespace sample_harbour_looks_test
