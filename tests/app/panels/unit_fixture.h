#pragma once

// The sample's ship and city lists and unit panels, read back.

#include <optional>
#include <string_view>

#include "assets/gadget_layout.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_test::panels {

inline std::optional<tavro::assets::GadgetLayout> unit_layout(std::string_view name) {
    for (const halvwrite::SampleLayout& l : halvwrite::sample_unit_panel_layouts()) {
        if (l.name == name)
            return tavro::assets::parse_gad(l.text, [](std::string_view) { return std::nullopt; });
    }
    return std::nullopt;
}

}  // namespace tavro_test::panels
