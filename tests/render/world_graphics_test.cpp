#include "render/world_graphics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/render/installation_fixture.h"

namespace {

using namespace tavro_test::render;
namespace hc = halvkit::core;

using Numbers = std::vector<std::optional<std::uint32_t>>;
constexpr std::optional<std::uint32_t> kNone = std::nullopt;

// Figures 1 to 17 on the soldier sheet, two sprites each, so that the four
// unit families have two sprites per colour block; figure 109, the white
// player's flag, on the ship sheet from sprite 4, eight frames.
ta::FigureTable figure_table() {
    ta::FigureTable table;
    table.types.resize(120);
    for (std::uint32_t n = 1; n <= 17; ++n) {
        table.types[n].present = true;
        table.types[n].number = static_cast<std::int32_t>(n);
        table.types[n].gfx = (n - 1) * 2;
        table.types[n].block = 1;
    }
    table.types[109].present = true;
    table.types[109].gfx = 4;
    table.types[109].block = 2;
    return table;
}

struct Graphics {
    ta::FigureTable figures = figure_table();
    tr::BannerTable banners;
    ta::Palette palette = test_palette();
    tr::GraphicsOptions options;

    Graphics() {
        banners = tr::BannerTable::original(&figures, {});
        banners.add_more_players();
        options.dither = true;
    }
    hc::Result<tr::PreparedGraphics> prepare(const SmallInstallation& install, tr::Zoom zoom) const {
        return tr::prepare_world_graphics(install.directory, palette, zoom, tr::kWorldFigureSheets, options,
                                          &banners, &figures);
    }
};

// Every sheet at zoom 0, the buildings, ships, shadows and effects at zoom
// 1, only the buildings at zoom 2: the soldiers come halved from zoom 0 to
// zoom 1, and not at all to zoom 2, where the other sheets come halved from zoom 1.
SmallInstallation layered_installation(unsigned ships = 12, unsigned soldiers = 34) {
    return SmallInstallation({{"GFX/stadtfld.BSH", 5},
                              {"GFX/Ship.BSH", ships},
                              {"GFX/schatten.bsh", 3},
                              {"GFX/EFFEKTE.bsh", 2},
                              {"GFX/Soldat.bsh", soldiers},
                              {"MGfx/StadtFld.bsh", 5},
                              {"MGfx/SHIP.bsh", ships},
                              {"MGfx/Schatten.BSH", 3},
                              {"MGfx/effekte.bsh", 2},
                              {"sGFX/stadtfld.bsh", 5}});
}

// Fifteen banners at each zoom: where every sheet, flag, tinted unit and
// dithered copy lies in the atlas.
TEST(WorldGraphics, NumbersOfFifteenBannersAtEveryZoom) {
    const SmallInstallation install = layered_installation();
    const Graphics g;
    ASSERT_EQ(g.banners.banners.size(), 15u);
    struct Expected {
        tr::Zoom zoom;
        Numbers sheet_base;
        std::array<bool, 11> halved;
        std::uint32_t flags;  // first number of the flag sprites
        std::optional<std::uint32_t> units;
        std::vector<tr::DitheredSheet> dither;
        std::size_t sprites;
    };
    // Sheets in load order: buildings 5, ships 12, shadows 3, effects 2,
    // soldiers 34; then 12 tinted banners × 8 flag frames, 8 banners × 8
    // tinted unit sprites, shadows and effects dithered.
    const Expected cases[] = {
        {tr::Zoom::large,
         {0, 22, 5, kNone, kNone, kNone, 20, kNone, 17, kNone, kNone},
         {},
         56,
         152,
         {{17, 3, 216}, {20, 2, 222}},
         226},
        {tr::Zoom::medium,
         {0, 22, 5, kNone, kNone, kNone, 20, kNone, 17, kNone, kNone},
         {false, true, false, false, false, false, false, false, false, false, false},
         56,
         152,
         {{17, 3, 216}, {20, 2, 222}},
         226},
        {tr::Zoom::small,
         {0, kNone, 5, kNone, kNone, kNone, 20, kNone, 17, kNone, kNone},
         {false, false, true, false, false, false, true, false, true, false, false},
         22,
         kNone,
         {{17, 3, 118}, {20, 2, 124}},
         128},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(static_cast<int>(e.zoom));
        auto prepared = g.prepare(install, e.zoom);
        ASSERT_TRUE(prepared.ok()) << prepared.error().message;
        const tr::WorldGraphics& w = prepared.value().graphics;
        EXPECT_EQ(Numbers(w.sheet_base.begin(), w.sheet_base.end()), e.sheet_base);
        EXPECT_EQ(w.sheet_halved, e.halved);
        EXPECT_EQ(w.atlas.rects.size(), e.sprites);
        Numbers flags(15);
        Numbers units(15);
        for (std::uint32_t b = 0; b < 15; ++b) {
            // The four players and the eight further ones carry the tinted flag.
            const bool tinted = b < 4 || b >= 7;
            const std::uint32_t colour = b < 4 ? b : b - 3;
            if (tinted) flags[b] = e.flags + 8 * colour;
            if (b >= 7 && e.units) units[b] = *e.units + 8 * (b - 7);
        }
        EXPECT_EQ(w.banner_flags, flags);
        EXPECT_TRUE(w.package_flags.empty());
        if (e.units) {
            EXPECT_EQ(w.units.bases, units);
            EXPECT_EQ(w.units.stride, 8u);
            ASSERT_EQ(w.units.groups.size(), 4u);
            EXPECT_EQ(w.units.groups[2].first, 16u);
            EXPECT_EQ(w.units.groups[2].offset, 4u);
        } else {
            EXPECT_TRUE(w.units.bases.empty());
        }
        ASSERT_EQ(w.dither.sheets.size(), e.dither.size());
        for (std::size_t i = 0; i < e.dither.size(); ++i) {
            EXPECT_EQ(w.dither.sheets[i].first, e.dither[i].first);
            EXPECT_EQ(w.dither.sheets[i].count, e.dither[i].count);
            EXPECT_EQ(w.dither.sheets[i].base, e.dither[i].base);
        }
        EXPECT_EQ(prepared.value().hit_mask.entries.size(), e.sprites);
    }
}

TEST(WorldGraphics, FailuresSayWhatIsWrong) {
    const Graphics g;
    {
        const SmallInstallation install({{"GFX/stadtfld.BSH", 5}});
        auto prepared = g.prepare(install, tr::Zoom::medium);
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.error().kind, hc::ErrorKind::not_found);
        EXPECT_EQ(prepared.error().message, "mgfx/stadtfld.bsh not found or invalid");
    }
    {
        const SmallInstallation install = layered_installation(6);
        auto prepared = g.prepare(install, tr::Zoom::large);
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(prepared.error().message, "the flag sprites 4 + 8 lie beyond the 6 ship sprites");
    }
    {
        const SmallInstallation install = layered_installation(12, 20);
        auto prepared = g.prepare(install, tr::Zoom::large);
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(prepared.error().message,
                  "figure 9: its 4 colours from sprite 16 lie beyond the 20 soldier sprites");
    }
}

TEST(WorldGraphics, PackageImageProblemsAreReportedAndLoadingGoesOn) {
    const SmallInstallation install({{"GFX/stadtfld.BSH", 5}});
    Graphics g;
    ta::PackageImage image;
    image.id = "harbour:cranes";
    image.first = 40000;
    image.count = 2;
    image.width = 4;
    image.height = 4;
    image.files[0] = install.folder.path / "missing.png";
    g.options.images = {image};
    testing::internal::CaptureStderr();
    auto prepared = g.prepare(install, tr::Zoom::large);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(prepared.ok()) << prepared.error().message;
    EXPECT_EQ(err.rfind("mods: harbour:cranes: ", 0), 0u) << err;
    EXPECT_NE(err.find("missing.png"), std::string::npos);
    EXPECT_EQ(prepared.value().graphics.atlas.rects.size(), 40002u);
}

TEST(WorldGraphics, CancelledPreparationsEndWithKind5) {
    const SmallInstallation install = layered_installation();
    Graphics g;
    const std::atomic<bool> cancel{true};
    g.options.cancel = &cancel;
    auto prepared = g.prepare(install, tr::Zoom::large);
    ASSERT_FALSE(prepared.ok());
    EXPECT_EQ(prepared.error().kind, hc::ErrorKind::unsupported);
    EXPECT_EQ(prepared.error().message, "cancelled");
}

TEST(WorldGraphics, PreparingTwiceGivesEqualPages) {
    const SmallInstallation install = layered_installation();
    const Graphics g;
    auto first = g.prepare(install, tr::Zoom::medium);
    auto second = g.prepare(install, tr::Zoom::medium);
    ASSERT_TRUE(first.ok() && second.ok());
    const tr::SpriteAtlas& a = first.value().graphics.atlas;
    const tr::SpriteAtlas& b = second.value().graphics.atlas;
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (std::size_t i = 0; i < a.pages.size(); ++i) EXPECT_EQ(a.pages[i].pixels, b.pages[i].pixels);
    EXPECT_EQ(a.rects, b.rects);
    EXPECT_EQ(first.value().hit_mask.bits, second.value().hit_mask.bits);
}

TEST(WorldGraphics, SheetPathsAndPageSizes) {
    EXPECT_EQ(tr::sheet_path(ta::FigureSheet::buildings, tr::Zoom::large), "gfx/stadtfld.bsh");
    EXPECT_EQ(tr::sheet_path(ta::FigureSheet::shadows, tr::Zoom::medium), "mgfx/schatten.bsh");
    EXPECT_EQ(tr::sheet_path(ta::FigureSheet::jugglers, tr::Zoom::small), "sgfx/gaukler.bsh");
    const std::pair<std::int64_t, std::uint32_t> sizes[] = {{0, 2048},    {-3, 2048},   {16384, 4096},
                                                            {4096, 4096}, {4095, 2048}, {2048, 2048},
                                                            {2047, 1024}, {1000, 512},  {1, 1}};
    for (const auto& [limit, size] : sizes) EXPECT_EQ(tr::atlas_page_size(limit), size) << limit;
}

}  // namespace

TEST(WorldGraphics, LayersNumberShipSpritesFromTheShipSheet) {
    tr::WorldGraphics graphics;
    tr::WorldLayers layers;
    graphics.sheet_base[static_cast<std::size_t>(tr::FigureSheet::ships)] = 517;
    tr::use_graphics(layers, graphics, nullptr, nullptr);
    EXPECT_EQ(layers.ship_base, 517u);

    graphics.sheet_base[static_cast<std::size_t>(tr::FigureSheet::ships)].reset();
    tr::use_graphics(layers, graphics, nullptr, nullptr);
    EXPECT_EQ(layers.ship_base, 0u);
}
