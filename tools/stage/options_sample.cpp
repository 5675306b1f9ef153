/*
 * Draws three pages of the HUD's options panel next to each other into one picture. It creates a
 * real HUD on a software canvas, fills the HUD's own options model with sample tracks and save
 * slots, then switches the one panel from page to page, refreshing and drawing it each time at
 * another column. The finished canvas is written as a PNG.
 */
#include "tools/stage/options_sample.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "app/hud/hud.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tools/stage/software_canvas.h"
#include "tools/stage/ui_sample.h"

namespace {

namespace ta = tavro::assets;
using tavro::app::OptionsPanel;

constexpr int kColumn = 264;
// One column for each page: 3 * 264 = 792 pixels.
constexpr int kOptionsWidth = 3 * kColumn;
constexpr int kOptionsHeight = 380;
// The side panels' pages begin this far down the side region.
constexpr int kPageTop = 290;

}  // namespace

bool draw_options_pages(const ta::GameDirectory& directory, const std::filesystem::path& folder) {
    namespace hc = halvkit::core;
    const auto palette = interface_palette(directory);
    if (!palette) return false;
    const auto texts = ta::TextTable::load(directory);
    SoftwareCanvas canvas;
    if (!canvas.open(kOptionsWidth, kOptionsHeight)) return false;
    SDL_SetRenderDrawColor(canvas.renderer, 36, 40, 48, 255);
    SDL_RenderClear(canvas.renderer);
    // A text table that fails to load is passed as null instead of ending the run. When it did
    // load, the HUD receives a pointer into texts, which is declared first and so outlives the
    // HUD.
    std::unique_ptr<tavro::app::Hud> hud = tavro::app::Hud::create(
        canvas.renderer, directory, palette.value(), texts.ok() ? &texts.value() : nullptr, false);
    if (!hud || !hud->options_panel) {
        std::fprintf(stderr, "tavrolan-stage: the options page's layouts are missing\n");
        return false;
    }
    // Laid out for a full 1024 x 768 screen, although the canvas is only 792 x 380.
    hud->layout(1024, 768, 1.0);
    OptionsPanel& options = *hud->options_panel;
    tavro::app::OptionsModel& model = hud->options_model;
    model.tracks = {"Harbour morning", "Spice winds", "The long voyage", "Storm"};
    model.audio.disabled_songs = {"Storm"};
    model.playing = "Spice winds";
    model.audio.music_volume = -1500;
    model.slot_names = {"lastgame", "Harbour town", "", "Four friends", "Spring"};
    // Goes with slot_names index by index: slot 3 is "Four friends" with 4 players, and the
    // unnamed slot 2 has 0. Both lists need the same length and order.
    model.slot_players = {1, 1, 0, 4, 2};
    model.first_savable = 1;
    const tavro::ui::Fonts fonts = hud->ui->fonts(1.0);
    const std::uint8_t pages[] = {OptionsPanel::start, OptionsPanel::music_page, OptionsPanel::save_slots};
    for (int k = 0; k < 3; ++k) {
        options.page = pages[k];
        options.selected_slot = 3;
        // Has to follow the change of page and slot, as the panel is drawn from what was refreshed
        // last.
        options.refresh(model);
        // Page k moves to x = k * 264, so 0, 264 and 528, and up by 290 so that its content starts
        // at the canvas's top.
        hud->ui->draw(options.panel().draw(fonts), k * kColumn, -kPageTop, 1.0);
    }
    const auto png = folder / "hud-options.png";
    auto written = hc::write_png_rgba(png, kOptionsWidth, kOptionsHeight, canvas.pixels());
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf("The interface's options page (start, music, save slots): %s\n",
                hc::path_to_utf8(png).c_str());
    return true;
}
