#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/build_menu.h"

namespace tavro::sim {
struct World;
}

namespace tavro::app {

// The object tools' settings. Every index is kept as the user left it and
// brought into range where it is used.
struct EditorObjects {
    enum class Tool : std::uint8_t {
        build = 0,
        building_template = 1,
        ship = 2,
        unit = 3,
        resource = 4,
        remove = 5,
        territory = 6,
    };

    Tool tool = Tool::build;
    std::uint64_t group = 0;  // the number of groups: the special group
    std::uint64_t piece = 0;
    std::uint64_t building_template = 0;
    std::uint64_t ship = 0;
    std::uint64_t unit = 0;
    std::uint64_t resource = 0;
    std::uint8_t rotation = 0;  // quarter turns
    std::uint64_t owner = 0;
    std::uint64_t brush = 0;  // the territory tool's brush size

    friend bool operator==(const EditorObjects&, const EditorObjects&) = default;
};

// An object placed lately: the settings it was placed with and its label.
struct EditorRecent {
    EditorObjects objects;
    std::string label;

    friend bool operator==(const EditorRecent&, const EditorRecent&) = default;
};

// The natives' and pirates' buildings the editor offers besides the build
// menu: the natives' five in their first look, the same five in the second,
// the pirates' and the rest.
inline constexpr std::array<std::uint32_t, 17> kLandscape = {22201, 22202, 22203, 22204, 22205, 22231,
                                                             22232, 22233, 22234, 22235, 22211, 22221,
                                                             22222, 22223, 22241, 21304, 22802};

// The editor's own group of the natives' and pirates' buildings, made once.
const ui::BuildCategory& landscape_group();

// A build category as the editor shows it, kept with what it was made from:
// the houses behind the house button, the category's number and its count.
struct EditorGroupCache {
    bool made = false;
    std::vector<std::uint32_t> houses;
    std::uint32_t id = 0;
    std::size_t count = 0;
    ui::BuildCategory shown;
};

// The category unchanged unless it holds the house button; then a copy with
// a button for the first house of each resident class after it. The answer
// is the category itself or the cache's copy, which stays until the cache
// is asked for another category.
const ui::BuildCategory& editor_group(const ui::BuildCategory& category,
                                      const assets::BuildingTable& buildings, EditorGroupCache& cache);

// Who may own what the object tools place, in list order: the humans and
// computers, then (unless for a cart) the pirates' and natives' parties,
// then the free trader for ships or else the neutral buildings' owner.
// With `no_new` no party or owner that the map does not have yet is listed.
std::vector<std::uint8_t> object_owners(const sim::World& world, bool ships, bool cart, bool no_new);
// A player whose faction behaves as neutral, or slot 15 beyond the players.
bool neutral_owner(const sim::World& world, std::uint8_t slot);

}  // namespace tavro::app
