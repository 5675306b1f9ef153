#pragma once

#include <cstdint>

#include "app/panels/selection_panel.h"
#include "tests/app/panels/panel_fixture.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro_test::panels {

// A sample game as the panels read it: the world loaded, the installation's
// figure and building tables and the sample's texts.
struct SampleGameTables {
    tavro::sim::sample::Loaded loaded;
    ta::FigureTable figures = tavro::sim::sample::installed_figures();
    const ta::BuildingTable& buildings = tavro::sim::sample::Installation::get().buildings;
    ta::TextTable texts = sample_texts();

    explicit SampleGameTables(const halvwrite::SampleGame& game) : loaded(tavro::sim::sample::load(game)) {}

    const ts::World& world() const { return loaded.value(); }

    // What the person's (player 0) panels read of the game at that tick.
    tp::PanelContext context(const ts::Simulation& game, std::uint64_t tick,
                             tavro::ui::UnitSelection* units = nullptr) const {
        tp::PanelContext c;
        c.simulation = &game;
        c.buildings = &buildings;
        c.figures = &figures;
        c.texts = &texts;
        c.player = 0;
        c.units = units;
        c.now_ms = tick * 50;
        return c;
    }
};

}  // namespace tavro_test::panels
