/*
 * Exercises the host that runs Lua scripts from packages and scenarios: script texts are read from
 * disk, loaded over a small World, driven tick by tick, and judged by the notes they leave. A
 * chunk runs while its host is being built, so its output can be taken before any tick. Saved
 * states, the campaign part and the scenario's id are put into the World before the host that
 * takes them up is built, and the clock is set before the tick that reads it. Taking notes empties
 * the list, so each take covers just what happened since the last one. The event tests load a
 * recording script that prints every handler call as one line, which turns the mapping from events
 * to calls into a comparison of strings.
 */
#include "script/game_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvkit/core/checksums.h"
#include "halvkit/core/files.h"
#include "sim/simulation.h"
#include "tests/assets/package_fixture.h"
#include "tests/sim/simulation_fixture.h"
#include "tests/support/temp_folder.h"

namespace tavro::script {
namespace {

namespace fs = std::filesystem;
using Notes = std::vector<ScriptNote>;
using Lines = std::vector<std::string>;

// A small game with a Simulation over it; scripts made over its World.
struct ScriptGame {
    // Declared before the simulation, which is initialised from its world, buildings and figures;
    // members are built in this order and destroyed in reverse.
    sim::fixture::Game game;
    sim::Simulation simulation{game.world, game.buildings, game.figures, sim::Rules{}};

    // A fixed seed gives the World's main stream the same state in each run, and the scripts' own
    // streams are derived from that state.
    ScriptGame() { game.world.seed_random(1719); }
    // A test's host is declared after its ScriptGame and so is destroyed first. A pointer left in
    // the simulation would then refer to a dead host, so it is cleared before the simulation
    // itself goes.
    ~ScriptGame() { simulation.script_host = nullptr; }

    // Building a host runs the chunks, so errors and prints at the top of a script are already
    // noted when this returns. The three strings of a PackageScript are the package's id, the
    // script's text and the scenario's id, the last one empty for the package's own script.
    GameScripts host(std::vector<PackageScript> scripts, halvkit::script::Limits limits = kGameLimits) {
        return GameScripts(std::move(scripts), game.world, limits);
    }
};

// The printed texts of the notes, errors marked.
Lines texts(const Notes& notes) {
    // An error note {"bad", "at the top", true} becomes "! bad at the top"; an ordinary one has no
    // mark. The brackets around the choice of mark are needed, since without them the package and
    // text would belong to the second branch alone and errors would lose both.
    Lines lines;
    for (const ScriptNote& note : notes)
        lines.push_back((note.error ? "! " : "") + note.package + " " + note.text);
    return lines;
}

// Of five packages two yield a script. A missing script.lua, or a folder of that name, is passed
// over without a word, while a file that is there but cannot be read adds a problem that names the
// package and the file.
TEST(GameScriptFiles, PackageScriptsAndScenarioScriptsAreRead) {
    tavro_test::TempFolder temp("game_script_files");
    const auto package = [&](const char* id) {
        assets::ModPackage made;
        made.id = id;
        made.folder = temp.path / id;
        return made;
    };
    const assets::ModPackage plain = package("plain");
    const assets::ModPackage marked = package("marked");
    const assets::ModPackage folder = package("folder");
    const assets::ModPackage none = package("none");
    tavro_test::put_text(plain.folder / "script.lua", "x = 1");
    // The text starts with a UTF-8 byte order mark, and the reader has to drop it: "y = 2" is
    // expected below. The hex escape ends at the y because that is no hex digit; a text starting
    // with a digit or a to f would be swallowed by the escape.
    tavro_test::put_text(marked.folder / "script.lua", "\xEF\xBB\xBFy = 2");
    fs::create_directories(folder.folder / "script.lua");
    fs::create_directories(none.folder);
    // A file too large to read, made sparse so that it takes no room.
    const assets::ModPackage big = package("big");
    // resize_file works on an existing file, so an empty one is written first. The new size is one
    // byte over the limit, the smallest that must be refused.
    tavro_test::put_text(big.folder / "script.lua", "");
    fs::resize_file(big.folder / "script.lua", halvkit::core::kMaxFileSize + 1);
    const std::vector<assets::ModPackage> packages = {plain, marked, folder, big, none};
    Lines problems;
    EXPECT_EQ(read_package_scripts(packages, problems),
              (std::vector<PackageScript>{{"plain", "x = 1", ""}, {"marked", "y = 2", ""}}));
    // The assertion ends the test here if the count is wrong, because the next line indexes the
    // first problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].starts_with("big/script.lua: ")) << problems[0];
    // Emptied so that the count at the end covers the scenario reads alone. Of those three, the
    // one with no path and the one that succeeds add nothing.
    problems.clear();

    assets::PackageScenario scenario;
    scenario.id = "plain:bay";
    scenario.package = "plain";
    EXPECT_FALSE(read_scenario_script(scenario, problems)) << "no script named";
    // The file lies in the other package's folder, yet the result carries "plain": the package
    // comes from the scenario, not from the path.
    scenario.script = marked.folder / "script.lua";
    EXPECT_EQ(read_scenario_script(scenario, problems), (PackageScript{"plain", "y = 2", "plain:bay"}));
    // A scenario that names a script expects it to exist, so a missing file is a problem here,
    // unlike a package without a script.lua. The problem starts with the scenario's id.
    scenario.script = plain.folder / "gone.lua";
    EXPECT_FALSE(read_scenario_script(scenario, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].starts_with("plain:bay: its script: ")) << problems[0];
}

// Two scripts share the package "two". Both see that name in game.package, but the scenario's
// script is listed and noted as "two:bay", which keeps them apart. Outside a campaign
// game.campaign is nil, and print joins its values with a tab.
TEST(GameScripts, EachScriptSeesItsOwnPackageAndPrintsUnderItsId) {
    ScriptGame g;
    GameScripts host = g.host({{"one", "print(game.package, game.campaign)", ""},
                               {"two", "print(game.package)", ""},
                               {"two", "print(game.package)", "two:bay"}});
    EXPECT_EQ(host.packages(), (Lines{"one", "two", "two:bay"}));
    EXPECT_EQ(texts(host.take_notes()), (Lines{"one one\tnil", "two two", "two:bay two"}));
    EXPECT_TRUE(host.take_notes().empty());
}

// The first draw of math.random(0) is two PCG32 steps of the stream seeded
// from XXH64 of the id and the World's main stream.
std::int64_t first_draw(const std::string& id, const sim::World& world) {
    // The id's hash enters both the increment and the starting state, so "pk" and "pk:bay" draw
    // from different streams over the same World.
    const std::uint64_t k =
        halvkit::core::xxh64({reinterpret_cast<const std::uint8_t*>(id.data()), id.size()}, 0);
    halvkit::core::Random random;
    // The increment has to be odd for the generator to run through its full period; 2k + 1 is odd
    // for every k, also when the product wraps at 64 bits.
    random.increment = 2 * k + 1;
    // This is the usual PCG32 seeding written in one go: a step from state 0 leaves just the
    // increment, the seed (hash xor World state) is added, and a second step multiplies and adds
    // the increment again. All of it wraps at 64 bits.
    random.state = ((k ^ world.random[0].state) + random.increment) * halvkit::core::Random::kMultiplier +
                   random.increment;
    // The first step gives the upper half. It has its own statement because the order of two calls
    // within one expression is not fixed. Halves of 1 and 2 give 4294967298; an upper half with
    // its top bit set gives a negative number, as Lua's signed integers do.
    const std::uint64_t high = random.next();
    return static_cast<std::int64_t>(high << 32 | random.next());
}

TEST(GameScripts, RandomStreamsAreSeededFromTheIdAndTheWorldAndContinueAfterARestore) {
    ScriptGame g;
    const std::string script =
        "state = {}\nfunction on_second() state.draw = math.random(0) print(state.draw) end";
    const auto before = g.game.world.random[0];
    GameScripts host = g.host({{"pk", script, ""}, {"pk", script, "pk:bay"}});
    EXPECT_EQ(g.game.world.random[0], before) << "read, not advanced";
    // A whole second, so on_second is called. The World's main stream has not moved since the host
    // was built, so first_draw can still work from it below.
    g.game.world.time_ms = 1000;
    host.after_tick(g.simulation, {});
    EXPECT_EQ(texts(host.take_notes()),
              (Lines{"pk " + std::to_string(first_draw("pk", g.game.world)),
                     "pk:bay " + std::to_string(first_draw("pk:bay", g.game.world))}));

    // The next draws, from the host that goes on and from one restored from its states.
    g.game.world.scripts = host.save_states();
    // The chunk runs again here and makes a fresh state table; the saved states in the World then
    // have to bring back both the table and the place in the random stream.
    GameScripts restored = g.host({{"pk", script, ""}, {"pk", script, "pk:bay"}});
    g.game.world.time_ms = 2000;
    host.after_tick(g.simulation, {});
    restored.after_tick(g.simulation, {});
    const Lines next = texts(host.take_notes());
    EXPECT_EQ(texts(restored.take_notes()), next);
    // Equal draws alone would also come about if both hosts began their streams anew at each call,
    // so the second draw must differ from the first.
    EXPECT_NE(next[0], "pk " + std::to_string(first_draw("pk", g.game.world)));
    EXPECT_EQ(restored.save_states(), host.save_states());
}

TEST(GameScripts, OnStartComesOnceAndNeverToARestoredScript) {
    ScriptGame g;
    const std::string script = "function on_start() print('start') end";
    GameScripts host = g.host({{"pk", script, ""}});
    // 50 ms is no whole second. The second call at the same time finds the script already started.
    g.game.world.time_ms = 50;
    host.after_tick(g.simulation, {});
    host.after_tick(g.simulation, {});
    EXPECT_EQ(texts(host.take_notes()), (Lines{"pk start"}));

    // Saved before its first tick: a saved state, so it counts as started.
    GameScripts fresh = g.host({{"pk", script, ""}});
    g.game.world.scripts = fresh.save_states();
    GameScripts restored = g.host({{"pk", script, ""}});
    restored.after_tick(g.simulation, {});
    EXPECT_TRUE(restored.take_notes().empty());
}

TEST(GameScripts, TheTenthErrorStopsTheScript) {
    ScriptGame g;
    // Level 0 keeps Lua from putting the chunk's name and line before the message, so the note is
    // exactly "boom".
    GameScripts host = g.host({{"pk", "function on_second() error('boom', 0) end", ""}});
    g.game.world.time_ms = 1000;
    // The clock stands still at 1000, and each call still raises on_second, so one call makes one
    // error. Ten errors and the closing note make 11; calls 11 and 12 add nothing.
    for (int i = 0; i < 12; ++i) host.after_tick(g.simulation, {});
    const Notes notes = host.take_notes();
    ASSERT_EQ(notes.size(), 11u);
    EXPECT_EQ(notes[9], (ScriptNote{"pk", "boom", true}));
    EXPECT_EQ(notes[10], (ScriptNote{"pk", "stopped for the rest of the game after 10 errors", true}));

    // With 255 notes pending the error's own note is the last that fits.
    GameScripts full = g.host({{"pk", "function on_second() error('boom', 0) end", ""}});
    // 246 reported notes and nine errors make 255. The tenth error takes place 256, the last one,
    // and the note about stopping is dropped.
    for (int i = 0; i < 246; ++i) full.report({"other", "line", false});
    for (int i = 0; i < 10; ++i) full.after_tick(g.simulation, {});
    const Notes kept = full.take_notes();
    ASSERT_EQ(kept.size(), 256u);
    EXPECT_EQ(kept.back(), (ScriptNote{"pk", "boom", true}));
}

// The first script defines its handler before it fails, and the handler still is not called: an
// error in the chunk itself stops the script without the ten tries that handlers get. The second
// script's loop is cut off by the host's limits, which costs that call but leaves the script
// alive.
TEST(GameScripts, AFailingChunkStopsAtOnceAndAnEndlessLoopCostsOneError) {
    ScriptGame g;
    GameScripts host =
        g.host({{"bad", "function on_second() print('never') end\nerror('at the top', 0)", ""},
                {"loop", "function on_second(s) if s == 1 then while true do end end print(s) end", ""}},
               {33554432, 100000});
    // Takes the load error out, so that the two notes counted below both come from the looping
    // script.
    EXPECT_EQ(texts(host.take_notes()), (Lines{"! bad at the top"}));
    // Handlers get the time in whole seconds: 1000 ms passes 1 and enters the loop, 2000 ms passes
    // 2 and prints it.
    g.game.world.time_ms = 1000;
    host.after_tick(g.simulation, {});
    g.game.world.time_ms = 2000;
    host.after_tick(g.simulation, {});
    const Notes notes = host.take_notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(notes[0].error);
    EXPECT_EQ(notes[0].package, "loop");
    EXPECT_EQ(notes[1], (ScriptNote{"loop", "2", false})) << "the next call runs again";
}

TEST(GameScripts, AStateThatCannotBeSavedIsNotedButNotCounted) {
    ScriptGame g;
    // One string held four times: small in memory, four times as large saved.
    const std::string script =
        "local s = string.rep('x', 300000)\nstate = {s, s, s, s}\nfunction on_second() error('x', 0) end";
    // One copy of 300000 bytes fits under the first limit of 1048576, but written out four times
    // it comes to 1200000 and does not.
    GameScripts host = g.host({{"pk", script, ""}}, {1048576, 10000000});
    const auto states = host.save_states();
    // The script keeps its entry in the result even though saving failed; only its state is empty.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].state.empty());
    const Notes notes = host.take_notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].error);
    EXPECT_EQ(notes[0].package, "pk");
    // Nine errors more do not stop it: the failed save did not count.
    g.game.world.time_ms = 1000;
    for (int i = 0; i < 9; ++i) host.after_tick(g.simulation, {});
    for (const ScriptNote& note : host.take_notes())
        EXPECT_FALSE(note.text.starts_with("stopped")) << note.text;
}

TEST(GameScripts, TheCampaignScriptGetsItsCampaignAndCarriedTable) {
    ScriptGame g;
    // The carried table comes from a script that saved one.
    GameScripts maker = g.host({{"pk", "state = {gold = 7}", ""}});
    const std::vector<std::uint8_t> carried = maker.save_states()[0].state;
    ASSERT_FALSE(carried.empty());

    // Parts count from 0 in the World and from 1 in scripts, so the 1 here is printed as 2. In the
    // script below, "campaign and campaign.gold" gives nil where there is no campaign table
    // instead of raising an error.
    g.game.world.campaign_part = sim::World::CampaignPart{"pk:tour", 1, carried};
    // The carried table is loaded after the chunk ran, so the handlers see it.
    const std::string script =
        "function on_start() print(game.campaign, game.part, campaign and campaign.gold) end";
    // The scenario's own script is the campaign script if the host has one: "pk:bay" does.
    // "pk:gone" has none among the three, so the role falls to the script called "scenario".
    for (const auto& [scenario, campaign_id] :
         {std::pair<std::string, std::string>{"pk:bay", "pk:bay"}, {"pk:gone", "scenario"}}) {
        g.game.world.package_scenario = scenario;
        GameScripts host =
            g.host({{"pk", script, ""}, {"pk", script, "pk:bay"}, {"scenario", script, "scenario"}});
        host.after_tick(g.simulation, {});
        const Lines lines = texts(host.take_notes());
        for (const std::string& line : lines) {
            // The check runs both ways: the campaign script's line must end with the campaign's
            // values, and the lines of the other two must not.
            const bool campaign = line.starts_with(campaign_id + " ");
            EXPECT_EQ(line.ends_with("pk:tour\t2\t7"), campaign) << line;
        }
        const auto states = host.save_states();
        // The package field of a saved state holds the same id that notes use, such as "pk:bay",
        // which is why it can be compared with campaign_id.
        for (const sim::ScriptState& s : states) EXPECT_EQ(!s.campaign.empty(), s.package == campaign_id);
    }
}

// --- events ----------------------------------------------------------------------

constexpr std::string_view kRecorder = R"lua(
local function show(v)
  if type(v) ~= "table" then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = k .. "=" .. tostring(v[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end
local function recorder(name)
  return function(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[#parts + 1] = show((select(i, ...))) end
    print(name .. "(" .. table.concat(parts, ",") .. ")")
  end
end
on_start = recorder("on_start")
on_building_placed = recorder("on_building_placed")
on_house_changed = recorder("on_house_changed")
on_player_won = recorder("on_player_won")
on_game_over = recorder("on_game_over")
on_player_defeated = recorder("on_player_defeated")
on_city = recorder("on_city")
on_disaster = recorder("on_disaster")
on_volcano = recorder("on_volcano")
on_drought = recorder("on_drought")
on_ship = recorder("on_ship")
on_military = recorder("on_military")
on_diplomacy = recorder("on_diplomacy")
on_second = recorder("on_second")
)lua";

// The events of one tick, kept in vectors for the spans.
struct Events {
    std::vector<sim::ConstructionEvent> construction = {};
    std::vector<sim::HouseEvent> houses = {};
    std::vector<sim::GameEvent> game = {};
    std::vector<sim::CityEvent> cities = {};
    std::vector<sim::DisasterEvent> disasters = {};
    std::vector<sim::VolcanoEvent> volcanoes = {};
    std::vector<sim::IslandEvent> islands = {};
    std::vector<sim::ShipEvent> ships = {};
    std::vector<sim::MilitaryEvent> military = {};
    std::vector<sim::DiplomacyNotice> diplomacy = {};

    // The result only views these vectors, so the Events object must outlive its use and must not
    // be changed meanwhile.
    sim::TickEvents spans() const {
        return {construction, houses,  game,  cities,   disasters,
                volcanoes,    islands, ships, military, diplomacy};
    }
};

// The calls the recording script prints for one tick's events.
Lines calls(ScriptGame& g, const Events& events, std::uint64_t time_ms = 50) {
    // Each case gets a new host, so no script state carries over. The recorder sorts a table's
    // keys, because pairs has no fixed order, and counts arguments with select, so a nil argument
    // is printed too.
    GameScripts host = g.host({{"rec", std::string(kRecorder), ""}});
    host.after_tick(g.simulation, {});  // on_start
    (void)host.take_notes();
    // The default of 50 ms is no whole second, which keeps on_second out of the result.
    g.game.world.time_ms = time_ms;
    host.after_tick(g.simulation, events.spans());
    return texts(host.take_notes());
}

TEST(ScriptEvents, EachEventBecomesItsHandlersCallWithItsTable) {
    ScriptGame g;
    sim::City city;
    city.island = 1;
    city.number = 2;
    city.owner = 1;
    // Handlers get the sum over the groups: 10 + 20 + 5 = 35 inhabitants.
    city.residents = {10, 20, 5};
    g.game.world.add_city(city);
    // Registers ware 59 under a package's id, so the event that names 59 must show "pk:pearls" and
    // not a number.
    ASSERT_TRUE(g.game.world.goods.restore({59, "pk:pearls", 10, 2, "", {}}).ok());
    const assets::BuildingType* type = &g.game.buildings.types.front();
    const std::string building = "building=" + std::to_string(type->id);

    using CK = sim::ConstructionEvent::Kind;
    using HK = sim::HouseEvent::Kind;
    using GK = sim::GameEvent::Kind;
    using DK = sim::DisasterEvent::Kind;
    // Level and minutes are filled in for each kind, so the expected lines also show that a table
    // carries only the fields that fit its kind. Player 255 means none and leaves the key out, as
    // ware 0 does for the good.
    const auto city_event = [](int kind, std::uint8_t number) {
        sim::CityEvent e;
        e.kind = static_cast<sim::CityEvent::Kind>(kind);
        e.island = 1;
        e.city = number;
        e.player = kind == 0 ? 255 : 1;
        e.ware = kind == 6 ? 59 : kind == 0 ? 22 : 0;
        e.level = 3;
        e.minutes = 9;
        return e;
    };
    // Ship 0 stands for no ship and drops the key. The other field is read by kind: the city for a
    // trade, a player for sunk and sold, left out for an attack when it is 255.
    const auto ship = [](int kind, std::uint8_t other) {
        sim::ShipEvent e;
        e.kind = static_cast<sim::ShipEvent::Kind>(kind);
        e.ship = kind == 9 ? 0 : 44;
        e.player = 0;
        e.island = 2;
        e.other = other;
        e.detail = kind == 19 ? 3 : 0;
        e.value = 12;
        e.money = -300;
        e.x = 5;
        e.y = 6;
        return e;
    };
    // The subject's place is set each time, but only the cases with target 4 show island, x and y;
    // those with 0 or 5 do not.
    const auto military = [](int kind, std::uint8_t target) {
        sim::MilitaryEvent e;
        e.kind = static_cast<sim::MilitaryEvent::Kind>(kind);
        e.actor_player = 0;
        e.subject_player = 255;
        e.subject.kind = target;
        e.subject.island = 2;
        e.subject.x = 7;
        e.subject.y = 8;
        return e;
    };
    // Player 0 is a real player and must appear as from=0. All 14 kinds from 0 to 13 are sent and
    // ten lines are expected, so four kinds make no call.
    const auto notice = [](int kind) {
        sim::DiplomacyNotice e;
        e.kind = static_cast<sim::DiplomacyNotice::Kind>(kind);
        e.to = 1;
        e.from = 0;
        return e;
    };

    // The expected lines are the complete output, so an event without a line must stay silent: a
    // removed building, a placed one without a type, arch_allowed, withered crops, and city kinds
    // 4 and 7.
    const struct {
        const char* what;
        // Some events hold numbers outside the known ones, and they still reach the handler: house
        // kind 7 arrives as abandoned, volcano kind 9 as destroyed, and disaster 9 as a plague.
        Events events;
        // A placed building's player is looked up through its city: city 2 on island 1 belongs to
        // player 1, while city 7 on island 0 does not exist and the key is left out. An event of
        // the missing city 9 is still passed on, with 0 inhabitants.
        Lines calls;
    } cases[] = {
        {"buildings placed, of a city and of none",
         {.construction = {{CK::placed, 1, 3, -4, 2, {}, type},
                           {CK::placed, 0, 1, 1, 7, {}, type},
                           {CK::placed, 1, 3, 4, 2, {}, nullptr},
                           {CK::removed, 1, 3, 4, 2, {}, type}}},
         {"rec on_building_placed({" + building + ",island=1,player=1,x=3,y=-4})",
          "rec on_building_placed({" + building + ",island=0,x=1,y=1})"}},
        {"houses",
         {.houses = {{HK::upgraded, 1, 2, 3, 4},
                     {HK::downgraded, 1, 2, 3, 1},
                     {HK::abandoned, 1, 2, 3, 0},
                     {static_cast<HK>(7), 1, 2, 3, 2}}},
         {"rec on_house_changed({class=4,island=1,kind=upgraded,x=2,y=3})",
          "rec on_house_changed({class=1,island=1,kind=downgraded,x=2,y=3})",
          "rec on_house_changed({class=0,island=1,kind=abandoned,x=2,y=3})",
          "rec on_house_changed({class=2,island=1,kind=abandoned,x=2,y=3})"}},
        {"the game",
         {.game = {{GK::won, 1},
                   {GK::game_over, 255},
                   {GK::defeated, 0, 1},
                   {GK::defeated, 1, 255},
                   {GK::arch_allowed, 0}}},
         {"rec on_player_won(1)", "rec on_game_over(nil)", "rec on_player_defeated(0,1)",
          "rec on_player_defeated(1,nil)"}},
        {"cities, kind 4 silent and a gone city with none",
         {.cities = {city_event(0, 2), city_event(1, 2), city_event(2, 2), city_event(3, 2), city_event(4, 2),
                     city_event(5, 9), city_event(6, 2), city_event(7, 2)}},
         {"rec on_city({city=2,good=halvoria:tools,inhabitants=35,island=1,kind=shortage})",
          "rec on_city({city=2,inhabitants=35,island=1,kind=hunger,player=1})",
          "rec on_city({city=2,inhabitants=35,island=1,kind=level,level=3,player=1})",
          "rec on_city({city=2,inhabitants=35,island=1,kind=monument,player=1})",
          "rec on_city({city=9,inhabitants=0,island=1,kind=population,player=1})",
          "rec "
          "on_city({city=2,good=pk:pearls,inhabitants=35,island=1,kind=running_low,minutes=9,player=1})"}},
        {"disasters",
         {.disasters = {{DK::started, 2, 1, 4, 5, 2, 1, 1},
                        {DK::ended, 1, 1, 4, 5, 255, 255, 0},
                        {DK::burned_down, 9, 1, 4, 5, 2, 1, 0}}},
         {"rec on_disaster({city=2,disaster=fire,island=1,kind=started,player=1,spread=true,x=4,y=5})",
          "rec on_disaster({disaster=plague,island=1,kind=ended,spread=false,x=4,y=5})",
          "rec "
          "on_disaster({city=2,disaster=plague,island=1,kind=burned_down,player=1,spread=false,x=4,y=5})"}},
        {"volcanoes",
         {.volcanoes = {{0, 1, 2, 3}, {1, 1, 2, 3}, {2, 1, 2, 3}, {3, 1, 2, 3}, {9, 1, 2, 3}}},
         {"rec on_volcano({island=1,kind=erupted,x=2,y=3})", "rec on_volcano({island=1,kind=ended,x=2,y=3})",
          "rec on_volcano({island=1,kind=fire,x=2,y=3})", "rec on_volcano({island=1,kind=destroyed,x=2,y=3})",
          "rec on_volcano({island=1,kind=destroyed,x=2,y=3})"}},
        {"droughts",
         {.islands = {{sim::IslandEvent::Kind::drought_started, 3},
                      {sim::IslandEvent::Kind::drought_over, 3},
                      {sim::IslandEvent::Kind::crops_withered, 3}}},
         {"rec on_drought({island=3,kind=started})", "rec on_drought({island=3,kind=over})"}},
        {"ships, kind 2 silent and a trade without good",
         {.ships = {ship(1, 4), ship(2, 1), ship(3, 1), ship(8, 1), ship(9, 1), ship(12, 255), ship(13, 1),
                    ship(16, 1), ship(19, 1), ship(22, 1)}},
         {"rec on_ship({amount=12,city=4,island=2,kind=traded,money=-300,player=0,ship=44})",
          "rec on_ship({island=2,kind=island_discovered,player=0,ship=44})",
          "rec on_ship({kind=trader_arrived,player=0,ship=44})", "rec on_ship({kind=launched,player=0})",
          "rec on_ship({kind=attacked,player=0,ship=44})",
          "rec on_ship({kind=sunk,other=1,player=0,ship=44})",
          "rec on_ship({kind=pirate_appeared,player=0,ship=44})",
          "rec on_ship({good=halvoria:gold,island=2,kind=deposit_found,player=0,ship=44,x=5,y=6})",
          "rec on_ship({kind=sold,money=-300,other=1,player=0,ship=44})"}},
        {"military",
         {.military = {military(2, 4), military(3, 4), military(8, 0), military(9, 5), military(11, 4),
                       military(0, 4)}},
         {"rec on_military({island=2,kind=soldier_killed,player=0,x=7,y=8})",
          "rec on_military({island=2,kind=building_destroyed,player=0,x=7,y=8})",
          "rec on_military({kind=war_declared,player=0})", "rec on_military({kind=unit_trained,player=0})",
          "rec on_military({island=2,kind=troops_landed,player=0,x=7,y=8})"}},
        {"diplomacy",
         {.diplomacy = {notice(0), notice(1), notice(2), notice(3), notice(4), notice(5), notice(6),
                        notice(7), notice(8), notice(9), notice(10), notice(11), notice(12), notice(13)}},
         {"rec on_diplomacy({from=0,kind=peace_broken,to=1})",
          "rec on_diplomacy({from=0,kind=peace_offered,to=1})",
          "rec on_diplomacy({from=0,kind=peace_signed,to=1})",
          "rec on_diplomacy({from=0,kind=trade_ended,to=1})",
          "rec on_diplomacy({from=0,kind=trade_offered,to=1})",
          "rec on_diplomacy({from=0,kind=trade_signed,to=1})",
          "rec on_diplomacy({from=0,kind=alliance_offered,to=1})",
          "rec on_diplomacy({from=0,kind=alliance_signed,to=1})",
          "rec on_diplomacy({from=0,kind=alliance_ended,to=1})",
          "rec on_diplomacy({from=0,kind=help_asked,to=1})"}},
    };
    for (const auto& c : cases) {
        // All cases fail at the same line, so the trace tells which one it was.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(calls(g, c.events), c.calls);
    }
}

TEST(ScriptEvents, HandlersComeInTheirOrderAndEachScriptGetsAllItsCallsFirst) {
    ScriptGame g;
    Events events;
    events.diplomacy = {{sim::DiplomacyNotice::Kind::peace_signed, 1, 0}};
    events.military.resize(1);
    events.military[0].kind = sim::MilitaryEvent::Kind::peace_broken;
    events.ships = {{sim::ShipEvent::Kind::launched}};
    events.islands = {{sim::IslandEvent::Kind::drought_over, 1}};
    events.volcanoes = {{0, 1, 2, 3}};
    // The inner braces make one default event, not an empty list. Its values do not matter, as
    // only the handler's name is compared.
    events.disasters = {{}};
    events.cities = {{sim::CityEvent::Kind::hunger}};
    events.game = {{sim::GameEvent::Kind::won, 0}};
    events.houses = {{}};
    events.construction = {
        {sim::ConstructionEvent::Kind::placed, 0, 0, 0, 255, {}, &g.game.buildings.types[0]}};
    GameScripts host = g.host({{"a", std::string(kRecorder), ""}, {"b", std::string(kRecorder), ""}});
    // A new host at a whole second gets on_start and on_second around the events, so both ends of
    // the order are covered.
    g.game.world.time_ms = 3000;
    host.after_tick(g.simulation, events.spans());
    Lines order;
    // Cuts the line at the arguments, leaving for example "a on_start".
    for (const std::string& line : texts(host.take_notes())) order.push_back(line.substr(0, line.find('(')));
    Lines expected;
    for (const char* script : {"a", "b"}) {
        for (const char* handler :
             {"on_start", "on_building_placed", "on_house_changed", "on_player_won", "on_city", "on_disaster",
              "on_volcano", "on_drought", "on_ship", "on_military", "on_diplomacy", "on_second"}) {
            expected.push_back(std::string(script) + " " + handler);
        }
    }
    EXPECT_EQ(order, expected);
}

TEST(ScriptEvents, SecondsComeEveryTwentiethTickAndNeverWhilePaused) {
    ScriptGame g;
    // Both clocks start at 0, so the second boundaries fall on known ticks: 20 ticks to a second
    // are 50 ms each.
    g.game.world.time_ms = 0;
    g.simulation.clock_ms = 0;
    GameScripts host = g.host({{"pk", "function on_second(s) print(s) end", ""}});
    // From here the simulation calls the host from its own tick, where the other tests call
    // after_tick themselves.
    g.simulation.script_host = &host;
    Lines seen;
    for (int tick = 1; tick <= 40; ++tick) {
        g.simulation.tick();
        // Taken after each tick, so that a note can be tied to the tick that made it.
        for (const ScriptNote& note : host.take_notes())
            seen.push_back(std::to_string(tick) + ": " + note.text);
    }
    EXPECT_EQ(seen, (Lines{"20: 1", "40: 2"}));
    // The clock stands at 2000, a whole second, and a host called at an unchanged time would raise
    // on_second again. Silence therefore shows that paused ticks do not reach the handlers.
    g.simulation.paused = 1;
    for (int tick = 0; tick < 40; ++tick) g.simulation.tick();
    EXPECT_TRUE(host.take_notes().empty());
}

TEST(ScriptEvents, AStoppedScriptGetsNothing) {
    ScriptGame g;
    // on_start is defined before the chunk fails, so it exists and could be called. The load error
    // is taken out below, and anything noted after that would come from a stopped script.
    GameScripts host = g.host({{"pk", "function on_start() print('start') end\nerror('stop', 0)", ""}});
    (void)host.take_notes();
    Events events;
    events.game = {{sim::GameEvent::Kind::won, 0}};
    g.game.world.time_ms = 1000;
    host.after_tick(g.simulation, events.spans());
    EXPECT_TRUE(host.take_notes().empty());
}

// Covers the three outcomes: a built-in ware with a name (22), a registered package good (60), and
// the bare number for ids with neither (1 and 61).
TEST(ScriptEvents, GoodIdsOfWaresAndPackageGoods) {
    ScriptGame g;
    ASSERT_TRUE(g.game.world.goods.restore({60, "pk:pearls", 10, 2, "", {}}).ok());
    EXPECT_EQ(good_id(g.game.world, 22), "halvoria:tools");
    EXPECT_EQ(good_id(g.game.world, 1), "halvoria:1");
    EXPECT_EQ(good_id(g.game.world, 60), "pk:pearls");
    EXPECT_EQ(good_id(g.game.world, 61), "halvoria:61");
}

}  // namespace
}  // namespace tavro::script
