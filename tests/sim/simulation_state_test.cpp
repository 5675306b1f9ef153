/*
 * Checks how a running simulation is turned into bytes and read back, against byte strings put
 * together by hand, so that a mistake shared by saving and restoring still shows. Small builders
 * write the payloads and state() wraps them as the tagged parts of version 7, while versions 1 to
 * 6 are chained up as untagged sequences. The strings go in by two ways: restore_state() hands
 * back the error with its message, whereas the constructor without Parts takes the bytes out of
 * the world and, when they are damaged, starts fresh and sets state_damaged. The later tests
 * compare saved bytes, hashes and worlds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/simulation.h"
#include "tests/sim/simulation_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using fixture::Game;
using halvkit::core::ErrorKind;
using Bytes = std::vector<std::uint8_t>;

// Byte strings built by hand from the layout of the running state.
struct Out {
    halvkit::core::ByteWriter w;

    // The comma runs the write and then yields *this, which lets the calls chain. On a temporary
    // Out{} that reference lasts only to the end of the full expression, so the chain has to be
    // copied into an Out or turned into Bytes before then.
    Out& u8(std::uint8_t v) { return w.u8(v), *this; }
    Out& u16(std::uint16_t v) { return w.u16(v), *this; }
    Out& u32(std::uint32_t v) { return w.u32(v), *this; }
    Out& i64(std::int64_t v) { return w.i64(v), *this; }
    // Adds the bytes bare, with no length in front. Cut, oversized and nested payloads can
    // therefore be written exactly as a case needs them.
    Out& bytes(const Bytes& b) {
        w.bytes.insert(w.bytes.end(), b.begin(), b.end());
        return *this;
    }
    Out& text(const std::string& s) { return w.string(s), *this; }
    // A u32 count, then the strings, each behind its own u32 length: {"A", ""} takes 4 + (4 + 1) +
    // 4 = 13 bytes.
    Out& names(const std::vector<std::string>& list) {
        u32(static_cast<std::uint32_t>(list.size()));
        for (const std::string& s : list) text(s);
        return *this;
    }
    // Five u32 in this fixed order, 20 bytes. Both the SIMC payload and the untagged versions
    // begin their clocks this way.
    Out& clocks(std::uint32_t production = 0, std::uint32_t cities = 0, std::uint32_t disasters = 0,
                std::uint32_t upkeep = 0, std::uint32_t islands = 0) {
        return u32(production).u32(cities).u32(disasters).u32(upkeep).u32(islands);
    }
    // The header is 12 bytes: tag 4, version 2, flags 2, payload size 4. Flag 1 marks a part that
    // a reader has to understand; with flag 0 an unknown or newer part is stepped over by its
    // size. Taking the tag as an array of five keeps a zero byte inside it, as in "S\0MC", where a
    // C string would end early.
    Out& part(const char (&tag)[5], std::uint16_t version, std::uint16_t flags, const Bytes& payload) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(tag[i]));
        u16(version).u16(flags).u32(static_cast<std::uint32_t>(payload.size()));
        return bytes(payload);
    }
    // Implicit on purpose of the tables: a finished chain can stand directly where Bytes are
    // expected, as a field of a case or an argument of state().
    operator Bytes() const { return w.bytes; }
};

// The values of a SIMC payload before they are encoded. The defaults are a valid running game at
// speed 1, so a test changes just the field it is about.
struct Simc {
    std::uint32_t clocks[5] = {0, 0, 0, 0, 0};
    std::vector<std::string> cities;
    std::vector<std::string> ships;
    std::uint32_t speed = 1;
    std::uint8_t paused = 0;

    // The order here is the format: clocks, city names, ship names, speed, paused. Changing it
    // shifts the bytes in all the tests that use simc().
    Bytes bytes() const {
        return Out{}
            .clocks(clocks[0], clocks[1], clocks[2], clocks[3], clocks[4])
            .names(cities)
            .names(ships)
            .u32(speed)
            .u8(paused);
    }
};

Bytes simc(Simc s = {}) {
    return s.bytes();
}

// The walkers' part with no walker: no slots, no job counts, no reserved
// tiles and fourteen counters at 0, with `extra` bytes behind it.
Bytes logi(std::size_t extra = 0) {
    // 12 + 112 = 124 bytes, and zeros alone are valid because the three counts are then 0. The
    // extra bytes lie past what the reader consumes, so logi(7) has to be reported as 7 bytes not
    // read.
    return Bytes(3 * 4 + 14 * 8 + extra, 0);
}

// The fleet's part of that version: its clocks at 0, the tools limit a new
// fleet starts with, the name cursor, the ship exploring with that id (0
// none), and no other list entries.
Bytes flet(std::uint16_t version = 4, std::uint32_t cursor = 0, std::uint32_t exploring = 0,
           std::uint32_t yard_clock = 0, std::uint32_t pirate_clock = 0, std::uint32_t trader_clock = 0) {
    // The parameters are not in the order of the bytes: the trader clock is written first, then
    // the yard clock. Without a ship exploring the payload is 20, 29, 33, 37 or 45 bytes for
    // versions 1 to 5. An exploring ship adds 13 bytes from version 3 on, and is silently left out
    // below that. The version passed here has to agree with the one written in front of the
    // payload.
    Out out;
    out.u32(trader_clock).u32(yard_clock).u32(0).u32(12800).u32(cursor);
    if (version >= 2) out.u32(pirate_clock).u32(0).u8(0);
    if (version >= 3 && exploring == 0) out.u32(0);
    if (version >= 3 && exploring != 0) out.u32(1).u32(exploring).u8(4).i64(90000);
    if (version >= 4) out.u32(0);
    if (version >= 5) out.u32(0).u32(0);
    return out;
}

// The military's part: its two clocks, the natives' counter and no soldier
// to resume with.
Bytes mili(std::uint32_t damage_clock = 0, std::uint32_t castle_clock = 0) {
    // These 16 bytes are the layout of version 4. Version 1 reads only the first 4, so labelling
    // this payload as version 1 leaves 12 bytes unread.
    return Out{}.u32(damage_clock).u32(castle_clock).u32(0).u32(0xFFFFFFFF);
}

// The computers' part of a state without records: no player, era 0, the
// island watch, the cursor 0 and the ready flag (of versions 1 to 14 alike
// when the watch is empty), with `extra` bytes behind it.
Bytes aist(std::size_t extra = 0, std::vector<std::uint64_t> watch = {}) {
    // 14 bytes with an empty watch and 8 more for each entry. The count in front has to match the
    // entries, since the cursor and the ready flag follow straight after them.
    Out out;
    out.u32(0).u8(0).u32(static_cast<std::uint32_t>(watch.size()));
    for (const std::uint64_t at : watch) out.i64(static_cast<std::int64_t>(at));
    out.u32(0).u8(1).bytes(Bytes(extra, 0));
    return out;
}

// A state of the current version with the four required parts (and more
// before them).
Bytes state(const Bytes& before, const Bytes& simc_payload = simc(), const Bytes& logi_payload = logi(),
            const Bytes& flet_payload = flet()) {
    // The extra parts come before the required ones, so for a tag given in both places it is the
    // usual part below that turns up as the second. The four required parts carry flag 1.
    return Out{}
        .u16(7)
        .bytes(before)
        .part("SIMC", 1, 1, simc_payload)
        .part("LOGI", 2, 1, logi_payload)
        .part("FLET", 4, 1, flet_payload)
        .part("MILI", 4, 1, mili());
}

// An input that has to be refused, with both the kind and the exact text of the error. The kind
// separates broken bytes (damaged) from a version or part this reader does not know (unsupported).
struct Failure {
    const char* name;
    Bytes bytes;
    ErrorKind kind;
    std::string message;
};

// Most inputs break one thing in an otherwise valid state, so the message shows which check caught
// it. A part with flag 0 is still checked once its tag and version are known, as the AIST cases
// show; a skipped newer LOGI, on the other hand, does not count as present, and the state then
// lacks a part.
TEST(SimulationState, RefusesDamagedAndNewerStatesWithTheirMessage) {
    Bytes too_much = simc();
    too_much.push_back(0);
    Bytes too_little = simc();
    too_little.pop_back();
    // Both clocks sit exactly on their period, the smallest value to be refused: a clock runs from
    // 0 up to but not including it. The accepted cases use 29950 and 950, one 50 ms tick below.
    Simc island_clock;
    island_clock.clocks[4] = 30000;
    Simc production_clock;
    production_clock.clocks[0] = 1000;
    Simc paused;
    paused.paused = 2;
    // 256 characters are one more than a name may have; saving cuts at 255.
    Simc long_name;
    long_name.cities = {std::string(256, 'x')};
    // 4097 empty names are 4097 lengths of 0, hence 4 bytes each. The payload is complete to its
    // last byte, so it is the count that gets it refused and not a premature end.
    const Bytes many_names = Out{}.clocks().u32(4097).bytes(Bytes(4097 * 4, 0)).names({}).u32(1).u8(0);
    const Bytes whole = state({});
    // XTRA is optional and would be skipped if whole. Without its last byte the header promises 2
    // bytes and only 1 is left, which is reported with the same message as a cut header.
    const Bytes cut_payload = Out{}.bytes(state({})).part("XTRA", 1, 0, {1, 2});

    // The untagged versions, each with something more at its end: the fleet from 2, the military
    // from 3, the computers from 4, names from 5, speed and pause from 6. The deduced return type
    // is Out and not a reference, so the temporary is copied before it dies.
    const auto legacy = [](std::uint16_t version) { return Out{}.u16(version); };
    // clang-format off
    const Failure cases[] = {
        {"nothing", {}, ErrorKind::damaged, "SIMU: empty"},
        {"one byte", {7}, ErrorKind::damaged, "SIMU: empty"},
        {"version 8", Out{}.u16(8), ErrorKind::unsupported, "SIMU: version 8 needs a newer Tavrolan"},
        {"version 0", Out{}.u16(0).bytes(whole), ErrorKind::unsupported, "SIMU: version 0 needs a newer Tavrolan"},
        {"a cut header", Bytes(whole.begin(), whole.begin() + 9), ErrorKind::damaged, "SIMU: a part's header is cut off"},
        {"a cut payload", Bytes(cut_payload.begin(), cut_payload.end() - 1), ErrorKind::damaged, "SIMU: a part's header is cut off"},
        {"a second MILI", Out{}.bytes(whole).part("MILI", 4, 1, {1, 2}), ErrorKind::damaged, "SIMU: MILI twice"},
        {"a payload past the end", Out{}.bytes(whole).u32(0x58585858).u16(1).u16(0).u32(1),
         ErrorKind::damaged, "SIMU: a part's header is cut off"},
        {"an unknown required part", state(Out{}.part("ABCD", 1, 1, {1, 2, 3})),
         ErrorKind::unsupported, "SIMU: ABCD (version 1) needs a newer Tavrolan"},
        {"a part of a newer version", Out{}.u16(7).part("LOGI", 3, 1, {}),
         ErrorKind::unsupported, "SIMU: LOGI (version 3) needs a newer Tavrolan"},
        {"a part of version 0", Out{}.u16(7).part("MILI", 0, 1, {}),
         ErrorKind::unsupported, "SIMU: MILI (version 0) needs a newer Tavrolan"},
        {"FLET 6", Out{}.u16(7).part("FLET", 6, 1, {}),
         ErrorKind::unsupported, "SIMU: FLET (version 6) needs a newer Tavrolan"},
        {"a tag with a zero byte", Out{}.u16(7).part("S\0MC", 1, 1, {}),
         ErrorKind::unsupported, "SIMU: S?MC (version 1) needs a newer Tavrolan"},
        {"a skipped newer part is not there", Out{}.u16(7).part("SIMC", 1, 1, simc()).part("LOGI", 3, 0, {})
                                                 .part("FLET", 4, 1, flet()).part("MILI", 4, 1, mili()),
         ErrorKind::damaged, "SIMU: a part is missing"},
        {"two SIMC", state(Out{}.part("SIMC", 1, 1, simc())), ErrorKind::damaged, "SIMU: SIMC twice"},
        {"no MILI", Out{}.u16(7).part("SIMC", 1, 1, simc()).part("LOGI", 2, 1, logi()).part("FLET", 4, 1, flet()),
         ErrorKind::damaged, "SIMU: a part is missing"},
        {"no parts", Out{}.u16(7), ErrorKind::damaged, "SIMU: a part is missing"},
        {"SIMC one byte too many", state({}, too_much), ErrorKind::damaged, "SIMU: SIMC cut off or out of range"},
        {"SIMC one byte short", state({}, too_little), ErrorKind::damaged, "SIMU: SIMC cut off or out of range"},
        {"paused 2", state({}, paused.bytes()), ErrorKind::damaged, "SIMU: SIMC cut off or out of range"},
        {"4097 names", state({}, many_names), ErrorKind::damaged, "SIMU: SIMC cut off or out of range"},
        {"a 256-byte name", state({}, long_name.bytes()), ErrorKind::damaged, "SIMU: SIMC cut off or out of range"},
        {"islands clock 30000", state({}, island_clock.bytes()), ErrorKind::damaged, "SIMU: SIMC: a clock past its period"},
        {"production clock 1000", state({}, production_clock.bytes()), ErrorKind::damaged, "SIMU: SIMC: a clock past its period"},
        {"LOGI left 7 bytes", state({}, simc(), logi(7)), ErrorKind::damaged, "SIMU: LOGI: 7 bytes not read"},
        {"MILI left 4 bytes", Out{}.u16(7).part("SIMC", 1, 1, simc()).part("LOGI", 2, 1, logi())
                                  .part("FLET", 4, 1, flet()).part("MILI", 1, 1, mili()),
         ErrorKind::damaged, "SIMU: MILI: 12 bytes not read"},
        {"MILI cut off", Out{}.u16(7).part("SIMC", 1, 1, simc()).part("LOGI", 2, 1, logi())
                             .part("FLET", 4, 1, flet()).part("MILI", 4, 1, Bytes(12, 0)),
         ErrorKind::damaged, "SIMU: MILI: cut off"},
        {"legacy 3, nothing left for the military", legacy(3).clocks().bytes(logi()).u16(5).bytes(flet(5)), ErrorKind::damaged,
         "SIMU: MILI: cut off"},
        {"AIST left 3 bytes", state(Out{}.part("AIST", 5, 0, aist(3))), ErrorKind::damaged, "SIMU: AIST: 3 bytes not read"},
        {"AIST 1 without a payload", state(Out{}.part("AIST", 1, 0, {})), ErrorKind::damaged, "SIMU: AIST: cut off"},
        {"AIST 5 cut off", state(Out{}.part("AIST", 5, 0, {1, 2, 3})), ErrorKind::damaged, "SIMU: AIST: cut off"},

        {"legacy 1 clocks cut off", Bytes(Out{}.u16(1).u32(0).u32(0).u32(0).u32(0).u16(0)), ErrorKind::damaged, "SIMU: cut off"},
        {"legacy 2 clock past its period", legacy(2).clocks(0, 0, 0, 5000).u16(4), ErrorKind::damaged, "SIMU: a clock past its period"},
        {"legacy 2 without fleet version", legacy(2).clocks().bytes(logi()).u8(4), ErrorKind::damaged, "SIMU: FLET cut off"},
        {"legacy 2 fleet version 6", legacy(2).clocks().bytes(logi()).u16(6), ErrorKind::unsupported, "SIMU: FLET: version 6"},
        {"legacy 3 fleet version 0", legacy(3).clocks().bytes(logi()).u16(0), ErrorKind::unsupported, "SIMU: FLET: version 0"},
        {"legacy 4 without computers", legacy(4).clocks().bytes(logi()).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u16(0), ErrorKind::damaged, "SIMU: AIST cut off"},
        {"legacy 4 computers 65536", legacy(4).clocks().bytes(logi()).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(65536), ErrorKind::damaged, "SIMU: AIST cut off"},
        {"legacy 4 computers 2 cut off", legacy(4).clocks().bytes(logi()).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(2), ErrorKind::damaged, "SIMU: AIST: cut off"},
        {"legacy 4 computers 15", legacy(4).clocks().bytes(logi()).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(15).bytes(aist()), ErrorKind::unsupported, "SIMU: AIST: version 15"},
        {"legacy 5 names cut off", legacy(5).clocks().bytes(logi()).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(1).bytes(aist()).names({"A"}).u32(1).u32(5).u8('B'),
         ErrorKind::damaged, "SIMU: names cut off"},
        {"legacy 5 a name too long", legacy(5).clocks().bytes(logi()).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(1).bytes(aist()).names({std::string(256, 'n')}).names({}),
         ErrorKind::damaged, "SIMU: names cut off"},
        {"legacy 6 speed cut off", legacy(6).clocks().bytes(logi()).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(1).bytes(aist()).names({}).names({}).u32(1),
         ErrorKind::damaged, "SIMU: speed cut off or out of range"},
        {"legacy 6 paused 2", legacy(6).clocks().bytes(logi()).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(1).bytes(aist()).names({}).names({}).u32(1).u8(2),
         ErrorKind::damaged, "SIMU: speed cut off or out of range"},
    };
    // clang-format on
    for (const Failure& c : cases) {
        // Names the case in a failure's output, since the assertions are shared by the whole
        // table.
        SCOPED_TRACE(c.name);
        Game game;
        // A new game for each input keeps anything a failed restore has already set from reaching
        // the next case.
        Simulation sim(game.world, game.buildings, game.figures, Rules{}, Simulation::Parts{});
        const auto restored = sim.restore_state(c.bytes);
        // Asserted and not just expected, because error() is read right below.
        ASSERT_FALSE(restored.ok());
        EXPECT_EQ(restored.error().kind, c.kind);
        EXPECT_EQ(restored.error().message, c.message);
    }
}

// An input that has to be read, the speed limit of the rules it is read under, and the values the
// simulation must hold afterwards.
struct Accepted {
    const char* name;
    Bytes bytes;
    std::int32_t game_speed;
    std::uint32_t speed;
    std::uint8_t paused;
    std::vector<std::string> cities;
    std::vector<std::string> ships;
    std::uint32_t islands_clock;
};

// Covers the tagged version and the six untagged ones. Parts may come in any order, as the FLET 5
// case begins with MILI and ends with SIMC, and a skipped LOGI 3 in front does not make the real
// LOGI a duplicate.
TEST(SimulationState, RestoresEveryVersion) {
    // Values unlike the defaults, so a field that is not restored shows. The empty name and the
    // non-ASCII one have to come back unchanged.
    Simc saved;
    saved.clocks[0] = 950;
    saved.clocks[4] = 29950;
    saved.cities = {"Nordhafen", ""};
    saved.ships = {"Möwe"};
    saved.speed = 12;
    saved.paused = 1;
    Simc stopped;
    stopped.speed = 0;
    // The islands clock is 100 and not 0, which tells a clock read from the bytes from one merely
    // left at its start.
    const auto legacy = [](std::uint16_t version) {
        return Out{}.u16(version).clocks(0, 0, 0, 0, 100).bytes(logi());
    };
    // clang-format off
    const Accepted cases[] = {
        {"current", state({}, saved.bytes()), 8, 8, 1, saved.cities, saved.ships, 29950},
        {"current under a higher speed", state({}, saved.bytes()), 64, 12, 1, saved.cities, saved.ships, 29950},
        {"stopped", state({}, stopped.bytes()), 8, 0, 0, {}, {}, 0},
        {"unknown optional parts are skipped",
         state(Out{}.part("ABCD", 1, 0, {1, 2}).part("LOGI", 3, 0, {}).part("AIST", 15, 0, {9})), 8, 1, 0, {}, {}, 0},
        {"with computers", state(Out{}.part("AIST", 5, 0, aist())), 8, 1, 0, {}, {}, 0},
        {"FLET 5", Out{}.u16(7).part("MILI", 1, 1, Bytes(4, 0)).part("FLET", 5, 1, flet(5)).part("LOGI", 1, 1, logi())
                       .part("SIMC", 1, 1, simc()), 8, 1, 0, {}, {}, 0},
        {"legacy 1", legacy(1), 8, 1, 0, {}, {}, 100},
        {"legacy 2", legacy(2).u16(1).bytes(flet(1)), 8, 1, 0, {}, {}, 100},
        {"legacy 3, 7 bytes left", legacy(3).u16(5).bytes(flet(5)).bytes(Bytes(7, 0)), 8, 1, 0, {}, {}, 100},
        {"legacy 3, 12 bytes left", legacy(3).u16(5).bytes(flet(5)).bytes(Bytes(12, 0)), 8, 1, 0, {}, {}, 100},
        {"legacy 4", legacy(4).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(1).bytes(aist()), 8, 1, 0, {}, {}, 100},
        {"legacy 5", legacy(5).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(1).bytes(aist()).names({"A", "B"}).names({"S"}), 8, 1, 0, {"A", "B"}, {"S"}, 100},
        {"legacy 5 without speed", legacy(5).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(1).bytes(aist()).names({}).names({}), 0, 0, 0, {}, {}, 100},
        {"legacy 6", legacy(6).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(1).bytes(aist()).names({"A"}).names({}).u32(3).u8(1), 8, 3, 1, {"A"}, {}, 100},
        {"legacy 6 stopped", legacy(6).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(1).bytes(aist()).names({}).names({}).u32(0).u8(0), 8, 0, 0, {}, {}, 100},
        {"legacy 6 under a lower speed", legacy(6).u16(4).bytes(flet(4)).bytes(Bytes(12, 0)).u32(1).bytes(aist()).names({}).names({}).u32(30).u8(0), 4, 4, 0, {}, {}, 100},
    };
    // clang-format on
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        Rules rules;
        // The restored speed is the smaller of the saved one and this limit: 12 under 8 gives 8,
        // 12 under 64 stays 12, 30 under 4 gives 4. A state that holds no speed counts as 1, so a
        // limit of 0 stops it.
        rules.game_speed = c.game_speed;
        Simulation sim(game.world, game.buildings, game.figures, rules, Simulation::Parts{});
        const auto restored = sim.restore_state(c.bytes);
        ASSERT_TRUE(restored.ok()) << restored.error().message;
        EXPECT_EQ(sim.speed, c.speed);
        EXPECT_EQ(sim.paused, c.paused);
        EXPECT_EQ(sim.city_names, c.cities);
        EXPECT_EQ(sim.fleet.ship_names, c.ships);
        EXPECT_EQ(sim.islands_clock, c.islands_clock);
    }
}

// Pins the exact bytes of a save, which a round trip alone would not do: if writer and reader
// changed together, older saves would break without any other sign.
TEST(SimulationState, TheSavedLayout) {
    Game game;
    // A start time other than 0 shows where the clocks begin: they are the time modulo their
    // period, so the islands clock starts at 20000 while the cities clock starts at 0.
    game.world.time_ms = 20000;
    // Looked at before the simulation exists, because the fleet takes its name cursor from this
    // stream; peek() leaves the stream where it is.
    const std::uint32_t cursor = game.world.random[6].peek();
    // No computer player: the computers only watch the three islands, each
    // from a time of its own draw.
    halvkit::core::Random computers = game.world.random[8];
    std::vector<std::uint64_t> watch;
    // Works on a copy of the stream, so the simulation later draws the same numbers itself.
    // Keeping the low four bits gives 20000 to 35000 in whole seconds; a draw of 5 gives 25000.
    for (int island = 0; island < 3; ++island) watch.push_back(20000 + (computers.next() & 15) * 1000);
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    // 30 ticks of 50 ms are 1500 ms. A clock with a period of 1000 wraps once and ends at 500.
    for (int k = 0; k < 30; ++k) sim.tick();
    sim.city_names = {"Nordhafen"};
    sim.fleet.ship_names = {"Möwe", "Hai"};
    sim.set_speed(6);
    sim.paused = 1;

    halvkit::core::ByteWriter out;
    out.u8(0xEE);  // whatever the stream held before
    // Saving has to append: the 0xEE stays in front, and the expected bytes below start with it.
    sim.save_state(out);
    Simc expected;
    expected.clocks[0] = 500;           // production: 30 ticks from 0
    expected.clocks[1] = 1500;          // cities: from 20000 mod 10000
    expected.clocks[2] = 1500;          // disasters
    expected.clocks[3] = 1500;          // upkeep
    expected.clocks[4] = 20000 + 1500;  // islands: from 20000 mod 30000
    expected.cities = sim.city_names;
    expected.ships = sim.fleet.ship_names;
    expected.speed = 6;
    expected.paused = 1;
    // Saving writes the versions named here, although restoring also takes FLET 5. AIST alone has
    // flag 0, so a reader that does not know it may skip it.
    const Bytes bytes =
        Out{}
            .u8(0xEE)
            .u16(7)
            .part("SIMC", 1, 1, expected.bytes())
            .part("LOGI", 2, 1, logi())
            .part("FLET", 4, 1, flet(4, cursor, 0, 500, 1500, 1500))  // yards, pirates, traders: 30 ticks
            .part("MILI", 4, 1, mili(1500, 500))
            .part("AIST", 5, 0, aist(0, watch));
    EXPECT_EQ(out.bytes, bytes);
}

// The reader refuses a list of 4097 names or a name of 256 bytes, so the writer has to cut both.
// Otherwise a game with too many names would produce a save that it cannot load.
TEST(SimulationState, LongNameListsAreCutWhenSaved) {
    Game game;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    for (int i = 0; i < 5000; ++i) sim.city_names.push_back("City " + std::to_string(i));
    sim.fleet.ship_names = {std::string(300, 's')};
    halvkit::core::ByteWriter out;
    sim.save_state(out);

    Game other;
    Simulation back(other.world, other.buildings, other.figures, Rules{}, Simulation::Parts{});
    ASSERT_TRUE(back.restore_state(out.bytes).ok());
    // The first names are kept and the surplus is dropped from the end. The 300-byte ship name
    // keeps its first 255 bytes.
    EXPECT_EQ(back.city_names, std::vector<std::string>(sim.city_names.begin(),
                                                        sim.city_names.begin() + Simulation::kMaxNames));
    EXPECT_EQ(back.fleet.ship_names, std::vector<std::string>{std::string(255, 's')});
}

// Saves into an empty writer, so two results can be compared byte by byte.
Bytes saved(const Simulation& sim) {
    halvkit::core::ByteWriter out;
    sim.save_state(out);
    return out.bytes;
}

TEST(SimulationState, SavingWhatWasRestoredGivesTheSameBytes) {
    struct Case {
        const char* name;
        std::uint32_t speed;
        std::uint8_t paused;
        int ticks;
    };
    // The tick counts leave the clocks at different points: 77 ticks are 3850 ms, 600 ticks are
    // 30000 ms and so one whole islands period, and 0 ticks leave the start values.
    for (const Case c : {Case{"running", 8, 0, 1234}, Case{"stopped", 0, 0, 77}, Case{"paused", 3, 1, 600},
                         Case{"fresh", 1, 0, 0}}) {
        SCOPED_TRACE(c.name);
        Game game;
        Simulation sim(game.world, game.buildings, game.figures, Rules{});
        for (int k = 0; k < c.ticks; ++k) sim.tick();
        sim.offer_names({"Nordhafen", "Südhafen"}, {"Möwe"});
        sim.set_speed(c.speed);
        sim.paused = c.paused;
        const Bytes first = saved(sim);

        Game copy;
        // The state holds clocks, names and lists but not islands or players, so the copy needs
        // the same world as well. It is copied after the ticks, to match the moment of the save.
        copy.world = game.world;
        copy.world.simulation_state = first;
        Simulation back(copy.world, copy.buildings, copy.figures, Rules{});
        // Checked first, because a failed restore would also give a working simulation, just a
        // fresh one.
        EXPECT_EQ(back.state_damaged, 0);
        EXPECT_EQ(saved(back), first);
        EXPECT_EQ(back.state_hash(), sim.state_hash());
        // The constructor uses the bytes up, so an old state does not stay behind in the world.
        EXPECT_TRUE(copy.world.simulation_state.empty());
    }
}

TEST(SimulationState, ADamagedStateLeavesAFreshGame) {
    // 40000 is beyond the islands period of 30000.
    Simc past;
    past.clocks[4] = 40000;
    // In the third state SIMC is good and the fault comes only with LOGI. Whatever was read up to
    // there must not remain in the fresh game.
    const Bytes damaged[] = {
        {7},
        state({}, past.bytes()),
        state({}, simc(), logi(3)),
        Out{}.u16(9),
    };
    for (const Bytes& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        Game game;
        game.world.time_ms = 45000;
        Game fresh_game;
        // Copied before the damaged bytes are put in, so the two worlds differ in nothing but
        // those bytes.
        fresh_game.world = game.world;
        game.world.simulation_state = bytes;

        Simulation sim(game.world, game.buildings, game.figures, Rules{});
        Simulation fresh(fresh_game.world, fresh_game.buildings, fresh_game.figures, Rules{});
        EXPECT_EQ(sim.state_damaged, 1);
        EXPECT_EQ(fresh.state_damaged, 0);
        EXPECT_TRUE(game.world.simulation_state.empty());
        // Equal hashes and equal saves together show that the failed attempt left no trace,
        // neither in the clocks nor in the random streams that feed the save.
        EXPECT_EQ(sim.state_hash(), fresh.state_hash());
        EXPECT_EQ(saved(sim), saved(fresh));
        // 45000 mod 30000: the fresh start value, and not one from the damaged bytes.
        EXPECT_EQ(sim.islands_clock, 15000u);
    }
}

TEST(SimulationState, ARestoredStateReplacesTheFreshOne) {
    Simc s;
    // One tick short of the cities' period of 10000. A fresh game at 45000 would start this clock
    // at 5000.
    s.clocks[1] = 9950;
    s.speed = 2;
    Game game;
    game.world.time_ms = 45000;
    game.world.simulation_state = state({}, s.bytes());
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    EXPECT_EQ(sim.state_damaged, 0);
    EXPECT_EQ(sim.cities_clock, 9950u);
    // A fresh game would have 15000 here, so the 0 has to come from the state.
    EXPECT_EQ(sim.islands_clock, 0u);
    EXPECT_EQ(sim.speed, 2u);
    // 9950 + 50 reaches 10000, so the very first tick has to run the cities step.
    sim.tick();
    EXPECT_NE(sim.worked_steps & (1u << 3), 0u);  // the cities step's turn came at once
}

// Asking whether a state can be read must not change the world, whether the answer is yes or no.
// The world is filled with things that starting a simulation could touch, so a change to one of
// them would show.
TEST(SimulationState, CheckingAStateLeavesTheWorldAsItWas) {
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable);
        Game game;
        game.world.players.push_back(fixture::make_player(PlayerKind::nobody, 3));  // the natives
        City village = fixture::make_city(0, 1, 2);
        village.goodwill = {5};
        village.capacity = 7;
        game.world.set_cities({village});
        game.world.rule_copy.bugs.goldsheep = true;
        // Differs from the scenario's limit of 3 below, so copying one over the other would be
        // noticed.
        game.world.max_cities_per_island = 40;
        Rules scenario;
        scenario.cities_per_island = 3;
        game.world.scenario_rules = scenario;
        // A ship the fleet would fit out and the saved part would mark exploring.
        Ship ship;
        ship.owner = 0;
        ship.steps.assign(300, 0x21);
        game.world.add_ship(ship);
        // Taken from the world after adding, since the exploring entry has to name a ship that
        // exists.
        const std::uint32_t id = game.world.ships.back().id;
        // The unreadable state has 3 bytes too many in LOGI, so its SIMC part is read without
        // error before the fault is found.
        game.world.simulation_state =
            readable ? state({}, simc(), logi(), flet(4, 0, id)) : state({}, simc(), logi(3), flet(4, 0, id));
        const World before = game.world;

        const auto result = Simulation::state_readable(game.world, game.buildings, game.figures);
        EXPECT_EQ(result.ok(), readable);
        if (!readable) {
            EXPECT_EQ(result.error().message, "SIMU: LOGI: 3 bytes not read");
        }
        EXPECT_EQ(fixture::world_differences(game.world, before), std::vector<std::string>{});
    }
    // A world without a saved state counts as readable, although restore_state() refuses empty
    // bytes as damaged.
    Game none;
    EXPECT_TRUE(Simulation::state_readable(none.world, none.buildings, none.figures).ok());
}

// Two games that run alike must hash alike, and a difference in speed, names, rules or time must
// show in the hash.
TEST(SimulationState, EqualGamesHashEqually) {
    Game a;
    Game b;
    Simulation first(a.world, a.buildings, a.figures, Rules{});
    Simulation second(b.world, b.buildings, b.figures, Rules{});
    for (int k = 0; k < 100; ++k) {
        first.tick();
        second.tick();
    }
    EXPECT_EQ(first.state_hash(), second.state_hash());
    // The hash has to agree with the one state_hash_anew() gives after 100 ticks of changes.
    EXPECT_EQ(first.state_hash(), first.state_hash_anew());
    second.set_speed(2);
    EXPECT_NE(first.state_hash(), second.state_hash());
    // Back to the starting speed, as the names and the rule are put back further down. Otherwise
    // an earlier difference would hide a later one that the hash misses.
    second.set_speed(1);
    second.city_names = {"x"};
    EXPECT_NE(first.state_hash(), second.state_hash());
    second.city_names.clear();
    second.rules.ships = 7;
    EXPECT_NE(first.state_hash(), second.state_hash());
    second.rules.ships = first.rules.ships;
    // With the other changes undone, one extra tick is the only difference left.
    second.tick();
    EXPECT_NE(first.state_hash(), second.state_hash());
}

}  // namespace
}  // namespace tavro::sim
