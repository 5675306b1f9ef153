/*
 * Carries the decoded sections of a save into a World. apply_decoded() calls check() before the
 * first change and then runs one step for each group of sections, in an order that matters: lists
 * are replaced first, and steps that look up their players, cities, ships or soldiers come after.
 * An absent section as a rule leaves the World's own values standing, though the balance starts
 * afresh. Data is moved out wherever possible, so the decoded record is spent afterwards. Carried
 * holds what later steps need from before: the former players' characters and the islands by
 * number.
 */
#include "sim/save/apply.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>

#include "assets/chunk_file.h"
#include "halvkit/core/sort.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/drought.h"

namespace tavro::sim::save {

namespace hc = halvkit::core;

namespace {

// The values of a player that only the player state of version 2 and later
// carries: its diplomatic character.
struct Character {
    // Named after their use here; in Player the same values sit in the state_ fields.
    // character_of() and give_character() hold the mapping between the two and must be changed
    // together.
    std::int32_t bits = 0;
    std::uint16_t partner_size = 0;
    std::uint16_t own_size = 0;
    std::uint8_t own_development = 0;
    std::uint8_t partner_development = 0;
};

Character character_of(const Player& player) {
    return {player.state_int, player.state_short_a, player.state_short_b, player.state_bytes[0],
            player.state_bytes[1]};
}

void give_character(Player& player, const Character& c) {
    player.state_int = c.bits;
    player.state_short_a = c.partner_size;
    player.state_short_b = c.own_size;
    player.state_bytes[0] = c.own_development;
    player.state_bytes[1] = c.partner_development;
}

// What the steps hand on to later ones.
struct Carried {
    std::vector<Character> previous_characters;                  // the players' before PLAY replaced them
    // The values are positions in world.islands, good as long as no step adds, drops or reorders
    // islands.
    std::unordered_map<std::uint16_t, std::uint16_t> by_number;  // the World's islands by number
};

WorldIsland* island_numbered(World& world, const Carried& carried, std::uint16_t number) {
    const auto found = carried.by_number.find(number);
    return found == carried.by_number.end() ? nullptr : &world.islands[found->second];
}

// With an unchanged number of players the World's diplomacy stays as it is; a section of its own
// may still replace it in apply_diplomacy().
void reset_diplomacy_for_players(World& world) {
    if (world.diplomacy.player_count != world.players.size()) {
        world.diplomacy.reset(world.players, world.factions);
    }
}

void apply_rules(World& world, Decoded& d) {
    if (d.rules) world.scenario_rules = std::move(d.rules);
}

void apply_world_values(World& world, Decoded& d) {
    if (!d.world) return;
    Decoded::WorldPart& part = *d.world;
    world.time_ms = static_cast<std::uint64_t>(part.clock_ms);
    world.city_name_cursor = part.next_city_name;
    world.drought_level = part.level;
    world.flags = part.level_flags;
    world.next_drought_ms = static_cast<std::uint64_t>(part.droughts_from_ms);
    // The stream's sizes drive these two loops, so the World's clocks and phases must have at
    // least as many places.
    for (std::size_t k = 0; k < part.house_cycles.size(); ++k) {
        world.house_clocks[k] = part.house_cycles[k].elapsed_ms;
        world.house_phases[k] = part.house_cycles[k].step;
    }
    for (std::size_t k = 0; k < part.growth_cycles.size(); ++k) {
        world.growth.timers[k] = part.growth_cycles[k].elapsed_ms;
        world.growth.phases[k] = part.growth_cycles[k].step;
    }
    world.next_disaster_number = part.next_disaster_number;
    if (d.world_extra) world.scenario_value = *d.world_extra;
    // These two take the stream's value even when it is unset, so a mark left from the World's
    // earlier state is cleared.
    world.tutorial = d.tutorial ? 1 : 0;
    world.edited = d.edited;
    // The low five bits of the phase are kept, so 37 becomes 5, and the flag is added on top,
    // which tells a given phase 0 from a pattern never set. Without a phase the World's pattern
    // stays.
    if (part.drought_phase) {
        world.drought_pattern = static_cast<std::uint16_t>((*part.drought_phase & 31) | kDroughtPhaseDrawn);
    }
    // Bounded by both lists: generators the stream lacks keep their state, and surplus ones are
    // ignored.
    for (std::size_t i = 0; i < part.generators.size() && i < world.random.size(); ++i) {
        world.random[i] = part.generators[i];
    }
}

// Where the island repeats a field of its header, both copies change.
void apply_islands(World& world, Decoded& d) {
    if (!d.islands) return;
    // Parts and islands are paired by position, not by island number, so both must be in the same
    // order.
    for (std::size_t i = 0; i < d.islands->size(); ++i) {
        Decoded::IslandPart& part = (*d.islands)[i];
        WorldIsland& island = world.islands[i];
        assets::IslandHeader& header = island.header();
        island.census_step = part.census_step;
        header.state_a = part.census_step;
        island.slots = part.deer_spots;
        island.drought = part.drought_level;
        header.drought = part.drought_level;
        island.drought_end_ms = part.drought_end_ms;
        // The header counts in tenths of a second in 32 bits: 12345 ms becomes 123, and a time too
        // long for it is held at the largest value.
        header.drought_time =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(part.drought_end_ms / 100, UINT32_MAX));
        island.drought_start = part.drought_pending ? 1 : 0;
        header.drought_start = island.drought_start;
        // The header's craters have a byte a coordinate: a wider one is held
        // at its largest value, never wrapped onto another cell.
        header.craters.clear();
        for (const Crater& crater : part.craters) {
            header.craters.push_back({static_cast<std::uint8_t>(std::min<std::uint16_t>(crater.x, 255)),
                                      static_cast<std::uint8_t>(std::min<std::uint16_t>(crater.y, 255)),
                                      crater.state});
        }
        // Moved after the loop above, which still reads the part's craters for the header's copy.
        island.craters = std::move(part.craters);
        island.flag2 = part.erupted ? 1 : 0;
        header.flag2 = island.flag2;
        header.deposits = std::move(part.deposits);
        header.fertility = part.fertility;
    }
}

void apply_exploration(World& world, Decoded& d) {
    if (!d.explored) return;
    for (std::size_t i = 0; i < d.explored->size(); ++i) {
        Decoded::ExplorePart& part = (*d.explored)[i];
        WorldIsland& island = world.islands[i];
        // The header has room for 32 players, a bit each: explored by players 0 and 2 gives 1 + 4
        // = 5. Players from 32 on are found in the island's own list alone.
        std::uint32_t first = 0;
        for (std::size_t p = 0; p < part.explored.size() && p < 32; ++p) {
            if (part.explored[p]) first |= std::uint32_t{1} << p;
        }
        island.header().explored = first;
        island.explored = std::move(part.explored);
        // The flags are matched to the island's deposits by position, so the part needs one for
        // each of them.
        for (std::size_t j = 0; j < island.deposits.size(); ++j) {
            island.deposits[j].known = part.deposits[j];
        }
    }
}

void apply_tiles(World& world, Decoded& d, const Carried& carried) {
    if (!d.tiles) return;
    // Applied in the stream's order: where two entries name the same tile and layer, the later one
    // stays.
    for (const Decoded::TileOverride& tile : *d.tiles) {
        WorldIsland* island = island_numbered(world, carried, tile.island);
        IslandMap& map = island->map;
        // Layer 0 is the map's upper layer; any other number means the ground beneath it.
        std::vector<MapCell>& layer = tile.layer == 0 ? map.cells : map.ground;
        layer[static_cast<std::size_t>(tile.y) * map.width + tile.x] = tile.cell;
        // The cell was written straight into the layer, so the map has to be told of the change
        // here.
        map.touch(tile.x, tile.y);
    }
}

void apply_players(World& world, Decoded& d, Carried& carried) {
    if (!d.players) return;
    const bool same_count = d.players->size() == world.players.size();
    // Without a section of their own, the World's player states and scores are put into the
    // decoded record before the players are replaced. apply_player_states() and
    // apply_score_counters() then give them back as if the stream had brought them. With a
    // different number of players they cannot be matched and are let go.
    if (!d.player_states && same_count) d.player_states = world.players;
    if (!d.scores && same_count) {
        Decoded::ScorePart scores;
        for (const Player& player : world.players) scores.counters.push_back({player.scores});
        d.scores = std::move(scores);
    }
    // Has to come before the move below, which overwrites the players these are read from.
    for (const Player& player : world.players) carried.previous_characters.push_back(character_of(player));
    world.players = std::move(*d.players);
    reset_diplomacy_for_players(world);
}

void apply_factions(World& world, Decoded& d) {
    if (!d.factions) return;
    // Runs over the players as apply_players() left them, so the section must name a faction for
    // each of those.
    for (std::size_t i = 0; i < world.players.size(); ++i) {
        world.players[i].faction = d.factions->player_factions[i];
    }
    reset_diplomacy_for_players(world);
    world.set_factions(std::move(d.factions->factions));
}

// Every list whose section is absent starts empty.
void apply_balance(World& world, Decoded& d) {
    // Built from the stream or from defaults, never from the World's old balance, and assigned at
    // the end even when no balance section came at all.
    Balance balance = d.balance ? *d.balance : Balance{};
    balance.building_values = d.building_values ? *d.building_values : std::vector<BuildingValue>{};
    balance.figure_values = d.figure_values ? *d.figure_values : std::vector<FigureValue>{};
    balance.computer_orders =
        d.computer_orders ? std::move(*d.computer_orders) : std::vector<ComputerOrder>{};
    balance.computer_producers =
        d.computer_producers ? std::move(*d.computer_producers) : std::vector<ComputerProducer>{};
    balance.computer_slots = d.computer_slots ? std::move(*d.computer_slots) : std::vector<ComputerSlot>{};
    if (d.climates) {
        balance.climates = d.climates->climates;
        // Here the islands are named by position in world.islands, not by their number.
        for (const auto& [index, climate] : d.climates->islands) world.islands[index].climate_index = climate;
    }
    world.balance = std::move(balance);
}

void apply_scripts_and_campaign(World& world, Decoded& d) {
    if (d.scripts) world.scripts = std::move(*d.scripts);
    if (d.campaign) world.campaign_part = std::move(d.campaign);
}

void apply_scenario(World& world, Decoded& d) {
    if (d.scenario_name) world.package_scenario = std::move(*d.scenario_name);
    if (d.scenario_info) {
        // The rules travel inside the scenario info, so they are joined to it before it is moved.
        // Scenario rules without an info are not taken over.
        d.scenario_info->rules = std::move(d.scenario_rules);
        world.scenario_info = std::move(d.scenario_info);
    }
    if (d.markers) world.markers = std::move(*d.markers);
    if (d.scenario_script) world.scenario_script = std::move(*d.scenario_script);
    if (d.editor_state) world.editor_state = std::move(*d.editor_state);
    if (d.planned_islands) world.set_planned_islands(std::move(d.planned_islands));
}

void apply_random_fertility(World& world, Decoded& d) {
    if (!d.random_fertility_islands) return;
    std::vector<std::uint16_t>& numbers = *d.random_fertility_islands;
    // binary_search() below needs ascending numbers.
    hc::sort_ascending(numbers);
    // Each island is set either way, so one missing from the list loses an earlier mark, and an
    // empty list clears them all.
    for (WorldIsland& island : world.islands) {
        island.random_fertility = std::binary_search(numbers.begin(), numbers.end(), island.number);
    }
}

void apply_claims(World& world, Decoded& d, const Carried& carried) {
    if (!d.claims) return;
    for (const Decoded::ClaimedIsland& claimed : *d.claims) {
        WorldIsland* island = island_numbered(world, carried, claimed.island);
        if (island == nullptr) continue;
        const std::uint32_t w = island->map.width;
        const std::uint32_t h = island->map.height;
        const std::size_t area = static_cast<std::size_t>(w) * h;
        for (const Decoded::ClaimedTile& tile : claimed.tiles) {
            // A tile beyond the island's map or a claim of 32 and more is skipped; the rest of the
            // list still counts.
            if (tile.x >= w || tile.y >= h || tile.claim >= 32) continue;
            // The layer is made at the first valid tile, so an island without one gets none. One
            // of the right size is kept, and tiles the stream doesn't name hold their old claims.
            if (island->claims.size() != area) island->claims.assign(area, kNoCity);
            // Row by row: on an island 10 tiles wide, tile (3, 2) is place 23.
            island->claims[tile.x + static_cast<std::size_t>(tile.y) * w] = tile.claim;
        }
    }
}

void apply_groups_and_blueprints(World& world, Decoded& d) {
    if (d.unit_groups) world.unit_groups = std::move(*d.unit_groups);
    if (d.blueprints) {
        world.blueprints = std::move(d.blueprints->blueprints);
        world.blueprint_auto = std::move(d.blueprints->automatic);
    }
}

void apply_packages(World& world, Decoded& d) {
    if (d.packages) world.packages = std::move(d.packages);
}

void apply_goods(World& world, Decoded& d) {
    if (!d.goods) return;
    // Pictures come in a section apart and are put into the goods before those are moved. Without
    // a goods section they are ignored, even if the World has goods.
    if (d.good_pictures) {
        for (auto& [ware, picture] : *d.good_pictures) d.goods->set_picture(ware, std::move(picture));
    }
    world.goods = std::move(*d.goods);
}

void apply_classes(World& world, Decoded& d) {
    if (!d.resident_classes) return;
    if (d.class_public_buildings) {
        for (auto& [index, list] : *d.class_public_buildings) {
            // An entry for a class the stream does not have is passed over.
            if (index < d.resident_classes->size())
                (*d.resident_classes)[index].public_buildings = std::move(list);
        }
    }
    world.resident_classes = std::move(*d.resident_classes);
}

void apply_levels(World& world, Decoded& d) {
    if (!d.levels) return;
    if (d.level_messages) {
        for (auto& [index, text] : *d.level_messages) {
            // A message for a level that does not exist is dropped, and levels without one keep
            // the text they were decoded with.
            if (index < d.levels->size()) (*d.levels)[index].message = std::move(text);
        }
    }
    world.levels = std::move(*d.levels);
}

void apply_unlocks(World& world, Decoded& d) {
    if (!d.unlocks) return;
    for (const Decoded::UnlockedMore& entry : *d.unlocks) {
        if (entry.player >= world.players.size()) continue;
        // The stream's levels start at place 1 of the player's list: place 0 keeps its value, and
        // the list must be at least one longer than the levels.
        std::copy(entry.levels.begin(), entry.levels.end(), world.players[entry.player].unlocked.begin() + 1);
    }
}

void apply_own_content(World& world, Decoded& d) {
    if (d.own_buildings) world.own_buildings = std::move(*d.own_buildings);
    if (d.own_figures) world.own_figures = std::move(*d.own_figures);
}

void apply_missions(World& world, Decoded& d) {
    if (!d.missions) return;
    // Has to be in place before apply_player_states(), which tests each player's mission against
    // this list.
    world.missions = std::move(d.missions->missions);
    world.outcome = d.missions->accomplished;
}

void apply_player_states(World& world, Decoded& d, const Carried& carried) {
    if (!d.player_states) return;
    // States are matched to players by position; players beyond the shorter list keep what they
    // came with.
    const std::size_t count = std::min(d.player_states->size(), world.players.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Player& entry = (*d.player_states)[i];
        Player& player = world.players[i];
        // 255 stands for no mission. A number past the list becomes that: with 3 missions, 0 to 2
        // are kept and 3 turns into 255.
        player.mission = entry.mission < world.missions.size() ? entry.mission : std::uint8_t{255};
        player.state = entry.state;
        player.won = entry.won;
        player.victories = entry.victories;
        player.bankrupt_rounds = entry.bankrupt_rounds;
        player.empty_rounds = entry.empty_rounds;
        player.purchases = entry.purchases;
        player.sales = entry.sales;
        player.gates_closed() = entry.gates_closed();
        player.player_id = entry.player_id;
        player.cheat_switch() = entry.cheat_switch();
        // A full state brings the character itself. Otherwise it comes from the player who held
        // the same place before, and a player beyond the former number keeps the one decoded with
        // him.
        if (d.player_states_full) {
            give_character(player, character_of(entry));
        } else if (i < carried.previous_characters.size()) {
            give_character(player, carried.previous_characters[i]);
        }
    }
}

void apply_score_counters(World& world, Decoded& d) {
    if (!d.scores) return;
    for (std::size_t i = 0; i < d.scores->counters.size() && i < world.players.size(); ++i) {
        world.players[i].scores = d.scores->counters[i].values;
    }
}

// The cities' values that the other city sections carry: kept from the base
// city when the stream's city is the same one.
void keep_carried_city_values(City& city, const City& base) {
    // A field that gets a section of its own belongs in this list too, or loading a stream without
    // that section would lose the World's value.
    city.trade = base.trade;
    city.goodwill = base.goodwill;
    city.purchases = base.purchases;
    city.sales = base.sales;
    city.monument_credit = base.monument_credit;
    city.monument_time = base.monument_time;
    city.material_clock = base.material_clock;
    city.population_mark = base.population_mark;
}

// Hands each part to the city it names by island and number, and skips parts whose city the World
// doesn't have. The parts are not const, so that a callback can move their contents out.
template <typename Keyed, typename Give>
void give_to_cities(World& world, std::optional<std::vector<Keyed>>& parts, const Give& give) {
    if (!parts) return;
    for (Keyed& part : *parts) {
        if (City* city = world.city(part.island, part.city)) give(*city, part);
    }
}

void apply_cities(World& world, Decoded& d) {
    if (!d.cities) return;
    // The former cities are looked up while the World still has them; after set_cities() the
    // lookup would find the new ones. A city without a former self keeps its decoded values.
    for (City& city : *d.cities) {
        if (const City* base = world.city(city.island, city.number)) keep_carried_city_values(city, *base);
    }
    world.set_cities(std::move(*d.cities));
    // From here on the lookups must find the new cities, so these sections follow set_cities().
    // They overwrite what was carried over above.
    give_to_cities(world, d.city_stats, [](City& city, const Decoded::CityStats& part) {
        city.purchases = static_cast<std::int64_t>(part.bought);
        city.sales = static_cast<std::int64_t>(part.sold);
    });
    give_to_cities(world, d.material_clocks, [](City& city, const Decoded::MaterialClock& part) {
        city.material_clock = part.clock_ms;
    });
    give_to_cities(world, d.population_marks,
                   [](City& city, const Decoded::PopulationMark& part) { city.population_mark = part.mark; });
    give_to_cities(world, d.give_up_counts,
                   [](City& city, const Decoded::GiveUpCount& part) { city.give_up_count = part.count; });
    give_to_cities(world, d.ledgers, [](City& city, Decoded::CityLedger& part) {
        city.ledger.wares = std::move(part.wares);
        city.ledger.minutes = part.minutes;
        city.history = part.history;
    });
    // The scores that apply_players() fills in for an absent section have no city clocks, so in
    // that case the carried monument values stand.
    if (d.scores) {
        for (const Decoded::ScorePart::CityClock& clock : d.scores->city_clocks) {
            if (City* city = world.city(clock.island, clock.city)) {
                city->monument_credit = clock.growth;
                city->monument_time = clock.growing_since_ms;
            }
        }
    }
}

void apply_town_records(World& world, Decoded& d) {
    if (d.productions) {
        world.set_productions(std::move(d.productions->records), std::move(d.productions->free_slots));
    }
    if (d.houses) world.set_houses(std::move(*d.houses));
    // Just the entries: the timers and phases of growth were set by apply_world_values().
    if (d.growth) world.growth.entries = std::move(*d.growth);
}

// Packs the four values into fields of 16 bits, which stay apart as long as island, x and y fit in
// that. Kind 1, island 2, x 3, y 4 gives 0x0001000200030004.
std::uint64_t cost_key(const CostBuilding& b) {
    return std::uint64_t{b.kind} << 48 | std::uint64_t{b.island} << 32 | std::uint64_t{b.x} << 16 | b.y;
}

// The stream's cost buildings take every field of the World's same building
// but the switch that the cost section carries itself.
void apply_cost_buildings(World& world, Decoded& d) {
    if (!d.cost_buildings) return;
    std::unordered_map<std::uint64_t, std::size_t> by_key;
    by_key.reserve(world.cost_buildings.size());
    for (std::size_t i = 0; i < world.cost_buildings.size(); ++i) {
        // emplace() does not replace, so of two World buildings with the same key the first is the
        // one found.
        by_key.emplace(cost_key(world.cost_buildings[i]), i);
    }
    for (CostBuilding& building : *d.cost_buildings) {
        const auto found = by_key.find(cost_key(building));
        // A building the World doesn't know stays as it was decoded.
        if (found == by_key.end()) continue;
        // Set aside because the whole record is overwritten by the next line.
        const std::uint8_t flag = building.flag;
        building = world.cost_buildings[found->second];
        building.flag = flag;
    }
    // The stream decides which buildings there are and in what order. apply_fleet() and
    // apply_army() rely on that order when they match shipyards and castles by position.
    world.cost_buildings = std::move(*d.cost_buildings);
}

// Ships change their places with the list, so the index built over the old one must not be used
// again.
void replace_ships(World& world, std::vector<Ship> ships) {
    world.ships = std::move(ships);
    world.ship_index.mark_stale();
}

void replace_soldiers(World& world, std::vector<Soldier> soldiers) {
    world.soldiers = std::move(soldiers);
    world.soldier_index.mark_stale();
}

void apply_ships(World& world, Decoded& d) {
    // The older list of ships counts only without a fleet section, which replaces the ships itself
    // later on. A list as long as the World's leaves the World's ships in place, with the fields
    // they already have.
    if (d.fleet || !d.ships || d.ships->size() == world.ships.size()) return;
    replace_ships(world, {});
    for (Ship& ship : *d.ships) world.add_ship(std::move(ship));
}

void apply_epochs(World& world, Decoded& d, const Carried& carried) {
    if (!d.epochs) return;
    // Kept within 0 to 7, so 9 becomes 1.
    world.island_epoch = d.epochs->epoch & 7;
    for (const auto& [number, epoch] : d.epochs->islands) {
        if (WorldIsland* island = island_numbered(world, carried, number)) {
            island->epoch = epoch;
            island->header().epoch = epoch;
        }
    }
}

// The shipyard fields the fleet section carries.
void take_shipyard(CostBuilding& building, const CostBuilding& yard) {
    building.order = yard.order;
    // The figure is kept only with an order and within 0 to 1023; order 255 or figure 1024 gives
    // 0.
    building.ship_figure = yard.ship_figure <= 1023 && yard.order != 255 ? yard.ship_figure : 0;
    building.progress = yard.progress;
    building.material_a = yard.material_a;
    building.material_b = yard.material_b;
    building.rate = yard.rate;
    building.wait_s = yard.wait_s;
    building.ship = yard.ship;
    building.short_cycles = yard.short_cycles;
    building.fetch_pending = yard.fetch_pending;
    building.launch_failures = yard.launch_failures;
}

// Gives the lowest next id that lies above those in use and is no less than `next`: with next 5
// and ids 3 and 9 it is 10. The largest 32-bit id is left out, as adding 1 to it would wrap round
// to 0.
template <typename T>
std::uint32_t above_ids(const std::vector<T>& records, std::uint32_t next) {
    for (const T& record : records) {
        if (record.id != std::numeric_limits<std::uint32_t>::max()) next = std::max(next, record.id + 1);
    }
    return next;
}

void apply_fleet(World& world, Decoded& d, const Carried& carried) {
    if (!d.fleet) return;
    Decoded::FleetPart& fleet = *d.fleet;
    world.next_ship_id = fleet.next_ship_id;
    for (const auto& [number, bits] : fleet.island_bits) {
        WorldIsland* island = island_numbered(world, carried, number);
        if (island == nullptr) continue;
        island->player_bits = bits;
        // The header's byte holds the first eight players: bits for players 0 and 3 give 1 + 8 =
        // 9. The island itself keeps the full set.
        std::uint8_t first = 0;
        for (std::size_t p = 0; p < bits.size() && p < 8; ++p) {
            if (bits[p]) first = static_cast<std::uint8_t>(first | 1u << p);
        }
        island->header().player_bits = first;
    }
    // These replace the trade and goodwill carried over in apply_cities(), so the fleet has to
    // come after the cities.
    for (Decoded::FleetPart::CityTrade& entry : fleet.city_trades) {
        City* city = world.city(entry.island, entry.city);
        if (city == nullptr) continue;
        city->trade = std::move(entry.trade);
        city->goodwill = std::move(entry.goodwill);
        city->trader_coming = entry.trader_booked;
    }
    // Shipyards carry no key: entry i belongs to cost building i, in the order
    // apply_cost_buildings() left, and there may be no more entries than buildings.
    for (std::size_t i = 0; i < fleet.shipyards.size(); ++i) {
        take_shipyard(world.cost_buildings[i], fleet.shipyards[i]);
    }
    replace_ships(world, std::move(fleet.ships));
    // The ships went in as a whole list, not through add_ship(), so the counter is lifted past
    // their ids here, should the stream's value be too low.
    world.next_ship_id = above_ids(world.ships, world.next_ship_id);
}

// The older section's units carry no id: each gets the next free one, as
// any unit made without one does.
void apply_legacy_soldiers(World& world, Decoded& d) {
    // The same rule as for the older ships: an army section goes first, and a list of the same
    // length leaves the World's soldiers alone.
    if (d.army || !d.legacy_soldiers || d.legacy_soldiers->size() == world.soldiers.size()) return;
    replace_soldiers(world, {});
    for (Soldier& soldier : *d.legacy_soldiers) world.add_soldier(std::move(soldier));
}

void apply_army(World& world, Decoded& d) {
    if (!d.army) return;
    Decoded::ArmyPart& army = *d.army;
    replace_soldiers(world, std::move(army.soldiers));
    world.next_soldier_id = above_ids(world.soldiers, army.next_soldier_id);
    world.towers = std::move(army.towers);
    world.building_damage = std::move(army.damages);
    world.hits = std::move(army.hits);
    // Ships are found by id, so the fleet must already be in place; a part naming an unknown ship
    // has no effect.
    for (const Decoded::ArmyPart::ShipPart& part : army.ships) {
        if (Ship* ship = world.ship(part.ship)) {
            ship->sunk = part.sinking;
            ship->next_shot_ms = part.next_shot_ms;
        }
    }
    for (const Decoded::ArmyPart::CityPart& part : army.cities) {
        if (City* city = world.city(part.island, part.city)) {
            city->attacked_time = static_cast<std::int64_t>(part.last_attack_ms);
            city->defence_byte = part.cursed ? 1 : 0;
        }
    }
    // Matched by position like the shipyards: entry i belongs to cost building i.
    for (std::size_t i = 0; i < army.castles.size(); ++i) {
        world.cost_buildings[i].weapons = army.castles[i].weapons;
        world.cost_buildings[i].queue = std::move(army.castles[i].queue);
    }
}

// Halvoria's group byte of each player is not saved: the World keeps what
// it had for the export while the players are the same many.
void apply_diplomacy(World& world, Decoded& d) {
    if (!d.diplomacy) return;
    // Taken out before the assignment below overwrites it, and put back only if its length fits
    // the new number of players; otherwise the decoded links stay.
    std::vector<std::uint8_t> links = std::move(world.diplomacy.player_link);
    world.diplomacy = std::move(*d.diplomacy);
    if (links.size() == world.diplomacy.player_count) world.diplomacy.player_link = std::move(links);
}

// A city's count of running disasters is an index of the disasters, made
// anew once they are in.
void apply_wild_and_running(World& world, Decoded& d) {
    if (d.animals) world.animals = std::move(*d.animals);
    if (d.disasters) world.disasters = std::move(*d.disasters);
    // Done even without a disaster section, because apply_cities() may have put in new cities
    // whose counts don't yet match the World's disasters.
    recount_disasters(world);
    if (d.volcanoes) world.volcanoes = std::move(*d.volcanoes);
    if (d.simulation_state) world.simulation_state = std::move(*d.simulation_state);
}

// Queues are matched by id, so this comes after the steps that replace ships and soldiers. A queue
// whose owner is gone is dropped, and units not named keep theirs.
void apply_queues(World& world, Decoded& d) {
    for (auto& [id, queue] : d.ship_queues) {
        if (Ship* ship = world.ship(id)) ship->queue = std::move(queue);
    }
    for (auto& [id, queue] : d.soldier_queues) {
        if (Soldier* soldier = world.soldier(id)) soldier->queue = std::move(queue);
    }
}

// Bit 0 is the readiness to fight and bit 1 the order to hold, so 2 means holding without
// attacking and 3 sets both. Units that are not listed keep their stance.
void apply_stances(World& world, Decoded& d) {
    for (const auto& [id, bits] : d.ship_stances) {
        if (Ship* ship = world.ship(id)) {
            ship->engage = (bits & 1) != 0;
            ship->hold = (bits & 2) != 0;
        }
    }
    for (const auto& [id, bits] : d.soldier_stances) {
        if (Soldier* soldier = world.soldier(id)) {
            soldier->aggressive = bits & 1;
            soldier->hold = (bits >> 1) & 1;
        }
    }
}

// Bytes that are no chunk file are dropped without a word: the game loads
// without its source.
void apply_source(World& world, Decoded& d) {
    // A source the World already has is kept, and the bytes then stay in the decoded record.
    if (d.origin_bytes.empty() || world.source) return;
    auto parsed = assets::ChunkFile::from_bytes(std::move(d.origin_bytes));
    if (parsed.ok()) world.source = std::make_shared<const assets::ChunkFile>(std::move(parsed).value());
}

}  // namespace

hc::Result<hc::Ok> apply_decoded(World& world, Decoded& d) {
    // Comes before any change: the steps index many lists by position without testing the sizes
    // again, and nothing below takes back a stream applied halfway.
    HALVKIT_TRY(std::ignore, check(world, d));
    Carried carried;
    // Made once from the World's own islands; the tile, claim, epoch and fleet steps find their
    // islands through it.
    carried.by_number = islands_by_number(world);
    apply_rules(world, d);
    apply_world_values(world, d);
    apply_islands(world, d);
    apply_exploration(world, d);
    apply_tiles(world, d, carried);
    apply_players(world, d, carried);
    apply_factions(world, d);
    apply_balance(world, d);
    apply_scripts_and_campaign(world, d);
    apply_scenario(world, d);
    apply_random_fertility(world, d);
    apply_claims(world, d, carried);
    apply_groups_and_blueprints(world, d);
    apply_packages(world, d);
    apply_goods(world, d);
    apply_classes(world, d);
    apply_levels(world, d);
    apply_unlocks(world, d);
    apply_own_content(world, d);
    apply_missions(world, d);
    apply_player_states(world, d, carried);
    apply_score_counters(world, d);
    apply_cities(world, d);
    apply_town_records(world, d);
    apply_cost_buildings(world, d);
    apply_ships(world, d);
    apply_epochs(world, d, carried);
    apply_fleet(world, d, carried);
    apply_legacy_soldiers(world, d);
    apply_army(world, d);
    apply_diplomacy(world, d);
    apply_wild_and_running(world, d);
    apply_queues(world, d);
    apply_stances(world, d);
    apply_source(world, d);
    return hc::Ok{};
}

}  // namespace tavro::sim::save
