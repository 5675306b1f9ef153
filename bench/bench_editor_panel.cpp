// The editor's screen as drawn every frame, laid out and drawn into items
// with the sample fonts, a key label beside every tool and command: the chrome
// with the File menu open (at scale 1 and 2; the menu hides the upper seven
// icons) and with all 21 tool icons shown, and the side panel's document
// page and its open page listing 12 files in two groups (at most 100 µs
// each).
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_chrome.h"
#include "app/editor_panel/editor_panel.h"
#include "assets/chunk_file.h"
#include "assets/sprite_sheet.h"
#include "tools/halvwrite/font_writer.h"
#include "ui/font.h"

namespace {

namespace ta = tavro::assets;
namespace tp = tavro::app;
namespace tu = tavro::ui;
namespace hw = halvwrite;

// The sample installation's four interface fonts.
const tu::Fonts& editor_fonts() {
    static const std::array<std::unique_ptr<tu::Font>, 4> fonts = [] {
        std::array<std::unique_ptr<tu::Font>, 4> made;
        for (std::size_t n = 0; n < made.size(); ++n) {
            auto file = ta::ChunkFile::from_bytes(hw::font_file(hw::sample_font_glyphs(hw::kSampleFonts[n])));
            auto sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value());
            made[n] = std::make_unique<tu::Font>(tu::Font::from_sheet(sheet.value()).value());
        }
        return made;
    }();
    static const tu::Fonts pointers = {fonts[0].get(), fonts[1].get(), fonts[2].get(), fonts[3].get()};
    return pointers;
}

tp::EditorModel chrome_model() {
    tp::EditorModel model;
    model.name = "The Northern Archipelago";
    model.changed = true;
    model.can_undo = true;
    model.has_plan = true;
    return model;
}

tp::EditorChromeModel chrome_keys() {
    tp::EditorChromeModel keys;
    for (std::size_t t = 0; t < keys.tool_keys.size(); ++t) keys.tool_keys[t] = std::string(1, 'A' + t % 26);
    for (std::size_t c = 0; c < keys.command_keys.size(); ++c)
        keys.command_keys[c] = "Ctrl+" + std::to_string(c);
    keys.status = "Tile 120, 87 \xB7 island 4";
    keys.refusal = "A building stands there.";
    return keys;
}

void chrome_draw_file_menu(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    tp::EditorChrome chrome;
    chrome.set_screen(static_cast<int>(1024 * scale), static_cast<int>(768 * scale), scale);
    chrome.menu = 0;
    chrome.menu_open = true;
    const tp::EditorModel model = chrome_model();
    const tp::EditorChromeModel keys = chrome_keys();
    std::size_t items = 0;
    for (auto _ : state) {
        std::vector<tu::DrawItem> drawn = chrome.draw(model, keys, tp::EditorTool::land, editor_fonts());
        items = drawn.size();
        benchmark::DoNotOptimize(drawn.data());
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(chrome_draw_file_menu)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void chrome_draw_all_icons(benchmark::State& state) {
    tp::EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);
    const tp::EditorModel model = chrome_model();
    const tp::EditorChromeModel keys = chrome_keys();
    std::size_t items = 0;
    for (auto _ : state) {
        std::vector<tu::DrawItem> drawn = chrome.draw(model, keys, tp::EditorTool::land, editor_fonts());
        items = drawn.size();
        benchmark::DoNotOptimize(drawn.data());
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["tools"] = static_cast<double>(chrome.tool_rects.size());
}
BENCHMARK(chrome_draw_all_icons)->Unit(benchmark::kMicrosecond);

// Draws the panel once an iteration; its last frame's item count goes into
// the counters.
void time_draws(benchmark::State& state, tp::EditorPanel& panel, const tp::EditorModel& model) {
    std::size_t items = 0;
    for (auto _ : state) {
        std::vector<tu::DrawItem> drawn = panel.draw(model, editor_fonts());
        items = drawn.size();
        benchmark::DoNotOptimize(drawn.data());
    }
    state.counters["items"] = static_cast<double>(items);
}

// A panel whose dialogs cover a screen of that size, the side column at
// `side_left`, at scale 1.
tp::EditorPanel screen_panel(tp::EditorPanel::Page page, std::int32_t width, std::int32_t height,
                             std::int32_t side_left) {
    tp::EditorPanel panel;
    panel.page = page;
    panel.screen_width = width;
    panel.screen_height = height;
    panel.side_left = side_left;
    panel.form.scale = 1.0;
    return panel;
}

// The panel in the side column of a 1024 × 768 screen, under a minimap.
tp::EditorPanel side_panel(tp::EditorPanel::Page page) {
    tp::EditorPanel panel = screen_panel(page, 1024, 768, 744);
    panel.top = 200;
    panel.height = 568;
    return panel;
}

void panel_draw(benchmark::State& state, tp::EditorPanel::Page page) {
    tp::EditorPanel panel = side_panel(page);
    tp::EditorModel model = chrome_model();
    model.width = 300;
    model.height = 200;
    model.island_count = 24;
    model.player_count = 4;
    model.notice = "Saved: The Northern Archipelago";
    for (int n = 0; n < 12; ++n) {
        model.files.push_back(
            {"Scenario number " + std::to_string(n + 1), n < 6 ? "Own scenarios" : "Saved games"});
    }
    time_draws(state, panel, model);
}
BENCHMARK_CAPTURE(panel_draw, document, tp::EditorPanel::Page::document)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(panel_draw, open, tp::EditorPanel::Page::open)->Unit(benchmark::kMicrosecond);

// The city and ship pages (at most 100 µs each): the trade page of a city
// with 40 goods in the three modes, paging 20 of them, and a ship's route
// page with eight entries at its stop.
tp::EditorModel city_ship_bench_model() {
    tp::EditorModel model = chrome_model();
    tp::EditorCity& city = model.city.emplace();
    city.name = "Halvstad";
    city.owner = "Player 1";
    city.room = 3200;
    city.sell_limit = 8;
    city.buy_limit = 8;
    city.sells = 5;
    city.buys = 4;
    for (int g = 0; g < 40; ++g) {
        const auto good = static_cast<std::uint8_t>(g + 1);
        const auto mode = static_cast<std::uint8_t>(g % 3);
        city.goods.push_back({good, "Trade good " + std::to_string(g + 1), 640});
        city.trades.push_back({good, "Trade good " + std::to_string(g + 1), mode,
                               static_cast<std::uint16_t>(10 + g), 320, 960, 10, 60});
    }
    tp::EditorShip& ship = model.ship.emplace();
    ship.name = "Seeadler";
    ship.hold = 1600;
    ship.targets = {"No stop", "Halvstad", "Westhafen", "Birkengrund"};
    for (int w = 0; w < 12; ++w)
        ship.wares.push_back({static_cast<std::uint8_t>(w + 1), "Ware " + std::to_string(w + 1), 0});
    for (int s = 0; s < 4; ++s) {
        tp::EditorRouteStop stop;
        stop.target = static_cast<std::uint64_t>(s % 3 + 1);
        for (int k = 0; k < 8; ++k) {
            stop.entries.push_back({static_cast<std::uint8_t>(k + 1), "Ware " + std::to_string(k + 1),
                                    static_cast<std::uint8_t>(k % 2), 640});
        }
        ship.stops.push_back(stop);
    }
    return model;
}

void city_ship_panel_draw(benchmark::State& state, tp::EditorPanel::Page page) {
    tp::EditorPanel panel = side_panel(page);
    panel.top = 0;
    panel.height = 768;
    const tp::EditorModel model = city_ship_bench_model();
    time_draws(state, panel, model);
    if (panel.page != page) state.SkipWithError("the page fell back");
}
BENCHMARK_CAPTURE(city_ship_panel_draw, city_trade, tp::EditorPanel::Page::city_trade)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(city_ship_panel_draw, ship_route, tp::EditorPanel::Page::ship_route)
    ->Unit(benchmark::kMicrosecond);

// The goals dialog on a 1920 × 1080 screen with 16 missions of 12 players
// each, 32 goal rows in two columns (at most 150 µs).
void goals_dialog_draw(benchmark::State& state) {
    tp::EditorPanel panel = screen_panel(tp::EditorPanel::Page::goals, 1920, 1080, 1620);
    panel.goal_choice = 9;
    tp::EditorModel model = chrome_model();
    model.mission_limit = 16;
    for (std::size_t p = 0; p < 12; ++p) {
        tp::EditorPlayer player;
        player.slot = static_cast<std::uint8_t>(p);
        player.label = "Player " + std::to_string(p + 1);
        model.players.push_back(std::move(player));
    }
    for (std::size_t m = 0; m < 16; ++m) {
        tp::EditorMission mission;
        mission.text = "Build a harbour city of 800 inhabitants\nbefore the pirates find it";
        for (std::size_t p = 0; p < 12; ++p) mission.holders.push_back((p + m) % 2 == 0);
        for (std::size_t g = 0; g < 32; ++g) {
            mission.goals.push_back({.label = "Goal field " + std::to_string(g),
                                     .value = std::to_string(g * 100) + " per minute",
                                     .used = g % 4 != 0,
                                     .tip = {}});
        }
        model.missions.push_back(std::move(mission));
    }
    time_draws(state, panel, model);
    state.counters["widgets"] = static_cast<double>(panel.form.widgets.size());
}
BENCHMARK(goals_dialog_draw)->Unit(benchmark::kMicrosecond);

// --- The players and relations tables of twelve players, as dialogs over a
// 1920 x 1080 screen: every player with a faction, a standing towards each
// other player and towards natives, pirates and the trader (at most 150 µs
// each).

tp::EditorModel players_bench_model() {
    static constexpr std::array<std::uint8_t, 12> kSlots = {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14};
    tp::EditorModel model = chrome_model();
    model.neutrals = {tp::EditorNeutral::natives, tp::EditorNeutral::pirates, tp::EditorNeutral::trader};
    model.native_villages = true;
    model.slot_factions = {0, 3};
    model.can_add_player = false;
    model.can_remove_player = true;
    for (std::size_t i = 0; i < kSlots.size(); ++i) {
        tp::EditorPlayer player;
        player.slot = kSlots[i];
        player.label = "Captain " + std::to_string(i + 1);
        player.name = player.label;
        player.human = i == 0;
        player.colour = "Colour " + std::to_string(i + 1);
        player.money = static_cast<std::int32_t>(30000 + 5000 * i);
        player.monuments = static_cast<std::uint16_t>(i % 10);
        player.arches = static_cast<std::uint16_t>((i + 3) % 10);
        player.faction_name = i % 2 == 0 ? "Settlers" : "Northmen";
        for (std::size_t j = 0; j < kSlots.size(); ++j) {
            player.standings.push_back({.peace = (i + j) % 3 != 0, .trade = (i + j) % 3 == 2});
        }
        player.towards.assign(3, {});
        model.players.push_back(std::move(player));
    }
    model.player_count = model.players.size();
    return model;
}

void players_table_draw(benchmark::State& state, tp::EditorPanel::Page page) {
    tp::EditorPanel panel = screen_panel(page, 1920, 1080, 1640);
    panel.top = 200;
    panel.height = 868;
    const tp::EditorModel model = players_bench_model();
    time_draws(state, panel, model);
    if (panel.page != page) state.SkipWithError("the table fell back to another page");
}
BENCHMARK_CAPTURE(players_table_draw, players, tp::EditorPanel::Page::players)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(players_table_draw, relations, tp::EditorPanel::Page::relations)
    ->Unit(benchmark::kMicrosecond);

// The rules grid of a 1920 × 1080 screen with 40 own rules, 20 shown, the
// pointer resting on one of them long enough for its tip (at most 150 µs).
void settings_grid_draw(benchmark::State& state) {
    tp::EditorPanel panel = screen_panel(tp::EditorPanel::Page::rules, 1920, 1080, 1640);
    panel.clock = [] { return std::uint64_t{2'000'000'000}; };
    tp::EditorModel model = chrome_model();
    model.rules_own = true;
    for (int n = 0; n < 40; ++n) {
        model.rules.push_back(
            {.label = "Rule number " + std::to_string(n + 1),
             .value = std::to_string(n * 25) + " per cent",
             .used = n % 4 != 3,
             .tip = "What rule " + std::to_string(n + 1) + " changes in a game of this map."});
    }
    panel.layout(model);
    for (const tu::Form::Widget& w : panel.form.widgets) {
        if (w.id == 100) {
            panel.pointer_x = w.rect.x + 2;
            panel.pointer_y = w.rect.y + 2;
        }
    }
    panel.pointer_known = true;
    panel.hover_text = model.rules[0].tip;
    panel.hover_since = 1;
    time_draws(state, panel, model);
    std::size_t tips = 0;
    for (const tu::Form::Widget& w : panel.form.widgets) tips += w.kind == tu::Form::Widget::Kind::tooltip;
    state.counters["tips"] = static_cast<double>(tips);
}
BENCHMARK(settings_grid_draw)->Unit(benchmark::kMicrosecond);

}  // namespace

// The check list as a dialog over a 1024 × 768 screen: 200 lines of mixed
// length under headings, every line's height wrapped with the font once for
// the dialog's height and once for the page (at most 500 µs).
namespace {

void check_dialog_draw(benchmark::State& state) {
    tp::EditorPanel panel = side_panel(tp::EditorPanel::Page::check);
    tp::EditorModel model = chrome_model();
    const std::string words = "The island has no room for a harbour on its coast and no city can be founded ";
    for (std::size_t n = 0; n < 200; ++n) {
        tp::EditorCheckLine line;
        if (n % 20 == 0) {
            line.text = "Heading " + std::to_string(n / 20 + 1);
        } else {
            line.kind = static_cast<std::uint8_t>(1 + n % 4);
            line.target = static_cast<std::uint8_t>(n % 6);
            line.value = n;
            for (std::size_t k = 0; k <= n % 7; ++k) line.text += words;
        }
        model.check_lines.push_back(std::move(line));
    }
    time_draws(state, panel, model);
    state.counters["rows_shown"] = static_cast<double>(panel.rows_shown);
}
BENCHMARK(check_dialog_draw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
