#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/goods.h"
#include "assets/package_icon.h"
#include "assets/resident_classes.h"
#include "fuzz/package_folder.h"
#include "tests/assets/class_fixture.h"
#include "tools/halvwrite/sample_packages.h"

namespace ta = tavro::assets;

namespace classes_file_fuzz {

// The goods of the sample harbour.
ta::Goods sample_goods() {
    ta::Goods goods;
    std::vector<std::string> warnings;
    ta::apply_goods_file(goods, "harbour", halvwrite::kHarbourGoods, warnings,
                         std::vector<ta::PackageIcon>{{"harbour:pearl", 100007, {}, 16, 16, false, {}}});
    if (!warnings.empty() || goods.own_goods.size() != 1) std::abort();
    return goods;
}

const std::vector<std::string> kServices = {"harbour:crane", "harbour:bell_tower", "market"};

// At most 8 classes, each keeping the number of an installed class, with its
// public buildings
// a list of at most 8 sets of known bits and needs of other goods than
// food, once each.
void check(const std::vector<ta::ResidentClass>& classes) {
    if (classes.size() < 5 || classes.size() > ta::kMostClasses) std::abort();
    std::set<std::string> ids;
    for (std::size_t k = 0; k < classes.size(); ++k) {
        const ta::ResidentClass& c = classes[k];
        if (c.number > 4 || c.number != c.service_class || (k >= 5) != !c.name.empty()) std::abort();
        if (!c.name.empty() && !ids.insert(c.name).second) std::abort();
        if (c.max_per_house < 1 || c.max_per_house > 255 || c.hiscore_weight > 10000) std::abort();
        if (c.public_buildings) {
            if (c.public_buildings->size() > ta::kMostPublicChoices) std::abort();
            for (const std::uint64_t mask : *c.public_buildings) {
                if (mask == 0 || (mask & 0x1003) != 0) std::abort();
            }
        }
        std::set<std::uint8_t> wares;
        for (const ta::ResidentClass::Need& need : c.needs) {
            if (need.amount == 0 || !wares.insert(need.ware).second) std::abort();
        }
        std::set<std::string> languages;
        for (const auto& name : c.names) {
            if (!languages.insert(name.first).second) std::abort();
        }
    }
}

}  // namespace classes_file_fuzz

// Any text, over the five classes of a full installation: the list stays
// one a game can hold, and reading the same text again keeps every class.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ta::Goods goods = classes_file_fuzz::sample_goods();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::ResidentClass> classes = tavro_test::installed_classes();
    std::vector<std::string> warnings;
    const bool changed =
        ta::apply_classes_file(classes, "pack", text, warnings, goods, classes_file_fuzz::kServices);
    if (!tavro_fuzz::labelled(warnings, "pack/classes.toml")) std::abort();
    if (!changed && classes != tavro_test::installed_classes()) std::abort();
    classes_file_fuzz::check(classes);
    // Reading again keeps every class in its place; it may add one whose `like`
    // named a class the first reading added only later in the file.
    const std::vector<ta::ResidentClass> first = classes;
    ta::apply_classes_file(classes, "pack", text, warnings, goods, classes_file_fuzz::kServices);
    if (classes.size() < first.size()) std::abort();
    for (std::size_t k = 0; k < first.size(); ++k) {
        if (classes[k].name != first[k].name) std::abort();
    }
    classes_file_fuzz::check(classes);
    return 0;
}
