/*
 * Covers the list of factions: the five built-in ones, lookup by id, behaviour by index, and the
 * changes a package makes through its factions.toml. Most of the weight lies in one table of
 * cases, where apply_faction_file edits a list in place, collects warnings and records which
 * faction takes the place of which. Each case states the expected result as an edit of the
 * starting list, so anything the file should have left alone is compared too. The last test runs
 * the sample package's text through the same path.
 */
#include "sim/world/faction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/halvwrite/sample_packages.h"

namespace tavro::sim {
namespace {

TEST(Factions, BaseFactions) {
    const auto factions = base_factions();
    // An assertion, because the loop below indexes five entries.
    ASSERT_EQ(factions.size(), 5u);
    const char* ids[] = {"halvoria:settlers", "halvoria:trader", "halvoria:pirates", "halvoria:natives",
                         "halvoria:neutral"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(factions[i].id, ids[i]);
        // The position in the base list equals the numeric value of the behaviour. The helper
        // added() relies on this order when it picks a base faction by number.
        EXPECT_EQ(static_cast<int>(factions[i].behaviour), static_cast<int>(i));
    }
}

TEST(Factions, FindFaction) {
    auto factions = base_factions();
    // A second faction with the pirates' id at index 5; the lookup must still answer 2, the first
    // match.
    factions.push_back(factions[2]);
    EXPECT_EQ(find_faction(factions, "halvoria:pirates"), std::optional<std::uint8_t>{2});
    EXPECT_EQ(find_faction(factions, "halvoria:neutral"), std::optional<std::uint8_t>{4});
    // Ids are compared with regard to case.
    EXPECT_EQ(find_faction(factions, "halvoria:Pirates"), std::nullopt);
    EXPECT_EQ(find_faction(factions, ""), std::nullopt);
    EXPECT_EQ(find_faction({}, "halvoria:settlers"), std::nullopt);
}

TEST(Factions, BehaviourOfAnIndexOutOfRangeIsFactionZeros) {
    auto factions = base_factions();
    EXPECT_EQ(behaviour_of(factions, 3), FactionBehaviour::natives);
    EXPECT_EQ(behaviour_of(factions, 200), FactionBehaviour::settlers);
    // After the swap the fallback has to follow whatever stands at index 0, so it is not a fixed
    // answer of settlers.
    std::swap(factions[0], factions[2]);
    EXPECT_EQ(behaviour_of(factions, 200), FactionBehaviour::pirates);
}

TEST(Factions, BehavioursAreShownByTheirWords) {
    EXPECT_EQ(behaviour_name(FactionBehaviour::settlers), "settlers");
    // The word shown differs from the word in a file, which is "trader"; a case further down has
    // "free trader" refused there.
    EXPECT_EQ(behaviour_name(FactionBehaviour::free_trader), "free trader");
    EXPECT_EQ(behaviour_name(FactionBehaviour::pirates), "pirates");
    EXPECT_EQ(behaviour_name(FactionBehaviour::natives), "natives");
    EXPECT_EQ(behaviour_name(FactionBehaviour::neutral), "neutral");
    // 5 is one past the last behaviour and must give a placeholder.
    EXPECT_EQ(behaviour_name(static_cast<FactionBehaviour>(5)), "?");
}

using Lines = std::vector<std::string>;
using Replacements = std::vector<FactionReplacement>;

// The faction list as a package loaded earlier left it: the base factions,
// then pk:mine (pirates) when `with_mine`, then fillers up to `size`.
std::vector<Faction> earlier_factions(bool with_mine, std::size_t size) {
    // pk:mine, when wanted, lands at index 5, right behind the base factions; the cases that edit
    // f[5] depend on it.
    std::vector<Faction> factions = base_factions();
    if (with_mine) {
        factions.push_back(factions[2]);
        factions.back().id = "pk:mine";
    }
    // A size below the present length adds nothing, so 0 means no fillers. The number in the id is
    // the length after the push: the first filler behind five base factions is filler:f6. That
    // keeps the ids distinct.
    while (factions.size() < size) {
        factions.push_back(factions[0]);
        factions.back().id = "filler:f" + std::to_string(factions.size());
    }
    return factions;
}

// Expects a new faction to start as a full copy of the base faction with the same behaviour,
// differing only in its id. The first argument is therefore both the behaviour's number and an
// index into the base list.
Faction added(std::size_t behaviour, std::string id) {
    Faction faction = base_factions()[behaviour];
    faction.id = std::move(id);
    return faction;
}

TEST(FactionsFile, AddsRenamesAndRetunesFactions) {
    using Change = void (*)(std::vector<Faction>&);
    const Change none = [](std::vector<Faction>&) {};
    const struct {
        const char* what;
        // A table name without a prefix belongs to this package: [mine] is pk:mine under "pk" and
        // other:mine under "other". A quoted full id can reach a faction of another package, but
        // only to change it, never to add it.
        const char* package;
        std::string text;
        bool with_mine;
        // The list holds at most 255 factions. From 254 one more fits; from 255 the new one is
        // passed over with a warning, while the change to halvoria:pirates in the same file still
        // takes effect.
        std::size_t size;
        // Makes the expected list out of the starting one. A plain function pointer is enough,
        // since the lambdas capture nothing.
        Change change;
        Lines warnings;  // after "<package>/factions.toml line "
        // Pairs of the replaced id and the id that takes its place. A replacement must come from
        // the package's own faction and name a different, existing one of the same behaviour. If
        // it is refused, the faction itself is still added or changed and only the pair is
        // missing.
        Replacements replacements;
    } cases[] = {
        {"an empty file", "pk", "", false, 0, none, {}, {}},
        {"only comments", "pk", "# nothing\n\n", false, 0, none, {}, {}},
        {"a new faction with the pirates' numbers",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\n",
         false,
         0,
         [](auto& f) { f.push_back(added(2, "pk:mine")); },
         {},
         {}},
        {"the same table in another package",
         "other",
         "[mine]\nbehaviour = \"pirates\"\n",
         true,
         0,
         [](auto& f) { f.push_back(added(2, "other:mine")); },
         {},
         {}},
        {"another package's faction loaded before",
         "other",
         "[\"pk:mine\"]\nname.en = \"Mine\"\n",
         true,
         0,
         [](auto& f) {
             // Only the name changes. An existing faction needs no 'behaviour' in its table,
             // unlike a new one.
             f[5].names = {{"en", "Mine"}};
         },
         {},
         {}},
        {"another package's faction not loaded before",
         "other",
         "[\"pk:mine\"]\nbehaviour = \"pirates\"\n",
         false,
         0,
         none,
         {"1: there is no faction pk:mine to change; a package adds factions only under its own name"},
         {}},
        {"two tables of one faction",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\n[\"pk:mine\"]\nnests.max = 9\nbehaviour = \"pirates\"\n",
         false,
         0,
         [](auto& f) {
             // [mine] and ["pk:mine"] are the same faction, so the second table retunes what the
             // first one added instead of adding another. Repeating the same behaviour draws no
             // warning; a different one does, as the next case shows.
             f.push_back(added(2, "pk:mine"));
             f.back().nest_scaling.max = 9;
         },
         {},
         {}},
        {"a behaviour changed",
         "pk",
         "[mine]\nbehaviour = \"natives\"\nreach_players = 0\n",
         true,
         0,
         [](auto& f) { f[5].reach_players = 0; },
         {"2: 'behaviour' is given when a faction is added and stays as it is"},
         {}},
        {"a behaviour that is not a word",
         "pk",
         "[mine]\nbehaviour = 2\n",
         true,
         0,
         none,
         {"2: 'behaviour' is given when a faction is added and stays as it is"},
         {}},
        {"free trader is no word",
         "pk",
         "[mine]\nbehaviour = \"free trader\"\n",
         false,
         0,
         none,
         {"1: the new faction pk:mine needs 'behaviour': settlers, trader, pirates, natives or neutral"},
         {}},
        {"no behaviour",
         "pk",
         "[mine]\nname.en = \"x\"\n",
         false,
         0,
         none,
         {"1: the new faction pk:mine needs 'behaviour': settlers, trader, pirates, natives or neutral"},
         {}},
        {"a trader",
         "pk",
         "[fair]\nbehaviour = \"trader\"\n",
         false,
         0,
         [](auto& f) { f.push_back(added(1, "pk:fair")); },
         {},
         {}},
        {"255 factions",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\n[\"halvoria:pirates\"]\nnests.min = 3\n",
         false,
         255,
         [](auto& f) { f[2].nest_scaling.min = 3; },
         {"1: there are 255 factions already; pk:mine is passed over"},
         {}},
        {"254 factions",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\n",
         false,
         254,
         [](auto& f) { f.push_back(added(2, "pk:mine")); },
         {},
         {}},
        {"a name given again",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\nname.en = \"A\"\nname.de = \"B\"\n[\"pk:mine\"]\nname.en = "
         "\"C\"\n",
         false,
         0,
         [](auto& f) {
             f.push_back(added(2, "pk:mine"));
             // Names are merged language by language: "C" from the second table replaces "A", and
             // the German name given only in the first one stays.
             f.back().names = {{"de", "B"}, {"en", "C"}};
         },
         {},
         {}},
        {"names of every letter",
         "pk",
         "[\"halvoria:natives\"]\nname.pt-BR = \"Nativos\"\nname.EN = \"Natives\"\nname.de = "
         "\"Eingeb\u00f6rene\"\n",
         false,
         0,
         [](auto& f) {
             // Language codes keep their case and their hyphen. The o with two dots is expected
             // back as the single byte 0xF6, so names are held in a one-byte character set and not
             // in the UTF-8 of the file.
             f[3].names = {{"pt-BR", "Nativos"}, {"EN", "Natives"}, {"de", "Eingeb\xf6rene"}};
         },
         {},
         {}},
        {"names refused",
         "pk",
         "[\"halvoria:natives\"]\nname.e1 = \"x\"\n\"name.\" = \"x\"\nname.abcdefghijklmnopq = \"x\"\n"
         "name.abcdefghijklmnop = \"x\"\nname.en = \"\"\nname.de = 1\n",
         false,
         0,
         [](auto& f) {
             f[3].names = {{"abcdefghijklmnop", "x"}};
         },
         {"2: 'name.e1' must be name.<language> = \"a name\"",
          "3: 'name.' must be name.<language> = \"a name\"",
          "4: 'name.abcdefghijklmnopq' must be name.<language> = \"a name\"",
          "6: 'name.en' must be name.<language> = \"a name\"",
          "7: 'name.de' must be name.<language> = \"a name\""},
         {}},
        {"numbers",
         "pk",
         "[\"halvoria:pirates\"]\nnests.per = 0\nnests.base = 65535\nships.from = 7\nships.max = 65536\n"
         "nests.min = -1\nnests.from = \"2\"\nreach_players = 12\nships.count = 1\n",
         false,
         0,
         [](auto& f) {
             f[2].nest_scaling.per = 0;
             f[2].nest_scaling.base = 65535;
             f[2].ship_scaling.from = 7;
             f[2].reach_players = 12;
         },
         {"5: 'ships.max' must be a number from 0 to 65535",
          "6: 'nests.min' must be a number from 0 to 65535",
          "7: 'nests.from' must be a number from 0 to 65535", "9: unknown field 'ships.count'"},
         {}},
        {"scripted",
         "pk",
         "[\"halvoria:trader\"]\nscripted = true\n[\"halvoria:natives\"]\nscripted = true\n"
         "[\"halvoria:neutral\"]\nscripted = false\n[\"halvoria:pirates\"]\nscripted = true\n"
         "[\"halvoria:settlers\"]\nscripted = 1\n",
         false,
         0,
         [](auto& f) { f[2].scripted = true; },
         {"2: 'scripted' is for factions of settlers or pirates; the game steers free trader",
          "4: 'scripted' is for factions of settlers or pirates; the game steers natives",
          "10: 'scripted' must be true or false"},
         {}},
        {"a replacement",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\nreplaces = \"halvoria:pirates\"\n",
         false,
         0,
         [](auto& f) { f.push_back(added(2, "pk:mine")); },
         {},
         {{"halvoria:pirates", "pk:mine"}}},
        {"a bare word is the package's",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\nreplaces = \"pirates\"\n",
         false,
         0,
         [](auto& f) { f.push_back(added(2, "pk:mine")); },
         {"3: 'replaces' names no other faction"},
         {}},
        {"another of the package's",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\n[pirates]\nbehaviour = \"pirates\"\nreplaces = \"mine\"\n",
         false,
         0,
         [](auto& f) {
             // "mine" without a prefix is looked up as pk:mine, which the first table has just
             // added. The same rule makes a bare "pirates" in the earlier case mean pk:pirates, so
             // the base pirates have to be named by their full id.
             f.push_back(added(2, "pk:mine"));
             f.push_back(added(2, "pk:pirates"));
         },
         {},
         {{"pk:mine", "pk:pirates"}}},
        {"itself",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\nreplaces = \"pk:mine\"\n",
         false,
         0,
         [](auto& f) { f.push_back(added(2, "pk:mine")); },
         {"3: 'replaces' names no other faction"},
         {}},
        {"another behaviour",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\nreplaces = \"halvoria:natives\"\n",
         false,
         0,
         [](auto& f) { f.push_back(added(2, "pk:mine")); },
         {"3: 'replaces' names a faction of another behaviour"},
         {}},
        {"no text",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\nreplaces = true\n",
         false,
         0,
         [](auto& f) { f.push_back(added(2, "pk:mine")); },
         {"3: 'replaces' names no other faction"},
         {}},
        {"a base faction replaces",
         "pk",
         "[\"halvoria:natives\"]\nname.en = \"Islanders\"\nreplaces = \"halvoria:neutral\"\n",
         false,
         0,
         [](auto& f) {
             // The name is kept although 'replaces' in the same table is refused.
             f[3].names = {{"en", "Islanders"}};
         },
         {"3: 'replaces' is for the package's own factions"},
         {}},
        {"another package's faction replaces",
         "other",
         "[\"pk:mine\"]\nreplaces = \"halvoria:pirates\"\n",
         true,
         0,
         none,
         {"2: 'replaces' is for the package's own factions"},
         {}},
        {"fields before the first table",
         "pk",
         "\nbehaviour = \"pirates\"\nname.en = \"x\"\n[mine]\nbehaviour = \"pirates\"\n",
         false,
         0,
         [](auto& f) { f.push_back(added(2, "pk:mine")); },
         {"2: fields before the first [faction] belong to none and are passed over"},
         {}},
        {"a file that does not parse",
         "pk",
         "[mine]\nbehaviour = \"pirates\"\nbehaviour = 1\n",
         false,
         0,
         none,
         {"3: 'behaviour' is given twice"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Faction> factions = earlier_factions(c.with_mine, c.size);
        // Copied before the file is applied, so the expected list differs from the start only by
        // the case's own change.
        std::vector<Faction> expected = factions;
        c.change(expected);
        Lines warnings;
        Replacements replacements;
        apply_faction_file(factions, c.package, c.text, warnings, &replacements);
        Lines want;
        for (const std::string& w : c.warnings)
            want.push_back(std::string(c.package) + "/factions.toml line " + w);
        EXPECT_EQ(warnings, want);
        // Compares whole factions, which also catches a field that changed without being meant to.
        EXPECT_EQ(factions, expected);
        EXPECT_EQ(replacements, c.replacements);

        // Without a list the replacements are checked the same, recorded nowhere.
        std::vector<Faction> unrecorded = earlier_factions(c.with_mine, c.size);
        Lines again;
        // Runs on a newly made list, because the first call has already changed the other one and
        // would turn added factions into existing ones.
        apply_faction_file(unrecorded, c.package, c.text, again, nullptr);
        EXPECT_EQ(again, want);
        EXPECT_EQ(unrecorded, expected);
    }
}

TEST(FactionsFile, TheSampleHarboursSmugglersReplaceThePirates) {
    std::vector<Faction> factions = base_factions();
    Lines warnings;
    Replacements replacements;
    apply_faction_file(factions, "harbour", halvwrite::kHarbourFactions, warnings, &replacements);
    EXPECT_EQ(warnings, Lines{});
    // Apart from its name and the lower bound of 2 for its nests, the sample's faction must match
    // the base pirates in full. Editing the sample text means editing these expectations too.
    Faction smugglers = added(2, "harbour:smugglers");
    smugglers.names = {{"en", "Smugglers"}};
    smugglers.nest_scaling.min = 2;
    // Stops the test here if nothing was added, since the next line reads index 5.
    ASSERT_EQ(factions.size(), 6u);
    EXPECT_EQ(factions[5], smugglers);
    EXPECT_EQ(replacements, (Replacements{{"halvoria:pirates", "harbour:smugglers"}}));
}

}  // namespace
}  // namespace tavro::sim
