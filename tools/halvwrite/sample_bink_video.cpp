#include "tools/halvwrite/sample_bink_video.h"

#include <array>

#include "tools/halvwrite/output.h"

namespace halvwrite {

namespace {

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 240;
constexpr std::size_t kFrames = 90;  // 3 seconds at 30 a second
constexpr std::size_t kToneAt = 320;

// Luma, U and V of the blocks' colours: red, green, blue, yellow, cyan,
// magenta, white and a dark grey.
constexpr std::array<std::array<std::int32_t, 3>, 8> kColours = {{
    {81, 90, 240},
    {145, 54, 34},
    {41, 240, 110},
    {210, 16, 146},
    {170, 166, 16},
    {106, 202, 222},
    {235, 128, 128},
    {40, 128, 128},
}};

// A flat macroblock of a colour: DC values are 8 times the samples.
BinkMacroblock coloured(std::size_t colour) {
    const auto& c = kColours[colour % kColours.size()];
    BinkMacroblock mb;
    mb.quantiser = 8;
    for (std::size_t p = 0; p < 3; ++p) {
        const std::int32_t value = 8 * c[p == 0 ? 0 : p == 1 ? 2 : 1];
        for (BinkBlock& block : mb.planes[p].blocks) block.dc = value;
    }
    return mb;
}

// Key frames draw the blocks; the frames between copy them, and the lowest
// row moves 2 pixels to the left each frame.
BinkPicture picture(bool key) {
    BinkPicture p;
    const std::uint32_t columns = kWidth / 32;
    const std::uint32_t rows = (kHeight + 31) / 32;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            if (key) {
                p.macroblocks.push_back(coloured(r + 1 < rows ? c + 3 * r : c % 2 == 0 ? 6 : 7));
                continue;
            }
            BinkMacroblock mb;
            mb.type = r + 1 < rows ? BinkBlockType::copy : BinkBlockType::motion;
            if (mb.type == BinkBlockType::motion) mb.vectors = {{4, 0}};
            p.macroblocks.push_back(std::move(mb));
        }
    }
    return p;
}

// One block of the tone: a single coefficient, so every block is the same
// cosine and 960 samples on from the one before in phase.
BinkAudioBlock tone_block() {
    BinkAudioChannel c;
    c.quantisers.assign(bink_audio_layout(22050, 1, true).bands.size() - 1, 60);
    c.runs.push_back({std::uint8_t{14}, 0, {}});                                // 2 to 258
    BinkAudioRun tone{std::uint8_t{13}, 4, std::vector<std::int32_t>(128, 0)};  // 258 to 386
    tone.values[kToneAt - 258] = 13;
    c.runs.push_back(std::move(tone));
    c.runs.push_back({std::uint8_t{15}, 0, {}});  // 386 to 898
    c.runs.push_back({std::uint8_t{15}, 0, {}});  // to the end
    return {{c}};
}

BinkClip make_clip() {
    BinkClip clip;
    clip.revision = 'm';
    clip.width = kWidth;
    clip.height = kHeight;
    clip.rate_dividend = 30;
    clip.rate_divider = 1;
    BinkAudioTrack track;
    track.rate = 22050;
    track.dct = true;
    // 3 seconds of 960-sample blocks, spread over the frames.
    const std::size_t blocks = (std::size_t{3} * 22050 + 959) / 960;
    const BinkAudioBlock block = tone_block();
    std::size_t written = 0;
    for (std::size_t f = 0; f < kFrames; ++f) {
        BinkAudioPacket packet;
        for (; written < (f + 1) * blocks / kFrames; ++written) packet.blocks.push_back(block);
        track.packets.push_back(bink_audio_packet(packet, true, false));
        BinkFrame frame;
        frame.key = f % 30 == 0;
        frame.picture = picture(frame.key);
        clip.frames.push_back(std::move(frame));
    }
    clip.tracks.push_back(std::move(track));
    return clip;
}

}  // namespace

const BinkClip& sample_bink_clip() {
    static const BinkClip clip = make_clip();
    return clip;
}

halvkit::core::Result<halvkit::core::Ok> write_sample_bink_video(const std::filesystem::path& root) {
    static const Bytes bytes = bink_file(sample_bink_clip());
    return write_tree_file(root, kSampleBinkPath, bytes);
}

}  // namespace halvwrite
