/*
 * Turns the tables of a package's graphics.toml and icons.toml into list entries and answers
 * lookups by id or banner. For each table the name is checked, the full id is looked up in the
 * list, the entries are read into a temporary ImageTable or IconTable, the PNG headers are
 * measured, and only then is a finished record appended. A step that fails adds its warning and
 * leaves the list as it was. Sprite and icon numbers are derived from the list itself, which makes
 * the order of packages and tables decide them.
 */
#include "assets/package_images.h"

#include <optional>

#include "assets/data_file_frame.h"
#include "assets/package_icons.h"
#include "assets/package_path.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"

namespace tavro::assets {

namespace hc = halvkit::core;
namespace fs = std::filesystem;

namespace {

// The header chunk ends at byte 33; the rest leaves room without reading pixels.
constexpr std::uint64_t kPngHeadBytes = 64;

constexpr std::int64_t kMostSpriteSide = 1024;
// 65535 − 40000 = 25535 sprites, so the last number an image can take is 65534. The same bound
// limits a single 'count' and all the images together.
constexpr std::int64_t kMostImageSprites = kPackageSpriteEnd - kFirstPackageSprite;

// Rounds up, so a sprite of at least one pixel never shrinks to zero: 45 at zoom 2 has a step of 4
// and gives (45 + 3) >> 2 = 12, and 1 gives 1 at every zoom.
std::uint32_t divide_up(std::uint32_t size, std::size_t zoom) {
    // From zoom 32 on the step exceeds every 32-bit size, so rounding up can only give 1, or 0 for
    // 0. Answering here also keeps the shift below from reaching 64, where it would be undefined.
    if (zoom >= 32) return size == 0 ? 0 : 1;
    // 64 bits, because a size near the 32-bit limit plus step − 1 would wrap in 32.
    const std::uint64_t step = std::uint64_t{1} << zoom;
    return static_cast<std::uint32_t>((size + step - 1) >> zoom);
}

// The width and height of a PNG file from its first bytes; the error of the
// read or of the header as it is.
hc::Result<hc::PngImage> png_header(const fs::path& file) {
    HALVKIT_TRY(const hc::FileHead head, hc::read_file_head(file, kPngHeadBytes));
    return hc::png_size(head.bytes);
}

// A package path's text, checked, or none.
const std::string* package_path_text(const hc::DataValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr || !safe_package_path(*text)) return nullptr;
    return text;
}

// Only a value stored as an integer counts; a text such as "32" gives none. Both bounds are
// allowed values, and callers rely on them when they cut the result to 32 bits.
std::optional<std::int64_t> number_within(const hc::DataValue& value, std::int64_t least, std::int64_t most) {
    const auto* number = std::get_if<std::int64_t>(&value);
    if (number == nullptr || *number < least || *number > most) return std::nullopt;
    return *number;
}

// An image as the entries of its table give it.
struct ImageTable {
    PackageImage image;
    std::array<std::string, 3> file_texts;  // as written, for the warnings
    // Whether the entry was given and passed its range; add_image asks for both before a file is
    // opened, since the sprite size later divides the image size.
    bool width = false;
    bool height = false;
    // Empty when the table gives no 'count', which means that every whole sprite of the large file
    // is taken.
    std::optional<std::uint32_t> count;
    // Kept as a flag instead of returning at once, so that one reading reports all the faulty
    // entries of the table.
    bool failed = false;
};

// Step 3: each entry sets one field; a refused value fails the table.
ImageTable read_image_entries(const hc::DataTable& table, std::string_view label, const fs::path& folder,
                              std::vector<std::string>& warnings) {
    ImageTable read;
    // The order matters: a key's place here is its zoom level, 0 for 'image' to 2 for
    // 'image_small', and so the index of both its path and its written text.
    constexpr std::array<std::string_view, 3> kFileKeys = {"image", "image_medium", "image_small"};
    for (const hc::DataEntry& entry : table.entries) {
        const std::string prefix = entry_prefix(label, entry);
        bool known = false;
        for (std::size_t level = 0; level < kFileKeys.size(); ++level) {
            if (entry.key != kFileKeys[level]) continue;
            known = true;
            if (const std::string* text = package_path_text(entry.value)) {
                read.image.files[level] = folder / hc::path_from_utf8(*text);
                read.file_texts[level] = *text;
            } else {
                warnings.push_back(prefix + std::string(kPngPathMessage));
                read.failed = true;
            }
        }
        if (known) continue;
        if (entry.key == "width" || entry.key == "height") {
            const auto side = number_within(entry.value, 1, kMostSpriteSide);
            if (!side) {
                warnings.push_back(prefix + number_message(1, kMostSpriteSide));
                read.failed = true;
            } else if (entry.key == "width") {
                read.image.width = static_cast<std::uint32_t>(*side);
                read.width = true;
            } else {
                read.image.height = static_cast<std::uint32_t>(*side);
                read.height = true;
            }
        } else if (entry.key == "count") {
            if (const auto count = number_within(entry.value, 1, kMostImageSprites)) {
                read.count = static_cast<std::uint32_t>(*count);
            } else {
                warnings.push_back(prefix + number_message(1, kMostImageSprites));
                read.failed = true;
            }
        } else {
            // An unknown key costs only a warning: 'failed' stays as it is and the image can still
            // be added.
            warnings.push_back(prefix + "is no field of an image and is passed over");
        }
    }
    return read;
}

// Step 6: the sprites the large file holds, once every given file holds at
// least as many; none, with the warning of the first file that fails.
std::optional<std::uint32_t> sprites_of_files(const ImageTable& read, const std::string& table_text,
                                              std::vector<std::string>& warnings) {
    // Filled at level 0, which add_image has made sure is given, before a smaller file is compared
    // with it; walking the levels in another order would compare against 0.
    std::uint32_t large = 0;
    for (std::size_t level = 0; level < read.image.files.size(); ++level) {
        if (read.image.files[level].empty()) continue;
        const std::string file_text = table_text + ": " + read.file_texts[level];
        const auto header = png_header(read.image.files[level]);
        if (!header.ok()) {
            warnings.push_back(file_text + ": " + header.error().message);
            return std::nullopt;
        }
        // A PNG is at most 16384 pixels a side and a sprite at least one, so
        // the cells fit 32 bits.
        const std::uint32_t sw = package_sprite_width(read.image, level);
        const std::uint32_t sh = package_sprite_height(read.image, level);
        // Partial sprites at the right and bottom edge are dropped: 100 x 64 pixels with 32 x 32
        // sprites make 3 * 2 = 6 cells. The divisors are at least 1, since width and height were
        // checked from 1 up and divide_up rounds up.
        const std::uint32_t cells = (header.value().width / sw) * (header.value().height / sh);
        if (level == 0) {
            large = cells;
        } else if (cells < large) {
            // A smaller file may hold more sprites than the large one but not fewer. The
            // comparison is with all the cells of the large file, even when 'count' uses only some
            // of them.
            warnings.push_back(file_text + " holds " + std::to_string(cells) + " sprites of " +
                               std::to_string(sw) + " x " + std::to_string(sh) + ", the large image " +
                               std::to_string(large));
            return std::nullopt;
        }
    }
    return large;
}

// Steps 7 and 8: the image's count, from `count` or from the large file.
std::optional<std::uint32_t> image_count(const ImageTable& read, std::uint32_t held,
                                         const std::string& table_text, std::vector<std::string>& warnings) {
    // Starts from the cells of the large file; a given 'count' may lower it, so trailing cells
    // stay unused, but not raise it. With 12 cells, a count of 10 gives 10 and one of 13 fails the
    // table.
    std::uint32_t count = held;
    if (read.count) {
        if (held < *read.count) {
            warnings.push_back(table_text + ": 'count' is " + std::to_string(*read.count) +
                               ", the image holds " + std::to_string(held) + " sprites of " +
                               std::to_string(read.image.width) + " x " + std::to_string(read.image.height));
            return std::nullopt;
        }
        count = *read.count;
    }
    // Only 0 when no 'count' was given, as a given one is at least 1 and at most the cells held.
    if (count == 0) {
        warnings.push_back(table_text + ": the image is smaller than one sprite");
        return std::nullopt;
    }
    return count;
}

// Step 9: the first sprite after the list's last image, if the block fits.
std::optional<std::uint32_t> first_sprite(const std::vector<PackageImage>& images, std::uint32_t count,
                                          const std::string& table_text, std::vector<std::string>& warnings) {
    // Blocks are handed out end to end, so the last image's end is the first free number; this
    // holds as long as the list is only appended to. With 65530 as the first free number, 5
    // sprites add up to 65535 and fit, 6 do not.
    const std::uint64_t first =
        images.empty() ? kFirstPackageSprite : std::uint64_t{images.back().first} + images.back().count;
    if (first + count > kPackageSpriteEnd) {
        warnings.push_back(table_text + ": the packages' images hold at most " +
                           std::to_string(kMostImageSprites) + " sprites in all; it is passed over");
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(first);
}

// Steps 3 to 10 for one table whose name and id passed.
void add_image(std::vector<PackageImage>& images, const hc::DataTable& table, std::string id,
               std::string_view label, const fs::path& folder, std::vector<std::string>& warnings) {
    ImageTable read = read_image_entries(table, label, folder, warnings);
    if (read.failed) return;
    const std::string table_text = table_prefix(label, table) + id;
    if (read.image.files[0].empty() || !read.width || !read.height) {
        warnings.push_back(table_text + " needs an 'image', a 'width' and a 'height'");
        return;
    }
    const auto held = sprites_of_files(read, table_text, warnings);
    if (!held) return;
    const auto count = image_count(read, *held, table_text, warnings);
    if (!count) return;
    const auto first = first_sprite(images, *count, table_text, warnings);
    if (!first) return;
    read.image.id = std::move(id);
    read.image.first = *first;
    read.image.count = *count;
    // Appending comes last, so a table that fails at an earlier step uses up no sprite numbers.
    images.push_back(std::move(read.image));
}

// An icon as the entries of its table give it.
struct IconTable {
    PackageIcon icon;
    std::string file_text;
    bool failed = false;
};

// Step 3 of an icon.
IconTable read_icon_entries(const hc::DataTable& table, std::string_view label, const fs::path& folder,
                            std::vector<std::string>& warnings) {
    IconTable read;
    for (const hc::DataEntry& entry : table.entries) {
        const std::string prefix = entry_prefix(label, entry);
        if (entry.key == "tint") {
            if (const auto* tint = std::get_if<bool>(&entry.value)) {
                read.icon.tint = *tint;
            } else {
                warnings.push_back(prefix + std::string(kBooleanMessage));
                read.failed = true;
            }
        } else if (entry.key == "image") {
            if (const std::string* text = package_path_text(entry.value)) {
                read.icon.file = folder / hc::path_from_utf8(*text);
                read.file_text = *text;
            } else {
                warnings.push_back(prefix + std::string(kPngPathMessage));
                read.failed = true;
            }
        } else {
            warnings.push_back(prefix + "is no field of an icon and is passed over");
        }
    }
    return read;
}

// Steps 3 to 9 of an icon whose name and id passed.
void add_icon(std::vector<PackageIcon>& icons, const hc::DataTable& table, std::string id,
              std::string_view label, const fs::path& folder, std::vector<std::string>& warnings) {
    IconTable read = read_icon_entries(table, label, folder, warnings);
    if (read.failed) return;
    const std::string table_text = table_prefix(label, table) + id;
    if (read.icon.file.empty()) {
        warnings.push_back(table_text + " needs an 'image'");
        return;
    }
    const std::string file_text = table_text + ": " + read.file_text + ": ";
    const auto header = png_header(read.icon.file);
    if (!header.ok()) {
        warnings.push_back(file_text + header.error().message);
        return;
    }
    const std::uint32_t width = header.value().width;
    const std::uint32_t height = header.value().height;
    if (width > kMostIconSide || height > kMostIconSide) {
        warnings.push_back(file_text + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, an icon has at most " + std::to_string(kMostIconSide) + " a side");
        return;
    }
    // Checked against the whole list, built-in icons included, so the numbers run from 100000 to
    // 104095 at most.
    if (icons.size() >= kMostIcons) {
        warnings.push_back(table_text + ": the packages have at most " + std::to_string(kMostIcons) +
                           " icons in all; it is passed over");
        return;
    }
    read.icon.id = std::move(id);
    // The number must match the icon's place, since package_icon_at uses it as an index: the
    // thirteenth icon sits at 12 and gets 100012. Removing or reordering icons later would break
    // that lookup.
    read.icon.number = kFirstIconNumber + static_cast<std::int32_t>(icons.size());
    read.icon.width = width;
    read.icon.height = height;
    icons.push_back(std::move(read.icon));
}

}  // namespace

std::uint32_t package_sprite_width(const PackageImage& image, std::size_t zoom) {
    return divide_up(image.width, zoom);
}

std::uint32_t package_sprite_height(const PackageImage& image, std::size_t zoom) {
    return divide_up(image.height, zoom);
}

void apply_graphics_file(std::vector<PackageImage>& images, std::string_view package, const fs::path& folder,
                         std::string_view text, std::vector<std::string>& warnings) {
    const std::string label = file_label(package, "graphics.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (!check_entry_name(table, label, "an image's", warnings)) continue;
        std::string id = full_id(package, table.name);
        // Searches the whole list, so images of earlier tables and calls count as well. The first
        // image keeps the id and the later table is skipped with its files unread.
        if (find_package_image(images, id) != nullptr) {
            warn_declared_twice(table, label, id, warnings);
            continue;
        }
        add_image(images, table, std::move(id), label, folder, warnings);
    }
}

const PackageImage* find_package_image(std::span<const PackageImage> images, std::string_view id) {
    for (const PackageImage& image : images) {
        if (image.id == id) return &image;
    }
    return nullptr;
}

void apply_icons_file(std::vector<PackageIcon>& icons, std::string_view package, const fs::path& folder,
                      std::string_view text, std::vector<std::string>& warnings) {
    const std::string label = file_label(package, "icons.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (!check_entry_name(table, label, "an icon's", warnings)) continue;
        std::string id = full_id(package, table.name);
        // An icon whose table failed is not in the list, so its id is still free here.
        if (find_package_icon(icons, id) != nullptr) {
            warn_declared_twice(table, label, id, warnings);
            continue;
        }
        add_icon(icons, table, std::move(id), label, folder, warnings);
    }
}

const PackageFlag* find_package_flag(std::span<const PackageFlag> flags, std::string_view banner) {
    for (const PackageFlag& flag : flags) {
        if (flag.banner == banner) return &flag;
    }
    return nullptr;
}

}  // namespace tavro::assets
