#pragma once

// Runs one game side by side as twins and proves that it is deterministic:
// the games get the same actions and orders at the same ticks and must stay
// equal, by their state hash, by their Worlds in full and by the results of
// their orders, after every tick. A third game gets every order as it comes
// back from its binary form, as a peer would. Halfway through, a fourth game
// is made from the first twin saved to an own savegame and read back, and
// must stay equal to the end in what savegames carry, its sea map too.
//
// Tests add the actions their subsystem brings (speeds, names...) with `at`;
// an action receives each running Simulation in turn. Orders come from
// `orders`: the source is asked once, with the first twin's World, and every
// game submits what it answers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/orders/command_codec.h"
#include "sim/save/savegame.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim::fixture {

class TwinRun {
public:
    using Action = std::function<void(Simulation&)>;
    using OrderSource = std::function<std::vector<Command>(const World&)>;
    using HostMaker = std::function<std::unique_ptr<ScriptHost>(const World&)>;

    TwinRun(const World& start, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
            Rules rules)
        : buildings_(buildings), figures_(figures), rules_(std::move(rules)) {
        for (int i = 0; i < 3; ++i) {
            worlds_.push_back(std::make_unique<World>(start));
            // A running game's World keeps the rules it runs with, as its
            // savegame does.
            worlds_.back()->scenario_rules = rules_;
            // And a diplomacy made for its players, as every loader makes it.
            World& world = *worlds_.back();
            if (world.diplomacy.player_count != world.players.size()) {
                world.diplomacy.reset(world.players, world.factions);
            }
            games_.push_back(std::make_unique<Simulation>(*worlds_.back(), buildings_, figures_, rules_));
        }
    }

    // Runs `action` on every game before the tick of that number (counting
    // the ticks run from 0, paused ones included).
    void at(std::uint64_t tick, Action action) { actions_.emplace(tick, std::move(action)); }
    // The orders `source` gives are submitted to every game before that tick.
    void orders(std::uint64_t tick, OrderSource source) { sources_.emplace(tick, std::move(source)); }
    // Long runs compare the games' hashes and Worlds only every `ticks`
    // ticks (and after the last); the orders' results are compared after
    // every tick.
    void compare_every(std::uint64_t ticks) { every_ = ticks == 0 ? 1 : ticks; }
    // Gives every game a script host that `maker` makes over its World (the
    // reloaded game's from its saved states); the hosts' saved states are
    // compared with the Worlds.
    void script_hosts(HostMaker maker) {
        make_host_ = std::move(maker);
        for (std::size_t i = 0; i < games_.size(); ++i) attach_host(i);
    }
    // Runs the ticks; after tick `reload_at` the third game joins.
    void run(std::uint64_t ticks, std::uint64_t reload_at) {
        for (std::uint64_t tick = 0; tick < ticks; ++tick) {
            const auto [first, last] = actions_.equal_range(tick);
            for (auto it = first; it != last; ++it) {
                for (auto& game : games_) it->second(*game);
            }
            const auto [from, to] = sources_.equal_range(tick);
            for (auto it = from; it != to; ++it) {
                submit(it->second(games_.front()->world));
            }
            for (auto& game : games_) game->tick();
            compare_results(tick);
            if (tick + 1 == reload_at) {
                reload();
            }
            if ((tick + 1) % every_ == 0 || tick + 1 == ticks || tick + 1 == reload_at) {
                compare(tick);
            }
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }

    const Simulation& first() const { return *games_.front(); }
    Simulation& first() { return *games_.front(); }
    std::size_t games() const { return games_.size(); }
    // The first game's World.
    const World& world() const { return *worlds_.front(); }
    std::uint64_t orders_submitted() const { return submitted_; }
    std::uint64_t orders_accepted() const { return accepted_; }
    std::uint64_t builds_accepted() const { return builds_; }
    std::uint64_t demolitions_accepted() const { return demolitions_; }
    // The orders of one kind (its index in `Command`) that were carried out.
    std::uint64_t accepted_of(std::size_t kind) const {
        const auto found = accepted_by_kind_.find(kind);
        return found == accepted_by_kind_.end() ? 0 : found->second;
    }

private:
    static constexpr std::size_t kCodecTwin = 2;
    static constexpr std::size_t kReloadedGame = 3;

    void submit(const std::vector<Command>& orders) {
        for (const Command& order : orders) {
            ASSERT_FALSE(std::holds_alternative<BuildOrder>(order) &&
                         std::get<BuildOrder>(order).from_editor);
            const std::optional<Command> sent = decode_command(encode_command(order));
            ASSERT_TRUE(sent.has_value()) << "kind " << order.index();
            for (std::size_t i = 0; i < games_.size(); ++i) {
                const std::uint64_t sequence = games_[i]->submit(i == kCodecTwin ? *sent : order);
                if (i == 0) kinds_[sequence] = order.index();
            }
            ++submitted_;
        }
    }

    void reload() {
        const auto file = write_game(*worlds_.front(), buildings_, games_.front().get(), SaveOptions{});
        ASSERT_TRUE(file.ok()) << file.error().message;
        auto read = read_game(file.value(), buildings_, nullptr, &figures_);
        ASSERT_TRUE(read.ok()) << read.error().message;
        worlds_.push_back(std::make_unique<World>(std::move(read).value()));
        games_.push_back(std::make_unique<Simulation>(*worlds_.back(), buildings_, figures_, rules_));
        ASSERT_EQ(games_.back()->state_damaged, 0);
        if (make_host_) attach_host(games_.size() - 1);
    }

    void attach_host(std::size_t game) {
        hosts_.resize(games_.size());
        hosts_[game] = make_host_(*worlds_[game]);
        games_[game]->script_host = hosts_[game].get();
    }

    // The results of the tick, without their sequence numbers: a reloaded
    // game numbers its orders afresh.
    static std::vector<CommandResult> results_of(Simulation& game) {
        std::vector<CommandResult> results = game.command_results.take();
        for (CommandResult& r : results) r.sequence = 0;
        return results;
    }

    void compare_results(std::uint64_t tick) {
        for (const CommandResult& r : games_.front()->command_results.entries) {
            const auto kind = kinds_.find(r.sequence);
            if (r.accepted && kind != kinds_.end()) ++accepted_by_kind_[kind->second];
        }
        const std::vector<CommandResult> results = results_of(*games_.front());
        for (const CommandResult& r : results) {
            accepted_ += r.accepted ? 1 : 0;
            builds_ += r.accepted && r.plan ? 1 : 0;
            demolitions_ += r.demolished != 0 ? 1 : 0;
        }
        for (std::size_t i = 1; i < games_.size(); ++i) {
            ASSERT_EQ(results_of(*games_[i]), results) << "game " << i << ", tick " << tick;
        }
    }

    void compare(std::uint64_t tick) {
        // A World holds its scripts' states only once they are saved; the
        // hosts save theirs now, so the Worlds compare them too.
        for (std::size_t i = 0; i < hosts_.size(); ++i) {
            if (hosts_[i]) worlds_[i]->scripts = hosts_[i]->save_states();
        }
        const Simulation& a = *games_.front();
        // The kept block hashes checked against the map hashed afresh: the
        // rest of the stream is written anew by every hash anyway, so this
        // finds what a second hash from nothing would, for the map's walk.
        const Simulation::CheckedHash checked = a.state_hash_checked();
        ASSERT_TRUE(checked.blocks_in_step) << "a kept block hash went stale, tick " << tick;
        const std::uint64_t hash = checked.hash;
        for (std::size_t i = 1; i < games_.size(); ++i) {
            const Simulation& b = *games_[i];
            ASSERT_EQ(b.clock_ms, a.clock_ms) << "game " << i << ", tick " << tick;
            ASSERT_EQ(b.state_hash(), hash) << "game " << i << ", tick " << tick;
            const bool read_back = i == kReloadedGame;
            ASSERT_EQ(
                read_back ? saved_world_differences(b.world, a.world) : world_differences(b.world, a.world),
                std::vector<std::string>{})
                << "game " << i << ", tick " << tick;
            // The reloaded game built its sea map afresh; the others kept theirs current.
            ASSERT_TRUE(b.fleet.sea_map() == a.fleet.sea_map()) << "game " << i << ", tick " << tick;
        }
    }

    const assets::BuildingTable& buildings_;
    const assets::FigureTable& figures_;
    Rules rules_;
    std::vector<std::unique_ptr<World>> worlds_;
    std::vector<std::unique_ptr<Simulation>> games_;
    std::multimap<std::uint64_t, Action> actions_;
    std::multimap<std::uint64_t, OrderSource> sources_;
    std::uint64_t submitted_ = 0;
    std::uint64_t accepted_ = 0;
    std::uint64_t builds_ = 0;
    std::uint64_t demolitions_ = 0;
    std::uint64_t every_ = 1;
    std::map<std::uint64_t, std::size_t> kinds_;  // the first game's sequence numbers by kind
    std::map<std::size_t, std::uint64_t> accepted_by_kind_;
    HostMaker make_host_;
    // After the games, so that the hosts go first.
    std::vector<std::unique_ptr<ScriptHost>> hosts_;
};

}  // namespace tavro::sim::fixture
