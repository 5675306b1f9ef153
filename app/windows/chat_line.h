#pragma once

#include <cstdint>
#include <string>

namespace tavro::app {

// One line of the chat history: a message of a player or a notice of the
// session itself (no sender name).
struct ChatLine {
    std::string name;           // Windows-1252; empty for a notice of the session
    std::string text;           // Windows-1252
    std::uint8_t seat = 255;    // the sender's seat; 255 for none
    std::uint64_t time_ms = 0;  // arrival, milliseconds of the platform's clock
    bool private_line = false;
    std::string to;            // for a private line, its receivers ("to you, …"); else empty
    std::uint64_t number = 0;  // serial in the history, given when the line is added
    friend bool operator==(const ChatLine&, const ChatLine&) = default;
};

// One other seat the player may write to privately.
struct ChatPartner {
    std::uint8_t seat = 0;
    std::string name;          // Windows-1252
    std::uint16_t banner = 0;  // picks the colour of the seat's swatch
    friend bool operator==(const ChatPartner&, const ChatPartner&) = default;
};

// The sender's part in front of a line's text: empty for a notice, "name: "
// for a line to everyone, "name (receivers): " for a private one.
std::string chat_prefix(const ChatLine& line);

}  // namespace tavro::app
