// Any bytes opened as a map in the editor's document with the sample
// installation (its tables and folder written and loaded once): an own file,
// else one of Halvoria's chunk files. A map that opens is whole, counts as
// unchanged and can be checked as a scenario; a refusal carries a message.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "editor/document.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_install.h"

namespace fs = std::filesystem;

namespace {

// Removed with the object when the process ends.
struct SampleInstallation {
    fs::path root;
    tavro::assets::GameDirectory directory;
    tavro::assets::BuildingTable buildings;
    tavro::assets::FigureTable figures;

    SampleInstallation() {
        root = fs::temp_directory_path() / ("tavro-fuzz-editor-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(root, ec);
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
    ~SampleInstallation() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    SampleInstallation(const SampleInstallation&) = delete;
    SampleInstallation& operator=(const SampleInstallation&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SampleInstallation sample;
    std::vector<std::string> warnings;
    auto opened = tavro::editor::Document::open(std::span<const std::uint8_t>(data, size), sample.buildings,
                                                &sample.directory, &warnings, &sample.figures);
    if (!opened.ok()) {
        if (opened.error().message.empty()) std::abort();
        return 0;
    }
    const tavro::editor::Document& doc = opened.value();
    if (doc.changed() || doc.world != doc.owned.get()) std::abort();
    if (!tavro::sim::validate(*doc.world).ok()) std::abort();
    for (const std::string& problem : doc.check_scenario()) {
        if (problem.empty()) std::abort();
    }
    return 0;
}
