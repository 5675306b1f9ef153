#include "tests/sim/world_compare.h"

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
