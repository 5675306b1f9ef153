#pragma once

// A mods folder the size of a well-stocked user's, written before timing:
// packages of folders and zips, each with a manifest that needs the next
// package of its chain of ten and names a later one in `after`, and data
// files of about 4 KB.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "halvkit/core/files.h"
#include "tools/halvwrite/zip_writer.h"

namespace tavro_bench {

struct PackageSetShape {
    int folders = 160;
    int zips = 40;
    int files = 30;  // the manifest included
    std::size_t file_bytes = 4096;
};

inline std::string package_set_id(int index) {
    char id[16];
    std::snprintf(id, sizeof id, "pkg%03d", index);
    return id;
}

// The manifest of package `index` of `count`: chains of ten, each package
// needing the next; every third names the package twenty further on in
// `after`. Both point to higher numbers, so there is no circle.
inline std::string package_set_manifest(int index, int count) {
    std::string text = "name = \"Package " + std::to_string(index) + "\"\nversion = \"1." +
                       std::to_string(index % 10) + "\"\n";
    if (index % 10 != 9 && index + 1 < count)
        text += "depends." + package_set_id(index + 1) + " = \">=1.0\"\n";
    if (index % 3 == 0 && index + 20 < count) text += "after." + package_set_id(index + 20) + " = true\n";
    return text;
}

// Lines of a package data file: keys and numbers, as the rule files read.
inline std::string package_set_data(std::mt19937& random, std::size_t bytes) {
    static const char* const kWords[] = {"mill",  "farm",  "harbour", "ship",
                                         "cloth", "tools", "grain",   "wood"};
    std::string text;
    while (text.size() < bytes) {
        text += std::string("[") + kWords[random() % 8] + std::to_string(random() % 1000) +
                "]\ncost = " + std::to_string(random() % 100000) + "\nname = \"" + kWords[random() % 8] +
                "\"\n";
    }
    text.resize(bytes);
    return text;
}

// Writes the set into `mods`; every fifth package is a zip, all under one
// top folder. Ends the program when it cannot be written: a benchmark of a
// half-written set measures nothing.
inline void write_package_set(const std::filesystem::path& mods, const PackageSetShape& shape = {}) {
    const int count = shape.folders + shape.zips;
    const int zip_every = shape.zips > 0 ? count / shape.zips : count + 1;
    std::mt19937 random(1);
    int zips = 0;
    for (int index = 0; index < count; ++index) {
        const std::string id = package_set_id(index);
        std::vector<std::pair<std::string, std::string>> files = {
            {"mod.toml", package_set_manifest(index, count)}};
        for (int f = 1; f < shape.files; ++f) {
            files.emplace_back("data/part" + std::to_string(f) + ".toml",
                               package_set_data(random, shape.file_bytes));
        }
        const bool zip = zips < shape.zips && index % zip_every == zip_every - 1;
        if (zip) {
            ++zips;
            halvwrite::ZipArchive archive;
            for (const auto& [path, text] : files)
                archive.entries.push_back(halvwrite::zip_file(id + "/" + path, text));
            if (!halvkit::core::write_file(mods / (id + ".zip"), halvwrite::make_zip(archive)).ok())
                std::abort();
            continue;
        }
        for (const auto& [path, text] : files) {
            const std::filesystem::path file = mods / id / path;
            std::filesystem::create_directories(file.parent_path());
            const std::vector<std::uint8_t> bytes(text.begin(), text.end());
            if (!halvkit::core::write_file(file, bytes).ok()) std::abort();
        }
    }
}

}  // namespace tavro_bench
