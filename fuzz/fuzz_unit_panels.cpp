// The first byte picks the ship list, the city list or one of the military
// tab's unit panels, the second the unit selection (one or several ships or
// land units, of another player's, units the World no longer holds, none),
// the player (the local one or a spectator) and whether shift and ctrl are
// held; the rest is its layout. The panel is refreshed, asked for the help
// of every gadget, clicked at every gadget, paged by the wheel and handed a
// map pick, over the sample game.
//
// An input shows one selection to one player: all 18 selections for both
// players and both modifier states were 72 times the work of one, all of it
// the panel's over the same layout, and every one stays reachable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/panels/list_panel.h"
#include "app/panels/unit_panels.h"
#include "app/windows/display_names.h"
#include "assets/gadget_layout.h"
#include "assets/text_table.h"
#include "fuzz/sample_game_world.h"
#include "tools/halvwrite/text_cod_writer.h"
#include "ui/unit_selection.h"

namespace {

namespace ta = tavro::assets;
namespace tp = tavro::app;
namespace ts = tavro::sim;
namespace tu = tavro::ui;

struct UnitStage : tavro_fuzz::SampleGameWorld {
    std::unique_ptr<ts::Simulation> game;
    ta::TextTable texts;
    tp::NameEdit names;
    std::vector<std::vector<tu::UnitRef>> choices;

    UnitStage() : SampleGameWorld(halvwrite::sample_figuren_text()) {
        // Land units of the person, of two kinds and one wounded, and one of the pirates.
        const std::uint16_t kinds[] = {halvwrite::kSampleSwordsman, halvwrite::kSampleMusketeer,
                                       halvwrite::kSampleSwordsman, halvwrite::kSampleCannon};
        for (std::uint32_t k = 0; k < 4; ++k) {
            ts::Soldier unit;
            unit.id = 9000 + k;
            unit.figure = kinds[k];
            unit.owner = k < 3 ? 0 : halvwrite::kSamplePirates;
            unit.health = k == 2 ? 50 : 0;
            unit.x = static_cast<std::int32_t>(2048 * (2 * 22 + k));
            unit.y = 2048 * 2 * 24;
            world->add_soldier(unit);
        }
        game = std::make_unique<ts::Simulation>(*world, buildings, figures, ts::Rules{},
                                                ts::Simulation::Parts{});
        for (const halvwrite::TextSection& s : halvwrite::sample_text_sections())
            texts.sections[s.name] = s.lines;
        std::vector<tu::UnitRef> ships;
        std::vector<tu::UnitRef> soldiers;
        for (const ts::Ship& ship : world->ships) ships.push_back({tu::UnitRef::kShip, ship.id});
        for (const ts::Soldier& unit : world->soldiers) soldiers.push_back({tu::UnitRef::kSoldier, unit.id});
        for (const tu::UnitRef& one : ships) choices.push_back({one});
        for (const tu::UnitRef& one : soldiers) choices.push_back({one});
        choices.push_back(ships);
        choices.push_back(soldiers);
        // Units the World no longer holds.
        choices.push_back({{tu::UnitRef::kShip, 0xFFFFFFFF}});
        choices.push_back({{tu::UnitRef::kSoldier, 0xFFFFFFFF}, {tu::UnitRef::kSoldier, 0}});
        choices.push_back({});
    }

    tp::PanelContext context(std::uint8_t player, tu::UnitSelection& units) {
        tp::PanelContext c;
        c.simulation = game.get();
        c.buildings = &buildings;
        c.figures = &figures;
        c.texts = &texts;
        c.player = player;
        c.units = &units;
        c.name_edit = &names;
        c.now_ms = 5000;
        return c;
    }
};

constexpr std::uint8_t kPanelKinds = 6;

std::unique_ptr<tp::SelectionPanel> make_panel(std::uint8_t maker, ta::GadgetLayout layout) {
    switch (maker % kPanelKinds) {
        case 0:
            return tp::make_list_panel(std::move(layout), true);
        case 1:
            return tp::make_list_panel(std::move(layout), false);
        case 2:
            return tp::make_ship_unit_panel(std::move(layout));
        case 3:
            return tp::make_soldier_unit_panel(std::move(layout));
        case 4:
            return tp::make_group_panel(std::move(layout), true);
        default:
            return tp::make_group_panel(std::move(layout), false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static UnitStage stage;
    if (size < 2) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::unique_ptr<tp::SelectionPanel> panel =
        make_panel(data[0], ta::parse_gad(text, [](std::string_view) { return std::nullopt; }));
    const std::vector<tu::UnitRef>& chosen = stage.choices[(data[1] >> 2) % stage.choices.size()];
    const std::uint8_t player = (data[1] & 1) != 0 ? 255 : 0;
    std::vector<ts::Command> orders;
    const tp::Selection selection;
    tu::UnitSelection units;
    units.set(*stage.world, chosen);
    tp::PanelContext c = stage.context(player, units);
    c.shift = c.ctrl = (data[1] & 2) != 0;
    panel->opened();
    panel->refresh(selection, c);
    const std::size_t count = panel->panel().layout().gadgets.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t id = panel->panel().layout().gadgets[k].id;
        (void)panel->help(id, selection, c);
        panel->clicked({tu::PanelEvent::Kind::click, id}, selection, c, orders);
        panel->refresh(selection, c);
    }
    for (const std::int32_t steps : {-1000, 1, INT32_MIN, INT32_MAX}) (void)panel->wheel(steps);
    panel->refresh(selection, c);
    panel->picked(70000, 3, selection, c, orders);
    (void)panel->take_request();
    (void)panel->back();
    stage.names.cancel();
    return 0;
}
