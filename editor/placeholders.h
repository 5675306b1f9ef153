#pragma once

// The open places of a scenario's plan of islands: each planned island that
// no real island fills yet is a rectangle the editor shows and edits. Every
// change replaces the whole plan through one PlanEdit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/scenario_chunks.h"
#include "editor/operation.h"
#include "halvkit/core/result.h"
#include "sim/generation/planned_islands.h"

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// Replaces the world's plan of islands (creating or removing it as needed).
class PlanEdit final : public Operation {
public:
    PlanEdit(std::optional<sim::PlannedIslands> before, std::optional<sim::PlannedIslands> after,
             std::string kind);

    void apply(sim::World& world) override;
    void revert(sim::World& world) override;
    std::uint64_t memory() const override;
    std::string_view kind() const override { return kind_; }

    std::optional<sim::PlannedIslands> before;
    std::optional<sim::PlannedIslands> after;

private:
    std::string kind_;
};

// The width and height of a placeholder.
struct PlaceholderSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Whether the plan's entry exists and no island of the world carries its number.
bool placeholder_open(const sim::World& world, std::uint64_t index);

// From the size class; a class above 4 counts as 4.
PlaceholderSize placeholder_size(const assets::ScenarioPlan::Island& placeholder);

// The lowest index of an open placeholder whose rectangle holds the cell.
std::optional<std::uint64_t> placeholder_at(const sim::World& world, std::uint32_t x, std::uint32_t y);

// Whether the rectangle is not empty, lies inside the map, holds only sea and
// overlaps no open placeholder but `ignore`.
bool free_for_placeholder(const sim::World& world, std::int64_t x, std::int64_t y, std::uint32_t width,
                          std::uint32_t height, std::optional<std::uint64_t> ignore);

// Whether some open placeholder but `ignore` overlaps the rectangle.
bool on_placeholder(const sim::World& world, std::int64_t x, std::int64_t y, std::uint32_t width,
                    std::uint32_t height, std::optional<std::uint64_t> ignore);

// The edits; a refusal answers an error and makes nothing.
halvkit::core::Result<std::unique_ptr<Operation>> add_placeholder(const sim::World& world,
                                                                  std::uint8_t climate,
                                                                  std::uint8_t size_class, std::uint32_t x,
                                                                  std::uint32_t y);
halvkit::core::Result<std::unique_ptr<Operation>> change_placeholder(
    const sim::World& world, std::uint64_t index, const assets::ScenarioPlan::Island& placeholder);
halvkit::core::Result<std::unique_ptr<Operation>> remove_placeholder(const sim::World& world,
                                                                     std::uint64_t index);

// The new plan checked against the world's size and wrapped as an edit from
// the world's present plan.
halvkit::core::Result<std::unique_ptr<Operation>> plan_edit(const sim::World& world, sim::PlannedIslands plan,
                                                            std::string_view kind);

}  // namespace tavro::editor
