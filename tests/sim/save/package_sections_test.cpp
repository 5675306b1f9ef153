/*
 * Checks the sections that identify package content in a savegame: own buildings, own figures and
 * the list of packages. One test sends each list through its writer and reader and expects it back
 * equal; the other feeds single elements at and just beyond the accepted limits. The limits are
 * expected of the readers, so the out-of-range payloads are made with the ordinary writers.
 * Buildings are read against a building table, while figures and packages are read from their
 * bytes alone.
 */
#include "sim/save/package_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PackageSections, TheIdentityComesBack) {
    const fixture::PackagesWorld game;
    const World& world = game.world;
    const auto buildings = fixture::read_payload(
        fixture::payload_of([&](Writer& w) { write_own_buildings(w, world.own_buildings); }),
        [&](Reader& in) { return read_own_buildings(in, game.table); });
    ASSERT_TRUE(buildings.whole);
    EXPECT_EQ(buildings.value, world.own_buildings);
    const auto figures = fixture::read_payload(
        fixture::payload_of([&](Writer& w) { write_own_figures(w, world.own_figures); }),
        [](Reader& in) { return read_own_figures(in); });
    ASSERT_TRUE(figures.whole);
    EXPECT_EQ(figures.value, world.own_figures);
    // The World's package list is optional and is dereferenced here, so the fixture must hold one.
    const auto packages =
        fixture::read_payload(fixture::payload_of([&](Writer& w) { write_packages(w, *world.packages); }),
                              [](Reader& in) { return read_packages(in); });
    ASSERT_TRUE(packages.whole);
    EXPECT_EQ(packages.value, *world.packages);
    // An empty package list is still a payload, a count of 0 in four bytes, and must read as
    // whole.
    const Bytes none = fixture::payload_of([](Writer& w) { write_packages(w, {}); });
    EXPECT_EQ(none, (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(fixture::read_payload(none, [](Reader& in) { return read_packages(in); }).whole);
}

TEST(PackageSections, DamagedElements) {
    const fixture::PackagesWorld game;
    // The inner braces make one element and the outer ones the list, so each payload holds a count
    // of 1 and that element.
    const auto building = [](std::string name, std::uint32_t id) {
        return fixture::payload_of([&](Writer& w) { write_own_buildings(w, {{name, id}}); });
    };
    const auto figure = [](std::string name, std::uint32_t number) {
        return fixture::payload_of([&](Writer& w) { write_own_figures(w, {{name, number}}); });
    };
    // The third value stays 7 in each case; only the lengths of name and version are varied.
    const auto package = [](std::string name, std::string version) {
        return fixture::payload_of([&](Writer& w) { write_packages(w, {{name, version, 7}}); });
    };
    // Selects the reader for a case. The three readers return different types and one needs the
    // table, so the loop keeps only their whole flag.
    enum Kind { own_building, own_figure, content_package };
    // The pairs of cases fix both sides of a limit: building names of 3 to 129 bytes, figure
    // numbers up to 1023, package names of 1 to 64 bytes and versions of 0 to 32. The package cut
    // off has a count of 1, the name "p" and an empty version, which leaves a single byte for the
    // last value, too few to read it.
    const struct {
        const char* what;
        Kind kind;
        Bytes payload;
        bool whole;
    } cases[] = {
        {"a building of 2 bytes", own_building, building("p:", fixture::kTavern), false},
        {"a building of 3 bytes", own_building, building("p:b", fixture::kTavern), true},
        {"a building of 129 bytes", own_building, building(std::string(129, 'b'), fixture::kTavern), true},
        {"a building of 130 bytes", own_building, building(std::string(130, 'b'), fixture::kTavern), false},
        {"building id 19999", own_building, building("p:b", 19999), false},
        {"a figure of 2 bytes", own_figure, figure("p:", 3), false},
        {"a figure of 130 bytes", own_figure, figure(std::string(130, 'f'), 3), false},
        {"figure 1023", own_figure, figure("p:f", 1023), true},
        {"figure 1024", own_figure, figure("p:f", 1024), false},
        {"a package without a name", content_package, package("", "1"), false},
        {"a name of 64 bytes", content_package, package(std::string(64, 'p'), "1"), true},
        {"a name of 65 bytes", content_package, package(std::string(65, 'p'), "1"), false},
        {"no version", content_package, package("p", ""), true},
        {"a version of 32 bytes", content_package, package("p", std::string(32, '1')), true},
        {"a version of 33 bytes", content_package, package("p", std::string(33, '1')), false},
        {"a package cut off", content_package, Bytes{1, 0, 0, 0, 1, 0, 0, 0, 'p', 0, 0, 0, 0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays false if no case of the switch matches, so a new kind without its own branch would
        // let cases that expect a refusal pass unread.
        bool whole = false;
        switch (c.kind) {
            case own_building:
                whole = fixture::read_payload(c.payload, [&](Reader& in) {
                            return read_own_buildings(in, game.table);
                        }).whole;
                break;
            case own_figure:
                whole =
                    fixture::read_payload(c.payload, [](Reader& in) { return read_own_figures(in); }).whole;
                break;
            case content_package:
                whole = fixture::read_payload(c.payload, [](Reader& in) { return read_packages(in); }).whole;
                break;
        }
        EXPECT_EQ(whole, c.whole);
    }
}

}  // namespace
}  // namespace tavro::sim::save
