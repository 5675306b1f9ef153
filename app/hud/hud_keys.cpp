/*
 * Routes typed keys and text to the one entry that currently has the keyboard. Entries are tried
 * in a fixed order and the first that applies uses the input up, even when nothing comes of it.
 * Requests that a key completes are appended to the Hud's queues, such as chat_says, menu_events
 * and orders, while plain text just goes into the field. takes_text() answers separately whether
 * some entry is waiting for text.
 */
#include <iterator>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "app/menus/multiplayer_menu.h"

namespace tavro::app {

namespace {

// The two line-end characters: line feed stands for Shift+Return, carriage return for Return.
constexpr int kNewLine = 10;
constexpr int kReturn = 13;

}  // namespace

// An open menu hides the entries over the map, so its own answer is final and the chat, template
// and name fields are not asked. The editor's fields are asked before that.
bool Hud::takes_text() const {
    if (editor_takes_text()) return true;
    if (menu_open) {
        if (multiplayer_shown()) return multiplayer_takes_text();
        return main_menu && main_menu->editing_name;
    }
    if (chat_open() || template_window.takes_text()) return true;
    if ((mode == kUnitsPage || mode == kInformationPage) && name_edit.active()) return true;
    return mode == kOptionsPage && options_panel && options_panel->editing;
}

void Hud::type_key(int key) {
    // Only the editor's many-line fields take a new line: everywhere else
    // Shift+Return acts as Return.
    if (key == kNewLine &&
        (!editor_takes_text() || (!menu_open && (chat_open() || template_window.takes_text()))))
        key = kReturn;
    // The chat line comes before every other entry over the map.
    if (!menu_open && chat_open()) {
        // The chat window returns something only when the key finishes a line; other keys are
        // still used up here.
        if (std::optional<ChatSay> say = chat_window->key(chat_model, key))
            chat_says.push_back(std::move(*say));
        return;
    }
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
    if (multiplayer_shown()) {
        std::vector<MultiplayerEvent> asked = multiplayer_menu->key(*multiplayer_model, key);
        multiplayer_events.insert(multiplayer_events.end(), std::make_move_iterator(asked.begin()),
                                  std::make_move_iterator(asked.end()));
        return;
    }
    if (menu_open && main_menu) {
        if (std::optional<MenuEvent> event = main_menu->key(key)) menu_events.push_back(std::move(*event));
        return;
    }
    // The name field counts only on the two pages that can show it, the same condition as in
    // takes_text(). A finished name becomes a rename order.
    if (!menu_open && (mode == kUnitsPage || mode == kInformationPage) && name_edit.active()) {
        if (std::optional<sim::Command> rename = name_edit.key(key)) orders.push_back(std::move(*rename));
        return;
    }
    // Keys that no entry above has taken end at the options panel, or are dropped without one.
    if (!options_panel) return;
    if (std::optional<OptionsEvent> event = options_panel->key(key))
        options_events.push_back(std::move(*event));
}

void Hud::type_text(std::string_view text) {
    if (multiplayer_shown()) {
        multiplayer_menu->type(text);
        return;
    }
    if (menu_open && main_menu) {
        main_menu->type(text);
        return;
    }
    // The map's entries need a closed menu; among them the chat comes before the templates, as in
    // type_key().
    if (!menu_open && chat_open()) {
        chat_window->type(text);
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
