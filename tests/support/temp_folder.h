#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tavro_test {

// A fresh folder below the system's temporary folder, removed with the object.
// Its name holds the process id and the running test's name, because CTest
// runs the tests of one program side by side in separate processes.
struct TempFolder {
    std::filesystem::path path;

    explicit TempFolder(const std::string& name) {
        std::string unique = "tavro_" + name + "_" + std::to_string(::getpid());
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
            unique += std::string("_") + info->name();
        }
        for (char& c : unique) {
            if (c == '/') c = '_';
        }
        path = std::filesystem::temp_directory_path() / unique;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

}  // namespace tavro_test
