#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tavro::app {

class GameSound;
// Plays a video into the window; none exists yet.
class VideoPlayer;

// The queue of videos to show. Without a player it shows none: every video
// counts as unavailable and a request is dropped.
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

private:
    VideoPlayer* player_;
    GameSound* sound_;
    std::vector<std::filesystem::path> package_videos_;
};

}  // namespace tavro::app
