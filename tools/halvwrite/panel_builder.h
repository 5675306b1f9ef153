#pragma once

// Gadgets of the sample's side panels, placed below the control panel's tabs,
// numbered in the order they are added.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/gadget_layout.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/gad_writer.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_interface.h"

namespace halvwrite {

struct PanelBuilder {
    static constexpr std::int32_t kTop = 300;
    static constexpr std::uint8_t kTextKind = 5;  // GAD_TEXTL
    static constexpr std::uint8_t kBarKind = 9;   // GAD_BALKEN

    // The colours of the panel's texts: normal, and pressed or selected.
    std::array<std::int32_t, 2> text_colour{255, 255};
    std::vector<std::pair<std::int64_t, tavro::assets::Gadget>> gadgets;

    tavro::assets::Gadget& add(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y,
                               std::int32_t w, std::int32_t h, std::int32_t graphic = 0) {
        tavro::assets::Gadget g;
        g.id = id;
        g.kind = kind;
        g.position = {x, kTop + y};
        g.size = {w, h};
        g.graphic = graphic;
        if (kind == kTextKind) g.colour = text_colour;
        gadgets.emplace_back(static_cast<std::int64_t>(gadgets.size()), g);
        return gadgets.back().second;
    }
    void text(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w = 120) {
        add(id, kTextKind, x, y, w, 12);
    }
    tavro::assets::Gadget& button(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t graphic) {
        tavro::assets::Gadget& g = add(id, 2, x, y, 24, 24, graphic);
        g.press_step = 1;
        return g;
    }
    // A vertical bar that a value fills from the bottom.
    void bar(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t h = 32) {
        tavro::assets::Gadget& g = add(id, kBarKind, x, y, 6, h);
        g.colour = {128, 255};
        g.slider = true;
        g.slider_vertical = true;
        g.slider_size = {6, 0};
    }
    void ware_icon(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w = 32) {
        add(id, 2, x, y, w, 32, static_cast<std::int32_t>(sample_interface::kWareIcons.first));
    }
};

// The layout file of a built panel, its constants written before its gadgets.
inline SampleLayout finish(std::string name, std::string path, std::string_view comment, PanelBuilder built,
                           std::vector<std::pair<std::string, std::int32_t>> constants) {
    CodBuilder b;
    b.comment(comment);
    for (const auto& [constant, value] : constants) gad_constant(b, constant, value);
    for (const auto& [number, g] : built.gadgets) gad_gadget(b, number, g);
    return SampleLayout{std::move(name), std::move(path), std::move(built.gadgets), std::move(constants),
                        b.text};
}

// The constants of panels that show wares: the ware icons and the empty one.
inline std::vector<std::pair<std::string, std::int32_t>> ware_constants() {
    const auto wares = static_cast<std::int32_t>(sample_interface::kWareIcons.first);
    return {{"GFXWARE", wares}, {"GFXWARELEER", wares + 19}};
}

}  // namespace halvwrite
