/*
 * Handles the map editor's files: listing and opening maps, creating new ones, and saving the
 * session as a scenario or back into its savegame slot. Opening and creating both build a complete
 * world first and hand it to enter_editor as their last fallible step. Both ways of saving go
 * through prepare_save and write_map, and the session or slot list is updated only after the file
 * is written. The lists of the open page are kept in two parallel vectors, and the search turns
 * islands, cities and ships into entries with a place on the map.
 */
#include "app/editor/editor_files.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "app/startup/island_presets.h"
#include "app/windows/display_names.h"
#include "assets/text_table.h"
#include "editor/document.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "sim/generation/new_game.h"
#include "sim/generation/world_settings.h"
#include "sim/save/savegame.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// Byte by byte, ASCII letters only: the names stay comparable whatever the
// locale.
std::string lower_bytes(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A regular file, its status looked up through links when the entry does not
// know its own type; false when the type cannot be determined.
bool regular_entry(const fs::directory_entry& entry) {
    std::error_code error;
    const fs::file_status status = entry.status(error);
    return !error && fs::is_regular_file(status);
}

// The given extensions must be lower-case, as only the file's side is lowered. A file called just
// ".tavro" has no extension by the rules of std::filesystem and is not matched.
bool listed_extension(const fs::path& path, std::initializer_list<std::string_view> extensions) {
    const std::string extension = lower_bytes(hc::path_to_utf8(path.extension()));
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// Compared as unsigned bytes; a prefix comes first.
bool name_before(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// The largest number of players a new map has a start for.
constexpr std::uint8_t kMostNewMapPlayers = 12;

// Zero never gets here from editor_new, which makes a plain sea for it; 2 and any other value fall
// through to normal.
sim::WorldSettings::Amount island_amount(std::uint8_t islands) {
    if (islands == 1) return sim::WorldSettings::Amount::few;
    if (islands == 3) return sim::WorldSettings::Amount::many;
    return sim::WorldSettings::Amount::normal;
}

std::string file_label(const fs::path& path) {
    return hc::utf8_to_cp1252(hc::path_to_utf8(path.filename()));
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What a failed save tells.
std::string save_failure(const hc::Error& error) {
    return ui::tr("editor.save_failed", {ui::error_text(error, "editor")});
}

// Writes the session's map, as a scenario or as a game, into `file`; a
// failure is told in the notice and leaves the map unsaved.
bool write_map(MapViewer& viewer, const fs::path& file, bool as_game) {
    editor::Document& document = viewer.editor_session->document;
    // Remembered before encoding, because a successful encoding moves the serial on and a failed
    // write has to put it back.
    const std::uint64_t saved_before = document.saved_serial;
    const auto bytes = as_game ? document.save_game(viewer.buildings) : document.save(viewer.buildings);
    if (!bytes.ok()) {
        viewer.editor_notice(save_failure(bytes.error()), true, bytes.error().message);
        return false;
    }
    // A failure here is not told on its own; whether the save succeeded is decided by the write
    // below.
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    const auto written = hc::write_file_atomic(file, bytes.value());
    if (!written.ok()) {
        // Encoding marks the map saved; it is not on disk, so it stays changed.
        document.saved_serial = saved_before;
        viewer.editor_notice(save_failure(written.error()), true, written.error().message);
        return false;
    }
    return true;
}

}  // namespace

std::vector<fs::path> files_in(const fs::path& folder, std::initializer_list<std::string_view> extensions) {
    // Each path travels with its lowered name, so the sort does not convert names again at every
    // comparison. Names that differ only in case compare equal, and the stable sort leaves them in
    // the order the folder gave them.
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code error;
    // The overloads taking an error code are used throughout, so an unreadable folder or entry
    // does not throw out of the editor.
    fs::directory_iterator it(folder, error);
    if (error) return {};
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const fs::directory_entry& entry = *it;
        if (!regular_entry(entry) || !listed_extension(entry.path(), extensions)) continue;
        found.emplace_back(lower_bytes(hc::path_to_utf8(entry.path().filename())), entry.path());
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return name_before(a.first, b.first); });
    std::vector<fs::path> paths;
    paths.reserve(found.size());
    for (auto& [name, path] : found) paths.push_back(std::move(path));
    return paths;
}

bool own_file(const fs::path& path) {
    return lower_bytes(hc::path_to_utf8(path.extension())) == kScenarioEnding;
}

std::string shown_name(const fs::path& path) {
    return hc::utf8_to_cp1252(hc::path_to_utf8(path.stem()));
}

// --- opening ----------------------------------------------------------------

hc::Result<hc::Ok> MapViewer::editor_open(const fs::path& path, std::optional<std::uint64_t> slot) {
    // read_file refuses a file above its cap before it reads a byte.
    HALVKIT_TRY(const std::vector<std::uint8_t> bytes, hc::read_file(path));
    // Everything up to enter_editor works on a local world, so a file that cannot be read or
    // decoded returns its error before the editor is entered with it.
    std::vector<std::string> warnings;
    HALVKIT_TRY(sim::World world, editor::Document::read(bytes, buildings, &directory, &warnings, &figures));
    // Only a file that is not in the program's own save format is given the mod content here.
    if (!sim::is_tavrolan_save(bytes)) give_mod_content(world);
    refresh_package_entry(world, path);
    for (const std::string& warning : warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
    HALVKIT_TRY(std::ignore, enter_editor(std::move(world), path, slot));
    // The player sees only the number of problems; the text of each went to stderr above.
    if (!warnings.empty()) {
        const std::string count = std::to_string(warnings.size());
        editor_notice(ui::tr("notice.load_problems", {count}), false, count + " warnings while opening");
    }
    return hc::Ok{};
}

// A map of a package records that package as it is installed now, so a game
// played from it names the package's present content.
void MapViewer::refresh_package_entry(sim::World& world, const fs::path& path) const {
    // A world that records no packages, a path outside any package and a package that is not
    // active each leave the world as it was read.
    if (!world.packages) return;
    const auto package = editor_package_of(path);
    if (!package) return;
    const auto installed = std::find_if(active_packages.begin(), active_packages.end(),
                                        [&](const assets::ModPackage& p) { return p.id == package->first; });
    if (installed == active_packages.end()) return;
    // Edited as a copy and assigned back whole. Only entries with this package's id take the
    // installed version and hash; those of other packages keep what the map recorded.
    std::vector<assets::ContentPackage> listed = *world.packages;
    for (assets::ContentPackage& entry : listed) {
        if (entry.id != package->first) continue;
        entry = assets::ContentPackage{installed->id, installed->version, installed->hash};
    }
    world.packages = std::move(listed);
}

std::optional<std::uint64_t> MapViewer::editor_slot_of(const fs::path& path) const {
    // A map without a file, such as a new one, belongs to no slot.
    if (path.empty()) return std::nullopt;
    const fs::path folder = save_folder();
    // Slots count from 1 here and in the open page's list; index 0 is passed over. An empty name
    // marks a slot that is not in use.
    for (std::size_t j = 1; j < slots.names.size(); ++j) {
        if (slots.names[j].empty()) continue;
        std::error_code error;
        // Compares the files rather than the spelling of their paths, so a relative path or a link
        // still finds its slot. A slot whose file is missing either gives an error or compares
        // unequal, and the search goes on.
        if (fs::equivalent(slot_file(folder, j), path, error) && !error) return j;
    }
    return std::nullopt;
}

// --- a new map --------------------------------------------------------------

hc::Result<hc::Ok> MapViewer::editor_new(const EditorNewMap& map) {
    const auto [width, height] = map.dimensions();
    // A map of only sea needs neither the game's texts nor a game start, so it returns before
    // either is loaded.
    if (map.islands == 0) return enter_editor(sea_world(width, height), {}, std::nullopt);
    HALVKIT_TRY(const assets::TextTable texts, assets::TextTable::load(directory));
    sim::NewGameOptions game;
    // The variant follows from the seed, so the same settings give the same choice: seed 7 gives
    // variant 1.
    game.variant = static_cast<std::uint8_t>(map.seed % 3);
    game.player_name = settings.player_name.empty() ? ui::tr("menu.default_name") : settings.player_name;
    game.start = options.world_start;
    // Must come after the line above, which overwrites the whole start, seed included. The same
    // seed also goes into the world settings below.
    game.start.seed = map.seed;
    sim::WorldSettings own;
    own.width = width;
    own.height = height;
    // Keeps the count between 1 and 12: 0 becomes 1 and 20 becomes 12.
    own.players = std::clamp<std::uint8_t>(map.players, 1, kMostNewMapPlayers);
    own.islands = island_amount(map.islands);
    own.seed = map.seed;
    // The landscape has to be applied before fit_landscape, which takes the settings over by move.
    apply_landscape_choice(own, static_cast<std::size_t>(map.landscape));
    game.own_world = sim::fit_landscape(std::move(own));

    std::vector<std::string> notes;
    HALVKIT_TRY(sim::World world, sim::start_new_game(directory, buildings, texts, game, &notes));
    give_mod_content(world);
    name_more_players(world);
    // The editor's placeholders live in this plan and none are drawn without one, so a world that
    // came without a plan gets a blank one. A plan the new game already made is kept.
    if (!world.planned_islands) world.set_planned_islands(sim::blank_plan(directory));
    log_world_notes(notes);
    return enter_editor(std::move(world), {}, std::nullopt);
}

// --- saving -----------------------------------------------------------------

bool MapViewer::editor_save(const fs::path& path) {
    if (!editor_session) return false;
    // The file actually written is the one prepare_save returns, which is why the code below uses
    // that and not `path`.
    const auto target = prepare_save(path);
    if (!target.ok()) {
        editor_notice(save_failure(target.error()), true, target.error().message);
        return false;
    }
    const fs::path& file = target.value();
    // Done while the session still refers to its former file; session.file changes only after the
    // write.
    editor_keep_script_file();
    if (!write_map(*this, file, false)) return false;
    // From here on the session belongs to the new scenario file. Clearing the slot also makes
    // editor_save_game do nothing, so a later game save cannot overwrite the savegame this map was
    // opened from.
    EditorSession& session = *editor_session;
    session.file = file;
    session.name = shown_name(file);
    session.slot.reset();
    editor_notice(ui::tr("editor.saved", {session.name}), false, "saved " + hc::path_to_utf8(file));
    return true;
}

void MapViewer::editor_save_game() {
    // Only a session that came with a slot can be saved as a game; for others this does nothing
    // and says nothing.
    if (!editor_session || !editor_session->slot) return;
    const std::uint64_t slot = *editor_session->slot;
    const auto target = prepare_save(slot_file(save_folder(), slot));
    if (!target.ok()) {
        editor_notice(save_failure(target.error()), true, target.error().message);
        return;
    }
    const fs::path& file = target.value();
    if (!write_map(*this, file, true)) return;
    const std::string name = editor_session->name;
    // The slot list and the recovery copy are touched only once the game is on disk. Dropping the
    // recovery earlier would lose the one remaining copy if the write failed.
    remember_slot(slot, name, human_players());
    drop_editor_recovery();
    editor_notice(ui::tr("editor.saved_game", {name}), false, "saved the game " + hc::path_to_utf8(file));
}

// --- the open page ----------------------------------------------------------

void MapViewer::list_editor_files() {
    // The two lists are parallel: entry i of editor_entries describes path i of editor_files. Both
    // are filled only through `add`, which keeps them the same length.
    editor_files.clear();
    editor_entries.clear();
    const auto add = [this](fs::path path, std::string name, const std::string& group) {
        editor_entries.push_back({std::move(name), group});
        editor_files.push_back(std::move(path));
    };
    const std::string own = ui::tr("editor.open.own");
    for (fs::path& path : files_in(own_scenario_folder(), {kScenarioEnding})) {
        // The name must be taken before the path is moved into the list on the next line.
        std::string name = shown_name(path);
        add(std::move(path), std::move(name), own);
    }
    const std::string games = ui::tr("editor.open.games");
    const fs::path saves = save_folder();
    for (std::size_t j = 1; j < slots.names.size(); ++j) {
        if (slots.names[j].empty()) continue;
        fs::path file = slot_file(saves, j);
        std::error_code error;
        // A slot may still be named although its file has gone; such a slot is not offered.
        if (!fs::is_regular_file(file, error) || error) continue;
        add(std::move(file), slots.names[j], games);
    }
    for (const assets::ModPackage& package : active_packages) {
        // Only packages lying open in a folder are searched, since the listing below walks a real
        // directory.
        if (!package.archive.empty()) continue;
        const std::string group = ui::tr("editor.open.package", {hc::utf8_to_cp1252(package.id)});
        for (fs::path& path : files_in(package.folder / "maps", {".tavro", ".szs", ".szm"})) {
            // Unlike the player's own maps, these keep their extension in the name, as the folder
            // may hold the same name with several endings.
            std::string name = file_label(path);
            add(std::move(path), std::move(name), group);
        }
    }
    // The whole group is left out when the game's folder has no such directory.
    if (const auto scenarios = directory.resolve("Szenes")) {
        const std::string group = ui::tr("editor.open.original");
        for (fs::path& path : files_in(*scenarios, {".szs", ".szm"})) {
            std::string name = file_label(path);
            add(std::move(path), std::move(name), group);
        }
    }
}

// --- the find page ----------------------------------------------------------

std::vector<MapViewer::Found> MapViewer::editor_find(const std::string& text) const {
    if (!editor_session || text.empty()) return {};
    // Only ASCII letters are lowered, on both sides alike, so an accented letter matches only in
    // the same case.
    const std::string wanted = lower_bytes(text);
    const sim::World& world = *editor_session->document.world;
    std::vector<Found> found;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        // Matches any part of the number counted from 1: "1" finds islands 1, 10 and 21.
        if (!contains(number, text)) continue;
        const sim::WorldIsland& island = world.islands[i];
        // The pick holds the island's corner tile, while the last pair is its middle: an island at
        // x 100 with a width of 50 gives 125.
        found.push_back(
            {ui::tr("editor.find.island", {number}),
             EditorPick{EditorPick::island, static_cast<std::uint16_t>(i),
                        static_cast<std::int32_t>(island.x), static_cast<std::int32_t>(island.y), 0},
             {island.x + island.map.width / 2, island.y + island.map.height / 2}});
    }
    for (const sim::City& city : world.cities) {
        // A city can be shown only at its kontor, so one without a kontor position, or with an
        // island index outside the list, is left out even if its name matches. The kontor's
        // coordinates count from the island's corner, hence the sums below.
        if (!contains(lower_bytes(city.name), wanted) || city.island >= world.islands.size() ||
            !city.kontor_x || !city.kontor_y) {
            continue;
        }
        const sim::WorldIsland& island = world.islands[city.island];
        const std::uint32_t x = island.x + *city.kontor_x;
        const std::uint32_t y = island.y + *city.kontor_y;
        found.push_back({ui::tr("editor.find.city", {city.name}),
                         EditorPick{EditorPick::island, city.island, static_cast<std::int32_t>(x),
                                    static_cast<std::int32_t>(y), 0},
                         {x, y}});
    }
    for (const sim::Ship& ship : world.ships) {
        // The shown label is searched rather than ship.name, which can be empty; a ship is found
        // by what the list displays.
        const std::string shown = ship_name(ship);
        if (!contains(lower_bytes(shown), wanted)) continue;
        const std::string owner =
            ship.owner < world.players.size() ? editor_player_label(world.players[ship.owner]) : "-";
        // The empty name is tested first, so an unnamed trade cart is listed as unnamed and not as
        // a cart.
        const char* key = ship.name.empty()                      ? "editor.find.unnamed"
                          : ship.figure == sim::Ship::kTradeCart ? "editor.find.cart"
                                                                 : "editor.find.ship";
        found.push_back({ui::tr(key, {shown, owner}),
                         EditorPick{EditorPick::ship, 0, ship.x, ship.y, ship.id},
                         {ship.x, ship.y}});
    }
    return found;
}

}  // namespace tavro::app
