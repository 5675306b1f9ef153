/*
 * Writes balance numbers and the lists of building and figure values, reads them back, and checks
 * which payloads the readers refuse. The numbers have no count in front: the version says how many
 * 32-bit values there are, so writer and reader must be given the same one. A later version adds
 * its numbers at the end, which lets the tests cut a version 9 payload down to an older one. The
 * value lists open with a count and hold nine bytes an element, in rising order without repeats.
 */
#include "sim/save/balance_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/building_values.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes numbers_written(const Balance& balance, std::uint16_t version) {
    return fixture::payload_of([&](Writer& w) { write_balance(w, balance, version); });
}

fixture::ReadBack<Balance> numbers_read(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_balance(in, version); });
}

// The payload of `count` numbers, Halvoria's but for number `index`.
Bytes numbers_with(std::size_t count, std::size_t index, std::uint32_t value) {
    // Version 9 holds 82 numbers, and cutting it to 4 * count bytes gives the payload of the
    // version that carries that many. The index must be below count, or the changed number is cut
    // away.
    Balance balance;
    balance.general[index] = value;
    Bytes bytes = numbers_written(balance, 9);
    bytes.resize(4 * count);
    return bytes;
}

TEST(BalanceSection, EachVersionCarriesItsNumbers) {
    Balance first;
    first.general[0] = 200;
    // A change to number 0 fits version 1, the smallest: 7 * 4 = 28 bytes, low byte first.
    ASSERT_EQ(balance_version(first), 1);
    const Bytes small = numbers_written(first, 1);
    EXPECT_EQ(small.size(), 28u);
    EXPECT_EQ(Bytes(small.begin(), small.begin() + 8), (Bytes{200, 0, 0, 0, 10, 0, 0, 0}));

    Balance last;
    // Number 81 is the last of 82, so it takes version 9 to carry it, in 82 * 4 = 328 bytes.
    last.general[81] = 1440;
    ASSERT_EQ(balance_version(last), 9);
    const Bytes whole = numbers_written(last, 9);
    EXPECT_EQ(whole.size(), 328u);
    const auto read = numbers_read(whole, 9);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value, last);

    // The numbers each version carries; those of later versions stay
    // Halvoria's.
    const std::size_t carried[] = {7, 26, 49, 65, 69, 70, 78, 80, 82};
    Balance changed;
    // Each number is set to its maximum, which the reader lets through, so that a carried number
    // differs from one left at its default wherever the two values differ. With version 2 the
    // first 26 come back changed, and from number 26 on they are defaults.
    for (std::size_t i = 0; i < kBalanceNumbers; ++i) changed.general[i] = kBalanceFields[i].maximum;
    for (std::uint16_t version = 1; version <= 9; ++version) {
        SCOPED_TRACE(version);
        const Bytes payload = numbers_written(changed, version);
        EXPECT_EQ(payload.size(), 4 * carried[version - 1]);
        const auto back = numbers_read(payload, version);
        ASSERT_TRUE(back.whole);
        for (std::size_t i = 0; i < kBalanceNumbers; ++i) {
            EXPECT_EQ(back.value.general[i],
                      i < carried[version - 1] ? changed.general[i] : kDefaultBalance[i])
                << i;
        }
    }
    EXPECT_EQ(numbers_written(changed, 3).size(), 196u);
}

TEST(BalanceSection, DamagedNumbers) {
    const auto resized = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // A payload must have exactly the bytes of its version, so one too few and one too many both
    // fail. 0xFFFFFFFF is -1 as a signed number. Number 76 needs version 7 with its 78 numbers,
    // since version 6 stops at 70.
    const struct {
        const char* what;
        Bytes payload;
        std::uint16_t version;
    } cases[] = {
        {"27 bytes", resized(numbers_with(7, 0, 50), 27), 1},
        {"29 bytes", resized(numbers_with(7, 0, 50), 29), 1},
        {"max_held 0", numbers_with(7, 0, 0), 1},
        {"max_held 201", numbers_with(7, 0, 201), 1},
        {"a negative fire spread", numbers_with(7, 5, 0xFFFFFFFF), 1},
        {"pressure_percent 99", numbers_with(78, 76, 99), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(numbers_read(c.payload, c.version).whole);
    }
    // One above the refused 99, which shows that the case fails by its value and not by its size.
    EXPECT_TRUE(numbers_read(numbers_with(78, 76, 100), 7).whole);
}

// Every type at both ends of its range comes back; a list that no check
// lets through is damaged.
TEST(BalanceSection, BuildingAndFigureValues) {
    const fixture::PackagesWorld game;
    const Balance& balance = game.world.balance;
    ASSERT_EQ(balance.building_values.size(), 32u);
    const Bytes buildings = fixture::payload_of([&](Writer& w) { write_building_values(w, balance); });
    EXPECT_EQ(buildings.size(), 4u + 32 * 9);
    const auto read =
        fixture::read_payload(buildings, [&](Reader& in) { return read_building_values(in, game.table); });
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value, balance.building_values);
    const Bytes figures = fixture::payload_of([&](Writer& w) { write_figure_values(w, balance); });
    const auto figures_read =
        fixture::read_payload(figures, [](Reader& in) { return read_figure_values(in); });
    ASSERT_TRUE(figures_read.whole);
    EXPECT_EQ(figures_read.value, balance.figure_values);

    const auto value = [](std::uint32_t id, std::uint8_t type, std::uint32_t v) {
        return fixture::payload_of([&](Writer& w) {
            w.u32(id);
            w.u8(type);
            w.u32(v);
        });
    };
    const auto list = [](std::initializer_list<Bytes> elements) {
        // Only the low byte of the count is filled in, so a list made here can have at most 255
        // elements.
        Bytes bytes = {static_cast<std::uint8_t>(elements.size()), 0, 0, 0};
        for (const Bytes& e : elements) bytes.insert(bytes.end(), e.begin(), e.end());
        return bytes;
    };
    // The figures flag picks the reader, since both kinds of list share the nine-byte element but
    // have their own ids, types and ranges. The last case announces two elements and brings the
    // bytes of one.
    const struct {
        const char* what;
        Bytes payload;
        bool figures;
        bool whole;
    } cases[] = {
        {"no values", Bytes{0, 0, 0, 0}, false, true},
        {"no figure values", Bytes{0, 0, 0, 0}, true, true},
        {"building type 16", list({value(fixture::kHouse, 16, 1)}), false, false},
        {"building 19999", list({value(19999, 0, 1)}), false, false},
        {"radius 33", list({value(fixture::kHouse, 12, 33)}), false, false},
        {"radius 32", list({value(fixture::kHouse, 12, 32)}), false, true},
        {"a building and type twice", list({value(fixture::kHouse, 3, 5), value(fixture::kHouse, 3, 6)}),
         false, false},
        {"buildings out of order", list({value(fixture::kMarket, 3, 5), value(fixture::kHouse, 3, 5)}), false,
         false},
        {"figure 1024", list({value(1024, 0, 1)}), true, false},
        {"figure type 12", list({value(3, 12, 1)}), true, false},
        {"holds 9", list({value(3, 10, 9)}), true, false},
        {"figures out of order", list({value(4, 0, 5), value(3, 1, 5)}), true, false},
        {"a count beyond the bytes", Bytes{2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.figures) {
            EXPECT_EQ(
                fixture::read_payload(c.payload, [](Reader& in) { return read_figure_values(in); }).whole,
                c.whole);
        } else {
            EXPECT_EQ(fixture::read_payload(c.payload,
                                            [&](Reader& in) { return read_building_values(in, game.table); })
                          .whole,
                      c.whole);
        }
    }
    // An unknown type is kept as type 0.
    const auto unknown = fixture::read_payload(list({value(fixture::kHouse, 16, 1)}), [&](Reader& in) {
        return read_building_values(in, game.table);
    });
    // The table above shows this list refused, yet its element stays in the value, with 0 in place
    // of the type 16.
    ASSERT_EQ(unknown.value.size(), 1u);
    EXPECT_EQ(unknown.value[0].type, 0);
}

}  // namespace
}  // namespace tavro::sim::save
