/*
 * Measures a world against fixed limits and records each excess, then words the records as English
 * lines. Small checks append to one shared list and none stops at the first excess, so a caller
 * gets the whole picture in one go. A record holds numbers and an island index, not text, so
 * describe must be given the world the record came from to name the right island. The limits stand
 * once, as constants, and travel inside the record where the wording needs them.
 */
#include "editor/original_limits.h"

#include <algorithm>
#include <cstddef>

#include "sim/world/world.h"

namespace tavro::editor {

namespace {

using Kind = LimitProblem::Kind;
using sim::World;

// Halvoria's own game.
constexpr std::uint32_t kMapWidth = 500;
constexpr std::uint32_t kMapHeight = 350;
constexpr std::uint64_t kIslands = 50;
constexpr std::uint64_t kIslandSide = 255;
constexpr std::uint64_t kDeposits = 2;
constexpr std::uint64_t kIslandCities = 7;
constexpr std::uint64_t kCities = 75;
constexpr std::uint64_t kShips = 150;
constexpr std::uint64_t kSoldiers = 400;
constexpr std::uint64_t kTowers = 350;
constexpr std::uint64_t kPlayers = 4;

// The limit itself still passes: 75 cities give nothing, 76 give one record with value 76 and
// limit 75. The island index stays 0, so this serves only counts of the whole world.
void at_most(std::vector<LimitProblem>& problems, Kind kind, std::uint64_t value, std::uint64_t limit) {
    if (value > limit) problems.push_back({kind, value, limit, 0, 0, 0});
}

void map_size(const World& world, std::vector<LimitProblem>& problems) {
    // The size must match exactly, so a smaller map is reported just like a larger one. Value and
    // limit stay 0 because describe takes the expected size from the constants.
    if (world.width != kMapWidth || world.height != kMapHeight) {
        problems.push_back({Kind::map_size, 0, 0, 0, world.width, world.height});
    }
}

// Size and deposits of each island, in island order.
void island_shapes(const World& world, std::vector<LimitProblem>& problems) {
    for (std::size_t index = 0; index < world.islands.size(); ++index) {
        const sim::WorldIsland& island = world.islands[index];
        // One record covers both sides, since it carries width and height together. 255 x 255
        // passes, 256 x 10 does not.
        if (island.map.width > kIslandSide || island.map.height > kIslandSide) {
            problems.push_back(
                {Kind::island_size, 0, kIslandSide, index, island.map.width, island.map.height});
        }
        // Tested apart from the size, so one island can give two records, the size first.
        if (island.deposits.size() > kDeposits) {
            problems.push_back({Kind::deposits, island.deposits.size(), kDeposits, index, 0, 0});
        }
    }
}

// A city's number names its slot on the island, so an island counts at
// least its highest number plus one.
void island_city_counts(const World& world, std::vector<LimitProblem>& problems) {
    // Indexed by the island's position in the world's list, not by the number the island carries.
    std::vector<std::uint64_t> counts(world.islands.size(), 0);
    for (const sim::City& city : world.cities) {
        // A city whose island index is outside the list would write past the counts. It is left
        // out here but still counts in the world's total of cities.
        if (city.island >= counts.size()) continue;
        std::uint64_t& count = counts[city.island];
        // A lone city with number 7 gives max(1, 8) = 8, over the limit of 7. Cities that share a
        // number still add up: three with number 0 give 1, 2, 3.
        count = std::max<std::uint64_t>(count + 1, std::uint64_t{city.number} + 1);
    }
    for (std::size_t index = 0; index < counts.size(); ++index) {
        if (counts[index] > kIslandCities) {
            problems.push_back({Kind::island_cities, counts[index], kIslandCities, index, 0, 0});
        }
    }
}

void record_counts(const World& world, std::vector<LimitProblem>& problems) {
    at_most(problems, Kind::cities, world.cities.size(), kCities);
    at_most(problems, Kind::ships, world.ships.size(), kShips);
    at_most(problems, Kind::soldiers, world.soldiers.size(), kSoldiers);
    at_most(problems, Kind::towers, world.towers.size(), kTowers);
    const auto players =
        std::count_if(world.players.begin(), world.players.end(), [](const sim::Player& player) {
            // Gone players and neutral parties keep their records in the list, so its size would
            // count too many.
            return player.state != sim::PlayerState::gone && player.kind != sim::PlayerKind::nobody;
        });
    at_most(problems, Kind::players, static_cast<std::uint64_t>(players), kPlayers);
}

void package_content(const World& world, std::vector<LimitProblem>& problems) {
    // Three sources share one record, which tells that such content exists but not which kind.
    if (!world.own_buildings.empty() || !world.own_figures.empty() || !world.goods.own_goods.empty()) {
        problems.push_back({Kind::package_content, 0, 0, 0, 0, 0});
    }
    if (!world.resident_classes.empty() || !world.levels.empty()) {
        problems.push_back({Kind::package_classes, 0, 0, 0, 0, 0});
    }
}

void package_rules(const World& world, std::vector<LimitProblem>& problems) {
    // The whole list is compared, so a changed faction is reported as well as an added one.
    if (world.factions != sim::base_factions()) problems.push_back({Kind::package_factions, 0, 0, 0, 0, 0});
    if (!(world.balance == sim::Balance{})) problems.push_back({Kind::balance, 0, 0, 0, 0, 0});
    if (!world.scenario_script.empty()) problems.push_back({Kind::script, 0, 0, 0, 0, 0});
}

void pirate_peace(const World& world, std::vector<LimitProblem>& problems) {
    const bool lasting =
        std::any_of(world.players.begin(), world.players.end(), [](const sim::Player& player) {
            // One player with this bit is enough, whatever the player's kind or state.
            return (player.character() & sim::Player::kLastingPiratePeace) != 0;
        });
    if (lasting) problems.push_back({Kind::pirate_peace, 0, 0, 0, 0, 0});
}

std::string island_label(const LimitProblem& problem, const World& world) {
    // The line shows the number the island carries. An index outside the list is shown as it is
    // instead of being looked up.
    const std::uint64_t number =
        problem.island < world.islands.size() ? world.islands[problem.island].number : problem.island;
    return "island " + std::to_string(number);
}

}  // namespace

std::vector<LimitProblem> original_limit_problems(const World& world) {
    // The order of these calls is the order of the records and so of the lines in
    // check_original_limits.
    std::vector<LimitProblem> problems;
    map_size(world, problems);
    at_most(problems, Kind::islands, world.islands.size(), kIslands);
    island_shapes(world, problems);
    island_city_counts(world, problems);
    record_counts(world, problems);
    package_content(world, problems);
    package_rules(world, problems);
    pirate_peace(world, problems);
    return problems;
}

std::string describe(const LimitProblem& problem, const World& world) {
    const std::string value = std::to_string(problem.value);
    const std::string limit = std::to_string(problem.limit);
    const std::string size = std::to_string(problem.width) + " x " + std::to_string(problem.height);
    // Captures the strings above by reference, so it must not outlive this call.
    const auto count = [&](const char* name) { return value + " " + name + ", the original holds " + limit; };
    switch (problem.kind) {
        case Kind::map_size:
            return "the map is " + size + " tiles, the original's is " + std::to_string(kMapWidth) + " x " +
                   std::to_string(kMapHeight);
        case Kind::islands:
            return count("islands");
        case Kind::cities:
            return count("cities");
        case Kind::ships:
            return count("ships");
        case Kind::soldiers:
            return count("soldiers");
        case Kind::towers:
            return count("towers");
        case Kind::players:
            return count("players");
        case Kind::island_size:
            return island_label(problem, world) + " is " + size + " tiles, the original's are at most " +
                   limit + " a side";
        case Kind::deposits:
            return island_label(problem, world) + " has " + value +
                   " deposits, the original's have at most " + limit;
        case Kind::island_cities:
            return island_label(problem, world) + " has " + value + " cities, the original's hold at most " +
                   limit;
        case Kind::package_content:
            return "buildings, figures or goods of a content package";
        case Kind::package_classes:
            return "classes of inhabitants or unlock levels of a content package";
        case Kind::package_factions:
            return "factions of a content package";
        case Kind::balance:
            return "values of the balance changed by a content package";
        case Kind::script:
            return "a script";
        case Kind::pirate_peace:
            return "a lasting peace with the pirates";
    }
    // Every enumerator returns above, so this is reached only by a kind outside the enumeration,
    // which gives an empty line.
    return {};
}

std::vector<std::string> check_original_limits(const World& world) {
    std::vector<std::string> lines;
    for (const LimitProblem& problem : original_limit_problems(world))
        lines.push_back(describe(problem, world));
    return lines;
}

}  // namespace tavro::editor
