#pragma once

// Editor models for the selection, sound, test-as and check pages: a
// selection of each kind with its properties, players in chosen slots and
// check lines of every kind and target.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_model.h"

namespace tavro_test::editor_panel {

struct SelectionModel {
    tavro::app::EditorModel model;

    // A heading and `count` properties "Property 1" = "Value 1", ...
    SelectionModel& selected(std::string title, std::size_t count) {
        model.selection_title = std::move(title);
        model.properties.clear();
        for (std::size_t i = 0; i < count; ++i) {
            model.properties.push_back(
                {"Property " + std::to_string(i + 1), "Value " + std::to_string(i + 1)});
        }
        return *this;
    }
    SelectionModel& island(bool free = true) {
        tavro::app::EditorModel::Island island;
        island.index = 3;
        island.free = free;
        model.island = island;
        return *this;
    }
    SelectionModel& placeholder() {
        model.placeholder = tavro::app::EditorModel::Placeholder{.index = 1, .climate = 0, .size_class = 2};
        return *this;
    }
    // A city "Harbourtown" of "Anna" with that stock capacity (0: no store).
    SelectionModel& city(std::uint32_t room) {
        tavro::app::EditorCity city;
        city.name = "Harbourtown";
        city.owner = "Anna";
        city.room = room;
        model.city = city;
        return *this;
    }
    // A ship with `holds` holds, `wares` wares it may carry and route
    // targets "no stop" plus `cities` cities.
    SelectionModel& ship(std::size_t holds, std::size_t wares, std::size_t cities) {
        tavro::app::EditorShip ship;
        ship.name = "Swift";
        ship.hold = 1600;
        ship.cargo.resize(holds);
        for (std::size_t i = 0; i < wares; ++i) {
            ship.wares.push_back({static_cast<std::uint8_t>(i + 1), "Ware " + std::to_string(i + 1), 0});
        }
        ship.targets.push_back("no stop");
        for (std::size_t i = 0; i < cities; ++i) ship.targets.push_back("City " + std::to_string(i + 1));
        model.ship = ship;
        return *this;
    }
    SelectionModel& unit(bool patrols, bool picking) {
        model.unit = tavro::app::EditorUnit{.patrols = patrols, .picking = picking};
        return *this;
    }
    // Players in the given slots, the first one human.
    SelectionModel& players(const std::vector<std::uint8_t>& slots) {
        model.players.clear();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            tavro::app::EditorPlayer p;
            p.slot = slots[i];
            p.label = "Player " + std::to_string(i + 1);
            p.human = i == 0;
            model.players.push_back(std::move(p));
        }
        model.player_count = slots.size();
        return *this;
    }
    SelectionModel& sound(bool music_on, std::int32_t music, bool effects_on, std::int32_t effects) {
        model.music_on = music_on;
        model.music_volume = music;
        model.effects_on = effects_on;
        model.effects_volume = effects;
        return *this;
    }
    SelectionModel& line(std::string text, std::uint8_t kind, std::uint8_t target = 0,
                         std::uint64_t value = 0) {
        model.check_lines.push_back({std::move(text), kind, target, value});
        return *this;
    }
    // `count` lines of that kind without a target, "Line 1", ...
    SelectionModel& lines(std::size_t count, std::uint8_t kind) {
        for (std::size_t i = 0; i < count; ++i) line("Line " + std::to_string(i + 1), kind);
        return *this;
    }

    tavro::app::EditorModel build() const { return model; }
};

}  // namespace tavro_test::editor_panel
