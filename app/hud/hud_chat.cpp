#include <algorithm>
#include <cmath>
#include <utility>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "app/menus/multiplayer_menu.h"
#include "halvkit/core/saturate.h"
#include "render/sdl/sdl_ui_renderer.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

// The chat stands this many units in from the map's left and bottom edges.
constexpr std::int32_t kChatMargin = 8;

std::int32_t chat_units(std::int64_t units, double scale) {
    return hc::saturate_i32(std::trunc(static_cast<double>(units) * scale));
}

bool chat_lies_in(const ui::Rect& r, std::int32_t x, std::int32_t y) {
    return x >= r.x && y >= r.y && std::int64_t{x} < std::int64_t{r.x} + r.w &&
           std::int64_t{y} < std::int64_t{r.y} + r.h;
}

}  // namespace

bool Hud::open_chat() {
    if (!chat_window || !chat_model.in_session) return false;
    chat_window->open();
    return true;
}

bool Hud::chat_open() const {
    // A window left open when its session ended is neither drawn nor given
    // the keyboard.
    return chat_window && chat_window->is_open && chat_model.in_session;
}

ui::Rect Hud::chat_rect() const {
    const double s = chat_window ? chat_window->form.scale : regions.scale;
    const std::int32_t height = chat_window ? chat_units(chat_window->height(chat_model), s) : 0;
    const std::int32_t margin = chat_units(kChatMargin, s);
    const ui::Rect& map = regions.map_view;
    const std::int64_t y = std::int64_t{map.y} + map.h - margin - height;
    return ui::Rect{hc::clamp_i32(std::int64_t{map.x} + margin),
                    hc::clamp_i32(std::max<std::int64_t>(map.y, y)), chat_units(ChatWindow::kWidth, s),
                    height};
}

void Hud::draw_chat(std::uint64_t now) {
    if (!ui || !chat_window || !chat_model.in_session) return;
    const double c = chat_window->form.scale;
    const ui::Fonts fonts = ui->fonts(c);
    const ChatHistory& history = multiplayer_model->chat;
    if (chat_window->is_open) {
        const ui::Rect r = chat_rect();
        ui->draw(chat_window->draw(chat_model, history, fonts), r.x, r.y, c);
        return;
    }
    // The newest lines stand on the corner where the window's bottom would be.
    const ui::Rect& map = regions.map_view;
    const std::int32_t margin = chat_units(kChatMargin, c);
    ui->draw(chat_window->draw_recent(history, now, fonts), hc::clamp_i32(std::int64_t{map.x} + margin),
             hc::clamp_i32(std::int64_t{map.y} + map.h - margin), c);
}

bool Hud::chat_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button) {
    if (menu_open || !chat_open() || question || button != ui::MouseButton::left || help_pages) return false;
    const ui::Rect r = chat_rect();
    chat_window->mouse(hc::clamp_i32(std::int64_t{x} - r.x), hc::clamp_i32(std::int64_t{y} - r.y), down,
                       chat_model);
    // Outside its rectangle the step goes on to what lies below.
    return chat_lies_in(r, x, y);
}

void Hud::open_multiplayer(std::string_view status) {
    if (!main_menu || !multiplayer_menu) return;
    menu_open = true;
    multiplayer_open = true;
    display_open = false;
    multiplayer_menu->open(status);
}

bool Hud::multiplayer_shown() const {
    return menu_open && multiplayer_open && multiplayer_menu;
}

bool Hud::multiplayer_takes_text() const {
    // The settings page types nothing; the end screen stands over the menu.
    if (!multiplayer_shown() || end_screen_open) return false;
    const MultiplayerMenu& menu = *multiplayer_menu;
    return menu.page != MultiplayerMenu::Page::settings && menu.form.focus &&
           menu.is_page_field(*menu.form.focus);
}

}  // namespace tavro::app
