#pragma once

// The editor's object tools on the sample installation over worlds built in
// code: a human and a computer on open sea with islands shaped into it, the
// objects page open, settings sent as the panel sends them, strokes as the
// map input sends them, and palette entries found by building id.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/object_palette.h"
#include "sim/construction/build_check.h"
#include "sim/world/building_at.h"
#include "tests/app/editor/terrain_tools_fixture.h"

namespace tavro_test::editing {

// The building kinds of water, coast and ground.
inline constexpr std::int32_t kFirstGroundKind = 19;
inline constexpr std::int32_t kLastGroundKind = 27;

struct ObjectScreen {
    using Tool = tapp::EditorObjects::Tool;
    using Stroke = tapp::MapInput::Host::Stroke;

    TerrainScreen t;

    // Open sea with a human (0) and a computer (1) and one island whose
    // land covers the world tiles `land`.
    ts::World free_island(Rect at = {40, 30, 60, 50}, Rect land = {50, 40, 40, 30}) {
        ts::World world = t.e.sea(500, 350);
        std::vector<ts::Player> players(2);
        players[0].kind = ts::PlayerKind::human;
        players[1].kind = ts::PlayerKind::computer;
        world.set_players(players);
        t.island(world, at, land);
        return world;
    }

    bool open(ts::World world) {
        if (!t.open(std::move(world))) return false;
        t.e.panel().page = tapp::EditorPanel::Page::objects;
        return true;
    }
    tapp::MapViewer& viewer() { return *t.e.viewer; }
    tapp::EditorSession& session() { return t.session(); }
    ts::World& world() { return t.world(); }
    const tavro::assets::BuildingTable& buildings() { return viewer().buildings; }
    tavro::editor::History& history() { return session().document.history; }

    // The object settings sent as the objects page sends them.
    void choose(const tapp::EditorObjects& objects) {
        tapp::EditorRequest request(tapp::EditorRequest::Kind::object_brush);
        request.object = objects;
        t.run([&] { viewer().editor_request(request, false); });
    }
    // The build tool's settings that hold the building, for the owner slot.
    std::optional<tapp::EditorObjects> building(std::uint32_t id, std::uint8_t owner = 0) {
        const std::vector<const tavro::ui::BuildCategory*> groups = viewer().object_groups();
        for (std::uint64_t g = 0; g < groups.size(); ++g) {
            const tavro::ui::BuildCategory& shown = viewer().editor_group(*groups[g], buildings());
            const std::optional<std::size_t> piece = shown.index_of(id);
            if (!piece) continue;
            tapp::EditorObjects objects;
            objects.tool = Tool::build;
            objects.group = g;
            objects.piece = *piece;
            objects.owner = owner_index(owner, false, false).value_or(0);
            return objects;
        }
        return std::nullopt;
    }
    std::optional<std::uint64_t> owner_index(std::uint8_t slot, bool ships, bool cart) {
        const std::vector<std::uint8_t> owners = tapp::object_owners(world(), ships, cart, false);
        for (std::uint64_t i = 0; i < owners.size(); ++i) {
            if (owners[i] == slot) return i;
        }
        return std::nullopt;
    }

    std::vector<bool> stroke(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& tiles,
                             bool right = false, bool release = true) {
        return t.stroke(tiles, right, release);
    }
    void click(std::uint32_t x, std::uint32_t y, bool right = false) { (void)stroke({{x, y}}, right); }

    // The building standing on the map tile, if any: ground pieces are none.
    std::optional<ts::BuildingAt> placed_at(std::uint32_t x, std::uint32_t y) {
        const ts::World::Cell& cell = world().cell(x, y);
        std::optional<ts::BuildingAt> at =
            ts::building_at(world(), buildings(), cell.island, ts::TilePos{cell.x, cell.y});
        if (at && at->type->kind >= kFirstGroundKind && at->type->kind <= kLastGroundKind)
            return std::nullopt;
        return at;
    }
    const tavro::assets::BuildingType* building_at(std::uint32_t x, std::uint32_t y) {
        const std::optional<ts::BuildingAt> at = placed_at(x, y);
        return at ? at->type : nullptr;
    }
    // Whether the plan takes the order's first item.
    bool accepted(const ts::BuildOrder& order) {
        const ts::BuildPlan plan = ts::plan_build(world(), buildings(), order);
        return !plan.items.empty() && plan.items.front().refusal == ts::BuildRefusal::ok;
    }
};

}  // namespace tavro_test::editing
