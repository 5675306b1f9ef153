// The mission strip or the bubbles from the bytes: a first byte sizes the
// TUTOR and BUBBLES sections (short or long) and scrolls the mission, a
// second picks the strip or the bubbles (bit 7), the screen size (bit 0), for
// the strip the tutorial's chapter (bits 1 to 3) and page (bits 4 to 6, one of
// five), for the bubbles a sixteenth of the bubble numbers (bits 4 and 5 the
// quarter, bits 1 and 2 the sixteenth in it); then TUTOR.GAD and BUBBLE.GAD
// split at NUL, the rest the mission's text (its first KiB). The interface,
// made once over the sample's sheets and fonts, takes the strip or the bubbles
// made from their layout and draws the strip without a tutorial and with the
// chosen chapter on the chosen page, or each bubble number of the sixteenth.
//
// An input reads one layout and draws at one size the strip twice or 16
// bubbles: the whole interface made anew for each input, both layouts, every
// chapter on five pages at both sizes with all 256 bubbles, and a game made
// for every input, cost many times the work of one such input (drawing more
// pages or bubbles of one layout repeats the drawing, not the reading), and
// every layout, size, chapter, page and bubble stays reachable by the bytes.
// The texts and the game the strip reads are made once per run. The layouts
// are read without includes, which `fuzz_gadget_layout` covers.

#include <SDL3/SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
constexpr int kStripBubbles = 16;
constexpr std::array<std::int32_t, 5> kStripPages{-1, 0, 8, 42, 60};
// The strip shows a few lines of the mission, scrolled by at most 255: a
// kibibyte holds more line breaks than that, and a longer text only gave the
// wrapping more to do.
constexpr std::size_t kStripMissionText = 1024;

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
    // The game whose mission the strip shows, made once: its sea and its
    // parts were a tenth of an input, none of it the strip's. Drawing reads
    // it only; an input sets the mission's text.
    tavro::sim::World world{16, 16};
    std::optional<tavro::sim::Simulation> simulation;
    // The TUTOR and BUBBLES sections an input's first byte picks, each made
    // the first time it is asked for.
    std::map<std::pair<std::size_t, std::size_t>, ta::TextTable> texts;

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
        world.players.resize(1);
        world.missions.resize(1);
        simulation.emplace(world, buildings, figures, tavro::sim::Rules{});
    }

    const ta::TextTable& texts_of(std::size_t tutor_lines, std::size_t bubble_lines) {
        const auto [at, made] = texts.try_emplace({tutor_lines, bubble_lines});
        if (made) {
            for (std::size_t k = 0; k < tutor_lines; ++k)
                at->second.sections["TUTOR"].push_back(std::string(k % 40, 'x'));
            for (std::size_t k = 0; k < bubble_lines; ++k) at->second.sections["BUBBLES"].push_back("bubble");
        }
        return at->second;
    }
    ~StripStage() {
        hud.reset();
        simulation.reset();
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
    const std::size_t tutor_lines = (sizes & 1) != 0 ? 300 : sizes % 7;
    const std::size_t bubble_lines = (sizes & 2) != 0 ? 140 : sizes % 5;
    tavro::app::Hud& hud = *stage.hud;
    hud.remake_strip(std::move(tutor), std::move(bubble), &stage.texts_of(tutor_lines, bubble_lines));
    tavro::sim::World& world = stage.world;
    world.missions[0].text = std::string(input.substr(0, kStripMissionText));
    hud.simulation = &*stage.simulation;
    hud.mission_page = sizes;
    const auto [w, h] = kStripScreens[view & 1];
    hud.layout(w, h, 0.0);
    if (bubbles) {
        const int first_bubble = ((view >> 4) & 3) * 4 * kStripBubbles + ((view >> 1) & 3) * kStripBubbles;
        for (int n = first_bubble; n < first_bubble + kStripBubbles; ++n) {
            hud.bubbles = {static_cast<std::uint8_t>(n)};
            hud.draw_bubbles();
        }
    } else {
        hud.set_tutorial(std::nullopt);
        hud.draw_mission(world);
        hud.set_tutorial(static_cast<std::uint8_t>((view >> 1) % 5));
        hud.tutorial->page = kStripPages[((view >> 4) & 7) % kStripPages.size()];
        hud.draw_mission(world);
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
    std::string().swap(world.missions[0].text);
    return 0;
}
