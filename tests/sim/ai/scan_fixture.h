#pragma once

// Islands for the area scans, the site counts and the tests of the sea in
// front of a site, in the town fixture's characters: a strip too thin for a
// town, a square just large enough, two squares touching at a corner, a
// city's coast and land beside free ones, a coast whose sea begins a given
// number of cells out, and fish and fishers round a coast tile.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavro::sim::fixture::town {

// `w` x `h` tiles of sea.
inline std::vector<std::string> sea_rows(std::size_t w, std::size_t h) {
    return std::vector<std::string>(h, std::string(w, '~'));
}

// Paints the w x h rectangle at (x, y) with the character.
inline void paint(std::vector<std::string>& rows, std::size_t x, std::size_t y, std::size_t w, std::size_t h,
                  char c) {
    for (std::size_t row = y; row < y + h && row < rows.size(); ++row) {
        for (std::size_t col = x; col < x + w && col < rows[row].size(); ++col) rows[row][col] = c;
    }
}

// Bare ground of nobody, 4 tiles wide and 100 tall, at (2, 2) in the sea:
// too thin for a town.
inline constexpr std::int32_t kStripX = 2;
inline constexpr std::int32_t kStripY = 2;
inline std::vector<std::string> strip_rows() {
    std::vector<std::string> rows = sea_rows(8, 104);
    paint(rows, kStripX, kStripY, 4, 100, ',');
    return rows;
}

// A 5 x 5 square of ground of nobody at (3, 4) in the sea.
inline constexpr std::int32_t kSquareX = 3;
inline constexpr std::int32_t kSquareY = 4;
inline std::vector<std::string> square_rows() {
    std::vector<std::string> rows = sea_rows(12, 12);
    paint(rows, kSquareX, kSquareY, 5, 5, ',');
    return rows;
}

// Two 5 x 5 squares of ground of nobody touching only at a corner: one at
// (2, 2), the other at (7, 7).
inline std::vector<std::string> corner_rows() {
    std::vector<std::string> rows = sea_rows(14, 14);
    paint(rows, 2, 2, 5, 5, ',');
    paint(rows, 7, 7, 5, 5, ',');
    return rows;
}

// Sea along the top, then a beach and 12 rows of ground below it: the first
// kCityColumns columns the city's (city 0 of the computer), the rest nobody's.
inline constexpr std::size_t kCityColumns = 10;
inline constexpr std::int32_t kCoastRow = 2;
inline std::vector<std::string> city_coast_rows() {
    std::vector<std::string> rows = sea_rows(24, 15);
    paint(rows, 0, kCoastRow, kCityColumns, 1, 'b');
    paint(rows, kCityColumns, kCoastRow, 24 - kCityColumns, 1, 'B');
    paint(rows, 0, kCoastRow + 1, kCityColumns, 12, '.');
    paint(rows, kCityColumns, kCoastRow + 1, 24 - kCityColumns, 12, ',');
    return rows;
}

// 30 x 20 tiles whose sea begins at the `sea_at`-th cell (from 1) east of
// column kSeaFrom - 1 and reaches the island's east edge: ground of nobody
// west of kSeaFrom, beach from kSeaFrom up to the sea.
inline constexpr std::int32_t kSeaFrom = 10;
inline std::vector<std::string> sea_coast_rows(std::size_t sea_at) {
    std::vector<std::string> rows = sea_rows(30, 20);
    paint(rows, 0, 0, kSeaFrom, 20, ',');
    if (sea_at > 1) paint(rows, kSeaFrom, 0, sea_at - 1, 20, 'B');
    return rows;
}

// Ground of nobody round the beach tile kFishCoast, with `fish` tiles of sea
// (at most 13 x 6) in the rows below it within 6 tiles, filled row by row
// from the window's left; and a column of sea 7 tiles east of it, just
// outside the window, whose fish never count there.
inline constexpr std::int32_t kFishCoastX = 10;
inline constexpr std::int32_t kFishCoastY = 8;
inline std::vector<std::string> fish_rows(std::size_t fish) {
    std::vector<std::string> rows(30, std::string(40, ','));
    rows[kFishCoastY][kFishCoastX] = 'B';
    for (std::size_t i = 0; i < fish && i < 13 * 6; ++i) {
        rows[kFishCoastY + 1 + i / 13][kFishCoastX - 6 + i % 13] = '~';
    }
    paint(rows, kFishCoastX + 7, 0, 1, 30, '~');
    return rows;
}

}  // namespace tavro::sim::fixture::town
