/*
 * Checks the generated sample graphics in three ways: as files in a folder looked up by lower-case
 * names, as building pieces put back together in memory, and as palette colours that must stay
 * with their own buildings. Each test makes its own data, so they can run in any order. Sprites
 * are addressed by ranges (first and count) from the generator's headers, not by numbers written
 * here, so a sheet that gains sprites needs those ranges kept in step. Zoom runs from 0 to 2, and
 * every halving of size is written as a shift by the zoom.
 */
#include "tools/halvwrite/sample_graphics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "assets/cursor.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
namespace hw = halvwrite;
namespace ss = halvwrite::sample_sprites;

namespace {

// Adds up the mask bytes instead of testing them, so the sum is a number of pixels only while the
// mask holds nothing but 0 and 1. An image with nothing drawn gives 0, which the callers use to
// spot empty sprites.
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

    // The lookup has to succeed before the path is dereferenced, hence the assertion that ends the
    // test. The same pattern guards every sheet and the cursor file below.
    const auto palette_path = hc::find_case_insensitive(root, "toolgfx/stadtfld.col");
    ASSERT_TRUE(palette_path.has_value());
    auto palette = ta::Palette::load(*palette_path);
    ASSERT_TRUE(palette.ok());
    EXPECT_EQ(palette.value().colours[0], (ta::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(palette.value().colours[15], (ta::Rgba{255, 255, 255, 255}));

    const char* folders[] = {"gfx/", "mgfx/", "sgfx/"};
    // The zoom is also the index into the folder names, so their order matters: the first folder
    // holds tiles 64 pixels wide, the second 32 and the third 16.
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        SCOPED_TRACE(zoom);
        const auto path = hc::find_case_insensitive(root, std::string(folders[zoom]) + "stadtfld.bsh");
        ASSERT_TRUE(path.has_value());
        auto loaded = ta::SpriteSheet::load(*path);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        const ta::SpriteSheet& sheet = loaded.value();
        // Stops the test if the size is wrong, because the checks after the loop index the sheet
        // directly with the generator's ranges.
        ASSERT_EQ(sheet.sprites.size(), ss::kCount);
        for (std::size_t i = 0; i < sheet.sprites.size(); ++i) {
            auto image = sheet.decode(i, 0);
            ASSERT_TRUE(image.ok()) << i;
            EXPECT_EQ(image.value().clipped, 0u) << i;
            // A building's piece whose columns later pieces cover is left empty.
            bool piece = false;
            // Marks the sprites that may decode to an empty image. The ranges are half open: a
            // range with first 40 and count 16 covers 40 to 55. A new building cut into pieces
            // that cover each other belongs in this list, or its empty pieces fail the check
            // below. Being listed excuses a sprite only from drawing something; it must still
            // decode without clipping.
            for (const hw::SpriteRange kind : {ss::kWarehouse, ss::kFarm, ss::kWeaver, ss::kDistillery,
                                               ss::kMarket, ss::kClinic, ss::kTownHouse, ss::kWoodcutter})
                piece = piece || (i >= kind.first && i < kind.first + kind.count);
            if (!piece) {
                EXPECT_GT(drawn(image.value()), 0u) << i;
            }
        }

        // Ground tiles are diamonds filling about half their box.
        const ta::SpriteInfo& tile = sheet.sprites[ss::kWater.first];
        EXPECT_EQ(tile.width, 64u >> zoom);
        // The box is one row lower than half its width: 31, 15 and 7 rows for widths of 64, 32 and
        // 16.
        EXPECT_EQ(tile.height, (32u >> zoom) - 1);
        // The result is taken without a check because the loop above has already decoded every
        // sprite of this sheet. The pixels are those of a coast tile while the box is that of a
        // water tile, so the ratio relies on both having the same size. At zoom 0 the box is 64 ×
        // 31 = 1984 pixels, which lets 834 to 1150 of them be drawn.
        const std::size_t tile_pixels = drawn(sheet.decode(ss::kCoast.first, 0).value());
        EXPECT_NEAR(static_cast<double>(tile_pixels) / (tile.width * tile.height), 0.5, 0.08);

        EXPECT_EQ(sheet.sprites[ss::kWarehouse.first].width, 64u >> zoom);
        EXPECT_GT(sheet.sprites[ss::kChapel.first].height, sheet.sprites[ss::kHouse.first].height);

        // The figures' own sheets, every sprite in them drawn.
        namespace fs = hw::sample_figure_sprites;
        namespace ls = hw::sample_life_sprites;
        // The expected size of most sheets is the end of the last range in it, first plus count: a
        // last range starting at 96 with 8 sprites would mean 104. If another range is appended to
        // a sheet, its entry here has to name the new last one.
        const std::pair<const char*, std::uint32_t> figure_sheets[] = {
            {"soldat.bsh", 4 * hw::sample_soldier_sprites::kFamily},
            {"ship.bsh", fs::kCannonSmoke.first + fs::kCannonSmoke.count},
            {"traeger.bsh", fs::kTownsfolk.first + fs::kTownsfolk.count},
            {"maeher.bsh", fs::kFarmWorkerWorking.first + fs::kFarmWorkerWorking.count},
            {"schatten.bsh", fs::kShadow.count},
            {"effekte.bsh", fs::kWreck.first + fs::kWreck.count},
            {"fische.bsh", ls::kFishCount},
            {"gaukler.bsh", ls::kJuggler.first + ls::kJuggler.count}};
        for (const auto& [name, count] : figure_sheets) {
            SCOPED_TRACE(name);
            const auto path = hc::find_case_insensitive(root, std::string(folders[zoom]) + name);
            ASSERT_TRUE(path.has_value());
            auto figures = ta::SpriteSheet::load(*path);
            ASSERT_TRUE(figures.ok());
            // The loop runs to the expected count, not to the sheet's own size, so the two must
            // agree before anything is decoded.
            ASSERT_EQ(figures.value().sprites.size(), count);
            for (std::uint32_t i = 0; i < count; ++i) {
                auto image = figures.value().decode(i, 0);
                ASSERT_TRUE(image.ok()) << i;
                EXPECT_GT(drawn(image.value()), 0u) << i;
            }
        }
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
    // Copies one pixel's red, green, blue and alpha bytes out of the row-by-row image. The row
    // length of 32 is fixed here, matching the width expected above. For (3, 8) the offset is (8 ×
    // 32 + 3) × 4 = 1036, so bytes 1036 to 1039 are compared.
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t at = (y * 32 + x) * 4;
        return std::vector<std::uint8_t>(arrow.rgba.begin() + at, arrow.rgba.begin() + at + 4);
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(3, 8), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    // Only the alpha is compared, since the colour stored under a fully clear pixel makes no
    // difference to what is seen.
    EXPECT_EQ(pixel(30, 2)[3], 0);

    // The picking cross: its middle is the hot spot, white inside a black border.
    auto picking = ta::read_cursor(hc::read_file(*dll).value(), hw::kSamplePickCursor);
    ASSERT_TRUE(picking.ok()) << picking.error().message;
    const ta::CursorImage& cross = picking.value();
    EXPECT_EQ(cross.width, 32u);
    EXPECT_EQ(cross.hot_x, 15u);
    EXPECT_EQ(cross.hot_y, 15u);
    // Same layout as for the arrow, but reading the cross: its middle (15, 15) starts at byte (15
    // × 32 + 15) × 4 = 1980.
    const auto cross_pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t at = (y * 32 + x) * 4;
        return std::vector<std::uint8_t>(cross.rgba.begin() + at, cross.rgba.begin() + at + 4);
    };
    EXPECT_EQ(cross_pixel(15, 15), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(cross_pixel(15, 3), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(cross_pixel(2, 2)[3], 0);
}

// Drawn as the map draws a 2 × 2 building, each piece at its own tile in draw
// order, the pieces of the warehouse, the farm, the weaver and the distillery give each whole
// picture from every side.
TEST(SampleGraphics, LargeBuildingPiecesMakeTheWholeBuildingFromEverySide) {
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        // The sheet is built, written to bytes and read back without a folder, so the pieces pass
        // through the real file format before they are put together.
        const std::vector<hw::SpriteRecord> records = hw::sample_map_sprites(zoom);
        std::vector<std::uint8_t> bytes = hw::sprite_sheet_file(records);
        auto file = ta::ChunkFile::from_bytes(bytes);
        ASSERT_TRUE(file.ok());
        auto sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value());
        ASSERT_TRUE(sheet.ok());
        // Half a tile's width and height on the screen: 32 and 16 pixels at zoom 0, 16 and 8 at
        // zoom 1, 8 and 4 at zoom 2. Moving one tile along either map axis shifts a piece by
        // exactly these amounts.
        const int hw_px = 32 >> zoom;
        const int hh_px = 16 >> zoom;
        // Walks five buildings with four sides each in one counter. For example n = 13 picks the
        // distillery, and 13 % 4 gives side 1.
        for (unsigned n = 0; n < 20; ++n) {
            const hw::SpriteRange kind = n < 4    ? ss::kWarehouse
                                         : n < 8  ? ss::kFarm
                                         : n < 12 ? ss::kWeaver
                                         : n < 16 ? ss::kDistillery
                                                  : ss::kMarket;
            const unsigned side = n % 4;
            SCOPED_TRACE(testing::Message()
                         << "zoom " << zoom << " sprites " << kind.first << " side " << side);
            const hw::Picture whole = hw::sample_large_building(zoom, kind, side);
            const int w = static_cast<int>(whole.width);
            const int h = static_cast<int>(whole.height);
            // Cells start at -1 and are wider than a palette index, so a spot no piece has drawn
            // differs from every colour, including index 0.
            std::vector<int> canvas(static_cast<std::size_t>(w) * h, -1);
            // Tiles in draw order: row ia + ib, then ia.
            for (const auto& [ia, ib] : {std::pair{0u, 0u}, {0u, 1u}, {1u, 0u}, {1u, 1u}}) {
                // Finds the piece that stands on this tile by trying all four and asking which
                // tile each one belongs to from this side. The start value 4 is no piece at all,
                // so a mapping that misses a tile is caught by the assertion after the search.
                unsigned piece = 4;
                for (unsigned p = 0; p < 4; ++p) {
                    unsigned pa = 0, pb = 0;
                    hw::large_piece_tile(side, p % 2, p / 2, pa, pb);
                    if (pa == ia && pb == ib) piece = p;
                }
                ASSERT_LT(piece, 4u);
                // Each building's sprites lie side after side with four pieces per side, so side
                // 2, piece 3 is sprite first + 11.
                auto image = sheet.value().decode(kind.first + 4 * side + piece, 0);
                ASSERT_TRUE(image.ok());
                const ta::IndexedImage& sprite = image.value();
                // Places the piece by the left and bottom edges of its tile. At zoom 0, tile (0,
                // 0) gets left 32 and bottom h - 32, tile (0, 1) left 0 and bottom h - 16, tile
                // (1, 0) left 64 and bottom h - 16, and tile (1, 1) left 32 and bottom h. Sprites
                // hang from the bottom edge because their heights differ.
                const int left = (static_cast<int>(ia) - static_cast<int>(ib) + 1) * hw_px;
                const int bottom = h - (2 - static_cast<int>(ia) - static_cast<int>(ib)) * hh_px;
                for (std::uint32_t y = 0; y < sprite.height; ++y) {
                    for (std::uint32_t x = 0; x < sprite.width; ++x) {
                        const std::size_t at = std::size_t{y} * sprite.width + x;
                        // Clear pixels must leave the canvas alone, or a front piece would erase
                        // what the pieces behind it have drawn.
                        if (sprite.opaque[at] == 0) continue;
                        const int cx = left + static_cast<int>(x);
                        const int cy = bottom - static_cast<int>(sprite.height) + static_cast<int>(y);
                        // Guards the write below and also demands that no piece draws outside the
                        // box of the whole picture.
                        ASSERT_TRUE(cx >= 0 && cx < w && cy >= 0 && cy < h);
                        canvas[static_cast<std::size_t>(cy) * w + cx] = sprite.pixels[at];
                    }
                }
            }
            for (std::size_t i = 0; i < canvas.size(); ++i) {
                // A clear pixel of the whole picture has to be untouched on the canvas too, so
                // pieces that draw too much fail just like pieces that draw too little.
                const int expected = whole.opaque[i] != 0 ? whole.pixels[i] : -1;
                ASSERT_EQ(canvas[i], expected) << "pixel " << i % w << "," << i / w;
            }
        }
    }
}

// The town's buildings that a picture of the map shows by their own
// colours: the settler's house by its slates, the fisher's hut by its tiles,
// the marketplace by its tan awnings. Seen from every side some piece of the
// building draws its colours, and no other sprite of the map's or the
// walkers' sheets draws any of them at any zoom.
TEST(SampleGraphics, OnlyTheirOwnBuildingsDrawTheTownsMarkColours) {
    const tavro_test::TempFolder temp("sample_graphics_roof");
    ASSERT_TRUE(hw::write_sample_graphics(temp.path).ok());
    // Ties a building's sprite range to the palette indices reserved for it. Both first and last
    // belong to the colour range.
    struct Mark {
        const char* what;
        hw::SpriteRange sprites;
        std::uint32_t sides;  // the sprites hold the building's pieces side by side
        std::uint8_t first, last;
    };
    const Mark marks[] = {
        {"settler's house", ss::kTownHouse, 4, ss::kTownHouseRoofFirst, ss::kTownHouseRoofLast},
        {"fisher's hut", ss::kFisher, 1, ss::kFisherRoofFirst, ss::kFisherRoofLast},
        {"marketplace", ss::kMarketplace, 1, ss::kMarketplaceAwningFirst, ss::kMarketplaceAwningLast},
    };
    // Tests the mask before the colour, because a clear pixel may carry an index inside the range
    // without being seen.
    const auto marked = [](const ta::IndexedImage& image, const Mark& mark) {
        std::size_t count = 0;
        for (std::size_t p = 0; p < image.pixels.size(); ++p) {
            count +=
                image.opaque[p] != 0 && image.pixels[p] >= mark.first && image.pixels[p] <= mark.last ? 1 : 0;
        }
        return count;
    };
    const char* folders[] = {"gfx/", "mgfx/", "sgfx/"};
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        for (const char* name : {"stadtfld.bsh", "soldat.bsh", "ship.bsh", "traeger.bsh", "maeher.bsh",
                                 "schatten.bsh", "effekte.bsh", "fische.bsh", "gaukler.bsh"}) {
            const auto path = hc::find_case_insensitive(temp.path, std::string(folders[zoom]) + name);
            ASSERT_TRUE(path.has_value()) << folders[zoom] << name;
            auto sheet = ta::SpriteSheet::load(*path);
            ASSERT_TRUE(sheet.ok());
            // Sprite numbers mean something only within their own sheet, so the building's range
            // is applied to the map sheet alone; in the other sheets not a single pixel may have a
            // mark colour.
            const bool map_sheet = std::string(name) == "stadtfld.bsh";
            for (const Mark& mark : marks) {
                SCOPED_TRACE(testing::Message() << folders[zoom] << name << ", " << mark.what);
                std::vector<std::size_t> sides(mark.sides, 0);
                for (std::size_t i = 0; i < sheet.value().sprites.size(); ++i) {
                    auto image = sheet.value().decode(i, 0);
                    ASSERT_TRUE(image.ok()) << i;
                    const std::size_t count = marked(image.value(), mark);
                    if (map_sheet && i >= mark.sprites.first && i < mark.sprites.first + mark.sprites.count) {
                        // Adds the pixels to the side the sprite belongs to. With 16 sprites and 4
                        // sides a group has 4 sprites, so the sprite at offset 6 counts for side
                        // 1. The number of sprites has to be a multiple of the sides, or the index
                        // could run past the vector.
                        sides[(i - mark.sprites.first) / (mark.sprites.count / mark.sides)] += count;
                    } else {
                        EXPECT_EQ(count, 0u) << i;
                    }
                }
                if (map_sheet) {
                    // The sum over a side has to be positive, not each sprite, as single pieces
                    // may lack the colour or be hidden by others.
                    for (const std::size_t side : sides) EXPECT_GT(side, 0u);
                }
            }
        }
    }
}
