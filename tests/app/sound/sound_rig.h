#pragma once

// Installations for the game sound's tests: a Game.dat, MUSIC8 tracks and a
// few samples, written by the format writers into a temporary folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/game_directory.h"
#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/wave_writer.h"

namespace tavro_test::sound {

inline std::vector<std::uint8_t> tone_bytes(std::size_t frames, std::uint32_t rate = 22050, double hz = 440) {
    return halvwrite::wave_pcm16(rate, 1, halvwrite::tone16(hz, rate, 1, frames, 0.5));
}

struct SoundInstallation {
    tavro_test::TempFolder folder;
    tavro::assets::GameDirectory directory;

    explicit SoundInstallation(const std::string& name) : folder(name) { directory.root = folder.path; }

    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::filesystem::path file = folder.path / name;
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(halvkit::core::write_file(file, bytes).ok()) << name;
    }
    void text(const std::string& name, const std::string& text) const {
        write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // Two peace tracks and a battle track of `frames` frames each.
    void music(std::size_t frames = 22050) const {
        for (const char* name : {"Harbour.wav", "meadow.wav", "Fight1.wav"}) {
            write(std::string("Music8/") + name, tone_bytes(frames));
        }
    }
    // The samples of the effect numbers the tests use, by the table's names.
    void samples() const {
        for (const char* name :
             {"selectW", "jagdhtte", "steinmtz", "event", "arg1", "kanone5", "kanone7", "kanone6", "kanone8",
              "schaf1", "vogel1", "vogel3", "wellenW", "shpattk1", "markt"}) {
            write(std::string("Samples/") + name + ".wav", tone_bytes(2205));
        }
    }
};

}  // namespace tavro_test::sound
