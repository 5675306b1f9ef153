/*
 * Writes worlds as savegames, plain and compressed, and reads them back or has them refused with
 * an exact message. A file is a 32-byte header followed by the section stream; container builds
 * that header from whatever fields a test asks for, which gives both the expected bytes and the
 * false claims. Reading works from the outside in: name, format and sizes, then the bound set by
 * the world's size, then the checksum and last the sections. The tests hold each message to its
 * stage. write_savegame, which writes a chunked format, is tested apart at the end.
 */
#include "sim/save/savegame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/zlib_stream.h"
#include "sim/save/map_section.h"
#include "sim/save/save_info.h"
#include "sim/save/section_stream.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

namespace hc = halvkit::core;
using Bytes = std::vector<std::uint8_t>;

// Cuts the text or fills it up with zeros to exactly size bytes; 31 gives a file one byte short of
// a header.
Bytes bytes_of(const std::string& text, std::size_t size) {
    Bytes bytes(text.begin(), text.end());
    bytes.resize(size, 0);
    return bytes;
}

// A header over any payload, its fields as given.
Bytes container(std::uint16_t format, std::uint16_t flags, std::uint64_t raw_size, std::uint32_t checksum,
                const Bytes& payload, std::int64_t stored_offset = 0) {
    // The fields take 8 + 2 + 2 + 4 + 8 + 4 + 4 = 32 bytes. raw_size and checksum are not compared
    // with the payload, so a test can contradict it on purpose.
    hc::ByteWriter out;
    out.append(bytes_of("TAVROLAN", 8));
    out.u16(format);
    out.u16(flags);
    out.u32(0);
    out.u64(raw_size);
    out.u32(checksum);
    // The sum is made in signed 64 bits so that stored_offset may be negative as well; 1 claims a
    // byte more than the payload has.
    out.u32(static_cast<std::uint32_t>(static_cast<std::int64_t>(payload.size()) + stored_offset));
    out.append(payload);
    return out.bytes;
}

// An empty string stands for a game that was read, so a test can compare success and failure in
// the same way.
std::string read_error(const Bytes& file, const assets::BuildingTable& table,
                       std::vector<std::string>* warnings = nullptr) {
    const auto read = read_game(file, table, warnings, nullptr);
    return read.ok() ? std::string() : read.error().message;
}

TEST(Savegame, AnOwnSavegameIsThirtyTwoBytesAtLeastStartingWithItsName) {
    EXPECT_TRUE(is_tavrolan_save(bytes_of("TAVROLAN", 32)));
    EXPECT_TRUE(is_tavrolan_save(bytes_of("TAVROLAN\x01", 4096)));
    EXPECT_FALSE(is_tavrolan_save(bytes_of("TAVROLAN", 31)));
    EXPECT_FALSE(is_tavrolan_save(bytes_of("TAVROLAn", 32)));
    EXPECT_FALSE(is_tavrolan_save(bytes_of("", 0)));
    const assets::BuildingTable table;
    // Too short, a wrong last letter and no bytes at all end in the same error. The second has 64
    // bytes, so its length is not the reason.
    for (const Bytes& file : {bytes_of("TAVROLAN", 31), bytes_of("TAVROLAn", 64), Bytes{}}) {
        const auto read = read_game(file, table, nullptr, nullptr);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(read.error().message, "not an Tavrolan savegame");
    }
}

// Members are initialised from top to bottom, and table and stream both draw on saved, so saved
// has to stay first. table refers to the very table the world is written with, which keeps a read
// free of the warning about other game data.
struct SavegameCase : ::testing::Test {
    fixture::SavedWorld saved;
    const assets::BuildingTable& table = saved.table;
    Bytes stream = save::encode_sections(saved.world, table, nullptr, save::TileMode::FullMap, {},
                                         save::Origin::Savegame);
};

TEST_F(SavegameCase, PackingPutsTheHeaderInFront) {
    const auto plain = pack_game(stream, SaveOptions{false, false});
    ASSERT_TRUE(plain.ok());
    const Bytes& file = plain.value();
    ASSERT_EQ(file.size(), 32 + stream.size());
    EXPECT_EQ(file, container(1, 0, stream.size(), hc::crc32(stream), stream));

    const auto packed = pack_game(stream, SaveOptions{true, false});
    ASSERT_TRUE(packed.ok());
    const Bytes compressed = hc::zlib_deflate(stream, 6).value();
    // Flag 1 marks the compressed payload. The raw size and the checksum are still those of the
    // unpacked stream.
    EXPECT_EQ(packed.value(), container(1, 1, stream.size(), hc::crc32(stream), compressed));

    const auto written = write_game(saved.world, table, nullptr, SaveOptions{true, true});
    ASSERT_TRUE(written.ok());
    // The fast option was set for written and not for packed, yet the bytes match because the
    // stream is not above 64 MiB.
    EXPECT_EQ(written.value(), packed.value());
    const auto encoded = encode_game(saved.world, table, nullptr);
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(encoded.value(), stream);
}

// The fast level is for streams above 64 MiB only.
TEST(SavegamePacking, FastCompressionAbove64MiB) {
    // 64 << 20 is 67108864 bytes, the largest size still packed at level 6 when the fast level is
    // asked for; one byte more goes to level 1.
    const Bytes exactly(std::size_t{64} << 20, 0);
    Bytes more = exactly;
    more.push_back(0);
    const auto payload_of = [](const Bytes& raw, SaveOptions options) {
        Bytes file = pack_game(raw, options).value();
        // Drops the 32-byte header so that the rest can be compared with zlib's output directly.
        return Bytes(file.begin() + 32, file.end());
    };
    EXPECT_EQ(payload_of(exactly, {true, true}), hc::zlib_deflate(exactly, 6).value());
    EXPECT_EQ(payload_of(more, {true, true}), hc::zlib_deflate(more, 1).value());
    EXPECT_EQ(payload_of(more, {true, false}), hc::zlib_deflate(more, 6).value());
    // If both levels gave the same bytes, the three checks above would pass whichever level was
    // used.
    EXPECT_NE(hc::zlib_deflate(more, 1).value(), hc::zlib_deflate(more, 6).value());
}

TEST_F(SavegameCase, TheHeaderIsCheckedFirst) {
    const Bytes file = pack_game(stream, SaveOptions{false, false}).value();
    // The checksum is the right one for the stream in each case, so a refusal comes from the field
    // that was changed.
    const auto header = [&](std::uint16_t format, std::uint64_t raw, std::int64_t stored_offset) {
        return container(format, 0, raw, hc::crc32(stream), stream, stored_offset);
    };
    struct Case {
        const char* what;
        Bytes file;
        hc::ErrorKind kind;
        std::string error;
    };
    // The 1 GiB limit is tested one byte above, at 1073741825. In a plain file the raw size must
    // equal the stored one, so even one byte less is refused.
    const std::vector<Case> cases = {
        {"format 2", header(2, stream.size(), 0), hc::ErrorKind::unsupported,
         "savegame of a newer Tavrolan (format 2)"},
        {"a raw size above 1 GiB", header(1, (std::uint64_t{1} << 30) + 1, 0), hc::ErrorKind::damaged,
         "savegame: cut off or damaged"},
        {"a stored size one more than there is", header(1, stream.size(), 1), hc::ErrorKind::damaged,
         "savegame: cut off or damaged"},
        {"a raw size other than the stored one", header(1, stream.size() - 1, 0), hc::ErrorKind::damaged,
         "savegame: cut off or damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = read_game(c.file, table, nullptr, nullptr);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, c.kind);
        EXPECT_EQ(read.error().message, c.error);
    }
    // Every cut of a small save, packed or not, is noticed by the header.
    for (const bool compress : {false, true}) {
        const Bytes whole = pack_game(stream, SaveOptions{compress, false}).value();
        // Sizes 0 to 31 cannot hold a header. From 32 on the header is there, but its stored size
        // is more than the bytes behind it.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            SCOPED_TRACE(size);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(read_error(cut, table),
                      size < 32 ? "not an Tavrolan savegame" : "savegame: cut off or damaged");
        }
    }
    (void)file;
    // Format 0 reads as format 1.
    const auto older = read_game(header(0, stream.size(), 0), table, nullptr, nullptr);
    ASSERT_TRUE(older.ok()) << older.error().message;
    EXPECT_EQ(older.value().players, saved.world.players);
}

TEST_F(SavegameCase, AFlippedByteFailsTheChecksum) {
    Bytes file = pack_game(stream, SaveOptions{false, false}).value();
    // The sizes still agree after this change in the middle of the stream, so it is left to the
    // checksum to notice it.
    file[32 + stream.size() / 2] ^= 0x10;
    EXPECT_EQ(read_error(file, table), "savegame: damaged (checksum)");
    Bytes packed = pack_game(stream, SaveOptions{true, false}).value();
    // The raw size fills bytes 16 to 23. Setting the lowest bit of byte 20 adds 4 GiB to it, which
    // is far above the 1 GiB limit.
    packed[20] ^= 1;  // the header's raw size
    EXPECT_FALSE(read_game(packed, table, nullptr, nullptr).ok());
}

// The raw size is bounded by the world's size that META gives, else by
// 256 MiB.
TEST_F(SavegameCase, TheRawSizeFitsTheWorld) {
    World world(200, 200);
    const Bytes small =
        save::encode_sections(world, table, nullptr, save::TileMode::FullMap, {}, save::Origin::Savegame);
    // 200 * 200 tiles at 20 bytes are 800000, and a fixed 128 MiB is added: 135017728 in all.
    EXPECT_EQ(save::raw_size_cap(200, 200), 800000u + 134217728u);
    // This product does not fit in 64 bits; the cap still has to come out as 1 GiB and not as a
    // small number left after wrapping.
    EXPECT_EQ(save::raw_size_cap(0xFFFFFFFF, 0xFFFFFFFF), std::uint64_t{1} << 30);
    EXPECT_EQ(save::raw_size_cap(65536, 1), 65536u * 20 + 134217728u);
    const std::uint64_t cap = save::raw_size_cap(200, 200);
    // The checksum of 0 is wrong but does not matter, because both size errors come before it is
    // compared.
    const auto claim = [&](const Bytes& payload, std::uint64_t raw) {
        return read_error(container(1, 0, raw, 0, payload), table);
    };
    // One above the cap fails at the world's bound. Exactly at the cap that check passes, and the
    // next one refuses the plain file because its stored size is not the raw size.
    EXPECT_EQ(claim(small, cap + 1), "savegame: larger than its world can be (damaged)");
    EXPECT_EQ(claim(small, cap), "savegame: cut off or damaged");
    // Without META.
    const Bytes no_meta = fixture::StreamBuilder{}.section("EDTD", 1, 0, Bytes{1}).bytes();
    // With no world to go by, 256 MiB is still allowed, so this claim too fails one step later.
    EXPECT_EQ(claim(no_meta, std::uint64_t{256} << 20), "savegame: cut off or damaged");
    EXPECT_EQ(claim(no_meta, (std::uint64_t{256} << 20) + 1),
              "savegame: larger than its world can be (damaged)");
}

// An own save reads back with its players and islands, packed or not; one
// of a program that wrote neither the world's values nor the players is
// refused for what it is missing.
TEST_F(SavegameCase, AnOwnSaveReadsBackAndOneWithoutItsPlayersNot) {
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        const Bytes file = write_game(saved.world, table, nullptr, SaveOptions{compress, false}).value();
        std::vector<std::string> warnings;
        const auto read = read_game(file, table, &warnings, nullptr);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(read.value().players, saved.world.players);
        EXPECT_EQ(read.value().islands.size(), saved.world.islands.size());
        EXPECT_EQ(read.value().scenario_info, saved.world.scenario_info);
    }
    const Bytes older = fixture::without_sections(stream, {"WRLD", "WRL2", "PLAY", "PSTA", "EPOC"});
    // pack_game makes a new header for the shortened stream, so sizes and checksum agree and the
    // refusal comes from the missing sections.
    const auto read = read_game(pack_game(older, {}).value(), table, nullptr, nullptr);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(read.error().message, "TAVRO: the world, its islands or its players are missing");
}

// Warnings come once, from the first walk, although both walks skip.
TEST_F(SavegameCase, WarningsAreGivenOnce) {
    Bytes changed = stream;
    // Offset 28 is the 12 bytes of the section head and 16 more into META's payload.
    changed[12 + 16] ^= 1;  // the building data's fingerprint in META
    fixture::StreamBuilder more;
    more.raw(changed).section("ABCD", 1, 0, Bytes{1, 2, 3});
    std::vector<std::string> warnings;
    // Packing comes after the change, so the checksum covers the altered bytes and the read
    // succeeds, with warnings.
    const Bytes file = pack_game(more.bytes(), SaveOptions{true, false}).value();
    EXPECT_EQ(read_error(file, table, &warnings), "");
    // The whole list is compared, so a text given twice would fail. The order counts too: the
    // skipped section comes first although it stands at the end of the stream and META at its
    // start.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "section ABCD (version 1) is of a newer Tavrolan and was skipped",
                  "the save was made with other game data (haeuser.cod); buildings are matched by id"}));
    // An error of the first walk comes unchanged.
    const Bytes no_map =
        pack_game(fixture::StreamBuilder{}.section("EDTD", 1, 0, Bytes{1}).bytes(), {}).value();
    // The file is sound down to its checksum but holds EDTD alone.
    EXPECT_EQ(read_error(no_map, table), "save: no map");
}

TEST(Savegame, HalvoriasFormatIsWrittenWhole) {
    World world(20, 20);
    const assets::BuildingTable buildings;
    const assets::FigureTable figures;
    Simulation simulation(world, buildings, figures, Rules{});
    const auto result = write_savegame(world, buildings, &simulation);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const auto file = assets::ChunkFile::from_bytes(result.value());
    ASSERT_TRUE(file.ok());
    // size() is unsigned, so with fewer than three chunks size() - 3 would wrap around; the
    // assertion ends the test before that.
    ASSERT_GE(file.value().chunks.size(), 3u);
    const auto& chunks = file.value().chunks;
    // The last three are counted from the end, so it does not matter how many chunks come before
    // them.
    EXPECT_EQ(chunks[chunks.size() - 3].name, "WIFF");
    EXPECT_EQ(chunks[chunks.size() - 2].name, "TAVROMAP");
    EXPECT_EQ(chunks.back().name, "TAVRO");
}

}  // namespace
}  // namespace tavro::sim
