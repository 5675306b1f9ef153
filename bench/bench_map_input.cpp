// Picking on the map as the game screen asks it: the unit and the building
// under the mouse every frame, and the units in a dragged box the size of a
// full-HD window, over the scaled sample game with 2,000 ships and 10,000
// land units added. The hit tests are answered from a hand-made atlas, as
// once the game's graphics are drawn.
#include <cstdint>
#include <memory>
#include <optional>

#include "app/hud/hud.h"
#include "app/input/command_sink.h"
#include "app/input/map_input.h"
#include "app/screen/game_state.h"
#include "bench/compare.h"
#include "bench/scaled_game.h"
#include "render/sprite_source.h"
#include "render/world_graphics.h"
#include "sim/rules.h"
#include "sim/world/load_world.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace tapp = tavro::app;

// The hit tests answered as the game screen answers them once graphics are
// drawn: every unit a 24 x 32 sprite over its position on a hand-made atlas,
// and three tiles under every pixel.
struct AtlasHost : tapp::MapInput::Host {
    tapp::ZoomGraphics drawn;
    // Set by Crowd once the MapInput exists. unit_sprites reads through it, so it must be set
    // before a unit is picked.
    const tapp::MapInput* input = nullptr;
    std::vector<tavro::render::TileHit> tiles;

    // If the atlas cannot be built, drawn.prepared stays empty and graphics() returns null, as it
    // would before graphics are drawn.
    AtlasHost() {
        // One sprite, opaque but for a hole in the middle.
        struct OneSprite : tavro::render::SpriteSource {
            unsigned count() const override { return 1; }
            void size(unsigned, unsigned& width, unsigned& height) const override {
                width = 24;
                height = 32;
            }
            bool pixels(unsigned, std::vector<std::uint8_t>& rgba) const override {
                // The fill covers the alpha bytes too, so 200 makes the pixels both coloured and
                // solid.
                rgba.assign(24 * 32 * 4, 200);
                // Four bytes a pixel, rows of 24: pixel (12, 16) is number 396, and its alpha byte
                // is 4 * 396 + 3 = 1587.
                rgba[4 * (16 * 24 + 12) + 3] = 0;
                return true;
            }
        } source;
        const tavro::render::SpriteSource* list[] = {&source};
        auto atlas = tavro::render::SpriteAtlas::build(list, 64, nullptr);
        if (!atlas.ok()) return;
        auto prepared = std::make_shared<tavro::render::PreparedGraphics>();
        prepared->graphics.atlas = std::move(atlas).value();
        // The mask is made from the atlas in its final place, because the local one has been moved
        // from by now.
        prepared->hit_mask = tavro::render::SpriteHitMask::build(prepared->graphics.atlas, 0);
        drawn.prepared = std::move(prepared);
        for (std::int32_t row : {40, 20, 0}) {
            tavro::render::TileHit hit;
            hit.island = 0;
            hit.row = row;
            tiles.push_back(hit);
        }
    }
    void zoom_by(double, double, double) override {}
    void quit() override {}
    void toggle_owners() override {}
    void toggle_fps() override {}
    void toggle_coordinates() override {}
    void toggle_unit_arms() override {}
    void notify(std::string, std::string_view) override {}
    tavro::render::TilePos home_tile() const override { return {}; }
    const tapp::ZoomGraphics* graphics() const override { return drawn.prepared ? &drawn : nullptr; }
    // Projects the unit's world position to the screen, then adds the camera's origin to get the
    // coordinates of the sprite command. A unit without a position yields nothing.
    std::optional<tapp::MapInput::UnitSprites> unit_sprites(const tavro::ui::UnitRef& unit) const override {
        const auto at = tavro::ui::unit_position(input->parts.state->world, unit);
        if (!at) return std::nullopt;
        const auto [sx, sy] = input->screen_of(at->x, at->y);
        double ox = 0.0;
        double oy = 0.0;
        input->parts.camera.screen_origin(ox, oy);
        tapp::MapInput::UnitSprites sprites;
        // The key grows with the height on screen, and the unit's id tells apart units on the same
        // pixel row.
        sprites.key_a = static_cast<std::int32_t>(sy + oy);
        sprites.key_b = static_cast<std::int32_t>(unit.id);
        // Half the sprite's width of 24 to the left, so that it is centred on the unit.
        sprites.commands[0].x = static_cast<std::int32_t>(sx + ox) - 12;
        sprites.commands[0].y = static_cast<std::int32_t>(sy + oy) + 4;
        sprites.count = 1;
        return sprites;
    }
    void tiles_at_pixel(int, int, std::vector<tavro::render::TileHit>& hits) const override { hits = tiles; }
};

// The input keeps pointers to the player and the state held here, and the host points back at the
// input, so a Crowd must stay where it is made. The input is declared last and so is destroyed
// first, before what it points to.
struct Crowd {
    ta::BuildingTable buildings;
    ta::FigureTable figures;
    std::unique_ptr<tapp::GameState> state;
    std::uint8_t player = 0;
    AtlasHost host;
    tavro::render::Camera camera;
    std::optional<tapp::BuildTool> tool;
    tapp::CommandSink sink;
    std::unique_ptr<tapp::MapInput> input;

    // When a table or world fails to load, the constructor returns early and leaves input null,
    // which the benchmarks check before they start.
    Crowd() {
        auto table = tavro_bench::sample_buildings();
        if (!table.ok()) return;
        buildings = std::move(table).value();
        auto loaded = tavro_bench::scaled_world(buildings);
        if (!loaded.ok()) return;
        ts::World world = std::move(loaded).value();
        // The crowd stands round the middle of the world, where the view is.
        const std::uint32_t cx = world.width / 2;
        const std::uint32_t cy = world.height / 2;
        // Rows of 90 ships, one to a tile, with 4096 fine units a tile and 2048 for its middle.
        // Ship 100 stands in column 10 of row 1, at tile (cx - 35, cy - 11).
        for (std::uint32_t i = 0; i < 2000; ++i) {
            ts::Ship ship;
            ship.owner = static_cast<std::uint8_t>(i % 4);
            ship.fine_x = static_cast<std::int32_t>((cx - 45 + i % 90) * 4096 + 2048);
            ship.fine_y = static_cast<std::int32_t>((cy - 12 + i / 90) * 4096 + 2048);
            world.add_ship(ship);
        }
        // A square of 100 by 100 tiles with one soldier each, a quarter, half or three quarters
        // across the tile. Soldier 250 stands on tile (cx, cy - 48), at 2048 across. A map middle
        // less than 50 tiles from an edge would put some of them off the map.
        for (std::uint32_t i = 0; i < 10000; ++i) {
            ts::Soldier soldier;
            soldier.owner = static_cast<std::uint8_t>(i % 4);
            soldier.x = static_cast<std::int32_t>((cx - 50 + i % 100) * 4096 + 1024 + (i % 3) * 1024);
            soldier.y = static_cast<std::int32_t>((cy - 50 + i / 100) * 4096 + 2048);
            world.add_soldier(soldier);
        }
        // The world moves into the state here, so the lines below read its size from state->world.
        state = std::make_unique<tapp::GameState>(std::move(world), buildings, figures, ts::Rules{});
        camera.set_world_size(state->world.width, state->world.height);
        camera.set_screen(1920, 1080, 1.0);
        camera.center_on({cx, cy});
        // The tool is made from the building table, so it waits in an optional until that is
        // loaded.
        tool.emplace(buildings);
        input = std::make_unique<tapp::MapInput>(tapp::MapInput::Parts{host,
                                                                       buildings,
                                                                       figures,
                                                                       state.get(),
                                                                       &player,
                                                                       camera,
                                                                       *tool,
                                                                       sink,
                                                                       nullptr,
                                                                       nullptr,
                                                                       nullptr,
                                                                       false,
                                                                       true,
                                                                       {}});
        // Host and input need each other: the input is built with the host first, and this closes
        // the circle.
        host.input = input.get();
    }
};

// Built on the first call and shared by both benchmarks, which call it ahead of their timed loops.
Crowd& crowd() {
    static Crowd made;
    return made;
}

void unit_and_building_at_a_point(benchmark::State& state) {
    Crowd& c = crowd();
    if (!c.input) {
        state.SkipWithError("the scaled game could not be built");
        return;
    }
    // Accepts a tile of whatever building type, as long as one is set.
    const auto any = [](std::uint16_t, const ts::SubTile& sub) { return sub.type != nullptr; };
    for (auto _ : state) {
        // The pixel is the middle of the 1920 x 1080 screen, where the crowd is centred. One
        // iteration is both picks, so the time reported is their sum.
        benchmark::DoNotOptimize(c.input->unit_at(960.0, 540.0));
        benchmark::DoNotOptimize(c.input->building_tile_at(960.0, 540.0, any));
    }
}

void units_in_a_full_hd_box(benchmark::State& state) {
    Crowd& c = crowd();
    if (!c.input) {
        state.SkipWithError("the scaled game could not be built");
        return;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        // The list is made and released within the iteration, so that cost is part of the time.
        const auto units = c.input->units_in(0.0, 0.0, 1920.0, 1080.0);
        found = units.size();
        benchmark::DoNotOptimize(units.data());
    }
    // The count from the last iteration. Nothing moves the units between iterations, so it stands
    // for the others too.
    state.counters["units"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(unit_and_building_at_a_point)->Unit(benchmark::kMicrosecond);
BENCHMARK(units_in_a_full_hd_box)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
