#include "assets/goods.h"

#include "assets/original_names.h"

namespace tavro::assets {

void Goods::list(std::uint8_t ware) {
    wares.insert(std::upper_bound(wares.begin(), wares.end(), ware), ware);
}

halvkit::core::Result<halvkit::core::Ok> Goods::restore(OwnGood good) {
    const bool taken = std::any_of(own_goods.begin(), own_goods.end(), [&](const OwnGood& own) {
        return own.ware == good.ware || own.id == good.id;
    });
    if (good.ware < kFirstOwnWare || taken || good.id.empty() || good.price < 1 || good.price > kMostPrice ||
        kWareGroups[good.icon] != 1) {
        return halvkit::core::Error{halvkit::core::ErrorKind::damaged, "a good that cannot be: " + good.id};
    }
    const std::uint8_t ware = good.ware;
    own_goods.push_back(std::move(good));
    list(ware);
    return halvkit::core::Ok{};
}

std::optional<std::uint8_t> ware_of(const Goods& goods, std::string_view text) {
    const std::size_t colon = text.find(':');
    if (text.empty() || colon == std::string_view::npos) return std::nullopt;
    if (text.substr(0, colon) != "halvoria") {
        const OwnGood* own = goods.own(text);
        return own != nullptr ? std::optional<std::uint8_t>(own->ware) : std::nullopt;
    }
    const std::string_view rest = text.substr(colon + 1);
    if (const OriginalName* row = find_original_name(original_ware_names(), rest)) {
        return static_cast<std::uint8_t>(row->number);
    }
    // Only the game's own trade wares go by number: a package good's number
    // depends on the order the packages were loaded in.
    const std::optional<std::uint32_t> number = decimal_number(rest);
    if (!number || *number > 255 || kWareGroups[*number] != 1) return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

}  // namespace tavro::assets

namespace tavro::assets {

std::string name_in(const std::vector<std::pair<std::string, std::string>>& names, std::string_view language,
                    std::string_view fallback) {
    for (const auto& [code, text] : names) {
        if (code == language) return text;
    }
    for (const auto& [code, text] : names) {
        if (code == "en") return text;
    }
    if (!names.empty()) return names.front().second;
    return std::string(fallback);
}

}  // namespace tavro::assets
