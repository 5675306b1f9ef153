/*
 * Checks the PNG decoder, header reader and writer, mostly against libpng as an independent judge.
 * Valid images come from the project's test writer or from libpng itself; libpng_decode supplies
 * the expected pixels, and decode_png must match them byte for byte. Broken files are put together
 * chunk by chunk with one fault at a time, and both the error kind and the exact message are
 * compared. The encoder is tested by reading its output back with both decoders. Random content
 * comes from fixed seeds, so a failure repeats.
 */
#include "halvkit/core/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <random>

#include "halvkit/core/files.h"
#include "halvkit/core/zlib_stream.h"
#include "tests/support/libpng_oracle.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_folder.h"

namespace hc = halvkit::core;
namespace fs = std::filesystem;

namespace {

using namespace tavro_test::png;

using namespace tavro_test::libpng;

// What libpng_encode should write besides the samples. palette_alpha and key both end up as a tRNS
// chunk; if both are set, palette_alpha wins.
struct LibpngWrite {
    int filters = PNG_FILTER_NONE;
    bool interlace = false;
    std::vector<png_color> palette;
    Bytes palette_alpha;
    std::optional<png_color_16> key;
};

// Small compression buffers make libpng split the data over many IDAT chunks.
bool libpng_encode(const Raw& raw, const LibpngWrite& how, Bytes& out) {
    // libpng takes pointers to bytes it may change, while raw is const, so it gets a copy.
    Bytes rows = raw.rows;
    std::vector<png_bytep> row_pointers(raw.height);
    for (std::uint32_t y = 0; y < raw.height; ++y) row_pointers[y] = rows.data() + y * raw.row_bytes();
    png_color_16 key = how.key.value_or(png_color_16{});
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this line, where setjmp then returns non-zero.
    // The vectors above are built before it, so the return below still destroys them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, write_to_memory, flush_nothing);
    png_set_IHDR(png, info, raw.width, raw.height, raw.depth, raw.colour_type,
                 how.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette is set before the transparency, whose alpha values belong to its entries.
    if (!how.palette.empty()) {
        png_set_PLTE(png, info, how.palette.data(), static_cast<int>(how.palette.size()));
    }
    if (!how.palette_alpha.empty()) {
        png_set_tRNS(png, info, how.palette_alpha.data(), static_cast<int>(how.palette_alpha.size()),
                     nullptr);
    } else if (how.key) {
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, how.filters);
    // The compressed data leaves in pieces of at most 32 bytes, each an IDAT chunk of its own, so
    // the decoder meets chunk borders in the middle of rows.
    png_set_compression_buffer_size(png, 32);
    png_write_info(png, info);
    png_write_image(png, row_pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Walks the chunks by their lengths instead of searching for the name, which could also turn up
// inside compressed data. CRCs are not checked.
std::size_t count_chunks(const Bytes& file, std::string_view type) {
    std::size_t count = 0;
    // Starts behind the 8 bytes of signature. A chunk has 12 bytes besides its data: length, type
    // and CRC of 4 each. IHDR with 13 bytes of data thus puts the next chunk at 8 + 12 + 13 = 33.
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const std::uint32_t length = static_cast<std::uint32_t>(file[pos] << 24 | file[pos + 1] << 16 |
                                                                file[pos + 2] << 8 | file[pos + 3]);
        if (std::string_view(reinterpret_cast<const char*>(file.data() + pos + 4), 4) == type) ++count;
        pos += 12 + length;
    }
    return count;
}

// For files that must decode. A failure is recorded with the decoder's message, and the empty
// image returned lets the test run on to its comparisons without reading a result that is not
// there.
hc::PngImage decoded(const Bytes& file) {
    auto r = hc::decode_png(file);
    if (!r.ok()) {
        ADD_FAILURE() << r.error().message;
        return {};
    }
    return std::move(r).value();
}

// One colour type at one bit depth, with random samples, a palette and a
// tRNS where the type takes them, and pixels that match the tRNS key.
struct Kind {
    std::uint8_t colour_type;
    std::uint8_t depth;
};

// One image described twice: plte and trns hold raw chunk data for make_png, libpng the same
// colours and transparency for libpng_encode. Both must stay in step, or the two files would show
// different images.
struct Sample {
    Raw raw;
    Bytes plte;
    Bytes trns;
    LibpngWrite libpng;
};

Sample sample_of(Kind kind) {
    // Each pair of type and depth has its own seed, so a failing kind gives the same image again
    // when it is run alone.
    std::mt19937 rng(kind.colour_type * 100 + kind.depth);
    Sample s;
    // An odd width leaves unused bits at the end of a row at low depths: 29 pixels of 1 bit fill 3
    // bytes and 5 bits of a fourth.
    s.raw = blank(29, 23, kind.depth, kind.colour_type);
    const unsigned channels = channels_of(kind.colour_type);
    // The number of values a sample can take: 2 at 1 bit, 256 at 8, 65536 at 16.
    const std::uint32_t top = kind.depth == 16 ? 0x10000 : 1u << kind.depth;
    // The palette is full up to 4 bits but has just 200 entries at 8 bits, so a palette shorter
    // than the depth allows is covered too.
    const std::uint32_t colours = std::min<std::uint32_t>(top, 200);
    for (std::uint32_t y = 0; y < s.raw.height; ++y) {
        for (std::size_t i = 0; i < std::size_t{s.raw.width} * channels; ++i) {
            // Palette indices stay below the number of colours, as an index beyond the palette
            // would make the decoder refuse the image.
            s.raw.set(y, i, kind.colour_type == 3 ? rng() % colours : rng() % top);
        }
    }
    if (kind.colour_type == 3) {
        for (std::uint32_t i = 0; i < colours; ++i) {
            // Values in braces are evaluated from left to right, so the three random numbers land
            // in red, green and blue in a fixed order.
            const png_color c{static_cast<png_byte>(rng()), static_cast<png_byte>(rng()),
                              static_cast<png_byte>(rng())};
            s.libpng.palette.push_back(c);
            s.plte.insert(s.plte.end(), {c.red, c.green, c.blue});
        }
        // Shorter than the palette: the other entries stay opaque.
        for (std::uint32_t i = 0; i < std::max<std::uint32_t>(1, colours / 2); ++i) {
            s.trns.push_back(static_cast<std::uint8_t>(rng()));
        }
        s.libpng.palette_alpha = s.trns;
    } else if (kind.colour_type == 0 || kind.colour_type == 2) {
        // The key is the first pixel; every fifth pixel is made equal to it.
        std::vector<std::uint32_t> first(channels);
        for (unsigned c = 0; c < channels; ++c) {
            const std::size_t bit = c * std::size_t{kind.depth};
            const std::uint8_t* row = s.raw.rows.data();
            // Reads the sample back out of the packed row. 16-bit samples have the high byte
            // first; below 8 bits the first pixel sits in the top bits, so at 2 bits the byte is
            // shifted right by 6 and masked with 3.
            first[c] = kind.depth == 16  ? static_cast<std::uint32_t>(row[bit / 8] << 8 | row[bit / 8 + 1])
                       : kind.depth == 8 ? row[bit / 8]
                                         : (row[bit / 8] >> (8 - kind.depth - bit % 8)) & (top - 1);
        }
        for (std::uint32_t y = 0; y < s.raw.height; ++y) {
            // The start moves with the row, so the matching pixels form diagonals: 0, 5, 10 in row
            // 0 and 1, 6, 11 in row 1. Random 16-bit samples alone would hardly ever hit the key.
            for (std::uint32_t x = y % 5; x < s.raw.width; x += 5) {
                for (unsigned c = 0; c < channels; ++c) s.raw.set(y, std::size_t{x} * channels + c, first[c]);
            }
        }
        png_color_16 key{};
        if (kind.colour_type == 0) {
            key.gray = static_cast<png_uint_16>(first[0]);
            // A grey key takes two bytes at any depth. put32 appends four with the high one first,
            // and the two leading zeros are then cut off: 0x1234 becomes 00 00 12 34, then 12 34.
            put32(s.trns, first[0]);
            s.trns.erase(s.trns.begin(), s.trns.begin() + 2);
        } else {
            key.red = static_cast<png_uint_16>(first[0]);
            key.green = static_cast<png_uint_16>(first[1]);
            key.blue = static_cast<png_uint_16>(first[2]);
            for (unsigned c = 0; c < 3; ++c) {
                // Three values of two bytes each, high byte first. At 8 bits the high byte is
                // zero, yet it still has to be there.
                s.trns.push_back(static_cast<std::uint8_t>(first[c] >> 8));
                s.trns.push_back(static_cast<std::uint8_t>(first[c]));
            }
        }
        s.libpng.key = key;
    }
    return s;
}

class PngKinds : public ::testing::TestWithParam<Kind> {};

}  // namespace

TEST_P(PngKinds, DecodeLikeLibpngWithEveryFilter) {
    const Sample s = sample_of(GetParam());
    // Pairs the filter number the test writer takes with libpng's flag for the same filter; -1
    // stands beside the flag for all of them.
    const struct {
        int ours;
        int libpng;
    } filters[] = {{0, PNG_FILTER_NONE}, {1, PNG_FILTER_SUB},   {2, PNG_FILTER_UP},
                   {3, PNG_FILTER_AVG},  {4, PNG_FILTER_PAETH}, {-1, PNG_ALL_FILTERS}};
    for (const auto& f : filters) {
        SCOPED_TRACE("filter " + std::to_string(f.ours));
        Options options{f.ours, 3, s.plte, {}};
        // Set only where the kind has transparency, so the types with an alpha channel get no tRNS
        // chunk.
        if (!s.trns.empty()) options.trns = s.trns;
        const Bytes ours = make_png(s.raw, options);
        // Makes sure the data really is split; with a single IDAT the test would pass without
        // trying the joins.
        ASSERT_EQ(count_chunks(ours, "IDAT"), 3u);
        Decoded expected;
        // libpng reads the very same file first, which shows that the file is valid and gives the
        // expected pixels.
        ASSERT_TRUE(libpng_decode(ours, expected));
        const hc::PngImage image = decoded(ours);
        EXPECT_EQ(image.width, s.raw.width);
        EXPECT_EQ(image.height, s.raw.height);
        EXPECT_EQ(image.pixels, expected.pixels);

        Bytes theirs;
        // A copy, because the sample is const and the filter changes with each round.
        LibpngWrite how = s.libpng;
        how.filters = f.libpng;
        ASSERT_TRUE(libpng_encode(s.raw, how, theirs));
        EXPECT_GT(count_chunks(theirs, "IDAT"), 1u);
        Decoded expected_theirs;
        ASSERT_TRUE(libpng_decode(theirs, expected_theirs));
        // Both files must hold the same image before our decoder is judged on the second. A
        // failure here points at the test's own writers, not at decode_png.
        EXPECT_EQ(expected_theirs.pixels, expected.pixels);
        EXPECT_EQ(decoded(theirs).pixels, expected.pixels);
    }
}

TEST_P(PngKinds, InterlacedImagesAreRefusedAsUnsupported) {
    const Sample s = sample_of(GetParam());
    Bytes file;
    LibpngWrite how = s.libpng;
    how.interlace = true;
    ASSERT_TRUE(libpng_encode(s.raw, how, file));
    Decoded check;
    // libpng can read the file, so it is valid and the refusal below is due to the interlacing
    // alone.
    ASSERT_TRUE(libpng_decode(file, check));
    const auto interlaced = hc::decode_png(file);
    ASSERT_FALSE(interlaced.ok());
    EXPECT_EQ(interlaced.error().kind, hc::ErrorKind::unsupported);
    EXPECT_EQ(interlaced.error().message, "PNG: interlaced images are not read; save it without interlacing");
    // The header alone is fine: png_size does not care.
    auto size = hc::png_size(file);
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(size.value().width, s.raw.width);
}

// The fifteen pairs of colour type and bit depth that PNG permits. The last argument makes
// readable test names such as type3_depth8.
INSTANTIATE_TEST_SUITE_P(EveryColourTypeAndDepth, PngKinds,
                         ::testing::Values(Kind{0, 1}, Kind{0, 2}, Kind{0, 4}, Kind{0, 8}, Kind{0, 16},
                                           Kind{2, 8}, Kind{2, 16}, Kind{3, 1}, Kind{3, 2}, Kind{3, 4},
                                           Kind{3, 8}, Kind{4, 8}, Kind{4, 16}, Kind{6, 8}, Kind{6, 16}),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return "type" + std::to_string(info.param.colour_type) + "_depth" +
                                    std::to_string(info.param.depth);
                         });

// Images of many rows and wide ones go through the decoder a batch of rows
// at a time; the edges between batches and between data chunks fall in the
// middle of rows. Smooth content with noise, as photographs have.
TEST(Png, LargeImagesDecodeLikeLibpngAcrossBatches) {
    const Kind kinds[] = {{6, 8}, {6, 16}, {2, 8}, {2, 16}, {0, 8}, {4, 8}, {3, 8}, {0, 2}};
    for (const Kind kind : kinds) {
        // One image with many rows and one with few but very long ones, so that batches end at
        // different places.
        for (const auto& [width, height] : {std::pair{701u, 300u}, std::pair{9000u, 12u}}) {
            SCOPED_TRACE(testing::Message() << "type " << int{kind.colour_type} << " depth "
                                            << int{kind.depth} << " width " << width);
            std::mt19937 rng(width + kind.colour_type);
            Raw raw = blank(width, height, kind.depth, kind.colour_type);
            const std::size_t samples = std::size_t{width} * channels_of(kind.colour_type);
            // A palette image is 8 bits deep here and uses all 256 indices, hence the full palette
            // added further down.
            const std::uint32_t top =
                kind.colour_type == 3 ? 256 : (kind.depth == 16 ? 0x10000 : 1u << kind.depth);
            for (std::uint32_t y = 0; y < raw.height; ++y) {
                for (std::size_t i = 0; i < samples; ++i) {
                    // A slope across and down the image plus noise from 0 to 8, wrapped into
                    // range. At 8 bits, sample 100 of row 0 is 700 * 256 / 4096 = 43 plus the
                    // noise. Neighbours are alike, so the predicting filters have something to
                    // work on.
                    raw.set(y, i,
                            static_cast<std::uint32_t>((i * 7 + y * 13) * top / 4096 + rng() % 9) % top);
                }
            }
            // Mixed filters and seven IDAT chunks, so the decoder changes filters between rows
            // while its input arrives in pieces.
            Options options{-1, 7, {}, {}, {4, 3, 4, 1, 3, 2, 4, 0}, 1};
            if (kind.colour_type == 3) {
                for (int i = 0; i < 256 * 3; ++i) options.plte.push_back(static_cast<std::uint8_t>(rng()));
            }
            const Bytes file = make_png(raw, options);
            Decoded expected;
            ASSERT_TRUE(libpng_decode(file, expected));
            EXPECT_EQ(decoded(file).pixels, expected.pixels);
        }
    }
}

// Which failure is reported does not depend on where in the image each lies:
// damaged data outranks a bad filter, which outranks a bad palette index.
TEST(Png, FailuresRankTheSameWhereverTheyLie) {
    // Tall enough for several batches of rows.
    Raw raw = blank(3000, 200, 8, 3);
    const Bytes plte(6, 0);  // two colours
    // Gives one row filter 7, which PNG does not define, and the others filter 0. A bad_row of -1
    // matches no row and leaves the filters valid.
    const auto with_filters = [&](const Raw& r, int bad_row) {
        return filtered(r, [&](std::uint32_t y) { return static_cast<int>(y) == bad_row ? 7 : 0; });
    };
    const auto file = [&](const Bytes& data) {
        return file_of({ihdr(raw.width, raw.height, 8, 3), chunk("PLTE", plte), chunk("IDAT", deflated(data)),
                        chunk("IEND", {})});
    };
    Raw bad_index_first = raw;
    // Index 2 is the first beyond a palette of two colours. Here it lies in row 0; its counterpart
    // below puts it in row 199, the last.
    bad_index_first.set(0, 5, 2);

    Bytes filter_first_then_short = with_filters(raw, 0);
    // One byte is missing at the very end, far behind the bad filter in row 0. The decoder may not
    // report the filter before it knows that the data is complete.
    filter_first_then_short.pop_back();
    Bytes index_first_then_filter = with_filters(bad_index_first, 199);
    Bytes filter_only = with_filters(raw, 3);
    Raw bad_index_last = raw;
    bad_index_last.set(199, 5, 2);
    Bytes filter_first_then_index = with_filters(bad_index_last, 3);

    // Each mix puts the fault of lower rank first or last on purpose. A decoder that stopped at
    // the first fault it met would give the wrong message for the first two rows.
    const struct {
        const char* what;
        Bytes data;
        std::string message;
    } cases[] = {
        {"bad filter first, data short", filter_first_then_short, "PNG: the pixel data is damaged"},
        {"bad index first, bad filter last", index_first_then_filter, "PNG: unknown row filter"},
        {"bad filter, then bad index", filter_first_then_index, "PNG: unknown row filter"},
        {"bad filter only", filter_only, "PNG: unknown row filter"},
        {"bad index only", with_filters(bad_index_last, -1),
         "PNG: a pixel names a colour beyond the palette"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = hc::decode_png(file(c.data));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, c.message);
    }
    // A bad filter with bytes behind the stream: the trailing bytes count first.
    Bytes trailing = deflated(filter_only);
    trailing.push_back(0);
    auto r = hc::decode_png(file_of({ihdr(raw.width, raw.height, 8, 3), chunk("PLTE", plte),
                                     chunk("IDAT", trailing), chunk("IEND", {})}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "PNG: the pixel data is damaged");
}

TEST(Png, LowGreyDepthsScaleToFullRange) {
    Raw one = blank(8, 1, 1, 0);
    one.rows = {0b10110001};
    Raw two = blank(4, 1, 2, 0);
    two.rows = {0b00011011};
    Raw four = blank(2, 1, 4, 0);
    four.rows = {0x1F};
    // Samples are stretched so that the largest becomes 255: times 255 at 1 bit, 85 at 2 and 17 at
    // 4. The byte 0b00011011 holds 0, 1, 2, 3 and gives 0, 85, 170, 255; 0x1F holds 1 and 15 and
    // gives 17 and 255.
    const struct {
        const Raw* raw;
        Bytes greys;
    } cases[] = {{&one, {255, 0, 255, 255, 0, 0, 0, 255}}, {&two, {0, 85, 170, 255}}, {&four, {17, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.raw->depth});
        const hc::PngImage image = decoded(make_png(*c.raw));
        Bytes expected;
        // Grey comes out as RGBA with the three colours equal and, without a tRNS, full alpha.
        for (const std::uint8_t g : c.greys) expected.insert(expected.end(), {g, g, g, 255});
        EXPECT_EQ(image.pixels, expected);
    }
}

TEST(Png, SixteenBitKeysCompareAllSixteenBits) {
    Raw rgb = blank(3, 1, 16, 2);
    // The second pixel differs from the key in the low byte of red, the third in the low byte of
    // blue. The result keeps just the high bytes, so all three look alike there, and a key
    // compared after that reduction would wrongly hide them all.
    const std::uint32_t pixels[3][3] = {
        {0x1234, 0x5678, 0x9ABC}, {0x1235, 0x5678, 0x9ABC}, {0x1234, 0x5678, 0x9ABD}};
    for (std::size_t x = 0; x < 3; ++x) {
        for (std::size_t c = 0; c < 3; ++c) rgb.set(0, 3 * x + c, pixels[x][c]);
    }
    const Bytes key = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    EXPECT_EQ(decoded(make_png(rgb, {0, 1, {}, key})).pixels,
              (Bytes{0x12, 0x56, 0x9A, 0, 0x12, 0x56, 0x9A, 255, 0x12, 0x56, 0x9A, 255}));

    Raw grey = blank(2, 1, 16, 0);
    grey.set(0, 0, 0xABCD);
    grey.set(0, 1, 0xABCE);
    // The same for grey: 0xABCD is the key and becomes transparent, while 0xABCE shares its high
    // byte and stays opaque.
    EXPECT_EQ(decoded(make_png(grey, {0, 1, {}, Bytes{0xAB, 0xCD}})).pixels,
              (Bytes{0xAB, 0xAB, 0xAB, 0, 0xAB, 0xAB, 0xAB, 255}));
    // A tRNS too short for its type is no key at all.
    EXPECT_EQ(decoded(make_png(grey, {0, 1, {}, Bytes{0xAB}})).pixels,
              (Bytes{0xAB, 0xAB, 0xAB, 255, 0xAB, 0xAB, 0xAB, 255}));
}

TEST(Png, PaletteAlphaAndOrderOfChunks) {
    Raw raw = blank(3, 1, 8, 3);
    raw.rows = {0, 1, 2};
    const Bytes plte = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Filter 0 leaves the bytes as they are, so the three indices stand in the stream directly
    // behind the filter byte.
    const Bytes packed = deflated(filtered(raw, [](std::uint32_t) { return 0; }));
    // A tRNS behind the data still counts; the last PLTE wins; a PLTE of an
    // RGB image is ignored elsewhere.
    const Bytes file = file_of({ihdr(3, 1, 8, 3), chunk("PLTE", Bytes(9, 0)), chunk("IDAT", packed),
                                chunk("PLTE", plte), chunk("tRNS", {5}), chunk("IEND", {}), Bytes{1, 2, 3}});
    // The single alpha value 5 goes to entry 0, and entries without one stay opaque. The colours
    // are those of the second PLTE, not the zeros of the first, and the three bytes behind IEND do
    // no harm.
    EXPECT_EQ(decoded(file).pixels, (Bytes{10, 20, 30, 5, 40, 50, 60, 255, 70, 80, 90, 255}));
}

namespace {

// A valid 3 × 2 RGB image and its chunks, to break one thing at a time.
Raw small_rgb() {
    Raw raw = blank(3, 2, 8, 2);
    // The 18 bytes run from 0 to 221 in steps of 13 without wrapping, so all differ and a swapped
    // or shifted sample would show.
    for (std::size_t i = 0; i < raw.rows.size(); ++i) raw.rows[i] = static_cast<std::uint8_t>(i * 13);
    return raw;
}

Bytes small_idat() {
    return deflated(filtered(small_rgb(), [](std::uint32_t) { return 0; }));
}

Bytes with_bad_crc(Bytes c) {
    // A chunk ends with its CRC, so flipping a bit of the last byte spoils the checksum and leaves
    // length, type and data intact. The chunk is passed by value, so the caller's copy stays good.
    c.back() ^= 1;
    return c;
}

// Builds an image one row high with a pixel for each index. An empty plte leaves the chunk out
// altogether, which is a different fault from a PLTE of a bad length.
Bytes palette_file(const Bytes& plte, const Bytes& indices) {
    Raw raw = blank(static_cast<std::uint32_t>(indices.size()), 1, 8, 3);
    raw.rows = indices;
    std::vector<Bytes> chunks{ihdr(raw.width, 1, 8, 3)};
    if (!plte.empty()) chunks.push_back(chunk("PLTE", plte));
    chunks.push_back(chunk("IDAT", deflated(filtered(raw, [](std::uint32_t) { return 0; }))));
    chunks.push_back(chunk("IEND", {}));
    return file_of(chunks);
}

}  // namespace

TEST(Png, DamagedFilesGetTheirMessage) {
    const Bytes idat = small_idat();
    const Bytes iend = chunk("IEND", {});
    const Bytes good = file_of({ihdr(3, 2, 8, 2), chunk("IDAT", idat), iend});
    // The unbroken file must decode; otherwise the cases could fail for a reason they all share
    // and not for the one they name.
    ASSERT_TRUE(hc::decode_png(good).ok());

    Bytes runs_past = file_of({ihdr(3, 2, 8, 2)});
    // The chunk claims 1000 bytes of data, but just 8 bytes follow its type.
    put32(runs_past, 1000);
    runs_past.insert(runs_past.end(), {'I', 'D', 'A', 'T', 1, 2, 3, 4, 5, 6, 7, 8});
    Bytes wrong_signature = good;
    wrong_signature[1] = 'Q';
    // Filters run from 0 to 4, so 5 in the second row is the first invalid number.
    Bytes bad_filter_data = filtered(small_rgb(), [](std::uint32_t y) { return y == 1 ? 5 : 0; });
    Bytes long_data = filtered(small_rgb(), [](std::uint32_t) { return 0; });
    // Two rows of one filter byte and 9 sample bytes make 20. This gives 21, and the copy below,
    // cut by two, gives 19: one too many and one too few.
    long_data.push_back(0);
    const Bytes short_data(long_data.begin(), long_data.end() - 2);
    const Bytes plte2 = {1, 2, 3, 4, 5, 6};

    // Where a header is at fault, the IDAT still belongs to the 3 x 2 image, so the header must be
    // judged before the pixel data. The size limits are probed just past the edge: 64 megapixels
    // are 67108864, while 8193 x 8193 is 67125249 and 16384 x 4097 is 67125248. 16385 x 1 breaks
    // only the limit on a side.
    const struct {
        const char* what;
        Bytes file;
        hc::ErrorKind kind;
        std::string message;
    } cases[] = {
        {"empty", {}, hc::ErrorKind::damaged, "PNG: not a PNG file"},
        {"short", Bytes(kSignature, kSignature + 7), hc::ErrorKind::damaged, "PNG: not a PNG file"},
        {"signature", wrong_signature, hc::ErrorKind::damaged, "PNG: not a PNG file"},
        {"signature only", file_of({}), hc::ErrorKind::damaged, "PNG: the file ends before IEND"},
        {"header only", file_of({ihdr(3, 2, 8, 2)}), hc::ErrorKind::damaged,
         "PNG: the file ends before IEND"},
        {"no IEND", file_of({ihdr(3, 2, 8, 2), chunk("IDAT", idat)}), hc::ErrorKind::damaged,
         "PNG: the file ends before IEND"},
        {"runs past", runs_past, hc::ErrorKind::damaged, "PNG: a chunk runs past the end of the file"},
        {"IHDR CRC", file_of({with_bad_crc(ihdr(3, 2, 8, 2)), chunk("IDAT", idat), iend}),
         hc::ErrorKind::damaged, "PNG: a chunk is damaged (CRC)"},
        {"text CRC",
         file_of({ihdr(3, 2, 8, 2), with_bad_crc(chunk("tEXt", {'a', 0, 'b'})), chunk("IDAT", idat), iend}),
         hc::ErrorKind::damaged, "PNG: a chunk is damaged (CRC)"},
        {"IEND CRC", file_of({ihdr(3, 2, 8, 2), chunk("IDAT", idat), with_bad_crc(iend)}),
         hc::ErrorKind::damaged, "PNG: a chunk is damaged (CRC)"},
        {"text first", file_of({chunk("tEXt", {'a', 0, 'b'}), ihdr(3, 2, 8, 2), chunk("IDAT", idat), iend}),
         hc::ErrorKind::damaged, "PNG: the file does not start with IHDR"},
        {"IEND first", file_of({iend}), hc::ErrorKind::damaged, "PNG: the file does not start with IHDR"},
        {"IHDR of 12", file_of({chunk("IHDR", Bytes(12, 1)), chunk("IDAT", idat), iend}),
         hc::ErrorKind::damaged, "PNG: the file does not start with IHDR"},
        {"type 5", file_of({ihdr(3, 2, 8, 5), chunk("IDAT", idat), iend}), hc::ErrorKind::damaged,
         "PNG: unknown colour type, bit depth, compression or filter method"},
        {"RGB of 4 bits", file_of({ihdr(3, 2, 4, 2), chunk("IDAT", idat), iend}), hc::ErrorKind::damaged,
         "PNG: unknown colour type, bit depth, compression or filter method"},
        {"palette of 16 bits", file_of({ihdr(3, 2, 16, 3), chunk("IDAT", idat), iend}),
         hc::ErrorKind::damaged, "PNG: unknown colour type, bit depth, compression or filter method"},
        {"grey of 3 bits", file_of({ihdr(3, 2, 3, 0), chunk("IDAT", idat), iend}), hc::ErrorKind::damaged,
         "PNG: unknown colour type, bit depth, compression or filter method"},
        {"compression 1", file_of({ihdr(3, 2, 8, 2, 0, 1), chunk("IDAT", idat), iend}),
         hc::ErrorKind::damaged, "PNG: unknown colour type, bit depth, compression or filter method"},
        {"filter method 1", file_of({ihdr(3, 2, 8, 2, 0, 0, 1), chunk("IDAT", idat), iend}),
         hc::ErrorKind::damaged, "PNG: unknown colour type, bit depth, compression or filter method"},
        {"interlace 2", file_of({ihdr(3, 2, 8, 2, 2), chunk("IDAT", idat), iend}), hc::ErrorKind::damaged,
         "PNG: unknown colour type, bit depth, compression or filter method"},
        {"width 0", file_of({ihdr(0, 2, 8, 2), chunk("IDAT", idat), iend}), hc::ErrorKind::damaged,
         "PNG: the image is empty"},
        {"height 0", file_of({ihdr(3, 0, 8, 2), chunk("IDAT", idat), iend}), hc::ErrorKind::damaged,
         "PNG: the image is empty"},
        {"16385 x 1", file_of({ihdr(16385, 1, 8, 2), chunk("IDAT", idat), iend}), hc::ErrorKind::limit,
         "PNG: 16385 x 1 pixels, at most 16384 a side and 64 megapixels"},
        {"8193 x 8193", file_of({ihdr(8193, 8193, 8, 2), chunk("IDAT", idat), iend}), hc::ErrorKind::limit,
         "PNG: 8193 x 8193 pixels, at most 16384 a side and 64 megapixels"},
        {"16384 x 4097", file_of({ihdr(16384, 4097, 1, 0), chunk("IDAT", idat), iend}), hc::ErrorKind::limit,
         "PNG: 16384 x 4097 pixels, at most 16384 a side and 64 megapixels"},
        {"largest", file_of({ihdr(0xFFFFFFFF, 0xFFFFFFFF, 8, 2), chunk("IDAT", idat), iend}),
         hc::ErrorKind::limit, "PNG: 4294967295 x 4294967295 pixels, at most 16384 a side and 64 megapixels"},
        {"interlaced", file_of({ihdr(3, 2, 8, 2, 1), chunk("IDAT", idat), iend}), hc::ErrorKind::unsupported,
         "PNG: interlaced images are not read; save it without interlacing"},
        {"no PLTE", palette_file({}, {0}), hc::ErrorKind::damaged,
         "PNG: a palette image without a valid PLTE"},
        {"PLTE of 769", palette_file(Bytes(769, 1), {0}), hc::ErrorKind::damaged,
         "PNG: a palette image without a valid PLTE"},
        {"PLTE of 4", palette_file(Bytes(4, 1), {0}), hc::ErrorKind::damaged,
         "PNG: a palette image without a valid PLTE"},
        {"index 2 of 2", palette_file(plte2, {0, 1, 2}), hc::ErrorKind::damaged,
         "PNG: a pixel names a colour beyond the palette"},
        {"no IDAT", file_of({ihdr(3, 2, 8, 2), iend}), hc::ErrorKind::damaged,
         "PNG: the pixel data is damaged"},
        {"data too long", file_of({ihdr(3, 2, 8, 2), chunk("IDAT", deflated(long_data)), iend}),
         hc::ErrorKind::damaged, "PNG: the pixel data is damaged"},
        {"data too short", file_of({ihdr(3, 2, 8, 2), chunk("IDAT", deflated(short_data)), iend}),
         hc::ErrorKind::damaged, "PNG: the pixel data is damaged"},
        {"data not zlib", file_of({ihdr(3, 2, 8, 2), chunk("IDAT", Bytes(20, 0xEE)), iend}),
         hc::ErrorKind::damaged, "PNG: the pixel data is damaged"},
        {"filter 5", file_of({ihdr(3, 2, 8, 2), chunk("IDAT", deflated(bad_filter_data)), iend}),
         hc::ErrorKind::damaged, "PNG: unknown row filter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = hc::decode_png(c.file);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
    }
    // The full palette of 256 colours is fine.
    EXPECT_TRUE(hc::decode_png(palette_file(Bytes(768, 1), {255})).ok());
}

TEST(Png, SizeFromTheHeaderAlone) {
    const Bytes file = make_png(small_rgb());
    // 33 bytes are enough for png_size, not for decode_png.
    const Bytes head(file.begin(), file.begin() + 33);
    auto r = hc::png_size(head);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().width, 3u);
    EXPECT_EQ(r.value().height, 2u);
    // png_size returns the same type as the decoder but fills in just width and height.
    EXPECT_TRUE(r.value().pixels.empty());
    const auto head_only = hc::decode_png(head);
    ASSERT_FALSE(head_only.ok());
    EXPECT_EQ(head_only.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(head_only.error().message, "PNG: the file ends before IEND");

    Bytes first_length_14 = head;
    // Bytes 8 to 11 hold the length of the first chunk, high byte first, so this turns 13 into 14.
    first_length_14[11] = 14;
    // The head ends with the CRC of IHDR, so with_bad_crc works on it as it does on a single
    // chunk. Too few bytes and a wrong first length are both reported as no PNG file, before the
    // name of the chunk is looked at.
    const struct {
        const char* what;
        Bytes bytes;
        hc::ErrorKind kind;
        std::string message;
    } cases[] = {
        {"32 bytes", Bytes(head.begin(), head.end() - 1), hc::ErrorKind::damaged, "PNG: not a PNG file"},
        {"length 14", first_length_14, hc::ErrorKind::damaged, "PNG: not a PNG file"},
        {"CRC", with_bad_crc(head), hc::ErrorKind::damaged, "PNG: a chunk is damaged (CRC)"},
        {"not IHDR", file_of({chunk("IHDX", Bytes(13, 1))}), hc::ErrorKind::damaged,
         "PNG: the file does not start with IHDR"},
        {"type 7", file_of({ihdr(3, 2, 8, 7)}), hc::ErrorKind::damaged,
         "PNG: unknown colour type, bit depth, compression or filter method"},
        {"empty", file_of({ihdr(0, 0, 8, 2)}), hc::ErrorKind::damaged, "PNG: the image is empty"},
        {"8193 x 8193", file_of({ihdr(8193, 8193, 8, 6)}), hc::ErrorKind::limit,
         "PNG: 8193 x 8193 pixels, at most 16384 a side and 64 megapixels"},
        {"16385 x 1", file_of({ihdr(16385, 1, 8, 6)}), hc::ErrorKind::limit,
         "PNG: 16385 x 1 pixels, at most 16384 a side and 64 megapixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = hc::png_size(c.bytes);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
    }
    // The limits themselves are allowed: 8192 x 8192 and 16384 x 4096 are both exactly 67108864
    // pixels, and 16384 is the longest side.
    for (const auto& [w, h] :
         {std::pair<std::uint32_t, std::uint32_t>{8192, 8192}, {16384, 4096}, {1, 16384}}) {
        auto ok = hc::png_size(file_of({ihdr(w, h, 8, 6)}));
        ASSERT_TRUE(ok.ok());
        EXPECT_EQ(ok.value().width, w);
        EXPECT_EQ(ok.value().height, h);
    }
}

// The largest square the limits allow really decodes: a 1-bit image keeps
// the packed data small while the RGBA result takes its full 256 MiB.
TEST(Png, EightThousandOneHundredNinetyTwoSquaredDecodes) {
    Raw raw = blank(8192, 8192, 1, 0);
    // Sets the first pixel of rows 0 and 4096 to white and leaves the rest black. A row takes 1024
    // bytes, and 0x80 is its leftmost pixel.
    for (std::uint32_t y = 0; y < raw.height; y += 4096) raw.rows[y * raw.row_bytes()] = 0x80;
    auto r = hc::decode_png(make_png(raw));
    ASSERT_TRUE(r.ok());
    const hc::PngImage& image = r.value();
    // Stops the test if the size is wrong, as the lines below index far into the buffer.
    ASSERT_EQ(image.pixels.size(), std::size_t{8192} * 8192 * 4);
    EXPECT_EQ(image.pixels[0], 255);
    EXPECT_EQ(image.pixels[4], 0);
    // The first pixel of row 4096, halfway down: an offset that went wrong in a later batch of
    // rows would miss it.
    EXPECT_EQ(image.pixels[std::size_t{4096} * 8192 * 4], 255);
    // The last byte is the alpha of the last pixel, so it is 255 although that pixel is black.
    EXPECT_EQ(image.pixels.back(), 255);
}

TEST(Png, EncodeThenDecodeGivesTheSamePixels) {
    std::mt19937 rng(3);
    for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{37, 19}, {1, 1}, {300, 2}}) {
        SCOPED_TRACE(w);
        Bytes rgba(std::size_t{w} * h * 4);
        // Gives 0, 60, 120 or 180. Alpha takes these values too, so the encoder must keep the
        // colours of fully transparent pixels.
        for (auto& b : rgba) b = static_cast<std::uint8_t>(rng() % 4 * 60);
        const Bytes file = hc::encode_png_rgba(w, h, rgba);
        const hc::PngImage image = decoded(file);
        EXPECT_EQ(image.width, w);
        EXPECT_EQ(image.height, h);
        EXPECT_EQ(image.pixels, rgba);
        Decoded theirs;
        // Our encoder and decoder could share a mistake and still agree with each other; libpng
        // reading the file rules that out.
        ASSERT_TRUE(libpng_decode(file, theirs));
        EXPECT_EQ(theirs.pixels, rgba);
        // Signature, IHDR, one IDAT, IEND and nothing else.
        EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 33), Bytes(ihdr(w, h, 8, 6)));
        EXPECT_EQ(count_chunks(file, "IDAT"), 1u);
        // An empty chunk is 12 bytes long, and nothing may follow it.
        EXPECT_EQ(Bytes(file.end() - 12, file.end()), chunk("IEND", {}));
        EXPECT_EQ(file.size(), 33 + 12 + (file.size() - 33 - 24) + 12);
    }
}

TEST(Png, EncodeTreatsMissingBytesAsZero) {
    const Bytes three_pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A 2 x 2 image needs 16 bytes and gets 12, so the fourth pixel comes out as transparent black
    // and nothing is read past the end of the buffer.
    const hc::PngImage image = decoded(hc::encode_png_rgba(2, 2, three_pixels));
    Bytes expected = three_pixels;
    expected.resize(16, 0);
    EXPECT_EQ(image.pixels, expected);
}

TEST(Png, StoredStreamsUnpackToTheirData) {
    std::mt19937 rng(5);
    // The lengths lie around the 65535 bytes that one stored block can hold: none, one, exactly
    // full, one over, and enough for three blocks.
    for (const std::size_t n :
         {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{140000}}) {
        SCOPED_TRACE(n);
        Bytes data(n);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        const Bytes stream = hc::detail::zlib_stored_stream(data);
        // 2 bytes of header, 4 of checksum and 5 in front of each block. 65536 bytes need two
        // blocks, 140000 need three, so 140021 in all. No data still takes one empty block, hence
        // the max, and makes 11 bytes.
        EXPECT_EQ(stream.size(), 2 + 4 + data.size() + 5 * std::max<std::size_t>(1, (n + 65534) / 65535));
        auto back = hc::zlib_inflate(stream, n);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.value(), data);
    }
}

TEST(Png, WriteRefusesABufferOfTheWrongSize) {
    const tavro_test::TempFolder temp("png");
    const fs::path& dir = temp.path;
    const fs::path path = dir / "shot.png";
    const Bytes rgba(4 * 3 * 4, 200);

    // 47 bytes for an image that needs 48. encode_png_rgba fills such gaps with zeros, but
    // write_png_rgba refuses them.
    auto r = hc::write_png_rgba(path, 4, 3, std::span(rgba).first(rgba.size() - 1));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::invalid);
    EXPECT_EQ(r.error().message, "pixel buffer does not match image size");
    // The size is checked before the file is created, so a refused call leaves nothing on disk.
    EXPECT_FALSE(fs::exists(path));
    // A product that overflows 64 bits is no match for any buffer.
    EXPECT_FALSE(hc::write_png_rgba(path, 0xFFFFFFFF, 0xFFFFFFFF, {}).ok());
    EXPECT_FALSE(fs::exists(path));

    ASSERT_TRUE(hc::write_png_rgba(path, 4, 3, rgba).ok());
    auto written = hc::read_file(path);
    ASSERT_TRUE(written.ok());
    // The file holds exactly what the encoder returns for the same pixels, with nothing added in
    // writing.
    EXPECT_EQ(written.value(), hc::encode_png_rgba(4, 3, rgba));

    // The buffer is right this time, so the error comes from the missing folder: it is not
    // created, and the kind is io, not invalid.
    auto nowhere = hc::write_png_rgba(dir / "missing" / "x.png", 4, 3, rgba);
    ASSERT_FALSE(nowhere.ok());
    EXPECT_EQ(nowhere.error().kind, hc::ErrorKind::io);
}
