/*
 * Checks the options page by the colours of single pixels. The fixture builds a Hud from the
 * sample folder on a 1024 x 768 software renderer, lays it out and switches it to the options
 * page. A test then changes the panel or moves the mouse, calls draw(), which also copies the
 * surface into picture, and reads that copy through at(). Gadget positions count from the side
 * region, so 768 is added to reach the screen.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_interface.h"

namespace {

namespace ta = tavro::assets;
namespace si = halvwrite::sample_interface;
using tavro::app::Hud;
using tavro::app::OptionsPanel;
using namespace tavro_test::sample_pixels;

// The sample's interface with its texts on the options page, drawn on a
// software renderer after each step a test takes.
struct OptionsScreen : testing::Test {
    // Declared before hud, as texts is, because hud is created with this renderer and the address
    // of texts. Members are destroyed in reverse order, so hud goes first.
    tavro_test::render::SoftwareSurface surface{1024, 768};
    tavro::render::RgbaImage picture;
    ta::TextTable texts;
    std::unique_ptr<Hud> hud;
    tavro::sim::World world{64, 64};
    ta::BuildingTable buildings;
    tavro::render::BannerTable banners;

    void SetUp() override {
        const auto& directory = tavro_test::viewer::Sample::get().directory;
        auto loaded = ta::TextTable::load(directory);
        ASSERT_TRUE(loaded.ok());
        texts = std::move(loaded).value();
        hud = Hud::create(surface.renderer, directory, sample_colours(), &texts, false);
        ASSERT_TRUE(hud);
        ASSERT_TRUE(hud->options_panel);
        hud->layout(1024, 768, 1.0);
        hud->set_mode(Hud::kOptionsPage);
    }
    void draw() {
        hud->draw(world, buildings, banners, {}, 1000, tavro::sim::PlayerFigures{}, 0);
        picture = surface.picture();
    }
    // Pixels lie in rows of four bytes each, so (768, 2) starts at byte 4 * (2 * 1024 + 768) =
    // 11264. The point must lie inside the picture, and a change made after the last draw() does
    // not show here.
    Rgba at(int x, int y) const {
        const std::uint8_t* p = picture.pixels.data() + 4 * (static_cast<std::size_t>(y) * picture.width + x);
        return {p[0], p[1], p[2], p[3]};
    }
    // The centre of a gadget of the page shown, on the screen.
    std::array<int, 2> centre(std::int32_t id) const {
        const ta::Gadget* g = hud->options_panel->panel().layout().find(id);
        EXPECT_NE(g, nullptr) << id;
        // EXPECT_NE has recorded the failure but does not stop the function, and ASSERT_NE cannot
        // be used where a value is returned, so null is caught here.
        if (g == nullptr) return {0, 0};
        return {768 + g->position[0] + g->size[0] / 2, g->position[1] + g->size[1] / 2};
    }
    std::string status() const {
        // The bar's states run parallel to its gadgets: the index of the matching gadget picks the
        // text. Without a match the result is an empty string.
        for (std::size_t i = 0; i < hud->bar_panel->layout().gadgets.size(); ++i) {
            if (hud->bar_panel->layout().gadgets[i].id == 100001) return hud->bar_panel->states[i].text;
        }
        return {};
    }
};

TEST_F(OptionsScreen, TheStartPageIsDrawnOverTheSideAndItsHelpIsTheStatus) {
    const auto [x, y] = centre(47012);
    // The button is not down, so this only puts the pointer over the gadget. It comes before
    // draw() so that the picture and the status both follow from it.
    hud->mouse(x, y, false, tavro::ui::MouseButton::left);
    draw();
    EXPECT_EQ(at(x, y), sprite_colour(si::kBarIcons.first + 4)) << "the music page's button";
    const auto [wx, wy] = centre(47011);
    EXPECT_EQ(at(wx, wy), sprite_colour(si::kBarIcons.first)) << "the save slots' button";
    ASSERT_GT(hud->bar_texts.size(), 178u);
    EXPECT_EQ(status(), hud->bar_texts[178]);
}

TEST_F(OptionsScreen, TheSavePageMarksTheChosenSlot) {
    hud->options_model.slot_names = {"lastgame", "Bay", ""};
    hud->options_model.slot_players = {1, 3, 0};
    hud->options_panel->page = OptionsPanel::save_slots;
    // Slot 1 is "Bay" with three players. Its row is gadget 48062, and the row of slot 2, left
    // unchosen, is 48063.
    hud->options_panel->selected_slot = 1;
    draw();
    const ta::Gadget* row = hud->options_panel->slots.layout().find(48062);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(at(768 + row->position[0] + 2, row->position[1] + 2), palette_colour(row->colour[1]))
        << "the chosen slot's box, selected";
    const ta::Gadget* other = hud->options_panel->slots.layout().find(48063);
    ASSERT_NE(other, nullptr);
    // Read at the same two pixels in from the corner as the chosen row, then compared with both of
    // the row's colours, since neither box may show.
    const Rgba unmarked = at(768 + other->position[0] + 2, other->position[1] + 2);
    EXPECT_NE(unmarked, palette_colour(other->colour[0])) << "another slot's box is not drawn";
    EXPECT_NE(unmarked, palette_colour(other->colour[1]));
    const ta::Gadget* players = hud->options_panel->slots.layout().find(48042);
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(at(768 + players->position[0], players->position[1]), sprite_colour(si::kVariants.first + 2))
        << "three players' picture, its corner";
    // The picture is written only after a failed check, and a failed write does not change the
    // test's result.
    if (testing::Test::HasFailure()) {
        const auto png =
            halvkit::core::encode_png_rgba(static_cast<std::uint32_t>(picture.width),
                                           static_cast<std::uint32_t>(picture.height), picture.pixels);
        (void)halvkit::core::write_file(std::filesystem::path(testing::TempDir()) / "options-slots.png", png);
    }
}

}  // namespace
