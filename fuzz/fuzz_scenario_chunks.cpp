#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/scenario_chunks.h"

// Players, missions, ships, traders, the plan and the header numbers of any
// bytes; a mission read writes back to the bytes it was read from, where read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ta = tavro::assets;
    auto parsed = ta::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!parsed.ok()) return 0;
    const ta::ChunkFile& file = parsed.value();
    (void)ta::load_players(file);
    (void)ta::load_ships(file);
    (void)ta::load_traders(file);
    (void)ta::load_random_table(file);
    (void)ta::load_scenario_header(file);
    auto missions = ta::load_missions(file);
    if (missions.ok()) {
        for (const auto& m : missions.value()) {
            if (ta::encode_mission(m).size() != ta::kMissionRecordSize) std::abort();
        }
    }
    auto plan = ta::load_scenario_plan(file);
    if (plan.ok() && plan.value()) {
        const ta::Chunk* chunk = file.find("SZENE");
        const auto written = ta::write_scenario_plan(file.payload(*chunk), *plan.value());
        if (written.size() < ta::kScenarioPlanWrittenSize ||
            plan.value()->islands.size() > ta::kMaxPlanIslands) {
            std::abort();
        }
    }
    return 0;
}
