/*
 * Checks decode_sound, which tells WAV, FLAC and Ogg Vorbis apart by their first bytes and gives
 * back 16-bit samples in one or two channels, or an error with a kind and a text. The input is
 * made in memory by the writer tools and then cut, broken or given false header values. Lossless
 * formats are compared sample by sample, Vorbis by frequency, level and length, since its samples
 * do not come back exactly. The 4-bit music decoder is also called directly and held against a
 * second, plainly written form of its rule.
 */
#include "halvkit/audio/sound_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "halvkit/audio/music4_tables.h"
#include "tools/halvwrite/wave_writer.h"
#include "tools/mediawrite/media_writer.h"

namespace halvkit::audio {
namespace {

using core::ErrorKind;
using halvwrite::Bytes;
using halvwrite::riff_wave;
using halvwrite::wave_data_chunk;
using halvwrite::wave_format_chunk;
using halvwrite::WaveChunk;

Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Without pad, a chunk of odd length is written with no filler byte behind it, which a well-formed
// RIFF file would have. The empty optional leaves the declared length at the true one.
WaveChunk chunk(std::string id, Bytes data, bool pad = true) {
    return WaveChunk{std::move(id), std::move(data), std::nullopt, pad};
}

// The level is the amplitude as a part of full scale, so 0.5 swings between -0.5 and 0.5.
std::vector<float> sine(double hz, std::uint32_t rate, std::size_t frames, double level) {
    std::vector<float> v(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        v[i] =
            static_cast<float>(level * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    }
    return v;
}

// Channel c of an interleaved signal.
std::vector<double> channel(const Pcm& pcm, unsigned c) {
    // Starting at c and stepping by the number of channels picks out one side; in stereo, channel
    // 1 is samples 1, 3, 5 and so on.
    std::vector<double> v;
    for (std::size_t i = c; i < pcm.samples.size(); i += pcm.channels) v.push_back(pcm.samples[i]);
    return v;
}

// The first values, up to from, are left out so that the start of a decoded sound does not weigh
// on the level. The signal has to be longer than from, or the division is by zero.
double rms(const std::vector<double>& v, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < v.size(); ++i) sum += v[i] * v[i];
    return std::sqrt(sum / static_cast<double>(v.size() - from));
}

// The tone's frequency by its upward zero crossings.
double frequency(const std::vector<double>& v, std::uint32_t rate, std::size_t from) {
    // The periods are counted between the first and the last crossing, so n crossings make n - 1
    // periods. Crossings at 100, 200 and 300 at 22050 Hz give 2 × 22050 / 200 = 220.5 Hz. Fewer
    // than two crossings hold no full period and give 0.
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t count = 0;
    for (std::size_t i = from + 1; i < v.size(); ++i) {
        if (v[i - 1] < 0 && v[i] >= 0) {
            if (count == 0) first = i;
            last = i;
            ++count;
        }
    }
    if (count < 2) return 0;
    return static_cast<double>(count - 1) * rate / static_cast<double>(last - first);
}

// --- WAVE ---------------------------------------------------------------

struct WaveCase {
    const char* what;
    Bytes bytes;
    bool ok;
    // The kind and the text are compared only when ok is false. Cases that decode still have to
    // name them, because the fields are filled in by position.
    ErrorKind kind = ErrorKind::damaged;
    std::string message;
    std::vector<std::int16_t> samples = {};
    // Most of the cases that decode are mono at 8000 Hz, so only the others name these two.
    std::uint8_t channels = 1;
    std::uint32_t rate = 8000;
};

Bytes bytes16(std::initializer_list<std::int16_t> v) {
    return halvwrite::pcm16_bytes(std::vector<std::int16_t>(v));
}

// The cases run from data that is no sound at all, over files with missing or unsupported parts,
// to files that decode although their chunks are odd, cut short or repeated. The arguments of
// wave_format_chunk are the encoding tag, the channels, the rate and the bits per sample.
std::vector<WaveCase> wave_cases() {
    const WaveChunk mono16 = wave_format_chunk(1, 1, 8000, 16);
    const WaveChunk mono8 = wave_format_chunk(1, 1, 8000, 8);
    const WaveChunk stereo16 = wave_format_chunk(1, 2, 8000, 16);
    std::vector<WaveCase> cases;
    // Three bytes are too few for any of the magic words, so the answer is the same as for plain
    // text or an empty file.
    cases.push_back({"three bytes", text_bytes("Ogg"), false, ErrorKind::unsupported,
                     "not a sound file (WAV, Ogg Vorbis or FLAC)"});
    cases.push_back({"no magic", text_bytes("hello, world"), false, ErrorKind::unsupported,
                     "not a sound file (WAV, Ogg Vorbis or FLAC)"});
    cases.push_back(
        {"nothing", {}, false, ErrorKind::unsupported, "not a sound file (WAV, Ogg Vorbis or FLAC)"});
    cases.push_back(
        {"RIFF too short", text_bytes("RIFF\4\0\0\0WAV"), false, ErrorKind::damaged, "not a RIFF WAVE file"});
    cases.push_back({"RIFF of another kind", text_bytes("RIFF\4\0\0\0AVI "), false, ErrorKind::damaged,
                     "not a RIFF WAVE file"});
    cases.push_back(
        {"no chunks", riff_wave({}), false, ErrorKind::damaged, "WAVE without fmt or data chunk"});
    cases.push_back(
        {"no data", riff_wave({mono16}), false, ErrorKind::damaged, "WAVE without fmt or data chunk"});
    cases.push_back({"no fmt", riff_wave({wave_data_chunk(bytes16({1, 2}))}), false, ErrorKind::damaged,
                     "WAVE without fmt or data chunk"});
    {
        // A fmt chunk needs 16 bytes. One that is a byte short is treated as if it were not there,
        // which is why the text is that of a missing chunk.
        WaveChunk short_format = mono16;
        short_format.data.resize(15);
        cases.push_back({"fmt of 15 bytes", riff_wave({short_format, wave_data_chunk(bytes16({1}))}), false,
                         ErrorKind::damaged, "WAVE without fmt or data chunk"});
    }
    cases.push_back({"three channels",
                     riff_wave({wave_format_chunk(1, 3, 8000, 16), wave_data_chunk(bytes16({1}))}), false,
                     ErrorKind::unsupported, "WAVE: unsupported channels or rate"});
    cases.push_back({"no channels",
                     riff_wave({wave_format_chunk(1, 0, 8000, 16), wave_data_chunk(bytes16({1}))}), false,
                     ErrorKind::unsupported, "WAVE: unsupported channels or rate"});
    cases.push_back({"0 Hz", riff_wave({wave_format_chunk(1, 1, 0, 16), wave_data_chunk(bytes16({1}))}),
                     false, ErrorKind::unsupported, "WAVE: unsupported channels or rate"});
    // An unknown encoding is reported with its tag and its bits, while tag 1 with an unusual width
    // is reported by the width alone.
    cases.push_back({"tag 17", riff_wave({wave_format_chunk(17, 1, 8000, 4), wave_data_chunk({0x12})}), false,
                     ErrorKind::unsupported, "WAVE: encoding 17, 4 bit"});
    // Four bits with tag 1 are accepted in stereo, as the 4-bit music further down; in mono they
    // are refused.
    cases.push_back({"4-bit mono", riff_wave({wave_format_chunk(1, 1, 8000, 4), wave_data_chunk({0x12})}),
                     false, ErrorKind::unsupported, "WAVE: 4-bit PCM"});
    cases.push_back({"24-bit",
                     riff_wave({wave_format_chunk(1, 2, 8000, 24), wave_data_chunk({1, 2, 3, 4, 5, 6})}),
                     false, ErrorKind::unsupported, "WAVE: 24-bit PCM"});

    cases.push_back({"16-bit mono",
                     riff_wave({mono16, wave_data_chunk(bytes16({-32768, 0, 32767, -2}))}),
                     true,
                     ErrorKind::damaged,
                     "",
                     {-32768, 0, 32767, -2}});
    // Eight-bit samples are unsigned with their middle at 128: 192 becomes (192 - 128) × 256 =
    // 16384, and 255 becomes 32512, so the top of the 16-bit range is not quite reached.
    cases.push_back({"8-bit",
                     riff_wave({mono8, wave_data_chunk({0, 128, 192, 255})}),
                     true,
                     ErrorKind::damaged,
                     "",
                     {-32768, 0, 16384, 32512}});
    {
        // A stereo frame of 16 bits takes 4 bytes, so 7 bytes hold one frame and three bytes that
        // are dropped.
        WaveCase c{"stereo 7 data bytes", riff_wave({stereo16, wave_data_chunk({1, 0, 2, 0, 3, 0, 4})}), true,
                   ErrorKind::damaged, ""};
        c.samples = {1, 2};
        c.channels = 2;
        cases.push_back(c);
        // Six bytes hold a third whole sample, but it has no partner on the right. It is dropped
        // as well, so that the samples stay a multiple of the channels.
        WaveCase d{"stereo 6 data bytes", riff_wave({stereo16, wave_data_chunk({1, 0, 2, 0, 3, 0})}), true,
                   ErrorKind::damaged, ""};
        d.samples = {1, 2};
        d.channels = 2;
        cases.push_back(d);
    }
    {
        WaveChunk data = wave_data_chunk(bytes16({5, 6, 7}));
        // The chunk claims 1000 bytes and the file ends after 6. The decoder keeps what is there
        // instead of refusing the file.
        data.declared = 1000;
        cases.push_back(
            {"data beyond the end", riff_wave({mono16, data}), true, ErrorKind::damaged, "", {5, 6, 7}});
    }
    {
        // Odd data as the last chunk, without its pad byte: the three bytes
        // give one sample, and the walk ends there.
        WaveChunk data = chunk("data", {9, 0, 1}, false);
        // In 8 bits each of the three bytes is a sample of its own, and the missing pad byte does
        // no harm because no chunk follows.
        cases.push_back({"odd data at the end",
                         riff_wave({mono8, data}),
                         true,
                         ErrorKind::damaged,
                         "",
                         {(9 - 128) * 256, -32768, (1 - 128) * 256}});
        // The same three bytes in 16 bits: 9 and 0 make the sample 9, and the last byte is half a
        // sample and falls away.
        Bytes file = riff_wave({mono16, chunk("data", {9, 0, 1}, false)});
        cases.push_back({"odd 16-bit data at the end", file, true, ErrorKind::damaged, "", {9}});
    }
    // Unknown chunks before, between and behind the needed ones are stepped over. Their lengths of
    // 3, 1 and 5 are odd, so the walk has to count a pad byte after each to land on the next
    // header.
    cases.push_back({"odd chunks padded, extra chunks around",
                     riff_wave({chunk("LIST", {1, 2, 3}), mono16, chunk("junk", {7}),
                                wave_data_chunk(bytes16({4, 5})), chunk("cue ", {1, 2, 3, 4, 5})}),
                     true,
                     ErrorKind::damaged,
                     "",
                     {4, 5}});
    // Without its pad byte an odd chunk puts the walk one byte off, and the
    // data chunk behind it is not found.
    cases.push_back({"odd chunk without its pad",
                     riff_wave({mono16, chunk("junk", {7}, false), wave_data_chunk(bytes16({4}))}), false,
                     ErrorKind::damaged, "WAVE without fmt or data chunk"});
    // The last fmt and the last data chunk win. Both the rate and the samples come from the second
    // pair, and nothing of the 8-bit data is left.
    cases.push_back({"second fmt and data replace the first",
                     riff_wave({mono8, wave_data_chunk({1, 2, 3}), wave_format_chunk(1, 1, 11025, 16),
                                wave_data_chunk(bytes16({-7, 7}))}),
                     true,
                     ErrorKind::damaged,
                     "",
                     {-7, 7},
                     1,
                     11025});
    return cases;
}

TEST(DecodeSound, WaveFilesByTheirChunks) {
    for (const WaveCase& c : wave_cases()) {
        SCOPED_TRACE(c.what);
        auto pcm = decode_sound(c.bytes);
        // A result without a value may not be read, so the test has to stop here if success and
        // expectation differ.
        ASSERT_EQ(pcm.ok(), c.ok) << (pcm.ok() ? "decoded" : pcm.error().message);
        if (!c.ok) {
            EXPECT_EQ(pcm.error().kind, c.kind);
            EXPECT_EQ(pcm.error().message, c.message);
            continue;
        }
        EXPECT_EQ(pcm.value().samples, c.samples);
        EXPECT_EQ(pcm.value().channels, c.channels);
        EXPECT_EQ(pcm.value().rate, c.rate);
    }
}

// A file cut anywhere either fails or gives the beginning of the full sound in whole frames.
TEST(DecodeSound, TruncatedWaveKeepsTheBytesPresent) {
    const std::vector<std::int16_t> tone = halvwrite::tone16(440, 22050, 2, 500, 0.5);
    const Bytes full = halvwrite::wave_pcm16(22050, 2, tone);
    // Seven shares no factor with the 4 bytes of a stereo frame, so the cuts fall on every place
    // within a frame in turn.
    for (std::size_t size = 0; size < full.size(); size += 7) {
        SCOPED_TRACE(size);
        // A copy of exactly that size, so that the sanitizer sees a read past it.
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        auto pcm = decode_sound(cut);
        // Cuts before the data chunk can be found have nothing to decode, and failing is a proper
        // answer there.
        if (!pcm.ok()) continue;
        const std::vector<std::int16_t>& got = pcm.value().samples;
        ASSERT_LE(got.size(), tone.size());
        EXPECT_EQ(got.size() % 2, 0u);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), tone.begin()));
    }
}

// --- 4-bit music -------------------------------------------------------

TEST(DecodeMusic4, StepTableIsThePublishedOne) {
    // The index runs from 0 to 88, so the table needs exactly 89 steps. The rule by hand below
    // reads the same table, and only this test would notice a wrong entry among those it lists.
    EXPECT_EQ(kMusic4Steps.size(), 89u);
    const std::int32_t first[] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19};
    EXPECT_TRUE(std::equal(std::begin(first), std::end(first), kMusic4Steps.begin()));
    EXPECT_EQ(kMusic4Steps[88], 32767);
    EXPECT_TRUE(std::is_sorted(kMusic4Steps.begin(), kMusic4Steps.end()));
}

// The format given is stereo with 4 bits. Each byte then holds one frame, the left side in the
// high half and the right side in the low half.
std::vector<std::int16_t> music4(const std::vector<std::uint8_t>& codes) {
    return decode_music4(Format{1, 2, 22050, 1, 4}, codes).samples;
}

TEST(DecodeMusic4, NibblesByTheDifferenceRule) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> codes;
        std::vector<std::int16_t> samples;
    };
    // The index moves only after a code has been used, so each first code works with step 7 and
    // the change is heard from the next one on. In the fourth case the right side goes down to -12
    // and stays there on code 0, while the left climbs on from 12 to 40.
    const Case cases[] = {
        // The index falls below 0 and stays there.
        {"0x00", {0x00, 0x11}, {0, 0, 1, 1}},
        // Step 7: (28 + 14 + 7) >> 2 = 12, index 8 (step 16): (64 + 32 + 16) >> 2 = 28.
        {"0x77 twice", {0x77, 0x77}, {12, 12, 40, 40}},
        {"0xF0", {0xF0}, {-12, 0}},
        // Each channel keeps its own predictor and index.
        {"left up, right down", {0x7F, 0x70}, {12, -12, 40, -12}},
        // Bit 2 alone: step 7 × 4 >> 2 = 7, then index 2 (step 9): 9.
        {"0x44", {0x44, 0x44}, {7, 7, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(music4(c.codes), c.samples);
    }
}

// The rule nibble by nibble as written: the published step table, the
// difference of bits 2, 1 and 0 shifted once at the end, bit 3 its sign, the
// predictor and the index clamped.
std::vector<std::int16_t> music4_by_the_rule(const std::vector<std::uint8_t>& codes) {
    // Predictor and index are kept for each side and start at 0; they run through all the bytes
    // without a reset.
    std::int32_t predictor[2] = {0, 0};
    std::int32_t index[2] = {0, 0};
    std::vector<std::int16_t> out;
    for (const std::uint8_t byte : codes) {
        for (int side = 0; side < 2; ++side) {
            const unsigned n = side == 0 ? byte >> 4 : byte & 15u;
            const std::int32_t step = kMusic4Steps[static_cast<std::size_t>(index[side])];
            std::int32_t diff = 0;
            if (n & 4) diff += 4 * step;
            if (n & 2) diff += 2 * step;
            if (n & 1) diff += step;
            // The sum is shifted once and not part by part: at step 7 with all three bits, 49 >> 2
            // is 12, whereas 7 + 3 + 1 would be 11. Such a difference would add up over the sound,
            // since each sample builds on the one before.
            diff >>= 2;
            predictor[side] += (n & 8) ? -diff : diff;
            // The predictor is clamped before it is stored and carried on, so a later code starts
            // from the limit and not from a value beyond it.
            predictor[side] = std::clamp(predictor[side], -32768, 32767);
            out.push_back(static_cast<std::int16_t>(predictor[side]));
            // Codes whose lower bits are 0 to 3 move the index down by one; 4, 5, 6 and 7 move it
            // up by 2, 4, 6 and 8. The sign bit has no part in this.
            index[side] += (n & 7) < 4 ? -1 : 2 * static_cast<std::int32_t>((n & 7) - 3);
            index[side] = std::clamp(index[side], 0, 88);
        }
    }
    return out;
}

// The decoder is compared with the plain rule above on a long mixed input that is the same on
// every run.
TEST(DecodeMusic4, EveryByteByTheRule) {
    std::mt19937 random(1719);
    std::vector<std::uint8_t> codes;
    // Runs of large codes drive both predictors into their limits.
    for (int run = 0; run < 200; ++run) {
        const std::uint8_t pick = static_cast<std::uint8_t>(random());
        const std::size_t length = random() % 40;
        for (std::size_t i = 0; i < length; ++i) {
            // Every third run repeats one byte. Of the others, the odd ones are masked with 0x77,
            // which clears both sign bits so that both sides only climb, and the even ones use any
            // byte.
            codes.push_back(run % 3 == 0 ? pick
                                         : static_cast<std::uint8_t>(random() & (run % 2 ? 0x77 : 0xFF)));
        }
    }
    EXPECT_EQ(music4(codes), music4_by_the_rule(codes));
    EXPECT_TRUE(music4({}).empty());
}

TEST(DecodeMusic4, PredictorSaturatesAtTheTop) {
    // 0x77 climbs by ever larger steps; once at 32767 (from about 32700 on)
    // a large positive difference keeps it there.
    std::vector<std::uint8_t> codes(40, 0x77);
    const Pcm pcm = decode_music4(Format{1, 2, 22050, 1, 4}, codes);
    // The size stands for not found, so the check after the loop fails if the limit is never
    // reached.
    std::size_t top = pcm.samples.size();
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
        if (pcm.samples[i] == 32767) {
            top = i;
            break;
        }
    }
    ASSERT_LT(top, pcm.samples.size());
    for (std::size_t i = top; i < pcm.samples.size(); ++i) EXPECT_EQ(pcm.samples[i], 32767) << i;
    // And at the bottom.
    std::vector<std::uint8_t> down(40, 0xFF);
    // 0xFF is the same code with the sign bit set on both sides, so the predictor goes down just
    // as fast.
    const Pcm low = decode_music4(Format{1, 2, 22050, 1, 4}, down);
    EXPECT_EQ(low.samples.back(), -32768);
}

// The file goes through decode_sound this time, so the choice of the music decoder is tested along
// with the decoding.
TEST(DecodeMusic4, FileDeclaringPlainPcmDecodesAsMusic) {
    // The two sides carry different tones, 220 and 330 Hz, so that swapped or mixed sides would be
    // noticed.
    const std::vector<std::int16_t> stereo = [] {
        const auto left = halvwrite::tone16(220, 22050, 1, 4410, 0.5);
        const auto right = halvwrite::tone16(330, 22050, 1, 4410, 0.5);
        std::vector<std::int16_t> v;
        for (std::size_t i = 0; i < left.size(); ++i) {
            v.push_back(left[i]);
            v.push_back(right[i]);
        }
        return v;
    }();
    auto pcm = decode_sound(halvwrite::wave_music4(22050, stereo));
    ASSERT_TRUE(pcm.ok()) << pcm.error().message;
    EXPECT_EQ(pcm.value().channels, 2);
    EXPECT_EQ(pcm.value().rate, 22050u);
    // One byte gives one stereo frame, so no samples may be lost or added.
    ASSERT_EQ(pcm.value().samples.size(), stereo.size());
    EXPECT_NEAR(frequency(channel(pcm.value(), 0), 22050, 500), 220, 1);
    EXPECT_NEAR(frequency(channel(pcm.value(), 1), 22050, 500), 330, 1);
    // The encoder follows the decoder: once the step has adapted, every
    // decoded sample lies near the wanted one.
    for (std::size_t i = 400; i < stereo.size(); ++i) {
        ASSERT_NEAR(pcm.value().samples[i], stereo[i], 800) << i;
    }
}

// --- FLAC --------------------------------------------------------------

std::vector<std::int32_t> ramp(std::size_t frames, unsigned channels, unsigned bits) {
    // Distinct values in every channel over the whole range of the bits.
    const std::int64_t span = std::int64_t{1} << bits;
    // The factor 7919 is odd and the span a power of two, so a channel takes each value once
    // before any comes back. The offset keeps the channels apart: in 8 bits they differ by 104729
    // % 256 = 25. Taking off half the span makes the values signed, from -32768 in 16 bits.
    std::vector<std::int32_t> v;
    for (std::size_t i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            const std::int64_t x = (static_cast<std::int64_t>(i) * 7919 + c * 104729) % span - span / 2;
            v.push_back(static_cast<std::int32_t>(x));
        }
    }
    return v;
}

// Where the frames begin: after "fLaC" and the metadata blocks up to the
// one flagged last.
std::size_t flac_frames_start(const Bytes& bytes) {
    // Each metadata block starts with 4 bytes: a flag for the last block together with the type,
    // then the length in 24 bits, highest byte first. A STREAMINFO block of 34 bytes alone would
    // put the frames at 4 + 4 + 34 = 42.
    std::size_t at = 4;
    while (at + 4 <= bytes.size()) {
        const bool last = (bytes[at] & 0x80) != 0;
        at += 4 + (std::size_t{bytes[at + 1]} << 16 | std::size_t{bytes[at + 2]} << 8 | bytes[at + 3]);
        if (last) break;
    }
    return at;
}

// ASSERT macros need a function that returns nothing, so a failed write is recorded with
// ADD_FAILURE and an empty file is returned, which the caller's decoding then refuses.
Bytes flac(mediawrite::FlacStream stream, const std::vector<std::int32_t>& samples) {
    auto bytes = mediawrite::flac_file(stream, samples);
    if (!bytes.ok()) {
        ADD_FAILURE() << bytes.error().message;
        return {};
    }
    return std::move(bytes).value();
}

TEST(DecodeFlac, SamplesComeBackAsTheirTopSixteenBits) {
    struct Case {
        unsigned channels;
        unsigned bits;
    };
    // The widths of 8, 16 and 24 bits each need their own conversion, and the case of 8 channels
    // shows what happens to those beyond the second.
    for (const Case c : {Case{1, 16}, Case{2, 16}, Case{2, 24}, Case{1, 8}, Case{8, 16}, Case{2, 8}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels of " + std::to_string(c.bits) + " bits");
        constexpr std::size_t kFrames = 10000;
        const std::vector<std::int32_t> source = ramp(kFrames, c.channels, c.bits);
        auto pcm = decode_sound(flac({22050, c.channels, c.bits, std::nullopt}, source));
        ASSERT_TRUE(pcm.ok()) << pcm.error().message;
        // At most two channels are kept. They are the first two as they stand, with nothing mixed
        // in from the others.
        const unsigned kept = std::min(c.channels, 2u);
        EXPECT_EQ(pcm.value().rate, 22050u);
        EXPECT_EQ(pcm.value().channels, kept);
        ASSERT_EQ(pcm.value().samples.size(), kFrames * kept);
        for (std::size_t i = 0; i < kFrames; ++i) {
            for (unsigned k = 0; k < kept; ++k) {
                const std::int32_t s = source[i * c.channels + k];
                // Wider samples lose their lowest bits and narrower ones are scaled up: in 24 bits
                // 0x123456 becomes 0x1234, and in 8 bits -128 becomes -32768.
                const std::int32_t wanted = c.bits == 16 ? s : c.bits == 24 ? s >> 8 : s * 256;
                ASSERT_EQ(pcm.value().samples[i * kept + k], wanted) << i << " " << k;
            }
        }
    }
}

TEST(DecodeFlac, RatesOutsideTheRangeAndDamage) {
    // The fourth value of the stream settings puts a false rate into the header while the sound is
    // still encoded at 22050 Hz. Without it the header tells the true rate.
    const std::vector<std::int32_t> source = ramp(2000, 1, 16);
    struct Case {
        const char* what;
        Bytes bytes;
        ErrorKind kind;
        std::string message;
    };
    const Bytes good = flac({22050, 1, 16, std::nullopt}, source);
    // Cutting right where the frames begin leaves a file whose metadata is whole and which holds
    // no sound. That has a text of its own, different from that of a broken stream.
    const Bytes no_frames(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(flac_frames_start(good)));
    Bytes damaged = good;
    damaged[5] ^= 0x7F;  // the STREAMINFO block's length
    const Case cases[] = {
        {"0 Hz", flac({22050, 1, 16, 0u}, source), ErrorKind::unsupported, "FLAC: 1 channels at 0 Hz"},
        {"200000 Hz", flac({22050, 1, 16, 200000u}, source), ErrorKind::unsupported,
         "FLAC: 1 channels at 200000 Hz"},
        {"the magic only", text_bytes("fLaC"), ErrorKind::damaged, "FLAC: damaged or no FLAC stream"},
        {"garbage after the magic", text_bytes("fLaC and then some words"), ErrorKind::damaged,
         "FLAC: damaged or no FLAC stream"},
        {"STREAMINFO only", no_frames, ErrorKind::damaged, "FLAC: the stream holds no sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pcm = decode_sound(c.bytes);
        ASSERT_FALSE(pcm.ok());
        EXPECT_EQ(pcm.error().kind, c.kind);
        EXPECT_EQ(pcm.error().message, c.message);
    }
    // 192000 Hz is still accepted, while 200000 Hz above is not.
    auto top = decode_sound(flac({192000, 1, 16, std::nullopt}, source));
    ASSERT_TRUE(top.ok()) << top.error().message;
    EXPECT_EQ(top.value().rate, 192000u);
}

TEST(DecodeFlac, DamagedFramesArePassedOverAndTruncationKeepsWhatDecoded) {
    constexpr std::size_t kFrames = 40000;
    const std::vector<std::int32_t> source = ramp(kFrames, 2, 16);
    const Bytes good = flac({44100, 2, 16, std::nullopt}, source);
    // Bytes in the middle broken: that frame fails its CRC or loses sync,
    // and the decoder goes on with the frames after it.
    Bytes broken = good;
    // Flipping bits keeps the file's length, so the frames behind the damage stay where they were.
    for (std::size_t i = 0; i < 64; ++i) broken[broken.size() / 2 + i] ^= 0x55;
    auto mended = decode_sound(broken);
    ASSERT_TRUE(mended.ok()) << mended.error().message;
    const std::vector<std::int16_t>& got = mended.value().samples;
    ASSERT_LE(got.size(), kFrames * 2);
    // Both sizes count samples of two channels, so this asks for more than half of the sound to
    // survive.
    ASSERT_GT(got.size(), kFrames);
    // That is 4096 stereo frames. The end of the result is held against the end of the source,
    // because the samples after the lost part lie earlier in the result than in the source.
    const std::size_t tail = 2 * 4096;
    EXPECT_TRUE(std::equal(got.end() - tail, got.end(), source.end() - tail));
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + tail, source.begin()));
    // This makes at most 37 cuts, spread over the whole file from an empty one on.
    for (std::size_t size = 0; size < good.size(); size += good.size() / 37 + 1) {
        SCOPED_TRACE(size);
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        auto pcm = decode_sound(cut);
        if (!pcm.ok()) {
            EXPECT_TRUE(pcm.error().kind == ErrorKind::damaged || pcm.error().kind == ErrorKind::unsupported);
            continue;
        }
        const std::vector<std::int16_t>& got = pcm.value().samples;
        ASSERT_LE(got.size(), kFrames * 2);
        // What was decoded has to be the exact beginning of the source, so a half-read frame must
        // not add any samples of its own.
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], source[i]) << i;
    }
}

// The sound is cut at 20 × 60 × 1000 = 1200000 frames and still counts as decoded; a sound that is
// too long is not an error.
TEST(DecodeFlac, TwentyMinutesAtMost) {
    // 30 minutes at 1000 Hz.
    const std::vector<std::int32_t> silence(30 * 60 * 1000, 0);
    auto pcm = decode_sound(flac({1000, 1, 16, std::nullopt}, silence));
    ASSERT_TRUE(pcm.ok()) << pcm.error().message;
    EXPECT_EQ(pcm.value().samples.size(), 1200000u);
}

// --- Ogg Vorbis --------------------------------------------------------

Bytes vorbis(mediawrite::VorbisStream stream, const std::vector<float>& samples) {
    auto bytes = mediawrite::vorbis_file(stream, samples);
    if (!bytes.ok()) {
        ADD_FAILURE() << bytes.error().message;
        return {};
    }
    return std::move(bytes).value();
}

// The length is taken from the first plane, so there must be at least one, and the others must not
// be shorter.
std::vector<float> interleaved(const std::vector<std::vector<float>>& planes) {
    std::vector<float> v;
    for (std::size_t i = 0; i < planes[0].size(); ++i) {
        for (const auto& plane : planes) v.push_back(plane[i]);
    }
    return v;
}

// The coding is lossy, so the tones are judged by frequency and level. The number of frames,
// however, has to be exact.
TEST(DecodeVorbis, TonesComeBackAtTheirFrequencyAndLevel) {
    constexpr std::uint32_t kRate = 44100;
    constexpr std::size_t kFrames = kRate;
    const std::vector<float> low = sine(440, kRate, kFrames, 0.5);
    const std::vector<float> high = sine(1000, kRate, kFrames, 0.25);
    // The level of a sine of amplitude a is a / √2 of full scale.
    const double full = 32768.0 / std::sqrt(2.0);
    {
        SCOPED_TRACE("mono");
        auto pcm = decode_sound(vorbis({.rate = kRate, .channels = 1}, low));
        ASSERT_TRUE(pcm.ok()) << pcm.error().message;
        EXPECT_EQ(pcm.value().channels, 1);
        EXPECT_EQ(pcm.value().rate, kRate);
        EXPECT_EQ(pcm.value().samples.size(), kFrames);
        const auto v = channel(pcm.value(), 0);
        // Measuring starts at frame 4096, away from the beginning of the sound.
        EXPECT_NEAR(frequency(v, kRate, 4096), 440, 1);
        EXPECT_NEAR(rms(v, 4096), 0.5 * full, 0.02 * full);
    }
    {
        SCOPED_TRACE("stereo");
        // Each side has its own frequency and its own level, so swapped channels would fail both
        // checks.
        auto pcm = decode_sound(vorbis({.rate = kRate, .channels = 2}, interleaved({low, high})));
        ASSERT_TRUE(pcm.ok()) << pcm.error().message;
        EXPECT_EQ(pcm.value().channels, 2);
        EXPECT_EQ(pcm.value().samples.size(), 2 * kFrames);
        EXPECT_NEAR(frequency(channel(pcm.value(), 0), kRate, 4096), 440, 1);
        EXPECT_NEAR(frequency(channel(pcm.value(), 1), kRate, 4096), 1000, 2);
        EXPECT_NEAR(rms(channel(pcm.value(), 0), 4096), 0.5 * full, 0.02 * full);
        EXPECT_NEAR(rms(channel(pcm.value(), 1), 4096), 0.25 * full, 0.02 * full);
    }
}

// One channel of six carries the tone and the rest are silent, so the two levels show directly
// which sides that channel goes to.
TEST(DecodeVorbis, SixChannelsFoldBySide) {
    constexpr std::uint32_t kRate = 44100;
    constexpr std::size_t kFrames = kRate / 2;
    const std::vector<float> tone = sine(600, kRate, kFrames, 0.4);
    const std::vector<float> quiet(kFrames, 0.0f);
    const double level = 0.4 * 32768.0 / std::sqrt(2.0);
    struct Case {
        const char* what;
        std::size_t channel;  // of the Vorbis order: left, centre, right, rear left, rear right, LFE
        bool left;
        bool right;
    };
    // The centre is heard on both sides, a rear or front channel on its own side only. Index 1 is
    // the centre and 2 the right, so code that took the first two channels as left and right would
    // fail.
    for (const Case c :
         {Case{"centre", 1, true, true}, Case{"rear left", 3, true, false}, Case{"right", 2, false, true}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<float>> planes(6, quiet);
        planes[c.channel] = tone;
        auto pcm = decode_sound(vorbis({.rate = kRate, .channels = 6}, interleaved(planes)));
        ASSERT_TRUE(pcm.ok()) << pcm.error().message;
        EXPECT_EQ(pcm.value().channels, 2);
        EXPECT_EQ(pcm.value().samples.size(), 2 * kFrames);
        const double left = rms(channel(pcm.value(), 0), 4096);
        const double right = rms(channel(pcm.value(), 1), 4096);
        // The tone keeps its full level on each side it reaches: the centre is not halved for
        // being heard twice. The silent side may hold up to 5 percent of that level.
        EXPECT_NEAR(left, c.left ? level : 0.0, 0.05 * level);
        EXPECT_NEAR(right, c.right ? level : 0.0, 0.05 * level);
    }
}

TEST(DecodeVorbis, RatesDamageAndChains) {
    const std::vector<float> tone = sine(440, 22050, 5000, 0.5);
    struct Case {
        const char* what;
        Bytes bytes;
        ErrorKind kind;
        std::string message;
    };
    // The header_rate in the cases below changes only what the header says; the tone is encoded at
    // 22050 Hz throughout.
    const Bytes good = vorbis({.rate = 22050, .channels = 1}, tone);
    const Case cases[] = {
        // The library refuses a header at 0 Hz as a bad header.
        {"0 Hz", vorbis({.rate = 22050, .channels = 1, .header_rate = 0u}, tone), ErrorKind::damaged,
         "Ogg Vorbis: damaged or no Vorbis stream (" + std::string("-133") + ")"},
        {"200000 Hz", vorbis({.rate = 22050, .channels = 1, .header_rate = 200000u}, tone),
         ErrorKind::unsupported, "Ogg Vorbis: 1 channels at 200000 Hz"},
        {"the magic only", text_bytes("OggS"), ErrorKind::damaged,
         "Ogg Vorbis: damaged or no Vorbis stream (-132)"},
        {"headers only", Bytes(good.begin(), good.begin() + 200), ErrorKind::damaged, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pcm = decode_sound(c.bytes);
        ASSERT_FALSE(pcm.ok());
        EXPECT_EQ(pcm.error().kind, c.kind);
        // An empty text means that only the kind is checked, as for the file cut after 200 bytes.
        if (!c.message.empty()) {
            EXPECT_EQ(pcm.error().message, c.message);
        }
    }
    // A chained file: the second stream is not heard.
    Bytes chained = good;
    // The second stream has another serial number, as chained Ogg streams need, and two channels.
    // If it were heard, both the channel count and the length would change.
    const Bytes second = vorbis({.rate = 22050, .channels = 2, .serial = 2}, interleaved({tone, tone}));
    chained.insert(chained.end(), second.begin(), second.end());
    auto pcm = decode_sound(chained);
    ASSERT_TRUE(pcm.ok()) << pcm.error().message;
    EXPECT_EQ(pcm.value().channels, 1);
    EXPECT_EQ(pcm.value().samples.size(), tone.size());
}

// The samples of a lossy file are not compared here; a cut file only may not give more than the
// whole one, and it must end on a whole stereo frame.
TEST(DecodeVorbis, TruncatedFilesFailOrKeepWhatDecoded) {
    const std::vector<float> tone = sine(440, 22050, 20000, 0.5);
    const Bytes good = vorbis({.rate = 22050, .channels = 2}, interleaved({tone, tone}));
    auto whole = decode_sound(good);
    ASSERT_TRUE(whole.ok());
    // At most 41 cuts are tried, beginning with an empty file.
    for (std::size_t size = 0; size < good.size(); size += good.size() / 41 + 1) {
        SCOPED_TRACE(size);
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        auto pcm = decode_sound(cut);
        if (!pcm.ok()) {
            EXPECT_TRUE(pcm.error().kind == ErrorKind::damaged || pcm.error().kind == ErrorKind::unsupported)
                << pcm.error().message;
            continue;
        }
        EXPECT_LE(pcm.value().samples.size(), whole.value().samples.size());
        EXPECT_EQ(pcm.value().samples.size() % 2, 0u);
    }
}

// The limit is one of time and not of size: at 8000 Hz, 20 minutes are 9600000 frames out of the
// 10080000 encoded.
TEST(DecodeVorbis, TwentyMinutesAtMost) {
    // 21 minutes at 8000 Hz.
    const std::vector<float> silence(21 * 60 * 8000, 0.0f);
    auto pcm = decode_sound(vorbis({.rate = 8000, .channels = 1, .quality = 0.0f}, silence));
    ASSERT_TRUE(pcm.ok()) << pcm.error().message;
    EXPECT_EQ(pcm.value().samples.size(), 9600000u);
}

// A caller may keep less than 20 minutes: the sound is cut at its length in
// seconds, a length of 0 taken as one second, and a shorter sound stays whole.
TEST(DecodeSound, CompressedSoundsAreCutAtTheLengthAsked) {
    // Both files hold 3 seconds at 8000 Hz, 24000 frames, so lengths of 1 and 2 seconds cut them
    // and 5 does not.
    const std::vector<std::int32_t> flac_silence(3 * 8000, 0);
    const std::vector<float> vorbis_silence(3 * 8000, 0.0f);
    const Bytes flac_file = flac({8000, 1, 16, std::nullopt}, flac_silence);
    const Bytes vorbis_file = vorbis({.rate = 8000, .channels = 1, .quality = 0.0f}, vorbis_silence);
    const struct {
        std::uint64_t seconds;
        std::size_t frames;
    } cases[] = {{1, 8000}, {2, 16000}, {0, 8000}, {5, 24000}};
    for (const auto& c : cases) {
        // Both formats go through the same lengths, since each decoder has to keep the limit.
        for (const Bytes* file : {&flac_file, &vorbis_file}) {
            SCOPED_TRACE(testing::Message() << (file == &flac_file ? "FLAC, " : "Ogg Vorbis, ") << c.seconds);
            auto pcm = decode_sound(*file, c.seconds);
            ASSERT_TRUE(pcm.ok()) << pcm.error().message;
            EXPECT_EQ(pcm.value().samples.size(), c.frames);
        }
    }
}

}  // namespace
}  // namespace halvkit::audio
