// The island generator's run: from an island plan to the island chunks of a
// game file, merged with the islands and other chunks the source file keeps.
#include <optional>

#include "sim/generation/island_generator.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/game_directory.h"
#include "assets/island_fields.h"
#include "assets/scenario_chunks.h"
#include "sim/disasters/volcano.h"
#include "sim/generation/generator.h"
#include "sim/generation/island_templates.h"
#include "sim/generation/plan_random.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace {

// Bits of a planned island's flags, which can be combined: testing home and own together uses the
// mask 6.
constexpr std::uint8_t kRunNativeFlag = 1;
constexpr std::uint8_t kRunHomeFlag = 2;
constexpr std::uint8_t kRunOwnFlag = 4;
constexpr std::size_t kRunHeaderSize = 116;
// The header record has room for two deposit entries, at bytes 28 and 36. Further ones go to the
// TAVROISL chunk.
constexpr std::size_t kRunDepositsAt = 28;
constexpr std::size_t kRunTreasureAt = 24;
constexpr std::size_t kRunDepositSize = 8;
constexpr std::uint32_t kDefaultCropLimit = 2;
constexpr std::uint32_t kFewestCraters = 20;
// In a plan this number asks for a template to be drawn. The written header uses the same value
// for islands that have no template number.
constexpr std::uint16_t kChooseTemplate = 0xFFFF;
constexpr std::uint32_t kRunIdBase = 20000;
constexpr std::uint32_t kLargeSide = 255;
// Limits for an island's middle row when its climate is left open: below 117 gives climate 0,
// above 232 gives climate 1, and 117 to 232 inclusive is drawn.
constexpr std::int32_t kNorthBelow = 117;
constexpr std::int32_t kSouthAbove = 232;

// Overwrites in place, so `bytes` must already reach past `at + 1`; `append_u16` is the one that
// grows the list.
void put_u16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void append_u16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Writes the 8-byte form: id, x, y, then the 32 bits, low byte first. Positions are cut to one
// byte each, so this form only suits islands of at most 255 cells a side.
void append_tile(std::vector<std::uint8_t>& bytes, const assets::IslandTile& tile) {
    append_u16(bytes, tile.id);
    bytes.push_back(static_cast<std::uint8_t>(tile.x));
    bytes.push_back(static_cast<std::uint8_t>(tile.y));
    for (std::size_t i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(tile.bits >> (8 * i)));
}

// Tiles in the 8-byte form, read back for a large island's tile chunk.
std::vector<assets::IslandTile> short_tiles(std::span<const std::uint8_t> bytes) {
    std::vector<assets::IslandTile> tiles;
    // A tail shorter than 8 bytes is ignored.
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        assets::IslandTile tile;
        tile.id = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
        tile.x = bytes[at + 2];
        tile.y = bytes[at + 3];
        tile.bits = std::uint32_t{bytes[at + 4]} | std::uint32_t{bytes[at + 5]} << 8 |
                    std::uint32_t{bytes[at + 6]} << 16 | std::uint32_t{bytes[at + 7]} << 24;
        tiles.push_back(tile);
    }
    return tiles;
}

bool dropped_from_source(const std::string& name) {
    // The search at position 0 is a prefix test: SZENE_ followed by anything is dropped, while a
    // name such as SZENE2 is kept.
    return name == "RANDTAB" || name == "SZENE" || name.rfind("SZENE_", 0) == 0 || name == "INSEL3" ||
           name == "INSEL4" || name == "INSEL5" || name == "INSELHAUS" || name == "TAVROHAUS" ||
           name == "TAVROISL";
}

// One value below 100 of a PCG32 stream, its lowest outputs drawn again.
std::uint32_t hundred(hc::Random& stream) {
    // 2^32 leaves 96 when divided by 100, so a plain remainder would favour 0 to 95. Refusing the
    // 96 lowest outputs leaves 4294967200 values, an exact multiple of 100, and each result is
    // equally likely.
    std::uint32_t output = stream.next();
    while (output < 96) output = stream.next();
    return output % 100;
}

}  // namespace

// Settles which islands are left to make. The stored ones are sorted by number because
// `write_file` merges them with the new groups in one pass.
std::vector<StoredIsland> Generator::keep_stored_islands(const assets::ChunkFile& file) {
    std::vector<StoredIsland> stored = stored_islands(file);
    std::stable_sort(stored.begin(), stored.end(),
                     [](const StoredIsland& a, const StoredIsland& b) { return a.number < b.number; });
    auto& list = plan.islands;
    // A stored island wins over a planned one of the same number. This keeps numbers from
    // appearing on both sides of the later merge.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const assets::ScenarioPlan::Island& island) {
                                  return std::any_of(
                                      stored.begin(), stored.end(),
                                      [&](const StoredIsland& s) { return s.number == island.number; });
                              }),
               list.end());
    crop_limit = plan.value_96 == 0 ? kDefaultCropLimit : plan.value_96;
    return stored;
}

// Leaves each island with a climate of 0 or 1 and a size class of at most 4, so both can index the
// template tables. Climate and template are drawn island by island from the same random source, so
// changing the order of the draws changes the world a seed gives.
void Generator::choose_climates_and_templates() {
    auto& list = plan.islands;
    for (assets::ScenarioPlan::Island& island : list) {
        island.size_class = std::min<std::uint8_t>(island.size_class, 4);
        if (island.climate == 2) {
            // The island's middle row. With a class height of 40 and y = 96 it is 116, so the
            // climate is 0; with y = 97 it is 117 and the climate is drawn.
            const std::int64_t c = templates::kClassHeight[island.size_class] / 2 + std::int64_t{island.y};
            if (c < kNorthBelow) {
                island.climate = 0;
            } else if (c > kSouthAbove) {
                island.climate = 1;
            } else {
                island.climate = static_cast<std::uint8_t>(random->below(2));
            }
        } else {
            island.climate &= 1;
        }
        // A fixed template number stays as planned, and an island with the own-shape flag needs
        // none. Neither takes a template draw.
        if (island.template_number != kChooseTemplate || (island.flags & kRunOwnFlag) != 0) continue;
        const std::uint16_t n = templates::kTemplateCount[island.climate][island.size_class];
        std::vector<bool> used(n, false);
        for (const assets::ScenarioPlan::Island& other : list) {
            if (other.climate == island.climate && other.size_class == island.size_class &&
                other.template_number < n)
                used[other.template_number] = true;
        }
        std::vector<std::uint16_t> unused;
        // Collects from the highest number down: with three templates and number 1 used, the list
        // is 2, 0. The draw below picks by position, so this order is part of the result.
        for (std::uint16_t number = n; number-- > 0;) {
            if (!used[number]) unused.push_back(number);
        }
        // With all templates of this climate and class in use, one is used a second time rather
        // than leaving the island without.
        if (unused.empty()) {
            warn("no unused island template left for island " + std::to_string(island.number));
            island.template_number = static_cast<std::uint16_t>(random->below(n));
        } else {
            island.template_number = unused[random->below(static_cast<std::uint32_t>(unused.size()))];
        }
    }
}

// Picks which islands carry a native village, with a separate count for each of the two climates.
// It needs climate, class and template number settled, since a candidate must have a native
// variant of exactly that template. When there are fewer candidates than asked for, all of them
// are marked.
void Generator::mark_native_islands() {
    const std::array<std::uint32_t, 2> counts = {plan.value_64, plan.value_68};
    for (std::uint8_t climate = 0; climate < 2; ++climate) {
        if (counts[climate] == 0) continue;
        std::vector<assets::ScenarioPlan::Island*> candidates;
        for (assets::ScenarioPlan::Island& island : plan.islands) {
            if (island.climate != climate || (island.flags & (kRunHomeFlag | kRunOwnFlag)) != 0) continue;
            if (!has_file(templates::template_path(climate, island.size_class, island.template_number, true)))
                continue;
            // When start areas are known, both the plain and the native variant must give a size,
            // and the two sizes must be equal; otherwise the island is passed over.
            if (!start_areas.empty()) {
                const auto plain = village_fits(island, false);
                const auto native = village_fits(island, true);
                if (!plain || !native || *plain != *native) continue;
            }
            candidates.push_back(&island);
        }
        for (std::uint32_t given = 0; given < counts[climate] && !candidates.empty(); ++given) {
            const std::uint32_t i = random->below(static_cast<std::uint32_t>(candidates.size()));
            candidates[i]->flags |= kRunNativeFlag;
            // The last candidate fills the gap, so no island is drawn twice. Drawing position 1 of
            // A, B, C, D leaves A, D, C, and the next draw works on that order.
            candidates[i] = candidates.back();
            candidates.pop_back();
        }
    }
}

// Turns each plan entry into a slot and decides its package climate and whether it gets an own
// shape. These draws come from streams A and B, not from the plan's random source, so they don't
// disturb the template and village draws.
std::vector<Slot> Generator::make_slots() {
    std::vector<Slot> planned;
    planned.reserve(plan.islands.size());
    const std::string kind = island_shapes != 0 ? std::string(landscape_name(landscape)) : std::string();
    for (const assets::ScenarioPlan::Island& entry : plan.islands) {
        Slot slot(entry);
        const std::uint8_t base = entry.climate;
        // A home island keeps the base climate and takes no draw. The others draw only when some
        // climate like their base has a share in this landscape, so adding such a climate shifts
        // the stream.
        if ((entry.flags & kRunHomeFlag) == 0) {
            const bool any = std::any_of(climates.begin(), climates.end(), [&](const Climate& c) {
                return c.like == base && c.share_in(kind) != 0;
            });
            if (any) {
                std::uint32_t r = hundred(climate_random);
                for (std::size_t i = 0; i < climates.size(); ++i) {
                    const std::uint32_t share = climates[i].share_in(kind);
                    if (climates[i].like != base || share == 0) continue;
                    // Walks the shares as stacked ranges. With shares 30 and 20, a draw of 45
                    // fails the first, becomes 15 and falls into the second. A draw of 70 ends as
                    // 20, matches neither, and the slot stays with climate 0, the base.
                    if (r < share) {
                        slot.climate = static_cast<std::uint8_t>(i + 1);
                        break;
                    }
                    r -= share;
                }
            }
        }
        // The own-shape flag comes first, then the native flag, which rules an own shape out here.
        // Only in mixed mode does an island with neither flag use up a value of stream A, and its
        // lowest bit decides.
        if ((entry.flags & kRunOwnFlag) != 0) {
            slot.own_shape = true;
        } else if ((entry.flags & kRunNativeFlag) != 0) {
            slot.own_shape = false;
        } else if (island_shapes == 1) {
            slot.own_shape = (shape_random.next() & 1) == 0;
        }
        planned.push_back(std::move(slot));
    }
    return planned;
}

namespace {

// Takes over a template header's deposits and treasure.
void take_header_bytes(const Generator& g, Slot& slot, const assets::Island& island) {
    // The callers set `slot.map` before this. A header of another length than 116 bytes is still
    // kept, but the slot then holds its two zeroed entries and no treasure; `write_island_chunks`
    // checks the length again before it copies from it.
    slot.header_bytes = island.header.raw;
    if (slot.header_bytes.size() == kRunHeaderSize) {
        for (std::size_t k = 0; k < 2; ++k) {
            std::copy_n(
                slot.header_bytes.begin() + static_cast<std::ptrdiff_t>(kRunDepositsAt + kRunDepositSize * k),
                kRunDepositSize, slot.deposits[k].begin());
        }
        slot.has_treasure = slot.header_bytes[kRunTreasureAt] != 0;
    }
    g.count_mountains(slot);
}

// Makes the island from a package's file. If the file can't be loaded or its first island has no
// layer of tiles, a warning is given and false returned; the slot is not touched before those
// checks have passed.
bool make_package_island(Generator& g, Slot& slot, const PackageIsland& package) {
    auto file = assets::ChunkFile::load(package.file);
    if (file.ok()) {
        auto islands = assets::load_islands(file.value());
        if (islands.ok() && !islands.value().empty() && !islands.value().front().layers.empty()) {
            assets::Island& island = islands.value().front();
            // Only the header and the first layer are moved over. Further layers and islands go
            // away with the loaded file.
            assets::Island kept;
            kept.header = std::move(island.header);
            kept.layers.push_back(std::move(island.layers.front()));
            slot.take_island(std::move(kept));
            slot.from_package = true;
            // The package's climate replaces the drawn one only if it is like the island's base
            // climate. The search stops at the first climate with that id, whether it fits or not.
            // Home islands and own shapes keep what `make_slots` gave them.
            if (!package.package_climate.empty() && (slot.entry.flags & kRunHomeFlag) == 0 &&
                !slot.own_shape) {
                for (std::size_t i = 0; i < g.climates.size(); ++i) {
                    if (g.climates[i].id != package.package_climate) continue;
                    if (g.climates[i].like == slot.entry.climate)
                        slot.climate = static_cast<std::uint8_t>(i + 1);
                    break;
                }
            }
            // Clears only the native bit, as no native variant is loaded for a package island.
            slot.entry.flags &= static_cast<std::uint8_t>(~kRunNativeFlag);
            // Built from `slot.island`, so `take_island` has to come first.
            slot.map = std::make_shared<const IslandMap>(
                IslandMap::from_island(slot.island, *g.buildings, g.warnings, nullptr));
            take_header_bytes(g, slot, slot.island);
            if (slot.own_shape) {
                g.give_own_shape(slot);
                // From here the slot counts as an own shape. The written header comes out the
                // same, since `write_island_chunks` treats both cases as having no template
                // number.
                slot.from_package = false;
            }
            return true;
        }
    }
    g.warn("island of a package not found or invalid: " + package.id);
    return false;
}

// Sets a slot up from the shelf without copying tiles. The pointers to the islands share ownership
// with the shelved template, so it lives as long as the slot refers to it.
bool make_template_island(Generator& g, Slot& slot) {
    const assets::ScenarioPlan::Island& entry = slot.entry;
    const std::string name =
        templates::template_path(entry.climate, entry.size_class, entry.template_number, false);
    if (!g.has_file(name)) {
        g.warn("island template not found: " + name);
        return false;
    }
    // The shelf keeps each template's islands and its own island map, made once.
    const std::shared_ptr<const ShelvedTemplate> shelved = g.game_template(name);
    if (!shelved || shelved->islands().empty()) {
        g.warn("island template invalid: " + name);
        return false;
    }
    // The template's tiles stay on the shelf; the island copies its header.
    slot.template_island = std::shared_ptr<const assets::Island>(shelved, &shelved->islands().front());
    // `first_layer` reads the tiles through `template_island`, so the slot's own layers stay
    // empty. Its header is still needed for the width and height reported in the result.
    slot.island.header = slot.template_island->header;
    slot.island.layers.clear();
    std::shared_ptr<const ShelvedTemplate> native_template;
    if ((entry.flags & kRunNativeFlag) != 0) {
        const std::string native =
            templates::template_path(entry.climate, entry.size_class, entry.template_number, true);
        native_template = g.game_template(native);
        if (native_template && !native_template->islands().empty()) {
            slot.native_file = native_template->file();
            slot.native_island =
                std::shared_ptr<const assets::Island>(native_template, &native_template->islands().front());
        } else {
            // A missing native variant doesn't lose the island: it goes on with the plain
            // template, and with `native_island` null it is reported as not native.
            g.warn("native island template not found or invalid: " + native);
            slot.native_file = nullptr;
            native_template = nullptr;
        }
    }
    if (native_template) {
        // The native variant over its template is the same for every start.
        slot.map = native_template->shared_laid_over(shelved, g.warnings);
        // Deposits and treasure come from the native variant's header here, not from the plain
        // template's.
        take_header_bytes(g, slot, *slot.native_island);
    } else if (slot.native_island) {
        slot.map = std::make_shared<const IslandMap>(shelved->map_under(*slot.native_island, g.warnings));
        take_header_bytes(g, slot, *slot.native_island);
    } else {
        slot.map = shelved->shared_own_map(g.warnings);
        take_header_bytes(g, slot, *slot.template_island);
    }
    // Comes last, as in the package case, so the map, the header bytes and the mountain count are
    // in place when the shape is given.
    if (slot.own_shape) g.give_own_shape(slot);
    return true;
}

}  // namespace

// Fills `slots` from the planned ones. An island that can't be made is left out after its warning;
// only a cancelled run, checked before each island, ends with an error.
hc::Result<hc::Ok> Generator::make_islands(std::vector<Slot>& planned) {
    for (Slot& slot : planned) {
        if (cancelled()) return hc::Error{hc::ErrorKind::cancelled, "the islands are no longer wanted"};
        bool made = true;
        if ((slot.entry.flags & kRunOwnFlag) != 0) {
            give_own_shape(slot);
        } else if (const PackageIsland* package =
                       package_template(package_islands, slot.entry.climate, slot.entry.size_class,
                                        slot.entry.template_number)) {
            made = make_package_island(*this, slot, *package);
        } else {
            made = make_template_island(*this, slot);
        }
        // Adding to `slots` can move the slots already there, so pointers to them are taken only
        // later, in `sort_slots`.
        if (made) slots.push_back(std::move(slot));
    }
    return hc::Ok{};
}

// The pointers hold only while `slots` doesn't grow, so this runs after `make_islands`. Slots of
// equal number keep their plan order.
void Generator::sort_slots() {
    order.clear();
    for (Slot& slot : slots) order.push_back(&slot);
    std::stable_sort(order.begin(), order.end(),
                     [](const Slot* a, const Slot* b) { return a->entry.number < b->entry.number; });
}

// Writes each island as a group of chunks and a record for the caller, in island-number order. The
// chunks of a group follow one order: INSEL5, TAVROISL if needed, the tiles, HIRSCH2, then the
// village's state chunks.
std::vector<Group> Generator::write_island_chunks(std::vector<GeneratedIsland>& made) {
    std::vector<Group> groups;
    std::size_t craters_kept = 0;
    // A limit for all new islands together: 12 start areas give 20, and 13 give 65 / 3 = 21.
    const std::size_t most_craters = std::max<std::size_t>(kFewestCraters, 5 * start_areas.size() / 3);
    for (Slot* slot_pointer : order) {
        Slot& slot = *slot_pointer;
        Group group;
        group.number = slot.entry.number;
        const IslandMap& map = *slot.map;

        std::vector<Crater> craters = find_craters(map, *buildings);
        // At most two craters an island, and fewer near the common limit. With 19 kept and a limit
        // of 20, an island with two keeps one, and later islands get none.
        if (craters.size() > 2) craters.resize(2);
        while (!craters.empty() && craters_kept + craters.size() > most_craters) craters.pop_back();
        craters_kept += craters.size();

        std::array<bool, 8> village{};
        if (slot.native_island && !slot.native_island->layers.empty()) {
            for (const assets::IslandTile& tile : slot.native_island->layers.front()) {
                const assets::BuildingType* type = buildings->by_id(tile.id + kRunIdBase);
                // The owner sits in bits 14 to 16 of a tile: 0x1C000 is owner 7. One native
                // building is enough to count that owner's town as the village's.
                if (type != nullptr && type->native_flag) village[(tile.bits >> 14) & 7u] = true;
            }
        }
        std::array<std::uint8_t, 8> owners;
        // Owners without a village town record stay at 7. In the 168-byte STADT4 records, byte 1
        // selects the place and byte 2 is the value put there.
        owners.fill(7);
        const std::vector<std::uint8_t> towns = village_records(slot, kStateChunks[5], village);
        for (std::size_t at = 0; at + 168 <= towns.size(); at += 168) {
            if (towns[at + 1] <= 7) owners[towns[at + 1]] = towns[at + 2];
        }

        const bool own = slot.own_shape || slot.from_package;
        const bool full = slot.header_bytes.size() == kRunHeaderSize;
        // The header takes two deposits at most; TAVROISL carries the rest.
        const std::size_t in_header = std::min<std::size_t>(slot.deposit_count, 2);
        std::vector<std::uint8_t> header(kRunHeaderSize, 0);
        header[0] = slot.entry.number;
        // Only the low byte fits: a width of 300 is stored as 44. Such an island also gets a
        // TAVROISL chunk with the full size.
        header[1] = static_cast<std::uint8_t>(map.width);
        header[2] = static_cast<std::uint8_t>(map.height);
        put_u16(header, 4, static_cast<std::uint16_t>(slot.entry.x));
        put_u16(header, 6, static_cast<std::uint16_t>(slot.entry.y));
        if (full) {
            std::copy_n(slot.header_bytes.begin() + 8, 4, header.begin() + 8);
            header[102] = slot.header_bytes[102];
        }
        std::copy(owners.begin(), owners.end(), header.begin() + 12);
        header[23] = static_cast<std::uint8_t>(craters.size());
        header[24] = slot.has_treasure ? 1 : 0;
        header[25] = slot.extra_crops;
        header[26] = static_cast<std::uint8_t>(in_header);
        for (std::size_t k = 0; k < in_header; ++k)
            std::copy(slot.deposits[k].begin(), slot.deposits[k].end(),
                      header.begin() + kRunDepositsAt + 8 * k);
        for (std::size_t k = 0; k < craters.size(); ++k) {
            const std::size_t at = assets::insel5::kCraters + assets::insel5::kCraterSize * k;
            // The template's crater record is the starting point, so the bytes other than the
            // position keep its values. With a header of another length they stay zero.
            if (full)
                std::copy_n(slot.header_bytes.begin() + static_cast<std::ptrdiff_t>(at), 8,
                            header.begin() + at);
            header[at + 1] = static_cast<std::uint8_t>(craters[k].x);
            header[at + 2] = static_cast<std::uint8_t>(craters[k].y);
        }
        put_u32(header, 92, slot.crops);
        put_u16(header, 96, own ? 0xFFFF : slot.entry.template_number);
        header[98] = slot.entry.size_class;
        header[100] = slot.entry.climate;
        header[101] = own ? 1 : 0;
        group.chunks.push_back({"INSEL5", std::move(header)});

        const bool large = map.width > kLargeSide || map.height > kLargeSide;
        bool high = false;
        for (std::size_t k = 0; k < slot.deposit_count; ++k)
            high = high || slot.deposit_x_high[k] != 0 || slot.deposit_y_high[k] != 0;
        // Needed when the header can't hold everything: a side over 255, a third deposit, or a
        // position past one byte. The chunk has width, height and count, four position bytes for
        // each deposit, then the whole entries from the third on. Three deposits make 5 + 12 + 8 =
        // 25 bytes.
        if (large || slot.deposit_count >= 3 || high) {
            std::vector<std::uint8_t> extra;
            append_u16(extra, static_cast<std::uint16_t>(map.width));
            append_u16(extra, static_cast<std::uint16_t>(map.height));
            extra.push_back(slot.deposit_count);
            for (std::size_t k = 0; k < slot.deposit_count; ++k) {
                extra.push_back(slot.deposits[k][1]);
                extra.push_back(slot.deposit_x_high[k]);
                extra.push_back(slot.deposits[k][2]);
                extra.push_back(slot.deposit_y_high[k]);
            }
            for (std::size_t k = 2; k < slot.deposit_count; ++k)
                extra.insert(extra.end(), slot.deposits[k].begin(), slot.deposits[k].end());
            group.chunks.push_back({"TAVROISL", std::move(extra)});
        }

        const std::vector<std::uint8_t> village_bytes = village_tiles(slot, village);
        const std::vector<assets::IslandTile>& first = slot.first_layer();
        // A large island always writes all its tiles, template or not. The village's come in the
        // 8-byte form and are read back, so that both sets go out in the large form together.
        if (large) {
            std::vector<assets::IslandTile> tiles = first;
            const std::vector<assets::IslandTile> more = short_tiles(village_bytes);
            tiles.insert(tiles.end(), more.begin(), more.end());
            group.chunks.push_back({"TAVROHAUS", assets::large_tile_bytes(tiles)});
        } else {
            std::vector<std::uint8_t> tiles;
            // A small template island writes only its village tiles, as the template number in its
            // header stands for the rest. Own shapes and package islands have no such number and
            // must write their tiles in full.
            if (own) {
                tiles.reserve(first.size() * 8 + village_bytes.size());
                for (const assets::IslandTile& tile : first) append_tile(tiles, tile);
            }
            tiles.insert(tiles.end(), village_bytes.begin(), village_bytes.end());
            group.chunks.push_back({"INSELHAUS", std::move(tiles)});
        }
        group.chunks.push_back({"HIRSCH2", {}});
        for (const StateChunk& state : kStateChunks) {
            std::vector<std::uint8_t> records = village_records(slot, state, village);
            if (!records.empty()) group.chunks.push_back({std::string(state.name), std::move(records)});
        }

        GeneratedIsland island;
        island.number = slot.entry.number;
        island.base_climate = slot.entry.climate;
        island.climate = slot.climate;
        island.size_class = slot.entry.size_class;
        island.template_number =
            own ? std::int16_t{-1} : static_cast<std::int16_t>(slot.entry.template_number);
        island.width = slot.island.header.width;
        island.height = slot.island.header.height;
        island.native = slot.native_island != nullptr;
        island.crops = slot.crops;
        // All deposits are reported here with full positions, including those past the header's
        // two.
        for (std::size_t k = 0; k < slot.deposit_count; ++k) {
            const auto& d = slot.deposits[k];
            assets::IslandHeader::Deposit deposit;
            deposit.kind = d[0];
            deposit.x = static_cast<std::uint16_t>(d[1] | slot.deposit_x_high[k] << 8);
            deposit.y = static_cast<std::uint16_t>(d[2] | slot.deposit_y_high[k] << 8);
            deposit.known = assets::SlotSet(d[3]);
            deposit.flag = d[4];
            deposit.value = static_cast<std::uint16_t>(d[6] | d[7] << 8);
            island.deposits.push_back(deposit);
        }
        made.push_back(std::move(island));
        groups.push_back(std::move(group));
    }
    return groups;
}

hc::Result<assets::ChunkFile> Generator::write_file(const assets::ChunkFile& file,
                                                    const std::vector<StoredIsland>& stored,
                                                    const std::vector<Group>& groups) const {
    // Merges two lists that are both sorted by number. Stored islands 1 and 4 with groups 2 and 3
    // come out as 1, 2, 3, 4; stored islands past the last group follow it. The other chunks of
    // the source come after all islands, in their old order.
    assets::ChunkWriter writer;
    std::size_t next_stored = 0;
    const auto write_stored = [&](const StoredIsland& island) {
        for (const assets::Chunk* chunk : island.chunks) writer.add(chunk->name, file.payload(*chunk));
    };
    for (const Group& group : groups) {
        while (next_stored < stored.size() && stored[next_stored].number < group.number)
            write_stored(stored[next_stored++]);
        for (const auto& [name, bytes] : group.chunks) writer.add(name, bytes);
    }
    while (next_stored < stored.size()) write_stored(stored[next_stored++]);
    for (const assets::Chunk& chunk : file.chunks) {
        if (!dropped_from_source(chunk.name)) writer.add(chunk.name, file.payload(chunk));
    }
    return assets::ChunkFile::from_bytes(std::move(writer.bytes));
}

// The order of the stages matters: villages need chosen templates, slots need the native flags,
// and own shapes are prepared before the islands that use them are made. Resources are given
// through the sorted slots, and the chunks are written last because they hold the finished
// deposits and crops.
hc::Result<GeneratedWorld> Generator::run(const assets::ChunkFile& file, bool resources) {
    const std::vector<StoredIsland> stored = keep_stored_islands(file);
    choose_climates_and_templates();
    mark_native_islands();
    std::vector<Slot> planned = make_slots();
    make_own_shapes(planned);
    HALVKIT_TRY(std::ignore, make_islands(planned));
    sort_slots();
    give_resources(resources);
    GeneratedWorld world;
    const std::vector<Group> groups = write_island_chunks(world.islands);
    HALVKIT_TRY(world.file, write_file(file, stored, groups));
    world.draws = random->draws;
    world.unplaced = unplaced;
    world.adjustments = adjustments;
    return world;
}

hc::Result<GeneratedWorld> generate_islands(const assets::ChunkFile& file, const WorldPlan& plan,
                                            const assets::GameDirectory& directory,
                                            const assets::BuildingTable& buildings, const WorldStart& start,
                                            std::vector<std::string>* warnings) {
    // The generator keeps only a pointer to this local, which is enough because the run ends
    // before the function returns.
    PlanRandom random = PlanRandom::from_seed(start.seed);
    Generator generator;
    generator.plan = plan.plan;
    generator.directory = &directory;
    generator.buildings = &buildings;
    generator.random = &random;
    generator.warnings = warnings;
    // When the starts lie together the list stays empty, which also skips the size check for
    // villages and leaves the crater limit at 20.
    if (!plan.together) generator.start_areas = plan.start_areas;
    generator.gold_islands = plan.gold_islands;
    generator.island_shapes = plan.island_shapes;
    generator.seed = plan.seed;
    generator.seed_streams();
    generator.own_islands = plan.own_islands;
    generator.landscape = plan.landscape;
    generator.package_islands = start.package_islands;
    generator.climates = start.climates;
    generator.cancel = start.cancel;
    generator.shelf = start.templates;
    return generator.run(file, start.resources);
}

hc::Result<GeneratedWorld> generate_islands(const assets::ChunkFile& file,
                                            const assets::GameDirectory& directory,
                                            const assets::BuildingTable& buildings, const WorldStart& start,
                                            std::vector<std::string>* warnings) {
    HALVKIT_TRY(auto plan, assets::load_scenario_plan(file));
    // A file that loads but has no plan is an error of its own; a failed load is passed on by the
    // line above.
    if (!plan) return hc::Error{hc::ErrorKind::damaged, "the scenario has no world plan (SZENE)"};
    std::optional<assets::RandomTable> table;
    if (!start.ignore_random_table) table = assets::load_random_table(file);
    // A random table in the file is replayed, unless the start says to ignore it. Without one the
    // numbers come from the seed alone.
    PlanRandom random = table ? PlanRandom::replay(*table, start.seed) : PlanRandom::from_seed(start.seed);
    Generator generator;
    generator.plan = std::move(*plan);
    generator.directory = &directory;
    generator.buildings = &buildings;
    generator.random = &random;
    generator.warnings = warnings;
    // The scenario's own plan brings no seed for streams A and B, so they start from 0. Climates,
    // start areas and island shapes keep their defaults, so `make_slots` draws from neither stream
    // here.
    generator.seed = 0;
    generator.seed_streams();
    generator.package_islands = start.package_islands;
    generator.cancel = start.cancel;
    generator.shelf = start.templates;
    return generator.run(file, start.resources);
}

}  // namespace tavro::sim
