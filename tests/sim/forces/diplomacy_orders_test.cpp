/*
 * Checks how orders between players change treaties, money, counters and the pirates' mood, and
 * that a refused order leaves no trace. A shared fixture builds a small world, and small builders
 * make the orders. A table of cases then prepares that world, executes one order through a
 * Simulation and inspects both sides of the relation, the event lists and the notices. Later tests
 * call the price and review functions directly or tick the simulation up to the five-second
 * diplomacy step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/forces/diplomacy.h"
#include "sim/forces/pirates.h"
#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "tests/sim/simulation_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using E = DiplomacyEventType;
using K = DiplomacyNotice::Kind;
using fixture::world_differences;

// These values index world.players and its diplomacy table, so they must match the slots set up in
// Parties. The highest is 4, so the world needs at least five players; the tests use 9 as a player
// that does not exist.
constexpr std::uint8_t kPerson = 0;
constexpr std::uint8_t kComputer = 1;
constexpr std::uint8_t kPirates = 2;
constexpr std::uint8_t kTrader = 3;
constexpr std::uint8_t kThird = 4;
constexpr std::uint32_t kShip = 5;
constexpr std::uint32_t kOthersShip = 6;
// The pirates' Kontor stands at (2, 2) of island 2, world tile (23, 3).
constexpr std::uint16_t kKontorX = 23;
// The island's origin follows from the two positions: 23 - 2 = 21 and 3 - 2 = 1. If the hideout
// moves on its island, both constants must move with it, because the ships and the distance cases
// are placed relative to them.
constexpr std::uint16_t kKontorY = 3;

// A person, a computer player and a third settler player at peace, the
// pirates with a hideout on island 2 and a free trader; the person's ship
// lies 7 tiles south of the pirates' Kontor, the computer player's beside it.
struct Parties : fixture::Game {
    // Kinds and factions are set before the diplomacy reset, which reads both lists. Cases then
    // change single relations on top of that starting state, so a reset at a later point would
    // disturb what they prepared.
    Parties() : Game(3, 5) {
        world.players[kComputer].kind = PlayerKind::computer;
        world.players[kPirates].kind = PlayerKind::nobody;
        world.players[kPirates].faction = static_cast<std::uint8_t>(FactionBehaviour::pirates);
        world.players[kTrader].kind = PlayerKind::nobody;
        world.players[kTrader].faction = static_cast<std::uint8_t>(FactionBehaviour::free_trader);
        world.players[kThird].kind = PlayerKind::computer;
        // The price expectations rest on this sum: with 5000 gold and a neutral mood, peace costs
        // 700 and a bribe 1500.
        for (Player& p : world.players) p.gold = 5000;
        world.diplomacy.reset(world.players, world.factions);
        City hideout = fixture::make_city(2, 0, kPirates);
        hideout.kontor_x = 2;
        hideout.kontor_y = 2;
        // This is the first city added, and the case without a Kontor reaches it as cities[0].
        world.add_city(hideout);
        ship(kShip, kPerson, kKontorX, kKontorY + 7);
        // At 6 tiles this ship is within reach of the Kontor, so when the person tries to deal
        // through it, distance cannot be the reason for the refusal.
        ship(kOthersShip, kComputer, kKontorX, kKontorY + 6);
        // A time other than zero lets the checks tell a stamped event or war time from a field
        // that was never written.
        world.time_ms = 60'000;
    }

    void ship(std::uint32_t id, std::uint8_t owner, std::uint16_t x, std::uint16_t y) {
        Ship s;
        s.id = id;
        s.owner = owner;
        s.x = x;
        s.y = y;
        world.add_ship(s);
    }

    // Sets one treaty in both directions, with the member pointer choosing peace, trade or
    // alliance. The levels are 0 for none, 1 for offered, 2 for an offer received and 3 for in
    // force, so a pending offer has to be written as 1 on one side and 2 on the other.
    void treaty(std::uint8_t a, std::uint8_t b, std::uint8_t Relation::*which, std::uint8_t ab,
                std::uint8_t ba) {
        world.diplomacy.relation(a, b).*which = ab;
        world.diplomacy.relation(b, a).*which = ba;
    }

    Relation& relation(std::uint8_t a, std::uint8_t b) { return world.diplomacy.relation(a, b); }

    // Slots of type 0 are empty and are skipped, and the rest keep their stored order. Times are
    // dropped, so a test that cares about one has to read the diplomacy table itself.
    std::vector<std::pair<E, std::uint8_t>> events(std::uint8_t player) const {
        std::vector<std::pair<E, std::uint8_t>> out;
        for (const DiplomacyEvent& e : world.diplomacy.events(player)) {
            if (e.type != 0) out.emplace_back(static_cast<E>(e.type), e.partner);
        }
        return out;
    }

    std::vector<DiplomacyNotice> notices() const { return world.diplomacy.notices.entries; }
};

// The level matters for treaty kinds 0 (peace), 1 (trade) and 7 (alliance), where it is the level
// the player wants to reach. Setting third to kNoPlayer keeps a plain order from naming a third
// party by accident.
DiplomacyOrder order(std::uint8_t player, std::uint8_t other, std::uint8_t kind, std::uint8_t level = 0) {
    DiplomacyOrder o;
    o.player = player;
    o.other = other;
    o.kind = kind;
    o.level = level;
    o.third = kNoPlayer;
    return o;
}

// Kind 3 is a payment; its size goes in amount and the level stays 0.
DiplomacyOrder tribute(std::uint8_t player, std::uint8_t other, std::uint32_t amount) {
    DiplomacyOrder o = order(player, other, 3);
    o.amount = amount;
    return o;
}

// Kind 4 buys peace for the person and kind 5 bribes the pirates against the player in third. The
// ship is the one that must be near the hideout, and it must belong to the paying player.
DiplomacyOrder deal(std::uint8_t kind, std::uint32_t ship, std::uint8_t third = kNoPlayer) {
    DiplomacyOrder o = order(kPerson, kPirates, kind, 1);
    o.friendly = true;
    o.ship = ship;
    o.third = third;
    return o;
}

// The ally is the addressee, and the enemy to be fought goes in third.
DiplomacyOrder help(std::uint8_t third) {
    DiplomacyOrder o = order(kPerson, kComputer, DiplomacyOrder::kCallOnAlly);
    o.third = third;
    return o;
}

// One row of the table: prepare shapes a fresh world before the simulation is built, and check
// looks at it after the order. The classic flag comes last with a default, so rows can leave it
// out.
struct Case {
    const char* name;
    std::function<void(Parties&)> prepare;
    DiplomacyOrder order;
    bool accepted;
    std::function<void(Parties&)> check;
    bool classic = false;
};

// Builds the whole table by value. The shared preparations are copied into each std::function that
// uses them, so they outlive this call.
std::vector<Case> cases() {
    const auto at_war = [](Parties& p) { p.treaty(kPerson, kComputer, &Relation::peace, 0, 0); };
    const auto allied = [](Parties& p) { p.treaty(kPerson, kComputer, &Relation::alliance, 3, 3); };
    const auto nothing = [](Parties&) {};
    return {
        {"peace offered", at_war, order(kPerson, kComputer, 0, 1), true,
         [](Parties& p) {
             // An offer is stored on both sides at once: the one who offers holds 1 and the one
             // who may accept holds 2.
             EXPECT_EQ(p.relation(kPerson, kComputer).peace, 1);
             EXPECT_EQ(p.relation(kComputer, kPerson).peace, 2);
             // A notice names the receiver first, then the sender. The last field is the third
             // player, 255 where the order involves none.
             EXPECT_EQ(p.notices(),
                       (std::vector<DiplomacyNotice>{{K::peace_offered, kComputer, kPerson, 0, 0, 255}}));
             EXPECT_EQ(p.events(kComputer),
                       (std::vector<std::pair<E, std::uint8_t>>{{E::peace_offered, kPerson}}));
             EXPECT_EQ(p.world.diplomacy.events(kComputer)[0].time, 60'000u);
         }},
        {"a peace offer to a player who offered first",
         [](Parties& p) { p.treaty(kPerson, kComputer, &Relation::peace, 2, 1); },
         order(kPerson, kComputer, 0, 1), false, nothing},
        {"peace accepted", [](Parties& p) { p.treaty(kPerson, kComputer, &Relation::peace, 2, 1); },
         order(kPerson, kComputer, 0, 3), true,
         [](Parties& p) {
             // Accepting lifts both sides to 3, although the person held 2 and the computer player
             // 1 beforehand.
             EXPECT_EQ(p.relation(kComputer, kPerson).peace, 3);
             EXPECT_EQ(p.notices(),
                       (std::vector<DiplomacyNotice>{{K::peace_signed, kComputer, kPerson, 0, 0, 255}}));
         }},
        {"an offer received is never refused by order",
         [](Parties& p) { p.treaty(kPerson, kComputer, &Relation::peace, 2, 1); },
         order(kPerson, kComputer, 0, 0), false, nothing},
        {"war declared", nothing, order(kPerson, kComputer, 0, 0), true,
         [](Parties& p) {
             EXPECT_EQ(p.relation(kComputer, kPerson).peace, 0);
             // The time of the war is kept in the attacked player's relation to itself, not in the
             // relation to the attacker.
             EXPECT_EQ(p.relation(kComputer, kComputer).war_time, 60'000u);
             EXPECT_EQ(p.events(kComputer),
                       (std::vector<std::pair<E, std::uint8_t>>{{E::war_declared, kPerson}}));
         }},
        {"trade offered", nothing, order(kPerson, kComputer, 1, 1), true,
         [](Parties& p) { EXPECT_EQ(p.relation(kComputer, kPerson).trade, 2); }},
        {"an offer of trade withdrawn",
         [](Parties& p) { p.treaty(kPerson, kComputer, &Relation::trade, 1, 2); },
         order(kPerson, kComputer, 1, 0), true,
         [](Parties& p) { EXPECT_EQ(p.relation(kComputer, kPerson).trade, 0); }},
        {"trade jumping to in force", nothing, order(kPerson, kComputer, 1, 3), false, nothing},
        {"an alliance offered", nothing, order(kPerson, kComputer, 7, 1), true,
         [](Parties& p) {
             // An alliance can be offered here because the two start at peace; the same order at
             // war is refused in the next case.
             EXPECT_EQ(p.relation(kPerson, kComputer).alliance, 1);
             EXPECT_EQ(p.events(kComputer),
                       (std::vector<std::pair<E, std::uint8_t>>{{E::alliance_offered, kPerson}}));
         }},
        {"an alliance offered at war", at_war, order(kPerson, kComputer, 7, 1), false, nothing},
        {"an alliance ended", allied, order(kPerson, kComputer, 7, 0), true,
         [](Parties& p) {
             EXPECT_EQ(p.relation(kComputer, kPerson).alliance, 0);
             EXPECT_EQ(p.notices(),
                       (std::vector<DiplomacyNotice>{{K::alliance_ended, kComputer, kPerson, 0, 0, 255}}));
         }},
        {"an alliance under the classic computer players", nothing, order(kPerson, kComputer, 7, 1), false,
         nothing, true},
        {"a call for help under the classic computer players", allied, help(kThird), false, nothing, true},
        {"a treaty with oneself", at_war, order(kPerson, kPerson, 0, 1), false, nothing},
        {"a treaty with the pirates", nothing, order(kPerson, kPirates, 0, 1), false, nothing},
        {"a treaty of the free trader", nothing, order(kTrader, kPerson, 1, 1), false, nothing},
        {"a treaty with an unknown player", nothing, order(kPerson, 9, 0, 0), false, nothing},
        {"a treaty from an unknown player", nothing, order(9, kPerson, 0, 0), false, nothing},
        {"goodwill", nothing,
         [] {
             // The order helper has no parameter for friendly, so a lambda called on the spot sets
             // it. Without the flag, the same kind expresses ill will, as the following case
             // shows.
             DiplomacyOrder o = order(kPerson, kComputer, 2);
             o.friendly = true;
             return o;
         }(),
         true,
         [](Parties& p) {
             // Goodwill is logged as the same event as an offered alliance, which moves the mood
             // of the receiver, but it sends no notice.
             EXPECT_EQ(p.events(kComputer),
                       (std::vector<std::pair<E, std::uint8_t>>{{E::alliance_offered, kPerson}}));
             EXPECT_TRUE(p.notices().empty());
         }},
        {"ill will", nothing, order(kPerson, kComputer, 2), true,
         [](Parties& p) {
             EXPECT_EQ(p.events(kComputer),
                       (std::vector<std::pair<E, std::uint8_t>>{{E::alliance_ended, kPerson}}));
         }},
        {"ill will toward the pirates", nothing, order(kPerson, kPirates, 2), false, nothing},
        {"a tribute of 17", nothing, tribute(kPerson, kComputer, 17), true,
         [](Parties& p) {
             // The counter grows by 32 for every 17 gold, rounded down: 17 gives 32, and 10,000
             // gives 320,000 / 17 = 18,823. It belongs to the receiver's relation toward the
             // payer, so the payer's own side stays 0.
             EXPECT_EQ(p.relation(kComputer, kPerson).tribute, 32u);
             EXPECT_EQ(p.relation(kPerson, kComputer).tribute, 0u);
             EXPECT_EQ(p.world.players[kPerson].gold, 5000 - 17);
             EXPECT_EQ(p.world.players[kComputer].gold, 5000 + 17);
         }},
        {"a tribute of all one has, onto a full counter",
         [](Parties& p) {
             // Both values sit just below their limits, so the payment has to run into each of
             // them.
             p.relation(kComputer, kPerson).tribute = 65000;
             p.world.players[kComputer].gold = 2147483000;
         },
         tribute(kPerson, kComputer, 5000), true,
         [](Parties& p) {
             // 5000 gold would add 9411 to 65,000, so the counter stops at 65,535 instead of
             // wrapping round.
             EXPECT_EQ(p.relation(kComputer, kPerson).tribute, 65535u);
             EXPECT_EQ(p.world.players[kPerson].gold, 0);
             // 2,147,483,000 + 5000 does not fit in a signed 32-bit number, so the receiver's gold
             // stops at the largest value. The payer still loses the full sum.
             EXPECT_EQ(p.world.players[kComputer].gold, 2147483647);
         }},
        {"a tribute of 10,000", [](Parties& p) { p.world.players[kPerson].gold = 20000; },
         tribute(kPerson, kComputer, 10000), true,
         [](Parties& p) { EXPECT_EQ(p.relation(kComputer, kPerson).tribute, 18823u); }},
        {"a tribute of 0", nothing, tribute(kPerson, kComputer, 0), false, nothing},
        {"a tribute of 10,001", [](Parties& p) { p.world.players[kPerson].gold = 20000; },
         tribute(kPerson, kComputer, 10001), false, nothing},
        {"a tribute above one's money", nothing, tribute(kPerson, kComputer, 5001), false, nothing},
        {"a tribute to oneself", nothing, tribute(kPerson, kPerson, 10), false, nothing},
        {"a tribute to the free trader", nothing, tribute(kPerson, kTrader, 10), false, nothing},
        {"a call for help",
         [](Parties& p) {
             // Both conditions are needed: an alliance in force with the player called, and war
             // between the caller and the enemy named. The cases below take them away in turn.
             p.treaty(kPerson, kComputer, &Relation::alliance, 3, 3);
             p.treaty(kPerson, kThird, &Relation::peace, 0, 0);
         },
         help(kThird), true,
         [](Parties& p) {
             EXPECT_EQ(p.notices(),
                       (std::vector<DiplomacyNotice>{{K::help_asked, kComputer, kPerson, 0, 0, kThird}}));
             // A call for help is only a notice; it leaves no event that would shift the ally's
             // mood.
             EXPECT_TRUE(p.events(kComputer).empty());
         }},
        {"a call for help against a player at peace", allied, help(kThird), false, nothing},
        {"a call for help without an alliance",
         [](Parties& p) { p.treaty(kPerson, kThird, &Relation::peace, 0, 0); }, help(kThird), false, nothing},
        {"a call for help against the pirates", allied, help(kPirates), false, nothing},
        {"a call for help against the ally", allied, help(kComputer), false, nothing},
        {"a call for help against oneself", allied, help(kPerson), false, nothing},
        {"a call for help against an unknown player", allied, help(9), false, nothing},
        {"the founding question is not a treaty", nothing, order(kPerson, kComputer, 6), false, nothing},
        {"peace bought 7 tiles from the hideout", nothing, deal(4, kShip), true,
         [](Parties& p) {
             // At 5000 gold each missing point of mood costs 10, and the price runs to mood 70: 10
             // * (70 - 0) = 700.
             EXPECT_EQ(p.world.players[kPerson].gold, 5000 - 700);
             EXPECT_EQ(p.world.players[kPirates].gold, 5000) << "the pirates keep no money";
             EXPECT_EQ(p.events(kPirates),
                       (std::vector<std::pair<E, std::uint8_t>>{{E::peace_bought, kPerson}}));
             // The pirates think again at once and like the payer now.
             EXPECT_EQ(p.relation(kPirates, kPerson).peace, 3);
             // The payment alone raises the mood to 70, and the new peace is written to both
             // sides.
             EXPECT_EQ(p.relation(kPerson, kPirates).peace, 3);
             EXPECT_TRUE(p.notices().empty());
         }},
        {"peace bought 8 tiles from the hideout", [](Parties& p) { p.world.ship(kShip)->y = kKontorY + 8; },
         deal(4, kShip), false, nothing},
        {"peace bought 5 tiles off diagonally",
         [](Parties& p) {
             // Neither offset exceeds 7, yet the straight distance is about 7.07 tiles. A check of
             // each axis on its own would wrongly accept this ship.
             p.world.ship(kShip)->x = kKontorX - 5;
             p.world.ship(kShip)->y = kKontorY + 5;
         },
         deal(4, kShip), false, nothing},
        {"peace bought with another's ship", nothing, deal(4, kOthersShip), false, nothing},
        {"peace bought with no ship", nothing, deal(4, 99), false, nothing},
        {"peace bought when the pirates like the payer",
         [](Parties& p) { p.world.diplomacy.add_event(kPirates, kPerson, E::peace_bought, 60'000); },
         deal(4, kShip), false, nothing},
        {"peace bought for more than one has", [](Parties& p) { p.world.players[kPerson].gold = 349; },
         deal(4, kShip), false, nothing},
        {"peace bought for all one has", [](Parties& p) { p.world.players[kPerson].gold = 350; },
         deal(4, kShip), true, [](Parties& p) { EXPECT_EQ(p.world.players[kPerson].gold, 0); }},
        {"peace bought without pirates", [](Parties& p) { p.world.players[kPirates].faction = 0; },
         deal(4, kShip), false, nothing},
        {"peace bought from a hideout without a Kontor",
         [](Parties& p) { p.world.cities[0].kontor_y.reset(); }, deal(4, kShip), false, nothing},
        {"a bribe against the computer player", nothing, deal(5, kShip, kComputer), true,
         [](Parties& p) {
             // Payer and victim both stand at mood 0, so only the basic price for 5000 gold is
             // due.
             EXPECT_EQ(p.world.players[kPerson].gold, 5000 - 1500);
             // A bribe leaves two events with the pirates, one that speaks for the payer and one
             // that counts against the victim; the peace levels below follow from them.
             EXPECT_EQ(p.events(kPirates), (std::vector<std::pair<E, std::uint8_t>>{
                                               {E::bribe_paid, kPerson}, {E::bribed_against, kComputer}}));
             EXPECT_EQ(p.relation(kPirates, kPerson).peace, 3);
             EXPECT_EQ(p.relation(kPirates, kComputer).peace, 0);
         }},
        {"a bribe against a player the pirates like more",
         [](Parties& p) { p.world.diplomacy.add_event(kPirates, kComputer, E::alliance_offered, 60'000); },
         deal(5, kShip, kComputer), true,
         [](Parties& p) { EXPECT_EQ(p.world.players[kPerson].gold, 5000 - 1500 - 15 * 30); }},
        {"a bribe against oneself", nothing, deal(5, kShip, kPerson), false, nothing},
        {"a bribe against the free trader", nothing, deal(5, kShip, kTrader), false, nothing},
        {"a bribe against an unknown player", nothing, deal(5, kShip, 9), false, nothing},
        {"a bribe for more than one has", [](Parties& p) { p.world.players[kPerson].gold = 999; },
         deal(5, kShip, kComputer), false, nothing},
        {"a bribe 8 tiles from the hideout", [](Parties& p) { p.world.ship(kShip)->y = kKontorY + 8; },
         deal(5, kShip, kComputer), false, nothing},
    };
}

// Runs every row on its own world. Accepted orders are judged by the row's check, and refused ones
// must also leave the world, the notices and the state hash as they were.
TEST(DiplomacyOrders, CarryOutTreatiesPaymentsAndDealsOrChangeNothing) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Parties parties;
        c.prepare(parties);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        Simulation sim(parties.world, parties.buildings, parties.figures, rules);
        // Cleared after the simulation is built and before the copy is taken, so whatever the list
        // holds later comes from the order.
        parties.world.diplomacy.notices.entries.clear();
        // The simulation works on the fixture's own world, which is why the checks can read
        // results from there. The copy has to be taken after prepare, or the preparation itself
        // would show up as a difference.
        const World before = parties.world;
        const std::uint64_t hash = sim.state_hash_anew();
        EXPECT_EQ(sim.execute(c.order).accepted, c.accepted);
        c.check(parties);
        if (!c.accepted) {
            EXPECT_EQ(world_differences(parties.world, before), std::vector<std::string>{});
            EXPECT_TRUE(parties.notices().empty());
            EXPECT_EQ(sim.state_hash_anew(), hash);
        }
    }
}

// Offering (0 → 1), accepting (2 → 3), withdrawing (1 → 0) and ending
// (3 → 0) are the only steps an order may take, for each treaty.
TEST(DiplomacyOrders, TakeOnlyTheAllowedSteps) {
    // The braces force std::uint8_t on the two literals, since a braced list in a range loop needs
    // one common type. The loops cover 3 * 4 * 4 = 48 steps, of which 12 are allowed.
    for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{1}, DiplomacyOrder::kAlliance}) {
        for (std::uint8_t from = 0; from <= 3; ++from) {
            for (std::uint8_t to = 0; to <= 3; ++to) {
                SCOPED_TRACE(testing::Message()
                             << "kind " << int{kind} << ": " << int{from} << " to " << int{to});
                Parties p;
                std::uint8_t Relation::*which = kind == 0   ? &Relation::peace
                                                : kind == 1 ? &Relation::trade
                                                            : &Relation::alliance;
                // The other side mirrors a pending offer, 1 against 2, while 0 and 3 are the same
                // on both sides. Only the tested treaty is changed, so peace still holds when
                // alliances are tried.
                const std::uint8_t back = from == 1 ? 2 : from == 2 ? 1 : from;
                p.treaty(kPerson, kComputer, which, from, back);
                Simulation sim(p.world, p.buildings, p.figures, Rules{});
                const bool allowed = (from == 0 && to == 1) || (from == 2 && to == 3) ||
                                     (from == 1 && to == 0) || (from == 3 && to == 0);
                EXPECT_EQ(sim.execute(order(kPerson, kComputer, kind, to)).accepted, allowed);
                EXPECT_EQ(p.relation(kPerson, kComputer).*which, allowed ? to : from);
            }
        }
    }
}

// Calls apply_diplomacy directly, without a simulation, so the refusal is shown to come from that
// function.
TEST(DiplomacyOrders, KindsBeyondTheOrdersAreRefused) {
    Parties p;
    const World before = p.world;
    for (const std::uint8_t kind : {std::uint8_t{9}, std::uint8_t{200}}) {
        EXPECT_FALSE(apply_diplomacy(p.world, order(kPerson, kComputer, kind, 1)));
    }
    EXPECT_EQ(world_differences(p.world, before), std::vector<std::string>{});
}

// The price is a rate set by the payer's gold times a distance set by the mood. At mood 0 the
// distance is 70, so the rates can be read off the table: 350 / 70 = 5 below 5000 gold, 10 from
// 5000, and 4200 / 70 = 60 at 70,001.
TEST(PiratePrices, PeaceCostsByTheMoneyAndTheMood) {
    struct Case {
        const char* name;
        std::int32_t gold;
        std::function<void(Parties&)> mood;
        std::uint32_t price;
    };
    // Makes a preparation for a given mood. The number is captured by value because the inner
    // lambda outlives this call. Only negative moods, 30 and 70 have an effect; any other positive
    // number would silently leave the mood at 0.
    const auto liking = [](std::int32_t m) {
        return [m](Parties& p) {
            // Damage lowers the mood by a quarter of it; an offered alliance
            // raises it by 30, bought peace by 70.
            if (m < 0) p.relation(kPirates, kPerson).damage = static_cast<std::uint32_t>(-m) * 4;
            if (m == 30) p.world.diplomacy.add_event(kPirates, kPerson, E::alliance_offered, 60'000);
            if (m == 70) p.world.diplomacy.add_event(kPirates, kPerson, E::peace_bought, 60'000);
        };
    };
    // The price jumps once the mood is negative: at 5000 gold, mood 0 costs 10 * 70 = 700 but mood
    // -1 costs 10 * 101 = 1010. At mood 70 it is 0, and the order cases show that such a deal is
    // refused.
    const Case cases[] = {
        {"mood 30", 5000, liking(30), 400},         {"mood 70", 5000, liking(70), 0},
        {"mood -1", 5000, liking(-1), 1010},        {"mood -100", 10000, liking(-100), 1600},
        {"mood 0, poor", -50, liking(0), 350},      {"mood 0, 10,001", 10001, liking(0), 1050},
        {"mood 0, 20,001", 20001, liking(0), 1400}, {"mood 0, 40,001", 40001, liking(0), 2800},
        {"mood 0, rich", 70001, liking(0), 4200},   {"mood -1, poor", 4999, liking(-1), 505},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parties p;
        p.world.players[kPerson].gold = c.gold;
        c.mood(p);
        EXPECT_EQ(pirate_peace_price(p.world, kPirates, kPerson), c.price);
    }
    // An unknown payer, or a world with no players at all, gives 0 instead of reading past the end
    // of the list.
    Parties p;
    EXPECT_EQ(pirate_peace_price(p.world, kPirates, 9), 0u);
    p.world.players.clear();
    EXPECT_EQ(pirate_peace_price(p.world, kPirates, kPerson), 0u);
}

TEST(PiratePrices, ABribeCostsMoreTheMoreThePiratesLikeTheVictim) {
    Parties p;
    EXPECT_EQ(pirate_bribe_price(p.world, kPirates, kPerson, kComputer), 1500u);
    p.relation(kPirates, kPerson).damage = 40;  // the payer: -10
    EXPECT_EQ(pirate_bribe_price(p.world, kPirates, kPerson, kComputer), 1500u + 15 * 10);
    // The surcharge follows the gap between the two moods: 70 - (-10) = 80 points at 15 gold each.
    p.world.diplomacy.add_event(kPirates, kComputer, E::peace_bought, 60'000);  // the victim: +70
    EXPECT_EQ(pirate_bribe_price(p.world, kPirates, kPerson, kComputer), 1500u + 15 * 80);
    p.relation(kPirates, kPerson).damage = 400;  // -100: the difference counts up to 100
    EXPECT_EQ(pirate_bribe_price(p.world, kPirates, kPerson, kComputer), 1500u + 15 * 100);
    // With the roles swapped, the victim is the one liked less. That earns no discount, so the
    // price stays at its base of 1500.
    EXPECT_EQ(pirate_bribe_price(p.world, kPirates, kComputer, kPerson), 1500u);
    p.world.players[kPerson].gold = 80000;
    // The payer's wealth raises the base and the price per point alike, from 1500 and 15 to 6000
    // and 60.
    EXPECT_EQ(pirate_bribe_price(p.world, kPirates, kPerson, kComputer), 6000u + 60 * 100);
    EXPECT_EQ(pirate_bribe_price(p.world, kPirates, 9, kComputer), 0u);
}

// The diplomacy step fades the counters and lets the pirates think again
// every five game seconds; a lasting peace holds while it lasts and is gone
// for good once broken.
TEST(PiratesReconsider, MakeWarAndPeaceByTheirMoodButKeepALastingPeace) {
    Parties p;
    // Starting at zero puts the first review exactly on the hundredth tick, at 50 ms a tick.
    p.world.time_ms = 0;
    p.relation(kPirates, kComputer).damage = 400;                           // mood -100
    p.world.diplomacy.add_event(kPirates, kThird, E::alliance_offered, 0);  // mood 30
    p.treaty(kPirates, kComputer, &Relation::peace, 3, 3);
    p.treaty(kPirates, kPerson, &Relation::peace, 3, 3);
    p.relation(kPirates, kPerson).damage = 4000;
    // The second flag is there to show that the review later removes the lasting peace alone and
    // leaves other bits untouched.
    p.world.players[kPerson].set_character(Player::kLastingPiratePeace | Player::kNoFreeTrader);
    p.relation(kPerson, kComputer).tribute = 1000;
    Simulation sim(p.world, p.buildings, p.figures, Rules{});
    // Stops at 4950 ms, one tick before the step is due, to show that neither the fading nor the
    // review comes early.
    for (int i = 0; i < 99; ++i) sim.tick();
    EXPECT_EQ(p.relation(kPerson, kComputer).tribute, 1000u);
    EXPECT_EQ(p.relation(kPirates, kComputer).peace, 3);
    sim.tick();  // 5000 ms
    EXPECT_EQ(p.relation(kPerson, kComputer).tribute, 996u);
    EXPECT_EQ(p.relation(kPirates, kComputer).peace, 0);
    EXPECT_EQ(p.relation(kComputer, kPirates).peace, 0);
    // The third player keeps peace because an offered alliance put the mood at 30.
    EXPECT_EQ(p.relation(kPirates, kThird).peace, 3);
    EXPECT_EQ(p.relation(kPirates, kPerson).peace, 3) << "a lasting peace holds";
    EXPECT_EQ(p.world.players[kPerson].character(), Player::kLastingPiratePeace | Player::kNoFreeTrader);
    EXPECT_EQ(p.events(kComputer), (std::vector<std::pair<E, std::uint8_t>>{{E::war_declared, kPirates}}));
    EXPECT_TRUE(p.notices().empty()) << "the pirates' war brings no notice";

    // Once the peace has ended otherwise, the next review takes the bit.
    p.treaty(kPirates, kPerson, &Relation::peace, 0, 0);
    // Another five seconds bring the second review, at 10,000 ms.
    for (int i = 0; i < 100; ++i) sim.tick();
    EXPECT_EQ(p.world.players[kPerson].character(), Player::kNoFreeTrader);
    // The damage still weighs on the mood, so losing the bit does not bring the peace back.
    EXPECT_EQ(p.relation(kPirates, kPerson).peace, 0);
    // A new peace is an ordinary one.
    p.relation(kPirates, kPerson).damage = 0;
    // The event takes the simulation's clock, which has moved on by 200 ticks, so it counts as
    // fresh at the next review.
    p.world.diplomacy.add_event(kPirates, kPerson, E::peace_bought, sim.clock_ms);
    for (int i = 0; i < 100; ++i) sim.tick();
    EXPECT_EQ(p.relation(kPirates, kPerson).peace, 3);
    EXPECT_EQ(p.world.players[kPerson].character(), Player::kNoFreeTrader);
    p.relation(kPirates, kPerson).damage = 4000;
    // The bought peace would still lift the mood, so the pirates' events are emptied along with
    // the new damage. Without the lasting bit, the peace now ends at the next review.
    p.world.diplomacy.set_events(kPirates, DiplomacyEvents{});
    for (int i = 0; i < 100; ++i) sim.tick();
    EXPECT_EQ(p.relation(kPirates, kPerson).peace, 0);
}

// With the faction set to 0, no player counts as pirates. The damage of 400 would otherwise be
// enough for war, as the test above shows, so an unchanged world means the review did nothing.
TEST(PiratesReconsider, NothingWithoutPirates) {
    Parties p;
    p.world.players[kPirates].faction = 0;
    p.relation(kPirates, kComputer).damage = 400;
    const World before = p.world;
    pirates_reconsider(p.world);
    EXPECT_EQ(world_differences(p.world, before), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavro::sim
