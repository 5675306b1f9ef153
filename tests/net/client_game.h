#pragma once

// A client's own copy of the sample game, made by a client session's loader
// from the bytes its host sent.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/figure_table.h"
#include "net/client_session.h"
#include "sim/save/savegame.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/sim/sample_world.h"

namespace tavro::net::fixture {

inline assets::FigureTable sample_figures() {
    auto figures = assets::FigureTable::load(sim::sample::Installation::get().directory);
    EXPECT_TRUE(figures.ok());
    return figures.ok() ? std::move(figures).value() : assets::FigureTable{};
}

struct ClientGame {
    std::unique_ptr<sim::World> world;
    std::unique_ptr<sim::Simulation> simulation;
};

// What a host sent, as the savegame it holds; a real host sends the savegame itself.
using Unwrap = std::span<const std::uint8_t> (*)(std::span<const std::uint8_t>);
inline std::span<const std::uint8_t> as_sent(std::span<const std::uint8_t> bytes) {
    return bytes;
}

inline ClientSession::BackgroundLoader reading_loader(ClientGame& into, const assets::FigureTable& figures,
                                                      Unwrap unwrap = as_sent) {
    return [&into, &figures, unwrap](std::vector<std::uint8_t> bytes) -> ClientSession::Finisher {
        const assets::BuildingTable& buildings = sim::sample::Installation::get().buildings;
        auto world = sim::read_game(unwrap(bytes), buildings, nullptr, &figures);
        if (!world.ok()) return {};
        auto read = std::make_shared<sim::World>(std::move(world).value());
        return [&into, &figures, read]() -> sim::Simulation* {
            into.simulation.reset();
            into.world = std::make_unique<sim::World>(std::move(*read));
            into.simulation = std::make_unique<sim::Simulation>(
                *into.world, sim::sample::Installation::get().buildings, figures, sim::Rules{});
            return into.simulation.get();
        };
    };
}

}  // namespace tavro::net::fixture
