/*
 * Drives a complete game screen over the sample installation and checks two things: how questions
 * are asked and answered, and what ends up in a rendered frame. The question tests raise a
 * question through queued events or a waiting load, find a button's window position from the
 * laid-out form, and send a mouse click through the screen's input. The rendering tests let the
 * screen write a frame as a PNG, read it back and compare sampled pixels with palette colours. All
 * of them build the screen with the same helper, whose window size keeps the interface at scale 1,
 * so the pixel positions used here hold only for that size.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screen/map_viewer.h"
#include "assets/chunk_file.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/sample_pixels.h"
#include "tests/app/viewer_fixture.h"
#include "tools/halvwrite/sample_interface.h"
#include "tools/halvwrite/sprite_writer.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ta = tavro::assets;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro::app::ViewerOptions;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_options;
using ScreenRgba = std::array<std::uint8_t, 4>;

// A left press and its release at a window point, as SDL hands them to the
// game screen's map input.
void click_window(MapViewer& viewer, std::pair<std::int32_t, std::int32_t> at) {
    // The press comes first and the release second, each as its own event, because a click is
    // complete only with both. The event starts zeroed, so the fields not set below are 0.
    for (const bool down : {true, false}) {
        SDL_Event event{};
        event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.down = down;
        event.button.clicks = 1;
        event.button.x = static_cast<float>(at.first);
        event.button.y = static_cast<float>(at.second);
        viewer.input->handle_event(event);
    }
}

// The middle of a button of the open question box, in screen pixels.
std::pair<std::int32_t, std::int32_t> question_button(Hud& hud, std::int32_t id) {
    // Widget rectangles are in the form's unscaled units, relative to the box, while the box
    // itself is in screen pixels. So the middle is scaled first and the box's corner added
    // afterwards: a widget at x 20 with width 80 at scale 1.5 gives (20 + 40) * 1.5 = 90 pixels
    // right of the box's left edge.
    const tavro::ui::Rect box = hud.layout_question();
    const double s = hud.question_form.scale;
    for (const auto& w : hud.question_form.widgets) {
        if (w.id != id) continue;
        return {box.x + static_cast<std::int32_t>((w.rect.x + w.rect.w / 2) * s),
                box.y + static_cast<std::int32_t>((w.rect.y + w.rect.h / 2) * s)};
    }
    // An unknown id marks the test as failed but does not stop it. The point returned lies outside
    // the window, so the click that follows hits no button.
    ADD_FAILURE() << "no button " << id;
    return {-1, -1};
}

// The game screen over the sample installation in a 1024 x 768 window, where
// the interface stands at scale 1.
std::unique_ptr<MapViewer> full_size_viewer() {
    ViewerOptions options = sample_options();
    options.window_width = 1024;
    options.window_height = 768;
    // The log of the start is kept back and shown only if creation fails. The capture has to end
    // before this helper returns, since googletest allows one stderr capture at a time and the
    // tests start their own.
    testing::internal::CaptureStderr();
    auto made = MapViewer::create(Sample::get().directory, options, {});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(made.ok()) << log;
    // A failed creation gives null after a non-fatal failure, so callers assert the pointer before
    // they use it.
    return made.ok() ? std::move(made).value() : nullptr;
}

// Widget ids in the question form. Choices count up from kFirstChoice in list order, so the second
// of two seats is 10 + 1 = 11.
constexpr std::int32_t kYes = 1;
constexpr std::int32_t kNo = 2;
constexpr std::int32_t kFirstChoice = 10;

// The quit questions of the main menu and of the options page, asked through
// the question box and answered by a click on it: the main menu's yes ends
// the program, the options page's yes leaves the game for the main menu.
TEST(GameScreenQuestions, QuittingIsAskedAndAnsweredWithTheMouse) {
    // An empty log is a demand in itself: the click must print nothing. A no leaves the program
    // running without a word, while the main menu's yes must print exactly its one line.
    const struct {
        const char* what;
        bool menu;
        std::int32_t button;
        bool running;
        const char* log;  // null: not looked at
    } cases[] = {
        {"the menu's quit, no", true, kNo, true, ""},
        {"the menu's quit, yes", true, kYes, false, "quit: \"Beenden\" in the main menu\n"},
        {"the options page's quit, no", false, kNo, true, ""},
        {"the options page's quit, yes", false, kYes, true, nullptr},
    };
    DataFolder data;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new screen, because a yes changes the running flag or the menu state
        // and would spill into the next case.
        auto viewer = full_size_viewer();
        ASSERT_TRUE(viewer && viewer->hud && viewer->input);
        Hud& hud = *viewer->hud;
        if (c.menu) {
            tavro_test::main_menu::give_main_menu(hud);
            hud.menu_open = true;
            // The event goes straight into the queue that apply_menu works through, so the test
            // needs no click on the menu page to reach the question.
            hud.menu_events.push_back(tavro_test::main_menu::event_of(0));
            viewer->apply_menu();
        } else {
            hud.options_events.push_back(Hud::OptionsEvent{Hud::OptionsEvent::quit, 0, {}});
            viewer->apply_options();
        }
        ASSERT_TRUE(hud.question.has_value());
        // The expected text is looked up by its key, so the test follows the catalogue's wording
        // and checks only that the right question was chosen.
        EXPECT_EQ(*hud.question, tavro::ui::tr(c.menu ? "dialog.quit_halv" : "dialog.quit_game"));
        EXPECT_TRUE(hud.choices.empty()) << "a yes/no question";
        EXPECT_TRUE(viewer->quit_asked);
        // Capturing starts after the question is up, so the log compared below holds only what the
        // answer prints.
        testing::internal::CaptureStderr();
        click_window(*viewer, question_button(hud, c.button));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(hud.question.has_value());
        EXPECT_FALSE(viewer->quit_asked) << "every answer clears the switch";
        EXPECT_EQ(viewer->running, c.running);
        if (!c.menu && c.button == kYes) {
            // The hud reference was taken before the click, so this check relies on the screen
            // keeping the same Hud object when it leaves the game for the menu.
            EXPECT_TRUE(hud.menu_open) << "the sample's main menu shows";
        }
        if (c.log != nullptr) {
            EXPECT_EQ(log, c.log);
        }
    }
}

// The seat choice shows each seat with its banner; the answer closes the box
// and is no answer to the orders that wait behind another question.
TEST(GameScreenQuestions, TheSeatChoiceIsAskedWithBannersAndAnswered) {
    DataFolder data;
    auto viewer = full_size_viewer();
    ASSERT_TRUE(viewer && viewer->hud && viewer->input);
    Hud& hud = *viewer->hud;
    const std::vector<Hud::ChoiceOption> seats = {{"Ilse (red)", 0}, {"Kurt (blue)", 1}};
    // The waiting load is filled in by hand with nothing but its options, and the test does not
    // ask the question itself. The update below has to notice the load and raise the question from
    // it.
    viewer->pending_load.emplace();
    viewer->pending_load->options = seats;
    // A parked order stands ready so that an answer delivered to the wrong receiver would show as
    // a changed count further down.
    viewer->input->parked_orders.push_back(tavro::sim::ProductionSwitch{0, 0, 6, 2, false, false});
    viewer->update(16);
    ASSERT_TRUE(hud.question.has_value());
    EXPECT_EQ(*hud.question, tavro::ui::tr("dialog.choose_player"));
    EXPECT_EQ(hud.choices, seats);
    (void)hud.layout_question();
    std::size_t swatches = 0;
    for (const auto& w : hud.question_form.widgets)
        swatches += w.kind == tavro::ui::Form::Widget::Kind::swatch ? 1 : 0;
    EXPECT_EQ(swatches, seats.size()) << "each seat's banner";

    // Picks the second seat. The three checks that follow tell the receivers apart: the box
    // closes, the parked order stays, and the waiting load is used up.
    click_window(*viewer, question_button(hud, kFirstChoice + 1));
    EXPECT_FALSE(hud.question.has_value());
    EXPECT_TRUE(hud.choices.empty());
    EXPECT_EQ(viewer->input->parked_orders.size(), 1u) << "the parked orders still wait";
    EXPECT_FALSE(viewer->pending_load) << "the answer went to the load";
    EXPECT_TRUE(viewer->running);
}

// A PNG of the frame that `render` presents.
std::optional<hc::PngImage> rendered_frame(MapViewer& viewer, const fs::path& file) {
    // The frame takes the route of a screenshot: the request is set first, render fulfils it, and
    // the file is read back. A failed read or a failed decode gives nullopt, so callers check the
    // result before they touch pixels.
    viewer.pending_screenshot = std::make_pair(file, false);
    viewer.render();
    auto bytes = hc::read_file(file);
    if (!bytes.ok()) return std::nullopt;
    auto image = hc::decode_png(bytes.value());
    if (!image.ok()) return std::nullopt;
    return std::move(image).value();
}

// Pixels lie row after row with four bytes each and no padding. In a 1024-wide image the point (2,
// 1) is pixel 1026 and starts at byte 4104. The caller keeps x and y within the image.
ScreenRgba frame_pixel(const hc::PngImage& image, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = image.pixels.data() + 4 * (static_cast<std::size_t>(y) * image.width + x);
    return {p[0], p[1], p[2], p[3]};
}

ScreenRgba palette_rgba(const ta::Palette& palette, std::size_t index) {
    const ta::Rgba c = palette.colours[index];
    // Alpha is fixed at 255 so that the result equals an opaque frame pixel in all four bytes.
    return {c.r, c.g, c.b, 255};
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: with x 0 and
// width 1024, column 1023 is inside and 1024 is outside.
bool inside(const tavro::ui::Rect& r, std::int32_t x, std::int32_t y) {
    return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

// In the menu the frame is the menu layer: the main menu's main page over
// the whole screen and the question box on it, neither map nor interface
// panels.
TEST(GameScreenRender, TheMenuBranchDrawsTheMenuLayer) {
    DataFolder data;
    auto viewer = full_size_viewer();
    ASSERT_TRUE(viewer && viewer->hud);
    Hud& hud = *viewer->hud;
    ASSERT_TRUE(hud.main_menu) << "the sample has the menu's layouts";
    hud.menu_open = true;
    hud.ask("Sure?");
    // Reset just before the frame, so that any sprite of the map drawn by it would show in the
    // count.
    viewer->drawn_sprites = 0;
    const auto frame = rendered_frame(*viewer, data.temp.path / "menu.png");
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(viewer->drawn_sprites, 0u) << "no map";
    const tavro::ui::Rect box = hud.layout_question();
    const ScreenRgba ground = tavro_test::sample_pixels::menu_background_colour(0);
    // The page's own pictures stand on its background: its buttons, and
    // the menu's own buttons along the bottom.
    std::vector<tavro::ui::Rect> pictures = {{0, 714, 1024, 768 - 714}};
    const tavro::ui::Panel* page = hud.main_menu->panel();
    ASSERT_NE(page, nullptr);
    for (const ta::Gadget& g : page->layout().gadgets) {
        // Gadget 30001 stays off the list, so the pixels it covers are still held to the
        // background colour unless another picture lies there.
        if (g.id != 30001) pictures.push_back({g.position[0], g.position[1], g.size[0], g.size[1]});
    }
    const auto on_a_picture = [&](std::int32_t x, std::int32_t y) {
        return std::any_of(pictures.begin(), pictures.end(),
                           [&](const tavro::ui::Rect& r) { return inside(r, x, y); });
    };
    std::size_t outside_wrong = 0;
    std::size_t outside_seen = 0;
    std::size_t inside_drawn = 0;
    // Every third pixel in both directions is enough: 342 columns by 256 rows, or 87552 samples
    // instead of 786432.
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(frame->height); y += 3) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(frame->width); x += 3) {
            const bool same = frame_pixel(*frame, x, y) == ground;
            if (inside(box, x, y)) {
                inside_drawn += same ? 0 : 1;
            } else if (!on_a_picture(x, y)) {
                outside_seen += 1;
                outside_wrong += same ? 0 : 1;
            }
        }
    }
    // Guards the next check, which would also pass if the listed pictures covered everything and
    // no background pixel were looked at. The bound is 786432 / 9 / 2 = 43690 samples, about half
    // of those taken.
    EXPECT_GT(outside_seen, 1024u * 768u / 9u / 2u) << "most of the screen is the page's background";
    EXPECT_EQ(outside_wrong, 0u) << "the main page around the question box: no side panel, bar or map";
    EXPECT_GT(inside_drawn, static_cast<std::size_t>(box.w / 3) * static_cast<std::size_t>(box.h / 3) / 2)
        << "the question box over it";
}

// A pixel of a sprite of the sample's full-size TOOLS sheet.
ScreenRgba tools_sprite_pixel(const ta::Palette& palette, std::uint32_t index, std::int32_t x,
                              std::int32_t y) {
    // The wanted record becomes the only one in a new sheet, which is then read and decoded by the
    // asset code. That is why decode is asked for sprite 0 and not for the index passed in.
    const auto records = halvwrite::sample_interface_sheet(0, 2);
    std::vector<halvwrite::SpriteRecord> one = {records.at(index)};
    auto file = ta::ChunkFile::from_bytes(halvwrite::sprite_sheet_file(one));
    const ta::SpriteSheet sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value()).value();
    const ta::IndexedImage image = sheet.decode(0, 0).value();
    return palette_rgba(palette, image.pixels.at(static_cast<std::size_t>(y) * image.width + x));
}

// Tab 30013 with nothing selected shows the information page's buttons in
// the side region; the build tab shows its own page there.
TEST(GameScreenRender, TheInformationTabWithNothingSelectedDrawsTheInformationPage) {
    DataFolder data;
    auto viewer = full_size_viewer();
    ASSERT_TRUE(viewer && viewer->hud);
    Hud& hud = *viewer->hud;
    ASSERT_TRUE(hud.info_panel) << "the sample has INFO.GAD";
    // The gadget positions below are added to the panel's corner without scaling, which is right
    // only at scale 1.
    ASSERT_EQ(hud.regions.scale, 1.0);
    const auto expect_buttons = [&](bool shown, const char* name) {
        const auto frame = rendered_frame(*viewer, data.temp.path / name);
        // An assertion inside a lambda leaves the lambda alone, so the test goes on with its next
        // step after a failure here.
        ASSERT_TRUE(frame.has_value());
        std::size_t matching = 0;
        for (const std::int32_t id : {57031, 57032, 57033}) {
            const ta::Gadget& g = *hud.info_panel->panel.layout().find(id);
            // The offset of 4 is used twice, within the sprite and from the button's corner in the
            // frame. The two must change together, or different points are compared.
            const ScreenRgba want =
                tools_sprite_pixel(viewer->palette, static_cast<std::uint32_t>(g.graphic), 4, 4);
            matching += frame_pixel(*frame, hud.regions.side_panel.x + g.position[0] + 4,
                                    hud.regions.side_panel.y + g.position[1] + 4) == want
                            ? 1
                            : 0;
        }
        // The count must be exactly 3 or exactly 0, so one button drawn on the wrong page fails
        // the test as well.
        EXPECT_EQ(matching, shown ? 3u : 0u) << name;
    };
    hud.selection = tavro::app::Selection{};
    // The test does not choose this page but relies on the screen starting with it.
    ASSERT_EQ(hud.mode, Hud::kInformationPage);
    expect_buttons(true, "information.png");
    if (const auto action = hud.set_mode(Hud::kBuildPage)) viewer->apply_hud(*action);
    expect_buttons(false, "build.png");
}

}  // namespace
