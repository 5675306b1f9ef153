#pragma once

// The game screen on the sample installation and a private data folder, both
// written into a temporary folder of their own that goes with them: the
// sample game open in a 1280 × 800 window under SDL's dummy drivers, without
// sound or videos. A benchmark that cannot make it stops at once.
#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "app/screen/map_viewer.h"
#include "assets/game_directory.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_bench {

struct SampleScreen {
    std::filesystem::path folder;
    std::unique_ptr<tavro::app::MapViewer> viewer;

    // `name` names the temporary folder and the benchmark in a message.
    explicit SampleScreen(const std::string& name) {
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path() / ("tavro_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        SDL_setenv_unsafe("SDL_VIDEO_DRIVER", "dummy", 1);
        SDL_setenv_unsafe("SDL_AUDIO_DRIVER", "dummy", 1);
        SDL_setenv_unsafe("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        const fs::path root = folder / "Halvoria";
        if (!halvwrite::write_sample_installation(root).ok()) std::abort();
        auto directory = tavro::assets::GameDirectory::open(root);
        if (!directory.ok()) std::abort();
        tavro::app::ViewerOptions options;
        options.game_file = root / halvwrite::kSampleScenarioPath;
        options.sound = false;
        options.music = false;
        options.videos = false;
        options.window_width = 1280;
        options.window_height = 800;
        auto made = tavro::app::MapViewer::create(directory.value(), options);
        if (!made.ok()) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), made.error().message.c_str());
            std::abort();
        }
        viewer = std::move(made).value();
    }
    ~SampleScreen() {
        viewer.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    SampleScreen(const SampleScreen&) = delete;
    SampleScreen& operator=(const SampleScreen&) = delete;
};

}  // namespace tavro_bench
