#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_figures.h"
#include "fuzz/package_folder.h"
#include "tests/assets/sample_tables.h"

namespace ta = tavro::assets;

namespace own_figures_fuzz {

// Harbour's crates, sloop, marines and pearl hut and its bell, and dots of
// 16384.
struct Known {
    std::vector<ta::PackageImage> images;
    std::vector<ta::PackageSound> sounds;
};

Known known(const tavro_fuzz::PackageFolder& package) {
    Known known;
    std::vector<std::string> warnings;
    ta::apply_graphics_file(known.images, "harbour", package.folder, halvwrite::kHarbourGraphics, warnings);
    ta::apply_graphics_file(known.images, "pack", package.folder,
                            "[dots]\nimage = \"gfx/dots.png\"\nwidth = 1\nheight = 2\n", warnings);
    ta::apply_sounds_file(known.sounds, "harbour", package.folder, halvwrite::kHarbourSounds, warnings);
    if (!warnings.empty() || known.images.size() != 5 || known.sounds.size() != 1) std::abort();
    return known;
}

// The sample's figures with harbour's marines and clipper, so that a text
// can copy a package unit and a package ship.
struct Figures {
    ta::FigureTable figures = tavro_test::sample_figures();
    std::vector<ta::OwnFigure> own;
    std::vector<ta::OwnUnit> units;
    std::vector<ta::OwnShip> ships;
};

Figures with_harbour(const Known& known) {
    Figures read;
    std::vector<std::string> warnings;
    ta::apply_own_figures_file(read.figures, read.own, "harbour", halvwrite::kHarbourOwnFigures, warnings,
                               known.images, known.sounds, &read.units, &read.ships);
    if (!warnings.empty() || read.units.size() != 1 || read.ships.size() != 1) std::abort();
    return read;
}

bool listed(const std::vector<ta::OwnFigure>& own, const std::string& id, std::uint32_t number) {
    const ta::OwnFigure* figure = ta::find_own_figure(own, id);
    return figure != nullptr && figure->number == number;
}

// A package figure that draws a package image draws within it.
bool drawn_within(const ta::FigureType& figure, const std::vector<ta::PackageImage>& images) {
    if (figure.block != 0 || figure.gfx < ta::kFirstPackageSprite) return true;
    for (const ta::PackageImage& image : images) {
        if (figure.gfx < image.first || figure.gfx >= std::uint64_t{image.first} + image.count) continue;
        return std::uint64_t{figure.gfx} + ta::figure_sprite_count(figure) <=
               std::uint64_t{image.first} + image.count;
    }
    return false;
}

// Every package figure is below 1024 and there, once; the figures there
// before are as they were; units are four in a row, listed as families; every
// package ship is followed by its wreck; and at most 64 figures came from
// the text.
void check(const Figures& read, const Figures& before, const Known& known) {
    std::set<std::string> ids;
    std::set<std::uint32_t> numbers;
    for (const ta::OwnFigure& own : read.own) {
        if (own.number >= ta::figure::kMaxFigures ||
            ta::defined_figure(read.figures, own.number) == nullptr || !ids.insert(own.id).second ||
            !numbers.insert(own.number).second) {
            std::abort();
        }
        if (!drawn_within(read.figures.types[own.number], known.images)) std::abort();
    }
    if (read.own.size() > before.own.size() + ta::kMostOwnFigures) std::abort();
    for (std::size_t k = 0; k < before.figures.types.size(); ++k) {
        const ta::FigureType& now = read.figures.types[k];
        const ta::FigureType& was = before.figures.types[k];
        if (was.present && (!now.present || now.gfx != was.gfx || now.shadow != was.shadow)) std::abort();
    }
    for (const ta::OwnUnit& unit : read.units) {
        if (!listed(read.own, unit.id, unit.number)) std::abort();
        const auto family = read.figures.unit_of(unit.number);
        if (!family || family->first != unit.number || !ta::unit_family_number(read.own, unit.id))
            std::abort();
        for (std::uint64_t colour = 0; colour < 4; ++colour) {
            if (ta::defined_figure(read.figures, unit.number + colour) == nullptr) std::abort();
        }
        // A chain of copies ends at one of the game's families.
        bool game_family = false;
        for (const std::uint32_t first : ta::figure::kUnitFamilies)
            game_family = game_family || unit.copies == first;
        if (!game_family) std::abort();
    }
    for (const ta::OwnShip& ship : read.ships) {
        if (!listed(read.own, ship.id, ship.number) ||
            read.figures.ship_type_of(ship.number) != ship.ship_class)
            std::abort();
    }
    for (const ta::FigureTable::ShipRecord& ship : read.figures.ships) {
        if (ship.type >= 4 || ship.number + 1 >= ta::figure::kMaxFigures ||
            ta::defined_figure(read.figures, ship.number) == nullptr ||
            ta::defined_figure(read.figures, ship.number + 1) == nullptr) {
            std::abort();
        }
    }
    for (const auto& [first, count] : ta::tint_template_sprites(read.units, read.figures, read.ships)) {
        if (first < ta::kFirstPackageSprite || count == 0) std::abort();
    }
}

}  // namespace own_figures_fuzz

// Any text as a package's own figures after harbour's: the tables keep their
// invariants, and reading without the unit and ship lists makes the same
// figures.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_own_figures_file");
    static const own_figures_fuzz::Known known = own_figures_fuzz::known(package);
    static const own_figures_fuzz::Figures before = own_figures_fuzz::with_harbour(known);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    own_figures_fuzz::Figures read = before;
    std::vector<std::string> warnings;
    ta::apply_own_figures_file(read.figures, read.own, "pack", text, warnings, known.images, known.sounds,
                               &read.units, &read.ships);
    if (!tavro_fuzz::labelled(warnings, "pack/own_figures.toml")) std::abort();
    own_figures_fuzz::check(read, before, known);

    own_figures_fuzz::Figures bare = before;
    std::vector<std::string> bare_warnings;
    ta::apply_own_figures_file(bare.figures, bare.own, "pack", text, bare_warnings, known.images,
                               known.sounds);
    if (bare.own != read.own || bare_warnings != warnings ||
        bare.figures.unit_families != read.figures.unit_families ||
        bare.figures.ships.size() != read.figures.ships.size() || bare.units.size() != 1 ||
        bare.ships.size() != 1) {
        std::abort();
    }
    return 0;
}
