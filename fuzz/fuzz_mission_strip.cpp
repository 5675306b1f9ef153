// The mission strip and the bubbles from the bytes: a first byte sizes the
// TUTOR and BUBBLES sections (short or long), then TUTOR.GAD and BUBBLE.GAD
// split at NUL, the rest the mission's text. The interface made from them
// over the sample's sheets and fonts draws the strip without and with a
// tutorial on every page and then every bubble number 0 to 255.

#include <SDL3/SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/render/sdl/interface_frame.h"

namespace {

namespace ta = tavro::assets;

constexpr std::array<const char*, 2> kLayouts = {"TUTOR.GAD", "BUBBLE.GAD"};
// The control panel and the bottom bar the interface needs, one gadget each.
constexpr const char* kControlPanel =
    "Objekt: GADGET\nNummer: 0\nId: 30005\nKind: GAD_NIX\nPos: 0, 0\nSize: 10, 10\nEndObj\n";

struct StripStage {
    tavro_test::render::InterfaceFiles files{"tavro_fuzz_mission_strip"};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    // The sheets and fonts, loaded once and lent to each input's Hud: loading
    // them was about half of an input's time, and none of it the layouts'.
    std::unique_ptr<tavro::render::SdlUiRenderer> ui;

    StripStage() {
        surface = SDL_CreateSurface(320, 240, SDL_PIXELFORMAT_RGBA32);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer == nullptr) std::abort();
        ui = std::make_unique<tavro::render::SdlUiRenderer>(renderer, files.directory, files.palette,
                                                            tavro::ui::ArtSize::art1024, true);
        std::filesystem::create_directories(files.folder / "GADDATA");
        std::ofstream(files.folder / "GADDATA" / "CTRL.GAD") << kControlPanel;
        std::ofstream(files.folder / "GADDATA" / "LEIST.GAD") << kControlPanel;
    }
    ~StripStage() {
        ui.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static StripStage stage;
    if (size == 0) return 0;
    const std::uint8_t sizes = data[0];
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const char* name : kLayouts) {
        const std::size_t end = input.find('\0');
        std::ofstream(stage.files.folder / "GADDATA" / name, std::ios::binary | std::ios::trunc)
            << input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }
    ta::TextTable texts;
    const std::size_t tutor_lines = (sizes & 1) != 0 ? 300 : sizes % 7;
    const std::size_t bubble_lines = (sizes & 2) != 0 ? 140 : sizes % 5;
    for (std::size_t k = 0; k < tutor_lines; ++k) texts.sections["TUTOR"].push_back(std::string(k % 40, 'x'));
    for (std::size_t k = 0; k < bubble_lines; ++k) texts.sections["BUBBLES"].push_back("bubble");
    std::unique_ptr<tavro::app::Hud> hud = tavro::app::Hud::create(
        stage.renderer, stage.files.directory, stage.files.palette, &texts, true, std::move(stage.ui));
    if (!hud) return 0;
    tavro::sim::World world(16, 16);
    world.players.resize(1);
    world.missions.resize(1);
    world.missions[0].text = std::string(input);
    const ta::BuildingTable buildings;
    const ta::FigureTable figures;
    tavro::sim::Simulation simulation(world, buildings, figures, tavro::sim::Rules{});
    hud->simulation = &simulation;
    hud->player = 0;
    hud->options_model.mission_window = true;
    hud->mission_page = sizes;
    for (const auto& [w, h] : std::array<std::pair<int, int>, 2>{{{320, 240}, {4096, 2160}}}) {
        hud->layout(w, h, 0.0);
        hud->set_tutorial(std::nullopt);
        hud->draw_mission(world);
        for (std::uint8_t chapter = 0; chapter <= 4; ++chapter) {
            hud->set_tutorial(chapter);
            for (const std::int32_t page : {-1, 0, 8, 42, 60}) {
                hud->tutorial->page = page;
                hud->draw_mission(world);
            }
        }
        for (int n = 0; n < 256; ++n) {
            hud->bubbles = {static_cast<std::uint8_t>(n)};
            hud->draw_bubbles();
        }
    }
    // SDL keeps its commands until they are presented: kept, they grew with
    // every input, and an input that frees less than it takes has libFuzzer
    // run it again and search the heap for leaks. The textures stay, as the
    // game's do from one frame to the next.
    SDL_RenderPresent(stage.renderer);
    stage.ui = std::move(hud->ui);
    return 0;
}
