#include "halvkit/core/zlib_stream.h"
#include "tools/halvwrite/zip_writer.h"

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

constexpr hc::InflateReserve kReserves[] = {hc::InflateReserve::as_data_comes, hc::InflateReserve::whole};

// Sizes below and above the first 1 MiB buffer, so the output also grows;
// reserving the whole size at once changes nothing of what is accepted.
TEST(ZlibStream, InflateWantsExactlyTheStatedSize) {
    for (const std::size_t n : {std::size_t{3000}, std::size_t{3 << 20} + 7}) {
        const Bytes data = sample_data(n);
        const Bytes zlib = zlib_stream(data);
        const Bytes raw = halvwrite::raw_deflate(data);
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

        Bytes raw_trailing = halvwrite::raw_deflate(data);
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
    ASSERT_TRUE(packed.ok());
    auto back = hc::zlib_inflate(packed.value(), 0);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back.value().empty());
    back = hc::raw_inflate(halvwrite::raw_deflate({}), 0);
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
    expect_damaged(hc::zlib_inflate_prefix(halvwrite::raw_deflate(data), 100));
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
