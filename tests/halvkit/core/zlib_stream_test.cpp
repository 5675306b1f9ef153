#include "halvkit/core/zlib_stream.h"
#include "tests/support/raw_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

namespace hc = halvkit::core;

// Every allocation of this test program goes through these, so a test can
// see the largest single request made while it watches. They sit on malloc
// and free, which the sanitizers still check.
namespace {

thread_local bool g_watching = false;
std::atomic<std::size_t> g_largest{0};

void note(std::size_t n) {
    if (!g_watching) return;
    std::size_t seen = g_largest.load();
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
}

void* allocate(std::size_t n) {
    note(n);
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* allocate_aligned(std::size_t n, std::align_val_t alignment) {
    note(n);
    void* p = nullptr;
    const std::size_t a = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&p, a, n == 0 ? 1 : n) != 0) throw std::bad_alloc();
    return p;
}

// The largest single allocation made while `work` runs.
template <typename Work>
std::size_t largest_allocation(Work&& work) {
    g_largest = 0;
    g_watching = true;
    work();
    g_watching = false;
    return g_largest.load();
}

}  // namespace

void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return allocate_aligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocate_aligned(n, a);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note(n);
    return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    note(n);
    return std::malloc(n == 0 ? 1 : n);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocate_aligned(n, a);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocate_aligned(n, a);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Text-like data that compresses, but not to nothing.
Bytes sample_data(std::size_t size, unsigned seed = 1) {
    std::mt19937 rng(seed);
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

Bytes zlib_stream(const Bytes& data) {
    uLongf length = compressBound(data.size());
    Bytes out(length);
    EXPECT_EQ(compress2(out.data(), &length, data.data(), data.size(), 6), Z_OK);
    out.resize(length);
    return out;
}

void expect_damaged(const hc::Result<Bytes>& r, const char* message = "zlib: damaged stream") {
    ASSERT_EQ(r.index(), 1u);
    EXPECT_EQ(std::get<1>(r).kind, hc::ErrorKind::damaged);
    EXPECT_EQ(std::get<1>(r).message, message);
}

}  // namespace

TEST(ZlibStream, DeflateClampsTheLevelAndRoundTrips) {
    EXPECT_TRUE(hc::has_zlib());
    const Bytes data = sample_data(5000);
    const struct {
        int asked;
        int used;
    } cases[] = {{0, 1}, {-1, 1}, {42, 9}, {9, 9}, {5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        auto asked = hc::zlib_deflate(data, c.asked);
        auto used = hc::zlib_deflate(data, c.used);
        ASSERT_EQ(asked.index(), 0u);
        ASSERT_EQ(used.index(), 0u);
        EXPECT_EQ(std::get<0>(asked), std::get<0>(used));
        auto back = hc::zlib_inflate(std::get<0>(asked), data.size());
        ASSERT_EQ(back.index(), 0u);
        EXPECT_EQ(std::get<0>(back), data);
    }
    // Level 1 really compresses: nothing is ever only stored.
    EXPECT_LT(std::get<0>(hc::zlib_deflate(data, 0)).size(), data.size() / 2);
}

constexpr hc::InflateReserve kReserves[] = {hc::InflateReserve::as_data_comes, hc::InflateReserve::whole};

// Sizes below and above the first 1 MiB buffer, so the output also grows;
// reserving the whole size at once changes nothing of what is accepted.
TEST(ZlibStream, InflateWantsExactlyTheStatedSize) {
    for (const std::size_t n : {std::size_t{3000}, std::size_t{3 << 20} + 7}) {
        const Bytes data = sample_data(n);
        const Bytes zlib = zlib_stream(data);
        const Bytes raw = tavro_test::raw_deflate(data);
        for (const hc::InflateReserve reserve : kReserves) {
            SCOPED_TRACE(testing::Message() << n << (reserve == hc::InflateReserve::whole ? " whole" : ""));
            auto good = hc::zlib_inflate(zlib, n, reserve);
            ASSERT_TRUE(good.ok());
            EXPECT_EQ(good.value(), data);
            good = hc::raw_inflate(raw, n, reserve);
            ASSERT_TRUE(good.ok());
            EXPECT_EQ(good.value(), data);

            expect_damaged(hc::zlib_inflate(zlib, n - 1, reserve));
            expect_damaged(hc::zlib_inflate(zlib, n + 1, reserve));
            expect_damaged(hc::raw_inflate(raw, n - 1, reserve));
            expect_damaged(hc::raw_inflate(raw, n + 1, reserve));
            // Each format is read only as itself.
            expect_damaged(hc::zlib_inflate(raw, n, reserve));
            expect_damaged(hc::raw_inflate(zlib, n, reserve));
        }
    }
}

TEST(ZlibStream, InflateRefusesDamagedStreams) {
    const Bytes data = sample_data(2000);
    const Bytes zlib = zlib_stream(data);
    for (const hc::InflateReserve reserve : kReserves) {
        SCOPED_TRACE(reserve == hc::InflateReserve::whole ? "whole" : "as data comes");
        Bytes trailing = zlib;
        trailing.push_back(0);
        expect_damaged(hc::zlib_inflate(trailing, data.size(), reserve));

        Bytes raw_trailing = tavro_test::raw_deflate(data);
        raw_trailing.push_back(0);
        expect_damaged(hc::raw_inflate(raw_trailing, data.size(), reserve));

        const Bytes cut(zlib.begin(), zlib.end() - 1);
        expect_damaged(hc::zlib_inflate(cut, data.size(), reserve));

        Bytes bad_checksum = zlib;
        bad_checksum.back() ^= 1;
        expect_damaged(hc::zlib_inflate(bad_checksum, data.size(), reserve));

        Bytes bad_header = zlib;
        bad_header[0] = 0x12;
        expect_damaged(hc::zlib_inflate(bad_header, data.size(), reserve));

        expect_damaged(hc::zlib_inflate({}, 0, reserve));
        expect_damaged(hc::raw_inflate({}, 0, reserve));
        // The expansion bound holds for both: nothing is reserved for it.
        expect_damaged(hc::raw_inflate(Bytes(10, 0), 10400, reserve));
    }
}

TEST(ZlibStream, EmptyDataIsAnEmptyVector) {
    auto packed = hc::zlib_deflate({}, 6);
    ASSERT_EQ(packed.index(), 0u);
    auto back = hc::zlib_inflate(std::get<0>(packed), 0);
    ASSERT_EQ(back.index(), 0u);
    EXPECT_TRUE(std::get<0>(back).empty());
    back = hc::raw_inflate(tavro_test::raw_deflate({}), 0);
    ASSERT_EQ(back.index(), 0u);
    EXPECT_TRUE(std::get<0>(back).empty());
    // A stream of data claimed as empty is still too long.
    expect_damaged(hc::zlib_inflate(zlib_stream(sample_data(10)), 0));
}

TEST(ZlibStream, ImpossibleSizesAreRefusedBeforeAnyLargeAllocation) {
    const Bytes ten(10, 0);
    // 10 × 1032 + 64 = 10384 is the most ten bytes can unpack to.
    EXPECT_LT(largest_allocation([&] { expect_damaged(hc::raw_inflate(ten, 10400)); }), 1024u);

    const Bytes small = zlib_stream(sample_data(100));
    for (const std::size_t claim : {std::size_t{1} << 40, SIZE_MAX}) {
        SCOPED_TRACE(claim);
        EXPECT_LT(largest_allocation([&] { expect_damaged(hc::zlib_inflate(small, claim)); }), 1024u);
    }

    // A claim the input could reach but does not: memory follows what the
    // stream really produces, not the claim.
    const Bytes incompressible = noise(64 << 10);
    const Bytes packed = zlib_stream(incompressible);
    const std::size_t claim = std::size_t{60} << 20;
    ASSERT_LE(claim, packed.size() * 1032 + 64);
    EXPECT_LE(largest_allocation([&] { expect_damaged(hc::zlib_inflate(packed, claim)); }),
              std::size_t{1} << 20);
    // The watch does see the kit's allocations: the true size is allocated.
    EXPECT_GE(
        largest_allocation([&] { EXPECT_EQ(hc::zlib_inflate(packed, incompressible.size()).index(), 0u); }),
        incompressible.size());
}

TEST(ZlibStream, PrefixReturnsWhatTheStreamHoldsUpToTheSize) {
    const Bytes data = sample_data(100000);
    const Bytes zlib = zlib_stream(data);

    auto r = hc::zlib_inflate_prefix(zlib, 1000);
    ASSERT_EQ(r.index(), 0u);
    EXPECT_EQ(std::get<0>(r), Bytes(data.begin(), data.begin() + 1000));

    r = hc::zlib_inflate_prefix(zlib, 1 << 20);
    ASSERT_EQ(r.index(), 0u);
    EXPECT_EQ(std::get<0>(r), data);

    // Half a stream gives the bytes that half yields.
    const Bytes half(zlib.begin(), zlib.begin() + static_cast<std::ptrdiff_t>(zlib.size() / 2));
    r = hc::zlib_inflate_prefix(half, 1 << 20);
    ASSERT_EQ(r.index(), 0u);
    const Bytes& got = std::get<0>(r);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), data.size());
    EXPECT_EQ(got, Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(got.size())));

    r = hc::zlib_inflate_prefix(zlib, 0);
    ASSERT_EQ(r.index(), 0u);
    EXPECT_TRUE(std::get<0>(r).empty());

    r = hc::zlib_inflate_prefix(zlib, std::size_t{1} << 32);
    ASSERT_EQ(r.index(), 1u);
    EXPECT_EQ(std::get<1>(r).kind, hc::ErrorKind::invalid);
    EXPECT_EQ(std::get<1>(r).message, "zlib: too large");
}

TEST(ZlibStream, PrefixRefusesCorruptData) {
    const Bytes data = sample_data(3000);
    Bytes bad_checksum = zlib_stream(data);
    bad_checksum.back() ^= 1;
    // The whole stream fits, so its checksum is checked.
    expect_damaged(hc::zlib_inflate_prefix(bad_checksum, 5000));
    // Stopping before the end never reaches it.
    EXPECT_EQ(hc::zlib_inflate_prefix(bad_checksum, 100).index(), 0u);

    const Bytes garbage = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF};
    expect_damaged(hc::zlib_inflate_prefix(garbage, 100));
    expect_damaged(hc::zlib_inflate_prefix(tavro_test::raw_deflate(data), 100));
}

namespace {

// The stream's bytes as segments cut at the given lengths (the rest as a last
// segment), with an empty segment in between to be passed over.
std::vector<std::span<const std::uint8_t>> segments_of(const Bytes& bytes, std::vector<std::size_t> cuts) {
    std::vector<std::span<const std::uint8_t>> segments;
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        segments.push_back(std::span<const std::uint8_t>(bytes).subspan(at, cut));
        segments.push_back({});
        at += cut;
    }
    segments.push_back(std::span<const std::uint8_t>(bytes).subspan(at));
    return segments;
}

// Reads `data.size()` bytes in reads of the given length and says whether
// they came out right.
bool read_all(hc::InflateReader& reader, const Bytes& data, std::size_t read_length) {
    Bytes got;
    Bytes buffer(read_length);
    while (got.size() < data.size()) {
        const std::size_t n = std::min(read_length, data.size() - got.size());
        if (!reader.read(std::span<std::uint8_t>(buffer.data(), n))) return false;
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return got == data;
}

}  // namespace

TEST(InflateReader, ReadsAStreamInAnySegmentsAndReads) {
    const Bytes data = sample_data(300000);
    const Bytes zlib = zlib_stream(data);
    const struct {
        std::vector<std::size_t> cuts;
        std::size_t read_length;
    } cases[] = {
        {{}, data.size()},
        {{}, 1},
        {{1, 1, 1}, 7},
        {{zlib.size() / 3, zlib.size() / 3}, 4097},
        {{zlib.size() - 1}, 65536},
        {{zlib.size() - 4}, 300},  // the checksum in a segment of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cuts.size() << " cuts, reads of " << c.read_length);
        hc::InflateReader reader(segments_of(zlib, c.cuts));
        EXPECT_TRUE(read_all(reader, data, c.read_length));
        EXPECT_TRUE(reader.at_end());
    }
}

TEST(InflateReader, ReportsStreamsThatAreNotExactlyRead) {
    const Bytes data = sample_data(5000);
    const Bytes zlib = zlib_stream(data);

    // More data than is read: not at the end.
    {
        hc::InflateReader reader(segments_of(zlib, {100}));
        EXPECT_TRUE(reader.read({}));
        Bytes part(data.size() - 1);
        EXPECT_TRUE(reader.read(part));
        EXPECT_FALSE(reader.at_end());
    }
    // Less data than is read.
    {
        hc::InflateReader reader(segments_of(zlib, {}));
        Bytes more(data.size() + 1);
        EXPECT_FALSE(reader.read(more));
        EXPECT_FALSE(reader.at_end());
    }
    // A byte behind the stream, in the last segment or in a segment of its own.
    Bytes trailing = zlib;
    trailing.push_back(0);
    for (const std::vector<std::size_t>& cuts : {std::vector<std::size_t>{}, {zlib.size()}}) {
        hc::InflateReader reader(segments_of(trailing, cuts));
        EXPECT_TRUE(read_all(reader, data, 1000));
        EXPECT_FALSE(reader.at_end());
    }
    // Cut off in the checksum, and a damaged checksum: the read that reaches
    // the checksum may already fail, the end never holds.
    const Bytes cut(zlib.begin(), zlib.end() - 1);
    Bytes bad_checksum = zlib;
    bad_checksum.back() ^= 1;
    for (const Bytes* stream : {&cut, static_cast<const Bytes*>(&bad_checksum)}) {
        hc::InflateReader reader(segments_of(*stream, {10}));
        Bytes all(data.size());
        EXPECT_FALSE(reader.read(all) && reader.at_end());
    }
    // Damaged data fails the read, and the reader stays failed.
    {
        Bytes garbage = zlib;
        for (std::size_t i = 2; i < 40; ++i) garbage[i] = 0xFF;
        hc::InflateReader reader(segments_of(garbage, {}));
        Bytes all(data.size());
        EXPECT_FALSE(reader.read(all));
        Bytes one(1);
        EXPECT_FALSE(reader.read(one));
        EXPECT_FALSE(reader.at_end());
    }
    // No input at all.
    {
        hc::InflateReader reader({});
        Bytes one(1);
        EXPECT_FALSE(reader.read(one));
        EXPECT_FALSE(reader.at_end());
    }
}
