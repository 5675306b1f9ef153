#include <algorithm>
#include <string>
#include <string_view>

#include "app/editor_panel/editor_panel.h"

#include "app/editor/editor_model.h"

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

bool EditorPanel::name_taken(const EditorModel& model, std::string_view name) {
    // Only ASCII letters fold: the Windows-1252 letters are bytes above 127.
    const auto lower = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
    };
    const auto same = [&](std::string_view other) {
        return other.size() == name.size() &&
               std::equal(other.begin(), other.end(), name.begin(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    };
    return std::any_of(model.own_scenarios.begin(), model.own_scenarios.end(), same);
}

}  // namespace tavro::app
