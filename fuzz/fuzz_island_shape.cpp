// An island of its own shape from a request read off the bytes (sides 16 to
// 63, up to 7 lakes and 15 mountains of each size, every other field as it
// comes, package trees and ground on ids of no other use): the island must be
// whole, and a request seen again in the run must give the island it gave
// the first time.
//
// Making the island is all of an input's time and grows with its area and
// the tries its lakes and mountains make, so an input makes it once: the
// shape tests check that a request gives the same island twice and from
// eight threads, and a repeat here (see generation_repeats.h) checks it after
// other inputs. The sides stop at 63 (79 before, 200 before that) since every
// step of the shape meets its coasts, lakes and mountains there, and the
// rough outline of large islands starts at 60; above 7 lakes or 15 mountains
// an island of that size only adds tries that fail as those fail. The shape
// tests make islands of up to 300 tiles a side with up to 12 mountains.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "assets/island_file.h"
#include "fuzz/generation_repeats.h"
#include "halvkit/core/byte_io.h"
#include "halvkit/core/checksums.h"
#include "sim/generation/shapes/island_shape.h"
#include "tests/sim/generation/shapes/shape_fixture.h"

namespace {

namespace shapes = tavro::sim::shapes;

constexpr std::uint8_t kMostListed = 8;
constexpr std::uint8_t kSideRange = 48;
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

shapes::ShapeRequest request_of(std::span<const std::uint8_t> bytes) {
    halvkit::core::ByteReader in(bytes);
    shapes::ShapeRequest r;
    r.width = static_cast<std::uint16_t>(16 + in.u8().value_or(0) % kSideRange);
    r.height = static_cast<std::uint16_t>(16 + in.u8().value_or(0) % kSideRange);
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

std::vector<std::uint8_t> shape_request_key(const shapes::ShapeRequest& r) {
    using tavro_fuzz::append_key;
    std::vector<std::uint8_t> key;
    append_key(key, r.width);
    append_key(key, r.height);
    append_key(key, r.climate);
    append_key(key, r.branched);
    append_key(key, r.volcano);
    append_key(key, static_cast<std::uint8_t>(r.coast));
    append_key(key, r.forest);
    append_key(key, r.lakes);
    append_key(key, r.lake_mountains);
    append_key(key, r.big_mountains);
    append_key(key, r.small_mountains);
    append_key(key, r.size_class);
    append_key(key, r.number);
    append_key(key, r.land_share);
    append_key(key, r.seed);
    for (const std::vector<std::uint32_t>* list : {&r.trees, &r.ground}) {
        append_key(key, list->size());
        for (const std::uint32_t id : *list) append_key(key, id);
    }
    return key;
}

// The island as far as a repeat compares it: its header and its tiles' hash.
struct ShapeResult {
    tavro::assets::IslandHeader header;
    std::size_t layers = 0;
    std::uint64_t tiles = 0;

    friend bool operator==(const ShapeResult&, const ShapeResult&) = default;
};

ShapeResult shape_result_of(const tavro::assets::Island& island) {
    ShapeResult result{island.header, island.layers.size(), 0};
    if (!island.layers.empty())
        result.tiles = halvkit::core::xxh64(tavro::assets::large_tile_bytes(island.layers[0]), 0);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tavro_fuzz::GenerationRepeats<ShapeResult> repeats(1u << 14);
    const shapes::ShapeRequest request = request_of(std::span<const std::uint8_t>(data, size));
    const tavro::assets::Island island = shapes::make_island(request);
    if (!shapes::fixture::island_fault(request, island).empty()) std::abort();
    if (!repeats.same_as_before(shape_request_key(request), shape_result_of(island))) std::abort();
    return 0;
}
