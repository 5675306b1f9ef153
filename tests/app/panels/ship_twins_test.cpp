#include <gtest/gtest.h>

#include <optional>

#include "tests/app/panels/ship_fixture.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro_test::panels {
namespace {

namespace sample = tavro::sim::sample;

// The world cell of a city's Kontor.
std::pair<std::uint32_t, std::uint32_t> kontor_cell(const ts::World& world, const ts::City& city) {
    const ts::WorldIsland& island = world.islands[city.island];
    return {island.x + *city.kontor_x, island.y + *city.kontor_y};
}

// The first city of the owner with a Kontor.
const ts::City* city_of(const ts::World& world, std::uint8_t owner) {
    for (const ts::City& c : world.cities) {
        if (c.owner == owner && c.kontor_x && c.kontor_y) return &c;
    }
    return nullptr;
}

// The cloth aboard.
std::uint32_t cloth_of(const ts::Ship& ship) {
    std::uint32_t cloth = 0;
    for (const ts::CargoSlot& hold : ship.cargo) {
        if (hold.ware == kCloth) cloth += hold.amount;
    }
    return cloth;
}

// The ship panel as a source of orders on the sample game's Kormoran, which
// rests in Halvstad's bay with 6 t of cloth: it opens the transfer page,
// unloads 5 t of the cloth, loads 5 t of cloth again, sets a route from the
// home town to the rival's and starts it. Twins, a codec-fed twin and a
// reloaded twin stay equal, the economy balances every tick, and a later
// refresh shows the moved cargo and the running route.
TEST(ShipPanelTwins, TradeAndARouteFromThePanel) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto figures = ta::FigureTable::load(sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    const ta::BuildingTable& buildings = sample::Installation::get().buildings;
    const ts::World& start = loaded.value();
    const ts::City* home_city = city_of(start, 0);
    const ts::City* abroad = city_of(start, 1);
    ASSERT_TRUE(home_city != nullptr && abroad != nullptr);
    std::uint32_t kormoran = 0;
    for (const ts::Ship& ship : start.ships) {
        if (ship.name == "Kormoran") kormoran = ship.id;
    }
    ASSERT_NE(kormoran, 0u);
    const std::uint32_t cloth_before = cloth_of(*start.ship(kormoran));
    ASSERT_EQ(cloth_before, 6u * 32);
    const std::uint8_t home = home_city->number;
    const std::uint16_t home_island = home_city->island;
    const auto home_cell = kontor_cell(start, *home_city);
    const auto abroad_cell = kontor_cell(start, *abroad);
    ts::fixture::TwinRun run(start, buildings, figures.value(), ts::Rules{});
    for (std::uint64_t tick = 0; tick < 140; ++tick) {
        run.at(tick, [tick](ts::Simulation& game) {
            ts::fixture::expect_balanced_economy(game.logistics, game.world, "tick " + std::to_string(tick));
        });
    }
    // Between the unloading and the loading the ship holds the 1 t left.
    std::optional<std::uint32_t> cloth_between;
    run.at(30, [&cloth_between, kormoran](ts::Simulation& game) {
        if (!cloth_between) cloth_between = cloth_of(*game.world.ship(kormoran));
    });
    const ta::TextTable texts = sample_texts();
    ShipPanelUnderTest p;
    const tp::Selection s = ShipTown::selected(kormoran);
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
        p->transfer_page.set_selected(45003, false);
        p->transfer_page.set_selected(45004, true);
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
    const ts::Ship& ship = *world.ship(kormoran);
    EXPECT_TRUE(ship.route_active);
    EXPECT_EQ(ship.route.stops[0].target.kind, ts::Target::kCity);
    EXPECT_EQ(ship.route.stops[0].target.island, home_island);
    EXPECT_EQ(ship.route.stops[0].target.city, home);
    EXPECT_EQ(ship.route.stops[1].target.city, abroad->number);
    EXPECT_EQ(ship.route.stops[1].target.island, abroad->island);
    EXPECT_EQ(cloth_between, cloth_before - 160u);
    EXPECT_EQ(cloth_of(ship), cloth_before);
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
