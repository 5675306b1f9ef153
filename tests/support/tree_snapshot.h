#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <system_error>

namespace tavro_test {

// What a path below a folder is: its type, its bytes (a link's target text)
// and its permission bits. Links are never followed.
struct TreeEntry {
    std::filesystem::file_type type = std::filesystem::file_type::none;
    std::string bytes;
    unsigned mode = 0;

    friend bool operator==(const TreeEntry&, const TreeEntry&) = default;
    friend std::ostream& operator<<(std::ostream& out, const TreeEntry& e) {
        return out << "{type " << static_cast<int>(e.type) << ", mode " << std::oct << e.mode << std::dec
                   << ", " << e.bytes.size() << " bytes \"" << e.bytes.substr(0, 40) << "\"}";
    }
};

// Relative path -> entry, for comparing a folder before and after.
using TreeSnapshot = std::map<std::string, TreeEntry>;

inline TreeSnapshot snapshot_tree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    TreeSnapshot tree;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec))) return tree;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        TreeEntry entry;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        entry.type = it->symlink_status().type();
        entry.mode = st.st_mode & 07777;
        if (entry.type == fs::file_type::regular) {
            // In one read: a copy may hold a whole program, and the sanitizers
            // make a read by characters slow.
            std::ifstream in(it->path(), std::ios::binary);
            entry.bytes.resize(static_cast<std::size_t>(st.st_size));
            in.read(entry.bytes.data(), static_cast<std::streamsize>(entry.bytes.size()));
            entry.bytes.resize(static_cast<std::size_t>(in.gcount()));
        } else if (entry.type == fs::file_type::symlink) {
            entry.bytes = fs::read_symlink(it->path(), ec).native();
        }
        tree[it->path().lexically_relative(root).native()] = entry;
    }
    return tree;
}

}  // namespace tavro_test
