/*
 * Checks the fleet section: ships with their routes and holds, shipyards, the trade of cities and
 * the player bits of islands. The format has versions 1 to 7, and fleet_version picks the lowest
 * one that holds a World; the tests pin what raises it and what an older version drops. Most of
 * them write with write_fleet, read with read_fleet and compare against fleet_saved, which takes
 * away what the section does not carry. The last test puts a foreign fleet into a complete stream,
 * because read_fleet sees no World and only apply_sections can tell that a fleet does not fit.
 */
#include "sim/save/fleet_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/save/reading_driver.h"
#include "sim/save/section_stream.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fleet_payload(const World& world, std::uint16_t version) {
    return fixture::payload_of([&](Writer& w) { write_fleet(w, world, version); });
}

fixture::ReadBack<Decoded::FleetPart> read_fleet_back(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_fleet(in, version); });
}

// The ship as the section gives it back: without what the queue, stance,
// army and running-state parts carry, without Halvoria's job, and plundered
// only under the white flag.
Ship fleet_saved(Ship ship) {
    ship.queue.clear();
    ship.engage = false;
    ship.hold = false;
    ship.sunk = false;
    ship.next_shot_ms = 0;
    ship.exploring = 0;
    ship.explore_due_ms = 0;
    ship.job.reset();
    ship.plundered = ship.plundered && ship.white_flag;
    return ship;
}

TEST(FleetSection, EveryShipYardCityAndIslandComesBack) {
    const fixture::ForcesWorld forces;
    const World& world = forces.world;
    // The rest of the test depends on this: in a lower version some of the fields compared below
    // would not be in the payload.
    ASSERT_EQ(fleet_version(world), 7);
    const auto read = read_fleet_back(fleet_payload(world, 7), 7);
    ASSERT_TRUE(read.whole);
    const Decoded::FleetPart& part = read.value;
    EXPECT_EQ(part.next_ship_id, 9u);
    ASSERT_EQ(part.island_bits.size(), world.islands.size());
    // The entries carry no link back to the World but the island number, so both the number and
    // the order have to agree.
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        EXPECT_EQ(part.island_bits[i].first, world.islands[i].number);
        EXPECT_EQ(part.island_bits[i].second, world.islands[i].player_bits);
    }
    ASSERT_EQ(part.city_trades.size(), world.cities.size());
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        EXPECT_EQ(part.city_trades[i], (Decoded::FleetPart::CityTrade{city.island, city.number, city.trade,
                                                                      city.goodwill, city.trader_coming}));
    }
    ASSERT_EQ(part.shipyards.size(), 2u);
    const CostBuilding& yard = world.cost_buildings[0];
    // Starts from a default building and takes over only what the section carries. A member that
    // the reader filled without need would make the comparison fail, and so would one it forgot.
    CostBuilding expected;
    expected.order = yard.order;
    expected.ship_figure = yard.ship_figure;
    expected.progress = yard.progress;
    expected.material_a = yard.material_a;
    expected.material_b = yard.material_b;
    expected.rate = yard.rate;
    expected.wait_s = yard.wait_s;
    expected.ship = yard.ship;
    expected.short_cycles = yard.short_cycles;
    expected.fetch_pending = yard.fetch_pending;
    expected.launch_failures = yard.launch_failures;
    EXPECT_EQ(part.shipyards[0], expected);
    EXPECT_EQ(part.shipyards[1], CostBuilding{});  // the castle, idle
    ASSERT_EQ(part.ships.size(), world.ships.size());
    for (std::size_t i = 0; i < world.ships.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(part.ships[i], fleet_saved(world.ships[i]));
        EXPECT_EQ(part.ships[i].order_target.extra, world.ships[i].order_target.extra);
    }
    // The two bytes of 0xABCD differ, so a lost or swapped byte would show.
    EXPECT_EQ(part.ships[0].route.stops[3].target.extra, 0xABCDu);
    // The three state bytes stand third, first, second at the yard entry's end.
    const Bytes payload = fleet_payload(world, 7);
    // A version 7 yard entry spelled out, 27 bytes long. Reading back cannot show a wrong order of
    // fields if writer and reader share the mistake; fixed bytes can, and they keep the layout
    // stable for saves already written.
    Bytes yard_entry = fixture::payload_of([&](Writer& w) {
        w.u8(1);
        w.u32(23);
        w.u32(1500);
        w.u32(96);
        w.u32(64);
        w.u8(100);
        w.u16(3);
        w.u32(world.ships[3].id);
        w.u8(1);  // launch failures
        w.u8(2);  // short cycles
        w.u8(1);  // a request open
    });
    // The search returns the end of the payload if the entry occurs nowhere in it.
    EXPECT_NE(std::search(payload.begin(), payload.end(), yard_entry.begin(), yard_entry.end()),
              payload.end());
}

// The version a World needs: each trigger alone, then all of them up to each
// in their order, the highest winning.
TEST(FleetSection, TheLowestVersionThatHoldsTheWorld) {
    using Change = void (*)(World&);
    // The changes to ships[0] below need this one to run first, since the World starts without
    // ships.
    const Change a_ship = [](World& w) { w.add_ship(Ship{}); };
    // Index 5 is the sixth stop. Version 1 writes four stops, so a target here would be lost in
    // it.
    const Change stop_six = [](World& w) { w.ships[0].route.stops[5].target.kind = Target::kCity; };
    // Index 4 is the fifth setting of a stop, beyond the three that version 1 writes for each
    // stop.
    const Change fifth_setting = [](World& w) { w.ships[0].route.stops[0].entries[4].amount = 1; };
    // Up to version 3 an island number is a single byte, which ends at 255; 300 would come back as
    // another number or not at all.
    const Change island_300 = [](World& w) { w.islands[1].number = 300; };
    // Both flags are needed. Without the white flag the plundered state is not saved, so it does
    // not raise the version either, as the case of version 1 below shows.
    const Change plundered = [](World& w) {
        w.ships[0].white_flag = true;
        w.ships[0].plundered = true;
    };
    // The last value of the slot is the extra. It is 5 here on ware 30, which counts as land units
    // and may therefore have one.
    const Change extra = [](World& w) { w.ships[0].cargo = {CargoSlot{30, 1, 0, 5}}; };
    const Change figure = [](World& w) {
        // An idle yard has order 255, so 0 is a real order.
        w.cost_buildings[0].order = 0;
        w.cost_buildings[0].ship_figure = 21;
    };
    const struct {
        const char* what;
        std::vector<Change> changes;
        std::uint16_t version;
    } cases[] = {
        {"no ships", {}, 1},
        {"a ship", {a_ship}, 1},
        {"a target in the sixth stop", {a_ship, stop_six}, 2},
        {"a fifth ware setting", {a_ship, fifth_setting}, 3},
        {"an island numbered 300", {island_300}, 4},
        {"a plundered ship under the white flag", {a_ship, plundered}, 5},
        {"a plundered ship without it", {a_ship, [](World& w) { w.ships[0].plundered = true; }}, 1},
        {"a hold extra", {a_ship, extra}, 6},
        {"an ordered figure", {figure}, 7},
        {"up to the fifth setting", {a_ship, stop_six, fifth_setting}, 3},
        {"up to the island", {a_ship, stop_six, fifth_setting, island_300}, 4},
        {"up to the plundered ship", {a_ship, stop_six, fifth_setting, island_300, plundered}, 5},
        {"up to the hold extra", {a_ship, stop_six, fifth_setting, island_300, plundered, extra}, 6},
        {"all", {a_ship, stop_six, fifth_setting, island_300, plundered, extra, figure}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh World for each case, so that no change carries over and raises the version of
        // the next one.
        fixture::SavedWorld saved;
        // The order of the list matters: a_ship stands before whatever touches ships[0].
        for (const Change& change : c.changes) change(saved.world);
        EXPECT_EQ(fleet_version(saved.world), c.version);
        // That version holds the World: it reads back as it was written.
        const auto read = read_fleet_back(fleet_payload(saved.world, c.version), c.version);
        ASSERT_TRUE(read.whole);
        ASSERT_EQ(read.value.ships.size(), saved.world.ships.size());
        for (std::size_t i = 0; i < saved.world.ships.size(); ++i) {
            // Comparing with fleet_saved lets the plundered ship without the white flag pass in
            // version 1: its flag is expected to come back as false.
            EXPECT_EQ(read.value.ships[i], fleet_saved(saved.world.ships[i]));
        }
    }
}

TEST(FleetSection, WhatEachVersionLeavesOut) {
    fixture::SavedWorld saved;
    World& world = saved.world;
    Ship ship;
    ship.white_flag = false;
    ship.plundered = true;
    // Empty holds on both sides of the full one show that the slots keep their places and are not
    // packed together.
    ship.cargo = {CargoSlot{}, CargoSlot{9, 64, 12, 0}, CargoSlot{}};
    // Fills all eight stops with all eight settings, so that whatever a version cuts off is
    // visible as an empty entry after reading.
    for (std::size_t s = 0; s < 8; ++s) {
        ship.route.stops[s].target = Target{Target::kCity, 0, static_cast<std::uint8_t>(s), 0, 0, 0, 0};
        for (std::size_t k = 0; k < 8; ++k) ship.route.stops[s].entries[k] = RouteEntry{3, 1, 32};
    }
    world.add_ship(ship);

    // Version 1: four stops of three settings, the rest empty.
    const auto first = read_fleet_back(fleet_payload(world, 1), 1);
    ASSERT_TRUE(first.whole);
    const TradeRoute& route = first.value.ships[0].route;
    for (std::size_t s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(route.stops[s].target.kind, s < 4 ? Target::kCity : Target::kNothing);
        for (std::size_t k = 0; k < 8; ++k) {
            // For example, setting 2 of stop 3 is the last one kept; setting 3 of stop 3 and
            // setting 0 of stop 4 come back as default entries.
            EXPECT_EQ(route.stops[s].entries[k], (s < 4 && k < 3 ? RouteEntry{3, 1, 32} : RouteEntry{}));
        }
    }
    // Empty holds go along; a plundered ship without the white flag is not.
    EXPECT_EQ(first.value.ships[0].cargo, ship.cargo);
    const auto fifth = read_fleet_back(fleet_payload(world, 5), 5);
    ASSERT_TRUE(fifth.whole);
    EXPECT_FALSE(fifth.value.ships[0].plundered);
    // Version 5 adds one byte for each ship, and this World has one. The byte is written even
    // though the flag in it is not set.
    EXPECT_EQ(fleet_payload(world, 5).size(), fleet_payload(world, 4).size() + 1);

    // Island numbers are one byte up to version 3: the entries of two
    // islands read as the World's numbers, and are a byte shorter each.
    const Bytes third = fleet_payload(world, 3);
    // Version 4 widens the island number from one byte to two, which makes two bytes for two
    // islands.
    EXPECT_EQ(third.size() + 2, fleet_payload(world, 4).size());
    // The next ship id takes bytes 0 to 3 and the island count bytes 4 to 7, so byte 8 is the
    // number of the first island.
    EXPECT_EQ(third[8], 1);  // behind the next ship id and the island count
    const auto islands = read_fleet_back(third, 3);
    ASSERT_TRUE(islands.whole);
    EXPECT_EQ(islands.value.island_bits[1].first, 2);
    // A city without trade entries writes a count of 0; an idle yard reads back idle.
    EXPECT_TRUE(islands.value.city_trades[0].trade.empty());
    // 255 is the order of a yard that builds nothing.
    EXPECT_EQ(islands.value.shipyards[0].order, 255);
}

// A ship's fine position names its tile; outside 0 to 2^28 - 1, a move
// state above 4, or an extra on a hold of anything but land units the
// section is damaged.
TEST(FleetSection, ShipRecordsThatAreRefused) {
    // The pairs stand on both sides of each limit. The last fine position, 2^28 - 1, lies in tile
    // 65535, and 2^28 would be tile 65536, one more than 16 bits hold. An extra may go up to 1023,
    // and a move state up to 4.
    const struct {
        const char* what;
        void (*change)(Ship&);
        bool whole;
    } cases[] = {
        {"at (2048, 6144)", [](Ship& s) { s.fine_x = 2048, s.fine_y = 6144; }, true},
        {"at the last fine position", [](Ship& s) { s.fine_x = s.fine_y = (1 << 28) - 1; }, true},
        {"a fine x of -1", [](Ship& s) { s.fine_x = -1; }, false},
        {"a fine y of 2^28", [](Ship& s) { s.fine_y = 1 << 28; }, false},
        {"sinking", [](Ship& s) { s.activity = 4; }, true},
        {"a move state of 5", [](Ship& s) { s.activity = 5; }, false},
        {"an extra of 5 on land units of ware 30",
         [](Ship& s) {
             s.cargo = {CargoSlot{30, 1, 0, 5}};
         },
         true},
        {"an extra of 1023",
         [](Ship& s) {
             s.cargo = {CargoSlot{44, 1, 0, 1023}};
         },
         true},
        {"an extra of 1024",
         [](Ship& s) {
             s.cargo = {CargoSlot{44, 1, 0, 1024}};
         },
         false},
        {"an extra of 5 on ware 10",
         [](Ship& s) {
             s.cargo = {CargoSlot{10, 1, 0, 5}};
         },
         false},
        {"a stop of kind 7", [](Ship& s) { s.route.stops[1].target.kind = 7; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::SavedWorld saved;
        Ship ship;
        c.change(ship);
        saved.world.add_ship(ship);
        // Version 6 is the lowest that carries the extra of a hold; in an older one the cases
        // about extras would have nothing to refuse.
        const auto read = read_fleet_back(fleet_payload(saved.world, 6), 6);
        EXPECT_EQ(read.whole, c.whole);
        if (c.whole) {
            const Ship& back = read.value.ships[0];
            // A tile is 4096 fine steps wide and the division rounds down: 6144 / 4096 gives 1.
            // Tile 65535 passes here because read_fleet knows no map; the bounds of the World are
            // checked when the section is applied.
            EXPECT_EQ(back.x, ship.fine_x / 4096);
            EXPECT_EQ(back.y, ship.fine_y / 4096);
        }
    }
    Ship tile;
    tile.fine_x = 2048;
    tile.fine_y = 6144;
    fixture::SavedWorld saved;
    saved.world.add_ship(tile);
    // The same position in the oldest version: the tile is worked out from the fine position there
    // too.
    const auto read = read_fleet_back(fleet_payload(saved.world, 1), 1);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.ships[0].x, 0);
    EXPECT_EQ(read.value.ships[0].y, 1);
}

TEST(FleetSection, CountsTheBytesCannotHoldFailAtOnce) {
    const struct {
        const char* what;
        Bytes payload;
    } cases[] = {
        {"no next ship id", {1, 0}},
        {"two islands in five bytes", {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"a city in eleven bytes", {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a yard in 22 bytes",
         [] {
             // Twelve bytes for the next ship id, 1, and the counts of islands and cities, both 0.
             // Then come a yard count of 1 and 22 bytes, too few for one yard.
             Bytes b(12, 0);
             b[0] = 1;
             b.insert(b.end(), {1, 0, 0, 0});
             b.insert(b.end(), 22, 0);
             return b;
         }()},
        {"a ship in 39 bytes",
         [] {
             // Four bytes more than above, for a yard count of 0, so that the next count is that
             // of the ships.
             Bytes b(16, 0);
             b[0] = 1;
             b.insert(b.end(), {1, 0, 0, 0});
             b.insert(b.end(), 39, 0);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = read_fleet_back(c.payload, 1);
        EXPECT_FALSE(read.whole);
        // The lists stay empty instead of holding entries read up to the point of failure. A huge
        // count in a damaged save thus costs no long loop and no memory.
        EXPECT_TRUE(read.value.island_bits.empty() && read.value.city_trades.empty() &&
                    read.value.shipyards.empty() && read.value.ships.empty());
    }
    // Bytes after the last ship damage the section too.
    fixture::SavedWorld saved;
    Bytes payload = fleet_payload(saved.world, 1);
    EXPECT_TRUE(read_fleet_back(payload, 1).whole);
    payload.push_back(0);
    EXPECT_FALSE(read_fleet_back(payload, 1).whole);
}

// A whole stream whose fleet does not fit its World is refused before
// anything changes: yards that are not the cost buildings, a ship beyond the
// map. The next ship id rises above the ships' ids.
TEST(FleetSection, AFleetThatDoesNotFitTheStreamIsRefused) {
    const fixture::ForcesWorld forces;
    const Bytes stream =
        encode_sections(forces.world, forces.table, nullptr, TileMode::FullMap, {}, Origin::Savegame);
    // Swaps only the fleet: the stream keeps its other sections, loses its FLEE section and gets
    // the one of the other World at the end, in the version that World needs.
    const auto with_fleet_of = [&](const World& other) {
        fixture::StreamBuilder builder;
        builder.raw(fixture::without_sections(stream, {"FLEE"}));
        const std::uint16_t version = fleet_version(other);
        builder.section("FLEE", version, 1, fleet_payload(other, version));
        return builder.bytes();
    };
    // Gives an empty string on success and the message of the error otherwise, so one comparison
    // covers both.
    const auto applied = [&](const Bytes& bytes, World& base) {
        const auto result = apply_sections(base, forces.table, bytes, nullptr);
        return result.ok() ? std::string() : result.error().message;
    };
    // The World as the untouched stream gives it, the state that a refused stream has to leave
    // alone.
    const World before = world_from_sections(stream, forces.table, nullptr).value();

    World more_yards = forces.world;
    more_yards.add_cost_building(CostBuilding{});
    World outside = forces.world;
    // The first fine position of tile 96, which is beyond the map. read_fleet accepts it, so the
    // refusal comes from apply_sections.
    outside.ships[1].fine_x = 96 * 4096;
    const struct {
        const char* what;
        const World& other;
        const char* error;
    } cases[] = {
        {"a yard more than the cost buildings", more_yards, "TAVRO: shipyards or castles do not match"},
        {"a ship beyond the map", outside, "TAVRO: ship outside the world"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World base = before;
        EXPECT_EQ(applied(with_fleet_of(c.other), base), c.error);
        // An apply that changed the World before checking the fleet would leave differences here,
        // although the error itself would be right.
        EXPECT_EQ(fixture::world_differences(base, before), std::vector<std::string>{});
    }

    World ids = forces.world;
    ids.ships[3].id = 9;
    // The saved next id lies below the id 9 of a ship. Taken as it is, it would in time hand out 9
    // a second time; applying raises it to 9 + 1 = 10.
    ids.next_ship_id = 5;
    World base = before;
    ASSERT_EQ(applied(with_fleet_of(ids), base), "");
    EXPECT_EQ(base.next_ship_id, 10u);
    EXPECT_NE(base.ship(9), nullptr);
}

}  // namespace
}  // namespace tavro::sim::save
