/*
 * Tests the three sections with which a game changes the computer's town plan: orders, producers
 * and slots, tagged AIOR, AIPR and SLOT. The first tests work on a single payload: a list is
 * written, its bytes are compared with a layout spelled out by hand, and it is read back or, when
 * damaged, refused. The later ones put whole_town_plan into a World and go through the section
 * stream and the saved game. apply_sections replaces all three lists, or on a damaged section
 * leaves the World as it was.
 */
#include "sim/save/computer_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/save/frame.h"
#include "sim/save/reading_driver.h"
#include "sim/save/savegame.h"
#include "sim/save/section_stream.h"
#include "sim/simulation.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/support/fuzz_seeds.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;
using Orders = std::vector<ComputerOrder>;
using Producers = std::vector<ComputerProducer>;
using Slots = std::vector<ComputerSlot>;
using NeedKind = ComputerNeed::Kind;
using NeedWhen = ComputerNeed::When;

ComputerNeed plan_need(NeedKind kind, std::uint8_t id, std::uint32_t number,
                       NeedWhen condition = NeedWhen::never, NeedWhen gold = NeedWhen::always) {
    return {kind, id, number, condition, gold};
}

Bytes orders_written(const Orders& orders) {
    return fixture::payload_of([&](Writer& w) { write_computer_orders(w, orders); });
}
fixture::ReadBack<Orders> orders_read(const Bytes& payload) {
    return fixture::read_payload(payload, [](Reader& in) { return read_computer_orders(in); });
}
Bytes producers_written(const Producers& producers) {
    return fixture::payload_of([&](Writer& w) { write_computer_producers(w, producers); });
}
fixture::ReadBack<Producers> producers_read(const Bytes& payload) {
    return fixture::read_payload(payload, [](Reader& in) { return read_computer_producers(in); });
}
// Takes the version as given, even one that cannot hold the slots, which the damaged cases rely
// on. The overload below picks the lowest version that fits.
Bytes slots_written(const Slots& slots, std::uint16_t version) {
    return fixture::payload_of([&](Writer& w) { write_computer_slots(w, slots, version); });
}
Bytes slots_written(const Slots& slots) {
    return slots_written(slots, slot_section_version(slots));
}
fixture::ReadBack<Slots> slots_read(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_computer_slots(in, version); });
}

// Spells the bytes out without the Writer, lowest byte first, so that an expected layout does not
// depend on the code it checks: 30001 is 0x7531 and gives 0x31, 0x75, 0, 0.
Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The built-in table with one slot changed, and package slots after it.
Slots plan_slots(std::uint8_t number, void (*change)(ComputerSlot&), const Slots& own = {}) {
    Slots slots = original_computer_slots();
    for (ComputerSlot& slot : slots) {
        if (slot.number == number) change(slot);
    }
    slots.insert(slots.end(), own.begin(), own.end());
    return slots;
}
void unchanged(ComputerSlot&) {}
// The position counts the package slots from 0 and gives the building as well, 30001 for the
// first. Package slots are numbered down from 254, so position 0 is slot 254 and position 1 slot
// 253. The service is a single bit, and where it lies decides how wide the section must store it.
ComputerSlot own_slot(std::size_t position, std::string name, unsigned service_bit) {
    return own_public_slot(position, std::move(name), 30001 + static_cast<std::uint32_t>(position),
                           std::uint64_t{1} << service_bit);
}

// A town plan of every need kind and condition, producer changes of every
// field, and slots changed, removed and added, a 16-bit and a 64-bit
// service among them.
Balance whole_town_plan() {
    Balance b;
    using K = NeedKind;
    using W = NeedWhen;
    // An order without needs is not the same as no order and has to come back, so founded is there
    // with an empty list.
    b.computer_orders = {
        {ComputerList::founded, {}},
        {ComputerList::pioneers,
         {plan_need(K::producer, 31, 3), plan_need(K::market, 0, 1),
          plan_need(K::houses, 0, 8, W::never, W::never), plan_need(K::public_, 10, 0, W::always),
          plan_need(K::public_, 254, 2, W::at_8000, W::at_5000), plan_need(K::kontor, 0, 2),
          plan_need(K::castle, 0, 0, W::never, W::never), plan_need(K::monument, 0, 0, W::never, W::at_4000),
          plan_need(K::shipyard, 0, 0), plan_need(K::processing, 0, 0), plan_need(K::iron_tools, 0, 0),
          plan_need(K::weapons, 0, 0), plan_need(K::luxury, 0, 4, W::at_4000),
          plan_need(K::luxury, 0, 5, W::at_5000, W::at_8000), plan_need(K::colony_luxury, 0, 128),
          plan_need(K::tower, 0, 6, W::never, W::at_8000), plan_need(K::roads_if_mason, 0, 0),
          plan_need(K::colony, 0, 2), plan_need(K::ware, 70, 5)}},
        {ComputerList::first_crops, {plan_need(K::crop, 48, 0), plan_need(K::crop, 2, 0)}},
    };
    // The reader takes producers only in rising slot order. Slot 31 sets fertile and wait to 0,
    // which must come back as set rather than absent. The last of slot 1's counts has four
    // different bytes, so a mixed-up byte order would show.
    b.computer_producers = {
        {.slot = 1,
         .building = 20503,
         .attempts = 4,
         .fertile = 45,
         .after = 3,
         .wait = 2,
         .counts = {20501, 20502, 0x01020304}},
        {.slot = 5, .after = 255},
        {.slot = 31, .fertile = 0, .wait = 0},
    };
    // The section holds the full list, not only what changed, so the plan begins with the whole
    // built-in table.
    b.computer_slots = original_computer_slots();
    for (ComputerSlot& slot : b.computer_slots) {
        if (slot.number == 5) {
            slot.after = 255;
            slot.raw_stock = 3;
        }
        if (slot.number == 10) {
            slot.min_houses = 12;
            slot.roads_on_fail = false;
        }
        if (slot.number == 17) slot = removed_slot(slot.name, slot.number);
        if (slot.number == 32) slot.counts = {18, 70};
        if (slot.number == 28) {  // the sheep without their swap
            slot.instead = 255;
            slot.instead_crop = 0;
            slot.instead_unlocked = 255;
        }
    }
    // Bit 14 fits a 16-bit service; bit 40 of the second slot does not, and so the whole list
    // needs version 3.
    b.computer_slots.push_back(own_slot(0, "pkg_temple", 14));
    b.computer_slots.push_back(own_slot(1, "pkg_baths", 40));
    // The third package slot, so its number is 254 - 2 = 252. Even removed it takes its place in
    // the list.
    b.computer_slots.push_back(removed_slot("pkg_old", 252));
    return b;
}

TEST(ComputerOrdersSection, TheLayoutOfOrdersAndNeeds) {
    const Orders orders = {
        {ComputerList::pioneers, {}},
        {ComputerList::citizens,
         {plan_need(NeedKind::public_, 14, 1000, NeedWhen::at_4000, NeedWhen::never)}},
    };
    // The count of orders comes first, then for each its list, 3 and 11 here, and its count of
    // needs. A need takes 8 bytes: kind 3, id 14, the number 1000 in four bytes, the condition
    // at_4000 as 2 and the gold never as 0.
    const Bytes payload = orders_written(orders);
    EXPECT_EQ(payload, joined({le32(2), {3}, le32(0), {11}, le32(1), {3, 14}, le32(1000), {2, 0}}));
    const auto read = orders_read(payload);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value, orders);

    // An order without needs takes 5 bytes.
    EXPECT_EQ(orders_written({{ComputerList::colony, {}}}), joined({le32(1), {1}, le32(0)}));
    EXPECT_TRUE(orders_read(orders_written({{ComputerList::colony, {}}})).whole);
}

TEST(ComputerOrdersSection, DamagedOrders) {
    const Bytes good = orders_written(whole_town_plan().computer_orders);
    Bytes extra = good;
    extra.push_back(0);
    // Two needs take 16 bytes, so a count of 2 is refused with 15 bytes after it and accepted with
    // 16. A list may have only one order. The plan's kontor need with the number 2 is valid, while
    // 5 is not.
    const struct {
        const char* what;
        Bytes payload;
        bool whole;
    } cases[] = {
        {"every need kind", good, true},
        {"no order", le32(0), true},
        {"two orders of one list", orders_written({{ComputerList::main, {}}, {ComputerList::main, {}}}),
         false},
        {"list 24", orders_written({{static_cast<ComputerList>(24), {}}}), false},
        {"a need that is not valid",
         orders_written({{ComputerList::main, {plan_need(NeedKind::kontor, 0, 5)}}}), false},
        {"a need count beyond the bytes", joined({le32(1), {0}, le32(2), Bytes(15, 0)}), false},
        {"a need count the bytes hold",
         joined({le32(1), {0}, le32(2), {1, 0}, le32(0), {0, 1, 2, 0}, le32(3), {0, 1}}), true},
        {"an order count of 2^32 - 1", le32(0xffffffff), false},
        {"a byte left over", extra, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(orders_read(c.payload).whole, c.whole);
    }
}

TEST(ComputerProducersSection, PresentBitsAndTheirFields) {
    // The byte 8 after the slot is the set of present bits, and its bit 3 stands for after. The
    // fields are there whether or not their bit is set: four bytes of building, then attempts,
    // fertile, after and wait. The number of counts follows, so a producer without counts takes 14
    // bytes.
    const Bytes after_alone = producers_written({{.slot = 5, .after = 3}});
    EXPECT_EQ(after_alone, joined({le32(1), {5, 8}, le32(0), {0, 0, 3, 0}, le32(0)}));
    const auto read = producers_read(after_alone);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value, (Producers{{.slot = 5, .after = 3}}));

    const Producers every = whole_town_plan().computer_producers;
    const Bytes payload = producers_written(every);
    // Bytes 4 to 13 are the first producer up to its wait byte, behind the producer count. All
    // five fields are set, so the present byte is 31.
    EXPECT_EQ(Bytes(payload.begin() + 4, payload.begin() + 14),
              joined({{1, 31}, le32(20503), {4, 45, 3, 2}}));
    const auto back = producers_read(payload);
    ASSERT_TRUE(back.whole);
    EXPECT_EQ(back.value, every);

    // A field under a clear bit is absent, whatever byte stands for it.
    const auto stored = producers_read(joined({le32(1), {5, 0}, le32(7), {9, 46, 4, 3}, le32(0)}));
    ASSERT_TRUE(stored.whole);
    EXPECT_EQ(stored.value, (Producers{{.slot = 5}}));
}

TEST(ComputerProducersSection, DamagedProducers) {
    const auto with_counts = [](std::size_t count) {
        return producers_written({{.slot = 5, .counts = std::vector<std::uint32_t>(count, 20501)}});
    };
    Bytes extra = producers_written({{.slot = 5}});
    extra.push_back(0);
    // The wait byte is checked even when its bit is clear: 3 passes and 4 does not. The present
    // bits end at 31, so 32 is refused. Slot 40 is a tower and cannot be changed here, slots must
    // rise, and a producer has at most 16 counts, which may repeat a building.
    const struct {
        const char* what;
        Bytes payload;
        bool whole;
    } cases[] = {
        {"16 counts", with_counts(16), true},
        {"17 counts", with_counts(17), false},
        {"a wait byte 4 under a clear bit", joined({le32(1), {5, 0}, le32(0), {0, 0, 0, 4}, le32(0)}), false},
        {"a wait byte 3 under a clear bit", joined({le32(1), {5, 0}, le32(0), {0, 0, 0, 3}, le32(0)}), true},
        {"present byte 31", joined({le32(1), {5, 31}, le32(1), {1, 0, 255, 0}, le32(0)}), true},
        {"present byte 32", joined({le32(1), {5, 32}, le32(0), {0, 0, 0, 0}, le32(0)}), false},
        {"a tower changed", producers_written({{.slot = 40}}), false},
        {"slots out of order", producers_written({{.slot = 5}, {.slot = 4}}), false},
        {"a counts count beyond the bytes", joined({le32(1), {5, 0}, le32(0), {0, 0, 0, 0}, le32(1)}), false},
        {"a producer count beyond the bytes", joined({le32(2), {5, 0}, le32(0), {0, 0, 0, 0}, le32(0)}),
         false},
        {"a byte left over", extra, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(producers_read(c.payload).whole, c.whole);
    }
}

TEST(ComputerSlotSection, TheVersionIsTheLowestThatHoldsTheSlots) {
    const Slots& table = original_computer_slots();
    // A slot has 29 bytes. A package slot adds its name with a 4-byte length, 9 bytes for pkg_a,
    // then 4 for the building and the service: 2 bytes in version 2, 8 in version 3. One wide
    // service widens all, so in the last row the service of bit 13 takes 8 bytes too. A removed
    // package slot still needs version 2 and writes the same 44 bytes.
    const struct {
        const char* what;
        Slots slots;
        std::uint16_t version;
        std::size_t own_size;  // the bytes of the package slots
    } cases[] = {
        {"the built-in table", table, 1, 0},
        {"a service of bit 13", plan_slots(1, unchanged, {own_slot(0, "pkg_a", 13)}), 2, 29 + 9 + 4 + 2},
        {"a service of bit 14", plan_slots(1, unchanged, {own_slot(0, "pkg_a", 14)}), 2, 29 + 9 + 4 + 2},
        {"a removed package slot", plan_slots(1, unchanged, {removed_slot("pkg_a", 254)}), 2, 29 + 9 + 4 + 2},
        {"a service of bit 20", plan_slots(1, unchanged, {own_slot(0, "pkg_a", 20)}), 3, 29 + 9 + 4 + 8},
        {"bits 13 and 20", plan_slots(1, unchanged, {own_slot(0, "pkg_a", 13), own_slot(1, "pkg_bb", 20)}), 3,
         2 * (29 + 4 + 4 + 8) + 5 + 6},
    };
    const std::size_t built_in = 4 + 54 * 29;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(valid(c.slots));
        EXPECT_EQ(slot_section_version(c.slots), c.version);
        const Bytes payload = slots_written(c.slots);
        EXPECT_EQ(payload.size(), built_in + c.own_size);
        const auto read = slots_read(payload, c.version);
        ASSERT_TRUE(read.whole);
        EXPECT_EQ(read.value, c.slots);
    }

    // A slot's stored fields, in their order; a package slot's name,
    // building and 16-bit service follow.
    const Bytes first = slots_written(plan_slots(5,
                                                 [](ComputerSlot& s) {
                                                     s.instead = 3;
                                                     s.instead_crop = 45;
                                                     s.single_below_stock = 7;
                                                     s.single_below_users = 8;
                                                     s.raw_stock = 9;
                                                     s.process_max = 3;
                                                     s.subsidy_ware = 14;
                                                     s.subsidy_tons = 2;
                                                     s.subsidy_above = 1;
                                                     s.subsidy_class = 4;
                                                     s.subsidy_people = 0x0102;
                                                 }),
                                      1);
    // The slots lie in the order of their numbers from 0, each 29 bytes, so slot 5 begins at 4 +
    // 145 = 149.
    const std::size_t bakery = 4 + 5 * 29;
    EXPECT_EQ(
        Bytes(first.begin() + 4, first.begin() + 4 + 29),
        joined(
            {{0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}, le32(0), le32(0), {0}}));
    // The slot number comes first; instead and its crop are bytes 2 and 3, the two single_below
    // limits and raw_stock bytes 5 to 7, process_max byte 12, and the subsidy's ware, tons, above,
    // class and people bytes 13 to 18. The people take two bytes, the low one first. The other
    // bytes keep the table's values for this slot.
    EXPECT_EQ(
        Bytes(first.begin() + bakery, first.begin() + bakery + 29),
        joined({{5, 0, 3, 45, 255, 7, 8, 9, 4, 2, 1, 2, 3, 14, 2, 1, 4, 2, 1, 4}, le32(0), le32(0), {0}}));
    const Bytes second = slots_written(plan_slots(1, unchanged, {own_slot(0, "pkg_a", 13)}));
    // The end of the package slot is 4 + 5 + 4 + 2 = 15 bytes. Bit 13 is 0x2000, stored as 0 and
    // 0x20.
    EXPECT_EQ(Bytes(second.end() - 15, second.end()),
              joined({le32(5), {'p', 'k', 'g', '_', 'a'}, le32(30001), {0, 0x20}}));
}

TEST(ComputerSlotSection, TheFixedFieldsComeFromTheBase) {
    // Name, kind and building are not stored: read, a built-in slot has
    // the table's whatever the written list held.
    const Bytes renamed = slots_written(plan_slots(1,
                                                   [](ComputerSlot& s) {
                                                       s.name = "axe";
                                                       s.kind = ComputerSlot::Kind::tower;
                                                       s.building = 9;
                                                       s.attempts = 7;
                                                   }),
                                        1);
    const auto read = slots_read(renamed, 1);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value, original_computer_slots());

    // A removed slot drops what it was stored with.
    const auto removed = slots_read(slots_written(plan_slots(17,
                                                             [](ComputerSlot& s) {
                                                                 s.removed = true;
                                                                 s.raw_stock = 9;
                                                             }),
                                                  1),
                                    1);
    ASSERT_TRUE(removed.whole);
    EXPECT_EQ(removed.value, plan_slots(17, [](ComputerSlot& s) { s = removed_slot(s.name, s.number); }));
    EXPECT_EQ(removed.value[17].raw_stock, 0);
}

TEST(ComputerSlotSection, DamagedSlots) {
    // own_slot would give the right number, 254, so it is overwritten to put a wrong one in the
    // first package place.
    const auto numbered = [](std::uint8_t number) {
        ComputerSlot s = own_slot(0, "pkg_a", 13);
        s.number = number;
        return plan_slots(1, unchanged, {s});
    };
    Bytes extra = slots_written(original_computer_slots());
    extra.push_back(0);
    // Version 1 has no place for a package slot. In version 2 the number must be 254 here, and
    // 200, 205 and 255 are refused. The kontor, slot 0, cannot be removed. Two slots need 58
    // bytes, so a count of 2 with 56 after it is refused.
    const struct {
        const char* what;
        Bytes payload;
        std::uint16_t version;
        bool whole;
    } cases[] = {
        {"slot 200 in version 1", slots_written(numbered(200), 1), 1, false},
        {"slot 200 in version 2", slots_written(numbered(200), 2), 2, false},
        {"slot 200 in version 3", slots_written(numbered(200), 3), 3, false},
        {"slot 205 in version 1", slots_written(numbered(205), 1), 1, false},
        {"slot 255 in version 2", slots_written(numbered(255), 2), 2, false},
        {"slot 254 in version 2", slots_written(numbered(254), 2), 2, true},
        {"slot 254 in version 3", slots_written(numbered(254), 3), 3, true},
        {"slot 205 in the first package place", slots_written(numbered(205), 2), 2, false},
        {"the kontor removed", slots_written(plan_slots(0, [](ComputerSlot& s) { s.removed = true; }), 1), 1,
         false},
        {"one slot short",
         [] {
             Slots slots = original_computer_slots();
             // The reader wants all 54 built-in slots; 53 are refused even though each of them is
             // whole.
             slots.pop_back();
             return slots_written(slots, 1);
         }(),
         1, false},
        {"a count of 2^32 - 1", le32(0xffffffff), 1, false},
        {"a count beyond the bytes", joined({le32(2), Bytes(56, 0)}), 1, false},
        {"a byte left over", extra, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(slots_read(c.payload, c.version).whole, c.whole);
    }
}

// The World of islands and players with the whole town plan.
World planned_world(const fixture::PlayersWorld& game) {
    World world = game.world;
    const Balance plan = whole_town_plan();
    world.balance.computer_orders = plan.computer_orders;
    world.balance.computer_producers = plan.computer_producers;
    world.balance.computer_slots = plan.computer_slots;
    return world;
}

Bytes stream_of(const World& world, const assets::BuildingTable& table) {
    return encode_sections(world, table, nullptr, TileMode::FullMap, {}, Origin::Savegame);
}

std::vector<std::string> tags_of(const Bytes& stream) {
    halvkit::core::ByteReader in(stream);
    std::vector<std::string> tags;
    while (const auto frame = read_frame(in)) {
        // Version and flags go into the text, so one comparison covers all three: AIOR 1 1 is
        // version 1 with flags 1.
        tags.push_back(tag_name(frame->tag) + " " + std::to_string(frame->version) + " " +
                       std::to_string(frame->flags));
    }
    return tags;
}

TEST(ComputerSections, AGameThatChangesTheTownPlanComesBackWhole) {
    const fixture::PlayersWorld game;
    World world = planned_world(game);
    ASSERT_TRUE(valid(world.balance));
    const Names tags = tags_of(stream_of(world, game.table));
    const auto at = std::find(tags.begin(), tags.end(), "AIOR 1 1");
    // An ASSERT, because the range up to at + 3 below would run past the end if the tag were not
    // found.
    ASSERT_NE(at, tags.end());
    // The three follow FACT without a gap and in this order. SLOT is version 3 because of the
    // baths' service on bit 40.
    EXPECT_EQ(Names(at - 1, at + 3), (Names{"FACT 2 1", "AIOR 1 1", "AIPR 1 1", "SLOT 3 1"}));

    const auto file = write_game(world, game.table, nullptr, SaveOptions{});
    ASSERT_TRUE(file.ok());
    const auto read = read_game(file.value(), game.table, nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    World loaded = read.value();
    EXPECT_EQ(fixture::saved_world_differences(loaded, world), Names{});
    EXPECT_EQ(loaded.balance, world.balance);
    EXPECT_EQ(stream_of(loaded, game.table), stream_of(world, game.table));

    const assets::FigureTable figures;
    // Each simulation has a World of its own, a copy of the saved one and the loaded one, so equal
    // hashes mean that both games start alike.
    World running_world = world;
    const Simulation running(running_world, game.table, figures, game.rules);
    const Simulation resumed(loaded, game.table, figures, game.rules);
    EXPECT_EQ(resumed.state_hash(), running.state_hash());
}

// Without their sections the lists are empty, whatever the World held.
TEST(ComputerSections, AStreamWithoutThemEmptiesTheLists) {
    const fixture::PlayersWorld game;
    const World planned = planned_world(game);
    EXPECT_EQ(tags_of(stream_of(game.world, game.table)), tags_of(stream_of(World(game.world), game.table)));
    for (const std::string& tag : tags_of(stream_of(game.world, game.table))) {
        EXPECT_TRUE(tag.rfind("AIOR", 0) != 0 && tag.rfind("AIPR", 0) != 0 && tag.rfind("SLOT", 0) != 0)
            << tag;
    }
    World base = planned;
    // base holds the full plan before the plain stream is applied, so empty lists can only come
    // from applying it.
    const auto applied = apply_sections(base, game.table, stream_of(game.world, game.table), nullptr);
    ASSERT_TRUE(applied.ok()) << applied.error().message;
    EXPECT_TRUE(base.balance.computer_orders.empty());
    EXPECT_TRUE(base.balance.computer_producers.empty());
    EXPECT_TRUE(base.balance.computer_slots.empty());

    World some = planned;
    // Each section stands for its own list: leaving out AIPR empties the producers and keeps the
    // orders and slots.
    const Bytes stream = fixture::without_sections(stream_of(planned, game.table), {"AIPR"});
    ASSERT_TRUE(apply_sections(some, game.table, stream, nullptr).ok());
    EXPECT_EQ(some.balance.computer_orders, planned.balance.computer_orders);
    EXPECT_TRUE(some.balance.computer_producers.empty());
    EXPECT_EQ(some.balance.computer_slots, planned.balance.computer_slots);
}

// Any cut, a count that no payload holds and a list that is not valid fail
// the load with the section's tag, and the World stays as it was.
TEST(ComputerSections, DamagedSectionsLeaveTheWorld) {
    const fixture::PlayersWorld game;
    const Balance plan = whole_town_plan();
    const World before = planned_world(game);
    const Bytes whole = stream_of(before, game.table);
    // The World's stream with the section of that tag replaced.
    const auto refusal = [&](const char* tag, std::uint16_t version, const Bytes& payload) {
        // Gives "read" or the error's message, and on an error also checks that the World is still
        // equal to before.
        World world = before;
        fixture::StreamBuilder stream;
        // The section goes to the end of the stream rather than back to its place; the reader
        // takes it there as well, as the undamaged payloads show.
        stream.raw(fixture::without_sections(whole, {tag})).section(tag, version, kRequired, payload);
        const auto applied = apply_sections(world, game.table, stream.bytes(), nullptr);
        if (applied.ok()) return std::string("read");
        EXPECT_EQ(fixture::world_differences(world, before), Names{});
        return applied.error().message;
    };
    // Slot 0 is the kontor, which no valid list has removed. The writer puts it out all the same,
    // so the refusal is the reader's.
    Slots removed_kontor = original_computer_slots();
    removed_kontor[0].removed = true;
    const struct {
        const char* tag;
        std::uint16_t version;
        Bytes payload;
        Bytes not_valid;
    } sections[] = {
        {"AIOR", 1, orders_written(plan.computer_orders),
         orders_written({{ComputerList::main, {}}, {ComputerList::main, {}}})},
        {"AIPR", 1, producers_written(plan.computer_producers),
         producers_written({{.slot = 5, .attempts = 0}})},
        {"SLOT", 3, slots_written(plan.computer_slots), slots_written(removed_kontor, 3)},
    };
    for (const auto& s : sections) {
        SCOPED_TRACE(s.tag);
        const std::string damaged = std::string("TAVRO: damaged section ") + s.tag;
        // The undamaged payload comes first, so the refusals below are down to the damage and not
        // to the way the stream is put together.
        ASSERT_EQ(refusal(s.tag, s.version, s.payload), "read");
        // Every shorter length is tried, from the empty payload to one byte less than the whole,
        // since a cut can fall between two fields or inside one.
        for (std::size_t size = 0; size < s.payload.size(); ++size) {
            SCOPED_TRACE(size);
            ASSERT_EQ(refusal(s.tag, s.version, Bytes(s.payload.begin(), s.payload.begin() + size)), damaged);
        }
        EXPECT_EQ(refusal(s.tag, s.version, le32(0xffffffff)), damaged);
        EXPECT_EQ(refusal(s.tag, s.version, s.not_valid), damaged);
    }
}

// Seeds of each section in each of its versions, as the sections fuzz
// target reads them.
TEST(ComputerSections, FuzzSeeds) {
    const Balance plan = whole_town_plan();
    Slots second = plan.computer_slots;
    // Index 55 is the second package slot, behind the 54 built-in ones and the temple. Its service
    // moves from bit 40 to bit 13, so the list fits the 16-bit services of version 2.
    second[55] = own_slot(1, "pkg_baths", 13);
    const struct {
        const char* name;
        const char* tag;
        std::uint16_t version;
        Bytes payload;
    } seeds[] = {
        {"aior", "AIOR", 1, orders_written(plan.computer_orders)},
        {"aipr", "AIPR", 1, producers_written(plan.computer_producers)},
        {"slot_1", "SLOT", 1, slots_written(original_computer_slots(), 1)},
        {"slot_2", "SLOT", 2, slots_written(second, 2)},
        {"slot_3", "SLOT", 3, slots_written(plan.computer_slots, 3)},
    };
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const Bytes stream =
            fixture::StreamBuilder{}.section(seed.tag, seed.version, kRequired, seed.payload).bytes();
        // The kept seed must equal the bytes just built, so a changed layout shows here.
        EXPECT_EQ(tavro_test::kept_fuzz_seed("fuzz_sections", seed.name, stream), stream);
    }
}

}  // namespace
}  // namespace tavro::sim::save
