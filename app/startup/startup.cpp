/*
 * Carries the program from its command line to its exit code. The command line and the stored
 * settings lead to a game folder, the folder to the file to open, and the random draws to the seed
 * of the world; the viewer is then created from these and run. Each step needs the results of the
 * one before, so their order is fixed. Failures that are noticed return a code at once, while
 * exceptions are caught at the outermost level, reported and turned into code 1.
 */
#include "app/startup/startup.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/screen/map_viewer.h"
#include "app/startup/app_settings.h"
#include "app/startup/data_folder.h"
#include "app/startup/diagnostics.h"
#include "app/startup/game_folder.h"
#include "app/startup/restart_after_update.h"
#include "assets/savegame_slots.h"
#include "halvkit/core/files.h"
#include "halvkit/platform/clock.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// Changes just the letters A to Z, whatever the locale; other bytes, such as accented letters,
// stay as they are and must match exactly.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_folding_letters(std::string_view a, std::string_view b) {
    // Besides being quick, this keeps b[i] within range in the loop.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::optional<std::string> read_text(const fs::path& path) {
    auto bytes = hc::read_file(path);
    if (!bytes.ok()) return std::nullopt;
    return std::string(bytes.value().begin(), bytes.value().end());
}

// The system's random device; a device that cannot be read ends the start-up.
RandomDraw system_random() {
    // The lambda shares the open stream through a pointer, since a stream cannot be copied and the
    // lambda could not be either if it held one directly.
    auto device = std::make_shared<std::ifstream>("/dev/urandom", std::ios::binary);
    if (!*device) throw std::runtime_error("the random device /dev/urandom cannot be opened");
    return [device] {
        std::uint8_t bytes[4] = {};
        if (!device->read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
            throw std::runtime_error("the random device /dev/urandom cannot be read");
        }
        // Puts the first byte lowest whatever the machine's byte order: 1, 2, 0, 0 gives 513.
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    };
}

int start(int argc, const char* const* argv, RandomDraw draw, Milestones milestones) {
    auto parsed = parse_command_line(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "tavrolan: %s\n", parsed.error().message.c_str());
        std::fputs(std::string(kUsage).c_str(), stderr);
        return 2;
    }
    CommandLine line = std::move(parsed).value();
    // A reference into line, so what is set through options is also seen by the functions that are
    // given line.
    ViewerOptions& options = line.options;
    std::string game_name = line.scenario;
    set_dialogs(line.dialogs);

    const fs::path settings_file = data_folder() / "settings.cfg";
    AppSettings settings;
    if (const auto text = read_text(settings_file)) settings = parse_settings(*text, AppSettings());
    const std::optional<std::string> environment = hc::environment_variable("HALVORIA_DIR");

    GameFolderSearch search = find_game_folder(line.game_dir, settings.game_folder, environment);
    if (!search.directory) {
        // The language is set before the question because the dialog comes ahead of the
        // installation, which is not known yet. A dialog that yields no folder ends the program
        // with code 1.
        if (search.ask && line.dialogs) {
            (void)ui::set_language(startup_language(options.language, settings.language),
                                   data_folder() / "locale", {});
            search.directory = ask_for_game_folder(search, settings_file);
            if (!search.directory) return 1;
        } else {
            report_fatal(search.problem.message + "\n(set HALVORIA_DIR or pass --game-dir)");
            return 1;
        }
    }
    assets::GameDirectory& installation = *search.directory;
    // A language on the command line goes before the stored one; "auto" or an empty setting leaves
    // the installation's own choice.
    if (!options.language.empty()) {
        installation.choose_language(options.language);
    } else if (!settings.language.empty() && settings.language != "auto") {
        installation.choose_language(settings.language);
    }

    if (!line.savegame.empty()) game_name = savegame_file_name(line.savegame, installation);
    if (!line.editor_file.empty()) {
        const auto found = installation.resolve(line.editor_file);
        options.editor_file = found ? *found : hc::path_from_utf8(line.editor_file);
    }
    options.game_file = game_file_to_open(line, game_name, installation);

    if (!draw) draw = system_random();
    // Two statements fix which draw becomes the upper half; within one expression the order would
    // be open. Both are drawn even for a named seed, so the game id below still comes from the
    // third draw. With a = 1 and b = 2 the seed is 4294967298.
    const std::uint64_t a = draw();
    const std::uint64_t b = draw();
    options.world_start.seed = line.seed ? *line.seed : (a << 32) | b;
    options.seed_named = line.seed.has_value();
    options.world_start.resources = options.rules.resources;
    options.world_start.climate_crops = options.rules.climate_crops;
    options.world_start.big_ore_veins = options.rules.big_ore_veins;

    if (line.new_game) {
        const std::uint32_t third = draw();
        // The bare draw remains the id if the local time cannot be had. Otherwise date and time go
        // in too, with tm_year counted from 1900 and tm_mon from 0, hence the additions.
        std::uint32_t id = third;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &local) != nullptr) {
            id = sim::new_game_id(
                static_cast<std::uint32_t>(local.tm_year + 1900),
                static_cast<std::uint32_t>(local.tm_mon + 1), static_cast<std::uint32_t>(local.tm_mday),
                static_cast<std::uint32_t>(local.tm_hour), static_cast<std::uint32_t>(local.tm_min), third);
        }
        options.new_game = endless_game(line, options.world_start, id);
    }

    halvkit::platform::use_fixed_clock(clock_step(options));

    ViewerSeams seams;
    seams.milestone = std::move(milestones);
    auto created = MapViewer::create(installation, options, std::move(seams));
    if (!created.ok()) {
        report_fatal(created.error().message);
        return 1;
    }
    std::unique_ptr<MapViewer> viewer = std::move(created).value();
    const int code = viewer->run();
    // The new version starts only once this one has let go of its window,
    // its sound and its files.
    const std::optional<UpdateRestart> restart = std::move(viewer->restart);
    // The restart request was moved out beforehand because it belongs to the viewer destroyed
    // here.
    viewer.reset();
    if (restart && !restart_after_update(*restart)) return 1;
    return code;
}

}  // namespace

// A slot name listed in Game.dat comes first, and with equal names the last slot wins. Otherwise
// the name is taken as a file: Harbour becomes Savegame/Harbour.gam, while a name already ending
// in .gam or .GAM keeps its ending.
std::string savegame_file_name(std::string_view name, const assets::GameDirectory& installation) {
    std::string chosen;
    if (const auto game_dat = installation.resolve("Game.dat")) {
        if (const auto text = read_text(*game_dat)) {
            for (const assets::SavegameSlot& slot : assets::parse_savegame_slots(*text)) {
                if (equal_folding_letters(slot.name, name)) chosen = slot.file;
            }
        }
    }
    if (!chosen.empty()) return chosen;
    chosen = "Savegame/" + std::string(name);
    const std::string_view end = chosen.size() > 3 ? std::string_view(chosen).substr(chosen.size() - 4) : "";
    if (end != ".gam" && end != ".GAM") chosen += ".gam";
    return chosen;
}

fs::path game_file_to_open(const CommandLine& line, std::string_view game_name,
                           const assets::GameDirectory& installation) {
    // A file named for loading is taken as it stands and not looked up in the installation; the
    // game name is, and serves as a plain path if nothing is found.
    if (!line.load.empty()) return hc::path_from_utf8(line.load);
    if (const auto found = installation.resolve(game_name)) return *found;
    return hc::path_from_utf8(game_name);
}

// line.new_game must be set, as it is read without a test.
sim::NewGameOptions endless_game(const CommandLine& line, const sim::WorldStart& start,
                                 std::uint32_t game_id) {
    sim::NewGameOptions game = *line.new_game;
    // Without a chosen layout the seed picks one of three, so the same seed gives the same
    // variant: seed 10 gives 1.
    game.variant = line.layout ? *line.layout : static_cast<std::uint8_t>(start.seed % 3);
    game.game_id = game_id;
    game.start = start;
    if (game.own_world) {
        std::fprintf(stderr, "new endless game: own world %ux%u, %u players, level %u, seed %llu\n",
                     game.own_world->width, game.own_world->height, unsigned{game.own_world->players},
                     unsigned{game.level}, static_cast<unsigned long long>(start.seed));
    } else {
        std::fprintf(stderr, "new endless game: %s, islands from seed %llu\n",
                     sim::endless_file(game.level, game.variant, false).c_str(),
                     static_cast<unsigned long long>(start.seed));
    }
    return game;
}

std::uint32_t clock_step(const ViewerOptions& options) {
    // A run limited to a number of frames gets a step of 16 unless it is multiplayer; frames = 0
    // gives 0.
    return options.frames != 0 && !options.multiplayer ? 16 : 0;
}

int run_program(int argc, const char* const* argv, RandomDraw draw, Milestones milestones) {
    setup_diagnostics();
    int code = 1;
    try {
        code = start(argc, argv, std::move(draw), std::move(milestones));
    } catch (const std::exception& error) {
        report_fatal(std::string("unexpected error: ") + error.what());
        code = 1;
    } catch (...) {
        report_fatal("unexpected error");
        code = 1;
    }
    report_exit(code);
    return code;
}

}  // namespace tavro::app
