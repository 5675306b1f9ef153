/*
 * Picks which video plays next and where, keeps the game sound in step and answers input events
 * while one shows. A request only joins a queue and, if it is to play at once, stops the running
 * video; the next `frame` then takes the oldest entry, starts its load, polls it and steps the
 * clip. `queue_.current` describes the video started last and stays set after it ends, so `route`
 * asks `playing` first. The pause video goes through the same queue, while `pause_` remembers
 * whether it is wanted.
 */
#include "app/video/video_controller.h"

#include <cstdio>

#include "app/sound/game_sound.h"
#include "app/video/video_player.h"
#include "assets/game_directory.h"
#include "halvkit/platform/clock.h"

namespace tavro::app {

// Start-up videos and followers line up at the end; a plain request replaces the whole waiting
// list. With 1 and 2 waiting, a plain 6 leaves only 6, while a following 6 gives 1, 2, 6.
bool VideoQueue::request(const VideoRequest& asked) {
    const bool now = !asked.follow && !asked.intro;
    if (now) pending.clear();
    pending.push_back(asked);
    return now;
}

std::optional<VideoRequest> VideoQueue::take_next() {
    if (pending.empty()) return std::nullopt;
    const VideoRequest next = pending.front();
    pending.erase(pending.begin());
    return next;
}

void VideoQueue::started(const VideoRequest& request, bool in_game) {
    current = request;
    // For a plain request in a game, 1999 and 60000 go to the minimap frame, while 2000 to 59999
    // take the window.
    const std::uint16_t n = request.number;
    // Message videos play small in the minimap frame and leave the game
    // running; the credits, victory, defeat and long videos take the window.
    in_minimap = !request.in_menu && !request.intro && !request.loop && n != 10 && n != 998 && n != 1010 &&
                 (n < 2000 || n >= 60000) && in_game;
}

// Stopping a video leaves the queue alone, so without this the next frame would start the next
// start-up video. Waiting videos of other kinds stay.
void VideoQueue::skip_start() {
    if (!current.intro) return;
    std::erase_if(pending, [](const VideoRequest& request) { return request.intro; });
}

// While the game is paused the result is off whatever `on` was, so a toggle during a pause cannot
// bring the video up.
bool PauseVideo::toggle(bool game_paused) {
    on = game_paused ? false : !on;
    seen_paused = false;
    return on;
}

// The game may still be running just after the toggle, so running alone proves nothing: a pause
// has to be seen first. Running, paused, running answers false, false, true, and the true comes
// once because it clears `on`.
bool PauseVideo::ended_elsewhere(bool game_paused) {
    if (!on) return false;
    if (game_paused) {
        seen_paused = true;
        return false;
    }
    if (!seen_paused) return false;
    on = false;
    return true;
}

VideoController::VideoController(std::unique_ptr<VideoPlayer> player, GameSound* sound)
    : player_(std::move(player)), sound_(sound) {}

VideoController::~VideoController() = default;

void VideoController::set_package_videos(std::vector<std::filesystem::path> videos) {
    if (player_) player_->set_package_videos(std::move(videos));
}

bool VideoController::available(std::uint16_t number) {
    return player_ && player_->available(number);
}

bool VideoController::playing() const {
    return player_ && player_->busy();
}

// The number alone is not enough: the same video can be requested without looping, and that one is
// not the pause video.
bool VideoController::pause_video_playing() const {
    return playing() && player_->number == kPauseVideo && queue_.current.loop;
}

void VideoController::request(std::uint16_t number, std::uint8_t tracks, bool loop, bool intro,
                              bool in_menu) {
    if (queue_.request(VideoRequest{number, tracks, loop, intro, in_menu, false})) stop_if_busy();
}

void VideoController::follow(std::uint16_t number) {
    queue_.request(VideoRequest{number, 0, false, false, false, true});
}

void VideoController::stop_if_busy() {
    if (playing()) stop();
}

void VideoController::stop() {
    if (player_) player_->stop();
    if (sound_) sound_->stop_video();
}

// `stop` keeps the waiting videos, and the next frame would start one of them, so the queue is
// emptied as well.
void VideoController::reset() {
    stop();
    queue_.pending.clear();
    pause_ = PauseVideo{};
}

void VideoController::take_message_video() {
    if (!sound_) return;
    audio::Voices& voices = sound_->voices();
    if (!voices.video_pending) return;
    // Cleared before the player is looked at, so without a player the message is dropped instead
    // of kept.
    voices.video_pending = false;
    if (player_) request(voices.pending_video, 0, false, false, false);
}

// Needs a player whose clip has just loaded. With 80 ms of sound queued, the clip's time begins 80
// ms from now; the `now` given to `frame` must therefore come from the same clock.
void VideoController::start_sound() {
    if (!sound_) return;
    sound_->prefill();
    sound_->start_video(player_->tracks);
    player_->hold_until(halvkit::platform::ticks_ms() + sound_->queued_ms());
}

bool VideoController::frame(std::uint64_t now, bool in_game) {
    take_message_video();
    if (!player_) return false;
    if (!player_->busy() && !start_next(in_game)) return false;
    // A finished load goes on to `update` in the same call, and a failed one gives way to the next
    // video in the queue.
    for (;;) {
        if (player_->loading) {
            switch (player_->poll(now)) {
                case 1:
                    return true;
                case 2:
                    start_sound();
                    continue;
                default:
                    if (start_next(in_game)) continue;
                    if (sound_) sound_->stop_video();
                    return false;
            }
        }
        switch (player_->update(now)) {
            case 2:
                // `start_next` puts the sound back into video mode if another video follows.
                if (sound_) sound_->stop_video();
                return start_next(in_game);
            case 1:
                // The clip has begun again from its first picture, so its tracks are handed over
                // again to begin with it.
                if (sound_) sound_->start_video(player_->tracks);
                return true;
            default:
                return true;
        }
    }
}

// Start-up videos are left out of an installation with a language folder
// on purpose, so their absence is no news there.
bool VideoController::missing_reported(const VideoRequest& request) const {
    return !request.intro || player_->installation.language_path.empty();
}

bool VideoController::start_next(bool in_game) {
    if (!player_) return false;
    // A video that is not found is used up, so it cannot hold up those behind it. Success means
    // only that the load began; an unreadable file turns up later in `poll`.
    while (const std::optional<VideoRequest> next = queue_.take_next()) {
        if (player_->start(next->number, next->loop, next->tracks)) {
            queue_.started(*next, in_game);
            // Silent until the clip's tracks arrive, so that music does not
            // start for the moments of the load, nor between two videos.
            if (sound_) sound_->start_video({});
            return true;
        }
        if (missing_reported(*next))
            std::fprintf(stderr, "video %u is missing\n", static_cast<unsigned>(next->number));
    }
    return false;
}

VideoRouting VideoController::route(const SDL_Event& event, std::optional<SDL_Rect> minimap) {
    if (!playing()) return VideoRouting::pass_on;
    if (queue_.current.in_menu) {
        if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN ||
            (event.type == SDL_EVENT_KEY_DOWN && event.key.key == SDLK_ESCAPE)) {
            stop();
            return VideoRouting::swallowed;
        }
        return VideoRouting::pass_on;
    }
    if (queue_.in_minimap) {
        if (event.type != SDL_EVENT_MOUSE_BUTTON_DOWN || !minimap) return VideoRouting::pass_on;
        // The right and bottom edges lie outside: a frame at x 10 with width 100 takes clicks from
        // 10 to 109.
        const auto x = static_cast<int>(event.button.x);
        const auto y = static_cast<int>(event.button.y);
        if (x < minimap->x || x >= minimap->x + minimap->w || y < minimap->y || y >= minimap->y + minimap->h)
            return VideoRouting::pass_on;
        stop();
        return VideoRouting::swallowed;
    }
    // Over the whole window, input is kept from the game beneath, but quitting and changes to the
    // window or renderer still have to reach the game screen.
    switch (event.type) {
        case SDL_EVENT_QUIT:
        case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
        case SDL_EVENT_RENDER_DEVICE_RESET:
        case SDL_EVENT_RENDER_DEVICE_LOST:
            return VideoRouting::pass_on;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            // A drag begun before the video must not go on after it.
            return event.button.button == SDL_BUTTON_LEFT ? VideoRouting::left_released
                                                          : VideoRouting::swallowed;
        case SDL_EVENT_KEY_DOWN:
            if (event.key.key == SDLK_PAUSE) return VideoRouting::toggle_pause_video;
            if (event.key.key != SDLK_ESCAPE) return VideoRouting::swallowed;
            // Stopping the video here would leave `pause_.on` set, so the game screen is told to
            // run the toggle instead.
            if (pause_.on) return VideoRouting::toggle_pause_video;
            queue_.skip_start();
            stop();
            return VideoRouting::swallowed;
        default:
            return VideoRouting::swallowed;
    }
}

void VideoController::draw(int width, int height) {
    if (player_) player_->draw(width, height);
}

void VideoController::draw_in(const SDL_Rect& rect) {
    if (player_) player_->draw_in(rect.x, rect.y, rect.w, rect.h);
}

void VideoController::recreate_texture() {
    if (player_) player_->recreate_texture();
}

void VideoController::release_texture() {
    if (player_) player_->release_texture();
}

void VideoController::set_renderer(SDL_Renderer* renderer) {
    if (player_) player_->set_renderer(renderer);
}

bool VideoController::toggle_pause(bool game_paused) {
    const bool on = pause_.toggle(game_paused);
    const bool pause_video_shown = pause_video_playing();
    if (on) {
        // Without the file `on` still becomes true, and whatever plays goes on.
        if (available(kPauseVideo)) {
            queue_.request(VideoRequest{kPauseVideo, 0, true, false, false, false});
            stop_if_busy();
        }
    } else if (pause_video_shown) {
        stop();
    }
    return on;
}

void VideoController::follow_pause(bool game_paused) {
    if (!pause_.ended_elsewhere(game_paused)) return;
    // Another video may have replaced the pause video by now, and that one keeps playing.
    if (pause_video_playing()) stop();
}

}  // namespace tavro::app
