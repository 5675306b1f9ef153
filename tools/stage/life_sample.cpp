/*
 * Plays a copy of the skirmish world forward tick by tick with two observers beside it: ambient
 * life, fed by the simulation's tick observer, and ship effects, fed once a frame. Each pass of
 * the loop ticks the simulation, then the effects, then the ambient frame, and then drains the
 * sounds, so that what is printed or drawn belongs to the same moment. At one chosen tick the
 * figures of both are merged into one layer, counted and drawn into a PNG file. Those counts
 * decide the result, while the loop runs on to its last tick for the sounds.
 */
#include "tools/stage/life_sample.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/ambient.h"
#include "render/animation.h"
#include "render/banner.h"
#include "render/camera.h"
#include "render/combat_effects.h"
#include "render/sdl/install_graphics.h"
#include "render/world_draw_list.h"
#include "render/world_graphics.h"
#include "sim/simulation.h"
#include "tools/halvwrite/skirmish_game.h"
#include "tools/stage/software_canvas.h"
#include "tools/stage/world_canvas.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace hc = halvkit::core;

// Canvas, camera, ambient view and PNG writer all take this size; they must agree, or the figures
// in view would not be those in the picture.
constexpr int kLifeWidth = 1280;
constexpr int kLifeHeight = 800;
constexpr int kTicks = 600;
// The town's first walker is in the street from tick 147 to 206; the ship
// sinks for three seconds and its wreck stays for six more.
constexpr int kScuttleTick = 60;
// Scuttled at tick 60, the ship sinks for 60 ticks at 20 a second and its wreck stays until about
// tick 240, so tick 180 falls both in that span and in the walker's.
constexpr int kPictureTick = 180;
constexpr std::uint32_t kSeaPeriodMs = 5000;
constexpr std::uint16_t kJuggler = 70;
constexpr std::uint16_t kWreck = 67;

// The id of the person's ship off the town's east coast, none without it.
std::optional<std::uint32_t> ship_off_the_coast(const ts::World& world) {
    // The ship is known by its exact starting tile, so the search has to run before the first tick
    // moves it; its id then finds it later.
    for (const ts::Ship& ship : world.ships) {
        if (ship.x == halvwrite::kSkirmishShipAt.first && ship.y == halvwrite::kSkirmishShipAt.second)
            return ship.id;
    }
    return std::nullopt;
}

// The ambient view of the camera's picture, widened by 6 tiles, at game
// speed 1: scenery sounds come only from the town's island.
tr::AmbientView view_of(const tr::Camera& camera, const ts::World& world, std::size_t town) {
    tr::AmbientView view;
    view.islands.assign(world.islands.size(), false);
    if (town < view.islands.size()) view.islands[town] = true;
    view.player = 255;
    view.speed = 1;
    view.fraction = 1.0;
    // The bounds start inside out, so the first corner replaces all four of them.
    view.min_x = view.min_y = 1e300;
    view.max_x = view.max_y = -1e300;
    // Which corner gives the smallest or largest tile depends on how the camera turns the map, so
    // all four are tried.
    for (const auto& [x, y] :
         {std::pair{0, 0}, {kLifeWidth, 0}, {kLifeWidth, kLifeHeight}, {0, kLifeHeight}}) {
        const tr::Point at = camera.point_at_screen(x, y);
        view.min_x = std::min(view.min_x, at.x - 6);
        view.min_y = std::min(view.min_y, at.y - 6);
        view.max_x = std::max(view.max_x, at.x + 6);
        view.max_y = std::max(view.max_y, at.y + 6);
    }
    return view;
}

void print_sound(std::uint64_t ms, const tr::AmbientSound& sound) {
    // 61250 ms prints as 61.250 s.
    const unsigned long long seconds = ms / 1000;
    if (sound.kind == 0) {
        std::printf("    %3llu.%03u s  bird call %u at (%.1f, %.1f)\n", seconds,
                    static_cast<unsigned>(ms % 1000), sound.variant, sound.x, sound.y);
    } else {
        std::printf("    %3llu.%03u s  surf at (%.1f, %.1f)\n", seconds, static_cast<unsigned>(ms % 1000),
                    sound.x, sound.y);
    }
}

}  // namespace

bool draw_life(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
               const ta::FigureTable& figures, const ta::Palette& palette, const ts::World& skirmish,
               const std::filesystem::path& folder) {
    if (skirmish.islands.empty()) return false;
    // The simulation changes its World, so it gets a copy and the caller's skirmish stays as it
    // was.
    ts::World world = skirmish;
    ts::Simulation simulation(world, buildings, figures, ts::Rules{});
    const std::optional<std::uint32_t> scuttled = ship_off_the_coast(world);

    const ts::WorldIsland& town = world.islands.front();
    tr::Camera camera;
    camera.set_world_size(world.width, world.height);
    camera.set_screen(kLifeWidth, kLifeHeight, 1.0);
    camera.view.zoom = tr::Zoom::medium;
    camera.center_on(tr::TilePos{town.x + town.map.width / 2, town.y + town.map.height / 2});
    const tr::AmbientView view = view_of(camera, world, 0);

    SoftwareCanvas canvas;
    if (!canvas.open(kLifeWidth, kLifeHeight)) return false;
    const tr::BannerTable banners = tr::BannerTable::original(&figures, {});
    const std::optional<tr::InstalledGraphics> installed =
        install_world_graphics(canvas, directory, palette, camera.view.zoom, banners, figures);
    if (!installed) return false;

    tr::Ambient ambient(kSeaPeriodMs);
    tr::CombatEffects effects;
    // One tick by hand shows the ambient life the starting state; the observer set next reports
    // each later tick. It holds references, so `ambient` has to live as long as the simulation is
    // ticked.
    ambient.tick(world, buildings, figures);
    simulation.set_tick_observer([&](const ts::World& now) { ambient.tick(now, buildings, figures); });
    std::printf(
        "The skirmish's life over %d ticks, sea creatures every %u s a block, Sturmvogel scuttled at tick "
        "%d; scenery sounds over the town:\n",
        kTicks, kSeaPeriodMs / 1000, kScuttleTick);
    std::size_t heard = 0;
    bool complete = false;
    for (int tick = 1; tick <= kTicks; ++tick) {
        if (tick == kScuttleTick && scuttled) {
            // The ship is sunk before tick 60 runs, with no player named as the one who sank it.
            if (ts::Ship* ship = world.ship(*scuttled)) simulation.fleet.sink(*ship, ts::kNoPlayer);
        }
        simulation.tick();
        effects.frame(world, figures, 1.0);
        ambient.frame(world, buildings, figures, view);
        for (const tr::AmbientSound& sound : ambient.take_sounds()) {
            print_sound(world.time_ms, sound);
            ++heard;
        }
        if (tick != kPictureTick) continue;

        std::vector<tr::EffectFigure> drawn = effects.figures();
        // The effects layer takes one list, so the ambient figures are appended to a copy of the
        // ship effects. The layers keep pointers to it, so it must outlive the drawing.
        drawn.insert(drawn.end(), ambient.effects.begin(), ambient.effects.end());
        std::size_t creatures = 0, jugglers = 0, wrecks = 0;
        for (const tr::EffectFigure& e : drawn) {
            // Each comparison adds 0 or 1; figures 101 to 103 count as sea creatures.
            creatures += e.figure >= 101 && e.figure <= 103;
            jugglers += e.figure == kJuggler;
            wrecks += e.figure == kWreck;
        }
        tr::WorldLayers layers;
        tr::use_graphics(layers, installed->prepared->graphics, &figures, &banners);
        layers.land_figures = {&ambient.walker_figures};
        layers.effects = &drawn;
        layers.ship_smoke = &effects.ship_smoke;
        std::vector<tr::DrawCommand> commands;
        tr::DrawListScratch scratch;
        draw_world(canvas, *installed, world, buildings, tr::AnimationClock(buildings), camera, layers,
                   commands, scratch);
        const auto png = folder / "life.png";
        auto written = hc::write_png_rgba(png, kLifeWidth, kLifeHeight, canvas.pixels());
        if (!written.ok()) {
            std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
            return false;
        }
        std::printf(
            "    in view at tick %d: %zu townsfolk, %zu sea creatures, %zu jugglers, %zu wreck(s); "
            "written to %s\n",
            tick, ambient.walker_figures.size(), creatures, jugglers, wrecks, hc::path_to_utf8(png).c_str());
        // Set at the picture's tick alone, so a picture tick outside 1 to 600 would leave the
        // result false.
        complete = !ambient.walker_figures.empty() && creatures != 0 && jugglers != 0 && wrecks != 0;
    }
    if (heard == 0) std::printf("    no scenery sound\n");
    return complete;
}
