/*
 * Checks the strip above the map view, which shows the mission's text or a page of the tutorial,
 * and the tutorial's bubbles. Strip sets up a Hud on a software renderer together with a world and
 * a simulation. Each test changes that state, draws, and then reads gadget states from the panel
 * or pixels from the picture taken after the draw. A change therefore shows only after the next
 * draw_mission or draw_bubbles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "app/startup/setup_texts.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/app/hud/build_page_fixture.h"
#include "tests/app/hud/hud_fixture.h"
#include "tests/app/sample_folders.h"
#include "tests/render/sdl/software_surface.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_interface.h"
#include "tools/halvwrite/sample_tutorial.h"

namespace hud_mission_test {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace st = halvwrite::sample_tutorial;
using tavro::app::Hud;
using tavro_test::hud::state_of;
using Rgba = std::array<std::uint8_t, 4>;

ta::Palette palette() {
    ta::Palette p;
    p.colours = halvwrite::sample_palette();
    return p;
}

// Alpha is set to 255, as the pixels read back from the surface are opaque.
Rgba colour(std::uint8_t index) {
    const ta::Rgba c = palette().colours[index];
    return {c.r, c.g, c.b, 255};
}

constexpr std::uint8_t kBubbleColour = 15;

// The interface over the sample installation on a software renderer, with
// a simulation of an empty world of two players.
struct Strip {
    // The surface and the texts stand before the Hud that is given pointers to them. Members are
    // destroyed in reverse order, so the Hud goes first.
    tavro_test::render::SoftwareSurface surface;
    ta::TextTable texts = tavro_test::build_page::page_texts();
    std::unique_ptr<Hud> hud;
    ts::World world{64, 64};
    ta::BuildingTable buildings;
    ta::FigureTable figures;
    std::unique_ptr<ts::Simulation> simulation;
    tavro::render::RgbaImage picture;

    explicit Strip(std::int32_t width = 1024, std::int32_t height = 768) : surface(width, height) {
        hud = Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory, palette(), &texts,
                          false);
        // The constructor cannot report a failure, so it leaves hud null, and each test asserts it
        // before anything else.
        if (!hud) return;
        hud->layout(width, height, 1.0);
        world.players.resize(2);
        // The world gets its players before the simulation is made from it.
        simulation = std::make_unique<ts::Simulation>(world, buildings, figures, ts::Rules{});
        hud->simulation = simulation.get();
        hud->player = 0;
        // Without this option draw_mission draws nothing.
        hud->options_model.mission_window = true;
    }
    void draw_mission() {
        hud->draw_mission(world);
        picture = surface.picture();
    }
    void draw_bubbles(std::vector<std::uint8_t> bubbles) {
        hud->bubbles = std::move(bubbles);
        hud->draw_bubbles();
        picture = surface.picture();
    }
    // A point outside the picture gives four zeros, which cannot be mistaken for opaque black with
    // its alpha of 255.
    Rgba at(std::int64_t x, std::int64_t y) const {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return {};
        const std::uint8_t* p = picture.pixels.data() + 4 * (static_cast<std::size_t>(y) * picture.width + x);
        return {p[0], p[1], p[2], p[3]};
    }
    // The question mark tells a gadget that is lacking from one with an empty text.
    std::string text(std::int32_t id) const {
        const auto* s = state_of(*hud->tutor_panel, id);
        return s != nullptr ? s->text : "?";
    }
    bool visible(std::int32_t id) const {
        const auto* s = state_of(*hud->tutor_panel, id);
        return s != nullptr && !s->hidden;
    }
    // The id must be in the layout, as the result of find is used unchecked.
    const ta::Gadget& gadget(std::int32_t id) const { return *hud->tutor_panel->layout().find(id); }
    // Called at the end of a test or round, it leaves the picture in the tests' temporary folder
    // if a check has failed. A file that cannot be written is ignored, so it adds no failure of
    // its own.
    void keep_on_failure(const std::string& name) const {
        if (!testing::Test::HasFailure()) return;
        const auto png =
            halvkit::core::encode_png_rgba(static_cast<std::uint32_t>(picture.width),
                                           static_cast<std::uint32_t>(picture.height), picture.pixels);
        (void)halvkit::core::write_file(std::filesystem::path(testing::TempDir()) / (name + ".png"), png);
    }
};

TEST(MissionStrip, TheRightHandColumnFollowsAWiderStrip) {
    for (const std::int32_t wider : {0, 300}) {
        SCOPED_TRACE(wider);
        Strip strip(1024 + wider, 768);
        ASSERT_TRUE(strip.hud && strip.hud->tutor_panel);
        // The side panel keeps its 256 pixels, so all the extra width goes to the strip.
        EXPECT_EQ(strip.hud->regions.upper_bar.w, 768 + wider);
        strip.draw_mission();
        for (std::int32_t i = 0; i < 6; ++i) {
            // Both groups of the column move right by the extra width and keep their height, while
            // the text gadget below grows by the same amount and keeps its left edge.
            EXPECT_EQ(strip.gadget(110021 + i).position[0], st::kBackX + wider);
            EXPECT_EQ(strip.gadget(110031 + i).position[0], st::kOnX + wider);
            EXPECT_EQ(strip.gadget(110031 + i).position[1], 8 + st::kLineStep * i);
        }
        EXPECT_EQ(strip.gadget(110001).position[0], st::kButtonX) << "left of the column: stays";
        EXPECT_EQ(strip.gadget(110002).size[0], st::kTextWidth + wider);
        EXPECT_EQ(strip.gadget(110002).position[0], st::kTextX);
        // The background widened over the strip.
        const tavro::ui::Rect& r = strip.hud->regions.upper_bar;
        // The same colour close to both ends, and not black, shows that the background reaches
        // across the whole strip.
        const Rgba background = strip.at(r.x + r.w - 2, r.y + 2);
        EXPECT_EQ(strip.at(r.x + 1, r.y + 2), background);
        EXPECT_NE(background, (Rgba{0, 0, 0, 255}));
        strip.keep_on_failure("mission_strip_" + std::to_string(wider));
    }
}

TEST(MissionStrip, NoMissionAndNoConditionsShowADash) {
    Strip strip;
    ASSERT_TRUE(strip.hud && strip.hud->tutor_panel);
    strip.draw_mission();
    EXPECT_EQ(strip.text(110002), "-");
    EXPECT_TRUE(strip.visible(110002));
    // These six lines belong to the tutorial and must stay hidden while the mission's text is
    // shown.
    for (std::int32_t i = 0; i < 6; ++i) EXPECT_FALSE(strip.visible(110011 + i));
    for (std::int32_t i = 0; i < 6; ++i) {
        EXPECT_FALSE(strip.visible(110021 + i)) << "nothing to scroll";
        EXPECT_FALSE(strip.visible(110031 + i));
    }
}

TEST(MissionStrip, TheMissionTextAndTheVictoryConditions) {
    Strip strip;
    ASSERT_TRUE(strip.hud && strip.hud->tutor_panel);
    strip.world.missions.resize(2);
    strip.world.missions[0].text = "First";
    strip.world.missions[1].text = "Build a town";
    strip.world.players[0].mission = 1;
    // The rules are changed in the simulation, which is where the Hud reads the victory conditions
    // from.
    strip.simulation->rules.victory.minutes = 90;
    strip.draw_mission();
    const std::string victory = tavro::app::victory_text(strip.simulation->rules.victory);
    ASSERT_FALSE(victory.empty());
    EXPECT_EQ(strip.text(110002), "Build a town\n" + victory);
    // A mission number beyond the list takes the first mission.
    strip.world.players[0].mission = 7;
    // With no conditions left the text must end without the line break that joined the two parts
    // before.
    strip.simulation->rules.victory = {};
    strip.draw_mission();
    EXPECT_EQ(strip.text(110002), "First");
}

TEST(MissionStrip, ALongTextScrollsAndAShorterOneKeepsItsLastPage) {
    Strip strip;
    ASSERT_TRUE(strip.hud && strip.hud->tutor_panel);
    std::string text;
    for (int line = 0; line < 12; ++line) text += "Line " + std::to_string(line) + "\n";
    strip.world.missions.resize(1);
    strip.world.missions[0].text = text;
    // A page far beyond the end, which drawing has to bring back to the last one and store in
    // mission_page.
    strip.hud->mission_page = 99;
    strip.draw_mission();
    const std::int32_t last = strip.hud->mission_page;
    // Only a lower bound, because the text ends in a line break, which may count as one more line.
    EXPECT_GE(last, 12 - st::kTextRows);
    EXPECT_LT(last, 99);
    EXPECT_EQ(state_of(*strip.hud->tutor_panel, 110002)->scroll, last);
    for (std::int32_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(strip.visible(110021 + i)) << i;
        EXPECT_EQ(strip.visible(110031 + i), i > 0) << i;
    }
    // Narrowed to end 4 units left of the column.
    EXPECT_EQ(strip.gadget(110002).size[0], st::kBackX - st::kTextX - 4);
    // Five lines with no line break at the end, so the last page is known exactly. The page asked
    // for is again too far down.
    strip.world.missions[0].text = "Line 0\nLine 1\nLine 2\nLine 3\nLine 4";
    strip.hud->mission_page = 5;
    strip.draw_mission();
    EXPECT_EQ(strip.hud->mission_page, 5 - st::kTextRows);
}

TEST(MissionStrip, TheTutorialsPage) {
    Strip strip;
    ASSERT_TRUE(strip.hud && strip.hud->tutor_panel);
    ASSERT_EQ(strip.hud->tutor_texts.size(), 258u);
    // 258 texts at six a page fill pages 0 to 42. Page 43 would start at entry 6 * 43 = 258, just
    // past the end, and must show empty lines, as must page 1000.
    const struct {
        std::uint8_t chapter;
        std::int32_t page;
        bool arrows;
        bool listed;
    } cases[] = {{0, 0, true, true},
                 {0, 1, false, true},
                 {2, 20, false, true},
                 {4, 43, false, false},
                 {4, 1000, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        strip.hud->set_tutorial(c.chapter);
        ASSERT_TRUE(strip.hud->tutorial.has_value());
        // The page is set after set_tutorial, which creates the tutorial, and replaces the page it
        // started with.
        strip.hud->tutorial->page = c.page;
        strip.draw_mission();
        EXPECT_FALSE(strip.visible(110002));
        for (std::int32_t i = 0; i < 6; ++i) {
            EXPECT_TRUE(strip.visible(110011 + i));
            const auto entry = static_cast<std::size_t>(6 * c.page + i);
            // The list is read only for pages that exist, so the index stays below 258.
            EXPECT_EQ(strip.text(110011 + i), c.listed ? strip.hud->tutor_texts[entry] : "");
            EXPECT_FALSE(strip.visible(110021 + i));
            EXPECT_EQ(strip.visible(110031 + i), c.arrows);
        }
    }
}

TEST(MissionStrip, SwitchedOffTheStripDrawsNothingButTheBubblesStill) {
    Strip strip;
    ASSERT_TRUE(strip.hud && strip.hud->tutor_panel && strip.hud->bubble_panel);
    strip.hud->options_model.mission_window = false;
    strip.hud->set_tutorial(1);
    strip.draw_mission();
    const tavro::ui::Rect& r = strip.hud->regions.upper_bar;
    // Opaque black is the bare surface, where the strip's background would otherwise be.
    EXPECT_EQ(strip.at(r.x + 1, r.y + 2), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(strip.text(110011), "") << "the page was not shown";
    // Bubbles do not depend on the option, so bubble 38 must appear although the strip is off.
    strip.draw_bubbles({38});
    const st::BubblePlace place = st::bubble_place(38);
    EXPECT_EQ(strip.at(r.x + place.x + 1, r.y - 594 + place.y + 1), colour(kBubbleColour));
    strip.keep_on_failure("mission_strip_off");
}

// Where each group of bubbles is anchored, at scale 1 in a window 300 wider.
TEST(TutorialBubbles, EachBubbleAtItsAnchor) {
    Strip strip(1324, 768);
    ASSERT_TRUE(strip.hud && strip.hud->bubble_panel);
    const tavro::ui::ScreenRegions& g = strip.hud->regions;
    const struct {
        std::uint8_t bubble;
        std::int64_t x;
        std::int64_t y;
    } cases[] = {
        {17, g.map_view.x, g.map_view.y},
        {61, g.map_view.x, g.map_view.y},
        {39, g.upper_bar.x + 300, g.upper_bar.y - 594},
        {63, g.upper_bar.x + 300, g.upper_bar.y - 594},
        {38, g.upper_bar.x, g.upper_bar.y - 594},
        {3, g.side_panel.x - 768, g.side_panel.y},
        {62, g.side_panel.x - 768, g.side_panel.y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.bubble});
        // All rounds share one surface, and a bubble left from the round before could hide a wrong
        // place.
        SDL_SetRenderDrawColor(strip.surface.renderer, 0, 0, 0, 255);
        SDL_RenderClear(strip.surface.renderer);
        strip.draw_bubbles({c.bubble});
        const st::BubblePlace place = st::bubble_place(c.bubble);
        // The corner is coloured and its left neighbour is not, which fixes x to the pixel. The
        // opposite corner confirms the size.
        EXPECT_EQ(strip.at(c.x + place.x, c.y + place.y), colour(kBubbleColour));
        EXPECT_EQ(strip.at(c.x + place.x - 1, c.y + place.y), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(strip.at(c.x + place.x + st::kBubbleWidth - 1, c.y + place.y + st::kBubbleHeight - 1),
                  colour(kBubbleColour));
        // A bubble's four gadgets start at 111001 + 10 * bubble, so bubble 17 has 111171 to
        // 111174. They must be hidden again after the draw, or they would appear along with the
        // next bubble.
        for (std::int32_t part = 0; part < 4; ++part) {
            const auto* s = state_of(*strip.hud->bubble_panel, 111001 + 10 * c.bubble + part);
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(s->hidden) << "invisible again";
        }
        strip.keep_on_failure("bubble_" + std::to_string(c.bubble));
    }
}

TEST(TutorialBubbles, TwoBubblesBothDrawnAndOneWithoutGadgetsNothing) {
    Strip strip;
    ASSERT_TRUE(strip.hud && strip.hud->bubble_panel);
    const tavro::ui::ScreenRegions& g = strip.hud->regions;
    strip.draw_bubbles({200, 100});
    // On the untouched black surface each byte is 0, or 255 for alpha.
    EXPECT_TRUE(std::all_of(strip.picture.pixels.begin(), strip.picture.pixels.end(), [](std::uint8_t b) {
        return b == 0 || b == 255;
    })) << "nothing drawn";
    // The two hang on different regions, so each needs its own origin within a single draw.
    strip.draw_bubbles({17, 3});
    const st::BubblePlace a = st::bubble_place(17);
    const st::BubblePlace b = st::bubble_place(3);
    EXPECT_EQ(strip.at(g.map_view.x + a.x + 2, g.map_view.y + a.y + 2), colour(kBubbleColour));
    EXPECT_EQ(strip.at(g.side_panel.x - 768 + b.x + 2, g.side_panel.y + b.y + 2), colour(kBubbleColour));
    // Drawing leaves the list as it was, so the bubbles are there for the next frame too.
    EXPECT_EQ(strip.hud->bubbles, (std::vector<std::uint8_t>{17, 3}));
}

}  // namespace hud_mission_test
