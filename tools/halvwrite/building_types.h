#pragma once

// Building tables made in code: a type appended with its own record and
// sprites, found by its id.

#include <cstdint>

#include "assets/building_table.h"

namespace halvwrite {

// Appends the type as the table's next record with its own run of sprites;
// the table's id index must already cover the type's id.
inline void append_building_type(tavro::assets::BuildingTable& table, tavro::assets::BuildingType type) {
    namespace ta = tavro::assets;
    type.record = static_cast<std::uint32_t>(table.types.size());
    type.gfx = static_cast<std::uint32_t>(table.sprite_owner.size());
    const auto index = static_cast<std::int32_t>(table.types.size());
    table.sprite_owner.resize(type.gfx + type.size_x * type.size_y, index);
    table.record_index.resize(type.record + 1, -1);
    table.record_index[type.record] = index;
    table.id_index[type.id - ta::id::kFirst] = index;
    table.types.push_back(type);
}

}  // namespace halvwrite
