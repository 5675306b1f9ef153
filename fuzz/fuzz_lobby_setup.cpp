// Any bytes as the lobby setup a host sent and as a typed host address. A
// setup that reads writes out again to a text that is read and written back
// to the same bytes (a setup may hold a value no line carries, such as the
// refund share of a refund switched off, so the texts are compared); the
// level is always one of the four; an address that reads names a host
// without blanks or colons and a port from 1 on, and reads back the same
// when written as "host:port".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/menus/host_setup.h"

namespace {

namespace lobby_fuzz {

using tavro::app::SetupScope;

void check_setup(std::span<const std::uint8_t> input) {
    const std::uint8_t level = tavro::app::read_lobby_level(input);
    if (level > 3) std::abort();
    const auto read = tavro::app::read_lobby_setup(input);
    if (!read) return;
    const auto& [setup, scope] = *read;
    if (static_cast<std::size_t>(scope) >= tavro::app::kSetupScopes.size()) std::abort();
    if (setup.world_seed > 0xFFFFFFFFu) std::abort();
    const std::vector<std::uint8_t> written = tavro::app::lobby_setup(setup, scope, level);
    const auto again = tavro::app::read_lobby_setup(written);
    if (!again || again->second != scope) std::abort();
    if (tavro::app::lobby_setup(again->first, scope, level) != written) std::abort();
    if (scope == SetupScope::multiplayer) {
        if (again->first.world_seed != setup.world_seed) std::abort();
        if (tavro::app::read_lobby_level(written) != level) std::abort();
    }
}

void check_address(std::string_view text) {
    const auto address = tavro::app::parse_address(text);
    if (!address) return;
    if (address->host.empty() || address->host.find_first_of(" :") != std::string::npos) std::abort();
    if (address->port == 0) std::abort();
    const auto again = tavro::app::parse_address(address->host + ":" + std::to_string(address->port));
    if (!again || !(*again == *address)) std::abort();
}

}  // namespace lobby_fuzz

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    lobby_fuzz::check_setup(input);
    lobby_fuzz::check_address(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
