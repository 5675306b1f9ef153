#pragma once

#include <cstdint>
#include <string>

namespace tavro::assets {
struct ChunkFile;
}

namespace tavro::sim {
struct World;
}

namespace tavro::sim {

// What identifies a scenario game: the names of its high score file, its
// progress entry and its mission page come from it.
struct GameIdentity {
    std::string name;     // the scenario's name, Windows-1252
    bool custom = false;  // one of the player's own scenarios
    std::int32_t game_id = 0;
    std::uint32_t ranking = 0;  // its place within its campaign
    std::int32_t mission = 255;
    std::int32_t campaign = 255;  // 255: none
    bool edited = false;
    bool no_scores = false;  // a game that keeps no high scores, such as an editor's test game
    friend bool operator==(const GameIdentity&, const GameIdentity&) = default;
};

// The identity of the game the World was loaded from: its name, whether it
// is an own scenario, its numbers; the defaults when it has no source file.
GameIdentity game_identity(const World& world);
// The same from the scenario file itself, for a file not loaded as a game.
GameIdentity game_identity(const assets::ChunkFile& file);

}  // namespace tavro::sim
