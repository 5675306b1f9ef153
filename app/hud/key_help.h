#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/key_bindings.h"

namespace tavro::app {

// One listed key of an action: its label as the player sees it.
struct KeyHelpEntry {
    ui::KeyAction action = ui::KeyAction::scroll_up;
    std::string label;
};

// The keys of one action (or a click) and what they do.
struct KeyHelpLine {
    std::string keys;
    std::string text;
    friend bool operator==(const KeyHelpLine&, const KeyHelpLine&) = default;
};

struct KeyHelpSection {
    std::string title;
    std::vector<KeyHelpLine> lines;
    friend bool operator==(const KeyHelpSection&, const KeyHelpSection&) = default;
};

struct KeyHelpPage {
    std::string title;
    std::vector<KeyHelpSection> sections;
    friend bool operator==(const KeyHelpPage&, const KeyHelpPage&) = default;
};

inline constexpr std::size_t kKeyHelpPageCount = 5;
using KeyHelpPages = std::array<KeyHelpPage, kKeyHelpPageCount>;

// The page in the low byte, the column (0 or 1) in the high byte.
using KeyHelpPlace = std::uint16_t;

// The line height of a page's line: its wrapped description's rows.
using KeyHelpHeight = std::function<std::size_t(std::size_t section, std::size_t line)>;

// Where an action's line stands; the keys menu sorts its rows the same way.
KeyHelpPlace key_help_place(ui::KeyAction action);
// The pages of the entries: one line per action, its keys joined by ", ",
// in action order under the headings of their places.
KeyHelpPages key_help_pages(const std::vector<KeyHelpEntry>& entries,
                            const std::function<std::string(ui::KeyAction)>& text);
// The section of a place, appended when the page lacks it.
KeyHelpSection& section_at(KeyHelpPages& pages, KeyHelpPlace place);
// The lines about clicks with modifiers, at the ends of their sections.
void add_click_lines(KeyHelpPages& pages);

// The rows a page needs: row 0 holds the headings.
std::size_t key_help_rows(const KeyHelpPage& page, const KeyHelpHeight& height);
// Column and row of a section's heading (`line` the largest size_t) or of
// one of its lines.
std::pair<std::size_t, std::size_t> key_help_cell(const KeyHelpPage& page, std::size_t section,
                                                  std::size_t line, const KeyHelpHeight& height);

}  // namespace tavro::app
