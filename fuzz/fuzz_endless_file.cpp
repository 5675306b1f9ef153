// Any bytes as the endless file "Szenes/Endlosspiel00.szs" of a temporary
// installation that holds the sample's island templates (written once per
// process), and a new game of level 0 on variant 0 started from it with the
// sample's buildings: finding, rewriting and loading the file and rolling its
// planned islands fail with a message of the kinds these steps give, or the
// World passes the check.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "fuzz/sample_folders.h"
#include "halvkit/core/files.h"
#include "sim/generation/new_game.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_templates.h"

namespace {

namespace hc = halvkit::core;

bool expected_kind(hc::ErrorKind kind) {
    switch (kind) {
        case hc::ErrorKind::not_found:
        case hc::ErrorKind::damaged:
        case hc::ErrorKind::invalid:
        case hc::ErrorKind::limit:
        case hc::ErrorKind::unsupported:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro::assets::BuildingTable table = tavro_fuzz::sample_buildings();
    static const tavro_fuzz::TemplateFolder installation("fuzz-endless-file");
    static const tavro::assets::TextTable texts = [] {
        tavro::assets::TextTable t;
        t.sections["PLAYCOL"] = {"Rot", "Blau", "Gelb", "Gruen"};
        return t;
    }();
    const auto put = hc::write_file(installation.root / "Szenes" / "Endlosspiel00.szs",
                                    std::vector<std::uint8_t>(data, data + size));
    if (!put.ok()) __builtin_trap();
    tavro::sim::NewGameOptions options;
    options.player_name = "Fuzz";
    options.start.seed = size;
    std::vector<std::string> warnings;
    auto world = tavro::sim::start_new_game(installation.directory, table, texts, options, &warnings);
    if (!world.ok()) {
        if (world.error().message.empty() || !expected_kind(world.error().kind)) __builtin_trap();
        return 0;
    }
    if (!tavro::sim::validate(world.value()).ok()) __builtin_trap();
    return 0;
}
