#pragma once

// A map input over a small world of two islands' cities, units of three
// players, ships and a trade cart, with a HUD stand-in, a sound and a command
// sink whose orders the tests read.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/input/command_sink.h"
#include "app/input/map_input.h"
#include "app/screen/game_state.h"
#include "app/sound/game_sound.h"
#include "assets/game_directory.h"
#include "render/camera.h"
#include "sim/rules.h"
#include "tests/sim/world_fixture.h"

namespace tavro_test::input {

namespace fx = tavro::sim::fixture;
namespace ts = tavro::sim;
namespace tapp = tavro::app;
using tavro::ui::UnitRef;

// Land units are numbered from 1 in the order they were added.
constexpr std::uint32_t kOwnUnit = 1;
constexpr std::uint32_t kEnemyUnit = 2;    // player 1's, no peace with player 0
constexpr std::uint32_t kNeutralUnit = 3;  // player 2's, at peace with player 0
constexpr std::uint32_t kOtherShip = 11;   // player 2's
constexpr std::uint32_t kCart = 12;        // player 0's trade cart

// What `OrderWorld::furnish` adds.
constexpr std::uint32_t kSecondOwnUnit = 4;
constexpr std::uint32_t kTraderShip = 13;  // the free traders' (player 3)
constexpr std::uint8_t kTraders = 3;
// Island tiles of the furnished buildings' origins.
constexpr ts::TilePos kRivalTower{56, 8};
constexpr ts::TilePos kRivalRoad{57, 8};
constexpr ts::TilePos kOwnHouse{24, 24};
constexpr ts::TilePos kForest{26, 28};
constexpr ts::TilePos kOwnCastle{30, 24};
constexpr ts::TilePos kOwnBlueprint{20, 37};  // on no city's ground

// The test world with names, a unit and a ship of the peaceful third player
// and a trade cart of the local player.
struct OrderWorld : fx::BuildWorld {
    tavro::assets::FigureTable figures;

    // The ship in the middle of the tile.
    void place_ship(std::uint32_t id, std::uint32_t x, std::uint32_t y) {
        ts::Ship* ship = world.ship(id);
        ship->x = static_cast<std::uint16_t>(x);
        ship->y = static_cast<std::uint16_t>(y);
        ship->fine_x = static_cast<std::int32_t>(x * 4096 + 2048);
        ship->fine_y = static_cast<std::int32_t>(y * 4096 + 2048);
    }

    OrderWorld() {
        world.players[1].name = "Rival";
        world.players[2].name = "Neighbour";
        world.ship(kShip)->name = "Swan";
        place_ship(kShip, kOriginX + 2, kOriginY + 5);
        add_unit(2, 30, 20);
        ts::Ship other;
        other.id = kOtherShip;
        other.owner = 2;
        other.x = static_cast<std::uint16_t>(kOriginX + 2);
        other.y = static_cast<std::uint16_t>(kOriginY + 12);
        world.add_ship(other);
        ts::Ship cart;
        cart.id = kCart;
        cart.owner = 0;
        cart.figure = ts::Ship::kTradeCart;
        world.add_ship(cart);
        place_ship(kOtherShip, kOriginX + 2, kOriginY + 12);
        place_ship(kCart, kOriginX + 10, kOriginY + 30);
        figures.soldier_disband_cost = {40, 70, 110, 250, 0, 0, 0, 0};
        world.soldier(kOwnUnit)->figure = 6;  // the second family: class 1
    }

    // More of a world for the tests that order at things: a second own
    // unit, the free traders with a ship, the rival's tower and road, an own
    // house and castle, a forest, and an own blueprint on no city's ground.
    // Kept apart so that the tests counting units and ships see the plain
    // world; `into` is this world or a game's copy of it.
    void furnish(ts::World& into) const {
        ts::Soldier unit;
        unit.owner = 0;
        unit.island = 0;
        unit.x = static_cast<std::int32_t>((kOriginX + 22) * 4096 + 2048);
        unit.y = static_cast<std::int32_t>((kOriginY + 22) * 4096 + 2048);
        into.add_soldier(unit);
        into.players.push_back(fx::make_player(ts::PlayerKind::computer, 1));
        into.players.back().name = "Traders";
        into.diplomacy.resize(into.players.size());
        ts::Ship trader;
        trader.id = kTraderShip;
        trader.owner = kTraders;
        trader.free_trader = 1;
        trader.name = "Bounty";
        trader.x = static_cast<std::uint16_t>(kOriginX + 2);
        trader.y = static_cast<std::uint16_t>(kOriginY + 18);
        trader.fine_x = static_cast<std::int32_t>(trader.x * 4096 + 2048);
        trader.fine_y = static_cast<std::int32_t>(trader.y * 4096 + 2048);
        into.add_ship(trader);

        ts::IslandMap& island = into.islands[0].map;
        into.islands[0].set_explored(0);
        (void)island.build(*table.by_id(fx::kTower), kRivalTower.x, kRivalTower.y, 0, 0, 1, 1);
        (void)island.build(*table.by_id(fx::kRoad), kRivalRoad.x, kRivalRoad.y, 0, 0, 1, 1);
        (void)island.build(*table.by_id(fx::kHouseB), kOwnHouse.x, kOwnHouse.y, 0, 0, 0, 0);
        (void)island.build(*table.by_id(fx::kPine), kForest.x, kForest.y, 0, 0, 255, 255);
        (void)island.build(*table.by_id(fx::kCastle), kOwnCastle.x, kOwnCastle.y, 0, 0, 0, 0);
        into.blueprints.push_back(ts::Blueprint{0, 0, fx::kHouseB, kOwnBlueprint.x, kOwnBlueprint.y, 0, 0});
    }
};

inline ts::Target unit_target(std::uint32_t id) {
    ts::Target target;
    target.kind = ts::Target::kSoldier;
    target.id = id;
    return target;
}

inline ts::SoldierOrder attack_unit(std::uint32_t id, bool attack = true) {
    ts::SoldierOrder order;
    order.player = 0;
    order.units = {kOwnUnit};
    order.target = unit_target(id);
    order.attack = attack;
    return order;
}

inline ts::ShipCommand ship_command(std::uint32_t ship, std::uint8_t kind) {
    ts::ShipCommand command;
    command.ship = ship;
    command.kind = kind;
    return command;
}

inline ts::SoldierCommand soldier_command(std::uint32_t unit, std::uint8_t kind) {
    ts::SoldierCommand command;
    command.unit = unit;
    command.kind = kind;
    return command;
}

inline ts::DiplomacyOrder end_peace(std::uint8_t other) {
    ts::DiplomacyOrder order;
    order.player = 0;
    order.other = other;
    return order;
}

// A host that records zooming, the interface's actions, notices and the
// map editor's calls, and answers the editor as a test sets.
struct QuietHost : tapp::MapInput::Host {
    using Stroke = tapp::MapInput::Host::Stroke;
    std::vector<double> zooms;
    std::vector<tapp::Hud::Action> actions;
    std::vector<std::string> notices;
    // The editor's calls as text: "place x,y", "stroke begin x,y right",
    // "cancel", "key N".
    std::vector<std::string> editor_calls;
    std::vector<tapp::EditorPick> picks;
    bool places = false;
    bool strokes = false;

    void apply_hud(const tapp::Hud::Action& action) override { actions.push_back(action); }
    void zoom_by(double steps, double, double) override { zooms.push_back(steps); }
    void quit() override {}
    void toggle_owners() override {}
    void toggle_fps() override {}
    void toggle_coordinates() override {}
    void toggle_unit_arms() override {}
    void notify(std::string text, std::string_view) override { notices.push_back(std::move(text)); }
    void editor_key(tavro::ui::KeyAction action, std::uint8_t) override {
        editor_calls.push_back("key " + std::to_string(static_cast<int>(action)));
    }
    void editor_pick(const tapp::EditorPick& pick) override { picks.push_back(pick); }
    bool editor_place(const tavro::render::TilePos& tile) override {
        editor_calls.push_back("place " + std::to_string(tile.x) + "," + std::to_string(tile.y));
        return places;
    }
    bool editor_cancel_place() override {
        editor_calls.emplace_back("cancel");
        return true;
    }
    bool editor_stroke(std::optional<tavro::render::TilePos> tile, Stroke phase, bool secondary) override {
        static constexpr const char* kPhases[] = {"begin", "extend", "end"};
        std::string call = std::string("stroke ") + kPhases[static_cast<int>(phase)];
        if (tile) call += " " + std::to_string(tile->x) + "," + std::to_string(tile->y);
        if (secondary) call += " right";
        editor_calls.push_back(call);
        return strokes;
    }
    tavro::render::TilePos home_tile() const override { return {}; }
    const tapp::ZoomGraphics* graphics() const override { return nullptr; }
};

// The interface's clicks the sound was asked for.
inline std::size_t click_sounds(const tapp::GameSound& sound) {
    std::size_t count = 0;
    for (const auto& request : sound.effects().requests())
        count += request.effect == tapp::GameSound::kClick ? 1 : 0;
    return count;
}

// The acknowledgements of orders the sound was asked for: the soldiers'
// attacks from 73, the ships' from 79, the soldiers' moves from 83 and the
// ships' from 87 to 91.
inline std::vector<std::uint16_t> order_sounds(const tapp::GameSound& sound) {
    std::vector<std::uint16_t> effects;
    for (const auto& request : sound.effects().requests()) {
        if (request.effect >= 73 && request.effect <= 91) effects.push_back(request.effect);
    }
    return effects;
}

// A map input over the order world with a HUD, a sound and a command sink
// whose orders the test reads.
struct InputRig : ::testing::Test {
    OrderWorld w;
    tapp::GameState state{w.world, w.table, w.figures, ts::Rules{}};
    std::uint8_t player = 0;
    QuietHost host;
    tavro::render::Camera camera;
    tapp::BuildTool tool{w.table};
    tapp::CommandSink sink;
    tavro::assets::GameDirectory directory;
    tapp::GameSound sound{directory, true, true};
    // Where the sound was asked to place effects, in tiles.
    std::vector<std::pair<double, double>> placed;
    tapp::Hud hud;
    std::vector<ts::Command> sent;
    std::unique_ptr<tapp::MapInput> input;

    // The sound maps every place to the middle of the view and notes it.
    void listen(tapp::GameSound& to) {
        to.set_view(
            [this](double x, double y) {
                placed.emplace_back(x, y);
                return std::make_pair(0.0f, 0.0f);
            },
            1280.0f, 800.0f, {});
    }

    void SetUp() override {
        camera.set_world_size(state.world.width, state.world.height);
        camera.set_screen(1280, 800, 1.0);
        camera.center_on({fx::BuildWorld::kOriginX + 20, fx::BuildWorld::kOriginY + 20});
        SDL_SetModState(SDL_KMOD_NONE);
        sink.simulation = &state.simulation;
        sink.watch = [this](const ts::Command& order) { sent.push_back(order); };
        listen(sound);
        make_input(host);
        input->selection.select(state.world, UnitRef{UnitRef::kSoldier, kOwnUnit});
    }

    void TearDown() override { SDL_SetModState(SDL_KMOD_NONE); }

    // The map input anew, over another host.
    void make_input(tapp::MapInput::Host& with) {
        input = std::make_unique<tapp::MapInput>(tapp::MapInput::Parts{with,
                                                                       w.table,
                                                                       w.figures,
                                                                       &state,
                                                                       &player,
                                                                       camera,
                                                                       tool,
                                                                       sink,
                                                                       &sound,
                                                                       nullptr,
                                                                       &hud,
                                                                       false,
                                                                       true,
                                                                       {}});
    }

    const ts::World& world() const { return state.world; }

    // The middle of a unit's box on the screen.
    std::pair<double, double> centre_of(const UnitRef& unit) const {
        const auto box = input->unit_box(unit);
        EXPECT_TRUE(box);
        if (!box) return {0.0, 0.0};
        return {box->x + box->width / 2.0, box->y + box->height / 2.0};
    }
    // The screen point of a world tile's centre.
    std::pair<double, double> tile_centre(std::uint32_t x, std::uint32_t y) const {
        return input->screen_of(x + 0.5, y + 0.5);
    }

    void motion(double x, double y) {
        SDL_Event event{};
        event.type = SDL_EVENT_MOUSE_MOTION;
        event.motion.x = static_cast<float>(x);
        event.motion.y = static_cast<float>(y);
        event.motion.xrel = static_cast<float>(x - input->mouse_x);
        event.motion.yrel = static_cast<float>(y - input->mouse_y);
        input->handle_event(event);
    }
    void button(bool down, Uint8 which, double x, double y, Uint8 clicks = 1) {
        SDL_Event event{};
        event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        event.button.button = which;
        event.button.down = down;
        event.button.clicks = clicks;
        event.button.x = static_cast<float>(x);
        event.button.y = static_cast<float>(y);
        input->handle_event(event);
    }
    // A press at one point, moves through the others and the release at the last.
    void stroke(Uint8 which, const std::vector<std::pair<double, double>>& points, Uint8 clicks = 1) {
        motion(points.front().first, points.front().second);
        button(true, which, points.front().first, points.front().second, clicks);
        for (const auto& [x, y] : points) motion(x, y);
        button(false, which, points.back().first, points.back().second, clicks);
    }
    void click(Uint8 which, double x, double y, Uint8 clicks = 1) { stroke(which, {{x, y}}, clicks); }
    void wheel(float y, bool flipped = false) {
        SDL_Event event{};
        event.type = SDL_EVENT_MOUSE_WHEEL;
        event.wheel.y = y;
        event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        input->handle_event(event);
    }

    // Ten moves of the own unit, the fifth an attack on a peaceful unit.
    static std::vector<ts::Command> ten_orders() {
        std::vector<ts::Command> orders;
        for (std::uint32_t i = 0; i < 10; ++i) {
            ts::SoldierOrder order = attack_unit(kEnemyUnit, false);
            order.target.kind = ts::Target::kHalfPoint;
            order.target.x = order.target.y = 2 * i;
            if (i == 4) order = attack_unit(kNeutralUnit);
            orders.emplace_back(order);
        }
        return orders;
    }
};

}  // namespace tavro_test::input
