/*
 * Prices orders for a frame's budget and derives the check values that replace seat tokens and
 * player ids. Both verifiers lay their input out in a fixed byte array, hash it with SHA-256 and
 * keep the first eight digest bytes as one number. The functions hold no state, so equal input
 * gives the same result on any machine.
 */
#include "net/identity.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "halvkit/core/checksums.h"
#include "sim/world/world.h"

namespace tavro::net {

namespace {

// Mixed into every verifier; it must never change, or returning players are
// no longer recognised.
constexpr std::string_view kPlayerText = "tavrolan-player";
// player_verifier relies on this length: its 23 bytes are these 15 and the 8 of the id.
static_assert(kPlayerText.size() == 15);

constexpr std::uint64_t kWorkPerBuildItem = 16;
constexpr std::uint64_t kWorkPerUnit = 4;
constexpr std::uint64_t kWorkOfCastleRelease = 37;
constexpr std::uint8_t kCastleReleaseAll = 3;

// Writes the lowest byte first whatever the machine's own order, so that hashes agree between
// machines. The span must have room for 8 bytes.
void put_le(std::span<std::uint8_t> to, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t first_word(std::span<const std::uint8_t> bytes) {
    const auto digest = halvkit::core::sha256(bytes);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) value |= std::uint64_t{digest[i]} << (8 * i);
    return value;
}

// The length of [min(a, b), max(a, b)] clamped to [0, size - 1]; 0 when empty.
std::uint64_t clamped_span(std::int32_t a, std::int32_t b, std::uint32_t size) {
    // 64 bits let a size of 0 give a high end of -1, which counts as empty. For a = 7, b = -2 and
    // size 5 the range is 0 to 4, so 5.
    const std::int64_t low = std::max<std::int64_t>(std::min(a, b), 0);
    const std::int64_t high = std::min<std::int64_t>(std::max(a, b), std::int64_t{size} - 1);
    return high < low ? 0 : static_cast<std::uint64_t>(high - low + 1);
}

std::uint64_t demolish_work(const sim::World& world, const sim::DemolishOrder& order) {
    if (order.island >= world.islands.size()) return 1;
    const sim::IslandMap& map = world.islands[order.island].map;
    const std::uint64_t width = clamped_span(order.from.x, order.to.x, map.width);
    const std::uint64_t height = clamped_span(order.from.y, order.to.y, map.height);
    // A rectangle wholly off the map still costs 1, like an unknown island.
    return width == 0 || height == 0 ? 1 : width * height;
}

}  // namespace

std::uint8_t command_player(const sim::Command& order) {
    return sim::sender_of(order);
}

std::uint64_t command_work(const sim::World& world, const sim::Command& order) {
    if (const auto* build = std::get_if<sim::BuildOrder>(&order)) {
        // The 1 keeps an empty order from being free; three items cost 49.
        return kWorkPerBuildItem * build->items.size() + 1;
    }
    if (const auto* demolish = std::get_if<sim::DemolishOrder>(&order))
        return demolish_work(world, *demolish);
    if (const auto* soldiers = std::get_if<sim::SoldierOrder>(&order)) {
        return kWorkPerUnit * soldiers->units.size() + 1;
    }
    if (const auto* castle = std::get_if<sim::CastleOrder>(&order)) {
        return castle->action == kCastleReleaseAll ? kWorkOfCastleRelease : 1;
    }
    return 1;
}

std::uint64_t token_verifier(std::uint64_t token, std::uint64_t salt) {
    std::array<std::uint8_t, 16> bytes{};
    put_le(std::span(bytes).first(8), salt);
    put_le(std::span(bytes).subspan(8), token);
    return first_word(bytes);
}

std::uint64_t player_verifier(std::uint64_t player) {
    if (player == 0) return 0;
    std::array<std::uint8_t, 23> bytes{};
    std::copy(kPlayerText.begin(), kPlayerText.end(), bytes.begin());
    put_le(std::span(bytes).subspan(15), player);
    const std::uint64_t value = first_word(bytes);
    // A hash that happens to be 0 would read as no player, so it becomes 1.
    return value == 0 ? 1 : value;
}

}  // namespace tavro::net
