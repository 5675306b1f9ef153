/*
 * Checks that comparing two lists of records goes by their members and their number, and not by
 * the bytes that happen to lie between members. Each case changes a copy of one base list, and the
 * result is held against the expected answer and against the vector's own comparison.
 */
#include "halvkit/core/equal_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace hc = halvkit::core;

namespace {

// Three bytes of members and one between them.
struct GappedRecord {
    std::uint16_t value = 0;
    std::uint8_t flag = 0;
    // The defaulted comparison looks at the two members only and so defines what equal means here.
    friend bool operator==(const GappedRecord&, const GappedRecord&) = default;
};

// Records 0, 1, 2... written member by member over bytes of `fill`.
std::vector<GappedRecord> gapped_records(std::size_t count, std::uint8_t fill) {
    std::vector<GappedRecord> records(count);
    // The fill has to come before the members are written, or it would overwrite them.
    std::memset(static_cast<void*>(records.data()), fill, count * sizeof(GappedRecord));
    for (std::size_t i = 0; i < count; ++i) {
        records[i].value = static_cast<std::uint16_t>(i);
        // Flags stay within 0 to 2, so the 7 and 9 set by the cases are real changes.
        records[i].flag = static_cast<std::uint8_t>(i % 3);
    }
    return records;
}

}  // namespace

TEST(EqualRecords, ListsAreEqualExactlyWhenEveryRecordIs) {
    // More records than one stretch holds, so that a difference falls in the
    // first, a middle and the last stretch.
    constexpr std::size_t kCount = 3000;
    const std::vector<GappedRecord> base = gapped_records(kCount, 0);
    struct Case {
        std::string name;
        std::function<void(std::vector<GappedRecord>&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"unchanged", [](std::vector<GappedRecord>&) {}, true},
        {"other bytes between the members",
         [](std::vector<GappedRecord>& r) { r = gapped_records(kCount, 0xA5); }, true},
        {"the first record", [](std::vector<GappedRecord>& r) { r.front().flag = 7; }, false},
        {"a middle record", [](std::vector<GappedRecord>& r) { ++r[1500].value; }, false},
        {"the last record", [](std::vector<GappedRecord>& r) { r.back().flag = 9; }, false},
        {"a record over other bytes",
         [](std::vector<GappedRecord>& r) {
             r = gapped_records(kCount, 0xA5);
             // The fill differs throughout but only this last record has another value, 1 instead
             // of 2999, so a comparison that stops early would miss it.
             r[2999].value = 1;
         },
         false},
        {"one record fewer", [](std::vector<GappedRecord>& r) { r.pop_back(); }, false},
        {"none", [](std::vector<GappedRecord>& r) { r.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GappedRecord> other = base;
        c.change(other);
        EXPECT_EQ(hc::equal_records(other, base), c.equal);
        // Both orders, so that the shorter list stands once on each side.
        EXPECT_EQ(hc::equal_records(base, other), c.equal);
        // Checks the expectation in the case itself, independently of the function under test.
        EXPECT_EQ(other == base, c.equal);
    }
    EXPECT_TRUE(hc::equal_records(std::vector<GappedRecord>{}, std::vector<GappedRecord>{}));
}
