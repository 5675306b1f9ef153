#include "app/menus/game_settings_menu.h"

#include <random>

namespace tavro::app {

GameSettingsMenu::GameSettingsMenu(ui::FormStyle style)
    : form(style), clock([] { return std::chrono::steady_clock::now(); }), random_draw([] {
          std::random_device device("/dev/urandom");
          return static_cast<std::uint32_t>(device());
      }) {}

void GameSettingsMenu::open(const EndlessSetup& new_setup, SetupScope new_scope, Mode new_mode) {
    setup = new_setup;
    scope = new_scope;
    mode = new_scope == SetupScope::savegame ? Mode::view : new_mode;
    page = kMainPage;
    message.clear();
    hovered_tip.clear();
    may_reroll = true;
}

std::vector<ui::DrawItem> GameSettingsMenu::draw(const ui::Fonts& fonts) {
    font = font_index < fonts.size() ? fonts[font_index] : nullptr;
    layout();
    layout_tooltip();
    return form.draw(fonts);
}

void GameSettingsMenu::layout() {
    form.clear();
    tips.clear();
    if (page == kIslandPage) layout_preview(520, 76);
}

int GameSettingsMenu::mouse(int x, int y, bool pressed, ui::MouseButton button) {
    layout();
    if (!form.mouse(x, y, pressed, button)) return nothing;
    return nothing;
}

bool GameSettingsMenu::back() {
    if (page == kMainPage) return false;
    page = kMainPage;
    return true;
}

void GameSettingsMenu::layout_tooltip() {
    tooltip_key.clear();
}

EndlessSetup GameSettingsMenu::keep_decided(EndlessSetup preset) const {
    return preset;
}

}  // namespace tavro::app
