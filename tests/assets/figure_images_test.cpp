/*
 * Covers replacing the sprites of the original's figures with images from packages.
 * figure_sprite_count tells how many sprites a figure can reach, apply_figure_images_file uses
 * such counts to accept or refuse the entries of a figure_images.toml and collects looks, and
 * apply_figure_looks writes these into a figure table. The tests share a small table and four
 * images whose sizes lie exactly on or just beside the figures' needs.
 */
#include "assets/figure_images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/figure_table.h"

namespace figure_images_test {

namespace ta = tavro::assets;

// Offset, frame count, step between frames and step between directions are the four values that
// decide how far an animation reaches.
ta::FigureAnim anim(std::uint32_t offset, std::uint32_t frames, std::uint32_t step, std::uint32_t rotations) {
    ta::FigureAnim a;
    a.present = true;
    a.offset = offset;
    a.count = frames;
    a.add = step;
    a.rotations = rotations;
    return a;
}

ta::FigureType figure(std::uint32_t rotations, std::vector<ta::FigureAnim> anims = {}) {
    ta::FigureType type;
    type.present = true;
    type.rotations = rotations;
    type.anims = std::move(anims);
    return type;
}

// The count is the highest reachable index plus one: offset + (frames - 1) * step + 7 * rotations
// + 1, with the largest taken over the present animations and the bare directions. For offset 64,
// 8 frames, step 1 and rotations 8 that is 64 + 7 + 56 + 1 = 128; the directions alone give 7 * 8
// + 1 = 57.
TEST(FigureSpriteCount, ReachesTheLastDirectionOfTheFurthestFrame) {
    // Were it counted, it would reach 5000 + 72 + 63 + 1 = 5136 sprites, so a missed `present`
    // check shows at once.
    ta::FigureAnim absent = anim(5000, 9, 9, 9);
    absent.present = false;
    struct Case {
        const char* name;
        ta::FigureType type;
        std::uint32_t count;
    };
    // The last three rows pass 2^32, for instance 2 * 0x80000000 + 1. The expected answer is the
    // largest 32-bit number: a wrapped result would be tiny, and a small image would seem to be
    // enough.
    const Case cases[] = {
        {"direction step 8 and one animation", figure(8, {anim(64, 8, 1, 8)}), 128},
        {"the directions alone", figure(8, {anim(0, 1, 0, 1)}), 57},
        {"an absent animation counts not", figure(1, {absent}), 8},
        {"no frames count as one", figure(0, {anim(10, 0, 100, 0)}), 11},
        {"a frame step near 2^32 does not wrap", figure(0, {anim(0, 3, 0x80000000u, 0)}), 0xFFFFFFFFu},
        {"an offset near 2^32 does not wrap", figure(0, {anim(0xFFFFFFFFu, 1, 0, 0)}), 0xFFFFFFFFu},
        {"a direction step near 2^32 does not wrap", figure(0x40000000u), 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ta::figure_sprite_count(c.type), c.count);
    }
}

// Figures 0 to 40, all there but 22; the soldiers 1 to 4 draw 57 to 60
// sprites, 21 draws 128, 30 wraps past 2^32, and the others draw 8.
ta::FigureTable figures() {
    ta::FigureTable table;
    table.types.assign(41, figure(1));
    for (std::uint32_t k = 0; k < table.types.size(); ++k) {
        // Distinct gfx values and a nonzero block and shadow make it visible later which fields a
        // look changes and which figure they belong to.
        table.types[k].number = static_cast<std::int32_t>(k);
        table.types[k].gfx = 1000 + k;
        table.types[k].block = 2;
        table.types[k].shadow = 7;
    }
    // The offset c shifts the reach by one for each soldier: c + 7 * 8 + 1 gives 57 for figure 1
    // and 60 for figure 4.
    for (std::uint32_t c = 0; c < 4; ++c) table.types[1 + c].anims = {anim(c, 1, 0, 8)};
    table.types[21].anims = {anim(64, 8, 1, 8)};
    table.types[22].present = false;
    table.types[30].anims = {anim(0, 3, 0x80000000u, 0)};
    return table;
}

// Each entry gives name, first sprite and number of sprites. The ranges adjoin: 40000 + 60 =
// 40060, where "few" begins. "soldiers" holds just the 60 that the largest soldier needs and "few"
// is one short.
std::vector<ta::PackageImage> images() {
    return {{"pack:soldiers", 40000, 60, 8, 8, {}},
            {"pack:few", 40060, 59, 8, 8, {}},
            {"pack:ship", 40119, 128, 8, 8, {}},
            {"pack:dot", 40247, 8, 8, 8, {}}};
}

// One name can cover several figures, and a look is added for them together or not at all: with 59
// sprites three of the four soldiers would fit, yet none gets the image.
TEST(FigureImagesFile, EveryCoveredFigureIsCheckedBeforeALook) {
    const ta::FigureTable table = figures();
    const std::string lbl = "pack/figure_images.toml line ";
    // Begins with the closing bracket, so that a case puts the refused name in front of it; keys
    // before the first header leave that name empty and give "[]".
    const std::string no_figure = "]: names no figure of the original (halvoria:<name or number>)";
    struct Case {
        const char* name;
        std::string text;
        std::vector<ta::FigureLook> looks;
        std::vector<std::string> warnings;
    };
    // Numbers may be decimal or hexadecimal with a small x: 0x1F is figure 31. A wrong value for a
    // known key drops the entry, while an unknown key is only warned about. Figure 22, which is in
    // the table but not present, is reported just like 1024, which lies beyond it. In the
    // replacement case figure 2 moves to the end of the looks, since the older look is removed and
    // the new one appended.
    const std::vector<Case> cases = {
        {"a soldier family, checked against its largest",
         "[\"halvoria:swordsman\"]\nimage = \"pack:soldiers\"\n",
         {{1, 40000, true}, {2, 40000, true}, {3, 40000, true}, {4, 40000, true}},
         {}},
        {"the fourth soldier draws more than the image",
         "[\"halvoria:swordsman\"]\nimage = \"pack:few\"\n",
         {},
         {lbl + "1: [halvoria:swordsman]: its image pack:few holds 59 sprites, the figure draws 60"}},
        {"a number the table does not have",
         "[\"halvoria:22\"]\nimage = \"pack:dot\"\n",
         {},
         {lbl + "1: [halvoria:22]: figuren.cod has no figure 22"}},
        {"a number beyond the table",
         "[\"halvoria:0x400\"]\nimage = \"pack:dot\"\n",
         {},
         {lbl + "1: [halvoria:0x400]: figuren.cod has no figure 1024"}},
        {"a number in hexadecimal", "[\"halvoria:0x1F\"]\nimage = \"pack:dot\"\n", {{31, 40247, true}}, {}},
        {"a capital X",
         "[\"halvoria:0X1F\"]\nimage = \"pack:dot\"\n",
         {},
         {lbl + "1: [halvoria:0X1F" + no_figure}},
        {"a sign", "[\"halvoria:+7\"]\nimage = \"pack:dot\"\n", {}, {lbl + "1: [halvoria:+7" + no_figure}},
        {"an empty number",
         "[\"halvoria:\"]\nimage = \"pack:dot\"\n",
         {},
         {lbl + "1: [halvoria:" + no_figure}},
        {"nothing after 0x",
         "[\"halvoria:0x\"]\nimage = \"pack:dot\"\n",
         {},
         {lbl + "1: [halvoria:0x" + no_figure}},
        {"an unknown name",
         "[\"halvoria:knight\"]\nimage = \"pack:dot\"\n",
         {},
         {lbl + "1: [halvoria:knight" + no_figure}},
        {"no prefix", "[\"harbour:7\"]\nimage = \"pack:dot\"\n", {}, {lbl + "1: [harbour:7" + no_figure}},
        {"an empty table", "[\"halvoria:7\"]\n", {}, {lbl + "1: [halvoria:7] needs an 'image'"}},
        {"shadow as a number",
         "[\"halvoria:7\"]\nimage = \"pack:dot\"\nshadow = 0\n",
         {},
         {lbl + "3: 'shadow' is true or false"}},
        {"shadow taken away",
         "[\"halvoria:7\"]\nshadow = false\nimage = \"pack:dot\"\n",
         {{7, 40247, false}},
         {}},
        {"an unknown image",
         "[\"halvoria:7\"]\nimage = \"pack:none\"\n",
         {},
         {lbl + "2: 'image' names no image of a package (graphics.toml, <package>:<name>)"}},
        {"an unknown key",
         "[\"halvoria:7\"]\nimage = \"pack:dot\"\nsize = 2\n",
         {{7, 40247, true}},
         {lbl + "3: 'size' is no field of a figure's image and is passed over"}},
        {"a figure whose values wrap",
         "[\"halvoria:30\"]\nimage = \"pack:ship\"\n",
         {},
         {lbl + "1: [halvoria:30]: its image pack:ship holds 128 sprites, the figure draws 4294967295"}},
        {"a single number replaces one of a family's looks",
         "[\"halvoria:swordsman\"]\nimage = \"pack:soldiers\"\n[\"halvoria:0x2\"]\nimage = \"pack:ship\"\n"
         "shadow = false\n",
         {{1, 40000, true}, {3, 40000, true}, {4, 40000, true}, {2, 40119, false}},
         {}},
        {"keys before the first header", "image = \"pack:dot\"\nsize = 1\n", {}, {lbl + "0: [" + no_figure}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ta::FigureLook> looks;
        std::vector<std::string> warnings;
        ta::apply_figure_images_file(looks, "pack", c.text, images(), table, warnings);
        EXPECT_EQ(looks, c.looks);
        EXPECT_EQ(warnings, c.warnings);
    }
}

// Looks gathered before, here the one for figure 7, must survive a broken file.
TEST(FigureImagesFile, AFileThatDoesNotParseAddsNoLook) {
    std::vector<ta::FigureLook> looks = {{7, 40000, true}};
    std::vector<std::string> warnings;
    ta::apply_figure_images_file(looks, "pack", "[\"halvoria:7\"\nimage = ", images(), figures(), warnings);
    EXPECT_EQ(looks, (std::vector<ta::FigureLook>{{7, 40000, true}}));
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 is a test for the beginning. The parser's own wording is left open
    // here.
    EXPECT_EQ(warnings[0].rfind("pack/figure_images.toml ", 0), 0u) << warnings[0];
}

// Both packages address figure 21, one by name and one by number. Its first look leaves the list
// and the new one follows that of figure 7, so a figure has at most one look.
TEST(FigureImagesFile, TheLaterPackagesLookWinsAtTheEnd) {
    const ta::FigureTable table = figures();
    std::vector<ta::FigureLook> looks;
    std::vector<std::string> warnings;
    ta::apply_figure_images_file(looks, "one",
                                 "[\"halvoria:small_merchant_ship\"]\nimage = \"pack:ship\"\n"
                                 "[\"halvoria:7\"]\nimage = \"pack:dot\"\n",
                                 images(), table, warnings);
    ta::apply_figure_images_file(looks, "two", "[\"halvoria:21\"]\nimage = \"pack:ship\"\nshadow = false\n",
                                 images(), table, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(looks, (std::vector<ta::FigureLook>{{7, 40247, true}, {21, 40119, false}}));
}

// Each call starts again from the installed values and then sets the given looks, so looks from an
// earlier call do not linger. This is why the function needs the untouched table next to the one
// it changes.
TEST(FigureLooks, SetTheSpritesAndUndoAnEarlierCall) {
    const ta::FigureTable installed = figures();
    ta::FigureTable table = installed;
    table.types.resize(43, figure(1));  // beyond the installed table: left alone
    table.types[42].gfx = 5;
    // One look for each situation: shadow kept, shadow taken away, a figure that is not present,
    // and a number beyond the table. The last two must change nothing.
    const std::vector<ta::FigureLook> looks = {
        {7, 40247, true}, {21, 40119, false}, {22, 40000, false}, {5000, 40000, false}};
    ta::apply_figure_looks(table, installed, looks);
    EXPECT_EQ(table.types[7].gfx, 40247u);
    // A new image sets block to 0 along with gfx; the untouched figure 8 below keeps its 2.
    EXPECT_EQ(table.types[7].block, 0u);
    EXPECT_EQ(table.types[7].shadow, 7u);
    EXPECT_EQ(table.types[21].gfx, 40119u);
    EXPECT_EQ(table.types[21].shadow, 0u);
    EXPECT_EQ(table.types[22].gfx, 1022u);  // no figure there
    EXPECT_EQ(table.types[8].gfx, 1008u);
    EXPECT_EQ(table.types[8].block, 2u);

    // Figure 21 is no longer among the looks and must get back gfx, shadow and block, although
    // nobody asks for that.
    ta::apply_figure_looks(table, installed, std::vector<ta::FigureLook>{{8, 40000, true}});
    EXPECT_EQ(table.types[21].gfx, 1021u);
    EXPECT_EQ(table.types[21].shadow, 7u);
    EXPECT_EQ(table.types[21].block, 2u);
    EXPECT_EQ(table.types[8].gfx, 40000u);

    // Without looks the figures of the installed table are restored. Figure 42 has no counterpart
    // there and keeps its own gfx.
    ta::apply_figure_looks(table, installed, {});
    for (std::size_t k = 0; k < installed.types.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(table.types[k].gfx, installed.types[k].gfx);
        EXPECT_EQ(table.types[k].block, installed.types[k].block);
        EXPECT_EQ(table.types[k].shadow, installed.types[k].shadow);
    }
    EXPECT_EQ(table.types[42].gfx, 5u);
}

}  // namespace figure_images_test
