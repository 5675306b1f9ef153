#include "assets/goods.h"

#include "assets/original_names.h"

namespace tavro::assets {

std::optional<std::uint8_t> ware_of(const Goods& goods, std::string_view text) {
    const std::size_t colon = text.find(':');
    if (text.empty() || colon == std::string_view::npos) return std::nullopt;
    if (text.substr(0, colon) != "halvoria") {
        for (const OwnGood& own : goods.own_goods) {
            if (own.id == text) return own.ware;
        }
        return std::nullopt;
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
