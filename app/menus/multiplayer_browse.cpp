#include "app/menus/multiplayer_menu.h"

namespace tavro::app {

// Stand-ins until the browse page lands.
std::vector<MultiplayerMenu::BrowseRow> MultiplayerMenu::browse_rows(const MultiplayerModel&) {
    return {};
}

std::optional<MultiplayerEvent> MultiplayerMenu::join_event(std::string_view, bool) const {
    return std::nullopt;
}

std::string MultiplayerMenu::state_text(const net::GameInfo&) {
    return {};
}

void MultiplayerMenu::settings_button(std::int32_t, const EndlessSetup&, bool) {}

void MultiplayerMenu::layout_browse(const MultiplayerModel&) {}

void MultiplayerMenu::layout_connecting() {}

void MultiplayerMenu::click_browse(const MultiplayerModel&, std::int32_t, std::vector<MultiplayerEvent>&) {}

}  // namespace tavro::app
