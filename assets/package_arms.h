#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_icon.h"
#include "assets/package_images.h"

namespace tavro::assets {

// A package's coat of arms for a banner: the id of the icon that shows it,
// looked up when it is drawn.
struct PackageArms {
    std::string banner;  // "halvoria:red", "tavrolan:orange", ...
    std::string icon;    // "<package>:<name>"
    friend bool operator==(const PackageArms&, const PackageArms&) = default;
};

// Whether a text has the form of a banner id: a prefix and a name of 1 to 64
// of 'a' to 'z', '0' to '9' and '_' each, joined by one colon. Whether a
// banner carries it is not checked.
bool is_banner_id(std::string_view id);

// The first coat of arms of exactly that banner, or null.
const PackageArms* find_package_arms(std::span<const PackageArms> arms, std::string_view banner);

// Reads a package's "arms.toml": each table gives the banner it names the
// coat of arms of a package icon, in place of one it had. Never fails; each
// fault is a warning and leaves the list as it was.
void apply_arms_file(std::vector<PackageArms>& arms, std::string_view package, std::string_view text,
                     std::span<const PackageIcon> icons, std::vector<std::string>& warnings);

// Reads a package's "flags.toml": each table gives the banner it names a
// flag waving through a package image of at least 8 sprites, in place of
// one it had. Never fails; each fault is a warning and leaves the list as it
// was.
void apply_flags_file(std::vector<PackageFlag>& flags, std::string_view package, std::string_view text,
                      std::span<const PackageImage> images, std::vector<std::string>& warnings);

}  // namespace tavro::assets
