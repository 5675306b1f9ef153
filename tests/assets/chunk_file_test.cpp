/*
 * Checks the reader of chunk files against bytes built by hand and against two writers. A chunk is
 * a 16-byte name field, a 4-byte length and the payload, so payloads start 20 bytes after their
 * header. Damaged files must be refused with the offset of the header at fault. The program's own
 * writer keeps a running checksum of the payloads, and the tests compare its bytes with those of
 * the test writer before reading them back.
 */
#include "assets/chunk_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"
#include "tools/halvwrite/chunk_file_writer.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;

using Bytes = std::vector<std::uint8_t>;

namespace {

// A raw chunk header: the name field exactly as given (padded with zeros to 16
// bytes), then the length field, then the payload.
Bytes raw_chunk(std::string_view name_field, std::uint32_t length_field, const Bytes& payload) {
    // The name field may hold at most 16 bytes, as the copy goes into exactly that much room.
    Bytes out(16, 0);
    std::copy(name_field.begin(), name_field.end(), out.begin());
    // The length is stored low byte first, so 3 becomes 3, 0, 0, 0. It is not taken from the
    // payload, which lets a case claim a wrong length.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length_field >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The offset is that of the payload, counted from the start of the file, while error messages give
// the offset of the header.
struct Expected {
    std::string name;
    std::uint64_t offset;
    std::uint64_t size;
};

}  // namespace

TEST(ChunkFile, ParsesOrRefusesWithTheOffset) {
    const Bytes abc{'a', 'b', 'c'};
    struct Case {
        const char* label;
        Bytes bytes;
        std::vector<Expected> chunks;
        std::string error;
    };
    // An empty error means the file must read. In 'second chunk too long' the first chunk takes 20
    // + 3 bytes, so the fault is reported at 23. In 'duplicate names' the first chunk ends at 21
    // and the second payload starts at 41. The huge length plus a header would wrap to 19 in 32
    // bits, yet it must still count as too long. A name that fills all sixteen bytes has no zero
    // after it and is read in full.
    const Case cases[] = {
        {"empty file", {}, {}, ""},
        {"19 bytes", Bytes(19, 'x'), {}, "truncated chunk header at offset 0"},
        {"one chunk", raw_chunk("INSEL5", 3, abc), {{"INSEL5", 20, 3}}, ""},
        {"length fits exactly", raw_chunk("A", 3, abc), {{"A", 20, 3}}, ""},
        {"length one byte too long", raw_chunk("A", 4, abc), {}, "chunk at offset 0 exceeds file size"},
        {"second chunk too long",
         concat({raw_chunk("A", 3, abc), raw_chunk("B", 1, {})}),
         {},
         "chunk at offset 23 exceeds file size"},
        {"huge length", raw_chunk("A", 0xFFFFFFFFu, abc), {}, "chunk at offset 0 exceeds file size"},
        {"unnamed chunk",
         concat({raw_chunk("A", 0, {}), raw_chunk("", 0, {})}),
         {},
         "unnamed chunk at offset 20"},
        {"trailing bytes",
         concat({raw_chunk("A", 3, abc), Bytes(5, 0)}),
         {},
         "truncated chunk header at offset 23"},
        {"sixteen-byte name", raw_chunk("ABCDEFGHIJKLMNOP", 0, {}), {{"ABCDEFGHIJKLMNOP", 20, 0}}, ""},
        {"duplicate names",
         concat({raw_chunk("SHIP4", 1, {1}), raw_chunk("SHIP4", 2, {2, 3})}),
         {{"SHIP4", 20, 1}, {"SHIP4", 41, 2}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = ta::ChunkFile::from_bytes(c.bytes);
        // A refused file has no value to look at, so the case ends after its error is checked.
        if (!c.error.empty()) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
            EXPECT_EQ(r.error().message, c.error);
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error().message;
        const ta::ChunkFile& file = r.value();
        EXPECT_EQ(file.bytes, c.bytes);
        ASSERT_EQ(file.chunks.size(), c.chunks.size());
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(file.chunks[i].name, c.chunks[i].name);
            EXPECT_EQ(file.chunks[i].offset, c.chunks[i].offset);
            EXPECT_EQ(file.chunks[i].size, c.chunks[i].size);
        }
    }
}

TEST(ChunkFile, FindReturnsTheFirstOfTheName) {
    auto r = ta::ChunkFile::from_bytes(
        concat({raw_chunk("SHIP4", 1, {1}), raw_chunk("ship4", 1, {9}), raw_chunk("SHIP4", 2, {2, 3})}));
    ASSERT_TRUE(r.ok());
    const ta::ChunkFile& file = r.value();
    // Three chunks could be mistaken for each other here; the offset 20 proves that the first one
    // was found, as the later SHIP4 has its payload at 62.
    const ta::Chunk* first = file.find("SHIP4");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->offset, 20u);
    EXPECT_EQ(file.payload(*first)[0], 1);
    EXPECT_EQ(file.payload(*file.find("ship4"))[0], 9);  // case matters
    EXPECT_EQ(file.find("SHIP"), nullptr);
    EXPECT_EQ(file.find("SHIP4X"), nullptr);
}

TEST(ChunkWriter, WritesTheChecksumOfThePayloadsBeforeIt) {
    ta::ChunkWriter w;
    const Bytes four{1, 0, 0, 0};
    const Bytes six{2, 0, 0, 1, 0xFF, 0xFF};
    // The words are read low byte first: FOUR adds 1 and SIX adds 0x01000002.
    w.add("FOUR", four);
    w.add("SIX", six);
    w.add("NONE", {});
    w.add_checksum();
    const std::uint32_t expected = 1u + 0x01000002u;  // the trailing 0xFFFF does not count
    EXPECT_EQ(w.sum, expected);
    // The checksum chunk did not add its own payload to the sum, so one more payload of value 1
    // raises it by just 1.
    w.add("AFTER", four);
    EXPECT_EQ(w.sum, expected + 1);

    auto r = ta::ChunkFile::from_bytes(w.bytes);
    ASSERT_TRUE(r.ok());
    const ta::ChunkFile& file = r.value();
    ASSERT_EQ(file.chunks.size(), 5u);
    const ta::Chunk* wiff = file.find("WIFF");
    ASSERT_NE(wiff, nullptr);
    ASSERT_EQ(wiff->size, 4u);
    // The payload is a single word, so its checksum is the stored number itself.
    EXPECT_EQ(ta::payload_checksum(file.payload(*wiff)), expected);
    EXPECT_EQ(Bytes(file.payload(*file.find("SIX")).begin(), file.payload(*file.find("SIX")).end()), six);
    EXPECT_EQ(file.find("NONE")->size, 0u);
}

TEST(ChunkWriter, LongNamesAreCutToFifteenBytesEmptyNamesMakeUnreadableFiles) {
    ta::ChunkWriter w;
    // The sixteenth letter is dropped, which leaves a zero at the end of the name field.
    w.add("ABCDEFGHIJKLMNOP", {});
    auto r = ta::ChunkFile::from_bytes(w.bytes);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().chunks.at(0).name, "ABCDEFGHIJKLMNO");

    // The first chunk has no payload, so this one starts at offset 20. The writer accepts the
    // empty name and only reading fails.
    w.add("", {});
    r = ta::ChunkFile::from_bytes(w.bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "unnamed chunk at offset 20");
}

TEST(PayloadChecksum, SumsWholeWordsOnly) {
    EXPECT_EQ(ta::payload_checksum(Bytes{}), 0u);
    EXPECT_EQ(ta::payload_checksum(Bytes{0xFF, 0xFF, 0xFF}), 0u);
    EXPECT_EQ(ta::payload_checksum(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}), 1u);  // wraps
}

TEST(ChunkFile, LoadPutsThePathInFrontAndKeepsTheKind) {
    const tavro_test::TempFolder temp("chunk");
    const auto& dir = temp.path;
    const auto path = dir / "broken.szs";
    {
        // The inner block closes the stream, so the bytes are in the file before it is loaded.
        std::ofstream out(path, std::ios::binary);
        out << "short";
    }
    auto r = ta::ChunkFile::load(path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(r.error().message, path.native() + ": truncated chunk header at offset 0");

    // The message for a file that cannot be opened already holds the path, so it is not put in
    // front a second time.
    r = ta::ChunkFile::load(dir / "missing.szs");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::not_found);
    EXPECT_EQ(r.error().message, "cannot open file: " + (dir / "missing.szs").native());

    ta::ChunkWriter w;
    w.add("NAME", Bytes{1, 2, 3, 4});
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(w.bytes.data()),
                  static_cast<std::streamsize>(w.bytes.size()));
    }
    r = ta::ChunkFile::load(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().chunks.size(), 1u);
}

// Our test writer and the program's writer are separate code; each checks the other.
TEST(ChunkWriter, AgreesWithTheTestWriterAndReadsBack) {
    const Bytes four{1, 0, 0, 0};
    const Bytes six{2, 0, 0, 1, 0xFF, 0xFF};
    const Bytes seven{0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0};
    halvwrite::ChunkFileWriter theirs;
    ta::ChunkWriter ours;
    // Both writers get the same payloads in the same order. The payload lengths 4, 6 and 7 cover
    // whole words as well as two and three bytes left over.
    for (const auto& [name, payload] :
         {std::pair{"INSEL5", four}, std::pair{"SHIP4", six}, std::pair{"KONTOR2", seven}}) {
        theirs.add(name, payload);
        ours.add(name, payload);
    }
    theirs.add_wiff();
    ours.add_checksum();
    theirs.add("AFTER", four);
    ours.add("AFTER", four);
    EXPECT_EQ(ours.bytes, theirs.bytes);
    EXPECT_EQ(ours.sum, theirs.sum);

    auto r = ta::ChunkFile::from_bytes(theirs.bytes);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const ta::ChunkFile& file = r.value();
    ASSERT_EQ(file.chunks.size(), 5u);
    const ta::Chunk* wiff = file.find("WIFF");
    ASSERT_NE(wiff, nullptr);
    std::uint32_t sum = 0;
    for (const ta::Chunk& chunk : file.chunks) {
        // The stored checksum covers only the payloads before its own chunk, so the sum stops
        // there and leaves out AFTER.
        if (&chunk == wiff) break;
        sum += ta::payload_checksum(file.payload(chunk));
    }
    // The sum wraps: 0x01000003 plus 0xFFFFFFFF gives 0x01000002 in 32 bits.
    EXPECT_EQ(sum, 1u + 0x01000002u + 0xFFFFFFFFu);
    EXPECT_EQ(ta::payload_checksum(file.payload(*wiff)), sum);
    EXPECT_EQ(Bytes(file.payload(file.chunks[2]).begin(), file.payload(file.chunks[2]).end()), seven);
}

TEST(ChunkFile, RefusesWhatTheTestWriterDamages) {
    struct Case {
        const char* label;
        std::vector<halvwrite::RawChunk> chunks;
        Bytes trailing;
        std::string error;  // empty: the file reads
    };
    // Without a given length the writer uses the payload's real size. A length one too long leaves
    // B, whose header is at 22, short of a byte. A length one too short makes the reader look for
    // the next header at 21, where a single byte is left. A zero byte ends the name, so a name
    // field that starts with one counts as unnamed.
    const Case cases[] = {
        {"sixteen-byte name field", {{"0123456789ABCDEF", {7}, std::nullopt}}, {}, ""},
        {"length one too long",
         {{"A", {1, 2}, std::nullopt}, {"B", {1, 2}, 3}},
         {},
         "chunk at offset 22 exceeds file size"},
        {"length one too short", {{"A", {1, 2}, 1}}, {}, "truncated chunk header at offset 21"},
        {"unnamed second chunk",
         {{"A", {}, std::nullopt}, {"", {}, std::nullopt}},
         {},
         "unnamed chunk at offset 20"},
        {"name after a zero byte",
         {{std::string("\0B", 2), {}, std::nullopt}},
         {},
         "unnamed chunk at offset 0"},
        {"nineteen trailing bytes",
         {{"A", {1}, std::nullopt}},
         Bytes(19, 'T'),
         "truncated chunk header at offset 21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        halvwrite::ChunkFileWriter w;
        for (const halvwrite::RawChunk& chunk : c.chunks) w.add_raw(chunk);
        w.add_trailing(c.trailing);
        auto r = ta::ChunkFile::from_bytes(w.bytes);
        if (c.error.empty()) {
            ASSERT_TRUE(r.ok());
            // The name field here has sixteen bytes, and no byte of it may be lost.
            EXPECT_EQ(r.value().chunks.at(0).name, c.chunks[0].name_field);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
            EXPECT_EQ(r.error().message, c.error);
        }
    }
}
