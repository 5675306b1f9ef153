/*
 * Checks how unit sprites that exist in several colour blocks become one template and are tinted
 * per banner. unit_template() compares the blocks with a reference block, turns the pixels that
 * change with the block into greys and nudges other pure greys by one step, so that tint_rgba()
 * later recolours just the former. TintedUnitSource builds such templates on demand and shares
 * them between banners, TintedTemplateSource tints ready ones, and UnitTint maps sprite numbers to
 * tinted ones. tint_variant() recolours a picture by comparing it with its other variants.
 */
#include "render/unit_tint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/render_fixture.h"

namespace {

using namespace tavro_test::render;
using ta::Rgba;

// The index is the block number. White at index 3 belongs to the block the soldier tests use as
// reference, so the tabard there has luma 255.
const std::vector<Rgba> kBlockColours = {
    {216, 51, 8, 255}, {0, 0, 241, 255}, {255, 219, 57, 255}, {255, 255, 255, 255}};

const Rgba kSkin{230, 180, 140, 255};
// This grey, the white and the boot colour have three equal channels, so tint_rgba() would
// recolour them if a template kept them exactly as they are.
const Rgba kGrey{100, 100, 100, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kBoot{20, 20, 20, 255};
const Rgba kSpear{120, 70, 30, 255};

// A sprite drawn from rows of letters; '.' is transparent.
Sprite drawn(const std::vector<std::string>& rows, const std::function<Rgba(char)>& colour) {
    // The first row sets the width, so the list must not be empty and no later row may be shorter.
    const auto w = static_cast<unsigned>(rows[0].size());
    const auto h = static_cast<unsigned>(rows.size());
    Sprite s{w, h, Bytes(std::size_t{w} * h * 4, 0), true};
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            // The colour function is not asked about a '.', and the pixel keeps the alpha of 0 it
            // started with.
            if (rows[y][x] == '.') continue;
            const Rgba c = colour(rows[y][x]);
            std::uint8_t* p = pixel_at(s.rgba, w, x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return s;
}

// The small soldier: skin (S), a white belt buckle (W), a grey body (G), a
// tabard in the block's colour (T), boots (K).
// clang-format off
const std::vector<std::string> kSoldier = {
    ".SSS.",
    ".SWS.",
    "GTTTG",
    "GTTTG",
    ".G.G.",
    ".K.K.",
};
// clang-format on

Sprite soldier(std::size_t block, const std::vector<std::string>& rows = kSoldier) {
    return drawn(rows, [block](char c) {
        switch (c) {
            case 'S':
                return kSkin;
            case 'W':
                return kWhite;
            case 'G':
                return kGrey;
            case 'K':
                return kBoot;
            case 'P':
                return kSpear;
            default:
                // The tabard letter lands here and is the one thing that differs between blocks
                // drawn from the same rows.
                return kBlockColours[block];
        }
    });
}

// A sprite without width becomes an empty view instead of being left out, so the position in the
// list still equals the block number.
std::vector<tr::RgbaView> views(const std::vector<Sprite>& sprites) {
    std::vector<tr::RgbaView> out;
    for (const Sprite& s : sprites) out.push_back(s.width == 0 ? tr::RgbaView{} : view_of(s));
    return out;
}

// The options are, in order, the reference block, the block that gives the size and the body,
// whether the banner chooses that body, and the factor that brightens it.
Sprite templated(const std::vector<Sprite>& blocks, const tr::UnitTemplateOptions& options) {
    Sprite out;
    tr::unit_template(views(blocks), kBlockColours, options, out.rgba, out.width, out.height);
    return out;
}

}  // namespace

TEST(UnitTemplate, TheSmallSoldierWorkedOutByHand) {
    const std::vector<Sprite> blocks = {soldier(0), soldier(1), soldier(2), soldier(3)};
    // The tabard changes in blocks 0 to 2 against the white reference block: it
    // becomes grey 127 (lround(255 × 0.48 + 5)). Skin keeps its colour, the grey
    // body and boots and the white buckle are nudged off pure grey.
    const Sprite plain = templated(blocks, {3, 3, false, 1.0});
    // 127 is just below 128, the level at which tint_shade() returns the colour itself, so a white
    // tabard comes out almost in the full banner colour.
    const Rgba region{127, 127, 127, 255};
    // clang-format off
    const Sprite expected = drawn({
        ".SSS.",
        ".SWS.",
        "GTTTG",
        "GTTTG",
        ".G.G.",
        ".K.K.",
    }, [&](char c) {
        switch (c) {
            case 'S': return kSkin;
            // Blue cannot rise above 255, so white goes down to 254, while the darker greys gain
            // one. Either way the channels no longer match and tint_rgba() passes over the pixel.
            case 'W': return Rgba{255, 255, 254, 255};
            case 'G': return Rgba{100, 100, 101, 255};
            case 'K': return Rgba{20, 20, 21, 255};
            default: return region;
        }
    });
    // clang-format on
    EXPECT_EQ(plain.width, 5u);
    EXPECT_EQ(plain.height, 6u);
    EXPECT_EQ(plain.rgba, expected.rgba);
}

TEST(UnitTemplate, TheBodyComesFromTheChosenBlockPlacedAtTheBottomCentre) {
    // Block 2 is larger and carries a spear: the others sit centred on its
    // bottom, at dx = 3 − 2 = 1 and dy = 7 − 6 = 1.
    // clang-format off
    const std::vector<std::string> armed = {
        "P......",
        "P.SSS..",
        "P.SWS..",
        "PGTTTG.",
        "PGTTTG.",
        "P.G.G..",
        "P.K.K..",
    };
    // clang-format on
    const std::vector<Sprite> blocks = {soldier(0), soldier(1), soldier(2, armed), soldier(3)};
    // A banner that lets the body choose: block 2, brightened 1.5 times. The
    // boots are dark in blocks 0 to 2 and grey in the reference, so they count
    // as skin: they are body and come from block 2, 20 × 1.5 = 30. The spear
    // has no reference pixel and comes from block 2 as well, brightened.
    const Sprite body = templated(blocks, {3, 2, true, 1.5});
    // clang-format off
    const Sprite expected = drawn({
        "P......",
        "P.SSS..",
        "P.SWS..",
        "PGTTTG.",
        "PGTTTG.",
        "P.G.G..",
        "P.K.K..",
    }, [](char c) {
        // The factor 1.5 shows in the spear, 120, 70, 30 to 180, 105, 45, and in the boots, 20 to
        // 30 with blue nudged to 31. Skin, buckle and grey body keep their unbrightened values.
        switch (c) {
            case 'P': return Rgba{180, 105, 45, 255};
            case 'S': return kSkin;
            case 'W': return Rgba{255, 255, 254, 255};
            case 'G': return Rgba{100, 100, 101, 255};
            case 'K': return Rgba{30, 30, 31, 255};
            default: return Rgba{127, 127, 127, 255};
        }
    });
    // clang-format on
    EXPECT_EQ(body.width, 7u);
    EXPECT_EQ(body.height, 7u);
    EXPECT_EQ(body.rgba, expected.rgba);
}

// One-pixel blocks isolate the rules. A pixel joins the region when enough blocks differ from the
// reference, each by a change that fits its own block colour. With red and blue swapped, two
// changes sit nearer the other block's colour and yellow alone is left, which is too few. In the
// region luma 200 gives 200 × 0.48 + 5 = 101.
TEST(UnitTemplate, PixelCases) {
    const auto one = [](Rgba c) {
        Sprite s{1, 1, {c.r, c.g, c.b, c.a}, true};
        return s;
    };
    struct Case {
        const char* name;
        Rgba blocks[4];
        Rgba out;
    };
    const Rgba red = kBlockColours[0];
    const Rgba blue = kBlockColours[1];
    const Rgba yellow = kBlockColours[2];
    const Case cases[] = {
        {"pure grey outside the region", {kGrey, kGrey, kGrey, kGrey}, {100, 100, 101, 255}},
        {"white outside the region", {kWhite, kWhite, kWhite, kWhite}, {255, 255, 254, 255}},
        {"a region pixel of luma 255", {red, blue, yellow, kWhite}, {127, 127, 127, 255}},
        {"a region pixel of luma 0", {red, blue, yellow, {0, 0, 0, 255}}, {5, 5, 5, 255}},
        {"one changed block is no seed", {red, kWhite, kWhite, kWhite}, {255, 255, 254, 255}},
        {"a colour of its own stays",
         {{60, 120, 200, 255}, {60, 120, 200, 255}, {60, 120, 200, 255}, {60, 120, 200, 255}},
         {60, 120, 200, 255}},
        {"changes too faint to count",
         {{100, 100, 110, 255}, {104, 100, 100, 255}, kGrey, kGrey},
         {100, 100, 101, 255}},
        {"a change nearer another block's colour", {blue, red, yellow, kWhite}, {255, 255, 254, 255}},
        {"alpha of the reference is kept", {red, blue, yellow, {200, 200, 200, 99}}, {101, 101, 101, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Sprite> blocks = {one(c.blocks[0]), one(c.blocks[1]), one(c.blocks[2]),
                                            one(c.blocks[3])};
        const Sprite out = templated(blocks, {3, 3, false, 1.0});
        EXPECT_EQ(out.rgba, (Bytes{c.out.r, c.out.g, c.out.b, c.out.a}));
    }
    // No base block: nothing.
    const Sprite none = templated({one(red), Sprite{}}, {0, 1, false, 1.0});
    // Base block 1 is the empty sprite, so there is no size to draw into, although reference block
    // 0 is present.
    EXPECT_EQ(none.width, 0u);
    EXPECT_TRUE(none.rgba.empty());
}

TEST(TintedUnitSource, TintsTemplatesPerBannerAndBuildsEachOnce) {
    // Two sprites per block: a soldier, and an empty sprite in the reference block.
    std::vector<Sprite> sheet = {soldier(0), soldier(0), soldier(1), soldier(1),
                                 soldier(2), soldier(2), soldier(3), Sprite{0, 0, {}, true}};
    // Blocks follow one another in the sheet with two sprites each, so sprite s of block b is at 2
    // × b + s and the soldiers are 0, 2, 4 and 6.
    const FakeSource source(sheet);
    const Rgba green{0, 230, 90, 255};
    const Rgba purple{130, 40, 190, 255};
    // The group starts at 0 and has two sprites in four blocks with reference 3. The 99 is a
    // deliberately wrong offset that the constructor must replace with its own sum. The flag is
    // false, so the body numbers 1 and 3 of the banners have no effect and both can share a
    // template.
    const tr::TintedUnitSource units(source, {tr::UnitImageGroup{0, 2, 4, 3, 99, false, 1}}, kBlockColours,
                                     {{green, 1}, {purple, 3}});
    EXPECT_EQ(units.stride(), 2u);
    EXPECT_EQ(units.groups()[0].offset, 0u);
    // Two banners times a stride of two. Index 2 is therefore the soldier again, for the second
    // banner.
    EXPECT_EQ(units.count(), 4u);
    Bytes expected = templated({sheet[0], sheet[2], sheet[4], sheet[6]}, {3, 3, false, 1.0}).rgba;
    Bytes green_soldier = expected;
    tr::tint_rgba(green_soldier, green);
    Bytes purple_soldier = expected;
    tr::tint_rgba(purple_soldier, purple);
    EXPECT_EQ(pixels_of(units, 0), green_soldier);
    EXPECT_EQ(pixels_of(units, 2), purple_soldier);
    // The empty reference sprite gives nothing, for that sprite only.
    EXPECT_FALSE(pixels_of(units, 1).has_value());
    // The same empty sprite for the other banner. The failed attempt is remembered too: the three
    // blocks with pixels are read once, which gives the 3 in the total below.
    EXPECT_FALSE(pixels_of(units, 3).has_value());
    unsigned w = 0;
    unsigned h = 0;
    units.size(2, w, h);
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 6u);
    // Both banners share the template: each block was asked for once per sprite.
    EXPECT_EQ(source.calls.load(), 4u + 3u);
    // Index 3 is banner 1 and sprite 3 % 2 = 1. The start value 9 shows that locate() writes the
    // position within the group.
    unsigned j = 9;
    EXPECT_EQ(units.locate(3, j), &units.groups()[0]);
    EXPECT_EQ(j, 1u);

    // Zero sprites per block make the stride 0, by which an index cannot be divided; the count is
    // then 0 and locate() finds no group.
    const tr::TintedUnitSource no_stride(source, {tr::UnitImageGroup{0, 0, 4, 3, 0, false, 1}}, kBlockColours,
                                         {{green, 0}});
    EXPECT_EQ(no_stride.count(), 0u);
    EXPECT_FALSE(pixels_of(no_stride, 0).has_value());
    EXPECT_EQ(no_stride.locate(5, j), nullptr);
    const tr::TintedUnitSource no_colours(source, {tr::UnitImageGroup{0, 2, 0, 0, 0, false, 1}},
                                          kBlockColours, {{green, 0}});
    // The count comes from banners and stride alone, 1 × 2, so it stays 2 with no colour blocks,
    // but there is nothing to build pixels from.
    EXPECT_EQ(no_colours.count(), 2u);
    EXPECT_FALSE(pixels_of(no_colours, 0).has_value());
}

TEST(TintedUnitSource, TheBodyChoiceChoosesTheBaseBlock) {
    std::vector<Sprite> sheet;
    for (std::size_t b = 0; b < 4; ++b) sheet.push_back(soldier(b));
    std::vector<Sprite> sized = sheet;
    // Block 1 gets a size of its own, 7 × 9, so the reported width tells which block was used as
    // the base.
    sized[1] = solid(7, 9, 3);
    const FakeSource source(sheet);
    const FakeSource sized_source(sized);
    const tr::UnitImageGroup choosing{0, 1, 4, 3, 0, true, 1};
    const tr::UnitImageGroup fixed{0, 1, 4, 3, 0, false, 1};
    std::vector<tr::UnitTintColour> tints;
    // The tint colour is the same throughout, leaving the body number as the only difference; 9
    // lies past the last block and is cut to 4 − 1 = 3.
    for (std::uint8_t body : {0, 1, 2, 3, 9}) tints.push_back({Rgba{1, 2, 3, 255}, body});
    const tr::TintedUnitSource a(sized_source, {choosing}, kBlockColours, tints);
    const tr::TintedUnitSource b(sized_source, {fixed}, kBlockColours, tints);
    const std::uint64_t chosen[] = {2, 1, 2, 3, 3};  // 0 means 2; others up to colours − 1
    for (unsigned i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.body(choosing, i), chosen[i]);
        // A group without the choice stays with its reference block whatever the banner asks for.
        EXPECT_EQ(b.body(fixed, i), 3u);
        unsigned w = 0;
        unsigned h = 0;
        a.size(i, w, h);
        EXPECT_EQ(w, chosen[i] == 1 ? 7u : 5u);
    }
    // Body choice 0 takes block 2 brightened; choice 3 the reference block as it is.
    const tr::TintedUnitSource units(source, {choosing}, kBlockColours, tints);
    // The expected pixels follow the route of the source: template first, then tint. For body 0
    // that means base block 2 and factor 1.5.
    Bytes expected = templated(sheet, {3, 2, true, 1.5}).rgba;
    tr::tint_rgba(expected, Rgba{1, 2, 3, 255});
    EXPECT_EQ(pixels_of(units, 0), expected);
    expected = templated(sheet, {3, 3, true, 1.0}).rgba;
    tr::tint_rgba(expected, Rgba{1, 2, 3, 255});
    EXPECT_EQ(pixels_of(units, 3), expected);
}

TEST(TintedUnitSource, EightThreadsOnOneKeyBuildTheTemplateOnce) {
    const FakeSource source({soldier(0), soldier(1), soldier(2), soldier(3)});
    // Eight equal banners over one sprite give the indices 0 to 7, which all need the same
    // template.
    std::vector<tr::UnitTintColour> tints(8, tr::UnitTintColour{Rgba{0, 230, 90, 255}, 3});
    const tr::TintedUnitSource units(source, {tr::UnitImageGroup{0, 1, 4, 3, 0, false, 1}}, kBlockColours,
                                     tints);
    // A starting gate: each thread counts itself in and yields until all eight have arrived.
    // Without it the first could finish the template before the others begin, and the test would
    // not exercise a simultaneous first request.
    std::atomic<int> ready{0};
    std::vector<std::optional<Bytes>> results(8);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < 8) std::this_thread::yield();
            // No lock is needed: the vector has its full size beforehand and each thread writes
            // its own element, which is read after join().
            results[t] = pixels_of(units, t);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(source.calls.load(), 4u);  // one template: four blocks read once
    for (unsigned t = 0; t < 8; ++t) {
        ASSERT_TRUE(results[t].has_value());
        EXPECT_EQ(*results[t], *results[0]);
    }
}

TEST(TintedTemplateSource, PackageTemplatesPerBanner) {
    std::vector<Sprite> sheet;
    for (unsigned i = 0; i < 6; ++i)
        sheet.push_back(Sprite{1, 1, {static_cast<std::uint8_t>(40 * i), 40, 40, 255}, true});
    // A pure grey, so the tint has something to change: with (0, 0, 241) level 90 gives blue 241 ×
    // 90 / 128 = 169.
    sheet[1].rgba = {90, 90, 90, 255};
    sheet[4].ok = false;
    const FakeSource source(sheet);
    const std::vector<Rgba> colours = {{216, 51, 8, 255}, {0, 0, 241, 255}};
    const tr::TintedTemplateSource templates(
        source, {tr::UnitImageGroup{1, 2, 1, 0, 0, false, 0}, tr::UnitImageGroup{4, 1, 1, 0, 0, false, 0}},
        colours);
    // The groups list sprites 1, 2 and 4, three per banner, and there are two banners.
    EXPECT_EQ(templates.count(), 6u);
    // Index 3 starts the second banner with sprite 1 again. Sprite 4 is reported although it
    // cannot be loaded, since image() only maps numbers; the failure shows up when pixels are
    // requested.
    const std::optional<std::uint32_t> shows[] = {1, 2, 4, 1, 2, 4, std::nullopt};
    for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(templates.image(i), shows[i]) << i;
    Bytes blue = sheet[1].rgba;
    tr::tint_rgba(blue, colours[1]);
    EXPECT_EQ(pixels_of(templates, 3), blue);
    EXPECT_FALSE(pixels_of(templates, 5).has_value());  // sprite 4 fails
    EXPECT_FALSE(pixels_of(templates, 6).has_value());  // past the count
    unsigned w = 9;
    unsigned h = 9;
    // Both values start at 9, so a width of 0 shows that size() writes its result even past the
    // count.
    templates.size(6, w, h);
    EXPECT_EQ(w, 0u);
    const tr::TintedTemplateSource empty(source, {}, colours);
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_FALSE(pixels_of(empty, 0).has_value());
}

TEST(UnitTint, EveryColourBlockMapsToTheSameTintedSprite) {
    tr::UnitTint tint;
    // The first group takes sprites 100 to 119, five in each of four blocks, at offset 0; the
    // second takes 200 to 202, three in one block, at offset 5. The stride 8 is 5 + 3.
    tint.groups = {tr::UnitImageGroup{100, 5, 4, 3, 0, false, 1},
                   tr::UnitImageGroup{200, 3, 1, 0, 5, false, 0}};
    tint.stride = 8;
    // One base per banner. The second has none, and a banner past the list has to be treated the
    // same way.
    tint.bases = {10, std::nullopt, 50};
    struct Case {
        std::size_t banner;
        unsigned sprite;
        std::optional<std::uint32_t> tinted;
    };
    // The result is base + offset + (sprite − first) % sprites per block. For 119 that is 10 + 0 +
    // 19 % 5 = 14, for 201 it is 10 + 5 + 1 = 16. 120 and 203 are the first numbers past their
    // groups.
    const Case cases[] = {
        {0, 100, 10},           {0, 110, 10},  // block 2 of sprite 0 is sprite 0
        {0, 107, 12},           {0, 119, 14},           {0, 120, std::nullopt},
        {0, 99, std::nullopt},  {0, 201, 16},           {0, 203, std::nullopt},
        {1, 100, std::nullopt}, {3, 100, std::nullopt}, {2, 112, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.banner << " " << c.sprite);
        EXPECT_EQ(tint.sprite(c.banner, c.sprite), c.tinted);
    }
}

TEST(TintVariant, RecoloursTheGreyPixelsThatChangeBetweenVariants) {
    const Rgba colour{0, 190, 190, 255};
    const Rgba greyish{150, 150, 160, 255};
    // clang-format off
    const std::vector<std::string> patch = {
        ".....",
        ".xxx.",
        ".xxx.",
        ".xxx.",
        "y....",
    };
    const std::vector<std::string> line = {
        ".....",
        ".xxx.",
        ".....",
    };
    // clang-format on
    const auto variant = [](const std::vector<std::string>& rows, Rgba x, Rgba rest) {
        // One colour for the letter x and one for the other letters, so two variants of a pattern
        // can differ in the patch alone.
        return drawn(rows, [x, rest](char c) { return c == 'x' ? x : rest; });
    };
    // The rest of a picture is the same dull colour in every variant.
    const Rgba dull{70, 60, 50, 255};
    // The patch in the own picture is nearly grey, not a pure grey; the variant next to it has a
    // reddish one, so those nine pixels count as changing.
    const Sprite own = variant(patch, greyish, dull);
    const Sprite red = variant(patch, {150, 60, 60, 255}, dull);
    const Sprite darker = variant(patch, {100, 100, 110, 255}, dull);

    Bytes out;
    tr::tint_variant(views({own, red}), 0, 0, colour, out);
    Bytes expected = own.rgba;
    // 150 × 0.299 + 150 × 0.587 + 160 × 0.114 = 151.14, which becomes the level 151.14 × 0.48 + 5
    // = 77.5, rounded to 78.
    const double luma = tr::luma(150, 150, 160);
    for (unsigned y = 1; y <= 3; ++y) {
        for (unsigned x = 1; x <= 3; ++x) {
            const Rgba c = tr::tint_shade(static_cast<std::uint8_t>(std::lround(luma * 0.48 + 5.0)), colour);
            std::uint8_t* p = pixel_at(expected, 5, x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    EXPECT_EQ(out, expected);

    // A shading variant lends its lumas, scaled back to the own brightness.
    tr::tint_variant(views({own, red, darker}), 0, 2, colour, out);
    const double dark_luma = tr::luma(100, 100, 110);
    // Total luma of the nine patch pixels in the own picture over that in the shading variant,
    // 151.14 / 101.14 = 1.49. As the patch is flat, the scaled level comes back to about the 78 of
    // the first call.
    const double ratio = (9 * luma) / (9 * dark_luma);
    expected = own.rgba;
    for (unsigned y = 1; y <= 3; ++y) {
        for (unsigned x = 1; x <= 3; ++x) {
            const Rgba c = tr::tint_shade(
                static_cast<std::uint8_t>(std::lround(dark_luma * 0.48 * ratio + 5.0)), colour);
            std::uint8_t* p = pixel_at(expected, 5, x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    EXPECT_EQ(out, expected);

    // In a line of three, no candidate has three candidate neighbours.
    const Sprite own_line = variant(line, greyish, dull);
    tr::tint_variant(views({own_line, variant(line, {150, 60, 60, 255}, dull)}), 0, 0, colour, out);
    EXPECT_EQ(out, own_line.rgba);
    // A pixel the same in another variant is no candidate.
    tr::tint_variant(views({own, red, own}), 0, 0, colour, out);
    // The third view repeats the own picture, so no pixel differs from all the others, even though
    // red alone would have made the patch change.
    EXPECT_EQ(out, own.rgba);
    // Without another variant of the same size: a copy.
    const Sprite other_size = variant(line, {150, 60, 60, 255}, dull);
    // The shading index points at the picture of the wrong size; since that one is left out,
    // nothing is read from it with the own picture's coordinates.
    tr::tint_variant(views({own, other_size, Sprite{}}), 0, 1, colour, out);
    EXPECT_EQ(out, own.rgba);
    // Past the list, or an empty own view: nothing.
    tr::tint_variant(views({own, red}), 2, 0, colour, out);
    // The buffer still held the copy from the call before, so an empty result shows that
    // tint_variant() clears it.
    EXPECT_TRUE(out.empty());
    tr::tint_variant(views({Sprite{}, red}), 0, 1, colour, out);
    EXPECT_TRUE(out.empty());
}
