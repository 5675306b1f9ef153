/*
 * Checks three rules of a climate: which of its names is shown, how large its share is in a given
 * kind of world, and which lists of climates are valid. The first two are lookups with a fallback
 * when the exact key is missing. Validity is judged over the whole list, because the number of
 * climates and the uniqueness of their ids cannot be seen from one entry.
 */
#include "sim/world/climate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::sim {
namespace {

// The cases all ask for "de" and take away one more source of a name each time. With only "it" and
// "fr" left, "fr" sorts first and gives "Cote"; with no names at all the id is shown.
TEST(Climate, NameByLanguageThenForEveryLanguageThenEnglishThenSmallestCodeThenId) {
    const struct {
        const char* what;
        std::map<std::string, std::string, std::less<>> names;
        std::string expected;
    } cases[] = {
        {"the language's own", {{"", "any"}, {"de", "Kueste"}, {"en", "Coast"}}, "Kueste"},
        {"one for every language", {{"", "any"}, {"en", "Coast"}}, "any"},
        {"English", {{"en", "Coast"}, {"fr", "Cote"}}, "Coast"},
        {"the smallest code", {{"it", "Costa"}, {"fr", "Cote"}}, "Cote"},
        {"none", {}, "pk:coast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The values are matched to the members by position, so reordering the members of Climate
        // means reordering them here.
        Climate climate{"pk:coast", 0, 0, c.names, {}, {}, 0, {}};
        EXPECT_EQ(climate.name("de"), c.expected);
    }
}

}  // namespace
}  // namespace tavro::sim

namespace tavro::sim {
namespace {

TEST(Climate, TheShareOfAKindOfWorldElseTheGeneralOne) {
    Climate climate;
    climate.share = 10;
    // The explicit 0 matters: an entry that is present counts even when it is zero, and only a
    // missing one falls back to the general 10.
    climate.shares = {{"archipelago", 0}, {"pkg:giants", 70}};
    EXPECT_EQ(climate.share_in("continents"), 10);
    EXPECT_EQ(climate.share_in("archipelago"), 0);
    EXPECT_EQ(climate.share_in("pkg:giants"), 70);
}

TEST(Climate, ValidClimates) {
    const auto good = [](std::string id) {
        Climate c;
        c.id = std::move(id);
        // Bits 1 to 6, the full range allowed; the cases below set bit 0 and bit 7 to be refused.
        c.crops = 0x7E;
        return c;
    };
    const struct {
        const char* what;
        void (*change)(std::vector<Climate>&);
        bool valid;
    } cases[] = {
        {"none", [](std::vector<Climate>& list) { list.clear(); }, true},
        {"two of their own", [](std::vector<Climate>&) {}, true},
        {"33 climates",
         [](std::vector<Climate>& list) {
             const Climate model = list[0];
             // 31 copies on top of the two good climates make 33. Each gets its own id, so that
             // the list is not refused for a repeated one.
             for (int i = 0; i < 31; ++i) {
                 list.push_back(model);
                 list.back().id = "p:" + std::to_string(i);
             }
         },
         false},
        {"an empty id", [](std::vector<Climate>& list) { list[1].id.clear(); }, false},
        {"the same id twice", [](std::vector<Climate>& list) { list[1].id = list[0].id; }, false},
        {"like 2", [](std::vector<Climate>& list) { list[0].like = 2; }, false},
        {"crops bit 0", [](std::vector<Climate>& list) { list[0].crops = 0x01; }, false},
        {"crops bit 7", [](std::vector<Climate>& list) { list[0].crops = 0x80; }, false},
        {"share 101", [](std::vector<Climate>& list) { list[0].share = 101; }, false},
        {"17 trees", [](std::vector<Climate>& list) { list[0].trees.assign(17, 1); }, false},
        {"16 kinds of ground", [](std::vector<Climate>& list) { list[0].ground.assign(16, 1); }, true},
        {"17 kinds of ground", [](std::vector<Climate>& list) { list[0].ground.assign(17, 1); }, false},
        {"33 shares",
         [](std::vector<Climate>& list) {
             // The keys must differ, as a repeated key would overwrite its entry instead of adding
             // to the count.
             for (int i = 0; i < 33; ++i) list[0].shares["w" + std::to_string(i)] = 1;
         },
         false},
        {"a share of a package's kind of world",
         [](std::vector<Climate>& list) { list[0].shares["pkg:gr\xc3\xbcne Inseln"] = 100; }, true},
        {"a share of no kind of world", [](std::vector<Climate>& list) { list[0].shares["a\tb"] = 1; },
         false},
        {"a share of 101", [](std::vector<Climate>& list) { list[0].shares["giants"] = 101; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new valid pair, so its verdict rests on its own change alone.
        std::vector<Climate> list = {good("pk:a"), good("pk:b")};
        c.change(list);
        EXPECT_EQ(valid(list), c.valid);
    }
}

}  // namespace
}  // namespace tavro::sim
