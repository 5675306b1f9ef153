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

bool BuildTool::drop_held() {
    if (mode == Mode::move && moving) {
        moving.reset();
        return true;
    }
    if (mode == Mode::copy && layout_held) {
        held.reset();
        layout_held = false;
        return true;
    }
    return false;
}

}  // namespace tavro::app
