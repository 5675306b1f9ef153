/*
 * Feeds slots.toml texts to apply_slots_file and compares the resulting computer slots and the
 * warnings word for word. The tests go through apply, which works on an Applied; a second call on
 * the same one plays a later package, so its changes and warnings come on top of the earlier ones.
 * An empty slot list stands for the built-in table, so expected values follow that convention too.
 * Tests that add public buildings also hand over a Buildings, whose names the texts quote as
 * pkg:hall0, pkg:hall1 and so on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/building_table.h"
#include "assets/content_package.h"
#include "assets/goods.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/ai/town/package_files.h"

namespace tavro::sim {
namespace {

using Slots = std::vector<ComputerSlot>;
using Strings = std::vector<std::string>;

// Returns a reference into the list, so a case can edit the slot in place. A missing name is
// recorded as a failure without stopping the test, and the first slot is returned just to have
// something to refer to; the list must therefore hold at least one slot.
ComputerSlot& slot_named(Slots& slots, std::string_view name) {
    for (ComputerSlot& slot : slots) {
        if (slot.name == name) return slot;
    }
    ADD_FAILURE() << "no slot " << name;
    return slots.front();
}

// The built-in table with the change made; an empty change is the empty list.
Slots built_in_with(const std::function<void(Slots&)>& change) {
    // A case that gives {} as its change holds an empty std::function, which tests false here.
    // Calling it would throw, so this check has to come first.
    if (!change) return {};
    Slots slots = original_computer_slots();
    change(slots);
    return slots;
}

// The service bits the game leaves to packages: 13, 14 and 16 to 63; the
// 51st building shares the first one.
std::uint64_t package_service(int index) {
    // Two steps skip the bits that are not free: index 0 and 1 give 13 and 14, index 2 gives 16
    // and index 49 gives 63. Index 50 has no bit left and falls back to 13.
    const int bit = index < 2 ? 13 + index : index < 50 ? 14 + index : 13;
    // The one is 64 bits wide because the shift goes up to 63, which a plain int could not hold.
    return std::uint64_t{1} << bit;
}

// Package buildings, each supplying a service of its own.
struct Buildings {
    // The ids in own come from this table, so the two belong together; a test that passes one
    // without the other does so to see the building refused.
    assets::BuildingTable table;
    std::vector<assets::OwnBuilding> own;

    // With with_service false the buildings get a mask of 0, which is how a test makes a package
    // building that supplies no service. The name carries the index, so the building at own[i] is
    // pkg:hall followed by i.
    explicit Buildings(int count, bool with_service = true) {
        for (int i = 0; i < count; ++i) {
            assets::BuildingType type;
            type.size_x = 1;
            type.size_y = 1;
            type.service_mask = with_service ? package_service(i) : 0;
            const auto id = table.add(type);
            EXPECT_TRUE(id.ok());
            own.push_back({"pkg:hall" + std::to_string(i), id.value()});
        }
    }
};

// State carried from one package to the next within a test: the slots as changed so far, empty
// while they equal the built-in table, and the warnings of all texts in order.
struct Applied {
    Slots slots;
    Strings warnings;
};

// Plays one package's file. The folder becomes the start of the warnings, as in "p/slots.toml:1:".
// Without buildings the call gets an empty list of own buildings and a null table, which is enough
// for texts that touch built-in slots alone.
void apply(Applied& applied, std::string_view folder, std::string_view text,
           const Buildings* buildings = nullptr) {
    const assets::Goods goods;
    std::span<const assets::OwnBuilding> own;
    if (buildings != nullptr) own = buildings->own;
    apply_slots_file(applied.slots, folder, text, applied.warnings, goods, own,
                     buildings != nullptr ? &buildings->table : nullptr);
    // Whatever the text held, good or bad, the table must still be valid after it. An empty list
    // means the built-in table, so that one is checked in its place.
    EXPECT_TRUE(valid(applied.slots.empty() ? original_computer_slots() : applied.slots));
}

// Each case starts from the built-in table. The number in a warning is the line of the key at
// fault, but a rule that joins several keys, such as 'process_rank' without 'process_from', is
// reported at the line of the table's header.
TEST(SlotsFile, ChangesBuiltInSlotsAndWarnsExactly) {
    struct Case {
        std::string_view text;
        Strings warnings;
        std::function<void(Slots&)> change;  // none: the list stays empty
    };
    const Case cases[] = {
        {"raw_stock = 1\n[woodcutter]\nraw_stock = 7\n",
         {"p/slots.toml:1: fields before the first [table] belong to none and are passed over"},
         [](Slots& s) { slot_named(s, "woodcutter").raw_stock = 7; }},
        {"[woodcutter]\nraw_stock = 300\n",
         {"p/slots.toml:2: [woodcutter] 'raw_stock' is a number from 0 to 255"},
         {}},
        {"[woodcutter]\nraw_stock = -1\n",
         {"p/slots.toml:2: [woodcutter] 'raw_stock' is a number from 0 to 255"},
         {}},
        {"[bakery]\nprocess_per = 0\n",
         {"p/slots.toml:2: [bakery] 'process_per' is a number from 1 to 255"},
         {}},
        {"[woodcutter]\nprocess_rank = 2\n",
         {"p/slots.toml:1: [woodcutter] 'process_rank' needs 'process_from' and 'process_per'; it is not "
          "processed"},
         {}},
        {"[bakery]\nprocess_from = \"mill\"\nprocess_per = 2\nprocess_rank = 1\nprocess_round_up = true\n"
         "process_max = 4\n",
         {},
         [](Slots& s) {
             ComputerSlot& bakery = slot_named(s, "bakery");
             // The text names a slot and the field keeps its number: "mill" becomes 4, the same
             // number the removal test below expects for the mill.
             bakery.process_from = 4;
             bakery.process_per = 2;
             bakery.process_rank = 1;
             bakery.process_round_up = true;
             bakery.process_max = 4;
         }},
        {"[woodcutter]\ninstead = \"cotton\"\n",
         {"p/slots.toml:1: [woodcutter] 'instead' needs 'instead_crop'; its swap stays as it was"},
         {}},
        {"[sheep]\ninstead = \"sheep\"\n",
         {"p/slots.toml:2: [sheep] 'instead' is another producer (woodcutter, bakery, ...) or \"\""},
         {}},
        {"[sheep]\ninstead = \"cotton\"\ninstead_crop = \"cotton\"\ninstead_unlocked = \"woodcutter\"\n",
         {},
         [](Slots& s) {
             ComputerSlot& sheep = slot_named(s, "sheep");
             // The word cotton stands twice in the text and is looked up in two ways: as a
             // producer for 'instead' it gives slot 11, as a crop for 'instead_crop' it gives 49.
             // The woodcutter in 'instead_unlocked' becomes 1.
             sheep.instead = 11;
             sheep.instead_crop = 49;
             sheep.instead_unlocked = 1;
         }},
        {"[cotton]\nsubsidy_tons = 5\nsubsidy_ware = \"\"\n",
         {},
         [](Slots& s) {
             ComputerSlot& cotton = slot_named(s, "cotton");
             // The ware ends as 0 and takes the tons with it: the 5 written in the same table is
             // dropped, and no warning is given. The next case has tons without any ware line, and
             // that one does warn.
             cotton.subsidy_ware = 0;
             cotton.subsidy_tons = 0;
         }},
        {"[woodcutter]\nsubsidy_tons = 5\n",
         {"p/slots.toml:1: [woodcutter] 'subsidy_tons' needs 'subsidy_ware'; there is no subsidy"},
         {}},
        {"[cotton]\nsubsidy_ware = \"halvoria:tools\"\nsubsidy_tons = 5\nsubsidy_above = 2\nsubsidy_people = "
         "300\n"
         "subsidy_class = \"halvoria:merchants\"\nsingle_below_stock = 3\nsingle_below_users = 4\n",
         {},
         [](Slots& s) {
             ComputerSlot& cotton = slot_named(s, "cotton");
             // Names with their prefix resolve to numbers, tools to 22 and merchants to 3. The 300
             // people would not fit a byte; this field goes up to 65535, while the stock fields
             // stop at 255. The case after this one leaves the prefix off merchants and is
             // refused.
             cotton.subsidy_ware = 22;
             cotton.subsidy_tons = 5;
             cotton.subsidy_above = 2;
             cotton.subsidy_people = 300;
             cotton.subsidy_class = 3;
             cotton.single_below_stock = 3;
             cotton.single_below_users = 4;
         }},
        {"[cotton]\nsubsidy_class = \"merchants\"\n",
         {"p/slots.toml:2: [cotton] 'subsidy_class' is a class of inhabitants (halvoria:pioneers to "
          "halvoria:aristocrats)"},
         {}},
        {"[chapel]\nraw_stock = 3\n",
         {"p/slots.toml:2: [chapel] 'raw_stock' is no field of slot 'chapel' and is passed over"},
         {}},
        {"[woodcutter]\nmin_houses = 3\n",
         {"p/slots.toml:2: [woodcutter] 'min_houses' is a field of a public building and is passed over"},
         {}},
        {"[market]\nremove = true\n",
         {"p/slots.toml:2: [market] 'remove' removes producers and public buildings only"},
         {}},
        {"[woodcutter]\nremove = false\nmist = 1\n",
         {"p/slots.toml:3: [woodcutter] 'mist' is no field of a slot and is passed over"},
         {}},
        {"[woodcutter]\ncounts = \"halvoria:wood\"\n",
         {"p/slots.toml:2: [woodcutter] 'counts' is a field of food and alcohol and is passed over"},
         {}},
        {"[food]\ncounts = \"halvoria:cocoa, halvoria:spices,,halvoria:cocoa ,\\tmist\"\n",
         {"p/slots.toml:2: [food] 'counts' 'mist' is no good; it is passed over"},
         [](Slots& s) {
             // Goods keep the order of the text, cocoa 17 before spices 16. The empty entry
             // between the two commas and the second cocoa vanish silently, the blank and the tab
             // around names are ignored, and mist costs a warning without spoiling the rest of the
             // list.
             slot_named(s, "food").counts = {17, 16};
         }},
        // The 17th good, even one listed already, ends the list.
        {"[alcohol]\ncounts = \"halvoria:2, halvoria:3, halvoria:4, halvoria:5, halvoria:6, halvoria:7, "
         "halvoria:8, halvoria:9, halvoria:10, halvoria:11, halvoria:12, halvoria:13, halvoria:14, "
         "halvoria:15, "
         "halvoria:16, halvoria:17, mist, halvoria:2, halvoria:18\"\n",
         {"p/slots.toml:2: [alcohol] 'counts' 'mist' is no good; it is passed over",
          "p/slots.toml:2: [alcohol] 'counts' names more than 16 goods; the rest are passed over"},
         [](Slots& s) {
             // Goods 2 to 17 fill all 16 places. The unknown mist that follows is still reported
             // as no good; the repeated 2 then draws the warning about the limit, and 18 after it
             // adds no second one.
             slot_named(s, "alcohol").counts = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
         }},
        {"[chapel]\nmin_houses = 40\nroads_on_fail = false\n",
         {},
         [](Slots& s) {
             // The chapel accepts both of these, while 'raw_stock' on the chapel and 'min_houses'
             // on the woodcutter are passed over in cases above: the kind of slot decides which
             // fields it has.
             ComputerSlot& chapel = slot_named(s, "chapel");
             chapel.min_houses = 40;
             chapel.roads_on_fail = false;
         }},
        // A value of the wrong kind for each kind of key.
        {"[chapel]\nmin_houses = \"4\"\nroads_on_fail = 1\nremove = \"yes\"\n[tavern]\nmin_houses = 1001\n",
         {"p/slots.toml:2: [chapel] 'min_houses' is a number from 0 to 1000",
          "p/slots.toml:3: [chapel] 'roads_on_fail' is true or false",
          "p/slots.toml:4: [chapel] 'remove' is true or false",
          "p/slots.toml:6: [tavern] 'min_houses' is a number from 0 to 1000"},
         {}},
        {"[alcohol]\ncounts = 3\n", {"p/slots.toml:2: [alcohol] 'counts' is a list of goods"}, {}},
        {"[sheep]\ninstead_crop = 49\nprocess_round_up = 0\nsubsidy_ware = true\nsubsidy_people = \"5\"\n"
         "process_from = 4\n[cotton]\ninstead_crop = \"halvoria:cotton\"\nsubsidy_ware = \"pkg:mist\"\n"
         "subsidy_people = 65536\n",
         {"p/slots.toml:2: [sheep] 'instead_crop' is a crop (grain, tobacco, spices, sugar, cotton, wine, "
          "cocoa)",
          "p/slots.toml:3: [sheep] 'process_round_up' is true or false",
          "p/slots.toml:4: [sheep] 'subsidy_ware' is a good (halvoria:<name> or <package>:<name>) or \"\"",
          "p/slots.toml:5: [sheep] 'subsidy_people' is a number from 0 to 65535",
          "p/slots.toml:6: [sheep] 'process_from' is another producer (woodcutter, bakery, ...) or \"\"",
          "p/slots.toml:8: [cotton] 'instead_crop' is a crop (grain, tobacco, spices, sugar, cotton, wine, "
          "cocoa)",
          "p/slots.toml:9: [cotton] 'subsidy_ware' is a good (halvoria:<name> or <package>:<name>) or \"\"",
          "p/slots.toml:10: [cotton] 'subsidy_people' is a number from 0 to 65535"},
         {}},
    };
    // Every case gets an Applied of its own, so no change or warning leaks into the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        Applied applied;
        apply(applied, "p", c.text);
        // Whole lists are compared, so a missing, extra, reordered or reworded warning fails the
        // case.
        EXPECT_EQ(applied.warnings, c.warnings);
        // Where every key of a text was refused, both sides are empty: a refused value must not
        // leave a full copy of the built-in table behind.
        EXPECT_EQ(applied.slots, built_in_with(c.change));
    }
}

TEST(SlotsFile, AFileThatDoesNotParseChangesNothing) {
    Applied applied;
    apply(applied, "p", "[woodcutter]\nraw_stock = 4\n");
    const Slots before = applied.slots;
    apply(applied, "p", "[woodcutter]\nraw_stock = 5\n[bakery\n");
    // Stops the test unless there is exactly one warning, because the next line reads the first.
    ASSERT_EQ(applied.warnings.size(), 1u);
    EXPECT_EQ(applied.warnings[0].rfind("p/slots.toml line 3: ", 0), 0u) << applied.warnings[0];
    EXPECT_EQ(applied.slots, before);
}

// The bakery is first made to draw on the mill, so that the removal has a reference set by a
// package to undo as well as what the built-in table holds.
TEST(SlotsFile, RemovingASlotEndsEveryReferenceToIt) {
    Applied applied;
    apply(applied, "p", "[bakery]\nprocess_from = \"mill\"\nprocess_per = 2\nprocess_rank = 1\n");
    // 300 is out of range for 'raw_stock', yet no warning is expected: once a table removes its
    // slot, its other fields no longer matter.
    apply(applied, "p", "[mill]\nremove = true\nraw_stock = 300\n");
    EXPECT_TRUE(applied.warnings.empty());
    // A removed slot stays in the list under its name and its number 4. That is how the later
    // package's [mill] can be recognised as removed rather than unknown.
    EXPECT_EQ(slot_named(applied.slots, "mill"), removed_slot("mill", 4));
    const ComputerSlot& bakery = slot_named(applied.slots, "bakery");
    EXPECT_EQ(bakery.after, kNoSlot);
    EXPECT_EQ(bakery.process_from, kNoSlot);
    // The rank 1 and the 2 of 'process_per' set above go back to 0 along with the source, since
    // neither means anything without it.
    EXPECT_EQ(bakery.process_rank, 0);
    EXPECT_EQ(bakery.process_per, 0);

    apply(applied, "q", "[mill]\nraw_stock = 3\n[bakery]\nprocess_from = \"mill\"\n");
    EXPECT_EQ(
        applied.warnings,
        (Strings{"q/slots.toml:1: slot 'mill' was removed by an earlier table or package and is passed over",
                 "q/slots.toml:4: [bakery] 'process_from' is another producer (woodcutter, bakery, ...) or "
                 "\"\""}));
}

TEST(SlotsFile, AValueSetBackByALaterPackageLeavesTheListEmpty) {
    // Read from the table, so the test doesn't depend on the number itself. It must be at most 246
    // for the 9 added below to stay within the range that ends at 255.
    const std::uint8_t built_in = find_computer_slot(original_computer_slots(), "woodcutter")->raw_stock;
    Applied applied;
    apply(applied, "a", "[woodcutter]\nraw_stock = " + std::to_string(built_in + 9) + "\n");
    EXPECT_FALSE(applied.slots.empty());
    apply(applied, "b", "[woodcutter]\nraw_stock = " + std::to_string(built_in) + "\n");
    // After package b all slots equal the built-in ones again, and the list has to go back to
    // being empty instead of staying as a full copy with no difference in it.
    EXPECT_TRUE(applied.slots.empty());
    EXPECT_TRUE(applied.warnings.empty());
}

// Two packages add one slot each, then a third tries five tables that must all be refused. Added
// slots go to the end of the list, in the order the packages are played.
TEST(SlotsFile, PackagesAddPublicBuildingsOfTheirOwn) {
    const Buildings buildings(3);
    Applied applied;
    apply(applied, "a", "[temple]\nkind = \"public\"\nbuilding = \"pkg:hall0\"\nmin_houses = 40\n",
          &buildings);
    apply(applied, "b", "[forum]\nkind = \"public\"\nbuilding = \"pkg:hall1\"\nroads_on_fail = true\n",
          &buildings);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(applied.warnings.empty()) << applied.warnings.front();
    // An assertion rather than an expectation, because the lines below count back from the end of
    // the list.
    ASSERT_EQ(applied.slots.size(), original_computer_slots().size() + 2);
    ComputerSlot temple = own_public_slot(0, "temple", buildings.own[0].building, package_service(0));
    temple.min_houses = 40;
    ComputerSlot forum = own_public_slot(1, "forum", buildings.own[1].building, package_service(1));
    forum.roads_on_fail = true;
    EXPECT_EQ(applied.slots[applied.slots.size() - 2], temple);
    EXPECT_EQ(applied.slots.back(), forum);
    // Numbers of added slots run down from 254 and their tasks run up from 62, so the second one,
    // forum, has 253 and 63.
    EXPECT_EQ(temple.number, 254);
    EXPECT_EQ(temple.task, 62);
    EXPECT_EQ(forum.number, 253);
    EXPECT_EQ(forum.task, 63);

    // hall0 is already served by temple, whereas hall2 is still free, so [Shrine] and [idol] fail
    // for their name and their missing kind and not for the building. A kind that is no string, as
    // in [stele], is treated like a missing one.
    apply(applied, "c",
          "[shrine]\nkind = \"public\"\nbuilding = \"pkg:hall0\"\n"
          "[Shrine]\nkind = \"public\"\nbuilding = \"pkg:hall2\"\n"
          "[idol]\nbuilding = \"pkg:hall2\"\n"
          "[altar]\nkind = \"public\"\nbuilding = \"pkg:nothing\"\n"
          "[stele]\nkind = 1\n",
          &buildings);
    EXPECT_EQ(
        applied.warnings,
        (Strings{
            "c/slots.toml:1: [shrine] another slot builds the service of pkg:hall0; it is passed over",
            "c/slots.toml:4: [Shrine] a slot's name holds only lower case letters, digits and '_'",
            "c/slots.toml:7: [idol] is no slot (the original's: woodcutter, chapel, food, ...); kind = "
            "\"public\" adds a public building",
            "c/slots.toml:9: [altar] 'building' names no building of a package with a service of its own "
            "(own_buildings.toml, service = true)",
            "c/slots.toml:12: [stele] is no slot (the original's: woodcutter, chapel, food, ...); kind = "
            "\"public\" adds a public building"}));
    EXPECT_EQ(applied.slots.size(), original_computer_slots().size() + 2);
}

// Two ways for a known name to be no use: the building has a service mask of 0, or there is no
// table to look its service up in. Both end in the same warning and leave the list empty.
TEST(SlotsFile, APublicBuildingNeedsTheBuildingTableAndAService) {
    const Buildings without_service(1, false);
    const Buildings with_service(1);
    const std::string text = "[temple]\nkind = \"public\"\nbuilding = \"pkg:hall0\"\n";
    const std::string warning =
        "p/slots.toml:1: [temple] 'building' names no building of a package with a service of its own "
        "(own_buildings.toml, service = true)";
    // The cast gives both elements the same type; a bare nullptr has a type of its own, and the
    // list's type could not be deduced.
    for (const Buildings* buildings : {&without_service, static_cast<const Buildings*>(nullptr)}) {
        Applied applied;
        // apply ties the two arguments together and would send an empty building list along with
        // the null table. The direct call keeps the list filled, so the missing table alone is the
        // cause.
        if (buildings == nullptr) {
            const assets::Goods goods;
            apply_slots_file(applied.slots, "p", text, applied.warnings, goods, with_service.own, nullptr);
        } else {
            apply(applied, "p", text, buildings);
        }
        EXPECT_EQ(applied.warnings, Strings{warning});
        EXPECT_TRUE(applied.slots.empty());
    }
}

// The 51st building shares its service bit with the first, yet the expected warning speaks of the
// limit of 50: that check comes before the one for a service already taken.
TEST(SlotsFile, AtMostFiftyPublicBuildingsOfTheirOwn) {
    const Buildings buildings(51);
    Applied applied;
    for (int i = 0; i < 51; ++i) {
        const std::string index = std::to_string(i);
        apply(applied, "p", "[hall" + index + "]\nkind = \"public\"\nbuilding = \"pkg:hall" + index + "\"\n",
              &buildings);
    }
    EXPECT_EQ(
        applied.warnings,
        Strings{
            "p/slots.toml:1: [hall50] a game has at most 50 public buildings of a kind of their own; it is "
            "passed over"});
    ASSERT_EQ(applied.slots.size(), original_computer_slots().size() + 50);
    // The first added slot has 254, so the 50th has 254 - 49 = 205.
    EXPECT_EQ(applied.slots.back().number, 205);
}

// Package c meets both sides of a removal: temple's name stays taken, so its table is passed over,
// while hall0's service is free again and shrine may build it.
TEST(SlotsFile, ARemovedPublicBuildingKeepsItsNameButNotItsService) {
    const Buildings buildings(1);
    Applied applied;
    apply(applied, "a", "[temple]\nkind = \"public\"\nbuilding = \"pkg:hall0\"\n", &buildings);
    apply(applied, "b", "[temple]\nremove = true\n", &buildings);
    EXPECT_EQ(applied.slots.back(), removed_slot("temple", 254));
    apply(applied, "c", "[temple]\nmin_houses = 3\n[shrine]\nkind = \"public\"\nbuilding = \"pkg:hall0\"\n",
          &buildings);
    EXPECT_EQ(
        applied.warnings,
        Strings{
            "c/slots.toml:1: slot 'temple' was removed by an earlier table or package and is passed over"});
    // Both added slots are counted, the removed temple included. Its number 254 is not handed out
    // again, so shrine gets 253.
    ASSERT_EQ(applied.slots.size(), original_computer_slots().size() + 2);
    EXPECT_EQ(applied.slots.back().name, "shrine");
    EXPECT_EQ(applied.slots.back().number, 253);
}

}  // namespace
}  // namespace tavro::sim
