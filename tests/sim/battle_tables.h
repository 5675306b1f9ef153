#pragma once

// The figures and buildings of the land forces' tests and fuzz target: a
// swordsman, a musketeer and a cannon (paid with a ton of swords, muskets and
// cannons), a tower figure and ships, a line and a square formation; the path
// table with a clinic, a watch tower, a sturdy hall, a shed, a Kontor and a
// castle added.

#include <cstdint>
#include <utility>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/world/ship.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

// Figures of the battlefield.
inline constexpr std::uint16_t kSwordsman = 1;
inline constexpr std::uint16_t kMusketeer = 9;
inline constexpr std::uint16_t kCannon = 13;
inline constexpr std::uint16_t kTowerFigure = 20;
inline constexpr std::uint16_t kWarship = 21;
inline constexpr std::uint16_t kCargoShip = 22;
inline constexpr std::uint16_t kHitMark = 30;

// Buildings added to the path table.
inline constexpr std::uint32_t kFieldClinic = 20201;  // 2 x 2 healing building
inline constexpr std::uint32_t kFieldTower = 20202;   // 1 x 1 watch tower shooting with kTowerFigure
inline constexpr std::uint32_t kFieldHall = 20203;    // 2 x 2 sturdy building (kind 14), 10 points
inline constexpr std::uint32_t kFieldShed = 20204;    // 1 x 1 building of kind 11: never a fighter
inline constexpr std::uint32_t kFieldKontor = 20205;  // 2 x 2 Kontor
inline constexpr std::uint32_t kFieldCastle = 20206;  // 2 x 2 castle: a unit in two cycles, four slots
inline constexpr std::uint8_t kSwords = 11, kMuskets = 12, kCannons = 13;

inline assets::FigureType battle_figure(std::int32_t kind, std::uint32_t health, std::uint32_t hit,
                                        std::uint32_t range, std::uint32_t work_ms) {
    assets::FigureType f;
    f.present = true;
    f.kind = kind;
    f.speed = 200;
    f.max_steps = 4;
    f.work_time = work_ms;
    f.combat_health = health;
    f.combat_hit = hit;
    f.combat_range = range;
    f.combat_shot_time = 200;
    f.combat_die_time = 2000;
    f.hit_figure = kHitMark;
    return f;
}

inline assets::FigureTable battle_figures() {
    assets::FigureTable table;
    table.types.resize(40);
    table.types[kSwordsman] = battle_figure(1, 320, 64, 8, 1000);   // Maxenergy 10, Hitpoint 2, Shotradius 1
    table.types[kMusketeer] = battle_figure(3, 320, 96, 32, 2000);  // Shotradius 4
    table.types[kCannon] = battle_figure(4, 640, 320, 48, 4000);    // Shotradius 6
    const std::pair<std::uint16_t, std::uint8_t> costs[] = {
        {kSwordsman, kSwords}, {kMusketeer, kMuskets}, {kCannon, kCannons}};
    for (const auto& [figure, ware] : costs) {
        table.types[figure].combat_material = ware;
        table.types[figure].combat_material_amount = 32;
    }
    table.types[kTowerFigure] = battle_figure(0, 960, 128, 40, 1000);  // Shotradius 5
    table.types[kWarship] = battle_figure(0, 3200, 64, 40, 1000);
    table.types[kCargoShip] = battle_figure(0, 1600, 64, 40, 1000);
    table.types[Ship::kTradeCart] = battle_figure(0, 160, 0, 0, 1000);
    table.formations = {{{-1, 0}, {0, 0}, {1, 0}},
                        {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
    return table;
}

inline assets::BuildingTable battle_table() {
    TableBuilder builder(path_table());
    assets::BuildingType clinic = building_type(kFieldClinic, 2, 2, path_kind::kBuilding, kProdClinic);
    clinic.max_energy = 320;
    builder.add(clinic);
    assets::BuildingType tower = building_type(kFieldTower, 1, 1, path_kind::kBuilding, kProdWatchTower);
    tower.figure = kTowerFigure;
    tower.max_energy = 640;
    builder.add(tower);
    assets::BuildingType hall = building_type(kFieldHall, 2, 2, path_kind::kBuilding, 1);
    hall.max_energy = 320;
    builder.add(hall);
    builder.add(building_type(kFieldShed, 1, 1, path_kind::kBareGround));
    assets::BuildingType kontor = building_type(kFieldKontor, 2, 2, 35, kProdKontor);
    kontor.max_energy = 960;
    builder.add(kontor);
    assets::BuildingType castle = building_type(kFieldCastle, 2, 2, path_kind::kBuilding, kProdMilitary);
    castle.max_energy = 960;
    castle.produce_amount = 160;
    castle.max_ware = {4, 0};
    builder.add(castle);
    return builder.table;
}

}  // namespace tavro::sim::fixture
