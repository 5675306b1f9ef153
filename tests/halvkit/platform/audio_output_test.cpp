/*
 * Checks AudioOutput against real SDL audio, with drivers chosen by hint and some SDL calls
 * watched or replaced through SdlRecorder. The tests open an output, push interleaved 16-bit
 * stereo frames, then compare the queue, the log of SDL calls or the bytes the disk driver wrote.
 * Opening starts SDL's audio subsystem and destroying the output ends it, so checks of what is
 * left behind come after the output is gone or the open has failed.
 */
#include "halvkit/platform/audio_output.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "halvkit/core/files.h"
#include "tests/halvkit/platform/sdl_recorder.h"
#include "tests/support/temp_folder.h"

namespace halvkit::platform {
namespace {

using core::ErrorKind;
using testing::ScopedHint;
using testing::SdlRecorder;

// ADD_FAILURE does not stop the calling test, so a failed open comes back as nullptr and the
// caller has to assert on it before using the output.
std::unique_ptr<AudioOutput> open_output(unsigned rate) {
    auto output = AudioOutput::open(rate);
    if (!output.ok()) {
        ADD_FAILURE() << output.error().message;
        return nullptr;
    }
    return std::move(output.value());
}

TEST(AudioOutput, PushedSamplesReachTheDeviceByteForByte) {
    tavro_test::TempFolder folder("audio");
    const std::filesystem::path file = folder.path / "played.raw";
    // The driver is chosen when the audio subsystem starts, so both hints have to be set before
    // the open.
    ScopedHint driver(SDL_HINT_AUDIO_DRIVER, "disk");
    ScopedHint output_file(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, file.c_str());

    // 0.1 s of a pattern that never repeats within the run and has no zeros,
    // so it cannot be mistaken for the silence around it.
    constexpr std::size_t kFrames = 4410;
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < kFrames * 2; ++i) {
        // The remainder lies in 0..65520, so the result stays within -32760..32760 and fits 16
        // bits. For i = 0 it is 13 - 32760 = -32747, for i = 1 it is 7932 - 32760 = -24828.
        samples.push_back(
            static_cast<std::int16_t>(static_cast<std::int32_t>((i * 7919 + 13) % 65521) - 32760));
    }
    ASSERT_EQ(std::count(samples.begin(), samples.end(), 0), 0);
    {
        auto output = open_output(44100);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->sample_rate(), 44100u);
        EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
        output->push(samples.data(), kFrames / 2);
        // The offset counts samples, not frames: the first push took 2205 frames, which is 4410
        // samples and happens to equal kFrames. The two pushes must join without a gap for the
        // search below to succeed.
        output->push(samples.data() + kFrames, kFrames - kFrames / 2);
        EXPECT_LE(output->queued_frames(), kFrames);
        // The disk device plays in real time; give it at most ten seconds.
        for (int waited = 0; output->queued_frames() > 0 && waited < 10000; waited += 10) {
            SDL_Delay(10);
        }
        EXPECT_EQ(output->queued_frames(), 0u);
        SDL_Delay(100);  // the last device buffer is written after the queue is empty
    }
    // The output died with the block above, which also closed the file, so it can be read in full
    // from here on.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    auto played = core::read_file(file);
    ASSERT_TRUE(played.ok()) << played.error().message;
    const std::vector<std::uint8_t>& bytes = played.value();
    std::vector<std::uint8_t> expected;
    for (std::int16_t sample : samples) {
        // Going through the unsigned type keeps the bit pattern and makes the shift plain: -32747
        // becomes 0x8015 and is expected as the bytes 15 80.
        const auto value = static_cast<std::uint16_t>(sample);
        expected.push_back(static_cast<std::uint8_t>(value & 0xFF));  // little-endian
        expected.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    // Silence before and after the run is allowed, but one dropped, swapped or extra byte inside
    // it makes the search fail.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end()), bytes.end())
        << "output of " << bytes.size() << " bytes does not hold the pushed samples";
}

TEST(AudioOutput, OpensSixteenBitStereoOnTheDefaultDeviceWithSmallBuffers) {
    // The replacement lambda captures nothing, so it leaves what it was given in statics for the
    // checks after the open.
    static SDL_AudioSpec spec_given;
    static SDL_AudioDeviceID device_given;
    SdlRecorder recorder;
    recorder.calls.OpenAudioDeviceStream = [](SDL_AudioDeviceID device, const SDL_AudioSpec* spec,
                                              SDL_AudioStreamCallback callback, void* userdata) {
        // A replacement has to log its own call, or the call would be absent from the order
        // checked below.
        SdlRecorder::record("OpenAudioDeviceStream");
        spec_given = *spec;
        device_given = device;
        EXPECT_EQ(callback, nullptr);
        return SDL_OpenAudioDeviceStream(device, spec, callback, userdata);
    };
    auto output = open_output(22050);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(spec_given.format, SDL_AUDIO_S16LE);
    EXPECT_EQ(spec_given.channels, 2);
    EXPECT_EQ(spec_given.freq, 22050);
    EXPECT_EQ(device_given, SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK);
    // At 22050 Hz, 512 frames last about 23 ms.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES), "512");
    // The buffer hint has to come before the device is opened to take effect on it, and the resume
    // comes last because SDL opens such a device paused.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"SetHint", "InitSubSystem", "OpenAudioDeviceStream",
                                                      "ResumeAudioStreamDevice"}));
    recorder.log.clear();
    output.reset();
    // The stream goes before the subsystem it belongs to.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"DestroyAudioStream", "QuitSubSystem"}));
}

TEST(AudioOutput, OnlyTheDummyDriverDoesNotPlayInRealTime) {
    tavro_test::TempFolder folder("audio");
    const std::filesystem::path file = folder.path / "played.raw";
    ScopedHint output_file(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, file.c_str());
    for (const auto& [name, real_time] : {std::pair{"disk", true}, std::pair{"dummy", false}}) {
        SCOPED_TRACE(name);
        ScopedHint driver(SDL_HINT_AUDIO_DRIVER, name);
        // Declared after the driver hint, so it is destroyed first in each round and the next
        // round starts the subsystem afresh with the other driver.
        auto output = open_output(44100);
        ASSERT_NE(output, nullptr);
        ASSERT_STREQ(SDL_GetCurrentAudioDriver(), name);
        EXPECT_EQ(output->real_time(), real_time);
    }
}

TEST(AudioOutput, QueueCountsFramesAndEmptyPushesAskNothing) {
    auto output = open_output(44100);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->queued_frames(), 0u);
    {
        // Made after the open, so the log can hold nothing but what the empty push asks for.
        SdlRecorder recorder;
        output->push(nullptr, 0);
        EXPECT_TRUE(recorder.log.empty());
    }
    const std::vector<std::int16_t> samples(2000, 1000);
    output->push(samples.data(), 1000);
    const std::size_t queued = output->queued_frames();
    // The device may already have taken part of the 1000 frames, which last about 23 ms, so an
    // exact count cannot be expected.
    EXPECT_LE(queued, 1000u);
    EXPECT_GT(queued, 0u);

    // A failed query counts as an empty queue.
    SdlRecorder recorder;
    // Converted straight to an unsigned count, -1 would read as a huge queue.
    recorder.calls.GetAudioStreamQueued = [](SDL_AudioStream*) { return -1; };
    EXPECT_EQ(output->queued_frames(), 0u);
}

TEST(AudioOutput, PushHandsSdlTheByteCountOfTheFrames) {
    auto output = open_output(44100);
    ASSERT_NE(output, nullptr);
    static std::vector<int> lengths;
    // Statics outlive the test, so a repeated run in the same process would otherwise start with
    // old lengths.
    lengths.clear();
    SdlRecorder recorder;
    recorder.calls.PutAudioStreamData = [](SDL_AudioStream* stream, const void* data, int length) {
        lengths.push_back(length);
        return SDL_PutAudioStreamData(stream, data, length);
    };
    const std::vector<std::int16_t> samples(2 * 333, -7);
    output->push(samples.data(), 333);
    output->push(samples.data(), 1);
    // A frame is two samples of two bytes: 333 * 4 = 1332 and 1 * 4 = 4.
    EXPECT_EQ(lengths, (std::vector<int>{1332, 4}));
}

TEST(AudioOutput, FailingAudioStartGivesThePlatformErrorAndLeavesNoSubsystem) {
    ScopedHint driver(SDL_HINT_AUDIO_DRIVER, "no-such-driver");
    auto output = AudioOutput::open(44100);
    ASSERT_FALSE(output.ok());
    const core::Error& error = output.error();
    EXPECT_EQ(error.kind, ErrorKind::platform);
    // rfind with position 0 can match nowhere but at the start, so this is a prefix test; the size
    // check after it demands that SDL's own text follows.
    EXPECT_EQ(error.message.rfind("SDL_InitSubSystem(audio): ", 0), 0u) << error.message;
    EXPECT_GT(error.message.size(), std::string("SDL_InitSubSystem(audio): ").size());
    // A zero argument asks for the mask of all running subsystems, so this also covers those that
    // audio brings up with it.
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(AudioOutput, FailingDeviceOpenGivesItsOwnTextAndLeavesNoSubsystem) {
    SdlRecorder recorder;
    recorder.calls.OpenAudioDeviceStream = [](SDL_AudioDeviceID, const SDL_AudioSpec*,
                                              SDL_AudioStreamCallback, void*) -> SDL_AudioStream* {
        SdlRecorder::record("OpenAudioDeviceStream");
        // Set before the null return, because the expected message is built from SDL's current
        // error text.
        SDL_SetError("device refused");
        return nullptr;
    };
    auto output = AudioOutput::open(44100);
    ASSERT_FALSE(output.ok());
    EXPECT_EQ(output.error().kind, ErrorKind::platform);
    EXPECT_EQ(output.error().message, "SDL_OpenAudioDeviceStream: device refused");
    // The subsystem was already running when the device was refused, so the failed open has to end
    // it itself.
    EXPECT_EQ(recorder.log.back(), "QuitSubSystem");
    EXPECT_EQ(recorder.count("ResumeAudioStreamDevice"), 0u);
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

}  // namespace
}  // namespace halvkit::platform
