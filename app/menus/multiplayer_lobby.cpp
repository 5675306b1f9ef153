/*
 * Draws the lobby of the current session and turns clicks into requests; the session itself is
 * only read. layout_lobby fits the page from the top down: the seat or start list returns the
 * height it used, and the chat or the banner choice gets the space left. On the way it records
 * what it showed, such as visible counts, areas, kick_list and shown_banners. click_lobby and
 * wheel_lobby work from those records, so they follow the last layout, and indices that may have
 * gone stale are checked against the session as it is now.
 */
#include "app/menus/multiplayer_menu.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/menus/multiplayer_texts.h"
#include "net/session.h"
#include "ui/text_wrap.h"

namespace tavro::app {

namespace {

using LobbyTone = ui::Form::Tone;
using LobbySeatKind = net::LobbySeat::Kind;
using LobbyKind = MultiplayerEvent::Kind;

constexpr std::size_t kLobbyMostSeatRows = 12;
constexpr std::size_t kLobbyMostStartRows = 10;
constexpr std::size_t kLobbyMostChatRows = 12;
constexpr std::int32_t kLobbyChatRowHeight = 28;
// Narrower than the 604 units of a chat row's label, which leaves some room beside the wrapped
// text.
constexpr double kLobbyChatWidth = 588;
constexpr std::size_t kLobbyBannerColumns = 6;
constexpr std::size_t kLobbyMostBanners = 100;
constexpr std::uint64_t kLobbyMiB = std::uint64_t{1} << 20;
// Seat numbers a click id can carry: 255 means no seat.
constexpr std::int32_t kLobbySeatIds = 255;

// The ids of the lobby's buttons.
constexpr std::int32_t kLobbyLeave = 61;
constexpr std::int32_t kLobbyReady = 62;
constexpr std::int32_t kLobbyStart = 63;
constexpr std::int32_t kLobbyWatch = 64;
constexpr std::int32_t kLobbyStartNow = 65;
// lobby_pager takes only the "-" id and uses the next number for "+", so each Up and Down pair
// must stay consecutive.
constexpr std::int32_t kLobbyStartUp = 66;
constexpr std::int32_t kLobbyStartDown = 67;
constexpr std::int32_t kLobbySeatUp = 68;
constexpr std::int32_t kLobbySeatDown = 69;
// The ids from here on are a base plus an index. Kicks have 700 to 899 and banners 900 to 999. The
// four seat ranges start 300 apart and use 255 numbers each, so the first ends at 1254, well
// before 1300.
constexpr std::int32_t kLobbyFirstKick = 700;
constexpr std::int32_t kLobbyFirstBanner = 900;
constexpr std::int32_t kLobbyFirstSeatKind = 1000;
constexpr std::int32_t kLobbyFirstTake = 1300;
constexpr std::int32_t kLobbyFirstRemove = 1600;
constexpr std::int32_t kLobbyFirstBannerSeat = 1900;

// The cap keeps the cast in range for any size; a million is far beyond what the page can place.
std::int32_t lobby_i32(std::size_t v) {
    return static_cast<std::int32_t>(std::min<std::size_t>(v, 1000000));
}

// kNoSeat is excluded by name, because a lobby with more than 255 seats would otherwise accept it
// as an index.
bool lobby_has_seat(const net::Lobby& lobby, std::size_t seat) {
    return seat != net::kNoSeat && seat < lobby.seats.size();
}

// The seat a click id points at, when it lies in the id's range and the
// lobby still has that seat.
std::optional<std::uint8_t> lobby_seat_of(const MultiplayerModel& model, std::int32_t id,
                                          std::int32_t first) {
    // With the range checked first, `id - first` is between 0 and 254, which makes both casts
    // below exact.
    if (model.session == nullptr || id < first || id >= first + kLobbySeatIds) return std::nullopt;
    const auto seat = static_cast<std::size_t>(id - first);
    if (!lobby_has_seat(model.session->lobby, seat)) return std::nullopt;
    return static_cast<std::uint8_t>(seat);
}

// A banner number without an entry in menu.banners gets the fallback colour instead of reading
// past the end.
std::int32_t lobby_swatch_colour(const MultiplayerMenu& menu, std::uint16_t banner) {
    return banner < menu.banners.size() ? menu.banners[banner].swatch : std::int32_t{menu.fallback_colour};
}

std::int32_t lobby_speech_colour(const MultiplayerMenu& menu, std::uint16_t banner) {
    return banner < menu.banners.size() ? menu.banners[banner].speech : std::int32_t{menu.fallback_colour};
}

// Layout steps ask this one function, so the list on the left and the texts and buttons on the
// right change together.
bool lobby_start_list_shown(const net::Session& session) {
    return session.lobby.running && session.starting;
}

// --- the page's steps ----------------------------------------------------------

void lobby_title(MultiplayerMenu& menu, const MultiplayerModel& model) {
    // layout_lobby returns early without a session, so this step and the other layout helpers
    // dereference the pointer unchecked.
    const net::Session& session = *model.session;
    // The title is the lobby's name, else one made from the host's name, else the general
    // multiplayer heading when no host with a name is listed.
    std::string title = session.lobby.name;
    if (title.empty()) {
        const auto host = std::find_if(session.members.begin(), session.members.end(),
                                       [](const net::Member& m) { return m.host; });
        title = host != session.members.end() && !host->name.empty()
                    ? mp_text(MpText::default_title, host->name)
                    : mp_text(MpText::multiplayer);
    }
    menu.form.label(ui::Rect{40, 28, 560, 40}, std::move(title), ui::Align::left, LobbyTone::highlight);
    std::string subtitle =
        model.hosting ? mp_text(MpText::host_port, std::to_string(model.port)) : session.lobby.summary;
    menu.form.label(ui::Rect{560, 32, 424, 32}, std::move(subtitle), ui::Align::right, LobbyTone::muted);
}

// The seat list or, while the started game waits for everyone to load, the
// start list; the height it used.
std::int32_t lobby_upper_list(MultiplayerMenu& menu, const MultiplayerModel& model) {
    // Both counts are cleared and the list drawn sets its own again. Otherwise wheel_lobby would
    // still react to the area of the list that is gone.
    menu.seat_visible = 0;
    menu.start_visible = 0;
    return lobby_start_list_shown(*model.session) ? menu.layout_start_list(model) : menu.layout_seats(model);
}

void lobby_fit_chat(MultiplayerMenu& menu, const MultiplayerModel& model, std::int32_t used) {
    // The lower edge stays at 670 however tall the upper list is: with 240 used, the panel starts
    // at 290 and is 380 high.
    menu.form.panel(ui::Rect{40, 50 + used, 620, 620 - used});
    // The right to choose can end while the choice is open, for instance when the game starts or a
    // person takes the seat the host was changing.
    if (menu.banner_open && !menu.may_choose_banner(model, menu.banner_seat)) menu.banner_open = false;
    // Four seats use 4 * 36 + 96 = 240, which leaves (556 - 240) / 28 = 11 whole rows. They end at
    // 606, above the input field at 622.
    const std::int32_t fit = std::max(0, (556 - used) / kLobbyChatRowHeight);
    // The banner choice takes the place of the chat, so no chat rows are shown while it is open.
    menu.chat_visible = menu.banner_open ? 0 : std::min(static_cast<std::size_t>(fit), kLobbyMostChatRows);
}

// Keeps a scrolled-back chat on the rows it shows while new lines arrive.
void lobby_follow_chat(MultiplayerMenu& menu, const MultiplayerModel& model) {
    const std::vector<MultiplayerMenu::ChatRow>& rows = menu.chat_rows(model);
    const std::uint64_t newest = model.chat.empty() ? 0 : model.chat.back().number;
    // Numbers that went backwards mean a different chat, so the view returns to its newest line.
    if (newest < menu.last_serial) {
        menu.chat_back = 0;
    } else if (menu.chat_back > 0) {
        // chat_back counts rows from the end, so it must grow by each new wrapped row. If it is 3
        // and a message of two rows arrives, it becomes 5 and the same text stays in view. At 0
        // nothing is added and the chat follows the newest line.
        for (auto it = rows.rbegin(); it != rows.rend() && it->serial > menu.last_serial; ++it)
            ++menu.chat_back;
    }
    menu.last_serial = newest;
    const std::size_t shown = std::min(menu.chat_visible, rows.size());
    // Old lines may have been dropped, or more rows may fit now. lobby_chat relies on this limit
    // for its subtraction.
    menu.chat_back = std::min(menu.chat_back, rows.size() - shown);
}

void lobby_chat_row(MultiplayerMenu& menu, const MultiplayerModel& model, const MultiplayerMenu::ChatRow& row,
                    ui::Rect rect) {
    if (row.line >= model.chat.size()) return;
    const ChatLine& line = model.chat[row.line];
    // A line without a sender's name is shown muted as a whole.
    if (line.name.empty()) {
        menu.form.label(rect, row.text, ui::Align::left, LobbyTone::muted);
        return;
    }
    const LobbyTone tone = line.private_line ? LobbyTone::highlight : LobbyTone::normal;
    const net::Lobby& lobby = model.session->lobby;
    // Only the first row of a wrapped message begins with the name, and only if the prefix puts it
    // there. "Ann: hello" is split into "Ann" in her banner's colour and ": hello" in the normal
    // tone; other rows are drawn in one piece.
    if (row.first && lobby_has_seat(lobby, line.seat) && row.text.starts_with(line.name)) {
        menu.form.speech(rect, line.name, lobby_speech_colour(menu, lobby.seats[line.seat].banner),
                         row.text.substr(line.name.size()), tone);
        return;
    }
    menu.form.label(rect, row.text, ui::Align::left, tone);
}

void lobby_chat(MultiplayerMenu& menu, const MultiplayerModel& model, std::int32_t used) {
    const std::vector<MultiplayerMenu::ChatRow>& rows = menu.chat_rows(model);
    const std::size_t shown = std::min(menu.chat_visible, rows.size());
    // With 40 rows, 11 shown and 5 scrolled back, the first is 24 and the last 34, leaving the 5
    // newest below. lobby_follow_chat must have run before, or this could wrap.
    const std::size_t first = rows.size() - menu.chat_back - shown;
    for (std::size_t k = 0; k < shown; ++k) {
        const ui::Rect rect{48, used + 58 + kLobbyChatRowHeight * lobby_i32(k), 604, kLobbyChatRowHeight};
        lobby_chat_row(menu, model, rows[first + k], rect);
    }
}

void lobby_chat_input(MultiplayerMenu& menu) {
    const ui::Rect rect{52, 622, 596, 36};
    menu.form.field(MultiplayerMenu::kChatField, rect, menu.chat_input, false);
    // The hint lies on the field itself, so it has to go as soon as the player types or the field
    // has the focus.
    if (menu.chat_input.empty() && menu.form.focus != MultiplayerMenu::kChatField)
        menu.form.label(rect, mp_text(MpText::chat_hint), ui::Align::left, LobbyTone::muted);
}

void lobby_options(MultiplayerMenu& menu, const net::Lobby& lobby) {
    menu.form.panel(ui::Rect{676, 84, 308, 586});
    menu.form.paragraph(ui::Rect{684, 96, 292, 70}, lobby.summary, LobbyTone::highlight, 26, {});
    // The lines show what is in effect, not the bare flags. The spectators' say over the speed
    // reads "no" without spectators or when the host sets the speed, even if its own flag is on.
    const struct {
        std::int32_t y;
        MpText label;
        bool yes;
    } lines[] = {
        {176, MpText::password, lobby.password},
        {206, MpText::allow_join_running, lobby.join_running},
        {236, MpText::allow_spectators, lobby.spectators},
        {266, MpText::allow_spectator_chat, lobby.spectators && lobby.spectator_chat},
        {296, MpText::computer_takes_over, lobby.computer_takes_over},
        {326, MpText::host_controls_speed, lobby.host_speed},
        {356, MpText::spectators_speed, lobby.spectators && lobby.spectator_speed && !lobby.host_speed},
    };
    for (const auto& line : lines) {
        menu.form.entry(ui::Rect{684, line.y, 292, 30}, mp_text(line.label),
                        mp_text(line.yes ? MpText::yes : MpText::no), LobbyTone::muted, LobbyTone::normal);
    }
}

// The settings line when the setup text reads; the top of what follows it.
std::int32_t lobby_settings(MultiplayerMenu& menu, const MultiplayerModel& model) {
    const net::Lobby& lobby = model.session->lobby;
    const auto setup = read_lobby_setup(lobby.setup);
    // Without a readable setup the block is left out and what follows moves up to 400. With it the
    // block covers 392 to 464, so the next part starts at 470.
    if (!setup) return 400;
    menu.settings_button(392, setup->first,
                         model.hosting && !lobby.running && setup->second != SetupScope::savegame);
    return 470;
}

void lobby_watch_and_kicks(MultiplayerMenu& menu, const MultiplayerModel& model, std::int32_t c) {
    const net::Session& session = *model.session;
    if (session.seat != net::kNoSeat && session.lobby.spectators)
        menu.form.button(kLobbyWatch, ui::Rect{688, c, 284, 38}, mp_text(MpText::watch), true, false);
    // Cleared before the return for guests too, so that a late click on an old kick id finds no
    // entry.
    menu.kick_list.clear();
    if (!model.hosting) return;
    // From 400 there is room for (514 - 400) / 40 = 2 rows, from 470 for one. Further spectators
    // get no button until there is space.
    const auto room = static_cast<std::size_t>(std::max(0, (514 - c) / 40));
    // The first member is passed over and gets no kick button here.
    for (std::size_t i = 1; i < session.members.size() && menu.kick_list.size() < room; ++i) {
        const net::Member& member = session.members[i];
        // Members with a seat are kicked from their row in the seat list.
        if (member.seat != net::kNoSeat) continue;
        // Position, id and list entry all use the size before the entry is added, so the k-th
        // button belongs to kick_list[k].
        const std::int32_t y = c + 46 + 40 * lobby_i32(menu.kick_list.size());
        menu.form.label(ui::Rect{688, y, 130, 38}, member.name, ui::Align::left, LobbyTone::muted);
        menu.form.button(kLobbyFirstKick + lobby_i32(menu.kick_list.size()), ui::Rect{822, y, 150, 38},
                         mp_text(MpText::kick), true, false);
        menu.kick_list.emplace_back(i, member.name);
    }
}

void lobby_lower_right(MultiplayerMenu& menu, const MultiplayerModel& model, bool start_list) {
    // The start list comes before the download progress, and the hint about starting appears only
    // when neither applies.
    if (start_list) {
        menu.form.paragraph(ui::Rect{684, 560, 292, 30}, mp_text(MpText::starting), LobbyTone::highlight, 22,
                            {});
        menu.form.paragraph(ui::Rect{684, 592, 292, 70}, mp_text(MpText::starting_hint), LobbyTone::muted, 22,
                            {});
    } else if (model.join_stage != 0) {
        menu.layout_join_progress(model, ui::Rect{684, 560, 292, 100});
    } else {
        menu.form.paragraph(ui::Rect{684, 560, 292, 100},
                            mp_text(model.hosting ? MpText::start_hint : MpText::wait_host_start),
                            LobbyTone::muted, 22, {});
    }
}

void lobby_buttons(MultiplayerMenu& menu, const MultiplayerModel& model, bool start_list) {
    const net::Session& session = *model.session;
    menu.form.button(kLobbyLeave, ui::Rect{40, 690, 180, 44}, mp_text(MpText::leave), true, false);
    // Only a guest with a seat has this button, and only before the game runs. Its pressed look
    // comes from the menu's own flag, which a click changes at once.
    if (session.seat != net::kNoSeat && !model.hosting && !session.lobby.running)
        menu.form.button(kLobbyReady, ui::Rect{560, 690, 200, 44}, mp_text(MpText::ready), true, menu.ready);
    if (!model.hosting) return;
    // Both buttons share one place: while players load, the host can start without waiting; before
    // that, the start button waits for everyone_ready.
    if (start_list) {
        menu.form.button(kLobbyStartNow, ui::Rect{764, 690, 220, 44}, mp_text(MpText::start_now), true,
                         false);
    } else {
        menu.form.button(kLobbyStart, ui::Rect{764, 690, 220, 44}, mp_text(MpText::start),
                         model.everyone_ready, true);
    }
}

// --- the seat list ---------------------------------------------------------------

struct LobbySeatText {
    std::string name;
    std::string state;
    LobbyTone state_tone = LobbyTone::normal;
};

LobbySeatText lobby_seat_text(const MultiplayerModel& model, std::uint8_t s) {
    const net::Session& session = *model.session;
    const net::LobbySeat& seat = session.lobby.seats[s];
    // A fixed seat leaves the switch and gives empty texts; layout_seats does not list such seats.
    switch (seat.kind) {
        case LobbySeatKind::Open:
            return {mp_text(MpText::seat_open), mp_text(MpText::free), LobbyTone::muted};
        case LobbySeatKind::Person: {
            std::string name = seat.name;
            // The seat has no mark for the host, so the member sitting on it is looked up.
            const bool host_sits = std::any_of(session.members.begin(), session.members.end(),
                                               [s](const net::Member& m) { return m.host && m.seat == s; });
            // The own seat is tested first, so a host sees "you" on it and the others see "host".
            if (s == session.seat) {
                name += ' ' + mp_text(MpText::you);
            } else if (host_sits) {
                name += ' ' + mp_text(MpText::host);
            }
            return {std::move(name), mp_text(seat.ready ? MpText::ready : MpText::choosing),
                    seat.ready ? LobbyTone::normal : LobbyTone::muted};
        }
        case LobbySeatKind::Computer:
            return {mp_text(MpText::seat_computer), mp_text(MpText::ready), LobbyTone::normal};
        case LobbySeatKind::Blocked:
            return {mp_text(MpText::seat_blocked), {}, LobbyTone::muted};
        case LobbySeatKind::Fixed:
            break;
    }
    return {};
}

void lobby_seat_row(MultiplayerMenu& menu, const MultiplayerModel& model, std::uint8_t s, std::int32_t y,
                    std::int32_t h) {
    const net::Session& session = *model.session;
    const net::LobbySeat& seat = session.lobby.seats[s];
    // The button is 30 wide and lies behind the swatch of 22, so the colour itself appears to be
    // what is clicked.
    if (menu.may_choose_banner(model, s)) {
        menu.form.button(kLobbyFirstBannerSeat + s, ui::Rect{48, y, 30, h - 2}, {}, true,
                         menu.banner_open && menu.banner_seat == s);
    }
    menu.form.swatch(ui::Rect{52, y + 4, 22, h - 10}, lobby_swatch_colour(menu, seat.banner));
    LobbySeatText text = lobby_seat_text(model, s);
    const bool person = seat.kind == LobbySeatKind::Person;
    // For the host the name of a seat without a person is a button that changes the seat's kind.
    if (model.hosting && !person) {
        menu.form.button(kLobbyFirstSeatKind + s, ui::Rect{84, y, 250, h - 2}, std::move(text.name), true,
                         false);
    } else {
        menu.form.label(ui::Rect{80, y, 260, h - 2}, std::move(text.name), ui::Align::left,
                        person ? LobbyTone::normal : LobbyTone::muted);
    }
    // Only the string is moved out of `text`; the tone is a separate field and can still be read
    // in the same call.
    menu.form.label(ui::Rect{344, y, 150, h - 2}, std::move(text.state), ui::Align::left, text.state_tone);
    const ui::Rect action{500, y, 150, h - 2};
    // A row has at most one action, since kicking needs a person on the seat and taking needs an
    // open one. The host gets no kick button on the own seat.
    if (model.hosting && person && s != session.seat) {
        menu.form.button(kLobbyFirstRemove + s, action, mp_text(MpText::kick), true, false);
    } else if (seat.kind == LobbySeatKind::Open && s != session.seat && !session.lobby.running) {
        menu.form.button(kLobbyFirstTake + s, action, mp_text(MpText::take), true, false);
    }
}

std::string lobby_watcher_names(const net::Session& session) {
    std::string names;
    for (const net::Member& member : session.members) {
        if (member.seat != net::kNoSeat) continue;
        if (!names.empty()) names += ", ";
        names += member.name;
    }
    return names.empty() ? mp_text(MpText::nobody) : names;
}

// --- the start list ---------------------------------------------------------------

struct LobbyLoadState {
    std::string text;
    // The filled part of the progress bar, from 0 to 1. At 1 lobby_start_row also switches the
    // text from muted to normal.
    double fraction = 0.0;
};

LobbyLoadState lobby_load_state(const MultiplayerModel& model, const net::Member& member) {
    // Any state but 1 counts as ready, the same test layout_start_list uses for its count.
    if (member.state != 1) return {mp_text(MpText::ready), 1.0};
    const bool own = member.seat == model.session->seat;
    if (own && !model.hosting && model.join_stage == 2 && model.total_bytes != 0) {
        // Held at the total, so that the percentage cannot pass 100 nor the bar its end.
        const std::uint64_t received = std::min(model.received_bytes, model.total_bytes);
        // The product is made in 128 bits because a large byte count times 100 may not fit in 64.
        // 750 of 1000 bytes give 75.
        const auto percent =
            static_cast<std::uint64_t>(static_cast<unsigned __int128>(received) * 100 / model.total_bytes);
        return {mp_text(MpText::load_percent, std::to_string(percent)),
                static_cast<double>(received) / static_cast<double>(model.total_bytes)};
    }
    // Everything has arrived but the member has not finished loading, so the bar is full while the
    // text still says so.
    if (member.percent > 99 || (own && model.join_stage == 3)) return {mp_text(MpText::load_loading), 1.0};
    if (member.percent == 0) return {mp_text(MpText::load_waiting), 0.0};
    return {mp_text(MpText::load_percent, std::to_string(member.percent)), member.percent / 100.0};
}

std::string lobby_member_name(const MultiplayerModel& model, const net::Member& member) {
    const net::Session& session = *model.session;
    const bool own_seat = session.seat != net::kNoSeat && member.seat == session.seat;
    // A host without a seat cannot be recognised by seat number, so the host flag is used instead.
    const bool own_host = session.seat == net::kNoSeat && model.hosting && member.host;
    if (own_seat || own_host) return member.name + ' ' + mp_text(MpText::you);
    if (!member.host) {
        return member.seat == net::kNoSeat ? member.name + ' ' + mp_text(MpText::spectator) : member.name;
    }
    return member.name + ' ' + mp_text(MpText::host);
}

void lobby_start_row(MultiplayerMenu& menu, const MultiplayerModel& model, const net::Member& member,
                     std::int32_t y, std::int32_t h) {
    const net::Lobby& lobby = model.session->lobby;
    const bool seated = lobby_has_seat(lobby, member.seat);
    // `y` is the top of the bar, and the labels start 8 above it so that both share a centre line.
    // For a row of 36, the label runs from y - 8 to y + 26 and the bar from y to y + 18, both
    // centred on y + 9.
    if (seated)
        menu.form.swatch(ui::Rect{52, y - 4, 22, h - 10},
                         lobby_swatch_colour(menu, lobby.seats[member.seat].banner));
    menu.form.label(ui::Rect{80, y - 8, 250, h - 2}, lobby_member_name(model, member), ui::Align::left,
                    seated ? LobbyTone::normal : LobbyTone::muted);
    LobbyLoadState state = lobby_load_state(model, member);
    menu.form.progress(ui::Rect{338, y, 190, h - 18}, state.fraction);
    menu.form.label(ui::Rect{538, y - 8, 114, h - 2}, std::move(state.text), ui::Align::left,
                    state.fraction >= 1.0 ? LobbyTone::normal : LobbyTone::muted);
}

// The "-" and "+" buttons of a paged list.
void lobby_pager(MultiplayerMenu& menu, std::int32_t up, std::int32_t y, std::size_t top, std::size_t visible,
                 std::size_t count) {
    // A button appears only where there is something to scroll to, so a list that fits has none.
    if (top > 0) menu.form.button(up, ui::Rect{576, y, 36, 30}, "-", true, false);
    if (top + visible < count) menu.form.button(up + 1, ui::Rect{616, y, 36, 30}, "+", true, false);
}

bool lobby_inside(const std::array<std::int32_t, 2>& point, const ui::Rect& area) {
    // The left and top edges belong to the area, the right and bottom ones do not, so areas that
    // touch never both match.
    return point[0] >= area.x && point[1] >= area.y && point[0] < area.x + area.w &&
           point[1] < area.y + area.h;
}

}  // namespace

void MultiplayerMenu::layout_lobby(const MultiplayerModel& model) {
    if (model.session == nullptr) return;
    const net::Session& session = *model.session;
    lobby_title(*this, model);
    // The order of these steps counts. The height used here fixes how many chat rows fit,
    // lobby_follow_chat needs that number to limit the scroll, and lobby_chat needs the limited
    // value.
    const std::int32_t used = lobby_upper_list(*this, model);
    const bool start_list = lobby_start_list_shown(session);
    lobby_fit_chat(*this, model, used);
    lobby_follow_chat(*this, model);
    // 58 below the used height is also where the first chat row would be.
    if (banner_open) layout_banner_choice(model, used + 58);
    lobby_chat(*this, model, used);
    lobby_chat_input(*this);
    lobby_options(*this, session.lobby);
    const std::int32_t c = lobby_settings(*this, model);
    lobby_watch_and_kicks(*this, model, c);
    lobby_lower_right(*this, model, start_list);
    lobby_buttons(*this, model, start_list);
}

std::int32_t MultiplayerMenu::layout_seats(const MultiplayerModel& model) {
    if (model.session == nullptr) return 0;
    const net::Session& session = *model.session;
    std::vector<std::uint8_t> listed;
    // Stopping before kNoSeat keeps each number within 8 bits and clear of the value for no seat.
    for (std::size_t s = 0; s < session.lobby.seats.size() && s < net::kNoSeat; ++s) {
        // Fixed seats are skipped but the others keep their numbers, so a row's place in the list
        // is not its seat number. Click ids are built from the seat number.
        if (session.lobby.seats[s].kind != LobbySeatKind::Fixed)
            listed.push_back(static_cast<std::uint8_t>(s));
    }
    seat_count = listed.size();
    seat_visible = std::min(seat_count, kLobbyMostSeatRows);
    // The "+" button adds a whole page without a check, and seats may have gone; both are
    // corrected here before the rows are drawn.
    seat_top = std::min(seat_top, seat_count - seat_visible);
    // Long lists get lower rows: 8 seats take 8 * 36 = 288, 12 seats 12 * 30 = 360.
    const std::int32_t h = seat_count < 9 ? 36 : 30;
    const std::int32_t rows_height = lobby_i32(seat_visible) * h;
    seat_area = ui::Rect{40, 84, 620, rows_height + 50};
    form.panel(seat_area);
    for (std::size_t i = 0; i < seat_visible; ++i)
        lobby_seat_row(*this, model, listed[seat_top + i], 96 + h * lobby_i32(i), h);
    const std::int32_t below = rows_height + 100;
    // Shorter when the list is paged: 48 + 520 ends at 568, and the "-" button starts at 576.
    form.label(ui::Rect{48, below, seat_visible < seat_count ? 520 : 600, 30},
               mp_text(MpText::watchers, lobby_watcher_names(session)), ui::Align::left, LobbyTone::muted);
    lobby_pager(*this, kLobbySeatUp, below, seat_top, seat_visible, seat_count);
    // The panel ends at rows_height + 134 and the chat panel starts 50 below this value, at
    // rows_height + 146, which leaves a gap of 12.
    return rows_height + 96;
}

std::int32_t MultiplayerMenu::layout_start_list(const MultiplayerModel& model) {
    if (model.session == nullptr) return 0;
    const std::vector<net::Member>& members = model.session->members;
    // This list has one row per member, spectators included, so its length differs from that of
    // the seat list.
    start_visible = std::min(members.size(), kLobbyMostStartRows);
    start_top = std::min(start_top, members.size() - start_visible);
    const std::int32_t h = members.size() < 9 ? 36 : 30;
    const std::int32_t rows_height = lobby_i32(start_visible) * h;
    start_area = ui::Rect{40, 84, 620, rows_height + 50};
    form.panel(start_area);
    // All members are counted, not only the rows in view, but just those with a seat. A spectator
    // still loading has a row and does not affect the numbers.
    std::size_t seated = 0;
    std::size_t loaded = 0;
    for (const net::Member& member : members) {
        if (member.seat == net::kNoSeat) continue;
        ++seated;
        if (member.state != 1) ++loaded;
    }
    for (std::size_t i = 0; i < start_visible; ++i)
        lobby_start_row(*this, model, members[start_top + i], 104 + h * lobby_i32(i), h);
    const std::int32_t below = rows_height + 100;
    form.label(ui::Rect{48, below, 500, 30},
               mp_text(MpText::starting_count, std::to_string(loaded), std::to_string(seated)),
               ui::Align::left, LobbyTone::muted);
    lobby_pager(*this, kLobbyStartUp, below, start_top, start_visible, members.size());
    return rows_height + 96;
}

void MultiplayerMenu::layout_banner_choice(const MultiplayerModel& model, std::int32_t y) {
    // Emptied before any return, so that ids of an earlier layout cannot pick a banner.
    shown_banners.clear();
    if (model.session == nullptr) return;
    const net::Lobby& lobby = model.session->lobby;
    form.label(ui::Rect{48, y, 604, 28}, mp_text(MpText::choose_banner), ui::Align::left,
               LobbyTone::highlight);
    const std::size_t n = lobby.banners.size();
    const std::int32_t room = 584 - y;
    // The test for room keeps a negative number out of the unsigned cast. With y at 298 there are
    // 286 units, enough for 11 rows of 26.
    const std::size_t fit = room < 1 ? 0 : static_cast<std::size_t>(room / 26);
    // Adding 5, one less than the columns, rounds up to whole rows: 20 banners give 25 / 6 = 4.
    const std::size_t needed = (std::min(n, kLobbyMostBanners) + 5) / kLobbyBannerColumns;
    const std::size_t rows = std::min(fit, needed);
    // Without this return the next line would divide by zero.
    if (rows == 0) return;
    // The rows share the space but grow to 36 at most: 4 rows in 286 units get 36 each, 11 rows
    // get 26.
    const std::int32_t row_height = std::min(room / lobby_i32(rows), 36);
    const std::uint16_t own = lobby_has_seat(lobby, banner_seat) ? lobby.seats[banner_seat].banner : 0;
    for (std::size_t i = 0; i < rows * kLobbyBannerColumns && i < n; ++i) {
        const std::uint16_t b = lobby.banners[i];
        const std::int32_t x0 = 50 + 100 * lobby_i32(i % kLobbyBannerColumns);
        const std::int32_t top = y + 32 + row_height * lobby_i32(i / kLobbyBannerColumns);
        bool taken = false;
        for (std::size_t s = 0; s < lobby.seats.size(); ++s) {
            const net::LobbySeat& seat = lobby.seats[s];
            // Only a person on another seat blocks a banner. One used by a computer or an open
            // seat can still be chosen.
            if (s != banner_seat && seat.kind == LobbySeatKind::Person && seat.banner == b) taken = true;
        }
        form.button(kLobbyFirstBanner + lobby_i32(i), ui::Rect{x0, top, 96, row_height - 2}, {}, !taken,
                    lobby_has_seat(lobby, banner_seat) && b == own);
        form.swatch(ui::Rect{x0 + 5, top + 6, 16, row_height - 14}, lobby_swatch_colour(*this, b));
        form.label(ui::Rect{x0 + 24, top, 70, row_height - 2}, banner_label(b), ui::Align::left,
                   taken ? LobbyTone::muted : LobbyTone::normal);
        // Added for taken banners too, so that the position in this list stays equal to the
        // button's offset from kLobbyFirstBanner.
        shown_banners.push_back(b);
    }
}

// Only the area's left edge, top and width count.
void MultiplayerMenu::layout_join_progress(const MultiplayerModel& model, ui::Rect area) {
    const MpText text = model.join_stage == 1   ? MpText::game_waiting
                        : model.join_stage == 2 ? MpText::game_receiving
                                                : MpText::game_loading;
    form.paragraph(ui::Rect{area.x, area.y, area.w, 48}, mp_text(text), LobbyTone::highlight, 22, {});
    double fraction = 0.0;
    // A total of 0 gives an empty bar and no byte count, and avoids the division.
    if (model.join_stage == 2 && model.total_bytes != 0) {
        fraction = static_cast<double>(std::min(model.received_bytes, model.total_bytes)) /
                   static_cast<double>(model.total_bytes);
    } else if (model.join_stage == 3) {
        fraction = 1.0;
    }
    form.progress(ui::Rect{area.x + 8, area.y + 52, area.w - 16, 20}, fraction);
    if (model.join_stage != 2 || model.total_bytes == 0) return;
    const std::uint64_t received = model.received_bytes / kLobbyMiB;
    // The total is rounded up and the received amount down, so an unfinished transfer never reads
    // as complete: 1.5 of 2.5 MiB is shown as 1 of 3. Testing the remainder avoids a sum that
    // could overflow.
    const std::uint64_t total = model.total_bytes / kLobbyMiB + (model.total_bytes % kLobbyMiB != 0 ? 1 : 0);
    form.label(ui::Rect{area.x, area.y + 74, area.w, 26},
               mp_text(MpText::game_bytes, std::to_string(received), std::to_string(total)),
               ui::Align::centre, LobbyTone::muted);
}

// Wrapping is costly and the rows are needed several times per layout, so they are cached. The
// returned reference is to the cache itself, whose contents change at the next rebuild.
const std::vector<MultiplayerMenu::ChatRow>& MultiplayerMenu::chat_rows(const MultiplayerModel& model) {
    const std::deque<ChatLine>& chat = model.chat;
    ChatCache& cache = chat_cache;
    // The cache holds while the first and last number, the count and the font are the same, so a
    // line's text must not change under its number. An empty chat is rebuilt each time, which
    // costs nothing and keeps front() from being called on it.
    if (cache.made && !chat.empty() && cache.first_serial == chat.front().number &&
        cache.last_serial == chat.back().number && cache.count == chat.size() && cache.font == chat_font) {
        return cache.rows;
    }
    cache.rows.clear();
    for (std::size_t i = 0; i < chat.size(); ++i) {
        const ChatLine& line = chat[i];
        // The prefix is wrapped together with the text, so the sender's name uses up width in the
        // first row.
        std::vector<std::string> wrapped =
            ui::wrap_lines(chat_font, chat_prefix(line) + line.text, kLobbyChatWidth);
        for (std::size_t j = 0; j < wrapped.size(); ++j)
            cache.rows.push_back(ChatRow{i, line.number, std::move(wrapped[j]), j == 0});
    }
    cache.first_serial = chat.empty() ? 0 : chat.front().number;
    cache.last_serial = chat.empty() ? 0 : chat.back().number;
    cache.count = chat.size();
    cache.font = chat_font;
    cache.made = true;
    return cache.rows;
}

bool MultiplayerMenu::may_choose_banner(const MultiplayerModel& model, std::uint8_t seat) const {
    if (model.session == nullptr) return false;
    const net::Session& session = *model.session;
    const net::Lobby& lobby = session.lobby;
    if (lobby.running || lobby.banners.empty() || !lobby_has_seat(lobby, seat)) return false;
    // A player may choose for the own seat. The host may also choose for open, computer and
    // blocked seats, but not for another person.
    if (seat == session.seat) return true;
    const LobbySeatKind kind = lobby.seats[seat].kind;
    return model.hosting && kind != LobbySeatKind::Person && kind != LobbySeatKind::Fixed;
}

std::string MultiplayerMenu::banner_label(std::uint16_t banner) const {
    if (banner < banners.size()) return banner_name(banners[banner].name);
    return std::to_string(banner);
}

void MultiplayerMenu::click_lobby(const MultiplayerModel& model, std::int32_t id,
                                  std::vector<MultiplayerEvent>& events) {
    // The reference points into `events` and is good only until the next event is added, so each
    // caller fills it in at once.
    const auto ask = [&events](LobbyKind kind) -> MultiplayerEvent& {
        events.emplace_back();
        events.back().kind = kind;
        return events.back();
    };
    switch (id) {
        case kLobbyLeave:
            ask(LobbyKind::leave);
            return;
        case kLobbyReady:
            // The flag flips here first, and the event carries the new value.
            ready = !ready;
            ask(LobbyKind::set_ready).ready = ready;
            return;
        case kLobbyStart:
            ask(LobbyKind::start);
            return;
        case kLobbyStartNow:
            ask(LobbyKind::start_now);
            return;
        case kLobbyWatch:
            // Giving up the seat is a request for no seat. The ready flag goes with it, as it does
            // when another seat is taken.
            ask(LobbyKind::take_seat).seat = net::kNoSeat;
            ready = false;
            return;
        case kLobbyStartUp:
            // Goes up by one page, or by what is left above, so the unsigned value cannot wrap.
            start_top -= std::min(start_top, start_visible);
            return;
        case kLobbyStartDown:
            // May go past the end; layout_start_list brings it back.
            start_top += start_visible;
            return;
        case kLobbySeatUp:
            seat_top -= std::min(seat_top, seat_visible);
            return;
        case kLobbySeatDown:
            seat_top += seat_visible;
            return;
        case kSettingsButton: {
            if (model.session == nullptr) return;
            const net::Lobby& lobby = model.session->lobby;
            const auto setup = read_lobby_setup(lobby.setup);
            // The layout shows no settings button for a setup it cannot read, and a click that
            // comes anyway does nothing.
            if (!setup) return;
            const auto mode = model.hosting && !lobby.running ? GameSettingsMenu::Mode::apply
                                                              : GameSettingsMenu::Mode::view;
            open_settings(setup->first, setup->second, mode, read_lobby_level(lobby.setup), false);
            return;
        }
        default:
            break;
    }
    // lobby_seat_of gives nothing outside its own range or for a seat that has gone, so at most
    // one of these branches applies.
    if (const auto seat = lobby_seat_of(model, id, kLobbyFirstTake)) {
        ask(LobbyKind::take_seat).seat = *seat;
        ready = false;
    } else if (const auto owner = lobby_seat_of(model, id, kLobbyFirstBannerSeat)) {
        // Read before banner_seat is overwritten: a click on the same seat closes the choice, a
        // click on another moves it there.
        const bool was_open = banner_open && banner_seat == *owner;
        banner_open = !was_open;
        banner_seat = *owner;
    } else if (const auto removed = lobby_seat_of(model, id, kLobbyFirstRemove)) {
        ask(LobbyKind::kick).seat = *removed;
    } else if (const auto changed = lobby_seat_of(model, id, kLobbyFirstSeatKind)) {
        // The session is present, since lobby_seat_of gives no seat without one.
        const net::Lobby& lobby = model.session->lobby;
        MultiplayerEvent& event = ask(LobbyKind::set_seat);
        event.seat = *changed;
        // A computer or a blocked seat is opened. An open one becomes blocked where
        // may_block_seats allows it and a computer otherwise, so repeated clicks switch between
        // two kinds.
        if (lobby.seats[*changed].kind != LobbySeatKind::Open) {
            event.seat_kind = static_cast<std::uint8_t>(LobbySeatKind::Open);
        } else {
            event.seat_kind = static_cast<std::uint8_t>(may_block_seats(lobby) ? LobbySeatKind::Blocked
                                                                               : LobbySeatKind::Computer);
        }
    } else if (id >= kLobbyFirstBanner && id < kLobbyFirstSeatKind) {
        const auto k = static_cast<std::size_t>(id - kLobbyFirstBanner);
        // A click that comes after the choice was closed, or beyond the banners last shown, is
        // dropped.
        if (!banner_open || k >= shown_banners.size()) return;
        MultiplayerEvent& event = ask(LobbyKind::set_banner);
        event.seat = banner_seat;
        event.banner = shown_banners[k];
        banner_open = false;
    } else if (id >= kLobbyFirstKick && id < kLobbyFirstBanner) {
        const auto k = static_cast<std::size_t>(id - kLobbyFirstKick);
        if (model.session == nullptr || k >= kick_list.size()) return;
        // The index was stored at the last layout, and the member list may have become shorter
        // since.
        if (kick_list[k].first >= model.session->members.size()) return;
        MultiplayerEvent& event = ask(LobbyKind::kick_member);
        event.member = kick_list[k].first;
        event.seat = net::kNoSeat;
        event.text = kick_list[k].second;
    }
}

bool MultiplayerMenu::wheel_lobby(const MultiplayerModel& model, int steps) {
    // The layout leaves only one of the two counts above 0, so just the list in view can match.
    // With the pointer elsewhere the wheel moves the chat.
    if (seat_visible > 0 && lobby_inside(pointer, seat_area)) {
        seat_top = scrolled(seat_top, steps, seat_count - std::min(seat_count, seat_visible));
    } else if (start_visible > 0 && lobby_inside(pointer, start_area)) {
        const std::size_t members = model.session == nullptr ? 0 : model.session->members.size();
        start_top = scrolled(start_top, steps, members - std::min(members, start_visible));
    } else if (!banner_open && chat_visible > 0) {
        const std::size_t rows = chat_rows(model).size();
        const std::size_t largest = rows - std::min(rows, chat_visible);
        // chat_back counts from the end and scrolled() works from the top, so the value is
        // converted there and back. With 40 rows and 11 visible the largest top is 29; 5 back is
        // top 24, and a new top of 21 becomes 8 back.
        const std::size_t top = largest - std::min(largest, chat_back);
        chat_back = largest - scrolled(top, steps, largest);
    }
    return true;
}

}  // namespace tavro::app
