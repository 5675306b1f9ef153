/*
 * Checks the editor's work on buildings: placing them, founding cities, removing them again, and
 * drawing the map as a picture. Placing gives a plan with a verdict for each item and, if
 * something can be built, an edit that is applied to the world and can be reverted. The tests lean
 * on that pair: they copy the world, apply, look at single effects, revert and ask for no
 * difference. The picture tests build a tiny world and compare single pixels, worked out by hand
 * from the scale.
 */
#include "editor/buildings.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/scenario_checks.h"
#include "editor/special_pieces.h"
#include "sim/construction/build_check.h"
#include "sim/fleet/trade_settings.h"
#include "sim/generation/world_preview.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"
#include "tests/editor/objects_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor {
namespace {

using sim::BuildRefusal;
using sim::fixture::BuildWorld;

// Player 0 owns city 0 on island 0, player 1 city 1; player 2 owns none.
TEST(RefuseSecondCity, OnlyANewCityOfAPlayerWithOneThere) {
    struct Case {
        const char* name;
        std::uint8_t player;
        // A value of 255 means the plan lies in no city yet and would found one; 0 is player 0's
        // city.
        std::uint8_t city;
        bool accepted;
        bool refused;
    };
    const Case cases[] = {
        {"a second city of player 0", 0, 255, true, true},
        {"a second city of player 1", 1, 255, true, true},
        {"the first city of player 2", 2, 255, true, false},
        {"built in player 0's city", 0, 0, true, false},
        {"nothing accepted", 0, 255, false, false},
    };
    BuildWorld w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::BuildOrder order;
        order.player = c.player;
        order.island = 0;
        sim::BuildPlan plan;
        plan.city = c.city;
        // Three items, of which the middle one is refused from the start. It shows that an earlier
        // reason is not overwritten by the new one.
        plan.items.resize(3);
        plan.items[1].refusal = BuildRefusal::terrain;
        if (!c.accepted) {
            plan.items[0].refusal = BuildRefusal::no_gold;
            plan.items[2].refusal = BuildRefusal::overlaps;
        }
        // Has to match the items: two are open when the plan is accepted, and none in the last
        // case, where all three carry a refusal.
        plan.accepted = c.accepted ? 2 : 0;
        // Kept to show that a plan which is not refused comes back untouched in every field, not
        // just in its count.
        const sim::BuildPlan before = plan;
        EXPECT_EQ(refuse_second_city(w.world, order, plan), c.refused);
        if (!c.refused) {
            EXPECT_EQ(plan, before);
            continue;
        }
        // The refusal covers the whole order: the count drops from 2 to 0 and both open items take
        // the new reason.
        EXPECT_EQ(plan.accepted, 0u);
        EXPECT_EQ(plan.items[0].refusal, BuildRefusal::no_further_city);
        EXPECT_EQ(plan.items[1].refusal, BuildRefusal::terrain) << "a refusal stays";
        EXPECT_EQ(plan.items[2].refusal, BuildRefusal::no_further_city);
    }
}

using fixture::ObjectsWorld;
using sim::TilePos;
namespace sf = sim::fixture;

sim::BuildOrder order_of(std::uint8_t player, std::uint16_t island, std::vector<sim::BuildItem> items) {
    sim::BuildOrder order;
    order.player = player;
    order.island = island;
    order.items = std::move(items);
    return order;
}

sim::BuildItem item(std::uint32_t id, std::int32_t x, std::int32_t y) {
    return sim::BuildItem{id, x, y, 0, 0};
}

// Goes by the graphic the tile shows, so bare ground has an id as well, such as grass or beach. A
// result of 0 means that no type of the table has the graphic.
std::uint32_t id_at(const ObjectsWorld& w, std::uint16_t island, std::uint32_t x, std::uint32_t y) {
    const sim::MapCell& cell = w.world.islands[island].map.cell(x, y);
    const assets::BuildingType* type = sim::type_of_graphic(w.table, cell.graphic);
    return type != nullptr ? type->id : 0;
}

TEST(PlaceBuildings, RefusedItemsGiveThePlanAndNoEdit) {
    ObjectsWorld w;
    const PlacedBuildings placed =
        place_buildings(w.world, w.table, order_of(0, 0, {item(sf::kMarket, 70, 70)}), {"Port"}, "");
    // The tile (70, 70) lies outside the island. The plan still comes back, so the reason can be
    // shown, but there is no edit; callers have to test it for null before applying.
    EXPECT_EQ(placed.plan.accepted, 0u);
    ASSERT_EQ(placed.plan.items.size(), 1u);
    EXPECT_NE(placed.plan.items[0].refusal, BuildRefusal::ok);
    EXPECT_EQ(placed.edit, nullptr);
}

TEST(PlaceBuildings, NoSecondCityOfAPlayerOnTheIsland) {
    ObjectsWorld w;
    const PlacedBuildings placed = place_buildings(
        w.world, w.table, order_of(0, 0, {item(sf::kHq, 10, 36), item(sf::kHq, 20, 36)}), {"Port"}, "Bay");
    EXPECT_EQ(placed.edit, nullptr);
    EXPECT_EQ(placed.plan.accepted, 0u);
    // Player 0 has a city on this island already, so the first headquarters is refused just like
    // the second.
    for (const sim::PlannedBuild& planned : placed.plan.items) {
        EXPECT_EQ(planned.refusal, BuildRefusal::no_further_city);
    }
}

TEST(PlaceBuildings, PlacesWithoutCostsInTheCity) {
    ObjectsWorld w;
    const sim::World before = w.world;
    const PlacedBuildings placed =
        place_buildings(w.world, w.table, order_of(0, 0, {item(sf::kMarket, 20, 10)}), {}, "");
    ASSERT_EQ(placed.plan.accepted, 1u) << sim::refusal_name(placed.plan.items[0].refusal);
    ASSERT_NE(placed.edit, nullptr);
    EXPECT_EQ(placed.edit->kind(), "building_place");
    // Working out the edit must leave the world alone; only apply may change it.
    EXPECT_EQ(sim::fixture::world_differences(w.world, before), std::vector<std::string>{});
    placed.edit->apply(w.world);
    EXPECT_EQ(id_at(w, 0, 20, 10), sf::kMarket);
    // Gold and stock are compared with the copy from before, as an order in the game would draw on
    // them.
    EXPECT_EQ(w.world.players[0].gold, before.players[0].gold) << "the editor pays nothing";
    EXPECT_EQ(w.world.cities[0].stock, before.cities[0].stock);
    placed.edit->revert(w.world);
    EXPECT_EQ(sim::fixture::world_differences(w.world, before), std::vector<std::string>{});
}

TEST(PlaceBuildings, FoundedCitiesAreNumberedAndNativesOffer) {
    ObjectsWorld w;
    // The index the player pushed next will get, as the fixture already has four.
    constexpr std::uint8_t kSettler = 4;
    w.world.players.push_back(sf::make_player(sim::PlayerKind::computer));
    // Keeps one entry for each player, now that there is one more.
    w.world.diplomacy.resize(w.world.players.size());
    // Points at the second name, so taking one from the list would give Birch and move the cursor;
    // both would be noticed.
    w.world.city_name_cursor = 1;
    const std::vector<std::string> names = {"Alder", "Birch", "Cedar"};
    PlacedBuildings first =
        place_buildings(w.world, w.table, order_of(kSettler, 0, {item(sf::kHq, 10, 36)}), names, "Bay");
    ASSERT_NE(first.edit, nullptr) << sim::refusal_name(first.plan.items[0].refusal);
    first.edit->apply(w.world);
    // Numbers 0 and 1 on this island belong to the cities already there, so the founded one gets 2
    // and the next one 3.
    const sim::City* bay = w.world.city(0, 2);
    ASSERT_NE(bay, nullptr);
    EXPECT_EQ(bay->owner, kSettler);
    EXPECT_EQ(bay->name, "Bay");
    EXPECT_EQ(w.world.city_name_cursor, 1u) << "no name of the list is used up";

    PlacedBuildings second = place_buildings(
        w.world, w.table, order_of(ObjectsWorld::kNatives, 0, {item(sf::kHq, 30, 36)}), names, "Bay");
    ASSERT_NE(second.edit, nullptr) << sim::refusal_name(second.plan.items[0].refusal);
    second.edit->apply(w.world);
    const sim::City* village = w.world.city(0, 3);
    ASSERT_NE(village, nullptr);
    // The same base name is given twice, and the city founded first already holds it without a
    // number.
    EXPECT_EQ(village->name, "Bay 2");
    EXPECT_EQ(w.world.city_name_cursor, 1u);
    // The expected offer is worked out on a copy with its trade emptied, by the same function the
    // game's side provides, so no goods have to be written down here.
    sim::City offered = *village;
    offered.trade.clear();
    sim::native_village_offer(w.world, w.world.islands[0], offered);
    EXPECT_FALSE(offered.trade.empty());
    EXPECT_EQ(village->trade, offered.trade) << "the natives' village offers its goods";
    // The settler's city must not have been given the natives' offer; an empty trade or a
    // different one will both do.
    EXPECT_TRUE(w.world.city(0, 2)->trade.empty() || w.world.city(0, 2)->trade != offered.trade);

    // Without a base name the city takes the list's name.
    ObjectsWorld v;
    v.world.players.push_back(sf::make_player(sim::PlayerKind::computer));
    v.world.diplomacy.resize(v.world.players.size());
    v.world.city_name_cursor = 1;
    PlacedBuildings listed =
        place_buildings(v.world, v.table, order_of(kSettler, 0, {item(sf::kHq, 10, 36)}), names, "");
    ASSERT_NE(listed.edit, nullptr);
    listed.edit->apply(v.world);
    ASSERT_NE(v.world.city(0, 2), nullptr);
    // The cursor stood at 1, and counted from 0 that is the second name of the list.
    EXPECT_EQ(v.world.city(0, 2)->name, "Birch");
}

// A city founded on the map makes its island known to its owner and to no
// one else, so the game shows the player their own town; a building in a
// city that is there already changes nothing of it, and undoing takes it back.
TEST(PlaceBuildings, AFoundedCityIsKnownToItsOwner) {
    constexpr std::uint8_t kSettler = 4;
    ObjectsWorld w;
    w.world.players.push_back(sf::make_player(sim::PlayerKind::computer));
    w.world.diplomacy.resize(w.world.players.size());
    // Starts with the island unknown to all, player 0 included, so that a flag set later can only
    // come from the edit.
    w.world.islands[0].explored.assign(w.world.players.size(), false);
    const sim::World before = w.world;
    // A list shorter than the number of players counts as not explored, which avoids reading past
    // its end.
    const auto explored_by = [&w](std::uint8_t player) {
        const std::vector<bool>& explored = w.world.islands[0].explored;
        return player < explored.size() && explored[player];
    };

    const PlacedBuildings market =
        place_buildings(w.world, w.table, order_of(0, 0, {item(sf::kMarket, 20, 10)}), {}, "");
    ASSERT_NE(market.edit, nullptr) << sim::refusal_name(market.plan.items[0].refusal);
    market.edit->apply(w.world);
    EXPECT_FALSE(explored_by(0)) << "no city founded";
    // Puts the world back, so the founding below starts from the same state as the copy it is
    // compared with at the end.
    market.edit->revert(w.world);

    const PlacedBuildings founded =
        place_buildings(w.world, w.table, order_of(kSettler, 0, {item(sf::kHq, 10, 36)}), {}, "Bay");
    ASSERT_NE(founded.edit, nullptr) << sim::refusal_name(founded.plan.items[0].refusal);
    founded.edit->apply(w.world);
    // Asks about every player and not only the settler, as showing the island to someone else
    // would be just as wrong.
    for (std::uint8_t player = 0; player < w.world.players.size(); ++player)
        EXPECT_EQ(explored_by(player), player == kSettler) << unsigned{player};
    founded.edit->revert(w.world);
    // The comparison is with the copy made after the flags were cleared, so the owner's knowledge
    // of the island has to be undone as well.
    EXPECT_EQ(sim::fixture::world_differences(w.world, before), std::vector<std::string>{});
}

// Placed in the live world, an order leaves it as the copy's edit would, and
// its edit takes it back to the world before and on again; a refused order
// leaves the world as it was.
TEST(PlaceBuildingsIn, ActsAsTheCopysEditAndUndoesExactly) {
    constexpr std::uint8_t kSettler = 4;
    // One order for both ways of placing, with the base name of a founded city and whether
    // anything is expected to be built.
    struct Case {
        const char* name;
        sim::BuildOrder order;
        std::string base;
        bool placed;
    };
    const Case cases[] = {
        {"a market in the city", order_of(0, 0, {item(sf::kMarket, 20, 10)}), "", true},
        {"a city founded and named", order_of(kSettler, 0, {item(sf::kHq, 10, 36)}), "Bay", true},
        {"a city of the list's names", order_of(kSettler, 0, {item(sf::kHq, 10, 36)}), "", true},
        {"a natives' village offering", order_of(ObjectsWorld::kNatives, 0, {item(sf::kHq, 30, 36)}), "Bay",
         true},
        {"outside the island", order_of(0, 0, {item(sf::kMarket, 70, 70)}), "", false},
        {"a second city of a player", order_of(0, 0, {item(sf::kHq, 10, 36)}), "Bay", false},
    };
    const std::vector<std::string> names = {"Alder", "Birch", "Cedar"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, since the live way changes it at once and a city left behind
        // would alter the next plan.
        ObjectsWorld w;
        w.world.players.push_back(sf::make_player(sim::PlayerKind::computer));
        w.world.diplomacy.resize(w.world.players.size());
        w.world.city_name_cursor = 1;
        const sim::World before = w.world;
        // The yardstick: a copy on which the order is planned and its edit applied, to be matched
        // by the live world below.
        sim::World expected = w.world;
        const PlacedBuildings copied = place_buildings(expected, w.table, c.order, names, c.base);
        if (copied.edit) copied.edit->apply(expected);

        const PlacedBuildings placed = place_buildings_in(w.world, w.table, c.order, names, c.base);
        EXPECT_EQ(placed.plan, copied.plan);
        ASSERT_EQ(placed.edit != nullptr, c.placed) << sim::refusal_name(placed.plan.items.at(0).refusal);
        // Compared without applying anything, because this way of placing has already done its
        // work when it returns. For a refused order the yardstick is unchanged too, so this also
        // proves that nothing was left behind.
        EXPECT_EQ(sim::fixture::world_differences(w.world, expected), std::vector<std::string>{});
        if (!placed.edit) continue;
        EXPECT_EQ(placed.edit->kind(), "building_place");
        // The edit has to hold only what it changed; a kept copy of the world would undo just as
        // well but fail here.
        EXPECT_LT(placed.edit->memory(), world_memory(w.world)) << "no copy of the whole world";
        // Undo comes first and redo second, the reverse of the other way of placing: this edit is
        // handed over already applied.
        placed.edit->revert(w.world);
        EXPECT_EQ(sim::fixture::world_differences(w.world, before), std::vector<std::string>{});
        placed.edit->apply(w.world);
        EXPECT_EQ(sim::fixture::world_differences(w.world, expected), std::vector<std::string>{});
    }
}

TEST(NumberedName, TheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> cities;
        const char* expected;
    };
    // The lowest free number wins, so a gap is filled: with Bay and Bay 3 taken, Bay 2 is next.
    // The first city gets no number at all, and names count as taken only when they match exactly,
    // as the last row shows with another case and a trailing blank.
    const Case cases[] = {
        {{}, "Bay"},
        {{"Port"}, "Bay"},
        {{"Bay"}, "Bay 2"},
        {{"Bay 2", "Bay"}, "Bay 3"},
        {{"Bay", "Bay 3"}, "Bay 2"},
        {{"bay", "Bay "}, "Bay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        sim::World world(16, 16);
        std::uint8_t number = 0;
        for (const std::string& name : c.cities) {
            // Each city needs a number of its own on the island; only the names matter for the
            // result.
            sim::City city = sf::make_city(0, number++, 0);
            city.name = name;
            world.cities.push_back(city);
        }
        EXPECT_EQ(numbered_name(world, "Bay"), c.expected);
    }
}

TEST(RemoveBuilding, RefusalsAndThePierOfNoCity) {
    ObjectsWorld w;
    // The assertion inside ends just this helper and not the test, so the calls below all run even
    // if one fails.
    const auto refused = [&](std::uint16_t island, TilePos tile, const char* text) {
        const auto result = remove_building(w.world, w.table, island, tile);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, text);
    };
    refused(5, {1, 1}, "no such island");
    refused(ObjectsWorld::kFree, {40, 1}, "no building there");
    refused(ObjectsWorld::kFree, {5, 5}, "no building there");  // grass is no building

    // Put on the map directly and not through an order, with 255 twice at the end so that it
    // belongs to no city.
    ASSERT_TRUE(w.free_map().place(*w.table.by_id(sf::kPier), 1, 6, 0, 0, 255, 255).ok());
    // A copy of the ground beneath the pier, taken now; it is what the tile has to show once the
    // pier is gone.
    const sim::MapCell beach = w.free_map().ground_cell(1, 6);
    const std::uint64_t revision = w.free_map().revision_of(1, 6);
    // Damage is kept in a list apart from the map. The entry for this tile has to go with the
    // pier, or it would point at bare beach.
    w.world.building_damage.push_back(sim::BuildingDamage{ObjectsWorld::kFree, 1, 6, 5});
    auto removed = remove_building(w.world, w.table, ObjectsWorld::kFree, {1, 6});
    ASSERT_TRUE(removed.ok()) << removed.error().message;
    EXPECT_EQ(removed.value()->kind(), "building_remove");
    removed.value()->apply(w.world);
    const sim::MapCell& cell = w.free_map().cell(1, 6);
    EXPECT_EQ(cell.graphic, beach.graphic);
    EXPECT_EQ(cell.rotation, beach.rotation);
    // The tile's revision must move on with the removal; with the old number the change would look
    // as if it had not happened.
    EXPECT_NE(w.free_map().revision_of(1, 6), revision);
    EXPECT_TRUE(w.world.building_damage.empty());
    // Removing twice is refused, since the beach that is left is no building.
    refused(ObjectsWorld::kFree, {1, 6}, "no building there");
}

TEST(RemoveBuilding, ASpecialPieceTakesItsGrowthAlong) {
    ObjectsWorld w;
    // Placed as a growing piece, which also adds to the growth list; the count is therefore read
    // after the edit has been applied.
    auto field = place_special(w.world, w.table, ObjectsWorld::kFree, {6, 7},
                               SpecialPiece{fixture::kLongGrowing, 2, 16, SpecialPiece::growing}, 0);
    ASSERT_TRUE(field.ok());
    field.value()->apply(w.world);
    const std::size_t entries = w.world.growth.entries.size();
    ASSERT_GT(entries, 0u);
    auto removed = remove_building(w.world, w.table, ObjectsWorld::kFree, {6, 7});
    ASSERT_TRUE(removed.ok()) << removed.error().message;
    removed.value()->apply(w.world);
    EXPECT_EQ(id_at(w, ObjectsWorld::kFree, 6, 7), sf::kGrass);
    // Exactly one entry goes. Left behind, it would keep growing something on a tile that is grass
    // again.
    EXPECT_EQ(w.world.growth.entries.size(), entries - 1);
}

TEST(RemoveBuilding, OnlyAHeadquartersTidiesPiersAndNewRuins) {
    ObjectsWorld w;
    // A pier and an old ruin on land of no city.
    ASSERT_TRUE(w.map().place(*w.table.by_id(sf::kPier), 1, 38, 0, 0, 255, 255).ok());
    ASSERT_TRUE(w.map().place(*w.table.by_id(sf::kRuin), 52, 38, 0, 0, 255, 255).ok());
    PlacedBuildings market =
        place_buildings(w.world, w.table, order_of(1, 0, {item(sf::kMarket, 58, 10)}), {}, "");
    ASSERT_NE(market.edit, nullptr) << sim::refusal_name(market.plan.items[0].refusal);
    market.edit->apply(w.world);

    // Any tile of a building will do: the market was placed at (58, 10) and is removed through
    // (59, 11), and the headquarters at (55, 2) through (56, 3).
    auto gone = remove_building(w.world, w.table, 0, {59, 11});
    ASSERT_TRUE(gone.ok()) << gone.error().message;
    gone.value()->apply(w.world);
    EXPECT_NE(id_at(w, 0, 58, 10), sf::kMarket);
    // The pier and the ruin belong to no city, so they are what the headquarters' removal could
    // sweep up; the market's must not reach them.
    EXPECT_EQ(id_at(w, 0, 1, 38), sf::kPier) << "a market's removal tidies nothing";

    auto hq = remove_building(w.world, w.table, 0, {56, 3});
    ASSERT_TRUE(hq.ok()) << hq.error().message;
    // Copied after the market is gone and before the next edit is applied, as this is the state
    // the revert at the end has to reach.
    const sim::World before = w.world;
    hq.value()->apply(w.world);
    EXPECT_NE(id_at(w, 0, 55, 2), sf::kHq);
    EXPECT_EQ(id_at(w, 0, 1, 38), sf::kBeach) << "the pier is reset";
    EXPECT_EQ(id_at(w, 0, 52, 38), sf::kRuin) << "an old ruin stays";
    // Walks the nine tiles the headquarters stood on, x from 55 to 57 and y from 2 to 4. Each must
    // show a known type again, and none of them a ruin.
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 55; x < 58; ++x) {
            const assets::BuildingType* type =
                sim::type_of_graphic(w.table, w.world.islands[0].map.cell(x, y + 2).graphic);
            ASSERT_NE(type, nullptr);
            EXPECT_NE(type->kind, 12) << "no new ruin on land of no city";
        }
    }
    // The pier was reset by the same edit, so a single revert has to bring back both it and the
    // headquarters.
    hq.value()->revert(w.world);
    EXPECT_EQ(sim::fixture::world_differences(w.world, before), std::vector<std::string>{});
}

// A world of 40 x 30 tiles: the build world's preview classes would do, but a
// small one shows every pixel.
sim::World picture_world(const assets::BuildingTable& table) {
    sim::World world(40, 30);
    sim::WorldIsland island = sf::make_island(1, 4, 4, 12, 8, table.by_id(sf::kGrass));
    // Beach down the whole left column of the eight rows, so that the picture has a class between
    // sea and grass.
    for (std::int32_t y = 0; y < 8; ++y) {
        (void)island.map.load(*table.by_id(sf::kBeach), 0, y, 0, 0, 255, 255, true, 0);
    }
    (void)island.map.load(*table.by_id(sf::kMarket), 5, 2, 0, 0, 255, 255, true, 0);
    (void)world.add_island(island, &table);
    world.players = {sf::make_player(sim::PlayerKind::human), sf::make_player(sim::PlayerKind::computer)};
    // The world has no city, so the two ships are what gives the players their start areas. The
    // second lies at (39, 0), the top right tile, where its marker has to be cut off.
    sim::Ship ship;
    ship.id = 1;
    ship.owner = 0;
    ship.figure = 21;
    ship.x = 20;
    ship.y = 20;
    world.add_ship(ship);
    ship.id = 2;
    ship.owner = 1;
    ship.x = 39;
    ship.y = 0;
    world.add_ship(ship);
    return world;
}

std::array<std::uint8_t, 4> pixel(const halvkit::core::PngImage& image, std::uint32_t x, std::uint32_t y) {
    // Rows follow each other from the top, four bytes a pixel: in an image 120 wide, pixel (1, 2)
    // begins at byte (2 * 120 + 1) * 4 = 964.
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

TEST(MapImage, PreviewColoursAndStartMarkers) {
    const assets::BuildingTable table = fixture::objects_table();
    const sim::World world = picture_world(table);
    const sim::WorldPreview preview = sim::preview_of(world, table);
    // Both markers are left out of the colour check below, so there must be exactly these two
    // starts.
    ASSERT_EQ(start_areas(world, table).size(), 2u);
    constexpr std::uint32_t kScale = 3;
    const halvkit::core::PngImage image = map_image(world, table, kScale);
    ASSERT_EQ(image.width, 120u);
    ASSERT_EQ(image.height, 90u);
    ASSERT_EQ(image.pixels.size(), std::size_t{120} * 90 * 4);
    // h = 7: the markers cover tiles within 3 of their start.
    const auto near_start = [](std::uint32_t x, std::uint32_t y) {
        // The larger minus the smaller, because the tiles are unsigned and a negative difference
        // would wrap round to a huge one.
        const auto near = [](std::uint32_t a, std::uint32_t b) { return (a > b ? a - b : b - a) <= 3; };
        return (near(x, 20) && near(y, 20)) || (near(x, 39) && near(y, 0));
    };
    std::set<std::uint8_t> classes;
    for (std::uint32_t ty = 0; ty < preview.height; ++ty) {
        for (std::uint32_t tx = 0; tx < preview.width; ++tx) {
            // Tiles under or close to a marker may show its colours and not their own, so they are
            // skipped.
            if (near_start(tx, ty)) continue;
            const auto kind = static_cast<std::uint8_t>(preview.tiles[std::size_t{ty} * preview.width + tx]);
            classes.insert(kind);
            const MapColour colour = kColours[kind];
            const std::array<std::uint8_t, 4> expected = {colour.red, colour.green, colour.blue, 255};
            // Three pixels of each 3 x 3 block, among them its first and last corner, are enough
            // to catch a tile drawn too small or shifted.
            for (const auto& [dx, dy] : {std::pair{0u, 0u}, std::pair{2u, 2u}, std::pair{1u, 0u}}) {
                ASSERT_EQ(pixel(image, tx * kScale + dx, ty * kScale + dy), expected) << tx << "," << ty;
            }
        }
    }
    // Guards the loop itself: with a picture of nothing but sea it would pass without proving
    // much.
    EXPECT_GE(classes.size(), 4u) << "sea, beach, ground and the market";

    // The marker of (20, 20): centre pixel (61, 61), h 7.
    const std::array<std::uint8_t, 4> border = {20, 20, 20, 255};
    const std::array<std::uint8_t, 4> inside = {255, 255, 255, 255};
    EXPECT_EQ(pixel(image, 61, 61), inside);
    // The frame lies 7 pixels from the centre on each side, so it runs from 54 to 68. Pixel 67 is
    // still inside, and 69 is already map.
    EXPECT_EQ(pixel(image, 54, 54), border);
    EXPECT_EQ(pixel(image, 68, 61), border);
    EXPECT_EQ(pixel(image, 67, 67), inside);
    EXPECT_NE(pixel(image, 69, 61), border);
    // The marker of (39, 0) is clipped at the top right, never wrapped.
    EXPECT_EQ(pixel(image, 119, 0), inside);
    // The centre is (39 * 3 + 1, 1) = (118, 1), so the frame would span 111 to 125 across and -6
    // to 8 down. Of its corners only the lower left one, (111, 8), falls into the picture.
    EXPECT_EQ(pixel(image, 111, 8), border);
    EXPECT_NE(pixel(image, 110, 8), border);
    EXPECT_NE(pixel(image, 0, 1), border);
    EXPECT_NE(pixel(image, 0, 0), inside);
}

TEST(MapImage, TheScaleStaysWithinItsLimits) {
    const assets::BuildingTable table = fixture::objects_table();
    const sim::World world = picture_world(table);
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t asked;
        std::uint32_t image_width;
        std::uint32_t image_height;
    };
    // The scale asked for is held between 1 and 8 and then lowered until neither side is longer
    // than 8192 pixels. Asking 0 gives 1 and asking 20 gives 8; a world 4096 wide asked at 8 gets
    // 2, while one of 1024 just fits at 8. The longer side decides, whether it is the width or the
    // height.
    const Case cases[] = {
        {40, 30, 0, 40, 30},    {40, 30, 20, 320, 240}, {4096, 8, 8, 8192, 16},
        {1024, 8, 8, 8192, 64}, {8, 4096, 3, 16, 8192}, {4096, 4096, 8, 8192, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Only the small world has islands and ships; the others are empty, as nothing but their
        // size matters.
        const sim::World sized = c.width == 40 ? world : sim::World(c.width, c.height);
        const halvkit::core::PngImage image = map_image(sized, table, c.asked);
        EXPECT_EQ(image.width, c.image_width);
        EXPECT_EQ(image.height, c.image_height);
        // Four bytes for each pixel; the largest case comes to 8192 * 8192 * 4 bytes, which is 256
        // MiB.
        EXPECT_EQ(image.pixels.size(), std::size_t{c.image_width} * c.image_height * 4);
    }
}

}  // namespace
}  // namespace tavro::editor
