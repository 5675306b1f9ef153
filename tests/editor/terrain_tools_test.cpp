#include "editor/terrain_tools.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tavro::editor {
namespace {

using Tiles = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Tiles square(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    Tiles tiles;
    for (std::uint32_t y = y0; y <= y1; ++y) {
        for (std::uint32_t x = x0; x <= x1; ++x) tiles.emplace_back(x, y);
    }
    return tiles;
}

TEST(BrushTiles, SizesAndShapes) {
    Tiles round5 = square(8, 8, 12, 12);
    std::erase_if(round5, [](const auto& t) {
        return (t.first == 8 || t.first == 12) && (t.second == 8 || t.second == 12);
    });
    Tiles diamond5;
    for (const auto& t : square(8, 8, 12, 12)) {
        if (std::abs(static_cast<int>(t.first) - 10) + std::abs(static_cast<int>(t.second) - 10) <= 2) {
            diamond5.push_back(t);
        }
    }
    struct Case {
        const char* name;
        std::int64_t x;
        std::int64_t y;
        std::uint32_t size;
        BrushShape shape;
        Tiles tiles;
    };
    std::vector<Case> cases;
    for (const BrushShape shape : {BrushShape::square, BrushShape::round, BrushShape::diamond}) {
        cases.push_back({"size 0", 10, 10, 0, shape, {{10, 10}}});
        cases.push_back({"size 1", 10, 10, 1, shape, {{10, 10}}});
        cases.push_back(
            {"size 2: the centre's square to the lower right", 10, 10, 2, shape, square(10, 10, 11, 11)});
        cases.push_back({"size 2 on the map's corner", 0, 0, 2, shape, square(0, 0, 1, 1)});
    }
    cases.push_back({"size 3 round is full", 10, 10, 3, BrushShape::round, square(9, 9, 11, 11)});
    cases.push_back({"size 5 square", 10, 10, 5, BrushShape::square, square(8, 8, 12, 12)});
    cases.push_back({"size 5 round without corners", 10, 10, 5, BrushShape::round, round5});
    cases.push_back({"size 5 diamond", 10, 10, 5, BrushShape::diamond, diamond5});
    cases.push_back({"an unknown shape", 10, 10, 5, static_cast<BrushShape>(7), square(8, 8, 12, 12)});
    cases.push_back({"off the map's top left", -1, -1, 3, BrushShape::square, {{0, 0}}});
    cases.push_back({"off the map's bottom right", 39, 29, 3, BrushShape::square, square(38, 28, 39, 29)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(static_cast<int>(c.shape));
        EXPECT_EQ(brush_tiles(c.x, c.y, c.size, 40, 30, c.shape), c.tiles);
    }
    EXPECT_EQ(round5.size(), 21u);
    EXPECT_EQ(diamond5.size(), 13u);
}

TEST(BrushTiles, LargeSizesStayOnTheMap) {
    for (const std::uint32_t size : {7u, 9u, 13u, 17u}) {
        for (const BrushShape shape : {BrushShape::square, BrushShape::round, BrushShape::diamond}) {
            SCOPED_TRACE(size);
            SCOPED_TRACE(static_cast<int>(shape));
            const Tiles inside = brush_tiles(20, 20, size, 40, 40, shape);
            const Tiles edge = brush_tiles(1, 38, size, 40, 40, shape);
            const std::int64_t b = size;
            const std::size_t full = static_cast<std::size_t>(b * b);
            EXPECT_EQ(inside.size() == full, shape == BrushShape::square);
            std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
            for (const auto& [x, y] : inside) {
                EXPECT_LE(std::abs(static_cast<std::int64_t>(x) - 20), b / 2);
                EXPECT_LE(std::abs(static_cast<std::int64_t>(y) - 20), b / 2);
                EXPECT_TRUE(seen.emplace(x, y).second);
            }
            EXPECT_FALSE(edge.empty());
            for (const auto& [x, y] : edge) {
                EXPECT_LT(x, 40u);
                EXPECT_LT(y, 40u);
            }
            // The part on the map is that of the brush in open water.
            std::size_t on_map = 0;
            for (const auto& [x, y] : brush_tiles(21, 58, size, 80, 80, shape)) {
                if (x >= 20 && y < 60) ++on_map;
            }
            EXPECT_EQ(edge.size(), on_map);
        }
    }
}

TEST(LineTiles, JoinsTheEndsBySideSteps) {
    struct Case {
        std::int64_t x0, y0, x1, y1;
    };
    const Case cases[] = {{3, 4, 3, 4},  {0, 0, 3, 0},  {0, 0, 1, 1},    {0, 0, 0, -3}, {-2, -5, 4, 1},
                          {7, 2, -3, 6}, {5, 5, 1, 20}, {-1, 0, -9, -2}, {0, 0, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
        const auto tiles = line_tiles(c.x0, c.y0, c.x1, c.y1);
        const std::int64_t dx = std::llabs(c.x1 - c.x0);
        const std::int64_t dy = std::llabs(c.y1 - c.y0);
        ASSERT_EQ(tiles.size(), static_cast<std::size_t>(dx + dy + 1));
        EXPECT_EQ(tiles.front(), std::make_pair(c.x0, c.y0));
        EXPECT_EQ(tiles.back(), std::make_pair(c.x1, c.y1));
        for (std::size_t i = 1; i < tiles.size(); ++i) {
            EXPECT_EQ(std::llabs(tiles[i].first - tiles[i - 1].first) +
                          std::llabs(tiles[i].second - tiles[i - 1].second),
                      1);
        }
    }
    using Line = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(line_tiles(0, 0, 1, 1), (Line{{0, 0}, {0, 1}, {1, 1}})) << "a tie steps in y";
    EXPECT_EQ(line_tiles(0, 0, 3, 0), (Line{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(line_tiles(1, 1, 0, 0), (Line{{1, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(line_tiles(0, 0, 2, 1), (Line{{0, 0}, {1, 0}, {1, 1}, {2, 1}}));
}

}  // namespace
}  // namespace tavro::editor
