/*
 * Exercises the multiplayer menu through its public state: a test sets a page, a focus or a text,
 * feeds in a key, typed bytes, a click or a mouse event, and reads back the fields and the
 * returned events. Keys and typed bytes go to the field named by form.focus, and which fields
 * count depends on the current page. The model is handed to the calls that need it, and a layout
 * takes the player's name and the remembered setup from it. Tests that need real widget positions
 * go through BrowseMenu, while the others use a bare menu. Settings applied on the settings page
 * end up in the host setup or in an event, depending on the page they were opened from.
 */
#include "app/menus/multiplayer_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/menus/multiplayer_browse_models.h"

namespace tavro::app {
namespace {

using tavro_test::browse::browse_model;
using tavro_test::browse::BrowseMenu;
using tavro_test::browse::found_games;
using CoreKind = MultiplayerEvent::Kind;
using CorePage = MultiplayerMenu::Page;
using CoreMenu = MultiplayerMenu;

// Key codes are ASCII control codes, so Ctrl+A arrives as 1, just as backspace, tab, enter and
// escape arrive as 8, 9, 13 and 27.
constexpr int kCoreSelectAll = 1;
constexpr int kCoreBackspace = 8;
constexpr int kCoreTab = 9;
constexpr int kCoreEnter = 13;
constexpr int kCoreEscape = 27;

// A point of the browse page with no widget that takes the mouse.
constexpr std::int32_t kCoreEmptyX = 500;
constexpr std::int32_t kCoreEmptyY = 40;

// Reduces events to their kinds, so one comparison checks both their number and their order.
std::vector<CoreKind> core_kinds(const std::vector<MultiplayerEvent>& events) {
    std::vector<CoreKind> kinds;
    for (const MultiplayerEvent& e : events) kinds.push_back(e.kind);
    return kinds;
}

// The settings page's last button, apply in the multiplayer menu.
std::vector<MultiplayerEvent> core_settings_click(BrowseMenu& page, const MultiplayerModel& model,
                                                  std::int32_t id) {
    // The widget list is searched directly below, so the page must be laid out first to have
    // current rectangles.
    page.menu.settings_menu.layout();
    for (const ui::Form::Widget& w : page.menu.settings_menu.form.widgets) {
        if (w.id != id) continue;
        // Rectangles are in page units while mouse() takes scaled coordinates, so the widget's
        // centre is multiplied up: at scale 1.5 a centre at 100 is pressed at 150.
        const double s = page.menu.scale;
        const auto x = static_cast<std::int32_t>((w.rect.x + w.rect.w / 2) * s);
        const auto y = static_cast<std::int32_t>((w.rect.y + w.rect.h / 2) * s);
        std::vector<MultiplayerEvent> events = page.menu.mouse(model, x, y, true, ui::MouseButton::left);
        // A press alone must report nothing; the click takes effect on the release, whose events
        // are returned.
        EXPECT_TRUE(events.empty());
        return page.menu.mouse(model, x, y, false, ui::MouseButton::left);
    }
    // Fails loudly, because several callers expect an empty list and would otherwise pass without
    // any click having happened.
    ADD_FAILURE() << "no settings widget " << id;
    return {};
}

// The world number is held three times, as a number, as the text of its field and as the last
// rolled value, and a roll must set them all alike.
TEST(MultiplayerMenuCore, ANewMenuRollsAWorldNumberBelowOneHundredThousand) {
    CoreMenu menu;
    EXPECT_EQ(menu.page, CorePage::browse);
    EXPECT_LT(menu.host_setup.world_number, 100000u);
    EXPECT_EQ(menu.seed_text, std::to_string(menu.host_setup.world_number));
    EXPECT_EQ(menu.rolled_world_number, menu.host_setup.world_number);
    EXPECT_EQ(menu.port_text, "17190");
    EXPECT_TRUE(menu.name.empty());
    EXPECT_TRUE(menu.status.empty());
    // A default HostSetup serves as the reference; only its world number is copied over, since
    // that one is random.
    HostSetup fresh;
    fresh.world_number = menu.host_setup.world_number;
    EXPECT_EQ(menu.host_setup.title, fresh.title);
    EXPECT_EQ(menu.host_setup.players, fresh.players);
    EXPECT_EQ(menu.host_setup.port, fresh.port);

    // A draw is reduced modulo 100000: 1234567 leaves 34567, 100000 wraps to 0, and the largest
    // 32-bit draw, 4294967295, leaves 67295.
    const struct {
        std::uint32_t draw;
        std::uint32_t number;
    } draws[] = {{1234567, 34567}, {99999, 99999}, {100000, 0}, {4294967295u, 67295}};
    for (const auto& d : draws) {
        SCOPED_TRACE(d.draw);
        // Replaces the random source with a fixed draw, which makes the result of the roll
        // predictable.
        menu.random_draw = [&] { return d.draw; };
        menu.roll_world_number();
        EXPECT_EQ(menu.host_setup.world_number, d.number);
        EXPECT_EQ(menu.seed_text, std::to_string(d.number));
        EXPECT_EQ(menu.rolled_world_number, d.number);
    }
}

// The first layout after an open copies the model's name; later layouts leave it alone, as they
// would otherwise overwrite what the player types.
TEST(MultiplayerMenuCore, TheNameComesFromTheModelOnceAfterEachOpen) {
    BrowseMenu page;
    MultiplayerModel model = browse_model();
    page.menu.layout(model);
    EXPECT_EQ(page.menu.name, "Ana");
    model.player_name = "Bo";
    page.menu.layout(model);
    EXPECT_EQ(page.menu.name, "Ana");
    // Opening again lets the next layout take the name anew, so the changed "Bo" now gets through.
    page.menu.open("");
    page.menu.layout(model);
    EXPECT_EQ(page.menu.name, "Bo");

    // The remembered setup is taken once for the life of the menu.
    BrowseMenu fresh;
    model.setup.rules.game_speed = 3;
    fresh.menu.layout(model);
    EXPECT_EQ(fresh.menu.host_setup.settings.rules.game_speed, 3);
    model.setup.rules.game_speed = 5;
    fresh.menu.open("");
    fresh.menu.layout(model);
    // Still 3 and not 5: unlike the name, the setup is not taken again after another open, so the
    // host's own changes outlive it.
    EXPECT_EQ(fresh.menu.host_setup.settings.rules.game_speed, 3);
    // The first menu took the setup at its first layout.
    EXPECT_EQ(page.menu.host_setup.settings.rules.game_speed,
              EndlessSetup::defaults(SetupScope::multiplayer).rules.game_speed);
}

// Limits count bytes, and the part that still fits is kept: 39 bytes plus "ab" in a 40-byte field
// gives 40 bytes ending in "a". The number fields 40 and 48 drop everything but digits, so "17"
// followed by "x1 9.0" becomes "17190".
TEST(MultiplayerMenuCore, TypingKeepsToEachFieldsLimitAndAcceptedBytes) {
    // Longer than the largest limit, 200, so each field that receives it has to cut it.
    const std::string long_text(300, 'x');
    const struct {
        CorePage page;
        std::int32_t field;
        std::string start;
        // The case with control bytes shows the filter for text fields: bytes below 0x20 vanish,
        // while 0x7f and 0xe9 stay. Its literal is split after \x1f because a hex escape would
        // otherwise swallow the following c as another digit.
        std::string typed;
        std::string result;
    } cases[] = {
        {CorePage::browse, 1, std::string(39, 'n'), "ab", std::string(39, 'n') + "a"},
        {CorePage::browse, 1, std::string(40, 'n'), "z", std::string(40, 'n')},
        {CorePage::browse, 1, "",
         std::string("a\tb\x1f"
                     "c\x7f\xe9",
                     7),
         "abc\x7f\xe9"},
        {CorePage::browse, 2, "", long_text, std::string(64, 'x')},
        {CorePage::browse, 3, "", "pa ss", "pa ss"},
        {CorePage::create, 40, "", "12a3-4", "1234"},
        {CorePage::create, 40, "", "12345678901", "1234567890"},
        {CorePage::create, 48, "17", "x1 9.0", "17190"},
        {CorePage::create, 42, "", long_text, std::string(64, 'x')},
        {CorePage::create, 43, "", "{1}", "{1}"},
        {CorePage::lobby, 60, "", long_text, std::string(200, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        CoreMenu menu;
        menu.page = c.page;
        menu.form.focus = c.field;
        menu.type("");  // nothing to add changes nothing
        ASSERT_TRUE(menu.field_text(c.field).has_value());
        // Before any start text is set, the world number field shows the number rolled at
        // construction, the port field its default, and the others are empty.
        EXPECT_EQ(*menu.field_text(c.field), c.field == 40 ? menu.seed_text : c.field == 48 ? "17190" : "");
        // Sets the start text only where it matters: fields 1 and 48 have cases with a non-empty
        // start, and field 40 must first lose its rolled number. The remaining fields already
        // begin empty.
        switch (c.field) {
            case 1:
                menu.name = c.start;
                break;
            case 40:
                menu.seed_text = c.start;
                break;
            case 48:
                menu.port_text = c.start;
                break;
            default:
                break;
        }
        menu.type(c.typed);
        EXPECT_EQ(menu.field_text(c.field), c.result);
        // Checks the table against field_limit itself, so a limit changed in one place alone shows
        // up here.
        EXPECT_LE(menu.field_text(c.field)->size(), CoreMenu::field_limit(c.field));
    }
}

// A field's limit depends on its id alone, but its text exists only while its own page is shown.
// This keeps a stale focus from another page from reaching hidden text.
TEST(MultiplayerMenuCore, FieldsHaveTextsAndLimitsOnTheirOwnPageOnly) {
    const struct {
        std::int32_t id;
        CorePage page;
        std::size_t limit;
    } fields[] = {
        {1, CorePage::browse, 40},  {2, CorePage::browse, 64},  {3, CorePage::browse, 64},
        {40, CorePage::create, 10}, {42, CorePage::create, 64}, {43, CorePage::create, 64},
        {48, CorePage::create, 10}, {60, CorePage::lobby, 200},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.id);
        EXPECT_EQ(CoreMenu::field_limit(f.id), f.limit);
        // Each field is tried on five pages and must belong to exactly the one in its row.
        for (const CorePage page : {CorePage::browse, CorePage::create, CorePage::lobby, CorePage::connecting,
                                    CorePage::settings}) {
            CoreMenu menu;
            menu.page = page;
            EXPECT_EQ(menu.is_page_field(f.id), page == f.page);
            EXPECT_EQ(menu.field_text(f.id).has_value(), page == f.page);
        }
    }
    // Ids that are no text fields have a limit of 0 and no text, and a negative id is handled the
    // same way.
    for (const std::int32_t other : {0, 4, 41, 70, 80, 100, -1}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(CoreMenu::field_limit(other), 0u);
        CoreMenu menu;
        EXPECT_FALSE(menu.field_text(other).has_value());
    }
    CoreMenu menu;
    menu.page = CorePage::create;
    menu.host_setup.password = "secret";
    // field_text returns the password as typed, with no masking at this level.
    EXPECT_EQ(menu.field_text(43), "secret");
}

// Ctrl+A only sets the mark focus_selected; the next input decides what happens. Typing replaces
// the whole text, backspace empties it, and both clear the mark.
TEST(MultiplayerMenuCore, SelectAllReplacesOrEmptiesAndBackspaceTakesTheLastByte) {
    CoreMenu menu;
    menu.form.focus = CoreMenu::kAddressField;
    menu.address = "host:1";
    const MultiplayerModel model = browse_model();
    // Without the mark, backspace removes one byte from the end: "host:1" becomes "host:". Editing
    // reports no event.
    EXPECT_TRUE(menu.key(model, kCoreBackspace).empty());
    EXPECT_EQ(menu.address, "host:");
    menu.key(model, kCoreSelectAll);
    EXPECT_TRUE(menu.form.focus_selected);
    menu.type("other");
    EXPECT_EQ(menu.address, "other");
    EXPECT_FALSE(menu.form.focus_selected);
    menu.key(model, kCoreSelectAll);
    menu.key(model, kCoreBackspace);
    EXPECT_EQ(menu.address, "");
    // Backspace on an empty text must do nothing rather than remove from an empty string.
    menu.key(model, kCoreBackspace);
    EXPECT_EQ(menu.address, "");
    // Any other key clears the mark.
    menu.address = "kept";
    menu.key(model, kCoreSelectAll);
    // Code 200 has no action of its own but still clears the mark, so the "!" is appended instead
    // of replacing "kept".
    menu.key(model, 200);
    menu.type("!");
    EXPECT_EQ(menu.address, "kept!");
    // The mark goes when the focus moves.
    menu.key(model, kCoreSelectAll);
    // Tab moves on to the password field; a mark left set there would make the next typed byte
    // wipe that field.
    menu.key(model, kCoreTab);
    EXPECT_FALSE(menu.form.focus_selected);
    EXPECT_EQ(menu.address, "kept!");
}

// Tab follows an order set for each page, which is not the order of the ids: the create page goes
// 42, 43, 40, 48.
TEST(MultiplayerMenuCore, TabWalksThePagesRing) {
    const struct {
        CorePage page;
        // The first entry is the starting focus and each later one the focus expected after one
        // more Tab. Repeating the first at the end checks the wrap; the lobby has one field, so
        // Tab stays on it.
        std::vector<std::int32_t> ring;
    } rings[] = {
        {CorePage::browse, {1, 2, 3, 1}},
        {CorePage::create, {42, 43, 40, 48, 42}},
        {CorePage::lobby, {60, 60}},
    };
    for (const auto& r : rings) {
        SCOPED_TRACE(static_cast<int>(r.page));
        CoreMenu menu;
        menu.page = r.page;
        menu.form.focus = r.ring.front();
        for (std::size_t i = 1; i < r.ring.size(); ++i) {
            menu.key(browse_model(), kCoreTab);
            EXPECT_EQ(menu.form.focus, r.ring[i]);
        }
    }
}

// On the browse page, 42 is a field of another page and 4 is no field at all. Keys treat both like
// a missing focus: they clear focus and mark and report nothing.
TEST(MultiplayerMenuCore, KeysWithoutAFieldOfThePageOnlyDropTheFocus) {
    for (const std::optional<std::int32_t> focus :
         {std::optional<std::int32_t>(42), std::optional<std::int32_t>(4), std::optional<std::int32_t>()}) {
        CoreMenu menu;
        menu.form.focus = focus;
        menu.form.focus_selected = true;
        // The first key already drops the focus, so the codes after it run with none.
        for (const int code : {kCoreSelectAll, kCoreBackspace, kCoreTab, kCoreEnter, kCoreEscape}) {
            SCOPED_TRACE(code);
            EXPECT_TRUE(menu.key(browse_model(), code).empty());
            EXPECT_FALSE(menu.form.focus.has_value());
            EXPECT_FALSE(menu.form.focus_selected);
        }
        // The focus is put back so that typing meets the foreign id; field 42 is the title, which
        // must not receive the "x".
        menu.form.focus = focus;
        menu.type("x");
        EXPECT_TRUE(menu.host_setup.title.empty());
    }
}

// The name is reported when its field loses the focus, not on each typed byte. It must come first
// in the list, so that whoever handles the events knows the new name before acting on a refresh or
// close.
TEST(MultiplayerMenuCore, LeavingTheNameFieldTellsTheNameOnceBeforeTheClicksEvents) {
    const struct {
        const char* how;
        int key;          // 0: by the mouse
        std::int32_t id;  // the widget clicked; 0: an empty point
        std::vector<CoreKind> events;
        std::optional<std::int32_t> focus;
    } cases[] = {
        {"Tab", kCoreTab, 0, {CoreKind::set_name}, CoreMenu::kAddressField},
        {"Escape", kCoreEscape, 0, {CoreKind::set_name}, std::nullopt},
        {"Enter", kCoreEnter, 0, {CoreKind::set_name}, std::nullopt},
        {"Backspace stays", kCoreBackspace, 0, {}, CoreMenu::kNameField},
        {"Ctrl+A stays", kCoreSelectAll, 0, {}, CoreMenu::kNameField},
        {"Refresh", 0, 7, {CoreKind::set_name, CoreKind::refresh}, std::nullopt},
        {"Back", 0, 6, {CoreKind::set_name, CoreKind::close}, std::nullopt},
        {"an empty point", 0, 0, {CoreKind::set_name}, std::nullopt},
        {"the address field", 0, 2, {CoreKind::set_name}, CoreMenu::kAddressField},
        {"the name field again", 0, 1, {}, CoreMenu::kNameField},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        BrowseMenu page;
        const MultiplayerModel model = browse_model();
        // This click also lays out the page, which fills in "Ana" from the model. Gaining the
        // focus reports nothing.
        ASSERT_TRUE(page.click(model, CoreMenu::kNameField).empty());
        ASSERT_EQ(page.menu.form.focus, CoreMenu::kNameField);
        page.menu.type("x");
        std::vector<MultiplayerEvent> events;
        // One table covers three ways to act: a key code, a widget id, or a point outside the
        // widgets when both are 0.
        if (c.key != 0) {
            events = page.menu.key(model, c.key);
        } else if (c.id != 0) {
            events = page.click(model, c.id);
        } else {
            events = page.click_at(model, kCoreEmptyX, kCoreEmptyY);
        }
        EXPECT_EQ(core_kinds(events), c.events);
        if (!events.empty()) {
            // "Ana" from the model plus the typed "x". Each non-empty list in the table starts
            // with set_name, so the first event carries the name.
            EXPECT_EQ(events[0].text, "Anax");
        }
        EXPECT_EQ(page.menu.form.focus, c.focus);
    }
}

// What Enter does depends on the focused field: address and password both join, chat sends its
// line, and the create page's fields merely lose the focus.
TEST(MultiplayerMenuCore, EnterJoinsFromTheAddressSaysFromTheChatAndLeavesOtherFields) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model();
    page.menu.address = "10.0.0.7:2000";
    page.menu.password = "pw";
    for (const std::int32_t field : {CoreMenu::kAddressField, CoreMenu::kPasswordField}) {
        SCOPED_TRACE(field);
        // Set on each round, because Enter drops the focus after joining.
        page.menu.form.focus = field;
        const std::vector<MultiplayerEvent> events = page.menu.key(model, kCoreEnter);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, CoreKind::join);
        EXPECT_EQ(events[0].host, "10.0.0.7");
        EXPECT_EQ(events[0].port, 2000);
        EXPECT_EQ(events[0].password, "pw");
        EXPECT_FALSE(events[0].watch);
        EXPECT_FALSE(page.menu.form.focus.has_value());
    }
    // An address that cannot be parsed yields no join event, yet Enter still drops the focus.
    page.menu.address = "no good:address";
    page.menu.form.focus = CoreMenu::kAddressField;
    EXPECT_TRUE(page.menu.key(model, kCoreEnter).empty());
    EXPECT_FALSE(page.menu.form.focus.has_value());

    page.menu.page = CorePage::create;
    for (const std::int32_t field : {40, 42, 43, 48}) {
        SCOPED_TRACE(field);
        page.menu.form.focus = field;
        EXPECT_TRUE(page.menu.key(model, kCoreEnter).empty());
        EXPECT_FALSE(page.menu.form.focus.has_value());
    }

    page.menu.show_lobby();
    // A value other than 0 shows that Enter on an empty line leaves chat_back alone, while a line
    // really said resets it.
    page.menu.chat_back = 4;
    EXPECT_TRUE(page.menu.key(model, kCoreEnter).empty());  // nothing typed, nothing said
    EXPECT_EQ(page.menu.chat_back, 4u);
    page.menu.type("hello {2}");
    const std::vector<MultiplayerEvent> said = page.menu.key(model, kCoreEnter);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].kind, CoreKind::say);
    // Chat text passes through unchanged; "{2}" must not be taken for a placeholder.
    EXPECT_EQ(said[0].text, "hello {2}");
    EXPECT_TRUE(page.menu.chat_input.empty());
    EXPECT_EQ(page.menu.chat_back, 0u);
    // The chat field keeps the focus, unlike the other fields, so the next line can be typed at
    // once.
    EXPECT_EQ(page.menu.form.focus, CoreMenu::kChatField);
}

// Leaving takes two steps: Escape in a field only drops the focus and stays on the page, while
// back() acts on the page itself.
TEST(MultiplayerMenuCore, EscapeDropsTheFocusFirstAndBackGoesByPage) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model();
    page.menu.page = CorePage::create;
    page.menu.form.focus = CoreMenu::kTitleField;
    EXPECT_TRUE(page.menu.key(model, kCoreEscape).empty());
    EXPECT_FALSE(page.menu.form.focus.has_value());
    EXPECT_EQ(page.menu.page, CorePage::create);

    // Closing and leaving are only reported: the menu stays on its page and the event asks for the
    // rest. Create goes back to browse by itself, and an open banner in the lobby uses up the
    // step, so one back closes the banner without leaving the game.
    const struct {
        CorePage page;
        bool banner_open;
        std::optional<CoreKind> event;
        CorePage after;
    } cases[] = {
        {CorePage::browse, false, CoreKind::close, CorePage::browse},
        {CorePage::create, false, std::nullopt, CorePage::browse},
        {CorePage::lobby, false, CoreKind::leave, CorePage::lobby},
        {CorePage::lobby, true, std::nullopt, CorePage::lobby},
        {CorePage::connecting, false, CoreKind::leave, CorePage::connecting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        CoreMenu menu;
        menu.page = c.page;
        menu.banner_open = c.banner_open;
        // The same focus is set on each page, including those where 60 is no field, since back()
        // must clear it regardless.
        menu.form.focus = 60;
        const std::optional<MultiplayerEvent> event = menu.back();
        EXPECT_EQ(event.has_value(), c.event.has_value());
        if (event) {
            EXPECT_EQ(event->kind, *c.event);
        }
        EXPECT_EQ(menu.page, c.after);
        EXPECT_FALSE(menu.banner_open);
        EXPECT_FALSE(menu.form.focus.has_value());
    }
}

// The settings page remembers the page it was opened from, and each back() climbs one level: from
// a sub-page to the main settings page, then to the remembered page.
TEST(MultiplayerMenuCore, BackOnTheSettingsPageClosesItsSubPageThenReturns) {
    for (const CorePage from : {CorePage::create, CorePage::lobby}) {
        SCOPED_TRACE(static_cast<int>(from));
        CoreMenu menu;
        menu.page = from;
        // The last two arguments are the level, 2, and whether the world may be rolled again,
        // false; both are read back from settings_menu below.
        menu.open_settings(EndlessSetup::defaults(SetupScope::multiplayer), SetupScope::multiplayer,
                           GameSettingsMenu::Mode::apply, 2, false);
        EXPECT_EQ(menu.page, CorePage::settings);
        EXPECT_EQ(menu.return_page, from);
        EXPECT_EQ(menu.settings_menu.level, 2);
        EXPECT_FALSE(menu.settings_menu.may_reroll);
        EXPECT_EQ(menu.settings_menu.mode, GameSettingsMenu::Mode::apply);
        EXPECT_FALSE(menu.form.focus.has_value());
        EXPECT_FALSE(menu.wheel(browse_model(), 1));
        // Put directly on a sub-page, so the first back() must stay inside the settings.
        menu.settings_menu.page = GameSettingsMenu::kBugsPage;
        EXPECT_FALSE(menu.back().has_value());
        EXPECT_EQ(menu.page, CorePage::settings);
        EXPECT_EQ(menu.settings_menu.page, GameSettingsMenu::kMainPage);
        EXPECT_FALSE(menu.back().has_value());
        EXPECT_EQ(menu.page, from);
        // Returning to the lobby gives the focus back to the chat field, while the create page
        // returns with none.
        EXPECT_EQ(menu.form.focus.has_value(), from == CorePage::lobby);
    }
}

// With four players the applied own_world wins, so 1 with an applied 0 ends as 0. With five or
// twelve the host's earlier value stays, so the same pair ends as 1. The other settings are
// applied in each case.
TEST(MultiplayerMenuCore, AppliedSettingsGoIntoTheHostSetupKeepingTheMapAboveFourPlayers) {
    const struct {
        std::uint8_t players;
        std::uint8_t own_world;
        std::uint8_t applied_own_world;
        std::uint8_t kept;
    } cases[] = {
        {4, 1, 0, 0},
        {4, 0, 1, 1},
        {5, 1, 0, 1},
        {12, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.players));
        BrowseMenu page;
        const MultiplayerModel model = browse_model();
        page.menu.page = CorePage::create;
        page.menu.host_setup.players = c.players;
        page.menu.host_setup.settings.own_world = c.own_world;
        // Opens from the host's current settings, so any value not changed below comes back as it
        // went in.
        page.menu.open_settings(page.menu.host_setup.game_settings(), SetupScope::multiplayer,
                                GameSettingsMenu::Mode::apply, 1, true);
        // What the player chose on the settings page.
        page.menu.settings_menu.setup.own_world = c.applied_own_world;
        page.menu.settings_menu.setup.rules.game_speed = 6;
        page.menu.settings_menu.setup.world_seed = 4321;
        const std::vector<MultiplayerEvent> events =
            core_settings_click(page, model, GameSettingsMenu::kStart);
        // From the create page the settings are written straight into the host setup, so there is
        // no event to send.
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(page.menu.page, CorePage::create);
        EXPECT_EQ(page.menu.host_setup.settings.own_world, c.kept);
        EXPECT_EQ(page.menu.host_setup.settings.rules.game_speed, 6);
        // The applied seed must reach both the number and the text of its field, or the create
        // page would show a different world from the one hosted.
        EXPECT_EQ(page.menu.host_setup.world_number, 4321u);
        EXPECT_EQ(page.menu.seed_text, "4321");
    }
}

// From the lobby, applying goes out as an event and leaves the local host setup untouched, which
// is why a copy is kept for comparison.
TEST(MultiplayerMenuCore, SettingsAppliedFromTheLobbyAreSentAndLeftOnesAreNot) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model();
    // A scale other than 1 checks that clicks on the settings page are converted too.
    page.menu.scale = 1.5;
    page.menu.show_lobby();
    const HostSetup before = page.menu.host_setup;
    page.menu.open_settings(EndlessSetup::defaults(SetupScope::multiplayer), SetupScope::multiplayer,
                            GameSettingsMenu::Mode::apply, 0, false);
    page.menu.settings_menu.setup.rules.game_speed = 2;
    const std::vector<MultiplayerEvent> events = core_settings_click(page, model, GameSettingsMenu::kStart);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CoreKind::change_settings);
    EXPECT_EQ(events[0].setup.settings.rules.game_speed, 2);
    EXPECT_EQ(page.menu.page, CorePage::lobby);
    EXPECT_EQ(page.menu.form.focus, CoreMenu::kChatField);
    EXPECT_EQ(page.menu.host_setup.settings.rules.game_speed, before.settings.rules.game_speed);

    // Leaving the settings page by its Back button changes nothing.
    page.menu.open_settings(EndlessSetup::defaults(SetupScope::multiplayer), SetupScope::multiplayer,
                            GameSettingsMenu::Mode::apply, 0, false);
    // An edit that must be lost: Back neither sends it from the lobby nor writes it into the host
    // setup from the create page.
    page.menu.settings_menu.setup.rules.game_speed = 7;
    EXPECT_TRUE(core_settings_click(page, model, GameSettingsMenu::kBack).empty());
    EXPECT_EQ(page.menu.page, CorePage::lobby);
    // The page has to change before open_settings, which records it as the page to return to.
    page.menu.page = CorePage::create;
    page.menu.open_settings(EndlessSetup::defaults(SetupScope::multiplayer), SetupScope::multiplayer,
                            GameSettingsMenu::Mode::apply, 0, false);
    page.menu.settings_menu.setup.rules.game_speed = 7;
    EXPECT_TRUE(core_settings_click(page, model, GameSettingsMenu::kBack).empty());
    EXPECT_EQ(page.menu.page, CorePage::create);
    EXPECT_EQ(page.menu.host_setup.settings.rules.game_speed, before.settings.rules.game_speed);
}

// Each field first gets a value that differs from its fresh state, so a reset that is left out
// shows. Nothing from a previous lobby may carry over, neither the ready mark nor a half typed
// line.
TEST(MultiplayerMenuCore, ShowingTheLobbyStartsItAfresh) {
    CoreMenu menu;
    menu.ready = true;
    menu.banner_open = true;
    menu.chat_input = "half typed";
    menu.chat_back = 7;
    menu.last_serial = 40;
    menu.form.focus_selected = true;
    menu.show_lobby();
    EXPECT_EQ(menu.page, CorePage::lobby);
    EXPECT_FALSE(menu.ready);
    EXPECT_FALSE(menu.banner_open);
    EXPECT_TRUE(menu.chat_input.empty());
    EXPECT_EQ(menu.chat_back, 0u);
    EXPECT_EQ(menu.last_serial, 0u);
    EXPECT_EQ(menu.form.focus, CoreMenu::kChatField);
    EXPECT_FALSE(menu.form.focus_selected);

    menu.ready = true;
    // Opening the menu clears the ready mark as well, not just entering the lobby.
    menu.open("");
    EXPECT_FALSE(menu.ready);
    EXPECT_FALSE(menu.form.focus.has_value());
    menu.form.focus = 2;
    // The connecting page has no text field, so a focus left from browse must go.
    menu.show_connecting("x");
    EXPECT_FALSE(menu.form.focus.has_value());
}

// Calls click() with ids directly, without a hit test, so ids foreign to the page can be tried: 42
// takes the focus on create but drops it on browse. In the lobby the listed ids all end on the
// chat field.
TEST(MultiplayerMenuCore, AClickSetsTheFocusByPageBeforeThePagesAction) {
    const MultiplayerModel model = browse_model(found_games());
    const struct {
        CorePage page;
        std::int32_t id;
        std::optional<std::int32_t> focus;
    } cases[] = {
        {CorePage::browse, 2, 2},
        {CorePage::browse, 7, std::nullopt},
        {CorePage::browse, 42, std::nullopt},
        {CorePage::create, 42, 42},
        {CorePage::create, 1, std::nullopt},
        {CorePage::lobby, 60, 60},
        {CorePage::lobby, 9999, 60},
        {CorePage::lobby, 9998, 60},
        {CorePage::connecting, 70, std::nullopt},
        {CorePage::connecting, 60, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CoreMenu menu;
        menu.page = c.page;
        // No case expects 3, so an unchanged focus cannot pass for a correct one.
        menu.form.focus = 3;
        menu.form.focus_selected = true;
        std::vector<MultiplayerEvent> events;
        menu.click(model, c.id, events);
        EXPECT_EQ(menu.form.focus, c.focus);
        EXPECT_FALSE(menu.form.focus_selected);
    }
    // A click into the focused field keeps its mark.
    CoreMenu menu;
    // Field 3 belongs to the browse page, where a new menu starts, so this click moves nothing and
    // must not clear the mark.
    menu.form.focus = 3;
    menu.form.focus_selected = true;
    std::vector<MultiplayerEvent> events;
    menu.click(model, 3, events);
    EXPECT_TRUE(menu.form.focus_selected);
    EXPECT_TRUE(events.empty());
}

// A click counts only if press and release hit the same widget. Outside all widgets it drops the
// focus, except in the lobby, where the chat field stays ready for typing.
TEST(MultiplayerMenuCore, APressEndedOffAnyWidgetDropsTheFocusExceptInTheLobby) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model();
    page.click(model, CoreMenu::kAddressField);
    ASSERT_EQ(page.menu.form.focus, CoreMenu::kAddressField);
    EXPECT_TRUE(page.click_at(model, kCoreEmptyX, kCoreEmptyY).empty());
    EXPECT_FALSE(page.menu.form.focus.has_value());

    // A press begun on a button and let go over a field leaves the focus.
    page.click(model, CoreMenu::kPasswordField);
    const ui::Form::Widget* refresh = page.find(model, 7);
    const ui::Form::Widget* address = page.find(model, CoreMenu::kAddressField);
    const ui::Rect from = refresh->rect;
    const ui::Rect to = address->rect;
    // Pressed on refresh and released over the address field: neither acts, and the password field
    // keeps the focus.
    page.menu.mouse(model, from.x + 5, from.y + 5, true, ui::MouseButton::left);
    EXPECT_TRUE(page.menu.mouse(model, to.x + 5, to.y + 5, false, ui::MouseButton::left).empty());
    EXPECT_EQ(page.menu.form.focus, CoreMenu::kPasswordField);

    page.menu.show_lobby();
    EXPECT_TRUE(page.click_at(model, 2, 2).empty());
    EXPECT_EQ(page.menu.form.focus, CoreMenu::kChatField);
}

// The pointer is stored in page units, with the scale divided out, and is updated even by a button
// that triggers nothing.
TEST(MultiplayerMenuCore, OnlyTheLeftButtonActsAndThePointerIsKeptInUnits) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model(found_games());
    page.menu.scale = 2.0;
    const ui::Form::Widget* refresh = page.find(model, 7);
    ASSERT_NE(refresh, nullptr);
    const std::int32_t x = refresh->rect.x + 10;
    const std::int32_t y = refresh->rect.y + 10;
    EXPECT_TRUE(page.click_at(model, x, y, ui::MouseButton::right).empty());
    // click_at takes page units and scales them up, so at scale 2 the menu must arrive back at the
    // same x and y.
    EXPECT_EQ(page.menu.pointer, (std::array<std::int32_t, 2>{x, y}));
    EXPECT_EQ(core_kinds(page.click_at(model, x, y)), std::vector<CoreKind>{CoreKind::refresh});
    page.menu.mouse(model, 301, 99, false, ui::MouseButton::left);
    // Halves are cut off: 301 / 2 is 150.5 and gives 150, and 99 / 2 is 49.5 and gives 49.
    EXPECT_EQ(page.menu.pointer, (std::array<std::int32_t, 2>{150, 49}));

    // A tiny scale keeps the pointer inside 32 bits.
    page.menu.scale = 1e-9;
    // 5 / 1e-9 is five thousand million, beyond 32 bits, so the pointer is held at the largest
    // value and, for -5, at the smallest.
    page.menu.mouse(model, 5, -5, false, ui::MouseButton::left);
    EXPECT_EQ(page.menu.pointer, (std::array<std::int32_t, 2>{2147483647, -2147483647 - 1}));

    // A scale not above 0 counts as 1.
    page.menu.scale = 0;
    // Dividing by a scale of 0 has no usable result; counted as 1, page and mouse coordinates
    // coincide and the button still works.
    EXPECT_EQ(core_kinds(page.click_at(model, x, y)), std::vector<CoreKind>{CoreKind::refresh});
}

}  // namespace
}  // namespace tavro::app
