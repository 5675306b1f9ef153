#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_tools.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::app {

// The frame of the editor's screen around the map: the title bar with the
// menus and the map's name, the open menu, the tool strip down the left, the
// status line and the side column's background. It reads only the two
// snapshots and answers a click with a tool or a command for the HUD.
struct EditorChrome {
    struct ToolRow {
        EditorTool tool = EditorTool::select;
        std::string_view key;  // the tool's hint
        bool gap_after = false;
    };
    using Icon = std::array<std::string_view, 12>;
    using Entry = std::pair<EditorCommand, bool>;  // the command and whether it can be chosen

    static constexpr std::size_t kMenus = 8;
    static constexpr std::int32_t kSideWidth = 280;
    static constexpr std::int32_t kBarHeight = 26;
    static constexpr std::int32_t kStatusHeight = 24;
    static constexpr std::int32_t kStripWidth = 42;
    // Form ids: menu i is i + 1, entry j of the open menu 20 + j, tool t 50 + t.
    static constexpr std::int32_t kFirstEntry = 20;
    static constexpr std::int32_t kFirstTool = 50;

    static constexpr std::array<std::string_view, kMenus> kMenuTexts = {
        "editor.menu.file",    "editor.menu.edit",  "editor.menu.view",  "editor.menu.map",
        "editor.menu.players", "editor.menu.rules", "editor.menu.check", "editor.menu.help",
    };
    static const std::array<ToolRow, kEditorTools> kTools;
    static const std::array<Icon, kEditorTools> kIcons;

    explicit EditorChrome(const ui::FormStyle& style = {}) : form(style), back_form(style) {}

    ui::Form form;
    ui::Form back_form;
    double scale = 1.0;
    std::int32_t screen_width = 1024;  // layout units
    std::int32_t screen_height = 768;
    std::uint64_t menu = 0;
    bool menu_open = false;
    std::int32_t menu_width = 0;
    std::int32_t menu_height = 0;
    const ui::Font* font = nullptr;
    std::array<std::int32_t, kMenus + 1> title_x{};
    std::vector<std::pair<ui::Rect, EditorTool>> tool_rects;

    void set_screen(int width, int height, double scale);
    void layout(const EditorModel& model, const EditorChromeModel& chrome_model,
                std::optional<EditorTool> active);
    std::vector<Entry> entries(std::size_t menu, const EditorModel& model) const;
    std::string hint(const EditorChromeModel& chrome_model) const;
    ui::Rect menu_rect() const;
    // Whether the chrome takes the screen point in pixels.
    bool covers(int x, int y) const;
    bool close_menu();
    // A left-button step in pixels: at most one of a tool and a command;
    // `taken` tells whether the event is used up.
    std::pair<std::optional<EditorTool>, std::optional<EditorCommand>> mouse(
        int x, int y, bool down, const EditorModel& model, const EditorChromeModel& chrome_model,
        std::optional<EditorTool> active, bool& taken);
    std::vector<ui::DrawItem> draw(const EditorModel& model, const EditorChromeModel& chrome_model,
                                   std::optional<EditorTool> active, const ui::Fonts& fonts);
    // The side column's background with a frame round the minimap (pixels).
    std::vector<ui::DrawItem> draw_back(const ui::Fonts& fonts, const ui::Rect& minimap);

    static std::span<const ToolRow> tools();
    static std::string_view command_text(EditorCommand command);

private:
    // The width left of the side column.
    std::int32_t bar_width() const;
    std::int32_t text_width(std::string_view text) const;
    void layout_titles();
    void layout_name(const EditorModel& model);
    void layout_tools(const EditorModel& model, std::optional<EditorTool> active);
    void layout_status(const EditorChromeModel& chrome_model);
    void layout_menu(const EditorModel& model, const EditorChromeModel& chrome_model);
    std::pair<std::optional<EditorTool>, std::optional<EditorCommand>> title_click(std::size_t n,
                                                                                   const EditorModel& model);
    // Whether the point in layout units lies on an entry that cannot be chosen.
    bool on_disabled_entry(std::int32_t u, std::int32_t v) const;
    void draw_icons(const EditorModel& model, std::optional<EditorTool> active,
                    std::vector<ui::DrawItem>& items) const;
};

}  // namespace tavro::app
