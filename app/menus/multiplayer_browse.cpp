/*
 * Builds the page that lists the games found and turns its clicks into events or changes of the
 * page. layout_browse puts widgets with ids into the form, and click_browse reads the same ids
 * back. A listed game is known by its "address:port" text rather than by its position, so a
 * selection outlives a refreshed list, and each join parses that text in join_event. A click may
 * push browse_top past the end; the next layout pulls it back.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "app/menus/multiplayer_menu.h"
#include "app/menus/multiplayer_texts.h"
#include "net/messages.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using BrowseKind = MultiplayerEvent::Kind;
using Tone = ui::Form::Tone;

// The browse page's buttons.
constexpr std::int32_t kBrowseConnect = 4;
constexpr std::int32_t kBrowseCreate = 5;
constexpr std::int32_t kBrowseBack = 6;
constexpr std::int32_t kBrowseRefresh = 7;
constexpr std::int32_t kBrowseJoin = 8;
constexpr std::int32_t kBrowseUp = 9;
constexpr std::int32_t kBrowseDown = 10;
constexpr std::int32_t kBrowseConnectingBack = 70;
constexpr std::int32_t kBrowseWatch = 71;
constexpr std::int32_t kBrowseConnectWatch = 72;
constexpr std::int32_t kBrowseFirstRow = 100;

// Row i starts at 124 + 32 * i, so row 2 is at 188.
constexpr std::int32_t kBrowseRowTop = 124;
constexpr std::int32_t kBrowseRowHeight = 32;

// browse_row repeats these positions and widths as plain numbers for its cells, so a moved column
// has to be changed in both places.
struct BrowseColumn {
    std::int32_t x;
    std::int32_t w;
    MpText heading;
};

// Each column starts where the one before it ends: 48 + 210 = 258, 258 + 140 = 398, and so on to
// 678, just inside the row's right edge at 680.
constexpr BrowseColumn kBrowseColumns[] = {
    {48, 210, MpText::col_game},   {258, 140, MpText::col_host}, {398, 80, MpText::col_players},
    {478, 130, MpText::col_state}, {608, 70, MpText::col_ping},
};

// The highest first row that still fills the page. The comparison comes first because the unsigned
// subtraction would wrap with fewer games than rows.
std::size_t browse_last_top(std::size_t rows) {
    return rows > MultiplayerMenu::kBrowseRows ? rows - MultiplayerMenu::kBrowseRows : 0;
}

// The rules alone, with the goals every preset leaves to the player.
sim::Rules browse_without_victory(sim::Rules rules) {
    // Both sides of a comparison get the same default goals, so these never decide it. The
    // parameter is a copy and the caller's rules stay as they are.
    rules.victory = sim::VictoryConditions{};
    return rules;
}

// `i` is the place on the screen, not in the list: click_browse adds browse_top to get back to the
// game.
void browse_row(ui::Form& form, std::int32_t i, const MultiplayerMenu::BrowseRow& row, bool selected) {
    const net::GameInfo& info = row.game->info;
    const std::int32_t y = kBrowseRowTop + kBrowseRowHeight * i;
    form.row(kBrowseFirstRow + i, {44, y, 636, kBrowseRowHeight}, selected);
    const std::string game = info.password ? "* " + info.name : info.name;
    const std::string players = std::to_string(info.persons) + " / " + std::to_string(info.places);
    // The same test as the first one in state_text, so the warning colour goes with the text about
    // another version.
    const Tone state = info.protocol == net::kProtocol ? Tone::normal : Tone::warning;
    form.label({48, y, 210, kBrowseRowHeight}, game, ui::Align::left, Tone::normal);
    form.label({258, y, 140, kBrowseRowHeight}, info.host, ui::Align::left, Tone::normal);
    form.label({398, y, 80, kBrowseRowHeight}, players, ui::Align::left, Tone::normal);
    form.label({478, y, 130, kBrowseRowHeight}, MultiplayerMenu::state_text(info), ui::Align::left, state);
    form.label({608, y, 70, kBrowseRowHeight}, std::to_string(row.game->ping) + " ms", ui::Align::left,
               Tone::normal);
}

}  // namespace

// The rows point into model.games and hold only while that list is unchanged, so they are built
// anew for each layout or click and not kept.
std::vector<MultiplayerMenu::BrowseRow> MultiplayerMenu::browse_rows(const MultiplayerModel& model) {
    std::vector<BrowseRow> rows;
    rows.reserve(model.games.size());
    for (const net::FoundGame& game : model.games)
        rows.push_back({game.address + ":" + std::to_string(game.info.port), &game});
    return rows;
}

// Gives nothing when the text does not parse. The password is the one in the page's field, also
// for a game picked from the list.
std::optional<MultiplayerEvent> MultiplayerMenu::join_event(std::string_view text, bool watch) const {
    const std::optional<HostAddress> parsed = parse_address(text);
    if (!parsed) return std::nullopt;
    MultiplayerEvent event;
    event.kind = BrowseKind::join;
    event.host = parsed->host;
    event.port = parsed->port;
    event.password = password;
    event.watch = watch;
    return event;
}

// The first match wins. A running game that lets players join and has 3 of 4 places taken reads as
// joinable; with 4 of 4 it falls through to the spectator test.
std::string MultiplayerMenu::state_text(const net::GameInfo& info) {
    if (info.protocol != net::kProtocol) return mp_text(MpText::state_other_version);
    if (!info.running) return mp_text(MpText::state_lobby);
    if (info.join_running && info.persons < info.places) return mp_text(MpText::state_running_join);
    if (info.spectators) return mp_text(MpText::state_running_watch);
    return mp_text(MpText::state_running);
}

// Shared with the create page and the lobby. It takes up 72 units from `y` down (34 + 38), and
// `may_change` alters only the button's text, not whether it can be pressed.
void MultiplayerMenu::settings_button(std::int32_t y, const EndlessSetup& setup, bool may_change) {
    const sim::Rules rules = browse_without_victory(setup.rules);
    const char* kind = "setup.custom";
    // The defaults are tried first, so they give the name if both presets have equal rules.
    if (rules == browse_without_victory(EndlessSetup::defaults(SetupScope::multiplayer).rules)) {
        kind = "setup.defaults";
    } else if (rules == browse_without_victory(EndlessSetup::original(SetupScope::multiplayer).rules)) {
        kind = "setup.original";
    }
    form.label({684, y, 292, 30}, ui::tr("setup.summary", {ui::tr(kind)}), ui::Align::left, Tone::muted);
    form.button(kSettingsButton, {688, y + 34, 284, 38}, ui::tr(may_change ? "setup.change" : "setup.view"),
                true, false);
}

void MultiplayerMenu::layout_browse(const MultiplayerModel& model) {
    const std::vector<BrowseRow> rows = browse_rows(model);
    // The list may have shrunk since the last layout, and the "+" button adds a page unchecked.
    // This has to come before browse_top is used as an index.
    browse_top = std::min(browse_top, browse_last_top(rows.size()));

    form.label({40, 28, 560, 40}, mp_text(MpText::multiplayer), ui::Align::left, Tone::highlight);
    form.label({560, 32, 170, 32}, mp_text(MpText::your_name), ui::Align::right, Tone::normal);
    form.field(kNameField, {740, 32, 244, 32}, name, false);

    form.panel({40, 84, 644, 586});
    for (const BrowseColumn& column : kBrowseColumns)
        form.label({column.x, 92, column.w, 28}, mp_text(column.heading), ui::Align::left, Tone::highlight);
    if (rows.empty())
        form.label({48, 140, 620, 30}, mp_text(MpText::no_games_found), ui::Align::left, Tone::normal);
    for (std::size_t i = 0; i < kBrowseRows && browse_top + i < rows.size(); ++i) {
        const BrowseRow& row = rows[browse_top + i];
        browse_row(form, static_cast<std::int32_t>(i), row, selected == row.address);
    }
    // At the last full page browse_top + kBrowseRows equals the number of games, so "+" disappears
    // there, as "-" does at the top.
    if (browse_top > 0) form.button(kBrowseUp, {604, 588, 36, 30}, "-", true, false);
    if (browse_top + kBrowseRows < rows.size())
        form.button(kBrowseDown, {644, 588, 36, 30}, "+", true, false);
    if (status.empty()) {
        form.label({48, 626, 620, 30}, mp_text(MpText::search_hint), ui::Align::left, Tone::muted);
    } else {
        form.label({48, 626, 620, 30}, status, ui::Align::left, Tone::warning);
    }

    form.panel({700, 84, 284, 236});
    form.label({708, 92, 268, 30}, mp_text(MpText::connect_directly), ui::Align::left, Tone::highlight);
    form.label({708, 124, 268, 24}, mp_text(MpText::host_address), ui::Align::left, Tone::muted);
    form.field(kAddressField, {712, 150, 260, 32}, address, false);
    form.label({708, 186, 268, 24}, mp_text(MpText::password), ui::Align::left, Tone::muted);
    form.field(kPasswordField, {712, 212, 260, 32}, password, true);
    const bool address_parses = parse_address(address).has_value();
    form.button(kBrowseConnect, {712, 262, 128, 40}, mp_text(MpText::connect), address_parses, false);
    form.button(kBrowseConnectWatch, {844, 262, 128, 40}, mp_text(MpText::watch), address_parses, false);
    form.button(kBrowseCreate, {700, 340, 284, 56}, mp_text(MpText::create_game), true, true);
    form.paragraph({700, 410, 284, 120}, mp_text(MpText::host_hint, std::to_string(net::kGamePort)),
                   Tone::muted, 22, "");

    // A selected game that has left the list still counts, since its address text is enough to
    // join.
    const bool has_selection = selected.has_value();
    form.button(kBrowseBack, {40, 690, 180, 44}, mp_text(MpText::back), true, false);
    form.button(kBrowseWatch, {392, 690, 180, 44}, mp_text(MpText::watch), has_selection, false);
    form.button(kBrowseRefresh, {596, 690, 180, 44}, mp_text(MpText::refresh), true, false);
    form.button(kBrowseJoin, {804, 690, 180, 44}, mp_text(MpText::join), has_selection, false);
}

void MultiplayerMenu::layout_connecting() {
    form.label({40, 28, 560, 40}, mp_text(MpText::multiplayer), ui::Align::left, Tone::highlight);
    form.label({40, 340, 944, 40}, mp_text(MpText::connecting, connecting_to), ui::Align::centre,
               Tone::normal);
    form.button(kBrowseConnectingBack, {40, 690, 180, 44}, mp_text(MpText::back), true, false);
}

void MultiplayerMenu::click_browse(const MultiplayerModel& model, std::int32_t id,
                                   std::vector<MultiplayerEvent>& events) {
    // Text that does not parse gives no event, so the click has no effect.
    const auto append = [&](std::optional<MultiplayerEvent> event) {
        if (event) events.push_back(std::move(*event));
    };
    const auto simple = [&](BrowseKind kind) {
        MultiplayerEvent event;
        event.kind = kind;
        events.push_back(std::move(event));
    };
    switch (id) {
        case kBrowseConnect:
        case kBrowseConnectWatch:
            append(join_event(address, id == kBrowseConnectWatch));
            return;
        case kBrowseCreate:
            page = Page::create;
            // Only an empty title or the last generated one is replaced. It thus follows a changed
            // player name, while a title typed by the host stays.
            if (host_setup.title.empty() || host_setup.title == default_title) {
                default_title = mp_text(MpText::default_title, name);
                host_setup.title = default_title;
            }
            return;
        case kBrowseBack:
            simple(BrowseKind::close);
            return;
        case kBrowseRefresh:
            simple(BrowseKind::refresh);
            return;
        case kBrowseJoin:
        case kBrowseWatch:
            if (selected) append(join_event(*selected, id == kBrowseWatch));
            return;
        case kBrowseUp:
            // From the first page or less this goes to 0, as the unsigned value must not drop
            // below it.
            browse_top = browse_top > kBrowseRows ? browse_top - kBrowseRows : 0;
            return;
        case kBrowseDown:
            browse_top += kBrowseRows;
            return;
        default:
            break;
    }
    if (id < kBrowseFirstRow || id >= kBrowseFirstRow + static_cast<std::int32_t>(kBrowseRows)) return;
    const std::vector<BrowseRow> rows = browse_rows(model);
    const std::size_t index = browse_top + static_cast<std::size_t>(id - kBrowseFirstRow);
    if (index >= rows.size()) return;  // a row of an earlier list
    // A click on the row already selected joins as a player. The test must precede the assignment
    // below, or the first click would join at once.
    if (selected == rows[index].address) append(join_event(rows[index].address, false));
    selected = rows[index].address;
}

}  // namespace tavro::app
