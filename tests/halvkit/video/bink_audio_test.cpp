/*
 * Checks the Bink audio decoder against a slow reference worked out in double precision. Tests
 * describe packets as structures; halvwrite turns them into bytes for the decoder in decoded(),
 * while reference_samples() takes the same descriptions through coefficients(), transformed() and
 * as_sample(). expect_near() then compares the two sample streams. Both sides carry the tail of
 * one block into the next, so packets must go through in order, and a test that expects an unfaded
 * start needs a fresh decoder. Other tests pin exact values for rounding, fading, errors, limits
 * and table sharing.
 */
#include "halvkit/video/bink/bink_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

#include "tests/support/bink_clips.h"
#include "tools/halvwrite/bink_writer.h"

namespace halvkit::video::bink::audio_test {
namespace {

using halvwrite::BinkAudioBlock;
using halvwrite::BinkAudioChannel;
using halvwrite::BinkAudioPacket;
using halvwrite::BinkAudioRun;
using halvwrite::BinkPackedFloat;
using halvwrite::Bytes;
using tavro_test::BinkPick;
using tavro_test::BinkTrackShape;
using tavro_test::kBinkRunLengths;
using tavro_test::Layout;
using tavro_test::layout_of;
using tavro_test::some_block;
using tavro_test::some_channel;
using Track = BinkTrackShape;

// The value is mantissa * 2^(exponent - 23), with the sign held apart. Exponent 5 and mantissa
// 2^22 give 2^22 * 2^-18 = 16.
double packed(const BinkPackedFloat& f) {
    const double v = std::ldexp(static_cast<double>(f.mantissa), f.exponent - 23);
    return f.negative ? -v : v;
}

// The coefficients a channel description codes, in double precision.
std::vector<double> coefficients(const Track& t, const Layout& l, const BinkAudioChannel& channel) {
    // The scale depends on the transform, because the DCT branch of transformed() divides by the
    // length again and the DFT branch does not. For a DFT of 1024 values it is 2 / (32 * 32768) =
    // 2^-19.
    const double root = (t.dct ? l.frame_len : 2.0) / (std::sqrt(static_cast<double>(l.frame_len)) * 32768.0);
    std::vector<double> x(static_cast<std::size_t>(l.frame_len), 0.0);
    // The DCT sum takes x[0] at half weight, so doubling it here cancels that. The DFT also halves
    // it, but there the half stays in the result.
    x[0] = packed(channel.first) * root * (t.dct ? 2 : 1);
    x[1] = packed(channel.second) * root;
    // Finds the band holding position p and turns its index into a step size. The bands list holds
    // edges, one more than there are bands, so the search stops at the last band and cannot run
    // past the quantisers.
    const auto quantiser = [&](int p) {
        std::size_t band = 0;
        while (band + 1 < l.bands.size() - 1 && l.bands[band + 1] <= p) ++band;
        const int index = std::min<int>(channel.quantisers[band], 95);
        return std::exp(index * 0.15289165) * root;
    };
    // Positions 0 and 1 hold the two packed floats, so the runs begin at 2.
    int i = 2;
    for (const BinkAudioRun& run : channel.runs) {
        // A run covers 8 coefficients, times a table length if it carries one. The last run may
        // reach past the block, so it is clipped to the block's end.
        const int end = std::min(i + 8 * (run.length ? kBinkRunLengths[*run.length] : 1), l.frame_len);
        for (int p = i; p < end; ++p) {
            // A run of width 0 stands for zeros and its values are not read, so they may be left
            // empty, as flat_channel() does.
            const std::int32_t v = run.width == 0 ? 0 : run.values[static_cast<std::size_t>(p - i)];
            x[static_cast<std::size_t>(p)] = v * quantiser(p);
        }
        i = end;
    }
    return x;
}

// The inverse real DFT and the DCT-III, directly: O(n²) sums over a table
// of cosines and sines.
std::vector<double> transformed(const Track& t, const std::vector<double>& x) {
    // 64-bit, so that the products of two indices below cannot overflow.
    const auto n = static_cast<std::int64_t>(x.size());
    std::vector<double> y(x.size(), 0.0);
    if (!t.dct) {
        std::vector<double> cosine(static_cast<std::size_t>(n));
        std::vector<double> sine(static_cast<std::size_t>(n));
        for (std::int64_t j = 0; j < n; ++j) {
            cosine[static_cast<std::size_t>(j)] =
                std::cos(2 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n));
            sine[static_cast<std::size_t>(j)] =
                std::sin(2 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n));
        }
        for (std::int64_t p = 0; p < n; ++p) {
            // The DFT input is packed: x[0] is the constant term and x[1] the term at half the
            // sampling rate, whose cosine is just +1 or -1 by turns. Both count half. The other
            // frequencies k sit in pairs, cosine part at 2k and sine part at 2k + 1.
            double sum = 0.5 * x[0] + 0.5 * x[1] * (p % 2 == 0 ? 1 : -1);
            for (std::int64_t k = 1; k < n / 2; ++k) {
                // Cosine and sine repeat after n steps of the table, so the product is reduced
                // modulo n to stay inside it.
                const auto at = static_cast<std::size_t>(k * p % n);
                sum += x[static_cast<std::size_t>(2 * k)] * cosine[at] +
                       x[static_cast<std::size_t>(2 * k + 1)] * sine[at];
            }
            y[static_cast<std::size_t>(p)] = sum;
        }
        return y;
    }
    // The DCT angle is pi * k * (2m + 1) / (2n), which comes round again after 4n steps, so the
    // table needs 4n entries and the index below is taken modulo 4n.
    std::vector<double> cosine(static_cast<std::size_t>(4 * n));
    for (std::int64_t j = 0; j < 4 * n; ++j)
        cosine[static_cast<std::size_t>(j)] =
            std::cos(std::numbers::pi * static_cast<double>(j) / (2.0 * static_cast<double>(n)));
    for (std::int64_t m = 0; m < n; ++m) {
        double sum = x[0] / 2;
        for (std::int64_t k = 1; k < n; ++k)
            sum +=
                x[static_cast<std::size_t>(k)] * cosine[static_cast<std::size_t>(k * (2 * m + 1) % (4 * n))];
        y[static_cast<std::size_t>(m)] = sum * 2.0 / static_cast<double>(n);
    }
    return y;
}

// Rounds first, then clamps, so the cast only sees values that fit 16 bits. In the default
// rounding mode nearbyint takes halves to the even neighbour: 0.5 becomes 0 and 1.5 becomes 2.
std::int16_t as_sample(double v) {
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(v * 32768.0), -32768.0, 32767.0));
}

// The samples of a track's packets: each block transformed, faded into the
// tail of the one before over a sixteenth of its length, and interleaved.
std::vector<std::int16_t> reference_samples(const Track& t, const std::vector<BinkAudioPacket>& packets) {
    const Layout l = layout_of(t);
    std::vector<std::int16_t> out;
    std::vector<std::vector<double>> tails(2, std::vector<double>(static_cast<std::size_t>(l.overlap), 0.0));
    // Stays outside the packet loop, because the fade runs on across packets: only the very first
    // block of the track has no tail to fade from.
    bool first = true;
    for (const BinkAudioPacket& packet : packets) {
        for (const BinkAudioBlock& block : packet.blocks) {
            std::vector<std::vector<double>> y;
            for (int ch = 0; ch < l.coded_channels; ++ch) {
                std::vector<double> v =
                    transformed(t, coefficients(t, l, block.channels[static_cast<std::size_t>(ch)]));
                const double count = static_cast<double>(l.overlap) * l.coded_channels;
                if (!first) {
                    for (int i = 0; i < l.overlap; ++i) {
                        // The weight counts interleaved samples, not frames, so with two coded
                        // channels the second is one step ahead of the first. With one channel and
                        // an overlap of 64, i = 32 gives w = 32 of 64, an even mix.
                        const double w = ch + i * l.coded_channels;
                        v[static_cast<std::size_t>(i)] =
                            (tails[static_cast<std::size_t>(ch)][static_cast<std::size_t>(i)] * (count - w) +
                             v[static_cast<std::size_t>(i)] * w) /
                            count;
                    }
                }
                // The tail is saved for the next block and is not output here. It lies at the far
                // end of the block, clear of the values just faded at the front.
                std::copy(v.end() - l.overlap, v.end(), tails[static_cast<std::size_t>(ch)].begin());
                y.push_back(std::move(v));
            }
            first = false;
            // Each block yields its length less the overlap per coded channel: 1024 - 64 = 960.
            const int kept = l.frame_len - l.overlap;
            for (int i = 0; i < kept; ++i) {
                for (int ch = 0; ch < l.coded_channels; ++ch)
                    out.push_back(as_sample(y[static_cast<std::size_t>(ch)][static_cast<std::size_t>(i)]));
            }
        }
    }
    return out;
}

// Runs one decoder over all packets, so its fade state passes from one to the next, and decode()
// appends each packet's samples to out. A failed packet is reported but does not stop the loop.
std::vector<std::int16_t> decoded(const Track& t, const std::vector<BinkAudioPacket>& packets) {
    BinkAudio audio(t.rate, t.channels, t.dct, t.revision);
    std::vector<std::int16_t> out;
    for (const BinkAudioPacket& packet : packets) {
        const auto result = audio.decode(halvwrite::bink_audio_packet(packet, t.dct, t.revision == 'n'), out);
        EXPECT_TRUE(result.ok()) << result.error().message;
    }
    return out;
}

// The difference is taken as int, so opposite extremes cannot overflow. A size mismatch ends only
// this helper, not the calling test.
void expect_near(const std::vector<std::int16_t>& got, const std::vector<std::int16_t>& want, int tolerance) {
    ASSERT_EQ(got.size(), want.size());
    std::size_t off = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The counter sits after the tolerance check, so it counts each sample that is off while
        // only the first five are printed.
        if (std::abs(got[i] - want[i]) > tolerance && off++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << got[i] << ", computed " << want[i];
    }
    EXPECT_EQ(off, 0u);
}

TEST(BinkAudio, FrameAndOverlapLengthsOfTheTrackKinds) {
    const struct {
        Track track;
        std::int32_t frame_len;
        std::int32_t overlap;
        // Samples from one block over all channels, which is (frame_len - overlap) times the coded
        // channels. Stereo DCT codes two channels, 2 * (1024 - 64) = 1920; stereo DFT codes one
        // longer block for both, 4096 - 256 = 3840.
        std::size_t block_samples;
    } cases[] = {
        {{44100, 2, false, 'm'}, 4096, 256, 3840}, {{44100, 1, false, 'm'}, 2048, 128, 1920},
        {{22050, 2, true, 'm'}, 1024, 64, 1920},   {{22050, 1, true, 'm'}, 1024, 64, 960},
        {{11025, 1, false, 'm'}, 512, 32, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.track.rate << " Hz, " << int{c.track.channels} << " channels, dct " << c.track.dct);
        const BinkAudio audio(c.track.rate, c.track.channels, c.track.dct, c.track.revision);
        EXPECT_EQ(audio.frame_len, c.frame_len);
        EXPECT_EQ(audio.overlap_len, c.overlap);
        const Layout l = layout_of(c.track);
        // Must hold before the loop, which indexes the decoder's bands by the length of the
        // expected list. There is one more edge than there are bands.
        ASSERT_EQ(audio.band_count + 1, static_cast<std::int32_t>(l.bands.size()));
        for (std::size_t b = 0; b < l.bands.size(); ++b)
            EXPECT_EQ(audio.bands[b], static_cast<std::uint32_t>(l.bands[b]));
        BinkPick pick{7};
        const std::vector<std::int16_t> out = decoded(c.track, {{{some_block(pick, l)}, 0, {}}});
        EXPECT_EQ(out.size(), c.block_samples);
    }
}

// At 0 Hz the divisor is 1 and one band spans the whole block.
TEST(BinkAudio, ZeroRateHasOneBand) {
    const BinkAudio audio(0, 1, true, 'g');
    EXPECT_EQ(audio.band_count, 1);
    EXPECT_EQ(audio.bands[0], 2u);
    EXPECT_EQ(audio.bands[1], 512u);
    BinkPick pick{3};
    const Track t{0, 1, true, 'g'};
    const std::vector<BinkAudioPacket> packets = {{{some_block(pick, layout_of(t))}, 0, {}}};
    expect_near(decoded(t, packets), reference_samples(t, packets), 2);
}

// Every kind of track, over several packets, against the transforms and the
// cross-fade computed directly in double precision.
TEST(BinkAudio, TracksMatchTheirCoefficientsTransformed) {
    const Track tracks[] = {
        {22050, 1, false, 'm'}, {22050, 2, false, 'g'}, {11025, 1, true, 'i'},  {22050, 2, true, 'm'},
        {22050, 1, false, 'n'}, {16000, 2, true, 'n'},  {44100, 2, false, 'k'}, {32000, 1, true, 'n'},
    };
    std::uint32_t seed = 11;
    for (const Track& t : tracks) {
        SCOPED_TRACE(testing::Message() << t.rate << " Hz, " << int{t.channels} << " channels, dct " << t.dct
                                        << ", revision " << t.revision);
        const Layout l = layout_of(t);
        BinkPick pick{seed++};
        // Two blocks in the first packet test the fade within a packet, and the second packet
        // tests it across packets.
        std::vector<BinkAudioPacket> packets(2);
        packets[0].blocks = {some_block(pick, l), some_block(pick, l)};
        packets[1].blocks = {some_block(pick, l)};
        // The direct transforms cost the square of the length, so the 4096-value track gets one
        // block fewer.
        if (l.frame_len < 4096) packets[1].blocks.push_back(some_block(pick, l));
        // The reference never looks at this field, so a nonzero value shows that it does not
        // affect the samples.
        packets[1].head = 12345;
        expect_near(decoded(t, packets), reference_samples(t, packets), 2);
    }
}

// A block of a DC value only: every output value is half the coefficient.
BinkAudioChannel flat_channel(const Layout& l, BinkPackedFloat value) {
    BinkAudioChannel c;
    c.first = value;
    c.quantisers.assign(l.bands.size() - 1, 0);
    // Steps by 512 because each of these runs is to span 512 coefficients. For 1024 values the
    // runs start at 2 and 514; the second reaches past the end and is clipped.
    for (int i = 2; i < l.frame_len; i += 512) c.runs.push_back({std::uint8_t{15}, 0, {}});
    return c;
}

// At 22050 Hz mono the DFT's coefficient scale is 2^-19 and a DC value gives
// outputs of half its coefficient, so a packed 16 is an output of 0.5 / 32768.
TEST(BinkAudio, SamplesRoundHalvesToEvenAndClamp) {
    const Track t{22050, 1, false, 'm'};
    const Layout l = layout_of(t);
    // With this scale the sample before rounding is the packed value / 32. Exponent 7 with
    // mantissa 5 * 2^20 is 80, so the negative case is -2.5 and rounds to -2, the even neighbour.
    const struct {
        BinkPackedFloat value;
        std::int16_t sample;
    } cases[] = {
        {{5, 1u << 22, false}, 0},       // 0.5 / 32768
        {{6, 3u << 21, false}, 2},       // 1.5 / 32768
        {{6, 5u << 20, false}, 1},       // 1.25 / 32768
        {{7, 5u << 20, true}, -2},       // -2.5 / 32768
        {{31, 1u << 22, false}, 32767},  // 2^25 / 32768
        {{31, 1u << 22, true}, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << packed(c.value));
        // A new decoder for each case, as the tail of the case before would otherwise be faded
        // into the first 64 samples.
        BinkAudio audio(t.rate, t.channels, t.dct, t.revision);
        std::vector<std::int16_t> out;
        const BinkAudioPacket packet{{{{flat_channel(l, c.value)}}}, 0, {}};
        ASSERT_TRUE(audio.decode(halvwrite::bink_audio_packet(packet, false, false), out).ok());
        ASSERT_EQ(out.size(), 960u);
        for (const std::int16_t s : out) ASSERT_EQ(s, c.sample);
    }
}

// The first block starts from its own values; the second starts from the
// first one's tail and fades into its own over the overlap.
TEST(BinkAudio, OnlyLaterBlocksAreFaded) {
    const Track t{22050, 1, false, 'm'};
    const Layout l = layout_of(t);
    BinkAudio audio(t.rate, t.channels, t.dct, t.revision);
    std::vector<std::int16_t> out;
    // 2^12 and 2^13 as packed floats: outputs of 1/16 and 1/8, 2048 and 4096.
    const BinkAudioPacket packet{
        {{{flat_channel(l, {17, 1u << 22, false})}}, {{flat_channel(l, {18, 1u << 22, false})}}}, 0, {}};
    ASSERT_TRUE(audio.decode(halvwrite::bink_audio_packet(packet, false, false), out).ok());
    ASSERT_EQ(out.size(), 2 * 960u);
    EXPECT_EQ(out[0], 2048);
    EXPECT_EQ(out[959], 2048);
    // The fade starts with the whole weight on the old tail, so there is no jump from the sample
    // before.
    EXPECT_EQ(out[960], 2048);
    // Halfway through the 64 samples: (2048 * 32 + 4096 * 32) / 64 = 3072. At 63 the old tail has
    // 1 part in 64 left, giving 4064, and from 64 on the block is on its own.
    EXPECT_EQ(out[960 + 32], 3072);
    EXPECT_EQ(out[960 + 63], 4064);
    EXPECT_EQ(out[960 + 64], 4096);
}

TEST(BinkAudio, PacketsTooShortOrCut) {
    const Track t{22050, 1, true, 'm'};
    const Layout l = layout_of(t);
    BinkPick pick{5};
    BinkAudio audio(t.rate, t.channels, t.dct, t.revision);
    std::vector<std::int16_t> out;
    const auto three = audio.decode(Bytes{1, 2, 3}, out);
    ASSERT_FALSE(three.ok());
    EXPECT_EQ(three.error().kind, core::ErrorKind::damaged);
    EXPECT_EQ(three.error().message, "Bink audio: packet too small");
    // Four bytes are just enough for the head of a packet, so this is a valid packet with no
    // blocks. It leaves no tail behind, and the next block still starts unfaded.
    EXPECT_TRUE(audio.decode(Bytes{1, 2, 3, 4}, out).ok());
    EXPECT_TRUE(out.empty());

    // Two blocks, the second cut short before its coefficients: the first
    // one's samples stay. (Past its floats and quantisers a block reads
    // missing bits as zeros and ends.)
    BinkAudioPacket packet{{some_block(pick, l)}, 0, {}};
    // The size with one block shows where the second begins, so the cut falls 4 bytes into that
    // second block.
    const std::size_t first = halvwrite::bink_audio_packet(packet, t.dct, false).size();
    packet.blocks.push_back(some_block(pick, l));
    packet.cut = first + 4;
    const auto cut = audio.decode(halvwrite::bink_audio_packet(packet, t.dct, false), out);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().message, "Bink audio: incomplete packet");
    // Back to one whole block, which serves both as the reference for the samples kept and as the
    // next packet to decode.
    packet.cut.reset();
    packet.blocks.pop_back();
    expect_near(out, reference_samples(t, {packet}), 2);
    // The decoder goes on with the next packet.
    EXPECT_TRUE(audio.decode(halvwrite::bink_audio_packet(packet, t.dct, false), out).ok());
    // 960 samples kept from the cut packet and 960 from the whole one after it.
    EXPECT_EQ(out.size(), 2 * 960u);
}

// Indices 95 to 255 all take the last quantiser; revision n reads 7 bits.
TEST(BinkAudio, HighQuantiserIndicesShareTheLast) {
    for (const char revision : {'m', 'n'}) {
        SCOPED_TRACE(revision);
        const Track t{22050, 1, true, revision};
        const Layout l = layout_of(t);
        std::vector<std::vector<std::int16_t>> outputs;
        // The lists end at the largest index the field can hold: 127 in 7 bits, 255 in 8.
        for (const int index :
             revision == 'n' ? std::vector<int>{95, 100, 127} : std::vector<int>{95, 96, 200, 255}) {
            // Started afresh for each index, so the channels differ in nothing but their
            // quantisers and the outputs can be compared exactly.
            BinkPick pick{9};
            BinkAudioChannel c = some_channel(pick, l, 0, 1);
            for (auto& q : c.quantisers) q = static_cast<std::uint8_t>(index);
            c.first = {9, 1, false};
            for (BinkAudioRun& run : c.runs) {
                // Values are cut down to -1, 0 or 1 so that they still fit once the run's width is
                // lowered to 1.
                for (std::int32_t& v : run.values) v = v == 0 ? 0 : (v > 0 ? 1 : -1);
                if (run.width > 1) run.width = 1;
            }
            BinkAudioPacket packet;
            packet.blocks.push_back(BinkAudioBlock{{c}});
            outputs.push_back(decoded(t, {packet}));
        }
        for (const auto& out : outputs) EXPECT_EQ(out, outputs[0]);
    }
}

// A block of up to 3840 samples fits in some 40 bytes, so a packet of many
// such blocks is cut off once the output passes the limit.
TEST(BinkAudio, SampleLimitStopsAPacket) {
    const Track t{44100, 2, false, 'm'};
    const Layout l = layout_of(t);
    BinkAudioPacket packet;
    BinkAudioChannel c;
    c.quantisers.assign(l.bands.size() - 1, 0);
    for (int i = 2; i < l.frame_len; i += 512) c.runs.push_back({std::uint8_t{15}, 0, {}});
    packet.blocks.assign(200, BinkAudioBlock{{c}});
    const Bytes bytes = halvwrite::bink_audio_packet(packet, false, false);
    // 4 bytes of head and 44 for each block. This pins how small a block can be next to the 3840
    // samples it yields.
    EXPECT_EQ(bytes.size(), 4 + 200u * 44);
    BinkAudio audio(t.rate, t.channels, t.dct, t.revision);
    std::vector<std::int16_t> out;
    // The limit is not exact. After one block 3840 is still below 5000, so a second is decoded;
    // 7680 is past it and decoding stops. Stopping this way counts as success, and whole blocks
    // are kept.
    ASSERT_TRUE(audio.decode(bytes, out, 5000).ok());
    EXPECT_EQ(out.size(), 2 * 3840u);
    out.clear();
    BinkAudio unlimited(t.rate, t.channels, t.dct, t.revision);
    ASSERT_TRUE(unlimited.decode(bytes, out).ok());
    EXPECT_EQ(out.size(), 200 * 3840u);
}

// Decoders of one block size and variant share one set of tables; a track
// the decoder cannot play gets none and is refused at its first packet.
TEST(BinkAudio, TablesAreSharedBySizeAndMadeOnlyForPlayableTracks) {
    const BinkAudio a(22050, 1, true, 'm');
    const BinkAudio b(22050, 2, true, 'n');
    const BinkAudio dft(22050, 1, false, 'm');
    const BinkAudio longer(44100, 1, true, 'm');
    ASSERT_NE(a.transform, nullptr);
    // The pointers themselves are compared. Channel count and revision differ, but both tracks are
    // DCT with blocks of 1024 values, and only those two things select the tables.
    EXPECT_EQ(a.transform, b.transform);
    EXPECT_NE(a.transform, dft.transform);
    EXPECT_NE(a.transform, longer.transform);
    EXPECT_EQ(longer.transform->size, 2048);

    const struct {
        Track track;
        const char* why;
    } refused[] = {
        {{44100, 3, false, 'm'}, "three channels in one transform"},
        {{22050, 3, true, 'm'}, "three channels of their own"},
        {{44100, 8, false, 'm'}, "blocks of 16384 values"},
        {{22050, 0, true, 'm'}, "no channel"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.why);
        BinkAudio audio(r.track.rate, r.track.channels, r.track.dct, r.track.revision);
        EXPECT_EQ(audio.transform, nullptr);
        // A refused track gets no coefficient buffer either. Construction itself does not fail;
        // the error comes from decode().
        EXPECT_TRUE(audio.coeffs[0].empty());
        std::vector<std::int16_t> out;
        // Well over the 4-byte minimum, so the refusal comes from the track and not from a short
        // packet.
        const auto result = audio.decode(Bytes(64, 0x55), out);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, "Bink audio: unsupported track");
        EXPECT_TRUE(out.empty());
    }
}

// Decoders on several threads at once read the shared tables only, and each
// gives the samples one decoder alone gives.
TEST(BinkAudio, DecodersOnSeveralThreadsAgree) {
    const Track t{44100, 2, false, 'm'};
    BinkPick pick{21};
    const Layout l = layout_of(t);
    const std::vector<BinkAudioPacket> packets = {{{some_block(pick, l), some_block(pick, l)}, 0, {}},
                                                  {{some_block(pick, l)}, 0, {}}};
    const std::vector<std::int16_t> alone = decoded(t, packets);
    // Sized before any thread starts and not resized after, so the references held by the threads
    // stay valid. Each thread writes only its own element.
    std::vector<std::vector<std::int16_t>> each(4);
    std::vector<std::thread> threads;
    for (std::vector<std::int16_t>& out : each)
        threads.emplace_back([&out, &t, &packets] { out = decoded(t, packets); });
    // All threads must be joined before the outputs are read, and before the locals they refer to
    // go away.
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<std::int16_t>& out : each) EXPECT_EQ(out, alone);
}

}  // namespace
}  // namespace halvkit::video::bink::audio_test
