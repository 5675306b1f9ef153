#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content_package.h"
#include "sim/balance.h"
#include "sim/rules.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
struct ResidentClass;
struct InfraLevel;
}  // namespace tavro::assets

namespace tavro::sim {

// How a value is written into its field: as given, or times 32 (amounts and
// energies are kept in 32nds).
enum class ValueScale : std::uint8_t { as_is = 0, times_32 = 1 };

// One kind of value a balance may hold for a building or a figure.
struct ValueField {
    std::string_view key;
    std::uint8_t type = 0;
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    ValueScale scale = ValueScale::as_is;
};

// clang-format off
inline constexpr std::array<ValueField, 16> kBuildingFields = {{
    {"produce", 0, 1, 64, ValueScale::times_32},
    {"raw", 1, 1, 64, ValueScale::times_32},
    {"raw2", 2, 1, 64, ValueScale::times_32},
    {"interval", 3, 1, 3600, ValueScale::as_is},
    {"max_stock", 4, 1, 255, ValueScale::times_32},
    {"running_cost", 5, 0, 1000, ValueScale::as_is},
    {"idle_cost", 6, 0, 1000, ValueScale::as_is},
    {"cost_money", 7, 0, 100000, ValueScale::as_is},
    {"cost_tools", 8, 0, 255, ValueScale::times_32},
    {"cost_wood", 9, 0, 255, ValueScale::times_32},
    {"cost_bricks", 10, 0, 255, ValueScale::times_32},
    {"cost_cannons", 11, 0, 255, ValueScale::times_32},
    {"radius", 12, 1, 32, ValueScale::as_is},
    {"workers", 13, 0, 1000, ValueScale::as_is},
    {"max_idle", 14, 1, 1000, ValueScale::as_is},
    {"health", 15, 0, 10000, ValueScale::times_32},
}};

// Some figure values live twice in a record (the walking and the fighting
// copy); the scale given is that of the first place.
inline constexpr std::array<ValueField, 12> kFigureFields = {{
    {"speed", 0, 1, 10000, ValueScale::as_is},
    {"max_carry", 1, 1, 64, ValueScale::times_32},
    {"work_time", 2, 1, 600000, ValueScale::as_is},
    {"health", 3, 1, 10000, ValueScale::times_32},
    {"hit", 4, 0, 1000, ValueScale::times_32},
    {"range", 5, 1, 32, ValueScale::as_is},
    {"shot_time", 6, 1, 60000, ValueScale::as_is},
    {"cannons", 7, 0, 100, ValueScale::as_is},
    {"price", 8, 0, 100000, ValueScale::as_is},
    {"material", 9, 0, 255, ValueScale::times_32},
    {"holds", 10, 1, 8, ValueScale::as_is},
    {"load_slowdown", 11, 0, 100, ValueScale::as_is},
}};
// clang-format on

// Sets one value: replaces the value of the same building (figure) and type,
// else inserts it at its sorted place.
void set_building_value(Balance& balance, const BuildingValue& value);
void set_figure_value(Balance& balance, const FigureValue& value);

// Inserts each value at its sorted place unless the balance already holds one
// for that building (figure) and type: what the balance holds wins.
void add_building_values(Balance& balance, std::span<const BuildingValue> values);
void add_figure_values(Balance& balance, std::span<const FigureValue> values);

// Reads one package's buildings.toml (figures.toml): each table names one of
// the game's buildings ("halvoria:" and its id or name) or a package's by
// its full id, and sets the values of its known keys. Faults are warnings;
// nothing stops the reading.
void apply_buildings_file(Balance& balance, std::string_view package, std::string_view text,
                          std::vector<std::string>& warnings,
                          std::span<const assets::OwnBuilding> own_buildings);
void apply_figures_file(Balance& balance, std::string_view package, std::string_view text,
                        std::vector<std::string>& warnings, std::span<const assets::OwnFigure> own_figures);

// Removes the values of buildings (figures) the table lacks, one warning per
// value; the others keep their order.
void drop_unknown_buildings(Balance& balance, const assets::BuildingTable& buildings,
                            std::vector<std::string>& warnings);
void drop_unknown_figures(Balance& balance, const assets::FigureTable& figures,
                          std::vector<std::string>& warnings);

// The values the rule switches imply, in the balance's order: the bread
// chain, the hunters' reach and the ships' holds of the program's preset
// balance files.
std::vector<BuildingValue> rule_building_values(const Rules& rules);
std::vector<FigureValue> rule_figure_values(const Rules& rules);

// Resets the fields values may set from `original` (same index, up to the
// smaller table), then writes the balance's values into `table`. Buildings
// and figures beyond `original` (a package's) are not reset; a value for a
// building or figure `table` lacks is passed over.
void apply_building_values(assets::BuildingTable& table, const assets::BuildingTable& original,
                           const Balance& balance);
void apply_figure_values(assets::FigureTable& table, const assets::FigureTable& original,
                         const Balance& balance);

// The table's classes (levels) become a copy of the list, or of the installed
// table's when the list is empty.
void apply_resident_classes(assets::BuildingTable& table, const assets::BuildingTable& installed,
                            std::span<const assets::ResidentClass> classes);
void apply_infra_levels(assets::BuildingTable& table, const assets::BuildingTable& installed,
                        std::span<const assets::InfraLevel> levels);

}  // namespace tavro::sim
