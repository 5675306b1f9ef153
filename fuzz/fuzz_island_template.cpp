// An island template file of the installation, as the world loader reads it
// for a savegame whose island names it: the island keeps only its buildings
// in the savegame and takes its ground from the template, whatever the
// template holds. The world that loads passes the final check. The savegame
// is the sample game cut down to the island on the template and its state:
// the other islands and their towns read nothing of the template, so each
// input loads only what the template can touch. The template is written over
// in place for each input (see scratch_file.h).

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/game_directory.h"
#include "assets/island_file.h"
#include "fuzz/sample_game_cut.h"
#include "fuzz/scratch_file.h"
#include "sim/world/load_world.h"
#include "sim/world/validate.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace fs = std::filesystem;

namespace ta = tavro::assets;

namespace {

// The sample game on the template, cut down to the island that names it and
// the game state on that island: the other islands take nothing from the
// template, and loading them was most of an input's time.
halvwrite::SampleGame island_template_game() {
    halvwrite::SampleGame game = halvwrite::sample_game_on_template();
    const auto named = std::find_if(game.islands.begin(), game.islands.end(),
                                    [](const ta::Island& island) { return !island.header.no_template; });
    tavro_fuzz::keep_islands(game, {named->header.number});
    return game;
}

// An installation holding only the template, made on first use and removed
// with the object when the process ends.
struct TemplateInstallation {
    tavro::assets::GameDirectory directory;
    fs::path file;
    tavro::assets::BuildingTable table;
    tavro::assets::ChunkFile game;

    TemplateInstallation() {
        directory.root = fs::temp_directory_path() / ("tavro-fuzz-template-" + std::to_string(::getpid()));
        file = directory.root / halvwrite::kSampleTemplatePath;
        std::error_code ec;
        fs::remove_all(directory.root, ec);
        fs::create_directories(file.parent_path());
        auto parsed = tavro::assets::BuildingTable::from_cod(tavro::assets::cod::parse(
            halvwrite::sample_haeuser_text(), tavro::assets::cod_predefined_haeuser()));
        if (parsed.ok()) table = std::move(parsed).value();
        auto loaded =
            tavro::assets::ChunkFile::from_bytes(halvwrite::game_bytes(island_template_game(), true));
        if (loaded.ok()) game = std::move(loaded).value();
    }
    ~TemplateInstallation() {
        std::error_code ec;
        fs::remove_all(directory.root, ec);
    }
    TemplateInstallation(const TemplateInstallation&) = delete;
    TemplateInstallation& operator=(const TemplateInstallation&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TemplateInstallation installation;
    if (!fuzz_scratch::overwrite(installation.file, std::span(data, size))) {
        __builtin_trap();  // the scratch folder is ours
    }
    std::vector<std::string> warnings;
    auto world =
        tavro::sim::load_world(installation.game, installation.table, installation.directory, &warnings, {});
    if (!world.ok()) {
        __builtin_trap();  // a template that does not fit only warns
    }
    if (!tavro::sim::validate(world.value()).ok()) {
        __builtin_trap();
    }
    return 0;
}
