/*
 * Checks the information page of the HUD: how its gadget layout is rearranged, which texts and
 * figures it shows, and what clicks and hovering give. A made-up layout passes through
 * info_layout, which moves rows and adds the statistics button, and InfoPanel is built from the
 * same layout. refresh and set_points then bring in the changing values, while mouse answers with
 * a list to open or raises a request flag on the panel. Click positions in the tests are those
 * after the rearrangement.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/hud/info_panel.h"
#include "render/banner.h"
#include "sim/towns/upkeep.h"
#include "tests/app/hud/hud_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace ta = tavro::assets;
using tavro::app::InfoPanel;
using tavro::app::Selection;
using tavro_test::hud::hud_gadget;
using tavro_test::hud::state_of;

// Builds the page as it would be read from a file. The graphics 210 and 18 are distinct so that
// the tests can tell the banner's sprite from the trend's. With points_row false only the label
// 57026 is left out, which is the gadget the rearrangement depends on.
ta::GadgetLayout info_gadgets(bool points_row) {
    ta::GadgetLayout layout;
    layout.gadgets.push_back(hud_gadget(57002, 6, 8, 8, 240, 16));
    ta::Gadget banner = hud_gadget(57004, 2, 132, 28, 24, 24);
    banner.graphic = 210;
    layout.gadgets.push_back(hud_gadget(57003, 2, 104, 28, 24, 24));
    layout.gadgets.push_back(banner);
    // The rows' y follows from the id, 57005 lying at 105 and 57024 at 124. They overlap, which
    // does no harm as no test clicks them.
    for (std::int32_t id = 57005; id <= 57024; ++id)
        layout.gadgets.push_back(hud_gadget(id, 5, 12, id - 56900, 80, 16));
    ta::Gadget trend = hud_gadget(57025, 2, 124, 200, 28, 28);
    trend.graphic = 18;
    layout.gadgets.push_back(trend);
    if (points_row) {
        ta::Gadget label = hud_gadget(57026, 5, 12, 300, 140, 16);
        label.colour = {3, 3};
        label.no_select = true;
        label.position_offset = {2, 5};
        layout.gadgets.push_back(label);
    }
    layout.gadgets.push_back(hud_gadget(57027, 7, 140, 300, 60, 16));
    layout.gadgets.push_back(hud_gadget(57028, 2, 208, 290, 18, 18));
    for (std::int32_t k = 0; k < 3; ++k)
        layout.gadgets.push_back(hud_gadget(57031 + k, 2, 40 + 60 * k, 400, 18, 18));
    return layout;
}

// Line i reads "G" and i, so an expected text names the index it was taken from.
ta::TextTable texts_with(std::size_t game_lines) {
    ta::TextTable texts;
    for (std::size_t i = 0; i < game_lines; ++i) texts.sections["GAME"].push_back("G" + std::to_string(i));
    return texts;
}

TEST(InfoPanel, TheLayoutMakesRoomForTheGoodsBalance) {
    const ta::GadgetLayout given = info_gadgets(true);
    ta::GadgetLayout expected = given;
    // The balance row and its trend rise by 5 and the points row by 10, which frees the space for
    // the button below.
    for (ta::Gadget& g : expected.gadgets) {
        if (g.id >= 57023 && g.id <= 57025) g.position[1] -= 5;
        if (g.id >= 57026 && g.id <= 57028) g.position[1] -= 10;
    }
    // The new button is a copy of the points' label with these fields replaced, and it is appended
    // last. Fields not named here must come over unchanged, since whole gadgets are compared.
    ta::Gadget button = *given.find(57026);
    button.id = 57040;
    button.kind = 5;
    button.colour = {6, 3};
    button.no_select = false;
    button.position_offset = {2, -2};
    button.position = {12, 327};
    button.size = {190, 24};
    expected.gadgets.push_back(button);
    EXPECT_EQ(tavro::app::info_layout(given).gadgets, expected.gadgets);
    // Without the points' label the layout stays as it is.
    EXPECT_EQ(tavro::app::info_layout(info_gadgets(false)).gadgets, info_gadgets(false).gadgets);
    // The moves saturate.
    ta::GadgetLayout extreme = info_gadgets(true);
    // Starting 3 above the smallest value, a move up by 10 would wrap around; it has to stop at
    // the minimum. The button's 16-bit offset, lowered from the label's, stops at its own minimum
    // in the same way.
    for (ta::Gadget& g : extreme.gadgets) {
        g.position[1] = std::numeric_limits<std::int32_t>::min() + 3;
        g.position_offset[1] = std::numeric_limits<std::int16_t>::min();
    }
    const ta::GadgetLayout moved = tavro::app::info_layout(extreme);
    EXPECT_EQ(moved.find(57026)->position[1], std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(moved.find(57040)->position_offset[1], std::numeric_limits<std::int16_t>::min());
}

TEST(InfoPanel, TitleAndLabelsComeFromGame) {
    // 83 lines end with G82, the very line the points' label needs. With 81 lines that index is
    // out of range and the label stays empty.
    const ta::TextTable texts = texts_with(83);
    const InfoPanel with(info_gadgets(true), &texts);
    EXPECT_EQ(state_of(with.panel, 57002)->text, "G38");
    const std::pair<std::int32_t, std::string> labels[] = {{57005, "G15"}, {57008, "G19"}, {57011, "G18"},
                                                           {57014, "G72"}, {57017, "G64"}, {57020, "G65"},
                                                           {57023, "G80"}, {57026, "G82"}};
    for (const auto& [id, line] : labels) EXPECT_EQ(state_of(with.panel, id)->text, line) << id;
    const ta::TextTable short_texts = texts_with(81);
    EXPECT_EQ(state_of(InfoPanel(info_gadgets(true), &short_texts).panel, 57026)->text, "");
    // Without a text table the labels are empty, but the sprites still come from the layout's
    // graphics.
    const InfoPanel without(info_gadgets(true), nullptr);
    for (std::int32_t id : {57002, 57005, 57014, 57026})
        EXPECT_EQ(state_of(without.panel, id)->text, "") << id;
    EXPECT_EQ(without.banner_sprite, 210);
    EXPECT_EQ(without.trend_sprite, 18);
}

TEST(InfoPanel, RefreshShowsFiguresTrendAndBanner) {
    InfoPanel info(info_gadgets(true), nullptr);
    tavro::sim::PlayerFigures figures{120, 40, 15, 5, 3, 2, 21};
    const tavro::render::Banner banner{"halvoria:red", {216, 51, 8, 255}, {}, 0, true, 0, 0};
    info.refresh(figures, &banner);
    const std::pair<std::int32_t, std::string> shown[] = {{57006, "120"}, {57009, "40"}, {57012, "15"},
                                                          {57015, "5"},   {57018, "3"},  {57021, "2"},
                                                          {57024, "21"}};
    for (const auto& [id, text] : shown) EXPECT_EQ(state_of(info.panel, id)->text, text) << id;
    EXPECT_EQ(state_of(info.panel, 57040)->text, tavro::ui::tr("stats.open"));
    EXPECT_FALSE(state_of(info.panel, 57004)->hidden);
    EXPECT_FALSE(state_of(info.panel, 57003)->hidden);
    // Without a banner both gadgets, 57003 and 57004, must go; the first refresh showed them both.
    info.refresh(figures, nullptr);
    EXPECT_TRUE(state_of(info.panel, 57004)->hidden);
    EXPECT_TRUE(state_of(info.panel, 57003)->hidden);
    const struct {
        std::int64_t balance;
        std::int32_t sprite;
    } trends[] = {{-1, 19}, {0, 18}, {1, 18}};
    // Only a negative balance switches to the sprite after the layout's one, 18 + 1 = 19. A
    // balance of 0 counts as good.
    for (const auto& t : trends) {
        figures.balance = t.balance;
        info.refresh(figures, nullptr);
        ASSERT_TRUE(state_of(info.panel, 57025)->graphic.has_value());
        EXPECT_EQ((*state_of(info.panel, 57025)->graphic)[0], t.sprite) << t.balance;
    }
}

TEST(InfoPanel, ClicksOpenListsAndSetRequests) {
    InfoPanel info(info_gadgets(true), nullptr);
    // The answer is the release's; the press before it is needed for the release to count as a
    // click.
    const auto click = [&info](std::int32_t x, std::int32_t y) {
        (void)info.mouse(x, y, true);
        return info.mouse(x, y, false);
    };
    EXPECT_EQ(click(42, 402), Selection::Kind::diplomacy);
    EXPECT_EQ(click(102, 402), Selection::Kind::ship_list);
    EXPECT_EQ(click(162, 402), Selection::Kind::city_list);
    // The rating button starts at y 290 in the given layout and at 280 after the move up, so y 282
    // hits only in the rearranged page. It opens no list and leaves a flag instead.
    EXPECT_EQ(click(210, 282), std::nullopt);
    EXPECT_TRUE(info.rating_requested);
    EXPECT_EQ(click(20, 330), std::nullopt);
    EXPECT_TRUE(info.stats_requested);
    EXPECT_TRUE(info.panel.selected(57040)) << "selected while hovered";
    (void)info.mouse(5, 5, false);
    EXPECT_FALSE(info.panel.selected(57040));
    // While the rating is not allowed its button is disabled.
    info.rating_requested = false;
    info.set_points(1234, false);
    EXPECT_EQ(state_of(info.panel, 57027)->text, "1234");
    EXPECT_TRUE(state_of(info.panel, 57028)->disabled);
    EXPECT_FALSE(info.rating_allowed);
    (void)click(210, 282);
    EXPECT_FALSE(info.rating_requested);
}

TEST(InfoPanel, HelpByHoveredGadget) {
    InfoPanel info(info_gadgets(true), nullptr);
    std::vector<std::string> lines;
    // 218 lines make L217 the last, which is the highest line these cases ask for.
    for (int i = 0; i < 218; ++i) lines.push_back("L" + std::to_string(i));
    const struct {
        std::int32_t x;
        std::int32_t y;
        bool allowed;
        std::optional<std::string> help;
    } cases[] = {
        {210, 282, true, "L217"},     {210, 282, false, tavro::ui::tr("info.rating_alone")},
        {42, 402, true, "L216"},      {102, 402, true, "L214"},
        {162, 402, true, "L215"},     {20, 330, true, tavro::ui::tr("stats.open_help")},
        {250, 5, true, std::nullopt},
    };
    // The texts depend on the hovered gadget and, for the rating button, on whether rating is
    // allowed; a forbidden rating explains itself with a catalogue text. The position 250,5 lies
    // outside every gadget and gives no help.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        info.set_points(0, c.allowed);
        (void)info.mouse(c.x, c.y, false);
        EXPECT_EQ(info.help(lines), c.help);
    }
    (void)info.mouse(42, 402, false);
    EXPECT_EQ(info.help({}), std::nullopt) << "a line beyond the texts";
}

}  // namespace
