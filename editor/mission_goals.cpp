/*
 * Maps each field of the goals page to a bit and a stored value of a mission, and steps that value
 * up or down. own_bit and city_goal_field hold the mapping; goal_asked, goal_value and goal_used
 * read through it, and step_goal sends a field to the helper for its kind, which changes the value
 * and, where needed, its bit. Stepping works on the caller's own mission and leaves the world
 * alone. set_mission, remove_mission and set_mission_holder check their input, change a copy of
 * the world and return it as a WorldEdit.
 */
#include "editor/mission_goals.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using sim::Mission;

namespace {

// step_in searches its lists by halves, so a list passed to it has to stay in ascending order.
constexpr std::array<std::int64_t, 20> kCityCounts = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                      11, 12, 13, 14, 15, 16, 18, 20, 25, 30};
constexpr std::array<std::int64_t, 18> kInhabitants = {100,   200,   500,   1000,  1500,  2000,
                                                       2500,  3000,  4000,  5000,  6000,  8000,
                                                       10000, 12500, 15000, 20000, 25000, 30000};
// Here 0 is a balance that can be asked for, so it cannot also mean off as it does for the other
// lists; step_balance deals with that.
constexpr std::array<std::int64_t, 16> kBalances = {0,   10,  25,  50,   100,  150,  200,  300,
                                                    400, 500, 750, 1000, 1500, 2000, 3000, 5000};
constexpr std::array<std::int64_t, 11> kOpponents = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// In tons, while a mission stores its amounts shifted left by kTonShift.
constexpr std::array<std::int64_t, 12> kTons = {10, 20, 30, 50, 75, 100, 150, 200, 300, 500, 750, 1000};
constexpr std::array<std::int64_t, 16> kCitySizes = {50,   100,  200,  300,  400,  500,  750,  1000,
                                                     1500, 2000, 2500, 3000, 4000, 5000, 6000, 8000};
constexpr std::array<std::int64_t, 12> kLevelCounts = {10,  25,  50,   100,  200,  300,
                                                       500, 750, 1000, 1500, 2000, 3000};
// Tobacco, spices, sugar cane, cotton, grapes, cocoa, iron ore, gold.
constexpr std::array<std::uint8_t, 8> kResources = {46, 47, 48, 49, 50, 51, 2, 3};

// Indexed by the number of the GoalField, so the order has to follow the enum. The three city
// goals and the every-city goal share their level and count keys, and the last entry is the empty
// one of none.
constexpr std::array<std::string_view, kGoalFields> kLabels = {
    "editor.goals.cities",        "editor.goals.inhabitants",    "editor.goals.balance",
    "editor.goals.trade_balance", "editor.goals.defeated",       "editor.goals.defeat_player",
    "editor.goals.castle",        "editor.goals.cathedral",      "editor.goals.goods1",
    "editor.goals.goods1_amount", "editor.goals.goods2",         "editor.goals.goods2_amount",
    "editor.goals.islands1",      "editor.goals.islands2",       "editor.goals.city1",
    "editor.goals.city_class",    "editor.goals.city_count",     "editor.goals.city2",
    "editor.goals.city_class",    "editor.goals.city_count",     "editor.goals.city3",
    "editor.goals.city_class",    "editor.goals.city_count",     "editor.goals.every_city",
    "editor.goals.city_class",    "editor.goals.city_count",     "editor.goals.target",
    "editor.goals.target_city",   "editor.goals.protected_city", "editor.goals.protected_cities",
    "editor.goals.computers",     "editor.goals.message",        "",
};

constexpr std::size_t kMaxText = 1000;
// A stored amount is tons times 32: 10 tons are kept as 320.
constexpr std::uint32_t kTonShift = 5;
// City classes run from 0 to 4.
constexpr std::uint8_t kLevels = 5;
constexpr std::uint8_t kNoTarget = 255;
constexpr std::uint8_t kHoldsNone = 255;

// A goal bit, or with `loss` a bit of the loss conditions.
struct Bit {
    bool loss = false;
    std::uint8_t index = 0;
};

constexpr Bit goal_bit(std::uint8_t index) {
    return Bit{false, index};
}

// The shift binds tighter than the mask, so this moves the wanted bit down to place 0 and tests it
// alone.
bool has(const Mission& mission, Bit bit) {
    return ((bit.loss ? mission.losses : mission.goals) >> bit.index & 1) != 0;
}

// Changes one bit of the chosen set and leaves the other 31 as they are.
void put(Mission& mission, Bit bit, bool on) {
    std::uint32_t& bits = bit.loss ? mission.losses : mission.goals;
    const std::uint32_t mask = std::uint32_t{1} << bit.index;
    bits = on ? bits | mask : bits & ~mask;
}

std::uint8_t raw(GoalField field) {
    return static_cast<std::uint8_t>(field);
}

// The city goals: 1 to 3, every city, the target's city and the protected
// city, each three fields from `first` (the last two one field each).
struct CityGoalField {
    // The index into the mission's city_goals.
    std::size_t goal = 0;
    std::uint8_t part = 0;  // 0 inhabitants, 1 level, 2 count
};

// Relies on city1 to every_city_count being numbered without a gap, three to a goal in the order
// inhabitants, level, count. For city2_count, 19 - 14 gives 5, so goal 1 and part 2. Apart from
// target_city and protected_city, a field outside that range gives nothing.
std::optional<CityGoalField> city_goal_field(GoalField field) {
    const std::uint8_t value = raw(field);
    if (value >= raw(GoalField::city1) && value <= raw(GoalField::every_city_count)) {
        const std::uint8_t offset = value - raw(GoalField::city1);
        return CityGoalField{offset / 3u, static_cast<std::uint8_t>(offset % 3)};
    }
    if (field == GoalField::target_city) return CityGoalField{4, 0};
    if (field == GoalField::protected_city) return CityGoalField{5, 0};
    return std::nullopt;
}

// City goals 0 to 4 are asked by the goal bits of their number, the
// protected city by the first loss bit.
Bit city_goal_bit(std::size_t goal) {
    return goal == 5 ? Bit{true, 0} : goal_bit(static_cast<std::uint8_t>(goal));
}

// The bit that asks a field, for the fields with a plain one.
std::optional<Bit> own_bit(GoalField field) {
    // A goods goal's ware and amount share one bit, and so do the three fields of a city goal
    // through the fallback below. Target, message and none have no bit and end with nothing, so a
    // caller that dereferences the answer must not pass them.
    switch (field) {
        case GoalField::cities:
            return goal_bit(5);
        case GoalField::inhabitants:
            return goal_bit(7);
        case GoalField::balance:
            return goal_bit(8);
        case GoalField::trade_balance:
            return goal_bit(16);
        case GoalField::defeated:
            return goal_bit(9);
        case GoalField::defeat_player:
            return goal_bit(10);
        case GoalField::castle:
            return goal_bit(17);
        case GoalField::cathedral:
            return goal_bit(18);
        case GoalField::goods1:
        case GoalField::goods1_amount:
            return goal_bit(12);
        case GoalField::goods2:
        case GoalField::goods2_amount:
            return goal_bit(13);
        case GoalField::islands1:
            return goal_bit(14);
        case GoalField::islands2:
            return goal_bit(15);
        case GoalField::protected_cities:
            return Bit{true, 1};
        case GoalField::computers:
            return goal_bit(11);
        default:
            break;
    }
    if (const std::optional<CityGoalField> city = city_goal_field(field)) return city_goal_bit(city->goal);
    return std::nullopt;
}

// Meant for the four goods fields: anything but the first pair counts as the second goal.
std::size_t goods_goal(GoalField field) {
    return field == GoalField::goods1 || field == GoalField::goods1_amount ? 0 : 1;
}

// The plain number a list field keeps.
std::int64_t stored_number(const Mission& mission, GoalField field) {
    switch (field) {
        case GoalField::cities:
            return mission.cities;
        case GoalField::inhabitants:
            return mission.inhabitants;
        case GoalField::balance:
            return mission.balance;
        case GoalField::trade_balance:
            return mission.trade_balance;
        case GoalField::defeated:
            return mission.defeated;
        case GoalField::protected_cities:
            return mission.protected_cities;
        default:
            return 0;
    }
}

void store_number(Mission& mission, GoalField field, std::int64_t value) {
    // The values come from the lists above, whose highest is 30000, so neither cast loses
    // anything.
    const auto narrow = static_cast<std::int32_t>(value);
    switch (field) {
        case GoalField::cities:
            mission.cities = narrow;
            break;
        case GoalField::inhabitants:
            mission.inhabitants = narrow;
            break;
        case GoalField::balance:
            mission.balance = narrow;
            break;
        case GoalField::trade_balance:
            mission.trade_balance = narrow;
            break;
        case GoalField::defeated:
            mission.defeated = static_cast<std::uint16_t>(value);
            break;
        case GoalField::protected_cities:
            mission.protected_cities = narrow;
            break;
        default:
            break;
    }
}

}  // namespace

// The range check keeps a number cast to GoalField from reading past the table.
std::string_view goal_label(GoalField field) {
    return raw(field) < kGoalFields ? kLabels[raw(field)] : std::string_view();
}

bool goal_asked(const Mission& mission, GoalField field) {
    // The target has no bit; 255 in its place means that nobody is named.
    if (field == GoalField::target) return mission.target != kNoTarget;
    if (field == GoalField::message || field == GoalField::none) return true;
    const std::optional<Bit> bit = own_bit(field);
    return bit && has(mission, *bit);
}

// Looks at the bit before the values that depend on it, so a number left behind by a goal that was
// switched off shows as 0. A balance of 0 therefore looks the same whether asked or not, and only
// goal_asked tells the two apart.
std::int64_t goal_value(const Mission& mission, GoalField field) {
    const bool asked = goal_asked(mission, field);
    if (const std::optional<CityGoalField> city = city_goal_field(field)) {
        const Mission::CityGoal& goal = mission.city_goals[city->goal];
        if (city->part == 1) return goal.class_;
        if (city->part == 2) return goal.count;
        return asked ? goal.inhabitants : 0;
    }
    switch (field) {
        case GoalField::goods1_amount:
        case GoalField::goods2_amount:
            // Drops what is below a full ton: a stored 335 shows as 10.
            return mission.goods[goods_goal(field)].amount >> kTonShift;
        case GoalField::defeat_player:
            // Slot 0 is a real player, so 0 is kept for none and slot 2 shows as 3. Only the first
            // player of the list is shown.
            return asked && !mission.defeat.empty() ? std::int64_t{mission.defeat.front()} + 1 : 0;
        case GoalField::target:
            return asked ? std::int64_t{mission.target} + 1 : 0;
        case GoalField::message:
            return mission.message;
        case GoalField::castle:
        case GoalField::cathedral:
        case GoalField::computers:
            return asked ? 1 : 0;
        case GoalField::goods1:
        case GoalField::goods2:
            return asked ? mission.goods[goods_goal(field)].ware : 0;
        case GoalField::islands1:
            return asked ? mission.islands[0].resource : 0;
        case GoalField::islands2:
            return asked ? mission.islands[1].resource : 0;
        default:
            return asked ? stored_number(mission, field) : 0;
    }
}

bool goal_used(const Mission& mission, GoalField field) {
    if (raw(field) >= kGoalFields) return false;
    if (field == GoalField::target) {
        // A target matters only to the goals that need one: the target's city, the protected city
        // and the number of protected cities.
        return has(mission, goal_bit(4)) || has(mission, Bit{true, 0}) || has(mission, Bit{true, 1});
    }
    if (field == GoalField::goods1_amount || field == GoalField::goods2_amount) {
        return goal_asked(mission, field);
    }
    if (const std::optional<CityGoalField> city = city_goal_field(field); city && city->part != 0) {
        const Mission::CityGoal& goal = mission.city_goals[city->goal];
        // Level and count refine a number of inhabitants, so both vanish without one, and the
        // level also vanishes while the count is 0.
        return goal.inhabitants != 0 && (city->part == 2 || goal.count != 0);
    }
    return true;
}

std::vector<std::uint8_t> goal_goods(const sim::World& world) {
    return world.goods.wares;
}

std::vector<std::uint8_t> goal_resources() {
    return {kResources.begin(), kResources.end()};
}

std::vector<std::uint8_t> goal_players(const sim::World& world) {
    std::vector<std::uint8_t> players;
    // Slots from kMaxSeats on are left out even if the world has more records.
    const std::size_t count = std::min(world.players.size(), sim::World::kMaxSeats);
    for (std::size_t slot = 0; slot < count; ++slot) {
        const sim::Player& player = world.players[slot];
        const auto p = static_cast<std::uint8_t>(slot);
        if (player.state == sim::PlayerState::gone) continue;
        // Humans and computers are known by their kind, pirates and natives by how they act.
        if (player.kind == sim::PlayerKind::human || player.kind == sim::PlayerKind::computer ||
            world.acts_as(p, sim::FactionBehaviour::pirates) ||
            world.acts_as(p, sim::FactionBehaviour::natives)) {
            players.push_back(p);
        }
    }
    return players;
}

// --- stepping ----------------------------------------------------------------------

namespace {

// The next value of an ascending list. With `off`, 0 stands before the first
// and after the last value; without it the ends wrap round.
std::int64_t step_in(std::span<const std::int64_t> values, std::int64_t value, bool up, bool off) {
    // The value need not be in the list: from 40 tons, up gives 50 and down gives 30. With `off`,
    // kCityCounts goes from 30 up to 0 and from 0 up to 1.
    if (values.empty()) return 0;
    if (up) {
        const auto next = std::upper_bound(values.begin(), values.end(), value);
        if (next != values.end()) return *next;
        return off ? 0 : values.front();
    }
    // Without this, stepping down from off would find nothing below 0 and stay at 0 for good. A
    // list that has a 0 of its own is left to the search below.
    if (off && value == 0 && !std::binary_search(values.begin(), values.end(), std::int64_t{0})) {
        return values.back();
    }
    // Finds the first entry not below the value and takes the one before it, so 5000 tons step
    // down to 1000.
    const auto at = std::lower_bound(values.begin(), values.end(), value);
    if (at != values.begin()) return *(at - 1);
    return off ? 0 : values.back();
}

// The next place in a list of choices, none standing before the first and
// after the last.
std::optional<std::size_t> step_choice(std::size_t count, std::optional<std::size_t> at, bool up) {
    // With three choices, stepping up runs none, 0, 1, 2, none, and stepping down runs the other
    // way. An empty list has only none.
    if (count == 0) return std::nullopt;
    if (!at) return up ? 0 : count - 1;
    if (up) return *at + 1 < count ? std::optional<std::size_t>(*at + 1) : std::nullopt;
    return *at > 0 ? std::optional<std::size_t>(*at - 1) : std::nullopt;
}

// A value the list does not hold counts as none, so the next step enters the list at one of its
// ends.
std::optional<std::size_t> place_of(const std::vector<std::uint8_t>& list, bool asked, std::uint8_t value) {
    if (!asked) return std::nullopt;
    const auto found = std::find(list.begin(), list.end(), value);
    if (found == list.end()) return std::nullopt;
    return static_cast<std::size_t>(found - list.begin());
}

// Joins place_of and step_choice and gives the list's entry instead of its place; nothing means
// that the goal goes off.
std::optional<std::uint8_t> step_among(const std::vector<std::uint8_t>& list, bool asked, std::uint8_t value,
                                       bool up) {
    const std::optional<std::size_t> next = step_choice(list.size(), place_of(list, asked, value), up);
    if (!next) return std::nullopt;
    return list[*next];
}

// Off is the number 0 here, so value and bit agree afterwards. The start is goal_value, which
// ignores a number left in a goal that is not asked. The field has to be one that own_bit knows,
// as its answer is dereferenced unchecked.
void step_list(Mission& mission, GoalField field, std::span<const std::int64_t> values, bool up) {
    const std::int64_t value = step_in(values, goal_value(mission, field), up, true);
    store_number(mission, field, value);
    put(mission, *own_bit(field), value != 0);
}

// Off stands before 0, which is asked.
void step_balance(Mission& mission, GoalField field, bool up) {
    const std::span<const std::int64_t> values(kBalances);
    const Bit bit = *own_bit(field);
    std::optional<std::int64_t> next;
    if (!has(mission, bit)) {
        next = up ? values.front() : values.back();
    } else {
        const std::int64_t value = stored_number(mission, field);
        const auto at = std::find(values.begin(), values.end(), value);
        // A balance outside the list restarts at an end and not at its neighbour, unlike in
        // step_in: from 60, up gives 0 and down gives 5000.
        if (at == values.end()) {
            next = up ? values.front() : values.back();
        } else {
            const std::optional<std::size_t> place =
                step_choice(values.size(), static_cast<std::size_t>(at - values.begin()), up);
            if (place) next = values[*place];
        }
    }
    // Off and an asked balance of 0 store the same number; the bit alone tells them apart.
    store_number(mission, field, next.value_or(0));
    put(mission, bit, next.has_value());
}

void step_defeat_player(const sim::World& world, Mission& mission, bool up) {
    const std::vector<std::uint8_t> players = goal_players(world);
    // The bit may be set while the list is empty, so both are checked before front is read.
    const bool asked = goal_asked(mission, GoalField::defeat_player) && !mission.defeat.empty();
    const std::optional<std::uint8_t> next =
        step_among(players, asked, asked ? mission.defeat.front() : std::uint8_t{0}, up);
    // The whole list is replaced, so a mission that named several players names one at most after
    // a step.
    mission.defeat.clear();
    if (next) mission.defeat.push_back(*next);
    put(mission, *own_bit(GoalField::defeat_player), next.has_value());
}

void step_goods(const sim::World& world, Mission& mission, GoalField field, bool up) {
    Mission::GoodsGoal& goal = mission.goods[goods_goal(field)];
    const std::optional<std::uint8_t> next =
        step_among(goal_goods(world), goal_asked(mission, field), goal.ware, up);
    goal.ware = next.value_or(0);
    // A ware with the amount 0 would ask for nothing, so such a goal starts at 10 tons, stored as
    // 320. An amount already there is kept, also while the goal is off.
    if (next && goal.amount == 0) goal.amount = std::uint32_t{10} << kTonShift;
    put(mission, *own_bit(field), next.has_value());
}

// Has no off and leaves the bit alone: 1000 tons step up to 10, and 10 tons step down to 1000.
void step_amount(Mission& mission, GoalField field, bool up) {
    Mission::GoodsGoal& goal = mission.goods[goods_goal(field)];
    const std::int64_t tons = step_in(kTons, goal.amount >> kTonShift, up, false);
    goal.amount = static_cast<std::uint32_t>(tons) << kTonShift;
}

void step_resource(Mission& mission, GoalField field, bool up) {
    Mission::IslandGoal& goal = mission.islands[field == GoalField::islands1 ? 0 : 1];
    const std::vector<std::uint8_t> resources = goal_resources();
    const std::optional<std::uint8_t> next =
        step_among(resources, goal_asked(mission, field), goal.resource, up);
    goal.resource = next.value_or(0);
    // Any step, also one to none, drops the islands the goal listed before.
    goal.islands.clear();
    put(mission, *own_bit(field), next.has_value());
}

void step_city_goal(Mission& mission, GoalField field, CityGoalField city, bool up) {
    Mission::CityGoal& goal = mission.city_goals[city.goal];
    if (city.part == 1) {
        // Adding 4 modulo 5 steps down without going below 0: from 0 it gives 4, just as stepping
        // up from 4 gives 0.
        goal.class_ = static_cast<std::uint8_t>((goal.class_ + (up ? 1 : kLevels - 1)) % kLevels);
        return;
    }
    if (city.part == 2) {
        // The count may become 0, and goal_used then hides the level.
        goal.count = static_cast<std::uint32_t>(step_in(kLevelCounts, goal.count, up, true));
        return;
    }
    const std::int64_t value = step_in(kCitySizes, goal_value(mission, field), up, true);
    goal.inhabitants = static_cast<std::int32_t>(value);
    // Switching the goal off also clears level and count, so the old ones do not come back when it
    // is asked again.
    if (value == 0) {
        goal.class_ = 0;
        goal.count = 0;
    }
    put(mission, city_goal_bit(city.goal), value != 0);
}

// There is no bit to set: kNoTarget in the field itself is the off state.
void step_target(const sim::World& world, Mission& mission, bool up) {
    const std::optional<std::uint8_t> next =
        step_among(goal_players(world), mission.target != kNoTarget, mission.target, up);
    mission.target = next.value_or(kNoTarget);
}

}  // namespace

// City goal fields are taken out first, since they are not cases of the switch and would fall into
// its default, which does nothing. A step on none therefore changes nothing.
void step_goal(const sim::World& world, Mission& mission, GoalField field, bool up) {
    if (const std::optional<CityGoalField> city = city_goal_field(field)) {
        step_city_goal(mission, field, *city, up);
        return;
    }
    switch (field) {
        case GoalField::cities:
        case GoalField::protected_cities:
            step_list(mission, field, kCityCounts, up);
            break;
        case GoalField::inhabitants:
            step_list(mission, field, kInhabitants, up);
            break;
        case GoalField::defeated:
            step_list(mission, field, kOpponents, up);
            break;
        case GoalField::balance:
        case GoalField::trade_balance:
            step_balance(mission, field, up);
            break;
        case GoalField::defeat_player:
            step_defeat_player(world, mission, up);
            break;
        case GoalField::castle:
        case GoalField::cathedral:
        case GoalField::computers:
            // These are plain switches, so up and down both flip them.
            put(mission, *own_bit(field), !goal_asked(mission, field));
            break;
        case GoalField::goods1:
        case GoalField::goods2:
            step_goods(world, mission, field, up);
            break;
        case GoalField::goods1_amount:
        case GoalField::goods2_amount:
            step_amount(mission, field, up);
            break;
        case GoalField::islands1:
        case GoalField::islands2:
            step_resource(mission, field, up);
            break;
        case GoalField::target:
            step_target(world, mission, up);
            break;
        case GoalField::message:
            // With two choices the direction does not matter; any number other than kMessageDone
            // becomes kMessageDone.
            mission.message = mission.message == kMessageDone ? kMessageColour : kMessageDone;
            break;
        default:
            break;
    }
}

// --- the world's missions -----------------------------------------------------------

namespace {

Error no_mission(std::size_t index) {
    return Error{ErrorKind::not_found, "no mission " + std::to_string(index)};
}

// The game shows line feeds and nothing else below a blank.
bool showable(std::string_view text) {
    // The limit counts bytes, not letters. Where char is signed, bytes from 128 on are negative,
    // and without the cast they would be turned away like control characters.
    return text.size() <= kMaxText && std::all_of(text.begin(), text.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte >= 32 || byte == '\n';
           });
}

// The explicit unique_ptr to Operation turns the WorldEdit into the type that MissionEdit holds.
MissionEdit mission_edit(sim::World world, const char* kind) {
    return std::unique_ptr<Operation>(std::make_unique<WorldEdit>(std::move(world), kind));
}

}  // namespace

// The checks come before the world is copied, so a refusal makes no copy. The given world itself
// is not changed.
MissionEdit set_mission(const sim::World& world, std::size_t index, Mission mission) {
    if (index > world.missions.size()) return no_mission(index);
    // The limit holds only for appending; in a full world a mission can still be replaced.
    if (index == world.missions.size() && world.missions.size() >= kMaxMissions) {
        return Error{ErrorKind::limit, "no more missions"};
    }
    if (!showable(mission.text)) return Error{ErrorKind::damaged, "a mission's text the game cannot show"};
    sim::World copy = world;
    if (index == copy.missions.size()) {
        copy.missions.push_back(std::move(mission));
    } else {
        copy.missions[index] = std::move(mission);
    }
    return mission_edit(std::move(copy), "mission_change");
}

MissionEdit remove_mission(const sim::World& world, std::size_t index) {
    if (index >= world.missions.size()) return no_mission(index);
    sim::World copy = world;
    copy.missions.erase(copy.missions.begin() + static_cast<std::ptrdiff_t>(index));
    // With mission 1 removed, players holding 0, 1 and 2 end with 0, none and 1.
    for (sim::Player& player : copy.players) {
        // 255 is above the index of a real mission, so without this a player with no mission would
        // drop to 254.
        if (player.mission == kHoldsNone) continue;
        if (player.mission == index) {
            player.mission = kHoldsNone;
        } else if (player.mission > index) {
            --player.mission;
        }
    }
    return mission_edit(std::move(copy), "mission_remove");
}

MissionEdit set_mission_holder(const sim::World& world, std::uint8_t player, std::uint8_t mission) {
    // The slot is checked before the record is read. Records of other kinds, such as natives and
    // pirates, are refused as holders.
    const bool holds =
        player < world.players.size() && (world.players[player].kind == sim::PlayerKind::human ||
                                          world.players[player].kind == sim::PlayerKind::computer);
    if (!holds) {
        return Error{ErrorKind::not_found, "no human or computer in slot " + std::to_string(player)};
    }
    // 255 passes as the wish for no mission; other numbers have to name a mission the world has.
    if (mission != kHoldsNone && mission >= world.missions.size()) return no_mission(mission);
    sim::World copy = world;
    copy.players[player].mission = mission;
    return mission_edit(std::move(copy), "mission_holder");
}

}  // namespace tavro::editor
