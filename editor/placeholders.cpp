/*
 * Finds, tests and edits the rectangles of planned islands that no real island has filled. Add,
 * change and remove check the request against the world, alter a copy of the plan and pass it to
 * plan_edit, which checks the plan as a whole and wraps it as a PlanEdit. The world itself changes
 * only when that operation is applied. Entries are addressed by their index in the plan, so an
 * index holds only for the plan it was read from.
 */
#include "editor/placeholders.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Result;

namespace {

using Placeholder = assets::ScenarioPlan::Island;

// A rectangle of world cells, wide enough that no edge overflows.
struct Rect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The plan stores only a size class, so the extent is looked up each time.
Rect rect_of(const Placeholder& placeholder) {
    const PlaceholderSize size = placeholder_size(placeholder);
    return {placeholder.x, placeholder.y, size.width, size.height};
}

bool overlaps(const Rect& a, const Rect& b) {
    // Right and bottom edges lie outside the rectangle, so neighbours may touch. One 30 wide at x
    // 0 and another at x 30 do not overlap, because 30 < 0 + 30 is false.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool island_carries(const sim::World& world, std::uint32_t number) {
    return std::any_of(world.islands.begin(), world.islands.end(),
                       [number](const sim::WorldIsland& island) { return island.number == number; });
}

// The index plus one in decimal, also for the highest index.
std::string ordinal(std::uint64_t index) {
    // Adding one here would wrap to 0.
    if (index == std::numeric_limits<std::uint64_t>::max()) return "18446744073709551616";
    return std::to_string(index + 1);
}

Error no_placeholder(std::uint64_t index) {
    return Error{ErrorKind::not_found, "no placeholder " + ordinal(index)};
}

Error place_not_free() {
    return Error{ErrorKind::damaged, "the place is not free"};
}

// The rectangle must already lie inside the map: the casts would turn a negative coordinate into a
// huge one. free_for_placeholder checks this first.
bool all_sea(const sim::World& world, const Rect& rect) {
    for (std::int64_t y = rect.y; y < rect.y + rect.height; ++y) {
        for (std::int64_t x = rect.x; x < rect.x + rect.width; ++x) {
            if (world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).island !=
                sim::kNoIsland) {
                return false;
            }
        }
    }
    return true;
}

// The lowest number from 0 to 255 that neither an island nor the plan uses.
std::optional<std::uint8_t> free_number(const sim::World& world, const sim::PlannedIslands& plan) {
    std::array<bool, 256> taken{};
    for (const sim::WorldIsland& island : world.islands) {
        // A number above 255 has no flag in the array and cannot clash with the numbers handed out
        // here.
        if (island.number < taken.size()) taken[island.number] = true;
    }
    // Entries already filled by an island count as well, so a new entry does not reuse their
    // number.
    for (const Placeholder& entry : plan.plan.islands) taken[entry.number] = true;
    for (std::size_t number = 0; number < taken.size(); ++number) {
        if (!taken[number]) return static_cast<std::uint8_t>(number);
    }
    return std::nullopt;
}

}  // namespace

PlanEdit::PlanEdit(std::optional<sim::PlannedIslands> before_plan,
                   std::optional<sim::PlannedIslands> after_plan, std::string kind)
    : before(std::move(before_plan)), after(std::move(after_plan)), kind_(std::move(kind)) {}

// The whole plan is set, not a difference, so revert needs no knowledge of which entry changed.
void PlanEdit::apply(sim::World& world) {
    world.set_planned_islands(after);
}

void PlanEdit::revert(sim::World& world) {
    world.set_planned_islands(before);
}

// An estimate from the object and the entries of both plans; an absent plan adds nothing.
std::uint64_t PlanEdit::memory() const {
    std::uint64_t bytes = sizeof(*this);
    for (const auto* plan : {&before, &after}) {
        if (*plan) bytes += (*plan)->plan.islands.size() * sizeof(Placeholder);
    }
    return bytes;
}

bool placeholder_open(const sim::World& world, std::uint64_t index) {
    // A true answer also promises that the plan exists and the index is in range;
    // change_placeholder and remove_placeholder rely on this when they read the plan unchecked.
    if (!world.planned_islands || index >= world.planned_islands->plan.islands.size()) return false;
    return !island_carries(world, world.planned_islands->plan.islands[index].number);
}

PlaceholderSize placeholder_size(const Placeholder& placeholder) {
    static constexpr std::array<PlaceholderSize, 5> kSizes = {
        {{30, 30}, {40, 40}, {50, 52}, {70, 60}, {100, 90}}};
    // Class 2 gives 50 x 52; class 9 becomes min(9, 4) = 4 and gives 100 x 90.
    return kSizes[std::min<std::size_t>(placeholder.size_class, kSizes.size() - 1)];
}

std::optional<std::uint64_t> placeholder_at(const sim::World& world, std::uint32_t x, std::uint32_t y) {
    if (!world.planned_islands) return std::nullopt;
    // A cell is a 1 x 1 rectangle, so the same overlap test and edge rule serve for it.
    const Rect cell{x, y, 1, 1};
    const auto& list = world.planned_islands->plan.islands;
    for (std::uint64_t index = 0; index < list.size(); ++index) {
        if (placeholder_open(world, index) && overlaps(rect_of(list[index]), cell)) return index;
    }
    return std::nullopt;
}

bool on_placeholder(const sim::World& world, std::int64_t x, std::int64_t y, std::uint32_t width,
                    std::uint32_t height, std::optional<std::uint64_t> ignore) {
    if (!world.planned_islands) return false;
    const Rect rect{x, y, width, height};
    const auto& list = world.planned_islands->plan.islands;
    for (std::uint64_t index = 0; index < list.size(); ++index) {
        // An empty `ignore` equals no index, so then nothing is skipped but filled entries.
        if (index == ignore || !placeholder_open(world, index)) continue;
        if (overlaps(rect_of(list[index]), rect)) return true;
    }
    return false;
}

bool free_for_placeholder(const sim::World& world, std::int64_t x, std::int64_t y, std::uint32_t width,
                          std::uint32_t height, std::optional<std::uint64_t> ignore) {
    const Rect rect{x, y, width, height};
    // These checks must come before all_sea, which reads cells without testing its bounds.
    if (width == 0 || height == 0 || x < 0 || y < 0) return false;
    // The sums are 64-bit, so a position near the 32-bit maximum cannot wrap back into the map. On
    // a map 500 wide, a placeholder 100 wide fits at x 400 but not at 401.
    if (rect.x + rect.width > world.width || rect.y + rect.height > world.height) return false;
    // Both tests are needed: the cells show real islands, while open placeholders are known only
    // from the plan.
    return all_sea(world, rect) && !on_placeholder(world, x, y, width, height, ignore);
}

Result<std::unique_ptr<Operation>> add_placeholder(const sim::World& world, std::uint8_t climate,
                                                   std::uint8_t size_class, std::uint32_t x,
                                                   std::uint32_t y) {
    // Adding extends an existing plan and does not create one.
    if (!world.planned_islands) {
        return Error{ErrorKind::damaged, "the world has no plan of islands made at the start"};
    }
    const sim::PlannedIslands& plan = *world.planned_islands;
    if (plan.plan.islands.size() >= assets::kMaxPlanIslands) {
        return Error{ErrorKind::limit, "the plan holds no more islands"};
    }
    const std::optional<std::uint8_t> number = free_number(world, plan);
    if (!number) return Error{ErrorKind::limit, "no island number is free"};
    Placeholder entry;
    // Climate and size class are clamped, not refused, so a class of 7 is stored as 4.
    entry.climate = std::min<std::uint8_t>(climate, 2);
    entry.size_class = std::min<std::uint8_t>(size_class, 4);
    entry.flags = 0;
    entry.number = *number;
    entry.template_number = 0xFFFF;
    entry.x = x;
    entry.y = y;
    // Taken from the entry after clamping, so the tested rectangle is the one that gets stored.
    const PlaceholderSize size = placeholder_size(entry);
    if (!free_for_placeholder(world, x, y, size.width, size.height, std::nullopt)) return place_not_free();
    sim::PlannedIslands changed = plan;
    changed.plan.islands.push_back(entry);
    return plan_edit(world, std::move(changed), "placeholder_new");
}

Result<std::unique_ptr<Operation>> change_placeholder(const sim::World& world, std::uint64_t index,
                                                      const Placeholder& placeholder) {
    // A placeholder already filled by an island is refused in the same way as an index that does
    // not exist.
    if (!placeholder_open(world, index)) return no_placeholder(index);
    const sim::PlannedIslands& plan = *world.planned_islands;
    const Placeholder& present = plan.plan.islands[index];
    // Refused so that no edit without effect is made.
    if (placeholder == present) return Error{ErrorKind::damaged, "the placeholder is so already"};
    const PlaceholderSize size = placeholder_size(placeholder);
    // Its own index is ignored; otherwise a move by a few cells would collide with the rectangle
    // it is leaving.
    if (!free_for_placeholder(world, placeholder.x, placeholder.y, size.width, size.height, index)) {
        return place_not_free();
    }
    // A change of place names the edit a move even when other fields change with it.
    const bool moved = placeholder.x != present.x || placeholder.y != present.y;
    sim::PlannedIslands changed = plan;
    changed.plan.islands[index] = placeholder;
    return plan_edit(world, std::move(changed), moved ? "placeholder_move" : "placeholder");
}

Result<std::unique_ptr<Operation>> remove_placeholder(const sim::World& world, std::uint64_t index) {
    if (!placeholder_open(world, index)) return no_placeholder(index);
    sim::PlannedIslands changed = *world.planned_islands;
    // Later entries move down by one: after removing index 2, the former 3 is 2.
    changed.plan.islands.erase(changed.plan.islands.begin() + static_cast<std::ptrdiff_t>(index));
    return plan_edit(world, std::move(changed), "placeholder_remove");
}

Result<std::unique_ptr<Operation>> plan_edit(const sim::World& world, sim::PlannedIslands plan,
                                             std::string_view kind) {
    const std::vector<std::string> problems = sim::check_planned_islands(plan, world.width, world.height);
    // Only the first problem is passed on, though the check may find several.
    if (!problems.empty()) return Error{ErrorKind::damaged, "world plan: " + problems.front()};
    return std::unique_ptr<Operation>(
        std::make_unique<PlanEdit>(world.planned_islands, std::move(plan), std::string(kind)));
}

}  // namespace tavro::editor
