#include "halvkit/core/zlib_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "tests/alloc/allocation_counter.h"

namespace hc = halvkit::core;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text_like(std::size_t size) {
    std::mt19937 rng(1);
    Bytes data(size);
    for (auto& b : data) b = static_cast<std::uint8_t>('a' + rng() % 8);
    return data;
}

Bytes noise(std::size_t size) {
    std::mt19937 rng(7);
    Bytes data(size);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    return data;
}

Bytes packed(const Bytes& data) {
    auto r = hc::zlib_deflate(data, 6);
    EXPECT_TRUE(r.ok());
    return r.ok() ? std::move(r).value() : Bytes{};
}

}  // namespace

// A claimed size is only believed as far as the input can reach: memory
// follows what the stream really produces, never the claim.
TEST(ZlibStreamMemory, ImpossibleSizesAreRefusedBeforeAnyLargeAllocation) {
    const Bytes ten(10, 0);
    const Bytes small = packed(text_like(100));
    const Bytes incompressible = noise(64 << 10);
    const Bytes big = packed(incompressible);
    // 1032 bytes of output per input byte and 64 more is the most deflate reaches.
    const std::size_t reachable_claim = std::size_t{60} << 20;
    ASSERT_LE(reachable_claim, big.size() * 1032 + 64);

    struct Case {
        const char* label;
        std::function<hc::Result<Bytes>()> inflate;
        std::size_t largest_allowed;
    };
    const Case cases[] = {
        // 10 × 1032 + 64 = 10384 is the most ten bytes can unpack to.
        {"ten bytes claiming 10400", [&] { return hc::raw_inflate(ten, 10400); }, 1023},
        {"a short stream claiming 2^40", [&] { return hc::zlib_inflate(small, std::size_t{1} << 40); }, 1023},
        {"a short stream claiming SIZE_MAX", [&] { return hc::zlib_inflate(small, SIZE_MAX); }, 1023},
        {"a reachable claim the stream falls short of",
         [&] { return hc::zlib_inflate(big, reachable_claim); }, std::size_t{1} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bool refused = false;
        const auto stats = tavro_test::count_allocations([&] { refused = !c.inflate().ok(); });
        EXPECT_TRUE(refused);
        EXPECT_LE(stats.largest, c.largest_allowed);
    }
    // The count does see the kit's allocations: the true size is allocated.
    const auto stats = tavro_test::count_allocations(
        [&] { EXPECT_TRUE(hc::zlib_inflate(big, incompressible.size()).ok()); });
    EXPECT_GE(stats.largest, incompressible.size());
}
