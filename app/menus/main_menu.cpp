/*
 * Handles mouse, wheel and keyboard input for the front end's pages, answers with MenuEvent values
 * where something has to happen elsewhere, and builds the draw items for the page shown. The page
 * field steers it: mouse() hands input to an embedded page's menu or to the panel that panel()
 * picks, and panel_events() passes the panel's clicks on to that page's handler. The handlers
 * share state such as list_top, selected and the two setups. A click may leave list_top beyond the
 * end of its list, because refresh_host() clamps it at the next drawing of the games page.
 */
#include "app/menus/main_menu.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

MenuEvent::MenuEvent(const MenuEvent& other) = default;
MenuEvent::MenuEvent(MenuEvent&& other) noexcept = default;
MenuEvent& MenuEvent::operator=(const MenuEvent& other) = default;
MenuEvent& MenuEvent::operator=(MenuEvent&& other) noexcept = default;
MenuEvent::~MenuEvent() = default;

namespace {

namespace hc = halvkit::core;

// BASE.GAD: the games page, multiplayer, then four gadgets whose meaning
// shifts by one where the layout has the display options' button.
constexpr std::int32_t kGamesButton = 30002;
// main_click() numbers the gadgets after this one from zero, so their ids must follow it without
// gaps.
constexpr std::int32_t kMultiplayerButton = 30003;
// The constructor looks for this id to tell the two layouts apart: four gadgets after the
// multiplayer button reach 30007, three end at 30006. A click on 30007 itself maps to quit, the
// fourth entry of kShifted.
constexpr std::int32_t kDisplayButton = 30007;

// HOST.GAD.
constexpr std::int32_t kScenarioList = 31002;
constexpr std::int32_t kSavegameList = 31003;
constexpr std::int32_t kLastGame = 31004;
constexpr std::int32_t kGamesBack = 31005;
constexpr std::int32_t kListUp = 31011;
constexpr std::int32_t kListDown = 31012;
// The row, mark and hidden-row ids each run over kListRows gadgets, so the rows are 31021 to 31034
// and a row's mark is its own id plus 20.
constexpr std::int32_t kFirstRow = 31021;
constexpr std::int32_t kFirstMark = 31041;
constexpr std::int32_t kFirstHiddenRow = 31061;

// The main page's own buttons.
constexpr std::int32_t kModsButton = 1;
// These small ids belong to the buttons form, which is asked before the panel, so they are not
// looked up among the layout's gadget ids.
constexpr std::int32_t kEditorButton = 2;
constexpr std::int32_t kUpdatesButton = 3;

constexpr std::int32_t kMissionSlider = 32094;

// Turns a failed load into an absent layout, which later becomes an absent panel instead of an
// error.
std::optional<assets::GadgetLayout> optional_layout(const assets::GameDirectory& directory,
                                                    std::string_view name) {
    auto loaded = assets::load_gad(directory, name);
    if (!loaded.ok()) return std::nullopt;
    return std::move(loaded.value());
}

std::uint32_t urandom_seed() {
    std::random_device device("/dev/urandom");
    return static_cast<std::uint32_t>(device());
}

// Keeps a value formed in 64 bits from 0 to `top`.
std::uint64_t held_to(std::int64_t value, std::uint64_t top) {
    // Negative values have to go before the cast below: -3 as unsigned would be huge, and min()
    // would then return top instead of 0.
    if (value <= 0) return 0;
    return std::min(static_cast<std::uint64_t>(value), top);
}

// Caps the value first, so that a list position above INT64_MAX, which kListDown can produce, does
// not turn negative in the cast.
std::int64_t signed_of(std::uint64_t value) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX));
}

// The furthest a list may scroll with its last page still full: 20 rows with 14 shown give 6, and
// 10 rows give 0. The comparison also keeps the unsigned subtraction from wrapping.
std::uint64_t last_top(std::size_t rows, std::size_t shown) {
    return rows > shown ? rows - shown : 0;
}

bool update_offered(const UpdateModel& model) {
    const Updater::Phase phase = model.status.phase;
    return phase == Updater::Phase::available || phase == Updater::Phase::downloading ||
           phase == Updater::Phase::installed;
}

}  // namespace

MainMenu::MainMenu(const assets::GameDirectory& directory_, const assets::TextTable* texts_)
    : MainMenu(directory_, texts_, optional_layout(directory_, "BASE.GAD"),
               optional_layout(directory_, "HOST.GAD"), optional_layout(directory_, "MISSION.GAD"),
               optional_layout(directory_, "FARBWAHL.GAD")) {}

// Panels are made first, since the steps after it look gadgets up in them or set their texts. Each
// of those steps copes with an absent panel.
MainMenu::MainMenu(const assets::GameDirectory& directory_, const assets::TextTable* texts_,
                   std::optional<assets::GadgetLayout> base, std::optional<assets::GadgetLayout> host,
                   std::optional<assets::GadgetLayout> mission, std::optional<assets::GadgetLayout> colour)
    : directory(directory_),
      texts(texts_),
      endless_setup(EndlessSetup::defaults(SetupScope::endless)),
      scenario_setup(EndlessSetup::defaults(SetupScope::endless)),
      banners(render::BannerTable::original(nullptr, render::BannerOptions{})),
      seed_draw(urandom_seed) {
    make_panels(std::move(base), std::move(host), std::move(mission), std::move(colour));
    prepare_games_panel();
    if (main_panel && main_panel->find(kDisplayButton) != nullptr) has_display_button = true;
    banners.add_more_players();
    prepare_colour_panel();
}

void MainMenu::make_panels(std::optional<assets::GadgetLayout> base, std::optional<assets::GadgetLayout> host,
                           std::optional<assets::GadgetLayout> mission,
                           std::optional<assets::GadgetLayout> colour) {
    if (base) main_panel.emplace(std::move(*base), 1.0);
    if (host) games_panel.emplace(std::move(*host), 1.0);
    if (mission) mission_panel.emplace(std::move(*mission), 1.0);
    if (colour) {
        // The extra gadgets must go in before the layout is moved into its panel on the next line.
        add_colour_gadgets(*colour);
        colour_panel.emplace(std::move(*colour), 1.0);
    }
}

void MainMenu::prepare_games_panel() {
    if (!games_panel) return;
    games_panel->set_selected(kScenarioList, true);
    // A mark gadget that is absent or has no positive graphic leaves mark_sprite at its default of
    // 21.
    if (const assets::Gadget* mark = games_panel->find(kFirstMark); mark != nullptr && mark->graphic > 0)
        mark_sprite = mark->graphic;
}

void MainMenu::prepare_colour_panel() {
    if (!colour_panel) return;
    colour_panel->set_text(35003, text("GAME", 81));
    read_colour_slots();
}

// Resets the page and the name editing alone; the lists, the selection and the setups stay as they
// were.
void MainMenu::open() {
    page = Page::main;
    editing_name = false;
}

void MainMenu::set_scale(double scale) {
    // Absent panels are skipped. The forms below carry scales of their own and have to be set
    // along with the panels, or their hit areas and drawing would no longer match the panel behind
    // them.
    for (std::optional<ui::Panel>* p : {&main_panel, &games_panel, &mission_panel, &colour_panel}) {
        if (*p) (*p)->scale = scale;
    }
    settings_menu.form.scale = scale;
    mods_menu.form.scale = scale;
    update_menu.form.scale = scale;
    buttons.scale = scale;
}

void MainMenu::set_preview_maker(PreviewMaker maker) {
    settings_menu.set_preview_maker(std::move(maker));
}

ui::Panel* MainMenu::panel() {
    // as_const() selects the const overload; without it this would call itself for ever. Casting
    // const away is sound because this object is not const here.
    return const_cast<ui::Panel*>(std::as_const(*this).panel());
}

// Mods and updates lie over the main panel. The settings lie over the page they return to, which
// is the mission page for a scenario's setup and the colour page otherwise.
const ui::Panel* MainMenu::panel() const {
    const std::optional<ui::Panel>* behind = nullptr;
    switch (page) {
        case Page::main:
        case Page::mods:
        case Page::updates:
            behind = &main_panel;
            break;
        case Page::games:
            behind = &games_panel;
            break;
        case Page::mission:
            behind = &mission_panel;
            break;
        case Page::colour:
            behind = &colour_panel;
            break;
        case Page::settings:
            behind = settings_menu.scope == SetupScope::scenario ? &mission_panel : &colour_panel;
            break;
    }
    return behind != nullptr && *behind ? &**behind : nullptr;
}

std::string MainMenu::text(std::string_view section, std::size_t index) const {
    if (texts == nullptr) return {};
    const std::vector<std::string>& lines = texts->section(section);
    return index < lines.size() ? lines[index] : std::string();
}

std::string MainMenu::default_name() {
    return ui::tr("menu.default_name");
}

// Loading the lists.

void MainMenu::load_scenarios() {
    // Without texts, the list and the progress from an earlier call stay untouched.
    if (texts == nullptr) return;
    // Must come before keep_open_missions(), which compares the missions with the progress read
    // here.
    load_progress();
    const std::array<std::string, 4> headings = {text("GAME", 85), text("GAME", 86), text("GAME", 87),
                                                 text("GAME", 88)};
    // Cleared first so that an unresolved folder leaves no stale entries; own and packaged
    // scenarios are still added in that case.
    scenarios.clear();
    if (const auto folder = directory.resolve("Szenes"))
        scenarios = scenario_list(*folder, headings, &directory);
    keep_open_missions();
    append_own_scenarios();
    // Packaged scenarios come last, after own_scenario_list() has been given the list, so an own
    // scenario is not compared with their names.
    std::vector<MenuScenario> packaged = package_scenario_list(
        package_scenarios, package_campaigns, ui::current_language(), ui::tr("menu.package_scenarios"));
    scenarios.insert(scenarios.end(), std::make_move_iterator(packaged.begin()),
                     std::make_move_iterator(packaged.end()));
}

void MainMenu::load_progress() {
    // Starts from fresh progress, so a missing or unreadable file does not leave the values of an
    // earlier load in place.
    progress = assets::CampaignProgress{};
    if (progress_file.empty()) return;
    const auto bytes = hc::read_file(progress_file);
    if (!bytes.ok()) return;
    const std::vector<std::uint8_t>& data = bytes.value();
    progress =
        assets::parse_progress(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// With progress.numbered at 3, a numbered mission above 3 is erased. Headings and missions outside
// the numbered range stay, whatever the progress.
void MainMenu::keep_open_missions() {
    // The numbered scenarios open one by one as the ones before are won.
    const std::uint32_t open_count = progress.numbered;
    std::erase_if(scenarios, [open_count](const MenuScenario& entry) {
        return !entry.heading && entry.mission >= assets::CampaignProgress::kFirstNumbered &&
               entry.mission <= assets::CampaignProgress::kLastNumbered && entry.mission > open_count;
    });
}

void MainMenu::append_own_scenarios() {
    std::vector<std::string> left_out;
    std::vector<MenuScenario> own =
        own_scenario_list(own_folder, ui::tr("menu.own_scenarios"), scenarios, &left_out);
    scenarios.insert(scenarios.end(), std::make_move_iterator(own.begin()),
                     std::make_move_iterator(own.end()));
    // Said once per change, so a menu opened again and again does not repeat it.
    if (left_out == reported_left_out) return;
    for (const std::string& name : left_out) {
        // Names are held in Windows-1252 and converted for the terminal.
        std::fprintf(stderr,
                     "warning: own scenario \"%s\" left out: the list has a scenario of that name already\n",
                     hc::cp1252_to_utf8(name).c_str());
    }
    // An empty list is stored too, so a name that clashes, goes away and clashes again is reported
    // again.
    reported_left_out = std::move(left_out);
}

// The main page.

void MainMenu::layout_base_form() {
    // Rebuilt before each drawing and each mouse step on the main page, so the button's label and
    // state follow the current update status and both uses see the same rectangles.
    buttons.clear();
    buttons.button(kModsButton, ui::Rect{24, 714, 160, 38}, ui::tr("menu.mods"), true, false);
    buttons.button(kEditorButton, ui::Rect{192, 714, 160, 38}, ui::tr("menu.editor"), true, false);
    if (update_offered(update)) {
        // After the previous version came back there is no newest one to name.
        const std::string text = update.status.latest.empty()
                                     ? ui::tr("menu.updates")
                                     : ui::tr("menu.update_available", {update.status.latest});
        buttons.button(kUpdatesButton, ui::Rect{840, 729, 160, 36}, text, true, true);
    } else {
        buttons.button(kUpdatesButton, ui::Rect{840, 729, 160, 36}, ui::tr("menu.updates"), true, false);
    }
}

// `taken` tells the caller whether one of the form's own buttons was triggered. When it comes back
// false, mouse() offers the same step to the panel.
std::vector<MenuEvent> MainMenu::main_buttons_mouse(std::int32_t x, std::int32_t y, bool pressed,
                                                    bool& taken) {
    layout_base_form();
    taken = true;
    const std::optional<std::int32_t> id = buttons.mouse(x, y, pressed, ui::MouseButton::left);
    MenuEvent event;
    if (id == kModsButton) {
        // The mods page starts at the top with nothing selected and no old message, whatever state
        // it was left in.
        mods_menu.first_row = 0;
        mods_menu.selected_row = 0;
        mods_menu.has_selection = false;
        mods.message.clear();
        page = Page::mods;
        event.kind = MenuEvent::Kind::mods;
        return {event};
    }
    if (id == kEditorButton) {
        event.kind = MenuEvent::Kind::editor;
        return {event};
    }
    if (id == kUpdatesButton) {
        update.message.clear();
        page = Page::updates;
        // The event goes out with update_action at its default; updates_mouse() sets that field
        // for choices made on the page itself.
        event.kind = MenuEvent::Kind::update_action;
        return {event};
    }
    taken = false;
    return {};
}

void MainMenu::main_click(std::int32_t gadget, std::vector<MenuEvent>& events) {
    if (gadget == kGamesButton) {
        // Without its panel the games page could not be drawn or left by a click, so the main page
        // stays.
        if (!games_panel) return;
        // Read again on each entry, so newly won missions and changed folders show up.
        load_scenarios();
        page = Page::games;
        return;
    }
    // The gadgets after the multiplayer button move up by one where the
    // layout has a display options' button.
    static constexpr std::array<MenuEvent::Kind, 3> kPlain = {
        MenuEvent::Kind::first_video, MenuEvent::Kind::second_video, MenuEvent::Kind::quit};
    static constexpr std::array<MenuEvent::Kind, 4> kShifted = {
        MenuEvent::Kind::display, MenuEvent::Kind::first_video, MenuEvent::Kind::second_video,
        MenuEvent::Kind::quit};
    MenuEvent event;
    if (gadget == kMultiplayerButton) {
        event.kind = MenuEvent::Kind::multiplayer;
        events.push_back(event);
        return;
    }
    // Position after the multiplayer button, so 30004 gives 0: the first video in the plain
    // layout, the display options in the shifted one. Formed in 64 bits so that no gadget id can
    // overflow the subtraction.
    const std::int64_t after = std::int64_t{gadget} - (kMultiplayerButton + 1);
    if (after < 0) return;
    if (has_display_button) {
        if (after >= static_cast<std::int64_t>(kShifted.size())) return;
        event.kind = kShifted[static_cast<std::size_t>(after)];
    } else {
        if (after >= static_cast<std::int64_t>(kPlain.size())) return;
        event.kind = kPlain[static_cast<std::size_t>(after)];
    }
    events.push_back(event);
}

// The games page.

std::size_t MainMenu::list_rows() const {
    return list_mode == 1 ? slots.names.size() : scenarios.size();
}

void MainMenu::clamp_list_top() {
    // The two lists differ in length and can shrink when loaded again, so the position is brought
    // back into range here.
    list_top = std::min(list_top, last_top(list_rows(), kListRows));
}

// The slot must be below names.size(), as it is not checked here. An unused slot shows as "-", and
// a slot without metadata shows its bare name.
std::string MainMenu::slot_text(std::size_t slot) const {
    const std::string& name = slots.names[slot];
    if (name.empty()) return "-";
    if (slot >= slots.metas.size() || !slots.metas[slot]) return name;
    const sim::SaveMeta& meta = *slots.metas[slot];
    std::string shown = name + "  (" + save_time(meta.game_time);
    if (meta.edited) shown += ui::tr("save.edited");
    return shown + ")";
}

// Needs games_panel to be present; draw() makes sure of that by returning early when panel() is
// null. Clamping comes before the loop so that list_top + r cannot wrap.
void MainMenu::refresh_host() {
    ui::Panel& p = *games_panel;
    const std::size_t n = list_rows();
    clamp_list_top();
    for (std::size_t r = 0; r < kListRows; ++r) {
        const auto row = static_cast<std::int32_t>(r);
        const std::uint64_t i = list_top + r;
        const bool shown = i < n;
        p.set_visible(kFirstRow + row, shown);
        p.set_fit(kFirstRow + row, true, std::nullopt);
        p.set_visible(kFirstHiddenRow + row, false);
        if (list_mode == 1) {
            // Marks belong to scenarios, so they are switched off in case the other list was shown
            // before.
            p.set_visible(kFirstMark + row, false);
            if (shown) p.set_text(kFirstRow + row, slot_text(i));
            continue;
        }
        const MenuScenario* entry = shown ? &scenarios[i] : nullptr;
        if (entry != nullptr) p.set_text(kFirstRow + row, entry->name);
        // A ranking of 255 means no mark. Otherwise the ranking picks the sprite, held to 4: with
        // mark_sprite at 21, ranking 2 gives 23 and ranking 9 gives 25.
        const bool marked = entry != nullptr && !entry->heading && entry->ranking != 255;
        p.set_visible(kFirstMark + row, marked);
        if (marked)
            p.set_graphic(kFirstMark + row,
                          static_cast<std::int32_t>(mark_sprite + std::min<std::uint32_t>(entry->ranking, 4)),
                          0, std::nullopt);
    }
    // The arrows show just where there is more to see. With 20 rows and list_top at 6, the up
    // arrow shows and the down arrow does not, as 6 + 14 is not below 20.
    p.set_visible(kListUp, list_top > 0);
    p.set_visible(kListDown, list_top + kListRows < n);
}

void MainMenu::games_click(std::int32_t gadget, std::vector<MenuEvent>& events) {
    switch (gadget) {
        case kScenarioList:
            list_mode = 0;
            // The position of one list means nothing in the other, so each switch starts at the
            // top.
            list_top = 0;
            return;
        case kSavegameList:
            list_mode = 1;
            list_top = 0;
            return;
        case kLastGame: {
            MenuEvent event;
            event.kind = MenuEvent::Kind::load_last_game;
            events.push_back(event);
            return;
        }
        case kGamesBack:
            page = Page::main;
            return;
        case kListUp:
            // Moves up a whole page and stops at the top: from 5, 5 - 14 is negative and becomes
            // 0.
            list_top = held_to(signed_of(list_top) - static_cast<std::int64_t>(kListRows), UINT64_MAX);
            return;
        case kListDown:
            // Moves down a page without looking at the length, saturating instead of wrapping.
            // With 20 rows, 0 becomes 14, and the next drawing clamps that to 6.
            list_top = list_top > UINT64_MAX - kListRows ? UINT64_MAX : list_top + kListRows;
            return;
        default:
            break;
    }
    if (gadget < kFirstRow || gadget >= kFirstRow + static_cast<std::int32_t>(kListRows)) return;
    // A saturated list_top has not been clamped until the next drawing; adding a row to it could
    // wrap round to the start of the list and pick the wrong entry.
    if (list_top > UINT64_MAX - kListRows) return;
    const std::uint64_t i = list_top + static_cast<std::uint64_t>(gadget - kFirstRow);
    if (list_mode == 1) {
        if (i >= slots.names.size() || slots.names[i].empty()) return;
        MenuEvent event;
        event.kind = MenuEvent::Kind::load_slot;
        event.slot = i;
        events.push_back(event);
        return;
    }
    // Headings share the list with scenarios but cannot be chosen, and without a mission panel
    // there is no page to go to.
    if (i >= scenarios.size() || scenarios[i].heading || !mission_panel) return;
    select_scenario(i);
    page = Page::mission;
}

// The embedded pages.

std::vector<MenuEvent> MainMenu::settings_mouse(std::int32_t x, std::int32_t y, bool pressed,
                                                ui::MouseButton button) {
    const int outcome = settings_menu.mouse(x, y, pressed, button);
    // Goes through back(), which calls leave_settings() once settings_menu.back() returns false,
    // so the edited setup is stored by the same path in both cases.
    if (outcome == GameSettingsMenu::left) {
        back();
        return {};
    }
    if (outcome != GameSettingsMenu::confirmed) return {};
    if (settings_menu.scope == SetupScope::scenario) return {start_scenario_event()};
    return {start_endless_event()};
}

MenuEvent MainMenu::start_scenario_event() {
    // When the scenario brings its own rules, the setup in the menu is not kept, so the player's
    // scenario_setup survives for other scenarios.
    if (!scenario_has_rules) scenario_setup = settings_menu.setup;
    MenuEvent event;
    event.kind = MenuEvent::Kind::start_game;
    event.name = player_name;
    event.setup = settings_menu.setup;
    event.own_rules = scenario_has_rules;
    event.file = chosen_file();
    // With no valid selection the event still goes out, carrying the file, name and setup but no
    // package fields.
    if (selected >= scenarios.size()) return event;
    const MenuScenario& entry = scenarios[selected];
    event.package_scenario = entry.package_scenario;
    if (!entry.package_campaign.empty()) {
        // kNoChoice, 255, counts as the first part. For a campaign the part's scenario replaces
        // the entry's own, so choice 2 takes parts[2], and a choice past the end gives an empty
        // name.
        event.level = choice == kNoChoice ? 0 : choice;
        event.package_campaign = entry.package_campaign;
        event.package_scenario =
            event.level < entry.parts.size() ? entry.parts[event.level].scenario : std::string();
    }
    return event;
}

MenuEvent MainMenu::start_endless_event() {
    endless_setup = settings_menu.setup;
    MenuEvent event;
    event.kind = MenuEvent::Kind::new_endless_game;
    event.level = choice == kNoChoice ? 0 : choice;
    event.banner = banner;
    event.name = player_name;
    // The event takes its copy before the stored seed is cleared below, so this game keeps a seed
    // the player set.
    event.setup = endless_setup;
    // The next endless game draws a seed of its own unless the player sets one.
    endless_setup.world_seed = 0;
    return event;
}

std::vector<MenuEvent> MainMenu::mods_mouse(std::int32_t x, std::int32_t y, bool pressed,
                                            ui::MouseButton button) {
    const std::optional<ModsMenu::Event> asked = mods_menu.mouse(mods, x, y, pressed, button);
    if (!asked) return {};
    if (asked->action == ModsMenu::Event::back) {
        page = Page::main;
        return {};
    }
    // The index comes from the menu, so it is checked against the model before the entry is read.
    if (asked->index >= mods.entries.size()) return {};
    const ModsModel::Entry& entry = mods.entries[asked->index];
    MenuEvent event;
    if (asked->action == ModsMenu::Event::toggle) {
        event.kind = MenuEvent::Kind::toggle_mod;
    } else if (asked->action == ModsMenu::Event::adopt) {
        event.kind = MenuEvent::Kind::adopt_mod;
    } else {
        return {};
    }
    event.name = entry.id;
    event.file = hc::path_from_utf8(entry.path);
    return {event};
}

std::vector<MenuEvent> MainMenu::updates_mouse(std::int32_t x, std::int32_t y, bool pressed,
                                               ui::MouseButton button) {
    const std::optional<UpdateMenu::Event> asked = update_menu.mouse(update, x, y, pressed, button);
    if (!asked) return {};
    if (asked->kind == UpdateMenu::Event::Kind::back) {
        page = Page::main;
        return {};
    }
    MenuEvent event;
    event.kind = MenuEvent::Kind::update_action;
    event.update_action = asked->kind;
    return {event};
}

// Leaving without starting still keeps the edits, in the setup that matches the scope. A scenario
// with its own rules is again the exception.
void MainMenu::leave_settings() {
    if (settings_menu.scope == SetupScope::scenario) {
        if (!scenario_has_rules) scenario_setup = settings_menu.setup;
        page = Page::mission;
        return;
    }
    endless_setup = settings_menu.setup;
    page = Page::colour;
}

// Navigation and input.

bool MainMenu::back() {
    // Done for each page, so stepping back from the colour page ends the typing too and the name
    // field does not keep taking keys.
    editing_name = false;
    switch (page) {
        case Page::main:
            return false;
        case Page::games:
        case Page::mods:
        case Page::updates:
            page = Page::main;
            return true;
        case Page::mission:
            page = Page::games;
            return true;
        case Page::colour:
            page = Page::mission;
            return true;
        case Page::settings:
            // The settings menu may use up the step itself by returning true; once it returns
            // false, the page is left and the setup stored.
            if (!settings_menu.back()) leave_settings();
            return true;
    }
    return false;
}

bool MainMenu::wheel(std::int32_t delta) {
    switch (page) {
        case Page::games:
            // A positive delta scrolls towards the top. With 20 rows and list_top at 6, a delta of
            // -3 would give 9 and is held to 6.
            list_top = held_to(signed_of(list_top) - delta, last_top(list_rows(), kListRows));
            return true;
        case Page::mission: {
            // A negative maximum is raised to 0 first, since casting it to unsigned would lift the
            // limit altogether.
            const std::int64_t top = std::max<std::int64_t>(0, text_max_scroll);
            text_scroll = static_cast<std::int32_t>(
                held_to(std::int64_t{text_scroll} - delta, static_cast<std::uint64_t>(top)));
            return true;
        }
        case Page::mods:
            mods_menu.first_row =
                held_to(signed_of(mods_menu.first_row) - delta, last_top(mods.entries.size(), kModsRows));
            return true;
        default:
            return false;
    }
}

std::vector<MenuEvent> MainMenu::mouse(std::int32_t x, std::int32_t y, bool pressed, ui::MouseButton button) {
    // The embedded pages come first because they are given every mouse button; the panels below
    // react to the left one alone.
    switch (page) {
        case Page::updates:
            return updates_mouse(x, y, pressed, button);
        case Page::mods:
            return mods_mouse(x, y, pressed, button);
        case Page::settings:
            return settings_mouse(x, y, pressed, button);
        default:
            break;
    }
    if (button != ui::MouseButton::left) return {};
    if (page == Page::main) {
        bool taken = false;
        std::vector<MenuEvent> own = main_buttons_mouse(x, y, pressed, taken);
        if (taken) return own;
    }
    ui::Panel* shown = panel();
    if (shown == nullptr) return {};
    // While the name is being edited the colour page's gadgets take no clicks; the edit ends
    // through key() or back().
    if (page == Page::colour && editing_name) return {};
    std::vector<MenuEvent> events;
    panel_events(shown->mouse(x, y, pressed), events);
    return events;
}

void MainMenu::panel_events(std::vector<ui::PanelEvent> panel_events, std::vector<MenuEvent>& events) {
    for (const ui::PanelEvent& e : panel_events) {
        // Each event belongs to the page shown when it is handled.
        if (e.kind == ui::PanelEvent::Kind::slide) {
            if (page == Page::mission && e.id == kMissionSlider) mission_slide();
            // Slides are dealt with here even when nothing reacts to them, so they do not reach
            // the click handlers.
            continue;
        }
        if (e.kind != ui::PanelEvent::Kind::click) continue;
        switch (page) {
            case Page::main:
                main_click(e.id, events);
                break;
            case Page::games:
                games_click(e.id, events);
                break;
            case Page::mission:
                mission_click(e.id, events);
                break;
            case Page::colour:
                colour_click(e.id);
                break;
            default:
                break;
        }
    }
}

std::vector<ui::DrawItem> MainMenu::draw(const ui::Fonts& fonts) {
    ui::Panel* shown = panel();
    // This holds for the embedded pages too: without the panel behind them, nothing is drawn.
    if (shown == nullptr) return {};
    switch (page) {
        case Page::games:
            refresh_host();
            break;
        case Page::mission:
            // The selection may lie past the end after the list was loaded again; the panel is
            // then drawn without being refreshed.
            if (selected < scenarios.size()) {
                refresh_mission();
                update_text_scroll(fonts);
            }
            break;
        case Page::colour:
            refresh_colour();
            break;
        case Page::settings:
            return settings_menu.draw(fonts);
        case Page::mods:
            return mods_menu.draw(mods, fonts);
        case Page::updates:
            return update_menu.draw(update, fonts);
        case Page::main:
            break;
    }
    std::vector<ui::DrawItem> items = shown->draw(fonts);
    if (page == Page::main) {
        // The form's buttons are appended after the panel's items, so they follow them in drawing
        // order.
        layout_base_form();
        std::vector<ui::DrawItem> own = buttons.draw(fonts);
        items.insert(items.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    return items;
}

// The player's name, typed on the colour page.

void MainMenu::type(std::string_view typed) {
    if (!editing_name) return;
    // The mark made by Ctrl+A is used up by this call even when the text is empty, in which case
    // the name stays as it is.
    const bool replacing = replace_name;
    replace_name = false;
    if (typed.empty()) return;
    if (replacing) player_name.clear();
    for (const char c : typed) {
        // Control bytes are dropped. The cast matters for Windows-1252 letters from 128 up, which
        // would be negative, and so below 32, where char is signed.
        if (static_cast<unsigned char>(c) < 32) continue;
        // The limit counts bytes, which equals characters in this encoding, so cutting at 19
        // cannot split a letter.
        if (player_name.size() >= kNameBytes) break;
        player_name.push_back(c);
    }
}

std::optional<MenuEvent> MainMenu::key(int code) {
    if (!editing_name) return std::nullopt;
    switch (code) {
        case 27:
            // Escape does more than end the edit: back() also moves to the page before. What was
            // typed stays in player_name.
            back();
            return std::nullopt;
        case 13: {
            replace_name = false;
            editing_name = false;
            // An emptied name falls back to the default, so confirming does not leave the player
            // nameless.
            if (player_name.empty()) player_name = default_name();
            MenuEvent event;
            event.kind = MenuEvent::Kind::speech;
            return event;
        }
        case 8: {
            // After Ctrl+A, backspace clears the whole name; otherwise it removes one byte, which
            // is one character here. On an empty name it does nothing.
            const bool replacing = replace_name;
            replace_name = false;
            if (replacing) {
                player_name.clear();
            } else if (!player_name.empty()) {
                player_name.pop_back();
            }
            return std::nullopt;
        }
        case 1:
            // Ctrl+A marks the whole name, so the next typing replaces it.
            replace_name = true;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace tavro::app
