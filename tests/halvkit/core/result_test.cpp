/*
 * Pins down how a Result holds either a value or an Error, and how HALVKIT_TRY hands an error on
 * to the caller. The macro returns from the function it stands in, so small helper functions wrap
 * it and the tests look at what came out and how far the helper got. The last tests fix the
 * numbers of the error kinds and the form of a message with context.
 */
#include "halvkit/core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hc = halvkit::core;

namespace {

hc::Error failure(std::string message) {
    return hc::Error{hc::ErrorKind::damaged, std::move(message)};
}

// Three steps through the early return; `fail_at` picks the step that fails
// (0: none), `ran` counts the steps that were evaluated.
hc::Result<std::string> three_steps(int fail_at, int& ran) {
    const auto step = [&](int n) -> hc::Result<std::string> {
        ++ran;
        if (n == fail_at) return failure("step " + std::to_string(n));
        // Step 1 gives "a", step 2 "b" and step 3 "c", so the joined text also shows the order.
        return std::string(1, static_cast<char>('a' + n - 1));
    };
    // The macro's target can be a new variable, a const one or, as with `third`, an existing one
    // that is assigned. A failing step returns at once: with fail_at 2, `ran` stops at 2.
    HALVKIT_TRY(auto first, step(1));
    HALVKIT_TRY(const std::string second, step(2));
    std::string third;
    HALVKIT_TRY(third, step(3));
    return first + second + third;
}

hc::Result<hc::Ok> checked(bool fail) {
    // Both arms are spelled as Result<Ok> to give the conditional a single type.
    HALVKIT_TRY(std::ignore, fail ? hc::Result<hc::Ok>(failure("refused")) : hc::Result<hc::Ok>(hc::Ok{}));
    return hc::Ok{};
}

hc::Result<int> owned(hc::Result<std::unique_ptr<int>> made) {
    // A unique_ptr cannot be copied, so this compiles only while the macro moves the value out of
    // the result.
    HALVKIT_TRY(std::unique_ptr<int> value, std::move(made));
    return *value + 1;
}

}  // namespace

TEST(Result, OkValueAndError) {
    hc::Result<std::vector<int>> good = std::vector<int>{1, 2};
    const hc::Result<std::vector<int>> bad = failure("cut off");
    ASSERT_TRUE(good.ok());
    ASSERT_FALSE(bad.ok());
    // value() gives the held value itself, not a copy.
    good.value().push_back(3);
    EXPECT_EQ(good.value(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(bad.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(bad.error().message, "cut off");
    // Taken from an expiring result, the value and the error move out.
    const std::vector<int> taken = std::move(good).value();
    EXPECT_EQ(taken.size(), 3u);
    hc::Result<std::vector<int>> again = failure("gone");
    const hc::Error moved = std::move(again).error();
    EXPECT_EQ(moved.message, "gone");
    EXPECT_THROW((void)bad.value(), std::bad_variant_access);
    // The vector was moved out of `good` above, but it still holds the value alternative, so
    // asking for an error throws.
    EXPECT_THROW((void)good.error(), std::bad_variant_access);
}

TEST(Result, EarlyReturnPassesTheFirstErrorOnUnchanged) {
    struct Case {
        int fail_at;
        int ran;
        std::string outcome;
    };
    const Case cases[] = {{0, 3, "abc"}, {1, 1, "step 1"}, {2, 2, "step 2"}, {3, 3, "step 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail_at);
        int ran = 0;
        const auto r = three_steps(c.fail_at, ran);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(r.ok(), c.fail_at == 0);
        // Only the accessor that fits the outcome may run, as the other one throws.
        EXPECT_EQ(r.ok() ? r.value() : r.error().message, c.outcome);
        if (!r.ok()) {
            EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        }
    }
}

TEST(Result, EarlyReturnMovesTheValueOrIgnoresIt) {
    EXPECT_EQ(owned(std::make_unique<int>(6)).value(), 7);
    EXPECT_EQ(owned(failure("none")).error().message, "none");
    EXPECT_TRUE(checked(false).ok());
    EXPECT_EQ(checked(true).error().message, "refused");
}

TEST(Result, KindsKeepTheirNumbers) {
    // Inserting or reordering kinds shifts these numbers and fails here.
    EXPECT_EQ(static_cast<int>(hc::ErrorKind::io), 0);
    EXPECT_EQ(static_cast<int>(hc::ErrorKind::not_found), 1);
    EXPECT_EQ(static_cast<int>(hc::ErrorKind::damaged), 2);
    EXPECT_EQ(static_cast<int>(hc::ErrorKind::invalid), 3);
    EXPECT_EQ(static_cast<int>(hc::ErrorKind::limit), 4);
    EXPECT_EQ(static_cast<int>(hc::ErrorKind::unsupported), 5);
    EXPECT_EQ(static_cast<int>(hc::ErrorKind::platform), 6);
    EXPECT_EQ(static_cast<int>(hc::ErrorKind::script), 7);
    EXPECT_EQ(static_cast<int>(hc::ErrorKind::cancelled), 8);
    static_assert(sizeof(hc::ErrorKind) == 4);
}

TEST(Result, ContextGoesInFrontAndKeepsTheKind) {
    const hc::Error inner{hc::ErrorKind::damaged, "truncated chunk header at offset 3"};
    const hc::Error outer = hc::with_context(inner, "maps/a.szs");
    EXPECT_EQ(outer.kind, hc::ErrorKind::damaged);
    EXPECT_EQ(outer.message, "maps/a.szs: truncated chunk header at offset 3");
}
