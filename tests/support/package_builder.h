#pragma once

// Package folders for the readers' tests, written in code: data files from
// named texts, PNG files of given sizes, and files of given first bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assets/mod_package.h"
#include "halvkit/core/files.h"
#include "tools/halvwrite/png_file.h"

namespace tavro_test {

struct PackageBuilder {
    std::string id;
    std::filesystem::path folder;

    PackageBuilder(std::string id_, std::filesystem::path folder_)
        : id(std::move(id_)), folder(std::move(folder_)) {
        std::filesystem::create_directories(folder);
    }

    // Writes the bytes under the package path, its folders made on the way.
    const PackageBuilder& bytes(std::string_view path, std::string_view first_bytes) const {
        const std::filesystem::path file = folder / halvkit::core::path_from_utf8(path);
        std::filesystem::create_directories(file.parent_path());
        const std::vector<std::uint8_t> data(first_bytes.begin(), first_bytes.end());
        EXPECT_TRUE(halvkit::core::write_file(file, data).ok()) << file;
        return *this;
    }
    const PackageBuilder& text(std::string_view path, std::string_view text) const {
        return bytes(path, text);
    }
    // A PNG file of one colour.
    const PackageBuilder& png(std::string_view path, std::uint32_t width, std::uint32_t height) const {
        const std::vector<std::uint8_t> file = halvwrite::solid_png(width, height, {90, 120, 200, 255});
        return bytes(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    }
    // A WAVE file's first bytes.
    const PackageBuilder& wav(std::string_view path) const {
        return bytes(path, std::string_view("RIFF\x24\0\0\0WAVEfmt ", 16));
    }

    tavro::assets::ModPackage package() const {
        tavro::assets::ModPackage made;
        made.id = id;
        made.name = id;
        made.folder = folder;
        return made;
    }
};

}  // namespace tavro_test
