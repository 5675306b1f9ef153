/*
 * Checks the reading and writing of single values, strings and lists that section payloads are
 * built from. Two helpers run a test's body over a fresh writer or reader and hand back the bytes,
 * or the reader's state and position. The tests pin down the byte layout, a little-endian count of
 * four bytes before the elements, and what a failed read leaves behind. Failure is sticky: once a
 * read runs short, the reader never reports ok again, so a caller can read on and ask once at the
 * end.
 */
#include "sim/save/payload.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One payload read by `read`; whether the reader still holds and where it stands.
struct PayloadRead {
    bool ok = false;
    std::uint64_t position = 0;
};

// The body's own results travel out through what it captures. The position is taken from the byte
// reader underneath, so it shows how far the bytes were really consumed, also after a failure.
template <typename Body>
PayloadRead read_payload(const Bytes& bytes, const Body& body) {
    halvkit::core::ByteReader in(bytes);
    StateIn state(in);
    Reader reader{state};
    body(reader);
    return {reader.ok(), in.position()};
}

template <typename Body>
Bytes payload_written(const Body& body) {
    halvkit::core::ByteWriter out;
    Writer writer{out};
    body(writer);
    return out.bytes;
}

TEST(Payload, AShortReadGivesZeroAndStaysFailed) {
    const Bytes bytes = {1, 2, 3};
    halvkit::core::ByteReader in(bytes);
    StateIn state(in);
    Reader reader{state};
    // Four bytes are asked for and three are there: the result is 0 and nothing is consumed, which
    // is why the next read still gets the first byte.
    EXPECT_EQ(reader.u32(), 0u);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(in.position(), 0u);
    // A narrower read still finds its bytes, but the payload stays damaged.
    EXPECT_EQ(reader.u8(), 1);
    // The low byte comes first: 2 and 3 give 0x0302.
    EXPECT_EQ(reader.u16(), 0x0302);
    EXPECT_FALSE(reader.ok());

    const Bytes signed_values = payload_written([](Writer& w) {
        w.i32(-2);
        w.boolean(true);
        w.i64(-1);
    });
    // The returned state is not needed, since ok is checked inside the body after the last read.
    read_payload(signed_values, [](Reader& r) {
        EXPECT_EQ(r.i32(), -2);
        EXPECT_TRUE(r.boolean());
        EXPECT_EQ(r.i64(), -1);
        EXPECT_TRUE(r.ok());
    });
}

TEST(Payload, EmptyListsAndStringsAreFourZeroBytes) {
    const Bytes zero = {0, 0, 0, 0};
    EXPECT_EQ(payload_written([](Writer& w) { w.string(""); }), zero);
    EXPECT_EQ(payload_written([](Writer& w) { w.u8s({}); }), zero);
    EXPECT_EQ(payload_written([](Writer& w) { w.u32s({}); }), zero);
    EXPECT_EQ(payload_written([](Writer& w) { w.bools({}); }), zero);
    // The size argument, 9 here, leaves no trace in the bytes of an empty list.
    EXPECT_EQ(payload_written([](Writer& w) { w.list(std::vector<int>{}, 9, [](int) {}); }), zero);
    // Starts filled to show that reading an empty list clears the target.
    std::vector<std::uint16_t> list = {7};
    const PayloadRead back =
        read_payload(zero, [&](Reader& r) { r.list(list, 2, [&](std::uint16_t& v) { v = r.u16(); }); });
    EXPECT_TRUE(back.ok);
    EXPECT_TRUE(list.empty());
}

TEST(Payload, WordsRoundTrip) {
    const Bytes bytes = payload_written([](Writer& w) {
        w.string("Bucht");
        w.u8s(Bytes{1, 2, 255});
        w.u32s(std::vector<std::uint32_t>{0x01020304, 7});
        w.bools({true, false, true});
        w.list(std::vector<std::uint16_t>{5, 6}, 2, [&](std::uint16_t v) { w.u16(v); });
    });
    // Each term is the four-byte count plus the elements, such as 4 + 5 for "Bucht" and 4 + 2 * 4
    // for the two u32. Nothing in the 43 bytes marks a type, so values must be read in the order
    // they were written.
    EXPECT_EQ(bytes.size(), 9u + 7u + 12u + 7u + 8u);
    std::string text;
    Bytes u8s;
    std::vector<std::uint32_t> u32s;
    std::vector<bool> bools;
    std::vector<std::uint16_t> list;
    const PayloadRead back = read_payload(bytes, [&](Reader& r) {
        r.string(text);
        r.u8s(u8s);
        r.u32s(u32s);
        r.bools(bools);
        r.list(list, 2, [&](std::uint16_t& v) { v = r.u16(); });
    });
    EXPECT_TRUE(back.ok);
    // Ending exactly at the last byte shows that the readers consume what the writers produced, no
    // more and no less.
    EXPECT_EQ(back.position, bytes.size());
    EXPECT_EQ(text, "Bucht");
    EXPECT_EQ(u8s, (Bytes{1, 2, 255}));
    EXPECT_EQ(u32s, (std::vector<std::uint32_t>{0x01020304, 7}));
    EXPECT_EQ(bools, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(list, (std::vector<std::uint16_t>{5, 6}));
}

// The count is tested against the bytes after it at the element's least
// size before anything is appended.
TEST(Payload, ListCountsThatTheBytesCannotHold) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        // The size expected of both lists after reading; a refused count must leave them empty.
        std::size_t elements;
    };
    const Case cases[] = {
        {"three u32 in exactly 12 bytes", {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, true, 3},
        {"three u32 in 11 bytes", {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0}, false, 0},
        {"a count of 2^32 - 1", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}, false, 0},
        {"a count cut off", {3, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both targets start with an old element, so 3 elements after a good read and 0 after a
        // bad one also prove that it was dropped.
        std::vector<std::uint32_t> listed = {9};
        std::vector<std::uint32_t> words = {9};
        const PayloadRead by_list = read_payload(
            c.bytes, [&](Reader& r) { r.list(listed, 4, [&](std::uint32_t& v) { v = r.u32(); }); });
        const PayloadRead by_words = read_payload(c.bytes, [&](Reader& r) { r.u32s(words); });
        EXPECT_EQ(by_list.ok, c.ok);
        EXPECT_EQ(by_words.ok, c.ok);
        EXPECT_EQ(listed.size(), c.elements);
        // The general list reader and the one for u32 must agree in each case, on failure too.
        EXPECT_EQ(words, listed);
    }
    // Without a least size the count is believed, and the reading ends at
    // the first element that fails, which stays as far as it was read.
    std::vector<std::uint16_t> list;
    const PayloadRead open = read_payload(Bytes{200, 0, 0, 0, 1, 0, 2}, [&](Reader& r) {
        r.list(list, 0, [&](std::uint16_t& v) { v = r.u16(); });
    });
    EXPECT_FALSE(open.ok);
    // The count claims 200. Bytes 1, 0 give the first element 1; the second finds only the byte 2,
    // so u16 gives 0 and that element stays in the list.
    EXPECT_EQ(list, (std::vector<std::uint16_t>{1, 0}));
}

TEST(Payload, StringsAndBoolsLongerThanTheBytes) {
    std::string text = "old";
    const PayloadRead cut = read_payload(Bytes{5, 0, 0, 0, 'a', 'b'}, [&](Reader& r) { r.string(text); });
    EXPECT_FALSE(cut.ok);
    // The count of 5 exceeds the 2 bytes left, so the old text is cleared and no partial "ab" is
    // kept.
    EXPECT_EQ(text, "");
    EXPECT_EQ(cut.position, 4u);  // just after the count

    std::vector<bool> bools;
    const PayloadRead whole = read_payload(Bytes{3, 0, 0, 0, 1, 2, 0}, [&](Reader& r) { r.bools(bools); });
    EXPECT_TRUE(whole.ok);
    // Any byte other than 0 seen here reads as true: the 2 becomes true like the 1.
    EXPECT_EQ(bools, (std::vector<bool>{true, true, false}));
    // Reuses the three values from the read before, so an empty result shows that a refused count
    // clears them.
    const PayloadRead longer = read_payload(Bytes{4, 0, 0, 0, 1, 2, 0}, [&](Reader& r) { r.bools(bools); });
    EXPECT_FALSE(longer.ok);
    EXPECT_TRUE(bools.empty());
}

}  // namespace
}  // namespace tavro::sim::save
