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
#include "audio/message_playback.h"

namespace tavro::app {

// One message: its id, what the interface shows of it (its icon kind, a
// package's icon in its place, the number of its MELDUNG text) and what
// plays when it arrives.
struct MessageDefinition {
    // The built-in icons.
    enum Icon : std::uint8_t {
        notice = 0,
        scroll = 1,
        combat = 2,
        player = 3,
        plague = 4,
        fire = 5,
        drought = 6,
        volcano = 7,
    };

    std::string id;  // "halvoria:" and the number for Halvoria's messages
    std::uint8_t icon = notice;
    std::string package_icon;
    std::uint16_t game_message = 0;
    bool has_game_message = false;
    audio::MessagePlayback playback;
};

// The game's messages by id. The packages' "messages.toml" are not read yet,
// so the table knows Halvoria's 112 messages alone.
class MessageTable {
public:
    using Fields = std::vector<std::pair<std::string_view, std::string_view>>;

    // Halvoria's messages, numbered 0 to 111.
    MessageTable();
    // One table of Halvoria's messages alone, made on first use and kept.
    static const MessageTable& original();

    // By message number.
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
