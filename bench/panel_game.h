#pragma once

// The panel benchmarks' common ground: the scaled game running, the sample's
// texts and side layouts, and a panel context over them.

#include <memory>
#include <string_view>

#include "app/panels/selection_panel.h"
#include "assets/gadget_layout.h"
#include "assets/text_table.h"
#include "bench/scaled_game.h"
#include "sim/simulation.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace tavro_bench {

inline tavro::assets::GadgetLayout layout_of(std::string_view name) {
    return halvwrite::sample_side_layout(name).value_or(tavro::assets::GadgetLayout{});
}

struct PanelGameBase : ScaledGame {
    std::unique_ptr<tavro::sim::Simulation> game;
    tavro::assets::TextTable texts;

    // Runs the scaled game as it stands now, with the sample's texts.
    void start() {
        game = std::make_unique<tavro::sim::Simulation>(*world, buildings, figures, tavro::sim::Rules{},
                                                        tavro::sim::Simulation::Parts{});
        for (const halvwrite::TextSection& s : halvwrite::sample_text_sections())
            texts.sections[s.name] = s.lines;
    }

    // Player 0's view at one second of play.
    tavro::app::PanelContext context() {
        tavro::app::PanelContext c;
        c.simulation = game.get();
        c.buildings = &buildings;
        c.figures = &figures;
        c.texts = &texts;
        c.player = 0;
        c.now_ms = 1000;
        return c;
    }
};

}  // namespace tavro_bench
