// A savegame's sizes come from the file: a count or a size that the bytes
// cannot back is refused before memory is taken for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/byte_io.h"
#include "sim/save/payload.h"
#include "sim/save/save_info.h"
#include "sim/save/savegame.h"
#include "sim/save/section_stream.h"
#include "sim/world/world.h"
#include "tests/alloc/allocation_counter.h"

namespace tavro::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SavegameMemory, AListRefusedByItsCountAllocatesNothing) {
    const Bytes huge_count = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::uint32_t> words;
    std::vector<std::uint8_t> bytes;
    std::vector<bool> bools;
    std::vector<std::uint64_t> records;
    std::string text;
    const auto stats = tavro_test::count_allocations([&] {
        for (int kind = 0; kind < 5; ++kind) {
            halvkit::core::ByteReader in(huge_count);
            StateIn state(in);
            save::Reader reader{state};
            if (kind == 0) reader.u32s(words);
            if (kind == 1) reader.u8s(bytes);
            if (kind == 2) reader.bools(bools);
            if (kind == 3) reader.list(records, 8, [&](std::uint64_t& v) { v = reader.u64(); });
            if (kind == 4) reader.string(text);
            EXPECT_FALSE(reader.ok());
        }
    });
    EXPECT_EQ(stats.count, 0u);
}

Bytes header(std::uint16_t flags, std::uint64_t raw, const Bytes& payload) {
    halvkit::core::ByteWriter out;
    for (const char c : std::string("TAVROLAN")) out.u8(static_cast<std::uint8_t>(c));
    out.u16(1);
    out.u16(flags);
    out.u32(0);
    out.u64(raw);
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    return out.bytes;
}

// A stream of several MiB that packing hardly shrinks, behind a small
// world's META.
Bytes large_stream() {
    World world(10, 10);
    std::mt19937 noise(3);
    world.editor_state.resize(std::size_t{6} << 20);
    for (std::uint8_t& b : world.editor_state) b = static_cast<std::uint8_t>(noise());
    return save::encode_sections(world, assets::BuildingTable{}, nullptr, save::TileMode::FullMap, {},
                                 save::Origin::Savegame);
}

TEST(SavegameMemory, ImpossibleSizesCostNoMemory) {
    const assets::BuildingTable table;
    const Bytes raw = large_stream();
    const Bytes packed = pack_game(raw, SaveOptions{true, false}).value();
    const Bytes payload(packed.begin() + 32, packed.end());

    // More than 1 GiB: the header refuses it.
    const Bytes giant = header(1, (std::uint64_t{1} << 30) + 1, payload);
    auto stats = tavro_test::count_allocations([&] {
        const auto read = read_game(giant, table, nullptr, nullptr);
        EXPECT_FALSE(read.ok());
    });
    EXPECT_LT(stats.bytes, 256u);

    // More than a world of 10 x 10 can hold: nothing is inflated but the
    // 16 KiB that hold META.
    const Bytes beyond = header(1, save::raw_size_cap(10, 10) + 1, payload);
    stats = tavro_test::count_allocations([&] {
        const auto read = read_game(beyond, table, nullptr, nullptr);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, "savegame: larger than its world can be (damaged)");
    });
    EXPECT_LT(stats.peak, std::size_t{64} << 10);
    EXPECT_LT(stats.bytes, std::size_t{96} << 10);
}

// A save list reads the first 64 KiB of a file and inflates 16 KiB of them.
TEST(SavegameMemory, SaveInformationInflatesItsHeadOnly) {
    const Bytes packed = pack_game(large_stream(), SaveOptions{true, false}).value();
    ASSERT_GT(packed.size(), std::size_t{64} << 10);
    const std::span<const std::uint8_t> head = std::span(packed).first(65536);
    const auto stats = tavro_test::count_allocations([&] {
        const auto info = save_info(head, packed.size());
        ASSERT_TRUE(info.ok());
        EXPECT_TRUE(info.value().meta.has_value());
    });
    EXPECT_LT(stats.peak, std::size_t{64} << 10);
    const auto scenario_stats = tavro_test::count_allocations(
        [&] { EXPECT_FALSE(scenario_info_of(head, packed.size()).has_value()); });
    EXPECT_LT(scenario_stats.peak, std::size_t{1100} << 10);
}

}  // namespace
}  // namespace tavro::sim
