/*
 * Opens Smacker, Bink and WebM clips on a loader thread, steps them by the clock and draws them
 * through SDL. `start` finds the file and launches the loader, `poll` takes over the finished clip
 * and its decoded sound, `update` decodes up to the picture that is due, and the draw calls upload
 * that picture when `dirty` is set. The loader shares only the `Loading` object with the player,
 * under its lock; the player's own members have no lock, so its methods belong on one thread.
 * `stop` drops the clip or the load but keeps the texture for the next video.
 */
#include "app/video/video_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "assets/game_directory.h"
#include "halvkit/core/ascii.h"

namespace tavro::app {

namespace hc = halvkit::core;
namespace hv = halvkit::video;

namespace {

// The audio track numbers a reader offers the loader: Smacker's present
// ones, every track of the others.
std::vector<std::size_t> audio_tracks(const hv::Smacker& smacker) {
    // Keeps the track's own number, not its place among the present ones, because the mask's bits
    // go by that number: tracks 0 and 2 present give {0, 2}.
    std::vector<std::size_t> numbers;
    for (std::size_t i = 0; i < smacker.tracks.size(); ++i) {
        if (smacker.tracks[i].present) numbers.push_back(i);
    }
    return numbers;
}

std::vector<std::size_t> audio_tracks(const hv::Bink& bink) {
    std::vector<std::size_t> numbers(bink.tracks.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
    return numbers;
}

std::vector<std::size_t> audio_tracks(const hv::Webm& webm) {
    std::vector<std::size_t> numbers(webm.audio_tracks.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
    return numbers;
}

template <typename Reader>
hc::Result<Clip> open_as(const std::filesystem::path& path, std::uint8_t mask, std::vector<VideoSound>& out) {
    HALVKIT_TRY(Reader reader, Reader::open_file(path));
    for (const std::size_t i : audio_tracks(reader)) {
        // Mask 5, binary 101, lets tracks 0 and 2 through. The mask has eight bits, so a track
        // above 7 plays only with mask 0.
        if (mask != 0 && (i > 7 || ((mask >> i) & 1) == 0)) continue;
        auto pcm = reader.audio(i);
        // A track that is empty or fails to decode is left out, and the video still opens without
        // it.
        if (!pcm.ok() || pcm.value().samples.empty()) continue;
        out.push_back(std::make_shared<const halvkit::audio::Pcm>(std::move(pcm).value()));
    }
    return Clip(std::in_place_type<Reader>, std::move(reader));
}

// The loader thread: its result is handed over once, at its very end.
void load(const std::shared_ptr<VideoPlayer::Loading>& loading, const std::filesystem::path& path,
          std::uint8_t mask) {
    // Everything slow happens on these locals before the lock is taken, so `poll` on the drawing
    // thread waits only for the moves at the end.
    std::optional<Clip> clip;
    std::vector<VideoSound> tracks;
    std::string error;
    try {
        auto opened = open_clip(path, mask, tracks);
        if (opened.ok()) {
            clip.emplace(std::move(opened).value());
        } else {
            error = std::move(opened).error().message;
        }
    } catch (const std::bad_alloc&) {
        clip.reset();
        tracks.clear();
        error = "not enough memory for the video";
    }
    const std::lock_guard<std::mutex> guard(loading->lock);
    loading->clip = std::move(clip);
    loading->tracks = std::move(tracks);
    loading->error = std::move(error);
    loading->done = true;
}

// The picture's size as the texture holds it, and how it is scaled.
struct Shape {
    int width = 0;
    int height = 0;
    SDL_ScaleMode mode = SDL_SCALEMODE_NEAREST;
};

Shape shape_of(const Clip& clip) {
    if (const auto* smacker = std::get_if<hv::Smacker>(&clip)) {
        // Either flag doubles the rows, so a 640 by 240 clip gets a 640 by 480 texture.
        const bool two = smacker->interlaced || smacker->doubled;
        return {static_cast<int>(smacker->width), static_cast<int>(smacker->height) * (two ? 2 : 1),
                SDL_SCALEMODE_NEAREST};
    }
    return std::visit(
        [](const auto& reader) {
            return Shape{static_cast<int>(reader.width), static_cast<int>(reader.height),
                         SDL_SCALEMODE_LINEAR};
        },
        clip);
}

// On overflow the result sticks at the largest value; a wrapped product could make a long clip
// look finished.
std::uint64_t saturated_product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::uint64_t>::max();
    return product;
}

}  // namespace

std::string video_path(std::uint16_t number, const char* extension) {
    return "VideoSmk/" + std::to_string(number) + extension;
}

hc::Result<Clip> open_clip(const std::filesystem::path& path, std::uint8_t tracks,
                           std::vector<VideoSound>& out) {
    // The ending decides the reader, in any letter case; whatever is neither .webm nor .bk2 is
    // tried as Smacker.
    const std::string extension = hc::ascii_lowered(path.extension().string());
    if (extension == ".webm") return open_as<hv::Webm>(path, tracks, out);
    if (extension == ".bk2") return open_as<hv::Bink>(path, tracks, out);
    return open_as<hv::Smacker>(path, tracks, out);
}

bool next(Clip& clip) {
    return std::visit([](auto& reader) { return reader.next().ok(); }, clip);
}

std::uint32_t frames(const Clip& clip) {
    return std::visit([](const auto& reader) { return reader.frame_count; }, clip);
}

// Microseconds per picture. For Bink, a dividend of 30 and a divider of 1 give 33333, the fraction
// cut off. A zero dividend gives 0, on which `update` ends the video.
std::uint64_t frame_us(const Clip& clip) {
    if (const auto* bink = std::get_if<hv::Bink>(&clip)) {
        if (bink->rate_dividend == 0) return 0;
        return 1'000'000ull * bink->rate_divider / bink->rate_dividend;
    }
    if (const auto* smacker = std::get_if<hv::Smacker>(&clip)) return smacker->frame_us;
    return std::get<hv::Webm>(clip).frame_us;
}

std::uint32_t position(const Clip& clip) {
    return std::visit([](const auto& reader) { return reader.position; }, clip);
}

VideoPlayer::VideoPlayer(SDL_Renderer* renderer_, const assets::GameDirectory& installation_)
    : renderer(renderer_), installation(installation_) {}

// A loader still at work is not waited for: it is detached and holds its own reference to the
// `Loading` object.
VideoPlayer::~VideoPlayer() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
}

void VideoPlayer::set_package_videos(std::vector<std::filesystem::path> files) {
    package_videos = std::move(files);
    // The remembered answers may concern package numbers whose files have just changed.
    known.clear();
}

std::optional<std::filesystem::path> VideoPlayer::find(std::uint16_t video) const {
    // Below the package range the .smk file wins when both formats exist. From there on the number
    // is an index into the list, and one past its end finds nothing.
    if (video < kFirstPackageVideo) {
        if (auto smacker = installation.resolve(video_path(video, ".smk"))) return smacker;
        return installation.resolve(video_path(video, ".bk2"));
    }
    const std::size_t index = video - kFirstPackageVideo;
    if (index < package_videos.size()) return package_videos[index];
    return std::nullopt;
}

// Searches once per number and remembers misses too, so a file added later goes unnoticed until
// `set_package_videos` clears the answers or `start` plays it directly.
bool VideoPlayer::available(std::uint16_t video) {
    if (const auto it = known.find(video); it != known.end()) return it->second;
    const bool found = find(video).has_value();
    known[video] = found;
    return found;
}

bool VideoPlayer::start(std::uint16_t video, bool looping, std::uint8_t mask) {
    stop();
    const std::optional<std::filesystem::path> path = find(video);
    if (!path) {
        known[video] = false;
        return false;
    }
    // Each start gets a fresh object, so a loader left over from an earlier video cannot deliver
    // its clip into this one.
    loading = std::make_shared<Loading>();
    number = video;
    loop = looping;
    try {
        // The thread takes copies of the pointer, path and mask, as this call returns long before
        // it ends.
        std::thread([shared = loading, file = *path, mask] { load(shared, file, mask); }).detach();
    } catch (const std::system_error& e) {
        // Reported the way the loader reports its own errors, so the caller still gets true here
        // and learns of the failure from `poll`.
        const std::lock_guard<std::mutex> guard(loading->lock);
        loading->error = std::string("the video's loader cannot be started: ") + e.what();
        loading->done = true;
    }
    return true;
}

void VideoPlayer::stop() {
    clip.reset();
    loading.reset();
    tracks.clear();
    number = 0;
}

// Answers 0 with no load, 1 while it runs, 2 once the clip is ready and 3 when it failed.
std::uint8_t VideoPlayer::poll(std::uint64_t now_ms) {
    if (!loading) return 0;
    {
        const std::lock_guard<std::mutex> guard(loading->lock);
        if (!loading->done) return 1;
        if (loading->clip) {
            clip = std::move(loading->clip);
            tracks = std::move(loading->tracks);
        } else {
            std::fprintf(stderr, "video %u: %s\n", static_cast<unsigned>(number), loading->error.c_str());
        }
    }
    // Done after the guard's block has closed: this may be the last reference, and the mutex must
    // not be destroyed while locked.
    loading.reset();
    if (!clip) {
        number = 0;
        return 3;
    }
    start_ms = now_ms;
    const Shape shape = shape_of(*clip);
    if (texture == nullptr || texture_width != shape.width || texture_height != shape.height ||
        scale_mode != static_cast<std::uint8_t>(shape.mode)) {
        // Set before `make_texture`, which reads it.
        scale_mode = static_cast<std::uint8_t>(shape.mode);
        make_texture(shape.width, shape.height);
    }
    // The first picture is decoded at once, so there is something to draw even while `hold_until`
    // delays the clock.
    if (next(*clip)) dirty = true;
    return 2;
}

// Answers 0 while the video goes on or loads, 1 when it looped and 2 when it is over.
std::uint8_t VideoPlayer::update(std::uint64_t now_ms) {
    if (!clip) return loading ? 0 : 2;
    // Happens after `hold_until`; the unsigned subtraction below would wrap to a huge elapsed
    // time.
    if (now_ms < start_ms) return 0;
    const std::uint64_t n = frames(*clip);
    const std::uint64_t d = frame_us(*clip);
    if (d == 0) {
        stop();
        return 2;
    }
    const std::uint64_t elapsed = saturated_product(now_ms - start_ms, 1000);
    if (elapsed >= saturated_product(n, d)) {
        if (!loop) {
            stop();
            return 2;
        }
        std::visit([](auto& reader) { reader.rewind(); }, *clip);
        // The new round counts from now, so time overrun in the last one is not carried over.
        start_ms = now_ms;
        if (next(*clip)) dirty = true;
        return 1;
    }
    // With 40000 microseconds per picture, 90 ms gives 90000 / 40000 + 1 = 3, the third picture.
    // After a slow frame the loop decodes the ones in between too, and only the last is uploaded.
    const std::uint64_t target = std::min(elapsed / d + 1, n);
    while (position(*clip) < target) {
        if (!next(*clip)) {
            // Printed before `stop`, which clears both the clip and the number.
            std::fprintf(stderr, "video %u: damaged frame %u\n", static_cast<unsigned>(number),
                         static_cast<unsigned>(position(*clip)));
            stop();
            return 2;
        }
        dirty = true;
    }
    return 0;
}

void VideoPlayer::hold_until(std::uint64_t time_ms) {
    // Only ever moves the start later, so a time already past changes nothing.
    start_ms = std::max(start_ms, time_ms);
}

void VideoPlayer::make_texture(int width, int height) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                                      SDL_TEXTUREACCESS_STREAMING, width, height)
                                  : nullptr;
    if (texture != nullptr) SDL_SetTextureScaleMode(texture, static_cast<SDL_ScaleMode>(scale_mode));
    // The size is kept even when no texture could be made, so that `set_renderer` can make it
    // later.
    texture_width = width;
    texture_height = height;
}

void VideoPlayer::recreate_texture() {
    if (texture == nullptr) return;
    make_texture(texture_width, texture_height);
    // A new texture has no picture in it; the clip's current one is uploaded again without
    // decoding further.
    if (clip) dirty = true;
}

// Call this before the renderer is destroyed, since SDL destroys a renderer's textures with it.
// The size stays for `set_renderer`.
void VideoPlayer::release_texture() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = nullptr;
}

void VideoPlayer::set_renderer(SDL_Renderer* new_renderer) {
    renderer = new_renderer;
    if (texture_width <= 0 || texture_height <= 0) return;
    make_texture(texture_width, texture_height);
    if (clip) dirty = true;
}

// Needs a clip and a texture, which both draw calls check first.
void VideoPlayer::upload() {
    if (!dirty) return;
    std::visit([this](const auto& reader) { reader.to_rgba(pixels); }, *clip);
    // SDL reads four bytes for every texture pixel, so a buffer of another size is skipped and the
    // earlier picture stays.
    if (pixels.size() == std::size_t{4} * static_cast<std::size_t>(texture_width) * texture_height)
        SDL_UpdateTexture(texture, nullptr, pixels.data(), texture_width * 4);
    dirty = false;
}

// Centres the scaled picture in the area. A 640 by 480 picture in a 200 by 160 area has scale
// 0.3125, becomes 200 by 150 and sits 5 pixels down.
void VideoPlayer::show(int x, int y, int width, int height, double scale) {
    const double shown_width = std::floor(scale * texture_width);
    const double shown_height = std::floor(scale * texture_height);
    const SDL_FRect place{static_cast<float>(x + std::floor((width - shown_width) / 2)),
                          static_cast<float>(y + std::floor((height - shown_height) / 2)),
                          static_cast<float>(shown_width), static_cast<float>(shown_height)};
    SDL_RenderTexture(renderer, texture, nullptr, &place);
}

// The window turns black even before the clip is loaded. A 320 by 240 picture on 1920 by 1080
// takes the smallest of 6, 4.5 and 3.75, so it is shown at 1200 by 900.
void VideoPlayer::draw(int width, int height) {
    if (renderer == nullptr) return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (!clip || texture == nullptr) return;
    upload();
    // Never more than twice the picture's size on a window 1024 pixels wide.
    show(0, 0, width, height,
         std::min({static_cast<double>(width) / texture_width, static_cast<double>(height) / texture_height,
                   2.0 * width / 1024.0}));
}

void VideoPlayer::draw_in(int x, int y, int width, int height) {
    if (renderer == nullptr) return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    const SDL_FRect area{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                         static_cast<float>(height)};
    // Fills only the given area, because the game's picture around it has to stay.
    SDL_RenderFillRect(renderer, &area);
    if (!clip || width <= 0 || height <= 0 || texture == nullptr) return;
    upload();
    show(x, y, width, height,
         std::min(static_cast<double>(width) / texture_width, static_cast<double>(height) / texture_height));
}

}  // namespace tavro::app
