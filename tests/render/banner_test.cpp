/*
 * Checks how the table of player banners is built, extended and shuffled, and how a gadget picks
 * its picture for a banner. BannerTable::original gives seven banners, with flag art taken from a
 * figure table if there is one; add_more_players brings them to fifteen, and add_colour or add
 * append single ones. Expected bodies, patterns and shuffles are worked out a second time here,
 * from an FNV-1a hash of the id and from raw Mersenne Twister outputs. The position of a banner in
 * the table matters throughout, because shuffling and the lookups go by index.
 */
#include "render/banner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "assets/figure_table.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
using ta::Rgba;

// Figures 106 to 110 are flags on the ship sheet at sprites 5000 + 8 × k,
// except that figure 107 is drawn from the soldiers' sheet.
ta::FigureTable flag_figures() {
    ta::FigureTable table;
    // 111 entries make 110 the last valid index; those below 106 keep their defaults.
    table.types.resize(111);
    for (std::uint32_t k = 0; k < 5; ++k) {
        ta::FigureType& f = table.types[106 + k];
        f.number = static_cast<std::int32_t>(106 + k);
        f.present = true;
        f.gfx = 5000 + 8 * k;
        f.block = static_cast<std::uint8_t>(ta::FigureSheet::ships);
    }
    // Only the sheet changes: gfx stays 5008, so a table that ignored block would wrongly show up
    // as original art for blue.
    table.types[107].block = static_cast<std::uint8_t>(ta::FigureSheet::soldiers);
    return table;
}

// What one banner should look like. In the rows below, kind 2 comes with a first sprite from the
// figure table, while kinds 0 and 1 have first 0. The stride of 8 is the same for all rows, so
// expect_table fills it in.
struct Row {
    const char* id;
    Rgba colour;
    std::uint8_t kind;
    std::uint32_t first;
    std::uint8_t colour_index;
    bool has_colour_index;
    std::uint8_t body;
    std::uint8_t arms;
};

void expect_table(const tr::BannerTable& table, const std::vector<Row>& rows) {
    // A different size ends this helper before rows are used to index the banners. It does not end
    // the calling test.
    ASSERT_EQ(table.banners.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        const tr::Banner& b = table.banners[i];
        EXPECT_EQ(b.id, rows[i].id);
        EXPECT_EQ(b.colour, rows[i].colour);
        EXPECT_EQ(b.art, (tr::BannerFlagArt{rows[i].kind, rows[i].first, 8}));
        EXPECT_EQ(b.colour_index, rows[i].colour_index);
        EXPECT_EQ(b.has_colour_index, rows[i].has_colour_index);
        EXPECT_EQ(b.body, rows[i].body);
        EXPECT_EQ(b.arms_pattern, rows[i].arms);
    }
}

// 32-bit FNV-1a, with the multiplication wrapping modulo 2^32. Reading the characters as unsigned
// char matters for bytes from 128 up, which would otherwise be sign-extended before the xor.
std::uint32_t fnv1a(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

TEST(BannerTable, TheFifteenBanners) {
    const ta::FigureTable figures = flag_figures();
    // The eight further players: colour and the body and pattern their ids hash to.
    std::vector<Row> more;
    const char* ids[] = {"tavrolan:orange",  "tavrolan:green", "tavrolan:teal",   "tavrolan:pink",
                         "tavrolan:magenta", "tavrolan:grey",  "tavrolan:purple", "tavrolan:brown"};
    const Rgba colours[] = {{255, 128, 0, 255}, {0, 230, 90, 255},  {0, 190, 190, 255},  {255, 110, 180, 255},
                            {220, 0, 220, 255}, {90, 90, 100, 255}, {130, 40, 190, 255}, {120, 70, 30, 255}};
    // The body is the lowest two bits of the hash and the pattern is bits 8 and 9, so both lie
    // between 0 and 3. These players have no colour index, and their flags are of the tinted kind
    // 1 in each case below.
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t h = fnv1a(ids[i]);
        more.push_back({ids[i], colours[i], 1, 0, 0, false, static_cast<std::uint8_t>(h & 3),
                        static_cast<std::uint8_t>((h >> 8) & 3)});
    }
    // Takes the seven original rows by value and appends the eight further players, whose rows do
    // not depend on figures or options.
    const auto with = [&more](std::vector<Row> rows) {
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    };
    // figures may be null. original_flags only has an effect for the four player colours: the
    // pirates get sprite 5032, that is 5000 + 8 × 4, as soon as figure 110 is there, whatever the
    // option says.
    struct Case {
        const char* name;
        const ta::FigureTable* figures;
        bool original_flags;
        std::vector<Row> rows;
        bool flag_template;
    };
    // clang-format off
    const Case cases[] = {
        {"without figures", nullptr, true, with({
            {"halvoria:red", {216, 51, 8, 255}, 1, 0, 0, true, 3, 3},
            {"halvoria:blue", {0, 0, 241, 255}, 1, 0, 1, true, 3, 3},
            {"halvoria:yellow", {255, 219, 57, 255}, 1, 0, 2, true, 3, 3},
            {"halvoria:white", {255, 255, 255, 255}, 1, 0, 3, true, 3, 3},
            {"halvoria:pirates", {40, 40, 40, 255}, 0, 0, 0, false, 3, 3},
            {"halvoria:natives", {160, 104, 48, 255}, 0, 0, 0, false, 3, 3},
            {"halvoria:trader", {48, 160, 96, 255}, 0, 0, 0, false, 3, 3}}), false},
        {"figures, tinted flags", &figures, false, with({
            {"halvoria:red", {216, 51, 8, 255}, 1, 0, 0, true, 3, 3},
            {"halvoria:blue", {0, 0, 241, 255}, 1, 0, 1, true, 3, 3},
            {"halvoria:yellow", {255, 219, 57, 255}, 1, 0, 2, true, 3, 3},
            {"halvoria:white", {255, 255, 255, 255}, 1, 0, 3, true, 3, 3},
            {"halvoria:pirates", {40, 40, 40, 255}, 2, 5032, 0, false, 3, 3},
            {"halvoria:natives", {160, 104, 48, 255}, 0, 0, 0, false, 3, 3},
            {"halvoria:trader", {48, 160, 96, 255}, 0, 0, 0, false, 3, 3}}), true},
        {"figures, original flags", &figures, true, with({
            {"halvoria:red", {216, 51, 8, 255}, 2, 5000, 0, true, 3, 3},
            {"halvoria:blue", {0, 0, 241, 255}, 1, 0, 1, true, 3, 3},  // its figure is not on the ship sheet
            {"halvoria:yellow", {255, 219, 57, 255}, 2, 5016, 2, true, 3, 3},
            {"halvoria:white", {255, 255, 255, 255}, 2, 5024, 3, true, 3, 3},
            {"halvoria:pirates", {40, 40, 40, 255}, 2, 5032, 0, false, 3, 3},
            {"halvoria:natives", {160, 104, 48, 255}, 0, 0, 0, false, 3, 3},
            {"halvoria:trader", {48, 160, 96, 255}, 0, 0, 0, false, 3, 3}}), true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tr::BannerTable table = tr::BannerTable::original(c.figures, tr::BannerOptions{c.original_flags});
        // add_more_players acts only on a table of exactly seven banners, so the size is checked
        // before it is called.
        EXPECT_EQ(table.banners.size(), 7u);
        table.add_more_players();
        expect_table(table, c.rows);
        EXPECT_EQ(table.flag_template.has_value(), c.flag_template);
        if (c.flag_template) {
            // The template is the white flag, figure 109: 5000 + 8 × 3 = 5024. It is expected even
            // when the option asks for tinted flags.
            EXPECT_EQ(*table.flag_template, (tr::FlagTemplate{5024, 8, true}));
        }
        // A second call, or one on a table of another size, changes nothing.
        table.add_more_players();
        EXPECT_EQ(table.banners.size(), 15u);
    }
    tr::BannerTable eight = tr::BannerTable::original(nullptr, {});
    // One added colour makes eight banners, so the call after it must leave the table alone.
    eight.add_colour("x:y", {1, 2, 3, 255});
    eight.add_more_players();
    EXPECT_EQ(eight.banners.size(), 8u);
    // A figure table without figure 109 gives no template.
    ta::FigureTable short_table = flag_figures();
    // The entry still exists with its gfx value; clearing present alone must be enough to lose the
    // template.
    short_table.types[109].present = false;
    EXPECT_FALSE(tr::BannerTable::original(&short_table, {true}).flag_template.has_value());
}

TEST(BannerTable, AddedColoursAndGeneratedColours) {
    tr::BannerTable table = tr::BannerTable::original(nullptr, {});
    // The return value is the index of the new banner, right behind the seven original ones.
    EXPECT_EQ(table.add_colour("abc", {9, 8, 7, 255}), 7);
    // The FNV-1a hash of "abc" is 0x1A47E90B: 0x0B & 3 gives body 3, and 0xE9 & 3 gives pattern 1.
    EXPECT_EQ(table.banners[7].body, 3);
    EXPECT_EQ(table.banners[7].arms_pattern, 1);
    EXPECT_EQ(table.banners[7].art, (tr::BannerFlagArt{1, 0, 8}));
    EXPECT_FALSE(table.banners[7].has_colour_index);
    tr::Banner own;
    own.id = "mine:own";
    own.body = 2;
    // add stores the banner as it is, so body 2 is kept and not replaced by a value hashed from
    // the id.
    EXPECT_EQ(table.add(own), 8);
    EXPECT_EQ(table.banners[8], own);

    struct Case {
        std::uint64_t n;
        Rgba colour;
    };
    // The hue is (25 + 137 × n) modulo 360, and three pairs of saturation and value take turns.
    // For n = 0, hue 25 with (210, 235) gives C = 193 and X = 193 × 25 / 60 = 80; adding 235 − 193
    // = 42 makes 235, 122, 42. 1080 is a multiple of both 360 and 3, so reducing n by it must not
    // change the colour. A product that wrapped at 2^64 would, as 2^64 is no multiple of 360.
    const Case cases[] = {
        {0, {235, 122, 42, 255}},
        {1, {0, 165, 115, 255}},
        {2, {252, 115, 255, 255}},
        // n = 3: hue 76, (210, 235): C = 193, X = 193 × 44 / 60 = 141, sector 1.
        {3, {183, 235, 42, 255}},
        // A huge n keeps to the same arithmetic modulo 360.
        {0xFFFFFFFFFFFFFFFFull, tr::BannerTable::generated_colour(0xFFFFFFFFFFFFFFFFull % 1080)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(tr::BannerTable::generated_colour(c.n), c.colour);
    }
}

TEST(BannerTable, ArmsPatternsAreShuffledWithTheMersenneTwistersRawOutputs) {
    // A Fisher-Yates shuffle from the last place down, taking three raw outputs for each group of
    // four. std::shuffle would not do, because its result may differ between standard libraries,
    // while the outputs of std::mt19937 are fixed by the standard. The engine comes by reference
    // so that the next group continues the same sequence.
    const auto permutation = [](std::mt19937& mt) {
        std::vector<std::uint8_t> p = {0, 1, 2, 3};
        std::swap(p[3], p[mt() % 4]);
        std::swap(p[2], p[mt() % 3]);
        std::swap(p[1], p[mt() % 2]);
        return p;
    };
    const auto patterns = [](const tr::BannerTable& t) {
        std::vector<std::uint8_t> out;
        for (const tr::Banner& b : t.banners) out.push_back(b.arms_pattern);
        return out;
    };
    tr::BannerTable base = tr::BannerTable::original(nullptr, {});
    // All fifteen banners are needed, as the cases below start at up to index 13.
    base.add_more_players();
    const std::vector<std::uint8_t> before = patterns(base);
    // The banners first to first + count − 1 get new patterns, in groups of four counted from
    // first, not from the start of the table.
    struct Case {
        const char* name;
        std::uint16_t first;
        std::uint64_t count;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {"the eight further players", 7, 8, 1719},
        {"five: the second draw gives one", 7, 5, 42},
        {"past the end", 12, 100, 7},
        {"a count that never ends", 13, 0xFFFFFFFFFFFFFFFFull, 7},
        {"from the start", 0, 15, 0},
        {"nothing", 3, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tr::BannerTable table = base;
        table.shuffle_art_patterns(c.first, c.count, c.seed);
        std::vector<std::uint8_t> expected = before;
        std::mt19937 mt(c.seed);
        // A group is drawn only if it has at least one banner to fill. The second condition ends
        // the loop for the huge count: from 13 the next group would start at 17, past the fifteen
        // banners.
        for (std::uint64_t group = 0; group * 4 < c.count && c.first + group * 4 < expected.size(); ++group) {
            const auto p = permutation(mt);
            for (std::uint64_t o = 0; o < 4; ++o) {
                const std::uint64_t at = c.first + group * 4 + o;
                // A cut group still uses up its three draws, but only the places inside both
                // limits are written. With first 7 and count 5, the second group sets banner 11
                // alone; with first 12, banners 12 to 14 get the first three values.
                if (group * 4 + o < c.count && at < expected.size()) expected[at] = p[o];
            }
        }
        EXPECT_EQ(patterns(table), expected);
        // Only the patterns may move; each banner keeps its body.
        for (std::size_t i = 0; i < table.banners.size(); ++i)
            EXPECT_EQ(table.banners[i].body, base.banners[i].body);
    }
    // The same seed, the same patterns; four different ones in each group.
    tr::BannerTable a = base;
    tr::BannerTable b = base;
    a.shuffle_art_patterns(7, 8, 99);
    b.shuffle_art_patterns(7, 8, 99);
    EXPECT_EQ(patterns(a), patterns(b));
    const std::vector<std::uint8_t> shuffled = patterns(a);
    // Banners 7 to 10 form the first full group. Sorting removes the order, which depends on the
    // seed, and leaves the claim that all four patterns occur once.
    std::vector<std::uint8_t> group(shuffled.begin() + 7, shuffled.begin() + 11);
    std::sort(group.begin(), group.end());
    EXPECT_EQ(group, (std::vector<std::uint8_t>{0, 1, 2, 3}));
}

// A variant v is drawn from sprite first + stride × v, so 100 + 10 × v here. The variant is the
// banner's colour index if it has one below count, else the fallback with a tint. A named entry
// comes before both and adds its own offset to first.
TEST(BannerArt, TheLookOfABannerInAGadget) {
    tr::BannerTable table = tr::BannerTable::original(nullptr, {});
    table.add_more_players();
    const tr::Banner& white = table.banners[3];
    const tr::Banner& pirates = table.banners[4];
    // Teal is the third of the further players, so 7 + 2 = 9, and exists only after
    // add_more_players. The assertion below stops the test if that order ever changes.
    const tr::Banner& teal = table.banners[9];
    ASSERT_EQ(teal.id, "tavrolan:teal");
    tr::BannerArt art;
    art.first = 100;
    art.stride = 10;
    art.count = 4;
    art.fallback = 2;
    // The same id twice: the expected sprite 177 is 100 + 77, so the first entry wins.
    art.named = {{"halvoria:pirates", 77}, {"halvoria:pirates", 88}};
    tr::BannerArt never = art;
    // Variants run from 0 to 3, so a fallback of 4 points just past them. The look is then sprite
    // 140 without a tint, and its pattern is 4 as well.
    never.fallback = 4;
    // A pattern is used as it stands while it is below count; from count on the fallback takes its
    // place.
    const std::uint8_t teal_pattern = teal.arms_pattern < 4 ? teal.arms_pattern : 2;
    struct Case {
        const char* name;
        const tr::BannerArt* art;
        const tr::Banner* banner;
        tr::BannerLook look;
    };
    const Case cases[] = {
        {"no banner", &art, nullptr, {120, {}, false, 2}},
        {"a named banner, the first entry", &art, &pirates, {177, {}, false, 3}},
        {"Halvoria's white player", &art, &white, {130, {}, false, 3}},
        {"a further player is tinted", &art, &teal, {120, teal.colour, true, teal_pattern}},
        {"a fallback at the count never tints", &never, &teal, {140, {}, false, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tr::banner_art(*c.art, c.banner), c.look);
    }
    // With two variants, pattern 3 is out of range and becomes fallback 1, and the sprite is 100 +
    // 10 × 1 = 110. White has colour index 3, also out of range, so it gets a tint where four
    // variants gave it its own picture.
    tr::BannerArt two = art;
    two.count = 2;
    two.fallback = 1;
    tr::Banner patterned = teal;
    patterned.arms_pattern = 3;
    EXPECT_EQ(tr::banner_art(two, &patterned), (tr::BannerLook{110, teal.colour, true, 1}));
    // A player colour beyond the gadget's variants is tinted like any other.
    EXPECT_EQ(tr::banner_art(two, &white).tint, true);
}
