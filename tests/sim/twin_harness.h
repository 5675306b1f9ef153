#pragma once

// Runs one game twice side by side and proves that it is deterministic: both
// twins get the same actions at the same ticks and must stay equal, by their
// state hash and by their Worlds in full, after every tick. Halfway through, a
// third game is made from the first twin's saved running state in a copy of
// its World, as a loaded savegame would be, and must stay equal to the end.
//
// Tests add the actions their subsystem brings (speeds, names, orders...) with
// `at`; an action receives each running Simulation in turn.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/simulation.h"
#include "sim/world.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim::fixture {

class TwinRun {
public:
    using Action = std::function<void(Simulation&)>;

    TwinRun(const World& start, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
            Rules rules)
        : buildings_(buildings), figures_(figures), rules_(std::move(rules)) {
        for (int i = 0; i < 2; ++i) {
            worlds_.push_back(std::make_unique<World>(start));
            games_.push_back(std::make_unique<Simulation>(*worlds_.back(), buildings_, figures_, rules_));
        }
    }

    // Runs `action` on every game before the tick of that number (counting
    // the ticks run from 0, paused ones included).
    void at(std::uint64_t tick, Action action) { actions_.emplace(tick, std::move(action)); }

    // Runs the ticks; after tick `reload_at` the third game joins.
    void run(std::uint64_t ticks, std::uint64_t reload_at) {
        for (std::uint64_t tick = 0; tick < ticks; ++tick) {
            const auto [first, last] = actions_.equal_range(tick);
            for (auto it = first; it != last; ++it) {
                for (auto& game : games_) it->second(*game);
            }
            for (auto& game : games_) game->tick();
            if (tick + 1 == reload_at) {
                reload();
            }
            compare(tick);
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }

    const Simulation& first() const { return *games_.front(); }
    std::size_t games() const { return games_.size(); }

private:
    void reload() {
        halvkit::core::ByteWriter state;
        games_.front()->save_state(state);
        worlds_.push_back(std::make_unique<World>(*worlds_.front()));
        worlds_.back()->simulation_state = std::move(state.bytes);
        games_.push_back(std::make_unique<Simulation>(*worlds_.back(), buildings_, figures_, rules_));
        ASSERT_EQ(games_.back()->state_damaged, 0);
    }

    void compare(std::uint64_t tick) {
        const Simulation& a = *games_.front();
        const std::uint64_t hash = a.state_hash();
        ASSERT_EQ(hash, a.state_hash_anew()) << "tick " << tick;
        for (std::size_t i = 1; i < games_.size(); ++i) {
            const Simulation& b = *games_[i];
            ASSERT_EQ(b.clock_ms, a.clock_ms) << "game " << i << ", tick " << tick;
            ASSERT_EQ(b.state_hash(), hash) << "game " << i << ", tick " << tick;
            ASSERT_EQ(world_differences(b.world, a.world), std::vector<std::string>{})
                << "game " << i << ", tick " << tick;
        }
    }

    const assets::BuildingTable& buildings_;
    const assets::FigureTable& figures_;
    Rules rules_;
    std::vector<std::unique_ptr<World>> worlds_;
    std::vector<std::unique_ptr<Simulation>> games_;
    std::multimap<std::uint64_t, Action> actions_;
};

}  // namespace tavro::sim::fixture
