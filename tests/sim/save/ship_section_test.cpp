/*
 * Checks the SHIP section, a short form of the ships that keeps only part of each one. The first
 * tests write a world's ships with write_ships, read the bytes back with read_ships and look at
 * what survives and at how damaged counts and cut bytes fail. The last test goes through a whole
 * exported game: Exported takes its extension apart into frames, puts it together again with other
 * ships and applies it. There the section counts only when the FLEE section is absent.
 */
#include "sim/save/ship_section.h"

#include <gtest/gtest.h>

#include "sim/save/frame.h"
#include "sim/save/savegame.h"
#include "sim/world/extension.h"
#include "sim/world/world.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim::save::ship_section {
namespace {

namespace hc = halvkit::core;
using Bytes = std::vector<std::uint8_t>;

Bytes written(const World& world) {
    hc::ByteWriter out;
    Writer w{out};
    write_ships(w, world);
    // The move matters: bytes is a member of a local object, and returning it plainly would copy
    // it.
    return std::move(out.bytes);
}

struct Read {
    std::vector<Ship> ships;
    bool ok = false;
    std::uint64_t left = 0;
};

// Keeps the ships even when the reader fails, so that a test can check that no half-read ship is
// handed out. ok and the bytes left are taken after the read, as they describe its end.
Read read(const Bytes& bytes) {
    hc::ByteReader in(bytes);
    StateIn state(in);
    Reader reader{state};
    Read out;
    out.ships = read_ships(reader);
    out.ok = reader.ok();
    out.left = in.remaining();
    return out;
}

Ship ship_at(std::uint16_t x, std::uint16_t y) {
    Ship ship;
    ship.name = "Vela";
    ship.x = x;
    ship.y = y;
    ship.figure = 21;
    ship.owner = 2;
    ship.direction = 5;
    // Four empty holds, so that the tests can fill one by its index. The id stays unset, and
    // callers give one before adding the ship to a world.
    ship.cargo.assign(4, CargoSlot{});
    return ship;
}

TEST(ShipSection, ShipsGoOutWithTheirLoadedHoldsAndComeBackAtTheirTilesCentre) {
    World world(20, 20);
    EXPECT_EQ(written(world), (Bytes{0, 0, 0, 0}));

    Ship empty = ship_at(0, 1);
    empty.id = 1;
    world.add_ship(empty);
    Ship loaded = ship_at(7, 3);
    loaded.id = 2;
    // Only the first two values of a hold are carried; the 9 and the 1 come back as 0 below.
    loaded.cargo[1] = CargoSlot{14, 3200, 9, 1};
    loaded.cargo[3] = CargoSlot{22, 64, 0, 0};
    loaded.hit_points = 500;  // not carried
    world.add_ship(loaded);
    const Bytes bytes = written(world);
    // Count, then name, tile, figure, owner, heading and holds.
    EXPECT_EQ(bytes.size(), 4u + (4 + 4 + 2 + 2 + 2 + 1 + 1 + 4) * 2 + 2 * 5);
    const Read back = read(bytes);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.left, 0u);
    ASSERT_EQ(back.ships.size(), 2u);
    const Ship& a = back.ships[0];
    // The ids 1 and 2 are not carried; a ship read back has none until it is added to a world.
    EXPECT_EQ(a.id, 0u);
    EXPECT_EQ(a.name, "Vela");
    // A tile is 4096 fine units wide and its centre lies at 2048, so x 0 gives 2048 and y 1 gives
    // 4096 + 2048 = 6144.
    EXPECT_EQ(a.fine_x, 2048);
    EXPECT_EQ(a.fine_y, 6144);
    EXPECT_EQ(a.figure, 21);
    EXPECT_EQ(a.owner, 2);
    EXPECT_EQ(a.direction, 5);
    EXPECT_TRUE(a.cargo.empty());
    EXPECT_EQ(a.sale_factor, 128);
    const Ship& b = back.ships[1];
    // Holds 1 and 3 close up to 0 and 1: the contents survive, their places do not.
    ASSERT_EQ(b.cargo.size(), 2u);
    EXPECT_EQ(b.cargo[0], (CargoSlot{14, 3200, 0, 0}));
    EXPECT_EQ(b.cargo[1], (CargoSlot{22, 64, 0, 0}));
    EXPECT_EQ(b.hit_points, 0u);
}

TEST(ShipSection, CountsTheBytesCannotHoldFailAtOnce) {
    World world(20, 20);
    Ship ship = ship_at(1, 1);
    ship.id = 1;
    ship.cargo[0] = CargoSlot{14, 1, 0, 0};
    world.add_ship(ship);
    const Bytes good = written(world);

    Bytes three = {3, 0, 0, 0};
    three.resize(4 + 30, 0);  // 30 / 14 = 2 ships at most
    const Read cut = read(three);
    EXPECT_FALSE(cut.ok);
    EXPECT_TRUE(cut.ships.empty());

    const Read none = read(Bytes{1, 0});
    EXPECT_FALSE(none.ok);

    // A hold count beyond the bytes, then each shorter cut.
    Bytes holds = good;
    // The last hold takes 5 bytes and the hold count before it 4, so the ninth byte from the end
    // is the count's low byte. Nine holds would need 45 bytes where 5 are left.
    holds[holds.size() - 9] = 9;
    EXPECT_FALSE(read(holds).ok);
    // Starts at 4 so that the count of one ship is always whole and the cut falls inside the ship.
    // However much of it was read, the list must stay empty.
    for (std::size_t n = 4; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        const Read shorter = read(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_FALSE(shorter.ok);
        EXPECT_TRUE(shorter.ships.empty());
    }
}

// The stream of an exported game with its SHIP section replaced (and its
// FLEE section left out when asked), applied to the game read from
// Halvoria's chunks alone.
struct Exported {
    // Only a placeholder size; the constructor replaces it with the game read without its
    // extension.
    World plain{1, 1};
    Bytes original;
    // The extension's first 20 bytes, which come before its frames and are put back unchanged by
    // applied.
    Bytes head;
    std::vector<Frame> frames;
    // First holds the whole written game and then, from the constructor's end on, the extension
    // that frames was read from.
    Bytes payload;

    Exported() {
        auto loaded = sample::load(sample::file_of(halvwrite::sample_savegame()));
        // EXPECT and not ASSERT, because ASSERT returns from the function on failure and
        // googletest does not allow that in a constructor.
        EXPECT_TRUE(loaded.ok());
        const World& world = loaded.value();
        auto bytes = write_savegame(world, sample::Installation::get().buildings, nullptr);
        EXPECT_TRUE(bytes.ok());
        payload = bytes.value();
        const auto file = sample::file_of(payload);
        const assets::Chunk* tavro = file.find("TAVRO");
        // Keeps what precedes the extension's chunk, ending 20 bytes before the chunk's offset.
        // This must happen before payload is reused below.
        original.assign(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(tavro->offset - 20));
        auto read = sample::load(sample::file_of(original));
        EXPECT_TRUE(read.ok());
        plain = read.value();
        const auto extension = file.payload(*tavro);
        head.assign(extension.begin(), extension.begin() + 20);
        payload.assign(extension.begin(), extension.end());
        hc::ByteReader in(std::span<const std::uint8_t>(payload).subspan(20));
        while (const auto frame = read_frame(in)) frames.push_back(*frame);
    }

    // Writes the stream anew frame by frame, with the SHIP payload made from the ships of the
    // given world. write_frame works out the length again, so the new payload may be longer or
    // shorter.
    hc::Result<World> applied(const World& ships, bool with_fleet, std::vector<std::string>* warnings) const {
        hc::ByteWriter out;
        out.append(head);
        for (const Frame& f : frames) {
            if (f.tag == tag_code("FLEE") && !with_fleet) continue;
            const bool ship = f.tag == tag_code("SHIP");
            write_frame(out, f.tag, f.version, f.flags, [&] {
                if (ship) {
                    out.append(written(ships));
                } else {
                    out.append(f.payload);
                }
            });
        }
        // Applied to a copy, so that one Exported can serve several runs that all start from the
        // same game.
        World world = plain;
        HALVKIT_TRY(std::ignore, apply_extension(world, sample::Installation::get().buildings, out.bytes,
                                                 original, warnings));
        return world;
    }
};

TEST(ShipSection, OnlyAStreamWithoutTheFleetRebuildsTheShipsFromIt) {
    const Exported game;
    // If the export had no SHIP frame, nothing would be replaced and the comparisons below would
    // prove nothing.
    ASSERT_TRUE(std::any_of(game.frames.begin(), game.frames.end(),
                            [](const Frame& f) { return f.tag == tag_code("SHIP"); }));
    World other(500, 350);
    Ship stray = ship_at(3, 4);
    stray.id = 9;
    other.add_ship(stray);
    const auto whole = game.applied(game.plain, true, nullptr);
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    // The same stream with a different ship in its SHIP section. Equal ships in both results show
    // that the section is passed over while FLEE is there.
    const auto kept = game.applied(other, true, nullptr);
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    EXPECT_EQ(kept.value().ships, whole.value().ships);

    std::vector<std::string> warnings;
    const auto rebuilt = game.applied(other, false, &warnings);
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().message;
    ASSERT_EQ(rebuilt.value().ships.size(), 1u);
    EXPECT_EQ(rebuilt.value().ships[0].x, 3);
    EXPECT_EQ(rebuilt.value().ships[0].fine_y, 4 * 4096 + 2048);
    // The section carries no id, so this one was given while the stream was applied.
    EXPECT_NE(rebuilt.value().ships[0].id, 0u);
    EXPECT_TRUE(warnings.empty());

    // A ship beyond the map is left out.
    other.ships[0].x = 600;
    // A ship inside the map beside the one beyond it. The result must still be ok, and as warnings
    // was empty before, the exact list shows that one ship was dropped.
    Ship second = ship_at(5, 5);
    second.id = 10;
    other.add_ship(second);
    const auto outside = game.applied(other, false, &warnings);
    ASSERT_TRUE(outside.ok()) << outside.error().message;
    EXPECT_EQ(warnings, std::vector<std::string>{"a ship outside the world was left out"});
}

}  // namespace
}  // namespace tavro::sim::save::ship_section
