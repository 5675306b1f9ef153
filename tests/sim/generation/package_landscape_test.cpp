#include "sim/generation/package_landscape.h"

#include <gtest/gtest.h>

namespace tavro::sim {
namespace {

TEST(PackageLandscape, TitleFallsBackInTurn) {
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> titles;
        const char* language;
        const char* title;
    };
    const Case cases[] = {
        {"the language's own", {{"", "plain"}, {"de", "Inseln"}, {"en", "Islands"}}, "de", "Inseln"},
        {"the one without a language", {{"", "plain"}, {"en", "Islands"}}, "de", "plain"},
        {"English", {{"en", "Islands"}, {"fr", "Iles"}}, "de", "Islands"},
        {"the smallest code", {{"fr", "Iles"}, {"it", "Isole"}}, "de", "Iles"},
        {"the name", {}, "de", "pack:isles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageLandscape preset;
        preset.name = "pack:isles";
        preset.titles = c.titles;
        EXPECT_EQ(preset.title(c.language), c.title);
    }
}

}  // namespace
}  // namespace tavro::sim
