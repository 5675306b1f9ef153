// Stands in for the program until it has a start-up of its own: it opens an
// installation, builds the Worlds of its sample scenario and of the savegames
// that Game.dat names, checks them and says what they hold, then runs the
// sample savegame for a game minute as two twins and a copy reloaded halfway,
// says whether they agree, what the walkers moved, what the computer players
// of the first twin and of the reloaded copy hold (their cities, home cities,
// task stacks and the road stretches of the cities they work on) and whether
// their saved parts are equal, and how the players stand toward each other; then it gives the sample game a
// few orders and says what became of them, lets twins of it trade and deal with the pirates by order, runs it
// on twins for two game minutes and prints the notices of the computers' and the pirates' diplomacy, the
// pirates' nest offers and Bertram's answer to the person's founding question for his island, says
// what its production buildings report over a game minute and what the build check answers for a house and a
// road, builds a road and a house by order and demolishes the house, tells how its town lives for three game
// minutes, and shows its sea map with a way planned from the player's ship to the second island, sends that
// ship into the second island's water to explore it, prints the trades of the ship on its route and of a cart
// asked for by the second island's town, and fights the skirmish scenario on twins for 600 ticks; says what
// the free traders buy and sell, when pirate ships appear, are armed and plunder and what warriors the native
// villages send over ten game minutes; then it packs the large map sheets into an atlas whose first page it
// writes as a PNG file to look at, draws the sample scenario's map at every zoom and rotation into PNG files
// beside that page, through SDL's software renderer, with the sample game's walkers after 300 ticks in
// figures.png, the skirmish's ambient life after 600 ticks with a scuttled ship's wreck in life.png, the
// interface (control panel, status bar, build popup and display menu) through the UI renderer in ui.png, the
// game settings page of a new endless game with its island page picturing the endless world in settings.png,
// the main menu's mods page in mods.png, the multiplayer menu's browse and connecting pages in
// multiplayer_browse.png, its create page by kind in multiplayer-create-*.png and its lobby page in
// lobby-*.png, the chat window over the sample world in chat-*.png, and draws the installation's fonts into a
// picture when asked for one. Then it prints what the setup screens say of two setups and the keys.cfg text
// written after a few keys were changed, and last what the island operations of the map editor answer on a
// copy of the sample world, and draws the mission strip over that world with the tutorial's first settling
// page and with the scenario's mission, and draws three islands of their own shape into shapes.png and the
// islands that Planned.szs plans, rolled, into generated.png; and what Bertram's logistics rounds order on
// the sample scenario and the supply route he gives Seeadler in the supply world; the land orders the
// computers give on twins of the sample scenario and the course of the war world made of it; and how the
// sample package harbour's town plan files change the computer players' slots, build lists and producers.
#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/savegame_slots.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "halvkit/core/text_encoding.h"
#include "render/animation.h"
#include "render/banner.h"
#include "render/camera.h"
#include "render/figure_sprites.h"
#include "render/sdl/install_graphics.h"
#include "render/sprite_atlas.h"
#include "render/walker_figures.h"
#include "render/world_draw_list.h"
#include "render/world_graphics.h"
#include "sim/ai/ai_state.h"
#include "sim/ai/engine.h"
#include "sim/construction/build_check.h"
#include "sim/construction/drag_path.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/drought.h"
#include "sim/disasters/eruption.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/forces/diplomacy.h"
#include "sim/forces/pirates.h"
#include "sim/logistics/logistics.h"
#include "sim/orders/command_codec.h"
#include "sim/outcome/mission_check.h"
#include "sim/outcome/score_sheet.h"
#include "sim/simulation.h"
#include "sim/towns/production_cycle.h"
#include "sim/world/load_world.h"
#include "sim/world/validate.h"
#include "tools/halvwrite/rival_game.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/trouble_game.h"
#include "tools/stage/build_page_sample.h"
#include "tools/stage/chat_sample.h"
#include "tools/stage/colony_sample.h"
#include "tools/stage/generated_sample.h"
#include "tools/stage/island_edit_sample.h"
#include "tools/stage/land_forces_sample.h"
#include "tools/stage/land_orders_sample.h"
#include "tools/stage/life_sample.h"
#include "tools/stage/logistics_sample.h"
#include "tools/stage/mods_sample.h"
#include "tools/stage/multiplayer_browse_sample.h"
#include "tools/stage/multiplayer_create_sample.h"
#include "tools/stage/multiplayer_lobby_sample.h"
#include "tools/stage/options_sample.h"
#include "tools/stage/settings_sample.h"
#include "tools/stage/setup_sample.h"
#include "tools/stage/shapes_sample.h"
#include "tools/stage/software_canvas.h"
#include "tools/stage/text_sample.h"
#include "tools/stage/town_economy_sample.h"
#include "tools/stage/town_plan_sample.h"
#include "tools/stage/town_upkeep_sample.h"
#include "tools/stage/tutorial_sample.h"
#include "tools/stage/ui_sample.h"
#include "tools/stage/world_canvas.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

// Returns the exit code 1, so that main can end with a message in one statement.
int fail(const std::string& text) {
    std::fprintf(stderr, "tavrolan-stage: %s\n", text.c_str());
    return 1;
}

// A World carries mission slots whether they are used or not; a slot equal to a default Mission is
// empty and is not counted.
std::size_t used_missions(const ts::World& world) {
    std::size_t count = 0;
    for (const ts::Mission& m : world.missions) {
        if (!(m == ts::Mission{})) {
            ++count;
        }
    }
    return count;
}

// One game of the installation as a World; none, with the reason printed, on failure.
std::optional<ts::World> load(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                              const char* name, std::vector<std::string>* warnings) {
    // Each of the three steps, finding, reading and converting the game, prints its own reason.
    // Callers with no interest in the warnings pass null for them.
    const auto path = directory.resolve(name);
    if (!path) {
        std::fprintf(stderr, "tavrolan-stage: %s not found in the installation\n", name);
        return std::nullopt;
    }
    auto file = ta::ChunkFile::load(*path);
    if (!file.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", file.error().message.c_str());
        return std::nullopt;
    }
    auto loaded = ts::load_world(file.value(), buildings, directory, warnings, ts::WorldStart{});
    if (!loaded.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s: %s\n", name, loaded.error().message.c_str());
        return std::nullopt;
    }
    // The result is turned into an rvalue so that the World, which is large, can be moved out of
    // it rather than copied.
    return std::move(loaded).value();
}

// Loads one game of the installation and prints its line; false on failure.
bool show(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, const char* label,
          const char* name) {
    std::vector<std::string> warnings;
    const std::optional<ts::World> loaded = load(directory, buildings, name, &warnings);
    if (!loaded) {
        return false;
    }
    const ts::World& world = *loaded;
    // Validity alone decides the result. A World with warnings that still validates counts as a
    // success, and an invalid one is described all the same before false is returned.
    const bool valid = ts::validate(world).ok();
    std::printf(
        "  %-9s %s: %zu islands, %zu cities, %zu players, %zu ships, %zu missions, %zu houses; %s, "
        "%zu warnings\n",
        label, name, world.islands.size(), world.cities.size(), world.players.size(), world.ships.size(),
        used_missions(world), world.houses.size(), valid ? "valid" : "NOT valid", warnings.size());
    for (const std::string& w : warnings) {
        std::printf("    warning: %s\n", w.c_str());
    }
    return valid;
}

// The sheets of the "GFX" folder, in name order; false on failure.
bool pack_gfx(const ta::GameDirectory& directory, const std::filesystem::path& png) {
    namespace fs = std::filesystem;
    namespace hc = halvkit::core;
    // The palette is looked up together with the folder because the sheets hold palette indices,
    // which the atlas needs colours for.
    const auto folder = directory.resolve("GFX");
    const auto palette_path = directory.resolve("TOOLGFX/STADTFLD.COL");
    if (!folder || !palette_path) {
        std::fprintf(stderr, "tavrolan-stage: GFX or TOOLGFX/STADTFLD.COL not found in the installation\n");
        return false;
    }
    auto palette = ta::Palette::load(*palette_path);
    if (!palette.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", palette.error().message.c_str());
        return false;
    }
    std::vector<fs::path> files;
    // With an error code the iterator's constructor does not throw; a folder that cannot be opened
    // then reads as one without entries.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(*folder, error)) {
        // The extension is lowered before the comparison, so "A.BSH" and "a.bsh" are both taken.
        const std::string extension = halvkit::core::ascii_lowered(entry.path().extension().string());
        if (entry.is_regular_file() && extension == ".bsh") files.push_back(entry.path());
    }
    // A directory iterator gives its entries in no set order. Sorting fixes the order of the
    // sheets, and with it the order in which the atlas gets their sprites.
    std::sort(files.begin(), files.end());
    std::vector<ta::SpriteSheet> sheets;
    for (const fs::path& file : files) {
        auto sheet = ta::SpriteSheet::load(file);
        if (!sheet.ok()) {
            std::fprintf(stderr, "tavrolan-stage: %s\n", sheet.error().message.c_str());
            return false;
        }
        sheets.push_back(std::move(sheet).value());
    }
    // The pointers are taken after the last sheet has been loaded. Taken inside the loading loop
    // they would dangle as soon as `sheets` grew and moved its elements.
    std::vector<const ta::SpriteSheet*> list;
    for (const ta::SpriteSheet& sheet : sheets) list.push_back(&sheet);
    constexpr unsigned kPageSize = 2048;
    auto atlas = tavro::render::SpriteAtlas::build(list, palette.value(), kPageSize);
    if (!atlas.ok()) {
        std::fprintf(stderr, "tavrolan-stage: atlas: %s\n", atlas.error().message.c_str());
        return false;
    }
    const tavro::render::SpriteAtlas& packed = atlas.value();
    std::printf("atlas: %zu sprites in %zu page(s) of %u px\n", packed.rects.size(), packed.pages.size(),
                kPageSize);
    // An empty path asks for the counts alone, and an atlas without pages has nothing to write;
    // both are successes.
    if (png.empty() || packed.pages.empty()) return true;
    const tavro::render::RgbaImage& page = packed.pages[0];
    // The first page stands for the whole atlas here; further pages are counted in the line above
    // but not written.
    auto written = hc::write_png_rgba(png, static_cast<std::uint32_t>(page.width),
                                      static_cast<std::uint32_t>(page.height), page.pixels);
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf("  page 0 written to %s\n", hc::path_to_utf8(png).c_str());
    return true;
}

// The savegames that Game.dat names, each loaded as a World.
bool show_slots(const ta::GameDirectory& directory, const ta::BuildingTable& buildings) {
    const auto path = directory.resolve("Game.dat");
    if (!path) {
        std::fprintf(stderr, "tavrolan-stage: Game.dat not found in the installation\n");
        return false;
    }
    auto bytes = halvkit::core::read_file(*path);
    if (!bytes.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", bytes.error().message.c_str());
        return false;
    }
    // The parser wants text, so the bytes are taken over one by one without any conversion; the
    // slot names stay in code page 1252 until they are printed.
    const std::string text(bytes.value().begin(), bytes.value().end());
    bool all = true;
    for (const ta::SavegameSlot& slot : ta::parse_savegame_slots(text)) {
        char number[16];
        std::snprintf(number, sizeof number, "slot %2u", slot.number);
        const std::string label =
            number + std::string(" \"") + halvkit::core::cp1252_to_utf8(slot.name) + "\"";
        // `show` stands to the left of `&&` so that it runs for each slot. The other way round,
        // the first bad savegame would silence all that follow it.
        all = show(directory, buildings, label.c_str(), slot.file.c_str()) && all;
    }
    return all;
}

std::string clock_text(std::uint64_t ms) {
    char text[32];
    // 3725042 ms gives 1:02:05.042: one hour, 62 % 60 = 2 minutes, 3725 % 60 = 5 seconds and 42
    // ms. The hours are not wrapped at a day.
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64 ".%03" PRIu64, ms / 3600000,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

// A game of the stage: its World and the Simulation over it.
struct Running {
    // The World is declared first because members are built in that order and destroyed in
    // reverse: the Simulation works on the World and has to go before it. Both sit on the heap, so
    // the World's address stays the same if a Running is moved.
    std::unique_ptr<ts::World> world;
    std::unique_ptr<ts::Simulation> simulation;
    std::uint64_t ticks = 0;

    Running(const ts::World& start, const ta::BuildingTable& buildings, const ta::FigureTable& figures,
            const ts::Rules& rules = {})
        : world(std::make_unique<ts::World>(start)),
          simulation(std::make_unique<ts::Simulation>(*world, buildings, figures, rules)) {}

    void frame(std::uint32_t real_ms) {
        // One frame of real time may run several ticks or none, depending on speed and pause, so
        // the ticks are counted from how far the game clock moved. At 20 ticks a second, a frame
        // that moves the clock by 800 ms adds 16.
        const std::uint64_t before = simulation->clock_ms;
        simulation->advance(real_ms, {});
        ticks += (simulation->clock_ms - before) / ts::Simulation::kTickMs;
    }
};

// Indexed by the walker's kind, so the names must keep the order of that enumeration; the array's
// size is tied to the number of kinds.
const char* const kWalkerNames[ts::kWalkerKinds] = {"carriers",      "carts",  "farm workers", "grazers",
                                                    "fishers",       "deer",   "hunters",      "doctors",
                                                    "fire fighters", "robbers"};

std::string tons(std::uint64_t amount) {
    char text[32];
    // Goods are counted in 1/32 t. 100 gives 100 / 32 = 3 whole tons and 4 * 100 / 32 = 12
    // hundredths, so "3.12 t"; the rest is cut off, not rounded.
    std::snprintf(text, sizeof text, "%" PRIu64 ".%02" PRIu64 " t", amount / 32, amount % 32 * 100 / 32);
    return text;
}

// What the walkers of a game did: the logistics counters, the walkers out by
// kind, and the store's stock of each workshop's product. True when carts
// brought goods to a store.
bool show_walkers(const Running& game) {
    const ts::Logistics& l = game.simulation->logistics;
    std::printf("  walkers of twin 1: %" PRIu64 " carts, %" PRIu64 " carriers and %" PRIu64
                " workers sent; %s delivered to stores, %s to buildings; %s harvested, %s of ore mined\n",
                l.carts_sent, l.carriers_sent, l.workers_sent, tons(l.delivered_to_stores).c_str(),
                tons(l.delivered_to_buildings).c_str(), tons(l.harvested).c_str(), tons(l.ore_mined).c_str());
    // The pool keeps empty slots between its walkers, so each slot is tested before its kind is
    // counted.
    std::uint64_t out[ts::kWalkerKinds] = {};
    for (const ts::Pool::Slot& slot : l.walkers.slots) {
        if (slot.walker) ++out[static_cast<std::size_t>(slot.walker->kind)];
    }
    std::printf("    out now:");
    for (std::size_t k = 0; k < ts::kWalkerKinds; ++k) {
        if (out[k] != 0) std::printf(" %" PRIu64 " %s", out[k], kWalkerNames[k]);
    }
    std::printf(l.walkers.live == 0 ? " nobody\n" : "\n");
    constexpr std::int32_t kWorkshop = 1;
    const ts::World& world = *game.world;
    // Goes from production to building to city, since the production itself does not name the
    // ware's store. Productions without a building, of another kind or in no city are passed over.
    for (std::uint32_t p = 0; p < world.productions.size(); ++p) {
        const std::optional<ts::BuildingAt> b = l.building_of(p);
        if (!b || b->type->production_kind != kWorkshop) continue;
        const ts::City* city = world.city(world.productions[p].island, b->city);
        if (city == nullptr) continue;
        // A ware number past the end of the city's stock list counts as none in store.
        const std::uint32_t stock = b->type->ware < city->stock.size() ? city->stock[b->type->ware] : 0;
        std::printf("    the store of \"%s\" holds %s of ware %u, which the workshop at (%d, %d) makes\n",
                    halvkit::core::cp1252_to_utf8(city->name).c_str(), tons(stock).c_str(), b->type->ware,
                    b->origin.x, b->origin.y);
    }
    // The result rests on this one counter; the stocks and walkers printed above are there to be
    // read.
    const bool delivered = l.delivered_to_stores != 0;
    std::printf("  carts delivered: %s\n", delivered ? "yes" : "NO");
    return delivered;
}

std::string player_name(const ts::World& world, std::uint8_t player) {
    // A number past the player list still gives a text: player 9 in a game of four becomes "player
    // 9".
    return player < world.players.size() ? halvkit::core::cp1252_to_utf8(world.players[player].name)
                                         : "player " + std::to_string(player);
}

// Every pair's treaties and mood, and what the pirates ask of the first
// person for peace.
void show_relations(const ts::World& world) {
    const ts::Diplomacy& d = world.diplomacy;
    std::printf("  relations (peace/trade/alliance: 0 none, 1 offered, 2 received, 3 in force) and moods:\n");
    // Relations have a direction: what A holds toward B and what B holds toward A are separate
    // records, so each pair is printed twice, and a player's relation to itself is passed over.
    for (std::uint64_t a = 0; a < d.player_count; ++a) {
        for (std::uint64_t b = 0; b < d.player_count; ++b) {
            if (a == b) continue;
            const auto pa = static_cast<std::uint8_t>(a);
            const auto pb = static_cast<std::uint8_t>(b);
            const ts::Relation& r = d.relation(pa, pb);
            std::printf("    %-8s toward %-8s %u/%u/%u, mood %d\n", player_name(world, pa).c_str(),
                        player_name(world, pb).c_str(), r.peace, r.trade, r.alliance,
                        d.mood(world, pa, pb, 0, world.time_ms));
        }
    }
    const std::uint8_t pirates = world.first_of(ts::FactionBehaviour::pirates);
    const std::uint8_t person = ts::first_human_player(world);
    // The price makes sense between a pirate player and a person; a game that lacks either gets no
    // line for it.
    if (pirates != ts::kNoPlayer && person != ts::kNoPlayer) {
        std::printf("  the pirates ask %s %u gold for peace\n", player_name(world, person).c_str(),
                    ts::pirate_peace_price(world, pirates, person));
    }
}

// The city's name, or its island and number when the World lacks it.
std::string city_name(const ts::World& world, std::uint16_t island, std::uint8_t number) {
    // The numbers are kept beside the name, as in "Halvstad (0/1)", because the computers' records
    // name cities by island and number.
    const ts::City* city = world.city(island, number);
    const std::string place = std::to_string(island) + "/" + std::to_string(number);
    return city != nullptr ? halvkit::core::cp1252_to_utf8(city->name) + " (" + place + ")" : place;
}

// The road stretches the layout of a computer's current city walks along.
void show_segments(const Running& game, const ts::ai::AiPlayer& record) {
    if (!record.has_city) return;
    // Building the segments writes into the record it is given. A copy takes them, so that
    // printing leaves the real record alone; its saved bytes are compared with those of the
    // reloaded game afterwards.
    ts::ai::AiPlayer copy = record;
    game.simulation->computers.engine->build_segments(copy);
    std::printf("      roads of %s: %zu stretches\n",
                city_name(*game.world, copy.city_island, copy.city_number).c_str(), copy.segments.size());
    for (const ts::ai::Segment& s : copy.segments) {
        std::printf("        (%u,%u) to (%u,%u), kind %u, %u steps%s\n", s.x0, s.y0, s.x1, s.y1,
                    unsigned{s.kind}, s.length, s.flag ? ", from a road end" : "");
    }
}

// Each computer player's record as its view shows it, with its home city and
// the road stretches of the city it works on.
void show_computers(const char* label, const Running& game) {
    std::printf("  computer players of %s:\n", label);
    // Two sources are joined here: the view gives what a player shows, the raw records hold the
    // home city and what the segments are built from. They are matched by player number, not by
    // position.
    const std::vector<ts::ai::AiPlayer>& records = game.simulation->computers.state->players;
    for (const ts::ComputerPlayers::View& v : game.simulation->computers.view()) {
        std::string cities;
        for (const ts::ComputerPlayers::View::City& c : v.cities) {
            cities += " " + std::to_string(c.island) + "/" + std::to_string(c.number);
        }
        std::string tasks;
        for (const std::uint8_t t : v.tasks) tasks += (tasks.empty() ? "" : " ") + std::to_string(t);
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const ts::ai::AiPlayer& p) { return p.player == v.player; });
        // A view without a matching record prints "none" for its home and no roads; the test comes
        // first so that the end iterator is not read.
        const bool has_home = record != records.end() && record->has_home;
        const std::string home =
            has_home ? city_name(*game.world, record->home_island, record->home_number) : "none";
        std::printf("    %u %-10s %u %s:%s; home %s; tasks [%s], character %u, goal %u\n", v.player,
                    player_name(*game.world, v.player).c_str(), v.city_count,
                    v.city_count == 1 ? "city" : "cities", cities.empty() ? " none" : cities.c_str(),
                    home.c_str(), tasks.c_str(), v.character, v.goal);
        if (record != records.end()) show_segments(game, *record);
        if (v.settled) {
            std::string stances;
            // The position in the stances is the number of the other player, so a player's own
            // place is left out.
            for (std::size_t i = 0; i < v.stances.size(); ++i) {
                if (i == v.player) continue;
                stances += (stances.empty() ? "" : ", ") +
                           player_name(*game.world, static_cast<std::uint8_t>(i)) + " " +
                           std::to_string(v.stances[i]);
            }
            std::printf("      settled, stances (0 neutral, 1 friendly, 2 rival, 3 hostile): %s\n",
                        stances.empty() ? "none" : stances.c_str());
        }
    }
}

std::vector<std::uint8_t> computers_part(const Running& game) {
    // Writing the computers' state as it would be saved gives plain bytes, which two games can
    // compare without knowing the fields.
    halvkit::core::ByteWriter out;
    game.simulation->computers.save(out);
    return out.bytes;
}

// A game of the installation with the figure table to run it on twins.
struct GameToRun {
    ta::FigureTable figures;
    ts::World start;
};

// None, with `missing` set and "No NAME to WHAT." printed, when the
// installation lacks the game; none with the reason printed when the game or
// the figure table cannot be read.
std::optional<GameToRun> game_to_run(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                                     const char* name, const char* what, bool& missing) {
    // Callers return `missing` when they get no game: a game that the installation does not have
    // counts as a success, one that is there but cannot be read as a failure. The figure table is
    // read first, so a bad table fails in either case.
    missing = false;
    auto figures = ta::FigureTable::load(directory);
    if (!figures.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", figures.error().message.c_str());
        return std::nullopt;
    }
    if (!directory.resolve(name)) {
        std::printf("No %s to %s.\n", name, what);
        missing = true;
        return std::nullopt;
    }
    std::optional<ts::World> start = load(directory, buildings, name, nullptr);
    if (!start) {
        return std::nullopt;
    }
    // Table and World are moved into the result, which then owns both; callers take references
    // into it and must keep it while they run.
    return GameToRun{std::move(figures).value(), std::move(*start)};
}

// Runs the savegame for one game minute at speed 8 in frames of 100 ms on two
// twins; halfway through, a copy of the first is saved and reloaded and runs
// on beside them. True when all three agree at the end and carts brought
// goods to a store.
bool run(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, const char* name) {
    constexpr std::uint64_t kMinute = 60000;
    constexpr std::uint32_t kFrameMs = 100;
    constexpr std::uint32_t kSpeed = 8;
    bool missing = false;
    const std::optional<GameToRun> game = game_to_run(directory, buildings, name, "run", missing);
    if (!game) {
        return missing;
    }
    const ta::FigureTable& figures = game->figures;
    // Each Running copies the start, so the twins share nothing that changes and any difference
    // between them comes from the simulation itself.
    Running first(game->start, buildings, figures);
    Running second(game->start, buildings, figures);
    std::unique_ptr<Running> reloaded;
    std::uint64_t reloaded_at = 0;
    // A savegame's clock does not have to start at zero, so the minute is measured from here.
    const std::uint64_t begin = first.simulation->clock_ms;
    for (Running* game : {&first, &second}) {
        game->simulation->set_speed(kSpeed);
    }
    std::printf("Running %s for one game minute at speed %u in frames of %u ms:\n", name, kSpeed, kFrameMs);
    // The first twin's clock leads the loop. The copy is made after both twins have run their
    // frame and gets its own first frame in the next round, so all three have the same clock from
    // then on.
    while (first.simulation->clock_ms - begin < kMinute) {
        first.frame(kFrameMs);
        second.frame(kFrameMs);
        if (reloaded) {
            reloaded->frame(kFrameMs);
        } else if (first.simulation->clock_ms - begin >= kMinute / 2) {
            halvkit::core::ByteWriter state;
            // The running state is saved apart from the World and then put into the World's copy,
            // from which the new Simulation takes it up again. Without it, the copy would start
            // its inner state afresh and drift away from the twins.
            first.simulation->save_state(state);
            ts::World copy = *first.world;
            copy.simulation_state = std::move(state.bytes);
            reloaded = std::make_unique<Running>(copy, buildings, figures);
            reloaded_at = reloaded->simulation->clock_ms;
            // A count other than zero says that the saved state did not read back, and a
            // comparison would then mean nothing.
            if (reloaded->simulation->state_damaged != 0) {
                std::fprintf(stderr, "tavrolan-stage: the saved running state could not be read again\n");
                return false;
            }
        }
    }
    const std::uint64_t hash = first.simulation->state_hash();
    const auto line = [&](const char* label, const Running& game, const std::string& note) {
        std::printf("  %-9s clock %s, %" PRIu64 " ticks%s, hash %016" PRIx64 "\n", label,
                    clock_text(game.simulation->clock_ms).c_str(), game.ticks, note.c_str(),
                    game.simulation->state_hash());
    };
    line("twin 1", first, "");
    line("twin 2", second, "");
    // The copy exists here for certain: the loop ends at 60000 ms, and the round that gets there
    // has also passed the test for 30000 ms. Its tick count starts at the reload, hence the added
    // "since".
    line("reloaded", *reloaded, " since " + clock_text(reloaded_at));
    // The clocks are compared besides the hashes, so that a game that ran a different number of
    // ticks is noticed on its own.
    const bool agree = second.simulation->state_hash() == hash &&
                       reloaded->simulation->state_hash() == hash &&
                       second.simulation->clock_ms == first.simulation->clock_ms &&
                       reloaded->simulation->clock_ms == first.simulation->clock_ms;
    std::printf("  all three agree: %s\n", agree ? "yes" : "NO");
    const bool delivered = show_walkers(first);
    show_computers("twin 1", first);
    show_computers("the reloaded copy", *reloaded);
    // This compares the computers' part byte for byte. It comes after the two listings above,
    // which must not have changed that part.
    const bool computers_agree = computers_part(first) == computers_part(*reloaded);
    std::printf("  the computers' saved parts of twin 1 and the reloaded copy are equal: %s\n",
                computers_agree ? "yes" : "NO");
    show_relations(*first.world);
    return agree && delivered && computers_agree;
}

// Submits the order, runs a tick and prints what became of the order.
void give(ts::Simulation& simulation, const char* what, const ts::Command& order) {
    // The size is that of the order as a command for the wire or a file; an order without one
    // prints 0.
    const std::optional<std::size_t> size = ts::command_size(order);
    const std::uint64_t sequence = simulation.submit(order);
    // An order waits in the queue until a tick, so its result can be looked for only after this
    // call. The sequence number tells it apart from orders that the computers gave in the same
    // tick.
    simulation.tick();
    const ts::CommandResult* result = nullptr;
    // The pointer leads into the result list and is used before the next tick can change that
    // list.
    for (const ts::CommandResult& r : simulation.command_results.entries) {
        if (r.sequence == sequence) result = &r;
    }
    std::printf("  %-44s %2zu bytes  order %" PRIu64 ": %s; clock %s%s\n", what, size.value_or(0), sequence,
                result == nullptr  ? "no result"
                : result->late     ? "late"
                : result->accepted ? "accepted"
                                   : "refused",
                clock_text(simulation.clock_ms).c_str(), simulation.paused != 0 ? ", paused" : "");
}

// The sample savegame's person renames itself, changes a tax of its city,
// pauses and resumes the game, each as an order at its tick.
bool give_orders(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, const char* name) {
    bool missing = false;
    const std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "give orders", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    const ts::World& start = loaded->start;
    ts::World world = start;
    ts::Simulation simulation(world, buildings, figures, ts::Rules{});
    const std::uint8_t person = ts::first_human_player(world);
    // A game without a person or a city has nobody to give orders, which is reported but does not
    // count as a failure.
    if (person == ts::kNoPlayer || world.cities.empty()) {
        std::printf("No person and city in %s to give orders.\n", name);
        return true;
    }
    // A reference into the running World: what is read through it after an order is the new value.
    const ts::City& city = world.cities.front();
    std::printf("Orders to %s:\n", name);
    const std::string rename = "rename player " + std::to_string(person) + " to \"Admiral Nord\"";
    give(simulation, rename.c_str(), ts::PlayerRename{person, "Admiral Nord"});
    std::printf("    the player is now \"%s\"\n",
                halvkit::core::cp1252_to_utf8(world.players[person].name).c_str());
    const std::string city_name = halvkit::core::cp1252_to_utf8(city.name);
    const std::string tax = "tax 150 for class 0 of \"" + city_name + "\"";
    // The old rate has to be copied before the order runs, as `city` shows the change at once.
    const std::uint8_t before = city.tax_rates.empty() ? 0 : city.tax_rates[0];
    // The order names the city's own owner as its player, not the person found above, so it also
    // fits a game whose first city belongs to someone else.
    give(simulation, tax.c_str(),
         ts::CityOrder{city.owner, city.island, city.number, ts::CityOrder::kTax, 0, 150, false, {}});
    std::printf("    its tax was %u and is now %u\n", before,
                city.tax_rates.empty() ? 0u : city.tax_rates[0]);
    // The game is paused and resumed in this order, so it is left running. The resume order shows
    // that a paused game still takes orders at its tick.
    give(simulation, "pause", ts::GameSpeedOrder{person, ts::GameSpeedOrder::kPause, 0});
    give(simulation, "resume", ts::GameSpeedOrder{person, ts::GameSpeedOrder::kResume, 0});
    // What became of the orders is printed and not judged.
    return true;
}

// What a notice says its sender did, before the addressee's name.
const char* notice_text(ts::DiplomacyNotice::Kind kind) {
    static constexpr const char* kTexts[] = {"ends the peace with",
                                             "offers peace to",
                                             "signs the peace with",
                                             "ends the trade treaty with",
                                             "offers a trade treaty to",
                                             "signs a trade treaty with",
                                             "answers 6 (its home island) to",
                                             "answers 7 (not yet) to",
                                             "answers 8 (welcome) to",
                                             "offers an alliance to",
                                             "signs an alliance with",
                                             "ends the alliance with",
                                             "asks for help"};
    // The table follows the order of the notice kinds, so places 6, 7 and 8 hold the three answers
    // with those numbers. A kind past its end gets the general text instead of a read beyond the
    // array.
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(kTexts) ? kTexts[i] : "does something unknown to";
}

// One notice as a line: who did what to whom.
void show_notice(const ts::World& world, const ts::DiplomacyNotice& n) {
    // A call for help names three players, the sender, the one asked and the enemy, and so does
    // not fit the "who does what to whom" line below.
    if (n.kind == ts::DiplomacyNotice::Kind::help_asked) {
        std::printf("    %s asks %s for help against %s\n", player_name(world, n.from).c_str(),
                    player_name(world, n.to).c_str(), player_name(world, n.third).c_str());
        return;
    }
    std::printf("    %s %s %s\n", player_name(world, n.from).c_str(), notice_text(n.kind),
                player_name(world, n.to).c_str());
}

// Runs the savegame for two game minutes on twins and prints every notice
// the computer players and the pirates gave and what the pirates' nests
// offer; then the person asks Bertram whether she may found a city on
// Westhafen's island and his answer is printed. True when the twins agree.
bool show_diplomacy(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                    const char* name) {
    // 2400 ticks at 20 a second are 120 s.
    constexpr int kTwoMinutes = 2400;
    bool missing = false;
    const std::optional<GameToRun> game = game_to_run(directory, buildings, name, "deal with", missing);
    if (!game) {
        return missing;
    }
    Running first(game->start, buildings, game->figures);
    Running second(game->start, buildings, game->figures);
    // The savegame may bring notices of its own. Their number is kept so that the listing starts
    // with the first one given during this run.
    const std::size_t from = first.world->diplomacy.notices.entries.size();
    for (int tick = 0; tick < kTwoMinutes; ++tick) {
        first.simulation->tick();
        second.simulation->tick();
    }
    const ts::World& world = *first.world;
    // A reference, not a copy: the founding question further down adds its answer to this same
    // list.
    const std::vector<ts::DiplomacyNotice>& notices = world.diplomacy.notices.entries;
    // The notices are compared as well as the hashes, so the twins must also have said the same
    // things in the same order.
    const bool agree = first.simulation->state_hash() == second.simulation->state_hash() &&
                       notices == second.world->diplomacy.notices.entries;
    std::printf("The computer players' diplomacy in %s over two game minutes (twins agree: %s):\n", name,
                agree ? "yes" : "NO");
    // Tells whether a sender is a computer player or acts as pirates. The bound is tested first,
    // since a notice's sender serves as an index into the players.
    const auto dealer = [&](std::uint8_t player) {
        return player < world.players.size() && (world.players[player].kind == ts::PlayerKind::computer ||
                                                 world.acts_as(player, ts::FactionBehaviour::pirates));
    };
    std::size_t shown = 0;
    // Notices sent by people are passed over; `shown` counts those printed, so that a quiet run
    // says so.
    for (std::size_t i = from; i < notices.size(); ++i) {
        if (!dealer(notices[i].from)) continue;
        show_notice(world, notices[i]);
        ++shown;
    }
    if (shown == 0) std::printf("    no notice\n");
    for (const ts::City& city : world.cities) {
        if (!world.acts_as(city.owner, ts::FactionBehaviour::pirates)) continue;
        std::string offer;
        // The place in the trade list is the ware's number. An entry whose `sell` is 0 is not on
        // offer.
        for (std::size_t ware = 0; ware < city.trade.size(); ++ware) {
            const ts::City::Trade& t = city.trade[ware];
            if (t.sell == 0) continue;
            offer += (offer.empty() ? "" : ", ") + std::string("ware ") + std::to_string(ware) + " at " +
                     std::to_string(t.sell_price);
        }
        std::printf("  the nest %s offers: %s\n", halvkit::core::cp1252_to_utf8(city.name).c_str(),
                    offer.empty() ? "nothing" : offer.c_str());
    }

    // The person's question about Westhafen's island.
    const std::uint8_t person = ts::first_human_player(world);
    const ts::City* westhafen = nullptr;
    for (const ts::City& city : world.cities) {
        // The city is found by its number within its island, which other islands may use too, so a
        // computer owner is asked for as well. When several fit, the last one stays.
        if (city.number == halvwrite::kWesthafenCity && city.owner < world.players.size() &&
            world.players[city.owner].kind == ts::PlayerKind::computer) {
            westhafen = &city;
        }
    }
    if (person == ts::kNoPlayer || westhafen == nullptr) {
        std::printf("  nobody to ask about Westhafen's island\n");
        return agree;
    }
    const std::size_t asked = notices.size();
    // Asked of the first twin alone. That is why `agree` was settled before: from here on the two
    // games are no longer alike.
    first.simulation->computers.founding_query(person, westhafen->island);
    // The answer comes as a new notice in the same call, without a tick. If the list has not
    // grown, nobody answered, and that is a failure.
    if (notices.size() == asked) {
        std::printf("  %s asks %s to found a city on island %u: no answer\n",
                    player_name(world, person).c_str(), player_name(world, westhafen->owner).c_str(),
                    unsigned{westhafen->island});
        return false;
    }
    // The newest notice is the answer, and its kind, printed as a number, is 6, 7 or 8 for the
    // answers in `notice_text`.
    std::printf("  %s asks %s to found a city on island %u: %s answers %u\n",
                player_name(world, person).c_str(), player_name(world, westhafen->owner).c_str(),
                unsigned{westhafen->island}, player_name(world, notices.back().from).c_str(),
                static_cast<unsigned>(notices.back().kind));
    return agree;
}

// The first city's owner sells cloth at 20 keeping 5 t, pays the next
// settler player a tribute of 500 and buys peace from the pirates with its
// ship by their hideout, as orders to two twins; prints what became of each,
// the gold and the counters, and whether the twins agree.
bool trade_and_deal(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                    const char* name) {
    constexpr std::uint8_t kCloth = 19;
    bool missing = false;
    const std::optional<GameToRun> loaded =
        game_to_run(directory, buildings, name, "trade and deal", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    const ts::World& start = loaded->start;
    const std::uint8_t pirates = start.first_of(ts::FactionBehaviour::pirates);
    const std::uint8_t person = ts::first_human_player(start);
    // Two players are the least that works, because the partner chosen below is player 0 or player
    // 1.
    if (start.cities.empty() || pirates == ts::kNoPlayer || person == ts::kNoPlayer ||
        start.players.size() < 2) {
        std::printf("No city, person and pirates in %s to trade and deal.\n", name);
        return true;
    }
    // The partner is the lowest player number that is not the person: 1 for person 0, else 0.
    const std::uint8_t partner = person == 0 ? 1 : 0;
    const ts::City& city = start.cities.front();
    std::uint32_t envoy = 0;
    for (const ts::Ship& ship : start.ships) {
        // Its ship by the hideout: in reach of the pirates' Kontor.
        const std::optional<std::size_t> at = ts::kontor_in_reach(start, buildings, ship.x, ship.y);
        // The ship must belong to the person and lie within reach of a Kontor whose city is the
        // pirates'. The last that fits is taken; 0 stays when there is none and goes into the
        // peace order as it is.
        if (ship.owner == person && at && start.cities[*at].owner == pirates) envoy = ship.id;
    }
    Running first(start, buildings, figures);
    Running second(start, buildings, figures);
    // The values printed after each order are read through this reference, so they show the first
    // twin as it stands at that moment.
    const ts::World& world = *first.world;
    const std::string seller = halvkit::core::cp1252_to_utf8(city.name);
    const std::string who = player_name(world, person);
    const std::string whom = player_name(world, partner);
    std::printf("Trade and diplomacy orders to twins of %s:\n", name);
    // The first twin goes through `give`, which prints; the second gets the same order and the
    // same single tick in silence. Leaving out either half would set the twins apart.
    const auto order = [&](const std::string& what, const ts::Command& command) {
        give(*first.simulation, what.c_str(), command);
        second.simulation->submit(command);
        second.simulation->tick();
    };
    // Amounts are in 1/32 t, so 5 * 32 = 160 keeps five tons.
    order("\"" + seller + "\" sells cloth at 20, keeps 5 t",
          ts::TradeSetting{city.owner, city.island, city.number, kCloth, 1, 20, 5 * 32});
    const std::vector<ts::City::Trade>& list = world.cities.front().trade;
    // A city with a shorter trade list gives a default entry, so the line below prints zeros
    // rather than reading past the end.
    const ts::City::Trade cloth = kCloth < list.size() ? list[kCloth] : ts::City::Trade{};
    std::printf("    cloth: sells %u at %u a ton, keeps %s\n", cloth.sell, cloth.sell_price,
                tons(static_cast<std::uint64_t>(cloth.keep)).c_str());
    // Both balances are copied before the tribute. The tick that carries it out may book other
    // income too, so the printed change need not be exactly 500.
    const std::int32_t before = world.players[person].gold;
    const std::int32_t received = world.players[partner].gold;
    order("tribute of 500 from " + who + " to " + whom,
          ts::DiplomacyOrder{person, partner, 3, 0, false, 500, 0, ts::kNoPlayer});
    std::printf("    gold of %s %d -> %d, of %s %d -> %d; %s's tribute counter of %s %u\n", who.c_str(),
                before, world.players[person].gold, whom.c_str(), received, world.players[partner].gold,
                whom.c_str(), who.c_str(), world.diplomacy.relation(partner, person).tribute);
    const std::int32_t paying = world.players[person].gold;
    // The price is asked for before the order, because it describes the state in which the order
    // is judged.
    const std::uint32_t price = ts::pirate_peace_price(world, pirates, person);
    order(who + " buys peace from the pirates",
          ts::DiplomacyOrder{person, pirates, 4, 1, true, 0, envoy, ts::kNoPlayer});
    std::printf("    asked %u, gold %d -> %d; the pirates' peace toward %s %u, their mood %d\n", price,
                paying, world.players[person].gold, who.c_str(),
                world.diplomacy.relation(pirates, person).peace,
                world.diplomacy.mood(world, pirates, person, 0, world.time_ms));
    // Diplomacy, players and cities are compared field by field beside the hash, so a difference
    // in what these orders change is seen even if the hash does not show it.
    const bool agree = first.simulation->state_hash() == second.simulation->state_hash() &&
                       world.diplomacy == second.world->diplomacy && world.players == second.world->players &&
                       world.cities == second.world->cities;
    std::printf("  twins agree: %s\n", agree ? "yes" : "NO");
    return agree;
}

const char* disaster_name(std::uint8_t kind) {
    // Two kinds are told apart; whatever is not a fire is named a plague.
    return kind == ts::Disaster::fire ? "fire" : "plague";
}

// Prints the disaster, island and volcano events of `game` from the absolute
// positions `seen` on, each with the game time, and moves `seen` past them.
template <typename Event, typename Print>
void print_new(const ts::EventBuffer<Event>& buffer, std::uint64_t& seen, std::uint64_t ms, Print print) {
    // The buffer may have thrown away its oldest entries. A position counts from the first event
    // ever added, and `dropped` says how many are gone: with 10 dropped, position 12 is
    // entries[2], and positions 0 to 9 are passed over. `seen` belongs to the caller and carries
    // on from call to call.
    for (; seen < buffer.next_position(); ++seen) {
        if (seen < buffer.dropped) continue;
        std::printf("    %s ", clock_text(ms).c_str());
        print(buffer.entries[seen - buffer.dropped]);
        std::printf("\n");
    }
}

// Sets a fire and a plague in the first city's houses, asks for a drought
// on its island and makes the island's crater erupt, on twins; for a game
// minute prints every disaster, island and volcano event, then the
// responders' counters, the thefts and the deer, and whether the twins agree.
bool show_trouble(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, const char* name) {
    bool missing = false;
    const std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "show", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    const ts::World& start = loaded->start;
    std::vector<ts::House> homes;
    if (!start.cities.empty()) {
        const ts::City& city = start.cities.front();
        // The houses are copied out of the start, so their tiles can be used for both twins
        // without looking into either.
        for (const ts::House& h : start.houses) {
            if (h.island == city.island && h.city == city.number) homes.push_back(h);
        }
    }
    // One house is for the fire and another for the plague, so both can run side by side.
    if (homes.size() < 2) {
        std::printf("No town of two houses in %s for trouble.\n", name);
        return true;
    }
    const std::uint16_t home = start.cities.front().island;
    Running first(start, buildings, figures);
    Running second(start, buildings, figures);
    std::printf("Trouble in the sample town:\n");
    bool erupted = false;
    // The trouble is written straight into each twin's World before the first tick, with the same
    // values for both, so the two still start alike.
    for (Running* game : {&first, &second}) {
        ts::Simulation& sim = *game->simulation;
        (void)ts::start_disaster(sim.world, buildings, home, {homes[0].x, homes[0].y}, ts::Disaster::fire, 25,
                                 &sim.disaster_events.entries, 0);
        (void)ts::start_disaster(sim.world, buildings, home, {homes[1].x, homes[1].y}, ts::Disaster::plague,
                                 20, &sim.disaster_events.entries, 0);
        sim.world.islands[home].drought_start = 1;
        const std::vector<ts::Crater>& craters = sim.world.islands[home].craters;
        // The crater list is tested before its first entry is used. Both twins come from one
        // start, so the answer left by the second also holds for the first.
        erupted = !craters.empty() && ts::erupt(sim.world, {home, craters.front().x, craters.front().y}, 1000,
                                                true, &sim.volcano_events.entries);
    }
    if (!erupted) {
        std::printf("  no crater on the home island to erupt\n");
    }
    ts::Simulation& sim = *first.simulation;
    // The positions start at 0 and not at the current end, so that the events added while the
    // trouble was set up are printed too.
    std::uint64_t disasters = 0, islands = 0, volcanoes = 0;
    // 60000 ms at 50 ms a tick are 1200 rounds. Printing comes before ticking, so the events of
    // the setup get the starting time and later ones the time after the tick that brought them.
    for (std::uint64_t tick = 0; tick < 60'000 / ts::Simulation::kTickMs; ++tick) {
        const std::uint64_t ms = sim.world.time_ms;
        print_new(sim.disaster_events, disasters, ms, [](const ts::DisasterEvent& e) {
            const char* what[] = {"breaks out", "ends", "burns the building down"};
            // The remainder keeps the index inside the table whatever the kind's value is.
            std::printf("%s %s at (%u, %u)", disaster_name(e.disaster), what[static_cast<int>(e.kind) % 3],
                        e.x, e.y);
        });
        print_new(sim.island_events, islands, ms, [](const ts::IslandEvent& e) {
            const char* what[] = {"a drought starts", "the drought is over", "fields wither",
                                  "fields recover"};
            std::printf("island %u: %s", e.island, what[static_cast<int>(e.kind) % 4]);
            if (e.count != 0) std::printf(" (%u)", e.count);
        });
        print_new(sim.volcano_events, volcanoes, ms, [](const ts::VolcanoEvent& e) {
            const char* what[] = {"a crater erupts", "the eruption ends", "lava sets a fire",
                                  "lava destroys a building"};
            std::printf("island %u: %s at (%u, %u)", e.island, what[e.kind % 4], e.x, e.y);
        });
        first.simulation->tick();
        second.simulation->tick();
    }
    const ts::Logistics& l = sim.logistics;
    std::printf("  fires put out %" PRIu64 ", plagues cured %" PRIu64 ", thefts %" PRIu64 " (%s stolen)\n",
                std::uint64_t{l.fires_put_out}, std::uint64_t{l.plagues_cured}, std::uint64_t{l.thefts},
                tons(l.goods_stolen).c_str());
    std::printf("  deer spawned %" PRIu64 ", shot %" PRIu64 "; %zu disasters running\n",
                std::uint64_t{l.deer_spawned}, std::uint64_t{l.deer_shot}, sim.world.disasters.size());
    // The disasters and islands are compared directly as well, as these are the parts of the World
    // that this trouble changes.
    const bool agree = first.simulation->state_hash() == second.simulation->state_hash() &&
                       first.world->disasters == second.world->disasters &&
                       first.world->islands == second.world->islands;
    std::printf("  twins agree: %s\n", agree ? "yes" : "NO");
    return agree;
}

// The sample savegame's sea as the fleet keeps it, and the way the planner
// finds from the player's ship to the coast of the second island.
bool show_sea(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, const char* name) {
    bool missing = false;
    std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "sail", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    // The simulation works on the loaded World itself. No copy is needed, since this function read
    // its own from the installation and drops it at the end.
    ts::World& world = loaded->start;
    ts::Simulation simulation(world, buildings, figures, ts::Rules{});
    const ts::SeaMap& sea = simulation.fleet.sea_map();
    // Cells are marked 1 when a ship can sail them, so counting the ones gives the sailable area.
    const auto sailable = std::count(sea.sailable.begin(), sea.sailable.end(), std::uint8_t{1});
    std::printf("Sea map of %s: %u x %u cells, %td sailable, %u x %u blocks, %u regions\n", name, sea.width,
                sea.height, sailable, sea.blocks_x, sea.blocks_y, sea.regions());
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const ts::WorldIsland& island = world.islands[i];
        std::size_t bay = 0;
        for (std::uint32_t y = 0; y < island.map.height; ++y) {
            for (std::uint32_t x = 0; x < island.map.width; ++x) {
                // The island's own coordinates are moved to the sea map's by its corner. Each cell
                // holds 0 or 1, so the sum is the number of water cells within the island's
                // rectangle.
                bay += sea.sailable[sea.index(island.x + x, island.y + y)];
            }
        }
        std::printf("  island %u at (%u, %u): %zu of its cells sailable\n", island.number, island.x, island.y,
                    bay);
    }
    const std::uint8_t person = ts::first_human_player(world);
    const auto ship = std::find_if(world.ships.begin(), world.ships.end(),
                                   [person](const ts::Ship& s) { return s.owner == person; });
    // Without a ship or a second island there is nothing to plan, which is reported as a success,
    // unlike a way that is not found.
    if (ship == world.ships.end() || world.islands.size() < 2) {
        std::printf("  no ship of the player or no second island: no way planned\n");
        return true;
    }
    const ts::WorldIsland& target = world.islands[1];
    const std::uint16_t target_index = 1;
    // The coast: a sailable cell beside a cell of the island that is not.
    const auto coast = [&](std::int32_t x, std::int32_t y) {
        for (const ts::DirectionStep& d : ts::kByDirection) {
            // Signed 64-bit numbers let the neighbour of cell 0 become -1, which `inside` can turn
            // away, where an unsigned number would wrap to a huge one.
            const std::int64_t nx = std::int64_t{x} + d.dx;
            const std::int64_t ny = std::int64_t{y} + d.dy;
            // A neighbour off the map or on open water proves nothing; it must be land and belong
            // to the target island.
            if (!sea.inside(nx, ny) || sea.sailable[sea.index(nx, ny)] != 0) continue;
            if (world.cell(static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny)).island ==
                target_index) {
                return true;
            }
        }
        return false;
    };
    // The goal tile is the middle of the island, where a ship may not be able to go, while `goal`
    // is the test a cell must pass for the way to end there. The two serve different ends and both
    // are set.
    ts::SeaPlan request;
    request.x = ship->x;
    request.y = ship->y;
    request.radius = ship->plan_radius;
    request.goal_x = static_cast<std::int32_t>(target.x + target.map.width / 2);
    request.goal_y = static_cast<std::int32_t>(target.y + target.map.height / 2);
    request.goal = coast;
    request.long_range = true;
    const ts::SeaPath path = simulation.fleet.planner.plan(sea, request);
    std::size_t cells = 0;
    // The low four bits of a step hold how many cells it covers, so a step of 0x25 adds 5. That is
    // why the line below prints fewer steps than cells on long straight runs.
    for (const std::uint8_t step : path.steps) cells += step & 15;
    std::printf(
        "  way of \"%s\" from (%u, %u) to the coast of island %u: %zu steps over %zu cells, ending at "
        "(%d, %d), %s\n",
        halvkit::core::cp1252_to_utf8(ship->name).c_str(), ship->x, ship->y, target.number, path.steps.size(),
        cells, path.end_x, path.end_y, path.reached ? "reached" : "NOT reached");
    return path.reached;
}

// Indexed by the kind of a production event; the order must follow that enumeration.
const char* const kEventNames[] = {"output grew",   "storage full", "cycle started",
                                   "cycle stopped", "input wanted", "vein exhausted"};

// A game minute of the sample savegame's production buildings, second by
// second, and the build check's answer for a house and a line of road in its
// first city.
bool show_production_and_plans(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                               const char* name) {
    bool missing = false;
    std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "produce", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    ts::World& world = loaded->start;
    std::printf("A game minute of the productions of %s:\n", name);
    std::size_t count = 0;
    std::vector<ts::ProductionEvent> events;
    // The productions are advanced directly, one call for each game second, with no Simulation
    // around them. Nothing carries goods here, so the events show the buildings on their own.
    for (int second = 1; second <= 60; ++second) {
        // The list is emptied before each second, as the call adds to it; otherwise the events of
        // earlier seconds would be printed again.
        events.clear();
        ts::advance_production(world, buildings, &events, &figures);
        for (const ts::ProductionEvent& e : events) {
            const ts::Production& p = world.productions[e.production];
            std::printf("  %2d s  production %u at %u (%u, %u): %s", second, e.production, p.island, p.x, p.y,
                        kEventNames[static_cast<std::size_t>(e.kind)]);
            // Value and ware have a meaning that depends on the kind: an amount and its ware when
            // output grew, the ware alone when an input is wanted.
            if (e.kind == ts::ProductionEvent::Kind::output_grew)
                std::printf(", %u t of ware %u", e.value, e.ware);
            if (e.kind == ts::ProductionEvent::Kind::input_wanted) std::printf(", ware %u", e.ware);
            std::printf("\n");
            ++count;
        }
    }
    std::printf("  %zu events\n", count);

    if (world.cities.empty()) {
        return true;
    }
    const ts::City& city = world.cities.front();
    // Asks the build check for an answer without placing anything, so the second question is put
    // to the same World as the first.
    const auto plan = [&](const char* what, std::vector<ts::BuildItem> items) {
        ts::BuildOrder order;
        order.player = city.owner;
        order.island = city.island;
        order.items = std::move(items);
        const ts::BuildPlan answer = ts::plan_build(world, buildings, order);
        std::printf("Plan of %s in \"%s\": %" PRIu64
                    " of %zu accepted, city %u, costs %u tools, %u wood, "
                    "%" PRId64 " gold\n",
                    what, halvkit::core::cp1252_to_utf8(city.name).c_str(), answer.accepted,
                    answer.items.size(), answer.city, answer.cost.tools / 32, answer.cost.wood / 32,
                    answer.cost.money);
        // The answers stand in the order of the items asked about, so one index serves both lists.
        for (std::size_t i = 0; i < answer.items.size(); ++i) {
            const ts::BuildItem& item = order.items[i];
            std::printf("  %u at (%d, %d): %s\n", item.building, item.x, item.y,
                        ts::refusal_name(answer.items[i].refusal));
        }
    };
    // The sample table's first house and road.
    plan("a house", {ts::BuildItem{22201, 9, 6, 0, 0}});
    std::vector<ts::BuildItem> road;
    // Twelve road pieces side by side in row 2, from x = 1 to x = 12.
    for (std::int32_t x = 1; x <= 12; ++x) road.push_back(ts::BuildItem{20301, x, 2, 0, 0});
    plan("a line of road", road);
    return true;
}

// Indexed by the kind of a construction event, in the order of that enumeration.
const char* const kConstructionNames[] = {"placed",         "removed",           "city founded",
                                          "city dissolved", "territory changed", "city taken over",
                                          "treasure found"};

// Prints the construction events a game kept since `first`.
void print_construction(const ts::Simulation& simulation, std::size_t first) {
    constexpr std::int32_t kGroundKind = 11;
    const auto& events = simulation.construction_events.entries;
    std::size_t ground = 0;
    for (std::size_t i = first; i < events.size(); ++i) {
        const ts::ConstructionEvent& e = events[i];
        // Each building placed also removes the ground under its tiles. Those removals are counted
        // in one closing line, or they would bury the events that matter.
        if (e.kind == ts::ConstructionEvent::Kind::removed && e.type != nullptr &&
            e.type->kind == kGroundKind) {
            ++ground;
            continue;
        }
        std::printf("    %s at (%d, %d), city %u", kConstructionNames[static_cast<std::size_t>(e.kind)], e.x,
                    e.y, e.city);
        // Building and production are printed when the event carries them; a founded city, for
        // one, need not have either.
        if (e.type != nullptr) std::printf(", building %u", e.type->id);
        if (e.production) std::printf(", production %u", *e.production);
        if (e.kind == ts::ConstructionEvent::Kind::treasure_found) std::printf(", %u gold", e.gold);
        std::printf("\n");
    }
    if (ground != 0) std::printf("    and %zu pieces of ground built over\n", ground);
}

// The sample city's owner builds a road and a house as orders to two twins,
// then demolishes the house with half its costs refunded; drags a road line
// and builds it, plans a house and a road piece as blueprints and builds them,
// and moves the distillery two tiles with its stock. Prints the events, the
// bills and whether the twins agree.
bool build_and_demolish(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                        const char* name) {
    bool missing = false;
    const std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "build on", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    const ts::World& start = loaded->start;
    if (start.cities.empty()) {
        return true;
    }
    ts::Rules rules;
    rules.refund = 1;  // half the costs come back
    Running first(start, buildings, figures, rules);
    Running second(start, buildings, figures, rules);
    const ts::City& city = start.cities.front();
    const std::uint8_t owner = city.owner;
    const std::uint16_t island = city.island;
    constexpr std::uint32_t kRoad = 20301;
    constexpr std::uint32_t kHouse = 22201;
    constexpr std::uint32_t kDistillery = 20000u + halvwrite::kSampleDistillery;
    constexpr ts::TilePos kDistilleryAt{7, 4};
    constexpr ts::TilePos kDistilleryTo{9, 4};
    std::printf("Building in \"%s\" by order:\n", halvkit::core::cp1252_to_utf8(city.name).c_str());
    // Once false it stays false: each order adds its comparison with `&&`, so a difference after
    // any of them shows at the end.
    bool agree = true;
    // Gives both twins the order and answers the first twin's result.
    const auto give = [&](const ts::Command& command) {
        // The number of events is taken before the orders run and returned with the result, so
        // that the caller can print just the events this order brought.
        const std::size_t seen = first.simulation->construction_events.entries.size();
        ts::CommandResult result;
        for (Running* game : {&first, &second}) {
            game->simulation->submit(command);
            game->simulation->tick();
            // The queue got this one order before the tick, so its result is looked for at the end
            // of the list.
            result = game->simulation->command_results.entries.back();
        }
        // The hash is also held against `state_hash_anew`, so the test covers both the twins'
        // likeness and the agreement of the two ways of hashing one game. Blueprints are compared
        // on their own.
        agree = agree && first.simulation->state_hash() == second.simulation->state_hash() &&
                first.simulation->state_hash() == first.simulation->state_hash_anew() &&
                first.world->blueprints == second.world->blueprints;
        return std::make_pair(result, seen);
    };
    const auto gold = [&first, owner] { return first.world->players[owner].gold; };

    ts::BuildOrder order;
    order.player = owner;
    order.island = island;
    // Twelve road pieces and one house make 13 items in a single order, which is the total the
    // line below prints.
    for (std::int32_t x = 1; x <= 12; ++x) order.items.push_back(ts::BuildItem{kRoad, x, 2, 0, 0});
    order.items.push_back(ts::BuildItem{kHouse, 9, 6, 0, 0});
    std::int32_t before = gold();
    auto [built, built_from] = give(order);
    // The plan is present when the order got as far as being checked; without it there is no bill
    // to print.
    if (built.plan) {
        std::printf("  a road of 12 pieces and a house: %" PRIu64
                    " of %zu built, %u tools, %u wood and %" PRId64 " gold paid\n",
                    built.plan->accepted, built.plan->items.size(), built.plan->cost.tools / 32,
                    built.plan->cost.wood / 32, built.plan->cost.money);
    }
    print_construction(*first.simulation, built_from);
    std::printf("    gold %d -> %d\n", before, gold());

    before = gold();
    // The rectangle to demolish begins and ends at the house's own tile. This also frees that tile
    // for the blueprint of a second house further down.
    auto [torn, torn_from] = give(ts::DemolishOrder{owner, island, {9, 6}, {9, 6}});
    std::printf("  the house demolished: %" PRIu64 " removed, refund %u tools, %u wood, %" PRId64 " gold\n",
                torn.demolished, torn.refund.tools / 32, torn.refund.wood / 32, torn.refund.money);
    print_construction(*first.simulation, torn_from);
    std::printf("    gold %d -> %d\n", before, gold());

    // A road dragged from the west end of the street round the fields' corner,
    // laid as the build tool lays it: one piece a step, turned the way it goes.
    constexpr ts::TilePos kDragFrom{2, 7};
    constexpr ts::TilePos kDragTo{1, 9};
    // The line is only worked out here; nothing is built until the order made from its steps is
    // given.
    const std::vector<ts::DragStep> line =
        ts::drag_path(*first.world, buildings, island, ts::DragLine::road, kDragFrom, kDragTo, 0);
    std::printf("  a road dragged from (%d, %d) to (%d, %d): %zu steps\n   ", kDragFrom.x, kDragFrom.y,
                kDragTo.x, kDragTo.y, line.size());
    const char* const kHeadings[] = {"+x", "+y", "-x", "-y"};
    ts::BuildOrder dragged;
    dragged.player = owner;
    dragged.island = island;
    // Each piece carries the direction in which the drag passed it, so the order says not to turn
    // the pieces by the roads around them.
    dragged.face_road = false;
    for (const ts::DragStep& step : line) {
        // Masking with 3 keeps the direction within the four headings.
        std::printf(" (%d, %d) %s", step.tile.x, step.tile.y, kHeadings[step.direction & 3]);
        dragged.items.push_back(ts::BuildItem{kRoad, step.tile.x, step.tile.y, step.direction, 0});
    }
    std::printf("\n");
    auto [laid, laid_from] = give(dragged);
    (void)laid_from;
    std::printf("    %" PRIu64 " of %zu pieces built\n", laid.plan ? laid.plan->accepted : 0, line.size());

    // A house and a road piece planned, then built by a blueprint order.
    ts::BlueprintOrder plan;
    plan.player = owner;
    plan.island = island;
    // The house goes where the first one was torn down, so this order depends on the demolition
    // before it.
    plan.items = {ts::BuildItem{kHouse, 9, 6, 0, 0}, ts::BuildItem{kRoad, 10, 6, 0, 0}};
    auto [planned, planned_from] = give(plan);
    (void)planned_from;
    std::printf("  blueprints of a house and a road piece: %s, %zu waiting\n",
                planned.accepted ? "placed" : "refused", first.world->blueprints.size());
    // Starts as a copy to keep player and island. Kind 2 builds the blueprints within a rectangle,
    // here the two tiles (9, 6) to (10, 6), so the list of items is emptied.
    ts::BlueprintOrder build = plan;
    build.kind = 2;
    build.items.clear();
    build.from = {9, 6};
    build.to = {10, 6};
    before = gold();
    auto [raised, raised_from] = give(build);
    std::printf("  the blueprints built: %s, %zu waiting, gold %d -> %d\n", raised.accepted ? "yes" : "no",
                first.world->blueprints.size(), before, gold());
    print_construction(*first.simulation, raised_from);

    // The distillery two tiles east, with what it holds.
    const auto stock = [&first, island](ts::TilePos at) -> const ts::Production* {
        const std::optional<std::uint32_t> index = first.world->production_index(
            island, static_cast<std::uint16_t>(at.x), static_cast<std::uint16_t>(at.y));
        return index ? &first.world->productions[*index] : nullptr;
    };
    const ts::Production* held = stock(kDistilleryAt);
    // The amounts are copied before the move, because `held` may no longer point at the distillery
    // once the order has run.
    const std::uint16_t input = held != nullptr ? held->input1 : 0;
    const std::uint16_t output = held != nullptr ? held->output : 0;
    ts::MoveOrder move;
    move.player = owner;
    move.island = island;
    move.from = kDistilleryAt;
    move.to_x = static_cast<std::uint32_t>(kDistilleryTo.x);
    move.to_y = static_cast<std::uint32_t>(kDistilleryTo.y);
    auto [moved, moved_from] = give(move);
    // Looked up afresh at the new tile; when the move failed there is no production there and the
    // line shows 0.
    const ts::Production* now = stock(kDistilleryTo);
    std::printf(
        "  the distillery (%u) moved from (%d, %d) to (%d, %d): %s; grain %s -> %s, spirits %s -> %s\n",
        kDistillery, kDistilleryAt.x, kDistilleryAt.y, kDistilleryTo.x, kDistilleryTo.y,
        moved.accepted ? "yes" : "no", tons(input).c_str(), tons(now != nullptr ? now->input1 : 0).c_str(),
        tons(output).c_str(), tons(now != nullptr ? now->output : 0).c_str());
    print_construction(*first.simulation, moved_from);

    std::printf("  twins agree: %s (hash %016" PRIx64 ")\n", agree ? "yes" : "NO",
                first.simulation->state_hash());
    // The dragged road, both blueprint orders and the move must have been accepted. The first
    // build and the demolition are only printed.
    return agree && laid.accepted && planned.accepted && raised.accepted && moved.accepted;
}

namespace tr = tavro::render;

// The island of the first human player's first city, else the first island.
std::size_t home_island(const ts::World& world) {
    // The first city in the list with a human owner and a valid island decides. The callers index
    // the islands with the result, so the World needs at least one even when 0 is returned for
    // want of such a city.
    for (const ts::City& city : world.cities) {
        if (city.owner < world.players.size() && world.players[city.owner].kind == ts::PlayerKind::human &&
            city.island < world.islands.size()) {
            return city.island;
        }
    }
    return 0;
}

// The figure table and the map palette that drawing needs; none, with the
// reason on standard error, when either is missing or damaged.
struct DrawingTables {
    ta::FigureTable figures;
    ta::Palette palette;
};

std::optional<DrawingTables> drawing_tables(const ta::GameDirectory& directory) {
    auto figures = ta::FigureTable::load(directory);
    const auto palette_path = directory.resolve("TOOLGFX/STADTFLD.COL");
    // Both are checked in one test, with a common message, before the palette file itself is read.
    if (!figures.ok() || !palette_path) {
        std::fprintf(stderr, "tavrolan-stage: the figure table or the palette is missing\n");
        return std::nullopt;
    }
    auto palette = ta::Palette::load(*palette_path);
    if (!palette.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", palette.error().message.c_str());
        return std::nullopt;
    }
    return DrawingTables{std::move(figures).value(), std::move(palette).value()};
}

// The sample scenario's map, its home island in the middle of a 1280 × 800
// picture, at every zoom and rotation, drawn through SDL's software renderer
// into map-z<zoom>-r<rotation>.png in `folder`.
bool draw_maps(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
               const std::filesystem::path& folder) {
    namespace hc = halvkit::core;
    constexpr int kWidth = 1280;
    constexpr int kHeight = 800;
    std::optional<DrawingTables> tables = drawing_tables(directory);
    if (!tables) return false;
    const ta::FigureTable& figures = tables->figures;
    const ta::Palette& palette = tables->palette;
    const std::optional<ts::World> world = load(directory, buildings, "Szenes/Sample.szs", nullptr);
    if (!world) return false;
    SoftwareCanvas canvas;
    if (!canvas.open(kWidth, kHeight)) return false;
    const tr::BannerTable banners = tr::BannerTable::original(&figures, {});
    const tr::AnimationClock clock(buildings);
    const ts::WorldIsland& home = world->islands[home_island(*world)];
    // The middle in world tiles: the island's corner plus half its size, in whole tiles.
    const tr::TilePos centre{home.x + home.width / 2, home.y + home.height / 2};
    std::printf("The sample scenario's map, drawn by the software renderer at %d x %d:\n", kWidth, kHeight);
    // The command list and scratch space are kept outside the loops, so the twelve pictures can
    // reuse their memory.
    std::vector<tr::DrawCommand> commands;
    tr::DrawListScratch scratch;
    // Each zoom has graphics of its own, so they are prepared and installed once here and then
    // serve all four rotations.
    for (const tr::Zoom zoom : {tr::Zoom::large, tr::Zoom::medium, tr::Zoom::small}) {
        tr::GraphicsOptions options;
        // The page size is taken from what the renderer can hold as one texture; a larger page
        // could not be installed.
        options.page_size = tr::atlas_page_size(tr::renderer_texture_limit(canvas.renderer));
        auto prepared = tr::prepare_world_graphics(directory, palette, zoom, tr::kWorldFigureSheets, options,
                                                   &banners, &figures);
        if (!prepared.ok()) {
            std::fprintf(stderr, "tavrolan-stage: %s\n", prepared.error().message.c_str());
            return false;
        }
        // The counts and the time are read now because `prepared` is moved away in the
        // installation below.
        const std::size_t sprites = prepared.value().graphics.atlas.rects.size();
        const std::size_t pages = prepared.value().graphics.atlas.pages.size();
        const std::uint32_t made = prepared.value().milliseconds;
        auto installed = tr::install_graphics(canvas.renderer, zoom, std::move(prepared).value());
        if (!installed.ok()) {
            std::fprintf(stderr, "tavrolan-stage: %s\n", installed.error().message.c_str());
            return false;
        }
        // The layers refer to these graphics, which belong to `installed`; it has to stay alive
        // until the last rotation is drawn.
        const tr::WorldGraphics& graphics = installed.value().prepared->graphics;
        tr::WorldLayers layers;
        tr::use_graphics(layers, graphics, &figures, &banners);
        std::printf("  %-4s %zu sprites in %zu page(s), prepared in %u ms;", tr::zoom_name(zoom), sprites,
                    pages, made);
        for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
            tr::Camera camera;
            camera.set_world_size(world->width, world->height);
            camera.set_screen(kWidth, kHeight, 1.0);
            camera.view.zoom = zoom;
            camera.view.rotation = rotation;
            camera.center_on(centre);
            const auto start = std::chrono::steady_clock::now();
            draw_world(canvas, installed.value(), *world, buildings, clock, camera, layers, commands,
                       scratch);
            // SDL collects drawing calls and carries them out later. Flushing makes the software
            // renderer do its work inside the measured time.
            SDL_FlushRenderer(canvas.renderer);
            const auto took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::printf(" r%u %.1f ms", rotation, took);
            // Reading the pixels back and writing the file come after the clock was read, so they
            // do not count as drawing time.
            const std::vector<std::uint8_t> pixels = canvas.pixels();
            const auto png = folder / ("map-z" + std::to_string(static_cast<int>(zoom)) + "-r" +
                                       std::to_string(rotation) + ".png");
            auto written = hc::write_png_rgba(png, kWidth, kHeight, pixels);
            if (!written.ok()) {
                // The message starts with a line break because the line of timings above is still
                // open.
                std::fprintf(stderr, "\ntavrolan-stage: %s\n", written.error().message.c_str());
                return false;
            }
        }
        std::printf("\n");
    }
    std::printf("  pictures written to %s/map-z<zoom>-r<rotation>.png\n", hc::path_to_utf8(folder).c_str());
    return true;
}

// Three game minutes of the sample savegame's first city, told at every cities
// step: its residents per class, its owner's gold, its food and cloth, and what
// became of its houses since the last step.
bool show_town_life(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                    const char* name) {
    constexpr std::uint64_t kMinutes = 3;
    // 10000 ms at 50 ms a tick make 200 ticks between two reports.
    constexpr std::uint64_t kStepTicks = 10000 / ts::Simulation::kTickMs;
    constexpr std::uint8_t kCloth = 19;  // the sample's cloth
    bool missing = false;
    std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "live in", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    ts::World& world = loaded->start;
    if (world.cities.empty()) {
        return true;
    }
    ts::Simulation game(world, buildings, figures, ts::Rules{});
    const ts::City& first = world.cities.front();
    // The city is remembered by island and number, not by reference, since it can be dissolved or
    // moved in the list while the game runs.
    const std::uint16_t island = first.island;
    const std::uint8_t number = first.number;
    const char* const kHouseNews[] = {"rose", "fell back", "was left"};
    std::printf("Town life of \"%s\" in %s, at every cities step:\n",
                halvkit::core::cp1252_to_utf8(first.name).c_str(), name);
    std::size_t seen = game.house_events.entries.size();
    // Three minutes are 3600 ticks, so with a report every 200 there are 18 of them.
    for (std::uint64_t tick = 1; tick <= kMinutes * 60000 / ts::Simulation::kTickMs; ++tick) {
        game.tick();
        if (tick % kStepTicks != 0) {
            continue;
        }
        const ts::City* city = world.city(island, number);
        // A town that has died out ends the telling early and is not a failure.
        if (city == nullptr) {
            std::printf("  the city is gone\n");
            return true;
        }
        // Division by 32.0 keeps the fraction of a ton, and a ware past the end of the stock list
        // counts as 0.
        const auto stock = [city](std::uint8_t ware) {
            return ware < city->stock.size() ? city->stock[ware] / 32.0 : 0.0;
        };
        std::printf("  %s  residents", clock_text(game.clock_ms).c_str());
        for (const std::uint32_t residents : city->residents) std::printf(" %u", residents);
        const std::int32_t gold = city->owner < world.players.size() ? world.players[city->owner].gold : 0;
        std::printf("; gold %d; food %.1f t, cloth %.1f t\n", gold, stock(buildings.food_ware),
                    stock(kCloth));
        const auto& events = game.house_events.entries;
        // `seen` carries on from the last report, so a house's change in any of the 200 ticks
        // between is told once, at the next report.
        for (; seen < events.size(); ++seen) {
            const ts::HouseEvent& e = events[seen];
            std::printf("    the house at (%u, %u) %s, class %u\n", e.x, e.y,
                        kHouseNews[static_cast<std::size_t>(e.kind)], e.resident_class);
        }
    }
    return true;
}

// The figures that figuren.cod's MAEHER, TRAEGER, TRAEGER2 and KARREN stand for.
constexpr std::uint16_t kFarmWorkerFigure = 74;
constexpr std::uint16_t kCarrierFigure = 80;
constexpr std::uint16_t kYardCarrierFigure = 81;
constexpr std::uint16_t kCartFigure = 82;

// The sample savegame after 300 ticks, drawn at the large zoom through SDL's
// software renderer into figures.png in `folder`, with its walkers where they
// stand: centred on them, on the home island. True when carts, carriers and
// farm workers are among the figures drawn.
bool draw_figures(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                  const std::filesystem::path& folder) {
    namespace hc = halvkit::core;
    constexpr int kWidth = 1280;
    constexpr int kHeight = 800;
    constexpr int kTicks = 300;
    std::optional<DrawingTables> tables = drawing_tables(directory);
    if (!tables) return false;
    const ta::FigureTable& figures = tables->figures;
    const ta::Palette& palette = tables->palette;
    const std::optional<ts::World> start = load(directory, buildings, "Savegame/game00.gam", nullptr);
    if (!start) return false;
    Running game(*start, buildings, figures);
    // The ticks are run directly instead of through frames, so the picture shows the same tick
    // whatever the speed.
    for (int tick = 0; tick < kTicks; ++tick) game.simulation->tick();
    const ts::World& world = *game.world;
    tr::WalkerFigures walkers;
    // The walkers are placed from the logistics at the game's present clock, with 1.0 as the
    // fraction of the tick, so they stand where the last tick left them.
    walkers.update(game.simulation->logistics, world, buildings, figures,
                   static_cast<std::uint32_t>(game.simulation->clock_ms), 1.0);
    const std::vector<tr::BuildingFigure> building_figures =
        tr::collect_building_figures(world, buildings, figures);

    // Centred on the walkers of the home island.
    const std::uint16_t home = home_island(world);
    double sx = 0, sy = 0;
    std::size_t on_home = 0;
    std::size_t carriers = 0, carts = 0, farm_workers = 0;
    for (const tr::FigureInstance& f : walkers.instances) {
        // Two figures count as carriers. These counts cover the walkers of all islands, while the
        // sums below serve to find the middle of those at home.
        carriers += f.figure == kCarrierFigure || f.figure == kYardCarrierFigure;
        carts += f.figure == kCartFigure;
        farm_workers += f.figure == kFarmWorkerFigure;
        if (f.island != home) continue;
        sx += f.x;
        sy += f.y;
        ++on_home;
    }
    const ts::WorldIsland& island = world.islands[home];
    // The mean of their places, in whole tiles: walkers at x 10, 20 and 34 give 64 / 3 = 21. With
    // nobody out at home the middle of the island is taken, which also avoids a division by zero.
    const tr::TilePos centre =
        on_home != 0 ? tr::TilePos{static_cast<std::uint32_t>(sx / static_cast<double>(on_home)),
                                   static_cast<std::uint32_t>(sy / static_cast<double>(on_home))}
                     : tr::TilePos{island.x + island.width / 2, island.y + island.height / 2};

    SoftwareCanvas canvas;
    if (!canvas.open(kWidth, kHeight)) return false;
    const tr::BannerTable banners = tr::BannerTable::original(&figures, {});
    const tr::AnimationClock clock(buildings);
    const std::optional<tr::InstalledGraphics> installed =
        install_world_graphics(canvas, directory, palette, tr::Zoom::large, banners, figures);
    if (!installed) return false;
    const tr::WorldGraphics& graphics = installed->prepared->graphics;
    tr::WorldLayers layers;
    tr::use_graphics(layers, graphics, &figures, &banners);
    // The layers keep pointers to these lists, so both must stay unchanged until the map is drawn.
    layers.building_figures = &building_figures;
    layers.land_figures = {&walkers.instances};
    tr::Camera camera;
    camera.set_world_size(world.width, world.height);
    camera.set_screen(kWidth, kHeight, 1.0);
    camera.view.zoom = tr::Zoom::large;
    camera.center_on(centre);
    std::vector<tr::DrawCommand> commands;
    tr::DrawListScratch scratch;
    draw_world(canvas, *installed, world, buildings, clock, camera, layers, commands, scratch);
    const std::vector<std::uint8_t> pixels = canvas.pixels();
    const auto png = folder / "figures.png";
    auto written = hc::write_png_rgba(png, kWidth, kHeight, pixels);
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf(
        "The sample game after %d ticks with its figures: %zu carriers, %zu carts and %zu farm workers "
        "of %zu walkers drawn, %zu building figures; written to %s\n",
        kTicks, carriers, carts, farm_workers, walkers.instances.size(), building_figures.size(),
        hc::path_to_utf8(png).c_str());
    // Three kinds must be present somewhere among the walkers; being inside the picture's edges is
    // not tested.
    return carriers != 0 && carts != 0 && farm_workers != 0;
}

}  // namespace

// The sample scenario's ships under way for a game minute: every ship's tile
// each 10 game seconds and every ship event as it comes.
bool sail_ships(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, const char* name) {
    bool missing = false;
    const std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "sail", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    const ts::World& start = loaded->start;
    Running game(start, buildings, figures);
    std::printf("The ships of %s under way:\n", name);
    constexpr std::uint64_t kMinute = 1200;  // ticks
    constexpr std::uint64_t kReport = 200;   // ticks: 10 game seconds
    // The loop runs one round past the last tick, up to and including 1200, so that the places at
    // 60 s are printed too; that round does not tick. Reports come at 0, 10, 20 and so on up to 60
    // s.
    for (std::uint64_t tick = 0; tick <= kMinute; ++tick) {
        if (tick % kReport == 0) {
            std::printf("  %2llu s:", static_cast<unsigned long long>(tick / 20));
            for (const ts::Ship& ship : game.world->ships) {
                std::printf(" %s (%u, %u)", halvkit::core::cp1252_to_utf8(ship.name).c_str(), ship.x, ship.y);
            }
            std::printf("\n");
        }
        // Events are taken before the tick, so the number printed with them is how many ticks had
        // run when they were found.
        for (const ts::ShipEvent& e : game.simulation->take_ship_events()) {
            std::printf("    tick %llu: ship %u of player %u, event %u, island %u, other %u\n",
                        static_cast<unsigned long long>(tick), e.ship, e.player,
                        static_cast<unsigned>(e.kind), e.island, e.other);
        }
        if (tick < kMinute) game.simulation->tick();
    }
    // This is a listing to read; nothing that the ships do makes it fail.
    return true;
}

const char* ware_name(std::uint8_t ware) {
    switch (ware) {
        // Three wares of the sample have a name here; all others share the word "ware".
        case halvwrite::kSampleCloth:
            return "cloth";
        case halvwrite::kSampleTools:
            return "tools";
        case halvwrite::kSampleSpices:
            return "spices";
        default:
            return "ware";
    }
}

// The ship that runs a route and the trade cart that Westhafen asks for,
// sent on a route to the natives' village down the road: 2 t of cloth from
// Westhafen for 2 t of the village's spices. Runs for three game minutes and
// prints every trade of the two (place, ware, amount, coins). False when the
// route traded nothing.
bool trade_on_routes(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                     const char* name) {
    bool missing = false;
    const std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "trade", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    const ts::World& start = loaded->start;
    // The island is sought by its number 2 and turned into its index, which is what cities and
    // orders use. The lookups below are skipped when there is no such island.
    const std::optional<std::uint16_t> island = start.island_index(2);
    const ts::City* westhafen = island ? start.city(*island, halvwrite::kWesthafenCity) : nullptr;
    const ts::City* village = island ? start.city(*island, halvwrite::kVillageCity) : nullptr;
    const auto route_ship = std::find_if(start.ships.begin(), start.ships.end(),
                                         [](const ts::Ship& ship) { return ship.route_active; });
    // Unlike the listings that pass when there is nothing to show, this one fails, for without
    // these three no trade could be seen.
    if (westhafen == nullptr || village == nullptr || route_ship == start.ships.end()) {
        std::printf("No ship on a route, Westhafen and village in %s to trade.\n", name);
        return false;
    }
    // The id is kept because the ship itself sails in the game's copy; `route_ship` still points
    // into the unchanged start.
    const std::uint32_t ship = route_ship->id;
    const std::uint8_t owner = westhafen->owner;
    Running game(start, buildings, figures);
    const ts::WorldIsland& home = start.islands[*island];
    // The sample gives its places within the island; adding the island's corner makes world tiles
    // of them.
    const auto world_x = [&home](std::uint32_t x) { return static_cast<std::uint16_t>(home.x + x); };
    const auto world_y = [&home](std::uint32_t y) { return static_cast<std::uint16_t>(home.y + y); };
    // The request names two places in world tiles: the tile just before the village's Kontor on
    // the road row, and Westhafen's market.
    give(
        *game.simulation, "Westhafen asks for a trade cart",
        ts::CartRequest{owner, *island, westhafen->number, world_x(halvwrite::kVillageKontor.first - 1),
                        world_y(halvwrite::kSampleVillageRoadRow), world_x(halvwrite::kWesthafenMarket.first),
                        world_y(halvwrite::kWesthafenMarket.second), false});
    // The request does not return the cart, so it is found by figure and owner among the ships.
    // The last that fits is taken, and 0 means that none was made.
    std::uint32_t cart = 0;
    for (const ts::Ship& s : game.world->ships) {
        if (s.figure == ts::Ship::kTradeCart && s.owner == owner) cart = s.id;
    }
    if (cart == 0) {
        std::printf("  no cart for Westhafen\n");
        return false;
    }
    const auto stop_at = [&](const ts::City& city) {
        ts::Target t;
        t.kind = ts::Target::kCity;
        t.island = city.island;
        t.city = city.number;
        return t;
    };
    // One route edit for the cart. Operation 0 sets where a stop is, 2 fills one of its slots and
    // 3 starts the route; the values an operation has no use for are passed as zero or an empty
    // target.
    const auto edit = [&](const char* what, std::uint8_t op, std::uint8_t stop, ts::Target target,
                          std::uint8_t slot, std::uint8_t ware, bool unload, std::uint32_t amount) {
        give(*game.simulation, what,
             ts::RouteEdit{owner, cart, op, stop, slot, target, ware, unload, amount, false});
    };
    // 64 / 32 = 2 tons.
    constexpr std::uint32_t kTwoTons = 64;
    // The stop is set before its slots are filled, and the route is started last, when both stops
    // are complete. At each stop one slot takes goods aboard and the other gives away what the
    // other stop loaded, so slot 0 carries cloth and slot 1 spices.
    edit("its first stop: Westhafen", 0, 0, stop_at(*westhafen), 0, 0, false, 0);
    edit("  loads 2 t of cloth", 2, 0, {}, 0, halvwrite::kSampleCloth, false, kTwoTons);
    edit("  unloads 2 t of spices", 2, 0, {}, 1, halvwrite::kSampleSpices, true, kTwoTons);
    edit("its second stop: the village", 0, 1, stop_at(*village), 0, 0, false, 0);
    edit("  unloads 2 t of cloth", 2, 1, {}, 0, halvwrite::kSampleCloth, true, kTwoTons);
    edit("  loads 2 t of spices", 2, 1, {}, 1, halvwrite::kSampleSpices, false, kTwoTons);
    edit("the cart starts its route", 3, 0, {}, 0, 0, false, 0);

    std::printf("The trades of %s's route and of Westhafen's cart over three game minutes:\n",
                halvkit::core::cp1252_to_utf8(route_ship->name).c_str());
    constexpr std::uint64_t kTicks = 3 * 1200;
    std::uint32_t route_trades = 0;
    std::uint32_t cart_trades = 0;
    for (std::uint64_t tick = 0; tick < kTicks; ++tick) {
        game.simulation->tick();
        for (const ts::ShipEvent& e : game.simulation->take_ship_events()) {
            // Events of other ships, and of these two that are not about trade, are passed over.
            if (e.ship != ship && e.ship != cart) continue;
            if (e.kind != ts::ShipEvent::Kind::traded && e.kind != ts::ShipEvent::Kind::trade_refused)
                continue;
            // The event names the city by island and number. A city that has gone since prints as
            // "?".
            const ts::City* place = game.world->city(e.island, e.other);
            const std::string where = place != nullptr ? halvkit::core::cp1252_to_utf8(place->name) : "?";
            const char* who = e.ship == ship ? "ship" : "cart";
            if (e.kind == ts::ShipEvent::Kind::trade_refused) {
                std::printf("  %s  %s at %s: %s refused\n", clock_text(game.simulation->clock_ms).c_str(),
                            who, where.c_str(), ware_name(e.detail));
                continue;
            }
            (e.ship == ship ? route_trades : cart_trades) += 1;
            // A positive value was loaded and a negative one unloaded, in 1/32 t; the sign is
            // dropped for the amount, as the word already tells it.
            std::printf("  %s  %s at %s: %s %s %s, %" PRId64 " coins\n",
                        clock_text(game.simulation->clock_ms).c_str(), who, where.c_str(),
                        e.value > 0 ? "loaded" : "unloaded",
                        tons(static_cast<std::uint64_t>(e.value > 0 ? e.value : -e.value)).c_str(),
                        ware_name(e.detail), e.money);
        }
    }
    std::printf("  %u trades of the route, %u of the cart\n", route_trades, cart_trades);
    // The cart's trades are counted and printed, but the result depends on the ship's route.
    return route_trades > 0;
}

// The player's ship of the sample savegame sails into the water inside the
// second island's rectangle nearest its middle, explores the island and
// reports what it found; every shipyard of the game works meanwhile. The
// arrivals, launches and findings (ship events 0, 9, 18, 19, 20) are printed.
bool explore_island(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                    const char* name) {
    bool missing = false;
    const std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "explore", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    const ts::World& start = loaded->start;
    // Exploring needs a ship and a second island; without them this fails rather than passes.
    if (start.ships.empty() || start.islands.size() < 2) {
        return false;
    }
    Running game(start, buildings, figures);
    ts::Simulation& simulation = *game.simulation;
    const ts::WorldIsland& island = game.world->islands[1];
    const ts::SeaMap& sea = simulation.fleet.sea_map();
    // Signed 64-bit numbers, so that the differences to cells left of or above the middle come out
    // negative and their absolute values are right.
    const std::int64_t mid_x = island.x + island.map.width / 2;
    const std::int64_t mid_y = island.y + island.map.height / 2;
    std::optional<ts::TilePos> bay;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    // Searches the rectangle for the sailable cell with the smallest distance in x plus y. At (3,
    // 4) from the middle that is 7. Of equals the first in row order stays, because the comparison
    // is strict.
    for (std::uint32_t y = island.y; y < island.y + island.map.height; ++y) {
        for (std::uint32_t x = island.x; x < island.x + island.map.width; ++x) {
            if (!sea.inside(x, y) || sea.sailable[sea.index(x, y)] == 0) continue;
            const std::int64_t d = std::llabs(x - mid_x) + std::llabs(y - mid_y);
            if (d < best) {
                best = d;
                bay = ts::TilePos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
            }
        }
    }
    if (!bay) {
        std::printf("No water inside the second island of %s to explore from.\n", name);
        return false;
    }
    const ts::Ship& ship = game.world->ships.front();
    // The id is kept for the loop below; the reference `ship` serves up to the first order, before
    // any tick has run.
    const std::uint32_t id = ship.id;
    std::printf("Exploring in %s: ship %u sails into the bay at (%d, %d) of island %u, %zu shipyard(s):\n",
                name, id, bay->x, bay->y, static_cast<unsigned>(island.number),
                game.world->cost_buildings.size());
    ts::ShipOrder go;
    go.player = ship.owner;
    go.ship = id;
    go.target.kind = ts::Target::kPoint;
    go.target.x = static_cast<std::uint32_t>(bay->x);
    go.target.y = static_cast<std::uint32_t>(bay->y);
    give(simulation, "ship order into the bay", go);
    // 20 ticks * 60 s * 4 = 4800 ticks.
    constexpr std::uint64_t kTicks = 20 * 60 * 4;  // four game minutes
    bool ordered = false;
    bool ended = false;
    for (std::uint64_t tick = 0; tick < kTicks && !ended; ++tick) {
        // The ship is looked up again in each round, since a tick may change the list or remove
        // the ship.
        const ts::Ship* now = simulation.world.ship(id);
        // The ship has lost its target once it has arrived, and that is the time to give the
        // explore order. `ordered` makes sure that it is given once, as the state could read 0
        // again after the exploring.
        if (!ordered && now != nullptr && simulation.fleet.explore_state(*now, now->owner) == 0 &&
            now->target.kind == ts::Target::kNothing) {
            // `give` runs a tick of its own, so this round of the loop runs two.
            give(simulation, "explore order", ts::ExploreOrder{now->owner, id});
            ordered = true;
        }
        for (const ts::ShipEvent& e : simulation.take_ship_events()) {
            const auto kind = static_cast<unsigned>(e.kind);
            if (kind != 0 && kind != 9 && (kind < 18 || kind > 20)) continue;
            std::printf("  %s: ship %u of player %u, event %u, island %u, detail %u at (%u, %u)\n",
                        clock_text(simulation.clock_ms).c_str(), e.ship, e.player, kind, e.island, e.detail,
                        e.x, e.y);
            // The end of another ship's exploring is printed too, but does not end the loop.
            ended = ended || (e.ship == id && e.kind == ts::ShipEvent::Kind::exploring_ended);
        }
        simulation.tick();
    }
    if (!ended) std::printf("  the exploring did not end within four game minutes\n");
    return ended;
}

// The skirmish scenario for 600 ticks (30 game seconds) on twins: the
// shots, hits, kills per player and buildings lost, the most ways planned in
// one tick and whether the twins agree after every tick.
bool show_skirmish(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, const char* name) {
    bool missing = false;
    const std::optional<GameToRun> game = game_to_run(directory, buildings, name, "fight", missing);
    if (!game) {
        return missing;
    }
    const ts::World& start = game->start;
    Running first(start, buildings, game->figures);
    Running second(start, buildings, game->figures);
    constexpr std::uint64_t kTicks = 600;
    std::uint64_t shots = 0;
    std::uint64_t hits = 0;
    std::uint64_t buildings_lost = 0;
    // One counter for each player of the start, so a player's number is its index.
    std::vector<std::uint64_t> kills(start.players.size(), 0);
    std::uint32_t most_plans = 0;
    bool agree = true;
    using Kind = ts::MilitaryEvent::Kind;
    for (std::uint64_t tick = 0; tick < kTicks; ++tick) {
        // The position before the tick marks where its new events begin. It counts from the first
        // event ever, so it stays right when the buffer drops old ones.
        const std::uint64_t from = first.simulation->military_events.next_position();
        first.simulation->tick();
        second.simulation->tick();
        // Comparing after each tick, and not just at the end, also catches twins that part and
        // come together again.
        agree = agree && first.simulation->state_hash() == second.simulation->state_hash();
        most_plans = std::max(most_plans, first.simulation->military.plans_this_tick());
        const auto& events = first.simulation->military_events;
        // Starts at whichever is later, the tick's first event or the oldest one still kept, so an
        // event already dropped is not read.
        for (std::uint64_t at = std::max(from, events.dropped); at < events.next_position(); ++at) {
            const ts::MilitaryEvent& e = events.entries[at - events.dropped];
            shots += e.kind == Kind::fired;
            hits += e.kind == Kind::shot_landed;
            // A building shot down and a building taken over both count as lost.
            buildings_lost += e.kind == Kind::building_destroyed || e.kind == Kind::building_taken;
            // The actor may be no player at all, so its number is tested before it is used as an
            // index.
            if (e.kind == Kind::soldier_killed && e.actor_player < kills.size()) {
                ++kills[e.actor_player];
            }
        }
    }
    std::printf("The skirmish of %s, %" PRIu64 " ticks on twins:\n", name, kTicks);
    std::printf("  shots %" PRIu64 ", hits %" PRIu64 ", buildings lost %" PRIu64
                ", most plans in a tick %u\n",
                shots, hits, buildings_lost, most_plans);
    for (std::size_t p = 0; p < start.players.size(); ++p) {
        std::printf(
            "  %-10s killed %" PRIu64 ", soldiers left %zu\n",
            player_name(*first.world, static_cast<std::uint8_t>(p)).c_str(), kills[p],
            static_cast<std::size_t>(std::count_if(first.world->soldiers.begin(), first.world->soldiers.end(),
                                                   [p](const ts::Soldier& s) { return s.owner == p; })));
    }
    std::printf("  twins agree: %s\n", agree ? "yes" : "NO");
    return agree;
}

// Every player's score sheet with its mission's goals met, then twins of a
// copy of the sample scenario whose Halvstad has grown to 200 settlers: the
// mission is accomplished at the first players' check.
bool check_players(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, const char* name) {
    bool missing = false;
    const std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "check", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    const ts::World& start = loaded->start;
    std::printf("Players' check:\n");
    for (std::size_t p = 0; p < start.players.size(); ++p) {
        const auto player = static_cast<std::uint8_t>(p);
        // Scores and goals are worked out from the untouched start, without a Simulation; the
        // mission's result is a set of bits and is printed in hexadecimal.
        const ts::ScoreSheet s = ts::score_sheet(start, buildings, player);
        const std::uint64_t mission = ts::check_mission(start, buildings, figures, player);
        std::printf("  %s: gold %" PRId64 ", cities %" PRIu64 ", classes %" PRId64 ", land %" PRId64
                    ", monuments %" PRIu64 ", victories %" PRIu64 ", battles %" PRId64 ", at sea %" PRId64
                    ", bonus %" PRId64 "; total %" PRId64 "; mission bits %08" PRIx64 "\n",
                    player_name(start, player).c_str(), s.gold_points, s.city_points, s.class_points,
                    s.land_points, s.monument_points, s.victory_points, s.battle_points, s.naval_points,
                    s.bonus_points, s.total, mission);
    }
    // Halvstad is changed in a copy, so the score sheets above describe the scenario as it is.
    ts::World grown = start;
    ts::City* halvstad = nullptr;
    for (ts::City& city : grown.cities) {
        if (city.name == "Halvstad") halvstad = &city;
    }
    if (halvstad == nullptr) {
        std::printf("  no Halvstad in %s\n", name);
        return false;
    }
    // The residents are counted by class and the list can be empty. It gets its first place before
    // class 0 is set to 200.
    if (halvstad->residents.empty()) halvstad->residents.resize(1);
    halvstad->residents[0] = 200;
    Running first(grown, buildings, figures);
    Running second(grown, buildings, figures);
    std::printf("  Halvstad with 200 settlers (game time from the start):\n");
    // The scenario's clock need not be at zero, so the times printed are counted from here.
    const std::uint64_t begun = first.simulation->clock_ms;
    for (std::uint64_t tick = 0; tick < 200; ++tick) {
        // The game events are kept from tick to tick; the size before the tick is where this
        // tick's own events begin.
        const std::size_t seen = first.simulation->game_events.entries.size();
        first.simulation->tick();
        second.simulation->tick();
        const auto& events = first.simulation->game_events.entries;
        for (std::size_t i = seen; i < events.size(); ++i) {
            const ts::GameEvent& e = events[i];
            // The kinds are tested one by one, and what is none of the first three prints as
            // "arch".
            const char* kind = e.kind == ts::GameEvent::Kind::won         ? "won"
                               : e.kind == ts::GameEvent::Kind::game_over ? "game_over"
                               : e.kind == ts::GameEvent::Kind::defeated  ? "defeated"
                                                                          : "arch";
            std::printf("    %s: %s, %s, message %u\n",
                        clock_text(first.simulation->clock_ms - begun).c_str(), kind,
                        player_name(*first.world, e.player).c_str(), e.message);
        }
    }
    const bool agree = first.simulation->state_hash() == second.simulation->state_hash() &&
                       first.world->players == second.world->players &&
                       first.world->outcome == second.world->outcome;
    std::printf("  twins agree: %s\n", agree ? "yes" : "NO");
    // Equal twins are not enough: the first game must have an outcome, which shows that the
    // mission was found to be met within the 200 ticks.
    return agree && first.world->outcome.has_value();
}

// The town of a city reference of a ship event, or "?".
std::string town_of(const ts::World& world, std::uint16_t island, std::uint8_t number) {
    const ts::City* city = world.city(island, number);
    return city != nullptr ? halvkit::core::cp1252_to_utf8(city->name) : std::string("?");
}

// Ten game minutes of the sample savegame: the free traders' arrivals, trades
// and departures; each pirate ship's appearance and arming, then the person's
// second ship raises the white flag and the first armed pirate ship is put
// beside it to plunder it; and the warriors each native village sends out.
// Fails when no free trader traded; pirates that never come or plunder
// nothing are reported, not failed: they depend on the game's numbers.
bool show_parties(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, const char* name) {
    bool missing = false;
    const std::optional<GameToRun> loaded = game_to_run(directory, buildings, name, "raid", missing);
    if (!loaded) {
        return missing;
    }
    const ta::FigureTable& figures = loaded->figures;
    const ts::World& start = loaded->start;
    Running game(start, buildings, figures);
    ts::World& world = *game.world;
    ts::Simulation& simulation = *game.simulation;
    std::printf("Free traders, pirates and native warriors of %s over ten game minutes:\n", name);
    const std::uint8_t pirates = simulation.fleet.pirates();
    const auto is_native = [&](std::uint8_t owner) {
        return world.acts_as(owner, ts::FactionBehaviour::natives);
    };
    std::size_t villages = 0;
    for (const ts::City& city : world.cities) villages += is_native(city.owner) ? 1 : 0;
    if (villages == 0) std::printf("  no native village in this game\n");
    // Pirate ships that have appeared but have not yet been seen with cannons. Each leaves the
    // list when it is found armed, so its arming is told once.
    std::vector<std::uint32_t> unarmed;
    std::vector<std::uint32_t> warriors_seen;
    // Soldiers present at the start go into the list at once, so only later ones are told as sent
    // out.
    for (const ts::Soldier& soldier : world.soldiers) warriors_seen.push_back(soldier.id);
    // The person's second ship, not a cart.
    const ts::Ship* second = nullptr;
    // The first ship in the list is left alone, and of the others the first that belongs to player
    // 0 and is not a cart is taken. Its id is kept, since the list can change while the game runs.
    for (const ts::Ship& ship : world.ships) {
        if (second == nullptr && ship.owner == 0 && ship.id != world.ships.front().id &&
            ship.figure != ts::Ship::kTradeCart) {
            second = &ship;
        }
    }
    const std::uint32_t victim = second != nullptr ? second->id : 0;
    bool flagged = false;
    bool plundered = false;
    std::vector<std::uint32_t> traders;
    std::size_t trades = 0;
    constexpr std::uint64_t kTenMinutes = 12'000;  // ticks
    for (std::uint64_t tick = 0; tick < kTenMinutes; ++tick) {
        // The tick comes before the events are taken, so the time printed is the one at its end.
        simulation.tick();
        const std::string when = clock_text(world.time_ms);
        for (const ts::ShipEvent& e : simulation.take_ship_events()) {
            if (e.kind == ts::ShipEvent::Kind::trader_arrived) {
                const ts::Ship* ship = world.ship(e.ship);
                std::printf("  %s: free trader %u comes in at (%u, %u)\n", when.c_str(), e.ship,
                            ship != nullptr ? ship->x : 0, ship != nullptr ? ship->y : 0);
                // Remembered by id, so that the trades of free traders can be told from those of
                // ships on a route, and so that their leaving can be noticed.
                traders.push_back(e.ship);
            } else if (e.kind == ts::ShipEvent::Kind::traded &&
                       std::find(traders.begin(), traders.end(), e.ship) != traders.end()) {
                // A positive value is cargo the trader took aboard. For a sale both value and
                // money are negated: a value of -96 prints as "sells 3 t".
                const bool bought = e.value > 0;
                const std::int64_t tons = (bought ? e.value : -e.value) / 32;
                const std::int64_t coins = bought ? e.money : -e.money;
                std::printf("  %s: free trader %u %s %" PRId64 " t of %s %s %s for %" PRId64 " coins\n",
                            when.c_str(), e.ship, bought ? "buys" : "sells", tons, ware_name(e.detail),
                            bought ? "from" : "to", town_of(world, e.island, e.other).c_str(), coins);
                ++trades;
            } else if (e.kind == ts::ShipEvent::Kind::pirate_appeared) {
                const ts::Ship* ship = world.ship(e.ship);
                std::printf("  %s: pirate ship %u appears at (%u, %u)\n", when.c_str(), e.ship,
                            ship != nullptr ? ship->x : 0, ship != nullptr ? ship->y : 0);
                unarmed.push_back(e.ship);
            } else if (e.kind == ts::ShipEvent::Kind::plundered) {
                std::printf("  %s: ship %u of player %u plundered, %s\n", when.c_str(), e.ship, e.player,
                            e.detail != 0 ? "its valuable wares go to the nest" : "nothing worth taking");
                plundered = true;
            }
        }
        // `erase` gives back the iterator after the one removed, so the loop steps on only when it
        // keeps an entry.
        for (auto it = unarmed.begin(); it != unarmed.end();) {
            const ts::Ship* ship = world.ship(*it);
            if (ship != nullptr && ship->cannons != 0) {
                std::printf("  %s: pirate ship %u armed with %u cannons\n", when.c_str(), *it, ship->cannons);
                // The first armed pirate ship is put beside the person's second
                // ship, which shows the white flag.
                ts::Ship* target = world.ship(victim);
                // Done for the first armed pirate ship alone, and only while the victim still
                // exists.
                if (!flagged && target != nullptr) {
                    ts::ShipCommand flag;
                    flag.player = 0;
                    flag.ship = victim;
                    flag.kind = 7;
                    flag.white_flag = true;
                    // The flag is raised by an order and so takes effect in the next tick, while
                    // the pirate ship is moved at once, by writing into the World.
                    simulation.submit(flag);
                    ts::Ship& pirate = *world.ship(*it);
                    const std::int32_t x = target->x + 1;
                    const std::int32_t y = target->y;
                    const ts::SeaMap& sea = simulation.fleet.sea_map();
                    // The pirate ship is moved just one tile to the east, and only onto water; on
                    // land it would be where no ship can be.
                    if (sea.inside(x, y) && sea.sailable[sea.index(x, y)] != 0) {
                        pirate.x = static_cast<std::uint16_t>(x);
                        pirate.y = static_cast<std::uint16_t>(y);
                        // Fine positions count 4096 to a tile, and 2048 is half of one, so the
                        // ship stands in the middle: tile 10 gives 10 * 4096 + 2048 = 43008. Tile
                        // and fine position have to be set together, since both say where the ship
                        // is.
                        pirate.fine_x = x * 4096 + 2048;
                        pirate.fine_y = y * 4096 + 2048;
                        // The old way starts from the place the ship has left. It is dropped, with
                        // its step counter, so that the ship does not go on along it from its new
                        // tile.
                        pirate.steps.clear();
                        pirate.step_index = 0;
                        pirate.activity = 0;
                        std::printf("  %s: ship %u shows the white flag; pirate ship %u put beside it\n",
                                    when.c_str(), victim, *it);
                    }
                    // Set even when there was no water beside the victim, so the attempt is made
                    // once and not repeated for later pirate ships.
                    flagged = true;
                }
                it = unarmed.erase(it);
            } else {
                ++it;
            }
        }
        // A free trader leaves by sailing off the map: it is gone from the list.
        for (auto it = traders.begin(); it != traders.end();) {
            const ts::Ship* ship = world.ship(*it);
            // A ship that was sunk counts as gone too, although it may still be listed for a
            // while.
            if (ship == nullptr || ship->sunk) {
                std::printf("  %s: free trader %u leaves the map\n", when.c_str(), *it);
                it = traders.erase(it);
            } else {
                ++it;
            }
        }
        for (const ts::Soldier& soldier : world.soldiers) {
            // Each native soldier not met before is added to the list and told once; the search
            // goes by id, as soldiers come and go in the World's list.
            if (!is_native(soldier.owner) ||
                std::find(warriors_seen.begin(), warriors_seen.end(), soldier.id) != warriors_seen.end()) {
                continue;
            }
            warriors_seen.push_back(soldier.id);
            std::printf("  %s: a warrior of %s goes to (%u, %u)\n", when.c_str(),
                        player_name(world, soldier.owner).c_str(), soldier.home.x, soldier.home.y);
        }
    }
    std::size_t pirate_ships = 0;
    // Sunk ships may still be in the list and are left out of the count.
    for (const ts::Ship& ship : world.ships) pirate_ships += ship.owner == pirates && !ship.sunk ? 1 : 0;
    std::printf("  after ten minutes: %zu free trader(s) sailing, %zu trade(s); %zu pirate ship(s); %s\n",
                traders.size(), trades, pirate_ships,
                plundered ? "a ship was plundered" : "nothing plundered");
    if (trades == 0) std::printf("  no free trader traded\n");
    return trades != 0;
}

int main(int argc, char** argv) {
    // The installation is required; the atlas page and the text sample are optional and come in
    // that order.
    if (argc < 2 || argc > 4) {
        return fail("usage: tavrolan-stage INSTALLATION [ATLAS-PAGE.png [TEXT-SAMPLE.png]]");
    }
    auto directory = ta::GameDirectory::open(argv[1]);
    if (!directory.ok()) {
        return fail(directory.error().message);
    }
    auto buildings = ta::BuildingTable::load(directory.value());
    if (!buildings.ok()) {
        return fail(buildings.error().message);
    }
    // From here on each step puts its result into a variable of its own, and the results are
    // brought together at the very end. A failing step therefore does not keep the later ones from
    // printing what they have to say.
    std::printf("Tavrolan: no game screen yet; the sample installation's games as Worlds:\n");
    const bool scenario = show(directory.value(), buildings.value(), "scenario", "Szenes/Sample.szs");
    const bool savegames = show_slots(directory.value(), buildings.value());
    const bool ran = run(directory.value(), buildings.value(), "Savegame/game00.gam");
    const bool ordered = give_orders(directory.value(), buildings.value(), "Savegame/game00.gam");
    const bool dealt = trade_and_deal(directory.value(), buildings.value(), "Savegame/game00.gam");
    const bool diplomacy = show_diplomacy(directory.value(), buildings.value(), "Savegame/game00.gam");
    const bool troubled = show_trouble(directory.value(), buildings.value(), halvwrite::kTroubleScenarioPath);
    const bool planned =
        show_production_and_plans(directory.value(), buildings.value(), "Savegame/game00.gam");
    const bool built = build_and_demolish(directory.value(), buildings.value(), "Savegame/game00.gam");
    const bool lived = show_town_life(directory.value(), buildings.value(), "Savegame/game00.gam");
    // These two are joined by `&&`, so the ships are not sent sailing when the sea map's way was
    // not found.
    const bool sailed = show_sea(directory.value(), buildings.value(), "Savegame/game00.gam") &&
                        sail_ships(directory.value(), buildings.value(), "Szenes/Sample.szs");
    const bool explored = explore_island(directory.value(), buildings.value(), "Savegame/game00.gam");
    const bool traded = trade_on_routes(directory.value(), buildings.value(), "Szenes/Sample.szs");
    const bool fought = show_skirmish(directory.value(), buildings.value(), "Szenes/Skirmish.szs");
    const bool checked = check_players(directory.value(), buildings.value(), "Szenes/Sample.szs");
    const bool parties = show_parties(directory.value(), buildings.value(), "Savegame/game00.gam");
    // Without a second argument the path is empty. The drawing steps test for that and count as
    // passed, so a run for the text alone can still succeed.
    const std::filesystem::path page = argc >= 3 ? std::filesystem::path(argv[2]) : "";
    const bool packed = pack_gfx(directory.value(), page);
    // The pictures go into the folder of the atlas page; a bare file name gives an empty folder
    // and thus the current one. The first picture that fails keeps the others in this chain from
    // being drawn.
    const bool drawn =
        page.empty() || (draw_maps(directory.value(), buildings.value(), page.parent_path()) &&
                         draw_figures(directory.value(), buildings.value(), page.parent_path()) &&
                         draw_interface(directory.value(), page.parent_path()) &&
                         draw_hud_overlays(directory.value(), page.parent_path()) &&
                         draw_build_page_sample(directory.value(), page.parent_path()) &&
                         draw_options_pages(directory.value(), page.parent_path()) &&
                         draw_settings_page(directory.value(), buildings.value(), page.parent_path()) &&
                         draw_mods_page(directory.value(), page.parent_path()) &&
                         draw_multiplayer_browse(directory.value(), page.parent_path()) &&
                         draw_lobby_pages(directory.value(), page.parent_path()));
    // Stays true when no text sample was asked for.
    bool text = true;
    if (argc == 4) {
        auto written = write_text_sample(directory.value(), argv[3]);
        text = written.ok();
        if (text) {
            std::printf("Text sample (the installation's fonts in the 16 text colours): %s\n", argv[3]);
        } else {
            std::fprintf(stderr, "tavrolan-stage: text sample: %s\n", written.error().message.c_str());
        }
    }
    const bool setup_and_keys = show_setup_and_keys();
    bool skirmish_missing = false;
    // Loaded once and used twice, for the land forces here and for the ambient life further down.
    const std::optional<GameToRun> armed =
        game_to_run(directory.value(), buildings.value(), "Szenes/Skirmish.szs", "command the land forces",
                    skirmish_missing);
    // No skirmish in the installation counts as passed, one that cannot be read as failed:
    // `skirmish_missing` is true in the first case alone.
    const bool commanded =
        armed ? show_land_forces(armed->start, buildings.value(), armed->figures) : skirmish_missing;
    bool sample_missing = false;
    // One loaded sample serves the logistics, the land orders and the colony; each gets it as a
    // constant World.
    const std::optional<GameToRun> shipping =
        game_to_run(directory.value(), buildings.value(), "Szenes/Sample.szs",
                    "show the computers' logistics", sample_missing);
    const bool supplied =
        shipping ? show_logistics(shipping->start, buildings.value(), shipping->figures) : sample_missing;
    const bool led =
        shipping ? show_land_orders(shipping->start, buildings.value(), shipping->figures) : sample_missing;
    std::vector<std::string> rival_warnings;
    // Tried only when the sample itself was read, since the colony needs both. The warnings are
    // collected but not printed.
    const std::optional<ts::World> rival =
        shipping ? load(directory.value(), buildings.value(), halvwrite::kRivalScenarioPath, &rival_warnings)
                 : std::nullopt;
    // When the sample was read but the rival scenario was not, `sample_missing` is false and the
    // step fails; when there is no sample at all it passes.
    const bool colonised =
        shipping && rival && !rival->islands.empty()
            ? show_colony(shipping->start, rival->islands.front(), buildings.value(), shipping->figures)
            : sample_missing;
    // The figure table and palette are shared by the drawing steps below, each of which fails by
    // itself when they could not be loaded.
    const std::optional<DrawingTables> tables =
        page.empty() ? std::nullopt : drawing_tables(directory.value());
    // With a page asked for, this needs the skirmish, so here, unlike for the land forces, an
    // installation without it fails.
    const bool alive = page.empty() || (tables && armed &&
                                        draw_life(directory.value(), buildings.value(), tables->figures,
                                                  tables->palette, armed->start, page.parent_path()));
    std::vector<std::string> warnings;
    // Read once more for the steps below, which fail without it, whereas a missing sample was let
    // pass above.
    const std::optional<ts::World> sample =
        load(directory.value(), buildings.value(), "Szenes/Sample.szs", &warnings);
    const bool edited = sample && show_island_editing(*sample, buildings.value());
    const bool town_plan = sample && show_package_town_plan(*sample, buildings.value());
    const bool town_kept = show_town_upkeep();
    const bool town_economy = show_town_economy();
    // The tutorial's scenario is read only when pictures are wanted, as nothing but the mission
    // strip uses it.
    const std::optional<ts::World> settling =
        page.empty()
            ? std::nullopt
            : load(directory.value(), buildings.value(), halvwrite::kTutorialScenarioPath, &warnings);
    const bool strip = page.empty() || (sample && settling &&
                                        draw_tutorial_samples(directory.value(), buildings.value(), *sample,
                                                              *settling, page.parent_path()));
    const bool chatted =
        page.empty() || (sample && tables &&
                         draw_chat_samples(directory.value(), buildings.value(), tables->figures,
                                           tables->palette, *sample, page.parent_path()));
    const bool shaped =
        page.empty() || (tables && draw_island_shapes(directory.value(), buildings.value(), tables->figures,
                                                      tables->palette, page.parent_path()));
    const bool generated =
        page.empty() || (tables && draw_generated_world(directory.value(), buildings.value(), tables->figures,
                                                        tables->palette, page.parent_path()));
    // The multiplayer menu's create page, once per kind.
    if (!page.empty() && !draw_multiplayer_create_pages(directory.value(), page.parent_path())) return 1;
    // The exit code is 0 when each step succeeded or had nothing to do, and 1 otherwise; which one
    // failed can be told from the lines it printed.
    return scenario && savegames && ran && ordered && dealt && diplomacy && troubled && planned && built &&
                   lived && sailed && explored && traded && fought && checked && parties && packed && drawn &&
                   text && setup_and_keys && edited && town_plan && town_kept && town_economy && commanded &&
                   supplied && led && colonised && alive && strip && chatted && shaped && generated
               ? 0
               : 1;
}
