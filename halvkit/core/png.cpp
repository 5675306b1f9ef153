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

std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

// Undoes the row filters in place; `stride` counts the filter byte.
bool unfilter(std::vector<std::uint8_t>& raw, std::uint32_t height, std::size_t row_bytes, std::size_t unit) {
    const std::size_t stride = row_bytes + 1;
    const std::vector<std::uint8_t> zeros(row_bytes);
    for (std::uint64_t y = 0; y < height; ++y) {
        std::uint8_t* row = raw.data() + y * stride + 1;
        const std::uint8_t* prev = y == 0 ? zeros.data() : row - stride;
        switch (row[-1]) {
            case 0:
                break;
            case 1:
                for (std::size_t i = unit; i < row_bytes; ++i)
                    row[i] = static_cast<std::uint8_t>(row[i] + row[i - unit]);
                break;
            case 2:
                for (std::size_t i = 0; i < row_bytes; ++i)
                    row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
                break;
            case 3:
                for (std::size_t i = 0; i < unit && i < row_bytes; ++i) {
                    row[i] = static_cast<std::uint8_t>(row[i] + (prev[i] >> 1));
                }
                for (std::size_t i = unit; i < row_bytes; ++i) {
                    row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - unit] + prev[i]) >> 1));
                }
                break;
            case 4:
                for (std::size_t i = 0; i < unit && i < row_bytes; ++i) {
                    row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
                }
                for (std::size_t i = unit; i < row_bytes; ++i) {
                    row[i] =
                        static_cast<std::uint8_t>(row[i] + paeth(row[i - unit], prev[i], prev[i - unit]));
                }
                break;
            default:
                return false;
        }
    }
    return true;
}

// A sample of a row at any bit depth, packed most significant bits first.
std::uint32_t sample(const std::uint8_t* row, std::size_t index, unsigned depth) {
    switch (depth) {
        case 16:
            return static_cast<std::uint32_t>(row[2 * index]) << 8 | row[2 * index + 1];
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

bool convert(const Header& h, const std::vector<std::uint8_t>& raw, std::size_t row_bytes,
             std::span<const std::uint8_t> palette, std::span<const std::uint8_t> trns, std::uint8_t* out) {
    const std::size_t stride = row_bytes + 1;
    const unsigned depth = h.depth;
    const std::uint32_t width = h.width;

    // The palette with its alpha as one table; entries past the PLTE are
    // marked so a pixel naming them is found.
    std::array<std::uint8_t, 256 * 4> colours{};
    std::size_t colour_count = 0;
    if (h.colour_type == 3) {
        colour_count = palette.size() / 3;
        for (std::size_t i = 0; i < colour_count; ++i) {
            colours[4 * i] = palette[3 * i];
            colours[4 * i + 1] = palette[3 * i + 1];
            colours[4 * i + 2] = palette[3 * i + 2];
            colours[4 * i + 3] = i < trns.size() ? trns[i] : 255;
        }
    }
    const bool grey_key = h.colour_type == 0 && trns.size() >= 2;
    const bool rgb_key = h.colour_type == 2 && trns.size() >= 6;
    const ByteReader keys(trns);
    const std::uint32_t key0 = keys.u16_be_at(0).value_or(0);
    const std::uint32_t key1 = keys.u16_be_at(2).value_or(0);
    const std::uint32_t key2 = keys.u16_be_at(4).value_or(0);

    for (std::uint64_t y = 0; y < h.height; ++y) {
        const std::uint8_t* row = raw.data() + y * stride + 1;
        std::uint8_t* px = out + y * width * 4;
        switch (h.colour_type) {
            case 6:
                if (depth == 8) {
                    std::memcpy(px, row, static_cast<std::size_t>(width) * 4);
                } else {
                    for (std::uint32_t x = 0; x < width; ++x) {
                        for (unsigned c = 0; c < 4; ++c) px[4 * x + c] = row[8 * x + 2 * c];
                    }
                }
                break;
            case 4:
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint8_t grey = to_8bit(sample(row, 2 * std::size_t{x}, depth), depth);
                    px[4 * x] = px[4 * x + 1] = px[4 * x + 2] = grey;
                    px[4 * x + 3] = to_8bit(sample(row, 2 * std::size_t{x} + 1, depth), depth);
                }
                break;
            case 2:
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t r = sample(row, 3 * std::size_t{x}, depth);
                    const std::uint32_t g = sample(row, 3 * std::size_t{x} + 1, depth);
                    const std::uint32_t b = sample(row, 3 * std::size_t{x} + 2, depth);
                    px[4 * x] = to_8bit(r, depth);
                    px[4 * x + 1] = to_8bit(g, depth);
                    px[4 * x + 2] = to_8bit(b, depth);
                    px[4 * x + 3] = (rgb_key && r == key0 && g == key1 && b == key2) ? 0 : 255;
                }
                break;
            case 0:
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t v = sample(row, x, depth);
                    const std::uint8_t grey = to_8bit(v, depth);
                    px[4 * x] = px[4 * x + 1] = px[4 * x + 2] = grey;
                    px[4 * x + 3] = (grey_key && v == key0) ? 0 : 255;
                }
                break;
            default:
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t index = depth == 8 ? row[x] : sample(row, x, depth);
                    if (index >= colour_count) return false;
                    std::memcpy(px + 4 * x, colours.data() + 4 * index, 4);
                }
                break;
        }
    }
    return true;
}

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
    HALVKIT_TRY(auto h, header(std::span<const Chunk>(&first, 1)));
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

    HALVKIT_TRY(auto checked, header(chunks));
    const Header& h = checked;
    if (h.interlace == 1) {
        return Error{ErrorKind::unsupported,
                     "PNG: interlaced images are not read; save it without interlacing"};
    }

    std::span<const std::uint8_t> palette;
    std::span<const std::uint8_t> trns;
    std::size_t idat_count = 0;
    std::size_t idat_bytes = 0;
    std::span<const std::uint8_t> idat;
    for (const Chunk& c : chunks) {
        if (c.type == kIDAT) {
            ++idat_count;
            idat_bytes += c.data.size();
            idat = c.data;
        } else if (c.type == kPLTE) {
            palette = c.data;
        } else if (c.type == kTRNS) {
            trns = c.data;
        }
    }
    // One IDAT chunk, the usual case, is inflated where it lies.
    std::vector<std::uint8_t> joined;
    if (idat_count > 1) {
        joined.reserve(idat_bytes);
        for (const Chunk& c : chunks) {
            if (c.type == kIDAT) joined.insert(joined.end(), c.data.begin(), c.data.end());
        }
        idat = joined;
    }
    if (h.colour_type == 3 && (palette.size() < 3 || palette.size() > 768 || palette.size() % 3 != 0)) {
        return damaged("a palette image without a valid PLTE");
    }

    // The header limits keep all of these far inside 64 bits.
    const std::uint64_t bits_per_pixel = std::uint64_t{h.channels} * h.depth;
    const std::uint64_t row_bytes = (std::uint64_t{h.width} * bits_per_pixel + 7) / 8;
    const std::uint64_t raw_size = std::uint64_t{h.height} * (row_bytes + 1);
    auto inflated = zlib_inflate(idat, static_cast<std::size_t>(raw_size));
    if (!inflated.ok()) return damaged("the pixel data is damaged");
    std::vector<std::uint8_t>& raw = inflated.value();
    joined = {};

    const std::size_t unit = std::max<std::size_t>(1, static_cast<std::size_t>(bits_per_pixel / 8));
    if (!unfilter(raw, h.height, static_cast<std::size_t>(row_bytes), unit)) {
        return damaged("unknown row filter");
    }
    PngImage image{h.width, h.height, {}};
    image.pixels.resize(static_cast<std::size_t>(std::uint64_t{h.width} * h.height * 4));
    if (!convert(h, raw, static_cast<std::size_t>(row_bytes), palette, trns, image.pixels.data())) {
        return damaged("a pixel names a colour beyond the palette");
    }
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
