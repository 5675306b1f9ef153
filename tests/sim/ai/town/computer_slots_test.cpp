/*
 * Checks the table of building slots the computer player works from: lookups, the slots packages
 * add, equality, the rules for a valid list, and the built-in rows. The validity tests copy the
 * built-in table, change a slot or append package slots, and ask valid about the whole list, since
 * slots refer to one another by number. The built-in table is one shared object that the tests
 * only read. Numbers and positions part ways at 42, which no slot has, so helpers reach rows by
 * number.
 */
#include "sim/ai/town/computer_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "sim/balance.h"

namespace tavro::sim {
namespace {

using Slots = std::vector<ComputerSlot>;
using Kind = ComputerSlot::Kind;

// The built-in table with one slot changed.
Slots changed(std::uint8_t number, const std::function<void(ComputerSlot&)>& change) {
    // Works on a copy, so the shared table stays as it is for the other tests. The loop matches by
    // number because number 43 sits at index 42.
    Slots slots = original_computer_slots();
    for (ComputerSlot& slot : slots) {
        if (slot.number == number) change(slot);
    }
    return slots;
}

// The built-in table followed by package public buildings.
Slots with_own(const Slots& own) {
    // Package slots go after the built-in ones although their numbers fall: valid expects 254
    // first, then 253 and so on.
    Slots slots = original_computer_slots();
    slots.insert(slots.end(), own.begin(), own.end());
    return slots;
}

// The service is given as a bit number and shifted as a 64-bit value, so bit 40 works too. The
// default, bit 13, becomes 0x2000.
ComputerSlot own(std::size_t position, std::string name, unsigned service_bit = 13) {
    return own_public_slot(position, std::move(name), 30001, std::uint64_t{1} << service_bit);
}

// Hands out a reference into the shared table; a test that wants a changed row copies it first, as
// EqualInEveryField does.
const ComputerSlot& original(std::uint8_t number) {
    const ComputerSlot* slot = computer_slot(original_computer_slots(), number);
    EXPECT_NE(slot, nullptr) << int{number};
    return *slot;
}

TEST(ComputerSlots, LookupsByNumberAndName) {
    const Slots& table = original_computer_slots();
    EXPECT_EQ(computer_slot(table, 42), nullptr);
    EXPECT_EQ(computer_slot(table, 255), nullptr);
    EXPECT_EQ(computer_slot({}, 0), nullptr);
    ASSERT_NE(computer_slot(table, 43), nullptr);
    EXPECT_EQ(computer_slot(table, 43)->name, "swords");

    // Removing a slot leaves a marked row under the same number, so the lookup still finds it: a
    // caller has to look at removed and cannot wait for null. The kind becomes special, so the row
    // no longer counts as a producer.
    const Slots removed = changed(3, [](ComputerSlot& s) { s = removed_slot(s.name, s.number); });
    const ComputerSlot* found = computer_slot(removed, 3);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->removed);
    EXPECT_EQ(found->kind, Kind::special);

    EXPECT_EQ(find_computer_slot(table, "woodcutter"), &table[1]);
    // A name must match in full. The last one holds a zero byte within its length of 11, so the
    // comparison has to use the length and not stop at the zero as a C string would.
    const std::string_view near_names[] = {"Woodcutter", "woodcutter ", "woodcutte", "",
                                           std::string_view("woodcutter\0", 11)};
    for (const std::string_view near : near_names) {
        SCOPED_TRACE(near);
        EXPECT_EQ(find_computer_slot(table, near), nullptr);
    }
}

// A list in the balance replaces the built-in table as a whole, with nothing merged, and an empty
// one leaves the built-in table in force. The data pointers show that neither is copied, so the
// result lives no longer than the balance's own list.
TEST(ComputerSlots, TheSlotInForceIsTheGamesElseTheBuiltInOne) {
    Balance balance;
    EXPECT_EQ(slots_in_force(balance).data(), original_computer_slots().data());
    balance.computer_slots = changed(10, [](ComputerSlot& s) { s.min_houses = 5; });
    EXPECT_EQ(slots_in_force(balance).data(), balance.computer_slots.data());
    EXPECT_EQ(computer_slot(slots_in_force(balance), 10)->min_houses, 5u);
}

// Number, task and plan flag follow from the position: 254 minus it, 62 plus it, and bit 13 plus
// it. Position 1 gives 253, 63 and bit 14; position 49 gives 205, 111 and bit 62. There the count
// stops: position 60 yields the same values as 49.
TEST(ComputerSlots, APackagesOwnPublicBuilding) {
    const struct {
        std::size_t index;
        std::uint8_t number;
        std::uint8_t task;
        unsigned flag_bit;
    } cases[] = {{0, 254, 62, 13}, {1, 253, 63, 14}, {49, 205, 111, 62}, {60, 205, 111, 62}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const ComputerSlot slot = own_public_slot(c.index, "temple", 30007, 0x4000);
        EXPECT_EQ(slot.name, "temple");
        EXPECT_EQ(slot.number, c.number);
        EXPECT_EQ(slot.kind, Kind::public_building);
        EXPECT_EQ(slot.task, c.task);
        EXPECT_EQ(slot.building, 30007u);
        EXPECT_EQ(slot.plan_flag, std::uint64_t{1} << c.flag_bit);
        EXPECT_EQ(slot.services, 0x4000u);
        EXPECT_EQ(slot.min_houses, 8u);
        EXPECT_TRUE(slot.roads_on_fail);
        EXPECT_EQ(slot.after, 255);
        EXPECT_EQ(slot.instead, 255);
        EXPECT_EQ(slot.instead_unlocked, 255);
        EXPECT_EQ(slot.process_from, 255);
        // Everything else as a default slot has it.
        ComputerSlot rest = slot;
        // Resetting the fields a package slot sets and comparing with a default slot covers the
        // fields not named above, and any added later. The references of 255 need no reset, as the
        // default has them too.
        rest.name.clear();
        rest.number = 0;
        rest.kind = Kind::special;
        rest.task = 0;
        rest.building = 0;
        rest.plan_flag = 0;
        rest.services = 0;
        rest.min_houses = 0;
        rest.roads_on_fail = false;
        EXPECT_EQ(rest, ComputerSlot{});
    }
}

TEST(ComputerSlots, EqualInEveryField) {
    // Slot 33 holds nothing but its name and number, so the changes below move a field away from a
    // known value.
    const ComputerSlot base = original(33);
    const struct {
        const char* what;
        std::function<void(ComputerSlot&)> change;
    } cases[] = {
        {"the name", [](ComputerSlot& s) { s.name = "alcohoL"; }},
        {"a number", [](ComputerSlot& s) { s.subsidy_people = 1; }},
        {"the number", [](ComputerSlot& s) { s.number = 32; }},
        {"one counts entry", [](ComputerSlot& s) { s.counts = {18}; }},
        {"plan_flag", [](ComputerSlot& s) { s.plan_flag = 0x8; }},
        {"services", [](ComputerSlot& s) { s.services = 0x8; }},
        {"min_houses", [](ComputerSlot& s) { s.min_houses = 1; }},
        {"roads_on_fail", [](ComputerSlot& s) { s.roads_on_fail = true; }},
        {"removed", [](ComputerSlot& s) { s.removed = true; }},
    };
    EXPECT_EQ(base, original(33));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ComputerSlot other = base;
        c.change(other);
        EXPECT_FALSE(other == base);
        EXPECT_TRUE(other != base);
    }
    // The same wares in another order make a different slot: counts is compared as a sequence, not
    // as a set.
    ComputerSlot counted = base;
    counted.counts = {18, 59};
    ComputerSlot reordered = base;
    reordered.counts = {59, 18};
    EXPECT_NE(counted, reordered);
}

// A list is either empty or holds the complete built-in table in order, followed by at most fifty
// package slots. Some fields are fixed, such as the woodcutter's attempts, while others are open
// within limits: min_houses up to 1000 on public buildings, up to 16 counts on food, or a subsidy
// class up to 15. The bakery's after may be dropped but not pointed at another producer.
TEST(ComputerSlots, WhichListsAreValid) {
    Slots fifty;
    for (std::size_t i = 0; i < 50; ++i) fifty.push_back(own(i, "own_" + std::to_string(i)));
    // Positions 0 to 49 take the numbers 254 down to 205. The fifty-first slot gets 205 again,
    // since the number stops falling there.
    Slots fifty_one = fifty;
    fifty_one.push_back(own(50, "own_50"));
    Slots short_table = original_computer_slots();
    short_table.pop_back();
    const auto counts = [](std::vector<std::uint8_t> wares) {
        // Captures the wares by value, because the parameter is gone by the time the setter runs.
        return [wares](ComputerSlot& s) { s.counts = wares; };
    };
    // Sixteen copies of ware 18 pass, so the limit is on the length and a repeated ware is no
    // error.
    const std::vector<std::uint8_t> sixteen_wares(16, 18);
    std::vector<std::uint8_t> seventeen_wares(17, 18);
    // A removed slot keeps its name and number and nothing else. A building left on it, or
    // raw_stock in a case below, makes the list invalid.
    ComputerSlot removed_own = removed_slot("gone_temple", 254);
    ComputerSlot removed_own_building = removed_own;
    removed_own_building.building = 30001;
    ComputerSlot removed_capital = removed_slot("Gone", 254);
    // Removing the mill leaves the bakery with a reference to slot 4, which makes the list invalid
    // although the removed row itself is well formed.
    Slots no_mill = changed(4, [](ComputerSlot& s) { s = removed_slot(s.name, s.number); });

    const struct {
        const char* what;
        Slots slots;
        bool valid;
    } cases[] = {
        {"empty", {}, true},
        {"the built-in table", original_computer_slots(), true},
        {"one slot short", short_table, false},
        {"fifty package slots", with_own(fifty), true},
        {"fifty-one package slots", with_own(fifty_one), false},
        {"min_houses of a producer", changed(1, [](ComputerSlot& s) { s.min_houses = 1; }), false},
        {"roads_on_fail of a special slot", changed(0, [](ComputerSlot& s) { s.roads_on_fail = true; }),
         false},
        {"min_houses 1000 on a public building", changed(10, [](ComputerSlot& s) { s.min_houses = 1000; }),
         true},
        {"min_houses 1001 on a public building", changed(10, [](ComputerSlot& s) { s.min_houses = 1001; }),
         false},
        {"after changed to none", changed(5, [](ComputerSlot& s) { s.after = 255; }), true},
        {"after changed to another producer", changed(5, [](ComputerSlot& s) { s.after = 3; }), false},
        {"after a removed slot", no_mill, false},
        {"16 counts on food", changed(32, counts(sixteen_wares)), true},
        {"17 counts on food", changed(32, counts(seventeen_wares)), false},
        {"a count on alcohol", changed(33, counts({5})), true},
        {"a count on the woodcutter", changed(1, counts({5})), false},
        {"the soldiers ware 25 counted", changed(32, counts({25})), false},
        {"ware 200 counted", changed(32, counts({200})), true},
        {"service bit 12", with_own({own(0, "temple", 12)}), false},
        {"service bit 15", with_own({own(0, "temple", 15)}), false},
        {"service bit 13", with_own({own(0, "temple", 13)}), true},
        {"service bit 40", with_own({own(0, "temple", 40)}), true},
        {"two service bits", with_own({own_public_slot(0, "temple", 30001, 0x6000)}), false},
        {"no building", with_own({own_public_slot(0, "temple", 0, 0x2000)}), false},
        {"two package slots of one name", with_own({own(0, "temple"), own(1, "temple")}), false},
        {"a package slot of a built-in name", with_own({own(0, "chapel")}), false},
        {"a package slot out of place", with_own({own(1, "temple")}), false},
        {"a name of 64 characters", with_own({own(0, std::string(64, 'a'))}), true},
        {"a name of 65 characters", with_own({own(0, std::string(65, 'a'))}), false},
        {"a name with a dash", with_own({own(0, "tem-ple")}), false},
        {"a package slot's min_houses changed", with_own({[] {
             ComputerSlot s = own(0, "temple");
             // Package slots start with 8 houses and roads_on_fail set; both are open to change,
             // so 0 and false are accepted.
             s.min_houses = 0;
             s.roads_on_fail = false;
             return s;
         }()}),
         true},
        {"a package slot's task changed", with_own({[] {
             ComputerSlot s = own(0, "temple");
             // Position 0 fixes the task at 62, so 61 is refused: a package slot's task has to
             // agree with its place.
             s.task = 61;
             return s;
         }()}),
         false},
        {"the kontor removed", changed(0, [](ComputerSlot& s) { s = removed_slot(s.name, s.number); }),
         false},
        {"a producer removed", changed(17, [](ComputerSlot& s) { s = removed_slot(s.name, s.number); }),
         true},
        {"a tower removed", changed(39, [](ComputerSlot& s) { s = removed_slot(s.name, s.number); }), true},
        {"a public building removed",
         changed(10, [](ComputerSlot& s) { s = removed_slot(s.name, s.number); }), true},
        {"a removed producer with its raw_stock",
         changed(3,
                 [](ComputerSlot& s) {
                     s = removed_slot(s.name, s.number);
                     s.raw_stock = 9;
                 }),
         false},
        {"a removed package slot", with_own({removed_own}), true},
        {"a removed package slot with its building", with_own({removed_own_building}), false},
        {"a removed package slot with a capital letter", with_own({removed_capital}), false},
        {"a changed fixed field", changed(1, [](ComputerSlot& s) { s.attempts = 3; }), false},
        {"a swap set whole",
         changed(3,
                 [](ComputerSlot& s) {
                     // A swap needs its target and its crop together; the next case sets the
                     // target alone and fails.
                     s.instead = 20;
                     s.instead_crop = 46;
                 }),
         true},
        {"a swap without its crop", changed(3, [](ComputerSlot& s) { s.instead = 20; }), false},
        {"a swap to itself",
         changed(3,
                 [](ComputerSlot& s) {
                     s.instead = 3;
                     s.instead_crop = 46;
                 }),
         false},
        {"a swap to a public building",
         changed(3,
                 [](ComputerSlot& s) {
                     s.instead = 10;
                     s.instead_crop = 46;
                 }),
         false},
        {"a swap to a tower",
         changed(3,
                 [](ComputerSlot& s) {
                     // A tower is accepted as the target of a swap, unlike a public building or
                     // the slot itself.
                     s.instead = 40;
                     s.instead_crop = 46;
                 }),
         true},
        {"processing from itself", changed(4, [](ComputerSlot& s) { s.process_from = 4; }), false},
        {"a rank without its source", changed(4, [](ComputerSlot& s) { s.process_per = 0; }), false},
        {"a subsidy of the soldiers ware", changed(11, [](ComputerSlot& s) { s.subsidy_ware = 25; }), false},
        {"a subsidy of a package good", changed(11, [](ComputerSlot& s) { s.subsidy_ware = 59; }), true},
        {"subsidy class 15", changed(11, [](ComputerSlot& s) { s.subsidy_class = 15; }), true},
        {"subsidy class 16", changed(11, [](ComputerSlot& s) { s.subsidy_class = 16; }), false},
        {"a slot out of order",
         [] {
             Slots slots = original_computer_slots();
             // The set of slots stays complete, so the order alone makes this list invalid.
             std::swap(slots[1], slots[2]);
             return slots;
         }(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(valid(c.slots), c.valid);
    }
}

// The bakery comes after the mill; with the mill removed the reference
// names no producer of the list, though the built-in table has it.
TEST(ComputerSlots, ReferencesAreLookedUpInTheCheckedList) {
    Slots slots = changed(4, [](ComputerSlot& s) { s = removed_slot(s.name, s.number); });
    EXPECT_FALSE(valid(slots));
    for (ComputerSlot& slot : slots) {
        // Cuts the bakery's ties to the removed mill: 255 means none for after and process_from,
        // and rank 0 takes it out of the processing order. The list is then valid without the
        // mill, so removing a slot goes together with clearing the references to it.
        if (slot.number == 5) slot.after = 255;
        if (slot.number == 5) slot.process_from = 255;
        if (slot.number == 5) slot.process_rank = 0;
    }
    EXPECT_TRUE(valid(slots));
}

TEST(OriginalComputerSlots, FiftyFourRowsInTheOrderOfTheirNumbers) {
    const Slots& table = original_computer_slots();
    ASSERT_EQ(table.size(), 54u);
    EXPECT_EQ(table[42].number, 43);
    EXPECT_EQ(table[42].name, "swords");
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        // Numbers 0 to 41 stand at their own index and 43 to 54 one place lower, so index 53 holds
        // 54. Indexing the table by number would give the wrong row from 43 on.
        EXPECT_EQ(table[i].number, i < 42 ? i : i + 1);
        EXPECT_FALSE(table[i].removed);
        EXPECT_FALSE(table[i].name.empty());
        EXPECT_EQ(find_computer_slot(table, table[i].name), &table[i]);  // every name once
    }
}

TEST(OriginalComputerSlots, TheTablesSpecialCases) {
    const Slots& table = original_computer_slots();
    // Both weaving slots share task 19 and product 19, so neither value identifies a slot. The
    // towers 39 and 40 likewise share task 44.
    const ComputerSlot* hut = find_computer_slot(table, "weaving_hut");
    const ComputerSlot* mill = find_computer_slot(table, "weaving_mill");
    ASSERT_TRUE(hut != nullptr && mill != nullptr);
    EXPECT_NE(hut, mill);
    EXPECT_EQ(hut->task, 19);
    EXPECT_EQ(mill->task, 19);
    EXPECT_EQ(hut->product, 19);
    EXPECT_EQ(mill->product, 19);
    EXPECT_EQ(hut->product_building, 20507u);
    EXPECT_EQ(mill->product_building, 0u);

    EXPECT_EQ(original(39).kind, Kind::tower);
    EXPECT_EQ(original(40).kind, Kind::tower);
    EXPECT_EQ(original(39).task, 44);
    EXPECT_EQ(original(40).task, 44);

    std::vector<std::uint8_t> swapped;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> ranks;  // rank, number
    std::vector<std::uint8_t> most, mines, single, raw_stock;
    for (const ComputerSlot& slot : table) {
        // Collects the rows where a field is off its default, 255 for slot references and 0 for
        // amounts. Comparing the collected lists whole catches a lost entry as well as a stray one
        // in another row.
        if (slot.instead != 255 || slot.instead_crop != 0 || slot.instead_unlocked != 255)
            swapped.push_back(slot.number);
        if (slot.process_rank != 0) ranks.emplace_back(slot.process_rank, slot.number);
        if (slot.process_max != 0) most.push_back(slot.number);
        if (slot.mine != 0) mines.push_back(slot.number);
        if (slot.single_below_stock != 0) single.push_back(slot.number);
        if (slot.raw_stock != 0) raw_stock.push_back(slot.number);
    }
    EXPECT_EQ(swapped, (std::vector<std::uint8_t>{12, 28}));
    EXPECT_EQ(original(28).instead, 11);
    EXPECT_EQ(original(12).instead, 35);
    // Both swaps name 35 as instead_unlocked, even though slot 28 swaps to 11 and only slot 12
    // swaps to 35 itself.
    for (const std::uint8_t number : {12, 28}) {
        EXPECT_EQ(original(number).instead_crop, 49);
        EXPECT_EQ(original(number).instead_unlocked, 35);
    }
    // The rank is the first half of the pair, so the plain sort orders by it. The strings below
    // then show ranks 1 to 8 with none missing or doubled.
    std::sort(ranks.begin(), ranks.end());
    std::vector<std::string> order;
    for (const auto& [rank, number] : ranks)
        order.push_back(std::to_string(rank) + " " + original(number).name);
    EXPECT_EQ(order, (std::vector<std::string>{"1 mill", "2 bakery", "3 weaving_hut", "4 weaving_mill",
                                               "5 butcher", "6 tobacco_goods", "7 rum", "8 stonemason"}));
    EXPECT_EQ(most, std::vector<std::uint8_t>{7});
    EXPECT_EQ(original(7).process_max, 2);
    EXPECT_EQ(mines, (std::vector<std::uint8_t>{22, 48}));
    EXPECT_EQ(original(22).mine, 2);
    EXPECT_EQ(original(22).name, "iron_mine");
    EXPECT_EQ(original(48).mine, 3);
    EXPECT_EQ(original(48).name, "gold_mine");
    EXPECT_EQ(single, std::vector<std::uint8_t>{23});
    EXPECT_EQ(original(23).single_below_stock, 30);
    EXPECT_EQ(original(23).single_below_users, 3);
    EXPECT_EQ(raw_stock, std::vector<std::uint8_t>{52});
    EXPECT_EQ(original(52).raw_stock, 1);
    EXPECT_EQ(original(17).subsidy_class, 3);
    EXPECT_EQ(original(17).subsidy_people, 100);
}

// Each public building has a plan flag bit of its own, from 0x4 to 0x1000, and package buildings
// carry on from bit 13. Services may overlap: the chapel's 0xc includes the church's 0x8, and the
// school's 0x120 includes the college's 0x100, so a service bit does not name one building.
TEST(OriginalComputerSlots, PublicAndSpecialRows) {
    const struct {
        std::uint8_t number;
        const char* name;
        std::uint64_t plan_flag;
        std::uint64_t services;
        std::uint32_t min_houses;
        bool roads_on_fail;
    } rows[] = {
        {10, "chapel", 0x8, 0xc, 3, true},        {14, "tavern", 0x20, 0x10, 8, true},
        {16, "school", 0x40, 0x120, 8, true},     {34, "doctor", 0x4, 0x200, 8, true},
        {37, "church", 0x80, 0x8, 16, true},      {38, "bath_house", 0x100, 0x40, 8, true},
        {49, "college", 0x200, 0x100, 10, true},  {50, "theatre", 0x400, 0x80, 10, true},
        {51, "gallows", 0x800, 0x800, 10, false}, {53, "fire_brigade", 0x1000, 0x1000, 6, false},
    };
    // The count keeps the rows above complete: a public slot added to the table without a row here
    // fails, which the loop over the rows would not notice.
    std::size_t public_rows = 0;
    for (const ComputerSlot& slot : original_computer_slots()) {
        if (slot.kind == Kind::public_building) ++public_rows;
        if (slot.kind != Kind::public_building) {
            EXPECT_EQ(slot.plan_flag, 0u) << slot.name;
            EXPECT_EQ(slot.services, 0u) << slot.name;
            EXPECT_EQ(slot.min_houses, 0u) << slot.name;
            EXPECT_FALSE(slot.roads_on_fail) << slot.name;
        }
    }
    EXPECT_EQ(public_rows, std::size(rows));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ComputerSlot& slot = original(row.number);
        EXPECT_EQ(slot.name, row.name);
        EXPECT_EQ(slot.kind, Kind::public_building);
        EXPECT_EQ(slot.plan_flag, row.plan_flag);
        EXPECT_EQ(slot.services, row.services);
        EXPECT_EQ(slot.min_houses, row.min_houses);
        EXPECT_EQ(slot.roads_on_fail, row.roads_on_fail);
        EXPECT_EQ(slot.after, 255);
        EXPECT_EQ(slot.ware, 0);
    }
    const std::pair<std::uint8_t, const char*> specials[] = {
        {0, "kontor"},        {8, "market"},  {9, "houses"},         {25, "shipyard"},
        {26, "stone_roads"},  {32, "food"},   {33, "alcohol"},       {36, "rum_built"},
        {41, "pirate_tower"}, {46, "castle"}, {47, "pirate_houses"}, {54, "monument"},
    };
    for (const auto& [number, name] : specials) {
        SCOPED_TRACE(name);
        // Starts from a default slot, whose kind is special already, so a row that sets anything
        // beyond name and number fails.
        ComputerSlot expected;
        expected.name = name;
        expected.number = number;
        EXPECT_EQ(original(number), expected);
    }
}

// Whichever thread asks first, both get the one table.
TEST(OriginalComputerSlots, TwoThreadsGetTheSameTable) {
    // Each thread writes a pointer of its own, and both are read after the joins, so the test adds
    // no race. Addresses are compared because two separate tables with equal contents would be
    // wrong too.
    const std::vector<ComputerSlot>* first = nullptr;
    const std::vector<ComputerSlot>* second = nullptr;
    std::thread a([&] { first = &original_computer_slots(); });
    std::thread b([&] { second = &original_computer_slots(); });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, &original_computer_slots());
}

}  // namespace
}  // namespace tavro::sim
