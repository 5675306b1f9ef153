/*
 * Builds previews of endless worlds and pictures the game settings menu using one.
 * endless_preview_maker returns a callable that turns a setup into world generation options and
 * runs the preview. draw_settings_page gives that callable to a menu, drives it with simulated
 * mouse input from the main page to the island page, waits for the preview and stacks both pages
 * in one PNG. The layout has to run before each search for a widget, and the wait has to come
 * before the island page is drawn.
 */
#include "tools/stage/settings_sample.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/generation/new_game.h"
#include "sim/generation/world_preview.h"
#include "tools/stage/software_canvas.h"
#include "tools/stage/ui_sample.h"
#include "ui/font.h"

namespace {

namespace ta = tavro::assets;
namespace tapp = tavro::app;
namespace tu = tavro::ui;
namespace hc = halvkit::core;

constexpr int kPageWidth = 1024;
constexpr int kPageHeight = 768;

// The picture's colours as the interface chooses them: sea, surf, beach,
// ground, forest, rock, buildings and, last, the start places.
std::array<std::uint8_t, 8> preview_colours(const ta::Palette& palette) {
    constexpr std::array<std::array<std::uint8_t, 3>, 8> kColours = {{{30, 60, 110},
                                                                      {60, 105, 160},
                                                                      {220, 200, 140},
                                                                      {125, 150, 70},
                                                                      {45, 95, 40},
                                                                      {125, 105, 85},
                                                                      {190, 60, 40},
                                                                      {255, 255, 255}}};
    std::array<std::uint8_t, 8> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // The result is an index into the palette, not a colour, so it holds only for the palette
        // passed in. Entry 0, for example, is the index closest to red 30, green 60, blue 110.
        colours[i] = tu::nearest_colour(palette, kColours[i][0], kColours[i][1], kColours[i][2]);
    }
    return colours;
}

}  // namespace

tapp::PreviewMaker endless_preview_maker(const ta::GameDirectory& directory,
                                         const ta::BuildingTable& buildings) {
    // The callable keeps its own copies, so it does not depend on the caller's references staying
    // alive. Holding the table through a shared pointer lets copies of the callable share a single
    // one.
    auto table = std::make_shared<const ta::BuildingTable>(buildings);
    return [directory, table](
               tapp::EndlessSetup setup, std::uint8_t kind,
               std::shared_ptr<const std::atomic<bool>> cancel) -> hc::Result<tavro::sim::WorldPreview> {
        HALVKIT_TRY(const ta::TextTable texts, ta::TextTable::load(directory));
        tavro::sim::NewGameOptions options;
        // Kinds above 3 are treated as 3, so kind 5 gives level 3.
        options.level = std::min<std::uint8_t>(kind, 3);
        // The seed also selects one of the variants 0 to 2: 24301 (0x5eed) leaves 1. The same seed
        // thus leads to the same variant each time.
        options.variant = static_cast<std::uint8_t>(setup.world_seed % 3);
        options.start.seed = setup.world_seed;
        options.start.resources = setup.rules.resources;
        options.start.climate_crops = setup.rules.climate_crops;
        options.start.big_ore_veins = setup.rules.big_ore_veins;
        // World generation only reads the flag.
        options.start.cancel = std::const_pointer_cast<std::atomic<bool>>(std::move(cancel));
        // Otherwise options.own_world keeps its default and the setup's world settings are not
        // used.
        if (setup.own_world != 0) options.own_world = setup.world_settings();
        return tavro::sim::preview_world(directory, *table, texts, options);
    };
}

bool draw_settings_page(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                        const std::filesystem::path& folder) {
    const auto palette = interface_palette(directory);
    if (!palette) return false;
    SoftwareCanvas canvas;
    // Two screens high: the main page fills rows 0 to 767 and the island page rows 768 to 1535.
    if (!canvas.open(kPageWidth, 2 * kPageHeight)) return false;
    SDL_SetRenderDrawColor(canvas.renderer, 36, 40, 48, 255);
    SDL_RenderClear(canvas.renderer);
    tavro::render::SdlUiRenderer ui(canvas.renderer, directory, palette.value(), tu::ArtSize::art1024, true);
    const tu::Fonts fonts = ui.fonts(1.0);

    tapp::GameSettingsMenu menu(menu_style(palette.value()));
    menu.set_preview_maker(endless_preview_maker(directory, buildings));
    menu.preview_colours = preview_colours(palette.value());
    // The same world on every run.
    std::uint32_t draws = 0x5eed;
    // Hands out 0x5eed, 0x5eee and so on instead of random numbers, so a repeated run draws the
    // same values. It is set before the menu opens, as are the preview maker and the colours.
    menu.random_draw = [&draws] { return draws++; };
    menu.open(tapp::EndlessSetup::defaults(tapp::SetupScope::endless), tapp::SetupScope::endless,
              tapp::GameSettingsMenu::Mode::start);
    // The pointer over the map's switch.
    menu.layout();
    // Finds a widget's middle by its id, so the clicks do not depend on fixed coordinates. It
    // searches the widgets of the latest layout and returns nothing when the id is not among them.
    const auto centre_of = [&menu](std::int32_t id) -> std::optional<std::array<int, 2>> {
        for (const tu::Form::Widget& w : menu.form.widgets) {
            if (w.id == id) return std::array<int, 2>{w.rect.x + w.rect.w / 2, w.rect.y + w.rect.h / 2};
        }
        return std::nullopt;
    };
    const std::int32_t map_switch =
        tapp::GameSettingsMenu::kFirstItem + static_cast<std::int32_t>(tapp::SetupItem::map);
    // Passes false for the button, so the pointer only rests there and the switch is not pressed.
    if (const auto at = centre_of(map_switch)) menu.mouse((*at)[0], (*at)[1], false, tu::MouseButton::left);
    const std::vector<tu::DrawItem> main_page = menu.draw(fonts);
    ui.draw(main_page, 0, 0, 1.0);

    // To the island page through its row, then the finished preview.
    if (const auto at = centre_of(tapp::GameSettingsMenu::kIslandRow)) {
        // A click is a press followed by a release at the same point.
        menu.mouse((*at)[0], (*at)[1], true, tu::MouseButton::left);
        menu.mouse((*at)[0], (*at)[1], false, tu::MouseButton::left);
    }
    // The click may have changed the page, so the widgets are laid out again before drawing.
    menu.layout();
    // Blocks until the preview is done; drawing earlier could catch the page without its picture.
    menu.wait_preview();
    const std::vector<tu::DrawItem> island_page = menu.draw(fonts);
    ui.draw(island_page, 0, kPageHeight, 1.0);
    ui.next_frame();

    const auto png = folder / "settings.png";
    auto written = hc::write_png_rgba(png, kPageWidth, 2 * kPageHeight, canvas.pixels());
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    // The PNG is written in any case, but success also needs the click to have reached the island
    // page and the preview to exist. A missing island row therefore ends in false.
    const bool pictured = menu.page == tapp::GameSettingsMenu::kIslandPage && menu.preview.has_value();
    std::printf(
        "The game settings page drawn by the UI renderer: a new endless game's main page and its island page "
        "with world %llX pictured (%zu runs%s%s): %s\n",
        static_cast<unsigned long long>(menu.setup.world_seed), menu.runs.size(),
        menu.preview_error.empty() ? "" : ", ", menu.preview_error.c_str(), hc::path_to_utf8(png).c_str());
    // At least one cached text shows that the renderer did draw writing and not only shapes.
    return pictured && ui.cached_texts() != 0;
}
