#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/windows/chat_line.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::app {

// What the window shows of the session; the game screen fills it each frame.
struct ChatModel {
    bool in_session = false;
    // Always for a player with a seat; for a spectator as the game allows.
    bool can_write = false;
    // The other occupied seats in seat order; empty for a spectator.
    std::vector<ChatPartner> partners;
};

// A typed line to send: recipients ascending, empty for everyone.
struct ChatSay {
    std::string text;  // Windows-1252, as typed
    std::vector<std::uint8_t> recipients;
    friend bool operator==(const ChatSay&, const ChatSay&) = default;
};

// Oldest first, at most kMaxLines.
using ChatHistory = std::deque<ChatLine>;

// The in-game chat: open, the recent history, the choice of recipients and
// the typed line; closed, the newest lines for a few seconds over the map.
class ChatWindow {
public:
    static constexpr std::int32_t kWidth = 600;
    static constexpr std::size_t kMaxTyped = 200;
    static constexpr std::size_t kMaxLines = 100;
    static constexpr std::size_t kShownRows = 8;
    static constexpr std::size_t kRecentLines = 5;
    static constexpr std::uint64_t kRecentMs = 9999;
    static constexpr std::int32_t kFieldId = 1;
    static constexpr std::int32_t kCloseId = 2;
    static constexpr std::int32_t kAllId = 3;
    static constexpr std::int32_t kFirstPartnerId = 100;

    explicit ChatWindow(ui::FormStyle look = {}) : style(look), form(look) {}

    // The look its owner gives; the recent lines read its well colour, font
    // and tones 0 to 2.
    ui::FormStyle style;
    // Rebuilt by each layout; its focus and select-all mark are the field's.
    ui::Form form;
    std::vector<std::int32_t> banner_colours;  // by banner index, as a swatch takes them
    std::uint8_t fallback_colour = 0;          // for a banner outside the list
    bool is_open = false;
    std::vector<std::uint8_t> recipients;  // ascending, no repeats; empty: everyone
    std::string typed;                     // Windows-1252, at most kMaxTyped bytes

    void open();
    // In UI units.
    std::int32_t height(const ChatModel& model) const;
    static std::int32_t history_top(const ChatModel& model);
    // Drops the chosen seats that are no partners any more.
    void prune(const ChatModel& model);
    void layout(const ChatModel& model, const ChatHistory* history, const ui::Fonts* fonts);
    // Pixels at the form's scale from the window's top left corner.
    std::vector<ui::DrawItem> draw(const ChatModel& model, const ChatHistory& history,
                                   const ui::Fonts& fonts);
    // Pixels from the lower left corner of the place the lines stand in.
    std::vector<ui::DrawItem> draw_recent(const ChatHistory& history, std::uint64_t now,
                                          const ui::Fonts& fonts) const;
    // A left-button step in pixels from the window's top left corner; true
    // when the window closed itself.
    bool mouse(std::int32_t x, std::int32_t y, bool pressed, const ChatModel& model);
    // Windows-1252 text, one byte per character.
    void type(std::string_view text);
    // The editing codes: 1 Ctrl+A, 8 Backspace, 9 Tab, 13 Enter, 27 Escape.
    std::optional<ChatSay> key(const ChatModel& model, int code);

private:
    void add_recipient_rows(const ChatModel& model);
    void add_history_rows(const ChatHistory& history, const ui::Fonts& fonts, std::int32_t top);
    void add_input_line(const ChatModel& model, std::int32_t top);
    void toggle_partner(std::uint8_t seat);
    void cycle_recipients(const ChatModel& model);
};

// Appends the line with the next serial and keeps the newest kMaxLines. With
// `log` a sender's line is noted on standard error by name and length only.
void add_chat_line(ChatHistory* history, ChatLine line, bool log);

}  // namespace tavro::app
