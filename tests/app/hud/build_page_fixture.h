#pragma once

// The sample's build page with a small menu of its own: two building
// categories, the tools, and a category button without a category.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hud/build_panel.h"
#include "assets/gadget_layout.h"
#include "assets/text_table.h"
#include "tools/halvwrite/sample_install.h"
#include "ui/build_menu.h"

namespace tavro_test::build_page {

namespace ta = tavro::assets;
namespace tu = tavro::ui;

inline constexpr std::uint32_t kTailor = 20507;     // two inputs
inline constexpr std::uint32_t kMill = 20511;       // one input
inline constexpr std::uint32_t kTobacco = 22003;    // a plantation
inline constexpr std::uint32_t kWarehouse = 22101;  // in no category of the test menu
inline constexpr std::int32_t kWorkshops = 31005;
inline constexpr std::int32_t kFarms = 31006;
inline constexpr std::int32_t kTools = 31004;
inline constexpr std::int32_t kNoCategory = 31001;

inline ta::GadgetLayout sample_bau() {
    return ta::parse_gad(halvwrite::sample_build_layout().text,
                         [](std::string_view) { return std::nullopt; });
}

inline tu::BuildMenuDefinition test_menu() {
    tu::BuildMenuDefinition menu;
    menu.first_category = kFarms;
    menu.locked_sprite = 43;
    const auto button = [](std::uint32_t building, std::uint32_t sprite, std::int32_t line) {
        return tu::BuildButton{building, sprite, line, {}, {}};
    };
    menu.categories.push_back({static_cast<std::uint32_t>(kTools), true, "ABRISS", {}});
    menu.categories.push_back({static_cast<std::uint32_t>(kWorkshops),
                               false,
                               "HANDWERK",
                               {{button(kTailor, 27, 0), button(kMill, 28, 1)}}});
    menu.categories.push_back(
        {static_cast<std::uint32_t>(kFarms), false, "FARM", {{button(kTobacco, 44, 0)}}});
    return menu;
}

inline ta::TextTable page_texts() {
    ta::TextTable texts;
    for (const halvwrite::TextSection& s : halvwrite::sample_text_sections())
        texts.sections[s.name] = s.lines;
    return texts;
}

// Category button n (0 to 7) of the sample BAU.GAD: its centre.
inline std::pair<std::int32_t, std::int32_t> category_point(std::int32_t id) {
    const std::int32_t n = id - 31001;
    return {16 + 58 * (n % 4) + 17, 300 + 4 + 38 * (n / 4) + 17};
}

// Popup button i of the first shown row: the popup hangs from the top
// category row (y 304), its first row 54 units above.
inline std::pair<std::int32_t, std::int32_t> popup_point(std::int32_t i) {
    return {16 + 57 * i + 26, 304 - 54 + 25};
}

}  // namespace tavro_test::build_page
