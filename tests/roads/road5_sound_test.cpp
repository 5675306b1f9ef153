// Road 5: what the game plays, written to a file by SDL's disk audio driver,
// and the installation's intro on the screen. Every sound of the sample is
// a tone of its own, so the capture tells which sounds played.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "tests/roads/road.h"
#include "tests/support/smacker_clips.h"
#include "tools/halvwrite/sample_sounds.h"
#include "tools/halvwrite/sample_videos.h"

namespace {

namespace road = tavro_test::road;
namespace fs = std::filesystem;

// The rival scenario at its highest speed, looking at the bay where the
// computer founds its town: its houses and its market go up in view while
// the music plays. The same with either kind of sound switched off.
constexpr std::string_view kRoad5Heard =
    "SDL_AUDIO_DRIVER=disk SDL_AUDIO_DISK_OUTPUT_FILE=road5.raw build/play/app/tavrolan --game-dir "
    "build/play/sample-installation --scenario Szenes/Rival.szs --zoom 2 --size 640x480 --frames 600 --input "
    "\"key 61@1;key 61@2;key 61@3\"";
constexpr std::string_view kRoad5NoEffects =
    "SDL_AUDIO_DRIVER=disk SDL_AUDIO_DISK_OUTPUT_FILE=road5-music.raw build/play/app/tavrolan --game-dir "
    "build/play/sample-installation --scenario Szenes/Rival.szs --zoom 2 --size 640x480 --frames 600 --input "
    "\"key 61@1;key 61@2;key 61@3\" --no-sound";
constexpr std::string_view kRoad5Quiet =
    "SDL_AUDIO_DRIVER=disk SDL_AUDIO_DISK_OUTPUT_FILE=road5-quiet.raw build/play/app/tavrolan --game-dir "
    "build/play/sample-installation --scenario Szenes/Rival.szs --zoom 2 --size 640x480 --frames 600 --input "
    "\"key 61@1;key 61@2;key 61@3\" --no-sound --no-music";
// The two logos, then the intro: frame 320 falls in the intro, whose first
// picture waits for the sound queued before it.
constexpr std::string_view kRoad5Intro =
    "SDL_AUDIO_DRIVER=disk SDL_AUDIO_DISK_OUTPUT_FILE=road5-intro.raw build/play/app/tavrolan --game-dir "
    "build/play/sample-installation --scenario Szenes/Rival.szs --size 640x480 --intro --frames 320 "
    "--screenshot road5-intro.png";
constexpr std::uint16_t kRoad5IntroVideo = 58;

std::size_t road5_sounding(const std::vector<double>& mono) {
    std::size_t count = 0;
    for (const double v : mono) count += v != 0.0;
    return count;
}

bool road5_holds(const std::vector<double>& mono, double hz) {
    return tavro_test::road::tone_windows(mono, hz) > 0;
}

double road5_effect_hz(const std::string& name) {
    for (const halvwrite::SampleSoundFile& file : halvwrite::sample_effect_files())
        if (file.name == "SAMPLES/" + name + ".wav") return file.hz;
    ADD_FAILURE() << name;
    return 0.0;
}

bool road5_holds_music(const std::vector<double>& mono) {
    for (const halvwrite::SampleSoundFile& track : halvwrite::sample_music_files())
        if (road5_holds(mono, track.hz)) return true;
    return false;
}

// The colours a video's stripes are drawn in (its palette's entries 1 to 8).
std::set<std::array<std::uint8_t, 3>> road5_stripes(std::uint16_t video) {
    std::set<std::array<std::uint8_t, 3>> colours;
    const auto& palette = halvwrite::sample_video(video).clip.frames[0].palette.value();
    for (std::size_t i = 1; i <= 8; ++i) {
        colours.insert({tavro_test::smacker_widened(palette[i][0]),
                        tavro_test::smacker_widened(palette[i][1]),
                        tavro_test::smacker_widened(palette[i][2])});
    }
    return colours;
}

std::size_t road5_pixels_in(const halvkit::core::PngImage& image,
                            const std::set<std::array<std::uint8_t, 3>>& colours) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        count += colours.count({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]});
    return count;
}

TEST(Road5, TheGameIsHeardAndTheIntroSeen) {
    const road::User heard("road5_heard");
    const road::User no_effects("road5_no_effects");
    const road::User quiet("road5_quiet");
    const road::User intro("road5_intro");
    struct Run {
        const road::User& user;
        std::string_view line;
        const char* capture;
    };
    const Run runs[] = {{heard, kRoad5Heard, "road5.raw"},
                        {no_effects, kRoad5NoEffects, "road5-music.raw"},
                        {quiet, kRoad5Quiet, "road5-quiet.raw"},
                        {intro, kRoad5Intro, "road5-intro.raw"}};
    // The four runs go side by side: the sound plays in real time.
    std::vector<road::Running> running;
    for (const Run& run : runs)
        running.push_back(road::start(run.user, road::documented(run.line), run.user.home() / "log.txt"));
    std::vector<std::vector<double>> captures;
    for (std::size_t i = 0; i < running.size(); ++i) {
        const int code = running[i].wait();
        EXPECT_EQ(code, 0) << runs[i].line << "\n" << running[i].text();
        captures.push_back(tavro_test::road::captured_sound(runs[i].user.work() / runs[i].capture));
    }

    const double house = road5_effect_hz("wohnhaus");
    const double market = road5_effect_hz("markt");
    {
        SCOPED_TRACE("music and effects");
        const std::vector<double>& played = captures[0];
        EXPECT_GT(road5_sounding(played), played.size() / 4);
        EXPECT_TRUE(road5_holds_music(played));
        EXPECT_TRUE(road5_holds(played, house) || road5_holds(played, market))
            << "a house or the market built";
    }
    {
        SCOPED_TRACE("--no-sound: the music alone");
        const std::vector<double>& played = captures[1];
        EXPECT_TRUE(road5_holds_music(played));
        EXPECT_FALSE(road5_holds(played, house));
        EXPECT_FALSE(road5_holds(played, market));
    }
    {
        SCOPED_TRACE("--no-sound --no-music: silence");
        EXPECT_EQ(road5_sounding(captures[2]), 0u) << captures[2].size() << " frames written";
    }
    {
        SCOPED_TRACE("the intro");
        EXPECT_TRUE(road5_holds(captures[3], halvwrite::kSampleIntroHz)) << "its sound track";
        const auto bytes = halvkit::core::read_file(intro.work() / "road5-intro.png");
        ASSERT_TRUE(bytes.ok()) << bytes.error().message;
        const auto image = halvkit::core::decode_png(bytes.value());
        ASSERT_TRUE(image.ok()) << image.error().message;
        // The 320 x 240 intro is shown 1.25 times as large in the middle of
        // the window, its stripes within a frame of 16 pixels.
        const std::size_t stripes = road5_pixels_in(image.value(), road5_stripes(kRoad5IntroVideo));
        EXPECT_GT(stripes, std::size_t{360} * 260 * 3 / 4);
        EXPECT_EQ(road5_pixels_in(image.value(), road5_stripes(8)), 0u) << "the first logo";
        EXPECT_EQ(road5_pixels_in(image.value(), road5_stripes(9)), 0u) << "the second logo";
    }
    road::report("road 5: the music and the computer's building sounds are heard (" +
                 std::to_string(captures[0].size() / 44100) +
                 " s written), the music alone with --no-sound, " +
                 "silence with --no-sound --no-music; the intro's picture and sound play with --intro");
}

}  // namespace
