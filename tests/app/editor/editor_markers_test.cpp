/*
 * Checks how markers are set, chosen, named, deleted and restored in the editor, from the pure
 * lookups up to whole strokes and requests. MarkerScreen wraps the shared EditorScreen: open()
 * enters a sea with given markers, step() sends one phase of a mouse stroke, and requests go
 * through frame(). A stroke needs its begin before extend and end, and the markers page has to
 * stay open throughout. Markers are addressed by their position in the world's list, so most tests
 * compare that list, the selected index, the number of undo steps and the last log.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_markers.h"
#include "app/editor/editor_model.h"
#include "editor/operation.h"
#include "render/camera.h"
#include "tests/app/editor/editor_fixture.h"

namespace {

namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorRequest;
using tavro::render::TilePos;
using tavro_test::editing::EditorScreen;
using Kind = EditorRequest::Kind;
using Stroke = tapp::MapInput::Host::Stroke;

// Points and areas are told apart by the second field, 0 or 1. A point still has the size 1 x 1,
// which marker_at compares against the sizes of areas.
ts::ScenarioMarker point(std::string name, std::uint32_t x, std::uint32_t y) {
    return {std::move(name), 0, x, y, 1, 1};
}

ts::ScenarioMarker area(std::string name, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height) {
    return {std::move(name), 1, x, y, width, height};
}

std::vector<std::string> names_of(const std::vector<ts::ScenarioMarker>& markers) {
    std::vector<std::string> names;
    for (const ts::ScenarioMarker& marker : markers) names.push_back(marker.name);
    return names;
}

// The editor on a sea of 60 × 40 with the markers page open.
struct MarkerScreen {
    EditorScreen e;

    // May be called again on the same screen: it enters the editor anew, which drops the earlier
    // markers, selection and history. It answers false when there is no viewer, so asserting its
    // result is enough.
    bool open(std::vector<ts::ScenarioMarker> markers = {}, std::uint32_t width = 60,
              std::uint32_t height = 40) {
        if (!e.viewer) return false;
        ts::World sea = e.sea(width, height);
        // Set before entering, so these markers belong to the starting world and count as no undo
        // step.
        sea.markers = std::move(markers);
        if (!e.enter(std::move(sea)).ok()) return false;
        e.panel().page = tapp::EditorPanel::Page::markers;
        return true;
    }
    // One step as the map input sends it, keeping the log.
    bool step(std::optional<TilePos> tile, Stroke stroke) {
        // The log is replaced on each step. After a click or a drag it therefore holds only what
        // the end phase wrote.
        testing::internal::CaptureStderr();
        const bool taken = e.viewer->editor_stroke(tile, stroke, false);
        e.log = testing::internal::GetCapturedStderr();
        return taken;
    }
    void drag(TilePos from, TilePos to) {
        step(from, Stroke::begin);
        step(to, Stroke::extend);
        step(to, Stroke::end);
    }
    // A click is a stroke whose begin and end share one tile; the editor sees no separate event
    // for it.
    void click(TilePos tile) { drag(tile, tile); }
    EditorRequest ask(Kind kind, std::uint64_t index, std::string text = {}) const {
        EditorRequest request(kind);
        request.index = index;
        request.text = std::move(text);
        return request;
    }
    // A reference into the live world, so each call shows the present list; take a copy to compare
    // before and after.
    const std::vector<ts::ScenarioMarker>& markers() { return e.world().markers; }
    std::optional<std::uint64_t> selected() { return e.session().marker_selection; }
    std::size_t steps() { return e.session().document.history.undo_list().size(); }
};

TEST(MarkerAt, TheSmallestHolderAndTheEarlierOfEqualSize) {
    // "small" and "same" cover the same tiles, so only their order can decide between them. "far"
    // ends at 4294967290 + 10 = 4294967300, which no longer fits 32 bits.
    const std::vector<ts::ScenarioMarker> markers = {
        area("large", 0, 0, 10, 10), area("small", 2, 2, 3, 3),          area("same", 2, 2, 3, 3),
        point("dot", 9, 9),          area("far", 4294967290u, 0, 10, 1),
    };
    struct Case {
        // Wider than the markers' own coordinates, so that tiles left of the map and beyond the
        // 32-bit range can be asked for.
        long long x;
        long long y;
        std::optional<std::size_t> found;
    };
    // The right and lower edges are exclusive: a side of 3 from 2 covers 2 to 4, so (4, 4) still
    // finds "small" and (5, 5) falls through to "large". At (9, 9) the 1 x 1 point beats the area
    // around it. A sum wrapped to 32 bits would lose the tile 4294967295.
    const Case cases[] = {
        {3, 3, 1},
        {4, 4, 1},
        {5, 5, 0},
        {9, 9, 3},
        {10, 9, std::nullopt},
        {-1, 0, std::nullopt},
        {4294967295, 0, 4},
        {4294967300, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(tapp::marker_at(markers, c.x, c.y), c.found);
    }
    EXPECT_EQ(tapp::marker_at({}, 0, 0), std::nullopt);
}

// Only the names the editor gives count; a name written otherwise never
// hides a free number.
TEST(FreeMarkerName, TheLeastFreeNumber) {
    struct Case {
        const char* name;
        std::vector<std::string> taken;
        std::string free;
    };
    // The list's order is of no account, as the gap row shows: 1, 2 and 4 are taken in mixed order
    // and 3 is free. "marker_01" and "marker_+1" could be read as 1 but are not the text the
    // editor writes, so they do not take that number.
    const Case cases[] = {
        {"none", {}, "marker_1"},
        {"the first", {"marker_1"}, "marker_2"},
        {"a gap", {"marker_2", "marker_1", "marker_4"}, "marker_3"},
        {"written otherwise", {"marker_01", "marker_+1", "marker_1x", "marker_", "harbour"}, "marker_1"},
        {"too large to parse", {"marker_99999999999999999999999"}, "marker_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ts::ScenarioMarker> markers;
        for (const std::string& name : c.taken) markers.push_back(point(name, 0, 0));
        EXPECT_EQ(tapp::free_marker_name(markers), c.free);
    }
    // With 1 to 4096 all taken the search must go one further, past the highest number of markers
    // a map can hold.
    std::vector<ts::ScenarioMarker> many;
    for (std::uint32_t n = 4096; n >= 1; --n) many.push_back(point("marker_" + std::to_string(n), 0, 0));
    EXPECT_EQ(tapp::free_marker_name(many), "marker_4097");
}

// A click sets numbered points, each one undo step; a deleted marker's
// number is taken again.
TEST(EditorMarkers, ClicksSetNumberedPoints) {
    MarkerScreen m;
    ASSERT_TRUE(m.open());
    m.click({3, 4});
    EXPECT_EQ(m.markers(), (std::vector<ts::ScenarioMarker>{point("marker_1", 3, 4)}));
    EXPECT_EQ(m.selected(), 0u);
    EXPECT_EQ(m.e.session().notice, "Marker set: marker_1");
    EXPECT_FALSE(m.e.session().notice_problem);
    EXPECT_EQ(m.e.log, "editor: marker added\n");
    EXPECT_EQ(m.e.session().document.history.next_undo(), "markers");
    m.click({10, 11});
    EXPECT_EQ(names_of(m.markers()), (std::vector<std::string>{"marker_1", "marker_2"}));
    EXPECT_EQ(m.selected(), 1u);
    EXPECT_EQ(m.steps(), 2u);

    // Deleting goes by the request's index, not by the selection: marker_2 was selected here, and
    // marker_1 goes. The selection is empty afterwards all the same.
    m.e.frame({m.ask(Kind::marker_remove, 0)});
    EXPECT_EQ(names_of(m.markers()), (std::vector<std::string>{"marker_2"}));
    EXPECT_EQ(m.selected(), std::nullopt);
    EXPECT_EQ(m.e.session().notice, "Marker deleted: marker_1");
    EXPECT_EQ(m.e.log, "editor: marker removed\n");
    m.click({20, 20});
    // A reused number does not bring back the old place in the list; the new marker is appended.
    EXPECT_EQ(names_of(m.markers()), (std::vector<std::string>{"marker_2", "marker_1"}));
    EXPECT_EQ(m.markers()[1], point("marker_1", 20, 20));
    // Three clicks and one deletion.
    EXPECT_EQ(m.steps(), 4u);
}

TEST(EditorMarkers, AClickOnAMarkerSelectsTheSmallest) {
    MarkerScreen m;
    ASSERT_TRUE(m.open({area("large", 0, 0, 10, 10), area("small", 2, 2, 3, 3), area("same", 2, 2, 3, 3)}));
    m.e.session().notice = "before";
    // The candidates have 9, 9 and 100 tiles, so the two small ones tie and the earlier one is
    // chosen.
    m.click({3, 3});
    EXPECT_EQ(m.selected(), 1u) << "the small one, the earlier of two";
    m.click({8, 8});
    EXPECT_EQ(m.selected(), 0u);
    EXPECT_EQ(m.markers().size(), 3u);
    EXPECT_EQ(m.steps(), 0u);
    EXPECT_EQ(m.e.session().notice, "before") << "a selection tells nothing";
    // A drag that starts and ends on a marker sets a new one over it.
    m.drag({3, 3}, {4, 3});
    EXPECT_EQ(m.markers().size(), 4u);
    // Both end tiles belong to the area, so a drag from column 3 to 4 is 4 - 3 + 1 = 2 wide.
    EXPECT_EQ(m.markers()[3], area("marker_1", 3, 3, 2, 1));
}

// Both ends are kept on the map, in any order; what is left of a single
// tile is a point.
TEST(EditorMarkers, DragsAreKeptOnTheMap) {
    struct Case {
        const char* name;
        TilePos from;
        TilePos to;
        ts::ScenarioMarker made;
    };
    // Ends are first brought onto the 60 x 40 map and then ordered. From (55, 35) to (70, 50) the
    // end becomes (59, 39), which gives 59 - 55 + 1 = 5 columns and as many rows. In the last two
    // rows both ends land on (59, 39), and a single tile makes a point, not a 1 x 1 area.
    const Case cases[] = {
        {"backwards", {5, 6}, {2, 3}, area("marker_1", 2, 3, 4, 4)},
        {"a row", {7, 1}, {9, 1}, area("marker_1", 7, 1, 3, 1)},
        {"past the corner", {55, 35}, {70, 50}, area("marker_1", 55, 35, 5, 5)},
        {"one tile left of it", {59, 39}, {80, 90}, point("marker_1", 59, 39)},
        {"wholly outside", {61, 45}, {61, 45}, point("marker_1", 59, 39)},
    };
    // One screen for every row: each enters the editor again on its own map.
    MarkerScreen m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m.open());
        m.drag(c.from, c.to);
        EXPECT_EQ(m.markers(), std::vector<ts::ScenarioMarker>{c.made});
    }
}

// The phases' answers: a move without a tile keeps the end, a step without
// a started stroke is not taken, and no session takes none.
TEST(EditorMarkers, TheStrokesSteps) {
    MarkerScreen m;
    ASSERT_TRUE(m.open());
    EXPECT_FALSE(m.step(TilePos{1, 1}, Stroke::extend));
    EXPECT_FALSE(m.step(std::nullopt, Stroke::extend));
    EXPECT_FALSE(m.step(TilePos{1, 1}, Stroke::end));
    // A begin without a tile is taken, yet it starts no stroke, as the next check shows.
    EXPECT_TRUE(m.step(std::nullopt, Stroke::begin));
    EXPECT_FALSE(m.e.session().marker_stroke_start);
    EXPECT_TRUE(m.step(TilePos{1, 2}, Stroke::begin));
    EXPECT_TRUE(m.step(TilePos{4, 6}, Stroke::extend));
    EXPECT_TRUE(m.step(std::nullopt, Stroke::extend));
    EXPECT_EQ(m.e.session().marker_stroke_end, (tapp::EditorMapTile{4, 6}));
    // The end comes without a tile too and uses the last one kept, (4, 6). From (1, 2) that makes
    // 4 columns and 5 rows.
    EXPECT_TRUE(m.step(std::nullopt, Stroke::end));
    EXPECT_EQ(m.markers(), std::vector<ts::ScenarioMarker>{area("marker_1", 1, 2, 4, 5)});
    EXPECT_FALSE(m.e.session().marker_stroke_start);
    EXPECT_FALSE(m.e.session().marker_stroke_end);
    EXPECT_FALSE(m.step(TilePos{1, 1}, Stroke::end)) << "ended already";

    // A stroke begun here and ended on another page sets nothing.
    EXPECT_TRUE(m.step(TilePos{8, 8}, Stroke::begin));
    m.e.panel().page = tapp::EditorPanel::Page::document;
    EXPECT_FALSE(m.step(TilePos{8, 8}, Stroke::end));
    m.e.panel().page = tapp::EditorPanel::Page::markers;
    // The end on the other page already dropped the stroke, so going back to the markers page
    // cannot finish it.
    EXPECT_FALSE(m.step(TilePos{8, 8}, Stroke::end));
    EXPECT_EQ(m.markers().size(), 1u);

    m.e.viewer->leave_editor();
    // With the session gone the marker handler is called directly, so the refusal is its own and
    // not that of the general stroke handler.
    EXPECT_FALSE(m.e.viewer->editor_marker_stroke(TilePos{1, 1}, Stroke::begin));
    EXPECT_FALSE(m.e.viewer->editor_marker_stroke(TilePos{1, 1}, Stroke::end));
}

TEST(EditorMarkers, ChoosingARowSelectsAndShowsTheMarker) {
    MarkerScreen m;
    ASSERT_TRUE(m.open({point("a", 3, 4), area("b", 10, 20, 5, 4)}));
    // Both are set to something else first, so that the checks below can see them being cleared.
    m.e.session().notice = "before";
    m.e.session().notice_problem = true;
    m.e.frame({m.ask(Kind::marker_rename, 1)});
    EXPECT_EQ(m.selected(), 1u);
    EXPECT_EQ(m.e.session().notice, "");
    EXPECT_FALSE(m.e.session().notice_problem);
    // Starting from a copy of the viewer's camera leaves the centre as the only difference. The
    // middle tile of the area is 10 + 5 / 2 = 12 and 20 + 4 / 2 = 22 in whole numbers.
    tavro::render::Camera centred = m.e.viewer->camera;
    centred.center_on({12, 22});
    EXPECT_EQ(m.e.viewer->camera.center_x, centred.center_x);
    EXPECT_EQ(m.e.viewer->camera.center_y, centred.center_y);

    // Index 2 is one past the two markers; selecting, naming and deleting all ignore it.
    m.e.frame(
        {m.ask(Kind::marker_rename, 2), m.ask(Kind::marker_name, 2, "c"), m.ask(Kind::marker_remove, 2)});
    EXPECT_EQ(m.selected(), 1u) << "no marker 2";
    EXPECT_EQ(names_of(m.markers()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m.steps(), 0u);
}

TEST(EditorMarkers, TheNameRules) {
    struct Case {
        const char* name;
        std::string typed;
        std::string notice;  // empty: the notice stays
        bool problem;
        std::string log;
        std::string stored;
    };
    // A marker's own name is no clash with itself and changes nothing, so it adds neither a notice
    // nor an undo step. The lengths 65 and 64 lie on either side of the limit. Each refusal keeps
    // the stored name.
    const Case cases[] = {
        {"its own name", "a", "", false, "", "a"},
        {"a capital", "Harbour", "Lower case letters, digits and _, at most 64 characters.", true,
         "editor: a marker's name refused\n", "a"},
        {"a letter of Windows-1252", "caf\xE9", "Lower case letters, digits and _, at most 64 characters.",
         true, "editor: a marker's name refused\n", "a"},
        {"too long", std::string(65, 'x'), "Lower case letters, digits and _, at most 64 characters.", true,
         "editor: a marker's name refused\n", "a"},
        {"another's", "b", "There is a marker \"b\" already.", true, "editor: a marker's name taken\n", "a"},
        {"a free one", "harbour_2", "Marker renamed: harbour_2", false, "editor: marker renamed\n",
         "harbour_2"},
        {"the longest", std::string(64, 'x'), "Marker renamed: " + std::string(64, 'x'), false,
         "editor: marker renamed\n", std::string(64, 'x')},
    };
    // One screen for every row: each enters the editor again on a fresh sea
    // with its two markers, in a new session with no history.
    MarkerScreen m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m.open({point("a", 3, 4), point("b", 5, 6)}));
        m.e.session().notice = "before";
        m.e.frame({m.ask(Kind::marker_name, 0, c.typed)});
        EXPECT_EQ(m.e.session().notice, c.notice.empty() ? "before" : c.notice);
        EXPECT_EQ(m.e.session().notice_problem, c.problem);
        EXPECT_EQ(m.e.log, c.log);
        EXPECT_EQ(m.markers()[0].name, c.stored);
        EXPECT_EQ(m.markers()[1].name, "b");
        EXPECT_EQ(m.steps(), c.stored == "a" ? 0u : 1u);
    }
}

// The selection follows its marker by name through undo and redo, and a
// marker that a step brings back or renames becomes the selection.
TEST(EditorMarkers, TheSelectionAcrossUndoAndRedo) {
    MarkerScreen m;
    ASSERT_TRUE(m.open({point("a", 1, 1), point("b", 2, 2), point("c", 3, 3)}));
    // Both requests are served in one frame, in this order, so marker b is selected at the moment
    // it is deleted.
    m.e.frame({m.ask(Kind::marker_rename, 1), m.ask(Kind::marker_remove, 1)});
    EXPECT_EQ(m.selected(), std::nullopt);
    m.e.frame({m.e.ask(Kind::undo)});
    EXPECT_EQ(names_of(m.markers()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(m.selected(), 1u) << "new by name";
    m.e.frame({m.e.ask(Kind::redo)});
    EXPECT_EQ(m.selected(), std::nullopt) << "its marker went";

    // "c" moves up when "a" goes and back when it returns.
    m.e.frame({m.ask(Kind::marker_rename, 1)});
    // Makes sure the redo really left a and c, as the steps below rely on c being at index 1.
    ASSERT_EQ(m.markers()[1].name, "c");
    m.e.frame({m.ask(Kind::marker_remove, 0)});
    // With a gone, index 0 is c. The undo then puts a in front of it, and the name that is new to
    // the list wins over the marker selected until then.
    m.e.session().marker_selection = 0;
    m.e.frame({m.e.ask(Kind::undo)});
    EXPECT_EQ(m.selected(), 0u) << "the restored a, new by name";
    // The list is a, c again, so this selects c. The redo takes a away without bringing in a new
    // name, and the index drops from 1 to 0 to stay on c.
    m.e.session().marker_selection = 1;
    m.e.frame({m.e.ask(Kind::redo)});
    EXPECT_EQ(names_of(m.markers()), (std::vector<std::string>{"c"}));
    EXPECT_EQ(m.selected(), 0u) << "c followed";

    // A rename undone selects the old name, which is new to the list.
    m.e.frame({m.ask(Kind::marker_name, 0, "d")});
    // With no selection to follow, the result below can only come from the name that reappears.
    m.e.session().marker_selection.reset();
    m.e.frame({m.e.ask(Kind::undo)});
    EXPECT_EQ(m.markers()[0].name, "c");
    EXPECT_EQ(m.selected(), 0u);
}

TEST(EditorMarkers, FromNoneToOneAndBack) {
    MarkerScreen m;
    ASSERT_TRUE(m.open());
    m.click({5, 5});
    m.e.frame({m.e.ask(Kind::undo)});
    EXPECT_TRUE(m.markers().empty());
    EXPECT_EQ(m.selected(), std::nullopt);
    // Nothing was selected before the redo, so the marker it brings back is picked for being new.
    m.e.frame({m.e.ask(Kind::redo)});
    EXPECT_EQ(m.selected(), 0u);
}

// 4096 markers are the most: a click on an empty tile is refused, one on a
// marker still selects it.
TEST(EditorMarkers, NoMoreThan4096) {
    std::vector<ts::ScenarioMarker> markers;
    // 128 markers to a row fill the rows 0 to 31 except for the last tile, so row 40 is free for
    // new ones. Names without the editor's pattern leave marker_1 unused.
    for (std::uint32_t i = 0; i < 4095; ++i)
        markers.push_back(point("m" + std::to_string(i), i % 128, i / 128));
    MarkerScreen m;
    ASSERT_TRUE(m.open(markers, 128, 64));
    m.click({0, 40});
    ASSERT_EQ(m.markers().size(), 4096u) << "the 4096th";
    EXPECT_EQ(m.markers().back(), point("marker_1", 0, 40));
    m.click({1, 40});
    EXPECT_EQ(m.markers().size(), 4096u);
    EXPECT_EQ(m.e.session().notice, "No more than 4096 markers.");
    EXPECT_TRUE(m.e.session().notice_problem);
    EXPECT_EQ(m.e.log, "editor: too many markers\n");
    // Only the 4096th marker made a step; the refused click left the history alone.
    EXPECT_EQ(m.steps(), 1u);
    m.click({5, 1});
    // Column 5 of row 1 is marker 1 * 128 + 5 = 133.
    EXPECT_EQ(m.selected(), 133u);
    EXPECT_EQ(m.e.viewer->editor_model().markers.size(), 4096u);
}

TEST(EditorMarkers, TheModel) {
    MarkerScreen m;
    ASSERT_TRUE(m.open({point("a", 3, 4), area("b_2", 10, 20, 5, 4)}));
    m.e.session().marker_selection = 1;
    tapp::EditorModel model = m.e.viewer->editor_model();
    // Points show their position only, areas their size as well. The sign between the sides is a
    // single Windows-1252 byte, and the space after it ends the hexadecimal escape before the 4.
    EXPECT_EQ(model.markers,
              (std::vector<tapp::EditorMarkerRow>{{"a", "point 3, 4"}, {"b_2", "area 10, 20, 5 \xD7 4"}}));
    EXPECT_EQ(model.selected_marker, 1u);
    // Index 2 is past the two rows. The model then reports no selection, so its reader never gets
    // an index without a row.
    m.e.session().marker_selection = 2;
    EXPECT_EQ(m.e.viewer->editor_model().selected_marker, std::nullopt);
    m.e.viewer->leave_editor();
    // Without a session the model can still be asked for, and its list of markers is empty.
    model = m.e.viewer->editor_model();
    EXPECT_TRUE(model.markers.empty());
}

}  // namespace
