/*
 * Checks how many sprites a building draws and how a package's building_images.toml becomes sprite
 * redirects. The Buildings fixture fills a table and keeps the reference text of its buildings,
 * images() supplies the package images, and header() turns a reference into the opening line of a
 * table. apply_building_images_file reads the joined text and adds to a redirect list and a
 * warning list owned by the caller. The redirect list carries over between calls, which is how a
 * later package overrides an earlier one.
 */
#include "assets/building_images.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "assets/building_table.h"

namespace building_images_test {

namespace ta = tavro::assets;

// Sets the first sprite and the fields that decide the sprite count; the rest keep the defaults of
// BuildingType.
ta::BuildingType building(std::uint32_t gfx, std::uint32_t x, std::uint32_t y, std::uint32_t rotations,
                          std::uint32_t frames, std::uint32_t step) {
    ta::BuildingType type;
    type.gfx = gfx;
    type.size_x = x;
    type.size_y = y;
    type.rotations = rotations;
    type.anim_count = frames;
    type.anim_add = step;
    return type;
}

TEST(BuildingSpriteCount, CountsViewsAndFrames) {
    struct Case {
        const char* name;
        ta::BuildingType type;
        std::uint64_t count;
    };
    // The counts fit x * y + 3 * rotations + (frames - 1) * step, so the first row is 4 + 12 + 32
    // = 48. Without frames the last term has to drop out, because 0 - 1 would wrap in unsigned
    // arithmetic. In the last row both products exceed 32 bits, hence the ull constants in the
    // expected value.
    const Case cases[] = {
        {"2 x 2, rotation step 4, 3 frames of step 16", building(0, 2, 2, 4, 3, 16), 48},
        {"one tile, no rotation, one frame", building(0, 1, 1, 0, 1, 99), 1},
        {"no frames at all", building(0, 1, 1, 0, 0, 99), 1},
        {"the sum is 64-bit", building(0, 1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF),
         1 + 3 * 0xFFFFFFFFull + 0xFFFFFFFEull * 0xFFFFFFFFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ta::building_sprite_count(c.type), c.count);
    }
}

// Buildings drawing 48 sprites from 100 and from 39999, one tile from 200,
// and one already drawing a package image from 40000.
struct Buildings {
    ta::BuildingTable table;
    std::string big, big_hex, late, small, package;
    Buildings() {
        const std::uint32_t id = table.add(building(100, 2, 2, 4, 3, 16)).value();
        big = "halvoria:" + std::to_string(id);
        // The same id in hexadecimal gives a header that differs as text but names the same
        // building, so one file can hold two tables for it.
        std::ostringstream hex;
        hex << "halvoria:0x" << std::hex << id;
        big_hex = hex.str();
        // Covers 39999 to 40046 and so runs into the package sprites. A redirect is still
        // accepted, while the building that starts at 40000 is refused: the first sprite decides.
        late = "halvoria:" + std::to_string(table.add(building(39999, 2, 2, 4, 3, 16)).value());
        small = "halvoria:" + std::to_string(table.add(building(200, 1, 1, 0, 1, 0)).value());
        package = "halvoria:" + std::to_string(table.add(building(40000, 1, 1, 0, 1, 0)).value());
    }
};

// The ranges follow one another without a gap: 40000 + 48 = 40048, + 47 = 40095, + 1 = 40096.
// Against a building of 48 sprites they give an exact fit, one too few, far too few and more than
// enough.
std::vector<ta::PackageImage> images() {
    return {{"pack:roofs", 40000, 48, 64, 32, {}},
            {"pack:short", 40048, 47, 64, 32, {}},
            {"pack:dot", 40095, 1, 8, 8, {}},
            {"pack:more", 40096, 60, 8, 8, {}}};
}

std::string header(const std::string& name) {
    return "[\"" + name + "\"]\n";
}

TEST(BuildingImagesFile, EveryTableIsCheckedBeforeItRedirects) {
    const Buildings b;
    const std::string lbl = "pack/building_images.toml line ";
    struct Case {
        const char* name;
        std::string text;
        // Holds the building's first sprite, the number it draws and the image's first sprite. The
        // count comes from the building: pack:more has 60 sprites, yet the redirect is {100, 48,
        // 40096}.
        std::vector<ta::SpriteRedirect> redirects;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"a file that does not parse", header(b.big) + "image = ", {}, {}},
        {"an unknown building and a misspelt key",
         "[\"halvoria:20001\"]\nimgae = \"pack:roofs\"\n",
         {},
         {lbl + "1: [halvoria:20001]: names no building of the original (halvoria:<name or number>)"}},
        {"no reference at all",
         "[roofs]\nimage = \"pack:roofs\"\n",
         {},
         {lbl + "1: [roofs]: names no building of the original (halvoria:<name or number>)"}},
        {"an empty table", header(b.big), {}, {lbl + "1: [" + b.big + "] needs an 'image'"}},
        {"a valid image and an unknown key",
         header(b.big) + "image = \"pack:roofs\"\ncolour = 3\n",
         {{100, 48, 40000}},
         {lbl + "3: 'colour' is no field of a building's image and is passed over"}},
        {"an image given twice, which the parser refuses",
         header(b.big) + "image = \"pack:roofs\"\nimage = \"pack:more\"\n",
         {},
         {"pack/building_images.toml line 3: 'image' is given twice"}},
        {"an unknown image",
         header(b.big) + "image = \"pack:none\"\n",
         {},
         {lbl + "2: 'image' names no image of a package (graphics.toml, <package>:<name>)"}},
        {"a number as the image",
         header(b.big) + "image = 40000\n",
         {},
         {lbl + "2: 'image' names no image of a package (graphics.toml, <package>:<name>)"}},
        {"a boolean as the image",
         header(b.big) + "image = true\n",
         {},
         {lbl + "2: 'image' names no image of a package (graphics.toml, <package>:<name>)"}},
        {"47 sprites for 48",
         header(b.big) + "image = \"pack:short\"\n",
         {},
         {lbl + "1: [" + b.big + "]: its image pack:short holds 47 sprites, the building draws 48"}},
        {"more sprites than drawn", header(b.big) + "image = \"pack:more\"\n", {{100, 48, 40096}}, {}},
        {"one sprite for one tile", header(b.small) + "image = \"pack:dot\"\n", {{200, 1, 40095}}, {}},
        {"a building drawing a package image",
         header(b.package) + "image = \"pack:dot\"\n",
         {},
         {lbl + "1: [" + b.package + "]: the building draws a package's image already"}},
        {"the last sprite below package images",
         header(b.late) + "image = \"pack:roofs\"\n",
         {{39999, 48, 40000}},
         {}},
        {"the later of two tables for one building wins, at the end",
         header(b.big) + "image = \"pack:roofs\"\n" + header(b.small) + "image = \"pack:dot\"\n" +
             header(b.big_hex) + "image = \"pack:more\"\n",
         {{200, 1, 40095}, {100, 48, 40096}},
         {}},
        {"keys before the first header",
         "image = \"pack:roofs\"\ncolour = 1\n",
         {},
         {lbl + "0: []: names no building of the original (halvoria:<name or number>)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ta::SpriteRedirect> redirects;
        std::vector<std::string> warnings;
        ta::apply_building_images_file(redirects, "pack", c.text, images(), b.table, warnings);
        EXPECT_EQ(redirects, c.redirects);
        // Only the file prefix of a parse error is pinned, not its wording, so this row's empty
        // warning list is not compared.
        if (std::string(c.name) == "a file that does not parse") {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].rfind("pack/building_images.toml ", 0), 0u) << warnings[0];
        } else {
            EXPECT_EQ(warnings, c.warnings);
        }
    }
}

TEST(BuildingImagesFile, ALaterPackageReplacesAnEarlierRedirect) {
    const Buildings b;
    std::vector<ta::SpriteRedirect> redirects;
    std::vector<std::string> warnings;
    ta::apply_building_images_file(
        redirects, "one",
        header(b.big) + "image = \"pack:roofs\"\n" + header(b.small) + "image = \"pack:dot\"\n", images(),
        b.table, warnings);
    // The list still holds the redirects of package "one". The new entry for sprite 100 must
    // replace the old one, not stand beside it.
    ta::apply_building_images_file(redirects, "two", header(b.big) + "image = \"pack:more\"\n", images(),
                                   b.table, warnings);
    EXPECT_TRUE(warnings.empty());
    // The replaced entry moves to the end, so the untouched one for sprite 200 now comes first.
    EXPECT_EQ(redirects, (std::vector<ta::SpriteRedirect>{{200, 1, 40095}, {100, 48, 40096}}));
}

TEST(BuildingImagesFile, AnImageOfALaterPackageIsUnknown) {
    const Buildings b;
    std::vector<ta::SpriteRedirect> redirects;
    std::vector<std::string> warnings;
    // Only pack:roofs is known at this point. pack:dot gets the same warning as a name that exists
    // nowhere, and no redirect is kept for later.
    const std::vector<ta::PackageImage> known = {images()[0]};
    ta::apply_building_images_file(redirects, "one", header(b.small) + "image = \"pack:dot\"\n", known,
                                   b.table, warnings);
    EXPECT_TRUE(redirects.empty());
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"one/building_images.toml line 2: 'image' names no image of a "
                                        "package (graphics.toml, <package>:<name>)"}));
}

}  // namespace building_images_test
