/*
 * Works out which sea pieces of an island must change so that the water deepens away from land and
 * towards the island map's border. sea_depth clips the rectangle and sizes two maps reaching one
 * cell past it on each side; measure_depths fills them and marks the cells whose depth changes,
 * and choose_pieces turns them into SeaTile entries. The passes must run in that order, because a
 * transition piece depends on the final depth of the four neighbours. All variation comes from
 * hashes, so the same world, rectangle and seed give the same tiles.
 */
#include "editor/sea_depth.h"

#include <algorithm>

#include "assets/building_table.h"
#include "assets/island_shape_ids.h"
#include "halvkit/core/random.h"
#include "sim/world/world.h"

namespace tavro::editor {

namespace {

namespace ids = assets::id::island_shape;

constexpr std::uint64_t kNoiseSalt = 0x17195EA0;

// The depth a sea piece stands for; 0 for any other piece.
std::uint8_t piece_depth(std::uint32_t id) {
    switch (id) {
        case ids::kShallowWater:
            return 1;
        case ids::kMiddleWaterEdge:
        case ids::kMiddleWater:
            return 2;
        case ids::kDeepWaterEdge:
        case ids::kDeepWater:
            return 3;
        default:
            return 0;
    }
}

// 1 shallow below 4, 2 medium for 4 and 5, 3 deep from 6.
std::uint8_t depth_class(std::int64_t t) {
    return t < 4 ? 1 : t <= 5 ? 2 : 3;
}

// x fills the upper half of the key and y the lower, so no two tiles share one. Both must be
// non-negative, as in the clipped loops of choose_pieces: a negative y would set the whole upper
// half to ones.
std::uint64_t tile_hash(std::int64_t x, std::int64_t y, std::uint64_t seed) {
    return halvkit::core::splitmix64(((static_cast<std::uint64_t>(x) << 32) | static_cast<std::uint64_t>(y)) ^
                                     seed);
}

// Smooth noise from 0 to 1023: lattice values four tiles apart, blended
// bilinearly.
std::int64_t depth_noise(std::int64_t gx, std::int64_t gy) {
    // Rounds down below zero too, where plain division would round towards zero: gx = -1 gives cx
    // = -1 and fx = 3, gx = -4 gives cx = -1 and fx = 0. This keeps fx and fy within 0 to 3, as
    // the blend weights need.
    const std::int64_t cx = gx >= 0 ? gx / 4 : -((-gx + 3) / 4);
    const std::int64_t cy = gy >= 0 ? gy / 4 : -((-gy + 3) / 4);
    const std::int64_t fx = gx - 4 * cx;
    const std::int64_t fy = gy - 4 * cy;
    const auto corner = [](std::int64_t a, std::int64_t b) {
        const std::uint64_t state =
            ((static_cast<std::uint64_t>(a) << 32) + static_cast<std::uint64_t>(b)) ^ kNoiseSalt;
        return static_cast<std::int64_t>(halvkit::core::splitmix64(state) & 0x3FF);
    };
    const std::int64_t top = (4 - fx) * corner(cx, cy) + fx * corner(cx + 1, cy);
    const std::int64_t bottom = (4 - fx) * corner(cx, cy + 1) + fx * corner(cx + 1, cy + 1);
    // The four corner weights add up to 16, so the result stays within the corners' range. With fx
    // = 1 and fy = 0 it is (12 * left + 4 * right) / 16.
    return ((4 - fy) * top + fy * bottom) / 16;
}

// The smallest value, -1, is also built into measure_depths as j - 1, the least distance the noise
// can leave; the two must change together.
std::int64_t noise_adjustment(std::int64_t n) {
    if (n <= 416) return -1;
    if (n <= 607) return 0;
    if (n <= 703) return 1;
    return 2;
}

// The island as sea_depth reads it: what piece a cell holds and where land is.
struct SeaView {
    const sim::IslandMap& map;
    const assets::BuildingTable& table;

    bool inside(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < map.width && y < map.height;
    }
    // Does not check the position: callers test inside() first or stay in the clipped rectangle.
    // Null stands for an empty cell or a graphic without a type.
    const assets::BuildingType* piece(std::int64_t x, std::int64_t y) const {
        const sim::MapCell& cell = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        if (cell.graphic == sim::MapCell::kEmpty) return nullptr;
        return sim::type_of_graphic(table, cell.graphic);
    }
    // Cells off the island are never land.
    bool land(std::int64_t x, std::int64_t y) const {
        if (!inside(x, y)) return false;
        const assets::BuildingType* type = piece(x, y);
        return type != nullptr && (type->kind < 19 || type->kind > 22);
    }
    bool land_beside(std::int64_t x, std::int64_t y) const {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                if ((dx != 0 || dy != 0) && land(x + dx, y + dy)) return true;
            }
        }
        return false;
    }
    // The smallest ring distance from `start` up to 6 with land on it; 7 for
    // none. The caller knows that no ring below `start` holds land.
    std::int64_t land_ring(std::int64_t x, std::int64_t y, std::int64_t start) const {
        for (std::int64_t d = start; d <= 6; ++d) {
            // The top and bottom rows include the corners; the loop after this one takes the two
            // side columns without them, so no cell of a ring is tested twice.
            for (std::int64_t k = -d; k <= d; ++k) {
                if (land(x + k, y - d) || land(x + k, y + d)) return d;
            }
            for (std::int64_t k = -d + 1; k < d; ++k) {
                if (land(x - d, y + k) || land(x + d, y + k)) return d;
            }
        }
        return 7;
    }
};

// The grown rectangle's two maps.
struct DepthMaps {
    std::int64_t gx0 = 0, gy0 = 0, stride = 0;
    // Depth 0 means that choose_pieces lays nothing there.
    std::vector<std::uint8_t> depth;
    std::vector<std::uint8_t> marked;
    // For a rectangle from (5, 5) that is 10 wide, gx0 and gy0 are 4 and the stride is 12, so cell
    // (5, 5) has index 1 * 12 + 1 = 13.
    std::size_t at(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>((y - gy0) * stride + (x - gx0));
    }
};

// First pass: the present depth of every cell of the grown rectangle, and the
// wanted one inside the clipped rectangle where the present one is too far off.
void measure_depths(const SeaView& view, std::int64_t ox, std::int64_t oy, std::int64_t x0, std::int64_t y0,
                    std::int64_t x1, std::int64_t y1, DepthMaps& maps) {
    const std::int64_t w = view.map.width;
    const std::int64_t h = view.map.height;
    for (std::int64_t y = y0 - 1; y <= y1 + 1; ++y) {
        // The ring distance of the cell to the left when it is no land: a
        // cell's own is at most one less, so the search starts there.
        std::int64_t left = 0;
        for (std::int64_t x = x0 - 1; x <= x1 + 1; ++x) {
            const std::size_t i = maps.at(x, y);
            const std::int64_t chained = left;
            left = 0;
            if (!view.inside(x, y)) {
                // Counting as deep, the sea off the island makes the border cells join it without
                // a transition on that side.
                maps.depth[i] = 3;
                continue;
            }
            const assets::BuildingType* type = view.piece(x, y);
            if (type != nullptr && piece_depth(type->id) == 0) {
                maps.depth[i] = 0;
                continue;
            }
            // Cells of the added border serve only as neighbours in the second pass. For them it
            // matters just whether land touches them, so 7 here means no more than "not 1" and the
            // costly ring search is spared.
            const bool inner = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            const std::int64_t j = inner ? view.land_ring(x, y, std::max<std::int64_t>(1, chained - 1))
                                         : (view.land_beside(x, y) ? 1 : 7);
            if (inner) left = j;
            // Water touching land keeps its piece, and with depth 0 it looks shallower than any
            // sea cell beside it.
            if (j == 1) {
                maps.depth[i] = 0;
                continue;
            }
            const std::uint8_t present = type == nullptr ? 3 : piece_depth(type->id);
            maps.depth[i] = present;
            if (!inner) continue;
            // A floor for the depth near the island's border: 7 in the outermost row (deep), 5 in
            // the next (medium), 3 in the third, where it no longer asks for more than shallow.
            const std::int64_t b = 7 - 2 * std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
            const std::int64_t t = std::max(b, j + noise_adjustment(depth_noise(ox + x, oy + y)));
            const std::uint8_t wanted = j == 2 ? 1 : depth_class(t);
            // A present depth between lowest and wanted stays, so fitting water is not relaid.
            // With j = 5, noise 650 and no border near, t is 6 and wanted 3, while j - 1 = 4 gives
            // lowest 2: medium and deep stay, shallow becomes deep.
            const std::uint8_t lowest = std::min(depth_class(std::max(b, j - 1)), wanted);
            if (wanted < present || present < lowest) {
                maps.depth[i] = wanted;
                maps.marked[i] = 1;
            }
        }
    }
}

struct Choice {
    std::uint32_t id = 0;
    std::uint8_t rotation = 0;
};

// The transition piece where the deeper water lies on two adjacent sides.
std::optional<std::uint8_t> corner_rotation(bool n, bool e, bool s, bool w) {
    if (n && e && !s && !w) return 0;
    if (e && s && !n && !w) return 1;
    if (s && w && !n && !e) return 2;
    if (w && n && !e && !s) return 3;
    return std::nullopt;
}

// Second pass: the piece for each marked cell and those beside it.
void choose_pieces(const SeaView& view, std::int64_t ox, std::int64_t oy, std::int64_t x0, std::int64_t y0,
                   std::int64_t x1, std::int64_t y1, std::uint64_t seed, const DepthMaps& maps,
                   std::vector<SeaTile>& out) {
    for (std::int64_t y = y0; y <= y1; ++y) {
        for (std::int64_t x = x0; x <= x1; ++x) {
            const std::size_t i = maps.at(x, y);
            const std::uint8_t d = maps.depth[i];
            if (d == 0) continue;
            const std::size_t n = maps.at(x, y - 1), e = maps.at(x + 1, y), s = maps.at(x, y + 1),
                              wi = maps.at(x - 1, y);
            // A cell beside a marked one is chosen anew even if its own depth stays, since its
            // transition may now be wrong.
            if (!maps.marked[i] && !maps.marked[n] && !maps.marked[e] && !maps.marked[s] &&
                !maps.marked[wi]) {
                continue;
            }
            const sim::MapCell& cell =
                view.map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const assets::BuildingType* present = view.piece(x, y);
            const std::uint64_t hash = tile_hash(x, y, seed);
            // Equal depth counts as well as deeper. For d = 2 with depths 3 north, 2 east, 1 south
            // and 0 west, the edge piece gets rotation 0; with three or four such sides the cell
            // gets a full piece.
            const auto at_least = [&](std::size_t k) { return maps.depth[k] >= d; };
            Choice choice;
            if (d == 1) {
                choice = {ids::kShallowWater, 0};
            } else if (const std::optional<std::uint8_t> turn =
                           corner_rotation(at_least(n), at_least(e), at_least(s), at_least(wi))) {
                choice = {d == 3 ? ids::kDeepWaterEdge : ids::kMiddleWaterEdge, *turn};
            } else if (d == 3) {
                choice = {ids::kDeepWater, 0};
            } else if (present != nullptr && present->id == ids::kMiddleWater) {
                // Keeping the present turn lets the comparison below skip the tile; a new random
                // one would relay it for nothing.
                choice = {ids::kMiddleWater, static_cast<std::uint8_t>(cell.rotation & 3)};
            } else {
                choice = {ids::kMiddleWater, static_cast<std::uint8_t>(hash & 3)};
            }
            if (present != nullptr && present->id == choice.id && cell.rotation == choice.rotation) continue;
            const assets::BuildingType* type = view.table.by_id(choice.id);
            if (type == nullptr) continue;
            const std::uint64_t count = type->anim_count == 0 ? 1 : type->anim_count;
            // Deep water takes its phase from world coordinates, so the pattern runs on from one
            // island's map to the next: world tile (10, 4) with 8 phases gets (4 + 30) % 8 = 2.
            // Other pieces use hash bits above the two that give the rotation.
            const std::uint64_t phase = choice.id == ids::kDeepWater
                                            ? static_cast<std::uint64_t>((oy + y) + 3 * (ox + x)) % count
                                            : (hash >> 8) % count;
            out.push_back(SeaTile{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), choice.id,
                                  choice.rotation, static_cast<std::uint8_t>(phase % 16)});
        }
    }
}

}  // namespace

std::vector<SeaTile> sea_depth(const sim::World& world, const assets::BuildingTable& table,
                               std::uint16_t island, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                               std::int64_t y1, std::uint64_t seed) {
    std::vector<SeaTile> out;
    if (island >= world.islands.size()) return out;
    const sim::WorldIsland& owner = world.islands[island];
    const SeaView view{owner.map, table};
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min<std::int64_t>(x1, std::int64_t{owner.map.width} - 1);
    y1 = std::min<std::int64_t>(y1, std::int64_t{owner.map.height} - 1);
    if (x0 > x1 || y0 > y1) return out;
    DepthMaps maps;
    maps.gx0 = x0 - 1;
    maps.gy0 = y0 - 1;
    // The clipped width plus one border cell on either side: x0 = 0 and x1 = 9 give 12.
    maps.stride = x1 - x0 + 3;
    const auto cells = static_cast<std::size_t>(maps.stride * (y1 - y0 + 3));
    maps.depth.assign(cells, 0);
    maps.marked.assign(cells, 0);
    measure_depths(view, owner.x, owner.y, x0, y0, x1, y1, maps);
    choose_pieces(view, owner.x, owner.y, x0, y0, x1, y1, seed, maps, out);
    return out;
}

}  // namespace tavro::editor
