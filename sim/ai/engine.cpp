/*
 * Sets up, validates and ticks the records of the computer and pirate players. A tick makes the
 * records if the state is not ready, adopts new computer seats, runs the island watch, then gives
 * each active player's record its turn, where millisecond timers decide which rounds run. Orders
 * go out through `execute`, which also drops the tick's census. Records live in the saved state,
 * while the tables derived from the buildings belong to the engine and are rebuilt by
 * `table_replaced`. Random draws come from one World stream, so their number and order are part of
 * the game's course.
 */
#include "sim/ai/engine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <utility>

#include "assets/building_table.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Masks a draw to 0 to 4095 ms, the wait before a new record's first task step.
constexpr std::uint32_t kStepTimerMask = 0xFFF;
constexpr std::uint32_t kWatchMask = 15;
constexpr std::uint64_t kWatchSpacing = 1000;
constexpr std::int32_t kPirateStepWithSomething = 10000;
constexpr std::int32_t kPirateStepWithNothing = 360000;
constexpr std::int32_t kPirateRecruit = 120000;
// Ids 0 and 1 stand for the root and for no task; neither may lie on a loaded stack.
constexpr std::uint8_t kLowestTask = 2;
constexpr std::uint8_t kHighestTask = 111;
constexpr std::int32_t kSearchSpan = 65536;
constexpr std::uint8_t kHighestChoice = 3;  // characters, goals and stances

// Timers are signed 32-bit; a loaded state may hold any value, so sums stay
// within the type instead of wrapping.
std::int32_t saturated(std::int64_t v) {
    // The clamp works on 64 bits before the cast, so a timer at the lowest 32-bit value less 50
    // stays at that value instead of jumping to a large positive one.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool within(std::int32_t v, std::int32_t low, std::int32_t high) {
    return v >= low && v <= high;
}

}  // namespace

void write_log_line(std::FILE* to, std::uint8_t player, std::uint64_t now_ms, const char* format,
                    std::va_list arguments) {
    // Whole seconds, cut off: player 2 at 61,999 ms gives "[ai 2 61s] ".
    std::fprintf(to, "[ai %u %llus] ", static_cast<unsigned>(player),
                 static_cast<unsigned long long>(now_ms / 1000));
    std::vfprintf(to, format, arguments);
    std::fputc('\n', to);
}

// Binds to the simulation and the saved state and derives the building lists. No record is made
// here: the first tick does that when the state is not ready, so a loaded state is taken up as it
// stands.
Engine::Engine(Simulation& simulation, State& saved)
    : sim(simulation),
      world(simulation.world),
      buildings(simulation.buildings),
      state(saved),
      land_weights(land_weights_of(simulation.buildings)),
      package_need_list(package_needs(simulation.buildings)),
      tile_classes(tile_classes_of(simulation.buildings)),
      town_scratch(std::make_unique<TownScratch>()) {
    probe_order.player = kNoPlayer;
    find_producers();
}

void Engine::find_producers() {
    for (std::vector<const assets::BuildingType*>& list : producers_by_ware) list.clear();
    // A ware keeps at most four producers, and one without raw material only
    // as its first.
    for (const assets::BuildingType& type : buildings.types) {
        // Type 0 and the wares 0 and 1 get no producer list.
        if (type.id == 0 || type.ware < 2) continue;
        std::vector<const assets::BuildingType*>& list = producers_by_ware[type.ware];
        // Table order decides: a type without raw material enters an empty list and may be
        // followed by three with one, but is dropped when any producer came before it.
        if ((type.raw == 0 && list.empty()) || (type.raw != 0 && list.size() < 4)) list.push_back(&type);
    }
}

// The producer lists, the ring tiles and the chain types hold pointers into the table's old
// storage, so they must be emptied or refilled before the next round reads them. The land weights,
// package needs and tile classes are computed from the table's contents and would otherwise miss
// the added kinds.
void Engine::table_replaced() {
    land_weights = land_weights_of(buildings);
    package_need_list = package_needs(buildings);
    tile_classes = tile_classes_of(buildings);
    find_producers();
    // The scratch that holds kinds of the old table is read anew.
    ring_tiles = IslandTiles{};
    probe_plan.items.clear();
    chain_types.clear();
}

// Defined here because the header only declares `TownScratch`, and destroying the `unique_ptr` to
// it needs the complete type.
Engine::~Engine() = default;

// --- the records ----------------------------------------------------------------

std::uint64_t Engine::now() const {
    return world.time_ms;
}

std::uint8_t Engine::game_level() const {
    return world.drought_level;
}

// Each call moves the World's stream on. A draw added, left out or made in another order changes
// every later decision, and peers that differ in it drift apart.
std::uint32_t Engine::draw() {
    return world.random[kComputerStream].next();
}

const Player& Engine::player_of(std::uint8_t id) const {
    return id < world.players.size() ? world.players[id] : blank_player;
}

bool Engine::playing(std::uint8_t id) const {
    return id < world.players.size() && world.players[id].state == PlayerState::active;
}

// Falls back to the first faction for an index out of range, and to a default one when the World
// has none, so the reference is valid in each case.
const Faction& Engine::faction_of(const Player& player) const {
    if (player.faction < world.factions.size()) return world.factions[player.faction];
    return world.factions.empty() ? first_faction_ : world.factions.front();
}

// The record is initialised before it joins the list. Appending may move the list's storage, so
// references to other records do not outlive this call; the tick adds records before its player
// loop for that reason.
void Engine::add_record(std::uint8_t id, bool pirate) {
    AiPlayer record;
    record.player = id;
    record.pirate = pirate;
    init_player(record);
    state.players.push_back(std::move(record));
}

void Engine::reset() {
    state.players.clear();
    budgets.clear();
    // Seat number `kMaxSeats` itself is included. Records are made in seat order, which fixes the
    // order of their draws; the islands draw after them.
    for (std::size_t id = 0; id < world.players.size() && id <= World::kMaxSeats; ++id) {
        const Player& player = world.players[id];
        const Faction& faction = faction_of(player);
        const bool pirate = faction.behaviour == FactionBehaviour::pirates;
        // A scripted faction's players are the package script's to steer.
        if ((player.kind == PlayerKind::computer || pirate) && !faction.scripted) {
            add_record(static_cast<std::uint8_t>(id), pirate);
        }
    }
    state.island_watch.assign(world.islands.size(), IslandWatch{});
    for (IslandWatch& watch : state.island_watch) {
        // Spreads the first looks over 0 to 15 s: a draw whose low four bits are 10 puts the
        // island's look 10,000 ms ahead.
        watch.next_look = now() + (draw() & kWatchMask) * kWatchSpacing;
    }
    state.watch_cursor = 0;
    state.top_era = 0;
    state.ready = true;
}

void Engine::init_player(AiPlayer& p) {
    // Must come first: what was held back is noted in the record, and wiping it before the refund
    // would lose the goods and gold.
    refund(p);
    // What a re-initialisation keeps; with the classic AI only the player,
    // its kind of record and its ship notes.
    AiPlayer before = std::move(p);
    p = AiPlayer{};
    p.player = before.player;
    p.pirate = before.pirate;
    p.ship_notes = std::move(before.ship_notes);
    // True for the program's own AI, whose plans and strategy are carried over further down; the
    // classic AI starts those from their defaults.
    const bool own = rivals();

    forget_ships(p);
    take_original_jobs(p);
    p.settlement.need = p.pirate ? kPirateColonyNeed : kColonyNeed;
    p.settlement.min_need = kLeastNeed;

    // The players' rounds fall at different moments: staggered by player id,
    // with one draw for the first task step.
    const std::uint64_t n = world.players.empty() ? 1 : world.players.size();
    const std::uint64_t k = p.player % n;
    // With four players, player 1 starts at 6000 / 4 + 3000 = 4500 ms here and at 10000 / 4 +
    // 20000 = 22500 ms for logistics.
    p.recruit_timer = static_cast<std::int32_t>(k * kRecruitPeriod / n + 3000);
    p.step_timer = static_cast<std::int32_t>(draw() & kStepTimerMask);
    p.logistics_timer = static_cast<std::int32_t>(k * kLogisticsPeriod / n + 20000);
    // This timer counts up to its period, unlike the three above: player 1 of four starts at 7500
    // and has its first round 22500 ms later, unless a changed relation brings it forward.
    p.diplomacy_timer = static_cast<std::int32_t>(k * kDiplomacyPeriod / n);
    p.started_at = static_cast<std::int64_t>(now());
    p.developed_at = p.started_at;

    p.moods.clear();
    for (std::size_t i = 0; i < world.players.size() && i <= World::kMaxSeats; ++i) {
        p.moods.push_back(world.diplomacy.mood(world, p.player, static_cast<std::uint8_t>(i), 0, now()));
    }

    for (const City& city : world.cities) {
        if (city.owner != p.player) continue;
        // This count is the mark `check_city_loss` compares with, so it has to match the World
        // when the record is made.
        ++p.city_count;
        CityPlan& plan = plan_of(p, city.island, city.number);
        if (own) {
            // Old plans are matched by island and city number. A city without an old plan keeps
            // the fresh one, and plans of lost cities are not carried over.
            const auto kept = std::find_if(before.plans.begin(), before.plans.end(), [&](const CityPlan& c) {
                return c.island == city.island && c.number == city.number;
            });
            if (kept != before.plans.end()) {
                plan.stage = kept->stage;
                plan.stage_at = kept->stage_at;
                plan.move_x = kept->move_x;
                plan.move_lack = kept->move_lack;
                // Of the old flags just the mark for giving the city up survives; the others start
                // afresh.
                plan.flags |= kept->flags & CityPlan::kAbandon;
            }
        }
        plan.land = free_land(city.island, city.number, &plan.land2);
    }

    if (own) {
        p.top_stage = before.top_stage;
        p.era = before.era;
        p.fleet_target = before.fleet_target;
        p.fleet_changed_at = before.fleet_changed_at;
        p.left_islands = std::move(before.left_islands);
        p.character = before.character;
        p.goal = before.goal;
        p.next_strategy = before.next_strategy;
        p.goal_changed_at = before.goal_changed_at;
        p.stances = std::move(before.stances);
        p.war_target = before.war_target;
        p.war_started = before.war_started;
        p.war_next_look = before.war_next_look;
        p.war_looks = before.war_looks;
        p.war_measure = before.war_measure;
        p.war_ended = before.war_ended;
        p.arming = before.arming;
    }

    choose_home(p);
    // Rounded down, plus one: 7 ships for 3 cities give 7 / 3 + 1 = 3. With fewer than two cities
    // it is 1, which also keeps the division from a zero count.
    p.ships_per_city =
        p.city_count >= 2 ? static_cast<std::int32_t>(own_ships(p).size() / p.city_count + 1) : 1;
    if (p.pirate) {
        // Replaces the staggered timers set above: 10 s to the first step when the pirates have a
        // city or a ship afloat, 6 minutes when they have neither.
        p.step_timer = pirate_owns_anything(p.player) ? kPirateStepWithSomething : kPirateStepWithNothing;
        p.recruit_timer = kPirateRecruit;
    }
}

bool Engine::pirate_owns_anything(std::uint8_t id) const {
    const bool city =
        std::any_of(world.cities.begin(), world.cities.end(), [id](const City& c) { return c.owner == id; });
    return city || std::any_of(world.ships.begin(), world.ships.end(),
                               [id](const Ship& s) { return s.owner == id && !s.sunk; });
}

// Runs every tick, so a seat that becomes a computer's during the game gets its record at the next
// one. Seats that have a record are left alone, which makes repeated calls harmless.
void Engine::adopt_new_computers() {
    for (std::size_t id = 0; id < world.players.size() && id <= World::kMaxSeats; ++id) {
        if (world.players[id].kind != PlayerKind::computer) continue;
        // A computer seat of the pirates' faction already has its pirate
        // record: a second one would make the state refuse itself on loading.
        const bool known = std::any_of(state.players.begin(), state.players.end(),
                                       [id](const AiPlayer& p) { return p.player == id; });
        if (!known) add_record(static_cast<std::uint8_t>(id), false);
    }
}

// Tests a loaded state without changing anything and refuses it as a whole at the first value out
// of range. These values later serve as indexes, task ids and coordinates, so a new saved field of
// that sort needs its test here too.
bool Engine::accepts(const State& s) const {
    const std::size_t n = world.players.size();
    std::array<bool, 256> seen{};
    for (const AiPlayer& p : s.players) {
        // One record per World player: a second one would give that player two turns a tick.
        if (p.player >= n || seen[p.player]) return false;
        seen[p.player] = true;

        if (p.tasks.size() > kMaxTasks) return false;
        std::array<bool, 256> stacked{};
        for (const std::uint8_t task : p.tasks) {
            // A task may lie on the stack once, the same rule `push` keeps.
            if (task < kLowestTask || task > kHighestTask || stacked[task]) return false;
            stacked[task] = true;
        }

        const Search& search = p.search;
        if (search.segment < 0) return false;
        const bool survey_slot = search.slot >= kFirstSurveySlot && search.slot <= kLastSurveySlot;
        // Outside the survey range a slot counts through the built-in ones and then the package
        // needs. The limit therefore follows the loaded building table: with 3 needs the last
        // valid slot is `kBuiltInSlots` + 2.
        if (!survey_slot && search.slot >= kBuiltInSlots + package_need_list.size()) return false;
        if (!within(search.left, -kSearchSpan, kSearchSpan) ||
            !within(search.market_distance, -kSearchSpan, kSearchSpan)) {
            return false;
        }
        for (const std::int32_t v : {search.claim_x, search.claim_y, search.move_x, search.move_lack}) {
            if (!within(v, -1, kSearchSpan)) return false;
        }
        for (const CityPlan& plan : p.plans) {
            if (!within(plan.move_x, -1, kSearchSpan) || !within(plan.move_lack, -1, kSearchSpan))
                return false;
        }

        if (p.character > kHighestChoice || p.goal > kHighestChoice) return false;
        if (p.stances.size() > n) return false;
        if (std::any_of(p.stances.begin(), p.stances.end(),
                        [](std::uint8_t v) { return v > kHighestChoice; })) {
            return false;
        }
        // A war target is either none or another player the World has.
        if (p.war_target != kNoPlayer && (p.war_target == p.player || p.war_target >= n)) return false;
    }
    return true;
}

// --- the tick -------------------------------------------------------------------

void Engine::tick(std::uint32_t elapsed) {
    // The per-tick values end with the tick, however it is left.
    struct TickEnd {
        Engine& engine;
        ~TickEnd() {
            // Runs on every way out of the tick, an exception included, so that no later caller
            // gets counts the World has outgrown.
            engine.in_tick = false;
            engine.world_census.valid = false;
        }
    } end{*this};

    if (!state.ready) reset();
    adopt_new_computers();
    // Keeps the watches of known islands and appends default ones for islands added since.
    state.island_watch.resize(world.islands.size());
    world_census.valid = false;
    budgets.clear();
    // Set after the records are made and the old figures dropped, since the census answers just
    // while this is true.
    in_tick = true;

    // Runs once a tick before the players' turns, also when the rules switch the computers off.
    island_controller();
    if (logging() && !classic()) log_supply();

    // The level's flag counts only in the mode that leaves the choice to the level; with computers
    // switched on by the rules it is ignored.
    const std::uint8_t mode = sim.rules.computers;
    const bool pirates_only =
        mode == kComputersOff || (mode == kAsTheLevelSays && (world.flags & World::kNoComputersFlag) != 0);
    // By index: a round may add to the World's lists but never to the records.
    for (std::size_t i = 0; i < state.players.size(); ++i) {
        AiPlayer& p = state.players[i];
        // An inactive player's record stays, with its timers standing still.
        if (!playing(p.player)) continue;
        // Pirates are tested first, so they take their turn even when the other computers are off.
        if (p.pirate) {
            pirate_turn(p, elapsed);
        } else if (!pirates_only && world.players[p.player].kind == PlayerKind::computer) {
            computer_turn(p, elapsed);
        }
    }
}

void Engine::pirate_turn(AiPlayer& p, std::uint32_t elapsed) {
    if (faction_of(world.players[p.player]).behaviour != FactionBehaviour::pirates) return;
    p.step_timer = saturated(std::int64_t{p.step_timer} - elapsed);
    if (p.step_timer <= 0) {
        // Set before the step runs, so that a different wait chosen by the step would hold.
        p.step_timer = kPiratePeriod;
        pirate_step(p);
    }
}

void Engine::computer_turn(AiPlayer& p, std::uint32_t elapsed) {
    // Applied once per player. The marks belong to the engine and not to the saved record, so a
    // new engine with a delay set applies it again.
    if (first_step_delay > 0) {
        if (delayed.size() <= p.player) delayed.resize(std::size_t{p.player} + 1, false);
        if (!delayed[p.player]) {
            delayed[p.player] = true;
            const std::int64_t delay = std::int64_t{first_step_delay} * Simulation::kTickMs;
            p.step_timer = saturated(p.step_timer + delay);
            p.logistics_timer = saturated(p.logistics_timer + delay);
        }
    }

    p.step_timer = saturated(std::int64_t{p.step_timer} - elapsed);
    // At 50 ms a tick, a timer of 30 falls to -20, the step runs and the timer returns to 30, so a
    // step follows every tick unless a task sets a longer wait. After a long tick, a timer below
    // -99 is put at -50, which drops the backlog instead of working it off.
    if (p.step_timer <= 0) {
        step(p);
        // Read after the task ran, so that a wait it set is kept.
        p.step_timer =
            p.step_timer < kStepFloor ? -kStepGrain : saturated(std::int64_t{p.step_timer} + kStepGrain);
    }
    count_down(p, elapsed);

    // An unsettled player's timer rests below zero, so the round comes on the first tick after
    // settling. In a tutorial the recruiting is skipped but the timer starts again all the same.
    if (p.recruit_timer < 0 && p.settled) {
        if (world.tutorial == 0) {
            buy_pirate_peace(p);
            recruit(p);
        }
        p.recruit_timer = kRecruitPeriod;
    }
    if (p.settled && p.logistics_timer < 0) {
        logistics(p);
        // Adding the period keeps the overshoot: -30 becomes 9970, so the rounds hold their
        // average spacing. The recruiting timer above is set flat and loses it.
        p.logistics_timer = saturated(std::int64_t{p.logistics_timer} + kLogisticsPeriod);
    }

    // Has to run before the test below, which reads the change mark it sets and so answers a new
    // war or treaty in the same tick.
    watch_relations(p);
    p.diplomacy_timer = saturated(std::int64_t{p.diplomacy_timer} + elapsed);
    if (p.diplomacy_timer >= kDiplomacyPeriod || p.relations_changed) {
        p.diplomacy_timer = 0;
        p.relations_changed = false;
        diplomacy(p);
        // May start the record afresh, so the lines below must read their values from the record
        // again.
        check_city_loss(p);
    }

    if (!classic() && p.settled && p.next_strategy <= now()) plan_strategy(p);
    if (logging() && p.settled) report(p);
}

// The recruiting and logistics timers count down while not negative.
void Engine::count_down(AiPlayer& p, std::uint32_t elapsed) {
    // A timer at 20 falls to -30 and then stays there until its round sets it anew, so a long wait
    // cannot pile up a debt of rounds.
    if (p.recruit_timer >= 0) p.recruit_timer = saturated(std::int64_t{p.recruit_timer} - elapsed);
    if (p.logistics_timer >= 0) p.logistics_timer = saturated(std::int64_t{p.logistics_timer} - elapsed);
}

// A relation seen for the first time is no change.
void Engine::watch_relations(AiPlayer& p) {
    const std::size_t n = std::min<std::size_t>(world.players.size(), World::kMaxSeats + 1);
    // 255 marks a relation not looked at yet; players who joined since get it here.
    p.relations_seen.resize(n, 255);
    for (std::size_t i = 0; i < n; ++i) {
        const Relation& r = std::as_const(world.diplomacy).relation(p.player, static_cast<std::uint8_t>(i));
        // Peace goes into the upper four bits and trade into the lower: peace 2 with trade 1 gives
        // 33. Either one changing alters the byte.
        const auto seen = static_cast<std::uint8_t>(r.peace << 4 | r.trade);
        if (p.relations_seen[i] != seen) {
            if (p.relations_seen[i] != 255) p.relations_changed = true;
            p.relations_seen[i] = seen;
        }
    }
}

void Engine::step(AiPlayer& p) {
    // Read before the run, because a finished task takes itself off the stack. With an empty stack
    // this is 0 and no target scan follows.
    const std::uint8_t task = p.tasks.empty() ? 0 : p.tasks.back();
    run_task(p);
    if (task != 0) target_scan(p);
    // The highest era any player has reached; it does not fall when that player's record is made
    // anew.
    state.top_era = std::max(state.top_era, p.era);
}

void Engine::check_city_loss(AiPlayer& p) {
    // Starting afresh recounts the cities, so one loss triggers this once. A gained city does not
    // trigger it.
    if (own_city_count(p.player) < p.city_count) init_player(p);
}

bool Engine::directs(std::uint32_t ship) const {
    // Looks through the records of all players, so the caller need not know the ship's owner.
    return std::any_of(state.players.begin(), state.players.end(), [ship](const AiPlayer& p) {
        return p.settlement.active && p.settlement.ship == ship;
    });
}

bool Engine::classic() const {
    return sim.rules.bugs.classic_ai;
}

bool Engine::gifts() const {
    return classic();
}

bool Engine::rivals() const {
    return !classic();
}

// --- the decision log -----------------------------------------------------------

bool Engine::logging() {
    // Present is enough: an empty value switches the log on too.
    static const bool on = std::getenv("TAVRO_AI_LOG") != nullptr;
    return on;
}

void Engine::log(const AiPlayer& p, const char* format, ...) const {
    // The caller's arguments are evaluated even while the log is off, so costly ones belong behind
    // a test of `logging()`.
    if (!logging()) return;
    std::va_list arguments;
    va_start(arguments, format);
    write_log_line(stderr, p.player, now(), format, arguments);
    va_end(arguments);
}

CommandResult Engine::execute(const Command& order) {
    // Dropped before the order runs and also when it is refused. Pointers and counts taken from
    // the census earlier are stale after this call.
    world_census.valid = false;
    CommandResult result = sim.execute(order);
    if (order_watch) order_watch(order, result);
    return result;
}

// --- queries --------------------------------------------------------------------

CityPlan& Engine::plan_of(AiPlayer& p, std::uint16_t island, std::uint8_t number) {
    // A linear search, as a player has few cities. When it finds nothing, the append below may
    // move the list and invalidate plan references the caller holds.
    for (CityPlan& plan : p.plans) {
        if (plan.island == island && plan.number == number) return plan;
    }
    CityPlan& plan = p.plans.emplace_back();
    plan.island = island;
    plan.number = number;
    plan.stage_at = static_cast<std::int64_t>(now());
    return plan;
}

CityPlan* Engine::current_plan(AiPlayer& p) {
    // Goes through `plan_of`, so it may append a plan; `existing_plan` is the lookup that makes
    // none.
    return p.has_city ? &plan_of(p, p.city_island, p.city_number) : nullptr;
}

std::uint32_t Engine::own_city_count(std::uint8_t player) const {
    // Counted from the World each time, not taken from the record's `city_count`; the city-loss
    // check depends on the two being independent.
    return static_cast<std::uint32_t>(std::count_if(world.cities.begin(), world.cities.end(),
                                                    [player](const City& c) { return c.owner == player; }));
}

}  // namespace tavro::sim::ai
