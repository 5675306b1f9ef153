#include "app/panels/settler_panel.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/windows/display_names.h"
#include "assets/building_table.h"
#include "halvkit/core/sort.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/house_services.h"
#include "sim/world/house.h"
#include "sim/world/world.h"
#include "ui/format_text.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace {

namespace house_ids {
constexpr std::int32_t kTown = 36002, kTaxSlider = 36004, kTaxDown = 36005, kTaxUp = 36006, kSupply = 36008,
                       kMood = 36009, kGrowth = 36010, kTaxText = 36011, kIncome = 36012, kResidents = 36013,
                       kClass = 36014, kClassHelp = 36015, kWoodBar = 36017, kFixedBar = 36018, kWood = 36019,
                       kFirstService = 36021, kFirstNeed = 36031, kFirstNeedBar = 36051,
                       kFirstNeedHelp = 36071, kFirstServiceHelp = 36091;
}

constexpr std::uint8_t kFullSupply = 128;
constexpr std::uint8_t kTaxUnset = 128;
constexpr std::uint8_t kLowestTax = 64, kHighestTax = 192;
constexpr std::uint32_t kFoodWare = 14;

// A ware's supply record; none beyond the list's end.
const sim::City::Supply* house_supply(const sim::City& city, std::uint32_t ware) {
    return ware < city.supplies.size() ? &city.supplies[ware] : nullptr;
}

std::uint8_t supply_level(const sim::City::Supply& supply) {
    return std::min(supply.rates[0], kFullSupply);
}

std::uint8_t tax_of(const sim::City& city, std::uint64_t resident_class) {
    return resident_class < city.tax_rates.size() ? city.tax_rates[static_cast<std::size_t>(resident_class)]
                                                  : kTaxUnset;
}

bool consumes(const assets::ResidentClass& c, std::uint8_t ware) {
    return std::any_of(c.needs.begin(), c.needs.end(), [ware](const assets::ResidentClass::Need& n) {
        return n.ware == ware && n.amount != 0;
    });
}

// The unlock bit a next class's ware waits for; none for the others.
std::optional<std::uint32_t> unlock_bit(std::uint8_t ware) {
    switch (ware) {
        case 15:
        case 16:
        case 18:
            return 15;
        case 17:
        case 20:
            return 25;
        case 21:
            return 28;
        default:
            return std::nullopt;
    }
}

}  // namespace

struct SettlerPanel::HouseAt {
    const assets::BuildingType* type = nullptr;
    const sim::House* house = nullptr;
    const sim::City* city = nullptr;
    const assets::ResidentClass* resident_class = nullptr;
    const assets::ResidentClass* next_class = nullptr;
    const sim::Player* owner = nullptr;
    const assets::BuildingTable* buildings = nullptr;
};

namespace {

SettlerPanel::HouseAt find_house(const Selection& selection, const PanelContext& context) {
    SettlerPanel::HouseAt at;
    const panel_detail::SelectedBuilding building = panel_detail::selected_building(selection, context);
    if (building.type == nullptr) return at;
    at.type = building.type;
    at.buildings = context.buildings;
    at.city = panel_detail::city_at(selection, context);
    at.house = context.world().house(selection.island, selection.x, selection.y);
    if (at.house != nullptr && at.house->resident_class < context.buildings->classes.size()) {
        at.resident_class = &context.buildings->classes[at.house->resident_class];
        const std::size_t next = std::size_t{at.house->resident_class} + 1;
        if (next < context.buildings->classes.size()) at.next_class = &context.buildings->classes[next];
    }
    if (at.city != nullptr && at.city->owner < context.world().players.size()) {
        at.owner = &context.world().players[at.city->owner];
    }
    return at;
}

}  // namespace

SettlerPanel::SettlerPanel(assets::GadgetLayout layout) : SimplePanel(std::move(layout)) {
    const assets::GadgetLayout& l = panel().layout();
    ware_sheet = l.constant("GFXWARE").value_or(192);
    if (const assets::Gadget* g = l.find(house_ids::kGrowth)) growth_graphic = g->graphic;
    for (std::size_t i = 0; i < service_slots.size(); ++i) {
        if (const assets::Gadget* g = l.find(house_ids::kFirstService + static_cast<std::int32_t>(i))) {
            service_slots[i] = {g->graphic, g->position[0], g->size[0]};
        }
    }
}

std::int32_t SettlerPanel::growth_direction(std::int32_t rate) {
    if (rate > 0) return 1;
    if (rate == 0) return 0;
    return rate >= -64 ? -1 : -2;
}

std::int64_t SettlerPanel::tax_mood(std::uint16_t counter, std::uint8_t tax, std::uint32_t share) {
    // The counter's share above 4096 would turn the factor negative: it stops at 0.
    const std::int64_t factor = std::max<std::int64_t>(0, 128 - std::int64_t{counter} / 32);
    const std::int64_t curve = sim::tax_curve(static_cast<std::uint32_t>(factor * tax / 128));
    return std::clamp<std::int64_t>(curve * std::int64_t{share} / 128, 0, 128);
}

std::uint64_t SettlerPanel::income(std::uint64_t tax, std::uint64_t residents, std::uint64_t level) {
    // 128 bits: a savegame's values would wrap the product in 64.
    using Wide = unsigned __int128;
    const Wide value = Wide{tax} * residents * 6 / 32 * level / 128;
    const Wide most = std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value > most ? most : value);
}

void SettlerPanel::refresh(const Selection& selection, const PanelContext& context) {
    if (selection.kind != Selection::Kind::building || context.buildings == nullptr) return;
    const HouseAt at = find_house(selection, context);
    if (at.type == nullptr || at.house == nullptr || at.city == nullptr || at.resident_class == nullptr)
        return;
    const std::int32_t growth = growth_direction(sim::growth_rate(*at.city, *at.house));
    panel().set_text(house_ids::kTown, city_name(*at.city));
    show_class(at, context, growth);
    show_tax(at, context);
    collect_needs(at, context, growth);
    show_needs(context);
    show_moods(at, context);
    collect_services(at, context, growth);
    show_services();
}

void SettlerPanel::show_class(const HouseAt& at, const PanelContext& context, std::int32_t growth) {
    const std::int64_t picture =
        std::int64_t{growth_graphic} + 4 * std::int64_t{at.resident_class->number} - growth + 1;
    panel().set_graphic(house_ids::kGrowth,
                        static_cast<std::int32_t>(std::clamp<std::int64_t>(picture, 0, INT32_MAX)), 0,
                        std::nullopt);
    const std::uint8_t c = at.house->resident_class;
    panel().set_text(house_ids::kClass, context.class_name(c));
    panel().set_text(house_ids::kResidents,
                     std::to_string(c < at.city->residents.size() ? at.city->residents[c] : 0));
}

void SettlerPanel::show_tax(const HouseAt& at, const PanelContext& context) {
    const std::uint8_t t = tax_of(*at.city, at.type->resident_class);
    panel().set_text(house_ids::kTaxText,
                     ui::format_text(context.text("GAME", 2), {static_cast<long long>(t / 4)}));
    const std::uint8_t c = at.type->resident_class;
    const std::uint64_t residents = c < at.city->residents.size() ? at.city->residents[c] : 0;
    const std::uint64_t tax = c < at.buildings->classes.size() ? at.buildings->classes[c].tax : 0;
    panel().set_text(house_ids::kIncome, std::to_string(income(tax, residents, t)));
    if (panel().held() != house_ids::kTaxSlider)
        panel().set_slider(house_ids::kTaxSlider, 0, std::int64_t{t} - kLowestTax, 128);
}

void SettlerPanel::collect_needs(const HouseAt& at, const PanelContext& context, std::int32_t growth) {
    needs.clear();
    std::vector<std::uint8_t> wares;
    for (const assets::ResidentClass& c : at.buildings->classes) {
        for (const assets::ResidentClass::Need& n : c.needs) {
            if (n.amount != 0) wares.push_back(n.ware);
        }
    }
    halvkit::core::sort_ascending(wares);
    wares.erase(std::unique(wares.begin(), wares.end()), wares.end());
    const sim::City& city = *at.city;
    for (const std::uint8_t w : wares) {
        const sim::City::Supply* supply = house_supply(city, w);
        if (supply != nullptr && consumes(*at.resident_class, w) && supply_level(*supply) < kFullSupply) {
            needs.emplace_back(w, supply_level(*supply));
        }
    }
    if (growth != 1 || at.next_class == nullptr || at.owner == nullptr) return;
    // What the next class will ask for, as far as the owner may make it.
    const std::uint32_t unlocked = at.owner->unlocked[0];
    for (const std::uint8_t w : wares) {
        if (!consumes(*at.next_class, w) || consumes(*at.resident_class, w)) continue;
        if (const std::optional<std::uint32_t> bit = unlock_bit(w); bit && (unlocked >> *bit & 1u) == 0)
            continue;
        const sim::City::Supply* supply = house_supply(city, w);
        if (supply == nullptr) continue;
        if (supply_level(*supply) < kFullSupply) {
            needs.emplace_back(w, supply_level(*supply));
        } else if (supply->wanted == 0 && w < city.stock.size() && city.stock[w] < 32) {
            needs.emplace_back(w, 0);
        }
    }
    (void)context;
}

void SettlerPanel::show_needs(const PanelContext& context) {
    const assets::Goods& goods = context.world().goods;
    for (std::size_t k = 0; k < kNeedRows; ++k) {
        const auto row = static_cast<std::int32_t>(k);
        const bool shown = k < needs.size();
        panel().set_visible(house_ids::kFirstNeed + row, shown);
        panel().set_visible(house_ids::kFirstNeedBar + row, shown);
        panel().set_visible(house_ids::kFirstNeedHelp + row, shown);
        if (!shown) continue;
        panel().set_graphic(house_ids::kFirstNeed + row, ui::ware_sprite(ware_sheet, goods, needs[k].first),
                            0, std::nullopt);
        panel().set_slider(house_ids::kFirstNeedBar + row, 1, needs[k].second, kFullSupply);
    }
}

void SettlerPanel::show_moods(const HouseAt& at, const PanelContext& context) {
    const sim::City& city = *at.city;
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (const assets::ResidentClass::Need& n : at.resident_class->needs) {
        if (n.amount == 0) continue;
        const sim::City::Supply* supply = house_supply(city, n.ware);
        sum += supply != nullptr ? supply_level(*supply) : kFullSupply;
        ++count;
    }
    panel().set_slider(house_ids::kSupply, 1, count != 0 ? sum / count : kFullSupply, kFullSupply);
    const std::uint8_t t = tax_of(city, at.type->resident_class);
    panel().set_slider(house_ids::kMood, 1, tax_mood(city.pressure, t, at.resident_class->share),
                       kFullSupply);
    panel().set_text(house_ids::kWood, context.text("GAME", 8));
    const std::int64_t food = city.supplies.size() > kFoodWare
                                  ? supply_level(city.supplies[kFoodWare]) / 8 * 8
                                  : std::int64_t{kFullSupply};
    panel().set_slider(house_ids::kWoodBar, 0, food, kFullSupply);
    panel().set_slider(house_ids::kFixedBar, 0, 88, kFullSupply);
}

void SettlerPanel::collect_services(const HouseAt& at, const PanelContext& context, std::int32_t growth) {
    (void)context;
    std::uint32_t wanted = 0;
    const std::uint8_t c = at.house->resident_class;
    if (growth <= 0 || at.next_class == nullptr) {
        wanted = sim::required_panel_services(*at.buildings, c);
    } else {
        const std::uint32_t unlocked = at.owner != nullptr ? at.owner->unlocked[0] : 0;
        wanted = unlocked & sim::required_panel_services(*at.buildings, static_cast<std::uint8_t>(c + 1));
    }
    const std::uint32_t missing = wanted & ~sim::panel_services(*at.house);
    missing_services.clear();
    for (std::size_t e = 0; e < kServiceOrder.size(); ++e) {
        if ((missing & kServiceOrder[e].bit) != 0) missing_services.push_back(static_cast<std::uint8_t>(e));
    }
    not_growing = growth <= 0;
}

void SettlerPanel::show_services() {
    const std::int32_t first_x = service_slots[0].x;
    std::int64_t running = first_x;
    for (std::size_t i = 0; i < service_slots.size(); ++i) {
        const auto slot = static_cast<std::int32_t>(i);
        const bool shown = i < missing_services.size();
        panel().set_visible(house_ids::kFirstService + slot, shown);
        panel().set_visible(house_ids::kFirstServiceHelp + slot, shown);
        if (!shown) continue;
        const ServiceSlot& drawn = service_slots[kServiceOrder[missing_services[i]].slot];
        panel().set_graphic(house_ids::kFirstService + slot, drawn.graphic, 8, std::nullopt);
        panel().set_selected(house_ids::kFirstService + slot, true);
        const auto offset = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(running - service_slots[i].x, INT32_MIN, INT32_MAX));
        panel().set_offset(house_ids::kFirstService + slot, offset, 0);
        if (const auto help_at = panel().position(house_ids::kFirstServiceHelp + slot)) {
            const auto help_offset = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(running - help_at->first, INT32_MIN, INT32_MAX));
            panel().set_offset(house_ids::kFirstServiceHelp + slot, help_offset, 0);
        }
        running += drawn.width;
    }
}

void SettlerPanel::clicked(const ui::PanelEvent& event, const Selection& selection,
                           const PanelContext& context, std::vector<sim::Command>& orders) {
    if (context.buildings == nullptr) return;
    const HouseAt at = find_house(selection, context);
    if (at.type == nullptr || at.city == nullptr) return;
    const std::int32_t t = tax_of(*at.city, at.type->resident_class);
    std::int32_t level = t;
    if (event.kind == ui::PanelEvent::Kind::slide && event.id == house_ids::kTaxSlider) {
        level = panel().slider(house_ids::kTaxSlider, 0, 128) + kLowestTax;
    } else if (event.kind == ui::PanelEvent::Kind::click && event.id == house_ids::kTaxDown) {
        level = t - 4;
    } else if (event.kind == ui::PanelEvent::Kind::click && event.id == house_ids::kTaxUp) {
        level = t + 4;
    } else {
        return;
    }
    level = std::clamp<std::int32_t>(level, kLowestTax, kHighestTax);
    if (level == t) return;
    sim::CityOrder order;
    order.player = context.player;
    order.island = at.city->island;
    order.city = at.city->number;
    order.kind = sim::CityOrder::kTax;
    order.resident_class = at.type->resident_class;
    order.tax = static_cast<std::uint8_t>(level);
    orders.emplace_back(std::move(order));
}

std::optional<std::string> SettlerPanel::help(std::int32_t gadget, const Selection& selection,
                                              const PanelContext& context) const {
    switch (gadget) {
        case house_ids::kTown:
            return panel_detail::bar_line(context, 11);
        case house_ids::kTaxSlider:
            return panel_detail::bar_line(context, 57);
        case house_ids::kTaxDown:
            return panel_detail::bar_line(context, 55);
        case house_ids::kTaxUp:
            return panel_detail::bar_line(context, 56);
        case house_ids::kTaxText:
            return panel_detail::bar_line(context, 58);
        case house_ids::kResidents:
            return panel_detail::bar_line(context, 53);
        case house_ids::kClass:
            return panel_detail::bar_line(context, 54);
        case house_ids::kClassHelp:
            return panel_detail::bar_line(context, 60);
        case house_ids::kWood:
            return panel_detail::bar_line(context, 61);
        case house_ids::kGrowth: {
            if (context.simulation == nullptr || selection.kind != Selection::Kind::building)
                return std::nullopt;
            const sim::House* house = context.world().house(selection.island, selection.x, selection.y);
            const sim::City* city = panel_detail::city_at(selection, context);
            if (house == nullptr || city == nullptr) return std::nullopt;
            const std::int32_t d = growth_direction(sim::growth_rate(*city, *house));
            return panel_detail::bar_line(context, static_cast<std::size_t>(79 - d));
        }
        default:
            break;
    }
    if (gadget >= house_ids::kFirstNeedHelp &&
        gadget < house_ids::kFirstNeedHelp + static_cast<std::int32_t>(kNeedRows)) {
        const auto k = static_cast<std::size_t>(gadget - house_ids::kFirstNeedHelp);
        const sim::City* city = panel_detail::city_at(selection, context);
        if (k >= needs.size() || city == nullptr) return std::nullopt;
        const std::uint8_t ware = needs[k].first;
        const std::string name = context.text("WAREM", ware);
        const sim::City::Supply* supply = house_supply(*city, ware);
        if (supply == nullptr || supply->wanted == 0) {
            return ui::format_text(context.text("GAME", 63), {std::string_view(name)});
        }
        const std::int64_t percent = std::int64_t{supply_level(*supply)} * 100 / kFullSupply;
        if (percent >= 1) {
            return ui::format_text(context.text("GAME", 61),
                                   {std::string_view(name), static_cast<long long>(percent)});
        }
        return ui::format_text(context.text("GAME", 62), {std::string_view(name)});
    }
    if (gadget >= house_ids::kFirstServiceHelp && gadget < house_ids::kFirstServiceHelp + 8) {
        const auto i = static_cast<std::size_t>(gadget - house_ids::kFirstServiceHelp);
        if (i >= missing_services.size()) return std::nullopt;
        const std::size_t line = kServiceOrder[missing_services[i]].help + (not_growing ? 8u : 0u);
        return panel_detail::bar_line(context, line);
    }
    return std::nullopt;
}

}  // namespace tavro::app
