/*
 * Turns a mission record from the assets into the Mission that the simulation works with. Most
 * fields are copied across, while each city goal passes through city_goal, which limits its class.
 * The first three city goals are then sorted, and their goal bits are rebuilt from the result
 * before unsupported bits are masked out. Bad values never stop the conversion: they are replaced
 * or dropped, with a warning if the caller passed a list.
 */
#include "sim/mission.h"

#include <algorithm>

#include "sim/world.h"

namespace tavro::sim {

namespace {
// Bits 0 to 18 except bit 6.
constexpr std::uint32_t kReachableGoals = 0x7FFBF;
constexpr std::uint32_t kKnownLosses = 3;
constexpr std::uint32_t kTopClass = 4;

Mission::CityGoal city_goal(const assets::MissionRecord::CityGoal& goal, std::vector<std::string>* warnings) {
    Mission::CityGoal out;
    out.inhabitants = static_cast<std::int32_t>(goal.amount);
    out.count = goal.count;
    if (goal.resident_class <= kTopClass) {
        out.class_ = static_cast<std::uint8_t>(goal.resident_class);
    } else {
        out.class_ = kTopClass;
        // An unused goal, with amount and count both 0, is corrected silently.
        if (warnings != nullptr && (goal.amount != 0 || goal.count != 0)) {
            warnings->push_back("mission: class " + std::to_string(goal.resident_class) + " out of range");
        }
    }
    return out;
}
}  // namespace

Mission mission_from_record(const assets::MissionRecord& record, std::vector<std::string>* warnings) {
    Mission m;
    m.goals = record.goal_bits;
    m.losses = record.loss_bits;
    // Players 0 to 6 are kept; anything higher becomes 255.
    m.target = record.player < 7 ? record.player : 255;
    m.defeated = record.byte_43;
    for (std::uint8_t p = 0; p < 7; ++p) {
        if (record.player_flags[p] != 0) {
            m.defeat.push_back(p);
        }
    }
    m.cities = static_cast<std::int32_t>(record.values_64[0]);
    m.inhabitants = static_cast<std::int32_t>(record.values_64[1]);
    m.balance = static_cast<std::int32_t>(record.values_64[2]);
    m.trade_balance = static_cast<std::int32_t>(record.values_64[3]);
    m.protected_cities = static_cast<std::int32_t>(record.values_64[4]);
    m.kept = {static_cast<std::int32_t>(record.values_64[5]), static_cast<std::int32_t>(record.values_64[6])};
    m.message = record.value_92;
    m.text = record.text;
    m.goods[0] = {record.byte_2152, record.value_2154};
    m.goods[1] = {record.byte_2156, record.value_2158};
    m.islands[0].resource = record.byte_32;
    m.islands[1].resource = record.byte_33;
    for (std::size_t i = 0; i < 3; ++i) {
        m.city_goals[i] = city_goal(record.city_goals[i], warnings);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        m.city_goals[3 + i] = city_goal(record.more_city_goals[i], warnings);
    }
    // Must come before the bits are set, since bit i speaks for slot i. Amounts 0, 500, 200 become
    // 500, 200, 0, which sets bits 0 and 1 and clears bit 2, whatever the record said.
    std::stable_sort(
        m.city_goals.begin(), m.city_goals.begin() + 3,
        [](const Mission::CityGoal& a, const Mission::CityGoal& b) { return a.inhabitants > b.inhabitants; });
    for (std::uint32_t i = 0; i < 3; ++i) {
        m.goals &= ~(1u << i);
        if (m.city_goals[i].inhabitants != 0) {
            m.goals |= 1u << i;
        }
    }
    if ((m.goals & ~kReachableGoals) != 0) {
        if (warnings != nullptr) {
            warnings->push_back("mission: goal bits that can never be met dropped");
        }
        m.goals &= kReachableGoals;
    }
    // The mask covers the two lowest bits, so any larger value has an unknown bit; 6 becomes 2.
    if (m.losses > kKnownLosses) {
        if (warnings != nullptr) {
            warnings->push_back("mission: unknown loss conditions dropped");
        }
        m.losses &= kKnownLosses;
    }
    return m;
}

void prepare_missions(World& /*world*/) {}

}  // namespace tavro::sim
