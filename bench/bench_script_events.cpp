// The game scripts' host on the scaled game with 8 package scripts that define
// every handler, read every entry of their arguments and ask game.time and
// game.player once each: one tick of 32 mixed events, beside a reference of
// the same scripts in 8 plain states of the same Lua library with the
// sandbox's count hook, each handler called with lua_pcall and its argument
// table pushed through the C API, and game.time and game.player two plain C
// functions that push the same values; and a tick without events, which
// makes no Lua call at all.
//
// Expected: events/kit at most 3 times events/reference (about 1.9 measured);
// a tick without events at most 4 µs (about 0.1 µs).
#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bench/compare.h"
#include "bench/scaled_game.h"
#include "halvkit/core/text_encoding.h"
#include "script/game_scripts.h"
#include "sim/simulation.h"

// A namespace of its own: the check build compiles the benchmarks together.
namespace script_events {

namespace ts = tavro::sim;
namespace tsc = tavro::script;

// Both sides run this same text. Each handler passes its table's entries on to count, which adds
// their number, the time and the player's money to a global, so no value read goes unused.
// select("#", ...) counts nils as well, so an entry missing from a table is still looked up and
// counted and raises no error.
const char* const kScript = R"(
seen = 0
local function count(...)
  local player = game.player(0)
  seen = seen + select("#", ...) + game.time() + (player and player.money or 0)
end
function on_start() end
function on_building_placed(t) count(t.building, t.island, t.x, t.y, t.player) end
function on_house_changed(t) count(t.kind, t["class"], t.island, t.x, t.y) end
function on_player_won(p) count(p) end
function on_game_over(p) count(p) end
function on_player_defeated(p, o) count(p, o) end
function on_city(t) count(t.kind, t.island, t.city, t.player, t.good, t.level, t.minutes, t.inhabitants) end
function on_disaster(t) count(t.kind, t.disaster, t.island, t.x, t.y, t.city, t.player, t.spread) end
function on_volcano(t) count(t.kind, t.island, t.x, t.y) end
function on_drought(t) count(t.kind, t.island) end
function on_ship(t)
  count(t.kind, t.ship, t.player, t.other, t.island, t.city, t.x, t.y, t.good, t.amount, t.money)
end
function on_military(t) count(t.kind, t.player, t.owner, t.island, t.x, t.y) end
function on_diplomacy(t) count(t.kind, t.from, t.to, t.against) end
function on_second(s) count(s) end
)";

// Also the number of plain states, so that both sides hold eight copies of the script.
constexpr int kScripts = 8;

// The tick's 32 events, 4 of each of 8 kinds, named after places of the World.
struct Events {
    std::vector<ts::ConstructionEvent> construction;
    std::vector<ts::HouseEvent> houses;
    std::vector<ts::CityEvent> cities;
    std::vector<ts::DisasterEvent> disasters;
    std::vector<ts::VolcanoEvent> volcanoes;
    std::vector<ts::ShipEvent> ships;
    std::vector<ts::MilitaryEvent> military;
    std::vector<ts::DiplomacyNotice> diplomacy;

    // Needs a World with at least one city and a table with at least four building types, as it
    // reads the first city and types 0 to 3 without a check.
    Events(const ts::World& world, const tavro::assets::BuildingTable& buildings) {
        const ts::City& city = world.cities.front();
        for (int i = 0; i < 4; ++i) {
            ts::ConstructionEvent placed;
            placed.island = city.island;
            placed.city = city.number;
            placed.x = i;
            placed.y = 2 * i;
            // Points into the caller's table, so that table must stay in place as long as the
            // events are used; reference_calls reads the id through this pointer.
            placed.type = &buildings.types[static_cast<std::size_t>(i)];
            construction.push_back(placed);
            // i % 3 runs through the kinds 0, 1, 2 and 0 again.
            houses.push_back({static_cast<ts::HouseEvent::Kind>(i % 3), city.island, 4, 5, 2});
            ts::CityEvent c;
            // Even rounds give a shortage and odd ones hunger, so the four city events are two of
            // each; the ship events below alternate in the same way.
            c.kind = i % 2 == 0 ? ts::CityEvent::Kind::shortage : ts::CityEvent::Kind::hunger;
            c.island = city.island;
            c.city = city.number;
            c.player = city.owner;
            c.ware = 22;
            cities.push_back(c);
            disasters.push_back(
                {ts::DisasterEvent::Kind::started, 2, city.island, 3, 3, city.number, city.owner, 1});
            volcanoes.push_back({static_cast<std::uint8_t>(i), 1, 2, 3});
            ts::ShipEvent s;
            s.kind = i % 2 == 0 ? ts::ShipEvent::Kind::traded : ts::ShipEvent::Kind::attacked;
            s.ship = 7;
            s.player = 0;
            s.other = 1;
            s.detail = 22;
            s.value = 40;
            s.money = 900;
            ships.push_back(s);
            ts::MilitaryEvent m;
            m.kind = ts::MilitaryEvent::Kind::soldier_killed;
            m.subject.kind = ts::Target::kBuilding;
            m.actor_player = 0;
            m.subject_player = 1;
            military.push_back(m);
            ts::DiplomacyNotice d;
            d.kind = ts::DiplomacyNotice::Kind::peace_offered;
            d.to = 1;
            d.from = 0;
            diplomacy.push_back(d);
        }
    }

    // The braces fill the fields by position, so the order here must match that of ts::TickEvents.
    // The two empty pairs stand for lists in which this tick has no events.
    ts::TickEvents spans() const {
        return {construction, houses, {}, cities, disasters, volcanoes, {}, ships, military, diplomacy};
    }
};

// What the reference pushes for each event: the handler and its table.
using Field = std::pair<const char*, std::variant<std::int64_t, std::string, bool>>;
// The handler and the keys of the fields are plain pointers that own nothing. They may be kept
// because reference_calls fills them with string literals only.
struct Call {
    const char* handler;
    std::vector<Field> fields;
};

// Prepares the reference's calls before any timing, so the timed part only pushes finished values.
// The numbers mostly come from the events, while the kinds and goods are fixed words: all four
// house events say "upgraded", whatever their own kind. The calls come out grouped by kind of
// event, four to a group, 32 in all.
std::vector<Call> reference_calls(const Events& e) {
    std::vector<Call> calls;
    for (const auto& c : e.construction)
        calls.push_back({"on_building_placed",
                         {{"building", std::int64_t{c.type->id}},
                          {"island", std::int64_t{c.island}},
                          {"x", std::int64_t{c.x}},
                          {"y", std::int64_t{c.y}},
                          {"player", std::int64_t{0}}}});
    for (const auto& h : e.houses)
        calls.push_back({"on_house_changed",
                         {{"kind", std::string("upgraded")},
                          {"class", std::int64_t{h.resident_class}},
                          {"island", std::int64_t{h.island}},
                          {"x", std::int64_t{h.x}},
                          {"y", std::int64_t{h.y}}}});
    // Leaves out level and minutes, which the script's on_city also asks for; there they read as
    // nil.
    for (const auto& c : e.cities)
        calls.push_back({"on_city",
                         {{"kind", std::string("shortage")},
                          {"island", std::int64_t{c.island}},
                          {"city", std::int64_t{c.city}},
                          {"player", std::int64_t{c.player}},
                          {"good", std::string("halvoria:tools")},
                          {"inhabitants", std::int64_t{500}}}});
    for (const auto& d : e.disasters)
        calls.push_back({"on_disaster",
                         {{"kind", std::string("started")},
                          {"disaster", std::string("fire")},
                          {"island", std::int64_t{d.island}},
                          {"x", std::int64_t{d.x}},
                          {"y", std::int64_t{d.y}},
                          {"city", std::int64_t{d.city}},
                          {"player", std::int64_t{d.player}},
                          {"spread", true}}});
    for (const auto& v : e.volcanoes)
        calls.push_back({"on_volcano",
                         {{"kind", std::string("erupted")},
                          {"island", std::int64_t{v.island}},
                          {"x", std::int64_t{v.x}},
                          {"y", std::int64_t{v.y}}}});
    // The entry for the city is filled from the event's other field, and the island keeps the
    // value a new ShipEvent has, as Events sets none.
    for (const auto& s : e.ships)
        calls.push_back({"on_ship",
                         {{"kind", std::string("traded")},
                          {"ship", std::int64_t{s.ship}},
                          {"player", std::int64_t{s.player}},
                          {"island", std::int64_t{s.island}},
                          {"city", std::int64_t{s.other}},
                          {"good", std::string("halvoria:tools")},
                          {"amount", std::int64_t{s.value}},
                          {"money", std::int64_t{s.money}}}});
    // Island, x and y belong to the subject of the event, of which Events sets only the kind.
    for (const auto& m : e.military)
        calls.push_back({"on_military",
                         {{"kind", std::string("soldier_killed")},
                          {"player", std::int64_t{m.actor_player}},
                          {"owner", std::int64_t{m.subject_player}},
                          {"island", std::int64_t{m.subject.island}},
                          {"x", std::int64_t{m.subject.x}},
                          {"y", std::int64_t{m.subject.y}}}});
    for (const auto& d : e.diplomacy)
        calls.push_back({"on_diplomacy",
                         {{"kind", std::string("peace_offered")},
                          {"from", std::int64_t{d.from}},
                          {"to", std::int64_t{d.to}}}});
    return calls;
}

// Does nothing, so that what the reference pays for is the hook being called, not any work in it.
void count_only(lua_State*, lua_Debug*) {}

// plain_time and plain_player have the signature of Lua C functions and take no World, so they
// find it here. Setup sets it before any handler can run.
const ts::World* g_world = nullptr;

int plain_time(lua_State* lua) {
    // Whole seconds by integer division: the 1050 ms that Setup sets give 1.
    lua_pushinteger(lua, static_cast<lua_Integer>(g_world->time_ms / 1000));
    return 1;
}

// The same entries as the host's player table, from the same World.
int plain_player(lua_State* lua) {
    // Raises a Lua error if the argument is no integer. The lua_pcall in Plain::call catches it,
    // and the program then aborts.
    const lua_Integer number = luaL_checkinteger(lua, 1);
    // The sign is tested first, because a negative number cast to size_t would turn into a huge
    // index. A number without a player gives nil, which the script's count takes as no money.
    if (number < 0 || static_cast<std::size_t>(number) >= g_world->players.size()) {
        lua_pushnil(lua);
        return 1;
    }
    const ts::Player& p = g_world->players[static_cast<std::size_t>(number)];
    // Added up anew at each call, over every resident class of every city the player owns, so the
    // cost grows with the number of cities in the World.
    std::uint64_t inhabitants = 0;
    for (const ts::City& city : g_world->cities) {
        if (city.owner == number)
            for (const std::uint32_t r : city.residents) inhabitants += r;
    }
    const std::string name = halvkit::core::cp1252_to_utf8(p.name);
    // Room for the eight entries set below, so the table need not grow while it is filled.
    lua_createtable(lua, 0, 8);
    lua_pushinteger(lua, number);
    lua_setfield(lua, -2, "id");
    lua_pushlstring(lua, name.data(), name.size());
    lua_setfield(lua, -2, "name");
    lua_pushstring(lua, p.kind == ts::PlayerKind::human      ? "human"
                        : p.kind == ts::PlayerKind::computer ? "computer"
                                                             : "neutral");
    lua_setfield(lua, -2, "role");
    // Without factions in the World the entry is left out and reads as nil. A player's faction
    // beyond the list falls back to the first one, so the index stays in range.
    if (!g_world->factions.empty()) {
        const std::string& faction =
            g_world->factions[p.faction < g_world->factions.size() ? p.faction : 0].id;
        lua_pushlstring(lua, faction.data(), faction.size());
        lua_setfield(lua, -2, "faction");
    }
    lua_pushinteger(lua, p.gold);
    lua_setfield(lua, -2, "money");
    lua_pushinteger(lua, static_cast<lua_Integer>(inhabitants));
    lua_setfield(lua, -2, "inhabitants");
    lua_pushboolean(lua, p.state == ts::PlayerState::active);
    lua_setfield(lua, -2, "playing");
    lua_pushboolean(lua, p.won != 0);
    lua_setfield(lua, -2, "won");
    return 1;
}

class Plain {
public:
    // Each object has a Lua state of its own, so the script's global seen is separate for each
    // copy. The script looks up game.time and game.player only when a handler runs, but its top
    // level must run here to define the handlers.
    Plain() : lua_(luaL_newstate()) {
        luaL_openlibs(lua_);
        lua_createtable(lua_, 0, 2);
        lua_pushcfunction(lua_, plain_time);
        lua_setfield(lua_, -2, "time");
        lua_pushcfunction(lua_, plain_player);
        lua_setfield(lua_, -2, "player");
        lua_setglobal(lua_, "game");
        if (luaL_dostring(lua_, kScript) != LUA_OK) std::abort();
        // Set after the script has run, so loading it is not hooked. From here on the hook fires
        // after every 1,000 instructions of the state.
        lua_sethook(lua_, count_only, LUA_MASKCOUNT, 1000);
    }
    ~Plain() { lua_close(lua_); }
    // The destructor closes the state, so a copy would close the same one twice.
    Plain(const Plain&) = delete;
    Plain& operator=(const Plain&) = delete;

    // Pushes the handler and then its table, and lua_pcall takes both off again and leaves no
    // result. The stack is therefore as high after a call as before it, however many iterations
    // run.
    void call(const Call& c) {
        lua_getglobal(lua_, c.handler);
        // Sized for exactly the fields to come, so filling it causes no rehash.
        lua_createtable(lua_, 0, static_cast<int>(c.fields.size()));
        for (const auto& [key, value] : c.fields) {
            if (const auto* n = std::get_if<std::int64_t>(&value)) {
                lua_pushinteger(lua_, *n);
            } else if (const auto* t = std::get_if<std::string>(&value)) {
                lua_pushlstring(lua_, t->data(), t->size());
            } else {
                lua_pushboolean(lua_, std::get<bool>(value));
            }
            // With the value on top, the table lies at -2. lua_setfield pops the value, which
            // leaves the table on top for the next field or the call.
            lua_setfield(lua_, -2, key);
        }
        // A handler that the script doesn't define would be pushed as nil and fail here as well,
        // so a misspelt name ends the program instead of being timed.
        if (lua_pcall(lua_, 1, 0, 0) != LUA_OK) std::abort();
    }

private:
    lua_State* lua_;
};

// The order of the members matters: they are destroyed from the last to the first, so the
// simulation and the host, both made from the game's World, go before the game itself.
struct Setup {
    tavro_bench::ScaledGame game;
    std::unique_ptr<ts::Simulation> simulation;
    std::unique_ptr<tsc::GameScripts> host;
    std::unique_ptr<Events> events;
    std::vector<Call> calls;
    std::vector<std::unique_ptr<Plain>> plains;

    Setup() {
        // Without a World everything below stays empty. The benchmarks test host for this and skip
        // themselves with the game's error.
        if (!game.world) return;
        g_world = &*game.world;
        simulation = std::make_unique<ts::Simulation>(*game.world, game.buildings, game.figures, ts::Rules{});
        std::vector<tsc::PackageScript> scripts;
        for (int i = 0; i < kScripts; ++i) scripts.push_back({"bench" + std::to_string(i), kScript, ""});
        host = std::make_unique<tsc::GameScripts>(std::move(scripts), *game.world);
        // Between two seconds: no on_second, and on_start is done with.
        game.world->time_ms = 1050;
        // The only call of after_tick outside the timed loops. No benchmark calls
        // simulation->tick(), so the clock is not moved on from 1050 by them and each later call
        // sees the same second.
        host->after_tick(*simulation, {});
        events = std::make_unique<Events>(*game.world, game.buildings);
        calls = reference_calls(*events);
        for (int i = 0; i < kScripts; ++i) plains.push_back(std::make_unique<Plain>());
    }
};

// The benchmark functions receive only their State, so they reach the shared setup through this
// pointer. main sets it before anything is registered.
Setup* g_setup = nullptr;

void events_kit(benchmark::State& state) {
    if (!g_setup->host) return state.SkipWithError(g_setup->game.error.c_str());
    // Put together once before the loop, so each iteration hands over the same 32 events and times
    // only the host's work on them.
    const ts::TickEvents events = g_setup->events->spans();
    for (auto _ : state) g_setup->host->after_tick(*g_setup->simulation, events);
}

void events_reference(benchmark::State& state) {
    if (!g_setup->host) return state.SkipWithError(g_setup->game.error.c_str());
    for (auto _ : state) {
        // One iteration makes 8 × 32 = 256 calls, the work of one tick over all scripts. Each
        // state gets all its events before the next state has its turn.
        for (const auto& plain : g_setup->plains) {
            for (const Call& call : g_setup->calls) plain->call(call);
        }
    }
}

void quiet_tick(benchmark::State& state) {
    if (!g_setup->host) return state.SkipWithError(g_setup->game.error.c_str());
    // The empty braces are a tick without events; what is timed is the host finding that there is
    // nothing to pass on.
    for (auto _ : state) g_setup->host->after_tick(*g_setup->simulation, {});
}

}  // namespace script_events

int main(int argc, char** argv) {
    using namespace script_events;
    // Lives in main until run_and_compare has returned, so g_setup and g_world stay valid
    // throughout the benchmarks.
    Setup setup;
    g_setup = &setup;
    benchmark::RegisterBenchmark("events/kit", events_kit)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("events/reference", events_reference)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("quiet_tick", quiet_tick)->Unit(benchmark::kMicrosecond);
    return tavro_bench::run_and_compare(argc, argv);
}
