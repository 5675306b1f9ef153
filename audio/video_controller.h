#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tavro::app {

class GameSound;
// Plays a video into the window; none exists yet.
class VideoPlayer;

// One video asked for, as `request` took it.
struct VideoRequest {
    std::uint16_t number = 0;
    std::uint8_t tracks = 0;
    bool small = false;
    bool start = false;
    bool over_game = false;

    bool operator==(const VideoRequest&) const = default;
};

// The queue of videos to show. Without a player it shows none: every video
// counts as unavailable and the requests stay queued, unplayed.
class VideoController {
public:
    VideoController(VideoPlayer* player, GameSound* sound) : player_(player), sound_(sound) {}

    void set_package_videos(std::vector<std::filesystem::path> videos) {
        package_videos_ = std::move(videos);
    }
    bool available(std::uint16_t number) const;
    void request(std::uint16_t number, std::uint8_t tracks, bool small, bool start, bool over_game);
    // True while a video is shown.
    bool frame(std::uint64_t now, bool interface_shown);
    // The videos waiting to be shown, oldest first.
    const std::vector<VideoRequest>& queued() const { return queue_; }

private:
    VideoPlayer* player_;
    GameSound* sound_;
    std::vector<std::filesystem::path> package_videos_;
    std::vector<VideoRequest> queue_;
};

}  // namespace tavro::app
