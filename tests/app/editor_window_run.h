#pragma once

// The program's editor run in a real window: SDL's x11 driver on an X
// server of the test's own, a private user data folder, the sample
// installation, a window of 1024 x 768 pixels so that the interface is drawn
// at its own size and scripted clicks name its points directly.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/sample_folders.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace tavro_test {

struct EditorWindow {
    TempFolder temp{"tavrolan_editor_window"};
    XServer server;

    bool running() const { return server.running(); }

    std::vector<std::string> environment() const {
        std::vector<std::string> variables = sanitizer_environment();
        variables.push_back("SDL_VIDEO_DRIVER=x11");
        variables.push_back("SDL_AUDIO_DRIVER=dummy");
        variables.push_back("DISPLAY=" + server.display());
        variables.push_back("XDG_DATA_HOME=" + temp.path.string());
        variables.push_back("HOME=" + temp.path.string());
        // Xlib keeps tables it never frees, in a library SDL loads and
        // unloads, so the leak check could not even name them; the same
        // runs on the dummy driver check the program's own memory.
        const auto asan = std::find_if(variables.begin(), variables.end(),
                                       [](const std::string& v) { return v.rfind("ASAN_OPTIONS=", 0) == 0; });
        if (asan == variables.end()) {
            variables.push_back("ASAN_OPTIONS=detect_leaks=0");
        } else {
            *asan += ":detect_leaks=0";
        }
        return variables;
    }

    // The editor on `map` (a new map where it is empty) for `frames` frames
    // with the scripted input; the last frame is kept in `shot`.
    ChildResult edit(const std::filesystem::path& map, const std::string& input, int frames,
                     const std::filesystem::path& shot) const {
        std::vector<std::string> arguments = {
            TAVRO_PROGRAM, "--game-dir",  viewer::Sample::get().root.string(),
            "--no-sound",  "--no-videos", "--editor"};
        if (!map.empty()) arguments.push_back(map.string());
        for (const std::string& more :
             {std::string("--size"), std::string("1024x768"), std::string("--frames"), std::to_string(frames),
              std::string("--input"), input, std::string("--screenshot"), shot.string()}) {
            arguments.push_back(more);
        }
        return run_child(arguments, environment());
    }

    // A game of the installation quick-saved after a few frames, copied to
    // `maps/<name>` in the data folder as a map to edit.
    std::filesystem::path map_of(const std::string& scenario, const std::string& name) const {
        std::vector<std::string> dummy = sanitizer_environment();
        dummy.push_back("SDL_VIDEO_DRIVER=dummy");
        dummy.push_back("SDL_AUDIO_DRIVER=dummy");
        dummy.push_back("XDG_DATA_HOME=" + temp.path.string());
        dummy.push_back("HOME=" + temp.path.string());
        const ChildResult saved = run_child(
            {TAVRO_PROGRAM, "--game-dir", viewer::Sample::get().root.string(), "--scenario", scenario,
             "--no-sound", "--no-videos", "--frames", "12", "--input", "key 1073741886@5"},
            dummy);
        const std::filesystem::path map = temp.path / "maps" / name;
        if (saved.exit_code != 0) return {};
        std::filesystem::create_directories(map.parent_path());
        std::error_code failed;
        std::filesystem::copy_file(temp.path / "Tavrolan" / "saves" / "quicksave.tavro", map,
                                   std::filesystem::copy_options::overwrite_existing, failed);
        return failed ? std::filesystem::path() : map;
    }
};

}  // namespace tavro_test
