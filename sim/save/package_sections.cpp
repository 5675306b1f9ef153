/*
 * Saves and restores three lists of content-package data, each as a u32 count followed by its
 * elements. Each reader takes the fields in the order its writer puts them, so the two lambdas of
 * a pair must change together. A value out of bounds fails the reader, which ends the list at that
 * element; the list is still returned, so the caller must check the reader before using it.
 */
#include "sim/save/package_sections.h"

#include <string>

#include "assets/building_table.h"

namespace tavro::sim::save {

namespace {

// The least a record can take: the four-byte length of an empty string and a u32. With 20 bytes
// left a count of 3 is refused, as 20 / 8 is 2.
constexpr std::uint32_t kOwnRecordSize = 8;
constexpr std::size_t kShortestOwnName = 3;
constexpr std::size_t kLongestOwnName = 129;
constexpr std::uint32_t kMostOwnFigure = 1023;
// Two string lengths of 4 bytes each and the 8-byte hash.
constexpr std::uint32_t kPackageSize = 16;
constexpr std::size_t kLongestPackage = 64;
constexpr std::size_t kLongestVersion = 32;

bool own_full_name(const std::string& name) {
    return name.size() >= kShortestOwnName && name.size() <= kLongestOwnName;
}

}  // namespace

void write_own_buildings(Writer& out, const std::vector<assets::OwnBuilding>& buildings) {
    out.list(buildings, kOwnRecordSize, [&](const assets::OwnBuilding& b) {
        out.string(b.id);
        out.u32(b.building);
    });
}

std::vector<assets::OwnBuilding> read_own_buildings(Reader& in, const assets::BuildingTable& table) {
    std::vector<assets::OwnBuilding> buildings;
    in.list(buildings, kOwnRecordSize, [&](assets::OwnBuilding& b) {
        in.string(b.id);
        b.building = in.u32();
        // The number is looked up in the table passed in, so a save reads only against a table
        // that has its buildings.
        if (!own_full_name(b.id) || table.by_id(b.building) == nullptr) in.fail();
    });
    return buildings;
}

void write_own_figures(Writer& out, const std::vector<assets::OwnFigure>& figures) {
    out.list(figures, kOwnRecordSize, [&](const assets::OwnFigure& f) {
        out.string(f.id);
        out.u32(f.number);
    });
}

std::vector<assets::OwnFigure> read_own_figures(Reader& in) {
    std::vector<assets::OwnFigure> figures;
    in.list(figures, kOwnRecordSize, [&](assets::OwnFigure& f) {
        in.string(f.id);
        f.number = in.u32();
        if (!own_full_name(f.id) || f.number > kMostOwnFigure) in.fail();
    });
    return figures;
}

void write_packages(Writer& out, const std::vector<assets::ContentPackage>& packages) {
    out.list(packages, kPackageSize, [&](const assets::ContentPackage& p) {
        out.string(p.id);
        out.string(p.version);
        out.u64(p.hash);
    });
}

std::vector<assets::ContentPackage> read_packages(Reader& in) {
    std::vector<assets::ContentPackage> packages;
    in.list(packages, kPackageSize, [&](assets::ContentPackage& p) {
        in.string(p.id);
        in.string(p.version);
        p.hash = in.u64();
        // The version may be empty, the name may not.
        if (p.id.empty() || p.id.size() > kLongestPackage || p.version.size() > kLongestVersion) in.fail();
    });
    return packages;
}

}  // namespace tavro::sim::save
