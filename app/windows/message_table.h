#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/mod_package.h"

namespace tavro::app {

// The game's messages by id. Halvoria's messages and the packages'
// "messages.toml" are not read yet, so the table knows none.
class MessageTable {
public:
    using Fields = std::vector<std::pair<std::string_view, std::string_view>>;

    MessageTable() = default;

    std::optional<std::size_t> find(std::string_view id) const;
    // The message's text in a language with its fields filled in.
    std::string text(std::size_t index, std::string_view language, const Fields& fields) const;
    void load_mods(std::span<const assets::ModPackage> packages, std::vector<std::string>& warnings);
    // The videos the packages bring, numbered from 60000 on.
    const std::vector<std::filesystem::path>& package_videos() const { return package_videos_; }

private:
    std::vector<std::filesystem::path> package_videos_;
};

}  // namespace tavro::app
