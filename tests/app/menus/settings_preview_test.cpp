/*
 * Checks how the settings menu turns a world preview into a picture, and how it asks for previews
 * on worker threads. Most request tests hand the menu a scripted maker that notes each call in a
 * shared Requests, then drive the menu with layout(), which both builds the widgets and polls: it
 * takes a finished result and starts a request when the settings differ from those last asked for.
 * Latches hold a worker in the middle of a request, so that changes during the work can be tested
 * without sleeping. The picture tests skip the workers and call picture() directly, comparing its
 * runs of colour with worked positions. The rest read status, seed, reroll button and swatches
 * from the laid-out form, or feed fixed draws to the seed maker.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/menus/game_settings_menu.h"
#include "app/startup/setup_lines.h"
#include "tests/app/menus/world_previews.h"
#include "tests/ui/form_style.h"

namespace tavro::app {
namespace {
namespace settings_preview_test {

namespace hc = halvkit::core;
using sim::WorldPreview;
using tavro_test::app::filled_preview;
using tavro_test::app::PreviewTile;
using Widget = ui::Form::Widget;
using Flag = std::shared_ptr<const std::atomic<bool>>;

// The colours of the classes 0 to 6 and of the start marks.
constexpr std::array<std::uint8_t, 8> kColours = {20, 21, 22, 23, 24, 25, 26, 29};
// The helpers find a label by its exact rectangle, so moving it on the page makes the lookup fail
// rather than find another widget.
constexpr ui::Rect kStatus{532, 416, 440, 26};
constexpr ui::Rect kSeed{532, 450, 240, 44};

// What the makers were asked, shared with their workers.
struct Requests {
    // The flag is shared with the menu and const here: a test can see that the menu has cancelled
    // a request, but cannot cancel it itself.
    struct Request {
        std::uint64_t seed = 0;
        std::uint8_t level = 0;
        Flag flag;
    };
    std::mutex mutex;
    std::condition_variable added;
    std::vector<Request> list;

    // Runs on the worker's thread while the test reads from its own, hence the lock around the
    // list.
    void add(const EndlessSetup& setup, std::uint8_t level, Flag flag) {
        const std::lock_guard lock(mutex);
        list.push_back({setup.world_seed, level, std::move(flag)});
        added.notify_all();
    }
    // Until the workers have begun that many requests.
    void wait_for(std::size_t n) {
        // The condition compares the length of the list, so a request noted before the wait began
        // counts too and no wake-up can be missed. There is no time limit: a request that does not
        // come leaves the test hanging.
        std::unique_lock lock(mutex);
        added.wait(lock, [&] { return list.size() >= n; });
    }
    std::size_t count() {
        const std::lock_guard lock(mutex);
        return list.size();
    }
    // Returns a copy, because a reference into the list could dangle when another worker's add
    // makes the vector grow. An index past the end throws instead of reading outside the list.
    Request at(std::size_t n) {
        const std::lock_guard lock(mutex);
        return list.at(n);
    }
};

// Gives this preview at once.
PreviewMaker built_maker(WorldPreview preview, std::shared_ptr<Requests> requests) {
    // The closure keeps its own preview and returns a copy of it, so one maker can answer several
    // requests.
    return [preview = std::move(preview), requests](EndlessSetup setup, std::uint8_t level,
                                                    Flag flag) -> hc::Result<WorldPreview> {
        requests->add(setup, level, std::move(flag));
        return preview;
    };
}

// Waits until the test lets it go; then gives up when its flag was set,
// unless it is too late to stop, and gives the preview otherwise.
PreviewMaker latched_maker(std::shared_ptr<std::latch> latch, std::shared_ptr<Requests> requests,
                           WorldPreview preview, bool too_late_to_stop = false) {
    return [latch, requests, preview = std::move(preview), too_late_to_stop](
               EndlessSetup setup, std::uint8_t level, Flag flag) -> hc::Result<WorldPreview> {
        // The request is noted before the wait: that lets a test wait until the worker is
        // certainly held. The flag is copied, not moved, because it is read again after the latch.
        requests->add(setup, level, flag);
        // A latch opens once and stays open, so a later request to the same maker would pass
        // straight through. Tests that want the next request answered differently replace the
        // maker before they count the latch down.
        latch->wait();
        if (flag->load() && !too_late_to_stop) return hc::Error{hc::ErrorKind::cancelled, "no longer wanted"};
        return preview;
    };
}

// An error of another kind than cancelled, which the menu has to show to the player instead of
// quietly asking again.
PreviewMaker failing_maker(std::shared_ptr<Requests> requests) {
    return [requests](EndlessSetup setup, std::uint8_t level, Flag flag) -> hc::Result<WorldPreview> {
        requests->add(setup, level, std::move(flag));
        return hc::Error{hc::ErrorKind::damaged, "the endless file is damaged"};
    };
}

// Gives the cancelled kind although nobody asked it to.
PreviewMaker cancelled_maker(std::shared_ptr<Requests> requests) {
    // Looks to the menu just like a worker that obeyed its flag, though the flag is not even read.
    return [requests](EndlessSetup setup, std::uint8_t level, Flag flag) -> hc::Result<WorldPreview> {
        requests->add(setup, level, std::move(flag));
        return hc::Error{hc::ErrorKind::cancelled, "no longer wanted"};
    };
}

// The page is set after open(), which goes back to the main page; the other way round no preview
// would be asked for. The default seed 0x1234 is 4660 in decimal, the form in which it appears in
// the request key.
std::unique_ptr<GameSettingsMenu> island_menu(SetupScope scope = SetupScope::endless,
                                              std::uint64_t seed = 0x1234) {
    auto menu = std::make_unique<GameSettingsMenu>(tavro_test::ui::numbered_style());
    EndlessSetup setup = EndlessSetup::defaults(scope);
    setup.world_seed = seed;
    menu->open(setup, scope, GameSettingsMenu::Mode::start);
    menu->page = GameSettingsMenu::kIslandPage;
    menu->preview_colours = kColours;
    return menu;
}

// Gives the first widget of that kind with exactly this rectangle, or null. The pointer leads into
// the form's own list, so use it before the page is laid out again.
const Widget* widget_at(const GameSettingsMenu& menu, Widget::Kind kind, ui::Rect rect) {
    for (const Widget& w : menu.form.widgets)
        if (w.kind == kind && w.rect == rect) return &w;
    return nullptr;
}

// Lays the page out first, so a call has the effects of a poll as well: it can take a finished
// result or start a request. Some tests rely on it to start one.
std::string status(GameSettingsMenu& menu) {
    menu.layout();
    const Widget* label = widget_at(menu, Widget::Kind::label, kStatus);
    return label ? label->text : "(no status label)";
}

std::size_t swatch_count(const GameSettingsMenu& menu) {
    std::size_t count = 0;
    for (const Widget& w : menu.form.widgets) count += w.kind == Widget::Kind::swatch;
    return count;
}

// Waits for the request under way to finish, then lays the page out once.
void finish_request(GameSettingsMenu& menu) {
    // A failed ASSERT leaves only this helper and the calling test goes on, so the check keeps the
    // wait from using an empty optional but does not end the test.
    ASSERT_TRUE(menu.pending.has_value());
    menu.pending->wait();
    // A single poll takes the result and, when the settings have changed meanwhile, starts the
    // next request in the same call. Callers then find pending filled again.
    menu.layout();
}

// The picture as colours per unit, runs drawn in order (marks last); -1 is
// a unit no run covers.
std::vector<int> painted(const GameSettingsMenu& menu) {
    // Starting from -1 keeps a gap in the picture apart from every real colour.
    std::vector<int> units(static_cast<std::size_t>(menu.picture_width * menu.picture_height), -1);
    for (const GameSettingsMenu::Run& run : menu.runs) {
        EXPECT_GE(run.x, 0);
        EXPECT_LE(run.x + run.width, menu.picture_width);
        EXPECT_GE(run.y, 0);
        EXPECT_LT(run.y, menu.picture_height);
        // A run is two units high, the height of a cell, but is cut at the bottom of the picture.
        // The runs of a start mark begin on every unit row and so overlap; drawing in list order
        // lets the later one win.
        for (std::int32_t dy = 0; dy < 2 && run.y + dy < menu.picture_height; ++dy)
            for (std::int32_t x = run.x; x < run.x + run.width; ++x)
                units[static_cast<std::size_t>((run.y + dy) * menu.picture_width + x)] = run.colour;
    }
    return units;
}

TEST(SettingsPreviewPicture, SizesFollowTheTighterSide) {
    // The picture fits an area of 440 by 320 units, each side rounded down to whole cells of 2
    // units but at least one cell. So 4000 by 250 gives 250 × 440 / 4000 = 27, hence 26 high, and
    // 3 by 7 gives 320 × 3 / 7 = 137, hence 136 wide. The short side of 1 by 4000 comes out as 0
    // and is raised to 2.
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::int32_t picture_width;
        std::int32_t picture_height;
    };
    const Case cases[] = {
        {1, 1, 320, 320},       {4000, 250, 440, 26}, {500, 350, 440, 308}, {250, 4000, 20, 320},
        {4000, 4000, 320, 320}, {3, 7, 136, 320},     {1, 4000, 2, 320},    {4000, 1, 440, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        GameSettingsMenu menu;
        menu.preview_colours = kColours;
        menu.picture(filled_preview(c.width, c.height, PreviewTile::ground));
        EXPECT_EQ(menu.picture_width, c.picture_width);
        EXPECT_EQ(menu.picture_height, c.picture_height);
        // One colour throughout: a single run per row of cells.
        ASSERT_EQ(menu.runs.size(), static_cast<std::size_t>(c.picture_height / 2));
        for (std::size_t r = 0; r < menu.runs.size(); ++r)
            EXPECT_EQ(menu.runs[r],
                      (GameSettingsMenu::Run{0, static_cast<std::int32_t>(2 * r), c.picture_width, 23}));
    }
}

TEST(SettingsPreviewPicture, NoPictureWithoutTilesOrWithTooFew) {
    // 1199 tiles for a world of 40 by 30, which needs 1200. The start lies inside the world, so a
    // mark drawn in spite of the missing tile would show up as a run.
    WorldPreview short_list = filled_preview(40, 30, PreviewTile::ground);
    short_list.tiles.pop_back();
    short_list.starts.push_back({1, 1});
    for (const WorldPreview& world :
         {filled_preview(0, 30, PreviewTile::sea), filled_preview(30, 0, PreviewTile::sea), short_list}) {
        GameSettingsMenu menu;
        // Leftovers of an earlier picture, put in by hand: a world that cannot be drawn has to
        // clear them, not just add nothing.
        menu.runs.push_back({});
        menu.picture_width = 8;
        menu.picture(world);
        EXPECT_TRUE(menu.runs.empty());
        EXPECT_EQ(menu.picture_width, 0);
        EXPECT_EQ(menu.picture_height, 0);
    }
}

// 440 × 2 tiles give one row of 220 cells of 2 × 2 tiles: the pair of tiles
// in each column decides its cell.
TEST(SettingsPreviewPicture, CellShowsItsHighestClassWithBeachOverGround) {
    // The higher class wins, except that 2 beats 3 in either order. Values above 6 count as the
    // lowest: 9 with 0 shows 0, and 200 with 2 shows 2.
    struct Case {
        std::uint8_t top;
        std::uint8_t bottom;
        std::uint8_t shown;
    };
    const Case cases[] = {
        {2, 3, 2}, {3, 2, 2}, {3, 1, 3}, {0, 1, 1}, {4, 2, 4}, {5, 6, 6},
        {0, 0, 0}, {5, 4, 5}, {3, 3, 3}, {9, 0, 0}, {9, 1, 1}, {200, 2, 2},
    };
    WorldPreview world = filled_preview(440, 2, PreviewTile::sea);
    // Cells are two tiles wide, so a step of four columns leaves a cell of sea between two cases.
    // Case 11, for example, sets column 44 in both rows, while column 45 in the same cell stays
    // sea and cannot outrank it.
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        // Column pairs 2n, 2n + 1; the case in the left column of the cell.
        world.tiles[4 * n] = static_cast<PreviewTile>(cases[n].top);
        world.tiles[440 + 4 * n] = static_cast<PreviewTile>(cases[n].bottom);
    }
    GameSettingsMenu menu;
    menu.preview_colours = kColours;
    menu.picture(world);
    ASSERT_EQ(menu.picture_width, 440);
    ASSERT_EQ(menu.picture_height, 2);
    const std::vector<int> units = painted(menu);
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(std::to_string(cases[n].top) + " over " + std::to_string(cases[n].bottom));
        // At 440 units for 440 tiles a unit is a tile, so the column index of the case serves for
        // the picture too.
        EXPECT_EQ(units[4 * n], kColours[cases[n].shown]);
        EXPECT_EQ(units[4 * n + 2], kColours[0]);  // the sea cell beside it
    }
    // Neighbours of one colour are one run: the sea to the right of the cases.
    EXPECT_EQ(menu.runs.back(), (GameSettingsMenu::Run{4 * 11 + 2, 0, 440 - (4 * 11 + 2), kColours[0]}));
    // Holds because this picture has a single row of cells. With more rows, one row could end and
    // the next begin in the same colour.
    for (std::size_t n = 1; n < menu.runs.size(); ++n)
        EXPECT_NE(menu.runs[n].colour, menu.runs[n - 1].colour);
}

// 500 × 350 tiles: a picture of 440 × 308 units; marks 7 units square.
TEST(SettingsPreviewPicture, StartMarksAreCutAtTheEdges) {
    WorldPreview world = filled_preview(500, 350, PreviewTile::sea);
    // The last two places are one past the last column and one past the last row of the world, the
    // smallest values that have to be refused.
    world.starts = {{0, 175}, {499, 0}, {250, 349}, {500, 10}, {10, 350}};
    GameSettingsMenu menu;
    menu.preview_colours = kColours;
    menu.picture(world);
    ASSERT_EQ(menu.picture_width, 440);
    ASSERT_EQ(menu.picture_height, 308);
    std::vector<GameSettingsMenu::Run> marks;
    // The mark colour differs from the colours of all classes, so filtering by it separates the
    // marks from the sea below them.
    for (const auto& run : menu.runs)
        if (run.colour == kColours[7]) marks.push_back(run);
    // A mark covers its centre and three rows either side: 175 × 308 / 350 = 154 gives rows 151 to
    // 157. Marks are expected in the order of the starts, as the lists are compared element by
    // element.
    std::vector<GameSettingsMenu::Run> expected;
    for (std::int32_t row = 151; row <= 157; ++row) expected.push_back({0, row, 7, kColours[7]});
    // 499 × 440 / 500 = 439: from 436 to the picture's right edge.
    for (std::int32_t row = 0; row <= 3; ++row) expected.push_back({436, row, 4, kColours[7]});
    // 349 × 308 / 350 = 307: the rows below the picture are left out.
    for (std::int32_t row = 304; row <= 307; ++row) expected.push_back({217, row, 7, kColours[7]});
    // The places off the world get no mark.
    EXPECT_EQ(marks, expected);
}

// The tile columns and rows of a cell: 3 tiles over 68 cells across give
// every cell one tile, the cells from 23 and from 46 on the next ones.
TEST(SettingsPreviewPicture, EveryCellCoversAtLeastOneTile) {
    // Only the first tile row gets three different classes; the six rows below stay sea, which
    // makes the step to the next tile row visible.
    WorldPreview world = filled_preview(3, 7, PreviewTile::sea);
    world.tiles[1] = PreviewTile::forest;
    world.tiles[2] = PreviewTile::rock;
    GameSettingsMenu menu;
    menu.preview_colours = kColours;
    menu.picture(world);
    ASSERT_EQ(menu.picture_width, 136);
    ASSERT_EQ(menu.picture_height, 320);
    // Rows 0 to 159 of cells over 7 tile rows: the first 23 cells show row 0.
    ASSERT_GE(menu.runs.size(), 3u);
    // Cell 22 gives 22 × 3 / 68 = 0 and cell 23 gives 1, so the first colour spans 23 cells or 46
    // units. Cell 46 gives 2, which leaves 22 cells or 44 units for the last tile.
    EXPECT_EQ(menu.runs[0], (GameSettingsMenu::Run{0, 0, 46, kColours[0]}));
    EXPECT_EQ(menu.runs[1], (GameSettingsMenu::Run{46, 0, 46, kColours[4]}));
    EXPECT_EQ(menu.runs[2], (GameSettingsMenu::Run{92, 0, 44, kColours[5]}));
    const std::vector<int> units = painted(menu);
    // Unit rows 44 and 45 belong to cell row 22, where 22 × 7 / 160 is still 0; unit row 46 opens
    // cell row 23, where it becomes 1. Column 50 lies in the forest part of the top row.
    EXPECT_EQ(units[static_cast<std::size_t>(45 * 136 + 50)], kColours[4]);  // cell row 22: tile row 0
    EXPECT_EQ(units[static_cast<std::size_t>(46 * 136 + 50)], kColours[0]);  // cell row 23: tile row 1
}

TEST(SettingsPreviewRequests, OneRequestPerKeyWithCopiesOfSetupAndLevel) {
    auto requests = std::make_shared<Requests>();
    auto menu = island_menu();
    menu->level = 2;
    menu->layout();
    EXPECT_FALSE(menu->pending.has_value()) << "no maker, no request";
    EXPECT_EQ(status(*menu), "");

    // Holding the worker makes sure that the second of the two layouts below meets a request still
    // under way, the case in which a duplicate could be started.
    auto latch = std::make_shared<std::latch>(1);
    menu->set_preview_maker(latched_maker(latch, requests, filled_preview(40, 30, PreviewTile::ground)));
    menu->page = GameSettingsMenu::kMainPage;
    menu->layout();
    EXPECT_FALSE(menu->pending.has_value()) << "requests only on the island page";

    menu->page = GameSettingsMenu::kIslandPage;
    menu->layout();
    menu->layout();
    requests->wait_for(1);
    latch->count_down();
    finish_request(*menu);
    // Replacing the maker does not count as a change of the settings, so the next layout must not
    // ask again.
    menu->set_preview_maker(built_maker(filled_preview(40, 30, PreviewTile::ground), requests));
    menu->layout();
    // A request just started might not have reached the list yet, so the count alone proves
    // little; the check below that nothing is pending closes that gap.
    ASSERT_EQ(requests->count(), 1u);
    EXPECT_EQ(requests->at(0).seed, 0x1234u);
    EXPECT_EQ(requests->at(0).level, 2);
    // The key is the written setup followed by the seed in decimal, the level and the kind of
    // world. A value left out of it could change without the preview being made anew.
    EXPECT_EQ(menu->requested_key, write_setup(menu->setup, "endless.") + "4660/2" +
                                       (menu->setup.own_world != 0 ? "/own" : "/original"));
    EXPECT_FALSE(menu->pending.has_value());
    ASSERT_TRUE(menu->preview.has_value());
    // 30 tiles over 320 units limit the scale: 40 × 320 / 30 = 426. At the full width of 440 the
    // picture would be 330 high, too much for the area.
    EXPECT_EQ(menu->picture_width, 426);

    // Each change of the key asks once more; the seed, the level and the
    // world's kind are part of it, and so is every setting.
    const auto changes = std::to_array<void (*)(GameSettingsMenu&)>({
        [](GameSettingsMenu& m) { m.setup.world_seed = 77; },
        [](GameSettingsMenu& m) { m.level = 3; },
        [](GameSettingsMenu& m) { m.setup.own_world = m.setup.own_world != 0 ? 0 : 1; },
        [](GameSettingsMenu& m) { choose_next(m.setup, SetupItem::lakes); },
        [](GameSettingsMenu& m) { m.setup.world_seed = 0x1234; },
    });
    for (std::size_t n = 0; n < changes.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string old_key = menu->requested_key;
        changes[n](*menu);
        menu->layout();
        EXPECT_NE(menu->requested_key, old_key);
        finish_request(*menu);
        EXPECT_FALSE(menu->pending.has_value());
        // One request from before the loop plus one for each change so far. The worker has
        // finished by now, so the count is settled.
        EXPECT_EQ(requests->count(), n + 2);
    }
    EXPECT_EQ(requests->at(1).seed, 77u);
    EXPECT_EQ(requests->at(2).level, 3);
    // Each request has a flag of its own, never set here.
    for (std::size_t n = 1; n < requests->count(); ++n) {
        // The list keeps every flag alive, so equal addresses could only mean a shared flag and
        // not memory used again.
        EXPECT_NE(requests->at(n).flag, requests->at(n - 1).flag);
        EXPECT_FALSE(requests->at(n).flag->load());
    }
}

TEST(SettingsPreviewRequests, ChangeWhileMakingCancelsAndAsksAgainKeepingThePicture) {
    auto requests = std::make_shared<Requests>();
    auto menu = island_menu();
    menu->set_preview_maker(built_maker(filled_preview(40, 30, PreviewTile::ground), requests));
    menu->wait_preview();
    const std::vector<GameSettingsMenu::Run> old_runs = menu->runs;
    ASSERT_FALSE(old_runs.empty());

    auto latch = std::make_shared<std::latch>(1);
    // The new maker goes in before the seed changes, because the request is started by the layout
    // inside status() and uses the maker set at that moment.
    menu->set_preview_maker(latched_maker(latch, requests, filled_preview(40, 30, PreviewTile::forest)));
    menu->setup.world_seed = 5;
    EXPECT_EQ(status(*menu), "Making the world ...");
    // Two, since the first picture was request number one. Without this wait the entry read next
    // might not be there yet.
    requests->wait_for(2);
    const Flag first_flag = requests->at(1).flag;
    EXPECT_FALSE(first_flag->load());

    // Changes while it runs set its flag and start nothing else.
    menu->setup.world_seed = 6;
    EXPECT_EQ(status(*menu), "Making the world ...");
    menu->setup.world_seed = 7;
    menu->layout();
    EXPECT_TRUE(first_flag->load());
    EXPECT_EQ(requests->count(), 2u);
    // The old picture stays on the page while a new one is made, so it does not flicker with each
    // change of a setting.
    EXPECT_EQ(menu->runs, old_runs);
    EXPECT_GT(swatch_count(*menu), 0u);

    // The poll that takes the cancelled result asks for seed 7 at once.
    menu->set_preview_maker(built_maker(filled_preview(40, 30, PreviewTile::rock), requests));
    // The quick maker has to be in place before this, because the poll that takes the cancelled
    // result starts the next request right away.
    latch->count_down();
    finish_request(*menu);
    requests->wait_for(3);
    // Seed 6 was passed over: only the settings in force when the worker is free are asked for.
    EXPECT_EQ(requests->at(2).seed, 7u);
    EXPECT_FALSE(requests->at(2).flag->load());
    // Deterministic even though the quick maker may be done already: a finished result stays
    // pending until the next poll takes it.
    EXPECT_TRUE(menu->pending.has_value());
    EXPECT_EQ(menu->runs, old_runs);
    EXPECT_TRUE(menu->preview_error.empty());

    finish_request(*menu);
    EXPECT_EQ(menu->runs.front().colour, kColours[5]);
    EXPECT_EQ(status(*menu), "0 islands, 0 % land");
    EXPECT_EQ(requests->count(), 3u);
}

TEST(SettingsPreviewRequests, LateResultIsShownAndThenReplaced) {
    auto requests = std::make_shared<Requests>();
    auto menu = island_menu();
    auto latch = std::make_shared<std::latch>(1);
    menu->set_preview_maker(
        latched_maker(latch, requests, filled_preview(40, 30, PreviewTile::forest), true));
    menu->layout();
    // Changed after the first layout has started its request, so the second layout finds that
    // request out of date and sets its flag.
    menu->setup.world_seed = 9;
    menu->layout();
    requests->wait_for(1);
    ASSERT_TRUE(requests->at(0).flag->load());

    menu->set_preview_maker(built_maker(filled_preview(40, 30, PreviewTile::rock), requests));
    latch->count_down();
    finish_request(*menu);
    // Delivered although unwanted, and asked again for the settings now.
    ASSERT_TRUE(menu->preview.has_value());
    EXPECT_EQ(menu->runs.front().colour, kColours[4]);
    // The poll has only started the second worker; its entry in the list may come later.
    requests->wait_for(2);
    EXPECT_EQ(requests->at(1).seed, 9u);
    finish_request(*menu);
    EXPECT_EQ(menu->runs.front().colour, kColours[5]);
}

TEST(SettingsPreviewRequests, FailureShowsItsMessageUntilTheNextChange) {
    auto requests = std::make_shared<Requests>();
    auto menu = island_menu();
    menu->set_preview_maker(built_maker(filled_preview(40, 30, PreviewTile::ground), requests));
    menu->wait_preview();
    ASSERT_TRUE(menu->preview.has_value());

    menu->set_preview_maker(failing_maker(requests));
    menu->setup.world_seed = 11;
    menu->wait_preview();
    // A real failure drops the old preview and its swatches, unlike a cancelled request, since the
    // old picture would not belong to the settings shown.
    EXPECT_FALSE(menu->preview.has_value());
    EXPECT_EQ(menu->preview_error, "the endless file is damaged");
    EXPECT_EQ(status(*menu), "No preview: the endless file is damaged");
    EXPECT_EQ(widget_at(*menu, Widget::Kind::label, kStatus)->tone, ui::Form::Tone::warning);
    EXPECT_EQ(swatch_count(*menu), 0u);
    menu->layout();
    // The key of the failed request is kept. Otherwise each layout would start the same failing
    // work again.
    EXPECT_EQ(requests->count(), 2u) << "the same settings are not asked again";

    menu->set_preview_maker(built_maker(filled_preview(40, 30, PreviewTile::ground), requests));
    menu->setup.world_seed = 12;
    menu->wait_preview();
    EXPECT_TRUE(menu->preview_error.empty());
    EXPECT_EQ(status(*menu), "0 islands, 0 % land");
    EXPECT_EQ(widget_at(*menu, Widget::Kind::label, kStatus)->tone, ui::Form::Tone::normal);
}

// A cancelled result that nobody asked for is asked again by the next poll;
// the picture stays, and waiting for the preview does not go on for ever.
TEST(SettingsPreviewRequests, UnaskedCancelledResultKeepsThePicture) {
    auto requests = std::make_shared<Requests>();
    auto menu = island_menu();
    menu->set_preview_maker(built_maker(filled_preview(40, 30, PreviewTile::ground), requests));
    menu->wait_preview();
    const auto old_runs = menu->runs;

    menu->set_preview_maker(cancelled_maker(requests));
    menu->setup.world_seed = 13;
    menu->wait_preview();
    EXPECT_EQ(requests->count(), 2u);
    // The emptied key is what brings the next request: it matches no settings, so the following
    // layout asks again for seed 13.
    EXPECT_TRUE(menu->requested_key.empty());
    EXPECT_TRUE(menu->preview.has_value());
    EXPECT_EQ(menu->runs, old_runs);
    EXPECT_TRUE(menu->preview_error.empty());
    menu->layout();
    requests->wait_for(3);
    EXPECT_EQ(requests->at(2).seed, 13u);
}

TEST(SettingsPreviewRequests, OpeningAgainKeepsThePreview) {
    auto requests = std::make_shared<Requests>();
    auto menu = island_menu();
    menu->level = 1;
    menu->set_preview_maker(built_maker(filled_preview(40, 30, PreviewTile::ground), requests));
    menu->wait_preview();
    const EndlessSetup setup = menu->setup;
    const auto runs = menu->runs;

    // Set to false so that the check after open() shows a reset and not just the default value.
    // The level, in contrast, has to survive.
    menu->may_reroll = false;
    menu->open(setup, SetupScope::endless, GameSettingsMenu::Mode::apply);
    EXPECT_TRUE(menu->may_reroll);
    EXPECT_EQ(menu->level, 1);
    EXPECT_EQ(menu->page, GameSettingsMenu::kMainPage);
    menu->page = GameSettingsMenu::kIslandPage;
    menu->layout();
    // The same setup and level give the same key, and the change of mode from start to apply is no
    // part of it.
    EXPECT_FALSE(menu->pending.has_value());
    EXPECT_EQ(requests->count(), 1u);
    EXPECT_EQ(menu->runs, runs);
    EXPECT_GT(swatch_count(*menu), 0u);
}

TEST(SettingsPreviewLayout, PictureIsCentredAndRowsCutAtItsHeight) {
    auto requests = std::make_shared<Requests>();
    auto menu = island_menu();
    WorldPreview world = filled_preview(4000, 250, PreviewTile::sea);
    // 249 × 26 / 250 = 25, the last row of the picture, so the lower half of the mark falls
    // outside it.
    world.starts = {{0, 249}};
    menu->set_preview_maker(built_maker(world, requests));
    menu->wait_preview();
    menu->layout();
    ASSERT_EQ(menu->picture_height, 26);
    std::vector<ui::Rect> swatches;
    for (const Widget& w : menu->form.widgets)
        if (w.kind == Widget::Kind::swatch) swatches.push_back(w.rect);
    ASSERT_EQ(swatches.size(), menu->runs.size());
    // 440 × 26 units in the area of 440 × 320 at (532, 88).
    EXPECT_EQ(swatches.front(), (ui::Rect{532, 88 + 147, 440, 2}));
    // The mark's last row is the picture's last one: one unit high.
    EXPECT_EQ(swatches.back(), (ui::Rect{532, 88 + 147 + 25, 7, 1}));
    EXPECT_EQ(swatches[swatches.size() - 2], (ui::Rect{532, 88 + 147 + 24, 7, 2}));
}

TEST(SettingsPreviewLayout, StatusSeedAndReroll) {
    // Multiplayer seeds are shown in decimal, endless seeds in upper-case hexadecimal without
    // leading zeros. The button needs both may_reroll and a mode other than view.
    struct Case {
        SetupScope scope;
        std::uint64_t seed;
        GameSettingsMenu::Mode mode;
        bool may_reroll;
        const char* seed_text;
        bool reroll_enabled;
    };
    const Case cases[] = {
        {SetupScope::multiplayer, 42, GameSettingsMenu::Mode::start, true, "World 42", true},
        {SetupScope::multiplayer, 99999, GameSettingsMenu::Mode::start, false, "World 99999", false},
        {SetupScope::endless, 0xABCDEF0123, GameSettingsMenu::Mode::apply, true, "World ABCDEF0123", true},
        {SetupScope::endless, 0, GameSettingsMenu::Mode::view, true, "World 0", false},
        {SetupScope::endless, 0xFFFFFFFFFFFFFFFF, GameSettingsMenu::Mode::start, true,
         "World FFFFFFFFFFFFFFFF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed_text);
        GameSettingsMenu menu(tavro_test::ui::numbered_style());
        EndlessSetup setup = EndlessSetup::defaults(c.scope);
        setup.world_seed = c.seed;
        menu.open(setup, c.scope, c.mode);
        // Has to follow open(), which sets may_reroll to true and would undo the value of the
        // case.
        menu.may_reroll = c.may_reroll;
        menu.page = GameSettingsMenu::kIslandPage;
        menu.layout();
        const Widget* seed = widget_at(menu, Widget::Kind::label, kSeed);
        ASSERT_NE(seed, nullptr);
        EXPECT_EQ(seed->text, c.seed_text);
        EXPECT_EQ(seed->tone, ui::Form::Tone::muted);
        const Widget* reroll = widget_at(menu, Widget::Kind::button, ui::Rect{782, 450, 190, 44});
        ASSERT_NE(reroll, nullptr);
        EXPECT_EQ(reroll->id, GameSettingsMenu::kReroll);
        EXPECT_EQ(reroll->text, "Reroll");
        EXPECT_EQ(reroll->enabled, c.reroll_enabled);
        bool tip = false;
        for (const auto& t : menu.tips)
            tip = tip || (t.key == "setup.preview.reroll" && t.x == 782 && t.y == 450 && t.width == 190);
        EXPECT_TRUE(tip);
        EXPECT_NE(widget_at(menu, Widget::Kind::panel, ui::Rect{520, 76, 464, 430}), nullptr);
    }
}

TEST(SettingsPreviewLayout, LandShareInWholePercent) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::uint64_t land;
        std::uint32_t islands;
        const char* text;
    };
    // The share is land over width times height, rounded to the nearest: 1 of 200 is 0.5 % and
    // becomes 1. A world without tiles has to give 0 instead of dividing by zero.
    const Case cases[] = {
        {500, 350, 17500, 7, "7 islands, 10 % land"},
        {10, 20, 1, 1, "1 islands, 1 % land"},  // 0.5 % rounds up
        {10, 30, 1, 1, "1 islands, 0 % land"},  // 0.33 %
        {0, 0, 0, 0, "0 islands, 0 % land"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto requests = std::make_shared<Requests>();
        auto menu = island_menu();
        WorldPreview world = filled_preview(c.width, c.height, PreviewTile::sea);
        // All tiles are sea, so the text can only come from these two numbers and not from
        // counting tiles.
        world.land = c.land;
        world.islands = c.islands;
        menu->set_preview_maker(built_maker(world, requests));
        menu->wait_preview();
        EXPECT_EQ(status(*menu), c.text);
    }
}

TEST(SettingsPreviewSeeds, DrawsFillTheRangeOfTheScope) {
    std::vector<std::uint32_t> draws;
    GameSettingsMenu menu;
    menu.random_draw = [&draws] {
        // The list must hold as many draws as a seed takes, since front() on an empty vector is
        // undefined.
        const std::uint32_t draw = draws.front();
        draws.erase(draws.begin());
        return draw;
    };
    menu.scope = SetupScope::multiplayer;
    for (const std::uint32_t draw : {0u, 99999u, 100000u, 4294967295u}) {
        draws = {draw};
        // One draw, reduced to the range: 99999 stays, 100000 becomes 0 and 4294967295 becomes
        // 67295. The empty list afterwards shows that the draw was really taken.
        EXPECT_EQ(menu.new_seed(), draw % 100000);
        EXPECT_TRUE(draws.empty());
    }
    for (const SetupScope scope : {SetupScope::endless, SetupScope::scenario}) {
        menu.scope = scope;
        draws = {0x89ABCDEF, 0x01234567};
        // Two draws make 64 bits, the first one the upper half. Swapped halves would give
        // 0x0123456789ABCDEF here.
        EXPECT_EQ(menu.new_seed(), 0x89ABCDEF01234567u);
        draws = {0, 0xFFFFFFFF};
        EXPECT_EQ(menu.new_seed(), 0xFFFFFFFFu);
    }
}

// The system's device: world numbers stay below 100000, other seeds reach
// past 32 bits.
TEST(SettingsPreviewSeeds, SystemDeviceGivesSeedsInRange) {
    // random_draw is left as it is, so the menu draws from its default source.
    GameSettingsMenu menu;
    menu.scope = SetupScope::multiplayer;
    for (int n = 0; n < 50; ++n) EXPECT_LT(menu.new_seed(), 100000u);
    menu.scope = SetupScope::endless;
    bool wide = false;
    // One seed above 32 bits is enough. That 50 evenly drawn upper halves are all zero is too
    // unlikely to make the test fail by chance.
    for (int n = 0; n < 50 && !wide; ++n) wide = menu.new_seed() >> 32 != 0;
    EXPECT_TRUE(wide);
}

// A click on the reroll button at its centre, in window pixels at scale 1.
int click_reroll(GameSettingsMenu& menu) {
    // The button lies at (782, 450) and is 190 by 44, which puts its centre at 782 + 95 and 450 +
    // 22. The click takes a press and a release at the same place; the answer to the release is
    // returned.
    menu.mouse(877, 472, true, ui::MouseButton::left);
    return menu.mouse(877, 472, false, ui::MouseButton::left);
}

TEST(SettingsPreviewRequests, RerollAsksForAnotherWorld) {
    struct Case {
        SetupScope scope;
        GameSettingsMenu::Mode mode;
        bool may_reroll;
        std::uint64_t seed_after;
    };
    // 100007 is 0x186A7, so the endless seed has it above and 9 below, while multiplayer takes
    // 100007 % 100000 = 7. The other two cases have a disabled button and keep the seed of
    // island_menu.
    const Case cases[] = {
        {SetupScope::endless, GameSettingsMenu::Mode::start, true, 0x000186A700000009},
        {SetupScope::multiplayer, GameSettingsMenu::Mode::apply, true, 7},
        {SetupScope::multiplayer, GameSettingsMenu::Mode::start, false, 0x1234},
        {SetupScope::endless, GameSettingsMenu::Mode::view, true, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed_after);
        auto requests = std::make_shared<Requests>();
        auto menu = island_menu(c.scope);
        menu->mode = c.mode;
        menu->may_reroll = c.may_reroll;
        std::vector<std::uint32_t> draws = {100007, 9};
        menu->random_draw = [&draws] {
            const std::uint32_t draw = draws.front();
            draws.erase(draws.begin());
            return draw;
        };
        menu->set_preview_maker(built_maker(filled_preview(40, 30, PreviewTile::ground), requests));
        // Finishes the request for the first seed and lays the page out, so there is a button to
        // click and the count starts from one.
        menu->wait_preview();
        EXPECT_EQ(click_reroll(*menu), 0);
        EXPECT_EQ(menu->setup.world_seed, c.seed_after);
        menu->wait_preview();
        const bool rerolled = c.seed_after != 0x1234;
        // When the seed is unchanged, the second wait has nothing to ask for, and the count stays
        // at one.
        ASSERT_EQ(requests->count(), rerolled ? 2u : 1u);
        EXPECT_EQ(requests->at(requests->count() - 1).seed, c.seed_after);
    }
}

TEST(SettingsPreviewRequests, DestroyingTheMenuCancelsAndWaitsForTheWorker) {
    auto requests = std::make_shared<Requests>();
    auto latch = std::make_shared<std::latch>(1);
    auto finished = std::make_shared<std::atomic<int>>(0);
    auto menu = island_menu();
    const PreviewMaker held = latched_maker(latch, requests, filled_preview(4, 4, PreviewTile::sea));
    // Wraps the held maker to count the calls that ran to their end, which the list of requests
    // cannot show because it is written at the start.
    menu->set_preview_maker([held, finished](EndlessSetup setup, std::uint8_t level, Flag flag) {
        auto result = held(std::move(setup), level, std::move(flag));
        finished->fetch_add(1);
        return result;
    });
    menu->layout();
    requests->wait_for(1);
    // This copy keeps the flag alive after the menu is gone, so the loop below can go on reading
    // it.
    const Flag flag = requests->at(0).flag;

    std::atomic<bool> destroyed = false;
    // The destructor waits for the worker, and the worker waits for the latch. Run on the test's
    // own thread, the reset would block for ever, as nobody could count the latch down.
    std::thread destroyer([&] {
        menu.reset();
        destroyed = true;
    });
    while (!flag->load()) std::this_thread::yield();
    // The worker is held, so the destructor cannot have returned.
    EXPECT_FALSE(destroyed.load());
    // Only now, after the flag has been seen set: the destructor has to cancel before it waits, or
    // a long request would hold up closing the menu.
    latch->count_down();
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
    // The worker got through the whole wrapped maker before the destructor returned, so it cannot
    // outlive the menu.
    EXPECT_EQ(finished->load(), 1);
}

}  // namespace settings_preview_test
}  // namespace
}  // namespace tavro::app
