// What a computer city and all of a player's cities make and want of a ware,
// now and once residents move up a class: the estimates the needs, the
// strategy and the budget compare. Recomputed at every call; amounts in 1/32 t,
// rates in 1/32 t a minute, sums over cities in 64 bits held at the u32 top.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/balance.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace estimates {

// Both numbers are ware ids, and critical_short answers for these two wares alone.
constexpr std::uint8_t kAlcohol = 18;
constexpr std::uint8_t kCloth = 19;
// made_per_minute skips records with less measured time than this, which also keeps its division
// by the time away from zero.
constexpr std::uint32_t kMeasuredSeconds = 60;
// Tested with >, so a class counts as content from 100 up, the same boundary kGrowthSatisfaction
// draws with <.
constexpr std::uint8_t kContentAbove = 99;
constexpr std::uint8_t kGrowthSatisfaction = 100;
constexpr std::uint64_t kFoodReserveMinutes = 30;
// An ascent wants ten tons in store while the demand is small, else five
// minutes of it, never more than a quarter of the store.
constexpr std::uint32_t kSmallDemand = 64;
// The two rules meet without a jump: at a demand of 64, five minutes are 5 x 64 = 320, the same
// ten tons.
constexpr std::uint32_t kTenTons = 320;
constexpr std::uint64_t kStockMinutes = 5;
// Multiplied by the rivals' money percentage: at 100 percent it gives 2000, the same threshold as
// kClassicRich.
constexpr std::uint64_t kRichPerPercent = 20;
constexpr std::uint64_t kClassicRich = 2000;
constexpr std::uint32_t kFoodStockAhead = 1280;
constexpr std::uint64_t kClothStockMinutes = 15;
// The four slots index the city plan's slots; supply_ahead weighs the farms built against the
// weavers built.
constexpr std::uint8_t kSheepFarmSlot = 28;
constexpr std::uint8_t kCottonSlot = 11;
constexpr std::uint8_t kWeavingHutSlot = 12;
constexpr std::uint8_t kWeavingMillSlot = 35;

// The summed amounts of a class's consumption entries for the ware.
std::uint64_t consumed(const assets::ResidentClass& resident_class, std::uint8_t ware) {
    // A class may list the ware in several entries, so they are added up; a ware it does not list
    // gives 0.
    std::uint64_t sum = 0;
    for (const assets::ResidentClass::Need& need : resident_class.needs) {
        if (need.ware == ware) sum += need.amount;
    }
    return sum;
}

}  // namespace estimates
}  // namespace

// Extra demand for the ware if half of the class below moved up into resident_class. With 200
// residents below, and 20 against 8 consumed, it is 100 x 12 x 6 / 256 = 28, rounded down. The
// lowest class has none below it and gives 0, as does a class past the table or one with nobody
// below. A class that consumes less than the one below also gives 0, so an ascent is not credited
// as a saving.
std::uint32_t Engine::ascent_extra(const City& city, std::uint64_t resident_class, std::uint8_t ware) const {
    if (resident_class == 0 || resident_class >= buildings.classes.size()) return 0;
    const std::size_t below = static_cast<std::size_t>(resident_class - 1);
    if (below >= city.residents.size() || city.residents[below] == 0) return 0;
    const std::uint64_t upper = estimates::consumed(buildings.classes[resident_class], ware);
    const std::uint64_t lower = estimates::consumed(buildings.classes[below], ware);
    if (upper <= lower) return 0;
    // Half the class moves up: (R / 2) x (U - L) x 6 / 256 without passing 64 bits.
    const unsigned __int128 extra =
        static_cast<unsigned __int128>(city.residents[below] / 2) * (upper - lower) * 6 / 256;
    // Held at the top before the cast, which would otherwise drop the high bits and turn a huge
    // demand into a small one.
    return static_cast<std::uint32_t>(std::min<unsigned __int128>(extra, kMost32));
}

// Today's demand plus the extra of each ascent, as if half of every class below the top moved up
// at once. Each step is taken from the present residents; those who would arrive from below are
// not passed on to the next step.
std::uint32_t Engine::demand_ahead(const City& city, std::uint8_t ware) const {
    std::uint64_t sum = demand(city, ware);
    for (std::uint64_t k = 1; k < buildings.classes.size(); ++k) sum += ascent_extra(city, k, ware);
    return held32(sum);
}

// The shortfall over all the player's cities together, so a surplus in one city makes up for a
// lack in another. Nothing here asks whether the ware can be carried between them.
std::uint32_t Engine::goods_ahead(std::uint8_t player, std::uint8_t ware) const {
    std::uint64_t wanted = 0;
    std::uint64_t made = 0;
    for (const City& city : world.cities) {
        if (city.owner != player) continue;
        wanted += demand_ahead(city, ware);
        made += supply(city, ware);
    }
    // The comparison comes first because the difference is unsigned and would wrap if more were
    // made than wanted.
    return made < wanted ? held32(wanted - made) : 0;
}

// Like goods_ahead, but against today's demand without any ascent.
std::uint32_t Engine::critical_short(std::uint8_t player, std::uint8_t ware) const {
    if (ware != estimates::kAlcohol && ware != estimates::kCloth) return 0;
    std::uint64_t wanted = 0;
    std::uint64_t made = 0;
    for (const City& city : world.cities) {
        if (city.owner != player) continue;
        wanted += demand(city, ware);
        made += supply(city, ware);
    }
    return made < wanted ? held32(wanted - made) : 0;
}

// Minutes the store covers the whole demand, in 1/256 minute: a stock of 320 at a demand of 64
// gives 320 x 256 / 64 = 1280, which is 5 minutes. No demand, or a supply that meets it, gives the
// top value, and that test also keeps the division from zero.
std::uint32_t Engine::stock_lasts(const City& city, std::uint8_t ware) const {
    const std::uint32_t wanted = demand(city, ware);
    if (wanted == 0 || supply(city, ware) >= wanted) return static_cast<std::uint32_t>(kMost32);
    return held32(std::uint64_t{stock_of(city, ware)} * 256 / wanted);
}

// The average output of one building of the type in this city, not their total. It is measured
// from the production records; without a usable one it falls back on a nominal rate.
std::uint32_t Engine::made_per_minute(const City& city, const assets::BuildingType& type) const {
    std::uint64_t nominal = 0;
    if (type.interval > 0) {
        // Half the full rate stands in for the unmeasured one: 32 units every 20 seconds are 96 a
        // minute, so 48.
        nominal = std::uint64_t{type.produce_amount} * 60 / static_cast<std::uint64_t>(type.interval) / 2;
    }
    if (city.island >= world.islands.size()) return held32(nominal);
    const IslandMap& map = world.islands[city.island].map;
    std::uint64_t sum = 0;
    std::uint64_t taken = 0;
    for (const Production& record : world.productions) {
        if (record.in_use != 1 || record.island != city.island || record.time < estimates::kMeasuredSeconds)
            continue;
        // The position is checked against the map before the cell is read.
        if (record.x >= map.width || record.y >= map.height) continue;
        const MapCell& cell = map.cell(record.x, record.y);
        // The city is read from the map cell under the building, since the record is matched by
        // island alone.
        if (cell.city != city.number || cell.graphic == MapCell::kEmpty) continue;
        const assets::BuildingType* found = type_of_graphic(buildings, cell.graphic);
        if (found == nullptr || found->id != type.id) continue;
        // Scales the work to one minute: 48 units in 120 seconds count as 24.
        sum += std::uint64_t{record.work} * 60 / record.time;
        ++taken;
    }
    return held32(taken == 0 ? nominal : sum / taken);
}

bool Engine::food_ahead(const City& city) const {
    const std::uint8_t food = buildings.food_ware;
    // A quarter more than is eaten, in whole numbers: a demand of 100 needs a supply of 125. A
    // city that eats nothing passes.
    return std::uint64_t{supply(city, food)} * 4 >= std::uint64_t{demand(city, food)} * 5;
}

// The first ware other than food that runs short, by class from the lowest and then in the order
// of its needs; 0 means none. Without `all`, content classes are passed over but a ware not made
// here counts as lacking. With `all`, each inhabited class is looked at but only wares made here
// count.
std::uint8_t Engine::lacking_ware(const City& city, bool all) const {
    const std::size_t classes = std::min(buildings.classes.size(), city.residents.size());
    for (std::size_t k = 0; k < classes; ++k) {
        if (city.residents[k] == 0) continue;
        if (!all && k < city.class_satisfaction.size() &&
            city.class_satisfaction[k] > estimates::kContentAbove)
            continue;
        for (const assets::ResidentClass::Need& need : buildings.classes[k].needs) {
            // A ton in store excuses a ware even if its supply lags behind the demand.
            if (need.ware == buildings.food_ware || stock_of(city, need.ware) >= kUnitsPerTon) continue;
            const std::uint32_t made = supply(city, need.ware);
            if (all && made == 0) continue;  // nobody here makes it: not what holds the town back
            if (made < demand(city, need.ware)) return need.ware;
        }
    }
    return 0;
}

bool Engine::goods_lacking(const City& city, bool all) const {
    return lacking_ware(city, all) != 0;
}

// Growth needs food, content residents in each inhabited class and no lack among the goods made
// here.
bool Engine::supplies_growth(const City& city) const {
    const std::uint8_t food = buildings.food_ware;
    const std::uint64_t made = supply(city, food);
    const std::uint64_t eaten = demand(city, food);
    // With rivals, a deep store may replace the surplus: at 100 eaten, a supply of 125 passes by
    // itself, while one of 75 passes with 30 x 100 = 3000 in store.
    const bool reserve =
        rivals() && made * 4 >= eaten * 3 && stock_of(city, food) >= estimates::kFoodReserveMinutes * eaten;
    if (made * 4 < eaten * 5 && !reserve) return false;
    for (std::size_t k = 0; k < city.residents.size() && k < city.class_satisfaction.size(); ++k) {
        if (city.residents[k] != 0 && city.class_satisfaction[k] < estimates::kGrowthSatisfaction)
            return false;
    }
    return lacking_ware(city, true) == 0;
}

// Each ware the class needs must pass two tests: enough stock in this city, then a supply across
// the player's cities or a source to draw on. A class past the table has no needs to meet and is
// ready.
bool Engine::ascent_ready(const AiPlayer& p, const City& city, std::uint64_t resident_class) const {
    if (resident_class >= buildings.classes.size()) return true;
    if (food_short(city)) return false;
    for (const assets::ResidentClass::Need& need : buildings.classes[resident_class].needs) {
        const std::uint8_t ware = need.ware;
        if (ware == buildings.food_ware) continue;
        std::uint64_t wanted = demand(city, ware);
        if (resident_class != 0) wanted += ascent_extra(city, resident_class, ware);
        if (wanted == 0) continue;
        std::uint64_t keep =
            wanted <= estimates::kSmallDemand ? estimates::kTenTons : estimates::kStockMinutes * wanted;
        // Small stores lower the bar: a demand of 100 asks for 500, but a capacity of 1200 holds
        // that to 300.
        keep = std::min<std::uint64_t>(keep, city.capacity / 4);
        const std::uint32_t stock = stock_of(city, ware);
        if (stock < keep) return false;
        std::uint64_t ahead = 0;
        std::uint64_t made = 0;
        for (const City& own : world.cities) {
            if (own.owner != p.player) continue;
            ahead += demand_ahead(own, ware);
            made += supply(own, ware);
        }
        // Three quarters of the coming demand of all the player's cities will do: 75 made for 100
        // wanted.
        if (made * 4 >= ahead * 3) continue;
        // Filled only to satisfy the call; the price does not enter the decision.
        std::uint16_t price = 0;
        if (!supply_source(p, city.island, ware, price, &city)) return false;
        // Higher classes, and wares none of the player's cities make, need double the stock, still
        // within a quarter of the store: a keep of 320 with a capacity of 2000 asks for 500, not
        // 640.
        if ((resident_class > 2 || made == 0) && stock < std::min<std::uint64_t>(2 * keep, city.capacity / 4))
            return false;
    }
    return true;
}

// The first ware other than food that the class needs, that no city of the player makes and of
// which this city holds under ten tons; 0 if there is none.
std::uint8_t Engine::source_missing(const AiPlayer& p, const City& city, std::uint64_t resident_class) const {
    if (resident_class >= buildings.classes.size()) return 0;
    for (const assets::ResidentClass::Need& need : buildings.classes[resident_class].needs) {
        if (need.ware == buildings.food_ware || stock_of(city, need.ware) >= estimates::kTenTons) continue;
        const bool made = std::any_of(world.cities.begin(), world.cities.end(), [&](const City& own) {
            return own.owner == p.player && supply(own, need.ware) != 0;
        });
        if (!made) return need.ware;
    }
    return 0;
}

// Sees to food first and then to cloth, and returns true as soon as one of them has led to an
// order, so a call starts at most one of the two.
bool Engine::supply_ahead(AiPlayer& p, City& city, CityPlan& plan, bool grow) {
    const std::int64_t gold = player_of(p.player).gold;
    const std::uint64_t rich_at =
        rivals() ? estimates::kRichPerPercent * world.balance.rival_money_percent() : estimates::kClassicRich;
    // The sign is tested before the cast, or a debt would read as an enormous fortune.
    const bool rich = gold >= 0 && static_cast<std::uint64_t>(gold) >= rich_at;

    const std::uint8_t food = buildings.food_ware;
    const std::uint64_t food_made = supply(city, food);
    const std::uint64_t food_eaten = demand(city, food);
    const bool short_of_food = food_made < food_eaten || (grow && food_made * 4 < food_eaten * 5);
    // With 100 eaten, a supply under 80 is acted on whatever the gold. From 80 up it takes a rich
    // player and a store under 1280. more_food stands last so that it runs only once these gates
    // are passed.
    if (short_of_food &&
        (food_made * 5 < food_eaten * 4 || (rich && stock_of(city, food) < estimates::kFoodStockAhead)) &&
        more_food(p, city, plan, true)) {
        return true;
    }

    const std::uint64_t cloth_made = supply(city, estimates::kCloth);
    const std::uint64_t cloth_worn = demand(city, estimates::kCloth);
    if (cloth_worn == 0 || cloth_made >= cloth_worn) return false;
    if (stock_of(city, estimates::kCloth) >= estimates::kClothStockMinutes * cloth_worn) return false;
    // A player who is not rich waits until less than four fifths of the cloth worn is made.
    if (!rich && cloth_made * 5 >= cloth_worn * 4) return false;
    const std::uint32_t sheep = plan.slots[estimates::kSheepFarmSlot].built;
    const std::uint64_t farms = std::uint64_t{sheep} + plan.slots[estimates::kCottonSlot].built;
    const std::uint64_t weavers = std::uint64_t{plan.slots[estimates::kWeavingHutSlot].built} +
                                  plan.slots[estimates::kWeavingMillSlot].built;
    // Two farms for each weaver and two to spare: with one weaver, a fourth farm ends the orders,
    // as more wool or cotton would not be woven.
    if (farms >= 2 * weavers + 2) return false;
    const std::size_t before = p.tasks.size();
    need(p, estimates::kSheepFarmSlot, sheep + 1, false);
    // The order shows only in the task list, so an unchanged length means that nothing was
    // started.
    if (p.tasks.size() <= before) return false;
    log(p, "city %u/%u: cloth short (%u/%u), a farm for it", unsigned{city.island}, unsigned{city.number},
        static_cast<unsigned>(cloth_made), static_cast<unsigned>(cloth_worn));
    return true;
}

}  // namespace tavro::sim::ai
