/*
 * Carries a native village from a template's game file over to a generated island. The owners of
 * native-flagged buildings are found first, and those flags then steer both the state records and
 * the tiles. Records are copied chunk by chunk, renumbered to the new island and, where they hold
 * a position, shifted by native_dx and native_dy; towns and Kontors of flagged owners are
 * rewritten for the natives. Tiles are written out as eight bytes each, and small native tiles
 * outside every market and Kontor area of their owner are released.
 */
#include <algorithm>
#include <array>

#include "assets/building_table.h"
#include "assets/island_templates.h"
#include "sim/generation/generator.h"
#include "sim/paths/catchment.h"

namespace tavro::sim {

namespace {

using RecordBytes = std::vector<std::uint8_t>;

constexpr std::size_t kOldTownBytes = 100;  // STADT3
constexpr std::size_t kTownBytes = 168;     // STADT4
// Shorter Kontor records are copied but not rewritten; the rewrite reaches up to byte 395.
constexpr std::size_t kKontorMinimum = 404;
constexpr std::uint8_t kNativeOwner = 6;
constexpr std::uint32_t kNoOwner = 7;
constexpr std::int32_t kMarketKind = 7;
constexpr std::int32_t kKontorKind = 8;
constexpr std::uint8_t kKontorSmallestRadius = 8;

// Bits 14 to 16 hold the owner, so the result is 0 to 7 and can index the flags directly.
std::uint32_t tile_owner(std::uint32_t bits) {
    return (bits >> 14) & 7u;
}

// Replaces `count` bits from bit `first` and leaves the others alone; a value too wide for the
// field is cut off. Setting 5 at first 6, count 8 in an empty word gives 5 << 6, or 0x140. `count`
// must stay below 32.
std::uint32_t with_field(std::uint32_t word, unsigned first, unsigned count, std::uint32_t value) {
    const std::uint32_t mask = ((1u << count) - 1u) << first;
    return (word & ~mask) | ((value << first) & mask);
}

// STADT3's 100 bytes laid out as STADT4's 168.
RecordBytes widened_town(std::span<const std::uint8_t> old) {
    RecordBytes r(kTownBytes, 0);
    r[1] = old[1] & 0x0F;
    // A five-bit value straddles two old bytes: its lowest bit is the top bit of byte 1, the other
    // four are the low bits of byte 2. With 0x83 and 0x13 this gives 7, and r[1] gives 3. Bit 4 of
    // byte 2 is left over and goes to r[4], here 1.
    r[2] = static_cast<std::uint8_t>(((old[2] << 1) | (old[1] >> 7)) & 0x1F);
    r[4] = (old[2] >> 4) & 1;
    const auto copy = [&](std::size_t to, std::size_t from, std::size_t count) {
        std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(from), count,
                    r.begin() + static_cast<std::ptrdiff_t>(to));
    };
    copy(88, 20, 4);
    copy(92, 24, 16);
    copy(108, 40, 4);
    copy(120, 54, 4);
    copy(124, 58, 1);
    copy(127, 59, 4);
    copy(131, 63, 1);
    copy(134, 66, 1);
    copy(135, 67, 32);
    return r;
}

void put_town_u32(RecordBytes& r, std::size_t at, std::uint32_t value) {
    // Lowest byte first: 200 is stored as C8 00 00 00.
    for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The native village's building footprints on the island, where growth
// records may stay.
struct GrowthMask {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    RecordBytes cells;

    bool covers(std::int64_t x, std::int64_t y) const {
        // Negative values are tested in the signed type, before the casts below would turn them
        // into huge indexes.
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        return cells[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] != 0;
    }
};

// The grid has the size of the new island, while the footprints come from the native island's
// first layer. The caller must have checked that native_island is set.
GrowthMask growth_mask(const Slot& slot, const assets::BuildingTable& buildings) {
    GrowthMask mask;
    mask.width = slot.island.header.width;
    mask.height = slot.island.header.height;
    mask.cells.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
    // With no layer the mask stays all zero, and every growth record it is asked about is dropped.
    if (slot.native_island->layers.empty()) return mask;
    for (const assets::IslandTile& tile : slot.native_island->layers.front()) {
        // A tile whose id is not in the building table still covers its own cell.
        std::uint32_t sx = 1;
        std::uint32_t sy = 1;
        if (const assets::BuildingType* type = buildings.by_id(tile.id + 20000u)) {
            sx = type->size_x;
            sy = type->size_y;
            // An odd rotation swaps the sides: a 2 by 3 building covers 3 by 2 cells.
            if ((tile.bits & 1u) != 0) std::swap(sx, sy);
        }
        if (sx == 0 || sy == 0) continue;
        for (std::uint32_t j = 0; j < sy; ++j) {
            for (std::uint32_t i = 0; i < sx; ++i) {
                const std::uint32_t x = tile.x + i;
                const std::uint32_t y = tile.y + j;
                // Parts of a footprint beyond the island's edge are cut off.
                if (x < mask.width && y < mask.height)
                    mask.cells[static_cast<std::size_t>(y) * mask.width + x] = 1;
            }
        }
    }
    return mask;
}

// The Kontor of a native town serves the natives: its trade settings are
// cleared at the climate's offset.
void make_native_kontor(RecordBytes& r, bool north) {
    const std::size_t b = north ? 300 : 320;
    r[b + 4] = 0;
    r[b + 5] &= 0xFC;
    r[b + 6] |= 0x10;
    r[b + 12] = 0;
    r[b + 13] = 0;
    for (const std::size_t o : {std::size_t{365}, std::size_t{385}}) {
        r[o] &= 0x03;
        // Bits 4, 6 and 7 are kept, bit 5 is set and the rest cleared: 0xFF becomes 0xF0.
        r[o + 1] = static_cast<std::uint8_t>((r[o + 1] & 0xD0) | 0x20);
        r[o + 9] = 64;
        r[o + 10] = 1;
    }
}

void make_native_town(RecordBytes& r) {
    r[2] = kNativeOwner;
    for (const std::size_t at : {24, 28, 32, 36}) put_town_u32(r, at, 200);
    // These are the bytes widened_town fills from offsets 54 to 66 of the old record. Only zeros
    // are replaced, so a stored value survives.
    for (const std::size_t i : {120, 121, 122, 123, 124, 127, 128, 129, 130, 131, 134}) {
        if (r[i] == 0) r[i] = 128;
    }
}

// The area served by one market or Kontor. `half_widths` is indexed by the distance in rows, so it
// must reach up to the radius.
struct Anchor {
    Catchment catchment;
    std::uint32_t owner = 0;
    std::vector<std::uint8_t> half_widths;
};

bool anchor_holds(const Anchor& anchor, std::int32_t x, std::int32_t y) {
    const std::int32_t cx = anchor.catchment.centre.x;
    const std::int32_t cy = anchor.catchment.centre.y;
    // With an even side the centre spans two rows or columns. For cy 10 and even_y 1, rows 10 and
    // 11 are at distance 0, and rows 8 and 13 both at 2.
    const std::int32_t dy = cy > y ? cy - y : std::max(0, y - (cy + anchor.catchment.even_y));
    const std::int32_t dx = cx > x ? cx - x : std::max(0, x - (cx + anchor.catchment.even_x));
    // Must come before the lookup, which has no entry for rows beyond the radius.
    if (dy > anchor.catchment.radius) return false;
    return dx <= anchor.half_widths[static_cast<std::size_t>(dy)];
}

}  // namespace

// Answers with the size of the template's first island, not with a yes or no; the comparison is
// left to the caller. Empty when the template cannot be had or holds no island.
std::optional<IslandSize> Generator::village_fits(const assets::ScenarioPlan::Island& entry, bool native) {
    const auto shelved = game_template(
        assets::templates::template_path(entry.climate, entry.size_class, entry.template_number, native));
    if (!shelved || shelved->islands().empty()) return std::nullopt;
    const assets::IslandHeader& header = shelved->islands().front().header;
    return IslandSize{header.width, header.height};
}

VillageFlags Generator::village_flags(const Slot& slot) const {
    VillageFlags flags{};
    if (!slot.native_island || slot.native_island->layers.empty() || buildings == nullptr) return flags;
    for (const assets::IslandTile& tile : slot.native_island->layers.front()) {
        // Tile ids are stored without the table's offset of 20000: tile id 5 is building 20005.
        // One native-flagged building is enough to mark its owner.
        const assets::BuildingType* type = buildings->by_id(tile.id + 20000u);
        if (type != nullptr && type->native_flag) flags[tile_owner(tile.bits)] = true;
    }
    return flags;
}

std::vector<std::uint8_t> Generator::village_records(const Slot& slot, const StateChunk& chunk,
                                                     const VillageFlags& flags) const {
    RecordBytes result;
    if (!slot.native_file) return result;
    const bool town = chunk.name == "STADT4";
    const bool kontor = chunk.name == "KONTOR2";
    // Records of these two chunks keep bytes 1 and 2 as they are; for a town, byte 1 is the number
    // the flags are looked up by.
    const bool in_place = town || chunk.name == "MARKT2";
    std::optional<GrowthMask> mask;
    // An own shape has different ground from the template, so growth stays only under the
    // village's buildings. On other islands there is no mask and all growth records pass.
    if (chunk.name == "ROHWACHS2" && slot.own_shape && slot.native_island && buildings != nullptr) {
        mask = growth_mask(slot, *buildings);
    }
    const auto take = [&](RecordBytes r) {
        if (r.size() <= 2) return;
        // Summed in a wide signed type, so a position pushed below zero stays negative and fails
        // the mask instead of wrapping round to a valid cell.
        const std::int64_t x = std::int64_t{r[1]} + slot.native_dx;
        const std::int64_t y = std::int64_t{r[2]} + slot.native_dy;
        if (mask && !mask->covers(x, y)) return;
        r[0] = slot.entry.number;
        if (!in_place) {
            r[1] = static_cast<std::uint8_t>(r[1] + slot.native_dx);
            r[2] = static_cast<std::uint8_t>(r[2] + slot.native_dy);
        }
        // The byte can hold more than 7, so it is checked before it is used as an index; the same
        // goes for the Kontor's four bits below.
        if (town && r[1] <= 7 && flags[r[1]]) make_native_town(r);
        if (kontor && r.size() >= kKontorMinimum) {
            const std::uint8_t k = r[3] & 0x0F;
            if (k <= 7 && flags[k]) make_native_kontor(r, (slot.entry.climate & 1) == 0);
        }
        result.insert(result.end(), r.begin(), r.end());
    };
    const assets::ChunkFile& file = *slot.native_file;
    for (const assets::Chunk& stored : file.chunks) {
        const auto payload = file.payload(stored);
        // A record size of zero would keep the loop below from ever advancing.
        if (stored.name == chunk.name && chunk.record_size > 0) {
            for (std::size_t at = 0; at + chunk.record_size <= payload.size(); at += chunk.record_size) {
                take(RecordBytes(payload.begin() + static_cast<std::ptrdiff_t>(at),
                                 payload.begin() + static_cast<std::ptrdiff_t>(at + chunk.record_size)));
            }
        } else if (town && stored.name == "STADT3") {
            // Only whole records are taken: a payload of 250 bytes gives two and leaves the last
            // 50. Each is widened first, so `take` sees the STADT4 layout only.
            for (std::size_t at = 0; at + kOldTownBytes <= payload.size(); at += kOldTownBytes) {
                take(widened_town(payload.subspan(at, kOldTownBytes)));
            }
        }
    }
    return result;
}

std::vector<std::uint8_t> Generator::village_tiles(const Slot& slot, const VillageFlags& flags) const {
    RecordBytes result;
    if (!slot.native_island || slot.native_island->layers.empty() || buildings == nullptr) return result;
    const std::vector<assets::IslandTile>& tiles = slot.native_island->layers.front();
    std::vector<Anchor> anchors;
    // Collected in a pass of their own, since a tile may come before the market or Kontor that
    // holds it.
    for (const assets::IslandTile& tile : tiles) {
        const assets::BuildingType* type = buildings->by_id(tile.id + 20000u);
        if (type == nullptr ||
            (type->production_kind != kMarketKind && type->production_kind != kKontorKind)) {
            continue;
        }
        Anchor anchor;
        anchor.catchment =
            catchment_of(*type, static_cast<std::uint8_t>(tile.bits & 3u), TilePos{tile.x, tile.y});
        anchor.catchment.radius = type->radius;
        if (type->production_kind == kKontorKind) {
            anchor.catchment.radius = std::max(anchor.catchment.radius, kKontorSmallestRadius);
        }
        anchor.owner = tile_owner(tile.bits);
        anchor.half_widths = circle_half_widths(anchor.catchment.radius);
        anchors.push_back(std::move(anchor));
    }
    result.reserve(tiles.size() * 8);
    for (const assets::IslandTile& tile : tiles) {
        const std::uint32_t owner = tile_owner(tile.bits);
        // The island number goes into bits 6 to 13; tile positions are written as native_island
        // holds them, with no shift added.
        std::uint32_t word = with_field(tile.bits, 6, 8, slot.entry.number);
        if (flags[owner]) {
            const std::uint32_t numbered = word;
            word = with_field(numbered, 22, 4, kNativeOwner);
            const assets::BuildingType* type = buildings->by_id(tile.id + 20000u);
            // Only single-cell tiles can be released; larger buildings stay with the natives
            // wherever they stand. Without any anchor nothing is released.
            if (type != nullptr && type->size_x == 1 && type->size_y == 1 && !anchors.empty()) {
                const bool held = std::any_of(anchors.begin(), anchors.end(), [&](const Anchor& anchor) {
                    return anchor.owner == owner && anchor_holds(anchor, tile.x, tile.y);
                });
                // Both owner fields, bits 14 to 16 and 22 to 25, are set to 7 so that they agree
                // that nobody owns the tile.
                if (!held) word = with_field(with_field(numbered, 14, 3, kNoOwner), 22, 4, kNoOwner);
            }
        }
        // A tile's eight bytes at once: a byte at a time cost a check of the
        // room left for each.
        const std::array<std::uint8_t, 8> bytes = {
            static_cast<std::uint8_t>(tile.id & 0xFF), static_cast<std::uint8_t>(tile.id >> 8),
            static_cast<std::uint8_t>(tile.x & 0xFF),  static_cast<std::uint8_t>(tile.y & 0xFF),
            static_cast<std::uint8_t>(word),           static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16),     static_cast<std::uint8_t>(word >> 24)};
        result.insert(result.end(), bytes.begin(), bytes.end());
    }
    return result;
}

}  // namespace tavro::sim
