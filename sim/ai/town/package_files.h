#pragma once

// The content packages' files that change the computer players' town plan.
// Neither ever fails: each fault is one warning line, the offending table,
// field or entry is passed over and everything else takes effect.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content_package.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/computer_slots.h"

namespace tavro::assets {
struct BuildingTable;
struct Goods;
}  // namespace tavro::assets

namespace tavro::sim {

// Applies a package's slots.toml to the game's slot list (empty: the
// built-in table), in place: changes built-in slots, removes slots and adds
// the package's own public buildings, which need the building table. Every
// warning starts with "<folder>/slots.toml:<line>: ". A list that ends equal
// to the built-in table is emptied again.
void apply_slots_file(std::vector<ComputerSlot>& slots, std::string_view folder, std::string_view text,
                      std::vector<std::string>& warnings, const assets::Goods& goods,
                      std::span<const assets::OwnBuilding> own_buildings,
                      const assets::BuildingTable* buildings);

// Applies a package's computers.toml: replaces or extends build lists (kept
// only where they differ from the built-in ones, ascending by list) and
// changes built-in producer slots (ascending by slot; their tables are
// passed over when `producers` is null). `slots` are the packages' slot
// list, for the public buildings they added. Every warning starts with
// "<package>/computers.toml".
void apply_computers_file(std::vector<ComputerOrder>& orders, std::string_view package, std::string_view text,
                          std::vector<std::string>& warnings, const assets::Goods& goods,
                          std::vector<ComputerProducer>* producers,
                          std::span<const assets::OwnBuilding> own_buildings,
                          std::span<const ComputerSlot> slots);

}  // namespace tavro::sim
