// Any bytes as the endless file "Szenes/Endlosspiel00.szs" of a temporary
// installation that holds the sample's island templates (written once per
// process), and a new game of level 0 on variant 0 started from it with the
// sample's buildings, its island plan kept as the editor keeps it: finding,
// rewriting and loading the file fail with a message of the kinds these steps
// give, or the World passes the check.
//
// The planned islands are not rolled: rolling makes and writes a whole
// world's islands, nine tenths of an input's time and none of it the endless
// file's reading, and fuzz_generate_islands feeds the generator scenarios of
// planned islands and loads what it makes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "fuzz/sample_folders.h"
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

// Writes the input over the file in place and then cuts it to the input's
// length: a file truncated to nothing and written again is flushed to the
// disk when it is closed (the file system guards a program that replaces a
// file so against losing it), which cost more than the input's reading.
bool put_endless_file(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    ok = std::fclose(file) == 0 && ok;
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return ok && !error;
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
    if (!put_endless_file(installation.root / "Szenes" / "Endlosspiel00.szs", data, size)) __builtin_trap();
    tavro::sim::NewGameOptions options;
    options.player_name = "Fuzz";
    options.start.seed = size;
    options.start.keep_plan = true;
    std::vector<std::string> warnings;
    auto world = tavro::sim::start_new_game(installation.directory, table, texts, options, &warnings);
    if (!world.ok()) {
        if (world.error().message.empty() || !expected_kind(world.error().kind)) __builtin_trap();
        return 0;
    }
    if (!tavro::sim::validate(world.value()).ok()) __builtin_trap();
    return 0;
}
