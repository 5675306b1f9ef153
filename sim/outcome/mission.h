#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/scenario_chunks.h"
#include "sim/world/town_records.h"

namespace tavro::assets {
struct ScenarioGoals;
struct PackageScenario;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;

// The goal bits that can ever be met, and the loss bits.
inline constexpr std::uint32_t kMissionGoals = 0x7FFBF;
inline constexpr std::uint32_t kMissionLosses = 3;
// Not a goal: the mission also counts when a computer player plays it.
inline constexpr std::uint32_t kGoalComputers = 1u << 11;
// The goal bits that the goals of a package scenario or a script set.
inline constexpr std::uint32_t kGoalCity1 = 1u << 0;
inline constexpr std::uint32_t kGoalCities = 1u << 5;
inline constexpr std::uint32_t kGoalInhabitants = 1u << 7;
inline constexpr std::uint32_t kGoalBalance = 1u << 8;
inline constexpr std::uint32_t kGoalDefeated = 1u << 9;
inline constexpr std::uint32_t kGoalGoods1 = 1u << 12;
inline constexpr std::uint32_t kGoalGoods2 = 1u << 13;
inline constexpr std::uint32_t kGoalTradeBalance = 1u << 16;
inline constexpr std::uint32_t kGoalPalace = 1u << 17;
inline constexpr std::uint32_t kGoalCathedral = 1u << 18;
// Goals of Halvoria's own missions only.
inline constexpr std::uint32_t kGoalDefeat = 1u << 10;
inline constexpr std::uint32_t kGoalIslands1 = 1u << 14;

// A Mission from one of Halvoria's mission records; goals that can never be
// met are dropped with warnings beginning "mission: ".
Mission mission_from_record(const assets::MissionRecord& record, std::vector<std::string>* warnings);

// Halvoria's record of the mission, numbered `number`, for the export.
assets::MissionRecord mission_to_record(const Mission& mission, std::uint32_t number);

// The mission a package scenario's goals set; `name` (the scenario's id)
// begins its warnings.
Mission mission_from_goals(const World& world, const assets::ScenarioGoals& goals, std::string text,
                           std::string_view name, std::vector<std::string>* warnings);

// Whether the goals set any goal; a text alone is none.
bool sets_any_goal(const assets::ScenarioGoals& goals);

// Gives a freshly loaded world the scenario's starting gold, factions and
// mission, then prepares the missions.
void apply_package_scenario(World& world, const assets::PackageScenario& scenario, std::string_view language,
                            std::vector<std::string>* warnings);

// Fills the empty island lists of island goals, and lets the pirates a
// mission asks to defeat be defeated.
void prepare_missions(World& world);

}  // namespace tavro::sim
