#include "halvkit/core/zlib_stream.h"
#include "tests/support/raw_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace hc = halvkit::core;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Text-like data that compresses, but not to nothing.
Bytes sample_data(std::size_t size, unsigned seed = 1) {
    std::mt19937 rng(seed);
    Bytes data(size);
    for (auto& b : data) b = static_cast<std::uint8_t>('a' + rng() % 8);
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
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(r.error().message, message);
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
        ASSERT_TRUE(asked.ok());
        ASSERT_TRUE(used.ok());
        EXPECT_EQ(asked.value(), used.value());
        auto back = hc::zlib_inflate(asked.value(), data.size());
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.value(), data);
    }
    // Level 1 really compresses: nothing is ever only stored.
    EXPECT_LT(hc::zlib_deflate(data, 0).value().size(), data.size() / 2);
}

// Sizes below and above the first 1 MiB buffer, so the output also grows.
TEST(ZlibStream, InflateWantsExactlyTheStatedSize) {
    for (const std::size_t n : {std::size_t{3000}, std::size_t{3 << 20} + 7}) {
        const Bytes data = sample_data(n);
        const Bytes zlib = zlib_stream(data);
        const Bytes raw = tavro_test::raw_deflate(data);
        SCOPED_TRACE(n);
        auto good = hc::zlib_inflate(zlib, n);
        ASSERT_TRUE(good.ok());
        EXPECT_EQ(good.value(), data);
        good = hc::raw_inflate(raw, n);
        ASSERT_TRUE(good.ok());
        EXPECT_EQ(good.value(), data);

        expect_damaged(hc::zlib_inflate(zlib, n - 1));
        expect_damaged(hc::zlib_inflate(zlib, n + 1));
        expect_damaged(hc::raw_inflate(raw, n - 1));
        expect_damaged(hc::raw_inflate(raw, n + 1));
        // Each format is read only as itself.
        expect_damaged(hc::zlib_inflate(raw, n));
        expect_damaged(hc::raw_inflate(zlib, n));
    }
}

TEST(ZlibStream, InflateRefusesDamagedStreams) {
    const Bytes data = sample_data(2000);
    const Bytes zlib = zlib_stream(data);

    Bytes trailing = zlib;
    trailing.push_back(0);
    expect_damaged(hc::zlib_inflate(trailing, data.size()));

    Bytes raw_trailing = tavro_test::raw_deflate(data);
    raw_trailing.push_back(0);
    expect_damaged(hc::raw_inflate(raw_trailing, data.size()));

    const Bytes cut(zlib.begin(), zlib.end() - 1);
    expect_damaged(hc::zlib_inflate(cut, data.size()));

    Bytes bad_checksum = zlib;
    bad_checksum.back() ^= 1;
    expect_damaged(hc::zlib_inflate(bad_checksum, data.size()));

    Bytes bad_header = zlib;
    bad_header[0] = 0x12;
    expect_damaged(hc::zlib_inflate(bad_header, data.size()));

    expect_damaged(hc::zlib_inflate({}, 0));
    expect_damaged(hc::raw_inflate({}, 0));
}

TEST(ZlibStream, EmptyDataIsAnEmptyVector) {
    auto packed = hc::zlib_deflate({}, 6);
    ASSERT_TRUE(packed.ok());
    auto back = hc::zlib_inflate(packed.value(), 0);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back.value().empty());
    back = hc::raw_inflate(tavro_test::raw_deflate({}), 0);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back.value().empty());
    // A stream of data claimed as empty is still too long.
    expect_damaged(hc::zlib_inflate(zlib_stream(sample_data(10)), 0));
}

TEST(ZlibStream, PrefixReturnsWhatTheStreamHoldsUpToTheSize) {
    const Bytes data = sample_data(100000);
    const Bytes zlib = zlib_stream(data);

    auto r = hc::zlib_inflate_prefix(zlib, 1000);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), Bytes(data.begin(), data.begin() + 1000));

    r = hc::zlib_inflate_prefix(zlib, 1 << 20);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), data);

    // Half a stream gives the bytes that half yields.
    const Bytes half(zlib.begin(), zlib.begin() + static_cast<std::ptrdiff_t>(zlib.size() / 2));
    r = hc::zlib_inflate_prefix(half, 1 << 20);
    ASSERT_TRUE(r.ok());
    const Bytes& got = r.value();
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), data.size());
    EXPECT_EQ(got, Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(got.size())));

    r = hc::zlib_inflate_prefix(zlib, 0);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().empty());

    r = hc::zlib_inflate_prefix(zlib, std::size_t{1} << 32);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::invalid);
    EXPECT_EQ(r.error().message, "zlib: too large");
}

TEST(ZlibStream, PrefixRefusesCorruptData) {
    const Bytes data = sample_data(3000);
    Bytes bad_checksum = zlib_stream(data);
    bad_checksum.back() ^= 1;
    // The whole stream fits, so its checksum is checked.
    expect_damaged(hc::zlib_inflate_prefix(bad_checksum, 5000));
    // Stopping before the end never reaches it.
    EXPECT_TRUE(hc::zlib_inflate_prefix(bad_checksum, 100).ok());

    const Bytes garbage = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF};
    expect_damaged(hc::zlib_inflate_prefix(garbage, 100));
    expect_damaged(hc::zlib_inflate_prefix(tavro_test::raw_deflate(data), 100));
}
