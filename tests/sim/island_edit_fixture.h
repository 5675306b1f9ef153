#pragma once

// A world of six islands for the island operations: every kind of record that
// names an island, the kinds that make an island used each on an island of
// their own, and island 3 free but full of what its operations carry along.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "halvkit/core/result.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

inline constexpr std::uint32_t kEditLand = 22722;   // grass
inline constexpr std::uint32_t kEditSea = 20002;    // open sea inside an island, sailable
inline constexpr std::uint32_t kEditFill = 20010;   // land that animates in four steps
inline constexpr std::uint32_t kEditBlock = 20011;  // 2 wide, 3 high
inline constexpr std::uint32_t kEditTower = 20012;  // a tower piece

inline assets::BuildingTable edit_table() {
    TableBuilder builder;
    builder.add(kEditLand, 1, 1, kKindGround);
    builder.add(kEditSea, 1, 1, kKindSea);
    assets::BuildingType fill = building_type(kEditFill, 1, 1, kKindGround);
    fill.anim_count = 4;
    builder.add(fill);
    builder.add(kEditBlock, 2, 3, kKindBuilding);
    builder.add(kEditTower, 1, 1, 6);
    return builder.table;
}

// Island i of the edit world lies at (4 + 24 i, 8), 12 x 10 cells (island 3
// 10 x 8), with the number 10 + i.
inline std::uint32_t edit_island_x(std::size_t i) {
    return 4 + 24 * static_cast<std::uint32_t>(i);
}
inline constexpr std::uint32_t kEditIslandY = 8;

inline Target island_target(std::uint8_t kind, std::uint16_t island) {
    Target target;
    target.kind = kind;
    target.island = island;
    target.x = 1;
    target.y = 1;
    return target;
}

struct EditWorld {
    assets::BuildingTable table = edit_table();
    World world{160, 40};

    const assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }

    // Writes a building piece over the ground at (x, y).
    void build(std::size_t island, std::uint32_t id, std::int32_t x, std::int32_t y,
               std::uint8_t rotation = 0) {
        (void)world.islands[island].map.load(type(id), x, y, rotation, 0, 255, 255, false, 0);
    }

    EditWorld() {
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::computer)};
        for (std::size_t i = 0; i < 6; ++i) {
            const std::uint32_t w = i == 3 ? 10 : 12;
            const std::uint32_t h = i == 3 ? 8 : 10;
            WorldIsland island = make_island(static_cast<std::uint16_t>(10 + i), edit_island_x(i),
                                             kEditIslandY, w, h, &type(kEditLand));
            (void)world.add_island(std::move(island), &table);
        }
        town_on_island_0();
        records_on_islands_1_and_2();
        carried_along_on_island_3();
        units_and_ships();
        scenario_records();
    }

    void town_on_island_0() {
        world.add_city(make_city(0, 0, 0));
        world.islands[0].map.set_owner(5, 5, 0, 0);
        House house;
        house.island = 0;
        house.x = 1;
        house.y = 1;
        world.set_houses({house});
        Production production;
        production.island = 0;
        production.x = 4;
        production.y = 1;
        Production free_slot;
        free_slot.island = 5;
        free_slot.x = 2;
        free_slot.y = 2;
        production.in_use = 1;
        Production other_free = free_slot;
        other_free.island = 2;
        world.set_productions({production, free_slot, other_free}, {1, 2});
    }

    void records_on_islands_1_and_2() {
        CostBuilding yard;
        yard.island = 1;
        yard.x = 2;
        yard.y = 2;
        world.add_cost_building(yard);
        world.disasters.push_back(Disaster{Disaster::fire, 1, 3, 3, 0, 10, 1});
        world.building_damage.push_back(BuildingDamage{1, 4, 4, 64});
        world.blueprints.push_back(Blueprint{0, 2, kEditBlock, 1, 1, 0, 0});
        world.blueprint_auto.push_back(BlueprintAuto{0, 2, 0});
        build(2, kEditTower, 6, 6);
        world.towers.push_back(Tower{2, 6, 6, 0, 0, 0, 0, 0, 0xFFFF});
    }

    // Island 3: a sea cell in its corner, a building, deposits, craters, deer,
    // animals, crops, a fallen tower, an eruption with its lava, and claims.
    void carried_along_on_island_3() {
        WorldIsland& isle = world.islands[3];
        (void)isle.map.load(type(kEditSea), 0, 0, 0, 0, 255, 255, true, 0);
        build(3, kEditBlock, 2, 2);
        isle.deposits.push_back({2, 2, 2, {}, 0, 300});
        isle.deposits.push_back({5, 7, 5, {}, 1, 100});
        isle.deposits.back().known.insert(1);
        isle.craters.push_back(Crater{6, 1, 3});
        isle.header().craters.push_back({6, 1, 7});
        isle.slots[0] = {1, 7, 6, 500};
        isle.slots[2] = {1, 1, 6, 900};
        isle.set_explored(0);
        isle.set_settled(1);
        isle.drought = 1;
        isle.drought_end_ms = 1000;
        isle.flag2 = 1;
        isle.claims.assign(static_cast<std::size_t>(isle.map.width) * isle.map.height, 255);
        isle.claims[3] = 2;
        world.animals.push_back(Animal{3, 4, 4, 1, 0});
        world.animals.push_back(Animal{5, 2, 2, 2, 0});
        world.growth.entries.push_back(GrowthEntry{3, 3, 6, 1, 0, 0});
        world.growth.entries.push_back(GrowthEntry{5, 1, 1, 2, 0, 0});
        world.towers.push_back(Tower{3, 8, 3, 0, 0, 0, 0, 0, 7});
        world.volcanoes.eruptions.push_back(Eruption{3, 6, 1, 5, 0, 100});
        LavaLump lump;
        lump.island = 3;
        world.volcanoes.lumps.push_back(lump);
        lump.island = 5;
        world.volcanoes.lumps.push_back(lump);
        world.volcanoes.last_island = 3;
        world.volcanoes.last_x = 6;
        world.volcanoes.last_y = 1;
        world.volcanoes.last_recorded = true;
    }

    // A land unit on island 4, a ship anchored on island 3's sea cell and one
    // just east of island 3.
    void units_and_ships() {
        Soldier unit;
        unit.island = 4;
        unit.x = static_cast<std::int32_t>((edit_island_x(4) + 2) * 4096);
        unit.y = static_cast<std::int32_t>((kEditIslandY + 2) * 4096);
        unit.home = island_target(Target::kCity, 0);
        world.add_soldier(unit);
        Ship anchored;
        anchored.x = static_cast<std::uint16_t>(edit_island_x(3));
        anchored.y = static_cast<std::uint16_t>(kEditIslandY);
        anchored.fine_x = anchored.x * 4096 + 2048;
        anchored.fine_y = anchored.y * 4096 + 2048;
        anchored.owner = 0;
        anchored.near_island = 3;
        anchored.activity = 1;
        anchored.steps = {2, 2};
        anchored.step_index = 1;
        anchored.plan_radius = 12;
        anchored.turn_to = 3;
        anchored.target = island_target(Target::kBuilding, 5);
        world.add_ship(anchored);
        Ship foreign;
        foreign.x = static_cast<std::uint16_t>(edit_island_x(3) + 10);
        foreign.y = static_cast<std::uint16_t>(kEditIslandY);
        foreign.fine_x = foreign.x * 4096;
        foreign.fine_y = foreign.y * 4096;
        foreign.owner = 1;
        foreign.near_island = 5;
        world.add_ship(foreign);
    }

    void scenario_records() {
        world.markers.push_back(ScenarioMarker{"harbour", 1, 100, 30, 8, 4});
        PlannedIslands plan;
        plan.plan.islands.push_back({0, 1, 0, 40, 0xFFFF, 10, 30});
        plan.plan.islands.push_back({0, 1, 0, 41, 0xFFFF, 40, 30});
        world.set_planned_islands(plan);
        Mission mission;
        mission.islands[0].islands = {3, 5};
        mission.islands[1].islands = {0, 3};
        world.missions.push_back(mission);
    }
};

// The grid the islands should give, built cell by cell without the World's
// placement: each island in index order takes its rectangle, except where its
// own cell is open sea over a cell already taken.
inline std::vector<World::Cell> cells_from_scratch(const World& world, const assets::BuildingTable* table) {
    std::vector<World::Cell> cells(static_cast<std::size_t>(world.width) * world.height);
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const WorldIsland& isle = world.islands[i];
        for (std::uint32_t y = 0; y < isle.map.height; ++y) {
            for (std::uint32_t x = 0; x < isle.map.width; ++x) {
                World::Cell& cell = cells[static_cast<std::size_t>(isle.y + y) * world.width + isle.x + x];
                const MapCell& own = isle.map.cell(x, y);
                const assets::BuildingType* type = table != nullptr && own.graphic != MapCell::kEmpty
                                                       ? type_of_graphic(*table, own.graphic)
                                                       : nullptr;
                if (cell.island != kNoIsland && type != nullptr && type->kind == kKindSea) {
                    continue;
                }
                cell = World::Cell{static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(x),
                                   static_cast<std::uint16_t>(y)};
            }
        }
    }
    return cells;
}

// A success leaves a world that validates and whose grid is the islands' own.
inline ::testing::AssertionResult placed(const World& world, const assets::BuildingTable* table) {
    const auto valid = validate(world);
    if (!valid.ok()) {
        return ::testing::AssertionFailure() << valid.error().message;
    }
    if (world.cells != cells_from_scratch(world, table)) {
        return ::testing::AssertionFailure() << "the grid differs from the islands'";
    }
    return ::testing::AssertionSuccess();
}

inline void expect_placed(const World& world, const assets::BuildingTable* table) {
    EXPECT_TRUE(placed(world, table));
}

// A refusal of this kind and text that changed nothing.
inline void expect_refused(const halvkit::core::Result<halvkit::core::Ok>& result,
                           halvkit::core::ErrorKind kind, const std::string& text, const World& before,
                           const World& after) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, kind);
    EXPECT_EQ(result.error().message, text);
    EXPECT_EQ(world_differences(before, after), std::vector<std::string>{});
}

}  // namespace tavro::sim::fixture
