// Any text as a package's "script.lua", run in a host over the sample game
// for two ticks of its Simulation, with small limits: nothing crashes, every
// note names the script, at most 256 notes wait, the script stops after its
// 10th error, its state saves (and restores into a second host), and the game
// goes on with a state hash the Simulation keeps equal to one made afresh.
//
// The game is a small one cut from the sample: its first two islands, with
// the person's town, the computer's and the natives' village (the three kinds
// of player the scripts tell apart), every player, and each player's first
// ship. The script API's reach is the same: every seed's calls find what they
// found in the whole sample (the same notes and errors, but for the count of
// ships), and the pirates' island, the free island and the other five ships
// (whose plans and records were a fifth of the seeds' time) were only more
// to tick, hash and give back for every input.
//
// The game was played on once per process past its ships' first route plans
// to one tick before a whole second, and each input's Simulation reads the
// sea map made once for it: the first tick sends the script on_start, the
// tick's events and on_second, the second tick the events of what the script
// changed. The 40 ticks run before were nearly all the game's own work (the
// route plans, the computers' turns), and a handler called in the fortieth
// tick does what it does in the second. The Simulation also takes the map's
// block hashes made once for that game: its state hash hashes only the blocks
// the script changed, and the kept hashes checked against the map's blocks
// hashed afresh (Simulation::state_hash_checked) take the place of a second
// whole-game hash, whose stream beside the map is the same by construction.
//
// Each call from the game may run 50,000 instructions (200,000 before; the
// game allows ten million): every seed's calls fit, and past them a mutated
// loop calls the same functions again until the budget stops it, which it
// does as well at 50,000. The second host is made only for a script that
// saved a state: one that saved none has nothing to restore, and the second
// host would only run its chunk again, its game calls refused outside a tick.
//
// Where a one-line chunk's time goes, measured last, over the cut game: the
// whole-game hash over a quarter, the Simulation made, restored and let go a
// quarter, the host made and let go a sixth, the two ticks a seventh, the
// World given back a tenth (half of it comparing its grid); while fuzzing,
// libFuzzer's own count of the features an input reached is a third of the
// run. The hash's costly sections (the fleet, the computers' state, the
// ledgers, the towns, the diplomacy) are all ones the ticks or the script may
// change, so none is hashed once per process. The hash's stores and version
// tests, the towns' ledgers, value lists and map blocks it writes, the
// computers' slot arrays, the tables the computers make from the building
// table and the sandbox's allocator go untraced, as they run alike for any
// input. The events handed to the script are copied only for the kinds that
// have some.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/sample_game_cut.h"
#include "fuzz/sample_game_runs.h"
#include "fuzz/sample_game_world.h"
#include "script/game_scripts.h"
#include "sim/simulation.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace ts = tavro::sim;
namespace tsc = tavro::script;

namespace {

constexpr std::uint32_t kFuzzGameScriptsLeadIn = 20;
constexpr std::uint32_t kFuzzGameScriptsTicks = 2;
constexpr std::uint64_t kFuzzGameScriptsInstructions = 50000;

// The sample game on its first two islands with each player's first ship
// (see the first comment): a player with a ship stays in the game.
halvwrite::SampleGame scripts_game() {
    halvwrite::SampleGame game = halvwrite::sample_game();
    tavro_fuzz::keep_islands(game, {1, halvwrite::kSampleSecondIsland});
    std::array<bool, 256> has_ship{};
    std::erase_if(game.ships, [&has_ship](const tavro::assets::ShipRecord& ship) {
        return std::exchange(has_ship[ship.owner], true);
    });
    return game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::SampleGameWorld sample(halvwrite::minimal_figuren_text(), scripts_game());
    static const ts::SeaMap sea = tavro_fuzz::sample_sea_map(sample);
    static ts::World under_way = [] {
        ts::World w = *sample.world;
        const std::uint32_t ticks = tavro_fuzz::ticks_to_before_a_second(w.time_ms, kFuzzGameScriptsLeadIn);
        tavro_fuzz::settle_world(w, sample.buildings, sample.figures, sea, static_cast<int>(ticks));
        return w;
    }();
    static const auto under_way_blocks =
        tavro_fuzz::block_hashes_of(under_way, sample.buildings, sample.figures, sea);
    constexpr halvkit::script::Limits kLimits{4u << 20, kFuzzGameScriptsInstructions};
    static ts::World world = under_way;
    const tavro_fuzz::GiveBackKeepingGrid give_back{world, under_way};
    ts::Simulation game(world, sample.buildings, sample.figures, ts::Rules{},
                        ts::Simulation::LentSeaMap{sea});
    game.keep_block_hashes(under_way_blocks);
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        tsc::GameScripts host({{"fuzz", text, ""}}, world, kLimits);
        game.script_host = &host;
        for (std::uint32_t tick = 0; tick < kFuzzGameScriptsTicks; ++tick) game.tick();
        game.script_host = nullptr;
        std::size_t errors = 0;
        const std::vector<tsc::ScriptNote> notes = host.take_notes();
        if (notes.size() > tsc::GameScripts::kMostPending) std::abort();
        for (const tsc::ScriptNote& note : notes) {
            if (note.package != "fuzz") std::abort();
            errors += note.error ? 1 : 0;
        }
        // Ten errors and the stop note at most, and a save that failed.
        if (errors > 12) std::abort();
        world.scripts = host.save_states();
        if (world.scripts.size() != 1 || world.scripts[0].package != "fuzz") std::abort();
        // A script that saved no state has nothing to restore: its second
        // host would only run its chunk again.
        if (!world.scripts[0].state.empty()) {
            tsc::GameScripts restored({{"fuzz", text, ""}}, world, kLimits);
            (void)restored.save_states();
        }
    } catch (const std::bad_alloc&) {
        // A sandbox that cannot be made is the caller's report.
    }
    if (!game.state_hash_checked().blocks_in_step) std::abort();
    return 0;
}
