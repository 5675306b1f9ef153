#include <cstring>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/checksums.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HALVKIT_CRC32_FOLDING 1
#endif

namespace halvkit::core {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;  // reflected 0x04C11DB7

// The 256-entry table of the reflected polynomial, plus seven derived rows so
// that eight bytes are taken per step.
struct CrcTables {
    std::uint32_t row[8][256];
};

constexpr CrcTables make_crc_tables() {
    CrcTables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? (kPolynomial ^ (c >> 1)) : (c >> 1);
        }
        t.row[0][n] = c;
    }
    for (int r = 1; r < 8; ++r) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            const std::uint32_t prev = t.row[r - 1][n];
            t.row[r][n] = (prev >> 8) ^ t.row[0][prev & 0xFF];
        }
    }
    return t;
}

constexpr CrcTables kCrc = make_crc_tables();

// Both methods work on the register as it stands between bytes: the caller
// applies the initial value and the final exclusive-or.
std::uint32_t table_update(std::uint32_t c, std::span<const std::uint8_t> bytes) {
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        const ByteRecord<8> word(bytes.subspan(at).first<8>());
        const std::uint32_t lo = word.u32(0) ^ c;
        const std::uint32_t hi = word.u32(4);
        c = kCrc.row[7][lo & 0xFF] ^ kCrc.row[6][(lo >> 8) & 0xFF] ^ kCrc.row[5][(lo >> 16) & 0xFF] ^
            kCrc.row[4][lo >> 24] ^ kCrc.row[3][hi & 0xFF] ^ kCrc.row[2][(hi >> 8) & 0xFF] ^
            kCrc.row[1][(hi >> 16) & 0xFF] ^ kCrc.row[0][hi >> 24];
    }
    for (std::size_t at = whole; at < bytes.size(); ++at) {
        c = kCrc.row[0][(c ^ bytes[at]) & 0xFF] ^ (c >> 8);
    }
    return c;
}

#ifdef HALVKIT_CRC32_FOLDING

// x^n mod P in the plain bit order (bit k is the coefficient of x^k).
constexpr std::uint64_t x_power_mod(unsigned n) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x100000000ull) r ^= 0x104C11DB7ull;
    }
    return r;
}

constexpr std::uint64_t reflect32(std::uint64_t v) {
    std::uint64_t r = 0;
    for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1) << (31 - i);
    return r;
}

// A folding multiplier in the reflected order the carry-less product of two
// reflected 64-bit halves needs: x^n mod P reflected and moved up one bit.
// Folding a 128-bit block over d bits takes x^(d+32) for its leading half
// and x^(d-32) for its trailing half.
constexpr long long fold_constant(unsigned n) {
    return static_cast<long long>(reflect32(x_power_mod(n)) << 1);
}

#define HALVKIT_FOLDING_TARGET __attribute__((target("pclmul,sse2")))

HALVKIT_FOLDING_TARGET inline __m128i load_lane(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The lane carried d bits ahead (k holds the two multipliers for d) and
// added to the lane found there.
HALVKIT_FOLDING_TARGET inline __m128i fold(__m128i lane, __m128i k, __m128i next) {
    const __m128i lead = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i trail = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lead, trail), next);
}

// Four 16-byte lanes are folded 64 bytes ahead at a time; at the end they
// fold into one, and the table method reduces its 16 bytes and any tail.
HALVKIT_FOLDING_TARGET std::uint32_t folding_update(std::uint32_t c, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 64) return table_update(c, bytes);
    // The lanes are loaded whole from inside `bytes`: every load below has 16
    // or more bytes left before it.
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    __m128i x0 = _mm_xor_si128(load_lane(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x1 = load_lane(p + 16);
    __m128i x2 = load_lane(p + 32);
    __m128i x3 = load_lane(p + 48);
    p += 64;
    n -= 64;
    const __m128i k512 = _mm_set_epi64x(fold_constant(512 - 32), fold_constant(512 + 32));
    while (n >= 64) {
        x0 = fold(x0, k512, load_lane(p));
        x1 = fold(x1, k512, load_lane(p + 16));
        x2 = fold(x2, k512, load_lane(p + 32));
        x3 = fold(x3, k512, load_lane(p + 48));
        p += 64;
        n -= 64;
    }
    const __m128i k128 = _mm_set_epi64x(fold_constant(128 - 32), fold_constant(128 + 32));
    x1 = fold(x0, k128, x1);
    x2 = fold(x1, k128, x2);
    x3 = fold(x2, k128, x3);
    while (n >= 16) {
        x3 = fold(x3, k128, load_lane(p));
        p += 16;
        n -= 16;
    }
    // The lane is now a 16-byte message whose CRC (from a zero register) is
    // the register for everything before the tail.
    std::uint8_t lane[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lane), x3);
    return table_update(table_update(0, lane), bytes.last(n));
}

bool machine_folds() {
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}

#else

bool machine_folds() {
    return false;
}

std::uint32_t folding_update(std::uint32_t c, std::span<const std::uint8_t> bytes) {
    return table_update(c, bytes);
}

#endif

}  // namespace

namespace detail {

bool crc32_folding_available() {
    static const bool available = machine_folds();
    return available;
}

std::uint32_t crc32_by(Crc32Method method, std::span<const std::uint8_t> bytes) {
    const std::uint32_t c = method == Crc32Method::folding && crc32_folding_available()
                                ? folding_update(0xFFFFFFFFu, bytes)
                                : table_update(0xFFFFFFFFu, bytes);
    return c ^ 0xFFFFFFFFu;
}

}  // namespace detail

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    return detail::crc32_by(
        detail::crc32_folding_available() ? detail::Crc32Method::folding : detail::Crc32Method::table, bytes);
}

}  // namespace halvkit::core
