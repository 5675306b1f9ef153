#pragma once

// The stage towns' own small building tables.

#include <cstdint>

#include "assets/building_table.h"
#include "tools/halvwrite/building_types.h"

// Appends a type of the given size, kinds and ware under its id and answers
// it, so that the caller can give it more.
inline tavro::assets::BuildingType& add_stage_type(tavro::assets::BuildingTable& table, std::uint32_t id,
                                                   std::uint32_t width, std::uint32_t height,
                                                   std::int32_t kind, std::int32_t production,
                                                   std::uint8_t ware) {
    tavro::assets::BuildingType t;
    t.id = id;
    t.size_x = width;
    t.size_y = height;
    t.kind = kind;
    t.production_kind = production;
    t.ware = ware;
    halvwrite::append_building_type(table, t);
    return table.types.back();
}
