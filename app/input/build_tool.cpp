#include "app/input/build_tool.h"

#include "assets/building_table.h"

namespace tavro::app {

bool BuildTool::hold_layout(Layout layout) {
    mode = Mode::copy;
    held.reset();
    layout_held = false;
    std::erase_if(layout.items, [this](const Layout::Item& item) {
        return table == nullptr || table->by_id(item.id) == nullptr;
    });
    if (layout.items.empty() || layout.width < 1 || layout.height < 1) return false;
    held = std::move(layout);
    layout_held = true;
    return true;
}

}  // namespace tavro::app
