/*
 * Covers the step from a scenario's planned islands to real ones. check_planned_islands lists the
 * faults of a plan, stored_islands groups the chunks of a file by island, plans_islands tells
 * whether a planned island is not stored yet, and generate_islands is run with an empty game
 * directory. The helpers planned and file_with build the plans and the chunk files in memory, so
 * no test needs game data on disk.
 */
#include "sim/generation/island_generator.h"

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "assets/game_directory.h"
#include "sim/generation/planned_islands.h"
#include "tools/halvwrite/chunk_file_writer.h"

namespace tavro::sim {
namespace {

assets::ScenarioPlan::Island planned(std::uint8_t number, std::uint8_t climate = 0,
                                     std::uint8_t size_class = 0, std::int32_t x = 0, std::int32_t y = 0) {
    assets::ScenarioPlan::Island island;
    island.climate = climate;
    island.size_class = size_class;
    island.number = number;
    // The casts let a test pass -1, which becomes 4294967295 and so lies beyond the right edge of
    // the world.
    island.x = static_cast<std::uint32_t>(x);
    island.y = static_cast<std::uint32_t>(y);
    return island;
}

TEST(PlannedIslands, Checks) {
    struct Case {
        const char* name;
        std::vector<assets::ScenarioPlan::Island> islands;
        std::vector<std::string> problems;
    };
    std::vector<assets::ScenarioPlan::Island> fifty;
    for (int i = 0; i < 50; ++i) {
        fifty.push_back(planned(static_cast<std::uint8_t>(i)));
    }
    // The first fifty have the numbers 0 to 49, so none repeats. The extra island is number 200
    // with climate 3, which shows that the islands are still checked once there are too many.
    std::vector<assets::ScenarioPlan::Island> fifty_one = fifty;
    fifty_one.push_back(planned(200, 3));
    // Each repeat after the first gives its own line, so three islands numbered 4 give two. The
    // faults of one island come in the order climate, size class, position. Only the position x, y
    // has to lie inside: size class 4 at (99, 49), the last cell of 100 x 50, is sound.
    const Case cases[] = {
        {"sound", {planned(1), planned(2, 2, 4, 99, 49)}, {}},
        {"repeated numbers",
         {planned(4), planned(7), planned(4), planned(4)},
         {"island 4 twice", "island 4 twice"}},
        {"three faults of one island",
         {planned(9, 3, 5, -1, 0)},
         {"island 9: no climate 3", "island 9: no size class 5", "island 9: outside the world"}},
        {"the last cell is inside, one more is not",
         {planned(1, 0, 0, 99, 49), planned(2, 0, 0, 100, 0), planned(3, 0, 0, 0, 50)},
         {"island 2: outside the world", "island 3: outside the world"}},
        {"fifty islands", fifty, {}},
        {"fifty-one islands", fifty_one, {"more than 50 islands", "island 200: no climate 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlannedIslands plan;
        plan.plan.islands = c.islands;
        EXPECT_EQ(check_planned_islands(plan, 100, 50), c.problems);
    }
}

assets::ChunkFile file_with(const std::vector<std::uint8_t>& planned_numbers,
                            const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& chunks) {
    halvwrite::ChunkFileWriter writer;
    for (const auto& [name, payload] : chunks) {
        writer.add(name, payload);
    }
    // Without planned numbers the file gets no SZENE chunk at all, which is how a test asks for a
    // file without a plan. Otherwise the plan follows the other chunks.
    if (!planned_numbers.empty()) {
        assets::ScenarioPlan plan;
        for (std::uint8_t n : planned_numbers) {
            plan.islands.push_back(planned(n));
        }
        const std::vector<std::uint8_t> zeros(assets::kScenarioPlanWrittenSize, 0);
        writer.add("SZENE", assets::write_scenario_plan(zeros, plan));
    }
    auto file = assets::ChunkFile::from_bytes(writer.bytes);
    // ASSERT_TRUE would not compile here, since it returns without a value and this function has
    // to return a file.
    EXPECT_TRUE(file.ok());
    return std::move(file).value();
}

TEST(PlannedIslands, PlansIslands) {
    using Chunks = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
    // The first payload byte of a header chunk is the island's number; the bytes after it do not
    // matter here. INSEL5, INSEL4 and INSEL3 all open an island.
    const Chunks stores_1_2_3 = {
        {"INSEL5", {1, 2, 2}}, {"INSELHAUS", {}}, {"INSEL4", {2}}, {"INSEL3", {3, 0}}};
    const Chunks stores_1_3 = {{"INSEL5", {1}}, {"INSEL5", {3}}};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> planned;
        Chunks chunks;
        bool expected;
    };
    // One planned island without a stored one is enough for true. An empty header counts as number
    // 0, and names must match exactly: neither TAVROISL nor INSEL55 opens island 7, so it is still
    // missing.
    const Case cases[] = {
        {"all planned islands stored", {1, 2, 3}, stores_1_2_3, false},
        {"one planned island missing", {1, 2, 3}, stores_1_3, true},
        {"nothing stored", {1}, {}, true},
        {"no plan", {}, stores_1_3, false},
        {"an empty header opens island 0", {0}, {{"INSEL5", {}}}, false},
        {"extra chunks are not islands", {7}, {{"TAVROISL", {7}}, {"INSEL55", {7}}, {"INSEL5", {1}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plans_islands(file_with(c.planned, c.chunks)), c.expected);
    }
    // A damaged plan is not a plan.
    halvwrite::ChunkFileWriter writer;
    // Ten bytes are too short for a plan, though the chunk file itself can be read. The answer is
    // false even though no island is stored.
    writer.add("SZENE", std::vector<std::uint8_t>(10, 0));
    const auto damaged = assets::ChunkFile::from_bytes(writer.bytes);
    ASSERT_TRUE(damaged.ok());
    EXPECT_FALSE(plans_islands(damaged.value()));
}

TEST(PlannedIslands, StoredIslandsKeepTheirChunksInFileOrder) {
    using Chunks = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
    const Chunks chunks = {
        {"TAVROISL", {9}},   // 0: before any header, nobody's
        {"INSEL5", {1, 7}},  // 1
        {"TAVROISL", {1}},   // 2
        {"PLAYER4", {}},     // 3
        {"INSELHAUS", {}},   // 4
        {"INSEL4", {2}},     // 5
        {"TAVROHAUS", {}},   // 6
        {"INSELHAUS2", {}},  // 7: not an island chunk
        {"INSEL5", {}},      // 8: empty, island 0
        {"INSEL3", {3}},     // 9
        {"INSELHAUS", {}},   // 10
    };
    const assets::ChunkFile file = file_with({}, chunks);
    // A header opens an island, and the island chunks after it belong to it until the next header.
    // PLAYER4 is passed over without closing island 1, which is why chunk 4 still goes to it. The
    // islands come in file order, not sorted by number.
    const std::vector<StoredIsland> stored = stored_islands(file);
    // The stored chunks are pointers into file.chunks, so the file must outlive them and its chunk
    // list must not change.
    const auto at = [&](std::size_t i) { return &file.chunks[i]; };
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0].number, 1);
    EXPECT_EQ(stored[0].chunks, (std::vector<const assets::Chunk*>{at(1), at(2), at(4)}));
    EXPECT_EQ(stored[1].number, 2);
    EXPECT_EQ(stored[1].chunks, (std::vector<const assets::Chunk*>{at(5), at(6)}));
    EXPECT_EQ(stored[2].number, 0);
    EXPECT_EQ(stored[2].chunks, (std::vector<const assets::Chunk*>{at(8)}));
    EXPECT_EQ(stored[3].number, 3);
    EXPECT_EQ(stored[3].chunks, (std::vector<const assets::Chunk*>{at(9), at(10)}));
    EXPECT_TRUE(stored_islands(file_with({}, {{"TAVROISL", {1}}, {"INSELHAUS", {}}})).empty());
}

TEST(PlannedIslands, AnIslandWithoutItsTemplateIsLeftOut) {
    const assets::ChunkFile file = file_with({1}, {});
    const assets::BuildingTable table;
    const WorldStart start;
    std::vector<std::string> warnings;
    const assets::GameDirectory directory;
    // A missing template is no error: the call succeeds, leaves the island out and adds one
    // warning.
    const auto result = generate_islands(file, directory, table, start, &warnings);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_TRUE(result.value().islands.empty());
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with start 0 can match only at the very beginning, so this tests the prefix and leaves
    // the rest of the text open.
    EXPECT_EQ(warnings[0].rfind("island template not found: ", 0), 0u) << warnings[0];
}

}  // namespace
}  // namespace tavro::sim
