// Any bytes as orders carried out on the sample game, whose ship Wellenreiter
// runs a route between its town and the pirates' hideout and whose town has
// its two trade carts, one tick in (the route's first way and the computer's
// ship's way planned), then two ticks: after every order and every tick no
// hold carries more than its size or a ware 0 with goods, no store went
// beyond the wares there are, and after the ticks the World is consistent and
// its sections are written as peers hash them. Transfers and trade lists act
// at once; a route edit or a cart asked for shows in the first tick (the
// ship's or cart's next stop planned) and the second moves it on, so the
// input runs no more ticks than that. The hash is made once: the input's
// Simulation has kept no hash before it, so comparing it with one made
// afresh compared the same work done twice (a quarter of an input).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/sample_game_world.h"
#include "halvkit/core/byte_io.h"
#include "sim/orders/command_codec.h"
#include "sim/simulation.h"
#include "sim/world/validate.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

constexpr std::uint32_t kWellenreiter = 1;  // its record's id + 1

struct TradeSample : tavro_fuzz::SampleGameWorld {
    TradeSample() : SampleGameWorld(halvwrite::sample_figuren_text()) {
        ts::Simulation game(*world, buildings, figures, ts::Rules{});
        ts::Target town;
        town.kind = ts::Target::kCity;
        ts::Target hideout = town;
        hideout.island = 2;
        const std::vector<ts::Command> set_up = {
            ts::RouteEdit{0, kWellenreiter, 0, 0, 0, town, 0, false, 0, false},
            ts::RouteEdit{0, kWellenreiter, 2, 0, 0, ts::Target{}, 19, false, 320, false},
            ts::RouteEdit{0, kWellenreiter, 0, 1, 0, hideout, 0, false, 0, false},
            ts::RouteEdit{0, kWellenreiter, 2, 1, 0, ts::Target{}, 19, true, 320, false},
            ts::RouteEdit{0, kWellenreiter, 3, 0, 0, ts::Target{}, 0, false, 0, false},
        };
        for (const ts::Command& order : set_up) {
            if (!game.execute(order).accepted) std::abort();
        }
        game.tick();
        halvkit::core::ByteWriter state;
        game.save_state(state);
        world->simulation_state = std::move(state.bytes);
    }
};

bool trade_sound(const ts::World& world) {
    for (const ts::Ship& ship : world.ships) {
        const std::uint32_t size = ship.figure == ts::Ship::kTradeCart ? 320 : 1600;
        for (const ts::CargoSlot& slot : ship.cargo) {
            if (slot.amount > size || (slot.ware == 0 && slot.amount != 0)) return false;
        }
    }
    for (const ts::City& city : world.cities) {
        if (city.stock.size() > 256) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TradeSample sample;
    static const ts::SeaMap sea = tavro_fuzz::sample_sea_map(sample);
    static ts::World world = *sample.world;
    const tavro_fuzz::GiveBack give_back{world, *sample.world};
    ts::Simulation game(world, sample.buildings, sample.figures, ts::Rules{},
                        ts::Simulation::LentSeaMap{sea});
    tavro_fuzz::execute_orders(game, world, data, size, trade_sound);
    for (int tick = 0; tick < 2; ++tick) {
        game.tick();
        if (!trade_sound(world)) std::abort();
    }
    if (!ts::validate(world).ok()) std::abort();
    // The sections as peers hash them, once (see above).
    (void)game.state_hash();
    return 0;
}
