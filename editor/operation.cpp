/*
 * Implements the edits in three ways: by exchanging whole worlds, by passing the call on to a list
 * of members, and by assigning a stored before or after value. The byte estimates at the top feed
 * the memory figures that the edits report.
 */
#include "editor/operation.h"

#include <utility>

#include "sim/world/world.h"

namespace tavro::editor {

std::uint64_t world_memory(const sim::World& world) {
    std::uint64_t bytes = sizeof(sim::World);
    // The cast comes first so that the whole product is computed in 64 bits.
    bytes += sizeof(sim::World::Cell) * static_cast<std::uint64_t>(world.width) * world.height;
    for (const sim::WorldIsland& island : world.islands) {
        const std::uint64_t width = island.map.width;
        const std::uint64_t height = island.map.height;
        // Blocks are 16 by 16 cells and partly filled ones count: 40 by 33 cells make 3 * 3 = 9
        // blocks.
        const std::uint64_t blocks = ((width + 15) / 16) * ((height + 15) / 16);
        bytes += sizeof(sim::WorldIsland) + 2 * sizeof(sim::MapCell) * width * height +
                 sizeof(std::uint64_t) * blocks;
    }
    return bytes;
}

namespace {

std::uint64_t texts_memory(const std::vector<sim::ScenarioText>& texts) {
    // The records count by capacity, spare room included, their strings by length only.
    std::uint64_t bytes = sizeof(sim::ScenarioText) * static_cast<std::uint64_t>(texts.capacity());
    for (const sim::ScenarioText& text : texts) {
        bytes += text.language.size() + text.text.size();
    }
    return bytes;
}

std::uint64_t markers_memory(const std::vector<sim::ScenarioMarker>& markers) {
    std::uint64_t bytes = sizeof(sim::ScenarioMarker) * static_cast<std::uint64_t>(markers.capacity());
    for (const sim::ScenarioMarker& marker : markers) {
        bytes += marker.name.size();
    }
    return bytes;
}

}  // namespace

std::uint64_t info_memory(const std::optional<sim::ScenarioInfo>& info) {
    if (!info) {
        return 0;
    }
    // The fixed part of the description is left out here; an edit holding one in place covers it
    // with its own sizeof.
    return texts_memory(info->names) + texts_memory(info->briefings) + info->author.size() +
           info->version.size();
}

WorldEdit::WorldEdit(sim::World world, std::string kind)
    : stored_(std::make_unique<sim::World>(std::move(world))), kind_(std::move(kind)) {
    // Measures the stored world, as the parameter has been moved from by now.
    memory_ = sizeof(*this) + world_memory(*stored_);
}

// Defined here because deleting the stored world needs the complete type, which the header only
// declares.
WorldEdit::~WorldEdit() = default;

// The same exchange as in revert, so only strict alternation gives it a direction: a second apply
// in a row would bring the old world back.
void WorldEdit::apply(sim::World& world) {
    exchange(world);
}

void WorldEdit::revert(sim::World& world) {
    exchange(world);
}

// Moves of the contents only, which neither allocate nor fail.
void WorldEdit::exchange(sim::World& world) {
    // The live world is set aside first, or the next assignment would destroy the state that the
    // opposite call needs.
    sim::World live = std::move(world);
    world = std::move(*stored_);
    *stored_ = std::move(live);
}

Steps::Steps(std::vector<std::unique_ptr<Operation>> members, std::string kind) : kind_(std::move(kind)) {
    members_.reserve(members.size());
    for (std::unique_ptr<Operation>& member : members) {
        // Dropping nulls here lets the loops below call every member unchecked.
        if (member) {
            members_.push_back(std::move(member));
        }
    }
}

void Steps::apply(sim::World& world) {
    for (const std::unique_ptr<Operation>& member : members_) {
        member->apply(world);
    }
}

// After apply ran A, B, C, this runs C, B, A, so each member finds the state its own apply left.
void Steps::revert(sim::World& world) {
    for (auto member = members_.rbegin(); member != members_.rend(); ++member) {
        (*member)->revert(world);
    }
}

std::uint64_t Steps::memory() const {
    std::uint64_t bytes = sizeof(*this) + kind_.size();
    for (const std::unique_ptr<Operation>& member : members_) {
        bytes += member->memory();
    }
    return bytes;
}

ScenarioInfoEdit::ScenarioInfoEdit(std::optional<sim::ScenarioInfo> before,
                                   std::optional<sim::ScenarioInfo> after)
    : before_(std::move(before)), after_(std::move(after)) {}

void ScenarioInfoEdit::apply(sim::World& world) {
    // Copied, not moved, since a later redo needs the value again; an empty one clears the
    // description.
    world.scenario_info = after_;
}

void ScenarioInfoEdit::revert(sim::World& world) {
    world.scenario_info = before_;
}

std::uint64_t ScenarioInfoEdit::memory() const {
    return sizeof(*this) + info_memory(before_) + info_memory(after_);
}

MarkersEdit::MarkersEdit(std::vector<sim::ScenarioMarker> before, std::vector<sim::ScenarioMarker> after)
    : before_(std::move(before)), after_(std::move(after)) {}

void MarkersEdit::apply(sim::World& world) {
    // Replaces the whole list, so references to single markers do not outlast an apply or revert.
    world.markers = after_;
}

void MarkersEdit::revert(sim::World& world) {
    world.markers = before_;
}

std::uint64_t MarkersEdit::memory() const {
    return sizeof(*this) + markers_memory(before_) + markers_memory(after_);
}

}  // namespace tavro::editor
