/*
 * Builds the editor's menu bar, tool strip, status line and drop-down menus, and turns clicks on
 * them into a tool or a command. Both draw and mouse run layout, which rebuilds the form from the
 * model, so hits are tested against the current state. Widget ids carry the meaning: titles count
 * from 1, tools and menu entries from their own bases, and mouse maps them back. menu and
 * menu_open keep the open menu between calls, and title_x, filled by layout_titles, places the
 * map's name and the menu.
 */
#include "app/editor_panel/editor_chrome.h"

#include <algorithm>
#include <cmath>

#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using Tone = ui::Form::Tone;
using C = EditorCommand;
using T = EditorTool;

// Positions in kMenuTexts and title_x. A title's widget id is its position plus one, and entries
// and title_click compare against these values, so a menu can't be moved in one place alone.
constexpr std::size_t kFileMenu = 0;
constexpr std::size_t kEditMenu = 1;
constexpr std::size_t kViewMenu = 2;
constexpr std::size_t kMapMenu = 3;
constexpr std::size_t kPlayersMenu = 4;
constexpr std::size_t kRulesMenu = 5;
constexpr std::size_t kCheckMenu = 6;
constexpr std::size_t kHelpMenu = 7;

// A menu of more entries than this could not be told apart by id from the tools.
constexpr std::int32_t kMaxEntries = 10;
// A title's button is its text plus 22 wide and the next starts at the text plus 24, which leaves
// 2 units between them. A 40-unit text at x = 2 ends at 64, and the next title starts at 66.
constexpr std::int32_t kTitleGap = 24;
constexpr std::int32_t kTitlePad = 22;
constexpr std::int32_t kMenuMinWidth = 250;
constexpr std::int32_t kEntryHeight = 26;
constexpr std::int32_t kKeyGap = 24;
// An icon is 12 × 12 pixels of 2 × 2 units.
constexpr std::int32_t kIconCell = 2;
// 24 units, which leaves 3 on each side in a 30-unit tool button.
constexpr std::int32_t kIconSize = 12 * kIconCell;
constexpr std::uint32_t kActiveIcon = 15;
constexpr std::uint32_t kEnabledIcon = 215;
constexpr std::uint32_t kDisabledIcon = 1;

// Indexed by the value of EditorCommand, so the texts must stay in the order of that enumeration.
constexpr std::array<std::string_view, kEditorCommands> kCommandTexts = {
    "editor.new",           "editor.open",
    "editor.save",          "editor.save_as",
    "editor.close",         "editor.undo",
    "editor.redo",          "editor.view",
    "editor.islands.edit",  "editor.world_size.edit",
    "editor.random.edit",   "editor.random.roll",
    "editor.players.edit",  "editor.scenario.edit",
    "editor.rules.edit",    "editor.goals.edit",
    "editor.check",         "editor.test_play",
    "editor.export_image",  "editor.find",
    "editor.script.edit",   "editor.package_save.menu",
    "editor.campaign.menu", "editor.menu.keys",
    "editor.sound.menu",
};

// A preview turns off the whole strip; otherwise the placeholder tool alone has a condition, a
// model with a plan.
bool tool_enabled(T tool, const EditorModel& model) {
    if (model.preview) return false;
    return tool != T::placeholder || model.has_plan;
}

// Edges are half-open, so rectangles that merely touch do not overlap: one covering x 0 to 30 and
// one starting at 30 give false.
bool overlaps(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Rounds down for negative values too, where a plain cast would round towards zero: -0.5 becomes
// -1.
std::int32_t floor_px(double v) {
    return static_cast<std::int32_t>(std::floor(v));
}

}  // namespace

// The rows must follow the order of EditorTool: hint finds a row by the tool's value, while
// layout_tools walks the table from top to bottom. The flag marks the end of a group, after which
// the strip leaves a wider gap.
const std::array<EditorChrome::ToolRow, kEditorTools> EditorChrome::kTools = {{
    {T::select, "editor.tool.select", true},
    {T::island, "editor.tool.island", false},
    {T::placeholder, "editor.tool.placeholder", true},
    {T::land, "editor.tool.land", false},
    {T::water, "editor.tool.water", false},
    {T::coast, "editor.tool.coast", true},
    {T::brush, "editor.tool.brush", false},
    {T::random, "editor.tool.random", false},
    {T::fill, "editor.tool.fill", false},
    {T::replace, "editor.tool.replace", false},
    {T::pipette, "editor.tool.pipette", false},
    {T::area, "editor.tool.area", false},
    {T::paste, "editor.tool.paste", true},
    {T::build, "editor.tool.build", false},
    {T::building_template, "editor.tool.template", false},
    {T::ship, "editor.tool.ship", false},
    {T::unit, "editor.tool.unit", false},
    {T::resource, "editor.tool.resource", false},
    {T::territory, "editor.tool.territory", false},
    {T::remove, "editor.tool.remove", true},
    {T::marker, "editor.tool.marker", false},
}};

// clang-format off
const std::array<EditorChrome::Icon, kEditorTools> EditorChrome::kIcons = {{
    {"#...........", "##..........", "#.#.........", "#..#........", "#...#.......", "#....#......",
     "#.....#.....", "#..####.....", "#.#..#......", "##...#......", "#.....#.....", "......#....."},
    {"............", "....####....", "..########..", ".##########.", ".##########.", "..########..",
     "....####....", "............", "##..##..##..", ".##..##..##.", "............", "............"},
    {"##.##.##.##.", "#..........#", "............", "#..........#", "#..........#", "............",
     "#..........#", "#..........#", "............", "#..........#", "##.##.##.##.", "............"},
    {"............", "...######...", ".##########.", "############", "############", "############",
     "###########.", ".#########..", "..#######...", "....###.....", "............", "............"},
    {"............", "............", ".##....##...", "#..#..#..#..", "....##....##", "............",
     ".##....##...", "#..#..#..#..", "....##....##", "............", "............", "............"},
    {"######......", "########....", "#########...", "#######.....", "#####.......", "............",
     ".##....##...", "#..#..#..#..", "....##....##", "............", ".##....##...", "#..#..#..#.."},
    {"....##......", "....##......", "....##......", "....##......", "...####.....", "...####.....",
     "..######....", ".########...", ".########...", ".########...", "..#.##.#....", "............"},
    {"############", "#..........#", "#.##....##.#", "#.##....##.#", "#..........#", "#....##....#",
     "#....##....#", "#..........#", "#.##....##.#", "#.##....##.#", "#..........#", "############"},
    {"....##......", "...#..#.....", "..#....#....", ".########...", ".#......#.#.", ".#......#.#.",
     ".#......#.##", "..#....#..##", "...####.....", "............", "............", "............"},
    {"............", "..#.........", ".##.........", "##########..", ".##.......#.", "..#.......#.",
     ".#.......#..", ".#.......##.", "..##########", ".........##.", ".........#..", "............"},
    {".........###", "........####", ".......#####", "......####..", ".....#.##...", "....#.#.....",
     "...#.#......", "..#.#.......", ".#.#........", ".##.........", "............", "#..........."},
    {"####....####", "#..........#", "#..........#", "#..........#", "............", "............",
     "............", "............", "#..........#", "#..........#", "#..........#", "####....####"},
    {"....####....", ".###....###.", ".#..####..#.", ".#........#.", ".#.######.#.", ".#........#.",
     ".#.######.#.", ".#........#.", ".#.####...#.", ".#........#.", ".##########.", "............"},
    {".....##.....", "....####....", "...######...", "..########..", ".##########.", "############",
     "..#......#..", "..#......#..", "..#..##..#..", "..#..##..#..", "..########..", "............"},
    {"..#.........", ".###........", "#####.......", ".#.#..#.....", ".###.###....", "....#####...",
     ".....#.#.#..", ".....###.##.", "........####", "........#..#", "........####", "............"},
    {".....#......", ".....##.....", ".....###....", ".....####...", ".....#####..", ".....#......",
     "############", ".##########.", "..########..", "............", ".##....##...", "#..#..#..#.."},
    {".....##.....", "....####....", ".....##.....", "...######...", "..#.####.#..", "..#.####.#..",
     ".....##.....", "....#..#....", "....#..#....", "....#..#....", "...##..##...", "............"},
    {"............", "...######...", "..#.#..#.#..", ".#..#..#..#.", "############", ".#...##...#.",
     "..#..##..#..", "...#.##.#...", "....####....", ".....##.....", "............", "............"},
    {"#.#.#.#.#.#.", "............", "#.........#.", "...####.....", "#.######..#.", "..#######...",
     "#.#########.", "..#######...", "#..#####..#.", "............", "#.#.#.#.#.#.", "............"},
    {"##........##", "###......###", ".###....###.", "..###..###..", "...######...", "....####....",
     "....####....", "...######...", "..###..###..", ".###....###.", "###......###", "##........##"},
    {"..#.........", "..#######...", "..########..", "..#######...", "..######....", "..#.........",
     "..#.........", "..#.........", "..#.........", "..#.........", ".###........", "#####......."},
}};
// clang-format on

std::span<const EditorChrome::ToolRow> EditorChrome::tools() {
    return kTools;
}

// A value past the end of the table gets the editor's title as its text, so the lookup never reads
// outside the array.
std::string_view EditorChrome::command_text(EditorCommand command) {
    const auto n = static_cast<std::size_t>(command);
    return n < kCommandTexts.size() ? kCommandTexts[n] : std::string_view("editor.title");
}

// Must run again when the window or the scale changes, since the layout works in units and not in
// pixels: 1920 pixels at scale 1.5 are 1280 units. A scale that is not above zero becomes 1, which
// keeps the divisions valid.
void EditorChrome::set_screen(int width, int height, double new_scale) {
    scale = new_scale > 0 ? new_scale : 1.0;
    screen_width = static_cast<std::int32_t>(width / scale);
    screen_height = static_cast<std::int32_t>(height / scale);
    form.scale = scale;
    back_form.scale = scale;
}

// An entry's position here becomes its widget id in layout_menu, and mouse calls this again to
// turn the id back into a command. Entries that can't be used are therefore listed as disabled and
// not left out, so the positions don't shift with the model.
std::vector<EditorChrome::Entry> EditorChrome::entries(std::size_t n, const EditorModel& model) const {
    const bool plan_shown = model.has_plan && !model.preview;
    // A number past the last menu is treated as the help menu.
    switch (std::min(n, kHelpMenu)) {
        case kFileMenu:
            return {{C::new_map, true},
                    {C::open, true},
                    {C::save, true},
                    {C::save_as, true},
                    {C::package_save, !model.from_slot},
                    {C::test_play, !model.preview},
                    {C::export_image, true},
                    {C::close, true}};
        case kEditMenu:
            return {{C::undo, model.can_undo}, {C::redo, model.can_redo}, {C::find, !model.preview}};
        case kViewMenu:
            return {{C::view, true}, {C::sound, true}};
        case kMapMenu:
            return {{C::islands, true},
                    {C::world_size, true},
                    {C::random_edit, plan_shown},
                    {C::random_roll, plan_shown}};
        case kPlayersMenu:
            // The players and check menus have a single entry, which lets title_click run it
            // without opening a menu.
            return {{C::players, true}};
        case kRulesMenu:
            return {{C::scenario, true},
                    {C::rules, true},
                    {C::goals, true},
                    {C::script, true},
                    {C::campaign, !model.from_slot}};
        case kCheckMenu:
            return {{C::check, true}};
        default:
            return {{C::keys, true}};
    }
}

std::int32_t EditorChrome::bar_width() const {
    // Taking the larger value first keeps the width at 0, not below, on a screen narrower than the
    // side panel.
    return std::max(screen_width, kSideWidth) - kSideWidth;
}

std::int32_t EditorChrome::text_width(std::string_view text) const {
    // A translated text may be any length; no layout needs more than this.
    constexpr double kWidest = 1 << 20;
    // The font's width is divided by its scale to get units and rounded up, so that a text isn't
    // cut short. With no usable font the estimate is 9 units per byte, so "Save" counts as 36. The
    // limit is applied before the cast, which keeps the result within 32 bits.
    const double units = font != nullptr && font->scale > 0
                             ? std::ceil(static_cast<double>(font->width(text)) / font->scale)
                             : 9.0 * static_cast<double>(text.size());
    return static_cast<std::int32_t>(std::min(units, kWidest));
}

// --- layout -----------------------------------------------------------------

void EditorChrome::layout(const EditorModel& model, const EditorChromeModel& chrome_model,
                          std::optional<EditorTool> active) {
    // The form and tool_rects are emptied together, because layout_tools appends to both.
    // layout_titles has to come before layout_name and layout_menu, which read title_x.
    form.clear();
    tool_rects.clear();
    form.panel(ui::Rect{0, 0, bar_width(), kBarHeight});
    layout_titles();
    layout_name(model);
    layout_tools(model, active);
    layout_status(chrome_model);
    if (menu_open) layout_menu(model, chrome_model);
}

void EditorChrome::layout_titles() {
    std::int32_t x = 2;
    for (std::size_t i = 0; i < kMenus; ++i) {
        std::string text = ui::tr(kMenuTexts[i]);
        const std::int32_t w = text_width(text);
        // Remembered for menu_rect, which puts an open menu under its title.
        title_x[i] = x;
        form.button(static_cast<std::int32_t>(i) + 1, ui::Rect{x, 2, w + kTitlePad, 22}, std::move(text),
                    true, menu_open && menu == i);
        x += w + kTitleGap;
    }
    // The one extra slot marks where the titles end and the room for the map's name begins.
    title_x[kMenus] = x;
}

void EditorChrome::layout_name(const EditorModel& model) {
    const std::int32_t x = title_x[kMenus];
    const std::int32_t b = bar_width();
    // The label runs from x + 4 to 8 units before the bar's end. With less than 49 units left the
    // name is dropped; at 49 it still has a width of 37.
    if (b - x < 49) return;
    std::string name = model.name.empty() ? ui::tr("editor.untitled") : model.name;
    if (model.changed) name += " *";
    form.label(ui::Rect{x + 4, 0, b - x - 12, kBarHeight}, std::move(name), ui::Align::right,
               Tone::highlight);
}

void EditorChrome::layout_tools(const EditorModel& model, std::optional<EditorTool> active) {
    const std::int32_t h = screen_height;
    // The larger value is taken first so that a very low screen gives a height of 0 and not a
    // negative one.
    form.panel(ui::Rect{0, kBarHeight, kStripWidth, std::max(h, 50) - 50});
    std::int32_t y = 30;
    for (const ToolRow& row : kTools) {
        // Tools that don't fit are left out of the form and of tool_rects, so they get neither a
        // button nor an icon. The last row of the table starts at y = 700, so the full strip needs
        // a height of 730 plus kBarHeight.
        if (y + 30 > h - kBarHeight) break;
        const ui::Rect rect{6, y, 30, 30};
        // The id comes from the tool's value and not from the row's position, since mouse casts it
        // straight back to EditorTool.
        form.button(kFirstTool + static_cast<std::int32_t>(row.tool), rect, std::string(),
                    tool_enabled(row.tool, model), active == row.tool);
        tool_rects.emplace_back(rect, row.tool);
        // A button is 30 high, so the next one follows after 2 units, or after 8 at the end of a
        // group.
        y += row.gap_after ? 38 : 32;
    }
}

void EditorChrome::layout_status(const EditorChromeModel& chrome_model) {
    const std::int32_t b = bar_width();
    const std::int32_t top = screen_height - kStatusHeight;
    form.panel(ui::Rect{0, top, b, kStatusHeight});
    // The status text takes half the bar, up to 260 units, or nothing when it is empty. With a bar
    // of 1000 the left label covers 6 to 734 and the right one 734 to 994.
    const std::int32_t n = chrome_model.status.empty() ? 0 : std::min(b / 2, 260);
    std::string text = hint(chrome_model);
    // The tone has to be chosen while text still holds the hint: a refusal is shown as a warning,
    // and only when no tool is hovered.
    const Tone tone = text.empty() ? Tone::warning : Tone::normal;
    if (text.empty()) text = chrome_model.refusal;
    if (!text.empty()) {
        form.label(ui::Rect{6, top, std::max(b - n, 12) - 12, kStatusHeight}, std::move(text),
                   ui::Align::left, tone);
    }
    if (n > 0) {
        form.label(ui::Rect{b - n - 6, top, n, kStatusHeight}, chrome_model.status, ui::Align::right,
                   Tone::muted);
    }
}

void EditorChrome::layout_menu(const EditorModel& model, const EditorChromeModel& chrome_model) {
    const std::vector<Entry> shown = entries(static_cast<std::size_t>(menu), model);
    const auto key_label = [&](EditorCommand c) -> const std::string& {
        return chrome_model.command_keys[static_cast<std::size_t>(c)];
    };
    // Starts from the minimum and grows to the widest entry. A text of 200 with a key label of 50
    // needs 200 + 50 + 24 + 32 = 306 units, while a text of 100 without a key stays at 250.
    menu_width = kMenuMinWidth;
    for (const auto& [command, enabled] : shown) {
        const std::string& key = key_label(command);
        const std::int32_t key_w = key.empty() ? 0 : text_width(key) + kKeyGap;
        menu_width = std::max(menu_width, text_width(ui::tr(command_text(command))) + key_w + 32);
    }
    // menu_rect reads the width and the height, so both must be set before it is called. Eight
    // entries give 8 * 26 + 8 = 216.
    menu_height = kEntryHeight * static_cast<std::int32_t>(shown.size()) + 8;
    const ui::Rect r = menu_rect();
    form.panel(r);
    // The limit keeps entry ids inside the range that mouse and on_disabled_entry test for.
    for (std::size_t j = 0; j < shown.size() && j < kMaxEntries; ++j) {
        const auto [command, enabled] = shown[j];
        const ui::Rect button{r.x + 4, 30 + kEntryHeight * static_cast<std::int32_t>(j), menu_width - 8, 24};
        form.button(kFirstEntry + static_cast<std::int32_t>(j), button, std::string(), enabled, false);
        // A label keeps its text clear of the rectangle's edges itself, so
        // the texts take the button's rectangle; the width above leaves room.
        form.label(button, ui::tr(command_text(command)), ui::Align::left,
                   enabled ? Tone::normal : Tone::muted);
        const std::string& key = key_label(command);
        if (!key.empty()) form.label(button, key, ui::Align::right, Tone::muted);
    }
}

ui::Rect EditorChrome::menu_rect() const {
    // A closed menu has an empty rectangle, so no point lies inside it.
    if (!menu_open) return {};
    const std::int32_t left = title_x[std::min<std::size_t>(menu, kMenus - 1)];
    // Moves the menu left when it would reach under the side panel, though not past the screen's
    // edge. With 1000 units beside the panel, a 250-wide menu whose title is at 800 opens at 750.
    const std::int32_t x = std::min(left, std::max(0, screen_width - menu_width - kSideWidth));
    return ui::Rect{x, kBarHeight, menu_width, menu_height};
}

std::string EditorChrome::hint(const EditorChromeModel& chrome_model) const {
    if (!form.hovered) return {};
    // Ids of titles and menu entries fall outside the tools' range and give an empty hint, which
    // lets layout_status show the refusal instead.
    const std::int32_t t = *form.hovered - kFirstTool;
    if (t < 0 || t >= static_cast<std::int32_t>(kEditorTools)) return {};
    std::string text = ui::tr(kTools[static_cast<std::size_t>(t)].key);
    const std::string& key = chrome_model.tool_keys[static_cast<std::size_t>(t)];
    if (!key.empty()) text += " (" + key + ")";
    return text;
}

// --- mouse ------------------------------------------------------------------

bool EditorChrome::covers(int x, int y) const {
    // An open menu claims the whole screen, side panel included, because a press outside it has to
    // close the menu and not reach what lies below.
    if (menu_open) return true;
    const auto u = static_cast<std::int32_t>(x / scale);
    const auto v = static_cast<std::int32_t>(y / scale);
    // The side panel is excluded before the bars are tested, since the bar and status heights
    // would otherwise match there as well.
    if (u >= screen_width - kSideWidth) return false;
    return v < kBarHeight || u < kStripWidth || v >= screen_height - kStatusHeight;
}

bool EditorChrome::close_menu() {
    // The old state is returned so that the caller can tell whether there was a menu to close.
    const bool was_open = menu_open;
    menu_open = false;
    return was_open;
}

// Returns a tool, a command or neither, not both. taken tells the caller that the event belongs to
// the chrome, even when nothing was chosen.
std::pair<std::optional<EditorTool>, std::optional<EditorCommand>> EditorChrome::mouse(
    int x, int y, bool down, const EditorModel& model, const EditorChromeModel& chrome_model,
    std::optional<EditorTool> active, bool& taken) {
    // The form must be rebuilt before it gets the event, so that its widgets match the model and
    // the open menu.
    layout(model, chrome_model, active);
    const auto u = static_cast<std::int32_t>(x / scale);
    const auto v = static_cast<std::int32_t>(y / scale);
    const bool on_bars = u < screen_width - kSideWidth &&
                         (v < kBarHeight || v >= screen_height - kStatusHeight || u < kStripWidth);
    // Set before the click is handled: a click that closes the menu still counts as taken,
    // although menu_open is false afterwards.
    taken = menu_open || on_bars;
    const std::optional<std::int32_t> clicked = form.mouse(x, y, down, ui::MouseButton::left);
    if (!clicked) {
        // Points on the bar are left out, because there the titles decide whether the menu closes
        // or changes.
        if (menu_open && v >= kBarHeight) {
            const ui::Rect r = menu_rect();
            const bool inside = u >= r.x && u < r.x + r.w && v >= r.y && v < r.y + r.h;
            // A disabled entry takes no click of its own, yet letting go on it
            // is still a choice: the menu closes with nothing chosen.
            if ((down && !inside) || (form.just_released && on_disabled_entry(u, v))) {
                menu_open = false;
                taken = true;
            }
        }
        return {};
    }
    const std::int32_t id = *clicked;
    if (id >= 1 && id <= static_cast<std::int32_t>(kMenus)) {
        return title_click(static_cast<std::size_t>(id - 1), model);
    }
    if (id >= kFirstEntry && id < kFirstEntry + kMaxEntries && menu_open) {
        // Closing leaves menu itself unchanged, so the next line still builds the list that was
        // clicked. The index and the enabled flag are tested again against that new list.
        menu_open = false;
        const std::vector<Entry> shown = entries(static_cast<std::size_t>(menu), model);
        const auto j = static_cast<std::size_t>(id - kFirstEntry);
        if (j < shown.size() && shown[j].second) return {std::nullopt, shown[j].first};
        return {};
    }
    if (id >= kFirstTool && id < kFirstTool + static_cast<std::int32_t>(kEditorTools)) {
        // The menu's face lies over the strip; between its entries a tool
        // button below must not be reached.
        const ui::Rect r = menu_rect();
        if (menu_open && u >= r.x && u < r.x + r.w && v >= r.y && v < r.y + r.h) return {};
        menu_open = false;
        return {static_cast<EditorTool>(id - kFirstTool), std::nullopt};
    }
    return {};
}

// The first click on a title opens its menu, a second one closes it, and a click on another title
// while a menu is open switches to that one.
std::pair<std::optional<EditorTool>, std::optional<EditorCommand>> EditorChrome::title_click(
    std::size_t n, const EditorModel& model) {
    // The players and check titles stand for their one entry.
    if (n == kPlayersMenu || n == kRulesMenu || n == kCheckMenu) {
        const std::vector<Entry> shown = entries(n, model);
        // The rules menu has five entries and so goes on to open normally. The enabled flag isn't
        // looked at here, which works because both single entries are listed as enabled.
        if (shown.size() == 1) {
            menu_open = false;
            return {std::nullopt, shown.front().first};
        }
    }
    if (menu_open && menu == n) {
        menu_open = false;
        menu = 0;
    } else {
        menu = n;
        menu_open = true;
    }
    return {};
}

// Searches the widgets of the latest layout, so it must run after layout in the same call, as it
// does in mouse. The test for the id comes on top of the one for disabled, because tool buttons
// can be disabled too.
bool EditorChrome::on_disabled_entry(std::int32_t u, std::int32_t v) const {
    for (const ui::Form::Widget& w : form.widgets) {
        if (w.kind != ui::Form::Widget::Kind::button || w.enabled) continue;
        if (w.id < kFirstEntry || w.id >= kFirstEntry + kMaxEntries) continue;
        const ui::Rect& r = w.rect;
        if (u >= r.x && u < r.x + r.w && v >= r.y && v < r.y + r.h) return true;
    }
    return false;
}

// --- drawing ----------------------------------------------------------------

std::vector<ui::DrawItem> EditorChrome::draw(const EditorModel& model, const EditorChromeModel& chrome_model,
                                             std::optional<EditorTool> active, const ui::Fonts& fonts) {
    // Has to precede layout, which measures titles and entries with this font. mouse gets no fonts
    // and measures with the one kept here, so the font must stay alive between draws.
    font = form.font(fonts);
    layout(model, chrome_model, active);
    std::vector<ui::DrawItem> items = form.draw(fonts);
    // Appended after the form's own items, so the icons come later in the list than the buttons
    // they belong to.
    draw_icons(model, active, items);
    return items;
}

void EditorChrome::draw_icons(const EditorModel& model, std::optional<EditorTool> active,
                              std::vector<ui::DrawItem>& items) const {
    const ui::Rect shut = menu_rect();
    for (const auto& [rect, tool] : tool_rects) {
        // An icon that touches the open menu is skipped whole, since it comes after the menu in
        // the list and would show on top of it.
        if (menu_open && overlaps(shut, rect)) continue;
        // Disabled is tested first, so an active tool also loses its highlight during a preview.
        const std::uint32_t colour = !tool_enabled(tool, model) ? kDisabledIcon
                                     : active == tool           ? kActiveIcon
                                                                : kEnabledIcon;
        // Centres the icon: a button at x = 6 that is 30 wide puts the 24-unit icon at 9.
        const std::int32_t ox = rect.x + (rect.w - kIconSize) / 2;
        const std::int32_t oy = rect.y + (rect.h - kIconSize) / 2;
        const Icon& icon = kIcons[static_cast<std::size_t>(tool)];
        for (std::size_t i = 0; i < icon.size(); ++i) {
            const std::string_view row = icon[i];
            const auto cy = static_cast<std::int32_t>(i);
            const std::int32_t top = floor_px((oy + kIconCell * cy) * scale);
            // The height is the distance to the next row's rounded top, so rows meet without gaps
            // or overlap at a fractional scale. At scale 1.25 rows starting at 33, 35 and 37 units
            // have their tops at 41, 43 and 46 pixels, so the heights are 2 and 3.
            const std::int32_t height =
                std::max(1, floor_px((oy + kIconCell * cy + kIconCell) * scale) - top);
            for (std::size_t j = 0; j < row.size();) {
                if (row[j] != '#') {
                    ++j;
                    continue;
                }
                // Neighbouring cells are joined into one rectangle, with k one past the end of the
                // run. The row "##..##..##.." gives three items, not six.
                std::size_t k = j;
                while (k < row.size() && row[k] == '#') ++k;
                ui::DrawItem item;
                item.kind = ui::DrawItem::Kind::fill;
                item.colour = colour;
                // Both edges are rounded from the icon's origin, as with the rows, and a run keeps
                // at least one pixel at small scales.
                const std::int32_t left = floor_px((ox + kIconCell * static_cast<std::int32_t>(j)) * scale);
                const std::int32_t right = floor_px((ox + kIconCell * static_cast<std::int32_t>(k)) * scale);
                ui::place(item, ui::Rect{left, top, std::max(1, right - left), height});
                items.push_back(std::move(item));
                j = k;
            }
        }
    }
}

// Uses a form of its own, so drawing the backing leaves the widgets that mouse and hint rely on
// untouched.
std::vector<ui::DrawItem> EditorChrome::draw_back(const ui::Fonts& fonts, const ui::Rect& minimap) {
    back_form.clear();
    back_form.panel(ui::Rect{screen_width - kSideWidth, 0, kSideWidth, screen_height});
    // An empty minimap rectangle gets no frame, just the side panel's background.
    if (minimap.w > 0 && minimap.h > 0) {
        // The minimap comes in pixels and the form wants units, so the edges are rounded outwards
        // and the frame can't cut into it. At scale 1.5, x = 100 and w = 200 give 66 and 200; with
        // 6 units added on each side the frame starts at 60 and is 146 wide.
        const std::int32_t left = floor_px(minimap.x / scale);
        const std::int32_t top = floor_px(minimap.y / scale);
        const auto right = static_cast<std::int32_t>(std::ceil((minimap.x + minimap.w) / scale));
        const auto bottom = static_cast<std::int32_t>(std::ceil((minimap.y + minimap.h) / scale));
        back_form.panel(ui::Rect{left - 6, top - 6, right - left + 12, bottom - top + 12});
    }
    return back_form.draw(fonts);
}

}  // namespace tavro::app
