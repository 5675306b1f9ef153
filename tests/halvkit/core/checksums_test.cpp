/*
 * Checks CRC-32, XXH64 and SHA-256 in two ways: against fixed digests written out here, and
 * against zlib, xxHash and OpenSSL run on the same bytes. Text reaches the functions as byte spans
 * through one helper, and SHA-256 results are compared as lower-case hex so that a mismatch prints
 * readably. Random input comes from generators with constant seeds, so a length or offset that
 * fails once fails again on the next run.
 */
#include "halvkit/core/checksums.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <xxhash.h>
#include <zlib.h>

#include <random>
#include <string>

namespace hc = halvkit::core;

namespace {

// The span borrows the text's storage, so the string has to live until the call that reads it
// returns. A temporary such as a + b does, since it lasts to the end of the full expression.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string hex(std::span<const std::uint8_t> digest) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : digest) {
        // The high half goes first: 0xe3 becomes "e3", the order in which the expected digests are
        // written.
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::vector<std::uint8_t> random_bytes(std::mt19937_64& rng, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // Each byte is the low eight bits of one draw, so n bytes move the generator n steps, and a
    // changed length changes everything drawn after it.
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

}  // namespace

TEST(Crc32, PublishedCheckValues) {
    EXPECT_EQ(hc::crc32({}), 0u);
    EXPECT_EQ(hc::crc32(bytes_of("123456789")), 0xCBF43926u);
    EXPECT_EQ(hc::crc32(bytes_of("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
    EXPECT_EQ(hc::crc32(bytes_of("a")), 0xE8B7BE43u);
}

// Both methods on every length from 0 to 256 (the folding's lane and block
// edges and its table tail), at every alignment within 16 bytes, and on a
// few long inputs, against zlib.
TEST(Crc32, BothMethodsAgreeWithZlib) {
    std::mt19937_64 rng(32);
    const auto data = random_bytes(rng, (1u << 20) + 64);
    const auto zlib_crc = [](std::span<const std::uint8_t> bytes) {
        return static_cast<std::uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    };
    // The table first: a machine that cannot fold skips only the rest.
    for (const auto method : {hc::detail::Crc32Method::table, hc::detail::Crc32Method::folding}) {
        const bool folding = method == hc::detail::Crc32Method::folding;
        SCOPED_TRACE(folding ? "folding" : "table");
        // GTEST_SKIP returns from the whole test body, not just this round of the loop, so folding
        // has to stay last in the list of methods.
        if (folding && !hc::detail::crc32_folding_available()) {
            GTEST_SKIP() << "this processor has no carry-less multiply; the table method was checked";
        }
        for (std::size_t length = 0; length <= 256; ++length) {
            for (std::size_t offset = 0; offset < 16; ++offset) {
                const auto bytes = std::span<const std::uint8_t>(data).subspan(offset, length);
                // ASSERT stops at the first bad pair; one broken method could otherwise print 257
                // * 16 = 4112 failures.
                ASSERT_EQ(hc::detail::crc32_by(method, bytes), zlib_crc(bytes))
                    << "length " << length << ", offset " << offset;
            }
        }
        // With the start at 3, the longest span, data.size() - 3, ends exactly on the buffer's
        // last byte. The subspan would run past the end if the start grew without the length
        // shrinking.
        for (const std::size_t length : {std::size_t{4095}, std::size_t{65536 + 17}, data.size() - 3}) {
            const auto bytes = std::span<const std::uint8_t>(data).subspan(3, length);
            EXPECT_EQ(hc::detail::crc32_by(method, bytes), zlib_crc(bytes)) << "length " << length;
        }
        EXPECT_EQ(hc::detail::crc32_by(method, bytes_of("123456789")), 0xCBF43926u);
    }
}

TEST(Xxh64, PublishedValues) {
    EXPECT_EQ(hc::xxh64({}, 0), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(hc::xxh64(bytes_of("a"), 0), 0xD24EC4F1A98C6E5Bull);
    EXPECT_EQ(hc::xxh64(bytes_of("abc"), 0), 0x44BC2CF5AD770999ull);
}

// Lengths round every stripe and lane boundary, and starts off the word, so
// that each part of the input's walk meets the reference.
TEST(Xxh64, MatchesTheReferenceAtEveryLengthAndOffset) {
    std::mt19937_64 rng(37);
    const std::vector<std::uint8_t> data = random_bytes(rng, 4096 + 64);
    for (std::size_t length = 0; length <= 160; ++length) {
        for (std::size_t offset = 0; offset < 8; ++offset) {
            const auto bytes = std::span<const std::uint8_t>(data).subspan(offset, length);
            // The seed is 7 because the fixed values above use only seed 0, which would not show a
            // seed that is ignored.
            ASSERT_EQ(hc::xxh64(bytes, 7), XXH64(bytes.data(), bytes.size(), 7))
                << "length " << length << ", offset " << offset;
        }
    }
    const auto block = std::span<const std::uint8_t>(data).subspan(3, 4096);
    EXPECT_EQ(hc::xxh64(block, 0), XXH64(block.data(), block.size(), 0));
}

TEST(Xxh64, ChainingDiffersFromConcatenation) {
    const std::string a = "first piece of the map";
    const std::string b = "second piece";
    // The first hash is the seed of the second, so the result depends on where the text is cut.
    // Whoever compares chained hashes must feed the same pieces in the same order.
    const std::uint64_t chained = hc::xxh64(bytes_of(b), hc::xxh64(bytes_of(a), 0));
    EXPECT_NE(chained, hc::xxh64(bytes_of(a + b), 0));
    EXPECT_EQ(chained, XXH64(b.data(), b.size(), XXH64(a.data(), a.size(), 0)));
}

TEST(Sha256, PublishedVectors) {
    struct Case {
        // Owned rather than a pointer, since the input of a million letters is built at run time.
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // The length names the case; the text itself would put a million letters into a failure
        // message.
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(hex(hc::sha256(bytes_of(c.input))), c.digest);
    }
}

// Lengths around the padding boundaries (55, 56, 63, 64 and their
// neighbours in the next block) and random inputs against the reference
// libraries.
TEST(Checksums, AgreeWithReferenceLibraries) {
    std::mt19937_64 rng(20261216);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    // 511, 512 and 513 straddle a multiple of SHA-256's 64-byte block, 8 * 64 = 512.
    for (std::size_t n : {511u, 512u, 513u, 4095u, 65536u, 100003u}) lengths.push_back(n);
    for (const std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const auto data = random_bytes(rng, n);
        const auto seed = rng();
        // For n = 0 the vector's pointer may be null. zlib then returns its starting value 0,
        // which is also the CRC of no bytes.
        EXPECT_EQ(hc::crc32(data), ::crc32(0, data.data(), static_cast<uInt>(data.size())));
        EXPECT_EQ(hc::xxh64(data, seed), XXH64(data.data(), data.size(), seed));
        std::uint8_t expected[SHA256_DIGEST_LENGTH];
        ::SHA256(data.data(), data.size(), expected);
        EXPECT_EQ(hex(hc::sha256(data)), hex(expected));
    }
}
