/*
 * Checks the two sections for a game's own goods: one for the goods themselves and one for the
 * names of their pictures. Both go through payload_of and read_payload, so a test sees the value
 * and whether the section was whole. The two are read apart from each other, which is why goods
 * come back without pictures and the picture reader cannot know which goods exist. A refused good
 * damages the section but does not stop the reading of the others.
 */
#include "sim/save/goods_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/sim/save/save_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pictures = std::vector<std::pair<std::uint8_t, std::string>>;

Bytes goods_written(const std::vector<assets::OwnGood>& own) {
    assets::Goods goods;
    // Only own_goods is filled, so the tests can hand the writer goods that a proper list would
    // not contain.
    goods.own_goods = own;
    return fixture::payload_of([&](Writer& w) { write_goods(w, goods); });
}

fixture::ReadBack<assets::Goods> goods_read(const Bytes& payload) {
    return fixture::read_payload(payload, [](Reader& in) { return read_goods(in); });
}

TEST(GoodsSection, GoodsComeBackWithTheirNumbersInTheirOrder) {
    const fixture::PackagesWorld game;
    const assets::Goods& goods = game.world.goods;
    const auto read = goods_read(fixture::payload_of([&](Writer& w) { write_goods(w, goods); }));
    ASSERT_TRUE(read.whole);
    // Without their pictures, which come in a section of their own.
    assets::Goods expected = goods;
    // The other own goods have no picture, so clearing this one is enough for the comparison.
    expected.own_goods[0].picture.clear();
    EXPECT_EQ(read.value, expected);
    EXPECT_EQ(read.value.own_goods[0].ware, 70);
    // own_goods keeps the order in which it was written and begins with 70, yet in wares the 70
    // stands last, behind 60.
    EXPECT_EQ(read.value.wares.back(), 70);
    EXPECT_EQ(read.value.wares[read.value.wares.size() - 2], 60);
    EXPECT_EQ(read.value.own_goods[0].names, goods.own_goods[0].names);
}

// A good that cannot be is left out, the others still come, and the
// section is damaged.
TEST(GoodsSection, AGoodThatCannotBe) {
    const assets::OwnGood good{61, "p:good", 10, 2, "", {}};
    // Puts the changed good first and an untouched one, ware 62, behind it. The second can only
    // come back if the reader goes on after refusing the first.
    const auto with = [&](void (*change)(assets::OwnGood&)) {
        assets::OwnGood changed = good;
        change(changed);
        return std::vector<assets::OwnGood>{changed, {62, "p:other", 5, 3, "", {}}};
    };
    const struct {
        const char* what;
        std::vector<assets::OwnGood> goods;
    } cases[] = {
        {"ware 58", with([](assets::OwnGood& g) { g.ware = 58; })},
        {"price 0", with([](assets::OwnGood& g) { g.price = 0; })},
        {"price 10001", with([](assets::OwnGood& g) { g.price = 10001; })},
        {"icon 1", with([](assets::OwnGood& g) { g.icon = 1; })},
        {"icon 25", with([](assets::OwnGood& g) { g.icon = 25; })},
        {"an empty name", with([](assets::OwnGood& g) { g.id.clear(); })},
        {"the same number twice", {good, {61, "p:other", 5, 3, "", {}}}},
        {"the same name twice", {good, {63, "p:good", 5, 3, "", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = goods_read(goods_written(c.goods));
        EXPECT_FALSE(read.whole);
        // One good remains in every case: ware 62 behind a refused one, or one of the two that
        // share a number or a name.
        EXPECT_EQ(read.value.own_goods.size(), 1u);
    }
    // The unchanged good passes, so in the cases above it is the single change that does the
    // damage.
    EXPECT_TRUE(goods_read(goods_written({good})).whole);
    Bytes longer = goods_written({good});
    longer.push_back(0);
    EXPECT_FALSE(goods_read(longer).whole);
}

TEST(GoodsSection, Pictures) {
    const fixture::PackagesWorld game;
    EXPECT_TRUE(has_good_pictures(game.world.goods));
    const Bytes written = fixture::payload_of([&](Writer& w) { write_good_pictures(w, game.world.goods); });
    const auto read = fixture::read_payload(written, [](Reader& in) { return read_good_pictures(in); });
    ASSERT_TRUE(read.whole);
    // The ware number is the only tie between a picture and its good.
    EXPECT_EQ(read.value, (Pictures{{70, "pkg:tea_leaf"}}));
    assets::Goods plain = game.world.goods;
    plain.own_goods[0].picture.clear();
    EXPECT_FALSE(has_good_pictures(plain));

    // The length limits count the whole name with its prefix: "p:" and 127 letters make 129 bytes
    // and pass, one letter more is refused. The shortest name that passes has 3 bytes, and a colon
    // is required.
    const struct {
        const char* what;
        std::string picture;
        bool whole;
    } cases[] = {
        {"2 bytes", "p:", false},
        {"3 bytes with a colon", "p:x", true},
        {"129 bytes", "p:" + std::string(127, 'x'), true},
        {"130 bytes", "p:" + std::string(128, 'x'), false},
        {"no colon", "pxy", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes payload = fixture::payload_of([&](Writer& w) {
            // Two entries: a sound one first, then the name under test, so the check has to reach
            // beyond the first entry.
            w.u32(2);
            w.u8(99);  // no good has it: the reader lets it be
            w.string("p:fine");
            w.u8(60);
            w.string(c.picture);
        });
        EXPECT_EQ(fixture::read_payload(payload, [](Reader& in) { return read_good_pictures(in); }).whole,
                  c.whole);
    }
}

}  // namespace
}  // namespace tavro::sim::save
