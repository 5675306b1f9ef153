/*
 * Checks the Smacker reader against clips made by the test writer, whose source pictures and
 * palettes are known exactly. Valid clips go through open, next and to_rgba in frame order, and
 * the result must match the source byte for byte. Damaged input comes from two places: the writer
 * spoils a chosen part of a clip, or a test patches header fields of a finished file. Since a
 * frame can build on the picture and palette before it, the tests decode from the first frame and
 * rewind before decoding again.
 */
#include "halvkit/video/smacker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/files.h"
#include "tests/support/smacker_clips.h"
#include "tests/support/temp_folder.h"

namespace halvkit::video {
namespace {

using core::ErrorKind;
using halvwrite::Bytes;
using halvwrite::SmackerClip;
using halvwrite::SmackerEscapes;
using halvwrite::SmackerPaletteOp;

// Writes little-endian over four bytes that must already exist; the file does not grow.
void put32(Bytes& file, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A file in memory; its error's kind and message when it does not open.
core::Result<Smacker> opened(Bytes bytes) {
    return Smacker::open(std::move(bytes));
}

// The smallest file: a header, `frames` empty frames of the given type and
// four absent tables in one byte.
Bytes bare_file(std::uint32_t frames, std::uint8_t type = 0, std::uint32_t frame_size = 0) {
    // The header is 104 zero bytes to start with, so fields not set below, such as the rate and
    // the audio tracks, read as 0.
    core::ByteWriter out(Smacker::kHeaderSize);
    out.bytes[0] = 'S';
    out.bytes[1] = 'M';
    out.bytes[2] = 'K';
    out.bytes[3] = '2';
    // Width and height are 4, a single block. Offset 12 holds the frame count and offset 52 the
    // size of the packed tables, here one byte.
    put32(out.bytes, 4, 4);
    put32(out.bytes, 8, 4);
    put32(out.bytes, 12, frames);
    put32(out.bytes, 52, 1);
    // The sizes of all frames come first and then one type byte for each, so the two arrays cannot
    // be written in one loop.
    for (std::uint32_t i = 0; i < frames; ++i) out.u32(frame_size);
    out.bytes.resize(out.bytes.size() + frames, type);
    out.u8(0);
    // The count is widened before multiplying, so a large product does not wrap in 32 bits.
    out.bytes.resize(out.bytes.size() + std::size_t{frames} * frame_size, 0);
    // A member of a local object is not moved on return by itself; without the move the whole file
    // would be copied.
    return std::move(out.bytes);
}

// Every frame of the clip, decoded, equals its source picture through the
// palette in effect.
void expect_frames(const SmackerClip& clip, Smacker& smacker) {
    // One palette per frame, with the changes of earlier frames carried forward, because a frame
    // without a palette of its own shows through the last one set.
    const std::vector<halvwrite::SmackerPalette> palettes = tavro_test::smacker_palettes(clip);
    std::vector<std::uint8_t> rgba;
    for (std::size_t f = 0; f < clip.frames.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const auto decoded = smacker.next();
        // A fatal assertion leaves this helper but not the calling test, which carries on with a
        // reader that stopped partway.
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        smacker.to_rgba(rgba);
        ASSERT_EQ(rgba, tavro_test::smacker_rgba(clip, clip.frames[f].pixels, palettes[f]));
    }
    EXPECT_EQ(smacker.position, clip.frames.size());
}

// The clips hold every block kind, version 4's sub-modes, runs of 2048
// blocks and palette copies, skips and colours.
TEST(Smacker, FramesShowTheirSourcePictures) {
    // Sizes such as 318x118 and 318x117 are not multiples of four, so the last blocks reach past
    // the visible picture and must be cropped.
    const struct {
        std::uint8_t version;
        std::uint32_t width;
        std::uint32_t height;
        bool interlaced;
        bool doubled;
    } shapes[] = {
        {4, 320, 120, false, false}, {2, 320, 120, false, false}, {4, 318, 118, false, false},
        {2, 318, 117, false, false}, {4, 320, 100, true, false},  {4, 160, 60, false, true},
        {2, 160, 60, true, true},
    };
    for (const auto& shape : shapes) {
        // All four trees get the same kind of escapes, so each shape is tried once with cached
        // escapes and once without.
        for (const SmackerEscapes escapes : {SmackerEscapes::unused, SmackerEscapes::cached}) {
            SCOPED_TRACE(testing::Message()
                         << "SMK" << int{shape.version} << " " << shape.width << "x" << shape.height
                         << " interlaced " << shape.interlaced << " doubled " << shape.doubled << " cached "
                         << (escapes == SmackerEscapes::cached));
            SmackerClip clip = tavro_test::varied_clip(shape.version, shape.width, shape.height);
            clip.interlaced = shape.interlaced;
            clip.doubled = shape.doubled;
            clip.escapes = {escapes, escapes, escapes, escapes};
            auto smacker = opened(halvwrite::smacker_file(clip));
            ASSERT_TRUE(smacker.ok()) << smacker.error().message;
            Smacker& s = smacker.value();
            EXPECT_EQ(s.version, shape.version);
            // Rounds up to whole blocks of four pixels: 318 gives 321 / 4 * 4 = 320, while 320
            // stays 320.
            EXPECT_EQ(s.padded_width, (shape.width + 3) / 4 * 4);
            // Cached escapes are leaves of the tree; unused ones get leaves
            // of their own after it.
            for (const Smacker::BigTree& tree : s.trees) {
                // Three appended leaves are the last nodes, so in a tree of 100 nodes the first
                // would be at 97.
                const bool appended = tree.last[0] + 3 == tree.nodes.size();
                EXPECT_EQ(appended, escapes == SmackerEscapes::unused);
            }
            expect_frames(clip, s);
            // Asking past the end twice shows that the error repeats and does not disturb the
            // reader.
            EXPECT_EQ(s.next().error().message, "Smacker: no more frames");
            EXPECT_EQ(s.next().error().kind, ErrorKind::invalid);
        }
    }
}

// A reader on disk fetches its frames through an open file, while one in memory holds the bytes
// itself. Both must find the same offsets and show the same pictures, also after a rewind and
// after a move.
TEST(Smacker, RewindStartsOverAndTheFileAgreesWithMemory) {
    const tavro_test::TempFolder temp("smacker_file");
    SmackerClip clip = tavro_test::varied_clip(4, 320, 120);
    // The low bits of a stored frame size are flags in this format and not part of the length, so
    // setting one must not shift the offsets of later frames.
    clip.size_flags = 1;
    const Bytes bytes = halvwrite::smacker_file(clip);
    const auto path = temp.path / "clip.smk";
    ASSERT_TRUE(core::write_file(path, bytes).ok());
    auto from_file = Smacker::open_file(path);
    ASSERT_TRUE(from_file.ok()) << from_file.error().message;
    // No copy of the file is kept in memory, so the frames below have to come from the disk.
    EXPECT_TRUE(from_file.value().bytes.empty());
    auto from_memory = opened(bytes);
    ASSERT_TRUE(from_memory.ok());
    EXPECT_EQ(from_file.value().frame_offsets, from_memory.value().frame_offsets);
    expect_frames(clip, from_file.value());
    expect_frames(clip, from_memory.value());
    // The reader stands at its end here. Comparing the whole clip again shows that nothing left
    // over from the last frame leaks into the first.
    from_file.value().rewind();
    EXPECT_EQ(from_file.value().position, 0u);
    expect_frames(clip, from_file.value());
    // Moving the reader moves its open file.
    Smacker moved = std::move(from_file.value());
    // The position moved along with the reader and is at the end, so without this the first next
    // would fail.
    moved.rewind();
    expect_frames(clip, moved);
}

TEST(Smacker, HeaderFrameTableAndTablesAreChecked) {
    const SmackerClip clip = tavro_test::varied_clip(4, 32, 16);
    const Bytes good = halvwrite::smacker_file(clip);
    // Works on a fresh copy, so a case has one wrong field and the cases do not affect each other.
    const auto patched = [&good](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        put32(b, at, v);
        return b;
    };
    const auto damaged_table = [&clip](std::size_t table) {
        SmackerClip c = clip;
        c.damage.table = table;
        return halvwrite::smacker_file(c);
    };
    // The ring frame adds an entry to the frame table without raising the frame count: five
    // frames, six sizes.
    SmackerClip ring = clip;
    ring.ring_frame = true;
    const Bytes ring_file = halvwrite::smacker_file(ring);
    // Audio track n has its field at 72 + 4 * n, so offset 80 is track 2 and 96 is track 6. Bit 30
    // marks a track as present. The frame table takes five bytes a frame, four of size and one of
    // type, so 104 + 25 - 1 bytes end just short of a table for five frames.
    const struct {
        std::string name;
        Bytes bytes;
        ErrorKind kind;
        std::string message;
    } cases[] = {
        {"103 bytes", Bytes(good.begin(), good.begin() + 103), ErrorKind::damaged, "Smacker: file too short"},
        {"SMK3", patched(0, 0x334B4D53), ErrorKind::damaged, "Smacker: no SMK2/SMK4 signature"},
        {"width 4097", patched(4, 4097), ErrorKind::damaged, "Smacker: implausible size or frame count"},
        {"width 0", patched(4, 0), ErrorKind::damaged, "Smacker: implausible size or frame count"},
        {"height 0", patched(8, 0), ErrorKind::damaged, "Smacker: implausible size or frame count"},
        {"height 4097", patched(8, 4097), ErrorKind::damaged, "Smacker: implausible size or frame count"},
        {"no frames", patched(12, 0), ErrorKind::damaged, "Smacker: implausible size or frame count"},
        {"1000001 frames", patched(12, 1'000'001), ErrorKind::damaged,
         "Smacker: implausible size or frame count"},
        {"rate 1001", patched(16, 1001), ErrorKind::damaged, "Smacker: implausible frame rate"},
        {"rate -100001", patched(16, static_cast<std::uint32_t>(-100001)), ErrorKind::damaged,
         "Smacker: implausible frame rate"},
        {"track 2 of another compression", patched(80, 1u << 30 | 1u << 26 | 22050), ErrorKind::unsupported,
         "Smacker: audio track 2 uses an unknown compression"},
        {"track 6 of a third compression", patched(96, 1u << 30 | 1u << 27 | 22050), ErrorKind::unsupported,
         "Smacker: audio track 6 uses an unknown compression"},
        {"frame table cut", Bytes(good.begin(), good.begin() + 104 + 5 * 5 - 1), ErrorKind::damaged,
         "Smacker: file too short for its frame table"},
        {"tables cut", patched(52, 100000), ErrorKind::damaged,
         "Smacker: file too short for its frame table"},
        {"last frame cut", Bytes(good.begin(), good.end() - 1), ErrorKind::damaged,
         "Smacker: frame 4 past the end"},
        {"ring frame cut", Bytes(ring_file.begin(), ring_file.end() - 4), ErrorKind::damaged,
         "Smacker: frame 5 past the end"},
        {"table 0", damaged_table(0), ErrorKind::damaged, "Smacker: damaged Huffman table 0"},
        {"table 1", damaged_table(1), ErrorKind::damaged, "Smacker: damaged Huffman table 1"},
        {"table 2", damaged_table(2), ErrorKind::damaged, "Smacker: damaged Huffman table 2"},
        {"table 3", damaged_table(3), ErrorKind::damaged, "Smacker: damaged Huffman table 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = opened(c.bytes);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_EQ(result.error().message, c.message);
    }

    // The limits themselves open.
    EXPECT_TRUE(opened(patched(4, 4096)).ok());
    // Opening decodes no pictures, so a header claiming 4096 rows over data for 16 still opens.
    EXPECT_TRUE(opened(patched(8, 4096)).ok());
    // The bare file keeps this affordable: 104 bytes of header, five million of frame table and
    // one of tables.
    EXPECT_EQ(opened(bare_file(1'000'000)).value().frame_count, 1'000'000u);
    // Bit 26 of a track that is not there is not read.
    EXPECT_TRUE(opened(patched(80, 1u << 26 | 22050)).ok());
    auto with_ring = opened(ring_file);
    ASSERT_TRUE(with_ring.ok());
    EXPECT_EQ(with_ring.value().frame_sizes.size(), 6u);
    expect_frames(clip, with_ring.value());
    EXPECT_FALSE(with_ring.value().next().ok()) << "the ring frame is never decoded";
}

// A positive rate is in milliseconds, a negative one in units of 10 microseconds, and 0 stands for
// 100 ms. So 1 gives 1000 us and -1 gives 10 us.
TEST(Smacker, FrameRates) {
    const struct {
        std::int32_t rate;
        std::uint32_t us;
    } cases[] = {{1000, 1'000'000}, {1, 1000}, {-100000, 1'000'000}, {-1, 10}, {0, 100'000}};
    Bytes file = bare_file(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // The cast keeps the two's complement bits, which is how the header stores a negative
        // rate.
        put32(file, 16, static_cast<std::uint32_t>(c.rate));
        const auto opened_file = opened(file);
        ASSERT_TRUE(opened_file.ok());
        EXPECT_EQ(opened_file.value().frame_us, c.us);
    }
}

TEST(Smacker, OpeningAFileThatIsNotThere) {
    const tavro_test::TempFolder temp("smacker_missing");
    const auto result = Smacker::open_file(temp.path / "Gone.smk");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ErrorKind::not_found);
    // The message carries the file name without its folder, so it does not depend on where the
    // temporary folder lies.
    EXPECT_EQ(result.error().message, "Smacker: cannot open Gone.smk");
    ASSERT_TRUE(core::write_file(temp.path / "short.smk", Bytes(50, 'S')).ok());
    EXPECT_EQ(Smacker::open_file(temp.path / "short.smk").error().message, "Smacker: file too short");
}

// A failed frame must leave the position alone, so the same frame can be asked for again and fails
// with the same message.
TEST(Smacker, DamagedFramesFailAndCanBeTriedAgain) {
    SmackerClip cut = tavro_test::varied_clip(4, 64, 32);
    cut.damage.cut_frame = 3;
    auto smacker = opened(halvwrite::smacker_file(cut));
    ASSERT_TRUE(smacker.ok());
    Smacker& s = smacker.value();
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(s.next().ok());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto failed = s.next();
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().kind, ErrorKind::damaged);
        EXPECT_EQ(failed.error().message, "Smacker: frame 3 is cut short");
        EXPECT_EQ(s.position, 3u);
    }

    SmackerClip past = tavro_test::varied_clip(4, 32, 16);
    halvwrite::SmackerTrack track;
    track.samples = std::vector<std::int16_t>(500, 7);
    past.tracks = {track};
    past.damage.chunk_past_frame = 1;
    auto with_chunk = opened(halvwrite::smacker_file(past));
    ASSERT_TRUE(with_chunk.ok());
    ASSERT_TRUE(with_chunk.value().next().ok());
    EXPECT_EQ(with_chunk.value().next().error().message, "Smacker: audio chunk past the frame");
    // Reading the track walks the chunks apart from next, so it has to notice the bad chunk by
    // itself.
    EXPECT_EQ(with_chunk.value().audio(0).error().message, "Smacker: audio chunk past the frame");

    // Bit 0 of the type byte announces a palette chunk and bit 1 a chunk for audio track 0. The
    // bare frames announce one but hold no bytes, or four zero bytes, in which the palette's
    // length reads as 0.
    const struct {
        std::string name;
        Bytes bytes;
        std::string message;
    } frames[] = {
        {"empty frame with a palette", bare_file(1, 1), "Smacker: palette chunk missing"},
        {"palette of length 0", bare_file(1, 1, 4), "Smacker: palette chunk past the frame"},
        {"audio chunk without its length", bare_file(1, 2, 0), "Smacker: audio chunk past the frame"},
    };
    for (const auto& c : frames) {
        SCOPED_TRACE(c.name);
        auto bare = opened(c.bytes);
        ASSERT_TRUE(bare.ok()) << bare.error().message;
        EXPECT_EQ(bare.value().next().error().message, c.message);
    }
    Bytes long_palette = bare_file(1, 1, 4);
    // The frame's four bytes are the last of the file, and the first of them is the palette's
    // length in units of four bytes. A 2 claims 8 bytes where the frame has 4.
    long_palette[long_palette.size() - 4] = 2;
    EXPECT_EQ(opened(long_palette).value().next().error().message, "Smacker: palette chunk past the frame");
}

// Copies from the old palette stop after index 255, read or written; skips
// and colours place the entries.
TEST(Smacker, PaletteChunks) {
    SmackerClip clip;
    clip.width = 16;
    clip.height = 1;
    halvwrite::SmackerPalette first{};
    // Components have six bits, so they stay below 64. The pair differs for each index, entry 250
    // being (58, 62, 0), so an entry copied from the wrong place shows up.
    for (std::size_t i = 0; i < 256; ++i)
        first[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4), 0};
    std::vector<std::uint8_t> indices(16);
    // The picture uses indices 0 to 9 and 250 to 255, the two ends of the palette that the copies
    // touch.
    for (std::size_t i = 0; i < 16; ++i) indices[i] = static_cast<std::uint8_t>(i < 10 ? i : 240 + i);
    using Kind = SmackerPaletteOp::Kind;
    clip.frames = {
        {indices, first, {}, {}},
        {indices, std::nullopt, {{Kind::copy, 10, 250, {}}}, {}},
        {indices,
         std::nullopt,
         {{Kind::skip, 128, 0, {}}, {Kind::skip, 124, 0, {}}, {Kind::copy, 10, 0, {}}},
         {}},
        {indices, std::nullopt, {{Kind::skip, 2, 0, {}}, {Kind::colour, 1, 0, {63, 0, 31}}}, {}},
    };
    auto smacker = opened(halvwrite::smacker_file(clip));
    ASSERT_TRUE(smacker.ok()) << smacker.error().message;
    Smacker& s = smacker.value();
    // Carried from step to step like the reader's palette: entries that a chunk does not set must
    // keep their colour from the frame before.
    halvwrite::SmackerPalette expected = first;
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(s.next().ok());
        for (std::size_t i = 0; i < 256; ++i) {
            const std::array<std::uint8_t, 3> shown{tavro_test::smacker_widened(expected[i][0]),
                                                    tavro_test::smacker_widened(expected[i][1]),
                                                    tavro_test::smacker_widened(expected[i][2])};
            ASSERT_EQ(s.palette[i], shown) << "entry " << i;
        }
    };
    check("literal colours");
    for (std::size_t i = 0; i < 6; ++i) expected[i] = first[250 + i];
    check("a copy from 250 of 10 entries copies 6");
    // The two skips, 128 + 124, lead to entry 252, where four places are left. The source is the
    // palette after the previous step, so entry 252 now gets what was first[250].
    for (std::size_t i = 0; i < 4; ++i) expected[252 + i] = expected[i];
    check("a copy to 252 of 10 entries copies 4");
    expected[2] = {63, 0, 31};
    check("a skip and a colour");
}

}  // namespace
}  // namespace halvkit::video
