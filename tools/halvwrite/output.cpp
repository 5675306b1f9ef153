/*
 * Joins a UTF-8 relative path to the root, creates the parent folders, then hands the bytes to the
 * file writer.
 */
#include "tools/halvwrite/output.h"

#include "halvkit/core/files.h"

namespace halvwrite {

halvkit::core::Result<halvkit::core::Ok> write_tree_file(const std::filesystem::path& root,
                                                         std::string_view relative,
                                                         std::span<const std::uint8_t> bytes) {
    const std::filesystem::path path = root / halvkit::core::path_from_utf8(relative);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return halvkit::core::Error{
            halvkit::core::ErrorKind::io,
            "cannot create folder: " + halvkit::core::path_to_utf8(path.parent_path())};
    }
    // Reached only once the parent folder exists; a failed write comes back through the same
    // result type as a failed folder.
    return halvkit::core::write_file(path, bytes);
}

}  // namespace halvwrite
