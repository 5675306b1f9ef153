#pragma once

// Gadgets and panel states for the interface's tests.

#include <cstdint>

#include "assets/gadget_layout.h"
#include "ui/panel.h"

namespace tavro_test::hud {

inline tavro::assets::Gadget gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y,
                                    std::int32_t w, std::int32_t h) {
    tavro::assets::Gadget g;
    g.id = id;
    g.kind = kind;
    g.position = {x, y};
    g.size = {w, h};
    return g;
}

// The state of the first gadget with that id; null for none.
inline const tavro::ui::Panel::State* state_of(const tavro::ui::Panel& panel, std::int32_t id) {
    const auto& gadgets = panel.layout().gadgets;
    for (std::size_t i = 0; i < gadgets.size(); ++i) {
        if (gadgets[i].id == id) return &panel.states[i];
    }
    return nullptr;
}

}  // namespace tavro_test::hud
