/*
 * Picks the text for a building, a unit or an island tile by classifying its record and reading
 * one line of a text section. tile_status goes from coordinates to a map cell, from the cell's
 * graphic to a building record, and from the record's production kind to menu_name, raw_material
 * or a fixed line. raw_material passes grass and tree tiles on to fertility_line, which composes
 * its text from the island's crops. Nothing is kept between calls, and a failed lookup ends in an
 * empty string, not an error.
 */
#include "app/screen/status_texts.h"

#include <array>
#include <string_view>
#include <utility>

#include "app/windows/island_crops.h"
#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/text_table.h"
#include "halvkit/core/text_encoding.h"
#include "sim/towns/fertility.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"
#include "ui/format_text.h"
#include "ui/unit_selection.h"

namespace tavro::app {

namespace {

// Halvoria's production kinds and landscape kinds that the texts tell apart.
namespace production {
constexpr std::int32_t kRawMaterial = 9;  // ROHSTOFF
constexpr std::int32_t kGrowing = 10;     // ROHSTWACHS
constexpr std::int32_t kLandscape = 12;   // LANDSCHAFT
constexpr std::int32_t kDwelling = 13;    // WOHNUNG
constexpr std::int32_t kWatchTower = 16;  // WACHTURM
constexpr std::int32_t kWay = 30;
constexpr std::int32_t kNative = 31;
constexpr std::int32_t kWall = 32;
// Upper end of the range that tile_status names through menu_name by default; a kind above it gets
// a landscape name or nothing.
constexpr std::int32_t kLast = 32;
}  // namespace production

namespace landscape {
constexpr std::int32_t kRoad = 1;
constexpr std::int32_t kShoreWall = 5;
constexpr std::int32_t kShoreTower = 7;
constexpr std::int32_t kSquare = 13;
constexpr std::int32_t kPier = 30;
}  // namespace landscape

constexpr std::uint8_t kTradeCart = 37;
constexpr std::uint8_t kGrass = 52;
constexpr std::uint8_t kTree = 53;
constexpr std::uint8_t kFirstRawWare = 45;

// clang-format off
// Landscape pieces outside the build menu and their line of "LANDSCHAFT".
constexpr std::array<std::pair<std::uint32_t, std::size_t>, 17> kLandscapeLines = {{
    {22201, 0}, {22202, 1}, {22203, 2}, {22204, 3}, {22205, 4},
    {22231, 5}, {22232, 6}, {22233, 7}, {22234, 8}, {22235, 9},
    {22211, 10},
    {22221, 11}, {22222, 12}, {22223, 13},
    {22241, 14},
    {21304, 15},
    {22802, 16},
}};
// clang-format on

std::string line(const assets::TextTable& texts, std::string_view section, std::size_t index) {
    // An index past the end gives an empty string, so a text table with fewer lines costs a name
    // and not a read outside the vector.
    const std::vector<std::string>& lines = texts.section(section);
    return index < lines.size() ? lines[index] : std::string();
}

// A player number beyond the island's list counts as not having explored it.
bool explored_by(const sim::WorldIsland& island, std::uint8_t player) {
    return player < island.explored.size() && island.explored[player];
}

// The island's crops and how well they grow, in the words of line 22 of "GAME".
std::string fertility_line(const sim::WorldIsland& island, std::span<const sim::Climate> climates,
                           const assets::TextTable& texts) {
    const std::vector<IslandCrop> crops = island_crops(island, climates);
    const std::string format = line(texts, "GAME", 22);
    if (format.empty()) return {};
    const sim::Climate* climate = sim::island_climate(climates, island);
    const auto crop_name = [&texts](std::uint8_t ware) {
        return ware >= kFirstRawWare ? line(texts, "ROHST", ware - kFirstRawWare) : std::string();
    };
    // Without a climate record, exactly three crops fill the whole format at once, as name and
    // value in turn.
    if (climate == nullptr && crops.size() == 3) {
        const std::array<std::string, 3> names = {crop_name(crops[0].first), crop_name(crops[1].first),
                                                  crop_name(crops[2].first)};
        return ui::format_text(format, {names[0], static_cast<long long>(crops[0].second), names[1],
                                        static_cast<long long>(crops[1].second), names[2],
                                        static_cast<long long>(crops[2].second)});
    }
    // Any other number of crops: the format's first item is repeated per crop.
    const std::size_t first = format.find("%s");
    // Two "%s" are required, because a format with fewer has no repeated item to cut out; the
    // result is then empty.
    if (first == std::string::npos || format.find("%s", first + 2) == std::string::npos) return {};
    // The item runs from the first "%s" up to the next " - ", or to the end if there is none. In
    // "A: %s %d - %s %d" it starts at 3 and ends at 8, giving "%s %d"; the "A: " before it is
    // written once.
    const std::size_t item_end = format.find(" - ", first + 2);
    const std::string_view item = std::string_view(format).substr(
        first, item_end == std::string::npos ? std::string::npos : item_end - first);
    std::string text;
    // The climate's name is converted from UTF-8 because the line it joins is Windows-1252.
    if (climate != nullptr)
        text = halvkit::core::utf8_to_cp1252(climate->name(ui::current_language())) + " - ";
    text += format.substr(0, first);
    // With no crops the loop adds nothing, and the text ends after the format's opening words.
    for (std::size_t i = 0; i < crops.size(); ++i) {
        if (i > 0) text += " - ";
        text += ui::format_text(item, {crop_name(crops[i].first), static_cast<long long>(crops[i].second)});
    }
    return text;
}

// Grass and tree are tested first: their numbers, 52 and 53, also lie above kFirstRawWare and
// would otherwise read a "ROHSTFELD" line. They show the fertility line only on an island the
// player has explored, and only if its climate number is 0 or 1 or a climate record is found for
// it.
std::string raw_material(const assets::BuildingType& type, const sim::WorldIsland& island,
                         std::span<const sim::Climate> climates, std::uint8_t player,
                         const assets::TextTable& texts) {
    const std::uint8_t product = type.ware;
    if (product == kGrass || product == kTree) {
        const bool grows_crops =
            island.header().climate <= 1 || sim::island_climate(climates, island) != nullptr;
        return explored_by(island, player) && grows_crops ? fertility_line(island, climates, texts)
                                                          : std::string();
    }
    if (product == 0) return line(texts, "GAME", 37);
    if (product >= kFirstRawWare) return line(texts, "ROHSTFELD", product - kFirstRawWare);
    // Wares 1 to 44 have no raw material text.
    return {};
}

// The record `offset` places from the type in the table's order, or null.
const assets::BuildingType* record_beside(const assets::BuildingTable& buildings,
                                          const assets::BuildingType& type, std::int64_t offset) {
    // The index comes from pointer subtraction, so `type` must be an element of `buildings.types`
    // itself; a copy would make the result meaningless. The signed type lets an offset of -1 from
    // the first record become -1 and be refused below.
    const std::int64_t index = &type - buildings.types.data() + offset;
    if (index < 0 || index >= static_cast<std::int64_t>(buildings.types.size())) return nullptr;
    return &buildings.types[static_cast<std::size_t>(index)];
}

// Names a piece after another record of the table, for variants that have no name of their own to
// look up; empty when the offset leaves the table.
std::string menu_name_beside(const assets::BuildingTable& buildings, const assets::BuildingType& type,
                             std::int64_t offset, const assets::TextTable& texts) {
    const assets::BuildingType* other = record_beside(buildings, type, offset);
    return other != nullptr ? menu_name(other->id, texts) : std::string();
}

}  // namespace

std::string menu_name(std::uint32_t building, const assets::TextTable& texts) {
    const ui::BuildMenuDefinition& menu = ui::build_menu();
    if (const ui::BuildCategory* category = menu.category_of(building)) {
        // The unchecked dereference relies on category_of returning only a category that contains
        // the building.
        return category->name(*category->index_of(building), texts.section(category->section));
    }
    for (const auto& [id, index] : kLandscapeLines) {
        if (id == building) return line(texts, "LANDSCHAFT", index);
    }
    return {};
}

std::string unit_status(const sim::World& world, const ui::UnitRef& unit, const assets::FigureTable& figures,
                        const assets::TextTable& texts) {
    if (unit.kind == ui::UnitRef::kSoldier) {
        const sim::Soldier* soldier = world.soldier(unit.id);
        if (soldier == nullptr) return {};
        // Natives share one text whatever their figure, so this comes before the figure checks.
        if (world.acts_as(soldier->owner, sim::FactionBehaviour::natives)) return line(texts, "LEISTE", 227);
        // The figure number comes from the world and the table from elsewhere, so the range is
        // checked before indexing, and a negative kind before it is cast to an unsigned line
        // index.
        if (soldier->figure >= figures.types.size()) return {};
        const assets::FigureType& figure = figures.types[soldier->figure];
        if (!figure.present || figure.kind < 0) return {};
        return line(texts, "FIGKIND", static_cast<std::size_t>(figure.kind));
    }
    if (unit.kind != ui::UnitRef::kShip) return {};
    const sim::Ship* ship = world.ship(unit.id);
    if (ship == nullptr) return {};
    // Trade carts are ships in the world's list and are told apart by figure alone, before the
    // owner matters.
    if (ship->figure == kTradeCart) return ui::tr("unit.trade_cart");
    // An owner outside the player list must not reach behaviour_of_player; it gets the same line
    // as an ordinary player.
    if (ship->owner >= world.players.size()) return line(texts, "LEISTE", 224);
    switch (world.behaviour_of_player(ship->owner)) {
        case sim::FactionBehaviour::free_trader:
            return line(texts, "LEISTE", 226);
        case sim::FactionBehaviour::pirates:
            return line(texts, "LEISTE", 225);
        default:
            return line(texts, "LEISTE", 224);
    }
}

std::string tile_status(const sim::WorldIsland& island, int x, int y, std::uint8_t player,
                        const assets::BuildingTable& buildings, const assets::TextTable& texts,
                        std::span<const sim::Climate> climates) {
    const sim::IslandMap& map = island.map;
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= map.width ||
        static_cast<std::uint32_t>(y) >= map.height)
        return {};
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    const bool explored = explored_by(island, player);
    // The ground layer is read only if it has one cell for each map cell; otherwise an unexplored
    // island says nothing.
    if (!explored && map.ground.size() != map.cells.size()) return {};
    const sim::MapCell& cell = explored ? map.cell(ux, uy) : map.ground_cell(ux, uy);
    if (cell.graphic == sim::MapCell::kEmpty) return {};
    const assets::BuildingType* type = sim::type_of_graphic(buildings, cell.graphic);
    if (type == nullptr) return {};

    // Only roads, squares and piers are named here. It reads `type` through a reference and may be
    // called only after the null check above.
    const auto landscape_name = [&]() {
        const std::int32_t kind = type->kind;
        return kind == landscape::kRoad || kind == landscape::kSquare || kind == landscape::kPier
                   ? menu_name(type->id, texts)
                   : std::string();
    };
    // This is the production kind, a different numbering from `type->kind`: 13 is a dwelling here
    // but a square there, and 30 a way here but a pier there.
    const std::int32_t kind = type->production_kind;
    switch (kind) {
        case production::kRawMaterial:
            return raw_material(*type, island, climates, player, texts);
        case production::kGrowing: {
            // A growing piece is described by the record right after it, so the table's order
            // matters: moving records apart would change the text.
            const assets::BuildingType* ripe = record_beside(buildings, *type, 1);
            return ripe != nullptr ? raw_material(*ripe, island, climates, player, texts) : std::string();
        }
        case production::kLandscape:
        case production::kWay:
            return landscape_name();
        case production::kDwelling:
            return line(texts, "WOHNHAUS", 0);
        case production::kWatchTower:
            // A shore tower takes the name of the record just before it.
            return type->kind == landscape::kShoreTower ? menu_name_beside(buildings, *type, -1, texts)
                                                        : menu_name(type->id, texts);
        case production::kNative:
            return type->native_flag ? line(texts, "LANDSCHAFT", 2) : line(texts, "WOHNHAUS", 0);
        case production::kWall:
            // A shore wall takes the name of the record three places before it.
            return type->kind == landscape::kShoreWall ? menu_name_beside(buildings, *type, -3, texts)
                                                       : menu_name(type->id, texts);
        default:
            // Kinds 1 to 32 without a case of their own are ordinary buildings with a menu name;
            // 0, negative kinds and those above 32 are tried as landscape.
            if (kind >= 1 && kind <= production::kLast) return menu_name(type->id, texts);
            return landscape_name();
    }
}

}  // namespace tavro::app
