#pragma once

// Which crops an island grows, and whether they are rolled at random when a
// scenario starts.

#include <cstdint>
#include <memory>
#include <string_view>

#include "editor/operation.h"
#include "halvkit/core/result.h"

namespace tavro::editor {

// The island's crop set, one bit per crop good.
class FertilityEdit final : public Operation {
public:
    FertilityEdit(std::uint64_t island, std::uint32_t before, std::uint32_t after)
        : island(island), before(before), after(after) {}

    void apply(sim::World& world) override;
    void revert(sim::World& world) override;
    std::uint64_t memory() const override { return sizeof(*this); }
    std::string_view kind() const override { return "island_fertility"; }

    std::uint64_t island = 0;
    std::uint32_t before = 0;
    std::uint32_t after = 0;
};

// The island's random-fertility flag. Only made when the flag differs, so the
// value before is the other one.
class RandomFertilityEdit final : public Operation {
public:
    RandomFertilityEdit(std::uint64_t island, bool flag) : island(island), flag(flag) {}

    void apply(sim::World& world) override;
    void revert(sim::World& world) override;
    std::uint64_t memory() const override { return sizeof(*this); }
    std::string_view kind() const override { return "island_random_fertility"; }

    std::uint64_t island = 0;
    bool flag = false;
};

// The edit to the crop set; refused for an island that is not there or grows
// these crops already.
halvkit::core::Result<std::unique_ptr<Operation>> set_fertility(const sim::World& world, std::uint64_t island,
                                                                std::uint32_t crops);
// The edit to the flag; refused for an island that is not there or has it.
halvkit::core::Result<std::unique_ptr<Operation>> set_random_fertility(const sim::World& world,
                                                                       std::uint64_t island, bool flag);

}  // namespace tavro::editor
