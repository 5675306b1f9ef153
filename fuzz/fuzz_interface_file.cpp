/*
 * Feeds arbitrary text to the reader of a package's interface.toml and aborts when the list of
 * replacements it builds breaks a rule. The icons that entries may name are built once, on the
 * first input, and only read afterwards. Each input is read into an empty list and checked entry
 * by entry, then read again over a copy, which is finally switched to the edition's numbers and
 * compared with the first list.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/interface_sprite.h"
#include "assets/package_icons.h"
#include "fuzz/package_folder.h"
#include "ui/interface_sprites.h"

namespace ta = tavro::assets;

namespace interface_file_fuzz {

// The built-in icons and harbour's.
std::vector<ta::PackageIcon> known_icons(const tavro_fuzz::PackageFolder& package) {
    std::vector<ta::PackageIcon> icons = tavro::ui::builtin_icons();
    std::vector<std::string> warnings;
    // This text is fixed, so a warning stops the run at its first input instead of leaving later
    // ones with an incomplete icon list.
    ta::apply_icons_file(icons, "harbour", package.folder, halvwrite::kHarbourIcons, warnings);
    if (!warnings.empty()) std::abort();
    return icons;
}

}  // namespace interface_file_fuzz

// Any text: one replacement per sheet and number, each of a sheet of the
// five and drawn from a known icon; reading the same text again leaves the
// list as it is, and the re-released edition's numbers are those given.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_interface_file");
    static const std::vector<ta::PackageIcon> icons = interface_file_fuzz::known_icons(package);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::InterfaceSprite> sprites;
    std::vector<std::string> warnings;
    ta::apply_interface_file(sprites, "pack", text, icons, warnings);
    if (!tavro_fuzz::labelled(warnings, "pack/interface.toml")) std::abort();
    std::set<std::pair<std::int32_t, std::int32_t>> places;
    for (const ta::InterfaceSprite& sprite : sprites) {
        // Must come before the name lookup below, which uses the sheet as an index.
        if (sprite.sheet < 0 || sprite.sheet >= static_cast<std::int32_t>(ta::kInterfaceSheets.size()))
            std::abort();
        // insert reports false for a pair already seen, so two entries for sheet 2, number 7
        // abort.
        if (sprite.number < 0 || !places.insert({sprite.sheet, sprite.number}).second) std::abort();
        if (ta::find_package_icon(icons, sprite.icon) == nullptr) std::abort();
        if (sprite.edition_number && *sprite.edition_number > 65535) std::abort();
        const std::string reference =
            std::string(ta::kInterfaceSheets[static_cast<std::size_t>(sprite.sheet)].name) + ":" +
            std::to_string(sprite.number);
        // The reference is "name:number" and must parse back to the same pair.
        const auto parsed = ta::parse_interface_sprite(reference);
        if (!parsed || parsed->sheet != sprite.sheet || parsed->number != sprite.number) std::abort();
    }

    std::vector<ta::InterfaceSprite> again = sprites;
    std::vector<std::string> more;
    ta::apply_interface_file(again, "pack", text, icons, more);
    // more started empty, so the second reading must repeat every warning in the same order.
    if (again != sprites || more != warnings) std::abort();
    // Changes only the copy: number 5 with edition number 9 must become 9, and without one stay 5.
    ta::use_edition(again, true);
    for (std::size_t i = 0; i < again.size(); ++i) {
        const auto expected = sprites[i].edition_number
                                  ? static_cast<std::int32_t>(*sprites[i].edition_number)
                                  : sprites[i].number;
        if (again[i].number != expected || again[i].icon != sprites[i].icon) std::abort();
    }
    return 0;
}
