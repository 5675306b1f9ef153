/*
 * Tests how apply_decoded puts a decoded save into a World that already exists. A test takes a
 * Decoded from minimal(), adds the parts it is about and checks what applied() returns, often
 * against the base World. applied() works on a copy, so one test can run several variants against
 * the same base, and a change to `world` between two calls counts for the later one. Some parts
 * replace the base's values, some merge with them by key, and some need a partner part or a
 * matching count to have an effect.
 */
#include "sim/save/apply.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "sim/disasters/drought.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Names = std::vector<std::string>;

// The base World: two players, two cities on island 0, a shipyard and a
// castle, two islands; the players carry state of every kind.
struct ApplyCase : ::testing::Test {
    fixture::SavedWorld saved;
    World& world = saved.world;

    // The values are chosen so that one carried over can be told from one that was reset. Several
    // depend on the player's index (victories 7 and 8, state_int 0x90 and 0x91), which shows up a
    // value copied from the wrong player.
    ApplyCase() {
        for (std::size_t i = 0; i < world.players.size(); ++i) {
            Player& player = world.players[i];
            player.scores = {1, 2, 3, static_cast<std::uint32_t>(40 + i)};
            player.victories = static_cast<std::uint16_t>(7 + i);
            player.purchases = 100;
            player.state_int = static_cast<std::int32_t>(0x90 + i);
            player.state_short_a = 11;
            player.state_bytes[1] = 5;
            player.mission = 0;
        }
        world.missions.resize(2);
        City& home = world.cities[0];
        home.trade.resize(3);
        home.trade[2].sell = 1;
        home.goodwill = {7, 8};
        home.purchases = 64;
        home.monument_credit = 3;
        home.monument_time = 9000;
        home.material_clock = 1234;
        home.population_mark = 19;
        home.give_up_count = 2;
        home.ledger.minutes = 5;
        home.attacked_time = 777;
        // The merge tests rely on building 0 being the shipyard and building 1 the castle:
        // progress belongs to the one, weapons to the other.
        world.cost_buildings[0].progress = 50;
        world.cost_buildings[0].flag = 1;
        world.cost_buildings[1].weapons = {1, 2, 3};
    }

    // The three parts a stream must hold, each as the World has it.
    Decoded minimal() const {
        Decoded d;
        d.world.emplace();
        // The clock, like the deposits below, repeats the base's, so that a result doesn't differ
        // from the base in these.
        d.world->clock_ms = static_cast<std::int64_t>(world.time_ms);
        d.islands.emplace();
        for (const WorldIsland& island : world.islands) {
            Decoded::IslandPart& part = d.islands->emplace_back();
            part.number = island.number;
            part.deposits = island.deposits;
        }
        d.players = world.players;
        // Blanked but for a new name: whatever else of the base shows up in a result's players was
        // carried over by apply_decoded and didn't come from this part.
        for (Player& player : *d.players) {
            player = Player{};
            player.name = "new";
        }
        return d;
    }

    // `d` comes by value, so a test can go on changing its own after the call, whatever
    // apply_decoded does to the one it is given. A failure is reported here and the copy is
    // returned as it then stands.
    World applied(Decoded d) const {
        World copy = world;
        const auto result = apply_decoded(copy, d);
        EXPECT_TRUE(result.ok()) << result.error().message;
        return copy;
    }
};

TEST_F(ApplyCase, TheThreePartsAloneLeaveTheRestAsItWas) {
    // Balance and tutorial get values in the base first, because a stream without their parts puts
    // both back to their defaults instead of keeping what the base had.
    world.balance.building_values.push_back({20004, 1, 5});
    world.balance.climates.push_back({"pkg:wet", 0, 2, {}, {}, {}, 0, {}});
    world.balance.general[3] = 99;
    world.tutorial = 1;
    World result = applied(minimal());
    EXPECT_EQ(result.balance, Balance{});
    EXPECT_EQ(result.tutorial, 0);
    EXPECT_FALSE(result.edited);
    // An exact match and not a search for names: a further difference that world_differences
    // reports fails the test as well, which is how the kept values are covered.
    const Names changed = fixture::world_differences(result, world);
    // The islands took ISLE's values, which this one leaves at zero.
    EXPECT_EQ(changed, (Names{"players", "balance", "tutorial", "edited", "islands[0]"}));
}

TEST_F(ApplyCase, WorldValues) {
    Decoded d = minimal();
    Decoded::WorldPart& part = *d.world;
    part.clock_ms = 500;
    part.next_city_name = 4;
    part.level = 3;
    part.level_flags = 0x41;
    part.droughts_from_ms = 99;
    // The stored phase is cut down: 40 is 32 + 8, and 8 is what the World gets, joined with the
    // kDroughtPhaseDrawn flag.
    part.drought_phase = 40;
    part.house_cycles[15] = {1500, 7};
    part.growth_cycles[31] = {2500, 3};
    part.next_disaster_number = 17;
    // Eight generators, numbered 0 to 7; the last becomes {107, 15}, from 7 + 100 and 2 * 7 + 1.
    // The World has a ninth, which the part doesn't reach and which has to keep its state.
    for (std::uint64_t i = 0; i < 8; ++i) part.generators.push_back({i + 100, 2 * i + 1});
    d.world_extra = 3000;
    d.tutorial = true;
    const halvkit::core::Random ninth = world.random[8];
    World result = applied(d);
    EXPECT_EQ(result.time_ms, 500u);
    EXPECT_EQ(result.city_name_cursor, 4u);
    EXPECT_EQ(result.drought_level, 3);
    EXPECT_EQ(result.flags, 0x41u);
    EXPECT_EQ(result.next_drought_ms, 99u);
    EXPECT_EQ(result.drought_pattern, 8 | kDroughtPhaseDrawn);
    EXPECT_EQ(result.house_clocks[15], 1500u);
    EXPECT_EQ(result.house_phases[15], 7);
    EXPECT_EQ(result.growth.timers[31], 2500u);
    EXPECT_EQ(result.growth.phases[31], 3);
    EXPECT_EQ(result.next_disaster_number, 17u);
    EXPECT_EQ(result.random[7], (halvkit::core::Random{107, 15}));
    EXPECT_EQ(result.random[8], ninth);
    EXPECT_EQ(result.scenario_value, 3000u);
    EXPECT_EQ(result.tutorial, 1);

    // Without WRL2 and a drought phase those values stay.
    world.drought_pattern = 5 | kDroughtPhaseDrawn;
    // The base's phase 5 differs from the 8 applied above, so the check can tell a kept value from
    // one left over from the earlier stream.
    d = minimal();
    result = applied(d);
    EXPECT_EQ(result.scenario_value, world.scenario_value);
    EXPECT_EQ(result.drought_pattern, 5 | kDroughtPhaseDrawn);
}

// PLAY with as many players as before and no PSTA or SCOR: the new players
// carry the old ones' state and counters.
TEST_F(ApplyCase, PlayersWithoutTheirStateKeepTheOldState) {
    World result = applied(minimal());
    ASSERT_EQ(result.players.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.players[i].name, "new");
        EXPECT_EQ(result.players[i].scores, world.players[i].scores);
        EXPECT_EQ(result.players[i].victories, world.players[i].victories);
        EXPECT_EQ(result.players[i].state_int, world.players[i].state_int);
        EXPECT_EQ(result.players[i].mission, 0);
    }
    EXPECT_EQ(result.diplomacy.player_count, 2u);

    // Another number of players keeps what PLAY gave them, and the
    // diplomacy is made anew for them.
    Decoded three = minimal();
    // Three against the base's two: the pairing by index is dropped for the whole list, so even
    // player 0, whom the base knows, ends with PLAY's zero victories instead of the base's 7.
    three.players->resize(3);
    (*three.players)[2].victories = 4;
    result = applied(three);
    EXPECT_EQ(result.players[0].victories, 0);
    EXPECT_EQ(result.players[0].scores, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(result.players[2].victories, 4);
    EXPECT_EQ(result.diplomacy.player_count, 3u);
}

TEST_F(ApplyCase, PlayerStatesAndTheirVersionTwoValues) {
    Decoded d = minimal();
    d.players->resize(3);
    // Three states against a base of two players: the first two have a partner in the base and the
    // third has none, so both sides of the version 1 rule below are covered.
    d.player_states = std::vector<Player>(3);
    for (std::size_t i = 0; i < 3; ++i) {
        Player& state = (*d.player_states)[i];
        state.victories = static_cast<std::uint16_t>(20 + i);
        // 0x7 marks the state's own value. Version 1 must pass over it for the base's 0x90, while
        // the full version, chosen by player_states_full, must take it. The third player gets
        // neither in version 1 but 0, since PLAY left it blank.
        state.state_int = 0x7;
        state.player_id = 99;
        state.gates_closed() = 1;
        state.mission = static_cast<std::uint8_t>(i);  // 2 is the number of missions
    }
    // With two missions, 0 and 1 are kept and 2 is one too many, so that player ends with 255.
    d.missions.emplace().missions.resize(2);
    World result = applied(d);
    EXPECT_EQ(result.players[0].victories, 20);
    EXPECT_EQ(result.players[2].player_id, 99u);
    EXPECT_EQ(result.players[1].gates_closed(), 1);
    EXPECT_EQ(result.players[0].mission, 0);
    EXPECT_EQ(result.players[1].mission, 1);
    EXPECT_EQ(result.players[2].mission, 255);
    // Version 1 states: the character comes from the base World's player of
    // the same index, and stays as PLAY left it beyond the base's players.
    EXPECT_EQ(result.players[0].state_int, world.players[0].state_int);
    EXPECT_EQ(result.players[1].state_short_a, 11);
    EXPECT_EQ(result.players[2].state_int, 0);
    d.player_states_full = true;
    result = applied(d);
    EXPECT_EQ(result.players[0].state_int, 0x7);
    // The states don't set state_short_a, so the full version brings 0 where the base had 11: a
    // full state replaces the old values even where it holds defaults.
    EXPECT_EQ(result.players[1].state_short_a, 0);

    // Score counters, one per player.
    d = minimal();
    // Two sets of counters for two players, matched by position: player 1 gets the 8s in place of
    // the base's 1, 2, 3, 41.
    d.scores.emplace().counters = {{{9, 9, 9, 9}}, {{8, 8, 8, 8}}};
    result = applied(d);
    EXPECT_EQ(result.players[1].scores, (std::array<std::uint32_t, 4>{8, 8, 8, 8}));
}

TEST_F(ApplyCase, FactionsAndBalance) {
    Decoded d = minimal();
    d.factions.emplace();
    d.factions->factions = world.factions;
    d.factions->factions.push_back({"pkg:guild", FactionBehaviour::settlers, {}, {}, 4, true, {}});
    // One entry per player. 5 lies within the faction list as extended above and is kept; 9 is
    // past its end and falls back to 0.
    d.factions->player_factions = {5, 9};
    // The World's balance is put together from separate parts: `general` from here, building
    // values and climates from their own. This stream has no figure values, so those end up empty.
    d.balance.emplace().general[2] = 61;
    d.building_values = {{20004, 1, 5}};
    // The pair {1, 1} gives climate 1 to islands[1]. Here the island is meant by its place in the
    // list, unlike in the parts that use the island's number, which is 2 for this same island.
    d.climates = Decoded::ClimatePart{{{"pkg:wet", 0, 2, {}, {}, {}, 0, {}}}, {{1, 1}}};
    World result = applied(d);
    EXPECT_EQ(result.factions.size(), world.factions.size() + 1);
    EXPECT_EQ(result.players[0].faction, 5);
    EXPECT_EQ(result.players[1].faction, 0);  // beyond the factions
    EXPECT_EQ(result.balance.general[2], 61u);
    EXPECT_EQ(result.balance.building_values.size(), 1u);
    EXPECT_TRUE(result.balance.figure_values.empty());
    ASSERT_EQ(result.balance.climates.size(), 1u);
    EXPECT_EQ(result.islands[1].climate_index, 1);
    EXPECT_EQ(result.islands[0].climate_index, 0);
}

// An island's values can be read from its fields and from header(), partly in another unit or
// packed into bits. The test reads both, so that neither can be left behind.
TEST_F(ApplyCase, IslandsTakeTheirValuesInBothCopies) {
    Decoded d = minimal();
    Decoded::IslandPart& part = (*d.islands)[1];
    part.census_step = 3;
    part.deer_spots[2] = {1, 300, 4, 60000};
    part.drought_level = 9;
    // The header counts in units of 100 ms: 123456 becomes 1234 with the rest cut off, while the
    // field keeps the full value.
    part.drought_end_ms = 123456;
    part.drought_pending = true;
    part.craters = {{4, 5, 140}};
    part.erupted = true;
    // SlotSet(6) holds slots 1 and 2; the SlotSet(0x200) of the exploration part holds slot 9.
    // Afterwards the deposit knows 9 and not 1, so the explored set replaces the island part's set
    // instead of being joined with it.
    part.deposits = {{3, 1, 2, assets::SlotSet(6), 1, 20}};
    part.fertility = 0x40;
    // Entries are matched to the islands by position. The header packs the flags, entry n into bit
    // n: false, true, false, true sets bits 1 and 3, which is 0xA.
    d.explored.emplace(2);
    (*d.explored)[1].explored = {false, true, false, true};
    (*d.explored)[1].deposits = {assets::SlotSet(0x200)};
    (*d.explored)[0].deposits.resize(2);
    World result = applied(d);
    const WorldIsland& island = result.islands[1];
    EXPECT_EQ(island.census_step, 3);
    EXPECT_EQ(island.header().state_a, 3);
    EXPECT_EQ(island.slots[2].x, 300);
    EXPECT_EQ(island.drought, 9);
    EXPECT_EQ(island.header().drought, 9);
    EXPECT_EQ(island.drought_end_ms, 123456u);
    EXPECT_EQ(island.header().drought_time, 1234u);
    EXPECT_EQ(island.drought_start, 1);
    EXPECT_EQ(island.header().drought_start, 1);
    EXPECT_EQ(island.craters, (std::vector<Crater>{{4, 5, 140}}));
    EXPECT_EQ(island.header().craters.size(), 1u);
    EXPECT_EQ(island.flag2, 1);
    EXPECT_EQ(island.header().flag2, 1);
    EXPECT_EQ(island.fertility, 0x40u);
    ASSERT_EQ(island.deposits.size(), 1u);
    EXPECT_TRUE(island.deposits[0].known.contains(9));
    EXPECT_FALSE(island.deposits[0].known.contains(1));
    EXPECT_EQ(island.explored, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(island.header().explored, 0xAu);
    EXPECT_EQ(island.number, 2);
}

TEST_F(ApplyCase, EachTileOverrideRenewsItsBlock) {
    Decoded d = minimal();
    Decoded::TileOverride first;
    // An override names its island by number, so 1 means islands[0].
    first.island = 1;
    first.x = 3;
    first.y = 4;
    first.cell = MapCell{fixture::kRoad - 20000, 2, 3, 1, 0, 7};
    Decoded::TileOverride second = first;
    second.x = 5;
    // Layer 1 is the ground: this override is read back with ground_cell() and not with cell().
    second.layer = 1;
    Decoded::TileOverride third = first;
    third.x = 17;
    // x 3 and 5 lie in the map's first block, 17 in the second. The overrides are applied in
    // order, each with a new revision: the first block is renewed twice and keeps the later value,
    // and the second block's, given last, is higher still.
    d.tiles = {first, second, third};
    const std::vector<std::uint64_t> before = world.islands[0].map.revisions;
    World result = applied(d);
    const IslandMap& map = result.islands[0].map;
    EXPECT_EQ(map.cell(3, 4), first.cell);
    EXPECT_EQ(map.ground_cell(5, 4), first.cell);
    EXPECT_EQ(map.cell(17, 4), first.cell);
    ASSERT_EQ(map.revisions.size(), 2u);
    // Compared with the other block's old revision, because the numbers rise over the whole map
    // and not block by block.
    EXPECT_GT(map.revisions[0], before[1]);  // renewed twice, the later value
    EXPECT_GT(map.revisions[1], map.revisions[0]);
    EXPECT_EQ(result.islands[1].map.revisions, world.islands[1].map.revisions);
}

TEST_F(ApplyCase, ScenarioPartsAndTheirPartners) {
    Decoded d = minimal();
    d.scenario_rules = Rules{};  // without SCNI: no effect
    // These small parts come without the part they belong to: pictures without goods, public
    // buildings without classes, messages without levels. They must be dropped and not written
    // into the base's own goods, classes or levels. The parts from the scenario's name on need no
    // partner and do apply.
    d.good_pictures = {{60, "pkg:pic"}};
    d.class_public_buildings = {{0, {4}}};
    d.level_messages = {{0, "pkg:msg"}};
    d.scenario_name = "pkg:second";
    d.markers = {{"only", 0, 1, 1, 1, 1}};
    d.scenario_script = "print()";
    d.editor_state = {'a', '\n'};
    d.campaign = World::CampaignPart{"pkg:tour", 2, {1, 2}};
    d.scripts = {ScriptState{"pkg", 1, 3, {}, {}}};
    d.packages.emplace();
    world.scenario_info.reset();
    World result = applied(d);
    EXPECT_FALSE(result.scenario_info.has_value());
    EXPECT_EQ(result.goods, world.goods);
    EXPECT_EQ(result.resident_classes, world.resident_classes);
    EXPECT_EQ(result.levels, world.levels);
    EXPECT_EQ(result.package_scenario, "pkg:second");
    EXPECT_EQ(result.markers.size(), 1u);
    EXPECT_EQ(result.scenario_script, "print()");
    EXPECT_EQ(result.editor_state.size(), 2u);
    ASSERT_TRUE(result.campaign_part.has_value());
    EXPECT_EQ(result.campaign_part->carried_bytes, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(result.scripts.size(), 1u);
    EXPECT_TRUE(result.packages.has_value());

    // With their partners the small parts go into them, as far as they name one.
    d = minimal();
    ScenarioInfo info;
    info.names = {{"en", "X"}};
    d.scenario_info = info;
    Rules rules;
    rules.ships = 9;
    d.scenario_rules = rules;
    assets::Goods goods;
    assets::OwnGood good;
    good.ware = 60;
    good.id = "pkg:salt";
    goods.own_goods.push_back(good);
    d.goods = goods;
    // The pictures, public buildings and messages each have one entry that finds its target and
    // one that doesn't: ware 61 isn't among the goods, class 1 is past the single class, and level
    // 2 is past levels 0 and 1. Such entries are passed over and the stream still applies.
    d.good_pictures = {{60, "pkg:pic"}, {61, "pkg:none"}};
    d.resident_classes = std::vector<assets::ResidentClass>(1);
    d.class_public_buildings = {{0, {4, 8}}, {1, {16}}};
    d.levels = std::vector<assets::InfraLevel>(2);
    d.level_messages = {{1, "halvoria:3"}, {2, "pkg:none"}};
    result = applied(d);
    ASSERT_TRUE(result.scenario_info.has_value());
    EXPECT_EQ(result.scenario_info->rules, rules);
    EXPECT_EQ(result.goods.own_goods[0].picture, "pkg:pic");
    EXPECT_EQ(result.resident_classes[0].public_buildings, (std::vector<std::uint64_t>{4, 8}));
    EXPECT_EQ(result.levels[1].message, "halvoria:3");
    EXPECT_FALSE(result.levels[0].message.has_value());
    // A description without SRUL has no rules of its own.
    d.scenario_info = info;
    d.scenario_rules.reset();
    world.scenario_info->rules = rules;
    EXPECT_FALSE(applied(d).scenario_info->rules.has_value());
}

TEST_F(ApplyCase, RandomFertilityClaimsAndUnlocks) {
    Decoded d = minimal();
    world.islands[0].random_fertility = true;
    // The list holds island numbers and is taken as complete: island 1 had the flag, isn't listed
    // and loses it, island 2 gains it, and 77 matches no island.
    d.random_fertility_islands = std::vector<std::uint16_t>{2, 77};
    // A claim is {x, y, player}. Island 2 is 16 cells wide and high, so x 16 and y 16 are just
    // outside, and 32 is too high for a player. That leaves {3, 4, 1}, which lands at 3 + 4 * 16 =
    // 67. The one claim for island 1 lies outside its map.
    d.claims = {{2, {{3, 4, 1}, {16, 0, 1}, {0, 16, 1}, {1, 1, 32}}}, {1, {{20, 0, 1}}}, {77, {{0, 0, 1}}}};
    // The seven values go to places 1 to 7 of the eight in `unlocked`, with 0 at place 0. The
    // second entry names player 2, and there are just players 0 and 1.
    d.unlocks = {{1, {1, 2, 3, 4, 5, 6, 7}}, {2, {9, 9, 9, 9, 9, 9, 9}}};
    world.islands[0].claims.clear();
    World result = applied(d);
    EXPECT_FALSE(result.islands[0].random_fertility);
    EXPECT_TRUE(result.islands[1].random_fertility);
    // Only a claim that fits makes a grid.
    EXPECT_TRUE(result.islands[0].claims.empty());
    ASSERT_EQ(result.islands[1].claims.size(), 256u);
    EXPECT_EQ(result.islands[1].claims[3 + 4 * 16], 1);
    // 255 marks a cell without a claim: one of the 256 cells is claimed, so 255 of them hold 255.
    EXPECT_EQ(std::count(result.islands[1].claims.begin(), result.islands[1].claims.end(), 255), 255);
    EXPECT_EQ(result.players[1].unlocked, (std::array<std::uint32_t, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// A city of CITY that the base has keeps the values other sections carry,
// when those sections are absent; not its give-up count, ledger or army values.
TEST_F(ApplyCase, CitiesMergeWithTheBaseCities) {
    Decoded d = minimal();
    City home = fixture::make_city(0, 0, 0);
    home.name = "Home";
    City fresh = fixture::make_city(1, 4, 1);
    // CITY decides which cities exist: the base's city 0/1 isn't in it and is gone afterwards, 0/0
    // is matched and merged, and 1/4 is new.
    d.cities = {home, fresh};
    World result = applied(d);
    ASSERT_EQ(result.cities.size(), 2u);
    const City* merged = result.city(0, 0);
    ASSERT_NE(merged, nullptr);
    const City& base = world.cities[0];
    EXPECT_EQ(merged->name, "Home");
    EXPECT_EQ(merged->trade, base.trade);
    EXPECT_EQ(merged->goodwill, base.goodwill);
    EXPECT_EQ(merged->purchases, base.purchases);
    EXPECT_EQ(merged->monument_time, base.monument_time);
    EXPECT_EQ(merged->material_clock, base.material_clock);
    EXPECT_EQ(merged->population_mark, base.population_mark);
    EXPECT_EQ(merged->give_up_count, 0);
    EXPECT_EQ(merged->ledger.minutes, 0u);
    EXPECT_EQ(merged->attacked_time, 0);
    EXPECT_EQ(result.city(0, 1), nullptr);
    ASSERT_NE(result.city(1, 4), nullptr);

    // The city-keyed parts, for known cities only.
    d.city_stats = {{0, 0, 11, 12}, {0, 9, 1, 1}};
    d.material_clocks = {{1, 4, 5}};
    d.population_marks = {{1, 4, 21}};
    d.give_up_counts = {{0, 0, 3}};
    // No city is set on the ledger, so its key is 0/0 by default and it goes to the home city.
    Decoded::CityLedger ledger;
    ledger.minutes = 8;
    ledger.wares.resize(3);
    d.ledgers = {ledger};
    d.scores.emplace().counters.resize(2);
    d.scores->city_clocks = {{1, 4, 6, 700}, {5, 5, 1, 1}};
    result = applied(d);
    EXPECT_EQ(result.city(0, 0)->purchases, 11);
    EXPECT_EQ(result.city(0, 0)->sales, 12);
    EXPECT_EQ(result.city(1, 4)->material_clock, 5u);
    EXPECT_EQ(result.city(1, 4)->population_mark, 21);
    EXPECT_EQ(result.city(0, 0)->give_up_count, 3);
    EXPECT_EQ(result.city(0, 0)->ledger.minutes, 8u);
    EXPECT_EQ(result.city(0, 0)->ledger.wares.size(), 3u);
    EXPECT_EQ(result.city(1, 4)->monument_credit, 6);
    EXPECT_EQ(result.city(1, 4)->monument_time, 700);

    // Without CITY they change nothing.
    d = minimal();
    // The base does have a city 0/0, so this is no failed lookup: the entries are left out because
    // the stream has no CITY.
    d.city_stats = {{0, 0, 11, 12}};
    d.give_up_counts = {{0, 0, 3}};
    d.population_marks = {{0, 0, 1}};
    EXPECT_EQ(applied(d).cities, world.cities);
}

TEST_F(ApplyCase, CostBuildingsMergeByTheirKey) {
    Decoded d = minimal();
    CostBuilding shipyard;
    shipyard.kind = CostBuilding::shipyard;
    shipyard.x = 11;
    shipyard.y = 6;
    shipyard.flag = 0;
    CostBuilding other;
    other.kind = CostBuilding::military;
    other.x = 1;
    other.y = 1;
    other.flag = 1;
    // The order is the reverse of the base's, so the shipyard moves from place 0 to place 1. It
    // has to bring its progress of 50 along, found by key, while its flag 0 comes from the stream.
    // The castle at 1/1 isn't the one the base has, so it doesn't get the weapons 1, 2, 3.
    d.cost_buildings = {other, shipyard};
    World result = applied(d);
    ASSERT_EQ(result.cost_buildings.size(), 2u);
    EXPECT_EQ(result.cost_buildings[0].x, 1);
    EXPECT_EQ(result.cost_buildings[0].weapons, (std::array<std::uint32_t, 3>{}));
    EXPECT_EQ(result.cost_buildings[1].progress, 50u);
    EXPECT_EQ(result.cost_buildings[1].flag, 0);

    // The fleet's shipyard records by position, and the army's arms.
    d.fleet.emplace().shipyards.resize(2);
    d.fleet->shipyards[1].order = 2;
    d.fleet->shipyards[1].ship_figure = 1023;
    // Replaces the 50 that the merge by key carried over: the fleet's record is the later word on
    // a yard.
    d.fleet->shipyards[1].progress = 70;
    d.fleet->shipyards[0].ship_figure = 40;  // nothing on order
    d.army.emplace().castles.resize(2);
    d.army->castles[0].weapons = {4, 5, 6};
    // Slot by slot: g++ 12 takes a resize's fill for an overflow at -O3.
    for (int slot = 0; slot < 2; ++slot) d.army->castles[0].queue.push_back(CastleSlot{});
    result = applied(d);
    EXPECT_EQ(result.cost_buildings[1].ship_figure, 1023u);
    EXPECT_EQ(result.cost_buildings[1].progress, 70u);
    EXPECT_EQ(result.cost_buildings[0].ship_figure, 0u);
    EXPECT_EQ(result.cost_buildings[0].weapons, (std::array<std::uint32_t, 3>{4, 5, 6}));
    EXPECT_EQ(result.cost_buildings[0].queue.size(), 2u);
    // 1023 is the highest figure taken; 1024 is cleared to 0, and the stream as a whole still
    // applies.
    d.fleet->shipyards[1].ship_figure = 1024;
    EXPECT_EQ(applied(d).cost_buildings[1].ship_figure, 0u);
}

// A ship with nothing set but its id, by which the tests find it again.
Ship ship_of(std::uint32_t id) {
    Ship ship;
    ship.id = id;
    return ship;
}

Soldier soldier_of(std::uint32_t id) {
    Soldier soldier;
    soldier.id = id;
    return soldier;
}

TEST_F(ApplyCase, ShipsAndSoldiersFromTheirOlderSections) {
    world.add_ship(ship_of(1));
    world.add_soldier(soldier_of(1));
    Decoded d = minimal();
    // One ship and one soldier, as in the base: with equal counts the older sections are passed
    // over and id 1 stays. With two of each, further down, they replace the base's units as a
    // whole, so ship 1 is gone.
    d.ships = {ship_of(4)};
    d.legacy_soldiers = {soldier_of(4)};
    World result = applied(d);
    EXPECT_EQ(result.ships[0].id, 1u);  // as many as the base holds: no change
    EXPECT_EQ(result.soldiers[0].id, 1u);
    d.ships = {ship_of(4), ship_of(6)};
    d.legacy_soldiers = {soldier_of(4), soldier_of(6)};
    result = applied(d);
    ASSERT_EQ(result.ships.size(), 2u);
    EXPECT_NE(result.ship(6), nullptr);
    EXPECT_EQ(result.ship(1), nullptr);
    ASSERT_EQ(result.soldiers.size(), 2u);
    EXPECT_NE(result.soldier(6), nullptr);
    // The older section's units come without ids: each gets the next one.
    d.legacy_soldiers = {soldier_of(0), soldier_of(0), soldier_of(0)};
    result = applied(d);
    ASSERT_EQ(result.soldiers.size(), 3u);
    EXPECT_EQ(result.soldiers[0].id, world.next_soldier_id);
    EXPECT_EQ(result.soldiers[2].id, world.next_soldier_id + 2);
    EXPECT_EQ(result.next_soldier_id, world.next_soldier_id + 3);
    // The lookup by a newly given id must lead to the very element in the list, so the index has
    // to match the ids as they are after numbering.
    EXPECT_EQ(result.soldier(result.soldiers[1].id), &result.soldiers[1]);
    // The fleet and the army win over them.
    d.fleet.emplace().shipyards.resize(2);
    d.fleet->next_ship_id = 1;
    d.army.emplace().castles.resize(2);
    result = applied(d);
    EXPECT_TRUE(result.ships.empty());
    EXPECT_TRUE(result.soldiers.empty());
}

TEST_F(ApplyCase, NextIdsRiseAboveTheLargest) {
    const struct {
        // The result is the larger of the saved value and the largest id plus one. With units 5
        // and 9 a saved 3 gives 10, so a new unit can't take an id already in use, and a saved 12
        // stays.
        std::uint32_t saved_next;
        std::uint32_t expected;
    } cases[] = {{3, 10}, {12, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved_next);
        Decoded d = minimal();
        d.fleet.emplace().shipyards.resize(2);
        d.fleet->next_ship_id = c.saved_next;
        d.fleet->ships = {ship_of(5), ship_of(9)};
        d.army.emplace().castles.resize(2);
        d.army->next_soldier_id = c.saved_next;
        d.army->soldiers = {soldier_of(5), soldier_of(9)};
        const World result = applied(d);
        EXPECT_EQ(result.next_ship_id, c.expected);
        EXPECT_EQ(result.next_soldier_id, c.expected);
        EXPECT_NE(result.ship(9), nullptr);
        EXPECT_NE(result.soldier(5), nullptr);
    }
}

TEST_F(ApplyCase, FleetArmyQueuesAndStancesFindTheirUnits) {
    // The fleet's island bits don't list this island, so the base's value has to stay.
    world.islands[0].player_bits = {true};
    Decoded d = minimal();
    d.fleet.emplace().shipyards.resize(2);
    d.fleet->ships = {ship_of(5)};
    // Keyed by island number: 2 is islands[1] and 77 is none. The header packs the bits, and
    // entries 1 and 2 give 2 + 4 = 6.
    d.fleet->island_bits = {{2, {false, true, true}}, {77, {true}}};
    Decoded::FleetPart::CityTrade trade;
    trade.city = 1;
    trade.trade.resize(4);
    trade.goodwill = {1, 2, 3};
    trade.trader_booked = 1;
    Decoded::FleetPart::CityTrade unknown = trade;
    unknown.city = 9;
    d.fleet->city_trades = {trade, unknown};
    d.army.emplace().castles.resize(2);
    d.army->soldiers = {soldier_of(3)};
    d.army->towers.resize(2);
    // Ship 5 comes with the fleet, while its battle state, queue and stance come in other parts
    // that name it by id. The units must therefore be in the World before these are applied. Ids
    // without a unit, 8 here and 6 below, are passed over.
    d.army->ships = {{5, true, 900}, {8, true, 1}};
    d.army->cities = {{0, 1, 4000, true}, {0, 7, 1, true}};
    Target target;
    target.kind = 4;
    d.ship_queues = {{5, {target, target}}, {6, {target}}};
    d.soldier_queues = {{3, {target}}};
    // Bit 0 stands for engage or aggressive, bit 1 for hold: 3 sets both for the ship, and 2
    // leaves the soldier holding but not aggressive.
    d.ship_stances = {{5, 3}, {6, 1}};
    d.soldier_stances = {{3, 2}};
    // The World's epoch is cut down: 12 comes back as 4, the remainder by 8. Island 2 takes its 5,
    // and 77 names no island.
    d.epochs = Decoded::EpochPart{12, {{2, 5}, {77, 1}}};
    World result = applied(d);
    EXPECT_EQ(result.islands[1].player_bits, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(result.islands[1].header().player_bits, 6);
    EXPECT_EQ(result.islands[0].player_bits, std::vector<bool>{true});
    EXPECT_EQ(result.city(0, 1)->goodwill, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(result.city(0, 1)->trader_coming, 1);
    EXPECT_EQ(result.towers.size(), 2u);
    const Ship* ship = result.ship(5);
    ASSERT_NE(ship, nullptr);
    EXPECT_TRUE(ship->sunk);
    EXPECT_EQ(ship->next_shot_ms, 900u);
    EXPECT_EQ(ship->queue.size(), 2u);
    EXPECT_TRUE(ship->engage);
    EXPECT_TRUE(ship->hold);
    const Soldier* soldier = result.soldier(3);
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->queue.size(), 1u);
    EXPECT_EQ(soldier->aggressive, 0);
    EXPECT_EQ(soldier->hold, 1);
    EXPECT_EQ(result.city(0, 1)->attacked_time, 4000);
    EXPECT_EQ(result.city(0, 1)->defence_byte, 1);
    EXPECT_EQ(result.island_epoch, 4);
    EXPECT_EQ(result.islands[1].epoch, 5);
    EXPECT_EQ(result.islands[1].header().epoch, 5);
}

// A stance byte sets the two flags of its two low bits and nothing else.
TEST_F(ApplyCase, StanceBytesSetOnlyTheirTwoBits) {
    world.add_ship(ship_of(5));
    world.add_soldier(soldier_of(3));
    // The soldier starts with both flags set because its stance 4 has neither of the two low bits:
    // the flags have to be cleared, not just left alone. The ship's 0xFF includes both bits and
    // sets both.
    world.soldiers.back().aggressive = 1;
    world.soldiers.back().hold = 1;
    Decoded d = minimal();
    d.ship_stances = {{5, 0xFF}};
    d.soldier_stances = {{3, 4}};
    const World result = applied(d);
    EXPECT_TRUE(result.ship(5)->engage);
    EXPECT_TRUE(result.ship(5)->hold);
    EXPECT_EQ(result.soldier(3)->aggressive, 0);
    EXPECT_EQ(result.soldier(3)->hold, 0);
}

// Halvoria's group bytes of the players, which the section leaves out, stay
// while the players are as many.
TEST_F(ApplyCase, ADiplomacyOfItsOwn) {
    world.diplomacy.player_link = {4, 7};
    Decoded d = minimal();
    Diplomacy diplomacy;
    diplomacy.reset(world.players, world.factions);
    diplomacy.relation(0, 1).peace = 0;
    // The stream's diplomacy takes the place of the base's, as the changed relation shows, and the
    // base's player_link is then put into it.
    d.diplomacy = diplomacy;
    const World result = applied(d);
    EXPECT_EQ(result.diplomacy.relation(0, 1).peace, 0);
    EXPECT_EQ(result.diplomacy.player_link, (std::vector<std::uint8_t>{4, 7}));
    // With three players the old links no longer pair up by index, so 4 and 7 give way to 255 for
    // all three.
    diplomacy.resize(3);
    d.diplomacy = diplomacy;
    d.players->resize(3);
    EXPECT_EQ(applied(d).diplomacy.player_link, (std::vector<std::uint8_t>{255, 255, 255}));
}

TEST_F(ApplyCase, TheSourceIsTakenOnceAndOnlyWhenItParses) {
    assets::ChunkWriter chunks;
    chunks.add("NAME", std::vector<std::uint8_t>{1, 2, 3});
    Decoded d = minimal();
    d.origin_bytes = chunks.bytes;
    World result = applied(d);
    ASSERT_NE(result.source, nullptr);
    EXPECT_NE(result.source->find("NAME"), nullptr);

    // Bytes that don't parse are no error: applied() still expects success, and the World is left
    // without a source.
    d.origin_bytes = {1, 2, 3};
    EXPECT_EQ(applied(d).source, nullptr);

    // A source the base already has wins over the stream's. The pointers are compared, so it must
    // be the same object and not an equal one.
    world.source = std::make_shared<const assets::ChunkFile>();
    d.origin_bytes = chunks.bytes;
    EXPECT_EQ(applied(d).source, world.source);
}

TEST_F(ApplyCase, TheRunningStateAndTheWildAreMovedIn) {
    Decoded d = minimal();
    d.simulation_state = std::vector<std::uint8_t>{7, 0, 1};
    d.animals = {{0, 1, 1, 2, 0}};
    d.disasters.emplace(1);
    VolcanoState volcanoes;
    volcanoes.next_eruption_ms = 5;
    d.volcanoes = volcanoes;
    d.growth = {{1, 2, 2, 3, 0, 0}};
    d.houses = std::vector<House>(1);
    // Two productions, with entry 1 listed as free. The free list refers to places in the
    // production list, so the two have to arrive together.
    d.productions = Decoded::ProductionPart{std::vector<Production>(2), {1}};
    // `rules` becomes the World's scenario_rules; the part named scenario_rules goes into
    // scenario_info instead.
    d.rules = Rules{};
    World result = applied(d);
    EXPECT_EQ(result.simulation_state, (std::vector<std::uint8_t>{7, 0, 1}));
    EXPECT_EQ(result.animals.size(), 1u);
    EXPECT_EQ(result.disasters.size(), 1u);
    EXPECT_EQ(result.volcanoes.next_eruption_ms, 5u);
    EXPECT_EQ(result.growth.entries.size(), 1u);
    EXPECT_EQ(result.houses.size(), 1u);
    EXPECT_EQ(result.productions.size(), 2u);
    EXPECT_EQ(result.free_productions, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(result.scenario_rules.has_value());
}

}  // namespace
}  // namespace tavro::sim::save
