#pragma once

// Worlds that carry everything the own savegame's sections so far hold, and a
// builder of section streams from hand-made payloads for the readers' error
// cases. Compiled once into the simulation's fixtures.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/byte_io.h"
#include "sim/save/decoded.h"
#include "sim/save/payload.h"
#include "sim/save/section_stream.h"
#include "sim/world/world.h"

namespace tavro::sim::fixture {

// The standard table and a World of 64 x 48 tiles on it: two islands (numbers
// 1 and 2) with buildings of every rotation, cells of every byte 3, deer
// spots, a crater and deposits found by players 0, 9 and 40; two players and
// two cities, a shipyard and a castle; a scenario description in two
// languages with briefings and rules, markers, editor notes, a scenario name
// and the edited flag.
struct SavedWorld {
    assets::BuildingTable table;
    World world;

    SavedWorld();
};

// A World of islands and players, and nothing a section still to come
// carries, so that it comes back whole from a savegame: eight islands
// (numbers 1 to 6, 255 and 256) at epochs 0 to 7; seven players of every
// kind code (a person with cheats, gate mode, a player id and a character, a
// computer, a free trader, a pirate party of a package faction, natives, the
// neutral player, a computer of a scripted package faction); the factions
// with the two package ones; rules; the clock, the city name cursor, the
// level and its flags, the drought timing, nine generators advanced by
// different counts, house and growth cycles, the next disaster's number and
// the pirates' period.
struct PlayersWorld {
    assets::BuildingTable table;
    World world;
    Rules rules;

    PlayersWorld();
};

// PlayersWorld with towns in every value the town sections carry: the
// person's town on the first island (every ware a stock, reserves and goods
// coming in, a Kontor, four classes of residents with their supplies and
// upgrade slots, the material lock set, a negative event time, growth and
// trade sums, a give-up count of 1, a goods ledger of wares 3 and 7 whose
// ware 7 held output back, and a history with negative figures), the
// computer's town on the second island and the natives' village on the
// third; a house of each of the 16 variants, one with services above
// 0x10000; productions with two free slots; growing fields; a yard and a
// castle; two missions, the first with opponents, both island lists and all
// six city goals, the game accomplished; a sea-battle counter above 65535.
struct TownsWorld : PlayersWorld {
    TownsWorld();
};

// A section stream put together frame by frame.
struct StreamBuilder {
    halvkit::core::ByteWriter out;

    StreamBuilder& section(std::string_view tag, std::uint16_t version, std::uint16_t flags,
                           std::span<const std::uint8_t> payload);
    // Bytes that are no frame.
    StreamBuilder& raw(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return out.bytes; }
};

// What a section reader gave for a payload, and whether it read the payload
// whole: its reader kept well and used every byte.
template <typename T>
struct ReadBack {
    T value;
    bool whole = false;
};

template <typename Read>
auto read_payload(std::span<const std::uint8_t> payload, const Read& read) {
    halvkit::core::ByteReader bytes(payload);
    StateIn state(bytes);
    save::Reader in{state};
    auto value = read(in);
    const bool whole = in.ok() && bytes.remaining() == 0;
    return ReadBack<decltype(value)>{std::move(value), whole};
}

// The stream with the sections of those tags left out, the others as they were.
std::vector<std::uint8_t> without_sections(std::span<const std::uint8_t> stream,
                                           std::initializer_list<std::string_view> tags);

// A payload as its bytes.
template <typename Write>
std::vector<std::uint8_t> payload_of(const Write& write) {
    halvkit::core::ByteWriter bytes;
    save::Writer writer{bytes};
    write(writer);
    return bytes.bytes;
}

}  // namespace tavro::sim::fixture

namespace tavro::sim::fixture {

// PlayersWorld with everything packages and rule switches give a game: the
// general numbers changed up to the last version's, building values of every
// type at the lowest and the highest value, figure values likewise for
// figures 0 and 1023; three package climates (one with trees, one with kinds
// of ground, one with shares) on islands 0 and 2; two package goods, numbers
// 70 and 60 in that order, the first with a picture; six classes with needs,
// the first five with lists of public buildings (one empty, one with an
// element above 65535); levels with and without messages (one empty); the
// person at levels 33 and 255; two package buildings and figures; two
// content packages.
struct PackagesWorld : PlayersWorld {
    PackagesWorld();
};

// TownsWorld with everything that moves or fights and the nature around it,
// in every value their sections carry: a route ship under way between the
// two towns with eight stops of eight settings, a hold of land units of a
// figure of their own and targets with Halvoria references, a white-flag
// ship plundered, a free trader with its goods, a ship in repair at the yard
// that builds a ship of an ordered figure; the cities' trade lists, goodwill
// and a booked trader, a cursed village; land units walking, patrolling and
// queued, one aboard; towers, damaged buildings and shots in flight; a castle
// training two units; an alliance with events and a last attacker; animals,
// a fire and a plague, and a volcano mid-eruption with lava in flight whose
// last crater is passed over once.
struct ForcesWorld : TownsWorld {
    ForcesWorld();
};

// ForcesWorld with everything a player and a scenario add to a game: two
// package script states (the second with campaign bytes, its increment
// stored even), a scenario script, a campaign part with carried bytes, the
// tutorial flag; a plan of 50 placeholders with a random table; a source
// file of the chunks SZENE, INSELHAUS, INSEL5 and INSELHAUS; two islands
// still to roll their fertility; claim grids on two islands; three players'
// unit groups (one member a ship, one a land unit); blueprints and
// automatic cities.
struct NotesWorld : ForcesWorld {
    NotesWorld();
};

// The payload of the first section of that tag in the stream, if any.
std::optional<std::vector<std::uint8_t>> section_payload(std::span<const std::uint8_t> stream,
                                                         std::string_view tag);
// The same in the stream written for the World without a Simulation, with
// an empty building table.
std::optional<std::vector<std::uint8_t>> written_section(const World& world, std::string_view tag,
                                                         save::TileMode tiles = save::TileMode::FullMap,
                                                         save::Origin origin = save::Origin::Savegame);
// The payload through the reading driver's switch into `decoded`: whether it
// read whole.
bool decode_payload(save::Decoded& decoded, std::string_view tag, std::span<const std::uint8_t> payload,
                    std::uint16_t version = 1);
// A u32 count followed by that many zero bytes.
std::vector<std::uint8_t> counted_zeros(std::uint32_t count, std::size_t bytes);

}  // namespace tavro::sim::fixture
