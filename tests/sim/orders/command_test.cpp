/*
 * Pins down the order records as data: where each kind stands in the Command variant, what a
 * default record holds, and the bytes it encodes to. A compile-time check fixes the variant's
 * order, every_default makes one order of each kind, and bytes turns a readable row into the
 * vector that encode_command's output must equal. A reordered kind breaks the build, and a changed
 * default in the encoded fields breaks a row. The sender test walks the same list of defaults.
 */
#include "sim/orders/command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/orders/command_codec.h"

namespace tavro::sim {
namespace {

// The alternatives stand at the index that is their tag on the wire.
template <std::size_t I, typename T>
constexpr bool at = std::is_same_v<std::variant_alternative_t<I, Command>, T>;
static_assert(at<0, BuildOrder> && at<1, DemolishOrder> && at<2, ShipOrder> && at<3, CargoTransfer> &&
              at<4, RouteEdit> && at<5, TradeSetting> && at<6, ShipyardOrder> && at<7, ExploreOrder> &&
              at<8, DiplomacyOrder> && at<9, SoldierOrder> && at<10, SoldierCommand> && at<11, CastleOrder> &&
              at<12, UnloadOrder> && at<13, ProductionSwitch> && at<14, CityOrder> && at<15, ShipCommand> &&
              at<16, GameSpeedOrder> && at<17, PlayerRename> && at<18, PlayerControl> && at<19, GateOrder> &&
              at<20, CartRequest> && at<21, BlueprintOrder> && at<22, MoveOrder> && at<23, CheatOrder>);

// Bytes written as "0e 80 z4": hexadecimal bytes, and zN for N zero bytes.
std::vector<std::uint8_t> bytes(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        // A word runs to the next space or to the end of the text, so the last word needs no space
        // after it.
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (word[0] == 'z') {
            // The count after z is decimal while plain words are hexadecimal: z10 adds ten zero
            // bytes, 10 adds one byte of value 16.
            out.insert(out.end(), std::stoul(word.substr(1)), 0);
        } else {
            out.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
        }
        at = end;
    }
    return out;
}

// Expands the index pack so that element i is built as alternative i with its default values.
// Naming the index rather than the type makes the position in the list and the tag agree.
template <std::size_t... I>
std::vector<Command> every_default(std::index_sequence<I...>) {
    return {Command{std::in_place_index<I>}...};
}

// A default record of every kind, in the binary form: every field is 0,
// false, empty or absent but a build order's `face_road` (true), a soldier
// order's player and formation (255), a city order's tax (128), a ship
// command's slot (255), price factor (128), white flag (true) and count (1),
// and a blueprint order's city (255).
TEST(Orders, DefaultRecordsHoldTheirDefaults) {
    // clang-format off
    const char* expected[kCommandKinds] = {
        "00 00 z2 z4 00 01 00 00",
        "01 z19",
        "02 z28",
        "03 z14",
        "04 z35",
        "05 z8",
        "06 z18",
        "07 z5",
        "08 z14",
        "09 ff z4 z20 00 00 ff z4 00",
        "0a z29",
        "0b z31",
        "0c z6",
        "0d z9",
        "0e 00 z2 00 00 00 80 00 z4",
        "0f 00 z4 00 ff 80 00 z4 01 z2 z2 01",
        "10 z6",
        "11 z5",
        "12 z10",
        "13 00 00",
        "14 z13",
        "15 00 00 z2 z4 z8 z8 ff 00",
        "16 z21",
        "17 z16",
    };
    // clang-format on
    const std::vector<Command> orders = every_default(std::make_index_sequence<kCommandKinds>{});
    for (std::size_t kind = 0; kind < kCommandKinds; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(orders[kind].index(), kind);
        // Whole vectors are compared, so a row must account for the exact length as well as the
        // values.
        EXPECT_EQ(encode_command(orders[kind]), bytes(expected[kind]));
    }
    EXPECT_FALSE(BuildOrder{}.from_editor);
}

TEST(Orders, ResultsPlansAndBillsStartEmpty) {
    const CommandResult result;
    EXPECT_EQ(result.sequence, 0u);
    EXPECT_FALSE(result.late);
    EXPECT_FALSE(result.plan.has_value());
    EXPECT_EQ(result.demolished, 0u);
    EXPECT_EQ(result.refund, BuildBill{});
    EXPECT_EQ(result.move_cost, BuildBill{});
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.amount, 0u);

    const BuildBill bill;
    EXPECT_EQ(bill.tools + bill.wood + bill.bricks + bill.cannons, 0u);
    EXPECT_EQ(bill.money, 0);

    const BuildPlan plan;
    EXPECT_TRUE(plan.items.empty());
    EXPECT_EQ(plan.city, 255);
    EXPECT_EQ(plan.accepted, 0u);
    EXPECT_EQ(plan.cost, BuildBill{});
    EXPECT_EQ(plan.bill, BuildBill{});
    EXPECT_FALSE(plan.take_over);

    const PlannedBuild item;
    EXPECT_EQ(item.refusal, BuildRefusal::ok);
    EXPECT_EQ(item.type, nullptr);
    EXPECT_EQ(item.position, TilePos{});
    EXPECT_EQ(item.rotation, 0);
    EXPECT_EQ(item.animation, 0);
    EXPECT_FALSE(item.upgrade);
    // A refusal inserted ahead of enemy_near would shift its number away from 25 and fail here.
    EXPECT_EQ(static_cast<int>(BuildRefusal::enemy_near), 25);

    const ScheduledCommand scheduled;
    EXPECT_EQ(scheduled.tick, 0u);
    // A default variant holds its first alternative, so an unset entry carries a build order.
    EXPECT_EQ(scheduled.command.index(), 0u);
}

TEST(Orders, TheSenderIsEveryOrdersFirstField) {
    std::vector<Command> orders = every_default(std::make_index_sequence<kCommandKinds>{});
    for (std::size_t kind = 0; kind < kCommandKinds; ++kind) {
        SCOPED_TRACE(kind);
        // The generic lambda compiles only if each alternative has a player member, so a kind
        // without one breaks the build.
        std::visit([](auto& o) { o.player = 42; }, orders[kind]);
        EXPECT_EQ(sender_of(orders[kind]), 42);
        // Byte 0 is the tag, so byte 1 is the first field written.
        EXPECT_EQ(encode_command(orders[kind])[1], 42);
    }
}

}  // namespace
}  // namespace tavro::sim
