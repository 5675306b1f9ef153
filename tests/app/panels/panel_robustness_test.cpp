#include <gtest/gtest.h>

#include <functional>

#include "tests/app/panels/panel_fixture.h"

namespace {

using namespace tavro_test::panels;

// Every panel refreshed, asked for help and clicked and slid at every
// gadget, over every building of the town, after each way of breaking the
// world that a damaged savegame can bring.
TEST(PanelRobustness, BrokenWorldsGiveNoCrash) {
    const std::pair<const char*, std::function<void(PanelTown&)>> breaks[] = {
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
    };
    const std::vector<tp::Selection> selections = {
        PanelTown::at(2, 2),  PanelTown::at(6, 2), PanelTown::at(9, 2),  PanelTown::at(12, 2),
        PanelTown::at(15, 2), PanelTown::at(2, 8), PanelTown::at(19, 8), PanelTown::at(60, 60)};
    for (const auto& [name, broken] : breaks) {
        SCOPED_TRACE(name);
        PanelTown t;
        t.trade(0, 1);
        broken(t);
        tp::SelectionPanels set([](std::string_view file) { return sample_layout(file); });
        for (auto& [panel_name, panel] : set.panels) {
            SCOPED_TRACE(panel_name);
            std::int32_t serial = 0;
            for (tp::Selection s : selections) {
                for (const std::uint8_t player : {std::uint8_t{0}, std::uint8_t{255}}) {
                    s.serial = ++serial;
                    const tp::PanelContext c = t.context(player);
                    std::vector<ts::Command> orders;
                    panel->refresh(s, c);
                    for (std::size_t k = 0; k < panel->panel().layout().gadgets.size(); ++k) {
                        const std::int32_t id = panel->panel().layout().gadgets[k].id;
                        (void)panel->help(id, s, c);
                        panel->clicked({tavro::ui::PanelEvent::Kind::click, id}, s, c, orders);
                        panel->clicked({tavro::ui::PanelEvent::Kind::slide, id}, s, c, orders);
                        panel->refresh(s, c);
                    }
                    panel->picked(1, 1, s, c, orders);
                    (void)panel->take_request();
                    t.name_edit.cancel();
                    // A spectator's pick orders no cart.
                    for (const ts::Command& order : orders) {
                        const auto* cart = std::get_if<ts::CartRequest>(&order);
                        EXPECT_TRUE(cart == nullptr || cart->player != 255);
                    }
                }
            }
        }
    }
}

}  // namespace
