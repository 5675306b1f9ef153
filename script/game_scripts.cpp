/*
 * Runs the Lua scripts of packages and scenarios beside the simulation, each in a sandbox with its
 * own random stream and error count. The readers collect the script texts, and the constructor
 * gives each sandbox the game functions, runs the text and then loads any saved tables. After a
 * tick, after_tick lends the simulation to the scripts and turns the tick's events into tables for
 * the handlers they define. Failures in handlers go through fail, which stops a script after too
 * many, while notes and messages wait in bounded queues. save_states collects what the constructor
 * needs to carry on from a saved game.
 */
#include "script/game_scripts.h"

#include <algorithm>
#include <numeric>
#include <system_error>

#include "assets/original_names.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "script/game_api.h"
#include "sim/world/world.h"

namespace tavro::script {

namespace hc = halvkit::core;
namespace hs = halvkit::script;
using hs::Value;

namespace {

std::optional<std::string> read_script_text(const std::filesystem::path& path, std::string& error) {
    auto bytes = hc::read_file(path);
    if (!bytes.ok()) {
        error = bytes.error().message;
        return std::nullopt;
    }
    const std::string text(bytes.value().begin(), bytes.value().end());
    // A byte order mark at the start is dropped, so the sandbox gets only the script. The result
    // is a string of its own because the local text ends here.
    return std::string(hc::skip_utf8_bom(text));
}

// The first saved state of the script, or null.
const sim::ScriptState* saved_state(const sim::World& world, std::string_view id) {
    // The package field is compared with the script's id, since that is what save_states writes
    // into it. The pointer leads into world.scripts and holds only as long as that list is
    // unchanged.
    const auto found = std::find_if(world.scripts.begin(), world.scripts.end(),
                                    [&](const sim::ScriptState& s) { return s.package == id; });
    return found == world.scripts.end() ? nullptr : &*found;
}

// The PCG32 stream of a new script: its sequence from the id, its start from
// the id and the World's main stream, which is read but not advanced, so
// every peer seeds alike.
hc::Random seeded_stream(std::string_view id, const sim::World& world) {
    // The hash seed is fixed at 0, so the same id gives the same k on every machine.
    const std::uint64_t k = hc::xxh64({reinterpret_cast<const std::uint8_t*>(id.data()), id.size()}, 0);
    hc::Random random;
    // k goes into both the start and the sequence, so scripts with different ids draw different
    // numbers although they share the World's state.
    random.seed(k ^ world.random[0].state, k);
    return random;
}

Value number(std::int64_t value) {
    return Value(value);
}

Value text(std::string_view value) {
    return Value(std::string(value));
}

// A player byte: 255 is nobody, so no value.
Value player_value(std::uint8_t player) {
    return player == 255 ? Value() : number(player);
}

using Named = std::vector<std::pair<std::string, Value>>;

// An entry that does not apply to an event is passed as an empty Value, which the script reads as
// nil.
Value table(Named named) {
    return hs::make_table(std::move(named), {});
}

// --- the event tables ----------------------------------------------------------------

Value building_table(const sim::World& world, const sim::ConstructionEvent& e) {
    // There may be no city at the spot, in which case the table has no player.
    const sim::City* city = world.city(e.island, e.city);
    // Needs a type that is not null; dispatch skips the events without one before it calls this.
    return table({{"building", number(e.type->id)},
                  {"island", number(e.island)},
                  {"x", number(e.x)},
                  {"y", number(e.y)},
                  {"player", city ? player_value(city->owner) : Value()}});
}

Value house_table(const sim::HouseEvent& e) {
    // Kinds other than 0 and 1 all read as "abandoned".
    const auto kind = static_cast<std::uint8_t>(e.kind);
    return table({{"kind", text(kind == 0   ? "upgraded"
                                : kind == 1 ? "downgraded"
                                            : "abandoned")},
                  {"class", number(e.resident_class)},
                  {"island", number(e.island)},
                  {"x", number(e.x)},
                  {"y", number(e.y)}});
}

// The city event kinds that scripts see; 4 and unknown ones are not.
std::string_view city_kind(std::uint8_t kind) {
    // The kind is the index, so the empty name at 4 keeps "population" at 5 and "running_low" at
    // 6. An empty result tells dispatch to skip the event.
    constexpr std::string_view kKinds[] = {"shortage", "hunger",     "level",      "monument",
                                           "",         "population", "running_low"};
    return kind < std::size(kKinds) ? kKinds[kind] : std::string_view();
}

Value city_table(const sim::World& world, const sim::CityEvent& e, std::string_view kind) {
    const sim::City* city = world.city(e.island, e.city);
    // The 64-bit start value makes the whole sum run in 64 bits, whatever the width of the single
    // counts. Without a city the sum is 0, not nil.
    const std::uint64_t inhabitants =
        city ? std::accumulate(city->residents.begin(), city->residents.end(), std::uint64_t{0}) : 0;
    // Only these two kinds are about a good. For the others the ware is ignored even when it is
    // set, and for these a ware of 0 still gives no good.
    const bool goods = kind == "shortage" || kind == "running_low";
    return table({{"kind", text(kind)},
                  {"island", number(e.island)},
                  {"city", number(e.city)},
                  {"player", player_value(e.player)},
                  {"good", goods && e.ware != 0 ? text(good_id(world, e.ware)) : Value()},
                  {"level", kind == "level" ? number(e.level) : Value()},
                  {"minutes", kind == "running_low" ? number(e.minutes) : Value()},
                  {"inhabitants", number(static_cast<std::int64_t>(inhabitants))}});
}

Value disaster_table(const sim::DisasterEvent& e) {
    const auto kind = static_cast<std::uint8_t>(e.kind);
    // The city byte goes through player_value too, because 255 stands for none there as well. A
    // disaster other than 2 reads as "plague".
    return table({{"kind", text(kind == 0   ? "started"
                                : kind == 1 ? "ended"
                                            : "burned_down")},
                  {"disaster", text(e.disaster == 2 ? "fire" : "plague")},
                  {"island", number(e.island)},
                  {"x", number(e.x)},
                  {"y", number(e.y)},
                  {"city", player_value(e.city)},
                  {"player", player_value(e.player)},
                  {"spread", Value(e.spread != 0)}});
}

Value volcano_table(const sim::VolcanoEvent& e) {
    constexpr std::string_view kKinds[] = {"erupted", "ended", "fire"};
    // Kinds past the end of the array, from 3 up, read as "destroyed", so no volcano event is
    // dropped.
    return table({{"kind", text(e.kind < std::size(kKinds) ? kKinds[e.kind] : "destroyed")},
                  {"island", number(e.island)},
                  {"x", number(e.x)},
                  {"y", number(e.y)}});
}

// The ship event kinds that scripts see, with the entries each fills.
struct ShipKind {
    std::uint8_t kind;
    std::string_view name;
    // The flags choose which fields of the event mean something for the kind. city and other both
    // read the event's other byte: for "traded" it is a city's number, for "attacked", "sunk" and
    // "sold" a player. A kind should therefore set at most one of the two.
    bool island, city, place, good, amount, money, other;
};
// Kinds without a row here never reach on_ship. The values follow the order of the struct's
// members, so a new flag has to be added to every row in the same place.
constexpr ShipKind kShipKinds[] = {
    {1, "traded", true, true, false, true, true, true, false},
    {3, "island_discovered", true, false, false, false, false, false, false},
    {8, "trader_arrived", false, false, false, false, false, false, false},
    {9, "launched", false, false, false, false, false, false, false},
    {12, "attacked", false, false, false, false, false, false, true},
    {13, "sunk", false, false, false, false, false, false, true},
    {16, "pirate_appeared", false, false, false, false, false, false, false},
    {19, "deposit_found", true, false, true, true, false, false, false},
    {22, "sold", false, false, false, false, false, true, true},
};

const ShipKind* ship_kind(std::uint8_t kind) {
    // The result points into the constant array, so it stays valid, and null means that scripts do
    // not see this kind.
    const auto found = std::find_if(std::begin(kShipKinds), std::end(kShipKinds),
                                    [&](const ShipKind& k) { return k.kind == kind; });
    return found == std::end(kShipKinds) ? nullptr : found;
}

Value ship_table(const sim::World& world, const sim::ShipEvent& e, const ShipKind& k) {
    // Both arguments are worked out before the choice is made, so good_id also runs for events
    // without a good. That works because it has an answer for every number, 0 included.
    const auto when = [](bool filled, Value value) { return filled ? std::move(value) : Value(); };
    return table({{"kind", text(k.name)},
                  {"ship", e.ship == 0 ? Value() : number(e.ship)},
                  {"player", player_value(e.player)},
                  {"other", when(k.other, player_value(e.other))},
                  {"island", when(k.island, number(e.island))},
                  {"city", when(k.city, number(e.other))},
                  {"x", when(k.place, number(e.x))},
                  {"y", when(k.place, number(e.y))},
                  {"good", when(k.good && e.detail != 0, text(good_id(world, e.detail)))},
                  {"amount", when(k.amount, number(e.value))},
                  {"money", when(k.money, number(e.money))}});
}

std::string_view military_kind(std::uint8_t kind) {
    // The numbers are those of the simulation's event kinds. The empty default makes dispatch_more
    // pass over the rest.
    switch (kind) {
        case 2:
            return "soldier_killed";
        case 3:
            return "building_destroyed";
        case 8:
            return "war_declared";
        case 9:
            return "unit_trained";
        case 11:
            return "troops_landed";
        default:
            return {};
    }
}

Value military_table(const sim::MilitaryEvent& e, std::string_view kind) {
    // Only a building as the target gives a place; for any other target island, x and y are nil.
    const bool place = e.subject.kind == sim::Target::kBuilding;
    return table({{"kind", text(kind)},
                  {"player", player_value(e.actor_player)},
                  {"owner", player_value(e.subject_player)},
                  {"island", place ? number(e.subject.island) : Value()},
                  {"x", place ? number(e.subject.x) : Value()},
                  {"y", place ? number(e.subject.y) : Value()}});
}

std::string_view diplomacy_kind(std::uint8_t kind) {
    // Indexed by the notice's kind: the three empty names hold places 6 to 8, so that
    // "alliance_offered" stays at 9. Taking one out would shift every name after it.
    constexpr std::string_view kKinds[] = {"peace_broken",
                                           "peace_offered",
                                           "peace_signed",
                                           "trade_ended",
                                           "trade_offered",
                                           "trade_signed",
                                           "",
                                           "",
                                           "",
                                           "alliance_offered",
                                           "alliance_signed",
                                           "alliance_ended",
                                           "help_asked"};
    return kind < std::size(kKinds) ? kKinds[kind] : std::string_view();
}

Value diplomacy_table(const sim::DiplomacyNotice& e, std::string_view kind) {
    // "against" is nil when the third player is 255, as for notices that concern two players only.
    return table({{"kind", text(kind)},
                  {"from", player_value(e.from)},
                  {"to", player_value(e.to)},
                  {"against", player_value(e.third)}});
}

}  // namespace

// --- reading -------------------------------------------------------------------------

std::vector<PackageScript> read_package_scripts(std::span<const assets::ModPackage> packages,
                                                std::vector<std::string>& problems) {
    std::vector<PackageScript> scripts;
    for (const assets::ModPackage& package : packages) {
        const std::filesystem::path path = package.folder / "script.lua";
        std::error_code status;
        // Having no script is normal for a package, so it is passed over without a problem. The
        // error code keeps a failed lookup from throwing and skips the package too.
        if (!std::filesystem::is_regular_file(path, status) || status) continue;
        std::string error;
        if (auto text = read_script_text(path, error)) {
            // The last member stays empty here; read_scenario_script puts the scenario's id there.
            scripts.push_back(PackageScript{package.id, std::move(*text), {}});
        } else {
            // Only a file that is there but cannot be read gets here. The other packages are still
            // read.
            problems.push_back(package.id + "/script.lua: " + error);
        }
    }
    return scripts;
}

std::optional<PackageScript> read_scenario_script(const assets::PackageScenario& scenario,
                                                  std::vector<std::string>& problems) {
    // A scenario without a script and one whose script cannot be read both give nullopt; only the
    // second adds a problem.
    if (scenario.script.empty()) return std::nullopt;
    std::string error;
    auto text = read_script_text(scenario.script, error);
    if (!text) {
        problems.push_back(scenario.id + ": its script: " + error);
        return std::nullopt;
    }
    return PackageScript{scenario.package, std::move(*text), scenario.id};
}

std::string good_id(const sim::World& world, std::uint8_t ware) {
    // The World's own goods come first, then the original names, and last the bare number, so
    // there is always an id: a ware 200 found in neither place becomes "halvoria:200".
    if (const assets::OwnGood* own = world.goods.own(ware)) return own->id;
    for (const assets::OriginalName& row : assets::original_ware_names()) {
        if (row.number == ware) return "halvoria:" + std::string(row.name);
    }
    return "halvoria:" + std::to_string(ware);
}

// --- the host ------------------------------------------------------------------------

GameScripts::GameScripts(std::vector<PackageScript> scripts, const sim::World& world, hs::Limits limits)
    : world_(world) {
    // Decides which script owns the campaign table: the one whose id is the World's scenario, if
    // there is such a script, and otherwise the one with the id "scenario".
    const bool named = std::any_of(scripts.begin(), scripts.end(),
                                   [&](const PackageScript& s) { return s.id() == world.package_scenario; });
    const std::string campaign_key = named ? world.package_scenario : std::string("scenario");
    for (const PackageScript& script : scripts) {
        // Held by pointer because the functions set up in add_api keep a reference to the Package,
        // which must not move when the vector grows.
        packages_.push_back(std::make_unique<Package>(script.package, script.id(), limits));
        Package& p = *packages_.back();
        // Must be settled before add_api, which reads it and then uses campaign_part without a
        // test of its own.
        p.campaign = world.campaign_part && !world.package_scenario.empty() && p.id == campaign_key;
        add_api(p);
        const sim::ScriptState* saved = saved_state(world, p.id);
        // A script from a saved game takes up its random stream where it was and counts as
        // started, so on_start does not run a second time.
        if (saved) {
            p.random.state = saved->random_state;
            p.random.increment = saved->random_increment;
            p.started = true;
        } else {
            p.random = seeded_stream(p.id, world);
        }
        // Runs after the random stream is set, since top level code may already draw from it, and
        // before the saved tables are loaded, so that what was saved replaces the starting values
        // the script gives itself. If the text fails to run, the script is stopped at once,
        // however few its errors.
        if (auto ran = p.sandbox.run(p.id, script.text); !ran.ok()) {
            fail(p, ran.error().message);
            p.stopped = true;
            continue;
        }
        // A table that cannot be loaded counts as one error, but the script goes on with what its
        // own code has set up.
        if (saved) {
            if (auto loaded = p.sandbox.load_table("state", saved->state); !loaded.ok())
                fail(p, loaded.error().message);
        }
        if (p.campaign) {
            // A saved game has its own copy of the campaign table, with the changes made during
            // this part. The bytes carried over from the part before are used only when the script
            // starts fresh; taking them after a load would undo those changes.
            const std::vector<std::uint8_t>& carried =
                saved ? saved->campaign : world.campaign_part->carried_bytes;
            if (auto loaded = p.sandbox.load_table("campaign", carried); !loaded.ok())
                fail(p, loaded.error().message);
        }
    }
}

GameScripts::~GameScripts() = default;

void GameScripts::add_api(Package& p) {
    // Every draw advances the stream that save_states stores, so a loaded game goes on with the
    // same numbers. The functions here capture this object and the Package by address, so both
    // must outlive the sandbox's use of them.
    p.sandbox.set_random([&p] { return p.random.next(); });
    // Printed text shares the queue of notes with the errors; the false marks it as no error.
    p.sandbox.set_print([this, &p](std::string_view printed) {
        report({p.id, std::string(printed), false});
    });
    // A registration that fails leaves the entry out; the script finds it missing.
    (void)p.sandbox.add_value("game", "package", text(p.package));
    // Takes only functions with a const host, so one that changes the game does not compile here.
    // The pointer is captured by value because the registered function outlives this call.
    const auto reads = [&](std::string_view name, GameResult (*function)(const GameScripts&, Arguments)) {
        (void)p.sandbox.add_function("game", name,
                                     [this, function](Arguments a) { return function(*this, a); });
    };
    reads("time", game_time);
    reads("markers", game_markers);
    reads("marker", game_marker);
    reads("in_marker", game_in_marker);
    reads("players", game_players);
    reads("player", game_player);
    // Only reads, but needs the calling package, so it fits none of the helpers and is registered
    // directly.
    reads("cities", game_cities);
    (void)p.sandbox.add_function("game", "goods",
                                 [this, &p](Arguments a) { return game_goods(*this, p, a); });
    reads("city", game_city);
    reads("ships", game_ships);
    reads("relation", game_relation);
    // The counterpart for functions that act on the game: they get the host without const, and
    // through it the simulation.
    const auto changes = [&](std::string_view name, GameResult (*function)(GameScripts&, Arguments)) {
        (void)p.sandbox.add_function("game", name,
                                     [this, function](Arguments a) { return function(*this, a); });
    };
    // Those that complete bare content names with the package's id.
    const auto packaged = [&](std::string_view name,
                              GameResult (*function)(GameScripts&, const Package&, Arguments)) {
        (void)p.sandbox.add_function("game", name,
                                     [this, &p, function](Arguments a) { return function(*this, p, a); });
    };
    changes("set_peace", game_set_peace);
    changes("set_trade", game_set_trade);
    packaged("build", game_build);
    changes("demolish", game_demolish);
    changes("destroy", game_destroy);
    changes("move_ship", game_move_ship);
    reads("units", game_units);
    packaged("add_unit", game_add_unit);
    packaged("add_ship", game_add_ship);
    changes("move_unit", game_move_unit);
    changes("attack_unit", game_attack_unit);
    changes("add_money", game_add_money);
    packaged("add_goods", game_add_goods);
    changes("win", game_win);
    changes("defeat", game_defeat);
    reads("mission", game_mission);
    packaged("set_mission", game_set_mission);
    packaged("message", game_message);
    // Scripts count the parts from 1, so a stored part of 0 reads as 1. Scripts that do not own
    // the campaign find neither value.
    if (p.campaign) {
        (void)p.sandbox.add_value("game", "campaign", text(world_.campaign_part->campaign));
        (void)p.sandbox.add_value("game", "part", number(std::int64_t{world_.campaign_part->part} + 1));
    }
}

void GameScripts::fail(Package& p, const std::string& message) {
    // The count is for the whole run: a handler that succeeds later does not lower it.
    ++p.errors;
    report({p.id, message, true});
    // The test of stopped keeps the closing note from being sent twice. The error itself has been
    // reported just before, so the notes arrive in order.
    if (p.errors >= kErrorsToStop && !p.stopped) {
        p.stopped = true;
        report(
            {p.id, "stopped for the rest of the game after " + std::to_string(p.errors) + " errors", true});
    }
}

void GameScripts::call(Package& p, std::string_view name, std::span<const Value> arguments) {
    // A handler the script does not define is no error, and a stopped script is passed over here
    // too. Loops over events can thus go on calling after a failure midway has stopped the script.
    if (p.stopped || !p.sandbox.has_function(name)) return;
    if (auto result = p.sandbox.call(name, arguments); !result.ok()) fail(p, result.error().message);
}

void GameScripts::report(ScriptNote note) {
    // When the queue is full the new note is dropped, so the earliest errors survive. show does
    // the opposite and keeps the latest messages.
    if (notes_.size() < kMostPending) notes_.push_back(std::move(note));
}

// At 256 pending the new message takes the oldest one's slot, so that a
// script posting in a loop does not move the other 255 for every post.
void GameScripts::show(ScriptMessage message) {
    if (messages_.size() < kMostPending) {
        messages_.push_back(std::move(message));
        return;
    }
    // With 256 pending and the oldest in slot 0, the next message goes into slot 0 and slot 1
    // becomes the oldest; after slot 255 the index returns to 0.
    messages_[oldest_message_] = std::move(message);
    oldest_message_ = (oldest_message_ + 1) % kMostPending;
}

std::vector<ScriptMessage> GameScripts::take_messages() {
    // Puts the messages back in the order they were posted. After one overwrite the newest is in
    // slot 0 and the oldest in slot 1, so turning by one moves the newest to the end. Before the
    // queue has been full the index is 0 and nothing moves.
    std::rotate(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(oldest_message_),
                messages_.end());
    // Has to go back to 0 together with the emptying, because show fills the list from the front
    // again.
    oldest_message_ = 0;
    return std::exchange(messages_, {});
}

std::vector<std::string> GameScripts::packages() const {
    std::vector<std::string> ids;
    // In the order in which the scripts were given, including those that have been stopped.
    for (const auto& p : packages_) ids.push_back(p->id);
    return ids;
}

void GameScripts::after_tick(sim::Simulation& simulation, const sim::TickEvents& events) {
    // Lent for the length of the handlers only. Functions that change the game test for null, so
    // calls made at other times are turned away.
    simulation_ = &simulation;
    // Each script gets all events of the tick before the next script gets its first.
    for (const auto& p : packages_) {
        dispatch(*p, events);
        dispatch_more(*p, events);
    }
    simulation_ = nullptr;
}

std::vector<sim::ScriptState> GameScripts::save_states() {
    std::vector<sim::ScriptState> states;
    for (const auto& owned : packages_) {
        Package& p = *owned;
        sim::ScriptState s;
        s.package = p.id;
        s.random_state = p.random.state;
        s.random_increment = p.random.increment;
        // A table that cannot be saved leaves its bytes empty, and the rest of the state is still
        // written.
        const auto save = [&](std::string_view name, std::vector<std::uint8_t>& into) {
            auto bytes = p.sandbox.save_table(name);
            if (bytes.ok()) {
                into = std::move(bytes).value();
            } else {
                // Reported directly and not through fail, so that saving a game neither adds to
                // the error count nor stops a script.
                report({p.id, bytes.error().message, true});
            }
        };
        save("state", s.state);
        if (p.campaign) save("campaign", s.campaign);
        states.push_back(std::move(s));
    }
    return states;
}

// --- dispatch ------------------------------------------------------------------------

void GameScripts::dispatch(Package& p, const sim::TickEvents& events) {
    // Marked before the call, so an on_start that fails is not tried again on the next tick. It
    // runs ahead of the tick's events, so the script can set itself up before its other handlers
    // are called.
    if (!p.started) {
        p.started = true;
        call(p, "on_start", {});
    }
    // Tables are made only for a handler the script has, and a tick without
    // events asks the script nothing.
    const auto wants = [&](std::string_view name) { return !p.stopped && p.sandbox.has_function(name); };
    if (!events.construction.empty() && wants("on_building_placed")) {
        for (const sim::ConstructionEvent& e : events.construction) {
            // Other construction events are not shown to scripts, and building_table needs the
            // type.
            if (e.kind != sim::ConstructionEvent::Kind::placed || e.type == nullptr) continue;
            const Value argument = building_table(world_, e);
            call(p, "on_building_placed", {&argument, 1});
        }
    }
    if (!events.houses.empty() && wants("on_house_changed")) {
        for (const sim::HouseEvent& e : events.houses) {
            const Value argument = house_table(e);
            call(p, "on_house_changed", {&argument, 1});
        }
    }
    // There is no test for the handlers first, as only two plain values are made and call does the
    // looking up. A win or a game over passes the player alone; a defeat passes the other player
    // as well.
    for (const sim::GameEvent& e : events.game) {
        const Value arguments[] = {player_value(e.player), player_value(e.other)};
        switch (e.kind) {
            case sim::GameEvent::Kind::won:
                call(p, "on_player_won", {arguments, 1});
                break;
            case sim::GameEvent::Kind::game_over:
                call(p, "on_game_over", {arguments, 1});
                break;
            case sim::GameEvent::Kind::defeated:
                call(p, "on_player_defeated", arguments);
                break;
            default:
                break;
        }
    }
    if (!events.cities.empty() && wants("on_city")) {
        for (const sim::CityEvent& e : events.cities) {
            const std::string_view kind = city_kind(static_cast<std::uint8_t>(e.kind));
            // Skipped before the table is made, because city_table adds up the residents of the
            // city.
            if (kind.empty()) continue;
            const Value argument = city_table(world_, e, kind);
            call(p, "on_city", {&argument, 1});
        }
    }
    if (!events.disasters.empty() && wants("on_disaster")) {
        for (const sim::DisasterEvent& e : events.disasters) {
            const Value argument = disaster_table(e);
            call(p, "on_disaster", {&argument, 1});
        }
    }
}

void GameScripts::dispatch_more(Package& p, const sim::TickEvents& events) {
    // Asked once for each group of events to save building tables in vain; call checks again for
    // every event.
    const auto wants = [&](std::string_view name) { return !p.stopped && p.sandbox.has_function(name); };
    if (!events.volcanoes.empty() && wants("on_volcano")) {
        for (const sim::VolcanoEvent& e : events.volcanoes) {
            const Value argument = volcano_table(e);
            call(p, "on_volcano", {&argument, 1});
        }
    }
    if (!events.islands.empty() && wants("on_drought")) {
        for (const sim::IslandEvent& e : events.islands) {
            const auto kind = static_cast<std::uint8_t>(e.kind);
            // Only the start and the end of a drought are shown; other island events are dropped.
            if (kind > 1) continue;
            const Value argument =
                table({{"kind", text(kind == 0 ? "started" : "over")}, {"island", number(e.island)}});
            call(p, "on_drought", {&argument, 1});
        }
    }
    if (!events.ships.empty() && wants("on_ship")) {
        for (const sim::ShipEvent& e : events.ships) {
            const ShipKind* kind = ship_kind(static_cast<std::uint8_t>(e.kind));
            // A kind without a row in kShipKinds is not for scripts.
            if (kind == nullptr) continue;
            const Value argument = ship_table(world_, e, *kind);
            call(p, "on_ship", {&argument, 1});
        }
    }
    if (!events.military.empty() && wants("on_military")) {
        for (const sim::MilitaryEvent& e : events.military) {
            const std::string_view kind = military_kind(static_cast<std::uint8_t>(e.kind));
            if (kind.empty()) continue;
            const Value argument = military_table(e, kind);
            call(p, "on_military", {&argument, 1});
        }
    }
    if (!events.diplomacy.empty() && wants("on_diplomacy")) {
        for (const sim::DiplomacyNotice& e : events.diplomacy) {
            const std::string_view kind = diplomacy_kind(static_cast<std::uint8_t>(e.kind));
            if (kind.empty()) continue;
            const Value argument = diplomacy_table(e, kind);
            call(p, "on_diplomacy", {&argument, 1});
        }
    }
    // Comes last, so on_second sees what the tick's other handlers have done. It is called only
    // when the game time is an exact multiple of 1000: at 5000 ms the script gets 5, at 5100 ms
    // nothing.
    if (world_.time_ms % 1000 == 0) {
        const Value seconds = number(static_cast<std::int64_t>(world_.time_ms / 1000));
        call(p, "on_second", {&seconds, 1});
    }
}

}  // namespace tavro::script
