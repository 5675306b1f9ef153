#pragma once

#include <cstdint>

namespace tavro::render {

// The cannon smoke beside a ship this frame: a figure of the ship sheet drawn
// two directions to the ship's right (`side` true) or left, at a frame.
struct ShipSmoke {
    std::uint16_t figure = 0;
    bool side = false;
    std::uint8_t frame = 0;

    friend bool operator==(const ShipSmoke&, const ShipSmoke&) = default;
};

}  // namespace tavro::render
