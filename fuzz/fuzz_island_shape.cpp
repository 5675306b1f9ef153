// An island of its own shape from a request read off the bytes (sides 16 to
// 31 and the even sides 32 to 62; up to 7 lakes and 15 mountains of each
// size; every other field as it comes, package trees and ground on ids of no
// other use): the island must be whole, and a request seen again in the run
// must give the island it gave the first time.
//
// Making the island is all of an input's time and grows with its area and
// the tries its lakes and mountains make, so an input makes it once: the
// shape tests check that a request gives the same island twice and from
// eight threads, and a repeat here (see generation_repeats.h) checks it after
// other inputs. Fifteen side bytes in sixteen give 16 to 31 tiles, which meet
// every step of the shape but lakes and the large-island outline; the
// sixteenth gives an even side of 32 to 62, where a lake's centre can lie 13
// tiles from water and, with both sides 60 or 62, the outline of
// large islands (a rim and a steeper fall). An island of large sides costs
// five times a small one, and libFuzzer keeps many of them for the coverage
// they bring, so they come on 16 byte values of 256 (32 before), and odd large
// sides not at all: an odd side's last row and column are met from 17 to 31.
// The sides stop at 62 (63 before, 200 before that) since every step of the
// shape meets its coasts, lakes and mountains there; above 7 lakes or 15
// mountains an island of that size only adds tries that fail as those fail.
// The shape maker's steps that run alike for every map of a size or whose
// tests tell nothing of the request (the outline's field, corners, threshold
// and one-island runs, distances, noise, water depths, each tile's mask and
// coast piece, the tiles smoothing must look at, the coast, forest and ground
// records, a river's lookups, the draws below a bound) are untraced, and so
// are this target's own check and digest and its hash: their comparisons
// cost most of an input and told libFuzzer nothing. A feature whose tries keep
// failing reads its free land off a table, which also tells when no box fits
// anywhere: the tries left then only draw. The shape tests make islands of up
// to 300 tiles a side with up to 12 mountains, and pin islands of sides 16 to
// 63 tile for tile.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "assets/island_file.h"
#include "fuzz/generation_repeats.h"
#include "halvkit/core/byte_io.h"
#include "halvkit/core/untraced.h"
#include "sim/generation/shapes/island_shape.h"
#include "tests/sim/generation/shapes/shape_fixture.h"

namespace {

namespace shapes = tavro::sim::shapes;

constexpr std::uint8_t kMostListed = 8;
constexpr std::uint8_t kLakeRange = 8;
constexpr std::uint8_t kMountainRange = 16;
// Building ids that no table of the island shapes uses.
constexpr std::uint32_t kOwnIds = 23000;

void read_list(halvkit::core::ByteReader& in, std::vector<std::uint32_t>& list) {
    const std::uint8_t count = in.u8().value_or(0) % (kMostListed + 1);
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::optional<std::uint16_t> id = in.u16();
        if (!id) return;
        list.push_back(kOwnIds + *id % 500);
    }
}

// Bytes below 240 give a side of 16 to 31 tiles, the rest an even one of 32
// to 62: most inputs make small islands.
std::uint16_t shape_side(std::uint8_t byte) {
    return static_cast<std::uint16_t>(byte < 240 ? 16 + byte % 16 : 32 + 2 * (byte - 240));
}

shapes::ShapeRequest request_of(std::span<const std::uint8_t> bytes) {
    halvkit::core::ByteReader in(bytes);
    shapes::ShapeRequest r;
    r.width = shape_side(in.u8().value_or(0));
    r.height = shape_side(in.u8().value_or(0));
    const std::uint8_t flags = in.u8().value_or(0);
    r.climate = flags & 1;
    r.branched = (flags & 2) != 0;
    r.volcano = (flags >> 2) & 1;
    r.coast = static_cast<shapes::Roughness>(in.u8().value_or(1));
    r.forest = in.u8().value_or(1);
    r.lakes = static_cast<std::uint8_t>(in.u8().value_or(0) % kLakeRange);
    r.lake_mountains = in.u8().value_or(255);
    r.big_mountains = static_cast<std::uint8_t>(in.u8().value_or(0) % kMountainRange);
    r.small_mountains = static_cast<std::uint8_t>(in.u8().value_or(0) % kMountainRange);
    r.size_class = in.u8().value_or(0);
    r.number = in.u8().value_or(0);
    r.land_share = in.u16().value_or(0);
    r.seed = in.u64().value_or(0);
    read_list(in, r.trees);
    read_list(in, r.ground);
    return r;
}

std::uint64_t shape_request_key(tavro_fuzz::GenerationDigest& d, const shapes::ShapeRequest& r) {
    d.add(r.width).add(r.height).add(r.climate).add(r.branched).add(r.volcano);
    d.add(static_cast<std::uint8_t>(r.coast)).add(r.forest).add(r.lakes).add(r.lake_mountains);
    d.add(r.big_mountains)
        .add(r.small_mountains)
        .add(r.size_class)
        .add(r.number)
        .add(r.land_share)
        .add(r.seed);
    for (const std::vector<std::uint32_t>* list : {&r.trees, &r.ground}) {
        d.add(list->size());
        for (const std::uint32_t id : *list) d.add(id);
    }
    return d.finish();
}

// The whole island: its header's values and every tile of every layer. Two
// values a tile, whose copying tells the fuzzer nothing of the shapes.
HALVKIT_UNTRACED std::uint64_t shape_island_digest(tavro_fuzz::GenerationDigest& d,
                                                   const tavro::assets::Island& island) {
    const tavro::assets::IslandHeader& h = island.header;
    d.add_text(h.chunk).add(h.number).add(h.width).add(h.height).add(h.flags).add(h.x).add(h.y);
    d.add(h.template_number).add(h.size_class).add(h.climate).add(h.no_template).add(h.deposits.size());
    d.add(h.player_bits).add(h.state_a).add(h.epoch).add(h.fertility).add(h.drought).add(h.drought_time);
    d.add(h.explored).add(h.drought_start).add(h.craters.size()).add(h.flag2).add(h.raw.size());
    // A layer's values are written straight into the digest's room: no copy
    // of them and no buffer to clear first, both traced a value at a time.
    for (const auto& layer : island.layers) {
        d.add(layer.size());
        std::uint8_t* to = d.room(16 * layer.size());
        for (const tavro::assets::IslandTile& tile : layer) {
            const std::uint64_t place =
                std::uint64_t{tile.id} | std::uint64_t{tile.x} << 16 | std::uint64_t{tile.y} << 32;
            const std::uint64_t bits = tile.bits;
            std::memcpy(to, &place, 8);
            std::memcpy(to + 8, &bits, 8);
            to += 16;
        }
    }
    return d.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tavro_fuzz::GenerationRepeats repeats;
    static tavro_fuzz::GenerationDigest digest;
    const shapes::ShapeRequest request = request_of(std::span<const std::uint8_t>(data, size));
    const tavro::assets::Island island = shapes::make_island(request);
    if (!shapes::fixture::island_fault(request, island).empty()) std::abort();
    const std::uint64_t key = shape_request_key(digest, request);
    if (!repeats.same_as_before(key, shape_island_digest(digest, island))) std::abort();
    return 0;
}
