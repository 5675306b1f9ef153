#include "app/menus/multiplayer_menu.h"

#include <utility>

namespace tavro::app {

// Stand-ins until the menu's core lands.
MultiplayerMenu::MultiplayerMenu(ui::FormStyle style) : form(style), settings_menu(style) {}

void MultiplayerMenu::open(std::string_view new_status) {
    status = std::string(new_status);
    page = Page::browse;
}

void MultiplayerMenu::show_connecting(std::string_view to) {
    connecting_to = std::string(to);
    page = Page::connecting;
}

void MultiplayerMenu::show_lobby() {
    page = Page::lobby;
}

void MultiplayerMenu::open_settings(const EndlessSetup& setup, SetupScope scope, GameSettingsMenu::Mode mode,
                                    std::uint8_t level, bool may_reroll) {
    settings_menu.open(setup, scope, mode);
    settings_menu.level = level;
    settings_menu.may_reroll = may_reroll;
    return_page = page;
    page = Page::settings;
}

void MultiplayerMenu::close_settings() {
    page = return_page;
}

void MultiplayerMenu::set_preview_maker(PreviewMaker maker) {
    settings_menu.set_preview_maker(std::move(maker));
}

std::vector<ui::DrawItem> MultiplayerMenu::draw(const MultiplayerModel& model, const ui::Fonts& fonts) {
    if (page == Page::settings) return settings_menu.draw(fonts);
    layout(model);
    return form.draw(fonts);
}

void MultiplayerMenu::layout(const MultiplayerModel&) {
    form.clear();
}

std::vector<MultiplayerEvent> MultiplayerMenu::mouse(const MultiplayerModel&, std::int32_t, std::int32_t,
                                                     bool, ui::MouseButton) {
    return {};
}

std::vector<MultiplayerEvent> MultiplayerMenu::key(const MultiplayerModel&, int) {
    return {};
}

void MultiplayerMenu::type(std::string_view) {}

bool MultiplayerMenu::wheel(const MultiplayerModel&, int) {
    return false;
}

std::optional<MultiplayerEvent> MultiplayerMenu::back() {
    return std::nullopt;
}

void MultiplayerMenu::click(const MultiplayerModel&, std::int32_t, std::vector<MultiplayerEvent>&) {}

std::optional<std::string> MultiplayerMenu::field_text(std::int32_t) const {
    return std::nullopt;
}

std::size_t MultiplayerMenu::field_limit(std::int32_t) {
    return 0;
}

bool MultiplayerMenu::is_page_field(std::int32_t) const {
    return false;
}

void MultiplayerMenu::roll_world_number() {}

}  // namespace tavro::app
