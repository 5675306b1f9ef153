#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/input/build_tool.h"
#include "sim/construction/construction.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::app {

// What the template window asks the game screen to do with the store.
struct TemplateRequest {
    static constexpr std::uint8_t kTake = 0;
    static constexpr std::uint8_t kRename = 1;
    static constexpr std::uint8_t kRemove = 2;
    static constexpr std::uint8_t kSave = 3;

    std::uint8_t kind = kTake;
    std::uint64_t index = 0;  // into the store's sorted list; 0 for a save
    std::string name;         // Windows-1252; for a rename or a save
    friend bool operator==(const TemplateRequest&, const TemplateRequest&) = default;
};

// One template as the window lists it: its size, what it costs and the
// rectangles of its preview. Buildings the game does not know are left out
// of all of it.
struct TemplateEntry {
    // One building's rectangle in tiles and its colour class, 0 to 4.
    struct Piece {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint8_t shade = 0;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    std::string name;  // Windows-1252; empty for the layout about to be saved
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t buildings = 0;  // without roads, walls, fields and the like
    sim::BuildBill bill;
    std::vector<Piece> pieces;
    friend bool operator==(const TemplateEntry&, const TemplateEntry&) = default;
};

// The entry of a layout under a name, its buildings looked up in the table.
TemplateEntry template_entry(std::string_view name, const BuildTool::Layout& layout,
                             const assets::BuildingTable& table);

// The stored templates in the store's order, and the layout the build tool
// holds in copy mode (an empty entry when it holds none).
struct TemplatesModel {
    std::vector<TemplateEntry> entries;
    TemplateEntry pending;
};

// The window of the stored templates: a list four to a page with previews,
// and the page that names a picked-up layout before it is saved. It changes
// only itself; what the player asks of the store comes back as requests.
class TemplateWindow {
public:
    static constexpr std::uint8_t kClosed = 0;
    static constexpr std::uint8_t kList = 1;
    static constexpr std::uint8_t kSave = 2;
    static constexpr std::int32_t kWidth = 460;
    static constexpr std::uint64_t kRowsPerPage = 4;

    // Its scale is the interface's; its focus is the name field in use.
    ui::Form form;
    std::uint8_t page = kClosed;
    // The name being typed on the save page or while renaming, Windows-1252.
    std::string name_text;
    std::optional<std::uint64_t> renaming;
    // The template whose Delete button asks to be clicked once more.
    std::optional<std::uint64_t> remove_armed;
    // Kept while the window is closed.
    std::uint64_t list_page = 0;
    // Palette indexes of the preview's ground and of the five shades.
    std::uint8_t ground_colour = 0;
    std::array<std::uint8_t, 5> shade_colours{};

    // "W × H, N buildings" and the costs.
    static std::string summary(const TemplateEntry& entry);

    bool is_open() const { return page != kClosed; }
    // Whether typed text and the editing keys are the window's.
    bool takes_text() const { return page == kSave || (page == kList && renaming.has_value()); }
    void open_list();
    // The save page, proposing the name marked, so that typing replaces it.
    void open_save(std::string_view name);
    void close();

    // In UI units, for the page shown.
    std::int32_t height(const TemplatesModel& model) const;
    // Adds an entry's preview over the rectangle to the form.
    void view(const TemplateEntry& entry, ui::Rect rect);
    void layout(const TemplatesModel& model);
    std::vector<ui::DrawItem> draw(const TemplatesModel& model, const ui::Fonts& fonts);
    // A left-button step in pixels at the form's scale, (0, 0) at the
    // window's top-left corner.
    std::optional<TemplateRequest> mouse(std::int32_t x, std::int32_t y, bool pressed,
                                         const TemplatesModel& model);
    // The editing codes: 1 Ctrl+A, 8 Backspace, 13 Enter, 27 Escape.
    std::optional<TemplateRequest> key(int code);
    // Windows-1252 text for the name field in use.
    void type(std::string_view text);
    // The typed name as a save or a rename, when it is not empty.
    std::optional<TemplateRequest> commit();

private:
    void end_editing();
    void list_layout(const TemplatesModel& model);
    void save_layout(const TemplatesModel& model);
    void row_layout(const TemplatesModel& model, std::uint64_t row, std::uint64_t index);
    std::optional<TemplateRequest> row_mouse(std::int32_t id, const TemplatesModel& model);
    void start_renaming(std::uint64_t index, std::uint64_t row, const TemplateEntry& entry);
};

}  // namespace tavro::app
