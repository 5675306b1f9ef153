/*
 * Carries a game's outcome into files below the data folder: scores into a high-score list, and a
 * win into the campaign progress. Both follow the same path: read the old file or fall back to a
 * default, change it in memory, and write it back only when something changed or a package part
 * was played. Reads share one size limit and writes share one helper. A failed write goes to
 * stderr and never stops the game.
 */
#include "app/screen/high_score_record.h"

#include <cstdio>
#include <system_error>

#include "app/startup/file_names.h"
#include "app/video/video_controller.h"
#include "app/windows/display_names.h"
#include "assets/building_table.h"
#include "assets/campaign_progress.h"
#include "assets/game_directory.h"
#include "halvkit/core/files.h"
#include "sim/outcome/score_sheet.h"
#include "sim/world/world.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// A number of the identity where 255 (or anything negative) means none.
std::uint32_t result_number(std::int32_t value) {
    // Negative values have to be caught before the cast, which would turn -1 into 4294967295, a
    // number that looks like a real campaign or mission.
    return value < 0 ? assets::CampaignProgress::kNone : static_cast<std::uint32_t>(value);
}

std::span<const std::uint8_t> result_bytes(const std::string& text) {
    // The span only points into the string, so the text must outlive its use.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes the text over the file; the error's message when that fails.
std::optional<std::string> replace_result_file(const fs::path& path, const std::string& text) {
    std::error_code ignored;
    // The result is ignored on purpose: if the folder could not be made, the write below fails and
    // reports the error.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    const auto written = hc::write_file_atomic(path, result_bytes(text));
    if (written.ok()) return std::nullopt;
    return written.error().message;
}

}  // namespace

std::size_t humans_in(const sim::World& world) {
    std::size_t count = 0;
    for (const sim::Player& player : world.players) {
        // Players that lost but are not gone still count, so a two-player game keeps its count of
        // 2 until one of them is gone.
        if (player.kind == sim::PlayerKind::human && player.state != sim::PlayerState::gone) ++count;
    }
    return count;
}

std::optional<std::string> read_result_file(const fs::path& path) {
    // Asking for one byte more than the limit tells a file of exactly 1048576 bytes, which is
    // accepted, from a longer one, which is refused, without loading all of a huge file.
    const auto head = hc::read_file_head(path, kResultFileLimit + 1);
    if (!head.ok() || head.value().size > kResultFileLimit) return std::nullopt;
    const std::vector<std::uint8_t>& bytes = head.value().bytes;
    return std::string(bytes.begin(), bytes.end());
}

std::vector<assets::HighScore> read_high_score_list(const fs::path& user_file,
                                                    const assets::GameDirectory& installation,
                                                    const fs::path& name) {
    std::optional<std::string> text = read_result_file(user_file);
    // The installation's list is a starting point only while the user's file cannot be read. A
    // user file that exists but is empty yields an empty text, not nullopt, and so still takes
    // precedence.
    if (!text) {
        const std::string relative = hc::path_to_utf8(fs::path("Szenes") / name);
        if (const auto shipped = installation.resolve(relative)) text = read_result_file(*shipped);
    }
    if (!text) return {};
    return assets::parse_high_scores(*text);
}

bool enter_high_scores(std::vector<assets::HighScore>& list, const ResultsContext& context,
                       const sim::GameIdentity& identity, std::uint8_t player) {
    const sim::World& world = context.world;
    // A ranking of 255 is entered as 0; all other values go in unchanged.
    const std::uint32_t ranking = identity.ranking == 255 ? 0 : identity.ranking;
    bool changed = false;
    for (std::size_t i = 0; i < world.players.size() && i < sim::kNoPlayer; ++i) {
        const sim::Player& entrant = world.players[i];
        const auto number = static_cast<std::uint8_t>(i);
        if (entrant.kind != sim::PlayerKind::human) continue;
        // `player` is entered whatever its state, the others only while active. If player 0 has
        // lost and humans 1 and 2 are active, a call with 0 enters all three; a call with 255
        // enters just 1 and 2.
        if (number != player && entrant.state != sim::PlayerState::active) continue;
        assets::HighScore entry;
        // An empty name would mark an empty line of the file.
        entry.name =
            entrant.name.empty() ? colour_player_name(entrant.colour, context.playcol) : entrant.name;
        entry.score = sim::score_sheet(world, context.buildings, number).total;
        entry.ranking = ranking;
        entry.game_id = static_cast<std::uint32_t>(identity.game_id);
        // One accepted entry is enough to report a change, and later refusals do not take it back.
        if (assets::insert_high_score(list, std::move(entry))) changed = true;
    }
    return changed;
}

void write_high_score_list(const fs::path& user_file, const std::vector<assets::HighScore>& list) {
    if (const auto failed = replace_result_file(user_file, assets::write_high_scores(list)))
        std::fprintf(stderr, "high scores: %s\n", failed->c_str());
}

void record_high_scores(const ResultsContext& context, const sim::GameIdentity& identity,
                        std::uint8_t player) {
    // The file depends on whether two or more humans are still in the game. An empty name means
    // there is no list for this game, and nothing is read or written.
    const fs::path name = high_score_file(identity, context.campaign_names, humans_in(context.world) >= 2);
    if (name.empty()) return;
    const fs::path user_file = context.data_folder / "scores" / name;
    std::vector<assets::HighScore> list = read_high_score_list(user_file, context.installation, name);
    // Without a new entry the user's file is left alone, so a list read from the installation is
    // copied to the user's folder only once a result enters it.
    if (!enter_high_scores(list, context, identity, player)) return;
    write_high_score_list(user_file, list);
}

bool progress_due(const sim::World& world, std::uint8_t local_player) {
    // Guards the index below, so a number past the last player simply means no progress.
    if (local_player >= world.players.size()) return false;
    return world.players[local_player].won != 0 && humans_in(world) == 1;
}

void record_campaign_progress(const sim::World& world, std::uint8_t local_player,
                              const sim::GameIdentity& identity, const fs::path& data_folder,
                              VideoController* video,
                              const std::function<void(assets::CampaignProgress&)>& record_package_part) {
    if (!progress_due(world, local_player)) return;
    const fs::path file = data_folder / "progress.cfg";
    assets::CampaignProgress progress;
    // Without a readable file the default progress stands, and this win is the first one recorded.
    if (const auto text = read_result_file(file)) progress = assets::parse_progress(*text);
    const bool package_part = world.campaign_part.has_value();
    // Runs first because the calls below read the progress that it may change.
    if (package_part && record_package_part) record_package_part(progress);
    const std::uint32_t campaign = result_number(identity.campaign);
    const std::uint32_t mission = result_number(identity.mission);
    // Asked before record_win changes the progress. The video is queued even if the file later
    // fails to write, and a null controller just means no video.
    if (progress.ends_campaigns(campaign, identity.ranking, mission) && video)
        video->follow(kCampaignEndVideo);
    // record_win must stay on the left of the &&. With package_part tested first, a package game
    // would skip the call and its win would be missing from the file.
    if (!progress.record_win(campaign, identity.ranking, mission) && !package_part) return;
    if (const auto failed = replace_result_file(file, assets::write_progress(progress)))
        std::fprintf(stderr, "progress: %s\n", failed->c_str());
}

}  // namespace tavro::app
