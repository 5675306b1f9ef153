#pragma once

// The entries of the front end's scenario lists and the functions that build
// them: the installation's scenarios in three headed groups, the player's
// own scenarios and the content packages' campaigns and scenarios.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/rules.h"

namespace tavro::assets {
struct GameDirectory;
struct PackageScenario;
struct PackageCampaign;
}  // namespace tavro::assets

namespace tavro::app {

// One row of a scenario list; a heading row only names the group below it.
struct MenuScenario {
    // One part of a package campaign: the package scenario's full id and its
    // briefing in the menu's language (Windows-1252).
    struct Part {
        std::string scenario;
        std::string briefing;
        friend bool operator==(const Part&, const Part&) = default;
    };

    std::string name;  // Windows-1252; a heading row's heading
    std::string stem;  // UTF-8; keys the entry and names its high score file
    // (choice or part number, 255 = none; the file)
    std::vector<std::pair<std::uint8_t, std::filesystem::path>> files;
    std::uint32_t mission = 255;
    std::uint32_t campaign = 255;
    std::uint32_t game_id = 0;
    std::uint32_t ranking = 2;  // own and package scenarios: stars less one, 255 = none
    std::uint32_t players_min = 1;
    std::uint32_t players_max = 1;
    bool heading = false;
    std::string package_scenario;  // full id of a package scenario
    std::string briefing;          // Windows-1252
    std::string package_campaign;  // full id of a package campaign
    std::vector<Part> parts;

    friend bool operator==(const MenuScenario&, const MenuScenario&) = default;
};

// The ".szs" scenarios of an installation folder, files that differ only in
// their trailing digits grouped into one entry, split into the missions, the
// campaigns and the rest under the first three headings (Windows-1252); an
// empty group gets no heading. With a directory the names' text references
// are filled in.
std::vector<MenuScenario> scenario_list(const std::filesystem::path& folder,
                                        const std::array<std::string, 4>& headings,
                                        const assets::GameDirectory* directory);

// The packages' campaigns, then their scenarios, in the packages' order
// under one heading; empty when there are none.
std::vector<MenuScenario> package_scenario_list(std::span<const assets::PackageScenario> scenarios,
                                                std::span<const assets::PackageCampaign> campaigns,
                                                std::string_view language, std::string heading);

// The player's own ".szs" and ".tavro" scenarios sorted by name under one
// heading; an entry whose name `taken` already lists (or an earlier own
// entry has) is left out and its name appended to `dropped` when given. An
// own savegame is listed under its scenario's name in the current language.
std::vector<MenuScenario> own_scenario_list(const std::filesystem::path& folder, std::string heading,
                                            std::span<const MenuScenario> taken,
                                            std::vector<std::string>* dropped);

// The campaign and part of an installation scenario file, found among the
// groups of its folder; none outside a campaign.
std::optional<std::pair<std::uint32_t, std::uint8_t>> campaign_part_of(const std::filesystem::path& path);

// The stem under which the scenario lists show an installation scenario file
// (".szs", its trailing digits left out); empty for any other file.
std::string listed_stem(const std::filesystem::path& path);

// The rules an own ".tavro" scenario fixes; none for any other file.
std::optional<sim::Rules> scenario_rules_of(const std::filesystem::path& path);

}  // namespace tavro::app
