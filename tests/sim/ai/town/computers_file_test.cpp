/*
 * Feeds the text of a package's computers.toml to apply_computers_file and pins the build lists,
 * producer settings and warnings that come out. The tests go through read_orders, except one that
 * calls the function directly, and collect results in an OrdersRead; reading twice into the same
 * one stands for two packages applied in turn. Expected lists are built with file_need and
 * compared whole, so sequence, numbers and conditions all count. The round trips start from needs
 * instead, write them with order_text and read them back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content_package.h"
#include "assets/goods.h"
#include "halvkit/core/data_file.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/ai/town/package_files.h"
#include "tools/halvwrite/sample_packages.h"

namespace tavro::sim {
namespace {

using Strings = std::vector<std::string>;
using Needs = std::vector<ComputerNeed>;
using NeedKind = ComputerNeed::Kind;
using When = ComputerNeed::When;

// Ids that the words of an entry must resolve to, so "bakery 2" is expected as a producer need
// with id 5 and number 2.
constexpr std::uint8_t kChapelSlot = 10;
constexpr std::uint8_t kBakerySlot = 5;
constexpr std::uint8_t kMillSlot = 4;
constexpr std::uint8_t kWoodcutterSlot = 1;
constexpr std::uint8_t kFisherSlot = 31;
constexpr std::uint8_t kFireBrigadeSlot = 53;

// The defaults are what an entry without condition words reads as: "houses 8" equals
// file_need(houses, 8). The number comes before the id here, while the struct takes the id first,
// so a swap of the two would still compile.
ComputerNeed file_need(NeedKind kind, std::uint32_t number, std::uint8_t id = 0, When condition = When::never,
                       When gold = When::always) {
    return {kind, id, number, condition, gold};
}

// One package good is enough for both outcomes: "pkg:silk 3" becomes a ware need with id 60, and
// any other pkg: good is refused.
assets::Goods package_goods() {
    assets::Goods goods;
    assets::OwnGood silk;
    silk.ware = 60;
    silk.id = "pkg:silk";
    goods.own_goods.push_back(silk);
    return goods;
}

// Nothing is reset between reads: a second read works on the lists the first one left and adds to
// its warnings.
struct OrdersRead {
    std::vector<ComputerOrder> orders;
    std::vector<ComputerProducer> producers;
    Strings warnings;
};

// Supplies the same goods and own building on each read, so pkg:silk and pkg:loom are known names
// in these tests. Words such as chapel and bakery are understood even with the default empty
// slots.
void read_orders(OrdersRead& applied, std::string_view package, std::string_view text,
                 std::span<const ComputerSlot> slots = {}) {
    const assets::Goods goods = package_goods();
    const std::vector<assets::OwnBuilding> own = {{"pkg:loom", 21000}};
    apply_computers_file(applied.orders, package, text, applied.warnings, goods, &applied.producers, own,
                         slots);
    // Checked after each read, so a text full of refused entries must still leave lists that pass
    // valid().
    EXPECT_TRUE(valid(applied.orders));
    EXPECT_TRUE(valid(applied.producers));
}

// Each case gives a text, its exact warnings and the full set of changed lists. A refused entry
// costs only itself: its neighbours in the same string are still applied.
TEST(ComputersFile, ReadsBuildListsAndWarnsExactly) {
    struct Case {
        std::string_view text;
        Strings warnings;
        // A list with no needs differs from a missing one: order = "" leaves an entry for main
        // with nothing in it, while a blank append leaves no entry.
        std::vector<ComputerOrder> orders;
    };
    const Needs market_and_houses = {file_need(NeedKind::market, 0), file_need(NeedKind::houses, 8)};
    // The longest list that is accepted; the text below holds one entry more.
    Needs sixty_four(64, file_need(NeedKind::market, 0));
    std::string sixty_five;
    for (int i = 0; i < 65; ++i) sixty_five += i == 0 ? "market 0" : ", market 0";
    // The append meets a list that is already full. The bare "chapel" is still reported for its
    // lacking number, so an entry is parsed before the limit is tested; "houses 1" is sound and
    // then hits the limit.
    const std::string full = "[main]\norder = \"" + sixty_five + "\"\nappend = \"chapel, houses 1\"\n";
    // Fields act in the sequence of the text: an order after an append replaces what was appended,
    // while an append after an order extends it. Two spaces between word and number are accepted,
    // but a tab is no separator, so 'market\t0' counts as one unknown word. A trailing comma makes
    // an empty entry. In "chapel 0 covered_5000 never" the first word sets the condition and the
    // second the gold, giving at_5000 and never.
    const Case cases[] = {
        {"[main]\norder = \"\"\n", {}, {{ComputerList::main, {}}}},
        {"[main]\nappend = \" \\t\"\n", {}, {}},
        {"[main]\nappend = \"market 3\"\norder = \"houses 2\"\n",
         {},
         {{ComputerList::main, {file_need(NeedKind::houses, 2)}}}},
        {"[main]\norder = \"houses 2\"\nappend = \"market 3\"\n",
         {},
         {{ComputerList::main, {file_need(NeedKind::houses, 2), file_need(NeedKind::market, 3)}}}},
        {"[main]\norder = \"market 0,, houses 8\"\n",
         {"p/computers.toml line 2: [main]: an empty entry, the entry is passed over"},
         {{ComputerList::main, market_and_houses}}},
        {"[main]\norder = \"market  0, houses 8,\"\n",
         {"p/computers.toml line 2: [main]: an empty entry, the entry is passed over"},
         {{ComputerList::main, market_and_houses}}},
        {"[main]\norder = \"market\\t0\"\n",
         {"p/computers.toml line 2: [main]: 'market\t0' is nothing the computers build, the entry is passed "
          "over"},
         {{ComputerList::main, {}}}},
        {"[main]\norder = \"kontor 5, castle 2, chapel, kontor 4, castle\"\n",
         {"p/computers.toml line 2: [main]: 'kontor' needs a number from 1 to 4, the entry is passed over",
          "p/computers.toml line 2: [main]: '2' is no condition of 'castle', the entry is passed over",
          "p/computers.toml line 2: [main]: 'chapel' needs a number from 0 to 1000, the entry is passed "
          "over"},
         {{ComputerList::main, {file_need(NeedKind::kontor, 4), file_need(NeedKind::castle, 0)}}}},
        {"[main]\norder = \"chapel 0 covered_5000 never, luxury 6 covered, luxury 6 one_crop gold_8000\"\n",
         {"p/computers.toml line 2: [main]: 'covered' is no condition of 'luxury', the entry is passed over"},
         {{ComputerList::main,
           {file_need(NeedKind::public_, 0, kChapelSlot, When::at_5000, When::never),
            file_need(NeedKind::luxury, 6, 0, When::always, When::at_8000)}}}},
        {"[main]\norder = \"crop_wine, pkg:silk 3, pkg:wool 1, bakery 2\"\n",
         {"p/computers.toml line 2: [main]: 'crop_wine' belongs in [first_crops], the entry is passed over",
          "p/computers.toml line 2: [main]: 'pkg:wool' is no good of a package, the entry is passed over"},
         {{ComputerList::main,
           {file_need(NeedKind::ware, 3, 60), file_need(NeedKind::producer, 2, kBakerySlot)}}}},
        {"[first_crops]\norder = \"market 0, crop_wine never, crop_wine\"\n",
         {"p/computers.toml line 2: [first_crops]: 'market' is no crop, the entry is passed over",
          "p/computers.toml line 2: [first_crops]: a crop takes no condition, the entry is passed over"},
         {{ComputerList::first_crops, {file_need(NeedKind::crop, 0, 50)}}}},
        {full,
         {"p/computers.toml line 2: [main]: more than 64 entries, the rest is passed over",
          "p/computers.toml line 3: [main]: 'chapel' needs a number from 0 to 1000, the entry is passed over",
          "p/computers.toml line 3: [main]: more than 64 entries, the rest is passed over"},
         {{ComputerList::main, sixty_four}}},
        {"order = \"\"\n[mist]\norder = \"\"\n[main]\nmist = 1\norder = 5\n",
         {"p/computers.toml line 1: fields before the first [table] belong to none and are passed over",
          "p/computers.toml line 2: there is no order [mist]",
          "p/computers.toml line 5: unknown field 'mist'",
          "p/computers.toml line 6: 'order' must be a string of entries"},
         {}},
        {"[merchants]\norder = \"\"\n[main]\norder = \"\"\n[founded]\norder = \"\"\n",
         {},
         {{ComputerList::founded, {}}, {ComputerList::main, {}}, {ComputerList::merchants, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        OrdersRead applied;
        read_orders(applied, "p", c.text);
        EXPECT_EQ(applied.warnings, c.warnings);
        // The lists come back in the order of the ComputerList values, not of the text: merchants,
        // main, founded is expected as founded, main, merchants.
        EXPECT_EQ(applied.orders, c.orders);
        EXPECT_TRUE(applied.producers.empty());
    }
}

// The [main] table before the broken line is sound and would leave an entry if applied, so the
// empty result shows that the whole text is parsed before anything is changed.
TEST(ComputersFile, AParseFailureAppliesNothing) {
    OrdersRead applied;
    read_orders(applied, "p", "[main]\norder = \"\"\n[citizens\n");
    ASSERT_EQ(applied.warnings.size(), 1u);
    // With position 0, rfind matches only at the start. This pins the file and line but leaves the
    // parser's own wording free.
    EXPECT_EQ(applied.warnings[0].rfind("p/computers.toml line 3: ", 0), 0u) << applied.warnings[0];
    EXPECT_TRUE(applied.orders.empty());
}

// An order equal to the built-in list is stored as no change at all, so package b removes what
// package a set for citizens, while a's empty main list stays.
TEST(ComputersFile, AListBackToItsBuiltInFormDropsAnEarlierPackagesOrder) {
    const assets::Goods goods;
    const std::string built_in = order_text(default_order(ComputerList::citizens), goods);
    OrdersRead applied;
    read_orders(applied, "a", "[citizens]\norder = \"market 1\"\n[main]\norder = \"\"\n");
    // Both lists must be present first, or the removal below would prove nothing.
    ASSERT_EQ(applied.orders.size(), 2u);
    read_orders(applied, "b", "[citizens]\norder = " + halvkit::core::data_string(built_in) + "\n");
    EXPECT_TRUE(applied.warnings.empty()) << applied.warnings.front();
    EXPECT_EQ(applied.orders, (std::vector<ComputerOrder>{{ComputerList::main, {}}}));
}

// Bad fields are refused one by one and keep their defaults, while good fields of the same table
// take effect. A table for an unknown producer gives a single warning and its fields are not
// looked at.
TEST(ComputersFile, ChangesProducerSlots) {
    OrdersRead applied;
    std::string twenty;
    // Makes the names halvoria:20001 to halvoria:20020, four more than a counts list takes.
    for (int i = 0; i < 20; ++i) twenty += (i == 0 ? "halvoria:" : ", halvoria:") + std::to_string(20001 + i);
    read_orders(
        applied, "a",
        "[producer.market]\nattempts = 1\n"
        "[\"producer.\"]\nattempts = 1\n"
        "[producer.bakery]\nafter = \"bakery\"\nattempts = 0\nwait = \"money\"\nbuilding = \"halvoria:0\"\n"
        "fertile = \"wine\"\nmist = 1\n"
        "[producer.mill]\nafter = \"\"\nattempts = 256\nbuilding = \"pkg:loom\"\ncounts = \"" +
            twenty + "\"\n");
    EXPECT_EQ(
        applied.warnings,
        (Strings{
            "a/computers.toml line 1: there is no producer 'market' (the producers of an order: "
            "woodcutter, bakery, ...)",
            "a/computers.toml line 3: there is no producer '' (the producers of an order: woodcutter, "
            "bakery, ...)",
            "a/computers.toml line 6: [producer.bakery] 'after' is another producer of an order or \"\"",
            "a/computers.toml line 7: [producer.bakery] 'attempts' is a number from 1 to 255",
            "a/computers.toml line 9: [producer.bakery] 'building' names no building (halvoria:<name> or "
            "<package>:<name>)",
            "a/computers.toml line 11: [producer.bakery] 'mist' is no field of a producer and is passed "
            "over",
            "a/computers.toml line 14: [producer.mill] 'attempts' is a number from 1 to 255",
            "a/computers.toml line 16: [producer.mill] 'counts' names more than 16 buildings; the rest "
            "are passed over"}));
    // The tables for 'market' and the empty name must leave no producer behind.
    ASSERT_EQ(applied.producers.size(), 2u);
    // Producers are kept by slot number, so the mill (4) comes before the bakery (5) although the
    // text names the bakery first.
    ComputerProducer mill{kMillSlot};
    // An empty 'after' is a value of its own, meaning no producer, and not a field left out.
    mill.after = kNoSlot;
    mill.building = 21000;
    // The first 16 names are kept, 20001 to 20016; the excess does not spoil the list.
    for (std::uint32_t i = 0; i < 16; ++i) mill.counts.push_back(20001 + i);
    ComputerProducer bakery{kBakerySlot};
    bakery.wait = 1;
    bakery.fertile = 50;
    EXPECT_EQ(applied.producers, (std::vector<ComputerProducer>{mill, bakery}));

    // The next read adds to the same warnings, so the old ones are cleared to compare only those
    // of package b.
    applied.warnings.clear();
    read_orders(
        applied, "b",
        "[producer.bakery]\nattempts = \"3\"\nfertile = \"\"\ncounts = 3\n[producer.mill]\ncounts = \"\"\n");
    EXPECT_EQ(applied.warnings,
              (Strings{"b/computers.toml line 2: [producer.bakery] 'attempts' is a number from 1 to 255",
                       "b/computers.toml line 4: [producer.bakery] 'counts' is a list of buildings"}));
    // An empty fertile resets to 0 and an empty counts clears the list. What b leaves out or gets
    // wrong keeps the value from a: the bakery still has wait 1, and the mill its building and
    // 'after'.
    bakery.fertile = 0;
    mill.counts.clear();
    EXPECT_EQ(applied.producers, (std::vector<ComputerProducer>{mill, bakery}));
}

// With a null producer list the producer tables are passed over in silence, even attempts = 0 and
// the unknown 'market', which both warn when a list is given.
TEST(ComputersFile, ProducerTablesNeedTheProducerList) {
    std::vector<ComputerOrder> orders;
    Strings warnings;
    const assets::Goods goods;
    // Called directly because read_orders always hands over a producer list.
    apply_computers_file(orders, "p", "[producer.bakery]\nattempts = 0\n[producer.market]\n", warnings, goods,
                         nullptr, {}, {});
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(orders.empty());
}

TEST(ComputersFile, WrittenOrdersReadBackAsTheSameNeeds) {
    const assets::Goods goods = package_goods();
    // A public building of a package has no built-in word, so the same slots must go to both
    // order_text and read_orders for its name to survive the round trip.
    ComputerSlot temple = own_public_slot(0, "temple", 21000, std::uint64_t{1} << 13);
    std::vector<ComputerSlot> slots = original_computer_slots();
    slots.push_back(temple);
    // The index serves both as the ComputerList value and as the place of its name, so the two
    // must stay in step.
    for (std::size_t list = 0; list < kComputerLists; ++list) {
        SCOPED_TRACE(kComputerListNames[list]);
        OrdersRead applied;
        const std::string text = order_text(default_order(static_cast<ComputerList>(list)), goods, slots);
        read_orders(applied, "p",
                    "[" + std::string(kComputerListNames[list]) +
                        "]\norder = " + halvkit::core::data_string(text) + "\n",
                    slots);
        EXPECT_TRUE(applied.warnings.empty()) << applied.warnings.front();
        // Success shows as an empty result, since a list that reads back equal to the built-in one
        // is not stored. A need changed on the way would leave an entry here.
        EXPECT_TRUE(applied.orders.empty());
    }
    Needs changed;
    // Takes each kind at its largest number, info.most, with each gold setting. Crops are left out
    // because main refuses them; they have their own round trip below.
    for (const NeedKindInfo& info : kKindInfo) {
        if (info.kind == NeedKind::crop) continue;
        // These three kinds name a thing through their id, which must be one the reader knows:
        // ware 60 is readable only because package_goods lists it. The other kinds keep 0.
        std::uint8_t id = 0;
        if (info.kind == NeedKind::producer) id = kBakerySlot;
        if (info.kind == NeedKind::public_) id = temple.number;
        if (info.kind == NeedKind::ware) id = 60;
        for (const When gold : {When::never, When::always, When::at_4000, When::at_5000, When::at_8000}) {
            changed.push_back(file_need(info.kind, info.most, id, When::never, gold));
        }
    }
    // The loop above leaves the condition at never, so the remaining conditions are tried here on
    // two kinds that accept them.
    for (const When condition : {When::always, When::at_4000, When::at_5000, When::at_8000}) {
        changed.push_back(file_need(NeedKind::public_, 3, kChapelSlot, condition, When::at_4000));
        changed.push_back(file_need(NeedKind::luxury, 2, 0, condition, When::never));
    }
    // Written in parts of at most kMostNeeds, because a longer list would be cut off with a
    // warning and not compare equal. The min keeps the last part from running past the end.
    for (std::size_t begin = 0; begin < changed.size(); begin += kMostNeeds) {
        const Needs part(
            changed.begin() + static_cast<std::ptrdiff_t>(begin),
            changed.begin() + static_cast<std::ptrdiff_t>(std::min(begin + kMostNeeds, changed.size())));
        OrdersRead applied;
        read_orders(applied, "p",
                    "[main]\norder = " + halvkit::core::data_string(order_text(part, goods, slots)) + "\n",
                    slots);
        EXPECT_TRUE(applied.warnings.empty()) << applied.warnings.front();
        EXPECT_EQ(applied.orders, (std::vector<ComputerOrder>{{ComputerList::main, part}}));
    }
    Needs crops;
    // A crop is written as its bare word, so its number is 0 and the id carries the crop:
    // crop_wine reads as id 50.
    for (const ComputerWord& crop : kCropNames) crops.push_back(file_need(NeedKind::crop, 0, crop.value));
    OrdersRead applied;
    read_orders(applied, "p",
                "[first_crops]\norder = " + halvkit::core::data_string(order_text(crops, goods)) + "\n");
    EXPECT_TRUE(applied.warnings.empty()) << applied.warnings.front();
    EXPECT_EQ(applied.orders, (std::vector<ComputerOrder>{{ComputerList::first_crops, crops}}));
}

// A package's public building is looked up before the crops, package goods
// and kind words, so one named like a kind word takes the word.
TEST(ComputersFile, APackagePublicBuildingNamedLikeAKindWordTakesTheWord) {
    std::vector<ComputerSlot> slots = original_computer_slots();
    slots.push_back(own_public_slot(0, "luxury", 21000, std::uint64_t{1} << 13));
    OrdersRead applied;
    // Only the whole word is taken over: "luxury 6" becomes a need for the package's building,
    // while "colony_luxury 2" still means the kind.
    read_orders(applied, "p", "[main]\norder = \"luxury 6, colony_luxury 2\"\n", slots);
    EXPECT_TRUE(applied.warnings.empty()) << applied.warnings.front();
    EXPECT_EQ(applied.orders,
              (std::vector<ComputerOrder>{{ComputerList::main,
                                           {file_need(NeedKind::public_, 6, slots.back().number),
                                            file_need(NeedKind::colony_luxury, 2)}}}));
}

TEST(ComputersFile, TheSamplePackagesTownPlanAppliesWithoutAWarning) {
    const assets::Goods goods;
    std::vector<ComputerSlot> slots;
    Strings warnings;
    // Runs before the orders are read, because the resulting slots are handed to that read. The
    // list starts empty and must come out as the full original set with the package's changes in
    // it.
    apply_slots_file(slots, "harbour", halvwrite::kHarbourSlots, warnings, goods, {}, nullptr);
    OrdersRead applied;
    read_orders(applied, "harbour", halvwrite::kHarbourComputers, slots);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(applied.warnings.empty()) << applied.warnings.front();

    // Just two fields may differ from the originals; the comparison of whole lists catches a
    // change to any other slot.
    std::vector<ComputerSlot> changed = original_computer_slots();
    for (ComputerSlot& slot : changed) {
        if (slot.number == kWoodcutterSlot) slot.single_below_stock = 20;
        if (slot.number == kFireBrigadeSlot) slot.min_houses = 4;
    }
    EXPECT_EQ(slots, changed);
    const std::span<const ComputerNeed> pioneers = default_order(ComputerList::pioneers);
    // A changed list is stored whole, so the expectation is the built-in pioneers followed by the
    // one added need, not the addition alone.
    Needs more_pioneers(pioneers.begin(), pioneers.end());
    more_pioneers.push_back(file_need(NeedKind::public_, 1, kFireBrigadeSlot));
    const Needs founded = {file_need(NeedKind::market, 1), file_need(NeedKind::producer, 2, kFisherSlot),
                           file_need(NeedKind::producer, 1, kWoodcutterSlot), file_need(NeedKind::houses, 8)};
    EXPECT_EQ(applied.orders, (std::vector<ComputerOrder>{{ComputerList::founded, founded},
                                                          {ComputerList::pioneers, more_pioneers}}));
    // Fields not set here must still hold their defaults, as the producers are compared whole.
    ComputerProducer bakery{kBakerySlot};
    bakery.wait = 1;
    ComputerProducer fisher{kFisherSlot};
    fisher.attempts = 4;
    EXPECT_EQ(applied.producers, (std::vector<ComputerProducer>{bakery, fisher}));
}

}  // namespace
}  // namespace tavro::sim
