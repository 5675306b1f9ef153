/*
 * Drives the castle panel against a small hand-built town and checks what it shows and what it
 * orders. A test builds the town, takes a context from it, refreshes the panel and then reads
 * gadget states, asks for help texts or presses gadgets. Orders are only collected and compared,
 * not carried out, so the town changes only where a test edits it. After such an edit the panel
 * needs another refresh before its gadgets are read again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "app/panels/castle_panel.h"
#include "assets/package_figures.h"
#include "render/banner.h"
#include "sim/towns/cost_building.h"
#include "tests/app/panels/panel_fixture.h"
#include "ui/catalogue.h"
#include "ui/interface_sprites.h"

namespace {

using namespace tavro_test::panels;

constexpr std::uint16_t kCastleX = 9, kCastleY = 8;
constexpr std::uint32_t kPikes = 600;    // a package unit of the kind that starts at 5
constexpr std::uint32_t kHalberd = 604;  // another of that kind

ts::CastleSlot queued(std::uint16_t figure, std::uint16_t progress, bool paid, std::uint32_t health) {
    ts::CastleSlot s;
    s.figure = figure;
    // Training ends only for a unit that is both at 320 and paid. A full but unpaid one keeps the
    // flag at 1, which gives the "Ready, not paid" case.
    s.training = progress >= 320 && paid ? 0 : 1;
    s.paid = paid ? 1 : 0;
    s.progress = progress;
    s.health = health;
    return s;
}

// The town's castle with a trained unit, a paid one in training and an
// unpaid one, and stocks of the three weapons; player 0 plays colour 1.
struct CastleTown : PanelTown {
    std::vector<ta::OwnUnit> units;

    CastleTown() {
        building_type(*this, kCastle).max_ware = {6, 0};
        world.players[0].colour = 1;
        figures.soldier_upkeep = {0, 11, 22, 33, 44, 55, 66, 77};
        for (std::uint32_t k = 0; k < 4; ++k) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                ta::FigureType& f = add_figure(*this, ta::figure::kUnitFamilies[k] + c);
                f.kind = static_cast<std::int32_t>(k + 1);
                f.combat_health = 640;
                // The four kinds use wares 11, 12, 13 and 11 again, in amounts of 64, 128, 192 and
                // 256. At 32 to the tonne the first kind needs 2 t.
                f.combat_material = static_cast<std::uint8_t>(11 + k % 3);
                f.combat_material_amount = 64 * (k + 1);
            }
        }
        // A package unit takes four successive figure numbers, one for each colour, while its
        // entry in units holds only the first. The figure to train is therefore that number plus
        // the owner's colour.
        for (const std::uint32_t first : {kPikes, kHalberd}) {
            for (std::uint32_t c = 0; c < 4; ++c) add_figure(*this, first + c).combat_health = 320;
            ta::OwnUnit own;
            own.id = "pack:" + std::to_string(first);
            own.number = first;
            own.copies = 5;
            own.names = {{"en", "Unit " + std::to_string(first)}};
            units.push_back(own);
        }
        ts::CostBuilding record;
        record.kind = ts::CostBuilding::military;
        record.x = kCastleX;
        record.y = kCastleY;
        // Stocks count 32 to the tonne. The odd 5 in the second makes 69, which must still read "2
        // t", so the display has to round down.
        record.weapons = {3 * 32, 2 * 32 + 5, 0};
        // One entry for each state the panel tells apart: finished and paid at half health, 96 of
        // 320 trained, and finished but unpaid. Tests refer to them as slots 0, 1 and 2.
        record.queue = {queued(1, 320, true, 320), queued(5, 96, true, 640), queued(9, 320, false, 640)};
        world.cost_buildings.push_back(record);
    }
    // Returns the last record, so the castle must stay at the end of the list and the list must
    // not be empty.
    ts::CostBuilding& castle() { return world.cost_buildings.back(); }
    tp::PanelContext castle_context(std::uint8_t player = 0) {
        tp::PanelContext c = context(player);
        // Package units enter the context here, so a test that alters units does so before it
        // calls this.
        c.own_units = units;
        return c;
    }
};

std::unique_ptr<tp::CastlePanel> castle_panel() {
    auto layout = sample_layout("MILITAR.GAD");
    EXPECT_TRUE(layout.has_value());
    return std::make_unique<tp::CastlePanel>(std::move(*layout));
}

const tp::Selection kAtCastle = PanelTown::at(kCastleX, kCastleY);

TEST(CastlePanel, ShowsTheQueueAndTheWeaponStocks) {
    CastleTown t;
    auto p = castle_panel();
    const tp::PanelContext c = t.castle_context();
    p->refresh(kAtCastle, c);
    const tavro::ui::Panel& page = p->panel();
    for (std::int32_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // The castle's max_ware of 6 opens six of the nine slots. The two gadget groups below
        // follow the queue instead, which holds three units.
        EXPECT_EQ(state_of(page, 40091 + i).hidden, i >= 6);
        EXPECT_EQ(state_of(page, 40071 + i).hidden, i >= 3);
        EXPECT_EQ(state_of(page, 40051 + i).hidden, i >= 3);
    }
    EXPECT_TRUE(state_of(page, 40091).selected);
    // The icon is 192 plus the figure number plus 24, here 1 + 24 = 25.
    EXPECT_EQ(state_of(page, 40031).graphic, (std::array<std::int32_t, 2>{192 + 25, 0}));
    EXPECT_FALSE(state_of(page, 40031).disabled);
    EXPECT_TRUE(state_of(page, 40032).disabled);
    EXPECT_EQ(state_of(page, 40034).graphic, (std::array<std::int32_t, 2>{192 + 19 + 5, 0}));  // empty slot
    // Progress divided by 32: 320 gives 10, and 96 in the next slot gives 3. The second slot's
    // health of 640 would give 20, so the two values cannot be mixed up unnoticed.
    EXPECT_EQ(state_of(page, 40071).text, "10");
    EXPECT_EQ(state_of(page, 40072).text, "3");
    // Health 320 of the figure's 640 puts the slider in the middle of its range of 640.
    EXPECT_EQ(page.slider(40051, 1, 640), 320);
    EXPECT_EQ(state_of(page, 40121).text, "3 t");
    EXPECT_EQ(state_of(page, 40122).text, "2 t");
    EXPECT_EQ(state_of(page, 40113).graphic, (std::array<std::int32_t, 2>{192 + 13, 0}));
    // The chosen unit: kind 0 in colour 1, figure 2.
    EXPECT_EQ(state_of(page, 40006).text, "11");
    // The chosen figure needs 64 of ware 11, which is 2 t. The icon below comes from the same ware
    // number.
    EXPECT_EQ(state_of(page, 40008).text, "2");
    EXPECT_EQ(state_of(page, 40007).graphic, (std::array<std::int32_t, 2>{192 + 11, 0}));
    EXPECT_FALSE(state_of(page, 40003).hidden);
    EXPECT_FALSE(state_of(page, 40004).hidden);
    EXPECT_FALSE(state_of(page, 40009).disabled);
    EXPECT_EQ(p->help(40131, kAtCastle, c), "3 t of " + t.line("WARE", 11));
    EXPECT_EQ(p->help(40008, kAtCastle, c), "Needs 2 t of " + t.line("WARE", 11));
    EXPECT_EQ(p->help(40004, kAtCastle, c), tavro::ui::tr("castle.release", {t.line("LEISTE", 84)}));
    EXPECT_EQ(p->help(40006, kAtCastle, c), t.line("LEISTE", 83));
    EXPECT_EQ(p->help(40005, kAtCastle, c), std::nullopt);
}

// A layout's sheet numbers near the top of the i32 range: the icons drawn
// from them stop at the range's end instead of overflowing.
TEST(CastlePanel, SheetsAtTheTopOfTheRangeStopThere) {
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    CastleTown t;
    ta::GadgetLayout layout = *sample_layout("MILITAR.GAD");
    for (const char* name : {"GFXWARE", "GFXWARELEER"}) {
        // The constants are searched by name with a binary search, so they must stay sorted.
        // Inserting at the position found keeps that order when the name is not there yet.
        const auto at = std::lower_bound(layout.constants.begin(), layout.constants.end(), std::string(name),
                                         [](const auto& c, const std::string& n) { return c.first < n; });
        if (at != layout.constants.end() && at->first == name) {
            at->second = kTop;
        } else {
            layout.constants.insert(at, {name, kTop});
        }
    }
    for (ta::Gadget& g : layout.gadgets) {
        // This gadget brings its own graphic number, so changing the named constants alone would
        // not put it at the limit.
        if (g.id == 40007) g.graphic = kTop;
    }
    tp::CastlePanel p(std::move(layout));
    p.refresh(kAtCastle, t.castle_context());
    // Covers filled and empty queue slots, the chosen unit's weapon and two weapon stocks. With
    // the base already at the maximum, adding any positive offset would be signed overflow, which
    // is undefined in C++.
    for (const int id : {40031, 40033, 40034, 40007, 40111, 40113}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(state_of(p.panel(), id).graphic, (std::array<std::int32_t, 2>{kTop, 0}));
    }
}

TEST(CastlePanel, SlotsAndButtonsFollowTheQueue) {
    CastleTown t;
    auto p = castle_panel();
    const tp::PanelContext c = t.castle_context();
    // 40003 hidden on an empty slot; a slot in training cannot be released.
    p->chosen_slot = 4;
    p->refresh(kAtCastle, c);
    EXPECT_TRUE(state_of(p->panel(), 40003).hidden);
    EXPECT_TRUE(state_of(p->panel(), 40004).hidden);
    p->chosen_slot = 1;
    p->refresh(kAtCastle, c);
    EXPECT_FALSE(state_of(p->panel(), 40003).hidden);
    EXPECT_TRUE(state_of(p->panel(), 40004).hidden);
    // Helps: trained, training, and trained but unpaid.
    EXPECT_EQ(p->help(40091, kAtCastle, c), "Ready");
    // 96 of 320 is 30 percent.
    EXPECT_EQ(p->help(40092, kAtCastle, c), "Trained to 30%");
    EXPECT_EQ(p->help(40093, kAtCastle, c), "Ready, not paid");
    EXPECT_EQ(p->help(40094, kAtCastle, c), std::nullopt);

    // Maxware 12 shows nine slots, and nine queued units stop the training.
    building_type(t, kCastle).max_ware = {12, 0};
    // Keeps the three units already queued and adds five copies, so eight are waiting and one
    // place is left. The context was made earlier, yet the next refresh must show the longer
    // queue.
    t.castle().queue.resize(8, queued(1, 0, true, 640));
    p->refresh(kAtCastle, c);
    EXPECT_FALSE(state_of(p->panel(), 40099).hidden);
    EXPECT_FALSE(state_of(p->panel(), 40009).disabled);
    t.castle().queue.push_back(queued(1, 0, true, 640));
    p->refresh(kAtCastle, c);
    EXPECT_TRUE(state_of(p->panel(), 40009).disabled);
}

TEST(CastlePanel, TheKindButtonStepsToPackageUnitsAndBack) {
    CastleTown t;
    auto p = castle_panel();
    const tp::PanelContext c = t.castle_context();
    press(*p, 40021, kAtCastle, c);  // the chosen kind: 0 becomes its own unit
    EXPECT_EQ(p->chosen_unit, 1u);
    press(*p, 40021, kAtCastle, c);  // no package units of this kind
    EXPECT_EQ(p->chosen_unit, 1u);
    // Pressing another kind first selects that kind's own unit, number 5. Package units come only
    // with further presses.
    press(*p, 40022, kAtCastle, c);
    EXPECT_EQ(p->chosen_kind, 1u);
    EXPECT_EQ(p->chosen_unit, 5u);
    // The cycle is 5, 600, 604 and back to 5, with the package units in the order in which the
    // town lists them.
    for (const std::uint32_t expected : {kPikes, kHalberd, 5u}) {
        press(*p, 40022, kAtCastle, c);
        EXPECT_EQ(p->chosen_unit, expected);
    }
    // Steps once more from 5 to 600, so that the help and the training order below concern a
    // package unit.
    press(*p, 40022, kAtCastle, c);
    EXPECT_EQ(p->help(40022, kAtCastle, c), "Unit 600\n" + t.line("LEISTE", 82));
    EXPECT_EQ(p->help(40021, kAtCastle, c), t.line("LEISTE", 82));
    // Training orders the package unit in the owner's colour.
    const Pressed train = press(*p, 40009, kAtCastle, c);
    ASSERT_EQ(train.orders.size(), 1u);
    // Player 0 has colour 1, so the order names figure 601 rather than the listed 600.
    EXPECT_EQ(std::get<ts::CastleOrder>(train.orders[0]).figure, kPikes + 1);
}

TEST(CastlePanel, IconsOfOwnPackageAndUnknownFigures) {
    CastleTown t;
    // Only the first package unit gets an icon. The second stays without one to show the fallback.
    t.units[0].icon = "pack:pikes";
    // Held in a named variable so that the icon stays in place until the test ends, past the
    // refresh that looks it up.
    const PackageIconScope icon("pack:pikes");
    const tavro::render::BannerTable banners = banner_table({{1, 2, 3, 255}, {40, 50, 60, 255}});
    // Figure 600 is queued without a colour offset, yet the tint expected below is banner 1, the
    // colour of player 0.
    t.castle().queue = {queued(static_cast<std::uint16_t>(kPikes), 0, true, 320),
                        queued(static_cast<std::uint16_t>(kHalberd), 0, true, 320), queued(250, 0, true, 9)};
    tp::PanelContext c = t.castle_context();
    c.banners = &banners;
    auto p = castle_panel();
    p->refresh(kAtCastle, c);
    const tavro::ui::Panel& page = p->panel();
    EXPECT_EQ(state_of(page, 40031).graphic, (std::array<std::int32_t, 2>{100000, 0}));
    ASSERT_TRUE(state_of(page, 40031).tint.has_value());
    EXPECT_EQ(state_of(page, 40031).tint->colour, banners.banners[1].colour);
    // A package unit without an icon shows its kind's; an unknown figure its own place.
    EXPECT_EQ(state_of(page, 40032).graphic, (std::array<std::int32_t, 2>{192 + 29, 0}));
    EXPECT_FALSE(state_of(page, 40032).tint.has_value());
    // 250 + 24 = 274 passes the end of the 256 places and wraps to 18.
    EXPECT_EQ(state_of(page, 40033).graphic, (std::array<std::int32_t, 2>{192 + (250 + 24) % 256, 0}));
    // The queued health of 9 exceeds that full energy and must still read as 1.
    EXPECT_EQ(page.slider(40053, 1, 1), 1);  // undefined figure: full energy 1
}

TEST(CastlePanel, PressesAndPicksBecomeCastleOrders) {
    CastleTown t;
    auto p = castle_panel();
    tp::PanelContext c = t.castle_context();
    p->refresh(kAtCastle, c);
    // Slot gadgets count from 40091, so 40093 chooses slot 2, and the removal below must name that
    // slot.
    press(*p, 40093, kAtCastle, c);
    EXPECT_EQ(p->chosen_slot, 2);
    const Pressed removed = press(*p, 40003, kAtCastle, c);
    ASSERT_EQ(removed.orders.size(), 1u);
    const auto& remove = std::get<ts::CastleOrder>(removed.orders[0]);
    EXPECT_EQ(remove.action, 2);
    EXPECT_EQ(remove.slot, 2);
    EXPECT_EQ(remove.x, kCastleX);
    EXPECT_EQ(remove.player, 0);

    // Releasing needs a trained unit, and slot 0 holds the one that is finished and paid.
    p->chosen_slot = 0;
    // Shift is down for the press and up again before the place is picked. The order must still be
    // action 3, so the panel has to remember the key from the press.
    c.shift = true;
    EXPECT_TRUE(press(*p, 40004, kAtCastle, c).orders.empty());
    EXPECT_TRUE(p->picking());
    c.shift = false;
    std::vector<ts::Command> orders;
    p->picked(10, 20, kAtCastle, c, orders);
    EXPECT_FALSE(p->picking());
    ASSERT_EQ(orders.size(), 1u);
    const auto& all = std::get<ts::CastleOrder>(orders[0]);
    EXPECT_EQ(all.action, 3);  // Shift at the press
    EXPECT_EQ(all.target.kind, ts::Target::kHalfPoint);
    // Targets are in half points: cell 10 becomes 2 * 10 + 1 = 21, the middle of the cell, and
    // cell 20 becomes 41.
    EXPECT_EQ(all.target.x, 21u);
    EXPECT_EQ(all.target.y, 41u);

    press(*p, 40004, kAtCastle, c);
    orders.clear();
    // The same steps without Shift give action 1 for the chosen slot, so the earlier Shift must
    // not linger.
    p->picked(3, 4, kAtCastle, c, orders);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(std::get<ts::CastleOrder>(orders[0]).action, 1);
    EXPECT_EQ(std::get<ts::CastleOrder>(orders[0]).slot, 0);

    press(*p, 40004, kAtCastle, c);
    // The first call cancels the pending pick and reports it. The second finds nothing to cancel
    // and returns false.
    EXPECT_TRUE(p->back());
    EXPECT_FALSE(p->back());

    // A spectator releases nothing.
    tp::PanelContext spectator = t.castle_context(255);
    press(*p, 40004, kAtCastle, spectator);
    orders.clear();
    p->picked(3, 4, kAtCastle, spectator, orders);
    EXPECT_TRUE(orders.empty());
}

TEST(CastlePanel, WithoutACastleRecordNothingHappens) {
    CastleTown t;
    // The selection still points at the castle's place, but no record stands behind it. From here
    // castle() must not be called.
    t.world.cost_buildings.clear();
    auto p = castle_panel();
    const tp::PanelContext c = t.castle_context();
    p->refresh(kAtCastle, c);
    EXPECT_EQ(state_of(p->panel(), 40002).text, "");
    for (const std::int32_t id : {40009, 40003, 40022})
        EXPECT_TRUE(press(*p, id, kAtCastle, c).orders.empty());
    // The kind button was among those pressed, so without a record it must leave the choice alone
    // too.
    EXPECT_EQ(p->chosen_kind, 0u);
    EXPECT_EQ(p->help(40091, kAtCastle, c), std::nullopt);
}

}  // namespace
