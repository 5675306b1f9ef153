/*
 * Lets a host prepare a game and turns the finished choices into a host event. The layout
 * functions show host_setup, the text fields and the model's lists under fixed ids, and
 * click_create sorts a clicked id by the same ranges. The kind of game decides what the left panel
 * holds and what `chosen` means: an index for a scenario, a slot for a savegame. Port and world
 * number stay text while they are edited; create_may_open checks them before host_event turns them
 * into numbers.
 */
#include "app/menus/multiplayer_menu.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/menus/multiplayer_texts.h"
#include "halvkit/core/ascii.h"

namespace tavro::app {

namespace {

using Tone = ui::Form::Tone;

// The kinds are also the offsets of their buttons from kCreateFirstKind, so they must stay 0, 1
// and 2 in the order of the buttons.
constexpr std::uint8_t kCreateEndless = 0;
constexpr std::uint8_t kCreateScenario = 1;
constexpr std::uint8_t kCreateSavegame = 2;
// The limits are used twice, to grey out "-" and "+" and to check the click itself.
constexpr std::uint8_t kCreateFewestPlayers = 4;
constexpr std::uint8_t kCreateMostPlayers = 12;
// Levels 0 to 3 take the ids 30 to 33; more of them must not reach the next id in use, 41.
constexpr std::uint8_t kCreateHighestLevel = 3;

constexpr std::int32_t kCreateFirstKind = 20;
constexpr std::int32_t kCreateFirstLevel = 30;
constexpr std::int32_t kCreateRoll = 41;
constexpr std::int32_t kCreateOpenLobby = 49;
constexpr std::int32_t kCreateBack = 50;
constexpr std::int32_t kCreateListUp = 51;
constexpr std::int32_t kCreateListDown = 52;
constexpr std::int32_t kCreateFewer = 53;
constexpr std::int32_t kCreateMore = 54;
constexpr std::int32_t kCreateFirstRow = 200;

constexpr std::int32_t kCreateListY = 140;
constexpr std::int32_t kCreateRowHeight = 32;
// The last switch ends at 494 + 30 = 524. The settings block is 72 high and so ends at 604, above
// the port field at 620.
constexpr std::int32_t kCreateSettingsY = 532;
constexpr std::int32_t kCreateHintLine = 22;

// One switch of the session panel and the flag of the host setup it shows.
struct CreateCheck {
    std::int32_t id;
    std::int32_t y;
    MpText text;
    // The pointer to member lets the layout and the click work from one table, so a new switch
    // needs only a new entry there.
    bool HostSetup::*flag;
};

// The order on the page comes from `y`, not from the ids. These skip 49 to 54, which belong to
// buttons.
constexpr std::array<CreateCheck, 8> kCreateChecks = {{
    {44, 270, MpText::show_on_lan, &HostSetup::show_on_lan},
    {45, 302, MpText::allow_join_running, &HostSetup::allow_join_running},
    {46, 334, MpText::allow_spectators, &HostSetup::allow_spectators},
    {57, 366, MpText::allow_spectator_chat, &HostSetup::allow_spectator_chat},
    {55, 398, MpText::computer_takes_over, &HostSetup::computer_takes_over},
    {47, 430, MpText::host_only, &HostSetup::host_only},
    {56, 462, MpText::host_controls_speed, &HostSetup::host_controls_speed},
    {58, 494, MpText::spectators_speed, &HostSetup::spectators_speed},
}};

// The spectators' switches mean nothing without spectators, and their say
// over the speed nothing while only the host sets it; the flags are kept so
// that turning spectators on again brings the old choice back.
bool create_check_enabled(const HostSetup& setup, std::int32_t id) {
    // 57 and 58 are the ids of allow_spectator_chat and spectators_speed in kCreateChecks and must
    // change along with them.
    if (id == 57) return setup.allow_spectators;
    if (id == 58) return setup.allow_spectators && !setup.host_controls_speed;
    return true;
}

// A number field's text as a number: digits only, leading zeros allowed,
// at most 32 bits.
std::optional<std::uint32_t> create_number(std::string_view text) {
    const auto value = halvkit::core::decimal_number(text, std::numeric_limits<std::uint32_t>::max());
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// The port field as a UDP port; 0 is no port.
std::optional<std::uint16_t> create_port(std::string_view text) {
    const auto value = create_number(text);
    // 65535 is the last number accepted; 65536 would be cut to 0 by the cast below.
    if (!value || *value == 0 || *value > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

// The world number the host would play: the field's, else the last rolled.
std::uint32_t create_world_number(const MultiplayerMenu& menu) {
    // The fallback serves the settings page and games from a list, where the field may be
    // unreadable. An endless game cannot be opened until the field parses.
    return create_number(menu.seed_text).value_or(menu.rolled_world_number);
}

// The installation's name of a level, else its number counted from 1. An
// empty name counts as none, on the button and in the game's description
// alike.
std::string create_level_name(const MultiplayerModel& model, std::uint8_t level) {
    // The size is checked before the element is read. Level 0 without a name is shown with the
    // number 1.
    if (level < model.level_names.size() && !model.level_names[level].empty())
        return model.level_names[level];
    return mp_text(MpText::level_n, std::to_string(level + 1));
}

bool create_is_list(std::uint8_t kind) {
    return kind == kCreateScenario || kind == kCreateSavegame;
}

// A scenario heading counts as a row here, because it takes up a line of the list. An endless game
// has no list and gives 0.
std::size_t create_list_size(const MultiplayerModel& model, std::uint8_t kind) {
    if (kind == kCreateScenario) return model.scenarios.size();
    if (kind == kCreateSavegame) return model.savegames.size();
    return 0;
}

// The highest first row that still fills the list.
std::size_t create_last_top(const MultiplayerModel& model, std::uint8_t kind) {
    // With 5 entries more than the list has rows this is 5; with fewer entries than rows it is 0
    // instead of a wrapped subtraction.
    const std::size_t n = create_list_size(model, kind);
    return n > MultiplayerMenu::kListRows ? n - MultiplayerMenu::kListRows : 0;
}

// Whether the choices are complete enough to host: a usable port, and a
// world number or a chosen entry.
bool create_may_open(const MultiplayerMenu& menu) {
    // Asked by the layout to enable the button and again by the click. has_chosen says only that a
    // row was picked, so host_event still checks that the entry exists.
    if (!create_port(menu.port_text)) return false;
    if (create_is_list(menu.host_setup.kind)) return menu.has_chosen;
    return create_number(menu.seed_text).has_value();
}

void create_layout_kinds(ui::Form& form, std::uint8_t kind) {
    form.label({40, 28, 560, 40}, mp_text(MpText::create_title), ui::Align::left, Tone::highlight);
    form.button(kCreateFirstKind, {40, 84, 200, 40}, mp_text(MpText::new_endless), true,
                kind == kCreateEndless);
    form.button(kCreateFirstKind + 1, {244, 84, 180, 40}, mp_text(MpText::scenario), true,
                kind == kCreateScenario);
    form.button(kCreateFirstKind + 2, {428, 84, 180, 40}, mp_text(MpText::savegame), true,
                kind == kCreateSavegame);
}

void create_layout_endless(MultiplayerMenu& menu, const MultiplayerModel& model) {
    ui::Form& form = menu.form;
    const HostSetup& setup = menu.host_setup;
    form.label({52, 142, 300, 30}, mp_text(MpText::level), ui::Align::left, Tone::highlight);
    for (std::uint8_t level = 0; level <= kCreateHighestLevel; ++level) {
        // A grid of two by two: even levels go left, odd ones right, and levels 2 and 3 into the
        // lower row. Level 3 is at 344, 230.
        const std::int32_t x = level % 2 == 0 ? 56 : 344;
        const std::int32_t y = level < 2 ? 180 : 230;
        form.button(kCreateFirstLevel + level, {x, y, 280, 42}, create_level_name(model, level), true,
                    setup.level == level);
    }
    form.label({52, 300, 300, 30}, mp_text(MpText::world_number), ui::Align::left, Tone::highlight);
    form.field(MultiplayerMenu::kSeedField, {56, 336, 200, 36}, menu.seed_text, false);
    form.button(kCreateRoll, {264, 336, 140, 36}, mp_text(MpText::roll), true, false);
    form.label({52, 392, 300, 30}, mp_text(MpText::players), ui::Align::left, Tone::highlight);
    form.button(kCreateFewer, {56, 428, 44, 36}, "-", setup.players > kCreateFewestPlayers, false);
    form.label({100, 428, 80, 36}, std::to_string(setup.players), ui::Align::centre, Tone::normal);
    form.button(kCreateMore, {180, 428, 44, 36}, "+", setup.players < kCreateMostPlayers, false);
    form.paragraph({52, 484, 576, 80}, mp_text(MpText::endless_hint), Tone::muted, kCreateHintLine, {});
}

// The scenario or savegame list: one screen of rows from `list_top`, which
// is first held inside the list as it is now.
void create_layout_list(MultiplayerMenu& menu, const MultiplayerModel& model) {
    ui::Form& form = menu.form;
    const std::uint8_t kind = menu.host_setup.kind;
    const std::size_t n = create_list_size(model, kind);
    // The model's list can get shorter between two layouts. Storing the corrected value also keeps
    // create_choose_row on the rows drawn here.
    menu.list_top = std::min(menu.list_top, create_last_top(model, kind));
    for (std::size_t j = 0; j < MultiplayerMenu::kListRows && menu.list_top + j < n; ++j) {
        const std::size_t index = menu.list_top + j;
        const std::int32_t y = kCreateListY + kCreateRowHeight * static_cast<std::int32_t>(j);
        const std::int32_t id = kCreateFirstRow + static_cast<std::int32_t>(j);
        if (kind == kCreateScenario) {
            const MenuScenario& scenario = model.scenarios[index];
            // A heading gets no row widget and so cannot be clicked. Its id is left out rather
            // than given to the next entry, which keeps id minus kCreateFirstRow equal to the line
            // on the screen.
            if (scenario.heading) {
                form.label({52, y, 560, 32}, scenario.name, ui::Align::left, Tone::highlight);
                continue;
            }
            form.row(id, {44, y, 592, 32}, menu.has_chosen && menu.chosen == index);
            form.label({52, y, 576, 32}, scenario.name, ui::Align::left, Tone::normal);
        } else {
            const auto& [slot, name] = model.savegames[index];
            // Compared by slot, where the scenarios above compare by index; `chosen` holds
            // whichever belongs to the current kind.
            form.row(id, {44, y, 592, 32}, menu.has_chosen && menu.chosen == slot);
            form.label({52, y, 576, 32}, name, ui::Align::left, Tone::normal);
        }
    }
    if (kind == kCreateSavegame && n == 0) {
        form.label({52, 142, 560, 30}, mp_text(MpText::no_savegames), ui::Align::left, Tone::normal);
    }
    if (menu.list_top > 0) form.button(kCreateListUp, {556, 498, 36, 30}, "-", true, false);
    if (menu.list_top + MultiplayerMenu::kListRows < n) {
        form.button(kCreateListDown, {596, 498, 36, 30}, "+", true, false);
    }
    const MpText hint = kind == kCreateScenario ? MpText::scenario_hint : MpText::savegame_hint;
    form.paragraph({52, 540, 576, 120}, mp_text(hint), Tone::muted, kCreateHintLine, {});
}

void create_layout_session(MultiplayerMenu& menu) {
    ui::Form& form = menu.form;
    const HostSetup& setup = menu.host_setup;
    form.panel({656, 84, 328, 586});
    form.label({668, 92, 300, 30}, mp_text(MpText::session), ui::Align::left, Tone::highlight);
    form.label({664, 126, 312, 24}, mp_text(MpText::game_title), ui::Align::left, Tone::muted);
    form.field(MultiplayerMenu::kTitleField, {668, 152, 304, 34}, setup.title, false);
    form.label({664, 194, 312, 24}, mp_text(MpText::password_optional), ui::Align::left, Tone::muted);
    form.field(MultiplayerMenu::kHostPasswordField, {668, 220, 304, 34}, setup.password, true);
    // A switch that is disabled still shows its stored flag.
    for (const CreateCheck& check : kCreateChecks) {
        form.check(check.id, {668, check.y, 304, 30}, mp_text(check.text), setup.*check.flag,
                   create_check_enabled(setup, check.id));
    }
    // A savegame brings its own rules.
    if (setup.kind != kCreateSavegame) menu.settings_button(kCreateSettingsY, setup.game_settings(), true);
    form.label({664, 620, 150, 34}, mp_text(MpText::port), ui::Align::left, Tone::muted);
    form.field(MultiplayerMenu::kPortField, {820, 620, 152, 34}, menu.port_text, false);
}

// Steps of the wheel or a page button move `list_top`, held inside the list.
void create_scroll(MultiplayerMenu& menu, const MultiplayerModel& model, std::int64_t rows) {
    // Negative `rows` move up, positive ones down. The old top is first brought inside the list,
    // so that `last - top` below cannot wrap.
    const std::size_t last = create_last_top(model, menu.host_setup.kind);
    const std::size_t top = std::min(menu.list_top, last);
    if (rows < 0) {
        // Plain negation would overflow for the lowest 64-bit value. Adding 1 before and after
        // avoids this: -3 becomes 2, then 3.
        const auto up = static_cast<std::uint64_t>(-(rows + 1)) + 1;
        menu.list_top = up >= top ? 0 : top - static_cast<std::size_t>(up);
    } else {
        const auto down = static_cast<std::uint64_t>(rows);
        // Comparing with the distance left, instead of adding first, keeps a huge step from
        // overflowing. With top 4 and last 6, a step of 5 stops at 6.
        menu.list_top = down >= last - top ? last : top + static_cast<std::size_t>(down);
    }
}

void create_choose_row(MultiplayerMenu& menu, const MultiplayerModel& model, std::int32_t id) {
    // The caller has checked that the id lies in the row range, so the difference is not negative.
    // The index may still be past the end of a short list, hence the checks below.
    const std::size_t index = menu.list_top + static_cast<std::size_t>(id - kCreateFirstRow);
    if (menu.host_setup.kind == kCreateSavegame) {
        if (index >= model.savegames.size()) return;
        // The slot is stored, so the choice still finds its savegame if the list is reordered. A
        // scenario's index depends on the order of model.scenarios.
        menu.chosen = model.savegames[index].first;
    } else if (menu.host_setup.kind == kCreateScenario) {
        if (index >= model.scenarios.size() || model.scenarios[index].heading) return;
        menu.chosen = index;
    } else {
        return;
    }
    menu.has_chosen = true;
}

void create_choose_kind(MultiplayerMenu& menu, std::uint8_t kind) {
    // A click on the current kind returns early and keeps the chosen entry and the scroll
    // position.
    if (menu.host_setup.kind == kind) return;
    menu.host_setup.kind = kind;
    // A slot must not be read as a scenario index or the other way round, so the choice is dropped
    // with the kind.
    menu.has_chosen = false;
    menu.list_top = 0;
}

void create_toggle(HostSetup& setup, std::int32_t id) {
    // The layout's rule is applied to the click too. An id that is no switch passes this test but
    // matches nothing in the table, so it changes nothing.
    if (!create_check_enabled(setup, id)) return;
    for (const CreateCheck& check : kCreateChecks) {
        if (check.id == id) setup.*check.flag = !(setup.*check.flag);
    }
}

void create_open_settings(MultiplayerMenu& menu) {
    // The world number goes into a copy: host_setup keeps its own value, and the text field
    // remains the source.
    HostSetup copy = menu.host_setup;
    copy.world_number = create_world_number(menu);
    menu.open_settings(copy.game_settings(), copy.scope(), GameSettingsMenu::Mode::apply,
                       menu.host_setup.level, true);
}

// Joins kind, level, player count and world number with commas. The world number is read from
// `setup`, so host_event must set it before the call.
std::string create_endless_description(const MultiplayerModel& model, const HostSetup& setup) {
    std::string text = mp_text(MpText::endless_game);
    text += ", ";
    text += create_level_name(model, setup.level);
    text += ", ";
    text += mp_text(MpText::player_count, std::to_string(setup.players));
    text += ", ";
    text += mp_text(MpText::world_number);
    text += " ";
    text += std::to_string(setup.world_number);
    return text;
}

}  // namespace

void MultiplayerMenu::layout_create(const MultiplayerModel& model) {
    create_layout_kinds(form, host_setup.kind);
    form.panel({40, 130, 600, 540});
    // The same test as in create_may_open and wheel_create, so a kind without a list is handled as
    // an endless game throughout.
    if (create_is_list(host_setup.kind)) {
        create_layout_list(*this, model);
    } else {
        create_layout_endless(*this, model);
    }
    create_layout_session(*this);
    form.button(kCreateBack, {40, 690, 180, 44}, mp_text(MpText::back), true, false);
    form.button(kCreateOpenLobby, {764, 690, 220, 44}, mp_text(MpText::open_lobby), create_may_open(*this),
                true);
}

// Works on a copy and leaves the menu unchanged. Port, title and world number have fallbacks, so
// the event is usable even if a field does not parse.
MultiplayerEvent MultiplayerMenu::host_event(const MultiplayerModel& model) const {
    MultiplayerEvent event;
    event.kind = MultiplayerEvent::Kind::host;
    // A reference into the event, so what is written to `setup` is part of the result.
    HostSetup& setup = event.setup;
    setup = host_setup;
    setup.world_number = create_world_number(*this);
    setup.port = create_port(port_text).value_or(net::kGamePort);
    if (setup.title.empty()) setup.title = mp_text(MpText::default_title, name);
    if (setup.kind == kCreateScenario) {
        // The scenario list may have become shorter since the choice. In that case file and
        // description stay as host_setup had them.
        if (has_chosen && chosen < model.scenarios.size()) {
            const MenuScenario& scenario = model.scenarios[chosen];
            setup.scenario_file =
                scenario.files.empty() ? std::filesystem::path() : scenario.files.front().second;
            setup.description = scenario.name;
        }
    } else if (setup.kind == kCreateSavegame) {
        if (has_chosen) {
            // The slot is passed on even when the savegame is no longer listed; only the
            // description is then empty.
            setup.savegame_slot = chosen;
            const auto entry =
                std::find_if(model.savegames.begin(), model.savegames.end(),
                             [this](const auto& savegame) { return savegame.first == chosen; });
            setup.description = entry == model.savegames.end() ? std::string() : entry->second;
        }
    } else {
        setup.description = create_endless_description(model, setup);
    }
    return event;
}

void MultiplayerMenu::click_create(const MultiplayerModel& model, std::int32_t id,
                                   std::vector<MultiplayerEvent>& events) {
    // The ranges and single ids do not overlap, so the order of the tests does not matter. What is
    // left over goes to create_toggle, which ignores ids it does not know.
    if (id >= kCreateFirstKind && id <= kCreateFirstKind + 2) {
        create_choose_kind(*this, static_cast<std::uint8_t>(id - kCreateFirstKind));
    } else if (id >= kCreateFirstLevel && id <= kCreateFirstLevel + kCreateHighestLevel) {
        host_setup.level = static_cast<std::uint8_t>(id - kCreateFirstLevel);
    } else if (id == kCreateRoll) {
        roll_world_number();
    } else if (id == kCreateOpenLobby) {
        // Checked again, so that a click cannot send incomplete choices whatever state the button
        // was drawn in.
        if (create_may_open(*this)) events.push_back(host_event(model));
    } else if (id == kCreateBack) {
        page = Page::browse;
    } else if (id == kCreateListUp) {
        // The cast comes before the minus so that the negation is done in a signed type.
        create_scroll(*this, model, -static_cast<std::int64_t>(kListRows));
    } else if (id == kCreateListDown) {
        create_scroll(*this, model, static_cast<std::int64_t>(kListRows));
    } else if (id == kCreateFewer) {
        if (host_setup.players > kCreateFewestPlayers) --host_setup.players;
    } else if (id == kCreateMore) {
        if (host_setup.players < kCreateMostPlayers) ++host_setup.players;
    } else if (id == kSettingsButton) {
        // The layout leaves this button out for a savegame, and the click follows the same rule.
        if (host_setup.kind != kCreateSavegame) create_open_settings(*this);
    } else if (id >= kCreateFirstRow && id < kCreateFirstRow + static_cast<std::int32_t>(kListRows)) {
        create_choose_row(*this, model, id);
    } else {
        create_toggle(host_setup, id);
    }
}

bool MultiplayerMenu::wheel_create(const MultiplayerModel& model, int steps) {
    // False tells the caller that the wheel was not used, as an endless game has nothing to
    // scroll.
    if (!create_is_list(host_setup.kind)) return false;
    // Positive steps scroll up, so the sign is turned round, after widening so that the lowest int
    // can be negated too.
    create_scroll(*this, model, -static_cast<std::int64_t>(steps));
    return true;
}

}  // namespace tavro::app
