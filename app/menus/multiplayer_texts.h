/*
 * Numbers the multiplayer messages and ties each number to its catalogue key, with functions that
 * turn them into screen or log text. A value is used directly as an index into the key table, so
 * enum, count and table have to change together, and a compile-time check stops the build when
 * their numbering disagrees. The overloads of mp_text are picked by the type of their first
 * argument: a message value, an end reason or a refusal reason. The keys for those reasons, for
 * download sizes and for the package question sit beside the functions that use them and have no
 * value here.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assets/content_package.h"
#include "net/messages.h"

namespace tavro::app {

// Every text that multiplayer shows, one value per catalogue key; each value
// is named after its key without the leading "net.".
enum class MpText : std::uint8_t {
    // Values run from 0 to 115 without a gap, because each one is also a row number in kTexts.
    // Writing the numbers out makes a mismatch with the table easy to spot by eye.
    multiplayer = 0,
    your_name = 1,
    games = 2,
    col_game = 3,
    col_host = 4,
    col_players = 5,
    col_state = 6,
    col_ping = 7,
    state_lobby = 8,
    state_running = 9,
    state_running_join = 10,
    state_running_watch = 11,
    state_other_version = 12,
    no_games_found = 13,
    search_hint = 14,
    connect_directly = 15,
    host_address = 16,
    // A separate key from password_optional, so changing the wording of one leaves the other as it
    // was.
    password = 17,
    connect = 18,
    create_game = 19,
    host_hint = 20,
    back = 21,
    refresh = 22,
    join = 23,
    create_title = 24,
    new_endless = 25,
    scenario = 26,
    savegame = 27,
    level = 28,
    world_number = 29,
    roll = 30,
    players = 31,
    player_count = 32,
    endless_hint = 33,
    scenario_hint = 34,
    savegame_hint = 35,
    no_savegames = 36,
    session = 37,
    game_title = 38,
    password_optional = 39,
    show_on_lan = 40,
    allow_join_running = 41,
    allow_spectators = 42,
    computer_takes_over = 43,
    host_controls_speed = 44,
    host_only = 45,
    port = 46,
    open_lobby = 47,
    default_title = 48,
    endless_game = 49,
    // Not the same message as level: the two have their own keys and are translated independently.
    level_n = 50,
    watchers = 51,
    nobody = 52,
    seat_open = 53,
    seat_computer = 54,
    seat_blocked = 55,
    ready = 56,
    choosing = 57,
    // The enum is scoped, so this name does not clash with the C library's free.
    free = 58,
    take = 59,
    kick = 60,
    you = 61,
    host = 62,
    // The chat messages are split by number: this one and the next stand here, the others from 93
    // to 102. The order is numeric, not by subject, and putting a value in the middle would mean
    // renumbering all later ones and moving their rows.
    chat = 63,
    chat_hint = 64,
    leave = 65,
    start = 66,
    start_hint = 67,
    wait_host_start = 68,
    watch = 69,
    yes = 70,
    no = 71,
    connecting = 72,
    player_joined = 73,
    player_left = 74,
    computer_took_over = 75,
    lagging = 76,
    // Three keys end in "desync": this value reads "net.desync", while the end reason reads
    // "net.end.desync" and the refusal "net.refused.desync". A change to one wording does not
    // reach the other two.
    desync = 77,
    waiting = 78,
    host_port = 79,
    cannot_host = 80,
    // Distinct from the text for a session that ended with a failed connection, which mp_text
    // finds under "net.end.connect_failed" from the end reason.
    cannot_connect = 81,
    start_failed = 82,
    host_left_saved = 83,
    host_moving = 84,
    host_moved = 85,
    host_moved_you = 86,
    choose_banner = 87,
    dropped = 88,
    reconnecting = 89,
    speed_refused = 90,
    allow_spectator_chat = 91,
    spectators_speed = 92,
    chat_all = 93,
    chat_close = 94,
    chat_to_label = 95,
    chat_to_you = 96,
    chat_to_you_and = 97,
    chat_to = 98,
    // Has its own key beside chat_hint and chat_hint_private, so a new wording for the chat hint
    // may be needed in up to three catalogue entries.
    chat_hint_all = 99,
    chat_hint_private = 100,
    chat_read_only = 101,
    chat_missed = 102,
    package_kept = 103,
    game_waiting = 104,
    game_receiving = 105,
    game_bytes = 106,
    game_loading = 107,
    starting = 108,
    starting_hint = 109,
    starting_count = 110,
    load_waiting = 111,
    load_percent = 112,
    load_loading = 113,
    spectator = 114,
    // The highest value. A further message takes 116, a row at the end of kTexts and a
    // kMpTextCount of 117.
    start_now = 115,
};

// One more than the highest value. If the count grows without a new row, the spare row is
// zero-filled: its text reads as 0, which differs from its position, and the order check fails. A
// row too many does not compile.
inline constexpr std::size_t kMpTextCount = 116;

// One table entry. Lookup reads only the key, since the position already identifies the message.
struct MpTextRow {
    // Repeats the row's own position, which gives the order check something to compare.
    MpText text;
    // Must point to a zero-terminated string, because mp_key measures its length when it makes the
    // view. The order check does not look at it, so the spelling has to be matched with the
    // catalogue by hand.
    const char* key;
};

// One row per value in numeric order, so a value indexes its own row.
inline constexpr std::array<MpTextRow, kMpTextCount> kTexts = {{
    {MpText::multiplayer, "net.multiplayer"},
    {MpText::your_name, "net.your_name"},
    {MpText::games, "net.games"},
    {MpText::col_game, "net.col_game"},
    {MpText::col_host, "net.col_host"},
    {MpText::col_players, "net.col_players"},
    {MpText::col_state, "net.col_state"},
    {MpText::col_ping, "net.col_ping"},
    {MpText::state_lobby, "net.state_lobby"},
    {MpText::state_running, "net.state_running"},
    {MpText::state_running_join, "net.state_running_join"},
    {MpText::state_running_watch, "net.state_running_watch"},
    {MpText::state_other_version, "net.state_other_version"},
    {MpText::no_games_found, "net.no_games_found"},
    {MpText::search_hint, "net.search_hint"},
    {MpText::connect_directly, "net.connect_directly"},
    {MpText::host_address, "net.host_address"},
    {MpText::password, "net.password"},
    {MpText::connect, "net.connect"},
    {MpText::create_game, "net.create_game"},
    {MpText::host_hint, "net.host_hint"},
    {MpText::back, "net.back"},
    {MpText::refresh, "net.refresh"},
    {MpText::join, "net.join"},
    {MpText::create_title, "net.create_title"},
    {MpText::new_endless, "net.new_endless"},
    {MpText::scenario, "net.scenario"},
    {MpText::savegame, "net.savegame"},
    {MpText::level, "net.level"},
    {MpText::world_number, "net.world_number"},
    {MpText::roll, "net.roll"},
    {MpText::players, "net.players"},
    {MpText::player_count, "net.player_count"},
    {MpText::endless_hint, "net.endless_hint"},
    {MpText::scenario_hint, "net.scenario_hint"},
    {MpText::savegame_hint, "net.savegame_hint"},
    {MpText::no_savegames, "net.no_savegames"},
    {MpText::session, "net.session"},
    {MpText::game_title, "net.game_title"},
    {MpText::password_optional, "net.password_optional"},
    {MpText::show_on_lan, "net.show_on_lan"},
    {MpText::allow_join_running, "net.allow_join_running"},
    {MpText::allow_spectators, "net.allow_spectators"},
    {MpText::computer_takes_over, "net.computer_takes_over"},
    {MpText::host_controls_speed, "net.host_controls_speed"},
    {MpText::host_only, "net.host_only"},
    {MpText::port, "net.port"},
    {MpText::open_lobby, "net.open_lobby"},
    {MpText::default_title, "net.default_title"},
    {MpText::endless_game, "net.endless_game"},
    {MpText::level_n, "net.level_n"},
    {MpText::watchers, "net.watchers"},
    {MpText::nobody, "net.nobody"},
    {MpText::seat_open, "net.seat_open"},
    {MpText::seat_computer, "net.seat_computer"},
    {MpText::seat_blocked, "net.seat_blocked"},
    {MpText::ready, "net.ready"},
    {MpText::choosing, "net.choosing"},
    {MpText::free, "net.free"},
    {MpText::take, "net.take"},
    {MpText::kick, "net.kick"},
    {MpText::you, "net.you"},
    {MpText::host, "net.host"},
    {MpText::chat, "net.chat"},
    {MpText::chat_hint, "net.chat_hint"},
    {MpText::leave, "net.leave"},
    {MpText::start, "net.start"},
    {MpText::start_hint, "net.start_hint"},
    {MpText::wait_host_start, "net.wait_host_start"},
    {MpText::watch, "net.watch"},
    {MpText::yes, "net.yes"},
    {MpText::no, "net.no"},
    {MpText::connecting, "net.connecting"},
    {MpText::player_joined, "net.player_joined"},
    {MpText::player_left, "net.player_left"},
    {MpText::computer_took_over, "net.computer_took_over"},
    {MpText::lagging, "net.lagging"},
    {MpText::desync, "net.desync"},
    {MpText::waiting, "net.waiting"},
    {MpText::host_port, "net.host_port"},
    {MpText::cannot_host, "net.cannot_host"},
    {MpText::cannot_connect, "net.cannot_connect"},
    {MpText::start_failed, "net.start_failed"},
    {MpText::host_left_saved, "net.host_left_saved"},
    {MpText::host_moving, "net.host_moving"},
    {MpText::host_moved, "net.host_moved"},
    {MpText::host_moved_you, "net.host_moved_you"},
    {MpText::choose_banner, "net.choose_banner"},
    {MpText::dropped, "net.dropped"},
    {MpText::reconnecting, "net.reconnecting"},
    {MpText::speed_refused, "net.speed_refused"},
    {MpText::allow_spectator_chat, "net.allow_spectator_chat"},
    {MpText::spectators_speed, "net.spectators_speed"},
    {MpText::chat_all, "net.chat_all"},
    {MpText::chat_close, "net.chat_close"},
    {MpText::chat_to_label, "net.chat_to_label"},
    {MpText::chat_to_you, "net.chat_to_you"},
    {MpText::chat_to_you_and, "net.chat_to_you_and"},
    {MpText::chat_to, "net.chat_to"},
    {MpText::chat_hint_all, "net.chat_hint_all"},
    {MpText::chat_hint_private, "net.chat_hint_private"},
    {MpText::chat_read_only, "net.chat_read_only"},
    {MpText::chat_missed, "net.chat_missed"},
    {MpText::package_kept, "net.package_kept"},
    {MpText::game_waiting, "net.game_waiting"},
    {MpText::game_receiving, "net.game_receiving"},
    {MpText::game_bytes, "net.game_bytes"},
    {MpText::game_loading, "net.game_loading"},
    {MpText::starting, "net.starting"},
    {MpText::starting_hint, "net.starting_hint"},
    {MpText::starting_count, "net.starting_count"},
    {MpText::load_waiting, "net.load_waiting"},
    {MpText::load_percent, "net.load_percent"},
    {MpText::load_loading, "net.load_loading"},
    {MpText::spectator, "net.spectator"},
    {MpText::start_now, "net.start_now"},
}};

// Compares each row's value with its position. If rows 3 and 4 were swapped, row 3 would hold
// value 4 and the result would be false. Being consteval, it runs only in the compiler and costs
// nothing in the game.
consteval bool mp_text_rows_in_order() {
    for (std::size_t i = 0; i < kTexts.size(); ++i)
        if (static_cast<std::size_t>(kTexts[i].text) != i) return false;
    return true;
}
// mp_key relies on this: it indexes without searching, so a misplaced row would show another
// message's text.
static_assert(mp_text_rows_in_order(), "kTexts must hold one row per MpText in numeric order");

// The view refers to a string literal and stays valid for the whole run. The value must be one of
// the named ones, as it is used as an index without a range check.
std::string_view mp_key(MpText text);

// The translated text; arguments fill "{1}" and "{2}" in one pass, so an
// argument holding a placeholder shows as it stands.
std::string mp_text(MpText text);
// Arguments join Windows-1252 text, so a UTF-8 name has to be converted before it is passed in.
std::string mp_text(MpText text, std::string_view first);
// Arguments are matched by number, not by where they appear, so a translation may put "{2}" ahead
// of "{1}" while callers keep the same order.
std::string mp_text(MpText text, std::string_view first, std::string_view second);
// Why a session ended; "" for a value outside the known reasons.
std::string mp_text(net::EndReason reason);
// Why a host refused this computer; the packages name what is missing for
// MissingPackages and are ignored otherwise. "" for an unknown reason.
std::string mp_text(net::RefuseReason reason, std::span<const assets::ContentPackage> packages);

// The log form of a message: the key, then one blank and the Windows-1252
// argument as UTF-8 when there is one.
std::string mp_log(MpText text, std::string_view argument);

// A download size: whole KB rounded up below 1 MiB, else MB to a tenth.
std::string mp_size(unsigned long long bytes);

// The question whether the missing packages should come from the host.
std::string mp_package_offer(std::span<const assets::ContentPackage> packages, unsigned long long bytes);

}  // namespace tavro::app
