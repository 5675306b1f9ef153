// An island of its own shape from a request read off the bytes (sides 16 to
// 79, every other field as it comes, package trees and ground on ids of no
// other use): the island must be whole and the same on a second call.
//
// Making the island is nearly all of an input's time and grows with its
// area; the sides stop at 79 (200 before, at 17 inputs a second) since every
// step of the shape already meets its coasts, lakes and mountains there, and
// the shape tests make islands of up to 300 tiles a side.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "halvkit/core/byte_io.h"
#include "sim/generation/shapes/island_shape.h"
#include "tests/sim/generation/shapes/shape_fixture.h"

namespace {

namespace shapes = tavro::sim::shapes;

constexpr std::uint8_t kMostListed = 8;
constexpr std::uint8_t kSideRange = 64;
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
    r.lakes = in.u8().value_or(0);
    r.lake_mountains = in.u8().value_or(255);
    r.big_mountains = in.u8().value_or(0);
    r.small_mountains = in.u8().value_or(0);
    r.size_class = in.u8().value_or(0);
    r.number = in.u8().value_or(0);
    r.land_share = in.u16().value_or(0);
    r.seed = in.u64().value_or(0);
    read_list(in, r.trees);
    read_list(in, r.ground);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const shapes::ShapeRequest request = request_of(std::span<const std::uint8_t>(data, size));
    const tavro::assets::Island island = shapes::make_island(request);
    if (!shapes::fixture::island_fault(request, island).empty()) std::abort();
    if (!(shapes::make_island(request) == island)) std::abort();
    return 0;
}
