#include "sim/world/climate.h"

namespace tavro::sim {

const std::string& Climate::name(std::string_view language) const {
    for (const std::string_view code : {language, std::string_view(), std::string_view("en")}) {
        if (const auto found = names.find(code); found != names.end()) return found->second;
    }
    return id;
}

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
