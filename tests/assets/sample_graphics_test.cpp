#include "tools/halvwrite/sample_graphics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "assets/cursor.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
namespace hw = halvwrite;
namespace ss = halvwrite::sample_sprites;

namespace {

std::size_t drawn(const ta::IndexedImage& image) {
    std::size_t count = 0;
    for (const std::uint8_t o : image.opaque) count += o;
    return count;
}

}  // namespace

// The installation's map graphics as the renderer will find them: through
// lower-case names, at every zoom, every sprite decodable and in its place.
TEST(SampleGraphics, EveryZoomHasAReadablePaletteAndMapSheets) {
    const tavro_test::TempFolder temp("sample_graphics");
    const auto& root = temp.path;
    ASSERT_TRUE(hw::write_sample_graphics(root).ok());

    const auto palette_path = hc::find_case_insensitive(root, "toolgfx/stadtfld.col");
    ASSERT_TRUE(palette_path.has_value());
    auto palette = ta::Palette::load(*palette_path);
    ASSERT_TRUE(palette.ok());
    EXPECT_EQ(palette.value().colours[0], (ta::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(palette.value().colours[15], (ta::Rgba{255, 255, 255, 255}));

    const char* folders[] = {"gfx/", "mgfx/", "sgfx/"};
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        SCOPED_TRACE(zoom);
        const auto path = hc::find_case_insensitive(root, std::string(folders[zoom]) + "stadtfld.bsh");
        ASSERT_TRUE(path.has_value());
        auto loaded = ta::SpriteSheet::load(*path);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        const ta::SpriteSheet& sheet = loaded.value();
        ASSERT_EQ(sheet.sprites.size(), ss::kCount);
        for (std::size_t i = 0; i < sheet.sprites.size(); ++i) {
            auto image = sheet.decode(i, 0);
            ASSERT_TRUE(image.ok()) << i;
            EXPECT_EQ(image.value().clipped, 0u) << i;
            EXPECT_GT(drawn(image.value()), 0u) << i;
        }

        // Ground tiles are diamonds filling about half their box.
        const ta::SpriteInfo& tile = sheet.sprites[ss::kWater.first];
        EXPECT_EQ(tile.width, 64u >> zoom);
        EXPECT_EQ(tile.height, (32u >> zoom) - 1);
        const std::size_t tile_pixels = drawn(sheet.decode(ss::kCoast.first, 0).value());
        EXPECT_NEAR(static_cast<double>(tile_pixels) / (tile.width * tile.height), 0.5, 0.08);

        EXPECT_EQ(sheet.sprites[ss::kWarehouse.first].width, 128u >> zoom);
        EXPECT_GT(sheet.sprites[ss::kChapel.first].height, sheet.sprites[ss::kHouse.first].height);

        const auto carriers = hc::find_case_insensitive(root, std::string(folders[zoom]) + "traeger.bsh");
        ASSERT_TRUE(carriers.has_value());
        auto figures = ta::SpriteSheet::load(*carriers);
        ASSERT_TRUE(figures.ok());
        EXPECT_EQ(figures.value().sprites.size(), ss::kCarrier.count);
    }

    // The arrow: its tip is the hot spot, white inside a black border, clear around it.
    const auto dll = hc::find_case_insensitive(root, "Language.dll");
    ASSERT_TRUE(dll.has_value());
    auto cursor = ta::read_cursor(hc::read_file(*dll).value(), hw::kSampleArrowCursor);
    ASSERT_TRUE(cursor.ok()) << cursor.error().message;
    const ta::CursorImage& arrow = cursor.value();
    EXPECT_EQ(arrow.width, 32u);
    EXPECT_EQ(arrow.height, 32u);
    EXPECT_EQ(arrow.hot_x, 0u);
    EXPECT_EQ(arrow.hot_y, 0u);
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t at = (y * 32 + x) * 4;
        return std::vector<std::uint8_t>(arrow.rgba.begin() + at, arrow.rgba.begin() + at + 4);
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(3, 8), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(30, 2)[3], 0);
}
