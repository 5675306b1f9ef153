/*
 * Draws a health bar and group digit for the selected units, then the frame of a running mouse
 * drag. Bars are laid out in world pixels and turned into window pixels only when drawn, with the
 * camera's scale and origin. Digit sprites are gathered during the loop and drawn after it in one
 * batch; without them SDL's debug text is used at once.
 */
#include <algorithm>
#include <cmath>

#include "app/input/map_input.h"
#include "app/screen/game_state.h"
#include "halvkit/platform/window.h"
#include "render/sdl/sdl_sprite_renderer.h"
#include "sim/world/world.h"

namespace tavro::app {
namespace {

// Leaves its colour set on the renderer, so whatever draws next has to set its own.
void fill(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, const SDL_FRect& rect) {
    SDL_SetRenderDrawColor(renderer, r, g, b, 255);
    SDL_RenderFillRect(renderer, &rect);
}

}  // namespace

void MapInput::draw_overlay() {
    if (parts.window != nullptr) draw_overlay(parts.window->renderer());
}

void MapInput::draw_overlay(SDL_Renderer* renderer) {
    const sim::World* w = world();
    if (renderer == nullptr || w == nullptr) return;
    double ox = 0.0;
    double oy = 0.0;
    parts.camera.screen_origin(ox, oy);
    const double s = parts.camera.scale;
    // The measure for the bar sizes, halved by each zoom shift: 64, 32, 16.
    const std::int64_t b = std::int64_t{64} >> render::zoom_shift(parts.camera.view.zoom);
    const ZoomGraphics* graphics = parts.host.graphics();
    // The digits go as sprites when the graphics hold them, all in one batch.
    const bool digit_sprites = graphics != nullptr && graphics->prepared && graphics->renderer &&
                               graphics->prepared->graphics.group_digits;
    // The list outlives the call, so the digits of the last frame have to go first.
    digit_commands.clear();
    for (const ui::UnitRef& unit : selection.units) {
        const std::optional<Box> box = unit_box(unit);
        const std::optional<double> health = ui::unit_health(*w, parts.figures, unit);
        if (!box || !health) continue;
        const bool land = unit.kind == ui::UnitRef::kSoldier;
        const std::int64_t length = land ? 51 : 76;
        // With b at 64 a soldier's bar is 25 by 5 and a ship's 38 by 7. At small sizes the
        // division can reach 0, and the lower limit keeps one pixel.
        const std::int64_t h = std::max<std::int64_t>(1, ((land ? 10 : 15) * b) / 128);
        const std::int64_t width = (length * b) / 128;
        double centre = box->x + box->width / 2.0;
        // The first sprite gives a better centre than the box. Its bounds are in world pixels and
        // are converted to match the box.
        if (graphics != nullptr && graphics->prepared) {
            if (const std::optional<UnitSprites> sprites = parts.host.unit_sprites(unit);
                sprites && sprites->count > 0) {
                if (const auto bounds =
                        render::command_bounds(sprites->commands[0], graphics->prepared->graphics.atlas)) {
                    centre = (bounds->x + bounds->width * 0.5) * s - ox;
                }
            }
        }
        // The bar sits on whole world pixels, so that it stays sharp at any scale.
        const auto px = static_cast<std::int64_t>(std::floor((centre + ox) / s));
        const auto py = static_cast<std::int64_t>(std::floor((box->y + oy) / s));
        const std::int64_t left = px - (length * b) / 256;
        const std::int64_t top = py - h;
        // A unit above its figure's most (a package lowered it) shows full.
        const auto filled =
            static_cast<std::int64_t>(static_cast<double>(width) * std::clamp(*health, 0.0, 1.0));
        const auto sx = [&](std::int64_t x) { return static_cast<float>(static_cast<double>(x) * s - ox); };
        const auto sy = [&](std::int64_t y) { return static_cast<float>(static_cast<double>(y) * s - oy); };
        const float bar_h = static_cast<float>(static_cast<double>(h) * s);
        // An empty part is left out: the renderer would still draw a column of it.
        const auto part = [&](std::int64_t from, std::int64_t length, Uint8 r, Uint8 g) {
            if (length > 0)
                fill(renderer, r, g, 0,
                     {sx(from), sy(top), static_cast<float>(static_cast<double>(length) * s), bar_h});
        };
        part(left, filled, 0, 255);
        part(left + filled, width - filled, 255, 0);
        if (const std::optional<std::size_t> group = selection.group_of(unit)) {
            // Group 0 is the key 1, group 9 the key 0.
            const auto digit = static_cast<std::uint32_t>((*group + 1) % 10);
            if (digit_sprites) {
                render::DrawCommand command;
                // The digit sprites follow each other from 0. Their place stays in world pixels,
                // because the batch is drawn with the origin and scale.
                command.sprite = *graphics->prepared->graphics.group_digits + digit;
                command.x = static_cast<std::int32_t>(left + width + 2);
                command.y = static_cast<std::int32_t>(top + h);
                digit_commands.push_back(command);
            } else {
                const char text[2] = {static_cast<char>('0' + digit), '\0'};
                SDL_SetRenderDrawColor(renderer, 0, 255, 255, 255);
                SDL_RenderDebugText(renderer, sx(left + width + 2), sy(top - h / 2), text);
            }
        }
    }
    // Commands exist only if digit_sprites held, which proves graphics and its renderer present.
    if (!digit_commands.empty()) (void)graphics->renderer->draw(digit_commands, ox, oy, s);
    if (press.active && press.moved) {
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        // The smaller corner and the absolute size allow a drag in any direction: from 200 to 150
        // gives x 150 and width 50.
        const SDL_FRect rect{
            static_cast<float>(std::min(press.x, mouse_x)), static_cast<float>(std::min(press.y, mouse_y)),
            static_cast<float>(std::abs(mouse_x - press.x)), static_cast<float>(std::abs(mouse_y - press.y))};
        SDL_RenderRect(renderer, &rect);
    }
}

}  // namespace tavro::app
