#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "halvkit/core/result.h"
#include "sim/generation/planned_islands.h"
#include "sim/generation/world_settings.h"
#include "sim/generation/world_start.h"

namespace tavro::assets {
struct BuildingTable;
struct ChunkFile;
struct GameDirectory;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::sim {

// What a new endless game asks for.
struct NewGameOptions {
    std::uint8_t level = 0;    // difficulty 0 (easy) to 3; the first digit of the endless file
    std::uint8_t variant = 0;  // 0 to 2; the second digit of the endless file
    std::uint8_t colour = 0;   // the human player's colour; its low two bits count
    std::string player_name;   // Windows-1252
    std::uint32_t game_id = 0;
    bool multiplayer = false;  // the multiplayer endless files (".szm")
    WorldStart start;
    std::optional<WorldSettings> own_world;  // an own world in place of the endless file's islands

    // Copied, moved and destroyed in new_game.cpp, as its start is.
    NewGameOptions() = default;
    NewGameOptions(const NewGameOptions& other);
    NewGameOptions(NewGameOptions&& other) noexcept;
    NewGameOptions& operator=(const NewGameOptions& other);
    NewGameOptions& operator=(NewGameOptions&& other) noexcept;
    ~NewGameOptions();
};

// "Szenes/Endlosspiel<level><variant>.szs", or ".szm" for multiplayer.
std::string endless_file(unsigned level, unsigned variant, bool multiplayer);

// A game's id from the local time of its start and a random byte:
// year (3 bits), month (4), day (5), hour (5), minute (6), random (8) from
// the top down, bit 31 clear. Each value is masked to its width.
std::uint32_t new_game_id(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                          std::uint32_t minute, std::uint32_t random);

// An endless file found in the installation.
struct EndlessFile {
    std::filesystem::path path;
    std::string name;  // the scenario's name, Windows-1252: "Endlosspiel" or the translated stem
};

// The endless file of that level and variant: under its usual name, else
// under the stem of the installation's translated endless files.
halvkit::core::Result<EndlessFile> find_endless_file(const assets::GameDirectory& directory, unsigned level,
                                                     unsigned variant, bool multiplayer);

struct World;

// The endless file rewritten into the new game's scenario: `name` (Windows-1252)
// as its NAME, the seven seats' player records, fresh timers, ships at rest.
halvkit::core::Result<assets::ChunkFile> new_game_scenario(const assets::ChunkFile& file,
                                                           const assets::TextTable& texts,
                                                           const NewGameOptions& options,
                                                           const std::string& name);

// Adds each island's climate crops and widens small iron veins, as `start` asks.
void enrich_islands(World& world, const WorldStart& start);

// A world of its own in place of the endless file's islands.
halvkit::core::Result<World> start_own_world(const assets::ChunkFile& scenario, const NewGameOptions& options,
                                             const assets::GameDirectory& directory,
                                             const assets::BuildingTable& buildings,
                                             std::vector<std::string>* warnings);

// The world of a new endless game, from the endless file of its level and
// variant; its planned islands are rolled when it is loaded.
halvkit::core::Result<World> start_new_game(const assets::GameDirectory& directory,
                                            const assets::BuildingTable& buildings,
                                            const assets::TextTable& texts, const NewGameOptions& options,
                                            std::vector<std::string>* warnings);

// Readies a loaded world for play: its kept island plan rolled into islands,
// then the random fertility of its marked islands.
halvkit::core::Result<World> start_scenario(World world, const assets::GameDirectory& directory,
                                            const assets::BuildingTable& buildings, const WorldStart& start,
                                            std::vector<std::string>* warnings);

// The world with its planned islands made real through Halvoria's format;
// its description, markers, script, climates and fertility flags carried over.
halvkit::core::Result<World> roll_planned_islands(const World& world, const assets::GameDirectory& directory,
                                                  const assets::BuildingTable& buildings,
                                                  const WorldStart& start,
                                                  std::vector<std::string>* warnings);

// Gives each island marked for random fertility two of its climate's crops
// (never sugar with wine) and clears the mark.
void roll_random_fertility(World& world, std::uint64_t seed);

// The island plan of the first endless file for a new map; empty without one.
PlannedIslands blank_plan(const assets::GameDirectory& directory);

}  // namespace tavro::sim
