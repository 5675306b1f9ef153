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
