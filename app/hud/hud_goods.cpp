// The interface's part of the goods window: making it, drawing it over the
// map, and opening and closing it.

#include <utility>

#include "app/hud/hud.h"
#include "halvkit/core/saturate.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "ui/build_menu.h"
#include "ui/panel.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

// The renderer's image slot of the parchment.
constexpr int kParchmentImage = 2;
// The size of the parchment as stored, in pixels; the rectangle it covers on screen comes from
// goods_rect().
constexpr int kParchmentWidth = 744;
constexpr int kParchmentHeight = 690;
// The fallback names of the resident classes: the installation's GAME texts 3 to 7.
constexpr std::size_t kFirstClassText = 3;
constexpr std::size_t kClassTexts = 5;

// Looks the colours up as the nearest entries of the given palette, so the finished style fits
// that palette alone.
GoodsStyle goods_style(const assets::Palette& palette) {
    const auto near = [&palette](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return ui::nearest_colour(palette, r, g, b);
    };
    GoodsStyle style;
    style.form.frame = near(90, 60, 25);
    style.form.face = near(150, 105, 55);
    style.form.well = near(150, 105, 55);
    style.form.hot = near(175, 154, 124);
    style.form.active = near(120, 80, 35);
    style.form.font = 0;
    style.form.tone_colours = {10, 10, 11, 13};
    style.form.translucent = 1;
    style.edge = near(40, 24, 8);
    style.highlight = near(245, 230, 195);
    style.line = near(95, 65, 30);
    style.stripe = near(150, 105, 55);
    style.gain = near(0, 120, 30);
    style.loss = near(170, 20, 10);
    style.medium = near(150, 115, 70);
    // The first two lines of a chart repeat the gain and loss colours above.
    style.series = {near(0, 120, 30),   near(170, 20, 10), near(30, 60, 160), near(190, 130, 20),
                    near(120, 40, 130), near(90, 90, 90),  near(0, 130, 130), near(120, 70, 20)};
    return style;
}

}  // namespace

// Replaces an earlier window, if there is one. Without own_texts the window still gets made, with
// an empty ware list, an empty name function and no class names.
void Hud::make_goods_window() {
    std::vector<std::string> wares = own_texts ? own_texts->section("WARE") : std::vector<std::string>{};
    // The building's name as the build menu shows it; the menu in use is
    // looked up at every call, since packages may replace it.
    std::function<std::string(unsigned)> building_name;
    if (own_texts) {
        // The function keeps its own copy of the texts, so it does not depend on own_texts after
        // this call. A building outside the menu gets an empty name.
        building_name = [texts = *own_texts](unsigned building) -> std::string {
            const ui::BuildCategory* category = ui::build_menu().category_of(building);
            if (category == nullptr) return {};
            const std::optional<std::size_t> index = category->index_of(building);
            if (!index) return {};
            return category->name(*index, texts.section(category->section));
        };
    }
    goods_window = std::make_unique<GoodsWindow>(goods_style(palette), std::move(wares), gfx_ware,
                                                 std::move(building_name));
    if (!own_texts) return;
    const std::vector<std::string>& game = own_texts->section("GAME");
    // The second bound covers a short section: with six GAME texts, only numbers 3, 4 and 5 are
    // taken.
    for (std::size_t i = kFirstClassText; i < kFirstClassText + kClassTexts && i < game.size(); ++i)
        goods_window->class_names.push_back(game[i]);
}

void Hud::draw_goods(const sim::World& game, const assets::BuildingTable& table) {
    if (!ui || !goods_open || !goods_window || figures == nullptr) return;
    const ui::Rect r = goods_rect();
    ui::DrawItem shadow;
    shadow.kind = ui::DrawItem::Kind::fill;
    // The shadow lies 8 pixels right of and below the window. The sums are made in 64 bits and
    // clamped, so a position near the 32-bit limit cannot overflow.
    ui::place(shadow,
              ui::Rect{hc::clamp_i32(std::int64_t{r.x} + 8), hc::clamp_i32(std::int64_t{r.y} + 8), r.w, r.h});
    shadow.colour = shadow_colour;
    shadow.faded = 1;
    ui->draw({shadow}, 0, 0, 1.0);
    // The parchment has to follow the shadow and precede the contents, as later drawing covers
    // earlier.
    ui->image(kParchmentImage, parchment, kParchmentWidth, kParchmentHeight, r, false);
    const double s = goods_window->form.scale;
    ui->draw(goods_window->draw(game, table, *figures, player, ui->fonts(s)), r.x, r.y, s);
}

// Closing needs no window, opening does. A reopened window starts at the top of its list, but
// keeps its tab and island choice.
void Hud::toggle_goods() {
    if (goods_open) {
        goods_open = false;
        return;
    }
    if (!goods_window) return;
    goods_open = true;
    goods_window->detail = false;
    goods_window->scroll = 0;
    goods_window->cancel_press();
    // display_mouse() is asked before window_mouse(), so a display window left open would take the
    // steps meant for this one.
    display_open = false;
}

// Goes straight to the details of one ware on one island. Unlike toggle_goods() it does not close
// a window that is already open.
void Hud::open_goods(std::uint8_t ware, std::uint16_t island) {
    if (!goods_window) return;
    goods_open = true;
    goods_window->tab = 0;
    goods_window->detail_ware = ware;
    goods_window->detail = true;
    goods_window->island = island;
    goods_window->one_island = true;
    goods_window->scroll = 0;
    goods_window->cancel_press();
    display_open = false;
}

// Leaves one level at a time: from the details to the list, and from the list to the map.
void Hud::goods_back() {
    if (goods_window && goods_window->detail) {
        goods_window->detail = false;
    } else {
        goods_open = false;
    }
}

}  // namespace tavro::app
