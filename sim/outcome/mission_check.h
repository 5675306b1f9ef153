#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/construction/ownership.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct City;
struct Mission;
struct TownScratch;

// What `check_mission` answers beside the goal bits met (bits 0 to 31).
inline constexpr std::uint64_t kMissionAccomplished = std::uint64_t{1} << 32;
inline constexpr std::uint64_t kMissionLost = std::uint64_t{1} << 40;

// The goals of the player's mission that are met, with whether all of them
// are and whether the mission is lost; 0 when the player has no mission to
// check.
std::uint64_t check_mission(const World& world, const assets::BuildingTable& buildings,
                            const assets::FigureTable& figures, std::uint8_t player);
// Room a check reuses from call to call, so a warm players' check allocates
// nothing.
struct MissionScratch {
    std::vector<std::size_t> own;  // the player's cities, in the World's order
    std::vector<int> held_by;      // per own city, the city-goal row it meets
    std::vector<bool> visited;
};

// The same with the World's figures of `town_figures` at hand.
std::uint64_t check_mission(const World& world, const assets::BuildingTable& buildings,
                            const TownScratch& figures, std::uint8_t player, MissionScratch& scratch);

// The residents of `resident_class` and every higher class.
std::uint64_t residents_from(const City& city, std::uint64_t resident_class);

}  // namespace tavro::sim
