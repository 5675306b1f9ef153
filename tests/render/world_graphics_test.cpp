/*
 * Checks the preparation of a zoom level's sprite atlas from small sheet files written to a
 * temporary installation. A Graphics value holds the inputs (figures, banners, palette, options),
 * and its two methods pass them to the plain preparation and to the one that hands out kept
 * levels. The tests compare sprite numbers with hand-worked tables, check error texts, and change
 * one input at a time to see when a kept level may be reused. The last tests cover sheet paths,
 * page sizes and the passing of the ship sheet's base number to the draw layers.
 */
#include "render/world_graphics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "halvkit/core/files.h"
#include "tests/render/installation_fixture.h"

namespace {

using namespace tavro_test::render;
namespace hc = halvkit::core;

using Numbers = std::vector<std::optional<std::uint32_t>>;
// Marks an absent sheet or unit base. Zero cannot serve, because the building sheet really starts
// at number 0.
constexpr std::optional<std::uint32_t> kNone = std::nullopt;

// Figures 1 to 17 on the soldier sheet, two sprites each, so that the four
// unit families have two sprites per colour block; figure 109, the white
// player's flag, on the ship sheet from sprite 4, eight frames.
ta::FigureTable figure_table() {
    // The numbers fit the default sheets of layered_installation exactly: figure 17 starts at
    // sprite 32 and ends the 34 soldier sprites, and the flag's 4 + 8 ends the 12 ship sprites. A
    // smaller sheet therefore makes the preparation fail, which the failure test relies on.
    ta::FigureTable table;
    table.types.resize(120);
    for (std::uint32_t n = 1; n <= 17; ++n) {
        table.types[n].present = true;
        table.types[n].number = static_cast<std::int32_t>(n);
        // Figure 1 starts at sprite 0, figure 9 at (9 - 1) * 2 = 16 and figure 17 at 32.
        table.types[n].gfx = (n - 1) * 2;
        table.types[n].block = 1;
    }
    table.types[109].present = true;
    table.types[109].gfx = 4;
    table.types[109].block = 2;
    return table;
}

// The inputs of a preparation, kept as plain members so that a test can alter one between two
// calls. Both methods pass pointers to this object's own banners and figures, so a change to
// either counts from the next call on.
struct Graphics {
    ta::FigureTable figures = figure_table();
    tr::BannerTable banners;
    ta::Palette palette = test_palette();
    tr::GraphicsOptions options;

    Graphics() {
        banners = tr::BannerTable::original(&figures, {});
        // Brings the table to the fifteen banners that the numbering test counts on; those from
        // index 7 on are the ones that also get tinted units.
        banners.add_more_players();
        // Without dithering there would be no copies of the shadow and effect sheets at the end of
        // the atlas, and the expected totals would not hold.
        options.dither = true;
    }
    hc::Result<tr::PreparedGraphics> prepare(const SmallInstallation& install, tr::Zoom zoom) const {
        return tr::prepare_world_graphics(install.directory, palette, zoom, tr::kWorldFigureSheets, options,
                                          &banners, &figures);
    }
    // Takes the same arguments as prepare, so that a kept level can be compared with a fresh one
    // made from equal inputs.
    hc::Result<tr::PreparedLevel> prepare_kept(const SmallInstallation& install, tr::Zoom zoom) const {
        return tr::prepare_kept_world_graphics(install.directory, palette, zoom, tr::kWorldFigureSheets,
                                               options, &banners, &figures);
    }
};

// A package's images of 4 × 4 from number 40000 whose file is missing.
ta::PackageImage missing_cranes(const SmallInstallation& install, std::uint32_t count) {
    ta::PackageImage image;
    image.id = "harbour:cranes";
    // Far above the few dozen sheet sprites, so the package's numbers cannot collide with theirs;
    // the atlas table has to reach up to them.
    image.first = 40000;
    image.count = count;
    image.width = 4;
    image.height = 4;
    image.files[0] = install.folder.path / "missing.png";
    return image;
}

// Two preparations that would draw and pick alike.
void expect_alike(const tr::PreparedGraphics& a, const tr::PreparedGraphics& b) {
    const tr::WorldGraphics& x = a.graphics;
    const tr::WorldGraphics& y = b.graphics;
    EXPECT_EQ(x.atlas.rects, y.atlas.rects);
    EXPECT_EQ(x.atlas.first_number, y.atlas.first_number);
    // The page count must match before the loop indexes both lists. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    ASSERT_EQ(x.atlas.pages.size(), y.atlas.pages.size());
    for (std::size_t i = 0; i < x.atlas.pages.size(); ++i)
        EXPECT_EQ(x.atlas.pages[i].pixels, y.atlas.pages[i].pixels);
    EXPECT_EQ(x.sheet_base, y.sheet_base);
    EXPECT_EQ(x.sheet_halved, y.sheet_halved);
    EXPECT_EQ(x.banner_flags, y.banner_flags);
    EXPECT_EQ(x.units.bases, y.units.bases);
    EXPECT_EQ(x.dither.sheets.size(), y.dither.sheets.size());
    // Picking uses the hit mask and not the pages, so equal pixels alone would not show that two
    // levels pick alike.
    EXPECT_EQ(a.hit_mask.bits, b.hit_mask.bits);
}

// Every sheet at zoom 0, the buildings, ships, shadows and effects at zoom
// 1, only the buildings at zoom 2: the soldiers come halved from zoom 0 to
// zoom 1, and not at all to zoom 2, where the other sheets come halved from zoom 1.
SmallInstallation layered_installation(unsigned ships = 12, unsigned soldiers = 34) {
    // The names on disk mix upper and lower case while the preparation asks for lower-case paths
    // such as "mgfx/ship.bsh", so these files load only if the lookup ignores case.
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
    // Worked numbers at zoom 0: the sheets take 5 + 12 + 3 + 2 + 34 = 56 sprites, flags run from
    // 56 to 151 (12 × 8), units from 152 to 215 (8 × 8). Dithering takes two numbers per sprite:
    // shadows from 216 (3 × 2), effects from 222 (2 × 2), which ends at 226. At zoom 2 the
    // soldiers are missing, so flags start at 22, no units follow, and dithering starts at 22 + 96
    // = 118.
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
            // Banners 4 to 6 have no tinted flag and take no numbers, so later banners close the
            // gap: banner 7 is colour 4 and starts at 56 + 32 = 88, banner 14 is colour 11 and
            // starts at 144.
            const std::uint32_t colour = b < 4 ? b : b - 3;
            if (tinted) flags[b] = e.flags + 8 * colour;
            // Units are numbered from banner 7 alone: banner 7 starts at 152 and banner 14 at 152
            // + 56 = 208. At zoom 2 there is no base, and the entries stay empty.
            if (b >= 7 && e.units) units[b] = *e.units + 8 * (b - 7);
        }
        EXPECT_EQ(w.banner_flags, flags);
        EXPECT_TRUE(w.package_flags.empty());
        if (e.units) {
            EXPECT_EQ(w.units.bases, units);
            // Four families of two sprites make 8 per banner. The third family starts at soldier
            // sprite 16, the first sprite of figure 9, and lies 2 × 2 = 4 into the banner's block.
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
        // Tinted and dithered copies have hit mask entries too, so a sprite number indexes the
        // mask just as it does the atlas.
        EXPECT_EQ(prepared.value().hit_mask.entries.size(), e.sprites);
    }
}

TEST(WorldGraphics, FailuresSayWhatIsWrong) {
    const Graphics g;
    {
        // The building sheet exists at zoom 0 only. Unlike the soldiers, it is not halved for zoom
        // 1: its absence there ends the preparation.
        const SmallInstallation install({{"GFX/stadtfld.BSH", 5}});
        auto prepared = g.prepare(install, tr::Zoom::medium);
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.error().kind, hc::ErrorKind::not_found);
        EXPECT_EQ(prepared.error().message, "mgfx/stadtfld.bsh not found or invalid");
    }
    {
        // Six ship sprites end before the flag's last frame, which needs sprite 11.
        const SmallInstallation install = layered_installation(6);
        auto prepared = g.prepare(install, tr::Zoom::large);
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(prepared.error().message, "the flag sprites 4 + 8 lie beyond the 6 ship sprites");
    }
    {
        // Figures 1 and 5 use soldier sprites 0 to 7 and 8 to 15 and fit. Figure 9 needs 4 colours
        // × 2 sprites from 16, up to 23, so it is the first to pass the end at 20.
        const SmallInstallation install = layered_installation(12, 20);
        auto prepared = g.prepare(install, tr::Zoom::large);
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(prepared.error().message,
                  "figure 9: its 4 colours from sprite 16 lie beyond the 20 soldier sprites");
    }
}

TEST(WorldGraphics, PackageImageProblemsAreReportedAndLoadingGoesOn) {
    // Buildings alone are enough for zoom 0; the other sheets may be absent without an error.
    const SmallInstallation install({{"GFX/stadtfld.BSH", 5}});
    Graphics g;
    g.options.images = {missing_cranes(install, 2)};
    testing::internal::CaptureStderr();
    auto prepared = g.prepare(install, tr::Zoom::large);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(prepared.ok()) << prepared.error().message;
    // A search backwards limited to position 0 finds the text only at the very start, so nothing
    // may be printed before the report.
    EXPECT_EQ(err.rfind("mods: harbour:cranes: ", 0), 0u) << err;
    EXPECT_NE(err.find("missing.png"), std::string::npos);
    // Numbers 40000 and 40001 stay reserved although their file could not be read: 40000 + 2
    // entries.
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
    // Zoom 1 is used because its soldiers are halved from zoom 0, so the comparison covers scaled
    // sprites as well as tinted and dithered ones.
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

// A level made before is handed out again while its sheet files and inputs
// are the same; a change to a sheet, a sheet that appears, or another zoom,
// palette, option, banner or figure makes it afresh, as a fresh preparation
// makes it.
TEST(WorldGraphics, AKeptLevelFollowsItsSheetsAndItsInputs) {
    const SmallInstallation install = layered_installation();
    Graphics g;
    // Set before the copy below, so that putting the original back keeps the small pages and the
    // last level can equal the first.
    g.options.page_size = 128;  // small pages, quick to compare
    const Graphics original = g;
    const auto write = [&](const char* path, unsigned sprites) {
        const auto records = small_sprites(sprites);
        ASSERT_TRUE(hc::write_file(install.folder.path / path, hw::sprite_sheet_file(records)).ok());
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool same;  // the level handed out before
        tr::Zoom zoom = tr::Zoom::medium;
    };
    // The steps build on one another and must run in this order, since a change stays in force
    // until the last step undoes it. Steps that name no zoom use zoom 1, where the soldiers come
    // from the GFX sheet until MGfx/soldat.bsh appears; that is why rewriting the GFX file must
    // renew a zoom 1 level.
    const Step steps[] = {
        {"first", [] {}, false},
        {"again", [] {}, true},
        {"a sheet changed", [&] { write("GFX/Soldat.bsh", 38); }, false},
        {"again after the change", [] {}, true},
        {"a sheet appeared at this zoom", [&] { write("MGfx/soldat.bsh", 38); }, false},
        {"another zoom", [] {}, false, tr::Zoom::large},
        {"the palette changed", [&] { g.palette.colours[5].g ^= 1; }, false},
        {"the dithering changed", [&] { g.options.dither = false; }, false},
        {"a banner changed", [&] { g.banners.banners[9].colour.r ^= 1; }, false},
        {"a figure changed", [&] { g.figures.types[5].kind = 2; }, false},
        {"threads and cancel flag do not count", [&] { g.options.workers = 1; }, true},
        {"back as it was",
         [&] {
             std::filesystem::remove(install.folder.path / "MGfx/soldat.bsh");
             write("GFX/Soldat.bsh", 34);
             g = original;
         },
         false},
    };
    // Holding the pointer keeps the previous level alive, so a new level cannot land at the same
    // address and pass for the old one.
    std::shared_ptr<const tr::PreparedGraphics> before;
    std::optional<tr::PreparedGraphics> first;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        auto kept = g.prepare_kept(install, step.zoom);
        ASSERT_TRUE(kept.ok()) << kept.error().message;
        // A level comes back either as kept or as the caller's own; without package images it is
        // the kept one.
        ASSERT_TRUE(kept.value().kept);
        EXPECT_FALSE(kept.value().own);
        if (step.same) {
            EXPECT_EQ(kept.value().kept, before);
            EXPECT_TRUE(kept.value().made_earlier);
        } else {
            EXPECT_NE(kept.value().kept, before);
        }
        auto fresh = g.prepare(install, step.zoom);
        ASSERT_TRUE(fresh.ok());
        // Compared in reused steps too: a level handed out again must still match what its files
        // and inputs give now.
        expect_alike(*kept.value().kept, fresh.value());
        if (!first) first = fresh.value();
        before = kept.value().kept;
    }
    // After the last step the files and inputs are those of the first, so the content must be as
    // well, whichever object holds it.
    expect_alike(*before, *first);

    // The previous step has just made this very level, yet a set cancel flag still ends the call
    // with an error.
    const std::atomic<bool> cancel{true};
    g.options.cancel = &cancel;
    auto cancelled = g.prepare_kept(install, tr::Zoom::medium);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error().message, "cancelled");
}

// Package images are read from files of their own: a level with them is the
// screen's own, made afresh each time. The kept levels stay bounded.
TEST(WorldGraphics, LevelsWithPackageImagesAreNotKeptAndTheKeptAreBounded) {
    const SmallInstallation install = layered_installation();
    Graphics g;
    g.options.images = {missing_cranes(install, 1)};
    // One capture spans both calls, so the text can show two reports: one at the start and another
    // found from position 1 on.
    testing::internal::CaptureStderr();
    auto own = g.prepare_kept(install, tr::Zoom::large);
    auto again = g.prepare_kept(install, tr::Zoom::large);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(own.ok() && again.ok());
    EXPECT_TRUE(own.value().own && again.value().own);
    EXPECT_FALSE(own.value().kept || again.value().kept);
    EXPECT_NE(own.value().own, again.value().own);
    EXPECT_EQ(err.find("mods: harbour:cranes: "), 0u) << err;
    EXPECT_NE(err.find("mods: harbour:cranes: ", 1), std::string::npos) << "reported each time";

    g.options.images.clear();
    g.options.page_size = 128;
    for (std::uint8_t shade = 0; shade < 12; ++shade) {
        // Each shade is a different palette and so a different level: twelve in turn, more than
        // the eight that may be kept. The bound is checked after each one, not just at the end.
        g.palette.colours[200].b = shade;
        ASSERT_TRUE(g.prepare_kept(install, tr::Zoom::small).ok());
        EXPECT_LE(tr::kept_graphics_stats().levels, 8u);
    }
}

TEST(WorldGraphics, SheetPathsAndPageSizes) {
    EXPECT_EQ(tr::sheet_path(ta::FigureSheet::buildings, tr::Zoom::large), "gfx/stadtfld.bsh");
    EXPECT_EQ(tr::sheet_path(ta::FigureSheet::shadows, tr::Zoom::medium), "mgfx/schatten.bsh");
    EXPECT_EQ(tr::sheet_path(ta::FigureSheet::jugglers, tr::Zoom::small), "sgfx/gaukler.bsh");
    // The size is the largest power of two within the limit, capped at 4096: 4095 gives 2048 and
    // 1000 gives 512. A limit of zero or below counts as unknown and gives 2048.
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

    // The layers still hold 517 from the first call, so the second must write 0 for a missing ship
    // sheet and not leave the old base in place.
    graphics.sheet_base[static_cast<std::size_t>(tr::FigureSheet::ships)].reset();
    tr::use_graphics(layers, graphics, nullptr, nullptr);
    EXPECT_EQ(layers.ship_base, 0u);
}
