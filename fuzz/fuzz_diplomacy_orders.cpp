// Any bytes as orders carried out on the sample game (its person, computer
// player, pirates and natives) one tick in, the computer's ship already under
// way, then one tick whose diplomacy step is due: after every order and after
// the tick every offer is answered by an offer received, the counters stay in
// bounds, every trade entry sells or buys at most and its amounts are not
// negative (where the orders paused the game, the tick runs no step and keeps
// the clock); after the tick the World is consistent and the state hash the
// Simulation keeps equals one made afresh. The one tick is the relations'
// step the orders lead to; the sample's first tick (a sea plan no order asked
// for) is run once per process.
//
// The Simulation takes the map's block hashes made once for the start, and
// its state hash is checked by the kept block hashes against the map's blocks
// hashed afresh (Simulation::state_hash_checked): the rest of the stream is
// written anew either way, and writing the whole game a second time for a
// fresh hash was a fifth of an input's time. The grid given back is compared
// before it is copied: most orders change no tile.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "fuzz/sample_game_runs.h"
#include "fuzz/sample_game_world.h"
#include "halvkit/core/byte_io.h"
#include "sim/orders/command_codec.h"
#include "sim/simulation.h"
#include "sim/world/validate.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

struct Sample : tavro_fuzz::SampleGameWorld {
    Sample() : SampleGameWorld(halvwrite::minimal_figuren_text()) {
        // After the settling tick the next tick's clock is a multiple of
        // 5000: the relations' step is due.
        world->time_ms = (world->time_ms / 5000 + 1) * 5000 - 2 * ts::Simulation::kTickMs;
        tavro_fuzz::settle_world(*world, buildings, figures, tavro_fuzz::sample_sea_map(*this), 1);
    }
};

// An offer shows as offered on one side and received on the other. (Without
// an offer the two sides may differ: a settler trades with the pirates, who
// do not trade back.)
bool paired(std::uint8_t a, std::uint8_t b) {
    return a <= ts::treaty_in_force && b <= ts::treaty_in_force &&
           (a == ts::treaty_offered) == (b == ts::treaty_received) &&
           (a == ts::treaty_received) == (b == ts::treaty_offered);
}

bool sound(const ts::World& world) {
    const ts::Diplomacy& d = world.diplomacy;
    for (std::uint64_t a = 0; a < d.player_count; ++a) {
        for (std::uint64_t b = 0; b < d.player_count; ++b) {
            if (a == b) continue;
            const ts::Relation& p = d.relations[a * d.player_count + b];
            const ts::Relation& q = d.relations[b * d.player_count + a];
            if (!paired(p.peace, q.peace) || !paired(p.trade, q.trade) || !paired(p.alliance, q.alliance) ||
                p.tribute > 65535 || p.traded > 65535) {
                return false;
            }
        }
    }
    for (const ts::City& city : world.cities) {
        for (const ts::City::Trade& t : city.trade) {
            if ((t.sell != 0 && t.buy != 0) || t.keep < 0 || t.buy_up_to < 0) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Sample sample;
    static const ts::SeaMap sea = tavro_fuzz::sample_sea_map(sample);
    static ts::World start = *sample.world;
    static const auto start_blocks =
        tavro_fuzz::block_hashes_of(start, sample.buildings, sample.figures, sea);
    static ts::World world = start;
    const tavro_fuzz::GiveBackKeepingGrid give_back{world, start};
    ts::Simulation game(world, sample.buildings, sample.figures, ts::Rules{},
                        ts::Simulation::LentSeaMap{sea});
    game.keep_block_hashes(start_blocks);
    tavro_fuzz::execute_orders(game, world, data, size, sound);
    const std::uint64_t clock = game.clock_ms;
    game.tick();
    // A game the orders paused runs no step and keeps its clock.
    const bool stepped =
        game.paused == 0 ? (game.worked_steps & 1u) != 0 && game.clock_ms == clock + ts::Simulation::kTickMs
                         : game.clock_ms == clock;
    if (!stepped || !sound(world) || !ts::validate(world).ok() || !game.state_hash_checked().blocks_in_step) {
        std::abort();
    }
    return 0;
}
