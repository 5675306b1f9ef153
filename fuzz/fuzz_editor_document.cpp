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
#include "fuzz/sample_folders.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"

namespace fs = std::filesystem;

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::SampleFolder sample("fuzz-editor");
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
