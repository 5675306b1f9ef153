/*
 * Checks the computer player's orders, which are lists of needs saying what to build, and the
 * changes a game makes to producer slots. The tests follow an order through the code: looked up by
 * list number with the built-in list as fallback, judged by the overloads of valid, then written
 * as text. The larger tests run tables of a label, an input and the wanted result, and
 * SCOPED_TRACE names the failing row. The tests share nothing but the built-in lists, whose
 * addresses are compared to tell the fallback from a copy.
 */
#include "sim/ai/town/computer_orders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/goods.h"

namespace tavro::sim {
namespace {

using K = ComputerNeed::Kind;
using W = ComputerNeed::When;
using Orders = std::vector<ComputerOrder>;
using Producers = std::vector<ComputerProducer>;

// The defaults stand for a plain need, as a condition of never and a gold word of always both
// print nothing: need(K::castle, 0, 0) reads "castle".
ComputerNeed need(K kind, std::uint8_t id, std::uint32_t number, W condition = W::never, W gold = W::always) {
    return {kind, id, number, condition, gold};
}

// Takes the list as a bare number, so that a test can also build an order for list 24, which has
// no built-in one. Leaving out the needs gives an empty order, which is not the same as no order.
ComputerOrder order(std::uint8_t list, std::vector<ComputerNeed> needs = {}) {
    return {static_cast<ComputerList>(list), std::move(needs)};
}

// Every built-in list as computers.toml would write it.
TEST(ComputerOrders, TheBuiltInListsAsTheirText) {
    // The position of a text decides which list it is held against; the last, index 23, is the
    // crop order that first_crop draws on. A built-in list that is added, moved or edited needs
    // the same change here.
    const std::array<const char*, kComputerLists> texts = {
        "market 1, fisher 1, woodcutter 1, houses 8",
        "market 0, processing",
        "quarry 1, woodcutter 1, stonemason 1",
        "market 0, woodcutter 1, houses 8, chapel 0 covered, houses 16, cattle 2, butcher 1",
        "market 0, woodcutter 2, sheep 2, weaving_hut 1, fisher 2, cattle 2, butcher 1, houses 18, chapel 0 "
        "covered, quarry 1, stonemason 1, houses 24",
        "market 0, sheep 2, weaving_hut 1, fisher 2, houses 18, chapel 0 covered, quarry 1, stonemason 2, "
        "houses 22, cattle 2, butcher 1, fire_brigade 1",
        "market 0, houses 18, chapel 0 covered, houses 24, fire_brigade 1, doctor 1, processing, "
        "colony_luxury 128, tower 6",
        "market 0, chapel 0 covered, houses 24, fire_brigade 1, doctor 1, processing",
        "market 0, kontor 2, fisher 3, woodcutter 2, grain_farm 4, mill 2, bakery 1, quarry 1, stonemason 1, "
        "houses 30, chapel 0 covered, houses 32, sheep 4, weaving_hut 2, castle",
        "processing gold_4000, iron_tools gold_4000, luxury 4 one_crop gold_4000",
        "market 0, chapel 0 covered, houses 34, castle, processing, iron_tools, luxury 4 one_crop",
        "processing, weapons, market 0, kontor 3, tavern 1 covered_4000, school 1 covered_4000, doctor 1 "
        "covered_4000, quarry 1, stonemason 1, fire_brigade 1 covered_4000, chapel 0 covered, houses 36, "
        "castle, iron_tools, luxury 6 one_crop, roads_if_mason",
        "processing, weapons, market 0, tavern 1 covered_4000, school 1 covered_4000, doctor 1 covered_4000, "
        "gallows 1 covered, fire_brigade 1 covered, castle, cattle 4, butcher 2, chapel 0 covered, houses "
        "38, sheep 6, weaving_hut 3, monument, iron_tools, luxury 6, tower 6 gold_4000, roads_if_mason, "
        "colony 2",
        "processing, weapons, market 0, tavern 0 covered_4000, school 0 covered_4000, doctor 0 covered_4000, "
        "castle, gallows 2 covered, fire_brigade 1 covered, cattle 4, chapel 0 covered, houses 48, quarry 1, "
        "stonemason 1, iron_tools, luxury 6, tower 16 gold_4000, roads_if_mason, colony 2",
        "processing, weapons, market 0, castle, tavern 0 covered_4000, school 0 covered_4000, doctor 0 "
        "covered_4000, gallows 1 covered, fire_brigade 1 covered, cattle 4, butcher 2, chapel 0 covered, "
        "houses 40, quarry 1, stonemason 2, monument, iron_tools, luxury 8 one_crop, colony 3",
        "bath_house 1, church 1",
        "tower 16 gold_5000, roads_if_mason",
        "weapons, market 0, castle, kontor 4, tavern 0 covered_4000, school 0 covered_4000, doctor 0 "
        "covered_4000, gallows 1 covered, fire_brigade 1 covered, bath_house 1, church 1, cattle 6, butcher "
        "3, houses 42, shipyard, monument, processing, iron_tools, luxury 8 one_crop",
        "tower 16 gold_5000, roads_if_mason, colony 3",
        "weapons, market 0, castle, kontor 4, tavern 0 covered_4000, school 0 covered_4000, doctor 0 "
        "covered_4000, gallows 1 covered, fire_brigade 1 covered, bath_house 1, church 1, cattle 6, butcher "
        "3, houses 42, shipyard, monument, processing, iron_tools, luxury 8",
        "tower 20 gold_4000, roads_if_mason, colony 3",
        "processing, weapons, market 0, castle, tailor 1, chapel 0 covered, tavern 0 covered_8000, school 0 "
        "covered_8000, doctor 0 covered_8000, gallows 1 covered, fire_brigade 1 covered, bath_house 1 "
        "covered_8000, church 1 covered_8000, cattle 6, butcher 3, houses 44, goldsmith 1, shipyard, "
        "monument, iron_tools, luxury 10 one_crop, tower 16 gold_5000, roads_if_mason",
        "processing, weapons, market 0, castle, kontor 4, chapel 0 covered, tavern 0, school 0, doctor 0, "
        "gallows 1 covered, fire_brigade 1 covered, bath_house 1, church 1, college 1 covered_8000, theatre "
        "1 covered_8000, cattle 6, butcher 3, houses 46, goldsmith 1, shipyard, monument, iron_tools, luxury "
        "10 one_crop, tower 20 gold_4000, roads_if_mason, colony 4",
        "crop_ore, crop_spices, crop_tobacco, crop_wine",
    };
    const assets::Goods goods;
    for (std::size_t list = 0; list < kComputerLists; ++list) {
        SCOPED_TRACE(kComputerListNames[list]);
        const auto needs = default_order(static_cast<ComputerList>(list));
        EXPECT_EQ(order_text(needs, goods), texts[list]);
        // On failure the need is printed alone, through a span of one, so the message names the
        // need that broke a rule and not just its list.
        for (const ComputerNeed& n : needs) EXPECT_TRUE(valid(n)) << order_text({&n, 1}, goods);
        // Addresses are compared, not contents: with no orders in the game, order_of has to hand
        // out the built-in storage itself.
        EXPECT_EQ(order_of({}, static_cast<ComputerList>(list)).data(), needs.data());
    }
    EXPECT_TRUE(default_order(static_cast<ComputerList>(24)).empty());
    EXPECT_TRUE(default_order(static_cast<ComputerList>(255)).empty());
}

TEST(ComputerOrders, TheGamesOrderElseTheBuiltInOne) {
    const Orders orders = {order(3), order(5, {need(K::market, 0, 2)}), order(24, {need(K::castle, 0, 0)})};
    // The empty order given for list 3 wins over the built-in one, so a game can switch a list
    // off. Treating empty as missing would bring the built-in needs back.
    EXPECT_TRUE(order_of(orders, ComputerList::pioneers).empty());
    EXPECT_EQ(order_of(orders, ComputerList::second).size(), 1u);
    EXPECT_EQ(order_of(orders, ComputerList::founded).data(), default_order(ComputerList::founded).data());
    // The lookup goes by number alone, so an order for list 24 is found although valid refuses it.
    // List 25 has neither a game's order nor a built-in one and comes back empty.
    EXPECT_EQ(order_of(orders, static_cast<ComputerList>(24)).size(), 1u);
    EXPECT_TRUE(order_of(orders, static_cast<ComputerList>(25)).empty());
    EXPECT_TRUE(order_of({}, static_cast<ComputerList>(24)).empty());
}

// first_crop takes the crops of list 23 and picks the one at the player's index modulo their
// count. The built-in order holds 2, 47, 46 and 50, so index 6 gives 6 mod 4 = 2, hence 46. Needs
// of other kinds are not counted: with 48, a market and 51, index 3 gives 3 mod 2 = 1, hence 51.
// An order without crops gives 0 and does not fall back to the built-in crops.
TEST(ComputerOrders, TheFirstCropOfAPlayer) {
    const struct {
        const char* what;
        Orders orders;
        std::uint32_t index;
        std::uint8_t crop;
    } cases[] = {
        {"player 1", {}, 1, 47},
        {"player 2", {}, 2, 46},
        {"player 3", {}, 3, 50},
        {"player 4", {}, 4, 2},
        {"index 6 of 4 crops", {}, 6, 46},
        {"index 0", {}, 0, 2},
        {"the highest index", {}, 0xffffffff, 50},
        {"an empty order", {order(23)}, 1, 0},
        {"an order without crops", {order(23, {need(K::market, 0, 1)})}, 1, 0},
        {"the game's crops",
         {order(23, {need(K::crop, 48, 0), need(K::market, 0, 1), need(K::crop, 51, 0)})},
         3,
         51},
        {"another list's crops", {order(22, {need(K::crop, 48, 0)})}, 1, 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(first_crop(c.orders, c.index), c.crop);
    }
}

// What a need may carry depends on its kind: a condition suits a public building or a luxury, but
// not a producer or a castle, and kontor runs from 1 to 4. A public id must name a public slot or
// lie in 205 to 254, the numbers package buildings get. A crop takes neither a number nor a gold
// word, and 45 is refused as a crop id although a producer change may name it as fertile.
TEST(ComputerOrders, WhichNeedsAreValid) {
    const struct {
        const char* what;
        ComputerNeed need;
        bool valid;
    } cases[] = {
        {"a tavern covered at 4000", need(K::public_, 14, 0, W::at_4000), true},
        {"a tavern never taken", need(K::public_, 14, 0, W::at_4000, W::never), true},
        {"a tavern of 1000", need(K::public_, 14, 1000), true},
        {"a tavern of 1001", need(K::public_, 14, 1001), false},
        {"a public need of a producer slot", need(K::public_, 1, 1), false},
        {"a public need of slot 42", need(K::public_, 42, 1), false},
        {"a public need for 204", need(K::public_, 204, 1), false},
        {"a public need for 205", need(K::public_, 205, 1), true},
        {"a public need for 254", need(K::public_, 254, 1), true},
        {"a public need for 255", need(K::public_, 255, 1), false},
        {"a fisher", need(K::producer, 31, 2), true},
        {"a producer need of a public slot", need(K::producer, 10, 1), false},
        {"a producer need of a tower", need(K::producer, 39, 1), false},
        {"a producer need of a special slot", need(K::producer, 32, 1), false},
        {"a producer need with a condition", need(K::producer, 31, 2, W::always), false},
        {"kontor 0", need(K::kontor, 0, 0), false},
        {"kontor 1", need(K::kontor, 0, 1), true},
        {"kontor 4", need(K::kontor, 0, 4), true},
        {"kontor 5", need(K::kontor, 0, 5), false},
        {"colony_luxury 0", need(K::colony_luxury, 0, 0), false},
        {"colony_luxury 10000", need(K::colony_luxury, 0, 10000), true},
        {"colony_luxury 10001", need(K::colony_luxury, 0, 10001), false},
        {"a castle", need(K::castle, 0, 0, W::never, W::at_8000), true},
        {"a castle of 1", need(K::castle, 0, 1), false},
        {"a castle with a condition", need(K::castle, 0, 0, W::always), false},
        {"a market with an id", need(K::market, 1, 0), false},
        {"luxury one_crop at 5000", need(K::luxury, 0, 4, W::at_5000, W::at_4000), true},
        {"a crop", need(K::crop, 2, 0), true},
        {"a crop never taken", need(K::crop, 2, 0, W::never, W::never), false},
        {"a crop at 4000", need(K::crop, 47, 0, W::never, W::at_4000), false},
        {"crop 45", need(K::crop, 45, 0), false},
        {"crop 51", need(K::crop, 51, 0), true},
        {"a crop of a number", need(K::crop, 51, 1), false},
        {"a ware 58", need(K::ware, 58, 0), false},
        {"a ware 59", need(K::ware, 59, 1000), true},
        {"kind 18", need(static_cast<K>(18), 0, 0), false},
        {"condition 5", need(K::luxury, 0, 1, static_cast<W>(5)), false},
        {"gold 5", need(K::market, 0, 1, W::never, static_cast<W>(5)), false},
    };
    // Kind 18 and the two values of 5 are casts, so valid has to check the range of an enum field
    // itself and cannot rely on its type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(valid(c.need), c.valid);
    }
}

// Lists must come in rising order with no number twice, which rules out two competing orders for
// one list. One bad need refuses the whole: kontor 0 fails although the market before it is fine.
TEST(ComputerOrders, WhichOrdersAreValid) {
    // 64 needs are the most an order may hold. The need is valid by itself and may be repeated, so
    // the count alone tells the two vectors apart.
    std::vector<ComputerNeed> most(64, need(K::houses, 0, 8));
    std::vector<ComputerNeed> beyond(65, need(K::houses, 0, 8));
    const struct {
        const char* what;
        Orders orders;
        bool valid;
    } cases[] = {
        {"none", {}, true},
        {"an empty order", {order(0)}, true},
        {"lists 3 then 5", {order(3), order(5)}, true},
        {"lists 5 then 3", {order(5), order(3)}, false},
        {"two orders of one list", {order(4), order(4)}, false},
        {"list 23", {order(23, {need(K::crop, 49, 0)})}, true},
        {"list 24", {order(24)}, false},
        {"64 needs", {order(1, most)}, true},
        {"65 needs", {order(1, beyond)}, false},
        {"a need that is not valid", {order(1, {need(K::market, 0, 1), need(K::kontor, 0, 0)})}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(valid(c.orders), c.valid);
    }
}

// A change sets just the fields it alters, and is valid with none set. Its slot must be a
// producer, so towers, public buildings and special slots are refused. In after, 255 stands for no
// predecessor and passes, while the slot itself or a tower does not. Fertile may be 0 for no crop;
// 45 and 51 pass, and their outer neighbours 44 and 52 fail.
TEST(ComputerOrders, WhichProducerChangesAreValid) {
    // Wraps one change in a list, since valid judges whole lists. Fields the setter leaves alone
    // stay unset, so a refused case has a single cause.
    const auto change = [](std::uint8_t slot, auto&& set) {
        ComputerProducer p{.slot = slot};
        set(p);
        return Producers{p};
    };
    const auto nothing = [](ComputerProducer&) {};
    const struct {
        const char* what;
        Producers producers;
        bool valid;
    } cases[] = {
        {"none", {}, true},
        {"nothing set", change(5, nothing), true},
        {"every field",
         change(5,
                [](ComputerProducer& p) {
                    p.building = 20501;
                    p.attempts = 255;
                    p.fertile = 45;
                    p.after = 3;
                    p.wait = 3;
                    p.counts = std::vector<std::uint32_t>(16, 20501);
                }),
         true},
        {"a tower", change(39, nothing), false},
        {"a public building", change(10, nothing), false},
        {"a special slot", change(32, nothing), false},
        {"slot 42", change(42, nothing), false},
        {"after itself", change(5, [](ComputerProducer& p) { p.after = 5; }), false},
        {"after none", change(5, [](ComputerProducer& p) { p.after = 255; }), true},
        {"after a tower", change(5, [](ComputerProducer& p) { p.after = 40; }), false},
        {"fertile 0", change(5, [](ComputerProducer& p) { p.fertile = 0; }), true},
        {"fertile 44", change(5, [](ComputerProducer& p) { p.fertile = 44; }), false},
        {"fertile 51", change(5, [](ComputerProducer& p) { p.fertile = 51; }), true},
        {"fertile 52", change(5, [](ComputerProducer& p) { p.fertile = 52; }), false},
        {"attempts 0", change(5, [](ComputerProducer& p) { p.attempts = 0; }), false},
        {"wait 4", change(5, [](ComputerProducer& p) { p.wait = 4; }), false},
        {"17 counts", change(5, [](ComputerProducer& p) { p.counts.resize(17, 20501); }), false},
        {"building 0", change(5, [](ComputerProducer& p) { p.building = 0; }), false},
        {"slots 5 then 3", {{.slot = 5}, {.slot = 3}}, false},
        {"slot 5 twice", {{.slot = 5}, {.slot = 5}}, false},
        {"slots 3 then 5", {{.slot = 3}, {.slot = 5}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(valid(c.producers), c.valid);
    }
    // The attempts differ so that a lookup taking the first entry, or going by position, would
    // show. Slot 4 lies between the two and gives null.
    const Producers two = {{.slot = 3, .attempts = 1}, {.slot = 5, .attempts = 2}};
    ASSERT_NE(producer_change(two, 5), nullptr);
    EXPECT_EQ(producer_change(two, 5)->attempts, 2);
    EXPECT_EQ(producer_change(two, 4), nullptr);
}

TEST(ComputerOrders, NeedsAsText) {
    // Ware 71 gets its name from a package. Ware 70 has none, and the writer falls back to
    // "ware:70" so that the good can still be told.
    assets::Goods goods;
    assets::OwnGood silk;
    silk.ware = 71;
    silk.id = "pkg:silk";
    goods.own_goods.push_back(silk);
    // Position 0 gives the package slot number 254. A need for 253 therefore matches no slot and
    // prints an empty name before its number.
    const std::vector<ComputerSlot> slots = {own_public_slot(0, "pkg_temple", 30001, 0x2000)};
    const struct {
        const char* what;
        std::vector<ComputerNeed> needs;
        const char* text;
    } cases[] = {
        {"nothing", {}, ""},
        {"luxury and a castle never",
         {need(K::luxury, 0, 4, W::always, W::at_4000), need(K::castle, 0, 0, W::never, W::never)},
         "luxury 4 one_crop gold_4000, castle never"},
        {"an unknown good", {need(K::ware, 70, 0)}, "ware:70 0"},
        {"a package good", {need(K::ware, 71, 3, W::never, W::at_8000)}, "pkg:silk 3 gold_8000"},
        {"a package's public building", {need(K::public_, 254, 1, W::at_5000)}, "pkg_temple 1 covered_5000"},
        {"a public building of none of the slots", {need(K::public_, 253, 1)}, " 1"},
        {"a producer need of a public slot", {need(K::producer, 10, 2)}, " 2"},
        {"a tavern covered", {need(K::public_, 14, 0, W::always)}, "tavern 0 covered"},
        {"a crop", {need(K::crop, 49, 0)}, "crop_cotton"},
        {"kontor at 5000", {need(K::kontor, 0, 3, W::never, W::at_5000)}, "kontor 3 gold_5000"},
    };
    // The word for a condition follows the kind: always prints "one_crop" for a luxury but
    // "covered" for a public building.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(order_text(c.needs, goods, slots), c.text);
    }
    EXPECT_EQ(order_text(std::vector<ComputerNeed>{need(K::public_, 254, 1)}, goods), " 1");
    EXPECT_EQ(when_word("covered", W::never), "");
    EXPECT_EQ(when_word("covered", W::always), "covered");
    EXPECT_EQ(when_word("gold", W::at_8000), "gold_8000");
}

// A name is given only when number and kind both match. Slot 5 is a producer, so asking for a
// public building of that number yields nothing instead of "bakery". Number 42 is a gap in the
// built-in table.
TEST(ComputerOrders, SlotNamesByKind) {
    const std::vector<ComputerSlot> further = {own_public_slot(0, "pkg_temple", 30001, 0x2000)};
    EXPECT_EQ(name_of(ComputerSlot::Kind::producer, 5, further), "bakery");
    EXPECT_EQ(name_of(ComputerSlot::Kind::public_building, 5, further), "");
    EXPECT_EQ(name_of(ComputerSlot::Kind::public_building, 10, further), "chapel");
    EXPECT_EQ(name_of(ComputerSlot::Kind::public_building, 254, further), "pkg_temple");
    EXPECT_EQ(name_of(ComputerSlot::Kind::producer, 254, further), "");
    EXPECT_EQ(name_of(ComputerSlot::Kind::tower, 39, {}), "wood_tower");
    EXPECT_EQ(name_of(ComputerSlot::Kind::special, 42, {}), "");
}

// The text holds just the fields that are set. Fertile 0 and after 255 count as set and print as
// empty quotes, which takes the crop or the predecessor away, whereas an unset field is left out.
// The name is looked up among the producers, so tower 39 leaves it blank.
TEST(ComputerOrders, ProducerChangesAsText) {
    const struct {
        const char* what;
        ComputerProducer change;
        const char* text;
    } cases[] = {
        {"the bakery", {.slot = 5, .attempts = 3, .wait = 1}, "[producer.bakery] attempts = 3 wait = money"},
        {"nothing set", {.slot = 31}, "[producer.fisher]"},
        {"every field",
         {.slot = 1,
          .building = 20503,
          .attempts = 4,
          .fertile = 45,
          .after = 3,
          .wait = 2,
          .counts = {1, 20, 300}},
         "[producer.woodcutter] building = halvoria:20503 attempts = 4 fertile = \"grain\" after = "
         "\"grain_farm\" "
         "wait = unlock counts = halvoria:1 halvoria:20 halvoria:300"},
        {"after none and no crop",
         {.slot = 3, .fertile = 0, .after = 255},
         "[producer.grain_farm] fertile = \"\" after = \"\""},
        {"a tower", {.slot = 39, .wait = 0}, "[producer.] wait = none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(producer_text(c.change), c.text);
    }
}

}  // namespace
}  // namespace tavro::sim
