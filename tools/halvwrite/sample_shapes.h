#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "assets/island_shape_ids.h"

namespace halvwrite {

// The kinds of the pieces that islands of their own shape are made of, in the
// sample installation: each drawn with copies of the sample sheet's sprites
// (the waves also lighter and darker, so that the water's depth shows), one
// run of its own per kind so that the map tells the kinds apart.

// Which of the sample's sprites a kind's run copies.
enum class ShapeLook : std::uint8_t {
    beach,          // the coast halves, a sprite per quarter turn
    outer_corner,   // land in one corner, per quarter turn
    inner_corner,   // water in one corner, per quarter turn
    water,          // the eight frames of the waves
    shallow_water,  // the waves lighter
    deep_water,     // the waves darker
    still_water,    // the waves' first frame on every tile
    rock,           // stony ground on every tile
    earth,          // earth on every tile
    sand,           // sand
    grass,          // one of the grass tiles
    tree,           // a tree on grass
};

struct ShapeKind {
    std::uint32_t id = 0;
    std::string_view kind;  // the HAUS kind
    std::uint32_t size = 1;
    ShapeLook look = ShapeLook::grass;
    std::uint32_t variant = 0;  // which grass, sand or tree
    std::int32_t ore = -1;      // an ore mountain's Erzbergnr, -1 for none
    std::uint32_t gfx = 0;      // its first sprite

    // Coast pieces have a sprite per quarter turn (Rotate 1).
    constexpr bool turns() const {
        return look == ShapeLook::beach || look == ShapeLook::outer_corner || look == ShapeLook::inner_corner;
    }
    // The waves' frames (AnimAnz), 0 for a still kind.
    constexpr std::uint32_t frames() const {
        return look == ShapeLook::water || look == ShapeLook::shallow_water || look == ShapeLook::deep_water
                   ? 8
                   : 0;
    }
    // A sprite per quarter turn, per frame of the waves, or per tile.
    constexpr std::uint32_t sprites() const { return turns() ? 4 : frames() != 0 ? frames() : size * size; }
};

namespace shape_kinds_detail {

namespace ids = tavro::assets::id::island_shape;

// Beaches and corners 16, water and surf 14, volcano and mountains 4, slopes
// 10, rivers 4, dry ground 20, meadows 31 (one more has a record of its own),
// trees 20.
inline constexpr std::size_t kCount = 119;
// The meadow the sample's object table holds already: the game needs it by id.
inline constexpr std::uint32_t kNeededMeadow = 22722;

struct Builder {
    std::array<ShapeKind, kCount> kinds{};
    std::size_t count = 0;
    std::uint32_t next_gfx = 0;

    constexpr bool has(std::uint32_t id) const {
        for (std::size_t i = 0; i < count; ++i) {
            if (kinds[i].id == id) return true;
        }
        return false;
    }
    constexpr void add(std::uint32_t id, std::string_view kind, std::uint32_t size, ShapeLook look,
                       std::uint32_t variant = 0, std::int32_t ore = -1) {
        if (id == 0 || id == kNeededMeadow || has(id)) return;
        kinds[count] = ShapeKind{id, kind, size, look, variant, ore, next_gfx};
        next_gfx += kinds[count].sprites();
        ++count;
    }
};

constexpr Builder build(std::uint32_t first_gfx) {
    Builder b;
    b.next_gfx = first_gfx;
    for (const std::uint32_t id : ids::kBeach) b.add(id, "STRAND", 1, ShapeLook::beach);
    for (const std::uint32_t id : ids::kOuterCorner) b.add(id, "STRANDECKA", 1, ShapeLook::outer_corner);
    for (const std::uint32_t id : ids::kInnerCorner) b.add(id, "STRANDECKI", 1, ShapeLook::inner_corner);
    b.add(ids::kBeachMouth, "STRANDMUND", 1, ShapeLook::beach);
    b.add(ids::kShallowWater, "MEER", 1, ShapeLook::shallow_water);
    b.add(ids::kMiddleWater, "MEER", 1, ShapeLook::water);
    b.add(ids::kMiddleWaterEdge, "MEER", 1, ShapeLook::water);
    b.add(ids::kDeepWater, "MEER", 1, ShapeLook::deep_water);
    b.add(ids::kDeepWaterEdge, "MEER", 1, ShapeLook::deep_water);
    for (const std::uint32_t id : ids::kSurf) b.add(id, "BRANDUNG", 1, ShapeLook::shallow_water);
    for (const std::uint32_t id : ids::kSurfCorner) b.add(id, "BRANDECK", 1, ShapeLook::shallow_water);
    for (const std::uint32_t id : ids::kSurfBay) b.add(id, "BRANDECK", 1, ShapeLook::shallow_water);
    b.add(ids::kSurfMouth, "MUENDUNG", 1, ShapeLook::shallow_water);
    b.add(ids::kVolcano, "GEBAEUDE", 4, ShapeLook::earth);
    for (const std::uint32_t id : ids::kBigMountain) b.add(id, "FELS", 4, ShapeLook::rock, 0, 0);
    for (const std::uint32_t id : ids::kSmallMountain) b.add(id, "FELS", 3, ShapeLook::rock, 0, 1);
    std::uint32_t variant = 0;
    for (const std::uint32_t id : ids::kSlope) b.add(id, "HANG", 1, ShapeLook::sand, variant++);
    b.add(ids::kSlopeCorner, "HANGECK", 1, ShapeLook::sand);
    b.add(ids::kRiverSource, "HANGQUELL", 1, ShapeLook::still_water);
    for (const std::uint32_t id : ids::kRiver) b.add(id, "FLUSS", 1, ShapeLook::still_water);
    for (const std::uint32_t id : ids::kRiverBend) b.add(id, "FLUSSECK", 2, ShapeLook::still_water);
    const ids::DryGround* dry[] = {&ids::kDryNorth, &ids::kDrySouth};
    for (const ids::DryGround* set : dry) {
        for (const ids::WeightedId& e : set->main) b.add(e.id, "BODEN", 1, ShapeLook::sand, variant++);
        for (const ids::WeightedId& e : set->rare) b.add(e.id, "BODEN", 1, ShapeLook::sand, variant++);
        for (const ids::WeightedId& e : set->decoration) b.add(e.id, "BODEN", 1, ShapeLook::sand, variant++);
    }
    variant = 0;
    for (const ids::WeightedId& e : ids::kMeadowNorth) b.add(e.id, "BODEN", 1, ShapeLook::grass, variant++);
    for (const ids::WeightedId& e : ids::kMeadowSouth) b.add(e.id, "BODEN", 1, ShapeLook::grass, variant++);
    variant = 0;
    for (const std::uint32_t id : ids::kForestNorth) b.add(id, "WALD", 1, ShapeLook::tree, variant++);
    for (const std::uint32_t id : ids::kForestSouth) b.add(id, "WALD", 1, ShapeLook::tree, variant++);
    return b;
}

}  // namespace shape_kinds_detail

// The kinds, their runs following each other from `kShapeSpritesFirst`, past
// the sample's own sprites.
inline constexpr std::uint32_t kShapeSpritesFirst = 205;
inline constexpr shape_kinds_detail::Builder kShapeBuild = shape_kinds_detail::build(kShapeSpritesFirst);
static_assert(kShapeBuild.count == shape_kinds_detail::kCount, "every kind of the island shapes has a run");
inline constexpr std::array<ShapeKind, shape_kinds_detail::kCount> kShapeKinds = kShapeBuild.kinds;
inline constexpr std::uint32_t kShapeSprites = kShapeBuild.next_gfx - kShapeSpritesFirst;

// The kind of that id, or null.
constexpr const ShapeKind* shape_kind(std::uint32_t id) {
    for (const ShapeKind& kind : kShapeKinds) {
        if (kind.id == id) return &kind;
    }
    return nullptr;
}

}  // namespace halvwrite
