#include "assets/own_buildings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace own_buildings_test {

namespace ta = tavro::assets;

TEST(OwnServices, CollectTheFullIdsOfServicesOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::string text;
        std::vector<std::string> services;
        std::vector<std::string> warnings;
    };
    std::vector<std::string> forty_nine;
    for (int i = 0; i < 49; ++i) forty_nine.push_back("other:s" + std::to_string(i));
    std::vector<std::string> fifty = forty_nine;
    fifty.push_back("pack:fiftieth");
    const std::vector<Case> cases = {
        {"a new building and a replacement",
         {},
         "[chapel]\nservice = true\n[\"other:inn\"]\nservice = true\n",
         {"pack:chapel", "other:inn"},
         {}},
        {"false, a string and a number are no services",
         {},
         "[a]\nservice = false\n[b]\nservice = \"true\"\n[c]\nservice = 1\n[d]\nlike = \"halvoria:castle\"\n",
         {},
         {}},
        {"a name already there", {"pack:chapel"}, "[chapel]\nservice = true\n", {"pack:chapel"}, {}},
        {"the name rule is not checked", {}, "[Chapel]\nservice = true\n", {"pack:Chapel"}, {}},
        {"keys before the first header", {}, "service = true\n", {}, {}},
        {"a file that does not parse is passed over silently", {}, "[chapel]\nservice = ", {}, {}},
        {"the 50th is taken, the 51st warned about",
         forty_nine,
         "[fiftieth]\nservice = true\n[fifty_first]\nlike = \"halvoria:castle\"\nservice = true\n"
         "[\"other:s0\"]\nservice = true\n",
         fifty,
         {"pack/own_buildings.toml line 5: pack:fifty_first: a game has at most 50 public buildings of a "
          "kind of "
          "their own; it counts as the building it copies"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> services = c.before;
        std::vector<std::string> warnings;
        ta::own_services(services, "pack", c.text, warnings);
        EXPECT_EQ(services, c.services);
        EXPECT_EQ(warnings, c.warnings);
    }
}

}  // namespace own_buildings_test
