#pragma once

// The steps of load_world, one function per group of records. Internal to the
// loader and its tests.

#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/game_state.h"
#include "assets/island_file.h"
#include "assets/scenario_chunks.h"
#include "sim/world/template_shelf.h"
#include "sim/world/warning_sink.h"
#include "sim/world/world.h"

namespace tavro::sim::load {

// The island index of the first island with this number, and whether (x, y)
// lies inside its grid.
std::optional<std::uint16_t> island_of(const World& world, std::uint32_t number);
bool on_island(const World& world, std::uint16_t island, std::uint32_t x, std::uint32_t y);

// Figure groups of four colours keep their first figure.
std::uint16_t first_of_group(std::uint16_t figure);

// Islands, players, diplomacy, island state.
void add_islands(World& world, const std::vector<assets::Island>& islands,
                 const assets::BuildingTable& buildings, const assets::GameDirectory& directory,
                 std::vector<std::string>* warnings, const WarningSink& sink, TemplateShelf& shelf);
void make_players(World& world, const std::vector<assets::PlayerRecord>& records);
void clear_unknown_tile_owners(World& world, const WarningSink& sink);
void load_diplomacy(World& world, const std::vector<assets::PlayerRecord>& records);
void load_island_state(World& world, const assets::ChunkFile& file, const assets::BuildingTable& buildings);

// Towns.
void load_cities(World& world, const assets::GameState& state, const WarningSink& sink);
void load_houses(World& world, const assets::GameState& state, const assets::BuildingTable& buildings,
                 const WarningSink& sink);
void load_clock(World& world, const assets::GameState& state);
void load_volcano(World& world, const assets::GameState& state, const WarningSink& sink);
void load_drought(World& world, const assets::GameState& state);
void load_drought_check(World& world, const assets::GameState& state);
void load_house_clocks(World& world, const assets::GameState& state);
void load_consumption(World& world, const assets::GameState& state, const assets::BuildingTable& buildings,
                      const WarningSink& sink);
void load_productions(World& world, const assets::GameState& state, const WarningSink& sink);
void load_animals(World& world, const assets::GameState& state, const WarningSink& sink);
void load_growth(World& world, const assets::GameState& state, const assets::BuildingTable& buildings,
                 const WarningSink& sink);

// Units, ships, missions.
void load_ships(World& world, const assets::ChunkFile& file, const assets::BuildingTable& buildings,
                const WarningSink& sink);
void add_cost_buildings(World& world, const std::vector<assets::CostRecord>& records,
                        CostBuilding::Kind kind);
void load_towers(World& world, const assets::GameState& state, const WarningSink& sink);
// Ship targets that name towers, read before the towers were there.
void resolve_tower_targets(World& world);
void load_soldiers(World& world, const assets::GameState& state, const WarningSink& sink);
void load_missions(World& world, const assets::ChunkFile& file,
                   const std::vector<assets::PlayerRecord>& records, std::vector<std::string>* warnings,
                   const WarningSink& sink);
void trim_trade(World& world, const assets::BuildingTable& buildings);

}  // namespace tavro::sim::load
