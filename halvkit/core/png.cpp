#include "halvkit/core/png.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/files.h"
#include "halvkit/core/zlib_stream.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define HALVKIT_PNG_SSE2 1
#endif

namespace halvkit::core {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

constexpr std::uint32_t chunk_type(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}
constexpr std::uint32_t kIHDR = chunk_type("IHDR");
constexpr std::uint32_t kIDAT = chunk_type("IDAT");
constexpr std::uint32_t kIEND = chunk_type("IEND");
constexpr std::uint32_t kPLTE = chunk_type("PLTE");
constexpr std::uint32_t kTRNS = chunk_type("tRNS");

// Rows are unpacked in batches of about this many bytes (at least one row):
// large enough that zlib runs its fast loop, small enough to stay in cache.
constexpr std::size_t kBatch = 65536;

// A chunk's data may be at most 2^31 - 1 bytes long.
constexpr std::uint64_t kMaxChunkData = 0x7FFFFFFF;

struct Chunk {
    std::uint32_t type = 0;
    std::span<const std::uint8_t> data;
};

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t depth = 0;
    std::uint8_t colour_type = 0;
    std::uint8_t interlace = 0;
    unsigned channels = 0;
};

Error damaged(std::string_view text) {
    return Error{ErrorKind::damaged, "PNG: " + std::string(text)};
}

// A 16-bit sample of an unfiltered row; rows are the decoder's own buffers,
// sized before they are filled.
std::uint16_t sample16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

void put_u32_le(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

void put_u32_be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

bool has_signature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kSignature.size() &&
           std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

// Channels of a colour type at a bit depth, 0 when the pair is not in the
// standard.
unsigned channels_of(std::uint8_t colour_type, std::uint8_t depth) {
    const bool eight_or_16 = depth == 8 || depth == 16;
    switch (colour_type) {
        case 0:
            return (depth == 1 || depth == 2 || depth == 4 || eight_or_16) ? 1 : 0;
        case 2:
            return eight_or_16 ? 3 : 0;
        case 3:
            return (depth == 1 || depth == 2 || depth == 4 || depth == 8) ? 1 : 0;
        case 4:
            return eight_or_16 ? 2 : 0;
        case 6:
            return eight_or_16 ? 4 : 0;
        default:
            return 0;
    }
}

Result<Header> header(std::span<const Chunk> chunks) {
    if (chunks.empty() || chunks[0].type != kIHDR || chunks[0].data.size() != 13) {
        return damaged("the file does not start with IHDR");
    }
    const ByteRecord<13> d(chunks[0].data.first<13>());
    Header h;
    h.width = d.u32_be(0);
    h.height = d.u32_be(4);
    h.depth = d.u8(8);
    h.colour_type = d.u8(9);
    h.interlace = d.u8(12);
    h.channels = channels_of(h.colour_type, h.depth);
    if (h.channels == 0 || d.u8(10) != 0 || d.u8(11) != 0 || h.interlace > 1) {
        return damaged("unknown colour type, bit depth, compression or filter method");
    }
    if (h.width == 0 || h.height == 0) {
        return damaged("the image is empty");
    }
    if (h.width > kPngMaxSide || h.height > kPngMaxSide ||
        static_cast<std::uint64_t>(h.width) * h.height > kPngMaxPixels) {
        return Error{ErrorKind::limit, "PNG: " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                                           " pixels, at most 16384 a side and 64 megapixels"};
    }
    return h;
}

// Row filters, undone from the unpacked row `src` into `dst` with `up` the
// unfiltered row above (zeros above the first). `unit` is the filter unit in
// bytes. Sub, average and Paeth depend on the pixel just made, so they run
// pixel by pixel; for units of 3 to 8 bytes one pixel's bytes go together
// through SSE2 (which every x86-64 processor has).

// The scalar forms, for units of one and two bytes and machines without SSE2.
void sub_scalar(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, std::size_t unit) {
    std::memcpy(dst, src, std::min(unit, n));
    for (std::size_t i = unit; i < n; ++i) dst[i] = static_cast<std::uint8_t>(src[i] + dst[i - unit]);
}

void average_scalar(const std::uint8_t* src, const std::uint8_t* up, std::uint8_t* dst, std::size_t n,
                    std::size_t unit) {
    for (std::size_t i = 0; i < unit && i < n; ++i) dst[i] = static_cast<std::uint8_t>(src[i] + (up[i] >> 1));
    for (std::size_t i = unit; i < n; ++i) {
        dst[i] = static_cast<std::uint8_t>(src[i] + ((dst[i - unit] + up[i]) >> 1));
    }
}

// The predictor p = a + b - c and its distances to a, b and c, chosen
// without branches: which one wins is as good as random on real images.
inline int paeth_predict(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int b_or_c = pb <= pc ? b : c;
    return (pa <= pb && pa <= pc) ? a : b_or_c;
}

void paeth_scalar(const std::uint8_t* src, const std::uint8_t* up, std::uint8_t* dst, std::size_t n,
                  std::size_t unit) {
    for (std::size_t i = 0; i < unit && i < n; ++i) dst[i] = static_cast<std::uint8_t>(src[i] + up[i]);
    for (std::size_t i = unit; i < n; ++i) {
        dst[i] = static_cast<std::uint8_t>(src[i] + paeth_predict(dst[i - unit], up[i], up[i - unit]));
    }
}

#ifdef HALVKIT_PNG_SSE2

// One pixel of U bytes in the low bytes of a register.
template <std::size_t U>
__m128i load_pixel(const std::uint8_t* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, U);
    return _mm_cvtsi64_si128(static_cast<long long>(v));
}

template <std::size_t U>
void store_pixel(std::uint8_t* p, __m128i x) {
    const auto v = static_cast<std::uint64_t>(_mm_cvtsi128_si64(x));
    std::memcpy(p, &v, U);
}

template <std::size_t U>
void sub_pixels(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i + U <= n; i += U) {
        a = _mm_add_epi8(load_pixel<U>(src + i), a);
        store_pixel<U>(dst + i, a);
    }
}

template <std::size_t U>
void average_pixels(const std::uint8_t* src, const std::uint8_t* up, std::uint8_t* dst, std::size_t n) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i + U <= n; i += U) {
        const __m128i b = load_pixel<U>(up + i);
        // The rounding-up average less the bit it rounded by.
        const __m128i floor = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(load_pixel<U>(src + i), floor);
        store_pixel<U>(dst + i, a);
    }
}

// Paeth in 16-bit lanes, where a + b - 2c cannot overflow.
template <std::size_t U>
void paeth_pixels(const std::uint8_t* src, const std::uint8_t* up, std::uint8_t* dst, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    const auto abs16 = [&](__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(zero, x)); };
    __m128i a = zero;
    __m128i c = zero;
    for (std::size_t i = 0; i + U <= n; i += U) {
        const __m128i b = _mm_unpacklo_epi8(load_pixel<U>(up + i), zero);
        const __m128i b_c = _mm_sub_epi16(b, c);
        const __m128i a_c = _mm_sub_epi16(a, c);
        const __m128i pa = abs16(b_c);
        const __m128i pb = abs16(a_c);
        const __m128i pc = abs16(_mm_add_epi16(b_c, a_c));
        const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i take_c = _mm_cmpgt_epi16(pb, pc);
        const __m128i b_or_c = _mm_or_si128(_mm_and_si128(take_c, c), _mm_andnot_si128(take_c, b));
        const __m128i predicted = _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
        const __m128i x = _mm_add_epi8(load_pixel<U>(src + i), _mm_packus_epi16(predicted, predicted));
        store_pixel<U>(dst + i, x);
        a = _mm_unpacklo_epi8(x, zero);
        c = b;
    }
}

// The filters with the unit as a constant, for the units SSE2 takes.
template <std::size_t U>
bool unfilter_pixels(std::uint8_t filter, const std::uint8_t* src, const std::uint8_t* up, std::uint8_t* dst,
                     std::size_t n) {
    switch (filter) {
        case 1:
            sub_pixels<U>(src, dst, n);
            return true;
        case 3:
            average_pixels<U>(src, up, dst, n);
            return true;
        case 4:
            paeth_pixels<U>(src, up, dst, n);
            return true;
        default:
            return false;
    }
}

#endif

bool unfilter_row(std::uint8_t filter, const std::uint8_t* src, const std::uint8_t* up, std::uint8_t* dst,
                  std::size_t n, std::size_t unit) {
    switch (filter) {
        case 0:
            std::memcpy(dst, src, n);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(src[i] + up[i]);
            return true;
        case 1:
        case 3:
        case 4:
            break;
        default:
            return false;
    }
#ifdef HALVKIT_PNG_SSE2
    // Rows hold whole pixels when the unit is a pixel of three bytes or more.
    switch (unit) {
        case 3:
            return unfilter_pixels<3>(filter, src, up, dst, n);
        case 4:
            return unfilter_pixels<4>(filter, src, up, dst, n);
        case 6:
            return unfilter_pixels<6>(filter, src, up, dst, n);
        case 8:
            return unfilter_pixels<8>(filter, src, up, dst, n);
        default:
            break;
    }
#endif
    if (filter == 1) {
        sub_scalar(src, dst, n, unit);
    } else if (filter == 3) {
        average_scalar(src, up, dst, n, unit);
    } else {
        paeth_scalar(src, up, dst, n, unit);
    }
    return true;
}

// A sample of a row at any bit depth, packed most significant bits first.
std::uint32_t sample(const std::uint8_t* row, std::size_t index, unsigned depth) {
    switch (depth) {
        case 16:
            return sample16(row + 2 * index);
        case 8:
            return row[index];
        default: {
            const std::size_t bit = index * depth;
            const unsigned shift = 8 - depth - static_cast<unsigned>(bit & 7);
            return (row[bit >> 3] >> shift) & ((1u << depth) - 1);
        }
    }
}

// A sample brought to 8 bits: the high byte of 16, low depths scaled to 0..255.
std::uint8_t to_8bit(std::uint32_t value, unsigned depth) {
    switch (depth) {
        case 16:
            return static_cast<std::uint8_t>(value >> 8);
        case 8:
            return static_cast<std::uint8_t>(value);
        default:
            return static_cast<std::uint8_t>(value * 255 / ((1u << depth) - 1));
    }
}

void put_rgba(std::uint8_t* px, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    px[0] = r;
    px[1] = g;
    px[2] = b;
    px[3] = a;
}

// Turns unfiltered rows into 8-bit RGBA rows.
class RowConverter {
public:
    RowConverter(const Header& h, std::span<const std::uint8_t> palette, std::span<const std::uint8_t> trns)
        : h_(h) {
        if (h.colour_type == 3) {
            // The palette with its alpha as one table.
            colour_count_ = palette.size() / 3;
            for (std::size_t i = 0; i < colour_count_; ++i) {
                put_rgba(colours_.data() + 4 * i, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2],
                         i < trns.size() ? trns[i] : 255);
            }
        }
        grey_key_ = h.colour_type == 0 && trns.size() >= 2;
        rgb_key_ = h.colour_type == 2 && trns.size() >= 6;
        const ByteReader keys(trns);
        key_[0] = keys.u16_be_at(0).value_or(0);
        key_[1] = keys.u16_be_at(2).value_or(0);
        key_[2] = keys.u16_be_at(4).value_or(0);
    }

    // False when a pixel names a colour beyond the palette.
    bool convert(const std::uint8_t* row, std::uint8_t* px) const {
        const unsigned depth = h_.depth;
        const std::uint32_t width = h_.width;
        switch (h_.colour_type) {
            case 6:
                if (depth == 8) {
                    std::memcpy(px, row, static_cast<std::size_t>(width) * 4);
                } else {
                    for (std::uint32_t x = 0; x < width; ++x) {
                        const std::uint8_t* s = row + 8 * std::size_t{x};
                        put_rgba(px + 4 * std::size_t{x}, s[0], s[2], s[4], s[6]);
                    }
                }
                return true;
            case 4:
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint8_t grey = to_8bit(sample(row, 2 * std::size_t{x}, depth), depth);
                    const std::uint8_t alpha = to_8bit(sample(row, 2 * std::size_t{x} + 1, depth), depth);
                    put_rgba(px + 4 * std::size_t{x}, grey, grey, grey, alpha);
                }
                return true;
            case 2:
                convert_rgb(row, px);
                return true;
            case 0:
                convert_grey(row, px);
                return true;
            default:
                return convert_palette(row, px);
        }
    }

private:
    void convert_rgb(const std::uint8_t* row, std::uint8_t* px) const {
        const std::uint32_t width = h_.width;
        if (h_.depth == 8) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t* s = row + 3 * std::size_t{x};
                const bool keyed = rgb_key_ && s[0] == key_[0] && s[1] == key_[1] && s[2] == key_[2];
                put_rgba(px + 4 * std::size_t{x}, s[0], s[1], s[2], keyed ? 0 : 255);
            }
            return;
        }
        // Sixteen bits: the key is compared on all of them, only the high bytes are kept.
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* s = row + 6 * std::size_t{x};
            const bool keyed = rgb_key_ && sample16(s) == key_[0] && sample16(s + 2) == key_[1] &&
                               sample16(s + 4) == key_[2];
            put_rgba(px + 4 * std::size_t{x}, s[0], s[2], s[4], keyed ? 0 : 255);
        }
    }

    void convert_grey(const std::uint8_t* row, std::uint8_t* px) const {
        const unsigned depth = h_.depth;
        const std::uint32_t width = h_.width;
        if (depth == 8) {
            // No 8-bit sample matches a key above 255.
            const std::uint32_t key = grey_key_ ? key_[0] : 0x100;
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t grey = row[x];
                const std::uint32_t pixel = grey * 0x010101u | (grey == key ? 0 : 0xFF000000u);
                put_u32_le(px + 4 * std::size_t{x}, pixel);
            }
            return;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t v = sample(row, x, depth);
            const std::uint8_t grey = to_8bit(v, depth);
            put_rgba(px + 4 * std::size_t{x}, grey, grey, grey, (grey_key_ && v == key_[0]) ? 0 : 255);
        }
    }

    bool convert_palette(const std::uint8_t* row, std::uint8_t* px) const {
        const unsigned depth = h_.depth;
        const std::uint32_t width = h_.width;
        if (depth == 8) {
            std::uint8_t highest = 0;
            for (std::uint32_t x = 0; x < width; ++x) highest = std::max(highest, row[x]);
            if (highest >= colour_count_) return false;
            for (std::uint32_t x = 0; x < width; ++x) {
                std::memcpy(px + 4 * std::size_t{x}, colours_.data() + 4 * std::size_t{row[x]}, 4);
            }
            return true;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t index = sample(row, x, depth);
            if (index >= colour_count_) return false;
            std::memcpy(px + 4 * std::size_t{x}, colours_.data() + 4 * std::size_t{index}, 4);
        }
        return true;
    }

    Header h_;
    std::array<std::uint8_t, 256 * 4> colours_{};
    std::size_t colour_count_ = 0;
    bool grey_key_ = false;
    bool rgb_key_ = false;
    std::uint32_t key_[3] = {};
};

void put_chunk(std::vector<std::uint8_t>& out, std::uint32_t type, std::span<const std::uint8_t> data) {
    put_u32_be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    put_u32_be(out, type);
    out.insert(out.end(), data.begin(), data.end());
    put_u32_be(out, crc32(std::span<const std::uint8_t>(out).subspan(start)));
}

std::uint32_t adler32_of(std::span<const std::uint8_t> data) {
    constexpr std::uint32_t kModulus = 65521;
    // 5552 bytes is the longest run whose sums cannot overflow 32 bits.
    constexpr std::size_t kRun = 5552;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::size_t start = 0; start < data.size(); start += kRun) {
        const std::size_t end = std::min(data.size(), start + kRun);
        for (std::size_t i = start; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
    }
    return b << 16 | a;
}

}  // namespace

namespace detail {

std::vector<std::uint8_t> zlib_stored_stream(std::span<const std::uint8_t> data) {
    constexpr std::size_t kBlock = 65535;
    std::vector<std::uint8_t> out{0x78, 0x01};
    out.reserve(data.size() + data.size() / kBlock * 5 + 16);
    std::size_t pos = 0;
    do {
        const std::size_t length = std::min(kBlock, data.size() - pos);
        const bool last = pos + length == data.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
    } while (pos < data.size());
    put_u32_be(out, adler32_of(data));
    return out;
}

}  // namespace detail

Result<PngImage> png_size(std::span<const std::uint8_t> bytes) {
    const auto head = ByteReader(bytes).record_at<33>(0);
    if (!head || !has_signature(bytes) || head->u32_be(8) != 13) {
        return damaged("not a PNG file");
    }
    if (crc32(head->span(12, 17)) != head->u32_be(29)) {
        return damaged("a chunk is damaged (CRC)");
    }
    const Chunk first{head->u32_be(12), head->span(16, 13)};
    HALVKIT_TRY(const Header h, header(std::span<const Chunk>(&first, 1)));
    return PngImage{h.width, h.height, {}};
}

Result<PngImage> decode_png(std::span<const std::uint8_t> bytes) {
    if (!has_signature(bytes)) {
        return damaged("not a PNG file");
    }
    std::vector<Chunk> chunks;
    ByteReader in(bytes);
    in.seek(kSignature.size());
    for (;;) {
        if (in.remaining() < 12) return damaged("the file ends before IEND");
        const std::uint32_t length = *in.u32_be();
        // The type and the data, which the CRC covers, then the CRC.
        const auto covered = in.bytes(std::uint64_t{length} + 4);
        const auto crc = in.u32_be();
        if (!covered || !crc) return damaged("a chunk runs past the end of the file");
        const Chunk chunk{ByteRecord<4>(covered->first<4>()).u32_be(0), covered->subspan(4)};
        if (crc32(*covered) != *crc) {
            return damaged("a chunk is damaged (CRC)");
        }
        chunks.push_back(chunk);
        if (chunk.type == kIEND) break;
    }

    HALVKIT_TRY(const Header h, header(chunks));
    if (h.interlace == 1) {
        return Error{ErrorKind::unsupported,
                     "PNG: interlaced images are not read; save it without interlacing"};
    }

    std::span<const std::uint8_t> palette;
    std::span<const std::uint8_t> trns;
    std::vector<std::span<const std::uint8_t>> idat;
    std::uint64_t idat_bytes = 0;
    for (const Chunk& c : chunks) {
        if (c.type == kIDAT) {
            idat.push_back(c.data);
            idat_bytes += c.data.size();
        } else if (c.type == kPLTE) {
            palette = c.data;
        } else if (c.type == kTRNS) {
            trns = c.data;
        }
    }
    if (h.colour_type == 3 && (palette.size() < 3 || palette.size() > 768 || palette.size() % 3 != 0)) {
        return damaged("a palette image without a valid PLTE");
    }

    // The header limits keep all of these far inside 64 bits.
    const std::uint64_t bits_per_pixel = std::uint64_t{h.channels} * h.depth;
    const auto row_bytes = static_cast<std::size_t>((std::uint64_t{h.width} * bits_per_pixel + 7) / 8);
    const std::size_t stride = row_bytes + 1;
    const std::size_t unit = std::max<std::size_t>(1, static_cast<std::size_t>(bits_per_pixel / 8));
    if (!inflate_size_possible(idat_bytes, std::uint64_t{h.height} * stride)) {
        return damaged("the pixel data is damaged");
    }

    // The rows are unpacked a batch at a time and converted as they come, so
    // the only buffer of the image's size is the image itself. RGBA rows of
    // 8 bits are unfiltered straight into it. Its memory is reserved at once
    // but filled only as rows come, so a file that claims far more than its
    // data holds costs address space, not memory.
    PngImage image{h.width, h.height, {}};
    image.pixels.reserve(static_cast<std::size_t>(std::uint64_t{h.width} * h.height * 4));
    const std::size_t out_stride = std::size_t{h.width} * 4;
    const bool direct = h.colour_type == 6 && h.depth == 8;
    const std::size_t batch_rows = std::min<std::size_t>(h.height, std::max<std::size_t>(1, kBatch / stride));
    std::vector<std::uint8_t> batch(batch_rows * stride);
    // Two unfiltered rows, the one above and the one being made, starting
    // with zeros above the first row.
    std::vector<std::uint8_t> rows(2 * row_bytes);
    std::uint8_t* up = rows.data();
    std::uint8_t* made = rows.data() + row_bytes;
    const RowConverter converter(h, palette, trns);

    // A damaged stream outranks a bad filter, and that a bad palette index,
    // wherever each is found: the whole stream is read before either counts.
    InflateReader reader(std::move(idat));
    bool bad_filter = false;
    bool bad_index = false;
    for (std::uint32_t first = 0; first < h.height; first += static_cast<std::uint32_t>(batch_rows)) {
        const std::size_t count = std::min<std::size_t>(batch_rows, h.height - first);
        if (!reader.read(std::span<std::uint8_t>(batch.data(), count * stride))) {
            return damaged("the pixel data is damaged");
        }
        // Within the reserved size: the rows already made stay where they are.
        image.pixels.resize((first + count) * out_stride);
        for (std::size_t r = 0; r < count && !bad_filter; ++r) {
            const std::uint8_t* src = batch.data() + r * stride;
            std::uint8_t* px = image.pixels.data() + (first + r) * out_stride;
            std::uint8_t* dst = direct ? px : made;
            if (!unfilter_row(src[0], src + 1, up, dst, row_bytes, unit)) {
                bad_filter = true;
                break;
            }
            if (!direct && !bad_index) bad_index = !converter.convert(dst, px);
            if (direct) {
                up = px;
            } else {
                std::swap(up, made);
            }
        }
    }
    if (!reader.at_end()) return damaged("the pixel data is damaged");
    if (bad_filter) return damaged("unknown row filter");
    if (bad_index) return damaged("a pixel names a colour beyond the palette");
    return image;
}

std::vector<std::uint8_t> encode_png_rgba(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> rgba) {
    const std::uint64_t row_bytes = std::uint64_t{width} * 4;
    const std::uint64_t stride = row_bytes + 1;
    // An image this large cannot be held in memory anyway; the allocation below refuses it.
    const std::uint64_t raw_size =
        stride > std::numeric_limits<std::uint64_t>::max() / std::max<std::uint64_t>(height, 1)
            ? std::numeric_limits<std::uint64_t>::max()
            : stride * height;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(raw_size));
    for (std::uint64_t y = 0; y < height; ++y) {
        const std::uint64_t from = y * row_bytes;
        if (from >= rgba.size()) break;
        const std::uint64_t count = std::min<std::uint64_t>(row_bytes, rgba.size() - from);
        std::memcpy(raw.data() + y * stride + 1, rgba.data() + from, static_cast<std::size_t>(count));
    }

    auto packed = zlib_deflate(raw, 6);
    std::vector<std::uint8_t> idat =
        packed.ok() ? std::move(packed).value() : detail::zlib_stored_stream(raw);
    raw = {};

    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    out.reserve(out.size() + idat.size() + 64);
    std::vector<std::uint8_t> ihdr;
    put_u32_be(ihdr, width);
    put_u32_be(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    put_chunk(out, kIHDR, ihdr);
    // A chunk holds at most 2^31 - 1 bytes; only a giant image needs more than one.
    const std::span<const std::uint8_t> data(idat);
    std::size_t pos = 0;
    do {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kMaxChunkData, data.size() - pos));
        put_chunk(out, kIDAT, data.subspan(pos, length));
        pos += length;
    } while (pos < data.size());
    put_chunk(out, kIEND, {});
    return out;
}

Result<Ok> write_png_rgba(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> rgba) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > std::numeric_limits<std::uint64_t>::max() / 4 || pixels * 4 != rgba.size()) {
        return Error{ErrorKind::invalid, "pixel buffer does not match image size"};
    }
    return write_file(path, encode_png_rgba(width, height, rgba));
}

}  // namespace halvkit::core
