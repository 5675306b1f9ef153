#pragma once

// Models for the rules and random-element pages: rule rows that can be
// changed or not, with and without tips, and the island plan's rows.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/editor/editor_model.h"
#include "tests/app/editor_panel/model_builder.h"

namespace tavro_test::editor_panel {

// `count` rules "Rule 1" ... with values "Value 1" ...; every third from
// the second cannot be changed, and every rule from the first on has the
// tip "Tip <n>" when `tips` is set.
inline ModelBuilder& settings_rules(ModelBuilder& builder, std::size_t count, bool own, bool original = false,
                                    bool tips = true) {
    tavro::app::EditorModel& model = builder.model;
    model.rules_own = own;
    model.rules_original = original;
    model.rules.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i + 1);
        model.rules.push_back(
            {.label = "Rule " + n, .value = "Value " + n, .used = i % 3 != 1, .tip = tips ? "Tip " + n : ""});
    }
    return builder;
}

// `count` random rows "Random 1" ..., n at random and 2n fixed.
inline ModelBuilder& settings_random(ModelBuilder& builder, std::size_t count) {
    tavro::app::EditorModel& model = builder.model;
    model.random.clear();
    for (std::size_t i = 0; i < count; ++i) {
        model.random.push_back({.label = "Random " + std::to_string(i + 1),
                                .at_random = static_cast<std::uint32_t>(i),
                                .fixed = static_cast<std::uint32_t>(2 * i)});
    }
    return builder;
}

}  // namespace tavro_test::editor_panel
