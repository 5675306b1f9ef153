#pragma once

// The editor on worlds built in code for the terrain tools: islands of open
// sea with a rectangle of land shaped into them, the terrain page open, and
// strokes and settings sent as the map input and the panel send them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/island_edits.h"
#include "editor/terrain_stroke.h"
#include "sim/world/city.h"
#include "tests/app/editor/editor_fixture.h"

namespace tavro_test::editing {

// A world rectangle: position and size.
struct Rect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect island_rect(const ts::World& world, std::size_t index) {
    const ts::WorldIsland& island = world.islands.at(index);
    return Rect{island.x, island.y, island.map.width, island.map.height};
}

struct TerrainScreen {
    using Stroke = tapp::MapInput::Host::Stroke;
    using Kind = tapp::EditorRequest::Kind;

    EditorScreen e;

    // An island of open sea at `at` with land shaped over the world tiles
    // `land` (inclusive corners).
    void island(ts::World& world, Rect at, Rect land) {
        const auto& table = e.viewer->buildings;
        auto made = tavro::editor::add_sea_island(world, at.x, at.y, at.w, at.h, 0, table);
        ASSERT_TRUE(made.ok()) << made.error().message;
        made.value()->apply(world);
        const std::uint16_t index = static_cast<std::uint16_t>(world.islands.size() - 1);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
        for (std::uint32_t y = land.y; y < land.y + land.h; ++y) {
            for (std::uint32_t x = land.x; x < land.x + land.w; ++x) tiles.emplace_back(x - at.x, y - at.y);
        }
        tavro::editor::TerrainStroke stroke(world, table);
        ASSERT_TRUE(stroke.shape(index, tiles, true, 7));
        (void)stroke.finish("fixture");
    }
    // Marks the island as a city's.
    static void give_city(ts::World& world, std::uint16_t index) {
        ts::City city;
        city.island = index;
        world.cities.push_back(city);
    }

    bool open(ts::World world) {
        if (!e.viewer) return false;
        if (!e.enter(std::move(world)).ok()) return false;
        e.panel().page = tapp::EditorPanel::Page::terrain;
        return true;
    }
    tapp::EditorSession& session() { return e.session(); }
    ts::World& world() { return e.world(); }

    void settings(tapp::EditorTerrain terrain) {
        tapp::EditorRequest request(Kind::terrain_brush);
        request.terrain = terrain;
        run([&] { e.viewer->editor_request(request, false); });
    }
    static tapp::EditorTerrain tool(std::uint8_t tool, std::uint8_t brush = 0) {
        tapp::EditorTerrain terrain;
        terrain.tool = tool;
        terrain.brush = brush;
        return terrain;
    }
    // One button press, moves over the further tiles and the release; the
    // answers of each step, and standard error in `e.log`.
    std::vector<bool> stroke(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& tiles,
                             bool right = false, bool release = true) {
        std::vector<bool> taken;
        run([&] {
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                const tavro::render::TilePos tile{tiles[i].first, tiles[i].second};
                taken.push_back(
                    e.viewer->editor_stroke(tile, i == 0 ? Stroke::begin : Stroke::extend, right));
            }
            if (release) taken.push_back(e.viewer->editor_stroke(std::nullopt, Stroke::end, right));
        });
        return taken;
    }
    template <typename F>
    void run(F&& action) {
        testing::internal::CaptureStderr();
        action();
        e.log = testing::internal::GetCapturedStderr();
    }
    static std::size_t count(const std::string& log, const std::string& line) {
        std::size_t found = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++found;
        return found;
    }
};

}  // namespace tavro_test::editing
