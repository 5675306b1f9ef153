/*
 * Gives climates 0 and 1 disjoint crop masks; bit 1 (0x02) is ware 46.
 */
#include "sim/climate.h"

namespace tavro::sim {

std::uint32_t original_climate_crops(std::uint8_t climate) {
    switch (climate) {
        case 0:
            return 0x02 | 0x08 | 0x20;
        case 1:
            return 0x04 | 0x10 | 0x40;
        default:
            return 0;
    }
}

}  // namespace tavro::sim
