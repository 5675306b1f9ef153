// The mission strip or the bubbles from the bytes: a first byte sizes the
// TUTOR and BUBBLES sections (short or long) and scrolls the mission, a
// second picks the strip or the bubbles (bit 7), the screen size (bit 0), the
// tutorial's chapter (bits 1 to 3) and a quarter of the bubble numbers (bits
// 4 and 5); then TUTOR.GAD and BUBBLE.GAD split at NUL, the rest the
// mission's text (its first 4 KiB). The interface, made once over the
// sample's sheets and fonts, takes the strip or the bubbles made from their
// layout and draws the strip without a tutorial and with the chosen chapter
// on every page, or each bubble number of the quarter.
//
// An input reads one layout and draws at one size, one chapter or 64
// bubbles: the whole interface made anew for each input, both layouts, and
// every chapter at both sizes with all 256 bubbles cost some fifty times the
// work of one such input, and every layout, size, chapter and bubble stays
// reachable by the bytes. The layouts are read without includes, which
// `fuzz_gadget_layout` covers.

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
#include <utility>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/gadget_layout.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/render/sdl/interface_frame.h"

namespace {

namespace ta = tavro::assets;

// The control panel and the bottom bar the interface needs, one gadget each.
constexpr const char* kControlPanel =
    "Objekt: GADGET\nNummer: 0\nId: 30005\nKind: GAD_NIX\nPos: 0, 0\nSize: 10, 10\nEndObj\n";
constexpr std::array<std::pair<int, int>, 2> kStripScreens{{{320, 240}, {4096, 2160}}};
constexpr int kStripBubbles = 64;
// The strip shows a few lines of the mission, scrolled by at most 255: a
// longer text only gave the wrapping more to do.
constexpr std::size_t kStripMissionText = 4096;

struct StripStage {
    tavro_test::render::InterfaceFiles files{"tavro_fuzz_mission_strip"};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    const ta::TextTable no_texts;
    // The interface with its sheets and fonts, made once: making it was most
    // of an input's time, and none of it the strip's.
    std::unique_ptr<tavro::app::Hud> hud;
    const ta::BuildingTable buildings;
    const ta::FigureTable figures;

    StripStage() {
        surface = SDL_CreateSurface(320, 240, SDL_PIXELFORMAT_RGBA32);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer == nullptr) std::abort();
        std::filesystem::create_directories(files.folder / "GADDATA");
        std::ofstream(files.folder / "GADDATA" / "CTRL.GAD") << kControlPanel;
        std::ofstream(files.folder / "GADDATA" / "LEIST.GAD") << kControlPanel;
        hud = tavro::app::Hud::create(renderer, files.directory, files.palette, &no_texts, true);
        if (!hud) std::abort();
        hud->player = 0;
        hud->options_model.mission_window = true;
    }
    ~StripStage() {
        hud.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

// The text up to the next NUL, taken from the front.
std::string_view strip_part(std::string_view& input) {
    const std::size_t end = input.find('\0');
    const std::string_view part = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    return part;
}

ta::GadgetLayout strip_layout(std::string_view text) {
    return ta::parse_gad(text, [](std::string_view) { return std::nullopt; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static StripStage stage;
    if (size < 2) return 0;
    const std::uint8_t sizes = data[0];
    const std::uint8_t view = data[1];
    const bool bubbles = (view & 0x80) != 0;
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view tutor_text = strip_part(input);
    const std::string_view bubble_text = strip_part(input);
    std::optional<ta::GadgetLayout> tutor;
    std::optional<ta::GadgetLayout> bubble;
    if (bubbles) {
        bubble = strip_layout(bubble_text);
    } else {
        tutor = strip_layout(tutor_text);
    }
    ta::TextTable texts;
    const std::size_t tutor_lines = (sizes & 1) != 0 ? 300 : sizes % 7;
    const std::size_t bubble_lines = (sizes & 2) != 0 ? 140 : sizes % 5;
    for (std::size_t k = 0; k < tutor_lines; ++k) texts.sections["TUTOR"].push_back(std::string(k % 40, 'x'));
    for (std::size_t k = 0; k < bubble_lines; ++k) texts.sections["BUBBLES"].push_back("bubble");
    tavro::app::Hud& hud = *stage.hud;
    hud.remake_strip(std::move(tutor), std::move(bubble), &texts);
    tavro::sim::World world(16, 16);
    world.players.resize(1);
    world.missions.resize(1);
    world.missions[0].text = std::string(input.substr(0, kStripMissionText));
    tavro::sim::Simulation simulation(world, stage.buildings, stage.figures, tavro::sim::Rules{});
    hud.simulation = &simulation;
    hud.mission_page = sizes;
    const auto [w, h] = kStripScreens[view & 1];
    hud.layout(w, h, 0.0);
    if (bubbles) {
        const int first_bubble = ((view >> 4) & 3) * kStripBubbles;
        for (int n = first_bubble; n < first_bubble + kStripBubbles; ++n) {
            hud.bubbles = {static_cast<std::uint8_t>(n)};
            hud.draw_bubbles();
        }
    } else {
        hud.set_tutorial(std::nullopt);
        hud.draw_mission(world);
        hud.set_tutorial(static_cast<std::uint8_t>((view >> 1) % 5));
        for (const std::int32_t page : {-1, 0, 8, 42, 60}) {
            hud.tutorial->page = page;
            hud.draw_mission(world);
        }
    }
    // SDL keeps its commands until they are presented, and the text cache
    // every text of the frame: kept, they grew with every input, and an input
    // that frees less than it takes has libFuzzer run it again and search the
    // heap for leaks. The textures stay, as the game's do from one frame to
    // the next, within the cache's bounds.
    SDL_RenderPresent(stage.renderer);
    hud.ui->next_frame();
    // What the input made goes with it, for the same reason.
    hud.set_tutorial(std::nullopt);
    hud.bubbles.clear();
    hud.remake_strip(std::nullopt, std::nullopt, nullptr);
    hud.simulation = nullptr;
    return 0;
}
