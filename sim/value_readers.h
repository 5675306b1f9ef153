#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content_package.h"
#include "halvkit/core/data_file.h"
#include "sim/balance.h"
#include "sim/rules.h"

// Shared by the readers of balance.toml, buildings.toml and figures.toml
// only; everything else reads them through those files.
namespace tavro::sim {

// One table of building values: names its building (the game's by number or
// name after "halvoria:", else a package building by its full id) and sets
// each valid entry, warning about the rest under `label`.
void apply_building_table(Balance& balance, const halvkit::core::DataTable& table, std::string_view label,
                          std::span<const assets::OwnBuilding> own_buildings,
                          std::vector<std::string>& warnings);

// The balance the rule switches imply: the program's preset files applied to
// a default balance, their warnings dropped.
Balance rule_balance(const Rules& rules);

}  // namespace tavro::sim
