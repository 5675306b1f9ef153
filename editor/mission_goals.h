#pragma once

// The goals page's view of a mission: one field per goal, read from the
// mission and stepped through fixed lists of values, and the edits that
// change, add, remove and hand out the world's missions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "editor/operation.h"
#include "halvkit/core/result.h"

namespace tavro::sim {
struct Mission;
struct World;
}  // namespace tavro::sim

namespace tavro::editor {

enum class GoalField : std::uint8_t {
    cities = 0,
    inhabitants = 1,
    balance = 2,
    trade_balance = 3,
    defeated = 4,
    defeat_player = 5,
    castle = 6,
    cathedral = 7,
    goods1 = 8,
    goods1_amount = 9,
    goods2 = 10,
    goods2_amount = 11,
    islands1 = 12,
    islands2 = 13,
    city1 = 14,
    city1_class = 15,
    city1_count = 16,
    city2 = 17,
    city2_class = 18,
    city2_count = 19,
    city3 = 20,
    city3_class = 21,
    city3_count = 22,
    every_city = 23,
    every_city_class = 24,
    every_city_count = 25,
    target = 26,
    target_city = 27,
    protected_city = 28,
    protected_cities = 29,
    computers = 30,
    message = 31,
    none = 32,
};

inline constexpr std::size_t kGoalFields = 33;
// The most missions a world holds.
inline constexpr std::size_t kMaxMissions = 16;
// The two messages a won mission may show.
inline constexpr std::uint16_t kMessageDone = 84;
inline constexpr std::uint16_t kMessageColour = 107;

// The catalogue key the goals page labels the field with; empty for none.
std::string_view goal_label(GoalField field);

// The value the page shows: 0 for a field not asked; goods amounts in tons,
// read even when not asked; a level or count as stored; a player plus 1.
std::int64_t goal_value(const sim::Mission& mission, GoalField field);
bool goal_asked(const sim::Mission& mission, GoalField field);
// Whether the page shows the field at all.
bool goal_used(const sim::Mission& mission, GoalField field);

// The wares a goods goal may ask for, in the world's order.
std::vector<std::uint8_t> goal_goods(const sim::World& world);
// The resources an island goal may ask for, as ware numbers.
std::vector<std::uint8_t> goal_resources();
// The players a goal may name: humans, computers, pirates and natives that
// are not gone, in slot order.
std::vector<std::uint8_t> goal_players(const sim::World& world);

// Steps one field of a working copy of a mission; set_mission brings it into
// the world.
void step_goal(const sim::World& world, sim::Mission& mission, GoalField field, bool up);

using MissionEdit = halvkit::core::Result<std::unique_ptr<Operation>>;

// Replaces mission `index`, or appends it when `index` is the count.
MissionEdit set_mission(const sim::World& world, std::size_t index, sim::Mission mission);
// Later missions move up; the players' numbers follow, the removed one's become none.
MissionEdit remove_mission(const sim::World& world, std::size_t index);
// Mission 255 takes the player's mission away.
MissionEdit set_mission_holder(const sim::World& world, std::uint8_t player, std::uint8_t mission);

}  // namespace tavro::editor
