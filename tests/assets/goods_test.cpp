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
