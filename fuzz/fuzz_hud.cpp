// The first byte chooses the window the interface is laid out for (0 × 0,
// 640 × 480 or 4096 × 2160, by its value mod 3) and the moment it is drawn at
// (10, 610 or 1210, by its value / 3 mod 3); the rest is four gadget layouts,
// split at NUL: the control panel, the bottom bar, the mission strip and the
// bubbles, read from their files as the interface reads them. The interface,
// made once over the sample's sheets (every panel, menu and window it has),
// takes the control panel, the bar, the strip and the bubbles made from them,
// is laid out once and drawn once on a small software surface; the gadget
// under the window's centre and the minimap's tile at a point of its edge are
// asked, and its game is cleared for the next input. One size an input: the
// three drawings were two thirds of an input's time, the largest size's
// minimap most of it, and each layout is read the same whatever the window.
// The rest of the interface reads nothing of the input: made anew for each
// input, with its search for every other panel's and window's layout, it was
// near half of an input's time, and a layout written again on disk cost a
// flush of its file, two thirds of what was left (the files now lie in
// memory where the system has a folder there). What an input costs is the
// reading of its four layouts and one drawing. The seeds are a few gadgets of
// each layout, written with only the keys that are not 0, at each size.

#include <SDL3/SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "assets/gadget_layout.h"
#include "render/banner.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "tests/render/sdl/interface_frame.h"

namespace {

namespace ta = tavro::assets;

constexpr std::array<const char*, 4> kLayouts = {"CTRL.GAD", "LEIST.GAD", "TUTOR.GAD", "BUBBLE.GAD"};
constexpr std::array<std::pair<int, int>, 3> kSizes{{{0, 0}, {640, 480}, {4096, 2160}}};
constexpr std::array<std::uint64_t, 3> kMoments = {10, 610, 1210};

// The layouts the interface is first made over: a control panel and a bar
// of one gadget each, replaced by each input's own.
constexpr const char* kFirstLayout =
    "Objekt: GADGET\nNummer: 0\nId: 30005\nKind: GAD_NIX\nPos: 0, 0\nSize: 10, 10\nEndObj\n";

// The interface's files lie in memory where the system has a folder there:
// on disk, every layout an input changed cost a flush of the file when it was
// written again, two thirds of an input's time once the interface was made
// only once.
std::filesystem::path files_base() {
    std::error_code ignored;
    if (std::filesystem::is_directory("/dev/shm", ignored)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

struct HudStage {
    tavro_test::render::InterfaceFiles files{"tavro_fuzz_hud", files_base()};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    ta::TextTable texts;
    // The interface with its sheets, fonts, menus, windows and side panels,
    // made once: making it was near half of an input's time, and none of
    // what it made besides the input's four panels reads the input.
    std::unique_ptr<tavro::app::Hud> hud;
    // What each layout file holds: a file is written again only when the
    // input's part differs, as most mutations change one part of four.
    std::array<std::optional<std::string>, 4> written;

    HudStage() {
        surface = SDL_CreateSurface(256, 192, SDL_PIXELFORMAT_RGBA32);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer == nullptr) std::abort();
        std::filesystem::create_directories(files.folder / "GADDATA");
        std::ofstream(files.folder / "GADDATA" / kLayouts[0]) << kFirstLayout;
        std::ofstream(files.folder / "GADDATA" / kLayouts[1]) << kFirstLayout;
        for (int k = 0; k < 9; ++k) texts.sections["BUBBLES"].push_back("bubble " + std::to_string(k));
        texts.sections["LEISTE"] = {"a", "b", "c"};
        hud = tavro::app::Hud::create(renderer, files.directory, files.palette, &texts, true);
        if (!hud) std::abort();
        hud->player = 0;
        drop_panels();
    }
    ~HudStage() {
        hud.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }

    // The four panels go with the input that made them: kept, an input whose
    // panels take more blocks than the last one's freed has libFuzzer run it
    // again and search the heap for leaks.
    void drop_panels() {
        hud->ctrl_panel.reset();
        hud->bar_panel.reset();
        hud->remake_strip(std::nullopt, std::nullopt, nullptr);
    }
};

std::optional<ta::GadgetLayout> optional_layout(const ta::GameDirectory& directory, std::string_view name) {
    auto loaded = ta::load_gad(directory, name);
    if (!loaded.ok()) return std::nullopt;
    return std::move(loaded.value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HudStage stage;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t choice = input.empty() ? 0 : static_cast<std::uint8_t>(input.front());
    if (!input.empty()) input.remove_prefix(1);
    for (std::size_t k = 0; k < kLayouts.size(); ++k) {
        const std::size_t end = input.find('\0');
        const std::string_view part = input.substr(0, end);
        if (stage.written[k] != part) {
            std::ofstream(stage.files.folder / "GADDATA" / kLayouts[k], std::ios::binary | std::ios::trunc)
                << part;
            stage.written[k] = std::string(part);
        }
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }
    std::optional<tavro::app::Hud::PanelLayouts> panels = tavro::app::Hud::load_panels(stage.files.directory);
    if (!panels) return 0;
    tavro::app::Hud& hud = *stage.hud;
    hud.remake_panels(std::move(*panels));
    hud.remake_strip(optional_layout(stage.files.directory, kLayouts[2]),
                     optional_layout(stage.files.directory, kLayouts[3]), hud.texts);
    const tavro::sim::World world(16, 16);
    const ta::BuildingTable buildings;
    const tavro::render::BannerTable banners;
    const std::array<std::pair<double, double>, 4> view{{{1, 1}, {9, 1}, {9, 9}, {1, 9}}};
    hud.message(1, 0, std::pair{3.0, 3.0}, 5, "news");
    const auto [w, h] = kSizes[choice % kSizes.size()];
    hud.layout(w, h, 0.0);
    hud.draw(world, buildings, banners, view, kMoments[choice / kSizes.size() % kMoments.size()],
             tavro::sim::PlayerFigures{}, 0);
    (void)hud.covers(w / 2, h / 2);
    (void)hud.minimap_tile(w - 1, h / 4);
    // SDL keeps its commands until they are presented, and the text cache
    // every text of the frame: kept, they grew with every input, and an input
    // that frees less than it takes has libFuzzer run it again and search the
    // heap for leaks. The textures stay, as the game's do from one frame to
    // the next, within the cache's bounds.
    SDL_RenderPresent(stage.renderer);
    hud.ui->next_frame();
    hud.reset_game();
    stage.drop_panels();
    return 0;
}
