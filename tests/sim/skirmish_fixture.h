#pragma once

// A skirmish: the person's swordsmen and musketeers beside their town's watch
// tower, a pirate troop of swordsmen and a cannon on the island's east side.
// `arm` adds what commanding the land forces needs: the person's town with a
// castle and swords, a ship off the east coast, and a rival's city with a
// watch tower on a second island.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/world/world.h"
#include "tests/sim/battle_tables.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

inline constexpr std::uint8_t kPirateSeat = 2;

struct Skirmish {
    assets::BuildingTable table = battle_table();
    assets::FigureTable figures = battle_figures();
    World world{64, 48};
    bool built = true;  // every piece was laid

    Skirmish() {
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::computer),
                         make_player(PlayerKind::nobody, 2)};
        const std::vector<std::string> rows(20, std::string(36, 'g'));
        check(world.add_island(painted_island(1, 2, 2, table, rows), &table).ok());
        check(world.islands[0].map.load(*table.by_id(kFieldTower), 8, 8, 0, 0, 0, 0, false, 0).ok());
        check(world.islands[0].map.load(*table.by_id(kFieldClinic), 4, 12, 0, 0, 0, 0, false, 0).ok());
        world.diplomacy.reset(world.players, world.factions);
        world.towers.push_back(Tower{0, 8, 8, 0, kTowerFigure, 0, 0, 0, 0xFFFF});
        const std::uint16_t people[5] = {kSwordsman, kSwordsman, kSwordsman, kMusketeer, kMusketeer};
        for (int k = 0; k < 5; ++k) soldier(0, people[k], 24 + 2 * k, 22, 1);
        // A second line of musketeers behind them.
        for (int k = 0; k < 4; ++k) soldier(0, kMusketeer, 24 + 2 * k, 18, 1);
        const std::uint16_t pirates[5] = {kSwordsman, kSwordsman, kSwordsman, kSwordsman, kCannon};
        for (int k = 0; k < 5; ++k) soldier(kPirateSeat, pirates[k], 50 + 2 * (k % 3), 20 + 2 * (k / 3), 0);
    }

    // The armed scene's places: the castle on the person's island, the ship
    // in the sea east of it, the rival's tower on the second island.
    static constexpr std::uint16_t kCastleX = 14, kCastleY = 4;
    static constexpr std::uint16_t kShipX = 39, kShipY = 10;
    static constexpr std::uint16_t kRivalTowerX = 6, kRivalTowerY = 6;
    static constexpr std::uint8_t kRival = 1;
    std::uint32_t ship_id = 0;

    void arm() {
        world.add_city(make_city(0, 0, 0));
        for (std::uint32_t y = 2; y < 8; ++y) {
            for (std::uint32_t x = 12; x < 18; ++x) world.islands[0].map.set_owner(x, y, 0, 0);
        }
        check(world.islands[0]
                  .map.load(*table.by_id(kFieldCastle), kCastleX, kCastleY, 0, 0, 0, 0, false, 0)
                  .ok());
        CostBuilding castle;
        castle.kind = CostBuilding::military;
        castle.island = 0;
        castle.x = kCastleX;
        castle.y = kCastleY;
        castle.weapons = {32, 0, 0};
        world.add_cost_building(castle);
        world.cities[0].stock.assign(32, 0);
        world.cities[0].stock[kSwords] = 128;

        Ship ship;
        ship.owner = 0;
        ship.figure = kCargoShip;
        ship.x = kShipX;
        ship.y = kShipY;
        ship.fine_x = kShipX * 4096 + 2048;
        ship.fine_y = kShipY * 4096 + 2048;
        ship.cargo.assign(4, CargoSlot{});
        world.add_ship(ship);
        ship_id = world.ships.back().id;

        const std::vector<std::string> rows(16, std::string(16, 'g'));
        check(world.add_island(painted_island(2, 42, 26, table, rows), &table).ok());
        world.add_city(make_city(1, 0, kRival));
        // Stocks sized from the start: the goods books of a town are made for
        // the stocks it has when the game starts.
        world.cities[1].stock.assign(32, 0);
        world.islands[1].map.set_owner(kRivalTowerX, kRivalTowerY, kRival, 0);
        check(world.islands[1]
                  .map.load(*table.by_id(kFieldTower), kRivalTowerX, kRivalTowerY, 0, 0, kRival, 0, false, 0)
                  .ok());
        world.towers.push_back(Tower{1, kRivalTowerX, kRivalTowerY, kRival, kTowerFigure, 0, 0, 0, 0xFFFF});
    }

    void check(bool laid) { built = built && laid; }

    void soldier(std::uint8_t owner, std::uint16_t figure, std::int32_t cx, std::int32_t cy,
                 std::uint8_t aggressive) {
        Soldier s;
        s.owner = owner;
        s.figure = figure;
        s.x = cx * 2048 + 1024;
        s.y = cy * 2048 + 1024;
        s.island = 0;
        s.aggressive = aggressive;
        world.add_soldier(s);
    }
};

}  // namespace tavro::sim::fixture
