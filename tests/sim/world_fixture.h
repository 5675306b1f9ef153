#pragma once

// Small building tables, islands and worlds built in code for the simulation
// tests.

#include <cstdint>
#include <vector>

#include "assets/building_table.h"
#include "sim/world.h"

namespace tavro::sim::fixture {

// Building kinds and production kinds the tests use.
inline constexpr std::int32_t kKindRoad = 1;
inline constexpr std::int32_t kKindRuin = 12;
inline constexpr std::int32_t kKindSea = 19;  // MEER
inline constexpr std::int32_t kKindGround = 5;
inline constexpr std::int32_t kProdRaw = 9;
inline constexpr std::int32_t kProdGrowing = 10;
inline constexpr std::int32_t kProdHouse = 13;

// A building table filled type by type; each type gets the next free sprites
// and the next record number unless it brings its own.
struct TableBuilder {
    assets::BuildingTable table;
    std::uint32_t next_gfx = 0;
    std::uint32_t next_record = 0;

    TableBuilder() { table.id_index.assign(assets::id::kLast - assets::id::kFirst + 1, -1); }

    // Adds the type and returns its id.
    std::uint32_t add(assets::BuildingType type) {
        type.gfx = next_gfx;
        if (type.record == 0) {
            type.record = next_record;
        }
        next_record = type.record + 1;
        const auto index = static_cast<std::int32_t>(table.types.size());
        const std::uint32_t sprites = type.size_x * type.size_y;
        next_gfx += sprites;
        table.sprite_owner.resize(next_gfx, -1);
        for (std::uint32_t s = 0; s < sprites; ++s) {
            table.sprite_owner[type.gfx + s] = index;
        }
        if (table.record_index.size() <= type.record) {
            table.record_index.resize(type.record + 1, -1);
        }
        table.record_index[type.record] = index;
        if (table.id_index[type.id - assets::id::kFirst] < 0) {
            table.id_index[type.id - assets::id::kFirst] = index;
        }
        table.types.push_back(type);
        return type.id;
    }

    std::uint32_t add(std::uint32_t id, std::uint32_t size_x, std::uint32_t size_y,
                      std::int32_t kind = kKindGround, std::int32_t production_kind = 0,
                      std::uint8_t ware = 0) {
        assets::BuildingType type;
        type.id = id;
        type.size_x = size_x;
        type.size_y = size_y;
        type.kind = kind;
        type.production_kind = production_kind;
        type.ware = ware;
        return add(type);
    }

    const assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }
};

// Ids of the standard table below.
inline constexpr std::uint32_t kGrass = 20001;   // 1 x 1 natural ground
inline constexpr std::uint32_t kSea = 20002;     // 1 x 1 sea inside an island (MEER)
inline constexpr std::uint32_t kRoad = 20003;    // 1 x 1 road, a settlement piece
inline constexpr std::uint32_t kHouse = 20004;   // 2 x 2 house
inline constexpr std::uint32_t kMarket = 20005;  // 3 x 2 public building
inline constexpr std::uint32_t kKontor = 20006;  // 2 x 2 Kontor, trade limits (2, 0)
inline constexpr std::uint32_t kCrater = 21108;  // 2 x 2 volcano crater

inline assets::BuildingTable standard_table() {
    TableBuilder builder;
    builder.add(kGrass, 1, 1, kKindGround);
    builder.add(kSea, 1, 1, kKindSea);
    builder.add(kRoad, 1, 1, kKindRoad);
    builder.add(kHouse, 2, 2, 3, kProdHouse);
    builder.add(kMarket, 3, 2, 3, 20);
    assets::BuildingType kontor;
    kontor.id = kKontor;
    kontor.size_x = 2;
    kontor.size_y = 2;
    kontor.kind = 3;
    kontor.production_kind = 21;
    kontor.max_ware = {2, 0};
    builder.add(kontor);
    builder.add(kCrater, 2, 2, 40);
    return builder.table;
}

// An island of w x h cells at world cell (x, y), filled with one 1 x 1 type
// when one is given. Both copies of the header fields are set.
inline WorldIsland make_island(std::uint16_t number, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                               std::uint32_t h, const assets::BuildingType* fill = nullptr) {
    WorldIsland island;
    island.number = number;
    island.width = static_cast<std::uint16_t>(w);
    island.height = static_cast<std::uint16_t>(h);
    island.header().x = static_cast<std::uint16_t>(x);
    island.header().y = static_cast<std::uint16_t>(y);
    island.x = x;
    island.y = y;
    island.map = IslandMap(w, h);
    if (fill != nullptr) {
        for (std::uint32_t row = 0; row < h; ++row) {
            for (std::uint32_t col = 0; col < w; ++col) {
                (void)island.map.load(*fill, static_cast<std::int32_t>(col), static_cast<std::int32_t>(row),
                                      0, 0, 255, 255, true, 0);
            }
        }
    }
    return island;
}

inline Player make_player(std::uint8_t kind, std::uint8_t faction = 0, std::uint8_t state = 0) {
    Player player;
    player.kind = kind;
    player.faction = faction;
    player.state = state;
    return player;
}

inline City make_city(std::uint16_t island, std::uint8_t number, std::uint8_t owner = 0) {
    City city;
    city.island = island;
    city.number = number;
    city.owner = owner;
    return city;
}

}  // namespace tavro::sim::fixture
