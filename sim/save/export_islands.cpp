// The island chunks of the export: INSEL5, the two INSELHAUS layers and HIRSCH2.
#include <algorithm>
#include <map>
#include <numeric>

#include "assets/game_state_fields.h"
#include "assets/island_fields.h"
#include "assets/island_file.h"
#include "sim/save/export_writer.h"

namespace tavro::sim::exporting {

namespace {

namespace hf = assets::insel5;
namespace tf = assets::inselhaus;

constexpr std::size_t kHeaderSize = hf::kSize;
constexpr std::size_t kTileSize = tf::kSize;
// Bits 0, 7, 8 and 12 of the fertility word. A difference in these alone doesn't make islands
// rewrite the stored word.
constexpr std::uint32_t kKeptFertility = 0x1181;
constexpr std::int32_t kSeaKind = 19;
constexpr std::uint8_t kGrass = 52;
constexpr std::int32_t kGrowingKind = 10;

using TileMap = std::unordered_map<std::uint32_t, assets::IslandTile>;

// Flag p becomes bit p, so players 0 and 2 give 5. Only the first seven count, and a shorter list
// leaves the other bits 0.
std::uint32_t player_bits(const std::vector<bool>& flags) {
    std::uint32_t bits = 0;
    for (std::size_t p = 0; p < 7 && p < flags.size(); ++p) {
        if (flags[p]) bits |= 1u << p;
    }
    return bits;
}

// The source file's tile layers by (island number, layer index); the first
// tile of a position stays.
std::map<std::pair<std::uint16_t, std::size_t>, TileMap> source_layers(const Source& source) {
    std::map<std::pair<std::uint16_t, std::size_t>, TileMap> layers;
    if (source.file == nullptr) return layers;
    auto islands = assets::load_islands(*source.file);
    // A source whose islands can't be loaded is treated like no source: the export goes on, and
    // the tiles only lack the bits that would have been taken from it.
    if (!islands.ok()) return layers;
    for (const assets::Island& island : islands.value()) {
        for (std::size_t k = 0; k < island.layers.size(); ++k) {
            TileMap& tiles = layers[{island.header.number, k}];
            for (const assets::IslandTile& tile : island.layers[k]) {
                // The key is row times 256 plus column; island_layer must use the same formula for
                // its lookup.
                tiles.emplace(static_cast<std::uint32_t>(tile.y) * 256 + tile.x, tile);
            }
        }
    }
    return layers;
}

// Chooses the bytes the island's header starts from: the raw record kept in the world, else the
// first source record whose number has the same low byte, else zeros. Fields that islands doesn't
// set therefore keep their earlier content.
std::vector<std::uint8_t> header_start(const WorldIsland& island, const Source& source) {
    std::vector<std::uint8_t> record(kHeaderSize, 0);
    if (!island.raw.empty()) {
        std::copy_n(island.raw.begin(), std::min(kHeaderSize, island.raw.size()), record.begin());
        return record;
    }
    for (const auto& stored : source.records("INSEL5", kHeaderSize)) {
        if (stored[hf::kNumber] == (island.number & 0xFF)) {
            std::copy(stored.begin(), stored.end(), record.begin());
            break;
        }
    }
    return record;
}

}  // namespace

// For a graphic of the growing kind the type of the next record stands in, so repeats_ground
// compares a growing tile by that type's ware. The result may be null, which its caller checks.
const assets::BuildingType* Writer::standing_type(std::uint16_t graphic) const {
    const assets::BuildingType* type = type_of_graphic(buildings, graphic);
    if (type != nullptr && type->production_kind == kGrowingKind)
        return buildings.by_record(type->record + 1);
    return type;
}

// True when the building layer adds nothing to the ground: either both cells look the same, or
// both have the same ware and the upper one is of the sea kind or is grass. The callers test
// separately that the cell has no city, since a tile owned by a city must still be written.
bool Writer::repeats_ground(const MapCell& building, const MapCell& ground) const {
    if (building.graphic == ground.graphic && building.rotation == ground.rotation &&
        building.stage == ground.stage) {
        return true;
    }
    const assets::BuildingType* top = standing_type(building.graphic);
    const assets::BuildingType* below = standing_type(ground.graphic);
    return top != nullptr && below != nullptr && (top->kind == kSeaKind || top->ware == kGrass) &&
           top->ware == below->ware;
}

// Sorts indices by the low byte of the island number, the part that is written to the file. The
// stable sort keeps islands with equal bytes in world order. Islands and added growth entries
// follow this order.
std::vector<std::uint16_t> Writer::island_order() const {
    std::vector<std::uint16_t> order(world.islands.size());
    std::iota(order.begin(), order.end(), std::uint16_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
        return (world.islands[a].number & 0xFF) < (world.islands[b].number & 0xFF);
    });
    return order;
}

// Walks the island row by row and writes one record for each building or ground piece, at its
// origin. source_tiles must come from the same island and layer, as it supplies the bits the world
// doesn't hold.
std::vector<std::uint8_t> Writer::island_layer(std::uint16_t index, bool building_layer,
                                               const TileMap& source_tiles) const {
    const WorldIsland& island = world.islands[index];
    const IslandMap& map = island.map;
    const std::uint32_t number = island.number & 0xFF;
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> record(kTileSize);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const MapCell& cell = building_layer ? map.cell(x, y) : map.ground_cell(x, y);
            if (cell.graphic == MapCell::kEmpty) continue;
            const SubTile piece =
                building_layer ? map.sub_tile(buildings, x, y) : map.ground_sub_tile(buildings, x, y);
            // A piece covering several cells is found again at each of them; only the cell that is
            // its own origin writes the record. Cells whose graphic has no type are passed over.
            if (piece.type == nullptr || piece.x != x || piece.y != y) continue;
            const bool no_city = !building_layer || cell.city == kNoCity;
            if (building_layer && cell.city == kNoCity && repeats_ground(cell, map.ground_cell(x, y)))
                continue;
            const auto id = static_cast<std::uint16_t>(piece.type->id - 20000);
            std::uint32_t stage = cell.stage;
            // The stage is brought into the type's range before it is cut to four bits: stage 9
            // with an anim_count of 4 becomes 1. The test for 0 avoids a division by zero.
            if (piece.type->anim_count != 0) stage %= piece.type->anim_count;
            // Rotation takes bits 0 and 1, stage 2 to 5, the island number 6 to 13, the city 14 to
            // 16, the variant 17 to 21, and the owner starts at bit 22. A ground tile with
            // rotation 1, stage 2 and variant 0 on island 3 gives 0x1C1C0C9, with 7 for both city
            // and owner.
            std::uint32_t bits = (cell.rotation & 3u) | (stage & 0xFu) << 2 | number << 6;
            bits |= (no_city ? 7u : cell.city & 7u) << 14;
            bits |= (cell.variant & 0x1Fu) << 17;
            bits |= static_cast<std::uint32_t>(no_city ? 7 : owner_byte(cell.owner)) << 22;
            const auto kept = source_tiles.find(y * 256 + x);
            // The top six bits are not computed from the world. They are copied from the source
            // tile at this position, but only if it has the same id, so a new building doesn't
            // inherit the bits of the one that stood there.
            if (kept != source_tiles.end() && kept->second.id == id) bits |= kept->second.bits & 0xFC000000u;
            put16(record, tf::kId, id);
            put8(record, tf::kX, x);
            put8(record, tf::kY, y);
            put32(record, tf::kBits, bits);
            out.insert(out.end(), record.begin(), record.end());
        }
    }
    return out;
}

// Adds four chunks for each island: header, ground layer, building layer and deer. Nothing in the
// INSELHAUS name tells the two layers apart, so ground has to come before buildings, directly
// after the header.
void Writer::islands() {
    const auto layers = source_layers(source);
    const TileMap none;
    // Returns a reference, so an island or layer the source lacks refers to the empty map above,
    // which outlives the calls.
    const auto layer = [&](std::uint16_t number, std::size_t k) -> const TileMap& {
        const auto it = layers.find({number, k});
        return it != layers.end() ? it->second : none;
    };
    const RecordIndex deer = index_records(source.records("HIRSCH2", assets::hirsch2::kSize),
                                           [](std::span<const std::uint8_t> r) { return site_key(r); });
    for (const std::uint16_t i : island_order()) {
        const WorldIsland& island = world.islands[i];
        const std::uint8_t n = static_cast<std::uint8_t>(island.number);
        std::vector<std::uint8_t> r = header_start(island, source);
        put8(r, hf::kNumber, n);
        put8(r, hf::kWidth, island.map.width);
        put8(r, hf::kHeight, island.map.height);
        put_bits(r, hf::kFlags, 0x05, (island.drought_start != 0 ? 1 : 0) | (island.flag2 != 0 ? 4 : 0));
        put16(r, hf::kX, island.x);
        put16(r, hf::kY, island.y);
        put_bits(r, hf::kCensusStep, 0x03, island.census_step);
        put_bits(r, hf::kEpoch, 0x07, island.epoch);
        for (std::uint8_t k = 0; k < 8; ++k) {
            // Eight bytes from offset 12 hold the owner of city number k on this island, with 7
            // where there is no such city.
            const City* city = world.city(i, k);
            put8(r, 12 + k, city != nullptr ? owner_byte(city->owner) : 7);
        }
        const std::size_t craters = std::min<std::size_t>(island.craters.size(), 2);
        const std::size_t deposits = std::min<std::size_t>(island.deposits.size(), 2);
        put8(r, hf::kCraterCount, craters);
        put8(r, hf::kDepositCount, deposits);
        put_bits(r, hf::kPlayerBits, 0x7F, player_bits(island.player_bits));
        for (std::size_t d = 0; d < 2; ++d) {
            const std::size_t at = hf::kDeposits + hf::kDepositSize * d;
            // A deposit place the island doesn't fill is cleared, so that a deposit from the
            // stored header can't come back.
            if (d >= deposits) {
                std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(at), hf::kDepositSize, std::uint8_t{0});
                continue;
            }
            const auto& deposit = island.deposits[d];
            put8(r, at + hf::kDepositKind, deposit.kind);
            put8(r, at + hf::kDepositX, deposit.x);
            put8(r, at + hf::kDepositY, deposit.y);
            // Only the low eight bits fit here, the first eight players. The full set goes through
            // write_explored.
            put8(r, at + hf::kDepositKnown, deposit.known.bits);
            put8(r, at + hf::kDepositFlag, deposit.flag);
            put16(r, at + hf::kDepositValue, deposit.value);
        }
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t at = hf::kCraters + hf::kCraterSize * c;
            // Crater places are cleared even when they are filled again, so unlike deposits they
            // keep no stored bytes.
            std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(at), hf::kCraterSize, std::uint8_t{0});
            if (c >= craters) continue;
            put8(r, at + hf::kCraterX, island.craters[c].x);
            put8(r, at + hf::kCraterY, island.craters[c].y);
            put16(r, at + hf::kCraterState, island.craters[c].state);
        }
        // The two words are compared outside the kept bits, but a real difference replaces the
        // whole word. With 0x1181 stored, a world value of 0 leaves it alone, while 2 is written
        // as 2.
        if (((get32(r, hf::kFertility) ^ island.fertility) & ~kKeptFertility) != 0)
            put32(r, hf::kFertility, island.fertility);
        // An island whose raw record came from another kind of chunk keeps the bytes it has at
        // these places.
        if (island.chunk == "INSEL5" || island.raw.empty()) {
            put16(r, hf::kTemplateNumber, island.template_number);
            put16(r, hf::kSizeClass, island.size_class);
            put8(r, hf::kClimate, island.climate);
            put8(r, hf::kNoTemplate, island.no_template ? 1 : 0);
        }
        put8(r, hf::kDrought, island.drought);
        // The seven player bits are replaced and the rest of the word stays.
        put32(r, hf::kExplored, (get32(r, hf::kExplored) & ~0x7Fu) | player_bits(island.explored));
        put32(r, hf::kDroughtTime, tenths(island.drought_end_ms));
        add("INSEL5", std::move(r));

        add("INSELHAUS", island_layer(i, false, layer(island.number, 0)));
        add("INSELHAUS", island_layer(i, true, layer(island.number, 1)));

        std::vector<std::uint8_t> spots;
        for (const WorldIsland::DeerSpot& spot : island.slots) {
            if (spot.present == 0) continue;
            namespace f = assets::hirsch2;
            std::vector<std::uint8_t> d = start(deer, site_key(n, spot.x, spot.y), f::kSize);
            put8(d, f::kIsland, n);
            put8(d, f::kX, spot.x);
            put8(d, f::kY, spot.y);
            // A negative time is raised to 0 before the conversion, which would otherwise turn it
            // into a huge unsigned number.
            put32(d, f::kTimer, tenths(static_cast<std::uint64_t>(std::max<std::int64_t>(spot.time_ms, 0))));
            spots.insert(spots.end(), d.begin(), d.end());
        }
        // Added for an island without deer too, as an empty chunk, so each island has its own.
        add("HIRSCH2", std::move(spots));
    }
}

}  // namespace tavro::sim::exporting
