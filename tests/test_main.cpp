// The main of every test program: tests run headless under SDL's dummy
// drivers unless the environment or a test itself asks for another.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <system_error>

#include "tests/support/temp_folder.h"

namespace tavro_test {

TempFolder::TempFolder(const std::string& name) {
    std::string unique = "tavro_" + name + "_" + std::to_string(::getpid());
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        unique += std::string("_") + info->name();
    }
    // Two folders of one name in one test (two users, two game screens) are
    // two folders, never one the second empties.
    static std::atomic<unsigned> made{0};
    unique += "_" + std::to_string(++made);
    for (char& c : unique) {
        if (c == '/') c = '_';
    }
    path = std::filesystem::temp_directory_path() / unique;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace tavro_test

int main(int argc, char** argv) {
    ::setenv("SDL_VIDEO_DRIVER", "dummy", 0);
    ::setenv("SDL_AUDIO_DRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
