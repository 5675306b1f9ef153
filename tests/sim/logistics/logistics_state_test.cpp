// The walkers' saved state: the layout, the round trip, and the refusal of
// payloads that are cut off, of an unknown version or not fitting the world.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "halvkit/core/byte_io.h"
#include "sim/logistics/logistics.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/logistics_fixture.h"

namespace tavro::sim {
namespace {

using fixture::ChainLogistics;
namespace f = fixture;
using Bytes = std::vector<std::uint8_t>;

// Written for each slot, in use or not; a removed walker's slot takes these bytes and nothing
// more.
constexpr std::size_t kSlotHeader = 5;
constexpr std::size_t kBareWalker = 91;  // no optional set, no path, version 2
// What follows the last walker when no tile is reserved: 4 + 4 + 112 = 120 bytes. The first 4 hold
// the number of job counts. The counts themselves, one byte each, are added separately where a
// size is expected.
constexpr std::size_t kTail = 4 + 4 + 14 * 8;

// Most tests compare these bytes instead of single fields, so two states count as equal when they
// save alike.
Bytes saved(const Logistics& logistics) {
    halvkit::core::ByteWriter out;
    logistics.save(out);
    return out.bytes;
}

// The version comes from the caller and not from the bytes, which lets a test read one payload as
// version 1 and again as version 2.
halvkit::core::Result<halvkit::core::Ok> load(Logistics& logistics, const Bytes& bytes,
                                              std::uint16_t version) {
    halvkit::core::ByteReader in{std::span<const std::uint8_t>(bytes)};
    return logistics.load(in, version);
}

// A chain with walkers of every sort out and about.
void send_everyone(ChainLogistics& chain) {
    // The goods are set out so that no send below fails for want of them: 64 at each producer for
    // the cart and the porter, and 300 leaf in the city's stock for the carriers.
    chain.production(chain.sites.workshop).output = 64;
    chain.production(chain.sites.plantation).output = 64;
    chain.type(f::kChainWorkshop).radius = 16;
    chain.city().stock[f::kLeafWare] = 300;
    (void)chain.place(f::kChainYard, 3, 8);
    // After the stocks, the radius and the yard are in place, and before the first walker is sent.
    chain.logistics.update_storage();
    chain.logistics.send_cart(chain.sites.kontor);
    chain.logistics.send_carrier(chain.sites.workshop, f::kLeafWare, f::kPorter);
    chain.logistics.send_worker(chain.sites.plantation, f::kCropWare, WalkerKind::farmer);
    chain.logistics.send_worker(chain.sites.pasture, f::kGrassWare, WalkerKind::grazer);
    chain.logistics.send_worker(chain.sites.fishery, f::kFishWare, WalkerKind::fisher);
    // A failed assertion leaves only this helper, which is also why it returns void; the calling
    // test goes on.
    ASSERT_TRUE(chain.logistics.send_yard_carrier(0, TilePos{3, 8}, f::kLeafWare, f::kCarrier));
    // The robber is put together by hand and launched directly. He brings a partner, a disaster
    // and a number of waits into the state, fields that a round trip could otherwise lose
    // unnoticed.
    Walker robber;
    robber.kind = WalkerKind::robber;
    robber.partner = Handle{1, 0};
    robber.disaster = TilePos{4, 4};
    robber.path = {TilePos{1, 1}};
    robber.waits = 2;
    (void)chain.logistics.launch(robber);
    // Cart, porter, farmer, grazer, fisher, yard carrier and robber. A send that was quietly
    // refused is caught here, before the round trip is tested with too few walkers.
    ASSERT_EQ(chain.live().size(), 7u);
}

TEST(WalkerState, ABareWalkerTakesItsBytes) {
    struct Case {
        const char* name;
        std::function<void(Walker&)> change;
        // The size of the walker's record alone. An optional tile costs 8 bytes only when it is
        // set, and each path tile 8 more, so three make 24. A source changes nothing, because its
        // place in the record is kept whether it is set or not.
        std::size_t bytes;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"bare",               [](Walker&) {},                                       kBareWalker},
        {"a work tile",        [](Walker& w) { w.work_tile = TilePos{1, 2}; },      kBareWalker + 8},
        {"a disaster",         [](Walker& w) { w.disaster = TilePos{1, 2}; },       kBareWalker + 8},
        {"a yard",             [](Walker& w) { w.yard = TilePos{1, 2}; },           kBareWalker + 8},
        {"a source",           [](Walker& w) { w.source = 0; },                     kBareWalker},
        {"three path tiles",   [](Walker& w) { w.path = {{1, 1}, {1, 2}, {1, 3}}; }, kBareWalker + 24},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        Walker w;
        w.wait_ms = 10;  // so that it is pooled without a path
        c.change(w);
        (void)chain.logistics.launch(w);
        (void)chain.logistics.launch(w);
        // Leaves one empty slot and one live walker, so the sum below covers both forms: two slot
        // headers but a single record. For the bare row that is 4 + 5 + 5 + 91, then the job
        // counts and the tail.
        chain.logistics.walkers.remove(Handle{0, 0});
        EXPECT_EQ(saved(chain.logistics).size(),
                  4 + kSlotHeader + kSlotHeader + c.bytes + chain.logistics.job_counts.size() + kTail);
    }
}

TEST(WalkerState, SavingWhatWasLoadedGivesTheSameBytes) {
    ChainLogistics chain;
    send_everyone(chain);
    // Saves after each tick and not just once, so the walkers are caught in many states along
    // their ways, in mid-step as well as waiting.
    for (int tick = 0; tick < 150; ++tick) {
        chain.logistics.tick();
        const Bytes bytes = saved(chain.logistics);
        ChainLogistics twin;
        // The world is copied first, because loading checks the islands and productions a walker
        // names against it.
        twin.world = chain.world;
        auto loaded = load(twin.logistics, bytes, Logistics::kStateVersion);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        ASSERT_EQ(saved(twin.logistics), bytes) << "tick " << tick;
        // Equal bytes would not reveal a field that the save leaves out, so the slots are compared
        // as well, and the free list too, since it decides which slot the next walker gets.
        ASSERT_EQ(twin.logistics.walkers.slots, chain.logistics.walkers.slots);
        ASSERT_EQ(twin.logistics.walkers.free, chain.logistics.walkers.free);
        f::expect_balanced_economy(twin.logistics, twin.world, "tick " + std::to_string(tick));
    }
}

// The counts grow only as productions send walkers, so a running game may
// hold fewer than the world has productions (or more, grown before a
// demolition); a reloaded game must still save and hash alike.
TEST(WalkerState, JobCountsAreSavedForExactlyTheWorldsProductions) {
    // None, too few and too many for the world. Missing counts have to be saved as 0 and surplus
    // ones left out, so that the payload depends on the world and not on how far the vector had
    // grown.
    for (const std::size_t held : {std::size_t{0}, std::size_t{1}, std::size_t{40}}) {
        SCOPED_TRACE(held);
        ChainLogistics chain;
        chain.logistics.job_counts.assign(held, 0);
        if (held > 0) {
            chain.logistics.job_counts[0] = 3;
        }
        const Bytes bytes = saved(chain.logistics);
        ChainLogistics twin;
        twin.world = chain.world;
        ASSERT_TRUE(load(twin.logistics, bytes, Logistics::kStateVersion).ok());
        EXPECT_EQ(twin.logistics.job_counts.size(), chain.world.productions.size());
        EXPECT_EQ(twin.logistics.job_counts[0], held > 0 ? 3 : 0);
        // The twin holds exactly one count per production, unlike the chain it came from, and
        // still has to give the same bytes.
        EXPECT_EQ(saved(twin.logistics), bytes);
    }
}

TEST(WalkerState, TilesAreSavedInOrderWhateverTheOrderTheyWereHeld) {
    ChainLogistics a;
    ChainLogistics b;
    // Tiles from two islands, neither sorted by island nor by tile.
    const std::vector<std::uint64_t> keys = {tile_key(0, {5, 1}), tile_key(2, {0, 0}), tile_key(0, {1, 9})};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        a.logistics.reserved_tiles.insert(keys[i]);
        // Inserted in reverse, so a save that simply walked the set could write the two in
        // different orders.
        b.logistics.reserved_tiles.insert(keys[keys.size() - 1 - i]);
    }
    EXPECT_EQ(saved(a.logistics), saved(b.logistics));
}

// Other parts of the state keep handles to walkers, as a robber does to his partner, so a handle
// must mean the same after loading. A removed walker's handle must stay dead even when its slot is
// used again.
TEST(WalkerState, HandlesOutliveTheRoundTrip) {
    ChainLogistics chain;
    Walker w;
    w.wait_ms = 100;
    const Handle first = chain.logistics.launch(w);
    const Handle second = chain.logistics.launch(w);
    const Handle third = chain.logistics.launch(w);
    chain.logistics.walkers.remove(first);
    chain.logistics.walkers.remove(third);
    ChainLogistics twin;
    ASSERT_TRUE(load(twin.logistics, saved(chain.logistics), 2).ok());
    EXPECT_NE(twin.logistics.walkers.find(second), nullptr);
    EXPECT_EQ(twin.logistics.walkers.find(first), nullptr);
    // Slot 0 is handed out before slot 2, both with their second number raised from 0 to 1. That
    // number is what keeps the old handles {0, 0} and {2, 0} from finding the new walkers.
    EXPECT_EQ(twin.logistics.launch(w), (Handle{0, 1}));
    EXPECT_EQ(twin.logistics.launch(w), (Handle{2, 1}));
}

TEST(WalkerState, AVersionOnePayloadHasNoYards) {
    ChainLogistics chain;
    Walker w;
    w.wait_ms = 100;
    w.ware = 9;
    (void)chain.logistics.launch(w);
    Bytes bytes = saved(chain.logistics);
    // The walker's last byte says whether it has a yard.
    const std::size_t yard_byte = 4 + kSlotHeader + kBareWalker - 1;
    ASSERT_EQ(bytes[yard_byte], 0);
    // Taking out this one byte turns the payload into the version 1 layout; the rest is the same
    // in both.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(yard_byte));
    ChainLogistics twin;
    ASSERT_TRUE(load(twin.logistics, bytes, 1).ok());
    EXPECT_EQ(twin.logistics.walkers.slots, chain.logistics.walkers.slots);
    // Read as version 2 the same bytes are a byte short.
    EXPECT_FALSE(load(twin.logistics, bytes, 2).ok());
}

TEST(WalkerState, DamagedPayloadsAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<Bytes(Bytes)> damage;  // of a payload with one bare walker
        std::uint16_t version;
        std::string message;
    };
    // One message for all damage within a known version; only an unknown version is named in its
    // own.
    const std::string damaged = "LOGI: figures cut off or not fitting the world";
    // Where the only walker's record begins: byte 9, after the slot count and one slot header. The
    // damage below is placed relative to it.
    const std::size_t walker = 4 + kSlotHeader;
    // Writes the lowest byte first, as the payload has it: 500 becomes F4 01 00 00.
    const auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // Offsets in the walker record after its fixed part (no optional set):
    // wait_ms 41, ..., pos 60, path length 68, step 72, progress 76,
    // step_length 80, speed 84.
    const std::vector<Case> cases = {
        {"version 0", [](Bytes b) { return b; }, 0, "LOGI: version 0"},
        {"version 3", [](Bytes b) { return b; }, 3, "LOGI: version 3"},
        {"nothing", [](Bytes) { return Bytes{}; }, 2, damaged},
        {"cut in the counters",
         [](Bytes b) {
             b.pop_back();
             return b;
         },
         2, damaged},
        {"1000 slots in 4000 bytes",
         [&](Bytes) {
             // The 4000 bytes after the count allow 4 for each of the 1000 slots, while a slot's
             // header alone takes 5.
             Bytes b(4004, 0);
             put32(b, 0, 1000);
             return b;
         },
         2, damaged},
        {"kind 10",
         [&](Bytes b) {
             b[walker] = 10;
             return b;
         },
         2, damaged},
        {"an island beyond the world",
         [&](Bytes b) {
             // The island is a single byte, and index 1 is already one too many for this world.
             b[walker + 1] = 1;
             return b;
         },
         2, damaged},
        {"a production beyond the records",
         [&](Bytes b) {
             put32(b, walker + 6, 500);
             return b;
         },
         2, damaged},
        {"a source beyond the records",
         [&](Bytes b) {
             // Marks the source as set; the number written after it is the index that does not
             // fit.
             b[walker + 18] = 1;
             put32(b, walker + 19, 500);
             return b;
         },
         2, damaged},
        {"a path longer than the bytes",
         [&](Bytes b) {
             // 1000 tiles of 8 bytes would need 8000, far more than the payload has.
             put32(b, walker + 68, 1000);
             return b;
         },
         2, damaged},
        {"a step beyond the path",
         [&](Bytes b) {
             // The bare walker has no path, so 0 is the only step that fits.
             put32(b, walker + 72, 1);
             return b;
         },
         2, damaged},
        {"a step begun past the path",
         [&](Bytes b) {
             // Length and speed are fine in themselves, but with an empty path there is no tile
             // this step could lead to.
             put32(b, walker + 80, 65536);
             put32(b, walker + 84, 5);
             return b;
         },
         2, damaged},
        {"more job counts than records",
         [&](Bytes b) {
             // The number of job counts stands directly after the walker's record; this world has
             // fewer productions than 500.
             put32(b, walker + kBareWalker, 500);
             return b;
         },
         2, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        Walker w;
        w.wait_ms = 100;
        (void)chain.logistics.launch(w);
        const Bytes good = saved(chain.logistics);
        ChainLogistics target;
        // The target gets a state of its own, a counter and a walker with another ware, so that
        // even a load that fails halfway would show in the bytes compared at the end.
        target.logistics.carts_sent = 7;
        Walker other;
        other.wait_ms = 5;
        other.ware = 3;
        (void)target.logistics.launch(other);
        const Bytes before = saved(target.logistics);
        const auto result = load(target.logistics, c.damage(good), c.version);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, c.message);
        // A version that is not known is unsupported, whatever the bytes say; under version 2 each
        // failure here counts as damage.
        EXPECT_EQ(result.error().kind,
                  c.version == 2 ? halvkit::core::ErrorKind::damaged : halvkit::core::ErrorKind::unsupported);
        EXPECT_EQ(saved(target.logistics), before);
    }
}

TEST(WalkerState, AStepIsCheckedAgainstItsProgress) {
    // With two tiles in the path, step may run from 0 to 2, where 2 means arrived. A step under
    // way, one with a length, also needs a tile still ahead, a speed above 0 and progress below
    // the length; 65536 of 65536 is refused because that step would already be over.
    struct Case {
        const char* name;
        std::uint32_t step;
        std::uint32_t progress;
        std::uint32_t step_length;
        std::uint32_t speed;
        bool accepted;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"walked to the end between steps", 2, 0,     0,     0,    true},
        {"in mid-step",                     1, 100,   65536, 6553, true},
        {"progress at the step's length",   1, 65536, 65536, 6553, false},
        {"no speed in mid-step",            1, 100,   65536, 0,    false},
        {"mid-step at the path's end",      2, 100,   65536, 6553, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainLogistics chain;
        Walker w;
        w.path = {TilePos{1, 0}, TilePos{2, 0}};
        w.step = c.step;
        w.progress = c.progress;
        w.step_length = c.step_length;
        w.speed = c.speed;
        w.wait_ms = 1;
        (void)chain.logistics.launch(w);
        ChainLogistics twin;
        // launch takes the walker as it is, and save writes it out unchanged, so the values are
        // judged only when they are loaded.
        EXPECT_EQ(load(twin.logistics, saved(chain.logistics), 2).ok(), c.accepted);
    }
}

}  // namespace
}  // namespace tavro::sim
