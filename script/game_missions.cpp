// A player's mission for scripts: read as a table, or set from a table of
// the goals a package scenario can name.

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assets/package_scenarios.h"
#include "halvkit/core/text_encoding.h"
#include "script/game_api.h"
#include "sim/outcome/mission.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::script {

namespace hc = halvkit::core;
namespace hs = halvkit::script;
using hs::Value;

namespace {

using Entries = std::vector<std::pair<std::string, Value>>;
using TablePointer = std::shared_ptr<const hs::Table>;

// Upper bound for goals stored as int32. Negated, it is also the lower bound of the two balances,
// so -2147483647 is the smallest balance a script can ask for.
constexpr std::int64_t kMostInt32 = 2147483647;
// Tons are held in steps of 1/32, as the shift by 5 in mission_table shows. 134217727 * 32 =
// 4294967264 still fits 32 unsigned bits, while one ton more would reach 2^32 and wrap.
constexpr std::int64_t kMostGoodTons = 134217727;

// The goal bits this table names; bit 11 marks a computer player's mission
// and is no goal.
constexpr std::uint32_t kNamedGoals = sim::kGoalCity1 | sim::kGoalCities | sim::kGoalInhabitants |
                                      sim::kGoalBalance | sim::kGoalDefeated | sim::kGoalComputers |
                                      sim::kGoalGoods1 | sim::kGoalGoods2 | sim::kGoalTradeBalance |
                                      sim::kGoalPalace | sim::kGoalCathedral;

hc::Error mission_error(std::string_view what) {
    return game_error("set_mission", what);
}

// One goal number: an integer within its range.
hc::Result<std::int64_t> bounded(const Value& value, std::string_view name, std::int64_t smallest,
                                 std::int64_t largest) {
    // Only a value held as an integer gives a pointer here. A string, a table or nil falls through
    // to the same message as a number out of range, such as "cities must be a whole number from 0
    // to 2147483647". Callers rely on this range for their narrowing casts.
    const std::int64_t* number = std::get_if<std::int64_t>(&value);
    if (number != nullptr && *number >= smallest && *number <= largest) return *number;
    std::string what(name);
    what.append(" must be a whole number from ")
        .append(std::to_string(smallest))
        .append(" to ")
        .append(std::to_string(largest));
    return mission_error(what);
}

// The pointer is borrowed from the value, so it must not outlive it. Null stands for any value
// that is not a table, and each caller turns that into its own message.
const hs::Table* table_of(const Value& value) {
    const TablePointer* table = std::get_if<TablePointer>(&value);
    return table != nullptr ? table->get() : nullptr;
}

// --- reading -------------------------------------------------------------------------

Value mission_table(const sim::World& world, const sim::Mission& m) {
    // A goal whose bit is clear is left out of the table, whatever its field holds, so a script
    // can tell a goal of 0 from no goal.
    const auto has = [&](std::uint32_t bit) { return (m.goals & bit) != 0; };
    const auto number = [](std::int64_t value) { return Value(value); };
    Entries named;
    // The simulation keeps the text in code page 1252 and scripts see UTF-8; mission_of converts
    // it back on the way in.
    named.emplace_back("text", Value(hc::cp1252_to_utf8(m.text)));
    if (has(sim::kGoalInhabitants)) named.emplace_back("inhabitants", number(m.inhabitants));
    if (has(sim::kGoalCities)) named.emplace_back("cities", number(m.cities));
    if (has(sim::kGoalBalance)) named.emplace_back("balance", number(m.balance));
    if (has(sim::kGoalTradeBalance)) named.emplace_back("trade_balance", number(m.trade_balance));
    if (has(sim::kGoalDefeated)) named.emplace_back("defeated", number(m.defeated));
    if (has(sim::kGoalPalace)) named.emplace_back("castle", Value(true));
    if (has(sim::kGoalCathedral)) named.emplace_back("cathedral", Value(true));
    if (has(sim::kGoalGoods1) || has(sim::kGoalGoods2)) {
        Entries goods;
        for (std::size_t slot = 0; slot < 2; ++slot) {
            // Slot 0 tests kGoalGoods1 and slot 1 the bit next above it, so this relies on
            // kGoalGoods2 being that bit. Either slot may be filled without the other.
            if (!has(sim::kGoalGoods1 << slot)) continue;
            const sim::Mission::GoodsGoal& g = m.goods[slot];
            // Back to whole tons, rounding down: a stored 320 reads as 10, and so does 335.
            goods.emplace_back(good_id(world, g.ware), number(g.amount >> 5));
        }
        named.emplace_back("goods", hs::make_table(std::move(goods), {}));
    }
    if (has(sim::kGoalCity1)) {
        // Only the first city goal is read, the one that goes with kGoalCity1.
        const sim::Mission::CityGoal& c = m.city_goals[0];
        named.emplace_back("city", hs::make_table({{"inhabitants", number(c.inhabitants)},
                                                   {"class", number(c.class_)},
                                                   {"count", number(c.count)}},
                                                  {}));
    }
    // Tells the script that the table does not describe the whole mission: a goal bit without a
    // name here is set, bit 11 among them, or there are losses. read_goal knows no "other", so
    // such a table is refused when handed back unchanged.
    if ((m.goals & ~kNamedGoals) != 0 || m.losses != 0) named.emplace_back("other", Value(true));
    return hs::make_table(std::move(named), {});
}

// --- the goals table, entry by entry -------------------------------------------------------

struct Goals {
    // The text stays outside the scenario goals because mission_from_goals takes it as an argument
    // of its own, in another encoding.
    assets::ScenarioGoals goals;
    std::string text;  // UTF-8
};

hc::Result<hc::Ok> read_city_goal(const Value& value, Goals& into) {
    const hs::Table* city = table_of(value);
    if (city == nullptr) return mission_error("city must be a table");
    // Filled apart and copied over only when every entry has passed. Entries left out keep the
    // defaults of CityGoal, so even an empty table sets a city goal.
    assets::ScenarioGoals::CityGoal goal;
    for (const auto& [name, entry] : city->named) {
        if (name == "inhabitants") {
            HALVKIT_TRY(const std::int64_t n, bounded(entry, "city.inhabitants", 0, kMostInt32));
            goal.inhabitants = static_cast<std::int32_t>(n);
        } else if (name == "class") {
            // The limit of 255 is what makes the cast to a byte lossless.
            HALVKIT_TRY(const std::int64_t n, bounded(entry, "city.class", 0, 255));
            goal.resident_class = static_cast<std::uint8_t>(n);
        } else if (name == "count") {
            HALVKIT_TRY(const std::int64_t n, bounded(entry, "city.count", 0, kMostInt32));
            goal.count = static_cast<std::int32_t>(n);
        } else {
            return mission_error("a city goal has no " + name);
        }
    }
    into.goals.city = goal;
    return hc::Ok{};
}

hc::Result<hc::Ok> read_goods_goal(const Value& value, std::string_view package, Goals& into) {
    const hs::Table* goods = table_of(value);
    // A plain list such as {"wood", "tools"} has no tons. Without this test its entries would be
    // passed over in silence, since the loop sees the named ones only.
    if (goods == nullptr || !goods->list.empty())
        return mission_error("goods must be a table of goods' names and tons");
    for (const auto& [name, entry] : goods->named) {
        HALVKIT_TRY(const std::int64_t tons, bounded(entry, "the tons of " + name, 0, kMostGoodTons));
        // A bare name belongs to the calling package: "cloth" from package "isles" becomes
        // "isles:cloth". A name that already has a colon is taken as it stands.
        std::string id = name.find(':') != std::string::npos ? name : std::string(package) + ":" + name;
        into.goals.goods.emplace_back(std::move(id), static_cast<std::uint32_t>(tons));
    }
    return hc::Ok{};
}

hc::Result<hc::Ok> read_goal(const std::string& name, const Value& value, std::string_view package,
                             Goals& into) {
    // Uses the goal's own name in the message, so each branch below states only its range, which
    // has to match the type it casts to.
    const auto number = [&](std::int64_t smallest, std::int64_t largest) {
        return bounded(value, name, smallest, largest);
    };
    if (name == "text") {
        const std::string* text = std::get_if<std::string>(&value);
        if (text == nullptr) return mission_error("text must be a string");
        into.text = *text;
    } else if (name == "castle" || name == "cathedral") {
        const bool* on = std::get_if<bool>(&value);
        // False is accepted and leaves the building's goal unset, the same as leaving the entry
        // out.
        if (on == nullptr) return mission_error(name + " must be true or false");
        (name == "castle" ? into.goals.castle : into.goals.cathedral) = *on;
    } else if (name == "inhabitants") {
        HALVKIT_TRY(const std::int64_t n, number(0, kMostInt32));
        into.goals.inhabitants = static_cast<std::int32_t>(n);
    } else if (name == "cities") {
        HALVKIT_TRY(const std::int64_t n, number(0, kMostInt32));
        into.goals.cities = static_cast<std::int32_t>(n);
    } else if (name == "balance") {
        HALVKIT_TRY(const std::int64_t n, number(-kMostInt32, kMostInt32));
        into.goals.balance = static_cast<std::int32_t>(n);
    } else if (name == "trade_balance") {
        HALVKIT_TRY(const std::int64_t n, number(-kMostInt32, kMostInt32));
        into.goals.trade_balance = static_cast<std::int32_t>(n);
    } else if (name == "defeated") {
        HALVKIT_TRY(const std::int64_t n, number(0, 65535));
        into.goals.defeated = static_cast<std::uint16_t>(n);
    } else if (name == "city") {
        return read_city_goal(value, into);
    } else if (name == "goods") {
        return read_goods_goal(value, package, into);
    } else {
        // An unknown name is an error, so a misspelt goal does not quietly vanish from the
        // mission.
        return mission_error("there is no goal " + name);
    }
    return hc::Ok{};
}

// The goals of the table, checked entry by entry in the order of their
// names, which the sandbox hands over sorted, so every machine reports the
// same fault first.
hc::Result<Goals> read_goals(const hs::Table& table, std::string_view package) {
    Goals goals;
    for (const auto& [name, value] : table.named) {
        HALVKIT_TRY(std::ignore, read_goal(name, value, package, goals));
    }
    // Counted after the loop, so a bad name or amount in any entry is reported before this. A good
    // with 0 tons counts as well.
    if (goals.goals.goods.size() > 2) return mission_error("at most two goods");
    return goals;
}

// The mission the goals make; none when they set no goal.
hc::Result<std::optional<sim::Mission>> mission_of(const sim::World& world, const Goals& goals) {
    // The text is not part of what is asked here, so a table with nothing but a text also gives no
    // mission.
    if (!sim::sets_any_goal(goals.goals)) return std::optional<sim::Mission>();
    std::vector<std::string> warnings;
    sim::Mission mission = sim::mission_from_goals(world, goals.goals, hc::utf8_to_cp1252(goals.text),
                                                   "game.set_mission", &warnings);
    // One warning is enough to refuse the mission, and the script is told only the first. The
    // mission already built is dropped.
    if (!warnings.empty()) return hc::Error{hc::ErrorKind::script, warnings.front()};
    return std::optional<sim::Mission>(std::move(mission));
}

}  // namespace

GameResult game_mission(const GameScripts& host, Arguments arguments) {
    const auto player = integer_argument(arguments, 0);
    if (!player) return game_error("mission", "the player's number is missing");
    const sim::World& world = host.world();
    // This must come before the lookup, as the number is used as an index into the players. A
    // number that is no player's gives nil, not an error.
    if (!is_player(world, *player)) return Value();
    const std::uint8_t index = world.players[static_cast<std::size_t>(*player)].mission;
    // An index past the end of the missions means that the player has none, which reads as nil.
    if (index >= world.missions.size()) return Value();
    return mission_table(world, world.missions[index]);
}

GameResult game_set_mission(GameScripts& host, const GameScripts::Package& package, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    // The simulation is at hand only while after_tick runs the handlers, so a script cannot set a
    // mission from its top level code.
    if (simulation == nullptr) return not_running("set_mission");
    const auto player = integer_argument(arguments, 0);
    if (!player) return mission_error("the player's number is missing");
    std::optional<sim::Mission> mission;
    // With nil or no second argument the mission stays empty and is handed on like that, exactly
    // as for a table that sets no goal.
    if (!nil_argument(arguments, 1)) {
        const hs::Table* table = table_of(arguments[1]);
        if (table == nullptr) return mission_error("the goals must be a table");
        // Bare goods names are completed with the package's id, not with the script's own id,
        // which can be that of a scenario.
        HALVKIT_TRY(const Goals goals, read_goals(*table, package.package));
        HALVKIT_TRY(mission, mission_of(host.world(), goals));
    }
    // The goals are checked first, so a faulty table is an error even for a number that is no
    // player's. The test also sees the full number before the cast to a byte, which would turn 256
    // into 0.
    if (!is_player(host.world(), *player)) return Value(false);
    return Value(simulation->script_mission(static_cast<std::uint8_t>(*player), std::move(mission)));
}

}  // namespace tavro::script
