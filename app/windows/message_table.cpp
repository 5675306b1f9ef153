#include "app/windows/message_table.h"

namespace tavro::app {

namespace {

// The icon of Halvoria's message by number.
std::uint8_t original_icon(std::uint16_t number) {
    using Icon = MessageDefinition::Icon;
    switch (number) {
        case 1:
            return Icon::plague;
        case 2:
            return Icon::fire;
        case 3:
            return Icon::drought;
        case 5:
        case 8:
        case 15:
            return Icon::combat;
        case 94:
            return Icon::volcano;
        default:
            break;
    }
    if (number >= 73 && number <= 75) return Icon::player;
    if (number >= 77 && number <= 82) return Icon::scroll;
    return Icon::notice;
}

}  // namespace

MessageTable::MessageTable() {
    definitions.reserve(audio::kOriginalMessages);
    for (std::uint16_t n = 0; n < audio::kOriginalMessages; ++n) {
        MessageDefinition d;
        d.id = "halvoria:" + std::to_string(n);
        d.icon = original_icon(n);
        d.game_message = n;
        d.has_game_message = true;
        d.playback = *audio::message_audio(n);
        definitions.push_back(std::move(d));
    }
}

const MessageTable& MessageTable::original() {
    // A function's static is made once, also when two threads ask first.
    static const MessageTable table;
    return table;
}

std::optional<std::size_t> MessageTable::find(std::string_view) const {
    return std::nullopt;
}

std::string MessageTable::text(std::size_t, std::string_view, const Fields&) const {
    return {};
}

void MessageTable::load_mods(std::span<const assets::ModPackage>, std::vector<std::string>&) {}

}  // namespace tavro::app
