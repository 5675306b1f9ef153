// The end screen's layout: our own places for every gadget the program asks
// for, on a canvas of 1024 x 768.

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/halvwrite/panel_builder.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_interface.h"

namespace halvwrite {

namespace {

using tavro::assets::Gadget;

constexpr std::int32_t kStartSheet = 1;
constexpr std::uint8_t kPictureKind = 2;  // GAD_GFX
constexpr std::uint8_t kLeftText = 5;     // GAD_TEXTL
constexpr std::uint8_t kRightText = 7;    // GAD_TEXTR

Gadget end_gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y, std::int32_t w,
                  std::int32_t h) {
    Gadget g;
    g.id = id;
    g.kind = kind;
    g.position = {x, y};
    g.size = {w, h};
    if (kind == kPictureKind) g.block = kStartSheet;
    if (kind == kLeftText || kind == kRightText) g.colour = {4, 4};
    return g;
}

}  // namespace

SampleLayout sample_end_screen_layout() {
    namespace si = sample_interface;
    PanelBuilder built;
    const auto add = [&built](Gadget g) {
        built.gadgets.emplace_back(static_cast<std::int64_t>(built.gadgets.size()), g);
    };
    // The player's banner with the name beside it, a little lower than its box.
    Gadget banner = end_gadget(36005, kPictureKind, 64, 64, 96, 96);
    banner.graphic = static_cast<std::int32_t>(si::kEndBanners.first);
    add(banner);
    Gadget name = end_gadget(36006, kLeftText, 184, 80, 400, 24);
    name.position_offset = {0, 4};
    add(name);
    // The strip's cells, top right.
    for (std::int32_t i = 0; i < 4; ++i) {
        Gadget cell = end_gadget(36051 + i, kPictureKind, 640 + 80 * i, 120, 64, 40);
        cell.graphic = static_cast<std::int32_t>(si::kEndCells.first);
        cell.press_step = si::kEndCellPress;
        add(cell);
    }
    // The numbers in two columns, the final score under the points.
    for (std::int32_t k = 0; k < 11; ++k) add(end_gadget(36011 + k, kRightText, 360, 200 + 30 * k, 120, 24));
    for (std::int32_t k = 0; k < 9; ++k) add(end_gadget(36031 + k, kRightText, 560, 200 + 30 * k, 120, 24));
    add(end_gadget(36004, kRightText, 560, 500, 120, 24));
    for (std::int32_t k = 0; k < 3; ++k) {
        Gadget button = end_gadget(36001 + k, kPictureKind, 112 + 300 * k, 660, 200, 48);
        button.graphic = static_cast<std::int32_t>(si::kEndButtons.first) + k;
        add(button);
    }
    return finish("ENDE.GAD", "GADDATA/Ende.gad", "the end screen", std::move(built), {});
}

}  // namespace halvwrite
