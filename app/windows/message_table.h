#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/mod_package.h"
#include "audio/message_playback.h"
#include "halvkit/core/data_file.h"
#include "halvkit/core/result.h"

namespace tavro::app {

// One message: its id, what the interface shows of it (its icon kind, a
// package's icon in its place, the number of its MELDUNG text, its own
// texts) and what plays when it arrives.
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
    // By language code, Windows-1252; the empty code serves every language.
    std::map<std::string, std::string> texts;
    audio::MessagePlayback playback;
};

// Names and values for the "{name}" placeholders of a message's text.
using Placeholders = std::vector<std::pair<std::string_view, std::string_view>>;

// The text with each "{name}" that a pair names replaced by its value; the
// values are not searched again.
std::string fill_placeholders(std::string_view text, const Placeholders& placeholders);

// The game's messages by index and by id: Halvoria's 112, then those the
// packages' "messages.toml" add, in load order.
class MessageTable {
public:
    using Fields = Placeholders;

    // The packages number their videos from here on.
    static constexpr std::uint32_t kFirstPackageVideo = 60000;
    static constexpr std::size_t kMaxPackageVideos = 1024;

    // Halvoria's messages, numbered 0 to 111.
    MessageTable();
    // One table of Halvoria's messages alone, made on first use and kept.
    static const MessageTable& original();

    // By index; an index never changes once given.
    std::vector<MessageDefinition> definitions;
    // The package video files in use; the one at position i is video 60000 + i.
    std::vector<std::filesystem::path> package_videos;
    // Every definition's id with its index; for lookups only.
    std::unordered_map<std::string, std::uint32_t> ids;

    // An id as given, or "halvoria:" with a number below 112 in decimal or
    // "0x" hexadecimal.
    std::optional<std::uint32_t> find(std::string_view id) const;
    // The message's own text in the language (else the one for every
    // language, else English) with its placeholders filled; empty without.
    std::string text(std::uint32_t index, std::string_view language, const Placeholders& placeholders) const;

    // Every package's "messages.toml", in the given order; a file that
    // cannot be used adds its one problem line.
    void load_mods(std::span<const assets::ModPackage> packages, std::vector<std::string>& problems);
    // One package's file; fails only for a bad package id or a syntax error.
    halvkit::core::Result<halvkit::core::Ok> load_package(std::string_view package_id, std::string_view text,
                                                          const std::filesystem::path& folder,
                                                          std::vector<std::string>& problems);
    // One table's fields onto the definition, `like` first.
    void apply(const halvkit::core::DataTable& table, MessageDefinition& definition,
               const std::filesystem::path& folder, std::string_view file_name,
               std::vector<std::string>& problems);
    // The number of a package's video file: the same file keeps its number.
    std::optional<std::uint16_t> package_video(const std::filesystem::path& file, std::string_view prefix,
                                               std::vector<std::string>& problems);

private:
    void add(MessageDefinition definition);
    void apply_like(const halvkit::core::DataTable& table, MessageDefinition& definition,
                    std::string_view file_name, std::vector<std::string>& problems) const;
    void apply_field(const halvkit::core::DataEntry& entry, MessageDefinition& definition,
                     const std::filesystem::path& folder, std::string_view file_name,
                     std::vector<std::string>& problems);
};

}  // namespace tavro::app
