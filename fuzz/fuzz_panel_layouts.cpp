// The first byte picks a selection panel, the second the selection it shows
// and the third the player, the round and the gadgets clicked; the rest is
// its layout (for the city panel: its city page, with the sample's trade and
// stock pages; for the shipyard one of its two pages, the sample's other page
// beside it; for the ship panel: its ROUTE, MUSIK, PIRATORD and TRANSFER
// layouts, parted by form feeds, with the sample's others). The selection is
// one of the sample game's productions, town stores, shipyards, castles and
// some houses, a cell off every island or the treaties view (the ship panel:
// one of its ships or one it no longer holds); the player the local one or a
// spectator; the round the first or a repeated selection (the ship panel: one
// of its eight pages, with the pirates' or the first city as the partner),
// shown after the round before it. The panel is refreshed, then asked for
// the help of an eighth of its gadgets whose kind is not 0, from the
// sixteenth the bytes pick, and clicked and slid at each, refreshed after
// each, and picks a map point. The treaty window takes its treaty or its
// tribute layout from the bytes.
//
// An input shows one selection to one player in one round over an eighth of
// the gadgets: every selection for both players in every round over all
// gadgets was several hundred times the work of one such input, all of it
// the panel's over the same layout, and every selection, player, round and
// gadget stays reachable by the bytes. A gadget of kind 0 is absent, and no
// click of the game's can meet it: the record numbers a layout leaves unused
// hold one each, most of a grown layout's gadgets, and clicking them (each
// click refreshing the panel) was a third of an input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/panels/castle_panel.h"
#include "app/panels/city_panel.h"
#include "app/panels/diplomacy_panel.h"
#include "app/panels/infra_panel.h"
#include "app/panels/production_panel.h"
#include "app/panels/settler_panel.h"
#include "app/panels/ship_panel_parts.h"
#include "app/panels/shipyard_panel.h"
#include "app/panels/stock_list.h"
#include "app/windows/display_names.h"
#include "assets/gadget_layout.h"
#include "assets/text_table.h"
#include "fuzz/sample_game_world.h"
#include "halvkit/core/untraced.h"
#include "sim/towns/cost_building.h"
#include "sim/world/house.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace {

namespace ta = tavro::assets;
namespace tp = tavro::app;
namespace ts = tavro::sim;

ta::GadgetLayout parsed(std::string_view text) {
    return ta::parse_gad(text, [](std::string_view) { return std::nullopt; });
}

// The sample's own layouts, written and parsed once per process: making
// them anew cost every input more than a sixth of its time.
ta::GadgetLayout sample_layout(std::string_view name) {
    static std::map<std::string, ta::GadgetLayout, std::less<>> made;
    auto found = made.find(name);
    if (found == made.end()) {
        std::optional<ta::GadgetLayout> layout = halvwrite::sample_side_layout(name);
        if (!layout) std::abort();
        found = made.emplace(std::string(name), std::move(*layout)).first;
    }
    return found->second;
}

// How many of the layout's gadgets are present (their kind is not 0), and
// the Id of the one at `nth` among them; a walk over the layout whatever its
// gadgets, so untraced.
HALVKIT_UNTRACED std::size_t present_count(const ta::GadgetLayout& layout) {
    std::size_t count = 0;
    for (const ta::Gadget& g : layout.gadgets) count += g.kind != 0 ? 1 : 0;
    return count;
}

HALVKIT_UNTRACED std::optional<std::int32_t> present_id(const ta::GadgetLayout& layout, std::size_t nth) {
    for (const ta::Gadget& g : layout.gadgets) {
        if (g.kind == 0) continue;
        if (nth == 0) return g.id;
        --nth;
    }
    return std::nullopt;
}

// The text up to the next form feed, taken from the front.
std::string_view next_part(std::string_view& text) {
    const std::size_t end = text.find('\f');
    const std::string_view part = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return part;
}

std::unique_ptr<tp::SelectionPanel> make_ship_panel(std::string_view text) {
    const std::string_view route = next_part(text);
    const std::string_view music = next_part(text);
    const std::string_view deal = next_part(text);
    return tp::make_ship_panel(
        tp::ShipLayouts{sample_layout("SHIP.GAD"), parsed(text), sample_layout("TRADE.GAD"), parsed(route),
                        sample_layout("LAGER.GAD"), sample_layout("HANDEL.GAD"), sample_layout("PIRAT.GAD"),
                        parsed(deal), parsed(music), sample_layout("TRADER.GAD")});
}

struct LayoutStage : tavro_fuzz::SampleGameWorld {
    std::unique_ptr<ts::Simulation> game;
    ta::TextTable texts;
    tp::NameEdit names;
    std::vector<tp::Selection> selections;
    std::vector<tp::Selection> ships;

    LayoutStage() : SampleGameWorld(halvwrite::sample_figuren_text()) {
        game = std::make_unique<ts::Simulation>(*world, buildings, figures, ts::Rules{},
                                                ts::Simulation::Parts{});
        for (const halvwrite::TextSection& s : halvwrite::sample_text_sections())
            texts.sections[s.name] = s.lines;
        for (const ts::Production& p : world->productions) selections.push_back(at(p.island, p.x, p.y));
        for (const ts::City& city : world->cities) {
            if (city.kontor_x && city.kontor_y)
                selections.push_back(at(city.island, *city.kontor_x, *city.kontor_y));
        }
        for (const ts::CostBuilding& b : world->cost_buildings) selections.push_back(at(b.island, b.x, b.y));
        for (std::size_t h = 0; h < world->houses.size() && h < 4; ++h) {
            selections.push_back(at(world->houses[h].island, world->houses[h].x, world->houses[h].y));
        }
        selections.push_back(at(60000, 0, 0));
        selections.push_back(at(0, 60000, 60000));
        selections.push_back(treaties(1));
        selections.push_back(treaties(200));
        for (const ts::Ship& ship : world->ships) ships.push_back(ship_at(ship.id));
        ships.push_back(ship_at(0xFFFFFFFF));
    }

    static tp::Selection treaties(std::uint8_t with) {
        tp::Selection s;
        s.kind = tp::Selection::Kind::diplomacy;
        s.player = with;
        return s;
    }

    static tp::Selection ship_at(std::uint32_t id) {
        tp::Selection s;
        s.kind = tp::Selection::Kind::ship;
        s.ship = id;
        return s;
    }

    static tp::Selection at(std::uint16_t island, std::uint16_t x, std::uint16_t y) {
        tp::Selection s;
        s.kind = tp::Selection::Kind::building;
        s.island = island;
        s.x = x;
        s.y = y;
        return s;
    }

    tp::PanelContext context(std::uint8_t player) {
        tp::PanelContext c;
        c.simulation = game.get();
        c.buildings = &buildings;
        c.figures = &figures;
        c.texts = &texts;
        c.player = player;
        c.name_edit = &names;
        c.goods_trend = true;
        c.now_ms = 5000;
        return c;
    }
};

// The first byte modulo this picks the panel; 10 is the ship panel.
constexpr std::uint8_t kPanelKinds = 13;
constexpr std::uint8_t kShipPanel = 10;

bool is_ship_panel(std::uint8_t maker) {
    return maker % kPanelKinds == kShipPanel;
}

std::unique_ptr<tp::SelectionPanel> make_panel(std::uint8_t maker, std::string_view text) {
    switch (maker % kPanelKinds) {
        case 0:
            return std::make_unique<tp::ProductionPanel>(parsed(text), tp::kProd);
        case 1:
            return std::make_unique<tp::ProductionPanel>(parsed(text), tp::kPlantage);
        case 2:
            return std::make_unique<tp::ProductionPanel>(parsed(text), tp::kMine);
        case 3:
            return std::make_unique<tp::CityPanel>(parsed(text), sample_layout("KONTOR.GAD"),
                                                   sample_layout("LAGER.GAD"));
        case 4:
            return std::make_unique<tp::ForeignKontorPanel>(parsed(text));
        case 5:
            return std::make_unique<tp::ShipyardPanel>(parsed(text), sample_layout("BAUSHIP.GAD"));
        case 6:
            return std::make_unique<tp::ShipyardPanel>(sample_layout("WERFT.GAD"), parsed(text));
        case 7:
            return std::make_unique<tp::CastlePanel>(parsed(text));
        case 8:
            return std::make_unique<tp::SettlerPanel>(parsed(text));
        case 9:
            return std::make_unique<tp::InfraPanel>(parsed(text));
        case 11:
            return tp::make_diplomacy_panel(parsed(text), sample_layout("TRIBUT.GAD"));
        case 12:
            return tp::make_diplomacy_panel(sample_layout("VERTRAG.GAD"), parsed(text));
        default:
            return make_ship_panel(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LayoutStage stage;
    if (size < 3) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
    std::unique_ptr<tp::SelectionPanel> panel = make_panel(data[0], text);
    auto* ship_panel = is_ship_panel(data[0]) ? static_cast<tp::ShipPanel*>(panel.get()) : nullptr;
    const std::vector<tp::Selection>& choices = ship_panel != nullptr ? stage.ships : stage.selections;
    tp::Selection s = choices[data[1] % choices.size()];
    s.serial = 1;
    const std::uint8_t player = (data[2] & 1) != 0 ? 255 : 0;
    const int round = ((data[2] >> 1) & 7) % (ship_panel != nullptr ? 8 : 2);
    const tp::PanelContext c = stage.context(player);
    const auto show_round = [&](int shown) {
        s.repeat = shown > 0 ? 1 : 0;
        panel->refresh(s, c);
        if (ship_panel != nullptr) {
            // Every page, with the pirates' or the first city as the partner.
            ship_panel->page = static_cast<std::uint8_t>(shown);
            ship_panel->trade_city = tp::CityKey{0, static_cast<std::uint8_t>(shown % 2)};
            panel->refresh(s, c);
        }
    };
    // The round before is shown first, so that the panel sees the selection
    // repeated and the page turned.
    if (round > 0) show_round(round - 1);
    show_round(round);
    std::vector<ts::Command> orders;
    // An eighth of the present gadgets from the sixteenth the high bits pick,
    // wrapping round. The page may change with every click: ask the panel
    // shown each time.
    const std::size_t count = present_count(panel->panel().layout());
    const std::size_t start = count * (data[2] >> 4) / 16;
    for (std::size_t n = 0; n < (count + 7) / 8; ++n) {
        const std::optional<std::int32_t> present = present_id(panel->panel().layout(), (start + n) % count);
        if (!present) continue;
        const std::int32_t id = *present;
        (void)panel->help(id, s, c);
        panel->clicked({tavro::ui::PanelEvent::Kind::click, id}, s, c, orders);
        panel->clicked({tavro::ui::PanelEvent::Kind::slide, id}, s, c, orders);
        panel->refresh(s, c);
    }
    if (panel->picking()) panel->picked(70000, 3, s, c, orders);
    (void)panel->take_request();
    stage.names.cancel();
    return 0;
}
