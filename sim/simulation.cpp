/*
 * Turns real time into game ticks over one World and drives the parts that act in them. Each
 * public constructor first wires the parts together, then calls start(), which refreshes derived
 * state and either restores the saved running state or sets the game up from the World alone.
 * After that advance() pays out ticks from a backlog, and tick_timed() carries one out: orders,
 * clock, the steps in table order, scripts, trimming. Steps share the event buffers: one notes a
 * buffer's length, lets the work append to it, then passes the new entries on to the parts that
 * must react.
 */
#include "sim/simulation.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/construction/blueprint.h"
#include "sim/construction/destruction.h"
#include "sim/disasters/eruption.h"
#include "sim/forces/pirates.h"
#include "sim/towns/goods_statistics.h"
#include "sim/towns/growth.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Two ways of keeping time use these periods. Diplomacy, blueprints and statistics test the clock
// itself for a multiple of the period, so theirs must be a multiple of the 50 ms tick or the test
// would hit less often. The others run on a counter that each tick raises by 50.
constexpr std::uint32_t kProductionPeriod = 1000;
constexpr std::uint32_t kCitiesPeriod = 10000;
constexpr std::uint32_t kDisastersPeriod = 10000;
constexpr std::uint32_t kUpkeepPeriod = 5000;
constexpr std::uint32_t kIslandsPeriod = 30000;
constexpr std::uint32_t kDiplomacyPeriod = 5000;
constexpr std::uint32_t kBlueprintsPeriod = 5000;
constexpr std::uint32_t kStatisticsPeriod = 60000;

// `advance`: a frame longer than this counts as one tick; the backlog is
// capped, and so is what is carried over to the next frame.
constexpr std::uint32_t kLongestFrameMs = 3000;
// In ticks of 50 ms this is 64 ticks owed at most, of which one call runs up to 32. The 1600 ms
// that may be carried over are the other 32, so a slow machine falls behind in game time instead
// of piling up work.
constexpr std::uint32_t kMostBacklogMs = 3200;
constexpr std::uint32_t kMostCarriedMs = 1600;
constexpr int kMostTicksPerAdvance = 32;

// An index into the figure table. volcanoes_step() checks it against the table's size, and uses
// the default speed below when the entry is absent or its speed is 0.
constexpr std::uint16_t kLavaFigure = 69;
constexpr std::uint32_t kDefaultLavaSpeed = 600;

// clang-format off
constexpr std::array<std::string_view, Simulation::kStepCount> kStepNames = {
    "diplomacy", "growth", "production", "cities", "city events", "houses", "upkeep", "disasters", "islands",
    "volcanoes", "computers", "blueprints", "combat", "ships", "soldiers", "logistics", "statistics",
};
// clang-format on

template <typename T>
std::span<const T> copy_new(const EventBuffer<T>& buffer, std::uint64_t length, std::uint64_t dropped,
                            std::vector<T>& into) {
    // Length plus dropped counts all events a buffer has taken in, so the difference between now
    // and the mark is what was added, even if old entries went meanwhile. Marked at 10 entries and
    // 0 dropped, now 11 entries and 4 dropped: 11 + 4 - 10 - 0 = 5 new ones. Capping by `retained`
    // keeps the iterator below from reaching before the buffer's begin.
    const std::uint64_t retained = buffer.entries.size();
    const std::uint64_t added = retained + buffer.dropped - length - dropped;
    const std::uint64_t n = std::min({retained, added, std::uint64_t{Simulation::kScriptEventLimit}});
    // A copy never holds more than the limit: the first events of a kind take
    // all of that at once, so a burst allocates nothing later on; a kind that
    // has had none takes nothing (a game made for a few ticks would reserve
    // every kind's room, mostly for nothing).
    if (n != 0 && into.capacity() < Simulation::kScriptEventLimit) {
        into.reserve(Simulation::kScriptEventLimit);
    }
    // Takes the newest n, so when more than the limit arrived the earliest of them are left out.
    // The span returned looks into `into` and holds until that vector is next filled.
    into.assign(buffer.entries.end() - static_cast<std::ptrdiff_t>(n), buffer.entries.end());
    return into;
}

}  // namespace

// A row's position is both its turn in the tick and its number elsewhere: the bit set by worked(),
// the accumulator it adds to and its bit in `clock_steps`. Moving a row means changing the literal
// in that step's worked() call and the order of kStepNames too.
const std::array<Simulation::StepEntry, Simulation::kStepCount> Simulation::kSteps = {{
    {kStepNames[0], &Simulation::diplomacy_step},
    {kStepNames[1], &Simulation::growth_step},
    {kStepNames[2], &Simulation::production_step},
    {kStepNames[3], &Simulation::cities_step},
    {kStepNames[4], &Simulation::city_events_step},
    {kStepNames[5], &Simulation::houses_step},
    {kStepNames[6], &Simulation::upkeep_step},
    {kStepNames[7], &Simulation::disasters_step},
    {kStepNames[8], &Simulation::islands_step},
    {kStepNames[9], &Simulation::volcanoes_step},
    {kStepNames[10], &Simulation::computers_step},
    {kStepNames[11], &Simulation::blueprints_step},
    {kStepNames[12], &Simulation::combat_step},
    {kStepNames[13], &Simulation::ships_step},
    {kStepNames[14], &Simulation::soldiers_step},
    {kStepNames[15], &Simulation::logistics_step},
    {kStepNames[16], &Simulation::statistics_step},
}};

// --- construction ---------------------------------------------------------------

Simulation::Simulation(World& world_, const assets::BuildingTable& buildings_,
                       const assets::FigureTable& figures_, Rules rules_, Parts)
    : world(world_),
      buildings(buildings_),
      figures(&figures_),
      rules(std::move(rules_)),
      logistics(world_, buildings_, figures_, &rules),
      fleet(world_, buildings_, figures_, rules),
      combat(world_, buildings_, figures_),
      military(world_, buildings_, figures_, rules, combat),
      computers(*this) {
    fit_goodwill(world);

    // The parts reach one another through pointers and callbacks into this object, set here once
    // all of them exist. The lambdas capture `this`, which ties them to this object's address.
    military.fleet = &fleet;
    fleet.combat = &combat;
    fleet.pirate_hook = [this](std::uint32_t ship) { return computers.directs(ship); };
    field_reserved_ = [this](std::uint16_t island, TilePos tile) {
        return logistics.field_reserved(island, tile);
    };

    // Ticks move the clock in whole ticks; a time between two would keep the
    // clock-tied steps from ever running.
    clock_ms = world.time_ms / kTickMs * kTickMs;
    // These two counters take their phase from the clock, while the other counters start at 0. At
    // a clock of 95000 ms both come out as 5000: 95000 % 30000 and 95000 % 10000.
    islands_clock = static_cast<std::uint32_t>(clock_ms % kIslandsPeriod);
    cities_clock = static_cast<std::uint32_t>(clock_ms % kCitiesPeriod);

    // Rules carried by the World replace those passed in. This has to come before the lines below,
    // which copy, clamp and cap from the rules in force. The assignment goes into the same member,
    // so the pointer logistics was given stays good and sees the new values.
    if (world.scenario_rules) {
        rules = *world.scenario_rules;
    }
    world.rule_copy = RuleCopy{rules.bugs, rules.fertile_fields};
    // At least one city per island is allowed whatever the rules say. The World gets the clamped
    // number, not the raw one.
    rules.cities_per_island = std::clamp(rules.cities_per_island, 1, kMaxCitiesPerIsland);
    world.max_cities_per_island = rules.cities_per_island;
    // The first speed keeps within the rules too: a game whose highest speed
    // is 0 stands still.
    speed = std::min<std::uint32_t>(speed, highest_speed());
}

Simulation::Simulation(World& world_, const assets::BuildingTable& buildings_,
                       const assets::FigureTable& figures_, Rules rules_)
    : Simulation(world_, buildings_, figures_, std::move(rules_), Parts{}) {
    start();
}

Simulation::Simulation(World& world_, const assets::BuildingTable& buildings_,
                       const assets::FigureTable& figures_, Rules rules_, const SeaMap& sea_map)
    : Simulation(world_, buildings_, figures_, std::move(rules_), Parts{}) {
    // The map must be in place before start(), which asks the fleet for its sea map and would
    // otherwise have it built.
    fleet.use_sea_map(sea_map);
    start();
}
Simulation::Simulation(World& world_, const assets::BuildingTable& buildings_,
                       const assets::FigureTable& figures_, Rules rules_, LentSeaMap sea_map)
    : Simulation(world_, buildings_, figures_, std::move(rules_), Parts{}) {
    fleet.lend_sea_map(sea_map.map);
    start();
}

Simulation::~Simulation() = default;

// Common end of the constructors that make a playable game. The order matters: World data is
// brought up to date first, then the saved state is laid over it, and only without a usable one
// are the walkers, computers and services set up afresh.
void Simulation::start() {
    // The game is about to run: its first tick would otherwise pay for the
    // whole sea map.
    (void)fleet.sea_map();
    recount_disasters(world);
    for (City& city : world.cities) {
        cut_stock_to_capacity(city);
        // The records are made now rather than by the first minute's close,
        // which would otherwise pay for every city's at once.
        city.ledger.make_records(city.stock.size());
    }
    world.reveal_islands(rules.reveal, kNoIsland);
    if (rules.reveal_resources) {
        world.explore_islands();
    }

    // The state is taken out of the World because from here on the Simulation itself holds it. The
    // clear() makes the emptiness certain, since a moved-from vector is only promised to be valid.
    std::vector<std::uint8_t> saved = std::move(world.simulation_state);
    world.simulation_state.clear();
    if (!saved.empty()) {
        // A snapshot of the untouched parts has to be made before the restore is tried, because a
        // restore that fails halfway leaves some parts loaded and others not.
        halvkit::core::ByteWriter fresh;
        save_state(fresh);
        if (restore_state(saved).ok()) {
            // After a successful restore the method ends here: the reset and spawning below would
            // overwrite or add to what was just loaded.
            logistics.recount_reservations();
            return;
        }
        state_damaged = 1;
        // The fresh state undoes what the failed restore had changed.
        (void)restore_state(fresh.bytes);
    }
    // A game without its walkers keeps none of their reservations.
    logistics.recount_reservations();
    // Reached when the World carried no state or an unreadable one.
    computers.reset();
    logistics.spawn_deer_at_spots();
    update_services(world, buildings);
}

// --- running --------------------------------------------------------------------

std::uint32_t Simulation::highest_speed() const {
    // A negative speed in the rules counts as 0; cast directly to unsigned it would become a huge
    // limit.
    return static_cast<std::uint32_t>(std::max(rules.game_speed, 0));
}

void Simulation::set_speed(std::uint32_t value) {
    speed = std::min(value, highest_speed());
}

// Real time times speed is added to the backlog, which is then paid out in ticks of 50 ms. At
// speed 2 a frame of 40 ms owes 80: one tick runs and 30 ms wait for the next frame.
void Simulation::advance(std::uint32_t real_ms, const std::function<bool()>& may_continue) {
    if (speed == 0 || paused != 0) {
        // Orders are still carried out while the clock stands, as an order that sets the game
        // going again could otherwise not take effect.
        apply_commands();
        return;
    }
    // The product is formed in 64 bits, since a high speed could overflow 32. After a stall of,
    // say, 5000 ms only 50 ms are owed, whatever the speed.
    const std::uint64_t owed = real_ms <= kLongestFrameMs ? std::uint64_t{real_ms} * speed : kTickMs;
    const std::uint64_t sum = backlog_ms + owed;
    backlog_ms = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, kMostBacklogMs));
    if (sum >= kTickMs) {
        for (int ran = 0; backlog_ms >= kTickMs; ++ran) {
            // The tick limit is tested first, so `may_continue` is not asked once 32 ticks have
            // run. Time not run stays in the backlog.
            if (ran == kMostTicksPerAdvance || (may_continue && !may_continue())) {
                break;
            }
            backlog_ms -= kTickMs;
            tick_timed({});
            if (paused != 0) {
                // An order in that tick may have paused the game. The time still owed is dropped,
                // so that the game does not leap ahead when it resumes.
                backlog_ms = 0;
                break;
            }
        }
    }
    // Matters when `may_continue` stops the loop early: a backlog of 3200 with no tick run is cut
    // to 1600 here, while 32 full ticks would have brought it to 1600 anyway.
    backlog_ms = std::min(backlog_ms, kMostCarriedMs);
}

void Simulation::tick() {
    tick_timed({});
}

void Simulation::tick_timed(std::span<std::uint64_t> accumulators, StepClock clock,
                            std::span<std::uint64_t> clock_accumulators, std::uint32_t clock_steps) {
    static_assert(kStepCount <= 32, "one bit of clock_steps per step");
    // Without a clock no step counts as clocked, so the null pointer is not called below.
    if (clock == nullptr) clock_accumulators = {};
    // The marks are noted before the orders, so that events caused by orders reach the scripts as
    // well. A paused call returns with the flag still set; the next call then keeps the older
    // marks, and the events in between are delivered with the first tick that moves the clock.
    if (!marks_pending_) {
        note_marks();
        marks_pending_ = true;
    }
    apply_commands();
    // Tested after the orders, because one of them may have just paused or resumed the game.
    if (paused != 0) {
        return;
    }
    // The clock moves before the steps, so they all see the time at the end of this tick, in the
    // World as well as here.
    clock_ms += kTickMs;
    world.time_ms = clock_ms;
    worked_steps = 0;
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        // The size test comes first and keeps the shift below 32, since the accumulators' length
        // decides how far it is reached for.
        const bool clocked = i < clock_accumulators.size() && ((clock_steps >> i) & 1u) != 0;
        if (i < accumulators.size() || clocked) {
            // The given clock is read outside the two wall-clock readings, so its own cost does
            // not enter the wall time.
            const std::uint64_t clock_before = clocked ? clock() : 0;
            const auto before = std::chrono::steady_clock::now();
            (this->*kSteps[i].run)();
            const auto after = std::chrono::steady_clock::now();
            if (clocked) clock_accumulators[i] += clock() - clock_before;
            if (i < accumulators.size()) {
                accumulators[i] += static_cast<std::uint64_t>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count());
            }
        } else {
            (this->*kSteps[i].run)();
        }
    }
    // The scripts come after all steps and before the trimming, which could drop events they have
    // not seen. What they cause themselves lies before the marks of the next tick and is not
    // handed back to them.
    if (script_host != nullptr) {
        hand_events_to_scripts();
    }
    marks_pending_ = false;
    trim_events();
    // Comes last, so the observer sees the World with the scripts' changes in it. A paused tick
    // returns earlier and does not call it.
    if (tick_observer) {
        tick_observer(world);
    }
}

void Simulation::table_replaced() {
    computers.table_replaced();
}

void Simulation::set_tick_observer(std::function<void(const World&)> observer) {
    tick_observer = std::move(observer);
}

bool Simulation::multiplayer() const {
    const auto humans = std::count_if(world.players.begin(), world.players.end(), [](const Player& p) {
        return p.kind == PlayerKind::human && p.state != PlayerState::gone;
    });
    return humans > 1;
}

// Takes off one period at most per call and keeps the rest. With a period of 1000, a counter at
// 950 reaches 1000, fires and returns to 0; one at 2500 fires, keeps 1550 and fires again on the
// next tick.
bool Simulation::elapsed(std::uint32_t& counter, std::uint32_t period) {
    counter += kTickMs;
    if (counter < period) {
        return false;
    }
    counter -= period;
    return true;
}

std::span<const Simulation::StepEntry> Simulation::tick_steps() {
    return kSteps;
}

std::span<const std::string_view> Simulation::tick_step_names() {
    return kStepNames;
}

// --- events ---------------------------------------------------------------------

void Simulation::note_marks() {
    // Length alone would not do as a mark, since a buffer may drop old entries before the events
    // are read; see copy_new().
    const auto mark = [](const auto& buffer) { return Mark{buffer.entries.size(), buffer.dropped}; };
    marks_.construction = mark(construction_events);
    marks_.houses = mark(house_events);
    marks_.game = mark(game_events);
    marks_.cities = mark(city_events);
    marks_.disasters = mark(disaster_events);
    marks_.volcanoes = mark(volcano_events);
    marks_.islands = mark(island_events);
    marks_.ships = mark(ship_events);
    marks_.military = mark(military_events);
    marks_.diplomacy = mark(world.diplomacy.notices);
}

void Simulation::hand_events_to_scripts() {
    // Copies are handed over instead of views of the buffers, because the scripts get the
    // Simulation to act on, and an event pushed meanwhile could move a buffer's storage. They last
    // until the next tick refills them.
    const auto fresh = [](const auto& buffer, const Mark& mark, auto& into) {
        return copy_new(buffer, mark.length, mark.dropped, into);
    };
    TickEvents events;
    events.construction = fresh(construction_events, marks_.construction, copies_.construction);
    events.houses = fresh(house_events, marks_.houses, copies_.houses);
    events.game = fresh(game_events, marks_.game, copies_.game);
    events.cities = fresh(city_events, marks_.cities, copies_.cities);
    events.disasters = fresh(disaster_events, marks_.disasters, copies_.disasters);
    events.volcanoes = fresh(volcano_events, marks_.volcanoes, copies_.volcanoes);
    events.islands = fresh(island_events, marks_.islands, copies_.islands);
    events.ships = fresh(ship_events, marks_.ships, copies_.ships);
    events.military = fresh(military_events, marks_.military, copies_.military);
    events.diplomacy = fresh(world.diplomacy.notices, marks_.diplomacy, copies_.diplomacy);
    script_host->after_tick(*this, events);
}

void Simulation::trim_events() {
    command_results.trim();
    construction_events.trim();
    production_events.trim();
    city_events.trim();
    house_events.trim();
    island_events.trim();
    disaster_events.trim();
    volcano_events.trim();
    game_events.trim();
    ship_events.trim();
    military_events.trim();
}

std::vector<ShipEvent> Simulation::take_ship_events() {
    // soldiers_step() is the other place that collects the Fleet's events; those that came after
    // it would be missing without this line.
    ship_events.append(fleet.events);
    return ship_events.take();
}

// --- the steps ------------------------------------------------------------------

void Simulation::diplomacy_step() {
    // Tied to the clock instead of a counter, so the step needs nothing saved to keep its rhythm.
    if (clock_ms % kDiplomacyPeriod != 0) {
        return;
    }
    worked(0);
    for (std::size_t p = 0; p < world.players.size() && p < World::kMaxSeats; ++p) {
        world.diplomacy.decay(static_cast<std::uint8_t>(p));
    }
    pirates_reconsider(world);
    players_tick();
}

void Simulation::growth_step() {
    worked(1);
    advance_growth(world, buildings, kTickMs);
}

void Simulation::production_step() {
    if (!elapsed(production_clock, kProductionPeriod)) {
        return;
    }
    worked(2);
    // An idle building asks for its inputs every game second, so production
    // events arrive steadily from the first step on: their buffer holds its
    // limit and one second's worth beyond it at once, and the second never
    // grows it. A game that never runs production (a check of orders, a
    // preview) never takes that room.
    if (!production_room_) {
        using ProductionEvents = EventBuffer<ProductionEvent>;
        production_events.entries.reserve(ProductionEvents::kLimit + ProductionEvents::kKeep);
        production_room_ = true;
    }
    // advance_production() appends straight to the buffer's entries. The index marks where this
    // second's events begin, and the loop reads the size anew each time, so events added during
    // handling are reached too.
    const std::size_t first = production_events.entries.size();
    advance_production(world, buildings, &production_events.entries, figures);
    for (std::size_t i = first; i < production_events.entries.size(); ++i) {
        logistics.handle(production_events.entries[i]);
    }
    // Announced after the loop, so these events are recorded without being passed to
    // logistics.handle(). Clearing the list keeps a mine from being announced again next second.
    for (const std::uint32_t production : logistics.exhausted_mines) {
        production_events.push(ProductionEvent{ProductionEvent::Kind::vein_exhausted, production, 0, 0});
    }
    logistics.exhausted_mines.clear();
}

void Simulation::cities_step() {
    if (!elapsed(cities_clock, kCitiesPeriod)) {
        return;
    }
    worked(3);
    advance_cities(world, buildings, &city_events.entries, town_scratch_);
    military.natives_tick();
    // Noted before the work so that handle() gets just the events added by it; passing older ones
    // again would have the parts react to them twice. The disasters, volcanoes, blueprints and
    // soldiers steps do the same.
    const std::uint64_t first = construction_events.entries.size();
    give_up_razed_cities(world, buildings, &construction_events.entries);
    handle(construction_events.entries, first);
}

void Simulation::city_events_step() {
    worked(4);
    advance_city_events(world, buildings, rules, &disaster_events.entries, &robber_spawns);
    for (const RobberSpawn& spawn : robber_spawns) {
        logistics.spawn_robber(spawn);
    }
    robber_spawns.clear();
}

void Simulation::houses_step() {
    worked(5);
    advance_houses(world, buildings, kTickMs, &house_events.entries, house_scratch_);
}

void Simulation::upkeep_step() {
    if (!elapsed(upkeep_clock, kUpkeepPeriod)) {
        return;
    }
    worked(6);
    pay_upkeep();
}

void Simulation::pay_upkeep() {
    if (figures == nullptr) {
        return;
    }
    // The first call works out the military's costs into the shared scratch, which the second then
    // charges; they cannot change places.
    military_upkeep(world, *figures, town_scratch_.upkeep);
    charge_upkeep(world, town_scratch_.upkeep);
}

void Simulation::disasters_step() {
    if (!elapsed(disasters_clock, kDisastersPeriod)) {
        return;
    }
    worked(7);
    const std::uint64_t first = construction_events.entries.size();
    advance_disasters(world, buildings, rules, &disaster_events.entries, &construction_events.entries);
    handle(construction_events.entries, first);
}

void Simulation::islands_step() {
    worked(8);
    // Counted by hand instead of with elapsed(), because the counter's value is needed on every
    // tick to tell whose turn has come, not just when the round ends.
    islands_clock += kTickMs;
    const bool wrapped = islands_clock >= kIslandsPeriod;
    if (wrapped) {
        islands_clock -= kIslandsPeriod;
        world.island_epoch = static_cast<std::uint8_t>((world.island_epoch + 1) % 8);
    }
    const std::uint64_t n = world.islands.size();
    island_marks.assign(n, false);
    bool any = false;
    // With 4 islands the turns come at 0, 7500, 15000 and 22500 ms of the round. Without islands
    // the loop does not run, so nothing is divided by zero.
    for (std::uint64_t k = 0; k < n; ++k) {
        WorldIsland& island = world.islands[k];
        // Spread over the round: island k is due once the counter reaches its share.
        if (island.epoch != world.island_epoch && k * kIslandsPeriod / n <= islands_clock) {
            // Taking over the World's epoch marks the island as done until the next round raises
            // it; otherwise it would be due again on every later tick of this one.
            island.epoch = world.island_epoch;
            island.header().epoch = island.epoch;
            island_marks[k] = true;
            any = true;
        }
    }
    if (any) {
        advance_island_events(world, buildings, rules, field_reserved_, &island_events.entries,
                              &island_marks);
    }
    // Eruptions are rolled once per round of 30000 ms, not per island.
    if (wrapped) {
        roll_eruptions(world, rules, &volcano_events.entries);
    }
    if (any) {
        logistics.advance_islands(&island_marks);
    }
}

void Simulation::volcanoes_step() {
    worked(9);
    std::uint32_t lava_speed = kDefaultLavaSpeed;
    if (figures != nullptr && kLavaFigure < figures->types.size()) {
        const assets::FigureType& lava = figures->types[kLavaFigure];
        if (lava.present && lava.speed != 0) {
            lava_speed = lava.speed;
        }
    }
    const std::uint64_t first = construction_events.entries.size();
    advance_volcanoes(world, buildings, lava_speed, &volcano_events.entries, &disaster_events.entries,
                      &construction_events.entries);
    handle(construction_events.entries, first);
}

void Simulation::computers_step() {
    worked(10);
    computers.tick(kTickMs);
}

void Simulation::blueprints_step() {
    if (clock_ms % kBlueprintsPeriod != 0 || world.blueprint_auto.empty()) {
        return;
    }
    worked(11);
    const std::uint64_t first = construction_events.entries.size();
    build_auto_blueprints(world, buildings, city_names, &construction_events.entries);
    handle(construction_events.entries, first);
}

void Simulation::combat_step() {
    worked(12);
    combat.update();
}

void Simulation::ships_step() {
    worked(13);
    fleet.tick(kTickMs);
}

bool Simulation::send_yard_carrier(std::uint16_t island, std::uint16_t x, std::uint16_t y,
                                   std::uint8_t ware) {
    // The checks build on one another: the island must exist before its map is read, and the tile
    // must lie on the map before its building is looked up.
    if (island >= world.islands.size()) {
        return false;
    }
    const IslandMap& map = world.islands[island].map;
    if (x >= map.width || y >= map.height) {
        return false;
    }
    const SubTile building = map.sub_tile(buildings, x, y);
    if (building.type == nullptr) {
        return false;
    }
    return logistics.send_yard_carrier(island, TilePos{x, y}, ware, building.type->figure);
}

void Simulation::soldiers_step() {
    worked(14);
    const std::uint64_t first = construction_events.entries.size();
    military.tick(kTickMs, &construction_events.entries);
    handle(construction_events.entries, first);
    military_events.append(military.events);

    // Requests are taken out first: answering one may bring new ones, which
    // wait for the next tick.
    std::swap(castle_requests_, military.fetch_requests);
    for (const Military::FetchRequest& r : castle_requests_) {
        const auto ware = static_cast<std::uint8_t>(r.ware);
        if (!send_yard_carrier(r.island, r.x, r.y, ware)) {
            // A load of 0 answers the request at once when no carrier could be sent. The
            // shipyards' requests below are treated alike.
            military.castle_delivery(r.island, r.x, r.y, ware, 0);
        }
    }
    castle_requests_.clear();
    std::swap(yard_requests_, fleet.fetch_requests);
    for (const Fleet::FetchRequest& r : yard_requests_) {
        const auto ware = static_cast<std::uint8_t>(r.ware);
        if (!send_yard_carrier(r.island, r.x, r.y, ware)) {
            fleet.yard_delivery(r.island, r.x, r.y, ware, 0);
        }
    }
    yard_requests_.clear();
    // Gathers the events of the ships step and those the answers above may have brought.
    ship_events.append(fleet.events);
}

void Simulation::logistics_step() {
    worked(15);
    logistics.tick();
    std::swap(deliveries_, logistics.yard_deliveries);
    for (const Logistics::YardDelivery& d : deliveries_) {
        const auto x = static_cast<std::uint16_t>(d.yard.x);
        const auto y = static_cast<std::uint16_t>(d.yard.y);
        // Both parts are told of each delivery, since castles and shipyards ask through the same
        // send_yard_carrier(), which passes on no mark of who asked.
        fleet.yard_delivery(d.island, x, y, d.ware, d.load);
        military.castle_delivery(d.island, x, y, d.ware, d.load);
    }
    deliveries_.clear();
    disaster_events.append(logistics.disaster_events);
}

void Simulation::statistics_step() {
    if (clock_ms % kStatisticsPeriod != 0) {
        return;
    }
    worked(16);
    // As the last step it closes the minute after all other steps of the same tick, so their goods
    // still count in it.
    close_goods_minute(world, buildings, &city_events.entries, town_scratch_);
}

}  // namespace tavro::sim
