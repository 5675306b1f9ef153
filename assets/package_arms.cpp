#include "assets/package_arms.h"

namespace tavro::assets {

const PackageArms* find_package_arms(std::span<const PackageArms> arms, std::string_view banner) {
    for (const PackageArms& entry : arms) {
        if (entry.banner == banner) return &entry;
    }
    return nullptr;
}

}  // namespace tavro::assets
