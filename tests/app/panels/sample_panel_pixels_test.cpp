#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/panels/production_panel.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "sim/building_values.h"
#include "sim/fleet/cargo.h"
#include "sim/towns/upkeep.h"
#include "tests/app/panels/panel_fixture.h"
#include "tests/app/panels/ship_fixture.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_interface.h"

// The side panels of the sample game's own buildings and ships, drawn by the
// interface on a software surface, against pixels computed here from the
// sample's interface sheet and layouts.

namespace {

using namespace tavro_test::panels;
using tavro::app::Hud;
using namespace tavro_test::sample_pixels;
namespace sample = tavro::sim::sample;

// The first opaque pixel of a sprite, scanning rows from its middle one; none
// when the sprite is empty.
std::optional<std::pair<std::uint32_t, std::uint32_t>> opaque_pixel(const ta::IndexedImage& sprite) {
    for (std::uint32_t k = 0; k < sprite.height; ++k) {
        const std::uint32_t y = (sprite.height / 2 + k) % sprite.height;
        for (std::uint32_t x = 0; x < sprite.width; ++x) {
            if (sprite.opaque.at(y * sprite.width + x) != 0) return std::make_pair(x, y);
        }
    }
    return std::nullopt;
}

// The rules of Halvoria's own game: the large merchant ship keeps its four holds.
ts::Rules halvoria_rules() {
    ts::Rules rules;
    rules.large_ship_holds = false;
    return rules;
}

// The sample game, running under `rules` as the game screen starts it (the
// rules' building and figure values in the world's balance and applied to
// the tables), with one thing selected and the interface drawn over it by
// the player.
struct DrawnSample {
    tavro_test::render::SoftwareSurface surface{1024, 768};
    tavro::render::RgbaImage picture;
    std::optional<ts::World> world;
    ta::BuildingTable buildings;
    ta::FigureTable figures;
    std::unique_ptr<ts::Simulation> simulation;
    std::unique_ptr<Hud> hud;
    tavro::render::BannerTable banners;

    explicit DrawnSample(const ts::Rules& rules = ts::Rules{}) {
        const sample::Loaded loaded = sample::load(halvwrite::sample_game());
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        if (!loaded.ok()) return;
        world = loaded.value();
        const sample::Installation& install = sample::Installation::get();
        auto table = ta::FigureTable::load(install.directory);
        EXPECT_TRUE(table.ok());
        if (!table.ok()) return;
        const ta::FigureTable installed = std::move(table).value();
        ts::Balance values = world->balance;
        ts::add_building_values(values, ts::rule_building_values(rules));
        ts::add_figure_values(values, ts::rule_figure_values(rules));
        world->balance = std::move(values);
        buildings = install.buildings;
        ts::apply_building_values(buildings, install.buildings, world->balance);
        figures = installed;
        ts::apply_figure_values(figures, installed, world->balance);
        simulation =
            std::make_unique<ts::Simulation>(*world, buildings, figures, rules, ts::Simulation::Parts{});
        hud = Hud::create(surface.renderer, install.directory, sample_colours(), nullptr, false);
        if (!hud) return;
        hud->layout(1024, 768, 1.0);
        hud->player = 0;
        hud->simulation = simulation.get();
        hud->buildings = &buildings;
        hud->figures = &figures;
    }
    void draw(const tp::Selection& selection) {
        hud->set_selection(selection);
        const std::array<std::pair<double, double>, 4> view{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
        hud->draw(*world, buildings, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        picture = surface.picture();
    }
    Rgba at(std::int64_t x, std::int64_t y) const { return pixel_at(picture, x, y); }
    // The sprite's opaque pixel, drawn with the sprite's top left at the
    // panel position (x, y), shows its palette colour.
    void expect_sprite(std::uint32_t index, std::int32_t x, std::int32_t y, const std::string& what) const {
        const ta::IndexedImage sprite = tools_sprite(index);
        const auto pixel = opaque_pixel(sprite);
        ASSERT_TRUE(pixel.has_value()) << what << ": sprite " << index << " is empty";
        const auto [px, py] = *pixel;
        EXPECT_EQ(at(kSideX + x + static_cast<int>(px), y + static_cast<int>(py)),
                  palette_colour(sprite.pixels[py * sprite.width + px]))
            << what << ": sprite " << index << " at " << x << ", " << y;
    }
    void keep_on_failure(const std::string& name) const {
        tavro_test::sample_pixels::keep_on_failure(picture, name);
    }
};

// The world index of the island that holds Halvstad.
std::uint16_t town_island(const ts::World& world) {
    for (const ts::City& c : world.cities) {
        if (c.owner == 0) return c.island;
    }
    return 0;
}

// Halvstad's stopped distillery: its grain and spirits icons at the input
// and output gadgets' places, and its run switch drawn pressed.
TEST(SamplePanelPixels, TheStoppedDistilleryShowsItsWaresAndItsPressedRunSwitch) {
    DrawnSample drawn;
    ASSERT_NE(drawn.hud, nullptr);
    const std::uint16_t island = town_island(*drawn.world);
    const auto [x, y] = halvwrite::kSampleStoppedStillAt;
    const ts::Production* still = drawn.world->production(island, x, y);
    ASSERT_NE(still, nullptr);
    ASSERT_EQ(still->on, 0);
    drawn.draw(PanelTown::at(x, y));
    std::optional<tp::PanelContext> context;
    ASSERT_NE(dynamic_cast<tp::ProductionPanel*>(drawn.hud->selection_panel(context)), nullptr);

    const ta::GadgetLayout layout = *sample_layout("PROD.GAD");
    const std::int32_t wares = *layout.constant("GFXWARE");
    const ta::BuildingType& type =
        *sample::Installation::get().buildings.by_id(20000u + halvwrite::kSampleDistillery);
    const ta::Goods& goods = drawn.world->goods;
    for (const auto& [id, ware] : {std::pair{37025, type.ware}, std::pair{37021, type.raw}}) {
        const ta::Gadget& icon = *layout.find(id);
        drawn.expect_sprite(static_cast<std::uint32_t>(wares + static_cast<std::int32_t>(goods.icon(ware))),
                            icon.position[0], icon.position[1], "ware " + std::to_string(ware));
    }
    // Stopped: the run switch shows its picture one press step on, which
    // differs from the released one at the checked pixel.
    const ta::Gadget& run = *layout.find(37009);
    ASSERT_GT(run.press_step, 0);
    const auto pressed = static_cast<std::uint32_t>(run.graphic + run.press_step);
    drawn.expect_sprite(pressed, run.position[0], run.position[1], "run switch");
    const ta::IndexedImage down = tools_sprite(pressed);
    const ta::IndexedImage up = tools_sprite(static_cast<std::uint32_t>(run.graphic));
    const auto [px, py] = *opaque_pixel(down);
    EXPECT_NE(palette_colour(down.pixels[py * down.width + px]),
              py < up.height && px < up.width ? palette_colour(up.pixels[py * up.width + px]) : Rgba{})
        << "the pressed and released switches look alike there";
    drawn.keep_on_failure("stopped_distillery_panel");
}

// The panels of Halvstad's other works, refreshed as the interface does: the
// stopped distillery shows its second cost, its marked run switch and the
// stopped help; the smithy its two inputs (2 t of ore, no wood); the mine its
// mine layout's output.
TEST(SamplePanelPixels, TheTownsWorksShowTheirStates) {
    DrawnSample drawn;
    ASSERT_NE(drawn.simulation, nullptr);
    const ta::BuildingTable& buildings = sample::Installation::get().buildings;
    const ta::TextTable texts = sample_texts();
    tp::PanelContext c;
    c.simulation = drawn.simulation.get();
    c.buildings = &buildings;
    c.figures = &drawn.figures;
    c.texts = &texts;
    c.player = 0;
    c.now_ms = 100000;
    const std::uint16_t island = town_island(*drawn.world);
    const auto at = [island](std::pair<std::uint8_t, std::uint8_t> tile) {
        tp::Selection s = PanelTown::at(tile.first, tile.second);
        s.island = island;
        return s;
    };

    tp::ProductionPanel still(*sample_layout("PROD.GAD"), tp::kProd);
    still.refresh(at(halvwrite::kSampleStoppedStillAt), c);
    const ta::BuildingType& distillery = *buildings.by_id(20000u + halvwrite::kSampleDistillery);
    EXPECT_EQ(state_of(still.panel(), 37006).text, std::to_string(distillery.running_costs[1]));
    EXPECT_TRUE(state_of(still.panel(), 37009).selected);
    EXPECT_EQ(still.help(37009, at(halvwrite::kSampleStoppedStillAt), c), texts.section("LEISTE")[148]);
    EXPECT_FALSE(state_of(still.panel(), 37025).hidden);
    EXPECT_EQ(state_of(still.panel(), 37022).text, std::to_string(halvwrite::kSampleStillGrain / 32) + " t");

    tp::ProductionPanel smithy(*sample_layout("PROD.GAD"), tp::kProd);
    smithy.refresh(at(halvwrite::kSampleSmithyAt), c);
    EXPECT_TRUE(state_of(smithy.panel(), 37021).hidden);
    EXPECT_TRUE(state_of(smithy.panel(), 37025).hidden);
    EXPECT_FALSE(state_of(smithy.panel(), 37031).hidden);
    EXPECT_FALSE(state_of(smithy.panel(), 37039).hidden);
    EXPECT_EQ(state_of(smithy.panel(), 37036).text, std::to_string(halvwrite::kSampleSmithyOre / 32) + " t");
    EXPECT_EQ(state_of(smithy.panel(), 37032).text, "0 t");
    EXPECT_FALSE(state_of(smithy.panel(), 37009).selected);

    tp::ProductionPanel mine(*sample_layout("BERGWERK.GAD"), tp::kMine);
    mine.refresh(at(halvwrite::kSampleMineAt), c);
    EXPECT_EQ(state_of(mine.panel(), 46002).text, "Halvstad");
    EXPECT_FALSE(state_of(mine.panel(), 46021).hidden);
    EXPECT_EQ(state_of(mine.panel(), 46022).text, "0 t");
    const ts::Production& works =
        *drawn.world->production(island, halvwrite::kSampleMineAt.first, halvwrite::kSampleMineAt.second);
    EXPECT_EQ(
        tp::production_utilisation(works, *buildings.by_id(20000u + halvwrite::kSampleMine), drawn.figures),
        100u);
}

// Halvstad's works are named in their panels' titles under the names the
// build menu gives their buttons, beside the town's name.
TEST(SamplePanelPixels, TheTownsWorksAreNamedAsTheBuildMenuListsThem) {
    DrawnSample drawn;
    ASSERT_NE(drawn.simulation, nullptr);
    const ta::TextTable texts = sample_texts();
    tp::PanelContext c;
    c.simulation = drawn.simulation.get();
    c.buildings = &drawn.buildings;
    c.figures = &drawn.figures;
    c.texts = &texts;
    c.player = 0;
    const std::uint16_t island = town_island(*drawn.world);
    const struct {
        std::pair<std::uint8_t, std::uint8_t> at;
        const char* layout;
        const tp::ProductionIds& ids;
        const char* name;
    } works[] = {
        {{8, 2}, "PROD.GAD", tp::kProd, "Weaver"},
        {halvwrite::kSampleStoppedStillAt, "PROD.GAD", tp::kProd, "Distillery"},
        {halvwrite::kSampleSmithyAt, "PROD.GAD", tp::kProd, "Smithy"},
        {halvwrite::kSampleMineAt, "BERGWERK.GAD", tp::kMine, "Mine"},
    };
    for (const auto& w : works) {
        SCOPED_TRACE(w.name);
        tp::Selection s = PanelTown::at(w.at.first, w.at.second);
        s.island = island;
        tp::ProductionPanel panel(*sample_layout(w.layout), w.ids);
        panel.refresh(s, c);
        EXPECT_EQ(state_of(panel.panel(), w.ids[tp::ProductionIds::kCityName]).text, "Halvstad");
        EXPECT_EQ(state_of(panel.panel(), w.ids[tp::ProductionIds::kBuildingName]).text, w.name);
    }
}

// Kormoran's ship page, as many hold boxes as its figure has holds under the
// game's rules (Halvoria's four, eight with the large holds rule): each
// hold's icon at 38051 + i (cloth, cannons, the swordsman, an empty hold's
// picture), each loaded hold's bar as long as its load of a hold's
// capacity, no box past the holds, and the condition bar as long as the
// damage leaves it.
TEST(SamplePanelPixels, TheDamagedShipsPageShowsItsHoldsAndBars) {
    const struct {
        const char* name;
        ts::Rules rules;
        std::int32_t holds;
    } cases[] = {{"halvoria", halvoria_rules(), 4}, {"large_holds", ts::Rules{}, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnSample drawn(c.rules);
        ASSERT_NE(drawn.hud, nullptr);
        const ts::Ship* ship = nullptr;
        for (const ts::Ship& s : drawn.world->ships) {
            if (s.name == "Kormoran") ship = &s;
        }
        ASSERT_NE(ship, nullptr);
        drawn.draw(ShipTown::selected(ship->id));
        std::optional<tp::PanelContext> context;
        const auto* panel = dynamic_cast<tp::ShipPanel*>(drawn.hud->selection_panel(context));
        ASSERT_NE(panel, nullptr);

        const ta::GadgetLayout layout = *sample_layout("SHIP.GAD");
        const std::int32_t wares = *layout.constant("GFXWARE");
        // An empty hold shows the fifth picture after the empty ware's.
        const std::int32_t empty = *layout.constant("GFXWARELEER") + 5;
        const ta::Goods& goods = drawn.world->goods;
        const ta::FigureType& type = drawn.figures.types.at(ship->figure);
        ASSERT_EQ(type.holds, c.holds);
        ASSERT_GE(ship->cargo.size(), static_cast<std::size_t>(c.holds));
        std::size_t loaded = 0;
        for (std::int32_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const ta::Gadget& icon = *layout.find(38051 + i);
            const ta::Gadget& box = *layout.find(38091 + i);
            const Rgba frame = palette_colour(static_cast<std::uint8_t>(box.colour[0]));
            if (i >= c.holds) {
                EXPECT_FALSE(shown(panel->ship_page, 38091 + i));
                EXPECT_NE(drawn.at(kSideX + box.position[0], box.position[1]), frame)
                    << "a box past the holds";
                continue;
            }
            EXPECT_TRUE(shown(panel->ship_page, 38091 + i));
            EXPECT_EQ(drawn.at(kSideX + box.position[0], box.position[1]), frame);
            const ts::CargoSlot& hold = ship->cargo.at(static_cast<std::size_t>(i));
            const bool full = hold.ware != 0 && hold.amount != 0;
            const std::int32_t sprite =
                full ? wares + static_cast<std::int32_t>(goods.icon(hold.ware)) : empty;
            EXPECT_EQ(graphic_of(panel->ship_page, 38051 + i), sprite);
            drawn.expect_sprite(static_cast<std::uint32_t>(sprite), icon.position[0], icon.position[1],
                                "hold");
            if (!full) continue;
            ++loaded;
            // The bar fills from the bottom of its box: amount of the 50 t a hold takes.
            const ta::Gadget& bar = *layout.find(38071 + i);
            const std::int64_t limit = ts::kShipSlotSize;
            const std::int64_t length =
                (std::min<std::int64_t>(hold.amount, limit) * bar.slider_size[1] + limit / 2) / limit;
            const Rgba colour = palette_colour(static_cast<std::uint8_t>(bar.colour[0]));
            const int bx = kSideX + bar.position[0] + bar.size[0] / 2;
            const int bottom = bar.position[1] + bar.size[1] - 1;
            if (length > 0) {
                EXPECT_EQ(drawn.at(bx, bottom), colour);
                EXPECT_EQ(drawn.at(bx, bottom - static_cast<int>(length) + 1), colour);
            }
            EXPECT_NE(drawn.at(bx, bottom - static_cast<int>(length)), colour) << "length " << length;
        }
        EXPECT_EQ(loaded, 3u);
        // The condition: 55 % across the bar's width.
        const ta::Gadget& condition = *layout.find(38009);
        const std::int64_t scale = 1000;
        const std::int64_t value = std::int64_t{ship->hit_points} * scale / type.health;
        EXPECT_EQ(value, 550);
        const std::int64_t width = (value * condition.slider_size[0] + scale / 2) / scale;
        ASSERT_GT(width, 1);
        ASSERT_LT(width, condition.size[0]);
        const Rgba colour = palette_colour(static_cast<std::uint8_t>(condition.colour[0]));
        const int cy = condition.position[1] + condition.size[1] / 2;
        EXPECT_EQ(drawn.at(kSideX + condition.position[0], cy), colour);
        EXPECT_EQ(drawn.at(kSideX + condition.position[0] + static_cast<int>(width) - 1, cy), colour);
        EXPECT_NE(drawn.at(kSideX + condition.position[0] + static_cast<int>(width), cy), colour);
        drawn.keep_on_failure(std::string("damaged_ship_page_") + c.name);
    }
}

// The sample's own pictures of what a hold carries besides goods: cannons,
// a land unit and nothing, each drawn in colours of its own.
TEST(SamplePanelPixels, TheSampleSheetDrawsTheHoldsPictures) {
    namespace si = halvwrite::sample_interface;
    const ta::GadgetLayout layout = *sample_layout("SHIP.GAD");
    const auto wares = static_cast<std::uint32_t>(*layout.constant("GFXWARE"));
    const auto empty = static_cast<std::uint32_t>(*layout.constant("GFXWARELEER") + 5);
    const ta::Goods goods;
    EXPECT_EQ(wares + goods.icon(kCannonWare), si::kCannonIcon);
    EXPECT_EQ(wares + goods.icon(kSoldiers), si::kSwordsmanIcon);
    EXPECT_EQ(empty, si::kEmptyHoldIcon);
    for (const std::uint32_t sprite : {si::kCannonIcon, si::kSwordsmanIcon, si::kEmptyHoldIcon}) {
        SCOPED_TRACE(sprite);
        EXPECT_TRUE(opaque_pixel(tools_sprite(sprite)).has_value());
    }
}

}  // namespace
