/*
 * Builds the game's panels, windows and menus from the installation's layouts and keeps them in
 * step with the screen size, the texts and the editor. create() loads the two required panel
 * layouts and hands them to the constructor, which then makes the remaining parts; a part whose
 * layout is missing stays empty, so later code tests for it. layout() divides the screen, passes
 * the scale on and leaves the regions that covers() and place_editor_panel() read. remake_panels()
 * and remake_strip() replace layouts in a living display through the same helpers the constructor
 * uses. Editor commands and tool choices are queued in editor_requests.
 */
#include "app/hud/hud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/hud/parchment.h"
#include "app/menus/main_menu.h"
#include "app/menus/multiplayer_menu.h"
#include "halvkit/core/saturate.h"
#include "render/banner.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "ui/font.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

constexpr std::int32_t kFirstMessageButton = 100011;
constexpr std::int32_t kSecondMessageButton = 100012;
constexpr std::int32_t kFirstOfferButton = 100101;
constexpr std::int32_t kOfferButtons = 11;
constexpr std::int32_t kHiddenBarGadget = 101001;
constexpr std::int32_t kHiddenControlGadget = 30015;
constexpr std::int32_t kFirstTab = 30011;
constexpr std::int32_t kLastTab = 30014;
constexpr std::int32_t kStripButton = 111001;
constexpr std::int32_t kMissionText = 110002;
constexpr std::int32_t kStripColumnStart = 384;
constexpr std::int32_t kFirstBubbleText = 111002;
constexpr std::int32_t kBubblePairs = 64;

// The goods window's paper is the same picture in every interface a run
// makes: painted once, as it takes as long as the rest of the menus.
const std::vector<std::uint8_t>& goods_parchment() {
    static const std::vector<std::uint8_t> pixels = parchment_pixels(744, 690, 3);
    return pixels;
}

// The offer buttons: eleven copies of the first message button in a row
// right of it, spaced like the message buttons.
void add_offer_buttons(assets::GadgetLayout& bar) {
    const assets::Gadget* first = bar.find(kFirstMessageButton);
    if (first == nullptr) return;
    // A copy, because push_back() below may move the gadgets and leave first and second dangling.
    // For the same reason the step is worked out before the loop.
    const assets::Gadget model = *first;
    const assets::Gadget* second = bar.find(kSecondMessageButton);
    const std::int64_t step = second != nullptr ? std::int64_t{second->position[0]} - model.position[0]
                                                : std::int64_t{model.size[0]} + 3;
    // With the first message button at x 100 and the second at 140 the step is 40, so the offers
    // start at 100 + 3 * 40 + 12 = 232 and the last of the eleven stands at 232 + 10 * 40 = 632.
    const std::int64_t start = std::int64_t{model.position[0]} + 3 * step + 12;
    for (std::int32_t k = 0; k < kOfferButtons; ++k) {
        assets::Gadget button = model;
        button.id = kFirstOfferButton + k;
        button.position[0] = hc::clamp_i32(start + k * step);
        bar.gadgets.push_back(button);
    }
}

// The mission strip's right-hand column, left to right by pairs.
constexpr std::array<std::int32_t, 12> kColumnGadgets{110021, 110031, 110022, 110032, 110023, 110033,
                                                      110024, 110034, 110025, 110035, 110026, 110036};

// The eight colours of the settings pages' world previews: the tile
// classes 0 to 6, then the start places.
std::array<std::uint8_t, 8> preview_palette(const assets::Palette& palette) {
    return {ui::nearest_colour(palette, 30, 60, 110),   ui::nearest_colour(palette, 60, 105, 160),
            ui::nearest_colour(palette, 220, 200, 140), ui::nearest_colour(palette, 125, 150, 70),
            ui::nearest_colour(palette, 45, 95, 40),    ui::nearest_colour(palette, 125, 105, 85),
            ui::nearest_colour(palette, 190, 60, 40),   ui::nearest_colour(palette, 255, 255, 255)};
}

// A colour as a swatch takes it: 1 in the top byte, then red, green, blue.
std::int32_t packed_colour(const assets::Rgba& c) {
    // Red 255, green 128, blue 0 becomes 0x01FF8000. The 1 in the top byte keeps black,
    // 0x01000000, apart from a plain 0.
    return static_cast<std::int32_t>((1u << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) |
                                     std::uint32_t{c.b});
}

// Turns a failed load into an empty optional, so the caller can go on without the part that needed
// the layout.
std::optional<assets::GadgetLayout> optional_layout(const assets::GameDirectory& directory,
                                                    std::string_view name) {
    auto loaded = assets::load_gad(directory, name);
    if (!loaded.ok()) return std::nullopt;
    return std::move(loaded.value());
}

}  // namespace

// The empty renderer passed on here makes make_panels() build one of its own.
std::unique_ptr<Hud> Hud::create(SDL_Renderer* renderer, const assets::GameDirectory& installation,
                                 const assets::Palette& palette, const assets::TextTable* texts,
                                 bool data_fixes) {
    std::unique_ptr<render::SdlUiRenderer> none;
    return create(renderer, installation, palette, texts, data_fixes, std::move(none));
}

// Gives null when a required layout does not load or TOOLS.BSH cannot be found. The renderer comes
// in by reference and is moved from in the last statement, so after such a failure the caller
// still owns it.
std::unique_ptr<Hud> Hud::create(SDL_Renderer* renderer, const assets::GameDirectory& installation,
                                 const assets::Palette& palette, const assets::TextTable* texts,
                                 bool data_fixes, std::unique_ptr<render::SdlUiRenderer>&& ui) {
    std::optional<PanelLayouts> panels = load_panels(installation);
    if (!panels) return nullptr;
    if (!installation.resolve("TOOLGFX/TOOLS.BSH")) return nullptr;
    return std::make_unique<Hud>(renderer, installation, palette, std::move(panels->control),
                                 std::move(panels->bar), texts, data_fixes, std::move(ui));
}

// Both layouts are required. The offer buttons have to be added here, while the bar is still a
// plain layout, so that hide_bar_buttons() can later address them by number in the finished panel.
std::optional<Hud::PanelLayouts> Hud::load_panels(const assets::GameDirectory& installation) {
    auto control = assets::load_gad(installation, "CTRL.GAD");
    auto bar = assets::load_gad(installation, "LEIST.GAD");
    if (!control.ok() || !bar.ok()) return std::nullopt;
    add_offer_buttons(bar.value());
    return PanelLayouts{std::move(control.value()), std::move(bar.value())};
}

// Runs none of the making steps below, so methods such as layout(), covers() and set_editing()
// have to go on testing a part before they use it.
Hud::Hud() : multiplayer_model(std::make_unique<MultiplayerModel>()) {}

Hud::Hud(SDL_Renderer* sdl, const assets::GameDirectory& installation, const assets::Palette& colours,
         assets::GadgetLayout control, assets::GadgetLayout bar, const assets::TextTable* given_texts,
         bool data_fixes)
    : Hud(sdl, installation, colours, std::move(control), std::move(bar), given_texts, data_fixes, nullptr) {}

Hud::Hud(SDL_Renderer* sdl, const assets::GameDirectory& installation, const assets::Palette& colours,
         assets::GadgetLayout control, assets::GadgetLayout bar, const assets::TextTable* given_texts,
         bool data_fixes, std::unique_ptr<render::SdlUiRenderer> given_ui)
    : renderer(sdl),
      directory(installation),
      palette(colours),
      multiplayer_model(std::make_unique<MultiplayerModel>()) {
    // The order of these steps matters. The panels come first, as hide_bar_buttons() and
    // prepare_control_panel() use them untested. take_texts() comes before the menus, bubbles and
    // panels that are handed the texts. make_main_menu() comes before make_menus(), which does
    // nothing without it. make_info_panel() follows the menus because it ends in
    // make_banner_colours(), which styles the windows that exist by then.
    make_panels(std::move(control), std::move(bar), data_fixes, std::move(given_ui));
    make_end_screen();
    take_texts(given_texts);
    make_build_panel();
    selection_panels = std::make_unique<SelectionPanels>(installation);
    hide_bar_buttons();
    make_main_menu();
    make_menus();
    make_strip(optional_layout(*directory, "TUTOR.GAD"));
    make_bubbles(optional_layout(*directory, "BUBBLE.GAD"), own_texts ? &*own_texts : nullptr);
    prepare_control_panel();
    const std::optional<assets::GadgetLayout> info = optional_layout(*directory, "INFO.GAD");
    make_info_panel(info ? &*info : nullptr);
    make_options_panel();
}

Hud::~Hud() = default;

// The model is stored even when the menu cannot open. When it does open, it starts on page 0
// without the waiting state or notice of an earlier visit.
void Hud::open_keys(KeysModel model) {
    keys_model = std::move(model);
    if (!keys_menu) {
        keys_open = false;
        keys_changed = false;
        return;
    }
    // The keys menu is shown inside the display window.
    keys_open = display_open;
    keys_changed = false;
    if (!keys_open) return;
    keys_menu->page = 0;
    keys_menu->waiting = false;
    keys_menu->notice.clear();
}

void Hud::make_panels(assets::GadgetLayout control, assets::GadgetLayout bar, bool data_fixes,
                      std::unique_ptr<render::SdlUiRenderer> given_ui) {
    // A renderer handed in is used as it is; data_fixes then has no effect here, as it goes only
    // to a renderer made on the spot.
    ui = given_ui ? std::move(given_ui)
                  : std::make_unique<render::SdlUiRenderer>(renderer, *directory, palette,
                                                            ui::ArtSize::art1024, data_fixes);
    set_panels(std::move(control), std::move(bar));
}

void Hud::set_panels(assets::GadgetLayout control, assets::GadgetLayout bar) {
    // The constant must be read before the layout is moved into the panel. A layout without it
    // leaves gfx_ware as it was, so remake_panels() puts the default back first.
    if (const auto ware = control.constant("GFXWARE")) gfx_ware = *ware;
    ctrl_panel.emplace(std::move(control), 1.0);
    bar_panel.emplace(std::move(bar), 1.0);
}

void Hud::make_end_screen() {
    // The strip's arrows are borrowed from the cargo transfer's layout.
    const std::optional<assets::GadgetLayout> transfer = optional_layout(*directory, "TRANSFER.GAD");
    end_screen = EndScreen(optional_layout(*directory, "ENDE.GAD"), transfer ? &*transfer : nullptr);
}

void Hud::take_texts(const assets::TextTable* given) {
    if (given == nullptr) return;
    // The table is copied and texts points at that copy, so the caller's table may go away
    // afterwards. With no table given, own_texts and the section lists are left untouched.
    own_texts = *given;
    texts = &*own_texts;
    bar_texts = own_texts->section("LEISTE");
    message_texts = own_texts->section("MELDUNG");
    tutor_texts = own_texts->section("TUTOR");
}

// This changes the panel's state, not its layout, so it must run again for a newly made bar panel,
// as remake_panels() does. bar_panel has to exist.
void Hud::hide_bar_buttons() {
    for (std::int32_t j = 0; j < static_cast<std::int32_t>(kMessages); ++j)
        bar_panel->set_hidden(kFirstMessageButton + j, true);
    for (std::int32_t k = 0; k < kOfferButtons; ++k) bar_panel->set_visible(kFirstOfferButton + k, false);
    bar_panel->set_hidden(kHiddenBarGadget, true);
}

// The colours are made even without an info panel, since that call also styles the other windows.
void Hud::make_info_panel(const assets::GadgetLayout* info) {
    if (info != nullptr) info_panel = std::make_unique<InfoPanel>(*info, texts);
    make_banner_colours();
}

void Hud::make_options_panel() {
    std::optional<assets::GadgetLayout> option = optional_layout(*directory, "OPTION.GAD");
    std::optional<assets::GadgetLayout> disk = optional_layout(*directory, "DISK.GAD");
    std::optional<assets::GadgetLayout> musik = optional_layout(*directory, "MUSIK.GAD");
    std::optional<assets::GadgetLayout> halv = optional_layout(*directory, "HALV.GAD");
    // The panel is built from the four layouts together; if one is missing there is no options
    // panel at all.
    if (!option || !disk || !musik || !halv) return;
    options_panel = std::make_unique<OptionsPanel>(std::move(*option), std::move(*disk), std::move(*musik),
                                                   std::move(*halv), texts);
}

void Hud::make_banner_colours() {
    // The program's window look: Halvoria's frame and ground colours, the
    // menus' browns for the wells and buttons.
    window_style.frame = 215;
    window_style.face = 28;
    window_style.well = ui::nearest_colour(palette, 12, 8, 4);
    window_style.hot = ui::nearest_colour(palette, 72, 50, 24);
    window_style.active = ui::nearest_colour(palette, 112, 80, 30);
    window_style.font = 0;
    window_style.tone_colours = {4, 3, 1, 9};
    window_style.translucent = 0;
    // The finished style is handed to the windows that exist at this moment. One made after this
    // call would not have it, so the windows must be made first.
    blueprint_window.form.style = window_style;
    template_window.form.style = window_style;
    if (editor_panel) editor_panel->form.style = window_style;
    if (editor_chrome) {
        editor_chrome->form.style = window_style;
        editor_chrome->back_form.style = window_style;
    }
    render::BannerTable table = render::BannerTable::original(nullptr, render::BannerOptions{});
    table.add_more_players();
    banner_colours.clear();
    // The list keeps the table's order, so a banner's place in the table is also its index here.
    for (const render::Banner& banner : table.banners) banner_colours.push_back(packed_colour(banner.colour));
    grey = ui::nearest_colour(palette, 128, 128, 128);
    if (multiplayer_menu) {
        // A player's speech stays readable on the menu's panels.
        std::vector<MenuBanner>& listed = multiplayer_menu->banners;
        // Emptied first, so that a second call does not list the banners twice.
        listed.clear();
        for (const render::Banner& banner : table.banners) {
            // The entry keeps the banner's own colour and gets a second one for speech, chosen
            // against palette colour 28, the same index as the window face above.
            const assets::Rgba speech = ui::legible_on(banner.colour, palette.colours[28], 4.5).colour;
            listed.push_back(MenuBanner{packed_colour(banner.colour), banner.id, packed_colour(speech)});
        }
        multiplayer_menu->fallback_colour = grey;
    }
    if (chat_window) {
        chat_window->style = window_style;
        chat_window->form.style = window_style;
        chat_window->banner_colours = banner_colours;
        chat_window->fallback_colour = grey;
    }
}

void Hud::make_main_menu() {
    main_menu = std::make_unique<MainMenu>(*directory, texts);
    // A front end without its first two pages cannot lead into any game.
    if (!main_menu->main_panel || !main_menu->games_panel) main_menu.reset();
}

void Hud::make_menus() {
    // Without the main menu none of the windows are made.
    if (!main_menu) return;
    ui::FormStyle style;
    style.frame = ui::nearest_colour(palette, 12, 8, 4);
    style.face = ui::nearest_colour(palette, 72, 50, 24);
    style.well = ui::nearest_colour(palette, 112, 80, 30);
    // Hovered is a lighter brown than the face and the wells. Pressed,
    // switched on and selected stay black (colour 0), which a hovered
    // check box on the selected row vanished in.
    style.hot = ui::nearest_colour(palette, 150, 108, 44);
    main_menu->buttons.style = style;
    main_menu->settings_menu.form.style = style;
    main_menu->mods_menu.form.style = style;
    // The update page tells a failure in red, its hints subdued and its
    // title in yellow; its other texts stay white like the pages beside it.
    ui::FormStyle update_style = style;
    update_style.tone_colours = {0, 3, 1, 9};
    main_menu->update_menu.form.style = update_style;
    // The settings page's world preview draws in these eight colours.
    main_menu->settings_menu.preview_colours = preview_palette(palette);
    make_multiplayer_menu(style);
    // It takes the program's window look and the banners' colours with
    // the other windows over the map.
    chat_window = std::make_unique<ChatWindow>();
    display_menu = std::make_unique<DisplayMenu>(style);
    keys_menu = std::make_unique<KeysMenu>(style);
    // They take the program's window look with the other windows over the map.
    editor_panel = std::make_unique<EditorPanel>();
    editor_chrome = std::make_unique<EditorChrome>();
    // The template previews' ground and the shades of their pieces.
    template_window.ground_colour = ui::nearest_colour(palette, 125, 150, 70);
    template_window.shade_colours = {
        ui::nearest_colour(palette, 150, 70, 45), ui::nearest_colour(palette, 215, 175, 110),
        ui::nearest_colour(palette, 120, 115, 110), ui::nearest_colour(palette, 230, 205, 90),
        ui::nearest_colour(palette, 35, 80, 35)};
    shadow_colour = ui::nearest_colour(palette, 0, 0, 0);
    parchment = goods_parchment();
    make_goods_window();
}

void Hud::make_multiplayer_menu(const ui::FormStyle& style) {
    // Its pages tell headings, hints and warnings apart; the banner list
    // comes with the other banner colours.
    ui::FormStyle look = style;
    look.tone_colours = {4, 3, 1, 9};
    multiplayer_menu = std::make_unique<MultiplayerMenu>(look);
    multiplayer_menu->settings_menu.preview_colours = preview_palette(palette);
}

// The fields are set back first because make_strip() and make_bubbles() write just what they find;
// otherwise a strip without some gadget would keep the old one's position. An empty layout leaves
// its panel absent. The new panels start at scale 1.0 and take the screen's scale at the next
// layout().
void Hud::remake_strip(std::optional<assets::GadgetLayout> strip, std::optional<assets::GadgetLayout> bubble,
                       const assets::TextTable* given) {
    tutor_panel.reset();
    tutor_gadgets.clear();
    mission_text_size = {};
    mission_text_x = 0;
    // The starting point for the std::min() in make_strip(). It remains when the strip has none of
    // the column's gadgets.
    mission_column_x = std::numeric_limits<std::int32_t>::max();
    gfx_tutor = kTutorSprite;
    bubble_panel.reset();
    tutor_texts = given != nullptr ? given->section("TUTOR") : std::vector<std::string>{};
    make_strip(std::move(strip));
    make_bubbles(std::move(bubble), given);
}

// A new panel knows nothing of the hidden buttons, the current mode, the tabs locked while editing
// or the scale, so these are applied again after set_panels(). The sprite numbers go back to their
// defaults beforehand, since a layout may or may not name its own.
void Hud::remake_panels(PanelLayouts layouts) {
    gfx_ware = kWareSprite;
    gfx_baumat = kBaumatSprite;
    set_panels(std::move(layouts.control), std::move(layouts.bar));
    // The goods window keeps its own sprite base, which would otherwise still be the old layout's.
    if (goods_window) goods_window->ware_sprite_base = gfx_ware;
    hide_bar_buttons();
    prepare_control_panel();
    if (editing) {
        for (std::int32_t tab = kFirstTab; tab <= kLastTab; ++tab) ctrl_panel->set_disabled(tab, true);
    }
    if (screen_width > 0) layout(screen_width, screen_height, requested_scale);
}

void Hud::make_strip(std::optional<assets::GadgetLayout> strip) {
    if (!strip) return;
    if (const auto tutor = strip->constant("GFXTUTOR")) gfx_tutor = *tutor;
    // What is needed from the strip is gathered before it is moved into the panel further down. A
    // gadget at x 384 is recorded and one at 383 is not; kind 0 and the strip button are left out
    // wherever they stand.
    for (const assets::Gadget& g : strip->gadgets) {
        if (g.kind != 0 && g.id != kStripButton && g.position[0] >= kStripColumnStart)
            tutor_gadgets.push_back(TutorGadget{g.id, g.position[0], g.position[1]});
    }
    if (const assets::Gadget* text = strip->find(kMissionText)) {
        mission_text_size = text->size;
        mission_text_x = text->position[0];
    }
    for (const std::int32_t id : kColumnGadgets) {
        if (const assets::Gadget* g = strip->find(id))
            mission_column_x = std::min(mission_column_x, g->position[0]);
    }
    tutor_panel.emplace(std::move(*strip), 1.0);
    tutor_panel->set_visible(kStripButton, false);
}

void Hud::make_bubbles(std::optional<assets::GadgetLayout> layout, const assets::TextTable* given) {
    if (!layout) return;
    bubble_panel.emplace(std::move(*layout), 1.0);
    // Gadgets of a kind other than 0 start out hidden, whether or not there are texts for them.
    for (const assets::Gadget& g : bubble_panel->layout().gadgets) {
        if (g.kind != 0) bubble_panel->set_visible(g.id, false);
    }
    if (given == nullptr) return;
    const std::vector<std::string>& entries = given->section("BUBBLES");
    for (std::int32_t k = 0; k < kBubblePairs; ++k) {
        for (std::int32_t part = 0; part < 2; ++part) {
            // Texts lie in pairs in the section, while the gadget numbers advance by ten for a
            // pair. Pair 3, part 1 takes entry 2 * 3 + 1 = 7 and goes to gadget 111002 + 30 + 1 =
            // 111033. Entries the section does not have leave their gadget's text alone.
            const auto entry = static_cast<std::size_t>(2 * k + part);
            if (entry < entries.size())
                bubble_panel->set_text(kFirstBubbleText + 10 * k + part, entries[entry]);
        }
    }
}

// The values of mode are gadget numbers, so a cast is enough to select the current tab. Since
// remake_panels() calls this too, a replaced panel shows the mode that was in use.
void Hud::prepare_control_panel() {
    ctrl_panel->set_visible(kHiddenControlGadget, false);
    ctrl_panel->set_selected(static_cast<std::int32_t>(mode), true);
    if (const auto baumat = ctrl_panel->layout().constant("GFXBAUMAT")) gfx_baumat = *baumat;
}

ui::Rect Hud::layout(std::int32_t width, std::int32_t height, double requested) {
    // The largest scale at which 1024 by 768 units fit the screen: 1920 by 1080 gives min(1.40625,
    // 1.875) = 1.40625. A requested 1.0 is then accepted, while 2.0, zero, a negative or a
    // non-finite value falls back to 1.40625.
    menu_scale = std::min(height / 768.0, width / 1024.0);
    const double s =
        std::isfinite(requested) && requested > 0.0 && requested <= menu_scale ? requested : menu_scale;
    screen_width = width;
    screen_height = height;
    // The request is kept as it was given, not as it was limited, so a later call for a larger
    // screen can still honour it.
    requested_scale = requested;
    regions = ui::screen_regions(width, height, s);
    // Must follow screen_regions(), as it overwrites the regions set there with the editor's own.
    if (editing && editor_chrome) editor_regions(width, height, s);
    if (ctrl_panel) ctrl_panel->scale = s;
    if (bar_panel) bar_panel->scale = s;
    if (tutor_panel) tutor_panel->scale = s;
    if (bubble_panel) bubble_panel->scale = s;
    if (display_menu) display_menu->form.scale = s;
    if (keys_menu) keys_menu->form.scale = s;
    // The menus and the end screen take menu_scale and fill the screen whatever was requested; the
    // windows over the map take s.
    if (main_menu) main_menu->set_scale(menu_scale);
    if (multiplayer_menu) {
        multiplayer_menu->scale = menu_scale > 0.0 ? menu_scale : 1.0;
        multiplayer_menu->form.scale = menu_scale;
        multiplayer_menu->settings_menu.form.scale = menu_scale;
    }
    if (chat_window) chat_window->form.scale = s;
    if (goods_window) goods_window->form.scale = s;
    end_screen.set_scale(menu_scale);
    blueprint_window.form.scale = s;
    template_window.form.scale = s;
    if (info_panel) info_panel->panel.scale = s;
    if (build_panel) build_panel->set_scale(s);
    if (selection_panels) selection_panels->set_scale(s);
    if (options_panel) options_panel->set_scale(s);
    return regions.map_view;
}

// The context is emptied first and filled once a page can be shown, so it stays empty after the
// early returns. The panel is given the caller's context, not the local c, so the caller must keep
// it while the panel works with it.
SelectionPanel* Hud::selection_panel(std::optional<PanelContext>& context) {
    context.reset();
    if (simulation == nullptr || buildings == nullptr || figures == nullptr || !selection_panels)
        return nullptr;
    const bool units_page = mode == kUnitsPage;
    // The units page needs no selection; the information page does. In other modes there is no
    // selection panel.
    if (!units_page && (mode != kInformationPage || selection.kind == Selection::Kind::none)) return nullptr;
    const SDL_Keymod keys = SDL_GetModState();
    PanelContext c;
    c.simulation = simulation;
    c.buildings = buildings;
    c.figures = figures;
    c.texts = texts;
    c.player = player;
    c.units = units;
    c.banners = banners;
    c.name_edit = &name_edit;
    c.goods_trend = goods_trend && !units_page;
    c.ctrl = (keys & SDL_KMOD_CTRL) != 0;
    c.shift = (keys & SDL_KMOD_SHIFT) != 0;
    c.own_units = package_units;
    c.own_ships = package_ships;
    c.now_ms = SDL_GetTicks();
    context = c;
    return units_page ? selection_panels->military_panel_for(*context)
                      : selection_panels->panel_for(selection, *context);
}

namespace {

// The right and bottom edges lie outside: with x 10 and width 5, 14 is inside and 15 is not, and
// an empty rectangle contains nothing. The sums are 64-bit so that a rectangle near the integer
// limit does not overflow.
bool inside(const ui::Rect& r, std::int32_t x, std::int32_t y) {
    return x >= r.x && y >= r.y && std::int64_t{x} < std::int64_t{r.x} + r.w &&
           std::int64_t{y} < std::int64_t{r.y} + r.h;
}

}  // namespace

bool Hud::covers(std::int32_t x, std::int32_t y) const {
    if (editing && editor_chrome && editor_chrome->covers(x, y)) return true;
    // An editor dialog is modal: the map takes no mouse while it shows.
    if (editing && editor_panel && editor_panel->dialog()) return true;
    // These take the whole screen, whatever the point. The tests below ask for a particular
    // rectangle.
    if (menu_open || question || display_open || goods_open) return true;
    if (chat_open() && inside(chat_rect(), x, y)) return true;
    if (blueprint_open && inside(blueprint_rect(), x, y)) return true;
    if (!menu_open && template_window.is_open() && inside(templates_rect(), x, y)) return true;
    if (inside(regions.side_panel, x, y) || inside(regions.bottom_bar, x, y)) return true;
    for (const ui::Rect& window : panels) {
        if (inside(window, x, y)) return true;
    }
    // The upper bar belongs to the map unless the mission window is switched on and its strip
    // exists.
    return options_model.mission_window && tutor_panel && inside(regions.upper_bar, x, y);
}

bool Hud::covers(double x, double y) const {
    // Rounding down keeps points just off the screen outside: -0.5 becomes -1, where cutting the
    // fraction would make it 0, the first pixel.
    return covers(hc::saturate_i32(std::floor(x)), hc::saturate_i32(std::floor(y)));
}

void Hud::set_editing(bool on) {
    const bool changed = on != editing;
    editing = on;
    // layout() reads editing to choose between the game's and the editor's regions, so the flag is
    // set first. The steps after this run even if the mode did not change: the menu closes and
    // waiting requests are dropped.
    if (changed && screen_width > 0) layout(screen_width, screen_height, requested_scale);
    if (editor_chrome) editor_chrome->close_menu();
    if (editor_panel) editor_panel->show_document();
    editor_requests.clear();
    if (!ctrl_panel) return;
    for (std::int32_t tab = kFirstTab; tab <= kLastTab; ++tab) ctrl_panel->set_disabled(tab, on);
}

void Hud::editor_regions(std::int32_t width, std::int32_t height, double s) {
    const std::int32_t side = hc::saturate_i32(std::trunc(280 * s));
    const std::int32_t status = hc::saturate_i32(std::trunc(24 * s));
    regions.side_panel = {width - side, 0, side, height};
    regions.bottom_bar = {0, height - status, width - side, status};
    regions.upper_bar = {};
    regions.map_view = {0, 0, width - side, height - status};
    editor_chrome->set_screen(width, height, s);
}

void Hud::place_editor_panel() {
    if (!editor_panel) return;
    const double s = regions.scale;
    const double s1 = std::max(s, 0.01);
    const ui::Rect& side = regions.side_panel;
    const ui::Rect m = minimap_rect();
    // The panel works in units, so pixel measures are divided by the scale, which is held at 0.01
    // or more as a divisor. Without a minimap the panel moves up to the top of the side panel.
    const std::int32_t top =
        m.h > 0 ? hc::saturate_i32(std::trunc((std::int64_t{m.y} + m.h - side.y) / s1)) : 0;
    editor_panel->form.scale = s;
    editor_panel->top = top + 12;
    // The 20 is the 12 above the panel and 8 left free below it. With a side 768 high and the
    // minimap ending at 200, the panel starts at 212, is 548 high and ends at 760.
    editor_panel->height = std::max(0, hc::saturate_i32(std::trunc(side.h / s1)) - top - 20);
    editor_panel->screen_width = hc::saturate_i32(std::trunc(screen_width / s1));
    editor_panel->screen_height = hc::saturate_i32(std::trunc(screen_height / s1));
    editor_panel->side_left = hc::saturate_i32(std::trunc(side.x / s1));
}

void Hud::editor_command(EditorCommand command) {
    if (!editor_panel) return;
    if (editor_chrome) editor_chrome->close_menu();
    // A command may yield no request, and then nothing is queued.
    if (std::optional<EditorRequest> request = editor_panel->command(command, editor_model))
        editor_requests.push_back(std::move(*request));
}

void Hud::editor_tool(EditorTool tool, const EditorObjects* preset) {
    // A tool key typed into a name is part of the name.
    if (!editor_panel || editor_panel->takes_text()) return;
    if (editor_chrome) editor_chrome->close_menu();
    std::optional<EditorRequest> request = editor_panel->choose_tool(tool, editor_model);
    if (!request) return;
    if (preset != nullptr && request->is(EditorRequest::Kind::object_brush)) {
        // The preset replaces the whole object, including its tool, so the tool just chosen is
        // saved first and put back. Requests other than the object brush ignore the preset.
        const auto chosen = request->object.tool;
        request->object = *preset;
        request->object.tool = chosen;
    }
    editor_requests.push_back(std::move(*request));
}

void Hud::set_available(std::function<bool(std::uint32_t)> predicate) {
    available = std::move(predicate);
}

// The serial tells one selection from the next. Choosing the same thing again keeps it, while
// another thing or an empty selection gets a new one: a house with serial 7, chosen twice, stays
// 7; clearing gives 8, and choosing the house again gives 9. The serial that next brings along is
// not used.
void Hud::set_selection(const Selection& next) {
    const bool same = next.kind != Selection::Kind::none && selection.kind == next.kind &&
                      selection.island == next.island && selection.x == next.x && selection.y == next.y &&
                      selection.ship == next.ship;
    // Has to be worked out before selection is overwritten, as the old serial is read from it.
    const std::int32_t serial = same ? selection.serial : ++selection_serial;
    selection = next;
    selection.serial = serial;
}

}  // namespace tavro::app
