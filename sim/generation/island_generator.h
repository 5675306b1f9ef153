#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/island_file.h"
#include "halvkit/core/result.h"
#include "sim/generation/world_plan.h"
#include "sim/generation/world_start.h"

namespace tavro::assets {
struct BuildingTable;
struct GameDirectory;
}  // namespace tavro::assets

namespace tavro::sim {

// One island the generator made, for the caller to apply to the loaded world.
struct GeneratedIsland {
    std::uint8_t number = 0;
    std::uint8_t base_climate = 0;  // 0 north, 1 south
    std::uint8_t climate = 0;       // package climate number + 1; 0 the base climate
    std::uint8_t size_class = 0;
    std::int16_t template_number = -1;  // -1 for an own shape or a package island
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool native = false;      // a native-village variant of the template was used
    std::uint32_t crops = 0;  // bit (good - 45)
    // Good, full 16-bit position, byte 3 as `known`, the small flag and the
    // stock; the shared part stays empty.
    std::vector<assets::IslandHeader::Deposit> deposits;

    friend bool operator==(const GeneratedIsland&, const GeneratedIsland&) = default;
};

// The planned islands made real.
struct GeneratedWorld {
    assets::ChunkFile file;                // the written game file, parsed back
    std::vector<GeneratedIsland> islands;  // in island-number order
    std::uint32_t draws = 0;               // draws of the plan random stream
    std::uint32_t unplaced = 0;            // deposits and treasures no island could take
    std::uint32_t adjustments = 0;         // corrections for start areas and guaranteed resources
};

// The islands of an own world's plan, written into `file`, the new game's
// scenario file.
halvkit::core::Result<GeneratedWorld> generate_islands(const assets::ChunkFile& file, const WorldPlan& plan,
                                                       const assets::GameDirectory& directory,
                                                       const assets::BuildingTable& buildings,
                                                       const WorldStart& start,
                                                       std::vector<std::string>* warnings);

// The islands a scenario's SZENE chunk plans and the file does not store.
halvkit::core::Result<GeneratedWorld> generate_islands(const assets::ChunkFile& file,
                                                       const assets::GameDirectory& directory,
                                                       const assets::BuildingTable& buildings,
                                                       const WorldStart& start,
                                                       std::vector<std::string>* warnings);

// Exactly n threads (1 to 8) make own island shapes, whatever the cores; 0
// (the default) as the cores allow. The result never depends on it.
void set_shape_thread_limit(unsigned n);

}  // namespace tavro::sim
