// What the computer players hear of founding and freed land: a city founded
// next to a small colony of theirs on a foreign island is remembered against
// its founder; freed land lets their cities search their build sites anew;
// and a player who asks to found a city on an island where a computer lives
// gets that computer's answer. Also the site tally that explains, in the
// decision log only, why a search found no site.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint32_t kSmallColony = 9;  // residents at most
constexpr std::uint32_t kLargestAskedSizeClass = 3;
constexpr std::uint8_t kGrownStage = 0x29;
constexpr std::uint32_t kSettledTown = 10;  // residents
constexpr std::uint8_t kHomeIsland = 6;     // the answers' codes
constexpr std::uint8_t kNotYet = 7;
constexpr std::uint8_t kWelcome = 8;

}  // namespace

void Engine::city_founded(std::uint16_t island, std::uint8_t number) {
    const City* founded = world.city(island, number);
    if (founded == nullptr) return;
    const std::uint8_t founder = founded->owner;
    const Diplomacy& d = world.diplomacy;
    for (const AiPlayer& p : state.players) {
        if (p.pirate || p.player == founder || !p.has_home || p.home_island == island) continue;
        if (d.relation(p.player, founder).peace != treaty_in_force || d.allied(p.player, founder)) continue;
        const bool small_colony = std::any_of(world.cities.begin(), world.cities.end(), [&](const City& c) {
            return c.owner == p.player && c.island == island && population(c, 0) <= kSmallColony;
        });
        if (!small_colony) continue;
        world.diplomacy.add_event(p.player, founder, DiplomacyEventType::city_nearby, now());
        log(p, "%u founded a city next to ours on island %u", unsigned{founder}, unsigned{island});
    }
}

// The slots given up for want of a site are tried again.
void Engine::land_freed(std::uint16_t island) {
    if (classic()) return;
    for (AiPlayer& p : state.players) {
        if (p.pirate) continue;
        for (CityPlan& plan : p.plans) {
            if (plan.island != island) continue;
            for (SlotState& slot : plan.slots) {
                slot.fails = 0;
                slot.strikes = 0;
            }
            plan.flags &= ~CityPlan::kMarketPlaced;
            log(p, "land freed on island %u: city %u searches its sites anew", unsigned{island},
                unsigned{plan.number});
        }
    }
}

void Engine::founding_query(std::uint8_t asker, std::uint16_t island) {
    if (island >= world.islands.size() || world.islands[island].size_class > kLargestAskedSizeClass) return;
    // The computer city with the smallest number answers.
    const City* answering = nullptr;
    for (const City& city : world.cities) {
        if (city.island != island || city.owner >= world.players.size() ||
            world.players[city.owner].kind != PlayerKind::computer) {
            continue;
        }
        if (answering == nullptr || city.number < answering->number) answering = &city;
    }
    if (answering == nullptr || answering->owner == asker) return;
    const std::uint8_t owner = answering->owner;
    if (std::as_const(world.diplomacy).relation(owner, asker).peace != treaty_in_force) return;
    const auto record = std::find_if(state.players.begin(), state.players.end(),
                                     [owner](const AiPlayer& p) { return p.player == owner; });
    if (record == state.players.end()) return;

    std::uint8_t code = kWelcome;
    if (!record->has_home || record->home_island == island) {
        code = kHomeIsland;
    } else if (record->top_stage < kGrownStage || population(*answering, 0) >= kSettledTown) {
        code = kNotYet;
    }
    log(*record, "%u asks to found a city on island %u: answer %u", unsigned{asker}, unsigned{island},
        unsigned{code});
    DiplomacyNotice notice;
    notice.kind = static_cast<DiplomacyNotice::Kind>(
        static_cast<std::uint8_t>(DiplomacyNotice::Kind::founding_answer) + (code - kHomeIsland));
    notice.to = asker;
    notice.from = owner;
    notice.island = island;
    notice.city = answering->number;
    notice.third = kNoPlayer;
    world.diplomacy.notices.push(notice);
}

// --- the site tally -------------------------------------------------------------

Engine::SiteTally& Engine::site_tally(const AiPlayer& p) {
    if (site_tallies.size() <= p.player) site_tallies.resize(std::size_t{p.player} + 1);
    return site_tallies[p.player];
}

void Engine::tally_site(const AiPlayer& p, bool by_road, bool in_reach, std::int32_t score) {
    if (!logging()) return;
    SiteTally& tally = site_tally(p);
    ++tally.sites;
    if (by_road) ++tally.by_road;
    if (in_reach) ++tally.in_reach;
    if (by_road && in_reach) {
        ++tally.both;
        tally.best = std::max(tally.best, score);
    }
}

// The best score means something only when a site was both by a road and in
// reach.
void Engine::log_no_site(const AiPlayer& p, std::uint32_t building) {
    if (!logging()) return;
    const SiteTally& tally = site_tally(p);
    const bool any = tally.both != 0;
    log(p,
        "city %u/%u: no site for building %u: %d free sites, %d by a road, %d in market reach, %d both, best "
        "%d",
        unsigned{p.city_island}, unsigned{p.city_number}, building, static_cast<int>(tally.sites),
        static_cast<int>(tally.by_road), static_cast<int>(tally.in_reach),
        any ? static_cast<int>(tally.both) : 0, any ? tally.best : 0);
}

}  // namespace tavro::sim::ai
