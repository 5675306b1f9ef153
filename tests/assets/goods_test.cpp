#include "assets/goods.h"

#include <gtest/gtest.h>

namespace ta = tavro::assets;

TEST(Goods, PricesArePackageGoodsOwnElseTheGamesBasePrices) {
    ta::Goods goods;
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
        if (c.good.ware != 70 || c.good.id != "p:tea") {
            ASSERT_TRUE(goods.restore(tea).ok());
        }
        const ta::Goods before = goods;
        const auto restored = goods.restore(c.good);
        EXPECT_EQ(restored.ok(), c.taken);
        if (c.taken) {
            EXPECT_EQ(goods.own_goods.back(), c.good);
            EXPECT_TRUE(std::is_sorted(goods.wares.begin(), goods.wares.end()));
            EXPECT_EQ(goods.wares.size(), before.wares.size() + 1);
        } else {
            EXPECT_EQ(restored.error().kind, halvkit::core::ErrorKind::damaged);
            EXPECT_EQ(restored.error().message, "a good that cannot be: " + c.good.id);
            EXPECT_EQ(goods, before);
        }
    }

    ta::Goods goods;
    ASSERT_TRUE(goods.restore(tea).ok());
    ASSERT_TRUE(goods.restore({60, "p:salt", 5, 2, "", {}}).ok());
    std::vector<std::uint8_t> expected;
    for (std::uint8_t ware = 2; ware <= 24; ++ware) expected.push_back(ware);
    expected.push_back(60);
    expected.push_back(70);
    EXPECT_EQ(goods.wares, expected);
    EXPECT_EQ(goods.own_goods[0].ware, 70);
    EXPECT_EQ(goods.picture(70), "p:leaf");
    EXPECT_TRUE(goods.set_picture(60, "p:grain"));
    EXPECT_FALSE(goods.set_picture(61, "p:grain"));
    EXPECT_EQ(goods.picture(60), "p:grain");
    goods.list(24);
    EXPECT_EQ(goods.wares[22], 24);
    EXPECT_EQ(goods.wares[23], 24);
    EXPECT_EQ(goods.wares[24], 60);
}
