#include "halvkit/core/png.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/alloc/allocation_counter.h"
#include "tests/support/png_writer.h"

namespace tp = tavro_test::png;

// Rows are unpacked and converted a batch at a time: besides the RGBA picture
// the decoder holds only a batch of rows, two unfiltered rows, zlib's state
// and the list of chunks, never a second image-sized buffer. Wider samples
// (RGB 16) would need a raw buffer half again as large as the picture.
TEST(PngMemory, DecodingAllocatesThePictureAndLittleElse) {
    const struct {
        std::uint8_t colour_type;
        std::uint8_t depth;
    } kinds[] = {{6, 8}, {2, 16}, {0, 8}, {3, 8}, {6, 16}};
    constexpr std::uint32_t kSide = 512;
    constexpr std::size_t kPicture = std::size_t{kSide} * kSide * 4;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(testing::Message() << "type " << int{kind.colour_type} << " depth " << int{kind.depth});
        std::mt19937 rng(kind.colour_type);
        tp::Raw raw = tp::blank(kSide, kSide, kind.depth, kind.colour_type);
        for (std::uint8_t& b : raw.rows) b = static_cast<std::uint8_t>(rng());
        tp::Options options{-1, 3, {}, {}, {}, 1};
        if (kind.colour_type == 3) options.plte.assign(256 * 3, 7);
        const tp::Bytes file = tp::make_png(raw, options);

        bool decoded = false;
        const auto stats =
            tavro_test::count_allocations([&] { decoded = halvkit::core::decode_png(file).ok(); });
        ASSERT_TRUE(decoded);
        EXPECT_EQ(stats.largest, kPicture);
        EXPECT_LT(stats.bytes, kPicture + 256 * 1024);
    }
}
