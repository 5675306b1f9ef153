// The script states, the scenario script, the campaign part and the
// tutorial flag as their sections hold them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/save/decoded.h"
#include "sim/save/reading_driver.h"
#include "sim/save/section_stream.h"
#include "tests/sim/save/save_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What written_scripts finds of the SCRP section. Version 0 with an empty payload stands for a
// stream without one; the sections written in these tests have version 1 or 2.
struct WrittenScripts {
    std::uint16_t version = 0;
    Bytes payload;
};

WrittenScripts written_scripts(const World& world) {
    const Bytes stream =
        encode_sections(world, assets::BuildingTable{}, nullptr, TileMode::FullMap, {}, Origin::Savegame);
    halvkit::core::ByteReader in(stream);
    // The walk ends when read_frame gives nothing, be it at the end of the stream or at a damaged
    // frame, so both look like a missing section. The payload is copied because the stream dies
    // with this call.
    while (const auto frame = read_frame(in)) {
        if (frame->tag == tag_code("SCRP"))
            return {frame->version, Bytes(frame->payload.begin(), frame->payload.end())};
    }
    return {};
}

// One script in the first version's layout: a counted name, the generator's state and increment in
// 8 bytes each, and the counted state table. With an empty name and table that is 4 + 16 + 4 = 24
// bytes.
Bytes script_element(const std::string& package, std::uint64_t state, std::uint64_t increment,
                     const Bytes& tables) {
    return fixture::payload_of([&](Writer& w) {
        w.string(package);
        w.u64(state);
        w.u64(increment);
        w.u8s(tables);
    });
}

TEST(ScriptSections, TheCampaignTablesComeWithTheSecondVersionForEveryScript) {
    World world(8, 8);
    world.scripts = {ScriptState{"harbour", 3, 5, {1, 2}, {}}, ScriptState{"banners", 4, 7, {}, {}}};
    const WrittenScripts first = written_scripts(world);
    EXPECT_EQ(first.version, 1);
    // Count, then per script its name, two numbers and its state table alone.
    EXPECT_EQ(first.payload.size(), 4u + (4 + 7 + 16 + 4 + 2) + (4 + 7 + 16 + 4));
    Decoded decoded;
    ASSERT_TRUE(fixture::decode_payload(decoded, "SCRP", first.payload, 1));
    EXPECT_EQ(decoded.scripts, world.scripts);

    // One campaign table moves the whole section to version 2. The first script then writes its
    // empty table as 4 count bytes, the second 4 count bytes and one byte, hence the 4 + 4 + 1
    // below.
    world.scripts[1].campaign = {9};
    const WrittenScripts second = written_scripts(world);
    EXPECT_EQ(second.version, 2);
    EXPECT_EQ(second.payload.size(), first.payload.size() + 4 + 4 + 1);
    // decoded still holds the first list, so the equality also shows that a second decode replaces
    // the scripts and does not append to them.
    ASSERT_TRUE(fixture::decode_payload(decoded, "SCRP", second.payload, 2));
    EXPECT_EQ(decoded.scripts, world.scripts);
    // The first version's reader takes no campaign table.
    EXPECT_FALSE(fixture::decode_payload(decoded, "SCRP", second.payload, 1));

    // A section for an empty list would still hold its 4 count bytes, so an empty payload means
    // that none was written.
    world.scripts.clear();
    EXPECT_TRUE(written_scripts(world).payload.empty());
}

TEST(ScriptSections, TheReaderOfScriptStates) {
    // The count is passed apart from the elements so that it can promise more than the bytes hold.
    const auto list = [](std::uint32_t count, const std::vector<Bytes>& elements) {
        Bytes payload = fixture::payload_of([&](Writer& w) { w.u32(count); });
        for (const Bytes& e : elements) payload.insert(payload.end(), e.begin(), e.end());
        return payload;
    };
    Decoded decoded;
    ASSERT_TRUE(fixture::decode_payload(decoded, "SCRP", list(1, {script_element("a", 9, 4, {})})));
    // The even increment 4 comes back as the odd 5, while 5 and 7 went through the test above
    // unchanged.
    EXPECT_EQ(decoded.scripts->at(0).random_increment, 5u);
    EXPECT_EQ(decoded.scripts->at(0).random_state, 9u);

    // A count is checked against 24 bytes per script before the first one is read. Three need 72,
    // so 71 bytes leave no state at all, while 72 get as far as the first script, whose empty name
    // fails but whose state stays in the list.
    const struct {
        const char* what;
        Bytes payload;
        bool whole;
        std::size_t states;
    } cases[] = {
        {"a name of 129 bytes", list(1, {script_element(std::string(129, 'p'), 1, 1, {})}), true, 1},
        {"a name of 130 bytes", list(1, {script_element(std::string(130, 'p'), 1, 1, {})}), false, 1},
        {"no name", list(1, {script_element("", 1, 1, {})}), false, 1},
        {"three counted in 71 bytes", list(3, {Bytes(71, 0)}), false, 0},
        {"three counted in 72 bytes, the first without a name", list(3, {Bytes(72, 0)}), false, 1},
        {"no count", Bytes{1, 0}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded d;
        EXPECT_EQ(fixture::decode_payload(d, "SCRP", c.payload), c.whole);
        // The list is set even when the count itself cannot be read; its size tells how far the
        // reader came.
        ASSERT_TRUE(d.scripts.has_value());
        EXPECT_EQ(d.scripts->size(), c.states);
    }

    // A generator cut off falls back to its start: without its state, or
    // with its state but without its increment. The names make the element
    // long enough for its count.
    for (const auto& [name, state] :
         {std::pair{std::size_t{10}, 0x0102030405060708ull}, std::pair{std::size_t{20}, 0ull}}) {
        SCOPED_TRACE(name);
        const Bytes cut = list(1, {script_element(std::string(name, 'n'), 0x0102030405060708ull, 6, {})});
        Decoded d;
        // What remains is the count and 24 bytes of the element, just enough for a count of one. A
        // name of 10 uses 14 of them, so the state's 8 bytes fit and 2 are left for the increment;
        // a name of 20 uses all 24.
        EXPECT_FALSE(fixture::decode_payload(d, "SCRP", Bytes(cut.begin(), cut.begin() + 4 + 24)));
        ASSERT_EQ(d.scripts->size(), 1u);
        EXPECT_EQ(d.scripts->at(0).random_state, state);
        EXPECT_EQ(d.scripts->at(0).random_increment, 1u);
    }
}

TEST(ScriptSections, TheScenarioScriptHoldsUpToOneMebibyte) {
    const auto script = [](std::size_t size) {
        return fixture::payload_of([&](Writer& w) { w.string(std::string(size, '-')); });
    };
    Decoded decoded;
    // The limit is inclusive: 1024 * 1024 = 1048576 bytes pass and one more fails. At the other
    // end a single byte is enough and an empty script is refused.
    EXPECT_TRUE(fixture::decode_payload(decoded, "SLUA", script(1048576)));
    EXPECT_EQ(decoded.scenario_script->size(), 1048576u);
    EXPECT_FALSE(fixture::decode_payload(decoded, "SLUA", script(1048577)));
    EXPECT_FALSE(fixture::decode_payload(decoded, "SLUA", script(0)));
    EXPECT_TRUE(fixture::decode_payload(decoded, "SLUA", script(1)));
}

TEST(ScriptSections, TheCampaignPartAndTheTutorialFlag) {
    const auto part = [](const std::string& campaign, std::uint8_t number) {
        return fixture::payload_of([&](Writer& w) {
            w.string(campaign);
            w.u8(number);
            w.u8s(Bytes{1, 2, 3});
        });
    };
    Decoded decoded;
    ASSERT_TRUE(fixture::decode_payload(decoded, "CAMP", part("voyage", 4)));
    EXPECT_EQ(decoded.campaign, (World::CampaignPart{"voyage", 4, {1, 2, 3}}));
    // The number 4 was taken above and 5 is refused. The name has the bounds of a script's name:
    // it may not be empty, and 129 bytes pass where 130 fail.
    EXPECT_FALSE(fixture::decode_payload(decoded, "CAMP", part("voyage", 5)));
    EXPECT_FALSE(fixture::decode_payload(decoded, "CAMP", part("", 0)));
    EXPECT_TRUE(fixture::decode_payload(decoded, "CAMP", part(std::string(129, 'c'), 0)));
    EXPECT_FALSE(fixture::decode_payload(decoded, "CAMP", part(std::string(130, 'c'), 0)));

    // A byte other than 0 sets the flag, 7 as well as 1. An empty payload fails and leaves it
    // false. A second byte makes the payload fail too, yet the flag read from the first byte stays
    // set.
    const struct {
        Bytes payload;
        bool whole;
        bool tutorial;
    } flags[] = {
        {{0}, true, false}, {{1}, true, true}, {{7}, true, true}, {{}, false, false}, {{1, 1}, false, true}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.payload.size());
        Decoded d;
        EXPECT_EQ(fixture::decode_payload(d, "TUTR", f.payload), f.whole);
        EXPECT_EQ(d.tutorial, f.tutorial);
    }
}

}  // namespace
}  // namespace tavro::sim::save
