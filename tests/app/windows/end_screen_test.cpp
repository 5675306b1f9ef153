/*
 * Drives EndScreen without a window: layouts and score summaries made in code go in, and the
 * results are read from the panel's states, the screen's public fields and the list of draw items.
 * The constructor takes the pictures from the layout and places the two arrows. open then takes a
 * summary and chooses between fixed colour cells and a strip ordered by score, after which show,
 * step, scroll_strip and mouse move the selection or the strip. Rows keep the summary's order with
 * the local player at 0, so a row's number, its place in the strip and its rank are three
 * different things.
 */
#include "app/windows/end_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/banner.h"
#include "tests/app/windows/end_screen_fixture.h"
#include "ui/catalogue.h"

namespace end_screen_cases {

namespace ta = tavro::assets;
namespace tu = tavro::ui;
using tavro::app::EndScreen;
using Choice = EndScreen::Choice;
using namespace tavro_test::end_screen;

// The panel keeps its states in the order of the layout's gadgets, so an id is first turned into
// an index. An unknown id fails the test but still needs something to refer to, hence the static
// state. The reference otherwise points into the screen and must not outlive it.
const tu::Panel::State& state(const EndScreen& screen, std::int32_t id) {
    const auto index = screen.panel->layout().index_of(id);
    EXPECT_TRUE(index.has_value()) << id;
    static const tu::Panel::State none;
    return index ? screen.panel->states[*index] : none;
}

// Shown means not hidden, and nothing more: a disabled arrow at the end of the strip still counts
// as shown.
bool shown(const EndScreen& screen, std::int32_t id) {
    return !state(screen, id).hidden;
}

// Cell ids are consecutive, so a place in the row of cells is an offset from the first id.
std::int32_t cell(std::int32_t i) {
    return EndScreen::kFirstCell + i;
}

// The middle of a gadget, in pixels at scale 1.
std::pair<std::int32_t, std::int32_t> middle(const EndScreen& screen, std::int32_t id) {
    // The first cell, at (200, 560) and 48 by 32, gives (224, 576). A missing gadget fails the
    // test and gives a point left of and above the layout.
    const ta::Gadget* g = screen.panel->find(id);
    EXPECT_NE(g, nullptr) << id;
    if (g == nullptr) return {-1, -1};
    return {g->position[0] + g->size[0] / 2, g->position[1] + g->size[1] / 2};
}

// Both halves of the click are sent in any case, so no button stays held for the next one. The
// answer to the release comes first and that to the press is the fallback, which frees the callers
// from knowing which half answers.
std::optional<Choice> click(EndScreen& screen, std::int32_t id) {
    const auto [x, y] = middle(screen, id);
    const std::optional<Choice> pressed = screen.mouse(x, y, true);
    const std::optional<Choice> released = screen.mouse(x, y, false);
    return released ? released : pressed;
}

// The drawn list is a temporary that lives until the loop ends, so its items can be moved out.
// Their order is kept, and the tests compare it.
std::vector<tu::DrawItem> texts(const EndScreen& screen) {
    std::vector<tu::DrawItem> out;
    for (tu::DrawItem& item : screen.draw(tu::Fonts{})) {
        if (item.kind == tu::DrawItem::Kind::text) out.push_back(std::move(item));
    }
    return out;
}

// The texts the end screen adds to the layout's: those in font 1 (the ranks)
// and those in font 0 at the hint's place.
std::vector<std::string> added(const EndScreen& screen) {
    // The centred alignment picks them out; the font is not looked at. They come in drawing order:
    // the local player's rank, the cells' places from left to right, then the hint.
    std::vector<std::string> out;
    for (const tu::DrawItem& item : texts(screen)) {
        if (item.align == tu::Align::centre) out.push_back(item.text);
    }
    return out;
}

// The transfer layout is gone once this returns, so the tests rely on the constructor having
// copied the arrows out of it.
EndScreen screen_of(LayoutOptions options = {}, bool arrows = true) {
    const ta::GadgetLayout transfer = transfer_layout();
    return EndScreen(end_layout(options), arrows ? &transfer : nullptr);
}

TEST(EndScreen, TheLayoutGivesThePicturesTheCellsAndTheArrows) {
    // Arrows need both a transfer layout and a first cell to stand beside. Without a right arrow
    // to copy the left one still appears, and has_arrows follows the left one.
    const struct {
        const char* what;
        std::int32_t cells;
        bool transfer;
        bool right_model;
        bool left;
        bool right;
    } cases[] = {
        {"four cells", 4, true, true, true, true},
        {"two cells", 2, true, true, true, true},
        {"eight cells", 8, true, true, true, true},
        {"no 36051", 0, true, true, false, false},
        {"no transfer layout", 4, false, true, false, false},
        {"no right arrow to copy", 4, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ta::GadgetLayout transfer = transfer_layout(c.right_model);
        const EndScreen screen(end_layout({.cells = c.cells}), c.transfer ? &transfer : nullptr);
        ASSERT_TRUE(screen.panel);
        EXPECT_EQ(screen.banner_graphic, kBannerGraphic);
        // Both picture numbers come from the cells themselves, so a layout without cells leaves
        // them at 0.
        EXPECT_EQ(screen.cell_graphic, c.cells > 0 ? kCellGraphic : 0);
        EXPECT_EQ(screen.cell_press, c.cells > 0 ? kCellPress : 0);
        EXPECT_EQ(screen.cells, static_cast<std::uint64_t>(c.cells));
        EXPECT_EQ(screen.has_arrows, c.left);
        const ta::Gadget* left = screen.panel->find(EndScreen::kLeftArrow);
        const ta::Gadget* right = screen.panel->find(EndScreen::kRightArrow);
        ASSERT_EQ(left != nullptr, c.left);
        ASSERT_EQ(right != nullptr, c.right);
        const std::int32_t centre = kCellY + kCellH / 2;
        if (left != nullptr) {
            // A copy of 45007: beside the first cell, centred on it.
            ta::Gadget expected = *transfer.find(45007);
            expected.id = EndScreen::kLeftArrow;
            // That is x = 200 - 24 - 6 = 170 and y = 576 - 12 = 564. The whole gadget is compared,
            // so everything but id and position must match the model.
            expected.position = {kCellX - 24 - 6, centre - 12};
            EXPECT_EQ(*left, expected);
            // Appending leaves the indices of the layout's own gadgets as they were.
            EXPECT_EQ(screen.panel->layout().gadgets.back().id,
                      c.right ? EndScreen::kRightArrow : EndScreen::kLeftArrow)
                << "appended at the end";
        }
        if (right != nullptr) {
            ta::Gadget expected = *transfer.find(45008);
            expected.id = EndScreen::kRightArrow;
            // With four cells x is 200 + 180 + 48 + 6 = 434. The right arrow is 28 high, so it
            // goes up by 14 where the left goes up by 12.
            expected.position = {kCellX + kCellStep * (c.cells - 1) + kCellW + 6, centre - 14};
            EXPECT_EQ(*right, expected);
        }
    }
}

TEST(EndScreen, TheArrowsPlacesHoldToTheNumbersRange) {
    ta::GadgetLayout layout = end_layout({.cells = 2});
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    for (ta::Gadget& g : layout.gadgets) {
        // The left arrow's x would be 27 below the smallest number, and must stop at it.
        if (g.id == cell(0)) g.position = {kMin + 3, kMax - 1};
        if (g.id == cell(1)) {
            // The last cell's right edge lies far beyond the largest number, which is where the
            // right arrow's x must stop.
            g.position[0] = kMax - 10;
            g.size[0] = kMax;
        }
    }
    for (ta::Gadget& g : layout.gadgets) {
        if (g.id == cell(0)) g.size[1] = kMax;
    }
    ta::GadgetLayout transfer = transfer_layout();
    // Taking away half of a negative height moves the arrows down, past the largest number. Both
    // heights are measured from the first cell: from the second, the right arrow would stand at
    // 576 plus 2 to the power 30, still within range.
    for (ta::Gadget& g : transfer.gadgets) g.size[1] = kMin;
    const EndScreen screen(layout, &transfer);
    const ta::Gadget* left = screen.panel->find(EndScreen::kLeftArrow);
    const ta::Gadget* right = screen.panel->find(EndScreen::kRightArrow);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->position, (std::array<std::int32_t, 2>{kMin, kMax}));
    EXPECT_EQ(right->position, (std::array<std::int32_t, 2>{kMax, kMax}));
}

TEST(EndScreen, WithoutALayoutOnlyTheHintOfAWonGameIsDrawn) {
    EndScreen screen;
    EXPECT_FALSE(screen.panel);
    EXPECT_FALSE(screen.has_arrows);
    screen.open(summary_of({{0, 10}, {1, 20}}), false);
    EXPECT_EQ(screen.selected, 0u);
    // Ranks are listed by row and worked out even without a panel: row 0 has 10 points against 20
    // and is second.
    EXPECT_EQ(screen.ranks, (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(screen.mouse(10, 10, true), std::nullopt);
    EXPECT_EQ(screen.mouse(10, 10, false), std::nullopt);
    EXPECT_EQ(screen.hint_bottom(), 680);
    screen.set_scale(2.0);
    const std::vector<tu::DrawItem> items = screen.draw(tu::Fonts{});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "Esc: keep playing");
    EXPECT_EQ(items[0].kind, tu::DrawItem::Kind::text);
    EXPECT_EQ(items[0].sheet, 0);
    EXPECT_EQ(items[0].colour, 4u);
    EXPECT_EQ(items[0].body_colour, -1);
    EXPECT_EQ(items[0].align, tu::Align::centre);
    // The hint's place is held in layout units and scaled when drawn.
    EXPECT_EQ(items[0].x, tu::to_pixels(440, 2.0));
    EXPECT_EQ(items[0].y, tu::to_pixels(680, 2.0));
    EXPECT_EQ(screen.back(), Choice::keep_playing);
    // The same screen can be opened again, and the new outcome replaces the old one: the hint
    // goes.
    screen.open(summary_of({{0, 10}}, tavro::sim::kGameLost), false);
    EXPECT_TRUE(screen.draw(tu::Fonts{}).empty());
    EXPECT_EQ(screen.back(), Choice::main_menu) << "no button to leave a lost game by, so Escape leaves it";
}

TEST(EndScreen, OnePlayerHasNoStripNoRanksAndNoSteps) {
    EndScreen screen = screen_of();
    // Banner 0 would fit a colour cell, but with a single row even the player's own cell stays
    // hidden.
    screen.open(summary_of({{0, 50}}), false);
    EXPECT_FALSE(screen.strip_mode);
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_FALSE(shown(screen, cell(i))) << i;
    EXPECT_FALSE(shown(screen, EndScreen::kLeftArrow));
    EXPECT_FALSE(shown(screen, EndScreen::kRightArrow));
    EXPECT_EQ(added(screen), (std::vector<std::string>{"Esc: keep playing"}));
    // With one row a step in either direction ends where it began.
    screen.step(1);
    screen.step(-1);
    EXPECT_EQ(screen.selected, 0u);
    EXPECT_TRUE(shown(screen, EndScreen::kMenuButton));
    EXPECT_TRUE(shown(screen, EndScreen::kMissionButton));
    EXPECT_FALSE(shown(screen, EndScreen::kKeepButton));
}

TEST(EndScreen, ThePageShowsTheSheetNameAndBanner) {
    EndScreen screen = screen_of();
    const tavro::render::BannerTable banners = [] {
        tavro::render::BannerTable t = tavro::render::BannerTable::original(nullptr, {});
        t.add_more_players();
        return t;
    }();
    // The screen holds a plain pointer, so the table has to stay alive as long as the screen uses
    // it.
    screen.banners = &banners;
    tavro::sim::EndScreenSummary summary = summary_of({{1, 0}, {0, 0}, {7, 0}, {99, 0}});
    // Row 1 is filled to show that the page follows the selected row and not the local player. The
    // values all differ, so two swapped fields cannot pass unnoticed.
    tavro::sim::ScoreSheet& s = summary.rows[1].sheet;
    s.gold = -7;
    s.gold_points = 2;
    s.inhabitants = 3;
    s.class_points = -4;
    s.cities = 5;
    s.city_points = 6;
    s.islands = 7;
    s.land_points = -8;
    s.monuments = 9;
    s.monument_points = 10;
    s.victories = 11;
    s.victory_points = 12;
    s.units_killed = 13;
    s.units_lost = 14;
    s.battle_points = -15;
    s.ships_sunk = 16;
    s.ships_lost = 17;
    s.naval_points = 18;
    s.bonus_percent = 19;
    s.bonus_points = 20;
    s.total = -21;
    // A row without a name falls back to its player number plus one, here 3, and not to its place
    // in the summary.
    summary.rows[1].name.clear();
    summary.rows[1].player = 2;
    screen.open(summary, false);
    screen.show(1);
    EXPECT_EQ(screen.selected, 1u);
    // Gadgets from 36011 hold the counts and those from 36031 the points, in the page's order and
    // not the sheet's. Units killed and lost have a line each but share one line of points, as do
    // the ships.
    const std::pair<std::int32_t, std::string> expected[] = {
        {36011, "5"},  {36012, "3"},  {36013, "9"},   {36014, "-7"},       {36015, "7"},   {36016, "13"},
        {36017, "14"}, {36018, "16"}, {36019, "17"},  {36020, "11"},       {36021, "19%"}, {36031, "6"},
        {36032, "-4"}, {36033, "10"}, {36034, "2"},   {36035, "-8"},       {36036, "-15"}, {36037, "18"},
        {36038, "12"}, {36039, "20"}, {36004, "-21"}, {36006, "Player 3"},
    };
    for (const auto& [id, text] : expected) EXPECT_EQ(state(screen, id).text, text) << id;
    // Halvoria's colours take their own pattern, others the fourth tinted,
    // and a banner beyond the table shows the fourth as it is.
    const struct {
        std::uint64_t row;
        std::int32_t sprite;
        bool tinted;
    } banner_cases[] = {{0, kBannerGraphic + 1, false},
                        {1, kBannerGraphic, false},
                        {2, kBannerGraphic + 3, true},
                        {3, kBannerGraphic + 3, false}};
    for (const auto& c : banner_cases) {
        SCOPED_TRACE(c.row);
        screen.show(c.row);
        const tu::Panel::State& banner = state(screen, EndScreen::kBanner);
        ASSERT_TRUE(banner.graphic);
        // The second number is the step to a pressed picture; it is 0 because the banner, unlike
        // the cells, has none.
        EXPECT_EQ(*banner.graphic, (std::array<std::int32_t, 2>{c.sprite, 0}));
        EXPECT_EQ(banner.tint.has_value(), c.tinted);
    }
    EXPECT_EQ(state(screen, EndScreen::kName).text, "P3");
    // A row beyond the summary changes nothing.
    screen.show(4);
    EXPECT_EQ(screen.selected, 3u);
    // Without the banner table every banner is the fourth pattern.
    screen.banners = nullptr;
    // The table is consulted when a page is shown. Row 0 carries banner 1, which gave picture 101
    // above and now gives 103.
    screen.show(0);
    EXPECT_EQ(*state(screen, EndScreen::kBanner).graphic,
              (std::array<std::int32_t, 2>{kBannerGraphic + 3, 0}));
}

TEST(EndScreen, UpToFourColoursUseTheFixedCellsInColourOrder) {
    EndScreen screen = screen_of();
    // The local player is yellow; nobody is blue.
    screen.open(summary_of({{2, 10}, {0, 30}, {3, 20}}), false);
    EXPECT_FALSE(screen.strip_mode);
    // colour_rows goes from banner to row: banner 0 belongs to row 1, banner 2 to the local
    // player's row 0, and banner 3 to row 2.
    EXPECT_EQ(screen.colour_rows[0], 1u);
    EXPECT_EQ(screen.colour_rows[1], std::nullopt);
    EXPECT_EQ(screen.colour_rows[2], 0u);
    EXPECT_EQ(screen.colour_rows[3], 2u);
    const bool visible[] = {true, false, true, true};
    for (std::int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown(screen, cell(i)), visible[i]);
        // The hidden cell has its picture too, and no banner table is set: in this mode the
        // pictures follow from the cell's place alone.
        EXPECT_EQ(state(screen, cell(i)).graphic,
                  (std::array<std::int32_t, 2>{kCellGraphic + i, kCellPress}));
        EXPECT_FALSE(state(screen, cell(i)).tint);
        EXPECT_EQ(state(screen, cell(i)).selected, i == 2);
    }
    EXPECT_FALSE(shown(screen, EndScreen::kLeftArrow));
    EXPECT_EQ(added(screen), (std::vector<std::string>{"Esc: keep playing"}))
        << "no ranks on the colour cells";

    // A click on a cell changes the page but gives no choice, so the screen stays open.
    EXPECT_EQ(click(screen, cell(0)), std::nullopt);
    EXPECT_EQ(screen.selected, 1u);
    EXPECT_TRUE(state(screen, cell(0)).selected);
    EXPECT_FALSE(state(screen, cell(2)).selected);
    // The empty cell takes no click.
    EXPECT_EQ(click(screen, cell(1)), std::nullopt);
    EXPECT_EQ(screen.selected, 1u);
    // Steps go in the summary's order, round.
    screen.step(1);
    EXPECT_EQ(screen.selected, 2u);
    screen.step(1);
    EXPECT_EQ(screen.selected, 0u);
    screen.step(-1);
    EXPECT_EQ(screen.selected, 2u);
    // Row 2 has banner 3, so the mark moves to cell 3: cells go by banner, not by row.
    EXPECT_TRUE(state(screen, cell(3)).selected);
}

TEST(EndScreen, MorePlayersThanCellsOrOtherBannersUseTheRankedStrip) {
    // Two different reasons lead to the strip: five rows are too many for four cells, while three
    // rows would fit but banner 9 has no colour cell. order lists the rows from the best score
    // down, so 50, 10, 40, 30, 20 gives 0, 2, 3, 4, 1.
    const struct {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::int64_t>> rows;
        std::vector<std::size_t> order;
        std::uint64_t rank;  // the local player's
        bool arrows;
    } cases[] = {
        {"five players", {{0, 50}, {1, 10}, {2, 40}, {3, 30}, {7, 20}}, {0, 2, 3, 4, 1}, 1, true},
        {"a banner above 3", {{0, 10}, {9, 30}, {1, 20}}, {1, 2, 0}, 3, false},
    };
    const tavro::render::BannerTable banners = [] {
        tavro::render::BannerTable t = tavro::render::BannerTable::original(nullptr, {});
        t.add_more_players();
        return t;
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndScreen screen = screen_of();
        screen.banners = &banners;
        screen.open(summary_of(c.rows), false);
        EXPECT_TRUE(screen.strip_mode);
        EXPECT_EQ(screen.order, c.order);
        std::vector<std::string> expected;
        expected.push_back(tu::tr("end.rank", {std::to_string(c.rank), std::to_string(c.rows.size())}));
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const std::int32_t id = cell(static_cast<std::int32_t>(i));
            EXPECT_EQ(shown(screen, id), i < c.rows.size());
            if (i >= c.rows.size()) continue;
            expected.push_back("#" + std::to_string(i + 1));
            // The way from a cell to its picture is place, then row through order, then banner.
            // From banner 4 on, the fourth pattern is used with a tint.
            const std::uint16_t banner = c.rows[c.order[i]].first;
            const tu::Panel::State& s = state(screen, id);
            ASSERT_TRUE(s.graphic);
            EXPECT_EQ((*s.graphic)[0], kCellGraphic + (banner < 4 ? banner : 3));
            EXPECT_EQ((*s.graphic)[1], kCellPress);
            EXPECT_EQ(s.tint.has_value(), banner >= 4);
            EXPECT_EQ(s.selected, c.order[i] == 0);
        }
        expected.push_back("Esc: keep playing");
        EXPECT_EQ(added(screen), expected);
        // Arrows depend on there being more rows than cells, not on the strip as such.
        EXPECT_EQ(shown(screen, EndScreen::kLeftArrow), c.arrows);
        EXPECT_EQ(shown(screen, EndScreen::kRightArrow), c.arrows);
        if (c.arrows) {
            // The strip starts at its left end, with the fifth row still out of sight on the
            // right.
            EXPECT_TRUE(state(screen, EndScreen::kLeftArrow).disabled);
            EXPECT_FALSE(state(screen, EndScreen::kRightArrow).disabled);
        }
    }
    EXPECT_EQ(tu::tr("end.rank", {"5", "5"}), "Rank 5 of 5");
}

TEST(EndScreen, TheRanksAndTheirPlaces) {
    EndScreen screen = screen_of({.cells = 2});
    screen.set_scale(1.5);
    screen.open(summary_of({{0, 1}, {1, 3}, {2, 1}}), false);
    // Rows 0 and 2 both have 1 point and stay in the summary's order.
    EXPECT_EQ(screen.order, (std::vector<std::size_t>{1, 0, 2}));
    EXPECT_EQ(screen.ranks, (std::vector<std::uint64_t>{2, 1, 2}));
    screen.open(summary_of({{0, 3}, {1, 3}, {2, 1}}), false);
    // A rank is one more than the number of better scores, so after two firsts comes a third.
    EXPECT_EQ(screen.ranks, (std::vector<std::uint64_t>{1, 1, 3})) << "equal scores share a rank";
    // Negative scores count as numbers below zero.
    screen.open(summary_of({{0, -5}, {1, std::numeric_limits<std::int64_t>::min()}, {2, 0}}), false);
    // The smallest number has to come last. Read as unsigned it would come first, and a comparison
    // by subtraction could overflow.
    EXPECT_EQ(screen.order, (std::vector<std::size_t>{2, 0, 1}));
    std::vector<tu::DrawItem> ranks;
    for (tu::DrawItem& item : texts(screen)) {
        if (item.sheet == 1 && item.align == tu::Align::centre) ranks.push_back(std::move(item));
    }
    // One rank stands by the name and one under each of the two cells; the third row has no cell
    // to stand under.
    ASSERT_EQ(ranks.size(), 3u);
    EXPECT_EQ(ranks[0].text, "Rank 2 of 3");
    EXPECT_EQ(ranks[0].x, tu::to_pixels(kNameX, 1.5));
    // The parts are added in layout units, 100 + 6 + 19 = 125, and scaled once as a sum.
    EXPECT_EQ(ranks[0].y, tu::to_pixels(kNameY + kNameDrop + 19, 1.5));
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ranks[1 + i].text, "#" + std::to_string(i + 1));
        EXPECT_EQ(ranks[1 + i].x,
                  tu::to_pixels(kCellX + kCellStep * static_cast<std::int32_t>(i) + kCellW / 2, 1.5));
        EXPECT_EQ(ranks[1 + i].y, tu::to_pixels(kCellY + kCellH + 18, 1.5));
        EXPECT_EQ(ranks[1 + i].colour, 4u);
    }
}

TEST(EndScreen, TheArrowsScrollTheStripWithinItsRows) {
    EndScreen screen = screen_of({.cells = 2});
    // Four rows on two cells leave the offsets 0, 1 and 2.
    screen.open(summary_of({{0, 40}, {1, 30}, {2, 20}, {3, 10}}), false);
    ASSERT_TRUE(screen.strip_mode);
    const auto disabled = [&screen] {
        return std::pair{state(screen, EndScreen::kLeftArrow).disabled,
                         state(screen, EndScreen::kRightArrow).disabled};
    };
    EXPECT_EQ(disabled(), std::pair(true, false));
    // The left arrow is disabled at offset 0, so the click has no effect.
    EXPECT_EQ(click(screen, EndScreen::kLeftArrow), std::nullopt);
    EXPECT_EQ(screen.offset, 0u);
    click(screen, EndScreen::kRightArrow);
    EXPECT_EQ(screen.offset, 1u);
    EXPECT_EQ(disabled(), std::pair(false, false));
    // The first of these clicks reaches the last offset and disables the arrow, so the second
    // changes nothing.
    click(screen, EndScreen::kRightArrow);
    click(screen, EndScreen::kRightArrow);
    EXPECT_EQ(screen.offset, 2u);
    EXPECT_EQ(disabled(), std::pair(false, true));
    // The labels count places in the whole strip, not cells. The rank by the name stays although
    // the local player's own cell has scrolled out of view.
    EXPECT_EQ(added(screen), (std::vector<std::string>{"Rank 1 of 4", "#3", "#4", "Esc: keep playing"}));
    // A cell shows the row at its place in the strip.
    click(screen, cell(1));
    // Offset 2 plus cell 1 is place 3, which holds row 3.
    EXPECT_EQ(screen.selected, 3u);
    EXPECT_TRUE(state(screen, cell(1)).selected);
    click(screen, EndScreen::kLeftArrow);
    EXPECT_EQ(screen.offset, 1u);
    // scroll_strip holds to the largest useful offset.
    screen.scroll_strip(100);
    EXPECT_EQ(screen.offset, 2u);
    screen.scroll_strip(0);
    EXPECT_EQ(screen.offset, 0u);
    EXPECT_EQ(state(screen, cell(0)).graphic, (std::array<std::int32_t, 2>{kCellGraphic + 3, kCellPress}))
        << "banner 0 without a banner table: the fourth pattern";
    // A strip with fewer rows than cells never scrolls.
    EndScreen wide = screen_of({.cells = 4});
    // Banners above 3 force the strip although the rows fit. Two rows less four cells would be
    // below zero, so the largest offset has to be held at 0.
    wide.open(summary_of({{9, 1}, {8, 2}}), false);
    wide.scroll_strip(3);
    EXPECT_EQ(wide.offset, 0u);
    EXPECT_FALSE(shown(wide, EndScreen::kLeftArrow));
}

TEST(EndScreen, SteppingFollowsTheRanksRoundAndTheStripFollows) {
    EndScreen screen = screen_of({.cells = 2});
    // Ranks: row 2, 4, 0, 3, 1.
    screen.open(summary_of({{0, 30}, {1, 10}, {2, 50}, {3, 20}, {4, 40}}), false);
    ASSERT_EQ(screen.order, (std::vector<std::size_t>{2, 4, 0, 3, 1}));
    // Row 0 stands at place 2, and offset 1 is the smallest that brings it onto two cells.
    EXPECT_EQ(screen.offset, 1u) << "the local player's cell is shown";
    // From place 2 the steps visit places 3, 4, 0 and 1. The strip moves just far enough to show
    // each: offset 2, then 3, back to 0 on going round, and still 0 for place 1.
    const std::uint64_t expected[] = {3, 1, 2, 4};
    const std::uint64_t offsets[] = {2, 3, 0, 0};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        screen.step(1);
        EXPECT_EQ(screen.selected, expected[k]);
        EXPECT_EQ(screen.offset, offsets[k]);
    }
    screen.step(-1);
    EXPECT_EQ(screen.selected, 2u);
    screen.step(-1);
    EXPECT_EQ(screen.selected, 1u) << "one back from the best is the last";
    EXPECT_EQ(screen.offset, 3u);
}

TEST(EndScreen, APreviewShowsOnlyTheLocalPlayersPage) {
    for (const auto outcome : {tavro::sim::kGameWon, tavro::sim::kGameLost, tavro::sim::kGameOpen}) {
        SCOPED_TRACE(int{outcome});
        // Three rows fit four colour cells but need the strip with two, so the preview is tried in
        // both modes.
        for (const std::int32_t cells : {4, 2}) {
            EndScreen screen = screen_of({.cells = cells});
            screen.open(summary_of({{0, 1}, {1, 2}, {2, 3}}, outcome), true);
            EXPECT_EQ(screen.strip_mode, cells == 2);
            EXPECT_FALSE(shown(screen, EndScreen::kMenuButton));
            EXPECT_FALSE(shown(screen, EndScreen::kMissionButton));
            EXPECT_TRUE(shown(screen, EndScreen::kKeepButton));
            for (std::int32_t i = 0; i < cells; ++i) EXPECT_FALSE(shown(screen, cell(i))) << i;
            EXPECT_FALSE(shown(screen, EndScreen::kLeftArrow));
            EXPECT_TRUE(added(screen).empty()) << "no ranks and no hint";
            // There are three rows to step through, yet a preview stays on the local player's.
            screen.step(1);
            EXPECT_EQ(screen.selected, 0u);
            // This holds for a lost game too: in a preview, Escape leads back into the game.
            EXPECT_EQ(screen.back(), Choice::keep_playing);
            EXPECT_EQ(click(screen, EndScreen::kKeepButton), Choice::keep_playing);
            EXPECT_EQ(click(screen, EndScreen::kMenuButton), std::nullopt) << "hidden";
        }
    }
}

TEST(EndScreen, TheButtonsAndEscapeAnswer) {
    // Without a choice from back the screen stays, and the player has to use a button. A game
    // still open behaves like a lost one here, since this is not a preview.
    const struct {
        tavro::sim::GameOutcome outcome;
        std::optional<Choice> back;
        bool hint;
    } cases[] = {
        {tavro::sim::kGameWon, Choice::keep_playing, true},
        {tavro::sim::kGameLost, std::nullopt, false},
        {tavro::sim::kGameOpen, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.outcome});
        EndScreen screen = screen_of();
        screen.open(summary_of({{0, 1}, {1, 2}}, c.outcome), false);
        EXPECT_EQ(screen.back(), c.back);
        EXPECT_EQ(click(screen, EndScreen::kMenuButton), Choice::main_menu);
        EXPECT_EQ(click(screen, EndScreen::kMissionButton), Choice::mission);
        EXPECT_EQ(click(screen, EndScreen::kKeepButton), std::nullopt) << "hidden at the game's end";
        bool hint = false;
        for (const tu::DrawItem& item : texts(screen)) {
            if (item.text != "Esc: keep playing") continue;
            hint = true;
            // At scale 1 the place in pixels equals the one in the layout.
            EXPECT_EQ(item.x, 440);
            EXPECT_EQ(item.y, kHintBottom);
        }
        EXPECT_EQ(hint, c.hint);
    }
}

TEST(EndScreen, TheHintStandsBetweenTheScoreAndTheButtons) {
    // Half of 520 + 640 is 580, and 8 more give 588. If either gadget is missing there is nothing
    // to stand between, and the hint goes to 680.
    EXPECT_EQ(screen_of().hint_bottom(), kHintBottom);
    EXPECT_EQ(screen_of({.score = false}).hint_bottom(), 680);
    EXPECT_EQ(screen_of({.menu_button = false}).hint_bottom(), 680);
    // A score below the buttons leaves the hint at its own place.
    ta::GadgetLayout low = end_layout();
    for (ta::Gadget& g : low.gadgets) {
        // The score now ends at 630 + 20 = 650, below the button's top at 640, so no gap is left
        // between them.
        if (g.id == EndScreen::kScore) g.position[1] = 630;
    }
    EXPECT_EQ(EndScreen(low, nullptr).hint_bottom(), 680);
}

}  // namespace end_screen_cases
