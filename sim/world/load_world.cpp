/*
 * Turns a chunk file into a World: the islands first, then the players, then the town, ship, unit
 * and mission records that refer to them. A file that only plans its islands either keeps the plan
 * or has its islands generated into a new file, which then loads like a stored one. The file's own
 * chunks are read first, and a TAVRO chunk is applied on top. If the result does not validate, the
 * file is loaded again without that chunk. Problems with single records become warnings, whereas
 * chunks that cannot be read end the load with an error.
 */
#include "sim/world/load_world.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "halvkit/core/untraced.h"
#include "sim/generation/island_generator.h"
#include "sim/generation/planned_islands.h"
#include "sim/world/extension.h"
#include "sim/world/template_shelf.h"
#include "sim/world/validate.h"
#include "sim/world/world_load_steps.h"

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::Result;

namespace load {

namespace {
// Used when the file states no map size.
constexpr std::uint32_t kDefaultWidth = 500;
constexpr std::uint32_t kDefaultHeight = 350;
constexpr std::uint64_t kSeedOffset = 1719;
// Ends each warning about a refused extension. took_extension recognises a refusal by this ending,
// so nothing may be appended after it.
constexpr std::string_view kLeftOut = " (loaded without it)";
constexpr std::size_t kStoredCraterHeader = 102;  // shorter headers carry no craters
// Bounds the loops over the per-player arrays of a record. A player number of 7 or more read from
// a record becomes kNoPlayer.
constexpr std::uint8_t kSeats = 7;

}  // namespace

std::optional<std::uint16_t> island_of(const World& world, std::uint32_t number) {
    return world.island_index(number);
}

// Takes an index into world.islands, not an island number. An index past the end is answered with
// false, so callers need not check it first.
bool on_island(const World& world, std::uint16_t island, std::uint32_t x, std::uint32_t y) {
    if (island >= world.islands.size()) {
        return false;
    }
    const IslandMap& map = world.islands[island].map;
    return x < map.width && y < map.height;
}

void add_islands(World& world, const std::vector<assets::Island>& islands,
                 const assets::BuildingTable& buildings, const assets::GameDirectory& directory,
                 std::vector<std::string>* warnings, const WarningSink& sink, TemplateShelf& shelf) {
    // Holds one entry per template path for this call, a null one for a template that failed, so
    // each path is looked up and warned about once however many islands use it.
    std::map<std::string, std::shared_ptr<const ShelvedTemplate>> templates;
    for (const assets::Island& island : islands) {
        const std::string path = island.header.template_path();
        const ShelvedTemplate* pattern = nullptr;
        if (!path.empty()) {
            auto it = templates.find(path);
            if (it == templates.end()) {
                const auto found = directory.resolve(path);
                std::shared_ptr<const ShelvedTemplate> read = found ? shelf.read(*found) : nullptr;
                // A template file without islands offers nothing to lay under the tiles and counts
                // as missing.
                if (read && read->islands().empty()) read = nullptr;
                it = templates.emplace(path, std::move(read)).first;
                if (!it->second) {
                    sink.warn("island template not found or invalid: " + path);
                }
            }
            // The map holds the shared pointer, which keeps the template alive while the plain
            // pointer is in use.
            pattern = it->second.get();
        }
        WorldIsland w;
        w.header() = island.header;
        // With a template the island's tiles are laid over its grid; without one, or when it could
        // not be read, they are laid on an empty grid.
        w.map = pattern != nullptr ? pattern->map_under(island, warnings)
                                   : IslandMap::from_island(island, buildings, warnings, nullptr);
        w.x = island.header.x;
        w.y = island.header.y;
        // The island state is filled once the town records are in.
        w.census_step = 0;
        w.epoch = 0;
        w.drought = 0;
        w.drought_start = 0;
        w.flag2 = 0;
        auto added = world.add_island(std::move(w), &buildings);
        // A refused island is left out and the load goes on. An island's index in the world can
        // therefore differ from its place in the file, which is why records find theirs by number
        // through island_of.
        if (!added.ok()) {
            sink.warn(added.error().message);
        }
    }
}

// Makes exactly one player per record, in order, skipping none. load_diplomacy relies on it, as it
// uses a record's index as the player number.
void make_players(World& world, const std::vector<assets::PlayerRecord>& records) {
    std::vector<Player> players;
    players.reserve(records.size());
    for (const assets::PlayerRecord& r : records) {
        Player p;
        // Kind 12 becomes a computer player, kinds 11, 13 and 14 become nobody, and any other
        // value counts as human.
        p.kind = r.kind == 12                                     ? PlayerKind::computer
                 : (r.kind == 11 || r.kind == 13 || r.kind == 14) ? PlayerKind::nobody
                                                                  : PlayerKind::human;
        p.colour = r.byte_7;
        p.gold = static_cast<std::int32_t>(r.value_0);
        p.name = r.name;
        // Only the three nobody kinds get a faction other than 0: 11 gives 3, 13 gives 1 and 14
        // gives 2.
        p.faction = r.kind == 11 ? 3 : r.kind == 13 ? 1 : r.kind == 14 ? 2 : 0;
        p.unlocked[0] = r.value_52;
        p.built_once_a = r.byte_14;
        p.built_once_b = r.byte_15;
        p.group13_limit = r.values_16[0];
        p.group13_count = r.values_16[1];
        p.group14_limit = r.value_56;
        p.group14_count = r.value_58;
        p.mission = 255;
        p.state = PlayerState::active;
        // The last two are swapped on purpose of the layout: entry 5 of the record goes to score 2
        // and entry 4 to score 3.
        p.scores = {r.values_16[2], r.values_16[3], r.values_16[5], r.values_16[4]};
        // For other kinds these fields keep the defaults of a new Player.
        if (r.kind == 0 || r.kind == 12) {
            p.state_int = static_cast<std::int32_t>(r.value_28);
            p.state_short_a = r.value_32;
            p.state_short_b = r.value_34;
            p.state_bytes[0] = r.byte_36;
            p.state_bytes[1] = r.byte_37;
        }
        players.push_back(std::move(p));
    }
    world.players = std::move(players);
}

namespace {

// The owners at or past `count` cleared from every cell of `map`, and which
// they were. Untraced: its branches follow each cell, and the warnings made
// from what it found tell a fuzzer the same.
HALVKIT_UNTRACED std::array<bool, 256> clear_owners_from(IslandMap& map, std::size_t count) {
    std::array<bool, 256> seen{};
    for (MapCell& cell : map.cells) {
        // With four players, owners 4 and up are cleared, while kNoPlayer is passed over so that
        // unowned tiles raise no warning.
        if (cell.owner != kNoPlayer && cell.owner >= count) {
            seen[cell.owner] = true;
            cell.owner = kNoPlayer;
        }
    }
    return seen;
}

}  // namespace

// Needs the players in place, since their count decides which owners are known. It warns once per
// island and player, not once per tile.
void clear_unknown_tile_owners(World& world, const WarningSink& sink) {
    const std::size_t count = world.players.size();
    for (WorldIsland& island : world.islands) {
        const std::array<bool, 256> seen = clear_owners_from(island.map, count);
        for (std::size_t p = 0; p < seen.size(); ++p) {
            if (seen[p]) {
                sink.warn("island " + std::to_string(island.number) + ": tiles of unknown player " +
                          std::to_string(p) + " owned by none");
            }
        }
    }
}

void load_diplomacy(World& world, const std::vector<assets::PlayerRecord>& records) {
    Diplomacy& d = world.diplomacy;
    // The table must have the size of the player list before relations are written into it.
    if (d.player_count != world.players.size()) {
        d.reset(world.players, world.factions);
    }
    for (std::size_t i = 0; i < records.size() && i < world.players.size(); ++i) {
        const assets::PlayerRecord& r = records[i];
        const auto a = static_cast<std::uint8_t>(i);
        for (std::size_t j = 0; j < kSeats && j < world.players.size(); ++j) {
            Relation& rel = d.relation(a, static_cast<std::uint8_t>(j));
            // Only the low two bits count, so a stored 6 is read as 2.
            rel.peace = r.per_player_a[j] & 3;
            rel.trade = r.per_player_c[j] & 3;
            // Widened to 64 bits before the multiplication, so a large stored time cannot
            // overflow; 250 becomes 25000.
            rel.war_time = static_cast<std::uint64_t>(r.per_player_b[j]) * 100;
            rel.tribute = r.per_player_d[j];
            rel.traded = r.per_player_e[j];
            rel.damage = r.per_player_f[j];
        }
        DiplomacyEvents events{};
        for (std::size_t k = 0; k < r.events.size(); ++k) {
            const auto& e = r.events[k];
            // An entry with a kind outside 1 to 13 leaves its slot empty instead of closing the
            // gap, so the others keep their positions.
            if (e.kind >= 1 && e.kind <= 13) {
                events[k] = {e.kind, e.player < kSeats ? e.player : kNoPlayer,
                             static_cast<std::uint64_t>(e.time) * 100};
            }
        }
        d.set_events(a, events);
        if (i < d.player_link.size()) {
            d.player_link[i] = r.byte_8 < kSeats ? r.byte_8 : kNoPlayer;
        }
    }
}

// Fills what add_islands set to zero, from the header that it stored with each island.
void load_island_state(World& world, const assets::ChunkFile& file, const assets::BuildingTable& buildings) {
    const bool scenario = file.find("SZENE") != nullptr;
    for (WorldIsland& island : world.islands) {
        const assets::IslandHeader& h = island.header();
        island.census_step = h.state_a;
        island.epoch = h.epoch;
        island.drought = h.drought;
        island.drought_end_ms = static_cast<std::uint64_t>(h.drought_time) * 100;
        island.drought_start = h.drought_start;
        for (std::uint8_t p = 0; p < kSeats; ++p) {
            // Bit p stands for player p: a value of 5, binary 101, sets the flags of players 0 and
            // 2.
            if ((h.explored >> p & 1) != 0) {
                WorldIsland::set_player_flag(island.explored, p);
            }
            if ((h.player_bits >> p & 1) != 0) {
                WorldIsland::set_player_flag(island.player_bits, p);
            }
        }
        // The stored craters count only if the header is long enough to hold them and the file has
        // no SZENE chunk. Otherwise they are looked for among the island's tiles.
        if (island.raw.size() >= kStoredCraterHeader && !scenario) {
            island.craters.clear();
            for (const auto& c : h.craters) {
                island.craters.push_back({c.x, c.y, c.value});
            }
        } else {
            island.craters = find_craters(island.map, buildings);
        }
        island.flag2 = h.flag2;
    }
}

}  // namespace load

namespace {

Result<World> load_as_stored(const assets::ChunkFile& file, const assets::BuildingTable& buildings,
                             const assets::GameDirectory& directory, std::vector<std::string>* warnings,
                             const WorldStart& start, bool keep_plan, bool with_extension = true) {
    // Remembers how many warnings the caller already had, so that a second load can drop this
    // one's and leave those.
    const std::size_t warned = warnings != nullptr ? warnings->size() : 0;
    const WarningSink sink{warnings};
    HALVKIT_TRY(auto islands, assets::load_islands(file));
    const auto size = map_size(file);
    World world(size ? size->first : load::kDefaultWidth, size ? size->second : load::kDefaultHeight);
    // Without a shelf of the start's, the templates are kept for this load.
    std::shared_ptr<TemplateShelf> shelf = start.templates;
    // A shelf is tied to one building table, compared by address. One made for another table is
    // not used, and a new one is made for this load.
    if (shelf == nullptr || &shelf->buildings() != &buildings) {
        shelf = std::make_shared<TemplateShelf>(buildings);
    }
    load::add_islands(world, islands, buildings, directory, warnings, sink, *shelf);

    HALVKIT_TRY(auto players, assets::load_players(file));
    const std::vector<assets::PlayerRecord>& records = players;
    load::make_players(world, records);
    // Comes after make_players, which supplies the player count, and after add_islands, which
    // supplies the tiles.
    load::clear_unknown_tile_owners(world, sink);
    load::load_diplomacy(world, records);

    HALVKIT_TRY(auto loaded_state, assets::load_game_state(file));
    const assets::GameState& state = loaded_state;
    load::load_cities(world, state, sink);
    load::load_ships(world, file, buildings, sink);
    load::load_houses(world, state, buildings, sink);
    load::load_clock(world, state);
    load::load_island_state(world, file, buildings);
    load::load_volcano(world, state, sink);
    load::load_drought(world, state);
    load::load_drought_check(world, state);
    load::load_house_clocks(world, state);
    load::add_cost_buildings(world, state.shipyards, CostBuilding::shipyard);
    load::add_cost_buildings(world, state.military, CostBuilding::military);
    load::load_consumption(world, state, buildings, sink);
    load::load_productions(world, state, sink);
    load::load_towers(world, state, sink);
    load::resolve_tower_targets(world);
    load::load_soldiers(world, state, sink);
    load::load_animals(world, state, sink);
    load::load_growth(world, state, buildings, sink);
    load::load_missions(world, file, records, warnings, sink);

    // The same start seed gives the same random sequence for the same file.
    world.seed_random(start.seed + load::kSeedOffset);

    bool extended = false;
    if (with_extension) {
        const auto found = std::find_if(file.chunks.begin(), file.chunks.end(),
                                        [](const assets::Chunk& chunk) { return chunk.name == "TAVRO"; });
        if (found != file.chunks.end()) {
            // Covers the file from its start to 20 bytes before the chunk's offset, so the
            // extension is handed what precedes it without a copy being made.
            const std::span<const std::uint8_t> original(file.bytes.data(),
                                                         static_cast<std::size_t>(found->offset - 20));
            auto applied = apply_extension(world, buildings, file.payload(*found), original, warnings);
            if (applied.ok()) {
                extended = true;
            } else {
                // A refused extension does not end the load; the world goes on with what the other
                // chunks gave.
                sink.warn(applied.error().message + std::string(load::kLeftOut));
            }
        }
    }

    load::trim_trade(world, buildings);

    // An extension whose sections each read well may still leave a World
    // that does not hold together: the file then loads from Halvoria's
    // chunks alone, as with any other refused extension.
    auto valid = validate(world);
    if (!valid.ok() && extended) {
        // The second load raises its own warnings about the same chunks, so those of this attempt
        // are dropped to avoid repeats.
        if (warnings != nullptr) warnings->resize(warned);
        // Passing false keeps `extended` false in the inner call, so it cannot come back here and
        // the recursion ends after one step.
        HALVKIT_TRY(World plain,
                    load_as_stored(file, buildings, directory, warnings, start, keep_plan, false));
        // Added after the second load, so the reason stands behind that load's own warnings.
        sink.warn(valid.error().message + std::string(load::kLeftOut));
        return plain;
    }
    if (!valid.ok()) return std::move(valid).error();
    if (keep_plan) {
        // A file without a plan is no error here; the world then simply has no planned islands.
        HALVKIT_TRY(auto plan, assets::load_scenario_plan(file));
        if (plan) {
            world.set_planned_islands(PlannedIslands{*plan, assets::load_random_table(file)});
        }
    }
    // Keeps a copy of the file that was really loaded, which for generated islands is the
    // generated file and not the one given to load_world.
    world.source = std::make_shared<const assets::ChunkFile>(file);
    return world;
}

}  // namespace

Result<World> load_world(const assets::ChunkFile& file, const assets::BuildingTable& buildings,
                         const assets::GameDirectory& directory, std::vector<std::string>* warnings,
                         const WorldStart& start) {
    if (plans_islands(file)) {
        if (start.keep_plan) {
            return load_as_stored(file, buildings, directory, warnings, start, true);
        }
        // The generated file holds real islands, so it is loaded as stored and without keeping the
        // plan.
        HALVKIT_TRY(auto generated, generate_islands(file, directory, buildings, start, warnings));
        return load_as_stored(generated.file, buildings, directory, warnings, start, false);
    }
    return load_as_stored(file, buildings, directory, warnings, start, false);
}

// Expects the warnings of the load of this same file, since a refusal can be seen only in their
// text.
bool took_extension(const assets::ChunkFile& file, std::span<const std::string> warnings) {
    const bool carried = std::any_of(file.chunks.begin(), file.chunks.end(),
                                     [](const assets::Chunk& chunk) { return chunk.name == "TAVRO"; });
    const bool left_out = std::any_of(warnings.begin(), warnings.end(), [](const std::string& warning) {
        // The length is tested first because the subtraction below is unsigned and would wrap for
        // a shorter warning.
        return warning.size() >= load::kLeftOut.size() &&
               warning.compare(warning.size() - load::kLeftOut.size(), load::kLeftOut.size(),
                               load::kLeftOut) == 0;
    });
    return carried && !left_out;
}

}  // namespace tavro::sim
