#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavro::assets {
struct GameDirectory;
struct Palette;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::ui {
class UnitSelection;
}

namespace tavro::app {

// The in-game interface. Its panels, menus and layouts do not exist yet:
// `create` makes none and the game runs without one. What the game screen
// reads and writes of it is here, so that a test may hand the screen one.
class Hud {
public:
    // None: the interface cannot be made yet.
    static std::unique_ptr<Hud> create(SDL_Renderer* renderer, const assets::GameDirectory& installation,
                                       const assets::Palette& palette, const assets::TextTable* texts,
                                       bool data_fixes);

    // Lays the interface out; the map area in pixels, here all of it.
    std::pair<std::int32_t, std::int32_t> layout(std::int32_t width, std::int32_t height, double ui_scale);

    void set_available(std::function<bool(std::uint32_t)> available);
    void set_selection(const ui::UnitSelection* selection);

    bool has_main_menu = false;    // the interface holds the main menu
    bool main_menu_shown = false;  // and shows it
    std::optional<std::string> question;
    std::vector<std::string> question_choices;
    // The save slots' lists that the options panel and the main menu show.
    std::vector<std::string> slot_names;
    std::vector<std::uint8_t> slot_humans;
    std::vector<std::string> slot_details;

    std::function<bool(std::uint32_t)> available;
    const ui::UnitSelection* selection = nullptr;
};

}  // namespace tavro::app
