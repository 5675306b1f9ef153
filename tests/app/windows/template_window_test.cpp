/*
 * Drives the template window without a screen and checks what it lays out and what it asks for. A
 * test opens the list or the save page, layout() turns the model and the window's state into
 * widgets, and clicks, keys and typed text go back in. The window takes the model as read-only: it
 * answers with a TemplateRequest, or with nullopt when only its own state has changed. The last
 * tests cover the preview and template_entry, which turns a layout into the entry that the window
 * shows.
 */
#include "app/windows/template_window.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/hud/blueprint_window.h"
#include "tests/sim/world_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace ta = tavro::assets;
namespace tf = tavro::sim::fixture;
namespace tu = tavro::ui;
using tavro::app::BlueprintWindow;
using tavro::app::BuildTool;
using tavro::app::template_entry;
using tavro::app::TemplateEntry;
using tavro::app::TemplateRequest;
using tavro::app::TemplatesModel;
using tavro::app::TemplateWindow;
using Piece = TemplateEntry::Piece;
using Widget = tu::Form::Widget;

// n templates "T0", "T1", … of 2 x 2 tiles with one building each.
TemplatesModel model_of(std::size_t n) {
    TemplatesModel model;
    for (std::size_t i = 0; i < n; ++i) {
        TemplateEntry entry;
        entry.name = "T" + std::to_string(i);
        entry.width = 2;
        entry.height = 2;
        entry.buildings = 1;
        entry.pieces = {{0, 0, 2, 2, 0}};
        model.entries.push_back(entry);
    }
    return model;
}

// Id 1 closes the window, 5 and 6 turn the pages, and list row r has 101 + 10r to take, 102 + 10r
// to rename, 103 + 10r to delete and 104 + 10r for the name field. A missing id gives null, which
// the tests use to show that something is absent. The pointer is good only until the widget list
// is built again.
const Widget* widget(const TemplateWindow& window, std::int32_t id) {
    for (const Widget& w : window.form.widgets) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

std::string text_of(TemplateWindow& window, const TemplatesModel& model, std::int32_t id) {
    window.layout(model);
    const Widget* w = widget(window, id);
    return w != nullptr ? w->text : "(none)";
}

// A press and a release in the middle of the widget.
std::optional<TemplateRequest> click(TemplateWindow& window, const TemplatesModel& model, std::int32_t id) {
    // The click position is taken from the widgets, so they have to match the model and the
    // window's state first.
    window.layout(model);
    const Widget* w = widget(window, id);
    EXPECT_NE(w, nullptr) << id;
    if (w == nullptr) return std::nullopt;
    const std::int32_t x = w->rect.x + w->rect.w / 2;
    const std::int32_t y = w->rect.y + w->rect.h / 2;
    // The press alone answers nothing; a request can come only with the release.
    EXPECT_EQ(window.mouse(x, y, true, model), std::nullopt);
    return window.mouse(x, y, false, model);
}

// index is the template's place in the whole list, not its row on the page.
TemplateRequest request(std::uint8_t kind, std::uint64_t index, std::string name = {}) {
    return TemplateRequest{kind, index, std::move(name)};
}

// Each row adds 112 to a base of 60: two rows give 284, four give 508. An empty list is as high as
// one row and shows a text instead. A fifth template adds no row but the paging buttons: 508 + 42
// = 550.
TEST(TemplateWindowPages, HeightsRowsAndPaging) {
    const struct {
        std::size_t templates;
        std::int32_t height;
        std::size_t rows;
        bool paging;
    } cases[] = {
        {0, 172, 0, false}, {1, 172, 1, false}, {2, 284, 2, false},
        {3, 396, 3, false}, {4, 508, 4, false}, {5, 550, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templates);
        TemplateWindow window;
        window.open_list();
        const TemplatesModel model = model_of(c.templates);
        EXPECT_EQ(window.height(model), c.height);
        window.layout(model);
        ASSERT_FALSE(window.form.widgets.empty());
        EXPECT_EQ(window.form.widgets[0].kind, Widget::Kind::panel);
        EXPECT_EQ(window.form.widgets[0].rect, (tu::Rect{0, 0, 460, c.height}));
        EXPECT_EQ(text_of(window, model, 1), "Close");
        for (std::size_t r = 0; r < 4; ++r) {
            const auto take = static_cast<std::int32_t>(101 + 10 * r);
            EXPECT_EQ(widget(window, take) != nullptr, r < c.rows) << r;
        }
        EXPECT_EQ(widget(window, 5) != nullptr, c.paging);
        EXPECT_EQ(widget(window, 6) != nullptr, c.paging);
        bool empty_text = false;
        for (const Widget& w : window.form.widgets) empty_text |= w.text == tu::tr("template.empty");
        EXPECT_EQ(empty_text, c.templates == 0);
    }
    TemplateWindow window;
    window.open_save("Mill");
    EXPECT_EQ(window.height(model_of(9)), 214);
}

// Nine templates make pages of 4, 4 and 1. list_page counts from 0 and the label from 1, so the
// first page reads "1/3".
TEST(TemplateWindowPages, PagingShowsFourAPageAndKeepsToTheLast) {
    TemplateWindow window;
    window.open_list();
    const TemplatesModel model = model_of(9);
    window.layout(model);
    const Widget* back = widget(window, 5);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->rect, (tu::Rect{16, 506, 120, 32}));
    EXPECT_FALSE(back->enabled);
    EXPECT_TRUE(widget(window, 6)->enabled);
    bool page_label = false;
    for (const Widget& w : window.form.widgets)
        page_label |= w.kind == Widget::Kind::label && w.text == "1/3";
    EXPECT_TRUE(page_label);
    EXPECT_EQ(click(window, model, 6), std::nullopt);
    EXPECT_EQ(click(window, model, 6), std::nullopt);
    EXPECT_EQ(window.list_page, 2u);
    window.layout(model);
    EXPECT_FALSE(widget(window, 6)->enabled);
    EXPECT_TRUE(widget(window, 5)->enabled);
    // Row 0 of page 2 is template 2 * 4 + 0 = 8, and the request below carries that index.
    EXPECT_NE(widget(window, 101), nullptr) << "template 8 on the last page";
    EXPECT_EQ(widget(window, 111), nullptr);
    EXPECT_EQ(click(window, model, 101), request(TemplateRequest::kTake, 8));
    // Templates removed while the window was closed: the list keeps to its last page.
    window.close();
    window.open_list();
    // Opening keeps the old page; the page is pulled back in layout(), which is given the model.
    // Six templates make two pages, so page 2 becomes 1.
    EXPECT_EQ(window.list_page, 2u);
    window.layout(model_of(6));
    EXPECT_EQ(window.list_page, 1u);
    EXPECT_EQ(click(window, model_of(6), 5), std::nullopt);
    EXPECT_EQ(window.list_page, 0u);
}

// The first click on Delete arms it, and the second on the same row sends the request.
// remove_armed holds a single template index, so at most one row is armed at a time.
TEST(TemplateWindowRows, DeleteAsksOnceMoreAndOtherClicksDisarmIt) {
    const TemplatesModel model = model_of(6);
    TemplateWindow window;
    window.open_list();
    EXPECT_EQ(click(window, model, 103), std::nullopt);
    EXPECT_EQ(window.remove_armed, 0u);
    EXPECT_EQ(text_of(window, model, 103), "Sure?");
    EXPECT_EQ(click(window, model, 113), std::nullopt);
    EXPECT_EQ(window.remove_armed, 1u) << "the confirmation moves to the other row";
    EXPECT_EQ(text_of(window, model, 103), "Delete");
    EXPECT_EQ(text_of(window, model, 113), "Sure?");
    EXPECT_EQ(click(window, model, 113), request(TemplateRequest::kRemove, 1));
    EXPECT_EQ(window.remove_armed, std::nullopt);
    EXPECT_EQ(text_of(window, model, 113), "Delete");

    const struct {
        const char* what;
        std::int32_t id;
        std::optional<TemplateRequest> answer;
    } disarming[] = {
        {"Take", 121, request(TemplateRequest::kTake, 2)},
        {"Rename", 122, std::nullopt},
        {"Next", 6, std::nullopt},
        {"Back", 5, std::nullopt},
    };
    for (const auto& c : disarming) {
        SCOPED_TRACE(c.what);
        window.open_list();
        // Back works only beyond the first page, so that case starts on page 1.
        window.list_page = c.id == 5 ? 1 : 0;
        EXPECT_EQ(click(window, model, 103), std::nullopt);
        ASSERT_TRUE(window.remove_armed.has_value());
        EXPECT_EQ(click(window, model, c.id), c.answer);
        EXPECT_EQ(window.remove_armed, std::nullopt);
    }
    // Row 0 of the second page is template 4.
    window.open_list();
    window.list_page = 1;
    EXPECT_EQ(click(window, model, 103), std::nullopt);
    EXPECT_EQ(click(window, model, 103), request(TemplateRequest::kRemove, 4));
}

TEST(TemplateWindowRows, RenamingEditsTheNameInItsRow) {
    const TemplatesModel model = model_of(3);
    TemplateWindow window;
    window.open_list();
    EXPECT_FALSE(window.takes_text());
    EXPECT_EQ(click(window, model, 112), std::nullopt);
    EXPECT_EQ(window.renaming, 1u);
    EXPECT_TRUE(window.takes_text());
    EXPECT_EQ(window.name_text, "T1");
    // The old name starts out marked as a whole, which is why the first typed text replaces it and
    // the next is appended.
    EXPECT_EQ(window.form.focus, 114);
    EXPECT_TRUE(window.form.focus_selected);
    window.layout(model);
    const Widget* field = widget(window, 114);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->kind, Widget::Kind::field);
    EXPECT_EQ(field->rect, (tu::Rect{114, 164, 330, 30}));
    EXPECT_EQ(widget(window, 104), nullptr) << "the other rows show their names as labels";
    EXPECT_EQ(text_of(window, model, 112), "Done");
    window.type("Mill");
    EXPECT_EQ(window.name_text, "Mill") << "the marked name is replaced";
    window.type("s");
    EXPECT_EQ(window.name_text, "Mills");
    EXPECT_EQ(click(window, model, 112), request(TemplateRequest::kRename, 1, "Mills"));
    EXPECT_EQ(window.renaming, std::nullopt);
    EXPECT_EQ(window.form.focus, std::nullopt);

    // The text is typed over the marked name T0, then the keys follow: 13 is Enter, 27 Escape, 8
    // Backspace and 1 Ctrl+A. "Barns" and one Backspace give Barn; after Ctrl+A, Backspace clears
    // the whole name and Enter has nothing to send. Outer blanks are trimmed from the request, and
    // blanks alone send nothing.
    const struct {
        const char* what;
        std::vector<int> keys;
        std::string typed;
        std::optional<TemplateRequest> answer;
    } cases[] = {
        {"Enter", {13}, " Barn ", request(TemplateRequest::kRename, 0, "Barn")},
        {"Escape keeps the name", {27}, "Barn", std::nullopt},
        {"Backspace clears the marked name", {8, 13}, "", std::nullopt},
        {"Backspace after typing", {8, 13}, "Barns", request(TemplateRequest::kRename, 0, "Barn")},
        {"Ctrl+A marks it again", {1, 8, 13}, "Barn", std::nullopt},
        {"blanks only", {13}, "   ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.open_list();
        EXPECT_EQ(click(window, model, 102), std::nullopt);
        window.type(c.typed);
        std::optional<TemplateRequest> answer;
        // Keeps only the last key's answer.
        for (const int key : c.keys) answer = window.key(key);
        EXPECT_EQ(answer, c.answer);
        // Renaming ends in each case, also where no request was made, while the list stays open.
        EXPECT_EQ(window.renaming, std::nullopt);
        EXPECT_TRUE(window.is_open());
    }
    // Arming a delete ends the renaming; renaming another row moves it.
    window.open_list();
    EXPECT_EQ(click(window, model, 102), std::nullopt);
    EXPECT_EQ(click(window, model, 122), std::nullopt);
    EXPECT_EQ(window.renaming, 2u);
    EXPECT_EQ(window.name_text, "T2");
    EXPECT_EQ(click(window, model, 103), std::nullopt);
    EXPECT_EQ(window.renaming, std::nullopt);
    EXPECT_EQ(window.remove_armed, 0u);
    EXPECT_FALSE(window.takes_text());
    // Ignored, as no name field is in use; name_text still holds T2 from the renaming that was
    // broken off.
    window.type("x");
    EXPECT_EQ(window.key(13), std::nullopt) << "no name field in use";
    EXPECT_EQ(window.name_text, "T2");
}

TEST(TemplateWindowSave, NamingTheLayoutInHand) {
    const TemplatesModel model;
    TemplateWindow window;
    window.open_save("Template 3");
    EXPECT_TRUE(window.takes_text());
    EXPECT_EQ(window.form.focus, 2);
    window.layout(model);
    EXPECT_TRUE(widget(window, 3)->enabled);
    window.type("Farms");
    EXPECT_EQ(window.name_text, "Farms");
    EXPECT_EQ(window.key(13), request(TemplateRequest::kSave, 0, "Farms"));
    EXPECT_FALSE(window.is_open()) << "a save closes the window";

    window.open_save("Template 3");
    // One Backspace is enough, because the whole suggested name is marked.
    EXPECT_EQ(window.key(8), std::nullopt);
    EXPECT_EQ(window.name_text, "");
    window.layout(model);
    EXPECT_FALSE(widget(window, 3)->enabled) << "no saving without a name";
    EXPECT_EQ(window.key(13), std::nullopt);
    EXPECT_TRUE(window.is_open());
    window.type("  ");
    EXPECT_EQ(window.key(13), std::nullopt);
    window.type("Fish");
    // name_text holds the two blanks before Fish at this point; the request carries the trimmed
    // name.
    EXPECT_EQ(click(window, model, 3), request(TemplateRequest::kSave, 0, "Fish"));
    EXPECT_FALSE(window.is_open());

    window.open_save("x");
    EXPECT_EQ(window.key(27), std::nullopt);
    EXPECT_FALSE(window.is_open());
    window.open_save("x");
    EXPECT_EQ(click(window, model, 4), std::nullopt);
    EXPECT_FALSE(window.is_open());
}

// The limit applies to the suggested name and to typed text alike. Tab, line break and 0x7F are
// dropped, while 0xE9 is a letter in Windows-1252 and stays.
TEST(TemplateWindowSave, NamesKeepTo24PrintableBytes) {
    TemplateWindow window;
    window.open_save(std::string(30, 'a'));
    EXPECT_EQ(window.name_text, std::string(24, 'a'));
    window.open_save("");
    window.type(std::string(30, 'b'));
    EXPECT_EQ(window.name_text, std::string(24, 'b'));
    window.open_save("");
    window.type(
        "A\tB\nC\x7f"
        "D\xe9");
    EXPECT_EQ(window.name_text, "ABCD\xe9");
    // Marks the whole text, so that typing would replace it; an empty input must not.
    window.key(1);
    window.type("");
    EXPECT_EQ(window.name_text, "ABCD\xe9") << "nothing typed leaves the marked text";
}

// One layout for view(): its size and pieces in tiles, then the rectangles expected for the pieces
// in pixels, without the ground.
struct PreviewCase {
    const char* what;
    std::int32_t width;
    std::int32_t height;
    std::vector<Piece> pieces;
    std::vector<tu::Rect> drawn;
};

// The scale is 84 divided by the longer side, rounded down but at least 1. For 20 x 21 that is 84
// / 21 = 4 pixels a tile, and centring puts the start at 16 + (88 - 80) / 2 = 20 and 52 + (88 -
// 84) / 2 = 54. The piece at 1 2 with 3 x 1 tiles lands at 24 62; its 12 x 4 pixels lose one each
// way to the gap, leaving 11 x 3.
TEST(TemplateWindowPreview, ScaleGapAndPiecesInsideTheRect) {
    const tu::Rect rect{16, 52, 88, 88};
    // Positions near this limit can leave 32 bits once scaled and shifted; such a piece must be
    // left out and not wrap round into view.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Scale 4 still leaves a gap between pieces, scale 2 does not. At scale 1 the piece in column
    // 93 ends at pixel 104, exactly the right edge 16 + 88, and is drawn; the one in column 94
    // would end at 105 and is left out.
    const PreviewCase cases[] = {
        {"1 x 1 at scale 84 with a gap", 1, 1, {{0, 0, 1, 1, 0}}, {{18, 54, 83, 83}}},
        {"40 x 40 at scale 2 without gaps",
         40,
         40,
         {{0, 0, 2, 2, 0}, {38, 38, 2, 2, 0}},
         {{20, 56, 4, 4}, {96, 132, 4, 4}}},
        {"100 x 100 at scale 1, what crosses the edge left out",
         100,
         100,
         {{0, 0, 1, 1, 0}, {93, 0, 1, 1, 0}, {94, 0, 1, 1, 0}, {90, 10, 5, 5, 0}, {10, 93, 2, 2, 0}},
         {{10, 46, 1, 1}, {103, 46, 1, 1}}},
        {"20 x 21 at scale 4 with a gap", 20, 21, {{1, 2, 3, 1, 0}}, {{24, 62, 11, 3}}},
        {"empty sizes become one unit", 2, 2, {{0, 0, 0, -3, 0}}, {{18, 54, 1, 1}}},
        {"no size draws only the ground", 0, 5, {{0, 0, 1, 1, 0}}, {}},
        {"pieces far outside", 1, 1, {{kMax, 0, 1, 1, 0}, {0, kMax, kMax, kMax, 0}}, {}},
        {"a huge layout", kMax, kMax, {{0, 0, kMax, 1, 0}}, {}},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.what);
        TemplateWindow window;
        TemplateEntry entry;
        entry.width = c.width;
        entry.height = c.height;
        entry.pieces = c.pieces;
        window.view(entry, rect);
        ASSERT_FALSE(window.form.widgets.empty());
        EXPECT_EQ(window.form.widgets[0].rect, rect) << "the ground";
        std::vector<tu::Rect> drawn;
        for (std::size_t i = 1; i < window.form.widgets.size(); ++i)
            drawn.push_back(window.form.widgets[i].rect);
        EXPECT_EQ(drawn, c.drawn);
    }
}

// There are five colours for shades 0 to 4; shade 5 has none of its own and takes the last, 24.
// The ground comes first, then the pieces in the entry's order.
TEST(TemplateWindowPreview, ColoursOfTheGroundAndTheShades) {
    TemplateWindow window;
    window.ground_colour = 9;
    window.shade_colours = {20, 21, 22, 23, 24};
    TemplateEntry entry;
    entry.width = 6;
    entry.height = 1;
    for (std::uint8_t s = 0; s < 6; ++s) entry.pieces.push_back({s, 0, 1, 1, s});
    window.view(entry, {0, 0, 88, 88});
    std::vector<std::int32_t> colours;
    for (const Widget& w : window.form.widgets) colours.push_back(w.colour);
    EXPECT_EQ(colours, (std::vector<std::int32_t>{9, 20, 21, 22, 23, 24, 24}));
}

// The preview's shades, the count and the costs of a layout's buildings.
TEST(TemplateEntryOfLayout, ShadesCountAndCostsOfKnownBuildings) {
    tf::TableBuilder builder;
    const auto add = [&](std::uint32_t id, std::int32_t kind, std::int32_t production, std::uint32_t tools,
                         std::int32_t gold) {
        ta::BuildingType type;
        type.id = id;
        type.kind = kind;
        type.production_kind = production;
        type.size_x = 1;
        type.size_y = 1;
        type.cost_tools = tools;
        type.cost_wood = 2 * tools;
        type.cost_bricks = 3 * tools;
        type.cost_cannons = tools / 2;
        type.cost_money = gold;
        return builder.add(type);
    };
    // The kind goes before the production: kind 5 with production 13 gets the shade of a wall, not
    // of a house, and kind 18 with production 9 is no field. Within kind 14 the production
    // decides. Only the first two rows count as buildings.
    const struct {
        const char* what;
        std::int32_t kind;
        std::int32_t production;
        std::uint8_t shade;
        bool counted;
    } kinds[] = {
        {"workshop", 14, 1, 0, true},
        {"house", 14, 13, 1, true},
        {"road", 1, 0, 2, false},
        {"wall", 5, 13, 2, false},
        {"bridge", 18, 9, 2, false},
        {"field", 14, 9, 3, false},
        {"plantation field", 14, 10, 3, false},
        {"forest", 10, 13, 4, false},
        {"kind 13", 13, 0, 2, false},
        {"kind 3", 3, 0, 2, false},
        {"kind 4", 4, 0, 2, false},
    };
    BuildTool::Layout layout;
    layout.width = 7;
    layout.height = 5;
    std::vector<Piece> pieces;
    std::uint64_t counted = 0;
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const auto& k = kinds[i];
        const std::uint32_t id = add(20100 + static_cast<std::uint32_t>(i), k.kind, k.production, 32, 100);
        const auto x = static_cast<std::int32_t>(i % 7);
        const auto y = static_cast<std::int32_t>(i / 7);
        // The item is 1 x 2 although its type is 1 x 1: the piece takes its size from the layout,
        // not from the table.
        layout.items.push_back({id, x, y, 0, 1, 2});
        pieces.push_back({x, y, 1, 2, k.shade});
        counted += k.counted ? 1 : 0;
    }
    // An id the table does not know, between known ones.
    layout.items.insert(layout.items.begin() + 2, {23400, 5, 4, 0, 2, 1});
    // The unknown id stands third. It adds no piece, count or cost, and the items after it still
    // have to come through.
    const TemplateEntry entry = template_entry("Town", layout, builder.table);
    EXPECT_EQ(entry.name, "Town");
    EXPECT_EQ(entry.width, 7);
    EXPECT_EQ(entry.height, 5);
    EXPECT_EQ(entry.pieces, pieces);
    EXPECT_EQ(entry.buildings, counted);
    const auto n = static_cast<std::uint32_t>(std::size(kinds));
    // The bill covers all eleven types, also those not counted as buildings: 32 * 11 = 352 tools
    // and 100 * 11 = 1100 money.
    EXPECT_EQ(entry.bill, (tavro::sim::BuildBill{32 * n, 64 * n, 96 * n, 16 * n, 100 * std::int64_t{n}}));

    const TemplateEntry unknown = template_entry("", {{{23400, 0, 0, 0, 1, 1}}, 1, 1, 0, 0}, builder.table);
    EXPECT_TRUE(unknown.pieces.empty());
    EXPECT_EQ(unknown.buildings, 0u);
    EXPECT_EQ(unknown.bill, tavro::sim::BuildBill{});

    // Sums that would overflow stay at the largest amount.
    const std::uint32_t costly = add(20200, 14, 1, 0xC0000000u, std::numeric_limits<std::int32_t>::max());
    // Two of them need 2 * 0xC0000000 tools, more than 32 bits hold, so the sum stops at
    // 4294967295. Money is added in 64 bits, where 4294967294 comes out exact.
    const TemplateEntry dear =
        template_entry("", {{{costly, 0, 0, 0, 1, 1}, {costly, 1, 0, 0, 1, 1}}, 2, 1, 0, 0}, builder.table);
    EXPECT_EQ(dear.bill.tools, std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(dear.bill.money, 2 * std::int64_t{std::numeric_limits<std::int32_t>::max()});
}

TEST(TemplateEntryOfLayout, SummaryGivesSizeCountAndCosts) {
    TemplateEntry entry;
    entry.width = 3;
    entry.height = 2;
    entry.buildings = 2;
    entry.bill = {64, 0, 0, 0, 150};
    // \xd7 is the multiplication sign in Windows-1252.
    EXPECT_EQ(TemplateWindow::summary(entry),
              "3 \xd7 2, 2 buildings, " + BlueprintWindow::bill_text(entry.bill));
    TemplateWindow window;
    window.open_save("Mill");
    TemplatesModel model;
    // The save page takes its summary from pending, so it needs no entry in the list.
    model.pending = entry;
    window.layout(model);
    bool shown = false;
    for (const Widget& w : window.form.widgets)
        shown |= w.kind == Widget::Kind::paragraph && w.text == TemplateWindow::summary(entry) &&
                 w.rect == tu::Rect{16, 120, 428, 44};
    EXPECT_TRUE(shown) << "the save page shows the layout's summary";
}

}  // namespace
