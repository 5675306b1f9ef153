/*
 * Checks the Bink reader on clips that the writer builds in memory, from header refusals and
 * accepted limits to pictures, colours, sound and reading from disk. Most tests turn a clip into
 * bytes, overwrite some of them or change the clip beforehand, and open the result. After opening,
 * next() decodes one frame and moves the position on, to_rgba() converts the picture just decoded,
 * and audio() collects a whole track regardless of that position. Expected pictures come from a
 * separate decoder in the test support, the oracle. The patched offsets hold for revision m:
 * tracks from byte 44, 12 bytes for each, then an index of 4 bytes a frame.
 */
#include "halvkit/video/bink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvkit/core/files.h"
#include "halvkit/video/bink/bink_audio.h"
#include "tests/support/bink_clips.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/bink_writer.h"

namespace halvkit::video::bink_reader_test {
namespace {

using core::ErrorKind;
using halvwrite::BinkClip;
using halvwrite::Bytes;
using tavro_test::BinkPick;
namespace oracle = tavro_test::bink_oracle;

// Overwrites four bytes in place, low byte first. The file does not grow, so `at + 4` must lie
// within it.
void put32(Bytes& file, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Three frames of 64 × 48 (a key frame of textured blocks, then moved and
// residual macroblocks) and a mono DCT track with a block in each frame.
BinkClip small_clip(char revision = 'm') {
    BinkClip clip = tavro_test::varied_bink_clip(revision, 64, 48, 0, 3, 21);
    halvwrite::BinkAudioTrack track;
    track.rate = 22050;
    track.dct = true;
    // Differs from the track's position in the file, which is 0, so that a reader mixing up the
    // two would show in RevisionsReadTheirHeaders.
    track.id = 7;
    BinkPick pick{4};
    // Must agree with the track's rate, its DCT flag and its single channel as well as with the
    // clip's revision, or the blocks would not fit the decoder that reads them.
    const tavro_test::Layout layout = tavro_test::layout_of({22050, 1, true, revision});
    for (std::size_t f = 0; f < clip.frames.size(); ++f) {
        halvwrite::BinkAudioPacket packet;
        packet.blocks.push_back(tavro_test::some_block(pick, layout));
        track.packets.push_back(halvwrite::bink_audio_packet(packet, true, revision == 'n'));
    }
    clip.tracks.push_back(std::move(track));
    return clip;
}

// A file that must not open, with the exact kind and message of the error expected for it.
struct Refusal {
    std::string what;
    Bytes file;
    ErrorKind kind;
    std::string message;
};

// The assertion leaves this function when a file opens after all, so the cases after it are not
// run; a wrong kind or message lets them go on.
void expect_refusals(const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const auto opened = Bink::open(c.file);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().kind, c.kind);
        EXPECT_EQ(opened.error().message, c.message);
    }
}

// Takes the file by value and returns the changed copy. The original stays whole for the next
// case, and calls can be nested to change two fields.
Bytes patched(Bytes file, std::size_t at, std::uint32_t v) {
    put32(file, at, v);
    return file;
}

// Each case spoils a file that is otherwise good, in the order of the header checks, so the
// message shows which check refused it.
TEST(Bink, HeaderChecksInOrder) {
    const Bytes good = halvwrite::bink_file(small_clip());
    Bytes bink1 = good;
    bink1[0] = 'B';
    bink1[1] = 'I';
    bink1[2] = 'K';
    Bytes unsigned_file = good;
    unsigned_file[1] = 'X';
    // Changes only the revision letter in byte 3. The rest keeps the form of revision m, which
    // does not matter as the letter itself is refused.
    const auto revision = [&good](char letter) {
        Bytes file = good;
        file[3] = static_cast<std::uint8_t>(letter);
        return file;
    };
    const ErrorKind damaged = ErrorKind::damaged;
    // With one track the index starts at 56, its entries for the three frames at 56, 60 and 64.
    // Setting the second to 56 puts frame 1 before frame 0, so frame 0 has no valid end. Setting
    // the third to 1 << 30 moves the end of frame 1 past the file. The error names the frame whose
    // end is wrong, not the entry that was changed.
    expect_refusals({
        {"empty", {}, damaged, "Bink: file too short"},
        {"43 bytes", Bytes(good.begin(), good.begin() + 43), damaged, "Bink: file too short"},
        {"Bink 1", bink1, damaged, "Bink: Bink 1 videos are not supported"},
        {"no signature", unsigned_file, damaged, "Bink: no KB2 signature"},
        {"width 0", patched(good, 20, 0), damaged, "Bink: implausible size or frame count"},
        {"width 4097", patched(good, 20, 4097), damaged, "Bink: implausible size or frame count"},
        {"height 4097", patched(good, 24, 4097), damaged, "Bink: implausible size or frame count"},
        {"no frames", patched(good, 8, 0), damaged, "Bink: implausible size or frame count"},
        {"1,000,001 frames", patched(good, 8, 1'000'001), damaged, "Bink: implausible size or frame count"},
        {"a frame each 2 seconds", patched(patched(good, 28, 1), 32, 2), damaged,
         "Bink: implausible frame rate"},
        {"dividend 0", patched(good, 28, 0), damaged, "Bink: implausible frame rate"},
        {"divider 0", patched(good, 32, 0), damaged, "Bink: implausible frame rate"},
        {"2 million frames a second", patched(good, 28, 2'000'000), damaged, "Bink: implausible frame rate"},
        {"revision f", revision('f'), damaged, "Bink: revision f is not supported (only g to n)"},
        {"revision o", revision('o'), damaged, "Bink: revision o is not supported (only g to n)"},
        {"257 tracks", patched(good, 40, 257), damaged, "Bink: implausible number of audio tracks"},
        {"a cut index", Bytes(good.begin(), good.begin() + 44 + 12 + 8), damaged,
         "Bink: file too short for its frame index"},
        {"a track of rate 0", patched(good, 44 + 4, 0), damaged, "Bink: audio track 0 has no rate"},
        {"frames out of order", patched(good, 44 + 12 + 4, 44 + 12), damaged,
         "Bink: damaged frame index at frame 0"},
        {"an offset past the end", patched(good, 44 + 12 + 8, 1u << 30), damaged,
         "Bink: damaged frame index at frame 1"},
    });
}

// A file of `frames` empty frames of 4 bytes and no tracks, made by hand.
Bytes bare_file(std::uint32_t frames, std::uint32_t width = 32, std::uint32_t height = 32) {
    // Made at its full size at once (the index, then a word a frame): g++
    // -O3 reports a false overflow when it grows by a resize.
    const std::size_t index_end = 44 + 4 * std::size_t{frames};
    // For one frame the index ends at 48 and the file at 52: the frame starts at 48, takes 4
    // bytes, and the stored size is 44.
    Bytes file(index_end + 4 * std::size_t{frames}, 0);
    file[0] = 'K';
    file[1] = 'B';
    file[2] = '2';
    file[3] = 'm';
    put32(file, 8, frames);
    put32(file, 20, width);
    put32(file, 24, height);
    put32(file, 28, 30);
    put32(file, 32, 1);
    // Every offset is a multiple of 4, so the lowest bit of each entry, which is the key mark,
    // stays clear.
    for (std::uint32_t i = 0; i < frames; ++i)
        put32(file, 44 + 4 * std::size_t{i}, static_cast<std::uint32_t>(index_end + 4 * std::size_t{i}));
    // The stored size leaves out the first 8 bytes of the file, which are the signature and this
    // field.
    put32(file, 4, static_cast<std::uint32_t>(file.size() - 8));
    return file;
}

// The counterpart of the refusals above: the last accepted value of several limits, where one step
// further fails.
TEST(Bink, LimitsThatAreAccepted) {
    const auto a_million = Bink::open(bare_file(1'000'000));
    ASSERT_TRUE(a_million.ok()) << a_million.error().message;
    EXPECT_EQ(a_million.value().frame_count, 1'000'000u);
    // The index has no closing entry, so the last frame's size is worked out from the end of the
    // file.
    EXPECT_EQ(a_million.value().frame_sizes.back(), 4u);
    const auto largest = Bink::open(bare_file(1, 4096, 4096));
    ASSERT_TRUE(largest.ok()) << largest.error().message;
    // The decoder and its planes exist as soon as the file is open, before the first next().
    EXPECT_EQ(largest.value().video->current[0].stride, 4096 + 32);
    // 256 tracks pass the check on their number, which refuses 257. The file of 52 bytes then has
    // no room for their tables, so a later check gives a different message.
    const auto tracks = Bink::open(patched(bare_file(1), 40, 256));
    ASSERT_FALSE(tracks.ok());
    EXPECT_EQ(tracks.error().message, "Bink: file too short for its frame index");
    const BinkClip clip = small_clip();
    const auto thirty = Bink::open(halvwrite::bink_file(clip));
    ASSERT_TRUE(thirty.ok()) << thirty.error().message;
    EXPECT_EQ(thirty.value().rate_dividend, 30u);
    EXPECT_EQ(thirty.value().rate_divider, 1u);
    // One frame a second is the slowest rate.
    EXPECT_TRUE(Bink::open(patched(halvwrite::bink_file(clip), 28, 1)).ok());
}

// Revisions g to m have a header of 44 bytes, i, j, k and n one of 48; each
// reads its tracks, index and frames.
TEST(Bink, RevisionsReadTheirHeaders) {
    for (const char revision : {'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'}) {
        SCOPED_TRACE(revision);
        // The clip is built anew for each letter because the audio packets depend on the revision
        // as well as the header does.
        const BinkClip clip = small_clip(revision);
        auto opened = Bink::open(halvwrite::bink_file(clip));
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        Bink& bink = opened.value();
        EXPECT_EQ(bink.revision, revision);
        ASSERT_EQ(bink.tracks.size(), 1u);
        EXPECT_EQ(bink.tracks[0].rate, 22050u);
        EXPECT_TRUE(bink.tracks[0].dct);
        EXPECT_FALSE(bink.tracks[0].stereo);
        EXPECT_EQ(bink.tracks[0].id, 7u);
        // Decoding every frame shows that the index was found at the right place; a header read at
        // the wrong length would give wrong offsets.
        for (std::size_t f = 0; f < clip.frames.size(); ++f) {
            const auto next = bink.next();
            ASSERT_TRUE(next.ok()) << next.error().message;
        }
    }
}

TEST(Bink, TheLastFrameEndsAtTheSmallerSize) {
    const Bytes file = bare_file(1);
    // The file has 52 bytes and its frame starts at 48. A stored 44 + 100 would end at 152, so the
    // file's end wins and the frame has 4 bytes. A stored 42 ends at 50 and leaves 2. A stored 40
    // ends at 48, where the frame starts, and an empty frame is refused.
    const std::uint32_t stored = static_cast<std::uint32_t>(file.size() - 8);
    // Stored larger than the file: the file's end.
    EXPECT_EQ(Bink::open(patched(file, 4, stored + 100)).value().frame_sizes[0], 4u);
    // Stored smaller: its end.
    EXPECT_EQ(Bink::open(patched(file, 4, stored - 2)).value().frame_sizes[0], 2u);
    const auto none = Bink::open(patched(file, 4, stored - 4));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, "Bink: damaged frame index at frame 0");
}

TEST(Bink, FramesDecodeToTheirPictures) {
    const BinkClip clip = small_clip();
    // Frame 0 without its key mark in the index.
    Bytes file = halvwrite::bink_file(clip);
    // Byte 56 is the low byte of the first index entry, and its lowest bit is the key mark. The
    // first frame has to count as a key frame even without it, as no earlier picture exists to
    // build on.
    file[44 + 12] &= 0xFE;
    auto opened = Bink::open(file);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Bink& bink = opened.value();
    EXPECT_TRUE(bink.key_frames[0]);
    // The oracle decodes the clip itself, not the file, so an error in reading the file cannot
    // reach both sides of the comparison.
    const std::vector<oracle::Picture> pictures = oracle::decode_clip(clip);
    std::vector<std::uint8_t> rgba;
    // The second round starts from rewind() with the last picture of the first still decoded, and
    // must give the same frames again.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t f = 0; f < clip.frames.size(); ++f) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", frame " << f);
            const auto next = bink.next();
            ASSERT_TRUE(next.ok()) << next.error().message;
            EXPECT_EQ(bink.position, f + 1);
            bink.to_rgba(rgba);
            ASSERT_EQ(rgba, oracle::rgba(clip, pictures[f]));
        }
        // Reading past the end is a caller's error, hence `invalid` and not `damaged`, and it
        // leaves the position at 3.
        const auto past = bink.next();
        ASSERT_FALSE(past.ok());
        EXPECT_EQ(past.error().kind, ErrorKind::invalid);
        EXPECT_EQ(past.error().message, "Bink: no more frames");
        EXPECT_EQ(bink.position, 3u);
        bink.rewind();
        EXPECT_EQ(bink.position, 0u);
    }
}

// Luma 16 with neutral chroma is black, 235 white; an odd width converts
// its last pixel alone.
TEST(Bink, ColoursOfFlatPictures) {
    // Grey shows the scaling: luma 128 gives (128 - 16) * 255 / 219, about 130.4, so 130 in all
    // three colours. The last three rows are close to pure red, green and blue, and a swap of U
    // and V or of two colour bytes would change them.
    const struct {
        std::int32_t y;
        std::int32_t u;
        std::int32_t v;
        std::array<std::uint8_t, 4> rgba;
    } cases[] = {
        {16, 128, 128, {0, 0, 0, 255}},        {235, 128, 128, {255, 255, 255, 255}},
        {128, 128, 128, {130, 130, 130, 255}}, {81, 90, 240, {254, 0, 0, 255}},
        {145, 54, 34, {0, 255, 1, 255}},       {41, 240, 110, {0, 0, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Y " << c.y << " U " << c.u << " V " << c.v);
        BinkClip clip;
        // Neither side is a multiple of 16, so macroblocks reach past the right and bottom edges
        // and the conversion has to crop them. The size must be set before key_picture is given
        // the clip.
        clip.width = 37;
        clip.height = 20;
        halvwrite::BinkFrame frame;
        frame.key = true;
        frame.picture = tavro_test::key_picture(clip, [&](std::uint32_t, std::uint32_t) {
            // flat_macroblock takes levels times 8, so luma 16 goes in as 128.
            return tavro_test::flat_macroblock(8 * c.y, 8 * c.u, 8 * c.v);
        });
        clip.frames.push_back(frame);
        Bink bink = Bink::open(halvwrite::bink_file(clip)).value();
        ASSERT_TRUE(bink.next().ok());
        std::vector<std::uint8_t> rgba;
        bink.to_rgba(rgba);
        ASSERT_EQ(rgba.size(), 37u * 20 * 4);
        // The oracle is checked along with the reader. The fixed colours below then catch an error
        // that both would share.
        EXPECT_EQ(rgba, oracle::rgba(clip, oracle::decode_clip(clip)[0]));
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            ASSERT_EQ((std::array<std::uint8_t, 4>{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]}), c.rgba)
                << i / 4;
        }
    }
}

TEST(Bink, FrameFailuresNameTheFrame) {
    BinkClip clip = small_clip();
    // Frame 1's packet takes the whole frame.
    clip.frames[1].video = Bytes{};
    // Frame 1 now holds a 4-byte packet length and 8 bytes of packet, 12 in all, which leaves
    // nothing for the picture.
    clip.tracks[0].packets[1] = Bytes(8, 0);
    Bink bink = Bink::open(halvwrite::bink_file(clip)).value();
    EXPECT_EQ(bink.frame_sizes[1], 12u);
    ASSERT_TRUE(bink.next().ok());
    const auto empty = bink.next();
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().kind, ErrorKind::damaged);
    EXPECT_EQ(empty.error().message, "Bink 2: frame too short (frame 1)");
    // A frame that fails does not move the position: it still points at frame 1.
    EXPECT_EQ(bink.position, 1u);

    // A packet claiming more than the frame holds.
    Bytes file = halvwrite::bink_file(small_clip());
    // The untouched file is opened first only to learn where frame 0 starts and how long it is.
    Bink whole = Bink::open(file).value();
    // A frame starts with its packet's length. The whole frame's size is 4 bytes too much there,
    // since the length field itself takes 4 of them.
    put32(file, static_cast<std::size_t>(whole.frame_offsets[0]), whole.frame_sizes[0]);
    Bink past = Bink::open(file).value();
    const auto walked = past.next();
    ASSERT_FALSE(walked.ok());
    EXPECT_EQ(walked.error().message, "Bink: audio packet past the frame");
    // audio() walks the frames on its own, so it meets the same bad length and must report it too,
    // although next() has already failed.
    const auto sound = past.audio(0);
    ASSERT_FALSE(sound.ok());
    EXPECT_EQ(sound.error().message, "Bink: audio packet past the frame");
}

TEST(Bink, AudioTracks) {
    BinkClip clip = small_clip();
    // A const reader is enough for audio(), which therefore cannot disturb the frame position.
    const Bink bink = Bink::open(halvwrite::bink_file(clip)).value();
    const auto sound = bink.audio(0);
    ASSERT_TRUE(sound.ok()) << sound.error().message;
    EXPECT_EQ(sound.value().rate, 22050u);
    EXPECT_EQ(sound.value().channels, 1u);
    EXPECT_EQ(sound.value().samples.size(), 3 * 960u);
    // One decoder fed with the packets in file order must give the very samples that audio()
    // collects.
    bink::BinkAudio direct(22050, 1, true, 'm');
    std::vector<std::int16_t> samples;
    for (const Bytes& packet : clip.tracks[0].packets) ASSERT_TRUE(direct.decode(packet, samples).ok());
    EXPECT_EQ(sound.value().samples, samples);

    // A track number the file does not have is not an error here: the result has no samples but
    // still a rate and a channel count.
    const auto none = bink.audio(1);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value().rate, 22050u);
    EXPECT_EQ(none.value().channels, 1u);
    EXPECT_TRUE(none.value().samples.empty());

    // A packet cut short keeps the blocks before it; the next decodes on.
    BinkPick pick{8};
    const tavro_test::Layout layout = tavro_test::layout_of({22050, 1, true, 'm'});
    halvwrite::BinkAudioPacket cut{{tavro_test::some_block(pick, layout)}, 0, {}};
    // The size of the packet with one block has to be taken before the second is added; four bytes
    // more then end the packet inside that second block.
    const std::size_t one = halvwrite::bink_audio_packet(cut, true, false).size();
    cut.blocks.push_back(tavro_test::some_block(pick, layout));
    cut.cut = one + 4;
    clip.tracks[0].packets[1] = halvwrite::bink_audio_packet(cut, true, false);
    const auto kept = Bink::open(halvwrite::bink_file(clip)).value().audio(0);
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    // The cut packet still gives its first block, so with one block from each of the other two
    // packets the total is unchanged. The cut is no error for audio().
    EXPECT_EQ(kept.value().samples.size(), 3 * 960u);
}

// Three frames at 30 a second last 99 ms (in whole milliseconds): with the
// second of slack the track may hold 24,232 samples at 22050 Hz.
TEST(Bink, SoundLongerThanTheVideoFails) {
    BinkClip clip = small_clip();
    const tavro_test::Layout layout = tavro_test::layout_of({22050, 1, true, 'm'});
    BinkPick pick{6};
    halvwrite::BinkAudioPacket packet;
    // These 23 blocks and one in each of the other two packets make 25 * 960 = 24,000 samples,
    // which is within 24,232. One block more makes 24,960, which is not.
    for (int b = 0; b < 23; ++b) packet.blocks.push_back(tavro_test::some_block(pick, layout));
    clip.tracks[0].packets[1] = halvwrite::bink_audio_packet(packet, true, false);
    EXPECT_TRUE(Bink::open(halvwrite::bink_file(clip)).value().audio(0).ok());
    packet.blocks.push_back(tavro_test::some_block(pick, layout));
    clip.tracks[0].packets[1] = halvwrite::bink_audio_packet(packet, true, false);
    const auto longer = Bink::open(halvwrite::bink_file(clip)).value().audio(0);
    ASSERT_FALSE(longer.ok());
    EXPECT_EQ(longer.error().kind, ErrorKind::damaged);
    EXPECT_EQ(longer.error().message, "Bink: more sound than the video lasts");
}

TEST(Bink, FileAndMemoryAgree) {
    // Declared before the readers and so destroyed after them; the folder has to last as long as
    // they read from it.
    const tavro_test::TempFolder folder("bink_file");
    const BinkClip clip = small_clip();
    const Bytes bytes = halvwrite::bink_file(clip);
    const auto path = folder.path / "12.bk2";
    ASSERT_TRUE(core::write_file(path, bytes).ok());
    auto from_file = Bink::open_file(path);
    ASSERT_TRUE(from_file.ok()) << from_file.error().message;
    Bink memory = Bink::open(bytes).value();
    Bink& file = from_file.value();
    // A reader opened from a path holds no copy of the file, so its frames and sound are fetched
    // from disk when they are asked for.
    EXPECT_TRUE(file.data.empty());
    EXPECT_EQ(file.frame_offsets, memory.frame_offsets);
    EXPECT_EQ(file.frame_sizes, memory.frame_sizes);
    EXPECT_EQ(file.key_frames, memory.key_frames);
    // The sound is read before any frame, and the loop below then shows that this did not upset
    // the reading of pictures.
    EXPECT_EQ(file.audio(0).value().samples, memory.audio(0).value().samples);
    std::vector<std::uint8_t> a;
    std::vector<std::uint8_t> b;
    for (std::size_t f = 0; f < clip.frames.size(); ++f) {
        ASSERT_TRUE(file.next().ok());
        ASSERT_TRUE(memory.next().ok());
        file.to_rgba(a);
        memory.to_rgba(b);
        ASSERT_EQ(a, b);
    }

    const auto missing = Bink::open_file(folder.path / "13.bk2");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, ErrorKind::not_found);
    // The message gives the file's name without its folder.
    EXPECT_EQ(missing.error().message, "Bink: cannot open 13.bk2");
    const auto short_path = folder.path / "short.bk2";
    ASSERT_TRUE(core::write_file(short_path, Bytes(bytes.begin(), bytes.begin() + 43)).ok());
    EXPECT_EQ(Bink::open_file(short_path).error().message, "Bink: file too short");
    // The index is read from the file: a file cut inside it says so.
    ASSERT_TRUE(core::write_file(short_path, Bytes(bytes.begin(), bytes.begin() + 60)).ok());
    // The index starts at byte 56, so 60 bytes hold the first of its three entries and no more.
    EXPECT_EQ(Bink::open_file(short_path).error().message, "Bink: file too short for its frame index");
}

}  // namespace
}  // namespace halvkit::video::bink_reader_test
