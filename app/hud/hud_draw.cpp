/*
 * Draws the whole Hud for a frame and prepares what it shows: resources, message and offer
 * buttons, the side panel's pages, the minimap and the status line. Hud::draw runs the sequence,
 * and its order is also the stacking order, since later items cover earlier ones. One status
 * string travels through it: it starts from frame_status, may be replaced by an offer's text and
 * then by a page's help, and is placed in the bar or the editor chrome near the end. Helpers that
 * build lists of items or rectangles are const and kept apart from the methods that draw them.
 */
#include <algorithm>
#include <cmath>

#include "app/hud/hud.h"
#include "app/panels/banners.h"
#include "app/windows/message_table.h"
#include "halvkit/core/saturate.h"
#include "render/banner.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/world/world.h"
#include "ui/interface_sprites.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

constexpr std::int32_t kStatusLine = 100001;
constexpr std::int32_t kMessageButton = 100011;
constexpr std::int32_t kFirstOfferIcon = 100101;
// The offer icons take the ids 100101 to 100111; offers past the eleventh get no icon.
constexpr std::int32_t kOfferIcons = 11;
constexpr std::int32_t kRotationGadget = 30006;
constexpr std::int32_t kFirstControlButton = 30001;
constexpr std::int32_t kLastControlButton = 30004;
constexpr std::int32_t kFirstPageTab = 30011;
constexpr std::int32_t kLastPageTab = 30014;
constexpr std::int32_t kSideBackground = 0;
constexpr std::int32_t kMinimapBackground = 17;
constexpr std::int32_t kFirstRotationSprite = 18;
constexpr std::int32_t kBarBackground = 253;
constexpr int kMinimapImage = 1;
// The pressed picture of a message button lies six sprites on.
constexpr std::int32_t kMessagePressedStep = 6;
constexpr std::int32_t kNarrowestBar = 768;

// The four message kinds' icons: four variants each, the neutral one tinted.
const std::array<render::BannerArt, 4>& message_arts() {
    static const std::array<render::BannerArt, 4> arts{{
        {254, 1, 4, 3, {}, false},
        {266, 1, 4, 3, {}, false},
        {278, 1, 4, 3, {{"halvoria:pirates", 4}}, false},
        {290, 1, 4, 3, {}, false},
    }};
    return arts;
}

// Takes a signed 64-bit index so that negative numbers and numbers past the end both give null
// instead of wrapping: with 8 banners, 7 is the last valid index. The pointer leads into the
// table's own vector and must not outlive it.
const render::Banner* banner_at(const render::BannerTable* table, std::int64_t index) {
    if (table == nullptr || index < 0 || static_cast<std::uint64_t>(index) >= table->banners.size())
        return nullptr;
    return &table->banners[static_cast<std::size_t>(index)];
}

ui::DrawItem sprite_at(std::int32_t x, std::int32_t y, std::int32_t index) {
    ui::DrawItem item;
    item.kind = ui::DrawItem::Kind::sprite;
    item.x = x;
    item.y = y;
    item.index = index;
    return item;
}

// Adds in 64 bits and clamps, so a large offset cannot overflow the sprite index.
std::int32_t offset_sprite(std::int32_t base, std::int64_t offset) {
    return hc::clamp_i32(std::int64_t{base} + offset);
}

// A value of 1200 with a change of -35 reads "1200 (-35)". A gain gets no plus sign, so a change
// of 35 reads "1200 (35)".
template <typename Number>
std::string with_change(Number value, bool has_change, Number change) {
    std::string text = std::to_string(value);
    if (has_change) text += " (" + std::to_string(change) + ")";
    return text;
}

// Gives null for a missing table or an unknown number; callers then fall back to a default icon or
// to no text.
const MessageDefinition* definition_of(const MessageTable* table, std::uint32_t number) {
    if (table == nullptr || number >= table->definitions.size()) return nullptr;
    return &table->definitions[number];
}

render::BannerArt arms_art(std::int32_t gfx_baumat) {
    return render::BannerArt{static_cast<std::uint32_t>(offset_sprite(gfx_baumat, 17)), 1, 4, 3, {}, true};
}

// Both ends of the range count as inside. The id is written only on success, so a failed test
// leaves the caller's value alone.
bool hovered_in(const std::optional<ui::Panel>& panel, std::int32_t first, std::int32_t last,
                std::int32_t& id) {
    if (!panel) return false;
    const auto hovered = panel->hovered();
    if (!hovered || *hovered < first || *hovered > last) return false;
    id = *hovered;
    return true;
}

void fill_rects(SDL_Renderer* renderer, const std::vector<ui::Rect>& rects, std::uint8_t r, std::uint8_t g,
                std::uint8_t b) {
    SDL_SetRenderDrawColor(renderer, r, g, b, 255);
    for (const ui::Rect& rect : rects) {
        const SDL_FRect box{static_cast<float>(rect.x), static_cast<float>(rect.y),
                            static_cast<float>(rect.w), static_cast<float>(rect.h)};
        SDL_RenderFillRect(renderer, &box);
    }
}

}  // namespace

// A picture named by the goods table wins if it has a sprite. Otherwise the icon number decides:
// 14 to 21 map to gfx_baumat + 21 to gfx_baumat + 28, and other numbers count from gfx_ware.
std::int32_t Hud::shortage_icon(std::uint8_t good) const {
    if (world != nullptr) {
        const std::string_view picture = world->goods.picture(good);
        if (!picture.empty()) {
            if (const auto icon = ui::package_icon_sprite(picture)) return *icon;
        }
    }
    // Without a world there is no table to ask, so the good's own number serves as the icon
    // number.
    const std::int64_t i = world != nullptr ? world->goods.icon(good) : good;
    if (i >= 14 && i <= 21) return offset_sprite(gfx_baumat, 7 + i);
    return offset_sprite(gfx_ware, i);
}

// Positions are written in unscaled units and turned into pixels here, relative to the point where
// draw_resources places the list. Numbers stand 30 units right of their icon, except the
// population beside the icon at 646.
std::vector<ui::DrawItem> Hud::resource_items() const {
    const double s = regions.scale;
    // Returns a pointer to the item just added so the caller can tint it. The next push_back may
    // move the vector's contents, so the pointer has to be used at once.
    const auto icon = [s](std::vector<ui::DrawItem>& items, std::int32_t x, std::int32_t sprite) {
        items.push_back(sprite_at(ui::to_pixels(x, s), 0, sprite));
        return &items.back();
    };
    const auto number = [s](std::vector<ui::DrawItem>& items, std::int32_t x, std::string text) {
        ui::DrawItem item;
        item.kind = ui::DrawItem::Kind::text;
        item.x = ui::to_pixels(x, s);
        item.y = ui::to_pixels(30, s);
        item.sheet = 0;
        item.colour = 4;
        item.body_colour = -1;
        item.align = ui::Align::left;
        item.text = std::move(text);
        items.push_back(std::move(item));
    };
    const Resources& r = resources;
    const std::int32_t g = gfx_baumat;
    std::vector<ui::DrawItem> items;
    icon(items, 16, offset_sprite(g, 11));
    // Unknown money shows as question marks rather than as a zero, which would look like a real
    // amount.
    number(items, 46, r.has_money ? with_change(r.money, r.has_money_change, r.money_change) : "???");
    if (r.has_materials) {
        // Pairs of x position and sprite offset, in the order of r.materials: the first entry puts
        // its icon at 296 and its number at 326.
        const std::array<std::pair<std::int32_t, std::int32_t>, 3> places{{{296, 13}, {406, 14}, {516, 12}}};
        for (std::size_t k = 0; k < places.size(); ++k) {
            icon(items, places[k].first, offset_sprite(g, places[k].second));
            number(items, places[k].first + 30,
                   with_change(r.materials[k], r.has_material_changes, r.material_changes[k]));
        }
        // Good number 0 means no shortage. The icon depends on has_materials too, so a shortage
        // without material figures is not shown.
        if (r.shortage != 0) icon(items, 631, shortage_icon(r.shortage));
    }
    if (r.has_population) {
        // A negative banner means no player's arms are shown. Native owners get their own picture
        // if a sprite exists for it, and everything else falls back to the general icon.
        if (r.owner_banner < 0) {
            const auto native = r.owner_natives ? ui::package_icon_sprite("tavrolan:native") : std::nullopt;
            if (native) {
                icon(items, 666, *native);
            } else {
                icon(items, 646, offset_sprite(g, 15));
            }
        } else if (const render::Banner* banner = banner_at(banners, r.owner_banner)) {
            const BannerPicture picture = banner_picture(arms_art(g), banner);
            icon(items, 666, picture.sprite)->tint = picture.tint;
        } else {
            // Reached when the banner table is missing or too short. Banners 0 to 3 use the
            // sprites at offsets 17 to 20, and higher numbers share the one at 20.
            icon(items, 666, offset_sprite(g, 17 + std::min<std::int64_t>(r.owner_banner, 3)));
        }
        number(items, 696, std::to_string(r.population));
    }
    return items;
}

void Hud::draw_resources() {
    if (!ui) return;
    const double s = regions.scale;
    const ui::Rect& map = regions.map_view;
    ui->draw(resource_items(), hc::clamp_i32(std::int64_t{map.x} + hc::saturate_i32(5.5 * s)), map.y, s);
}

// The picture is worked out once because all the arms in a call share one banner. Coordinates are
// taken as window pixels, which is why draw_unit_arms draws the list at 0, 0.
std::vector<ui::DrawItem> Hud::unit_arms_items(const std::vector<UnitArms>& arms,
                                               std::uint16_t banner) const {
    std::vector<ui::DrawItem> items;
    if (arms.empty()) return items;
    const render::Banner* shown = banner_at(banners, banner);
    BannerPicture picture{offset_sprite(gfx_baumat, 17 + std::min<std::int64_t>(banner, 3)), std::nullopt};
    if (shown != nullptr) picture = banner_picture(arms_art(gfx_baumat), shown);
    for (const UnitArms& a : arms) {
        ui::DrawItem pole;
        pole.kind = ui::DrawItem::Kind::fill;
        pole.colour = 28;
        // The pole is an eighth of the flag's width but at least one pixel: a width of 40 gives a
        // pole 5 wide starting 2 pixels left of pole_x, and a width of 6 gives 1.
        const std::int32_t w = std::max(1, a.width / 8);
        pole.x = hc::clamp_i32(std::int64_t{a.pole_x} - w / 2);
        pole.y = a.pole_top;
        pole.w = w;
        pole.h = hc::clamp_i32(std::max<std::int64_t>(1, std::int64_t{a.pole_bottom} - a.pole_top));
        items.push_back(pole);
        // Added after its pole so that the flag covers the pole where they overlap.
        ui::DrawItem flag = sprite_at(a.x, a.y, picture.sprite);
        flag.w = a.width;
        flag.h = a.height;
        flag.tint = picture.tint;
        items.push_back(flag);
    }
    return items;
}

void Hud::draw_unit_arms(const std::vector<UnitArms>& arms, std::uint16_t banner) {
    if (!ui || arms.empty()) return;
    ui->draw(unit_arms_items(arms, banner), 0, 0, regions.scale);
}

// Button j shows event j, and buttons without an event are hidden. A package picture comes first,
// then the numbered kinds above 3, then the four tinted kinds.
void Hud::show_messages(const render::BannerTable* table) {
    if (!bar_panel) return;
    for (std::size_t j = 0; j < kMessages; ++j) {
        const auto gadget = static_cast<std::int32_t>(kMessageButton + j);
        if (j >= events.size()) {
            bar_panel->set_hidden(gadget, true);
            continue;
        }
        const Event& event = events[j];
        const MessageDefinition* d = definition_of(messages, event.number);
        const render::Banner* banner = banner_at(table, event.banner);
        const auto package = d != nullptr && !d->package_icon.empty()
                                 ? ui::package_icon_sprite(d->package_icon)
                                 : std::nullopt;
        // A message without a definition is shown as kind 0, which keeps the index into
        // message_arts within its four entries.
        const std::uint8_t kind = d != nullptr ? d->icon : 0;
        if (package) {
            bar_panel->set_graphic(
                gadget, *package, 0,
                banner != nullptr ? std::optional(plain_tint(banner->colour)) : std::nullopt);
        } else if (kind > 3) {
            // These kinds have two sprites side by side, plain and pressed: kind 4 uses 302 and
            // 303, kind 5 uses 304 and 305. They take no tint.
            bar_panel->set_graphic(gadget, offset_sprite(294, 2 * std::int64_t{kind}), 1, std::nullopt);
        } else {
            const BannerPicture picture = banner_picture(message_arts()[kind], banner);
            bar_panel->set_graphic(gadget, picture.sprite, kMessagePressedStep, picture.tint);
        }
        bar_panel->set_hidden(gadget, false);
    }
}

// Rebuilds the offers list from the game on every call and returns the text of the hovered offer,
// if there is one. It uses bar_panel without testing it, so the caller must make sure the panel
// exists, as draw does.
std::optional<std::string> Hud::show_offers(const sim::World& game, const render::BannerTable* table) {
    offers = world != nullptr ? diplomacy::open_offers(game, player) : std::vector<diplomacy::Offer>{};
    std::optional<std::string> hover;
    for (std::int32_t k = 0; k < kOfferIcons; ++k) {
        const std::int32_t gadget = kFirstOfferIcon + k;
        const auto i = static_cast<std::size_t>(k);
        // An offer from a player number outside the game's list keeps its place but stays
        // invisible; later offers do not move up, so icon k still matches offers[k].
        const bool shown = i < offers.size() && offers[i].player < game.players.size();
        bar_panel->set_visible(gadget, shown);
        if (!shown) continue;
        const sim::Player& partner = game.players[offers[i].player];
        set_banner_graphic(*bar_panel, gadget, message_arts()[1], banner_at(table, partner.colour),
                           kMessagePressedStep);
        if (bar_panel->hovered() == gadget) hover = diplomacy::offer_text(offers[i], player_name(partner));
    }
    return hover;
}

// Later sources override earlier ones: the standing status_text, then a hovered control button or
// page tab, then a hovered message button. A text missing from its list leaves the status as it
// was.
std::string Hud::frame_status() const {
    std::string status = status_text;
    std::int32_t id = 0;
    const auto entry = [](const std::vector<std::string>& list, std::int64_t n) -> const std::string* {
        return n >= 0 && static_cast<std::uint64_t>(n) < list.size() ? &list[static_cast<std::size_t>(n)]
                                                                     : nullptr;
    };
    if (hovered_in(ctrl_panel, kFirstControlButton, kLastControlButton, id)) {
        // Button 30001 reads entry 2 of bar_texts and button 30004 reads entry 5.
        if (const std::string* text = entry(bar_texts, id - 29999)) status = *text;
    } else if (hovered_in(ctrl_panel, kFirstPageTab, kLastPageTab, id)) {
        // The remainder maps the tabs onto entries 6 to 9: 30011 + 11 is 30022, which leaves 6
        // when divided by 16.
        if (const std::string* text = entry(bar_texts, (id + 11) % 16)) status = *text;
    }
    if (hovered_in(bar_panel, kMessageButton, kMessageButton + static_cast<std::int32_t>(kMessages) - 1,
                   id)) {
        const auto j = static_cast<std::size_t>(id - kMessageButton);
        if (j < events.size()) {
            const Event& event = events[j];
            const MessageDefinition* d = definition_of(messages, event.number);
            // The event's own text goes before the general text its definition points to.
            if (!event.text.empty()) {
                status = event.text;
            } else if (d != nullptr && d->has_game_message) {
                if (const std::string* text = entry(message_texts, d->game_message)) status = *text;
            }
        }
    }
    return status;
}

// Collects the rectangles for the view's dashed outline and for the player's units without drawing
// them. The view's corners are in map units and are scaled by the minimap's pixels per map unit.
// An empty minimap or map returns early, which also keeps the divisions below from meeting zero.
Hud::MinimapMarks Hud::minimap_marks(const sim::World& game,
                                     const std::array<std::pair<double, double>, 4>& view) const {
    MinimapMarks marks;
    const ui::Rect m = minimap_rect();
    if (m.h <= 0 || m.w <= 0 || game.width == 0 || game.height == 0) return marks;
    for (const auto& [x, y] : view) {
        // One corner that is not finite gives up all marks, the ship dots included.
        if (!std::isfinite(x) || !std::isfinite(y)) return marks;
    }
    const double fx = static_cast<double>(m.w) / game.width;
    const double fy = static_cast<double>(m.h) / game.height;
    const std::int64_t d = std::max<std::int64_t>(1, std::llround(regions.scale));
    const double half = static_cast<double>(d) / 2.0;
    const auto square = [](double at, std::int64_t grow) {
        return hc::clamp_i32(static_cast<std::int64_t>(std::floor(at)) - grow);
    };
    for (std::size_t k = 0; k < view.size(); ++k) {
        const auto& [ax, ay] = view[k];
        // The index wraps, so the last edge leads back to the first corner and closes the frame.
        const auto& [bx, by] = view[(k + 1) % view.size()];
        const double px = m.x + ax * fx;
        const double py = m.y + ay * fy;
        const double dx = (bx - ax) * fx;
        const double dy = (by - ay) * fy;
        // Rounded up to give about one step per pixel. The test that follows is phrased as "not
        // less than" so that it also catches a NaN, and it drops the edges already collected. An
        // edge of length 0 yields no steps, so n is never a zero divisor.
        const double length = std::ceil(std::hypot(dx, dy));
        // A frame larger than any window is no view of the world.
        if (!(length < 1e6)) return MinimapMarks{};
        const auto n = static_cast<std::int64_t>(length);
        for (std::int64_t i = 0; i < n; ++i) {
            // Dashes and gaps are both 2 * d steps long: with d at 2, steps 0 to 3 are drawn and 4
            // to 7 skipped, then the pattern repeats.
            if (i % (4 * d) >= 2 * d) continue;
            const double t = static_cast<double>(i) / static_cast<double>(n);
            const double x = px + t * dx - half;
            const double y = py + t * dy - half;
            const auto side = static_cast<std::int32_t>(d);
            // One pixel larger on every side than the white square at the same spot, so that black
            // drawn first leaves a thin border around the white.
            marks.black.push_back(ui::Rect{square(x, 1), square(y, 1), side + 2, side + 2});
            marks.white.push_back(ui::Rect{square(x, 0), square(y, 0), side, side});
        }
    }
    // Player 255 gets the view frame but no unit dots.
    if (player == 255) return marks;
    // Positions come in 4096ths of a map unit: with fx at 2, a fine_x of 8192 lands 4 pixels from
    // the minimap's left edge. The position is the square's top left corner, not its middle.
    const auto dot = [&](double fine_x, double fine_y) {
        const auto side = static_cast<std::int32_t>(2 * d);
        marks.blue.push_back(ui::Rect{
            hc::clamp_i32(std::int64_t{m.x} + static_cast<std::int64_t>(std::floor(fine_x / 4096.0 * fx))),
            hc::clamp_i32(std::int64_t{m.y} + static_cast<std::int64_t>(std::floor(fine_y / 4096.0 * fy))),
            side, side});
    };
    for (const sim::Ship& ship : game.ships) {
        if (ship.owner == player && !ship.sunk && ship.figure != sim::Ship::kTradeCart)
            dot(ship.fine_x, ship.fine_y);
    }
    // Soldiers are marked only while the units page is open; ships are marked on all pages.
    if (mode == static_cast<std::uint32_t>(kUnitsPage)) {
        for (const sim::Soldier& soldier : game.soldiers) {
            if (soldier.owner == player) dot(soldier.x, soldier.y);
        }
    }
    return marks;
}

// Besides drawing, a frame expires messages, queues a finished rename and steps the tutorial. None
// of that happens when the renderer interface, the control panel or the bar is missing, because
// the method returns first.
void Hud::draw(const sim::World& game, const assets::BuildingTable& table,
               const render::BannerTable& banner_table, const std::array<std::pair<double, double>, 4>& view,
               std::uint64_t now, const sim::PlayerFigures& figures, std::uint8_t banner) {
    if (!ui || !ctrl_panel || !bar_panel) return;
    const double s = regions.scale;
    const ui::Fonts fonts = ui->fonts(s);
    if (!editing) draw_resources();
    ui->fill(regions.side_panel, 0);
    ui->fill(regions.bottom_bar, 0);
    // Runs before the buttons and the status are built, so both read the same list of events.
    expire_messages(now);
    show_messages(&banner_table);
    std::string status = frame_status();
    if (std::optional<std::string> offer = show_offers(game, &banner_table)) status = std::move(*offer);

    const ui::Rect& side = regions.side_panel;
    // Editing without editor chrome falls to the ordinary side panel, but the game's bar and
    // windows further down stay out because they ask for editing to be off.
    const bool editor_layout = editing && editor_chrome;
    if (editor_layout) {
        ui->draw(editor_chrome->draw_back(fonts, minimap_rect()), 0, 0, s);
    } else {
        ctrl_panel->set_graphic(kRotationGadget, kFirstRotationSprite + (view_rotation & 3), 0, std::nullopt);
        ui->draw(ctrl_panel->draw(fonts), side.x, side.y, s);
        ui->draw_lengthened(0, kSideBackground, side, s, 5);
    }
    if (editor_layout) {
        // A dialog is drawn over everything else, after the minimap.
        place_editor_panel();
        if (editor_panel && !editor_panel->dialog()) draw_editor_panel(fonts);
    } else {
        // The pages receive the status by reference and may replace it, so they must run before
        // the status is placed in the bar.
        draw_selection_panel(fonts, status, game, banner_table, figures, banner);
        draw_build_page(fonts, status, table);
        draw_options_page(fonts, status);
    }
    if (!editing) {
        if (std::optional<sim::Command> rename = name_edit.end_frame(game))
            orders.push_back(std::move(*rename));
        step_tutorial(availability(), now);
        draw_mission(game);
    }

    update_minimap(game, table, banner_table, now);
    // Comes after update_minimap so that a picture renewed in this frame is the one shown.
    draw_minimap(game, view);

    if (editor_layout) {
        // The counterpart of the earlier test: the panel is drawn there when it is no dialog and
        // here when it is, so it appears once per frame.
        if (editor_panel && editor_panel->dialog()) draw_editor_panel(fonts);
        draw_editor_chrome(fonts, status);
    } else if (!editing) {
        const ui::Rect& bottom = regions.bottom_bar;
        ui->draw_widened(0, kBarBackground, bottom, s);
        place_status_line(status);
        ui->draw(bar_panel->draw(fonts), bottom.x, bottom.y, s);
        draw_chat(now);
        draw_blueprint();
        draw_templates();
        draw_bubbles();
        draw_display();
        draw_goods(game, table);
    }
    // The question and then the help come last, over both the game's and the editor's layout.
    draw_question();
    draw_help();
}

// Expects editor_panel to exist; both calls in draw test it first. The panel is drawn at its own
// form's scale rather than at regions.scale.
void Hud::draw_editor_panel(const ui::Fonts& fonts) {
    place_editor_panel();
    const ui::Rect& side = regions.side_panel;
    ui->draw(editor_panel->draw(editor_model, fonts), side.x, side.y, editor_panel->form.scale);
}

void Hud::draw_editor_chrome(const ui::Fonts& fonts, const std::string& status) {
    // A copy, so that a hover text lasts for this frame only and chrome_model keeps its own
    // status.
    EditorChromeModel shown = chrome_model;
    // The frame's own status (a hovered gadget's text) goes before the tile.
    if (!status.empty()) shown.status = status;
    const std::optional<EditorTool> active =
        editor_panel ? editor_panel->active_tool(editor_model) : std::optional<EditorTool>();
    ui->draw(editor_chrome->draw(editor_model, shown, active, fonts), 0, 0, regions.scale);
}

void Hud::draw_selection_panel(const ui::Fonts& fonts, std::string& status, const sim::World& game,
                               const render::BannerTable& banner_table, const sim::PlayerFigures& figures,
                               std::uint8_t banner) {
    std::optional<PanelContext> context;
    // Fills the context along with choosing the panel. A panel that is returned must come with a
    // context, since it is dereferenced below without a test.
    SelectionPanel* shown = selection_panel(context);
    // With no selection panel to show, the information page takes the space if it is the current
    // mode.
    if (shown == nullptr) {
        if (mode != kInformationPage || !info_panel) return;
        // A player number outside the game's list is shown without a banner.
        const bool exists = player < game.players.size();
        info_panel->refresh(figures, exists ? banner_at(&banner_table, banner) : nullptr);
        const ui::Rect& side = regions.side_panel;
        ui->draw(info_panel->panel.draw(fonts), side.x, side.y, regions.scale);
        if (std::optional<std::string> help = info_panel->help(bar_texts)) status = std::move(*help);
        return;
    }
    shown->refresh(selection, *context);
    const ui::Rect& side = regions.side_panel;
    ui->draw(shown->panel().draw(fonts), side.x, side.y, regions.scale);
    if (const std::optional<std::int32_t> hovered = shown->panel().hovered()) {
        if (std::optional<std::string> help = shown->help(*hovered, selection, *context))
            status = std::move(*help);
    }
}

void Hud::draw_options_page(const ui::Fonts& fonts, std::string& status) {
    if (editing || mode != kOptionsPage || !options_panel) return;
    options_panel->refresh(options_model);
    const ui::Rect& side = regions.side_panel;
    ui->draw(options_panel->panel().draw(fonts), side.x, side.y, regions.scale);
    if (std::optional<std::string> help = options_panel->help(bar_texts, options_model))
        status = std::move(*help);
}

void Hud::place_status_line(const std::string& status) {
    if (!bar_panel) return;
    const assets::Gadget* line = bar_panel->layout().find(kStatusLine);
    if (line == nullptr) return;
    // The line's right end follows a bar wider than Halvoria's.
    const std::int64_t units = hc::saturate_i32(regions.bottom_bar.w / std::max(regions.scale, 0.01));
    // Widths below 768 units count as 768, so the offset is at least 750. A bar of 1536 pixels at
    // scale 1.5 is 1024 units wide and gives 1006. The vertical offset stays as the layout has it.
    bar_panel->set_offset(kStatusLine, hc::clamp_i32(std::max<std::int64_t>(units, kNarrowestBar) - 18),
                          line->position_offset[1]);
    bar_panel->set_text(kStatusLine, status);
}

void Hud::draw_minimap(const sim::World& game, const std::array<std::pair<double, double>, 4>& view) {
    const ui::Rect m = minimap_rect();
    if (m.h <= 0) return;
    const double s = regions.scale;
    // The background is drawn even when there is no minimap picture yet.
    ui->draw({sprite_at(0, 0, kMinimapBackground)}, m.x, m.y, s);
    if (minimap_width == 0 || minimap_height == 0) return;
    bool changed = false;
    // Shrinking is repeated only for a new picture or a new target size; otherwise the stored
    // result is reused and image is told that nothing changed.
    if (minimap_upload || shrunk_width != m.w || shrunk_height != m.h) {
        shrink_minimap(m.w, m.h);
        changed = true;
    }
    if (shrunk_width > 0) ui->image(kMinimapImage, minimap_shrunk, shrunk_width, shrunk_height, m, changed);
    minimap_upload = false;
    if (renderer == nullptr) return;
    const MinimapMarks marks = minimap_marks(game, view);
    const SDL_Rect clip{m.x, m.y, m.w, m.h};
    // Squares and dots near the rim may reach past the minimap, so they are cut off at its edge.
    SDL_SetRenderClipRect(renderer, &clip);
    // Black has to go before white, or it would cover the white dashes instead of edging them.
    fill_rects(renderer, marks.black, 0, 0, 0);
    fill_rects(renderer, marks.white, 255, 255, 255);
    fill_rects(renderer, marks.blue, 0, 0, 255);
    // Lifts the clip again; left in place, it would cut off what is drawn later through this
    // renderer.
    SDL_SetRenderClipRect(renderer, nullptr);
}

}  // namespace tavro::app
