/*
 * Checks the diplomacy model: the matrix of one-way relations between players, the treaty setters
 * that change both sides of a pair, each player's fixed list of dated events, and the counters for
 * tribute, trade and damage. The first tests fill a `Diplomacy` directly through `reset` or
 * `resize`; the later ones build a small `World`, because the treaty setters take the world as an
 * argument. Relations are then seeded by direct writes, one call is made, and the matrix, the
 * event lists and the queued notices are read back. Sizing has to come first, since access outside
 * the matrix lands in a scratch record instead of a real relation.
 */
#include "sim/forces/diplomacy.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "sim/world/world.h"

namespace tavro::sim {
namespace {

TEST(Diplomacy, ResetGivesTheFactionsDefaultRelations) {
    // Behaviours of two different players, rows and columns: settlers, free
    // trader, pirates, natives, neutral.
    const int peace[5][5] = {
        {3, 3, 0, 3, 0}, {3, 3, 3, 3, 3}, {0, 3, 0, 0, 3}, {3, 3, 0, 3, 3}, {0, 3, 3, 3, 3}};
    // Rows are the viewer and columns the player viewed, and this table is not symmetric: settlers
    // may trade with pirates, but pirates not with settlers. So relation(0, 4).trade starts at 3
    // while relation(4, 0).trade starts at 0. The peace table above reads the same both ways.
    const int trade[5][5] = {
        {0, 3, 3, 3, 0}, {3, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    // Two players of each faction, so that every pair of factions has two different players.
    std::vector<Player> players(10);
    for (std::uint8_t i = 0; i < 10; ++i) {
        // Gives the factions 0, 0, 1, 1 and so on up to 4, 4, so a player's faction can be
        // recovered below as its number divided by 2.
        players[i].faction = i / 2;
    }
    Diplomacy diplomacy;
    diplomacy.relation(0, 0);  // a write to an empty matrix goes to the scratch record
    diplomacy.reset(players, base_factions());
    ASSERT_EQ(diplomacy.player_count, 10u);
    ASSERT_EQ(diplomacy.relations.size(), 100u);
    EXPECT_EQ(diplomacy.event_lists.size(), 10u);
    // 255 lies outside the player numbers in use here, so an entry that still holds it names no
    // player.
    EXPECT_EQ(diplomacy.last_attacker, std::vector<std::uint8_t>(10, 255));
    EXPECT_EQ(diplomacy.player_link, std::vector<std::uint8_t>(10, 255));
    for (std::uint8_t a = 0; a < 10; ++a) {
        for (std::uint8_t b = 0; b < 10; ++b) {
            SCOPED_TRACE(testing::Message() << int(a) << "," << int(b));
            const Relation& r = std::as_const(diplomacy).relation(a, b);
            EXPECT_EQ(r.alliance, 0);
            // A player's relation to itself does not follow the faction tables. Pirate player 4 is
            // at peace 3 with itself but at 0 with player 5 of the same faction, so the diagonal
            // is checked on its own and skips the table lookup.
            if (a == b) {
                EXPECT_EQ(r.peace, 3);
                // The diagonal's trade starts in force for pirates and neutral players (4, 5, 8
                // and 9) and at none for the rest, although the table has 0 for two different
                // players of either faction.
                EXPECT_EQ(r.trade, (a / 2 == 2 || a / 2 == 4) ? 3 : 0);
                continue;
            }
            EXPECT_EQ(r.peace, peace[a / 2][b / 2]);
            EXPECT_EQ(r.trade, trade[a / 2][b / 2]);
        }
    }
}

// Player numbers past the end must neither crash nor reach a real relation. Writable access yields
// a scratch record, const access a default one, and event lists of absent players read as empty.
TEST(Diplomacy, OutOfRangeRelationsAndEvents) {
    std::vector<Player> players(2);
    players[1].faction = 250;  // counts as faction 0
    Diplomacy diplomacy;
    diplomacy.reset(players, base_factions());
    EXPECT_EQ(diplomacy.relation(0, 1).trade, 0);
    // With two players, relation(0, 9) is the scratch record. The next out-of-range access clears
    // it, so a reference obtained this way must not be kept across another such call.
    Relation& scratch = diplomacy.relation(0, 9);
    scratch.damage = 99;
    EXPECT_EQ(diplomacy.relation(9, 0).damage, 0u);  // reset before it is handed out again
    EXPECT_EQ(std::as_const(diplomacy).relation(5, 5), Relation{});

    DiplomacyEvents events{};
    // The fields are type, partner and time, so this is event type 3 about player 1, dated 1234.
    events[0] = {3, 1, 1234};
    diplomacy.set_events(1, events);
    // Player 7 does not exist, so this list is dropped; reading it back below gives an empty list
    // and player 0's list is untouched.
    diplomacy.set_events(7, events);
    EXPECT_EQ(diplomacy.events(1), events);
    EXPECT_EQ(diplomacy.events(0), DiplomacyEvents{});
    EXPECT_EQ(diplomacy.events(7), DiplomacyEvents{});
    // An empty slot carries partner 255 rather than 0, so it cannot be taken for an event about
    // player 0.
    EXPECT_EQ(diplomacy.events(0)[5].partner, 255);
}

// The table answers as `hostile` for every pair: tables smaller and larger
// than the players, and one past 256 players, whose numbers wrap as
// `hostile` takes them.
TEST(Diplomacy, HostilityTableAnswersAsHostileForEveryPair) {
    std::vector<Player> players(10);
    for (std::uint8_t i = 0; i < 10; ++i) {
        players[i].faction = i / 2;
    }
    Diplomacy diplomacy;
    diplomacy.reset(players, base_factions());
    // Writes one direction alone: player 2's view of player 1 keeps its peace of 3, so the two
    // views of this pair disagree.
    diplomacy.relation(1, 2).peace = 0;
    diplomacy.relation(4, 3).peace = 3;
    // The same vector serves every pass and starts with a wrong size and stale values, so each
    // call has to size and fill it by itself: 0, 16, 100, 169 and finally 66,564 entries.
    std::vector<std::uint8_t> table(3, 7);
    for (const std::size_t n :
         {std::size_t{0}, std::size_t{4}, std::size_t{10}, std::size_t{13}, std::size_t{258}}) {
        SCOPED_TRACE(n);
        diplomacy.hostility(n, table);
        ASSERT_EQ(table.size(), n * n);
        for (std::size_t a = 0; a < n; ++a) {
            for (std::size_t b = 0; b < n; ++b) {
                // The casts reproduce the wrapping: with 258 players, number 256 becomes 0 and 257
                // becomes 1, so row 256 of the table must equal row 0.
                const bool hostile =
                    diplomacy.hostile(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
                // A fatal assertion stops at the first wrong pair; the largest table would
                // otherwise be able to report tens of thousands of failures.
                ASSERT_EQ(table[a * n + b], hostile ? 1 : 0) << a << " " << b;
            }
        }
    }
}

// Trade is decided by the asking player's own record. Player 0 may trade with 2 because its record
// is in force, yet 2 may not trade with 0, as its record holds just a received offer. A player may
// trade with itself without any treaty, even when its number is out of range, while a pair with
// one absent player may not.
TEST(Diplomacy, MayTradeNeedsATreatyInForce) {
    Diplomacy diplomacy;
    diplomacy.resize(3);
    diplomacy.relation(0, 1).trade = treaty_offered;
    diplomacy.relation(0, 2).trade = treaty_in_force;
    diplomacy.relation(2, 0).trade = treaty_received;
    const struct {
        std::uint8_t a;
        std::uint8_t b;
        bool may;
    } cases[] = {{0, 0, true}, {0, 1, false}, {0, 2, true}, {2, 0, false},
                 {7, 7, true}, {0, 7, false}, {7, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.a} << " with " << int{c.b});
        EXPECT_EQ(diplomacy.may_trade(c.a, c.b), c.may);
    }
}

// The matrix has player count squared records, so a new count moves where a pair is stored.
// Counted row by row, relation (1, 2) is entry 1 * 3 + 2 = 5 for three players but 1 * 4 + 2 = 6
// for four. Growing the vector without moving its records would therefore attach the tribute of 17
// to another pair.
TEST(Diplomacy, ResizeKeepsTheRelationsOfRemainingPlayers) {
    std::vector<Player> players(3);
    Diplomacy diplomacy;
    diplomacy.reset(players, base_factions());
    diplomacy.relation(1, 2).tribute = 17;
    diplomacy.resize(4);
    EXPECT_EQ(diplomacy.relation(1, 2).tribute, 17u);
    // `resize` gets a count but no players or factions, so a newcomer's relations are blank, not
    // the faction defaults that `reset` fills in.
    EXPECT_EQ(diplomacy.relation(3, 1), Relation{});
    diplomacy.resize(2);
    EXPECT_EQ(diplomacy.relations.size(), 4u);
    EXPECT_EQ(diplomacy.last_attacker.size(), 2u);
}

// --- treaties ---------------------------------------------------------------------

using B = FactionBehaviour;
using K = DiplomacyNotice::Kind;
using E = DiplomacyEventType;

// A world whose players 0, 1, ... belong to the factions of these behaviours
// (the base factions' indexes are their behaviours), relations as they start.
World world_of(std::initializer_list<B> behaviours) {
    World world(16, 16);
    for (const B b : behaviours) {
        Player p;
        // The cast works as long as the enumerators of the behaviours equal the faction indexes;
        // reordering either one would silently give players the wrong faction.
        p.faction = static_cast<std::uint8_t>(b);
        world.players.push_back(p);
    }
    // Has to follow the loop, because `reset` sizes the matrix and picks the starting relations
    // from the finished player list.
    world.diplomacy.reset(world.players, world.factions);
    return world;
}

// The three treaty states of one relation, split off so that a test can seed and compare them
// without involving the counters or `war_time` in the same record.
struct States {
    std::uint8_t peace = 0;
    std::uint8_t trade = 0;
    std::uint8_t alliance = 0;
};

// Writes the record directly and not through the treaty setters, so seeding a test queues no
// notice and records no event.
void set_states(Relation& r, States s) {
    r.peace = s.peace;
    r.trade = s.trade;
    r.alliance = s.alliance;
}

States states_of(const Relation& r) {
    return {r.peace, r.trade, r.alliance};
}

// Equality and `PrintTo` are what `EXPECT_EQ` needs to compare these states and print them
// readably on failure. GoogleTest finds both through the namespace of `States`, so they have to
// stay in the same one.
bool operator==(States a, States b) {
    return a.peace == b.peace && a.trade == b.trade && a.alliance == b.alliance;
}

void PrintTo(States s, std::ostream* out) {
    *out << "{" << int{s.peace} << ", " << int{s.trade} << ", " << int{s.alliance} << "}";
}

enum class Which { peace, trade, alliance };

// Lets the case tables name a treaty setter as data. The result is the setter's own: true when the
// change was made, false when it was refused. Alliance is handled by `default`, so every path
// returns a value.
bool change(World& world, Which which, std::uint8_t a, std::uint8_t b, std::uint8_t treaty,
            std::uint64_t now) {
    Diplomacy& d = world.diplomacy;
    switch (which) {
        case Which::peace:
            return d.set_peace(world, a, b, treaty, now);
        case Which::trade:
            return d.set_trade(world, a, b, treaty, now);
        default:
            return d.set_alliance(world, a, b, treaty, now);
    }
}

// The events of a player's list that are not empty, as (type, partner).
std::vector<std::pair<E, std::uint8_t>> recorded(const Diplomacy& d, std::uint8_t player) {
    std::vector<std::pair<E, std::uint8_t>> out;
    for (const DiplomacyEvent& e : d.events(player)) {
        // The result follows slot order, not time: an event that reuses a freed early slot comes
        // out before older events in later slots.
        if (e.type != 0) out.emplace_back(static_cast<E>(e.type), e.partner);
    }
    return out;
}

// Returns the kinds in the order they were queued, and checks on the way that each notice runs
// between the expected two players and carries no third player, island or city. The checks are
// `EXPECT_EQ` because GoogleTest's fatal assertions cannot be used in a function that returns a
// value.
std::vector<K> kinds_of(const Diplomacy& d, std::uint8_t to, std::uint8_t from) {
    std::vector<K> out;
    for (const DiplomacyNotice& n : d.notices.entries) {
        EXPECT_EQ(n.to, to);
        EXPECT_EQ(n.from, from);
        EXPECT_EQ(n.third, kNoPlayer);
        EXPECT_EQ(n.island, 0);
        EXPECT_EQ(n.city, 0);
        out.push_back(n.kind);
    }
    return out;
}

// In each case player 0 acts on player 1. Both views are seeded, one treaty setter is called, and
// then both views, the notices, the events and the war date are compared. The order of the
// expected notices and events counts as well.
TEST(Treaties, ChangeBothSidesAndTellWhatTheyMust) {
    struct Case {
        const char* name;
        Which which;
        B a;
        B b;
        States ab;  // a's view of b before
        States ba;
        // The state player 0 asks for. Asking for 1 makes an offer: the asker's record becomes 1
        // and the other's 2, meaning received. Asking for 3 puts the treaty in force on both
        // sides, and 0 clears it on both. An earlier offer is not required for 3: the free
        // trader's peace goes straight from 0 to 3.
        std::uint8_t treaty;
        // A peace change can carry trade along. Peace made by a free trader or the natives with
        // settlers also puts trade in force, while the pirates' peace does not. When settlers or a
        // free trader end peace with settlers, trade falls to 0 too; with pirates on either side
        // it stays. Withdrawing one's own peace offer leaves the trade offer alone.
        States ab_after;
        States ba_after;
        // Peace changes by a settler send notices, but those by free traders, natives or pirates
        // send none, not even for trade that ends along with the peace. A direct trade change
        // notifies whatever the factions, as pirates offering trade to natives shows. Withdrawing
        // or refusing an offer directly is silent.
        std::vector<K> notices;  // all to b from a
        // Accepting a treaty or withdrawing an offer records nothing. Refusing a trade offer is
        // recorded as `trade_ended`, whereas refusing an alliance offer leaves no event. When
        // peace ends and takes an alliance with it, the alliance gives a notice but no event of
        // its own.
        std::vector<E> events;   // in b's list, about a
        // True when player 0 drops a peace in force or refuses one it was offered (3 or 2 to 0),
        // false when it withdraws its own offer (1 to 0).
        bool war_time;           // b's own diagonal entry dated now
    };
    const Case cases[] = {
        {"settlers offer peace",
         Which::peace,
         B::settlers,
         B::settlers,
         {0, 0, 0},
         {0, 0, 0},
         1,
         {1, 0, 0},
         {2, 0, 0},
         {K::peace_offered},
         {E::peace_offered},
         false},
        {"settlers accept peace",
         Which::peace,
         B::settlers,
         B::settlers,
         {2, 0, 0},
         {1, 0, 0},
         3,
         {3, 0, 0},
         {3, 0, 0},
         {K::peace_signed},
         {},
         false},
        {"a free trader's peace brings trade",
         Which::peace,
         B::free_trader,
         B::settlers,
         {0, 0, 0},
         {0, 0, 0},
         3,
         {3, 3, 0},
         {3, 3, 0},
         {},
         {},
         false},
        {"the natives' peace brings trade",
         Which::peace,
         B::natives,
         B::settlers,
         {2, 0, 0},
         {1, 0, 0},
         3,
         {3, 3, 0},
         {3, 3, 0},
         {},
         {},
         false},
        {"the pirates' peace brings nothing more",
         Which::peace,
         B::pirates,
         B::settlers,
         {0, 0, 0},
         {0, 3, 0},
         3,
         {3, 0, 0},
         {3, 3, 0},
         {},
         {},
         false},
        {"a settler ends peace, trade and alliance",
         Which::peace,
         B::settlers,
         B::settlers,
         {3, 3, 3},
         {3, 3, 3},
         0,
         {0, 0, 0},
         {0, 0, 0},
         {K::trade_ended, K::peace_ended, K::alliance_ended},
         {E::trade_ended, E::war_declared},
         true},
        {"a settler withdraws its peace offer, its trade offer stays",
         Which::peace,
         B::settlers,
         B::settlers,
         {1, 1, 0},
         {2, 2, 0},
         0,
         {0, 1, 0},
         {0, 2, 0},
         {},
         {},
         false},
        {"a settler refuses peace and a trade offer received",
         Which::peace,
         B::settlers,
         B::settlers,
         {2, 2, 0},
         {1, 1, 0},
         0,
         {0, 0, 0},
         {0, 0, 0},
         {K::trade_ended},
         {E::trade_ended, E::war_declared},
         true},
        {"the pirates declare war, trade stays",
         Which::peace,
         B::pirates,
         B::settlers,
         {3, 0, 0},
         {3, 3, 0},
         0,
         {0, 0, 0},
         {0, 3, 0},
         {},
         {E::war_declared},
         true},
        {"a settler declares war on the pirates, trade stays",
         Which::peace,
         B::settlers,
         B::pirates,
         {3, 3, 0},
         {3, 0, 0},
         0,
         {0, 3, 0},
         {0, 0, 0},
         {K::peace_ended},
         {E::war_declared},
         true},
        {"a free trader ends peace and trade without notices",
         Which::peace,
         B::free_trader,
         B::settlers,
         {3, 3, 0},
         {3, 3, 0},
         0,
         {0, 0, 0},
         {0, 0, 0},
         {},
         {E::trade_ended, E::war_declared},
         true},
        {"trade offered",
         Which::trade,
         B::settlers,
         B::settlers,
         {3, 0, 0},
         {3, 0, 0},
         1,
         {3, 1, 0},
         {3, 2, 0},
         {K::trade_offered},
         {E::trade_offered},
         false},
        {"trade accepted at war",
         Which::trade,
         B::settlers,
         B::settlers,
         {0, 2, 0},
         {0, 1, 0},
         3,
         {0, 3, 0},
         {0, 3, 0},
         {K::trade_signed},
         {},
         false},
        {"trade ended",
         Which::trade,
         B::settlers,
         B::settlers,
         {3, 3, 0},
         {3, 3, 0},
         0,
         {3, 0, 0},
         {3, 0, 0},
         {K::trade_ended},
         {E::trade_ended},
         false},
        {"a trade offer withdrawn",
         Which::trade,
         B::settlers,
         B::settlers,
         {3, 1, 0},
         {3, 2, 0},
         0,
         {3, 0, 0},
         {3, 0, 0},
         {},
         {},
         false},
        {"a trade offer refused",
         Which::trade,
         B::settlers,
         B::settlers,
         {3, 2, 0},
         {3, 1, 0},
         0,
         {3, 0, 0},
         {3, 0, 0},
         {},
         {E::trade_ended},
         false},
        {"trade notices whatever the sides",
         Which::trade,
         B::pirates,
         B::natives,
         {0, 0, 0},
         {0, 0, 0},
         1,
         {0, 1, 0},
         {0, 2, 0},
         {K::trade_offered},
         {E::trade_offered},
         false},
        {"an alliance offered",
         Which::alliance,
         B::settlers,
         B::settlers,
         {3, 0, 0},
         {3, 0, 0},
         1,
         {3, 0, 1},
         {3, 0, 2},
         {K::alliance_offered},
         {E::alliance_offered},
         false},
        {"an alliance accepted",
         Which::alliance,
         B::settlers,
         B::settlers,
         {3, 0, 2},
         {3, 0, 1},
         3,
         {3, 0, 3},
         {3, 0, 3},
         {K::alliance_signed},
         {},
         false},
        {"an alliance ended",
         Which::alliance,
         B::settlers,
         B::settlers,
         {3, 0, 3},
         {3, 0, 3},
         0,
         {3, 0, 0},
         {3, 0, 0},
         {K::alliance_ended},
         {E::alliance_ended},
         false},
        {"an alliance ended at war",
         Which::alliance,
         B::settlers,
         B::settlers,
         {0, 0, 3},
         {0, 0, 3},
         0,
         {0, 0, 0},
         {0, 0, 0},
         {K::alliance_ended},
         {E::alliance_ended},
         false},
        {"an alliance offer withdrawn",
         Which::alliance,
         B::settlers,
         B::settlers,
         {3, 0, 1},
         {3, 0, 2},
         0,
         {3, 0, 0},
         {3, 0, 0},
         {},
         {},
         false},
        {"an alliance offer refused",
         Which::alliance,
         B::settlers,
         B::settlers,
         {3, 0, 2},
         {3, 0, 1},
         0,
         {3, 0, 0},
         {3, 0, 0},
         {},
         {},
         false},
    };
    // Must not be 0, since 0 is the value of a `war_time` that was not dated.
    constexpr std::uint64_t kNow = 777'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so that notices and events of one case cannot show up in
        // the next.
        World world = world_of({c.a, c.b});
        Diplomacy& d = world.diplomacy;
        set_states(d.relation(0, 1), c.ab);
        set_states(d.relation(1, 0), c.ba);
        EXPECT_TRUE(change(world, c.which, 0, 1, c.treaty, kNow));
        EXPECT_EQ(states_of(d.relation(0, 1)), c.ab_after);
        EXPECT_EQ(states_of(d.relation(1, 0)), c.ba_after);
        EXPECT_EQ(kinds_of(d, 1, 0), c.notices);
        std::vector<std::pair<E, std::uint8_t>> events;
        // The partner of each expected event is 0, the acting player, because the list belongs to
        // player 1.
        for (const E e : c.events) events.emplace_back(e, 0);
        EXPECT_EQ(recorded(d, 1), events);
        // The acting player's own list stays empty; a treaty change is remembered by the player it
        // was done to.
        EXPECT_TRUE(recorded(d, 0).empty());
        for (const DiplomacyEvent& e : d.events(1)) {
            if (e.type != 0) {
                EXPECT_EQ(e.time, kNow);
            }
        }
        // The date goes to the affected player's relation with itself, not to the pair's records.
        // The three checks after this one make sure that no other relation is dated.
        EXPECT_EQ(d.relation(1, 1).war_time, c.war_time ? kNow : 0u);
        EXPECT_EQ(d.relation(0, 1).war_time, 0u);
        EXPECT_EQ(d.relation(1, 0).war_time, 0u);
        EXPECT_EQ(d.relation(0, 0).war_time, 0u);
    }
}

TEST(Treaties, RefusalsChangePushAndRecordNothing) {
    struct Case {
        const char* name;
        Which which;
        B a;
        B b;
        States ab;
        States ba;
        // The player numbers handed to the setter. They are separate from `a` and `b`, the
        // behaviours of players 0 and 1, so that a case can name one player twice or a number with
        // no player, such as 9 or 200.
        std::uint8_t first;
        std::uint8_t second;
        // Besides a state that is already set, 2 is refused, because a received offer arises from
        // the other player's offer and cannot be asked for. So are 4 and 255, which lie above the
        // in-force state 3.
        std::uint8_t treaty;
    };
    // Neutral players take part in no treaty change, neither as asker nor as partner. Alliances
    // are for two settlers: even ending one with the natives is refused. Offering or signing one
    // needs peace in force in both views, so 3 against 1 is refused. Ending an alliance does not
    // need peace, as "an alliance ended at war" in the test above shows.
    const Case cases[] = {
        {"peace with oneself", Which::peace, B::settlers, B::settlers, {0, 0, 0}, {0, 0, 0}, 0, 0, 1},
        {"trade with oneself", Which::trade, B::settlers, B::settlers, {0, 0, 0}, {0, 0, 0}, 1, 1, 1},
        {"an alliance with oneself",
         Which::alliance,
         B::settlers,
         B::settlers,
         {3, 0, 0},
         {3, 0, 0},
         0,
         0,
         1},
        {"peace with a player out of range",
         Which::peace,
         B::settlers,
         B::settlers,
         {0, 0, 0},
         {0, 0, 0},
         0,
         9,
         1},
        {"trade from a player out of range",
         Which::trade,
         B::settlers,
         B::settlers,
         {0, 0, 0},
         {0, 0, 0},
         9,
         0,
         1},
        {"an alliance out of range",
         Which::alliance,
         B::settlers,
         B::settlers,
         {3, 0, 0},
         {3, 0, 0},
         0,
         200,
         0},
        {"peace received asked for", Which::peace, B::settlers, B::settlers, {0, 0, 0}, {0, 0, 0}, 0, 1, 2},
        {"trade received asked for", Which::trade, B::settlers, B::settlers, {0, 0, 0}, {0, 0, 0}, 0, 1, 2},
        {"an alliance received asked for",
         Which::alliance,
         B::settlers,
         B::settlers,
         {3, 0, 0},
         {3, 0, 0},
         0,
         1,
         2},
        {"peace unchanged", Which::peace, B::settlers, B::settlers, {3, 0, 0}, {3, 0, 0}, 0, 1, 3},
        {"trade unchanged", Which::trade, B::settlers, B::settlers, {3, 1, 0}, {3, 2, 0}, 0, 1, 1},
        {"an alliance unchanged", Which::alliance, B::settlers, B::settlers, {3, 0, 0}, {3, 0, 0}, 0, 1, 0},
        {"peace with a neutral player", Which::peace, B::settlers, B::neutral, {0, 0, 0}, {0, 0, 0}, 0, 1, 3},
        {"peace of a neutral player", Which::peace, B::neutral, B::pirates, {3, 0, 0}, {3, 0, 0}, 0, 1, 0},
        {"trade with a neutral player",
         Which::trade,
         B::free_trader,
         B::neutral,
         {3, 0, 0},
         {3, 0, 0},
         0,
         1,
         1},
        {"an alliance without peace",
         Which::alliance,
         B::settlers,
         B::settlers,
         {0, 0, 0},
         {0, 0, 0},
         0,
         1,
         1},
        {"an alliance without the other's peace",
         Which::alliance,
         B::settlers,
         B::settlers,
         {3, 0, 2},
         {1, 0, 1},
         0,
         1,
         3},
        {"an alliance of a free trader",
         Which::alliance,
         B::free_trader,
         B::settlers,
         {3, 0, 0},
         {3, 0, 0},
         0,
         1,
         1},
        {"an alliance with the natives ended",
         Which::alliance,
         B::settlers,
         B::natives,
         {3, 0, 3},
         {3, 0, 3},
         0,
         1,
         0},
        {"a peace state above in force",
         Which::peace,
         B::settlers,
         B::settlers,
         {3, 0, 0},
         {3, 0, 0},
         0,
         1,
         4},
        {"a trade state above in force",
         Which::trade,
         B::settlers,
         B::settlers,
         {3, 0, 0},
         {3, 0, 0},
         0,
         1,
         4},
        {"an alliance state above in force",
         Which::alliance,
         B::settlers,
         B::settlers,
         {3, 0, 0},
         {3, 0, 0},
         0,
         1,
         255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = world_of({c.a, c.b});
        set_states(world.diplomacy.relation(0, 1), c.ab);
        set_states(world.diplomacy.relation(1, 0), c.ba);
        // Copied after the states are seeded, so that the comparison below shows what the refused
        // call did and not the seeding.
        const Diplomacy before = world.diplomacy;
        EXPECT_FALSE(change(world, c.which, c.first, c.second, c.treaty, 5000));
        EXPECT_EQ(world.diplomacy.relations, before.relations);
        EXPECT_EQ(world.diplomacy.event_lists, before.event_lists);
        EXPECT_TRUE(world.diplomacy.notices.entries.empty());
    }
}

TEST(Treaties, HostileAlliedAndTradingAnswerForThemselvesAndOutsiders) {
    World world = world_of({B::settlers, B::settlers, B::pirates});
    Diplomacy& d = world.diplomacy;
    // The two views are made to disagree on purpose: `allied` reads the asking player's own
    // record, so 0 is allied to 1 while 1, which has merely offered, is not allied to 0.
    d.relation(0, 1).alliance = treaty_in_force;
    d.relation(1, 0).alliance = treaty_offered;
    // Player 0's relation to itself is set to alliance and war, yet the cases expect neither
    // hostile nor allied. Equal numbers have to be answered before any record is read, which also
    // covers 9 with 9 and 255 with 255. For a pair with one absent player all three answers are
    // false.
    d.relation(0, 0).alliance = treaty_in_force;
    d.relation(0, 0).peace = treaty_none;
    struct Case {
        std::uint8_t a;
        std::uint8_t b;
        bool hostile;
        bool allied;
        bool trades;
    };
    const Case cases[] = {
        {0, 0, false, false, true},     {9, 9, false, false, true}, {0, 9, false, false, false},
        {9, 0, false, false, false},    {0, 1, false, true, false}, {1, 0, false, false, false},
        {0, 2, true, false, true},      {2, 0, true, false, false}, {1, 2, true, false, true},
        {255, 255, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.a} << " toward " << int{c.b});
        EXPECT_EQ(d.hostile(c.a, c.b), c.hostile);
        EXPECT_EQ(d.allied(c.a, c.b), c.allied);
        EXPECT_EQ(d.may_trade(c.a, c.b), c.trades);
    }
}

// --- events -----------------------------------------------------------------------

TEST(Events, SomeTypesForgiveOrCancelWhatCameBefore) {
    World world = world_of({B::pirates, B::settlers, B::settlers});
    Diplomacy& d = world.diplomacy;
    d.relation(0, 1).damage = 800;
    // Being paid back by plunder eases the grudge but does not end it: the damage drops from 800
    // to 100, while the two payment events below clear it to 0.
    d.add_event(0, 1, E::plunder_victim, 100);
    EXPECT_EQ(d.relation(0, 1).damage, 100u);

    // Bribes against 1 and against 2 are remembered; 1 buying peace cancels
    // only the bribe against itself, and forgives all damage.
    d.add_event(0, 1, E::bribed_against, 200);
    d.add_event(0, 2, E::bribed_against, 200);
    d.add_event(0, 1, E::peace_bought, 300);
    EXPECT_EQ(d.relation(0, 1).damage, 0u);
    // Cancelling the bribe against 1 freed slot 1, and the new event took that first free slot.
    // This is why `peace_bought` comes before the older bribe against 2, which kept slot 2.
    EXPECT_EQ(recorded(d, 0), (std::vector<std::pair<E, std::uint8_t>>{
                                  {E::plunder_victim, 1}, {E::peace_bought, 1}, {E::bribed_against, 2}}));

    // A paid attack does the same for the payer.
    d.relation(0, 2).damage = 50;
    d.add_event(0, 2, E::bribe_paid, 400);
    EXPECT_EQ(d.relation(0, 2).damage, 0u);
    EXPECT_EQ(recorded(d, 0), (std::vector<std::pair<E, std::uint8_t>>{
                                  {E::plunder_victim, 1}, {E::peace_bought, 1}, {E::bribe_paid, 2}}));

    // A bribe against 1 cancels what 1 paid, not what 2 paid.
    d.relation(0, 1).damage = 64;
    d.add_event(0, 1, E::bribed_against, 500);
    // A bribe against a player cancels the remembered payment but leaves the damage as it is.
    EXPECT_EQ(d.relation(0, 1).damage, 64u);
    EXPECT_EQ(recorded(d, 0), (std::vector<std::pair<E, std::uint8_t>>{
                                  {E::plunder_victim, 1}, {E::bribed_against, 1}, {E::bribe_paid, 2}}));

    // Out of range: nothing is recorded, and the partner's damage goes nowhere.
    const Diplomacy before = d;
    d.add_event(7, 1, E::plunder_victim, 600);
    d.add_event(0, 1, E::none, 600);
    EXPECT_EQ(d, before);
    // Here the list's owner is valid and the partner is not. Only the relations are compared, so
    // this check does not settle whether the event itself is kept.
    d.add_event(0, 9, E::peace_bought, 600);
    EXPECT_EQ(d.relations, before.relations);
}

// Each type from 1 to 13 is added twice for partner 1, with an event for partner 2 in between. A
// refreshing type updates the time in its old slot and leaves slot 3 empty; any other type keeps
// both events.
TEST(Events, TypesSixToElevenRefreshTheirSlotOthersTakeANewOne) {
    for (std::uint8_t t = 1; t <= 13; ++t) {
        SCOPED_TRACE(int{t});
        World world = world_of({B::settlers, B::settlers, B::settlers});
        Diplomacy& d = world.diplomacy;
        const auto type = static_cast<E>(t);
        // Fills slot 0, so the event to be refreshed sits in slot 1 and has to be searched for.
        d.add_event(0, 2, E::trade_ended, 10);
        d.add_event(0, 1, type, 1000);
        // Same type but another partner: this must take a slot of its own, so a refresh has to
        // match type and partner together.
        d.add_event(0, 2, type, 1500);
        d.add_event(0, 1, type, 2000);
        const bool refreshes = t >= 6 && t <= 11;
        const DiplomacyEvents& list = d.events(0);
        EXPECT_EQ(list[0], (DiplomacyEvent{1, 2, 10}));
        EXPECT_EQ(list[2], (DiplomacyEvent{t, 2, 1500}));
        if (refreshes) {
            EXPECT_EQ(list[1], (DiplomacyEvent{t, 1, 2000}));
            EXPECT_EQ(list[3], DiplomacyEvent{});
        } else {
            EXPECT_EQ(list[1], (DiplomacyEvent{t, 1, 1000}));
            EXPECT_EQ(list[3], (DiplomacyEvent{t, 1, 2000}));
        }
    }
}

TEST(Events, AFullListGivesUpTheEventWorthLeastNow) {
    World world = world_of({B::settlers, B::settlers});
    Diplomacy& d = world.diplomacy;
    constexpr std::uint64_t kNow = 2'000'000;
    DiplomacyEvents full{};
    // Worth is compared by size without the sign. At age 0 a war declaration counts as 30 and a
    // finished plunder as 25, so the plunder goes first, and the -100 in slot 3 is the most
    // lasting entry, not the least.
    for (DiplomacyEvent& e : full) e = {static_cast<std::uint8_t>(E::war_declared), 1, kNow};  // -30
    // Dated ahead: worth its first -100, not the nothing of a great age.
    full[3] = {static_cast<std::uint8_t>(E::ships_nearby), 1, kNow + 5'000'000};
    full[20] = {static_cast<std::uint8_t>(E::plunder_done), 1, kNow};  // 25
    full[25] = {static_cast<std::uint8_t>(E::plunder_done), 0, kNow};  // 25, a tie
    d.set_events(0, full);
    // Slots 20 and 25 are both worth 25, and the lower slot is given up. The offer now in slot 20
    // is worth 0, which makes that same slot the next to go.
    d.add_event(0, 1, E::trade_offered, kNow);
    EXPECT_EQ(d.events(0)[20], (DiplomacyEvent{2, 1, kNow}));
    d.add_event(0, 1, E::trade_ended, kNow);
    EXPECT_EQ(d.events(0)[20], (DiplomacyEvent{1, 1, kNow})) << "an offer of trade is worth nothing";
    // Slot 20 now holds a `trade_ended` worth -30, so slot 25 with its 25 is the weakest. The
    // peace offer put there is worth 0 and at once gives way to `city_nearby`.
    d.add_event(0, 1, E::peace_offered, kNow);
    EXPECT_EQ(d.events(0)[25], (DiplomacyEvent{4, 1, kNow}));
    d.add_event(0, 1, E::city_nearby, kNow);
    EXPECT_EQ(d.events(0)[25], (DiplomacyEvent{5, 1, kNow}));
    EXPECT_EQ(d.events(0)[0], (DiplomacyEvent{3, 1, kNow}));
    EXPECT_EQ(d.events(0)[3], full[3]);
    // Once all are alike, the first goes.
    d.add_event(0, 1, E::alliance_ended, kNow);
    EXPECT_EQ(d.events(0)[0], (DiplomacyEvent{13, 1, kNow}));
}

TEST(Events, ValuesFollowTheirKnots) {
    struct Curve {
        E type;
        // A step is 12,800 ms of age, rounded down. The last knot of each curve has value 0 and
        // the event stays worthless from there on; a type without knots is worth 0 at any age.
        std::vector<std::pair<std::uint64_t, std::int32_t>> knots;  // (step, value)
        std::int32_t at_first_step;                                 // the value at 12,800 ms
    };
    const Curve curves[] = {
        {E::none, {}, 0},
        {E::trade_ended, {{0, -30}, {50, -18}, {75, 0}}, -30},
        {E::trade_offered, {}, 0},
        {E::war_declared, {{0, -30}, {75, -18}, {150, -8}, {200, 0}}, -30},
        {E::peace_offered, {}, 0},
        {E::city_nearby, {{0, -50}, {50, -25}, {75, 0}}, -50},
        {E::plunder_victim, {{0, 12}, {30, 7}, {50, 0}}, 12},
        {E::peace_bought, {{0, 70}, {100, 35}, {250, 0}}, 70},
        {E::bribed_against, {{0, -60}, {80, -30}, {200, 0}}, -60},
        {E::plunder_done, {{0, 25}, {30, 13}, {45, 0}}, 25},
        {E::ships_nearby, {{0, -100}, {50, -50}, {70, -10}, {100, 0}}, -99},
        {E::bribe_paid, {{0, 40}, {80, 20}, {200, 0}}, 40},
        {E::alliance_offered, {{0, 30}, {80, 15}, {200, 0}}, 30},
        {E::alliance_ended, {{0, -30}, {80, -15}, {200, 0}}, -30},
        {static_cast<E>(14), {}, 0},
        {static_cast<E>(255), {}, 0},
    };
    constexpr std::uint64_t kStep = 12800;
    for (const Curve& c : curves) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const std::int32_t first = c.knots.empty() ? 0 : c.knots.front().second;
        EXPECT_EQ(diplomacy_event_value(c.type, 0), first);
        EXPECT_EQ(diplomacy_event_value(c.type, 12'799), first);
        EXPECT_EQ(diplomacy_event_value(c.type, 12'800), c.at_first_step);
        for (const auto& [step, value] : c.knots) {
            // Takes the last millisecond of the knot's step, which shows that the value holds for
            // the whole step and does not slide within it.
            EXPECT_EQ(diplomacy_event_value(c.type, step * kStep + kStep - 1), value) << "step " << step;
        }
        const std::uint64_t past = c.knots.empty() ? 1 : c.knots.back().first + 1;
        EXPECT_EQ(diplomacy_event_value(c.type, past * kStep), 0);
        EXPECT_EQ(diplomacy_event_value(c.type, 255 * kStep), 0);
        // The greatest possible age must still be worth 0. A step count cut down to fewer bits
        // could land back inside a curve.
        EXPECT_EQ(diplomacy_event_value(c.type, std::numeric_limits<std::uint64_t>::max()), 0);
    }
    // Between knots the value runs straight, truncated toward 0.
    EXPECT_EQ(diplomacy_event_value(E::war_declared, 960'000), -18);
    // What is truncated is the change since the last knot, not the value itself. Step 100 lies 25
    // of 75 steps between -18 and -8, so the change is 10 * 25 / 75 = 3 and the value -15. For the
    // same reason most curves still show their first value at step 1.
    EXPECT_EQ(diplomacy_event_value(E::war_declared, 100 * kStep), -15);
    EXPECT_EQ(diplomacy_event_value(E::peace_bought, 101 * kStep), 35);
    EXPECT_EQ(diplomacy_event_value(E::peace_bought, 106 * kStep), 34);
    EXPECT_EQ(diplomacy_event_value(E::ships_nearby, 60 * kStep), -30);
}

// --- counters ---------------------------------------------------------------------

TEST(Counters, DecayFadesEveryCounterOfThePlayer) {
    struct Case {
        std::uint32_t before;
        std::uint32_t after;
    };
    // Each result equals the counter times 255 / 256, rounded down: 256 becomes 255, and 1 becomes
    // 0, so a small counter does not linger forever. For the largest value that product does not
    // fit in 32 bits, so the last case would expose a calculation that wraps.
    const Case cases[] = {{0, 0}, {1, 0}, {256, 255}, {65535, 65279}, {4294967295u, 4278190079u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        World world = world_of({B::settlers, B::settlers});
        Diplomacy& d = world.diplomacy;
        for (std::uint8_t b = 0; b < 2; ++b) {
            d.relation(0, b).tribute = c.before;
            d.relation(0, b).traded = c.before;
            d.relation(0, b).damage = c.before;
        }
        d.relation(1, 0).damage = c.before;
        d.decay(0);
        // No player 7 exists, so this call must change nothing; a second fading of player 0 would
        // show in the values below.
        d.decay(7);
        for (std::uint8_t b = 0; b < 2; ++b) {
            EXPECT_EQ(d.relation(0, b).tribute, c.after);
            EXPECT_EQ(d.relation(0, b).traded, c.after);
            EXPECT_EQ(d.relation(0, b).damage, c.after);
        }
        EXPECT_EQ(d.relation(1, 0).damage, c.before) << "only the player's own row fades";
    }
}

TEST(Counters, DamageSaturatesAndTradeStopsAtItsLimitWithoutWrapping) {
    World world = world_of({B::settlers, B::settlers});
    Diplomacy& d = world.diplomacy;
    d.add_damage(0, 1, 4'000'000'000u);
    // The sum is 4,400,000,000, more than 32 bits hold. Wrapping would leave 105,032,704 and turn
    // a huge grudge into a small one, so the counter stays at its maximum.
    d.add_damage(0, 1, 400'000'000u);
    EXPECT_EQ(d.relation(0, 1).damage, 4294967295u);
    d.add_damage(1, 0, 17);
    EXPECT_EQ(d.relation(1, 0).damage, 17u);
    d.add_trade(0, 1, 60000);
    // 60,000 + 6,000 would be 66,000; traded goods stop at 65,535, far below what the 32-bit field
    // could hold.
    d.add_trade(0, 1, 6000);
    EXPECT_EQ(d.relation(0, 1).traded, 65535u);
    // A counter loaded near 2^32 stays at the limit rather than wrapping to a little.
    d.relation(1, 0).traded = 0xFFFFFFF0u;
    // In 32 bits this sum wraps to 16, which would pass a limit check made after the addition.
    d.add_trade(1, 0, 0x20);
    EXPECT_EQ(d.relation(1, 0).traded, 65535u);
    const Diplomacy before = d;
    d.add_damage(0, 5, 1);
    d.add_trade(5, 0, 1);
    EXPECT_EQ(d, before);
}

TEST(Counters, CityDevelopmentCountsTheHighestClassAndItsShare) {
    struct Case {
        // Residents by class, with the index as the class. Five classes count: in the case with
        // six entries the 50 in the last are left out of both the highest class and the total,
        // giving class 4 and a share of 1 in 5.
        std::vector<std::uint32_t> residents;
        std::uint32_t development;
    };
    // The result is 32 times the highest inhabited class plus that class's share of all residents
    // in 32nds, at most 31. {10, 0, 5} gives 2 * 32 + 32 * 5 / 15 = 74. A share of 20 in 32 counts
    // as 20, but 21 in 32 already counts as the full 31. A city without residents gives 0, with no
    // division by its total. The last case needs a sum wider than 32 bits to find its share of one
    // half.
    const Case cases[] = {
        {{}, 0},
        {{0, 0, 0}, 0},
        {{30}, 31},
        {{10, 0, 5}, 74},
        {{0, 0, 20}, 95},
        {{12, 20}, 32 + 20},
        {{11, 21}, 32 + 31},
        {{1, 1, 1, 1, 1, 50}, 4 * 32 + 6},
        {{4294967295u, 4294967295u}, 32 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.residents));
        City city;
        city.residents = c.residents;
        EXPECT_EQ(city_development(city), c.development);
    }
}

}  // namespace
}  // namespace tavro::sim
