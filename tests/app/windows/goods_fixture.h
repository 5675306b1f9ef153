#pragma once

// A town world for the goods window's tests, built in code: player 0's
// cities on two islands and a rival's city beside them, two kinds of food
// producers, a package good, ships on routes, and helpers that book goods,
// close minutes and find what the window drew.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/windows/goods_window.h"
#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/towns/goods_ledger.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"
#include "ui/catalogue.h"
#include "ui/font.h"

namespace tavro::app {

// The tests' view of the window's layout steps.
struct GoodsWindowProbe {
    using Painter = GoodsWindow::Painter;
    using ChartAxis = GoodsWindow::ChartAxis;
    static ChartAxis chart_axis(std::int64_t lo, std::int64_t hi) { return GoodsWindow::chart_axis(lo, hi); }
    static void chart(GoodsWindow& w, int top, const std::vector<GoodsWindow::Series>& series, Painter& back,
                      Painter& front) {
        w.layout_chart(top, series, back, front);
    }
    static void ticks(GoodsWindow& w, const ChartAxis& axis, int bottom, int inner, Painter& back,
                      Painter& front) {
        w.layout_ticks(axis, bottom, inner, back, front);
    }
    static void scroll_bar(GoodsWindow& w, Painter& back) { w.layout_scroll_bar(back); }
};

}  // namespace tavro::app

namespace tavro_test::goods {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace tp = tavro::app;
namespace tu = tavro::ui;
namespace fx = tavro::sim::fixture;

inline constexpr std::uint8_t kFood = 14;       // consumer goods
inline constexpr std::uint8_t kCloth = 8;       // raw materials
inline constexpr std::uint8_t kTools = 22;      // building materials
inline constexpr std::uint8_t kSpice = 60;      // the package good
inline constexpr std::uint32_t kFarm = 21001;   // makes food, 3 an hour at full work
inline constexpr std::uint32_t kHall = 21002;   // makes food from cloth, 1 an hour
inline constexpr std::uint32_t kLoom = 21003;   // makes cloth
inline constexpr std::uint32_t kMill = 21004;   // makes food; the build menu has no name for it
inline constexpr std::uint32_t kPress = 21005;  // makes the package good
inline constexpr int kInk = 10;
inline constexpr int kDim = 11;
inline constexpr int kGood = 12;
inline constexpr int kBad = 13;

// A style whose colours tell the roles apart.
inline tp::GoodsStyle test_style() {
    tp::GoodsStyle s;
    s.form.frame = 1;
    s.form.face = 2;
    s.form.well = 3;
    s.form.hot = 4;
    s.form.active = 5;
    s.form.font = 0;
    s.form.tone_colours = {static_cast<std::uint32_t>(kInk), static_cast<std::uint32_t>(kInk),
                           static_cast<std::uint32_t>(kDim), static_cast<std::uint32_t>(kBad)};
    s.form.translucent = 1;
    s.edge = 40;
    s.highlight = 41;
    s.line = 42;
    s.stripe = 43;
    s.gain = 44;
    s.loss = 45;
    s.medium = 46;
    s.series = {50, 51, 52, 53, 54, 55, 56, 57};
    return s;
}

// A font one unit wide a letter, so that no text of the tests is cut.
inline tu::Font thin_font() {
    tu::Font f;
    f.glyphs.resize(tu::Font::kMaxGlyphs);
    for (tu::Font::Glyph& g : f.glyphs) g.advance = 1;
    f.cell_height = 10;
    f.scale = 1.0;
    return f;
}

inline ta::BuildingTable goods_table() {
    fx::TableBuilder builder(fx::standard_table());
    const auto producer = [&builder](std::uint32_t id, std::uint8_t ware, std::uint8_t raw) {
        ta::BuildingType t = fx::building_type(id, 2, 2, fx::kKindBuilding, fx::kProdWorkshop);
        t.ware = ware;
        t.raw = raw;
        t.raw_amount = raw != 0 ? 32 : 0;
        t.produce_amount = 32;
        t.max_store = 64;
        t.interval = 1152;  // 32 × 3600 / 100: the work of an hour counts in percent
        t.running_costs = {10, 3};
        builder.add(t);
    };
    producer(kFarm, kFood, 0);
    producer(kHall, kFood, kCloth);
    producer(kLoom, kCloth, 0);
    producer(kMill, kFood, 0);
    producer(kPress, kSpice, 0);
    ta::BuildingTable table = builder.table;
    ta::ResidentClass first;
    first.share = 128;
    first.max_per_house = 2;
    first.tax = 32;
    ta::ResidentClass second = first;
    second.number = 1;
    table.classes = {first, second};
    return table;
}

// Player 0 (a person) owns cities 0 and 1 on island 0 and city 0 on island
// 1; player 1 (a computer) city 2 on island 0.
struct GoodsTown {
    ta::BuildingTable table = goods_table();
    ta::FigureTable figures;
    ts::World world{96, 64};
    tu::Font font = thin_font();
    tu::Fonts fonts{&font, &font, &font, &font};
    std::uint32_t next_x = 0;

    GoodsTown() {
        tu::set_language("en", {}, {});
        world.players = {fx::make_player(ts::PlayerKind::human), fx::make_player(ts::PlayerKind::computer)};
        for (std::uint16_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(
                world.add_island(fx::make_island(i, 4 + 40u * i, 4, 32, 16, table.by_id(fx::kGrass)), &table)
                    .ok());
        }
        add_city(0, 0, 0, "Aberstadt");
        add_city(0, 1, 0, "Brinkholm");
        add_city(0, 2, 1, "Rivalburg");
        add_city(1, 0, 0, "Cairnwick");
        ta::OwnGood spice;
        spice.ware = kSpice;
        spice.id = "test:spice";
        spice.icon = 14;
        spice.names = {{"en", "Spice"}};
        world.goods.own_goods.push_back(spice);
        world.goods.wares.push_back(kSpice);
    }

    ts::City& add_city(std::uint16_t island, std::uint8_t number, std::uint8_t owner, std::string name) {
        ts::City c = fx::make_city(island, number, owner);
        c.name = std::move(name);
        c.ensure_ware(kSpice);
        c.capacity = 50 * 32;
        world.add_city(c);
        return *world.city(island, number);
    }
    ts::City& city(std::uint16_t island, std::uint8_t number) { return *world.city(island, number); }
    // The window drawn for a player at scale 1.
    std::vector<tu::DrawItem> draw(tp::GoodsWindow& window, std::uint8_t player = 0) {
        return window.draw(world, table, figures, player, fonts);
    }

    // Books an amount into the running minute of a city.
    void book(std::uint16_t island, std::uint8_t number, std::uint8_t ware, ts::GoodsFlow flow,
              std::uint32_t amount) {
        city(island, number).ledger.add(ware, flow, amount);
    }
    // Closes `n` minutes of every city, each with the history sample given.
    void close_minutes(std::uint32_t n, const ts::CitySample& sample = {}) {
        for (std::uint32_t i = 0; i < n; ++i) {
            for (ts::City& c : world.cities) {
                c.ledger.close_minute(c.stock);
                c.history.close_minute(sample);
            }
        }
    }
    // A producer of the type in a city, on its own tile.
    ts::Production& producer(std::uint32_t type, std::uint16_t island, std::uint8_t number, bool on,
                             std::uint8_t rate, std::uint16_t input, std::uint16_t work,
                             std::uint16_t time = 3600) {
        const auto x = static_cast<std::uint16_t>(next_x);
        next_x += 2;
        const ts::City& owner_city = city(island, number);
        EXPECT_TRUE(
            world.islands[island].map.build(*table.by_id(type), x, 0, 0, 0, owner_city.owner, number).ok());
        ts::Production p;
        p.island = island;
        p.x = x;
        p.in_use = 1;
        p.on = on ? 1 : 0;
        p.rate = rate;
        p.input1 = input;
        p.work = work;
        p.time = time;
        world.set_production(p);
        return world.productions.back();
    }
    // A ship of the owner on a running route; the stops are cities (island,
    // number) unless their island is 0xFFFF, which makes a point.
    ts::Ship& ship(std::string name, std::uint8_t owner,
                   std::vector<std::pair<std::uint16_t, std::uint8_t>> stops,
                   std::vector<std::uint8_t> wares = {}) {
        ts::Ship s;
        s.name = std::move(name);
        s.owner = owner;
        s.route_active = true;
        s.x = static_cast<std::uint16_t>(10 + world.ships.size());
        s.y = 30;
        for (std::size_t i = 0; i < stops.size() && i < 8; ++i) {
            ts::RouteStop& stop = s.route.stops[i];
            if (stops[i].first == 0xFFFF) {
                stop.target.kind = ts::Target::kPoint;
            } else {
                stop.target.kind = ts::Target::kCity;
                stop.target.island = stops[i].first;
                stop.target.city = stops[i].second;
            }
            for (std::size_t k = 0; k < wares.size() && k < 8; ++k) stop.entries[k].ware = wares[k];
        }
        world.add_ship(s);
        return world.ships.back();
    }

    // The standard seventy minutes: food made, eaten and bought, spice made,
    // cloth sold to the free trader, tools used for building, and a history
    // of gold and residents.
    void seventy_minutes() {
        for (ts::City* c : {&city(0, 0), &city(1, 0)}) {
            c->residents = {40, 12};
            c->class_satisfaction = {150, 90};
            c->stock[kFood] = 20 * 32;
            c->stock[kTools] = 5 * 32;
        }
        ts::CitySample sample;
        sample.figures = {30, 12, 8, 4, 52};
        sample.classes = {40, 12};
        for (int minute = 0; minute < 70; ++minute) {
            book(0, 0, kFood, ts::GoodsFlow::produced, 96);
            book(0, 0, kFood, ts::GoodsFlow::residents, 64);
            book(0, 0, kFood, ts::GoodsFlow::demanded, 80);
            book(0, 0, kFood, ts::GoodsFlow::bought, 16);
            book(0, 0, kFood, ts::GoodsFlow::paid, 13);
            book(1, 0, kFood, ts::GoodsFlow::shipped_in, 32);
            book(1, 0, kFood, ts::GoodsFlow::residents, 48);
            book(1, 0, kFood, ts::GoodsFlow::demanded, 48);
            book(0, 0, kSpice, ts::GoodsFlow::produced, 32);
            book(0, 0, kCloth, ts::GoodsFlow::sold, 64);
            book(0, 0, kCloth, ts::GoodsFlow::earned, 20);
            book(0, 0, kCloth, ts::GoodsFlow::earned_from_traders, 20);
            book(1, 0, kTools, ts::GoodsFlow::construction, 8);
            book(0, 2, kFood, ts::GoodsFlow::produced, 999);  // the rival's
            close_minutes(1, sample);
        }
    }

    // The seventy minutes with food made by farms (3 an hour each) and
    // halls (1), one farm switched off and one hall short of cloth, and
    // ships on routes: one between the player's islands, one whose second
    // stop was destroyed and whose transfer failed, and the rival's.
    void standard() {
        seventy_minutes();
        producer(kFarm, 0, 0, true, 1, 0, 3);
        producer(kFarm, 0, 0, false, 0, 0, 3);
        producer(kHall, 1, 0, true, 0, 0, 1);
        producer(kHall, 0, 1, true, 1, 32, 1);
        ship("Dolphin", 0, {{0, 0}, {1, 0}}, {kFood, kTools});
        ship("Albatross", 0, {{1, 0}, {0, 7}}, {kCloth}).route_failed = true;
        ship("Rival", 1, {{0, 2}, {0, 0}}, {kFood});
    }
};

// What the window drew: texts and fills by what they show.
inline std::vector<const tu::DrawItem*> texts_with(const std::vector<tu::DrawItem>& items,
                                                   std::string_view text) {
    std::vector<const tu::DrawItem*> found;
    for (const tu::DrawItem& item : items) {
        if (item.kind == tu::DrawItem::Kind::text && item.text == text) found.push_back(&item);
    }
    return found;
}

inline const tu::DrawItem* text_item(const std::vector<tu::DrawItem>& items, std::string_view text) {
    const std::vector<const tu::DrawItem*> found = texts_with(items, text);
    return found.empty() ? nullptr : found.front();
}

// The text drawn with its anchor at (x, baseline y); null when none.
inline const tu::DrawItem* text_at(const std::vector<tu::DrawItem>& items, std::int32_t x, std::int32_t y) {
    for (const tu::DrawItem& item : items) {
        if (item.kind == tu::DrawItem::Kind::text && item.x == x && item.y == y) return &item;
    }
    return nullptr;
}

// Fills of exactly that box (pixels at scale 1, which are UI units).
inline std::vector<const tu::DrawItem*> fills_at(const std::vector<tu::DrawItem>& items, tu::Rect box) {
    std::vector<const tu::DrawItem*> found;
    for (const tu::DrawItem& item : items) {
        if (item.kind == tu::DrawItem::Kind::fill && item.x == box.x && item.y == box.y && item.w == box.w &&
            item.h == box.h)
            found.push_back(&item);
    }
    return found;
}

inline std::size_t fills_of(const std::vector<tu::DrawItem>& items, std::uint32_t colour) {
    std::size_t n = 0;
    for (const tu::DrawItem& item : items) {
        if (item.kind == tu::DrawItem::Kind::fill && item.colour == colour) ++n;
    }
    return n;
}

// The baseline of a text in a box of that top and height with the thin font.
inline std::int32_t baseline(std::int32_t top, std::int32_t height) {
    return top + (height + 1) / 2;
}

// A window with the test style and the installation's names.
inline tp::GoodsWindow make_window() {
    std::vector<std::string> names(61);
    for (std::size_t w = 0; w < names.size(); ++w) names[w] = "Ware " + std::to_string(w);
    names[kFood] = "Food";
    names[kCloth] = "Cloth";
    names[kTools] = "Tools";
    tp::GoodsWindow window(test_style(), std::move(names), 192, [](unsigned building) -> std::string {
        if (building == kFarm) return "Farm";
        if (building == kHall) return "Hall";
        return {};
    });
    window.class_names = {"Settlers", "Citizens"};
    return window;
}

// A click of the left or right button at a UI point of the window (scale 1).
inline tp::GoodsAction click(tp::GoodsWindow& window, std::int32_t x, std::int32_t y,
                             tu::MouseButton button = tu::MouseButton::left) {
    window.mouse(x, y, true, button);
    return window.mouse(x, y, false, button);
}

// A town with its goods window open on the page of that tab.
struct GoodsPage : GoodsTown {
    tp::GoodsWindow window = make_window();
    explicit GoodsPage(std::uint8_t tab) { window.tab = tab; }
    std::vector<tu::DrawItem> draw() { return GoodsTown::draw(window); }
};

}  // namespace tavro_test::goods
