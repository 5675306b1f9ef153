#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/figure_images.h"
#include "fuzz/package_folder.h"
#include "tests/assets/sample_tables.h"

namespace ta = tavro::assets;

namespace figure_images_fuzz {

// Harbour's crates (16 sprites), sloop (8), marines (416) and pearl hut (1),
// and dots of 16384.
std::vector<ta::PackageImage> known_images(const tavro_fuzz::PackageFolder& package) {
    std::vector<ta::PackageImage> images;
    std::vector<std::string> warnings;
    ta::apply_graphics_file(images, "harbour", package.folder, halvwrite::kHarbourGraphics, warnings);
    ta::apply_graphics_file(images, "pack", package.folder,
                            "[dots]\nimage = \"gfx/dots.png\"\nwidth = 1\nheight = 2\n", warnings);
    if (!warnings.empty() || images.size() != 5) std::abort();
    return images;
}

// One look per figure, each of a figure the table has, drawn from an image
// that holds all its sprites.
void check(const std::vector<ta::FigureLook>& looks, const std::vector<ta::PackageImage>& images,
           const ta::FigureTable& figures) {
    std::set<std::uint32_t> numbers;
    for (const ta::FigureLook& look : looks) {
        const ta::FigureType* figure = ta::defined_figure(figures, look.figure);
        if (figure == nullptr || !numbers.insert(look.figure).second) std::abort();
        bool inside = false;
        for (const ta::PackageImage& image : images) {
            inside =
                inside || (look.sprite == image.first && ta::figure_sprite_count(*figure) <= image.count);
        }
        if (!inside) std::abort();
    }
}

// The looks applied and then taken away leave the installed sprite fields.
void apply_and_undo(const std::vector<ta::FigureLook>& looks, const ta::FigureTable& installed) {
    ta::FigureTable figures = installed;
    ta::apply_figure_looks(figures, installed, looks);
    for (const ta::FigureLook& look : looks) {
        if (figures.types[look.figure].gfx != look.sprite || figures.types[look.figure].block != 0)
            std::abort();
    }
    ta::apply_figure_looks(figures, installed, {});
    for (std::size_t k = 0; k < installed.types.size(); ++k) {
        const ta::FigureType& a = figures.types[k];
        const ta::FigureType& b = installed.types[k];
        if (a.gfx != b.gfx || a.block != b.block || a.shadow != b.shadow) std::abort();
    }
}

}  // namespace figure_images_fuzz

// Any text over the sample installation's figures: the looks stay ones the
// figures can draw, reading the same text again changes none, and applying
// them can be undone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_figure_images_file");
    static const std::vector<ta::PackageImage> images = figure_images_fuzz::known_images(package);
    static const ta::FigureTable figures = tavro_test::sample_figures();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::FigureLook> looks;
    std::vector<std::string> warnings;
    ta::apply_figure_images_file(looks, "pack", text, images, figures, warnings);
    if (!tavro_fuzz::labelled(warnings, "pack/figure_images.toml")) std::abort();
    figure_images_fuzz::check(looks, images, figures);
    const std::vector<ta::FigureLook> once = looks;
    ta::apply_figure_images_file(looks, "pack", text, images, figures, warnings);
    if (looks != once) std::abort();
    figure_images_fuzz::apply_and_undo(looks, figures);
    return 0;
}
