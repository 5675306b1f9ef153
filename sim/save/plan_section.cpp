/*
 * Rebuilds a scenario's island plan from its payload in one pass, then checks the finished plan as
 * a whole. Failures gather in the reader instead of ending the function, so the caller learns of
 * them only by asking the reader.
 */
#include "sim/save/plan_section.h"

#include "sim/world/world.h"

namespace tavro::sim::save {

void read_planned_islands(Reader& in, PlannedIslands& planned) {
    planned = PlannedIslands{};
    assets::ScenarioPlan& plan = planned.plan;
    const std::uint8_t has_table = in.u8();
    if (has_table > 1) in.fail();
    for (std::uint32_t* value :
         {&plan.value_64, &plan.value_68, &plan.value_96, &plan.value_104, &plan.value_108}) {
        *value = in.u32();
    }
    for (assets::PlanGood& good : plan.goods) {
        good.good = in.u32();
        good.extra = in.u16();
        good.amount = in.u32();
    }
    // Four single bytes, a u16 and two u32 make up the 14 bytes of kPlanIslandSize.
    in.list(plan.islands, kPlanIslandSize, [&](assets::ScenarioPlan::Island& island) {
        island.template_number = 0xFFFF;
        island.climate = in.u8();
        island.size_class = in.u8();
        island.flags = in.u8();
        island.number = in.u8();
        island.template_number = in.u16();
        island.x = in.u32();
        island.y = in.u32();
    });
    // A list that failed midway still holds its half-read last island; emptying it keeps that
    // island out of the check below.
    if (!in.ok()) plan.islands.clear();
    if ((has_table & 1) != 0) {
        assets::RandomTable& table = planned.random_table.emplace();
        for (std::uint16_t& value : table) value = in.u16();
    }
    if (!check_planned_islands(planned, World::kMaxSide, World::kMaxSide).empty()) in.fail();
}

}  // namespace tavro::sim::save
