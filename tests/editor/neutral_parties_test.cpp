/*
 * Pins down how the natives, the pirates, the trader and the neutral buildings' player are found
 * in a world and added to it, and how a player's relations with a party are read and written. Most
 * tests start from the scenario or from a world of four players, ask for an edit, and compare the
 * world seen through changed(edit) with a hand-built record or with the world before. Refusals are
 * compared by error kind and message. Parties go to the fixed slots 4, 5 and 6 and the neutral
 * player usually to 15, while 255 means that there is none.
 */
#include "editor/neutral_parties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/history.h"
#include "editor/players.h"
#include "sim/world/world.h"
#include "tests/editor/edit_checks.h"
#include "tests/editor/players_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::editor {
namespace {

using fixture::blank_player;
using fixture::ScenarioWorld;
using halvkit::core::ErrorKind;
using sim::FactionBehaviour;
using sim::Player;
using sim::PlayerKind;
using sim::PlayerState;
using sim::fixture::world_differences;
using Slots = std::vector<std::uint8_t>;
using Differences = std::vector<std::string>;
using Type = sim::DiplomacyEventType;

using fixture::changed;
using fixture::expect_undoable;
using fixture::refused;

// Takes the world by value, so the caller's copy stays as it was; the edit is made from this copy
// and then applied to it. The check is an EXPECT because gtest's ASSERT macros need a function
// returning void. A refused edit therefore marks the test as failed, and the world comes back
// without the party.
sim::World with_party(sim::World world, Neutral party) {
    auto edit = add_party(world, party);
    EXPECT_TRUE(edit.ok()) << edit.error().message;
    if (edit.ok()) edit.value()->apply(world);
    return world;
}

TEST(NeutralParties, TheWorldsPartiesAreFoundByKindAndBehaviour) {
    ScenarioWorld scenario;
    sim::World& world = scenario.world;
    EXPECT_EQ(neutral_player(world), 15);
    EXPECT_EQ(party_slots(world, Neutral::natives), Slots{6});
    EXPECT_EQ(party_slots(world, Neutral::pirates), Slots{5});
    EXPECT_EQ(party_slots(world, Neutral::trader), Slots{});
    EXPECT_EQ(neutral_parties(world), (std::vector<Neutral>{Neutral::natives, Neutral::pirates}));
    EXPECT_TRUE(has_native_villages(world));
    // party_slot tells the fixed place a new party would take, without looking at a world.
    // party_slots above searches the world's records and may find a party elsewhere, as slot 8
    // shows below.
    EXPECT_EQ(party_slot(Neutral::natives), 6);
    EXPECT_EQ(party_slot(Neutral::pirates), 5);
    EXPECT_EQ(party_slot(Neutral::trader), 4);
    EXPECT_EQ(party_slot(static_cast<Neutral>(9)), 4) << "anything else counts as the trader";

    // A computer of the natives' faction is no party; a party of a faction
    // beyond the list counts as of the first faction.
    world.players[7].faction = 3;
    // Slot 8 is not the trader's fixed slot 4, so only kind and behaviour can find this record.
    // Faction 200 lies beyond the list and is read as faction 0, which is not a trader's; with
    // faction 1 the same record becomes the trader.
    world.players[8] = fixture::party(6, FactionBehaviour::free_trader);
    world.players[8].faction = 200;
    EXPECT_EQ(party_slots(world, Neutral::natives), Slots{6});
    EXPECT_EQ(party_slots(world, Neutral::trader), Slots{});
    world.players[8].faction = 1;
    EXPECT_EQ(neutral_parties(world),
              (std::vector<Neutral>{Neutral::natives, Neutral::pirates, Neutral::trader}));

    // Hands the villages to player 7, who has had the natives' faction 3 since above but is a
    // computer. The natives' own record stays in slot 6, so a village needs an owner that is a
    // party, not just one of the right faction.
    for (sim::City& city : world.cities) {
        if (city.owner == 6) city.owner = 7;
    }
    EXPECT_FALSE(has_native_villages(world)) << "the natives' faction of a computer makes no village";
    EXPECT_EQ(neutral_player(fixture::four_players_world()), 255);
}

// Where each party may go and what its record is.
TEST(NeutralParties, AddPartyTakesItsSlotWhenItIsFree) {
    // Rows hold a function instead of a world, so each world is built fresh when its turn comes.
    // Where refusal is null, kind is a mere filler: it is compared with an edit's error only in
    // rows that expect a refusal.
    struct Case {
        const char* name;
        std::function<sim::World()> world;
        Neutral party;
        ErrorKind kind;
        const char* refusal;  // null: added
    };
    // The gold and the name are there to be lost. The loop compares the whole record with a fresh
    // one, so anything left over from the gone human would fail the row.
    const auto gone_human_in_5 = [] {
        sim::World world = fixture::spread_players_world();
        world.players[5] = fixture::seat(PlayerKind::human, 5);
        world.players[5].state = PlayerState::gone;
        world.players[5].gold = 50;
        world.players[5].name = "Gone";
        return world;
    };
    const auto computer_in_5 = [] {
        sim::World world = fixture::spread_players_world();
        world.players[5] = fixture::seat(PlayerKind::computer, 5);
        return world;
    };
    // A gone human gives up the slot, but a gone party does not. This one has the trader's
    // behaviour, so the refusal comes from slot 6 being taken and not from natives who are there
    // already.
    const auto gone_party_in_6 = [] {
        sim::World world = fixture::spread_players_world();
        world.players[6] = fixture::party(5, FactionBehaviour::free_trader);
        world.players[6].state = PlayerState::gone;
        return world;
    };
    const auto without_pirates = [] {
        ScenarioWorld scenario;
        fixture::drop_pirates(scenario.world);
        return scenario.world;
    };
    const auto scenario = [] { return ScenarioWorld().world; };
    const char* taken = "the world has the party already, or its slot is taken";
    const Case cases[] = {
        {"natives after slot 3", fixture::four_players_world, Neutral::natives, ErrorKind::io, nullptr},
        {"the trader after slot 3", fixture::four_players_world, Neutral::trader, ErrorKind::io, nullptr},
        {"pirates over a gone human", gone_human_in_5, Neutral::pirates, ErrorKind::io, nullptr},
        {"pirates over a computer", computer_in_5, Neutral::pirates, ErrorKind::unsupported, taken},
        {"natives over a gone party", gone_party_in_6, Neutral::natives, ErrorKind::unsupported, taken},
        {"the pirates twice", scenario, Neutral::pirates, ErrorKind::unsupported, taken},
        {"the trader to the scenario", scenario, Neutral::trader, ErrorKind::io, nullptr},
        {"no pirates' faction", without_pirates, Neutral::pirates, ErrorKind::not_found,
         "no faction of the party's behaviour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::World world = c.world();
        const auto edit = add_party(world, c.party);
        // can_add_party does not look for a faction, so it says yes even where no faction has the
        // party's behaviour; add_party then refuses with not_found. A caller who got a yes must
        // still check the edit.
        EXPECT_EQ(can_add_party(world, c.party), c.refusal == nullptr || c.kind == ErrorKind::not_found);
        if (c.refusal != nullptr) {
            EXPECT_TRUE(refused(edit, c.kind, c.refusal));
            continue;
        }
        ASSERT_TRUE(edit.ok()) << edit.error().message;
        const sim::World& after = changed(edit);
        const std::uint8_t slot = party_slot(c.party);
        // Stops the test if the list is too short, since the lines below index it with this slot.
        ASSERT_GT(after.players.size(), slot);
        // Starts from a default Player, so a field left out below must hold its default in the new
        // record. The trader is the one party whose first unlocked word stays zero.
        Player expected;
        expected.kind = PlayerKind::nobody;
        expected.colour = c.party == Neutral::natives ? 5 : c.party == Neutral::pirates ? 4 : 6;
        expected.faction = c.party == Neutral::natives ? 3 : c.party == Neutral::pirates ? 2 : 1;
        expected.unlocked[0] = c.party == Neutral::trader ? 0 : 0xFFFFFFFFu;
        EXPECT_EQ(after.players[slot], expected);
        // Slots between the old end of the list and the party must be filled with blank players.
        // With four players and the natives at 6 these are 4 and 5; if the slot was in the list
        // already, the loop has nothing to check.
        for (std::size_t other = world.players.size(); other < slot; ++other) {
            EXPECT_EQ(after.players[other], blank_player()) << other;
        }
        EXPECT_EQ(party_slots(after, c.party), Slots{slot});
        EXPECT_FALSE(can_add_party(after, c.party));
    }
}

TEST(NeutralParties, ANewPartyStartsAtTheDefaultsTowardsEveryone) {
    ScenarioWorld scenario;
    sim::World& world = scenario.world;
    // Whatever the blank slot 4 held before does not stay.
    world.diplomacy.relation(4, 0).peace = sim::treaty_none;
    world.diplomacy.relation(0, 4).trade = sim::treaty_none;
    const auto edit = add_party(world, Neutral::trader);
    ASSERT_TRUE(edit.ok());
    const sim::World& after = changed(edit);
    // The yardstick is a separate table, reset with the player and faction lists after the edit so
    // that it knows the new party too. Both directions are compared because relation(4, other) and
    // relation(other, 4) are separate records, and one field was spoiled in each above.
    sim::Diplomacy fresh;
    fresh.reset(after.players, after.factions);
    for (std::uint8_t other = 0; other < after.players.size(); ++other) {
        EXPECT_EQ(after.diplomacy.relation(4, other), std::as_const(fresh).relation(4, other)) << int{other};
        EXPECT_EQ(after.diplomacy.relation(other, 4), std::as_const(fresh).relation(other, 4)) << int{other};
    }
    EXPECT_EQ(after.diplomacy.relation(0, 1).peace, sim::treaty_none) << "the others keep theirs";
    EXPECT_EQ(after.diplomacy.events(5), world.diplomacy.events(5));

    // A pirates' faction that is not at its behaviour's index is found.
    sim::World moved = fixture::four_players_world();
    // Index 2 gives up the pirates' behaviour and a new faction goes behind the five present, so
    // its index is 5. The new record must hold that index; that the pirates' slot is 5 as well is
    // a coincidence.
    std::vector<sim::Faction> factions = moved.factions;
    factions[2].behaviour = FactionBehaviour::settlers;
    sim::Faction own;
    own.id = "isles:corsairs";
    own.behaviour = FactionBehaviour::pirates;
    factions.push_back(own);
    moved.set_factions(factions);
    const auto corsairs = add_party(moved, Neutral::pirates);
    ASSERT_TRUE(corsairs.ok());
    EXPECT_EQ(changed(corsairs).players[5].faction, 5);
    expect_undoable(world, add_party(world, Neutral::trader), "party_add");
}

TEST(NeutralParties, TheNeutralPlayerGoesToSlot15Once) {
    sim::World world = fixture::four_players_world();
    // A value to watch: the diplomacy table has to grow to 16 players without losing what the old
    // pairs hold.
    world.diplomacy.relation(0, 1).peace = sim::treaty_none;
    const sim::World before = world;
    ASSERT_EQ(add_neutral_player(world), 15);
    ASSERT_EQ(world.players.size(), 16u);
    for (std::size_t slot = 4; slot < 15; ++slot) EXPECT_EQ(world.players[slot], blank_player()) << slot;
    Player expected;
    expected.kind = PlayerKind::nobody;
    expected.colour = 5;
    expected.faction = 4;
    EXPECT_EQ(world.players[15], expected);
    EXPECT_EQ(world.diplomacy.player_count, 16u);
    EXPECT_EQ(world.diplomacy.relation(0, 1).peace, sim::treaty_none) << "the players keep their relations";
    EXPECT_EQ(world.factions, before.factions);
    // A second call finds the player and returns the same slot. It must not append another record
    // or faction, nor reset any relation.
    const sim::World once = world;
    EXPECT_EQ(add_neutral_player(world), 15);
    EXPECT_EQ(world_differences(once, world), Differences{});

    // A longer list: right after its end.
    sim::World longer = fixture::four_players_world();
    // With 20 records the new player goes to the end, although slot 15 is blank. The table is
    // reset after the resize so that it covers the same players as the list.
    longer.players.resize(20, blank_player());
    longer.diplomacy.reset(longer.players, longer.factions);
    EXPECT_EQ(add_neutral_player(longer), 20);

    // No neutral faction: the base one is added.
    sim::World settlers = fixture::four_players_world();
    // With one settlers' faction in the list, the neutral faction is appended at index 1. The
    // player must refer to that index and not to 4, its place among the base factions.
    settlers.set_factions({sim::base_factions()[0]});
    EXPECT_EQ(add_neutral_player(settlers), 15);
    ASSERT_EQ(settlers.factions.size(), 2u);
    EXPECT_EQ(settlers.factions[1], sim::base_factions()[4]);
    EXPECT_EQ(settlers.players[15].faction, 1);

    sim::World edited = fixture::four_players_world();
    // On a world that has the neutral player already, the two forms differ: add_neutral refuses,
    // while add_neutral_player returns the existing slot.
    expect_undoable(edited, add_neutral(edited), "neutral_add");
    EXPECT_TRUE(refused(add_neutral(ScenarioWorld().world), ErrorKind::unsupported,
                        "the world has the neutral buildings' player already"));
}

TEST(NeutralParties, WithoutRoomTheNeutralPlayerIsNotAdded) {
    struct Case {
        const char* name;
        std::size_t records;
        std::size_t factions;  // settlers' factions only
        std::uint8_t slot;
    };
    // No row has a neutral faction, so one must be appended along with the player. Beside 254
    // factions there is room for one more, beside 255 there is not. In the same way 254 records
    // put the player at 254, the highest usable slot, while 255 records would put it at 255, the
    // value that means none.
    const Case cases[] = {
        {"a faction can still be added", 16, 254, 16},
        {"no faction can be added", 16, 255, 255},
        {"the list's last record", 254, 5, 254},
        {"slot 255 would mean none", 255, 5, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::World world = fixture::four_players_world();
        world.players.resize(c.records, blank_player());
        world.set_factions(std::vector<sim::Faction>(c.factions, sim::base_factions()[0]));
        world.diplomacy.reset(world.players, world.factions);
        const sim::World before = world;
        EXPECT_EQ(add_neutral_player(world), c.slot);
        // A failed call must leave nothing half done: no faction may have been appended before it
        // turns out that the player has no slot. Both kinds of shortage end in the same refusal
        // from add_neutral.
        if (c.slot == 255) {
            EXPECT_EQ(world_differences(before, world), Differences{});
            EXPECT_TRUE(refused(add_neutral(before), ErrorKind::limit, "no room for another faction"));
        } else {
            EXPECT_EQ(world.players.size(), std::size_t{c.slot} + 1);
        }
    }
}

TEST(NeutralParties, RelationsWithAPartyAreRead) {
    ScenarioWorld scenario;
    sim::World& world = scenario.world;
    // The fields are peace, trade, goodwill and lasting peace, in this order. The same values are
    // the answer for a player beyond the list and for pirates the world lacks, so they do not
    // prove that the party exists.
    const NeutralRelations unknown{true, true, 200, false};
    EXPECT_EQ(neutral_relations(world, 0, Neutral::trader), unknown) << "the trader needs not be there";
    // The trader's trade field comes from a flag of the player's character with its sense turned
    // round: flag set, no trade. The lasting flag set along with it concerns the pirates and must
    // not show up in the trader's result.
    world.players[0].set_character(Player::kNoFreeTrader | Player::kLastingPiratePeace);
    EXPECT_EQ(neutral_relations(world, 0, Neutral::trader), (NeutralRelations{true, false, 200, false}));
    EXPECT_EQ(neutral_relations(world, 200, Neutral::natives), unknown);
    EXPECT_EQ(neutral_relations(fixture::four_players_world(), 0, Neutral::pirates), unknown);

    EXPECT_EQ(neutral_relations(world, 0, Neutral::pirates), (NeutralRelations{false, true, 200, false}))
        << "the lasting flag counts only at peace";
    // Only the player's own side, relation(0, 5), is changed here, and the result follows it. With
    // the peace in force, the lasting flag set further up now counts.
    world.diplomacy.relation(0, 5).peace = sim::treaty_in_force;
    world.diplomacy.relation(0, 5).trade = sim::treaty_none;
    EXPECT_EQ(neutral_relations(world, 0, Neutral::pirates), (NeutralRelations{true, false, 200, true}));

    // The natives' goodwill is read from the villages' lists. For player 0 the first village holds
    // 300 and the second 250, and the first decides. Player 9 is past the end of the list and gets
    // 200.
    EXPECT_EQ(neutral_relations(world, 0, Neutral::natives), (NeutralRelations{true, true, 300, false}));
    EXPECT_EQ(neutral_relations(world, 2, Neutral::natives).goodwill, 500u) << "the first village's list";
    EXPECT_EQ(neutral_relations(world, 9, Neutral::natives).goodwill, 200u) << "a list that ends before";
    world.diplomacy.relation(9, 6).peace = sim::treaty_none;
    EXPECT_FALSE(neutral_relations(world, 9, Neutral::natives).peace);
}

TEST(NeutralParties, SetNeutralRelationsChecksInItsOrder) {
    struct Case {
        const char* name;
        std::uint8_t player;
        Neutral party;
        NeutralRelations relations;
        ErrorKind kind;
        const char* refusal;  // null: accepted
    };
    const char* no_party = "relations only of a human or computer with a party the world has";
    const char* lasting = "only a peace with the pirates can be lasting";
    // The first four rows fail on the player or the party. In the others the relations themselves
    // are tested, partly right at a bound: a goodwill of 1'000'000 is accepted and one more is
    // refused, for the pirates as well as the natives. War rules out trade with the natives but
    // not with the pirates.
    const Case cases[] = {
        {"a gone human", 3, Neutral::natives, {}, ErrorKind::not_found, no_party},
        {"a party", 5, Neutral::natives, {}, ErrorKind::not_found, no_party},
        {"beyond the list", 40, Neutral::natives, {}, ErrorKind::not_found, no_party},
        {"a party the world lacks", 0, Neutral::trader, {}, ErrorKind::not_found, no_party},
        {"natives' trade at war",
         0,
         Neutral::natives,
         {false, true, 200, false},
         ErrorKind::damaged,
         "the natives trade only at peace"},
        {"natives at war", 0, Neutral::natives, {false, false, 200, false}, ErrorKind::io, nullptr},
        {"a lasting peace with the natives",
         0,
         Neutral::natives,
         {true, true, 200, true},
         ErrorKind::damaged,
         lasting},
        {"a lasting war with the pirates",
         0,
         Neutral::pirates,
         {false, false, 200, true},
         ErrorKind::damaged,
         lasting},
        {"most goodwill", 0, Neutral::natives, {true, true, 1'000'000, false}, ErrorKind::io, nullptr},
        {"more",
         0,
         Neutral::natives,
         {true, true, 1'000'001, false},
         ErrorKind::damaged,
         "goodwill out of range"},
        {"more, of the pirates",
         1,
         Neutral::pirates,
         {true, true, 1'000'001, true},
         ErrorKind::damaged,
         "goodwill out of range"},
        {"pirates' trade at war", 1, Neutral::pirates, {false, true, 200, false}, ErrorKind::io, nullptr},
    };
    // One const world serves all rows, since an edit carries its change and leaves alone the world
    // it was asked from.
    const ScenarioWorld scenario;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = set_neutral_relations(scenario.world, c.player, c.party, c.relations);
        if (c.refusal != nullptr) {
            EXPECT_TRUE(refused(edit, c.kind, c.refusal));
        } else {
            ASSERT_TRUE(edit.ok()) << edit.error().message;
            // Only peace is compared here. How trade, goodwill and the lasting flag are stored is
            // checked party by party in the tests below.
            EXPECT_EQ(neutral_relations(changed(edit), c.player, c.party).peace, c.relations.peace);
        }
    }
    // The scenario has no trader. Without adding one, the request would already end at the missing
    // party and never reach the rule about peace.
    const sim::World trader = with_party(scenario.world, Neutral::trader);
    EXPECT_TRUE(refused(set_neutral_relations(trader, 0, Neutral::trader, {false, false, 200, false}),
                        ErrorKind::damaged, "the trader is at peace with everyone"));
}

TEST(NeutralParties, TheTraderCallsAsTheFlagSays) {
    sim::World world = with_party(ScenarioWorld().world, Neutral::trader);
    const auto away = set_neutral_relations(world, 2, Neutral::trader, {true, false, 200, false});
    ASSERT_TRUE(away.ok());
    const sim::World& after = changed(away);
    EXPECT_EQ(after.players[2].character(), Player::kNoFreeTrader);
    EXPECT_EQ(neutral_relations(after, 2, Neutral::trader).trade, false);
    // Clearing the flags must give back the world from before the edit, which shows that no
    // relation record was touched. This counts on player 2 having no flags in the scenario.
    sim::World back = after;
    back.players[2].set_character(0);
    EXPECT_EQ(world_differences(world, back), Differences{}) << "nothing else changes";
    expect_undoable(world, set_neutral_relations(world, 2, Neutral::trader, {true, false, 200, false}),
                    "relations_change");
}

TEST(NeutralParties, ThePiratesForgetWhatWasPaidAndRememberAPeaceAsBought) {
    ScenarioWorld scenario;
    sim::World& world = scenario.world;
    // Counts the events of one type that the pirates in slot 5 remember about one partner. Events
    // hold their type as a byte, hence the cast of the enum.
    const auto count = [](const sim::World& w, Type type, std::uint8_t partner) {
        std::size_t found = 0;
        for (const sim::DiplomacyEvent& event : w.diplomacy.events(5)) {
            found += event.type == static_cast<std::uint8_t>(type) && event.partner == partner ? 1 : 0;
        }
        return found;
    };
    // Some of these values must go and some must stay. The war clears the lasting flag and the
    // damage on both sides, but keeps the army flag and the trade on the pirates' side.
    world.players[0].set_character(Player::kLastingPiratePeace | Player::kFixedArmyTarget);
    world.diplomacy.relation(0, 5).damage = 90;
    world.diplomacy.relation(5, 0).damage = 90;
    world.diplomacy.relation(5, 0).trade = sim::treaty_in_force;

    // Both edits of this test start from the same world, not one from the other. That is why
    // player 0's bought peace is gone in this result but still there in the one for player 1
    // further down.
    const auto war = set_neutral_relations(world, 0, Neutral::pirates, {false, false, 200, false});
    ASSERT_TRUE(war.ok());
    const sim::World& fighting = changed(war);
    EXPECT_EQ(fighting.players[0].character(), Player::kFixedArmyTarget);
    EXPECT_EQ(count(fighting, Type::peace_bought, 0), 0u);
    EXPECT_EQ(count(fighting, Type::plunder_victim, 0), 0u);
    EXPECT_EQ(count(fighting, Type::war_declared, 0), 1u) << "other memories stay";
    EXPECT_EQ(count(fighting, Type::peace_bought, 1), 1u) << "of other players too";
    EXPECT_EQ(count(fighting, Type::bribe_paid, 1), 1u);
    // The whole record is compared, so the damage of 90 set above must be gone along with the
    // treaties.
    EXPECT_EQ(fighting.diplomacy.relation(0, 5), (sim::Relation{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fighting.diplomacy.relation(5, 0).peace, sim::treaty_none);
    EXPECT_EQ(fighting.diplomacy.relation(5, 0).damage, 0u);
    EXPECT_EQ(fighting.diplomacy.relation(5, 0).trade, sim::treaty_in_force)
        << "only the player's side trades";

    const auto peace = set_neutral_relations(world, 1, Neutral::pirates, {true, true, 200, true});
    ASSERT_TRUE(peace.ok());
    const sim::World& calm = changed(peace);
    EXPECT_EQ(calm.players[1].character(), Player::kLastingPiratePeace);
    EXPECT_EQ(count(calm, Type::bribe_paid, 1), 0u);
    EXPECT_EQ(count(calm, Type::peace_bought, 1), 1u);
    // Player 1 had one bought peace before and has one after, so the count cannot tell a kept
    // event from a replaced one. The date can, because the new event bears the world's present
    // time.
    std::size_t today = 0;
    for (const sim::DiplomacyEvent& event : calm.diplomacy.events(5)) {
        today += event.type == static_cast<std::uint8_t>(Type::peace_bought) && event.time == fixture::kNow;
    }
    EXPECT_EQ(today, 1u) << "the one new event is dated now";
    EXPECT_EQ(count(calm, Type::peace_bought, 0), 1u) << "player 0's stay";
    EXPECT_EQ(neutral_relations(calm, 1, Neutral::pirates), (NeutralRelations{true, true, 200, true}));
    EXPECT_EQ(calm.diplomacy.relation(5, 1).peace, sim::treaty_in_force);
    expect_undoable(world, set_neutral_relations(world, 1, Neutral::pirates, {true, true, 200, true}),
                    "relations_change");
}

TEST(NeutralParties, TheNativesGoodwillGoesIntoEveryVillage) {
    ScenarioWorld scenario;
    sim::World& world = scenario.world;
    // Player 9 lies past the end of the first village's goodwill list, as the reading test shows,
    // so the list has to grow before 777 can be stored.
    const auto edit = set_neutral_relations(world, 9, Neutral::natives, {true, false, 777, false});
    ASSERT_TRUE(edit.ok());
    const sim::World& after = changed(edit);
    for (const std::size_t village : {std::size_t{2}, std::size_t{3}}) {
        const sim::City& city = after.cities[village];
        ASSERT_EQ(city.owner, 6);
        ASSERT_EQ(city.goodwill.size(), after.players.size()) << "every player gets an entry";
        EXPECT_EQ(city.goodwill[9], 777u);
    }
    EXPECT_EQ(after.cities[2].goodwill[0], 300u) << "the others keep theirs";
    EXPECT_EQ(after.cities[3].goodwill[0], 250u);
    EXPECT_EQ(after.cities[0].goodwill, world.cities[0].goodwill) << "no goodwill in a player's town";
    // With the pirates only the player's side takes the trade setting; with the natives both
    // directions must. The pairs hold ints, hence the casts to the slot type.
    for (const auto& [a, b] : {std::pair{9, 6}, std::pair{6, 9}}) {
        const sim::Relation& relation =
            after.diplomacy.relation(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
        EXPECT_EQ(relation.peace, sim::treaty_in_force);
        EXPECT_EQ(relation.trade, sim::treaty_none) << "both sides";
    }
    EXPECT_EQ(neutral_relations(after, 9, Neutral::natives), (NeutralRelations{true, false, 777, false}));
    expect_undoable(world, set_neutral_relations(world, 9, Neutral::natives, {true, false, 777, false}),
                    "relations_change");
}

}  // namespace
}  // namespace tavro::editor
