/*
 * Puts scenario payloads through decode_section and checks two things: whether the section counted
 * as whole and what it left in Decoded. Most payloads come from the matching writers, which write
 * what they are given even beyond the limits, so that the reader's checks can be met from both
 * sides. Bytes are set by hand where a writer would not produce them. A refused section can still
 * leave its value in Decoded, so the result of the call, not the presence of a value, tells
 * whether it was good.
 */
#include "sim/save/scenario_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/save/decoded.h"
#include "sim/save/reading_driver.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The section through the reading driver's switch; whether it read whole.
bool decoded_as(Decoded& decoded, const char (&tag)[5], const Bytes& payload) {
    // The array of five holds a four-letter tag and its closing zero, so a tag of another length
    // does not compile. The building table passed below is empty, as these sections get by without
    // it.
    Frame frame;
    frame.tag = tag_code(tag);
    frame.version = 1;
    frame.payload = payload;
    return decode_section(decoded, frame, 0, assets::BuildingTable{});
}

// No limit is applied while writing: 6 stars or 33 names go into the payload as they are, and
// refusing them is left to the reader.
Bytes description(const ScenarioInfo& info) {
    return fixture::payload_of([&](Writer& w) { write_scenario_info(w, info); });
}

TEST(ScenarioSections, AnEmptyDescriptionIsEighteenBytes) {
    const ScenarioInfo empty;
    const Bytes payload = description(empty);
    // One byte each for the stars and the flag, then four zero bytes each for names, briefings,
    // author and version: 2 + 4 * 4 = 18.
    EXPECT_EQ(payload, Bytes(18, 0));
    Decoded decoded;
    ASSERT_TRUE(decoded_as(decoded, "SCNI", payload));
    EXPECT_EQ(decoded.scenario_info, empty);

    const fixture::SavedWorld saved;
    ScenarioInfo full = *saved.world.scenario_info;
    ASSERT_TRUE(decoded_as(decoded, "SCNI", description(full)));
    full.rules.reset();  // they have a section of their own
    EXPECT_EQ(decoded.scenario_info, full);
}

TEST(ScenarioSections, DescriptionsTheCheckRefuses) {
    // Each payload starts from an empty description, so the one change made to it decides the
    // case.
    const auto changed = [](const auto& change) {
        ScenarioInfo info;
        change(info);
        return description(info);
    };
    const auto text = [](const char* language, std::string body) {
        return ScenarioText{language, std::move(body)};
    };
    struct Case {
        const char* what;
        Bytes payload;
        bool whole;
    };
    Bytes flag_two = changed([](ScenarioInfo&) {});
    // The writer puts a 0 or a 1 here for limits, so another flag byte has to be set in the
    // finished payload.
    flag_two[1] = 2;
    Bytes flag_one = flag_two;
    flag_one[1] = 1;
    const std::vector<Case> cases = {
        {"a flag byte of 2", flag_two, false},
        {"a flag byte of 1", flag_one, true},
        {"6 stars", changed([](ScenarioInfo& i) { i.difficulty = 6; }), false},
        {"5 stars", changed([](ScenarioInfo& i) { i.difficulty = 5; }), true},
        {"33 names", changed([&](ScenarioInfo& i) {
             // The codes run from la0 and lb1 to lg32 and are all different, so the count is what
             // fails and not a language given twice.
             for (int n = 0; n < 33; ++n)
                 i.names.push_back(
                     text(("l" + std::string(1, 'a' + n % 26) + std::to_string(n)).c_str(), "x"));
         }),
         false},
        {"32 names", changed([&](ScenarioInfo& i) {
             // The codes l0 to l31 also show that digits are fine after the first letter.
             for (int n = 0; n < 32; ++n) i.names.push_back(text(("l" + std::to_string(n)).c_str(), "x"));
         }),
         true},
        {"a code of letters, a hyphen and letters",
         changed([&](ScenarioInfo& i) { i.names = {text("pt-BR", "x")}; }), true},
        {"a code that begins with a digit", changed([&](ScenarioInfo& i) { i.names = {text("1a", "x")}; }),
         false},
        {"a code of one letter", changed([&](ScenarioInfo& i) { i.names = {text("a", "x")}; }), false},
        {"a language twice", changed([&](ScenarioInfo& i) {
             // The texts differ but the code is the same, and a list may hold a language just
             // once.
             i.briefings = {text("en", "a"), text("en", "b")};
         }),
         false},
        {"a briefing with a line feed", changed([&](ScenarioInfo& i) { i.briefings = {text("en", "a\nb")}; }),
         true},
        {"a name with a line feed", changed([&](ScenarioInfo& i) { i.names = {text("en", "a\nb")}; }), false},
        {"a text with the code point 0x80",
         changed([&](ScenarioInfo& i) { i.names = {text("en", "a\xC2\x80")}; }), false},
        {"an author too long", changed([](ScenarioInfo& i) { i.author = std::string(257, 'a'); }), false},
        {"a version too long", changed([](ScenarioInfo& i) { i.version = std::string(65, '1'); }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Decoded for each case, so that the value found below comes from this payload and
        // not from one before it.
        Decoded decoded;
        EXPECT_EQ(decoded_as(decoded, "SCNI", c.payload), c.whole);
        EXPECT_TRUE(decoded.scenario_info.has_value());  // kept whatever happened
    }
    Decoded decoded;
    ASSERT_TRUE(decoded_as(decoded, "SCNI", flag_one));
    EXPECT_TRUE(decoded.scenario_info->limits);
}

TEST(ScenarioSections, TheScenarioNameHoldsOneTo129Bytes) {
    const auto name = [](std::size_t size) {
        return fixture::payload_of([&](Writer& w) { w.string(std::string(size, 'n')); });
    };
    Decoded decoded;
    EXPECT_TRUE(decoded_as(decoded, "SCEN", name(129)));
    EXPECT_EQ(decoded.scenario_name->size(), 129u);
    EXPECT_TRUE(decoded_as(decoded, "SCEN", name(1)));
    // 129 bytes pass and 130 do not; an empty name is refused just like one too long.
    EXPECT_FALSE(decoded_as(decoded, "SCEN", name(130)));
    EXPECT_FALSE(decoded_as(decoded, "SCEN", name(0)));
}

Bytes markers_of(const std::vector<ScenarioMarker>& markers) {
    return fixture::payload_of([&](Writer& w) { write_markers(w, markers); });
}

TEST(ScenarioSections, MarkersOfTheLargestWorld) {
    const fixture::SavedWorld saved;
    Decoded decoded;
    ASSERT_TRUE(decoded_as(decoded, "MARK", markers_of(saved.world.markers)));
    EXPECT_EQ(decoded.markers, saved.world.markers);

    Bytes two = {2, 0, 0, 0};
    // The count says two, but 41 bytes are too few for two markers. The empty list below also
    // shows that the markers decoded before were replaced.
    two.insert(two.end(), 41, 0);
    EXPECT_FALSE(decoded_as(decoded, "MARK", two));
    EXPECT_TRUE(decoded.markers->empty());  // refused before a marker is read

    // Start and width are added: 4000 + 96 = 4096 is still allowed, 4000 + 97 = 4097 is not. Kind
    // 0 is a point and has to stay 1 by 1, kind 1 is an area, and names must differ within the
    // list.
    const struct {
        const char* what;
        std::vector<ScenarioMarker> markers;
        bool whole;
    } cases[] = {
        {"an area to 4096", {{"far", 1, 4000, 0, 96, 1}}, true},
        {"an area to 4097", {{"far", 1, 4000, 0, 97, 1}}, false},
        {"a point two wide", {{"p", 0, 1, 1, 2, 1}}, false},
        {"a kind of 2", {{"k", 2, 1, 1, 1, 1}}, false},
        {"a name twice", {{"same", 0, 1, 1, 1, 1}, {"same", 0, 2, 2, 1, 1}}, false},
        {"a name in capitals", {{"Big", 0, 1, 1, 1, 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decoded_as(decoded, "MARK", markers_of(c.markers)), c.whole);
    }
    // A new marker is a point.
    EXPECT_EQ(ScenarioMarker{}.width, 1u);
    EXPECT_EQ(ScenarioMarker{}.height, 1u);
}

TEST(ScenarioSections, TheEditedFlagAndTheNotes) {
    Decoded decoded;
    EXPECT_TRUE(decoded_as(decoded, "EDTD", Bytes{0}));
    EXPECT_FALSE(decoded.edited);
    // 7 counts as edited just like 1. The payload has to be exactly one byte, so none and two are
    // both refused below, whereas read_meta takes an empty one as not edited.
    EXPECT_TRUE(decoded_as(decoded, "EDTD", Bytes{7}));
    EXPECT_TRUE(decoded.edited);
    EXPECT_FALSE(decoded_as(decoded, "EDTD", Bytes{}));
    EXPECT_FALSE(decoded_as(decoded, "EDTD", Bytes{1, 1}));

    const auto notes = [](std::size_t size) {
        return fixture::payload_of([&](Writer& w) { w.u8s(Bytes(size, 'x')); });
    };
    // 4194304 bytes are 4 MiB, the most that is taken; the least is one byte.
    EXPECT_TRUE(decoded_as(decoded, "EDIT", notes(4194304)));
    EXPECT_EQ(decoded.editor_state->size(), 4194304u);
    EXPECT_FALSE(decoded_as(decoded, "EDIT", notes(4194305)));
    EXPECT_FALSE(decoded_as(decoded, "EDIT", notes(0)));
    EXPECT_TRUE(decoded_as(decoded, "EDIT", notes(1)));
}

}  // namespace
}  // namespace tavro::sim::save
