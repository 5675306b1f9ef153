#pragma once

// Where a map holds more than Halvoria's own game can: a map meant to be
// played or exported in that game's format must stay within its limits.
// Nothing here changes the world.

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// One excess of a world over Halvoria's game. Fields a kind does not use
// are 0.
struct LimitProblem {
    enum class Kind : std::uint8_t {
        map_size = 0,  // width, height: the world's
        islands = 1,
        cities = 2,
        ships = 3,  // trade carts included
        soldiers = 4,
        towers = 5,
        players = 6,      // not gone and not a neutral party
        island_size = 7,  // island, width, height
        deposits = 8,     // island
        island_cities = 9,
        package_content = 10,
        package_classes = 11,
        package_factions = 12,
        balance = 13,
        script = 14,
        pirate_peace = 15,
    };

    Kind kind = Kind::map_size;
    std::uint64_t value = 0;   // what the world has
    std::uint64_t limit = 0;   // the most Halvoria's game allows
    std::uint64_t island = 0;  // the island's index in the world
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const LimitProblem&, const LimitProblem&) = default;
};

// Every excess of the world, in a fixed order: map, islands, each island,
// the cities of each island, the counts, then package content, factions,
// balance, script and pirate peace.
std::vector<LimitProblem> original_limit_problems(const sim::World& world);

// The English line of one record.
std::string describe(const LimitProblem& problem, const sim::World& world);

// The line of every excess, in order; empty when the world fits.
std::vector<std::string> check_original_limits(const sim::World& world);

}  // namespace tavro::editor
