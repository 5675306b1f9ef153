// Where the computer players' cities lie and how long their ships sail
// between them: the points and voyage times that supplying, settling and the
// strategy's nearness weigh.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Microseconds a tile without a ship to measure: a straight step and a
// diagonal one.
constexpr std::uint64_t kStraightStep = 400000;
constexpr std::uint64_t kDiagonalStep = 565685;
constexpr std::uint32_t kMostSeconds = 1000000;

std::int32_t held_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Point Engine::city_point(const City& city) const {
    if (city.island >= world.islands.size()) return Point{};
    const WorldIsland& island = world.islands[city.island];
    if (!city.kontor_x || !city.kontor_y) return island_point(island);
    return Point{held_i32(std::int64_t{island.x} + *city.kontor_x),
                 held_i32(std::int64_t{island.y} + *city.kontor_y)};
}

Point Engine::island_point(const WorldIsland& island) const {
    return Point{held_i32(std::int64_t{island.x} + island.map.width / 2),
                 held_i32(std::int64_t{island.y} + island.map.height / 2)};
}

std::uint32_t Engine::sail_seconds(const AiPlayer& p, Point a, Point b) const {
    using Wide = unsigned __int128;
    std::uint64_t straight = kStraightStep;
    std::uint64_t diagonal = kDiagonalStep;
    const Ship* ship = first_ship(p.player);
    const std::uint32_t speed = ship == nullptr ? 0 : sim.fleet.speed_milli(*ship);
    if (speed != 0) {
        straight = 1'000'000'000u / speed;
        diagonal = straight * 1414 / 1000;
    }
    const std::uint64_t dx = static_cast<std::uint64_t>(std::abs(std::int64_t{a.x} - b.x));
    const std::uint64_t dy = static_cast<std::uint64_t>(std::abs(std::int64_t{a.y} - b.y));
    const Wide micro =
        Wide{straight} * (std::max(dx, dy) - std::min(dx, dy)) + Wide{diagonal} * std::min(dx, dy);
    return static_cast<std::uint32_t>(std::min<Wide>(micro * 5 / 4000000, kMostSeconds));
}

}  // namespace tavro::sim::ai
