#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::assets {

// A good that a content package adds; its fields grow with the package data files.
struct PackageGood {
    std::string id;
    std::uint8_t number = 0;
    friend bool operator==(const PackageGood&, const PackageGood&) = default;
};

// The goods of a game: the package goods and the ware ids in use.
struct Goods {
    std::vector<PackageGood> package_goods;
    std::vector<std::uint8_t> wares;

    // No package goods; Halvoria's trade wares 2 to 24.
    Goods() {
        for (std::uint8_t ware = 2; ware <= 24; ++ware) {
            wares.push_back(ware);
        }
    }

    friend bool operator==(const Goods&, const Goods&) = default;
};

}  // namespace tavro::assets
