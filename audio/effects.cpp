/*
 * Requests gathered during a frame turn into mixer voices when flush runs. Each request is placed,
 * which drops it when off screen, then its number is resolved to a sound, and a voice starts if
 * that sound has fewer playing voices than the copies limit. The per-sound voice list is pruned of
 * ended voices both before that test and at the end of each flush.
 */
#include "audio/effects.h"

#include <algorithm>
#include <cmath>

#include "audio/sample_table.h"
#include "audio/sound_bank.h"
#include "halvkit/audio/mixer.h"

namespace tavro::audio {

namespace ha = halvkit::audio;

Effects::Effects(ha::Mixer& mixer, SoundBank& bank, std::size_t request_limit, std::size_t copies_limit)
    : mixer_(mixer), bank_(bank), request_limit_(request_limit), copies_limit_(copies_limit) {}

void Effects::request(std::uint16_t effect, float x, float y) {
    // Once the limit is reached, later requests are dropped, however near they are.
    if (requests_.size() >= request_limit_) return;
    if (effect < kFirstPackageSound && !sample_file(effect)) return;
    requests_.push_back({effect, x, y});
}

std::optional<std::pair<float, float>> Effects::placement(float x, float y) {
    // Not-a-number places count as off screen too.
    if (!(std::fabs(x) < 1.0f) || !(std::fabs(y) < 1.0f)) return std::nullopt;
    // The 0.25 is the square of the listener's half-screen distance. At x 0.9, y 0.9, d is about
    // 1.37, giving a gain of about 0.53; at x 0.5, y 0, d is about 0.71, so the gain stays 1 and
    // the pan is about 0.71.
    const float d = std::sqrt(x * x + y * y + 0.25f);
    const float gain = d <= 1.0f ? 1.0f : 1.0f / (d * d);
    const float pan = x / std::sqrt(x * x + 0.25f);
    return std::make_pair(gain, pan);
}

Effects::Sound Effects::sound_of(std::uint16_t effect) {
    if (effect >= kFirstPackageSound) {
        const std::size_t index = effect - kFirstPackageSound;
        return index < package_sounds_.size() ? package_sounds_[index] : nullptr;
    }
    if (effect < sample_replacements_.size() && sample_replacements_[effect]) {
        return sample_replacements_[effect];
    }
    const auto file = sample_file(effect);
    return file ? bank_.get(*file) : nullptr;
}

void Effects::start(const Request& request) {
    const auto place = placement(request.x, request.y);
    if (!place) return;
    Sound sound = sound_of(request.effect);
    if (!sound) return;
    std::vector<std::uint32_t>& ids = playing_[sound.get()];
    // Ended voices must go first, or they would count against the copies limit and keep the sound
    // from starting again.
    std::erase_if(ids, [this](std::uint32_t id) { return !mixer_.playing(id); });
    if (ids.size() >= copies_limit_) return;
    const std::uint32_t id =
        mixer_.play(std::move(sound), {ha::Group::effects, place->first * gain_, place->second, false});
    if (id != 0) ids.push_back(id);
}

void Effects::forget_ended() {
    for (auto it = playing_.begin(); it != playing_.end();) {
        std::erase_if(it->second, [this](std::uint32_t id) { return !mixer_.playing(id); });
        it = it->second.empty() ? playing_.erase(it) : std::next(it);
    }
}

void Effects::flush() {
    if (enabled_) {
        for (const Request& request : requests_) start(request);
    }
    requests_.clear();
    forget_ended();
}

}  // namespace tavro::audio
