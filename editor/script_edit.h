#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "editor/operation.h"
#include "sim/world/world.h"

namespace tavro::editor {

// The map's script text replaced as a whole; an empty text is no script.
class ScriptEdit final : public Operation {
public:
    ScriptEdit(std::string before_text, std::string after_text)
        : before(std::move(before_text)), after(std::move(after_text)) {}

    void apply(sim::World& world) override { world.scenario_script = after; }
    void revert(sim::World& world) override { world.scenario_script = before; }
    // Both texts count: a script may be a megabyte.
    std::uint64_t memory() const override {
        return std::uint64_t{before.size()} + after.size() + sizeof(*this);
    }
    std::string_view kind() const override { return "script"; }

    std::string before;
    std::string after;
};

}  // namespace tavro::editor
