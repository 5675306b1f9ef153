#include "assets/own_buildings.h"

#include <algorithm>
#include <variant>

#include "assets/data_file_frame.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::string_view kOwnBuildingsFile = "own_buildings.toml";

// The entry that makes the table a service of its own, or null.
const hc::DataEntry* service_entry(const hc::DataTable& table) {
    for (const hc::DataEntry& entry : table.entries) {
        const auto* on = std::get_if<bool>(&entry.value);
        if (entry.key == "service" && on != nullptr && *on) return &entry;
    }
    return nullptr;
}

// A replacement keeps the full id it names; a new building is the package's.
std::string service_name(const hc::DataTable& table, std::string_view package) {
    if (table.name.find(':') != std::string::npos) return table.name;
    return full_id(package, table.name);
}

}  // namespace

void own_services(std::vector<std::string>& services, std::string_view package, std::string_view text,
                  std::vector<std::string>& warnings) {
    const auto tables = hc::parse_data_file(text);
    if (!tables.ok()) return;
    const std::string label = file_label(package, kOwnBuildingsFile);
    for (const hc::DataTable& table : tables.value()) {
        const hc::DataEntry* entry = service_entry(table);
        if (entry == nullptr || table.name.empty()) continue;
        std::string name = service_name(table, package);
        if (std::find(services.begin(), services.end(), name) != services.end()) continue;
        if (services.size() < kMostOwnServices) {
            services.push_back(std::move(name));
            continue;
        }
        warnings.push_back(
            line_of(label, entry->line) + name +
            ": a game has at most 50 public buildings of a kind of their own; it counts as the "
            "building it copies");
    }
}

void apply_own_buildings_file(BuildingTable& buildings, std::vector<OwnBuilding>& own_buildings,
                              std::string_view package, std::string_view text,
                              std::vector<std::string>& warnings, const Goods& goods,
                              std::span<const ResidentClass> classes, std::span<const InfraLevel> levels,
                              std::span<const PackageImage> images, const FigureTable* figures,
                              std::span<const OwnFigure> own_figures, std::span<const PackageSound> sounds,
                              std::span<const std::string> services) {
    const std::string label = file_label(package, kOwnBuildingsFile);
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    static_cast<void>(buildings), static_cast<void>(own_buildings), static_cast<void>(goods);
    static_cast<void>(classes), static_cast<void>(levels), static_cast<void>(images);
    static_cast<void>(figures), static_cast<void>(own_figures), static_cast<void>(sounds);
    static_cast<void>(services);
}

}  // namespace tavro::assets
