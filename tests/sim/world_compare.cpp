#include "tests/sim/world_compare.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "assets/chunk_file.h"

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

// The claims as the savegame holds them: a grid without a claim is none.
std::vector<std::uint8_t> saved_claims(const WorldIsland& island) {
    const std::size_t area = static_cast<std::size_t>(island.map.width) * island.map.height;
    const bool any = std::any_of(island.claims.begin(), island.claims.end(),
                                 [](std::uint8_t claim) { return claim != kNoCity; });
    return any && island.claims.size() == area ? island.claims : std::vector<std::uint8_t>{};
}

// The script states as their section holds them: a generator's increment
// is odd.
std::vector<ScriptState> saved_scripts(std::vector<ScriptState> scripts) {
    for (ScriptState& state : scripts) state.random_increment |= 1;
    return scripts;
}

// The source file as its section holds it: its chunks by name and payload,
// without Halvoria's island layers.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> saved_source(
    const std::shared_ptr<const assets::ChunkFile>& source) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks;
    if (!source) return chunks;
    for (const assets::Chunk& chunk : source->chunks) {
        if (chunk.name == "INSELHAUS") continue;
        const auto payload = source->payload(chunk);
        chunks.emplace_back(chunk.name.substr(0, 15),
                            std::vector<std::uint8_t>(payload.begin(), payload.end()));
    }
    return chunks;
}

std::vector<assets::IslandHeader::Crater> saved_header_craters(const WorldIsland& island) {
    std::vector<assets::IslandHeader::Crater> craters;
    for (const Crater& crater : island.craters) {
        craters.push_back({static_cast<std::uint8_t>(std::min<std::uint16_t>(crater.x, 255)),
                           static_cast<std::uint8_t>(std::min<std::uint16_t>(crater.y, 255)), crater.state});
    }
    return craters;
}

// One island member by member, the difference reported with the island's
// index.
void island_differences(const WorldIsland& a, const WorldIsland& b, std::size_t index,
                        std::vector<std::string>& differ) {
    const auto compare = [&](std::string_view name, bool same) {
        if (!same) {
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
    // The island section carries the craters once; both copies are made of
    // it, the header's with a byte a coordinate.
    compare("header.craters", saved_header_craters(a) == saved_header_craters(b));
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
    compare("claims", saved_claims(a) == saved_claims(b));
    TAVRO_COMPARE_ISLAND(random_fertility);
#undef TAVRO_COMPARE_ISLAND
#undef TAVRO_COMPARE_HEADER
}

// Whether two ledgers are equal as a savegame holds them: the wares that
// never counted anything are left out (the next closed minute makes their
// records again, all zero). Compared in place: a city's ledger is large, and
// the twins compare it after every tick.
bool same_saved_ledger(const GoodsLedger& a, const GoodsLedger& b) {
    if (a.minutes != b.minutes) return false;
    const GoodsLedger::Ware none{};
    const auto saved = [&none](const GoodsLedger& ledger, std::size_t w) -> const GoodsLedger::Ware& {
        return w < ledger.wares.size() && ledger.wares[w].seen ? ledger.wares[w] : none;
    };
    const std::size_t wares = std::max(a.wares.size(), b.wares.size());
    for (std::size_t w = 0; w < wares; ++w) {
        if (!(saved(a, w) == saved(b, w))) return false;
    }
    return true;
}

// One record member by member, the names as `kind.member`; a difference in a
// member not named here is reported as the whole record's, so that a member
// added later is never passed over.
template <typename Record>
class RecordCompare {
public:
    RecordCompare(const Record& a, const Record& b, std::string kind, std::size_t index,
                  std::vector<std::string>& differ)
        : a_(a), b_(b), kind_(std::move(kind)), index_(index), differ_(differ) {}

    // Compares a member and makes it equal in the copies that the check of
    // the whole record compares.
    template <typename Member>
    void member(std::string_view name, Member Record::*field) {
        const bool same = same_members(a_.*field, b_.*field);
        if (!same) {
            differ_.push_back(kind_ + "[" + std::to_string(index_) + "]." + std::string(name));
            named_ = true;
        }
        rest_a_.*field = Member{};
        rest_b_.*field = Member{};
    }

    // A member that no section carries: made equal, never compared.
    template <typename Member>
    void left_out(Member Record::*field) {
        rest_a_.*field = Member{};
        rest_b_.*field = Member{};
    }

    ~RecordCompare() {
        if (!named_ && !(rest_a_ == rest_b_)) differ_.push_back(kind_ + "[" + std::to_string(index_) + "]");
    }

    Record& rest_a() { return rest_a_; }
    Record& rest_b() { return rest_b_; }

private:
    const Record& a_;
    const Record& b_;
    Record rest_a_ = a_;
    Record rest_b_ = b_;
    std::string kind_;
    std::size_t index_;
    bool named_ = false;
    std::vector<std::string>& differ_;
};

void city_differences(const City& a, const City& b, std::size_t index, std::vector<std::string>& differ) {
    RecordCompare<City> c(a, b, "cities", index, differ);
#define TAVRO_COMPARE_CITY(field) c.member(#field, &City::field)
    TAVRO_COMPARE_CITY(island);
    TAVRO_COMPARE_CITY(number);
    TAVRO_COMPARE_CITY(owner);
    TAVRO_COMPARE_CITY(name);
    TAVRO_COMPARE_CITY(stock);
    TAVRO_COMPARE_CITY(kontor_x);
    TAVRO_COMPARE_CITY(kontor_y);
    TAVRO_COMPARE_CITY(reserved);
    TAVRO_COMPARE_CITY(incoming);
    TAVRO_COMPARE_CITY(capacity);
    TAVRO_COMPARE_CITY(residents);
    TAVRO_COMPARE_CITY(class_satisfaction);
    TAVRO_COMPARE_CITY(tax_rates);
    TAVRO_COMPARE_CITY(supplies);
    TAVRO_COMPARE_CITY(main_supply);
    TAVRO_COMPARE_CITY(main_supply_extra);
    TAVRO_COMPARE_CITY(pressure);
    TAVRO_COMPARE_CITY(upgrade_slots);
    TAVRO_COMPARE_CITY(house_round);
    TAVRO_COMPARE_CITY(material_lock);
    TAVRO_COMPARE_CITY(material_clock);
    TAVRO_COMPARE_CITY(supply_summary);
    TAVRO_COMPARE_CITY(population_mark);
    TAVRO_COMPARE_CITY(disaster_count);
    TAVRO_COMPARE_CITY(event_time);
    TAVRO_COMPARE_CITY(monument_credit);
    TAVRO_COMPARE_CITY(monument_time);
    TAVRO_COMPARE_CITY(trade);
    TAVRO_COMPARE_CITY(goodwill);
    TAVRO_COMPARE_CITY(trader_coming);
    TAVRO_COMPARE_CITY(give_up_count);
    TAVRO_COMPARE_CITY(attacked_time);
    TAVRO_COMPARE_CITY(defence_byte);
    TAVRO_COMPARE_CITY(purchases);
    TAVRO_COMPARE_CITY(sales);
    TAVRO_COMPARE_CITY(history);
#undef TAVRO_COMPARE_CITY
    if (!same_saved_ledger(a.ledger, b.ledger))
        differ.push_back("cities[" + std::to_string(index) + "].ledger");
    c.rest_a().ledger = GoodsLedger{};
    c.rest_b().ledger = GoodsLedger{};
}

void cost_building_differences(const CostBuilding& a, const CostBuilding& b, std::size_t index,
                               std::vector<std::string>& differ) {
    RecordCompare<CostBuilding> c(a, b, "cost_buildings", index, differ);
#define TAVRO_COMPARE_COST(field) c.member(#field, &CostBuilding::field)
    TAVRO_COMPARE_COST(kind);
    TAVRO_COMPARE_COST(island);
    TAVRO_COMPARE_COST(x);
    TAVRO_COMPARE_COST(y);
    TAVRO_COMPARE_COST(flag);
    TAVRO_COMPARE_COST(order);
    // Two values of Halvoria's record that nothing reads; the export takes
    // them from the source file.
    c.left_out(&CostBuilding::value_a);
    c.left_out(&CostBuilding::value_b);
    TAVRO_COMPARE_COST(ship);
    TAVRO_COMPARE_COST(wait_s);
    TAVRO_COMPARE_COST(fetch_pending);
    TAVRO_COMPARE_COST(ship_figure);
    TAVRO_COMPARE_COST(progress);
    TAVRO_COMPARE_COST(material_a);
    TAVRO_COMPARE_COST(material_b);
    TAVRO_COMPARE_COST(rate);
    TAVRO_COMPARE_COST(short_cycles);
    TAVRO_COMPARE_COST(launch_failures);
    TAVRO_COMPARE_COST(weapons);
    TAVRO_COMPARE_COST(queue);
#undef TAVRO_COMPARE_COST
}

// A ship as the savegame holds it: plundered only under the white flag
// (raising the flag clears it anyway), and the time of its next exploring
// step only while it explores (starting sets it anew).
Ship saved_ship(const Ship& ship) {
    Ship saved = ship;
    saved.plundered = ship.plundered && ship.white_flag;
    if (ship.exploring == 0) saved.explore_due_ms = 0;
    return saved;
}

void ship_differences(const Ship& a_ship, const Ship& b_ship, std::size_t index,
                      std::vector<std::string>& differ) {
    const Ship a = saved_ship(a_ship);
    const Ship b = saved_ship(b_ship);
    RecordCompare<Ship> c(a, b, "ships", index, differ);
#define TAVRO_COMPARE_SHIP(field) c.member(#field, &Ship::field)
    TAVRO_COMPARE_SHIP(id);
    TAVRO_COMPARE_SHIP(name);
    TAVRO_COMPARE_SHIP(x);
    TAVRO_COMPARE_SHIP(y);
    TAVRO_COMPARE_SHIP(fine_x);
    TAVRO_COMPARE_SHIP(fine_y);
    TAVRO_COMPARE_SHIP(figure);
    TAVRO_COMPARE_SHIP(owner);
    TAVRO_COMPARE_SHIP(direction);
    TAVRO_COMPARE_SHIP(hit_points);
    TAVRO_COMPARE_SHIP(cannons);
    TAVRO_COMPARE_SHIP(cargo);
    TAVRO_COMPARE_SHIP(route);
    TAVRO_COMPARE_SHIP(route_stop);
    TAVRO_COMPARE_SHIP(route_active);
    TAVRO_COMPARE_SHIP(route_once);
    TAVRO_COMPARE_SHIP(route_failed);
    TAVRO_COMPARE_SHIP(route_fail_rounds);
    TAVRO_COMPARE_SHIP(target);
    TAVRO_COMPARE_SHIP(order_target);
    TAVRO_COMPARE_SHIP(previous_target);
    TAVRO_COMPARE_SHIP(queue);
    TAVRO_COMPARE_SHIP(engage);
    TAVRO_COMPARE_SHIP(hold);
    TAVRO_COMPARE_SHIP(white_flag);
    TAVRO_COMPARE_SHIP(plundered);
    TAVRO_COMPARE_SHIP(sunk);
    TAVRO_COMPARE_SHIP(next_shot_ms);
    TAVRO_COMPARE_SHIP(in_repair);
    TAVRO_COMPARE_SHIP(for_sale);
    TAVRO_COMPARE_SHIP(sale_factor);
    TAVRO_COMPARE_SHIP(trader_goods);
    TAVRO_COMPARE_SHIP(tools_timer);
    TAVRO_COMPARE_SHIP(ore_timer);
    TAVRO_COMPARE_SHIP(free_trader);
    TAVRO_COMPARE_SHIP(exploring);
    TAVRO_COMPARE_SHIP(explore_due_ms);
    TAVRO_COMPARE_SHIP(near_island);
    TAVRO_COMPARE_SHIP(activity);
    TAVRO_COMPARE_SHIP(run_cells);
    TAVRO_COMPARE_SHIP(elapsed_us);
    TAVRO_COMPARE_SHIP(duration_us);
    TAVRO_COMPARE_SHIP(run_start_x);
    TAVRO_COMPARE_SHIP(run_start_y);
    TAVRO_COMPARE_SHIP(steps);
    TAVRO_COMPARE_SHIP(step_index);
    TAVRO_COMPARE_SHIP(plan_radius);
    TAVRO_COMPARE_SHIP(plan_failures);
    TAVRO_COMPARE_SHIP(turn_to);
    TAVRO_COMPARE_SHIP(replan_at_us);
    TAVRO_COMPARE_SHIP(export_slot);
#undef TAVRO_COMPARE_SHIP
    // A job carried over from a Halvoria file: the computer players take it
    // into their own saved notes, and nothing else reads it.
    c.left_out(&Ship::job);
}

// The relations as their section holds them: Halvoria's group byte of each
// player is the export's alone.
Diplomacy saved_diplomacy(const Diplomacy& diplomacy) {
    Diplomacy saved = diplomacy;
    saved.player_link.clear();
    return saved;
}

// Lists of records of one kind, record by record.
template <typename Record, typename Compare>
void list_differences(const std::vector<Record>& a, const std::vector<Record>& b, std::string_view kind,
                      std::vector<std::string>& differ, const Compare& compare) {
    if (a.size() != b.size()) {
        differ.emplace_back(kind);
        return;
    }
    // Equal records are equal in their saved form too; only the others go
    // member by member.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) compare(a[i], b[i], i, differ);
    }
}

}  // namespace

std::vector<std::string> saved_world_differences(const World& a, const World& b) {
    std::vector<std::string> differ;
    const auto compare = [&](std::string_view name, bool same) {
        if (!same) differ.emplace_back(name);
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
            // No section carries the scenario's marks.
            pa.scenario_peace = b.players[i].scenario_peace;
            pa.no_further_cities = b.players[i].no_further_cities;
            pa.may_sell = b.players[i].may_sell;
            pa.deep_mines = b.players[i].deep_mines;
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
    list_differences(a.ships, b.ships, "ships", differ, ship_differences);
    TAVRO_COMPARE(next_ship_id);
    list_differences(a.cities, b.cities, "cities", differ, city_differences);
    TAVRO_COMPARE(animals);
    TAVRO_COMPARE(soldiers);
    TAVRO_COMPARE(next_soldier_id);
    TAVRO_COMPARE(towers);
    TAVRO_COMPARE(building_damage);
    TAVRO_COMPARE(hits);
    compare("diplomacy", saved_diplomacy(a.diplomacy) == saved_diplomacy(b.diplomacy));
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
    compare("source", saved_source(a.source) == saved_source(b.source));
    TAVRO_COMPARE(simulation_state);
    compare("scripts", saved_scripts(a.scripts) == saved_scripts(b.scripts));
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
    list_differences(a.cost_buildings, b.cost_buildings, "cost_buildings", differ, cost_building_differences);
    TAVRO_COMPARE(free_productions);
    TAVRO_COMPARE(cells);
    TAVRO_COMPARE(missions);
    TAVRO_COMPARE(outcome);
#undef TAVRO_COMPARE
    if (a.islands.size() != b.islands.size()) {
        differ.emplace_back("islands");
    } else {
        for (std::size_t i = 0; i < a.islands.size(); ++i) {
            island_differences(a.islands[i], b.islands[i], i, differ);
        }
    }
    return differ;
}

}  // namespace tavro::sim::fixture
