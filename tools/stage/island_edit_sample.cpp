/*
 * Exercises the world's island operations on a private copy and prints each answer. One island
 * keeps its town, to show that turning it is refused; another is cleared first and then moved,
 * turned, grown and copied. The operations share that one world, so each starts from what the
 * earlier ones left, and a validation of the whole world ends the run. A wrong answer does not
 * stop the sequence but makes the final result false.
 */
#include "tools/stage/island_edit_sample.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "halvkit/core/result.h"
#include "sim/world/validate.h"

namespace {

namespace ts = tavro::sim;
using halvkit::core::Ok;
using halvkit::core::Result;

std::string answer(const Result<Ok>& result) {
    return result.ok() ? "done" : "refused, \"" + result.error().message + "\"";
}

// Takes the size from the tile map, so a turn or growth shows at once, for example "50 x 40 at
// (10, 20)".
std::string place(const ts::WorldIsland& island) {
    return std::to_string(island.map.width) + " x " + std::to_string(island.map.height) + " at (" +
           std::to_string(island.x) + ", " + std::to_string(island.y) + ")";
}

// Gives the first match in table order, or null when no type is sailable. The pointer leads into
// the table, which must outlive it.
const tavro::assets::BuildingType* open_sea(const tavro::assets::BuildingTable& buildings) {
    for (const auto& type : buildings.types) {
        if (ts::sailable_building(type)) {
            return &type;
        }
    }
    return nullptr;
}

// The island of the first city, else island 0.
std::size_t town_island(const ts::World& world) {
    return world.cities.empty() ? 0 : world.cities.front().island;
}

}  // namespace

bool show_island_editing(const ts::World& sample, const tavro::assets::BuildingTable& buildings) {
    std::printf("Island editing on a copy of the sample world:\n");
    const tavro::assets::BuildingType* sea = open_sea(buildings);
    if (sample.islands.size() < 2 || sea == nullptr) {
        std::printf("  the sample world needs two islands and a type of open sea\n");
        return false;
    }
    ts::World world = sample;
    const std::size_t town = town_island(world);
    // Always a valid index, as there are at least two islands: town 0 gives 1, town 3 gives 0.
    const std::size_t other = town == 0 ? 1 : 0;
    bool expected = true;
    // The other island's towns and their land are taken off the copy: an
    // island with a town on it is neither turned nor grown.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> towns;
    // The keys are gathered before anything is removed, so the walk does not depend on what
    // removal does to the list. The productions below are handled the same way.
    for (const ts::City& city : world.cities) {
        if (city.island == other) towns.emplace_back(city.island, city.number);
    }
    for (const auto& [at, number] : towns) world.remove_city(at, number);
    std::vector<ts::Production> built;
    for (const ts::Production& p : world.productions) {
        if (p.in_use == 1 && p.island == other) built.push_back(p);
    }
    for (const ts::Production& p : built) world.remove_production(p.island, p.x, p.y);
    // And the village's castle.
    std::erase_if(world.cost_buildings, [other](const ts::CostBuilding& b) { return b.island == other; });
    // And the land units standing on it.
    world.erase_soldiers([other](const ts::Soldier& s) { return s.island == other; });
    // Runs over every cell even when no town was found, so owner marks without a town go too.
    for (ts::MapCell& cell : world.islands[other].map.cells) {
        cell.owner = ts::kNoPlayer;
        cell.city = 255;
    }
    if (!towns.empty())
        std::printf("  the towns of island %zu taken off the copy: %zu\n", other, towns.size());

    const auto town_turn = world.rotate_island(town, &buildings);
    std::printf("  turn island %zu, the town's: %s\n", town, answer(town_turn).c_str());
    // The one operation that has to be refused; success here counts as a failure of the sample.
    expected = expected && !town_turn.ok();

    const ts::WorldIsland& island = world.islands[other];
    // Copied out before the move, because the way back needs the old position: from (30, 40) to
    // (33, 42) and again to (30, 40).
    const std::uint32_t x = island.x;
    const std::uint32_t y = island.y;
    const auto moved = world.move_island(other, x + 3, y + 2, &buildings);
    std::printf("  move island %zu from (%u, %u) to (%u, %u): %s\n", other, x, y, x + 3, y + 2,
                answer(moved).c_str());
    const auto back = world.move_island(other, x, y, &buildings);
    std::printf("  and back: %s\n", answer(back).c_str());
    expected = expected && moved.ok() && back.ok();

    // Taken after the move back and before the first turn, as the state that a full circle must
    // restore.
    const ts::World before_turns = world;
    bool turned = true;
    for (int turn = 0; turn < 4 && turned; ++turn) {
        const auto result = world.rotate_island(other, &buildings);
        turned = result.ok();
        std::printf("  turn island %zu: %s, now %s\n", other, answer(result).c_str(),
                    place(world.islands[other]).c_str());
    }
    // A circle broken off by a refusal never counts as the same, whatever the tiles look like.
    // Only tiles and deposits are compared.
    const bool same = turned && world.islands[other].map == before_turns.islands[other].map &&
                      world.islands[other].deposits == before_turns.islands[other].deposits;
    std::printf("  after four turns its tiles and deposits are %s\n",
                same ? "as they were" : "NOT as they were");
    expected = expected && same;

    // Two tiles on each side add four to both measures: 50 x 40 becomes 54 x 44.
    const auto grown = world.grow_island(other, 2, 2, 2, 2, *sea, &buildings);
    std::printf("  grow island %zu by 2 on every side with open sea: %s, now %s\n", other,
                answer(grown).c_str(), place(world.islands[other]).c_str());
    expected = expected && grown.ok();

    const auto number = world.free_island_number();
    const ts::WorldIsland& source = world.islands[other];
    const std::uint32_t copy_x = source.x;
    // Uses the height after growing and leaves two rows between: with y 10 and height 44 the
    // source fills rows 10 to 53 and the copy starts at 56.
    const std::uint32_t copy_y = source.y + source.map.height + 2;
    // Without a free number an error of the same result type stands in, so the printing and the
    // check below need no case of their own.
    const auto copied = number
                            ? world.copy_island(other, copy_x, copy_y, *number, &buildings)
                            : Result<Ok>(halvkit::core::Error{halvkit::core::ErrorKind::limit, "no number"});
    std::printf("  copy it under the free number %d to (%u, %u): %s\n", number ? int{*number} : -1, copy_x,
                copy_y, answer(copied).c_str());
    expected = expected && copied.ok();
    if (copied.ok()) {
        // Relies on the copy being the last island in the list.
        const auto removed = world.remove_island(world.islands.size() - 1, &buildings);
        std::printf("  take the copy out: %s, %zu islands\n", answer(removed).c_str(), world.islands.size());
        expected = expected && removed.ok();
    }

    const auto valid = ts::validate(world);
    std::printf("  validate: %s\n", valid.ok() ? "passes" : valid.error().message.c_str());
    return expected && valid.ok();
}
