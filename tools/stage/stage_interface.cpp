/*
 * Sets up the interface on a software canvas: the files are read first, then the canvas is opened
 * and cleared, then the Hud is made on its renderer and laid out, a failing step ending the call
 * at once.
 */
#include "tools/stage/stage_interface.h"

#include <cstdio>
#include <utility>

#include "assets/sprite_sheet.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;

bool StageInterface::open(const ta::GameDirectory& directory, int width, int height,
                          const std::string& what) {
    const auto palette_path = directory.resolve("TOOLGFX/STADTFLD.COL");
    auto palette =
        palette_path ? ta::Palette::load(*palette_path) : hc::Error{hc::ErrorKind::not_found, "no palette"};
    auto loaded_texts = ta::TextTable::load(directory);
    if (!palette.ok() || !loaded_texts.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s needs the palette and the texts\n", what.c_str());
        return false;
    }
    // Moved into the member before the Hud is made, which is handed its address and so needs texts
    // that outlive this call.
    texts = std::move(loaded_texts.value());
    if (!canvas.open(width, height)) return false;
    SDL_SetRenderDrawColor(canvas.renderer, 36, 40, 48, 255);
    SDL_RenderClear(canvas.renderer);
    hud = tavro::app::Hud::create(canvas.renderer, directory, palette.value(), &texts, false);
    if (!hud) {
        std::fprintf(stderr, "tavrolan-stage: %s: the interface's layouts are missing\n", what.c_str());
        return false;
    }
    hud->layout(width, height, 1.0);
    return true;
}
