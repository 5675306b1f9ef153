#include "net/identity.h"

#include <array>
#include <string_view>

#include "halvkit/core/checksums.h"

namespace tavro::net {

namespace {

// Mixed into every verifier; it must never change, or returning players are
// no longer recognised.
constexpr std::string_view kPlayerText = "tavrolan-player";
static_assert(kPlayerText.size() == 15);

}  // namespace

std::uint64_t player_verifier(std::uint64_t player) {
    if (player == 0) return 0;
    std::array<std::uint8_t, 23> bytes{};
    for (std::size_t i = 0; i < kPlayerText.size(); ++i) bytes[i] = static_cast<std::uint8_t>(kPlayerText[i]);
    for (std::size_t i = 0; i < 8; ++i) bytes[15 + i] = static_cast<std::uint8_t>(player >> (8 * i));
    const auto digest = halvkit::core::sha256(bytes);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) value |= std::uint64_t{digest[i]} << (8 * i);
    return value == 0 ? 1 : value;
}

}  // namespace tavro::net
