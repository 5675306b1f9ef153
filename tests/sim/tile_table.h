#pragma once

// The standard table with what construction lays on tiles: families of
// connecting pieces, bridges, rivers, a gate, piers, beach pieces of every
// kind, a tower, a building of the beach, headquarters and rock.

#include <cstdint>

#include "assets/building_table.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

// Ids of the connecting pieces: each family is four records (straight, curve,
// T, crossing) whose first names the family.
inline constexpr std::uint32_t kRoadStraight = 20501;
inline constexpr std::uint32_t kWallStraight = 20505;
inline constexpr std::uint32_t kShoreStraight = 20509;
inline constexpr std::uint32_t kBridgePiece = 20513;  // turns only
inline constexpr std::uint32_t kRiverPiece = 20514;
inline constexpr std::uint32_t kGatePiece = 20515;   // 3 x 1, the road passes its middle tile
inline constexpr std::uint32_t kPierPiece = 20516;   // the first pier
inline constexpr std::uint32_t kPierPiece2 = 20517;  // a later one, never laid by construction
inline constexpr std::uint32_t kBeachPiece = 20518;
inline constexpr std::uint32_t kBeachCornerPiece = 20519;
inline constexpr std::uint32_t kTowerPiece = 20520;
inline constexpr std::uint32_t kWharf = 20521;         // 2 x 2 building of the beach
inline constexpr std::uint32_t kHeadquarters = 20522;  // 2 x 2 headquarters with a Kontor's production
inline constexpr std::uint32_t kRockPiece = 20523;     // 1 x 1 rock of the island's ground
// The other beach pieces: a river mouth, an inner corner and a variant.
inline constexpr std::uint32_t kBeachMouthPiece = 20524;
inline constexpr std::uint32_t kBeachInnerPiece = 20525;
inline constexpr std::uint32_t kBeachVariantPiece = 20526;
inline constexpr std::int32_t kKindGate = 3, kKindWall = 4, kKindTower = 6, kKindRiver = 16, kKindBridge = 18,
                              kKindBeach = 23, kKindBeachMouth = 24, kKindBeachCorner = 25,
                              kKindBeachInner = 26, kKindBeachVariant = 27, kKindPier = 30;

inline assets::BuildingTable tile_table() {
    TableBuilder builder;
    builder.table = standard_table();
    builder.next_gfx = static_cast<std::uint32_t>(builder.table.sprite_owner.size());
    builder.next_record = builder.table.types.back().record + 1;
    const auto family = [&builder](std::uint32_t first, std::int32_t kind) {
        const auto base = static_cast<std::int32_t>(builder.next_record);
        for (std::uint32_t piece = 0; piece < 4; ++piece) {
            assets::BuildingType type;
            type.id = first + piece;
            type.kind = kind;
            type.cross_base = base;
            builder.add(type);
        }
    };
    family(kRoadStraight, kKindRoad);
    family(kWallStraight, kKindWall);
    family(kShoreStraight, kKindShoreWall);
    assets::BuildingType bridge;
    bridge.id = kBridgePiece;
    bridge.kind = kKindBridge;
    bridge.cross_base = static_cast<std::int32_t>(builder.next_record);
    builder.add(bridge);
    builder.add(kRiverPiece, 1, 1, kKindRiver);
    builder.add(kGatePiece, 3, 1, kKindGate);
    builder.add(kPierPiece, 1, 1, kKindPier);
    builder.add(kPierPiece2, 1, 1, kKindPier);
    builder.add(kBeachPiece, 1, 1, kKindBeach);
    builder.add(kBeachCornerPiece, 1, 1, kKindBeachCorner);
    builder.add(kTowerPiece, 1, 1, kKindTower);
    assets::BuildingType wharf;
    wharf.id = kWharf;
    wharf.size_x = 2;
    wharf.size_y = 2;
    wharf.kind = kKindBuilding;
    wharf.production_kind = 6;
    wharf.beach_flag = true;
    builder.add(wharf);
    builder.add(kHeadquarters, 2, 2, 35, kProdKontor);
    builder.add(kRockPiece, 1, 1, 15);
    builder.add(kBeachMouthPiece, 1, 1, kKindBeachMouth);
    builder.add(kBeachInnerPiece, 1, 1, kKindBeachInner);
    builder.add(kBeachVariantPiece, 1, 1, kKindBeachVariant);
    return builder.table;
}

}  // namespace tavro::sim::fixture
