#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/building_images.h"
#include "assets/building_table.h"
#include "assets/goods.h"
#include "assets/own_buildings.h"
#include "assets/package_figures.h"
#include "assets/package_icons.h"
#include "fuzz/package_folder.h"
#include "tests/assets/sample_tables.h"

namespace ta = tavro::assets;

namespace own_buildings_fuzz {

// At most 50 service names, each a full id, once each.
void check(const std::vector<std::string>& services) {
    if (services.size() > ta::kMostOwnServices) std::abort();
    std::set<std::string> seen;
    for (const std::string& name : services) {
        if (name.find(':') == std::string::npos || !seen.insert(name).second) std::abort();
    }
}

// The text's tables, none where it does not parse (a reading of the names
// then adds none, as own_services of the text does). The five readings of
// the names take them parsed once: parsing the same text again for each was
// most of an input. The buildings' reading parses the text itself.
using Tables = std::optional<std::vector<halvkit::core::DataTable>>;

void services_from(const Tables& tables, std::vector<std::string>& services,
                   std::vector<std::string>& warnings) {
    if (tables) ta::own_services(services, "pack", *tables, warnings);
}

// The first reading: the list stays one a game can hold, and reading the
// same text again adds no name.
void first_reading(const Tables& tables) {
    static const std::vector<std::string> nearly_full = [] {
        std::vector<std::string> names;
        for (int i = 0; i < 48; ++i) names.push_back("other:s" + std::to_string(i));
        return names;
    }();
    for (std::vector<std::string> services : {std::vector<std::string>{}, nearly_full}) {
        std::vector<std::string> warnings;
        services_from(tables, services, warnings);
        if (!tavro_fuzz::labelled(warnings, "pack/own_buildings.toml")) std::abort();
        check(services);
        const std::vector<std::string> once = services;
        services_from(tables, services, warnings);
        if (services != once) std::abort();
    }
}

// What the second reading refers to: harbour's images, sounds, pearls and
// figures, over the sample installation's tables, and harbour's buildings
// and service names added before, so that a text can replace them.
struct Rules {
    std::vector<ta::PackageImage> images;
    std::vector<ta::PackageSound> sounds;
    ta::Goods goods;
    ta::FigureTable figures = tavro_test::sample_figures();
    std::vector<ta::OwnFigure> own_figures;
    ta::BuildingTable buildings = tavro_test::sample_buildings();
    std::vector<ta::OwnBuilding> own_buildings;
    std::vector<std::string> services;
};

// The two tables the second reading writes. The reader takes the others as
// constants, so an input copies only these, and over the ones the input
// before it left: copying all the rules afresh, the figure table's
// animations above all, was over half of an input's own time.
struct Written {
    ta::BuildingTable buildings;
    std::vector<ta::OwnBuilding> own_buildings;
};

Rules harbour_rules(const tavro_fuzz::PackageFolder& package) {
    Rules rules;
    std::vector<std::string> warnings;
    ta::apply_graphics_file(rules.images, "harbour", package.folder, halvwrite::kHarbourGraphics, warnings);
    ta::apply_sounds_file(rules.sounds, "harbour", package.folder, halvwrite::kHarbourSounds, warnings);
    std::vector<ta::PackageIcon> icons;
    ta::apply_icons_file(icons, "harbour", package.folder, halvwrite::kHarbourIcons, warnings);
    ta::apply_goods_file(rules.goods, "harbour", halvwrite::kHarbourGoods, warnings, icons);
    ta::apply_own_figures_file(rules.figures, rules.own_figures, "harbour", halvwrite::kHarbourOwnFigures,
                               warnings, rules.images, rules.sounds);
    ta::own_services(rules.services, "harbour", halvwrite::kHarbourOwnBuildings, warnings);
    ta::apply_own_buildings_file(rules.buildings, rules.own_buildings, "harbour",
                                 halvwrite::kHarbourOwnBuildings, warnings, rules.goods, {}, {}, rules.images,
                                 &rules.figures, rules.own_figures, rules.sounds, rules.services);
    if (!warnings.empty() || rules.own_buildings.size() != 2) std::abort();
    return rules;
}

bool same_building(const ta::BuildingType& a, const ta::BuildingType& b) {
    return a.id == b.id && a.record == b.record && a.gfx == b.gfx && a.size_x == b.size_x &&
           a.size_y == b.size_y && a.ware == b.ware && a.raw == b.raw && a.figure == b.figure &&
           a.service_mask == b.service_mask;
}

// Every package building is in the table under its own id, once, within the
// sprites the table has, with the service bit of its name or none; the
// installed buildings are as they were, and at most 256 buildings came from
// the text.
void check(const Written& read, const Rules& before, const std::vector<std::string>& services) {
    std::set<std::string> ids;
    std::set<std::uint32_t> numbers;
    for (const ta::OwnBuilding& own : read.own_buildings) {
        const ta::BuildingType* type = read.buildings.by_id(own.building);
        if (type == nullptr || !ids.insert(own.id).second || !numbers.insert(own.building).second)
            std::abort();
        if (std::uint64_t{type->gfx} + std::uint64_t{type->size_x} * type->size_y > ta::kPackageSpriteEnd)
            std::abort();
        if (type->service_mask != 0) {
            const auto at = std::find(services.begin(), services.end(), own.id);
            if (at == services.end() ||
                type->service_mask != ta::service_bit(static_cast<std::size_t>(at - services.begin())))
                std::abort();
        }
    }
    if (read.own_buildings.size() > before.own_buildings.size() + ta::kMostOwnBuildings) std::abort();
    if (!std::equal(before.own_buildings.begin(), before.own_buildings.end(), read.own_buildings.begin()))
        std::abort();
    for (std::size_t k = 0; k < before.buildings.installed_count; ++k) {
        if (!same_building(read.buildings.types[k], before.buildings.types[k])) std::abort();
    }
}

// The second reading, with the services of the text's first reading.
void second_reading(std::string_view text, const Tables& tables, const Rules& before, Written& read) {
    std::vector<std::string> warnings;
    std::vector<std::string> services = before.services;
    services_from(tables, services, warnings);
    read.buildings = before.buildings;
    read.own_buildings = before.own_buildings;
    ta::apply_own_buildings_file(read.buildings, read.own_buildings, "pack", text, warnings, before.goods, {},
                                 {}, before.images, &before.figures, before.own_figures, before.sounds,
                                 services);
    if (!tavro_fuzz::labelled(warnings, "pack/own_buildings.toml")) std::abort();
    check(read, before, services);
}

}  // namespace own_buildings_fuzz

// Any text, read for its service names into an empty list and into one that
// is nearly full, and then for its buildings after harbour's; the names are
// read from the text's tables, parsed once for their five readings.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_own_buildings_file");
    static const own_buildings_fuzz::Rules before = own_buildings_fuzz::harbour_rules(package);
    static own_buildings_fuzz::Written read;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    own_buildings_fuzz::Tables tables;
    if (auto parsed = halvkit::core::parse_data_file(text); parsed.ok()) tables = std::move(parsed).value();
    own_buildings_fuzz::first_reading(tables);
    own_buildings_fuzz::second_reading(text, tables, before, read);
    return 0;
}
