#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/mod_package.h"

namespace tavro::assets {

// Why a package is not loaded.
enum class PackageProblemKind : std::uint8_t {
    turned_off = 0,        // the user switched it off
    unreadable = 1,        // it could not be read (its own warning says why)
    missing = 2,           // a package it needs is not there
    wrong_version = 3,     // a package it needs has a version that does not do
    needs_turned_off = 4,  // a package it needs is switched off
    needs_not_loaded = 5,  // a package it needs is not loaded itself
    circle = 6,            // its needs or load order go round in a circle, or into one
};

struct PackageProblem {
    std::string package;  // the package that is not loaded
    PackageProblemKind kind = PackageProblemKind::unreadable;
    std::string other;   // the package needed, where the kind names one
    std::string needed;  // the versions needed as written (missing, wrong_version)
    std::string found;   // the version of the package needed (wrong_version)
    friend bool operator==(const PackageProblem&, const PackageProblem&) = default;
};

// The text a warning gives for the problem's kind, such as "needs the
// package roads >=1.2, which is not there"; empty for an unknown kind.
std::string problem_kind_text(const PackageProblem& problem);

// The packages to load, in load order: each after the packages it needs and
// after the present ones it names in `after`; among those free to come next
// the lowest id first. Switched-off packages, those whose needs are not met
// and those in a circle are left out, each with a warning and a problem. The
// problems already in `problems` (such as the unreadable ones) are taken into
// account and kept; the new ones are appended.
std::vector<ModPackage> order_packages(std::vector<ModPackage> packages, std::vector<std::string>& warnings,
                                       std::span<const std::string> switched_off,
                                       std::vector<PackageProblem>* problems = nullptr);

// The switched-off packages that must be switched on with the package `id`:
// what it needs, and what that needs, where the versions meet; in the order
// of `packages`.
std::vector<std::string> dependencies_to_turn_on(std::span<const ModPackage> packages, std::string_view id,
                                                 std::span<const std::string> switched_off);

// The packages that must be switched off with the package `id`: those that
// need it, directly or through others; in the order of `packages`.
std::vector<std::string> packages_needing(std::span<const ModPackage> packages, std::string_view id);

}  // namespace tavro::assets
