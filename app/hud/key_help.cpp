/*
 * Sorts key bindings into help pages and works out where their lines stand in a grid of two
 * columns. `key_help_pages` merges the entries by action and files them by `key_help_place`;
 * `add_click_lines` then appends the mouse lines, so it belongs after it. `key_help_rows` and
 * `key_help_cell` measure the finished page through the caller's height function. Both must be
 * given the same heights, because a page with a single section is split over the columns anew in
 * each call.
 */
#include "app/hud/key_help.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using ui::KeyAction;

// Catalogue keys, not shown texts; they pass through `ui::tr` when a page is built.
struct HelpPageKeys {
    std::string_view title;
    std::string_view column0;
    std::string_view column1;  // empty: the page has one column
};

constexpr std::array<HelpPageKeys, kKeyHelpPageCount> kHelpPageKeys = {{
    {"keys.page.map_game", "keys.heading.map", "keys.heading.game"},
    {"keys.page.windows", "keys.heading.windows", ""},
    {"keys.page.building", "keys.heading.building", ""},
    {"keys.page.units", "keys.heading.groups", "keys.heading.units"},
    {"keys.page.view", "keys.heading.view", ""},
}};

// The shift binds tighter than the `|`: page 3, column 1 gives 3 | 256 = 259.
constexpr KeyHelpPlace help_place(unsigned page, unsigned column) {
    return static_cast<KeyHelpPlace>(page | column << 8);
}

// Empty for a page or column out of range as well as for a column the page lacks.
std::string_view heading_key(KeyHelpPlace place) {
    const unsigned page = place & 0xFFu;
    const unsigned column = place >> 8;
    if (page >= kKeyHelpPageCount) return {};
    return column == 0 ? kHelpPageKeys[page].column0 : column == 1 ? kHelpPageKeys[page].column1 : "";
}

// Whether `label` is one of the ", "-separated parts of `keys`.
bool lists_label(std::string_view keys, std::string_view label) {
    // Whole parts are compared, so "F1" is not taken as listed in "F10, F11", which a plain
    // substring search would do.
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = keys.find(", ", start);
        const std::string_view part =
            keys.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (part == label) return true;
        if (comma == std::string_view::npos) return false;
        start = comma + 2;
    }
}

std::size_t line_height(const KeyHelpHeight& height, std::size_t section, std::size_t line) {
    // A line of height 0 still takes one row, otherwise the next line would land on top of it.
    return std::max<std::size_t>(height(section, line), 1);
}

// The split of a one-section page: the first line of column 1.
std::size_t split_index(const KeyHelpPage& page, const KeyHelpHeight& height) {
    // The page must have a section, as `front` on an empty list is undefined.
    const std::vector<KeyHelpLine>& lines = page.sections.front().lines;
    std::size_t total = 0;
    for (std::size_t j = 0; j < lines.size(); ++j) total += line_height(height, 0, j);
    std::size_t best = 0;
    std::size_t best_value = std::numeric_limits<std::size_t>::max();
    std::size_t before = 0;
    for (std::size_t s = 0; s <= lines.size(); ++s) {
        const std::size_t value = std::max(before, total - before);
        // Ties go to the later split, which makes column 0 the longer one. Three lines of height 1
        // give a taller side of 3, 2, 2, 3 for the splits 0 to 3, so 2 wins.
        if (value <= best_value) {
            best_value = value;
            best = s;
        }
        if (s < lines.size()) before += line_height(height, 0, s);
    }
    return best;
}

// `to` itself is left out, so equal bounds give 0.
std::size_t heights(const KeyHelpHeight& height, std::size_t section, std::size_t from, std::size_t to) {
    std::size_t sum = 0;
    for (std::size_t j = from; j < to; ++j) sum += line_height(height, section, j);
    return sum;
}

}  // namespace

KeyHelpPlace key_help_place(KeyAction action) {
    const auto n = static_cast<unsigned>(action);
    // The order of the tests matters: 45 must be picked out before the `n <= 49` test claims it,
    // and numbers from 70 on are gone before the last return, which leaves it 61 to 69.
    if (n <= 10) return help_place(0, 0);
    if (n <= 20 || n >= 70) return help_place(0, 1);
    if (n <= 29) return help_place(1, 0);
    if (n <= 39) return help_place(2, 0);
    if (n == 45 || (n >= 50 && n <= 60)) return help_place(3, 1);
    if (n <= 49) return help_place(3, 0);
    return help_place(4, 0);
}

KeyHelpPages key_help_pages(const std::vector<KeyHelpEntry>& entries,
                            const std::function<std::string(KeyAction)>& text) {
    struct Merged {
        KeyAction action;
        std::string keys;
    };
    std::vector<Merged> merged;
    for (const KeyHelpEntry& entry : entries) {
        const auto found = std::find_if(merged.begin(), merged.end(),
                                        [&](const Merged& m) { return m.action == entry.action; });
        if (found == merged.end()) {
            merged.push_back({entry.action, entry.label});
        } else if (!lists_label(found->keys, entry.label)) {
            found->keys += ", " + entry.label;
        }
    }
    // Entries arrive in any order; sorting here puts the lines of every column in action order,
    // since the loop below only appends.
    std::stable_sort(merged.begin(), merged.end(), [](const Merged& a, const Merged& b) {
        return static_cast<unsigned>(a.action) < static_cast<unsigned>(b.action);
    });
    std::array<std::array<std::vector<KeyHelpLine>, 2>, kKeyHelpPageCount> columns;
    for (Merged& m : merged) {
        const KeyHelpPlace place = key_help_place(m.action);
        columns[place & 0xFFu][place >> 8].push_back({std::move(m.keys), text(m.action)});
    }
    KeyHelpPages pages;
    for (std::size_t page = 0; page < kKeyHelpPageCount; ++page) {
        pages[page].title = ui::tr(kHelpPageKeys[page].title);
        for (unsigned column = 0; column < 2; ++column) {
            const std::string_view heading = heading_key(help_place(static_cast<unsigned>(page), column));
            // A column without lines gets no section. A two-column page with one filled column
            // thus ends up with one section and is laid out like a one-column page.
            if (heading.empty() || columns[page][column].empty()) continue;
            pages[page].sections.push_back({ui::tr(heading), std::move(columns[page][column])});
        }
    }
    return pages;
}

// Sections are matched by translated title. The reference lasts until another section is added to
// the same page.
KeyHelpSection& section_at(KeyHelpPages& pages, KeyHelpPlace place) {
    KeyHelpPage& page = pages[(place & 0xFFu) % kKeyHelpPageCount];
    const std::string& title = ui::tr(heading_key(place));
    for (KeyHelpSection& section : page.sections) {
        if (section.title == title) return section;
    }
    page.sections.push_back({title, {}});
    return page.sections.back();
}

void add_click_lines(KeyHelpPages& pages) {
    // Used up before the next `section_at`, which touches page 0 and so could not move it anyway.
    // A second call of this function would append the lines twice.
    KeyHelpSection& units = section_at(pages, help_place(3, 1));
    const std::string shift_click = ui::tr("keys.modifier.shift") + ui::tr("keys.click");
    for (const std::string_view key : {"keys.click.castle_all", "keys.click.cannons",
                                       "keys.click.cannons_unmount", "keys.click.trade_cart"}) {
        units.lines.push_back({shift_click, ui::tr(key)});
    }
    section_at(pages, help_place(0, 0))
        .lines.push_back({ui::tr("keys.click.twice"), ui::tr("keys.click.catchments")});
}

std::size_t key_help_rows(const KeyHelpPage& page, const KeyHelpHeight& height) {
    if (page.sections.empty()) return 0;
    if (page.sections.size() == 1) {
        const std::size_t lines = page.sections.front().lines.size();
        const std::size_t split = split_index(page, height);
        // Line heights 1, 2, 1 split before the third line, so the columns take 3 and 1 rows and
        // the page needs 4 with the heading row.
        return 1 + std::max(heights(height, 0, 0, split), heights(height, 0, split, lines));
    }
    std::size_t most = 0;
    for (std::size_t i = 0; i < page.sections.size(); ++i)
        most = std::max(most, heights(height, i, 0, page.sections[i].lines.size()));
    return 1 + most;
}

std::pair<std::size_t, std::size_t> key_help_cell(const KeyHelpPage& page, std::size_t section,
                                                  std::size_t line, const KeyHelpHeight& height) {
    const bool one = page.sections.size() == 1;
    // The heading of a lone section stands in column 0 even when its lines run on into column 1.
    if (line == std::numeric_limits<std::size_t>::max()) return {one ? 0 : section, 0};
    if (!one) return {section, 1 + heights(height, section, 0, line)};
    const std::size_t split = split_index(page, height);
    if (line < split) return {0, 1 + heights(height, 0, 0, line)};
    // Rows count afresh from the split: with heights 1, 2, 1 the third line is at column 1, row 1.
    return {1, 1 + heights(height, 0, split, line)};
}

}  // namespace tavro::app
