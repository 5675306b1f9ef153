/*
 * Builds missions from two sources, stored records and the goals of a package scenario, and turns
 * a mission back into a record. Applying a package scenario seats its factions, adds the mission,
 * hands it to the human players and then calls prepare_missions. That last step needs the final
 * players and missions in the world, because it searches the islands for goals that still have no
 * island list and sets a world flag when a mission asks for the defeat of pirates.
 */
#include "sim/outcome/mission.h"

#include <algorithm>
#include <limits>

#include "assets/goods.h"
#include "assets/package_scenarios.h"
#include "sim/world/faction.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {
constexpr std::uint32_t kTopClass = 4;
constexpr std::uint8_t kEveryOther = 255;
// A record names players 0 to 6; 7 or more is read as 255 and written back as 7.
constexpr std::uint8_t kRecordEveryOther = 7;
constexpr std::uint8_t kRecordPlayers = 7;
constexpr std::uint32_t kStoreUnitsPerTon = 32;
// Keeps a new mission's index within a byte: the highest one handed out is 254.
constexpr std::size_t kMostMissions = 255;
constexpr std::uint8_t kFirstCrop = 45;
constexpr std::uint8_t kLastCrop = 58;
constexpr std::uint16_t kDepositHolds = 31;  // a deposit counts when it holds more
constexpr std::uint32_t kPiratesDefeatable = 0x20;

// A class above 4 is lowered to 4. The warning comes only when the goal has an amount or a count,
// so an unused goal with an odd class is corrected silently.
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

// The goal bits are not taken over as they stand: the first three city goals are sorted, their
// bits are set anew, and bits outside the known masks are dropped.
Mission mission_from_record(const assets::MissionRecord& record, std::vector<std::string>* warnings) {
    Mission m;
    m.goals = record.goal_bits;
    m.losses = record.loss_bits;
    m.target = record.player < kRecordPlayers ? record.player : kEveryOther;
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
    // The value is signed at this point, so 0xFFFFFFFF counts as -1 and gives message 0, while
    // 70000 gives 65535.
    m.message = static_cast<std::uint16_t>(std::clamp<std::int32_t>(value(4), 0, 65535));
    m.trade_balance = value(5);
    m.protected_cities = static_cast<std::int16_t>(record.value_92);
    m.text = record.text;
    m.goods[0] = {record.byte_2152, record.value_2154};
    m.goods[1] = {record.byte_2156, record.value_2158};
    // The record has just the number of islands, not which ones, so the lists stay empty until
    // prepare_missions fills them.
    m.islands[0].resource = record.byte_32;
    m.islands[1].resource = record.byte_33;
    for (std::size_t i = 0; i < 3; ++i) {
        m.city_goals[i] = city_goal(record.city_goals[i], warnings);
    }
    // Stored as protected city, every city, target city; kept as every city,
    // target city, protected city.
    m.city_goals[3] = city_goal(record.more_city_goals[1], warnings);
    // mission_to_record undoes this reordering; change both together.
    m.city_goals[4] = city_goal(record.more_city_goals[2], warnings);
    m.city_goals[5] = city_goal(record.more_city_goals[0], warnings);
    // Largest town first, and equal goals keep their order. Amounts of 0, 500 and 2000 become
    // 2000, 500 and 0.
    std::stable_sort(
        m.city_goals.begin(), m.city_goals.begin() + 3,
        [](const Mission::CityGoal& a, const Mission::CityGoal& b) { return a.inhabitants > b.inhabitants; });
    // Sorting may have moved the goals away from their old bits, so bits 0 to 2 are rebuilt from
    // the amounts. In the example above bits 0 and 1 are set and bit 2 is cleared, even if the
    // record had it set.
    for (std::uint32_t i = 0; i < 3; ++i) {
        m.goals &= ~(1u << i);
        if (m.city_goals[i].inhabitants != 0) {
            m.goals |= 1u << i;
        }
    }
    if ((m.goals & ~kMissionGoals) != 0) {
        if (warnings != nullptr) {
            warnings->push_back("mission: goal bits that can never be met dropped");
        }
        m.goals &= kMissionGoals;
    }
    // Comparing by size finds unknown bits as long as the known ones are the lowest bits without a
    // gap.
    if (m.losses > kMissionLosses) {
        if (warnings != nullptr) {
            warnings->push_back("mission: unknown loss conditions dropped");
        }
        m.losses &= kMissionLosses;
    }
    return m;
}

// The way back to a record. Numbers too large for their field are held at its maximum instead of
// wrapping, so a very large value does not survive the round trip.
assets::MissionRecord mission_to_record(const Mission& mission, std::uint32_t number) {
    assets::MissionRecord r;
    r.slot = number;
    r.goal_bits = mission.goals;
    r.loss_bits = mission.losses;
    r.player = mission.target < kRecordPlayers ? mission.target : kRecordEveryOther;
    r.byte_43 = static_cast<std::uint8_t>(std::min<std::uint16_t>(mission.defeated, 255));
    for (const std::uint8_t p : mission.defeat) {
        // The record has flags for players 0 to 6; a higher number in the list is left out.
        if (p < kRecordPlayers) r.player_flags[p] = 1;
    }
    const auto value = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    r.values_64[0] = value(mission.cities);
    r.values_64[1] = value(mission.inhabitants);
    r.values_64[2] = value(mission.kept[0]);
    r.values_64[3] = value(mission.balance);
    r.values_64[4] = mission.message;
    r.values_64[5] = value(mission.trade_balance);
    r.values_64[6] = value(mission.kept[1]);
    // Goes through a signed 16-bit value so that -1 is stored as 65535, which the reader's cast
    // turns back into -1.
    r.value_92 = static_cast<std::uint16_t>(static_cast<std::int16_t>(
        std::clamp<std::int32_t>(mission.protected_cities, std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max())));
    r.text = mission.text;
    // Without the limit 70000 would wrap to 4464 and make the goal far easier.
    const auto tons = [](std::uint32_t amount) {
        return static_cast<std::uint16_t>(std::min<std::uint32_t>(amount, 65535));
    };
    r.byte_2152 = mission.goods[0].ware;
    r.value_2154 = tons(mission.goods[0].amount);
    r.byte_2156 = mission.goods[1].ware;
    r.value_2158 = tons(mission.goods[1].amount);
    // Stores how many islands the goal has, at most 255; which ones they are is lost and has to be
    // searched again after reading.
    const auto count = [](const Mission::IslandGoal& goal) {
        return static_cast<std::uint8_t>(std::min<std::size_t>(goal.islands.size(), 255));
    };
    r.byte_32 = mission.islands[0].resource;
    r.byte_34 = count(mission.islands[0]);
    r.byte_33 = mission.islands[1].resource;
    r.byte_35 = count(mission.islands[1]);
    const auto goal = [](const Mission::CityGoal& g) {
        return assets::MissionRecord::CityGoal{static_cast<std::uint32_t>(g.inhabitants), g.class_, g.count};
    };
    for (std::size_t i = 0; i < 3; ++i) r.city_goals[i] = goal(mission.city_goals[i]);
    r.more_city_goals[0] = goal(mission.city_goals[5]);
    r.more_city_goals[1] = goal(mission.city_goals[3]);
    r.more_city_goals[2] = goal(mission.city_goals[4]);
    return r;
}

namespace {

// Gives the goods goals to the free slots in order. A good that is refused uses up no slot: with
// an unknown good first and two trade goods after it, those two still land in slots 0 and 1.
void take_goods_goals(const World& world, const assets::ScenarioGoals& goals, std::string_view name,
                      std::vector<std::string>* warnings, Mission& m) {
    std::size_t filled = 0;
    for (const auto& [good, tons] : goals.goods) {
        const std::optional<std::uint8_t> ware = assets::ware_of(world.goods, good);
        // The slot check comes first because `filled` indexes the goods and shifts the goal bit
        // below.
        if (filled < m.goods.size() && ware && world.goods.is_trade(*ware)) {
            // Multiplied in 64 bits: 10 tons are 320 units, but 200 million tons are 6.4 billion,
            // more than 32 bits hold, and are capped rather than wrapped.
            const std::uint64_t amount = std::uint64_t{tons} * kStoreUnitsPerTon;
            m.goods[filled] = {*ware, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                          amount, std::numeric_limits<std::uint32_t>::max()))};
            m.goals |= kGoalGoods1 << filled;
            ++filled;
            continue;
        }
        if (warnings != nullptr) {
            warnings->push_back(
                std::string(name) + ": the goal names " + good +
                (filled < m.goods.size() ? ", a good this game does not know" : ", a third good"));
        }
    }
}

// Works on the caller's player list, not on the one in the world. Slots count from 0 here and from
// 1 in the warnings. A slot or faction that doesn't fit is skipped and the others still apply.
void seat_factions(const World& world, const assets::PackageScenario& scenario, std::vector<Player>& players,
                   std::vector<std::string>* warnings) {
    for (const auto& [slot, faction_id] : scenario.slots) {
        const std::string prefix = scenario.id + ": slot " + std::to_string(unsigned{slot} + 1);
        const std::optional<std::uint8_t> faction = find_faction(world.factions, faction_id);
        if (slot < players.size() && faction) {
            Player& p = players[slot];
            if (behaviour_of(world.factions, *faction) == FactionBehaviour::settlers) {
                p.faction = *faction;
                // An empty seat becomes a computer player; a human or computer player keeps its
                // kind and just changes faction.
                if (p.kind == PlayerKind::nobody) p.kind = PlayerKind::computer;
            } else if (p.kind != PlayerKind::human) {
                // Other behaviours leave the seat without a player but keep the faction, which
                // prepare_missions later reads to recognise pirates.
                p.kind = PlayerKind::nobody;
                p.faction = *faction;
            } else if (warnings != nullptr) {
                warnings->push_back(prefix +
                                    " is a person's; only a faction of the settlers' behaviour takes it");
            }
        } else if (warnings != nullptr) {
            warnings->push_back(slot < players.size() ? prefix + " names no faction " + faction_id
                                                      : prefix + " is not a slot of the map");
        }
    }
}

// Crops 45 to 58 are looked up as fertility bits 0 to 13, so resource 47 tests bit 2. Any other
// resource needs a deposit of its kind with a value of at least 32.
bool offers(const WorldIsland& island, std::uint8_t resource) {
    if (resource >= kFirstCrop && resource <= kLastCrop) {
        return (island.fertility >> (resource - kFirstCrop) & 1u) != 0;
    }
    return std::any_of(island.deposits.begin(), island.deposits.end(),
                       [&](const auto& d) { return d.kind == resource && d.value > kDepositHolds; });
}

}  // namespace

// Tests whether a goal is given, not its size, so a balance of 0 counts. A goal added to
// mission_from_goals must be added here as well, or a scenario with that goal alone gets no
// mission.
bool sets_any_goal(const assets::ScenarioGoals& g) {
    return g.inhabitants || g.cities || g.balance || g.trade_balance || g.defeated || g.castle ||
           g.cathedral || !g.goods.empty() || g.city;
}

// A value and its goal bit are set together; a goal that is absent leaves both at their defaults.
Mission mission_from_goals(const World& world, const assets::ScenarioGoals& goals, std::string text,
                           std::string_view name, std::vector<std::string>* warnings) {
    Mission m;
    m.text = std::move(text);
    if (goals.inhabitants) {
        m.inhabitants = *goals.inhabitants;
        m.goals |= kGoalInhabitants;
    }
    if (goals.cities) {
        m.cities = *goals.cities;
        m.goals |= kGoalCities;
    }
    if (goals.balance) {
        m.balance = *goals.balance;
        m.goals |= kGoalBalance;
    }
    if (goals.trade_balance) {
        m.trade_balance = *goals.trade_balance;
        m.goals |= kGoalTradeBalance;
    }
    if (goals.defeated) {
        m.defeated = *goals.defeated;
        m.goals |= kGoalDefeated;
    }
    if (goals.castle) m.goals |= kGoalPalace;
    if (goals.cathedral) m.goals |= kGoalCathedral;
    take_goods_goals(world, goals, name, warnings, m);
    if (goals.city) {
        // The reader keeps the count within 0 to 2^31 - 1.
        m.city_goals[0] = {goals.city->inhabitants, goals.city->resident_class,
                           static_cast<std::uint32_t>(std::max(goals.city->count, 0))};
        // With a single city goal in slot 0 there is nothing to sort, unlike in
        // mission_from_record.
        m.goals |= kGoalCity1;
    }
    return m;
}

void apply_package_scenario(World& world, const assets::PackageScenario& scenario, std::string_view language,
                            std::vector<std::string>* warnings) {
    // Changes are gathered in a copy, which replaces the world's list once seats, money and
    // missions are settled.
    std::vector<Player> players = world.players;
    if (scenario.money) {
        for (Player& p : players) {
            if (p.kind == PlayerKind::human) p.gold = *scenario.money;
        }
    }
    seat_factions(world, scenario, players, warnings);
    if (sets_any_goal(scenario.goals)) {
        Mission m =
            mission_from_goals(world, scenario.goals, scenario.briefing(language), scenario.id, warnings);
        // Taken before the push, so it is the new mission's index: with 10 missions the new one is
        // number 10. With 255 or more, number 254 is overwritten, and players who already had that
        // number get the new mission too.
        const std::size_t count = world.missions.size();
        if (count < kMostMissions) {
            world.missions.push_back(std::move(m));
        } else {
            world.missions[kMostMissions - 1] = std::move(m);
        }
        const auto index = static_cast<std::uint8_t>(std::min<std::size_t>(count, kMostMissions - 1));
        for (Player& p : players) {
            if (p.kind == PlayerKind::human) p.mission = index;
        }
    }
    world.players = std::move(players);
    const std::size_t n = world.players.size();
    // The relations form a square table, 49 entries for 7 players. Tables of the right size keep
    // their contents; otherwise they are reset from the new players, so this has to follow the
    // assignment above.
    if (world.diplomacy.relations.size() != n * n || world.diplomacy.last_attacker.size() != n) {
        world.diplomacy.reset(world.players, world.factions);
    }
    prepare_missions(world);
}

// Can be called again: an island list that is already filled is kept, so no island is entered
// twice.
void prepare_missions(World& world) {
    for (Mission& m : world.missions) {
        for (std::size_t g = 0; g < m.islands.size(); ++g) {
            Mission::IslandGoal& goal = m.islands[g];
            if ((m.goals & (kGoalIslands1 << g)) == 0 || !goal.islands.empty()) continue;
            for (std::size_t i = 0; i < world.islands.size(); ++i) {
                if (offers(world.islands[i], goal.resource))
                    goal.islands.push_back(static_cast<std::uint16_t>(i));
            }
        }
    }
    for (const Player& p : world.players) {
        // A number past the end of the list means the player has no mission.
        if (p.mission >= world.missions.size()) continue;
        const Mission& m = world.missions[p.mission];
        if ((m.goals & kGoalDefeat) == 0) continue;
        for (const std::uint8_t d : m.defeat) {
            if (d < world.players.size() &&
                behaviour_of(world.factions, world.players[d].faction) == FactionBehaviour::pirates) {
                // The flag is set here but not cleared. It depends on the faction of the player to
                // be defeated, whatever that player's kind, and on a mission that some player
                // really has.
                world.flags |= kPiratesDefeatable;
            }
        }
    }
}

}  // namespace tavro::sim
