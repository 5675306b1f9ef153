#include "tools/halvwrite/installation.h"

#include <system_error>

#include "halvkit/core/files.h"

namespace halvwrite {

namespace hc = halvkit::core;

hc::Result<hc::Ok> make_tree_folder(const std::filesystem::path& root, std::string_view relative) {
    const std::filesystem::path path = root / hc::path_from_utf8(relative);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        return hc::Error{hc::ErrorKind::io, "cannot create folder: " + hc::path_to_utf8(path)};
    }
    return hc::Ok{};
}

hc::Result<hc::Ok> write_installation(const std::filesystem::path& root, const InstallationSpec& spec) {
    for (const std::string& name : spec.key_files) {
        const std::string placeholder = "placeholder for " + name + "\n";
        auto written = write_tree_file(root, name, as_bytes(placeholder));
        if (!written.ok()) return written;
    }
    for (const std::string& language : spec.languages) {
        auto made = make_tree_folder(root, spec.loca_folder + "/" + language);
        if (!made.ok()) return made;
    }
    if (spec.archive) {
        auto written = write_tree_file(root, spec.archive_name, *spec.archive);
        if (!written.ok()) return written;
    }
    for (const auto& [name, bytes] : spec.files) {
        auto written = write_tree_file(root, name, bytes);
        if (!written.ok()) return written;
    }
    return hc::Ok{};
}

hc::Result<WinePrefix> write_wine_prefix(const std::filesystem::path& prefix, const WinePrefixSpec& spec) {
    WinePrefix made;
    made.drive = prefix / "drive_c";
    made.installation = made.drive / hc::path_from_utf8(spec.installation);
    HALVKIT_TRY(std::ignore, make_tree_folder(made.drive, spec.installation));
    for (const std::string& user : spec.users) {
        const std::string relative = spec.users_folder + "/" + user + "/" + spec.keepsake_folder;
        HALVKIT_TRY(std::ignore, make_tree_folder(made.drive, relative));
        made.keepsake_folders.push_back(made.drive / hc::path_from_utf8(relative));
    }
    return made;
}

}  // namespace halvwrite
