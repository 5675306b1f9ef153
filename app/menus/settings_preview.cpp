#include "app/menus/game_settings_menu.h"

namespace tavro::app {

GameSettingsMenu::~GameSettingsMenu() = default;

void GameSettingsMenu::update_preview() {}

void GameSettingsMenu::layout_preview(int x, int y) {
    form.panel(ui::Rect{x, y, 464, 430});
}

void GameSettingsMenu::picture(const sim::WorldPreview&) {
    runs.clear();
    picture_width = 0;
    picture_height = 0;
}

void GameSettingsMenu::wait_preview() {}

std::uint64_t GameSettingsMenu::new_seed() const {
    return 1;
}

}  // namespace tavro::app
