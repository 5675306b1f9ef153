#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tavro_test {

// A fresh folder below the system's temporary folder, removed with the object.
// Its name holds the process id and the running test's name, because CTest
// runs the tests of one program side by side in separate processes, and a
// number of its own.
struct TempFolder {
    std::filesystem::path path;

    // Made and removed in the test programs' main file: inline, every batch
    // that holds one would compile the paths' and the names' code again.
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

}  // namespace tavro_test
