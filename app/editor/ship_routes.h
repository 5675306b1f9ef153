#pragma once

#include <cstdint>
#include <string>

namespace tavro::app {

// One entry of a trade route's stop: the ware (0 none), its name, whether it
// is unloaded (else loaded) there, and the amount.
struct EditorRouteEntry {
    std::uint8_t ware = 0;
    std::string name;
    std::uint8_t unload = 0;
    std::uint32_t amount = 0;

    friend bool operator==(const EditorRouteEntry&, const EditorRouteEntry&) = default;
};

}  // namespace tavro::app
