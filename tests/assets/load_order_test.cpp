/*
 * Runs packages with needs, after entries and versions through order_packages and compares the
 * order, the warnings and the problems that come back. Most cases are rows of a table, and each
 * row's lists are compared element by element, so the sequence of the warnings counts as well as
 * their text. order_packages reads the problem list it is given and adds to it, which lets what
 * failed earlier change the outcome for a later package. The last tests follow the same needs in
 * both directions: down to what must be switched on and up to what stops working.
 */
#include "assets/load_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::assets {
namespace {

using Kind = PackageProblemKind;
using Ids = std::vector<std::string>;

// The name is copied from p.id because id has already been moved from by then.
ModPackage pkg(std::string id, std::string version = "", std::vector<PackageDependency> depends = {},
               Ids after = {}) {
    ModPackage p;
    p.id = std::move(id);
    p.name = p.id;
    p.version = std::move(version);
    p.depends = std::move(depends);
    p.after = std::move(after);
    return p;
}

// The empty defaults are part of what is compared: a kind that has no other package, needed
// version or found version must leave those fields empty.
PackageProblem problem(std::string package, Kind kind, std::string other = "", std::string needed = "",
                       std::string found = "") {
    return PackageProblem{std::move(package), kind, std::move(other), std::move(needed), std::move(found)};
}

// A warning is the package's id, the text of its problem and this ending. problem_kind_text gives
// the middle part alone, without the id or the ending.
std::string not_loaded(const std::string& text) {
    return text + "; the package is not loaded";
}

Ids ids_of(const std::vector<ModPackage>& packages) {
    Ids ids;
    for (const ModPackage& p : packages) ids.push_back(p.id);
    return ids;
}

TEST(LoadOrder, PackagesComeAfterWhatTheyNeedAndTheRestIsReported) {
    // The packages, off and given go into order_packages; order, warnings and problems are what
    // must come out.
    const struct {
        std::string what;
        std::vector<ModPackage> packages;
        // Ids are matched exactly: with "zzz" and "A" switched off the package a still loads, and
        // an id that fits no package gives no warning.
        Ids off;
        // Problems already in the list before the call. With a listed as unreadable, b's need for
        // it is reported as needs_not_loaded; without that entry the same need counts as missing.
        std::vector<PackageProblem> given;
        // Of the packages with nothing left to wait for, the lowest id comes next. Where d needs b
        // and b comes after c, only a and c are free at first, so a goes, then c, which frees b,
        // which frees d: a, c, b, d.
        Ids order;
        // A package that fails is warned about before one that fails because of it. Each member of
        // a circle gets its own warning, and so does a package that merely leads into the circle.
        Ids warnings;
        // The version is checked before the switch: a 1.5 that is switched off gives wrong_version
        // against ">=2", but needs_turned_off against "1", which 1.5 satisfies. One package gives
        // one problem, for the first need in its list that fails.
        std::vector<PackageProblem> problems;  // the new ones
    } cases[] = {
        {"no packages", {}, {}, {}, {}, {}, {}},
        {"no relations: by id", {pkg("c"), pkg("a"), pkg("b")}, {}, {}, {"a", "b", "c"}, {}, {}},
        {"a need comes first", {pkg("b", "", {{"a", ""}}), pkg("a")}, {}, {}, {"a", "b"}, {}, {}},
        {"after a present package", {pkg("a", "", {}, {"b"}), pkg("b")}, {}, {}, {"b", "a"}, {}, {}},
        {"after a missing package", {pkg("a", "", {}, {"x"}), pkg("b")}, {}, {}, {"a", "b"}, {}, {}},
        {"the lowest id free to come next",
         {pkg("d", "", {{"b", ""}}), pkg("b", "", {}, {"c"}), pkg("c"), pkg("a")},
         {},
         {},
         {"a", "c", "b", "d"},
         {},
         {}},
        {"a version too low",
         {pkg("b", "", {{"a", ">=1.2"}}), pkg("a", "1.0")},
         {},
         {},
         {"a"},
         {not_loaded("b: needs a >=1.2, but it is 1.0")},
         {problem("b", Kind::wrong_version, "a", ">=1.2", "1.0")}},
        {"no version where one is needed",
         {pkg("b", "", {{"a", ">=1.2"}}), pkg("a")},
         {},
         {},
         {"a"},
         {not_loaded("b: needs a >=1.2, but it has no version")},
         {problem("b", Kind::wrong_version, "a", ">=1.2", "")}},
        {"any version of a package without one",
         {pkg("b", "", {{"a", ""}}), pkg("a")},
         {},
         {},
         {"a", "b"},
         {},
         {}},
        {"a need switched off",
         {pkg("b", "", {{"a", "1"}}), pkg("a", "1.5")},
         {"a"},
         {},
         {},
         {not_loaded("a: turned off"), not_loaded("b: needs a, which is turned off")},
         {problem("a", Kind::turned_off), problem("b", Kind::needs_turned_off, "a")}},
        {"a need switched off with a version that does not do",
         {pkg("b", "", {{"a", ">=2"}}), pkg("a", "1.5")},
         {"a"},
         {},
         {},
         {not_loaded("a: turned off"), not_loaded("b: needs a >=2, but it is 1.5")},
         {problem("a", Kind::turned_off), problem("b", Kind::wrong_version, "a", ">=2", "1.5")}},
        {"a need that is not loaded itself",
         {pkg("b", "", {{"a", ""}}), pkg("a", "", {{"x", ""}}), pkg("c")},
         {},
         {},
         {"c"},
         {not_loaded("a: needs the package x, which is not there"),
          not_loaded("b: needs a, which is not loaded itself")},
         {problem("a", Kind::missing, "x"), problem("b", Kind::needs_not_loaded, "a")}},
        {"a need that could not be read",
         {pkg("b", "", {{"a", "2"}})},
         {},
         {problem("a", Kind::unreadable)},
         {},
         {not_loaded("b: needs a, which is not loaded itself")},
         {problem("b", Kind::needs_not_loaded, "a")}},
        {"the same without the problem of the reading",
         {pkg("b", "", {{"a", "2"}})},
         {},
         {},
         {},
         {not_loaded("b: needs the package a 2, which is not there")},
         {problem("b", Kind::missing, "a", "2")}},
        {"the first need that is not met decides",
         {pkg("b", "", {{"x", ""}, {"a", ">=9"}}), pkg("a", "1")},
         {},
         {},
         {"a"},
         {not_loaded("b: needs the package x, which is not there")},
         {problem("b", Kind::missing, "x")}},
        {"a circle and what leads into it",
         {pkg("a", "", {{"b", ""}}), pkg("b", "", {{"a", ""}}), pkg("c", "", {{"a", ""}}), pkg("d")},
         {},
         {},
         {"d"},
         {not_loaded("a: its dependencies or load order go round in a circle"),
          not_loaded("b: its dependencies or load order go round in a circle"),
          not_loaded("c: its dependencies or load order go round in a circle")},
         {problem("a", Kind::circle), problem("b", Kind::circle), problem("c", Kind::circle)}},
        {"a circle of after entries",
         {pkg("a", "", {}, {"b"}), pkg("b", "", {}, {"a"})},
         {},
         {},
         {},
         {not_loaded("a: its dependencies or load order go round in a circle"),
          not_loaded("b: its dependencies or load order go round in a circle")},
         {problem("a", Kind::circle), problem("b", Kind::circle)}},
        {"a need named twice and in after counts once",
         {pkg("b", "", {{"a", ""}, {"a", "1"}}, {"a"}), pkg("a", "1")},
         {},
         {},
         {"a", "b"},
         {},
         {}},
        {"switched off but not there", {pkg("a")}, {"zzz", "A"}, {}, {"a"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings;
        // A copy, because the call appends to the list and c.given is still needed below to build
        // what is expected.
        std::vector<PackageProblem> problems = c.given;
        const auto order = order_packages(c.packages, warnings, c.off, &problems);
        EXPECT_EQ(ids_of(order), c.order);
        EXPECT_EQ(warnings, c.warnings);
        std::vector<PackageProblem> expected = c.given;
        expected.insert(expected.end(), c.problems.begin(), c.problems.end());
        EXPECT_EQ(problems, expected);
        // The problem list is optional and leaving it out must not change the order or the
        // warnings. Rows with given problems are left out, since without the list those problems
        // cannot reach the call and b's warning would be a different one.
        if (c.given.empty()) {
            std::vector<std::string> alone;
            EXPECT_EQ(ids_of(order_packages(c.packages, alone, c.off)), c.order);
            EXPECT_EQ(alone, c.warnings);
        }
    }
}

TEST(LoadOrder, TheLoadedPackagesComeBackWhole) {
    std::vector<std::string> warnings;
    // No package x exists, so the after entry has no effect on the order, but it must still be in
    // the package that is returned.
    const ModPackage a = pkg("a", "1.0", {{"b", ">=1"}}, {"x"});
    const auto order = order_packages({a, pkg("b", "2")}, warnings, {});
    ASSERT_EQ(order.size(), 2u);
    // a needs b, so a is second. The comparison takes in the whole package, its relations
    // included.
    EXPECT_EQ(order[1], a);
}

TEST(LoadOrder, ProblemTexts) {
    // An empty needed version leaves no gap before the comma; with "2" the same text reads "the
    // package a 2, which is not there".
    EXPECT_EQ(problem_kind_text(problem("b", Kind::missing, "a", "")),
              "needs the package a, which is not there");
    EXPECT_EQ(problem_kind_text(problem("b", Kind::unreadable)), "its manifest cannot be read");
    // A number cast to the kind without a text of its own must give an empty string.
    EXPECT_EQ(problem_kind_text(problem("b", static_cast<Kind>(7))), "");
}

TEST(LoadOrder, SwitchingOnAlsoSwitchesOnWhatItNeeds) {
    // c needs b and b needs a, while d needs an x that is not among the packages.
    const std::vector<ModPackage> chain = {pkg("a", "1"), pkg("b", "1", {{"a", ""}}),
                                           pkg("c", "", {{"b", ""}}), pkg("d", "", {{"x", ""}})};
    const struct {
        std::string what;
        std::vector<ModPackage> packages;
        std::string id;
        Ids off;
        // The ids to switch on besides the one asked for, which is not listed even if it is off.
        // The walk goes on through needs that are already on: with only a off, c still leads
        // through b to a. A need of the wrong version is neither listed nor followed, so b 1
        // against ">=2" hides a as well.
        Ids on;
    } cases[] = {
        {"a chain", chain, "c", {"c", "b", "a"}, {"a", "b"}},
        {"already switched on", chain, "c", {"a"}, {"a"}},
        {"a version that does not do stops there",
         {pkg("a"), pkg("b", "1", {{"a", ""}}), pkg("c", "", {{"b", ">=2"}})},
         "c",
         {"a", "b"},
         {}},
        {"a need that is not there", chain, "d", {"d"}, {}},
        {"round back to itself",
         {pkg("a", "", {{"c", ""}}), pkg("c", "", {{"a", ""}})},
         "c",
         {"a", "c"},
         {"a"}},
        {"after entries play no part", {pkg("a"), pkg("b", "", {}, {"a"})}, "b", {"a"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dependencies_to_turn_on(c.packages, c.id, c.off), c.on);
    }
}

TEST(LoadOrder, SwitchingOffAlsoSwitchesOffWhatNeedsIt) {
    const std::vector<ModPackage> packages = {pkg("c", "", {{"b", ">=9"}}), pkg("b", "", {{"a", ""}}),
                                              pkg("d", "", {}, {"a"}), pkg("a"), pkg("e", "", {{"c", ""}})};
    // The result keeps the order of the list, so c stands before b although it needs a only
    // through b. The version does not matter here: c counts although b has no version to meet
    // ">=9". d has only an after entry and is left out.
    EXPECT_EQ(packages_needing(packages, "a"), (Ids{"c", "b", "e"}));
    EXPECT_EQ(packages_needing(packages, "e"), Ids{});
    EXPECT_EQ(packages_needing(packages, "x"), Ids{});
}

}  // namespace
}  // namespace tavro::assets
