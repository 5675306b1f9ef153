/*
 * Checks how a World becomes a savegame made of Halvoria's chunks followed by the game's own
 * extension chunks. The ExportFrame tests look at the chunk list from savegame_chunks: which
 * worlds it refuses and with what message, which slot numbers it gives out, and the order of the
 * chunks. Others take the bytes of write_savegame and parse them again. The ExportReadBack tests
 * play each source world for a number of ticks, write it, load the result and compare it with the
 * world that was played, once with a valid extension and once with a stale one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/save/savegame.h"
#include "sim/simulation.h"
#include "sim/world/extension.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/world_compare.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro::sim::export_frame {
namespace {

namespace hc = halvkit::core;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

const assets::BuildingTable& table() {
    return sample::Installation::get().buildings;
}

// A failed load is recorded as a test failure and yields a 1 x 1 World, so the caller goes on with
// a valid object instead of taking the value of a failed read.
World loaded(const Bytes& bytes) {
    auto read = sample::load(sample::file_of(bytes));
    EXPECT_TRUE(read.ok()) << read.error();
    return read.ok() ? std::move(read.world).value() : World(1, 1);
}

World sample_savegame() {
    return loaded(halvwrite::sample_savegame());
}

Strings names_of(const std::vector<SavedChunk>& chunks) {
    Strings names;
    for (const SavedChunk& c : chunks) names.push_back(c.name);
    return names;
}

Strings names_of(const assets::ChunkFile& file) {
    Strings names;
    for (const assets::Chunk& c : file.chunks) names.push_back(c.name);
    return names;
}

hc::Result<std::vector<SavedChunk>> exported(const World& world) {
    return savegame_chunks(world, table());
}

// An empty string means the export was accepted, so one comparison covers both the outcome and the
// message.
std::string refusal(const World& world) {
    const auto chunks = exported(world);
    return chunks.ok() ? "" : chunks.error().message;
}

// The chunk name is set by hand because these islands come from no file that could supply it.
WorldIsland island_numbered(std::uint16_t number, std::uint32_t x, std::uint32_t y) {
    WorldIsland island;
    island.number = number;
    island.chunk = "INSEL5";
    island.x = x;
    island.y = y;
    return island;
}

// A World of `count` empty islands numbered from 0, without a source file.
World with_islands(std::uint32_t width, std::uint32_t height, std::size_t count) {
    World world(width, height);
    for (std::size_t i = 0; i < count; ++i) {
        // All islands lie at 0, 0 and overlap. The export does not object to that: 50 of them pass
        // as a full table further down.
        world.islands.push_back(island_numbered(static_cast<std::uint16_t>(i), 0, 0));
    }
    return world;
}

TEST(ExportFrame, PackageContentIsRefused) {
    const std::string message =
        "a game with goods, buildings, figures, classes or levels of packages cannot be saved for the "
        "original";
    // Lambdas without captures convert to plain function pointers, so each case can be applied to
    // a fresh World. Each makes one change, and that change alone must cause the refusal: six
    // classes are one more than the five allowed, and 34 levels one more than 33.
    const std::vector<void (*)(World&)> cases = {
        [](World& w) { w.goods.own_goods.emplace_back(); },
        [](World& w) { w.own_buildings.emplace_back(); },
        [](World& w) { w.own_figures.emplace_back(); },
        [](World& w) { w.resident_classes.resize(6); },
        [](World& w) { w.levels.resize(34); },
        [](World& w) {
            w.players.resize(2);
            // The first word holds 32 unlock bits, so the lowest bit of the second word is the
            // 33rd and already lies outside what the original can store.
            w.players[1].unlocked[1] = 1;  // level 33
        },
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Package content is refused at either width. This differs from some table limits in the
        // next test, which are lifted once the map is larger than the original's.
        for (const std::uint32_t width : {500u, 4000u}) {
            World world = with_islands(width, 350, 0);
            cases[i](world);
            const auto chunks = exported(world);
            // The assertion ends the test here if the export succeeded, since the lines after it
            // read the error of a failed result.
            ASSERT_FALSE(chunks.ok());
            EXPECT_EQ(chunks.error().kind, hc::ErrorKind::unsupported);
            EXPECT_EQ(chunks.error().message, message);
        }
    }
    // Five classes, 33 levels and the first word of unlock bits are the original's.
    World world = with_islands(500, 350, 0);
    world.resident_classes.resize(5);
    world.levels.resize(33);
    world.players.resize(1);
    // Sets all 32 bits of the first word, the largest value that still needs no second word.
    world.players[0].unlocked[0] = 0xFFFFFFFF;
    EXPECT_EQ(refusal(world), "");
}

TEST(ExportFrame, TheTablesOfTheOriginalBoundTheWorld) {
    struct Case {
        const char* what;
        World (*make)();
        std::string message;
    };
    // Static, so that the cases' makers call it without capturing it.
    static const auto cities = [](std::uint32_t width, std::uint32_t height, std::size_t count) {
        World world = with_islands(width, height, 11);
        for (std::size_t i = 0; i < count; ++i) {
            City city;
            city.island = static_cast<std::uint16_t>(i / 7);
            city.number = static_cast<std::uint8_t>(i % 7);
            world.cities.push_back(city);
        }
        // Runs after the last city has been added, so the index covers the whole list.
        world.index_cities();
        return world;
    };
    // An empty message means the world must be accepted. Most refused cases exceed their limit by
    // exactly one. The limits of 50 islands and 75 cities apply to the 500 x 350 map only: one
    // more column lets 51 islands through, and the bound is then 255.
    const std::vector<Case> cases = {
        {"51 islands on the original map", [] { return with_islands(500, 350, 51); }, "more than 50 islands"},
        {"51 islands on a wider map", [] { return with_islands(501, 350, 51); }, ""},
        {"256 islands", [] { return with_islands(501, 350, 256); }, "more than 255 islands"},
        {"island number 50",
         [] {
             World w = with_islands(500, 350, 1);
             // The only island carries number 50, one past the last valid number 49, so the number
             // is checked apart from the count of islands.
             w.islands[0].number = 50;
             return w;
         },
         "island number 50"},
        {"three deposits",
         [] {
             World w = with_islands(500, 350, 1);
             w.islands[0].number = 3;
             w.islands[0].deposits.resize(3);
             return w;
         },
         "island 3 has more than two deposits"},
        {"a wide island",
         [] {
             World w = with_islands(500, 350, 1);
             // 256 is the first width above the limit of 255. The height of 10 is harmless, so one
             // side that is too long is enough for a refusal.
             w.islands[0].map = IslandMap(256, 10);
             return w;
         },
         "island 0 is wider or higher than 255 tiles"},
        {"a deer spot out of use far out",
         [] {
             World w = with_islands(500, 350, 1);
             // The leading 0 marks the spot as out of use, and its position of 900, 900 is then
             // not checked. The next case sets the leading field to 1, and there 256 is already
             // too far.
             w.islands[0].slots[0] = {0, 900, 900, 0};
             return w;
         },
         ""},
        {"a deer spot in use far out",
         [] {
             World w = with_islands(500, 350, 1);
             w.islands[0].slots[3] = {1, 256, 0, 0};
             return w;
         },
         "a crater, deer spot or deposit of island 0 beyond 255 tiles"},
        {"a crater far out",
         [] {
             World w = with_islands(500, 350, 1);
             w.islands[0].craters.push_back({0, 300, 0});
             return w;
         },
         "a crater, deer spot or deposit of island 0 beyond 255 tiles"},
        {"an eruption far out",
         [] {
             World w = with_islands(500, 350, 1);
             w.volcanoes.eruptions.push_back({0, 256, 1, 0, 0, 0});
             return w;
         },
         "an erupting crater beyond 255 tiles"},
        {"an eighth city on an island",
         [] {
             World w = cities(500, 350, 1);
             // There is only one city here, yet its number 7 is refused with the message about
             // more than seven cities. The check goes by the city's number, whose valid range is 0
             // to 6, and not by how many cities the island has.
             w.cities[0].number = 7;
             return w;
         },
         "more than 7 cities on island 0"},
        {"76 cities on the original map", [] { return cities(500, 350, 76); }, "more than 75 cities"},
        {"76 cities on a larger map", [] { return cities(600, 400, 76); }, ""},
        {"8 players",
         [] {
             World w = with_islands(500, 350, 0);
             w.players.resize(8);
             return w;
         },
         "more than 7 players"},
        {"151 ships",
         [] {
             World w = with_islands(500, 350, 0);
             for (int i = 0; i < 151; ++i) {
                 Ship ship;
                 // Ids start at 1, so no ship gets id 0. The soldiers below are numbered the same
                 // way.
                 ship.id = static_cast<std::uint32_t>(i + 1);
                 w.add_ship(ship);
             }
             return w;
         },
         "more than 150 ships"},
        {"401 soldiers",
         [] {
             World w = with_islands(500, 350, 0);
             for (int i = 0; i < 401; ++i) {
                 Soldier soldier;
                 soldier.id = static_cast<std::uint32_t>(i + 1);
                 w.add_soldier(soldier);
             }
             return w;
         },
         "more than 400 soldiers"},
        {"351 towers",
         [] {
             World w = with_islands(500, 350, 0);
             w.towers.resize(351);
             return w;
         },
         "more than 350 towers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const World world = c.make();
        const auto chunks = exported(world);
        EXPECT_EQ(chunks.ok() ? "" : chunks.error().message, c.message);
        // The comparison above has already failed if an expected refusal did not come. The guard
        // only keeps error() from being called on a successful result.
        if (!c.message.empty() && !chunks.ok()) {
            EXPECT_EQ(chunks.error().kind, hc::ErrorKind::limit);
        }
    }
    // The full tables fit.
    World full = with_islands(500, 350, 50);
    for (int i = 0; i < 150; ++i) {
        Ship ship;
        ship.id = static_cast<std::uint32_t>(i + 1);
        full.add_ship(ship);
    }
    for (int i = 0; i < 400; ++i) {
        Soldier soldier;
        soldier.id = static_cast<std::uint32_t>(i + 1);
        full.add_soldier(soldier);
    }
    full.towers.resize(350);
    full.players.resize(7);
    EXPECT_EQ(refusal(full), "");
}

// Cuts the payload of every chunk called `name` into records of `size` bytes, in file order. The
// spans point into `chunks`, which must outlive them. `size` must not be zero, or the inner loop
// would never advance.
std::vector<std::span<const std::uint8_t>> records(const std::vector<SavedChunk>& chunks,
                                                   std::string_view name, std::size_t size) {
    std::vector<std::span<const std::uint8_t>> out;
    for (const SavedChunk& c : chunks) {
        if (c.name != name) continue;
        // A remainder shorter than one record is dropped, so the number of records returned also
        // shows whether the payload was long enough.
        for (std::size_t at = 0; at + size <= c.bytes.size(); at += size) {
            out.push_back(std::span<const std::uint8_t>(c.bytes).subspan(at, size));
        }
    }
    return out;
}

// Reads a little-endian value: the bytes 0x2C, 0x01 give 0x2C + 0x01 * 256 = 300. The caller makes
// sure that both bytes lie within the record.
std::uint16_t u16_at(std::span<const std::uint8_t> r, std::size_t at) {
    return static_cast<std::uint16_t>(r[at] | r[at + 1] << 8);
}

TEST(ExportFrame, ShipsKeepTheirSourceNumbersFirstAndOthersTakeTheLowestFreeSlot) {
    World world = with_islands(500, 350, 0);
    // The first 5 and the 0 are free and valid, so these two ships keep their numbers. The second
    // 5 is taken, and 200 and 65535 lie beyond the 150 ship slots.
    for (const std::uint16_t number : {5, 5, 200, 0, 65535}) {
        Ship ship;
        ship.id = world.next_ship_id;
        ship.export_slot = number;
        world.add_ship(ship);
    }
    const auto chunks = exported(world);
    ASSERT_TRUE(chunks.ok());
    const auto ships = records(chunks.value(), "SHIP4", 436);
    ASSERT_EQ(ships.size(), 5u);
    std::vector<std::uint16_t> slots;
    for (const auto& r : ships) slots.push_back(u16_at(r, 70));
    // The records stay in the order of the ships. The second ship gets 1 and not 0, although the
    // ship that owns 0 comes later, because kept numbers are settled before free slots are handed
    // out. The other two then take 2 and 3.
    EXPECT_EQ(slots, (std::vector<std::uint16_t>{5, 1, 2, 0, 3}));
}

TEST(ExportFrame, AFullExportEmitsTheChunksInTheOriginalsOrder) {
    const World world = sample_savegame();
    const auto chunks = exported(world);
    ASSERT_TRUE(chunks.ok()) << chunks.error().message;
    Strings expected;
    // Each of the four islands writes its own group: the island, two house chunks and the deer.
    // The chunks listed after this loop appear once for the whole game.
    for (int i = 0; i < 4; ++i) {
        for (const char* name : {"INSEL5", "INSELHAUS", "INSELHAUS", "HIRSCH2"}) expected.emplace_back(name);
    }
    for (const char* name :
         {"NAME", "PRODLIST2", "WERFT", "MILITAR", "SIEDLER", "ROHWACHS2", "STADT4", "KONTOR2", "MARKT2",
          "PLAYER4", "AUFTRAG4", "HANDLER", "SHIP4", "SOLDAT3", "TURM", "TIMERS"}) {
        expected.emplace_back(name);
    }
    EXPECT_EQ(names_of(chunks.value()), expected);
    // The islands in the order of their numbers, equal numbers as the World has them.
    World renumbered = world;
    // The islands at index 0 and 2 now share number 3, so the one at index 1 must move to the
    // front while the World itself keeps its order.
    renumbered.islands[0].number = 3;
    renumbered.islands[2].number = 3;
    const auto again = exported(renumbered);
    ASSERT_TRUE(again.ok());
    std::vector<std::uint8_t> numbers;
    for (const auto& r : records(again.value(), "INSEL5", 116)) numbers.push_back(r[0]);
    std::vector<std::uint8_t> expected_numbers;
    for (const std::size_t i : {1, 0, 2, 3})
        expected_numbers.push_back(static_cast<std::uint8_t>(renumbered.islands[i].number));
    EXPECT_EQ(numbers, expected_numbers);
}

TEST(ExportFrame, TheFileEndsInTheChecksumAndTheExtension) {
    World world = sample_savegame();
    // 500 is the original's width and 501 the smallest step away from it. Only the second file
    // needs a chunk that states the map size.
    for (const std::uint32_t width : {500u, 501u}) {
        SCOPED_TRACE(width);
        world.width = width;
        // With no running simulation passed in, the extension chunk is still written.
        const auto bytes = write_savegame(world, table(), nullptr);
        ASSERT_TRUE(bytes.ok()) << bytes.error().message;
        const auto file = sample::file_of(bytes.value());
        const Strings names = names_of(file);
        const auto chunks = exported(world);
        ASSERT_TRUE(chunks.ok());
        Strings expected = names_of(chunks.value());
        expected.emplace_back("WIFF");
        if (width != 500) expected.emplace_back("TAVROMAP");
        expected.emplace_back("TAVRO");
        EXPECT_EQ(names, expected);
        // The checksum sums the payloads of the export's chunks.
        std::uint32_t sum = 0;
        for (const assets::Chunk& c : file.chunks) {
            // Stopping at WIFF keeps the checksum's own payload, and the extension chunks behind
            // it, out of the sum. The total is an unsigned 32-bit number and wraps on overflow.
            if (c.name == "WIFF") break;
            sum += assets::payload_checksum(file.payload(c));
        }
        const assets::Chunk* wiff = file.find("WIFF");
        ASSERT_NE(wiff, nullptr);
        EXPECT_EQ(hc::ByteReader(file.payload(*wiff)).u32_at(0), sum);
        if (width != 500) {
            EXPECT_EQ(map_size(file), (std::pair<std::uint32_t, std::uint32_t>{501, 350}));
        }
    }
}

TEST(ExportFrame, AWorldWithoutSourceOrSimulationExportsAndLoadsWithItsRunningState) {
    World world = sample_savegame();
    // Without a source file there is nothing to take NAME or CUSTOM from, so the export must leave
    // both out and still produce a file that loads.
    world.source.reset();
    // Arbitrary bytes serve as state because no Simulation is built in this test. They must come
    // back unchanged, which shows that writing and loading do not interpret them.
    world.simulation_state = {1, 2, 3, 4};
    // Moves one generator on from its loaded state, so a reader that merely set the generators up
    // afresh would be noticed.
    world.random[4].next();
    const auto bytes = write_savegame(world, table(), nullptr);
    ASSERT_TRUE(bytes.ok()) << bytes.error().message;
    const auto file = sample::file_of(bytes.value());
    EXPECT_EQ(file.find("NAME"), nullptr);
    EXPECT_EQ(file.find("CUSTOM"), nullptr);
    auto read = sample::load(file);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.warnings, Strings{});
    EXPECT_EQ(read.value().simulation_state, world.simulation_state);
    EXPECT_EQ(read.value().random, world.random);
}

// What a stream that completes Halvoria's chunks leaves out, and the source
// file the loaded World keeps (the exported file itself).
Strings only_outside_the_stream(Strings differences) {
    const Strings left_out = {"scenario_rules", "scenario_info",   "markers", "editor_state",
                              "edited",         "drought_pattern", "source"};
    differences.erase(std::remove_if(differences.begin(), differences.end(),
                                     [&](const std::string& d) {
                                         return std::find(left_out.begin(), left_out.end(), d) !=
                                                left_out.end();
                                     }),
                      differences.end());
    return differences;
}

// The stored island records hold what Halvoria's chunks carry: compared
// alike once each holds the other's header bytes.
World with_headers_of(World world, const World& other) {
    // Stops at the shorter list, so a differing number of islands does not read out of range and
    // is left for the comparison to report.
    for (std::size_t i = 0; i < world.islands.size() && i < other.islands.size(); ++i) {
        world.islands[i].raw = other.islands[i].raw;
    }
    return world;
}

// The sample savegame as the loader reads it, and the sample scenario and the
// skirmish as the installation holds them.
std::vector<std::pair<std::string, World>> sources() {
    std::vector<std::pair<std::string, World>> out;
    out.emplace_back("sample savegame", sample_savegame());
    for (const char* path : {"Szenes/Sample.szs", halvwrite::kSkirmishScenarioPath}) {
        auto read = sample::load_installed(path);
        EXPECT_TRUE(read.ok()) << read.error();
        // A scenario that fails to load is recorded as a failure and skipped, so the tests still
        // run on the remaining worlds.
        if (read.ok()) out.emplace_back(path, std::move(read.world).value());
    }
    return out;
}

TEST(ExportReadBack, AGameAtTick3000LoadsWithItsExtension) {
    const assets::FigureTable figures = sample::installed_figures();
    // The list returned by sources() lives as long as the loop. The worlds are bound by reference
    // and not const, because the simulation plays on them directly.
    for (auto& [name, world] : sources()) {
        SCOPED_TRACE(name);
        Simulation running(world, table(), figures, Rules{});
        for (int tick = 0; tick < 3000; ++tick) running.tick();
        const auto bytes = write_savegame(world, table(), &running);
        ASSERT_TRUE(bytes.ok()) << bytes.error().message;
        auto read = sample::load(sample::file_of(bytes.value()));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read.warnings, Strings{});
        // Works on a copy that takes its island headers from the played world, as those raw bytes
        // would otherwise count as differences.
        World back = with_headers_of(read.value(), world);
        // Building a second simulation on the loaded World takes up the saved state. The check for
        // zero damage comes before the hashes are compared, since equal hashes are expected only
        // from a state that was read intact.
        Simulation resumed(back, table(), figures, Rules{});
        EXPECT_EQ(resumed.state_damaged, 0);
        EXPECT_EQ(only_outside_the_stream(fixture::saved_world_differences(back, world)), Strings{});
        EXPECT_EQ(resumed.state_hash(), running.state_hash());
    }
}

// Drops empty holds and keeps the order of the rest, so holds with wares 3, 0, 5 compare equal to
// 3, 5, 0. Where the gaps lie does not matter to the comparison.
std::vector<CargoSlot> loaded_holds(const Ship& ship) {
    std::vector<CargoSlot> holds;
    for (const CargoSlot& hold : ship.cargo) {
        if (hold.ware != 0) holds.push_back(hold);
    }
    return holds;
}

TEST(ExportReadBack, WithTheExtensionStaleTheFileLoadsFromTheOriginalsChunks) {
    const assets::FigureTable figures = sample::installed_figures();
    for (auto& [name, world] : sources()) {
        SCOPED_TRACE(name);
        Simulation running(world, table(), figures, Rules{});
        for (int tick = 0; tick < 300; ++tick) running.tick();
        auto bytes = write_savegame(world, table(), &running);
        ASSERT_TRUE(bytes.ok()) << bytes.error().message;
        Bytes stale = bytes.value();
        const auto file = sample::file_of(stale);
        const assets::Chunk* tavro = file.find("TAVRO");
        ASSERT_NE(tavro, nullptr);
        // The offset points at the payload, which follows a chunk header of 20 bytes, so 21 bytes
        // back is the end of the chunk before. Where no TAVROMAP is written that chunk is WIFF,
        // and the game data stay as they were exported.
        stale[tavro->offset - 21] ^= 1;  // the last byte before the chunk
        auto read = sample::load(sample::file_of(stale));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read.warnings,
                  Strings{"TAVRO: the original's chunks were changed since (loaded without it)"});
        const World& back = read.value();
        // The sizes are asserted before each loop, because the loops index the loaded list by the
        // positions of the played one.
        ASSERT_EQ(back.islands.size(), world.islands.size());
        for (std::size_t i = 0; i < world.islands.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back.islands[i].number, world.islands[i].number);
            EXPECT_EQ(back.islands[i].x, world.islands[i].x);
            EXPECT_EQ(back.islands[i].map, world.islands[i].map);
        }
        EXPECT_EQ(back.cells, world.cells);
        ASSERT_EQ(back.cities.size(), world.cities.size());
        for (std::size_t i = 0; i < world.cities.size(); ++i) {
            SCOPED_TRACE(world.cities[i].name);
            EXPECT_EQ(back.cities[i].name, world.cities[i].name);
            EXPECT_EQ(back.cities[i].owner, world.cities[i].owner);
            EXPECT_EQ(back.cities[i].stock, world.cities[i].stock);
            EXPECT_EQ(back.cities[i].residents, world.cities[i].residents);
        }
        EXPECT_EQ(back.houses, world.houses);
        EXPECT_EQ(back.productions.size(), world.productions.size());
        ASSERT_EQ(back.players.size(), world.players.size());
        for (std::size_t i = 0; i < world.players.size(); ++i) {
            EXPECT_EQ(back.players[i].gold, world.players[i].gold);
            EXPECT_EQ(back.players[i].name, world.players[i].name);
        }
        ASSERT_EQ(back.ships.size(), world.ships.size());
        for (std::size_t i = 0; i < world.ships.size(); ++i) {
            SCOPED_TRACE(world.ships[i].name);
            EXPECT_EQ(back.ships[i].x, world.ships[i].x);
            EXPECT_EQ(back.ships[i].y, world.ships[i].y);
            EXPECT_EQ(back.ships[i].owner, world.ships[i].owner);
            // Compares only the filled holds, as an empty one carries no cargo to restore.
            EXPECT_EQ(loaded_holds(back.ships[i]), loaded_holds(world.ships[i]));
        }
        ASSERT_EQ(back.soldiers.size(), world.soldiers.size());
        for (std::size_t i = 0; i < world.soldiers.size(); ++i) {
            // Halvoria keeps land units to the half cell.
            const Soldier& a = back.soldiers[i];
            const Soldier& b = world.soldiers[i];
            EXPECT_EQ(std::tie(a.owner, a.figure, a.island), std::tie(b.owner, b.figure, b.island));
            // Half a cell is 2048 units, and the integer division drops the finer part: 4100 and
            // 5000 both give 2 and count as equal, while 6144 gives 3.
            EXPECT_EQ(a.x / 2048, b.x / 2048);
            EXPECT_EQ(a.y / 2048, b.y / 2048);
        }
        ASSERT_EQ(back.towers.size(), world.towers.size());
        for (std::size_t i = 0; i < world.towers.size(); ++i) {
            // Towers of one source number take slots of their own.
            const Tower& a = back.towers[i];
            const Tower& b = world.towers[i];
            // Compares place, owner, figure and facing but not the slot number, which may differ
            // after the export.
            EXPECT_EQ(std::tie(a.island, a.x, a.y, a.owner, a.figure, a.facing),
                      std::tie(b.island, b.x, b.y, b.owner, b.figure, b.facing));
        }
    }
}

}  // namespace
}  // namespace tavro::sim::export_frame
