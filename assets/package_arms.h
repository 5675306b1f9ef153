#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavro::assets {

// A package's coat of arms for a banner: the id of the icon that shows it,
// looked up when it is drawn.
struct PackageArms {
    std::string banner;  // "halvoria:red", "tavrolan:orange", ...
    std::string icon;    // "<package>:<name>"
    friend bool operator==(const PackageArms&, const PackageArms&) = default;
};

// The first coat of arms of exactly that banner, or null.
const PackageArms* find_package_arms(std::span<const PackageArms> arms, std::string_view banner);

}  // namespace tavro::assets
