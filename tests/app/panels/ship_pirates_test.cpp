/*
 * Checks the two deals the ship panel offers at a pirates' market: peace with the pirates, and a
 * bribe aimed at another player. The fixture opens the pirates' page, and the tests press gadgets
 * by id, refresh, and compare the returned commands with a hand-built order. Expected prices come
 * from the simulation's own functions, called on the same world, so page and simulation have to
 * agree on them.
 */
#include <gtest/gtest.h>

#include "sim/forces/pirates.h"
#include "tests/app/panels/ship_fixture.h"

namespace tavro_test::panels {
namespace {

using Page = tp::ShipPanel::Page;

// The own ship at the pirates' market (player 1) with the pirates' page open.
struct PirateSetup {
    ShipTown t;
    ShipPanelUnderTest p;
    tp::Selection s = ShipTown::selected(kAtPirates);

    explicit PirateSetup(std::size_t others) {
        t.world.players[1].kind = ts::PlayerKind::computer;
        // After this, players 0 and 1 are followed by copies of player 2, so others = 5 gives
        // indices 2 to 6. The relations are reset afterwards because they are built from the
        // player list.
        t.world.players.resize(1 + 1 + others, t.world.players[2]);
        t.world.players[0].gold = 1'000'000;
        t.world.diplomacy.reset(t.world.players, t.world.factions);
        p->refresh(s, t.context());
        p.click(38019, s, t.context());
        refresh();
    }
    void refresh() { p->refresh(s, t.context()); }
    std::vector<ts::Command> click(std::int32_t id) {
        auto orders = p.click(id, s, t.context());
        refresh();
        return orders;
    }
    const tavro::ui::Panel& deal() const { return p->deal_page; }
};

// Kind 4 is the peace deal and carries 255 because it names no third player; kind 5 is the bribe
// and carries the target's player index.
ts::DiplomacyOrder deal_order(std::uint8_t kind, std::uint8_t target) {
    ts::DiplomacyOrder o;
    o.player = 0;
    o.other = 1;
    o.kind = kind;
    o.level = 1;
    o.friendly = true;
    o.ship = kAtPirates;
    o.third = target;
    return o;
}

TEST(PirateDeals, PeaceShowsNoBannersAndPaysThePiratesPrice) {
    PirateSetup x(1);
    ASSERT_EQ(x.p->page, Page::pirates);
    EXPECT_EQ(&x.p->panel(), &x.p->pirates_page);
    EXPECT_TRUE(shown(x.p->pirates_page, 54005));
    x.click(54004);
    ASSERT_EQ(x.p->page, Page::pirate_deal);
    EXPECT_FALSE(x.p->bribe);
    EXPECT_EQ(text_of(x.deal(), 55011), x.t.line("GAME", 41));
    EXPECT_EQ(text_of(x.deal(), 55012), x.t.line("GAME", 42));
    EXPECT_TRUE(shown(x.deal(), 55013));
    for (std::int32_t k = 0; k < 3; ++k) {
        EXPECT_FALSE(shown(x.deal(), 55021 + k));
        EXPECT_FALSE(shown(x.deal(), 55031 + k));
    }
    EXPECT_FALSE(shown(x.deal(), 55041));
    const std::uint32_t price = ts::pirate_peace_price(x.t.world, 1, 0);
    EXPECT_EQ(text_of(x.deal(), 55006), std::to_string(price));
    EXPECT_EQ(x.click(55004), std::vector<ts::Command>{deal_order(4, 255)});
    EXPECT_EQ(x.p->page, Page::ship);
}

TEST(PirateDeals, NoOrderWithoutTheMoney) {
    // The price follows the payer's money; a debt never pays.
    for (const std::int32_t gold : {-5, 0, 99, 1000, 4999, 20000, 1'000'000}) {
        SCOPED_TRACE(gold);
        PirateSetup x(1);
        // With player 1 off the target list, the first and preselected row is player 2, which the
        // price call and the order below both name.
        x.t.world.players[1].kind = ts::PlayerKind::nobody;
        x.t.world.players[0].gold = gold;
        x.click(54005);
        const std::uint32_t price = ts::pirate_bribe_price(x.t.world, 1, 0, 2);
        EXPECT_EQ(text_of(x.deal(), 55006), std::to_string(price));
        const auto orders = x.click(55004);
        // Both sides are widened because comparing a signed with an unsigned 32-bit value would
        // turn -5 into 4294967291 and count a debt as enough money.
        if (std::int64_t{gold} >= std::int64_t{price}) {
            EXPECT_EQ(orders, std::vector<ts::Command>{deal_order(5, 2)});
            EXPECT_EQ(x.p->page, Page::ship);
        } else {
            EXPECT_TRUE(orders.empty());
            EXPECT_EQ(x.p->page, Page::pirate_deal);
        }
    }
}

TEST(PirateDeals, OneOtherPlayerShowsOneBannerWithoutArrows) {
    PirateSetup x(1);
    EXPECT_EQ(x.p->bribe_targets, (std::vector<std::uint8_t>{1, 2}));
    x.t.world.players[1].kind = ts::PlayerKind::nobody;  // the pirates themselves sit on no seat
    x.refresh();
    x.click(54005);
    EXPECT_EQ(x.p->bribe_targets, std::vector<std::uint8_t>{2});
    EXPECT_TRUE(x.p->bribe);
    EXPECT_EQ(text_of(x.deal(), 55011), x.t.line("GAME", 39));
    EXPECT_FALSE(shown(x.deal(), 55013));
    EXPECT_TRUE(shown(x.deal(), 55021));
    EXPECT_TRUE(x.deal().selected(55031));
    EXPECT_FALSE(shown(x.deal(), 55022));
    EXPECT_FALSE(shown(x.deal(), 55041));
    EXPECT_FALSE(shown(x.deal(), 55042));
}

TEST(PirateDeals, FiveOtherPlayersScrollAndTheChosenStaysVisible) {
    PirateSetup x(5);
    x.t.world.players[1].kind = ts::PlayerKind::nobody;
    x.click(54005);
    ASSERT_EQ(x.p->bribe_targets, (std::vector<std::uint8_t>{2, 3, 4, 5, 6}));
    EXPECT_TRUE(shown(x.deal(), 55041));
    EXPECT_TRUE(disabled(x.deal(), 55041));
    EXPECT_FALSE(disabled(x.deal(), 55042));
    x.click(55032);
    EXPECT_EQ(x.p->target_row, 1);
    // The window shows three rows. Two steps down make it cover rows 2 to 4, so the chosen row 1
    // drops off the top and the choice becomes row 2.
    x.click(55042);
    x.click(55042);
    EXPECT_EQ(x.p->target_scroll, 2);
    EXPECT_EQ(x.p->target_row, 2);  // moved with the window
    EXPECT_TRUE(x.deal().selected(55031));
    EXPECT_TRUE(disabled(x.deal(), 55042));
    // Five targets less three visible rows leave 2 as the last offset, so this press changes
    // nothing.
    x.click(55042);
    EXPECT_EQ(x.p->target_scroll, 2);
    x.click(55033);
    EXPECT_EQ(x.p->target_row, 4);
    // Back at offset 0 the window covers rows 0 to 2, which pulls the choice from row 4 up to row
    // 2. That row is player 4, hence the order's target.
    x.click(55041);
    x.click(55041);
    EXPECT_EQ(x.p->target_scroll, 0);
    EXPECT_EQ(x.p->target_row, 2);
    EXPECT_EQ(x.click(55004), std::vector<ts::Command>{deal_order(5, 4)});
}

TEST(PirateDeals, APlayerWhoLeftIsNoTargetAndThePagesCloseAwayFromThePirates) {
    PirateSetup x(2);
    x.t.world.players[2].state = ts::PlayerState::gone;
    x.refresh();
    EXPECT_EQ(x.p->bribe_targets, (std::vector<std::uint8_t>{1, 3}));
    x.click(54005);
    EXPECT_EQ(x.p->page, Page::pirate_deal);
    // Changing the ship's activity is enough: the next refresh drops the open deal page without a
    // press.
    x.t.ship(kAtPirates).activity = 1;
    x.refresh();
    EXPECT_EQ(x.p->page, Page::ship);
}

}  // namespace
}  // namespace tavro_test::panels
