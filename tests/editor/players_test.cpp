/*
 * Tests the edits of a map's player list: adding and removing players, changing one player's
 * values, setting relations and making one slot the only human. Most tests build a fixture world,
 * ask an editor function for an edit and look at the resulting world through changed(), or check
 * the kind and text of a refusal through refused(). The world passed in stays as it is until an
 * edit is applied; test_as is the exception and writes to its world directly. Adding fills slots 0
 * to 3 and 7 to 14, which is why a map ends at twelve players.
 */
#include "editor/players.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/history.h"
#include "editor/neutral_parties.h"
#include "sim/world/world.h"
#include "tests/editor/edit_checks.h"
#include "tests/editor/players_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::editor {
namespace {

using fixture::blank_player;
using fixture::ScenarioWorld;
using halvkit::core::ErrorKind;
using sim::Player;
using sim::PlayerKind;
using sim::PlayerState;
using sim::fixture::world_differences;
using Slots = std::vector<std::uint8_t>;
using Differences = std::vector<std::string>;

using fixture::changed;
using fixture::expect_undoable;
using fixture::refused;

// Starts from four players and applies one add_player edit after another until count slots are
// held, so a count below four still gives four. with_players(11) applies seven edits, which fill
// slots 7 to 13.
sim::World with_players(std::size_t count) {
    sim::World world = fixture::four_players_world();
    while (player_slots(world).size() < count) {
        auto added = add_player(world);
        EXPECT_TRUE(added.ok());
        // A refused edit has nothing to apply and the number of held slots would stop growing, so
        // without this the loop would not end.
        if (!added.ok()) break;
        added.value()->apply(world);
    }
    return world;
}

TEST(Players, TheSlotsBannersAndFactionsAPlayerMayTake) {
    const ScenarioWorld scenario;
    EXPECT_EQ(player_slots(scenario.world), (Slots{0, 1, 2, 7, 9})) << "gone, parties and blanks hold none";
    EXPECT_EQ(player_slots(fixture::spread_players_world()), (Slots{0, 1, 2, 3, 7, 9}));
    // Banners 4 to 6 are left out, so twelve remain, one for each player a map can hold. The
    // fixture gives 4 and 5 to the parties.
    EXPECT_EQ(player_banners(), (std::vector<std::uint16_t>{0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(slot_factions(scenario.world), (Slots{0, fixture::kOwnSettlers}));

    sim::World many = fixture::four_players_world();
    // Of the 300 factions only indices 0 to 254 count, and the four base factions of another
    // behaviour drop out of these, which leaves 251.
    many.factions.resize(300, sim::base_factions()[0]);
    EXPECT_EQ(slot_factions(many).size(), 255u - 4u) << "a faction beyond 255 cannot be named";

    // The two limits get different values, 3 and 4, so that a mix-up would show: PlayerValues
    // lists group14_limit before group13_limit.
    Player player = scenario.world.players[0];
    player.group14_limit = 3;
    player.group13_limit = 4;
    const PlayerValues values = player_values(player);
    EXPECT_EQ(values, (PlayerValues{0, 0, 10'000, "Anna", 3, 4, 0}));
}

// Where the new computer goes and what it is.
TEST(Players, AddPlayerTakesTheFirstFreeSlotAndBanner) {
    struct Case {
        const char* name;
        std::function<sim::World()> world;
        std::uint8_t slot;
        std::size_t list;
        std::uint16_t banner;
    };
    // Slots 2 and 9 are both free here and the lower one wins. The list keeps its ten entries, as
    // nothing has to be appended.
    const auto gaps = [] {
        sim::World world = fixture::spread_players_world();
        world.players[2] = blank_player();
        world.players[9] = blank_player();
        return world;
    };
    const auto banners_taken = [] {
        sim::World world = fixture::four_players_world();
        world.players[3].colour = 7;
        world.players[2].colour = 8;
        return world;
    };
    // Halvoria's files put the neutral buildings' player where the list ended.
    const auto neutral_in_7 = [] {
        // Three blanks in 4 to 6 bring the neutral player to index 7. The new computer has to pass
        // over it to slot 8, yet gets banner 7, because the party carries 5.
        sim::World world = fixture::four_players_world();
        world.players.insert(world.players.end(), 3, blank_player());
        world.players.push_back(fixture::party(5, sim::FactionBehaviour::neutral));
        world.diplomacy.reset(world.players, world.factions);
        return world;
    };
    // The list grows only as far as the new slot needs: slot 7 after four players gives 8 entries,
    // while the scenario world has 16 already and keeps that length.
    const Case cases[] = {
        {"blank records fill 4 to 6", fixture::four_players_world, 7, 8, 7},
        {"a party in a player slot keeps it", neutral_in_7, 8, 9, 7},
        {"slot 2 before 8", gaps, 2, 10, 2},
        {"a gone human's slot and banner are free", [] { return ScenarioWorld().world; }, 3, 16, 3},
        {"banners in use are skipped", banners_taken, 7, 8, 2},
        {"the twelfth", [] { return with_players(11); }, 14, 15, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::World world = c.world();
        const auto edit = add_player(world);
        ASSERT_TRUE(edit.ok()) << edit.error().message;
        const sim::World& after = changed(edit);
        ASSERT_EQ(after.players.size(), c.list);
        EXPECT_EQ(after.players[c.slot].colour, c.banner);
        EXPECT_EQ(after.players[c.slot].kind, PlayerKind::computer);
        EXPECT_EQ(after.players[c.slot].state, PlayerState::active);
        EXPECT_EQ(after.diplomacy.player_count, c.list);
        // Entries between the old end of the list and the new slot must be blank records, for
        // example 4 to 6 when four players are followed by slot 7. When the list does not grow,
        // there is nothing to look at here.
        for (std::size_t slot = world.players.size(); slot < c.list; ++slot) {
            if (slot != c.slot) {
                EXPECT_EQ(after.players[slot], blank_player()) << slot;
            }
        }
    }
    // Twelve players fill slots 0 to 3 and 7 to 14, so a thirteenth finds no free one.
    EXPECT_TRUE(refused(add_player(with_players(12)), ErrorKind::limit, "a map holds at most 12 players"));
}

TEST(Players, TheNewComputerCopiesTheFirstComputerWithoutItsNameMissionWinOrFaction) {
    sim::World world = fixture::four_players_world();
    // The source needs a faction other than 0, or the test could not tell a faction that was reset
    // from one that was copied.
    world.players[1].faction = 3;
    const auto edit = add_player(world);
    ASSERT_TRUE(edit.ok());
    Player expected = world.players[1];
    expected.colour = 7;
    expected.name.clear();
    expected.mission = 255;
    expected.won = 0;
    expected.faction = 0;
    EXPECT_EQ(changed(edit).players[7], expected) << "money, unlocks, counts and character come along";
    EXPECT_EQ(world.players.size(), 4u) << "the world under edit stays";

    sim::World humans = fixture::four_players_world();
    // Only the human in slot 0 remains, so slot 1 is the first free one. He is moved to banner 1
    // below, which makes 0 the first free banner.
    humans.players.resize(1);
    humans.diplomacy.reset(humans.players, humans.factions);
    humans.players[0].colour = 1;
    const auto first = add_player(humans);
    ASSERT_TRUE(first.ok());
    Player zero;
    zero.kind = PlayerKind::computer;
    EXPECT_EQ(changed(first).players[1], zero) << "without a computer: a zero record, banner 0";
}

// The list is cut back to its last entry that still matters: a player, a party, or a record that
// something in the world names as its owner. Each case gives the length that remains once the
// player in slot 9 is gone.
TEST(Players, RemoveLastPlayerDropsTheBlankTailOrBlanksTheSlot) {
    struct Case {
        const char* name;
        std::function<void(sim::World&)> prepare;
        std::size_t list;
    };
    const auto blank_7 = [](sim::World& world) { world.players[7] = blank_player(); };
    const Case cases[] = {
        {"down to the player in 7", [](sim::World&) {}, 8},
        {"down to four", blank_7, 4},
        {"down to the natives in 6",
         [&](sim::World& world) {
             blank_7(world);
             world.players[6] = fixture::party(5, sim::FactionBehaviour::natives);
         },
         7},
        {"a gone record that owns a ship stays",
         [&](sim::World& world) {
             blank_7(world);
             sim::Ship ship;
             // Slot 5 holds a blank record, but the ship names it as owner. The list must
             // therefore keep six entries; cut to four, it would leave the ship with an owner
             // beyond its end.
             ship.owner = 5;
             world.add_ship(ship);
         },
         6},
        {"the neutral player in 15 keeps the length",
         [&](sim::World& world) {
             blank_7(world);
             while (world.players.size() < 15) world.players.push_back(blank_player());
             world.players.push_back(fixture::party(5, sim::FactionBehaviour::neutral));
         },
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::World world = fixture::spread_players_world();
        c.prepare(world);
        // The cases change the list directly, so the relations are rebuilt for its final length
        // before the edit is made.
        world.diplomacy.reset(world.players, world.factions);
        const auto edit = remove_last_player(world);
        ASSERT_TRUE(edit.ok()) << edit.error().message;
        const sim::World& after = changed(edit);
        EXPECT_EQ(after.players.size(), c.list);
        EXPECT_EQ(after.diplomacy.player_count, c.list);
        // Slot 9 is still in the list only in the last case, where the neutral player in 15
        // prevents the cut. There the record must be blanked in its place.
        if (c.list > 9) {
            EXPECT_EQ(after.players[9], blank_player());
        }
        // Only the first case keeps the player in slot 7; the others blank that slot, which leaves
        // 3 as the highest one held.
        EXPECT_EQ(player_slots(after).back(), c.list == 8 ? 7 : 3);
    }
}

TEST(Players, RemoveLastPlayerRefusesTheFirstFourAndAnOwner) {
    EXPECT_TRUE(refused(remove_last_player(fixture::four_players_world()), ErrorKind::unsupported,
                        "the first four slots stay"));
    // A world without any player must get the same refusal, although it has no last slot to look
    // at.
    sim::World empty(16, 16);
    EXPECT_TRUE(refused(remove_last_player(empty), ErrorKind::unsupported, "the first four slots stay"));
    // The last player here is the human in slot 9, who has a ship but neither city nor soldier.
    // The world below gives the same slot a soldier alone.
    const ScenarioWorld scenario;
    EXPECT_TRUE(refused(remove_last_player(scenario.world), ErrorKind::unsupported,
                        "the player still owns a city, ship or soldier"));
    sim::World soldier = fixture::spread_players_world();
    sim::Soldier unit;
    unit.owner = 9;
    soldier.add_soldier(unit);
    EXPECT_TRUE(refused(remove_last_player(soldier), ErrorKind::unsupported,
                        "the player still owns a city, ship or soldier"));
}

TEST(Players, SetPlayerChecksEveryValueInItsOrder) {
    struct Case {
        const char* name;
        std::uint8_t slot;
        std::function<void(PlayerValues&)> change;
        // Compared only when a refusal is expected; the accepted cases carry io as a filler.
        ErrorKind kind;
        const char* refusal;  // null: accepted
    };
    // Serves both ends of the range with the last accepted value and the first refused one:
    // 9'999'000 and 9'999'001, -99'000 and -99'001.
    const auto money = [](std::int32_t value) { return [value](PlayerValues& v) { v.money = value; }; };
    const Case cases[] = {
        {"the most money", 0, money(9'999'000), ErrorKind::io, nullptr},
        {"money beyond", 0, money(9'999'001), ErrorKind::damaged, "a value out of range"},
        {"the deepest debt", 0, money(-99'000), ErrorKind::io, nullptr},
        {"deeper", 0, money(-99'001), ErrorKind::damaged, "a value out of range"},
        {"99 monuments", 0, [](PlayerValues& v) { v.monuments = 99; }, ErrorKind::io, nullptr},
        {"100 arches", 0, [](PlayerValues& v) { v.arches = 100; }, ErrorKind::damaged,
         "a value out of range"},
        {"an empty name", 0, [](PlayerValues& v) { v.name.clear(); }, ErrorKind::io, nullptr},
        {"40 bytes", 0, [](PlayerValues& v) { v.name.assign(40, 'x'); }, ErrorKind::io, nullptr},
        {"41 bytes", 0, [](PlayerValues& v) { v.name.assign(41, 'x'); }, ErrorKind::damaged,
         "a player cannot be named so"},
        {"a tab", 0, [](PlayerValues& v) { v.name = "A\tB"; }, ErrorKind::damaged,
         "a player cannot be named so"},
        {"kind 2", 0, [](PlayerValues& v) { v.kind = 2; }, ErrorKind::damaged,
         "a slot of the editor is a human's or a computer's"},
        {"a party's banner", 0, [](PlayerValues& v) { v.banner = 4; }, ErrorKind::damaged,
         "no player's banner 4"},
        {"banner 15", 0, [](PlayerValues& v) { v.banner = 15; }, ErrorKind::damaged, "no player's banner 15"},
        {"the package's settlers", 0, [](PlayerValues& v) { v.faction = fixture::kOwnSettlers; },
         ErrorKind::io, nullptr},
        {"the natives' faction", 0, [](PlayerValues& v) { v.faction = 3; }, ErrorKind::damaged,
         "no faction of the settlers' behaviour 3"},
        {"a gone human", 3, [](PlayerValues&) {}, ErrorKind::not_found, "no human or computer in slot 3"},
        {"the pirates", 5, [](PlayerValues&) {}, ErrorKind::not_found, "no human or computer in slot 5"},
        {"beyond the list", 200, [](PlayerValues&) {}, ErrorKind::not_found,
         "no human or computer in slot 200"},
        {"the kind before the name", 0,
         [](PlayerValues& v) {
             // Kind and name are both wrong, so the text of the refusal tells which check comes
             // first.
             v.kind = 3;
             v.name = "\n";
         },
         ErrorKind::damaged, "a slot of the editor is a human's or a computer's"},
    };
    const ScenarioWorld scenario;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 200 has no record to read values from, so those of slot 0 stand in. The edit below
        // is still asked for slot 200.
        const std::uint8_t from = c.slot < scenario.world.players.size() ? c.slot : 0;
        PlayerValues values = player_values(scenario.world.players[from]);
        c.change(values);
        const auto edit = set_player(scenario.world, c.slot, values);
        if (c.refusal != nullptr) {
            EXPECT_TRUE(refused(edit, c.kind, c.refusal));
        } else {
            ASSERT_TRUE(edit.ok()) << edit.error().message;
            EXPECT_EQ(player_values(changed(edit).players[c.slot]), values);
        }
    }
}

TEST(Players, SetPlayerWritesTheValuesAndExchangesBanners) {
    ScenarioWorld scenario;
    sim::World& world = scenario.world;
    world.players[2].faction = 3;  // no settlers' faction, which it may keep
    // Kind 0 is a human, so the computer in slot 2 changes its kind as well. Banner 0 belongs to
    // player 0, and the edit swaps instead of refusing: player 2 gets 0 and player 0 gets 2, so no
    // banner is carried twice.
    PlayerValues values{0, 0, 1234, "Bert", 7, 8, 3};
    const auto edit = set_player(world, 2, values);
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    const sim::World& after = changed(edit);
    const Player& player = after.players[2];
    EXPECT_EQ(player.kind, PlayerKind::human);
    EXPECT_EQ(player.colour, 0);
    EXPECT_EQ(after.players[0].colour, 2) << "player 0 carries player 2's former banner";
    EXPECT_EQ(player.gold, 1234);
    EXPECT_EQ(player.name, "Bert");
    EXPECT_EQ(player.group14_limit, 7);
    EXPECT_EQ(player.group13_limit, 8);
    EXPECT_EQ(player.faction, 3);
    EXPECT_EQ(player.mission, 2) << "what the page does not edit stays";
    expect_undoable(world, set_player(world, 2, values), "player_change");
}

TEST(Players, RelationsAreSetInBothDirections) {
    ScenarioWorld scenario;
    sim::World& world = scenario.world;
    EXPECT_EQ(relations(world, 0, 1), (Relations{false, false}));
    EXPECT_EQ(relations(world, 0, 2), (Relations{true, true}));
    EXPECT_EQ(relations(world, 0, 200), (Relations{true, false})) << "outside the matrix";
    // Relations holds only peace and trade. The alliance and the war time have no place in it, so
    // they show whether set_relations leaves the rest of a record alone.
    world.diplomacy.relation(0, 2).alliance = sim::treaty_in_force;
    world.diplomacy.relation(0, 2).war_time = 77;

    const auto war = set_relations(world, 0, 2, Relations{false, false});
    ASSERT_TRUE(war.ok());
    // The fixture gives this pair a trade treaty, 500 traded and a damage of 20 in both
    // directions, so the zeros below come from the edit and not from the start.
    for (const auto& [a, b] : {std::pair{0, 2}, std::pair{2, 0}}) {
        const sim::Relation& relation =
            changed(war).diplomacy.relation(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
        EXPECT_EQ(relation.peace, sim::treaty_none);
        EXPECT_EQ(relation.trade, sim::treaty_none);
        EXPECT_EQ(relation.damage, 0u);
        EXPECT_EQ(relation.traded, 0u);
    }
    EXPECT_EQ(changed(war).diplomacy.relation(0, 2).alliance, sim::treaty_in_force) << "the rest is kept";
    EXPECT_EQ(changed(war).diplomacy.relation(0, 2).war_time, 77u);

    const auto peace = set_relations(world, 1, 9, Relations{true, true});
    ASSERT_TRUE(peace.ok());
    EXPECT_EQ(relations(changed(peace), 1, 9), (Relations{true, true}));
    EXPECT_EQ(relations(changed(peace), 9, 1), (Relations{true, true}));

    // The first value is peace and the second trade, so this asks for trade during a war.
    EXPECT_TRUE(refused(set_relations(world, 0, 2, Relations{false, true}), ErrorKind::damaged,
                        "a trade treaty needs peace"));
    EXPECT_TRUE(refused(set_relations(world, 2, 2, Relations{true, false}), ErrorKind::damaged,
                        "a player has no relations with himself"));
    // Slot 3 is a gone human, 5 the pirates, 15 the neutral buildings' player, and 200 lies beyond
    // the list.
    for (const std::uint8_t other : {3, 5, 15, 200}) {
        EXPECT_TRUE(refused(set_relations(world, 0, other, Relations{}), ErrorKind::not_found,
                            "relations only between humans and computers"))
            << int{other};
    }
    expect_undoable(world, set_relations(world, 1, 9, Relations{true, true}), "relations_change");
}

// Players that keep their slots keep how they stand and what they remember,
// when the list grows and when it shrinks.
TEST(Players, AddingAndRemovingKeepsTheRelationsOfTheSlotsThatStay) {
    // Sets marks on slots 0 to 3 only, so that they fit both the world of four and the spread one.
    // Each relation is marked in one direction, which makes a copy with rows and columns exchanged
    // fail.
    const auto marked = [](sim::World world) {
        world.diplomacy.relation(0, 1).peace = sim::treaty_none;
        world.diplomacy.relation(2, 3).trade = sim::treaty_in_force;
        world.diplomacy.relation(2, 3).damage = 5;
        world.diplomacy.add_event(2, 0, sim::DiplomacyEventType::war_declared, 100);
        world.diplomacy.last_attacker[3] = 1;
        return world;
    };
    // Compares the relations among the first kept slots in both directions, and their events. The
    // last attacker is checked against the mark itself, so the world before must have gone through
    // marked().
    const auto expect_kept = [](const sim::World& before, const sim::World& after, std::uint8_t kept) {
        for (std::uint8_t a = 0; a < kept; ++a) {
            for (std::uint8_t b = 0; b < kept; ++b) {
                EXPECT_EQ(after.diplomacy.relation(a, b), before.diplomacy.relation(a, b))
                    << int{a} << " " << int{b};
            }
            EXPECT_EQ(after.diplomacy.events(a), before.diplomacy.events(a)) << int{a};
        }
        EXPECT_EQ(after.diplomacy.last_attacker[3], 1);
    };
    const sim::World four = marked(fixture::four_players_world());
    const auto added = add_player(four);
    ASSERT_TRUE(added.ok());
    ASSERT_EQ(changed(added).diplomacy.player_count, 8u);
    expect_kept(four, changed(added), 4);

    sim::World spread = marked(fixture::spread_players_world());
    // Slot 7 is the last that stays when 9 goes and the list falls from ten entries to eight. This
    // mark therefore sits at the edge of the smaller matrix.
    spread.diplomacy.relation(7, 0).peace = sim::treaty_none;
    const auto removed = remove_last_player(spread);
    ASSERT_TRUE(removed.ok());
    ASSERT_EQ(changed(removed).diplomacy.player_count, 8u);
    expect_kept(spread, changed(removed), 8);
}

TEST(Players, ANewPlayerStartsAtItsFactionsDefaults) {
    const sim::World world = fixture::four_players_world();
    const auto edit = add_player(world);
    ASSERT_TRUE(edit.ok());
    const sim::World& after = changed(edit);
    // Relations reset for the finished list serve as the reference. The new slot's row and column
    // must both match them, for the blank slots 4 to 6 and for slot 7 itself too.
    sim::Diplomacy fresh;
    fresh.reset(after.players, after.factions);
    for (std::uint8_t other = 0; other < 8; ++other) {
        EXPECT_EQ(after.diplomacy.relation(7, other), std::as_const(fresh).relation(7, other));
        EXPECT_EQ(after.diplomacy.relation(other, 7), std::as_const(fresh).relation(other, 7));
    }
    sim::World edited = world;
    expect_undoable(edited, add_player(world), "player_add");
    sim::World spread = fixture::spread_players_world();
    expect_undoable(spread, remove_last_player(spread), "player_remove");
}

TEST(Players, TestAsMakesTheSlotTheOnlyHuman) {
    ScenarioWorld scenario;
    sim::World world = scenario.world;
    ASSERT_TRUE(test_as(world, 1));
    EXPECT_EQ(world.players[1].kind, PlayerKind::human);
    EXPECT_EQ(world.players[0].kind, PlayerKind::computer);
    EXPECT_EQ(world.players[9].kind, PlayerKind::computer);
    EXPECT_EQ(world.players[2].kind, PlayerKind::computer);
    EXPECT_EQ(world.players[3].kind, PlayerKind::human) << "the gone record is no player";
    // With the three changed kinds set back by hand, the world must equal the scenario again,
    // which shows that test_as changed nothing else.
    world.players[1].kind = PlayerKind::computer;
    world.players[0].kind = PlayerKind::human;
    world.players[9].kind = PlayerKind::human;
    EXPECT_EQ(world_differences(scenario.world, world), Differences{});

    // Besides the gone human and two parties, this tries 16, the first index past the list, and
    // 255, the highest a slot number can have. A refusal must leave the world as it was.
    for (const std::uint8_t slot : {3, 5, 15, 16, 255}) {
        EXPECT_FALSE(test_as(world, slot)) << int{slot};
        EXPECT_EQ(world_differences(scenario.world, world), Differences{});
    }
}

// A player added to a slot that held a gone one starts with the goodwill a
// player has when the map opens, in every village: neither what the gone
// one left there nor a missing entry.
TEST(Players, ANewPlayerStartsWithFreshGoodwillInEveryVillage) {
    ScenarioWorld scenario;
    sim::World world = scenario.world;
    // Cities stand in the order they were added, so 2 and 3 are the villages, and goodwill is
    // indexed by player slot. The first village has three entries, so the 4000 lands at index 3,
    // the gone human's slot.
    world.cities[2].goodwill.push_back(4000);  // the gone human's, in the first village
    world.cities[3].goodwill.resize(3);        // the second village ends before the slot
    const auto added = add_player(world);
    ASSERT_TRUE(added.ok());
    const sim::World& after = changed(added);
    const Slots before = player_slots(world);
    // The new slot is the one held afterwards but not before. It is 3, because a gone human does
    // not hold his slot.
    std::optional<std::uint8_t> slot;
    for (const std::uint8_t s : player_slots(after)) {
        if (std::find(before.begin(), before.end(), s) == before.end()) slot = s;
    }
    ASSERT_EQ(slot, std::optional<std::uint8_t>(3));
    for (const std::size_t village : {2, 3}) {
        const std::vector<std::uint32_t>& goodwill = after.cities[village].goodwill;
        // The second village's list was cut to indices 0 to 2, so it must have grown before the
        // entry of slot 3 can be read.
        ASSERT_GT(goodwill.size(), *slot) << village;
        EXPECT_EQ(goodwill[*slot], 200u) << village;
    }
    EXPECT_EQ(neutral_relations(after, *slot, Neutral::natives).goodwill, 200u);
    EXPECT_EQ(after.cities[2].goodwill[0], 300u) << "the others keep theirs";
    EXPECT_EQ(after.cities[0].goodwill, world.cities[0].goodwill) << "no goodwill in a player's town";
}

}  // namespace
}  // namespace tavro::editor
