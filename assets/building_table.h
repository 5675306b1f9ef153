#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/cod.h"
#include "assets/infra_levels.h"
#include "assets/resident_classes.h"
#include "halvkit/core/result.h"

namespace tavro::assets {

struct GameDirectory;

namespace id {
// Building ids of the ruins by ruin kind 0 to 14; kinds 0 and 2 have a variant at kind + 1.
inline constexpr std::array<std::uint32_t, 15> kRuins = {
    22601, 22610, 22611, 22620, 22621, 22631, 22636, 22641, 22121, 22122, 22123, 22124, 22210, 22240, 20823};
// The Kontor by level 1 to 4.
inline constexpr std::array<std::uint32_t, 4> kKontors = {22101, 22103, 22105, 22107};
// The two buildings no player builds: a wooden outpost and an unused building.
inline constexpr std::array<std::uint32_t, 2> kUnusedBuildings = {21801, 20601};
inline constexpr std::uint32_t kFirst = 20000;
inline constexpr std::uint32_t kLast = 23500;
}  // namespace id

// One kind of building or ground tile. Amounts of goods and energy are in 32nds.
// The defaults are what a record that leaves the field out gets.
struct BuildingType {
    std::uint32_t id = 0;
    std::uint32_t record = 0;
    std::int32_t kind = 0;
    std::int32_t production_kind = 0;
    std::uint32_t gfx = 0;
    std::uint32_t size_x = 1;
    std::uint32_t size_y = 1;
    std::uint32_t rotations = 0;
    std::uint32_t anim_count = 0;
    std::uint32_t anim_add = 0;
    std::int32_t anim_time = 0;
    std::uint32_t anim_frame = 0;
    std::int32_t pos_offset = 0;
    double unit_offset = 0.0;
    bool high_flag = false;
    bool ground_flag = false;
    bool door_flag = false;
    std::array<std::uint8_t, 4> walk_speed = {32, 32, 32, 32};
    bool place_flag = false;
    bool beach_flag = false;
    bool upgrade_flag = false;
    bool destroy_flag = false;
    std::uint8_t beach_offset = 0;
    std::uint8_t mouth_offset = 0;
    std::int32_t variant_base = -1;
    std::uint8_t edge_growth = 128;
    std::uint32_t build_gfx = 0;
    std::int32_t cross_base = 0;
    std::uint16_t edge_count = 0;
    std::uint16_t edge_add = 0;
    std::array<std::uint16_t, 2> smoke_figures = {0, 0};
    std::uint32_t max_store = 0;
    std::uint8_t ware = 0;
    std::uint8_t raw = 0;
    std::uint8_t work_ware = 0;
    std::uint32_t produce_amount = 0;
    std::uint32_t raw_amount = 0;
    std::uint32_t work_amount = 0;
    std::int32_t interval = 0;
    std::uint16_t figure = 0;
    std::uint8_t figure_count = 0;
    std::uint8_t radius = 0;
    std::int32_t max_no_raw = 0;
    bool store_anim_flag = false;
    bool anim_cont_flag = false;
    bool dry_flag = false;
    std::uint8_t ore_mountain = 0;
    bool native_flag = false;
    std::uint8_t resident_class = 0;
    std::uint8_t unlock_level = 0;
    std::uint16_t workers = 0;
    std::uint16_t build_sound = 0;
    std::uint32_t cost_tools = 0;
    std::uint32_t cost_wood = 0;
    std::uint32_t cost_bricks = 0;
    std::uint32_t cost_cannons = 0;
    std::int32_t cost_money = 0;
    std::array<std::int32_t, 2> running_costs = {0, 0};
    std::uint32_t max_energy = 0;
    bool no_shot_flag = false;
    std::array<std::uint8_t, 2> max_ware = {0, 0};
    std::uint8_t ruin = 255;  // 255: leaves no ruin
    // The public services the building gives houses; 0 leaves them to its
    // production kind. Only content packages set it.
    std::uint64_t service_mask = 0;
    std::uint8_t growth_class = 0;
    // A store that does not add to its city's count of stores; no field of
    // haeuser.cod sets it, a content package may.
    bool uncounted_flag = false;
};

namespace infra {
// The ship steps of the unlock levels, (level, step), the highest first: the
// first level a player has reached gives its step, none gives 0.
inline constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> kShipSteps = {
    {{31, 4}, {30, 3}, {25, 2}, {19, 1}}};
}  // namespace infra

// Every building kind of a game: haeuser.cod's in record order, then those that
// packages add. Read-only once the game runs.
struct BuildingTable {
    std::vector<BuildingType> types;
    std::uint64_t installed_count = 0;
    std::vector<std::int32_t> id_index;      // id - 20000 → index in types, -1 for none; 3,501 entries
    std::vector<std::int32_t> sprite_owner;  // sprite → index in types, -1 for none
    std::vector<std::int32_t> record_index;  // record number → index in types, -1 for none
    std::int32_t sea_resource = -1;
    std::vector<ResidentClass> classes;
    std::vector<InfraLevel> levels;
    std::uint32_t food_consumption = 0;
    std::uint8_t food_ware = 14;
    std::uint8_t tools_ware = 22;
    std::uint8_t wood_ware = 23;
    std::uint8_t bricks_ware = 24;
    std::uint8_t cannons_ware = 13;

    static halvkit::core::Result<BuildingTable> from_cod(const cod::Document& document);
    static halvkit::core::Result<BuildingTable> load(const GameDirectory& directory);

    const BuildingType* by_id(std::uint32_t id) const;
    const BuildingType* by_record(std::uint32_t record) const;
    // The first house (production kind 13) of that class of residents.
    const BuildingType* first_house(std::uint64_t resident_class) const;
    const BuildingType* ruin_record(std::uint8_t ruin_kind, bool variant) const;
    // The first id the game needs that has no kind.
    std::optional<std::uint32_t> missing() const;

    // Content packages: put a definition in the place of a kind, or add a kind.
    // A refused change leaves the table as it was.
    halvkit::core::Result<halvkit::core::Ok> replace(std::uint32_t id, const BuildingType& type);
    halvkit::core::Result<std::uint32_t> add(const BuildingType& type);

    // Made, copied, moved and destroyed in building_table.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    BuildingTable();
    BuildingTable(const BuildingTable& other);
    BuildingTable(BuildingTable&& other) noexcept;
    BuildingTable& operator=(const BuildingTable& other);
    BuildingTable& operator=(BuildingTable&& other) noexcept;
    ~BuildingTable();
};

namespace fixes {
// Corrects known faults of Halvoria's haeuser.cod; returns the codes applied.
std::vector<std::string_view> fix_buildings(BuildingTable& table);
}  // namespace fixes

}  // namespace tavro::assets
