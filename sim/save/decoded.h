#pragma once

// Every section of a stream decoded, before anything of it reaches the World:
// one member per section kind, filled by that section's reader in stream
// order and consumed by apply_decoded once the whole stream reads and every
// part fits the others and the World.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/world/world.h"

namespace tavro::sim::save {

struct Decoded {
    // The world-wide values of a running game.
    struct WorldPart {
        // One of the cycles that advance houses and growing fields.
        struct Cycle {
            std::uint32_t elapsed_ms = 0;
            std::uint8_t step = 0;  // 0 to 7
            friend bool operator==(const Cycle&, const Cycle&) = default;
        };
        std::int64_t clock_ms = 0;
        std::uint32_t next_city_name = 0;
        std::uint8_t level = 2;
        std::uint32_t level_flags = 0;
        std::int64_t droughts_from_ms = 5'400'000;
        std::optional<std::uint8_t> drought_phase;
        std::vector<halvkit::core::Random> generators;  // in the World's order
        std::array<Cycle, 16> house_cycles{};
        std::array<Cycle, 32> growth_cycles{};
        std::uint32_t next_disaster_number = 0;
        friend bool operator==(const WorldPart&, const WorldPart&) = default;
    };

    // The values of an island that change while a game runs; matched to the
    // World's island of the same index and number.
    struct IslandPart {
        std::uint16_t number = 0;
        std::uint8_t census_step = 0;
        std::array<WorldIsland::DeerSpot, 8> deer_spots{};
        std::uint8_t drought_level = 0;
        std::uint64_t drought_end_ms = 0;
        bool drought_pending = false;
        std::vector<Crater> craters;
        bool erupted = false;
        std::vector<assets::IslandHeader::Deposit> deposits;
        std::uint32_t fertility = 0;  // bit n: the plant or raw material of ware 45 + n grows
        friend bool operator==(const IslandPart&, const IslandPart&) = default;
    };

    // Who explored an island, and who found each of its deposits.
    struct ExplorePart {
        std::vector<bool> explored;             // one per player
        std::vector<assets::SlotSet> deposits;  // one per deposit of the island, in its order
        friend bool operator==(const ExplorePart&, const ExplorePart&) = default;
    };

    // A cell that differs from the islands of the Halvoria chunks in front.
    struct TileOverride {
        std::uint16_t island = 0;  // island number
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::uint8_t layer = 0;  // 0 the building layer, else the ground layer
        MapCell cell{MapCell::kEmpty, 0, 0, 0, 0, 0};
        friend bool operator==(const TileOverride&, const TileOverride&) = default;
    };

    struct FactionPart {
        std::vector<Faction> factions;
        std::vector<std::uint8_t> player_factions;  // one per player, in player order
        friend bool operator==(const FactionPart&, const FactionPart&) = default;
    };

    struct ClimatePart {
        std::vector<Climate> climates;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> islands;  // island index, climate number
        friend bool operator==(const ClimatePart&, const ClimatePart&) = default;
    };

    struct ClaimedTile {
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::uint8_t claim = 0;  // the claiming city's number on the island
        friend bool operator==(const ClaimedTile&, const ClaimedTile&) = default;
    };
    struct ClaimedIsland {
        std::uint16_t island = 0;  // island number
        std::vector<ClaimedTile> tiles;
        friend bool operator==(const ClaimedIsland&, const ClaimedIsland&) = default;
    };

    // A player's reached levels from the 33rd on.
    struct UnlockedMore {
        std::uint8_t player = 0;
        std::array<std::uint32_t, 7> levels{};
        friend bool operator==(const UnlockedMore&, const UnlockedMore&) = default;
    };

    struct MissionPart {
        std::vector<Mission> missions;
        std::optional<World::Outcome> accomplished;  // when and by whom the first mission was accomplished
        friend bool operator==(const MissionPart&, const MissionPart&) = default;
    };

    struct ScorePart {
        // A player's sea-battle counters: armed sunk, armed lost, ships sunk, ships lost.
        struct Counters {
            std::array<std::uint32_t, 4> values{};
            friend bool operator==(const Counters&, const Counters&) = default;
        };
        // When a city earns its player another monument.
        struct CityClock {
            std::uint16_t island = 0;  // island index
            std::uint8_t city = 0;
            std::int32_t growth = 0;
            std::int64_t growing_since_ms = 0;
            friend bool operator==(const CityClock&, const CityClock&) = default;
        };
        std::vector<Counters> counters;  // one per player, in player order
        std::vector<CityClock> city_clocks;
        friend bool operator==(const ScorePart&, const ScorePart&) = default;
    };

    // The small per-city sections, each keyed by island index and city number.
    struct CityStats {
        std::uint16_t island = 0;
        std::uint8_t city = 0;
        std::uint64_t bought = 0;
        std::uint64_t sold = 0;
        friend bool operator==(const CityStats&, const CityStats&) = default;
    };
    struct MaterialClock {
        std::uint16_t island = 0;
        std::uint8_t city = 0;
        std::uint64_t clock_ms = 0;
        friend bool operator==(const MaterialClock&, const MaterialClock&) = default;
    };
    struct PopulationMark {
        std::uint16_t island = 0;
        std::uint8_t city = 0;
        std::uint8_t mark = 0;
        friend bool operator==(const PopulationMark&, const PopulationMark&) = default;
    };
    struct GiveUpCount {
        std::uint16_t island = 0;
        std::uint8_t city = 0;
        std::uint8_t count = 0;
        friend bool operator==(const GiveUpCount&, const GiveUpCount&) = default;
    };
    struct CityLedger {
        std::uint16_t island = 0;
        std::uint8_t city = 0;
        std::vector<GoodsLedger::Ware> wares;  // by ware number
        std::uint32_t minutes = 0;
        CityHistory history;
        friend bool operator==(const CityLedger&, const CityLedger&) = default;
    };

    struct ProductionPart {
        std::vector<Production> records;
        std::vector<std::uint32_t> free_slots;
        friend bool operator==(const ProductionPart&, const ProductionPart&) = default;
    };

    struct FleetPart {
        struct CityTrade {
            std::uint16_t island = 0;  // island index
            std::uint8_t city = 0;
            std::vector<City::Trade> trade;  // by ware number
            std::vector<std::uint32_t> goodwill;
            std::uint8_t trader_booked = 0;
            friend bool operator==(const CityTrade&, const CityTrade&) = default;
        };
        std::uint32_t next_ship_id = 1;
        std::vector<std::pair<std::uint16_t, std::vector<bool>>>
            island_bits;  // island number, one per player
        std::vector<CityTrade> city_trades;
        std::vector<CostBuilding> shipyards;  // one per cost building of the World, in its order
        std::vector<Ship> ships;
        friend bool operator==(const FleetPart&, const FleetPart&) = default;
    };

    struct ArmyPart {
        struct ShipPart {
            std::uint32_t ship = 0;
            bool sinking = false;
            std::uint64_t next_shot_ms = 0;
            friend bool operator==(const ShipPart&, const ShipPart&) = default;
        };
        struct CityPart {
            std::uint16_t island = 0;  // island index
            std::uint8_t city = 0;
            std::uint64_t last_attack_ms = 0;
            bool cursed = false;
            friend bool operator==(const CityPart&, const CityPart&) = default;
        };
        std::uint32_t next_soldier_id = 1;
        std::vector<Soldier> soldiers;
        std::vector<Tower> towers;
        std::vector<BuildingDamage> damages;
        std::vector<PendingHit> hits;
        // One per cost building of the World: only the arms and the training queue.
        std::vector<CostBuilding> castles;
        std::vector<ShipPart> ships;
        std::vector<CityPart> cities;
        friend bool operator==(const ArmyPart&, const ArmyPart&) = default;
    };

    struct EpochPart {
        std::uint8_t epoch = 0;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> islands;  // island number, its epoch
        friend bool operator==(const EpochPart&, const EpochPart&) = default;
    };

    struct BlueprintPart {
        std::vector<Blueprint> blueprints;
        std::vector<BlueprintAuto> automatic;
        friend bool operator==(const BlueprintPart&, const BlueprintPart&) = default;
    };

    std::optional<Rules> rules;
    std::optional<WorldPart> world;
    std::optional<std::uint32_t> world_extra;
    bool tutorial = false;
    bool edited = false;
    std::optional<std::vector<IslandPart>> islands;
    std::optional<std::vector<ExplorePart>> explored;
    std::optional<std::vector<TileOverride>> tiles;
    std::optional<std::vector<Player>> players;
    std::optional<FactionPart> factions;
    std::optional<Balance> balance;
    std::optional<std::vector<assets::ContentPackage>> packages;
    std::optional<std::vector<ScriptState>> scripts;
    std::optional<std::vector<UnitGroups>> unit_groups;
    std::optional<BlueprintPart> blueprints;
    std::optional<std::string> scenario_name;
    std::optional<ScenarioInfo> scenario_info;
    std::optional<Rules> scenario_rules;
    std::optional<std::vector<ScenarioMarker>> markers;
    std::optional<std::string> scenario_script;
    std::optional<std::vector<std::uint8_t>> editor_state;
    std::optional<PlannedIslands> planned_islands;
    std::optional<std::vector<std::uint16_t>> random_fertility_islands;  // island numbers
    std::optional<std::vector<ClaimedIsland>> claims;
    std::optional<World::CampaignPart> campaign;
    std::optional<assets::Goods> goods;
    std::optional<std::vector<std::pair<std::uint8_t, std::string>>> good_pictures;
    std::optional<std::vector<assets::ResidentClass>> resident_classes;
    std::optional<std::vector<std::pair<std::uint8_t, std::vector<std::uint64_t>>>> class_public_buildings;
    std::optional<std::vector<assets::InfraLevel>> levels;
    std::optional<std::vector<std::pair<std::uint8_t, std::string>>> level_messages;
    std::optional<std::vector<UnlockedMore>> unlocks;
    std::optional<std::vector<assets::OwnBuilding>> own_buildings;
    std::optional<std::vector<assets::OwnFigure>> own_figures;
    std::optional<std::vector<BuildingValue>> building_values;
    std::optional<std::vector<FigureValue>> figure_values;
    std::optional<std::vector<ComputerOrder>> computer_orders;
    std::optional<std::vector<ComputerProducer>> computer_producers;
    std::optional<std::vector<ComputerSlot>> computer_slots;
    std::optional<ClimatePart> climates;
    std::optional<MissionPart> missions;
    std::optional<std::vector<Player>> player_states;
    bool player_states_full = false;  // the player states came in version 2 or later
    std::optional<std::vector<City>> cities;
    std::optional<std::vector<CityStats>> city_stats;
    std::optional<std::vector<MaterialClock>> material_clocks;
    std::optional<std::vector<PopulationMark>> population_marks;
    std::optional<std::vector<GiveUpCount>> give_up_counts;
    std::optional<std::vector<CityLedger>> ledgers;
    std::optional<ScorePart> scores;
    std::optional<ProductionPart> productions;
    std::optional<std::vector<House>> houses;
    std::optional<std::vector<GrowthEntry>> growth;
    std::optional<std::vector<CostBuilding>> cost_buildings;
    std::optional<std::vector<Ship>> ships;
    std::optional<std::vector<Soldier>> legacy_soldiers;
    std::optional<std::vector<Animal>> animals;
    std::optional<std::vector<Disaster>> disasters;
    std::optional<VolcanoState> volcanoes;
    std::optional<std::vector<std::uint8_t>> simulation_state;
    std::optional<FleetPart> fleet;
    std::optional<ArmyPart> army;
    std::optional<Diplomacy> diplomacy;
    std::optional<EpochPart> epochs;
    std::vector<std::pair<std::uint32_t, std::vector<Target>>> ship_queues;
    std::vector<std::pair<std::uint32_t, std::vector<Target>>> soldier_queues;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> ship_stances;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> soldier_stances;
    std::vector<std::uint8_t> origin_bytes;

    friend bool operator==(const Decoded&, const Decoded&) = default;
};

}  // namespace tavro::sim::save
