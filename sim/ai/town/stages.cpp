// The town stages: one step of a city's stage either moves the stage on or
// walks the stage's build lists until a need plans a building or waits.
#include <algorithm>
#include <cstdint>
#include <span>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace town_stages {

// The stage bytes.
namespace stage {
// The numeric order of these bytes carries meaning. set_stage compares them with top_stage and
// derives the era from them, grown scales from kSecond upwards, and run_stage tests the span
// kSecond to kSecondFarming. A new stage needs a value between the right neighbours, or those
// comparisons sort it wrongly.
constexpr std::uint8_t kFounded = 0x00;
constexpr std::uint8_t kColony = 0x01;
constexpr std::uint8_t kPioneers = 0x14;
constexpr std::uint8_t kSettlers = 0x15;
constexpr std::uint8_t kSecond = 0x16;
constexpr std::uint8_t kSecondLuxury = 0x17;
constexpr std::uint8_t kSecondFarming = 0x18;
constexpr std::uint8_t kMain = 0x1E;
constexpr std::uint8_t kMain2 = 0x1F;
constexpr std::uint8_t kCitizens = 0x20;
constexpr std::uint8_t kCitizens2 = 0x21;
// A side branch for towns with land below merchants_land. Its step has no move to a further stage.
// Being above kCitizens, the byte still yields era level 3 in set_stage.
constexpr std::uint8_t kCitizensSmall = 0x22;
constexpr std::uint8_t kMerchants = 0x28;
constexpr std::uint8_t kMerchants2 = 0x29;
constexpr std::uint8_t kMerchantsSmall = 0x2C;
constexpr std::uint8_t kAristocrats = 0x32;
constexpr std::uint8_t kAristocrats2 = 0x33;
}  // namespace stage

// Resident classes.
constexpr std::size_t kSettlerClass = 1;
constexpr std::size_t kCitizenClass = 2;
constexpr std::size_t kMerchantClass = 3;

// Build slots the stages name.
constexpr std::uint8_t kHousesSlot = 9;
constexpr std::uint8_t kCattleSlot = 18;
constexpr std::uint8_t kSheepSlot = 28;

// Wares.
constexpr std::uint8_t kCloth = 19;
constexpr std::uint8_t kTobaccoGoods = 15;
constexpr std::uint8_t kSpices = 16;
constexpr std::uint8_t kCocoa = 17;
constexpr std::uint8_t kAlcohol = 18;
constexpr std::uint8_t kClothes = 20;
constexpr std::uint8_t kJewellery = 21;

// The land at which a town counts as large, and the most a count grows to.
constexpr std::uint32_t kLargeLand = 2000;
// Used by houses_wanted for the home city alone, which may scale its houses from here on instead
// of from kLargeLand.
constexpr std::uint32_t kHomeScaleLand = 1000;
constexpr std::uint32_t kMostCount = 1000;
// In 16ths, so 128 caps the growth at eightfold, which is reached at 8000 tiles.
constexpr std::uint64_t kMostFactor = 128;
// The idle pass's limit at the last stage when the town earns this much.
constexpr std::uint32_t kRichIdleLimit = 1000;
// Compared in idle_pass with civil income less military cost, and only at kAristocrats2.
constexpr std::int64_t kRichIncome = 50;
// A ware held at this stock (1/32 t) when made at home, else at the high one.
constexpr std::uint32_t kOwnLuxuryStock = 128;
// In that unit the two limits are 20 t for a bought ware and 4 t for one made at home.
constexpr std::uint32_t kBoughtLuxuryStock = 640;
// A producer's ware held at this stock is not scaled up in the idle pass.
constexpr std::uint32_t kFullProducerStock = 640;

// The count scaled by land: the factor is 16ths of a unit per 1000 tiles.
std::uint32_t scaled_by_land(std::uint32_t count, std::uint32_t land) {
    // Rounds the result up: 2500 tiles give a factor of 40, so a count of 3 becomes (120 + 15) /
    // 16 = 8. Below 1000 tiles the factor would shrink the count, so grown and houses_wanted check
    // their land limit first. The 64-bit arithmetic keeps large land or counts from overflowing
    // before the caps apply.
    const std::uint64_t f = std::min<std::uint64_t>(std::uint64_t{land} * 16 / 1000, kMostFactor);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>((count * f + 15) / 16, kMostCount));
}

// The sign is tested first because a debt cast to unsigned would become a huge number and pass any
// threshold.
bool at_or_above(std::int32_t money, std::uint64_t threshold) {
    return money >= 0 && static_cast<std::uint64_t>(money) >= threshold;
}

}  // namespace town_stages

// --- the stage step ---------------------------------------------------------

void Engine::run_stage(AiPlayer& p, City& city, CityPlan& plan) {
    // Read once and handed down, so the thresholds and lists of this step judge the same sum.
    const std::int32_t money = player_of(p.player).gold;
    // run_list records its lists from here on and idle_pass walks the recorded ones again. Without
    // this reset, lists from another city's step would be replayed.
    stage_list_count = 0;
    const std::uint8_t s = plan.stage;
    const bool home = home_city(p) == &city;
    // A town at either of the two starting stages skips both calls and goes on to its own list.
    // The other stages, kColony included, see to food first and end the step if that acts.
    if (s != town_stages::stage::kFounded && s != town_stages::stage::kPioneers) {
        if (more_food(p, city, plan, rivals() && food_behind(city))) return;
        if (!home && grow_for_home(p, city, plan)) return;
    }
    // want_colony stands last in the chain, so it is asked only for the home city, with savings
    // set and the gold at hand.
    if (home && colony_savings(p) != 0 && std::int64_t{money} >= colony_money(p) &&
        want_colony(p, 3, false, false))
        return;
    // move_x is -1 when no farm is marked. The mark comes from move_farm_later during the sweep,
    // and relocate_farm clears it whatever the outcome, so one mark gets one attempt.
    if (rivals() && plan.move_x >= 0 && relocate_farm(p, city, plan)) return;
    // With rivals, a town that settled into a second-town stage is still promoted once its land
    // reaches 2000 tiles or it ranks largest. land_rank can change later, for example when a
    // larger city is lost, so the choice made in stage_settlers is tested again here.
    if (rivals() && s >= town_stages::stage::kSecond && s <= town_stages::stage::kSecondFarming &&
        (plan.land > town_stages::kLargeLand - 1 || land_rank(p) == 1)) {
        set_stage(p, plan, town_stages::stage::kMain);
        return;
    }
    if (rivals() &&
        (s == town_stages::stage::kColony ||
         (s >= town_stages::stage::kSecond && s <= town_stages::stage::kSecondFarming)) &&
        colony_kontor(p, city))
        return;
    // The results of the stage functions are not used. A stage set inside one of them takes effect
    // at the next step, because each case calls a single function and returns.
    switch (s) {
        case town_stages::stage::kFounded:
            stage_founded(p, city, plan, money);
            return;
        case town_stages::stage::kColony:
            stage_colony(p, city, plan, money);
            return;
        case town_stages::stage::kPioneers:
            stage_pioneers(p, city, plan, money);
            return;
        case town_stages::stage::kSettlers:
            stage_settlers(p, city, plan, money);
            return;
        case town_stages::stage::kSecond:
            stage_second(p, city, plan, money);
            return;
        case town_stages::stage::kSecondLuxury:
            stage_second_luxury(p, city, plan, money);
            return;
        case town_stages::stage::kSecondFarming:
            stage_second_farming(p, city, plan, money);
            return;
        case town_stages::stage::kMain:
            stage_main(p, city, plan, money);
            return;
        case town_stages::stage::kMain2:
            stage_main2(p, city, plan, money);
            return;
        case town_stages::stage::kCitizens:
            stage_citizens(p, city, plan, money);
            return;
        case town_stages::stage::kCitizens2:
            stage_citizens2(p, city, plan, money);
            return;
        case town_stages::stage::kCitizensSmall:
            stage_citizens_small(p, city, plan, money);
            return;
        case town_stages::stage::kMerchants:
            stage_merchants(p, city, plan, money);
            return;
        case town_stages::stage::kMerchants2:
            stage_merchants2(p, city, plan, money);
            return;
        case town_stages::stage::kMerchantsSmall:
            stage_merchants_small(p, city, plan, money);
            return;
        case town_stages::stage::kAristocrats:
            stage_aristocrats(p, city, plan, money);
            return;
        case town_stages::stage::kAristocrats2:
            stage_aristocrats2(p, city, plan, money);
            return;
        default:
            // Not a stage: back to the start, the player's highest untouched.
            log(p, "city %u/%u: stage 0x%x -> 0x%x", unsigned{plan.island}, unsigned{plan.number},
                unsigned{s}, 0u);
            plan.stage = town_stages::stage::kFounded;
            // Restarting the clock matters as much as the stage: give_up_check measures from
            // stage_at, and an old time could have the town given up at once.
            plan.stage_at = static_cast<std::int64_t>(now());
            return;
    }
}

// The land is measured before the decisions, since becomes_colony needs it and the later stage
// functions only read plan.land. Inhabitants are tested before the colony rule, so a town that
// already has enough people goes to kPioneers even on little land.
bool Engine::stage_founded(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    unload_ship(p, city);
    std::uint32_t share = 0;
    plan.land = free_land(plan.island, plan.number, &share);
    plan.land2 = share;
    if (population(city, 0) >= b.pioneers_inhabitants()) {
        set_stage(p, plan, town_stages::stage::kPioneers);
        return true;
    }
    if (becomes_colony(p, city, plan.land, building_count(city))) {
        set_stage(p, plan, town_stages::stage::kColony);
        return true;
    }
    if (run_list(p, city, plan, money, ComputerList::founded)) return true;
    // Reached only when no need acted, so a town that still finds something to build is not given
    // up in that step.
    give_up_check(p, city, plan, money, b.founded_abandon_seconds());
    return false;
}

// After the colony list the island decides. With at least one full crop the colony grows luxury
// goods; otherwise it keeps animals. Materials come after that choice, and the idle pass runs only
// if nothing before it acted.
bool Engine::stage_colony(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    if (run_list(p, city, plan, money, ComputerList::colony)) return true;
    if (full_crops(plan.island) >= 1) {
        if (colony_luxury(p, city, plan, b.colony_luxury_tiles())) return true;
    } else {
        // The passed true lets grown scale at kColony, which lies below kSecond. The land then
        // caps the number: 600 tiles at 100 tiles per farm allow at most 6. The inner max keeps a
        // balance value of 0 from dividing by zero. Sheep and cattle both get the same target,
        // sheep first.
        const std::uint32_t n = std::min(grown(plan, b.colony_animals(), true),
                                         plan.land / std::max<std::uint32_t>(b.colony_animal_tiles(), 1));
        if (need(p, town_stages::kSheepSlot, n, false)) return true;
        if (need(p, town_stages::kCattleSlot, n, false)) return true;
    }
    if (run_list(p, city, plan, money, ComputerList::colony_materials)) return true;
    return idle_pass(p, city, plan, money);
}

// Unlike stage_founded this does not measure the land again. Its time limit starts anew, because
// set_stage wrote stage_at on entry.
bool Engine::stage_pioneers(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    unload_ship(p, city);
    if (population(city, 0) >= b.settlers_inhabitants()) {
        set_stage(p, plan, town_stages::stage::kSettlers);
        return true;
    }
    if (run_list(p, city, plan, money, ComputerList::pioneers)) return true;
    give_up_check(p, city, plan, money, b.pioneers_abandon_seconds());
    return false;
}

bool Engine::stage_settlers(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    // now() counts milliseconds while the balance holds seconds, hence the factor 1000 below. A
    // negative stage_at is taken as 0 before the unsigned subtraction.
    const std::uint64_t in_stage =
        now() - static_cast<std::uint64_t>(std::max<std::int64_t>(plan.stage_at, 0));
    // Houses and settlers must both reach their marks, but time alone is enough too, so a town
    // that stays short of settlers can still leave this stage.
    const bool grown_town = (plan.slots[town_stages::kHousesSlot].built >= b.grown_houses() &&
                             population(city, town_stages::kSettlerClass) >= b.grown_settlers()) ||
                            in_stage > std::uint64_t{b.grown_seconds()} * 1000;
    if (grown_town) {
        const Player& me = player_of(p.player);
        // Holds a player with a first-level Kontor and at most one city here until its colony
        // question is settled. want_colony stands before classic() in the last bracket, so it is
        // called in a classic game too, although classic() alone makes the bracket true. Swapping
        // the two would drop that call.
        const bool held_for_colony = kontor_level(city) == 1 && own_city_count(p.player) <= 1 &&
                                     (classic() || !p.no_colony_island) && !me.no_further_cities &&
                                     (want_colony(p, 1, true, true) || classic() || p.settlement.active);
        // Enough gold or a sufficient income lifts this hold; it applies only when both are
        // missing.
        const bool held_for_money = !town_stages::at_or_above(money, stage_gold(b.grown_money())) &&
                                    !incomes_ok(p, static_cast<std::int32_t>(b.grown_income()));
        if (!held_for_colony && !held_for_money) {
            // Rank 1 leads to the main stages and 0 to the second-town stages. A rank of -1 means
            // another city's land is not measured yet: neither branch is taken and the town works
            // on its settler list until a later step.
            const std::int32_t rank = land_rank(p);
            if (rank == 1) {
                set_stage(p, plan, town_stages::stage::kMain);
                return true;
            }
            if (rank == 0) {
                set_stage(p, plan, town_stages::stage::kSecond);
                return true;
            }
        }
    }
    if (run_list(p, city, plan, money, ComputerList::settlers)) return true;
    // Luxury is left alone until enough settlers live here, and processing is tried before new
    // luxury fields.
    if (population(city, town_stages::kSettlerClass) < b.settlers_luxury_settlers()) return false;
    if (processing(p)) return true;
    return luxury(p, b.settlers_luxury_fields(), true);
}

// A passing stage: it lasts while its list or the package chains still act, then splits by the
// island's crops. There is no idle pass, because the move itself is the fallback.
bool Engine::stage_second(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    if (run_list(p, city, plan, money, ComputerList::second)) return true;
    set_stage(p, plan,
              full_crops(plan.island) >= 1 ? town_stages::stage::kSecondLuxury
                                           : town_stages::stage::kSecondFarming);
    return true;
}

bool Engine::stage_second_luxury(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    if (run_list(p, city, plan, money, ComputerList::second_luxury)) return true;
    return idle_pass(p, city, plan, money);
}

// Animals and towers come after the list, so they are built only once neither the list nor the
// package chains act. The idle pass follows when the six towers need nothing either.
bool Engine::stage_second_farming(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    constexpr std::uint8_t kStoneTowers = 1;
    constexpr std::uint32_t kTowersWanted = 6;
    if (run_list(p, city, plan, money, ComputerList::second_farming)) return true;
    if (farm_animals(p, plan)) return true;
    if (need_tower(p, kStoneTowers, kTowersWanted)) return true;
    return idle_pass(p, city, plan, money);
}

bool Engine::stage_main(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    // Two ways lead on: enough settlers together with main2_money, or main2_rich_money alone. The
    // citizen and citizens2 stages use the same pattern with their own values.
    const bool ready = (population(city, town_stages::kSettlerClass) >= b.main2_settlers() &&
                        town_stages::at_or_above(money, stage_gold(b.main2_money()))) ||
                       town_stages::at_or_above(money, stage_gold(b.main2_rich_money()));
    if (ready) {
        // A player with at most two cities and a Kontor of level 2 or lower tries for a colony
        // first. While want_colony returns true the move to kMain2 is put off.
        if (kontor_level(city) <= 2 && own_city_count(p.player) <= 2 && want_colony(p, 2, false, true))
            return true;
        set_stage(p, plan, town_stages::stage::kMain2);
        return true;
    }
    if (run_list(p, city, plan, money, ComputerList::main)) return true;
    if (run_list(p, city, plan, money, ComputerList::main_rich)) return true;
    // Below this gold the step ends without the idle pass, so counts are not scaled up, and
    // nothing_to_do, which can clear push_budget, is not called.
    if (town_stages::at_or_above(money, stage_gold(b.main_idle_money())))
        return idle_pass(p, city, plan, money);
    return false;
}

bool Engine::stage_main2(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    const std::uint64_t citizens_money = stage_gold(b.citizens_money());
    // With rivals there is an early way out: half the citizens, a positive net income and a
    // quarter of the gold. If citizens_money comes to 4000, then 1000 is enough here.
    if (rivals() && population(city, town_stages::kCitizenClass) >= b.citizens2_citizens() / 2 &&
        net_income(p) > 0 && town_stages::at_or_above(money, citizens_money / 4)) {
        set_stage(p, plan, town_stages::stage::kCitizens);
        return true;
    }
    // want_colony is asked only when the gold suffices, since a shortfall already decides the left
    // side. Waiting does not end the step: the main2 list and the idle pass still run.
    const bool waits = !town_stages::at_or_above(money, citizens_money) || want_colony(p, 2, false, true);
    // At level 2 luxury_in_stock counts three wares, so its result lies between 0 and 3. A high
    // enough Kontor replaces the luxury condition.
    if (!waits && (luxury_in_stock(p, city, plan, 2) > b.citizens_luxury() ||
                   kontor_level(city) > b.citizens_kontor())) {
        set_stage(p, plan, town_stages::stage::kCitizens);
        return true;
    }
    if (run_list(p, city, plan, money, ComputerList::main2)) return true;
    return idle_pass(p, city, plan, money);
}

bool Engine::stage_citizens(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    if ((population(city, town_stages::kCitizenClass) >= b.citizens2_citizens() &&
         town_stages::at_or_above(money, stage_gold(b.citizens2_money()))) ||
        town_stages::at_or_above(money, stage_gold(b.citizens2_rich_money()))) {
        set_stage(p, plan, town_stages::stage::kCitizens2);
        return true;
    }
    if (run_list(p, city, plan, money, ComputerList::citizens)) return true;
    return idle_pass(p, city, plan, money);
}

bool Engine::stage_citizens2(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    if ((population(city, town_stages::kCitizenClass) >= b.merchants_citizens() &&
         town_stages::at_or_above(money, stage_gold(b.merchants_money()))) ||
        town_stages::at_or_above(money, stage_gold(b.merchants_rich_money()))) {
        // The land picks the branch once, on leaving. Below merchants_land the town goes to the
        // small stage, which has no further move, otherwise to the merchants.
        set_stage(p, plan,
                  plan.land < b.merchants_land() ? town_stages::stage::kCitizensSmall
                                                 : town_stages::stage::kMerchants);
        return true;
    }
    if (run_list(p, city, plan, money, ComputerList::citizens2)) return true;
    return idle_pass(p, city, plan, money);
}

bool Engine::stage_citizens_small(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    if (run_list(p, city, plan, money, ComputerList::citizens_small)) return true;
    return idle_pass(p, city, plan, money);
}

bool Engine::stage_merchants(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    // Gold plays no part in this move; merchants or the Kontor level decide it.
    if (population(city, town_stages::kMerchantClass) >= b.merchants2_merchants() ||
        kontor_level(city) >= b.merchants2_kontor()) {
        set_stage(p, plan, town_stages::stage::kMerchants2);
        return true;
    }
    if (run_list(p, city, plan, money, ComputerList::merchants)) return true;
    // Of the four wares counted at level 3, three must be in stock before the luxury list is
    // walked. When they are not, run_list is not called and the list is not recorded either, so
    // the idle pass leaves it out too.
    if (luxury_in_stock(p, city, plan, 3) >= 3 &&
        run_list(p, city, plan, money, ComputerList::merchants_luxury))
        return true;
    if (run_list(p, city, plan, money, ComputerList::merchants_tail)) return true;
    return idle_pass(p, city, plan, money);
}

bool Engine::stage_merchants2(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    // Gold and merchants are both required; there is no way on by wealth alone as in the citizen
    // stages.
    if (town_stages::at_or_above(money, stage_gold(b.aristocrats_money())) &&
        population(city, town_stages::kMerchantClass) >= b.aristocrats_merchants()) {
        set_stage(p, plan,
                  plan.land < b.aristocrats_land() ? town_stages::stage::kMerchantsSmall
                                                   : town_stages::stage::kAristocrats);
        return true;
    }
    if (run_list(p, city, plan, money, ComputerList::merchants2)) return true;
    if (run_list(p, city, plan, money, ComputerList::merchants2_tail)) return true;
    return idle_pass(p, city, plan, money);
}

bool Engine::stage_merchants_small(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    if (run_list(p, city, plan, money, ComputerList::merchants_small)) return true;
    if (run_list(p, city, plan, money, ComputerList::merchants_small_tail)) return true;
    return idle_pass(p, city, plan, money);
}

bool Engine::stage_aristocrats(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    const Balance& b = world.balance;
    // Comes before the stage test, so while want_colony returns true neither the move to
    // kAristocrats2 nor the list is reached.
    if (want_colony(p, 4, false, false)) return true;
    if (luxury_in_stock(p, city, plan, 4) > b.aristocrats2_luxury() &&
        town_stages::at_or_above(money, stage_gold(b.aristocrats2_money()))) {
        set_stage(p, plan, town_stages::stage::kAristocrats2);
        return true;
    }
    if (run_list(p, city, plan, money, ComputerList::aristocrats)) return true;
    return idle_pass(p, city, plan, money);
}

bool Engine::stage_aristocrats2(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    if (run_list(p, city, plan, money, ComputerList::aristocrats2)) return true;
    return idle_pass(p, city, plan, money);
}

// --- lists, giving up and the idle pass -----------------------------------------

bool Engine::run_list(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money, ComputerList list) {
    // Recorded before the walk so that idle_pass can repeat it. When stage_lists is full the list
    // is still walked now, only not repeated.
    if (stage_list_count < stage_lists.size()) stage_lists[stage_list_count++] = list;
    if (first_need(p, city, plan, money, false, order_of(world.balance.computer_orders, list))) return true;
    // Packages get their turn only after the list found nothing to do, so the game's own needs go
    // first.
    return package_chains(p, city, plan);
}

void Engine::give_up_check(AiPlayer& p, const City& city, CityPlan& plan, std::int32_t money,
                           std::uint32_t seconds) {
    const std::uint64_t since = static_cast<std::uint64_t>(std::max<std::int64_t>(plan.stage_at, 0));
    // The first test keeps the unsigned difference from wrapping when stage_at lies ahead of
    // now().
    if (now() < since || now() - since < std::uint64_t{seconds} * 1000) return;
    // The flag makes this happen once: without the test, later steps would add the island to
    // left_islands and write the log line again.
    if ((plan.flags & CityPlan::kAbandon) != 0) return;
    plan.flags |= CityPlan::kAbandon;
    // The recorded time is at least 1, even if now() is still 0.
    if (rivals()) p.left_islands.emplace_back(plan.island, std::max<std::uint64_t>(now(), 1));
    log(p, "city %u/%u: given up, %u inhabitants after %u s at stage 0x%02x (money %d)",
        unsigned{plan.island}, unsigned{plan.number}, population(city, 0), seconds, unsigned{plan.stage},
        money);
}

// Runs when a stage's lists found nothing. With rivals it walks the recorded lists again with
// counts scaled by land, so a large town builds beyond the plain numbers. After that the home city
// may look for a colony, and only then is the player treated as having nothing to do.
bool Engine::idle_pass(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money) {
    if (rivals()) {
        const std::int64_t earned = std::int64_t{civil_income(p)} - military_cost(p);
        // grown and houses_wanted read this member instead of taking it as an argument. It must
        // return to 0 on both ways out of the loop, as done below, or a limit of 1000 would leak
        // into later calls outside the idle pass.
        idle_land_limit =
            plan.stage == town_stages::stage::kAristocrats2 && earned >= town_stages::kRichIncome
                ? town_stages::kRichIdleLimit
                : town_stages::kLargeLand;
        const std::size_t n = stage_list_count;
        for (std::size_t i = 0; i < n; ++i) {
            if (first_need(p, city, plan, money, true,
                           order_of(world.balance.computer_orders, stage_lists[i]))) {
                idle_land_limit = 0;
                return true;
            }
        }
        idle_land_limit = 0;
    }
    if (home_city(p) == &city) {
        // Food and cloth missing at home count as a shortage. Either a shortage or a wish for room
        // asks for a colony, and want_colony is told which of the two it was.
        const bool short_of =
            home_shortfall(p, buildings.food_ware) > 0 || home_shortfall(p, town_stages::kCloth) > 0;
        if ((short_of || wants_room(p)) && want_colony(p, 0, short_of, true)) return true;
    }
    nothing_to_do(p);
    return false;
}

// Moves the city and restarts its clock, then updates the player's marks. Those only rise: a city
// that falls back to an earlier stage lowers neither top_stage nor the era.
void Engine::set_stage(AiPlayer& p, CityPlan& plan, std::uint8_t s) {
    log(p, "city %u/%u: stage 0x%x -> 0x%x", unsigned{plan.island}, unsigned{plan.number},
        unsigned{plan.stage}, unsigned{s});
    plan.stage = s;
    plan.stage_at = static_cast<std::int64_t>(now());
    if (s > p.top_stage) {
        p.top_stage = s;
        // The home is claimed only when the player reaches a new highest stage of at least
        // kSettlers. In a classic game or for a pirate each new highest stage moves the home to
        // the city that reached it; other players keep their first home.
        if (s >= town_stages::stage::kSettlers && (classic() || p.pirate || !p.has_home)) {
            p.has_home = true;
            p.home_island = plan.island;
            p.home_number = plan.number;
        }
    }
    // The bounds are exclusive: kCitizens itself still gives 2, while kCitizens2 up to kMerchants
    // give 3 and anything above gives 4. kColony and kPioneers give 0.
    const std::uint8_t level = s > town_stages::stage::kMerchants   ? 4
                               : s > town_stages::stage::kCitizens  ? 3
                               : s > town_stages::stage::kSettlers  ? 2
                               : s == town_stages::stage::kSettlers ? 1
                                                                    : 0;
    p.era = std::max(p.era, level);
}

void Engine::nothing_to_do(AiPlayer& p) {
    // A player with a single city keeps its push budget.
    if (own_city_count(p.player) >= 2) p.push_budget = 0;
}

// --- the order walk -----------------------------------------------------------

bool Engine::first_need(AiPlayer& p, const City& city, const CityPlan& plan, std::int32_t money, bool idle,
                        std::span<const ComputerNeed> needs) {
    using Kind = ComputerNeed::Kind;
    using When = ComputerNeed::When;
    // The counting works on the city and plan passed in, while the helpers that take a mutable
    // city or plan get the player's current ones. If either is missing no need can act.
    City* current = current_city(p);
    CityPlan* current_plan_ = existing_plan(p);
    if (current == nullptr || current_plan_ == nullptr) return false;
    City& c = *current;
    CityPlan& cp = *current_plan_;
    const std::uint64_t percent = world.balance.rival_money_percent();
    // Turns one of the three named sums into a test of the money. Other values give false, so the
    // callers below must check for When::always themselves.
    const auto reaches = [&](When when) {
        std::uint64_t classic_gold = 0;
        switch (when) {
            case When::at_4000:
                classic_gold = 4000;
                break;
            case When::at_5000:
                classic_gold = 5000;
                break;
            case When::at_8000:
                classic_gold = 8000;
                break;
            default:
                return false;
        }
        // Dividing first loses nothing, as the sums are multiples of 100: 8000 at 50 percent gives
        // 80 * 50 = 4000.
        return town_stages::at_or_above(money, classic() ? classic_gold : classic_gold / 100 * percent);
    };
    const bool home = home_city(p) == &city;
    const std::span<const ComputerSlot> slots = slots_in_force(world.balance);

    for (const ComputerNeed& n : needs) {
        // Two conditions with different effects: a gold mark not reached skips the need, while an
        // unmet condition is only passed on to need_public and luxury.
        if (n.gold != When::always && !reaches(n.gold)) continue;
        const bool condition = n.condition == When::always || reaches(n.condition);
        std::uint32_t number = n.number;
        // Only these kinds are scaled in the idle pass. Houses scale through houses_wanted below,
        // and for kinds such as a Kontor level or a colony the number is kept as listed.
        if (idle && rivals() && plan.stage >= town_stages::stage::kSecond &&
            (n.kind == Kind::producer || n.kind == Kind::public_ || n.kind == Kind::luxury ||
             n.kind == Kind::tower || n.kind == Kind::ware)) {
            bool full = false;
            if (n.kind == Kind::producer) {
                const ComputerSlot* slot = computer_slot(slots, n.id);
                if (slot != nullptr) {
                    // A slot without its own ware is judged by its product, so the stock test
                    // looks at what the producer delivers.
                    const std::uint8_t ware = slot->ware != 0 ? slot->ware : slot->product;
                    full = stock_of(city, ware) >= town_stages::kFullProducerStock;
                }
            }
            if (!full) number = grown(plan, number, false);
        }

        bool acted = false;
        switch (n.kind) {
            case Kind::producer:
                acted = need(p, n.id, number, false);
                break;
            case Kind::market:
                acted = need_market(p, number);
                break;
            case Kind::houses: {
                bool more = false;
                bool home_flag = false;
                const bool own_home = rivals() && home;
                // The home city may grow its houses faster only while earned and civil income are
                // positive and food is not short. This flag also decides whether supply_ahead is
                // told that more houses are to come.
                if (own_home && earned_income(p) > 0 && civil_income(p) > 0 && !food_short(city)) {
                    home_flag = true;
                    more =
                        houses_wanted(city, plan, number, true) > plan.slots[town_stages::kHousesSlot].built;
                }
                // Supplies go before houses: if supply_ahead acts, the house need ends for this
                // step. Missing goods stop new houses as well, but then the walk goes on with the
                // next need.
                if (supply_ahead(p, c, cp, more)) {
                    acted = true;
                    break;
                }
                if (goods_lacking(city, false)) break;
                const bool supplied = own_home ? supplies_growth(city) : true;
                home_flag = home_flag && supplied;
                // Supplies that cannot carry growth bring the home city back to the listed number,
                // even in the idle pass.
                const std::uint32_t count =
                    home_flag || (idle && supplied) ? houses_wanted(city, plan, number, home_flag) : number;
                acted = need_houses(p, count);
                break;
            }
            case Kind::public_:
                acted = need_public(p, n.id, number, condition);
                break;
            case Kind::kontor:
                acted = need_kontor(p, number);
                break;
            case Kind::castle:
                acted = need_castle(p);
                break;
            case Kind::monument:
                acted = need_denkmal(p);
                break;
            case Kind::shipyard:
                acted = need_shipyard(p);
                break;
            case Kind::processing:
                acted = processing(p);
                break;
            case Kind::iron_tools:
                acted = iron_tools(p);
                break;
            case Kind::weapons:
                acted = weapons(p);
                break;
            case Kind::luxury:
                acted = luxury(p, number, condition);
                break;
            case Kind::colony_luxury:
                acted = colony_luxury(p, c, cp, number);
                break;
            case Kind::tower:
                acted = need_tower(p, 1, number);
                break;
            case Kind::roads_if_mason:
                acted = roads_if_mason(p);
                break;
            case Kind::colony:
                acted = want_colony(p, static_cast<std::uint8_t>(number & 0xFF), false, false);
                break;
            case Kind::ware: {
                // A ware that no package need lists leaves the need undone, and the walk moves on.
                const auto found = std::find_if(package_need_list.begin(), package_need_list.end(),
                                                [&](const PackageNeed& pn) { return pn.ware == n.id; });
                if (found != package_need_list.end()) acted = package_need(p, c, cp, *found, number);
                break;
            }
            default:
                break;
        }
        // The first need that acts ends the walk, so the order of the list is its priority.
        if (!acted) continue;
        if (logging()) {
            if (last_need.size() <= p.player) last_need.resize(std::size_t{p.player} + 1, -1);
            // Kind and id share one number: kind 2 with id 9 is stored as 2 * 256 + 9 = 521.
            last_need[p.player] = static_cast<std::int32_t>(static_cast<std::uint32_t>(n.kind) << 8 | n.id);
            if (need_changed(p, plan, n, number)) {
                log(p, "city %u/%u: need %u/%u (%u) acted at stage 0x%x", unsigned{plan.island},
                    unsigned{plan.number}, unsigned(n.kind), unsigned{n.id}, unsigned{number},
                    unsigned{plan.stage});
            }
        }
        return true;
    }
    return false;
}

// Keeps one entry per city with the last need logged for it and answers true only when that
// changes. This silences a need that repeats step after step; needs that take turns are logged at
// each change.
bool Engine::need_changed(const AiPlayer& p, const CityPlan& plan, const ComputerNeed& need,
                          std::uint32_t number) {
    const std::uint64_t city = std::uint64_t{p.player} << 32 | std::uint64_t{plan.island} << 16 | plan.number;
    // The shifts keep number, stage, kind and id apart, so a change in just one of them counts as
    // a new need.
    const std::uint64_t logged = std::uint64_t{number} << 32 | std::uint64_t{plan.stage} << 16 |
                                 static_cast<std::uint64_t>(need.kind) << 8 | need.id;
    const auto found = std::find_if(logged_needs.begin(), logged_needs.end(),
                                    [&](const auto& entry) { return entry.first == city; });
    if (found == logged_needs.end()) {
        logged_needs.emplace_back(city, logged);
        return true;
    }
    if (found->second == logged) return false;
    found->second = logged;
    return true;
}

// --- the stages' judgements -------------------------------------------------------

std::uint32_t Engine::stage_gold(std::uint32_t amount) const {
    // A rival game asks for a share of the listed gold: 5000 at 80 percent becomes 4000. The
    // product is formed in 64 bits so large amounts do not overflow.
    if (classic()) return amount;
    return held32(std::uint64_t{amount} * world.balance.rival_money_percent() / 100);
}

// With fixed set the count scales at early stages too and ignores the idle pass's limit. Land
// equal to the limit does not scale: at 2000 tiles a count of 3 stays 3, at 2001 it becomes 6.
std::uint32_t Engine::grown(const CityPlan& plan, std::uint32_t count, bool fixed) const {
    if (classic() || (plan.stage < town_stages::stage::kSecond && !fixed)) return count;
    const std::uint32_t limit =
        fixed ? town_stages::kLargeLand : (idle_land_limit != 0 ? idle_land_limit : town_stages::kLargeLand);
    if (count == 0 || plan.land <= limit) return count;
    return town_stages::scaled_by_land(count, plan.land);
}

std::uint32_t Engine::houses_wanted(const City& city, const CityPlan& plan, std::uint32_t count,
                                    bool home) const {
    const std::uint32_t limit = idle_land_limit != 0 ? idle_land_limit : town_stages::kLargeLand;
    // The same conditions as in grown without fixed. Only the home part below can then raise the
    // number, from more than 1000 tiles: at 1500 tiles 10 houses become 15.
    const bool unscaled =
        classic() || plan.stage < town_stages::stage::kSecond || count == 0 || plan.land <= limit;
    const std::uint32_t a = unscaled ? count : town_stages::scaled_by_land(count, plan.land);
    std::uint32_t r = a;
    if (home) {
        const std::uint32_t b = plan.land <= town_stages::kHomeScaleLand || count == 0
                                    ? count
                                    : town_stages::scaled_by_land(count, plan.land);
        r = std::max(a, b);
    }
    if (r <= count) return count;
    std::uint64_t houses = 0;
    std::uint64_t pioneers = 0;
    for (const House& h : world.houses) {
        if (h.island != city.island || h.city != city.number) continue;
        ++houses;
        if (h.resident_class == 0) ++pioneers;
    }
    // More houses are granted only while pioneers live in at most an eighth of the city's houses:
    // with 40 houses, 5 pioneer houses allow it and 6 do not. The listed count applies otherwise,
    // so the present houses can rise before new ones come.
    return 8 * pioneers <= houses ? r : count;
}

bool Engine::becomes_colony(const AiPlayer& p, const City& city, std::uint32_t land,
                            std::uint32_t building_total) const {
    const Balance& b = world.balance;
    std::uint32_t peopled = 0;
    bool large = false;
    for (const City& other : world.cities) {
        if (other.owner != p.player || &other == &city) continue;
        const std::uint32_t people = population(other, 0);
        if (people >= b.colony_other_people()) ++peopled;
        if (people >= b.colony_large_city()) large = true;
    }
    const bool small_land = land < b.colony_below_land();
    if (rivals()) {
        // In a rival game ample land settles the answer for all but pirates: 2000 tiles or more
        // are no colony unless they still lie below colony_below_land. Little land makes a colony
        // in both kinds of game; the cases between go on to the player's other cities and the
        // building count.
        if ((!p.pirate && land >= town_stages::kLargeLand) || small_land) return small_land;
    } else if (small_land) {
        return true;
    }
    return peopled >= 2 || large || building_total > b.colony_buildings();
}

std::int32_t Engine::land_rank(AiPlayer& p) {
    const CityPlan* current = existing_plan(p);
    // Without plans to compare, the city is treated as the largest, which sends it to the main
    // stages.
    if (p.plans.empty() || current == nullptr) return 1;
    bool largest = true;
    for (const CityPlan& other : p.plans) {
        if (&other == current) continue;
        const City* c = world.city(other.island, other.number);
        if (c == nullptr || c->owner != p.player) continue;
        if (rivals() && other.stage < town_stages::stage::kSettlers) continue;
        // Land of 0 stands for not measured yet. The answer is then open, even if a larger city
        // was already seen, and callers must not read -1 as second.
        if (other.land == 0) return -1;
        if (other.land > current->land) largest = false;
    }
    if (largest) return 1;
    if (classic()) return 0;
    // With rivals a city that is not the largest still ranks 1 from 2000 tiles on, so several
    // large towns can take the main stages side by side.
    return current->land >= town_stages::kLargeLand ? 1 : 0;
}

std::uint32_t Engine::luxury_in_stock(const AiPlayer& p, const City& city, const CityPlan& plan,
                                      std::uint32_t level) const {
    // Counts the luxury wares held in sufficient stock. The level widens the set: three wares at
    // 2, four at 3 and six at 4.
    if (level < 2) return 0;
    const auto threshold = [](bool made) {
        return made ? town_stages::kOwnLuxuryStock : town_stages::kBoughtLuxuryStock;
    };
    const auto built = [&plan](std::uint8_t slot) { return plan.slots[slot].built > 0; };
    std::uint32_t n = 0;
    if (stock_of(city, town_stages::kSpices) > threshold(built(15))) ++n;
    if (stock_of(city, town_stages::kTobaccoGoods) >= threshold(built(21))) ++n;
    // Alcohol counts as made at home if either of two slots has a building.
    if (stock_of(city, town_stages::kAlcohol) >= threshold(built(30) || built(13))) ++n;
    if (level >= 3 && stock_of(city, town_stages::kCocoa) >= threshold(built(17))) ++n;
    if (level >= 4) {
        // These two look at built_slots, which belongs to the player and not to this city's plan,
        // so production in another city also brings the lower threshold.
        if (stock_of(city, town_stages::kClothes) >= threshold(p.built_slots[27])) ++n;
        if (stock_of(city, town_stages::kJewellery) >= threshold(p.built_slots[52])) ++n;
    }
    return n;
}

}  // namespace tavro::sim::ai
