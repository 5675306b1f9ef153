/*
 * Tests the settings menu as a form: what it lays out for a scope, mode and page, and how mouse
 * input changes the setup behind it. The fixture opens a menu, lays it out and lets tests look up
 * widgets by id, kind or text, click them, and read the menu's setup, page and result. Layout is a
 * separate step, so a test that changes the menu's fields directly lays it out again before
 * reading widgets. Clock and random numbers are replaced by the fixture's own, which makes
 * tooltips and drawn seeds repeatable.
 */
#include "app/menus/game_settings_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/startup/setup_texts.h"
#include "tests/ui/form_style.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using ui::MouseButton;
using Widget = ui::Form::Widget;
using WidgetKind = Widget::Kind;
using Tone = ui::Form::Tone;
using Menu = GameSettingsMenu;
using Clock = std::chrono::steady_clock;
using Tip = GameSettingsMenu::Tip;

// Without a font the menu measures text as 9 units a byte, so positions can be worked out by hand.
constexpr ui::Fonts kNoFonts{};

// An item's widget id is its place in SetupItem counted from kFirstItem, which lets the tests find
// the control of an item directly.
std::int32_t item_id(SetupItem item) {
    return Menu::kFirstItem + static_cast<std::int32_t>(item);
}

// A menu opened on a setup, drawn at scale 1 without fonts, its seeds drawn
// from a counter and its clock in the test's hand.
struct SettingsPage {
    Menu menu{tavro_test::ui::numbered_style()};
    Clock::time_point now{};
    std::uint32_t draws = 0;

    // Without a setup the scope's defaults are used. Clock and random numbers are set before
    // open(), and the closing layout() lets a test look for widgets at once. The two lambdas hold
    // this, so a page must not be copied or moved.
    explicit SettingsPage(SetupScope scope = SetupScope::endless, Menu::Mode mode = Menu::Mode::start,
                          std::optional<EndlessSetup> setup = std::nullopt) {
        menu.clock = [this] { return now; };
        menu.random_draw = [this] { return ++draws; };
        menu.open(setup ? *setup : EndlessSetup::defaults(scope), scope, mode);
        menu.layout();
    }

    // The result points into the form's widget list. Look a widget up again after a new layout
    // rather than keeping the pointer.
    const Widget* find(std::int32_t id) const {
        for (const Widget& w : menu.form.widgets) {
            if (w.id == id) return &w;
        }
        return nullptr;
    }
    const Widget* text(WidgetKind kind, const std::string& text) const {
        for (const Widget& w : menu.form.widgets) {
            if (w.kind == kind && w.text == text) return &w;
        }
        return nullptr;
    }
    std::size_t count(WidgetKind kind) const {
        std::size_t n = 0;
        for (const Widget& w : menu.form.widgets) n += w.kind == kind ? 1 : 0;
        return n;
    }
    // A page's hint and the message that replaces it are both laid out as a paragraph; this takes
    // the last one in the list.
    const Widget& paragraph() const {
        const Widget* found = nullptr;
        for (const Widget& w : menu.form.widgets) {
            if (w.kind == WidgetKind::paragraph) found = &w;
        }
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // The label that stands left of a control, on its row.
    const Widget* label_of(std::int32_t id) const {
        // Labels have no id to ask for, so the label is found by position: same y, and its right
        // edge 4 units before the control. With a label width of 262 that is 52 + 262 + 4 = 318,
        // the x of the control.
        const Widget* control = find(id);
        if (control == nullptr) return nullptr;
        for (const Widget& w : menu.form.widgets) {
            if (w.kind == WidgetKind::label && w.rect.y == control->rect.y &&
                w.rect.x + w.rect.w + 4 == control->rect.x)
                return &w;
        }
        return nullptr;
    }

    // A press and a release on the middle of the widget; -1 when it is not laid out.
    int click(std::int32_t id, MouseButton button = MouseButton::left) {
        // Laying out first lets a test set a page or a value and click without a layout of its
        // own. The result is that of the release, since a press alone decides nothing.
        menu.layout();
        const Widget* w = find(id);
        if (w == nullptr) return -1;
        const std::int32_t x = w->rect.x + w->rect.w / 2;
        const std::int32_t y = w->rect.y + w->rect.h / 2;
        menu.mouse(x, y, true, button);
        return menu.mouse(x, y, false, button);
    }
    // For places where no widget may be, or a disabled one. It does not lay out, so it meets the
    // form as it stands.
    int click_at(std::int32_t x, std::int32_t y) {
        menu.mouse(x, y, true, MouseButton::left);
        return menu.mouse(x, y, false, MouseButton::left);
    }
};

// An own world of own shapes, where every item of the island page is open.
EndlessSetup own_shapes_setup() {
    EndlessSetup setup = EndlessSetup::defaults(SetupScope::endless);
    setup.own_world = 1;
    setup.world.island_shapes = sim::IslandShapes::own;
    return setup;
}

TEST(SliderChoice, RoundsToTheNearestChoiceWithinTheItemsChoices) {
    // The expected choices below hold only for these numbers of choices, hence the fatal checks
    // first.
    ASSERT_EQ(setup_choices(SetupItem::cities_per_island), 5u);
    ASSERT_EQ(setup_choices(SetupItem::ships), 4u);
    ASSERT_EQ(setup_choices(SetupItem::ore_mountains), 13u);
    // The position is limited to 0 to 1, multiplied by the last choice's index and rounded, halves
    // upwards. With five choices 0.624 * 4 = 2.496 gives 2 and 0.625 * 4 = 2.5 gives 3; 1.7 counts
    // as 1 and gives 4. The item none gives 0 wherever the slider stands.
    const struct {
        SetupItem item;
        double position;
        std::size_t choice;
    } cases[] = {
        {SetupItem::cities_per_island, 0.5, 2},
        {SetupItem::cities_per_island, 1.7, 4},
        {SetupItem::cities_per_island, -0.2, 0},
        {SetupItem::cities_per_island, 0.624, 2},
        {SetupItem::cities_per_island, 0.625, 3},
        {SetupItem::ships, 0.5, 2},
        {SetupItem::ore_mountains, 1.0, 12},
        {SetupItem::ore_mountains, 0.5, 6},
        {SetupItem::none, 0.7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.item)) + " at " + std::to_string(c.position));
        EXPECT_EQ(slider_choice(c.item, c.position), c.choice);
    }
}

// Which groups and page rows the main page shows in each scope, and what the
// mode leaves of its controls.
TEST(GameSettingsLayout, MainPageFollowsTheScope) {
    // The savegame row asks for mode start but is opened in mode view, so it is the case that
    // reaches the view branch below. It has neither presets nor a start button.
    const struct {
        SetupScope scope;
        Menu::Mode mode;
        const char* title;
        bool world_group;
        bool victory_row;
        bool island_row;
        bool presets;
    } cases[] = {
        {SetupScope::endless, Menu::Mode::start, "setup.title", true, true, true, true},
        {SetupScope::multiplayer, Menu::Mode::apply, "setup.title.multiplayer", true, true, true, true},
        {SetupScope::scenario, Menu::Mode::start, "setup.title.scenario", false, false, false, true},
        {SetupScope::savegame, Menu::Mode::start, "setup.title.savegame", false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kSetupScopes[static_cast<std::size_t>(c.scope)]));
        const SettingsPage f(c.scope, c.mode);
        EXPECT_NE(f.text(WidgetKind::label, ui::tr(c.title)), nullptr);
        EXPECT_EQ(f.text(WidgetKind::label, ui::tr("setup.group.world")) != nullptr, c.world_group);
        EXPECT_NE(f.text(WidgetKind::label, ui::tr("setup.group.economy")), nullptr);
        EXPECT_NE(f.text(WidgetKind::label, ui::tr("setup.group.limits")), nullptr);
        EXPECT_NE(f.text(WidgetKind::label, ui::tr("setup.group.nature")), nullptr);
        EXPECT_NE(f.text(WidgetKind::label, ui::tr("setup.group.opponents")), nullptr);
        EXPECT_EQ(f.find(Menu::kVictoryRow) != nullptr, c.victory_row);
        EXPECT_EQ(f.find(Menu::kIslandRow) != nullptr, c.island_row);
        EXPECT_NE(f.find(Menu::kBugsRow), nullptr);
        EXPECT_NE(f.find(Menu::kBalanceRow), nullptr);
        EXPECT_NE(f.find(Menu::kDisastersRow), nullptr);
        EXPECT_NE(f.find(Menu::kBack), nullptr);
        EXPECT_EQ(f.find(Menu::kOriginal) != nullptr, c.presets);
        EXPECT_EQ(f.find(Menu::kDefaults) != nullptr, c.presets);
        EXPECT_EQ(f.find(Menu::kStart) != nullptr, c.presets);
        // Rows of items: value switches, or entries with their values when
        // nothing can be changed.
        std::size_t offered = 0;
        for (const auto& group : {std::pair{0, 10}, std::pair{19, 34}}) {
            // Items 11 to 18 are left out of the count because the main page does not show them.
            // The sum must equal the number of entries in mode view, so an item moved between
            // pages or added to the enumeration needs these ranges adjusted.
            for (int n = group.first; n <= group.second; ++n) {
                offered += setup_item_offered(c.scope, static_cast<SetupItem>(n)) ? 1 : 0;
            }
        }
        // In mode view a row is a single entry with its value as detail and has no id, so it can
        // be found by its text alone. In the other modes the same row is a label and a control
        // with an id.
        if (f.menu.mode == Menu::Mode::view) {
            EXPECT_EQ(f.count(WidgetKind::entry), offered);
            const Widget* refund = f.text(WidgetKind::entry, setup_label(SetupItem::refund));
            ASSERT_NE(refund, nullptr);
            EXPECT_EQ(refund->detail, setup_value(f.menu.setup, SetupItem::refund));
            EXPECT_EQ(f.find(item_id(SetupItem::refund)), nullptr);
        } else {
            EXPECT_EQ(f.count(WidgetKind::entry), 0u);
            EXPECT_NE(f.find(item_id(SetupItem::refund)), nullptr);
        }
    }
    // A saved game's settings are fixed, so open() falls back to mode view even when asked for
    // apply.
    EXPECT_EQ(SettingsPage(SetupScope::savegame, Menu::Mode::apply).menu.mode, Menu::Mode::view);
}

// The endless main page's columns: each group a panel in its column, the
// page rows after the groups' items, the victory and bugs rows below.
TEST(GameSettingsLayout, GroupsStackInTheirColumns) {
    const SettingsPage f;
    // Without a font "Computer players as in Halvoria" is 279 units wide.
    const std::int32_t label = 262;
    const Widget* refund = f.find(item_id(SetupItem::refund));
    ASSERT_NE(refund, nullptr);
    // The label column is 262 wide, so the control starts at 40 + 262 + 16 = 318 and is 432 - 262
    // = 170 wide. The panel starts at y 76 and its first row 40 below that.
    EXPECT_EQ(refund->rect, (ui::Rect{40 + label + 16, 76 + 40, 432 - label, 22}));
    // Economy: six items and the balance row.
    const Widget* balance = f.find(Menu::kBalanceRow);
    ASSERT_NE(balance, nullptr);
    // Rows are 28 apart, and the balance row is the seventh: 116 + 168 = 284.
    EXPECT_EQ(balance->rect.y, 116 + 28 * 6);
    const Widget* ships = f.find(item_id(SetupItem::ships));
    ASSERT_NE(ships, nullptr);
    // A panel is 40 for its title, 28 for each row and 4 at the foot. Economy with seven rows is
    // 40 + 196 + 4 = 240 high; after a gap of 6 the next panel starts at 322 and its first row is
    // at 362.
    EXPECT_EQ(ships->rect.y, 76 + 240 + 6 + 40);
    // Nature: fertile fields and the disasters row, then the victory and bugs rows.
    EXPECT_EQ(f.find(item_id(SetupItem::fertile_fields))->rect.y, 322 + 162 + 40);
    EXPECT_EQ(f.find(Menu::kDisastersRow)->rect.y, 524 + 28);
    // The nature panel starts at 484 and has two rows, 40 + 56 + 4 = 100, so the next one begins
    // at 484 + 100 + 6 = 590. It has no title, so its first row is just 4 below its top.
    EXPECT_EQ(f.find(Menu::kVictoryRow)->rect.y, 590 + 4);
    EXPECT_EQ(f.find(Menu::kBugsRow)->rect.y, 590 + 4 + 28);
    // World on the right with the island row after its ten items.
    const Widget* map = f.find(item_id(SetupItem::map));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->rect.x, 520 + label + 16);
    EXPECT_EQ(map->rect.y, 116);
    EXPECT_EQ(f.find(Menu::kIslandRow)->rect.y, 116 + 28 * 10);
    // The world panel has eleven rows with the island row, 40 + 308 + 4 = 352, which puts the
    // opponents' first row at 474.
    EXPECT_EQ(f.find(item_id(SetupItem::computers))->rect.y, 76 + 352 + 6 + 40);
    // The hint fills what the columns leave above the buttons.
    EXPECT_EQ(f.paragraph().rect, (ui::Rect{40, 660, 944, 26}));
    // The buttons share the row at y 690, 4 below the hint's lower edge at 660 + 26 = 686. The
    // right edge of the start button, 804 + 180 = 984, is also that of the hint.
    EXPECT_EQ(f.find(Menu::kBack)->rect, (ui::Rect{40, 690, 180, 44}));
    EXPECT_EQ(f.find(Menu::kStart)->rect, (ui::Rect{804, 690, 180, 44}));
    EXPECT_TRUE(f.find(Menu::kStart)->on);
    EXPECT_EQ(f.find(Menu::kStart)->text, ui::tr("setup.start"));
    EXPECT_EQ(SettingsPage(SetupScope::endless, Menu::Mode::apply).find(Menu::kStart)->text,
              ui::tr("setup.apply"));
}

// The width left for labels: the widest label of the page, measured with the
// font or as 9 units a byte.
TEST(GameSettingsLayout, LabelWidthFollowsTheWidestLabel) {
    // Only "B" has an advance: of the balance page's labels only "Bread
    // chain" has it, once.
    const auto font_with = [](std::uint32_t advance, double scale) {
        // Glyphs are stored from the space character on, hence the 32 taken off. Apart from 'B'
        // they keep the advance they were created with.
        ui::Font font;
        font.glyphs.resize(ui::Font::kMaxGlyphs);
        font.glyphs['B' - 32].advance = advance;
        font.scale = scale;
        return font;
    };
    // The column is the widest label plus 16, held between 150 and 262. An advance of 134 gives
    // exactly 150 and 135 gives 151; 246 gives 262 and 247 stays there. A font scale of 2 halves
    // the measure: 271 / 2 rounded up is 136, plus 16 makes 152.
    const struct {
        std::optional<std::uint32_t> advance;
        double scale;
        std::int32_t width;
    } cases[] = {
        {100, 1.0, 150},
        {133, 1.0, 150},
        {134, 1.0, 150},
        {135, 1.0, 151},
        {200, 1.0, 216},
        {246, 1.0, 262},
        {247, 1.0, 262},
        {400, 1.0, 262},
        {271, 2.0, 152},
        // Without a font "Holds of the large ships" is 24 bytes: 216 units.
        {std::nullopt, 1.0, 232},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.advance ? std::to_string(*c.advance) : std::string("no font"));
        SettingsPage f;
        f.menu.page = Menu::kBalancePage;
        const ui::Font font = font_with(c.advance.value_or(0), c.scale);
        const ui::Fonts fonts = c.advance ? ui::Fonts{&font, nullptr, nullptr, nullptr} : kNoFonts;
        // The fonts arrive with draw(), so the width is tested through it and not through layout()
        // alone.
        f.menu.draw(fonts);
        const Widget* bread = f.find(item_id(SetupItem::bread));
        ASSERT_NE(bread, nullptr);
        // The control gives up what the label takes: 40 + width + 16 plus 432 - width is 488 for
        // any width, so the right edge of the column stays in place.
        EXPECT_EQ(bread->rect, (ui::Rect{40 + c.width + 16, 116, 432 - c.width, 22}));
        EXPECT_EQ(f.label_of(item_id(SetupItem::bread))->rect, (ui::Rect{52, 116, c.width, 24}));
    }
}

TEST(GameSettingsLayout, RowTonesShowWhatMatters) {
    // Starts from a setup where nothing special is chosen: the original world, no victory
    // condition and no bug. The rows that depend on these are then muted, while the map choice and
    // the balance row are not.
    EndlessSetup setup = EndlessSetup::defaults(SetupScope::endless);
    setup.own_world = 0;
    setup.rules.victory = sim::VictoryConditions{};
    setup.rules.bugs = sim::OriginalBugs{};
    SettingsPage f(SetupScope::endless, Menu::Mode::start, setup);
    EXPECT_EQ(f.label_of(item_id(SetupItem::map))->tone, Tone::normal);
    EXPECT_EQ(f.label_of(item_id(SetupItem::size))->tone, Tone::muted);
    EXPECT_EQ(f.label_of(Menu::kIslandRow)->tone, Tone::muted);
    EXPECT_EQ(f.label_of(Menu::kVictoryRow)->tone, Tone::muted);
    EXPECT_EQ(f.label_of(Menu::kBugsRow)->tone, Tone::muted);
    EXPECT_EQ(f.label_of(Menu::kBalanceRow)->tone, Tone::normal);
    // The tone goes together with the control's state: an item that has no effect in the original
    // world is disabled as well as muted.
    EXPECT_FALSE(f.find(item_id(SetupItem::size))->enabled);
    EXPECT_EQ(f.find(Menu::kIslandRow)->text, ui::tr("setup.island_page.open", {islands_summary(setup)}));

    // One change for each muted row. The fields are set behind the menu's back, so tones and
    // enabled states follow only with the next layout().
    f.menu.setup.own_world = 1;
    f.menu.setup.rules.victory.inhabitants = 1000;
    f.menu.setup.rules.bugs.gallows = true;
    f.menu.layout();
    EXPECT_EQ(f.label_of(item_id(SetupItem::size))->tone, Tone::normal);
    EXPECT_TRUE(f.find(item_id(SetupItem::size))->enabled);
    EXPECT_EQ(f.label_of(Menu::kIslandRow)->tone, Tone::normal);
    EXPECT_EQ(f.label_of(Menu::kVictoryRow)->tone, Tone::normal);
    EXPECT_EQ(f.label_of(Menu::kBugsRow)->tone, Tone::normal);
    // The computer players' switch alone is no bug of the bugs page.
    f.menu.setup.rules.bugs = sim::OriginalBugs{};
    f.menu.setup.rules.bugs.classic_ai = true;
    f.menu.layout();
    EXPECT_EQ(f.label_of(Menu::kBugsRow)->tone, Tone::muted);
}

TEST(GameSettingsLayout, HintsAndTitlesFollowPageAndMode) {
    // The title depends on the page alone, the hint also on the mode. The island page has a third
    // hint for the original world, which takes precedence over the view hint, as the case with
    // own_world 0 shows.
    const struct {
        std::uint8_t page;
        Menu::Mode mode;
        std::uint8_t own_world;
        const char* title;
        const char* hint;
    } cases[] = {
        {Menu::kMainPage, Menu::Mode::view, 1, "setup.title", "setup.hint"},
        {Menu::kVictoryPage, Menu::Mode::start, 1, "setup.title.victory", "setup.hint.victory"},
        {Menu::kVictoryPage, Menu::Mode::view, 1, "setup.title.victory", "setup.hint.victory.view"},
        {Menu::kBugsPage, Menu::Mode::apply, 1, "setup.title.bugs", "setup.hint.bugs"},
        {Menu::kIslandPage, Menu::Mode::start, 1, "setup.title.islands", "setup.hint.islands"},
        {Menu::kIslandPage, Menu::Mode::view, 1, "setup.title.islands", "setup.hint.islands.view"},
        {Menu::kIslandPage, Menu::Mode::view, 0, "setup.title.islands", "setup.hint.islands.original"},
        {Menu::kDisastersPage, Menu::Mode::view, 1, "setup.title.disasters", "setup.hint.disasters.view"},
        {Menu::kBalancePage, Menu::Mode::start, 1, "setup.title.balance", "setup.hint.balance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        EndlessSetup setup = EndlessSetup::defaults(SetupScope::endless);
        setup.own_world = c.own_world;
        SettingsPage f(SetupScope::endless, c.mode, setup);
        f.menu.page = c.page;
        f.menu.layout();
        EXPECT_NE(f.text(WidgetKind::label, ui::tr(c.title)), nullptr);
        EXPECT_EQ(f.paragraph().text, ui::tr(c.hint));
        EXPECT_EQ(f.paragraph().tone, Tone::muted);
    }
}

// A start that failed leaves its message in place of the hint until the
// player starts again or the menu is opened anew.
TEST(GameSettingsLayout, MessageReplacesTheHint) {
    SettingsPage f;
    // Set directly, as the menu does not produce the message itself here. The warning tone tells
    // it apart from the muted hint.
    f.menu.message = "The game could not be started: no world";
    f.menu.layout();
    EXPECT_EQ(f.paragraph().text, f.menu.message);
    EXPECT_EQ(f.paragraph().tone, Tone::warning);
    // Changing pages must not lose the message. Only the confirming click on the start button
    // clears it, and after that open(), which is checked with a second message.
    EXPECT_EQ(f.click(Menu::kVictoryRow), Menu::nothing);
    EXPECT_EQ(f.paragraph().text, f.menu.message);
    EXPECT_EQ(f.click(Menu::kBack), Menu::nothing);
    EXPECT_EQ(f.click(Menu::kStart), Menu::confirmed);
    EXPECT_TRUE(f.menu.message.empty());
    f.menu.message = "again";
    f.menu.open(f.menu.setup, SetupScope::endless, Menu::Mode::start);
    EXPECT_TRUE(f.menu.message.empty());
}

// Each preset button is pressed exactly when the setup is what it makes;
// pressing it makes it so.
TEST(GameSettingsPresets, PressedWhenTheSetupIsWhatTheyMake) {
    // The x column also pins the layout: a page with two presets has them at 260 and 520, a page
    // with a single one at 520. Where two exclude each other, other names the one that must stay
    // unpressed.
    const struct {
        std::uint8_t page;
        std::int32_t id;
        std::int32_t x;
        std::int32_t other;  // a preset that the click leaves unpressed, or 0
    } cases[] = {
        {Menu::kMainPage, Menu::kOriginal, 260, Menu::kDefaults},
        {Menu::kMainPage, Menu::kDefaults, 520, Menu::kOriginal},
        {Menu::kVictoryPage, Menu::kVictoryOff, 520, 0},
        {Menu::kBugsPage, Menu::kBugsOriginal, 260, Menu::kBugsFixed},
        {Menu::kBugsPage, Menu::kBugsFixed, 520, Menu::kBugsOriginal},
        {Menu::kDisastersPage, Menu::kDisastersOriginal, 520, 0},
        {Menu::kBalancePage, Menu::kBalanceOriginal, 260, Menu::kBalanceOn},
        {Menu::kBalancePage, Menu::kBalanceOn, 520, Menu::kBalanceOriginal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EndlessSetup setup = EndlessSetup::defaults(SetupScope::endless);
        // Away from every preset: a victory condition, a bug, a balance change
        // off and a disaster changed.
        setup.rules.victory.money = 100000;
        setup.rules.bugs.gallows = true;
        setup.rules.bread = false;
        setup.rules.fires = 1;
        setup.rules.moving = 1;
        SettingsPage f(SetupScope::endless, Menu::Mode::start, setup);
        f.menu.page = c.page;
        f.menu.layout();
        const Widget* button = f.find(c.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->rect, (ui::Rect{c.x, 690, 240, 44}));
        // The setup built above differs from what each preset makes, so the button starts
        // unpressed and the later check proves that the click did it.
        EXPECT_FALSE(button->on);
        EXPECT_EQ(f.click(c.id), Menu::nothing);
        // Whether a button is pressed is worked out during layout from the setup, so it has to be
        // laid out again after the click.
        f.menu.layout();
        EXPECT_TRUE(f.find(c.id)->on);
        if (c.other != 0) {
            EXPECT_FALSE(f.find(c.other)->on);
        }
        EXPECT_EQ(f.menu.page, c.page);
        // The victory conditions are not the main page's presets' to change.
        if (c.page == Menu::kMainPage) {
            EXPECT_EQ(f.menu.setup.rules.victory.money, 100000);
        }
    }
}

TEST(GameSettingsPresets, KeepTheDecidedChoices) {
    // Six players and a victory score are choices made outside the presets, and both differ from
    // what a preset would bring along.
    EndlessSetup setup = multiplayer_setup(EndlessSetup::defaults(SetupScope::multiplayer), 6);
    setup.rules.victory.score = 5000;
    SettingsPage f(SetupScope::multiplayer, Menu::Mode::apply, setup);
    // Pressed in spite of the six players and the score: the menu compares with the preset after
    // the decided choices have been put into it.
    EXPECT_TRUE(f.find(Menu::kDefaults)->on);
    EXPECT_EQ(f.click(Menu::kOriginal), Menu::nothing);
    EXPECT_EQ(f.menu.setup.world.players, 6);
    EXPECT_EQ(f.menu.setup.own_world, 1);
    EXPECT_EQ(f.menu.setup.rules.victory.score, 5000);
    // The button and keep_decided() must agree, or a preset just clicked would not show as
    // pressed.
    const EndlessSetup kept = f.menu.keep_decided(EndlessSetup::original(SetupScope::multiplayer));
    EXPECT_EQ(kept, f.menu.setup);
    // In a single-player game the preset's own number of players holds.
    SettingsPage single(SetupScope::endless, Menu::Mode::start, setup);
    EXPECT_EQ(single.menu.keep_decided(EndlessSetup::original(SetupScope::endless)).world.players,
              EndlessSetup::original(SetupScope::endless).world.players);
}

TEST(GameSettingsMouse, PageButtonsAndBack) {
    // Each page is left twice, once by the button and once by back(). On a sub-page both return to
    // the main page. On the main page back() answers false and the button answers left, and the
    // page stays as it is.
    const struct {
        std::int32_t id;
        std::uint8_t page;
    } cases[] = {{Menu::kVictoryRow, Menu::kVictoryPage},
                 {Menu::kBugsRow, Menu::kBugsPage},
                 {Menu::kIslandRow, Menu::kIslandPage},
                 {Menu::kDisastersRow, Menu::kDisastersPage},
                 {Menu::kBalanceRow, Menu::kBalancePage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SettingsPage f;
        EXPECT_EQ(f.click(c.id), Menu::nothing);
        EXPECT_EQ(f.menu.page, c.page);
        EXPECT_EQ(f.click(Menu::kBack), Menu::nothing);
        EXPECT_EQ(f.menu.page, Menu::kMainPage);
        EXPECT_EQ(f.click(c.id), Menu::nothing);
        EXPECT_TRUE(f.menu.back());
        EXPECT_EQ(f.menu.page, Menu::kMainPage);
        EXPECT_FALSE(f.menu.back());
        EXPECT_EQ(f.click(Menu::kBack), Menu::left);
        EXPECT_EQ(f.menu.page, Menu::kMainPage);
    }
}

TEST(GameSettingsMouse, SwitchesStepThroughTheirChoices) {
    SettingsPage f;
    // The starting choice is read, not assumed, so the test holds when the defaults change.
    const std::size_t first = setup_choice(f.menu.setup, SetupItem::ships);
    const std::size_t choices = setup_choices(SetupItem::ships);
    EXPECT_EQ(f.click(item_id(SetupItem::ships)), Menu::nothing);
    EXPECT_EQ(setup_choice(f.menu.setup, SetupItem::ships), (first + 1) % choices);
    EXPECT_EQ(f.click(item_id(SetupItem::ships), MouseButton::right), Menu::nothing);
    EXPECT_EQ(f.click(item_id(SetupItem::ships), MouseButton::right), Menu::nothing);
    // One step forward and two back make one step back in all, going round at the ends. With four
    // choices and a start at 0 the switch passes 1 and 0 and ends at (0 + 4 - 1) % 4 = 3; adding
    // choices first keeps the unsigned value from falling below zero.
    EXPECT_EQ(setup_choice(f.menu.setup, SetupItem::ships), (first + choices - 1) % choices);
    f.menu.layout();
    EXPECT_EQ(f.find(item_id(SetupItem::ships))->text, setup_value(f.menu.setup, SetupItem::ships));

    // An item that is not open cannot be clicked and does not change.
    f.menu.setup.own_world = 0;
    const EndlessSetup before = f.menu.setup;
    f.menu.layout();
    const Widget* size = f.find(item_id(SetupItem::size));
    ASSERT_NE(size, nullptr);
    EXPECT_FALSE(size->enabled);
    EXPECT_EQ(f.click_at(size->rect.x + 5, size->rect.y + 5), Menu::nothing);
    EXPECT_EQ(f.menu.setup, before);

    // The players of a multiplayer game are its seats'.
    SettingsPage host(SetupScope::multiplayer, Menu::Mode::apply);
    EXPECT_FALSE(host.find(item_id(SetupItem::players))->enabled);
}

TEST(GameSettingsMouse, BugAndVictoryButtonsSetTheirPages) {
    EndlessSetup setup = EndlessSetup::defaults(SetupScope::endless);
    setup.rules.victory.inhabitants = 5000;
    setup.rules.victory.minutes = 60;
    SettingsPage f(SetupScope::endless, Menu::Mode::start, setup);
    // No layout is needed after setting the page, because click() lays out first.
    f.menu.page = Menu::kVictoryPage;
    EXPECT_EQ(f.click(Menu::kVictoryOff), Menu::nothing);
    EXPECT_EQ(f.menu.setup.rules.victory, EndlessSetup::defaults(SetupScope::endless).rules.victory);
    f.menu.page = Menu::kBugsPage;
    EXPECT_EQ(f.click(Menu::kBugsOriginal), Menu::nothing);
    // An entry's field is a pointer to a member of OriginalBugs, so the loop covers whatever the
    // bugs page lists without naming the switches here.
    for (const BugEntry& entry : kBugEntries) EXPECT_TRUE(f.menu.setup.rules.bugs.*entry.field) << entry.name;
    EXPECT_EQ(f.click(Menu::kBugsFixed), Menu::nothing);
    EXPECT_EQ(f.menu.setup.rules.bugs, sim::OriginalBugs{});
    f.menu.page = Menu::kDisastersPage;
    f.menu.setup.rules.droughts = 3;
    EXPECT_EQ(f.click(Menu::kDisastersOriginal), Menu::nothing);
    // Applying the original disasters to rules that already have them changes nothing, so equality
    // shows that the button did its work. The droughts set above make sure there was something to
    // change.
    EXPECT_EQ(f.menu.setup.rules, original_disasters(f.menu.setup.rules));
}

// The island row gives a world without a seed one of its own, except in
// multiplayer, whose seed is the host's until rerolled.
TEST(GameSettingsMouse, IslandRowAndRerollDrawSeeds) {
    SettingsPage single;
    // A seed of 0 means that none has been chosen yet. The fixture's draws count up from 1, so the
    // seed drawn is known to differ from it.
    single.menu.setup.world_seed = 0;
    EXPECT_EQ(single.click(Menu::kIslandRow), Menu::nothing);
    EXPECT_EQ(single.menu.page, Menu::kIslandPage);
    EXPECT_NE(single.menu.setup.world_seed, 0u);
    // The second visit must find the same seed. Drawing at each visit would give the player
    // another world after merely leaving the page and coming back.
    const std::uint64_t drawn = single.menu.setup.world_seed;
    single.click(Menu::kBack);
    single.click(Menu::kIslandRow);
    EXPECT_EQ(single.menu.setup.world_seed, drawn);

    SettingsPage host(SetupScope::multiplayer, Menu::Mode::apply);
    host.menu.setup.world_seed = 0;
    EXPECT_EQ(host.click(Menu::kIslandRow), Menu::nothing);
    EXPECT_EQ(host.menu.page, Menu::kIslandPage);
    EXPECT_EQ(host.menu.setup.world_seed, 0u);
    // Unlike the island row, the reroll button draws in multiplayer too. The result stays below
    // 100000.
    EXPECT_EQ(host.click(Menu::kReroll), Menu::nothing);
    const std::uint64_t rerolled = host.menu.setup.world_seed;
    EXPECT_NE(rerolled, 0u);
    EXPECT_LT(rerolled, 100000u);
    // A client's menu that may not reroll keeps the host's seed.
    host.menu.may_reroll = false;
    host.menu.layout();
    ASSERT_NE(host.find(Menu::kReroll), nullptr);
    EXPECT_FALSE(host.find(Menu::kReroll)->enabled);
    const ui::Rect reroll = host.find(Menu::kReroll)->rect;
    // Clicked by position, since the button is still laid out but disabled; the seed must survive
    // the press.
    EXPECT_EQ(host.click_at(reroll.x + 5, reroll.y + 5), Menu::nothing);
    EXPECT_EQ(host.menu.setup.world_seed, rerolled);

    SettingsPage viewer(SetupScope::endless, Menu::Mode::view);
    // In mode view even a missing seed is left missing, as drawing one would change the setup that
    // is only being shown.
    viewer.menu.setup.world_seed = 0;
    EXPECT_EQ(viewer.click(Menu::kIslandRow), Menu::nothing);
    EXPECT_EQ(viewer.menu.page, Menu::kIslandPage);
    EXPECT_EQ(viewer.menu.setup.world_seed, 0u);
}

// In mode view the page can be read and left, but nothing on it changes.
TEST(GameSettingsMouse, ViewChangesNothing) {
    // With own shapes the items of the island page would be open, so it is the mode alone that
    // keeps them from changing.
    EndlessSetup setup = own_shapes_setup();
    setup.rules.victory.money = 100000;
    SettingsPage f(SetupScope::endless, Menu::Mode::view, setup);
    const EndlessSetup before = f.menu.setup;
    for (const std::uint8_t page : {Menu::kMainPage, Menu::kVictoryPage, Menu::kBugsPage, Menu::kIslandPage,
                                    Menu::kDisastersPage, Menu::kBalancePage}) {
        SCOPED_TRACE(int(page));
        f.menu.page = page;
        f.menu.layout();
        EXPECT_EQ(f.count(WidgetKind::slider), 0u);
        // The middles of the places where the presets and the start button stand in the other
        // modes: 260 + 120, 520 + 120 and 804 + 90, at y 690 + 22. A click there must find nothing
        // to press.
        for (const std::int32_t x : {260 + 120, 520 + 120, 804 + 90}) {
            EXPECT_EQ(f.click_at(x, 712), Menu::nothing);
            EXPECT_EQ(f.menu.page, page);
        }
        // Loops over a copy of the widgets, because a click may change the form's own list while
        // the loop is still reading it.
        for (const Widget& w : std::vector<Widget>(f.menu.form.widgets)) {
            if (w.kind == WidgetKind::entry) f.click_at(w.rect.x + w.rect.w - 4, w.rect.y + 4);
        }
        EXPECT_EQ(f.menu.setup, before);
        EXPECT_EQ(f.menu.setup.world_seed, before.world_seed);
    }
    f.menu.page = Menu::kMainPage;
    // The rows that lead to other pages still work, otherwise a viewer could not read them.
    EXPECT_EQ(f.click(Menu::kVictoryRow), Menu::nothing);
    EXPECT_EQ(f.menu.page, Menu::kVictoryPage);
}

// A slider shows the value under the pointer while it is dragged and takes
// it when it is let go.
TEST(GameSettingsMouse, SlidersFollowTheDrag) {
    SettingsPage f(SetupScope::endless, Menu::Mode::start, own_shapes_setup());
    f.menu.page = Menu::kIslandPage;
    f.menu.layout();
    const std::int32_t id = item_id(SetupItem::lakes);
    const Widget* slider = f.find(id);
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(slider->kind, WidgetKind::slider);
    EXPECT_TRUE(slider->enabled);
    // Copied, because the layouts during the drag renew the widgets while the track stays where it
    // is.
    const ui::Rect track = slider->rect;
    const std::size_t choices = setup_choices(SetupItem::lakes);
    // The slider's value is the choice as a share of the last index, the reverse of
    // slider_choice(): choice 3 of 5 stands at 3 / 4 = 0.75.
    EXPECT_DOUBLE_EQ(slider->value, static_cast<double>(setup_choice(f.menu.setup, SetupItem::lakes)) /
                                        static_cast<double>(choices - 1));
    // Finds the label right of the track by its exact place, x 520 + 368 = 888 on the track's row.
    // It is searched anew at each call, so it follows the latest layout. The cast gives both
    // returns the same type, which a lambda without a stated one needs.
    const auto value_label = [&] {
        for (const Widget& w : f.menu.form.widgets) {
            if (w.kind == WidgetKind::label && w.rect == ui::Rect{520 + 368, track.y, 80, 22}) return &w;
        }
        return static_cast<const Widget*>(nullptr);
    };
    ASSERT_NE(value_label(), nullptr);
    EXPECT_EQ(value_label()->align, ui::Align::right);
    const EndlessSetup before = f.menu.setup;
    // Press at the track's left end, drag to its right end.
    const std::int32_t y = track.y + 5;
    // The knob's travel leaves 7 units free at either end of the track, so track.x + 7 is the
    // first choice and track.x + track.w - 7 the last.
    f.menu.mouse(track.x + 7, y, true, MouseButton::left);
    // A second call with the button still down counts as a drag, not as another press.
    f.menu.mouse(track.x + track.w - 7, y, true, MouseButton::left);
    f.menu.layout();
    EXPECT_EQ(value_label()->text, setup_value(SetupItem::lakes, choices - 1));
    // During the drag only the label follows; the setup takes the value at the release. A preview
    // made from the setup is therefore not disturbed by the positions in between.
    EXPECT_EQ(f.menu.setup, before);
    // Back to a quarter of the way, let go there.
    const std::int32_t quarter = track.x + 7 + (track.w - 14) / 4;
    f.menu.mouse(quarter, y, true, MouseButton::left);
    f.menu.layout();
    // Taken from the form's own value, so the test does not depend on how the quarter is rounded
    // to whole units.
    const std::size_t expected = slider_choice(SetupItem::lakes, f.menu.form.slider_value);
    EXPECT_EQ(value_label()->text, setup_value(SetupItem::lakes, expected));
    EXPECT_EQ(f.menu.mouse(quarter, y, false, MouseButton::left), Menu::nothing);
    EXPECT_EQ(setup_choice(f.menu.setup, SetupItem::lakes), expected);
    f.menu.layout();
    EXPECT_EQ(value_label()->text, setup_value(f.menu.setup, SetupItem::lakes));
}

// The island page: the preview's panel at the top of the right column, the
// terrain group below it.
TEST(GameSettingsLayout, IslandPageLeavesRoomForThePreview) {
    SettingsPage f(SetupScope::endless, Menu::Mode::start, own_shapes_setup());
    f.menu.page = Menu::kIslandPage;
    f.menu.layout();
    bool preview_panel = false;
    // The panel has no id or text, so it is recognised by its rectangle, 520 to 984 across and 76
    // to 506 down.
    for (const Widget& w : f.menu.form.widgets) {
        preview_panel =
            preview_panel || (w.kind == WidgetKind::panel && w.rect == ui::Rect{520, 76, 464, 430});
    }
    EXPECT_TRUE(preview_panel);
    const Widget* terrain = f.text(WidgetKind::label, ui::tr("setup.group.island_terrain"));
    ASSERT_NE(terrain, nullptr);
    // The panel above ends at 76 + 430 = 506. After the gap of 6 the terrain group starts at 512,
    // with its title 6 below that and its first row at 512 + 40 = 552.
    EXPECT_EQ(terrain->rect, (ui::Rect{532, 512 + 6, 436, 32}));
    EXPECT_EQ(f.find(item_id(SetupItem::ore_mountains))->rect.y, 552);
    EXPECT_EQ(f.find(Menu::kOriginal), nullptr);
    EXPECT_NE(f.find(Menu::kStart), nullptr);
    // Two rows make the terrain panel 40 + 56 + 4 = 100 high, so the hint starts at 512 + 100 + 6
    // = 618.
    EXPECT_EQ(f.paragraph().rect.y, 618);
}

// Adds a hand on the clock to the settings page. The tooltip's delay is worked out while drawing,
// so a test moves the pointer and then calls at() for each moment it wants to look at.
struct TooltipPage : SettingsPage {
    const Tip* tip_of(const std::string& key) const {
        for (const Tip& tip : menu.tips) {
            if (tip.key == key) return &tip;
        }
        return nullptr;
    }
    // The button is up and stays up, so this is a plain movement to a point 2 units inside the
    // area.
    void move(const Tip& tip) { menu.mouse(tip.x + 2, tip.y + 2, false, MouseButton::left); }
    void at(int ms) {
        now = Clock::time_point{} + std::chrono::milliseconds(ms);
        menu.draw(kNoFonts);
    }
    std::size_t tooltips() const { return count(WidgetKind::tooltip); }
};

TEST(GameSettingsTooltip, AppearsAfterTheDelayAndWaitsForTheNextVisit) {
    TooltipPage f;
    f.at(0);
    EXPECT_EQ(f.tooltips(), 0u);
    const Tip* ships = f.tip_of("setup.ships");
    ASSERT_NE(ships, nullptr);
    EXPECT_EQ(f.tip_of("setup.balance")->width, 436);
    // Copied, because the draws that follow lay the page out again and may renew the list of
    // areas.
    const Tip ship_area = *ships;
    const Tip preset = *f.tip_of("setup.original");
    EXPECT_EQ((ui::Rect{preset.x, preset.y, preset.width, preset.height}), (ui::Rect{260, 690, 240, 44}));

    f.move(ship_area);
    // The delay of 500 ms runs from the first draw that finds the pointer on the area, not from
    // the movement. It starts at 1000, so 1499 still shows nothing and 1500 shows the tooltip.
    f.at(1000);
    EXPECT_EQ(f.menu.hovered_tip, "setup.ships");
    EXPECT_EQ(f.tooltips(), 0u);
    f.at(1499);
    EXPECT_EQ(f.tooltips(), 0u);
    EXPECT_TRUE(f.menu.tooltip_key.empty());
    f.at(1500);
    ASSERT_EQ(f.tooltips(), 1u);
    EXPECT_EQ(f.menu.tooltip_key, "setup.ships.tip");
    EXPECT_EQ(f.text(WidgetKind::tooltip, ui::tr("setup.ships.tip"))->rect,
              (ui::Rect{ship_area.x, ship_area.y, ship_area.width, ship_area.height}));

    // A press takes it away, for as long as the pointer stays.
    f.menu.mouse(ship_area.x + 3, ship_area.y + 3, true, MouseButton::right);
    f.menu.mouse(ship_area.x + 3, ship_area.y + 3, false, MouseButton::right);
    f.at(1600);
    EXPECT_EQ(f.tooltips(), 0u);
    // Long past the delay, to show that the press holds for this visit and does not merely start
    // the wait again.
    f.at(5000);
    EXPECT_EQ(f.tooltips(), 0u);
    EXPECT_TRUE(f.menu.tooltip_key.empty());

    // Away and back: the delay begins anew.
    f.menu.mouse(1010, 5, false, MouseButton::left);
    // This draw has to happen while the pointer is outside any area. It ends the visit, and with
    // it the hold that the press put on the tooltip.
    f.at(5100);
    EXPECT_TRUE(f.menu.hovered_tip.empty());
    f.move(ship_area);
    f.at(5200);
    EXPECT_EQ(f.tooltips(), 0u);
    f.at(5700);
    EXPECT_EQ(f.tooltips(), 1u);

    // Another area under the pointer starts its own delay.
    f.move(preset);
    // Moving straight from one area to the next gives no head start: the new delay runs from 5800
    // and ends at 6300.
    f.at(5800);
    EXPECT_EQ(f.tooltips(), 0u);
    f.at(6300);
    EXPECT_EQ(f.menu.tooltip_key, "setup.original.tip");
}

TEST(GameSettingsTooltip, PointerIsTakenInFormUnits) {
    TooltipPage f;
    f.menu.form.scale = 2.0;
    f.at(0);
    const Tip ships = *f.tip_of("setup.ships");
    // At scale 2 the pixel 2x + 5 is x + 2.5 in form units and is rounded down to x + 2; 2y + 3
    // becomes y + 1 in the same way.
    f.menu.mouse(2 * ships.x + 5, 2 * ships.y + 3, false, MouseButton::left);
    EXPECT_EQ(f.menu.pointer, (std::array<std::int32_t, 2>{ships.x + 2, ships.y + 1}));
    EXPECT_TRUE(f.menu.pointer_seen);
    // The first draw after the movement starts the delay, so the tooltip is due at 100 + 500 =
    // 600.
    f.at(100);
    f.at(600);
    EXPECT_EQ(f.menu.tooltip_key, "setup.ships.tip");
}

// Every area with a tooltip has its text, on every page of every scope.
TEST(GameSettingsTooltip, EveryAreaHasItsText) {
    std::size_t areas = 0;
    for (const SetupScope scope :
         {SetupScope::endless, SetupScope::multiplayer, SetupScope::scenario, SetupScope::savegame}) {
        SettingsPage f(scope, Menu::Mode::start, own_shapes_setup());
        // Six pages, the same number that ViewChangesNothing goes through by name. A new page has
        // to be added to both loops.
        for (std::uint8_t page = 0; page < 6; ++page) {
            f.menu.page = page;
            f.menu.layout();
            for (const Tip& tip : f.menu.tips) {
                const std::string key = tip.key + ".tip";
                // A key without a text is expected to come back unchanged from tr(), so getting
                // the key itself means that the tooltip has no text.
                EXPECT_NE(ui::tr(key), key);
                ++areas;
            }
        }
    }
    // Guards against the loops passing because they found nothing to check: at least 157 areas
    // must have been seen over the four scopes.
    EXPECT_GT(areas, 78u * 2);
}

}  // namespace
}  // namespace tavro::app
