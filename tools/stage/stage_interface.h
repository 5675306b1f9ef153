#pragma once

#include <memory>
#include <string>

#include "app/hud/hud.h"
#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "tools/stage/software_canvas.h"

// The interface of the installation drawn into a software canvas over a dark
// background; the Hud reads the texts and draws with the canvas's renderer,
// so it goes first.
struct StageInterface {
    SoftwareCanvas canvas;
    tavro::assets::TextTable texts;
    std::unique_ptr<tavro::app::Hud> hud;

    StageInterface() = default;
    StageInterface(const StageInterface&) = delete;
    StageInterface& operator=(const StageInterface&) = delete;
    ~StageInterface() { hud.reset(); }

    // Loads the palette and the texts, opens a canvas of width × height and
    // creates the Hud. False, with a line on standard error naming `what`,
    // when any of them fails.
    bool open(const tavro::assets::GameDirectory& directory, int width, int height, const std::string& what);
};
