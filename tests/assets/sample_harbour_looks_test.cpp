// The sample package harbour redraws the sample installation's warehouse
// and small merchant ship, and adds figures and buildings copied from its
// own, with images that hold just as many sprites as they draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/building_images.h"
#include "assets/figure_images.h"
#include "assets/goods.h"
#include "assets/own_buildings.h"
#include "assets/package_figures.h"
#include "assets/package_icons.h"
#include "halvkit/core/files.h"
#include "tests/assets/sample_tables.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_packages.h"

namespace sample_harbour_looks_test {

namespace ta = tavro::assets;

// Lays the package's files out in the folder and reads its graphics text against them, giving the
// images the tests look up by name. The caller owns the folder and has to keep it while it reads
// more from it, as the second test does for sounds and icons.
std::vector<ta::PackageImage> harbour_images(const std::filesystem::path& folder) {
    for (const halvwrite::PackageFileBytes& file : halvwrite::sample_harbour_files()) {
        std::filesystem::create_directories((folder / file.path).parent_path());
        // Uses the expecting form because the asserting one returns without a value, which a
        // function returning a vector can't do.
        EXPECT_TRUE(halvkit::core::write_file(folder / file.path, file.bytes).ok()) << file.path;
    }
    std::vector<ta::PackageImage> images;
    std::vector<std::string> warnings;
    ta::apply_graphics_file(images, "harbour", folder, halvwrite::kHarbourGraphics, warnings);
    // The first warning is read only when the expectation fails, and then the list has at least
    // one entry, so the empty case never reaches front().
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return images;
}

TEST(SampleHarbour, RedrawsTheWarehouseAndTheSmallMerchantShip) {
    const tavro_test::TempFolder folder("sample_harbour_looks");
    const std::vector<ta::PackageImage> images = harbour_images(folder.path);
    const ta::PackageImage* crates = ta::find_package_image(images, "harbour:crates");
    const ta::PackageImage* sloop = ta::find_package_image(images, "harbour:sloop");
    // Both pointers are read through below, so a name that isn't found has to end the test here.
    ASSERT_NE(crates, nullptr);
    ASSERT_NE(sloop, nullptr);

    const ta::BuildingTable buildings = tavro_test::sample_buildings();
    const ta::BuildingType* warehouse = buildings.by_id(20000 + halvwrite::kSampleWarehouse);
    ASSERT_NE(warehouse, nullptr);
    // Compared twice on purpose: with what the warehouse's record draws, and with the package's
    // own constant. If the sample warehouse gains a sprite, the first check fails until the
    // package's image is made larger as well.
    EXPECT_EQ(ta::building_sprite_count(*warehouse), crates->count);
    EXPECT_EQ(crates->count, halvwrite::kHarbourCrateSprites);
    std::vector<ta::SpriteRedirect> redirects;
    std::vector<std::string> warnings;
    ta::apply_building_images_file(redirects, "harbour", halvwrite::kHarbourBuildingImages, images, buildings,
                                   warnings);
    // Comparing with an empty list, instead of asking whether it is empty, makes a failure print
    // the warnings themselves.
    EXPECT_EQ(warnings, std::vector<std::string>{});
    // One redirect covers the warehouse's whole run of sprites: it starts at the record's first
    // sprite, is as long as the image, and leads to the image's first sprite. Nothing else may be
    // redirected.
    EXPECT_EQ(redirects, (std::vector<ta::SpriteRedirect>{{warehouse->gfx, crates->count, crates->first}}));

    const ta::FigureTable figures = tavro_test::sample_figures();
    const ta::FigureType* ship = ta::defined_figure(figures, 21);
    ASSERT_NE(ship, nullptr);
    // Same rule as for the warehouse: the new image has exactly as many sprites as figure 21
    // draws, so no animation frame or direction falls outside it.
    EXPECT_EQ(ta::figure_sprite_count(*ship), sloop->count);
    EXPECT_EQ(sloop->count, halvwrite::kHarbourSloopSprites);
    std::vector<ta::FigureLook> looks;
    ta::apply_figure_images_file(looks, "harbour", halvwrite::kHarbourFigureImages, images, figures,
                                 warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(looks, (std::vector<ta::FigureLook>{{21, sloop->first, false}}));
}

TEST(SampleHarbour, AddsMarinesAClipperAPearlDiverAndAChapel) {
    const tavro_test::TempFolder folder("sample_harbour_additions");
    const std::vector<ta::PackageImage> images = harbour_images(folder.path);
    // One list of warnings is shared by every step of this test and never cleared, so a warning
    // from an early step also fails the later checks. The steps build on each other: goods are
    // given the icons, figures the images and sounds, and buildings all of these together with the
    // figures and services.
    std::vector<std::string> warnings;
    std::vector<ta::PackageSound> sounds;
    ta::apply_sounds_file(sounds, "harbour", folder.path, halvwrite::kHarbourSounds, warnings);
    std::vector<ta::PackageIcon> icons;
    ta::apply_icons_file(icons, "harbour", folder.path, halvwrite::kHarbourIcons, warnings);
    ta::Goods goods;
    ta::apply_goods_file(goods, "harbour", halvwrite::kHarbourGoods, warnings, icons);
    ASSERT_EQ(warnings, std::vector<std::string>{});
    const ta::PackageImage* marines = ta::find_package_image(images, "harbour:marines");
    const ta::PackageImage* hut = ta::find_package_image(images, "harbour:pearl_hut");
    const ta::PackageSound* bell = ta::find_package_sound(sounds, "harbour:bell");
    ASSERT_NE(marines, nullptr);
    ASSERT_NE(hut, nullptr);
    ASSERT_NE(bell, nullptr);

    // A copy that can be changed, because the package's figures are added to the sample's table
    // and looked up in it by number afterwards.
    ta::FigureTable figures = tavro_test::sample_figures();
    std::vector<ta::OwnFigure> own_figures;
    std::vector<ta::OwnUnit> units;
    std::vector<ta::OwnShip> ships;
    ta::apply_own_figures_file(figures, own_figures, "harbour", halvwrite::kHarbourOwnFigures, warnings,
                               images, sounds, &units, &ships);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    // The entries are read by index from here on, so the sizes are asserted and not just expected.
    ASSERT_EQ(units.size(), 1u);
    ASSERT_EQ(ships.size(), 1u);
    EXPECT_EQ(units[0].name("de"), "Marines");
    EXPECT_EQ(units[0].icon, "harbour:anchor");
    EXPECT_EQ(units[0].copies, 1u);
    EXPECT_FALSE(units[0].tint);
    // Four sets of sprites: each colour draws its own.
    EXPECT_EQ(marines->count, halvwrite::kHarbourMarineSprites);
    // Takes the sprite count of figure 1 as the size of one colour's set; the marines' image has
    // to hold four such sets.
    const std::uint32_t set = ta::figure_sprite_count(figures.types[1]);
    EXPECT_EQ(marines->count, 4 * set);
    for (std::uint32_t colour = 0; colour < 4; ++colour) {
        // The unit takes four figure numbers in a row, one for each colour. With sets of 100
        // sprites they would start 0, 100, 200 and 300 after the image's first.
        EXPECT_EQ(figures.types[units[0].number + colour].gfx, marines->first + colour * set);
    }
    EXPECT_EQ(ships[0].name("en"), "Clipper");
    EXPECT_EQ(ships[0].ship_class, 0);
    const ta::FigureType& clipper = figures.types[ships[0].number];
    // The clipper brings no image of its own but starts at the same sprite as figure 21 of the
    // sample.
    EXPECT_EQ(clipper.gfx, figures.types[21].gfx);
    for (const ta::FigureAnim& anim : clipper.anims) {
        // Slots without an animation are skipped; each one that is present must ring the package's
        // bell.
        if (anim.present) {
            EXPECT_EQ(anim.sound, bell->number);
        }
    }
    EXPECT_EQ(figures.ship_type_of(ships[0].number), 0);

    ta::BuildingTable buildings = tavro_test::sample_buildings();
    std::vector<std::string> services;
    // Collects the names of the services before the buildings are read, since the list is handed
    // to the call that creates them.
    ta::own_services(services, "harbour", halvwrite::kHarbourOwnBuildings, warnings);
    EXPECT_EQ(services, std::vector<std::string>{"harbour:harbour_chapel"});
    std::vector<ta::OwnBuilding> own_buildings;
    ta::apply_own_buildings_file(buildings, own_buildings, "harbour", halvwrite::kHarbourOwnBuildings,
                                 warnings, goods, {}, {}, images, &figures, own_figures, sounds, services);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    // The indices below follow the order of the created buildings: the pearl diver first, then the
    // chapel.
    ASSERT_EQ(own_buildings.size(), 2u);
    const ta::BuildingType* diver = buildings.by_id(own_buildings[0].building);
    const ta::BuildingType* chapel = buildings.by_id(own_buildings[1].building);
    ASSERT_NE(diver, nullptr);
    ASSERT_NE(chapel, nullptr);
    EXPECT_EQ(own_buildings[0].id, "harbour:pearl_diver");
    EXPECT_EQ(diver->ware, ta::ware_of(goods, "harbour:pearls"));
    EXPECT_EQ(diver->gfx, hut->first);
    EXPECT_EQ(ta::building_sprite_count(*diver), halvwrite::kHarbourPearlHutSprites);
    // Exactly one bit may be set: bit 13, a mask value of 8192.
    EXPECT_EQ(chapel->service_mask, std::uint64_t{1} << 13);
    // The chapel shares its sprites with the sample's chapel, whereas the diver above draws from
    // the package's image.
    EXPECT_EQ(chapel->gfx, buildings.by_id(20000 + halvwrite::kSampleChapel)->gfx);
}

}  // namespace sample_harbour_looks_test
