#include "render/world_graphics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "render/package_image_source.h"
#include "render/tint.h"

namespace tavro::render {

namespace hc = halvkit::core;

namespace {

constexpr std::uint32_t kFirstPackageFigure = 40000;
constexpr std::uint32_t kPackageFlagFrames = 8;
constexpr std::uint8_t kUnitColours = 4;
constexpr std::uint8_t kUnitBody = 3;
constexpr std::int32_t kChooseBodyKind = 2;

constexpr std::array<const char*, kFigureSheets> kSheetFiles = {
    "stadtfld.bsh", "soldat.bsh",  "ship.bsh",     "traeger.bsh", "maeher.bsh", "tiere.bsh",
    "effekte.bsh",  "numbers.bsh", "schatten.bsh", "fische.bsh",  "gaukler.bsh"};

struct Loaded {
    FigureSheet sheet;
    assets::SpriteSheet sprites;
    bool halved = false;
};

std::optional<assets::SpriteSheet> load_sheet(const assets::GameDirectory& directory, FigureSheet sheet,
                                              Zoom zoom) {
    const auto path = directory.resolve(sheet_path(sheet, zoom));
    if (!path) return std::nullopt;
    auto loaded = assets::SpriteSheet::load(*path);
    if (!loaded.ok()) return std::nullopt;
    return std::move(loaded).value();
}

const assets::FigureType* figure_numbered(const assets::FigureTable& figures, std::uint64_t number) {
    if (number >= figures.types.size() || !figures.types[number].present) return nullptr;
    return &figures.types[number];
}

void report(const std::string& name, const PackageImageSource& source) {
    if (!source.message().empty())
        std::fprintf(stderr, "mods: %s: %s\n", name.c_str(), source.message().c_str());
}

// Whether a banner's units are tinted: not one of Halvoria's four colour
// blocks, and drawn with the generic art.
bool tinted_units(const Banner& banner) {
    return !banner.has_colour_index && banner.art.kind == BannerFlagArt::tinted;
}

std::optional<std::uint32_t> number_at(std::uint64_t value) {
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Offsets as the tinted sources give them: the counts of the groups before.
void set_offsets(std::vector<UnitImageGroup>& groups, std::uint32_t& stride) {
    std::uint64_t offset = 0;
    std::vector<UnitImageGroup> kept;
    for (UnitImageGroup& g : groups) {
        if (offset + g.count > 0xFFFFFFFFu) break;
        g.offset = static_cast<std::uint32_t>(offset);
        offset += g.count;
        kept.push_back(g);
    }
    groups = std::move(kept);
    stride = static_cast<std::uint32_t>(offset);
}

}  // namespace

void use_graphics(WorldLayers& layers, const WorldGraphics& graphics, const assets::FigureTable* figures,
                  const BannerTable* banners) {
    layers.extent = SpriteExtent{graphics.atlas.max_width, graphics.atlas.max_height};
    layers.atlas = &graphics.atlas;
    layers.figures = figures;
    layers.banners = banners;
    layers.sheet_base = graphics.sheet_base;
    layers.banner_flags = &graphics.banner_flags;
    layers.package_flags = &graphics.package_flags;
    layers.units = &graphics.units;
    layers.package_units = &graphics.package_units;
    layers.templates = &graphics.templates;
    layers.dither = &graphics.dither;
}

std::string sheet_path(FigureSheet sheet, Zoom zoom) {
    static constexpr std::array<const char*, 3> kFolders = {"gfx/", "mgfx/", "sgfx/"};
    const auto index = static_cast<std::size_t>(sheet);
    return std::string(kFolders[zoom_shift(zoom)]) + (index < kSheetFiles.size() ? kSheetFiles[index] : "");
}

std::uint32_t atlas_page_size(std::int64_t limit) {
    if (limit >= 4096) return 4096;
    if (limit <= 0 || limit >= 2048) return 2048;
    std::uint32_t size = 1;
    while (std::int64_t{size} * 2 <= limit) size *= 2;
    return size;
}

hc::Result<WorldGraphics> load_world_graphics(const assets::GameDirectory& directory,
                                              const assets::Palette& palette, Zoom zoom,
                                              std::span<const FigureSheet> sheets,
                                              const GraphicsOptions& options, const BannerTable* banners,
                                              const assets::FigureTable* figures) {
    // The loaded sheets, kept where the sources point at them.
    std::vector<std::unique_ptr<Loaded>> loaded;
    {
        auto buildings = load_sheet(directory, FigureSheet::buildings, zoom);
        if (!buildings) {
            return hc::Error{hc::ErrorKind::not_found,
                             sheet_path(FigureSheet::buildings, zoom) + " not found or invalid"};
        }
        loaded.push_back(
            std::make_unique<Loaded>(Loaded{FigureSheet::buildings, std::move(*buildings), false}));
    }
    for (const FigureSheet s : sheets) {
        if (s == FigureSheet::buildings || static_cast<std::size_t>(s) >= kFigureSheets) continue;
        if (auto sheet = load_sheet(directory, s, zoom)) {
            loaded.push_back(std::make_unique<Loaded>(Loaded{s, std::move(*sheet), false}));
        } else if (zoom != Zoom::large && options.halve_missing_sheets) {
            const auto larger = static_cast<Zoom>(zoom_shift(zoom) - 1);
            if (auto halved = load_sheet(directory, s, larger)) {
                loaded.push_back(std::make_unique<Loaded>(Loaded{s, std::move(*halved), true}));
            }
        }
    }
    const auto loaded_index = [&](FigureSheet s) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < loaded.size(); ++k) {
            if (loaded[k]->sheet == s) return k;
        }
        return std::nullopt;
    };

    std::vector<std::unique_ptr<SpriteSource>> owned;
    std::vector<const SpriteSource*> list;
    std::vector<const SpriteSource*> plain;  // the sheet sources, by loaded index
    for (const auto& l : loaded) {
        if (l->halved) {
            owned.push_back(std::make_unique<HalfSizeSource>(l->sprites, palette));
        } else {
            owned.push_back(std::make_unique<SheetSource>(l->sprites, palette));
        }
        list.push_back(owned.back().get());
        plain.push_back(owned.back().get());
    }
    const auto add = [&](std::unique_ptr<SpriteSource> source) {
        owned.push_back(std::move(source));
        list.push_back(owned.back().get());
        return list.size() - 1;
    };

    if (!options.images.empty() && loaded[0]->sprites.sprites.size() <= kFirstPackageFigure) {
        auto placed = std::make_unique<PlacedSources>();
        placed->place(0, *list[0]);
        for (const assets::PackageImage& image : options.images) {
            auto source = std::make_unique<PackageImageSource>(image, zoom_shift(zoom), false);
            report(image.id, *source);
            placed->place(image.first, *source);
            owned.push_back(std::move(source));
        }
        list[0] = placed.get();
        owned.push_back(std::move(placed));
        if (!options.redirects.empty()) {
            owned.push_back(std::make_unique<RedirectedSprites>(*list[0], options.redirects));
            list[0] = owned.back().get();
        }
    }

    // Ship flags tinted per banner.
    std::optional<std::size_t> flag_source;
    std::vector<std::optional<std::uint32_t>> flag_colour;
    const auto ships = loaded_index(FigureSheet::ships);
    if (banners != nullptr && banners->flag_template && ships) {
        std::vector<assets::Rgba> colours;
        flag_colour.resize(banners->banners.size());
        for (std::size_t i = 0; i < banners->banners.size(); ++i) {
            if (banners->banners[i].art.kind != BannerFlagArt::tinted) continue;
            flag_colour[i] = static_cast<std::uint32_t>(colours.size());
            colours.push_back(banners->banners[i].colour);
        }
        if (!colours.empty()) {
            const FlagTemplate& t = *banners->flag_template;
            const std::uint64_t have = plain[*ships]->count();
            if (std::uint64_t{t.first} + t.count > have) {
                return hc::Error{hc::ErrorKind::damaged, "the flag sprites " + std::to_string(t.first) +
                                                             " + " + std::to_string(t.count) +
                                                             " lie beyond the " + std::to_string(have) +
                                                             " ship sprites"};
            }
            flag_source = add(std::make_unique<TintedFlagSource>(*plain[*ships], t.first, t.count,
                                                                 std::move(colours), t.desaturate));
        } else {
            flag_colour.clear();
        }
    }

    // Flags that packages give banners.
    std::vector<std::pair<std::size_t, std::size_t>> package_flag_sources;  // banner, source
    if (banners != nullptr) {
        for (std::size_t i = 0; i < banners->banners.size(); ++i) {
            const Banner& banner = banners->banners[i];
            const assets::PackageFlag* flag = assets::find_package_flag(options.flags, banner.id);
            if (flag == nullptr) continue;
            auto image = std::make_unique<PackageImageSource>(flag->image, zoom_shift(zoom), true);
            report(flag->image.id, *image);
            const SpriteSource& frames = *image;
            owned.push_back(std::move(image));
            std::size_t source = 0;
            if (flag->tint) {
                source = add(std::make_unique<TintedFlagSource>(
                    frames, 0, kPackageFlagFrames, std::vector<assets::Rgba>{banner.colour}, false));
            } else {
                auto placed = std::make_unique<PlacedSources>();
                placed->place(0, frames);
                source = add(std::move(placed));
            }
            package_flag_sources.emplace_back(i, source);
        }
    }

    // Halvoria's soldiers in the colours of further banners.
    std::optional<std::size_t> unit_source;
    std::vector<UnitImageGroup> unit_groups;
    std::uint32_t unit_stride = 0;
    std::vector<std::optional<std::uint32_t>> unit_tint;  // per banner, its tint number
    const auto soldiers = loaded_index(FigureSheet::soldiers);
    if (banners != nullptr && figures != nullptr && soldiers) {
        for (const std::uint32_t f : assets::FigureTable::kUnitFamilies) {
            const assets::FigureType* a = figure_numbered(*figures, f);
            const assets::FigureType* b = figure_numbered(*figures, std::uint64_t{f} + 1);
            if (a == nullptr || b == nullptr || b->gfx <= a->gfx) continue;
            unit_groups.push_back(UnitImageGroup{a->gfx, b->gfx - a->gfx, kUnitColours, kUnitBody, 0,
                                                 a->kind == kChooseBodyKind, f});
        }
        std::vector<UnitTintColour> tints;
        unit_tint.resize(banners->banners.size());
        for (std::size_t i = 0; i < banners->banners.size(); ++i) {
            const Banner& banner = banners->banners[i];
            if (unit_groups.empty() || !tinted_units(banner)) continue;
            unit_tint[i] = static_cast<std::uint32_t>(tints.size());
            tints.push_back(UnitTintColour{banner.colour, banner.body});
        }
        if (!tints.empty()) {
            const std::uint64_t have = plain[*soldiers]->count();
            for (const UnitImageGroup& g : unit_groups) {
                if (std::uint64_t{g.first} + std::uint64_t{g.colours} * g.count > have) {
                    return hc::Error{hc::ErrorKind::damaged,
                                     "figure " + std::to_string(g.figure) + ": its " +
                                         std::to_string(g.colours) + " colours from sprite " +
                                         std::to_string(g.first) + " lie beyond the " + std::to_string(have) +
                                         " soldier sprites"};
                }
            }
            std::vector<assets::Rgba> blocks(BannerTable::kDefaultColours.begin(),
                                             BannerTable::kDefaultColours.begin() + kUnitColours);
            auto source = std::make_unique<TintedUnitSource>(*plain[*soldiers], unit_groups,
                                                             std::move(blocks), std::move(tints));
            unit_groups = source->groups();
            unit_stride = source->stride();
            unit_source = add(std::move(source));
        }
    }

    // Package sprites that are grey templates, in every banner's colour.
    std::optional<std::size_t> template_source;
    std::vector<UnitImageGroup> template_groups;
    std::uint32_t template_stride = 0;
    if (banners != nullptr) {
        const std::uint64_t have = list[0]->count();
        for (const auto& [first, count] : options.template_sprites) {
            if (count == 0 || std::uint64_t{first} + count > have) continue;
            const bool known =
                std::any_of(template_groups.begin(), template_groups.end(),
                            [first = first](const UnitImageGroup& g) { return g.first == first; });
            if (known) continue;
            template_groups.push_back(UnitImageGroup{first, count, 1, 0, 0, false, 0});
        }
        set_offsets(template_groups, template_stride);
        if (!template_groups.empty()) {
            std::vector<assets::Rgba> colours;
            for (const Banner& banner : banners->banners) colours.push_back(banner.colour);
            template_source =
                add(std::make_unique<TintedTemplateSource>(*list[0], template_groups, std::move(colours)));
        }
    }

    // Package units in the colours of further banners.
    std::optional<std::size_t> package_unit_source;
    std::vector<UnitImageGroup> package_groups;
    std::uint32_t package_stride = 0;
    if (banners != nullptr && figures != nullptr) {
        const std::uint64_t have = list[0]->count();
        for (const std::uint32_t f : figures->unit_families) {
            const auto& families = assets::FigureTable::kUnitFamilies;
            if (std::find(families.begin(), families.end(), f) != families.end()) continue;
            const assets::FigureType* a = figure_numbered(*figures, f);
            const assets::FigureType* b = figure_numbered(*figures, std::uint64_t{f} + 1);
            if (a == nullptr || b == nullptr || a->block != 0 || b->block != 0 ||
                a->gfx < kFirstPackageFigure || b->gfx < kFirstPackageFigure || b->gfx <= a->gfx) {
                continue;
            }
            const std::uint32_t count = b->gfx - a->gfx;
            const bool in_template = std::any_of(
                template_groups.begin(), template_groups.end(),
                [a](const UnitImageGroup& g) { return a->gfx >= g.first && a->gfx - g.first < g.count; });
            if (in_template || std::uint64_t{a->gfx} + std::uint64_t{kUnitColours} * count > have) continue;
            package_groups.push_back(
                UnitImageGroup{a->gfx, count, kUnitColours, kUnitBody, 0, a->kind == kChooseBodyKind, f});
        }
        std::vector<UnitTintColour> tints;
        for (const Banner& banner : banners->banners) {
            if (tinted_units(banner)) tints.push_back(UnitTintColour{banner.colour, banner.body});
        }
        if (!package_groups.empty() && !tints.empty()) {
            std::vector<assets::Rgba> blocks(BannerTable::kDefaultColours.begin(),
                                             BannerTable::kDefaultColours.begin() + kUnitColours);
            auto source = std::make_unique<TintedUnitSource>(*list[0], package_groups, std::move(blocks),
                                                             std::move(tints));
            package_groups = source->groups();
            package_stride = source->stride();
            package_unit_source = add(std::move(source));
        } else {
            package_groups.clear();
        }
    }

    // Dithered copies of the shadows and effects.
    std::vector<std::pair<std::size_t, std::size_t>> dithered;  // loaded index, source
    if (options.dither) {
        for (std::size_t k = 0; k < loaded.size(); ++k) {
            if (loaded[k]->sheet != FigureSheet::shadows && loaded[k]->sheet != FigureSheet::effects)
                continue;
            dithered.emplace_back(k, add(std::make_unique<DitheredSource>(*plain[k])));
        }
    }

    HALVKIT_TRY(SpriteAtlas atlas, SpriteAtlas::build(list, options.page_size, options.cancel));

    WorldGraphics graphics;
    const auto first = [&atlas](std::size_t source) { return atlas.first_number[source]; };
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        const auto sheet = static_cast<std::size_t>(loaded[k]->sheet);
        graphics.sheet_base[sheet] = first(k);
        graphics.sheet_halved[sheet] = loaded[k]->halved;
    }
    if (flag_source) {
        const std::uint64_t per_colour = banners->flag_template->count;
        graphics.banner_flags.resize(banners->banners.size());
        for (std::size_t i = 0; i < flag_colour.size(); ++i) {
            if (flag_colour[i])
                graphics.banner_flags[i] = number_at(first(*flag_source) + per_colour * *flag_colour[i]);
        }
    }
    if (!package_flag_sources.empty()) {
        graphics.banner_flags.resize(banners->banners.size());
        graphics.package_flags.resize(banners->banners.size(), false);
        for (const auto& [banner, source] : package_flag_sources) {
            graphics.banner_flags[banner] = first(source);
            graphics.package_flags[banner] = true;
        }
    }
    if (unit_source) {
        graphics.units.groups = unit_groups;
        graphics.units.stride = unit_stride;
        graphics.units.bases.resize(banners->banners.size());
        for (std::size_t i = 0; i < unit_tint.size(); ++i) {
            if (unit_tint[i]) {
                graphics.units.bases[i] =
                    number_at(first(*unit_source) + std::uint64_t{unit_stride} * *unit_tint[i]);
            }
        }
    }
    if (package_unit_source) {
        graphics.package_units.groups = package_groups;
        graphics.package_units.stride = package_stride;
        graphics.package_units.bases.resize(banners->banners.size());
        std::uint64_t t = 0;
        for (std::size_t i = 0; i < banners->banners.size(); ++i) {
            if (!tinted_units(banners->banners[i])) continue;
            graphics.package_units.bases[i] = number_at(first(*package_unit_source) + package_stride * t);
            ++t;
        }
    }
    if (template_source) {
        graphics.templates.groups = template_groups;
        graphics.templates.stride = template_stride;
        graphics.templates.bases.resize(banners->banners.size());
        for (std::size_t i = 0; i < banners->banners.size(); ++i) {
            graphics.templates.bases[i] =
                number_at(first(*template_source) + std::uint64_t{template_stride} * i);
        }
    }
    for (const auto& [k, d] : dithered) {
        graphics.dither.sheets.push_back(DitheredSheet{first(k), plain[k]->count(), first(d)});
    }
    graphics.atlas = std::move(atlas);
    return graphics;
}

hc::Result<PreparedGraphics> prepare_world_graphics(const assets::GameDirectory& directory,
                                                    const assets::Palette& palette, Zoom zoom,
                                                    std::span<const FigureSheet> sheets,
                                                    const GraphicsOptions& options,
                                                    const BannerTable* banners,
                                                    const assets::FigureTable* figures) {
    const auto start = std::chrono::steady_clock::now();
    HALVKIT_TRY(WorldGraphics graphics,
                load_world_graphics(directory, palette, zoom, sheets, options, banners, figures));
    if (options.cancel != nullptr && options.cancel->load()) {
        return hc::Error{hc::ErrorKind::unsupported, "cancelled"};
    }
    PreparedGraphics prepared;
    prepared.hit_mask = SpriteHitMask::build(graphics.atlas, 0);
    prepared.graphics = std::move(graphics);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    prepared.milliseconds =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    return prepared;
}

}  // namespace tavro::render
