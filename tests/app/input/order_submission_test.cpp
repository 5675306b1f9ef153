/*
 * Follows player orders from the question they may raise to the place they are sent. The first
 * tests call the rules directly: which question an order asks, who owns a target, and when a ship
 * attacks a Kontor. The rest submit batches through the map input, which either sends them at once
 * or parks them behind a HUD question until `answer` is called. Sent orders reach the running
 * session or else the simulation's queue, and one sound may go with a batch.
 */
#include <gtest/gtest.h>

#include "tests/app/input/map_input_fixture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/input/command_sink.h"
#include "app/input/map_input.h"
#include "app/input/order_question.h"
#include "app/screen/game_state.h"
#include "app/sound/game_sound.h"
#include "assets/game_directory.h"
#include "net/session.h"
#include "render/camera.h"
#include "sim/construction/demolition.h"
#include "sim/rules.h"
#include "tests/sim/world_fixture.h"
#include "ui/catalogue.h"

namespace {

using namespace tavro_test::input;
namespace fx = tavro::sim::fixture;
namespace ts = tavro::sim;
namespace tapp = tavro::app;
using tavro::ui::UnitRef;

// The furnished world, its free traders at peace with the player.
void furnish_at_peace_with_traders(OrderWorld& w) {
    // The world is furnished first, so the treaties are written onto what that leaves. The
    // relation is stored once for each direction, and both are set.
    w.furnish(w.world);
    w.world.diplomacy.relation(0, kTraders).peace = ts::treaty_in_force;
    w.world.diplomacy.relation(kTraders, 0).peace = ts::treaty_in_force;
}

// Each kind of order asks its question only in the world states that call
// for it, filled with the names and numbers of the world.
TEST(OrderQuestion, AsksByOrderKindAndWorldState) {
    using tavro::ui::tr;
    // `change` is a plain function pointer, so the lambdas in the table can capture nothing and
    // work on the world they are handed. An empty `question` means that the order goes through
    // unasked.
    struct Case {
        const char* what;
        ts::Command order;
        void (*change)(OrderWorld&);
        std::optional<std::string> question;
    };
    // Each of these two differs in one field from `end_peace(2)`, which does ask, so the missing
    // question is down to that field.
    ts::DiplomacyOrder trade = end_peace(2);
    trade.kind = 1;
    ts::DiplomacyOrder offer = end_peace(2);
    offer.level = 1;
    ts::ShipOrder ship_attack;
    ship_attack.ship = fx::BuildWorld::kShip;
    ship_attack.target.kind = ts::Target::kShip;
    ship_attack.target.id = kOtherShip;
    ship_attack.attack = true;
    // Copied after `ship_attack` is complete, so that the target is the one difference between
    // them.
    ts::ShipOrder trader_attack = ship_attack;
    trader_attack.target.id = kTraderShip;
    const auto furnished_at_peace = furnish_at_peace_with_traders;
    // Command 8 of a ship and command 1 of a soldier ask; 9 and 2 serve as neighbours that do not.
    // No unit has the id 999, and those orders still ask, with an empty name or a figure of 0
    // filled in.
    const ts::ShipCommand scuttle = ship_command(fx::BuildWorld::kShip, 8);
    const ts::ShipCommand scuttle_gone = ship_command(999, 8);
    const ts::ShipCommand patrol = ship_command(fx::BuildWorld::kShip, 9);
    const ts::SoldierCommand disband = soldier_command(kOwnUnit, 1);
    const ts::SoldierCommand disband_gone = soldier_command(999, 1);
    const ts::SoldierCommand place = soldier_command(kOwnUnit, 2);
    const auto none = [](OrderWorld&) {};
    const Case cases[] = {
        {"demolish without loss", ts::DemolishOrder{0, 0, {3, 2}, {3, 2}}, none, std::nullopt},
        {"break the peace", end_peace(2), none, tr("dialog.break_peace", {"Neighbour"})},
        {"no peace to break", end_peace(1), none, std::nullopt},
        {"a trade treaty", trade, none, std::nullopt},
        {"not a cancellation", offer, none, std::nullopt},
        {"no such player", end_peace(9), none, std::nullopt},
        {"players beyond the relations", end_peace(2), [](OrderWorld& w) { w.world.diplomacy.resize(2); },
         std::nullopt},
        {"no players", end_peace(2), [](OrderWorld& w) { w.world.players.clear(); }, std::nullopt},
        {"attack at peace", attack_unit(kNeutralUnit), none, tr("dialog.declare_war", {"Neighbour"})},
        {"ship attack at peace", ship_attack, none, tr("dialog.declare_war", {"Neighbour"})},
        {"attack at war", attack_unit(kEnemyUnit), none, std::nullopt},
        {"no attack flag", attack_unit(kNeutralUnit, false), none, std::nullopt},
        {"own unit", attack_unit(kOwnUnit), none, std::nullopt},
        {"unit gone", attack_unit(999), none, std::nullopt},
        {"free traders", attack_unit(kNeutralUnit), [](OrderWorld& w) { w.world.players[2].faction = 1; },
         std::nullopt},
        {"ship attack on the free traders at peace", trader_attack, furnished_at_peace, std::nullopt},
        {"ship attack on a settler at peace", trader_attack,
         [](OrderWorld& w) {
             // The faction is changed after furnishing so that it is not overwritten. The same
             // attack asks nothing in the free traders case above; with faction 0 the treaty
             // counts and the war question appears.
             furnish_at_peace_with_traders(w);
             w.world.players[kTraders].faction = 0;
         },
         tr("dialog.declare_war", {"Traders"})},
        {"attack a second own unit", attack_unit(kSecondOwnUnit), furnished_at_peace, std::nullopt},
        {"peace offered, not in force", attack_unit(kNeutralUnit),
         [](OrderWorld& w) { w.world.diplomacy.relation(0, 2).peace = ts::treaty_offered; }, std::nullopt},
        {"disband class 1", disband, none, tr("dialog.disband_unit", {"70"})},
        {"disband a unit gone", disband_gone, none, tr("dialog.disband_unit", {"0"})},
        {"disband no land-unit figure", disband,
         [](OrderWorld& w) { w.world.soldier(kOwnUnit)->figure = 200; }, tr("dialog.disband_unit", {"0"})},
        {"another soldier command", place, none, std::nullopt},
        {"scuttle", scuttle, none, tr("dialog.scuttle_ship", {"Swan"})},
        {"scuttle a ship gone", scuttle_gone, none, tr("dialog.scuttle_ship", {""})},
        {"patrol", patrol, none, std::nullopt},
        {"anything else", ts::GameSpeedOrder{}, none, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world for each case keeps one change from reaching the next. `change` must run
        // before the question is asked, as the question is worked out from the world at that
        // moment.
        OrderWorld w;
        c.change(w);
        // The 0 is the player giving the order, so peace is looked up between player 0 and the
        // owner of the target.
        EXPECT_EQ(tapp::order_question(w.world, w.table, w.figures, 0, c.order), c.question);
    }
}

// Taking down the last Kontor asks with the counts of what loses its land.
TEST(OrderQuestion, DemolishingLandOthersNeedCountsTheirLoss) {
    OrderWorld w;
    (void)w.map().build(*w.table.by_id(fx::kHouseB), 20, 10, 0, 0, 0, 0);
    // The same order asks nothing in the table above. The house built at 20, 10 is what gives it a
    // loss here.
    const ts::DemolishOrder order{0, 0, {3, 2}, {3, 2}};
    const ts::DemolishLoss loss = ts::demolish_loss(w.world, w.table, order);
    // With both counts at zero no question is due, and the comparison below would have nothing to
    // compare. The counts come from `demolish_loss` itself, so this test covers the question's
    // wording and the order of its two numbers, not the counting.
    ASSERT_NE(loss.houses + loss.buildings, 0u);
    EXPECT_EQ(
        tapp::order_question(w.world, w.table, w.figures, 0, order),
        tavro::ui::tr("dialog.demolish_land", {std::to_string(loss.houses), std::to_string(loss.buildings)}));
}

TEST(OrderQuestion, TargetOwners) {
    OrderWorld w;
    // The one cell given to player 1, for the building case below.
    w.map().cell(60, 5).owner = 1;
    const auto target = [](std::uint8_t kind, std::uint16_t island, std::uint8_t city, std::uint32_t x,
                           std::uint32_t y, std::uint32_t id) {
        ts::Target t;
        t.kind = kind;
        t.island = island;
        t.city = city;
        t.x = x;
        t.y = y;
        t.id = id;
        return t;
    };
    // 255 stands for no owner. It is the answer for a city, ship or unit that does not exist, for
    // a cell nobody owns, for an island index without an island and for a plain point. The map is
    // 64 by 40 cells, so x = 64 and y = 40 are the first positions outside it, while 60, 38 is
    // inside but unowned.
    const struct {
        const char* what;
        ts::Target target;
        std::uint8_t owner;
    } cases[] = {
        {"city", target(ts::Target::kCity, 0, 1, 0, 0, 0), 1},
        {"no city", target(ts::Target::kCity, 0, 5, 0, 0, 0), 255},
        {"ship", target(ts::Target::kShip, 0, 0, 0, 0, kOtherShip), 2},
        {"ship gone", target(ts::Target::kShip, 0, 0, 0, 0, 999), 255},
        {"building cell", target(ts::Target::kBuilding, 0, 0, 60, 5, 0), 1},
        {"cell of nobody", target(ts::Target::kBuilding, 0, 0, 60, 38, 0), 255},
        {"past the map", target(ts::Target::kBuilding, 0, 0, 64, 5, 0), 255},
        {"below the map", target(ts::Target::kBuilding, 0, 0, 5, 40, 0), 255},
        {"no island", target(ts::Target::kBuilding, 3, 0, 1, 1, 0), 255},
        {"land unit", target(ts::Target::kSoldier, 0, 0, 0, 0, kNeutralUnit), 2},
        {"land unit gone", target(ts::Target::kSoldier, 0, 0, 0, 0, 999), 255},
        {"a point", target(ts::Target::kHalfPoint, 0, 0, 4, 4, 0), 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tapp::target_owner(w.world, c.target), c.owner);
    }
}

TEST(OrderQuestion, ShipsAttackAKontorOnlyOfOthersWithoutTradeOrInAttackMode) {
    OrderWorld w;
    // The trade treaty is set in both directions. Player 1 gets none and serves as the owner
    // without a treaty.
    w.world.diplomacy.relation(0, 2).trade = ts::treaty_in_force;
    w.world.diplomacy.relation(2, 0).trade = ts::treaty_in_force;
    // `attack` is the ship's attack mode and `attacks` the expected answer. Attack mode matters
    // only against a trading partner: a Kontor of nobody or of the player is spared even with it,
    // and one without a treaty is attacked even without it.
    const struct {
        const char* what;
        std::uint8_t owner;
        bool attack;
        bool attacks;
    } cases[] = {
        {"nobody's", 255, true, false},       {"own", 0, true, false},
        {"trading partner", 2, false, false}, {"trading partner, attack mode", 2, true, true},
        {"no trade treaty", 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tapp::ship_attacks_kontor(w.world, 0, c.owner, c.attack), c.attacks);
    }
}

using Submission = InputRig;

// A single order in need of a question holds back all ten, so the batch is never split. Until the
// answer nothing may be sent, queued or heard.
TEST_F(Submission, AQuestionParksTheWholeBatchAndYesSendsItInOrderWithOneSound) {
    const std::vector<ts::Command> orders = ten_orders();
    input->submit_orders(orders, true);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(input->parked_orders, orders);
    EXPECT_EQ(hud.question, tavro::ui::tr("dialog.declare_war", {"Neighbour"}));
    EXPECT_TRUE(order_sounds(sound).empty());
    EXPECT_EQ(state.simulation.queued(), 0u);

    input->answer(true);
    // The comparison covers order as well as content, since later orders may rely on earlier ones
    // having been carried out.
    EXPECT_EQ(sent, orders);
    EXPECT_TRUE(input->parked_orders.empty());
    EXPECT_EQ(state.simulation.queued(), 10u);
    ASSERT_EQ(order_sounds(sound).size(), 1u);
    const std::uint16_t heard = order_sounds(sound)[0];
    EXPECT_TRUE(heard >= 73 && heard <= 78) << heard << ": a soldier's attack";
    // Ten orders give one placed sound, at 20.5 on both axes from the island's origin.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_DOUBLE_EQ(placed[0].first, fx::BuildWorld::kOriginX + 20.5);
    EXPECT_DOUBLE_EQ(placed[0].second, fx::BuildWorld::kOriginY + 20.5);

    // Emptied so that a second yes would show up if it sent the batch again.
    sent.clear();
    input->answer(true);
    EXPECT_TRUE(sent.empty()) << "nothing is parked any more";
    EXPECT_EQ(order_sounds(sound).size(), 1u);
}

TEST_F(Submission, NoDropsTheParkedOrdersAndANewQuestionReplacesThem) {
    input->submit_orders(ten_orders(), true);
    const std::vector<ts::Command> disband{soldier_command(kOwnUnit, 1)};
    // The second batch takes the place of the first instead of joining it, so a later yes could
    // not send the ten orders either.
    input->submit_orders(disband, false);
    EXPECT_EQ(input->parked_orders, disband);
    input->answer(false);
    EXPECT_TRUE(input->parked_orders.empty());
    // A yes after the no shows that the orders are gone, not merely hidden.
    input->answer(true);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(state.simulation.queued(), 0u);
}

// `sent` is not cleared between the two halves, so its size goes from 10 to 20. Either condition
// alone is enough to skip the question, and the batch then goes out at once.
TEST_F(Submission, WithoutConfirmOrWithoutAHudNothingIsAsked) {
    input->parts.confirm = false;
    input->submit_orders(ten_orders(), true);
    EXPECT_EQ(sent.size(), 10u);
    EXPECT_FALSE(hud.question);
    input->parts.confirm = true;
    input->parts.hud = nullptr;
    input->submit_orders(ten_orders(), false);
    EXPECT_EQ(sent.size(), 20u);
    EXPECT_EQ(order_sounds(sound).size(), 1u) << "the second batch asked for no sound";
}

// A session that only keeps the orders it is handed, in order.
class RecordingSession : public tavro::net::Session {
public:
    // The base is built with a null pointer. `update` and `say` have empty bodies, so calls to
    // them do not reach the base.
    RecordingSession() : Session(nullptr, {}) {}
    void submit(ts::Command order) override { orders.push_back(std::move(order)); }
    void update(std::uint32_t, const std::function<bool()>&) override {}
    void say(std::string, std::vector<std::uint8_t>) override {}

    std::vector<ts::Command> orders;
};

TEST_F(Submission, OrdersGoToTheSessionAloneWhileOneRunsAndAreDroppedWithoutAGame) {
    RecordingSession session;
    // The sink keeps a plain pointer to this local session, and a set session takes precedence
    // over the simulation, whose queue stays empty.
    sink.session = &session;
    input->submit_orders({ts::GameSpeedOrder{}, ts::GameSpeedOrder{0, ts::GameSpeedOrder::kResume, 0}},
                         false);
    EXPECT_EQ(session.orders.size(), 2u);
    EXPECT_EQ(state.simulation.queued(), 0u);
    sink.session = nullptr;
    // With neither a session nor a simulation the order has nowhere to go. It is dropped without
    // an error, and both counts stay as they were.
    sink.simulation = nullptr;
    input->submit_orders({ts::GameSpeedOrder{}}, false);
    EXPECT_EQ(session.orders.size(), 2u);
    EXPECT_EQ(state.simulation.queued(), 0u);
}

// The cart is selected with the same unit kind as the ship, so its silence depends on which ship
// it is and not on the kind.
TEST_F(Submission, TheSoundComesFromTheFirstSelectedUnitButNeverFromATradeCart) {
    const struct {
        const char* what;
        std::vector<UnitRef> selected;
        std::size_t sounds;
        bool ships;
    } cases[] = {
        {"ship", {UnitRef{UnitRef::kShip, fx::BuildWorld::kShip}}, 1, true},
        {"trade cart", {UnitRef{UnitRef::kShip, kCart}}, 0, true},
        {"nothing selected", {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sound object for each case starts with no effects, so the count belongs to this
        // submission alone.
        tapp::GameSound heard{directory, true, true};
        listen(heard);
        input->parts.sound = &heard;
        input->selection.set(state.world, c.selected);
        input->submit_orders({ts::GameSpeedOrder{}}, true);
        const std::vector<std::uint16_t> effects = order_sounds(heard);
        // Fatal on a mismatch, because the first effect is read below and the list may be empty.
        ASSERT_EQ(effects.size(), c.sounds);
        if (c.sounds != 0) {
            // A move, of a ship from 87 or of a soldier from 83.
            EXPECT_EQ(effects[0] >= 87, c.ships) << effects[0];
            EXPECT_TRUE(effects[0] >= 83) << effects[0];
        }
    }
}

// Parked orders name units of the old world, so a late yes must not send them into the new one.
TEST_F(Submission, ANewGameForgetsTheParkedOrders) {
    input->submit_orders(ten_orders(), true);
    input->reset_game();
    input->answer(true);
    EXPECT_TRUE(sent.empty());
}

}  // namespace
