#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::assets {
struct ModPackage;
}  // namespace tavro::assets

namespace tavro::sim {

// An island template that a content package brings: one island file of its
// folder, sorted into a climate and a size class by its size.
struct PackageIsland {
    std::string id;       // "<package>:<name>"
    std::string package;  // the id of the package that declares it
    std::filesystem::path file;
    std::uint8_t climate = 0;     // 0 north, 1 south
    std::string package_climate;  // "<package>:<name>" of a package climate asked for, or empty
    std::uint8_t size_class = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // Display names (language code, name in Windows-1252) in file order.
    std::vector<std::pair<std::string, std::string>> names;

    // The name for exactly that language, else the English one, else the
    // first, else the id.
    std::string name(std::string_view language) const;

    friend bool operator==(const PackageIsland&, const PackageIsland&) = default;
};

// The most package islands of all packages together.
inline constexpr std::size_t kMostPackageIslands = 1024;

// The islands of every package's "islands.toml", in package order and file
// order. A package without the file adds nothing; every problem is a
// warning, and the island concerned is passed over.
std::vector<PackageIsland> load_package_islands(std::span<const assets::ModPackage> packages,
                                                std::vector<std::string>& warnings);

// Appends the islands of one package's "islands.toml" text.
void apply_islands_file(std::vector<PackageIsland>& islands, const assets::ModPackage& package,
                        std::string_view text, std::vector<std::string>& warnings);

// The smallest size class whose planned rectangle holds an island of that
// size, or none for one wider than 100 or higher than 90 tiles.
std::optional<std::uint8_t> size_class_of(std::uint32_t width, std::uint32_t height);

// The template number of islands[index]: package islands continue the
// numbering of Halvoria's templates of their climate and class, in list order.
std::uint16_t package_template_number(std::span<const PackageIsland> islands, std::size_t index);

// The package island with that template number, or null: also for an invalid
// climate or class and for the numbers of Halvoria's own templates.
const PackageIsland* package_template(std::span<const PackageIsland> islands, std::uint8_t climate,
                                      std::uint8_t size_class, std::uint16_t number);

}  // namespace tavro::sim
