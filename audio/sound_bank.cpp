/*
 * Resolves sound names to files of the installation and decodes them. get keeps its results in a
 * cache and goes through load on a miss; load uses find and decode_file and turns a failure of
 * either into a null sound.
 */
#include "audio/sound_bank.h"

#include "assets/game_directory.h"
#include "halvkit/audio/sound_decoding.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"

namespace tavro::audio {

namespace hc = halvkit::core;

namespace {

// Gives the spellings of one file a single cache key: "SAMPLES\Dom.wav" and "samples/dom.wav" both
// become "samples/dom.wav".
std::string normalised(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = c == '\\' ? '/' : hc::ascii_lower(c);
    return key;
}

}  // namespace

SoundBank::Sound SoundBank::get(std::string_view name) {
    std::string key = normalised(name);
    if (const auto found = cache_.find(key); found != cache_.end()) return found->second;
    Sound sound = load(name);
    // A null sound is stored too, so a missing file is not looked for again at the next request.
    cache_.emplace(std::move(key), sound);
    return sound;
}

SoundBank::Sound SoundBank::load(std::string_view name) const {
    const auto path = find(name);
    if (!path) return nullptr;
    auto decoded = decode_file(*path);
    // The error text is dropped here; callers that need the reason use decode_file directly.
    if (!decoded.ok()) return nullptr;
    return std::make_shared<const halvkit::audio::Pcm>(std::move(decoded).value());
}

std::optional<std::filesystem::path> SoundBank::find(std::string_view name) const {
    return installation_.resolve(name);
}

hc::Result<halvkit::audio::Pcm> SoundBank::decode_file(const std::filesystem::path& path) {
    HALVKIT_TRY(const std::vector<std::uint8_t> bytes, hc::read_file(path));
    auto decoded = halvkit::audio::decode_sound(bytes);
    if (!decoded.ok()) return hc::with_context(std::move(decoded).error(), hc::path_to_utf8(path));
    return decoded;
}

}  // namespace tavro::audio
