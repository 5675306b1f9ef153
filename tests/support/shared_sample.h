#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tavro_test {

// The sample installation that a CTest run writes once for all its test
// programs (the fixture test "sample_installation" names it in
// TAVRO_SAMPLE_INSTALLATION and leaves "written" beside it when done); empty
// when a program runs by itself, which then writes its own. Tests only read
// it: one that changes the installation works on a copy.
inline std::filesystem::path shared_sample_installation() {
    const char* value = std::getenv("TAVRO_SAMPLE_INSTALLATION");
    if (value == nullptr || *value == '\0') return {};
    const std::filesystem::path root(value);
    std::error_code error;
    if (!std::filesystem::exists(root.parent_path() / "written", error)) return {};
    return root;
}

}  // namespace tavro_test
