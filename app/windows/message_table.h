#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/mod_package.h"

namespace tavro::app {

// What the interface shows of one message: its icon kind, a package's
// icon in its place, and the number of its MELDUNG text.
struct MessageDefinition {
    std::uint8_t icon = 0;
    std::string package_icon;
    std::uint16_t game_message = 0;
    bool has_game_message = false;
};

// The game's messages by id. Halvoria's messages and the packages'
// "messages.toml" are not read yet, so the table knows none.
class MessageTable {
public:
    using Fields = std::vector<std::pair<std::string_view, std::string_view>>;

    MessageTable() = default;

    // By message number; none are read yet.
    std::vector<MessageDefinition> definitions;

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
