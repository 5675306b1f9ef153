#pragma once

#include <string>
#include <vector>

namespace tavro::sim {

// Where the loaders of Halvoria's files report what they dropped or repaired:
// the caller's list, or nowhere.
struct WarningSink {
    std::vector<std::string>* list = nullptr;

    void warn(std::string text) const {
        if (list != nullptr) {
            list->push_back(std::move(text));
        }
    }
};

}  // namespace tavro::sim
