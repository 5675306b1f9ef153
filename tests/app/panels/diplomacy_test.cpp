// Who the partners are, which offers wait, who is at war, and where the
// partner slots of the treaty window's strip lie.

#include "app/panels/diplomacy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/forces/diplomacy.h"
#include "sim/world/faction.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;
namespace dp = tavro::app::diplomacy;
using tavro::ui::tr;

ts::Player named(std::string name, ts::PlayerKind kind, ts::PlayerState state = ts::PlayerState::active) {
    ts::Player p = fx::make_player(kind, 0, state);
    p.name = std::move(name);
    return p;
}

// Ilse (0) and her partners: Bertram offers trade and peace, Clara only an
// alliance, Dora only trade; Emil is nobody's player, Frieda defeated; Gerd
// keeps peace and offers nothing.
struct Players {
    ts::World world{32, 32};
    Players() {
        world.set_factions(ts::base_factions());
        world.players = {named("Ilse", ts::PlayerKind::human),
                         named("Bertram", ts::PlayerKind::computer),
                         named("Clara", ts::PlayerKind::computer),
                         named("Dora", ts::PlayerKind::human),
                         named("Emil", ts::PlayerKind::nobody),
                         named("Frieda", ts::PlayerKind::computer, ts::PlayerState::defeated),
                         named("Gerd", ts::PlayerKind::computer)};
        world.diplomacy.resize(world.players.size());
        offer(1, {ts::treaty_received, ts::treaty_received, ts::treaty_none});
        offer(2, {ts::treaty_in_force, ts::treaty_none, ts::treaty_received});
        offer(3, {ts::treaty_none, ts::treaty_received, ts::treaty_none});
        offer(4, {ts::treaty_received, ts::treaty_received, ts::treaty_received});
        offer(5, {ts::treaty_received, ts::treaty_none, ts::treaty_none});
        offer(6, {ts::treaty_in_force, ts::treaty_in_force, ts::treaty_none});
    }
    // Ilse's view of the partner: peace, trade, alliance.
    void offer(std::uint8_t partner, std::array<std::uint8_t, 3> states) {
        ts::Relation& r = world.diplomacy.relation(0, partner);
        r.peace = states[0];
        r.trade = states[1];
        r.alliance = states[2];
    }
};

TEST(DiplomacySummaries, OnlyActiveHumansAndComputersTakePart) {
    const Players p;
    EXPECT_EQ(dp::partners(p.world, 0), (std::vector<std::uint8_t>{1, 2, 3, 6}));
    EXPECT_EQ(dp::partners(p.world, 3), (std::vector<std::uint8_t>{0, 1, 2, 6}));
    // A player outside the list still has partners: everyone who takes part.
    EXPECT_EQ(dp::partners(p.world, 200), (std::vector<std::uint8_t>{0, 1, 2, 3, 6}));
}

TEST(DiplomacySummaries, OffersAndWarsFollowTheRelations) {
    const Players p;
    const std::vector<dp::Offer> offers = {
        {1, true, true, false}, {2, false, false, true}, {3, true, false, false}};
    EXPECT_EQ(dp::open_offers(p.world, 0), offers);
    // No peace in force counts as war; the nobody and the defeated never count.
    EXPECT_EQ(dp::enemies(p.world, 0), (std::vector<std::uint8_t>{1, 3}));
    EXPECT_EQ(dp::wars_text(p.world, 0), tr("diplomacy.wars", {"Ilse", "Bertram, Dora"}));
}

TEST(DiplomacySummaries, APlayerOutsideTheTableHasNothing) {
    Players p;
    EXPECT_TRUE(dp::open_offers(p.world, 7).empty());
    EXPECT_TRUE(dp::enemies(p.world, 7).empty());
    EXPECT_EQ(dp::wars_text(p.world, 7), "");
    // A record beyond the diplomacy table: no enemies, at peace with all.
    p.world.players.push_back(named("Hans", ts::PlayerKind::human));
    EXPECT_EQ(dp::wars_text(p.world, 7), tr("diplomacy.no_wars", {"Hans"}));
    // Partners outside the table make no offers and no wars.
    p.world.diplomacy.resize(2);
    EXPECT_EQ(dp::open_offers(p.world, 0), (std::vector<dp::Offer>{{1, true, true, false}}));
    EXPECT_EQ(dp::enemies(p.world, 0), (std::vector<std::uint8_t>{1}));
}

TEST(DiplomacySummaries, APlayerAloneHasNoPartnersOffersOrWars) {
    ts::World world{8, 8};
    world.players = {named("Ilse", ts::PlayerKind::human)};
    world.diplomacy.resize(1);
    EXPECT_TRUE(dp::partners(world, 0).empty());
    EXPECT_TRUE(dp::open_offers(world, 0).empty());
    EXPECT_TRUE(dp::enemies(world, 0).empty());
    EXPECT_EQ(dp::wars_text(world, 0), tr("diplomacy.no_wars", {"Ilse"}));
}

TEST(DiplomacySummaries, AnOffersTextNamesWhatIsOffered) {
    struct Case {
        dp::Offer offer;
        const char* key;
    };
    const Case cases[] = {
        {{1, true, true, false}, "diplomacy.offer.both"},
        {{1, true, true, true}, "diplomacy.offer.both"},
        {{1, true, false, true}, "diplomacy.offer.trade"},
        {{1, false, true, false}, "diplomacy.offer.peace"},
        {{1, false, false, true}, "message.alliance_offered"},
        {{1, false, false, false}, "message.alliance_offered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(dp::offer_text(c.offer, "Bertram"), tr(c.key, {"Bertram"}));
    }
    EXPECT_EQ(tr("message.alliance_offered", {"Bertram"}), "Bertram offers you an alliance");
}

TEST(DiplomacySummaries, StripSlotsFillRowsOfAtMostSix) {
    struct Case {
        std::uint64_t count;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    };
    const Case cases[] = {
        {1, {{110, 378}}},
        {3, {{69, 378}, {110, 378}, {151, 378}}},
        {7, {{49, 355}, {90, 355}, {131, 355}, {172, 355}, {69, 402}, {110, 402}, {151, 402}}},
        {12,
         {{8, 355},
          {49, 355},
          {90, 355},
          {131, 355},
          {172, 355},
          {213, 355},
          {8, 402},
          {49, 402},
          {90, 402},
          {131, 402},
          {172, 402},
          {213, 402}}},
    };
    for (const Case& c : cases) {
        for (std::uint64_t i = 0; i < c.count; ++i) {
            SCOPED_TRACE(testing::Message() << c.count << " slots, slot " << i);
            const auto [x, y] = c.places[i];
            EXPECT_EQ(dp::strip_slot(i, c.count), std::uint64_t{y} << 32 | x);
        }
    }
}

TEST(DiplomacySummaries, StripSlotEdges) {
    const auto at = [](std::uint32_t x, std::uint32_t y) { return std::uint64_t{y} << 32 | x; };
    EXPECT_EQ(dp::strip_slot(0, 0), at(110, 378));  // no slots: as one
    EXPECT_EQ(dp::strip_slot(5, 0), at(110, 378));
    EXPECT_EQ(dp::strip_slot(9, 3), at(151, 378));  // past the count: the last slot
    EXPECT_EQ(dp::strip_slot(99, 7), at(151, 402));
    // Thirteen slots: three rows of five, four and four.
    EXPECT_EQ(dp::strip_slot(4, 13), at((250 - 205) / 2 + 164 + 6, 355));
    EXPECT_EQ(dp::strip_slot(5, 13), at((250 - 164) / 2 + 6, 402));
    EXPECT_EQ(dp::strip_slot(12, 13), at((250 - 164) / 2 + 123 + 6, 449));
    // Any count stays on the strip's width and gives a place.
    const std::uint64_t huge = dp::strip_slot(~std::uint64_t{0}, ~std::uint64_t{0});
    EXPECT_LE(huge & 0xFFFFFFFFu, 250u);
}

}  // namespace
