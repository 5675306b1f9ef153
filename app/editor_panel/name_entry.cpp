#include <string>
#include <string_view>

#include "app/editor_panel/editor_panel.h"

namespace tavro::app {

void EditorPanel::ask_name(std::string_view /*name*/) {
    page = Page::save;
}

std::string EditorPanel::clean_name(std::string_view name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    return std::string(name);
}

}  // namespace tavro::app
