#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/building_table.h"
#include "assets/content_package.h"
#include "assets/mod_package.h"
#include "halvkit/core/result.h"

namespace tavro::ui {

// One button of the build menu.
struct BuildButton {
    std::uint32_t building = 0;
    std::uint32_t sprite_offset = 0;  // from the layout's build-icon base
    std::int32_t name_index = -1;     // line of the category's text section; -1: `name`
    std::string name;                 // Windows-1252
    std::string icon;                 // a package icon shown instead of the picture; empty: none

    // The package icon's sprite when it is known, else base + sprite_offset.
    std::int32_t sprite(std::int32_t base) const;
    friend bool operator==(const BuildButton&, const BuildButton&) = default;
};

// One category: the BAU.GAD button of the same id and the popup's rows.
// Buttons are numbered over all rows, row by row.
struct BuildCategory {
    std::uint32_t id = 0;
    bool tools = false;   // demolish, copy and move instead of buildings
    std::string section;  // the text section that names its buttons
    std::vector<std::vector<BuildButton>> rows;

    std::size_t size() const;
    std::optional<std::uint32_t> at(std::size_t index) const;
    const BuildButton* button_at(std::size_t index) const;
    std::optional<std::size_t> index_of(std::uint32_t building) const;
    std::string name(std::size_t index, const std::vector<std::string>& section_texts) const;
    friend bool operator==(const BuildCategory&, const BuildCategory&) = default;
};

struct BuildMenuDefinition {
    std::vector<BuildCategory> categories;
    std::int32_t first_category = 0;
    std::int32_t locked_sprite = 0;

    const BuildCategory* category(std::int32_t id) const;
    const BuildCategory* category_of(std::uint32_t building) const;
    friend bool operator==(const BuildMenuDefinition&, const BuildMenuDefinition&) = default;
};

// A changed category holds at most this many rows of this many buttons.
inline constexpr std::size_t kMaxMenuRows = 6;
inline constexpr std::size_t kMaxRowButtons = 4;

// Halvoria's menu.
const BuildMenuDefinition& original_build_menu();
// The menu in use; Halvoria's until a set of packages replaces it. Main
// thread only; a package change replaces it, so keep no pointers into it.
const BuildMenuDefinition& build_menu();
void set_build_menu(BuildMenuDefinition menu);

// The menu after each package's "build_menu.toml", in order; a file that
// cannot be parsed becomes a warning.
BuildMenuDefinition load_build_menu_mods(const BuildMenuDefinition& base,
                                         std::span<const assets::ModPackage> packages,
                                         const assets::BuildingTable& buildings,
                                         std::vector<std::string>& warnings,
                                         std::span<const assets::OwnBuilding> own_buildings);

// One package's file over the menu: each table moves, adds or removes one
// button, wholly or not at all, with a warning for what is passed over. Only
// a file that cannot be parsed fails, leaving the menu as it was.
halvkit::core::Result<halvkit::core::Ok> apply_build_menu_package(
    BuildMenuDefinition& menu, std::string_view package, std::string_view text,
    const assets::BuildingTable& buildings, std::vector<std::string>& warnings,
    std::span<const assets::OwnBuilding> own_buildings);

}  // namespace tavro::ui
