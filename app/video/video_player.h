#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "halvkit/audio/pcm.h"
#include "halvkit/core/result.h"
#include "halvkit/video/bink.h"
#include "halvkit/video/smacker.h"
#include "halvkit/video/webm.h"

namespace tavro::assets {
struct GameDirectory;
}

namespace tavro::app {

// An opened video of any of the three formats.
using Clip = std::variant<halvkit::video::Smacker, halvkit::video::Bink, halvkit::video::Webm>;
using VideoSound = std::shared_ptr<const halvkit::audio::Pcm>;

// "VideoSmk/" + the number + the extension.
std::string video_path(std::uint16_t number, const char* extension);
// The loader's work: the reader the extension names, opened, and the
// wanted audio tracks (mask 0: all; else bit i for track i) decoded into
// `out` in track order; tracks that fail or hold nothing are left out.
halvkit::core::Result<Clip> open_clip(const std::filesystem::path& path, std::uint8_t tracks,
                                      std::vector<VideoSound>& out);
// Decodes the clip's next frame; false on a damaged frame.
bool next(Clip& clip);
std::uint32_t frames(const Clip& clip);
std::uint64_t frame_us(const Clip& clip);
// Frames decoded since opening or rewinding.
std::uint32_t position(const Clip& clip);

// Turns a video number into a file, opens it on a loader thread with its
// sound decoded, steps its frames by the clock and shows the current one
// through one streaming texture, across the window or in a rectangle. It
// plays no sound itself. Main thread only, but for the loader.
class VideoPlayer {
public:
    // What one loader thread hands over, once, under the lock.
    struct Loading {
        std::mutex lock;
        bool done = false;
        std::optional<Clip> clip;
        std::vector<VideoSound> tracks;
        std::string error;
    };

    static constexpr std::uint16_t kFirstPackageVideo = 60000;

    VideoPlayer(SDL_Renderer* renderer, const assets::GameDirectory& installation);
    // Leaves a loader thread still running to finish alone.
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // File i becomes video 60000 + i; the remembered answers are forgotten.
    void set_package_videos(std::vector<std::filesystem::path> files);
    std::optional<std::filesystem::path> find(std::uint16_t number) const;
    bool available(std::uint16_t number);
    // Begins loading; false when the video has no file.
    bool start(std::uint16_t number, bool loop, std::uint8_t tracks);
    void stop();
    // 0 no load, 1 still loading, 2 the clip was taken over with its first
    // frame, 3 the load failed.
    std::uint8_t poll(std::uint64_t now_ms);
    // 0 nothing further, 1 a looping clip wrapped around, 2 the clip ended or
    // failed and was stopped (also when nothing is open or loading).
    std::uint8_t update(std::uint64_t now_ms);
    // The first frame stays until then.
    void hold_until(std::uint64_t time_ms);
    void make_texture(int width, int height);
    void recreate_texture();
    void release_texture();
    void set_renderer(SDL_Renderer* renderer);
    void draw(int width, int height);
    void draw_in(int x, int y, int width, int height);

    // A clip is open or loading.
    bool busy() const { return clip.has_value() || loading != nullptr; }

    SDL_Renderer* renderer;
    const assets::GameDirectory& installation;
    std::map<std::uint16_t, bool> known;
    std::vector<std::filesystem::path> package_videos;
    std::optional<Clip> clip;
    std::shared_ptr<Loading> loading;
    std::vector<VideoSound> tracks;
    std::uint16_t number = 0;
    bool loop = false;
    std::uint64_t start_ms = 0;
    SDL_Texture* texture = nullptr;
    int texture_width = 0;
    int texture_height = 0;
    std::uint8_t scale_mode = 0;
    std::vector<std::uint8_t> pixels;
    bool dirty = false;

private:
    void upload();
    // The texture at `scale`, centred in the area.
    void show(int x, int y, int width, int height, double scale);
};

}  // namespace tavro::app
