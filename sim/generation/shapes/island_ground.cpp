// The last stage of an island of its own shape: forest where a smooth noise
// is high, dry ground and meadows on the open land between.

#include <algorithm>
#include <memory>
#include <utility>

#include "halvkit/core/untraced.h"
#include "sim/generation/shapes/shape_steps.h"

namespace tavro::sim::shapes {

namespace {

namespace ids = assets::id::island_shape;
using ids::WeightedId;

// A tile of open ground and the value of the ground noise there.
struct GroundPair {
    std::int32_t value = 0;
    std::int32_t tile = 0;
};

bool south(std::uint8_t climate) {
    return (climate & 1) != 0;
}

std::uint64_t total_weight(std::span<const WeightedId> list) {
    std::uint64_t total = 0;
    for (const WeightedId& entry : list) total += entry.weight;
    return total;
}

// The entry that `t` (below the list's total) falls on. A walk of a fixed
// table, drawn on every meadow tile: nothing for a fuzzer to trace.
HALVKIT_UNTRACED const WeightedId& weighted(std::span<const WeightedId> list, std::uint32_t t) {
    for (const WeightedId& entry : list) {
        if (t < entry.weight) return entry;
        t -= entry.weight;
    }
    return list.back();
}

std::uint32_t pick(std::span<const std::uint32_t> list, Random& random) {
    return list[random.below(static_cast<std::uint32_t>(std::min<std::size_t>(list.size(), UINT32_MAX)))];
}

// Pairs in tile order put in their one order, higher values first and equal
// values by their tile, by counting their values: equal values keep their
// tile order. The same steps for any values: nothing for a fuzzer to trace.
HALVKIT_UNTRACED void sort_by_value(std::vector<GroundPair>& pairs) {
    if (pairs.empty()) return;
    std::int32_t low = pairs.front().value;
    std::int32_t high = low;
    for (const GroundPair& p : pairs) {
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    // starts[k]: where the pairs of the k-th highest value begin.
    std::vector<std::uint32_t> starts(static_cast<std::size_t>(high - low) + 2, 0);
    for (const GroundPair& p : pairs) ++starts[static_cast<std::size_t>(high - p.value) + 1];
    for (std::size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
    std::vector<GroundPair> sorted(pairs.size());
    for (const GroundPair& p : pairs) sorted[starts[static_cast<std::size_t>(high - p.value)]++] = p;
    pairs = std::move(sorted);
}

// The ground noise at every open tile: alike for every map of a size,
// nothing for a fuzzer to trace.
HALVKIT_UNTRACED std::vector<GroundPair> sorted_pairs(const Ground& ground, std::int32_t width,
                                                      std::int32_t height, Random& random) {
    const GroundSpacing spacing = ground_spacing(width, height);
    const Noise coarse = Noise::make(random, spacing.cell, width, height);
    const Noise fine = Noise::make(random, spacing.fine, width, height);
    std::vector<GroundPair> pairs;
    pairs.reserve(ground.tiles.size());
    for (const std::int32_t tile : ground.tiles) {
        const std::int32_t x = tile % width;
        const std::int32_t y = tile / width;
        pairs.push_back(GroundPair{(2 * coarse.sample(x, y) + fine.sample(x, y)) / 3, tile});
    }
    sort_by_value(pairs);
    return pairs;
}

}  // namespace

GroundSpacing ground_spacing(std::int32_t width, std::int32_t height) {
    const std::int32_t m = std::min(width, height);
    const std::int32_t cell = m > 19 ? std::min(m / 5, 24) : 4;
    return GroundSpacing{cell, std::max(cell / 3, 2)};
}

// A tree or open ground on every free land tile, by the noise there: the
// same steps for every map of a size, nothing for a fuzzer to trace. The open
// tiles are listed in a buffer of their own and copied at once.
HALVKIT_UNTRACED Ground plant_forest(const ShapeRequest& request, const LandMap& map,
                                     const TilePlacer& placer, Random& random) {
    const GroundSpacing spacing = ground_spacing(map.width, map.height);
    const Noise coarse = Noise::make(random, spacing.cell, map.width, map.height);
    const Noise fine = Noise::make(random, spacing.fine, map.width, map.height);
    // A forest value past much (a byte filled by hand) counts as much.
    const std::int32_t shift = request.forest == 0 ? 130 : request.forest == 1 ? 0 : -130;
    const std::int32_t threshold = (south(request.climate) ? 580 : 470) + shift;
    const std::span<const std::uint32_t> trees =
        request.trees.empty()
            ? std::span<const std::uint32_t>(south(request.climate) ? ids::kForestSouth : ids::kForestNorth)
            : std::span<const std::uint32_t>(request.trees);
    Ground ground;
    ground.ids.assign(map.cells.size(), 0);
    ground.open.assign(map.cells.size(), 0);
    const std::unique_ptr<std::int32_t[]> open(new std::int32_t[map.cells.size()]);
    std::size_t count = 0;
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            const std::size_t i = map.at(x, y);
            if (map.cells[i] == 0 || placer.done[i] != 0) continue;
            const std::int32_t v = (2 * coarse.sample(x, y) + fine.sample(x, y)) / 3;
            if (v < threshold) {
                open[count++] = static_cast<std::int32_t>(i);
                ground.open[i] = 1;
            } else {
                ground.ids[i] = pick(trees, random);
            }
        }
    }
    ground.tiles.assign(open.get(), open.get() + count);
    return ground;
}

std::vector<std::uint32_t> ids_by_position(std::span<const WeightedId> list, std::uint32_t count) {
    std::vector<std::uint32_t> out;
    if (list.empty()) return out;
    out.reserve(count);
    const std::uint64_t total = total_weight(list);
    std::uint64_t sum = 0;
    std::size_t k = list.size() - 1;
    for (std::uint64_t i = 0; i < count; ++i) {
        while (k > 0) {
            const std::uint64_t share = std::uint64_t{list[k].weight} * count;
            if (list[k].weight != 0 && i * total < sum + share) break;
            sum += share;
            --k;
        }
        out.push_back(list[k].id);
    }
    return out;
}

void lay_ground(std::span<const std::uint32_t> ids, Ground& ground, std::int32_t width, std::int32_t height,
                std::uint8_t climate, Random& random) {
    if (!ids.empty()) {
        for (const std::int32_t tile : ground.tiles)
            ground.ids[static_cast<std::size_t>(tile)] = pick(ids, random);
        return;
    }
    std::vector<GroundPair> pairs = sorted_pairs(ground, width, height, random);
    const ids::DryGround& set = south(climate) ? ids::kDrySouth : ids::kDryNorth;
    const std::uint64_t n = pairs.size();
    const std::uint64_t dry = std::uint64_t{set.dry_share} * n / 1000;
    if (std::uint64_t{set.dry_share} * n >= 1000) {
        // The dry tiles' new values, then the dry pairs again in tile order
        // (the open tiles' order) for the count.
        std::vector<std::int32_t> shaken(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                         -1);
        for (std::uint64_t i = 0; i < dry; ++i) {
            pairs[i].value += static_cast<std::int32_t>(random.below(129)) - 64;
            shaken[static_cast<std::size_t>(pairs[i].tile)] = static_cast<std::int32_t>(i);
        }
        std::vector<GroundPair> dry_pairs;
        dry_pairs.reserve(dry);
        for (const std::int32_t tile : ground.tiles) {
            const std::int32_t i = shaken[static_cast<std::size_t>(tile)];
            if (i >= 0) dry_pairs.push_back(pairs[static_cast<std::size_t>(i)]);
        }
        sort_by_value(dry_pairs);
        std::copy(dry_pairs.begin(), dry_pairs.end(), pairs.begin());
    }
    const std::uint64_t rare = total_weight(set.rare) != 0 ? std::uint64_t{set.rare_share} * dry / 1000 : 0;
    const std::vector<std::uint32_t> rare_ids = ids_by_position(set.rare, static_cast<std::uint32_t>(rare));
    for (std::uint64_t i = 0; i < rare; ++i) {
        const bool instead = random.below(3) == 0;
        ground.ids[static_cast<std::size_t>(pairs[i].tile)] = instead ? ids::kRareInstead : rare_ids[i];
    }
    const std::vector<std::uint32_t> main_ids =
        ids_by_position(set.main, static_cast<std::uint32_t>(dry - rare));
    const auto decoration_total = static_cast<std::uint32_t>(total_weight(set.decoration));
    for (std::uint64_t j = 0; j < dry - rare; ++j) {
        std::uint32_t id = main_ids[j];
        if (random.below(1000) < set.decoration_share) {
            const WeightedId& decoration = weighted(set.decoration, random.below(decoration_total));
            if (decoration.id != 0) id = decoration.id;
        }
        ground.ids[static_cast<std::size_t>(pairs[rare + j].tile)] = id;
    }
    const std::span<const WeightedId> meadows = south(climate)
                                                    ? std::span<const WeightedId>(ids::kMeadowSouth)
                                                    : std::span<const WeightedId>(ids::kMeadowNorth);
    const auto meadow_total = static_cast<std::uint32_t>(total_weight(meadows));
    for (std::uint64_t i = dry; i < n; ++i) {
        ground.ids[static_cast<std::size_t>(pairs[i].tile)] =
            weighted(meadows, random.below(meadow_total)).id;
    }
}

// A record on every free land tile, the same steps for every map of a size:
// nothing for a fuzzer to trace. The records are made in a buffer of their
// own and join the layer at once.
HALVKIT_UNTRACED void place_ground(const Ground& ground, TilePlacer& placer, Random& random) {
    const std::unique_ptr<assets::IslandTile[]> laid(new assets::IslandTile[ground.ids.size()]);
    std::size_t count = 0;
    for (std::int32_t y = 0; y < placer.height; ++y) {
        for (std::int32_t x = 0; x < placer.width; ++x) {
            const std::size_t i = placer.at(x, y);
            const std::uint32_t id = ground.ids[i];
            if (id == 0) continue;
            const auto rotation = static_cast<std::uint8_t>(ground.open[i] != 0 ? random.next() & 3 : 0);
            laid[count++] = placer.record(random, id, x, y, rotation, 0);
        }
    }
    placer.add_all(laid.get(), count);
}

}  // namespace tavro::sim::shapes
