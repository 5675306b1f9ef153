/*
 * Shows and edits the rules and world of a game on a main page with five sub-pages. open() sets
 * the setup, scope, mode and page that everything else reads. layout() rebuilds the whole form and
 * its tooltip areas from that state, and both draw() and mouse() run it, so hits are tested
 * against current widgets. A click comes back from the form as an id, which act() turns into a new
 * page, a changed setup or a result for the caller. The next layout then shows the change.
 */
#include "app/menus/game_settings_menu.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <string_view>

#include "app/startup/setup_texts.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using Tone = ui::Form::Tone;

// A group of rows: the items from `first` to `last` under a title, in the
// left (x 40) or the right (x 520) column.
struct Group {
    std::string_view title;
    // Both ends are included and are SetupItem values. page_row_after() also recognises a group by
    // its first item, so the two must change together.
    std::uint8_t first = 0;
    std::uint8_t last = 0;
    std::uint32_t x = 0;
};

constexpr std::uint32_t kLeftX = 40;
constexpr std::uint32_t kRightX = 520;
// Positions and sizes here are in the form's unscaled units; mouse() divides the pointer by the
// scale to match.
constexpr std::int32_t kColumnTop = 76;
constexpr std::int32_t kPreviewHeight = 430;
constexpr std::int32_t kGroupWidth = 464;
constexpr std::int32_t kRowStep = 28;

// clang-format off
constexpr std::array<Group, 5> kGroups = {{
    {"setup.group.economy", 0, 5, kLeftX},
    {"setup.group.limits", 6, 9, kLeftX},
    {"setup.group.nature", 10, 10, kLeftX},
    {"setup.group.world", 19, 28, kRightX},
    {"setup.group.opponents", 29, 34, kRightX}}};
constexpr std::array<Group, 4> kVictoryGroups = {{
    {"setup.group.population", 52, 54, kLeftX},
    {"setup.group.wealth", 55, 56, kLeftX},
    {"setup.group.power", 57, 60, kRightX},
    {"setup.group.end", 61, 63, kRightX}}};
constexpr std::array<Group, 5> kBugGroups = {{
    {"setup.group.disasters", 64, 67, kLeftX},
    {"setup.group.construction", 68, 70, kLeftX},
    {"setup.group.ships", 71, 73, kRightX},
    {"setup.group.opponents", 74, 77, kRightX},
    {"setup.group.cheats", 35, 35, kRightX}}};
// Only the terrain group stands on the right, where layout() starts it below the preview.
constexpr std::array<Group, 4> kIslandGroups = {{
    {"setup.group.island_shapes", 36, 39, kLeftX},
    {"setup.group.island_sizes", 40, 44, kLeftX},
    {"setup.group.island_nature", 47, 51, kLeftX},
    {"setup.group.island_terrain", 45, 46, kRightX}}};
constexpr std::array<Group, 1> kDisasterGroups = {{
    {"setup.group.disasters", 11, 14, kLeftX}}};
constexpr std::array<Group, 1> kBalanceGroups = {{
    {"setup.group.balance", 15, 18, kLeftX}}};
// clang-format on

constexpr std::array<std::string_view, 6> kPageTitles = {"setup.title",           "setup.title.victory",
                                                         "setup.title.bugs",      "setup.title.islands",
                                                         "setup.title.disasters", "setup.title.balance"};
// Indexed by the page number, like the titles, so both arrays must keep the order of the page
// constants.
constexpr std::array<std::string_view, 6> kPageHints = {"setup.hint",           "setup.hint.victory",
                                                        "setup.hint.bugs",      "setup.hint.islands",
                                                        "setup.hint.disasters", "setup.hint.balance"};

std::span<const Group> page_groups(std::uint8_t page) {
    switch (page) {
        case GameSettingsMenu::kVictoryPage:
            return kVictoryGroups;
        case GameSettingsMenu::kBugsPage:
            return kBugGroups;
        case GameSettingsMenu::kIslandPage:
            return kIslandGroups;
        case GameSettingsMenu::kDisastersPage:
            return kDisasterGroups;
        case GameSettingsMenu::kBalancePage:
            return kBalanceGroups;
        // The main page and any unknown number get the main groups.
        default:
            return kGroups;
    }
}

SetupItem item_of(std::uint32_t number) {
    return static_cast<SetupItem>(number);
}

bool is_slider(SetupItem item) {
    return item == SetupItem::ore_mountains || item == SetupItem::lakes || item == SetupItem::veins;
}

// A row that leads to a sub-page, added after a group's items on the main page.
struct PageRow {
    // Also the stem of two more texts: ".open" for the button and ".tip" for the tooltip.
    std::string_view key;
    std::int32_t id = 0;
};

// The main page's row after the group beginning with `first`, when its page
// is offered in the scope.
std::optional<PageRow> page_row_after(std::uint8_t first, SetupScope scope) {
    // One item stands for its whole sub-page: bread for balance, plagues for disasters,
    // island_preset for the islands.
    const auto offered = [&](SetupItem item) { return setup_item_offered(scope, item); };
    if (first == 0 && offered(SetupItem::bread)) {
        return PageRow{"setup.balance", GameSettingsMenu::kBalanceRow};
    }
    if (first == 10 && offered(SetupItem::plagues)) {
        return PageRow{"setup.disasters", GameSettingsMenu::kDisastersRow};
    }
    if (first == 19 && offered(SetupItem::island_preset)) {
        return PageRow{"setup.island_page", GameSettingsMenu::kIslandRow};
    }
    return std::nullopt;
}

// May be empty when the scope offers none of the group's items; layout() then leaves the group out
// unless it has a page row. The counter is wider than last, so even a last of 255 would end the
// loop.
std::vector<SetupItem> group_rows(const Group& group, SetupScope scope) {
    std::vector<SetupItem> rows;
    for (std::uint32_t n = group.first; n <= group.last; ++n) {
        if (setup_item_offered(scope, item_of(n))) rows.push_back(item_of(n));
    }
    return rows;
}

bool no_victory(const sim::VictoryConditions& victory) {
    return victory_count(victory) == 0;
}

// Counts only what page_bugs() leaves switched on, not the raw flags.
std::size_t page_bug_count(const sim::OriginalBugs& bugs) {
    const sim::OriginalBugs shown = page_bugs(bugs);
    std::size_t on = 0;
    for (const BugEntry& entry : kBugEntries) on += (shown.*entry.field) ? 1 : 0;
    return on;
}

// One less than the table's length. The all-original button shows as pressed when page_bug_count()
// reaches it, although set_all_bugs() writes every entry.
constexpr std::size_t kPageBugs = kBugEntries.size() - 1;

void set_all_bugs(sim::OriginalBugs& bugs, bool on) {
    for (const BugEntry& entry : kBugEntries) bugs.*entry.field = on;
}

}  // namespace

// Turns a slider position into the nearest choice, the reverse of the division in layout_item().
// With 5 choices, 0.6 gives 2.4 and so choice 2, while 0.65 gives 2.6 and so choice 3. Positions
// outside 0 to 1 are clamped. Fewer than two choices give 0, which also keeps choices - 1 from
// wrapping.
std::size_t slider_choice(SetupItem item, double position) {
    const std::size_t choices = setup_choices(item);
    if (choices < 2) return 0;
    const double limited = std::clamp(position, 0.0, 1.0);
    const auto choice = static_cast<std::size_t>(std::round(limited * static_cast<double>(choices - 1)));
    return std::min(choice, choices - 1);
}

GameSettingsMenu::GameSettingsMenu(ui::FormStyle style)
    : form(style),
      font_index(style.font),
      clock([] { return std::chrono::steady_clock::now(); }),
      random_draw([] {
          // The device is opened anew for each draw.
          std::random_device device("/dev/urandom");
          return static_cast<std::uint32_t>(device());
      }) {}

void GameSettingsMenu::open(const EndlessSetup& new_setup, SetupScope new_scope, Mode new_mode) {
    setup = new_setup;
    scope = new_scope;
    // A savegame's setup can only be looked at, whatever mode was asked for.
    mode = new_scope == SetupScope::savegame ? Mode::view : new_mode;
    page = kMainPage;
    message.clear();
    hovered_tip.clear();
    may_reroll = true;
}

// The order matters: layout() measures labels with the font set here, and layout_tooltip()
// searches the areas that layout() has just collected.
std::vector<ui::DrawItem> GameSettingsMenu::draw(const ui::Fonts& fonts) {
    font_index = form.style.font;
    font = font_index < fonts.size() ? fonts[font_index] : nullptr;
    layout();
    layout_tooltip();
    return form.draw(fonts);
}

bool GameSettingsMenu::back() {
    // False means there was no sub-page to leave, so the caller has to handle the step back
    // itself.
    if (page == kMainPage) return false;
    page = kMainPage;
    return true;
}

// Prepares a preset so that applying it keeps the victory conditions and, in multiplayer, the
// number of players. layout_buttons() compares against the same result, so a preset still shows as
// pressed when only the victory conditions differ from it.
EndlessSetup GameSettingsMenu::keep_decided(EndlessSetup preset) const {
    if (scope == SetupScope::multiplayer) preset = multiplayer_setup(std::move(preset), setup.world.players);
    preset.rules.victory = setup.rules.victory;
    return preset;
}

// Layout.

namespace {

// Where the next group of a column goes.
struct Columns {
    std::int32_t left = kColumnTop;
    std::int32_t right = kColumnTop;

    // x 40 gives left and 520 right. The reference lets layout() move the column down in place.
    std::int32_t& at(std::uint32_t x) { return x > 511 ? right : left; }
};

}  // namespace

void GameSettingsMenu::layout() {
    form.clear();
    tips.clear();
    form.panel(ui::Rect{16, 16, 992, 736});
    layout_title();
    // One label width for the whole page, so that the controls of both columns line up.
    const std::int32_t w = label_width();
    Columns columns;
    if (page == kIslandPage) {
        layout_preview(static_cast<int>(kRightX), kColumnTop);
        // 76 + 430 + 6 puts the first right-hand group at 512.
        columns.right = kColumnTop + kPreviewHeight + 6;
    }
    for (const Group& group : page_groups(page)) {
        const std::vector<SetupItem> items = group_rows(group, scope);
        const std::optional<PageRow> extra =
            page == kMainPage ? page_row_after(group.first, scope) : std::nullopt;
        const std::size_t rows = items.size() + (extra ? 1 : 0);
        // A group without rows gets no panel and takes no space.
        if (rows == 0) continue;
        std::int32_t& y = columns.at(group.x);
        const auto x = static_cast<std::int32_t>(group.x);
        // Rows begin 40 below the panel's top, which leaves 4 under the last. Three rows give 44 +
        // 84 = 128, and the next group starts 134 further down.
        const std::int32_t height = 44 + kRowStep * static_cast<std::int32_t>(rows);
        form.panel(ui::Rect{x, y, kGroupWidth, height});
        form.label(ui::Rect{x + 12, y + 6, 436, 32}, ui::tr(group.title), ui::Align::left, Tone::highlight);
        std::int32_t r = y + 40;
        for (const SetupItem item : items) {
            layout_item(item, x, r, w);
            r += kRowStep;
        }
        if (extra) layout_page_row(extra->key, extra->id, x, r, w);
        y += height + 6;
    }
    // Takes the left column by reference and moves it on, so the hint below clears these rows too.
    if (page == kMainPage) layout_main_rows(columns.left, w);
    // The hint stands under the longer column, but never higher than 592.
    layout_hint(std::max({columns.left, columns.right, 592}));
    layout_buttons();
}

void GameSettingsMenu::layout_title() {
    // A page number beyond the table falls back to the first title.
    std::string_view key = kPageTitles[page < kPageTitles.size() ? page : 0];
    if (page == kMainPage && scope == SetupScope::multiplayer) key = "setup.title.multiplayer";
    if (page == kMainPage && scope == SetupScope::scenario) key = "setup.title.scenario";
    if (page == kMainPage && scope == SetupScope::savegame) key = "setup.title.savegame";
    form.label(ui::Rect{40, 28, 760, 40}, ui::tr(key), ui::Align::left, Tone::highlight);
}

std::int32_t GameSettingsMenu::text_width(std::string_view text) const {
    // Only the rule's steps up to 262 matter; a translated label may be any length.
    constexpr double kWidest = 1 << 20;
    // The font measures in scaled pixels, so its width is divided by the scale and rounded up.
    // Without a usable font each byte counts as 9: a text of 10 bytes is 90 wide.
    const double units = font != nullptr && font->scale > 0
                             ? std::ceil(static_cast<double>(font->width(text)) / font->scale)
                             : 9.0 * static_cast<double>(text.size());
    // Limited before the cast, because a double too large for 32 bits has no defined conversion.
    return static_cast<std::int32_t>(std::min(units, kWidest));
}

std::int32_t GameSettingsMenu::label_width() const {
    std::int32_t widest = 0;
    const auto measure = [&](std::string_view text) { widest = std::max(widest, text_width(text)); };
    for (const Group& group : page_groups(page)) {
        for (const SetupItem item : group_rows(group, scope)) measure(setup_label(item));
    }
    // The main page's extra rows share the label column, so their texts count as well.
    if (page == kMainPage) {
        measure(ui::tr("setup.bugs"));
        if (victory_offered(scope)) measure(ui::tr("setup.victory"));
        if (setup_item_offered(scope, SetupItem::island_preset)) measure(ui::tr("setup.island_page"));
        if (setup_item_offered(scope, SetupItem::plagues)) measure(ui::tr("setup.disasters"));
        if (setup_item_offered(scope, SetupItem::bread)) measure(ui::tr("setup.balance"));
    }
    // The steps join without a jump: 133 and 134 both give 150, 246 gives 262, and wider labels
    // stay at 262 so that the controls keep at least 170.
    if (widest < 134) return 150;
    if (widest < 247) return widest + 16;
    return 262;
}

void GameSettingsMenu::add_tip(ui::Rect rect, std::string_view key) {
    // The key is copied, so the tip does not depend on the caller's string.
    tips.push_back(Tip{rect.x, rect.y, rect.w, rect.h, std::string(key)});
}

void GameSettingsMenu::layout_item(SetupItem item, std::int32_t x, std::int32_t r, std::int32_t w) {
    add_tip(ui::Rect{x + 12, r, 436, 24}, setup_label_key(item));
    const Tone tone = setup_item_used(setup, item) ? Tone::normal : Tone::muted;
    // choose_item() subtracts kFirstItem again to find the item.
    const auto id = kFirstItem + static_cast<std::int32_t>(item);
    // View mode shows plain text instead of controls, so there is nothing to click.
    if (mode == Mode::view) {
        form.entry(ui::Rect{x + 12, r, 436, 24}, setup_label(item), setup_value(setup, item), tone, tone);
        return;
    }
    form.label(ui::Rect{x + 12, r, w, 24}, setup_label(item), ui::Align::left, tone);
    const bool open = setup_item_open(setup, scope, item);
    if (!is_slider(item)) {
        // Starts after the label and ends at x + 448 for any w: with 150 it runs from x + 166 and
        // is 282 wide.
        form.cycle_button(id, ui::Rect{x + w + 16, r, 432 - w, 22}, setup_value(setup, item), open);
        return;
    }
    const std::size_t choices = setup_choices(item);
    // The third of five choices stands at 2 / 4 = 0.5. A single choice would divide by zero and
    // stays at 0.
    const double position =
        choices < 2 ? 0.0 : static_cast<double>(setup_choice(setup, item)) / static_cast<double>(choices - 1);
    // 80 narrower than a cycle button, which leaves x + 368 to x + 448 for the value.
    form.slider(id, ui::Rect{x + w + 16, r, 432 - w - 80, 22}, position, open);
    // While the slider is dragged its value follows the pointer.
    const ui::Form::Widget* held = form.held_slider();
    // Only the shown text follows the drag; the setup changes in choose_item().
    const std::string value = held != nullptr && held->id == id
                                  ? setup_value(item, slider_choice(item, form.slider_value))
                                  : setup_value(setup, item);
    form.label(ui::Rect{x + 368, r, 80, 22}, value, ui::Align::right, tone);
}

void GameSettingsMenu::layout_page_row(std::string_view key, std::int32_t id, std::int32_t x, std::int32_t r,
                                       std::int32_t w) {
    add_tip(ui::Rect{x + 12, r, 436, 24}, key);
    Tone tone = Tone::normal;
    std::string summary;
    switch (id) {
        case kBalanceRow:
            summary = balance_summary(setup.rules);
            break;
        case kDisastersRow:
            summary = disasters_summary(setup.rules);
            break;
        case kIslandRow:
            summary = islands_summary(setup);
            tone = setup.own_world != 0 ? Tone::normal : Tone::muted;
            break;
        case kVictoryRow:
            summary = victory_summary(setup.rules.victory);
            tone = no_victory(setup.rules.victory) ? Tone::muted : Tone::normal;
            break;
        case kBugsRow:
            summary = bugs_summary(setup.rules.bugs);
            tone = page_bug_count(setup.rules.bugs) == 0 ? Tone::muted : Tone::normal;
            break;
        default:
            break;
    }
    form.label(ui::Rect{x + 12, r, w, 24}, ui::tr(key), ui::Align::left, tone);
    // Enabled in view mode too, since act() changes pages before it looks at the mode.
    form.button(id, ui::Rect{x + w + 16, r, 432 - w, 22}, ui::tr(std::string(key) + ".open", {summary}), true,
                false);
}

void GameSettingsMenu::layout_main_rows(std::int32_t& y, std::int32_t w) {
    const bool victory = victory_offered(scope);
    // The row for the bugs is present in every scope, the one for victory only where it is
    // offered.
    const std::int32_t rows = victory ? 2 : 1;
    const std::int32_t height = 8 + kRowStep * rows;
    const auto x = static_cast<std::int32_t>(kLeftX);
    form.panel(ui::Rect{x, y, kGroupWidth, height});
    std::int32_t r = y + 4;
    if (victory) {
        layout_page_row("setup.victory", kVictoryRow, x, r, w);
        r += kRowStep;
    }
    layout_page_row("setup.bugs", kBugsRow, x, r, w);
    y += height + 6;
}

void GameSettingsMenu::layout_hint(std::int32_t y) {
    // Ends at 686, 4 above the row of buttons, so it gets shorter as the columns grow.
    const ui::Rect rect{40, y, 944, 686 - y};
    // A message takes the hint's place until open() or the start button clears it.
    if (!message.empty()) {
        form.paragraph(rect, message, Tone::warning, 22, {});
        return;
    }
    std::string key(kPageHints[page < kPageHints.size() ? page : 0]);
    if (page == kMainPage && scope == SetupScope::multiplayer) key = "setup.hint.multiplayer";
    if (page == kMainPage && scope == SetupScope::scenario) key = "setup.hint.scenario";
    if (page == kMainPage && scope == SetupScope::savegame) key = "setup.hint.savegame";
    if (page != kMainPage && mode == Mode::view) key += ".view";
    // Replaces the key built so far, including a ".view" just added.
    if (page == kIslandPage && setup.own_world == 0) key = "setup.hint.islands.original";
    form.paragraph(rect, ui::tr(key), Tone::muted, 22, {});
}

void GameSettingsMenu::layout_preset(std::int32_t id, std::int32_t x, std::string_view key, bool pressed) {
    const ui::Rect rect{x, 690, 240, 44};
    add_tip(rect, key);
    form.button(id, rect, ui::tr(key), true, pressed);
}

void GameSettingsMenu::layout_buttons() {
    // In view mode this is the only button; the presets and the start button need a setup that may
    // change.
    form.button(kBack, ui::Rect{40, 690, 180, 44}, ui::tr("setup.back"), true, false);
    if (mode == Mode::view) return;
    const sim::Rules& rules = setup.rules;
    switch (page) {
        case kMainPage:
            // Whether a preset is pressed is not stored but found by comparing the setup with what
            // the button would produce. Changing one item is therefore enough to release it.
            layout_preset(kOriginal, 260, "setup.original",
                          same_setup(setup, keep_decided(EndlessSetup::original(scope)), scope));
            layout_preset(kDefaults, 520, "setup.defaults",
                          same_setup(setup, keep_decided(EndlessSetup::defaults(scope)), scope));
            break;
        case kVictoryPage:
            layout_preset(kVictoryOff, 520, "setup.victory.off", no_victory(rules.victory));
            break;
        case kBugsPage:
            layout_preset(kBugsOriginal, 260, "setup.bugs.all_original",
                          page_bug_count(rules.bugs) == kPageBugs);
            layout_preset(kBugsFixed, 520, "setup.bugs.all_fixed", page_bug_count(rules.bugs) == 0);
            break;
        case kDisastersPage:
            layout_preset(kDisastersOriginal, 520, "setup.disasters.all_original",
                          original_disasters(rules) == rules);
            break;
        case kBalancePage:
            layout_preset(kBalanceOriginal, 260, "setup.balance.all_original",
                          original_balance(rules) == rules);
            layout_preset(kBalanceOn, 520, "setup.balance.all_on", tavrolan_balance(rules) == rules);
            break;
        default:
            break;
    }
    // Start and apply share one id, so the caller gets the same result for both and must know the
    // mode itself.
    form.button(kStart, ui::Rect{804, 690, 180, 44},
                ui::tr(mode == Mode::apply ? "setup.apply" : "setup.start"), true, true);
}

// Mouse.

int GameSettingsMenu::mouse(int x, int y, bool pressed, ui::MouseButton button) {
    // The last click may have changed the page or the setup after the form was built, so it is
    // rebuilt before the hit test.
    layout();
    const double scale = form.scale > 0 ? form.scale : 1.0;
    // Kept in unscaled units for comparison with the tips: at scale 2, 300 becomes 150. The form
    // gets the raw position.
    pointer = {static_cast<std::int32_t>(x / scale), static_cast<std::int32_t>(y / scale)};
    pointer_seen = true;
    // A press hides the tooltip until the pointer reaches an area with another key.
    if (pressed) tooltip_suppressed = true;
    const std::optional<std::int32_t> id = form.mouse(x, y, pressed, button);
    if (!id) return nothing;
    return act(*id);
}

// Ids that only move between pages come first and work in every mode; what follows changes the
// setup or confirms it. The result is left for going back from the main page, confirmed for the
// start button, and nothing otherwise.
int GameSettingsMenu::act(std::int32_t id) {
    const bool changing = mode != Mode::view;
    switch (id) {
        case kBack:
            if (page == kMainPage) return left;
            page = kMainPage;
            return nothing;
        case kVictoryRow:
            page = kVictoryPage;
            return nothing;
        case kBugsRow:
            page = kBugsPage;
            return nothing;
        case kIslandRow:
            page = kIslandPage;
            // A world of its own is pictured with a seed of its own; in
            // multiplayer the seed stays the host's until rerolled.
            if (changing && scope != SetupScope::multiplayer && setup.world_seed == 0) {
                // A seed of 0 counts as not yet drawn. Any other is kept, so reopening the page
                // shows the same world.
                setup.world_seed = new_seed();
            }
            return nothing;
        case kDisastersRow:
            page = kDisastersPage;
            return nothing;
        case kBalanceRow:
            page = kBalancePage;
            return nothing;
        default:
            break;
    }
    // From here on ids change the setup or confirm it, which view mode must not do.
    if (!changing) return nothing;
    switch (id) {
        case kOriginal:
            setup = keep_decided(EndlessSetup::original(scope));
            break;
        case kDefaults:
            setup = keep_decided(EndlessSetup::defaults(scope));
            break;
        case kStart:
            message.clear();
            return confirmed;
        case kVictoryOff:
            setup.rules.victory = EndlessSetup::defaults(scope).rules.victory;
            break;
        case kBugsOriginal:
            set_all_bugs(setup.rules.bugs, true);
            break;
        case kBugsFixed:
            set_all_bugs(setup.rules.bugs, false);
            break;
        case kReroll:
            if (may_reroll) setup.world_seed = new_seed();
            break;
        case kDisastersOriginal:
            setup.rules = original_disasters(setup.rules);
            break;
        case kBalanceOriginal:
            setup.rules = original_balance(setup.rules);
            break;
        case kBalanceOn:
            setup.rules = tavrolan_balance(setup.rules);
            break;
        default:
            // Any id not named above is taken for an item; choose_item() checks its range.
            choose_item(id);
            break;
    }
    return nothing;
}

void GameSettingsMenu::choose_item(std::int32_t id) {
    const std::int32_t number = id - kFirstItem;
    // Needed before the cast, since ids outside the items can arrive here.
    if (number < 0 || number >= static_cast<std::int32_t>(kSetupItemCount)) return;
    const SetupItem item = item_of(static_cast<std::uint32_t>(number));
    // Checked again here, so an item that is closed keeps its value even if its id arrives.
    if (!setup_item_open(setup, scope, item)) return;
    if (is_slider(item)) {
        // A slider jumps to the choice at its position; the other items go one step on, or one
        // back with the right button.
        choose(setup, item, slider_choice(item, form.slider_value));
    } else if (form.click_button == ui::MouseButton::right) {
        choose_previous(setup, item);
    } else {
        choose_next(setup, item);
    }
}

// Tooltip.

void GameSettingsMenu::layout_tooltip() {
    tooltip_key.clear();
    // Before the first mouse event the pointer has no position to test.
    if (!pointer_seen) return;
    const Tip* under = nullptr;
    for (const Tip& tip : tips) {
        // The right and bottom edges are left out, so areas that touch never both match. If areas
        // overlap, the last one added wins.
        if (tip.x <= pointer[0] && pointer[0] < tip.x + tip.width && tip.y <= pointer[1] &&
            pointer[1] < tip.y + tip.height)
            under = &tip;
    }
    const std::string key = under != nullptr ? under->key : std::string();
    const auto now = clock ? clock() : std::chrono::steady_clock::now();
    // Compared by key, not by address, because layout() rebuilds the tips each time. A new key
    // restarts the delay and lifts the suppression; moving onto empty ground counts as a change as
    // well.
    if (key != hovered_tip) {
        hovered_tip = key;
        hovered_since = now;
        tooltip_suppressed = false;
    }
    if (under == nullptr || tooltip_suppressed) return;
    // The tooltip appears in the first draw after the delay has passed, so the menu must keep
    // being drawn while the pointer rests.
    if (now - hovered_since < std::chrono::milliseconds(tooltip_delay_ms)) return;
    tooltip_key = key + ".tip";
    form.tooltip(ui::Rect{under->x, under->y, under->width, under->height}, ui::tr(tooltip_key));
}

}  // namespace tavro::app
