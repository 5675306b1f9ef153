/*
 * Compares the decoded parts of a save with the World they are meant for and returns the first
 * mismatch as an error, or Ok; nothing is changed. The parts are optional, and an absent one is
 * skipped. Where one part has to agree with another, as player states with players, the saved part
 * is the measure if present and the base World otherwise. Some later steps rely on sizes compared
 * earlier, so the order matters for more than the text that gets reported.
 */
#include <string>
#include <string_view>
#include <unordered_map>

#include "sim/save/apply.h"
#include "sim/world/scenario_checks.h"

namespace tavro::sim::save {

namespace hc = halvkit::core;

// emplace keeps the entry already there, so of two islands with the same number the one with the
// lower index is found.
std::unordered_map<std::uint16_t, std::uint16_t> islands_by_number(const World& world) {
    std::unordered_map<std::uint16_t, std::uint16_t> first;
    first.reserve(world.islands.size());
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        first.emplace(world.islands[i].number, static_cast<std::uint16_t>(i));
    }
    return first;
}

// The checks in the order their texts are reported; each reads the base World
// as it is and, where it says so, the other decoded parts.
hc::Result<hc::Ok> check(const World& world, const Decoded& d) {
    const auto error = [](std::string_view text) {
        return hc::Error{hc::ErrorKind::damaged, "TAVRO: " + std::string(text)};
    };
    const std::size_t n = world.islands.size();
    // The island test comes first because the index is used right after it. Width and height are
    // exclusive: on a map 50 wide, x 49 is on it and x 50 is not.
    const auto on_island = [&](std::uint64_t island, std::uint64_t x, std::uint64_t y) {
        if (island >= n) return false;
        const IslandMap& map = world.islands[static_cast<std::size_t>(island)].map;
        return x < map.width && y < map.height;
    };
    const auto inside = [&](const auto& records) {
        for (const auto& r : records) {
            if (!on_island(r.island, r.x, r.y)) return false;
        }
        return true;
    };

    // The loops below index the decoded islands up to n, which holds only because the sizes are
    // compared here.
    if (d.islands && d.islands->size() != n) return error("islands do not match");
    if (d.climates) {
        for (const auto& [island, climate] : d.climates->islands) {
            if (island >= n) return error("an island of a climate does not exist");
        }
    }
    if (d.markers && !check_markers(*d.markers, world.width, world.height).empty()) {
        return error("a marker lies outside the world");
    }
    if (d.planned_islands && !check_planned_islands(*d.planned_islands, world.width, world.height).empty()) {
        return error("an island of the world plan lies outside the world");
    }
    if (d.islands) {
        for (std::size_t i = 0; i < n; ++i) {
            if ((*d.islands)[i].number != world.islands[i].number) return error("islands do not match");
        }
    }
    if (d.explored) {
        if (d.explored->size() != n) return error("explored islands do not match");
        for (std::size_t i = 0; i < n; ++i) {
            // Saved islands bring their own deposits, so the explored parts are measured against
            // those, and against the base World's only when the save has no islands.
            const std::size_t deposits =
                d.islands ? (*d.islands)[i].deposits.size() : world.islands[i].deposits.size();
            if ((*d.explored)[i].deposits.size() != deposits) return error("deposits do not match");
        }
    }

    // With four saved players and a base World of two, player_states needs four entries; without
    // saved players it needs two.
    const std::size_t players = d.players ? d.players->size() : world.players.size();
    if ((d.player_states && d.player_states->size() != players) ||
        (d.scores && d.scores->counters.size() != players) ||
        (d.diplomacy && d.diplomacy->player_count != players) ||
        (d.factions && d.factions->player_factions.size() != players)) {
        return error("player sections do not match");
    }
    const std::size_t costs = d.cost_buildings ? d.cost_buildings->size() : world.cost_buildings.size();
    if ((d.fleet && d.fleet->shipyards.size() != costs) || (d.army && d.army->castles.size() != costs)) {
        return error("shipyards or castles do not match");
    }

    // Tiles name their island by its number, not by its index as the cities and productions below
    // do, so the number is turned into an index before the bounds test.
    if (d.tiles && !d.tiles->empty()) {
        const auto first = islands_by_number(world);
        for (const Decoded::TileOverride& tile : *d.tiles) {
            const auto found = first.find(tile.island);
            if (found == first.end() || !on_island(found->second, tile.x, tile.y)) {
                return error("tile outside its island");
            }
        }
    }
    if (d.cities) {
        for (const City& city : *d.cities) {
            if (city.island >= n) return error("city on an unknown island");
        }
    }
    if (d.productions) {
        for (const Production& record : d.productions->records) {
            // Free records stay in the list, and their place is not tested. read_production stores
            // the flag as 0 or 1, so comparing with 1 misses no used record.
            if (record.in_use == 1 && !on_island(record.island, record.x, record.y)) {
                return error("production outside its island");
            }
        }
    }
    if ((d.houses && !inside(*d.houses)) || (d.growth && !inside(*d.growth)) ||
        (d.cost_buildings && !inside(*d.cost_buildings)) || (d.animals && !inside(*d.animals)) ||
        (d.disasters && !inside(*d.disasters))) {
        return error("a record outside its island");
    }
    if (d.volcanoes) {
        for (const Eruption& eruption : d.volcanoes->eruptions) {
            if (eruption.island >= n) return error("eruption on an unknown island");
        }
        for (const LavaLump& lump : d.volcanoes->lumps) {
            if (lump.island >= n) return error("lava of an unknown island");
        }
    }
    if (d.world && d.world->generators.size() > World::kRandomStreams) {
        return error("random generators do not match");
    }
    if (d.fleet) {
        for (const Ship& ship : d.fleet->ships) {
            if (ship.x >= world.width || ship.y >= world.height) return error("ship outside the world");
        }
    }
    if (d.army) {
        for (const Soldier& soldier : d.army->soldiers) {
            // kNoIsland has to be let through before the range test, which it need not pass.
            if (soldier.island != kNoIsland && soldier.island >= n) return error("unit on an unknown island");
        }
    }
    return hc::Ok{};
}

}  // namespace tavro::sim::save
