// Any bytes as orders carried out on the sample game, whose ship Wellenreiter
// runs a route between its town and the pirates' hideout and whose town has
// asked for a trade cart, then 20 ticks: after every order and every tick no
// hold carries more than its size or a ware 0 with goods, no store went
// beyond the wares there are, and after the ticks the World is consistent and
// the state hash the Simulation keeps equals one made afresh.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "halvkit/core/byte_io.h"
#include "sim/orders/command_codec.h"
#include "sim/simulation.h"
#include "sim/world/load_world.h"
#include "sim/world/validate.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

constexpr std::uint32_t kWellenreiter = 1;  // its record's id + 1

struct Sample {
    ta::BuildingTable buildings;
    ta::FigureTable figures;
    std::optional<ts::World> world;

    Sample() {
        auto table = ta::BuildingTable::from_cod(
            ta::cod::parse(halvwrite::sample_haeuser_text(), ta::cod_predefined_haeuser()));
        auto figure_table = ta::FigureTable::from_cod(
            ta::cod::parse(halvwrite::sample_figuren_text(), ta::cod_predefined_figuren()));
        auto file = ta::ChunkFile::from_bytes(halvwrite::game_bytes(halvwrite::sample_game(), true));
        if (!table.ok() || !figure_table.ok() || !file.ok()) std::abort();
        buildings = std::move(table).value();
        figures = std::move(figure_table).value();
        ta::GameDirectory directory;
        directory.root = "/nonexistent/tavro-fuzz-installation";
        auto loaded = ts::load_world(file.value(), buildings, directory, nullptr, {});
        if (!loaded.ok()) std::abort();
        world = std::move(loaded).value();
        ts::Simulation game(*world, buildings, figures, ts::Rules{});
        ts::Target town;
        town.kind = ts::Target::kCity;
        ts::Target hideout = town;
        hideout.island = 2;
        const ts::WorldIsland& island = world->islands[0];
        const auto x = static_cast<std::uint16_t>(island.x);
        const auto y = static_cast<std::uint16_t>(island.y);
        const std::vector<ts::Command> set_up = {
            ts::RouteEdit{0, kWellenreiter, 0, 0, 0, town, 0, false, 0, false},
            ts::RouteEdit{0, kWellenreiter, 2, 0, 0, ts::Target{}, 19, false, 320, false},
            ts::RouteEdit{0, kWellenreiter, 0, 1, 0, hideout, 0, false, 0, false},
            ts::RouteEdit{0, kWellenreiter, 2, 1, 0, ts::Target{}, 19, true, 320, false},
            ts::RouteEdit{0, kWellenreiter, 3, 0, 0, ts::Target{}, 0, false, 0, false},
            ts::CartRequest{0, 0, 0, static_cast<std::uint16_t>(x + 9), static_cast<std::uint16_t>(y + 7),
                            static_cast<std::uint16_t>(x + 1), static_cast<std::uint16_t>(y + 4), false},
        };
        for (const ts::Command& order : set_up) {
            if (!game.execute(order).accepted) std::abort();
        }
    }
};

bool sound(const ts::World& world) {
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
    static const Sample sample;
    ts::World world = *sample.world;
    ts::Simulation game(world, sample.buildings, sample.figures, ts::Rules{});
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data, size));
    while (in.remaining() > 0) {
        const std::optional<ts::Command> order = ts::read_command(in);
        if (!order) {
            break;
        }
        (void)game.execute(*order);
        if (!sound(world)) {
            std::abort();
        }
    }
    for (int tick = 0; tick < 20; ++tick) {
        game.tick();
        if (!sound(world)) std::abort();
    }
    if (!ts::validate(world).ok() || game.state_hash() != game.state_hash_anew()) {
        std::abort();
    }
    return 0;
}
