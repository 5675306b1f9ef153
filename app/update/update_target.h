#pragma once

#include <cstdint>

namespace tavro::app {

// What an update replaces. For now only whether this copy updates itself,
// and if not, why.
struct UpdateTarget {
    enum class Kind : std::uint8_t { updates_itself = 0, not_packaged = 1, translocated = 2, read_only = 3 };
};

}  // namespace tavro::app
