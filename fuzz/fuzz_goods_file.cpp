#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/goods.h"
#include "assets/package_icons.h"
#include "fuzz/package_folder.h"
#include "ui/interface_sprites.h"

namespace ta = tavro::assets;

namespace goods_file_fuzz {

// The built-in icons and harbour's.
std::vector<ta::PackageIcon> known_icons(const tavro_fuzz::PackageFolder& package) {
    std::vector<ta::PackageIcon> icons = tavro::ui::builtin_icons();
    std::vector<std::string> warnings;
    ta::apply_icons_file(icons, "harbour", package.folder, halvwrite::kHarbourIcons, warnings);
    if (!warnings.empty()) std::abort();
    return icons;
}

// Unique ware numbers from 59 to 255, each listed once in ascending order
// behind the game's own, and only what a good may be.
void check(const ta::Goods& goods, std::span<const ta::PackageIcon> icons) {
    if (!std::is_sorted(goods.wares.begin(), goods.wares.end())) std::abort();
    if (goods.wares.size() != 23 + goods.own_goods.size()) std::abort();
    std::set<std::uint32_t> wares;
    std::set<std::string> ids;
    for (const ta::OwnGood& good : goods.own_goods) {
        if (good.ware < ta::kFirstOwnWare || !wares.insert(good.ware).second) std::abort();
        if (!ids.insert(good.id).second) std::abort();
        if (std::count(goods.wares.begin(), goods.wares.end(), good.ware) != 1) std::abort();
        if (good.price < 1 || good.price > ta::kMostPrice) std::abort();
        if (ta::kWareGroups[good.icon] != 1 || good.names.empty()) std::abort();
        if (!good.picture.empty() && ta::find_package_icon(icons, good.picture) == nullptr) std::abort();
    }
}

void read(ta::Goods goods, std::string_view text, std::span<const ta::PackageIcon> icons) {
    std::vector<std::string> warnings;
    ta::apply_goods_file(goods, "pack", text, warnings, icons);
    if (!tavro_fuzz::labelled(warnings, "pack/goods.toml")) std::abort();
    check(goods, icons);
    const std::size_t kept = goods.own_goods.size();
    ta::apply_goods_file(goods, "pack", text, warnings, icons);
    if (goods.own_goods.size() != kept) std::abort();
}

}  // namespace goods_file_fuzz

// Any text, over the game's own wares and over goods of a saved game that
// leave gaps: the goods stay what a game can hold, and reading the same text
// again adds nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_goods_file");
    static const std::vector<ta::PackageIcon> icons = goods_file_fuzz::known_icons(package);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    goods_file_fuzz::read(ta::Goods(), text, icons);
    ta::Goods saved;
    if (!saved.restore({60, "old:tea", 9, 2, "", {{"en", "Tea"}}}).ok()) std::abort();
    if (!saved.restore({255, "old:salt", 9, 2, "", {{"en", "Salt"}}}).ok()) std::abort();
    goods_file_fuzz::read(saved, text, icons);
    return 0;
}
