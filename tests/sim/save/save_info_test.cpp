#include "sim/save/save_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavro::sim {
namespace {

TEST(SaveInfo, RefusesEveryHeadUntilOwnSavegamesCanBeRead) {
    const std::vector<std::uint8_t> head(64, 0);
    for (const auto& info : {save_info(head, 1000000), save_info(head), save_info({})}) {
        ASSERT_FALSE(info.ok());
        EXPECT_EQ(info.error().kind, halvkit::core::ErrorKind::unsupported);
        EXPECT_EQ(info.error().message, "savegame: this version cannot read savegames yet");
    }
}

}  // namespace
}  // namespace tavro::sim
