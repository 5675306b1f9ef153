/*
 * Starts sounds in a fixed set of voice slots and sums them into 16-bit stereo. play fills a slot
 * with a step and two integer gains; after that mix moves the position, cutting each voice's
 * output into runs for add_run and single frames for add_frame_exact. The voices add into one
 * 32-bit accumulator, which mix clears first and saturates last. A slot is free exactly when its
 * sound is null, so stopping, ending and being taken over all come down to overwriting the slot.
 */
#include "halvkit/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "halvkit/audio/mixer_runs.h"

namespace halvkit::audio {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr std::int32_t kUnity = 4096;

// A volume or pan from a caller; NaN counts as 0.
float finite_or_zero(float v) {
    // Infinities pass through; the limits applied by the callers bring them into range.
    return std::isnan(v) ? 0.0f : v;
}

// Keeps the index inside the three entries of group_gains_; a value above 2 shares the last.
std::size_t group_index(std::uint8_t group) {
    return std::min<std::size_t>(group, 2);
}

// Nearest integer, halves away from zero, at most unity; √2 puts the centre
// of the constant-power law at unity.
std::int32_t side_gain(float share) {
    const long g = std::lround(share * 1.4142135f * 4096.0f);
    return static_cast<std::int32_t>(std::clamp<long>(g, 0, kUnity));
}

}  // namespace

// play divides by the rate, so it must not be 0.
Mixer::Mixer(std::uint32_t rate, std::size_t voices)
    : rate_(std::max<std::uint32_t>(rate, 1)), voices_(std::max<std::size_t>(voices, 1)) {}

void Mixer::gains(Voice& voice, float volume, float pan) const {
    const float v = std::clamp(finite_or_zero(volume), 0.0f, 1.0f) * group_gains_[group_index(voice.group)] *
                    master_gain_;
    const float p = finite_or_zero(pan);
    // Pan -1, 0 and 1 give the angles 0, π/4 and π/2. With the other gains at 1, full left at
    // volume 1 would be 5793 and is held at 4096; at volume 0.5 it is 2896, against 2048 a side at
    // the centre.
    const float theta = p < -1.0f ? 0.0f : (std::min(p, 1.0f) + 1.0f) * 0.25f * kPi;
    voice.left_gain = side_gain(std::cos(theta) * v);
    voice.right_gain = side_gain(std::sin(theta) * v);
}

Mixer::Voice* Mixer::free_slot() {
    for (Voice& v : voices_) {
        if (!v.sound) return &v;
    }
    // With every slot busy, the lowest serial finds the effect that started first; null when there
    // is none.
    Voice* oldest = nullptr;
    for (Voice& v : voices_) {
        if (v.group == static_cast<std::uint8_t>(Group::effects) &&
            (oldest == nullptr || v.serial < oldest->serial)) {
            oldest = &v;
        }
    }
    return oldest;
}

std::uint32_t Mixer::play(std::shared_ptr<const Pcm> sound, const PlayOptions& options) {
    // One whole frame is the least mix_voice can work with: it subtracts 1 from the frame count
    // and takes positions modulo the length.
    if (!sound || sound->channels == 0 || sound->channels > 2 || sound->samples.size() < sound->channels ||
        sound->rate == 0) {
        return 0;
    }
    Voice* slot = free_slot();
    if (slot == nullptr) return 0;
    const std::uint32_t id = next_id_;
    // Wraps to 1, because 0 is the answer for a failed start.
    next_id_ = next_id_ == std::numeric_limits<std::uint32_t>::max() ? 1 : next_id_ + 1;
    Voice voice;
    voice.id = id;
    voice.group = static_cast<std::uint8_t>(options.group);
    // A 22050 Hz sound in a 44100 Hz mixer gets 32768, half a frame per output frame. This reads
    // the sound, so it has to come before the move below.
    voice.step = (std::uint64_t{sound->rate} << 16) / rate_;
    voice.loop = options.loop;
    voice.serial = serial_++;
    voice.sound = std::move(sound);
    // Looks up the gain by voice.group, which must be set by now.
    gains(voice, options.volume, options.pan);
    // A voice taken over simply ends here, releasing its sound.
    *slot = std::move(voice);
    return id;
}

void Mixer::stop(std::uint32_t id) {
    if (id == 0) return;
    for (Voice& v : voices_) {
        if (v.sound && v.id == id) v = Voice{};
    }
}

void Mixer::stop_group(Group group) {
    for (Voice& v : voices_) {
        if (v.sound && v.group == static_cast<std::uint8_t>(group)) v = Voice{};
    }
}

bool Mixer::playing(std::uint32_t id) const {
    if (id == 0) return false;
    return std::any_of(voices_.begin(), voices_.end(),
                       [id](const Voice& v) { return v.sound && v.id == id; });
}

std::size_t Mixer::playing_count(Group group) const {
    return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(), [group](const Voice& v) {
        return v.sound && v.group == static_cast<std::uint8_t>(group);
    }));
}

void Mixer::set_volume(std::uint32_t id, float volume, float pan) {
    if (id == 0) return;
    for (Voice& v : voices_) {
        if (v.sound && v.id == id) gains(v, volume, pan);
    }
}

void Mixer::set_group_volume(Group group, float volume) {
    group_gains_[group_index(static_cast<std::uint8_t>(group))] =
        std::clamp(finite_or_zero(volume), 0.0f, 1.0f);
}

// The voice's frames in stretches: as long as the next frame lies inside the
// sound, a run of the inner loop; at the last frame one frame toward the
// first (looping) or toward itself; at the end a wrap or the end of the voice.
void Mixer::mix_voice(Voice& voice, std::int32_t* accumulator, std::size_t frames) {
    const Pcm& pcm = *voice.sound;
    const std::uint64_t sound_frames = pcm.samples.size() / pcm.channels;
    const std::uint64_t end = sound_frames << 16;
    const std::uint64_t last = (sound_frames - 1) << 16;
    std::size_t i = 0;
    while (i < frames) {
        // Tested before mixing a frame, so a voice that reaches its end with the last output frame
        // keeps its slot, and counts as playing, until the next mix.
        if (voice.position >= end) {
            if (!voice.loop) {
                // This may release the sound that pcm refers to, so nothing may read pcm
                // afterwards.
                voice = Voice{};
                return;
            }
            // The modulo keeps the overshoot, so a loop stays in time, even with a step longer
            // than the sound.
            voice.position %= end;
        }
        if (voice.position < last) {
            std::size_t count = frames - i;
            if (voice.step > 0) {
                // Rounded up, this counts the output frames that start before the last frame: four
                // frames at step 32768 from position 0 give 196608 ÷ 32768 = 6. A step of 0 never
                // gets there and takes all the remaining frames.
                count = static_cast<std::size_t>(
                    std::min<std::uint64_t>(count, (last - voice.position + voice.step - 1) / voice.step));
            }
            add_run(VoiceRun{pcm.samples.data(), pcm.channels, voice.position, voice.step, voice.left_gain,
                             voice.right_gain, count},
                    accumulator + 2 * i);
            voice.position += count * voice.step;
            i += count;
        } else {
            const std::uint64_t next = voice.loop ? 0 : sound_frames - 1;
            add_frame_exact(pcm.samples.data(), pcm.channels, voice.position, next, voice.left_gain,
                            voice.right_gain, accumulator + 2 * i);
            voice.position += voice.step;
            ++i;
        }
    }
}

void Mixer::mix(std::int16_t* out, std::size_t frames) {
    const std::size_t values = 2 * frames;
    if (accumulator_.size() < values) accumulator_.resize(values);
    std::fill_n(accumulator_.begin(), values, 0);
    if (frames == 0) return;
    for (Voice& v : voices_) {
        if (v.sound) mix_voice(v, accumulator_.data(), frames);
    }
    // Clamping only the finished sum lets loud voices of opposite sign cancel first.
    saturate(accumulator_.data(), out, values);
}

}  // namespace halvkit::audio
