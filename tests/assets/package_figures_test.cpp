#include "assets/package_figures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/figure_table.h"

namespace package_figures_test {

namespace ta = tavro::assets;

// Figures 0 to 39, all there but 22.
ta::FigureTable forty_figures() {
    ta::FigureTable table;
    table.types.resize(40);
    for (std::size_t k = 0; k < table.types.size(); ++k) {
        table.types[k].present = k != 22;
        table.types[k].number = static_cast<std::int32_t>(k);
    }
    return table;
}

TEST(PackageFigureNames, NameFiguresAndUnitFamilies) {
    const ta::FigureTable figures = forty_figures();
    const std::vector<ta::OwnFigure> own = {{"pack:marines", 1000}, {"pack:clipper", 1004}};
    struct Case {
        const char* name;
        std::optional<std::uint32_t> figure;
        std::optional<std::uint32_t> family;
    };
    const Case cases[] = {
        {"pack:marines", 1000, 1000},
        {"pack:clipper", 1004, 1004},
        {"pack:Marines", std::nullopt, std::nullopt},
        {"halvoria:cavalry", std::nullopt, 5},
        {"halvoria:spearman", std::nullopt, 33},
        {"halvoria:small_merchant_ship", 21, std::nullopt},
        {"halvoria:21", 21, std::nullopt},
        {"halvoria:0x15", 21, std::nullopt},
        {"halvoria:0X15", std::nullopt, std::nullopt},
        {"halvoria:0x", std::nullopt, std::nullopt},
        {"halvoria:", std::nullopt, std::nullopt},
        {"halvoria:+5", std::nullopt, std::nullopt},
        {"halvoria:5", 5, std::nullopt},
        {"halvoria:22", std::nullopt, std::nullopt},
        {"halvoria:40", std::nullopt, std::nullopt},
        {"halvoria:4294967296", std::nullopt, std::nullopt},
        {"halvoria:fisherman", std::nullopt, std::nullopt},  // 90, beyond the table
        {"harbour:21", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ta::figure_number(own, figures, c.name), c.figure);
        EXPECT_EQ(ta::unit_family_number(own, c.name), c.family);
    }
}

TEST(PackageFigureRecords, AreFoundByTheirFirstNumber) {
    const std::vector<ta::OwnUnit> units = {{"pack:marines", 1000, 5, "", {}, false}};
    const std::vector<ta::OwnShip> ships = {{"pack:clipper", 1004, 0, "", {}, false}};
    EXPECT_EQ(ta::find_own_unit(units, 1000), &units[0]);
    EXPECT_EQ(ta::find_own_unit(units, 1001), nullptr);  // the second colour
    EXPECT_EQ(ta::find_own_ship(ships, 1004), &ships[0]);
    EXPECT_EQ(ta::find_own_ship(ships, 1005), nullptr);  // the wreck
    const std::vector<ta::OwnFigure> own = {{"pack:a", 7}, {"pack:a", 8}};
    EXPECT_EQ(ta::find_own_figure(own, "pack:a"), &own[0]);
    EXPECT_EQ(ta::find_own_figure(own, "pack:A"), nullptr);
}

TEST(TintTemplateSprites, ListsEachTintedPackageImageOnce) {
    ta::FigureTable figures = forty_figures();
    const auto draw = [&](std::size_t k, std::uint32_t gfx, std::uint8_t block, std::uint32_t rotations) {
        figures.types[k].gfx = gfx;
        figures.types[k].block = block;
        figures.types[k].rotations = rotations;
    };
    for (std::size_t k = 1; k <= 8; ++k) draw(k, 40000, 0, 1);  // two tinted units on one image
    draw(21, 40100, 0, 2);                                      // a tinted ship
    draw(22, 40200, 0, 2);                                      // its wreck, never listed
    draw(23, 40300, 0, 1);                                      // a ship without tint
    draw(25, 300, 0, 1);                                        // drawing the game's sprites
    draw(27, 40400, 2, 1);                                      // from another sheet
    const std::vector<ta::OwnUnit> units = {{"p:a", 1, 1, "", {}, true},
                                            {"p:b", 5, 1, "", {}, true},
                                            {"p:c", 36, 1, "", {}, true}};  // 40 and up are beyond the table
    const std::vector<ta::OwnShip> ships = {{"p:s", 21, 0, "", {}, true},
                                            {"p:t", 23, 1, "", {}, false},
                                            {"p:u", 25, 2, "", {}, true},
                                            {"p:v", 27, 3, "", {}, true}};
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(ta::tint_template_sprites(units, figures, ships), (Pairs{{40000, 8}, {40100, 15}}));
    EXPECT_EQ(ta::tint_template_sprites({}, figures, {}), Pairs{});
}

}  // namespace package_figures_test
