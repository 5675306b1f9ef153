// A computer at war with a person across the sea, in a running game of the
// sample installation: Bertram, at war with Ilse, looks at Halvstad, has his
// armed ship board his swordsmen at Westhafen, chooses a beach by Halvstad's
// market, sails there and lands them, and they attack the market; a peace
// made while a second attack is under way calls it off. The same war runs
// alike in twins, a codec-fed twin and a game reloaded halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "halvkit/core/byte_io.h"
#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/war_world.h"

namespace tavro::sim::ai {
namespace {

constexpr std::uint8_t kLandingPerson = 0;
constexpr std::uint8_t kLandingRival = halvwrite::kSampleRival;
constexpr std::uint16_t kLandingTown = 0;  // Halvstad's island among the World's
constexpr std::uint16_t kLandingHome = 1;  // Westhafen's

const AiPlayer* landing_record_of(const Simulation& sim, std::uint8_t player) {
    for (const AiPlayer& p : sim.computers.state->players) {
        if (p.player == player) return &p;
    }
    return nullptr;
}

// The sample game with Bertram and Ilse at war, two more of his swordsmen by
// Westhafen's Kontor and an armed ship of his off Westhafen's coast.
std::optional<World> war_world() {
    const sample::Loaded loaded = sample::load_installed(halvwrite::kSampleScenarioPath);
    if (!loaded.ok()) return std::nullopt;
    World w = loaded.value();
    if (!halvwrite::make_war_world(w)) return std::nullopt;
    return w;
}

constexpr std::uint16_t kArmedShip = 16;  // the World numbers the armed ship after the sample's
const Target kHalvstadMarket{Target::kBuilding, kLandingTown, 0, 1, 4, 0, 0};

Rules war_rules() {
    return halvwrite::war_rules();
}

struct Noted {
    std::uint64_t tick = 0;
    Command order;
    bool accepted = false;
};

// The war's course in one running game: Bertram's orders, his soldiers'
// boarding and landing and his armed ship's arrivals, each with its tick;
// peace is made after the first tick in which his soldiers attack the market.
struct Course {
    const assets::FigureTable figures = sample::installed_figures();
    std::unique_ptr<World> world;
    std::unique_ptr<Simulation> sim;
    std::vector<Noted> orders;
    std::vector<std::uint64_t> boarded, landed, arrived;
    std::vector<std::pair<std::int32_t, std::int32_t>> landed_at;  // world cells
    std::uint64_t peace_at = 0;
    std::uint64_t tick = 0;

    explicit Course(const World& start) : world(std::make_unique<World>(start)) {
        world->scenario_rules = war_rules();
        sim =
            std::make_unique<Simulation>(*world, sample::Installation::get().buildings, figures, war_rules());
        sim->computers.engine->order_watch = [this](const Command& c, const CommandResult& r) {
            orders.push_back(Noted{tick, c, r.accepted});
        };
    }
    void run(std::uint64_t ticks) {
        std::uint64_t military = sim->military_events.next_position();
        std::uint64_t ships = sim->ship_events.next_position();
        for (; tick < ticks; ++tick) {
            const std::size_t given = orders.size();
            sim->tick();
            const EventBuffer<MilitaryEvent>& m = sim->military_events;
            for (std::uint64_t at = std::max(military, m.dropped); at < m.next_position(); ++at) {
                const MilitaryEvent& e = m.entries[at - m.dropped];
                if (e.actor_player != kLandingRival) continue;
                if (e.kind == MilitaryEvent::Kind::boarded) boarded.push_back(tick);
                if (e.kind == MilitaryEvent::Kind::landed) {
                    landed.push_back(tick);
                    landed_at.emplace_back(e.x / 4096, e.y / 4096);
                }
            }
            military = m.next_position();
            const EventBuffer<ShipEvent>& s = sim->ship_events;
            for (std::uint64_t at = std::max(ships, s.dropped); at < s.next_position(); ++at) {
                const ShipEvent& e = s.entries[at - s.dropped];
                if (e.ship == kArmedShip && e.kind == ShipEvent::Kind::arrived) arrived.push_back(tick);
            }
            ships = s.next_position();
            if (peace_at == 0 && std::any_of(orders.begin() + static_cast<std::ptrdiff_t>(given),
                                             orders.end(), [](const Noted& n) {
                                                 const auto* o = std::get_if<SoldierOrder>(&n.order);
                                                 return o != nullptr && n.accepted && o->attack &&
                                                        o->target == kHalvstadMarket;
                                             })) {
                peace_at = tick;
                for (const auto& [a, b] :
                     {std::pair{kLandingPerson, kLandingRival}, std::pair{kLandingRival, kLandingPerson}}) {
                    world->diplomacy.relation(a, b).peace = treaty_in_force;
                }
            }
        }
    }
    template <typename T>
    std::vector<std::pair<std::uint64_t, T>> given(bool accepted_only = true) const {
        std::vector<std::pair<std::uint64_t, T>> list;
        for (const Noted& n : orders) {
            if (const T* o = std::get_if<T>(&n.order); o != nullptr && (n.accepted || !accepted_only))
                list.emplace_back(n.tick, *o);
        }
        return list;
    }
};

TEST(WarLanding, BoardsAtHomeLandsByTheTownAttacksItsMarketAndPeaceCallsTheNextAttackOff) {
    const std::optional<World> start = war_world();
    ASSERT_TRUE(start.has_value());
    ASSERT_NE(start->ship(kArmedShip), nullptr);
    ASSERT_EQ(start->ship(kArmedShip)->owner, kLandingRival);
    Course course(*start);
    course.run(24000);
    const WorldIsland& home = course.world->islands[kLandingHome];

    // The attack: the armed ship sails home for its soldiers with the attack
    // byte set, and those near the Kontor gather there.
    const auto ships = course.given<ShipOrder>();
    const auto home_order = std::find_if(ships.begin(), ships.end(), [](const auto& o) {
        return o.second.ship == kArmedShip &&
               o.second.target == city_target(kLandingHome, halvwrite::kWesthafenCity);
    });
    ASSERT_NE(home_order, ships.end());
    EXPECT_TRUE(home_order->second.attack_move);
    const auto soldiers = course.given<SoldierOrder>();
    const Target kontor{Target::kHalfPoint,
                        0,
                        0,
                        2 * (home.x + halvwrite::kWesthafenKontor.first) + 1,
                        2 * (home.y + halvwrite::kWesthafenKontor.second) + 1,
                        0,
                        0};
    EXPECT_TRUE(std::any_of(soldiers.begin(), soldiers.end(), [&](const auto& o) {
        return o.second.target == kontor && o.first >= home_order->first;
    }));

    // Boarding at home: four swordsmen, after the ship arrived there.
    ASSERT_GE(course.boarded.size(), 4u);
    ASSERT_FALSE(course.arrived.empty());
    EXPECT_LE(course.arrived.front(), course.boarded.front());
    const auto boarding = std::find_if(soldiers.begin(), soldiers.end(), [](const auto& o) {
        return o.second.target.kind == Target::kShip && o.second.target.id == kArmedShip;
    });
    ASSERT_NE(boarding, soldiers.end());

    // The landing: a point in the sea by Halvstad's island, then the unload
    // there, and the swordsmen on the island.
    const auto landing = std::find_if(ships.begin(), ships.end(), [&](const auto& o) {
        return o.second.ship == kArmedShip && o.second.target.kind == Target::kPoint &&
               o.first >= boarding->first;
    });
    ASSERT_NE(landing, ships.end());
    EXPECT_TRUE(landing->second.attack_move);
    const WorldIsland& town = course.world->islands[kLandingTown];
    EXPECT_GE(landing->second.target.x + 2, town.x);
    EXPECT_LE(landing->second.target.x, town.x + town.width + 2);
    EXPECT_GE(landing->second.target.y + 2, town.y);
    EXPECT_LE(landing->second.target.y, town.y + town.height + 2);
    const auto unloads = course.given<UnloadOrder>();
    ASSERT_FALSE(unloads.empty());
    EXPECT_EQ(unloads.front().second.slot, 255);
    EXPECT_GT(unloads.front().first, landing->first);
    ASSERT_FALSE(course.landed.empty());
    EXPECT_GE(course.landed.front(), unloads.front().first);

    // The attack on the market, the attack move set, after the landing.
    ASSERT_NE(course.peace_at, 0u);
    EXPECT_GE(course.peace_at, course.landed.front());
    const auto market = std::find_if(soldiers.begin(), soldiers.end(),
                                     [](const auto& o) { return o.second.target == kHalvstadMarket; });
    ASSERT_NE(market, soldiers.end());
    EXPECT_TRUE(market->second.attack);
    EXPECT_TRUE(market->second.attack_move);

    // The peace: no attack order and no landing after it; the attack under
    // way turns into a return home, where the ship unloads.
    for (const auto& [at, o] : soldiers) {
        if (at > course.peace_at) {
            EXPECT_FALSE(o.attack) << "tick " << at;
        }
    }
    for (const auto& [at, o] : ships) {
        if (at > course.peace_at && o.ship == kArmedShip) {
            EXPECT_NE(o.target.kind, Target::kPoint) << "tick " << at;
        }
    }
    const auto on = [](const WorldIsland& i, const std::pair<std::int32_t, std::int32_t>& at) {
        return at.first + 2 >= static_cast<std::int32_t>(i.x) &&
               at.first <= static_cast<std::int32_t>(i.x + i.width + 2) &&
               at.second + 2 >= static_cast<std::int32_t>(i.y) &&
               at.second <= static_cast<std::int32_t>(i.y + i.height + 2);
    };
    bool home_again = false;
    for (std::size_t i = 0; i < course.landed.size(); ++i) {
        if (course.landed[i] <= course.peace_at) {
            EXPECT_TRUE(on(town, course.landed_at[i]))
                << course.landed_at[i].first << "," << course.landed_at[i].second;
        } else {
            EXPECT_TRUE(on(home, course.landed_at[i]))
                << course.landed_at[i].first << "," << course.landed_at[i].second;
            home_again = true;
        }
    }
    EXPECT_TRUE(home_again);
    const AiPlayer* bertram = landing_record_of(*course.sim, kLandingRival);
    ASSERT_NE(bertram, nullptr);
    for (const ShipNote& n : bertram->ship_notes) {
        if (n.ship == kArmedShip) {
            EXPECT_EQ(n.mission, 0);
        }
    }
    const Ship* armed = course.world->ship(kArmedShip);
    ASSERT_NE(armed, nullptr);
    EXPECT_EQ(armed->order_target, city_target(kLandingHome, halvwrite::kWesthafenCity));
    EXPECT_GT(unloads.back().first, course.peace_at);
}

// The same war, with its second attack called off, in twins, a codec-fed
// twin and a game reloaded halfway.
TEST(WarLanding, TheWarRunsAlikeInEveryGame) {
    const std::optional<World> start = war_world();
    ASSERT_TRUE(start.has_value());
    const assets::FigureTable figures = sample::installed_figures();
    fixture::TwinRun run(*start, sample::Installation::get().buildings, figures, war_rules());
    run.compare_every(2000);
    std::vector<std::vector<std::uint8_t>> computers;
    run.at(23999, [&](Simulation& s) {
        halvkit::core::ByteWriter out;
        s.computers.save(out);
        computers.push_back(out.bytes);
    });
    run.run(24000, 12000);
    ASSERT_EQ(run.games(), 4u);
    ASSERT_EQ(computers.size(), 4u);
    for (std::size_t i = 1; i < computers.size(); ++i) EXPECT_EQ(computers[i], computers[0]) << i;
    const auto aboard =
        std::count_if(run.world().soldiers.begin(), run.world().soldiers.end(),
                      [](const Soldier& s) { return s.owner == kLandingRival && s.island == kLandingTown; });
    EXPECT_GT(run.world().soldiers.size(), 0u);
    (void)aboard;
}

}  // namespace
}  // namespace tavro::sim::ai
