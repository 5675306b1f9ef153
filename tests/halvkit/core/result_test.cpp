#include "halvkit/core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace hc = halvkit::core;

TEST(Result, IndexTellsValueFromError) {
    hc::Result<hc::Ok> ok = hc::Ok{};
    hc::Result<hc::Ok> failed = hc::Error{hc::ErrorKind::io, "cannot read file: x"};
    EXPECT_EQ(ok.index(), 0u);
    EXPECT_EQ(failed.index(), 1u);
    EXPECT_EQ(std::get<1>(failed).message, "cannot read file: x");
}

TEST(Result, KindsKeepTheirNumbers) {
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

TEST(Result, MoveOnlyValuesMoveThrough) {
    hc::Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
    hc::Result<std::unique_ptr<int>> moved = std::move(r);
    ASSERT_EQ(moved.index(), 0u);
    std::unique_ptr<int> value = std::get<0>(std::move(moved));
    EXPECT_EQ(*value, 7);
}

TEST(Result, ContextGoesInFrontAndKeepsTheKind) {
    const hc::Error inner{hc::ErrorKind::damaged, "truncated chunk header at offset 3"};
    const hc::Error outer = hc::with_context(inner, "maps/a.szs");
    EXPECT_EQ(outer.kind, hc::ErrorKind::damaged);
    EXPECT_EQ(outer.message, "maps/a.szs: truncated chunk header at offset 3");
}

TEST(Result, TakingTheWrongAlternativeThrows) {
    hc::Result<std::vector<int>> r = hc::Error{hc::ErrorKind::limit, "too many"};
    EXPECT_THROW((void)std::get<0>(r), std::bad_variant_access);
}
