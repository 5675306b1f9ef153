#pragma once

// What the editor's tests share: the island-edit world of the simulation's
// tests, and an Operation that reports what is done with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/operation.h"
#include "sim/world/world.h"
#include "tests/sim/island_edit_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::editor::fixture {

using sim::fixture::EditWorld;
using sim::fixture::world_differences;

// The calls made on test Operations, in order: "apply a", "revert a",
// "destroy a".
using CallLog = std::vector<std::string>;

// An Operation that appends a marker named after it and takes it away again,
// claims the bytes it is told, and throws from memory() when asked to (as a
// failing allocation would).
class TestOperation final : public Operation {
public:
    TestOperation(std::string name, std::uint64_t bytes, CallLog* log)
        : name(std::move(name)), bytes(bytes), log(log) {}
    ~TestOperation() override { note("destroy"); }

    void apply(sim::World& world) override {
        note("apply");
        world.markers.push_back(sim::ScenarioMarker{name, 0, 0, 0, 1, 1});
    }
    void revert(sim::World& world) override {
        note("revert");
        if (!world.markers.empty()) {
            world.markers.pop_back();
        }
    }
    std::uint64_t memory() const override {
        if (throws) {
            throw std::bad_alloc();
        }
        return bytes;
    }
    std::string_view kind() const override { return name; }

    std::string name;
    std::uint64_t bytes = 0;
    bool throws = false;
    CallLog* log = nullptr;

private:
    void note(std::string_view call) const {
        if (log != nullptr) {
            log->push_back(std::string(call) + " " + name);
        }
    }
};

inline std::unique_ptr<TestOperation> test_operation(std::string name, std::uint64_t bytes,
                                                     CallLog* log = nullptr) {
    return std::make_unique<TestOperation>(std::move(name), bytes, log);
}

// The names of the world's markers, in order: the test Operations in effect.
inline std::vector<std::string> marker_names(const sim::World& world) {
    std::vector<std::string> names;
    for (const sim::ScenarioMarker& marker : world.markers) {
        names.push_back(marker.name);
    }
    return names;
}

}  // namespace tavro::editor::fixture
