/*
 * Turns saved building layouts into list entries with a cost and a small preview, and runs the
 * window that lists, takes, renames, removes and saves them. The form is rebuilt from the page,
 * the editing state and the model before each drawing and each mouse step, so widget numbers and
 * what is on screen agree. A click comes back as a widget number, which mouse handles itself or
 * hands to row_mouse. The save page and renaming share one text buffer and one commit. The store
 * is not touched here: its changes leave as TemplateRequest values for the caller to carry out.
 */
#include "app/windows/template_window.h"

#include <algorithm>
#include <limits>

#include "app/hud/blueprint_window.h"
#include "app/windows/template_store.h"
#include "assets/building_table.h"
#include "halvkit/core/saturate.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

namespace hc = halvkit::core;
using Tone = ui::Form::Tone;

constexpr std::int32_t kCloseButton = 1;
constexpr std::int32_t kNameField = 2;
constexpr std::int32_t kSaveButton = 3;
constexpr std::int32_t kCancel = 4;
constexpr std::int32_t kPrevious = 5;
constexpr std::int32_t kNext = 6;
// Row r's widgets are 100 + 10 r plus these.
constexpr std::int32_t kFirstRow = 100;
constexpr std::int32_t kTakeAction = 1;
constexpr std::int32_t kRenameAction = 2;
constexpr std::int32_t kRemoveAction = 3;
constexpr std::int32_t kRowNameAction = 4;

constexpr int kCtrlA = 1;
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

// The same limit as in clean_template_name, so typing cannot make a name that is cut on saving. A
// Windows-1252 character is one byte.
constexpr std::size_t kNameBytes = 24;
constexpr std::int32_t kSaveHeight = 214;
constexpr std::int32_t kEmptyHeight = 172;
constexpr std::int32_t kPagedHeight = 550;
constexpr std::int32_t kRowsTop = 52;
constexpr std::int32_t kRowHeight = 112;
constexpr std::int32_t kPreviewSize = 88;

// Kinds of buildings and of production that the preview colours apart.
constexpr std::int32_t kWaterKind = 10;
constexpr std::int32_t kWayKinds[] = {1, 3, 4, 5, 13, 18};
constexpr std::int32_t kFieldProductions[] = {9, 10};
constexpr std::int32_t kFarmProduction = 13;

// The sum is formed in 64 bits and capped, so a huge bill stays at the maximum instead of
// wrapping: 4294967290 + 10 gives 4294967295, not 4.
std::uint32_t add_amount(std::uint32_t total, std::uint32_t amount) {
    const std::uint64_t sum = std::uint64_t{total} + amount;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

void add_costs(sim::BuildBill& bill, const assets::BuildingType& type) {
    bill.tools = add_amount(bill.tools, type.cost_tools);
    bill.wood = add_amount(bill.wood, type.cost_wood);
    bill.bricks = add_amount(bill.bricks, type.cost_bricks);
    bill.cannons = add_amount(bill.cannons, type.cost_cannons);
    bill.money = hc::saturating_add(bill.money, type.cost_money);
}

// The colour class of a building's piece; only the last class counts as a
// building in the summary.
std::uint8_t shade_of(const assets::BuildingType& type, bool& counts) {
    // Set before the early returns, so water, ways and fields stay out of the count. The tests run
    // in order: a type of the water kind gets shade 4 whatever it produces.
    counts = false;
    if (type.kind == kWaterKind) return 4;
    if (std::find(std::begin(kWayKinds), std::end(kWayKinds), type.kind) != std::end(kWayKinds)) return 2;
    if (std::find(std::begin(kFieldProductions), std::end(kFieldProductions), type.production_kind) !=
        std::end(kFieldProductions))
        return 3;
    counts = true;
    return type.production_kind == kFarmProduction ? 1 : 0;
}

std::int32_t template_row_top(std::uint64_t row) {
    return kRowsTop + kRowHeight * static_cast<std::int32_t>(row);
}

// row_mouse undoes this sum: row 2 with the remove action is 100 + 20 + 3 = 123, and 23 / 10 gives
// the row, 23 % 10 the action. Actions must therefore stay below 10 and the fixed widgets below
// 100.
std::int32_t row_id(std::uint64_t row, std::int32_t action) {
    return kFirstRow + 10 * static_cast<std::int32_t>(row) + action;
}

}  // namespace

TemplateEntry template_entry(std::string_view name, const BuildTool::Layout& layout,
                             const assets::BuildingTable& table) {
    TemplateEntry entry;
    entry.name = std::string(name);
    entry.width = layout.width;
    entry.height = layout.height;
    for (const BuildTool::Layout::Item& item : layout.items) {
        const assets::BuildingType* type = table.by_id(item.id);
        if (type == nullptr) continue;
        add_costs(entry.bill, *type);
        bool counts = false;
        const std::uint8_t shade = shade_of(*type, counts);
        if (counts) ++entry.buildings;
        entry.pieces.push_back({item.dx, item.dy, item.width, item.height, shade});
    }
    return entry;
}

std::string TemplateWindow::summary(const TemplateEntry& entry) {
    return ui::tr("template.summary", {std::to_string(entry.width), std::to_string(entry.height),
                                       std::to_string(entry.buildings)}) +
           ", " + BlueprintWindow::bill_text(entry.bill);
}

// Runs on each change of page, so no half-done rename or armed removal outlives it. name_text and
// list_page are left as they are.
void TemplateWindow::end_editing() {
    renaming.reset();
    remove_armed.reset();
    form.focus.reset();
    form.focus_selected = false;
}

void TemplateWindow::open_list() {
    page = kList;
    end_editing();
}

void TemplateWindow::open_save(std::string_view name) {
    page = kSave;
    name_text = clean_template_name(name);
    end_editing();
    // Must follow end_editing, which clears the focus.
    form.focus = kNameField;
    form.focus_selected = true;
}

void TemplateWindow::close() {
    page = kClosed;
    end_editing();
}

std::int32_t TemplateWindow::height(const TemplatesModel& model) const {
    if (page == kSave) return kSaveHeight;
    const std::uint64_t n = model.entries.size();
    if (n == 0) return kEmptyHeight;
    if (n > kRowsPerPage) return kPagedHeight;
    return 60 + kRowHeight * static_cast<std::int32_t>(n);
}

void TemplateWindow::view(const TemplateEntry& entry, ui::Rect rect) {
    form.swatch(rect, ground_colour);
    if (entry.width <= 0 || entry.height <= 0) return;
    // The largest whole number of units per tile that leaves two units free on each side. A 10 x 7
    // layout in an 88 x 88 rectangle gets min(84 / 10, 84 / 7) = 8 and is centred at offsets 4 and
    // 16.
    const std::int64_t fit =
        std::min((std::int64_t{rect.w} - 4) / entry.width, (std::int64_t{rect.h} - 4) / entry.height);
    const std::int64_t scale = fit < 2 ? 1 : fit;
    const std::int64_t gap = fit >= 4 ? 1 : 0;
    const std::int64_t origin_x = rect.x + (std::int64_t{rect.w} - entry.width * scale) / 2;
    const std::int64_t origin_y = rect.y + (std::int64_t{rect.h} - entry.height * scale) / 2;
    const std::int64_t right = std::int64_t{rect.x} + rect.w;
    const std::int64_t bottom = std::int64_t{rect.y} + rect.h;
    for (const TemplateEntry::Piece& piece : entry.pieces) {
        const std::int64_t x = origin_x + scale * piece.x;
        const std::int64_t y = origin_y + scale * piece.y;
        // The gap comes off the far side: at scale 8 a piece two tiles wide is drawn 15 wide. The
        // lower bound of 1 keeps the swatch from vanishing.
        const std::int64_t w = std::max<std::int64_t>(scale * piece.width - gap, 1);
        const std::int64_t h = std::max<std::int64_t>(scale * piece.height - gap, 1);
        if (x + w > right || y + h > bottom) continue;
        // A shade past the end of shade_colours takes the last colour, so the array is not read
        // out of range.
        form.swatch({hc::clamp_i32(x), hc::clamp_i32(y), hc::clamp_i32(w), hc::clamp_i32(h)},
                    shade_colours[std::min<std::size_t>(piece.shade, shade_colours.size() - 1)]);
    }
}

void TemplateWindow::layout(const TemplatesModel& model) {
    form.clear();
    form.panel({0, 0, kWidth, height(model)});
    if (page == kSave) {
        save_layout(model);
    } else {
        list_layout(model);
    }
}

void TemplateWindow::save_layout(const TemplatesModel& model) {
    form.label({16, 8, 428, 34}, ui::tr("template.save.title"), ui::Align::left, Tone::highlight);
    form.label({16, 50, 428, 28}, ui::tr("template.name"), ui::Align::left, Tone::normal);
    form.field(kNameField, {16, 80, 428, 34}, name_text, false);
    form.paragraph({16, 120, 428, 44}, summary(model.pending), Tone::muted, 22, {});
    // The button follows the cleaned name, so a name of blanks alone cannot be saved; commit tests
    // it again because Enter gets there without the button.
    form.button(kSaveButton, {16, 164, 210, 34}, ui::tr("template.save"),
                !clean_template_name(name_text).empty(), false);
    form.button(kCancel, {234, 164, 210, 34}, ui::tr("template.cancel"), true, false);
}

void TemplateWindow::list_layout(const TemplatesModel& model) {
    form.label({16, 8, 288, 34}, ui::tr("template.title"), ui::Align::left, Tone::highlight);
    form.button(kCloseButton, {314, 8, 130, 34}, ui::tr("template.close"), true, false);
    const std::uint64_t n = model.entries.size();
    if (n == 0) {
        form.paragraph({16, 52, 428, 104}, ui::tr("template.empty"), Tone::muted, 22, {});
        return;
    }
    const std::uint64_t pages = (n + kRowsPerPage - 1) / kRowsPerPage;
    // n is at least 1 here, so pages - 1 cannot wrap. Removals can leave list_page past the end,
    // and the Next button raises it unchecked; this line brings it back. Nine entries make (9 + 3)
    // / 4 = 3 pages, so the highest list_page is 2.
    list_page = std::min(list_page, pages - 1);
    for (std::uint64_t row = 0; row < kRowsPerPage; ++row) {
        const std::uint64_t index = list_page * kRowsPerPage + row;
        if (index >= n) break;
        row_layout(model, row, index);
    }
    if (n <= kRowsPerPage) return;
    const std::int32_t y = height(model) - 44;
    form.button(kPrevious, {16, y, 120, 32}, ui::tr("template.previous"), list_page > 0, false);
    form.label({146, y, 168, 32},
               ui::tr("template.page", {std::to_string(list_page + 1), std::to_string(pages)}),
               ui::Align::centre, Tone::muted);
    form.button(kNext, {324, y, 120, 32}, ui::tr("template.next"), list_page + 1 < pages, false);
}

void TemplateWindow::row_layout(const TemplatesModel& model, std::uint64_t row, std::uint64_t index) {
    const TemplateEntry& entry = model.entries[index];
    const std::int32_t y = template_row_top(row);
    view(entry, {16, y, kPreviewSize, kPreviewSize});
    const bool renamed = renaming == index;
    if (renamed) {
        form.field(row_id(row, kRowNameAction), {114, y, 330, 30}, name_text, false);
    } else {
        form.label({114, y, 330, 30}, entry.name, ui::Align::left, Tone::normal);
    }
    form.paragraph({114, y + 30, 330, 40}, summary(entry), Tone::muted, 20, {});
    form.button(row_id(row, kTakeAction), {114, y + 72, 106, 30}, ui::tr("template.take"), true, false);
    form.button(row_id(row, kRenameAction), {226, y + 72, 106, 30},
                ui::tr(renamed ? "template.rename.done" : "template.rename"), true, false);
    form.button(row_id(row, kRemoveAction), {338, y + 72, 106, 30},
                ui::tr(remove_armed == index ? "template.remove.sure" : "template.remove"), true, false);
}

// Has no test for kClosed: a closed window would be laid out as the list, so the caller decides
// whether to draw.
std::vector<ui::DrawItem> TemplateWindow::draw(const TemplatesModel& model, const ui::Fonts& fonts) {
    layout(model);
    return form.draw(fonts);
}

std::optional<TemplateRequest> TemplateWindow::mouse(std::int32_t x, std::int32_t y, bool pressed,
                                                     const TemplatesModel& model) {
    if (page == kClosed) return std::nullopt;
    // The form must hold the widgets of the present state and model before the click is matched,
    // and row_mouse relies on the list_page clamped here.
    layout(model);
    const std::optional<std::int32_t> clicked = form.mouse(x, y, pressed, ui::MouseButton::left);
    if (!clicked) return std::nullopt;
    switch (*clicked) {
        case kCloseButton:
        case kCancel:
            close();
            return std::nullopt;
        case kSaveButton:
            return commit();
        case kPrevious:
            if (list_page > 0) --list_page;
            // An armed removal would otherwise wait on a page the player no longer sees.
            remove_armed.reset();
            return std::nullopt;
        case kNext:
            ++list_page;
            remove_armed.reset();
            return std::nullopt;
        default:
            break;
    }
    if (*clicked < kFirstRow) return std::nullopt;
    return row_mouse(*clicked, model);
}

std::optional<TemplateRequest> TemplateWindow::row_mouse(std::int32_t id, const TemplatesModel& model) {
    const auto row = static_cast<std::uint64_t>((id - kFirstRow) / 10);
    const std::int32_t action = (id - kFirstRow) % 10;
    // The index counts through the whole list: row 1 with list_page 2 is 2 * 4 + 1 = 9.
    const std::uint64_t index = list_page * kRowsPerPage + row;
    if (index >= model.entries.size()) return std::nullopt;
    // Removing takes two clicks on the same row: the first arms it, the second sends the request.
    // A click on another row's button moves the arming there, and a rename in progress is dropped.
    if (action == kRemoveAction) {
        renaming.reset();
        form.focus.reset();
        form.focus_selected = false;
        if (remove_armed == index) {
            remove_armed.reset();
            return TemplateRequest{TemplateRequest::kRemove, index, {}};
        }
        remove_armed = index;
        return std::nullopt;
    }
    remove_armed.reset();
    if (action == kRenameAction) {
        // While a row is being renamed, its rename button finishes the job. On another row it
        // starts afresh, and start_renaming overwrites the unfinished text.
        if (renaming == index) return commit();
        start_renaming(index, row, model.entries[index]);
        return std::nullopt;
    }
    if (action == kTakeAction) return TemplateRequest{TemplateRequest::kTake, index, {}};
    return std::nullopt;
}

void TemplateWindow::start_renaming(std::uint64_t index, std::uint64_t row, const TemplateEntry& entry) {
    renaming = index;
    name_text = entry.name;
    form.focus = row_id(row, kRowNameAction);
    form.focus_selected = true;
}

// Serves the save button, the rename button of the row being renamed, and Enter. An empty name
// keeps the save page open, but ends a rename and leaves the old name in place.
std::optional<TemplateRequest> TemplateWindow::commit() {
    const std::string name = clean_template_name(name_text);
    if (page == kSave) {
        if (name.empty()) return std::nullopt;
        close();
        return TemplateRequest{TemplateRequest::kSave, 0, name};
    }
    if (!renaming) return std::nullopt;
    // Copied out first, since the reset below empties the optional the request needs.
    const std::uint64_t index = *renaming;
    renaming.reset();
    form.focus.reset();
    form.focus_selected = false;
    if (name.empty()) return std::nullopt;
    return TemplateRequest{TemplateRequest::kRename, index, name};
}

void TemplateWindow::type(std::string_view text) {
    if (!takes_text() || text.empty()) return;
    if (form.focus && form.focus_selected) {
        name_text.clear();
        form.focus_selected = false;
    }
    for (const char c : text) {
        // Without the cast, letters above 127 could be negative where char is signed and would be
        // taken for control characters.
        const auto byte = static_cast<unsigned char>(c);
        // Past 24 bytes the rest is dropped: 10 characters typed after 20 leave 4.
        if (byte < 32 || byte == 127 || name_text.size() >= kNameBytes) continue;
        name_text.push_back(c);
    }
}

std::optional<TemplateRequest> TemplateWindow::key(int code) {
    if (!takes_text()) return std::nullopt;
    if (code == kCtrlA) {
        if (form.focus) form.focus_selected = true;
        return std::nullopt;
    }
    // Read before the next line clears the mark, because Backspace deletes the whole name when it
    // was marked and one character otherwise.
    const bool marked = form.focus && form.focus_selected;
    form.focus_selected = false;
    switch (code) {
        case kEscape:
            if (page == kSave) {
                close();
            } else {
                renaming.reset();
            }
            form.focus.reset();
            return std::nullopt;
        case kEnter:
            return commit();
        case kBackspace:
            if (marked) {
                name_text.clear();
            } else if (!name_text.empty()) {
                name_text.pop_back();
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace tavro::app
