#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/outcome/game_outcome.h"
#include "sim/world/game_identity.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;

// One player's game rated: each part with its points, and the total.
struct ScoreSheet {
    std::uint8_t player = 0;
    std::int64_t gold = 0;
    std::int64_t gold_points = 0;
    std::uint64_t inhabitants = 0;
    std::int64_t class_points = 0;
    std::uint64_t cities = 0;
    std::uint64_t city_points = 0;
    std::uint64_t islands = 0;
    std::int64_t land_points = 0;
    std::uint64_t monuments = 0;
    std::uint64_t monument_points = 0;
    std::uint64_t victories = 0;
    std::uint64_t victory_points = 0;
    std::uint64_t units_killed = 0;
    std::uint64_t units_lost = 0;
    std::int64_t battle_points = 0;
    std::uint64_t ships_sunk = 0;
    std::uint64_t ships_lost = 0;
    std::int64_t naval_points = 0;
    std::uint64_t bonus_percent = 0;
    std::int64_t bonus_points = 0;
    std::int64_t total = 0;
    bool won = false;
    friend bool operator==(const ScoreSheet&, const ScoreSheet&) = default;
};

// One player on the end screen.
struct EndScreenRow {
    std::uint8_t player = 0;
    std::string name;
    std::uint16_t banner = 0;
    std::uint8_t kind = 0;
    std::uint8_t state = 0;
    ScoreSheet sheet;
    friend bool operator==(const EndScreenRow&, const EndScreenRow&) = default;
};

// What the end screen shows.
struct EndScreenSummary {
    GameOutcome outcome = kGameOpen;
    std::uint8_t player = 0;  // who looks at it
    std::uint64_t time = 0;   // game ms at the end
    GameIdentity identity;
    std::vector<EndScreenRow> rows;
    friend bool operator==(const EndScreenSummary&, const EndScreenSummary&) = default;
};

// Points per city size (by inhabitants / 20, up to 1000) and per battles won
// (up to 200).
std::uint32_t city_curve(std::uint64_t index);
std::uint32_t fight_curve(std::uint64_t index);

ScoreSheet score_sheet(const World& world, const assets::BuildingTable& buildings, std::uint8_t player);
// The same with the workers of every city (`city_workers`) at hand.
ScoreSheet score_sheet(const World& world, const assets::BuildingTable& buildings,
                       std::span<const std::uint32_t> workers, std::uint8_t player);

// Every human's and computer's sheet, the looking player's first.
EndScreenSummary end_screen_summary(const World& world, const assets::BuildingTable& buildings,
                                    std::uint8_t player, GameOutcome outcome);

}  // namespace tavro::sim
