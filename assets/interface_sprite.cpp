/*
 * Builds and queries the list of package icons that stand in for interface sprites, keyed by sheet
 * and number. For each table of a package's file, the table's name is parsed into a sprite without
 * an icon, the entries fill in the rest, and only a complete result displaces the earlier one for
 * that key. Switching to the other edition rewrites the numbers in place, so files have to be
 * applied before it: a later table would be compared with the rewritten numbers.
 */
#include "assets/interface_sprite.h"

#include <charconv>

#include "assets/data_file_frame.h"
#include "assets/package_icons.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

// Small enough that the number also fits the signed sprite number it is later cast to.
constexpr std::int64_t kMostEditionNumber = 65535;

// Steps 4 to 6: the replacement the table's entries make, or none.
std::optional<InterfaceSprite> read_replacement(const hc::DataTable& table, InterfaceSprite sprite,
                                                std::string_view label, std::span<const PackageIcon> icons,
                                                std::vector<std::string>& warnings) {
    // A refused value only sets this flag, so the remaining entries are still checked and one pass
    // reports every fault. An unknown key warns without setting it.
    bool failed = false;
    for (const hc::DataEntry& entry : table.entries) {
        const std::string prefix = entry_prefix(label, entry);
        if (entry.key == "icon") {
            const auto* id = std::get_if<std::string>(&entry.value);
            // The icon must already be in the list, so a package's icons have to be read before
            // this file.
            if (id != nullptr && find_package_icon(icons, *id) != nullptr) {
                sprite.icon = *id;
            } else {
                warnings.push_back(prefix + "names no icon of a package (icons.toml, <package>:<name>)");
                failed = true;
            }
        } else if (entry.key == "keepsake") {
            const auto* number = std::get_if<std::int64_t>(&entry.value);
            // Checked at 64 bits before narrowing, as -1 would otherwise become 4294967295.
            if (number != nullptr && *number >= 0 && *number <= kMostEditionNumber) {
                sprite.edition_number = static_cast<std::uint32_t>(*number);
            } else {
                warnings.push_back(prefix + "is a sprite number from 0 to " +
                                   std::to_string(kMostEditionNumber));
                failed = true;
            }
        } else {
            warnings.push_back(prefix + "is no field of an interface sprite and is passed over");
        }
    }
    if (failed) return std::nullopt;
    // The sprite arrives with no icon, so this catches a table without an 'icon' entry. A refused
    // icon has already returned above and is not reported twice.
    if (sprite.icon.empty()) {
        warnings.push_back(table_prefix(label, table) + "[" + table.name + "] needs an 'icon'");
        return std::nullopt;
    }
    return sprite;
}

}  // namespace

std::optional<InterfaceSprite> parse_interface_sprite(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view sheet_name = text.substr(0, colon);
    const std::string_view digits = text.substr(colon + 1);
    std::optional<std::int32_t> sheet;
    // The position in the array is the sheet number, so "bauhaus:7" gives sheet 3. Reordering the
    // array would renumber the sheets.
    for (std::size_t i = 0; i < kInterfaceSheets.size(); ++i) {
        if (kInterfaceSheets[i].name == sheet_name) sheet = static_cast<std::int32_t>(i);
    }
    if (!sheet) return std::nullopt;
    // from_chars takes a leading minus and nothing else: no plus, no blanks.
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Comparing the end pointer refuses trailing text such as "12x". Empty digits and values
    // beyond 32 bits set the error, and "-3" parses but fails the sign test.
    if (error != std::errc{} || end != digits.data() + digits.size() || number < 0) return std::nullopt;
    InterfaceSprite sprite;
    sprite.sheet = *sheet;
    sprite.number = number;
    return sprite;
}

// The result points into the caller's storage and lasts only until that list is changed.
const InterfaceSprite* find_interface_sprite(std::span<const InterfaceSprite> sprites, std::int32_t sheet,
                                             std::int32_t number) {
    for (const InterfaceSprite& sprite : sprites) {
        if (sprite.sheet == sheet && sprite.number == number) return &sprite;
    }
    return nullptr;
}

void use_edition(std::vector<InterfaceSprite>& sprites, bool reissue) {
    if (!reissue) return;
    for (InterfaceSprite& sprite : sprites) {
        // The edition number is kept, so a second call sets the same value again.
        if (sprite.edition_number) sprite.number = static_cast<std::int32_t>(*sprite.edition_number);
    }
}

void apply_interface_file(std::vector<InterfaceSprite>& sprites, std::string_view package,
                          std::string_view text, std::span<const PackageIcon> icons,
                          std::vector<std::string>& warnings) {
    const std::string label = file_label(package, "interface.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        const auto reference = parse_interface_sprite(table.name);
        if (!reference) {
            warnings.push_back(
                table_prefix(label, table) + "[" + table.name +
                "]: names no sprite of the interface (\"tools:12\"; sheets tools, start, symbol, "
                "bauhaus, bauship)");
            continue;
        }
        auto sprite = read_replacement(table, *reference, label, icons, warnings);
        if (!sprite) continue;
        // Runs only once the new replacement is complete, so a faulty table leaves the earlier one
        // standing. It must come before the push, or the new entry would match and be erased as
        // well.
        std::erase_if(sprites, [&](const InterfaceSprite& old) {
            return old.sheet == sprite->sheet && old.number == sprite->number;
        });
        sprites.push_back(std::move(*sprite));
    }
}

}  // namespace tavro::assets
