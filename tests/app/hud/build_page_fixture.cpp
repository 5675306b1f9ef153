/*
 * Supplies the build panel tests with a parsed sample layout, a small menu, its texts and the
 * points to click. Layout and texts come from the sample install, while the menu and the point
 * formulas are written out here, so they must stay in step with that sample's gadget ids and
 * places.
 */
#include "tests/app/hud/build_page_fixture.h"

#include <optional>
#include <string_view>

#include "tools/halvwrite/sample_install.h"

namespace tavro_test::build_page {

ta::GadgetLayout sample_bau() {
    return ta::parse_gad(halvwrite::sample_build_layout().text,
                         [](std::string_view) { return std::nullopt; });
}

tu::BuildMenuDefinition test_menu() {
    tu::BuildMenuDefinition menu;
    menu.first_category = kFarms;
    menu.locked_sprite = 43;
    const auto button = [](std::uint32_t building, std::uint32_t sprite, std::int32_t line) {
        return tu::BuildButton{building, sprite, line, {}, {}};
    };
    // Tests rely on this order: tools at index 0, workshops at 1. The page still opens on the
    // farms, through first_category.
    menu.categories.push_back({static_cast<std::uint32_t>(kTools), true, "ABRISS", {}});
    menu.categories.push_back({static_cast<std::uint32_t>(kWorkshops),
                               false,
                               "HANDWERK",
                               {{button(kTailor, 27, 0), button(kMill, 28, 1)}}});
    menu.categories.push_back(
        {static_cast<std::uint32_t>(kFarms), false, "FARM", {{button(kTobacco, 44, 0)}}});
    return menu;
}

ta::TextTable page_texts() {
    ta::TextTable texts;
    for (const halvwrite::TextSection& s : halvwrite::sample_text_sections())
        texts.sections[s.name] = s.lines;
    return texts;
}

std::pair<std::int32_t, std::int32_t> category_point(std::int32_t id) {
    const std::int32_t n = id - 31001;
    // Four buttons to a row, 58 apart, rows 38 apart. Id 31006 gives n = 5, so column 1 of row 1:
    // {91, 359}.
    return {16 + 58 * (n % 4) + 17, 300 + 4 + 38 * (n / 4) + 17};
}

std::pair<std::int32_t, std::int32_t> popup_point(std::int32_t i) {
    return {16 + 57 * i + 26, 304 - 54 + 25};
}

}  // namespace tavro_test::build_page
