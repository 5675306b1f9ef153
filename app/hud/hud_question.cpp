/*
 * Lays out, draws and answers the question box, places the overlay windows, and paints the menu
 * screen with what stands over it. A question is held as text plus a list of choices. Drawing and
 * mouse handling both rebuild the same form from that state, so clicks are tested against the
 * geometry that is shown. Windows are measured in UI units, turned into pixels with a scale, and
 * saturated to 32 bits on the way. The end screen and game reset at the bottom change the flags
 * that decide what gets drawn.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "app/menus/multiplayer_menu.h"
#include "halvkit/core/saturate.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

// These ids come back from the form on a click. Choice buttons count up from 10, so they cannot
// collide with the yes and no ids.
constexpr std::int32_t kYes = 1;
constexpr std::int32_t kNo = 2;
constexpr std::int32_t kFirstChoice = 10;
// Eight choices and more stand in two columns.
constexpr std::size_t kTwoColumns = 8;

std::int32_t scaled_floor(std::int64_t units, double scale) {
    return hc::saturate_i32(std::floor(static_cast<double>(units) * scale));
}

// A box of that pixel size centred in the area, never above or left of it.
ui::Rect centred(const ui::Rect& area, std::int32_t w, std::int32_t h) {
    // The subtraction is done in 64 bits so extreme sizes cannot overflow. A 560 wide box in a
    // 1024 wide area starts at 232; a box wider than the area gets offset 0.
    const std::int64_t x = std::int64_t{area.x} + std::max<std::int64_t>(0, (std::int64_t{area.w} - w) / 2);
    const std::int64_t y = std::int64_t{area.y} + std::max<std::int64_t>(0, (std::int64_t{area.h} - h) / 2);
    return ui::Rect{hc::clamp_i32(x), hc::clamp_i32(y), w, h};
}

}  // namespace

// An empty choice list is what makes layout_question show yes and no buttons. A question still
// pending is replaced without producing an answer.
void Hud::ask(std::string text) {
    question = std::move(text);
    choices.clear();
    overlay_pressed = false;
}

// Passing no options gives a yes/no question, because the layout looks only at the number of
// choices.
void Hud::ask_choice(std::string text, std::vector<ChoiceOption> options) {
    question = std::move(text);
    choices = std::move(options);
    overlay_pressed = false;
}

// Fills question_form in UI units and returns the box in screen pixels. Without a question the
// form is left empty and the box has no size.
ui::Rect Hud::layout_question() {
    question_form.clear();
    if (!question) return {};
    const double s = menu_open ? menu_scale : regions.scale;
    const ui::Rect& area = menu_open ? regions.screen : regions.map_view;
    const std::string& text = *question;
    const std::size_t n = choices.size();
    const bool two = n >= kTwoColumns;
    // An odd count is rounded up, so 9 choices make 5 rows and the second column is one short.
    // With no choices this is 0, and only the choice branch divides by it.
    const std::int64_t rows = static_cast<std::int64_t>(two ? (n + 1) / 2 : n);
    const std::int64_t e = two ? 728 : 356;
    const std::int64_t w = two ? 728 : 512;
    const std::int64_t box_w = w + 48;
    const std::size_t newline = text.find('\n');
    // The first line is the heading, so the number of newlines equals the number of body lines, at
    // 22 units each. "a\nb\nc" gives 44. Wrapped lines are not counted.
    const std::int64_t b = newline == std::string::npos
                               ? 0
                               : 22 * static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
    const std::int64_t b1 = std::max<std::int64_t>(b, 30);
    // A row takes 52 units, 44 for the button and 8 for the gap. Eight choices give 4 rows and 224
    // units; with a heading only, the box is then 30 + 224 + 70 = 324 high.
    const std::int64_t buttons = n == 0 ? 68 : rows * 52 + 16;
    const std::int64_t box_h = b1 + buttons + 70;

    ui::Form& form = question_form;
    form.style = window_style;
    form.scale = s;
    form.panel(ui::Rect{0, 0, hc::clamp_i32(box_w), hc::clamp_i32(box_h)});
    form.label(ui::Rect{24, 14, hc::clamp_i32(w), 40}, text.substr(0, newline), ui::Align::left,
               ui::Form::Tone::highlight);
    if (newline != std::string::npos)
        form.paragraph(ui::Rect{24, 54, hc::clamp_i32(w), hc::clamp_i32(b)}, text.substr(newline + 1),
                       ui::Form::Tone::normal, 22, {});
    const std::int32_t y = hc::clamp_i32(b1 + 70);
    if (n == 0) {
        // The pair spans 180 + 40 + 180 = 400 units. Starting at 80 leaves 80 on either side of
        // the 560 wide box.
        const auto x = static_cast<std::int32_t>((w - 352) / 2);
        form.button(kYes, ui::Rect{x, y, 180, 44}, ui::tr("dialog.yes"), true, true);
        form.button(kNo, ui::Rect{x + 220, y, 180, 44}, ui::tr("dialog.no"), true, false);
    } else {
        const std::int64_t x0 = (box_w - e) / 2;
        for (std::size_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::int64_t>(i);
            // Buttons run down the first column before the second, and 372 is a button's 356 plus
            // a gap of 16. With 9 choices, index 7 lands in column 1, row 2.
            const ui::Rect button{hc::clamp_i32(x0 + k / rows * 372), hc::clamp_i32(y + k % rows * 52), 356,
                                  44};
            form.button(hc::clamp_i32(kFirstChoice + k), button, choices[i].label, true, i == 0);
            if (!choices[i].banner) continue;
            const std::uint16_t banner = *choices[i].banner;
            // A banner number beyond the colour table is shown in grey instead of reading past its
            // end.
            const std::int32_t colour = banner < banner_colours.size() ? banner_colours[banner] : grey;
            form.swatch(ui::Rect{button.x + 10, button.y + 10, 28, 24}, colour);
        }
    }
    const ui::Rect box = centred(area, scaled_floor(box_w, s), scaled_floor(box_h, s));
    return box;
}

void Hud::draw_question() {
    if (!question || !ui) return;
    // The layout has to come first, since it sets the scale that the next lines read from the
    // form.
    const ui::Rect box = layout_question();
    const ui::Fonts fonts = ui->fonts(question_form.scale);
    ui->draw(question_form.draw(fonts), box.x, box.y, question_form.scale);
}

// Takes screen pixels and returns an action only when a click on an answer button completes.
std::optional<Hud::Action> Hud::question_mouse(std::int32_t x, std::int32_t y, bool down) {
    if (!question) return std::nullopt;
    const ui::Rect box = layout_question();
    const std::optional<std::int32_t> clicked =
        question_form.mouse(hc::clamp_i32(std::int64_t{x} - box.x), hc::clamp_i32(std::int64_t{y} - box.y),
                            down, ui::MouseButton::left);
    if (!clicked) return std::nullopt;
    std::int32_t answer = 0;
    if (*clicked == kYes) {
        answer = 1;
    } else if (*clicked == kNo) {
        // No and the first choice both answer 0, and yes and the second choice both answer 1.
        // Whoever receives the action must know which kind of question was asked.
        answer = 0;
    } else if (*clicked >= kFirstChoice &&
               static_cast<std::uint64_t>(*clicked - kFirstChoice) < choices.size()) {
        answer = *clicked - kFirstChoice;
    } else {
        return std::nullopt;
    }
    // The question is gone before the action is handed over, so its handler cannot look up the
    // choice's label here.
    question.reset();
    choices.clear();
    overlay_pressed = false;
    Action action;
    action.kind = Action::Kind::answer;
    action.value = answer;
    return action;
}

ui::Rect Hud::display_rect() const {
    const double s = display_menu ? display_menu->form.scale : regions.scale;
    const ui::Rect& area = menu_open ? regions.screen : regions.map_view;
    return centred(area, scaled_floor(640, s), scaled_floor(756, s));
}

ui::Rect Hud::keys_rect() const {
    const double s = keys_menu ? keys_menu->form.scale : regions.scale;
    return centred(regions.screen, scaled_floor(980, s), scaled_floor(748, s));
}

ui::Rect Hud::goods_rect() const {
    const double s = goods_window ? goods_window->form.scale : regions.scale;
    return centred(regions.map_view, scaled_floor(744, s), scaled_floor(690, s));
}

ui::Rect Hud::blueprint_rect() const {
    const double s = blueprint_window.form.scale;
    const ui::Rect& map = regions.map_view;
    return ui::Rect{hc::clamp_i32(std::int64_t{map.x} + scaled_floor(8, s)),
                    hc::clamp_i32(std::int64_t{map.y} + scaled_floor(8, s)),
                    scaled_floor(BlueprintWindow::kWidth, s), scaled_floor(BlueprintWindow::kHeight, s)};
}

ui::Rect Hud::templates_rect() const {
    const double s = template_window.form.scale;
    const ui::Rect& map = regions.map_view;
    const std::int32_t w = scaled_floor(TemplateWindow::kWidth, s);
    const std::int64_t x = std::int64_t{map.x} + map.w - scaled_floor(8, s) - w;
    // On a map view too narrow for the window, its left edge is kept inside and the right edge
    // runs over.
    return ui::Rect{hc::clamp_i32(std::max<std::int64_t>(map.x, x)),
                    hc::clamp_i32(std::int64_t{map.y} + scaled_floor(8, s)), w,
                    scaled_floor(template_window.height(templates_model), s)};
}

void Hud::draw_templates() {
    if (!ui || menu_open || !template_window.is_open()) return;
    const ui::Rect r = templates_rect();
    const double s = template_window.form.scale;
    ui->draw(template_window.draw(templates_model, ui->fonts(s)), r.x, r.y, s);
}

void Hud::draw_blueprint() {
    // A window whose blueprint was not found yet shows nothing.
    if (!ui || !blueprint_open || !blueprint_model.shown) return;
    const ui::Rect r = blueprint_rect();
    const double s = blueprint_window.form.scale;
    ui->draw(blueprint_window.draw(blueprint_model, ui->fonts(s)), r.x, r.y, s);
}

void Hud::draw_display() {
    if (!ui || !display_open || !display_menu) return;
    // The keys window stands in place of the display window while it is open.
    if (keys_open && keys_menu) {
        const ui::Rect r = keys_rect();
        const double s = keys_menu->form.scale;
        ui->draw(keys_menu->draw(keys_model, ui->fonts(s)), r.x, r.y, s);
        return;
    }
    const ui::Rect r = display_rect();
    const double s = display_menu->form.scale;
    ui->draw(display_menu->draw(display_model, ui->fonts(s)), r.x, r.y, s);
}

// Centres the 1024 by 768 unit menu. At scale 1.25 on a 1920 by 1080 screen it covers 1280 by 960
// pixels and starts at (320, 60).
void Hud::menu_origin(std::int32_t& x, std::int32_t& y) const {
    const double m = menu_scale;
    x = hc::clamp_i32(std::max<std::int64_t>(0, (std::int64_t{screen_width} - scaled_floor(1024, m)) / 2));
    y = hc::clamp_i32(std::max<std::int64_t>(0, (std::int64_t{screen_height} - scaled_floor(768, m)) / 2));
}

ui::Rect Hud::menu_video_rect() const {
    std::int32_t x = 0;
    std::int32_t y = 0;
    menu_origin(x, y);
    const double m = menu_scale;
    return ui::Rect{hc::clamp_i32(std::int64_t{x} + ui::to_pixels(500, m)),
                    hc::clamp_i32(std::int64_t{y} + ui::to_pixels(359, m)), ui::to_pixels(453, m),
                    ui::to_pixels(367, m)};
}

void Hud::draw_menu() {
    if (!ui) return;
    ui->fill(regions.screen, 0);
    // The display window belongs to the main menu and stands over it.
    std::int32_t x = 0;
    std::int32_t y = 0;
    menu_origin(x, y);
    // Only one of these screens is drawn, the end screen first in rank, then multiplayer, then the
    // main menu. The question and help come last so they cover whichever it was.
    if (end_screen_open) {
        const double s = end_screen.scale;
        ui->draw(end_screen.draw(ui->fonts(s)), x, y, s);
    } else if (multiplayer_shown()) {
        ui->draw(multiplayer_menu->draw(*multiplayer_model, ui->fonts(menu_scale)), x, y, menu_scale);
    } else if (main_menu) {
        ui->draw(main_menu->draw(ui->fonts(menu_scale)), x, y, menu_scale);
        draw_display();
    }
    draw_question();
    draw_help();
}

void Hud::open_end_screen(sim::EndScreenSummary summary, bool preview) {
    end_screen.banners = banners;
    end_screen.open(std::move(summary), preview);
    end_choice.reset();
    end_screen_open = true;
    menu_open = true;
}

void Hud::close_end_screen(EndScreen::Choice choice) {
    end_screen_open = false;
    end_choice.reset();
    // Without a main menu to return to, every choice leads back to the game view.
    if (choice != EndScreen::Choice::keep_playing && main_menu) {
        menu_open = true;
        multiplayer_open = false;
        display_open = false;
        main_menu->open();
    } else {
        menu_open = false;
    }
}

// Drops what belongs to the game just left. The goods window object is kept and only loses its
// detail view and chosen ship; menu_open and the end screen are not touched.
void Hud::reset_game() {
    events.clear();
    offers.clear();
    selection = Selection{};
    question.reset();
    choices.clear();
    overlay_pressed = false;
    help_pages.reset();
    goods_open = false;
    if (goods_window) {
        goods_window->detail = false;
        goods_window->chosen_ship.reset();
    }
    orders.clear();
    name_edit.cancel();
    minimap_rebuild = true;
    mission_page = 0;
    set_tutorial(std::nullopt);
}

}  // namespace tavro::app
