#pragma once

// Installation folders the fuzz targets read against, written once per
// process and removed at its exit: the sample's island templates alone, or
// the whole sample installation with its object and figure tables.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_templates.h"

namespace tavro_fuzz {

// The sample's object table, read from its text without an installation.
inline tavro::assets::BuildingTable sample_buildings() {
    auto table = tavro::assets::BuildingTable::from_cod(
        tavro::assets::cod::parse(halvwrite::sample_haeuser_text(), tavro::assets::cod_predefined_haeuser()));
    return table.ok() ? std::move(table).value() : tavro::assets::BuildingTable{};
}

// Where the folders go: TMPDIR when it is set, else the memory-backed
// /dev/shm where there is one. A target that writes a file for each input
// pays for a disk file system's truncating and closing as much as for its
// own work with the file.
inline std::filesystem::path temporary_root() {
    std::error_code ignored;
    const char* set = std::getenv("TMPDIR");
    if ((set == nullptr || *set == '\0') && std::filesystem::is_directory("/dev/shm", ignored))
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

inline std::filesystem::path fresh_folder(std::string_view target) {
    const std::filesystem::path root =
        temporary_root() / ("tavro-" + std::string(target) + "-" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return root;
}

struct FolderOwner {
    std::filesystem::path root;

    explicit FolderOwner(std::filesystem::path folder) : root(std::move(folder)) {}
    ~FolderOwner() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    FolderOwner(const FolderOwner&) = delete;
    FolderOwner& operator=(const FolderOwner&) = delete;
};

// An installation of the sample's island templates and an empty "Szenes".
struct TemplateFolder : FolderOwner {
    tavro::assets::GameDirectory directory;

    explicit TemplateFolder(std::string_view target) : FolderOwner(fresh_folder(target)) {
        if (!halvwrite::write_sample_templates(root).ok()) std::abort();
        std::error_code ignored;
        std::filesystem::create_directories(root / "Szenes", ignored);
        directory.root = root;
    }
};

// The whole sample installation, opened, with its tables loaded.
struct SampleFolder : FolderOwner {
    tavro::assets::GameDirectory directory;
    tavro::assets::BuildingTable buildings;
    tavro::assets::FigureTable figures;

    explicit SampleFolder(std::string_view target) : FolderOwner(fresh_folder(target)) {
        if (!halvwrite::write_sample_installation(root).ok()) std::abort();
        auto opened = tavro::assets::GameDirectory::open(root);
        if (!opened.ok()) std::abort();
        directory = opened.value();
        auto table = tavro::assets::BuildingTable::load(directory);
        auto figure_table = tavro::assets::FigureTable::load(directory);
        if (!table.ok() || !figure_table.ok()) std::abort();
        buildings = std::move(table).value();
        figures = std::move(figure_table).value();
    }
};

}  // namespace tavro_fuzz
