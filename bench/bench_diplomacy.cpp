// The relations of a large game: the shared scaled game grown to 16 players
// (a person, the pirates with a hideout and 14 computer players, each with
// the character rules switched on), 300 cities and 5,000 soldiers, with
// remembered events and counters between all of them. A computer player's
// mood toward another may take 50 us, the pirates' review of all settler
// players 1 ms and the whole diplomacy step (decay of every player, the
// review, the players' check) 1.5 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/compare.h"
#include "bench/running_sample.h"
#include "sim/forces/diplomacy.h"
#include "sim/forces/pirates.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace {

namespace ts = tavro::sim;

constexpr std::size_t kPlayers = 16;
constexpr std::uint8_t kPirates = 1;
constexpr std::size_t kDiplomacyCities = 300;
constexpr std::size_t kDiplomacySoldiers = 5'000;
constexpr std::uint64_t kNow = 600'000;

// The grown game, made before timing starts.
struct GrownDiplomacy : tavro_bench::RunningSample {
    GrownDiplomacy() : RunningSample(true) {
        if (error.empty()) {
            world->time_ms = kNow;
            grow();
        }
    }

    void grow() {
        ts::World& w = *world;
        while (w.players.size() < kPlayers) {
            ts::Player p = w.players.front();
            p.kind = ts::PlayerKind::computer;
            w.players.push_back(p);
        }
        w.players[kPirates].kind = ts::PlayerKind::nobody;
        w.players[kPirates].faction = static_cast<std::uint8_t>(ts::FactionBehaviour::pirates);
        for (std::size_t i = 0; i < kPlayers; ++i) {
            ts::Player& p = w.players[i];
            if (i == kPirates) continue;
            p.set_character(ts::Player::kPartnerSizeRule | ts::Player::kOwnSizeRule |
                            ts::Player::kOwnDevelopmentRule | ts::Player::kPartnerDevelopmentRule);
            p.partner_size_limit() = 500;
            p.own_size_target() = 2000;
            p.own_development_target() = 60;
            p.partner_development_limit() = 40;
        }
        w.diplomacy.reset(w.players, w.factions);
        // Six cities on every island, their owners taking turns, the pirates'
        // hideouts among them; the scaled game's own cities keep their houses.
        const std::size_t islands = w.islands.size();
        for (std::size_t i = 0; i < islands && w.cities.size() < kDiplomacyCities; ++i) {
            const auto island = static_cast<std::uint16_t>(i);
            for (std::uint8_t n = 0; n < 6 && w.cities.size() < kDiplomacyCities; ++n) {
                if (w.city(island, n) != nullptr) continue;
                ts::City city = w.cities.front();
                city.island = island;
                city.number = n;
                city.owner = static_cast<std::uint8_t>(w.cities.size() % kPlayers);
                city.residents = {40u + n, 10u * n, n, 0, 0};
                city.kontor_x = 1;
                city.kontor_y = static_cast<std::uint16_t>(n);
                w.add_city(std::move(city));
            }
        }
        for (std::size_t s = 0; s < kDiplomacySoldiers; ++s) {
            ts::Soldier soldier;
            soldier.owner = static_cast<std::uint8_t>(s % kPlayers);
            soldier.island = static_cast<std::uint16_t>(s * 7 % islands);
            w.add_soldier(soldier);
        }
        // Everybody remembers a little of everybody, and has traded, paid and hurt.
        for (std::uint8_t a = 0; a < kPlayers; ++a) {
            for (std::uint8_t b = 0; b < kPlayers; ++b) {
                if (a == b) continue;
                const auto type = static_cast<ts::DiplomacyEventType>(1 + (a * 3 + b) % 13);
                w.diplomacy.add_event(a, b, type, kNow - 1000u * b);
                ts::Relation& r = w.diplomacy.relation(a, b);
                r.traded = 300u * b;
                r.tribute = 200u * a;
                r.damage = 40u * (a + b);
            }
        }
    }
};

const GrownDiplomacy& grown() {
    static const GrownDiplomacy instance;
    return instance;
}

void BM_MoodOfAComputerPlayer(benchmark::State& state) {
    const GrownDiplomacy& g = grown();
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    const ts::World& world = *g.world;
    std::uint8_t b = 0;
    std::int64_t sum = 0;
    for (auto _ : state) {
        b = static_cast<std::uint8_t>((b + 1) % kPlayers);
        sum += world.diplomacy.mood(world, 2, b, 100, kNow);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["cities"] = static_cast<double>(world.cities.size());
    state.counters["soldiers"] = static_cast<double>(world.soldiers.size());
}

void BM_PiratesReconsider(benchmark::State& state) {
    const GrownDiplomacy& g = grown();
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    ts::World world = *g.world;
    for (auto _ : state) {
        ts::pirates_reconsider(world);
    }
    state.counters["players"] = static_cast<double>(world.players.size());
}

void BM_DiplomacyStep(benchmark::State& state) {
    const GrownDiplomacy& g = grown();
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    ts::World world = *g.world;
    ts::Simulation game(world, g.buildings, g.figures, ts::Rules{}, ts::Simulation::Parts{});
    game.clock_ms = kNow;
    for (auto _ : state) {
        game.clock_ms += 5000;
        world.time_ms = game.clock_ms;
        game.diplomacy_step();
    }
    state.counters["players"] = static_cast<double>(world.players.size());
}

}  // namespace

BENCHMARK(BM_MoodOfAComputerPlayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PiratesReconsider)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiplomacyStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
