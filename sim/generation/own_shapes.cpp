// Own island shapes inside the island generator: the shape requests, making
// them on worker threads, and completing each island on the generator's
// thread (animation phases, its map, a native village, its deposit slots).
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/concurrency.h"
#include "halvkit/core/random.h"
#include "sim/disasters/volcano.h"
#include "sim/generation/generator.h"
#include "sim/generation/island_generator.h"
#include "sim/generation/island_templates.h"

namespace tavro::sim {

namespace {

// Bits of an island entry's flags. The home bit makes own_request ask for at least one mountain of
// each size; the own bit must be set, besides an entry in the plan, before an island gets a shape
// request from the plan.
constexpr std::uint8_t kShapeHomeFlag = 2;
constexpr std::uint8_t kShapeOwnFlag = 4;
constexpr unsigned kMostShapeThreads = 8;
constexpr std::uint32_t kAreaPerLargeMountain = 350000;
constexpr std::uint32_t kSmallestLakeSide = 48;
constexpr std::uint32_t kAreaPerLake = 600000;
constexpr std::uint32_t kAreaPerDepositSlot = 200000;
constexpr std::uint8_t kLeastDepositSlots = 2;
// One building under two numbers: a tile stores 1201, the building table knows it as 21201, which
// is the tile's number plus kShapeIdBase.
constexpr std::uint32_t kDeepWater = 21201;
constexpr std::uint16_t kDeepWaterTile = 1201;
constexpr std::uint32_t kShapeIdBase = 20000;
constexpr std::size_t kMostNativeTemplates = 24;
constexpr std::uint64_t kVillageStream = 0x1719d0f0;
constexpr std::uint32_t kPhaseMask = 0x3Cu;  // bits 2 to 5 of a tile's word
constexpr std::uint32_t kPhaseShift = 2;
// Three bits from bit 14 of a tile's word name its city; the value 7 stands for none.
constexpr std::uint32_t kCityShift = 14;
constexpr std::uint32_t kNoCity = 7;

// Building kinds that a village keeps and the ground it may stand on.
constexpr std::int32_t kKindRoad = 1;
constexpr std::int32_t kKindForest = 10;
constexpr std::int32_t kKindGround = 11;
constexpr std::int32_t kKindRuin = 12;
constexpr std::int32_t kKindSquare = 13;
constexpr std::int32_t kKindBuilding = 14;
constexpr std::int32_t kKindHq = 35;

// Zero means no limit is set, and shape_threads then goes by the usable cores.
std::atomic<unsigned> g_shape_thread_limit{0};

// Caps before the cast, since a plain cast would wrap: 256 would become 0 instead of 255.
std::uint8_t at_most_255(std::uint32_t value) {
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255));
}

// Null gives false, so a graphic whose type is unknown counts as ground a village can't use.
bool plain_ground(const assets::BuildingType* type) {
    return type != nullptr && (type->kind == kKindForest || type->kind == kKindGround) && type->size_x == 1 &&
           type->size_y == 1;
}

// How many threads make the shapes: as the limit says, else as the cores allow.
unsigned shape_threads(std::size_t requests) {
    unsigned threads = g_shape_thread_limit.load();
    if (threads == 0) threads = std::max(1u, halvkit::core::usable_cores());
    threads = std::min(threads, kMostShapeThreads);
    // No requests give zero threads; make_own_shapes then starts none, and its own call to
    // make_shapes finds nothing to do.
    return static_cast<unsigned>(std::min<std::size_t>(threads, requests));
}

// Shared by the threads of one make_own_shapes call.
struct ShapeWork {
    // Index of the next request to take. Each thread that runs out adds once past the end, so the
    // value may end above the number of requests.
    std::atomic<std::uint64_t> next{0};
    // Read by all threads without a lock, so the list must not change while they run. Each request
    // points to a different slot, which is why the slots are written without a lock too.
    const std::vector<std::pair<Slot*, shapes::ShapeRequest>>* requests = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::atomic<bool> stop{false};  // a thread failed: the others give up
    std::mutex failure_lock;
    std::exception_ptr failure;
};

// Takes requests until none is left. An exception that left a thread's function would end the
// program, so it is parked in the shared work and thrown again by make_own_shapes.
void make_shapes(ShapeWork& work) noexcept {
    try {
        for (std::uint64_t i = work.next.fetch_add(1); i < work.requests->size();
             i = work.next.fetch_add(1)) {
            // A cancelled run stops between shapes, not inside one, and reports no error; the
            // slots not reached keep their old island.
            if (work.cancel != nullptr && work.cancel->load()) return;
            if (work.stop.load()) return;
            const auto& [slot, request] = (*work.requests)[static_cast<std::size_t>(i)];
            slot->take_island(shapes::make_island(request));
            // Set only once the island is in the slot, so a shape that failed is not taken for a
            // finished one.
            slot->shape_made = true;
        }
    } catch (...) {
        const std::lock_guard<std::mutex> hold(work.failure_lock);
        // Only the first failure is kept. The lock is needed because several threads may fail at
        // once and an exception_ptr is not atomic.
        if (!work.failure) work.failure = std::current_exception();
        work.stop.store(true);
    }
}

// A summed-area table of the cells a village may stand on.
struct FreeGround {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> sums;  // (width + 1) x (height + 1)

    FreeGround(const IslandMap& map, const assets::BuildingTable& buildings)
        : width(map.width),
          height(map.height),
          sums(static_cast<std::size_t>(map.width + 1) * (map.height + 1), 0) {
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const MapCell& cell = map.cell(x, y);
                // An empty cell counts as taken, so a village can't reach over cells without a
                // graphic.
                const bool free =
                    cell.graphic != MapCell::kEmpty && plain_ground(type_of_graphic(buildings, cell.graphic));
                // The sums above and to the left both contain the block up to the diagonal
                // neighbour, so that one is subtracted once. Row 0 and column 0 stay zero, which
                // spares the map's edge a special case.
                at(x + 1, y + 1) = (free ? 1 : 0) + at(x, y + 1) + at(x + 1, y) - at(x, y);
            }
        }
    }
    std::uint32_t& at(std::uint32_t x, std::uint32_t y) {
        return sums[static_cast<std::size_t>(y) * (width + 1) + x];
    }
    // Counts the free cells from (x0, y0) up to but not including x1 and y1. The unsigned steps
    // may pass below zero on the way, but they wrap back to the right result.
    std::uint32_t sum(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
        return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
    }
    // Whether every cell of the w x h window at (x, y) is free.
    bool free(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        // There is no bounds check: x + w and y + h must not exceed the map's width and height,
        // which the loops in try_village see to.
        return sum(x, y, x + w, y + h) == w * h;
    }
};

// Decides which tiles of a template are carried over. Roads, ruins, squares, buildings and
// headquarters are; forest and ground only as single cells that belong to a city, so the
// template's open land stays behind.
bool village_kind(const assets::BuildingType& type, std::uint32_t bits) {
    switch (type.kind) {
        case kKindRoad:
        case kKindRuin:
        case kKindSquare:
        case kKindBuilding:
        case kKindHq:
            return true;
        case kKindForest:
        case kKindGround:
            return type.size_x == 1 && type.size_y == 1 && ((bits >> kCityShift) & 7u) != kNoCity;
        default:
            return false;
    }
}

}  // namespace

void set_shape_thread_limit(unsigned threads) {
    // Zero passes through the cap unchanged and returns the choice to the cores. A run already
    // under way keeps the number of threads it began with.
    g_shape_thread_limit.store(std::min(threads, kMostShapeThreads));
}

namespace {

// Finds the plan's entry by island number, the first match winning. The pointer leads into the
// generator's own list and is null for an island the plan doesn't shape.
const WorldPlan::OwnIsland* own_island(const Generator& g, const Slot& slot) {
    for (const WorldPlan::OwnIsland& own : g.own_islands) {
        if (own.island == slot.entry.number) return &own;
    }
    return nullptr;
}

// The trees and the ground of the slot's package climate, if it has one.
void use_climate(const Generator& g, const Slot& slot, shapes::ShapeRequest& request) {
    // The slot counts climates from one, with zero for none: climate 3 reads g.climates[2]. A
    // number past the list leaves the request as it was.
    if (slot.climate != 0 && slot.climate <= g.climates.size()) {
        request.trees = g.climates[slot.climate - 1].trees;
        request.ground = g.climates[slot.climate - 1].ground;
    }
}

shapes::ShapeRequest reshape_request(const Generator& g, const Slot& slot);
void set_water_phases(const Generator& g, Slot& slot);
void place_village(Generator& g, Slot& slot);

}  // namespace

// Turns the plan's size and the landscape settings into a shape request. Without a result,
// make_own_shapes skips the slot and give_own_shape falls back on reshape_request. It draws no
// random numbers, so both callers get the same request for the same slot.
std::optional<shapes::ShapeRequest> Generator::own_request(const Slot& slot) const {
    const WorldPlan::OwnIsland* own = own_island(*this, slot);
    if (own == nullptr || (slot.entry.flags & kShapeOwnFlag) == 0) return std::nullopt;
    shapes::ShapeRequest request;
    const std::uint32_t w = own->width;
    const std::uint32_t h = own->height;
    request.width = own->width;
    request.height = own->height;
    request.climate = slot.entry.climate;
    request.size_class = slot.entry.size_class;
    request.number = slot.entry.number;
    request.seed = seed;
    use_climate(*this, slot, request);
    // The tile count times the mountain setting. An island of 100 x 90 with setting 50 gives
    // 450000: one big mountain, and (4500 + 1000) / 2000 = 2 small ones, where the 1000 rounds to
    // the nearest.
    const std::uint32_t area = w * h * landscape.mountains;
    request.big_mountains = at_most_255(area / kAreaPerLargeMountain);
    request.small_mountains = at_most_255((area / 100 + 1000) / 2000);
    if ((slot.entry.flags & kShapeHomeFlag) != 0) {
        request.big_mountains = std::max<std::uint8_t>(request.big_mountains, 1);
        request.small_mountains = std::max<std::uint8_t>(request.small_mountains, 1);
    }
    request.volcano = own->volcano;
    // The shorter side decides: 47 x 200 gets no lake, however large its area.
    if (std::min(w, h) >= kSmallestLakeSide) {
        const std::uint8_t lakes = at_most_255(w * h * landscape.lakes / kAreaPerLake);
        request.lakes = lakes;
        // Takes the mountain setting as a percentage of the lakes, rounded: 4 lakes at setting 30
        // give (120 + 50) / 100 = 1. The minimum keeps the result from exceeding the lakes at
        // settings above 100.
        request.lake_mountains = static_cast<std::uint8_t>(
            std::min<std::uint32_t>(lakes, (landscape.mountains * lakes + 50u) / 100u));
    } else {
        request.lakes = 0;
        request.lake_mountains = 255;
    }
    request.coast = landscape.coast;
    request.branched = landscape.outline == WorldSettings::Landscape::Outline::branched;
    request.forest = landscape.forest;
    request.land_share = static_cast<std::uint16_t>(landscape.fill());
    return request;
}

// Makes the shapes of all slots with an own request and returns when every thread is done. The
// requests hold pointers into the list, so it must not grow or move meanwhile.
void Generator::make_own_shapes(std::vector<Slot>& list) const {
    std::vector<std::pair<Slot*, shapes::ShapeRequest>> requests;
    for (Slot& slot : list) {
        if (auto request = own_request(slot)) requests.emplace_back(&slot, std::move(*request));
    }
    // Large shapes first so that the longest jobs do not start last; the
    // order never changes what is made.
    std::stable_sort(requests.begin(), requests.end(), [](const auto& a, const auto& b) {
        return std::uint32_t{a.second.width} * a.second.height >
               std::uint32_t{b.second.width} * b.second.height;
    });
    ShapeWork work;
    work.requests = &requests;
    work.cancel = cancel.get();
    // The calling thread works as well, so one fewer is started than shape_threads says.
    const unsigned threads = shape_threads(requests.size());
    std::vector<std::thread> started;
    if (threads > 1) {
        started.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
            // A thread that cannot start costs only speed: the others and
            // this one take every request.
            try {
                // The thread refers to the local work, so it must be joined before this function
                // ends. Since make_shapes lets no exception out, the joins below are reached.
                started.emplace_back([&work] { make_shapes(work); });
            } catch (const std::exception&) {  // no thread or no memory for one
                break;
            }
        }
    }
    make_shapes(work);
    for (std::thread& thread : started) thread.join();
    // Thrown only after the joins: destroying a thread that is still joinable would end the
    // program. With no other thread left, the failure can be read without its lock.
    if (work.failure) std::rethrow_exception(work.failure);
}

// Completes one island, making its shape here if no worker did. The order matters: the phases
// change tiles the map is built from, and the village needs that map to find its place and then
// replaces it.
void Generator::give_own_shape(Slot& slot) {
    const WorldPlan::OwnIsland* own = own_island(*this, slot);
    if (!slot.shape_made) {
        std::optional<shapes::ShapeRequest> request = own_request(slot);
        // An island without an own request is made anew from its present size and mountains.
        if (!request) request = reshape_request(*this, slot);
        slot.take_island(shapes::make_island(*request));
        slot.shape_made = true;
    }
    set_water_phases(*this, slot);
    slot.map =
        std::make_shared<const IslandMap>(IslandMap::from_island(slot.island, *buildings, warnings, nullptr));
    const bool own_plan = (slot.entry.flags & kShapeOwnFlag) != 0 && own != nullptr;
    if (own_plan && own->village == 1) place_village(*this, slot);
    slot.header_bytes.clear();
    std::uint8_t capacity = kLeastDepositSlots;
    if (own_plan) {
        // An island of 100 x 100 with veins at 60 gives 600000 / 200000 = 3 slots; smaller results
        // are raised to kLeastDepositSlots.
        const std::uint32_t slots =
            std::uint32_t{own->width} * own->height * landscape.veins / kAreaPerDepositSlot;
        capacity = std::max(kLeastDepositSlots, at_most_255(slots));
    }
    // The three lists run in parallel and must have the same length. They start with blank entries
    // and a count of zero, so the capacity is room and not deposits.
    slot.deposits.assign(capacity, DepositEntry{});
    slot.deposit_x_high.assign(capacity, 0);
    slot.deposit_y_high.assign(capacity, 0);
    slot.deposit_count = 0;
    slot.deposit_capacity = capacity;
    slot.has_treasure = false;
    count_mountains(slot);
}

namespace {

// Describes a new shape after the island the slot holds now. It reads the old map and mountain
// counts, so it has to run before the slot takes the new island.
shapes::ShapeRequest reshape_request(const Generator& g, const Slot& slot) {
    shapes::ShapeRequest request;
    request.width = slot.island.header.width;
    request.height = slot.island.header.height;
    request.climate = slot.entry.climate;
    request.size_class = slot.entry.size_class;
    request.number = slot.entry.number;
    request.seed = g.seed;
    use_climate(g, slot, request);
    const bool crater = slot.map && !find_craters(*slot.map, *g.buildings).empty();
    request.volcano = crater ? 1 : 0;
    // The volcano is requested separately and so taken off the large mountains: 3 with a crater
    // become one volcano and 2 big mountains. A count of zero stays zero.
    const std::int32_t large =
        slot.large_mountains > 0 && crater ? slot.large_mountains - 1 : slot.large_mountains;
    request.big_mountains = static_cast<std::uint8_t>(std::clamp(large, 0, 255));
    request.small_mountains = static_cast<std::uint8_t>(std::clamp(slot.small_mountains, 0, 255));
    request.lakes = 0;
    request.lake_mountains = 255;
    request.coast = shapes::Roughness::natural;
    request.branched = false;
    request.forest = 1;
    request.land_share = 0;
    return request;
}

void set_water_phases(const Generator& g, Slot& slot) {
    const assets::BuildingType* water = g.buildings->by_id(kDeepWater);
    // Fewer than two phases leave nothing to vary, and the check also keeps a count of zero out of
    // the remainder below.
    if (water == nullptr || water->anim_count < 2 || slot.island.layers.empty()) return;
    const std::uint32_t count = water->anim_count;
    for (assets::IslandTile& tile : slot.island.layers.front()) {
        if (tile.id != kDeepWaterTile) continue;
        // Uses the position in the world, not on the island, so that the pattern runs on from one
        // island to the next. Tile (2, 5) of an island at (10, 20) with 6 phases gets (12 * 3 +
        // 25) % 6 = 1.
        const std::uint32_t phase =
            ((std::uint32_t{tile.x} + slot.entry.x) * 3 + (std::uint32_t{tile.y} + slot.entry.y)) % count;
        // Only the phase's four bits change; the rest of the word is kept. A phase of 16 or more
        // would lose its upper bits.
        tile.bits = (tile.bits & ~kPhaseMask) | ((phase << kPhaseShift) & kPhaseMask);
    }
}

bool try_village(Generator& g, Slot& slot, const std::string& name, FreeGround& free,
                 halvkit::core::Random& village);

// Tries the templates of the island's climate in random order until one fits. The generator is
// seeded from the world's seed and the island's number, so the order in which islands are
// completed doesn't affect the draws.
void place_village(Generator& g, Slot& slot) {
    halvkit::core::Random village;
    village.seed(g.seed, kVillageStream + slot.entry.number);
    const std::uint8_t climate = slot.entry.climate & 1;
    std::vector<std::string> candidates;
    for (std::uint8_t size_class = 0; size_class < 5; ++size_class) {
        for (std::uint16_t number = 0; number < templates::kTemplateCount[climate][size_class]; ++number) {
            std::string name = templates::template_path(climate, size_class, number, true);
            if (g.has_file(name)) candidates.push_back(std::move(name));
        }
    }
    // Shuffles from the back, swapping each place with one at or before it. The candidates were
    // gathered in a fixed order, so the same files and seed give the same sequence.
    for (std::size_t k = candidates.size(); k >= 2; --k) {
        const std::uint32_t j = village.below(static_cast<std::uint32_t>(k));
        std::swap(candidates[k - 1], candidates[j]);
    }
    // Built once for all tries, which holds because try_village replaces the map only when it
    // succeeds.
    FreeGround free(*slot.map, *g.buildings);
    const std::size_t tried = std::min(candidates.size(), kMostNativeTemplates);
    for (std::size_t c = 0; c < tried; ++c) {
        if (try_village(g, slot, candidates[c], free, village)) return;
    }
    g.warn("no room for a native village on island " + std::to_string(slot.entry.number));
}

// Fits one template's village into the island. All checks come before the first write to the slot,
// so a false result leaves it ready for the next candidate.
bool try_village(Generator& g, Slot& slot, const std::string& name, FreeGround& free,
                 halvkit::core::Random& village) {
    const std::shared_ptr<const ShelvedTemplate> shelved = g.game_template(name);
    if (!shelved || shelved->islands().empty()) return false;
    const std::shared_ptr<const assets::ChunkFile>& file = shelved->file();
    assets::Island island = shelved->islands().front();
    if (island.layers.empty() || island.layers.front().empty()) return false;
    std::vector<assets::IslandTile> kept;
    for (const assets::IslandTile& tile : island.layers.front()) {
        const assets::BuildingType* type = g.buildings->by_id(tile.id + kShapeIdBase);
        // Tiles of unknown type are kept here on purpose: the loop below then refuses the whole
        // template, rather than a village being placed with a piece missing.
        if (type == nullptr || village_kind(*type, tile.bits)) kept.push_back(tile);
    }
    if (kept.empty()) return false;
    std::int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
    for (const assets::IslandTile& tile : kept) {
        const assets::BuildingType* type = g.buildings->by_id(tile.id + kShapeIdBase);
        if (type == nullptr) return false;
        // Bit 0 swaps the sides: a building of 2 x 3 covers 3 x 2 tiles when turned.
        const bool turned = (tile.bits & 1u) != 0;
        const std::int64_t sx = turned ? type->size_y : type->size_x;
        const std::int64_t sy = turned ? type->size_x : type->size_y;
        if (sx == 0 || sy == 0) continue;
        min_x = std::min<std::int64_t>(min_x, tile.x);
        min_y = std::min<std::int64_t>(min_y, tile.y);
        max_x = std::max<std::int64_t>(max_x, tile.x + sx - 1);
        max_y = std::max<std::int64_t>(max_y, tile.y + sy - 1);
    }
    // The bounds are still at their starting values when every kept tile had a size of zero.
    if (min_x > max_x) return false;
    const std::int64_t limit_w = std::min<std::uint32_t>(slot.map->width, 255);
    const std::int64_t limit_h = std::min<std::uint32_t>(slot.map->height, 255);
    const std::int64_t span_x = max_x - min_x;
    const std::int64_t span_y = max_y - min_y;
    // The village needs a ring of one free cell around it. A span of 7 is 8 tiles and takes a
    // window of 10, so a limit of 9 is refused and 10 leaves exactly one position.
    if (span_x + 2 >= limit_w || span_y + 2 >= limit_h) return false;
    const auto window_w = static_cast<std::uint32_t>(span_x + 3);
    const auto window_h = static_cast<std::uint32_t>(span_y + 3);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    // Here x and y are the village's corner, and the window starts one cell before it. Starting at
    // 1 and ending before limit - span - 1 keeps that window inside the map.
    for (std::int64_t y = 1; y < limit_h - span_y - 1; ++y) {
        for (std::int64_t x = 1; x < limit_w - span_x - 1; ++x) {
            if (free.free(static_cast<std::uint32_t>(x - 1), static_cast<std::uint32_t>(y - 1), window_w,
                          window_h))
                places.emplace_back(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        }
    }
    if (places.empty()) return false;
    // All fitting places are gathered first so that one draw chooses among them evenly. An empty
    // list has returned already, so the draw has at least one to pick from.
    const auto [x, y] = places[village.below(static_cast<std::uint32_t>(places.size()))];
    // The shift is signed, as the template's village may lie further right or down than its new
    // place.
    const auto dx = static_cast<std::int32_t>(x - min_x);
    const auto dy = static_cast<std::int32_t>(y - min_y);
    for (assets::IslandTile& tile : kept) {
        tile.x = static_cast<std::uint16_t>(tile.x + dx);
        tile.y = static_cast<std::uint16_t>(tile.y + dy);
    }
    island.layers.front() = std::move(kept);
    // The copy still carries the template's number and size, while its tiles now use this island's
    // coordinates.
    island.header.number = slot.entry.number;
    island.header.width = slot.island.header.width;
    island.header.height = slot.island.header.height;
    slot.native_island = std::make_shared<const assets::Island>(std::move(island));
    slot.native_file = file;
    // Keeps the shift beside the template's file, whose own positions are not moved.
    slot.native_dx = dx;
    slot.native_dy = dy;
    slot.map = std::make_shared<const IslandMap>(
        IslandMap::from_island(*slot.native_island, *g.buildings, g.warnings, &slot.island));
    return true;
}

}  // namespace

}  // namespace tavro::sim
