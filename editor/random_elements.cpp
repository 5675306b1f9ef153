/*
 * Lists what a plan will spread at random beside what the map already holds, and builds the
 * operations that change those counts or the scenario's rules. random_elements walks the plan in a
 * fixed order and gives each line a kind and an index; set_random_count takes the same pair back
 * to find the plan field to change. Both rest on one layout of plan.goods, so the constants below
 * must change for both together. The setters work on copies and leave the world as it is; the
 * operation they return carries the changed copy.
 */
#include "editor/random_elements.h"

#include <algorithm>
#include <string>
#include <utility>

#include "assets/building_table.h"
#include "editor/placeholders.h"
#include "sim/world/faction.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using Kind = RandomElement::Kind;

namespace {

// The sections of plan.goods lie end to end: deposits at 0 to 3, crops at 4 to 15, treasures at 16
// to 19.
constexpr std::size_t kFirstDeposit = 0;
constexpr std::size_t kDepositEntries = 4;
constexpr std::size_t kFirstCrop = 4;
constexpr std::size_t kCropEntries = 12;
constexpr std::size_t kFirstTreasure = 16;
constexpr std::size_t kTreasures = 4;
// The one ware whose deposits deposits_counted tells apart by their flag.
constexpr std::uint8_t kVeinWare = 2;
// The range spans 32 wares, one for each bit of an island's 32-bit fertility mask: 45 is bit 0 and
// 76 is bit 31.
constexpr std::uint8_t kFirstCropWare = 45;
constexpr std::uint8_t kLastCropWare = 76;
constexpr std::uint8_t kTreasureWare = 58;
// Also keeps a count within the 16 bits of the plan's extra field, so the cast in set_random_count
// loses nothing.
constexpr std::uint32_t kMostAtRandom = 99;

std::uint8_t ware_of(const assets::BuildingTable& buildings, std::uint32_t id) {
    const assets::BuildingType* type = buildings.by_id(id);
    return type != nullptr ? type->ware : 0;
}

// Native cities on islands of one climate: bit 0 of the climate byte set is
// the south.
std::uint32_t native_cities(const sim::World& world, bool south) {
    std::uint32_t count = 0;
    for (const sim::City& city : world.cities) {
        // Must come before the climate is read below, as the city's island number is used there as
        // an index.
        if (city.island >= world.islands.size()) continue;
        if (world.behaviour_of_player(city.owner) != sim::FactionBehaviour::natives) continue;
        if (((world.islands[city.island].climate & 1) != 0) == south) ++count;
    }
    return count;
}

// Counts deposit entries, whatever amount they still hold. The variant matters for kVeinWare
// alone; for other wares the caller's value is ignored.
std::uint32_t deposits_counted(const sim::World& world, std::uint8_t ware, std::uint32_t variant) {
    std::uint32_t count = 0;
    for (const sim::WorldIsland& island : world.islands) {
        for (const assets::IslandHeader::Deposit& deposit : island.deposits) {
            if (deposit.kind != ware) continue;
            // Variant 0 is no wildcard: it matches the veins with flag 0 and no others.
            if (ware == kVeinWare && deposit.flag != variant) continue;
            ++count;
        }
    }
    return count;
}

// Ware 47 tests bit 2, as 47 - 45 = 2. The range check keeps the shift between 0 and 31; outside
// that it would be undefined.
std::uint32_t fertile_islands(const sim::World& world, std::uint8_t ware) {
    if (ware < kFirstCropWare || ware > kLastCropWare) return 0;
    const std::uint32_t bit = 1u << (ware - kFirstCropWare);
    return static_cast<std::uint32_t>(
        std::count_if(world.islands.begin(), world.islands.end(),
                      [&](const sim::WorldIsland& island) { return (island.fertility & bit) != 0; }));
}

void add_natives(std::vector<RandomElement>& list, const sim::World& world,
                 const assets::ScenarioPlan& plan) {
    // Both climates get a line even when their counts are zero. Index 0 goes with value_64 and 1
    // with value_68, as set_random_count expects.
    list.push_back(RandomElement{Kind::natives, 0, 0, 0, plan.value_64, native_cities(world, false)});
    list.push_back(RandomElement{Kind::natives, 1, 0, 0, plan.value_68, native_cities(world, true)});
}

void add_deposits(std::vector<RandomElement>& list, const sim::World& world,
                  const assets::BuildingTable& buildings, const assets::ScenarioPlan& plan) {
    for (std::size_t i = 0; i < kDepositEntries; ++i) {
        const assets::PlanGood& entry = plan.goods[kFirstDeposit + i];
        // Unused entries are skipped but i still counts them: with entries 0 and 2 in use the
        // lines carry the indexes 0 and 2, so an index remains a position in the plan.
        if (entry.good == 0) continue;
        const std::uint8_t ware = ware_of(buildings, entry.good);
        // For a deposit the entry's amount is the variant, while the number to spread stands in
        // extra.
        list.push_back(RandomElement{Kind::deposit, i, ware, entry.amount, entry.extra,
                                     deposits_counted(world, ware, entry.amount)});
    }
}

void add_crops(std::vector<RandomElement>& list, const sim::World& world,
               const assets::BuildingTable& buildings, const assets::ScenarioPlan& plan) {
    for (std::size_t i = 0; i < kCropEntries; ++i) {
        const assets::PlanGood& entry = plan.goods[kFirstCrop + i];
        if (entry.good == 0) continue;
        const std::uint8_t ware = ware_of(buildings, entry.good);
        list.push_back(RandomElement{Kind::crop, i, ware, 0, entry.extra, fertile_islands(world, ware)});
    }
}

void add_treasures(std::vector<RandomElement>& list, const sim::World& world,
                   const assets::BuildingTable& buildings, const assets::ScenarioPlan& plan) {
    // Counted once for kTreasureWare, whatever ware an entry has. The treasure lines therefore
    // share one number, which must not be added up over them.
    const std::uint32_t treasures = deposits_counted(world, kTreasureWare, 0);
    for (std::size_t i = 0; i < kTreasures; ++i) {
        const assets::PlanGood& entry = plan.goods[kFirstTreasure + i];
        if (entry.good == 0) continue;
        list.push_back(
            RandomElement{Kind::treasure, i, ware_of(buildings, entry.good), 0, entry.extra, treasures});
    }
}

}  // namespace

std::vector<RandomElement> random_elements(const sim::World& world, const assets::BuildingTable& buildings) {
    std::vector<RandomElement> list;
    if (!world.planned_islands) return list;
    const assets::ScenarioPlan& plan = world.planned_islands->plan;
    add_natives(list, world, plan);
    add_deposits(list, world, buildings, plan);
    add_crops(list, world, buildings, plan);
    add_treasures(list, world, buildings, plan);
    return list;
}

halvkit::core::Result<std::unique_ptr<Operation>> set_random_count(const sim::World& world, Kind kind,
                                                                   std::uint64_t index, std::uint32_t count) {
    if (!world.planned_islands) return Error{ErrorKind::not_found, "the world has no plan"};
    if (count > kMostAtRandom) {
        return Error{ErrorKind::damaged, "at most " + std::to_string(kMostAtRandom) + " at random"};
    }
    // The whole record is copied because PlanEdit takes the old and the new one complete.
    sim::PlannedIslands changed = *world.planned_islands;
    if (kind == Kind::natives) {
        if (index > 1) return Error{ErrorKind::not_found, "no such climate"};
        (index == 0 ? changed.plan.value_64 : changed.plan.value_68) = count;
    } else {
        const std::size_t first = kind == Kind::deposit ? kFirstDeposit
                                  : kind == Kind::crop  ? kFirstCrop
                                                        : kFirstTreasure;
        const std::size_t size = kind == Kind::crop      ? kCropEntries
                                 : kind == Kind::deposit ? kDepositEntries
                                                         : kTreasures;
        // The size check has to come first: crop index 12 would otherwise reach goods[16], the
        // first treasure. An unused entry is refused, so this edit changes counts but cannot add a
        // good.
        if (index >= size || changed.plan.goods[first + index].good == 0) {
            return Error{ErrorKind::not_found, "the plan names nothing there"};
        }
        changed.plan.goods[first + index].extra = static_cast<std::uint16_t>(count);
    }
    return std::unique_ptr<Operation>(
        std::make_unique<PlanEdit>(world.planned_islands, std::move(changed), "random_count"));
}

std::optional<sim::Rules> scenario_rules(const sim::World& world) {
    if (!world.scenario_info) return std::nullopt;
    return world.scenario_info->rules;
}

std::unique_ptr<Operation> set_scenario_rules(const sim::World& world, std::optional<sim::Rules> rules) {
    sim::ScenarioInfo info = world.scenario_info ? *world.scenario_info : sim::ScenarioInfo{};
    // Two absent rule sets count as equal too. Without a description the function goes on even
    // when rules is none, so that a description is created. The comparison must precede the move
    // below.
    if (world.scenario_info && info.rules == rules) return nullptr;
    info.rules = std::move(rules);
    return std::make_unique<ScenarioInfoEdit>(world.scenario_info, std::move(info));
}

}  // namespace tavro::editor
