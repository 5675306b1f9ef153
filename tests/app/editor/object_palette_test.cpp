/*
 * Tests the editor's objects page: the groups and pieces it offers, the ships, units and owners it
 * lists, how it labels them and what it lights on the map. The tests write the page's settings,
 * such as group, piece, tool and owner, and then ask the viewer or the panel's model what those
 * settings come to. The settings are plain indexes into lists that change with the build menu, the
 * tables and the parties on the map, so much depends on how an index is resolved. Tests that
 * replace the build menu, which the whole process shares, hold a MenuKept to restore it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/object_palette.h"
#include "editor/neutral_parties.h"
#include "editor/special_pieces.h"
#include "sim/paths/catchment.h"
#include "tests/app/editor/object_palette_fixture.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"

namespace tavro_test::editing {
namespace {

namespace ta = tavro::assets;
namespace ed = tavro::editor;
namespace tui = tavro::ui;
using Tool = tapp::EditorObjects::Tool;

// Object groups are the build menu's usable categories followed by the landscape group; the
// special group has no category and sits one index after the last of them. Here nothing usable is
// in the menu, so the landscape group is at 0 and the special group at 1.
TEST(ObjectPalette, AMenuOfToolsAndEmptyCategoriesLeavesTheNativesGroupAndTheSpecialGroup) {
    // Declared first so that it is destroyed last, after the screen that uses the changed menu.
    MenuKept kept;
    tui::BuildMenuDefinition menu;
    // One category is marked as tools, the other has a single row without buttons; neither may
    // become a group.
    menu.categories = {menu_category(31010, {{20101, 20102}}, true), menu_category(31004, {{}})};
    PaletteScreen p;
    ASSERT_TRUE(p.open(p.seated_world()));
    tui::set_build_menu(menu);
    const std::vector<const tui::BuildCategory*> groups = p.v().object_groups();
    ASSERT_EQ(groups.size(), 1u);
    // The address is compared: the list points at the shared category itself, not at a copy.
    EXPECT_EQ(groups[0], &tapp::landscape_group());
    // A group index is taken modulo the number of groups plus one, which is 2 here. So 2 wraps to
    // 0 and 3 to 1, and the largest 64-bit number is odd and lands on the special group as well.
    for (const auto& [group, special] : std::vector<std::pair<std::uint64_t, bool>>{
             {0, false}, {1, true}, {2, false}, {3, true}, {~0ULL, true}}) {
        EXPECT_EQ(p.v().special_group(group), special) << group;
    }
    p.objects().group = 1;
    const tapp::EditorModel model = p.model();
    // The model counts the special group too, one more than object_groups() returns.
    EXPECT_EQ(model.object_groups, 2u);
    EXPECT_TRUE(model.object_special);
    EXPECT_EQ(model.object_group_label, tui::tr("editor.objects.group.special"));
    EXPECT_EQ(model.object_count, ed::special_pieces(p.v().buildings).size());

    // The natives' group: one row, the landscape list without its last two,
    // each named by its place in the list.
    const tui::BuildCategory& landscape = tapp::landscape_group();
    EXPECT_EQ(landscape.id, 31099u);
    EXPECT_EQ(landscape.section, "LANDSCHAFT");
    ASSERT_EQ(landscape.rows.size(), 1u);
    ASSERT_EQ(landscape.size(), 15u);
    // The name index equals the place in the list, so reordering the list without its names would
    // mislabel the pieces.
    for (std::size_t i = 0; i < 15; ++i) {
        const tui::BuildButton& button = landscape.rows[0][i];
        EXPECT_EQ(button.building, tapp::kLandscape[i]);
        EXPECT_EQ(button.name_index, static_cast<std::int32_t>(i));
        EXPECT_EQ(button.sprite_offset, 0u);
    }
}

// A category that holds the house button is shown with extra buttons, one per resident class, so
// that houses of other classes can be placed too. The result is kept in a cache owned by the
// caller and rebuilt when the table or the category changes.
TEST(ObjectPalette, TheHouseButtonIsFollowedByEachClassesFirstHouseOnce) {
    ta::BuildingTable table;
    // Production kind 13 marks a house. The table is captured by reference, so a later call adds
    // to the same table the cache was built from.
    const auto house = [&table](std::uint32_t id, std::uint8_t resident_class) {
        ta::BuildingType type;
        type.id = id;
        type.production_kind = 13;
        type.resident_class = resident_class;
        table.types.push_back(type);
    };
    house(20610, 1);
    house(20605, 2);  // the button itself is the first house of class 2
    house(20620, 3);
    house(20630, 3);  // not the first of its class
    // Shared by all the calls below, since the test is also about when its content is reused.
    tapp::EditorGroupCache cache;

    const tui::BuildCategory plain = menu_category(31001, {{20101, 20102}});
    // Without a house button nothing is copied: the returned reference is the category that went
    // in.
    EXPECT_EQ(&tapp::editor_group(plain, table, cache), &plain) << "shown as it stands";

    // The button 20605 stands in the middle of the second row and again alone in the third, to
    // show where the houses are inserted and that it happens once.
    const tui::BuildCategory homes = menu_category(31008, {{20101}, {20102, 20605, 20103}, {20605}});
    const tui::BuildCategory& shown = tapp::editor_group(homes, table, cache);
    ASSERT_EQ(shown.rows.size(), 3u);
    EXPECT_EQ(shown.rows[0], homes.rows[0]);
    // The houses go directly behind the button and before 20103. Class 2 adds nothing, because its
    // first house is the button itself, and class 3 adds 20620 but not 20630.
    EXPECT_EQ(ids_of(shown.rows[1]), (std::vector<std::uint32_t>{20102, 20605, 20610, 20620, 20103}));
    EXPECT_EQ(shown.rows[2], homes.rows[2]) << "only the first row with the button gets the houses";
    // Places 2 and 3 hold the added houses. They take sprite offset and icon from the house
    // button, but not its name index 2: with -1 and an empty name they do not pass for the
    // button's own building.
    for (const std::size_t i : {2u, 3u}) {
        const tui::BuildButton& added = shown.rows[1][i];
        EXPECT_EQ(added.sprite_offset, 7u);
        EXPECT_EQ(added.icon, "icon");
        EXPECT_EQ(added.name_index, -1);
        EXPECT_TRUE(added.name.empty());
    }
    // The same address means the cached category was returned and not built anew.
    EXPECT_EQ(&tapp::editor_group(homes, table, cache), &shown) << "kept while nothing changed";
    EXPECT_EQ(ids_of(shown.rows[1]).size(), 5u);

    // A house of class 4 is collected on the next call; so is a changed
    // category of the same number.
    house(20640, 4);
    EXPECT_EQ(ids_of(tapp::editor_group(homes, table, cache).rows[1]),
              (std::vector<std::uint32_t>{20102, 20605, 20610, 20620, 20640, 20103}));
    // The number 31008 is unchanged, so a cache that compared the number alone would return the
    // old rows. The longer category has 6 buttons, and with the houses of classes 1, 3 and 4 the
    // result has 9.
    tui::BuildCategory longer = homes;
    longer.rows[0].push_back(tui::BuildButton{20104, 0, -1, {}, {}});
    EXPECT_EQ(tapp::editor_group(longer, table, cache).size(), longer.size() + 3);
}

// Stored indexes may be far out of range, since the lists behind them can shrink. They are brought
// into range when read, and the stored number is left as it was.
TEST(ObjectPalette, EveryIndexIsBroughtIntoRangeWhereItIsUsed) {
    PaletteScreen p;
    ASSERT_TRUE(p.open(p.seated_world()));
    tapp::MapViewer& v = p.v();
    // Two templates made by hand, so that the template row does not depend on any saved ones.
    v.templates.emplace();
    for (const char* name : {"first", "last"})
        v.templates->templates.push_back(tapp::BuildTemplate{name, {}, {}});
    const std::vector<const tui::BuildCategory*> groups = v.object_groups();
    const std::uint64_t n = groups.size();
    ASSERT_GE(n, 2u);
    // Taken through editor_group(), because that is the list the page shows; the plain category
    // can be shorter by the added houses.
    const tui::BuildCategory& first = v.editor_group(*groups[0], v.buildings);
    const std::uint32_t first_last = *first.at(first.size() - 1);
    const std::vector<ed::SpecialPiece> pieces = ed::special_pieces(v.buildings);
    ASSERT_FALSE(pieces.empty());
    const std::vector<std::uint16_t> ships = v.editor_figures(Tool::ship);
    const std::vector<std::uint16_t> units = v.editor_figures(Tool::unit);
    // Two seated players, pirates, natives and the neutral owner. The player who is gone is not
    // offered. The owner row below is worked out for exactly five.
    const std::vector<std::uint8_t> owners = tapp::object_owners(p.world(), false, false, false);
    ASSERT_EQ(owners.size(), 5u);

    // Both steps are std::function because many of them capture the lists read above.
    struct Case {
        const char* name;
        std::function<void(tapp::EditorObjects&)> set;
        std::function<void()> check;
    };
    // Two rules are at work. Pieces, templates, ships, units, resources and brushes stop at the
    // last entry: piece 1000 gives the last piece, resource 9 gives 4. Groups and owners wrap
    // around: 2 * (n + 1) modulo n + 1 is 0, the first group, and owner 36 modulo 5 is 1. A query
    // that does not fit the tool in hand gives nothing: no special piece while removing, figure 0
    // for the resource tool.
    const Case cases[] = {
        {"piece past the group's end", [](tapp::EditorObjects& o) { o.piece = 1000; },
         [&] { EXPECT_EQ(v.editor_object_piece(), v.buildings.by_id(first_last)); }},
        {"group past the special group",
         [&](tapp::EditorObjects& o) {
             o.group = 2 * (n + 1);
             o.piece = 1000;
         },
         [&] { EXPECT_EQ(v.editor_object_piece(), v.buildings.by_id(first_last)); }},
        {"special piece past the list",
         [&](tapp::EditorObjects& o) {
             o.group = n;
             o.piece = 1000;
         },
         [&] {
             EXPECT_EQ(v.editor_special_piece(), pieces.back());
             EXPECT_EQ(v.editor_object_piece(), v.buildings.by_id(pieces.back().building));
         }},
        {"special piece of another tool",
         [&](tapp::EditorObjects& o) {
             o.group = n;
             o.tool = Tool::remove;
         },
         [&] { EXPECT_FALSE(v.editor_special_piece()); }},
        {"template past the list",
         [](tapp::EditorObjects& o) {
             o.tool = Tool::building_template;
             o.building_template = 9;
         },
         [&] {
             ASSERT_NE(v.editor_template(), nullptr);
             EXPECT_EQ(v.editor_template()->name, "last");
             EXPECT_EQ(p.model().object_label, "last");
             EXPECT_EQ(p.model().object_count, 2u);
         }},
        {"ship past the list",
         [](tapp::EditorObjects& o) {
             o.tool = Tool::ship;
             o.ship = 1000;
             o.unit = 0;
         },
         [&] { EXPECT_EQ(v.editor_figure(), ships.back()); }},
        {"unit past the list",
         [](tapp::EditorObjects& o) {
             o.tool = Tool::unit;
             o.unit = 1000;
         },
         [&] { EXPECT_EQ(v.editor_figure(), units.back()); }},
        {"a figure of no list", [](tapp::EditorObjects& o) { o.tool = Tool::resource; },
         [&] { EXPECT_EQ(v.editor_figure(), 0u); }},
        {"resource past 4",
         [](tapp::EditorObjects& o) {
             o.tool = Tool::resource;
             o.resource = 9;
         },
         [&] {
             EXPECT_EQ(p.model().object_label, tui::tr("editor.objects.resource.4"));
             EXPECT_EQ(p.model().object_count, 5u);
         }},
        {"brush past 17 x 17",
         [](tapp::EditorObjects& o) {
             o.tool = Tool::territory;
             o.brush = 99;
         },
         [&] {
             EXPECT_EQ(p.model().object_label, tui::tr("editor.objects.brush_size", {"17"}));
             EXPECT_EQ(p.model().object_count, 8u);
         }},
        {"owner past the list", [](tapp::EditorObjects& o) { o.owner = 5 * 7 + 1; },
         [&] { EXPECT_EQ(v.editor_object_owner(), owners[1]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the defaults again, so that a row does not inherit the indexes of the one
        // before.
        p.objects() = tapp::EditorObjects{};
        c.set(p.objects());
        // Copied after the row has set its numbers and before they are read, to prove that reading
        // does not write the corrected index back.
        const tapp::EditorObjects asked = p.objects();
        c.check();
        EXPECT_EQ(p.objects(), asked) << "the settings stay as the user left them";
        // The model, too, carries the numbers as they were set; its labels and counts are what
        // show the corrected ones.
        EXPECT_EQ(p.model().objects, asked);
    }
}

// The flags of object_owners() narrow the list. The first drops the neutral owner and lets in the
// free trader if he is on the map, the second leaves the players alone, and the third leaves those
// who are already on the map.
TEST(ObjectPalette, OwnersFollowWhatIsInHand) {
    using Neutral = ed::Neutral;
    // These slots are known before the party has joined, which lets the page offer an owner who is
    // not on the map yet.
    const std::uint8_t natives = ed::party_slot(Neutral::natives);
    const std::uint8_t pirates = ed::party_slot(Neutral::pirates);
    // One screen for every block: each enters the editor again on its own map.
    PaletteScreen p;
    {
        SCOPED_TRACE("no players, no parties");
        ts::World world = p.island_world();
        ASSERT_TRUE(p.open(world));
        // With nobody to own anything the list is empty, the owner is 255 and there is no land to
        // light.
        EXPECT_TRUE(tapp::object_owners(p.world(), false, false, false).empty());
        EXPECT_EQ(p.v().editor_object_owner(), 255);
        EXPECT_FALSE(p.v().editor_lighting());
        const tapp::EditorModel model = p.model();
        EXPECT_EQ(model.object_owners, 0u);
        EXPECT_TRUE(model.object_owner_label.empty());
    }
    {
        SCOPED_TRACE("players only");
        ASSERT_TRUE(p.open(p.seated_world()));
        const ts::World& world = p.world();
        // The gone player in slot 2 is missing. Pirates, natives and the neutral owner are offered
        // although none of them has joined this map.
        EXPECT_EQ(tapp::object_owners(world, false, false, false),
                  (std::vector<std::uint8_t>{0, 1, pirates, natives, ed::kNeutralSlot}));
        EXPECT_EQ(tapp::object_owners(world, false, false, true), (std::vector<std::uint8_t>{0, 1}));
        EXPECT_EQ(tapp::object_owners(world, false, true, false), (std::vector<std::uint8_t>{0, 1}));
        EXPECT_EQ(tapp::object_owners(world, true, false, false),
                  (std::vector<std::uint8_t>{0, 1, pirates, natives}));
        // The labels work for parties that have not joined, as their names come from the slot. A
        // slot that belongs to nobody, such as 200, gives a dash.
        EXPECT_EQ(p.v().owner_label(world, natives), tui::tr("editor.objects.owner_natives"));
        EXPECT_EQ(p.v().owner_label(world, pirates), tui::tr("editor.objects.owner_pirates"));
        EXPECT_EQ(p.v().owner_label(world, ed::kNeutralSlot), tui::tr("editor.objects.owner_neutral"));
        EXPECT_EQ(p.v().owner_label(world, 1), p.v().editor_player_label(world.players[1]));
        EXPECT_EQ(p.v().owner_label(world, 200), "-");
        EXPECT_TRUE(tapp::neutral_owner(world, ed::kNeutralSlot));
        EXPECT_FALSE(tapp::neutral_owner(world, 1));

        // The trade cart in hand leaves the players only.
        p.objects().tool = Tool::unit;
        const std::vector<std::uint16_t> units = p.v().editor_figures(Tool::unit);
        ASSERT_EQ(units.back(), 37) << "the sample's figures have the trade cart";
        // The cart is the last unit in the list, and the setting holds the place in the list, not
        // the figure number 37.
        p.objects().unit = units.size() - 1;
        p.objects().owner = 2;
        EXPECT_TRUE(p.v().editor_cart());
        EXPECT_EQ(p.v().editor_object_owner(), 0) << "2 modulo the two players";
        EXPECT_EQ(p.model().object_owners, 2u);
        // Back with the build tool the same list has five owners again, so index 4 is the last
        // one, the neutral owner.
        p.objects().tool = Tool::build;
        p.objects().owner = 4;
        const tapp::EditorModel model = p.model();
        EXPECT_EQ(model.object_owners, 5u);
        EXPECT_TRUE(model.object_owner_neutral);
        EXPECT_EQ(model.object_owner_label, tui::tr("editor.objects.owner_neutral"));
    }
    {
        SCOPED_TRACE("players, natives, pirates, the trader and the neutral owner");
        // The parties join with natives before pirates, while the owner list has pirates first:
        // its order does not follow the order of joining.
        ts::World world = p.seated_world();
        join_party(world, Neutral::natives);
        join_party(world, Neutral::pirates);
        join_party(world, Neutral::trader);
        join_neutral(world);
        ASSERT_TRUE(p.open(world));
        const ts::World& opened = p.world();
        // Once the neutral owner has joined, his slot is looked up in the opened world rather than
        // taken from kNeutralSlot. For him as for the trader, 255 would mean that there is none.
        const std::uint8_t neutral = ed::neutral_player(opened);
        const std::uint8_t trader = opened.first_of(ts::FactionBehaviour::free_trader);
        ASSERT_NE(neutral, 255);
        ASSERT_NE(trader, 255);
        const std::vector<std::uint8_t> all{0, 1, pirates, natives, neutral};
        EXPECT_EQ(tapp::object_owners(opened, false, false, false), all);
        EXPECT_EQ(tapp::object_owners(opened, false, false, true), all) << "all of them are there";
        // The trader appears under the first flag alone; without it he is left out even though he
        // is on the map.
        EXPECT_EQ(tapp::object_owners(opened, true, false, false),
                  (std::vector<std::uint8_t>{0, 1, pirates, natives, trader}));
        EXPECT_EQ(tapp::object_owners(opened, false, true, false), (std::vector<std::uint8_t>{0, 1}));
        EXPECT_EQ(p.v().owner_label(opened, natives), tui::tr("editor.objects.owner_natives"));
        EXPECT_EQ(p.v().owner_label(opened, neutral), tui::tr("editor.objects.owner_neutral"));
        EXPECT_TRUE(tapp::neutral_owner(opened, neutral));
    }
    {
        SCOPED_TRACE("parties without players");
        ts::World world = p.island_world();
        join_party(world, Neutral::pirates);
        join_party(world, Neutral::trader);
        ASSERT_TRUE(p.open(world));
        // Natives are not offered, since they have not joined and no player is there. The pirates
        // who have joined stay, and so does the neutral owner.
        EXPECT_EQ(tapp::object_owners(p.world(), false, false, false),
                  (std::vector<std::uint8_t>{pirates, ed::kNeutralSlot}))
            << "none added where no player would meet them";
        EXPECT_EQ(
            tapp::object_owners(p.world(), true, false, false),
            (std::vector<std::uint8_t>{pirates, p.world().first_of(ts::FactionBehaviour::free_trader)}));
        // The second flag asks for players, and this map has none.
        EXPECT_TRUE(tapp::object_owners(p.world(), false, true, false).empty());
    }
}

// Pirate ship 31 needs its entry in the figure table. Trader's ship 29 needs its entry and a free
// trader on the map, and spearman 33 needs natives on the map. The order in both lists is fixed,
// which matters because the settings store places in them.
TEST(ObjectPalette, PirateAndTraderShipsOnlyWhenTheTablesAndTheMapHaveThem) {
    // The first four flags prepare the table and the map; the tail and the spearman are what is
    // expected from them.
    struct Case {
        const char* name;
        bool pirate_kind;
        bool trader_kind;
        bool trader_on_map;
        bool natives_on_map;
        std::vector<std::uint16_t> tail;  // after the four ships of the game
        bool spearman;
    };
    // No row lets pirates join, and ship 31 is still offered wherever the table has it. The second
    // and fourth rows both lose ship 29, once for want of the trader and once for want of the
    // table entry.
    const Case cases[] = {
        {"all there", true, true, true, true, {31, 29}, true},
        {"no free trader on the map", true, true, false, false, {31}, false},
        {"no pirate ship in the table", false, true, true, true, {29}, true},
        {"no trader's ship in the table", true, false, true, false, {31}, false},
    };
    // One screen for every row: each enters the editor again on its own map,
    // with the sample's figure table as it was before any row changed it.
    PaletteScreen p;
    const std::vector<ta::FigureType> table = p.v().figures.types;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the flags of the previous row before the next map is opened.
        p.v().figures.types = table;
        ts::World world = p.seated_world();
        if (c.trader_on_map) join_party(world, ed::Neutral::trader);
        if (c.natives_on_map) join_party(world, ed::Neutral::natives);
        ASSERT_TRUE(p.open(world));
        std::vector<ta::FigureType>& kinds = p.v().figures.types;
        // Figure 37 is the highest one touched below.
        ASSERT_GE(kinds.size(), 38u);
        kinds[31].present = c.pirate_kind;
        kinds[29].present = c.trader_kind;
        // Spearman and cart are forced to be present, so that the spearman depends on the natives
        // alone and the cart is there in each row.
        kinds[33].present = true;
        kinds[37].present = true;
        // The expected list has three parts: the game's four ships, those listed in the table's
        // own ship records, then the pirate and trader ships of the row.
        std::vector<std::uint16_t> ships{21, 23, 25, 27};
        for (const ta::FigureTable::ShipRecord& ship : p.v().figures.ships)
            ships.push_back(static_cast<std::uint16_t>(ship.number));
        ships.insert(ships.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(p.v().editor_figures(Tool::ship), ships);
        // Units start with the first figure of each family; the spearman comes before the cart,
        // which is last.
        std::vector<std::uint16_t> units;
        for (const std::uint32_t first : p.v().figures.unit_families)
            units.push_back(static_cast<std::uint16_t>(first));
        if (c.spearman) units.push_back(33);
        units.push_back(37);
        EXPECT_EQ(p.v().editor_figures(Tool::unit), units);
        EXPECT_TRUE(p.v().editor_figures(Tool::resource).empty());
    }
    // A table too short for the figures of fixed numbers offers the game's
    // ships and units only.
    p.v().figures.types = table;
    ts::World world = p.seated_world();
    join_party(world, ed::Neutral::trader);
    join_party(world, ed::Neutral::natives);
    ASSERT_TRUE(p.open(world));
    // Leaves the figures 0 to 28, so 29, 31, 33 and 37 lie past the end. Trader and natives are on
    // the map, so it is the table's length that keeps those figures out, and they must be left out
    // without reading beyond it.
    p.v().figures.types.resize(29);
    EXPECT_EQ(p.v().editor_figures(Tool::ship).size(), 4 + p.v().figures.ships.size());
    EXPECT_EQ(p.v().editor_figures(Tool::unit).size(), p.v().figures.unit_families.size());
}

TEST(ObjectPalette, FigureAndSpecialLabels) {
    PaletteScreen p;
    ts::World world = p.seated_world();
    // Without the trader and the natives, ship 29 and unit 33 would not be in the lists that the
    // labels are looked up in.
    join_party(world, ed::Neutral::trader);
    join_party(world, ed::Neutral::natives);
    ASSERT_TRUE(p.open(world));
    // Turns a figure number into its place in the tool's list, stores that place for ship or unit,
    // and returns the label the model makes of it.
    const auto label = [&p](Tool tool, std::uint16_t figure) {
        const std::vector<std::uint16_t> list = p.v().editor_figures(tool);
        const auto at = std::find(list.begin(), list.end(), figure);
        EXPECT_NE(at, list.end()) << figure;
        p.objects().tool = tool;
        (tool == Tool::ship ? p.objects().ship : p.objects().unit) =
            static_cast<std::uint64_t>(at - list.begin());
        return p.model().object_label;
    };
    // The game's ships are named by their place among the four, so 21 is ship 0 and 27 is ship 3.
    EXPECT_EQ(label(Tool::ship, 21), tui::tr("editor.objects.ship.0"));
    EXPECT_EQ(label(Tool::ship, 27), tui::tr("editor.objects.ship.3"));
    EXPECT_EQ(label(Tool::ship, 31), tui::tr("editor.objects.ship.pirate"));
    EXPECT_EQ(label(Tool::ship, 29), tui::tr("editor.objects.ship.trader"));
    EXPECT_EQ(label(Tool::unit, 33), tui::tr("editor.objects.unit.spearman"));
    EXPECT_EQ(label(Tool::unit, 37), tui::tr("editor.objects.unit.cart"));
    const std::string swordsman = label(Tool::unit, 1);
    // Either the catalogue's text or the name found by editor_unit_name() is accepted, as the
    // installation decides which one there is.
    EXPECT_TRUE(swordsman == tui::tr("editor.objects.unit.0") || swordsman == p.v().editor_unit_name(1));
    EXPECT_TRUE(p.model().object_turns);

    // Special pieces: each kind has its own label.
    const std::vector<ed::SpecialPiece> pieces = ed::special_pieces(p.v().buildings);
    // Back to the build tool, with which the special group can be read; its index is the number of
    // ordinary groups.
    p.objects() = tapp::EditorObjects{};
    p.objects().group = p.v().object_groups().size();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        p.objects().piece = i;
        const std::string shown = p.model().object_label;
        // Ruins and unused buildings carry the building's number in their label, so pieces of the
        // same kind can be told apart.
        const std::string id = std::to_string(pieces[i].building);
        switch (pieces[i].category) {
            case ed::SpecialPiece::ruin:
                EXPECT_TRUE(shown == tui::tr("editor.special.ruin", {id}) ||
                            shown == tui::tr("editor.special.beach_ruin", {id}))
                    << shown;
                break;
            case ed::SpecialPiece::unused_building:
                // Building 21801 has a text of its own; the others share a general one.
                EXPECT_EQ(shown, tui::tr(pieces[i].building == 21801 ? "editor.special.outpost"
                                                                     : "editor.special.building",
                                         {id}));
                break;
            // Stages are stored from 0 and shown from 1: stage 0 of 4 would read "1/4".
            case ed::SpecialPiece::growing:
                EXPECT_NE(
                    shown.find(std::to_string(pieces[i].stage + 1) + "/" + std::to_string(pieces[i].stages)),
                    std::string::npos)
                    << shown;
                break;
            default:
                EXPECT_FALSE(shown.empty());
        }
    }
}

// The lighting shows the chosen owner's land and, around the tile under the mouse, the catchment
// of the building in hand. It needs the objects page, the build tool, an ordinary group and an
// owner on the map who is not the neutral one.
TEST(ObjectPalette, TheLightingShowsTheOwnersLandAndTheCatchmentInHand) {
    MenuKept kept;
    PaletteScreen p;
    // Any building with a catchment that is 2 x 2 tiles and not a house will do; it is picked from
    // the table so that the test is not tied to one number.
    const ta::BuildingType* farm = find_type(p.v().buildings, [](const ta::BuildingType& type) {
        return type.radius != 0 && type.production_kind != 13 && type.size_x == 2 && type.size_y == 2;
    });
    // May be missing from the table. The parts about houses are then skipped instead of failing.
    const ta::BuildingType* house = find_type(p.v().buildings, [](const ta::BuildingType& type) {
        return type.production_kind == 13 && type.radius != 0;
    });
    ASSERT_NE(farm, nullptr);
    tui::BuildMenuDefinition menu;
    // The farm is piece 0, which is what the default settings have in hand. The house, if found,
    // becomes piece 1.
    menu.categories = {menu_category(31006, {{farm->id}})};
    if (house != nullptr)
        menu.categories.front().rows.front().push_back(tui::BuildButton{house->id, 0, -1, {}, {}});
    ASSERT_TRUE(p.open(p.seated_world()));
    tui::set_build_menu(menu);
    // This tile is in the middle of the land, which covers x 70 to 89 and y 60 to 79.
    ASSERT_TRUE(p.aim(80, 70));

    std::optional<tavro::render::TileLighting> lit = p.v().editor_lighting();
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->mode, tavro::render::TileLighting::territory_mode);
    EXPECT_EQ(lit->player, 0);
    // The circle of the farm as it would stand, centred on the tile.
    const ts::WorldIsland& island = p.world().islands[0];
    // The expected outline is built as for a farm standing there. The catchment wants a position
    // within the island, so its corner at 60, 50 is taken off and the tile 80, 70 becomes 20, 20.
    tavro::render::TileLighting expected;
    expected.set_outline(
        p.v().world_catchment(0, ts::catchment_of(*farm, 0,
                                                  ts::TilePos{static_cast<std::int32_t>(80 - island.x),
                                                              static_cast<std::int32_t>(70 - island.y)})));
    // Checked first, because two empty outlines would also be equal and the next line would prove
    // nothing.
    EXPECT_FALSE(lit->outline.widths.empty());
    EXPECT_EQ(lit->outline, expected.outline);

    // The setting is a place in the owner list and not a slot. In this world the natives are at 3
    // and the neutral owner at 4.
    const auto owner_index = [&p](std::uint8_t slot) {
        const std::vector<std::uint8_t> owners = tapp::object_owners(p.world(), false, false, false);
        return static_cast<std::uint64_t>(std::find(owners.begin(), owners.end(), slot) - owners.begin());
    };
    p.objects().owner = owner_index(1);
    ASSERT_TRUE(p.v().editor_lighting());
    EXPECT_EQ(p.v().editor_lighting()->player, 1);
    if (house != nullptr) {
        // The house has a radius of its own, so the missing circle comes from its being a house;
        // the land stays lit.
        p.objects().piece = 1;
        ASSERT_TRUE(p.v().editor_lighting());
        EXPECT_TRUE(p.v().editor_lighting()->outline.widths.empty()) << "a house shows no catchment";
        p.objects().piece = 0;
    }
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void()> undo;
    };
    // Each row breaks one condition and then restores it. Index 2 is the special group because the
    // menu's one category and the landscape group take 0 and 1. The natives can be chosen as owner
    // before they have joined, but there is no land of theirs to light.
    const Case none[] = {
        {"the neutral owner", [&] { p.objects().owner = owner_index(ed::kNeutralSlot); },
         [&] { p.objects().owner = 0; }},
        {"an owner not on the map yet",
         [&] { p.objects().owner = owner_index(ed::party_slot(ed::Neutral::natives)); },
         [&] { p.objects().owner = 0; }},
        {"the special group", [&] { p.objects().group = 2; }, [&] { p.objects().group = 0; }},
        {"another tool", [&] { p.objects().tool = Tool::territory; },
         [&] { p.objects().tool = Tool::build; }},
        {"another page", [&] { p.t.e.panel().page = tapp::EditorPanel::Page::terrain; },
         [&] { p.t.e.panel().page = tapp::EditorPanel::Page::objects; }},
        {"an island being placed", [&] { p.t.session().placing.emplace(); },
         [&] { p.t.session().placing.reset(); }},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_FALSE(p.v().editor_lighting());
        c.undo();
        // The light must come back after the undo. Otherwise a row could pass because an earlier
        // one had left it switched off.
        EXPECT_TRUE(p.v().editor_lighting());
    }
    // Over the sea the owner's land stays lit without a circle.
    ASSERT_TRUE(p.aim(20, 20));
    ASSERT_TRUE(p.v().editor_lighting());
    EXPECT_TRUE(p.v().editor_lighting()->outline.widths.empty());
}

}  // namespace
}  // namespace tavro_test::editing
