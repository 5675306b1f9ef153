#pragma once

// An item of a build order, as the construction tests write them.

#include <cstdint>

#include "sim/orders/command.h"

namespace tavro::sim::fixture {

inline BuildItem item(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t rotation = 0,
                      std::uint8_t animation = 0) {
    return BuildItem{id, x, y, rotation, animation};
}

}  // namespace tavro::sim::fixture
