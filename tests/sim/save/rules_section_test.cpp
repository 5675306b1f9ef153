/*
 * Checks how rules are stored: a 32-bit count, then six bytes for each pair of a 16-bit key and a
 * 32-bit value. Bytes built by hand go through read(), and rules go through written() and come
 * apart again in pairs_of(), so reading and writing are tested apart and then together in round
 * trips. Expected results of reading start from absent_rules() and not from Rules{}, since that is
 * what missing keys read as. The last test covers the presets, which change a Rules in place and
 * store nothing.
 */
#include "sim/save/rules_section.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tavro::sim::save {
namespace {

using Pairs = std::vector<std::pair<std::uint16_t, std::uint32_t>>;

// The count is given apart from the pairs, so a test can store one that disagrees with the bytes
// behind it.
std::vector<std::uint8_t> stored(const Pairs& pairs, std::uint32_t count) {
    halvkit::core::ByteWriter out;
    out.u32(count);
    for (const auto& [key, value] : pairs) {
        out.u16(key);
        out.u32(value);
    }
    return out.bytes;
}

std::vector<std::uint8_t> stored(const Pairs& pairs) {
    return stored(pairs, static_cast<std::uint32_t>(pairs.size()));
}

// left is what the section did not consume. rules is filled on failure too, so tests can see what
// a failed read returns.
struct Read {
    Rules rules;
    bool ok = false;
    std::uint64_t left = 0;
};

Read read(const std::vector<std::uint8_t>& bytes) {
    halvkit::core::ByteReader in(bytes);
    StateIn state(in);
    Reader reader{state};
    Read result;
    result.rules = read_rules(reader);
    result.ok = reader.ok();
    result.left = in.remaining();
    return result;
}

std::vector<std::uint8_t> written(const Rules& rules) {
    halvkit::core::ByteWriter out;
    Writer writer{out};
    write_rules(writer, rules);
    return out.bytes;
}

// The pairs of a stored form, in their order.
Pairs pairs_of(const std::vector<std::uint8_t>& bytes) {
    halvkit::core::ByteReader in(bytes);
    const std::uint32_t count = in.u32().value_or(0);
    // Four bytes of count and six for each pair: 14 pairs take 88. Widening count first keeps the
    // product from wrapping at 32 bits where size_t is larger.
    EXPECT_EQ(bytes.size(), 4 + std::size_t{count} * 6);
    Pairs pairs;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The key is read in its own statement: the order in which call arguments are evaluated is
        // unspecified, so two reads inside emplace_back could swap.
        const std::uint16_t key = in.u16().value_or(0);
        pairs.emplace_back(key, in.u32().value_or(0));
    }
    return pairs;
}

TEST(RulesSection, AbsentKeysReadAsHalvoriasBalance) {
    const Rules absent = absent_rules();
    EXPECT_EQ(absent.cities_per_island, 7);
    EXPECT_FALSE(absent.bread);
    EXPECT_FALSE(absent.hunting);
    EXPECT_FALSE(absent.large_ship_holds);
    Rules others = absent;
    // After this call the rest must equal the defaults, so the absent values differ from Rules{}
    // in nothing that the call does not set.
    use_tavrolan_balance(others);
    EXPECT_EQ(others, Rules{});
}

struct ReadCase {
    const char* name;
    Pairs pairs;
    void (*expect)(Rules&);  // applied to the absent column
};

// Each case feeds its pairs in the order given. Numbers past a range stop at its end and are
// compared unsigned, so cities -1 gives 31; cheats are the exception, where 3 gives 0. Key 53
// turns volcanoes 0 into 3 whichever of the two keys comes first, but leaves 2 alone. Key 26 with
// 0 clears what key 29 set, while key 41 with 0 has no effect.
TEST(RulesSection, ReadingFitsEveryValueToItsField) {
    // clang-format off
    const ReadCase cases[] = {
        {"no pairs", {}, [](Rules&) {}},
        {"volcanoes 9 is 2", {{7, 9}}, [](Rules& r) { r.volcanoes = 2; }},
        {"key 7 alone knows no rare volcanoes", {{7, 0}}, [](Rules& r) { r.volcanoes = 0; }},
        {"rare volcanoes", {{7, 0}, {53, 1}}, [](Rules& r) { r.volcanoes = 3; }},
        {"rare volcanoes before key 7", {{53, 1}, {7, 0}}, [](Rules& r) { r.volcanoes = 3; }},
        {"key 53 leaves volcanoes on", {{7, 2}, {53, 1}}, [](Rules& r) { r.volcanoes = 2; }},
        {"cities 0 is 1", {{60, 0}}, [](Rules& r) { r.cities_per_island = 1; }},
        {"cities 100 is 31", {{60, 100}}, [](Rules& r) { r.cities_per_island = 31; }},
        {"cities -1 is 31", {{60, 0xFFFFFFFF}}, [](Rules& r) { r.cities_per_island = 31; }},
        {"refund percent 250 is 100", {{2, 250}}, [](Rules& r) { r.refund_percent = 100; }},
        {"refund 7 is 2", {{1, 7}}, [](Rules& r) { r.refund = 2; }},
        {"endless ore by key 26", {{26, 1}}, [](Rules& r) { r.ore_veins = 2; }},
        {"key 26 with 0", {{29, 1}, {26, 0}}, [](Rules& r) { r.ore_veins = 0; }},
        {"ore veins 5 is 2", {{29, 5}}, [](Rules& r) { r.ore_veins = 2; }},
        {"droughts 9 is 4", {{6, 9}}, [](Rules& r) { r.droughts = 4; }},
        {"moving, plagues, fires, pirates, computers at most 2",
         {{46, 3}, {51, 4}, {52, 5}, {23, 6}, {30, 7}},
         [](Rules& r) { r.moving = r.plagues = r.fires = r.pirates = r.computers = 2; }},
        {"reveal by key 27", {{27, 1}}, [](Rules& r) { r.reveal = Reveal::original; }},
        {"all settlements by key 27", {{27, 2}}, [](Rules& r) { r.reveal = Reveal::all; }},
        {"nothing revealed by key 41", {{27, 2}, {41, 1}}, [](Rules& r) { r.reveal = Reveal::none; }},
        {"key 41 with 0 changes nothing", {{27, 2}, {41, 0}}, [](Rules& r) { r.reveal = Reveal::all; }},
        {"inverted keys", {{42, 1}, {44, 5}}, [](Rules& r) { r.ship_purchases = false; r.trade_carts = false; }},
        {"inverted keys with 0", {{42, 0}, {44, 0}}, [](Rules&) {}},
        {"cheats 2", {{50, 2}}, [](Rules& r) { r.cheats = 2; }},
        {"cheats 3 is 0", {{50, 1}, {50, 3}}, [](Rules& r) { r.cheats = 0; }},
        {"32-bit fields as they are", {{3, 0xFFFFFFFB}, {9, 7}, {5, 0x7FFFFFFF}},
         [](Rules& r) { r.ships = -5; r.units = 7; r.game_speed = 0x7FFFFFFF; }},
        {"bools are any value but 0", {{28, 2}, {49, 0x80000000}, {55, 1}, {4, 0}},
         [](Rules& r) { r.bread = r.hunting = r.large_ship_holds = true; r.resources = false; }},
        {"bugs by key", {{31, 1}, {32, 9}, {10, 1}, {61, 1}, {43, 0}},
         [](Rules& r) { r.bugs.gallows = r.bugs.fire_risk = r.bugs.classic_ai = r.bugs.towers_near_enemies = true; }},
        {"victory limits", {{12, 9}, {17, 250}, {19, 7}, {11, 0xFFFFFFFF}, {21, 0}, {22, 0}},
         [](Rules& r) {
             // Key 12 stops at 4, key 17 at 100 and key 19 at 3, while key 11 keeps its 32 bits
             // and reads as -1.
             r.victory.class_ = 4;
             r.victory.islands = 100;
             r.victory.monument = 3;
             r.victory.inhabitants = -1;
             r.victory.all = false;
             r.victory.computers = false;
         }},
        {"unknown keys are skipped", {{0, 1}, {54, 1}, {62, 1}, {0xFFFF, 1}, {1, 1}}, [](Rules& r) { r.refund = 1; }},
        {"the last of a key wins", {{3, 10}, {3, 20}}, [](Rules& r) { r.ships = 20; }},
    };
    // clang-format on
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from Rules{} would fail even the case with no pairs, as absent bread and
        // hunting are false.
        Rules expected = absent_rules();
        c.expect(expected);
        const Read got = read(stored(c.pairs));
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(got.left, 0u);
        EXPECT_EQ(got.rules, expected);
    }
}

// Two pairs take 16 bytes with their count. A count of 3 asks for 22 and one of 0xFFFFFFFF for
// more than 25 billion, so neither can be met.
TEST(RulesSection, ACountTheBytesCannotHoldFails) {
    const Pairs two = {{1, 2}, {3, 4}};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> short_by_one = stored(two);
    short_by_one.pop_back();
    const Case cases[] = {
        {"count 0xFFFFFFFF", stored(two, 0xFFFFFFFF)},
        {"count 3 over two pairs", stored(two, 3)},
        {"one byte short", short_by_one},
        {"no count", {1, 0, 0}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read got = read(c.bytes);
        EXPECT_FALSE(got.ok);
        // No half-read rules may come out: refund 2 from the first whole pair would show here.
        EXPECT_EQ(got.rules, absent_rules());
    }
    // Bytes behind the pairs are the caller's.
    std::vector<std::uint8_t> longer = stored(two);
    longer.push_back(9);
    const Read got = read(longer);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.left, 1u);
}

TEST(RulesSection, TheDefaultsStoreFourteenPairs) {
    // Pairs are compared with their order, in which 60 stands before 49 and 55. Keys 28, 60, 49
    // and 55 are needed even at the defaults: without them reading gives 7 cities instead of 16
    // and false for the other three.
    const Pairs expected = {{1, 0}, {2, 50},  {3, 100}, {4, 1},  {5, 8},   {6, 0},  {7, 0},
                            {8, 0}, {9, 250}, {10, 0},  {28, 1}, {60, 16}, {49, 1}, {55, 1}};
    EXPECT_EQ(pairs_of(written(Rules{})), expected);
}

TEST(RulesSection, RareVolcanoesAreStoredAsTwoKeys) {
    Rules rules;
    rules.volcanoes = 3;
    const Pairs pairs = pairs_of(written(rules));
    // Key 7 is the seventh pair of the default form. A reader that knows key 7 but not key 53 gets
    // 0 from it.
    EXPECT_EQ(pairs[6], (std::pair<std::uint16_t, std::uint32_t>{7, 0}));
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::pair<std::uint16_t, std::uint32_t>{53, 1}),
              pairs.end());
    EXPECT_EQ(read(written(rules)).rules.volcanoes, 3);
}

// Ore veins and the revealed map keep the keys older readers know: each
// value has its key, and reads back as it was.
TEST(RulesSection, OreVeinsAndTheRevealedMapByTheirKeys) {
    const struct {
        const char* what;
        void (*change)(Rules&);
        std::pair<std::uint16_t, std::uint32_t> pair;
    } cases[] = {
        {"finite ore veins", [](Rules& r) { r.ore_veins = 1; }, {29, 1}},
        {"endless ore veins", [](Rules& r) { r.ore_veins = 2; }, {26, 1}},
        {"nothing revealed", [](Rules& r) { r.reveal = Reveal::none; }, {41, 1}},
        {"every settlement revealed", [](Rules& r) { r.reveal = Reveal::all; }, {27, 2}},
    };
    const Pairs plain = pairs_of(written(Rules{}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rules rules;
        c.change(rules);
        const Pairs pairs = pairs_of(written(rules));
        // One pair more than the defaults need: the change must neither replace a pair nor bring a
        // second one.
        EXPECT_EQ(pairs.size(), plain.size() + 1);
        EXPECT_NE(std::find(pairs.begin(), pairs.end(), c.pair), pairs.end());
        EXPECT_EQ(read(written(rules)).rules, rules);
    }
    // A key no program knows yet is passed over.
    EXPECT_EQ(read(stored({{70, 5}, {3, 4}})).rules.ships, 4);
    EXPECT_TRUE(read(stored({{70, 5}})).ok);
}

TEST(RulesSection, VictoryConditionsAreStoredWholeOnceOneDiffers) {
    Rules plain;
    Rules timed;
    timed.victory.minutes = 90;
    EXPECT_NE(plain, timed);
    const Pairs a = pairs_of(written(plain));
    const Pairs b = pairs_of(written(timed));
    // ASSERT stops the test here, because the loop below indexes twelve pairs from a.size() on.
    ASSERT_EQ(b.size(), a.size() + 12);
    for (std::uint16_t key = 11; key <= 22; ++key) {
        SCOPED_TRACE(key);
        EXPECT_EQ(b[a.size() + key - 11].first, key);
    }
    // Offset 9 is key 20, the minutes.
    EXPECT_EQ(b[a.size() + 9].second, 90u);
    EXPECT_EQ(read(written(timed)).rules.victory, timed.victory);
}

// Any rules inside their fields' ranges come back as they were stored.
TEST(RulesSection, RandomRulesRoundTrip) {
    // A fixed seed and plain remainders give the same 500 rules on each run with whichever
    // standard library, which the standard distributions do not promise.
    std::mt19937 random(1719);
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint8_t>(random() % n); };
    const auto any = [&] { return static_cast<std::int32_t>(random()); };
    const auto flip = [&] { return random() % 2 == 1; };
    for (int i = 0; i < 500; ++i) {
        SCOPED_TRACE(i);
        Rules r;
        r.refund = pick(3);
        r.refund_percent = pick(101);
        r.moving = pick(3);
        r.ships = any();
        r.units = any();
        // 1 to 31, the range reading clamps to; a 0 would come back as 1 and fail the comparison.
        r.cities_per_island = 1 + pick(31);
        r.resources = flip();
        r.reveal_resources = flip();
        r.game_speed = any();
        r.droughts = pick(5);
        r.volcanoes = pick(4);
        r.plagues = pick(3);
        r.fires = pick(3);
        r.pirates = pick(3);
        r.pirate_nests = flip();
        r.trader_prices = flip();
        r.trader_reach = flip();
        r.ore_veins = pick(3);
        r.computers = pick(3);
        r.bread = flip();
        r.ship_purchases = flip();
        r.computer_cities = flip();
        r.trade_carts = flip();
        r.hunting = flip();
        r.large_ship_holds = flip();
        r.reveal = static_cast<Reveal>(pick(3));
        r.fertile_fields = flip();
        r.climate_crops = flip();
        r.big_ore_veins = flip();
        r.cheats = pick(3);
        // Each switch gets its own draw, so two that share or swap keys are noticed. A new switch
        // has to be listed here, or it keeps its default in all rounds.
        for (bool* bug : {&r.bugs.fire_risk, &r.bugs.gallows, &r.bugs.robber_victims, &r.bugs.robber_flight,
                          &r.bugs.goldsheep, &r.bugs.building_radius, &r.bugs.infertile_fields,
                          &r.bugs.remote_trade, &r.bugs.remote_repair, &r.bugs.small_yard_warships,
                          &r.bugs.native_land, &r.bugs.land_behind_walls, &r.bugs.ship_shots_through_walls,
                          &r.bugs.towers_near_enemies, &r.bugs.classic_ai}) {
            *bug = flip();
        }
        // About half the rounds keep the default conditions, so forms with and without keys 11 to
        // 22 both occur.
        if (flip()) {
            r.victory.inhabitants = any();
            r.victory.class_ = pick(5);
            r.victory.class_inhabitants = any();
            r.victory.money = any();
            r.victory.balance = any();
            r.victory.eliminate = flip();
            r.victory.islands = pick(101);
            r.victory.score = any();
            r.victory.monument = pick(4);
            r.victory.minutes = any();
            r.victory.all = flip();
            r.victory.computers = flip();
        }
        const Read got = read(written(r));
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(got.left, 0u);
        EXPECT_EQ(got.rules, r);
    }
}

TEST(RulesSection, Presets) {
    Rules rules;
    // Set to odd values first: cheats and pirates must go back to their defaults, the victory
    // conditions must stay.
    rules.victory.score = 5000;
    rules.victory.all = false;
    rules.cheats = 2;
    rules.pirates = 1;
    use_halvoria_rules(rules);

    Rules halvoria;
    halvoria.moving = 2;
    halvoria.ships = 33;
    halvoria.units = 100;
    halvoria.cities_per_island = 7;
    halvoria.resources = false;
    halvoria.game_speed = 4;
    halvoria.pirate_nests = false;
    halvoria.trader_reach = false;
    halvoria.bread = false;
    halvoria.ship_purchases = false;
    halvoria.computer_cities = false;
    halvoria.trade_carts = false;
    halvoria.hunting = false;
    halvoria.large_ship_holds = false;
    halvoria.bugs = {true, true, true, true, true, true, true, true,
                     true, true, true, true, true, true, true};
    halvoria.victory.score = 5000;  // the victory conditions stay
    halvoria.victory.all = false;
    EXPECT_EQ(rules, halvoria);

    Rules balance;
    // A drought level shows that the balance presets leave disasters alone.
    balance.droughts = 4;
    use_halvoria_balance(balance);
    EXPECT_EQ(balance.cities_per_island, 7);
    EXPECT_FALSE(balance.bread || balance.hunting || balance.large_ship_holds);
    EXPECT_EQ(balance.droughts, 4);
    use_tavrolan_balance(balance);
    // Put back by hand, as use_tavrolan_balance leaves it at 4 and the comparison would see it.
    balance.droughts = 0;
    EXPECT_EQ(balance, Rules{});

    Rules disasters;
    disasters.droughts = 4;
    disasters.volcanoes = 3;
    disasters.plagues = 2;
    disasters.fires = 1;
    disasters.pirates = 2;
    // Four of these five fields go back to their defaults; pirates keeps its 2.
    use_halvoria_disasters(disasters);
    Rules expected;
    expected.pirates = 2;
    EXPECT_EQ(disasters, expected);
}

}  // namespace
}  // namespace tavro::sim::save
