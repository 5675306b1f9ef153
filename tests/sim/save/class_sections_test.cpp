/*
 * Puts the resident classes, their public buildings, the infrastructure levels, their messages and
 * the players' higher unlocks through their section writers and readers. A World is filled,
 * written to a payload in memory and read again into a ReadBack, whose whole flag says whether the
 * reader took the payload and whose value holds what it read. Fields that travel in a payload of
 * their own are reset before comparing. Tables of cases then pin the readers' limits, some with
 * payloads written byte by byte.
 */
#include "sim/save/class_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/goods.h"
#include "assets/resident_classes.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lists = std::vector<std::pair<std::uint8_t, std::vector<std::uint64_t>>>;

World with_classes(std::vector<assets::ResidentClass> classes) {
    World world(8, 8);
    world.resident_classes = std::move(classes);
    return world;
}

// The list goes to the writer as it is, even one the reader must refuse, so a damaged case can be
// given as plain classes instead of bytes.
fixture::ReadBack<std::vector<assets::ResidentClass>> classes_read(const World& world) {
    const Bytes payload = fixture::payload_of([&](Writer& w) { write_classes(w, world); });
    return fixture::read_payload(payload, [](Reader& in) { return read_classes(in); });
}

// The least a class needs to be read back equal: one inhabitant a house, since 0 is refused, and a
// service class equal to the number, since the reader sets it from the number.
assets::ResidentClass plain_class(std::uint8_t number = 0) {
    assets::ResidentClass c;
    c.max_per_house = 1;
    c.number = number;
    c.service_class = number;
    return c;
}

// The classes come back whole but for their public buildings; a class's
// services are its own number's, as the installation's classes have them.
TEST(ClassSection, ClassesComeBackInTheirOrder) {
    const fixture::PackagesWorld game;
    const auto read = classes_read(game.world);
    ASSERT_TRUE(read.whole);
    ASSERT_EQ(read.value.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        assets::ResidentClass expected = game.world.resident_classes[i];
        expected.public_buildings.reset();
        EXPECT_EQ(read.value[i], expected);
    }
    // The service class is not stored. Written with number 3 and service class 0, the class comes
    // back with 3.
    assets::ResidentClass odd = plain_class(3);
    odd.service_class = 0;
    EXPECT_EQ(classes_read(with_classes({odd})).value[0].service_class, 3);
}

// A class a package adds keeps the number of its model, so that a saved
// game of it loads again with the same built-in needs.
TEST(ClassSection, ClassesOfAPackageFileComeBack) {
    std::vector<assets::ResidentClass> classes = {plain_class(0), plain_class(1)};
    std::vector<std::string> warnings;
    ASSERT_TRUE(assets::apply_classes_file(
        classes, "pk",
        "[sailors]\nname.en = \"Sailors\"\n[cooks]\nlike = \"halvoria:0\"\nname.en = \"Cooks\"\n", warnings,
        assets::Goods(), {}));
    ASSERT_EQ(warnings, std::vector<std::string>{});
    ASSERT_EQ(classes.size(), 4u);
    const auto read = classes_read(with_classes(classes));
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value, classes);
    // The sailors name no model and have service class 1 here; the cooks are like class 0 and have
    // 0. Both come back because the added classes carry the same value as their number.
    EXPECT_EQ(read.value[2].service_class, 1);
    EXPECT_EQ(read.value[3].service_class, 0);
}

TEST(ClassSection, DamagedClasses) {
    const auto with = [](void (*change)(assets::ResidentClass&)) {
        assets::ResidentClass c = plain_class();
        change(c);
        return std::vector<assets::ResidentClass>{c};
    };
    const auto need = [](std::uint8_t ware) {
        assets::ResidentClass c = plain_class();
        c.needs = {{ware, 1}};
        return std::vector<assets::ResidentClass>{c};
    };
    // The limits met here are 1 to 8 classes, a number up to 4 and 1 to 255 inhabitants a house.
    // Of the wares, 2, 14, 24, 59 and 255 pass as needs, while 1, 25 and 58 are refused, so there
    // is a gap above 24 that ends before 59.
    const struct {
        const char* what;
        std::vector<assets::ResidentClass> classes;
        bool whole;
    } cases[] = {
        {"no class", {}, false},
        {"one class", {plain_class()}, true},
        {"eight classes", std::vector<assets::ResidentClass>(8, plain_class()), true},
        {"nine classes", std::vector<assets::ResidentClass>(9, plain_class()), false},
        {"number 4", {plain_class(4)}, true},
        {"number 5", {plain_class(5)}, false},
        {"no inhabitant a house", with([](assets::ResidentClass& c) { c.max_per_house = 0; }), false},
        {"255 inhabitants a house", with([](assets::ResidentClass& c) { c.max_per_house = 255; }), true},
        {"256 inhabitants a house", with([](assets::ResidentClass& c) { c.max_per_house = 256; }), false},
        {"a need of food, as haeuser.cod may list it", need(14), true},
        {"a need of ware 1", need(1), false},
        {"a need of ware 25", need(25), false},
        {"a need of ware 58", need(58), false},
        {"a need of ware 2", need(2), true},
        {"a need of ware 24", need(24), true},
        {"a need of ware 59", need(59), true},
        {"a need of ware 255", need(255), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(classes_read(with_classes(c.classes)).whole, c.whole);
    }
}

// The payload does not say how wide its elements are, so the version must be the one it was
// written in: 16 bits an element in version 1, 64 in version 2.
fixture::ReadBack<Lists> lists_read(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload,
                                 [&](Reader& in) { return read_class_public_buildings(in, version); });
}

TEST(ClassSection, PublicBuildingsInTheNarrowestWidth) {
    const fixture::PackagesWorld game;
    ASSERT_TRUE(has_class_public_buildings(game.world));
    ASSERT_EQ(class_public_buildings_version(game.world), 2);
    const Bytes wide =
        fixture::payload_of([&](Writer& w) { write_class_public_buildings(w, game.world, 2); });
    const auto read = lists_read(wide, 2);
    ASSERT_TRUE(read.whole);
    Lists expected;
    // The fixture has six classes, but only the first five come back: a class whose list is not
    // set is not written.
    for (std::uint8_t i = 0; i < 5; ++i)
        expected.emplace_back(i, *game.world.resident_classes[i].public_buildings);
    EXPECT_EQ(read.value, expected);
    EXPECT_TRUE(read.value[0].second.empty());  // set, and empty

    World narrow = game.world;
    // 0xEFFC is every bit of 16 but 0, 1 and 12, the bits of the elements 3 and 4096 that the
    // reader refuses. With class 4's list reset as well, what is left fits version 1.
    narrow.resident_classes[2].public_buildings = std::vector<std::uint64_t>{0xEFFC, 0x4};
    narrow.resident_classes[4].public_buildings.reset();
    ASSERT_EQ(class_public_buildings_version(narrow), 1);
    // The five bytes before a class's elements are its index byte and the 32-bit element count, so
    // the payload has 4 + 5 + 9 + 9 + 21 = 48 bytes.
    const Bytes payload = fixture::payload_of([&](Writer& w) { write_class_public_buildings(w, narrow, 1); });
    // Four classes: the empty one takes five bytes, the others two a value more.
    EXPECT_EQ(payload.size(), 4u + 5 + (5 + 2 * 2) + (5 + 2 * 2) + (5 + 2 * 8));
    const auto back = lists_read(payload, 1);
    ASSERT_TRUE(back.whole);
    EXPECT_EQ(back.value[2], (std::pair<std::uint8_t, std::vector<std::uint64_t>>{2, {0xEFFC, 0x4}}));

    // A list that is set but empty is still written, so the lists are reset, not cleared, to leave
    // the section with nothing to carry.
    narrow.resident_classes.resize(4);
    for (assets::ResidentClass& c : narrow.resident_classes) c.public_buildings.reset();
    EXPECT_FALSE(has_class_public_buildings(narrow));
}

TEST(ClassSection, DamagedPublicBuildings) {
    // One class entry in the 16-bit form: the class count, the index byte, the 32-bit element
    // count, then the elements. Written by hand, the index and the element count can go beyond the
    // limits.
    const auto one = [](std::uint8_t index, std::vector<std::uint16_t> elements) {
        return fixture::payload_of([&](Writer& w) {
            w.u32(1);
            w.u8(index);
            w.u32(static_cast<std::uint32_t>(elements.size()));
            for (const std::uint16_t e : elements) w.u16(e);
        });
    };
    // An element must have a bit set and none of those in 3 and 4096, an index goes up to 7, and a
    // class has at most eight elements. In the raw rows the counts outrun the bytes: two elements
    // need 4 bytes where 2 follow, and two classes need at least 10 where 5 follow.
    const struct {
        const char* what;
        Bytes payload;
        bool whole;
    } cases[] = {
        {"an element of 4", one(0, {4}), true},
        {"an element of 0", one(0, {0}), false},
        {"an element of 3", one(0, {3}), false},
        {"an element of 4096", one(0, {4096}), false},
        {"index 7", one(7, {}), true},
        {"index 8 of no elements", one(8, {}), false},
        {"eight elements", one(0, std::vector<std::uint16_t>(8, 4)), true},
        {"nine elements", one(0, std::vector<std::uint16_t>(9, 4)), false},
        {"a count the bytes cannot hold", Bytes{1, 0, 0, 0, 0, 2, 0, 0, 0, 4, 0}, false},
        {"no element count", Bytes{1, 0, 0, 0, 0, 1, 0}, false},
        {"more classes than bytes", Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"a byte left over", Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 9}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lists_read(c.payload, 1).whole, c.whole);
    }
    // In the wide form the same rule holds for every bit.
    const Bytes wide = fixture::payload_of([](Writer& w) {
        w.u32(1);
        w.u8(0);
        w.u32(1);
        // Bit 40 fits only an element of 64 bits. Bit 12 is the 4096 refused above, and a higher
        // bit beside it does not let the element through.
        w.u64(std::uint64_t{1} << 12 | std::uint64_t{1} << 40);
    });
    EXPECT_FALSE(lists_read(wide, 2).whole);
}

TEST(LevelSection, LevelsAndTheirMessages) {
    const fixture::PackagesWorld game;
    const Bytes payload = fixture::payload_of([&](Writer& w) { write_levels(w, game.world); });
    const auto read = fixture::read_payload(payload, [](Reader& in) { return read_levels(in); });
    ASSERT_TRUE(read.whole);
    ASSERT_EQ(read.value.size(), game.world.levels.size());
    for (std::size_t i = 0; i < read.value.size(); ++i) {
        assets::InfraLevel expected = game.world.levels[i];
        expected.message.reset();
        EXPECT_EQ(read.value[i], expected);
    }
    ASSERT_TRUE(has_level_messages(game.world));
    // A message that is set but empty is written and comes back as an empty text, apart from one
    // that is not set.
    const Bytes messages = fixture::payload_of([&](Writer& w) { write_level_messages(w, game.world); });
    const auto texts = fixture::read_payload(messages, [](Reader& in) { return read_level_messages(in); });
    ASSERT_TRUE(texts.whole);
    EXPECT_EQ(texts.value, (std::vector<std::pair<std::uint8_t, std::string>>{
                               {1, "pkg:hail_message"}, {2, ""}, {3, "halvoria:12"}}));
    World silent = game.world;
    for (assets::InfraLevel& level : silent.levels) level.message.reset();
    EXPECT_FALSE(has_level_messages(silent));

    // The class and the inhabitants go to the last level, so one call can put all three values at
    // their limits. The count must be at least 1, since back() on an empty list is undefined; the
    // case of no level is given as bytes.
    const auto levels = [](std::size_t count, std::uint8_t resident_class, std::uint32_t inhabitants) {
        World world(8, 8);
        world.levels.resize(count);
        world.levels.back().resident_class = resident_class;
        world.levels.back().min_residents = inhabitants;
        return fixture::payload_of([&](Writer& w) { write_levels(w, world); });
    };
    const auto message = [](std::string text) {
        World world(8, 8);
        world.levels.resize(1);
        world.levels[0].message = std::move(text);
        return fixture::payload_of([&](Writer& w) { write_level_messages(w, world); });
    };
    // The limits are 256 levels, class 7 and 10,000,000 inhabitants. A message has up to 130 bytes
    // with its prefix counted, so "p:" and 128 letters just fit. It needs a colon unless it is
    // empty.
    const struct {
        const char* what;
        Bytes payload;
        bool messages;
        bool whole;
    } cases[] = {
        {"no level", Bytes{0, 0, 0, 0}, false, false},
        {"256 levels", levels(256, 7, 10'000'000), false, true},
        {"257 levels", levels(257, 0, 0), false, false},
        {"class 8", levels(1, 8, 0), false, false},
        {"10000001 inhabitants", levels(1, 0, 10'000'001), false, false},
        {"an empty message", message(""), true, true},
        {"130 bytes", message("p:" + std::string(128, 'm')), true, true},
        {"131 bytes", message("p:" + std::string(129, 'm')), true, false},
        {"no colon", message("plain"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool whole =
            c.messages
                ? fixture::read_payload(c.payload, [](Reader& in) { return read_level_messages(in); }).whole
                : fixture::read_payload(c.payload, [](Reader& in) { return read_levels(in); }).whole;
        EXPECT_EQ(whole, c.whole);
    }
}

// Levels 1 to 32 travel with the player; from the 33rd on only players who
// reached one are written.
TEST(UnlockSection, PlayersAboveTheThirtySecondLevel) {
    const fixture::PackagesWorld game;
    ASSERT_TRUE(has_unlocks(game.world));
    const Bytes payload = fixture::payload_of([&](Writer& w) { write_unlocks(w, game.world); });
    // One player takes 29 bytes: a byte for the player and seven words of 32 bits. Seven words
    // hold 224 levels, which with the first 32 make the 256 that read_levels takes at most.
    EXPECT_EQ(payload.size(), 4u + 29);
    const auto read = fixture::read_payload(payload, [](Reader& in) { return read_unlocks(in); });
    ASSERT_TRUE(read.whole);
    ASSERT_EQ(read.value.size(), 1u);
    EXPECT_EQ(read.value[0].player, 0);
    EXPECT_EQ(read.value[0].levels, (std::array<std::uint32_t, 7>{1, 0, 0, 0, 0, 0, 0x40000000}));

    World lower = game.world;
    lower.players[0].unlocked = {0xFFFFFFFF};
    EXPECT_FALSE(has_unlocks(lower));
    // A player beyond the list is the application's to pass over.
    const Bytes stranger = fixture::payload_of([](Writer& w) {
        w.u32(1);
        w.u8(200);
        for (int i = 0; i < 7; ++i) w.u32(1);
    });
    EXPECT_TRUE(fixture::read_payload(stranger, [](Reader& in) { return read_unlocks(in); }).whole);
    EXPECT_FALSE(fixture::read_payload(Bytes(stranger.begin(), stranger.end() - 1), [](Reader& in) {
                     return read_unlocks(in);
                 }).whole);
}

}  // namespace
}  // namespace tavro::sim::save
