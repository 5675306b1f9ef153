// The scenario's island plan and its source file as their sections hold
// them.

#include "sim/save/plan_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "sim/save/decoded.h"
#include "sim/save/reading_driver.h"
#include "sim/save/section_stream.h"
#include "tests/sim/save/save_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The plan is filled through the reference, and the 0 only gives read_payload a value to carry. A
// refused payload therefore still shows how many islands had been read into the plan by then.
bool plan_read(const Bytes& payload, PlannedIslands& plan) {
    const auto read = fixture::read_payload(payload, [&](Reader& in) {
        read_planned_islands(in, plan);
        return 0;
    });
    return read.whole;
}

// Without islands and random table the section has its fixed length of 225 bytes, whose last four
// are the island count at byte 221.
TEST(PlanSection, APlanWithAndWithoutItsRandomTable) {
    World world(8, 8);
    world.set_planned_islands(PlannedIslands{});
    const Bytes empty = fixture::written_section(world, "PLAN").value();
    EXPECT_EQ(empty.size(), 225u);
    EXPECT_EQ(empty[0], 0);

    const fixture::NotesWorld notes;
    const Bytes full = fixture::written_section(notes.world, "PLAN").value();
    // Fifty islands of fourteen bytes and a random table of 1024 bytes come on top of the fixed
    // part: 225 + 700 + 1024 = 1949.
    EXPECT_EQ(full.size(), 225u + 50 * 14 + 1024);
    EXPECT_EQ(full[0], 1);
    PlannedIslands plan;
    ASSERT_TRUE(plan_read(full, plan));
    EXPECT_EQ(plan, *notes.world.planned_islands);
    // A template of -1 and the largest values come back as they were.
    EXPECT_EQ(plan.plan.islands[0].template_number, 0xFFFF);
    // 0xFFF0 + 19 is 65539, which the cast to sixteen bits wraps to 3, so 3 is what the twentieth
    // good must hold.
    EXPECT_EQ(plan.plan.goods[19].extra, static_cast<std::uint16_t>(0xFFF0 + 19));
}

TEST(PlanSection, PlansTheReaderRefuses) {
    // The writer accepts plans that the reader refuses, so most of the bad payloads below can be
    // made by writing a bad plan.
    const auto with = [](const auto& change) {
        World world(8, 8);
        PlannedIslands plan;
        change(plan);
        world.set_planned_islands(std::move(plan));
        return fixture::written_section(world, "PLAN").value();
    };
    const auto island = [](std::uint8_t number, std::uint8_t climate, std::uint32_t x) {
        return assets::ScenarioPlan::Island{climate, 4, 0, number, 0xFFFF, x, 0};
    };
    Bytes table_two = with([](PlannedIslands&) {});
    table_two[0] = 2;
    // The numbers run from 0 upwards and differ, while the places are all the same. Fifty of them
    // are accepted, so sharing a place is no fault and fifty-one can fail only for their count.
    const auto placeholders = [&](std::size_t count) {
        return with([&](PlannedIslands& p) {
            for (std::size_t i = 0; i < count; ++i)
                p.plan.islands.push_back(island(static_cast<std::uint8_t>(i), 0, 0));
        });
    };
    Bytes counted = placeholders(3);
    // Keeps the fixed part with its count of 3 and then only the given number of bytes. Three
    // islands need 3 x 14 = 42 bytes, so 41 is one too few.
    const auto cut_to = [&](std::size_t after_count) {
        return Bytes(counted.begin(), counted.begin() + static_cast<std::ptrdiff_t>(221 + 4 + after_count));
    };
    // The last column shows when a refusal comes. A bad table byte or a count the bytes cannot
    // hold leaves the plan without islands; the other faults are refused with the islands already
    // in it.
    const struct {
        const char* what;
        Bytes payload;
        bool whole;
        std::size_t islands;
    } cases[] = {
        {"a has-table byte of 2", table_two, false, 0},
        {"three placeholders in 41 bytes", cut_to(41), false, 0},
        {"three placeholders in 42 bytes", cut_to(42), true, 3},
        {"fifty placeholders", placeholders(50), true, 50},
        {"fifty-one placeholders", placeholders(51), false, 51},
        {"a number twice", with([&](PlannedIslands& p) {
             // The two differ in climate and place, so the shared number alone is what gets
             // refused.
             p.plan.islands = {island(7, 0, 0), island(7, 1, 9)};
         }),
         false, 2},
        {"a climate of 3", with([&](PlannedIslands& p) { p.plan.islands = {island(1, 3, 0)}; }), false, 1},
        {"at x 4096", with([&](PlannedIslands& p) { p.plan.islands = {island(1, 2, 4096)}; }), false, 1},
        {"at x 4095, beyond a small world",
         with([&](PlannedIslands& p) { p.plan.islands = {island(1, 2, 4095)}; }), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlannedIslands plan;
        EXPECT_EQ(plan_read(c.payload, plan), c.whole);
        EXPECT_EQ(plan.plan.islands.size(), c.islands);
    }
}

std::shared_ptr<const assets::ChunkFile> source_file(
    const std::vector<std::pair<std::string, Bytes>>& chunks) {
    assets::ChunkWriter writer;
    for (const auto& [name, data] : chunks) writer.add(name, data);
    return std::make_shared<const assets::ChunkFile>(assets::ChunkFile::from_bytes(writer.bytes).value());
}

TEST(PlanSection, TheSourceFileWithoutItsIslandLayers) {
    World world(8, 8);
    // Both INSELHAUS chunks must go although another chunk stands between them, and INSEL5 must
    // stay although its name begins alike.
    world.source =
        source_file({{"SZENE", {1, 2}}, {"INSELHAUS", {3}}, {"INSEL5", {4, 5, 6}}, {"INSELHAUS", {7}}});
    const Bytes expected = source_file({{"SZENE", {1, 2}}, {"INSEL5", {4, 5, 6}}})->bytes;
    EXPECT_EQ(fixture::written_section(world, "ORIG"), expected);
    // Only a savegame of the whole map carries it.
    EXPECT_FALSE(fixture::written_section(world, "ORIG", TileMode::FullMap, Origin::StateHash).has_value());
    EXPECT_FALSE(fixture::written_section(world, "ORIG", TileMode::Overrides).has_value());

    // The name has twenty letters but its field sixteen bytes, so fifteen letters and a closing
    // zero are kept, followed by four bytes of length and the one byte of data.
    world.source = source_file({{"ABCDEFGHIJKLMNOPQRST", {9}}});
    const Bytes named = fixture::written_section(world, "ORIG").value();
    ASSERT_EQ(named.size(), 16u + 4 + 1);
    EXPECT_EQ(std::string(named.begin(), named.begin() + 16),
              std::string("ABCDEFGHIJKLMNO") + std::string(1, 0));
}

TEST(PlanSection, SourceBytesThatAreNoChunkFileLoadWithoutASource) {
    const fixture::PlayersWorld game;
    // This stream must not hold an ORIG section of its own, since a tag met twice refuses the
    // whole stream.
    Bytes stream = encode_sections(game.world, game.table, nullptr, TileMode::FullMap, {}, Origin::Savegame);
    fixture::StreamBuilder builder;
    builder.raw(stream).section("ORIG", 1, 0, Bytes{1, 2, 3});
    World base = world_from_sections(builder.bytes(), game.table, nullptr).value();
    // Three bytes make no chunk file, yet the load goes through and only the source stays null.
    ASSERT_TRUE(apply_sections(base, game.table, builder.bytes(), nullptr).ok());
    EXPECT_EQ(base.source, nullptr);

    fixture::StreamBuilder good;
    good.raw(stream).section("ORIG", 1, 0, source_file({{"SZENE", {1}}})->bytes);
    ASSERT_TRUE(apply_sections(base, game.table, good.bytes(), nullptr).ok());
    ASSERT_NE(base.source, nullptr);
    EXPECT_EQ(base.source->chunks.at(0).name, "SZENE");
}

}  // namespace
}  // namespace tavro::sim::save
