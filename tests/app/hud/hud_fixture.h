#pragma once

// Gadgets and panel states for the interface's tests. Compiled once
// (hud_fixture.cpp), not in every batch of the interface's tests.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "tests/support/temp_folder.h"

#include "assets/gadget_layout.h"
#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "ui/panel.h"

namespace tavro_test::hud {

tavro::assets::Gadget gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y,
                             std::int32_t w, std::int32_t h);

// The state of the first gadget with that id; null for none.
const tavro::ui::Panel::State* state_of(const tavro::ui::Panel& panel, std::int32_t id);

tavro::assets::Gadget hud_gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y,
                                 std::int32_t w, std::int32_t h);

using GadgetList = std::vector<tavro::assets::Gadget>;

std::string layout_text(const GadgetList& gadgets, const std::map<std::string, std::int32_t>& constants = {});

GadgetList control_gadgets();

GadgetList bar_gadgets();

// Writes the layouts (and, with `sheet`, a tools sheet that does not read)
// into `folder`, replacing what was there, and makes the interface from it.
std::unique_ptr<tavro::app::Hud> hud_from_files(const std::filesystem::path& folder,
                                                const std::map<std::string, std::string>& files, bool sheet,
                                                SDL_Renderer* renderer, const tavro::assets::Palette& palette,
                                                const tavro::assets::TextTable* texts);

// The interface's layouts HudFiles starts with.
std::map<std::string, std::string> hud_layouts();

// A folder with the interface's layouts, each replaceable or removable.
struct HudFiles {
    tavro_test::TempFolder folder{"hud_files"};
    std::map<std::string, std::string> files = hud_layouts();
    bool sheet = true;

    std::unique_ptr<tavro::app::Hud> create(const tavro::assets::TextTable* texts = nullptr);
};

}  // namespace tavro_test::hud
