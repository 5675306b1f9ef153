/*
 * Makes the sprite graphics of one zoom level: it reads the sheet files, adds package images and
 * copies in banner colours, packs everything into an atlas and fills the tables by which the draw
 * list finds each sprite. Every step appends sources to one list, and a source's position there
 * later indexes the atlas's first numbers, so the order of the steps matters. The sheet sources
 * come first, which makes a loaded sheet's index its list position too. Finished levels without
 * package images or flags may be kept in a process-wide store behind a mutex and shared by later
 * calls with equal inputs.
 */
#include "render/world_graphics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>

#include "render/package_image_source.h"
#include "render/tint.h"

namespace tavro::render {

namespace hc = halvkit::core;

namespace {

// First number of sheet 0 that package images may take. The sheet's own sprites have to end at or
// before it, which add_package_images checks before it places anything.
constexpr std::uint32_t kFirstPackageFigure = assets::kFirstPackageSprite;
constexpr std::uint32_t kPackageFlagFrames = assets::kFlagSprites;
// A unit family's sprites lie in this many equal blocks one after the other, one block per colour.
constexpr std::uint8_t kUnitColours = 4;
constexpr std::uint8_t kUnitBody = 3;
constexpr std::int32_t kChooseBodyKind = 2;

// Indexed by the value of FigureSheet, so the order has to follow the enumerators; the building
// sheet is entry 0.
constexpr std::array<const char*, kFigureSheets> kSheetFiles = {
    "stadtfld.bsh", "soldat.bsh",  "ship.bsh",     "traeger.bsh", "maeher.bsh", "tiere.bsh",
    "effekte.bsh",  "numbers.bsh", "schatten.bsh", "fische.bsh",  "gaukler.bsh"};

// Held by unique_ptr in LoadedSheets, because sources refer to `sprites` by address and the vector
// may move its elements as it grows.
struct Loaded {
    FigureSheet sheet;
    assets::SpriteSheet sprites;
    // The sprites come from the next larger zoom and are packed through a HalfSizeSource instead
    // of a SheetSource.
    bool halved = false;
};

// A missing file and an unreadable one both give nullopt; load_sheets decides whether that is an
// error.
std::optional<assets::SpriteSheet> load_sheet(const assets::GameDirectory& directory, FigureSheet sheet,
                                              Zoom zoom) {
    const auto path = directory.resolve(sheet_path(sheet, zoom));
    if (!path) return std::nullopt;
    auto loaded = assets::SpriteSheet::load(*path);
    if (!loaded.ok()) return std::nullopt;
    return std::move(loaded).value();
}

// Null for a number beyond the table or a figure that is not present. The number is 64 bits wide
// so that a caller can ask for f + 1 without the greatest 32-bit number wrapping round to figure
// 0.
const assets::FigureType* figure_numbered(const assets::FigureTable& figures, std::uint64_t number) {
    if (number >= figures.types.size() || !figures.types[number].present) return nullptr;
    return &figures.types[number];
}

// A message does not stop the loading: the callers go on to use the source after it is printed.
void report(const std::string& name, const PackageImageSource& source) {
    if (!source.message().empty())
        std::fprintf(stderr, "mods: %s: %s\n", name.c_str(), source.message().c_str());
}

// Whether a banner's units are tinted: not one of Halvoria's four colour
// blocks, and drawn with the generic art.
bool tinted_units(const Banner& banner) {
    return !banner.has_colour_index && banner.art.kind == BannerFlagArt::tinted;
}

// Atlas numbers are 32 bits wide; a sum beyond that becomes "none" instead of wrapping round to
// some other sprite.
std::optional<std::uint32_t> number_at(std::uint64_t value) {
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Offsets as the tinted sources give them: the counts of the groups before.
void set_offsets(std::vector<UnitImageGroup>& groups, std::uint32_t& stride) {
    // Groups of 10, 4 and 6 sprites get the offsets 0, 10 and 14, and the stride, the sprites of
    // one colour over all groups, is 20.
    std::uint64_t offset = 0;
    std::vector<UnitImageGroup> kept;
    for (UnitImageGroup& g : groups) {
        // The first group that would pass 32 bits ends the list, and the ones after it are dropped
        // too. The casts of the offsets and the stride therefore lose nothing.
        if (offset + g.count > 0xFFFFFFFFu) break;
        g.offset = static_cast<std::uint32_t>(offset);
        offset += g.count;
        kept.push_back(g);
    }
    groups = std::move(kept);
    stride = static_cast<std::uint32_t>(offset);
}

// --- load_world_graphics, step by step ---------------------------------------

using LoadedSheets = std::vector<std::unique_ptr<Loaded>>;

// Sheet 0 first, then the sheets asked for; a sheet missing at this zoom may
// be halved from the next larger one.
hc::Result<LoadedSheets> load_sheets(const assets::GameDirectory& directory, Zoom zoom,
                                     std::span<const FigureSheet> sheets, const GraphicsOptions& options) {
    LoadedSheets loaded;
    // The building sheet is the one sheet that has to exist at this very zoom: without it the
    // whole load fails, and it is not halved from a larger one. The other sheets may be absent and
    // are then left out of the result.
    auto buildings = load_sheet(directory, FigureSheet::buildings, zoom);
    if (!buildings) {
        return hc::Error{hc::ErrorKind::not_found,
                         sheet_path(FigureSheet::buildings, zoom) + " not found or invalid"};
    }
    loaded.push_back(std::make_unique<Loaded>(Loaded{FigureSheet::buildings, std::move(*buildings), false}));
    for (const FigureSheet s : sheets) {
        // The building sheet is already at index 0, and a value without an entry in kSheetFiles
        // has no file to load.
        if (s == FigureSheet::buildings || static_cast<std::size_t>(s) >= kFigureSheets) continue;
        if (auto sheet = load_sheet(directory, s, zoom)) {
            loaded.push_back(std::make_unique<Loaded>(Loaded{s, std::move(*sheet), false}));
        } else if (zoom != Zoom::large && options.halve_missing_sheets) {
            // One step up, for example from shift 2 to shift 1. The largest zoom is excluded above
            // because there is nothing larger to halve. No second step is tried if this sheet is
            // missing as well.
            const auto larger = static_cast<Zoom>(zoom_shift(zoom) - 1);
            if (auto halved = load_sheet(directory, s, larger)) {
                loaded.push_back(std::make_unique<Loaded>(Loaded{s, std::move(*halved), true}));
            }
        }
    }
    return loaded;
}

// The index found here also serves for Sources::plain, since add_sheet_sources adds one source per
// loaded sheet in the same order.
std::optional<std::size_t> loaded_index(const LoadedSheets& loaded, FigureSheet s) {
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        if (loaded[k]->sheet == s) return k;
    }
    return std::nullopt;
}

// Every source made, and the list in atlas order that the atlas packs.
struct Sources {
    // Owns the sources that `list` and `plain` point to. The pointers stay valid when this vector
    // grows, because it moves the unique_ptrs and not the sources behind them.
    std::vector<std::unique_ptr<SpriteSource>> owned;
    // The position of a source here is its index into SpriteAtlas::first_number, so entries may be
    // replaced in place but not removed or reordered.
    std::vector<const SpriteSource*> list;
    // Entry 0 stays the bare building sheet even after add_package_images has replaced list[0].
    std::vector<const SpriteSource*> plain;  // the sheet sources, by loaded index

    // Kept alive, but packed only through another source.
    const SpriteSource& keep(std::unique_ptr<SpriteSource> source) {
        owned.push_back(std::move(source));
        return *owned.back();
    }
    // Packed next; its number in the list.
    std::size_t add(std::unique_ptr<SpriteSource> source) {
        list.push_back(&keep(std::move(source)));
        return list.size() - 1;
    }
};

// Has to run first, on empty Sources: sheet k then gets list position k, which fill_graphics
// relies on when it reads the atlas number of each loaded sheet.
void add_sheet_sources(Sources& sources, const LoadedSheets& loaded, const assets::Palette& palette) {
    for (const auto& l : loaded) {
        if (l->halved) {
            sources.add(std::make_unique<HalfSizeSource>(l->sprites, palette));
        } else {
            sources.add(std::make_unique<SheetSource>(l->sprites, palette));
        }
        sources.plain.push_back(sources.list.back());
    }
}

// The packages' images take their sprite numbers of sheet 0, and the
// redirections apply to the result.
void add_package_images(Sources& sources, const LoadedSheets& loaded, const GraphicsOptions& options,
                        Zoom zoom) {
    // If sheet 0 reached past the first package number, its sprites and the images would claim the
    // same numbers, so the images are left out. The redirections are skipped along with them, also
    // when there are no images at all.
    if (options.images.empty() || loaded[0]->sprites.sprites.size() > kFirstPackageFigure) return;
    auto placed = std::make_unique<PlacedSources>();
    placed->place(0, *sources.list[0]);
    for (const assets::PackageImage& image : options.images) {
        auto source = std::make_unique<PackageImageSource>(image, zoom_shift(zoom), false);
        report(image.id, *source);
        // The image is kept but not added to the list, since its pixels reach the atlas through
        // the PlacedSources.
        placed->place(image.first, sources.keep(std::move(source)));
    }
    // Replaced in place, so sheet 0 keeps position 0 and the other sheets keep theirs. Steps that
    // read list[0] afterwards, the templates and the package units, see the images and
    // redirections.
    sources.list[0] = &sources.keep(std::move(placed));
    if (!options.redirects.empty()) {
        // Wraps whatever list[0] is by now, the sheet with its images. The inner source stays
        // alive in `owned`.
        sources.list[0] =
            &sources.keep(std::make_unique<RedirectedSprites>(*sources.list[0], options.redirects));
    }
}

// Where a tinted source lies in the list, with its groups and stride.
struct TintMade {
    // Position in Sources::list, or none if nothing was tinted. tint_table looks at this first, so
    // the groups count for nothing without it.
    std::optional<std::size_t> source;
    std::vector<UnitImageGroup> groups;
    std::uint32_t stride = 0;
};

// `source` is set when at least one banner has a tinted ship flag.
struct ShipFlags {
    std::optional<std::size_t> source;
    std::vector<std::optional<std::uint32_t>> colour;  // per banner, its colour number
};

// Ship flags tinted per banner.
hc::Result<ShipFlags> add_ship_flags(Sources& sources, const LoadedSheets& loaded,
                                     const BannerTable* banners) {
    ShipFlags flags;
    const auto ships = loaded_index(loaded, FigureSheet::ships);
    // Without banners, a flag template or the ship sheet there is nothing to tint, which is not an
    // error.
    if (banners == nullptr || !banners->flag_template || !ships) return flags;
    std::vector<assets::Rgba> colours;
    flags.colour.resize(banners->banners.size());
    for (std::size_t i = 0; i < banners->banners.size(); ++i) {
        // Colours are numbered over the tinted banners alone: if the first and third of three
        // banners are tinted, they get 0 and 1 and the second gets none.
        if (banners->banners[i].art.kind != BannerFlagArt::tinted) continue;
        flags.colour[i] = static_cast<std::uint32_t>(colours.size());
        colours.push_back(banners->banners[i].colour);
    }
    if (colours.empty()) {
        flags.colour.clear();
        return flags;
    }
    const FlagTemplate& t = *banners->flag_template;
    const std::uint64_t have = sources.plain[*ships]->count();
    // Added in 64 bits so that large template values cannot wrap round and pass the check. A
    // template that does not fit the ship sheet fails the whole load.
    if (std::uint64_t{t.first} + t.count > have) {
        return hc::Error{hc::ErrorKind::damaged, "the flag sprites " + std::to_string(t.first) + " + " +
                                                     std::to_string(t.count) + " lie beyond the " +
                                                     std::to_string(have) + " ship sprites"};
    }
    // Holds t.count sprites for each colour, one colour after the other; fill_banner_flags
    // computes the banners' first sprites on that assumption.
    flags.source = sources.add(std::make_unique<TintedFlagSource>(*sources.plain[*ships], t.first, t.count,
                                                                  std::move(colours), t.desaturate));
    return flags;
}

// Flags that packages give banners: (banner, source) for each.
std::vector<std::pair<std::size_t, std::size_t>> add_package_flags(Sources& sources,
                                                                   const BannerTable* banners,
                                                                   const GraphicsOptions& options,
                                                                   Zoom zoom) {
    // A banner appears here if the options hold a flag for its id, and each one gets a source of
    // its own in the atlas.
    std::vector<std::pair<std::size_t, std::size_t>> found;
    if (banners == nullptr) return found;
    for (std::size_t i = 0; i < banners->banners.size(); ++i) {
        const Banner& banner = banners->banners[i];
        const assets::PackageFlag* flag = assets::find_package_flag(options.flags, banner.id);
        if (flag == nullptr) continue;
        auto image = std::make_unique<PackageImageSource>(flag->image, zoom_shift(zoom), true);
        report(flag->image.id, *image);
        // Kept without being packed: either branch below packs the frames through another source.
        const SpriteSource& frames = sources.keep(std::move(image));
        std::size_t source = 0;
        if (flag->tint) {
            // One source with a single colour, the banner's own, so its first atlas number is
            // directly the banner's flag.
            source = sources.add(std::make_unique<TintedFlagSource>(
                frames, 0, kPackageFlagFrames, std::vector<assets::Rgba>{banner.colour}, false));
        } else {
            // The frames are already owned by `sources`, while add() takes ownership of what it
            // packs. A PlacedSources that holds them at number 0 passes them on uncoloured.
            auto placed = std::make_unique<PlacedSources>();
            placed->place(0, frames);
            source = sources.add(std::move(placed));
        }
        found.emplace_back(i, source);
    }
    return found;
}

// The colours of the kUnitColours blocks that the source sprites already have, in block order,
// handed to the tinted unit sources next to the wanted colours.
std::vector<assets::Rgba> colour_blocks() {
    return {BannerTable::kDefaultColours.begin(), BannerTable::kDefaultColours.begin() + kUnitColours};
}

struct SoldierTint {
    TintMade made;
    // Counts only the banners that are tinted, so a banner's tint number can be lower than its
    // index.
    std::vector<std::optional<std::uint32_t>> tint;  // per banner, its tint number
};

// Halvoria's soldiers in the colours of further banners.
hc::Result<SoldierTint> add_soldier_tints(Sources& sources, const LoadedSheets& loaded,
                                          const BannerTable* banners, const assets::FigureTable* figures) {
    SoldierTint soldiers;
    const auto sheet = loaded_index(loaded, FigureSheet::soldiers);
    // Halvoria's soldiers need the banners, the figure table and the soldier sheet; if one is
    // missing the result is empty and the load goes on.
    if (banners == nullptr || figures == nullptr || !sheet) return soldiers;
    std::vector<UnitImageGroup>& groups = soldiers.made.groups;
    for (const std::uint32_t f : assets::FigureTable::kUnitFamilies) {
        const assets::FigureType* a = figure_numbered(*figures, f);
        const assets::FigureType* b = figure_numbered(*figures, std::uint64_t{f} + 1);
        // The distance from a family's figure to the next figure is the length of one colour
        // block: sprites starting at 200 and 296 give blocks of 96, and 384 sprites for the four
        // colours. A distance of zero or less makes no block, and the unsigned subtraction below
        // would wrap round.
        if (a == nullptr || b == nullptr || b->gfx <= a->gfx) continue;
        groups.push_back(UnitImageGroup{a->gfx, b->gfx - a->gfx, kUnitColours, kUnitBody, 0,
                                        a->kind == kChooseBodyKind, f});
    }
    std::vector<UnitTintColour> tints;
    soldiers.tint.resize(banners->banners.size());
    for (std::size_t i = 0; i < banners->banners.size(); ++i) {
        const Banner& banner = banners->banners[i];
        // With no groups no banner gets a tint number, so `tints` stays empty and the function
        // returns before making a source.
        if (groups.empty() || !tinted_units(banner)) continue;
        soldiers.tint[i] = static_cast<std::uint32_t>(tints.size());
        tints.push_back(UnitTintColour{banner.colour, banner.body});
    }
    // The groups may be filled at this point, but without a source fill_tints leaves the table
    // empty. Returning before the range check also means that a short soldier sheet fails the load
    // only when its sprites are needed for a tint.
    if (tints.empty()) return soldiers;
    const std::uint64_t have = sources.plain[*sheet]->count();
    for (const UnitImageGroup& g : groups) {
        // All four colour blocks of a family have to lie inside the sheet. The product and the sum
        // are taken in 64 bits so that they cannot wrap round.
        if (std::uint64_t{g.first} + std::uint64_t{g.colours} * g.count > have) {
            return hc::Error{hc::ErrorKind::damaged, "figure " + std::to_string(g.figure) + ": its " +
                                                         std::to_string(g.colours) + " colours from sprite " +
                                                         std::to_string(g.first) + " lie beyond the " +
                                                         std::to_string(have) + " soldier sprites"};
        }
    }
    auto source =
        std::make_unique<TintedUnitSource>(*sources.plain[*sheet], groups, colour_blocks(), std::move(tints));
    // The source's own groups replace those built above, so that the table handed to the draw list
    // agrees with the layout that was packed. They are read before the source is moved into the
    // list.
    groups = source->groups();
    soldiers.made.stride = source->stride();
    soldiers.made.source = sources.add(std::move(source));
    return soldiers;
}

// Package sprites that are grey templates, in every banner's colour.
TintMade add_templates(Sources& sources, const BannerTable* banners, const GraphicsOptions& options) {
    TintMade templates;
    if (banners == nullptr) return templates;
    // Counted on list[0], so package images and redirected sprites are included;
    // add_package_images has to come before.
    const std::uint64_t have = sources.list[0]->count();
    for (const auto& [first, count] : options.template_sprites) {
        // A range that is empty or reaches beyond the sprites is passed over, and the other
        // templates are still made.
        if (count == 0 || std::uint64_t{first} + count > have) continue;
        // Of several ranges that begin at the same sprite the first one counts, even if their
        // lengths differ.
        const bool known = std::any_of(templates.groups.begin(), templates.groups.end(),
                                       [first = first](const UnitImageGroup& g) { return g.first == first; });
        if (known) continue;
        // One colour block, since a template holds a single set of sprites for all banners.
        templates.groups.push_back(UnitImageGroup{first, count, 1, 0, 0, false, 0});
    }
    set_offsets(templates.groups, templates.stride);
    if (templates.groups.empty()) return templates;
    std::vector<assets::Rgba> colours;
    // No banner is skipped here, so banner i has colour i, and fill_tints can use the index itself
    // as the number.
    for (const Banner& banner : banners->banners) colours.push_back(banner.colour);
    templates.source = sources.add(
        std::make_unique<TintedTemplateSource>(*sources.list[0], templates.groups, std::move(colours)));
    return templates;
}

// Package units in the colours of further banners.
TintMade add_package_units(Sources& sources, const BannerTable* banners, const assets::FigureTable* figures,
                           const std::vector<UnitImageGroup>& template_groups) {
    TintMade units;
    if (banners == nullptr || figures == nullptr) return units;
    const std::uint64_t have = sources.list[0]->count();
    for (const std::uint32_t f : figures->unit_families) {
        const auto& families = assets::FigureTable::kUnitFamilies;
        // These families are handled by add_soldier_tints from the soldier sheet.
        if (std::find(families.begin(), families.end(), f) != families.end()) continue;
        const assets::FigureType* a = figure_numbered(*figures, f);
        const assets::FigureType* b = figure_numbered(*figures, std::uint64_t{f} + 1);
        // The sprites are taken from list[0], so both figures have to be of block 0 and lie among
        // the package numbers. As with the soldiers, the next figure has to begin later to give
        // the length of a colour block.
        if (a == nullptr || b == nullptr || a->block != 0 || b->block != 0 || a->gfx < kFirstPackageFigure ||
            b->gfx < kFirstPackageFigure || b->gfx <= a->gfx) {
            continue;
        }
        const std::uint32_t count = b->gfx - a->gfx;
        // A unit whose first sprite lies in a template group gets its colours from the template.
        // The test `a->gfx >= g.first` comes before the subtraction, which would otherwise wrap
        // round for sprites below the group.
        const bool in_template = std::any_of(
            template_groups.begin(), template_groups.end(),
            [a](const UnitImageGroup& g) { return a->gfx >= g.first && a->gfx - g.first < g.count; });
        // A family whose four blocks do not fit is left out, while the soldiers of the sheet fail
        // the load in the same case.
        if (in_template || std::uint64_t{a->gfx} + std::uint64_t{kUnitColours} * count > have) continue;
        units.groups.push_back(
            UnitImageGroup{a->gfx, count, kUnitColours, kUnitBody, 0, a->kind == kChooseBodyKind, f});
    }
    std::vector<UnitTintColour> tints;
    // The tints are numbered by the order of the banners that pass tinted_units. fill_tints counts
    // with the same test, so a change to one has to be made to the other.
    for (const Banner& banner : banners->banners) {
        if (tinted_units(banner)) tints.push_back(UnitTintColour{banner.colour, banner.body});
    }
    if (units.groups.empty() || tints.empty()) {
        // Groups without a source would mean nothing, so an empty result is returned as a whole.
        units.groups.clear();
        return units;
    }
    auto source =
        std::make_unique<TintedUnitSource>(*sources.list[0], units.groups, colour_blocks(), std::move(tints));
    units.groups = source->groups();
    units.stride = source->stride();
    units.source = sources.add(std::move(source));
    return units;
}

// Dithered copies of the shadows and effects: (loaded index, source) for each.
std::vector<std::pair<std::size_t, std::size_t>> add_dithered_copies(Sources& sources,
                                                                     const LoadedSheets& loaded,
                                                                     const GraphicsOptions& options) {
    std::vector<std::pair<std::size_t, std::size_t>> dithered;
    if (!options.dither) return dithered;
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        if (loaded[k]->sheet != FigureSheet::shadows && loaded[k]->sheet != FigureSheet::effects) continue;
        // Made from the plain sheet source and appended as an additional source; the original
        // stays in the atlas at position k.
        dithered.emplace_back(k, sources.add(std::make_unique<DitheredSource>(*sources.plain[k])));
    }
    return dithered;
}

// What the steps before the packing made, to be found in the atlas.
struct Made {
    ShipFlags ship_flags;
    std::vector<std::pair<std::size_t, std::size_t>> package_flags;  // banner, source
    SoldierTint soldiers;
    TintMade templates;
    TintMade package_units;
    std::vector<std::pair<std::size_t, std::size_t>> dithered;  // loaded index, source
};

void fill_banner_flags(WorldGraphics& graphics, const SpriteAtlas& atlas, const Made& made,
                       const BannerTable* banners) {
    // `banners` is used without a null check here and below because add_ship_flags and
    // add_package_flags make no source without it.
    if (made.ship_flags.source) {
        const std::uint64_t per_colour = banners->flag_template->count;
        const std::uint64_t first = atlas.first_number[*made.ship_flags.source];
        graphics.banner_flags.resize(banners->banners.size());
        for (std::size_t i = 0; i < made.ship_flags.colour.size(); ++i) {
            // With the source's first number at 5000 and 16 sprites per colour, colour 2 begins at
            // 5032. Banners without a colour number keep no flag.
            if (made.ship_flags.colour[i])
                graphics.banner_flags[i] = number_at(first + per_colour * *made.ship_flags.colour[i]);
        }
    }
    // Runs after the ship flags on purpose: a banner that has both gets the package flag, because
    // this assignment replaces the tinted one.
    if (!made.package_flags.empty()) {
        graphics.banner_flags.resize(banners->banners.size());
        // Left empty when no package gives a flag; otherwise it has one entry per banner.
        graphics.package_flags.resize(banners->banners.size(), false);
        for (const auto& [banner, source] : made.package_flags) {
            graphics.banner_flags[banner] = atlas.first_number[source];
            graphics.package_flags[banner] = true;
        }
    }
}

// A tinted source's table: banner i's sprites lie `number(i)` strides after
// the source's first atlas number, or the banner has none.
template <typename Number>
UnitTint tint_table(const TintMade& made, const SpriteAtlas& atlas, std::size_t banners, Number number) {
    // Without a source the table stays empty, with no groups and no bases.
    UnitTint tint;
    if (!made.source) return tint;
    tint.groups = made.groups;
    tint.stride = made.stride;
    tint.bases.resize(banners);
    const std::uint64_t first = atlas.first_number[*made.source];
    for (std::size_t i = 0; i < banners; ++i) {
        // With the first number at 9000 and a stride of 384, number 2 gives 9768. `number` is
        // called exactly once per banner, in ascending order, which the counter for the package
        // units in fill_tints depends on.
        if (const std::optional<std::uint64_t> n = number(i))
            tint.bases[i] = number_at(first + made.stride * *n);
    }
    return tint;
}

void fill_tints(WorldGraphics& graphics, const SpriteAtlas& atlas, const Made& made,
                const BannerTable* banners) {
    if (banners == nullptr) return;
    const std::size_t count = banners->banners.size();
    // Uses the numbers add_soldier_tints stored, since those skip banners that are not tinted.
    graphics.units =
        tint_table(made.soldiers.made, atlas, count,
                   [&](std::size_t i) -> std::optional<std::uint64_t> { return made.soldiers.tint[i]; });
    std::uint64_t tinted = 0;  // package units number only the banners whose units are tinted
    graphics.package_units =
        tint_table(made.package_units, atlas, count, [&](std::size_t i) -> std::optional<std::uint64_t> {
            if (!tinted_units(banners->banners[i])) return std::nullopt;
            // The lambda changes `tinted` at each tinted banner: for banners tinted, not tinted,
            // tinted the numbers are 0, none, 1, the order in which add_package_units pushed the
            // colours.
            return tinted++;
        });
    // The templates were made in the colour of each banner, so the banner's index is its number.
    graphics.templates = tint_table(made.templates, atlas, count,
                                    [](std::size_t i) -> std::optional<std::uint64_t> { return i; });
}

// The tables that tell the draw list where each kind of sprite lies.
WorldGraphics fill_graphics(SpriteAtlas atlas, const LoadedSheets& loaded, const Sources& sources,
                            const Made& made, const BannerTable* banners) {
    WorldGraphics graphics;
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        const auto sheet = static_cast<std::size_t>(loaded[k]->sheet);
        // Works because the sheet sources hold the first positions of the list in loaded order.
        // Sheets that were not loaded keep an empty base.
        graphics.sheet_base[sheet] = atlas.first_number[k];
        graphics.sheet_halved[sheet] = loaded[k]->halved;
    }
    fill_banner_flags(graphics, atlas, made, banners);
    fill_tints(graphics, atlas, made, banners);
    for (const auto& [k, d] : made.dithered) {
        // Pairs the range of the original sheet, by first number and count, with the first number
        // of its dithered copy.
        graphics.dither.sheets.push_back(
            DitheredSheet{atlas.first_number[k], sources.plain[k]->count(), atlas.first_number[d]});
    }
    // Moved last, since the steps above still read the first numbers from `atlas`.
    graphics.atlas = std::move(atlas);
    return graphics;
}

}  // namespace

// The layers receive pointers into `graphics`, and to the figures and banners, not copies. All
// three have to stay alive and in place for as long as the layers are used, and the layers have to
// be set up again when another level replaces this one.
void use_graphics(WorldLayers& layers, const WorldGraphics& graphics, const assets::FigureTable* figures,
                  const BannerTable* banners) {
    layers.extent = SpriteExtent{graphics.atlas.max_width, graphics.atlas.max_height};
    layers.atlas = &graphics.atlas;
    layers.figures = figures;
    layers.banners = banners;
    layers.sheet_base = graphics.sheet_base;
    // Ship hulls, waves and flags are numbered from the ship sheet's first sprite.
    layers.ship_base = graphics.sheet_base[static_cast<std::size_t>(FigureSheet::ships)].value_or(0);
    layers.banner_flags = &graphics.banner_flags;
    layers.package_flags = &graphics.package_flags;
    layers.units = &graphics.units;
    layers.package_units = &graphics.package_units;
    layers.templates = &graphics.templates;
    layers.dither = &graphics.dither;
}

std::string sheet_path(FigureSheet sheet, Zoom zoom) {
    // Indexed by the zoom shift, largest graphics first.
    static constexpr std::array<const char*, 3> kFolders = {"gfx/", "mgfx/", "sgfx/"};
    const auto index = static_cast<std::size_t>(sheet);
    // A sheet without an entry gives the bare folder name.
    return std::string(kFolders[zoom_shift(zoom)]) + (index < kSheetFiles.size() ? kSheetFiles[index] : "");
}

// The greatest power of two within the limit, capped at 4096: 3000 gives 2048, 1500 gives 1024 and
// 4096 or more gives 4096. A limit of zero or below counts as unknown and gives 2048.
std::uint32_t atlas_page_size(std::int64_t limit) {
    if (limit >= 4096) return 4096;
    if (limit <= 0 || limit >= 2048) return 2048;
    std::uint32_t size = 1;
    while (std::int64_t{size} * 2 <= limit) size *= 2;
    return size;
}

namespace {

// The steps after the sheets are loaded; the sheets stay loaded while the
// sources point at them.
hc::Result<WorldGraphics> graphics_of(const LoadedSheets& loaded, const assets::Palette& palette, Zoom zoom,
                                      const GraphicsOptions& options, const BannerTable* banners,
                                      const assets::FigureTable* figures) {
    // The order of the steps is fixed by what they read. The sheet sources fill the first
    // positions; the package images go into list[0] before the templates and package units read
    // it; and the template groups have to be known before the package units, which leave out units
    // covered by them.
    Sources sources;
    add_sheet_sources(sources, loaded, palette);
    add_package_images(sources, loaded, options, zoom);
    Made made;
    HALVKIT_TRY(made.ship_flags, add_ship_flags(sources, loaded, banners));
    made.package_flags = add_package_flags(sources, banners, options, zoom);
    HALVKIT_TRY(made.soldiers, add_soldier_tints(sources, loaded, banners, figures));
    made.templates = add_templates(sources, banners, options);
    made.package_units = add_package_units(sources, banners, figures, made.templates.groups);
    made.dithered = add_dithered_copies(sources, loaded, options);
    AtlasThreads threads;
    threads.workers = options.workers;
    // Each source's position is settled by now, and first_number follows the same order, so the
    // positions stored in `made` can be looked up afterwards.
    HALVKIT_TRY(SpriteAtlas atlas, SpriteAtlas::build(sources.list, options.page_size, options.cancel,
                                                      threads, options.observer));
    return fill_graphics(std::move(atlas), loaded, sources, made, banners);
}

hc::Result<PreparedGraphics> prepared_of(const LoadedSheets& loaded, const assets::Palette& palette,
                                         Zoom zoom, const GraphicsOptions& options,
                                         const BannerTable* banners, const assets::FigureTable* figures,
                                         std::chrono::steady_clock::time_point start) {
    // The hit masks are made while the atlas is packed, each sprite's while
    // its pixels are at hand; the page count goes out as soon as it is known.
    struct Packing : AtlasObserver {
        // Gets each sprite as it is written, and gives up the finished mask through take() once
        // the atlas is complete.
        HitMaskBuilder masks;
        // May be null, when nobody waits for the page count.
        std::atomic<std::uint32_t>* pages = nullptr;
        void planned(const SpriteAtlas& atlas) override {
            masks.planned(atlas);
            if (pages != nullptr) pages->store(static_cast<std::uint32_t>(atlas.pages.size()));
        }
        void written(const SpriteAtlas& atlas, std::uint32_t number) override {
            masks.written(atlas, number);
        }
    } observer;
    observer.pages = options.pages_planned;
    // A copy, because the options are const and the observer has to be replaced by the local one.
    // The observer lives on this stack frame, which outlasts the packing.
    GraphicsOptions packing = options;
    packing.observer = &observer;
    HALVKIT_TRY(WorldGraphics graphics, graphics_of(loaded, palette, zoom, packing, banners, figures));
    // A flag raised too late for the packing to notice still ends in the cancelled error instead
    // of a finished level.
    if (options.cancel != nullptr && options.cancel->load()) {
        return hc::Error{hc::ErrorKind::unsupported, "cancelled"};
    }
    PreparedGraphics prepared;
    prepared.hit_mask = observer.masks.take();
    prepared.graphics = std::move(graphics);
    // Counted from the caller's `start`, so the reading of the sheet files is included.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    prepared.milliseconds =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    return prepared;
}

// What of a figure the graphics read.
struct FigureKey {
    // If the steps above come to read another field of a figure, it has to be added here and in
    // key_of; otherwise a kept level would be found for figures that differ in that field.
    bool present = false;
    std::uint32_t gfx = 0;
    std::int32_t kind = 0;
    std::uint8_t block = 0;
    friend bool operator==(const FigureKey&, const FigureKey&) = default;
};

// What of a banner the graphics read: not its id, which only package flags
// look up, nor its arms pattern, which only the interface shows.
struct BannerKey {
    assets::Rgba colour;
    // The kind of the flag art alone, which decides whether ship flags and units are tinted.
    std::uint8_t art = 0;
    std::uint8_t body = 0;
    bool has_colour_index = false;
    friend bool operator==(const BannerKey&, const BannerKey&) = default;
};

// The file's whole contents rather than a hash or a date, so that a match means equal input.
struct SheetBytes {
    FigureSheet sheet;
    bool halved = false;
    std::vector<std::uint8_t> bytes;
};

// Everything a level is made from: the loaded sheets' files by their bytes,
// the palette, the zoom and the options that change the result (not the
// threads, the cancel flag or the observers), the banners and the figures.
struct GraphicsKey {
    // Package images and package flags have no field here: prepare_kept_world_graphics does not
    // use the store when the options hold either of them.
    Zoom zoom = Zoom::large;
    // The sheets asked for, in their order, which also sets the order in the atlas.
    std::vector<FigureSheet> sheets;
    std::array<assets::Rgba, 256> palette{};
    bool halve_missing_sheets = false;
    std::uint32_t page_size = 0;
    bool dither = false;
    std::vector<assets::SpriteRedirect> redirects;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> template_sprites;
    // Empty optional for no banner table, empty vector for a table without banners; the two must
    // not compare equal, and the same holds for `figures`.
    std::optional<std::vector<BannerKey>> banners;
    std::optional<FlagTemplate> flag_template;
    std::optional<std::vector<FigureKey>> figures;
    std::vector<std::uint32_t> unit_families;

    // Compares every member, so a new field takes part at once, but key_of has to fill it.
    friend bool operator==(const GraphicsKey&, const GraphicsKey&) = default;
};

// Copies the values out of the tables, so a stored key stays valid after the caller's banners,
// figures and options are changed or gone.
GraphicsKey key_of(const assets::Palette& palette, Zoom zoom, std::span<const FigureSheet> sheets,
                   const GraphicsOptions& options, const BannerTable* banners,
                   const assets::FigureTable* figures) {
    GraphicsKey key;
    key.zoom = zoom;
    key.sheets.assign(sheets.begin(), sheets.end());
    key.palette = palette.colours;
    key.halve_missing_sheets = options.halve_missing_sheets;
    key.page_size = options.page_size;
    key.dither = options.dither;
    key.redirects = options.redirects;
    key.template_sprites = options.template_sprites;
    if (banners != nullptr) {
        std::vector<BannerKey>& looks = key.banners.emplace();
        looks.reserve(banners->banners.size());
        for (const Banner& b : banners->banners)
            looks.push_back({b.colour, b.art.kind, b.body, b.has_colour_index});
        key.flag_template = banners->flag_template;
    }
    if (figures != nullptr) {
        std::vector<FigureKey>& looks = key.figures.emplace();
        looks.reserve(figures->types.size());
        for (const assets::FigureType& t : figures->types)
            looks.push_back({t.present, t.gfx, t.kind, t.block});
        key.unit_families = figures->unit_families;
    }
    return key;
}

// The order counts as well as the contents, and a sheet file edited on disk between two calls no
// longer matches.
bool same_sheets(const std::vector<SheetBytes>& kept, const LoadedSheets& loaded) {
    if (kept.size() != loaded.size()) return false;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (kept[k].sheet != loaded[k]->sheet || kept[k].halved != loaded[k]->halved ||
            kept[k].bytes != loaded[k]->sprites.file.bytes) {
            return false;
        }
    }
    return true;
}

// Every screen made (a game, the editor, the menu, each test's screen) makes
// the level it shows, and the same files and options make the same atlas,
// templates and hit masks: the levels made last are kept, so that a screen
// made again uploads them at once. Bounded by the bytes they hold (pages,
// hit masks and the sheet files compared against) and by their number; the
// least recently used goes first, and a level larger than the bound alone is
// never kept.
class KeptGraphics {
public:
    std::shared_ptr<const PreparedGraphics> find(const GraphicsKey& key, const LoadedSheets& loaded) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto at = kept_.begin(); at != kept_.end(); ++at) {
            // The key comes first because comparing whole files costs far more; the bytes are
            // looked at once the key agrees.
            if (!(at->key == key) || !same_sheets(at->sheets, loaded)) continue;
            // Moves the entry to the front without copying it, which marks it as the most recently
            // used.
            kept_.splice(kept_.begin(), kept_, at);
            // The caller shares ownership, so the level stays usable even if the store drops it
            // later.
            return kept_.front().prepared;
        }
        return nullptr;
    }

    // The bytes a level holds when kept.
    static std::uint64_t bytes_of(const PreparedGraphics& prepared, const LoadedSheets& loaded) {
        // To be called before keep(), which moves the sheet bytes out of `loaded` and would leave
        // them uncounted.
        std::uint64_t bytes = prepared.hit_mask.bytes();
        for (const RgbaImage& page : prepared.graphics.atlas.pages) bytes += page.pixels.size();
        for (const auto& l : loaded) bytes += l->sprites.file.bytes.size();
        return bytes;
    }
    // To be asked before keep(): a level above the bound would make the loop there drop every
    // entry and then be stored all the same.
    static bool fits(std::uint64_t bytes) { return bytes <= kMaxBytes; }

    // Takes the sheets' bytes from `loaded`.
    void keep(GraphicsKey key, LoadedSheets& loaded, std::shared_ptr<const PreparedGraphics> prepared,
              std::uint64_t bytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The mutex is not held while a level is being made, so another thread may have stored the
        // same one since find(). In that case `loaded` is left as it was and the caller simply
        // uses its own copy.
        for (const Entry& e : kept_) {
            if (e.key == key && same_sheets(e.sheets, loaded)) return;  // made alike meanwhile
        }
        // Drops entries from the back until the new level fits both bounds. With 200 MiB held and
        // 100 MiB to come, entries go until at most 156 MiB remain.
        while (!kept_.empty() && (bytes_ + bytes > kMaxBytes || kept_.size() >= kMaxLevels)) {
            bytes_ -= kept_.back().bytes;
            kept_.pop_back();
        }
        Entry entry{std::move(key), {}, std::move(prepared), bytes};
        for (const auto& l : loaded) {
            // Moved, not copied, so the sheets in `loaded` have no file bytes from here on. The
            // comparison with the kept entries has to come before this.
            entry.sheets.push_back({l->sheet, l->halved, std::move(l->sprites.file.bytes)});
        }
        kept_.push_front(std::move(entry));
        bytes_ += bytes;
    }

    KeptGraphicsStats stats() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return {kept_.size(), bytes_};
    }

private:
    // 256 MiB.
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{256} << 20;
    static constexpr std::size_t kMaxLevels = 8;

    struct Entry {
        GraphicsKey key;
        std::vector<SheetBytes> sheets;
        std::shared_ptr<const PreparedGraphics> prepared;
        // Remembered from keep(), so that dropping the entry takes off exactly what was added to
        // the total.
        std::uint64_t bytes = 0;
    };

    // Guards the list and the byte total; mutable so that stats() can lock it while const.
    mutable std::mutex mutex_;
    std::list<Entry> kept_;  // the most recently used first
    // Sum of the `bytes` of the entries in `kept_`.
    std::uint64_t bytes_ = 0;
};

KeptGraphics& kept_graphics() {
    // Made at the first call and shared by all callers in the process; the language guarantees
    // that threads arriving together construct it once.
    static KeptGraphics kept;
    return kept;
}

}  // namespace

// Makes the graphics alone, without hit masks or timing and without looking in the store. An
// observer given in the options is passed on to the packing.
hc::Result<WorldGraphics> load_world_graphics(const assets::GameDirectory& directory,
                                              const assets::Palette& palette, Zoom zoom,
                                              std::span<const FigureSheet> sheets,
                                              const GraphicsOptions& options, const BannerTable* banners,
                                              const assets::FigureTable* figures) {
    HALVKIT_TRY(const LoadedSheets loaded, load_sheets(directory, zoom, sheets, options));
    return graphics_of(loaded, palette, zoom, options, banners, figures);
}

hc::Result<PreparedGraphics> prepare_world_graphics(const assets::GameDirectory& directory,
                                                    const assets::Palette& palette, Zoom zoom,
                                                    std::span<const FigureSheet> sheets,
                                                    const GraphicsOptions& options,
                                                    const BannerTable* banners,
                                                    const assets::FigureTable* figures) {
    // Taken before the sheets are read, so that the reported time covers the loading too.
    const auto start = std::chrono::steady_clock::now();
    HALVKIT_TRY(const LoadedSheets loaded, load_sheets(directory, zoom, sheets, options));
    return prepared_of(loaded, palette, zoom, options, banners, figures, start);
}

hc::Result<PreparedLevel> prepare_kept_world_graphics(const assets::GameDirectory& directory,
                                                      const assets::Palette& palette, Zoom zoom,
                                                      std::span<const FigureSheet> sheets,
                                                      const GraphicsOptions& options,
                                                      const BannerTable* banners,
                                                      const assets::FigureTable* figures) {
    // The key does not cover the contents of package images, so a level with any of them is made
    // afresh and belongs to the caller alone.
    if (!options.images.empty() || !options.flags.empty()) {
        HALVKIT_TRY(PreparedGraphics made,
                    prepare_world_graphics(directory, palette, zoom, sheets, options, banners, figures));
        return PreparedLevel(std::move(made));
    }
    const auto start = std::chrono::steady_clock::now();
    // The files are read even when the level turns out to be kept, because their bytes are what
    // the store compares. A hit saves the tinting, the packing and the hit masks.
    HALVKIT_TRY(LoadedSheets loaded, load_sheets(directory, zoom, sheets, options));
    GraphicsKey key = key_of(palette, zoom, sheets, options, banners, figures);
    KeptGraphics& kept = kept_graphics();
    if (std::shared_ptr<const PreparedGraphics> found = kept.find(key, loaded)) {
        // A waiting caller needs the page count on this path too, where no packing takes place to
        // announce it.
        if (options.pages_planned != nullptr) {
            options.pages_planned->store(static_cast<std::uint32_t>(found->graphics.atlas.pages.size()));
        }
        if (options.cancel != nullptr && options.cancel->load()) {
            return hc::Error{hc::ErrorKind::unsupported, "cancelled"};
        }
        PreparedLevel level(std::move(found));
        // Tells the caller that the level came from the store; the milliseconds inside it are
        // those of its first making.
        level.made_earlier = true;
        return level;
    }
    // Runs without the store's mutex, so other threads can look up or keep levels during the slow
    // part.
    HALVKIT_TRY(PreparedGraphics made, prepared_of(loaded, palette, zoom, options, banners, figures, start));
    const std::uint64_t bytes = KeptGraphics::bytes_of(made, loaded);
    // Too large to keep: the screen's own, its pixels free to go once uploaded.
    if (!KeptGraphics::fits(bytes)) return PreparedLevel(std::move(made));
    // Const from here on, since the store and any number of screens may hold the same level.
    auto shared = std::make_shared<const PreparedGraphics>(std::move(made));
    // Uses up the key and the sheets' file bytes, so neither may be read after this call.
    kept.keep(std::move(key), loaded, shared, bytes);
    return PreparedLevel(std::move(shared));
}

KeptGraphicsStats kept_graphics_stats() {
    return kept_graphics().stats();
}

}  // namespace tavro::render
