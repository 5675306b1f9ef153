#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/building_table.h"
#include "ui/build_menu.h"

namespace tui = tavro::ui;
namespace ta = tavro::assets;

namespace {

// Halvoria's menu's buildings and one package building, 23001.
ta::BuildingTable menu_buildings() {
    ta::BuildingTable table;
    table.id_index.assign(ta::id::kLast - ta::id::kFirst + 1, -1);
    std::vector<std::uint32_t> ids = {23001};
    for (const tui::BuildCategory& category : tui::original_build_menu().categories) {
        for (const auto& row : category.rows) {
            for (const tui::BuildButton& button : row) ids.push_back(button.building);
        }
    }
    for (const std::uint32_t id : ids) {
        table.id_index[id - ta::id::kFirst] = static_cast<std::int32_t>(table.types.size());
        ta::BuildingType type;
        type.id = id;
        table.types.push_back(type);
    }
    return table;
}

}  // namespace

// Whatever the file says, the menu stays a menu: no building twice, no empty
// row, no row above four buttons and no category above six rows; a file that
// fails leaves it as it was.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ta::BuildingTable buildings = menu_buildings();
    static const std::vector<ta::OwnBuilding> own = {{"pk:mill", 23001}};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tui::BuildMenuDefinition menu = tui::original_build_menu();
    std::vector<std::string> warnings;
    const auto result = tui::apply_build_menu_package(menu, "pk", text, buildings, warnings, own);
    if (!result.ok() && !(menu == tui::original_build_menu())) std::abort();
    std::set<std::uint32_t> seen;
    for (const tui::BuildCategory& category : menu.categories) {
        if (category.rows.size() > tui::kMaxMenuRows) std::abort();
        for (const auto& row : category.rows) {
            if (row.empty() || row.size() > tui::kMaxRowButtons) std::abort();
            for (const tui::BuildButton& button : row) {
                if (!seen.insert(button.building).second) std::abort();
            }
        }
    }
    return 0;
}
