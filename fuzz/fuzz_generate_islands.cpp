// A scenario whose islands are planned, through the island generator and then
// the world loader. The input is one byte for how many of the planned islands
// are kept, a u32 (little-endian) length, that many bytes of a scenario file
// (its SZENE plan, RANDTAB and stored islands) and the rest as one native
// template ("NordNat/med01.scp"), in a temporary installation (in memory,
// under /dev/shm, where there is one) that holds the sample's templates
// (written once per process; the native template whenever it changed). Generating fails with a message or
// gives a file; loading that file fails with a message or gives a World that passes the check, which
// load_world makes before it gives a World (checking it again here was a whole-world check an input paid
// twice).
//
// Generating and loading the planned islands is nearly all of an input's
// time, so seven count bytes in eight keep the plan's first 1 to 3 islands
// (every step of both meets one island at a time); the eighth keeps 4 to 8,
// and 255 (the seeds' byte, once all of them) keeps 8. More islands only
// repeat each island's steps, at about 0.7 ms an island: the seeds' ten took
// 8.7 ms an input against 3.9 ms for their first three. Eight still use up a
// class's templates (the fewest are 5 and 6) and share out the native
// villages and resources among them; the one limit that waits for eleven,
// twenty craters to a world, is the generator tests' own
// (CratersAreCappedByTheStartAreas). The world's size and its islands are
// the input's. The inputs share one shelf of templates, as a session's
// starts may: each template is parsed and made into an island map once, not
// by the generator and again by the loader in every input, and the native
// template again whenever an input changes it; a template file whose stamp
// has settled is looked at instead of read again; a native variant laid over
// its template is made once for as long as both stay the same, and the
// generator's islands read those maps and the templates' tiles where they
// lie instead of copying them; a name the installation lacks (a native
// variant for each island the plan could give a village) is looked for in
// the installation's folders as last listed, with one status of each,
// while they stay the same. What the loader lays over a template (a native
// island's village) is made anew in every input.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/game_directory.h"
#include "assets/island_templates.h"
#include "assets/scenario_chunks.h"
#include "fuzz/sample_folders.h"
#include "halvkit/core/files.h"
#include "sim/generation/island_generator.h"
#include "sim/world/load_world.h"
#include "sim/world/template_shelf.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_templates.h"

namespace {

// Bytes below 224 keep 1 to 3 planned islands, 224 to 254 keep 4 to 8, and
// 255 keeps 8.
constexpr std::size_t kMostKeptIslands = 8;

std::size_t generate_kept_islands(std::uint8_t byte) {
    if (byte == 255) return kMostKeptIslands;
    return byte < 224 ? 1 + byte % 3 : 4 + (byte - 224) % (kMostKeptIslands - 3);
}

// Cuts the SZENE plan to its first `kept` islands in place; a plan the reader
// refuses, or one too short to be written back, stays as it is for the
// generator to refuse or read.
void generate_cut_plan(tavro::assets::ChunkFile& file, std::size_t kept) {
    const auto plan = tavro::assets::load_scenario_plan(file);
    if (!plan.ok() || !plan.value() || plan.value()->islands.size() <= kept) return;
    const tavro::assets::Chunk* chunk = file.find("SZENE");
    if (chunk == nullptr || chunk->size < tavro::assets::kScenarioPlanWrittenSize) return;
    tavro::assets::ScenarioPlan cut = *plan.value();
    cut.islands.resize(kept);
    const std::vector<std::uint8_t> payload = tavro::assets::write_scenario_plan(file.payload(*chunk), cut);
    if (payload.size() != chunk->size) __builtin_trap();
    std::copy(payload.begin(), payload.end(),
              file.bytes.begin() + static_cast<std::ptrdiff_t>(chunk->offset));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro::assets::BuildingTable table = tavro_fuzz::sample_buildings();
    static const tavro_fuzz::TemplateFolder installation("fuzz-generate-islands");
    static const auto shelf = std::make_shared<tavro::sim::TemplateShelf>(table);
    if (size < 5) return 0;
    const std::size_t kept = generate_kept_islands(data[0]);
    ++data;
    --size;
    const std::size_t length = std::size_t{data[0]} | std::size_t{data[1]} << 8 | std::size_t{data[2]} << 16 |
                               std::size_t{data[3]} << 24;
    if (length > size - 4) return 0;
    const std::uint8_t* scenario = data + 4;
    // The template is written only when it differs from the last input's:
    // most inputs change the scenario alone.
    static std::vector<std::uint8_t> written;
    static bool any_written = false;
    const std::span<const std::uint8_t> native(scenario + length, data + size);
    if (!any_written || !std::equal(native.begin(), native.end(), written.begin(), written.end())) {
        written.assign(native.begin(), native.end());
        const auto put = halvkit::core::write_file(
            installation.root / tavro::assets::templates::template_path(0, 2, 1, true), written);
        if (!put.ok()) __builtin_trap();
        any_written = true;
    }
    auto file = tavro::assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(scenario, scenario + length));
    if (!file.ok()) return 0;
    generate_cut_plan(file.value(), kept);
    std::vector<std::string> warnings;
    tavro::sim::WorldStart start;
    start.seed = size;  // the length of the input without its count byte
    start.templates = shelf;
    auto generated =
        tavro::sim::generate_islands(file.value(), installation.directory, table, start, &warnings);
    if (!generated.ok()) {
        if (generated.error().message.empty()) __builtin_trap();
        return 0;
    }
    auto world =
        tavro::sim::load_world(generated.value().file, table, installation.directory, &warnings, start);
    if (!world.ok() && world.error().message.empty()) __builtin_trap();
    return 0;
}
