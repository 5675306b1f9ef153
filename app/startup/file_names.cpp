/*
 * Picks the embedded window icons by name and turns names from the game into file names the disk
 * can take. high_score_file chooses between the game's own name and its campaign entry, passes the
 * result through file_name_of and adds the ending and folder. An empty path means that no file is
 * to be used, and it is handed on at each step.
 */
#include "app/startup/file_names.h"

#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::app {

namespace {

constexpr std::string_view kForbidden = "/\\:*?\"<>|";

std::span<const std::uint8_t> file_named(std::span<const ui::EmbeddedFile> files, std::string_view name) {
    for (const ui::EmbeddedFile& file : files) {
        if (std::string_view(file.name) == name) return file.bytes();
    }
    return {};
}

}  // namespace

std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>> app_icon() {
    return app_icon(icons::kEmbeddedFiles);
}

std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>> app_icon(
    std::span<const ui::EmbeddedFile> files) {
    return {file_named(files, "tavrolan-64"), file_named(files, "tavrolan-128")};
}

std::filesystem::path file_name_of(std::string_view name) {
    const std::string utf8 = halvkit::core::cp1252_to_utf8(name);
    std::string kept;
    kept.reserve(utf8.size());
    for (const char c : utf8) {
        // Bytes of a multi-byte UTF-8 character are 128 or more, so a byte-wise test cannot split
        // one; without the cast they would be negative where char is signed and be dropped.
        if (static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos) continue;
        kept += c;
    }
    // Checked after the filter, because "?.." only becomes ".." there.
    if (kept == "." || kept == "..") return {};
    return halvkit::core::path_from_utf8(kept);
}

std::filesystem::path high_score_file(const sim::GameIdentity& identity,
                                      const std::vector<std::string>& names, bool several_humans) {
    if (identity.no_scores) return {};
    std::string_view name = identity.name;
    if (identity.campaign != 255) {
        // A negative campaign lies outside the list like one past its end.
        const std::int64_t index = std::int64_t{identity.campaign} * 5 + std::int64_t{identity.ranking};
        // The list holds five names per campaign: campaign 2 with ranking 3 reads entry 13.
        // Outside the list, or at an empty entry, the game's own name stays.
        if (index >= 0 && static_cast<std::uint64_t>(index) < names.size() &&
            !names[static_cast<std::size_t>(index)].empty()) {
            name = names[static_cast<std::size_t>(index)];
        }
    }
    if (name.empty()) return {};
    std::filesystem::path file = file_name_of(name);
    if (file.empty()) return {};
    file += several_humans ? ".hsm" : ".hss";
    if (identity.custom) return std::filesystem::path("Eigene Szenarien") / file;
    return file;
}

}  // namespace tavro::app
