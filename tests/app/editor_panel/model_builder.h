#pragma once

// Editor models for the panel's and the chrome's tests, built in a few
// calls from what each case needs.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_tools.h"

namespace tavro_test::editor_panel {

struct ModelBuilder {
    tavro::app::EditorModel model;
    tavro::app::EditorChromeModel chrome;

    // A map with a name, unsaved changes or not.
    ModelBuilder& named(std::string name, bool changed = false) {
        model.name = std::move(name);
        model.changed = changed;
        return *this;
    }
    ModelBuilder& from_slot(bool on = true) {
        model.from_slot = on;
        return *this;
    }
    ModelBuilder& islands(std::uint64_t islands, std::uint64_t placeholders = 0) {
        model.island_count = islands;
        model.placeholder_count = placeholders;
        return *this;
    }
    // Players in slots 0, 1, ..., labelled "Player 1", "Player 2", ...
    ModelBuilder& players(std::size_t count) {
        model.players.clear();
        for (std::size_t i = 0; i < count; ++i) {
            tavro::app::EditorPlayer p;
            p.slot = static_cast<std::uint8_t>(i);
            p.label = "Player " + std::to_string(i + 1);
            p.human = i == 0;
            model.players.push_back(std::move(p));
        }
        model.player_count = count;
        return *this;
    }
    ModelBuilder& neutrals(std::initializer_list<tavro::app::EditorNeutral> parties) {
        model.neutrals.assign(parties);
        return *this;
    }
    // Landscape names "Landscape 1" ... for the new-map page.
    ModelBuilder& landscapes(std::size_t count) {
        model.landscapes.clear();
        for (std::size_t i = 0; i < count; ++i)
            model.landscapes.push_back("Landscape " + std::to_string(i + 1));
        return *this;
    }
    // `count` files of each group in turn, named "<group> <n>".
    ModelBuilder& files(std::initializer_list<std::pair<const char*, std::size_t>> groups) {
        model.files.clear();
        for (const auto& [group, count] : groups) {
            for (std::size_t i = 0; i < count; ++i) {
                model.files.push_back({std::string(group) + " " + std::to_string(i + 1), group});
            }
        }
        return *this;
    }
    ModelBuilder& own_scenarios(std::initializer_list<const char*> names) {
        model.own_scenarios.assign(names.begin(), names.end());
        return *this;
    }
    ModelBuilder& history(bool can_undo, bool can_redo) {
        model.can_undo = can_undo;
        model.can_redo = can_redo;
        return *this;
    }
    ModelBuilder& plan(bool on = true) {
        model.has_plan = on;
        return *this;
    }
    ModelBuilder& preview(std::uint32_t roll, std::uint64_t islands) {
        model.preview = true;
        model.preview_roll = roll;
        model.preview_islands = islands;
        return *this;
    }
    ModelBuilder& notice(std::string text, bool problem) {
        model.notice = std::move(text);
        model.notice_problem = problem;
        return *this;
    }
    ModelBuilder& check_line(std::string text, std::uint8_t kind) {
        tavro::app::EditorCheckLine line;
        line.text = std::move(text);
        line.kind = kind;
        model.check_lines.push_back(std::move(line));
        return *this;
    }
    // Packages "package_1" ... that the map needs.
    ModelBuilder& required_packages(std::size_t count) {
        model.required_packages.clear();
        for (std::size_t i = 0; i < count; ++i) {
            model.required_packages.push_back(
                {.label = "package_" + std::to_string(i + 1), .value = "installed", .used = true, .tip = {}});
        }
        return *this;
    }
    // The map is a loaded package's scenario, proposed for saving under `name`.
    ModelBuilder& package(std::uint64_t index, std::string scenario, std::string name) {
        model.package_index = index;
        model.package_scenario = std::move(scenario);
        model.package_scenario_name = std::move(name);
        return *this;
    }
    ModelBuilder& key(tavro::app::EditorTool tool, std::string label) {
        chrome.tool_keys[static_cast<std::size_t>(tool)] = std::move(label);
        return *this;
    }
    ModelBuilder& key(tavro::app::EditorCommand command, std::string label) {
        chrome.command_keys[static_cast<std::size_t>(command)] = std::move(label);
        return *this;
    }

    // The objects palette: a tool with the numbers of groups, owners and
    // entries of its list, the labels the game screen gives them.
    ModelBuilder& palette(tavro::app::EditorObjects::Tool tool, std::uint64_t groups, std::uint64_t owners,
                          std::uint64_t count) {
        model.objects.tool = tool;
        model.object_groups = groups;
        model.object_owners = owners;
        model.object_count = count;
        model.object_group_label = groups != 0 ? "Group A" : "";
        model.object_label = count != 0 ? "Entry A" : "";
        model.object_owner_label = owners != 0 ? "Owner A" : "";
        return *this;
    }
    // The chosen special object, placed without an owner.
    ModelBuilder& special_object(bool on = true) {
        model.object_special = on;
        return *this;
    }
    ModelBuilder& object_turns(bool on = true) {
        model.object_turns = on;
        return *this;
    }
    ModelBuilder& neutral_owner(bool on = true) {
        model.object_owner_neutral = on;
        return *this;
    }
    // `count` objects placed lately, "Recent 1" ..., each with its own
    // piece, rotation and owner.
    ModelBuilder& recent(std::size_t count) {
        model.recent_objects.clear();
        for (std::size_t i = 0; i < count; ++i) {
            tavro::app::EditorRecent entry;
            entry.objects.tool = tavro::app::EditorObjects::Tool::ship;
            entry.objects.ship = i + 1;
            entry.objects.rotation = static_cast<std::uint8_t>(i % 4);
            entry.objects.owner = 9;
            entry.label = "Recent " + std::to_string(i + 1);
            model.recent_objects.push_back(std::move(entry));
        }
        return *this;
    }
    ModelBuilder& refusal(std::string text) {
        model.hover_refusal = std::move(text);
        return *this;
    }

    tavro::app::EditorModel build() const { return model; }
};

}  // namespace tavro_test::editor_panel
