// The needs that name a goal rather than one slot: more food by the best of
// three chains, luxury crops the player's cities lack and its island grows,
// iron and gold mines before them, animal farms, the processors behind the
// raw producers, a workshop for a ware no city makes, food and cloth for the
// home city and a colony's luxury farms. Each picks its slot and asks the
// producer need for it. The candidate lists are tiny and sorted anew at every
// call, in place, so that a call allocates nothing; sums of running costs
// are formed in 64 bits.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "assets/building_table.h"
#include "halvkit/core/random.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/colony_tables.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/balance.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace chains {

// The iron mines wanted by the World's game level; higher levels take the last.
constexpr std::array<std::uint32_t, 4> kMines = {1, 2, 2, 3};

constexpr std::uint8_t kOre = 2;
constexpr std::uint8_t kGold = 3;
constexpr std::uint8_t kCloth = 19;
constexpr std::uint8_t kAlcohol = 18;
constexpr std::uint8_t kWineCrop = 50;

constexpr std::uint8_t kGrainFarmSlot = 3;
constexpr std::uint8_t kMillSlot = 4;
constexpr std::uint8_t kBakerySlot = 5;
constexpr std::uint8_t kCottonSlot = 11;
constexpr std::uint8_t kWeavingHutSlot = 12;
constexpr std::uint8_t kWineSlot = 13;
constexpr std::uint8_t kCattleSlot = 18;
constexpr std::uint8_t kButcherSlot = 19;
constexpr std::uint8_t kSheepSlot = 28;
constexpr std::uint8_t kSugarSlot = 29;
constexpr std::uint8_t kFisherSlot = 31;
constexpr std::uint8_t kWeavingMillSlot = 35;
constexpr std::uint8_t kGoldMineSlot = 48;

constexpr std::uint32_t kSure = 128;  // a crop or deposit the island surely has
constexpr std::uint32_t kSome = 64;
constexpr std::uint32_t kWorkshopRaw = 320;     // 10 t of raw material before a workshop
constexpr std::uint32_t kHomeOreHeld = 319;     // ore at home above which no mine is asked for
constexpr std::uint32_t kColonyFoodHeld = 255;  // 8 t of food at home: no cattle for it
constexpr std::uint32_t kLargeLand = 2000;
constexpr std::uint64_t kMostLandFactor = 128;
constexpr std::uint64_t kLandPerCattle = 128;
constexpr std::uint8_t kLuxuryStage = 21;
constexpr std::uint8_t kCottonStage = 32;
constexpr std::uint8_t kCocoaLevel = 2;     // the player's level must be above it
constexpr std::uint8_t kCocoaTopLevel = 3;  // or some computer's must reach it
constexpr std::uint8_t kIronLevel = 2;
constexpr std::uint8_t kGoldLevel = 4;
constexpr std::int64_t kBudgetPerCity = 25;
constexpr std::int64_t kLeastGold = 7000;
constexpr std::int64_t kGoldPerBudget = 100;
constexpr std::uint32_t kPlantationCrops = 6;  // the crops `full_crops` tests
constexpr std::uint64_t kScoreScale = 4096;
constexpr std::uint64_t kBuiltDamping = 4;

// The slot with the building it stands for (the producers' changes applied,
// else the producer of its ware from its raw material); none for a slot that
// is no producer or tower, or whose building the table lacks.
struct SlotType {
    const ComputerSlot* slot = nullptr;
    const assets::BuildingType* type = nullptr;
};

SlotType slot_type(const Engine& e, std::uint8_t number) {
    const SlotBuilding m = slot_building(e.world.balance, number);
    if (m.slot == nullptr) return {};
    const assets::BuildingType* type =
        m.building != 0 ? e.buildings.by_id(m.building) : e.producer(m.slot->ware, m.slot->raw);
    return {m.slot, type};
}

// A running cost as it adds to a chain's: a negative one counts as none.
std::uint64_t running_cost(const assets::BuildingType* type) {
    return type == nullptr ? 0 : static_cast<std::uint64_t>(std::max(type->running_costs[0], 0));
}

// Sorts in place keeping the order of equal items: the lists hold a few
// entries, and no buffer is taken for them.
template <typename T, typename Before>
void stable_sort_small(std::span<T> items, Before before) {
    for (std::size_t i = 1; i < items.size(); ++i) {
        T item = items[i];
        std::size_t j = i;
        for (; j > 0 && before(item, items[j - 1]); --j) items[j] = items[j - 1];
        items[j] = item;
    }
}

// A count scaled up for a large town under the own AI: 16ths of a unit per
// 1000 tiles of free land, at most 128 of them.
std::uint32_t by_land(const Engine& e, const CityPlan& plan, std::uint32_t n) {
    if (!e.rivals() || plan.land <= kLargeLand) return n;
    const std::uint64_t f = std::min<std::uint64_t>(std::uint64_t{plan.land} * 16 / 1000, kMostLandFactor);
    return held32((f * n + 15) / 16);
}

// --- more food ----------------------------------------------------------------

// One candidate food chain.
struct Way {
    std::uint8_t slot = 0;  // what to build for it now
    std::uint8_t main = 0;  // its final producer
    std::uint64_t rate = 0;
    std::uint64_t cost = 0;
    std::uint64_t score = 0;
};

struct Supplier {
    std::uint8_t slot = 0;
    std::uint64_t times = 0;
};

struct WayPlan {
    std::uint8_t main = 0;
    std::array<Supplier, 2> suppliers{};
    std::size_t count = 0;
};

// The fisher, the butcher with its cattle, the bakery with its mills and
// grain farms, in the order equal scores keep.
constexpr std::array<WayPlan, 3> kWays = {{
    {kFisherSlot, {}, 0},
    {kButcherSlot, {{{kCattleSlot, 2}, {}}}, 1},
    {kBakerySlot, {{{kMillSlot, 2}, {kGrainFarmSlot, 4}}}, 2},
}};

// Below what its source's buildings keep busy; a slot the list lacks has no limit.
bool below_fed(const Engine& e, const City& city, const CityPlan& plan, const ComputerSlot* slot,
               std::uint8_t number) {
    if (slot == nullptr) return true;
    return plan.slots[number].built < e.processors_fed(city, plan, *slot);
}

std::optional<Way> build_way(const Engine& e, const City& city, const CityPlan& plan, const WayPlan& w) {
    const SlotType main = slot_type(e, w.main);
    if (main.type == nullptr) return std::nullopt;
    Way way;
    way.main = w.main;
    way.slot = w.main;
    way.rate = e.made_per_minute(city, *main.type);
    if (way.rate == 0) return std::nullopt;
    way.cost = running_cost(main.type);
    if (w.count == 0 || below_fed(e, city, plan, main.slot, w.main)) return way;
    const std::span<const Supplier> suppliers(w.suppliers.data(), w.count);
    way.slot = suppliers.back().slot;
    bool chosen = false;
    for (const Supplier& s : suppliers) {
        const SlotType supplier = slot_type(e, s.slot);
        way.cost += s.times * running_cost(supplier.type);
        if (!chosen && below_fed(e, city, plan, supplier.slot, s.slot)) {
            way.slot = s.slot;
            chosen = true;
        }
    }
    return way;
}

// Output per cost, damped by the main producers already standing; best first.
void score_ways(std::span<Way> ways, const CityPlan& plan) {
    for (Way& way : ways) {
        const std::uint64_t per_cost = way.rate * kScoreScale / (way.cost + 1);
        way.score = per_cost * 4 / (plan.slots[way.main].built + kBuiltDamping);
    }
    stable_sort_small(ways, [](const Way& a, const Way& b) { return a.score > b.score; });
}

// One of the ways within two thirds of the best goes first, drawn at random;
// a single one draws nothing.
void pick_way(std::span<Way> ways, halvkit::core::Random& random) {
    if (ways.empty()) return;
    const std::uint64_t best = ways.front().score;
    std::uint32_t near_best = 0;
    while (near_best < ways.size() && ways[near_best].score * 3 >= 2 * best) ++near_best;
    if (near_best <= 1) return;
    const std::uint32_t m = random.below(near_best);
    std::swap(ways[0], ways[m]);
}

// --- luxury goods ------------------------------------------------------------------

// One candidate luxury chain.
struct Crop {
    std::uint8_t slot = 0;
    std::uint8_t crop = 0;
    std::uint8_t ware = 0;
    std::int64_t cost = 0;
    bool enabled = false;
    std::uint64_t key = 0;
};

struct CropPlan {
    std::uint8_t slot;
    std::uint8_t crop;
    std::uint8_t ware;
    std::uint8_t first;   // what the crop's producer makes
    std::uint8_t second;  // what is made of that, 0 nothing
};

constexpr std::array<CropPlan, 6> kCrops = {{
    {15, 47, 16, 16, 0},
    {20, 46, 15, 6, 15},
    {kWineSlot, kWineCrop, kAlcohol, kAlcohol, 0},
    {17, 51, 17, 17, 0},
    {kCottonSlot, 49, kCloth, 4, kCloth},
    {kSugarSlot, 48, kAlcohol, 5, kAlcohol},
}};

std::array<Crop, 6> crop_rows(const Engine& e, const AiPlayer& p) {
    std::array<Crop, 6> rows{};
    for (std::size_t i = 0; i < kCrops.size(); ++i) {
        const CropPlan& c = kCrops[i];
        Crop& row = rows[i];
        row.slot = c.slot;
        row.crop = c.crop;
        row.ware = c.ware;
        const assets::BuildingType* grower = e.producer(c.first, c.crop);
        row.cost = static_cast<std::int64_t>(running_cost(grower));
        if (c.second != 0) row.cost += static_cast<std::int64_t>(running_cost(e.producer(c.second, c.first)));
        row.enabled = true;
        if (c.slot == 17) row.enabled = p.era > kCocoaLevel || e.state.top_era >= kCocoaTopLevel;
        if (c.slot == kCottonSlot) row.enabled = p.top_stage >= kCottonStage;
    }
    return rows;
}

// Smaller first: what the cities lack of alcohol or cloth now, then what they
// will lack, then by how long the home city's stock lasts; a ware the home
// city does not want or makes enough of last.
std::uint64_t crop_key(const Engine& e, const AiPlayer& p, const City& home, std::uint8_t ware) {
    constexpr std::uint64_t kLast = (std::uint64_t{1} << 63) + 1;
    if ((ware == kAlcohol || ware == kCloth) && e.critical_short(p.player, ware) > 0) return 0;
    if (e.goods_ahead(p.player, ware) > 0) return 1;
    const std::uint64_t d = e.demand(home, ware);
    if (d == 0 || e.supply(home, ware) >= d) return kLast;
    return std::uint64_t{stock_of(home, ware)} * 256 / d / 2 + 2;
}

// The player's plan of the city without making one.
const CityPlan* plan_without_making(const AiPlayer& p, const City& city) {
    for (const CityPlan& plan : p.plans) {
        if (plan.island == city.island && plan.number == city.number) return &plan;
    }
    return nullptr;
}

}  // namespace chains
}  // namespace

// --- processors and workshops -----------------------------------------------------

bool Engine::processing(AiPlayer& p) {
    CityPlan* plan = current_plan(p);
    if (plan == nullptr) return false;
    std::array<const ComputerSlot*, 256> processors{};
    std::size_t n = 0;
    for (const ComputerSlot& slot : slots_in_force(world.balance)) {
        if (slot.process_rank == 0 || slot.process_from == kNoSlot || slot.process_per == 0) continue;
        if (n < processors.size()) processors[n++] = &slot;
    }
    const std::span<const ComputerSlot*> ranked(processors.data(), n);
    chains::stable_sort_small(ranked, [](const ComputerSlot* a, const ComputerSlot* b) {
        return a->process_rank < b->process_rank;
    });
    for (const ComputerSlot* slot : ranked) {
        const std::uint32_t fed = plan->slots[slot->process_from].built;
        const std::uint32_t target = slot->process_round_up
                                         ? (fed + slot->process_per - 1) / slot->process_per
                                         : fed / slot->process_per;
        if (plan->slots[slot->number].built < target) return need(p, slot->number, target, false);
    }
    return false;
}

bool Engine::workshop_for(AiPlayer& p, City& city, std::uint8_t ware) {
    CityPlan* plan = current_plan(p);
    if (plan == nullptr) return false;
    for (const ComputerSlot& slot : slots_in_force(world.balance)) {
        if (slot.kind != ComputerSlot::Kind::producer || slot.ware != ware || slot.raw == 0 ||
            slot.fields != 0 || slot.mine != 0)
            continue;
        if (plan->slots[slot.number].built != 0 || stock_of(city, slot.raw) < chains::kWorkshopRaw) continue;
        const std::size_t before = p.tasks.size();
        need(p, slot.number, 1, false);
        if (p.tasks.size() > before) {
            log(p, "city %u/%u: a workshop for ware %u", unsigned{city.island}, unsigned{city.number},
                unsigned{ware});
            return true;
        }
    }
    return false;
}

// --- food ----------------------------------------------------------------------------

bool Engine::more_food(AiPlayer& p, City& city, CityPlan& plan, bool ahead) {
    if (classic() || population(city, 0) == 0) return false;
    const bool short_now = food_short(city);
    if (!ahead && !short_now) return false;
    std::array<chains::Way, chains::kWays.size()> list{};
    std::size_t n = 0;
    for (const chains::WayPlan& w : chains::kWays) {
        if (const std::optional<chains::Way> way = chains::build_way(*this, city, plan, w)) list[n++] = *way;
    }
    const std::span<chains::Way> ways(list.data(), n);
    chains::score_ways(ways, plan);
    chains::pick_way(ways, world.random[kComputerStream]);
    for (const chains::Way& way : ways) {
        const std::size_t before = p.tasks.size();
        need(p, way.slot, std::uint32_t{plan.slots[way.slot].built} + 1, false);
        if (p.tasks.size() <= before) continue;
        const char* reason = ahead && !short_now ? "food ahead" : "short of food";
        log(p, "city %u/%u: %s, slot %u (%llu/min for %llu gold)", unsigned{city.island},
            unsigned{city.number}, reason, unsigned{way.slot}, static_cast<unsigned long long>(way.rate),
            static_cast<unsigned long long>(way.cost));
        return plan.slots[way.slot].strikes == 0;
    }
    return false;
}

bool Engine::farm_animals(AiPlayer& p, CityPlan& plan) {
    std::uint32_t cattle = 0;
    std::uint32_t sheep = 0;
    switch (p.top_stage) {
        case 30:
        case 31:
            sheep = 4;
            break;
        case 32:
            sheep = 6;
            break;
        case 33:
            cattle = sheep = 4;
            break;
        case 40:
        case 41:
            cattle = sheep = 6;
            break;
        case 34:
        case 44:
        case 50:
        case 51:
            cattle = sheep = 8;
            break;
        default:
            return false;
    }
    const auto cap = static_cast<std::uint32_t>(plan.land / chains::kLandPerCattle);
    if (cattle != 0 &&
        need(p, chains::kCattleSlot, std::min(chains::by_land(*this, plan, cattle), cap), false))
        return true;
    return need(p, chains::kSheepSlot, std::min(chains::by_land(*this, plan, sheep), cap), false);
}

bool Engine::grow_for_home(AiPlayer& p, City& city, CityPlan& plan) {
    if (classic() || population(city, 0) == 0) return false;
    if (home_shortfall(p, buildings.food_ware) != 0 && more_food(p, city, plan, true)) {
        log(p, "city %u/%u: food for the home city", unsigned{city.island}, unsigned{city.number});
        return true;
    }
    if (home_shortfall(p, chains::kCloth) == 0) return false;
    const std::uint64_t wool =
        std::uint64_t{plan.slots[chains::kCottonSlot].built} + plan.slots[chains::kSheepSlot].built;
    const std::uint64_t weavers =
        std::uint64_t{plan.slots[chains::kWeavingHutSlot].built} + plan.slots[chains::kWeavingMillSlot].built;
    if (wool >= weavers * 2 + 2) return false;
    const std::size_t before = p.tasks.size();
    need(p, chains::kSheepSlot, std::uint32_t{plan.slots[chains::kSheepSlot].built} + 1, false);
    if (p.tasks.size() <= before) return false;
    log(p, "city %u/%u: cloth for the home city", unsigned{city.island}, unsigned{city.number});
    return true;
}

// --- luxury ------------------------------------------------------------------------

bool Engine::luxury(AiPlayer& p, std::uint32_t wanted, bool one_crop) {
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    const City* home = home_city(p);
    if (city == nullptr || plan == nullptr || home == nullptr || p.top_stage < chains::kLuxuryStage)
        return false;

    std::int64_t budget = std::int64_t{civil_income(p)} - military_cost(p);
    if (budget < chains::kBudgetPerCity * own_city_count(p.player)) {
        const std::int64_t gold = player_of(p.player).gold;
        if (gold < chains::kLeastGold) return false;
        budget = gold / chains::kGoldPerBudget;
    }

    const std::uint16_t island = city->island;
    if (p.era >= chains::kIronLevel && fertility(island, chains::kOre) >= chains::kSome &&
        stock_of(*home, chains::kOre) <= chains::kHomeOreHeld) {
        const std::size_t level = std::min<std::size_t>(game_level(), chains::kMines.size() - 1);
        if (need_iron_mine(p, chains::kMines[level])) return true;
    }
    if (p.era >= chains::kGoldLevel && fertility(island, chains::kGold) >= chains::kSome) {
        const chains::SlotType gold_mine = chains::slot_type(*this, chains::kGoldMineSlot);
        if (gold_mine.type != nullptr && std::int64_t{gold_mine.type->running_costs[0]} < budget &&
            need_gold_mine(p))
            return true;
    }

    std::array<chains::Crop, 6> rows = chains::crop_rows(*this, p);
    bool wine_first = false;
    if (rivals()) {
        for (chains::Crop& row : rows) row.key = chains::crop_key(*this, p, *home, row.ware);
        chains::stable_sort_small(std::span<chains::Crop>(rows),
                                  [](const chains::Crop& a, const chains::Crop& b) { return a.key < b.key; });
        wine_first = fertility(island, chains::kWineCrop) == chains::kSure;
    }
    const std::uint32_t stock_limit = home->capacity / 2;
    const std::uint64_t most = std::uint64_t{wanted} + 2;
    for (const chains::Crop& row : rows) {
        if (!row.enabled || fertility(island, row.crop) != chains::kSure) continue;
        // Wine and rum both make alcohol: where wine grows, no sugar is planted for it.
        if (wine_first && row.slot == chains::kSugarSlot) continue;
        wine_first = wine_first || row.slot == chains::kWineSlot;
        std::uint64_t count = wanted;
        if (rivals()) {
            std::uint64_t ahead = 0;
            std::uint64_t made = 0;
            for (const City& c : world.cities) {
                if (c.owner != p.player) continue;
                ahead += demand_ahead(c, row.ware);
                made += supply(c, row.ware);
            }
            const assets::BuildingType* grower = producer(row.ware, row.crop);
            if (ahead > made && grower != nullptr) {
                const std::uint64_t rate = std::max<std::uint64_t>(made_per_minute(*city, *grower), 1);
                const std::uint64_t more = (ahead - made + rate - 1) / rate;
                count = std::clamp<std::uint64_t>(plan->slots[row.slot].built + more, wanted, most);
            }
        }
        if (plan->slots[row.slot].built < count && stock_of(*home, row.ware) < stock_limit &&
            row.cost < budget && need(p, row.slot, held32(count), false))
            return true;
        if (one_crop && row.slot != chains::kSugarSlot) return false;
    }
    return false;
}

bool Engine::colony_luxury(AiPlayer& p, City& city, CityPlan& plan, std::uint32_t tiles_per_farm) {
    const std::uint32_t farms = plan.land / std::max<std::uint32_t>(tiles_per_farm, 1);
    const std::uint32_t fields = chains::by_land(*this, plan, colony_fields(p.top_stage));
    const std::uint32_t n = std::min(fields, farms);
    switch (p.top_stage) {
        case 34:
        case 40:
        case 41:
        case 44:
        case 50:
        case 51: {
            const bool held = luxury(p, n, false);
            if (full_crops(city.island) < chains::kPlantationCrops) return held;
            if (held) return true;
            // An island that grows every crop has its luxury: cattle for the home city's food.
            const City* home = home_city(p);
            if (home == nullptr) return false;
            if (rivals()) {
                const CityPlan* home_plan = chains::plan_without_making(p, *home);
                if (home_plan != nullptr && home_plan->land >= chains::kLargeLand) return false;
            }
            if (stock_of(*home, buildings.food_ware) > chains::kColonyFoodHeld) return false;
            return need(p, chains::kCattleSlot, n, false);
        }
        case 21:
        case 30:
        case 31:
        case 32:
            return luxury(p, n, true);
        case 33:
            return luxury(p, n, false);
        default:
            return false;
    }
}

}  // namespace tavro::sim::ai
