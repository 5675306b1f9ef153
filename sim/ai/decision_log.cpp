// The decision log's two periodic reports: every half hour of game time the
// state of each settled computer player and its cities, and every 15 ledger
// periods what ships brought into each computer city. Both only read; the
// log decides nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint64_t kReportSpacing = 1800000;
constexpr std::uint32_t kSupplyPeriods = 15;
constexpr std::size_t kReportClasses = 5;
constexpr std::uint8_t kHouseSlot = 9;
constexpr std::uint8_t kMarketSlot = 8;
constexpr std::array<std::uint8_t, 3> kFoodMakerSlots = {31, 19, 5};
// Cloth, alcohol, tobacco, spices, cocoa, clothes and jewellery.
constexpr std::array<std::uint8_t, 7> kReportWares = {19, 18, 15, 16, 17, 20, 21};
constexpr std::uint8_t kAlcohol = 18;
constexpr std::uint8_t kCloth = 19;

// A class beyond the end of the list is reported as 0, so a 0 in the log can also mean that there
// is no entry.
unsigned byte_of(const std::vector<std::uint8_t>& list, std::size_t i) {
    return i < list.size() ? list[i] : 0;
}

}  // namespace

// Times are kept by player number and start at 0, so a player's first call reports at once. The
// next time is counted from this report and not from when it was due, so a late call shifts those
// that follow.
void Engine::report(AiPlayer& p) {
    if (next_report.size() <= p.player) next_report.resize(std::size_t{p.player} + 1, 0);
    if (now() < next_report[p.player]) return;
    next_report[p.player] = now() + kReportSpacing;
    if (last_need.size() <= p.player) last_need.resize(std::size_t{p.player} + 1, -1);

    // The kind sits in the second byte and the slot in the lowest: 543 is 0x021F, so kind 2 and
    // slot 31. A negative value means no need is recorded, and both are logged as -1.
    const std::int32_t need = last_need[p.player];
    const int need_kind = need < 0 ? -1 : (need >> 8) & 0xFF;
    const int need_slot = need < 0 ? -1 : need & 0xFF;
    log(p, "report: gold %d, civil %d, net %d, earned %d, stage %u, last need kind %d slot %d",
        player_of(p.player).gold, civil_income(p), net_income(p), earned_income(p), unsigned{p.top_stage},
        need_kind, need_slot);

    // Computed once for all cities and handed to each city's report, which picks out its own
    // entry.
    const std::vector<std::int32_t> costs = running_costs(world, buildings);
    for (std::size_t i = 0; i < p.plans.size(); ++i) {
        const CityPlan& plan = p.plans[i];
        const City* city = world.city(plan.island, plan.number);
        // A plan can outlast its city, so one whose city is gone or now belongs to somebody else
        // is passed over.
        if (city != nullptr && city->owner == p.player) report_city(p, plan, *city, costs);
    }
}

void Engine::report_city(AiPlayer& p, const CityPlan& plan, const City& city,
                         const std::vector<std::int32_t>& costs) {
    std::array<unsigned, 5> by_level{};
    unsigned houses = 0;
    for (const House& house : world.houses) {
        if (house.island != plan.island || house.city != plan.number) continue;
        ++houses;
        // Classes above the last are counted in the last, so the five numbers always add up to the
        // number of houses.
        ++by_level[std::min<std::size_t>(house.resident_class, by_level.size() - 1)];
    }
    // Compares addresses, so the city passed in must be the one in the World's own list and not a
    // copy. Outside the rivals mode no city counts as home.
    const bool home = rivals() && home_city(p) == &city;
    const SlotState& house_slot = plan.slots[kHouseSlot];
    const SlotState& market_slot = plan.slots[kMarketSlot];
    const std::uint8_t food = buildings.food_ware;
    log(p,
        "report city %u/%u: stage %u, people %u, houses %u (%u/%u/%u/%u/%u), land %u, grown16 %u, wanted %u, "
        "house slot %u/%u/%u, market %u/%u/%u flag %d, food %u t short %d",
        unsigned{plan.island}, unsigned{plan.number}, unsigned{plan.stage}, population(city, 0), houses,
        by_level[0], by_level[1], by_level[2], by_level[3], by_level[4], plan.land, grown(plan, 16, false),
        houses_wanted(city, plan, houses, home), unsigned{house_slot.built}, unsigned{house_slot.fails},
        unsigned{house_slot.strikes}, unsigned{market_slot.built}, unsigned{market_slot.fails},
        unsigned{market_slot.strikes}, (plan.flags & CityPlan::kMarketPlaced) != 0 ? 1 : 0, tons(city, food),
        food_short(city) ? 1 : 0);

    // The costs are listed in the order of world.cities, so the city's index is worked out from
    // its address there. An index beyond the cost list is logged as a cost of 0.
    const City* listed = world.city(city.island, city.number);
    const auto index = static_cast<std::size_t>(listed - world.cities.data());
    const std::int32_t cost = index < costs.size() ? costs[index] : 0;
    std::array<unsigned, kReportClasses> content{};
    std::array<unsigned, kReportClasses> rates{};
    for (std::size_t k = 0; k < kReportClasses; ++k) {
        content[k] = byte_of(city.class_satisfaction, k);
        rates[k] = byte_of(city.tax_rates, k);
    }
    // The arguments must keep the order of the labels in the text. The stock figures follow
    // kReportWares, cloth first and jewellery last, so reordering that array would put amounts
    // under the wrong names without any error.
    log(p,
        "report goods %u/%u: tax %d, costs %d, food %u/%u (1/32 t a min), food makers %u/%u/%u, stock t: "
        "cloth %u "
        "alcohol %u tobacco %u spices %u cocoa %u clothes %u jewellery %u, content %u/%u/%u/%u/%u, tax rate "
        "%u/%u/%u/%u/%u, food ahead %d, supplies growth %d (used up: ware %u), goods lacking %d, yard "
        "savings "
        "%lld, all cities short (1/32 t a min): alcohol %u cloth %u",
        unsigned{plan.island}, unsigned{plan.number}, tax_income(city, buildings), cost, supply(city, food),
        demand(city, food), unsigned{plan.slots[kFoodMakerSlots[0]].built},
        unsigned{plan.slots[kFoodMakerSlots[1]].built}, unsigned{plan.slots[kFoodMakerSlots[2]].built},
        tons(city, kReportWares[0]), tons(city, kReportWares[1]), tons(city, kReportWares[2]),
        tons(city, kReportWares[3]), tons(city, kReportWares[4]), tons(city, kReportWares[5]),
        tons(city, kReportWares[6]), content[0], content[1], content[2], content[3], content[4], rates[0],
        rates[1], rates[2], rates[3], rates[4], food_ahead(city) ? 1 : 0, supplies_growth(city) ? 1 : 0,
        unsigned{lacking_ware(city, true)}, goods_lacking(city, false) ? 1 : 0,
        static_cast<long long>(yard_savings(p)), critical_short(p.player, kAlcohol),
        critical_short(p.player, kCloth));
}

// Can be called as often as wanted: each city's ledger count decides when a report is due, and
// supply_log remembers the last count reported, so that repeated calls within one period do not
// log it twice.
void Engine::log_supply() {
    // Entries go by the city's position in world.cities. New ones start at 0, which cannot hide a
    // first report because a count of 0 is skipped anyway.
    supply_log.resize(world.cities.size(), 0);
    for (const AiPlayer& p : state.players) {
        if (p.pirate) continue;
        for (std::size_t i = 0; i < world.cities.size(); ++i) {
            const City& city = world.cities[i];
            const std::uint32_t periods = city.ledger.minutes;
            // Reports come at counts of 15, 30, 45 and so on. The count must be met exactly: if no
            // call falls within period 15, nothing is logged until 30.
            if (city.owner != p.player || periods == 0 || periods % kSupplyPeriods != 0 ||
                periods == supply_log[i]) {
                continue;
            }
            // Noted before the wares are gone through, so a city that received nothing is also
            // done for this period.
            supply_log[i] = periods;
            for (const std::uint8_t ware : world.goods.wares) {
                // The totals are asked for over the same 15 periods that separate two reports.
                const std::uint64_t shipped = city.ledger.totals(ware, kSupplyPeriods)
                                                  .flows[static_cast<std::size_t>(GoodsFlow::shipped_in)];
                // Wares that no ship brought get no line, which keeps the log to actual
                // deliveries.
                if (shipped == 0) continue;
                log(p, "supply: city %u/%u ware %u shipped in %llu (demand %u, supply %u, stock %u)",
                    unsigned{city.island}, unsigned{city.number}, unsigned{ware},
                    static_cast<unsigned long long>(shipped), demand(city, ware), supply(city, ware),
                    ware < city.stock.size() ? city.stock[ware] : 0u);
            }
        }
    }
}

}  // namespace tavro::sim::ai
