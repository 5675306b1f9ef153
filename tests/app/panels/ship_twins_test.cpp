#include <gtest/gtest.h>

#include "sim/fleet/harbour_reach.h"
#include "sim/fleet/trade_carts.h"
#include "tests/app/panels/ship_fixture.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"

namespace tavro_test::panels {
namespace {

namespace sample = tavro::sim::sample;

// The world cell of a city's Kontor.
std::pair<std::uint32_t, std::uint32_t> kontor_cell(const ts::World& world, const ts::City& city) {
    const ts::WorldIsland& island = world.islands[city.island];
    return {island.x + *city.kontor_x, island.y + *city.kontor_y};
}

// The sample game with the player's ship at rest on a sea cell by its Kontor,
// carrying 20 t of food, and cloth in the town's store.
struct ShipAtHome {
    ts::World world;
    std::uint32_t ship = 0;
    const ts::City* home = nullptr;
    const ts::City* abroad = nullptr;

    ShipAtHome(const ts::World& start, const ta::BuildingTable& buildings) : world(start) {
        for (const ts::City& c : world.cities) {
            if (!c.kontor_x || !c.kontor_y) continue;
            if (c.owner == 0 && home == nullptr) home = &c;
            if (c.owner != 0 && abroad == nullptr) abroad = &c;
        }
        ts::Ship* own = nullptr;
        for (ts::Ship& s : world.ships) {
            if (s.owner == 0 && s.figure != ts::Ship::kTradeCart && own == nullptr) own = &s;
        }
        if (home == nullptr || abroad == nullptr || own == nullptr) return;
        const auto [kx, ky] = kontor_cell(world, *home);
        const std::size_t index = static_cast<std::size_t>(home - world.cities.data());
        for (std::int32_t dy = -6; dy <= 6 && ship == 0; ++dy) {
            for (std::int32_t dx = -6; dx <= 6 && ship == 0; ++dx) {
                const std::int32_t x = static_cast<std::int32_t>(kx) + dx;
                const std::int32_t y = static_cast<std::int32_t>(ky) + dy;
                if (ts::island_of_cell(world, x, y) || ts::kontor_in_reach(world, buildings, x, y) != index)
                    continue;
                own->x = static_cast<std::uint16_t>(x);
                own->y = static_cast<std::uint16_t>(y);
                own->fine_x = x * 4096 + 2048;
                own->fine_y = y * 4096 + 2048;
                ship = own->id;
            }
        }
        own->route = {};
        own->route_active = false;
        own->target = {};
        own->order_target = {};
        own->queue.clear();
        own->steps.clear();
        own->step_index = 0;
        own->activity = 0;
        own->job.reset();
        own->cargo[0] = ts::CargoSlot{14, 640, 0, 0};
        ts::City& town = world.cities[index];
        town.ensure_ware(kCloth);
        town.stock[kCloth] = std::max<std::uint32_t>(town.stock[kCloth], 3200);
    }
};

// The ship panel as a source of orders: it opens the transfer page, unloads
// 5 t of food, loads 5 t of cloth, sets a route from the home town to a
// foreign one and starts it. Twins, a codec-fed twin and a reloaded twin
// stay equal, the economy balances every tick, and a later refresh shows the
// moved cargo and the running route.
TEST(ShipPanelTwins, TradeAndARouteFromThePanel) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto figures = ta::FigureTable::load(sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    const ta::BuildingTable& buildings = sample::Installation::get().buildings;
    const ShipAtHome start(loaded.value(), buildings);
    ASSERT_NE(start.ship, 0u) << "no sea cell by the Kontor";
    const std::uint8_t home = start.home->number;
    const std::uint16_t home_island = start.home->island;
    const auto home_cell = kontor_cell(start.world, *start.home);
    const auto abroad_cell = kontor_cell(start.world, *start.abroad);
    ts::fixture::TwinRun run(start.world, buildings, figures.value(), ts::Rules{});
    for (std::uint64_t tick = 0; tick < 140; ++tick) {
        run.at(tick, [tick](ts::Simulation& game) {
            ts::fixture::expect_balanced_economy(game.logistics, game.world, "tick " + std::to_string(tick));
        });
    }
    const ta::TextTable texts = sample_texts();
    ShipPanelUnderTest p;
    const tp::Selection s = ShipTown::selected(start.ship);
    const auto context = [&](std::uint64_t tick) {
        tp::PanelContext c;
        c.simulation = &run.first();
        c.buildings = &buildings;
        c.figures = &figures.value();
        c.texts = &texts;
        c.player = 0;
        c.now_ms = tick * 50;
        return c;
    };
    std::size_t given = 0;
    const auto source = [&](std::uint64_t tick, auto steps) {
        run.orders(tick, [&, tick, steps](const ts::World&) {
            const tp::PanelContext c = context(tick);
            std::vector<ts::Command> orders;
            p->refresh(s, c);
            steps(c, orders);
            given += orders.size();
            return orders;
        });
    };
    const auto press = [&](std::int32_t id, const tp::PanelContext& c, std::vector<ts::Command>& orders) {
        p->clicked(tavro::ui::PanelEvent{tavro::ui::PanelEvent::Kind::click, id}, s, c, orders);
        p->refresh(s, c);
    };
    source(20, [&](const tp::PanelContext& c, std::vector<ts::Command>& orders) {
        press(38018, c, orders);
        ASSERT_EQ(p->page, tp::ShipPanel::transfer);
        press(45071, c, orders);
        p->transfer_page.set_selected(45003, false);
        p->transfer_page.set_selected(45004, true);
        press(45002, c, orders);
    });
    source(40, [&](const tp::PanelContext& c, std::vector<ts::Command>& orders) {
        for (std::int32_t tab = 0; tab < 4; ++tab) p->transfer_page.set_selected(45141 + tab, tab == 2);
        p->tab_scroll[2] = 4;
        p->transfer_page.set_selected(45032, true);
        ASSERT_EQ(p->kontor_ware(1), kCloth);
        press(45001, c, orders);
    });
    source(60, [&](const tp::PanelContext& c, std::vector<ts::Command>& orders) {
        EXPECT_TRUE(p->back());
        press(38021, c, orders);
        press(58041, c, orders);
        p->picked(home_cell.first, home_cell.second, s, c, orders);
        press(58042, c, orders);
        p->picked(abroad_cell.first, abroad_cell.second, s, c, orders);
    });
    source(80, [&](const tp::PanelContext& c, std::vector<ts::Command>& orders) {
        press(58304, c, orders);
        press(38020, c, orders);
    });
    run.run(140, 70);
    EXPECT_EQ(given, 5u);

    const ts::World& world = run.first().world;
    const ts::Ship& ship = *world.ship(start.ship);
    EXPECT_TRUE(ship.route_active);
    EXPECT_EQ(ship.route.stops[0].target.kind, ts::Target::kCity);
    EXPECT_EQ(ship.route.stops[0].target.island, home_island);
    EXPECT_EQ(ship.route.stops[0].target.city, home);
    EXPECT_EQ(ship.route.stops[1].target.city, start.abroad->number);
    EXPECT_EQ(ship.route.stops[1].target.island, start.abroad->island);
    std::uint32_t food = 0;
    std::uint32_t cloth = 0;
    for (const ts::CargoSlot& hold : ship.cargo) {
        if (hold.ware == 14) food += hold.amount;
        if (hold.ware == kCloth) cloth += hold.amount;
    }
    EXPECT_EQ(food, 640u - 160u);
    EXPECT_EQ(cloth, 160u);
    // A later refresh shows the holds and the running route.
    const tp::PanelContext later = context(200);
    p->refresh(s, later);
    ASSERT_EQ(p->page, tp::ShipPanel::ship);
    EXPECT_FALSE(p->ship_page.selected(38020));
    bool shows_cloth = false;
    for (std::int32_t i = 0; i < 8; ++i) {
        if (shown(p->ship_page, 38051 + i) && graphic_of(p->ship_page, 38051 + i) == p->ware_sheet + kCloth)
            shows_cloth = true;
    }
    EXPECT_TRUE(shows_cloth);
}

}  // namespace
}  // namespace tavro_test::panels
