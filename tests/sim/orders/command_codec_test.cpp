/*
 * Checks that orders turned into bytes come back equal, with the expected size and layout, and
 * that malformed bytes read as nothing. sample() builds one fixed order per kind at either end of
 * its list and name lengths, and OrderStream adds seeded ones. expected_size() states the layout a
 * second time, apart from the codec, so a change to an order's fields has to be made there and in
 * sample() too. The refusal tests damage valid bytes at known offsets, which depend on that same
 * layout.
 */
#include "sim/orders/command_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "tests/sim/order_stream.h"

namespace tavro::sim {
namespace {

using halvkit::core::ByteReader;
using halvkit::core::ByteWriter;
using Bytes = std::vector<std::uint8_t>;

// Only the kind varies. The wider values are not the same when their bytes are reversed, so a
// wrong byte order or two swapped fields show up in the bytes. 258, for instance, must be written
// as 02 01 00 00.
Target sample_target(std::uint8_t kind) {
    return Target{kind, 0x1234, 7, 0x01020304, 0xA0B0C0D0, 258, 0xDEADBEEF};
}

// Makes items that differ from one another, so that a reader that slips by an entry is noticed.
// Item 300 has building 20300, x -300, rotation 44 and animation 211. The y of 70000 does not fit
// into 16 bits.
std::vector<BuildItem> sample_items(std::size_t n) {
    std::vector<BuildItem> items(n);
    for (std::size_t i = 0; i < n; ++i) {
        items[i] = BuildItem{20000u + static_cast<std::uint32_t>(i), -static_cast<std::int32_t>(i), 70000,
                             static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i % 256)};
    }
    return items;
}

// One order of every kind with every field away from its default: `full`
// gives the lists the most entries the form allows, sets every optional
// value and gives names their longest length; otherwise lists are empty,
// optionals absent and names short.
Command sample(std::size_t kind, bool full) {
    // The full form sits exactly on the limits, so it must still read back; the refusal tests go
    // one past them.
    const std::size_t n = full ? kMaxOrderList : 0;
    const std::string name = full ? std::string(kMaxOrderString, 'x') : "Hafen";
    switch (kind) {
        case 0: {
            // from_editor has to stay false here, because command_size gives no size for an order
            // that carries it.
            BuildOrder o{3, 0xBEEF, sample_items(n), std::nullopt, false, false, true, true};
            if (full) o.ship = 0x11223344;
            return o;
        }
        case 1:
            // The second tile holds the largest and the smallest 32-bit values. The smallest is
            // written as a subtraction because its magnitude does not fit into a signed 32-bit
            // number.
            return DemolishOrder{3, 9, TilePos{-1, 2}, TilePos{0x7FFFFFFF, -0x7FFFFFFF - 1}};
        case 2:
            return ShipOrder{4, 0xFFFFFFFF, sample_target(6), true, true, true};
        case 3: {
            CargoTransfer o{5, 77, 13, true, 0xCAFE, 255, std::nullopt, 3};
            if (full) o.city_island = 0xFFFF;
            return o;
        }
        case 4:
            return RouteEdit{6, 88, 6, 7, 7, sample_target(2), 45, true, 1600, true};
        case 5: {
            TradeSetting o{7, 2, 3, 14, 2, std::nullopt, std::nullopt};
            if (full) {
                o.price = 0xABCD;
                o.amount = 0x87654321;
            }
            return o;
        }
        case 6:
            return ShipyardOrder{8, 1, 65535, 2, 3, 3, true, 99, 0x123456};
        case 7:
            return ExploreOrder{0, 258};
        case 8:
            return DiplomacyOrder{9, 10, 8, 3, true, 10000, 12, 11};
        case 9: {
            // The units and the offsets each have a count of their own in the bytes, and the full
            // form takes both to the limit at once.
            SoldierOrder o;
            o.player = 1;
            o.units.assign(n, 0x01020304);
            o.target = sample_target(5);
            o.attack = true;
            o.attack_move = true;
            o.formation = 63;
            o.offsets.assign(n, UnitOffset{-32768, 32767});
            o.queued = true;
            return o;
        }
        case 10:
            return SoldierCommand{2, 0x0F0F0F0F, 4, 1, sample_target(4), true, true};
        case 11:
            return CastleOrder{3, 4, 5, 6, 3, 0x4321, 9, sample_target(1)};
        case 12:
            return UnloadOrder{4, 5, 255};
        case 13:
            return ProductionSwitch{5, 6, 7, 8, true, true};
        case 14:
            return CityOrder{6, 7, 8, 2, 1, 192, true, name};
        case 15:
            return ShipCommand{7, 8, 11, 2, 384, name, false, 1000, 2000, 255};
        case 16:
            return GameSpeedOrder{2, 0, 4};
        case 17:
            return PlayerRename{8, name};
        case 18:
            // The smallest 64-bit id, which would not come back if the id were cut to 32 bits on
            // the way.
            return PlayerControl{9, true, -0x7FFFFFFFFFFFFFFF - 1};
        case 19:
            return GateOrder{10, true};
        case 20:
            return CartRequest{11, 12, 13, 14, 15, 16, 17, true};
        case 21:
            return BlueprintOrder{12, 3, 13, sample_items(n), TilePos{1, 2}, TilePos{-3, -4}, 14, true};
        case 22:
            return MoveOrder{13, 14, TilePos{15, 16}, 0xFFFFFFFF, 18, 0xFF, true};
        default: {
            CheatOrder o{14, 4, 947, 15, std::nullopt, 16, 17};
            if (full) o.ship = 18;
            return o;
        }
    }
}

// The size of an order's binary form, by the layout of each kind.
std::size_t expected_size(const Command& order) {
    // Each number includes the tag byte and the player byte. A list or name adds a count of 4
    // bytes, and an optional value adds a flag byte that is there even when the value is absent. A
    // new kind needs its own branch, since without one the lambda would end without returning a
    // size.
    return std::visit(
        [](const auto& o) -> std::size_t {
            using T = std::decay_t<decltype(o)>;
            // The 12 are tag, player, island (2), item count (4), ship flag and three bools. An
            // item takes 14: three 4-byte values and two single bytes. The full sample has 4096
            // items and a ship, so 12 + 57344 + 4 = 57360.
            if constexpr (std::is_same_v<T, BuildOrder>) return 12 + 14 * o.items.size() + (o.ship ? 4 : 0);
            if constexpr (std::is_same_v<T, DemolishOrder>) return 20;
            // Tag, player and a 4-byte ship id come first, then 20 bytes of target and three
            // bools: 6 + 20 + 3 = 29.
            if constexpr (std::is_same_v<T, ShipOrder>) return 29;
            if constexpr (std::is_same_v<T, CargoTransfer>) return o.city_island ? 17 : 15;
            if constexpr (std::is_same_v<T, RouteEdit>) return 36;
            // The 9 already hold the two flag bytes, so a present price adds 2 and a present
            // amount 4, up to 15.
            if constexpr (std::is_same_v<T, TradeSetting>) return 9 + (o.price ? 2 : 0) + (o.amount ? 4 : 0);
            if constexpr (std::is_same_v<T, ShipyardOrder>) return 19;
            if constexpr (std::is_same_v<T, ExploreOrder>) return 6;
            if constexpr (std::is_same_v<T, DiplomacyOrder>) return 15;
            // With both lists empty, 34 bytes remain: 2 for tag and player, 4 for each of the two
            // counts, 20 for the target and 4 single bytes.
            if constexpr (std::is_same_v<T, SoldierOrder>)
                return 34 + 4 * o.units.size() + 4 * o.offsets.size();
            if constexpr (std::is_same_v<T, SoldierCommand>) return 30;
            if constexpr (std::is_same_v<T, CastleOrder>) return 32;
            if constexpr (std::is_same_v<T, UnloadOrder>) return 7;
            if constexpr (std::is_same_v<T, ProductionSwitch>) return 10;
            if constexpr (std::is_same_v<T, CityOrder>) return 13 + o.name.size();
            if constexpr (std::is_same_v<T, ShipCommand>) return 20 + o.name.size();
            if constexpr (std::is_same_v<T, GameSpeedOrder>) return 7;
            if constexpr (std::is_same_v<T, PlayerRename>) return 6 + o.name.size();
            if constexpr (std::is_same_v<T, PlayerControl>) return 11;
            if constexpr (std::is_same_v<T, GateOrder>) return 3;
            if constexpr (std::is_same_v<T, CartRequest>) return 14;
            if constexpr (std::is_same_v<T, BlueprintOrder>) return 27 + 14 * o.items.size();
            if constexpr (std::is_same_v<T, MoveOrder>) return 22;
            if constexpr (std::is_same_v<T, CheatOrder>) return o.ship ? 21 : 17;
        },
        order);
}

// Takes the bytes by value, so the caller's copy stays whole. at() throws for an offset past the
// end, so a wrong offset fails the test instead of writing outside.
Bytes with(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

TEST(OrderCodec, EveryKindRoundTripsAtItsSize) {
    for (const bool full : {false, true}) {
        for (std::size_t kind = 0; kind < kCommandKinds; ++kind) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (full ? ", full" : ", empty"));
            const Command order = sample(kind, full);
            const Bytes bytes = encode_command(order);
            EXPECT_EQ(bytes.size(), expected_size(order));
            // The first byte is the tag, and it must equal the kind's number, which the damaged
            // cases below rely on.
            EXPECT_EQ(bytes[0], kind);
            const std::optional<Command> back = decode_command(bytes);
            ASSERT_TRUE(back.has_value());
            EXPECT_TRUE(*back == order);
            // The target's reference number is not compared; the bytes are.
            EXPECT_EQ(encode_command(*back), bytes);
            EXPECT_EQ(command_size(order), bytes.size());
        }
    }
}

// The index walks through the kinds in turn, so each gets at least 208 of the 5000 orders. The
// seed is fixed, so a failure comes back at the same index, and the asserts stop at the first one.
TEST(OrderCodec, SeededOrdersOfEveryKindRoundTrip) {
    World world(64, 64);
    fixture::OrderStream stream(7);
    for (int i = 0; i < 5000; ++i) {
        const Command order = stream.of_kind(static_cast<std::size_t>(i) % kCommandKinds, world);
        const Bytes bytes = encode_command(order);
        const std::optional<Command> back = decode_command(bytes);
        ASSERT_TRUE(back.has_value()) << i;
        ASSERT_TRUE(*back == order) << i;
        ASSERT_EQ(encode_command(*back), bytes) << i;
    }
}

TEST(OrderCodec, WritesTheExamplesByteForByte) {
    // Fixed bytes catch a change made to writer and reader alike, which a round trip would let
    // through. The tag 0x10 is kind 16, followed by player 2, kind 0 and the speed 4 in four
    // bytes.
    EXPECT_EQ(encode_command(GameSpeedOrder{2, 0, 4}), (Bytes{0x10, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00}));
    EXPECT_EQ(encode_command(ExploreOrder{0, 258}), (Bytes{0x07, 0x00, 0x02, 0x01, 0x00, 0x00}));
    // A target's twenty bytes, little-endian, in field order.
    const Bytes target = {0x05, 0x34, 0x12, 0x07, 0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0,
                          0xB0, 0xA0, 0x02, 0x01, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE};
    // Bytes 6 to 25 are the target, after the tag, the player and the 4-byte ship id.
    const Bytes ship = encode_command(ShipOrder{1, 2, sample_target(5), true, false, true});
    EXPECT_EQ(Bytes(ship.begin() + 6, ship.begin() + 26), target);
}

TEST(OrderCodec, AMapEditorsPlacementIsNeverSent) {
    BuildOrder order = std::get<BuildOrder>(sample(0, false));
    const Bytes plain = encode_command(order);
    order.from_editor = true;
    // The flag leaves no trace in the bytes, so a receiver sees an ordinary build. command_size
    // gives nothing for it because the order that arrives would differ from the one sent.
    EXPECT_EQ(encode_command(order), plain);
    EXPECT_FALSE(command_size(order).has_value());
    const std::optional<Command> back = decode_command(plain);
    ASSERT_TRUE(back.has_value());
    EXPECT_FALSE(std::get<BuildOrder>(*back).from_editor);
}

// Bytes that writing never produces read as nothing.
TEST(OrderCodec, RefusesWhatTheWriterCannotProduce) {
    // Uses the short samples: their lists are empty and their optionals absent, so the fields that
    // follow keep fixed offsets.
    const auto encoded = [](std::size_t kind) { return encode_command(sample(kind, false)); };
    struct Case {
        std::string name;
        Bytes bytes;
    };
    // Byte 26 of a ship order is its first bool, after 6 bytes of head and 20 of target. Byte 8 of
    // a build order is the ship flag, after tag, player, island and a 4-byte item count.
    std::vector<Case> cases = {
        {"nothing", {}},
        {"tag 24", {24, 0, 0, 0}},
        {"tag 255", {255}},
        {"a bool of 2", with(encoded(2), 26, 2)},
        {"an optional flag of 2", with(encoded(0), 8, 2)},
    };
    // Each limited byte one past its limit, by kind and offset.
    struct Limit {
        std::size_t kind;
        std::size_t offset;
        std::uint8_t most;
    };
    // In {4, 6, 6}, byte 6 of a route edit is its op, after tag, player and a 4-byte ship id, and
    // 6 is the highest op that reads.
    const Limit limits[] = {{4, 6, 6},  {5, 6, 2},  {6, 8, 3},   {8, 3, 8},  {8, 4, 3},  {10, 6, 4},
                            {11, 8, 3}, {14, 5, 2}, {15, 6, 11}, {16, 2, 2}, {21, 2, 3}, {23, 2, 4}};
    for (const Limit& limit : limits) {
        // Reading at the limit has to succeed first. It shows that the refusal one higher comes
        // from this limit and not from something else in the bytes.
        const Bytes at_limit = with(encoded(limit.kind), limit.offset, limit.most);
        EXPECT_TRUE(decode_command(at_limit).has_value()) << limit.kind << " at " << limit.offset;
        cases.push_back({"kind " + std::to_string(limit.kind) + " byte " + std::to_string(limit.offset),
                         with(encoded(limit.kind), limit.offset, static_cast<std::uint8_t>(limit.most + 1))});
    }
    // A target of kind 7 in every order that holds one.
    struct Held {
        std::size_t kind;
        std::size_t offset;
        std::uint8_t target_kind;
    };
    for (const Held& held : {Held{2, 6, 6}, Held{4, 9, 2}, Held{9, 6, 5}, Held{10, 8, 4}, Held{11, 12, 1}}) {
        const Bytes whole = encoded(held.kind);
        // These two checks prove that the offset really points at a target: its kind, then 0x34,
        // the low byte of the island 0x1234. If the layout moved, the damaged byte could belong to
        // another field and the case would prove nothing.
        ASSERT_EQ(whole.at(held.offset), held.target_kind) << held.kind;
        ASSERT_EQ(whole.at(held.offset + 1), 0x34) << held.kind;
        cases.push_back({"target kind 7 in kind " + std::to_string(held.kind), with(whole, held.offset, 7)});
    }
    // 4097 items, written but unreadable.
    BuildOrder many;
    // The writer does not enforce the list limit, so one entry too many can be encoded here; the
    // reader has to refuse the count.
    many.items.resize(kMaxOrderList + 1);
    cases.push_back({"4097 items", encode_command(many)});
    SoldierOrder units;
    units.units.resize(kMaxOrderList + 1);
    cases.push_back({"4097 units", encode_command(units)});
    // A count of 10 with 9 bytes left after it.
    cases.push_back({"count above the bytes left", Bytes{9, 1, 10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
    // Kind 17 for player 1 with a name length of 3, but only two letters follow.
    cases.push_back({"string count above the bytes left", Bytes{17, 1, 3, 0, 0, 0, 'a', 'b'}});
    cases.push_back({"string of 256", encode_command(PlayerRename{0, std::string(256, 'n')})});
    // Every cut of every valid order: the samples, and seeded orders with
    // short lists. The longest lists are cut at their ends and every 97th
    // byte between.
    std::vector<Command> valid;
    for (const bool full : {false, true}) {
        for (std::size_t kind = 0; kind < kCommandKinds; ++kind) valid.push_back(sample(kind, full));
    }
    World world(8, 8);
    fixture::OrderStream stream(11);
    for (std::size_t i = 0; i < 3 * kCommandKinds; ++i)
        valid.push_back(stream.of_kind(i % kCommandKinds, world));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decode_command(c.bytes).has_value());
        // decode_command also refuses bytes left over after an order, which could hide a bad read.
        // Asking read_command as well shows that the order itself is refused.
        ByteReader in(c.bytes);
        EXPECT_FALSE(read_command(in).has_value());
    }
    for (const Command& order : valid) {
        const Bytes whole = encode_command(order);
        for (std::size_t length = 0; length < whole.size(); ++length) {
            // Orders of up to 129 bytes are cut at each length. For the full build of 57360 bytes
            // this leaves lengths 0 to 64, the last 64, and 590 multiples of 97 between them, 719
            // cuts in all.
            if (length > 64 && length + 64 < whole.size() && length % 97 != 0) continue;
            // A copy of exactly that length, so that a read past its end is caught.
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            ByteReader in(cut);
            ASSERT_FALSE(read_command(in).has_value())
                << "kind " << order.index() << " of " << whole.size() << " bytes cut to " << length;
        }
    }
}

TEST(OrderCodec, ReadingLeavesWhatFollowsTheOrder) {
    Bytes bytes = encode_command(GameSpeedOrder{2, 1, 0});
    const std::size_t size = bytes.size();
    bytes.push_back(0x07);
    // decode_command wants the bytes to hold exactly one order, so a single extra byte makes it
    // fail, while read_command stops at the order's end and leaves that byte for the next read.
    EXPECT_FALSE(decode_command(bytes).has_value());
    ByteReader in(bytes);
    const std::optional<Command> order = read_command(in);
    ASSERT_TRUE(order.has_value());
    EXPECT_TRUE(*order == Command(GameSpeedOrder{2, 1, 0}));
    EXPECT_EQ(in.position(), size);
    EXPECT_EQ(in.remaining(), 1u);
}

TEST(OrderCodec, OrdersFollowEachOtherInOneMessage) {
    ByteWriter out;
    std::vector<Command> orders;
    for (std::size_t kind = 0; kind < kCommandKinds; ++kind) {
        // Full and short forms alternate. Nothing separates the orders, so a read that takes one
        // byte too many or too few breaks those after it.
        orders.push_back(sample(kind, kind % 2 == 0));
        write_command(out, orders.back());
    }
    ByteReader in(out.bytes);
    for (const Command& order : orders) {
        const std::optional<Command> read = read_command(in);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(*read == order);
    }
    EXPECT_EQ(in.remaining(), 0u);
}

// A list read at once gives what reading its orders one by one gives: every
// kind, lists empty and full, and orders of fixed length between them.
TEST(OrderCodec, AListReadsAsItsOrdersOneByOne) {
    ByteWriter out;
    std::vector<Command> orders;
    for (const bool full : {false, true}) {
        for (std::size_t kind = 0; kind < kCommandKinds; ++kind) {
            orders.push_back(sample(kind, full));
            // 7 shares no factor with the 24 kinds, so this step visits every kind once per round,
            // in the opposite form. Kind 1 is followed by kind 10, and no kind is followed by
            // itself within a pair.
            orders.push_back(sample((kind * 7 + 3) % kCommandKinds, !full));
        }
    }
    for (const Command& order : orders) write_command(out, order);
    ByteReader in(out.bytes);
    std::vector<Command> read;
    ASSERT_TRUE(append_commands(in, read, static_cast<std::uint32_t>(orders.size())));
    EXPECT_EQ(in.remaining(), 0u);
    ASSERT_EQ(read.size(), orders.size());
    ByteReader one_by_one(out.bytes);
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const std::optional<Command> order = read_command(one_by_one);
        ASSERT_TRUE(order.has_value()) << i;
        // Compared with both the single reads and the originals, so a mistake shared by the two
        // ways of reading still shows.
        EXPECT_TRUE(read[i] == *order) << i;
        EXPECT_TRUE(read[i] == orders[i]) << i;
    }
}

// The first order that does not read ends the list: those before it stay,
// and a count beyond the orders there fails as well.
TEST(OrderCodec, AListStopsAtItsFirstBrokenOrder) {
    // The first order has a fixed length of 10 bytes. The second holds a target at byte 6 and its
    // first bool at byte 26, the two places damaged below.
    const Bytes first = encode_command(sample(13, false));
    const Bytes second = encode_command(sample(2, false));
    struct Case {
        std::string name;
        Bytes broken;
    };
    const Case cases[] = {
        {"a bool of 2", with(second, 26, 2)},
        {"a target of kind 7", with(second, 6, 7)},
        {"cut inside", Bytes(second.begin(), second.begin() + 10)},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = first;
        bytes.insert(bytes.end(), c.broken.begin(), c.broken.end());
        ByteReader in(bytes);
        std::vector<Command> read;
        // Two orders are asked for. In the last case nothing follows the first, so the count alone
        // makes the read fail.
        EXPECT_FALSE(append_commands(in, read, 2));
        // A failed read does not empty the list, so a caller has to go by the returned value and
        // not by what the list holds.
        ASSERT_EQ(read.size(), 1u);
        EXPECT_TRUE(read[0] == sample(13, false));
    }
}

TEST(OrderCodec, SizesOnlyWhatSurvivesTheTrip) {
    BuildOrder build;
    build.items.resize(kMaxOrderList);
    // The size exists right at the limit and is gone one item later, although encode_command would
    // still write that order.
    EXPECT_EQ(command_size(build), 12u + 14u * kMaxOrderList);
    build.items.resize(kMaxOrderList + 1);
    EXPECT_FALSE(command_size(build).has_value());

    // 6 bytes come before the letters: tag, player and a 4-byte length.
    EXPECT_EQ(command_size(PlayerRename{1, std::string(255, 'a')}), 6u + 255u);
    EXPECT_FALSE(command_size(PlayerRename{1, std::string(256, 'a')}).has_value());
    EXPECT_FALSE(command_size(CityOrder{0, 0, 0, 1, 0, 128, false, std::string(256, 'a')}).has_value());
    EXPECT_FALSE(
        command_size(ShipCommand{0, 0, 3, 255, 128, std::string(300, 'a'), true, 0, 0, 1}).has_value());
    // Out-of-range kinds are written as they are but do not read back.
    EXPECT_FALSE(command_size(GameSpeedOrder{0, 3, 1}).has_value());
    // Only the target's kind is set, so 7 is the one value here that does not read back.
    EXPECT_FALSE(command_size(ShipOrder{0, 1, Target{7}, false, false, false}).has_value());
}

TEST(OrderCodec, ScheduledOrdersCarryTheirTick) {
    const ScheduledCommand scheduled{0x0102030405060708, ExploreOrder{0, 258}};
    ByteWriter out;
    write_scheduled(out, scheduled);
    // The tick comes first, as 8 bytes with the lowest one leading, and the order follows in its
    // usual form without a length between them.
    EXPECT_EQ(out.bytes, (Bytes{8, 7, 6, 5, 4, 3, 2, 1, 0x07, 0x00, 0x02, 0x01, 0x00, 0x00}));
    ByteReader in(out.bytes);
    // An empty result is unequal to any order, so this also fails when nothing could be read.
    EXPECT_EQ(read_scheduled(in), scheduled);
    // The cuts fall inside the tick as well as inside the order, and length 8 leaves a whole tick
    // with no order after it.
    for (std::size_t length = 0; length < out.bytes.size(); ++length) {
        ByteReader cut(std::span<const std::uint8_t>(out.bytes).first(length));
        EXPECT_FALSE(read_scheduled(cut).has_value()) << length;
    }
}

}  // namespace
}  // namespace tavro::sim
