#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "halvkit/core/result.h"
#include "tools/halvwrite/output.h"

namespace halvwrite {

// An installation folder tree. Names are given as they should lie on disk, and
// the defaults differ in case from the names the game uses, so that every
// lookup has to go through the case-insensitive search.
struct InstallationLayout {
    std::vector<std::string> key_files = {"Haeuser.COD", "FIGUREN.cod", "ToolGfx/StadtFld.col",
                                          "GFX/stadtfld.BSH"};
    std::string loca_folder = "LOCA";
    std::vector<std::string> languages;  // subfolders of the Loca folder
    std::string archive_name = "HVE/H1ve0.RDA";
    std::optional<Bytes> archive;                      // written to archive_name when given
    std::vector<std::pair<std::string, Bytes>> files;  // further files, relative to the root
};

// Writes the tree below `root`; the key files hold a short placeholder.
halvkit::core::Result<halvkit::core::Ok> write_installation(const std::filesystem::path& root,
                                                            const InstallationLayout& layout);

// A Wine-style prefix: "drive_c" with an installation folder and a Windows user
// whose documents hold the re-released edition's user folder.
struct WinePrefixLayout {
    std::string installation = "GOG Games/Halvoria 1719";  // below drive_c
    std::string users_folder = "Users";
    std::vector<std::string> users = {"steamuser"};  // each gets the user folder below
    std::string keepsake_folder = "documents/HALVORIA Keepsake Release";
};

struct WinePrefix {
    std::filesystem::path drive;
    std::filesystem::path installation;                   // created empty
    std::vector<std::filesystem::path> keepsake_folders;  // one per user, in the order given
};

halvkit::core::Result<WinePrefix> write_wine_prefix(const std::filesystem::path& prefix,
                                                    const WinePrefixLayout& layout);

// Creates root/relative and the folders on the way.
halvkit::core::Result<halvkit::core::Ok> make_tree_folder(const std::filesystem::path& root,
                                                          std::string_view relative);

}  // namespace halvwrite
