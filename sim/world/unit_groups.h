#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tavro::sim {

// The saved form of one member of a numbered unit group.
struct GroupMember {
    enum class Kind : std::uint8_t { land_unit = 0, ship = 1 };

    Kind kind = Kind::land_unit;
    std::uint32_t id = 0;
    std::int16_t offset_x = 0;  // eighths of a cell from the group's centre
    std::int16_t offset_y = 0;
    friend bool operator==(const GroupMember&, const GroupMember&) = default;
};

// A player's ten numbered groups.
using UnitGroups = std::array<std::vector<GroupMember>, 10>;

}  // namespace tavro::sim
