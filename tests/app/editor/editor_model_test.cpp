/*
 * Checks the snapshots that the editor hands to its HUD: the model of the document, the rows about
 * the selection, and the chrome with its key labels and status line. The tests build an
 * EditorScreen, stop if it has no viewer, and in all but the first of them put a world into a
 * session with enter. They then change the session, panel, settings or input in place and compare
 * what editor_model, editor_properties or editor_chrome returns. Tests of the order of work go
 * through frame instead, which applies requests before the HUD's copies are made. Expected texts
 * are partly derived from the loaded world and buildings, so those tests do not depend on one
 * particular sample.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/building_names.h"
#include "app/editor/editor_model.h"
#include "app/startup/data_folder.h"
#include "app/startup/island_presets.h"
#include "editor/terrain_pieces.h"
#include "sim/generation/package_islands.h"
#include "sim/world/climate.h"
#include "tests/app/editor/editor_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorModel;
using tapp::EditorPanel;
using tapp::EditorPick;
using tapp::EditorProperty;
using tapp::EditorRequest;
using tavro_test::editing::EditorScreen;

using Page = EditorPanel::Page;
using Rows = std::vector<EditorProperty>;

// The sample game as a map that no longer runs.
ts::World halted_sample(const EditorScreen& e) {
    // A local world, so a test can still add ships, units or a plan to it before moving it into
    // enter.
    ts::World world = e.game_world();
    world.simulation_state.clear();
    return world;
}

// The test never calls enter, so there is no session. The settings and switches are first set
// against the expected defaults: a model that read them would show the music off, a volume of 0
// and the owners on, and the test would fail.
TEST(EditorModel, DefaultsWithoutASession) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    e.viewer->settings.audio.music = false;
    e.viewer->settings.audio.music_volume = -4000;
    e.viewer->view_switches.fill(true);
    const EditorModel model = e.viewer->editor_model();
    EXPECT_TRUE(model.music_on) << "nothing is read without a session";
    EXPECT_TRUE(model.effects_on);
    EXPECT_EQ(model.music_volume, 4000);
    EXPECT_EQ(model.effects_volume, 4000);
    // The used size starts at 1 by 1, not 0. PageBoundMembersAreEmptyOnOtherPages relies on this
    // pair to tell that the size was not worked out.
    EXPECT_EQ(model.used_width, 1u);
    EXPECT_EQ(model.used_height, 1u);
    EXPECT_TRUE(model.name.empty());
    // Joining the flags with || makes one assertion cover them all: a single true flag fails the
    // line. The sums of counts below work the same way with 0.
    EXPECT_FALSE(model.changed || model.can_undo || model.can_redo || model.from_slot || model.placing);
    EXPECT_FALSE(model.show_owners || model.show_island_numbers || model.show_coordinates || model.has_plan);
    EXPECT_EQ(model.width + model.height, 0u);
    EXPECT_EQ(model.island_count + model.placeholder_count + model.player_count + model.piece_count, 0u);
    EXPECT_TRUE(model.climates.empty() && model.files.empty() && model.properties.empty() &&
                model.landscapes.empty() && model.found.empty() && model.own_scenarios.empty());
    EXPECT_TRUE(model.template_text.empty() && model.piece_name.empty() && model.selection_title.empty());
    EXPECT_FALSE(model.island || model.placeholder);
    EXPECT_EQ(model.terrain, tapp::EditorTerrain{.shape = 0}) << "every terrain setting 0";
    EXPECT_EQ(model.piece_id + model.piece_width + model.piece_height + model.clip_width + model.clip_height,
              0u);
    EXPECT_FALSE(model.piece_turns || model.area_selected);
}

// The settings store a volume from -4000 to 0, while the model shows 0 to 4000: the stored value
// plus 4000, held within that range. A stored -1000 shows as 3000, and -5000 falls below the range
// and shows as 0.
TEST(EditorModel, VolumesOnTheSoundScale) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    struct Case {
        std::int32_t stored;
        std::int32_t shown;
    };
    for (const Case c : {Case{-4000, 0}, Case{0, 4000}, Case{-5000, 0}, Case{100, 4000}, Case{-1000, 3000}}) {
        SCOPED_TRACE(c.stored);
        e.viewer->settings.audio.music_volume = c.stored;
        // The effects get the mirrored value, so mixing up the two channels would be noticed. With
        // -1000 for the music the effects store -3000 and show 1000; with -5000 they store 1000,
        // which is above the range and shows as 4000.
        e.viewer->settings.audio.effect_volume = -4000 - c.stored;
        const EditorModel model = e.viewer->editor_model();
        EXPECT_EQ(model.music_volume, c.shown);
        EXPECT_EQ(model.effects_volume, std::clamp(-c.stored, 0, 4000));
    }
    // The two switches are set opposite to each other and then swapped, so a model that reads one
    // of them for both fails in either half.
    e.viewer->settings.audio.music = false;
    e.viewer->settings.audio.effects = true;
    EditorModel model = e.viewer->editor_model();
    EXPECT_FALSE(model.music_on);
    EXPECT_TRUE(model.effects_on);
    e.viewer->settings.audio.music = true;
    e.viewer->settings.audio.effects = false;
    model = e.viewer->editor_model();
    EXPECT_TRUE(model.music_on);
    EXPECT_FALSE(model.effects_on);
}

// The frame hands the HUD a model of the state after the frame's requests.
TEST(EditorModel, ChangedAfterAnEditAndBackAtTheSavedStep) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea(500, 350)).ok());
    // A reference into the HUD, not a copy: after each frame it shows the model that the frame has
    // put there, with no need to fetch it again.
    const EditorModel& shown = e.viewer->hud->editor_model;
    // A frame without requests builds the first model, which gives the state at the saved step to
    // compare the later ones with.
    e.frame();
    EXPECT_FALSE(shown.changed);
    EXPECT_FALSE(shown.can_undo || shown.can_redo);
    EXPECT_EQ(shown.width, 500u);
    EXPECT_EQ(shown.height, 350u);

    // The resize is one step in the history. It leads away from the saved step, so the map counts
    // as changed, and the one undo further down is enough to come back.
    EditorRequest resize = e.ask(EditorRequest::Kind::world_size);
    resize.width = 520;
    resize.height = 360;
    e.frame({resize});
    EXPECT_TRUE(shown.changed) << e.log;
    EXPECT_TRUE(shown.can_undo);
    EXPECT_FALSE(shown.can_redo);
    EXPECT_EQ(shown.width, 520u) << "the size after the request";
    EXPECT_EQ(shown.notice, e.session().notice);
    EXPECT_FALSE(shown.notice.empty());

    // Undo makes the step available for redo and brings the old width of 500 back. The changed
    // flag follows the position in the history, not the fact that something was once edited.
    e.frame({e.ask(EditorRequest::Kind::undo)});
    EXPECT_FALSE(shown.changed) << "back at the saved step";
    EXPECT_FALSE(shown.can_undo);
    EXPECT_TRUE(shown.can_redo);
    EXPECT_EQ(shown.width, 500u);
    e.frame({e.ask(EditorRequest::Kind::redo)});
    EXPECT_TRUE(shown.changed);

    // A saved map is unchanged at its own step only.
    e.session().document.saved_serial = e.session().document.history.current_serial();
    e.frame();
    EXPECT_FALSE(shown.changed);
    e.frame({e.ask(EditorRequest::Kind::undo)});
    EXPECT_TRUE(shown.changed);
}

TEST(EditorModel, TheDocumentsNameCountsAndView) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    // The first two players are given states that the count must treat differently, so at least
    // two are needed. Player 0 is human and defeated and still counts; player 1 is a computer
    // player who is gone and does not.
    ts::World world = halted_sample(e);
    ASSERT_GE(world.players.size(), 2u);
    world.players[0].kind = ts::PlayerKind::human;
    world.players[0].state = ts::PlayerState::defeated;
    world.players[1].kind = ts::PlayerKind::computer;
    world.players[1].state = ts::PlayerState::gone;
    // Starts at 1 for player 0, and the loop skips player 1. From player 2 on a player counts if
    // the kind is not nobody and the state is not gone, whatever the sample game holds.
    std::uint64_t playing = 1;
    for (std::size_t p = 2; p < world.players.size(); ++p) {
        const bool plays = world.players[p].kind != ts::PlayerKind::nobody;
        playing += plays && world.players[p].state != ts::PlayerState::gone ? 1 : 0;
    }
    // Read before the world is moved into enter; afterwards the local world must not be asked for
    // its islands any more.
    const std::uint64_t islands = world.islands.size();
    ASSERT_TRUE(e.enter(std::move(world), e.data.path / "Bay of Storms.tavro").ok());
    // These six switches and the six set further down are exact opposites, so a member bound to
    // the wrong switch can pass one half but not both, unless the two switches have the same
    // pattern. The ApplyEditor test pins the owners to index 0.
    e.viewer->view_switches = {true, false, true, false, true, true};
    e.viewer->editor_entries = {{"one", "group"}};
    e.session().check_lines = {{"fault", tapp::EditorCheckLine::fault, tapp::EditorCheckLine::island, 2}};
    EditorModel model = e.viewer->editor_model();
    // The name comes from the file's path without its folder and extension: "Bay of Storms.tavro"
    // gives "Bay of Storms".
    EXPECT_EQ(model.name, "Bay of Storms");
    EXPECT_EQ(model.island_count, islands);
    EXPECT_EQ(model.player_count, playing) << "the defeated count, the gone not";
    EXPECT_TRUE(model.show_owners) << "the owners' switch";
    EXPECT_FALSE(model.show_island_numbers);
    EXPECT_FALSE(model.show_coordinates) << "the frame rate's switch is not the coordinates'";
    EXPECT_EQ(model.files, e.viewer->editor_entries);
    EXPECT_EQ(model.check_lines, e.session().check_lines);
    EXPECT_FALSE(model.from_slot);

    e.viewer->view_switches = {false, true, false, true, false, false};
    // With the file path empty the model takes the session's own name, and the slot that is set
    // marks the map as coming from a slot.
    e.session().file.clear();
    e.session().name = "From the slot";
    e.session().slot = 3;
    model = e.viewer->editor_model();
    EXPECT_EQ(model.name, "From the slot");
    EXPECT_TRUE(model.from_slot);
    EXPECT_TRUE(model.show_island_numbers && model.show_coordinates);
    EXPECT_FALSE(model.show_owners);
}

// The work of a page's members is done only while that page shows.
TEST(EditorModel, PageBoundMembersAreEmptyOnOtherPages) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(halted_sample(e)).ok());
    const fs::path scenarios = tapp::data_folder() / "scenarios";
    fs::create_directories(scenarios);
    // The content is no valid map, and the name is still expected in the list: the listing goes by
    // the file name. The .tavro file appears as "Harbour" without its extension, and the .txt file
    // next to it must be left out.
    std::ofstream(scenarios / "Harbour.tavro") << "x";
    std::ofstream(scenarios / "notes.txt") << "x";
    // The loop counts through the page values up to and including test_as. A page whose value lies
    // above it would not be visited, so the bound has to follow such an addition.
    for (std::uint8_t value = 0; value <= static_cast<std::uint8_t>(Page::test_as); ++value) {
        const Page page = static_cast<Page>(value);
        SCOPED_TRACE(int{value});
        e.panel().page = page;
        const EditorModel model = e.viewer->editor_model();
        // Comparing two truth values checks both directions: the list is filled on its own page
        // and empty on the others. The lines below do the same for the other members.
        EXPECT_EQ(!model.landscapes.empty(), page == Page::new_map);
        // Anything other than 1 by 1 means that the used size was worked out. This needs a map
        // with islands, which is why the test enters the sample game and not an empty sea.
        EXPECT_EQ(model.used_width != 1 || model.used_height != 1, page == Page::world_size);
        EXPECT_EQ(model.own_scenarios,
                  page == Page::save ? std::vector<std::string>{"Harbour"} : std::vector<std::string>{});
        EXPECT_EQ(!model.template_text.empty(), page == Page::islands);
        EXPECT_TRUE(model.found.empty()) << "no find text is typed";
    }
    e.panel().page = Page::new_map;
    EditorModel model = e.viewer->editor_model();
    ASSERT_FALSE(model.landscapes.empty());
    EXPECT_EQ(model.landscapes.front(), tapp::landscape_choice_name(0));
    e.panel().page = Page::world_size;
    model = e.viewer->editor_model();
    EXPECT_LE(model.used_width, model.width);
    EXPECT_LE(model.used_height, model.height);
}

// The islands page's template: the choice wraps round the count of the
// climate and size class, and package templates follow the game's.
TEST(EditorModel, TheTemplateText) {
    // Two package islands that differ in id and climate. The calls below ask for climate 0, so
    // just the northern one counts. It stands second in the list, which shows that its place among
    // the matches decides its number, not its place in the list.
    ts::PackageIsland reef;
    reef.id = "isles:reef";
    reef.climate = 0;
    reef.size_class = 0;
    reef.names = {{"de", "Riff"}, {"en", "Reef"}};
    ts::PackageIsland southern = reef;
    southern.id = "isles:south";
    southern.climate = 1;
    const std::vector<ts::PackageIsland> islands = {southern, reef};
    struct Case {
        std::uint32_t own;
        std::uint64_t number;
        std::vector<ts::PackageIsland> islands;
        std::string text;
    };
    // The count is the game's own templates plus the matching package islands, and the choice is
    // taken modulo that count. 51 * 3 + 4 = 157 leaves 4, shown as 5/51. With one package island
    // the count is 52: choice 51 is the first past the game's own and shows its name, and 52 wraps
    // to 1. A count of 0 must not be divided by, and gives 1/0.
    const Case cases[] = {
        {51, 0, {}, "Template 1/51"},      {51, 50, {}, "Template 51/51"},
        {51, 51, {}, "Template 1/51"},     {51, 51 * 3 + 4, {}, "Template 5/51"},
        {0, 0, {}, "Template 1/0"},        {0, 12345, {}, "Template 1/0"},
        {51, 51, islands, "Reef (52/52)"}, {51, 52, islands, "Template 1/52"},
        {51, 7, islands, "Template 8/52"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tapp::island_template_text(c.islands, c.own, 0, 0, c.number), c.text);
    }

    // The page's climate choice: 1 south; from 2 the world's climates, past
    // them by the choice's lowest bit. The size class stops at 4.
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    // A climate of the world that behaves like the south. It is the single entry in the list, so
    // choice 2 means this climate, and 3 and above lie past the list.
    ts::Climate like_south;
    like_south.id = "isles:warm";
    like_south.like = 1;
    e.world().balance.climates = {like_south};
    e.panel().page = Page::islands;
    struct Choice {
        std::uint8_t climate;
        std::uint8_t size_class;
        std::uint64_t number;
        std::string text;
    };
    // Number 5 tells the climates apart in size class 4. The south has 6 templates and shows 6/6;
    // the north has 5, so 5 wraps to 1/5. Choice 2 goes south through the climate's like value, 3
    // through its lowest bit, and 4 goes north. Size class 9 is held at 4, so number 6 wraps to
    // 1/6. In class 3, 70 modulo 63 leaves 7, shown as 8/63.
    for (const Choice& c : {Choice{0, 4, 0, "Template 1/5"}, Choice{1, 9, 6, "Template 1/6"},
                            Choice{2, 4, 5, "Template 6/6"}, Choice{3, 4, 5, "Template 6/6"},
                            Choice{4, 4, 5, "Template 1/5"}, Choice{1, 3, 70, "Template 8/63"}}) {
        SCOPED_TRACE(c.text);
        e.panel().island_draft.climate = c.climate;
        e.panel().island_draft.size_class = c.size_class;
        e.panel().island_draft.number = c.number;
        EXPECT_EQ(e.viewer->editor_model().template_text, c.text);
    }
}

// A piece number beyond the group's end must show the last piece of the group. The test takes that
// last ground piece as its subject and varies its growth, so one table checks both the limit and
// the fertility text.
TEST(EditorModel, TheTerrainPieceStaysInItsGroup) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    std::vector<const ta::BuildingType*> ground =
        tavro::editor::terrain_pieces(e.viewer->buildings, tavro::editor::TerrainGroup::ground);
    ASSERT_GE(ground.size(), 2u);
    const ta::BuildingType& last = *ground.back();
    ASSERT_EQ(last.kind, 11);
    // The pieces come as pointers to const. The same type is therefore looked up by its id in the
    // viewer's own table, where the loop below can change its growth.
    ta::BuildingType* growing = nullptr;
    for (ta::BuildingType& type : e.viewer->buildings.types) {
        if (type.id == last.id) growing = &type;
    }
    ASSERT_NE(growing, nullptr);
    e.session().terrain.group = 0;
    // The area and the clip are independent of the piece. They are set here so that the loop can
    // check that the model reports them next to it.
    e.session().area = tapp::EditorArea{0, 1, 1, 3, 4};
    e.session().clip.width = 3;
    e.session().clip.height = 4;
    const std::string bare = tapp::building_name(last, e.viewer->buildings, e.viewer->hud->texts);
    const std::string id = " (" + std::to_string(last.id) + ")";
    // building_name may end in the type's id in brackets, which the model leaves out. An id of 12,
    // for example, gives a suffix " (12)" of five characters to cut off. A name made of nothing
    // but the suffix is kept whole, so the result does not become empty.
    const std::string cut =
        bare.size() > id.size() && bare.ends_with(id) ? bare.substr(0, bare.size() - id.size()) : bare;
    struct Case {
        std::uint64_t piece;
        std::uint8_t growth;
        std::string percent;
    };
    // The fertility is the growth in 128ths as a percentage, rounded to the nearest whole number:
    // 64 gives 50, 127 gives 99.2 and so 99, and 1 gives 0.8 and so 1. The piece numbers cover the
    // last valid index, the first one past it and the largest 64-bit value.
    for (const Case& c : {Case{1000, 64, "50"}, Case{ground.size() - 1, 128, "100"}, Case{~0ull, 1, "1"},
                          Case{ground.size(), 0, "0"}, Case{ground.size(), 127, "99"}}) {
        SCOPED_TRACE(c.piece);
        growing->edge_growth = c.growth;
        e.session().terrain.piece = c.piece;
        const EditorModel model = e.viewer->editor_model();
        // The limit applies to the piece that is shown, not to the setting. The model's terrain
        // still carries the number from the session, even 1000, while piece_id below is that of
        // the last piece.
        EXPECT_EQ(model.terrain, e.session().terrain);
        EXPECT_EQ(model.piece_count, ground.size());
        EXPECT_EQ(model.piece_id, last.id) << "past the end: the last piece";
        EXPECT_EQ(model.piece_name, cut + ", fertility " + c.percent + " %");
        EXPECT_EQ(model.piece_width, last.size_x);
        EXPECT_EQ(model.piece_height, last.size_y);
        EXPECT_EQ(model.piece_turns, last.rotations != 0);
        EXPECT_TRUE(model.area_selected);
        EXPECT_EQ(model.clip_width, 3u);
        EXPECT_EQ(model.clip_height, 4u);
    }

    // Other groups show the piece's name alone; a group beyond the last has none.
    e.session().terrain.piece = 0;
    for (std::uint8_t group = 1; group <= 8; ++group) {
        SCOPED_TRACE(int{group});
        e.session().terrain.group = group;
        const auto pieces = tavro::editor::terrain_pieces(e.viewer->buildings,
                                                          static_cast<tavro::editor::TerrainGroup>(group));
        const EditorModel model = e.viewer->editor_model();
        EXPECT_EQ(model.piece_count, pieces.size());
        // A group without pieces has id 0 and no name. The continue also keeps the lines below
        // from calling front on an empty list.
        if (pieces.empty()) {
            EXPECT_EQ(model.piece_id, 0u);
            EXPECT_TRUE(model.piece_name.empty());
            continue;
        }
        EXPECT_EQ(model.piece_id, pieces.front()->id);
        EXPECT_EQ(model.piece_name.find("fertility"), std::string::npos) << model.piece_name;
        EXPECT_EQ(model.piece_name.find(" (" + std::to_string(pieces.front()->id) + ")"), std::string::npos);
    }
}

// A building of the sample game with a city: its origin tile and the tile
// next to it, which the building covers too.
struct CityBuilding {
    // The island is an index into the world's list; x and y count from the island's corner, not
    // from the map's. Callers add the island's own position to get a place on the map.
    std::uint16_t island = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t next_x = 0;
    const ta::BuildingType* type = nullptr;
    // Points into the cities of the world that was searched, so it holds only while that world
    // lives and its list of cities is not changed.
    const ts::City* city = nullptr;
};

// Walks over the tiles of each island and returns the first building that fits, or nothing if
// there is none. A building whose city is not found in the world's list is passed over and the
// search goes on.
std::optional<CityBuilding> city_building(const tapp::MapViewer& v, const ts::World& world) {
    for (std::uint16_t i = 0; i < world.islands.size(); ++i) {
        const ts::IslandMap& map = world.islands[i].map;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            // Written as x + 1 < width so that the neighbour stays on the island and a width of 0
            // gives no round at all; width - 1 would wrap round in unsigned arithmetic.
            for (std::uint32_t x = 0; x + 1 < map.width; ++x) {
                const ts::SubTile here = map.sub_tile(v.buildings, x, y);
                const ts::SubTile next = map.sub_tile(v.buildings, x + 1, y);
                // A sub-tile names the origin of the building that covers it. The first tile must
                // be its own origin, and the next one must name that same origin. Comparing the
                // type alone would also accept two separate buildings of one type side by side.
                if (here.type == nullptr || here.x != x || here.y != y || next.type != here.type ||
                    next.x != x || next.y != y)
                    continue;
                for (const ts::City& city : world.cities) {
                    // The number of a city is matched together with its island, since the cell on
                    // the map holds the number without the island.
                    if (city.island == i && city.number == map.cell(x, y).city)
                        return CityBuilding{i, x, y, x + 1, here.type, &city};
                }
            }
        }
    }
    return std::nullopt;
}

// Covers sea, island, building, ship, unit and placeholder with picks that match and picks that
// must not. The ships, units and plan are added before enter, because the world is moved into the
// session there.
TEST(EditorProperties, TheSixSelectionKinds) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = halted_sample(e);
    ASSERT_FALSE(world.islands.empty());
    ts::Ship ship;
    ship.name = "Hope";
    ship.owner = 0;
    ship.x = 20;
    ship.y = 30;
    ship.cannons = 4;
    // The entry that starts with 0 must not add its 999 to the cargo. The other two, 100 and 29,
    // together make the expected "4 t".
    ship.cargo = {{5, 100, 0, 0}, {0, 999, 0, 0}, {7, 29, 0, 0}};
    world.add_ship(ship);
    // The id is read back from the world after adding, because the selection finds ships and units
    // by id and not by their place in the list.
    const std::uint32_t ship_id = world.ships.back().id;
    ts::Soldier spearman;
    spearman.figure = 33;
    // An owner number past the list of players must be shown as "-" and must not be used as an
    // index.
    spearman.owner = 200;
    // Units stand at 4096 steps to a tile. 4095 is still tile 0, and the slightly negative -5 must
    // be shown as 0 too, not as -1. The patrol below at 4096 * 7 + 5 stands on tile 7.
    spearman.x = 4095;
    spearman.y = -5;
    world.add_soldier(spearman);
    const std::uint32_t spearman_id = world.soldiers.back().id;
    ts::Soldier patrol;
    patrol.figure = 1;
    patrol.owner = 0;
    patrol.x = 4096 * 7 + 5;
    patrol.y = 4096 * 3;
    patrol.patrolling = 1;
    // This target is given in half tiles, so 21 and 9 are halved and rounded down to "to 10, 4" in
    // the patrol's row.
    patrol.patrol[1].kind = ts::Target::kHalfPoint;
    patrol.patrol[1].x = 21;
    patrol.patrol[1].y = 9;
    world.add_soldier(patrol);
    const std::uint32_t patrol_id = world.soldiers.back().id;
    ts::PlannedIslands plan;
    // The first entry shows as random in both respects: 0xFFFF gives the template "random" and the
    // leading 2 the climate "By its place". The second has a fixed template, 12, and the leading 0
    // makes it northern.
    plan.plan.islands = {{2, 1, 0, 240, 0xFFFF, 40, 50}, {0, 4, 0, 241, 12, 3, 4}};
    world.set_planned_islands(plan);
    ASSERT_TRUE(e.enter(std::move(world)).ok());
    // From here on the session's world is used, because the local one has been moved away. The
    // building found below points into this world, which the cases leave unchanged.
    const ts::World& w = e.world();
    const ts::WorldIsland& first = w.islands[0];
    const std::optional<CityBuilding> building = city_building(*e.viewer, w);
    ASSERT_TRUE(building) << "the sample game has a city's building wider than a tile";
    const ts::WorldIsland& home = w.islands[building->island];
    const std::string owner = e.viewer->editor_player_label(w.players[0]);
    // The same rule as for the spearman: a city whose owner lies outside the list of players is
    // shown with "-".
    const std::string city_owner = building->city->owner < w.players.size()
                                       ? e.viewer->editor_player_label(w.players[building->city->owner])
                                       : "-";
    std::uint64_t first_cities = 0;
    for (const ts::City& city : w.cities) first_cities += city.island == 0 ? 1 : 0;
    const auto text = [](auto value) { return std::to_string(value); };
    const auto at = [&](auto x, auto y) { return text(x) + ", " + text(y); };

    // An empty title means that the pick matches nothing and the model must stay untouched.
    struct Case {
        const char* what;
        EditorPick pick;
        std::string title;
        Rows rows;
    };
    // Positions are places on the map, so a building adds its island's position to its own, and
    // numbers shown to the user start at 1. A building matches at its origin tile alone. The
    // misses sit right at the limits: x equal to the width, -1, an index equal to the count. The
    // byte D7 is the multiplication sign in a single-byte character set.
    const Case cases[] = {
        {"nothing", {}, "", {}},
        {"a sea tile", {EditorPick::sea, 0, 12, 7, 0}, "Sea", {{"Position", "12, 7"}}},
        {"a sea tile off the map", {EditorPick::sea, 0, static_cast<std::int32_t>(w.width), 7, 0}, "", {}},
        {"a sea tile before the map", {EditorPick::sea, 0, -1, 7, 0}, "", {}},
        {"an island",
         {EditorPick::island, 0, 3, 3, 0},
         "Island 1",
         {{"Position", at(first.x, first.y)},
          {"Size", text(first.map.width) + " \xD7 " + text(first.map.height)},
          {"Climate", (first.climate & 1) != 0 ? "South" : "North"},
          {"Ore deposits", text(first.deposits.size())},
          {"Cities", text(first_cities)}}},
        {"an island past the last",
         {EditorPick::island, static_cast<std::uint16_t>(w.islands.size()), 0, 0, 0},
         "",
         {}},
        {"a building at its origin",
         {EditorPick::building, building->island, static_cast<std::int32_t>(building->x),
          static_cast<std::int32_t>(building->y), 0},
         tapp::building_name(*building->type, e.viewer->buildings, e.viewer->hud->texts),
         {{"Island", text(building->island + 1)},
          {"Position", at(home.x + building->x, home.y + building->y)},
          {"City", tapp::city_name(*building->city)},
          {"Owner", city_owner}}},
        {"a building off its origin",
         {EditorPick::building, building->island, static_cast<std::int32_t>(building->next_x),
          static_cast<std::int32_t>(building->y), 0},
         "",
         {}},
        {"a ship",
         {EditorPick::ship, 0, 0, 0, ship_id},
         "Hope",
         {{"Owner", owner}, {"Position", "20, 30"}, {"Cannons", "4"}, {"Cargo", "4 t"}}},
        {"a ship that is gone", {EditorPick::ship, 0, 0, 0, ship_id + 100}, "", {}},
        {"a spearman before the first tile",
         {EditorPick::unit, 0, 0, 0, spearman_id},
         "Spearman (natives)",
         {{"Owner", "-"}, {"Position", "0, 0"}}},
        {"a patrol",
         {EditorPick::unit, 0, 0, 0, patrol_id},
         "Swordsman",  // the sample's name of the unit's kind
         {{"Owner", owner}, {"Position", "7, 3"}, {"Patrol", "to 10, 4"}}},
        {"a unit that is gone", {EditorPick::unit, 0, 0, 0, patrol_id + 100}, "", {}},
        {"a random placeholder",
         {EditorPick::placeholder, 0, 0, 0, 0},
         "Placeholder 1",
         {{"Position", "40, 50"},
          {"Size", "40 \xD7 40"},
          {"Climate", "By its place"},
          {"Template", "random"}}},
        {"a northern placeholder",
         {EditorPick::placeholder, 1, 0, 0, 0},
         "Placeholder 2",
         {{"Position", "3, 4"}, {"Size", "100 \xD7 90"}, {"Climate", "North"}, {"Template", "12"}}},
        {"a placeholder past the plan", {EditorPick::placeholder, 2, 0, 0, 0}, "", {}},
        {"a kind past the last", {7, 0, 12, 7, 1}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.session().selection = c.pick;
        EditorModel model;
        // The model is filled beforehand, so a miss that clears the title or the rows is noticed,
        // and not just one that writes something wrong.
        tapp::EditorProperty kept{"kept", "as it was"};
        model.selection_title = "kept";
        model.properties = {kept};
        e.viewer->editor_properties(model);
        if (c.title.empty()) {
            EXPECT_EQ(model.selection_title, "kept") << "nothing matches: left as it was";
            EXPECT_EQ(model.properties, Rows{kept});
            continue;
        }
        // A hit is run again on an empty model, so that the row kept from before cannot take part
        // in the comparison of the rows.
        model = EditorModel{};
        e.viewer->editor_properties(model);
        EXPECT_EQ(model.selection_title, c.title);
        EXPECT_EQ(model.properties, c.rows);
    }
}

TEST(EditorModel, TheSelectedIslandAndPlaceholder) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = halted_sample(e);
    ASSERT_FALSE(world.islands.empty());
    // A recognisable value with several bits set, which the model must pass on unchanged as the
    // island's crops.
    world.islands[0].fertility = 0x15;
    world.islands[0].random_fertility = true;
    ts::PlannedIslands plan;
    plan.plan.islands = {{1, 3, 0, 240, 5, 40, 50}};
    world.set_planned_islands(plan);
    ASSERT_TRUE(e.enter(std::move(world)).ok());
    const ts::World& w = e.world();

    e.session().selection = EditorPick{EditorPick::island, 0, 1, 1, 0};
    EditorModel model = e.viewer->editor_model();
    ASSERT_TRUE(model.island);
    EXPECT_EQ(model.island->index, 0u);
    // Free means that island_use reports 0. The test asks the world itself, so it holds whether or
    // not the sample's first island is in use.
    EXPECT_EQ(model.island->free, w.island_use(0) == 0);
    EXPECT_EQ(model.island->crops, 0x15u);
    EXPECT_EQ(model.island->south, (w.islands[0].climate & 1) != 0);
    EXPECT_TRUE(model.island->random_fertility);
    EXPECT_EQ(model.island->climate_crops, ts::original_climate_crops(w.islands[0].climate & 1));
    EXPECT_TRUE(model.has_plan);
    EXPECT_EQ(model.placeholder_count, 1u);
    EXPECT_FALSE(model.placeholder);

    // The index equals the number of islands, the first one that is not valid: the model must
    // leave the member empty and not read past the list.
    e.session().selection =
        EditorPick{EditorPick::island, static_cast<std::uint16_t>(w.islands.size()), 1, 1, 0};
    EXPECT_FALSE(e.viewer->editor_model().island);

    e.session().selection = EditorPick{EditorPick::placeholder, 0, 0, 0, 0};
    model = e.viewer->editor_model();
    EXPECT_FALSE(model.island);
    ASSERT_TRUE(model.placeholder);
    // The index of the placeholder, followed by the first two values of its entry in the plan, 1
    // and 3.
    EXPECT_EQ(*model.placeholder, (EditorModel::Placeholder{0, 1, 3}));
    e.session().selection = EditorPick{EditorPick::placeholder, 1, 0, 0, 0};
    EXPECT_FALSE(e.viewer->editor_model().placeholder);

    // A placeholder that an island fills is no longer open.
    e.world().planned_islands->plan.islands[0].number = static_cast<std::uint8_t>(w.islands[0].number);
    e.session().selection = EditorPick{EditorPick::placeholder, 0, 0, 0, 0};
    EXPECT_FALSE(e.viewer->editor_model().placeholder);

    // Without a plan has_plan is false and the count falls to 0, although the selection still
    // names a placeholder.
    e.world().planned_islands.reset();
    model = e.viewer->editor_model();
    EXPECT_FALSE(model.has_plan);
    EXPECT_EQ(model.placeholder_count, 0u);
}

// The labels are looked up in the bindings of the viewer's input, so a changed binding shows at
// once in the next chrome. Saving under a new name is unbound first to show that a command without
// a key gets an empty label.
TEST(EditorChrome, KeyLabelsFromTheMapInputsBindings) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    tapp::MapInput& input = *e.viewer->input;
    using tapp::EditorCommand;
    using tapp::EditorTool;
    using tavro::ui::KeyAction;
    input.bindings.unbind(tavro::ui::KeyContext::editor, KeyAction::editor_save_as, 0);
    tapp::EditorChromeModel chrome = e.viewer->editor_chrome();
    EXPECT_EQ(chrome.tool_keys[static_cast<std::size_t>(EditorTool::select)], "V");
    EXPECT_EQ(chrome.tool_keys[static_cast<std::size_t>(EditorTool::pipette)], "C");
    EXPECT_EQ(chrome.tool_keys[static_cast<std::size_t>(EditorTool::marker)], "M");
    EXPECT_EQ(chrome.tool_keys[static_cast<std::size_t>(EditorTool::territory)],
              input.editor_keys(KeyAction::editor_tool_territory));
    // The modifier's name comes from the interface's texts, so the expected labels follow its
    // wording and hold no fixed text for it.
    const std::string ctrl = tavro::ui::tr("keys.modifier.ctrl");
    struct Command {
        EditorCommand command;
        std::string label;
    };
    const Command commands[] = {
        {EditorCommand::new_map, ctrl + "N"}, {EditorCommand::open, ctrl + "O"},
        {EditorCommand::save, ctrl + "S"},    {EditorCommand::save_as, ""},
        {EditorCommand::close, ""},           {EditorCommand::undo, ctrl + "Z"},
        {EditorCommand::redo, ctrl + "Y"},    {EditorCommand::view, ""},
        {EditorCommand::test_play, "F5"},     {EditorCommand::export_image, ""},
        {EditorCommand::find, ctrl + "F"},    {EditorCommand::keys, "F1"},
        {EditorCommand::sound, ""},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(static_cast<int>(c.command));
        EXPECT_EQ(chrome.command_keys[static_cast<std::size_t>(c.command)], c.label);
    }

    // Without the map input the chrome is empty.
    std::unique_ptr<tapp::MapInput> taken = std::move(e.viewer->input);
    EXPECT_EQ(e.viewer->editor_chrome(), tapp::EditorChromeModel{});
    e.viewer->input = std::move(taken);
}

// The tile under the mouse: sea, an island with its number, nothing off the
// map or under the interface.
TEST(EditorChrome, TheStatusOfTheTileUnderTheMouse) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(halted_sample(e)).ok());
    tapp::MapInput& input = *e.viewer->input;
    const ts::World& w = e.world();
    std::optional<tavro::render::TilePos> sea;
    std::optional<tavro::render::TilePos> land;
    // Finds the first sea tile and the first island tile, row by row. The search starts at 2 to
    // keep off the top and left edges, and stops after the row in which both are known.
    for (std::uint32_t y = 2; y < w.height && !(sea && land); ++y) {
        for (std::uint32_t x = 2; x < w.width; ++x) {
            const bool open = w.cell(x, y).island == ts::kNoIsland;
            if (open && !sea) sea = tavro::render::TilePos{x, y};
            if (!open && !land) land = tavro::render::TilePos{x, y};
        }
    }
    ASSERT_TRUE(sea && land);
    const ts::World::Cell& cell = w.cell(land->x, land->y);
    struct Case {
        const char* what;
        tavro::render::TilePos tile;
        std::string status;
    };
    const Case cases[] = {
        {"sea", *sea, "Tile " + std::to_string(sea->x) + ", " + std::to_string(sea->y) + " \xB7 sea"},
        {"an island", *land,
         "Tile " + std::to_string(land->x) + ", " + std::to_string(land->y) + " \xB7 island " +
             std::to_string(cell.island + 1)},
        {"past the map's edge", {w.width + 3, 5}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The view may still span more than the map, as between an edit
        // and the screen catching up with it.
        e.viewer->camera.set_world_size(c.tile.x < w.width ? w.width : w.width + 8, w.height);
        // The camera must have its size before this, or a tile past the map could not be aimed at.
        // The two checks that follow make sure that the mouse is on the tile and not over the
        // interface, so an empty status can come only from the tile lying off the map.
        ASSERT_TRUE(tavro_test::viewer::aim_at_tile(input, c.tile));
        tavro_test::viewer::bring_mouse_to(input, 60, 100);
        ASSERT_EQ(input.tile_at_mouse(), c.tile);
        ASSERT_FALSE(e.viewer->hud->covers(input.mouse_x, input.mouse_y));
        const tapp::EditorChromeModel chrome = e.viewer->editor_chrome();
        EXPECT_EQ(chrome.status, c.status);
        EXPECT_TRUE(chrome.refusal.empty());
        EXPECT_EQ(chrome.tool_keys[0], "V");
    }

    // Over the side column the status line tells nothing.
    ASSERT_TRUE(tavro_test::viewer::aim_at_tile(input, *sea));
    tavro_test::viewer::bring_mouse_to(input, 300, 60);
    ASSERT_TRUE(e.viewer->hud->covers(input.mouse_x, input.mouse_y));
    EXPECT_TRUE(e.viewer->editor_chrome().status.empty());
}

// Every frame replaces the HUD's snapshots with new ones, made after the
// frame's requests.
TEST(ApplyEditor, TheHudHoldsAFreshModel) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea(64, 48)).ok());
    tapp::Hud& hud = *e.viewer->hud;
    // Marks left in both snapshots, which one frame must remove. The found list has no new content
    // to overwrite it, so it becomes empty only if the model is replaced as a whole.
    hud.editor_model.notice = "stale";
    hud.editor_model.found = {"stale"};
    hud.chrome_model.status = "stale";
    hud.chrome_model.tool_keys.fill("stale");
    e.session().notice = "fresh";
    e.frame();
    EXPECT_EQ(hud.editor_model.notice, "fresh");
    EXPECT_TRUE(hud.editor_model.found.empty());
    EXPECT_EQ(hud.editor_model.width, 64u);
    EXPECT_EQ(hud.chrome_model, e.viewer->editor_chrome());
    EXPECT_EQ(hud.chrome_model.tool_keys[0], "V");

    EditorRequest toggle = e.ask(EditorRequest::Kind::view_toggle);
    toggle.index = 0;
    // Read before the frame, because the toggle flips this switch during it. The model must then
    // show the opposite value, which proves that it was made after the request.
    const bool owners = e.viewer->view_switches[0];
    e.session().selection = EditorPick{EditorPick::sea, 0, 5, 6, 0};
    e.panel().page = Page::selection;
    e.frame({toggle});
    EXPECT_EQ(hud.editor_model.show_owners, !owners);
    EXPECT_EQ(hud.editor_model.selection_title, "Sea");

    // On a page that drops the selection the model shows none.
    e.panel().page = Page::document;
    e.frame();
    EXPECT_TRUE(hud.editor_model.selection_title.empty());
    EXPECT_TRUE(hud.editor_model.properties.empty());
}

}  // namespace
