#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "halvkit/audio/pcm.h"

namespace halvkit::audio {

// What a voice is for. Only effects are taken over when every slot is busy.
enum class Group : std::uint8_t {
    effects = 0,
    voices = 1,  // spoken messages and the sound of videos
    music = 2,
};

struct PlayOptions {
    Group group = Group::effects;
    float volume = 1.0f;  // 0 to 1
    float pan = 0.0f;     // -1 full left to 1 full right
    bool loop = false;
};

// A fixed number of voice slots mixed into signed 16-bit stereo at one output
// rate. Positions in sounds are 16.16 fixed point frames, gains integers with
// 4096 as unity; sounds of any rate are resampled linearly. Main thread only;
// the sounds themselves are shared and never changed.
class Mixer {
public:
    // One slot; free when it has no sound.
    struct Voice {
        std::shared_ptr<const Pcm> sound;
        std::uint32_t id = 0;
        std::uint8_t group = 0;
        std::uint64_t position = 0;
        std::uint64_t step = 0;  // (sound rate × 65536) ÷ mixer rate
        std::int32_t left_gain = 0;
        std::int32_t right_gain = 0;
        bool loop = false;
        std::uint64_t serial = 0;  // when it started, for taking over the oldest
    };

    // A rate or voice count of 0 is taken as 1.
    Mixer(std::uint32_t rate, std::size_t voices);

    // Starts the sound and answers its id, never 0; 0 when the sound is empty
    // or malformed, or no slot is free and no effect can be taken over.
    std::uint32_t play(std::shared_ptr<const Pcm> sound, const PlayOptions& options);
    void stop(std::uint32_t id);
    void stop_group(Group group);
    bool playing(std::uint32_t id) const;
    std::size_t playing_count(Group group) const;
    void set_volume(std::uint32_t id, float volume, float pan);
    // Heard in the voices started or changed afterwards only.
    void set_group_volume(Group group, float volume);
    // The voice's two gains for a volume and pan, with its group's gain.
    void gains(Voice& voice, float volume, float pan) const;

    // Writes `frames` interleaved stereo frames to `out` and advances every
    // voice; a voice that passes the end of a sound it does not loop is freed.
    void mix(std::int16_t* out, std::size_t frames);

    std::uint32_t rate() const { return rate_; }
    const std::vector<Voice>& voices() const { return voices_; }
    // Where the ids go on from; 0 is taken as 1. For a test of the counter's
    // wrap, which takes four billion starts to reach otherwise.
    void set_next_id(std::uint32_t id) { next_id_ = id == 0 ? 1 : id; }

private:
    Voice* free_slot();
    void mix_voice(Voice& voice, std::int32_t* accumulator, std::size_t frames);

    std::uint32_t rate_;
    std::vector<Voice> voices_;
    std::array<float, 3> group_gains_ = {1.0f, 1.0f, 1.0f};
    float master_gain_ = 1.0f;
    std::uint32_t next_id_ = 1;
    std::uint64_t serial_ = 0;
    std::vector<std::int32_t> accumulator_;  // grown, never shrunk
};

}  // namespace halvkit::audio
