#include "sim/generation/world_planner.h"

namespace tavro::sim {

namespace hc = halvkit::core;

hc::Result<WorldPlan> plan_world(const WorldSettings&, const std::vector<TemplateInfo>&,
                                 std::vector<std::string>*) {
    return hc::Error{hc::ErrorKind::unsupported, "the world planner is not built yet"};
}

}  // namespace tavro::sim
