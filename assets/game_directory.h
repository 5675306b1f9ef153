#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/keepsake_texts.h"
#include "halvkit/core/result.h"

namespace tavro::assets {

// An opened Halvoria installation: its folder, the language folder chosen in
// it, the re-released edition's user folder and that edition's texts. Every
// file of the installation is found through `resolve`, because the names in
// the game's tables differ in case from the names on disk.
struct GameDirectory {
    std::filesystem::path root;           // as given to open, not made absolute
    std::filesystem::path language_path;  // inside "Loca", or empty
    std::filesystem::path keepsake_path;  // "Documents/Halvoria Keepsake Release" of a prefix user, or empty
    std::shared_ptr<const KeepsakeTexts> texts;  // from "hve/h1ve0.rda", or null

    // Fails only when a key file is missing; a damaged archive just leaves `texts` null.
    static halvkit::core::Result<GameDirectory> open(const std::filesystem::path& folder);
    // The folder named by HALVORIA_DIR.
    static halvkit::core::Result<GameDirectory> from_environment();

    // Where installations usually lie, in the order to try them.
    static std::vector<std::filesystem::path> installation_candidates();
    static std::vector<std::filesystem::path> home_candidates(const std::filesystem::path& home);
    // The subfolders whose names contain the game's number 1719, sorted.
    static std::vector<std::filesystem::path> folders_named_1719(const std::filesystem::path& folder);

    // The first key file that the folder lacks, as the game names it.
    static std::optional<std::string> missing_file(const std::filesystem::path& folder);
    // A folder path as typed or pasted: outer blanks and one quote at each end removed.
    static std::string clean_path_text(std::string_view text);
    // The subfolder of "Loca" for the wished language, the environment's
    // language or English, else the first one.
    static std::optional<std::filesystem::path> language_folder(const std::filesystem::path& folder,
                                                                std::string_view wish);

    // Takes the user's language once it is known; "en" falls back to the installation's own files.
    void choose_language(std::string_view wish);
    std::string text_language() const;

    // The file below the language folder, the installation or the user folder,
    // else a renamed scenario of the re-released edition.
    std::optional<std::filesystem::path> resolve(std::string_view name) const;
    // "szenes/<name><digits>.<ext>" → "Szenes/[[<number>]]<digits>.<ext>" by the texts' names.
    std::optional<std::filesystem::path> resolve_named_scenario(std::string_view name) const;
    // Fills the re-released edition's "[[n]]" references in a Windows-1252 text.
    std::string expand(std::string_view text) const;
};

// A locale or language name cut at the first "-", ".", "@" or "_", ASCII
// letters made small: "de_DE.UTF-8" → "de". (KeepsakeTexts cuts texts.xml's
// names at "-" and "_" only.)
std::string primary_language(std::string_view text);

// The variable's value as a path, tidied like a pasted one; nothing when unset or blank.
std::optional<std::filesystem::path> environment_path(const char* name);

void add_named_below(std::vector<std::filesystem::path>& list, const std::filesystem::path& folder);
// Searches the usual program folders of a Windows drive ("drive_c").
void add_windows_drive(std::vector<std::filesystem::path>& list, const std::filesystem::path& drive);
// Searches the drive of every prefix that is a subfolder of `folder`.
void add_prefixes_below(std::vector<std::filesystem::path>& list, const std::filesystem::path& folder);

// The Flatpak application identifier of the Bottles wine manager.
inline constexpr std::string_view kBottlesFlatpakId = "com.usebottles.bottles";

}  // namespace tavro::assets
