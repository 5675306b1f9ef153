#include "app/hud/hud.h"
#include "app/menus/main_menu.h"

namespace tavro::app {

namespace {

constexpr int kNewLine = 10;
constexpr int kReturn = 13;

}  // namespace

bool Hud::takes_text() const {
    if (editor_takes_text()) return true;
    if (menu_open) return main_menu && main_menu->editing_name;
    if (template_window.takes_text()) return true;
    if ((mode == kUnitsPage || mode == kInformationPage) && name_edit.active()) return true;
    return mode == kOptionsPage && options_panel && options_panel->editing;
}

void Hud::type_key(int key) {
    // Only the editor's many-line fields take a new line: everywhere else
    // Shift+Return acts as Return.
    if (key == kNewLine && (!editor_takes_text() || (!menu_open && template_window.takes_text())))
        key = kReturn;
    if (!menu_open && template_window.takes_text()) {
        if (std::optional<TemplateRequest> request = template_window.key(key))
            template_requests.push_back(std::move(*request));
        return;
    }
    // A name page of the editor keeps its keys while the menu shows over it.
    if (editor_takes_text()) {
        if (std::optional<EditorRequest> request = editor_panel->key(key))
            editor_requests.push_back(std::move(*request));
        return;
    }
    if (menu_open && main_menu) {
        if (std::optional<MenuEvent> event = main_menu->key(key)) menu_events.push_back(std::move(*event));
        return;
    }
    if (!menu_open && (mode == kUnitsPage || mode == kInformationPage) && name_edit.active()) {
        if (std::optional<sim::Command> rename = name_edit.key(key)) orders.push_back(std::move(*rename));
        return;
    }
    if (!options_panel) return;
    if (std::optional<OptionsEvent> event = options_panel->key(key))
        options_events.push_back(std::move(*event));
}

void Hud::type_text(std::string_view text) {
    if (menu_open && main_menu) {
        main_menu->type(text);
        return;
    }
    if (!menu_open && template_window.takes_text()) {
        template_window.type(text);
        return;
    }
    if (editor_takes_text()) {
        editor_panel->type(text);
        return;
    }
    if (!menu_open && (mode == kUnitsPage || mode == kInformationPage) && name_edit.active()) {
        name_edit.type(text);
        return;
    }
    if (options_panel) options_panel->type(text);
}

}  // namespace tavro::app
