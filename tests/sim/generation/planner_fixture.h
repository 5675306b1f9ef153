/*
 * template_list gives the planner a small, predictable set of templates to choose from.
 * plan_faults then judges a finished plan from the outside: it turns every island into a box and
 * checks boxes, start areas and homes against the settings, collecting all faults as text and not
 * stopping at the first. add_plan_values feeds a plan into a digest instead, so that two plans can
 * be compared value by value. The functions keep no state between calls.
 */
#pragma once

// A fixed template list and the rules every world plan keeps, shared by the
// planner's tests and its fuzz target.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/generation/island_templates.h"
#include "sim/generation/world_plan.h"
#include "sim/generation/world_settings.h"

namespace tavro::sim::planner_fixture {

// Six templates per climate and class: number 5 has a volcano, the others
// 0 to 2 large and 0 or 1 small ore mountains.
inline std::vector<TemplateInfo> template_list() {
    // Gives 2 * 5 * 6 = 60 entries, ordered by climate, then class, then number.
    std::vector<TemplateInfo> list;
    for (std::uint8_t climate = 0; climate < 2; ++climate) {
        for (std::uint8_t size_class = 0; size_class < 5; ++size_class) {
            for (std::uint16_t number = 0; number < 6; ++number) {
                TemplateInfo t;
                t.climate = climate;
                t.size_class = size_class;
                t.number = number;
                // Four tiles less than the class's box each way, so a template lies within the box
                // that island_box assumes for its class.
                t.width = static_cast<std::uint16_t>(templates::kClassWidth[size_class] - 4);
                t.height = static_cast<std::uint16_t>(templates::kClassHeight[size_class] - 4);
                // The volcano does not replace the mountains: number 5 also has 5 % 3 = 2 large
                // and 5 % 2 = 1 small ones.
                t.volcano = number == 5 ? 1 : 0;
                t.large_mountains = static_cast<std::uint8_t>(number % 3);
                t.small_mountains = static_cast<std::uint8_t>(number % 2);
                list.push_back(t);
            }
        }
    }
    return list;
}

// Covers the tiles x to x + w - 1 and y to y + h - 1. The fields are signed and 64 bits wide so
// that sums and differences in the checks, such as the world's width less its margin, cannot wrap.
struct Box {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t w = 0;
    std::int64_t h = 0;
};

// The rectangle the plan gives island `n` (own islands their own size,
// template islands their class's).
inline Box island_box(const WorldPlan& plan, std::size_t n) {
    const auto& island = plan.plan.islands[n];
    // A class above 4 is read as 4, which keeps a faulty plan from indexing past the sizes of the
    // five classes.
    Box box{island.x, island.y, templates::kClassWidth[std::min<std::uint8_t>(island.size_class, 4)],
            templates::kClassHeight[std::min<std::uint8_t>(island.size_class, 4)]};
    // Own islands are matched by the number the island carries, not by its index. plan_faults
    // reports separately when the two differ.
    for (const WorldPlan::OwnIsland& own : plan.own_islands) {
        if (own.island == island.number) {
            box.w = own.width;
            box.h = own.height;
        }
    }
    return box;
}

// The least number of free tiles between two islands. The landscape's choice counts for own shapes
// alone; worlds made of templates use 8 whatever it says.
inline std::int64_t gap_of(const WorldSettings& settings) {
    if (settings.island_shapes != IslandShapes::own) return 8;
    switch (settings.landscape.gap) {
        case WorldSettings::Landscape::Gap::narrow:
            return 4;
        case WorldSettings::Landscape::Gap::wide:
            return 20;
        default:
            return 8;
    }
}

// Every rule of a plan that `plan` breaks, as text; empty when it keeps them.
inline std::vector<std::string> plan_faults(const WorldSettings& settings, const WorldPlan& plan) {
    std::vector<std::string> faults;
    const auto& islands = plan.plan.islands;
    if (islands.size() > 250) faults.push_back("more than 250 islands");
    if (plan.plan.width != settings.width || plan.plan.height != settings.height)
        faults.push_back("world size");
    const std::int64_t width = settings.width;
    const std::int64_t height = settings.height;
    const std::int64_t gap = gap_of(settings);
    // Each box once: island_box looks through every own island.
    std::vector<Box> boxes;
    boxes.reserve(islands.size());
    for (std::size_t n = 0; n < islands.size(); ++n) boxes.push_back(island_box(plan, n));
    for (std::size_t n = 0; n < islands.size(); ++n) {
        const std::string name = "island " + std::to_string(n);
        if (islands[n].number != n)
            faults.push_back(name + ": numbered " + std::to_string(islands[n].number));
        const Box& a = boxes[n];
        // A box may touch the margin but not enter it: in a world 500 wide, a box 100 wide may
        // have x from 20 to 380.
        if (a.x < 20 || a.y < 20 || a.x + a.w > width - 20 || a.y + a.h > height - 20) {
            faults.push_back(name + ": inside the margin");
        }
        // Starting at n + 1 looks at every pair once, so two islands that are too close give one
        // fault and not two.
        for (std::size_t m = n + 1; m < islands.size(); ++m) {
            const Box& b = boxes[m];
            // Two boxes clash when they are nearer than the gap on both axes at once. With a gap
            // of 8, a box at x 20 and 30 wide lets its neighbour begin at 58, but not at 57 unless
            // they are far enough apart in y.
            if (a.x + a.w + gap > b.x && b.x + b.w + gap > a.x && a.y + a.h + gap > b.y &&
                b.y + b.h + gap > a.y) {
                faults.push_back(name + ": closer than the gap to island " + std::to_string(m));
            }
        }
        for (std::size_t k = 0; k < plan.start_areas.size(); ++k) {
            const StartArea& s = plan.start_areas[k];
            // Distance from the start to the nearest tile of the box along one axis, 0 within its
            // span. For x 20 and width 30 the last tile is 49, so a start at 53 is 4 away.
            const std::int64_t dx = std::max<std::int64_t>({0, a.x - s.x, s.x - (a.x + a.w - 1)});
            const std::int64_t dy = std::max<std::int64_t>({0, a.y - s.y, s.y - (a.y + a.h - 1)});
            // The larger of the two axis distances counts, and exactly 5 is allowed. A start's own
            // home island is held to this too.
            if (std::max(dx, dy) < 5)
                faults.push_back(name + ": within 5 tiles of start " + std::to_string(k));
        }
    }
    if (plan.start_areas.size() != settings.players)
        faults.push_back("start areas for other than every player");
    for (std::size_t k = 0; k < plan.start_areas.size(); ++k) {
        const std::uint8_t home = plan.start_areas[k].home;
        // 255 stands for a start without a home island, so there is nothing to look up.
        if (home == 255) continue;
        // The range check must come first, since it guards the index. A home island must also have
        // the bit of value 2 set in its flags.
        if (home >= islands.size() || (islands[home].flags & 2) == 0) {
            faults.push_back("start " + std::to_string(k) + ": home " + std::to_string(home));
        }
    }
    return faults;
}

// Every value of a plan, in one order, to `d` (its `add` for numbers, its
// `add_text` for texts): the planner's stability test pins plans by them and
// its fuzz target compares two plans by them.
template <class Digest>
void add_plan_values(Digest& d, const WorldPlan& plan) {
    // The order of the calls is part of the result: moving, adding or dropping a value changes the
    // digest of every plan, and with it the pinned ones.
    const auto& p = plan.plan;
    d.add(p.width).add(p.height).add(p.value_64).add(p.value_68).add(p.value_96).add(p.value_104);
    d.add(p.value_108);
    for (const auto& good : p.goods) d.add(good.good).add(good.extra).add(good.amount);
    // The length goes in ahead of the entries, here and for the other lists of varying length, so
    // that a shorter list followed by other values cannot pass for a longer one.
    d.add(p.islands.size());
    for (const auto& i : p.islands) {
        d.add(i.climate)
            .add(i.size_class)
            .add(i.flags)
            .add(i.number)
            .add(i.template_number)
            .add(i.x)
            .add(i.y);
    }
    d.add(plan.start_areas.size());
    for (const auto& a : plan.start_areas) {
        // The casts fix the coordinates to 32 bits, so that a negative one goes in as a definite
        // bit pattern: -1 becomes 0xffffffff.
        d.add(static_cast<std::uint32_t>(a.x)).add(static_cast<std::uint32_t>(a.y)).add(a.home);
        d.add(static_cast<std::uint32_t>(a.reach));
    }
    d.add(plan.together).add(plan.gold_islands).add(plan.island_shapes).add(plan.seed);
    d.add(plan.own_islands.size());
    for (const auto& o : plan.own_islands)
        d.add(o.island).add(o.width).add(o.height).add(o.volcano).add(o.village);
    const auto& l = plan.landscape;
    d.add(l.land).add(l.min_side).add(l.max_side).add(static_cast<std::uint8_t>(l.spread));
    d.add(static_cast<std::uint8_t>(l.gap)).add(static_cast<std::uint8_t>(l.coast));
    d.add(static_cast<std::uint8_t>(l.outline)).add(l.forest).add(l.mountains).add(l.lakes).add(l.veins);
    d.add_text(l.name);
}

}  // namespace tavro::sim::planner_fixture
