// A computer city's producers switched on and off as a person would from the
// building's panel, so that stocks stay useful and no money goes on idle
// work; deep in debt the own AI also pulls down what nobody needs and locks
// the building materials while the inhabitants' goods run short. Every
// change goes through the production switch, demolition and city orders.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/balance.h"
#include "sim/simulation.h"
#include "sim/world/house.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace switches {

constexpr std::uint8_t kIron = 10;
constexpr std::uint8_t kSwords = 11;
constexpr std::uint8_t kMuskets = 12;
constexpr std::uint8_t kAlcohol = 18;
constexpr std::uint8_t kLastGoodsInput = 44;

// The stocks (1/32 t) the keeping producers stop at.
constexpr std::uint32_t kIronStock = 1920;
constexpr std::uint32_t kArmsStock = 320;
constexpr std::uint32_t kCannonStock = 800;
constexpr std::uint32_t kToolsStock = 1280;

constexpr std::uint32_t kLeastInput = 33;    // a keeping producer starts with this much input
constexpr std::uint32_t kShortInput = 32;    // a processor of a short ware starts above this
constexpr std::uint32_t kUsualInput = 128;   // any other processor above this
constexpr std::uint32_t kStoreMargin = 128;  // a storing producer starts this far below the room
constexpr std::uint32_t kDebtHeld = 127;     // in debt, more than this of its ware blocks a producer
constexpr std::uint32_t kDebtFull = 320;     // and this much switches it off
constexpr std::int32_t kDebtGold = -1000;    // in debt below this
constexpr std::int32_t kShedGold = -5000;    // producers are pulled down below this
constexpr std::int32_t kDeepGold = -10000;   // and public buildings below this
constexpr std::size_t kMostShed = 4;         // producers pulled down in one refresh
constexpr std::int32_t kFreedGold = 3000;    // a locked city is freed with this much
constexpr std::uint32_t kLowGoods = 32;      // below this a good counts as missing
constexpr std::size_t kFirstLockClass = 2;   // the classes whose goods the lock waits for
constexpr std::uint64_t kMost16 = 65535;     // the largest stock a production can hold

constexpr std::int32_t kFirstProducerKind = 1;  // workshop
constexpr std::int32_t kLastProducerKind = 6;   // fishery
constexpr std::int32_t kWorkshopKind = 1;

// The building type of a production record that is one of the city's
// producers, none for any other record.
const assets::BuildingType* city_producer(const World& world, const assets::BuildingTable& buildings,
                                          const City& city, const Production& record) {
    if (record.in_use != 1 || record.island != city.island || record.island >= world.islands.size())
        return nullptr;
    const IslandMap& map = world.islands[record.island].map;
    if (record.x >= map.width || record.y >= map.height) return nullptr;
    const MapCell& cell = map.cell(record.x, record.y);
    if (cell.city != city.number || cell.graphic == MapCell::kEmpty) return nullptr;
    const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
    if (type == nullptr || type->production_kind < kFirstProducerKind ||
        type->production_kind > kLastProducerKind)
        return nullptr;
    return type;
}

// The production's stock has reached what its type holds.
bool full(const assets::BuildingType& type, const Production& record) {
    return record.output >= std::min<std::uint64_t>(type.max_store, kMost16);
}

// What keeping a stock of `target` says: off once full or the city holds
// the target, on again with some input, below the target and not blocked.
std::optional<bool> keep_stock_rule(const City& city, const assets::BuildingType& type,
                                    const Production& record, bool on, bool blocked, std::uint32_t target) {
    const std::uint32_t held = stock_of(city, type.ware);
    if (on) {
        if (full(type, record) || held >= target) return false;
        return std::nullopt;
    }
    if (stock_of(city, type.raw) >= kLeastInput && held < target && !blocked) return true;
    return std::nullopt;
}

// A processor runs while its store has room and starts when its input
// piles up; sooner when its output is short.
std::optional<bool> processing_rule(const City& city, const assets::BuildingType& type,
                                    const Production& record, bool on, bool short_ware, bool blocked) {
    if (on) {
        if (full(type, record)) return false;
        return std::nullopt;
    }
    const std::uint32_t least = short_ware ? kShortInput : kUsualInput;
    if (stock_of(city, type.raw) > least && !blocked) return true;
    return std::nullopt;
}

// A storing producer fills the city's store and stops when it is full.
std::optional<bool> storing_rule(const City& city, const assets::BuildingType& type, bool on, bool blocked) {
    const std::uint64_t held = stock_of(city, type.ware);
    if (on) {
        if (held >= city.capacity) return false;
        return std::nullopt;
    }
    if (held + kStoreMargin < city.capacity && !blocked) return true;
    return std::nullopt;
}

}  // namespace switches
}  // namespace

// --- the production switches ---------------------------------------------------------

bool Engine::in_debt(const AiPlayer& p) const {
    if (!rivals()) return false;
    if (player_of(p.player).gold >= switches::kDebtGold) return false;
    return civil_income(p) < military_cost(p);
}

void Engine::food_chain(const City& city, std::array<bool, 256>& marked) {
    marked.fill(false);
    marked[buildings.food_ware] = true;
    chain_types.clear();
    for (const Production& record : world.productions) {
        const assets::BuildingType* type = switches::city_producer(world, buildings, city, record);
        if (type == nullptr || type->raw == 0) continue;
        if (std::find(chain_types.begin(), chain_types.end(), type) == chain_types.end())
            chain_types.push_back(type);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const assets::BuildingType* type : chain_types) {
            if (marked[type->ware] && !marked[type->raw]) {
                marked[type->raw] = true;
                changed = true;
            }
        }
    }
}

void Engine::switch_rule(std::uint32_t production, const City& city, const assets::BuildingType& type,
                         bool& on, bool short_ware, bool blocked) {
    const Production& record = world.productions[production];
    const auto apply = [&](std::optional<bool> next) {
        if (!next || *next == on) return;
        switch_list.push_back(ProductionFlip{production, *next});
        on = *next;
    };
    const std::uint8_t w = type.ware;
    if (w == switches::kIron) {
        apply(switches::keep_stock_rule(city, type, record, on, blocked, switches::kIronStock));
    } else if (w == switches::kSwords || w == switches::kMuskets) {
        apply(switches::keep_stock_rule(city, type, record, on, blocked, switches::kArmsStock));
    } else if (w == buildings.cannons_ware) {
        apply(switches::keep_stock_rule(city, type, record, on, blocked, switches::kCannonStock));
    } else if (w == buildings.tools_ware) {
        apply(switches::keep_stock_rule(city, type, record, on, blocked, switches::kToolsStock));
    } else if (type.production_kind == switches::kWorkshopKind && type.raw >= 1 &&
               type.raw <= switches::kLastGoodsInput && w != buildings.bricks_ware) {
        apply(switches::processing_rule(city, type, record, on, short_ware, blocked));
        // Drink is also kept from overflowing the store, after the processing
        // rule's switch: a refresh may switch it twice.
        if (w == switches::kAlcohol) apply(switches::storing_rule(city, type, on, blocked));
    } else {
        apply(switches::storing_rule(city, type, on, blocked));
    }
}

void Engine::production_switches(AiPlayer& p, City& city) {
    const bool debt = in_debt(p);
    const bool saving = saving_costs(p);
    std::array<bool, 256> needed{};
    if (saving) needed = needed_wares(p, false);
    std::array<bool, 256> chain{};
    if (rivals()) food_chain(city, chain);
    // Whether the player's cities use more of a ware than they make: asked
    // once a ware, -1 until then.
    std::array<std::int8_t, 256> scarce;
    scarce.fill(-1);
    const auto short_of = [&](std::uint8_t w) {
        if (!rivals() || w == 0) return false;
        if (chain[w]) return true;
        if (scarce[w] < 0) {
            std::uint64_t wanted = 0;
            std::uint64_t made = 0;
            for (const City& c : world.cities) {
                if (c.owner != p.player) continue;
                wanted += demand(c, w);
                made += supply(c, w);
            }
            scarce[w] = wanted > made ? 1 : 0;
        }
        return scarce[w] == 1;
    };
    switch_list.clear();
    std::uint32_t off_in_debt = 0;
    std::uint32_t off_unneeded = 0;
    for (std::size_t i = 0; i < world.productions.size(); ++i) {
        const Production& record = world.productions[i];
        const assets::BuildingType* type = switches::city_producer(world, buildings, city, record);
        if (type == nullptr) continue;
        const std::uint8_t w = type->ware;
        bool on = record.on != 0;
        const bool short_ware = short_of(w);
        const bool unneeded = saving && w != 0 && !needed[w];
        const bool blocked =
            (!debt || short_ware) ? unneeded : (stock_of(city, w) > switches::kDebtHeld || unneeded);
        switch_rule(static_cast<std::uint32_t>(i), city, *type, on, short_ware, blocked);
        const bool debt_off = debt && !short_ware && on && stock_of(city, w) >= switches::kDebtFull;
        if (debt_off || (unneeded && on)) {
            switch_list.push_back(ProductionFlip{static_cast<std::uint32_t>(i), false});
            ++(debt_off ? off_in_debt : off_unneeded);
        }
    }
    if (off_in_debt > 0)
        log(p, "city %u/%u: switches %u full producers off in debt", unsigned{city.island},
            unsigned{city.number}, off_in_debt);
    if (off_unneeded > 0)
        log(p, "city %u/%u: switches %u producers off nobody needs now (gold %d, income %d)",
            unsigned{city.island}, unsigned{city.number}, off_unneeded, player_of(p.player).gold,
            net_income(p));
    for (const ProductionFlip& entry : switch_list) {
        if (entry.production >= world.productions.size()) continue;
        const Production& record = world.productions[entry.production];
        ProductionSwitch order;
        order.player = p.player;
        order.island = record.island;
        order.x = record.x;
        order.y = record.y;
        order.value = entry.on;
        order.second = false;
        execute(Command{order});
    }
}

// --- shedding in debt ------------------------------------------------------------------

void Engine::shed_producers(AiPlayer& p, City& city) {
    if (classic() || p.pirate) return;
    const std::int32_t gold = player_of(p.player).gold;
    if (gold >= switches::kShedGold || civil_income(p) >= military_cost(p)) return;
    const std::array<bool, 256> needed = needed_wares(p, gold >= switches::kDeepGold);
    const std::int64_t share = refund_percentage(sim.rules);
    std::array<Point, switches::kMostShed> candidates{};
    std::size_t count = 0;
    for (const Production& record : world.productions) {
        if (count >= candidates.size()) break;
        const assets::BuildingType* type = switches::city_producer(world, buildings, city, record);
        if (type == nullptr || type->ware == 0 || needed[type->ware]) continue;
        // What the building is worth against what keeping it saves; both
        // sides in 64 bits, since costs reach the 32-bit limits.
        const std::int64_t value = 90 * std::int64_t{type->cost_tools} + 40 * std::int64_t{type->cost_wood} +
                                   50 * std::int64_t{type->cost_bricks} +
                                   150 * std::int64_t{type->cost_cannons} +
                                   std::max<std::int64_t>(type->cost_money, 0);
        const std::int64_t kept = 60 * std::int64_t{type->running_costs[1]} + share * value / 100;
        if (gold < switches::kDeepGold || 4 * kept >= value) candidates[count++] = Point{record.x, record.y};
    }
    // Pulled down after the walk: a demolition takes its record out of the list.
    std::size_t removed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (demolish_tile(p, candidates[i].x, candidates[i].y) > 0) ++removed;
    }
    if (removed > 0)
        log(p, "city %u/%u: tears down %zu producers nobody needs in debt (gold %d)", unsigned{city.island},
            unsigned{city.number}, removed, player_of(p.player).gold);
}

void Engine::shed_public(AiPlayer& p, City& city) {
    if (classic() || p.pirate) return;
    if (player_of(p.player).gold >= switches::kDeepGold || civil_income(p) >= military_cost(p) ||
        city.island != p.city_island)
        return;
    std::vector<std::uint32_t> unused;
    for (const ComputerSlot& slot : slots_in_force(world.balance)) {
        if (slot.removed || slot.kind != ComputerSlot::Kind::public_building) continue;
        const std::uint32_t c = gate_class(slot);
        if (c != 0 && population(city, c) == 0) unused.push_back(slot.building);
    }
    if (unused.empty() || city.island >= world.islands.size()) return;
    const IslandMap& map = world.islands[city.island].map;
    const auto width = static_cast<std::int32_t>(map.width);
    const auto height = static_cast<std::int32_t>(map.height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const Tile t = tile(city.island, x, y);
            if (t.type == nullptr || t.city != city.number || t.owner != p.player ||
                std::find(unused.begin(), unused.end(), t.type->id) == unused.end())
                continue;
            if (demolish_tile(p, x, y) == 0) continue;
            log(p, "city %u/%u: tears down a public building nobody uses in debt (gold %d)",
                unsigned{city.island}, unsigned{city.number}, player_of(p.player).gold);
            return;
        }
    }
}

// --- the material lock ----------------------------------------------------------------

void Engine::material_lock(AiPlayer& p, City& city) {
    if (classic()) return;
    const std::int32_t gold = player_of(p.player).gold;
    const std::int32_t threshold = city.material_lock ? switches::kFreedGold : 0;
    if (gold >= threshold) {
        if (city.material_lock) set_material_lock(p, city, false);
        return;
    }
    const auto lock = [&] {
        if (!city.material_lock) set_material_lock(p, city, true);
    };
    const std::uint8_t food = buildings.food_ware;
    if (food >= city.stock.size() || city.stock[food] < switches::kLowGoods) {
        lock();
        return;
    }
    const std::size_t classes = std::min(buildings.classes.size(), city.residents.size());
    for (std::size_t k = switches::kFirstLockClass; k < classes; ++k) {
        if (city.residents[k] == 0) continue;
        for (const assets::ResidentClass::Need& need : buildings.classes[k].needs) {
            if (stock_of(city, need.ware) < switches::kLowGoods &&
                supply(city, need.ware) < demand(city, need.ware)) {
                lock();
                return;
            }
        }
    }
    if (city.material_lock) set_material_lock(p, city, false);
}

void Engine::set_material_lock(AiPlayer& p, City& city, bool lock) {
    CityOrder order;
    order.player = p.player;
    order.island = city.island;
    order.city = city.number;
    order.kind = CityOrder::kLock;
    order.resident_class = 0;
    order.tax = 128;
    order.lock = lock;
    execute(Command{order});
    log(p, "city %u/%u: material %s", unsigned{city.island}, unsigned{city.number},
        lock ? "locked, goods are missing" : "free again");
}

}  // namespace tavro::sim::ai
