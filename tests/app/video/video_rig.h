#pragma once

// Installations for the video player's and controller's tests: small
// Smacker clips written by the format writer into a temporary folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/video/video_player.h"
#include "assets/game_directory.h"
#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/bink_writer.h"
#include "tools/halvwrite/smacker_writer.h"

namespace tavro_test::video {

// A palette whose entry i is (i / 4, 63 - i / 4, i % 64).
inline halvwrite::SmackerPalette rig_palette() {
    halvwrite::SmackerPalette p{};
    for (std::size_t i = 0; i < 256; ++i)
        p[i] = {static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>(63 - i / 4),
                static_cast<std::uint8_t>(i % 64)};
    return p;
}

// `frames` solid frames of 100 ms, frame f in colour f + 1.
inline halvwrite::SmackerClip counting_clip(std::uint32_t width, std::uint32_t height, std::size_t frames) {
    halvwrite::SmackerClip clip;
    clip.width = width;
    clip.height = height;
    for (std::size_t f = 0; f < frames; ++f) {
        clip.frames.push_back(
            {std::vector<std::uint8_t>(std::size_t{width} * height, static_cast<std::uint8_t>(f + 1)),
             f == 0 ? std::optional(rig_palette()) : std::nullopt,
             {},
             {}});
    }
    return clip;
}

// A mono track of `samples` samples.
inline halvwrite::SmackerTrack rig_track(std::size_t samples, std::int16_t level = 1000) {
    halvwrite::SmackerTrack track;
    track.samples.assign(samples, level);
    return track;
}

struct VideoInstallation {
    tavro_test::TempFolder folder;
    tavro::assets::GameDirectory directory;

    explicit VideoInstallation(const std::string& name) : folder(name) { directory.root = folder.path; }

    std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::filesystem::path file = folder.path / name;
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(halvkit::core::write_file(file, bytes).ok()) << name;
        return file;
    }
    std::filesystem::path clip(std::uint16_t number, const halvwrite::SmackerClip& clip) const {
        return write("VideoSmk/" + std::to_string(number) + ".smk", halvwrite::smacker_file(clip));
    }
    std::filesystem::path bink(std::uint16_t number, const halvwrite::BinkClip& clip) const {
        return write("VideoSmk/" + std::to_string(number) + ".bk2", halvwrite::bink_file(clip));
    }
};

// Waits for the loader; the answer of the poll that found it done.
inline std::uint8_t poll_loaded(tavro::app::VideoPlayer& player, std::uint64_t now_ms) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::uint8_t answer = player.poll(now_ms);
    while (answer == 1 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        answer = player.poll(now_ms);
    }
    return answer;
}

// Waits until the loader is done, without taking its result.
inline void wait_for_loader(const tavro::app::VideoPlayer& player) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (player.loading && std::chrono::steady_clock::now() < give_up) {
        {
            const std::lock_guard<std::mutex> guard(player.loading->lock);
            if (player.loading->done) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tavro_test::video
