/*
 * Damages a town in one way at a time and drives the panels over it, to see that no such world
 * brings them down. Each break starts from a new PanelTown with trade opened and the records of
 * furnish added, since several breaks change exactly those records. Every panel of the set then
 * meets every selection, once for player 0 and once for player 255, through refresh, help, click,
 * slide and pick. Beyond surviving, the one result checked is the orders given for player 255.
 */
#include <gtest/gtest.h>

#include "sim/towns/cost_building.h"
#include "sim/world/house.h"
#include "tests/app/panels/panel_fixture.h"

namespace {

using namespace tavro_test::panels;

// The town's yard and castle with their records, a house and its classes.
void furnish(PanelTown& t) {
    // The places are those where PanelTown puts the buildings, yard 12,8, castle 9,8 and house
    // 16,8; a record elsewhere would not belong to the selected cell.
    ts::CostBuilding yard;
    yard.kind = ts::CostBuilding::shipyard;
    yard.x = 12;
    yard.y = 8;
    yard.order = 1;
    t.world.cost_buildings.push_back(yard);
    ts::CostBuilding castle;
    castle.kind = ts::CostBuilding::military;
    castle.x = 9;
    castle.y = 8;
    // Slot by slot: g++ 12 takes a resize's fill for an overflow at -O3.
    for (int slot = 0; slot < 2; ++slot) castle.queue.push_back(ts::CastleSlot{});
    t.world.cost_buildings.push_back(castle);
    ts::House house;
    house.x = 16;
    house.y = 8;
    t.world.add_house(house);
    ta::ResidentClass c;
    c.needs = {{14, 5}, {19, 3}};
    t.table.classes = {c, c};
}

// Every panel refreshed, asked for help and clicked and slid at every
// gadget, over every building of the town, after each way of breaking the
// world that a damaged savegame can bring.
TEST(PanelRobustness, BrokenWorldsGiveNoCrash) {
    // Plain function pointers, so a break captures nothing and works on the town it is handed. The
    // first row changes nothing and shows that the undamaged town passes.
    const std::pair<const char*, void (*)(PanelTown&)> breaks[] = {
        {"as built", [](PanelTown&) {}},
        {"town lists empty",
         [](PanelTown& t) {
             for (ts::City& city : t.world.cities) {
                 city.stock.clear();
                 city.reserved.clear();
                 city.trade.clear();
             }
         }},
        {"short lists with trade records",
         [](PanelTown& t) {
             ts::City& city = *t.world.city(0, 0);
             // The lists disagree in length: the indices 3 to 29 have a trade record but no stock,
             // and index 2 has stock but nothing in reserved.
             city.trade.assign(30, ts::City::Trade{1, 1, 0xFFFF, 0xFFFF, -5, 0x7FFFFFFF});
             city.stock.assign(3, 0xFFFFFFFF);
             city.reserved.assign(2, 0xFFFFFFFF);
             city.capacity = 0xFFFFFFFF;
         }},
        {"owner without a player record", [](PanelTown& t) { t.world.city(0, 0)->owner = 200; }},
        {"cells of a town that does not exist", [](PanelTown& t) { t.map().cell(2, 2).city = 200; }},
        {"Kontor without limits",
         [](PanelTown& t) {
             auto& type =
                 t.table.types[static_cast<std::size_t>(t.table.id_index[town::kKontor - ta::id::kFirst])];
             type.max_ware = {0, 0};
         }},
        {"stocks and counters at their ends",
         [](PanelTown& t) {
             for (ts::Production& p : t.world.productions) {
                 p.input1 = p.input2 = p.output = p.work = p.time = 0xFFFF;
                 p.rate = 0xFF;
                 p.flags = 0xFF;
             }
         }},
        {"package good names and a huge ware",
         [](PanelTown& t) {
             ta::OwnGood good;
             good.ware = 255;
             t.world.goods.own_goods.push_back(good);
             t.world.goods.wares.push_back(255);
         }},
        {"cost-building lists without the cell", [](PanelTown& t) { t.world.cost_buildings.clear(); }},
        {"yard and castle records at their ends",
         [](PanelTown& t) {
             for (ts::CostBuilding& b : t.world.cost_buildings) {
                 b.flag = 0xFF;
                 b.order = 200;
                 b.ship_figure = 0xFFFFFFFF;
                 b.progress = b.material_a = b.material_b = 0xFFFFFFFF;
                 b.weapons = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
                 b.queue.assign(40, ts::CastleSlot{0xFFFF, 0xFF, 0, 0xFFFFFFFF, 0xFFFF});
             }
             building_type(t, kCastle).max_ware = {0xFF, 0xFF};
             // Zero here and the largest value on the next line try both ends of whatever is
             // worked out from the two amounts.
             building_type(t, town::kShipyard).raw_amount = 0;
             building_type(t, town::kShipyard).work_amount = 0xFFFFFFFF;
         }},
        {"figures out of the table and of strange kinds",
         [](PanelTown& t) {
             // add_figure grows the table to number + 2 entries when the number does not fit, so
             // 23 asks for 25; the figure 60000 used below stays far outside.
             for (std::uint32_t n : {1u, 2u, 5u, 21u, 23u}) {
                 ta::FigureType& f = add_figure(t, n);
                 f.kind = n == 1 ? -7 : 99;
                 f.material_amount = 0xFFFFFFFF;
                 f.combat_material = 250;
                 f.combat_material_amount = 0xFFFFFFFF;
                 f.holds = 0xFF;
                 f.speed = 0xFFFFFFFF;
             }
             t.figures.ships.push_back({23, 200});
             for (ts::CostBuilding& b : t.world.cost_buildings) {
                 b.ship_figure = 60000;
                 b.queue.assign(3, ts::CastleSlot{60000, 0, 1, 5, 320});
             }
         }},
        {"a house beyond its town's lists",
         [](PanelTown& t) {
             ts::City& city = *t.world.city(0, 0);
             city.residents.clear();
             city.tax_rates.clear();
             city.supplies.clear();
             city.pressure = 0xFFFF;
             // The house itself stays, so its class points past the town's emptied lists and past
             // the two classes furnish makes.
             t.world.house(0, 16, 8)->resident_class = 200;
         }},
        {"a house with counters at their ends",
         [](PanelTown& t) {
             ts::City& city = *t.world.city(0, 0);
             city.residents.assign(2, 0xFFFFFFFF);
             city.tax_rates.assign(2, 0xFF);
             city.supplies.assign(30, ts::City::Supply{~0ull, ~0ull, {255, 255, 255, 255}});
             city.pressure = 0xFFFF;
             t.world.players[0].unlocked[0] = ~0u;
             for (ta::ResidentClass& c : t.table.classes) {
                 c.tax = c.share = 0xFFFFFFFF;
                 c.number = 0xFF;
             }
         }},
        {"a diplomacy table smaller than the players", [](PanelTown& t) { t.world.diplomacy.resize(1); }},
        {"more partners than the strip's slots, every treaty offered",
         [](PanelTown& t) {
             for (int k = 0; k < 14; ++k) {
                 ts::Player p;
                 p.kind = ts::PlayerKind::computer;
                 p.colour = 0xFFFF;
                 p.gold = -5;
                 t.world.players.push_back(p);
             }
             t.world.players[0].gold = 0x7FFFFFFF;
             // The table has to grow with the player list before relation is asked for the new
             // players.
             t.world.diplomacy.resize(t.world.players.size());
             for (std::uint8_t p = 1; p < t.world.players.size(); ++p) {
                 ts::Relation& r = t.world.diplomacy.relation(0, p);
                 // Every fifth player gets 0xFF and the others run through 0 to 3: players 1 to 9
                 // get 1, 2, 3, 0xFF, 1, 2, 3, 0, 0xFF.
                 r.peace = r.trade = r.alliance = static_cast<std::uint8_t>(p % 5 == 4 ? 0xFF : p % 4);
             }
         }},
    };
    std::vector<tp::Selection> selections = {
        PanelTown::at(2, 2),  PanelTown::at(6, 2), PanelTown::at(9, 2),  PanelTown::at(12, 2),
        PanelTown::at(15, 2), PanelTown::at(2, 8), PanelTown::at(19, 8), PanelTown::at(60, 60),
        PanelTown::at(6, 8),  PanelTown::at(9, 8), PanelTown::at(12, 8), PanelTown::at(16, 8)};
    selections.push_back(tp::Selection{tp::Selection::Kind::diplomacy, 0, 0, 0, 0, 1, 0, 0});
    selections.push_back(tp::Selection{tp::Selection::Kind::diplomacy, 0, 0, 0, 0, 250, 0, 0});
    for (const auto& [name, broken] : breaks) {
        SCOPED_TRACE(name);
        PanelTown t;
        t.trade(0, 1);
        furnish(t);
        // Has to follow furnish, as the breaks look up the yard, castle and house records it adds.
        broken(t);
        tp::SelectionPanels set([](std::string_view file) { return sample_layout(file); });
        // No panel is chosen by selection here; each is also shown places it does not belong to,
        // such as the house panel on a mine.
        for (auto& [panel_name, panel] : set.panels) {
            SCOPED_TRACE(panel_name);
            std::int32_t serial = 0;
            for (tp::Selection s : selections) {
                for (const std::uint8_t player : {std::uint8_t{0}, std::uint8_t{255}}) {
                    // Counts from 1 to 28 for each panel, 14 selections by two players, so no two
                    // rounds of a panel share a serial.
                    s.serial = ++serial;
                    const tp::PanelContext c = t.context(player);
                    std::vector<ts::Command> orders;
                    panel->refresh(s, c);
                    // The gadget count and the id are read anew on each pass, as the clicks and
                    // refreshes inside the loop run on the same panel.
                    for (std::size_t k = 0; k < panel->panel().layout().gadgets.size(); ++k) {
                        const std::int32_t id = panel->panel().layout().gadgets[k].id;
                        (void)panel->help(id, s, c);
                        // The events go straight to the panel without a mouse position, so gadgets
                        // a player could not hit at the moment are tried too.
                        panel->clicked({tavro::ui::PanelEvent::Kind::click, id}, s, c, orders);
                        panel->clicked({tavro::ui::PanelEvent::Kind::slide, id}, s, c, orders);
                        panel->refresh(s, c);
                    }
                    panel->picked(1, 1, s, c, orders);
                    (void)panel->take_request();
                    // All panels share the town's one name edit; an edit begun by a click must not
                    // run on into the next round.
                    t.name_edit.cancel();
                    // A spectator's pick orders no cart and releases no unit.
                    for (const ts::Command& order : orders) {
                        const auto* cart = std::get_if<ts::CartRequest>(&order);
                        EXPECT_TRUE(cart == nullptr || cart->player != 255);
                        const auto* castle = std::get_if<ts::CastleOrder>(&order);
                        // get_if gives null for other kinds of order, which pass; of the castle
                        // orders, player 255 may give the actions 0 and 2 alone.
                        EXPECT_TRUE(castle == nullptr || castle->player != 255 || castle->action == 0 ||
                                    castle->action == 2);
                    }
                }
            }
        }
    }
}

}  // namespace
