#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "assets/mod_package.h"
#include "assets/received_packages.h"
#include "halvkit/core/files.h"

namespace tavro_test {

// The package tests' small files, written in code.

inline std::vector<std::uint8_t> text_bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Writes the text into the file, its folders made on the way.
inline void put_text(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(halvkit::core::write_file(file, text_bytes(text)).ok()) << file;
}

// The content hash that a folder of these files has.
inline std::uint64_t files_hash(std::vector<tavro::assets::PackageFile> files) {
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    std::uint64_t h = tavro::assets::package_hash_start(files.size());
    for (const auto& f : files) h = tavro::assets::package_hash_file(h, f.path, f.bytes);
    return h;
}

}  // namespace tavro_test
