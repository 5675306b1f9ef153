#include "sim/world/climate.h"

#include <gtest/gtest.h>

namespace tavro::sim {
namespace {

TEST(Climate, NameByLanguageThenForEveryLanguageThenEnglishThenId) {
    const struct {
        const char* what;
        std::map<std::string, std::string, std::less<>> names;
        std::string expected;
    } cases[] = {
        {"the language's own", {{"", "any"}, {"de", "Kueste"}, {"en", "Coast"}}, "Kueste"},
        {"one for every language", {{"", "any"}, {"en", "Coast"}}, "any"},
        {"English", {{"en", "Coast"}, {"fr", "Cote"}}, "Coast"},
        {"none", {{"fr", "Cote"}}, "pk:coast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Climate climate{"pk:coast", 0, 0, c.names, {}, {}, 0, {}};
        EXPECT_EQ(climate.name("de"), c.expected);
    }
}

}  // namespace
}  // namespace tavro::sim
