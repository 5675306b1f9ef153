#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "app/menus/multiplayer_menu.h"
#include "render/banner.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "tests/app/hud/hud_fixture.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "ui/font.h"

namespace hud_multiplayer_cases {

namespace mm = tavro_test::main_menu;
namespace tu = tavro::ui;
using tavro::app::ChatLine;
using tavro::app::ChatPartner;
using tavro::app::ChatSay;
using tavro::app::ChatWindow;
using tavro::app::Hud;
using tavro::app::MultiplayerEvent;
using tavro::app::MultiplayerMenu;
using tavro::app::MultiplayerModel;
using Button = tu::MouseButton;
using Page = MultiplayerMenu::Page;
using tavro_test::hud::hud_gadget;
using tavro_test::hud::layout_text;
using namespace tavro_test::sample_pixels;

// The interface's files with a mission strip whose close button lies under
// the chat window's lower left part: the strip runs from y 594 at 1024 × 768.
struct ChatFiles : tavro_test::hud::HudFiles {
    static constexpr std::int32_t kStripCloseX = 12;
    static constexpr std::int32_t kStripCloseY = 606;

    ChatFiles() { files["TUTOR.GAD"] = layout_text({hud_gadget(110001, 2, 8, 8, 18, 18)}); }

    // The interface in the sample's colours, drawing on `renderer` (none
    // draws nothing).
    std::unique_ptr<Hud> made(SDL_Renderer* renderer) {
        return tavro_test::hud::hud_from_files(folder.path, files, true, renderer, sample_colours(), nullptr);
    }
};

std::int32_t packed(const tavro::assets::Rgba& c) {
    return static_cast<std::int32_t>(0x01000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) |
                                     std::uint32_t{c.b});
}

tavro::assets::Rgba unpacked(std::int32_t colour) {
    const auto v = static_cast<std::uint32_t>(colour);
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v), 255};
}

// What a list of events says, kind and text, to compare two lists by.
std::vector<std::pair<MultiplayerEvent::Kind, std::string>> told(
    const std::vector<MultiplayerEvent>& events) {
    std::vector<std::pair<MultiplayerEvent::Kind, std::string>> out;
    for (const MultiplayerEvent& e : events) out.emplace_back(e.kind, e.text);
    return out;
}

// Twenty games on the local network, for a browse list that scrolls.
std::vector<tavro::net::FoundGame> twenty_games() {
    std::vector<tavro::net::FoundGame> games(20);
    for (std::size_t i = 0; i < games.size(); ++i) {
        games[i].address = "192.168.1." + std::to_string(10 + i);
        games[i].info.name = "Game " + std::to_string(i);
        games[i].info.host = "Host";
        games[i].info.places = 4;
    }
    return games;
}

// The shown menu and a twin of it outside the interface, in the same state:
// every input routed to the one must do to it what the twin answers.
struct MenuTwins {
    ChatFiles files;
    std::unique_ptr<Hud> hud;
    std::unique_ptr<MultiplayerMenu> twin;
    std::int32_t left = 0;  // the menu frame's left edge in the window

    explicit MenuTwins(std::int32_t width = 1280) {
        hud = files.made(nullptr);
        if (!hud || !hud->multiplayer_menu) return;
        hud->layout(width, 768, 0.0);
        std::int32_t top = 0;
        hud->menu_origin(left, top);
        MultiplayerModel& model = *hud->multiplayer_model;
        model.player_name = "Ann";
        model.games = twenty_games();
        hud->open_multiplayer("");
        twin = std::make_unique<MultiplayerMenu>(hud->multiplayer_menu->form.style);
        twin->scale = hud->multiplayer_menu->scale;
        twin->form.scale = hud->multiplayer_menu->form.scale;
        twin->open("");
    }
    MultiplayerMenu& menu() { return *hud->multiplayer_menu; }
    const MultiplayerModel& model() const { return *hud->multiplayer_model; }

    // A step at a point of the menu's canvas, to both; the events of the
    // twin's step.
    std::vector<MultiplayerEvent> step(std::int32_t x, std::int32_t y, bool down, Button button) {
        hud->mouse(left + x, y, down, button);
        return twin->mouse(model(), x, y, down, button);
    }
    std::vector<MultiplayerEvent> click(std::int32_t x, std::int32_t y, Button button = Button::left) {
        std::vector<MultiplayerEvent> events = step(x, y, true, button);
        for (MultiplayerEvent& e : step(x, y, false, button)) events.push_back(std::move(e));
        return events;
    }
    void expect_alike(const std::string& after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(menu().page, twin->page);
        EXPECT_EQ(menu().form.focus, twin->form.focus);
        EXPECT_EQ(menu().pointer, twin->pointer);
        EXPECT_EQ(menu().browse_top, twin->browse_top);
        EXPECT_EQ(menu().selected, twin->selected);
        for (const std::int32_t field :
             {MultiplayerMenu::kNameField, MultiplayerMenu::kAddressField, MultiplayerMenu::kPasswordField})
            EXPECT_EQ(menu().field_text(field), twin->field_text(field)) << "field " << field;
    }
};

// --- the menu ----------------------------------------------------------------

TEST(HudMultiplayer, TheMenuAndTheChatComeWithTheMainMenu) {
    for (const bool menus : {true, false}) {
        SCOPED_TRACE(menus);
        ChatFiles files;
        if (!menus) files.files.erase("HOST.GAD");
        const std::unique_ptr<Hud> hud = files.made(nullptr);
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(hud->multiplayer_model, nullptr) << "the model holds the chat history either way";
        EXPECT_EQ(hud->multiplayer_model->port, 17190);
        EXPECT_TRUE(hud->multiplayer_model->setup ==
                    tavro::app::EndlessSetup::defaults(tavro::app::SetupScope::multiplayer));
        EXPECT_EQ(hud->main_menu != nullptr, menus);
        EXPECT_EQ(hud->multiplayer_menu != nullptr, menus);
        EXPECT_EQ(hud->chat_window != nullptr, menus);

        hud->chat_model.in_session = true;
        EXPECT_EQ(hud->open_chat(), menus);
        hud->open_multiplayer("Lost");
        EXPECT_EQ(hud->menu_open, menus);
        EXPECT_EQ(hud->multiplayer_open, menus);
        EXPECT_EQ(hud->multiplayer_shown(), menus);
    }
    Hud bare;
    ASSERT_NE(bare.multiplayer_model, nullptr);
    EXPECT_TRUE(bare.multiplayer_model->chat.empty());
}

// Every banner of the game and of the extra players, in banner order, with a
// speech colour that reads on the menu's panels; the chat window gets the
// same colours, both the grey for a banner beyond them.
TEST(HudMultiplayer, TheMenuAndTheChatListEveryBanner) {
    ChatFiles files;
    const std::unique_ptr<Hud> hud = files.made(nullptr);
    ASSERT_TRUE(hud && hud->multiplayer_menu && hud->chat_window);
    tavro::render::BannerTable table = tavro::render::BannerTable::original(nullptr, {});
    const std::size_t originals = table.banners.size();
    table.add_more_players();
    ASSERT_GT(table.banners.size(), originals);

    const tavro::assets::Palette palette = sample_colours();
    const tavro::assets::Rgba ground = palette.colours[28];
    const MultiplayerMenu& menu = *hud->multiplayer_menu;
    ASSERT_EQ(menu.banners.size(), table.banners.size());
    for (std::size_t i = 0; i < table.banners.size(); ++i) {
        SCOPED_TRACE(i);
        const tavro::render::Banner& banner = table.banners[i];
        EXPECT_EQ(menu.banners[i].name, banner.id);
        EXPECT_EQ(menu.banners[i].swatch, packed(banner.colour));
        EXPECT_EQ(static_cast<std::uint32_t>(menu.banners[i].speech) >> 24, 1u);
        const tavro::assets::Rgba speech = unpacked(menu.banners[i].speech);
        const bool white = speech.r == 255 && speech.g == 255 && speech.b == 255;
        EXPECT_TRUE(white || tu::contrast(speech, ground) >= 4.5) << tu::contrast(speech, ground);
        // Lightened toward white, never darkened.
        EXPECT_GE(speech.r, banner.colour.r);
        EXPECT_GE(speech.g, banner.colour.g);
        EXPECT_GE(speech.b, banner.colour.b);
    }
    const std::uint8_t grey = tu::nearest_colour(palette, 128, 128, 128);
    EXPECT_EQ(menu.fallback_colour, grey);

    const ChatWindow& chat = *hud->chat_window;
    ASSERT_EQ(chat.banner_colours.size(), table.banners.size());
    for (std::size_t i = 0; i < table.banners.size(); ++i)
        EXPECT_EQ(chat.banner_colours[i], packed(table.banners[i].colour)) << i;
    EXPECT_EQ(chat.fallback_colour, grey);
    // The chat looks like the other windows over the map.
    EXPECT_EQ(chat.style.well, hud->window_style.well);
    EXPECT_EQ(chat.style.tone_colours, hud->window_style.tone_colours);
    EXPECT_EQ(chat.form.style.face, hud->window_style.face);
    // The settings page previews in the main menu's colours.
    EXPECT_EQ(menu.settings_menu.preview_colours, hud->main_menu->settings_menu.preview_colours);
}

TEST(HudMultiplayer, OpeningShowsTheBrowsePageInTheMenuLayerAtTheMenusScale) {
    ChatFiles files;
    const std::unique_ptr<Hud> hud = files.made(nullptr);
    ASSERT_TRUE(hud && hud->multiplayer_menu);
    MultiplayerMenu& menu = *hud->multiplayer_menu;
    hud->display_open = true;
    menu.show_lobby();
    hud->open_multiplayer("The host has left.");
    EXPECT_TRUE(hud->menu_open);
    EXPECT_TRUE(hud->multiplayer_open);
    EXPECT_FALSE(hud->display_open) << "the display window belongs to the main menu";
    EXPECT_EQ(menu.page, Page::browse);
    EXPECT_EQ(menu.status, "The host has left.");

    const struct {
        std::int32_t width;
        std::int32_t height;
        double requested;
        double menu;
        double chat;
    } cases[] = {
        {2048, 1536, 0.0, 2.0, 2.0},
        {2048, 1536, 1.0, 2.0, 1.0},
        {1024, 768, 1.0, 1.0, 1.0},
        {0, 0, 0.0, 1.0, 0.0},  // no window yet: the menu keeps a usable scale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        hud->layout(c.width, c.height, c.requested);
        EXPECT_EQ(menu.scale, c.menu);
        EXPECT_EQ(menu.form.scale, hud->menu_scale);
        EXPECT_EQ(menu.settings_menu.form.scale, hud->menu_scale);
        EXPECT_EQ(hud->chat_window->form.scale, c.chat);
    }

    // Leaving the end screen for the main menu shows the main menu.
    hud->end_screen_open = true;
    hud->close_end_screen(tavro::app::EndScreen::Choice::main_menu);
    EXPECT_TRUE(hud->menu_open);
    EXPECT_FALSE(hud->multiplayer_open);
}

// Presses and releases of both buttons reach the menu relative to its frame,
// and its events are queued; the main menu under it gets nothing.
TEST(HudMultiplayer, TheShownMenuTakesTheMouseInItsFrame) {
    MenuTwins t;
    ASSERT_TRUE(t.hud && t.twin);
    ASSERT_EQ(t.left, 128);
    tavro::app::MainMenu& main = *t.hud->main_menu;
    const auto main_page = main.page;
    struct Click {
        const char* what;
        std::int32_t x;
        std::int32_t y;
        Button button;
    };
    const Click clicks[] = {
        {"the name field", 750, 40, Button::left},
        {"the address field", 720, 160, Button::left},
        {"a right click on the first game", 100, 130, Button::right},
        {"the first game", 100, 130, Button::left},
        {"the first game again", 100, 130, Button::left},
        {"the list's background", 300, 500, Button::left},
        {"outside the frame's left edge", -20, 100, Button::left},
    };
    std::vector<MultiplayerEvent> expected;
    for (const Click& c : clicks) {
        for (MultiplayerEvent& e : t.click(c.x, c.y, c.button)) expected.push_back(std::move(e));
        EXPECT_EQ(told(t.hud->multiplayer_events), told(expected)) << c.what;
        t.expect_alike(c.what);
    }
    EXPECT_TRUE(t.hud->menu_events.empty());
    EXPECT_EQ(main.page, main_page);
}

// Keys and text reach the menu whether or not the map input would ask (a
// Return typed with Shift is a Return), the wheel scrolls it unless
// something stands over it, and Escape is its back action.
TEST(HudMultiplayer, KeysTextWheelAndEscapeReachTheShownMenu) {
    MenuTwins t(1024);
    ASSERT_TRUE(t.hud && t.twin);
    tavro::app::MainMenu& main = *t.hud->main_menu;
    main.editing_name = true;
    main.player_name = "Main";
    std::vector<MultiplayerEvent> expected;
    const auto both_keys = [&t, &expected](int hud_key, int menu_key) {
        t.hud->type_key(hud_key);
        for (MultiplayerEvent& e : t.twin->key(t.model(), menu_key)) expected.push_back(std::move(e));
        EXPECT_EQ(told(t.hud->multiplayer_events), told(expected)) << "key " << hud_key;
    };
    const auto both_text = [&t](const char* text) {
        t.hud->type_text(text);
        t.twin->type(text);
    };

    EXPECT_FALSE(t.hud->takes_text()) << "no field has the focus; the main menu's name is not shown";
    for (MultiplayerMenu* menu : {&t.menu(), t.twin.get()}) menu->form.focus = MultiplayerMenu::kAddressField;
    EXPECT_EQ(t.hud->takes_text(), t.twin->is_page_field(MultiplayerMenu::kAddressField));
    both_text("10.0.0.7");
    both_keys(8, 8);
    both_keys(1, 1);
    both_text("10.0.0.8:2000");
    both_keys(9, 9);
    t.expect_alike("typing and Tab");
    both_keys(10, 13);
    t.expect_alike("Shift+Return");
    both_keys(27, 27);
    t.expect_alike("Escape in a field");
    EXPECT_EQ(main.player_name, "Main") << "the main menu under it types nothing";
    EXPECT_TRUE(t.hud->menu_events.empty());

    // Escape without a focused field is the back action.
    for (MultiplayerMenu* menu : {&t.menu(), t.twin.get()}) menu->form.focus.reset();
    EXPECT_FALSE(t.hud->takes_text());
    EXPECT_TRUE(t.hud->back());
    if (std::optional<MultiplayerEvent> back = t.twin->back()) expected.push_back(std::move(*back));
    EXPECT_EQ(told(t.hud->multiplayer_events), told(expected));
    EXPECT_TRUE(t.hud->menu_open) << "the game screen answers the events";

    t.menu().page = t.twin->page = Page::browse;
    EXPECT_TRUE(t.hud->panel_wheel(500, 300, -3));
    t.twin->wheel(t.model(), -3);
    t.expect_alike("the wheel");
    // Over a question the wheel is used up.
    t.hud->ask("Quit?");
    EXPECT_TRUE(t.hud->panel_wheel(500, 300, -3));
    t.expect_alike("the wheel under a question");
}

// The menu is drawn in its frame in the main menu's place, and the display
// window is not drawn over it.
TEST(HudMultiplayer, TheShownMenuIsDrawnInsteadOfTheMainMenu) {
    constexpr std::uint8_t kFill = 250;
    ChatFiles files;
    tavro::assets::Gadget ground = mm::menu_gadget(30001, 8, 0, 0, 1024, 768);
    ground.colour = {kFill, kFill};
    tavro::assets::GadgetLayout base = mm::base_layout(false);
    base.gadgets.insert(base.gadgets.begin(), ground);
    files.files["BASE.GAD"] = layout_text(base.gadgets);
    files.files["HOST.GAD"] = layout_text(mm::host_layout().gadgets);
    tavro_test::render::SoftwareSurface surface{1280, 768};
    const std::unique_ptr<Hud> hud = files.made(surface.renderer);
    ASSERT_TRUE(hud && hud->main_menu && hud->multiplayer_menu);
    hud->layout(1280, 768, 1.0);
    hud->menu_open = true;
    hud->draw_menu();
    EXPECT_EQ(pixel_at(surface.picture(), 128 + 8, 8), palette_colour(kFill)) << "the main menu";

    hud->open_multiplayer("");
    hud->draw_menu();
    const tavro::render::RgbaImage shown = surface.picture();
    EXPECT_NE(pixel_at(shown, 128 + 8, 8), palette_colour(kFill)) << "not the main menu";
    EXPECT_EQ(pixel_at(shown, 64, 384), palette_colour(0)) << "left of the frame";
    keep_on_failure(shown, "hud_multiplayer_menu");

    hud->display_model = tavro::app::DisplayModel{};
    hud->display_open = true;
    hud->draw_menu();
    const tavro::render::RgbaImage over = surface.picture();
    EXPECT_EQ(over.pixels, shown.pixels) << "no display window over the multiplayer menu";
    keep_on_failure(over, "hud_multiplayer_display");
}

// --- the chat window -----------------------------------------------------------

// The interface of a running session with two other seats, laid out at
// 1024 × 768: the map is (0, 0, 768, 734).
struct ChatRig {
    ChatFiles files;
    std::unique_ptr<Hud> hud;

    explicit ChatRig(SDL_Renderer* renderer = nullptr) {
        hud = files.made(renderer);
        if (!hud || !hud->chat_window) return;
        hud->layout(1024, 768, 1.0);
        hud->chat_model.in_session = true;
        hud->chat_model.can_write = true;
        hud->chat_model.partners = {ChatPartner{2, "Ann", 1}, ChatPartner{5, "Bo", 3}};
    }
    ChatWindow& chat() { return *hud->chat_window; }
    // A press and a release at a point of the window in units.
    void click_in(std::int32_t x, std::int32_t y, Button button = Button::left) {
        const tu::Rect r = hud->chat_rect();
        hud->mouse(r.x + x, r.y + y, true, button);
        hud->mouse(r.x + x, r.y + y, false, button);
    }
};

TEST(HudChat, TheWindowOpensOnlyWhileASessionOffersChat) {
    ChatRig rig;
    ASSERT_TRUE(rig.hud && rig.hud->chat_window);
    Hud& hud = *rig.hud;
    hud.chat_model.in_session = false;
    EXPECT_FALSE(hud.open_chat());
    EXPECT_FALSE(hud.chat_open());
    EXPECT_FALSE(hud.takes_text());
    hud.chat_model.in_session = true;
    EXPECT_TRUE(hud.open_chat());
    EXPECT_TRUE(hud.chat_open());
    EXPECT_TRUE(hud.takes_text());
    EXPECT_EQ(rig.chat().form.focus, ChatWindow::kFieldId);

    // A session that ends under the open window takes its keyboard along.
    hud.chat_model.in_session = false;
    EXPECT_FALSE(hud.chat_open());
    EXPECT_FALSE(hud.takes_text());
    hud.type_text("x");
    EXPECT_EQ(rig.chat().typed, "");
    EXPECT_FALSE(hud.covers(100, 600));
}

TEST(HudChat, TheWindowStandsInTheMapsLowerLeftCorner) {
    const struct {
        const char* what;
        std::int32_t width;
        std::int32_t height;
        double requested;
        std::size_t partners;
        bool can_write;
        tu::Rect rect;
    } cases[] = {
        {"alone", 1024, 768, 1.0, 0, true, {8, 414, 600, 312}},
        {"four partners: two recipient rows", 1024, 768, 1.0, 4, true, {8, 328, 600, 398}},
        {"a spectator: no recipient rows", 1024, 768, 1.0, 4, false, {8, 414, 600, 312}},
        {"twice the size", 2048, 1536, 0.0, 0, true, {16, 827, 1200, 624}},
        {"taller than the map: at its top", 1024, 768, 1.0, 40, true, {8, 0, 600, 758}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChatRig rig;
        ASSERT_TRUE(rig.hud && rig.hud->chat_window);
        Hud& hud = *rig.hud;
        hud.layout(c.width, c.height, c.requested);
        hud.chat_model.can_write = c.can_write;
        hud.chat_model.partners.clear();
        for (std::size_t k = 0; k < c.partners; ++k)
            hud.chat_model.partners.push_back(ChatPartner{static_cast<std::uint8_t>(k + 1), "P", 0});
        EXPECT_EQ(hud.chat_rect(), c.rect);
        const std::int32_t x = c.rect.x + c.rect.w / 2;
        const std::int32_t y = c.rect.y + c.rect.h / 2;
        EXPECT_FALSE(hud.covers(x, y)) << "a closed window covers nothing";
        ASSERT_TRUE(hud.open_chat());
        EXPECT_TRUE(hud.covers(x, y));
        EXPECT_TRUE(hud.covers(c.rect.x, c.rect.y + c.rect.h - 1));
        EXPECT_FALSE(hud.covers(c.rect.x - 1, y));
        EXPECT_FALSE(hud.covers(c.rect.x + c.rect.w, y));
    }
}

// The chat line comes first, then the template window's name, then the
// editor panel's page; Shift+Return sends the line.
TEST(HudChat, TheOpenWindowTakesKeysAndTextBeforeTheOtherEntries) {
    ChatRig rig;
    ASSERT_TRUE(rig.hud && rig.hud->editor_panel);
    Hud& hud = *rig.hud;
    hud.set_editing(true);
    tavro::app::EditorPanel& panel = *hud.editor_panel;
    panel.ask_name("Bay");
    panel.form.focus_selected = false;
    hud.template_window.open_save("Mill");
    hud.template_window.form.focus_selected = false;
    ASSERT_TRUE(hud.open_chat());

    hud.type_text("Hi all");
    hud.type_key(8);
    hud.type_key(10);
    ASSERT_EQ(hud.chat_says.size(), 1u);
    EXPECT_EQ(hud.chat_says[0], (ChatSay{"Hi al", {}}));
    hud.type_key(9);
    hud.type_text("?");
    hud.type_key(13);
    ASSERT_EQ(hud.chat_says.size(), 2u);
    EXPECT_EQ(hud.chat_says[1], (ChatSay{"?", {2}})) << "Tab chose the first partner";
    EXPECT_TRUE(hud.chat_open()) << "sending keeps the window open";
    EXPECT_EQ(panel.text, "Bay");
    EXPECT_TRUE(hud.template_requests.empty());
    EXPECT_TRUE(hud.editor_requests.empty());

    hud.type_key(27);
    EXPECT_FALSE(hud.chat_open());
    hud.type_text("s");
    hud.type_key(13);
    ASSERT_EQ(hud.template_requests.size(), 1u) << "the template window's name comes next";
    EXPECT_EQ(hud.template_requests[0].name, "Mills");
    EXPECT_EQ(panel.text, "Bay");
    EXPECT_EQ(hud.chat_says.size(), 2u);

    // Escape closes the chat before the windows under it.
    hud.template_window.open_save("Mill");
    ASSERT_TRUE(hud.open_chat());
    EXPECT_TRUE(hud.back());
    EXPECT_FALSE(hud.chat_open());
    EXPECT_TRUE(hud.template_window.is_open());

    // In the menu the chat takes nothing.
    hud.set_editing(false);
    tavro::app::MainMenu& menu = mm::edit_name(hud, "Ann");
    ASSERT_TRUE(hud.open_chat());
    hud.type_text("e");
    hud.type_key(13);
    EXPECT_EQ(menu.player_name, "Anne");
    EXPECT_EQ(rig.chat().typed, "");
    EXPECT_EQ(hud.chat_says.size(), 2u);
    hud.menu_open = false;
    EXPECT_TRUE(hud.back());
    EXPECT_FALSE(hud.chat_open());
}

// Left steps inside the open window are its own and reach nothing below it;
// a right click never reaches it, nor any step while the menu is shown.
TEST(HudChat, OnlyTheLeftButtonReachesTheWindowAndNothingBelowIt) {
    ChatRig rig;
    ASSERT_TRUE(rig.hud && rig.hud->chat_window && rig.hud->tutor_panel);
    Hud& hud = *rig.hud;
    hud.options_model.mission_window = true;
    ASSERT_TRUE(hud.open_chat());
    const tu::Rect r = hud.chat_rect();
    ASSERT_EQ(r, (tu::Rect{8, 368, 600, 358}));  // one recipient row
    // "All" and Ann's button, the first two places of the recipient row.
    constexpr std::int32_t kAllX = 64 + 63;
    constexpr std::int32_t kAnnX = 196 + 63;
    constexpr std::int32_t kRowY = 52 + 17;

    rig.click_in(kAnnX, kRowY, Button::right);
    EXPECT_TRUE(rig.chat().recipients.empty()) << "a right click";
    rig.click_in(kAnnX, kRowY);
    EXPECT_EQ(rig.chat().recipients, (std::vector<std::uint8_t>{2}));
    rig.click_in(kAllX, kRowY);
    EXPECT_TRUE(rig.chat().recipients.empty());

    // The mission strip's close button lies under the window.
    const std::int32_t sx = ChatFiles::kStripCloseX;
    const std::int32_t sy = ChatFiles::kStripCloseY;
    ASSERT_TRUE(sx >= r.x && sy >= r.y && sy < r.y + r.h);
    for (const bool down : {true, false}) EXPECT_EQ(hud.mouse(sx, sy, down, Button::left), std::nullopt);
    EXPECT_TRUE(hud.options_model.mission_window);
    EXPECT_TRUE(hud.options_events.empty());
    EXPECT_TRUE(hud.chat_open());

    // The menu over everything: the window takes no step.
    hud.menu_open = true;
    rig.click_in(kAnnX, kRowY);
    EXPECT_TRUE(rig.chat().recipients.empty());
    hud.menu_open = false;

    // Its Close button, then the strip is what the click reaches.
    rig.click_in(454 + 65, 8 + 17);
    EXPECT_FALSE(hud.chat_open());
    for (const bool down : {true, false}) hud.mouse(sx, sy, down, Button::left);
    EXPECT_FALSE(hud.options_model.mission_window) << "the strip closed";
    EXPECT_EQ(hud.options_events.size(), 1u);
}

// Open, the window stands over the map's corner; closed, the newest lines
// stand there for ten seconds over a half-dark backdrop; nothing outside a
// session.
TEST(HudChat, TheWindowOrItsRecentLinesAreDrawnOverTheMap) {
    tavro_test::render::SoftwareSurface surface{1024, 768};
    ChatRig rig(surface.renderer);
    ASSERT_TRUE(rig.hud && rig.hud->chat_window);
    Hud& hud = *rig.hud;
    hud.chat_model.partners.clear();
    ChatLine line;
    line.name = "Ann";
    line.text = "Hello";
    line.seat = 2;
    line.time_ms = 5000;
    tavro::app::add_chat_line(&hud.multiplayer_model->chat, line, false);
    // A sea of a colour of its own, so that a dark backdrop shows on it.
    const Rgba none{90, 160, 200, 255};
    const auto drawn = [&](std::uint64_t now) {
        SDL_SetRenderDrawColor(surface.renderer, none[0], none[1], none[2], 255);
        SDL_RenderClear(surface.renderer);
        hud.draw_chat(now);
        return surface.picture();
    };
    // One line's backdrop: 32 units above the corner 8 units in from the
    // map's lower left.
    const std::int32_t corner = 734 - 8;
    const struct {
        const char* what;
        bool session;
        bool open;
        std::uint64_t now;
        bool backdrop;
        bool window;
    } cases[] = {
        {"closed, a line of one second", true, false, 6000, true, false},
        {"closed, a line of ten seconds", true, false, 15000, false, false},
        {"open", true, true, 15000, false, true},
        {"no session", false, true, 6000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hud.chat_model.in_session = c.session;
        rig.chat().is_open = c.open;
        const tavro::render::RgbaImage picture = drawn(c.now);
        EXPECT_EQ(pixel_at(picture, 300, corner - 10) != none, c.backdrop || c.window);
        EXPECT_EQ(pixel_at(picture, 300, corner - 40) != none, c.window) << "above one line's backdrop";
        EXPECT_EQ(pixel_at(picture, 300, corner + 4), none) << "below the corner";
        EXPECT_EQ(pixel_at(picture, 4, corner - 10), none) << "left of the corner";
        EXPECT_EQ(pixel_at(picture, 300, 414 - 2), none) << "above the open window";
        EXPECT_EQ(pixel_at(picture, 300, 414 + 2) != none, c.window);
        keep_on_failure(picture, std::string("hud_chat_") + (c.open ? "open" : "closed"));
    }
}

// The game's frame draws the open window at its place over the map, and
// nothing of the chat outside a session.
TEST(HudChat, TheGamesFrameDrawsTheWindow) {
    tavro_test::render::SoftwareSurface surface{1024, 768};
    const std::unique_ptr<Hud> hud = Hud::create(
        surface.renderer, tavro_test::viewer::Sample::get().directory, sample_colours(), nullptr, false);
    ASSERT_TRUE(hud && hud->chat_window);
    hud->layout(1024, 768, 1.0);
    const tavro::sim::World world{176, 176};
    const tavro::assets::BuildingTable buildings;
    const tavro::render::BannerTable banners;
    const std::array<std::pair<double, double>, 4> view{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
    const tu::Rect r = hud->chat_rect();
    const Rgba ground = palette_colour(hud->window_style.face);
    for (const bool session : {false, true}) {
        SCOPED_TRACE(session);
        hud->chat_model.in_session = session;
        hud->chat_window->is_open = true;
        SDL_SetRenderDrawColor(surface.renderer, 0, 0, 0, 255);
        SDL_RenderClear(surface.renderer);
        hud->draw(world, buildings, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        const tavro::render::RgbaImage picture = surface.picture();
        // Below the input line the window's ground.
        EXPECT_EQ(pixel_at(picture, r.x + 300, r.y + r.h - 4) == ground, session);
        keep_on_failure(picture, "hud_chat_frame");
    }
}

}  // namespace hud_multiplayer_cases
