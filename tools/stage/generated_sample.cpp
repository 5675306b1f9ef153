/*
 * Turns a planned scenario into a finished picture and reports each stage on standard output. Data
 * runs one way: the chunk file feeds the island generator, the generated file is loaded as a
 * world, and a camera and painter put that world on a software canvas whose pixels become a PNG.
 * Each stage needs the result of the one before, so the first failure ends the run with false.
 */
#include "tools/stage/generated_sample.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/animation.h"
#include "render/banner.h"
#include "render/camera.h"
#include "render/sdl/install_graphics.h"
#include "render/world_draw_list.h"
#include "render/world_graphics.h"
#include "sim/generation/island_generator.h"
#include "sim/world/load_world.h"
#include "sim/world/world.h"
#include "tools/halvwrite/planned_game.h"
#include "tools/stage/software_canvas.h"
#include "tools/stage/world_canvas.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace hc = halvkit::core;

// The planned islands lie between tiles (20, 8) and (204, 128).
constexpr int kWidth = 2600;
constexpr int kHeight = 1400;
// The middle of the planned area: (20 + 204) / 2 = 112 and (8 + 128) / 2 = 68. Change both along
// with the area above.
constexpr std::uint32_t kCentreX = 112;
constexpr std::uint32_t kCentreY = 68;

// Returns false in every case, so a caller can report and leave in one statement.
bool generation_failed(const std::string& message) {
    std::fprintf(stderr, "tavrolan-stage: generated world: %s\n", message.c_str());
    return false;
}

}  // namespace

bool draw_generated_world(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                          const ta::FigureTable& figures, const ta::Palette& palette,
                          const std::filesystem::path& folder) {
    const auto path = directory.resolve(halvwrite::kPlannedScenarioPath);
    if (!path) return generation_failed(std::string("no ") + halvwrite::kPlannedScenarioPath);
    auto file = ta::ChunkFile::load(*path);
    if (!file.ok()) return generation_failed(file.error().message);
    std::vector<std::string> warnings;
    // The same start goes to the generator and to the loader below; keep them on one object so
    // that both work from equal settings.
    const ts::WorldStart start;
    auto generated = ts::generate_islands(file.value(), directory, buildings, start, &warnings);
    if (!generated.ok()) return generation_failed(generated.error().message);
    std::printf("The islands planned in %s, rolled with its random table (%u draws):\n",
                halvwrite::kPlannedScenarioPath, generated.value().draws);
    for (const ts::GeneratedIsland& island : generated.value().islands) {
        std::printf("  island %2u: %s, class %u, template %d, %u x %u%s\n", island.number,
                    island.base_climate == 0 ? "north" : "south", island.size_class, island.template_number,
                    island.width, island.height, island.native ? ", native village" : "");
    }
    for (const std::string& w : warnings) std::printf("  warning: %s\n", w.c_str());
    // Emptied so that the generator's warnings are not printed a second time with the loader's.
    warnings.clear();
    // Loads what the generator produced, not the planned file, so the picture also shows that the
    // result can be loaded.
    auto world = ts::load_world(generated.value().file, buildings, directory, &warnings, start);
    if (!world.ok()) return generation_failed(world.error().message);
    std::printf("  loaded: %zu islands, %zu cities;", world.value().islands.size(),
                world.value().cities.size());
    for (const ts::WorldIsland& island : world.value().islands)
        std::printf(" %u at (%u, %u) %ux%u", island.number, island.x, island.y, island.width, island.height);
    std::printf("\n");
    for (const std::string& w : warnings) std::printf("  warning: %s\n", w.c_str());

    std::fflush(stdout);  // the graphics' own report goes to standard error
    const tr::Zoom zoom = tr::Zoom::small;
    SoftwareCanvas canvas;
    if (!canvas.open(kWidth, kHeight)) return false;
    const auto painter = WorldPainter::make(canvas, directory, palette, zoom, figures, buildings);
    if (!painter) return false;
    tr::Camera camera;
    camera.set_world_size(world.value().width, world.value().height);
    camera.set_screen(kWidth, kHeight, 1.0);
    // The painter was made with this zoom too; the two must stay equal.
    camera.view.zoom = zoom;
    camera.center_on(tr::TilePos{kCentreX, kCentreY});
    painter->draw(canvas, world.value(), camera);
    const auto png = folder / "generated.png";
    // Width and height must be those the canvas was opened with, since the pixels are passed
    // without a size of their own.
    auto written = hc::write_png_rgba(png, kWidth, kHeight, canvas.pixels());
    if (!written.ok()) return generation_failed(written.error().message);
    std::printf("  drawn to %s\n", hc::path_to_utf8(png).c_str());
    return true;
}
