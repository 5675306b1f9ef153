#include "app/menus/multiplayer_menu.h"

namespace tavro::app {

// Stand-ins until the lobby page lands.
void MultiplayerMenu::layout_lobby(const MultiplayerModel&) {}

std::int32_t MultiplayerMenu::layout_seats(const MultiplayerModel&) {
    return 0;
}

std::int32_t MultiplayerMenu::layout_start_list(const MultiplayerModel&) {
    return 0;
}

void MultiplayerMenu::layout_banner_choice(const MultiplayerModel&, std::int32_t) {}

void MultiplayerMenu::layout_join_progress(const MultiplayerModel&, ui::Rect) {}

const std::vector<MultiplayerMenu::ChatRow>& MultiplayerMenu::chat_rows(const MultiplayerModel&) {
    return chat_cache.rows;
}

bool MultiplayerMenu::may_choose_banner(const MultiplayerModel&, std::uint8_t) const {
    return false;
}

std::string MultiplayerMenu::banner_label(std::uint16_t banner) const {
    return std::to_string(banner);
}

void MultiplayerMenu::click_lobby(const MultiplayerModel&, std::int32_t, std::vector<MultiplayerEvent>&) {}

bool MultiplayerMenu::wheel_lobby(const MultiplayerModel&, int) {
    return false;
}

}  // namespace tavro::app
