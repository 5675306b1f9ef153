/*
 * Checks BuildTool, the state behind placing, demolishing, copying and moving buildings, and
 * building_look, which picks the look variant of a type. The list tests fill a table whose types
 * each meet or miss a listing rule, then compare the ids the tool offers and what select,
 * select_kontor and set_mode do to the choice and the ship. The state tests drive the tool through
 * press, take_move, rotate and hold_layout and read its public fields back. The tool's list holds
 * pointers into the building table, so the table must outlive the tool, and table_replaced must
 * follow when its storage changes.
 */
#include "app/input/build_tool.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/construction/moving.h"
#include "tests/sim/world_fixture.h"
#include "ui/build_menu.h"

namespace {

using tavro::app::BuildTool;
using Layout = BuildTool::Layout;
namespace fx = tavro::sim::fixture;
namespace ta = tavro::assets;
namespace ts = tavro::sim;

// Both menus count: a menu category can make a type orderable without costs or a picture, which
// would hide the rule a test type stands for.
bool in_a_menu(std::uint32_t id) {
    return tavro::ui::build_menu().category_of(id) != nullptr ||
           tavro::ui::original_build_menu().category_of(id) != nullptr;
}

// The first id from `from` on that no build menu lists.
std::uint32_t menuless_id(std::uint32_t from) {
    while (in_a_menu(from)) ++from;
    // `from` itself comes back when it is free, so a caller that needs a new id passes the last
    // one plus one.
    return from;
}

// A building of Halvoria's build menu.
std::uint32_t menu_id() {
    for (const tavro::ui::BuildCategory& category : tavro::ui::original_build_menu().categories) {
        // Tool categories and empty ones are passed over before at(0) is asked; an entry without
        // an id moves the search on to the next category.
        if (category.tools || category.size() == 0) continue;
        if (const std::optional<std::uint32_t> id = category.at(0)) return *id;
    }
    // 0 means no id was found. The list test asserts against it first, since its expected order
    // starts with this id.
    return 0;
}

// About twelve types, each listed or left out for one reason.
struct ListTable {
    fx::TableBuilder builder;
    std::uint32_t menu = menu_id();
    std::uint32_t road = menuless_id(20003);
    // Members are initialised in the order they are declared, and each search starts one past the
    // id above it, so the ids from road to hq_low rise strictly and never collide. A member moved
    // above the one it reads would start from an id not yet set.
    std::uint32_t house1 = menuless_id(road + 1);
    std::uint32_t house0 = menuless_id(house1 + 1);
    std::uint32_t shore = menuless_id(house0 + 1);
    std::uint32_t no_picture = menuless_id(shore + 1);
    std::uint32_t destroyed = menuless_id(no_picture + 1);
    std::uint32_t native = menuless_id(destroyed + 1);
    std::uint32_t workshop = menuless_id(native + 1);
    std::uint32_t free = menuless_id(workshop + 1);
    std::uint32_t cannons = menuless_id(free + 1);
    std::uint32_t hq_high = menuless_id(cannons + 1);
    std::uint32_t hq_low = menuless_id(hq_high + 1);

    // A type with its picture and gold cost; `change` sets the rest.
    void add(std::uint32_t id, std::int32_t gfx, std::int32_t money, std::int32_t kind = fx::kKindBuilding,
             std::int32_t production = 0, const std::function<void(ta::BuildingType&)>& change = {}) {
        ta::BuildingType type = fx::building_type(id, 1, 1, kind, production);
        type.build_gfx = static_cast<std::uint32_t>(gfx);
        type.cost_money = money;
        // Runs after the picture and the cost are set and before the type enters the table, so it
        // can override either of them.
        if (change) change(type);
        builder.add(type);
    }

    // The order of the calls matters: house1 and workshop share picture 10, and only their place
    // in the table decides which is listed first.
    ListTable() {
        add(road, 30, 5, fx::kKindRoad);
        add(house1, 10, 10, fx::kKindBuilding, fx::kProdHouse,
            [](ta::BuildingType& t) { t.resident_class = 1; });
        add(house0, 20, 10, fx::kKindBuilding, fx::kProdHouse);
        add(road, 5, 5, fx::kKindRoad);  // the same id again: the table finds the first
        // The shore type names the road's record as its variant base. That alone keeps it out of
        // the list, as it has both a picture and a cost.
        const auto base = static_cast<std::int32_t>(builder.type(road).record);
        add(shore, 1, 5, fx::kKindRoad, 0, [base](ta::BuildingType& t) { t.variant_base = base; });
        // No picture and no cost: the menu category alone brings it in, and picture 0 puts it
        // first.
        add(menu, 0, 0);
        // Costs 100 gold but has picture 0 and no menu category, so it is left out.
        add(no_picture, 0, 100);
        add(destroyed, 40, 100, fx::kKindBuilding, 0, [](ta::BuildingType& t) { t.destroy_flag = true; });
        // Picture 15 lists it ahead of house0 with 20, so a search that forgot the native flag
        // would meet this house before the plain one.
        add(native, 15, 10, fx::kKindBuilding, fx::kProdHouse,
            [](ta::BuildingType& t) { t.native_flag = true; });
        add(workshop, 10, 50);
        add(free, 50, 0);
        // Has a picture, but its only cost is 32 in cost_cannons, which describe() shows as one
        // cannon. That does not count as a cost for the list.
        add(cannons, 60, 0, fx::kKindBuilding, 0, [](ta::BuildingType& t) { t.cost_cannons = 32; });
        add(hq_high, 70, 500, fx::build_kind::kHq);
        add(hq_low, 71, 500, fx::build_kind::kHq);
    }
    const ta::BuildingTable& table() const { return builder.table; }
};

std::vector<std::uint32_t> listed_ids(const BuildTool& tool) {
    std::vector<std::uint32_t> ids;
    for (const ta::BuildingType* type : tool.buildings) ids.push_back(type->id);
    return ids;
}

// The orderable types in build menu order: costs or a menu category, a
// picture or a menu category, no destroy flag, no shore variant, the record
// the table finds; equal pictures keep table order.
TEST(BuildToolList, OrderableTypesSortedByTheirPicture) {
    ListTable t;
    ASSERT_NE(t.menu, 0u);
    const BuildTool tool(t.table());
    // The pictures run 0, 10, 10, 15, 20, 30, 70, 71. Had the second road record with picture 5
    // been taken, the road would stand second instead of sixth.
    EXPECT_EQ(listed_ids(tool), (std::vector<std::uint32_t>{t.menu, t.house1, t.workshop, t.native, t.house0,
                                                            t.road, t.hq_high, t.hq_low}));
    EXPECT_EQ(tool.buildings[5], t.table().by_id(t.road)) << "the record the table finds";
    ASSERT_NE(tool.basic_house, nullptr);
    EXPECT_EQ(tool.basic_house->id, t.house0) << "the smallest class, natives aside";
    EXPECT_EQ(tool.selected(), tool.buildings[0]);
    EXPECT_EQ(tool.mode, BuildTool::Mode::none);
}

TEST(BuildToolList, ChoosingATypeAndAKontor) {
    ListTable t;
    BuildTool tool(t.table());
    // Set by hand, without select_kontor, so that the refused choices below have a ship they could
    // wrongly drop.
    tool.kontor_ship = 9;
    EXPECT_FALSE(tool.select(t.shore)) << "a shore variant is never chosen";
    EXPECT_FALSE(tool.select(t.destroyed));
    EXPECT_EQ(tool.kontor_ship, 9u) << "nothing changes when the id is not listed";
    ASSERT_TRUE(tool.select(t.road));
    EXPECT_EQ(tool.selected(), t.table().by_id(t.road));
    EXPECT_FALSE(tool.kontor_ship);
    ASSERT_TRUE(tool.select_kontor(12));
    // Taking the smaller id keeps the check true whichever of the two Kontor types holds it.
    EXPECT_EQ(tool.selected()->id, std::min(t.hq_high, t.hq_low)) << "the Kontor of the smallest id";
    EXPECT_EQ(tool.kontor_ship, 12u);
    tool.set_mode(BuildTool::Mode::build);
    EXPECT_EQ(tool.kontor_ship, 12u) << "building keeps the ship";
    tool.set_mode(BuildTool::Mode::demolish);
    EXPECT_FALSE(tool.kontor_ship);

    // Without a Kontor in the list nothing changes.
    fx::TableBuilder plain;
    plain.add(fx::building_type(menuless_id(20003), 1, 1, fx::kKindRoad));
    // This id is in no menu, so it needs both a cost and a picture to be listed. They are set
    // before the tool is made, because its constructor builds the list.
    plain.table.types.back().cost_money = 1;
    plain.table.types.back().build_gfx = 1;
    BuildTool roads(plain.table);
    ASSERT_EQ(roads.buildings.size(), 1u);
    EXPECT_FALSE(roads.select_kontor(3));
    EXPECT_FALSE(roads.kontor_ship);
}

// Types without costs, menu category and picture: nothing to choose.
TEST(BuildToolList, AnEmptyList) {
    fx::TableBuilder builder;
    builder.add(menuless_id(20003), 1, 1, fx::kKindRoad);
    builder.add(menuless_id(20100), 2, 2, fx::kKindBuilding, fx::kProdHouse);
    BuildTool tool(builder.table);
    EXPECT_TRUE(tool.buildings.empty());
    EXPECT_EQ(tool.basic_house, nullptr);
    EXPECT_EQ(tool.selected(), nullptr);
    EXPECT_FALSE(tool.select(builder.table.types[0].id));
    EXPECT_FALSE(tool.select_kontor(1));
    // Build mode with a null selected(): places() is false, describe() stays empty and build_order
    // gives no order.
    tool.set_mode(BuildTool::Mode::build);
    EXPECT_FALSE(tool.places());
    EXPECT_EQ(tool.describe(), "");
    const ts::World world{8, 8};
    EXPECT_FALSE(tool.build_order(world, 0, {0, 1, 1}));
}

// A replaced table gives a list made anew from it and an idle tool.
TEST(BuildToolList, AReplacedTableIsListedAnew) {
    ListTable t;
    // A copy on the heap that the tool refers to. Its address stays the same when its contents are
    // replaced below, while the storage of its types does not.
    auto table = std::make_unique<ta::BuildingTable>(t.table());
    BuildTool tool(*table);
    tool.rotation = 2;
    tool.plant_fields = true;
    tool.blueprints = true;
    tool.set_mode(BuildTool::Mode::build);
    ASSERT_TRUE(tool.select(t.road));
    // The live table is replaced in place, as the game screen does.
    ta::BuildingTable next = t.table();
    // The road was added first, so its record with picture 30 goes and the later one with picture
    // 5 stays. Every other type moves down one place, which makes both indexes stale.
    next.types.erase(next.types.begin());  // the first road goes
    next.id_index.assign(next.id_index.size(), -1);
    next.record_index.assign(next.record_index.size(), -1);
    for (std::size_t i = 0; i < next.types.size(); ++i) {
        ta::BuildingType& type = next.types[i];
        // Only the first type with an id is entered, so by_id keeps finding the earliest record
        // when an id occurs twice.
        if (next.id_index[type.id - ta::id::kFirst] < 0)
            next.id_index[type.id - ta::id::kFirst] = static_cast<std::int32_t>(i);
        // Maps a record number to its new place; the number of the erased road stays at -1.
        next.record_index[type.record] = static_cast<std::int32_t>(i);
    }
    *table = std::move(next);
    tool.table_replaced();
    EXPECT_EQ(tool.mode, BuildTool::Mode::none);
    // Each pointer must lie inside the new storage. One kept from the old list would point into
    // types that are gone.
    for (const ta::BuildingType* type : tool.buildings) {
        EXPECT_GE(type, table->types.data());
        EXPECT_LT(type, table->types.data() + table->types.size());
    }
    ASSERT_TRUE(tool.select(t.road)) << "the second road record is now the one the table finds";
    EXPECT_EQ(tool.selected(), table->by_id(t.road));
    EXPECT_EQ(tool.selected()->build_gfx, 5u);
    // The mode falls back to none, but these two settings are not tied to the table and outlast
    // the change.
    EXPECT_TRUE(tool.plant_fields);
    EXPECT_TRUE(tool.blueprints);
}

// The SplitMix64 step, written out afresh.
std::uint64_t mix(std::uint64_t z) {
    // Unsigned arithmetic wraps at 64 bits, which the step relies on. Nothing here calls the
    // tool's code, so the looks expected below are worked out independently of building_look.
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Trees and plain houses take one of their look variants by the tile and the
// seed; anything else, and a candidate unlike the type, keeps its own id.
TEST(BuildToolLook, VariantsByTileAndSeed) {
    fx::TableBuilder builder;
    // A tree of three looks two records apart.
    ta::BuildingType tree = fx::building_type(21401, 1, 1, fx::kKindForest, fx::kProdGrowing);
    tree.edge_count = 3;
    tree.edge_add = 2;
    builder.add(tree);
    builder.add(fx::building_type(21500, 1, 1, fx::kKindGround));
    // Only the first tree carries the number of looks. The ground types between the trees fill the
    // odd places, so steps of two from 21401 reach 21402 and then 21403.
    tree.edge_count = 0;
    tree.id = 21402;
    builder.add(tree);
    builder.add(fx::building_type(21501, 1, 1, fx::kKindGround));
    tree.id = 21403;
    builder.add(tree);
    // A house of two looks, the second of another size.
    ta::BuildingType house = fx::building_type(22201, 2, 2, fx::kKindBuilding, fx::kProdHouse);
    house.edge_count = 2;
    house.edge_add = 1;
    builder.add(house);
    house.edge_count = 0;
    house.id = 22202;
    // 3 x 2 instead of 2 x 2: a look of another size would cover other tiles, so 22201 must keep
    // its own id for every seed.
    house.size_x = 3;
    builder.add(house);
    const ta::BuildingTable& table = builder.table;
    // Fetched after the last add, since a reference into the table's types may dangle once more
    // are added.
    const ta::BuildingType& growing = *table.by_id(21401);
    const std::uint32_t looks[] = {21401, 21402, 21403};
    int seen[3] = {0, 0, 0};
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        // x runs from -2 to 10, so tiles left of the origin are covered too.
        const std::int32_t x = static_cast<std::int32_t>(seed * 7 % 13) - 2;
        const std::int32_t y = static_cast<std::int32_t>(seed * 5 % 11);
        const auto island = static_cast<std::uint16_t>(seed % 3);
        // y starts at bit 0, x at 12, the island at 24 and the seed at 32. Seed 1 gives x 5, y 5
        // and island 1, so the key is 0x101005005. A negative x is cast to 32 bits first, so its
        // high bits reach into the island and seed bits, and the xor mixes them there.
        const std::uint64_t key = std::uint64_t{static_cast<std::uint32_t>(y)} ^
                                  (std::uint64_t{static_cast<std::uint32_t>(x)} << 12) ^
                                  (std::uint64_t{island} << 24) ^ (std::uint64_t{seed} << 32);
        // The cast binds before the remainder: the low 32 bits are taken modulo 3. The remainder
        // of the full 64 bits would often be another one.
        const std::uint32_t v = static_cast<std::uint32_t>(mix(key)) % 3;
        ++seen[v];
        EXPECT_EQ(tavro::app::building_look(table, growing, seed, island, x, y), looks[v]) << seed;
        EXPECT_EQ(tavro::app::building_look(table, *table.by_id(22201), seed, island, x, y), 22201u)
            << "the other look has another size";
    }
    // The product is zero as soon as one of the three looks never came up in the 40 seeds.
    EXPECT_GT(seen[0] * seen[1] * seen[2], 0) << "every look comes up";

    const struct {
        const char* what;
        std::function<void(ta::BuildingType&)> change;
    } own[] = {
        {"one look", [](ta::BuildingType& t) { t.edge_count = 1; }},
        {"a native house",
         [](ta::BuildingType& t) {
             t.kind = fx::kKindBuilding;
             t.production_kind = fx::kProdHouse;
             t.native_flag = true;
         }},
        {"neither tree nor house", [](ta::BuildingType& t) { t.kind = fx::kKindBuilding; }},
    };
    for (const auto& c : own) {
        SCOPED_TRACE(c.what);
        // A changed copy that is not in the table itself; it keeps id 21401, the id expected for
        // every seed.
        ta::BuildingType type = growing;
        c.change(type);
        for (std::uint32_t seed = 0; seed < 10; ++seed)
            EXPECT_EQ(tavro::app::building_look(table, type, seed, 0, 3, 4), 21401u);
    }
}

TEST(BuildToolState, TurnsByTheTwoLowBits) {
    ListTable t;
    const struct {
        int turns;
        std::uint8_t rotation;
    } cases[] = {{-1, 3}, {255, 3}, {4, 0}, {1, 1}, {6, 2}, {-4, 0}};
    // Only turns & 3 counts: -1 and 255 both give 3, 6 gives 2, and 4 and -4 give 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turns);
        BuildTool tool(t.table());
        tool.held = Layout{{{7, 2, 0, 0, 1, 1}}, 3, 1, 4, 5};
        tool.rotate(c.turns);
        EXPECT_EQ(tool.rotation, c.rotation);
        Layout turned{{{7, 2, 0, 0, 1, 1}}, 3, 1, 4, 5};
        turned.rotate(c.turns);
        EXPECT_EQ(tool.held, turned) << "the held layout turns along";
    }
    // A 3 x 1 layout turned once stands 1 x 3 with its item at (0, 2).
    Layout row{{{7, 2, 0, 0, 1, 1}}, 3, 1, 4, 5};
    // The item's x of 2 becomes its y, its own rotation goes from 0 to 1, and the last two numbers
    // of the layout stay.
    row.rotate(1);
    EXPECT_EQ(row, (Layout{{{7, 0, 2, 1, 1, 1}}, 1, 3, 4, 5}));
    Layout wide{{{7, 0, 0, 3, 2, 1}}, 2, 1, 0, 0};
    // The item fills the whole 2 x 1 layout, so its corner stays at (0, 0) after a half turn. Its
    // rotation wraps: 3 + 2 is 5, which leaves 1.
    wide.rotate(2);
    EXPECT_EQ(wide, (Layout{{{7, 0, 0, 1, 2, 1}}, 2, 1, 0, 0}));
    Layout empty{{}, 3, 2, 0, 0};
    // An odd number of turns swaps width and height even without items; the half turn after it
    // changes nothing.
    empty.rotate(3);
    EXPECT_EQ(empty, (Layout{{}, 2, 3, 0, 0}));
    empty.rotate(2);
    EXPECT_EQ(empty, (Layout{{}, 2, 3, 0, 0}));
    // Four turns bring a layout back.
    Layout mixed{{{1, 0, 0, 0, 2, 1}, {2, 2, 0, 1, 1, 3}}, 3, 3, 0, 0};
    // The items are 2 x 1 and 1 x 3, so their corners only come back if each turn allows for the
    // size of the item.
    Layout round = mixed;
    round.rotate(1);
    round.rotate(1);
    round.rotate(2);
    EXPECT_EQ(round, mixed);
}

// Picking up the building to move: the statuses of the simulation, and
// nothing outside move mode; the drag ends either way.
TEST(BuildToolState, TakingABuildingToMove) {
    fx::BuildWorld w;
    (void)w.map().build(*w.table.by_id(fx::kHouseB), 20, 10, 1, 0, 0, 0);
    BuildTool tool(w.table);
    // No mode is set yet, so the pick gives none although a house stands on the tile; the press is
    // cleared all the same.
    tool.press({0, 1, 1});
    EXPECT_EQ(tool.take_move(w.world, w.table, 0, {0, 21, 11}), ts::MovablePiece::none);
    EXPECT_FALSE(tool.pressed);
    EXPECT_FALSE(tool.moving);

    tool.set_mode(BuildTool::Mode::move);
    ASSERT_TRUE(w.map().build(*w.table.by_id(fx::kMarket), 30, 20, 0, 0, 0, 0).ok());
    ASSERT_TRUE(w.map().build(*w.table.by_id(fx::kRoad), 25, 10, 0, 0, 0, 0).ok());
    const struct {
        BuildTool::Spot spot;
        std::uint8_t status;
    } cases[] = {{{0, 56, 3}, ts::MovablePiece::none},
                 {{0, 31, 21}, ts::MovablePiece::holds_land},
                 {{0, 25, 10}, ts::MovablePiece::fixed},
                 {{0, 21, 11}, ts::MovablePiece::movable}};
    // The movable building has to come last. A refused pick keeps what is in hand, so after a
    // successful one `moving` would be set in the refused cases too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spot.x);
        tool.press(c.spot);
        EXPECT_EQ(tool.take_move(w.world, w.table, 0, c.spot), c.status);
        EXPECT_FALSE(tool.pressed);
        EXPECT_EQ(tool.moving.has_value(), c.status == ts::MovablePiece::movable);
    }
    // The click was on (21, 11), inside the house; the tool stores its corner, not the tile
    // clicked.
    EXPECT_EQ(tool.moving->origin, (ts::TilePos{20, 10}));
    EXPECT_EQ(tool.moving->type, w.table.by_id(fx::kHouseB));
    EXPECT_EQ(tool.rotation, 1) << "the building's own rotation";
    // A refused pick keeps what is in hand.
    EXPECT_EQ(tool.take_move(w.world, w.table, 0, {0, 31, 21}), ts::MovablePiece::holds_land);
    EXPECT_TRUE(tool.moving);
}

TEST(BuildToolState, DescribesItsState) {
    ListTable t;
    BuildTool tool(t.table());
    // The table is not const itself, only reached through a const reference, so writing is
    // allowed. The tool holds pointers to the same types and sees the new costs.
    ta::BuildingType& house = const_cast<ta::BuildingType&>(*t.table().by_id(t.house0));
    house.cost_tools = 65;
    house.cost_wood = 31;
    house.cost_cannons = 32;
    EXPECT_EQ(tool.describe(), "");
    tool.set_mode(BuildTool::Mode::build);
    ASSERT_TRUE(tool.select(t.house0));
    tool.rotate(3);
    // Goods are counted in 32nds and rounded down: 65 gives 2 tools, 31 gives 0 wood, 32 gives 1
    // cannon. house0 is the fifth of the eight listed types, hence 5/8.
    EXPECT_EQ(tool.describe(),
              "build " + std::to_string(t.house0) + " (5/8, rotation 3) 10 gold, 2 tools, 0 wood, 1 cannons");
    tool.set_mode(BuildTool::Mode::demolish);
    EXPECT_EQ(tool.describe(), "demolish (drag: roads, fields, trees; click: buildings)");
    tool.set_mode(BuildTool::Mode::copy);
    EXPECT_EQ(tool.describe(), "copy (drag over a piece of the city)");
    tool.held = Layout{{{t.road, 0, 0, 0, 1, 1}, {t.road, 1, 0, 0, 1, 1}}, 2, 1, 0, 0};
    EXPECT_EQ(tool.describe(), "copy (2 buildings in hand)");
    tool.set_mode(BuildTool::Mode::move);
    EXPECT_EQ(tool.describe(), "move (click a building of your own)");
    // The rotation of 3 set in build mode is still there after the changes of mode.
    tool.moving = BuildTool::Moving{0, {1, 1}, t.table().by_id(t.road)};
    EXPECT_EQ(tool.describe(), "move (building " + std::to_string(t.road) + " in hand, rotation 3)");
    // Without a type the text shows id 0, so describe() must not read through the pointer.
    tool.moving->type = nullptr;
    EXPECT_EQ(tool.describe(), "move (building 0 in hand, rotation 3)");
}

// A template's layout comes into the tool in copy mode; what the table does
// not know is left out, and a layout with nothing left is refused.
TEST(BuildTool, HoldsATemplatesLayout) {
    fx::TableBuilder builder;
    builder.add(fx::kRoad, 1, 1, fx::kKindRoad);
    builder.add(fx::kHouse, 2, 2, fx::kKindBuilding, fx::kProdHouse);
    const std::uint32_t unknown = 4000000000u;
    const Layout::Item road{fx::kRoad, 0, 0, 0, 1, 1};
    const Layout::Item house{fx::kHouse, 1, 0, 1, 2, 2};
    const Layout::Item stranger{unknown, 0, 1, 0, 1, 1};
    const struct {
        const char* what;
        Layout given;
        std::optional<Layout> held;
    } cases[] = {
        {"all known", {{road, house}, 3, 2, 0, 0}, Layout{{road, house}, 3, 2, 0, 0}},
        {"unknown left out",
         {{stranger, house, stranger, road}, 3, 2, 5, 6},
         Layout{{house, road}, 3, 2, 5, 6}},
        {"nothing known", {{stranger}, 3, 2, 0, 0}, std::nullopt},
        {"no items", {{}, 3, 2, 0, 0}, std::nullopt},
        {"no width", {{road}, 0, 2, 0, 0}, std::nullopt},
        {"no height", {{road}, 1, -1, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BuildTool tool(builder.table);
        // Starts in another mode with a road in hand, so a refused layout can be seen to switch to
        // copy mode and empty the hand as well.
        tool.mode = BuildTool::Mode::build;
        tool.held = Layout{{road}, 1, 1, 0, 0};
        // True exactly when something is held afterwards. The kept items stay in their given
        // order, and the layout keeps its width, height and last two numbers even when items drop
        // out.
        EXPECT_EQ(tool.hold_layout(c.given), c.held.has_value());
        EXPECT_EQ(tool.mode, BuildTool::Mode::copy);
        EXPECT_EQ(tool.held, c.held) << "what was held before is gone either way";
    }
}

}  // namespace
