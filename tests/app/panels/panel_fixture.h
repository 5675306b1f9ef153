#pragma once

// A town with one building of every kind that chooses a panel, a running
// game over it, Halvoria's texts and the sample's panel layouts, for driving
// the selection panels as the interface does.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/panel_set.h"
#include "app/windows/display_names.h"
#include "assets/figure_table.h"
#include "assets/gadget_layout.h"
#include "assets/text_table.h"
#include "render/banner.h"
#include "sim/simulation.h"
#include "tests/app/town_fixture.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/text_cod_writer.h"
#include "ui/interface_sprites.h"

namespace tavro_test::panels {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace tp = tavro::app;
namespace town = tavro_test::town;

inline constexpr std::uint32_t kWorkshop = 20401;  // one input
inline constexpr std::uint32_t kWeaving = 20402;   // two inputs
inline constexpr std::uint32_t kMine = 20403;
inline constexpr std::uint32_t kCastle = 20404;
inline constexpr std::uint32_t kTavern = 20405;
inline constexpr std::uint32_t kRipe = 20406;

// The sample installation's layout of that name, read back: written and
// parsed once per process, as a panel set asks for every layout and the
// panel tests make a set per case and per row.
inline std::optional<ta::GadgetLayout> sample_layout(std::string_view name) {
    static std::map<std::string, std::optional<ta::GadgetLayout>, std::less<>> read;
    auto found = read.find(name);
    if (found == read.end())
        found = read.emplace(std::string(name), halvwrite::sample_side_layout(name)).first;
    return found->second;
}

inline ta::TextTable sample_texts() {
    ta::TextTable texts;
    for (const halvwrite::TextSection& s : halvwrite::sample_text_sections())
        texts.sections[s.name] = s.lines;
    return texts;
}

struct PanelTown : town::Town {
    ta::FigureTable figures;
    ta::TextTable texts = sample_texts();
    std::unique_ptr<ts::Simulation> simulation;
    tp::NameEdit name_edit;

    PanelTown() {
        add_kinds();
        put(town::kKontor, 2, 2, 0, 0);
        city(0, 0, ts::TilePos{2, 2});
        put(kWorkshop, 6, 2, 0, 0);
        production(6, 2);
        put(kWeaving, 9, 2, 0, 0);
        production(9, 2);
        put(kMine, 12, 2, 0, 0);
        production(12, 2);
        put(town::kFarm, 15, 2, 0, 0);
        production(15, 2);
        put(town::kMarket, 2, 8, 1, 1);
        city(1, 1, ts::TilePos{2, 8});
        put(kTavern, 6, 8, 0, 0);
        put(kCastle, 9, 8, 0, 0);
        put(town::kShipyard, 12, 8, 0, 0);
        put(town::kHouse, 16, 8, 0, 0);
        put(kRipe, 19, 8, 0, 0);
        start();
    }

    void add_kinds() {
        const auto add = [this](std::uint32_t id, std::int32_t kind) {
            ta::BuildingType type;
            type.id = id;
            type.size_x = 2;
            type.size_y = 2;
            type.kind = ts::fixture::kKindBuilding;
            type.production_kind = kind;
            type.running_costs = {25, 10};
            return type;
        };
        ta::BuildingType workshop = add(kWorkshop, 1);
        workshop.ware = 19;
        workshop.raw = 4;
        workshop.raw_amount = 32;
        ta::BuildingType weaving = add(kWeaving, 1);
        weaving.ware = 20;
        weaving.raw = 19;
        weaving.raw_amount = 32;
        weaving.work_ware = 16;
        weaving.work_amount = 16;
        ta::BuildingType mine = add(kMine, 3);
        mine.ware = 2;
        ts::fixture::TableBuilder builder(std::move(table));
        for (const ta::BuildingType& type :
             {workshop, weaving, mine, add(kCastle, 15), add(kTavern, 17), add(kRipe, 9)})
            builder.add(type);
        table = std::move(builder.table);
    }

    void production(std::uint16_t x, std::uint16_t y) {
        ts::Production p;
        p.island = 0;
        p.x = x;
        p.y = y;
        p.in_use = 1;
        p.on = 1;
        world.set_production(p);
    }
    ts::Production& production_at(std::uint16_t x, std::uint16_t y) {
        return world.productions[*world.production_index(0, x, y)];
    }

    void start() {
        simulation =
            std::make_unique<ts::Simulation>(world, table, figures, ts::Rules{}, ts::Simulation::Parts{});
    }

    tp::PanelContext context(std::uint8_t player = 0, std::uint64_t now = 100000) {
        tp::PanelContext c;
        c.simulation = simulation.get();
        c.buildings = &table;
        c.figures = &figures;
        c.texts = &texts;
        c.player = player;
        c.name_edit = &name_edit;
        c.now_ms = now;
        return c;
    }

    static tp::Selection at(std::uint16_t x, std::uint16_t y, std::int32_t serial = 1) {
        tp::Selection s;
        s.kind = tp::Selection::Kind::building;
        s.island = 0;
        s.x = x;
        s.y = y;
        s.serial = serial;
        return s;
    }

    std::string line(std::string_view section, std::size_t n) const { return texts.section(section)[n]; }
};

// A kind of the town's table, to change for one test.
inline ta::BuildingType& building_type(PanelTown& t, std::uint32_t id) {
    return t.table.types[static_cast<std::size_t>(t.table.id_index[id - ta::id::kFirst])];
}

// A defined figure of the town's figure table, made when missing.
inline ta::FigureType& add_figure(PanelTown& t, std::uint32_t number) {
    if (t.figures.types.size() <= number) t.figures.types.resize(std::size_t{number} + 2);
    ta::FigureType& f = t.figures.types[number];
    f.number = static_cast<std::int32_t>(number);
    f.present = true;
    return f;
}

// A click on a gadget as the panel reports it.
inline tavro::ui::PanelEvent click(std::int32_t id) {
    return {tavro::ui::PanelEvent::Kind::click, id};
}

// What a panel did for one press and release of the mouse on a gadget.
struct Pressed {
    std::vector<ts::Command> orders;
    std::optional<tp::PanelRequest> request;
    std::size_t events = 0;
};

// Presses and releases the mouse on the gadget's middle as the interface
// does: every event to `clicked`, then the request taken once.
inline Pressed press(tp::SelectionPanel& panel, std::int32_t id, const tp::Selection& selection,
                     const tp::PanelContext& context) {
    Pressed out;
    tavro::ui::Panel& shown = panel.panel();
    const ta::Gadget* g = shown.layout().find(id);
    EXPECT_NE(g, nullptr) << id;
    if (g == nullptr) return out;
    const std::int32_t x = tavro::ui::to_pixels(std::int64_t{g->position[0]} + g->size[0] / 2, shown.scale);
    const std::int32_t y = tavro::ui::to_pixels(std::int64_t{g->position[1]} + g->size[1] / 2, shown.scale);
    for (const bool down : {true, false}) {
        for (const tavro::ui::PanelEvent& event : shown.mouse(x, y, down)) {
            ++out.events;
            panel.clicked(event, selection, context, out.orders);
        }
    }
    out.request = panel.take_request();
    return out;
}

// A gadget's state by id; fails the test when the layout lacks it.
inline const tavro::ui::Panel::State& state_of(const tavro::ui::Panel& panel, std::int32_t id) {
    static const tavro::ui::Panel::State kNone;
    const std::optional<std::size_t> index = panel.layout().index_of(id);
    EXPECT_TRUE(index.has_value()) << id;
    return index ? panel.states[*index] : kNone;
}

// One package icon, numbered as the first of the icon list, for one test; the
// process-wide list is emptied when the test ends, also when it fails.
struct PackageIconScope {
    explicit PackageIconScope(std::string id) {
        ta::PackageIcon icon;
        icon.id = std::move(id);
        icon.number = 100000;
        tavro::ui::set_package_icons({icon});
    }
    ~PackageIconScope() { tavro::ui::set_package_icons({}); }
    PackageIconScope(const PackageIconScope&) = delete;
    PackageIconScope& operator=(const PackageIconScope&) = delete;
};

// Banners of the given colours, in player order.
inline tavro::render::BannerTable banner_table(std::initializer_list<ta::Rgba> colours) {
    tavro::render::BannerTable banners;
    for (const ta::Rgba& colour : colours) {
        tavro::render::Banner banner;
        banner.colour = colour;
        banners.banners.push_back(banner);
    }
    return banners;
}

}  // namespace tavro_test::panels
