#pragma once

// The editor's object palette on the sample installation over worlds built
// in code: one island of open sea with land shaped into it, seated players
// and parties, the objects page open, the build menu changed for a test and
// put back after it, and the mouse over a world tile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/object_palette.h"
#include "editor/neutral_parties.h"
#include "tests/app/editor/terrain_tools_fixture.h"
#include "tests/app/input/mouse_aim.h"
#include "ui/build_menu.h"

namespace tavro_test::editing {

// The build menu is the process's own: each test that changes it puts it
// back.
struct MenuKept {
    tavro::ui::BuildMenuDefinition kept = tavro::ui::build_menu();
    ~MenuKept() { tavro::ui::set_build_menu(kept); }
};

inline tavro::ui::BuildCategory menu_category(std::uint32_t id, std::vector<std::vector<std::uint32_t>> rows,
                                              bool tools = false) {
    tavro::ui::BuildCategory category;
    category.id = id;
    category.tools = tools;
    for (const std::vector<std::uint32_t>& row : rows) {
        category.rows.emplace_back();
        for (const std::uint32_t building : row)
            category.rows.back().push_back(tavro::ui::BuildButton{building, 7, 2, {}, "icon"});
    }
    return category;
}

inline std::vector<std::uint32_t> ids_of(const std::vector<tavro::ui::BuildButton>& row) {
    std::vector<std::uint32_t> ids;
    for (const tavro::ui::BuildButton& button : row) ids.push_back(button.building);
    return ids;
}

inline ts::Player palette_seat(ts::PlayerKind kind, std::uint16_t colour,
                               ts::PlayerState state = ts::PlayerState::active) {
    ts::Player player;
    player.kind = kind;
    player.colour = colour;
    player.state = state;
    return player;
}

inline void join_party(ts::World& world, tavro::editor::Neutral party) {
    auto made = tavro::editor::add_party(world, party);
    ASSERT_TRUE(made.ok()) << made.error().message;
    made.value()->apply(world);
}

inline void join_neutral(ts::World& world) {
    auto made = tavro::editor::add_neutral(world);
    ASSERT_TRUE(made.ok()) << made.error().message;
    made.value()->apply(world);
}

// The editor open on its objects page over one island with land over world
// x 70..89, y 60..79.
struct PaletteScreen {
    TerrainScreen t;

    ts::World island_world() {
        ts::World world = t.e.sea(200, 150);
        t.island(world, Rect{60, 50, 40, 40}, Rect{70, 60, 20, 20});
        return world;
    }
    // With a human in slot 0, a computer in 1 and a player gone in 2.
    ts::World seated_world() {
        ts::World world = island_world();
        world.players = {palette_seat(ts::PlayerKind::human, 0), palette_seat(ts::PlayerKind::computer, 1),
                         palette_seat(ts::PlayerKind::human, 2, ts::PlayerState::gone)};
        return world;
    }
    bool open(ts::World world) {
        if (!t.open(std::move(world))) return false;
        t.e.panel().page = tapp::EditorPanel::Page::objects;
        return true;
    }
    tapp::MapViewer& v() { return *t.e.viewer; }
    tapp::EditorObjects& objects() { return t.session().objects; }
    const ts::World& world() { return *t.session().document.world; }
    tapp::EditorModel model() {
        tapp::EditorModel made;
        v().editor_object_model(made);
        return made;
    }
    // The build tool holding the building, for the first owner.
    bool hold(std::uint32_t id) {
        const std::vector<const tavro::ui::BuildCategory*> groups = v().object_groups();
        for (std::uint64_t g = 0; g < groups.size(); ++g) {
            const std::optional<std::size_t> piece = v().editor_group(*groups[g], v().buildings).index_of(id);
            if (!piece) continue;
            objects() = tapp::EditorObjects{};
            objects().group = g;
            objects().piece = *piece;
            return true;
        }
        return false;
    }
    // The mouse over a world tile, outside the interface.
    bool aim(std::uint32_t x, std::uint32_t y) {
        v().camera.center_on({x, y});
        return tavro_test::viewer::aim_at_tile(*v().input, tavro::render::TilePos{x, y}) &&
               !v().hud->covers(v().input->mouse_x, v().input->mouse_y);
    }
};

// The first building of the table that `fits` accepts.
inline const tavro::assets::BuildingType* find_type(
    const tavro::assets::BuildingTable& table,
    const std::function<bool(const tavro::assets::BuildingType&)>& fits) {
    for (const tavro::assets::BuildingType& type : table.types) {
        if (fits(type) && table.by_id(type.id) == &type) return &type;
    }
    return nullptr;
}

}  // namespace tavro_test::editing
