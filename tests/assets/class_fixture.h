#pragma once

#include <cstdint>
#include <vector>

#include "assets/infra_levels.h"
#include "assets/resident_classes.h"

namespace tavro_test {

// The five classes of a full installation, numbered 0 to 4, each a little
// larger than the one before and each needing food and one more good.
inline std::vector<tavro::assets::ResidentClass> installed_classes() {
    std::vector<tavro::assets::ResidentClass> classes;
    for (std::uint8_t k = 0; k < 5; ++k) {
        tavro::assets::ResidentClass c;
        c.share = 128u - 16u * k;
        c.max_per_house = 2u + 4u * k;
        c.tax = 6u + k;
        c.hiscore_weight = 1u + k;
        c.needs = {{14, 4}, {static_cast<std::uint8_t>(19 + k), 2u + k}};
        c.number = k;
        c.service_class = k;
        classes.push_back(c);
    }
    return classes;
}

// Level 0 and the levels 1 to 32 of a full installation.
inline std::vector<tavro::assets::InfraLevel> installed_levels() {
    std::vector<tavro::assets::InfraLevel> levels(33);
    for (std::uint32_t k = 1; k < levels.size(); ++k) {
        levels[k].resident_class = static_cast<std::uint8_t>(k % 5);
        levels[k].min_residents = 30u * k;
    }
    return levels;
}

}  // namespace tavro_test
