/*
 * Reads a package's buildings.toml and figures.toml into a Balance, and removes values for entries
 * the game tables lack. Each file becomes a list of tables; name_table turns a table's name into a
 * run of ids, and apply_value_entries checks the fields and stores each good one for every id of
 * the run. What cannot be used adds a warning and is skipped, so one bad field or table does not
 * stop the rest. A number in a name is not checked against the game tables at that stage, so the
 * drop functions must run after the files are applied.
 */
#include <algorithm>
#include <optional>
#include <utility>

#include "assets/building_table.h"
#include "assets/data_file_frame.h"
#include "assets/figure_table.h"
#include "assets/original_names.h"
#include "assets/package_figures.h"
#include "sim/building_values.h"
#include "sim/value_readers.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace {

// Written without the colon, because name_table compares the text before the first colon.
constexpr std::string_view kGamePrefix = "halvoria";

// What a table's name stands for: `count` ids from `first` on.
struct Named {
    // With first 20 and count 3 the name covers ids 20, 21 and 22.
    std::uint32_t first = 0;
    std::uint32_t count = 1;
};

// The words of the warnings, which say "buildings" or "figures".
struct Kind {
    std::string_view things;  // "buildings"
    std::span<const assets::OriginalName> names;
};

// The number after "halvoria:": hexadecimal after "0x" when longer than
// that, else decimal; the digits fill the whole text.
std::optional<std::uint32_t> game_number(std::string_view rest) {
    // So "0x10" is 16 and "10" is 10, while a bare "0x" goes to the decimal reader.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        return assets::hexadecimal_number(rest.substr(2));
    return assets::decimal_number(rest);
}

// The game's entries a "halvoria:" name stands for, by number first, then by
// name; none with its warning.
std::optional<Named> name_game_entry(const hc::DataTable& table, std::string_view rest, const Kind& kind,
                                     std::string_view label, std::vector<std::string>& warnings) {
    // Any number passes here, even one the game has no entry for; it stands for one id, while a
    // name can cover several. drop_unknown_buildings and drop_unknown_figures sort out missing ids
    // later.
    if (const auto number = game_number(rest)) return Named{*number, 1};
    if (const assets::OriginalName* row = assets::find_original_name(kind.names, rest))
        return Named{row->number, row->count};
    warnings.push_back(assets::table_prefix(label, table) + "[" + table.name + "]: '" + std::string(rest) +
                       "' is no number and no name of the original's " + std::string(kind.things));
    return std::nullopt;
}

// The table's name: the game's entries after "halvoria:", else a package's
// entry of exactly that full id (`own` looks it up).
template <typename FindOwn>
std::optional<Named> name_table(const hc::DataTable& table, const Kind& kind, std::string_view label,
                                std::vector<std::string>& warnings, const FindOwn& own) {
    const std::string_view name = table.name;
    const std::size_t colon = name.find(':');
    // The prefix settles the matter: a "halvoria:" name that fails is not looked up among the
    // package's own entries. Any other name goes whole to `own`, its colon included.
    if (colon != std::string_view::npos && name.substr(0, colon) == kGamePrefix)
        return name_game_entry(table, name.substr(colon + 1), kind, label, warnings);
    if (const auto number = own(name)) return Named{*number, 1};
    warnings.push_back(assets::table_prefix(label, table) + "[" + table.name +
                       "]: names none of the original's " + std::string(kind.things) +
                       " (halvoria:<number or name>) and none a package added");
    return std::nullopt;
}

// The first match wins; null means the key is unknown.
const ValueField* find_field(std::span<const ValueField> fields, std::string_view key) {
    for (const ValueField& field : fields) {
        if (field.key == key) return &field;
    }
    return nullptr;
}

// Each entry of a named table in file order: a known key with an integer in
// its range gives (id, type, value) for every id the name stands for.
template <typename Set>
void apply_value_entries(const hc::DataTable& table, const Named& named, std::span<const ValueField> fields,
                         std::string_view label, std::vector<std::string>& warnings, const Set& set) {
    // Entries are judged one by one, so a bad one is skipped while those before and after it still
    // count. A key given twice reaches `set` twice, in file order.
    for (const hc::DataEntry& entry : table.entries) {
        const ValueField* field = find_field(fields, entry.key);
        if (field == nullptr) {
            warnings.push_back(assets::line_of(label, entry.line) + "unknown field '" + entry.key + "'");
            continue;
        }
        // Null for a value that is not a 64-bit integer, such as text, which then gets the same
        // warning as a number out of range.
        const auto* number = std::get_if<std::int64_t>(&entry.value);
        // Compared before any narrowing: a negative number is out of range.
        if (number == nullptr || *number < std::int64_t{field->minimum} ||
            *number > std::int64_t{field->maximum}) {
            warnings.push_back(assets::entry_prefix(label, entry) + "must be a number from " +
                               std::to_string(field->minimum) + " to " + std::to_string(field->maximum));
            continue;
        }
        // A field under a name with three ids calls `set` three times with the same value.
        for (std::uint32_t k = 0; k < named.count; ++k)
            set(named.first + k, field->type, static_cast<std::uint32_t>(*number));
    }
}

// True tells the caller to skip the table. The warning points at the first stray field, or at the
// table's own line if it has no entries.
bool warn_unnamed(const hc::DataTable& table, std::string_view label, std::vector<std::string>& warnings) {
    if (!table.name.empty()) return false;
    const std::uint64_t line = table.entries.empty() ? table.line : table.entries.front().line;
    warnings.push_back(assets::line_of(label, line) +
                       "fields before the first [table] belong to none and are passed over");
    return true;
}

void apply_figure_table(Balance& balance, const hc::DataTable& table, std::string_view label,
                        std::span<const assets::OwnFigure> own_figures, std::vector<std::string>& warnings) {
    const Kind kind{"figures", assets::original_figure_names()};
    // Tells name_table how to find a package's own figure; the capture copies only the span, so
    // the list behind it must last through the call.
    const auto own = [own_figures](std::string_view id) -> std::optional<std::uint32_t> {
        if (const assets::OwnFigure* figure = assets::find_own_figure(own_figures, id)) return figure->number;
        return std::nullopt;
    };
    const auto named = name_table(table, kind, label, warnings, own);
    // name_table has added its warning already.
    if (!named) return;
    apply_value_entries(table, *named, kFigureFields, label, warnings,
                        [&balance](std::uint32_t id, std::uint8_t type, std::uint32_t value) {
                            set_figure_value(balance, {id, type, value});
                        });
}

}  // namespace

// Has external linkage, unlike apply_figure_table, so other sources can apply a single building
// table. The check for an unnamed table is left to the caller, as apply_buildings_file does it.
void apply_building_table(Balance& balance, const hc::DataTable& table, std::string_view label,
                          std::span<const assets::OwnBuilding> own_buildings,
                          std::vector<std::string>& warnings) {
    const Kind kind{"buildings", assets::original_building_names()};
    const auto own = [own_buildings](std::string_view id) -> std::optional<std::uint32_t> {
        if (const assets::OwnBuilding* building = assets::find_own_building(own_buildings, id))
            return building->building;
        return std::nullopt;
    };
    const auto named = name_table(table, kind, label, warnings, own);
    if (!named) return;
    apply_value_entries(table, *named, kBuildingFields, label, warnings,
                        [&balance](std::uint32_t id, std::uint8_t type, std::uint32_t value) {
                            set_building_value(balance, {id, type, value});
                        });
}

void apply_buildings_file(Balance& balance, std::string_view package, std::string_view text,
                          std::vector<std::string>& warnings,
                          std::span<const assets::OwnBuilding> own_buildings) {
    const std::string label = assets::file_label(package, "buildings.toml");
    const auto tables = assets::parse_package_file(label, text, warnings);
    // Without tables the balance stays as it was.
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (!warn_unnamed(table, label, warnings))
            apply_building_table(balance, table, label, own_buildings, warnings);
    }
}

// Takes the same steps as apply_buildings_file, with the figure fields and the package's own
// figures.
void apply_figures_file(Balance& balance, std::string_view package, std::string_view text,
                        std::vector<std::string>& warnings, std::span<const assets::OwnFigure> own_figures) {
    const std::string label = assets::file_label(package, "figures.toml");
    const auto tables = assets::parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (!warn_unnamed(table, label, warnings))
            apply_figure_table(balance, table, label, own_figures, warnings);
    }
}

// Rebuilds the list with the kept values in their old order. The warning is given per value, so a
// missing building with three values is named three times.
void drop_unknown_buildings(Balance& balance, const assets::BuildingTable& buildings,
                            std::vector<std::string>& warnings) {
    std::vector<BuildingValue> kept;
    kept.reserve(balance.building_values.size());
    for (const BuildingValue& value : balance.building_values) {
        if (buildings.by_id(value.building) != nullptr) {
            kept.push_back(value);
            continue;
        }
        warnings.push_back("balance.toml: haeuser.cod has no building halvoria:" +
                           std::to_string(value.building) + ", its values are passed over");
    }
    balance.building_values = std::move(kept);
}

void drop_unknown_figures(Balance& balance, const assets::FigureTable& figures,
                          std::vector<std::string>& warnings) {
    std::vector<FigureValue> kept;
    kept.reserve(balance.figure_values.size());
    for (const FigureValue& value : balance.figure_values) {
        // The size test must come first, as the number is used as an index; an entry inside the
        // list still counts as missing unless it is marked present.
        if (value.figure < figures.types.size() && figures.types[value.figure].present) {
            kept.push_back(value);
            continue;
        }
        warnings.push_back("figures.toml: figuren.cod has no figure halvoria:" +
                           std::to_string(value.figure) + ", its values are passed over");
    }
    balance.figure_values = std::move(kept);
}

}  // namespace tavro::sim
