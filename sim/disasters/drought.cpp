/*
 * Runs droughts on the islands: starts them on request or by chance, withers ripe crops while they
 * last and brings fields back as they wane. advance_island_events works out the level once and
 * visits the due islands in index order; a visit first takes a pending request, then withers or
 * recovers, and last may roll for a natural drought. The islands share one random stream and one
 * time for the next natural drought, so the order of the visits affects the outcome.
 */
#include "sim/disasters/drought.h"

#include <algorithm>
#include <array>
#include <limits>

#include "assets/building_table.h"
#include "sim/paths/catchment.h"
#include "sim/rules.h"
#include "sim/towns/fertility.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint32_t kNoDroughtFlag = 0x4;
constexpr std::uint8_t kRequestedStrength = 38;
constexpr std::uint8_t kNaturalStrength = 64;
constexpr std::uint64_t kRequestedLength = 600'000;
constexpr std::uint64_t kPhaseLength = 1'800'000;
constexpr std::uint64_t kCheckBase = 1'620'000;
constexpr std::int32_t kRipeCrop = 9;

// Draws must keep their number and order, because each one moves the stream for whatever draws
// next; roll_eruptions takes its numbers from the same world.random[5].
halvkit::core::Random& drought_stream(World& world) {
    return world.random[5];
}

std::uint64_t later(std::uint64_t now, std::uint64_t by) {
    return now > std::numeric_limits<std::uint64_t>::max() - by ? std::numeric_limits<std::uint64_t>::max()
                                                                : now + by;
}

void push_event(std::vector<IslandEvent>* events, IslandEvent::Kind kind, std::uint16_t island,
                std::uint32_t count) {
    if (events != nullptr) events->push_back({kind, island, count});
}

// One buffer per thread, so its capacity is reused between calls. change_fields clears it on
// entry; a `change` that called change_fields again would lose the outer list.
std::vector<TilePos>& dropped_tiles() {
    thread_local std::vector<TilePos> tiles;
    return tiles;
}

const assets::BuildingType* shown_type(const assets::BuildingTable& buildings, const IslandMap& map,
                                       std::uint32_t x, std::uint32_t y) {
    return type_of_cell(buildings, map.cell(x, y));
}

// Runs `change` over the island's tiles and drops the growth entries of the
// tiles it changed; answers how many it changed.
template <typename Change>
std::uint32_t change_fields(World& world, std::uint16_t island, Change&& change) {
    std::vector<TilePos>& dropped = dropped_tiles();
    dropped.clear();
    const std::uint64_t mark = world.growth.entries.size();
    const std::uint32_t count = change(dropped);
    forget_growth(world, island, dropped, mark);
    return count;
}

// Every third tile of each row, from a drawn column near the row's end.
std::uint32_t wither_fields(World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                            const std::function<bool(std::uint16_t, TilePos)>& reserved) {
    return change_fields(world, island, [&](std::vector<TilePos>& dropped) {
        std::uint32_t count = 0;
        const IslandMap& map = world.islands[island].map;
        const std::uint8_t strength = world.islands[island].drought;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            // One draw per row, even for a row without crops, so the number of draws depends on
            // the map's height alone. With width 10 and a draw of 1 the row visits columns 8, 5
            // and 2.
            const std::uint32_t d = drought_stream(world).below(3);
            for (std::int64_t x = std::int64_t{map.width} - 1 - d; x >= 0; x -= 3) {
                const TilePos tile{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
                const assets::BuildingType* type =
                    shown_type(buildings, map, static_cast<std::uint32_t>(x), y);
                // Only a ripe crop with a withered counterpart can wither, and only where its ware
                // is not fertile at the present strength. `reserved` may be an empty function,
                // hence the test before the call.
                if (type == nullptr || type->production_kind != kRipeCrop ||
                    withered_record(buildings, *type) == nullptr || (reserved && reserved(island, tile)) ||
                    tile_fertile_at(world, buildings, island, crop_ware(buildings, *type), tile.x, tile.y,
                                    strength)) {
                    continue;
                }
                count += wither_tile(world, buildings, island, static_cast<std::uint16_t>(x),
                                     static_cast<std::uint16_t>(y), &dropped)
                             ? 1
                             : 0;
            }
        }
        return count;
    });
}

// Every tile, rows from the first and each row from its end.
std::uint32_t recover_fields(World& world, const assets::BuildingTable& buildings, std::uint16_t island) {
    return change_fields(world, island, [&](std::vector<TilePos>& dropped) {
        std::uint32_t count = 0;
        const IslandMap& map = world.islands[island].map;
        const std::uint8_t strength = world.islands[island].drought;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = map.width; x-- > 0;) {
                const assets::BuildingType* type = shown_type(buildings, map, x, y);
                if (type == nullptr || !type->dry_flag) continue;
                const assets::BuildingType* ripe = ripe_of_withered(buildings, *type);
                if (type->production_kind != kRipeCrop && ripe == nullptr) continue;
                // A dry type may carry no ware of its own; the ripe type's ware then decides the
                // fertility test.
                const std::uint8_t ware = type->ware != 0 ? type->ware : ripe != nullptr ? ripe->ware : 0;
                if (ware == 0 ||
                    !tile_fertile_at(world, buildings, island, ware, static_cast<std::int32_t>(x),
                                     static_cast<std::int32_t>(y), strength)) {
                    continue;
                }
                count += recover_tile(world, buildings, island, static_cast<std::uint16_t>(x),
                                      static_cast<std::uint16_t>(y), &dropped)
                             ? 1
                             : 0;
            }
        }
        return count;
    });
}

// Each level has a 32-bit word with one bit per slot. Level 1 has only bit 28 set, so slot 28
// alone answers true; level 0 has none, and levels above 3 use the last word.
bool slot_set(std::uint8_t level, std::uint32_t slot) {
    static constexpr std::array<std::uint32_t, 4> kDroughtTable = {0x00000000, 0x10000000, 0x25104848,
                                                                   0xA18A4824};
    return (kDroughtTable[std::min<std::size_t>(level, 3)] >> (slot & 31) & 1) != 0;
}

// The duration a city of the island gives a new drought, or 0 when none does.
std::uint64_t city_duration(const World& world, const Rules& rules, std::uint16_t island,
                            std::uint64_t shorter, std::uint64_t longer) {
    const auto player_kind = [&](std::uint8_t number) -> int {
        const City* city = world.city(island, number);
        if (city == nullptr || city->owner >= world.players.size()) return -1;
        return static_cast<int>(world.players[city->owner].kind);
    };
    // Under this rule one computer city is enough for the shorter time, even beside human cities,
    // so the whole island is searched for computers first. Otherwise both kinds count alike and
    // `shorter` goes unused.
    if (rules.bugs.classic_ai) {
        for (std::uint8_t n = 0; n < 32; ++n) {
            if (player_kind(n) == static_cast<int>(PlayerKind::computer)) return shorter;
        }
        for (std::uint8_t n = 0; n < 32; ++n) {
            if (player_kind(n) == static_cast<int>(PlayerKind::human)) return longer;
        }
        return 0;
    }
    for (std::uint8_t n = 0; n < 32; ++n) {
        const int k = player_kind(n);
        if (k == static_cast<int>(PlayerKind::human) || k == static_cast<int>(PlayerKind::computer))
            return longer;
    }
    return 0;
}

void check_natural_drought(World& world, const Rules& rules, std::uint16_t island, std::uint8_t level,
                           std::vector<IslandEvent>* events) {
    const std::uint64_t now = world.time_ms;
    // The phase is drawn once per world and the mark is stored with it, so a drawn phase of 0 is
    // not taken for an undrawn one.
    if ((world.drought_pattern & kDroughtPhaseDrawn) == 0) {
        world.drought_pattern =
            static_cast<std::uint16_t>((drought_stream(world).next() & 31) | kDroughtPhaseDrawn);
    }
    // Example: phase 5, time 3'600'000 (two phase lengths), a draw of 4 and island number 20 give
    // slot 31, which is set at level 3 and clear at level 2.
    const std::uint64_t u = drought_stream(world).below(7);
    const std::uint64_t slot =
        ((world.drought_pattern & 31) + now / kPhaseLength + u + world.islands[island].number) % 32;
    // A miss leaves next_drought_ms as it was, so a later visit may try again with a new draw.
    if (!slot_set(level, static_cast<std::uint32_t>(slot))) return;
    const std::uint64_t longer = level == 3 ? 900'000 : 600'000;
    const std::uint64_t duration = city_duration(world, rules, island, longer / 2, longer);
    if (duration != 0) {
        start_drought(world, island, kNaturalStrength, duration, events);
    }
    // Set after a hit even when no city qualified and no drought began. The wait is 27 to 34
    // minutes, and since the time belongs to the world, it also holds back the islands visited
    // after this one.
    const std::uint32_t r = drought_stream(world).next();
    world.next_drought_ms = later(now, std::uint64_t{r & 7} * 60'000 + kCheckBase);
}

void visit_island(World& world, const assets::BuildingTable& buildings, const Rules& rules,
                  const std::function<bool(std::uint16_t, TilePos)>& reserved,
                  std::vector<IslandEvent>* events, std::uint16_t index, std::uint8_t level) {
    const std::uint64_t now = world.time_ms;
    if (world.islands[index].drought_start == 1) {
        // Both copies: the header's is what a save and the export keep.
        world.islands[index].drought_start = 0;
        world.islands[index].header().drought_start = 0;
        // A request is used up even when rules.droughts is 1, which keeps it from starting. A
        // drought begun here ends later than now, so the branch below withers crops in this same
        // visit.
        if (rules.droughts != 1) start_drought(world, index, kRequestedStrength, kRequestedLength, events);
    }
    WorldIsland& island = world.islands[index];
    if (island.drought != 0 && now < island.drought_end_ms) {
        const std::uint32_t withered = wither_fields(world, buildings, index, reserved);
        if (withered != 0) push_event(events, IslandEvent::Kind::crops_withered, index, withered);
    } else if (island.drought != 0) {
        // The drought wanes: it halves at each visit after its end.
        island.drought = island.drought < 24 ? 0 : static_cast<std::uint8_t>(island.drought / 2);
        // Recovery reads the strength just lowered: 64 goes to 32, 16 and then 0, while 38 goes to
        // 19 and 0. The visit that reaches 0 is the last to recover fields, because an island
        // without drought skips both branches.
        const std::uint32_t recovered = recover_fields(world, buildings, index);
        if (recovered != 0) push_event(events, IslandEvent::Kind::crops_recovered, index, recovered);
        if (world.islands[index].drought == 0) push_event(events, IslandEvent::Kind::drought_over, index, 0);
    }
    // Read again after the branches above, so an island whose drought has just ended can start a
    // natural one in the same visit; its crops begin to wither at the next.
    if (world.islands[index].drought == 0 && level > 0 && now >= world.next_drought_ms) {
        check_natural_drought(world, rules, index, level, events);
    }
}

}  // namespace

// Rule values 1 to 4 override the game and give 0 to 3. With other values the world's flag can
// switch droughts off, and its level is capped at 3.
std::uint8_t drought_level(const World& world, const Rules& rules) {
    if (rules.droughts >= 1 && rules.droughts <= 4) return static_cast<std::uint8_t>(rules.droughts - 1);
    if ((world.flags & kNoDroughtFlag) != 0) return 0;
    return std::min<std::uint8_t>(world.drought_level, 3);
}

// Replaces both strength and end of a drought the island already has, instead of adding to them.
// An index outside the list changes nothing and reports nothing.
void start_drought(World& world, std::uint16_t island, std::uint8_t strength, std::uint64_t duration_ms,
                   std::vector<IslandEvent>* events) {
    if (island >= world.islands.size()) return;
    world.islands[island].drought_end_ms = later(world.time_ms, duration_ms);
    world.islands[island].drought = strength;
    push_event(events, IslandEvent::Kind::drought_started, island, 0);
}

void advance_island_events(World& world, const assets::BuildingTable& buildings, const Rules& rules,
                           const std::function<bool(std::uint16_t, TilePos)>& reserved,
                           std::vector<IslandEvent>* events, const std::vector<bool>* due) {
    const std::uint8_t level = drought_level(world, rules);
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        // A `due` list shorter than the island list leaves the remaining islands out.
        if (due != nullptr && (i >= due->size() || !(*due)[i])) continue;
        visit_island(world, buildings, rules, reserved, events, static_cast<std::uint16_t>(i), level);
    }
}

}  // namespace tavro::sim
