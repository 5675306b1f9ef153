#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/hud/hud.h"
#include "render/banner.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/app/windows/end_screen_fixture.h"
#include "tests/render/sdl/software_surface.h"
#include "tools/halvwrite/sample_interface.h"

namespace hud_end_screen_cases {

namespace ta = tavro::assets;
namespace es = tavro_test::end_screen;
namespace si = halvwrite::sample_interface;
using tavro::app::EndScreen;
using tavro::app::Hud;
using tavro::ui::MouseButton;
using Choice = EndScreen::Choice;
using namespace tavro_test::sample_pixels;

// A press and a release at one point.
void click(Hud& hud, std::int32_t x, std::int32_t y, MouseButton button = MouseButton::left) {
    hud.mouse(x, y, true, button);
    hud.mouse(x, y, false, button);
}

// The menu frame at 1280 x 768 stands 128 pixels in from the left.
TEST(HudEndScreen, TheMouseAndEscapeAnswerInTheMenuFrame) {
    const ta::GadgetLayout transfer = es::transfer_layout();
    const struct {
        const char* what;
        tavro::sim::GameOutcome outcome;
        bool preview;
        std::optional<Choice> back;
    } cases[] = {
        {"won", tavro::sim::kGameWon, false, Choice::keep_playing},
        {"lost", tavro::sim::kGameLost, false, std::nullopt},
        {"a preview", tavro::sim::kGameOpen, true, Choice::keep_playing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hud hud;
        tavro_test::main_menu::give_main_menu(hud).page = tavro::app::MainMenu::Page::games;
        hud.end_screen = EndScreen(es::end_layout(), &transfer);
        hud.layout(1280, 768, 0.0);
        hud.open_end_screen(es::summary_of({{0, 10}, {1, 20}}, c.outcome), c.preview);
        EXPECT_TRUE(hud.menu_open);
        EXPECT_TRUE(hud.end_screen_open);
        // 36001 lies at (100, 640) in the frame, 36003 at (700, 640); the
        // right button and a click beside the frame's buttons answer nothing.
        click(hud, 128 + 160, 660, MouseButton::right);
        EXPECT_EQ(hud.end_choice, std::nullopt);
        click(hud, 160, 660);
        EXPECT_EQ(hud.end_choice, std::nullopt);
        click(hud, 128 + 160, 660);
        EXPECT_EQ(hud.end_choice, c.preview ? std::nullopt : std::optional(Choice::main_menu));
        click(hud, 128 + 760, 660);
        EXPECT_EQ(hud.end_choice,
                  c.preview ? std::optional(Choice::keep_playing) : std::optional(Choice::main_menu));
        hud.end_choice.reset();
        EXPECT_TRUE(hud.back()) << "Escape stays with the end screen";
        EXPECT_EQ(hud.end_choice, c.back);
        EXPECT_EQ(hud.main_menu->page, tavro::app::MainMenu::Page::games) << "the menu takes no step back";
        EXPECT_TRUE(hud.end_screen_open) << "only the game screen closes it";
    }
}

TEST(HudEndScreen, TheLayoutScalesTheFrame) {
    Hud hud;
    hud.end_screen = EndScreen(es::end_layout(), nullptr);
    hud.layout(2048, 1600, 0.5);
    EXPECT_EQ(hud.end_screen.scale, 2.0) << "the menu's scale, not the interface's";
    ASSERT_TRUE(hud.end_screen.panel);
    EXPECT_EQ(hud.end_screen.panel->scale, 2.0);
    hud.open_end_screen(es::summary_of({{0, 10}, {1, 20}, {2, 30}}), false);
    // The frame at (0, 32); 36002 at (400, 640) units.
    click(hud, 2 * 460, 32 + 2 * 660);
    EXPECT_EQ(hud.end_choice, Choice::mission);
    // A cell picks the page: cell 2 (banner 2) is the third row.
    click(hud, 2 * (es::kCellX + 2 * es::kCellStep + 4), 32 + 2 * (es::kCellY + 4));
    EXPECT_EQ(hud.end_screen.selected, 2u);
}

// The sample's end screen at 1280 x 768 over the display window: only the
// end screen is drawn, with the local player's banner, its cells and buttons.
TEST(HudEndScreen, TheSampleEndScreenIsDrawnInsteadOfTheMenu) {
    tavro_test::render::SoftwareSurface surface{1280, 768};
    std::unique_ptr<Hud> hud = Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory,
                                           sample_colours(), nullptr, false);
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(hud->end_screen.panel) << "the sample has ENDE.GAD";
    EXPECT_TRUE(hud->end_screen.has_arrows) << "and TRANSFER.GAD";
    const tavro::render::BannerTable banners = tavro::render::BannerTable::original(nullptr, {});
    hud->banners = &banners;
    hud->layout(1280, 768, 1.0);
    tavro_test::main_menu::give_main_menu(*hud);
    hud->display_open = true;
    // The local player is blue, the other one red.
    hud->open_end_screen(es::summary_of({{1, 20}, {0, 10}}), false);
    hud->draw_menu();
    const tavro::render::RgbaImage picture = surface.picture();

    const auto start_pixel = [](std::uint32_t sprite, std::uint32_t x, std::uint32_t y) {
        const auto records = halvwrite::sample_interface_sheet(1, 2);
        std::vector<halvwrite::SpriteRecord> one = {records.at(sprite)};
        auto file = ta::ChunkFile::from_bytes(halvwrite::sprite_sheet_file(one));
        const ta::IndexedImage image =
            ta::SpriteSheet::from_chunk_file(std::move(file).value()).value().decode(0, 0).value();
        return palette_colour(image.pixels.at(std::size_t{y} * image.width + x));
    };
    // The banner (64, 64): blue's pattern; the cells from (640, 120): red's,
    // then blue's selected, which shows its pressed ring.
    EXPECT_EQ(pixel_at(picture, 128 + 64 + 4, 64 + 4), start_pixel(si::kEndBanners.first + 1, 4, 4));
    EXPECT_EQ(pixel_at(picture, 128 + 640 + 4, 120 + 4), start_pixel(si::kEndCells.first, 4, 4));
    EXPECT_EQ(pixel_at(picture, 128 + 720 + 1, 120 + 1),
              start_pixel(si::kEndCells.first + 1 + si::kEndCellPress, 1, 1));
    EXPECT_EQ(pixel_at(picture, 128 + 720 + 32, 140), palette_colour(0)) << "the ring's hole";
    EXPECT_FALSE(pixel_at(picture, 128 + 800 + 4, 124) == start_pixel(si::kEndCells.first + 2, 4, 4))
        << "nobody is yellow";
    // The buttons at (112 + 300 k, 660): leave and go to the mission, not
    // keep playing.
    EXPECT_EQ(pixel_at(picture, 128 + 112 + 100, 700), start_pixel(si::kEndButtons.first, 100, 40));
    EXPECT_EQ(pixel_at(picture, 128 + 412 + 100, 700), start_pixel(si::kEndButtons.first + 1, 100, 40));
    EXPECT_EQ(pixel_at(picture, 128 + 712 + 100, 700), palette_colour(0));
    // Where the display window's face would be, between the name and the numbers.
    EXPECT_EQ(pixel_at(picture, 128 + 300, 180), palette_colour(0));
    keep_on_failure(picture, "hud_end_screen");
}

}  // namespace hud_end_screen_cases
