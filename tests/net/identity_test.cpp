// Who an order speaks for, what it costs, and the check values of tokens
// and player ids.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <utility>
#include <variant>

#include "net/identity.h"
#include "sim/world/world.h"

namespace tavro::net {
namespace {

// Checks how orders are attributed and priced and how tokens and player ids become 64-bit check
// values. The order tests feed sim::Command variants to command_player and command_work, the
// latter with a small world whose island sizes bound a demolition. The verifier tests lay out the
// hashed bytes by hand and call SHA-256 directly, so a change of byte order, salt position or
// mixed-in text shows as a mismatch. The tests share no state.
template <std::size_t... I>
void expect_every_kind_speaks_for_its_player(std::index_sequence<I...>) {
    (
        [] {
            // Builds the alternative by its position in the variant, so a new kind is covered once
            // sim::kCommandKinds counts it; it must be default-constructible and have a player
            // field.
            sim::Command order{std::in_place_index<I>};
            const auto player = static_cast<std::uint8_t>(100 + I);
            std::visit([&](auto& o) { o.player = player; }, order);
            EXPECT_EQ(command_player(order), player) << "kind " << I;
        }(),
        ...);
}

TEST(OrderAttribution, EveryKindSpeaksForItsPlayerField) {
    expect_every_kind_speaks_for_its_player(std::make_index_sequence<sim::kCommandKinds>{});
    EXPECT_EQ(command_player(sim::GameSpeedOrder{255, 1, 0}), 255);
}

sim::World world_with_islands() {
    sim::World world(64, 64);
    sim::WorldIsland island;
    island.map = sim::IslandMap(6, 8);
    world.islands.push_back(island);
    // An island without width has no tile to demolish, yet index 1 is valid; index 2 is the first
    // one past the list.
    sim::WorldIsland empty;
    empty.map = sim::IslandMap(0, 5);
    world.islands.push_back(empty);
    return world;
}

sim::DemolishOrder demolish(std::uint16_t island, sim::TilePos from, sim::TilePos to) {
    return sim::DemolishOrder{0, island, from, to};
}

TEST(OrderAttribution, Work) {
    const sim::World world = world_with_islands();
    sim::BuildOrder build;
    build.items.resize(3);
    sim::SoldierOrder soldiers;
    soldiers.units.resize(10);
    sim::CastleOrder release;
    release.action = 3;
    sim::CastleOrder other;
    other.action = 0;
    // Three items give 1 + 3 * 16 = 49 and ten units 1 + 10 * 4 = 41. A demolition counts the
    // tiles of its rectangle that lie on the island, corners included and in either order:
    // (5,7)-(2,3) is 4 * 5 = 20, and (4,6)-(100,100) on the 6 by 8 map leaves 2 * 2 = 4. With no
    // tile left the work is still 1.
    const struct {
        const char* name;
        sim::Command order;
        std::uint64_t work;
    } cases[] = {
        {"build of 3 items", build, 49},
        {"build of none", sim::BuildOrder{}, 1},
        {"10 units", soldiers, 41},
        {"castle releasing all", release, 37},
        {"castle action 0", other, 1},
        {"demolish (5,7)-(2,3)", demolish(0, {5, 7}, {2, 3}), 20},
        {"demolish at negative x", demolish(0, {-9, 1}, {-1, 4}), 1},
        {"demolish over the edge", demolish(0, {4, 6}, {100, 100}), 4},
        {"demolish from negative to inside", demolish(0, {-3, -3}, {0, 0}), 1},
        {"demolish past the last island", demolish(2, {0, 0}, {3, 3}), 1},
        {"demolish on a 0-wide island", demolish(1, {0, 0}, {3, 3}), 1},
        {"a trade setting", sim::TradeSetting{}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(command_work(world, c.order), c.work);
    }
}

std::uint64_t digest_word(const std::array<std::uint8_t, 16>& bytes) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(bytes.data(), bytes.size(), digest.data());
    std::uint64_t value = 0;
    // The first digest byte becomes the lowest byte of the word, whatever the byte order of the
    // machine.
    for (int i = 0; i < 8; ++i) value |= std::uint64_t{digest[i]} << (8 * i);
    return value;
}

TEST(IdentityChecks, TokenVerifierIsSha256OfSaltThenToken) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 0}, {1, 2}, {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull}, {~0ull, 7}};
    for (const auto& [token, salt] : cases) {
        std::array<std::uint8_t, 16> bytes{};
        for (int i = 0; i < 8; ++i) {
            bytes[i] = static_cast<std::uint8_t>(salt >> (8 * i));
            bytes[8 + i] = static_cast<std::uint8_t>(token >> (8 * i));
        }
        EXPECT_EQ(token_verifier(token, salt), digest_word(bytes));
    }
    EXPECT_NE(token_verifier(1, 2), token_verifier(2, 1));
}

TEST(IdentityChecks, PlayerVerifierIsZeroOnlyForZero) {
    EXPECT_EQ(player_verifier(0), 0u);
    for (std::uint64_t id : {1ull, 2ull, 0xFFFFFFFFFFFFFFFFull, 0x123456789ull})
        EXPECT_NE(player_verifier(id), 0u);
    EXPECT_NE(player_verifier(1), player_verifier(2));
}

// Saved worlds carry these marks: the text mixed in never changes.
TEST(IdentityChecks, PlayerVerifierKeepsItsText) {
    const std::uint64_t id = 0x0102030405060708ull;
    std::array<std::uint8_t, 23> bytes{};
    // The array also holds a terminating zero; only the 15 letters are hashed, then the 8 id
    // bytes, lowest first: 15 + 8 = 23.
    const char text[] = "tavrolan-player";
    for (int i = 0; i < 15; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
    for (int i = 0; i < 8; ++i) bytes[15 + i] = static_cast<std::uint8_t>(id >> (8 * i));
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(bytes.data(), bytes.size(), digest.data());
    std::uint64_t expected = 0;
    for (int i = 0; i < 8; ++i) expected |= std::uint64_t{digest[i]} << (8 * i);
    EXPECT_EQ(player_verifier(id), expected);
}

}  // namespace
}  // namespace tavro::net
