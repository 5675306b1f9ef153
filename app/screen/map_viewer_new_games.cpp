#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>

#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "app/windows/display_names.h"
#include "assets/package_scenarios.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "sim/generation/new_players.h"
#include "sim/generation/world_preview.h"
#include "sim/outcome/mission.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// The largest own world the generation makes.
constexpr std::uint8_t kMostOwnWorldPlayers = 12;

// --- package scenarios ---------------------------------------------------------------

// The scenario's own package in the world's list takes the installed
// package's version and hash, so the game records what it is played with.
void refresh_own_package(sim::World& world, const assets::PackageScenario& scenario,
                         std::span<const assets::ModPackage> installed) {
    if (!world.packages) return;
    const auto found = std::find_if(installed.begin(), installed.end(),
                                    [&](const assets::ModPackage& p) { return p.id == scenario.package; });
    if (found == installed.end()) return;
    std::vector<assets::ContentPackage> listed = *world.packages;
    for (assets::ContentPackage& entry : listed) {
        if (entry.id != scenario.package) continue;
        entry.id = found->id;
        entry.version = found->version;
        entry.hash = found->hash;
    }
    world.packages = std::move(listed);
}

// The carry file a part leaves; none when it is missing or no carry record.
std::optional<assets::CampaignCarry> read_carry(const fs::path& file) {
    const auto bytes = hc::read_file(file);
    if (!bytes.ok()) return std::nullopt;
    return assets::read_campaign_carry(bytes.value());
}

// The carried gold in the range a player's gold has.
std::int32_t carried_gold(std::int64_t money) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(money, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The world becomes the part of the campaign; from the second part on it
// takes what the part before left: the scripts' bytes and, where the
// campaign carries money, the gold of every human player.
void take_campaign_part(sim::World& world, const assets::PackageCampaign& campaign, std::uint8_t part,
                        const fs::path& folder) {
    world.campaign_part = sim::World::CampaignPart{campaign.id, part, {}};
    if (part == 0) return;
    const auto carry = read_carry(folder / assets::campaign_carry_file(campaign.id, part - 1u));
    if (!carry) return;
    world.campaign_part->carried_bytes = carry->campaign_state;
    if (!campaign.carry_money) return;
    for (sim::Player& player : world.players) {
        if (player.kind == sim::PlayerKind::human) player.gold = carried_gold(carry->money);
    }
}

// --- endless games -------------------------------------------------------------------

// A fresh 64-bit seed from two draws.
hc::Result<std::uint64_t> drawn_seed(const RandomDraw32& draw) {
    HALVKIT_TRY(const std::uint32_t high, draw());
    HALVKIT_TRY(const std::uint32_t low, draw());
    return std::uint64_t{high} << 32 | low;
}

// The game's id from the local time and a further draw; none when the time
// cannot be read.
hc::Result<std::optional<std::uint32_t>> drawn_game_id(const RandomDraw32& draw) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        return std::optional<std::uint32_t>{};
    }
    HALVKIT_TRY(const std::uint32_t random, draw());
    return std::optional<std::uint32_t>{sim::new_game_id(
        static_cast<std::uint32_t>(local.tm_year + 1900), static_cast<std::uint32_t>(local.tm_mon + 1),
        static_cast<std::uint32_t>(local.tm_mday), static_cast<std::uint32_t>(local.tm_hour),
        static_cast<std::uint32_t>(local.tm_min), random)};
}

// A banner beyond Halvoria's four goes to the first human after the world
// exists; a computer player that had it is named after its new colour.
void give_high_banner(sim::World& world, std::uint16_t banner, const std::vector<std::string>& playcol) {
    const auto previous = sim::take_banner(world, sim::first_human_player(world), banner);
    if (!previous || world.players[*previous].kind != sim::PlayerKind::computer) return;
    sim::Player& seat = world.players[*previous];
    seat.name = colour_player_name(seat.colour, playcol);
}

}  // namespace

hc::Result<std::uint32_t> system_random_draw() {
    std::ifstream device("/dev/urandom", std::ios::binary);
    std::uint8_t bytes[4] = {};
    if (!device || !device.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        return hc::Error{hc::ErrorKind::platform, "the random device /dev/urandom cannot be read"};
    }
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void endless_world(sim::NewGameOptions& options, const sim::WorldStart& start, const EndlessSetup& setup,
                   std::uint64_t seed) {
    options.start = start;
    options.start.seed = seed;
    options.variant = static_cast<std::uint8_t>(seed % 3);
    options.start.resources = setup.rules.resources;
    options.start.climate_crops = setup.rules.climate_crops;
    options.start.big_ore_veins = setup.rules.big_ore_veins;
    if (setup.own_world == 0) return;
    sim::WorldSettings own = setup.world_settings();
    own.players = std::min(own.players, kMostOwnWorldPlayers);
    options.own_world = std::move(own);
}

fs::path MapViewer::campaign_folder() const {
    return data_folder() / "campaigns";
}

hc::Result<hc::Ok> MapViewer::start_package_scenario(const std::string& scenario, const sim::Rules* rules,
                                                     const std::string& campaign, std::uint8_t part) {
    const auto found = assets::find_scenario(package_scenarios, scenario);
    if (!found) return hc::Error{hc::ErrorKind::not_found, "no scenario " + scenario};
    if (net_session)
        return hc::Error{hc::ErrorKind::unsupported, "no other game while a multiplayer game runs"};
    std::size_t warnings = 0;
    HALVKIT_TRY(sim::World world, read_world(found->map, &warnings));
    refresh_own_package(world, *found, active_packages);
    std::vector<std::string> notes;
    sim::apply_package_scenario(world, *found, ui::current_language(), &notes);
    world.package_scenario = found->id;
    if (const auto played = assets::find_campaign(package_campaigns, campaign)) {
        take_campaign_part(world, *played, part, campaign_folder());
    }
    // The scenario's scripts start afresh, whatever states the map kept.
    world.scripts.clear();
    for (const std::string& note : notes) std::fprintf(stderr, "warning: %s\n", note.c_str());
    HALVKIT_TRY(std::ignore, replace_world(std::move(world), found->map, rules));
    report_load_problems(warnings + notes.size());
    return hc::Ok{};
}

hc::Result<hc::Ok> MapViewer::start_endless(std::uint8_t endless_kind, std::uint16_t banner,
                                            const std::string& name, const EndlessSetup& setup) {
    HALVKIT_TRY(std::ignore, end_finished_session());
    HALVKIT_TRY(const assets::TextTable texts, assets::TextTable::load(directory));
    sim::NewGameOptions game;
    game.level = std::min<std::uint8_t>(endless_kind, 3);
    game.colour = banner < 4 ? static_cast<std::uint8_t>(banner) : 0;
    game.player_name = name;
    std::uint64_t seed = setup.world_seed;
    // A seed named on the command line stands for the one the menu would
    // draw, so that a scripted start from the menu makes the same world.
    if (seed == 0 && options.seed_named) seed = options.world_start.seed;
    if (seed == 0) {
        HALVKIT_TRY(seed, drawn_seed(random_draw));
    }
    endless_world(game, options.world_start, setup, seed);
    HALVKIT_TRY(const std::optional<std::uint32_t> id, drawn_game_id(random_draw));
    if (id) game.game_id = *id;

    std::vector<std::string> notes;
    HALVKIT_TRY(sim::World world, sim::start_new_game(directory, buildings, texts, game, &notes));
    give_mod_content(world);
    log_world_notes(notes);
    if (banner >= 4) give_high_banner(world, banner, texts.section("PLAYCOL"));
    name_more_players(world);
    return replace_world(std::move(world), {}, &setup.rules);
}

void MapViewer::record_campaign_part(assets::CampaignProgress& progress,
                                     const sim::World::CampaignPart& part) {
    progress.record_package_win(part.campaign, part.part);
    assets::CampaignCarry carry;
    const sim::World& world = state->world;
    if (local_player < world.players.size()) carry.money = world.players[local_player].gold;
    if (sim::ScriptHost* scripts = state->simulation.script_host) {
        for (const sim::ScriptState& saved : scripts->save_states()) {
            if (!saved.campaign.empty()) carry.campaign_state = saved.campaign;
        }
    }
    const fs::path folder = campaign_folder();
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const auto written = hc::write_file_atomic(folder / assets::campaign_carry_file(part.campaign, part.part),
                                               assets::write_campaign_carry(carry));
    if (!written.ok()) std::fprintf(stderr, "campaign: %s\n", written.error().message.c_str());
}

PreviewMaker MapViewer::preview_maker(bool multiplayer) const {
    auto table = std::make_shared<const assets::BuildingTable>(buildings);
    return [installation = directory, table = std::move(table), start = options.world_start, multiplayer](
               EndlessSetup setup, std::uint8_t endless_kind,
               std::shared_ptr<const std::atomic<bool>> cancel) -> hc::Result<sim::WorldPreview> {
        HALVKIT_TRY(const assets::TextTable texts, assets::TextTable::load(installation));
        sim::NewGameOptions game;
        game.level = std::min<std::uint8_t>(endless_kind, 3);
        endless_world(game, start, setup, setup.world_seed);
        // World generation only reads the flag; the menu alone sets it.
        game.start.cancel = std::const_pointer_cast<std::atomic<bool>>(std::move(cancel));
        game.multiplayer = multiplayer;
        return sim::preview_world(installation, *table, texts, game);
    };
}

}  // namespace tavro::app
