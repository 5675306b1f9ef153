#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/package_images.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/result.h"
#include "render/banner.h"
#include "render/camera.h"
#include "render/picking.h"
#include "render/sprite_atlas.h"
#include "render/sprite_source.h"
#include "render/unit_tint.h"
#include "render/world_draw_list.h"

namespace tavro::render {

using assets::FigureSheet;

// The figure sheets the game screen loads after the buildings, in this order.
inline constexpr std::array<FigureSheet, 10> kWorldFigureSheets = {
    FigureSheet::ships,    FigureSheet::animals,  FigureSheet::shadows, FigureSheet::effects,
    FigureSheet::soldiers, FigureSheet::carriers, FigureSheet::mowers,  FigureSheet::fish,
    FigureSheet::jugglers, FigureSheet::numbers};

inline constexpr std::size_t kFigureSheets = 11;

struct GraphicsOptions {
    bool halve_missing_sheets = true;  // take a sheet missing at this zoom from the next larger one
    std::uint32_t page_size = 2048;
    const std::atomic<bool>* cancel = nullptr;
    bool dither = false;  // dithered copies of the shadows and effects
    std::vector<assets::PackageImage> images;
    std::vector<assets::SpriteRedirect> redirects;
    std::vector<assets::PackageFlag> flags;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> template_sprites;  // first, count
    unsigned workers = 0;               // atlas packing threads; 0: the processors the process may run on
    AtlasObserver* observer = nullptr;  // told of the packing, sprite by sprite
    // Given the number of atlas pages as soon as the packing has planned them,
    // so that whoever waits can make the textures meanwhile.
    std::atomic<std::uint32_t>* pages_planned = nullptr;
};

// One zoom level's sprites in an atlas, and where each kind of sprite lies in it.
struct WorldGraphics {
    SpriteAtlas atlas;
    std::array<std::optional<std::uint32_t>, kFigureSheets> sheet_base{};
    std::array<bool, kFigureSheets> sheet_halved{};
    std::vector<std::optional<std::uint32_t>> banner_flags;  // per banner: its first flag sprite
    std::vector<bool> package_flags;                         // per banner: its flag is a package image
    // The sprite of the digit 0 of the unit groups' numbers, 1 to 9 after it;
    // none while no sheet holds them.
    std::optional<std::uint32_t> group_digits;
    UnitTint units;
    UnitTint package_units;
    UnitTint templates;
    Dither dither;
};

struct PreparedGraphics {
    WorldGraphics graphics;
    SpriteHitMask hit_mask;
    std::uint32_t milliseconds = 0;
};

// A zoom level's graphics as a screen takes them: either its own, whose
// pixels its upload may hand on, or those kept for every screen made over
// the same inputs, which it only reads.
struct PreparedLevel {
    PreparedLevel(PreparedGraphics made) : own(std::make_shared<PreparedGraphics>(std::move(made))) {}
    PreparedLevel(std::shared_ptr<const PreparedGraphics> shared) : kept(std::move(shared)) {}

    const PreparedGraphics& get() const { return own ? *own : *kept; }
    const PreparedGraphics* operator->() const { return &get(); }

    std::shared_ptr<PreparedGraphics> own;
    std::shared_ptr<const PreparedGraphics> kept;
    // Kept from an earlier screen's making rather than made for this one.
    bool made_earlier = false;
};

// Points the layers at `graphics`: its atlas, sheets, flags, tints and
// dithering, with the figure and banner tables they were made for. The
// layers' other members are left as they are.
void use_graphics(WorldLayers& layers, const WorldGraphics& graphics, const assets::FigureTable* figures,
                  const BannerTable* banners);

// "gfx/", "mgfx/" or "sgfx/" and the sheet's file.
std::string sheet_path(FigureSheet sheet, Zoom zoom);

// The atlas page size for a renderer whose largest texture side is `limit`
// (0 or less: unknown, as the software renderer says).
std::uint32_t atlas_page_size(std::int64_t limit);

// Opens the zoom's sheets, adds package images, flags and redirections,
// builds the tinted and dithered sources and packs everything into one atlas.
// Package image problems go to standard error as "mods: …" lines.
halvkit::core::Result<WorldGraphics> load_world_graphics(const assets::GameDirectory& directory,
                                                         const assets::Palette& palette, Zoom zoom,
                                                         std::span<const FigureSheet> sheets,
                                                         const GraphicsOptions& options,
                                                         const BannerTable* banners,
                                                         const assets::FigureTable* figures);

// As above, with the hit masks for picking and the time it took; "cancelled"
// (kind 5) when the options' cancel flag is set once loading is done.
halvkit::core::Result<PreparedGraphics> prepare_world_graphics(const assets::GameDirectory& directory,
                                                               const assets::Palette& palette, Zoom zoom,
                                                               std::span<const FigureSheet> sheets,
                                                               const GraphicsOptions& options,
                                                               const BannerTable* banners,
                                                               const assets::FigureTable* figures);

// As above, but what the same sheet files, palette, zoom, options, banners
// and figures made before is handed out again, shared, and what is made is
// kept for the next screen. Package images and flags read files of their
// own: with any of them the level is made afresh and the screen's own.
halvkit::core::Result<PreparedLevel> prepare_kept_world_graphics(const assets::GameDirectory& directory,
                                                                 const assets::Palette& palette, Zoom zoom,
                                                                 std::span<const FigureSheet> sheets,
                                                                 const GraphicsOptions& options,
                                                                 const BannerTable* banners,
                                                                 const assets::FigureTable* figures);

// The levels kept: how many, and how many bytes they hold.
struct KeptGraphicsStats {
    std::size_t levels = 0;
    std::uint64_t bytes = 0;
};
KeptGraphicsStats kept_graphics_stats();

}  // namespace tavro::render
