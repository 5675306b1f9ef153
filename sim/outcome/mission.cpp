#include "sim/outcome/mission.h"

#include <algorithm>

#include "sim/world/world.h"

namespace tavro::sim {

namespace {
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
    m.target = record.player < 7 ? record.player : 255;
    m.defeated = record.byte_43;
    for (std::uint8_t p = 0; p < 7; ++p) {
        if (record.player_flags[p] != 0) {
            m.defeat.push_back(p);
        }
    }
    // The seven values: cities, inhabitants, first kept value, balance,
    // message number, trade balance, second kept value.
    const auto value = [&](std::size_t k) { return static_cast<std::int32_t>(record.values_64[k]); };
    m.cities = value(0);
    m.inhabitants = value(1);
    m.kept = {value(2), value(6)};
    m.balance = value(3);
    m.message = static_cast<std::uint16_t>(std::clamp<std::int32_t>(value(4), 0, 65535));
    m.trade_balance = value(5);
    m.protected_cities = static_cast<std::int16_t>(record.value_92);
    m.text = record.text;
    m.goods[0] = {record.byte_2152, record.value_2154};
    m.goods[1] = {record.byte_2156, record.value_2158};
    m.islands[0].resource = record.byte_32;
    m.islands[1].resource = record.byte_33;
    for (std::size_t i = 0; i < 3; ++i) {
        m.city_goals[i] = city_goal(record.city_goals[i], warnings);
    }
    // Stored as protected city, every city, target city; kept as every city,
    // target city, protected city.
    m.city_goals[3] = city_goal(record.more_city_goals[1], warnings);
    m.city_goals[4] = city_goal(record.more_city_goals[2], warnings);
    m.city_goals[5] = city_goal(record.more_city_goals[0], warnings);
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
