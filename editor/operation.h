#pragma once

// The edits of the map editor as objects that put their change into a world
// and take it out again, so that the history can undo and redo them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/world/scenario_info.h"

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// One change of the world under edit. `apply` and `revert` are called in
// strict alternation, `apply` first, each on the state the other left, so an
// Operation keeps what both directions need. Neither reports failure.
class Operation {
public:
    Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    virtual ~Operation() = default;

    virtual void apply(sim::World& world) = 0;
    virtual void revert(sim::World& world) = 0;
    // Roughly the bytes the Operation holds, for the history's budget.
    virtual std::uint64_t memory() const = 0;
    // A short snake_case name of what it does ("tiles").
    virtual std::string_view kind() const = 0;
};

// The estimated bytes of a world: its record, its grid and its islands'
// cells and block revisions. Cities, ships and texts are not counted.
std::uint64_t world_memory(const sim::World& world);
// The estimated bytes of a scenario description's texts; 0 for none.
std::uint64_t info_memory(const std::optional<sim::ScenarioInfo>& info);

// A whole world, exchanged with the live one in both directions: the edit of
// last resort for changes all over the world, computed on a copy. The live
// World object stays where it is, so references to it stay valid.
class WorldEdit final : public Operation {
public:
    WorldEdit(sim::World world, std::string kind);
    ~WorldEdit() override;

    void apply(sim::World& world) override;
    void revert(sim::World& world) override;
    std::uint64_t memory() const override { return memory_; }
    std::string_view kind() const override { return kind_; }

    // The world the next apply or revert puts in place.
    const sim::World& stored() const { return *stored_; }

private:
    void exchange(sim::World& world);

    std::unique_ptr<sim::World> stored_;
    std::string kind_;
    std::uint64_t memory_ = 0;  // walking a world is not free: counted once
};

// Operations that go together, taken back in the opposite order.
class Steps final : public Operation {
public:
    // Null members are left out.
    Steps(std::vector<std::unique_ptr<Operation>> members, std::string kind);

    void apply(sim::World& world) override;
    void revert(sim::World& world) override;
    std::uint64_t memory() const override;
    std::string_view kind() const override { return kind_; }

    const std::vector<std::unique_ptr<Operation>>& members() const { return members_; }

private:
    std::vector<std::unique_ptr<Operation>> members_;
    std::string kind_;
};

// The scenario description, set or cleared.
class ScenarioInfoEdit final : public Operation {
public:
    ScenarioInfoEdit(std::optional<sim::ScenarioInfo> before, std::optional<sim::ScenarioInfo> after);

    void apply(sim::World& world) override;
    void revert(sim::World& world) override;
    std::uint64_t memory() const override;
    std::string_view kind() const override { return "scenario"; }

private:
    std::optional<sim::ScenarioInfo> before_;
    std::optional<sim::ScenarioInfo> after_;
};

// The marker list, replaced as a whole.
class MarkersEdit final : public Operation {
public:
    MarkersEdit(std::vector<sim::ScenarioMarker> before, std::vector<sim::ScenarioMarker> after);

    void apply(sim::World& world) override;
    void revert(sim::World& world) override;
    std::uint64_t memory() const override;
    std::string_view kind() const override { return "markers"; }

private:
    std::vector<sim::ScenarioMarker> before_;
    std::vector<sim::ScenarioMarker> after_;
};

}  // namespace tavro::editor
