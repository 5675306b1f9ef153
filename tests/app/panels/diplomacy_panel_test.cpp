// The treaty window: its pages and their layout, the partner rows and the
// strip, the tribute controls, the orders of its presses and its help.

#include "app/panels/diplomacy_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/diplomacy.h"
#include "sim/forces/diplomacy.h"
#include "tests/app/panels/panel_fixture.h"
#include "ui/catalogue.h"

namespace {

using namespace tavro_test::panels;
using tavro::ui::tr;

// The player who looks at the window. As the first record it owns the relations that the tests set
// and is the sender of every expected order.
constexpr std::uint8_t kMe = 0;

// The town's first player and `partners` computer players after the
// pirates (player 1, who takes no part); every pair at peace.
struct TreatyTown : PanelTown {
    // The players are complete before the table is sized, and both before start(). Partner k is
    // pushed as record 2 + k, so five partners give players 2 to 6 and a table for seven.
    explicit TreatyTown(std::size_t partners) {
        world.players[1].kind = ts::PlayerKind::nobody;
        // Exactly two records stay, because partner() counts on the first pushed player getting
        // number 2.
        world.players.resize(1 + 1);
        for (std::size_t k = 0; k < partners; ++k) {
            ts::Player p = ts::fixture::make_player(ts::PlayerKind::computer, 0);
            p.name = "Partner " + std::to_string(k);
            // Four colours go round: the fifth partner has colour 0 again, like the first.
            p.colour = static_cast<std::uint16_t>(k % 4);
            world.players.push_back(p);
        }
        world.players[kMe].name = "Ilse";
        world.players[kMe].gold = 5000;
        // Relations are looked up by player number, so the table has to cover the new partners
        // before towards() is used.
        world.diplomacy.resize(world.players.size());
        start();
    }
    // The k-th partner's player number.
    static std::uint8_t partner(std::size_t k) { return static_cast<std::uint8_t>(2 + k); }
    // The viewer's side of the relation, returned by reference so that a test can write a treaty
    // state straight into the world. Take it afresh after the table is resized.
    ts::Relation& towards(std::size_t k) { return world.diplomacy.relation(kMe, partner(k)); }
};

// Each call makes a panel of its own, so an opened page, a chosen partner or a tribute never
// carries over from one test to the next. Both sample layouts must load, as they are dereferenced
// unchecked.
std::unique_ptr<tp::SelectionPanel> sample_panel() {
    return tp::make_diplomacy_panel(*sample_layout("VERTRAG.GAD"), *sample_layout("TRIBUT.GAD"));
}

// 255 is beyond the players of these towns and so names no partner. The serial tells one opening
// from another: with the same serial the panel keeps the partner chosen by hand, with a new one it
// takes the partner named here.
tp::Selection treaties(std::uint8_t with = 255, std::int32_t serial = 1) {
    tp::Selection s;
    s.kind = tp::Selection::Kind::diplomacy;
    s.player = with;
    s.serial = serial;
    return s;
}

// A missing gadget is recorded as a failure, and the empty static one is returned so that the test
// can run on. Otherwise the reference points into the layout, so a temporary layout may only be
// used within the same expression.
const ta::Gadget& gadget(const ta::GadgetLayout& layout, std::int32_t id) {
    static const ta::Gadget kNone;
    const ta::Gadget* g = layout.find(id);
    EXPECT_NE(g, nullptr) << id;
    return g != nullptr ? *g : kNone;
}

// The first line below the gadget: at 100 with a height of 20 it gives 120.
std::int32_t bottom(const ta::Gadget& g) {
    return g.position[1] + g.size[1];
}

// y goes into the upper 32 bits and x into the lower ones, so (2, 1) becomes 0x100000002. The
// casts to unsigned keep a negative x from spreading its sign over y.
std::uint64_t at(std::int32_t x, std::int32_t y) {
    return std::uint64_t{static_cast<std::uint32_t>(y)} << 32 | static_cast<std::uint32_t>(x);
}

// The place of a gadget packed as the strip's slots are.
std::uint64_t place(const tavro::ui::Panel& panel, std::int32_t id) {
    const ta::Gadget& g = gadget(panel.layout(), id);
    return at(g.position[0], g.position[1]);
}

// The mood class of a mood, as the panel shows it.
std::int32_t mood_class(std::int32_t m) {
    // The bounds are not symmetric around zero: 20 is still class 3, while -20 is already class 4.
    // Likewise 90 is class 1 and -90 is class 6, the last.
    return m > 90 ? 0 : m >= 56 ? 1 : m >= 21 ? 2 : m >= -19 ? 3 : m >= -54 ? 4 : m >= -89 ? 5 : 6;
}

// Builds the whole order a press should give, so that the tests compare entire commands. In the
// cases below kind 0 is peace, 1 trade, 3 the tribute and 7 the alliance; level 1 offers, 3
// accepts and 0 withdraws or ends a treaty.
ts::DiplomacyOrder diplomacy_order(std::uint8_t other, std::uint8_t kind, std::uint8_t level,
                                   std::uint32_t amount = 0) {
    ts::DiplomacyOrder o;
    o.player = kMe;
    o.other = other;
    o.kind = kind;
    o.level = level;
    o.friendly = true;
    o.amount = amount;
    o.ship = 0;
    o.third = 255;
    return o;
}

// Compares the layout before and after with_alliance(), first with room below the treaties, then
// with controls crowded against them, and last without the gadget the button is lined up with.
TEST(DiplomacyPanel, TheAllianceButtonSitsBelowTheTreatiesAndPushesOnlyWhatItTouches) {
    const ta::GadgetLayout tribute = *sample_layout("TRIBUT.GAD");
    const ta::GadgetLayout with = tp::with_alliance(tribute);
    const ta::Gadget& name = gadget(tribute, 64002);
    // The lowest edge of three gadgets counts, not just the name's, so the button clears both
    // treaty buttons even where they reach further down.
    const std::int32_t lowest =
        std::max({bottom(name), bottom(gadget(tribute, 64005)), bottom(gadget(tribute, 64006))});
    const ta::Gadget& button = gadget(with, 64099);
    EXPECT_EQ(button.kind, 6);
    EXPECT_EQ(button.position, (std::array<std::int32_t, 2>{name.position[0], lowest + 4}));
    // The width is that of the name; the height too, but never less than 16.
    EXPECT_EQ(button.size, (std::array<std::int32_t, 2>{name.size[0], std::max(name.size[1], 16)}));
    EXPECT_EQ(button.position_offset[0], name.size[0] / 2);
    // The sample's tribute controls lie far enough below: nothing moves.
    for (const std::int32_t id : {64008, 64009, 64010, 64022, 64023, 64024})
        EXPECT_EQ(gadget(with, id).position, gadget(tribute, id).position) << id;

    // Controls right under the treaties move down together, keeping their
    // spacing; one above the edge and one outside the numbers stay.
    ta::GadgetLayout close = tribute;
    // Changes the copy alone; the expectations below still read the untouched places from the
    // first layout.
    const auto put = [&](std::int32_t id, std::int32_t y) {
        for (ta::Gadget& g : close.gadgets) {
            if (g.id == id) g.position[1] = y;
        }
    };
    // The highest control at or below the edge sets the shift for the group. With a button 16
    // high, its bottom is lowest + 20, so this control goes from lowest + 2 to lowest + 24, a
    // shift of 22.
    put(64009, lowest + 2);
    // Eight below the first control, and still eight below it after the move: button_bottom + 12
    // against button_bottom + 4.
    put(64022, lowest + 10);
    // One line above the edge is enough to be left where it is.
    put(64008, lowest - 1);
    // Copied after the control was put in place, so both start at lowest + 10 and differ in their
    // number. That one moves and this one does not shows that the number decides.
    ta::Gadget outside = gadget(close, 64022);
    outside.id = 64100;
    close.gadgets.push_back(outside);
    const ta::GadgetLayout moved = tp::with_alliance(close);
    const std::int32_t button_bottom = lowest + 4 + std::max(name.size[1], 16);
    EXPECT_EQ(gadget(moved, 64009).position[1], button_bottom + 4);
    EXPECT_EQ(gadget(moved, 64022).position[1], button_bottom + 12);
    // This control was not put anywhere by hand, yet it takes the same shift: button_bottom + 4
    // less the first control's old place, lowest + 2.
    EXPECT_EQ(gadget(moved, 64024).position[1],
              gadget(tribute, 64024).position[1] + button_bottom + 2 - lowest);
    EXPECT_EQ(gadget(moved, 64008).position[1], lowest - 1);
    EXPECT_EQ(gadget(moved, 64100).position[1], lowest + 10);

    // Without the name there is no button.
    ta::GadgetLayout nameless = tribute;
    // Kind 0 makes the name count as absent. The gadgets then come back unchanged, so nothing is
    // moved for a button that is not added.
    for (ta::Gadget& g : nameless.gadgets) {
        if (g.id == 64002) g.kind = 0;
    }
    EXPECT_EQ(tp::with_alliance(nameless).gadgets, nameless.gadgets);
}

// Four partners are the fewest that bring up the strip on their own. The test checks the layout
// against the plain tribute layout, so the drop of 96 and the added slots are measured from the
// same source.
TEST(DiplomacyPanel, TheStripPageDropsThePartnerAndAddsTwelveSlots) {
    TreatyTown t(4);
    const auto p = sample_panel();
    p->refresh(treaties(), t.context());
    const tavro::ui::Panel& strip = p->panel();
    const ta::GadgetLayout tribute = *sample_layout("TRIBUT.GAD");
    // These seven numbers are the partner part; they move as one block to make room.
    for (std::int32_t id = 64001; id <= 64007; ++id) {
        EXPECT_EQ(gadget(strip.layout(), id).position[1], gadget(tribute, id).position[1] + 96) << id;
    }
    const std::int32_t frame = *tribute.constant("GFXPIRAT") + 11;
    for (std::int32_t n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        const ta::Gadget& slot = gadget(strip.layout(), 64357 + n);
        const ta::Gadget& banner = gadget(strip.layout(), 64101 + n);
        EXPECT_EQ(slot.size, (std::array<std::int32_t, 2>{41, 49}));
        EXPECT_EQ(banner.size, (std::array<std::int32_t, 2>{32, 40}));
        EXPECT_EQ(slot.graphic, frame);
        EXPECT_EQ(banner.graphic, gadget(tribute, 64004).graphic);
        // Shown slots take the places of four; the others keep those of twelve.
        const std::uint64_t expected = tavro::app::diplomacy::strip_slot(n, n < 4 ? 4 : 12);
        // Slots 0 to 3 are spread as a row of four. From slot 4 on, the hidden ones are placed as
        // if twelve were shown, so a slot's place depends on the number of partners.
        EXPECT_EQ(place(strip, 64357 + n), expected);
        // On a packed place, adding 2 << 32 moves y by two and adding 2 moves x by two: the banner
        // sits two in from the slot's corner.
        EXPECT_EQ(place(strip, 64101 + n), expected + (std::uint64_t{2} << 32) + 2);
        EXPECT_EQ(state_of(strip, 64357 + n).hidden, n >= 4);
    }
    // The alliance button below the dropped partner part.
    const std::int32_t lowest =
        std::max({bottom(gadget(strip.layout(), 64002)), bottom(gadget(strip.layout(), 64005)),
                  bottom(gadget(strip.layout(), 64006))});
    EXPECT_EQ(gadget(strip.layout(), 64099).position[1], lowest + 4);
}

// The partner part is moved down by its drop whatever place the layout gives
// it; a place near the limit stays at the limit.
TEST(DiplomacyPanel, TheStripDropStopsAtTheLimit) {
    TreatyTown t(4);
    ta::GadgetLayout tribute = *sample_layout("TRIBUT.GAD");
    for (ta::Gadget& g : tribute.gadgets) {
        // Ten below the limit, a drop of 96 would overflow a signed number; the place has to end
        // at the limit instead.
        if (g.id == 64001) g.position[1] = std::numeric_limits<std::int32_t>::max() - 10;
        // At the other end there is room to add, so the full 96 must arrive: the clamp may not
        // touch a very low place.
        if (g.id == 64002) g.position[1] = std::numeric_limits<std::int32_t>::min();
    }
    const auto p = tp::make_diplomacy_panel(*sample_layout("VERTRAG.GAD"), tribute);
    p->refresh(treaties(), t.context());
    EXPECT_EQ(gadget(p->panel().layout(), 64001).position[1], std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(gadget(p->panel().layout(), 64002).position[1], std::numeric_limits<std::int32_t>::min() + 96);
}

// The change comes between three and four partners. The first slot, 64357, stands for the strip
// and the first row's name, 56011, for the rows; exactly one of them may be in the layout.
TEST(DiplomacyPanel, RowsOrStripByTheNumberOfPartners) {
    struct Case {
        std::size_t partners;
        bool strip;
    };
    for (const Case c : {Case{1, false}, Case{3, false}, Case{4, true}, Case{5, true}}) {
        SCOPED_TRACE(c.partners);
        TreatyTown t(c.partners);
        const auto p = sample_panel();
        p->refresh(treaties(), t.context());
        EXPECT_EQ(p->panel().layout().find(64357) != nullptr, c.strip);
        EXPECT_EQ(p->panel().layout().find(56011) != nullptr, !c.strip);
    }
    // A treaty layout without 56011 has no rows: one partner takes the strip.
    TreatyTown t(1);
    ta::GadgetLayout rowless = *sample_layout("VERTRAG.GAD");
    for (ta::Gadget& g : rowless.gadgets) {
        if (g.id == 56011) g.kind = 0;
    }
    const auto p = tp::make_diplomacy_panel(rowless, *sample_layout("TRIBUT.GAD"));
    p->refresh(treaties(), t.context());
    EXPECT_NE(p->panel().layout().find(64357), nullptr);
}

// The three partners differ in treaty and kind, so that a row showing a neighbour's state would be
// noticed. The changes are made before refresh(), which carries them into the gadgets.
TEST(DiplomacyPanel, TheRowsShowNamesTreatiesAndMood) {
    TreatyTown t(3);
    t.world.players[TreatyTown::partner(2)].kind = ts::PlayerKind::human;
    t.towards(0).trade = ts::treaty_received;
    t.towards(1).peace = ts::treaty_none;
    t.towards(1).trade = ts::treaty_in_force;
    const auto p = sample_panel();
    const tp::PanelContext c = t.context();
    p->refresh(treaties(), c);
    const tavro::ui::Panel& rows = p->panel();
    const ta::GadgetLayout layout = *sample_layout("VERTRAG.GAD");
    const std::int32_t trade = gadget(layout, 56041).graphic;
    const std::int32_t peace = gadget(layout, 56051).graphic;
    const std::int32_t mood = gadget(layout, 56061).graphic;
    for (std::int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::uint8_t partner = TreatyTown::partner(static_cast<std::size_t>(i));
        const ts::Relation& r = t.world.diplomacy.relation(kMe, partner);
        EXPECT_EQ(state_of(rows, 56011 + i).text, tp::player_name(t.world.players[partner]));
        // The treaty state is added to the layout's first frame as a number, so the order of the
        // state values must match the order of the frames.
        EXPECT_EQ(state_of(rows, 56041 + i).graphic, (std::array<std::int32_t, 2>{trade + r.trade, 4}));
        EXPECT_EQ(state_of(rows, 56051 + i).graphic, (std::array<std::int32_t, 2>{peace + r.peace, 4}));
        EXPECT_TRUE(state_of(rows, 56001 + i).hover_only);
        EXPECT_FALSE(state_of(rows, 56061 + i).hidden);
    }
    // Just the first two rows, as the third partner was made a person above.
    for (std::int32_t i = 0; i < 2; ++i) {
        const std::uint8_t partner = TreatyTown::partner(static_cast<std::size_t>(i));
        // The partner comes first and the viewer second: the row shows what the partner thinks of
        // the viewer. The 0 means that no tribute is counted in.
        const std::int32_t m = t.world.diplomacy.mood(t.world, partner, kMe, 0, t.world.time_ms);
        EXPECT_EQ(state_of(rows, 56061 + i).graphic,
                  (std::array<std::int32_t, 2>{mood + 2 * mood_class(m), 1}));
    }
    // A person shows no mood class.
    EXPECT_EQ(state_of(rows, 56063).graphic, (std::array<std::int32_t, 2>{mood + 16, 1}));

    // With one partner the other rows are hidden and take no clicks.
    TreatyTown alone(1);
    const auto q = sample_panel();
    q->refresh(treaties(), alone.context());
    for (const std::int32_t id : {56012, 56022, 56042, 56052, 56062, 56013, 56063}) {
        EXPECT_TRUE(state_of(q->panel(), id).hidden) << id;
        EXPECT_TRUE(state_of(q->panel(), id).no_select) << id;
    }
}

// One press means something different in each state: without a treaty it offers, on an own offer
// it withdraws, on the partner's offer it accepts, and in force it ends the treaty. Trade and
// peace follow the same rule, so both are given the same state.
TEST(DiplomacyPanel, TreatyPressesFollowTheState) {
    struct Case {
        std::optional<std::uint8_t> state;  // none: the partner lies outside the table
        std::uint8_t value;
    };
    const Case cases[] = {{ts::treaty_none, 1},
                          {ts::treaty_offered, 0},
                          {ts::treaty_received, 3},
                          {ts::treaty_in_force, 0},
                          {std::nullopt, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state ? int{*c.state} : -1);
        TreatyTown t(2);
        if (c.state) {
            t.towards(1).trade = *c.state;
            t.towards(1).peace = *c.state;
        } else {
            // Three entries cover players 0 to 2, while the second partner is player 3. The press
            // has to cope without a relation and offers, as if there were no treaty.
            t.world.diplomacy.resize(3);  // the second partner drops out of the table
        }
        const auto p = sample_panel();
        const tp::PanelContext ctx = t.context();
        p->refresh(treaties(), ctx);
        const std::uint8_t partner = TreatyTown::partner(1);
        EXPECT_EQ(press(*p, 56042, treaties(), ctx).orders,
                  (std::vector<ts::Command>{diplomacy_order(partner, 1, c.value)}));
        EXPECT_EQ(press(*p, 56052, treaties(), ctx).orders,
                  (std::vector<ts::Command>{diplomacy_order(partner, 0, c.value)}));
    }
}

// Follows the page through the window: a press on a mood opens the tribute page for that row's
// partner, and back() or opened() returns to the rows.
TEST(DiplomacyPanel, TheMoodOpensTheTributePageAndBackClosesIt) {
    TreatyTown t(2);
    const auto p = sample_panel();
    const tp::PanelContext c = t.context();
    p->refresh(treaties(), c);
    // Opening the page is the panel's own affair and gives the simulation no order. The refresh()
    // after it fills the page with the partner's name and states.
    EXPECT_TRUE(press(*p, 56062, treaties(), c).orders.empty());
    p->refresh(treaties(), c);
    const tavro::ui::Panel& page = p->panel();
    EXPECT_NE(page.layout().find(64099), nullptr);
    EXPECT_EQ(state_of(page, 64002).text, "Partner 1");
    // The trade button there offers the treaty to the shown partner.
    EXPECT_EQ(press(*p, 64005, treaties(), c).orders,
              (std::vector<ts::Command>{diplomacy_order(TreatyTown::partner(1), 1, 1)}));
    // back() reports whether it closed a page. It is true once here and false on the second call,
    // when the rows are already showing. The rows are there at once, without a refresh().
    EXPECT_TRUE(p->back());
    EXPECT_NE(p->panel().layout().find(56011), nullptr);
    EXPECT_FALSE(p->back());
    // Opening the window again starts on the treaty page.
    press(*p, 56061, treaties(), c);
    p->opened();
    EXPECT_NE(p->panel().layout().find(56011), nullptr);
}

// The tribute page of the first partner with a slider 10000 units wide, so
// that every value lands on the slider exactly.
struct TributePage {
    // The town must stand before the context, since members are made in the order they are
    // declared and the context comes from the town.
    TreatyTown town{1};
    std::unique_ptr<tp::SelectionPanel> panel;
    tp::PanelContext context = town.context();

    TributePage() {
        ta::GadgetLayout tribute = *sample_layout("TRIBUT.GAD");
        for (ta::Gadget& g : tribute.gadgets) {
            // Set before the panel is made from the layout. Both the gadget and its slider get the
            // width, so one unit of travel is one unit of gold.
            if (g.id == 64024) g.size[0] = g.slider_size[0] = 10000;
        }
        panel = tp::make_diplomacy_panel(*sample_layout("VERTRAG.GAD"), tribute);
        // The order counts: the rows must be filled before the mood can be pressed, and the second
        // refresh() fills the tribute page that the press opened.
        panel->refresh(treaties(), context);
        press(*panel, 56061, treaties(), context);
        panel->refresh(treaties(), context);
    }
    // Moves the slider and then reports it, as the panel learns of a new value through the slide
    // event. The refresh() comes last so that amount() and the button states show the result; the
    // orders are returned to prove that sliding sends none.
    std::vector<ts::Command> slide(std::int32_t value) {
        std::vector<ts::Command> orders;
        panel->panel().set_slider(64024, 0, value, 10000);
        panel->clicked({tavro::ui::PanelEvent::Kind::slide, 64024}, treaties(), context, orders);
        panel->refresh(treaties(), context);
        return orders;
    }
    std::string amount() { return state_of(panel->panel(), 64010).text; }
};

// The value goes to the nearest hundred with halves rounded up: 149 gives 100 and 150 gives 200.
// The cases lie on both sides of a step at either end of the range.
TEST(DiplomacyPanel, TheTributeSnapsToHundreds) {
    TributePage page;
    const std::pair<std::int32_t, const char*> cases[] = {{0, "0"},        {49, "0"},       {50, "100"},
                                                          {149, "100"},    {150, "200"},    {9949, "9900"},
                                                          {9950, "10000"}, {10000, "10000"}};
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(page.slide(value).empty());
        EXPECT_EQ(page.amount(), shown);
    }
    // The buttons step by 100 within 0 and 10000.
    press(*page.panel, 64023, treaties(), page.context);
    page.panel->refresh(treaties(), page.context);
    EXPECT_EQ(page.amount(), "10000");
    page.slide(0);
    press(*page.panel, 64022, treaties(), page.context);
    page.panel->refresh(treaties(), page.context);
    EXPECT_EQ(page.amount(), "0");
    press(*page.panel, 64023, treaties(), page.context);
    page.panel->refresh(treaties(), page.context);
    EXPECT_EQ(page.amount(), "100");
}

// The town gives the viewer 5000 gold, so 500 can be paid and 6000 cannot. The world is never
// advanced here, so the gold stays the same throughout.
TEST(DiplomacyPanel, PayingNeedsTheGold) {
    TributePage page;
    const std::uint8_t partner = TreatyTown::partner(0);
    // Nothing to pay: disabled, and a press orders nothing.
    EXPECT_TRUE(state_of(page.panel->panel(), 64008).disabled);
    EXPECT_TRUE(press(*page.panel, 64008, treaties(), page.context).orders.empty());
    page.slide(500);
    EXPECT_FALSE(state_of(page.panel->panel(), 64008).disabled);
    EXPECT_EQ(press(*page.panel, 64008, treaties(), page.context).orders,
              (std::vector<ts::Command>{diplomacy_order(partner, 3, 1, 500)}));
    // A tribute that was ordered goes back to 0, so a second press cannot send it again by
    // mistake; the refused one below keeps its 6000.
    page.panel->refresh(treaties(), page.context);
    EXPECT_EQ(page.amount(), "0");
    // More than the gold: disabled, and a press is refused without a word.
    page.slide(6000);
    EXPECT_TRUE(state_of(page.panel->panel(), 64008).disabled);
    EXPECT_TRUE(press(*page.panel, 64008, treaties(), page.context).orders.empty());
    EXPECT_EQ(page.amount(), "6000");
}

TEST(DiplomacyPanel, TheMoodAfterTheTributeCountsItAsPaid) {
    TributePage page;
    const std::uint8_t partner = TreatyTown::partner(0);
    const std::int32_t base = gadget(*sample_layout("VERTRAG.GAD"), 56061).graphic;
    page.slide(3400);
    const ts::World& w = page.town.world;
    // The tribute enters the mood scaled by 32/17. 3400 is divisible by 17, so the result is
    // exactly 6400 and no rounding can hide a wrong factor. The world itself is left as it was.
    const std::int32_t m = w.diplomacy.mood(w, partner, kMe, 3400 * 32 / 17, w.time_ms);
    EXPECT_EQ(state_of(page.panel->panel(), 64007).graphic,
              (std::array<std::int32_t, 2>{base + 2 * mood_class(m), 0}));
    EXPECT_EQ(state_of(page.panel->panel(), 64009).text, page.town.line("GAME", 78));
    // A person's mood is not shown.
    page.town.world.players[partner].kind = ts::PlayerKind::human;
    // The context was made before this change, yet it still sees the town's world, so a refresh()
    // is enough.
    page.panel->refresh(treaties(), page.context);
    EXPECT_TRUE(state_of(page.panel->panel(), 64007).hidden);
}

// The button shows when peace is in force or when something is already going on about an alliance,
// so an offer can be withdrawn even after peace has ended. Under classic_ai it is hidden and gives
// no order, even with an alliance in force.
TEST(DiplomacyPanel, TheAllianceButtonFollowsPeaceAndTheRules) {
    struct Case {
        std::uint8_t peace;
        std::uint8_t alliance;
        bool classic;
        bool shown;
        const char* key;
        std::optional<std::uint8_t> value;
    };
    const Case cases[] = {
        {ts::treaty_none, ts::treaty_none, false, false, "diplomacy.alliance.offer", 1},
        {ts::treaty_in_force, ts::treaty_none, false, true, "diplomacy.alliance.offer", 1},
        {ts::treaty_none, ts::treaty_offered, false, true, "diplomacy.alliance.withdraw", 0},
        {ts::treaty_in_force, ts::treaty_received, false, true, "diplomacy.alliance.accept", 3},
        {ts::treaty_in_force, ts::treaty_in_force, false, true, "diplomacy.alliance.end", 0},
        {ts::treaty_in_force, ts::treaty_in_force, true, false, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.peace} << " " << int{c.alliance} << " " << c.classic);
        TributePage page;
        page.town.towards(0).peace = c.peace;
        page.town.towards(0).alliance = c.alliance;
        page.town.simulation->rules.bugs.classic_ai = c.classic;
        page.panel->refresh(treaties(), page.context);
        const tavro::ui::Panel::State& button = state_of(page.panel->panel(), 64099);
        EXPECT_EQ(button.hidden, !c.shown);
        if (c.shown) {
            EXPECT_EQ(button.text, tr(c.key));
            EXPECT_EQ(button.selected, c.alliance == ts::treaty_in_force);
        }
        std::vector<ts::Command> orders;
        // The event goes straight to the panel so that the hidden cases reach it as well.
        page.panel->clicked(click(64099), treaties(), page.context, orders);
        const std::vector<ts::Command> expected =
            c.value ? std::vector<ts::Command>{diplomacy_order(TreatyTown::partner(0), 7, *c.value)}
                    : std::vector<ts::Command>{};
        EXPECT_EQ(orders, expected);
    }
}

// Walks one window through its choices in order: the partner named by the selection, one chosen by
// hand, one named by a new selection, and the fallback when that partner is gone. Each step relies
// on the state left by the one before.
TEST(DiplomacyPanel, TheStripShowsTheChosenPartnerAndBlinksOffers) {
    TreatyTown t(5);
    t.towards(3).trade = ts::treaty_received;
    const auto p = sample_panel();
    // Opened from the offer of the fourth partner: it is shown.
    const tp::Selection from_offer = treaties(TreatyTown::partner(3), 7);
    p->refresh(from_offer, t.context(kMe, 1000));
    EXPECT_EQ(state_of(p->panel(), 64002).text, "Partner 3");
    EXPECT_TRUE(state_of(p->panel(), 64360).selected);
    // Choosing another partner: the fourth blinks while its offer waits.
    EXPECT_TRUE(press(*p, 64358, from_offer, t.context(kMe, 1000)).orders.empty());
    for (const std::uint64_t now : {1000u, 1499u, 1500u, 2000u}) {
        SCOPED_TRACE(now);
        p->refresh(from_offer, t.context(kMe, now));
        EXPECT_EQ(state_of(p->panel(), 64002).text, "Partner 1");
        EXPECT_TRUE(state_of(p->panel(), 64358).selected);
        // The slot is lit in every other half second: 1000 and 1499 give 2 and are lit, 1500 gives
        // 3 and is dark, 2000 gives 4 and is lit again.
        EXPECT_EQ(state_of(p->panel(), 64360).selected, (now / 500) % 2 == 0);
        EXPECT_FALSE(state_of(p->panel(), 64357).selected);
    }
    // The same selection keeps the choice; a new one from an offer takes its partner.
    p->refresh(from_offer, t.context());
    EXPECT_EQ(state_of(p->panel(), 64002).text, "Partner 1");
    p->refresh(treaties(TreatyTown::partner(4), 8), t.context());
    EXPECT_EQ(state_of(p->panel(), 64002).text, "Partner 4");
    // A partner who leaves the game gives way to the first.
    t.world.players[TreatyTown::partner(4)].state = ts::PlayerState::defeated;
    // Serial 8 has been seen already, so it is the partner's defeat and not a new selection that
    // changes the choice.
    p->refresh(treaties(TreatyTown::partner(4), 8), t.context());
    EXPECT_EQ(state_of(p->panel(), 64002).text, "Partner 0");
    // The strip has no inner page for Back.
    EXPECT_FALSE(p->back());
}

// The help depends on the page that is open as well as on the number: a gadget of the other page
// gives none. The three trade states and the two peace states each have a line of their own.
TEST(DiplomacyPanel, HelpLinesFollowTheStates) {
    TreatyTown t(3);
    t.towards(0).trade = ts::treaty_offered;
    t.towards(0).peace = ts::treaty_none;
    t.towards(1).trade = ts::treaty_received;
    t.towards(2).trade = ts::treaty_in_force;
    const auto p = sample_panel();
    const tp::PanelContext c = t.context();
    p->refresh(treaties(), c);
    const tp::Selection s = treaties();
    const auto bar = [&](std::size_t n) { return std::optional(t.line("LEISTE", n)); };
    const auto wars = [&](std::size_t k) {
        return std::optional(tavro::app::diplomacy::wars_text(t.world, TreatyTown::partner(k)));
    };
    EXPECT_EQ(p->help(56041, s, c), bar(201));
    EXPECT_EQ(p->help(56042, s, c), bar(200));
    EXPECT_EQ(p->help(56043, s, c), bar(202));
    EXPECT_EQ(p->help(56051, s, c), bar(203));
    EXPECT_EQ(p->help(56052, s, c), bar(206));
    EXPECT_EQ(p->help(56061, s, c), bar(207));
    // The four gadgets of a row share one text, the wars of its partner.
    for (const std::int32_t id : {56001, 56011, 56021, 56031}) EXPECT_EQ(p->help(id, s, c), wars(0)) << id;
    EXPECT_EQ(p->help(56032, s, c), wars(1));
    EXPECT_EQ(p->help(64008, s, c), std::nullopt);
    EXPECT_EQ(p->help(56071, s, c), std::nullopt);

    // The first partner is opened, so the treaty buttons of the tribute page must give the same
    // lines as the first row did: 201 and 203.
    press(*p, 56061, s, c);
    p->refresh(s, c);
    const std::pair<std::int32_t, std::optional<std::string>> tribute[] = {
        {64004, wars(0)},      {64005, bar(201)},    {64006, bar(203)},
        {64007, bar(213)},     {64008, bar(212)},    {64022, bar(209)},
        {64023, bar(210)},     {64024, bar(211)},    {64099, tr("diplomacy.alliance.help")},
        {64002, std::nullopt}, {56041, std::nullopt}};
    for (const auto& [id, help] : tribute) EXPECT_EQ(p->help(id, s, c), help) << id;

    TreatyTown four(4);
    const auto q = sample_panel();
    q->refresh(s, four.context());
    const std::string name = tp::player_name(four.world.players[TreatyTown::partner(2)]);
    // Slot 64359 is the third partner. The strip's slots put the name in front of the wars.
    EXPECT_EQ(q->help(64359, s, four.context()),
              tr("diplomacy.partner", {name}) + " - " +
                  tavro::app::diplomacy::wars_text(four.world, TreatyTown::partner(2)));
    // The fifth slot is hidden with four partners and so has no help. The tribute button does, as
    // the strip page holds the tribute controls too.
    EXPECT_EQ(q->help(64361, s, four.context()), std::nullopt);
    EXPECT_EQ(q->help(64008, s, four.context()), std::optional(four.line("LEISTE", 212)));
}

TEST(DiplomacyPanel, ThePanelSetMakesTheTreatyWindow) {
    TreatyTown t(2);
    tp::SelectionPanels set([](std::string_view name) { return sample_layout(name); });
    tp::SelectionPanel* p = set.panel_for(treaties(), t.context());
    // Checked first, because the comparison below would also hold if both were null.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, set.find("VERTRAG"));
}

}  // namespace
