/*
 * Lays out folder trees on disk from a description: an installation, or a Wine prefix with its
 * user folders. Both build on make_tree_folder(), and names in the layouts are UTF-8 paths
 * relative to the root.
 */
#include "tools/halvwrite/installation.h"

#include <system_error>

#include "halvkit/core/files.h"

namespace halvwrite {

namespace hc = halvkit::core;

hc::Result<hc::Ok> make_tree_folder(const std::filesystem::path& root, std::string_view relative) {
    const std::filesystem::path path = root / hc::path_from_utf8(relative);
    std::error_code ec;
    // Creates missing parents too, and a folder that already exists is no error. The error_code
    // form reports failure here instead of throwing, so it can become a Result.
    std::filesystem::create_directories(path, ec);
    if (ec) {
        return hc::Error{hc::ErrorKind::io, "cannot create folder: " + hc::path_to_utf8(path)};
    }
    return hc::Ok{};
}

hc::Result<hc::Ok> write_installation(const std::filesystem::path& root, const InstallationLayout& layout) {
    for (const std::string& name : layout.key_files) {
        const std::string placeholder = "placeholder for " + name + "\n";
        auto written = write_tree_file(root, name, as_bytes(placeholder));
        // The first failure ends the whole call; files and folders made before it stay on disk.
        if (!written.ok()) return written;
    }
    for (const std::string& language : layout.languages) {
        auto made = make_tree_folder(root, layout.loca_folder + "/" + language);
        if (!made.ok()) return made;
    }
    // A layout without an archive simply gets no archive file.
    if (layout.archive) {
        auto written = write_tree_file(root, layout.archive_name, *layout.archive);
        if (!written.ok()) return written;
    }
    for (const auto& [name, bytes] : layout.files) {
        auto written = write_tree_file(root, name, bytes);
        if (!written.ok()) return written;
    }
    return hc::Ok{};
}

hc::Result<WinePrefix> write_wine_prefix(const std::filesystem::path& prefix,
                                         const WinePrefixLayout& layout) {
    WinePrefix made;
    made.drive = prefix / "drive_c";
    made.installation = made.drive / hc::path_from_utf8(layout.installation);
    HALVKIT_TRY(std::ignore, make_tree_folder(made.drive, layout.installation));
    for (const std::string& user : layout.users) {
        const std::string relative = layout.users_folder + "/" + user + "/" + layout.keepsake_folder;
        HALVKIT_TRY(std::ignore, make_tree_folder(made.drive, relative));
        // The full path is kept in the order of layout.users, so entry i belongs to user i.
        made.keepsake_folders.push_back(made.drive / hc::path_from_utf8(relative));
    }
    return made;
}

}  // namespace halvwrite
