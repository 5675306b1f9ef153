/*
 * Shows a selected shipyard on two panel pages and turns clicks into sim::ShipyardOrder commands.
 * Each refresh looks up the building, goes back to the yard page when the selection has changed,
 * and fills the page that is open. Clicks change only the panel's own state (page, chosen class,
 * chosen package ship) or append an order; the yard itself is just read here, so an order's effect
 * shows up in a later refresh. chosen_class and chosen_ship are shared by the order page's
 * buttons, figures, help and final order, and a chosen_ship of 0 means the class's own ship.
 */
#include "app/panels/shipyard_panel.h"

#include <algorithm>
#include <utility>

#include "app/panels/banners.h"

#include "app/windows/display_names.h"
#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/package_figures.h"
#include "render/banner.h"
#include "sim/simulation.h"
#include "sim/towns/cost_building.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"
#include "ui/format_text.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace {

namespace yard_ids {
// kFirstIcon and kFirstAmount each begin a pair of neighbouring ids, one per material;
// show_materials reaches the second with + 1.
constexpr std::int32_t kTown = 39002, kCostLabel = 39003, kCost = 39004, kName = 39006, kFrame = 39011,
                       kProgress = 39012, kShipArea = 39013, kShipPicture = 39014, kShipClass = 39015,
                       kOpenOrder = 39016, kCancel = 39017, kSwitch = 39018, kFirstIcon = 39021,
                       kFirstAmount = 39031, kFirstHelp = 39041, kSecondHelp = 39042;
}
namespace build_ids {
// kFirstClass begins four consecutive ids, 60003 to 60006, and the offset from it is the ship
// class. The click and help code rely on that run being unbroken.
constexpr std::int32_t kTown = 60002, kFirstClass = 60003, kCapacity = 60015, kCannons = 60017,
                       kSpeed = 60019, kFirstMaterial = 60020, kSecondMaterial = 60021, kOrder = 60022,
                       kFirstIcon = 60031, kFirstAmount = 60041, kFirstHelp = 60051, kSecondHelp = 60052;
}

// The full length of the progress slider; a finished ship stands at this value.
constexpr std::uint64_t kProgressRange = 1024;
// Added to the x position of the even class buttons when the odd ones are hidden.
constexpr std::int32_t kSmallShift = 40;

// Packs the yard's place into one number for switch_memory. Island 2, x 5, y 7 gives 0x200050007;
// keys stay distinct as long as x and y fit in 16 bits each.
std::uint64_t yard_key(const Selection& selection) {
    return (std::uint64_t{selection.island} << 32) | (std::uint64_t{selection.x} << 16) | selection.y;
}

// Decides whether refresh keeps the open page. The serial is compared too, so a selection with a
// new serial counts as another one even on the same building.
bool same_yard_selection(const Selection& a, const Selection& b) {
    return a.serial == b.serial && a.kind == b.kind && a.island == b.island && a.x == b.x && a.y == b.y &&
           a.ship == b.ship;
}

// Gives null without a figure table, for a number past its end and for an entry not marked
// present, so callers need only one test.
const assets::FigureType* ship_figure_type(const PanelContext& context, std::uint64_t number) {
    if (context.figures == nullptr || number >= context.figures->types.size()) return nullptr;
    const assets::FigureType& type = context.figures->types[static_cast<std::size_t>(number)];
    return type.present ? &type : nullptr;
}

// The ship class a figure is built as, when the figure table knows it.
std::optional<std::uint8_t> ship_class_of(const PanelContext& context, std::uint32_t figure) {
    // The built-in ships come first: their index in kShips is the class, and this works even
    // without a figure table.
    for (std::size_t k = 0; k < assets::figure::kShips.size(); ++k) {
        if (assets::figure::kShips[k] == figure) return static_cast<std::uint8_t>(k);
    }
    if (context.figures == nullptr) return std::nullopt;
    for (const assets::FigureTable::ShipRecord& ship : context.figures->ships) {
        if (ship.number == figure) {
            // There are only four classes, so a record with a type above 3 has none that the order
            // page could show.
            if (ship.type > 3) return std::nullopt;
            return static_cast<std::uint8_t>(ship.type);
        }
    }
    return std::nullopt;
}

// A ship's total work: its first material in 32nds, at least 1.
std::uint64_t ship_total(const PanelContext& context, std::uint32_t figure) {
    const assets::FigureType* type = ship_figure_type(context, figure);
    return type != nullptr ? std::max<std::uint64_t>(1, type->material_amount) : 1;
}

// Amounts are kept in 32nds of a unit and the text drops the remainder: 95 is shown as 95 / 32 =
// 2.
std::string material_text(const PanelContext& context, std::uint64_t amount) {
    return ui::format_text(context.text("GAME", 49), {static_cast<long long>(amount / 32)});
}

// Whether the large classes are barred here: the yard must be small and the world's
// small_yard_warships rule must be off.
bool small_yard_rule(const PanelContext& context, const assets::BuildingType& type) {
    return panel_detail::small_yard(type) && !context.world().rule_copy.bugs.small_yard_warships;
}

// Fills in what the yard's orders have in common. The callers pass action 0 to build, 1 to cancel
// and 2 to switch; active stays true except for the switch, which overwrites it.
sim::ShipyardOrder yard_order(const Selection& selection, const PanelContext& context, std::uint8_t action) {
    sim::ShipyardOrder order;
    order.player = context.player;
    order.island = selection.island;
    order.x = selection.x;
    order.y = selection.y;
    order.action = action;
    order.active = true;
    return order;
}

}  // namespace

namespace panel_detail {

std::optional<ui::ColourTint> banner_tint(const PanelContext& context, std::uint8_t player) {
    const render::Banner* banner = player_banner(context, player);
    if (banner == nullptr) return std::nullopt;
    return plain_tint(banner->colour);
}

// Looks only at the width in x. The rule that lifts the limit is applied in small_yard_rule, not
// here.
bool small_yard(const assets::BuildingType& type) {
    return type.size_x <= 3;
}

}  // namespace panel_detail

ShipyardPanel::ShipyardPanel(assets::GadgetLayout yard, assets::GadgetLayout build)
    : yard_page(std::move(yard), 1.0), build_page(std::move(build), 1.0) {
    ware_sheet = yard_page.layout().constant("GFXWARE").value_or(192);
    // Remembers where each class button stood and what it showed in the layout, because refreshes
    // move the buttons and replace their graphics. A button absent from the layout keeps zeros.
    for (std::size_t k = 0; k < class_buttons.size(); ++k) {
        const assets::Gadget* g =
            build_page.layout().find(build_ids::kFirstClass + static_cast<std::int32_t>(k));
        if (g == nullptr) continue;
        class_buttons[k].x = g->position[0];
        class_buttons[k].y = g->position[1];
        class_buttons[k].graphic = g->graphic;
    }
}

// Both pages are scaled together, since a click can switch between them without another call to
// this method.
void ShipyardPanel::set_scale(double scale) {
    yard_page.scale = scale;
    build_page.scale = scale;
}

ui::Panel& ShipyardPanel::panel() {
    return page == kBuildPage ? build_page : yard_page;
}

// True means the step back was used up by leaving the order page; false means the panel had
// nothing to go back from.
bool ShipyardPanel::back() {
    if (page != kBuildPage) return false;
    page = kYardPage;
    return true;
}

void ShipyardPanel::refresh(const Selection& selection, const PanelContext& context) {
    const panel_detail::SelectedBuilding at = panel_detail::selected_building(selection, context);
    const sim::CostBuilding* yard =
        panel_detail::cost_building_at(selection, context, sim::CostBuilding::shipyard);
    // Without a building type or a yard record the pages keep their earlier content, and last is
    // not updated either.
    if (at.type == nullptr || yard == nullptr) return;
    // Must run before last is overwritten. The first refresh finds last empty and so also starts
    // on the yard page.
    if (!last || !same_yard_selection(*last, selection)) page = kYardPage;
    last = selection;
    if (page == kBuildPage) {
        refresh_build(selection, context, *at.type);
    } else {
        refresh_yard(selection, context, *yard, *at.type);
    }
}

// Serves both pages, which differ only in their ids. The raw ware goes with material_a and the
// work ware with material_b; swapping one side would label the amounts wrongly.
void ShipyardPanel::show_materials(ui::Panel& shown, std::int32_t first_icon, std::int32_t first_amount,
                                   const PanelContext& context, const sim::CostBuilding& yard,
                                   const assets::BuildingType& type) {
    const assets::Goods& goods = context.world().goods;
    shown.set_graphic(first_icon, ui::ware_sprite(ware_sheet, goods, type.raw), 0, std::nullopt);
    shown.set_text(first_amount, material_text(context, yard.material_a));
    shown.set_graphic(first_icon + 1, ui::ware_sprite(ware_sheet, goods, type.work_ware), 0, std::nullopt);
    shown.set_text(first_amount + 1, material_text(context, yard.material_b));
}

void ShipyardPanel::refresh_yard(const Selection& selection, const PanelContext& context,
                                 const sim::CostBuilding& yard, const assets::BuildingType& type) {
    const sim::City* city = panel_detail::city_at(selection, context);
    // A missing city writes an empty text, so the name of a town shown earlier does not linger.
    yard_page.set_text(yard_ids::kTown, city != nullptr ? city_name(*city) : std::string());
    yard_page.set_text(yard_ids::kName, building_name(type, context));
    yard_page.set_text(yard_ids::kCostLabel, context.text("GAME", 18));
    // A flag of 1 means the yard is running and picks the first running cost; any other value
    // picks the second.
    yard_page.set_text(yard_ids::kCost, std::to_string(type.running_costs[yard.flag == 1 ? 0 : 1]));
    show_materials(yard_page, yard_ids::kFirstIcon, yard_ids::kFirstAmount, context, yard, type);

    // The button that opens the order page and the gadgets of the ship under construction exclude
    // each other, so a yard with a ship on the stocks offers only cancelling.
    const bool empty = yard.order == kNothingBuilt;
    yard_page.set_visible(yard_ids::kOpenOrder, empty);
    for (const std::int32_t id : {yard_ids::kFrame, yard_ids::kProgress, yard_ids::kShipPicture,
                                  yard_ids::kShipClass, yard_ids::kCancel}) {
        yard_page.set_visible(id, !empty);
    }
    // Set before the early return below, so the switch is right for an idle yard too. The state
    // handed over is "stopped" (flag != 1), and clicked must pass it the same way round under the
    // same key.
    yard_page.set_selected(yard_ids::kSwitch,
                           switch_memory.seen(yard_key(selection), yard.flag != 1, context.now_ms));
    if (empty) return;

    // A figure of 0 stands for the class's own ship, which is looked up by class. The bound check
    // keeps an order outside the table from indexing it; total work then falls back to 1.
    std::uint32_t figure = yard.ship_figure;
    if (figure == 0 && yard.order < assets::figure::kShips.size())
        figure = assets::figure::kShips[yard.order];
    const std::uint64_t total = ship_total(context, figure);
    // Scales progress to the slider and caps it at the end. With a total of 640 and progress 160
    // this is 160 * 1024 / 640 = 256, a quarter. The product is taken in 64 bits, and ship_total's
    // minimum of 1 rules out a division by zero.
    const std::uint64_t shown =
        std::min(std::uint64_t{yard.progress} * kProgressRange / total, kProgressRange);
    yard_page.set_slider(yard_ids::kProgress, 1, static_cast<std::int64_t>(shown),
                         static_cast<std::int32_t>(kProgressRange));
    yard_page.set_graphic(yard_ids::kShipPicture, yard.order, 0, std::nullopt);
    yard_page.set_graphic(yard_ids::kShipClass, yard.order, 0, std::nullopt);
}

void ShipyardPanel::refresh_build(const Selection& selection, const PanelContext& context,
                                  const assets::BuildingType& type) {
    const sim::City* city = panel_detail::city_at(selection, context);
    build_page.set_text(build_ids::kTown, city != nullptr ? city_name(*city) : std::string());
    // Goes first because it may replace a class the yard cannot build and drop the package ship;
    // the buttons and figures drawn next must use the corrected choice.
    place_class_buttons(context, type);
    show_class_buttons(context);
    show_ship_figures(context, type);
    if (const sim::CostBuilding* yard =
            panel_detail::cost_building_at(selection, context, sim::CostBuilding::shipyard)) {
        show_materials(build_page, build_ids::kFirstIcon, build_ids::kFirstAmount, context, *yard, type);
    }
}

void ShipyardPanel::place_class_buttons(const PanelContext& context, const assets::BuildingType& type) {
    const bool small = small_yard_rule(context, type);
    for (std::size_t k = 0; k < class_buttons.size(); ++k) {
        const std::int32_t id = build_ids::kFirstClass + static_cast<std::int32_t>(k);
        // Odd classes (1 and 3) are the large ones, each following its small counterpart (0 and
        // 2).
        const bool large = k % 2 == 1;
        build_page.set_visible(id, !small || !large);
        const std::int32_t shift = small && !large ? kSmallShift : 0;
        // Starts from the remembered x, not the current one, so repeated refreshes do not push the
        // button further each time.
        build_page.set_position(id, class_buttons[k].x + shift, class_buttons[k].y);
    }
    // Falls back to the small counterpart: class 3 becomes 2, class 1 becomes 0. The package ship
    // belonged to the large class, so it goes as well.
    if (small && chosen_class % 2 == 1) {
        chosen_class = static_cast<std::uint8_t>(chosen_class - 1);
        chosen_ship = 0;
    }
}

void ShipyardPanel::show_class_buttons(const PanelContext& context) {
    const assets::OwnShip* own =
        chosen_ship != 0 ? assets::find_own_ship(context.own_ships, chosen_ship) : nullptr;
    std::optional<std::int32_t> icon;
    // A package ship without an icon leaves this empty, and its button keeps the class's normal
    // graphic.
    if (own != nullptr && !own->icon.empty()) icon = ui::package_icon_sprite(own->icon);
    for (std::size_t k = 0; k < class_buttons.size(); ++k) {
        const std::int32_t id = build_ids::kFirstClass + static_cast<std::int32_t>(k);
        const bool chosen = k == chosen_class;
        build_page.set_selected(id, chosen);
        if (chosen && icon) {
            build_page.set_graphic(id, *icon, 0, panel_detail::banner_tint(context, context.player));
            // Marks the button as changed, so the branch below restores the layout's graphic and
            // press step once, when the icon no longer applies, and leaves untouched buttons
            // alone.
            class_buttons[k].package_icon = true;
        } else if (class_buttons[k].package_icon) {
            const assets::Gadget* g = build_page.layout().find(id);
            build_page.set_graphic(id, class_buttons[k].graphic, g != nullptr ? g->press_step : 0,
                                   std::nullopt);
            class_buttons[k].package_icon = false;
        }
    }
}

// This is not a pure query: it clears chosen_ship when the ship does not fit, which also affects a
// later order. The modulo keeps the table index in range for any chosen_class.
std::uint32_t ShipyardPanel::shown_figure(const PanelContext& context) {
    const std::uint32_t own = assets::figure::kShips[chosen_class % assets::figure::kShips.size()];
    if (chosen_ship == 0) return own;
    const std::optional<std::uint8_t> k = ship_class_of(context, chosen_ship);
    if (!k || *k != chosen_class) {
        chosen_ship = 0;
        return own;
    }
    return chosen_ship;
}

void ShipyardPanel::show_ship_figures(const PanelContext& context, const assets::BuildingType& type) {
    const assets::FigureType* figure = ship_figure_type(context, shown_figure(context));
    // With no figure data the texts of the previous refresh stay as they are.
    if (figure == nullptr) return;
    // Each hold counts for 50 in the capacity text, so 4 holds show 200.
    build_page.set_text(build_ids::kCapacity, ui::format_text(context.text("GAME", 49),
                                                              {static_cast<long long>(figure->holds) * 50}));
    build_page.set_text(build_ids::kCannons, std::to_string(figure->cannons));
    build_page.set_text(build_ids::kSpeed, ui::format_text(context.text("GAME", 47),
                                                           {static_cast<long long>(figure->speed / 20)}));
    build_page.set_text(build_ids::kFirstMaterial, std::to_string(figure->material_amount / 32));
    std::uint64_t second = 0;
    // The second material follows from the first through the yard's ratio of work to raw amount.
    // With material_amount 640, work_amount 32 and raw_amount 64 the first is 640 / 32 = 20 and
    // the second 640 * 32 / (64 * 32) = 10. A raw amount of 0 would divide by zero, so it shows 0.
    if (type.raw_amount != 0) {
        // 64 bits: a package figure's amount times the yard's would wrap in 32.
        second =
            std::uint64_t{figure->material_amount} * type.work_amount / (std::uint64_t{type.raw_amount} * 32);
    }
    build_page.set_text(build_ids::kSecondMaterial, std::to_string(second));
}

// The first press on another class selects its own ship; further presses step through the package
// ships. With ships 900 and 901 in the class, chosen_ship goes 0, 900, 901 and back to 0.
void ShipyardPanel::press_class(std::uint8_t k, const PanelContext& context) {
    if (k != chosen_class) {
        chosen_class = k;
        chosen_ship = 0;
        return;
    }
    // The package ships of the class in list order, then the class's own again.
    bool past_current = chosen_ship == 0;
    for (const assets::OwnShip& ship : context.own_ships) {
        if (ship.ship_class != k) continue;
        if (past_current) {
            chosen_ship = ship.number;
            return;
        }
        // The next matching ship after this one is taken. If the current ship is last, or is not
        // in the list at all, the loop ends and the choice returns to the class's own.
        if (ship.number == chosen_ship) past_current = true;
    }
    chosen_ship = 0;
}

void ShipyardPanel::clicked(const ui::PanelEvent& event, const Selection& selection,
                            const PanelContext& context, std::vector<sim::Command>& orders) {
    if (event.kind != ui::PanelEvent::Kind::click || event.id == 0) return;
    const sim::CostBuilding* yard =
        panel_detail::cost_building_at(selection, context, sim::CostBuilding::shipyard);
    // The yard is looked up again for each click, so no order goes out for a selection that has no
    // yard record.
    if (yard == nullptr) return;
    if (page == kYardPage) {
        if (event.id == yard_ids::kOpenOrder) {
            page = kBuildPage;
            // The order page opens with a fresh choice, whatever was picked on an earlier visit.
            chosen_class = 0;
            chosen_ship = 0;
        } else if (event.id == yard_ids::kCancel) {
            orders.emplace_back(yard_order(selection, context, 1));
        } else if (event.id == yard_ids::kSwitch) {
            sim::ShipyardOrder order = yard_order(selection, context, 2);
            // The order asks for the opposite of the state seen: a stopped yard starts.
            order.active = !switch_memory.press(yard_key(selection), yard->flag != 1, context.now_ms);
            orders.emplace_back(order);
        }
        return;
    }
    if (event.id >= build_ids::kFirstClass && event.id < build_ids::kFirstClass + 4) {
        press_class(static_cast<std::uint8_t>(event.id - build_ids::kFirstClass), context);
    } else if (event.id == build_ids::kOrder) {
        sim::ShipyardOrder order = yard_order(selection, context, 0);
        order.size = chosen_class;
        // A value of 0 is passed on as it stands and leaves the class in size to name the ship.
        order.figure = chosen_ship;
        orders.emplace_back(order);
        page = kYardPage;
    }
}

std::optional<std::string> ShipyardPanel::help(std::int32_t gadget, const Selection& selection,
                                               const PanelContext& context) const {
    if (page == kBuildPage) return build_help(gadget, context);
    return yard_help(gadget, context,
                     panel_detail::cost_building_at(selection, context, sim::CostBuilding::shipyard));
}

std::optional<std::string> ShipyardPanel::yard_help(std::int32_t gadget, const PanelContext& context,
                                                    const sim::CostBuilding* yard) const {
    switch (gadget) {
        case yard_ids::kTown:
            return panel_detail::bar_line(context, 11);
        case yard_ids::kShipArea:
            return panel_detail::bar_line(context, 94);
        case yard_ids::kShipClass:
            if (yard == nullptr || yard->order == kNothingBuilt) return std::nullopt;
            return panel_detail::bar_line(context, std::size_t{95} + yard->order);
        case yard_ids::kOpenOrder:
            return panel_detail::bar_line(context, 87);
        case yard_ids::kCancel:
            return panel_detail::bar_line(context, 88);
        case yard_ids::kSwitch:
            // Running and stopped yards have different help lines; a missing yard gets the same
            // one as a stopped yard.
            return panel_detail::bar_line(context, yard != nullptr && yard->flag == 1 ? 99 : 100);
        case yard_ids::kFirstHelp:
            return panel_detail::bar_line(context, 101);
        case yard_ids::kSecondHelp:
            return panel_detail::bar_line(context, 102);
        default:
            return std::nullopt;
    }
}

std::optional<std::string> ShipyardPanel::build_help(std::int32_t gadget, const PanelContext& context) const {
    if (gadget >= build_ids::kFirstClass && gadget < build_ids::kFirstClass + 4) {
        const auto k = static_cast<std::size_t>(gadget - build_ids::kFirstClass);
        std::string line = panel_detail::bar_line(context, 95 + k);
        // Only the chosen class's button can stand for a package ship, so only there does the
        // ship's name precede the class line.
        const assets::OwnShip* own = k == chosen_class && chosen_ship != 0
                                         ? assets::find_own_ship(context.own_ships, chosen_ship)
                                         : nullptr;
        if (own == nullptr) return line;
        return own->name(ui::current_language()) + "\n" + line;
    }
    switch (gadget) {
        case build_ids::kTown:
            return panel_detail::bar_line(context, 11);
        case build_ids::kCapacity:
            return panel_detail::bar_line(context, 89);
        case build_ids::kCannons:
            return panel_detail::bar_line(context, 90);
        case build_ids::kSpeed:
            return panel_detail::bar_line(context, 91);
        case build_ids::kFirstMaterial:
            return panel_detail::bar_line(context, 93);
        case build_ids::kSecondMaterial:
            return panel_detail::bar_line(context, 92);
        case build_ids::kOrder:
            return panel_detail::bar_line(context, 87);
        case build_ids::kFirstHelp:
            return panel_detail::bar_line(context, 101);
        case build_ids::kSecondHelp:
            return panel_detail::bar_line(context, 102);
        default:
            return std::nullopt;
    }
}

}  // namespace tavro::app
