// The seed corpus of the lobby setup's fuzz target: the lobby setups of the
// four scopes and a few typed addresses. TAVRO_WRITE_FUZZ_SEEDS=1 rewrites
// them.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/menus/host_setup.h"
#include "tests/support/fuzz_seeds.h"

namespace tavro::app {
namespace {

// The bytes are those of the text alone, with no terminating zero, so "::1" makes a seed of three
// bytes.
std::vector<std::uint8_t> address_seed(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(LobbySetupFuzzSeeds, TheSeedsAreAsMade) {
    EndlessSetup world = EndlessSetup::defaults(SetupScope::multiplayer);
    // Only this setup gets a world seed set by hand; the others keep what their scope gives them.
    world.world_seed = 42;
    // Each pair is a seed's name and its bytes. The last port, 65536, is one past 65535, the
    // greatest a 16-bit port can hold.
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds = {
        {"endless", lobby_setup(EndlessSetup::defaults(SetupScope::endless), SetupScope::endless, 1)},
        {"multiplayer", lobby_setup(world, SetupScope::multiplayer, 2)},
        {"scenario", lobby_setup(EndlessSetup::original(SetupScope::scenario), SetupScope::scenario, 1)},
        {"savegame", lobby_setup(EndlessSetup::defaults(SetupScope::savegame), SetupScope::savegame, 1)},
        {"address_port", address_seed("127.0.0.1:2000")},
        {"address_blanks", address_seed("  localhost  ")},
        {"address_two_colons", address_seed("::1")},
        {"address_port_too_large", address_seed("example.org:65536")},
    };
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        // A mismatch does not end the loop, so one run names all the seeds that differ.
        EXPECT_EQ(tavro_test::kept_fuzz_seed("fuzz_lobby_setup", name, bytes), bytes);
    }
}

}  // namespace
}  // namespace tavro::app
