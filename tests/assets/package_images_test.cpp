/*
 * Checks how sprite sizes shrink with the zoom, how flags and images are looked up by id, and how
 * the text of a graphics.toml becomes a list of images with sprite numbers. The graphics tests
 * share a fixture that writes PNG files to a temporary folder and hands the text straight to
 * apply_graphics_file. Each read returns its own warnings while the image list stays with the
 * test, so several reads can build on one another; the numbering across packages and the refusal
 * of repeated ids are reached that way.
 */
#include "assets/package_images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "halvkit/core/files.h"
#include "tests/support/package_builder.h"
#include "tests/support/temp_folder.h"

namespace ta = tavro::assets;

// Each zoom step halves the size and the result is rounded up: 33 becomes 17 at zoom 1 and 9 at
// zoom 2. A side of 1 stays 1, and 0 stays 0.
TEST(PackageImages, SpriteSizesPerZoomRoundUp) {
    struct Case {
        std::uint32_t side;
        std::uint32_t at[4];  // zoom 0, 1, 2 and a shift beyond any size
    };
    // The largest 32-bit side catches an overflowing sum: adding 1 to 0xFFFFFFFF before halving
    // would wrap to 0 in 32 bits, where 0x80000000 is expected.
    const Case cases[] = {
        {33, {33, 17, 9, 1}},        {64, {64, 32, 16, 1}},
        {1, {1, 1, 1, 1}},           {0, {0, 0, 0, 0}},
        {1024, {1024, 512, 256, 1}}, {0xFFFFFFFF, {0xFFFFFFFF, 0x80000000, 0x40000000, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        ta::PackageImage image;
        image.width = c.side;
        image.height = c.side;
        for (std::size_t zoom = 0; zoom < 3; ++zoom) {
            EXPECT_EQ(ta::package_sprite_width(image, zoom), c.at[zoom]);
            EXPECT_EQ(ta::package_sprite_height(image, zoom), c.at[zoom]);
        }
        // C++ leaves a shift by 40 undefined for a 32-bit value, so this zoom can't be a plain
        // shift of the side. Sides above 0 give 1 here.
        EXPECT_EQ(ta::package_sprite_width(image, 40), c.at[3]);
    }
    // The cases above are square, so swapped sides would go unnoticed there. Here 33 / 4 rounds up
    // to 9 and 7 / 4 to 2.
    ta::PackageImage wide;
    wide.width = 33;
    wide.height = 7;
    EXPECT_EQ(ta::package_sprite_width(wide, 2), 9u);
    EXPECT_EQ(ta::package_sprite_height(wide, 2), 2u);
}

// The results are compared as addresses, so the pointer must lead into the caller's own vector
// and, for a banner given twice, to the earlier entry. Case counts, the mere beginning of a banner
// is no match, and an empty list gives nullptr.
TEST(PackageImages, TheFirstFlagOfExactlyThatBanner) {
    std::vector<ta::PackageFlag> flags(4);
    flags[0].banner = "halvoria:red";
    flags[1].banner = "halvoria:blue";
    flags[2].banner = "halvoria:red";
    flags[3].banner = "halvoria:Red";
    EXPECT_EQ(ta::find_package_flag(flags, "halvoria:red"), &flags[0]);
    EXPECT_EQ(ta::find_package_flag(flags, "halvoria:blue"), &flags[1]);
    EXPECT_EQ(ta::find_package_flag(flags, "halvoria:Red"), &flags[3]);
    EXPECT_EQ(ta::find_package_flag(flags, "halvoria:re"), nullptr);
    EXPECT_EQ(ta::find_package_flag({}, "halvoria:red"), nullptr);
}

namespace graphics_file_test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A package "pk" with PNG files of the sizes the cases need.
struct Folder {
    // Has to stay above pk: members are set up in the order of declaration, and the builder needs
    // temp.path.
    tavro_test::TempFolder temp{"package_graphics"};
    tavro_test::PackageBuilder pk{"pk", temp.path / "pk"};

    // The sizes decide the cell counts. At 64 x 32, walls.png holds 4 x 3 = 12 sprites; medium
    // cells are 32 x 16, so medium_128.png holds 12 too, but medium_96.png only 3 x 3 = 9.
    // dots.png has 16384 x 2 = 32768 cells of one pixel, enough to reach the limit of 25535
    // sprites.
    Folder() {
        pk.png("gfx/walls.png", 256, 96)
            .png("gfx/medium_96.png", 96, 48)
            .png("gfx/medium_128.png", 128, 48)
            .png("gfx/small_48.png", 48, 24)
            .png("gfx/small_64.png", 64, 24)
            .png("gfx/tiny.png", 50, 20)
            .png("gfx/wide.png", 1024, 32)
            .png("gfx/deep/walls.png", 256, 96)
            .png("gfx/odd.png", 66, 32)
            .png("gfx/odd_34.png", 34, 16)
            .png("gfx/odd_33.png", 33, 16)
            .png("gfx/odd_18.png", 18, 8)
            .png("gfx/odd_17.png", 17, 8)
            .png("gfx/dots.png", 16384, 2)
            .text("gfx/notes.txt", "not a picture");
    }

    std::string path(std::string_view file) const { return halvkit::core::path_to_utf8(pk.folder / file); }

    // Appends to the caller's list and returns only the warnings of this call. The package
    // argument changes the id prefix but not the folder, so "other" finds the same pictures.
    Lines read(std::vector<ta::PackageImage>& images, std::string_view text,
               std::string_view package = "pk") const {
        Lines warnings;
        ta::apply_graphics_file(images, package, pk.folder, text, warnings);
        return warnings;
    }
};

std::string walls(std::string_view more) {
    return "[walls]\nimage = \"gfx/walls.png\"\nwidth = 64\nheight = 32\n" + std::string(more);
}

TEST(GraphicsFile, ImagesAreCheckedAgainstTheirFilesHeaders) {
    const Folder folder;
    const std::string head = "pk/graphics.toml line 1: pk:walls";
    const std::string path_message = "is the path of a PNG file in the package, folders split by '/'";
    // A wrong value in a known field costs the image, with a warning on that field's line, whereas
    // an unknown field such as 'colour' only warns. What concerns the image as a whole, such as a
    // missing field or too few cells, is reported on the line of the table's header.
    const struct {
        // Backslashes are escaped twice: four of them here are two in the TOML text and one in the
        // path.
        std::string text;
        // Without a 'count' the number of whole cells in the large image is taken. A given count
        // may be lower, as 10 of 12 is, but not higher, as 13 is.
        std::uint32_t count;  // 0: refused
        Lines warnings;
    } cases[] = {
        {walls(""), 12, {}},
        {walls("count = 10\n"), 10, {}},
        {walls("count = 13\n"), 0, {head + ": 'count' is 13, the image holds 12 sprites of 64 x 32"}},
        {walls("image_medium = \"gfx/medium_96.png\"\n"),
         0,
         {head + ": gfx/medium_96.png holds 9 sprites of 32 x 16, the large image 12"}},
        {walls("image_medium = \"gfx/medium_128.png\"\n"), 12, {}},
        {walls("image_small = \"gfx/small_48.png\"\n"),
         0,
         {head + ": gfx/small_48.png holds 9 sprites of 16 x 8, the large image 12"}},
        {walls("image_small = \"gfx/small_64.png\"\ncount = 11\n"), 11, {}},
        // Cells of a 33 pixels wide sprite are 17 wide at the medium level and 9 at the small one.
        {"[walls]\nimage = \"gfx/odd.png\"\nimage_medium = \"gfx/odd_34.png\"\nimage_small = "
         "\"gfx/odd_18.png\"\n"
         "width = 33\nheight = 32\n",
         2,
         {}},
        {"[walls]\nimage = \"gfx/odd.png\"\nimage_medium = \"gfx/odd_33.png\"\nwidth = 33\nheight = 32\n",
         0,
         {head + ": gfx/odd_33.png holds 1 sprites of 17 x 16, the large image 2"}},
        {"[walls]\nimage = \"gfx/odd.png\"\nimage_small = \"gfx/odd_17.png\"\nwidth = 33\nheight = 32\n",
         0,
         {head + ": gfx/odd_17.png holds 1 sprites of 9 x 8, the large image 2"}},
        {"[walls]\nimage = \"gfx/tiny.png\"\nwidth = 64\nheight = 32\n",
         0,
         {head + ": the image is smaller than one sprite"}},
        {"[walls]\nimage = \"gfx/tiny.png\"\nwidth = 64\nheight = 32\ncount = 1\n",
         0,
         {head + ": 'count' is 1, the image holds 0 sprites of 64 x 32"}},
        {"[walls]\nimage = \"gfx/wide.png\"\nwidth = 1024\nheight = 32\n", 1, {}},
        {"[walls]\nimage = \"gfx/wide.png\"\nwidth = 1025\nheight = 32\n",
         0,
         {"pk/graphics.toml line 3: 'width' is a number from 1 to 1024"}},
        {"[walls]\nimage = \"gfx/wide.png\"\nwidth = 0\nheight = 32\n",
         0,
         {"pk/graphics.toml line 3: 'width' is a number from 1 to 1024"}},
        {"[walls]\nimage = \"gfx/wide.png\"\nwidth = \"64\"\nheight = 32\n",
         0,
         {"pk/graphics.toml line 3: 'width' is a number from 1 to 1024"}},
        {"[walls]\nimage = \"gfx/wide.png\"\nwidth = 64\nheight = true\n",
         0,
         {"pk/graphics.toml line 4: 'height' is a number from 1 to 1024"}},
        {walls("count = 25536\n"), 0, {"pk/graphics.toml line 5: 'count' is a number from 1 to 25535"}},
        {walls("count = 0\n"), 0, {"pk/graphics.toml line 5: 'count' is a number from 1 to 25535"}},
        {walls("colour = \"red\"\n"),
         12,
         {"pk/graphics.toml line 5: 'colour' is no field of an image and is passed over"}},
        {"[walls]\nimage = \"../pk/gfx/walls.png\"\nwidth = 64\nheight = 32\n",
         0,
         {"pk/graphics.toml line 2: 'image' " + path_message}},
        {"[walls]\nimage = \"/gfx/walls.png\"\nwidth = 64\nheight = 32\n",
         0,
         {"pk/graphics.toml line 2: 'image' " + path_message}},
        {"[walls]\nimage = \"gfx//walls.png\"\nwidth = 64\nheight = 32\n",
         0,
         {"pk/graphics.toml line 2: 'image' " + path_message}},
        {"[walls]\nimage = \"gfx\\\\walls.png\"\nwidth = 64\nheight = 32\n",
         0,
         {"pk/graphics.toml line 2: 'image' " + path_message}},
        {"[walls]\nimage = 7\nwidth = 64\nheight = 32\n",
         0,
         {"pk/graphics.toml line 2: 'image' " + path_message}},
        {walls("image_small = \"\"\n"), 0, {"pk/graphics.toml line 5: 'image_small' " + path_message}},
        {"[walls]\nimage = \"gfx/deep/walls.png\"\nwidth = 64\nheight = 32\n", 12, {}},
        {"[walls]\nimage_medium = \"gfx/medium_128.png\"\nwidth = 64\nheight = 32\n",
         0,
         {head + " needs an 'image', a 'width' and a 'height'"}},
        {"[walls]\nimage = \"gfx/walls.png\"\nwidth = 64\n",
         0,
         {head + " needs an 'image', a 'width' and a 'height'"}},
        {"[walls]\n", 0, {head + " needs an 'image', a 'width' and a 'height'"}},
        // The medium and small files are not read once the large one fails.
        {"[walls]\nimage = \"gfx/none.png\"\nimage_medium = \"gfx/gone.png\"\nwidth = 64\nheight = 32\n",
         0,
         {head + ": gfx/none.png: cannot open file: " + folder.path("gfx/none.png")}},
        {"[walls]\nimage = \"gfx/notes.txt\"\nwidth = 64\nheight = 32\n",
         0,
         {head + ": gfx/notes.txt: PNG: not a PNG file"}},
        {"[walls]\nimage = \"gfx\"\nwidth = 64\nheight = 32\n",
         0,
         {head + ": gfx: not a file: " + folder.path("gfx")}},
        {"[walls]\nimage = \"gfx/walls.png\"\n[walls]\n",
         0,
         {"pk/graphics.toml line 3: the table [walls] is given twice"}},
        {"[Walls]\nimage = 5\n",
         0,
         {"pk/graphics.toml line 1: [Walls]: an image's name holds only lower case letters, digits and '_'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh list per case makes each accepted image start at sprite number 40000.
        std::vector<ta::PackageImage> images;
        EXPECT_EQ(folder.read(images, c.text), c.warnings);
        ASSERT_EQ(images.size(), c.count == 0 ? 0u : 1u);
        if (c.count == 0) continue;
        EXPECT_EQ(images[0].id, "pk:walls");
        EXPECT_EQ(images[0].first, 40000u);
        EXPECT_EQ(images[0].count, c.count);
    }
}

TEST(GraphicsFile, AnImageKeepsItsFilesAndSizes) {
    const Folder folder;
    std::vector<ta::PackageImage> images;
    EXPECT_EQ(folder.read(images, walls("image_small = \"gfx/small_64.png\"\n")), Lines{});
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 64u);
    EXPECT_EQ(images[0].height, 32u);
    // The entries are the large, medium and small file in turn. A level the table leaves out keeps
    // an empty path, and the next one doesn't move up.
    EXPECT_EQ(images[0].files[0], folder.pk.folder / "gfx/walls.png");
    EXPECT_TRUE(images[0].files[1].empty());
    EXPECT_EQ(images[0].files[2], folder.pk.folder / "gfx/small_64.png");
    EXPECT_EQ(ta::find_package_image(images, "pk:walls"), &images[0]);
    EXPECT_EQ(ta::find_package_image(images, "pk:Walls"), nullptr);
}

TEST(GraphicsFile, SpriteNumbersFollowOnAcrossPackagesUpToTheLimit) {
    const Folder folder;
    std::vector<ta::PackageImage> images;
    EXPECT_EQ(folder.read(images, walls("")), Lines{});
    // The same table name under another package is another id, so this is no duplicate. Its
    // numbers start right after the 12 sprites of the first: 40000 + 12 = 40012.
    EXPECT_EQ(folder.read(images, walls("count = 5\n"), "other"), Lines{}) << "another package's walls";
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].id, "other:walls");
    EXPECT_EQ(images[1].first, 40012u);

    // 25535 sprites in all: 12 + 5 + 25000 + 518; one more is refused, and
    // a later image that still fits is taken.
    const auto dots = [](const char* name, int count) {
        return "[" + std::string(name) +
               "]\nimage = \"gfx/dots.png\"\nwidth = 1\nheight = 1\ncount = " + std::to_string(count) + "\n";
    };
    // After "many", 12 + 5 + 25000 = 25017 numbers are taken. "over" would make that 25536 and is
    // left out without using up any, so "rest" still fits with its 518 and fills the limit
    // exactly. After it not even one sprite has room.
    const std::string text = dots("many", 25000) + dots("over", 519) + dots("rest", 518) + dots("one", 1);
    EXPECT_EQ(
        folder.read(images, text),
        (Lines{"pk/graphics.toml line 6: pk:over: the packages' images hold at most 25535 sprites in all; "
               "it is passed over",
               "pk/graphics.toml line 16: pk:one: the packages' images hold at most 25535 sprites in all; "
               "it is passed over"}));
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[2].first, 40017u);
    EXPECT_EQ(images[3].id, "pk:rest");
    EXPECT_EQ(images[3].first + images[3].count - 1, 65534u) << "the last package sprite";
}

TEST(GraphicsFile, TheSameFileReadTwiceAddsNothing) {
    const Folder folder;
    const std::string text = walls("") + "[more]\nimage = \"gfx/walls.png\"\nwidth = 32\nheight = 32\n";
    std::vector<ta::PackageImage> images;
    EXPECT_EQ(folder.read(images, text), Lines{});
    EXPECT_EQ(images.size(), 2u);
    // Ids are checked against the list left by the earlier read, not just within one text. The
    // repeated tables are reported on their header lines, 1 and 5.
    EXPECT_EQ(folder.read(images, text),
              (Lines{"pk/graphics.toml line 1: pk:walls is declared twice; the second is passed over",
                     "pk/graphics.toml line 5: pk:more is declared twice; the second is passed over"}));
    EXPECT_EQ(images.size(), 2u);
}

}  // namespace graphics_file_test
