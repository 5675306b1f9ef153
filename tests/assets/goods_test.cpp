/*
 * Tests ta::Goods, which joins the game's own trade wares, numbers 2 to 24, with goods that
 * packages add from 59 up. A package good enters by one of three ways: restore() keeps the number
 * it is given, add() picks a free one, and apply_goods_file() reads a text of tables, adds what is
 * valid and reports the rest as warnings. Two lists have to stay in step: own_goods in order of
 * arrival, and wares in ascending order. Refused goods must leave both unchanged.
 */
#include "assets/goods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/package_icon.h"
#include "tools/halvwrite/sample_packages.h"

namespace ta = tavro::assets;

TEST(Goods, PricesArePackageGoodsOwnElseTheGamesBasePrices) {
    ta::Goods goods;
    // Fills both lists by hand, so that the lookups are tested without add() or restore(). The
    // values are number, id, price, icon, picture and names.
    goods.own_goods.push_back(ta::OwnGood{59, "p:tea", 120, 17, {}, {}});
    goods.wares.push_back(59);
    const struct {
        std::uint32_t ware;
        std::uint16_t price;
    } cases[] = {{0, 0},   {1, 0},  {2, 90}, {3, 700},  {15, 100}, {19, 50}, {21, 900},
                 {24, 45}, {25, 0}, {58, 0}, {59, 120}, {60, 0},   {300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ware);
        EXPECT_EQ(goods.price(c.ware), c.price);
    }
    EXPECT_EQ(ta::kBasePrices.size(), 25u);
    EXPECT_EQ(ta::kBasePrices[10], 130);
}

// A written good is either "halvoria:" with a name or a decimal number, or the full id of a
// package good. Leading zeros do not mean octal: "010" is 10. Numbers outside 2 to 24 are refused,
// so a package good cannot be reached as "halvoria:59", only by its id. Case matters in prefix and
// name, and a number too large for an integer gives no ware instead of wrapping.
TEST(Goods, WrittenGoodsNameTheGamesTradeWaresOrAPackageGood) {
    ta::Goods goods;
    goods.own_goods.push_back(ta::OwnGood{59, "p:tea", 120, 17, {}, {}});
    goods.wares.push_back(59);
    const struct {
        const char* text;
        std::optional<std::uint8_t> ware;
    } cases[] = {
        {"halvoria:iron", 10},
        {"halvoria:010", 10},
        {"halvoria:bricks", 24},
        {"halvoria:2", 2},
        {"p:tea", 59},
        {"halvoria:0x0a", {}},
        {"halvoria:1", {}},
        {"halvoria:0", {}},
        {"halvoria:30", {}},
        {"halvoria:59", {}},
        {"halvoria:p:tea", {}},
        {"halvoria:", {}},
        {"halvoria:-3", {}},
        {"halvoria:+3", {}},
        {"iron", {}},
        {"", {}},
        {"Halvoria:iron", {}},
        {"p:coffee", {}},
        {"halvoria:Iron", {}},
        {"halvoria:99999999999", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ta::ware_of(goods, c.text), c.ware);
    }
}

// Goods of a saved game come back with their numbers, or not at all.
TEST(Goods, RestoredGoodsKeepTheirNumbersAndTheListAscending) {
    const ta::OwnGood tea{70, "p:tea", 120, 17, "p:leaf", {{"en", "Tea"}}};
    const struct {
        const char* what;
        ta::OwnGood good;
        bool taken;
    } cases[] = {
        {"a good", tea, true},
        {"ware 58", {58, "p:x", 10, 2, "", {}}, false},
        {"ware 59", {59, "p:x", 10, 2, "", {}}, true},
        {"price 0", {71, "p:x", 0, 2, "", {}}, false},
        {"price 10000", {71, "p:x", 10000, 24, "", {}}, true},
        {"price 10001", {71, "p:x", 10001, 2, "", {}}, false},
        {"icon 1", {71, "p:x", 10, 1, "", {}}, false},
        {"icon 25", {71, "p:x", 10, 25, "", {}}, false},
        {"an empty id", {71, "", 10, 2, "", {}}, false},
        {"the number of another", {70, "p:x", 10, 2, "", {}}, false},
        {"the id of another", {71, "p:tea", 10, 2, "", {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ta::Goods goods;
        // tea is put in first so that the cases with its number or its id meet a conflict. The
        // case that is tea itself goes into an empty table, where it would otherwise be refused as
        // a duplicate.
        if (c.good.ware != 70 || c.good.id != "p:tea") {
            ASSERT_TRUE(goods.restore(tea).ok());
        }
        const ta::Goods before = goods;
        const auto restored = goods.restore(c.good);
        EXPECT_EQ(restored.ok(), c.taken);
        if (c.taken) {
            // A restored good goes to the end of own_goods but to its sorted place in wares: 59
            // after 70 gives own_goods 70, 59 and wares ending in 59, 70.
            EXPECT_EQ(goods.own_goods.back(), c.good);
            EXPECT_TRUE(std::is_sorted(goods.wares.begin(), goods.wares.end()));
            EXPECT_EQ(goods.wares.size(), before.wares.size() + 1);
        } else {
            // A bad good in a saved game counts as damaged data; add() reports a duplicate as
            // unsupported instead. Comparing with the earlier copy shows that nothing was half
            // inserted.
            EXPECT_EQ(restored.error().kind, halvkit::core::ErrorKind::damaged);
            EXPECT_EQ(restored.error().message, "a good that cannot be: " + c.good.id);
            EXPECT_EQ(goods, before);
        }
    }

    ta::Goods goods;
    ASSERT_TRUE(goods.restore(tea).ok());
    // Restored after 70 on purpose: wares must put 60 before it, while own_goods[0] stays 70.
    ASSERT_TRUE(goods.restore({60, "p:salt", 5, 2, "", {}}).ok());
    std::vector<std::uint8_t> expected;
    for (std::uint8_t ware = 2; ware <= 24; ++ware) expected.push_back(ware);
    expected.push_back(60);
    expected.push_back(70);
    EXPECT_EQ(goods.wares, expected);
    EXPECT_EQ(goods.own_goods[0].ware, 70);
    EXPECT_EQ(goods.picture(70), "p:leaf");
    // The picture can be changed later, but only for a number that has a good; 61 has none and the
    // call returns false.
    EXPECT_TRUE(goods.set_picture(60, "p:grain"));
    EXPECT_FALSE(goods.set_picture(61, "p:grain"));
    EXPECT_EQ(goods.picture(60), "p:grain");
    // list() inserts in order and does not look for duplicates: 24 was at index 22, and the second
    // one lands at 23, in front of 60.
    goods.list(24);
    EXPECT_EQ(goods.wares[22], 24);
    EXPECT_EQ(goods.wares[23], 24);
    EXPECT_EQ(goods.wares[24], 60);
}

namespace {

using Lines = std::vector<std::string>;

// The icons a 'picture' may name in these tests. The static vector is built on first use and lives
// until the program ends, so the returned reference stays valid.
const std::vector<ta::PackageIcon>& sample_icons() {
    static const std::vector<ta::PackageIcon> icons = {{"harbour:anchor", 100006, {}, 24, 24, true, {}},
                                                       {"harbour:pearl", 100007, {}, 16, 16, false, {}}};
    return icons;
}

struct GoodsRead {
    ta::Goods goods;
    Lines warnings;
};

// Applies the text as the goods file of package "pk", so the ids read "pk:name" and warnings start
// with "pk/goods.toml". The table is taken by value: a caller can pass the same starting goods
// again and again without one run affecting the next.
GoodsRead read_goods(std::string_view text, ta::Goods goods = {}) {
    GoodsRead read{std::move(goods), {}};
    ta::apply_goods_file(read.goods, "pk", text, read.warnings, sample_icons());
    return read;
}

// Lists the numbers in order of arrival, which differs from the order of wares once a gap is
// filled.
std::vector<std::uint8_t> own_wares(const ta::Goods& goods) {
    std::vector<std::uint8_t> wares;
    for (const ta::OwnGood& good : goods.own_goods) wares.push_back(good.ware);
    return wares;
}

}  // namespace

TEST(Goods, TheDefaultGoodsAreTheGamesTradeWares) {
    const ta::Goods goods;
    EXPECT_TRUE(goods.own_goods.empty());
    ASSERT_EQ(goods.wares.size(), 23u);
    EXPECT_EQ(goods.wares.front(), 2);
    EXPECT_EQ(goods.wares.back(), 24);
    EXPECT_EQ(goods.price(3), 700);
    EXPECT_EQ(goods.price(24), 45);
    EXPECT_EQ(goods.price(25), 0);
    EXPECT_EQ(goods.price(1), 0);
    EXPECT_TRUE(goods.is_trade(2));
    EXPECT_FALSE(goods.is_trade(25));
    EXPECT_FALSE(goods.is_trade(59));
    EXPECT_FALSE(goods.is_trade(300));
    // A ware of the game uses its own number as icon and has no picture; a package good borrows
    // one of these icon numbers.
    EXPECT_EQ(goods.icon(7), 7);
    EXPECT_TRUE(goods.picture(7).empty());
}

// Numbers are handed out from 59 up, the lowest free one first, so that goods
// of a saved game keep theirs and new ones fill the gaps.
TEST(Goods, AddGivesTheLowestFreeNumberAndChangesNothingWhenRefused) {
    ta::Goods goods;
    // The 0 is a placeholder: add() assigns the number itself and returns it.
    EXPECT_EQ(goods.add({0, "p:a", 10, 2, "", {}}).value(), 59);
    EXPECT_EQ(goods.add({0, "p:b", 10, 2, "", {}}).value(), 60);
    EXPECT_TRUE(goods.is_trade(60));
    EXPECT_EQ(goods.price(60), 10);

    ta::Goods restored;
    ASSERT_TRUE(restored.restore({59, "p:old", 10, 2, "", {}}).ok());
    ASSERT_TRUE(restored.restore({61, "p:older", 10, 2, "", {}}).ok());
    // 59 and 61 are taken, so the first new good fills the gap at 60 and the next goes to 62.
    // own_goods still lists them as they came, 59, 61, 60, 62.
    EXPECT_EQ(restored.add({0, "p:c", 10, 2, "", {}}).value(), 60);
    EXPECT_EQ(restored.add({0, "p:d", 10, 2, "", {}}).value(), 62);
    EXPECT_EQ(own_wares(restored), (std::vector<std::uint8_t>{59, 61, 60, 62}));
    EXPECT_TRUE(std::is_sorted(restored.wares.begin(), restored.wares.end()));

    const ta::Goods before = restored;
    const auto twice = restored.add({0, "p:c", 10, 2, "", {}});
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().kind, halvkit::core::ErrorKind::unsupported);
    EXPECT_EQ(twice.error().message, "p:c is there already");
    EXPECT_EQ(restored, before);

    ta::Goods full;
    // Ware numbers are 8 bits wide, so 59 to 255 leaves room for 197 goods. The last one must get
    // 255, and one more must fail without wrapping round to a number in use.
    for (int i = 0; i < 197; ++i) ASSERT_TRUE(full.add({0, "p:g" + std::to_string(i), 10, 2, "", {}}).ok());
    EXPECT_EQ(full.own_goods.back().ware, 255);
    const ta::Goods all = full;
    const auto more = full.add({0, "p:more", 10, 2, "", {}});
    ASSERT_FALSE(more.ok());
    EXPECT_EQ(more.error().message, "no ware number is free: a game has at most 197 goods of packages");
    EXPECT_EQ(full, all);
}

TEST(GoodsFile, ATableAddsAGoodWithItsFields) {
    const GoodsRead read = read_goods(
        "# a good\n[pearls]\nprice = 120\nicon = \"halvoria:jewellery\"\npicture = \"harbour:pearl\"\n"
        "name.en = \"Pearls\"\nname.de = \"Perlen\"\n[salt]\nprice = 5\nicon = \"halvoria:2\"\n"
        "name.fr = \"Sel\"\n");
    EXPECT_EQ(read.warnings, Lines{});
    ASSERT_EQ(read.goods.own_goods.size(), 2u);
    const ta::OwnGood& pearls = read.goods.own_goods[0];
    EXPECT_EQ(pearls,
              (ta::OwnGood{59, "pk:pearls", 120, 21, "harbour:pearl", {{"en", "Pearls"}, {"de", "Perlen"}}}));
    EXPECT_EQ(read.goods.own_goods[1].ware, 60);
    // salt has only a French name, so asking for German falls back to it rather than giving an
    // empty text.
    EXPECT_EQ(read.goods.own_goods[1].name("de"), "Sel");
    EXPECT_EQ(ta::ware_of(read.goods, "pk:pearls"), 59);
    EXPECT_EQ(ta::ware_of(read.goods, "halvoria:59"), std::nullopt);
    EXPECT_EQ(read.goods.icon(59), 21);
    EXPECT_EQ(read.goods.picture(59), "harbour:pearl");
}

// A refused value costs the whole good, with that entry's warning only; an
// unknown key costs only itself.
TEST(GoodsFile, EachFieldTakesOnlyItsValues) {
    // The lines of a complete good. A case takes the place of one of them or, with -1, is added to
    // all three, so that its own entry is the only thing that can be wrong.
    constexpr const char* kRest[] = {"price = 10\n", "icon = \"halvoria:cloth\"\n", "name.en = \"X\"\n"};
    const struct {
        const char* entry;
        int replaces;  // which of kRest it stands for, -1 for none
        // The icon expected on the added good, or empty when the good must be refused. 19 is the
        // number of cloth, which comes from kRest when the case leaves the icon line alone.
        std::optional<std::uint8_t> icon;
        const char* warning;  // after "pk/goods.toml line 2: "
    } cases[] = {
        {"price = 0", 0, {}, "'price' is a number from 1 to 10000"},
        {"price = 10001", 0, {}, "'price' is a number from 1 to 10000"},
        {"price = \"5\"", 0, {}, "'price' is a number from 1 to 10000"},
        {"price = true", 0, {}, "'price' is a number from 1 to 10000"},
        {"price = 10000", 0, 19, nullptr},
        {"icon = \"halvoria:iron\"", 1, 10, nullptr},
        {"icon = \"halvoria:010\"", 1, 10, nullptr},
        {"icon = \"halvoria:0x0a\"",
         1,
         {},
         "'icon' names no good of the original (halvoria:<name or number>)"},
        {"icon = \"halvoria:1\"", 1, {}, "'icon' names no good of the original (halvoria:<name or number>)"},
        {"icon = \"halvoria:30\"", 1, {}, "'icon' names no good of the original (halvoria:<name or number>)"},
        {"icon = \"old:tea\"", 1, {}, "'icon' names no good of the original (halvoria:<name or number>)"},
        {"icon = 10", 1, {}, "'icon' names no good of the original (halvoria:<name or number>)"},
        {"picture = \"harbour:rope\"",
         -1,
         {},
         "'picture' names no icon of a package (icons.toml, <package>:<name>)"},
        {"picture = 7", -1, {}, "'picture' names no icon of a package (icons.toml, <package>:<name>)"},
        {"name.de = \"\"", -1, {}, "'name.de' is a text"},
        {"name.de = 3", -1, {}, "'name.de' is a text"},
        {"colour = \"red\"", -1, 19, "'colour' is no field of a good and is passed over"},
        {"name.EN = \"X\"", -1, 19, "'name.EN' is no field of a good and is passed over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ta::Goods goods;
        // Gives "old:tea" a real good, so refusing it as an icon shows that icons come from the
        // game's wares only, even when a package good of that id exists.
        ASSERT_TRUE(goods.restore({59, "old:tea", 10, 2, "", {}}).ok());
        std::string text = "[x]\n" + std::string(c.entry) + "\n";
        for (int i = 0; i < 3; ++i) {
            if (i != c.replaces) text += kRest[i];
        }
        const GoodsRead read = read_goods(text, goods);
        // The full list is compared: a refused 'price' must not bring a second warning about a
        // missing price.
        EXPECT_EQ(read.warnings,
                  c.warning ? Lines{"pk/goods.toml line 2: " + std::string(c.warning)} : Lines{});
        const ta::OwnGood* added = read.goods.own("pk:x");
        EXPECT_EQ(added != nullptr, c.icon.has_value());
        if (added != nullptr) {
            EXPECT_EQ(added->icon, *c.icon);
        }
    }
}

TEST(GoodsFile, AGoodNeedsAPriceAnIconAndAnyName) {
    const GoodsRead read = read_goods(
        "[german]\nprice = 3\nicon = \"halvoria:wool\"\nname.de = \"Wolle\"\n"
        "[nameless]\nprice = 3\nicon = \"halvoria:wool\"\n"
        "[priceless]\nicon = \"halvoria:wool\"\nname.en = \"x\"\n"
        "[plain]\nprice = 3\nname.en = \"x\"\n[empty]\n");
    // What is missing shows only once a table is complete, so these warnings give the line of the
    // table's header: 5, 8, 11 and 14. One warning covers whichever fields are absent.
    EXPECT_EQ(read.warnings,
              (Lines{"pk/goods.toml line 5: pk:nameless needs a 'price', an 'icon' and a name ('name.en')",
                     "pk/goods.toml line 8: pk:priceless needs a 'price', an 'icon' and a name ('name.en')",
                     "pk/goods.toml line 11: pk:plain needs a 'price', an 'icon' and a name ('name.en')",
                     "pk/goods.toml line 14: pk:empty needs a 'price', an 'icon' and a name ('name.en')"}));
    ASSERT_EQ(read.goods.own_goods.size(), 1u);
    // A name in any language is enough, and it stands in for the others.
    EXPECT_EQ(read.goods.own_goods[0].name("fr"), "Wolle");
}

TEST(GoodsFile, NamesTwiceDeclaredGoodsAndUnparsedFilesAreRefused) {
    const std::string good = "price = 3\nicon = \"halvoria:wool\"\nname.en = \"x\"\n";
    ta::Goods earlier;
    // "pk:old" is there from the start, so the counts below include it, and a table [old] collides
    // with a good from before this file.
    ASSERT_TRUE(earlier.add({0, "pk:old", 5, 2, "", {}}).ok());
    const struct {
        std::string text;
        Lines warnings;
        std::size_t goods;
    } cases[] = {
        {"", {}, 1},
        {"# only a comment\n\n", {}, 1},
        {"price = 3\n[a]\n" + good,
         {"pk/goods.toml line 0: []: a good's name holds only lower case letters, "
          "digits and '_'"},
         2},
        {"[Iron]\n" + good,
         {"pk/goods.toml line 1: [Iron]: a good's name holds only lower case letters, "
          "digits and '_'"},
         1},
        {"[old]\n" + good, {"pk/goods.toml line 1: pk:old is declared twice; the second is passed over"}, 1},
        {"[a]\n" + good + "[a]\n", {"pk/goods.toml line 5: the table [a] is given twice"}, 1},
        {"[a]\n" + good + "[b]\nprice = 3\nprice = 4\n", {"pk/goods.toml line 7: 'price' is given twice"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const GoodsRead read = read_goods(c.text, earlier);
        EXPECT_EQ(read.warnings, c.warnings);
        EXPECT_EQ(read.goods.own_goods.size(), c.goods);
    }
}

TEST(GoodsFile, TheLimitWarnsBehindTheTablePrefixAndKeepsTheGoodsAdded) {
    std::string text;
    for (int i = 0; i < 198; ++i) {
        text += "[g" + std::to_string(i) + "]\nprice = 3\nicon = \"halvoria:wool\"\nname.en = \"x\"\n";
    }
    const GoodsRead read = read_goods(text);
    EXPECT_EQ(read.warnings, Lines{"pk/goods.toml line " + std::to_string(197 * 4 + 1) +
                                   ": no ware number is free: a game has at most 197 goods of packages"});
    ASSERT_EQ(read.goods.own_goods.size(), 197u);
    EXPECT_EQ(read.goods.own_goods.back().id, "pk:g196");
    EXPECT_EQ(read.goods.wares.size(), 23u + 197u);
}

TEST(GoodsFile, TheSampleHarboursPearlsAreAGood) {
    ta::Goods goods;
    Lines warnings;
    // Runs the real sample text through the same path under its own package name. Its picture is
    // accepted because sample_icons() holds "harbour:pearl".
    ta::apply_goods_file(goods, "harbour", halvwrite::kHarbourGoods, warnings, sample_icons());
    EXPECT_EQ(warnings, Lines{});
    ASSERT_EQ(goods.own_goods.size(), 1u);
    EXPECT_EQ(
        goods.own_goods[0],
        (ta::OwnGood{59, "harbour:pearls", 120, 21, "harbour:pearl", {{"en", "Pearls"}, {"de", "Perlen"}}}));
}
