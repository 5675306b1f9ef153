// Any bytes as orders carried out by a Simulation on the build check's fixture
// island: after every order the World is consistent, whatever was built, torn
// down or refused, and after the last the state hash the Simulation kept from
// before the orders equals one made afresh.
//
// The hashes are made once before and once after the orders, not after each:
// a state hash writes the whole game's sections, and two of them after every
// order were most of an input's time; the kept hash still has to find every
// map block the orders changed by the revisions they left.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "assets/figure_table.h"
#include "fuzz/sample_game_runs.h"
#include "halvkit/core/byte_io.h"
#include "sim/orders/command_codec.h"
#include "sim/simulation.h"
#include "sim/world/validate.h"
#include "tests/sim/build_site.h"

namespace {

void run_orders(tavro::sim::World& world, const tavro::sim::fixture::BuildSite& site,
                const tavro::assets::FigureTable& figures, const std::uint8_t* data, std::size_t size) {
    using namespace tavro::sim;
    Simulation game(world, site.table, figures, Rules{}, Simulation::Parts{});
    game.offer_names({"Hafen", "Brunn"}, {});
    // The hash kept from before the orders: its map block hashes are those of
    // the site, and only the revisions the orders leave tell it what changed.
    (void)game.state_hash();
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data, size));
    while (in.remaining() > 0) {
        const std::optional<Command> order = read_command(in);
        if (!order) {
            break;
        }
        (void)game.execute(*order);
        if (!validate(world).ok()) {
            std::abort();
        }
    }
    if (game.state_hash() != game.state_hash_anew()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavro::sim;
    static fixture::BuildSite site;
    static const tavro::assets::FigureTable figures;
    // One World for the whole run, given the site afresh after each input:
    // an assignment copies the World in place, where a new copy would
    // construct it anew, and what the input added to the World is given back
    // before it ends, so that the fuzzer sees no memory kept and never runs
    // it again to look for a leak.
    static World world = site.world;
    const tavro_fuzz::GiveBackKeepingGrid give_back{world, site.world};
    run_orders(world, site, figures, data, size);
    return 0;
}
