#include "tests/sim/world_compare.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tavro::sim::fixture {

// A list of records without padding or floating point compares as one block:
// their bytes are equal exactly when their members are, and the long lists
// (the world's grid of cells) would otherwise go element by element through
// this program's unoptimised comparisons after every tick of a long game.
template <class T>
bool same_members(const std::vector<T>& a, const std::vector<T>& b) {
    if constexpr (std::has_unique_object_representations_v<T> && !std::is_same_v<T, bool>) {
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
    } else {
        return a == b;
    }
}

template <class T>
bool same_members(const T& a, const T& b) {
    return a == b;
}

std::vector<std::string> world_differences(const World& a, const World& b) {
    std::vector<std::string> differ;
#define TAVRO_COMPARE(member)                    \
    do {                                         \
        if (!same_members(a.member, b.member)) { \
            differ.emplace_back(#member);        \
        }                                        \
    } while (false)
    TAVRO_COMPARE(width);
    TAVRO_COMPARE(height);
    TAVRO_COMPARE(players);
    TAVRO_COMPARE(factions);
    TAVRO_COMPARE(balance);
    TAVRO_COMPARE(packages);
    TAVRO_COMPARE(own_buildings);
    TAVRO_COMPARE(own_figures);
    TAVRO_COMPARE(goods);
    TAVRO_COMPARE(resident_classes);
    TAVRO_COMPARE(levels);
    TAVRO_COMPARE(ships);
    TAVRO_COMPARE(next_ship_id);
    TAVRO_COMPARE(cities);
    TAVRO_COMPARE(animals);
    TAVRO_COMPARE(soldiers);
    TAVRO_COMPARE(next_soldier_id);
    TAVRO_COMPARE(towers);
    TAVRO_COMPARE(building_damage);
    TAVRO_COMPARE(hits);
    TAVRO_COMPARE(diplomacy);
    TAVRO_COMPARE(productions);
    TAVRO_COMPARE(growth);
    TAVRO_COMPARE(random);
    TAVRO_COMPARE(houses);
    TAVRO_COMPARE(house_clocks);
    TAVRO_COMPARE(house_phases);
    TAVRO_COMPARE(time_ms);
    TAVRO_COMPARE(island_epoch);
    TAVRO_COMPARE(city_name_cursor);
    TAVRO_COMPARE(disasters);
    TAVRO_COMPARE(next_disaster_number);
    TAVRO_COMPARE(drought_level);
    TAVRO_COMPARE(flags);
    TAVRO_COMPARE(scenario_value);
    TAVRO_COMPARE(tutorial);
    TAVRO_COMPARE(tutorial_extra);
    TAVRO_COMPARE(edited);
    TAVRO_COMPARE(next_drought_ms);
    TAVRO_COMPARE(drought_pattern);
    TAVRO_COMPARE(volcanoes);
    TAVRO_COMPARE(source);
    TAVRO_COMPARE(simulation_state);
    TAVRO_COMPARE(scripts);
    TAVRO_COMPARE(package_scenario);
    TAVRO_COMPARE(campaign_part);
    TAVRO_COMPARE(unit_groups);
    TAVRO_COMPARE(blueprints);
    TAVRO_COMPARE(blueprint_auto);
    TAVRO_COMPARE(scenario_rules);
    TAVRO_COMPARE(scenario_info);
    TAVRO_COMPARE(markers);
    TAVRO_COMPARE(scenario_script);
    TAVRO_COMPARE(editor_state);
    TAVRO_COMPARE(planned_islands);
    TAVRO_COMPARE(rule_copy);
    TAVRO_COMPARE(max_cities_per_island);
    TAVRO_COMPARE(cost_buildings);
    TAVRO_COMPARE(free_productions);
    TAVRO_COMPARE(cells);
    TAVRO_COMPARE(missions);
    TAVRO_COMPARE(outcome);
#undef TAVRO_COMPARE
    if (a.islands.size() != b.islands.size()) {
        differ.emplace_back("islands");
    } else {
        for (std::size_t i = 0; i < a.islands.size(); ++i) {
            // The maps' comparison leaves their revisions out already.
            if (!(a.islands[i] == b.islands[i])) {
                differ.push_back("islands[" + std::to_string(i) + "]");
            }
        }
    }
    return differ;
}

}  // namespace tavro::sim::fixture

namespace tavro::sim::fixture {

namespace {

bool to_come(std::string_view name) {
    return std::find(kSectionsToCome.begin(), kSectionsToCome.end(), name) != kSectionsToCome.end();
}

// One island member by member; `name` is the member's name in
// kSectionsToCome, the difference is reported with the island's index.
void island_differences(const WorldIsland& a, const WorldIsland& b, std::size_t index, bool leave_out,
                        std::vector<std::string>& differ) {
    const auto compare = [&](std::string_view name, bool same) {
        if (!same && !(leave_out && to_come("islands." + std::string(name)))) {
            differ.push_back("islands[" + std::to_string(index) + "]." + std::string(name));
        }
    };
#define TAVRO_COMPARE_ISLAND(member) compare(#member, same_members(a.member, b.member))
#define TAVRO_COMPARE_HEADER(member) \
    compare("header." #member, same_members(a.header().member, b.header().member))
    // The header's stored record `raw` is left out: no section carries it,
    // and the export takes that record from the source file instead.
    TAVRO_COMPARE_HEADER(chunk);
    TAVRO_COMPARE_HEADER(number);
    TAVRO_COMPARE_HEADER(width);
    TAVRO_COMPARE_HEADER(height);
    TAVRO_COMPARE_HEADER(flags);
    TAVRO_COMPARE_HEADER(x);
    TAVRO_COMPARE_HEADER(y);
    TAVRO_COMPARE_HEADER(template_number);
    TAVRO_COMPARE_HEADER(size_class);
    TAVRO_COMPARE_HEADER(climate);
    TAVRO_COMPARE_HEADER(no_template);
    TAVRO_COMPARE_HEADER(deposits);
    TAVRO_COMPARE_HEADER(player_bits);
    TAVRO_COMPARE_HEADER(state_a);
    TAVRO_COMPARE_HEADER(epoch);
    TAVRO_COMPARE_HEADER(fertility);
    TAVRO_COMPARE_HEADER(drought);
    TAVRO_COMPARE_HEADER(drought_time);
    TAVRO_COMPARE_HEADER(explored);
    TAVRO_COMPARE_HEADER(drought_start);
    TAVRO_COMPARE_HEADER(craters);
    TAVRO_COMPARE_HEADER(flag2);
    compare("map", a.map == b.map);  // its revisions left out
    TAVRO_COMPARE_ISLAND(x);
    TAVRO_COMPARE_ISLAND(y);
    TAVRO_COMPARE_ISLAND(slots);
    TAVRO_COMPARE_ISLAND(census_step);
    TAVRO_COMPARE_ISLAND(epoch);
    TAVRO_COMPARE_ISLAND(drought);
    TAVRO_COMPARE_ISLAND(drought_end_ms);
    TAVRO_COMPARE_ISLAND(drought_start);
    TAVRO_COMPARE_ISLAND(craters);
    TAVRO_COMPARE_ISLAND(flag2);
    TAVRO_COMPARE_ISLAND(climate_index);
    TAVRO_COMPARE_ISLAND(explored);
    // `cursed` is left out: the natives' curse writes it and nothing reads
    // it, so no section carries it.
    TAVRO_COMPARE_ISLAND(island_data);
    TAVRO_COMPARE_ISLAND(player_bits);
    TAVRO_COMPARE_ISLAND(claims);
    TAVRO_COMPARE_ISLAND(random_fertility);
#undef TAVRO_COMPARE_ISLAND
#undef TAVRO_COMPARE_HEADER
}

}  // namespace

std::vector<std::string> saved_world_differences(const World& a, const World& b, bool leave_out) {
    std::vector<std::string> differ;
    const auto compare = [&](std::string_view name, bool same) {
        if (!same && !(leave_out && to_come(name))) differ.emplace_back(name);
    };
#define TAVRO_COMPARE(member) compare(#member, same_members(a.member, b.member))
    TAVRO_COMPARE(width);
    TAVRO_COMPARE(height);
    if (a.players.size() != b.players.size()) {
        differ.emplace_back("players");
    } else {
        // A player's mission names one of the missions: a member of theirs.
        bool missions = true;
        for (std::size_t i = 0; i < a.players.size(); ++i) {
            Player pa = a.players[i];
            missions = missions && pa.mission == b.players[i].mission;
            pa.mission = b.players[i].mission;
            if (!(pa == b.players[i])) differ.push_back("players[" + std::to_string(i) + "]");
        }
        compare("players.mission", missions);
    }
    TAVRO_COMPARE(factions);
    TAVRO_COMPARE(balance);
    TAVRO_COMPARE(packages);
    TAVRO_COMPARE(own_buildings);
    TAVRO_COMPARE(own_figures);
    TAVRO_COMPARE(goods);
    TAVRO_COMPARE(resident_classes);
    TAVRO_COMPARE(levels);
    TAVRO_COMPARE(ships);
    TAVRO_COMPARE(next_ship_id);
    TAVRO_COMPARE(cities);
    TAVRO_COMPARE(animals);
    TAVRO_COMPARE(soldiers);
    TAVRO_COMPARE(next_soldier_id);
    TAVRO_COMPARE(towers);
    TAVRO_COMPARE(building_damage);
    TAVRO_COMPARE(hits);
    TAVRO_COMPARE(diplomacy);
    TAVRO_COMPARE(productions);
    TAVRO_COMPARE(growth.timers);
    TAVRO_COMPARE(growth.phases);
    TAVRO_COMPARE(growth.entries);
    TAVRO_COMPARE(random);
    TAVRO_COMPARE(houses);
    TAVRO_COMPARE(house_clocks);
    TAVRO_COMPARE(house_phases);
    TAVRO_COMPARE(time_ms);
    TAVRO_COMPARE(island_epoch);
    TAVRO_COMPARE(city_name_cursor);
    TAVRO_COMPARE(disasters);
    TAVRO_COMPARE(next_disaster_number);
    TAVRO_COMPARE(drought_level);
    TAVRO_COMPARE(flags);
    TAVRO_COMPARE(scenario_value);
    TAVRO_COMPARE(tutorial);
    TAVRO_COMPARE(tutorial_extra);
    TAVRO_COMPARE(edited);
    TAVRO_COMPARE(next_drought_ms);
    TAVRO_COMPARE(drought_pattern);
    TAVRO_COMPARE(volcanoes);
    TAVRO_COMPARE(source);
    TAVRO_COMPARE(simulation_state);
    TAVRO_COMPARE(scripts);
    TAVRO_COMPARE(package_scenario);
    TAVRO_COMPARE(campaign_part);
    TAVRO_COMPARE(unit_groups);
    TAVRO_COMPARE(blueprints);
    TAVRO_COMPARE(blueprint_auto);
    TAVRO_COMPARE(scenario_rules);
    TAVRO_COMPARE(scenario_info);
    TAVRO_COMPARE(markers);
    TAVRO_COMPARE(scenario_script);
    TAVRO_COMPARE(editor_state);
    TAVRO_COMPARE(planned_islands);
    TAVRO_COMPARE(rule_copy);
    TAVRO_COMPARE(max_cities_per_island);
    TAVRO_COMPARE(cost_buildings);
    TAVRO_COMPARE(free_productions);
    TAVRO_COMPARE(cells);
    TAVRO_COMPARE(missions);
    TAVRO_COMPARE(outcome);
#undef TAVRO_COMPARE
    if (a.islands.size() != b.islands.size()) {
        differ.emplace_back("islands");
    } else {
        for (std::size_t i = 0; i < a.islands.size(); ++i) {
            island_differences(a.islands[i], b.islands[i], i, leave_out, differ);
        }
    }
    return differ;
}

}  // namespace tavro::sim::fixture
