/*
 * Draws six short videos in memory and writes them as Smacker files below a given root.
 * make_videos puts each clip together from a palette and a patterned picture; four of them get a
 * moving bar and one of these a sound track. sample_videos builds the set on its first call and
 * keeps it, so the references it and sample_video hand out stay valid while the program runs.
 * write_sample_videos encodes that same set once and reuses the bytes for each root it is given.
 */
#include "tools/halvwrite/sample_videos.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/halvwrite/output.h"

namespace halvwrite {

namespace {

// A palette of a few colours of the given hue and shades of grey.
SmackerPalette video_palette(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    SmackerPalette p{};
    for (std::size_t i = 0; i < 256; ++i) {
        // Components stay within 0 to 63: 255 / 4 is 63, so colour 255, used for the frame and the
        // bar, is the brightest grey.
        const auto grey = static_cast<std::uint8_t>(i / 4);
        p[i] = {grey, grey, grey};
    }
    // Replaces greys 1 to 8 with eighths of the hue: a red of 20 gives 2 at entry 1 and 20 at
    // entry 8. Entry 0 stays black.
    for (std::uint8_t i = 0; i < 8; ++i) {
        p[1 + i] = {static_cast<std::uint8_t>(red * (i + 1) / 8),
                    static_cast<std::uint8_t>(green * (i + 1) / 8),
                    static_cast<std::uint8_t>(blue * (i + 1) / 8)};
    }
    return p;
}

// Squares of 16 pixels in stripes of colour 1 to 8, with a frame of colour
// 255, so that a picture scaled for the window is easy to compare.
std::vector<std::uint8_t> logo_picture(std::uint32_t width, std::uint32_t height, std::uint32_t turn) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The 16 is added to x instead of taken from width, because the numbers are unsigned
            // and width - 16 would wrap round for a narrow picture.
            const bool edge = x < 16 || y < 16 || x + 16 >= width || y + 16 >= height;
            // Each row of squares is shifted by turn colours against the row above. With turn 3, x
            // 40 and y 50 lie in column 2 of row 3: 1 + (2 + 9) % 8 is colour 4.
            pixels[std::size_t{y} * width + x] =
                edge ? 255 : static_cast<std::uint8_t>(1 + (x / 16 + y / 16 * turn) % 8);
        }
    }
    return pixels;
}

// A still: the same picture in every frame, 100 ms each.
SmackerClip still(std::uint32_t width, std::uint32_t height, std::uint32_t turn, std::size_t frames,
                  const SmackerPalette& palette) {
    SmackerClip clip;
    clip.width = width;
    clip.height = height;
    clip.rate = 100;
    const std::vector<std::uint8_t> picture = logo_picture(width, height, turn);
    // The palette goes with the first frame alone. This frame is pushed before the loop, so a
    // count of 0 would still give a clip of one frame.
    clip.frames.push_back({picture, palette, {}, {}});
    for (std::size_t f = 1; f < frames; ++f) clip.frames.push_back({picture, std::nullopt, {}, {}});
    return clip;
}

// A bar of colour 255 moving across a still background.
SmackerClip moving(std::uint32_t width, std::uint32_t height, std::size_t frames,
                   const SmackerPalette& palette) {
    SmackerClip clip = still(width, height, 3, frames, palette);
    for (std::size_t f = 0; f < frames; ++f) {
        // Each frame owns a copy of the picture, so the bar leaves no trail in later frames.
        std::vector<std::uint8_t>& pixels = clip.frames[f].pixels;
        // Eight pixels further per frame: frame 29 starts at 232. At width 160 the bar would be
        // back at 0 in frame 20.
        const std::uint32_t bar = static_cast<std::uint32_t>(f * 8 % width);
        for (std::uint32_t y = height / 3; y < height * 2 / 3; ++y) {
            for (std::uint32_t x = bar; x < bar + 8 && x < width; ++x)
                pixels[std::size_t{y} * width + x] = 255;
        }
    }
    return clip;
}

std::vector<std::int16_t> tone(double hz, std::uint32_t rate, std::size_t frames) {
    std::vector<std::int16_t> samples(frames);
    // An amplitude of 12000 keeps well inside 16 bits; the cast cuts off the fraction.
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = static_cast<std::int16_t>(
            12000 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return samples;
}

std::vector<SampleVideo> make_videos() {
    std::vector<SampleVideo> videos;
    videos.push_back({8, "VideoSMK/8.smk", still(320, 240, 1, 10, video_palette(63, 20, 0))});
    videos.push_back({9, "VideoSMK/9.SMK", still(320, 240, 2, 10, video_palette(0, 30, 63))});
    SampleVideo intro{58, "VideoSMK/58.Smk", moving(320, 240, 30, video_palette(20, 63, 20))};
    SmackerTrack sound;
    sound.compressed = true;
    sound.rate = 22050;
    // 66150 samples, three seconds to match the 30 frames of 100 ms.
    sound.samples = tone(kSampleIntroHz, sound.rate, sound.rate * 3);
    intro.clip.tracks = {sound};
    videos.push_back(std::move(intro));
    videos.push_back({6, "VideoSMK/6.smk", moving(160, 120, 20, video_palette(63, 63, 0))});
    videos.push_back({10, "VideoSMK/10.SMK", moving(320, 200, 40, video_palette(40, 0, 63))});
    videos.push_back(
        {kSampleMessageVideo, "VideoSMK/282.smk", moving(160, 120, 10, video_palette(0, 63, 63))});
    return videos;
}

}  // namespace

const std::vector<SampleVideo>& sample_videos() {
    static const std::vector<SampleVideo> videos = make_videos();
    return videos;
}

// Searches in list order; a number outside the set, such as 7, throws std::invalid_argument.
const SampleVideo& sample_video(std::uint16_t number) {
    for (const SampleVideo& video : sample_videos()) {
        if (video.number == number) return video;
    }
    throw std::invalid_argument("sample_video: no video " + std::to_string(number));
}

halvkit::core::Result<halvkit::core::Ok> write_sample_videos(const std::filesystem::path& root) {
    // Made once per process, like the sounds.
    static const std::vector<std::pair<std::string, Bytes>> written = [] {
        std::vector<std::pair<std::string, Bytes>> files;
        for (const SampleVideo& video : sample_videos())
            files.emplace_back(video.path, smacker_file(video.clip));
        return files;
    }();
    for (const auto& [path, bytes] : written) {
        HALVKIT_TRY(std::ignore, write_tree_file(root, path, bytes));
    }
    return halvkit::core::Ok{};
}

}  // namespace halvwrite
