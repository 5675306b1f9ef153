#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/key_bindings.h"

namespace tavro::app {

// The keys window's data: the bindings it edits, the defaults it restores
// and takes the place flag from, and how a chord is shown (may be empty).
struct KeysModel {
    ui::KeyBindings bindings;
    ui::KeyBindings defaults;
    std::function<std::string(const ui::KeyChord&)> chord_namer;
};

// One row of the menu: an action in one context.
struct KeyRow {
    std::uint8_t context = 0;
    std::uint16_t action = 0;
    friend bool operator==(const KeyRow&, const KeyRow&) = default;
};

// The key settings window: six pages of actions with their keys; a click on
// a row's keys waits for the new key. It works on the model only; the owner
// copies the bindings back. Mouse points are pixels from the window's corner.
class KeysMenu {
public:
    // What a key press means to the menu.
    enum class KeyKind : std::uint8_t { bind = 0, ignore = 1, cancel = 2, clear = 3 };
    // What a mouse step or key asks of the owner.
    enum Result : int { nothing = 0, changed = 1, close = 2 };

    static constexpr std::size_t kPageCount = 6;
    static constexpr std::size_t kMaxRows = 36;
    static constexpr std::int32_t kDefaults = 10;
    static constexpr std::int32_t kClose = 11;
    static constexpr std::int32_t kFirstCell = 100;

    explicit KeysMenu(ui::FormStyle style = {}) : form(style) {}

    ui::Form form;
    std::size_t page = 0;
    KeyRow target;
    bool adding = false;
    bool waiting = false;
    std::string notice;

    std::vector<ui::DrawItem> draw(const KeysModel& model, const ui::Fonts& fonts);
    int mouse(std::int32_t x, std::int32_t y, bool pressed, KeysModel& model, ui::MouseButton button);
    int key(const ui::KeyPress& press, KeyKind kind, KeysModel& model);

    static std::vector<KeyRow> rows(const KeysModel& model, std::size_t page);
    static std::string keys_text(const KeysModel& model, const KeyRow& row);
    static std::string action_text(const KeysModel& model, const KeyRow& row, std::size_t page);
    static std::string action_label(ui::KeyAction action);
    static std::string chord_label(const KeysModel& model, const ui::KeyChord& chord);
    static std::size_t page_of(const KeyRow& row);

    void layout(const KeysModel& model);

private:
    void layout_tabs();
    void layout_rows(const KeysModel& model);
    void layout_footer();
    int restore_defaults(KeysModel& model);
    int click_cell(const KeyRow& row);
    int clear_keys(KeysModel& model);
    int bind_key(const ui::KeyPress& press, KeysModel& model);
};

}  // namespace tavro::app
