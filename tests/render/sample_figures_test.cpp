// The sample game's walkers from start to picture: the sample installation's
// figure table and sheets, its savegame run for 300 ticks, the walkers'
// figures and a picture of them written as PNG and read back.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/animation.h"
#include "render/banner.h"
#include "render/camera.h"
#include "render/figure_sprites.h"
#include "render/sprite_atlas.h"
#include "render/walker_figures.h"
#include "render/world_draw_list.h"
#include "render/world_graphics.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
#include "tests/support/sprite_colours.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace hc = halvkit::core;

// The figures figuren.cod's MAEHER, TRAEGER, TRAEGER2 and KARREN stand for.
constexpr std::uint16_t kFarmWorker = 74;
constexpr std::uint16_t kSampleCarrier = 80;
constexpr std::uint16_t kYardCarrier = 81;
constexpr std::uint16_t kSampleCart = 82;

using tavro_test::Colour;
using tavro_test::colours_of;
using tavro_test::without;

// A missing or unreadable file records a failure and yields an empty sheet, so the caller carries
// on and its own size checks then fail too. It uses EXPECT because the fatal ASSERT macros only
// work in functions that return void.
ta::SpriteSheet sheet(const ta::GameDirectory& directory, const std::string& name) {
    const auto path = directory.resolve(name);
    EXPECT_TRUE(path.has_value()) << name;
    if (!path) return {};
    auto loaded = ta::SpriteSheet::load(*path);
    EXPECT_TRUE(loaded.ok()) << name;
    return loaded.ok() ? std::move(loaded).value() : ta::SpriteSheet{};
}

// Each walker of the sample game draws from its own sprites in colours that
// no ground, building or other walker uses; after 300 ticks a cart, a
// carrier and a farm worker are out, and the picture of the town holds each
// one's colours.
TEST(SampleFigures, TheSampleGamesWalkersAreDrawnInTheirOwnColours) {
    const ts::sample::Installation& installation = ts::sample::Installation::get();
    const ta::GameDirectory& directory = installation.directory;
    const ta::BuildingTable& buildings = installation.buildings;
    auto loaded_figures = ta::FigureTable::load(directory);
    const auto palette_path = directory.resolve("TOOLGFX/STADTFLD.COL");
    ASSERT_TRUE(loaded_figures.ok() && palette_path.has_value());
    // A reference into loaded_figures, which therefore has to stay in scope for the whole test;
    // the simulation, the layers and the banner table are all handed this same table.
    const ta::FigureTable& figures = loaded_figures.value();
    auto loaded_palette = ta::Palette::load(*palette_path);
    ASSERT_TRUE(loaded_palette.ok());
    const ta::Palette& palette = loaded_palette.value();

    // Every walker's sprites lie within its sheet, and it has a shadow.
    namespace fs = halvwrite::sample_figure_sprites;
    const ta::SpriteSheet carriers = sheet(directory, "GFX/TRAEGER.BSH");
    const ta::SpriteSheet mowers = sheet(directory, "GFX/MAEHER.BSH");
    const ta::SpriteSheet shadows = sheet(directory, "GFX/SCHATTEN.BSH");
    // One row of expectations: the figure's number in the table, the sheet its sprites must fit,
    // the sheet number its type must carry, and the exact count of its animations.
    struct Walker {
        std::uint16_t figure;
        const ta::SpriteSheet* sheet;
        ta::FigureSheet block;
        std::size_t anims;
    };
    for (const Walker& w : {Walker{kSampleCarrier, &carriers, ta::FigureSheet::carriers, 1},
                            Walker{kYardCarrier, &carriers, ta::FigureSheet::carriers, 1},
                            Walker{kSampleCart, &carriers, ta::FigureSheet::carriers, 1},
                            Walker{kFarmWorker, &mowers, ta::FigureSheet::mowers, 2}}) {
        SCOPED_TRACE(w.figure);
        ASSERT_LT(w.figure, figures.types.size());
        const ta::FigureType& type = figures.types[w.figure];
        EXPECT_EQ(type.block, static_cast<std::uint8_t>(w.block));
        ASSERT_EQ(type.anims.size(), w.anims);
        // Four rotations times eight directions give 32 views per animation. Only the last frame,
        // count - 1, is compared with the sheet's size, since a frame past the end would show
        // there first.
        for (std::size_t anim = 0; anim < w.anims; ++anim) {
            for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
                for (std::uint8_t direction = 0; direction < 8; ++direction) {
                    EXPECT_LT(ta::figure_sprite(type, anim, type.anims[anim].count - 1, direction, rotation),
                              w.sheet->sprites.size());
                }
            }
        }
        // The shadow is itself a figure number in the same table, so it is bounds-checked before
        // it is used as an index. Zero is refused, as the test takes it to mean that the walker
        // has no shadow.
        ASSERT_LT(type.shadow, figures.types.size());
        ASSERT_NE(type.shadow, 0u);
        EXPECT_LT(ta::figure_sprite(figures.types[type.shadow], 0, 0, 0, 0), shadows.sprites.size());
    }

    // The map sheet holds a copy of the carrier's sprites amid the ground and buildings.
    const ta::SpriteSheet map = sheet(directory, "GFX/STADTFLD.BSH");
    const auto map_carriers = halvwrite::sample_sprites::kCarrier;
    // The colours are gathered in two ranges, before and after the carrier's copy. Were the copy
    // included, the carrier's colours would count as ground colours, be subtracted below, and
    // leave carrier_own empty.
    std::set<Colour> ground_and_buildings = colours_of(map, palette, 0, map_carriers.first);
    // First index past the copy. If the copy began at 10 and held 32 sprites, the second range
    // would start at 42 and run for the sheet's size less 42.
    const std::size_t after = map_carriers.first + map_carriers.count;
    ground_and_buildings.merge(colours_of(map, palette, after, map.sprites.size() - after));
    const std::set<Colour> carrier_colours =
        colours_of(carriers, palette, fs::kCarrier.first, fs::kCarrier.count);
    const std::set<Colour> cart_colours = colours_of(carriers, palette, fs::kCart.first, fs::kCart.count);
    const std::set<Colour> worker_colours = colours_of(mowers, palette, 0, mowers.sprites.size());
    // Each walker keeps only the colours found in neither the map art nor the two other walkers.
    // One pixel of such a colour is then enough to tell which walker was drawn.
    const std::set<Colour> carrier_own =
        without(without(without(carrier_colours, ground_and_buildings), cart_colours), worker_colours);
    const std::set<Colour> cart_own =
        without(without(without(cart_colours, ground_and_buildings), carrier_colours), worker_colours);
    const std::set<Colour> worker_own =
        without(without(without(worker_colours, ground_and_buildings), carrier_colours), cart_colours);
    // With an empty set the search at the end could never succeed, so the test stops here, where
    // the cause is still plain.
    ASSERT_FALSE(carrier_own.empty());
    ASSERT_FALSE(cart_own.empty());
    ASSERT_FALSE(worker_own.empty());

    // The sample game after 300 ticks.
    const ts::sample::Loaded game = ts::sample::load(halvwrite::sample_game());
    ASSERT_TRUE(game.ok()) << game.error();
    ts::World world = game.value();
    ts::Simulation sim(world, buildings, figures, ts::Rules{});
    for (int tick = 0; tick < 300; ++tick) sim.tick();
    // The figures are taken once, after the last tick, so they show the state the simulation ended
    // in and not any step on the way.
    tr::WalkerFigures walkers;
    walkers.update(sim.logistics, sim.world, buildings, figures, static_cast<std::uint32_t>(sim.clock_ms),
                   1.0);
    std::size_t carrier_count = 0, cart_count = 0, worker_count = 0;
    double sx = 0, sy = 0;
    for (const tr::FigureInstance& f : walkers.instances) {
        // Each comparison adds 0 or 1. Both carrier figures, 80 and 81, go into one count, because
        // either of them satisfies the test.
        carrier_count += f.figure == kSampleCarrier || f.figure == kYardCarrier;
        cart_count += f.figure == kSampleCart;
        worker_count += f.figure == kFarmWorker;
        sx += f.x;
        sy += f.y;
    }
    EXPECT_GT(carrier_count, 0u);
    EXPECT_GT(cart_count, 0u);
    EXPECT_GT(worker_count, 0u);
    // Fatal, unlike the counts above, because the camera's centre is found by dividing by the
    // number of instances.
    ASSERT_FALSE(walkers.instances.empty());

    // Drawn at the large zoom, centred on the walkers, and read back from PNG.
    const tr::BannerTable banners = tr::BannerTable::original(&figures, {});
    auto prepared = tr::prepare_world_graphics(directory, palette, tr::Zoom::large, tr::kWorldFigureSheets,
                                               tr::GraphicsOptions{}, &banners, &figures);
    ASSERT_TRUE(prepared.ok()) << prepared.error().message;
    const tr::WorldGraphics& graphics = prepared.value().graphics;
    const std::vector<tr::BuildingFigure> building_figures =
        tr::collect_building_figures(sim.world, buildings, figures);
    // The layers take the addresses of the atlas, figures, banners, flags, building figures and
    // walker instances, so these locals must outlive the building of the draw list and must not be
    // moved before it.
    tr::WorldLayers layers(tr::SpriteExtent{graphics.atlas.max_width, graphics.atlas.max_height});
    layers.atlas = &graphics.atlas;
    layers.figures = &figures;
    layers.banners = &banners;
    layers.sheet_base = graphics.sheet_base;
    layers.banner_flags = &graphics.banner_flags;
    layers.building_figures = &building_figures;
    layers.land_figures = {&walkers.instances};
    constexpr int kWidth = 1280;
    constexpr int kHeight = 800;
    tr::Camera camera;
    camera.set_world_size(sim.world.width, sim.world.height);
    camera.set_screen(kWidth, kHeight, 1.0);
    camera.view.zoom = tr::Zoom::large;
    const auto n = static_cast<double>(walkers.instances.size());
    // The centre is the mean position cut down to a whole tile: walkers at x 10 and 13 sum to 23,
    // which halves to 11.5 and gives tile 11. Walkers far from that mean may fall outside the
    // picture, so a change to the sample's layout can affect the checks below.
    camera.center_on(tr::TilePos{static_cast<std::uint32_t>(sx / n), static_cast<std::uint32_t>(sy / n)});
    std::vector<tr::DrawCommand> commands;
    tr::build_world_draw_list(sim.world, buildings, tr::AnimationClock(buildings), camera.view,
                              camera.viewport(), layers, commands);
    // Four bytes a pixel, all zero at first: 1280 × 800 × 4 makes 4,096,000 bytes. Starting the
    // product with std::size_t keeps it out of int arithmetic.
    tr::RgbaImage image{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
    double ox = 0, oy = 0;
    // The origin comes back as doubles and is cut to whole pixels for the blit, which needs the
    // draw-list position of the image's top-left corner.
    camera.screen_origin(ox, oy);
    tr::blit_draw_list(commands, graphics.atlas, image, static_cast<std::int32_t>(ox),
                       static_cast<std::int32_t>(oy));

    const tavro_test::TempFolder folder("sample_figures");
    const auto png = folder.path / "figures.png";
    // The colours are looked up in the decoded file and not in image.pixels, so the check covers
    // the PNG writer and reader as well as the drawing.
    ASSERT_TRUE(hc::write_png_rgba(png, kWidth, kHeight, image.pixels).ok());
    auto bytes = hc::read_file(png);
    ASSERT_TRUE(bytes.ok());
    auto decoded = hc::decode_png(bytes.value());
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    std::set<Colour> seen;
    const std::vector<std::uint8_t>& pixels = decoded.value().pixels;
    // Steps one pixel at a time and drops the alpha byte. Writing the bound as p + 3 < size also
    // copes with an empty buffer, where size - 3 would wrap around.
    for (std::size_t p = 0; p + 3 < pixels.size(); p += 4)
        seen.insert({pixels[p], pixels[p + 1], pixels[p + 2]});
    // One pixel in one of the walker's own colours is enough; the whole figure need not be
    // visible. The lambda reads `seen` by reference, so it is called only after the loop has
    // filled it.
    const auto found = [&](const std::set<Colour>& own) {
        for (const Colour& c : own) {
            if (seen.count(c) != 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(found(carrier_own)) << "no carrier in the picture";
    EXPECT_TRUE(found(cart_own)) << "no cart in the picture";
    EXPECT_TRUE(found(worker_own)) << "no farm worker in the picture";
}

}  // namespace
