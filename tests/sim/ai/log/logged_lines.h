#pragma once

// What a piece of the computers' work writes to the decision log, line by
// line: the log goes to standard error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::sim::ai::log_test {

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return lines;
}

template <typename Run>
std::vector<std::string> logged(Run&& run) {
    ::testing::internal::CaptureStderr();
    run();
    return lines_of(::testing::internal::GetCapturedStderr());
}

}  // namespace tavro::sim::ai::log_test
