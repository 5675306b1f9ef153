#pragma once

#include <string>
#include <vector>

#include "halvkit/core/result.h"
#include "sim/generation/island_templates.h"
#include "sim/generation/world_plan.h"
#include "sim/generation/world_settings.h"

namespace tavro::sim {

// Lays out a new world of its own from the settings, the templates and the
// settings' seed: the islands' rectangles, climates and templates and the
// players' start areas. The same input gives the same plan everywhere.
// Refuses sides outside 200 to 4000, players outside 1 to 12 and an empty
// template list; every other problem only appends a warning (when
// `warnings` is not null).
halvkit::core::Result<WorldPlan> plan_world(const WorldSettings& settings,
                                            const std::vector<TemplateInfo>& templates,
                                            std::vector<std::string>* warnings);

}  // namespace tavro::sim
