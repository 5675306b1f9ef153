#pragma once

// The trade world of the fleet's cart tests (tests/sim/trade_fixture.h) with
// player 1 a computer: its city 1 and, with `second_city`, city 4 at island
// cell (17, 3) lie on the road with the person's cities 0 and 3 and the
// natives' village 2. The computer holds trade treaties with the person and
// the natives; the village trades under goodwill. The seats of the fleet's
// parties are nobody's, so that only player 1 has a computer's record.

#include <cstdint>
#include <memory>
#include <utility>

#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "tests/sim/trade_fixture.h"

namespace tavro::sim::fixture {

struct CartWorld {
    static constexpr std::uint8_t kPerson = 0;
    static constexpr std::uint8_t kComputer = 1;
    static constexpr std::uint8_t kNativePlayer = 2;
    static constexpr std::uint8_t kHomeCity = 1;
    static constexpr std::uint8_t kVillage = 2;
    static constexpr std::uint8_t kSecondCity = 4;
    static constexpr std::uint8_t kTools = 22;
    static constexpr std::uint8_t kSpirits = 18;

    TradeWorld trade;
    std::unique_ptr<Simulation> sim;

    explicit CartWorld(Rules rules = {}, bool second_city = false) {
        World& w = trade.world;
        w.players[kComputer].kind = PlayerKind::computer;
        for (const std::uint8_t party : {2, 3, 4}) w.players[party].kind = PlayerKind::nobody;
        if (second_city) trade.add_city(kSecondCity, kComputer, 17, 3);
        for (const std::uint8_t other : {kPerson, kNativePlayer}) {
            w.diplomacy.relation(kComputer, other).trade = treaty_in_force;
            w.diplomacy.relation(other, kComputer).trade = treaty_in_force;
        }
        sim = std::make_unique<Simulation>(w, trade.table, trade.figures, std::move(rules));
    }
    CartWorld(CartWorld&&) = delete;

    World& world() { return trade.world; }
    City& city(std::uint8_t number) { return trade.city(number); }
    ai::Engine& engine() { return *sim->computers.engine; }
    ai::AiPlayer& computer() {
        for (ai::AiPlayer& p : sim->computers.state->players) {
            if (p.player == kComputer) return p;
        }
        return sim->computers.state->players.front();
    }
    void stock(std::uint8_t number, std::uint8_t ware, std::uint32_t amount) {
        city(number).ensure_ware(ware);
        city(number).stock[ware] = amount;
    }
    // The person's city sells the ware above `keep` at the price.
    void sells(std::uint8_t number, std::uint8_t ware, std::uint32_t stock_held, std::uint16_t price,
               std::int32_t keep = 0) {
        stock(number, ware, stock_held);
        offer(city(number), ware, fixture::sells(price, keep));
    }
    // The village takes the ware up to `up_to`.
    void wants(std::uint8_t ware, std::int32_t up_to) { offer(city(kVillage), ware, buys(0, up_to)); }
    void goodwill(std::uint32_t value) {
        City& village = city(kVillage);
        village.goodwill.resize(4, 0);
        village.goodwill[kComputer] = value;
    }
};

}  // namespace tavro::sim::fixture
