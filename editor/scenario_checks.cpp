/*
 * Judges a scenario in two separate ways and leaves the world unchanged. start_areas places each
 * starting player, surveys the islands in reach and measures the nearest rival; unfairness then
 * compares the finished areas with one another. goal_problems gathers the player lists and the
 * island finds once, then runs the checks over each mission that has goals. These checks append to
 * one shared list, so the order of the calls is the order of the problems reported.
 */
#include "editor/scenario_checks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>

#include "editor/mission_goals.h"
#include "editor/players.h"
#include "sim/generation/world_preview.h"
#include "sim/outcome/mission.h"
#include "sim/world/world.h"

namespace tavro::editor {

namespace {

using sim::Player;
using sim::PlayerKind;
using sim::PlayerState;
using sim::World;

constexpr std::size_t kCrops = 6;
// Serves both as the kind of a deposit and as the resource of an island goal, as does kGoldWare.
constexpr std::uint8_t kOreWare = 2;
constexpr std::uint8_t kGoldWare = 3;

struct Place {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// The crop counters in their order, tobacco first.
std::array<std::uint32_t*, kCrops> crops_of(StartArea& area) {
    // The position in this array is also the crop number unfairness reports, and position n
    // belongs to fertility bit n + 1 in survey_islands. Both overloads must keep the same order.
    // The pointers lead into area and live no longer than it.
    return {&area.tobacco, &area.spices, &area.sugar_cane, &area.cotton, &area.wine, &area.cocoa};
}

std::array<std::uint32_t, kCrops> crops_of(const StartArea& area) {
    return {area.tobacco, area.spices, area.sugar_cane, area.cotton, area.wine, area.cocoa};
}

// Looks at the record alone, not at the slot it stands in.
bool plays(const Player& player) {
    return (player.kind == PlayerKind::human || player.kind == PlayerKind::computer) &&
           player.state != PlayerState::gone;
}

// Where each player's first placed city on an existing island stands, and
// where its first ship at sea lies, each list walked once.
struct FirstPlaces {
    // Both lists are indexed by player slot and are as long as the world's player list; an empty
    // entry means nothing was found.
    std::vector<std::optional<Place>> city;
    std::vector<std::optional<Place>> ship;
};

FirstPlaces first_places(const World& world) {
    FirstPlaces first;
    first.city.resize(world.players.size());
    first.ship.resize(world.players.size());
    for (const sim::City& city : world.cities) {
        // The bound is tested before the entry is read. A filled entry is left alone, which makes
        // the first fitting city win.
        if (city.owner >= first.city.size() || first.city[city.owner]) continue;
        // A city passed over here does not use up its owner's entry, so a later city of the same
        // owner can still fill it.
        if (!city.kontor_x || !city.kontor_y || city.island >= world.islands.size()) continue;
        const sim::WorldIsland& island = world.islands[city.island];
        // The kontor's place is relative to the island's corner: island x 40 and kontor x 5 give
        // world x 45. The sum is made in 64 bits so that it cannot wrap before the range test.
        const std::uint64_t x = std::uint64_t{island.x} + *city.kontor_x;
        const std::uint64_t y = std::uint64_t{island.y} + *city.kontor_y;
        // A place no tile number can hold is no place on the map.
        if (x > std::numeric_limits<std::uint32_t>::max() || y > std::numeric_limits<std::uint32_t>::max()) {
            continue;
        }
        first.city[city.owner] = Place{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    }
    for (const sim::Ship& ship : world.ships) {
        if (ship.owner >= first.ship.size() || first.ship[ship.owner]) continue;
        // Carts stand in the same list as ships but are no ship at sea. Sunk ships and positions
        // off the map are no start either.
        if (ship.figure == sim::Ship::kTradeCart || ship.sunk || ship.x >= world.width ||
            ship.y >= world.height) {
            continue;
        }
        first.ship[ship.owner] = Place{ship.x, ship.y};
    }
    return first;
}

// Steps 1 and 2: the starting players in order, each at its first city or
// else its first ship.
std::vector<StartArea> starting_players(const World& world) {
    const FirstPlaces first = first_places(world);
    std::vector<StartArea> areas;
    for (std::size_t slot = 0; slot < world.players.size(); ++slot) {
        if (!plays(world.players[slot])) continue;
        const std::optional<Place> start = first.city[slot] ? first.city[slot] : first.ship[slot];
        // A player with neither city nor ship gets no area, so a position in the result is not a
        // slot; area.player carries the slot.
        if (!start) continue;
        StartArea area;
        area.player = static_cast<std::uint8_t>(slot);
        area.x = start->x;
        area.y = start->y;
        areas.push_back(area);
    }
    return areas;
}

// Step 3: per island, the world tiles it covers that show land in the
// preview (beach and above, not sea or surf).
std::vector<std::uint64_t> island_land(const World& world, const sim::WorldPreview& preview) {
    std::vector<std::uint64_t> land(world.islands.size(), 0);
    // The preview is read with the index of a world cell, so the sizes must agree. If they do not,
    // the land stays 0 throughout, and unfairness then finds no difference in land.
    if (preview.tiles.size() != world.cells.size()) return land;
    for (std::size_t index = 0; index < world.islands.size(); ++index) {
        const sim::WorldIsland& island = world.islands[index];
        // The rectangle is cut at the edge of the world: x 90 with width 20 in a world 100 wide
        // ends at 100, so the columns 90 to 99 are read.
        const std::uint64_t right =
            std::min<std::uint64_t>(std::uint64_t{island.x} + island.map.width, world.width);
        const std::uint64_t bottom =
            std::min<std::uint64_t>(std::uint64_t{island.y} + island.map.height, world.height);
        std::uint64_t count = 0;
        for (std::uint64_t y = island.y; y < bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * world.width;
            for (std::uint64_t x = island.x; x < right; ++x) {
                const std::size_t at = row + static_cast<std::size_t>(x);
                // The cell must name this island, as a rectangle may also cover water or another
                // island's tiles. The comparison with surf relies on the order of the preview's
                // tile values.
                if (world.cells[at].island == index && preview.tiles[at] > sim::WorldPreview::Tile::surf)
                    ++count;
            }
        }
        land[index] = count;
    }
    return land;
}

// How far a coordinate lies outside the extent [low, low + size); a size of
// 0 counts as one tile.
std::uint64_t axis_distance(std::uint64_t at, std::uint64_t low, std::uint64_t size) {
    // With low 10 and size 5 the last tile is 14, so 7 lies 3 away, 12 lies 0 away and 16 lies 2
    // away. Without the minimum of 1, low 0 and size 0 would wrap to the largest number and put
    // everything at distance 0.
    const std::uint64_t high = low + std::max<std::uint64_t>(size, 1) - 1;
    if (at < low) return low - at;
    if (at > high) return at - high;
    return 0;
}

// Counts entries whatever amount they hold, while island_finds asks for a value above 0.
std::uint64_t deposits_of(const sim::WorldIsland& island, std::uint8_t ware) {
    return static_cast<std::uint64_t>(
        std::count_if(island.deposits.begin(), island.deposits.end(),
                      [ware](const assets::IslandHeader::Deposit& deposit) { return deposit.kind == ware; }));
}

// Step 4: what the islands within reach of the start offer.
void survey_islands(const World& world, const std::vector<std::uint64_t>& land, StartArea& area) {
    // The counters are raised through these pointers, so the area must stay where it is during the
    // survey.
    const std::array<std::uint32_t*, kCrops> crops = crops_of(area);
    for (std::size_t index = 0; index < world.islands.size(); ++index) {
        const sim::WorldIsland& island = world.islands[index];
        // The longer of the two axis distances counts, so the reach is a square: 3 tiles off on
        // one axis and 8 on the other make 8. A distance of exactly kStartReach is still within
        // it.
        const std::uint64_t distance = std::max(axis_distance(area.x, island.x, island.map.width),
                                                axis_distance(area.y, island.y, island.map.height));
        if (distance > kStartReach) continue;
        ++area.islands;
        // An island in reach of several starts is added in full to each of them.
        area.land += land[index];
        // Crops still to be rolled cannot be counted, so the island is noted as random instead.
        // Its deposits count all the same.
        if (island.random_fertility) {
            ++area.random;
        } else {
            for (std::size_t crop = 0; crop < kCrops; ++crop) {
                // Crop 0, tobacco, reads bit 1 and crop 5, cocoa, reads bit 6.
                if ((island.fertility >> (crop + 1) & 1u) != 0) ++*crops[crop];
            }
        }
        area.ore += static_cast<std::uint32_t>(deposits_of(island, kOreWare));
        area.gold += static_cast<std::uint32_t>(deposits_of(island, kGoldWare));
    }
}

// Step 5: the nearest other start, the longer axis plus a quarter of the
// shorter; starts on the same tile do not count.
void measure_rivals(std::vector<StartArea>& areas) {
    for (std::size_t a = 0; a < areas.size(); ++a) {
        // Zero stands for no rival found, and it remains the result for a lone start.
        std::uint64_t nearest = 0;
        for (std::size_t b = 0; b < areas.size(); ++b) {
            if (b == a) continue;
            // The coordinates are unsigned, so the smaller is taken from the larger; the plain
            // difference could wrap.
            const std::uint64_t dx =
                areas[a].x > areas[b].x ? areas[a].x - areas[b].x : areas[b].x - areas[a].x;
            const std::uint64_t dy =
                areas[a].y > areas[b].y ? areas[a].y - areas[b].y : areas[b].y - areas[a].y;
            // 40 tiles across and 10 down make 40 + 10 / 4 = 42, as the division drops the
            // remainder.
            const std::uint64_t distance = std::max(dx, dy) + std::min(dx, dy) / 4;
            if (distance != 0 && (nearest == 0 || distance < nearest)) nearest = distance;
        }
        // The longer axis plus a quarter can pass 32 bits, so the value is capped before the cast.
        areas[a].rival = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(nearest, std::numeric_limits<std::uint32_t>::max()));
    }
}

// What the islands of the world hold for island goals, gathered once.
struct IslandFinds {
    bool checked = false;  // island goals are looked at at all
    bool any = false;      // the world has islands
    std::uint32_t crops = 0;
    // With 256 entries an 8-bit resource number is a valid index without a check.
    std::array<bool, 256> deposits{};  // a deposit of the ware with something left
};

constexpr std::uint8_t kFirstCropResource = 45;
constexpr std::uint8_t kLastCropResource = 58;
// This is a bit of a mission's goals, while the two constants below are bits of its losses; each
// must be tested against its own field.
constexpr std::uint32_t kGoalTargetCity = 1u << 4;
constexpr std::uint32_t kLossCity = 1u << 0;
constexpr std::uint32_t kLossCities = 1u << 1;

// A plan whose islands are still to be made, or crops rolled at the start,
// leave island goals open until the game begins.
IslandFinds island_finds(const World& world) {
    IslandFinds finds;
    const bool planned = world.planned_islands && !world.planned_islands->plan.islands.empty();
    const bool rolled = std::any_of(world.islands.begin(), world.islands.end(),
                                    [](const sim::WorldIsland& island) { return island.random_fertility; });
    // When this is false the other members keep their defaults and mean nothing, so readers must
    // test checked first.
    finds.checked = !planned && !rolled;
    if (!finds.checked) return finds;
    finds.any = !world.islands.empty();
    for (const sim::WorldIsland& island : world.islands) {
        // The masks are merged because one fertile island anywhere is enough for a crop goal.
        finds.crops |= island.fertility;
        for (const assets::IslandHeader::Deposit& deposit : island.deposits) {
            if (deposit.value > 0) finds.deposits[deposit.kind] = true;
        }
    }
    return finds;
}

// Resource 47 reads bit 2 of the merged crops. Ore and gold are looked up among the deposits, and
// a resource of another number counts as not found.
bool resource_found(const IslandFinds& finds, std::uint8_t resource) {
    if (resource >= kFirstCropResource && resource <= kLastCropResource) {
        return (finds.crops >> (resource - kFirstCropResource) & 1u) != 0;
    }
    return (resource == kOreWare || resource == kGoldWare) && finds.deposits[resource];
}

bool contains(const std::vector<std::uint8_t>& list, std::uint8_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// One mission and what its checks need.
struct MissionCheck {
    // The members are references to the world and to locals of goal_problems, so a check must not
    // be kept beyond its turn of the loop there.
    const World& world;
    const sim::Mission& mission;
    std::uint64_t index;
    const std::vector<std::uint8_t>& holders;
    const std::vector<std::uint8_t>& nameable;
    std::vector<GoalProblem>& found;

    // Can be const because it appends to the list behind the reference, not to a member of its
    // own.
    void report(std::uint8_t kind, std::uint8_t player, std::uint64_t detail) const {
        found.push_back({kind, index, player, detail});
    }
};

// Step 2.4: island goals that no island can meet.
void check_island_goals(const MissionCheck& c, const IslandFinds& finds) {
    if (!finds.checked) return;
    for (std::uint64_t goal = 0; goal < c.mission.islands.size(); ++goal) {
        // The goal bits follow one another, so goal 2 is tested with kGoalIslands1 shifted by 2.
        // The number of the goal becomes the detail of the report.
        if ((c.mission.goals & sim::kGoalIslands1 << goal) == 0) continue;
        if (!finds.any || !resource_found(finds, c.mission.islands[goal].resource)) {
            c.report(GoalProblem::kNoIsland, GoalProblem::kNoneNamed, goal);
        }
    }
}

// Step 2.5: goods goals for wares that are no trade good.
void check_goods_goals(const MissionCheck& c) {
    for (std::uint64_t goal = 0; goal < c.mission.goods.size(); ++goal) {
        // Same scheme as for the islands: a ware is looked at only if its goal bit is set, so
        // leftovers in unused goals raise nothing.
        if ((c.mission.goals & sim::kGoalGoods1 << goal) == 0) continue;
        if (!c.world.goods.is_trade(c.mission.goods[goal].ware)) {
            c.report(GoalProblem::kUnknownGood, GoalProblem::kNoneNamed, goal);
        }
    }
}

// Steps 2.6 and 2.7: players to defeat and the target must be players that
// goals may name, and a lone holder cannot defeat itself.
void check_named_players(const MissionCheck& c) {
    if ((c.mission.goals & sim::kGoalDefeat) != 0) {
        for (const std::uint8_t player : c.mission.defeat) {
            // A player who may not be named is reported for that alone. With two or more holders,
            // naming one of them is accepted.
            if (!contains(c.nameable, player)) {
                c.report(GoalProblem::kNoPlayer, player, 0);
            } else if (c.holders.size() == 1 && c.holders.front() == player) {
                c.report(GoalProblem::kDefeatSelf, player, 0);
            }
        }
    }
    // The target counts only if a goal or loss uses it. kNoPlayer is allowed and is not reported
    // as a missing player.
    const bool targets =
        (c.mission.goals & kGoalTargetCity) != 0 || (c.mission.losses & (kLossCity | kLossCities)) != 0;
    if (targets && c.mission.target != sim::kNoPlayer && !contains(c.nameable, c.mission.target)) {
        c.report(GoalProblem::kNoPlayer, c.mission.target, 0);
    }
}

// Step 2.8: more opponents to defeat than there are.
void check_opponents(const MissionCheck& c) {
    if ((c.mission.goals & sim::kGoalDefeated) == 0) return;
    // One of the nameable players is taken off for the holder: with 4 of them 3 opponents remain,
    // and a goal of 4 is reported with detail 3. The test for empty keeps the unsigned subtraction
    // from wrapping.
    const std::uint64_t opponents = c.nameable.empty() ? 0 : c.nameable.size() - 1;
    if (c.mission.defeated > opponents)
        c.report(GoalProblem::kFewOpponents, GoalProblem::kNoneNamed, opponents);
}

// Step 2.9: a loss by too few cities that holds from the start.
void check_city_loss(const MissionCheck& c) {
    // The test for no holders protects the front() below.
    if ((c.mission.losses & kLossCities) == 0 || c.holders.empty()) return;
    const std::uint8_t target = c.mission.target;
    // With several holders the first one stands for them all.
    const std::uint8_t holder = c.holders.front();
    const auto cities =
        std::count_if(c.world.cities.begin(), c.world.cities.end(), [&](const sim::City& city) {
            // A named target has its own cities counted. Without one, the cities of all owners
            // except the first holder count, and unowned cities are left out.
            if (target != sim::kNoPlayer) return city.owner == target;
            return city.owner != sim::kNoPlayer && city.owner != holder;
        });
    // Having exactly the protected number is still enough: 2 cities against 2 pass, 1 against 2 is
    // reported.
    if (static_cast<std::int64_t>(cities) < std::int64_t{c.mission.protected_cities}) {
        c.report(GoalProblem::kTargetNoCity, target, 0);
    }
}

// Step 3: with missions in play, every human needs one.
void check_humans(const World& world, const std::vector<std::uint8_t>& slots,
                  std::vector<GoalProblem>& found) {
    // A mission number past the end of the list means the player has none. The slots must be valid
    // indexes into the player list.
    const auto holds = [&](std::uint8_t slot) { return world.players[slot].mission < world.missions.size(); };
    // If no player holds a mission, missions are not in play and nobody is missing one.
    if (std::none_of(slots.begin(), slots.end(), holds)) return;
    for (const std::uint8_t slot : slots) {
        // Computers without a mission are accepted. The mission index in this report is a mere 0
        // and does not point at the first mission.
        if (world.players[slot].kind == PlayerKind::human && !holds(slot)) {
            found.push_back({GoalProblem::kHumanWithout, 0, slot, 0});
        }
    }
}

}  // namespace

std::vector<StartArea> start_areas(const World& world, const assets::BuildingTable& buildings) {
    std::vector<StartArea> areas = starting_players(world);
    // Leaves before the preview is made, which is needed for the land counts alone.
    if (areas.empty()) return areas;
    // The land is counted once per island and shared by the surveys of all starts.
    const std::vector<std::uint64_t> land = island_land(world, sim::preview_of(world, buildings));
    for (StartArea& area : areas) survey_islands(world, land, area);
    measure_rivals(areas);
    return areas;
}

std::vector<Unfairness> unfairness(const std::vector<StartArea>& areas) {
    // Pointers into the caller's list, which stays unchanged while they are in use.
    std::vector<const StartArea*> kept;
    for (const StartArea& area : areas) {
        // A start with no island in reach is neither judged nor used as a measure for the others.
        if (area.islands > 0) kept.push_back(&area);
    }
    std::vector<Unfairness> found;
    if (kept.size() < 2) return found;

    // This first pass finds what exists at some start and the largest land. It must be complete
    // before a start is judged, since a lack counts only against what others have.
    bool random = false;
    std::array<bool, kCrops> crop_somewhere{};
    bool ore = false;
    bool gold = false;
    std::uint64_t largest = 0;
    for (const StartArea* area : kept) {
        // One random island at one start is enough to switch off the crop comparison for
        // everybody, as its crops are not known yet.
        random = random || area->random > 0;
        const std::array<std::uint32_t, kCrops> crops = crops_of(*area);
        for (std::size_t crop = 0; crop < kCrops; ++crop)
            crop_somewhere[crop] = crop_somewhere[crop] || crops[crop] > 0;
        ore = ore || area->ore > 0;
        gold = gold || area->gold > 0;
        largest = std::max(largest, area->land);
    }

    for (const StartArea* area : kept) {
        // Below 70 % of the largest; the product of two u64 needs 128 bits.
        if (static_cast<unsigned __int128>(area->land) * 100 < static_cast<unsigned __int128>(largest) * 70) {
            // With 1000 tiles as the largest, 699 is reported and 700 is not, as 70000 is not
            // below 70000.
            found.push_back({Unfairness::kLand, area->player, 0});
        }
        if (!random) {
            const std::array<std::uint32_t, kCrops> crops = crops_of(*area);
            for (std::size_t crop = 0; crop < kCrops; ++crop) {
                // A crop that no start has is no disadvantage and is passed over.
                if (crop_somewhere[crop] && crops[crop] == 0)
                    found.push_back({Unfairness::kCrop, area->player, crop});
            }
        }
        if (ore && area->ore == 0) found.push_back({Unfairness::kOre, area->player, 0});
        if (gold && area->gold == 0) found.push_back({Unfairness::kGold, area->player, 0});
    }
    return found;
}

std::vector<GoalProblem> goal_problems(const World& world) {
    const std::vector<std::uint8_t> slots = player_slots(world);
    const std::vector<std::uint8_t> nameable = goal_players(world);
    const IslandFinds finds = island_finds(world);
    std::vector<GoalProblem> found;
    std::vector<std::uint8_t> holders;
    for (std::size_t index = 0; index < world.missions.size(); ++index) {
        const sim::Mission& mission = world.missions[index];
        // The list is reused from mission to mission and must be emptied first, or holders of the
        // last one would remain.
        holders.clear();
        for (const std::uint8_t slot : slots) {
            if (world.players[slot].mission == index) holders.push_back(slot);
        }
        // kGoalComputers by itself does not make a goal, so it is masked out before the test.
        const bool goals = (mission.goals & ~sim::kGoalComputers) != 0;
        // A mission that nobody holds and that has no goals is treated as unused and reported
        // nowhere.
        if (holders.empty() && !goals) continue;
        const MissionCheck check{world, mission, index, holders, nameable, found};
        // A held mission without goals gets this one report, and its losses are not examined.
        if (!goals) {
            check.report(GoalProblem::kNoGoals, GoalProblem::kNoneNamed, 0);
            continue;
        }
        // A mission with goals but no holder is still checked below, so those checks must cope
        // with an empty list of holders.
        if (holders.empty()) check.report(GoalProblem::kNobodyHolds, GoalProblem::kNoneNamed, 0);
        check_island_goals(check, finds);
        check_goods_goals(check);
        check_named_players(check);
        check_opponents(check);
        check_city_loss(check);
    }
    // Runs once after the loop because it looks at players and not at a single mission.
    check_humans(world, slots, found);
    return found;
}

}  // namespace tavro::editor
