/*
 * Runs the multiplayer menu as a set of pages: the current page decides which layout, click and
 * wheel code runs, and player actions come back as MultiplayerEvent values for the caller to carry
 * out. Drawing and left mouse input first rebuild the form from the model, while key() and type()
 * need form.focus to name a field of the current page. Typed text lives in the menu's own strings,
 * reached by field id. The settings page is handed over to settings_menu, and return_page
 * remembers which page its answer belongs to.
 */
#include "app/menus/multiplayer_menu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>

namespace tavro::app {

namespace {

using CoreKind = MultiplayerEvent::Kind;

// The order in which Tab walks the text fields; each page has its own part.
constexpr std::array<std::int32_t, 8> kCoreFieldRing = {
    MultiplayerMenu::kNameField,  MultiplayerMenu::kAddressField,      MultiplayerMenu::kPasswordField,
    MultiplayerMenu::kTitleField, MultiplayerMenu::kHostPasswordField, MultiplayerMenu::kSeedField,
    MultiplayerMenu::kPortField,  MultiplayerMenu::kChatField,
};

constexpr std::uint32_t kCoreWorldNumbers = 100000;
constexpr std::int32_t kCoreConnectingBack = 70;

// Tells which page owns a field id. Keyboard, Tab and click handling all test fields through this
// by way of is_page_field(), so a new field needs a case here as well as in core_field_string()
// and field_limit().
MultiplayerMenu::Page core_field_page(std::int32_t id) {
    using Page = MultiplayerMenu::Page;
    switch (id) {
        case MultiplayerMenu::kNameField:
        case MultiplayerMenu::kAddressField:
        case MultiplayerMenu::kPasswordField:
            return Page::browse;
        case MultiplayerMenu::kSeedField:
        case MultiplayerMenu::kTitleField:
        case MultiplayerMenu::kHostPasswordField:
        case MultiplayerMenu::kPortField:
            return Page::create;
        case MultiplayerMenu::kChatField:
            return Page::lobby;
        default:
            return Page::settings;  // no field lives there
    }
}

bool core_digit_field(std::int32_t id) {
    return id == MultiplayerMenu::kSeedField || id == MultiplayerMenu::kPortField;
}

// Judges one byte at a time. Outside the digit fields anything from 0x20 up passes, which lets the
// high bytes of UTF-8 text through but keeps out Tab and newline.
bool core_accepts(std::int32_t id, unsigned char byte) {
    if (core_digit_field(id)) return byte >= '0' && byte <= '9';
    return byte >= 0x20;
}

// The text behind a field id, whatever the page; const with a const menu.
template <class Menu>
auto* core_field_string(Menu& menu, std::int32_t id) {
    using Text = decltype(&menu.name);
    switch (id) {
        case MultiplayerMenu::kNameField:
            return &menu.name;
        case MultiplayerMenu::kAddressField:
            return &menu.address;
        case MultiplayerMenu::kPasswordField:
            return &menu.password;
        case MultiplayerMenu::kSeedField:
            return &menu.seed_text;
        case MultiplayerMenu::kTitleField:
            return &menu.host_setup.title;
        case MultiplayerMenu::kHostPasswordField:
            return &menu.host_setup.password;
        case MultiplayerMenu::kPortField:
            return &menu.port_text;
        case MultiplayerMenu::kChatField:
            return &menu.chat_input;
        default:
            // The cast gives the null the same pointer type as the other returns; without it the
            // deduced return type would not agree.
            return static_cast<Text>(nullptr);
    }
}

// The settings page's answer "apply": into the host's choices on the create
// page, to the lobby as a request on the lobby page.
void core_apply_settings(MultiplayerMenu& menu, std::vector<MultiplayerEvent>& events) {
    using Page = MultiplayerMenu::Page;
    HostSetup& host_setup = menu.host_setup;
    const GameSettingsMenu& settings_menu = menu.settings_menu;
    if (menu.return_page == Page::create) {
        // Above four players the world is made for them, whatever the
        // settings page chose.
        const std::uint8_t own_world = host_setup.settings.own_world;
        // This overwrites the whole settings block, so own_world has to be saved before it and put
        // back after it.
        host_setup.settings = settings_menu.setup;
        if (host_setup.players > 4) host_setup.settings.own_world = own_world;
        // The seed is 64 bits wide but the world number 32, so a larger seed is held at the
        // maximum instead of wrapping: 5000000000 becomes 4294967295. That is ten digits, just
        // what the seed field takes.
        host_setup.world_number = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            settings_menu.setup.world_seed, std::numeric_limits<std::uint32_t>::max()));
        menu.seed_text = std::to_string(host_setup.world_number);
    } else if (menu.return_page == Page::lobby) {
        // In the lobby the menu's own host_setup stays as it was; the chosen settings travel only
        // in the event.
        MultiplayerEvent event;
        event.kind = CoreKind::change_settings;
        event.setup.settings = settings_menu.setup;
        events.push_back(std::move(event));
    }
}

// Tab: the next field of the page in the ring; alone on its page a field
// keeps the focus.
void core_tab(MultiplayerMenu& menu, std::int32_t field) {
    const auto at = std::find(kCoreFieldRing.begin(), kCoreFieldRing.end(), field);
    if (at == kCoreFieldRing.end()) return;
    const auto start = static_cast<std::size_t>(at - kCoreFieldRing.begin());
    // Steps 1 to 7 visit every other entry once and never the starting one. From the password
    // field at index 2, steps 1 to 5 meet no browse field, and step 6 gives (2 + 6) % 8 = 0, the
    // name field.
    for (std::size_t step = 1; step < kCoreFieldRing.size(); ++step) {
        const std::int32_t next = kCoreFieldRing[(start + step) % kCoreFieldRing.size()];
        if (menu.is_page_field(next)) {
            menu.form.focus = next;
            return;
        }
    }
}

// Enter joins from the address and password fields and sends from the chat field. In the remaining
// fields it only gives up the focus.
void core_enter(MultiplayerMenu& menu, std::int32_t field, std::vector<MultiplayerEvent>& events) {
    if (field == MultiplayerMenu::kAddressField || field == MultiplayerMenu::kPasswordField) {
        // join_event() may return nothing, in which case no event goes out, but the focus is still
        // dropped below.
        if (std::optional<MultiplayerEvent> join = menu.join_event(menu.address, false))
            events.push_back(std::move(*join));
    } else if (field == MultiplayerMenu::kChatField) {
        if (!menu.chat_input.empty()) {
            MultiplayerEvent event;
            event.kind = CoreKind::say;
            // Taking the text and emptying the input in one step leaves the field blank for the
            // next line. An empty input sends nothing and leaves chat_back alone.
            event.text = std::exchange(menu.chat_input, std::string());
            events.push_back(std::move(event));
            menu.chat_back = 0;
        }
        return;  // the chat line stays ready for the next message
    }
    // Leaving the name field by Enter is told by the key's last step, once.
    menu.form.focus.reset();
}

// A pixel as whole UI units, truncated; held to 32 bits at a tiny scale.
std::int32_t core_units(std::int32_t v, double pixels) {
    // Truncation goes toward zero, so at scale 2 both 5 and 4 give 2, and -5 gives -2. Clamping
    // happens while the value is still a double, because converting an out-of-range double to an
    // integer is undefined.
    const double units = std::trunc(v / pixels);
    return static_cast<std::int32_t>(std::clamp<double>(units, INT32_MIN, INT32_MAX));
}

// Opens the device anew for each draw; std::random_device throws if it cannot be opened.
std::uint32_t core_urandom_draw() {
    std::random_device device("/dev/urandom");
    return static_cast<std::uint32_t>(device());
}

}  // namespace

MultiplayerMenu::MultiplayerMenu(ui::FormStyle style)
    : form(style), settings_menu(style), random_draw(core_urandom_draw) {
    // Needs random_draw, which the initializer list has already set. From here on the world number
    // and the seed text agree.
    roll_world_number();
}

// Formed in 64 bits so that no step count overflows it.
std::size_t MultiplayerMenu::scrolled(std::size_t value, int steps, std::size_t largest) {
    // Positive steps move toward 0, negative ones toward the end. With value 12, largest 9 and 3
    // steps, the position is first pulled back to 9 and then moves to 6.
    const std::int64_t top = static_cast<std::int64_t>(std::min<std::size_t>(largest, INT32_MAX));
    // A position past the end, left from a longer list, moves from the end.
    const std::int64_t moved =
        std::min(static_cast<std::int64_t>(std::min<std::size_t>(value, INT32_MAX)), top) -
        static_cast<std::int64_t>(steps);
    return static_cast<std::size_t>(std::clamp<std::int64_t>(moved, 0, top));
}

// Draws a number from 0 to 99999 and writes it to all three places that hold it, so the seed field
// shows the same world the host setup names.
void MultiplayerMenu::roll_world_number() {
    rolled_world_number = random_draw() % kCoreWorldNumbers;
    host_setup.world_number = rolled_world_number;
    seed_text = std::to_string(rolled_world_number);
}

// --- what the game screen calls ----------------------------------------------

void MultiplayerMenu::open(std::string_view new_status) {
    status = std::string(new_status);
    page = Page::browse;
    form.focus.reset();
    form.focus_selected = false;
    // Makes the next layout copy the player name from the model again. setup_loaded is left alone,
    // so the host's settings outlast a reopening of the menu.
    name_loaded = false;
    ready = false;
}

void MultiplayerMenu::show_connecting(std::string_view to) {
    connecting_to = std::string(to);
    page = Page::connecting;
    form.focus.reset();
    form.focus_selected = false;
}

// Starts the lobby afresh: chat input, chat_back, last_serial, banner and ready state from an
// earlier lobby are dropped, and the chat field takes the focus so that typing works at once.
void MultiplayerMenu::show_lobby() {
    page = Page::lobby;
    ready = false;
    banner_open = false;
    chat_input.clear();
    chat_back = 0;
    last_serial = 0;
    form.focus = kChatField;
    form.focus_selected = false;
}

void MultiplayerMenu::open_settings(const EndlessSetup& setup, SetupScope scope, GameSettingsMenu::Mode mode,
                                    std::uint8_t level, bool may_reroll) {
    settings_menu.open(setup, scope, mode);
    settings_menu.level = level;
    settings_menu.may_reroll = may_reroll;
    // Must be stored before page changes, since close_settings() goes back to it and
    // core_apply_settings() picks the target of the answer by it.
    return_page = page;
    page = Page::settings;
    form.focus.reset();
    form.focus_selected = false;
}

void MultiplayerMenu::close_settings() {
    page = return_page;
    // open_settings() took the focus away, and the lobby expects it on the chat field. On other
    // pages it stays empty.
    if (page == Page::lobby) {
        form.focus = kChatField;
        form.focus_selected = false;
    }
}

void MultiplayerMenu::set_preview_maker(PreviewMaker maker) {
    settings_menu.set_preview_maker(std::move(maker));
}

// --- drawing and layout ------------------------------------------------------

std::vector<ui::DrawItem> MultiplayerMenu::draw(const MultiplayerModel& model, const ui::Fonts& fonts) {
    const double pixels = scale > 0 ? scale : 1.0;
    if (page == Page::settings) {
        settings_menu.form.scale = pixels;
        return settings_menu.draw(fonts);
    }
    // Kept in the menu because mouse() also runs layout() but has no fonts to pass; there the font
    // from the last draw remains.
    chat_font = form.font(fonts);
    layout(model);
    return form.draw(fonts);
}

void MultiplayerMenu::layout(const MultiplayerModel& model) {
    // The model's name is copied once per open(), not on each layout, or it would overwrite what
    // the player is typing.
    if (!name_loaded) {
        name = model.player_name;
        name_loaded = true;
    }
    if (!setup_loaded) {
        host_setup.settings = model.setup;
        setup_loaded = true;
    }
    form.scale = scale > 0 ? scale : 1.0;
    // The form is built from nothing each time, so its controls match the present page and model.
    form.clear();
    form.panel({16, 16, 992, 736});
    switch (page) {
        case Page::browse:
            layout_browse(model);
            break;
        case Page::create:
            layout_create(model);
            break;
        case Page::lobby:
            layout_lobby(model);
            break;
        case Page::connecting:
            layout_connecting();
            break;
        case Page::settings:
            break;  // the settings menu draws itself
    }
}

// --- input -------------------------------------------------------------------

std::vector<MultiplayerEvent> MultiplayerMenu::mouse(const MultiplayerModel& model, std::int32_t x,
                                                     std::int32_t y, bool pressed, ui::MouseButton button) {
    std::vector<MultiplayerEvent> events;
    const double pixels = scale > 0 ? scale : 1.0;
    if (page == Page::settings) {
        settings_menu.form.scale = pixels;
        const int answer = settings_menu.mouse(x, y, pressed, button);
        // Only a confirmed answer is applied, but any answer other than nothing closes the page,
        // so cancelling returns without a change.
        if (answer == GameSettingsMenu::confirmed) core_apply_settings(*this, events);
        if (answer != GameSettingsMenu::nothing) close_settings();
        return events;
    }
    pointer = {core_units(x, pixels), core_units(y, pixels)};
    if (button != ui::MouseButton::left) return events;
    // Rebuilt before the hit test, so the click meets the controls of the current model and scale
    // rather than those of the last draw.
    layout(model);
    const std::optional<std::int32_t> before = form.focus;
    const std::optional<std::int32_t> clicked = form.mouse(x, y, pressed, button);
    if (clicked) {
        click(model, *clicked, events);
    } else if (!pressed && form.just_released && page != Page::lobby) {
        // A left release that clicked nothing drops the focus unless it lies over a field of this
        // page. The lobby is exempt, which keeps its chat field focused.
        const std::optional<std::int32_t> under = form.hit(x, y, button);
        if (!under || !is_page_field(*under)) {
            form.focus.reset();
            form.focus_selected = false;
        }
    }
    if (before == kNameField && form.focus != kNameField) {
        MultiplayerEvent event;
        event.kind = CoreKind::set_name;
        event.text = name;
        // Placed at the front so that the new name comes before whatever the same click caused,
        // such as a join.
        events.insert(events.begin(), std::move(event));
    }
    return events;
}

void MultiplayerMenu::click(const MultiplayerModel& model, std::int32_t id,
                            std::vector<MultiplayerEvent>& events) {
    if (is_page_field(id)) {
        // Clicking the field that already has the focus keeps its text selected; moving to another
        // field drops the selection.
        if (form.focus != id) form.focus_selected = false;
        form.focus = id;
        return;
    }
    // Any control that is not a field takes the focus from text entry, except in the lobby, where
    // it returns to the chat. If the name field loses it here, mouse() reports the name.
    const std::optional<std::int32_t> focus =
        page == Page::lobby ? std::optional<std::int32_t>(kChatField) : std::nullopt;
    if (form.focus != focus) form.focus_selected = false;
    form.focus = focus;
    switch (page) {
        case Page::browse:
            click_browse(model, id, events);
            break;
        case Page::create:
            click_create(model, id, events);
            break;
        case Page::lobby:
            click_lobby(model, id, events);
            break;
        case Page::connecting:
            if (id == kCoreConnectingBack) {
                MultiplayerEvent event;
                event.kind = CoreKind::leave;
                events.push_back(std::move(event));
            }
            break;
        case Page::settings:
            break;
    }
}

std::vector<MultiplayerEvent> MultiplayerMenu::key(const MultiplayerModel&, int code) {
    std::vector<MultiplayerEvent> events;
    if (!form.focus || !is_page_field(*form.focus)) {
        form.focus.reset();
        form.focus_selected = false;
        return events;
    }
    const std::int32_t field = *form.focus;
    // Remembered before the flag is cleared below, because deleting must know whether the whole
    // text was selected.
    const bool whole = form.focus_selected;
    if (code == 1) {
        form.focus_selected = true;
        return events;
    }
    form.focus_selected = false;
    switch (code) {
        case 8:
            if (std::string* text = core_field_string(*this, field); text != nullptr) {
                if (whole) {
                    text->clear();
                } else if (!text->empty()) {
                    text->pop_back();
                }
            }
            break;
        case 9:
            core_tab(*this, field);
            break;
        case 13:
            core_enter(*this, field, events);
            break;
        case 27:
            form.focus.reset();
            break;
        default:
            break;
    }
    // Compares the focus before and after the key, so Tab, Enter and Escape all report the name
    // through this one place.
    if (field == kNameField && form.focus != kNameField) {
        MultiplayerEvent event;
        event.kind = CoreKind::set_name;
        event.text = name;
        events.push_back(std::move(event));
    }
    return events;
}

void MultiplayerMenu::type(std::string_view text) {
    // Empty text returns before the selection is looked at, so it cannot wipe a selected field.
    if (!form.focus || !is_page_field(*form.focus) || text.empty()) return;
    const std::int32_t field = *form.focus;
    std::string* target = core_field_string(*this, field);
    if (target == nullptr) return;
    if (form.focus_selected) {
        target->clear();
        form.focus_selected = false;
    }
    const std::size_t limit = field_limit(field);
    // Refused bytes are skipped and the rest still goes in: "12a3" typed into an empty port field
    // leaves "123". The limit counts bytes, not characters.
    for (const char c : text) {
        if (target->size() >= limit) break;
        if (core_accepts(field, static_cast<unsigned char>(c))) target->push_back(c);
    }
}

bool MultiplayerMenu::wheel(const MultiplayerModel& model, int steps) {
    switch (page) {
        case Page::browse: {
            const std::size_t rows = model.games.size();
            // The comparison guards the unsigned subtraction, which would wrap to a huge value for
            // a short list. A list that fits gets a largest position of 0 and stays at its top.
            browse_top = scrolled(browse_top, steps, rows > kBrowseRows ? rows - kBrowseRows : 0);
            return true;
        }
        case Page::create:
            return wheel_create(model, steps);
        case Page::lobby:
            return wheel_lobby(model, steps);
        case Page::connecting:
        case Page::settings:
            break;
    }
    return false;
}

// Goes one level back, returning an event only when the caller has to act. The focus is cleared
// first, because close_settings() may then give it back to the chat field.
std::optional<MultiplayerEvent> MultiplayerMenu::back() {
    form.focus.reset();
    form.focus_selected = false;
    MultiplayerEvent event;
    switch (page) {
        case Page::browse:
            event.kind = CoreKind::close;
            return event;
        case Page::create:
            page = Page::browse;
            return std::nullopt;
        case Page::lobby:
            // An open banner uses up the first step back; only the next one leaves the lobby.
            if (banner_open) {
                banner_open = false;
                return std::nullopt;
            }
            event.kind = CoreKind::leave;
            return event;
        case Page::connecting:
            event.kind = CoreKind::leave;
            return event;
        case Page::settings:
            // The settings menu gets the first chance to handle the step. When it reports false
            // the page closes, and nothing is applied.
            if (!settings_menu.back()) close_settings();
            return std::nullopt;
    }
    return std::nullopt;
}

// --- fields ------------------------------------------------------------------

bool MultiplayerMenu::is_page_field(std::int32_t id) const {
    // Unknown ids map to the settings page, so without the first test they would count as fields
    // while that page is open.
    return page != Page::settings && core_field_page(id) == page;
}

std::optional<std::string> MultiplayerMenu::field_text(std::int32_t id) const {
    if (!is_page_field(id)) return std::nullopt;
    const std::string* text = core_field_string(*this, id);
    if (text == nullptr) return std::nullopt;
    return *text;
}

// Largest size in bytes that type() fills a field to. Text set by other means is not cut to it,
// and an unknown id gets 0, which admits nothing.
std::size_t MultiplayerMenu::field_limit(std::int32_t id) {
    switch (id) {
        case kNameField:
            return 40;
        case kAddressField:
        case kPasswordField:
        case kTitleField:
        case kHostPasswordField:
            return 64;
        case kSeedField:
        case kPortField:
            return 10;
        case kChatField:
            return 200;
        default:
            return 0;
    }
}

}  // namespace tavro::app
