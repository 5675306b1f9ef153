#include "app/video/video_controller.h"

#include "app/sound/game_sound.h"
#include "assets/game_directory.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tavro::app;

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

// A controller whose player shows the request, as the queue would have started it.
std::unique_ptr<VideoController> showing(const VideoRequest& request, bool in_game) {
    auto video = std::make_unique<VideoController>(std::make_unique<VideoPlayer>(), nullptr);
    video->player()->open = true;
    video->player()->number = request.number;
    video->queue().started(request, in_game);
    return video;
}

// Each event against each place a video can show in: the whole window takes
// every event but the window's own, a menu video only ends on a press or
// Escape, a minimap video only on a press inside the minimap frame.
TEST(VideoRouting, Table) {
    using R = VideoRouting;
    const struct {
        std::string name;
        SDL_Event event;
        R idle;
        R full;
        R menu;
        R minimap;
    } cases[] = {
        {"quit", of_type(SDL_EVENT_QUIT), R::pass_on, R::pass_on, R::pass_on, R::pass_on},
        {"size", of_type(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED), R::pass_on, R::pass_on, R::pass_on,
         R::pass_on},
        {"scale", of_type(SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED), R::pass_on, R::pass_on, R::pass_on,
         R::pass_on},
        {"device reset", of_type(SDL_EVENT_RENDER_DEVICE_RESET), R::pass_on, R::pass_on, R::pass_on,
         R::pass_on},
        {"device lost", of_type(SDL_EVENT_RENDER_DEVICE_LOST), R::pass_on, R::pass_on, R::pass_on,
         R::pass_on},
        {"left up", button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT), R::pass_on, R::left_released,
         R::pass_on, R::pass_on},
        {"right up", button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_RIGHT), R::pass_on, R::swallowed,
         R::pass_on, R::pass_on},
        {"right down inside", button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT), R::pass_on, R::swallowed,
         R::swallowed, R::swallowed},
        {"left down outside", button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, 50.0f, 5.0f), R::pass_on,
         R::swallowed, R::swallowed, R::pass_on},
        {"pause key", key(SDLK_PAUSE), R::pass_on, R::toggle_pause_video, R::pass_on, R::pass_on},
        {"escape", key(SDLK_ESCAPE), R::pass_on, R::swallowed, R::swallowed, R::pass_on},
        {"other key", key(SDLK_A), R::pass_on, R::swallowed, R::pass_on, R::pass_on},
        {"motion", of_type(SDL_EVENT_MOUSE_MOTION), R::pass_on, R::swallowed, R::pass_on, R::pass_on},
        {"wheel", of_type(SDL_EVENT_MOUSE_WHEEL), R::pass_on, R::swallowed, R::pass_on, R::pass_on},
        {"text", of_type(SDL_EVENT_TEXT_INPUT), R::pass_on, R::swallowed, R::pass_on, R::pass_on},
    };
    const SDL_Rect minimap{0, 0, 10, 10};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoController without(nullptr, nullptr);
        EXPECT_EQ(without.route(c.event, minimap), R::pass_on);
        VideoController idle(std::make_unique<VideoPlayer>(), nullptr);
        EXPECT_EQ(idle.route(c.event, minimap), c.idle);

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
            auto video = showing(p.request, p.in_game);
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
    auto video = showing(VideoRequest{100, 0, false, false, false, false}, true);
    EXPECT_EQ(video->route(button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT), std::nullopt), R::pass_on);
}

// With the pause video wanted, Escape over a full-window video is the pause
// command; otherwise it ends the video and, during the start-up videos, the
// start-up videos still waiting, but nothing else.
TEST(VideoRouting, EscapeDuringTheStart) {
    auto video = showing(VideoRequest{8, 0, false, true, false, false}, false);
    video->queue().pending = {{9, 0, false, true, false, false},
                              {42, 0, false, false, false, true},
                              {58, 0, false, true, false, false}};
    EXPECT_EQ(video->route(key(SDLK_ESCAPE), std::nullopt), VideoRouting::swallowed);
    EXPECT_EQ(video->queued(), (std::vector<VideoRequest>{{42, 0, false, false, false, true}}));
    EXPECT_FALSE(video->playing());

    auto paused = showing(VideoRequest{1010, 0, false, false, false, false}, true);
    EXPECT_TRUE(paused->toggle_pause(false));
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
    VideoController video(std::make_unique<VideoPlayer>(), nullptr);
    EXPECT_TRUE(video.toggle_pause(false));
    EXPECT_TRUE(video.queued().empty()) << "no video 6 to queue";
    EXPECT_FALSE(video.toggle_pause(false));
    EXPECT_TRUE(video.toggle_pause(false));
    EXPECT_FALSE(video.toggle_pause(true)) << "a paused game turns it off";

    auto shown = showing(VideoRequest{VideoController::kPauseVideo, 0, true, false, false, false}, true);
    EXPECT_TRUE(shown->toggle_pause(false));
    shown->follow_pause(false);
    EXPECT_TRUE(shown->playing()) << "not yet seen paused";
    shown->follow_pause(true);
    EXPECT_TRUE(shown->playing());
    shown->follow_pause(false);
    EXPECT_FALSE(shown->playing());
    EXPECT_FALSE(shown->pause_video().on);

    auto again = showing(VideoRequest{VideoController::kPauseVideo, 0, true, false, false, false}, true);
    EXPECT_TRUE(again->toggle_pause(false));
    EXPECT_FALSE(again->toggle_pause(false));
    EXPECT_FALSE(again->playing()) << "turning it off ends the pause video";
}

// Without a player nothing plays and nothing counts as waiting, however much
// was asked for.
TEST(VideoController, WithoutAPlayerNothingWaits) {
    VideoController video(nullptr, nullptr);
    video.request(1010, 0, false, false, false);
    EXPECT_FALSE(video.frame(0, true));
    EXPECT_FALSE(video.playing());
    EXPECT_FALSE(video.waiting());

    VideoController missing(std::make_unique<VideoPlayer>(), nullptr);
    missing.request(1010, 0, false, false, false);
    EXPECT_TRUE(missing.waiting());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(missing.frame(0, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "video 1010 is missing\n");
    EXPECT_FALSE(missing.waiting());
}

// A video to follow waits behind what was asked for before and stops
// nothing.
TEST(VideoController, AFollowingVideoKeepsItsPlace) {
    VideoController video(std::make_unique<VideoPlayer>(), nullptr);
    video.request(1010, 0, false, false, false);
    video.player()->open = true;
    video.follow(2990);
    EXPECT_TRUE(video.playing());
    ASSERT_EQ(video.queued().size(), 2u);
    EXPECT_EQ(video.queued()[0].number, 1010u);
    EXPECT_EQ(video.queued()[1], (VideoRequest{2990, 0, false, false, false, true}));
}

// Whatever ends a clip also ends its sound, and stop and reset end the
// sound's video playback even without a player.
TEST(VideoController, EndsTheVideosSoundWithTheClip) {
    const tavro::assets::GameDirectory installation;
    for (const bool with_player : {true, false}) {
        SCOPED_TRACE(with_player);
        GameSound sound(installation, true, true);
        VideoController video(with_player ? std::make_unique<VideoPlayer>() : nullptr, &sound);
        sound.start_video({});
        video.stop();
        EXPECT_FALSE(sound.video_mode());
        sound.start_video({});
        video.reset();
        EXPECT_FALSE(sound.video_mode());
    }

    GameSound sound(installation, true, true);
    VideoController menu(std::make_unique<VideoPlayer>(), &sound);
    menu.player()->open = true;
    menu.queue().started(VideoRequest{10, 0, false, false, true, false}, false);
    sound.start_video({});
    EXPECT_EQ(menu.route(button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT), std::nullopt),
              VideoRouting::swallowed);
    EXPECT_FALSE(menu.playing());
    EXPECT_FALSE(sound.video_mode());
    // A new request that takes over a busy player stops the old clip's sound.
    menu.player()->open = true;
    sound.start_video({});
    menu.request(42, 0, false, false, false);
    EXPECT_FALSE(sound.video_mode());
}

}  // namespace
