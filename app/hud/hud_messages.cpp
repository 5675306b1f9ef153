/*
 * Keeps a bounded list of messages, with new ones at the front.
 */
#include "app/hud/hud.h"
#include "app/windows/message_table.h"

namespace tavro::app {

// A repeat with equal number, place and text only renews the time and keeps its position; the
// banner is not compared.
void Hud::message(std::uint32_t number, std::uint16_t banner, std::optional<std::pair<double, double>> place,
                  std::uint64_t time, std::string_view text) {
    std::string shown(text);
    if (shown.empty() && messages != nullptr) shown = messages->text(number, language, {});
    for (Event& event : events) {
        if (event.number == number && event.place == place && event.text == shown) {
            event.time = time;
            return;
        }
    }
    events.push_front(Event{number, banner, place, time, std::move(shown)});
    if (events.size() > kMessages) events.pop_back();
}

void Hud::expire_messages(std::uint64_t now) {
    // Refreshed messages break the order by age, so the whole list is searched.
    std::erase_if(events, [now](const Event& event) { return event.time + kMessageLife < now; });
}

// Skips messages without a place.
std::optional<std::pair<double, double>> Hud::last_message_tile() const {
    for (const Event& event : events) {
        if (event.place) return event.place;
    }
    return std::nullopt;
}

}  // namespace tavro::app
