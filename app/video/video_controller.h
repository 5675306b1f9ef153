#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace tavro::app {

class GameSound;
class VideoPlayer;

// What the game screen does with one event, as the controller answers.
enum class VideoRouting : std::uint8_t {
    pass_on = 0,             // the game screen handles it itself
    toggle_pause_video = 1,  // the pause-video command; the event goes no further
    left_released = 2,       // the left button was released over a video
    swallowed = 3,
};

// One video asked for.
struct VideoRequest {
    std::uint16_t number = 0;
    std::uint8_t tracks = 0;  // audio tracks, one bit each; 0 all of them
    bool loop = false;
    bool intro = false;    // part of the start-up sequence, skipped together by Escape
    bool in_menu = false;  // shown in the main menu's rectangle; a click or Escape ends it
    bool follow = false;   // queued behind what plays

    bool operator==(const VideoRequest&) const = default;
};

// The videos waiting, and the one started last.
struct VideoQueue {
    std::vector<VideoRequest> pending;  // oldest first
    VideoRequest current;
    bool in_minimap = false;

    // True when the request is to start now; that drops what was waiting.
    bool request(const VideoRequest& request);
    std::optional<VideoRequest> take_next();
    void started(const VideoRequest& request, bool in_game);
    // Escape during the start-up videos skips the rest of them.
    void skip_start();
};

// Whether the pause video is wanted, and whether the game was seen paused since.
struct PauseVideo {
    bool on = false;
    bool seen_paused = false;

    bool toggle(bool game_paused);
    // True when the game ran again after a pause that the video did not end.
    bool ended_elsewhere(bool game_paused);
};

// Decides which of the game's videos plays, when and where, and starts and
// stops their sound. Without a player it plays none and routes every event
// on; its queue then only records what was asked for, and no video counts
// as waiting.
class VideoController {
public:
    static constexpr std::uint16_t kPauseVideo = 6;

    // A video's sound plays through `sound`; without one (tests of the
    // routing) the videos are silent.
    VideoController(std::unique_ptr<VideoPlayer> player, GameSound* sound);
    ~VideoController();
    VideoController(const VideoController&) = delete;
    VideoController& operator=(const VideoController&) = delete;

    // File i becomes video 60000 + i.
    void set_package_videos(std::vector<std::filesystem::path> videos);
    bool available(std::uint16_t number);
    void request(std::uint16_t number, std::uint8_t tracks, bool loop, bool intro, bool in_menu);
    // Queues a video behind what plays and waits.
    void follow(std::uint16_t number);
    // Stops the player and the video's sound, also when there is no player.
    void stop();
    // Stops and forgets the videos of the game left, and the pause video.
    void reset();
    // Once a frame: takes a message video the voices left, loads, starts
    // and steps the videos; true while a video shows or loads. The sound is
    // in video mode from the start of a load to the end of the last video.
    bool frame(std::uint64_t now, bool in_game);
    bool start_next(bool in_game);
    // `minimap` is the interface's minimap frame, none without one.
    VideoRouting route(const SDL_Event& event, std::optional<SDL_Rect> minimap);

    void draw(int width, int height);
    void draw_in(const SDL_Rect& rect);
    void recreate_texture();
    void release_texture();
    void set_renderer(SDL_Renderer* renderer);

    bool toggle_pause(bool game_paused);
    void follow_pause(bool game_paused);
    // The pause video, started as a looping request, is open or loading.
    bool pause_video_playing() const;

    // What the game screen asks of the state.
    bool playing() const;
    bool in_minimap() const { return queue_.in_minimap; }
    bool in_menu() const { return queue_.current.in_menu; }
    bool waiting() const { return player_ && !queue_.pending.empty(); }
    // No video shows, loads or waits to be started.
    bool idle() const { return !playing() && !waiting(); }
    // A video shown across the whole window.
    bool full_window() const { return playing() && !in_minimap() && !in_menu(); }
    const PauseVideo& pause_video() const { return pause_; }

    // The videos asked for and not started, oldest first.
    const std::vector<VideoRequest>& queued() const { return queue_.pending; }
    VideoQueue& queue() { return queue_; }
    VideoPlayer* player() { return player_.get(); }

private:
    void stop_if_busy();
    // The message video the voices accepted, once.
    void take_message_video();
    // Hands a loaded clip's sound to the game sound; the first picture waits
    // for the sound already queued.
    void start_sound();
    bool missing_reported(const VideoRequest& request) const;

    std::unique_ptr<VideoPlayer> player_;
    GameSound* sound_;
    VideoQueue queue_;
    PauseVideo pause_;
};

}  // namespace tavro::app
