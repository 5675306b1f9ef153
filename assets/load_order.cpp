/*
 * Decides which packages are loaded and in what order, and tells which others must be switched on
 * or off together with one. order_packages sorts by id, takes out the switched-off packages, then
 * those with unmet needs, and only then builds a graph of who follows whom and places its nodes
 * one by one; what cannot be placed is in a circle or behind one. The steps share a Candidates,
 * whose positions stay fixed while flags mark removals, and a ProblemList that gathers the
 * reasons. Their order matters, since each step reads the flags, problems or sequence left by the
 * ones before. The last two functions walk the caller's list by themselves and use none of this
 * state.
 */
#include "assets/load_order.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "assets/package_versions.h"

namespace tavro::assets {

namespace {

using Kind = PackageProblemKind;

// The problems of one call of order_packages, with the first problem of each
// package found without a search.
class ProblemList {
public:
    // The given problems go through add as well, so first_of finds them and a need for an
    // unreadable package is not called missing.
    explicit ProblemList(const std::vector<PackageProblem>* given) {
        if (given != nullptr) {
            for (const PackageProblem& problem : *given) add(problem);
        }
        // Marks where the new problems begin: with two given, the first one reported has index 2.
        given_count_ = list_.size();
    }

    // The pointer leads into list_, so a later report may leave it dangling; unmet_need is done
    // with it before its caller reports anything.
    const PackageProblem* first_of(const std::string& package) const {
        const auto found = first_.find(package);
        return found == first_.end() ? nullptr : &list_[found->second];
    }

    // Warns of the package and keeps the problem.
    void report(PackageProblem problem, std::vector<std::string>& warnings) {
        // The text must be built before the problem is moved from below.
        warnings.push_back(problem.package + ": " + problem_kind_text(problem) +
                           "; the package is not loaded");
        add(std::move(problem));
    }

    // The caller's vector already holds the given problems, so only those from given_count_ on are
    // copied.
    void append_new_to(std::vector<PackageProblem>& problems) const {
        problems.insert(problems.end(), list_.begin() + static_cast<std::ptrdiff_t>(given_count_),
                        list_.end());
    }

private:
    void add(PackageProblem problem) {
        // emplace leaves an existing entry alone, which is what keeps the first problem of a
        // package. The size is read before the push, so it is the index of the new problem; an
        // index stays right when list_ grows.
        first_.emplace(problem.package, list_.size());
        list_.push_back(std::move(problem));
    }

    std::vector<PackageProblem> list_;
    std::unordered_map<std::string, std::size_t> first_;  // looked up only, never walked
    std::size_t given_count_ = 0;
};

// Where a need of a package points in the sorted list, and whether that
// package's version meets it; neither changes while the list is ordered.
struct NeedAt {
    std::size_t first = 0;  // the packages with the needed id: [first, last)
    std::size_t last = 0;
    bool meets = false;
};

// The packages sorted by id, and which of them are still to be loaded.
struct Candidates {
    std::vector<ModPackage> sorted;
    // Runs parallel to sorted. Removing a package only clears its flag here, so the positions held
    // in needs stay right.
    std::vector<bool> remaining;
    std::vector<std::vector<NeedAt>> needs;  // per package, per entry of its depends

    // The positions of the packages with this id (one, unless the caller
    // gave two packages one id).
    std::pair<std::size_t, std::size_t> with_id(std::string_view id) const {
        // Two comparators are needed because lower_bound passes the element first and upper_bound
        // the text first. With the ids a, b, b, d, looking for b gives [1, 3), and looking for c
        // gives the empty range [3, 3).
        const auto less = [](const ModPackage& p, std::string_view text) { return p.id < text; };
        const auto greater = [](std::string_view text, const ModPackage& p) { return text < p.id; };
        const auto first = std::lower_bound(sorted.begin(), sorted.end(), id, less);
        const auto last = std::upper_bound(first, sorted.end(), id, greater);
        return {static_cast<std::size_t>(first - sorted.begin()),
                static_cast<std::size_t>(last - sorted.begin())};
    }

    // The lowest position in the range that is still to be loaded; an empty range gives nothing.
    std::optional<std::size_t> remaining_in(std::size_t first, std::size_t last) const {
        for (std::size_t i = first; i < last; ++i) {
            if (remaining[i]) return i;
        }
        return std::nullopt;
    }

    std::optional<std::size_t> remaining_with_id(std::string_view id) const {
        const auto [first, last] = with_id(id);
        return remaining_in(first, last);
    }
};

// The packages in id order, with every need looked up once: the scan for
// unmet needs restarts after each removal and would look them up again.
Candidates sort_packages(std::vector<ModPackage> packages) {
    // Stable, so that packages with one id keep the caller's order and the first position of their
    // range is the one given first.
    std::stable_sort(packages.begin(), packages.end(),
                     [](const ModPackage& a, const ModPackage& b) { return a.id < b.id; });
    Candidates candidates{std::move(packages), {}, {}};
    candidates.remaining.assign(candidates.sorted.size(), true);
    candidates.needs.resize(candidates.sorted.size());
    for (std::size_t i = 0; i < candidates.sorted.size(); ++i) {
        for (const PackageDependency& need : candidates.sorted[i].depends) {
            // with_id is a binary search, so it may only be asked once the list is sorted.
            const auto [first, last] = candidates.with_id(need.id);
            // The range is tested first, since first may be past the end of the list when the id
            // is absent. Where several packages share the id, only the version of the first one
            // counts.
            const bool meets =
                first != last && version_meets(candidates.sorted[first].version, need.versions);
            // An entry is added for an absent package too, so that needs[i][j] belongs to
            // depends[j].
            candidates.needs[i].push_back(NeedAt{first, last, meets});
        }
    }
    return candidates;
}

// Must run before the needs are scanned, so that unmet_need finds the turned_off problems reported
// here. An id in switched_off that no package has changes nothing.
void drop_switched_off(Candidates& candidates, std::span<const std::string> switched_off,
                       ProblemList& problems, std::vector<std::string>& warnings) {
    const std::set<std::string_view> off(switched_off.begin(), switched_off.end());
    for (std::size_t i = 0; i < candidates.sorted.size(); ++i) {
        if (!off.contains(candidates.sorted[i].id)) continue;
        candidates.remaining[i] = false;
        problems.report(PackageProblem{candidates.sorted[i].id, Kind::turned_off, {}, {}, {}}, warnings);
    }
}

// Why one need of a package is not met, or nothing when it is.
std::optional<PackageProblem> unmet_need(const ModPackage& package, const PackageDependency& need,
                                         const NeedAt& at, const Candidates& candidates,
                                         const ProblemList& problems) {
    // Two conditions: the version, fixed since sorting, and the flag, which changes as packages
    // are removed.
    if (at.meets && candidates.remaining_in(at.first, at.last)) return std::nullopt;
    const PackageProblem* known = problems.first_of(need.id);
    // No package in the list has the id. If a problem is known for it, such as an unreadable one
    // the caller gave, the package is there but not loaded; otherwise it is missing.
    if (at.first == at.last) {
        if (known != nullptr) return PackageProblem{package.id, Kind::needs_not_loaded, need.id, {}, {}};
        return PackageProblem{package.id, Kind::missing, need.id, need.versions, {}};
    }
    // Tested before the reason for a removal, so a needed package that is both switched off and of
    // a wrong version is reported as wrong_version.
    if (!at.meets) {
        const ModPackage& needed = candidates.sorted[at.first];
        return PackageProblem{package.id, Kind::wrong_version, need.id, need.versions, needed.version};
    }
    // Only the first problem of the needed package is looked at: if the caller had given one for
    // the id before it was switched off, the kind is needs_not_loaded.
    const Kind kind =
        known != nullptr && known->kind == Kind::turned_off ? Kind::needs_turned_off : Kind::needs_not_loaded;
    return PackageProblem{package.id, kind, need.id, {}, {}};
}

// Removes the first remaining package with a need not met, if any.
bool drop_first_unmet(Candidates& candidates, ProblemList& problems, std::vector<std::string>& warnings) {
    for (std::size_t i = 0; i < candidates.sorted.size(); ++i) {
        if (!candidates.remaining[i]) continue;
        const ModPackage& package = candidates.sorted[i];
        for (std::size_t j = 0; j < package.depends.size(); ++j) {
            // A package is reported for its first unmet need in the order of depends; later ones
            // are not mentioned.
            auto problem =
                unmet_need(package, package.depends[j], candidates.needs[i][j], candidates, problems);
            if (!problem) continue;
            candidates.remaining[i] = false;
            problems.report(std::move(*problem), warnings);
            return true;
        }
    }
    return false;
}

// Each removal can break the needs of packages already looked at, so the
// scan starts again until a whole scan removes nothing.
void drop_unmet_needs(Candidates& candidates, ProblemList& problems, std::vector<std::string>& warnings) {
    // Ends because each round but the last clears one flag. If a needs b, and b needs an absent c,
    // the first scan passes a and removes b as missing c; the second removes a as
    // needs_not_loaded. Packages that need each other in a circle satisfy one another here and are
    // left for drop_circles.
    while (drop_first_unmet(candidates, problems, warnings)) {
    }
}

// The packages still there, numbered in id order, with the numbers of the
// packages each must follow.
struct LoadGraph {
    std::vector<std::size_t> positions;               // number -> position in the sorted list
    std::vector<std::size_t> waiting;                 // number -> predecessors not yet placed
    std::vector<std::vector<std::size_t>> followers;  // number -> those that follow it, ascending
};

// Expects the unmet needs to be dropped already, so that each need left has a remaining package to
// point to.
LoadGraph load_graph(const Candidates& candidates) {
    LoadGraph graph;
    std::vector<std::size_t> number_of(candidates.sorted.size());
    for (std::size_t i = 0; i < candidates.sorted.size(); ++i) {
        if (!candidates.remaining[i]) continue;
        // Numbers are given in ascending position, so a lower number means an earlier place in id
        // order. Removed packages keep a 0 that means nothing; the lookups below ask only for
        // remaining ones.
        number_of[i] = graph.positions.size();
        graph.positions.push_back(i);
    }
    graph.waiting.assign(graph.positions.size(), 0);
    graph.followers.resize(graph.positions.size());
    for (std::size_t number = 0; number < graph.positions.size(); ++number) {
        const ModPackage& package = candidates.sorted[graph.positions[number]];
        // A set, so a package named in both depends and after counts once. waiting must equal the
        // number of entries made in followers, since load_sequence takes off one for each.
        std::set<std::size_t> before;
        for (const NeedAt& need : candidates.needs[graph.positions[number]]) {
            if (const auto at = candidates.remaining_in(need.first, need.last)) before.insert(number_of[*at]);
        }
        // A name with no remaining package is passed over: after only orders packages that are
        // present and never keeps one from loading.
        for (const std::string& id : package.after) {
            if (const auto at = candidates.remaining_with_id(id)) before.insert(number_of[*at]);
        }
        graph.waiting[number] = before.size();
        for (const std::size_t predecessor : before) graph.followers[predecessor].push_back(number);
    }
    return graph;
}

// The numbers in load order: always the lowest number free to come next.
std::vector<std::size_t> load_sequence(LoadGraph& graph) {
    // Ordered, so the first element is the lowest number that is free.
    std::set<std::size_t> ready;
    for (std::size_t number = 0; number < graph.waiting.size(); ++number) {
        if (graph.waiting[number] == 0) ready.insert(number);
    }
    std::vector<std::size_t> sequence;
    // If 0 must follow 2 and 1 is free, ready starts as {1, 2}; 1 is placed, then 2, which frees
    // 0, and the sequence is 1, 2, 0.
    while (!ready.empty()) {
        const std::size_t next = *ready.begin();
        ready.erase(ready.begin());
        sequence.push_back(next);
        for (const std::size_t follower : graph.followers[next]) {
            // Uses up the counts, so the graph's waiting is spent afterwards. In a circle each
            // number waits for another of it, so none reaches 0, nor does what follows the circle,
            // and they stay out of the sequence.
            if (--graph.waiting[follower] == 0) ready.insert(follower);
        }
    }
    return sequence;
}

// Reports what the sequence lacks, in id order. The remaining flags are not cleared; these
// packages are left out because order_packages takes only those in the sequence.
void drop_circles(const Candidates& candidates, const LoadGraph& graph,
                  const std::vector<std::size_t>& sequence, ProblemList& problems,
                  std::vector<std::string>& warnings) {
    std::vector<bool> placed(graph.positions.size(), false);
    for (const std::size_t number : sequence) placed[number] = true;
    for (std::size_t number = 0; number < graph.positions.size(); ++number) {
        if (placed[number]) continue;
        problems.report(
            PackageProblem{candidates.sorted[graph.positions[number]].id, Kind::circle, {}, {}, {}},
            warnings);
    }
}

// The first package of each id.
std::map<std::string_view, const ModPackage*> packages_by_id(std::span<const ModPackage> packages) {
    // Keys and pointers lead into the caller's packages, which must outlive the index. emplace
    // keeps the first package when an id comes twice.
    std::map<std::string_view, const ModPackage*> index;
    for (const ModPackage& package : packages) index.emplace(package.id, &package);
    return index;
}

}  // namespace

std::string problem_kind_text(const PackageProblem& problem) {
    // The id with the versions, such as "roads >=1.2", or the id alone when any version does.
    const auto needed_text = [&] {
        return problem.needed.empty() ? problem.other : problem.other + " " + problem.needed;
    };
    switch (problem.kind) {
        case Kind::turned_off:
            return "turned off";
        case Kind::unreadable:
            return "its manifest cannot be read";
        case Kind::missing:
            return "needs the package " + needed_text() + ", which is not there";
        case Kind::wrong_version:
            return "needs " + needed_text() + ", but " +
                   (problem.found.empty() ? std::string("it has no version") : "it is " + problem.found);
        case Kind::needs_turned_off:
            return "needs " + problem.other + ", which is turned off";
        case Kind::needs_not_loaded:
            return "needs " + problem.other + ", which is not loaded itself";
        case Kind::circle:
            return "its dependencies or load order go round in a circle";
    }
    // Reached only when kind holds a value outside the enumeration.
    return {};
}

std::vector<ModPackage> order_packages(std::vector<ModPackage> packages, std::vector<std::string>& warnings,
                                       std::span<const std::string> switched_off,
                                       std::vector<PackageProblem>* problems) {
    ProblemList working(problems);
    Candidates candidates = sort_packages(std::move(packages));
    drop_switched_off(candidates, switched_off, working, warnings);
    drop_unmet_needs(candidates, working, warnings);
    LoadGraph graph = load_graph(candidates);
    const std::vector<std::size_t> sequence = load_sequence(graph);
    drop_circles(candidates, graph, sequence, working, warnings);
    // Appended only now, behind the given ones, in the order found: switched off, unmet needs,
    // circles.
    if (problems != nullptr) working.append_new_to(*problems);
    std::vector<ModPackage> order;
    order.reserve(sequence.size());
    // Moves the packages out of the sorted list, so this must come after drop_circles, which still
    // reads their ids. Each number is in the sequence once, so none is moved twice.
    for (const std::size_t number : sequence)
        order.push_back(std::move(candidates.sorted[graph.positions[number]]));
    return order;
}

std::vector<std::string> dependencies_to_turn_on(std::span<const ModPackage> packages, std::string_view id,
                                                 std::span<const std::string> switched_off) {
    const auto index = packages_by_id(packages);
    const auto find = [&](std::string_view wanted) {
        const auto found = index.find(wanted);
        return found == index.end() ? nullptr : found->second;
    };
    // The ids still to be looked into. The views here and in reached point to the caller's
    // strings.
    std::vector<std::string_view> work = {id};
    std::set<std::string_view> reached;
    while (!work.empty()) {
        const ModPackage* package = find(work.back());
        work.pop_back();
        // Happens only for the id asked about, since others are put in work after they have been
        // found.
        if (package == nullptr) continue;
        for (const PackageDependency& need : package->depends) {
            const ModPackage* needed = find(need.id);
            // A need of the wrong version is not followed, as switching it on would not meet it.
            // The package asked about is left out even when a circle leads back to it.
            if (needed == nullptr || need.id == id || !version_meets(needed->version, need.versions))
                continue;
            // Each id is looked into once, which ends the walk in a circle. Packages already on
            // are followed too, since one that is switched off may lie behind them.
            if (reached.insert(need.id).second) work.push_back(need.id);
        }
    }
    const std::set<std::string_view> off(switched_off.begin(), switched_off.end());
    std::vector<std::string> result;
    // Walks the caller's list rather than reached, whose order is by id.
    for (const ModPackage& package : packages) {
        if (reached.contains(package.id) && off.contains(package.id)) result.push_back(package.id);
    }
    return result;
}

std::vector<std::string> packages_needing(std::span<const ModPackage> packages, std::string_view id) {
    std::set<std::string_view> needing;
    bool added = true;
    // The list is in no order of need, so passes repeat until one adds nothing. For id c with a
    // needing b and b needing c, listed a, b, c, the first pass adds b, the second a, and the
    // third ends it.
    while (added) {
        added = false;
        for (const ModPackage& package : packages) {
            if (package.id == id || needing.contains(package.id)) continue;
            // The versions play no part here, unlike in dependencies_to_turn_on: a need that names
            // the id counts whatever it asks for.
            const bool needs = std::any_of(
                package.depends.begin(), package.depends.end(),
                [&](const PackageDependency& need) { return need.id == id || needing.contains(need.id); });
            // The insert stands left of the || so that it runs even when added is already true.
            if (needs) added = needing.insert(package.id).second || added;
        }
    }
    std::vector<std::string> result;
    for (const ModPackage& package : packages) {
        if (needing.contains(package.id)) result.push_back(package.id);
    }
    return result;
}

}  // namespace tavro::assets
