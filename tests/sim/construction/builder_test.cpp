/*
 * Exercises a Builder on small worlds: founding cities, entering and removing building records,
 * restoring ground, leaving ruins and dissolving cities. A test prepares a Site, hands its world
 * and type table to a Builder for island 0, and compares the world and the reported events
 * afterwards. Building records change at once, while recomputing land is deferred through marks
 * such as territory_dirty and carried out by finish, which therefore comes last. Taking a
 * building's records away leaves the map untouched, so the caller follows with write or
 * restore_ground. Many tests assert sound() before acting, so that a later failure points at the
 * Builder rather than at the setup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/construction/builder.h"
#include "sim/construction/demolition.h"
#include "sim/disasters/disasters.h"
#include "tests/sim/construction_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using namespace fixture;
using Kind = ConstructionEvent::Kind;

// Looks at island 0 alone and compares nothing but the position, so an entry counts whatever its
// class, phase or stage.
bool has_growth_entry(const World& world, std::uint16_t x, std::uint16_t y) {
    return std::any_of(world.growth.entries.begin(), world.growth.entries.end(),
                       [&](const GrowthEntry& e) { return e.island == 0 && e.x == x && e.y == y; });
}

// Reduces events to their kinds in the order of reporting, so that one comparison checks both the
// order and that nothing extra was reported.
std::vector<Kind> kinds(const std::vector<ConstructionEvent>& events) {
    std::vector<Kind> out;
    for (const ConstructionEvent& e : events) out.push_back(e.kind);
    return out;
}

// --- founding ---------------------------------------------------------------------

TEST(Found, TheLowestFreeNumberOfTheIslandUpToThirty) {
    // Cities 0 and 2 leave a gap at 1, which is filled first; the next free number is then 3, not
    // 2. The loop takes 4 to 30, so all 31 numbers from 0 to 30 are in use and founding answers
    // 255, which is a refusal and not a city number.
    Site site;
    site.add_city(0, 0);
    site.add_city(2, 0);
    std::vector<ConstructionEvent> events;
    Builder builder(site.world, site.table, 0, &events);
    EXPECT_EQ(builder.found(0, 4, 5, {}, 2, false), 1);
    EXPECT_EQ(builder.found(0, 4, 5, {}, 2, false), 3);
    for (std::uint8_t n = 4; n < 31; ++n) site.add_city(n, 1);
    // The snapshot is taken after the island is full, so the comparison shows that the refused
    // call added no city and changed none.
    const World before = site.world;
    events.clear();
    EXPECT_EQ(builder.found(0, 4, 5, {}, 2, false), 255);
    EXPECT_EQ(site.world.cities, before.cities);
    EXPECT_TRUE(events.empty());
}

// The fifth argument sets the length of the vectors kept per resident class, here three. The list
// of names is empty, which leaves the city nameless instead of failing.
TEST(Found, ANewCityHasItsClassesFreeUpgradeSlotsItsKontorAndItsEvent) {
    Site site;
    std::vector<ConstructionEvent> events;
    Builder builder(site.world, site.table, 0, &events);
    ASSERT_EQ(builder.found(1, 6, 7, {}, 3, true), 0);
    const City& city = *site.world.city(0, 0);
    EXPECT_EQ(city.owner, 1);
    EXPECT_EQ(city.name, "");
    EXPECT_EQ(city.residents, (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_EQ(city.class_satisfaction, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(city.tax_rates, (std::vector<std::uint8_t>{128, 128, 128}));
    // An unused slot has 0xFFFF in both coordinates, so it cannot be mistaken for one that refers
    // to tile (0, 0).
    EXPECT_EQ(city.upgrade_slots, std::vector<City::UpgradeSlot>(4, City::UpgradeSlot{0, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(city.kontor_x, std::optional<std::uint16_t>(6));
    EXPECT_EQ(city.kontor_y, std::optional<std::uint16_t>(7));
    // The bits are indexed by player: player 1 sets the second element, which the header packs as
    // 1 << 1 = 2.
    EXPECT_EQ(site.world.islands[0].player_bits, (std::vector<bool>{false, true}));
    EXPECT_EQ(site.world.islands[0].header().player_bits, 2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::city_founded);
    EXPECT_EQ(events[0].x, 6);
    EXPECT_EQ(events[0].y, 7);
    EXPECT_EQ(events[0].city, 0);
    EXPECT_EQ(events[0].type, nullptr);

    // A seat that does not settle leaves no mark; a nameless town keeps the
    // name counter.
    site.world.players[2].kind = PlayerKind::nobody;
    site.world.city_name_cursor = 5;
    ASSERT_EQ(builder.found(2, 1, 1, {}, 3, false), 1);
    EXPECT_FALSE(site.world.city(0, 1)->kontor_x.has_value());
    // A mark for player 2 would need a third element, so an unchanged size of two shows that none
    // was set.
    EXPECT_EQ(site.world.islands[0].player_bits.size(), 2u);
    EXPECT_EQ(site.world.city_name_cursor, 5u);
}

// The search starts at the cursor modulo the number of names, steps past names in use and wraps
// round at the end. The cursor is left one past the name given, again modulo the number of names.
TEST(Found, NamesAreOfferedInTurnSkippingThoseAlreadyBorne) {
    struct Case {
        std::uint32_t cursor;
        std::vector<std::string> borne;
        std::string name;
        std::uint32_t next;
    };
    const std::vector<std::string> names = {"Ahr", "Bek", "Cam"};
    // Two rows traced: cursor 7 of three names starts at 7 % 3 = 1, gives Bek and leaves 2. Cursor
    // 2 with Cam and Ahr borne passes index 2, wraps to 0, passes that too, and takes Bek at 1,
    // again leaving 2.
    const std::vector<Case> cases = {
        {0, {}, "Ahr", 1},
        {1, {}, "Bek", 2},
        {2, {}, "Cam", 0},  // after the last name: 0
        {7, {}, "Bek", 2},  // the cursor is taken modulo the names
        {0, {"Ahr"}, "Bek", 2},
        {2, {"Cam", "Ahr"}, "Bek", 2},
        {1, {"Ahr", "Bek", "Cam"}, "Bek", 2},  // every name borne: the one at the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " from " + std::to_string(c.cursor));
        Site site;
        // The bearers live on island 1, which shows that a name is compared across islands. It
        // also keeps number 0 of island 0 free, as the call below expects.
        for (std::size_t i = 0; i < c.borne.size(); ++i) {
            City other = make_city(1, static_cast<std::uint8_t>(i), 1);  // on another island
            other.name = c.borne[i];
            site.world.add_city(other);
        }
        site.world.city_name_cursor = c.cursor;
        Builder builder(site.world, site.table, 0, nullptr);
        ASSERT_EQ(builder.found(0, 3, 3, names, 1, true), 0);
        EXPECT_EQ(site.world.city(0, 0)->name, c.name);
        EXPECT_EQ(site.world.city_name_cursor, c.next);
    }
}

// --- registering --------------------------------------------------------------------

TEST(Register, NewBuildingsGetTheirRecordsAndMarkWhatFinishMustRecompute) {
    Site site;
    City& city = site.add_city(0, 0);
    // The entries start out different from a default Trade, so that the clearing of the third one
    // by the Kontor can be seen.
    city.trade.resize(4, City::Trade{1, 1, 0, 0, 0, 0});
    Builder builder(site.world, site.table, 0, nullptr);

    // A workshop adds a production record, switched on and with empty output, but changes neither
    // land nor anything finish has to recompute for the city.
    builder.register_building(site.type(kWorkshop), 2, 2, 0, 9, std::nullopt);
    const Production& workshop = *site.world.production(0, 2, 2);
    EXPECT_EQ(workshop.in_use, 1);
    EXPECT_EQ(workshop.on, 1);
    EXPECT_EQ(workshop.output, 0);
    EXPECT_FALSE(builder.territory_dirty);
    EXPECT_TRUE(builder.touched.empty());

    // The Kontor sets all three marks: the general flag, the city's entry in touched and its entry
    // in territory. It also fills in the city's Kontor position, which was still empty.
    builder.register_building(site.type(kKontor), 6, 2, 0, 0, std::nullopt);
    EXPECT_TRUE(builder.territory_dirty);
    EXPECT_TRUE(builder.touched.contains(0));
    EXPECT_TRUE(builder.territory.contains(0));
    EXPECT_EQ(site.world.city(0, 0)->kontor_x, std::optional<std::uint16_t>(6));
    EXPECT_EQ(site.world.city(0, 0)->kontor_y, std::optional<std::uint16_t>(2));
    EXPECT_EQ(site.world.city(0, 0)->trade[2], (City::Trade{})) << "the Kontor sells two wares at most";
    builder.register_building(site.type(kKontor), 9, 2, 0, 0, std::nullopt);
    EXPECT_EQ(site.world.city(0, 0)->kontor_x, std::optional<std::uint16_t>(6)) << "the first Kontor stays";

    // Marks build up over the life of a Builder and the first one is already dirty, so a fresh one
    // is needed to see what the chapel and the lookout mark by themselves.
    Builder other(site.world, site.table, 0, nullptr);
    other.register_building(site.type(kChapel), 12, 2, 0, 0, std::nullopt);
    EXPECT_TRUE(other.touched.contains(0));
    EXPECT_FALSE(other.territory_dirty);
    other.register_building(site.type(kLookout), 13, 2, 0, 0, std::nullopt);
    EXPECT_TRUE(other.territory_dirty);
    // The lookout asks for the land to be recomputed without naming its city in territory, unlike
    // the Kontor above.
    EXPECT_TRUE(other.territory.empty());
}

TEST(Register, HousesFieldsShipyardsAndCastles) {
    Site site;
    site.add_city(0, 0).residents = {3};
    Builder builder(site.world, site.table, 0, nullptr);
    // The random argument 0x1D supplies the group through its low four bits, giving 0xD. The house
    // is of class 1 while the city has a count for class 0 alone, so the vector grows to {3, 1}.
    // The house's own 64 stands against 1 added to the city, so the two counts are not in the same
    // unit.
    builder.register_building(site.type(kHouse2), 2, 2, 0, 0x1D, std::nullopt);
    const House& house = *site.world.house(0, 2, 2);
    EXPECT_EQ(house.city, 0);
    EXPECT_EQ(house.resident_class, 1);
    EXPECT_EQ(house.residents, 64u);
    EXPECT_EQ(house.group, 0xD);
    EXPECT_EQ(house.market_distance, 6);
    EXPECT_EQ(site.world.city(0, 0)->residents, (std::vector<std::uint32_t>{3, 1}));
    EXPECT_TRUE(builder.touched.contains(0));

    // A field's class is its type's plus the random value modulo 3, at most 31.
    site.world.growth.phases[2] = 5;
    // Here 29 % 3 = 2 is added to the type's class 0, giving class 2, and the entry copies that
    // class's current phase, 5. With the type's class raised to 30 below, the sum of 32 is capped
    // at 31.
    builder.register_building(site.type(kFieldGrowing), 5, 5, 0, 29, std::nullopt);
    const GrowthEntry& entry = site.world.growth.entries.back();
    EXPECT_EQ(entry, (GrowthEntry{0, 5, 5, 2, 5, 0}));
    site.edit(kFieldGrowing).growth_class = 30;
    builder.register_building(site.type(kFieldGrowing), 6, 5, 0, 29, std::nullopt);
    EXPECT_EQ(site.world.growth.entries.back().class_, 31);

    builder.register_building(site.type(kShipyard), 8, 8, 0, 0, std::nullopt);
    builder.register_building(site.type(kCastle), 12, 8, 0, 0, std::nullopt);
    ASSERT_EQ(site.world.cost_buildings.size(), 2u);
    // Shipyards and castles share one list and are told apart by kind. The castle's entry starts
    // with its flag set to 1, the shipyard's with 0.
    EXPECT_EQ(site.world.cost_buildings[0].kind, CostBuilding::shipyard);
    EXPECT_EQ(site.world.cost_buildings[0].flag, 0);
    EXPECT_EQ(site.world.cost_buildings[0].order, 255);
    EXPECT_EQ(site.world.cost_buildings[1].kind, CostBuilding::military);
    EXPECT_EQ(site.world.cost_buildings[1].flag, 1);
    EXPECT_EQ(site.world.cost_buildings[1].x, 12);

    // Nothing for a city that does not exist.
    const World before = site.world;
    builder.register_building(site.type(kHouse), 14, 2, 7, 0, std::nullopt);
    builder.register_building(site.type(kWorkshop), 14, 2, 7, 0, std::nullopt);
    EXPECT_TRUE(world_differences(before, site.world).empty());
}

// An upgrade is unregister, register_building with the record handed back, write, then finish.
// Unregistering has to come first: it frees the slot that the new record takes, and it yields the
// values to carry over.
TEST(Register, AnUpgradeKeepsSwitchStocksAndUtilisationInTheSameSlot) {
    Site site;
    site.add_city(0, 0);
    site.stand(kChapel, 1, 1, 0);
    site.stand(kWorkshop, 4, 4, 0);
    site.stand(kFireWell, 9, 1, 0);
    Production& before = site.world.productions[*site.world.production_index(0, 4, 4)];
    // Each field gets a value of its own, so that a swapped or forgotten copy shows up. The rate
    // and the countdown are set as well because they must not survive.
    before.on = 0;
    before.rate = 90;
    before.input1 = 11;
    before.input2 = 12;
    before.output = 13;
    before.work = 14;
    before.time = 15;
    before.countdown = 99;
    // The slot number is kept because unregistering removes the record by which the position could
    // be looked up.
    const std::uint32_t slot = *site.world.production_index(0, 4, 4);
    ASSERT_TRUE(site.sound());

    std::vector<ConstructionEvent> events;
    Builder builder(site.world, site.table, 0, &events);
    const std::optional<Production> carried = builder.unregister({4, 4, 3, 2});
    ASSERT_TRUE(carried.has_value());
    builder.register_building(site.type(kWorkshop), 4, 4, 0, 0, carried);
    builder.write(site.type(kWorkshop), 4, 4, 0, 0, 0);
    builder.finish();

    // Registering reports nothing: the single event is the removal, and it names the slot the old
    // record occupied.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::removed);
    EXPECT_EQ(events[0].production, std::optional<std::uint32_t>(slot));
    EXPECT_EQ(site.world.production_index(0, 4, 4), std::optional<std::uint32_t>(slot))
        << "the freed slot is reused";
    const Production& after = site.world.productions[slot];
    EXPECT_EQ(after.on, 0);
    EXPECT_EQ(after.input1, 11);
    EXPECT_EQ(after.input2, 12);
    EXPECT_EQ(after.output, 13);
    EXPECT_EQ(after.work, 14);
    EXPECT_EQ(after.time, 15);
    EXPECT_EQ(after.rate, 0) << "the cycle starts afresh";
    EXPECT_EQ(after.countdown, 0);
    EXPECT_TRUE(site.sound());
}

// The area {2, 2, 4, 2} is x, y, width and height, so it spans columns 2 to 5 of rows 2 and 3. A
// building belongs to it by its origin, not by overlap, and is removed once however many of its
// tiles are met.
TEST(Unregister, RemovesEachBuildingWhoseOriginLiesInsideOnceAndLeavesThoseReachingIn) {
    Site site;
    site.add_city(0, 0);
    site.stand(kWorkshop, 2, 2, 0);  // 3 x 2
    site.stand(kChapel, 5, 3, 0);
    // Stood last, the market hides the workshop's origin tile, so the workshop has to be
    // recognised through another of its tiles. The market's own origin (0, 1) lies outside the
    // area.
    site.stand(kMarket, 0, 1, 0);  // drawn over (2, 2): reaches in from outside
    ASSERT_TRUE(site.sound());
    std::vector<ConstructionEvent> events;
    Builder builder(site.world, site.table, 0, &events);
    const std::optional<Production> last = builder.unregister({2, 2, 4, 2});
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->x, 5) << "the last removal that had a production";
    // The workshop, the grass at (5, 2) (ground pieces are buildings too) and
    // the chapel, row by row.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type->id, kWorkshop);
    EXPECT_EQ(events[1].type->id, kGrass);
    EXPECT_EQ(events[1].x, 5);
    EXPECT_EQ(events[1].y, 2);
    EXPECT_EQ(events[2].type->id, kChapel);
    EXPECT_TRUE(site.world.production(0, 0, 1) != nullptr);
}

// --- removing -----------------------------------------------------------------------

TEST(Remove, AHouseTakesItsResidentsAndUpgradeSlotsWithIt) {
    Site site;
    City& city = site.add_city(0, 0);
    // Class 0 holds 3 residents and the house takes five away, so a plain unsigned subtraction
    // would wrap round to a huge number; the count must stop at 0.
    city.residents = {3, 0};
    // Slot 1 points at the house's origin and must be emptied with it. Slot 2 points at (9, 9) and
    // must be left as it is.
    city.upgrade_slots[1] = {5, 4, 4};
    city.upgrade_slots[2] = {5, 9, 9};
    site.stand(kHouse, 4, 4, 0);  // five residents
    ASSERT_TRUE(site.sound());
    std::vector<ConstructionEvent> events;
    Builder builder(site.world, site.table, 0, &events);
    // Any tile of the building will do, as at() resolves it to the origin (4, 4), which is also
    // what the event reports. A house has no production record, so nothing is returned.
    EXPECT_FALSE(builder.remove(site.at(5, 5)).has_value());
    EXPECT_EQ(site.world.house(0, 4, 4), nullptr);
    EXPECT_EQ(site.world.city(0, 0)->residents[0], 0u) << "never below 0";
    EXPECT_EQ(site.world.city(0, 0)->upgrade_slots[1], City::UpgradeSlot{});
    EXPECT_EQ(site.world.city(0, 0)->upgrade_slots[2], (City::UpgradeSlot{5, 9, 9}));
    EXPECT_TRUE(builder.touched.contains(0));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::removed);
    EXPECT_EQ(events[0].x, 4);
    EXPECT_EQ(events[0].y, 4);
    EXPECT_EQ(events[0].city, 0);
    EXPECT_EQ(events[0].production, std::nullopt);
    EXPECT_EQ(events[0].type, &site.type(kHouse));
    EXPECT_EQ(site.type_at(4, 4)->id, kHouse) << "the map is the caller's";
}

TEST(Remove, ItsDisasterEndsWithoutTraceAndItsCostBuildingAndKontorPositionGo) {
    Site site;
    site.add_city(0, 0, TilePos{10, 2});
    site.stand(kWorkshop, 2, 2, 0);
    site.stand(kShipyard, 2, 8, 0);
    site.stand(kKontor, 10, 2, 0);
    site.world.productions[*site.world.production_index(0, 2, 2)].flags = 0x80;
    // Two fires burn, but only the second is on the workshop. The first, at (20, 14), lies outside
    // the city's land, which is why the recount gives the city 1 and why one fire must remain
    // afterwards.
    site.world.disasters = {Disaster{Disaster::fire, 0, 20, 14, 0, 20, 1},
                            Disaster{Disaster::fire, 0, 2, 2, 3, 20, 2}};
    site.own(0, 0, 12, 12, 0);
    recount_disasters(site.world);
    ASSERT_EQ(site.world.city(0, 0)->disaster_count, 1);
    ASSERT_TRUE(site.sound());

    Builder builder(site.world, site.table, 0, nullptr);
    // The returned record must no longer carry the disaster flag 0x80, so the disaster has to be
    // cleared before the record is copied out.
    const std::optional<Production> gone = builder.remove(site.at(3, 3));
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->flags, 0) << "the record as it was after the disaster was forgotten";
    EXPECT_EQ(site.world.disasters.size(), 1u);
    EXPECT_EQ(site.world.city(0, 0)->disaster_count, 0);
    EXPECT_FALSE(builder.territory_dirty);

    // Tile (4, 10) is the far corner of the 3 x 3 shipyard at (2, 8); its entry is found by the
    // origin, not by the tile asked for.
    builder.remove(site.at(4, 10));
    EXPECT_TRUE(site.world.cost_buildings.empty());

    // Up to here the builder was not dirty, so the marks below come from the Kontor alone.
    builder.remove(site.at(10, 2));
    EXPECT_FALSE(site.world.city(0, 0)->kontor_x.has_value());
    EXPECT_TRUE(builder.territory_dirty);
    EXPECT_TRUE(builder.territory.contains(0));
    EXPECT_TRUE(builder.defence_lost.contains(0));
}

// Both kinds of Kontor put their city into territory, but the destroyable one stays out of
// defence_lost. For the neutral town a mere chapel is enough to make the territory dirty.
TEST(Remove, ADestroyableKontorLosesNoDefenceAndABuildingOfANeutralTownMovesItsLand) {
    Site site;
    site.add_city(0, 0, TilePos{2, 2});
    site.add_city(1, 2);
    site.stand(kOutpost, 2, 2, 0);
    site.stand(kChapel, 8, 8, 1);
    Builder builder(site.world, site.table, 0, nullptr);
    builder.remove(site.at(2, 2));
    EXPECT_TRUE(builder.territory.contains(0));
    EXPECT_FALSE(builder.defence_lost.contains(0));
    // The outpost has already marked the first builder, so the chapel is removed through another
    // one.
    Builder neutral(site.world, site.table, 0, nullptr);
    neutral.remove(site.at(8, 8));
    EXPECT_TRUE(neutral.territory_dirty);
    EXPECT_TRUE(neutral.touched.contains(1));
}

// --- the ground -----------------------------------------------------------------------

TEST(RestoreGround, ForestBecomesGrassCropsGrowOnAndOtherGroundComesBack) {
    Site site;
    site.add_city(0, 0);
    site.own(0, 0, 10, 10, 0);
    // Three of the four tiles under the house get ground of their own, set before the house is
    // stood on them. The fourth, (5, 5), is left as the fixture has it and comes back as grass.
    site.ground(kTreeGrowing, 4, 4, 2);
    site.ground(kFieldGrowing, 5, 4, 3);
    site.ground(kSea, 4, 5);
    site.world.growth.phases[0] = 6;
    site.stand(kHouse, 4, 4, 0);
    site.stand(kRoadStraight + 3, 6, 4, 0);  // refitted: nothing joins it
    site.stand(kRoadStraight + 3, 7, 4, 0);
    ASSERT_TRUE(site.sound());

    Builder builder(site.world, site.table, 0, nullptr);
    builder.remove(site.at(4, 4));
    // The city number is written as passed, though no city 3 exists here; the owner byte is not
    // derived from it and stays 0.
    builder.restore_ground({4, 4, 2, 2}, 3);
    EXPECT_EQ(site.type_at(4, 4)->id, kGrass) << "forest leaves grass";
    EXPECT_EQ(site.type_at(5, 4)->id, kFieldGrowing);
    EXPECT_EQ(site.cell(5, 4).stage, 3);
    EXPECT_EQ(site.type_at(4, 5)->id, kSea);
    EXPECT_EQ(site.type_at(5, 5)->id, kGrass);
    for (const TilePos t : {TilePos{4, 4}, TilePos{5, 4}, TilePos{4, 5}, TilePos{5, 5}}) {
        EXPECT_EQ(site.cell(t.x, t.y).city, 3);
        EXPECT_EQ(site.cell(t.x, t.y).owner, 0) << "the owner byte stays";
    }
    ASSERT_FALSE(site.world.growth.entries.empty());
    // The regrown crop gets a new entry with its class 0, that class's current phase 6 and the
    // stage 3 kept in the ground. Without the entry the field would stand on the map but be
    // unknown to growth.
    EXPECT_EQ(site.world.growth.entries.back(), (GrowthEntry{0, 5, 4, 0, 6, 3}));
    EXPECT_FALSE(has_growth_entry(site.world, 4, 4));
    EXPECT_EQ(site.type_at(6, 4)->id, kRoadStraight) << "the road east of it is refitted";
    EXPECT_TRUE(site.sound());
}

TEST(RestoreGround, WithoutGrassInTheTableForestComesBackAndUnknownGroundKeepsTheCells) {
    Site site;
    site.edit(kGrass).id = 22723;  // the table has no grass any more
    // Types are looked up through this index, so the entry has to be cleared as well as the id
    // changed for grass to count as missing.
    site.table.id_index[kGrass - assets::id::kFirst] = -1;
    site.ground(kTreeRipe, 4, 4);
    site.stand(kHouse, 4, 4, 255);
    // The ground is stored row by row, hence y * width + x. An empty cell names no ground to
    // restore, so tile (5, 4) keeps showing the house.
    site.map().ground[4 * Site::kWidth + 5] = MapCell{};  // no ground under (5, 4)
    Builder builder(site.world, site.table, 0, nullptr);
    builder.restore_ground({4, 4, 2, 1}, 255);
    EXPECT_EQ(site.type_at(4, 4)->id, kTreeRipe);
    EXPECT_EQ(site.type_at(5, 4)->id, kHouse);
}

// --- finishing ----------------------------------------------------------------------

// City 0 of player 0 has a destroyable Kontor at (2, 2) and a watch tower; city
// 1 of the same player a Kontor at (12, 2) whose territory reaches far into
// city 0. City 0 holds columns 0 to 7, city 1 columns 8 to 19, of rows 0 to 5.
struct TwoTowns : Site {
    // The corners given to own are inclusive: 0, 0, 7, 5 covers columns 0 to 7 and rows 0 to 5.
    TwoTowns() {
        add_city(0, 0, TilePos{2, 2});
        add_city(1, 0, TilePos{12, 2});
        own(0, 0, 7, 5, 0);
        own(8, 0, 19, 5, 1);
        stand(kOutpost, 2, 2, 0);
        stand(kLookout, 6, 4, 0);
        stand(kKontor, 12, 2, 1);
    }
};

TEST(Finish, TheLastWatchTowersLandPassesToTheSamePlayersOtherCityButNotTheKontor) {
    TwoTowns site;
    site.stand(kOutpost, 4, 4, 0);  // a second one, inside city 1's reach
    ASSERT_TRUE(site.sound());
    // Each tile's value is a set of bits by city number, so the test for 2 below asks whether city
    // 1 reaches it. Taking the coverage before the removal is sound because the tower belongs to
    // city 0.
    const std::vector<std::uint32_t> cover = territory_coverage(site.world, site.table, 0, {}, true);
    std::vector<ConstructionEvent> events;
    Builder builder(site.world, site.table, 0, &events);
    builder.remove(site.at(6, 4));
    builder.restore_ground({6, 4, 1, 1}, 0);
    builder.finish();

    for (std::uint32_t y = 0; y <= 5; ++y) {
        for (std::uint32_t x = 0; x <= 7; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const bool reached = (cover[y * Site::kWidth + x] & 2) != 0;
            // The Kontor at (2, 2) covers 2 x 2 tiles, and these stay with city 0 even where city
            // 1 reaches them. Tiles beyond city 1's reach stay with city 0 too.
            const bool kontor = x >= 2 && x <= 3 && y >= 2 && y <= 3;
            EXPECT_EQ(site.map().cell(x, y).city, reached && !kontor ? 1 : 0);
        }
    }
    EXPECT_EQ(site.cell(4, 4).city, 1) << "the other destroyable Kontor passes too";
    EXPECT_EQ(site.cell(19, 5).city, 1);
    // The removal is reported at once; finish then reports the change of land for the city that
    // lost it and for the one that gained it.
    EXPECT_EQ(kinds(events),
              (std::vector<Kind>{Kind::removed, Kind::territory_changed, Kind::territory_changed}));
    EXPECT_EQ(events[1].city, 0);
    EXPECT_EQ(events[2].city, 1);
    EXPECT_TRUE(site.sound());
}

// A tile of cities 0 to 7 that its city no longer covers goes to another city of the same owner
// that reaches it, or else to nobody, 255. City 8 lies beyond that range and keeps tiles that
// nothing covers.
TEST(Finish, UncoveredLandOfTheFirstEightCitiesPassesOnOrToNobodyAndCityEightKeepsItsTiles) {
    Site site;
    // Cities 3 and 8 have a Kontor position but no Kontor standing there. The position alone keeps
    // finish from dissolving them, so the loss of land can be seen by itself.
    site.add_city(3, 1, TilePos{0, 0});
    site.add_city(8, 1, TilePos{0, 0});
    site.add_city(4, 1, TilePos{15, 3});
    site.own(0, 12, 3, 15, 3);
    site.own(4, 12, 7, 15, 8);
    site.own(10, 0, 20, 8, 4);
    site.stand(kRoadStraight, 1, 13, 3);
    site.stand(kMarket, 15, 3, 4);  // radius 8: reaches row 8 and rows above
    site.own(12, 9, 14, 10, 3);     // city 3 land inside city 4's reach
    ASSERT_TRUE(site.sound());
    std::vector<ConstructionEvent> events;
    Builder builder(site.world, site.table, 0, &events);
    // No building was removed, so the mark is set by hand; it is what makes finish go over the
    // land.
    builder.territory_dirty = true;
    builder.finish();
    EXPECT_EQ(site.cell(0, 12).city, 255);
    EXPECT_EQ(site.cell(0, 12).owner, 255);
    EXPECT_EQ(site.type_at(1, 13)->id, kGrass) << "its road came down with its land";
    EXPECT_EQ(site.cell(4, 12).city, 8);
    EXPECT_EQ(site.cell(7, 15).city, 8);
    EXPECT_EQ(site.cell(13, 9).city, 4) << "the same owner's city reaching it takes it";
    EXPECT_EQ(site.cell(13, 9).owner, 1);
    EXPECT_EQ(site.cell(15, 3).city, 4);
    EXPECT_EQ(kinds(events), (std::vector<Kind>{Kind::removed}));
    EXPECT_TRUE(site.sound());
}

TEST(Finish, ACityWithoutKontorIsDissolvedItsBuildingsRuinedItsLandAndClaimsFreed) {
    Site site;
    // No position is given, so city 2 has no Kontor and is to be dissolved. City 5 has one and
    // must survive, although it holds no land.
    site.add_city(2, 1);
    site.add_city(5, 1, TilePos{16, 2});
    site.own(0, 0, 9, 9, 2);
    site.stand(kMarket, 3, 3, 2);  // its land stays covered: only the missing Kontor dissolves it
    site.stand(kHouse, 6, 6, 2);
    site.stand(kFieldGrowing, 1, 8, 2);
    // The growth entry is added by hand so that there is one to lose when the field is destroyed.
    push_growth(site.world, 0, 1, 8, 0);
    site.stand(kRoadStraight, 2, 8, 2);
    std::vector<std::uint8_t>& claims = site.world.islands[0].claims;
    claims.assign(Site::kWidth * Site::kHeight, 255);
    claims[0] = 2;
    claims[1] = 5;
    ASSERT_TRUE(site.sound());

    std::vector<ConstructionEvent> events;
    Builder builder(site.world, site.table, 0, &events);
    builder.territory_dirty = true;
    // Ruins are drawn from random stream 4. Its state is copied before finish so that the exact
    // number of draws can be replayed.
    const halvkit::core::Random before = site.world.random[4];
    builder.finish();

    EXPECT_EQ(site.world.city(0, 2), nullptr);
    EXPECT_NE(site.world.city(0, 5), nullptr);
    EXPECT_EQ(claims[0], 255);
    EXPECT_EQ(claims[1], 5);
    for (std::uint32_t y = 0; y <= 9; ++y) {
        for (std::uint32_t x = 0; x <= 9; ++x) {
            EXPECT_EQ(site.map().cell(x, y).city, 255);
            EXPECT_EQ(site.map().cell(x, y).owner, 255);
        }
    }
    EXPECT_EQ(site.type_at(6, 6)->id, kRuin) << "the house falls to pieces of its ruin";
    EXPECT_EQ(site.type_at(7, 7)->id, kRuin);
    EXPECT_EQ(site.type_at(1, 8)->id, kFieldRuin) << "the field to its own ruin";
    EXPECT_EQ(site.type_at(2, 8)->id, kGrass) << "the road leaves no ruin";
    EXPECT_EQ(site.type_at(3, 3)->id, kGrass);
    EXPECT_FALSE(has_growth_entry(site.world, 1, 8)) << "a field destroyed here keeps no growth entry";
    EXPECT_TRUE(site.world.houses.empty());
    // Freeing a record may leave its slot in the list with in_use at 0, so an empty list is not
    // required.
    EXPECT_TRUE(site.world.productions.empty() || site.world.productions[0].in_use == 0);
    halvkit::core::Random reference = before;
    // below(1) can yield nothing but 0, yet the draws are replayed because later random results
    // depend on the state of the stream. The market and the road leave no ruin and draw nothing.
    for (int piece = 0; piece < 5; ++piece) (void)reference.below(1);  // four house pieces, one field ruin
    EXPECT_EQ(site.world.random[4], reference);
    const std::vector<Kind> k = kinds(events);
    ASSERT_FALSE(k.empty());
    // Market, house, field and road are reported once each, however many tiles or ruin pieces they
    // come to.
    EXPECT_EQ(std::count(k.begin(), k.end(), Kind::removed), 4);
    EXPECT_EQ(std::count(k.begin(), k.end(), Kind::city_dissolved), 1);
    EXPECT_TRUE(site.sound());
}

// Compare the dissolved city above, which held land: a neutral town is not dissolved for lack of a
// Kontor until its last tile is gone.
TEST(Finish, ANeutralTownWithoutKontorLastsWhileItHoldsLand) {
    Site site;
    site.add_city(1, 2);
    site.stand(kChapel, 8, 8, 1);
    ASSERT_TRUE(site.sound());
    Builder builder(site.world, site.table, 0, nullptr);
    builder.territory_dirty = true;
    builder.finish();
    EXPECT_NE(site.world.city(0, 1), nullptr);
    EXPECT_EQ(site.cell(8, 8).city, 1) << "its chapel holds its own tile";

    Builder again(site.world, site.table, 0, nullptr);
    again.remove(site.at(8, 8));
    // This writes city 1 back into the tile, so the town still holds land at this point. It is
    // finish that finds the tile uncovered, frees it and then dissolves the town.
    again.restore_ground({8, 8, 1, 1}, 1);
    again.finish();
    EXPECT_EQ(site.cell(8, 8).city, 255);
    EXPECT_EQ(site.world.city(0, 1), nullptr) << "landless now";
    EXPECT_TRUE(site.sound());
}

// --- destruction --------------------------------------------------------------------

TEST(Destroy, ARuinOfTheBuildingsSizeIsRegisteredInItsPlaceAsOneOfItsVariants) {
    for (std::uint64_t seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE(seed);
        Site site;
        site.world.random[4].seed(seed, 4);
        site.add_city(0, 0);
        site.own(0, 0, 10, 10, 0);
        site.stand(kTavern, 4, 4, 0, 1);
        ASSERT_TRUE(site.sound());
        // Copied before destroy so that the same draw can be made here. It predicts which of the
        // two ruins appears, and the equal states at the end show that exactly one draw was made.
        // Several seeds are tried so as not to rest on one outcome.
        halvkit::core::Random reference = site.world.random[4];
        const std::uint32_t v = reference.below(2);
        std::vector<ConstructionEvent> events;
        Builder builder(site.world, site.table, 0, &events);
        builder.destroy(site.at(5, 5));
        builder.finish();
        const BuildingAt ruin = site.at(5, 5);
        EXPECT_EQ(ruin.type->id, v == 0 ? kRuinLarge : kRuinLarge2);
        EXPECT_EQ(ruin.origin, (TilePos{4, 4}));
        // The ruin takes over origin, rotation, city and owner from the tavern.
        EXPECT_EQ(ruin.rotation, 1);
        EXPECT_EQ(site.cell(4, 4).city, 0);
        EXPECT_EQ(site.cell(4, 4).owner, 0);
        EXPECT_EQ(site.world.production(0, 4, 4), nullptr);
        EXPECT_EQ(site.world.random[4], reference);
        EXPECT_EQ(kinds(events), (std::vector<Kind>{Kind::removed}));
        EXPECT_TRUE(site.sound());
    }
}

TEST(Destroy, ALargerBuildingFallsIntoOnePieceOfItsRuinPerTileTheBeachPiecesOnTheBeach) {
    Site site;
    site.add_city(0, 0);
    site.own(0, 0, 10, 10, 0);
    // Column 6 is made beach before the shipyard covers it. Each piece is chosen by the ground
    // beneath its own tile, so this column gets shore ruins and the other two the plain kind.
    for (std::int32_t y = 4; y <= 6; ++y) site.ground(kBeachPiece, 6, y);
    site.stand(kShipyard, 4, 4, 0);
    ASSERT_TRUE(site.sound());
    halvkit::core::Random reference = site.world.random[4];
    Builder builder(site.world, site.table, 0, nullptr);
    builder.destroy(site.at(4, 4));
    builder.finish();
    for (std::int32_t y = 4; y <= 6; ++y) {
        for (std::int32_t x = 4; x <= 6; ++x) {
            EXPECT_EQ(site.type_at(x, y)->id, x == 6 ? kRuinShore : kRuin) << x << "," << y;
            EXPECT_EQ(site.cell(x, y).city, 0);
            (void)reference.below(1);
        }
    }
    EXPECT_EQ(site.world.random[4], reference) << "one draw per piece";
    EXPECT_TRUE(site.world.cost_buildings.empty());
    EXPECT_TRUE(site.sound());
}

TEST(Destroy, OnTheBeachTheBeachRuinOfTheSameSizeIsUsed) {
    Site site;
    // Just one of the tavern's four tiles is set to beach, yet the ruin is a single building and
    // so is of the shore kind as a whole; the check reads the opposite corner.
    site.ground(kBeachPiece, 4, 4);
    site.stand(kTavern, 4, 4, 255);
    Builder builder(site.world, site.table, 0, nullptr);
    builder.destroy(site.at(4, 4));
    EXPECT_EQ(site.type_at(5, 5)->id, kRuinLargeShore);
}

TEST(Destroy, WithoutARuinTheGroundComesBackAndSoDoesEachTileWithoutAPiece) {
    Site site;
    site.ground(kTreeGrowing, 4, 4);
    site.stand(kCastle, 4, 4, 255);
    const halvkit::core::Random before = site.world.random[4];
    Builder builder(site.world, site.table, 0, nullptr);
    // The castle has no ruin, so its tiles are restored from the ground, and the forest under (4,
    // 4) turns to grass as in restore_ground.
    builder.destroy(site.at(4, 4));
    EXPECT_EQ(site.type_at(4, 4)->id, kGrass);
    EXPECT_EQ(site.type_at(6, 6)->id, kGrass);
    EXPECT_TRUE(site.world.cost_buildings.empty());

    // Ruin kind 2 has only a 2 x 2 ruin: a 3 x 3 building finds no piece.
    site.edit(kCastle).ruin = 2;
    site.stand(kCastle, 10, 4, 255);
    builder.destroy(site.at(10, 4));
    for (std::int32_t y = 4; y <= 6; ++y) {
        for (std::int32_t x = 10; x <= 12; ++x) EXPECT_EQ(site.type_at(x, y)->id, kGrass) << x << "," << y;
    }
    // Neither case found a ruin to place, so not a single draw may have been made.
    EXPECT_EQ(site.world.random[4], before);
    EXPECT_TRUE(site.sound());
}

// Called directly, the dissolution does not wait for finish: the buildings, land, claims and city
// are already gone when the checks run. City 1 next to it must keep its tiles.
TEST(DissolveCity, TerritoryBuildingsFallLandAndClaimsAreFreedAndTheCityGoes) {
    Site site;
    site.add_city(0, 0, TilePos{2, 2});
    site.add_city(1, 1, TilePos{14, 2});
    site.own(0, 0, 9, 9, 0);
    site.own(10, 0, 20, 9, 1);
    site.stand(kKontor, 2, 2, 0);
    site.stand(kTreeRipe, 5, 5, 0);  // natural: stays as it is
    site.stand(kKontor, 14, 2, 1);
    site.world.islands[0].claims.assign(3, 0);  // not one per tile, yet freed all the same
    ASSERT_TRUE(site.sound());
    std::vector<ConstructionEvent> events;
    Builder builder(site.world, site.table, 0, &events);
    builder.dissolve_city(0);
    EXPECT_EQ(site.world.city(0, 0), nullptr);
    EXPECT_EQ(site.type_at(2, 2)->id, kGrass);
    EXPECT_EQ(site.type_at(5, 5)->id, kTreeRipe);
    EXPECT_EQ(site.cell(5, 5).city, 255);
    EXPECT_EQ(site.cell(14, 2).city, 1);
    EXPECT_EQ(site.world.islands[0].claims, (std::vector<std::uint8_t>{255, 255, 255}));
    // The Kontor's removal comes before the city's own event. The tree is natural and is not
    // removed, so it reports nothing.
    EXPECT_EQ(kinds(events), (std::vector<Kind>{Kind::removed, Kind::city_dissolved}));
    EXPECT_EQ(events[1].city, 0);
    EXPECT_EQ(events[1].x, 0);
    EXPECT_EQ(events[1].production, std::nullopt);
    // Touched still names city 0 although it no longer exists, so finish has to cope with a marked
    // number that has no city behind it.
    EXPECT_TRUE(builder.touched.contains(0));
    builder.finish();
    EXPECT_TRUE(site.sound());
}

}  // namespace
}  // namespace tavro::sim
