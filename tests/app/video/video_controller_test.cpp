#include "app/video/video_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sound/game_sound.h"
#include "app/video/video_player.h"
#include "halvkit/platform/clock.h"
#include "tests/app/video/video_rig.h"

namespace {

using namespace tavro::app;
using tavro_test::video::counting_clip;
using tavro_test::video::VideoInstallation;

SDL_Event key(SDL_Keycode code) {
    SDL_Event event{};
    event.type = SDL_EVENT_KEY_DOWN;
    event.key.key = code;
    event.key.down = true;
    return event;
}

SDL_Event button(SDL_EventType type, Uint8 which, float x = 5.0f, float y = 5.0f) {
    SDL_Event event{};
    event.type = type;
    event.button.button = which;
    event.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event of_type(SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

// An installation with a short clip for each video number the tests use.
struct Videos {
    VideoInstallation install{"video_controller"};

    explicit Videos(std::vector<std::uint16_t> numbers = {6, 8, 9, 10, 42, 58, 100, 998, 1010, 2990}) {
        for (const std::uint16_t n : numbers) install.clip(n, counting_clip(8, 8, 3));
    }
    std::unique_ptr<VideoPlayer> player() const {
        return std::make_unique<VideoPlayer>(nullptr, install.directory);
    }
};

// A controller whose player shows the request, as the queue would have started it.
std::unique_ptr<VideoController> showing(const Videos& videos, const VideoRequest& request, bool in_game,
                                         GameSound* sound = nullptr) {
    auto video = std::make_unique<VideoController>(videos.player(), sound);
    EXPECT_TRUE(video->player()->start(request.number, request.loop, request.tracks));
    video->queue().started(request, in_game);
    return video;
}

// Runs frames at `now` until the video is no longer loading.
void frames_until_loaded(VideoController& video, std::uint64_t now) {
    video.frame(now, true);
    for (int i = 0; i < 60000 && video.player()->loading; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        video.frame(now, true);
    }
}

// Each event against each place a video can show in: the whole window takes
// every event but the window's own, a menu video only ends on a press or
// Escape, a minimap video only on a press inside the minimap frame.
TEST(VideoRouting, Table) {
    using R = VideoRouting;
    const struct {
        std::string name;
        SDL_Event event;
        R full;
        R menu;
        R minimap;
    } cases[] = {
        {"quit", of_type(SDL_EVENT_QUIT), R::pass_on, R::pass_on, R::pass_on},
        {"size", of_type(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED), R::pass_on, R::pass_on, R::pass_on},
        {"scale", of_type(SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED), R::pass_on, R::pass_on, R::pass_on},
        {"device reset", of_type(SDL_EVENT_RENDER_DEVICE_RESET), R::pass_on, R::pass_on, R::pass_on},
        {"device lost", of_type(SDL_EVENT_RENDER_DEVICE_LOST), R::pass_on, R::pass_on, R::pass_on},
        {"left up", button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT), R::left_released, R::pass_on,
         R::pass_on},
        {"right up", button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_RIGHT), R::swallowed, R::pass_on,
         R::pass_on},
        {"right down inside", button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT), R::swallowed,
         R::swallowed, R::swallowed},
        {"left down outside", button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, 50.0f, 5.0f), R::swallowed,
         R::swallowed, R::pass_on},
        {"pause key", key(SDLK_PAUSE), R::toggle_pause_video, R::pass_on, R::pass_on},
        {"escape", key(SDLK_ESCAPE), R::swallowed, R::swallowed, R::pass_on},
        {"other key", key(SDLK_A), R::swallowed, R::pass_on, R::pass_on},
        {"motion", of_type(SDL_EVENT_MOUSE_MOTION), R::swallowed, R::pass_on, R::pass_on},
        {"wheel", of_type(SDL_EVENT_MOUSE_WHEEL), R::swallowed, R::pass_on, R::pass_on},
        {"text", of_type(SDL_EVENT_TEXT_INPUT), R::swallowed, R::pass_on, R::pass_on},
    };
    const Videos videos;
    const SDL_Rect minimap{0, 0, 10, 10};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoController without(nullptr, nullptr);
        EXPECT_EQ(without.route(c.event, minimap), R::pass_on);
        VideoController idle(videos.player(), nullptr);
        EXPECT_EQ(idle.route(c.event, minimap), R::pass_on);

        const struct {
            const char* place;
            VideoRequest request;
            bool in_game;
            R expected;
        } places[] = {
            {"full window", VideoRequest{1010, 0, false, false, false, false}, true, c.full},
            {"menu", VideoRequest{10, 0, false, false, true, false}, false, c.menu},
            {"minimap", VideoRequest{100, 0, false, false, false, false}, true, c.minimap},
        };
        for (const auto& p : places) {
            SCOPED_TRACE(p.place);
            auto video = showing(videos, p.request, p.in_game);
            ASSERT_EQ(video->in_minimap(), std::string(p.place) == "minimap");
            EXPECT_EQ(video->full_window(), std::string(p.place) == "full window");
            EXPECT_EQ(video->route(c.event, minimap), p.expected);
            // A small or menu video that keeps an event ends; the whole
            // window ends only on Escape.
            const bool ended =
                p.expected == R::swallowed && (std::string(p.place) != "full window" || c.name == "escape");
            EXPECT_EQ(video->playing(), !ended);
        }
    }
    // Without an interface a minimap video lets every press through.
    auto video = showing(videos, VideoRequest{100, 0, false, false, false, false}, true);
    EXPECT_EQ(video->route(button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT), std::nullopt), R::pass_on);
    // After a reset the minimap video is gone and every event passes on.
    video->reset();
    EXPECT_FALSE(video->playing());
    EXPECT_EQ(video->route(button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT), minimap), R::pass_on);
}

// With the pause video wanted, Escape over a full-window video is the pause
// command; otherwise it ends the video and, during the start-up videos, the
// start-up videos still waiting, but nothing else.
TEST(VideoRouting, EscapeDuringTheStart) {
    const Videos videos;
    auto video = showing(videos, VideoRequest{8, 0, false, true, false, false}, false);
    video->queue().pending = {{9, 0, false, true, false, false},
                              {42, 0, false, false, false, true},
                              {58, 0, false, true, false, false}};
    EXPECT_EQ(video->route(key(SDLK_ESCAPE), std::nullopt), VideoRouting::swallowed);
    EXPECT_EQ(video->queued(), (std::vector<VideoRequest>{{42, 0, false, false, false, true}}));
    EXPECT_FALSE(video->playing());

    auto alone = showing(videos, VideoRequest{1010, 0, false, false, false, false}, true);
    alone->queue().pending = {{9, 0, false, true, false, false}};
    EXPECT_EQ(alone->route(key(SDLK_ESCAPE), std::nullopt), VideoRouting::swallowed);
    EXPECT_FALSE(alone->playing());
    EXPECT_EQ(alone->queued().size(), 1u) << "only the video itself ends";

    auto paused = showing(videos, VideoRequest{1010, 0, false, false, false, false}, true);
    EXPECT_TRUE(paused->toggle_pause(false));
    EXPECT_FALSE(paused->playing()) << "the pause video takes over";
    EXPECT_TRUE(paused->frame(0, true));
    EXPECT_TRUE(paused->pause_video_playing());
    EXPECT_EQ(paused->route(key(SDLK_ESCAPE), std::nullopt), VideoRouting::toggle_pause_video);
    EXPECT_TRUE(paused->playing());
}

TEST(VideoQueue, RequestsAndWhereTheyShow) {
    VideoQueue queue;
    EXPECT_FALSE(queue.request({8, 0, false, true, false, false}));
    EXPECT_FALSE(queue.request({9, 0, false, true, false, false}));
    EXPECT_FALSE(queue.request({7, 0, false, false, false, true}));
    EXPECT_EQ(queue.pending.size(), 3u);
    EXPECT_TRUE(queue.request({5, 0, false, false, false, false}));
    ASSERT_EQ(queue.pending.size(), 1u);
    EXPECT_EQ(queue.take_next()->number, 5u);
    EXPECT_FALSE(queue.take_next());

    const struct {
        VideoRequest request;
        bool in_game;
        bool in_minimap;
    } cases[] = {
        {{100, 0, false, false, false, false}, true, true},
        {{100, 0, false, false, false, false}, false, false},
        {{100, 0, true, false, false, false}, true, false},
        {{100, 0, false, true, false, false}, true, false},
        {{100, 0, false, false, true, false}, true, false},
        {{10, 0, false, false, false, false}, true, false},
        {{998, 0, false, false, false, false}, true, false},
        {{1010, 0, false, false, false, false}, true, false},
        {{1999, 0, false, false, false, false}, true, true},
        {{2000, 0, false, false, false, false}, true, false},
        {{59999, 0, false, false, false, false}, true, false},
        {{60000, 0, false, false, false, false}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request.number << " " << c.in_game);
        queue.started(c.request, c.in_game);
        EXPECT_EQ(queue.current, c.request);
        EXPECT_EQ(queue.in_minimap, c.in_minimap);
    }
}

// Without video 6 the pause state still toggles; a pause video that plays
// ends when the game runs again after a pause it did not end itself.
TEST(PauseVideo, TogglesAndEndsElsewhere) {
    const Videos without_six({1010});
    VideoController video(without_six.player(), nullptr);
    EXPECT_TRUE(video.toggle_pause(false));
    EXPECT_TRUE(video.queued().empty()) << "no video 6 to queue";
    EXPECT_FALSE(video.toggle_pause(false));
    EXPECT_TRUE(video.toggle_pause(false));
    EXPECT_FALSE(video.toggle_pause(true)) << "a paused game turns it off";

    const Videos videos;
    VideoController asked(videos.player(), nullptr);
    asked.request(1010, 0, false, false, false);
    EXPECT_TRUE(asked.toggle_pause(false));
    EXPECT_EQ(asked.queued(), (std::vector<VideoRequest>{{6, 0, true, false, false, false}}));
    EXPECT_TRUE(asked.frame(0, true));
    EXPECT_TRUE(asked.pause_video_playing());

    VideoController shown(videos.player(), nullptr);
    EXPECT_TRUE(shown.toggle_pause(false));
    EXPECT_TRUE(shown.frame(0, true));
    EXPECT_TRUE(shown.pause_video_playing());
    shown.follow_pause(false);
    EXPECT_TRUE(shown.playing()) << "not yet seen paused";
    shown.follow_pause(true);
    EXPECT_TRUE(shown.playing());
    shown.follow_pause(false);
    EXPECT_FALSE(shown.playing());
    EXPECT_FALSE(shown.pause_video().on);

    VideoController again(videos.player(), nullptr);
    EXPECT_TRUE(again.toggle_pause(false));
    EXPECT_TRUE(again.frame(0, true));
    EXPECT_FALSE(again.toggle_pause(false));
    EXPECT_FALSE(again.playing()) << "turning it off ends the pause video";

    // Video 6 as a plain request is no pause video.
    auto plain =
        showing(videos, VideoRequest{VideoController::kPauseVideo, 0, false, false, false, false}, true);
    EXPECT_FALSE(plain->pause_video_playing());
}

// Without a player nothing plays and nothing counts as waiting, however much
// was asked for.
TEST(VideoController, WithoutAPlayerNothingWaits) {
    VideoController video(nullptr, nullptr);
    video.request(1010, 0, false, false, false);
    EXPECT_FALSE(video.available(1010));
    EXPECT_FALSE(video.frame(0, true));
    EXPECT_FALSE(video.playing());
    EXPECT_FALSE(video.waiting());

    const Videos none(std::vector<std::uint16_t>{});
    VideoController missing(none.player(), nullptr);
    missing.request(1010, 0, false, false, false);
    EXPECT_TRUE(missing.waiting());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(missing.frame(0, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "video 1010 is missing\n");
    EXPECT_FALSE(missing.waiting());
}

// A start-up video left out of an installation with a language folder is
// no news; any other missing video is reported.
TEST(VideoController, AMissingIntro) {
    const struct {
        const char* name;
        bool language;
        bool intro;
        std::string log;
    } cases[] = {
        {"intro without a language folder", false, true, "video 8 is missing\n"},
        {"intro with a language folder", true, true, ""},
        {"a plain request with a language folder", true, false, "video 8 is missing\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Videos videos({58});
        if (c.language)
            videos.install.directory.language_path = videos.install.folder.path / "Loca" / "English";
        VideoController video(videos.player(), nullptr);
        video.request(8, 0, false, c.intro, false);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(video.frame(0, false));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    }
}

// A video to follow waits behind what was asked for before and stops
// nothing; two follow one after the other; a plain request drops both.
TEST(VideoController, FollowingVideosKeepTheirPlace) {
    const Videos videos;
    VideoController video(videos.player(), nullptr);
    video.request(1010, 0, false, false, false);
    EXPECT_TRUE(video.frame(0, true));
    video.follow(2990);
    video.follow(42);
    EXPECT_TRUE(video.playing());
    EXPECT_EQ(video.player()->number, 1010u);
    EXPECT_EQ(video.queued(), (std::vector<VideoRequest>{{2990, 0, false, false, false, true},
                                                         {42, 0, false, false, false, true}}));
    std::vector<std::uint16_t> played;
    for (std::uint64_t now = 0; now < 5000; now += 10) {
        frames_until_loaded(video, now);
        if (!video.playing()) break;
        if (played.empty() || played.back() != video.player()->number)
            played.push_back(video.player()->number);
    }
    EXPECT_EQ(played, (std::vector<std::uint16_t>{1010, 2990, 42}));

    video.follow(2990);
    video.follow(42);
    video.request(998, 0, false, false, false);
    EXPECT_EQ(video.queued(), (std::vector<VideoRequest>{{998, 0, false, false, false, false}}));
}

// A plain request while start-up videos wait drops them and stops the one
// that plays; "--video 58" with the intro queues 58 behind them.
TEST(VideoController, APlainRequestEndsTheStart) {
    const Videos videos;
    VideoController video(videos.player(), nullptr);
    for (const std::uint16_t n : {8, 9, 58}) video.request(n, 0, false, true, false);
    video.request(58, 0, false, true, false);
    EXPECT_EQ(video.queued().size(), 4u);
    EXPECT_TRUE(video.frame(0, false));
    EXPECT_EQ(video.player()->number, 8u);
    video.request(1010, 0, false, false, false);
    EXPECT_FALSE(video.playing());
    EXPECT_EQ(video.queued(), (std::vector<VideoRequest>{{1010, 0, false, false, false, false}}));
}

// The three answers of a load: loading shows (black), taken over starts the
// sound with the clip's tracks and holds the first picture until the queued
// sound has played, failed goes on with the next request.
TEST(VideoController, LoadsStartTheSound) {
    Videos videos;
    halvwrite::SmackerClip with_sound = counting_clip(8, 8, 3);
    with_sound.tracks = {tavro_test::video::rig_track(2000), tavro_test::video::rig_track(1500)};
    videos.install.clip(50, with_sound);
    videos.install.write("VideoSmk/51.smk", std::vector<std::uint8_t>(200, 'n'));
    halvkit::platform::use_fixed_clock(16);
    {
        GameSound sound(videos.install.directory, true, true);
        sound.open_device();
        VideoController video(videos.player(), &sound);
        // From the request on: the loader may fail clip 51 before the first
        // frame has asked, and that frame then says so.
        testing::internal::CaptureStderr();
        video.request(51, 0, false, false, false);
        video.follow(50);
        EXPECT_TRUE(video.frame(0, true));
        EXPECT_TRUE(video.player()->loading) << "loading";
        EXPECT_TRUE(sound.video_mode()) << "no music while it loads";
        EXPECT_TRUE(sound.video_voices().empty());
        frames_until_loaded(video, 0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, "video 51: Smacker: no SMK2/SMK4 signature\n");
        ASSERT_TRUE(video.player()->clip);
        EXPECT_EQ(video.player()->number, 50u);
        EXPECT_TRUE(sound.video_mode());
        EXPECT_EQ(video.player()->tracks.size(), 2u);
        if (sound.has_output()) {
            EXPECT_EQ(sound.video_voices().size(), 2u);
            EXPECT_GE(video.player()->start_ms, halvkit::platform::ticks_ms() + 400)
                << "half a second prefilled";
        }
        EXPECT_GE(video.player()->start_ms, halvkit::platform::ticks_ms());

        // The end stops the sound; nothing follows.
        EXPECT_TRUE(sound.video_mode());
        const std::uint64_t end = video.player()->start_ms + 300;
        EXPECT_TRUE(video.frame(end - 1, true));
        EXPECT_FALSE(video.frame(end, true));
        EXPECT_FALSE(sound.video_mode());
        EXPECT_FALSE(video.playing());
    }
    halvkit::platform::use_fixed_clock(0);

    // A failed load with nothing after it gives the music back.
    GameSound sound(videos.install.directory, true, true);
    VideoController video(videos.player(), &sound);
    video.request(51, 0, false, false, false);
    testing::internal::CaptureStderr();
    frames_until_loaded(video, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(video.playing());
    EXPECT_FALSE(sound.video_mode());
}

// Every wrap of a looping video starts its sound again; its end stops the
// sound and starts the next request.
TEST(VideoController, WrapsAndEnds) {
    Videos videos;
    halvwrite::SmackerClip with_sound = counting_clip(8, 8, 3);
    with_sound.tracks = {tavro_test::video::rig_track(2000)};
    videos.install.clip(50, with_sound);
    GameSound sound(videos.install.directory, true, true);
    sound.open_device();
    VideoController video(videos.player(), &sound);
    video.request(50, 0, true, false, false);
    frames_until_loaded(video, 0);
    ASSERT_TRUE(video.player()->clip);
    const std::uint64_t start = video.player()->start_ms;
    const std::vector<std::uint32_t> voices = sound.video_voices();
    EXPECT_TRUE(video.frame(start + 300, true));
    EXPECT_TRUE(sound.video_mode());
    if (sound.has_output()) {
        EXPECT_NE(sound.video_voices(), voices) << "started again";
    }

    video.queue().pending.push_back({42, 0, false, false, false, true});
    video.queue().current.loop = false;
    video.player()->loop = false;
    EXPECT_TRUE(video.frame(start + 600, true)) << "the next one loads";
    EXPECT_TRUE(sound.video_voices().empty());
    EXPECT_TRUE(sound.video_mode()) << "no music between two videos";
    EXPECT_EQ(video.player()->number, 42u);
}

// The voices' message video is asked for once, whoever sees the mark first.
TEST(VideoController, AMessageVideoIsAskedForOnce) {
    const Videos videos;
    GameSound sound(videos.install.directory, true, true);
    VideoController video(videos.player(), &sound);
    sound.voices().pending_video = 100;
    sound.voices().video_pending = true;
    EXPECT_TRUE(video.frame(0, true));
    EXPECT_FALSE(sound.voices().video_pending);
    EXPECT_EQ(video.player()->number, 100u);
    EXPECT_TRUE(video.in_minimap());
    frames_until_loaded(video, 0);
    EXPECT_TRUE(video.frame(10, true));
    EXPECT_TRUE(video.queued().empty());
    EXPECT_EQ(video.player()->number, 100u) << "not started again";

    // Without a player the mark is still taken.
    VideoController without(nullptr, &sound);
    sound.voices().video_pending = true;
    EXPECT_FALSE(without.frame(0, true));
    EXPECT_FALSE(sound.voices().video_pending);
}

// Whatever ends a clip also ends its sound, and stop and reset end the
// sound's video playback even without a player.
TEST(VideoController, EndsTheVideosSoundWithTheClip) {
    const Videos videos;
    for (const bool with_player : {true, false}) {
        SCOPED_TRACE(with_player);
        GameSound sound(videos.install.directory, true, true);
        VideoController video(with_player ? videos.player() : nullptr, &sound);
        sound.start_video({});
        video.stop();
        EXPECT_FALSE(sound.video_mode());
        sound.start_video({});
        video.reset();
        EXPECT_FALSE(sound.video_mode());
    }

    GameSound sound(videos.install.directory, true, true);
    auto menu = showing(videos, VideoRequest{10, 0, false, false, true, false}, false, &sound);
    sound.start_video({});
    EXPECT_EQ(menu->route(button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT), std::nullopt),
              VideoRouting::swallowed);
    EXPECT_FALSE(menu->playing());
    EXPECT_FALSE(sound.video_mode());
    // A new request that takes over a busy player stops the old clip's sound.
    ASSERT_TRUE(menu->player()->start(10, false, 0));
    sound.start_video({});
    menu->request(42, 0, false, false, false);
    EXPECT_FALSE(sound.video_mode());
}

}  // namespace
