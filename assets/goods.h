#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {

struct PackageIcon;

// A ware as Halvoria's records store it (building id minus 20000, 0 for none)
// as a building id, widened before adding.
inline std::uint32_t good_from_stored(std::uint16_t stored) {
    return stored == 0 ? 0 : std::uint32_t{stored} + 20000;
}

// The base prices per ton of the game's wares 0 to 24, in ware order (ore
// 90, gold 700, ... bricks 45).
inline constexpr std::array<std::uint16_t, 25> kBasePrices = {
    0, 0, 90, 700, 24, 30, 35, 10, 5, 10, 130, 180, 250, 500, 26, 100, 60, 50, 80, 50, 200, 900, 140, 30, 45};

// The group of every ware number: 0 for wares 0 and 1, 1 for the trade
// goods 2 to 24, 2 for 25 to 44 (land units carried as cargo), 3 for 45 to 58
// and 0 above.
inline constexpr std::array<std::uint8_t, 256> kWareGroups = [] {
    std::array<std::uint8_t, 256> groups{};
    for (std::size_t ware = 2; ware <= 58; ++ware) {
        groups[ware] = ware <= 24 ? 1 : (ware <= 44 ? 2 : 3);
    }
    return groups;
}();

// Package goods take the ware numbers above Halvoria's and cost at most
// this much a ton.
inline constexpr std::uint8_t kFirstOwnWare = 59;
inline constexpr std::uint16_t kMostPrice = 10000;
inline constexpr std::uint8_t kLastOwnWare = 255;

// The text of the names for the language, else the English one, else the
// first, else the fallback.
std::string name_in(const std::vector<std::pair<std::string, std::string>>& names, std::string_view language,
                    std::string_view fallback);

// One good that a content package adds.
struct OwnGood {
    std::uint8_t ware = 0;  // 59 to 255 once added; 0 before
    std::string id;         // "<package>:<name>"
    std::uint16_t price = 0;
    std::uint8_t icon = 0;  // the trade ware (2 to 24) whose icon it shows; 0 while unset
    std::string picture;
    std::vector<std::pair<std::string, std::string>> names;  // (language, text), Windows-1252
    // Its name in the language, else English, else the first; else its id.
    std::string name(std::string_view language) const { return name_in(names, language, id); }
    friend bool operator==(const OwnGood&, const OwnGood&) = default;
};

// The wares of one game: the package goods and every ware number in use.
struct Goods {
    std::vector<OwnGood> own_goods;
    std::vector<std::uint8_t> wares;  // ascending: 2 to 24, then the package goods' numbers

    // No package goods; Halvoria's trade wares 2 to 24.
    Goods() {
        for (std::uint8_t ware = 2; ware <= 24; ++ware) {
            wares.push_back(ware);
        }
    }

    // Whether the ware is a trade good: kept in city stores and booked in the
    // goods ledger. A scan, so that a list read from a file needs no order.
    bool is_trade(std::uint32_t ware) const {
        return std::find(wares.begin(), wares.end(), ware) != wares.end();
    }

    // The ware's base price per ton: a package good's own, else the game's
    // for a ware up to 24, else 0.
    std::uint16_t price(std::uint32_t ware) const {
        if (const OwnGood* own = find_own(ware)) return own->price;
        return ware < kBasePrices.size() ? kBasePrices[ware] : std::uint16_t{0};
    }

    // The ware whose icon a ware shows, to add to the first ware icon's
    // sprite number: a package good's own choice, else the ware itself.
    std::uint8_t icon(std::uint32_t ware) const {
        const OwnGood* own = find_own(ware);
        return own != nullptr ? own->icon : static_cast<std::uint8_t>(ware);
    }
    // The id of the package icon shown instead, when the package good names one.
    std::string_view picture(std::uint32_t ware) const {
        const OwnGood* own = find_own(ware);
        return own != nullptr ? std::string_view(own->picture) : std::string_view();
    }

    // The package good with that ware number, or null.
    const OwnGood* own(std::uint32_t ware) const { return find_own(ware); }
    // The package good with that full id ("<package>:<name>"), or null.
    const OwnGood* own(std::string_view id) const {
        for (const OwnGood& good : own_goods) {
            if (good.id == id) return &good;
        }
        return nullptr;
    }

    // Inserts the ware number behind every number not above it, so that the
    // list stays ascending; a number already there is the caller's concern.
    void list(std::uint8_t ware);

    // Adds a package good under the lowest ware number from 59 that no
    // package good has, and gives that number; refused, changing nothing,
    // when its id is taken or all 197 numbers are.
    halvkit::core::Result<std::uint8_t> add(OwnGood good);

    // Takes back a package good of a saved game with the number it had:
    // refused, changing nothing, when its number is below 59 or another
    // package good's, its id is empty or another's, its price not 1 to
    // 10000 or its icon no trade ware of the game.
    halvkit::core::Result<halvkit::core::Ok> restore(OwnGood good);

    // Gives the package good of that ware number its picture; false when no
    // package good has the number.
    bool set_picture(std::uint32_t ware, std::string id) {
        for (OwnGood& own : own_goods) {
            if (own.ware != 0 && own.ware == ware) {
                own.picture = std::move(id);
                return true;
            }
        }
        return false;
    }

    friend bool operator==(const Goods&, const Goods&) = default;

private:
    const OwnGood* find_own(std::uint32_t ware) const {
        for (const OwnGood& own : own_goods) {
            if (own.ware != 0 && own.ware == ware) return &own;
        }
        return nullptr;
    }
};

// The ware a written good names: "halvoria:" and a ware name or the decimal
// number of one of the game's trade wares, or the full id of a package good.
std::optional<std::uint8_t> ware_of(const Goods& goods, std::string_view text);

// Reads a package's "goods.toml": each table declares a good with a price,
// the icon of one of the game's wares, names and perhaps a picture of
// `icons`, added under the next free ware number. Never fails; each fault is
// a warning, and a good with a refused value is passed over whole.
void apply_goods_file(Goods& goods, std::string_view package, std::string_view text,
                      std::vector<std::string>& warnings, std::span<const PackageIcon> icons);

}  // namespace tavro::assets
