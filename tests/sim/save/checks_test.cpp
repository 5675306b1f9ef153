/*
 * Fills parts of a Decoded and asks check whether they fit a World, expecting an error text or,
 * for what fits, an empty string. The failing cases stand in the order in which check reports
 * them, since the test of pairs expects the earlier one to win. The same cases then go through
 * apply_decoded, which must refuse with the same text and leave both the World and the Decoded as
 * they were. Placed records such as houses name an island by its index, 0 or 1, while tiles name
 * it by its number, 1 or 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/save/apply.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

// The base World: islands 1 (20 x 12, two deposits) and 2 (16 x 16, one
// deposit) on a map of 64 x 48, two players, a shipyard and a castle.
struct ChecksCase : ::testing::Test {
    fixture::SavedWorld saved;
    // Members are initialised in the order of their declaration, so saved must stay above the
    // reference taken from it.
    const World& world = saved.world;

    // Island parts that match the World in count, numbers and deposits, so that a case can break
    // one of these and leave the rest in order.
    std::vector<Decoded::IslandPart> islands_part() const {
        std::vector<Decoded::IslandPart> parts(world.islands.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            parts[i].number = world.islands[i].number;
            parts[i].deposits = world.islands[i].deposits;
        }
        return parts;
    }
    // The number of records is what has to match, so each deposit gets one with default content.
    std::vector<Decoded::ExplorePart> explored_part() const {
        std::vector<Decoded::ExplorePart> parts(world.islands.size());
        for (std::size_t i = 0; i < parts.size(); ++i)
            parts[i].deposits.resize(world.islands[i].deposits.size());
        return parts;
    }
    // One shipyard record for each cost building, whatever its kind. Without them a case about
    // ships would stop at the earlier test for shipyards and castles.
    Decoded::FleetPart fleet_part() const {
        Decoded::FleetPart fleet;
        fleet.shipyards.resize(world.cost_buildings.size());
        return fleet;
    }
    // Castles are sized in the same way, so that a case about units gets as far as its island.
    Decoded::ArmyPart army_part() const {
        Decoded::ArmyPart army;
        army.castles.resize(world.cost_buildings.size());
        return army;
    }
    // An empty string stands for a pass, so a test that expected one shows the error text when it
    // fails.
    std::string checked(const Decoded& decoded) const {
        const auto result = check(world, decoded);
        return result.ok() ? std::string() : result.error().message;
    }
};

// Serves records that have island, x and y members. The island is an index here: 0 is the one of
// 20 x 12, 1 the one of 16 x 16, and 2 does not exist.
template <typename T>
T at(std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    T record;
    record.island = island;
    record.x = x;
    record.y = y;
    return record;
}

struct Failing {
    const char* text;
    const char* part;  // the member it fills, so that two of a pair touch different ones
    void (*fill)(const ChecksCase&, Decoded&);
};

// The order matters, as it is the one in which check reports. Islands appear twice because their
// count is tested first, but their numbers only after climates, markers and the world plan. A new
// case belongs at the place where check makes its test.
std::vector<Failing> failing_cases() {
    return {
        {"islands do not match", "islands",
         [](const ChecksCase& c, Decoded& d) {
             d.islands = c.islands_part();
             d.islands->pop_back();
         }},
        {"an island of a climate does not exist", "climates",
         [](const ChecksCase&, Decoded& d) {
             // Index 1 is the last island, so the second entry, with 2, is the one that fails.
             d.climates = Decoded::ClimatePart{{}, {{1, 1}, {2, 1}}};
         }},
        {"a marker lies outside the world", "markers",
         [](const ChecksCase&, Decoded& d) {
             // The map is 64 wide, so x = 64 is the first column outside it.
             d.markers = {{"edge", 0, 64, 0, 1, 1}};
         }},
        {"an island of the world plan lies outside the world", "planned_islands",
         [](const ChecksCase&, Decoded& d) {
             PlannedIslands plan;
             plan.plan.islands.resize(1);
             plan.plan.islands[0].y = 48;
             d.planned_islands = plan;
         }},
        {"islands do not match", "islands",
         [](const ChecksCase& c, Decoded& d) {
             d.islands = c.islands_part();
             // The count still fits; the numbers now come as 2, 1 and no longer line up with the
             // World's.
             std::swap((*d.islands)[0].number, (*d.islands)[1].number);
         }},
        {"explored islands do not match", "explored",
         [](const ChecksCase& c, Decoded& d) {
             d.explored = std::vector<Decoded::ExplorePart>(c.world.islands.size() + 1);
         }},
        {"deposits do not match", "explored",
         [](const ChecksCase& c, Decoded& d) {
             d.explored = c.explored_part();
             (*d.explored)[0].deposits.emplace_back();
         }},
        {"player sections do not match", "player_states",
         [](const ChecksCase&, Decoded& d) { d.player_states = std::vector<Player>(3); }},
        {"shipyards or castles do not match", "fleet",
         [](const ChecksCase& c, Decoded& d) {
             d.fleet = c.fleet_part();
             d.fleet->shipyards.emplace_back();
         }},
        {"tile outside its island", "tiles",
         [](const ChecksCase&, Decoded& d) {
             Decoded::TileOverride tile;
             tile.island = 1;
             tile.x = 20;
             d.tiles = {tile};
         }},
        {"city on an unknown island", "cities",
         [](const ChecksCase&, Decoded& d) {
             City city;
             city.island = 2;
             d.cities = {city};
         }},
        {"production outside its island", "productions",
         [](const ChecksCase&, Decoded& d) {
             Production record = at<Production>(0, 3, 12);
             // The record has to be in use, because a free one may name a place that does not
             // exist.
             record.in_use = 1;
             d.productions = Decoded::ProductionPart{{record}, {}};
         }},
        {"a record outside its island", "houses",
         [](const ChecksCase&, Decoded& d) { d.houses = {at<House>(1, 16, 0)}; }},
        {"eruption on an unknown island", "volcanoes",
         [](const ChecksCase&, Decoded& d) {
             VolcanoState state;
             // Both lists name island 2 and the eruption is reported, so eruptions are tested
             // ahead of lava.
             state.eruptions.push_back(at<Eruption>(2, 0, 0));
             state.lumps.emplace_back().island = 2;
             d.volcanoes = state;
         }},
        {"lava of an unknown island", "volcanoes",
         [](const ChecksCase&, Decoded& d) {
             VolcanoState state;
             state.eruptions.push_back(at<Eruption>(1, 0, 0));
             state.lumps.emplace_back().island = 2;
             d.volcanoes = state;
         }},
        {"random generators do not match", "world",
         [](const ChecksCase&, Decoded& d) { d.world.emplace().generators.resize(10); }},
        {"ship outside the world", "fleet",
         [](const ChecksCase& c, Decoded& d) {
             d.fleet = c.fleet_part();
             d.fleet->ships.emplace_back().y = 48;
         }},
        {"unit on an unknown island", "army",
         [](const ChecksCase& c, Decoded& d) {
             d.army = c.army_part();
             d.army->soldiers.emplace_back().island = 2;
         }},
    };
}

TEST_F(ChecksCase, EachCheckFailsAloneAndTheFirstOfTwoWins) {
    const std::vector<Failing> cases = failing_cases();
    ASSERT_EQ(cases.size(), 18u);
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.text);
        Decoded decoded;
        c.fill(*this, decoded);
        EXPECT_EQ(checked(decoded), std::string("TAVRO: ") + c.text);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (std::size_t j = i + 1; j < cases.size(); ++j) {
            // In a shared part the second fill would overwrite the first, so such a pair could not
            // hold both failures. That leaves out four pairs of the 153 and keeps 149.
            if (std::string(cases[i].part) == cases[j].part) continue;
            SCOPED_TRACE(std::to_string(i) + " before " + std::to_string(j));
            Decoded decoded;
            cases[j].fill(*this, decoded);
            cases[i].fill(*this, decoded);
            EXPECT_EQ(checked(decoded), std::string("TAVRO: ") + cases[i].text);
        }
    }
    const auto error = check(world, [&] {
        Decoded d;
        cases[0].fill(*this, d);
        return d;
    }());
    ASSERT_FALSE(error.ok());
    EXPECT_EQ(error.error().kind, halvkit::core::ErrorKind::damaged);
}

// Parts at the last place that fits, and the parts the checks name that fit.
TEST_F(ChecksCase, WhatFitsPasses) {
    const std::vector<void (*)(const ChecksCase&, Decoded&)> fitting = {
        [](const ChecksCase&, Decoded&) {},
        [](const ChecksCase& c, Decoded& d) { d.islands = c.islands_part(); },
        [](const ChecksCase&, Decoded& d) {
            d.climates = Decoded::ClimatePart{{}, {{1, 1}}};
        },
        [](const ChecksCase&, Decoded& d) {
            // 60 + 4 = 64 and 40 + 8 = 48, so the marker ends right at the edge of the map.
            d.markers = {{"corner", 1, 60, 40, 4, 8}};
        },
        [](const ChecksCase& c, Decoded& d) { d.explored = c.explored_part(); },
        // The decoded islands' deposits count, not the World's.
        [](const ChecksCase& c, Decoded& d) {
            d.islands = c.islands_part();
            (*d.islands)[0].deposits.emplace_back();
            d.explored = c.explored_part();
            (*d.explored)[0].deposits.emplace_back();
        },
        // Other players in PLAY: the per-player parts follow them.
        [](const ChecksCase&, Decoded& d) {
            // The World has two players, and a player_states of three fails on its own. It passes
            // here because the count is taken from the decoded players when they are present.
            d.players = std::vector<Player>(3);
            d.player_states = std::vector<Player>(3);
            d.scores.emplace().counters.resize(3);
            d.factions.emplace().player_factions.resize(3);
            Diplomacy diplomacy;
            diplomacy.player_count = 3;
            d.diplomacy = diplomacy;
        },
        // Other cost buildings in COST: the fleet's and army's records follow them.
        [](const ChecksCase&, Decoded& d) {
            d.cost_buildings = {at<CostBuilding>(0, 1, 1), at<CostBuilding>(0, 19, 11),
                                at<CostBuilding>(1, 15, 15)};
            d.fleet.emplace().shipyards.resize(3);
            d.army.emplace().castles.resize(3);
        },
        [](const ChecksCase&, Decoded& d) {
            Decoded::TileOverride tile;
            // Tiles go by island number, so 2 is the 16 x 16 island, although there is no index 2.
            tile.island = 2;
            tile.x = 15;
            tile.y = 15;
            d.tiles = {tile};
        },
        [](const ChecksCase&, Decoded& d) {
            // Island 9999 passes because this record is not in use; it is the free slot that the
            // list names by its index, 0.
            Production free_slot = at<Production>(9999, 0, 0);
            Production placed = at<Production>(1, 15, 15);
            placed.in_use = 1;
            d.productions = Decoded::ProductionPart{{free_slot, placed}, {0}};
        },
        [](const ChecksCase&, Decoded& d) {
            d.houses = {at<House>(0, 19, 11)};
            d.growth = {at<GrowthEntry>(1, 15, 15)};
            d.animals = {at<Animal>(0, 0, 0)};
            d.disasters = {at<Disaster>(1, 0, 15)};
        },
        [](const ChecksCase&, Decoded& d) { d.world.emplace().generators.resize(9); },
        [](const ChecksCase& c, Decoded& d) {
            d.fleet = c.fleet_part();
            Ship& ship = d.fleet->ships.emplace_back();
            ship.x = 63;
            ship.y = 47;
        },
        [](const ChecksCase& c, Decoded& d) {
            d.army = c.army_part();
            d.army->soldiers.emplace_back().island = kNoIsland;  // aboard a ship
            d.army->soldiers.emplace_back().island = 1;
        },
    };
    for (std::size_t i = 0; i < fitting.size(); ++i) {
        SCOPED_TRACE(i);
        Decoded decoded;
        fitting[i](*this, decoded);
        EXPECT_EQ(checked(decoded), "");
    }
}

TEST_F(ChecksCase, EachListOfPlacedRecordsIsChecked) {
    // The bad record stands first, last or alone, so a check of just one end of a list would not
    // do. An unknown island, as in the growth case, gives the same text as a place beyond the
    // edge. The lists share that one text, so the trace tells which of them failed.
    const std::vector<void (*)(Decoded&)> outside = {
        [](Decoded& d) {
            d.houses = {at<House>(0, 0, 0), at<House>(0, 0, 12)};
        },
        [](Decoded& d) { d.growth = {at<GrowthEntry>(2, 0, 0)}; },
        [](Decoded& d) {
            d.cost_buildings = {at<CostBuilding>(0, 20, 0), at<CostBuilding>(0, 0, 0)};
        },
        [](Decoded& d) { d.animals = {at<Animal>(1, 0, 16)}; },
        [](Decoded& d) { d.disasters = {at<Disaster>(1, 16, 0)}; },
    };
    for (std::size_t i = 0; i < outside.size(); ++i) {
        SCOPED_TRACE(i);
        Decoded decoded;
        outside[i](decoded);
        EXPECT_EQ(checked(decoded), "TAVRO: a record outside its island");
    }
}

TEST_F(ChecksCase, ARefusalChangesNeitherTheWorldNorTheRecord) {
    const std::vector<Failing> cases = failing_cases();
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.text);
        World changed = world;
        Decoded decoded;
        c.fill(*this, decoded);
        // No check objects to these three, so applying them before the checks are done would show
        // up as a change in the World.
        decoded.rules = Rules{};
        decoded.scenario_name = "other";
        decoded.edited = true;
        // Copied before the call, so that a part moved out of the record during a refused apply
        // would be noticed.
        const Decoded kept = decoded;
        const auto applied = apply_decoded(changed, decoded);
        ASSERT_FALSE(applied.ok());
        EXPECT_EQ(applied.error().message, std::string("TAVRO: ") + c.text);
        EXPECT_EQ(fixture::world_differences(changed, world), std::vector<std::string>{});
        EXPECT_TRUE(decoded == kept);
    }
}

}  // namespace
}  // namespace tavro::sim::save
