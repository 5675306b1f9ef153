// Four gadget layouts from the bytes, split at NUL: the control panel, the
// bottom bar, the mission strip and the bubbles; the interface made from
// them over the sample's sheets, laid out at 0 × 0, 640 × 480 and
// 4096 × 2160 and drawn once at each on a small software surface.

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
#include "render/banner.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "tests/render/sdl/interface_frame.h"

namespace {

namespace ta = tavro::assets;

constexpr std::array<const char*, 4> kLayouts = {"CTRL.GAD", "LEIST.GAD", "TUTOR.GAD", "BUBBLE.GAD"};

struct HudStage {
    tavro_test::render::InterfaceFiles files{"tavro_fuzz_hud"};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    // The sheets and fonts, loaded once and lent to each input's Hud: loading
    // them was about half of an input's time, and none of it the layouts'.
    std::unique_ptr<tavro::render::SdlUiRenderer> ui;
    ta::TextTable texts;

    HudStage() {
        surface = SDL_CreateSurface(256, 192, SDL_PIXELFORMAT_RGBA32);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer == nullptr) std::abort();
        ui = std::make_unique<tavro::render::SdlUiRenderer>(renderer, files.directory, files.palette,
                                                            tavro::ui::ArtSize::art1024, true);
        std::filesystem::create_directories(files.folder / "GADDATA");
        for (int k = 0; k < 9; ++k) texts.sections["BUBBLES"].push_back("bubble " + std::to_string(k));
        texts.sections["LEISTE"] = {"a", "b", "c"};
    }
    ~HudStage() {
        ui.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HudStage stage;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const char* name : kLayouts) {
        const std::size_t end = input.find('\0');
        std::ofstream(stage.files.folder / "GADDATA" / name, std::ios::binary | std::ios::trunc)
            << input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }
    std::unique_ptr<tavro::app::Hud> hud = tavro::app::Hud::create(
        stage.renderer, stage.files.directory, stage.files.palette, &stage.texts, true, std::move(stage.ui));
    if (!hud) return 0;
    const tavro::sim::World world(16, 16);
    const ta::BuildingTable buildings;
    const tavro::render::BannerTable banners;
    const std::array<std::pair<double, double>, 4> view{{{1, 1}, {9, 1}, {9, 9}, {1, 9}}};
    hud->player = 0;
    hud->message(1, 0, std::pair{3.0, 3.0}, 5, "news");
    std::uint64_t now = 10;
    for (const auto& [w, h] : std::array<std::pair<int, int>, 3>{{{0, 0}, {640, 480}, {4096, 2160}}}) {
        hud->layout(w, h, 0.0);
        hud->draw(world, buildings, banners, view, now, tavro::sim::PlayerFigures{}, 0);
        now += 600;
        (void)hud->covers(w / 2, h / 2);
        (void)hud->minimap_tile(w - 1, h / 4);
    }
    // SDL keeps its commands until they are presented: kept, they grew with
    // every input, and an input that frees less than it takes has libFuzzer
    // run it again and search the heap for leaks. The textures stay, as the
    // game's do from one frame to the next.
    SDL_RenderPresent(stage.renderer);
    stage.ui = std::move(hud->ui);
    return 0;
}
