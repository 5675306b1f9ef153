#include "sim/world/game_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/scenario_chunks.h"
#include "sim/world/world.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro::sim {
namespace {

// A scenario file's identity before any World is made of it: its NAME, an
// own scenario's mark and the header's numbers; the World loaded from a file
// tells the same.
TEST(GameIdentity, OfAScenarioFile) {
    halvwrite::ChunkFileWriter out;
    out.add("NAME", halvwrite::name_payload("Sample islands"));
    out.add("CUSTOM", std::vector<std::uint8_t>{});
    assets::ScenarioHeader header;
    header.mission_number = 2;
    header.campaign = 4;
    header.ranking = 3;
    header.game_id = 7100;
    halvwrite::add_scenario_header(out, header);
    auto file = assets::ChunkFile::from_bytes(out.bytes);
    ASSERT_TRUE(file.ok());

    GameIdentity expected;
    expected.name = "Sample islands";
    expected.custom = true;
    expected.mission = 2;
    expected.campaign = 4;
    expected.ranking = 3;
    expected.game_id = 7100;
    EXPECT_EQ(game_identity(file.value()), expected);

    World world(8, 8);
    EXPECT_EQ(game_identity(world), GameIdentity{}) << "no file, the defaults";
    world.source = std::make_shared<const assets::ChunkFile>(file.value());
    EXPECT_EQ(game_identity(world), expected);
}

}  // namespace
}  // namespace tavro::sim
