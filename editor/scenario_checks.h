#pragma once

// What may spoil a scenario before it is played: where each player starts and
// what lies around its start, which starts are clearly worse than the others,
// and the missions that cannot end the game as meant. Nothing here changes
// the world; the check page turns each record's kind into its text.

#include <cstdint>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// One human or computer player's start and what the islands within reach of
// it offer.
struct StartArea {
    std::uint8_t player = 0;
    std::uint32_t x = 0;  // world tiles
    std::uint32_t y = 0;
    std::uint32_t islands = 0;  // islands whose rectangle lies within reach
    std::uint64_t land = 0;     // their land tiles
    // Islands without random fertility that grow each crop.
    std::uint32_t tobacco = 0;
    std::uint32_t spices = 0;
    std::uint32_t sugar_cane = 0;
    std::uint32_t cotton = 0;
    std::uint32_t wine = 0;
    std::uint32_t cocoa = 0;
    std::uint32_t random = 0;  // islands whose crops a game rolls at its start
    std::uint32_t ore = 0;     // iron-ore deposits
    std::uint32_t gold = 0;    // gold deposits
    std::uint32_t rival = 0;   // distance to the nearest other start, 0 when none

    friend bool operator==(const StartArea&, const StartArea&) = default;
};

// A start clearly worse than the others. `crop` is the crop's position in
// StartArea's order (tobacco 0 to cocoa 5) for kind kCrop, else 0.
struct Unfairness {
    static constexpr std::uint8_t kLand = 0;  // much less land than the richest start
    static constexpr std::uint8_t kCrop = 1;  // no island for a crop that other starts have
    static constexpr std::uint8_t kOre = 2;   // no ore while other starts have some
    static constexpr std::uint8_t kGold = 3;  // no gold while other starts have some

    std::uint8_t kind = 0;
    std::uint8_t player = 0;
    std::uint64_t crop = 0;

    friend bool operator==(const Unfairness&, const Unfairness&) = default;
};

// A mission that cannot end the game as meant.
struct GoalProblem {
    static constexpr std::uint8_t kNobodyHolds = 0;
    static constexpr std::uint8_t kNoGoals = 1;
    static constexpr std::uint8_t kHumanWithout = 2;  // player: the human; mission 0
    static constexpr std::uint8_t kNoIsland = 3;      // detail: island goal 0 or 1
    static constexpr std::uint8_t kUnknownGood = 4;   // detail: goods goal 0 or 1
    static constexpr std::uint8_t kNoPlayer = 5;      // player: the named one
    static constexpr std::uint8_t kDefeatSelf = 6;    // player: the holder
    static constexpr std::uint8_t kFewOpponents = 7;  // detail: the opponents there are
    static constexpr std::uint8_t kTargetNoCity = 8;  // player: the target (255 none)
    static constexpr std::uint8_t kNoneNamed = 255;

    std::uint8_t kind = 0;
    std::uint64_t mission = 0;
    std::uint8_t player = kNoneNamed;
    std::uint64_t detail = 0;

    friend bool operator==(const GoalProblem&, const GoalProblem&) = default;
};

// Islands whose rectangle lies this many tiles from a start or nearer count
// for it.
inline constexpr std::uint64_t kStartReach = 60;

// The start area of every human or computer player that is not gone and has
// a start, in player order.
std::vector<StartArea> start_areas(const sim::World& world, const assets::BuildingTable& buildings);

// The starts clearly worse than the others, among those with an island in
// reach.
std::vector<Unfairness> unfairness(const std::vector<StartArea>& areas);

// The problems of the world's missions, mission by mission, then the humans
// left without one.
std::vector<GoalProblem> goal_problems(const sim::World& world);

}  // namespace tavro::editor
