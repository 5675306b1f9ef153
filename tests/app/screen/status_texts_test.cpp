/*
 * Checks the wording of the status line: names of build menu entries, the line for a ship or
 * soldier, and the line for a map tile. Text sections are filled with lines that spell out their
 * own section and index, so an expected "STRASSE 3" states exactly which line was looked up. Tile
 * cases put a building record's sprite into a map cell and leave tile_status to find the record
 * again, so record order matters as well as the fields. Tests that expect build menu names hold a
 * TestMenu for their whole body, because the menu is shared state. Missing lines, units and
 * sprites are expected to give an empty string.
 */
#include "app/screen/status_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "assets/text_table.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"
#include "ui/unit_selection.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace tu = tavro::ui;
namespace fx = tavro::sim::fixture;
using tavro::app::menu_name;
using tavro::app::tile_status;
using tavro::app::unit_status;

// A text table whose line n of section S reads "S n"; the sections are as
// long as given, so that the lines past them are missing.
ta::TextTable texts_with(std::vector<std::pair<std::string, std::size_t>> sections) {
    ta::TextTable texts;
    for (const auto& [name, count] : sections) {
        // The section is created here even when the count is 0, which leaves it present but empty.
        // A name listed twice would go on filling the same section, with its numbering starting
        // again at 0.
        std::vector<std::string>& lines = texts.sections[name];
        for (std::size_t i = 0; i < count; ++i) lines.push_back(name + " " + std::to_string(i));
    }
    return texts;
}

ta::TextTable standard_texts() {
    return texts_with({{"LANDSCHAFT", 16},
                       {"LEISTE", 228},
                       {"FIGKIND", 3},
                       {"WOHNHAUS", 1},
                       {"ROHSTFELD", 9},
                       {"ROHST", 9},
                       {"GAME", 38},
                       {"FARM", 2},
                       {"STRASSE", 7}});
}

// A build menu of two categories, in place while a test runs.
struct TestMenu {
    // The third value of a row is the line in the category's section: 21503 has 0 and reads "FARM
    // 0". With -1 the row's own text is used instead, as for 21505. That row also sits in a second
    // group, so a lookup that stops after the first group fails.
    TestMenu() {
        tu::BuildMenuDefinition menu;
        tu::BuildCategory farm{1, false, "FARM", {}};
        farm.rows = {{{21503, 0, 0, {}, {}}, {21501, 1, 1, {}, {}}}, {{21505, 2, -1, "Own farm", {}}}};
        tu::BuildCategory roads{2, false, "STRASSE", {}};
        roads.rows = {{{20411, 0, 0, {}, {}},
                       {20421, 1, 1, {}, {}},
                       {20423, 2, 2, {}, {}},
                       {20424, 3, 3, {}, {}},
                       {20425, 4, 4, {}, {}},
                       {20426, 5, 5, {}, {}},
                       {20427, 6, 6, {}, {}}}};
        menu.categories = {farm, roads};
        tu::set_build_menu(menu);
    }
    // The menu outlives the test object, so it has to be put back here; otherwise later tests in
    // the same process would see these two categories. A destructor does this even when an ASSERT
    // leaves the test early.
    ~TestMenu() { tu::set_build_menu(tu::original_build_menu()); }
};

TEST(MenuName, MenuButtonsThenLandscapeLines) {
    const TestMenu menu;
    const ta::TextTable texts = standard_texts();
    const struct {
        std::uint32_t id;
        std::string expected;
    } cases[] = {
        {21503, "FARM 0"},
        {21501, "FARM 1"},
        {21505, "Own farm"},
        {20427, "STRASSE 6"},
        {22201, "LANDSCHAFT 0"},
        {22205, "LANDSCHAFT 4"},
        {22231, "LANDSCHAFT 5"},
        {22235, "LANDSCHAFT 9"},
        {22211, "LANDSCHAFT 10"},
        {22221, "LANDSCHAFT 11"},
        {22223, "LANDSCHAFT 13"},
        {22241, "LANDSCHAFT 14"},
        {21304, "LANDSCHAFT 15"},
        {22802, ""},  // the section has no line 16
        {22206, ""},
        {20000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(menu_name(c.id, texts), c.expected);
    }
    // With the landscape section whole, its last line is found too.
    EXPECT_EQ(menu_name(22802, texts_with({{"LANDSCHAFT", 17}})), "LANDSCHAFT 16");
}

TEST(UnitStatus, ShipsBySpeciesAndSoldiersByKind) {
    const ta::TextTable texts = standard_texts();
    ts::World world(32, 32);
    // Faction 0 is the free traders here, so that an unknown faction counting
    // as faction 0 shows.
    world.factions = ts::base_factions();
    std::swap(world.factions[0], world.factions[1]);
    // The position in this list is the owner number used below: owner 0 is a settler, 1 a free
    // trader, 2 a pirate, 3 a native, and 4 has a faction without an entry. Owner and faction
    // numbers differ for 0 and 1, so mixing them up shows.
    for (const std::uint8_t faction : {1, 0, 2, 3, 99})
        world.players.push_back(fx::make_player(ts::PlayerKind::human, faction));

    ta::FigureTable figures;
    figures.types.resize(40);
    for (std::size_t i = 0; i < figures.types.size(); ++i) {
        figures.types[i].number = static_cast<std::int32_t>(i);
        figures.types[i].present = true;
    }
    figures.types[5].kind = 2;
    figures.types[6].kind = -1;
    // Kind 1 has a text, so the empty result for figure 7 can come only from the type not being
    // present.
    figures.types[7].kind = 1;
    figures.types[7].present = false;
    figures.types[8].kind = 3;  // FIGKIND has no line 3
    figures.types[9].kind = 1;

    // The id is read from the world's counter before the ship is added, so the returned reference
    // names this very ship.
    const auto ship = [&world](std::uint16_t figure, std::uint8_t owner) {
        ts::Ship s;
        s.id = world.next_ship_id;
        s.figure = figure;
        s.owner = owner;
        world.add_ship(s);
        return tu::UnitRef{tu::UnitRef::kShip, s.id};
    };
    const auto soldier = [&world](std::uint16_t figure, std::uint8_t owner) {
        ts::Soldier s;
        s.id = world.next_soldier_id;
        s.figure = figure;
        s.owner = owner;
        world.add_soldier(s);
        return tu::UnitRef{tu::UnitRef::kSoldier, s.id};
    };
    const std::string cart = tu::tr("unit.trade_cart");
    // A key that comes back unchanged means the entry is missing. Without this stop, the trade
    // cart case could compare the bare key with itself and pass.
    ASSERT_NE(cart, "unit.trade_cart") << "the catalogue lacks the trade cart";
    const struct {
        const char* what;
        tu::UnitRef unit;
        std::string expected;
    } cases[] = {
        {"settlers' ship", ship(21, 0), "LEISTE 224"},
        {"trade cart", ship(37, 2), cart},
        {"free trader's ship", ship(21, 1), "LEISTE 226"},
        {"pirates' ship", ship(23, 2), "LEISTE 225"},
        {"natives' ship", ship(21, 3), "LEISTE 224"},
        {"unknown faction counts as faction 0", ship(21, 4), "LEISTE 226"},
        {"owner without a record", ship(21, 200), "LEISTE 224"},
        {"no such ship", {tu::UnitRef::kShip, 999}, ""},
        {"natives' soldier", soldier(5, 3), "LEISTE 227"},
        {"soldier by its kind", soldier(5, 0), "FIGKIND 2"},
        {"owner outside the players is no native", soldier(9, 200), "FIGKIND 1"},
        {"figure without a kind", soldier(6, 0), ""},
        {"figure not defined", soldier(7, 0), ""},
        {"figure beyond the table", soldier(60, 0), ""},
        {"missing line", soldier(8, 0), ""},
        {"no such soldier", {tu::UnitRef::kSoldier, 999}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(unit_status(world, c.unit, figures, texts), c.expected);
    }
}

// Buildings in record order: neighbouring records matter to growing crops,
// towers on the beach and walls on the beach.
struct Tiles {
    fx::TableBuilder builder;
    std::uint32_t next_id = 20600;

    // An id of 0 asks for the next free number from 20600 on, which keeps clear of the menu and
    // landscape ids, so such a record has no name by its id. Records stand in the table in the
    // order of the calls. The returned id is what by_id() takes.
    std::uint32_t add(std::int32_t kind, std::int32_t production_kind, std::uint8_t ware = 0,
                      std::uint32_t id = 0, bool native = false) {
        ta::BuildingType type;
        type.id = id != 0 ? id : next_id++;
        type.kind = kind;
        type.production_kind = production_kind;
        type.ware = ware;
        type.native_flag = native;
        return builder.add(type);
    }
};

TEST(TileStatus, TextByProductionKind) {
    const TestMenu menu;
    const ta::TextTable texts = standard_texts();
    Tiles t;
    const std::uint32_t road = t.add(1, 12, 0, 20411);
    const std::uint32_t square = t.add(13, 30, 0, 20421);
    const std::uint32_t meadow = t.add(11, 12, 0, 22203);
    const std::uint32_t pier = t.add(30, 12, 0, 22204);
    const std::uint32_t dwelling = t.add(14, 13);
    const std::uint32_t tower = t.add(6, 16, 0, 20424);
    // By its own id this would read "STRASSE 4". The expected "STRASSE 3" belongs to the tower, so
    // the tower must stay the record directly before it.
    const std::uint32_t beach_tower = t.add(7, 16, 0, 20425);
    const std::uint32_t wall = t.add(4, 32, 0, 20423);
    // Two fillers put the beach wall exactly three records after the wall, whose name it borrows.
    // Adding or removing a record here would make it read another building's name.
    t.add(14, 1);
    t.add(14, 1);
    const std::uint32_t beach_wall = t.add(5, 32, 0, 20426);
    const std::uint32_t village = t.add(14, 31, 0, 0, true);
    const std::uint32_t hut = t.add(14, 31);
    const std::uint32_t workshop = t.add(14, 1, 0, 21503);
    const std::uint32_t odd_road = t.add(1, 40, 0, 20427);
    const std::uint32_t odd_ground = t.add(11, 0);
    const std::uint32_t bare = t.add(11, 9, 0);
    const std::uint32_t ore = t.add(14, 9, 47);
    const std::uint32_t low_ware = t.add(14, 9, 20);
    const std::uint32_t growing = t.add(14, 10, 0);
    t.add(14, 9, 46);
    // This must remain the last record. One added behind it would take away the case of a growing
    // crop with no successor to ask.
    const std::uint32_t last_growing = t.add(14, 10, 0);
    const ta::BuildingTable& table = t.builder.table;

    ts::WorldIsland island = fx::make_island(0, 0, 0, 4, 4);
    island.set_explored(0);
    const struct {
        const char* what;
        std::uint32_t id;
        std::string expected;
    } cases[] = {
        {"road", road, "STRASSE 0"},
        {"square", square, "STRASSE 1"},
        {"landscape other than a way", meadow, ""},
        {"pier", pier, "LANDSCHAFT 3"},
        {"dwelling", dwelling, "WOHNHAUS 0"},
        {"tower", tower, "STRASSE 3"},
        {"tower on the beach: the record before", beach_tower, "STRASSE 3"},
        {"wall", wall, "STRASSE 2"},
        {"wall on the beach: three records before", beach_wall, "STRASSE 2"},
        {"native village", village, "LANDSCHAFT 2"},
        {"native hut that is no village", hut, "WOHNHAUS 0"},
        {"workshop", workshop, "FARM 0"},
        {"kind above 32 on a road", odd_road, "STRASSE 6"},
        {"kind 0 on ground", odd_ground, ""},
        {"raw material without a ware", bare, "GAME 37"},
        {"raw material tile", ore, "ROHSTFELD 2"},
        {"raw material below 45", low_ware, ""},
        {"growing: the ripe record after it", growing, "ROHSTFELD 1"},
        {"growing as the last record", last_growing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cell holds just a sprite number, so the lookup has to go from sprite to record. One
        // cell serves all cases in turn, each overwriting the last.
        island.map.cell(1, 2).graphic = static_cast<std::uint16_t>(table.by_id(c.id)->gfx);
        EXPECT_EQ(tile_status(island, 1, 2, 0, table, texts, {}), c.expected);
    }
}

TEST(TileStatus, NothingToSay) {
    const ta::TextTable texts = standard_texts();
    Tiles t;
    const std::uint32_t bare = t.add(11, 9, 0);
    const ta::BuildingTable& table = t.builder.table;
    // The sides differ so that swapped bounds show: (0, 3) is outside here but would be inside an
    // island of 3 by 4. (0, 0) and (3, 2) are the outermost tiles that still count.
    ts::WorldIsland island = fx::make_island(0, 0, 0, 4, 3);
    island.set_explored(0);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x)
            island.map.cell(x, y).graphic = static_cast<std::uint16_t>(table.by_id(bare)->gfx);
    }
    island.map.cell(2, 1).graphic = ts::MapCell::kEmpty;
    island.map.cell(3, 1).graphic = 500;  // no type has this sprite
    const struct {
        int x;
        int y;
        std::string expected;
    } cases[] = {
        {0, 0, "GAME 37"}, {3, 2, "GAME 37"}, {-1, 0, ""}, {0, -1, ""},
        {4, 0, ""},        {0, 3, ""},        {2, 1, ""},  {3, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(tile_status(island, c.x, c.y, 0, table, texts, {}), c.expected);
    }
}

TEST(TileStatus, AnIslandNotExploredShowsItsGround) {
    const TestMenu menu;
    const ta::TextTable texts = standard_texts();
    Tiles t;
    const std::uint32_t road = t.add(1, 12, 0, 20411);
    const std::uint32_t bare = t.add(11, 9, 0);
    const ta::BuildingTable& table = t.builder.table;
    ts::WorldIsland island = fx::make_island(0, 0, 0, 2, 2);
    island.map.cell(0, 0).graphic = static_cast<std::uint16_t>(table.by_id(road)->gfx);
    island.map.ground[0].graphic = static_cast<std::uint16_t>(table.by_id(bare)->gfx);
    island.set_explored(1);
    // Player 1 has explored the island and sees the road; player 0 and the number 255 have not,
    // and get the text of the bare ground under it.
    EXPECT_EQ(tile_status(island, 0, 0, 1, table, texts, {}), "STRASSE 0");
    EXPECT_EQ(tile_status(island, 0, 0, 0, table, texts, {}), "GAME 37");
    EXPECT_EQ(tile_status(island, 0, 0, 255, table, texts, {}), "GAME 37");
    // With no ground stored the answer is empty. It must not fall back to the road, which would
    // give away what the player has not explored.
    island.map.ground[0].graphic = ts::MapCell::kEmpty;
    EXPECT_EQ(tile_status(island, 0, 0, 0, table, texts, {}), "");
}

// The fertility line of grass and trees, shown only to a player who has
// explored the island.
TEST(TileStatus, FertilityLine) {
    // Each "%s %d%%" is one item for a crop and its percentage. With fewer crops the spare items
    // and their separators are dropped; with more, the last item is repeated.
    const std::string three = "Crops: %s %d%% - %s %d%% - %s %d%%";
    // The bits name the crops by their ROHST line: bits 1 and 6 give "ROHST 1" and "ROHST 6". The
    // name is stored as UTF-8, where the umlaut takes two bytes, but is expected in the line as
    // the single byte 0xfc.
    ts::Climate coast{"pk:coast", 0, (1u << 1) | (1u << 6), {{"", "K\xc3\xbcste"}, {"de", "Kueste"}}, {}, {},
                      0,          {}};
    ts::Climate bare{"pk:bare", 1, 0, {}, {}, {}, 0, {}};
    // An island's climate_index counts from 1 into this list, so 1 is the coast and 2 the bare
    // climate. With 0 the crops come from the climate class alone and no name is put in front.
    const std::vector<ts::Climate> climates = {coast, bare};
    struct Case {
        const char* what;
        std::string format;
        std::uint8_t climate = 0;
        std::uint8_t climate_index = 0;
        std::uint32_t fertility = 0;
        bool explored = true;
        std::size_t game_lines = 38;
        std::string expected;
    };
    // A crop stands at 50% unless its bit in the fertility is set, which makes it 100%. Bit 4
    // raises a crop the south already lists, whereas bit 2 is not among the north's 1, 5 and 3, so
    // it is added as a fourth. A climate without names shows its id, as "pk:bare" does.
    const Case cases[] = {
        {"north: three crops in one format", three, 0, 0, 0, true, 38,
         "Crops: ROHST 1 50% - ROHST 5 50% - ROHST 3 50%"},
        {"south, one of them fertile", three, 1, 0, 1u << 4, true, 38,
         "Crops: ROHST 6 50% - ROHST 4 100% - ROHST 2 50%"},
        {"a fourth crop repeats the item", three, 0, 0, 1u << 2, true, 38,
         "Crops: ROHST 1 50% - ROHST 5 50% - ROHST 3 50% - ROHST 2 100%"},
        {"own climate: its name first", three, 0, 1, 0, true, 38,
         "K\xfcste - Crops: ROHST 1 50% - ROHST 6 50%"},
        {"own climate without crops", three, 0, 2, 0, true, 38, "pk:bare - Crops: "},
        {"one %s serves three crops", "Only %s", 0, 0, 0, true, 38, "Only ROHST 1"},
        {"one %s cannot repeat", "Only %s", 0, 1, 0, true, 38, ""},
        {"not explored", three, 0, 0, 0, false, 38, ""},
        {"climate class without crops", three, 2, 0, 0, true, 38, ""},
        {"no format line", three, 0, 0, 0, true, 22, ""},
    };
    Tiles t;
    const std::uint32_t grass = t.add(11, 9, 52);
    const std::uint32_t tree = t.add(10, 9, 53);
    const ta::BuildingTable& table = t.builder.table;
    // Neither name of the coast is tagged "en", so the expected text is the one not tagged "de".
    tu::set_language("en", {}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ta::TextTable texts = texts_with({{"ROHST", 9}, {"GAME", c.game_lines}});
        if (c.game_lines > 22) texts.sections["GAME"][22] = c.format;
        // A new island for each case, since explored marks and fertility would otherwise carry
        // over into the next.
        ts::WorldIsland island = fx::make_island(0, 0, 0, 2, 1);
        island.climate = c.climate;
        island.climate_index = c.climate_index;
        island.fertility = c.fertility;
        if (c.explored) island.set_explored(0);
        // Grass and tree differ in kind and ware, yet both must give the same line in each case.
        for (const std::uint32_t id : {grass, tree}) {
            island.map.cell(0, 0).graphic = static_cast<std::uint16_t>(table.by_id(id)->gfx);
            EXPECT_EQ(tile_status(island, 0, 0, 0, table, texts, climates), c.expected);
        }
    }
}

}  // namespace
