#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/content_package.h"
#include "assets/goods.h"
#include "assets/island_file.h"
#include "halvkit/core/random.h"
#include "halvkit/core/result.h"
#include "sim/balance.h"
#include "sim/construction/blueprint.h"
#include "sim/disasters/volcano.h"
#include "sim/forces/diplomacy.h"
#include "sim/generation/planned_islands.h"
#include "sim/orders/target.h"
#include "sim/rules.h"
#include "sim/script_state.h"
#include "sim/towns/cost_building.h"
#include "sim/towns/growth.h"
#include "sim/world/city.h"
#include "sim/world/faction.h"
#include "sim/world/house.h"
#include "sim/world/id_index.h"
#include "sim/world/island_map.h"
#include "sim/world/scenario_info.h"
#include "sim/world/ship.h"
#include "sim/world/soldier.h"
#include "sim/world/town_records.h"
#include "sim/world/unit_groups.h"

namespace tavro::sim {

// The island number and index that mean "no island" / "all islands".
inline constexpr std::uint16_t kNoIsland = 0xFFFF;
inline constexpr std::uint8_t kNoPlayer = 255;
inline constexpr std::uint8_t kNoCity = 255;

// One island of the world. It keeps the island header it came from, and
// repeats some of the header's fields under the same names in the forms the
// simulation uses; whatever the World changes in one copy it changes in the
// other.
struct WorldIsland : assets::IslandHeader {
    // A place where deer may stand.
    struct DeerSpot {
        std::uint8_t present = 0;  // 1 = in use
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::int64_t time_ms = 0;
        friend bool operator==(const DeerSpot&, const DeerSpot&) = default;
    };

    IslandMap map;
    std::uint32_t x = 0;  // top-left world cell
    std::uint32_t y = 0;
    std::array<DeerSpot, 8> slots{};
    std::uint8_t census_step = 0;  // the animal census's counter, 0 to 3
    std::uint8_t epoch = 0;
    std::uint8_t drought = 0;
    std::uint64_t drought_end_ms = 0;
    std::uint8_t drought_start = 0;
    std::vector<sim::Crater> craters;  // not the header's stored form
    std::uint8_t flag2 = 0;
    std::uint8_t climate_index = 0;  // 0 = the original climate, else 1 + a package climate
    std::vector<bool> explored;      // entry p: player p has explored the island
    std::uint8_t cursed = 0;         // 1 once the natives cursed the island
    std::vector<std::uint8_t> island_data;
    std::vector<bool> player_bits;  // entry p: player p has settled on the island
    // The land the editor gave to cities: empty, or one city number per tile
    // (255 none); any other size counts as none.
    std::vector<std::uint8_t> claims;
    // The crops are still to be rolled at random when a scenario starts.
    bool random_fertility = false;

    const assets::IslandHeader& header() const { return *this; }
    assets::IslandHeader& header() { return *this; }

    // Grows the list with false entries until it holds entry `player`, then sets it.
    static void set_player_flag(std::vector<bool>& flags, std::uint8_t player);

    // Marks the island explored by a player in both copies (the header keeps 32 bits).
    void set_explored(std::uint8_t player);
    // Marks the island settled by a player in both copies (the header keeps 8 bits).
    void set_settled(std::uint8_t player);

    friend bool operator==(const WorldIsland&, const WorldIsland&) = default;

    // Made, copied, moved and destroyed in world.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    WorldIsland();
    WorldIsland(const WorldIsland& other);
    WorldIsland(WorldIsland&& other) noexcept;
    WorldIsland& operator=(const WorldIsland& other);
    WorldIsland& operator=(WorldIsland&& other) noexcept;
    ~WorldIsland();
};

// The complete game state of one map. A plain value: copied, moved and
// destroyed member by member; cross references are numbers, never pointers.
struct World {
    // Worlds larger than this on a side are refused.
    static constexpr std::uint32_t kMaxSide = 4096;
    // Exact positions of ships and land units per cell.
    static constexpr std::int64_t kFinePerCell = 4096;
    // Islands of one world; a scenario plans at most assets::kMaxPlanIslands.
    static constexpr std::size_t kMaxIslands = 65535;
    static constexpr std::size_t kRandomStreams = 9;
    static constexpr std::size_t kMaxSeats = 255;

    struct Cell {
        std::uint16_t island = kNoIsland;  // index in `islands`; 0xFFFF open sea
        std::uint16_t x = 0;               // cell of that island's grid
        std::uint16_t y = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    struct CampaignPart {
        std::string campaign;
        std::uint8_t part = 0;  // counted from 0
        // The campaign table the previous part handed on, in the scripts' saved form.
        std::vector<std::uint8_t> carried_bytes;
        friend bool operator==(const CampaignPart&, const CampaignPart&) = default;
    };

    struct Outcome {
        std::uint64_t time_ms = 0;
        std::uint8_t winner = kNoPlayer;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<WorldIsland> islands;
    std::vector<Player> players;
    std::vector<Faction> factions;
    Balance balance;
    std::optional<std::vector<assets::ContentPackage>> packages;
    std::vector<assets::OwnBuilding> own_buildings;
    std::vector<assets::OwnFigure> own_figures;
    assets::Goods goods;
    std::vector<assets::ResidentClass> resident_classes;
    std::vector<assets::InfraLevel> levels;
    std::vector<Ship> ships;
    std::uint32_t next_ship_id = 1;
    IdIndex ship_index;
    std::vector<City> cities;
    std::vector<std::uint64_t> city_index;
    std::vector<Animal> animals;
    std::vector<Soldier> soldiers;
    std::uint32_t next_soldier_id = 1;
    IdIndex soldier_index;
    std::vector<std::uint32_t> erased_indexes;
    std::vector<Tower> towers;
    std::vector<BuildingDamage> building_damage;
    std::vector<PendingHit> hits;
    Diplomacy diplomacy;
    std::vector<Production> productions;
    GrowthState growth;
    std::array<halvkit::core::Random, kRandomStreams> random{};
    std::vector<House> houses;
    std::array<std::uint32_t, 16> house_clocks{};
    std::array<std::uint8_t, 16> house_phases{};
    std::uint64_t time_ms = 0;
    std::uint8_t island_epoch = 0;
    std::uint32_t city_name_cursor = 0;
    std::vector<Disaster> disasters;
    std::uint32_t next_disaster_number = 0;
    std::uint8_t drought_level = 2;
    std::uint32_t flags = 0;
    // Bits of `flags`: no pirates in this game (the two easy levels), a level
    // without computer players, no free traders, no new pirate ship while the
    // pirates hold no nest, and an iron mine has worked, so the free traders
    // bring ore (a bit of its own, clear of every switch a scenario sets).
    // A scenario's military switch forbids the computers castles and weapons.
    static constexpr std::uint32_t kNoPiratesFlag = 0x1;
    static constexpr std::uint32_t kNoComputersFlag = 0x2;
    // Where the rules leave it to the world, its ore veins never run dry.
    static constexpr std::uint32_t kEndlessVeinsFlag = 0x8;
    static constexpr std::uint32_t kNoFreeTradersFlag = 0x40;
    static constexpr std::uint32_t kPiratesNeedNestFlag = 0x100;
    static constexpr std::uint32_t kNoMilitaryFlag = 0x200;
    static constexpr std::uint32_t kOreTradeFlag = 0x400;
    std::uint32_t scenario_value = 1500;
    std::uint8_t tutorial = 0;
    std::uint8_t tutorial_extra = 0;
    bool edited = false;  // saved from the map editor as a playable game
    std::uint64_t next_drought_ms = 5'400'000;
    std::uint16_t drought_pattern = 0;
    VolcanoState volcanoes;
    std::shared_ptr<const assets::ChunkFile> source;
    std::vector<std::uint8_t> simulation_state;
    std::vector<ScriptState> scripts;
    std::string package_scenario;
    std::optional<CampaignPart> campaign_part;
    std::vector<UnitGroups> unit_groups;
    std::vector<Blueprint> blueprints;
    std::vector<BlueprintAuto> blueprint_auto;
    std::optional<Rules> scenario_rules;
    std::optional<ScenarioInfo> scenario_info;
    std::vector<ScenarioMarker> markers;
    std::string scenario_script;
    std::vector<std::uint8_t> editor_state;
    std::optional<PlannedIslands> planned_islands;
    RuleCopy rule_copy;
    std::int32_t max_cities_per_island = 7;
    std::vector<CostBuilding> cost_buildings;
    std::unordered_map<std::uint64_t, std::uint32_t> house_index;
    std::unordered_map<std::uint64_t, std::uint32_t> production_cells;  // cell key -> slot in `productions`
    std::vector<std::uint32_t> free_productions;
    std::vector<Cell> cells;
    std::vector<Mission> missions;
    std::optional<Outcome> outcome;

    // The empty world of that size; the caller keeps both sides at most
    // kMaxSide (`create` checks it).
    World(std::uint32_t width, std::uint32_t height);
    // Copied, moved and destroyed in world.cpp: inline, every file that holds
    // a World would compile all of its members' copies and destructors again.
    World(const World& other);
    World(World&& other) noexcept;
    World& operator=(const World& other);
    World& operator=(World&& other) noexcept;
    ~World();

    // As the constructor, but refuses a side above kMaxSide (kind "limit").
    static halvkit::core::Result<World> create(std::uint32_t width, std::uint32_t height);

    // Seeds the nine random streams with this start value (1719 in a new world).
    void seed_random(std::uint64_t start);

    const Cell& cell(std::uint32_t x, std::uint32_t y) const {
        return cells[static_cast<std::size_t>(y) * width + x];
    }

    // Islands.
    halvkit::core::Result<halvkit::core::Ok> add_island(WorldIsland island,
                                                        const assets::BuildingTable* buildings);
    halvkit::core::Result<halvkit::core::Ok> claim_cells(const WorldIsland& island,
                                                         const assets::BuildingTable* buildings,
                                                         std::vector<bool>& mask) const;
    std::optional<std::uint16_t> island_index(std::uint32_t number) const;
    void reveal_islands(Reveal reveal, std::uint16_t island);
    void explore_islands();

    // Island editing: each operation changes the World completely or answers
    // an error and leaves it as it was. A turn or growth that is refused after
    // its start may still have erased the island's fallen towers.
    //
    // How much of a game refers to the island: 0 free, 1 a city, 2 buildings
    // or records, 3 land units, 4 a running game (see island_use_reason).
    std::uint8_t island_use(std::uint64_t index) const;
    // Rebuilds `cells` from all islands in index order. On failure the grid is
    // only partly rebuilt: the caller restores it.
    halvkit::core::Result<halvkit::core::Ok> place_islands(const assets::BuildingTable* table);
    halvkit::core::Result<halvkit::core::Ok> move_island(std::uint64_t index, std::uint32_t x,
                                                         std::uint32_t y, const assets::BuildingTable* table);
    halvkit::core::Result<halvkit::core::Ok> rotate_island(std::uint64_t index,
                                                           const assets::BuildingTable* table);
    halvkit::core::Result<halvkit::core::Ok> grow_island(std::uint64_t index, std::uint32_t left,
                                                         std::uint32_t top, std::uint32_t right,
                                                         std::uint32_t bottom,
                                                         const assets::BuildingType& fill,
                                                         const assets::BuildingTable* table);
    // Island b joins island a, which grows to cover it with `fill` where
    // neither has land.
    halvkit::core::Result<halvkit::core::Ok> merge_islands(std::uint64_t a, std::uint64_t b,
                                                           const assets::BuildingType& fill,
                                                           const assets::BuildingTable* table);
    // Takes the island out; every record naming a later island follows it.
    halvkit::core::Result<halvkit::core::Ok> remove_island(std::uint64_t index,
                                                           const assets::BuildingTable* table);
    // Adds a copy of the island at (x, y) under a new number, without its history.
    halvkit::core::Result<halvkit::core::Ok> copy_island(std::uint64_t index, std::uint32_t x,
                                                         std::uint32_t y, std::uint16_t number,
                                                         const assets::BuildingTable* table);
    halvkit::core::Result<halvkit::core::Ok> resize(std::uint32_t width, std::uint32_t height,
                                                    const assets::BuildingTable* table);
    // The lowest island number that neither an island nor the island plan uses.
    std::optional<std::uint16_t> free_island_number() const;

    // Players: the new list in place of the old; the diplomacy is reset for
    // them when it was made for another number of players.
    void set_players(std::vector<Player> list);

    // Factions.
    void set_factions(std::vector<Faction> list);
    void replace_factions(const std::vector<FactionReplacement>& replacements);
    std::uint8_t first_of(FactionBehaviour behaviour) const;
    FactionBehaviour behaviour_of_player(std::uint8_t player) const;
    // Whether the player exists and its faction behaves so (an unknown
    // faction counts as the first).
    bool acts_as(std::uint8_t player, FactionBehaviour behaviour) const;

    void add_cost_building(const CostBuilding& building) { cost_buildings.push_back(building); }

    // Ships and land units, by id.
    void add_ship(Ship ship);
    void add_soldier(Soldier soldier);
    Ship* ship(std::uint32_t id);
    const Ship* ship(std::uint32_t id) const;
    Soldier* soldier(std::uint32_t id);
    const Soldier* soldier(std::uint32_t id) const;
    void erase_ships(const std::function<bool(const Ship&)>& doomed);
    void erase_soldiers(const std::function<bool(const Soldier&)>& doomed);

    // Cities, by island index and number.
    City* city(std::uint16_t island, std::uint8_t number);
    const City* city(std::uint16_t island, std::uint8_t number) const;
    void add_city(City city);
    void set_cities(std::vector<City> list);
    void remove_city(std::uint16_t island, std::uint8_t number);
    void index_cities();

    // Houses and productions, by origin cell.
    static std::uint64_t cell_key(std::uint16_t island, std::uint16_t x, std::uint16_t y) {
        return static_cast<std::uint64_t>(island) << 32 | static_cast<std::uint64_t>(y) << 16 | x;
    }
    House* house(std::uint16_t island, std::uint16_t x, std::uint16_t y);
    const House* house(std::uint16_t island, std::uint16_t x, std::uint16_t y) const;
    void add_house(const House& house);
    void remove_house(std::uint16_t island, std::uint16_t x, std::uint16_t y);
    void set_houses(std::vector<House> list);
    const Production* production(std::uint16_t island, std::uint16_t x, std::uint16_t y) const;
    std::optional<std::uint32_t> production_index(std::uint16_t island, std::uint16_t x,
                                                  std::uint16_t y) const;
    void set_production(const Production& production);
    std::optional<std::uint32_t> remove_production(std::uint16_t island, std::uint16_t x, std::uint16_t y);
    void set_productions(std::vector<Production> slots, std::vector<std::uint32_t> free_slots);

    // Replaces the kept island plan; an empty argument clears it.
    void set_planned_islands(std::optional<PlannedIslands> plan) { planned_islands = std::move(plan); }

    // The packages' content a world carries, each list replaced whole.
    void set_own_buildings(std::vector<assets::OwnBuilding> list) { own_buildings = std::move(list); }
    void set_own_figures(std::vector<assets::OwnFigure> list) { own_figures = std::move(list); }
    void set_goods(assets::Goods value) { goods = std::move(value); }
    void set_resident_classes(std::vector<assets::ResidentClass> list) { resident_classes = std::move(list); }
    void set_infra_levels(std::vector<assets::InfraLevel> list) { levels = std::move(list); }

    // Keeps a player's ten unit groups, saved with the game; the list grows
    // to hold the player.
    void set_unit_groups(std::uint8_t player, UnitGroups groups);
};

// What a refusal says of an island's use (World::island_use); empty above 4.
std::string_view island_use_reason(std::uint8_t use);

// A name of 1 to `max` bytes without a byte below 32.
bool valid_name(std::string_view name, std::size_t max);

// A reference number of Halvoria's savegames as a Target; the reference stays
// in the Target's last field.
Target target_from_ref(const World& world, std::uint32_t ref);

// Player seats.
std::uint8_t first_human_player(const World& world);
// "human", "computer" or "neutral" for a player kind, "?" for a byte outside them.
std::string_view role_name(PlayerKind kind);
std::uint8_t take_single_player(World& world, std::uint64_t player_id);
void take_player(World& world, std::uint8_t seat, std::uint64_t player_id);
std::vector<std::uint8_t> human_players(const World& world);

// The building type of the city's Kontor, or null.
const assets::BuildingType* kontor_of(const World& world, const assets::BuildingTable& buildings,
                                      const City& city);

// Gives native villages a goodwill entry per player and caps them.
void fit_goodwill(World& world);

// Whether a cell holds the open sea that lies inside an island's rectangle; a
// graphic the table does not know is land.
bool is_open_sea(const assets::BuildingTable& buildings, const MapCell& cell);

}  // namespace tavro::sim
