/*
 * Checks ta::read_cursor against DLLs that halvwrite builds in memory. A picture drawn from two
 * bit patterns is wrapped as a cursor resource, a cursor group and a PE file; the success tests
 * read it back and compare size, hot spot and pixels with the same patterns. The failure test
 * starts from good bytes, spoils one place at a time with patched or cut, and pins both the error
 * kind and the message. The fixed offsets rest on the layout the PE writer produces, so a change
 * there moves them.
 */
#include "assets/cursor.h"

#include <gtest/gtest.h>

#include "tools/halvwrite/pe_writer.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
namespace hw = halvwrite;

using Bytes = std::vector<std::uint8_t>;

namespace {

// The writer places the PE header here, and the DOS header holds this offset at 0x3C. Four
// signature bytes come first, so the COFF header starts at 0x84.
constexpr std::uint32_t kPeHeader = 0x80;
constexpr std::uint32_t kCoff = kPeHeader + 4;

// With and_bit this gives the four mask combinations within the first two rows: (0,0) has both
// bits, (1,0) only AND, (1,1) only XOR and (0,1) neither. The patterns also differ from row to
// row, so an image read upside down would not match.
bool xor_bit(std::uint32_t x, std::uint32_t y) {
    return (x + 2 * y) % 3 == 0;
}
bool and_bit(std::uint32_t x, std::uint32_t y) {
    return (x * y + y) % 5 == 0;
}

// Masks are filled row by row from the top, one entry per pixel, so pixel (x, y) lies at y * width
// + x. The colours are 0xRRGGBB: the pixel test expects 0x102030 back as the bytes 10, 20, 30.
// Sizes and hot spots are not checked here, which lets the failure cases ask for a width of 257 or
// a hot spot outside the picture.
hw::CursorPicture picture(std::uint32_t width, std::uint32_t height, std::uint16_t hot_x = 0,
                          std::uint16_t hot_y = 0) {
    hw::CursorPicture cursor;
    cursor.width = width;
    cursor.height = height;
    cursor.hot_x = hot_x;
    cursor.hot_y = hot_y;
    cursor.colour0 = 0x102030;
    cursor.colour1 = 0xA0B0C0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            cursor.xor_mask.push_back(xor_bit(x, y) ? 1 : 0);
            cursor.and_mask.push_back(and_bit(x, y) ? 1 : 0);
        }
    }
    return cursor;
}

Bytes dll_with(const std::vector<hw::PeResource>& resources, bool pe32_plus = false) {
    hw::PeOptions options;
    options.pe32_plus = pe32_plus;
    return hw::pe_file(resources, options);
}

Bytes dll_of(const hw::CursorPicture& cursor, std::uint16_t group = 1, bool pe32_plus = false) {
    return dll_with(hw::cursor_group(group, 1, std::vector{cursor}), pe32_plus);
}

// A group and a cursor whose resource bytes are given as they are.
Bytes dll_of_resource(const Bytes& cursor_bytes) {
    const std::uint16_t ids[] = {1};
    // The group entry describes a 32x32 cursor whatever cursor_bytes holds. A test that gets
    // another size back therefore knows that it was read from the cursor itself.
    const hw::CursorPicture pictures[] = {picture(32, 32)};
    return dll_with({{1, 1, std::nullopt, 0x409, cursor_bytes},
                     {12, 1, std::nullopt, 0x409, hw::cursor_group_resource(pictures, ids)}});
}

// The counterpart of dll_of_resource: the cursor with id 1 is sound and the group's bytes are the
// caller's, so a failure comes from the group.
Bytes dll_of_group(const Bytes& group_bytes) {
    return dll_with({{1, 1, std::nullopt, 0x409, hw::cursor_resource(picture(32, 32))},
                     {12, 1, std::nullopt, 0x409, group_bytes}});
}

// Writes the low `width` bytes of value in little-endian order: 0x4D5A with width 2 becomes 5A 4D,
// which reads "ZM" and not "MZ". The bytes are taken by value, so the caller's buffer stays usable
// for the next case. There is no bounds check; at + width must not pass the end.
Bytes patched(Bytes bytes, std::size_t at, std::uint32_t value, int width = 4) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Uses EXPECT because a fatal gtest assertion cannot stand in a function that returns a value.
// After a failure the caller goes on with an empty image. The message is streamed only when the
// check fails, so error() is not asked of a good result.
ta::CursorImage read_ok(const Bytes& dll, std::uint16_t group = 1) {
    auto r = ta::read_cursor(dll, group);
    EXPECT_TRUE(r.ok()) << r.error().message;
    return r.ok() ? std::move(r).value() : ta::CursorImage{};
}

}  // namespace

// The parameter selects PE32+ when true. Its optional header is laid out differently, so the same
// picture has to be found at other offsets.
class CursorFromPe : public testing::TestWithParam<bool> {};

TEST_P(CursorFromPe, RowsComeOutTopFirstWithTheHotSpotAndAlphaRules) {
    const ta::CursorImage image = read_ok(dll_of(picture(32, 32, 5, 7), 1, GetParam()));
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 32u);
    EXPECT_EQ(image.hot_x, 5u);
    EXPECT_EQ(image.hot_y, 7u);
    // Must hold before the loop, which indexes four bytes for each pixel without a check of its
    // own.
    ASSERT_EQ(image.rgba.size(), 32u * 32 * 4);
    // Counts the pixels by [XOR bit][AND bit], so that the loop below cannot pass on a pattern
    // that lacks one of the combinations.
    int seen[2][2] = {};
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const bool x_bit = xor_bit(x, y);
            const bool a_bit = and_bit(x, y);
            ++seen[x_bit][a_bit];
            // XOR 1 with AND 0 is colour 1; everything else colour 0; only AND 1 with XOR 0 is see-through.
            const Bytes colour = x_bit && !a_bit ? Bytes{0xA0, 0xB0, 0xC0} : Bytes{0x10, 0x20, 0x30};
            const std::uint8_t alpha = a_bit && !x_bit ? 0 : 255;
            // Row 0 is the top row here: pixel (1, 2) starts at byte (2 * 32 + 1) * 4 = 260.
            const std::size_t at = (y * 32 + x) * 4;
            ASSERT_EQ(Bytes(image.rgba.begin() + at, image.rgba.begin() + at + 3), colour) << x << "," << y;
            ASSERT_EQ(image.rgba[at + 3], alpha) << x << "," << y;
        }
    }
    for (const auto& row : seen) {
        for (const int count : row) EXPECT_GT(count, 0);  // the pattern holds every combination
    }
}

INSTANTIATE_TEST_SUITE_P(Pe32AndPe32Plus, CursorFromPe, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Pe32Plus" : "Pe32";
                         });

// Both rules are needed for a 16x16 result. Group 9 exists in two languages: 0x407 lists the small
// cursor and then the large one, 0x409 lists only the large one. Taking the second language or the
// second entry would give 48x40 with a hot_y of 4.
TEST(Cursor, TheFirstLanguageAndTheFirstCursorOfAGroupAreUsed) {
    const hw::CursorPicture small = picture(16, 16, 1, 2);
    const hw::CursorPicture large = picture(48, 40, 3, 4);
    const std::uint16_t first_ids[] = {20, 21};
    const std::uint16_t second_ids[] = {21};
    const hw::CursorPicture pair[] = {small, large};
    const hw::CursorPicture only_large[] = {large};
    const Bytes dll = dll_with({
        {1, 20, std::nullopt, 0x409, hw::cursor_resource(small)},
        {1, 21, std::nullopt, 0x409, hw::cursor_resource(large)},
        {12, 9, std::nullopt, 0x407, hw::cursor_group_resource(pair, first_ids)},
        {12, 9, std::nullopt, 0x409, hw::cursor_group_resource(only_large, second_ids)},
    });
    const ta::CursorImage image = read_ok(dll, 9);
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.height, 16u);
    EXPECT_EQ(image.hot_y, 2u);
}

// A side of 256 is the largest accepted, and a hot spot of 255 is its last column and row. The
// neighbours just outside, 257 and a hot spot equal to the side, are in the failure table.
TEST(Cursor, LargestSizesAreAccepted) {
    const ta::CursorImage big = read_ok(dll_of(picture(256, 256, 255, 255)));
    EXPECT_EQ(big.width, 256u);
    EXPECT_EQ(big.height, 256u);
    // A stored height of 513 still makes 256 rows.
    const Bytes odd = patched(hw::cursor_resource(picture(256, 256)), 12, 513);
    EXPECT_EQ(read_ok(dll_of_resource(odd)).height, 256u);
}

TEST(Cursor, EveryFailureInItsOrder) {
    const Bytes good = dll_of(picture(32, 32, 4, 4));
    const Bytes plus = dll_of(picture(32, 32), 1, true);
    // The resource entry of the PE32 data directories: 20 bytes of COFF header, 96 bytes of
    // optional header before the directories, then two entries of 8 bytes, which makes 132. PE32+
    // has 16 bytes more in front, hence the 148 used with `plus`.
    const std::uint32_t rva_at = kCoff + 132;
    // The section table follows the COFF header and the 224 bytes of a PE32 optional header. Each
    // section header has 40 bytes with the file position of its data at 20, so sections_at + 40 +
    // 20 moves the data of the second section.
    const std::uint32_t sections_at = kCoff + 20 + 224;
    const Bytes resource = hw::cursor_resource(picture(32, 32));
    const hw::CursorPicture pictures[] = {picture(32, 32)};
    // The group is the last data of the file: its final byte is the cursor id 1.
    std::size_t group_end = good.size();
    while (good[group_end - 1] == 0) --group_end;

    // One byte less than a DOS header but with the right letters, so that the length and not the
    // signature makes it fail.
    Bytes short_mz(63, 0);
    short_mz[0] = 'M';
    short_mz[1] = 'Z';
    hw::CursorPicture four_bits = picture(32, 32);
    four_bits.bits_per_pixel = 4;
    hw::CursorPicture true_colour = picture(32, 32);
    true_colour.bits_per_pixel = 32;
    // The DLL holds cursor 1 alone, so a group that names 99 is well formed and yet leads nowhere.
    const std::uint16_t missing_id[] = {99};

    struct Case {
        const char* label;
        Bytes dll;
        std::uint16_t group;
        hc::ErrorKind kind;
        std::string message;
    };
    const hc::ErrorKind damaged = hc::ErrorKind::damaged;
    // The rows follow the reader's path: DOS and PE header, optional header, resource table,
    // sections, group, cursor header, size, bits. Numbers sit next to a limit: 19 bytes end in the
    // middle of the bit count at 18 and 19, a stored height of 1 gives 0 rows and 514 gives 257.
    // Values such as 0xFFFFFFFE and 0xFFFFFFF0 would wrap if a length were added to them in 32
    // bits. A group whose data cannot be reached counts as not_found, one with wrong contents as
    // damaged.
    const Case cases[] = {
        {"empty file", {}, 1, damaged, "cursor resource: not a PE file"},
        {"one byte", {'M'}, 1, damaged, "cursor resource: not a PE file"},
        {"under 64 bytes", short_mz, 1, damaged, "cursor resource: not a PE file"},
        {"no MZ", patched(good, 0, 0x4D5A, 2), 1, damaged, "cursor resource: not a PE file"},
        {"PE header beyond the file", patched(good, 0x3C, 0xFFFFFFFE), 1, damaged,
         "cursor resource: not a PE file"},
        {"no PE signature", patched(good, kPeHeader, 0x00004551), 1, damaged,
         "cursor resource: not a PE file"},
        {"cut in the COFF header", cut(good, kCoff + 10), 1, damaged, "cursor resource: no optional header"},
        {"unknown magic", patched(good, kCoff + 20, 0x107, 2), 1, damaged,
         "cursor resource: no optional header"},
        {"no resource table", patched(good, rva_at, 0), 1, damaged, "cursor resource: no resources"},
        {"PE32+ reads the table 16 bytes on", patched(plus, kCoff + 148, 0), 1, damaged,
         "cursor resource: no resources"},
        {"cut before the resource address", cut(good, rva_at + 2), 1, damaged,
         "cursor resource: no resources"},
        {"section table cut off", patched(good, kCoff + 2, 0xFFFF, 2), 1, damaged,
         "cursor resource: section table cut off"},
        {"no sections", patched(good, kCoff + 2, 0, 2), 1, damaged,
         "cursor resource: resources outside the sections"},
        {"resources in no section", patched(good, rva_at, 0x9000), 1, damaged,
         "cursor resource: resources outside the sections"},
        {"no such group", good, 7, hc::ErrorKind::not_found, "cursor resource 7 missing"},
        {"group only by name",
         dll_with({{1, 1, std::nullopt, 0x409, resource},
                   {12, 0, std::string("3"), 0x409,
                    hw::cursor_group_resource(pictures, std::vector<std::uint16_t>{1})}}),
         3, hc::ErrorKind::not_found, "cursor resource 3 missing"},
        {"resources past the file", patched(good, sections_at + 40 + 20, 0x10000), 1,
         hc::ErrorKind::not_found, "cursor resource 1 missing"},
        {"group data past the file", cut(good, group_end - 1), 1, hc::ErrorKind::not_found,
         "cursor resource 1 missing"},
        {"group of two bytes", dll_of_group(Bytes{0, 0}), 1, damaged, "cursor resource: not a cursor group"},
        {"group of icons",
         dll_of_group(patched(hw::cursor_group_resource(pictures, std::vector<std::uint16_t>{1}), 2, 1, 2)),
         1, damaged, "cursor resource: not a cursor group"},
        {"empty group", dll_of_group(Bytes{0, 0, 2, 0, 0, 0}), 1, damaged,
         "cursor resource: not a cursor group"},
        {"group without its entry", dll_of_group(Bytes{0, 0, 2, 0, 1, 0, 32, 0}), 1, damaged,
         "cursor resource: not a cursor group"},
        {"cursor missing", dll_of_group(hw::cursor_group_resource(pictures, missing_id)), 1, damaged,
         "cursor resource: cursor image missing"},
        {"cursor header cut off", dll_of_resource(cut(resource, 19)), 1, damaged,
         "cursor resource: cursor header cut off"},
        {"4-bit cursor", dll_of(four_bits), 1, hc::ErrorKind::unsupported,
         "cursor resource: only black-and-white cursors"},
        {"32-bit cursor", dll_of(true_colour), 1, hc::ErrorKind::unsupported,
         "cursor resource: only black-and-white cursors"},
        {"257 wide", dll_of(picture(257, 32)), 1, damaged, "cursor resource: cursor size"},
        {"0 wide", dll_of_resource(patched(resource, 8, 0)), 1, damaged, "cursor resource: cursor size"},
        {"stored height 1", dll_of_resource(patched(resource, 12, 1)), 1, damaged,
         "cursor resource: cursor size"},
        {"stored height 514", dll_of_resource(patched(resource, 12, 514)), 1, damaged,
         "cursor resource: cursor size"},
        {"hot spot on the right edge", dll_of(picture(32, 32, 32, 0)), 1, damaged,
         "cursor resource: cursor size"},
        {"hot spot on the bottom edge", dll_of(picture(32, 32, 0, 32)), 1, damaged,
         "cursor resource: cursor size"},
        {"masks one byte short", dll_of_resource(cut(resource, resource.size() - 1)), 1, damaged,
         "cursor resource: cursor bits cut off"},
        {"huge header size", dll_of_resource(patched(resource, 4, 0xFFFFFFF0)), 1, damaged,
         "cursor resource: cursor bits cut off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = ta::read_cursor(c.dll, c.group);
        // Fatal, since the next lines read error(), which a successful result does not have.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
    }
    // Shows that the file behind most cases is readable, so their errors come from the damage done
    // to the copies.
    EXPECT_EQ(read_ok(good).hot_x, 4u);
}
