#pragma once

// Editor models for the map pages' tests: a selected island or placeholder,
// the map's used size and the terrain tool's settings with its piece.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/editor/editor_model.h"

namespace tavro_test::editor_panel {

struct MapModel {
    tavro::app::EditorModel model;

    // The selected island, in use or free, with its crop bits.
    MapModel& island(std::uint64_t index, bool free, std::uint32_t crops = 0, std::uint32_t climate_crops = 0,
                     bool random = false) {
        tavro::app::EditorModel::Island i;
        i.index = index;
        i.free = free;
        i.crops = crops;
        i.climate_crops = climate_crops;
        i.random_fertility = random;
        model.island = i;
        model.selection_title = "Island " + std::to_string(index);
        return *this;
    }
    MapModel& placeholder(std::uint16_t index, std::uint8_t climate, std::uint8_t size_class) {
        model.placeholder = tavro::app::EditorModel::Placeholder{index, climate, size_class};
        model.has_plan = true;
        return *this;
    }
    MapModel& placing(bool on = true) {
        model.placing = on;
        return *this;
    }
    MapModel& plan(bool on = true) {
        model.has_plan = on;
        return *this;
    }
    MapModel& climates(std::initializer_list<const char*> names) {
        model.climates.assign(names.begin(), names.end());
        return *this;
    }
    MapModel& size(std::uint32_t width, std::uint32_t height, std::uint32_t used_width,
                   std::uint32_t used_height) {
        model.width = width;
        model.height = height;
        model.used_width = used_width;
        model.used_height = used_height;
        return *this;
    }
    // The terrain tool with `count` pieces of w × h tiles in its group.
    MapModel& terrain(std::uint8_t tool, std::uint64_t count = 0, std::uint32_t w = 1, std::uint32_t h = 1,
                      bool turns = false) {
        model.terrain.tool = tool;
        model.piece_count = count;
        model.piece_width = w;
        model.piece_height = h;
        model.piece_turns = turns;
        model.piece_id = 1201;
        return *this;
    }
    MapModel& clip(std::uint32_t w, std::uint32_t h, bool area_selected) {
        model.clip_width = w;
        model.clip_height = h;
        model.area_selected = area_selected;
        return *this;
    }
    MapModel& notice(std::string text, bool problem) {
        model.notice = std::move(text);
        model.notice_problem = problem;
        return *this;
    }

    tavro::app::EditorModel build() const { return model; }
};

}  // namespace tavro_test::editor_panel
