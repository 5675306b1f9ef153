#pragma once

#include <filesystem>
#include <optional>

#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"
#include "ui/form.h"

// The look of the program's own menus in the stage's pictures: browns of
// the palette, Halvoria's first font.
tavro::ui::FormStyle menu_style(const tavro::assets::Palette& palette);

// The interface's palette (TOOLGFX/STADTFLD.COL), or nothing with the reason
// printed.
std::optional<tavro::assets::Palette> interface_palette(const tavro::assets::GameDirectory& directory);

// Draws the installation's control panel and status bar, its build buttons
// with a two-row build popup (one of its buttons locked, one pressed), a
// widened and a lengthened bar, and the display menu through the UI renderer
// on SDL's software renderer, at UI scales 1.0 (1024 art) and 0.78125 (800
// art), into ui.png in `folder`. False when nothing could be drawn or written.
bool draw_interface(const tavro::assets::GameDirectory& directory, const std::filesystem::path& folder);

// Draws the in-game interface's question box (a question with banner
// choices) into hud-question.png and its key help overlay (the first page of
// the default keys) into hud-help.png in `folder`, each over a 1024 x 768
// screen. False when nothing could be drawn or written.
bool draw_hud_overlays(const tavro::assets::GameDirectory& directory, const std::filesystem::path& folder);
