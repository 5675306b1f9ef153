/*
 * Makes figures of the installed game draw images from packages, in two stages.
 * apply_figure_images_file turns each table of a package's text into looks: the table's name gives
 * a range of figure numbers, its entries give the image and the shadow, and the range is checked
 * against the figure table before the caller's list changes. apply_figure_looks then writes such a
 * list into a figure table, after putting the installed drawing values back. A table counts as a
 * whole or not at all, so a fault in one leaves the looks from other tables alone.
 */
#include "assets/figure_images.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <variant>

#include "assets/data_file_frame.h"
#include "assets/figure_table.h"
#include "assets/original_names.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::string_view kFigureImagesFile = "figure_images.toml";
constexpr std::string_view kOriginalFigure = "halvoria:";

// The figure numbers a table covers: `count` from `first` on.
struct CoveredFigures {
    // 64 bits let `first + count` pass the 32-bit range. For figure 4294967295 the end is
    // 4294967296; a 32-bit sum would be 0 and the loop over the range would not run.
    std::uint64_t first = 0;
    std::uint32_t count = 1;
};

// What a table sets.
struct TableLook {
    // Not owned. Null until an 'image' entry names a known image.
    const PackageImage* image = nullptr;
    bool shadow = true;
};

struct LookReading {
    std::string_view label;
    std::span<const PackageImage> images;
    // A reference, so warnings pushed through the reading land in the caller's list.
    std::vector<std::string>& warnings;
};

// Step 3: a row of the figure names, else one figure by number (decimal, or
// hexadecimal after a lower-case "0x").
std::optional<CoveredFigures> covered_figures(std::string_view name) {
    if (!name.starts_with(kOriginalFigure)) return std::nullopt;
    const std::string_view rest = name.substr(kOriginalFigure.size());
    // Names are tried before numbers. A row can cover several figures, a plain number covers one.
    if (const OriginalName* row = find_original_name(original_figure_names(), rest)) {
        return CoveredFigures{row->number, row->count};
    }
    // "halvoria:0x1f" and "halvoria:31" both mean figure 31. Whether the figure exists is checked
    // later, in noted_looks.
    const std::optional<std::uint32_t> number = rest.size() >= 2 && rest.starts_with("0x")
                                                    ? hexadecimal_number(rest.substr(2))
                                                    : decimal_number(rest);
    if (!number) return std::nullopt;
    return CoveredFigures{*number, 1};
}

// Steps 4 to 6: the table's image and shadow, or none when it is passed over.
std::optional<TableLook> table_look(const hc::DataTable& table, LookReading& reading) {
    TableLook look;
    // Remembered instead of returning at once, so that one pass warns about every faulty entry. An
    // unknown key does not set it and costs only itself.
    bool failed = false;
    for (const hc::DataEntry& entry : table.entries) {
        if (entry.key == "image") {
            const auto* id = std::get_if<std::string>(&entry.value);
            // A value that is no text ends up as null too, and so gets the same warning as an
            // unknown id.
            look.image = id != nullptr ? find_package_image(reading.images, *id) : nullptr;
            if (look.image == nullptr) {
                reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                           "names no image of a package (graphics.toml, <package>:<name>)");
                failed = true;
            }
        } else if (entry.key == "shadow") {
            if (const auto* value = std::get_if<bool>(&entry.value)) {
                look.shadow = *value;
            } else {
                reading.warnings.push_back(entry_prefix(reading.label, entry) + std::string(kBooleanMessage));
                failed = true;
            }
        } else {
            reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                       "is no field of a figure's image and is passed over");
        }
    }
    if (failed) return std::nullopt;
    // Reached with null only when the table has no 'image' entry, since a bad one has set `failed`
    // already.
    if (look.image == nullptr) {
        reading.warnings.push_back(table_prefix(reading.label, table) + "[" + table.name +
                                   "] needs an 'image'");
        return std::nullopt;
    }
    return look;
}

// Step 7: the looks of every covered figure, or none when one of them has
// no figure or draws more than the image holds.
std::optional<std::vector<FigureLook>> noted_looks(const hc::DataTable& table, CoveredFigures covered,
                                                   TableLook look, const FigureTable& figures,
                                                   LookReading& reading) {
    // Collected apart from the caller's list: if the third of four figures is refused, the first
    // two must not have changed anything.
    std::vector<FigureLook> noted;
    const std::string prefix = table_prefix(reading.label, table) + "[" + table.name + "]";
    for (std::uint64_t k = covered.first; k < covered.first + covered.count; ++k) {
        const FigureType* figure = defined_figure(figures, k);
        if (figure == nullptr) {
            reading.warnings.push_back(prefix + ": figuren.cod has no figure " + std::to_string(k));
            return std::nullopt;
        }
        const std::uint32_t drawn = figure_sprite_count(*figure);
        // An image with exactly as many sprites as the figure draws is enough.
        if (look.image->count < drawn) {
            reading.warnings.push_back(prefix + ": its image " + look.image->id + " holds " +
                                       std::to_string(look.image->count) + " sprites, the figure draws " +
                                       std::to_string(drawn));
            return std::nullopt;
        }
        noted.push_back({static_cast<std::uint32_t>(k), look.image->first, look.shadow});
    }
    return noted;
}

// Step 8: a figure's later look wins and goes to the end.
void set_looks(std::vector<FigureLook>& looks, const std::vector<FigureLook>& noted) {
    for (const FigureLook& look : noted) {
        // Erasing before appending leaves one look for each figure. With looks for figures 5 and
        // 9, a new look for 5 gives the order 9, 5.
        std::erase_if(looks, [&](const FigureLook& l) { return l.figure == look.figure; });
        looks.push_back(look);
    }
}

// The last of the eight directions lies 7 steps of `rotations` after the first, and the 1 turns
// that index into a count. Offset 16 with 1 rotation gives 24; 0 rotations give offset + 1.
std::uint64_t sprites_up_to(std::uint64_t offset, std::uint64_t rotations) {
    return offset + 7 * rotations + 1;
}

}  // namespace

std::uint32_t figure_sprite_count(const FigureType& figure) {
    // The figure's own directions count as well, because figure_sprite falls back on them when an
    // animation is not present.
    std::uint64_t most = sprites_up_to(0, figure.rotations);
    for (const FigureAnim& anim : figure.anims) {
        if (!anim.present) continue;
        // Without the test a count of 0 would wrap to a huge number of frames.
        const std::uint64_t frames = anim.count == 0 ? 0 : anim.count - 1;
        // The first sprite of the last frame is the offset. With 8 frames, 'add' 8, offset 0 and 1
        // rotation, that is 7 * 8 = 56, and the count is 64.
        most = std::max(most, sprites_up_to(frames * anim.add + anim.offset, anim.rotations));
    }
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(most, std::numeric_limits<std::uint32_t>::max()));
}

void apply_figure_images_file(std::vector<FigureLook>& looks, std::string_view package, std::string_view text,
                              std::span<const PackageImage> images, const FigureTable& figures,
                              std::vector<std::string>& warnings) {
    const std::string label = file_label(package, kFigureImagesFile);
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    LookReading reading{label, images, warnings};
    for (const hc::DataTable& table : *tables) {
        const std::optional<CoveredFigures> covered = covered_figures(table.name);
        if (!covered) {
            warnings.push_back(table_prefix(label, table) + "[" + table.name +
                               "]: names no figure of the original (halvoria:<name or number>)");
            continue;
        }
        const std::optional<TableLook> look = table_look(table, reading);
        if (!look) continue;
        if (auto noted = noted_looks(table, *covered, *look, figures, reading)) set_looks(looks, *noted);
    }
}

void apply_figure_looks(FigureTable& figures, const FigureTable& installed,
                        std::span<const FigureLook> looks) {
    // Only numbers in both tables are restored; those past the end of the shorter one keep their
    // values.
    const std::size_t both = std::min(figures.types.size(), installed.types.size());
    for (std::size_t k = 0; k < both; ++k) {
        figures.types[k].gfx = installed.types[k].gfx;
        figures.types[k].block = installed.types[k].block;
        figures.types[k].shadow = installed.types[k].shadow;
    }
    for (const FigureLook& look : looks) {
        // A look for a figure that this table lacks is skipped without a warning.
        if (look.figure >= figures.types.size() || !figures.types[look.figure].present) continue;
        FigureType& figure = figures.types[look.figure];
        figure.block = 0;
        figure.gfx = look.sprite;
        // The shadow is only ever taken away. A look that keeps it leaves the installed value
        // restored above.
        if (!look.shadow) figure.shadow = 0;
    }
}

}  // namespace tavro::assets
