#include "halvkit/platform/audio_output.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "halvkit/platform/sdl_calls.h"
#include "halvkit/platform/window.h"

namespace halvkit::platform {

using core::Error;
using core::Result;

namespace {

constexpr std::size_t kBytesPerFrame = 4;
// SDL takes the byte count of one queue call as an int.
constexpr std::size_t kMaxFramesPerPut = static_cast<std::size_t>(INT_MAX) / kBytesPerFrame;

}  // namespace

Result<std::unique_ptr<AudioOutput>> AudioOutput::open(unsigned sample_rate) {
    const SdlCalls& sdl_calls = sdl();
    // Small device buffers (about 11.6 ms at 44100 Hz) so that sound reacts quickly.
    sdl_calls.SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, "512");
    if (!sdl_calls.InitSubSystem(SDL_INIT_AUDIO)) {
        return sdl_error("SDL_InitSubSystem(audio)");
    }
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, static_cast<int>(sample_rate)};
    SDL_AudioStream* stream =
        sdl_calls.OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (stream == nullptr) {
        // Built before the shutdown so that it carries the open failure's text.
        Error error = sdl_error("SDL_OpenAudioDeviceStream");
        sdl_calls.QuitSubSystem(SDL_INIT_AUDIO);
        return error;
    }
    // Device streams start paused.
    sdl_calls.ResumeAudioStreamDevice(stream);
    return std::unique_ptr<AudioOutput>(new AudioOutput(stream, sample_rate));
}

AudioOutput::~AudioOutput() {
    const SdlCalls& sdl_calls = sdl();
    sdl_calls.DestroyAudioStream(stream_);
    sdl_calls.QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::real_time() const {
    const char* driver = sdl().GetCurrentAudioDriver();
    return driver == nullptr || std::string_view(driver) != "dummy";
}

std::size_t AudioOutput::queued_frames() const {
    const int bytes = sdl().GetAudioStreamQueued(stream_);
    return bytes > 0 ? static_cast<std::size_t>(bytes) / kBytesPerFrame : 0;
}

void AudioOutput::push(const std::int16_t* samples, std::size_t frames) {
    const SdlCalls& sdl_calls = sdl();
    // In pieces whose byte count fits SDL's int, so that a huge push is
    // neither truncated nor turned negative.
    while (frames > 0) {
        const std::size_t part = std::min(frames, kMaxFramesPerPut);
        sdl_calls.PutAudioStreamData(stream_, samples, static_cast<int>(part * kBytesPerFrame));
        samples += part * 2;
        frames -= part;
    }
}

}  // namespace halvkit::platform
