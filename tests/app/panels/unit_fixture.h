#pragma once

// The sample's ship and city lists and unit panels, read back.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "assets/gadget_layout.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_test::panels {

// Written and parsed once per process, as the unit panels' cases ask again.
inline std::optional<tavro::assets::GadgetLayout> unit_layout(std::string_view name) {
    static std::map<std::string, std::optional<tavro::assets::GadgetLayout>, std::less<>> read;
    auto found = read.find(name);
    if (found != read.end()) return found->second;
    std::optional<tavro::assets::GadgetLayout> layout;
    for (const halvwrite::SampleLayout& l : halvwrite::sample_unit_panel_layouts()) {
        if (l.name == name) {
            layout = tavro::assets::parse_gad(l.text, [](std::string_view) { return std::nullopt; });
            break;
        }
    }
    return read.emplace(std::string(name), std::move(layout)).first->second;
}

}  // namespace tavro_test::panels
