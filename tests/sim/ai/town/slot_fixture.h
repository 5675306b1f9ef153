#pragma once

// The town of the slot task tests: the town fixture's table with the
// monument the tasks name, a house of three variants, and the slot list with
// the chapel built from the fixture's chapel and a package's public building
// of task 70; a task is run with its search record filled by hand, so that
// the search finishes at once (the player has no segments) and leaves that
// site.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/computer_slots.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::fixture::town {

inline constexpr std::uint32_t kMonumentType = 20851;  // 2 x 2, the type the monument task builds
inline constexpr std::uint32_t kVariantHouse = 20640;  // 2 x 2 with two variants in the next records
inline constexpr std::uint32_t kPackageHall = 20643;   // 1 x 1 public building of a package
inline constexpr std::uint8_t kHallTask = 70;
inline constexpr std::uint8_t kHallSlot = 254;
inline constexpr std::uint64_t kHallFlag = std::uint64_t{1} << 40;
inline constexpr std::uint64_t kHallServices = std::uint64_t{1} << 20;
inline constexpr std::uint32_t kTobaccoFarm = 20644;  // 2 x 2 plantation of the fixture's crop, radius 4

inline void add_slot_types(assets::BuildingTable& table) {
    TableBuilder b(std::move(table));
    b.add(building_type(kMonumentType, 2, 2, ai::town_kind::kBuilding, 28));
    assets::BuildingType variant =
        building_type(kVariantHouse, 2, 2, ai::town_kind::kBuilding, ai::town_prod::kHouse);
    variant.edge_count = 3;
    variant.edge_add = 1;
    b.add(variant);
    b.add(building_type(kVariantHouse + 1, 2, 2, ai::town_kind::kBuilding, ai::town_prod::kHouse));
    b.add(building_type(kVariantHouse + 2, 2, 2, ai::town_kind::kBuilding, ai::town_prod::kHouse));
    assets::BuildingType hall =
        building_type(kPackageHall, 1, 1, ai::town_kind::kBuilding, ai::town_prod::kChapel);
    hall.radius = 5;
    b.add(hall);
    assets::BuildingType farm = building_type(kTobaccoFarm, 2, 2, ai::town_kind::kBuilding, kProdPlantation);
    farm.ware = 6;
    farm.raw = kCropWare;
    farm.radius = 4;
    b.add(farm);
    // The Kontor's levels upgrade one another in place.
    for (std::uint32_t level = 0; level < 7; ++level) {
        assets::BuildingType& kontor =
            b.table.types[static_cast<std::size_t>(b.table.id_index[kKontor1 + level - assets::id::kFirst])];
        kontor.upgrade_flag = true;
        kontor.cross_base = 1;
    }
    table = std::move(b.table);
}

// The plain town on grass, which fields may take.
inline std::vector<std::string> meadow_rows() {
    return std::vector<std::string>(30, std::string(40, 'g'));
}

// The built-in list with the fixture's chapel, and the package's hall.
inline std::vector<ComputerSlot> slot_list(std::uint32_t hall_min_houses = 0, bool hall_roads = false) {
    std::vector<ComputerSlot> slots = original_computer_slots();
    for (ComputerSlot& slot : slots) {
        if (slot.name == "chapel") slot.building = kChapel;
    }
    ComputerSlot hall = own_public_slot(0, "hall", kPackageHall, kHallServices);
    hall.task = kHallTask;
    hall.plan_flag = kHallFlag;
    hall.min_houses = hall_min_houses;
    hall.roads_on_fail = hall_roads;
    slots.push_back(hall);
    return slots;
}

struct SlotTown : TownGame {
    explicit SlotTown(Rules rules = {}, std::uint32_t kontor_type = kKontor1,
                      const std::vector<std::string>& rows = plain_rows())
        : TownGame(rows, std::move(rules), add_slot_types) {
        producing(kontor_type, 2, 5);
        city().kontor_x = 2;
        city().kontor_y = 5;
        row(8, 2, 37);
        w().balance.computer_slots = slot_list();
    }

    ai::CityPlan& plan() { return e().plan_of(p(), kIsland, 0); }
    ai::SlotState& slot(std::uint8_t n) { return plan().slots[n]; }

    // The search of a finished walk: the building, its slot and the site.
    void site(std::uint32_t building, std::uint8_t slot_number, std::int32_t x, std::int32_t y,
              std::int32_t score = 100) {
        const assets::BuildingType& t = type(building);
        e().start_search(p(), t, slot_number, false);
        ai::Search& s = p().search;
        s.best_x = x;
        s.best_y = y;
        s.end_x = x + static_cast<std::int32_t>(t.size_x) - 1;
        s.end_y = y + static_cast<std::int32_t>(t.size_y) - 1;
        s.best_score = score;
    }
    // Runs the task of the id as the task stack does, alone on the stack.
    void run_task(std::uint8_t id) {
        p().tasks = {id};
        e().run_task(p());
    }
};

}  // namespace tavro::sim::fixture::town
