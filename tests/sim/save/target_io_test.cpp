/*
 * Checks the byte layout of a ship order's target, in both directions and in both places that
 * carry it. One overloaded io_target serves writing and reading: target_bytes runs it on a Writer,
 * and read_target_back runs it on a Reader to fill a fresh Target and report whether the read
 * held. The tests pair the two for round trips, compare the bytes with those inside an encoded
 * order, then damage them to see what a failed read leaves behind.
 */
#include "sim/save/target_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/orders/command_codec.h"
#include "tests/sim/save/save_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes target_bytes(const Target& target) {
    return fixture::payload_of([&](Writer& w) { io_target(w, target); });
}

Target read_target_back(const Bytes& bytes, bool& whole) {
    Target target;
    const auto read = fixture::read_payload(bytes, [&](Reader& in) {
        io_target(in, target);
        // The target is filled through the capture, so the value returned here is only a filler.
        return 0;
    });
    whole = read.whole;
    return target;
}

// The orders carry a ship order's target behind its tag, player and ship id:
// the same twenty bytes as the savegame, for a target of every kind.
TEST(SavedTarget, TheOrdersAndTheSavegameWriteTheSameTwentyBytes) {
    const Target targets[] = {
        {},
        {Target::kPoint, 0, 0, 95, 47, 0, 0},
        {Target::kCity, 300, 7, 0, 0, 0, 0x01020304},
        {Target::kShip, 0, 0, 0, 0, 0xFFFFFFFF, 0},
        {Target::kBuilding, 65535, 0, 255, 256, 0, 9},
        {Target::kSoldier, 0, 0, 0, 0, 42, 0},
        {Target::kHalfPoint, 0, 0, 8191, 1, 0, 0},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(int(target.kind));
        const Bytes bytes = target_bytes(target);
        ASSERT_EQ(bytes.size(), kTargetBytes);
        ShipOrder order;
        order.ship = 5;
        order.target = target;
        const Bytes sent = encode_command(order);
        // The slice below needs 26 bytes to stay inside the order; more may follow the target.
        ASSERT_GE(sent.size(), 6 + kTargetBytes);
        EXPECT_EQ(Bytes(sent.begin() + 6, sent.begin() + 6 + kTargetBytes), bytes);
        bool whole = false;
        const Target back = read_target_back(bytes, whole);
        EXPECT_TRUE(whole);
        EXPECT_EQ(back, target);
        // Equality passes over extra, so a lost reference would not show in the line above.
        EXPECT_EQ(back.extra, target.extra);
    }
}

TEST(SavedTarget, NothingIsTwentyZeroBytesUnlessItCarriesAReference) {
    EXPECT_EQ(target_bytes(Target{}), Bytes(20, 0));
    Target referred;
    referred.extra = 0x0A0B0C0D;
    const Bytes bytes = target_bytes(referred);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), Bytes(16, 0));
    // The reference fills the last four bytes, low byte first.
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.end()), (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));
    // The reference takes no part in equality but survives the trip.
    bool whole = false;
    const Target back = read_target_back(bytes, whole);
    EXPECT_TRUE(whole);
    EXPECT_EQ(back, Target{});
    EXPECT_EQ(back.extra, 0x0A0B0C0Du);
}

TEST(SavedTarget, AKindOfSevenOrAShortPayloadFails) {
    Bytes seven = target_bytes(Target{Target::kPoint, 0, 0, 3, 4, 0, 0});
    seven[0] = 7;
    // Starts true, so that the false below can only come from the read.
    bool whole = true;
    const Target kind = read_target_back(seven, whole);
    EXPECT_FALSE(whole);
    EXPECT_EQ(kind.kind, 7);
    EXPECT_EQ(kind.y, 4u);  // read on all the same

    // Eight bytes: the kind, island, city and x; the rest 0.
    const Bytes whole_target = target_bytes(Target{Target::kBuilding, 2, 1, 33, 44, 55, 66});
    // A field the bytes no longer reach reads as 0, not as the 44, 55 or 66 written.
    const Target cut = read_target_back(Bytes(whole_target.begin(), whole_target.begin() + 8), whole);
    EXPECT_FALSE(whole);
    EXPECT_EQ(cut.kind, Target::kBuilding);
    EXPECT_EQ(cut.island, 2);
    EXPECT_EQ(cut.city, 1);
    EXPECT_EQ(cut.x, 33u);
    EXPECT_EQ(cut.y, 0u);
    EXPECT_EQ(cut.id, 0u);
    EXPECT_EQ(cut.extra, 0u);
}

}  // namespace
}  // namespace tavro::sim::save
