#pragma once

// The sample game as the fuzz targets of orders start from: its buildings,
// the figures of a figure table's text, and its World (or that of another
// game) loaded without an installation. Aborts when the game does not load.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "halvkit/core/byte_io.h"
#include "halvkit/core/checksums.h"
#include "sim/orders/command_codec.h"
#include "sim/save/city_sections.h"
#include "sim/save/payload.h"
#include "sim/simulation.h"
#include "sim/world/load_world.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_fuzz {

struct SampleGameWorld {
    tavro::assets::BuildingTable buildings;
    tavro::assets::FigureTable figures;
    std::optional<tavro::sim::World> world;

    explicit SampleGameWorld(const std::string& figuren_text)
        : SampleGameWorld(figuren_text, halvwrite::sample_game()) {}

    // Another game of the sample's, such as the sample cut down (sample_game_cut.h).
    SampleGameWorld(const std::string& figuren_text, const halvwrite::SampleGame& game) {
        namespace ta = tavro::assets;
        auto table = ta::BuildingTable::from_cod(
            ta::cod::parse(halvwrite::sample_haeuser_text(), ta::cod_predefined_haeuser()));
        auto figure_table =
            ta::FigureTable::from_cod(ta::cod::parse(figuren_text, ta::cod_predefined_figuren()));
        auto file = ta::ChunkFile::from_bytes(halvwrite::game_bytes(game, true));
        if (!table.ok() || !figure_table.ok() || !file.ok()) std::abort();
        buildings = std::move(table).value();
        figures = std::move(figure_table).value();
        ta::GameDirectory directory;
        directory.root = "/nonexistent/tavro-fuzz-installation";
        auto loaded = tavro::sim::load_world(file.value(), buildings, directory, nullptr, {});
        if (!loaded.ok()) std::abort();
        world = std::move(loaded).value();
    }
};

// The sea map of a World (`sample`'s), made once per target: a Simulation made
// from an equal World takes it instead of charting the sea for every input,
// which in the instrumented build costs more than most inputs' own work.
inline tavro::sim::SeaMap sea_map_of(const tavro::sim::World& base,
                                     const tavro::assets::BuildingTable& buildings,
                                     const tavro::assets::FigureTable& figures) {
    tavro::sim::World world = base;
    return tavro::sim::Simulation(world, buildings, figures, tavro::sim::Rules{}).fleet.sea_map();
}

inline tavro::sim::SeaMap sample_sea_map(const SampleGameWorld& sample) {
    return sea_map_of(*sample.world, sample.buildings, sample.figures);
}

// Runs the game over `world` for `ticks` ticks once and keeps the running
// state in the World, so that a Simulation made from it for every input goes
// on from there: the first ticks' work that no order asked for (the sample
// computer's ship plans its way across the sea in the first tick, about five
// milliseconds in the instrumented build) is paid once per run.
inline void settle_world(tavro::sim::World& world, const tavro::assets::BuildingTable& buildings,
                         const tavro::assets::FigureTable& figures, const tavro::sim::SeaMap& sea,
                         int ticks) {
    tavro::sim::Simulation game(world, buildings, figures, tavro::sim::Rules{},
                                tavro::sim::Simulation::LentSeaMap{sea});
    for (int tick = 0; tick < ticks; ++tick) game.tick();
    halvkit::core::ByteWriter state;
    game.save_state(state);
    world.simulation_state = std::move(state.bytes);
}

// The block hashes of a settled World's map as a Simulation over it keeps
// them, made once per target: each input's Simulation takes them, so that its
// state hash hashes only the blocks the input changed and a check of the kept
// hashes against blocks hashed anew has something to find.
inline std::vector<std::vector<tavro::sim::BlockHash>> block_hashes_of(
    const tavro::sim::World& base, const tavro::assets::BuildingTable& buildings,
    const tavro::assets::FigureTable& figures, const tavro::sim::SeaMap& sea) {
    tavro::sim::World world = base;
    tavro::sim::Simulation game(world, buildings, figures, tavro::sim::Rules{},
                                tavro::sim::Simulation::LentSeaMap{sea});
    (void)game.state_hash();
    return game.block_hashes();
}

// XXH64 of what `write` appends: the fingerprint of the records an order may
// touch, made where hashing the whole game's sections before and after every
// order would cost more than the order.
template <typename Write>
std::uint64_t print_of(const Write& write) {
    halvkit::core::ByteWriter out;
    write(out);
    return halvkit::core::xxh64(out.bytes, 0);
}

// The towns' records (stocks, trade lists, money taken) by the fingerprint of
// their sections: copying the towns, ledgers and all, costs more than an
// order that touches them.
inline std::uint64_t towns_print(const tavro::sim::World& world) {
    return print_of([&](halvkit::core::ByteWriter& out) {
        tavro::sim::save::Writer writer{out};
        tavro::sim::save::write_cities(writer, world);
        tavro::sim::save::write_city_state(writer, world);
    });
}

// Gives a World kept for the whole run its start again when the input ends
// (declared before the Simulation over it, so after it is gone): assigning
// copies the map's cells in one block, where a new World constructs them one
// by one, about a fifth of an order input's time; and what the input added is
// let go before it ends, so libFuzzer sees no memory kept and never runs the
// input again to look for a leak.
struct GiveBack {
    tavro::sim::World& world;
    const tavro::sim::World& start;
    ~GiveBack() { world = start; }
};

// Hands the orders the bytes encode to `each`, one after another, up to the
// first that does not decode.
template <typename Each>
void decode_orders(const std::uint8_t* data, std::size_t size, const Each& each) {
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data, size));
    while (in.remaining() > 0) {
        const std::optional<tavro::sim::Command> order = tavro::sim::read_command(in);
        if (!order) return;
        each(*order);
    }
}

// Executes the orders the bytes encode; aborts as soon as one leaves the
// World not `sound`.
template <typename Sound>
void execute_orders(tavro::sim::Simulation& game, const tavro::sim::World& world, const std::uint8_t* data,
                    std::size_t size, const Sound& sound) {
    decode_orders(data, size, [&](const tavro::sim::Command& order) {
        (void)game.execute(order);
        if (!sound(world)) std::abort();
    });
}

}  // namespace tavro_fuzz
