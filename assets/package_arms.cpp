/*
 * Turns the two banner files of a package into entries of the caller's lists: a coat of arms by
 * icon id, a flag by image. Both files take the same path: the text is parsed, each table's name
 * is checked as a banner id, its entries are read into a complete value or nothing, and only a
 * complete value reaches the list. Because the list is touched last, a refused table leaves the
 * banner with what it had. When several packages are read into one list, the one read last wins
 * for a banner they share, so the order of the calls matters.
 */
#include "assets/package_arms.h"

#include <algorithm>
#include <optional>

#include "assets/data_file_frame.h"
#include "assets/package_icons.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

// Step 3 of both files: whether the table names a banner, with the warning
// for one that does not.
bool names_banner(const hc::DataTable& table, std::string_view label, std::vector<std::string>& warnings) {
    if (is_banner_id(table.name)) return true;
    warnings.push_back(table_prefix(label, table) + "[" + table.name +
                       "]: names no banner (\"halvoria:red\", \"tavrolan:orange\", ...)");
    return false;
}

// Step 7: the banner's new entry goes to the end, in place of any before.
template <typename Entry>
void set_for_banner(std::vector<Entry>& list, Entry entry) {
    // Erasing before appending keeps one entry per banner, which is what lets find_package_arms
    // stop at its first match. The replaced entry's place is not kept: the new one stands at the
    // end.
    std::erase_if(list, [&](const Entry& old) { return old.banner == entry.banner; });
    list.push_back(std::move(entry));
}

// Steps 4 to 6 of a coat of arms: the icon's full id, or none.
std::optional<std::string> arms_icon(const hc::DataTable& table, std::string_view label,
                                     std::span<const PackageIcon> icons, std::vector<std::string>& warnings) {
    std::optional<std::string> icon;
    // Kept apart from `icon` so that a bad value and a missing one are told apart: a bad value has
    // had its warning and must not draw "needs an 'icon'" as well. The loop runs on after a fault
    // so that later entries are still checked.
    bool failed = false;
    for (const hc::DataEntry& entry : table.entries) {
        const std::string prefix = entry_prefix(label, entry);
        if (entry.key == "icon") {
            const auto* id = std::get_if<std::string>(&entry.value);
            // A value that is no string and an id no package has end in the same warning. Just the
            // id is kept, not the icon found.
            if (id != nullptr && find_package_icon(icons, *id) != nullptr) {
                icon = *id;
            } else {
                warnings.push_back(prefix + "names no icon of a package (icons.toml, <package>:<name>)");
                failed = true;
            }
        } else {
            // An unknown key leaves `failed` alone, so the table still counts if its icon is good.
            warnings.push_back(prefix + "is no field of a coat of arms and is passed over");
        }
    }
    if (failed) return std::nullopt;
    if (!icon) warnings.push_back(table_prefix(label, table) + "[" + table.name + "] needs an 'icon'");
    return icon;
}

// Steps 4 to 6 of a flag: the flag, or none.
std::optional<PackageFlag> read_flag(const hc::DataTable& table, std::string_view label,
                                     std::span<const PackageImage> images,
                                     std::vector<std::string>& warnings) {
    // Without a 'tint' entry the flag keeps the default that PackageFlag gives it.
    PackageFlag flag;
    const PackageImage* image = nullptr;
    bool failed = false;
    for (const hc::DataEntry& entry : table.entries) {
        const std::string prefix = entry_prefix(label, entry);
        if (entry.key == "image") {
            const auto* id = std::get_if<std::string>(&entry.value);
            image = id != nullptr ? find_package_image(images, *id) : nullptr;
            if (image == nullptr) {
                warnings.push_back(prefix + "names no image of a package (graphics.toml, <package>:<name>)");
                failed = true;
            } else if (image->count < kFlagSprites) {
                // The image was found but is too short: with a flag of 8 sprites, an image of 7 is
                // refused and one of 8 or more is taken.
                warnings.push_back(prefix + "names " + image->id + ", which holds " +
                                   std::to_string(image->count) + " sprites; a flag waves in " +
                                   std::to_string(kFlagSprites));
                image = nullptr;
                failed = true;
            }
        } else if (entry.key == "tint") {
            if (const auto* tint = std::get_if<bool>(&entry.value)) {
                flag.tint = *tint;
            } else {
                warnings.push_back(prefix + std::string(kBooleanMessage));
                failed = true;
            }
        } else {
            warnings.push_back(prefix + "is no field of a flag and is passed over");
        }
    }
    if (failed) return std::nullopt;
    if (image == nullptr) {
        warnings.push_back(table_prefix(label, table) + "[" + table.name + "] needs an 'image'");
        return std::nullopt;
    }
    flag.banner = table.name;
    flag.image = *image;
    return flag;
}

}  // namespace

// The first colon splits the id: "halvoria:red" gives "halvoria" and "red", while "a:b:c" gives
// "a" and "b:c" and fails. A text without a colon has to be turned away first, since npos + 1
// wraps to 0 and a plain "red" would be checked twice as a whole and pass.
bool is_banner_id(std::string_view id) {
    const std::size_t colon = id.find(':');
    if (colon == std::string_view::npos) return false;
    // The name's part is checked whole, so a second colon fails it.
    return valid_entry_name(id.substr(0, colon)) && valid_entry_name(id.substr(colon + 1));
}

// The pointer leads into the caller's list and is lost once apply_arms_file changes that list.
const PackageArms* find_package_arms(std::span<const PackageArms> arms, std::string_view banner) {
    for (const PackageArms& entry : arms) {
        if (entry.banner == banner) return &entry;
    }
    return nullptr;
}

void apply_arms_file(std::vector<PackageArms>& arms, std::string_view package, std::string_view text,
                     std::span<const PackageIcon> icons, std::vector<std::string>& warnings) {
    const std::string label = file_label(package, "arms.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        // A table with a bad name is skipped by itself; the tables after it are still read.
        if (!names_banner(table, label, warnings)) continue;
        if (auto icon = arms_icon(table, label, icons, warnings))
            set_for_banner(arms, PackageArms{table.name, std::move(*icon)});
    }
}

void apply_flags_file(std::vector<PackageFlag>& flags, std::string_view package, std::string_view text,
                      std::span<const PackageImage> images, std::vector<std::string>& warnings) {
    const std::string label = file_label(package, "flags.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (!names_banner(table, label, warnings)) continue;
        if (auto flag = read_flag(table, label, images, warnings)) set_for_banner(flags, std::move(*flag));
    }
}

}  // namespace tavro::assets
