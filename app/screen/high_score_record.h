#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/high_scores.h"
#include "sim/world/game_identity.h"

namespace tavro::assets {
struct BuildingTable;
struct CampaignProgress;
struct GameDirectory;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::app {

class VideoController;

// What recording a game's results reads of the game screen.
struct ResultsContext {
    const sim::World& world;
    const assets::BuildingTable& buildings;
    const assets::GameDirectory& installation;
    std::filesystem::path data_folder;
    // The installation's campaign mission names, five to a campaign.
    const std::vector<std::string>& campaign_names;
    // The installation's player names by colour ("PLAYCOL"), for the nameless.
    const std::vector<std::string>& playcol;
};

// Real score and progress files hold a few hundred bytes; a larger one is
// taken as unreadable, so that a damaged file cannot fill the memory.
inline constexpr std::uint64_t kResultFileLimit = std::uint64_t{1} << 20;

// The video that follows the win that ends the campaigns.
inline constexpr std::uint16_t kCampaignEndVideo = 2990;

// The humans still in a game: players of kind human that are not gone.
std::size_t humans_in(const sim::World& world);

// A score or progress file's text; none when it is missing, unreadable or
// larger than kResultFileLimit.
std::optional<std::string> read_result_file(const std::filesystem::path& path);

// The high-score list a result is entered into: the user's file, else the
// installation's list of that name in "Szenes", else an empty list.
std::vector<assets::HighScore> read_high_score_list(const std::filesystem::path& user_file,
                                                    const assets::GameDirectory& installation,
                                                    const std::filesystem::path& name);

// Enters `player` and every active human with their score sheets' totals,
// a nameless one under its colour's name; true when the list changed.
bool enter_high_scores(std::vector<assets::HighScore>& list, const ResultsContext& context,
                       const sim::GameIdentity& identity, std::uint8_t player);

// Replaces the user's file with the list; a failure is only logged.
void write_high_score_list(const std::filesystem::path& user_file,
                           const std::vector<assets::HighScore>& list);

// Records the scores of `player` (255: none) and of every active human in
// the scenario's high-score file below the data folder's "scores".
void record_high_scores(const ResultsContext& context, const sim::GameIdentity& identity,
                        std::uint8_t player);

// Whether a game counts for the campaign progress: the local player exists
// and won, and it is the only human.
bool progress_due(const sim::World& world, std::uint8_t local_player);

// Opens the missions the won game leads to in the data folder's
// "progress.cfg"; the win that ends the campaigns queues its video. A world
// that is a part of a package campaign is recorded first through
// `record_package_part`, and the progress is then always written.
void record_campaign_progress(const sim::World& world, std::uint8_t local_player,
                              const sim::GameIdentity& identity, const std::filesystem::path& data_folder,
                              VideoController* video,
                              const std::function<void(assets::CampaignProgress&)>& record_package_part = {});

}  // namespace tavro::app
