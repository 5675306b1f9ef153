#pragma once

// End-screen layouts and summaries made in code for the end screen's tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/gadget_layout.h"
#include "sim/outcome/score_sheet.h"

namespace tavro_test::end_screen {

inline tavro::assets::Gadget gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y,
                                    std::int32_t w, std::int32_t h, std::int32_t graphic = 0) {
    tavro::assets::Gadget g;
    g.id = id;
    g.kind = kind;
    g.position = {x, y};
    g.size = {w, h};
    g.graphic = graphic;
    return g;
}

// Pictures of the layout: the big banner's four patterns, the cells and,
// `kCellPress` on, their pressed pictures, and the three buttons.
inline constexpr std::int32_t kBannerGraphic = 100;
inline constexpr std::int32_t kCellGraphic = 120;
inline constexpr std::int32_t kCellPress = 4;
inline constexpr std::int32_t kButtonGraphic = 110;
// The cells' row: 48 × 32 boxes 60 apart from (200, 560).
inline constexpr std::int32_t kCellX = 200;
inline constexpr std::int32_t kCellY = 560;
inline constexpr std::int32_t kCellW = 48;
inline constexpr std::int32_t kCellH = 32;
inline constexpr std::int32_t kCellStep = 60;
// The final score ends at 520 and the menu button starts at 640: the hint
// stands at (520 + 640) / 2 + 8.
inline constexpr std::int32_t kHintBottom = 588;
// The name's place and the second value of its Posoffs.
inline constexpr std::int32_t kNameX = 160;
inline constexpr std::int32_t kNameY = 100;
inline constexpr std::int16_t kNameDrop = 6;

struct LayoutOptions {
    std::int32_t cells = 4;
    bool score = true;
    bool menu_button = true;
};

inline tavro::assets::GadgetLayout end_layout(LayoutOptions o = {}) {
    tavro::assets::GadgetLayout layout;
    auto& g = layout.gadgets;
    for (std::int32_t k = 0; k < 3; ++k) {
        if (k == 0 && !o.menu_button) continue;
        tavro::assets::Gadget button = gadget(36001 + k, 2, 100 + 300 * k, 640, 120, 40, kButtonGraphic + k);
        button.block = 1;
        g.push_back(button);
    }
    if (o.score) g.push_back(gadget(36004, 7, 420, 500, 80, 20));
    tavro::assets::Gadget banner = gadget(36005, 2, 40, 80, 96, 96, kBannerGraphic);
    banner.block = 1;
    g.push_back(banner);
    tavro::assets::Gadget name = gadget(36006, 5, kNameX, kNameY, 300, 20);
    name.position_offset = {0, kNameDrop};
    g.push_back(name);
    for (std::int32_t k = 0; k < 11; ++k) g.push_back(gadget(36011 + k, 7, 300, 200 + 24 * k, 80, 20));
    for (std::int32_t k = 0; k < 9; ++k) g.push_back(gadget(36031 + k, 7, 420, 200 + 24 * k, 80, 20));
    for (std::int32_t i = 0; i < o.cells; ++i) {
        tavro::assets::Gadget cell =
            gadget(36051 + i, 2, kCellX + kCellStep * i, kCellY, kCellW, kCellH, kCellGraphic);
        cell.press_step = kCellPress;
        cell.block = 1;
        g.push_back(cell);
    }
    return layout;
}

// The cargo transfer's two arrows: 24 × 24 and 20 × 28.
inline tavro::assets::GadgetLayout transfer_layout(bool right = true) {
    tavro::assets::GadgetLayout layout;
    layout.gadgets.push_back(gadget(45001, 2, 8, 108, 24, 24, 4));
    layout.gadgets.push_back(gadget(45007, 2, 140, 30, 24, 24, 10));
    if (right) layout.gadgets.push_back(gadget(45008, 2, 170, 30, 20, 28, 12));
    return layout;
}

// One row per (banner, final score), the first the local player's.
inline tavro::sim::EndScreenSummary summary_of(std::vector<std::pair<std::uint16_t, std::int64_t>> rows,
                                               tavro::sim::GameOutcome outcome = tavro::sim::kGameWon) {
    tavro::sim::EndScreenSummary s;
    s.outcome = outcome;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        tavro::sim::EndScreenRow row;
        row.player = static_cast<std::uint8_t>(i);
        row.name = "P" + std::to_string(i);
        row.banner = rows[i].first;
        row.sheet.total = rows[i].second;
        s.rows.push_back(row);
    }
    return s;
}

}  // namespace tavro_test::end_screen
