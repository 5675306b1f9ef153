/*
 * Tests VideoPlayer from finding a file to its last frame, mostly with small clips written into a
 * test installation. A test calls start, which hands the file to a loader, then poll_loaded until
 * the player has taken the clip over or the load has failed, and after that update or draw. Times
 * are plain numbers passed in by the test, so frame steps don't depend on the real clock. The
 * answers are bare numbers: a poll gives 2 for a clip taken over and 3 for a failed load, while
 * update gives 0 to go on, 1 for a loop's wrap and 2 when nothing plays any more.
 */
#include "app/video/video_player.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tests/app/video/video_rig.h"
#include "tests/render/sdl/software_surface.h"
#include "tests/support/bink_clips.h"
#include "tests/support/smacker_clips.h"
#include "tests/support/webm_clips.h"

namespace {

using tavro::app::Clip;
using tavro::app::VideoPlayer;
using tavro_test::render::SoftwareSurface;
using tavro_test::video::counting_clip;
using tavro_test::video::poll_loaded;
using tavro_test::video::VideoInstallation;
namespace hv = halvkit::video;

// The colour entry i of the rig's palette shows as.
std::array<std::uint8_t, 4> shown(std::uint8_t i) {
    // Each channel is widened the way the expected picture needs it, so the result can be compared
    // directly with pixels read back from a surface; alpha is full because video pictures are
    // opaque.
    const halvwrite::SmackerColour c = tavro_test::video::rig_palette()[i];
    return {tavro_test::smacker_widened(c[0]), tavro_test::smacker_widened(c[1]),
            tavro_test::smacker_widened(c[2]), 255};
}

std::array<std::uint8_t, 4> pixel(const tavro::render::RgbaImage& image, int x, int y) {
    // Four bytes a pixel, rows without padding. In an image 240 wide, pixel (10, 20) starts at
    // byte (20 * 240 + 10) * 4 = 19240. The caller must keep x and y inside the picture, as
    // nothing here checks them.
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

// Lookup goes by name alone: files of one to three junk bytes count as available, and only the
// load finds out that their content is unusable.
TEST(VideoPlayer, FindsVideosByNumber) {
    VideoInstallation install("video_find");
    install.write("VideoSmk/12.bk2", {1, 2, 3});
    // The upper-case extension must be found as well, and find returns the name as it is spelled
    // on disk.
    install.write("VideoSmk/14.SMK", {1});
    install.write("VideoSmk/14.bk2", {1});
    VideoPlayer player(nullptr, install.directory);
    EXPECT_EQ(tavro::app::video_path(12, ".smk"), "VideoSmk/12.smk");
    ASSERT_TRUE(player.find(12));
    EXPECT_EQ(player.find(12)->filename(), "12.bk2");
    EXPECT_EQ(player.find(14)->filename(), "14.SMK") << "a Smacker file comes first";

    // Video 12 goes to the Bink reader, which finds three bytes too short.
    ASSERT_TRUE(player.start(12, false, 0));
    testing::internal::CaptureStderr();
    // The error text is written by the poll that takes the failure over, not by the loader, so
    // capturing after start still catches it. Number 0 afterwards means that no video is held.
    EXPECT_EQ(poll_loaded(player, 0), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "video 12: Bink: file too short\n");
    EXPECT_FALSE(player.busy());
    EXPECT_EQ(player.number, 0u);

    // A missing video is remembered until the package videos change; a
    // start that finds no file remembers that too.
    EXPECT_FALSE(player.available(13));
    install.write("VideoSmk/13.smk", {1});
    EXPECT_FALSE(player.available(13));
    // Even an empty list makes the player forget which videos it missed, so 13, written after the
    // first lookup, is now seen.
    player.set_package_videos({});
    EXPECT_TRUE(player.available(13));
    EXPECT_FALSE(player.start(15, false, 0));
    install.write("VideoSmk/15.smk", {1});
    EXPECT_FALSE(player.available(15));

    // Package videos are numbered from 60000 by their place in the list. Three entries reach
    // 60002, so 60003 exists only once a fourth is added. None of these files is written here, so
    // the answer comes from the list.
    std::vector<std::filesystem::path> packages{"a.webm", "b.smk", "c.smk"};
    player.set_package_videos(packages);
    EXPECT_FALSE(player.available(60003));
    EXPECT_FALSE(player.start(60003, false, 0));
    packages.push_back("d.webm");
    player.set_package_videos(packages);
    EXPECT_TRUE(player.available(60003));
    EXPECT_EQ(player.find(60003), std::filesystem::path("d.webm"));
    EXPECT_EQ(player.find(60000), std::filesystem::path("a.webm"));
}

// The texture holds the picture as the reader shows it: interlaced and
// line-doubled Smacker pictures twice as high, scaled nearest; Bink and
// WebM pictures scaled linear.
TEST(VideoPlayer, TextureSizeAndScaling) {
    VideoInstallation install("video_texture");
    SoftwareSurface surface(64, 64);
    VideoPlayer player(surface.renderer, install.directory);
    const struct {
        const char* name;
        bool interlaced;
        bool doubled;
        int height;
    } smacker[] = {
        {"plain", false, false, 200}, {"interlaced", true, false, 400}, {"doubled", false, true, 400}};
    for (const auto& c : smacker) {
        SCOPED_TRACE(c.name);
        halvwrite::SmackerClip clip = counting_clip(320, 200, 2);
        clip.interlaced = c.interlaced;
        clip.doubled = c.doubled;
        install.clip(20, clip);
        // From the second round on the player still has the previous clip open; start replaces it,
        // and the texture must then take the new clip's size.
        ASSERT_TRUE(player.start(20, false, 0));
        ASSERT_EQ(poll_loaded(player, 0), 2);
        ASSERT_NE(player.texture, nullptr);
        float w = 0;
        float h = 0;
        SDL_GetTextureSize(player.texture, &w, &h);
        EXPECT_EQ(w, 320.0f);
        EXPECT_EQ(h, static_cast<float>(c.height));
        // Set to the opposite of the expected mode first, so a query that leaves the variable
        // untouched can't pass the check.
        SDL_ScaleMode mode = SDL_SCALEMODE_LINEAR;
        SDL_GetTextureScaleMode(player.texture, &mode);
        EXPECT_EQ(mode, SDL_SCALEMODE_NEAREST);
    }
    for (const bool webm : {false, true}) {
        SCOPED_TRACE(webm ? "WebM" : "Bink");
        // A finished Loading is put together by hand, so poll takes the clip over without a file
        // or a loader thread. With no other thread holding it, the fields can be set without its
        // lock, and number has to be set here because start was not called.
        auto loading = std::make_shared<VideoPlayer::Loading>();
        hv::Bink bink;
        bink.width = 320;
        bink.height = 200;
        bink.frame_count = 1;
        hv::Webm other;
        other.width = 320;
        other.height = 200;
        other.frame_count = 1;
        loading->clip = webm ? Clip(std::move(other)) : Clip(std::move(bink));
        loading->done = true;
        player.loading = loading;
        player.number = 21;
        ASSERT_EQ(player.poll(0), 2);
        float w = 0;
        float h = 0;
        SDL_GetTextureSize(player.texture, &w, &h);
        EXPECT_EQ(h, 200.0f);
        SDL_ScaleMode mode = SDL_SCALEMODE_NEAREST;
        SDL_GetTextureScaleMode(player.texture, &mode);
        EXPECT_EQ(mode, SDL_SCALEMODE_LINEAR);
    }
}

TEST(VideoPlayer, DrawsAcrossTheWindowAndIntoARectangle) {
    VideoInstallation install("video_draw");
    // Colours by 16-pixel squares, so the scaled picture is easy to check.
    halvwrite::SmackerClip clip = counting_clip(320, 240, 1);
    // The squares are numbered 20 to a row: pixel (40, 50) lies in square 2 + 3 * 20 = 62. The
    // last squares run past 255 and wrap, 299 becoming 43, which does no harm because the expected
    // colours are read from the same array.
    for (std::size_t y = 0; y < 240; ++y) {
        for (std::size_t x = 0; x < 320; ++x)
            clip.frames[0].pixels[y * 320 + x] = static_cast<std::uint8_t>(x / 16 + y / 16 * 20);
    }
    install.clip(30, clip);
    // Fractions are cut off, which matches nearest scaling: at double size, window pixels 192 and
    // 193 both read source column 0.
    const auto source = [&clip](double x, double y) {
        return shown(clip.frames[0].pixels[static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)]);
    };

    SoftwareSurface window(1024, 768);
    VideoPlayer player(window.renderer, install.directory);
    ASSERT_TRUE(player.start(30, false, 0));
    ASSERT_EQ(poll_loaded(player, 0), 2);
    player.draw(1024, 768);
    const tavro::render::RgbaImage full = window.picture();
    const std::array<std::uint8_t, 4> black{0, 0, 0, 255};
    for (int y = 0; y < 768; y += 4) {
        for (int x = 0; x < 1024; x += 4) {
            // The 320x240 picture is doubled to 640x480 and centred: (1024 - 640) / 2 = 192 and
            // (768 - 480) / 2 = 144. Steps of 4 land on both sides of each edge, for example 188
            // outside and 192 inside.
            const bool inside = x >= 192 && x < 192 + 640 && y >= 144 && y < 144 + 480;
            ASSERT_EQ(pixel(full, x, y), inside ? source((x - 192) / 2.0, (y - 144) / 2.0) : black)
                << x << "," << y;
        }
    }

    SoftwareSurface small(240, 200);
    // A white ground shows exactly which pixels draw_in touches, since both its black and the
    // picture would be lost on a black one.
    SDL_SetRenderDrawColor(small.renderer, 255, 255, 255, 255);
    SDL_RenderClear(small.renderer);
    // A texture belongs to the renderer that made it, so the open clip has to get a new one here.
    // The picture must appear again without another load.
    player.set_renderer(small.renderer);
    player.draw_in(10, 20, 200, 150);
    const tavro::render::RgbaImage boxed = small.picture();
    const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
    // The rectangle covers x 10 to 209 and y 20 to 169; the four probes lie one pixel outside each
    // side.
    EXPECT_EQ(pixel(boxed, 9, 20), white);
    EXPECT_EQ(pixel(boxed, 210, 20), white);
    EXPECT_EQ(pixel(boxed, 10, 19), white);
    EXPECT_EQ(pixel(boxed, 10, 170), white);
    // The middles of the squares, 10 pixels wide at 200 / 320.
    for (int sy = 0; sy < 15; ++sy) {
        for (int sx = 0; sx < 20; ++sx) {
            ASSERT_EQ(pixel(boxed, 10 + sx * 10 + 5, 20 + sy * 10 + 5), source(sx * 16 + 8, sy * 16 + 8))
                << sx << "," << sy;
        }
    }

    // Without a texture the rectangle is only blackened.
    player.release_texture();
    SDL_SetRenderDrawColor(small.renderer, 255, 255, 255, 255);
    SDL_RenderClear(small.renderer);
    player.draw_in(10, 20, 200, 150);
    EXPECT_EQ(pixel(small.picture(), 100, 100), black);
}

// Frame k shows from the start + k × 100 ms; every due frame is decoded, the
// first one held as long as asked.
TEST(VideoPlayer, StepsFramesByTheClock) {
    VideoInstallation install("video_steps");
    install.clip(40, counting_clip(8, 8, 5));
    VideoPlayer player(nullptr, install.directory);
    const auto position = [&player] { return tavro::app::position(*player.clip); };
    EXPECT_EQ(player.update(0), 2) << "nothing open or loading";
    ASSERT_TRUE(player.start(40, false, 0));
    EXPECT_EQ(player.update(0), 0) << "loading";
    ASSERT_EQ(poll_loaded(player, 1000), 2);
    // The clock starts at the time given to the poll that took the clip over, not at start.
    // Position counts decoded frames, so it is already 1 with the first picture ready.
    EXPECT_EQ(player.start_ms, 1000u);
    EXPECT_EQ(position(), 1u);
    player.hold_until(1200);
    // A hold only ever moves the start later: 1200 replaces 1000, and the earlier 900 changes
    // nothing.
    player.hold_until(900);
    EXPECT_EQ(player.start_ms, 1200u);
    const struct {
        std::uint64_t now;
        std::uint8_t answer;
        std::uint32_t position;
    } steps[] = {{1100, 0, 1}, {1299, 0, 1}, {1300, 0, 2}, {1550, 0, 4}, {1699, 0, 5}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.now);
        EXPECT_EQ(player.update(s.now), s.answer);
        EXPECT_EQ(position(), s.position);
    }
    std::vector<std::uint8_t> rgba;
    std::visit([&rgba](const auto& reader) { reader.to_rgba(rgba); }, *player.clip);
    EXPECT_EQ((std::array<std::uint8_t, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}), shown(5))
        << "the last frame";
    // Five frames of 100 ms end at 1200 + 500 = 1700, so the last frame gets its full time before
    // the clip closes.
    EXPECT_EQ(player.update(1700), 2);
    EXPECT_FALSE(player.busy());
    EXPECT_EQ(player.number, 0u);
}

// Three frames of 100 ms make a round of 300 ms. Only the call that crosses the end answers 1,
// which lets a caller restart the sound once a round.
TEST(VideoPlayer, ALoopWrapsOncePerRound) {
    VideoInstallation install("video_loop");
    install.clip(41, counting_clip(8, 8, 3));
    VideoPlayer player(nullptr, install.directory);
    ASSERT_TRUE(player.start(41, true, 0));
    ASSERT_EQ(poll_loaded(player, 0), 2);
    std::vector<std::uint64_t> wraps;
    for (std::uint64_t now = 0; now <= 1000; now += 10) {
        if (player.update(now) == 1) {
            wraps.push_back(now);
            EXPECT_EQ(tavro::app::position(*player.clip), 1u) << "the first frame again";
        }
    }
    EXPECT_EQ(wraps, (std::vector<std::uint64_t>{300, 600, 900}));
    EXPECT_TRUE(player.busy());
}

TEST(VideoPlayer, ClipsThatEndAtOnceOrBreak) {
    VideoInstallation install("video_break");
    install.clip(42, counting_clip(8, 8, 3));
    // Both damaged clips load normally, since a broken frame is noticed only when it is decoded.
    // At 150 ms frame 1 is due and fine; at 250 ms frame 2 is due, and the clip ends with a
    // message that counts frames from 0.
    halvwrite::SmackerClip damaged = tavro_test::varied_clip(4, 64, 32);
    damaged.damage.cut_frame = 2;
    install.clip(43, damaged);
    VideoPlayer player(nullptr, install.directory);

    ASSERT_TRUE(player.start(42, false, 0));
    ASSERT_EQ(poll_loaded(player, 0), 2);
    std::get<hv::Smacker>(*player.clip).frame_us = 0;
    EXPECT_EQ(player.update(0), 2) << "a frame of no duration ends the clip";
    EXPECT_FALSE(player.busy());

    ASSERT_TRUE(player.start(43, false, 0));
    ASSERT_EQ(poll_loaded(player, 0), 2);
    EXPECT_EQ(player.update(150), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(player.update(250), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "video 43: damaged frame 2\n");
    EXPECT_FALSE(player.busy());

    // A Bink frame that breaks is named by its index too.
    halvwrite::BinkClip bink = tavro_test::varied_bink_clip('m', 64, 64, 0, 3, 9);
    bink.frames[2].picture.slice_offsets = std::vector<std::uint32_t>{1u << 20};
    install.bink(47, bink);
    ASSERT_TRUE(player.start(47, false, 0));
    ASSERT_EQ(poll_loaded(player, 0), 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(player.update(70), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "video 47: damaged frame 2\n");
    EXPECT_FALSE(player.busy());
}

// A load that was stopped runs on alone; the next one is not disturbed.
TEST(VideoPlayer, StopRightAfterStart) {
    VideoInstallation install("video_stop");
    install.clip(44, counting_clip(8, 8, 3));
    install.clip(45, counting_clip(16, 4, 3));
    VideoPlayer player(nullptr, install.directory);
    ASSERT_TRUE(player.start(44, false, 0));
    // This second owner keeps the Loading reachable after stop has made the player let go of it.
    const std::shared_ptr<VideoPlayer::Loading> first = player.loading;
    player.stop();
    EXPECT_FALSE(player.busy());
    EXPECT_EQ(player.poll(0), 0);
    ASSERT_TRUE(player.start(45, false, 0));
    ASSERT_EQ(poll_loaded(player, 0), 2);
    // The widths differ, 8 against 16, so a result from the stopped load could not pass for the
    // new one.
    EXPECT_EQ(std::get<hv::Smacker>(*player.clip).width, 16u);
    EXPECT_EQ(player.number, 45u);
    // The first loader still hands its result to the Loading it holds.
    for (int i = 0; i < 60000; ++i) {
        {
            // The lock is released before the sleep; held through it, it would keep the loader
            // from storing its result.
            const std::lock_guard<std::mutex> guard(first->lock);
            if (first->done) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::lock_guard<std::mutex> guard(first->lock);
    EXPECT_TRUE(first->done && first->clip.has_value());
}

// Bit i of the mask asks for track i; a mask of 0 for every track.
TEST(VideoPlayer, TheTrackMaskChoosesTheSound) {
    VideoInstallation install("video_tracks");
    halvwrite::SmackerClip clip = counting_clip(8, 8, 3);
    halvwrite::SmackerTrack absent;
    absent.present = false;
    // Tracks 0 and 2 carry levels 100 and 300, track 1 is absent and track 3 has no samples. Mask
    // 0x05 asks for bits 0 and 2 and gets both levels, while 0x02 and 0x08 give no sound at all
    // rather than falling back to every track.
    clip.tracks = {tavro_test::video::rig_track(300, 100), absent, tavro_test::video::rig_track(300, 300),
                   tavro_test::video::rig_track(0)};
    install.clip(46, clip);
    VideoPlayer player(nullptr, install.directory);
    const struct {
        std::uint8_t mask;
        std::vector<std::int16_t> levels;
    } cases[] = {{0, {100, 300}}, {0x02, {}}, {0x04, {300}}, {0x05, {100, 300}}, {0x08, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mask));
        ASSERT_TRUE(player.start(46, false, c.mask));
        ASSERT_EQ(poll_loaded(player, 0), 2);
        std::vector<std::int16_t> levels;
        // at(0) throws on a track without samples, so an empty track handed to the player's list
        // would fail the test.
        for (const auto& track : player.tracks) levels.push_back(track->samples.at(0));
        EXPECT_EQ(levels, c.levels);
    }
}

// A package's WebM file plays as video 60000 with both its Opus tracks, and
// each frame shows as the reader converts it, where `draw` places it.
TEST(VideoPlayer, PlaysAPackageWebm) {
    namespace tw = tavro_test::webm;
    mediawrite::Av1Stream stream;
    stream.width = 160;
    stream.height = 120;
    const std::vector<mediawrite::YuvPicture> pictures =
        tw::varied_pictures(160, 120, mediawrite::ChromaLayout::i420, 2);
    mediawrite::OpusStream stereo;
    stereo.channels = 2;
    const std::vector<mediawrite::OpusTrack> sound = {tw::opus({}, tw::tones(1, 4800, 440)),
                                                      tw::opus(stereo, tw::tones(2, 4800, 660))};
    mediawrite::ClipLayout layout;
    layout.frame_ns = 100000000;
    VideoInstallation install("video_webm");
    const std::filesystem::path file = install.write(
        "mods/films/intro.webm",
        mediawrite::webm_file(mediawrite::webm_clip(stream, tw::encoded(stream, pictures), sound, layout)));

    // On a window 512 pixels wide a video is shown at most at its size.
    SoftwareSurface window(512, 384);
    VideoPlayer player(window.renderer, install.directory);
    player.set_package_videos({file});
    ASSERT_TRUE(player.start(60000, false, 0));
    ASSERT_EQ(poll_loaded(player, 0), 2);
    ASSERT_TRUE(std::holds_alternative<hv::Webm>(*player.clip));
    ASSERT_EQ(player.tracks.size(), 2u);
    EXPECT_EQ(player.tracks[0]->channels, 1);
    EXPECT_EQ(player.tracks[1]->channels, 2);
    EXPECT_EQ(player.tracks[1]->rate, 48000u);
    EXPECT_FALSE(player.tracks[1]->samples.empty());

    // Compares the whole window, with the 160x120 picture unscaled at (512 - 160) / 2 = 176 and
    // (384 - 120) / 2 = 132. A failed ASSERT leaves only this lambda, so the test goes on after
    // it.
    const auto expect_frame = [&](std::size_t f) {
        player.draw(512, 384);
        const tavro::render::RgbaImage shown = window.picture();
        const std::vector<std::uint8_t> frame = tw::expected_rgba(pictures[f], tw::kBt601, false, 160, 120);
        for (int y = 0; y < 384; ++y) {
            for (int x = 0; x < 512; ++x) {
                const bool inside = x >= 176 && x < 176 + 160 && y >= 132 && y < 132 + 120;
                std::array<std::uint8_t, 4> want{0, 0, 0, 255};
                if (inside) {
                    const std::size_t at = (static_cast<std::size_t>(y - 132) * 160 + (x - 176)) * 4;
                    want = {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
                }
                ASSERT_EQ(pixel(shown, x, y), want) << "frame " << f << " at " << x << "," << y;
            }
        }
    };
    expect_frame(0);
    EXPECT_EQ(player.update(150), 0);
    expect_frame(1);
    EXPECT_EQ(player.update(200), 2) << "two frames of 100 ms";
}

// A Bink clip of 10 frames a second: its frames by the clock, its track
// decoded by the loader, and its picture shown as the reader converts it.
TEST(VideoPlayer, PlaysABinkVideoWithItsSound) {
    VideoInstallation install("video_bink");
    halvwrite::BinkClip clip = tavro_test::varied_bink_clip('m', 96, 64, 0, 4, 5);
    clip.rate_dividend = 10;
    halvwrite::BinkAudioTrack track;
    track.dct = true;
    tavro_test::BinkPick pick{3};
    // One sound packet for each of the four frames; at 960 samples each, the loader must deliver
    // 3840.
    for (int f = 0; f < 4; ++f) {
        halvwrite::BinkAudioPacket packet;
        packet.blocks.push_back(tavro_test::some_block(pick, tavro_test::layout_of({22050, 1, true, 'm'})));
        track.packets.push_back(halvwrite::bink_audio_packet(packet, true, false));
    }
    clip.tracks.push_back(std::move(track));
    install.bink(12, clip);
    const std::vector<tavro_test::bink_oracle::Picture> pictures = tavro_test::bink_oracle::decode_clip(clip);

    SoftwareSurface window(96, 64);
    VideoPlayer player(window.renderer, install.directory);
    ASSERT_TRUE(player.start(12, false, 0));
    ASSERT_EQ(poll_loaded(player, 1000), 2);
    ASSERT_TRUE(std::holds_alternative<hv::Bink>(*player.clip));
    EXPECT_EQ(tavro::app::frame_us(*player.clip), 100'000u);
    ASSERT_EQ(player.tracks.size(), 1u);
    EXPECT_EQ(player.tracks[0]->rate, 22050u);
    EXPECT_EQ(player.tracks[0]->samples.size(), 4 * 960u);
    for (const std::uint64_t now : {1000u, 1150u, 1250u, 1399u}) {
        SCOPED_TRACE(now);
        EXPECT_EQ(player.update(now), 0);
        // Position is one ahead of the frame on show: at 1250 the clip is 250 ms in, three frames
        // are decoded and frame 2 shows.
        const std::uint32_t shown_frame = tavro::app::position(*player.clip) - 1;
        EXPECT_EQ(shown_frame, (now - 1000) / 100);
        // The rectangle, the window and the clip are all 96x64, so nothing is scaled and the whole
        // pixel buffer can be compared.
        player.draw_in(0, 0, 96, 64);
        EXPECT_EQ(window.picture().pixels, tavro_test::bink_oracle::rgba(clip, pictures[shown_frame]));
    }
    EXPECT_EQ(player.update(1400), 2);
    EXPECT_FALSE(player.busy());
}

}  // namespace
