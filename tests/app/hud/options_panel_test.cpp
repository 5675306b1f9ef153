/*
 * Checks the options pages of the HUD: start, music, speech and save slots. The first tests look
 * at the layout changes made by halv_layout and disk_layout, which fit in more switches and scroll
 * arrows. The OptionsPage fixture then builds an OptionsPanel from the sample installation's
 * layouts, and each simulated click refreshes the panel from an OptionsModel before pressing and
 * releasing. Audio settings are changed in the model by the panel itself, while display, mission
 * window, saving, loading and quitting are only reported as OptionsEvents.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/options_panel.h"
#include "tests/app/hud/hud_fixture.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_options.h"
#include "ui/catalogue.h"

namespace {

namespace ta = tavro::assets;
using tavro::app::OptionsEvent;
using tavro::app::OptionsModel;
using tavro::app::OptionsPanel;
using tavro_test::hud::hud_gadget;
using tavro_test::hud::state_of;
using Events = std::vector<OptionsEvent>;

// The callback answers nullopt to whatever parse_gad asks of it, so the layout comes from the
// sample's text alone.
ta::GadgetLayout parsed_options_layout(const halvwrite::SampleLayout& l) {
    return ta::parse_gad(l.text, [](std::string_view) { return std::nullopt; });
}

// The sample's layout of that name.
ta::GadgetLayout options_layout(std::string_view name) {
    for (const halvwrite::SampleLayout& l : halvwrite::sample_gadget_layouts()) {
        if (l.name == name) return parsed_options_layout(l);
    }
    // A missing name is recorded as a failure without stopping, since a fatal assertion cannot be
    // used in a function that returns a value. The caller goes on with an empty layout.
    ADD_FAILURE() << "no " << name;
    return {};
}

ta::TextTable options_texts() {
    ta::TextTable texts;
    for (const halvwrite::TextSection& s : halvwrite::sample_text_sections())
        texts.sections[s.name] = s.lines;
    return texts;
}

// The value is 1 while a slider is still being dragged and 0 when the change is final, which is
// the default because a plain switch is final at once.
OptionsEvent audio_event(std::uint64_t moving = 0) {
    return OptionsEvent{OptionsEvent::audio_changed, moving, {}};
}

// Holds one panel and the model it works on. The disk layout is a member, unlike the other
// layouts, so that a test can alter it and call make() again. The texts are declared before the
// panel and therefore outlive it.
struct OptionsPage : testing::Test {
    ta::TextTable texts = options_texts();
    ta::GadgetLayout disk = options_layout("DISK.GAD");
    std::optional<OptionsPanel> panel;
    OptionsModel model;

    void SetUp() override {
        make();
        model.tracks = {"One", "Two", "Three"};
        // Slot 0 is below first_savable, so it can be loaded but not written. Slot 2 has an empty
        // name and counts as free, and only slot 1 has details to show as help.
        model.slot_names = {"lastgame", "Harbour", "", "Spring"};
        model.slot_players = {1, 2, 0, 6};
        model.slot_details = {"", "Harbour, played 1:02 h", "", ""};
        model.first_savable = 1;
    }
    // Replaces the panel as a whole, so the page shown, the selected slot, scrolling and a name
    // being typed all start afresh. The model is left as it is.
    void make() {
        panel.emplace(options_layout("OPTION.GAD"), disk, options_layout("MUSIK.GAD"),
                      options_layout("HALV.GAD"), &texts);
    }
    // The centre of a gadget of the page shown, in pixels at scale 1.
    std::pair<std::int32_t, std::int32_t> centre(std::int32_t id) const {
        // Looks only at the page now shown, so an id from another page fails the test. The
        // fallback lies far outside the page and makes a following click miss.
        const ta::Gadget* g = panel->panel().layout().find(id);
        EXPECT_NE(g, nullptr) << id;
        if (g == nullptr) return {-1000, -1000};
        return {g->position[0] + g->size[0] / 2, g->position[1] + g->size[1] / 2};
    }
    // A press and release on the gadget, after a frame's refresh.
    Events click(std::int32_t id) {
        // The refresh comes first because it sets which gadgets are hidden or disabled from the
        // model, and the click must meet the state a player would see. Events of press and release
        // are joined in that order.
        panel->refresh(model);
        const auto [x, y] = centre(id);
        Events events = panel->mouse(x, y, true, model);
        for (OptionsEvent& e : panel->mouse(x, y, false, model)) events.push_back(std::move(e));
        return events;
    }
    const tavro::ui::Panel::State& state(std::int32_t id) const {
        const tavro::ui::Panel::State* s = state_of(panel->panel(), id);
        EXPECT_NE(s, nullptr) << id;
        // Gives the reference something to refer to when the gadget is missing, so the test can go
        // on after the recorded failure.
        static const tavro::ui::Panel::State none;
        return s != nullptr ? *s : none;
    }
    void open(std::uint8_t page) {
        // Goes back to the start page, then clicks through to the wanted one: the button's id is
        // 47010 plus the page's number. The assertion ends only this helper, not the test that
        // called it.
        panel->opened();
        if (page != OptionsPanel::start) click(47010 + page);
        ASSERT_EQ(panel->page, page);
    }
};

// HALV.GAD with its base indices, some of them after the picture.
ta::GadgetLayout halv_gadgets(std::optional<std::int32_t> without = std::nullopt) {
    ta::GadgetLayout layout;
    const auto add = [&](std::int32_t id, std::int32_t y, std::int32_t base) {
        // Leaves out the one gadget named, to see how the layout change behaves without it.
        if (without == id) return;
        ta::Gadget g = hud_gadget(id, id == 66005 ? 2 : 5, 10, y, 100, 12);
        g.base = base;
        layout.gadgets.push_back(g);
    };
    add(66001, 20, 0);
    add(66002, 30, 0);
    add(66003, 40, 1);
    add(66005, 50, 0);
    add(66006, 60, 3);
    add(66007, 70, 4);
    add(66027, 80, 5);
    add(66037, 90, 6);
    // The largest possible base, which a shift of the indices must leave alone and not overflow.
    add(66021, 100, 2147483647);
    return layout;
}

TEST(OptionsLayouts, TheSpeechPageMakesRoomForAnEighthSwitch) {
    const ta::GadgetLayout changed = tavro::app::halv_layout(halv_gadgets());
    // The switches 66027, 66037 and 66021 rise by 12, and copies for the eighth kind go 13 below
    // the old places of the first two, 80 + 13 = 93 and 90 + 13 = 103. Two copies of the picture
    // enter right after it, at indices 4 and 5, so a base pointing behind the picture grows by
    // two: 66007 goes from 4 to 6. Bases 0, 1 and 3 point at or before the picture and stay.
    const struct {
        std::int32_t id;
        std::int32_t y;
        std::int32_t base;
    } expected[] = {
        {66001, 8, 0},           {66002, 26, 0}, {66003, 36, 1},  {66005, 50, 0}, {66091, 63, 0},
        {66092, 57, 0},          {66006, 67, 3}, {66007, 77, 6},  {66027, 68, 7}, {66037, 78, 8},
        {66021, 88, 2147483647}, {66028, 93, 7}, {66038, 103, 8},
    };
    ASSERT_EQ(changed.gadgets.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(changed.gadgets[i].id, expected[i].id);
        EXPECT_EQ(changed.gadgets[i].position[1], expected[i].y);
        EXPECT_EQ(changed.gadgets[i].base, expected[i].base);
    }

    // The change is all or nothing: if one of these gadgets is missing, the layout comes back
    // untouched and not half rearranged.
    for (const std::int32_t missing : {66005, 66027, 66037, 66001}) {
        SCOPED_TRACE(missing);
        const ta::GadgetLayout plain = halv_gadgets(missing);
        EXPECT_EQ(tavro::app::halv_layout(plain).gadgets, plain.gadgets);
    }
}

TEST(OptionsLayouts, MovesAndCopiesSaturate) {
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kBottom = std::numeric_limits<std::int32_t>::min();
    ta::GadgetLayout halv = halv_gadgets();
    // The first two gadgets start next to the smallest value and move up, the others start next to
    // the largest, so both ends are reached.
    for (ta::Gadget& g : halv.gadgets)
        g.position[1] = g.id == 66001 || g.id == 66002 ? kBottom + 1 : kTop - 1;
    const ta::GadgetLayout changed = tavro::app::halv_layout(halv);
    // Worked through: 66001 would go 12 below the minimum plus one and stops at the minimum, 66003
    // has room and becomes kTop - 1 - 4 = kTop - 5, the picture does not move, and the gadgets
    // moving down stop at kTop. The three that rise by 12 end at kTop - 13.
    const std::int32_t expected[] = {kBottom, kBottom,   kTop - 5,  kTop - 1,  kTop, kTop, kTop,
                                     kTop,    kTop - 13, kTop - 13, kTop - 13, kTop, kTop};
    ASSERT_EQ(changed.gadgets.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(changed.gadgets[i].position[1], expected[i]) << changed.gadgets[i].id;

    ta::GadgetLayout disk;
    disk.gadgets.push_back(hud_gadget(48032, 5, 0, kTop, 10, 10));
    ta::GadgetLayout musik;
    // The arrows are as far apart as 32 bits allow. Keeping that distance below a row already at
    // the maximum would overflow, so the second arrow must stop at kTop too.
    musik.gadgets.push_back(hud_gadget(49011, 2, 0, kBottom, 10, 10));
    musik.gadgets.push_back(hud_gadget(49012, 2, 0, kTop, 10, 10));
    const ta::GadgetLayout arrows = tavro::app::disk_layout(disk, musik);
    ASSERT_EQ(arrows.gadgets.size(), 3u);
    EXPECT_EQ(arrows.gadgets[1].position[1], kTop);
    EXPECT_EQ(arrows.gadgets[2].position[1], kTop);
}

TEST(OptionsLayouts, ThePictureIsSplitAmongItsCopies) {
    ta::TextTable texts;
    OptionsPanel panel(options_layout("OPTION.GAD"), options_layout("DISK.GAD"), options_layout("MUSIK.GAD"),
                       options_layout("HALV.GAD"), &texts);
    // The rows of the picture that each gadget draws, in the order of the ids below. The original
    // gadget keeps the part from 52 to 77, and its two copies take parts from further up.
    const std::array<std::int32_t, 2> rows[] = {{52, 77}, {0, 4}, {10, 35}};
    const std::int32_t ids[] = {66005, 66091, 66092};
    for (std::size_t i = 0; i < 3; ++i) {
        const tavro::ui::Panel::State* s = state_of(panel.speech, ids[i]);
        ASSERT_NE(s, nullptr) << ids[i];
        EXPECT_EQ(s->rows, rows[i]) << ids[i];
    }
    // Without the change there is no switch for the eighth kind.
    ta::GadgetLayout old = halv_gadgets(66001);
    OptionsPanel unchanged(options_layout("OPTION.GAD"), options_layout("DISK.GAD"),
                           options_layout("MUSIK.GAD"), old, &texts);
    EXPECT_EQ(unchanged.speech.layout().find(66028), nullptr);
    EXPECT_EQ(unchanged.speech.layout().find(66091), nullptr);
}

TEST(OptionsLayouts, TheSlotPageBorrowsTheMusicArrowsOnlyWithoutItsOwn) {
    const ta::GadgetLayout musik = options_layout("MUSIK.GAD");
    const ta::GadgetLayout disk = options_layout("DISK.GAD");
    const ta::GadgetLayout changed = tavro::app::disk_layout(disk, musik);
    ASSERT_EQ(changed.gadgets.size(), disk.gadgets.size() + 2);
    // The borrowed arrows are appended, first down, then up, so the indices of the page's own
    // gadgets do not change.
    const ta::Gadget& down = changed.gadgets[disk.gadgets.size()];
    const ta::Gadget& up = changed.gadgets[disk.gadgets.size() + 1];
    const ta::Gadget* last_row = disk.find(48032);
    ASSERT_NE(last_row, nullptr);
    ta::Gadget want_down = *musik.find(49011);
    want_down.id = 48081;
    // The down arrow takes the height of the last slot row. Each arrow's base is its own index in
    // the new list, since the index from the music page would point at an unrelated gadget here.
    want_down.position[1] = last_row->position[1];
    want_down.base = static_cast<std::int32_t>(disk.gadgets.size());
    ta::Gadget want_up = *musik.find(49012);
    want_up.id = 48082;
    // The up arrow keeps its distance to the down arrow as on the music page, now measured from
    // the last row.
    want_up.position[1] =
        musik.find(49012)->position[1] + last_row->position[1] - musik.find(49011)->position[1];
    want_up.base = static_cast<std::int32_t>(disk.gadgets.size() + 1);
    EXPECT_EQ(down, want_down);
    EXPECT_EQ(up, want_up);

    // A page with its own arrows needs none borrowed, and without the last row there is no height
    // to place them at. Both layouts come back unchanged.
    ta::GadgetLayout own = disk;
    own.gadgets.push_back(hud_gadget(48016, 2, 200, 330, 20, 20));
    own.gadgets.push_back(hud_gadget(48017, 2, 170, 330, 20, 20));
    EXPECT_EQ(tavro::app::disk_layout(own, musik).gadgets, own.gadgets);
    ta::GadgetLayout no_row = disk;
    std::erase_if(no_row.gadgets, [](const ta::Gadget& g) { return g.id == 48032; });
    EXPECT_EQ(tavro::app::disk_layout(no_row, musik).gadgets, no_row.gadgets);
}

TEST_F(OptionsPage, TheSlotRowsCountTheScrollButtonsTheyLoseARowTo) {
    // There are twelve rows, but the borrowed arrows sit on the last one, so only eleven can show
    // slots.
    EXPECT_EQ(panel->slot_rows, 12u);
    EXPECT_EQ(panel->visible_rows, 11u);
    EXPECT_EQ(panel->scroll_down, 48081);
    EXPECT_EQ(panel->scroll_up, 48082);
    EXPECT_EQ(panel->players_sprite, 210);

    // The page's own arrows lie elsewhere, so no row is lost and the panel uses their ids for
    // scrolling. The panel has to be made again, as it took the layout when it was built.
    disk.gadgets.push_back(hud_gadget(48016, 2, 200, 330, 20, 20));
    disk.gadgets.push_back(hud_gadget(48017, 2, 170, 330, 20, 20));
    make();
    EXPECT_EQ(panel->visible_rows, 12u);
    EXPECT_EQ(panel->scroll_down, 48016);
    EXPECT_EQ(panel->scroll_up, 48017);
    model.slot_names.assign(12, "game");
    open(OptionsPanel::save_slots);
    panel->refresh(model);
    EXPECT_FALSE(state(48032).hidden) << "every row is used";
    EXPECT_TRUE(state(48016).hidden) << "twelve slots fit without scrolling";
}

TEST_F(OptionsPage, TheStartPageSwitchesDisplayAndMissionWindowAndOpensItsPages) {
    // All cases share one panel and run in order. The one that opens the music page stands last
    // because the others need the start page.
    const struct {
        std::int32_t id;
        Events events;
        std::uint8_t page;
    } cases[] = {
        {47022, {{OptionsEvent::display_mode, 1, {}}}, OptionsPanel::start},
        {47021, {{OptionsEvent::display_mode, 0, {}}}, OptionsPanel::start},
        {47014, {{OptionsEvent::display_window, 0, {}}}, OptionsPanel::start},
        {47023, {{OptionsEvent::display_window, 0, {}}}, OptionsPanel::start},
        {47015, {{OptionsEvent::mission_window, 0, {}}}, OptionsPanel::start},
        {47012, {}, OptionsPanel::music_page},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(click(c.id), c.events);
        EXPECT_EQ(panel->page, c.page);
    }
    // The clicks only asked for these changes. The model still has its old values, so acting on
    // the events is up to whoever receives them.
    EXPECT_FALSE(model.fullscreen);
    EXPECT_TRUE(model.mission_window);
    // back() is true when it left a page for the start page, and false on the start page itself,
    // where there is nothing to step back from.
    EXPECT_TRUE(panel->back());
    EXPECT_EQ(panel->page, OptionsPanel::start);
    EXPECT_FALSE(panel->back());
    panel->refresh(model);
    EXPECT_TRUE(state(47021).selected);
    EXPECT_TRUE(state(47015).selected);
    EXPECT_EQ(state(47031).text, tavro::ui::tr("options.window"));
    EXPECT_EQ(state(47002).text, "Options");
    EXPECT_TRUE(state(47016).hidden);
}

TEST_F(OptionsPage, MusicAndSpeechEdgeCases) {
    // Plain functions: a std::function per case compiled some twenty
    // functions of its own.
    struct Case {
        // One row of the table: before sets up the audio settings, the clicks run on the given
        // page, their events are collected, and check looks at the settings afterwards.
        const char* name;
        std::uint8_t page;
        void (*before)(OptionsModel&);
        std::vector<std::int32_t> clicks;
        Events events;
        void (*check)(const OptionsModel&);
    };
    // Index 0 of speech and video is the main switch: while it is off, the switches for the kinds
    // change nothing and give no event. The joint video switch 66041 turns both off if either is
    // on, and both on only if both are off. Playing a disabled track first enables it, hence an
    // extra audio event before play_track. Volumes run from -4000 to 0, and a step beyond an end
    // stops there: -20 goes to 0 and -3980 to -4000.
    const Case cases[] = {
        {"louder stops at 0",
         OptionsPanel::music_page,
         [](OptionsModel& m) { m.audio.music_volume = -20; },
         {49014},
         {audio_event()},
         [](const OptionsModel& m) { EXPECT_EQ(m.audio.music_volume, 0); }},
        {"quieter stops at -4000",
         OptionsPanel::music_page,
         [](OptionsModel& m) { m.audio.effect_volume = -3980; },
         {49016},
         {audio_event()},
         [](const OptionsModel& m) { EXPECT_EQ(m.audio.effect_volume, -4000); }},
        {"a speech kind while speech is off",
         OptionsPanel::speech_page,
         [](OptionsModel& m) { m.audio.speech[0] = false; },
         {66023, 66028},
         {},
         [](const OptionsModel& m) { EXPECT_TRUE(m.audio.speech[3] && m.audio.speech[8]); }},
        {"the eighth kind while speech is on",
         OptionsPanel::speech_page,
         [](OptionsModel&) {},
         {66028},
         {audio_event()},
         [](const OptionsModel& m) { EXPECT_FALSE(m.audio.speech[8]); }},
        {"both videos off from one on",
         OptionsPanel::speech_page,
         [](OptionsModel& m) { m.audio.video[2] = false; },
         {66041},
         {audio_event()},
         [](const OptionsModel& m) { EXPECT_FALSE(m.audio.video[1] || m.audio.video[2]); }},
        {"both videos on from both off",
         OptionsPanel::speech_page,
         [](OptionsModel& m) { m.audio.video[1] = m.audio.video[2] = false; },
         {66041},
         {audio_event()},
         [](const OptionsModel& m) { EXPECT_TRUE(m.audio.video[1] && m.audio.video[2]); }},
        {"video kinds while videos are off",
         OptionsPanel::speech_page,
         [](OptionsModel& m) { m.audio.video[0] = false; },
         {66041, 66042, 66043},
         {},
         [](const OptionsModel& m) {
             EXPECT_TRUE(m.audio.video[1] && m.audio.video[5] && m.audio.video[7]);
         }},
        {"a track switched off and a disabled one played",
         OptionsPanel::music_page,
         [](OptionsModel& m) { m.audio.disabled_songs = {"Three"}; },
         {49032, 49053},
         {audio_event(), audio_event(), {OptionsEvent::play_track, 0, "Three"}},
         [](const OptionsModel& m) { EXPECT_EQ(m.audio.disabled_songs, std::vector<std::string>{"Two"}); }},
        {"rows beyond the tracks",
         OptionsPanel::music_page,
         [](OptionsModel&) {},
         {49034, 49056, 49011, 49012},
         {},
         [](const OptionsModel& m) { EXPECT_TRUE(m.audio.disabled_songs.empty()); }},
        {"order, music and effects",
         OptionsPanel::music_page,
         [](OptionsModel&) {},
         {49021, 49024, 49026, 49023},
         {audio_event(), audio_event(), audio_event(), {OptionsEvent::test_effects, 0, {}}},
         [](const OptionsModel& m) {
             EXPECT_FALSE(m.audio.random_music || m.audio.music || m.audio.effects);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings go back to their defaults for each case and before() changes them ahead of
        // open(), whose click already refreshes the page from the model.
        model.audio = {};
        c.before(model);
        open(c.page);
        Events events;
        for (const std::int32_t id : c.clicks) {
            for (OptionsEvent& e : click(id)) events.push_back(std::move(e));
        }
        EXPECT_EQ(events, c.events);
        c.check(model);
    }
}

TEST_F(OptionsPage, FewerThanSixTracksHideTheirRowsAndStopBothScrollButtons) {
    open(OptionsPanel::music_page);
    model.audio.disabled_songs = {"Two"};
    model.playing = "Three";
    // A scroll position left over from a longer list. Three tracks fit into the six rows, so the
    // refresh has to bring it back to 0.
    panel->first_track = 5;
    panel->refresh(model);
    EXPECT_EQ(panel->first_track, 0u);
    // Each row has three gadgets with the same offset: the switch at 49031, the name at 49041 and
    // the playing mark at 49051. "Three" is playing, so only row 2 has a visible mark.
    for (std::int32_t r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(state(49031 + r).hidden, r >= 3);
        EXPECT_EQ(state(49041 + r).hidden, r >= 3);
        EXPECT_EQ(state(49051 + r).hidden, r != 2) << "only the playing track's mark shows";
    }
    EXPECT_EQ(state(49042).text, "Two");
    EXPECT_TRUE(state(49031).selected);
    EXPECT_FALSE(state(49032).selected);
    EXPECT_TRUE(state(49011).disabled);
    EXPECT_TRUE(state(49012).disabled);

    model.tracks = {"1", "2", "3", "4", "5", "6", "7", "8"};
    // Negative steps scroll down. Eight tracks in six rows allow a first track of at most 8 - 6 =
    // 2, where the ten steps stop.
    EXPECT_TRUE(panel->wheel(-10, model));
    EXPECT_EQ(panel->first_track, 2u);
    EXPECT_TRUE(panel->wheel(1, model));
    EXPECT_EQ(panel->first_track, 1u);
    // With first_track 1 there is something to scroll to either way, so both buttons are usable
    // again, and the first row shows the second track.
    panel->refresh(model);
    EXPECT_FALSE(state(49011).disabled);
    EXPECT_FALSE(state(49012).disabled);
    EXPECT_EQ(state(49041).text, "2");
}

// While the button is held, each change of the volume gives an event with value 1, and the release
// gives a single one with value 0. The volume follows the pointer: 60 of 120 units give -4000 +
// 2000 = -2000, and 30 give -3000. A frame without movement gives no event, and moving the pointer
// after the release changes nothing.
TEST_F(OptionsPage, ASliderDragGivesOneSavingEventAtTheRelease) {
    open(OptionsPanel::music_page);
    model.audio.music_volume = -1000;
    panel->refresh(model);
    const ta::Gadget* slider = panel->music.layout().find(49015);
    ASSERT_NE(slider, nullptr);
    const std::int32_t y = slider->position[1] + 2;
    const std::int32_t x = slider->position[0];
    // The knob at a quarter of 120 units is 1000 of 4000.
    const struct {
        std::int32_t x;
        bool down;
        Events events;
        std::int32_t volume;
    } steps[] = {
        {x + 60, true, {audio_event(1)}, -2000},
        {x + 30, true, {audio_event(1)}, -3000},
        {x + 30, true, {}, -3000},
        {x + 30, false, {audio_event(0)}, -3000},
        {x + 90, false, {}, -3000},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.x);
        // The refresh between the steps stands for a new frame, and it must not end the drag or
        // move the volume.
        panel->refresh(model);
        EXPECT_EQ(panel->mouse(s.x, y, s.down, model), s.events);
        EXPECT_EQ(model.audio.music_volume, s.volume);
    }
    EXPECT_FALSE(panel->dragging);
}

TEST_F(OptionsPage, HelpFollowsThePageAndTheSwitches) {
    std::vector<std::string> lines;
    for (int i = 0; i < 240; ++i) lines.push_back("L" + std::to_string(i));
    model.audio.disabled_songs = {"Two"};
    // Some texts depend on state: an enabled track gives L197 and a disabled one L198. A slot with
    // details shows those, while slot 0, whose details are empty, falls back to a line. A switch
    // for which there is no text gives no help.
    const struct {
        std::uint8_t page;
        std::int32_t id;
        std::optional<std::string> help;
    } cases[] = {
        {OptionsPanel::start, 47012, "L178"},
        {OptionsPanel::start, 47015, "L181"},
        {OptionsPanel::start, 47022, tavro::ui::tr("display.mode")},
        {OptionsPanel::start, 47014, tavro::ui::tr("display.title")},
        {OptionsPanel::music_page, 49011, "L182"},
        {OptionsPanel::music_page, 49018, "L188"},
        {OptionsPanel::music_page, 49022, "L190"},
        {OptionsPanel::music_page, 49024, "L192"},
        {OptionsPanel::music_page, 49031, "L197"},
        {OptionsPanel::music_page, 49032, "L198"},
        {OptionsPanel::music_page, 49051, "L196"},
        {OptionsPanel::speech_page, 66004, "L236"},
        {OptionsPanel::speech_page, 66008, "L230"},
        {OptionsPanel::speech_page, 66028, "L234"},
        {OptionsPanel::speech_page, 66042, "L228"},
        {OptionsPanel::speech_page, 66051, std::nullopt},
        {OptionsPanel::save_slots, 48011, "L173"},
        {OptionsPanel::save_slots, 48012, "L172"},
        {OptionsPanel::save_slots, 48013, "L174"},
        {OptionsPanel::save_slots, 48042, "L176"},
        {OptionsPanel::save_slots, 48061, "L175"},
        {OptionsPanel::save_slots, 48062, "Harbour, played 1:02 h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        open(c.page);
        panel->refresh(model);
        const auto [x, y] = centre(c.id);
        // A move without a press, so only hovering is at work and the settings stay as they are.
        panel->mouse(x, y, false, model);
        EXPECT_EQ(panel->help(lines, model), c.help);
        // The same question without any lines. Help taken from a line has to vanish, while
        // catalogue texts and slot details remain; the two sorts are told apart by the leading L
        // of the made-up lines.
        EXPECT_EQ(panel->help({}, model), c.help && c.help->front() != 'L' ? c.help : std::nullopt);
    }
}

// A name being typed belongs to the visit of the page. Both ways of leaving, back() and opened(),
// must drop it, or a later save could use a name the player had abandoned.
TEST_F(OptionsPage, OpeningOrSteppingBackEndsTheNameEntry) {
    open(OptionsPanel::save_slots);
    click(48062);
    ASSERT_TRUE(panel->editing);
    EXPECT_TRUE(panel->back());
    EXPECT_FALSE(panel->editing || panel->name_pending);
    open(OptionsPanel::save_slots);
    click(48062);
    panel->opened();
    EXPECT_EQ(panel->page, OptionsPanel::start);
    EXPECT_FALSE(panel->editing || panel->name_pending);
}

// The save slot page: model slots 0 "lastgame" (1 human), 1 "Harbour" (2),
// 2 empty, 3 "Spring" (6 humans).
TEST_F(OptionsPage, SaveSlotEdgeCases) {
    // The steps receive the fixture when they run, not when the table is built, so they work on
    // the panel made for their own case.
    struct Case {
        const char* name;
        std::function<Events(OptionsPage&)> steps;
        Events events;
        void (*check)(OptionsPage&);  // a plain function: a std::function compiled twenty more
    };
    // Types the text first and then presses the keys, of which 8 is backspace, 13 Return and 27
    // Escape. Keys and text are captured by value because the parameters are gone by the time the
    // steps run.
    const auto typed = [](std::vector<int> keys, std::string text) {
        return [keys, text](OptionsPage& t) {
            Events events;
            t.panel->type(text);
            for (const int k : keys) {
                if (auto e = t.panel->key(k)) events.push_back(*e);
            }
            return events;
        };
    };
    const auto then = [](std::function<Events(OptionsPage&)> a, std::function<Events(OptionsPage&)> b) {
        return [a, b](OptionsPage& t) {
            // The first steps must have finished before the second start, as these depend on the
            // slot and the name left behind.
            Events events = a(t);
            for (OptionsEvent& e : b(t)) events.push_back(std::move(e));
            return events;
        };
    };
    const auto clicks = [](std::vector<std::int32_t> ids) {
        return [ids](OptionsPage& t) {
            Events events;
            for (const std::int32_t id : ids) {
                for (OptionsEvent& e : t.click(id)) events.push_back(std::move(e));
            }
            return events;
        };
    };
    // A click on a slot's row selects it and starts the typing, except for slot 0. What Return
    // does depends on the slot: an empty one is saved at once, while a used one keeps the new name
    // pending until the save button is pressed. For the renaming, "Harbour" plus "x" less two
    // letters gives "Harbou". An empty name is not saved, Escape brings back the old name, and
    // quitting ends the typing without saving.
    const Case cases[] = {
        {"slot 0 is loaded but neither named nor saved",
         clicks({48061, 48011, 48012}),
         {{OptionsEvent::load, 0, {}}},
         [](OptionsPage& t) {
             EXPECT_FALSE(t.panel->editing);
             t.panel->refresh(t.model);
             EXPECT_TRUE(t.state(48011).disabled);
         }},
        {"Return on a slot that was empty saves at once",
         then(clicks({48063}), typed({13}, "Bay")),
         {{OptionsEvent::save, 2, "Bay"}},
         [](OptionsPage& t) { EXPECT_FALSE(t.panel->editing || t.panel->name_pending); }},
        {"Return on an empty name saves nothing",
         then(clicks({48063}), typed({13}, "")),
         {},
         [](OptionsPage& t) { EXPECT_FALSE(t.panel->editing); }},
        {"Return after renaming only ends the typing",
         then(clicks({48062}), typed({8, 8, 13}, "x")),
         {},
         [](OptionsPage& t) {
             EXPECT_FALSE(t.panel->editing);
             EXPECT_TRUE(t.panel->name_pending);
             t.panel->refresh(t.model);
             EXPECT_EQ(t.state(48022).text, "Harbou");
         }},
        {"the save button saves under the new name",
         then(then(clicks({48062}), typed({8, 8, 8, 13}, "")), clicks({48011})),
         {{OptionsEvent::save, 1, "Harb"}},
         [](OptionsPage& t) { EXPECT_FALSE(t.panel->name_pending); }},
        {"Escape drops the typed name",
         then(then(clicks({48062}), typed({27}, "zzz")), clicks({48011})),
         {{OptionsEvent::save, 1, "Harbour"}},
         [](OptionsPage&) {}},
        {"quit ends the typing",
         then(clicks({48063}), clicks({48013})),
         {{OptionsEvent::quit, 0, {}}},
         [](OptionsPage& t) { EXPECT_FALSE(t.panel->editing); }},
        {"a name takes 18 bytes, no control bytes",
         then(clicks({48063}), typed({}, "abc\tdefghijklmno\npqrstuvwxyz")),
         {},
         [](OptionsPage& t) {
             EXPECT_EQ(t.panel->edit_name, "abcdefghijklmnopqr");
             t.panel->refresh(t.model);
             EXPECT_EQ(t.state(48023).text, "abcdefghijklmnopqr_");
             EXPECT_FALSE(t.state(48023).fit);
         }},
        {"keys and text do nothing while no name is typed",
         then(clicks({48061}), typed({13, 8}, "abc")),
         {},
         [](OptionsPage& t) { EXPECT_EQ(t.panel->edit_name, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, so that a pending name or the selected slot of the case
        // before cannot leak into this one.
        make();
        open(OptionsPanel::save_slots);
        EXPECT_EQ(c.steps(*this), c.events);
        c.check(*this);
    }
}

TEST_F(OptionsPage, SlotRowsShowPlayersAsPicturesOrInTheText) {
    open(OptionsPanel::save_slots);
    // From two players on, the picture is 210 + players - 1, stopping at four: 2 gives 211, 3
    // gives 212, and 4 and 6 both give 213. As the shared picture cannot tell 6 from 4, the row's
    // text states the number.
    model.slot_players = {1, 2, 0, 6};
    panel->refresh(model);
    EXPECT_EQ(state(48021).text, "lastgame");
    EXPECT_TRUE(state(48041).hidden) << "one player shows no picture";
    ASSERT_TRUE(state(48042).graphic);
    EXPECT_EQ((*state(48042).graphic)[0], 211);
    EXPECT_EQ((*state(48042).graphic)[1], 0);
    // The name has to give up 14 of its 204 units of width to make room for the picture.
    EXPECT_EQ(state(48022).fit_width, std::optional<std::int32_t>(204 - 14));
    EXPECT_EQ(state(48023).text, tavro::ui::tr("options.slot.empty"));
    EXPECT_EQ(state(48024).text, tavro::ui::tr("options.slot.humans", {"Spring", "6"}));
    ASSERT_TRUE(state(48044).graphic);
    EXPECT_EQ((*state(48044).graphic)[0], 213) << "four and more players share a picture";
    EXPECT_TRUE(state(48025).hidden);
    EXPECT_TRUE(state(48065).hidden);
    // Slot 0 is selected when the page opens, so only its mark is drawn. The marks of the other
    // used rows are hidden, but they have to stay clickable.
    EXPECT_TRUE(state(48061).selected && !state(48061).hidden);
    EXPECT_TRUE(state(48062).hidden);
    EXPECT_FALSE(state(48062).no_select) << "a hidden row still takes clicks";
    EXPECT_TRUE(state(48081).hidden) << "four slots need no scrolling";

    // The counts are now shorter than the list of names. Rows without a count must be treated as
    // having no players, and not be read past the end.
    model.slot_players = {3, 4};
    panel->refresh(model);
    EXPECT_EQ((*state(48041).graphic)[0], 212);
    EXPECT_EQ((*state(48042).graphic)[0], 213);
    EXPECT_TRUE(state(48043).hidden) << "no count is no players";
}

TEST_F(OptionsPage, TheSlotListScrollsWithinItsEnds) {
    open(OptionsPanel::save_slots);
    // With eleven visible rows, fifteen slots leave first slots from 0 to 15 - 11 = 4.
    model.slot_names.assign(15, "game");
    panel->refresh(model);
    EXPECT_FALSE(state(48081).hidden);
    EXPECT_TRUE(state(48082).disabled);
    EXPECT_FALSE(state(48081).disabled);
    EXPECT_TRUE(state(48032).hidden) << "the last row gave its place to the arrows";
    const struct {
        std::int32_t steps;
        std::uint64_t first;
    } wheel[] = {{-1, 1}, {-100, 4}, {2, 2}, {100, 0}};
    // The steps build on each other: 0 goes to 1, then stops at 4, goes back to 2 and stops at 0.
    // The wheel counts as handled even when the list is already at its end.
    for (const auto& w : wheel) {
        EXPECT_TRUE(panel->wheel(w.steps, model));
        EXPECT_EQ(panel->first_slot, w.first) << w.steps;
    }
    // Two clicks more than the list can scroll; the last ones must leave it at 4.
    for (int i = 0; i < 6; ++i) click(48081);
    EXPECT_EQ(panel->first_slot, 4u);
    click(48082);
    EXPECT_EQ(panel->first_slot, 3u);
    // The pointer still rests on the up arrow after the click, so the help is that of the arrows.
    // With all lines the same, only its presence is checked, not its index.
    EXPECT_EQ(panel->help(std::vector<std::string>(200, "arrows"), model), "arrows");
    // The second row shows slot 3 + 1 = 4 while the list is scrolled, so the selection must be the
    // slot's number and not the row's.
    click(48062);
    EXPECT_EQ(panel->selected_slot, 4u);
    // The list shrinks below the page's height, as when saved games disappear, and the refresh has
    // to take the scroll position back to 0.
    model.slot_names.resize(3);
    panel->refresh(model);
    EXPECT_EQ(panel->first_slot, 0u);
    // The speech page has nothing to scroll, so the wheel is reported as not handled.
    panel->page = OptionsPanel::speech_page;
    EXPECT_FALSE(panel->wheel(1, model));
}

}  // namespace
