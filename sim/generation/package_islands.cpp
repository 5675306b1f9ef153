/*
 * Reads the islands that mod packages offer as templates and gives them numbers that follow the
 * game's own. Each package's file is parsed into tables, and each table is gathered in a draft
 * that joins the shared list only if its keys are good and its island file can be measured.
 * Problems become warnings and cost only the table or package concerned. The list's order must
 * stay fixed once numbers are in use, because a template's number is worked out from its place
 * among islands of the same climate and size class.
 */
#include "sim/generation/package_islands.h"

#include <system_error>
#include <variant>

#include "assets/chunk_file.h"
#include "assets/data_file_frame.h"
#include "assets/island_file.h"
#include "assets/island_templates.h"
#include "assets/mod_package.h"
#include "assets/package_path.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::sim {

namespace {

namespace tt = tavro::assets::templates;
namespace ta = tavro::assets;
namespace hc = halvkit::core;

constexpr std::string_view kFileName = "islands.toml";

// One table's reading: the island so far and whether every key was good.
struct Draft {
    PackageIsland island;
    std::optional<std::uint8_t> climate;  // given by a "climate" key
    // A bad key clears this but doesn't end the reading, so that one pass warns about every bad
    // key of the table.
    bool good = true;
};

void warn_key(Draft& draft, const hc::DataEntry& entry, std::string_view label, std::string_view message,
              std::vector<std::string>& warnings) {
    warnings.push_back(ta::entry_prefix(label, entry) + std::string(message));
    draft.good = false;
}

// A value that isn't text, or has nothing before or after its first colon, is refused: "a:b"
// passes, ":b" and "a:" don't. A package's climate leaves the draft's north or south unset, so
// that comes from a further "climate" key or the island file.
void read_climate(Draft& draft, const hc::DataEntry& entry, std::string_view label,
                  std::vector<std::string>& warnings) {
    const auto* text = std::get_if<std::string>(&entry.value);
    if (text != nullptr && *text == "north") {
        draft.climate = 0;
    } else if (text != nullptr && *text == "south") {
        draft.climate = 1;
    } else if (const std::size_t colon = text != nullptr ? text->find(':') : std::string::npos;
               colon != std::string::npos && colon != 0 && colon + 1 != text->size()) {
        draft.island.package_climate = *text;
    } else {
        warn_key(draft, entry, label, "is \"north\", \"south\" or a package's climate \"<package>:<name>\"",
                 warnings);
    }
}

void read_file_key(Draft& draft, const hc::DataEntry& entry, const ta::ModPackage& package,
                   std::string_view label, std::vector<std::string>& warnings) {
    const auto* text = std::get_if<std::string>(&entry.value);
    // The path is checked before it is joined, because joining an absolute path would replace the
    // package's folder altogether.
    if (text != nullptr && ta::safe_package_path(*text)) {
        std::error_code ec;
        const std::filesystem::path path = package.folder / *text;
        // With the error code this doesn't throw; a path that can't be examined counts as no file.
        if (std::filesystem::is_regular_file(path, ec)) {
            draft.island.file = path;
            return;
        }
    }
    warn_key(draft, entry, label, "names no island file of the package (a .scp file in its folder)",
             warnings);
}

// The fixed keys are tried first, and only what is left may be a name. An unknown key spoils the
// draft just as a bad value does, so a misspelt key costs the island.
void read_key(Draft& draft, const hc::DataEntry& entry, const ta::ModPackage& package, std::string_view label,
              std::vector<std::string>& warnings) {
    if (entry.key == "climate") {
        read_climate(draft, entry, label, warnings);
    } else if (entry.key == "file") {
        read_file_key(draft, entry, package, label, warnings);
    } else if (const ta::NameEntry name =
                   ta::read_name_entry(entry, label, draft.island.names, warnings, ta::EmptyName::taken);
               name != ta::NameEntry::not_a_name) {
        if (name == ta::NameEntry::refused) draft.good = false;
    } else {
        warn_key(draft, entry, label, "is no field of an island and is passed over", warnings);
    }
}

// The first island of the draft's file, sorted by its size; false, with the
// warning, when the file holds none or it is too large.
bool measure_island(Draft& draft, const std::string& prefix, std::vector<std::string>& warnings) {
    const auto fail = [&](std::string detail) {
        warnings.push_back(prefix + draft.island.id + ": its file holds no island" + detail);
        return false;
    };
    auto file = ta::ChunkFile::load(draft.island.file);
    if (!file.ok()) return fail(" (" + file.error().message + ")");
    auto islands = ta::load_islands(file.value());
    if (!islands.ok()) return fail(" (" + islands.error().message + ")");
    // An island without layers counts as none, as there would be no tiles to use.
    if (islands.value().empty() || islands.value().front().layers.empty()) return fail("");
    const ta::IslandHeader& header = islands.value().front().header;
    const auto size_class = size_class_of(header.width, header.height);
    if (!size_class) {
        warnings.push_back(prefix + draft.island.id + " is " + std::to_string(header.width) + " x " +
                           std::to_string(header.height) + " tiles, larger than the largest templates (" +
                           std::to_string(tt::kClassWidth.back()) + " x " +
                           std::to_string(tt::kClassHeight.back()) + "); it is passed over");
        return false;
    }
    // A "climate" key wins over the file. Otherwise the lowest bit of the header's climate
    // decides, which keeps the value at 0 or 1 for the template tables.
    draft.island.climate = draft.climate.value_or(static_cast<std::uint8_t>(header.climate & 1));
    draft.island.size_class = *size_class;
    draft.island.width = header.width;
    draft.island.height = header.height;
    return true;
}

}  // namespace

// Goes through the packages in the order given, which sets the order of the islands and thus their
// numbers. A package without the file is passed over silently; one that can't be read leaves a
// warning, and the next is tried.
std::vector<PackageIsland> load_package_islands(std::span<const assets::ModPackage> packages,
                                                std::vector<std::string>& warnings) {
    std::vector<PackageIsland> islands;
    for (const ta::ModPackage& package : packages) {
        const std::filesystem::path path = package.folder / kFileName;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        const auto bytes = hc::read_file(path);
        if (!bytes.ok()) {
            warnings.push_back(ta::file_label(package.id, kFileName) + ": " + bytes.error().message);
            continue;
        }
        // The view refers to the bytes just read and is valid only while they live, that is,
        // within this round of the loop.
        const std::string_view text(reinterpret_cast<const char*>(bytes.value().data()),
                                    bytes.value().size());
        apply_islands_file(islands, package, hc::skip_utf8_bom(text), warnings);
    }
    return islands;
}

// Appends the good islands of one file to the list, in the order of their tables. Text that can't
// be parsed adds nothing.
void apply_islands_file(std::vector<PackageIsland>& islands, const assets::ModPackage& package,
                        std::string_view text, std::vector<std::string>& warnings) {
    const std::string label = ta::file_label(package.id, kFileName);
    const auto tables = ta::parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (!ta::check_entry_name(table, label, "an island's", warnings)) continue;
        const std::string prefix = ta::table_prefix(label, table);
        // The limit counts the islands of all packages together. The loop goes on after it is
        // reached, so each further table gets its own warning.
        if (islands.size() >= kMostPackageIslands) {
            warnings.push_back(prefix + "[" + table.name + "]: the packages have more than " +
                               std::to_string(kMostPackageIslands) + " islands; it is passed over");
            continue;
        }
        Draft draft;
        draft.island.id = ta::full_id(package.id, table.name);
        draft.island.package = package.id;
        for (const hc::DataEntry& entry : table.entries) read_key(draft, entry, package, label, warnings);
        // Tested before the general verdict, so a table with a bad "file" key gets the warning
        // about that key and this one, but not the one below.
        if (draft.island.file.empty()) {
            warnings.push_back(prefix + draft.island.id + " has no island file ('file'); it is passed over");
            continue;
        }
        if (!draft.good) {
            warnings.push_back(prefix + draft.island.id + " is passed over");
            continue;
        }
        if (!measure_island(draft, prefix, warnings)) continue;
        islands.push_back(std::move(draft.island));
    }
}

// Falls back from the wanted language to English, then to the first name given, then to the id:
// with only "de" and "fr" present in that order, asking for "es" returns the "de" text.
std::string PackageIsland::name(std::string_view language) const {
    for (const auto& [code, text] : names) {
        if (code == language) return text;
    }
    for (const auto& [code, text] : names) {
        if (code == "en") return text;
    }
    return names.empty() ? id : names.front().second;
}

// Returns the first class in which both sides fit, so one long side is enough to move a narrow
// island into a later class. Without a fitting class there is no result.
std::optional<std::uint8_t> size_class_of(std::uint32_t width, std::uint32_t height) {
    for (std::size_t c = 0; c < tt::kClassWidth.size(); ++c) {
        if (width <= static_cast<std::uint32_t>(tt::kClassWidth[c]) &&
            height <= static_cast<std::uint32_t>(tt::kClassHeight[c])) {
            return static_cast<std::uint8_t>(c);
        }
    }
    return std::nullopt;
}

// Adds the number of earlier islands with the same climate and class to the game's own count: with
// 10 game templates, the third such island gets number 12. The index must lie within the list; the
// caps on climate and class protect only the table lookup.
std::uint16_t package_template_number(std::span<const PackageIsland> islands, std::size_t index) {
    const PackageIsland& island = islands[index];
    const std::uint8_t size_class = island.size_class > 4 ? 4 : island.size_class;
    std::uint32_t number = tt::kTemplateCount[island.climate & 1][size_class];
    for (std::size_t i = 0; i < index; ++i) {
        if (islands[i].climate == island.climate && islands[i].size_class == island.size_class) ++number;
    }
    return static_cast<std::uint16_t>(number);
}

// The reverse of package_template_number. With 10 game templates, number 12 passes two matching
// islands and returns the third; numbers 0 to 9 belong to the game and give null, as does a number
// past the last match.
const PackageIsland* package_template(std::span<const PackageIsland> islands, std::uint8_t climate,
                                      std::uint8_t size_class, std::uint16_t number) {
    // Climate and class are checked first because they index the table in the same condition.
    if (climate >= 2 || size_class >= 5 || number < tt::kTemplateCount[climate][size_class]) return nullptr;
    std::uint32_t next = tt::kTemplateCount[climate][size_class];
    for (const PackageIsland& island : islands) {
        if (island.climate != climate || island.size_class != size_class) continue;
        if (next == number) return &island;
        ++next;
    }
    return nullptr;
}

}  // namespace tavro::sim
