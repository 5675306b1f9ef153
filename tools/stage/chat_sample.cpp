/*
 * Draws the interface with a multiplayer chat over the same world, once for each entry in a table
 * of scenes. Every scene opens a stage of its own, so nothing chosen or typed in one reaches the
 * next, while the world and the tables are shared and only read. Within a scene the map is painted
 * first, then the chat's models and window are filled, and the Hud is drawn over the map before
 * the PNG is written. The first scene that fails ends the run; images already written stay.
 */
#include "tools/stage/chat_sample.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/menus/multiplayer_menu.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "render/camera.h"
#include "sim/towns/upkeep.h"
#include "tools/stage/stage_interface.h"
#include "tools/stage/world_canvas.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace hc = halvkit::core;
namespace tapp = tavro::app;

constexpr int kChatWidth = 1024;
constexpr int kChatHeight = 768;
// The frame's clock: the newest lines came within the last ten seconds.
constexpr std::uint64_t kNow = 60000;

// Leaves the private mark and the addressee at their defaults, for the caller to set. Notices of
// the session come with an empty name and seat 255. The time is in milliseconds on the same clock
// as kNow.
tapp::ChatLine chat_line(std::string name, std::string text, std::uint8_t seat, std::uint64_t time) {
    tapp::ChatLine line;
    line.name = std::move(name);
    line.text = std::move(text);
    line.seat = seat;
    line.time_ms = time;
    return line;
}

// A lobby's worth of talk, oldest first; names and texts in Windows-1252.
void fill_history(tapp::ChatHistory& history) {
    history.clear();
    // Measured against kNow the six lines are 40, 20, 8, 5, 3 and 0.5 seconds old, so the first
    // two fall outside the last ten seconds and the other four within them.
    tapp::add_chat_line(&history, chat_line("", "Bo joined the game.", 255, 20000), false);
    // The escape is a single byte and ends before the r, which is no hexadecimal digit; a letter
    // from a to f in that place would be read as part of it.
    tapp::add_chat_line(&history, chat_line("J\xF6rg", "Who takes the northern island?", 1, 40000), false);
    tapp::add_chat_line(&history,
                        chat_line("Ann",
                                  "Not me: I settle the southern coast first, then I build a road to the "
                                  "market and bring the tools over before the winter comes.",
                                  2, 52000),
                        false);
    tapp::ChatLine secret = chat_line("Bo", "Shall we share the spices?", 3, 55000);
    secret.private_line = true;
    secret.to = "to you";
    tapp::add_chat_line(&history, std::move(secret), false);
    tapp::add_chat_line(&history, chat_line("", "The game is saved every ten minutes.", 255, 57000), false);
    tapp::add_chat_line(&history, chat_line("J\xF6rg", "Good luck, all of you!", 1, 59500), false);
}

// The text in `what` completes the printed sentence "The chat ...". The flag `partners` fills the
// model's list in a closed scene too, but sets recipients and typed text only in an open one.
struct ChatScene {
    const char* file;
    const char* what;
    bool open;
    bool can_write;
    bool partners;
};

bool draw_scene(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                const ta::FigureTable& figures, const ta::Palette& palette, const ts::World& world,
                const ChatScene& scene, const std::filesystem::path& png) {
    StageInterface stage;
    if (!stage.open(directory, kChatWidth, kChatHeight, "the chat")) return false;
    tapp::Hud* hud = stage.hud.get();
    // Tested for the closed scene as well, before any painting is done.
    if (!hud->chat_window) {
        std::fprintf(stderr, "tavrolan-stage: the chat needs the menus' layouts\n");
        return false;
    }
    const auto painter =
        WorldPainter::make(stage.canvas, directory, palette, tr::Zoom::medium, figures, buildings);
    if (!painter) return false;
    const tavro::ui::Rect map = hud->regions.map_view;
    tr::Camera camera;
    camera.set_world_size(world.width, world.height);
    // The camera gets the size of the map view, not of the whole canvas, as the interface takes up
    // the rest.
    camera.set_screen(map.w, map.h, 1.0);
    camera.view.zoom = tr::Zoom::medium;
    if (!world.islands.empty()) {
        const ts::WorldIsland& island = world.islands.front();
        // The island's middle in world tiles: at x 20 and 35 tiles wide it is 20 + 17 = 37.
        // Without islands the camera is not centred at all.
        camera.center_on(tr::TilePos{island.x + island.map.width / 2, island.y + island.map.height / 2});
    }
    painter->draw(stage.canvas, world, camera);

    // The history belongs to the multiplayer model, while the session's flags and partners belong
    // to the chat model; a scene needs both.
    fill_history(hud->multiplayer_model->chat);
    tapp::ChatModel& model = hud->chat_model;
    model.in_session = true;
    model.can_write = scene.can_write;
    // Seats 1, 2 and 3 are the senders' seats in the history, so a name means the same player in
    // both.
    if (scene.partners)
        model.partners = {tapp::ChatPartner{1, "J\xF6rg", 1}, tapp::ChatPartner{2, "Ann", 2},
                          tapp::ChatPartner{3, "Bo", 3}};
    if (scene.open) {
        hud->open_chat();
        // Set after opening, so that opening the window cannot replace them. Recipient 3 is Bo,
        // whose private question the typed text answers.
        hud->chat_window->recipients =
            scene.partners ? std::vector<std::uint8_t>{3} : std::vector<std::uint8_t>{};
        hud->chat_window->typed = scene.partners ? "Yes, half each" : "";
    }
    hud->player = 0;
    hud->world = &world;
    hud->buildings = &buildings;
    hud->figures = &figures;
    // The corners of a square in order around it, as fixed numbers that do not follow the camera.
    const std::array<std::pair<double, double>, 4> view{{{10, 10}, {40, 10}, {40, 40}, {10, 40}}};
    hud->draw(world, buildings, painter->banners, view, kNow, ts::PlayerFigures{}, 0);
    auto written = hc::write_png_rgba(png, kChatWidth, kChatHeight, stage.canvas.pixels());
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf("The chat %s: %s\n", scene.what, png.string().c_str());
    return true;
}

}  // namespace

bool draw_chat_samples(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                       const ta::FigureTable& figures, const ta::Palette& palette, const ts::World& world,
                       const std::filesystem::path& folder) {
    const ChatScene scenes[] = {
        {"chat-partners.png", "open with three seats to write to, one chosen", true, true, true},
        {"chat-alone.png", "open without seats to write to", true, true, false},
        {"chat-spectator.png", "of a spectator who only reads", true, false, false},
        {"chat-recent.png", "closed, its newest lines over the map", false, true, true},
    };
    for (const ChatScene& scene : scenes) {
        if (!draw_scene(directory, buildings, figures, palette, world, scene, folder / scene.file))
            return false;
    }
    return true;
}
