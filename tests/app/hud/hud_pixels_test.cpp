/*
 * Draws the interface on a software renderer and compares single pixels with the colours of the
 * sample graphics. DrawnHud does the common work: it creates and lays out an interface, draws one
 * frame with a ship on the map and copies the surface into a picture. Tests that open a window
 * afterwards draw again and must copy the picture again, since pixels are read from the copy and
 * not from the surface. The expected positions hold for 1024 x 768 at scale 1.0, where the side
 * panel begins at x = 768.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "tests/sim/world_fixture.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_interface.h"

namespace {

namespace ta = tavro::assets;
namespace fx = tavro::sim::fixture;
namespace si = halvwrite::sample_interface;
using tavro::app::Hud;
using namespace tavro_test::sample_pixels;

// The picture is a snapshot: at() shows what was on the surface when picture was last assigned, so
// each draw has to be followed by a new copy before its pixels are checked.
struct Canvas {
    tavro_test::render::SoftwareSurface surface{1024, 768};
    tavro::render::RgbaImage picture;

    Rgba at(std::int64_t x, std::int64_t y) const { return pixel_at(picture, x, y); }
};

// The interface over the sample installation on a software renderer,
// drawn once with the view's rotation, a frame and a ship of player 0.
struct DrawnHud {
    // Comes before hud so that the renderer outlives the interface that draws with it; members are
    // destroyed in reverse order.
    Canvas canvas;
    std::unique_ptr<Hud> hud;
    tavro::sim::World world{176, 176};
    ta::BuildingTable buildings;
    tavro::render::BannerTable banners;

    DrawnHud(std::uint8_t rotation, const std::array<std::pair<double, double>, 4>& view) {
        hud = Hud::create(canvas.surface.renderer, tavro_test::viewer::Sample::get().directory,
                          sample_colours(), nullptr, false);
        // Without an interface the picture stays empty, which is why the tests assert that hud is
        // not null before they read a pixel.
        if (!hud) return;
        hud->layout(1024, 768, 1.0);
        hud->view_rotation = rotation;
        hud->player = 0;
        tavro::sim::Ship ship;
        ship.id = 1;
        ship.owner = 0;
        ship.figure = 21;
        // 4096 fine units make one cell, so the ship stands on cell (100, 100). The rotation test
        // finds it at the same offset in the minimap, one pixel for each cell of this 176 x 176
        // world.
        ship.fine_x = 100 * 4096;
        ship.fine_y = 100 * 4096;
        world.ships.push_back(ship);
        hud->draw(world, buildings, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        canvas.picture = canvas.surface.picture();
    }
    void keep_on_failure(const std::string& name) const {
        tavro_test::sample_pixels::keep_on_failure(canvas.picture, name);
    }
};

TEST(HudPixels, SideRotationBarAndMinimap) {
    const std::array<std::pair<double, double>, 4> frame{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
    // Each view rotation has its own sprite, counted on from the first one, so r = 2 expects the
    // sprite at first + 2. The rest of the picture has to be the same in all four.
    for (std::uint8_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(static_cast<int>(r));
        DrawnHud drawn(r, frame);
        ASSERT_NE(drawn.hud, nullptr);
        const Canvas& c = drawn.canvas;
        const ta::Gadget& place = *drawn.hud->ctrl_panel->layout().find(30005);
        // The side panel begins at x = 768 and y = 0, so the gadget's x is shifted and its y is
        // used as it is.
        const int mx = 768 + place.position[0];
        const int my = place.position[1];
        EXPECT_EQ(drawn.hud->minimap_rect(), (tavro::ui::Rect{mx, my, place.size[0], place.size[1]}));
        EXPECT_EQ(c.at(770, 300), sprite_colour(si::kSideBackground)) << "the panel's background";
        EXPECT_EQ(c.at(770, 700), sprite_colour(si::kSideBackground)) << "lengthened down the side";
        EXPECT_EQ(c.at(768 + 214, 22), sprite_colour(si::kRotations.first + r)) << "the view's rotation";
        EXPECT_EQ(c.at(300, 750), sprite_colour(si::kBarBackground)) << "the bar's background widened";
        EXPECT_EQ(c.at(mx + 170, my + 170), sprite_colour(si::kMinimapBackground))
            << "the minimap's background";
        // The frame's corner is at (10, 10), yet its first white pixel is checked at 9 and the
        // black around it at 8. White returns at 13, four pixels on, with the black of that next
        // square at 12 between them.
        EXPECT_EQ(c.at(mx + 8, my + 8), (Rgba{0, 0, 0, 255})) << "the frame's black";
        EXPECT_EQ(c.at(mx + 9, my + 9), (Rgba{255, 255, 255, 255})) << "the frame's white";
        EXPECT_EQ(c.at(mx + 13, my + 9), (Rgba{255, 255, 255, 255})) << "the next dash";
        EXPECT_EQ(c.at(mx + 12, my + 9), (Rgba{0, 0, 0, 255})) << "the gap, inside the next black square";
        EXPECT_EQ(c.at(mx + 100, my + 100), (Rgba{0, 0, 255, 255})) << "the player's ship";
        // The point lies in the map region, which the interface must not paint over while no
        // window is open.
        EXPECT_EQ(c.at(100, 100), (Rgba{0, 0, 0, 255})) << "the map is left alone";
        drawn.keep_on_failure("hud_pixels_" + std::to_string(r));
    }
}

TEST(HudPixels, TheFrameIsCutAtTheMinimapsEdge) {
    // The left side of this frame runs along x = 0. In the rotation test the white lies one pixel
    // before a corner at 10, so here it would fall on -1, outside the minimap. The column at m.x -
    // 1 must therefore still show the side panel.
    const std::array<std::pair<double, double>, 4> frame{{{0, 10}, {0, 40}, {20, 40}, {20, 10}}};
    DrawnHud drawn(0, frame);
    ASSERT_NE(drawn.hud, nullptr);
    const tavro::ui::Rect m = drawn.hud->minimap_rect();
    EXPECT_EQ(drawn.canvas.at(m.x, m.y + 10), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(drawn.canvas.at(m.x - 1, m.y + 10), sprite_colour(si::kSideBackground)) << "cut";
    drawn.keep_on_failure("hud_pixels_cut");
}

TEST(HudPixels, NoFrameForBrokenCorners) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One bad coordinate among eight is enough to drop the whole frame. The first corner is sound
    // and the same as in the rotation test, where the pixel at (9, 9) is white; here that pixel
    // must show the background.
    const std::array<std::pair<double, double>, 4> frame{{{10, 10}, {nan, 10}, {30, 30}, {10, 30}}};
    DrawnHud drawn(0, frame);
    ASSERT_NE(drawn.hud, nullptr);
    const tavro::ui::Rect m = drawn.hud->minimap_rect();
    EXPECT_EQ(drawn.canvas.at(m.x + 9, m.y + 9), sprite_colour(si::kMinimapBackground));
    drawn.keep_on_failure("hud_pixels_nan");
}

// A world exactly the minimap's size: islands of four owners and of none,
// a coast of island water, and the open sea round them. Without a frame or
// ships every pixel of the minimap shows its cell's colour, the background
// where the cell has none.
TEST(HudPixels, AWorldTheMinimapsSizeShowsEachCellAtItsPixel) {
    Canvas canvas;
    std::unique_ptr<Hud> hud =
        Hud::create(canvas.surface.renderer, tavro_test::viewer::Sample::get().directory, sample_colours(),
                    nullptr, false);
    ASSERT_NE(hud, nullptr);
    hud->layout(1024, 768, 1.0);
    hud->player = 0;
    const tavro::ui::Rect m = hud->minimap_rect();
    // The last island begins at column 5 + 27 = 32 and is 8 wide, so it ends at column 39; its
    // rows end at 29. A smaller minimap would give a world too small to hold it.
    ASSERT_GT(m.w, 40);
    ASSERT_GT(m.h, 40);

    fx::TableBuilder builder;
    builder.add(fx::kGrass, 1, 1, fx::kKindGround);
    builder.add(fx::kSea, 1, 1, fx::kKindSea);
    const ta::BuildingType* grass = builder.table.by_id(fx::kGrass);
    const auto sea = static_cast<std::uint16_t>(builder.table.by_id(fx::kSea)->gfx);
    // With the world as wide and high as the minimap, one cell falls on one pixel and no scaling
    // blurs the comparison.
    tavro::sim::World world{static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h)};
    tavro::render::BannerTable banners;
    // Player, colour and banner share the index i, so a cell's owner leads straight to one known
    // colour.
    for (std::uint8_t i = 0; i < 4; ++i) {
        tavro::sim::Player player = fx::make_player(tavro::sim::PlayerKind::human);
        player.colour = i;
        world.players.push_back(player);
        tavro::render::Banner banner;
        banner.has_colour_index = true;
        banner.colour_index = i;
        banners.banners.push_back(banner);
    }
    // Island i at (5 + 9 i, 3 + 7 i), 8 x 6 cells: column c belongs to player
    // (c + i) % 5 (4: nobody), its first row is island water.
    for (std::uint16_t i = 0; i < 4; ++i) {
        // Steps of 9 columns and 7 rows for islands of 8 x 6 cells keep them apart, so no pixel
        // belongs to two islands and the count of coloured cells below is exact.
        ASSERT_TRUE(
            world.add_island(fx::make_island(i, 5 + 9u * i, 3 + 7u * i, 8, 6, grass), &builder.table).ok());
        tavro::sim::WorldIsland& island = world.islands[i];
        island.explored = {true};
        for (std::uint32_t y = 0; y < 6; ++y) {
            for (std::uint32_t x = 0; x < 8; ++x) {
                const std::size_t at = std::size_t{y} * 8 + x;
                if (y == 0) {
                    island.map.cells[at].graphic = sea;
                    island.map.ground[at].graphic = sea;
                }
                // Example for island 3: column 0 gives 3, column 1 gives 4 and keeps the owner the
                // fixture set, column 2 wraps round to player 0.
                const std::uint32_t owner = (x + i) % 5;
                if (owner < 4) island.map.ground[at].owner = static_cast<std::uint8_t>(owner);
            }
        }
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A corner that is not a number suppresses the frame, so none of its black or white covers a
    // cell.
    const std::array<std::pair<double, double>, 4> no_frame{{{nan, 0}, {0, 0}, {0, 0}, {0, 0}}};
    hud->draw(world, builder.table, banners, no_frame, 1000, tavro::sim::PlayerFigures{}, 0);
    canvas.picture = canvas.surface.picture();
    ASSERT_EQ(hud->minimap_width, world.width);
    ASSERT_EQ(hud->minimap_height, world.height);

    const Rgba background = sprite_colour(si::kMinimapBackground);
    // Four bytes to a cell, the last being the alpha: 255 marks a cell with a colour, and any
    // other value counts as showing the background. The loop compares the drawn picture with these
    // bytes, so it proves the drawing; the count and the fixed colours after it check the bytes
    // themselves.
    const std::vector<std::uint8_t>& cells = hud->minimap_pixels;
    int coloured = 0;
    int wrong = 0;
    for (int y = 0; y < m.h; ++y) {
        for (int x = 0; x < m.w; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * m.w + x) * 4;
            const bool shown = cells[at + 3] == 255;
            coloured += shown ? 1 : 0;
            const Rgba expected = shown ? Rgba{cells[at], cells[at + 1], cells[at + 2], 255} : background;
            // The right side of && runs only on a mismatch, so wrong counts every bad pixel while
            // just the first five are reported one by one.
            if (canvas.at(m.x + x, m.y + y) != expected && ++wrong <= 5) {
                ADD_FAILURE() << "cell (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Four islands of 8 columns and 5 land rows make 160 cells; the sixth row of each is water and
    // has to stay without a colour.
    EXPECT_EQ(coloured, 4 * 8 * 5) << "every land cell, no water";
    // Spot checks against the owners' colours: player 0's first column of
    // island 0, player 3's of island 3, and the unowned land beside it.
    EXPECT_EQ(canvas.at(m.x + 5, m.y + 4), (Rgba{172, 39, 5, 255}));
    // Island 3 begins at (32, 24), so this is its column 0 in the first land row, owned by (0 + 3)
    // % 5 = 3. The next column gives 4, land without an owner.
    EXPECT_EQ(canvas.at(m.x + 32, m.y + 25), (Rgba{192, 192, 192, 255}));
    EXPECT_EQ(canvas.at(m.x + 33, m.y + 25), (Rgba{137, 99, 64, 255}));
    EXPECT_EQ(canvas.at(m.x + 5, m.y + 3), background) << "island water";
    // The picture is kept only when something failed. The result of the write is dropped, so a
    // full or locked temporary folder does not change the outcome of the test.
    if (testing::Test::HasFailure()) {
        const auto png = halvkit::core::encode_png_rgba(static_cast<std::uint32_t>(canvas.picture.width),
                                                        static_cast<std::uint32_t>(canvas.picture.height),
                                                        canvas.picture.pixels);
        (void)halvkit::core::write_file(std::filesystem::path(testing::TempDir()) / "hud_pixels_cells.png",
                                        png);
    }
}

}  // namespace

TEST(HudPixels, TheMenuLayerWithTheQuestionAndTheOverlayOnTop) {
    Canvas canvas;
    std::unique_ptr<Hud> hud =
        Hud::create(canvas.surface.renderer, tavro_test::viewer::Sample::get().directory, sample_colours(),
                    nullptr, false);
    ASSERT_NE(hud, nullptr);
    hud->layout(1024, 768, 1.0);
    hud->menu_open = true;
    hud->ask("Sure?");
    // Pages without content still open the overlay, with its frame and tabs, which is all the
    // pixels below look at.
    hud->help_pages = tavro::app::KeyHelpPages{};
    hud->draw_menu();
    canvas.picture = canvas.surface.picture();
    // The main menu's main page over the screen, beside its buttons; the
    // question box at (232, 300), 560 x 168 in the screen; the empty
    // overlay 752 x 112 centred in the map (8, 311), its tabs 145 apart
    // from 23, 40 below its top.
    ASSERT_TRUE(hud->main_menu);
    EXPECT_EQ(canvas.at(5, 5), menu_background_colour(0)) << "the main page over the screen";
    // This point lies where the side panel would be, so it shows that the menu page covers the
    // full width.
    EXPECT_EQ(canvas.at(1000, 700), menu_background_colour(0));
    // The question box spans x 232 to 792 and the overlay ends at 760, so this point near the
    // lower right corner belongs to the box alone.
    EXPECT_EQ(canvas.at(785, 460), palette_colour(hud->window_style.face)) << "the question box";
    // The third tab begins at x = 313 and y = 351. That lies inside the question box as well, so
    // the tab's colours here prove that the overlay is drawn last.
    EXPECT_EQ(canvas.at(23 + 2 * 145, 360), palette_colour(215)) << "a tab's frame over the question box";
    EXPECT_EQ(canvas.at(23 + 2 * 145 + 3, 360), palette_colour(28)) << "the tab's ground";
    // Two pixels left of the overlay's edge at 8: the frame is drawn outside the box.
    EXPECT_EQ(canvas.at(6, 350), palette_colour(215)) << "the overlay's frame";
    if (testing::Test::HasFailure()) {
        const auto png = halvkit::core::encode_png_rgba(static_cast<std::uint32_t>(canvas.picture.width),
                                                        static_cast<std::uint32_t>(canvas.picture.height),
                                                        canvas.picture.pixels);
        (void)halvkit::core::write_file(std::filesystem::path(testing::TempDir()) / "hud_menu_layer.png",
                                        png);
    }
}

// A pixel of a sample sprite of the full-size TOOLS sheet.
Rgba sprite_pixel(std::uint32_t index, std::int32_t x, std::int32_t y) {
    // The single record is written into a sheet of its own and read back through the game's sheet
    // reader, so the expected colour takes the same decoding path as a drawn sprite. In that new
    // sheet it has index 0, whatever its index was. A failed read or a pixel outside the image
    // throws and fails the test.
    const auto records = halvwrite::sample_interface_sheet(0, 2);
    std::vector<halvwrite::SpriteRecord> one = {records.at(index)};
    auto file = ta::ChunkFile::from_bytes(halvwrite::sprite_sheet_file(one));
    const ta::SpriteSheet sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value()).value();
    const ta::IndexedImage image = sheet.decode(0, 0).value();
    const ta::Rgba c =
        sample_colours().colours[image.pixels.at(static_cast<std::size_t>(y) * image.width + x)];
    return {c.r, c.g, c.b, 255};
}

TEST(HudPixels, TheInformationPageWithNothingSelected) {
    const std::array<std::pair<double, double>, 4> frame{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
    DrawnHud drawn(0, frame);
    ASSERT_NE(drawn.hud, nullptr);
    ASSERT_TRUE(drawn.hud->info_panel);
    const tavro::ui::Panel& info = drawn.hud->info_panel->panel;
    for (std::int32_t id : {57031, 57032, 57033}) {
        SCOPED_TRACE(id);
        // The gadget's graphic is the index of its sprite. Reading both the screen and the sprite
        // 4 pixels in from their corners shows that the sprite is drawn unscaled at the gadget's
        // place.
        const ta::Gadget& g = *info.layout().find(id);
        EXPECT_EQ(drawn.canvas.at(768 + g.position[0] + 4, g.position[1] + 4),
                  sprite_pixel(static_cast<std::uint32_t>(g.graphic), 4, 4));
    }
    drawn.keep_on_failure("hud_pixels_information");
}

namespace {

TEST(HudPixels, TheHelpOverlayOverTheGame) {
    const std::array<std::pair<double, double>, 4> frame{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
    DrawnHud drawn(0, frame);
    ASSERT_NE(drawn.hud, nullptr);
    drawn.hud->help_pages = tavro::app::KeyHelpPages{};
    drawn.hud->draw(drawn.world, drawn.buildings, drawn.banners, frame, 1000, tavro::sim::PlayerFigures{}, 0);
    // The constructor's picture was taken before the overlay opened, so it is replaced here.
    drawn.canvas.picture = drawn.canvas.surface.picture();
    // The empty overlay centred in the map, its tabs along its top.
    const tavro::ui::Rect box = drawn.hud->help_box();
    const tavro::ui::Rect tab = drawn.hud->help_tab(box, 2);
    // The same points as in the menu test, found through help_box and help_tab instead of fixed
    // numbers: with a box at (8, 311) this is (6, 350).
    EXPECT_EQ(drawn.canvas.at(box.x - 2, box.y + 39), palette_colour(215)) << "the overlay's frame";
    EXPECT_EQ(drawn.canvas.at(tab.x, tab.y + 9), palette_colour(215)) << "a tab's frame";
    EXPECT_EQ(drawn.canvas.at(tab.x + 3, tab.y + 9), palette_colour(28)) << "the tab's ground";
    drawn.keep_on_failure("hud_help_over_the_game");
}

}  // namespace

namespace {

TEST(HudPixels, TheBlueprintWindowInTheMapsCorner) {
    const std::array<std::pair<double, double>, 4> frame{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
    DrawnHud drawn(0, frame);
    ASSERT_NE(drawn.hud, nullptr);
    const tavro::ui::Rect r = drawn.hud->blueprint_rect();
    // A copy from the first drawing. It lets the test show further down that the window's ground
    // came with the second drawing and was not already the colour of that pixel.
    const Rgba before = drawn.canvas.at(r.x + 200, r.y + r.h - 6);
    drawn.hud->blueprint_open = true;
    drawn.hud->blueprint_model.shown = true;
    drawn.hud->draw(drawn.world, drawn.buildings, drawn.banners, frame, 1000, tavro::sim::PlayerFigures{}, 0);
    drawn.canvas.picture = drawn.canvas.surface.picture();
    // Below its last button the window's ground.
    EXPECT_EQ(drawn.canvas.at(r.x + 200, r.y + r.h - 6), palette_colour(drawn.hud->window_style.face));
    EXPECT_NE(before, palette_colour(drawn.hud->window_style.face)) << "the ground was not there before";
    drawn.keep_on_failure("hud_blueprint_window");
}

}  // namespace

namespace {

// The list in the map's upper right corner, a template's preview on its ground.
TEST(HudPixels, TheTemplateWindowInTheMapsCorner) {
    const std::array<std::pair<double, double>, 4> frame{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
    DrawnHud drawn(0, frame);
    ASSERT_NE(drawn.hud, nullptr);
    Hud& hud = *drawn.hud;
    const ta::Palette palette = sample_colours();
    // The window's colours are palette entries, picked when the interface is created as the
    // nearest to a wanted red, green and blue. The pixel checks below rely on these two.
    EXPECT_EQ(hud.template_window.ground_colour, tavro::ui::nearest_colour(palette, 125, 150, 70));
    EXPECT_EQ(hud.template_window.shade_colours[1], tavro::ui::nearest_colour(palette, 215, 175, 110));
    tavro::app::TemplateEntry entry;
    entry.name = "Farm";
    entry.width = 2;
    entry.height = 1;
    entry.pieces = {{1, 0, 1, 1, 1}};
    hud.templates_model.entries = {entry};
    hud.template_window.open_list();
    const tavro::ui::Rect r = hud.templates_rect();
    // The window keeps 8 pixels from the map's right edge.
    EXPECT_EQ(r.x + r.w, hud.regions.map_view.x + hud.regions.map_view.w - 8);
    hud.draw(drawn.world, drawn.buildings, drawn.banners, frame, 1000, tavro::sim::PlayerFigures{}, 0);
    drawn.canvas.picture = drawn.canvas.surface.picture();
    // The preview at (16, 52), 88 units square; the 2 x 1 layout at scale 42,
    // its piece on the right half.
    EXPECT_EQ(drawn.canvas.at(r.x + 18, r.y + 54), palette_colour(hud.template_window.ground_colour));
    // Past the margin of 2 and the empty left cell of 42, then 20 into the right cell, about its
    // middle. Downwards it is the margin of 23 and again 20.
    EXPECT_EQ(drawn.canvas.at(r.x + 16 + 2 + 42 + 20, r.y + 52 + 23 + 20),
              palette_colour(hud.template_window.shade_colours[1]));
    EXPECT_EQ(drawn.canvas.at(r.x + 200, r.y + r.h - 6), palette_colour(hud.window_style.face));
    drawn.keep_on_failure("hud_template_window");
}

}  // namespace
