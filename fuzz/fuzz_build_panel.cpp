// The first byte picks the menu (bit 0: Halvoria's, or one whose categories
// point at gadgets it may lack) and whether the page has texts (bit 1); a
// BAU.GAD from the next bytes up to the first NUL is made into the build page
// over them, then the rest of the bytes are steps of 6 bytes: x and y (two
// bytes each), whether the button is down, and a byte whose bits pick what
// is available, whether moving is allowed, blueprint mode, the rotation and
// the pictures' sizes. Every step refreshes the page and reads its help.
//
// An input makes one page: all four pairs of menu and texts for every input
// were four times the work over the same layout and steps, and each pair
// stays reachable by the first byte.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/hud/build_panel.h"
#include "assets/building_table.h"
#include "assets/gadget_layout.h"
#include "assets/goods.h"
#include "assets/text_table.h"
#include "ui/build_menu.h"

namespace {

namespace ta = tavro::assets;
namespace tu = tavro::ui;

std::int32_t coordinate(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>((a << 8) | b));
}

// The menu's buildings as workshops and plantations with extreme costs.
ta::BuildingTable buildings() {
    ta::BuildingTable table;
    table.id_index.assign(ta::id::kLast - ta::id::kFirst + 1, -1);
    std::uint32_t n = 0;
    for (const tu::BuildCategory& category : tu::original_build_menu().categories) {
        for (const auto& row : category.rows) {
            for (const tu::BuildButton& button : row) {
                ta::BuildingType type;
                type.id = button.building;
                type.production_kind = static_cast<std::int32_t>(n % 8);
                type.ware = static_cast<std::uint8_t>(n * 7);
                type.raw = static_cast<std::uint8_t>(n % 3 == 0 ? 0 : n);
                type.work_ware = static_cast<std::uint8_t>(n % 2 == 0 ? 0 : 255 - n);
                type.rotations = n % 5;
                type.build_gfx = n % 4 == 0 ? std::numeric_limits<std::uint32_t>::max() : n;
                type.cost_tools = std::numeric_limits<std::uint32_t>::max();
                type.cost_money = n % 2 == 0 ? std::numeric_limits<std::int32_t>::min()
                                             : std::numeric_limits<std::int32_t>::max();
                type.running_costs = {n % 2 == 0 ? std::numeric_limits<std::int32_t>::min() : 7, 0};
                table.id_index[type.id - ta::id::kFirst] = static_cast<std::int32_t>(table.types.size());
                table.types.push_back(type);
                ++n;
            }
        }
    }
    return table;
}

tu::BuildMenuDefinition odd_menu() {
    tu::BuildMenuDefinition menu = tu::original_build_menu();
    menu.first_category = -5;
    menu.locked_sprite = std::numeric_limits<std::int32_t>::max();
    menu.categories.push_back({std::numeric_limits<std::uint32_t>::max(), true, "ABRISS", {}});
    menu.categories.push_back({31009, false, "NONE", {{{20101, 1u << 31, 99, {}, {}}}}});
    return menu;
}

const ta::TextTable& texts() {
    static const ta::TextTable table = [] {
        ta::TextTable t;
        t.sections["ABRISS"] = {"Demolish"};
        t.sections["HANDWERK"] = {"a", "b"};
        return t;
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t end = input.find('\0');
    const std::string_view text = input.substr(0, end);
    const std::string_view steps = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    ta::GadgetLayout layout = ta::parse_gad(text, [](std::string_view) { return std::nullopt; });
    static const ta::BuildingTable table = buildings();
    static const tu::BuildMenuDefinition odd = odd_menu();
    static const ta::Goods goods;
    static const std::vector<std::string> lines(40, "help");

    const tu::BuildMenuDefinition& menu = (data[0] & 1) != 0 ? odd : tu::original_build_menu();
    const ta::TextTable* with = (data[0] & 2) != 0 ? &texts() : nullptr;
    tavro::app::BuildPanel panel(std::move(layout), menu, with);
    std::uint8_t bits = 0;
    const tavro::app::BuildPanel::Available available = [&bits](std::uint32_t id) {
        return ((id ^ bits) & 1) == 0 || (bits & 0x80) != 0;
    };
    const tavro::app::BuildPanel::SpriteSize sprite_size =
        [&bits](int, int index) -> std::optional<std::pair<std::int32_t, std::int32_t>> {
        if ((bits & 0x40) != 0) return std::nullopt;
        return std::pair{(bits & 0x20) != 0 ? std::numeric_limits<std::int32_t>::min() : index,
                         (bits & 0x10) != 0 ? std::numeric_limits<std::int32_t>::max() : 3};
    };
    for (std::size_t at = 0; at + 6 <= steps.size(); at += 6) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(steps.data() + at);
        bits = b[5];
        panel.moving_allowed = (bits & 2) != 0;
        panel.blueprint_mode = (bits & 4) != 0;
        if ((bits & 0x0F) == 0x0F) (void)panel.deselect();
        if ((bits & 0x0F) == 0x0E) panel.reselect();
        if ((bits & 0x0F) == 0x0D) panel.show_tool(static_cast<tavro::app::BuildPanel::Tool>(b[4] % 5));
        if ((bits & 0x0F) == 0x0C) (void)panel.show(20501 + b[4]);
        bool consumed = false;
        (void)panel.mouse(coordinate(b[0], b[1]), coordinate(b[2], b[3]), (b[4] & 1) != 0, available,
                          consumed);
        panel.refresh(table, available, static_cast<std::uint8_t>(bits >> 3), sprite_size, goods);
        (void)panel.help(lines);
        (void)panel.help({});
        (void)panel.shown_action(available);
    }
    return 0;
}
