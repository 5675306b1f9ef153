/*
 * The reading side of the table game is checked here, from the C++ helpers that pick arguments
 * apart to the answers that scripts get for time, markers, players, cities, goods, ships and
 * relations. Most script tests hand pairs of call and expected text to expect_calls, which runs
 * them at the top level of one chunk. The later tests build their own hosts to watch the limits on
 * pending notes and messages, the random streams and the handler on_second, which runs from
 * after_tick or a simulation tick.
 */
#include "script/game_api.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/simulation.h"
#include "tests/script/api_game.h"

namespace tavro::script {
namespace {

using namespace fixture;
namespace hs = halvkit::script;

// The readers convert nothing: the float 3.0 and the string "3" are not the integer 3. Index 5 is
// past the end and answers like the nil at index 4, which lets a script leave out a trailing
// argument or write nil for it.
TEST(GameApiArguments, ReadersTakeOnlyTheirTypeAndAbsentIsMissing) {
    const std::vector<hs::Value> arguments = {hs::Value(std::int64_t{3}), hs::Value(3.0), hs::Value(true),
                                              hs::Value(std::string("3")), hs::Value()};
    EXPECT_EQ(integer_argument(arguments, 0), 3);
    for (std::size_t i : {1u, 2u, 3u, 4u, 5u}) EXPECT_FALSE(integer_argument(arguments, i)) << i;
    EXPECT_EQ(boolean_argument(arguments, 2), true);
    EXPECT_FALSE(boolean_argument(arguments, 0));
    ASSERT_NE(string_argument(arguments, 3), nullptr);
    EXPECT_EQ(*string_argument(arguments, 3), "3");
    // A missing string is a null pointer, so callers must test it before they read the text.
    EXPECT_EQ(string_argument(arguments, 9), nullptr);
    EXPECT_TRUE(nil_argument(arguments, 4));
    EXPECT_TRUE(nil_argument(arguments, 5));
    EXPECT_FALSE(nil_argument(arguments, 0));
    // The error's text starts with the function's name, here "game.city: ", which is the form the
    // script tests expect after "error: ".
    const halvkit::core::Error error = game_error("city", "the island and the city must be numbers");
    EXPECT_EQ(error.kind, halvkit::core::ErrorKind::script);
    EXPECT_EQ(error.message, "game.city: the island and the city must be numbers");
}

// A ware is named by an integer or by an id. An id without a package is completed with the calling
// package, so the same word can name a good for one package and nothing for another.
TEST(GameApiArguments, WareArgumentsNameTradeGoodsByNumberOrId) {
    ApiGame g;
    // The world gets a good of its own with number 60, so that a number above the built-in goods
    // can be accepted while 25 is still refused.
    ASSERT_TRUE(g.game.world.goods.restore({60, "harbour:pearls", 10, 2, "", {}}).ok());
    g.game.world.goods.list(60);
    const sim::World& w = g.game.world;
    // The ware sits at index 2 behind two nils, the place it has in game.goods after the island
    // and the city.
    const auto ware = [&](hs::Value value, std::string_view package = "harbour") {
        const std::vector<hs::Value> arguments = {hs::Value(), hs::Value(), std::move(value)};
        return ware_argument(w, package, arguments, 2);
    };
    using S = std::string;
    EXPECT_EQ(ware(hs::Value(std::int64_t{5})), 5);
    EXPECT_EQ(ware(hs::Value(std::int64_t{60})), 60);
    EXPECT_EQ(ware(hs::Value(S("pearls"))), 60) << "a bare name is the package's own";
    EXPECT_EQ(ware(hs::Value(S("harbour:pearls")), "other"), 60);
    // After "halvoria:" both a name and a plain number work: tools is 22, and 5 is ware 5.
    EXPECT_EQ(ware(hs::Value(S("halvoria:tools"))), 22);
    EXPECT_EQ(ware(hs::Value(S("halvoria:5"))), 5);
    // Numbers out of range must be refused and not cut to a byte, where 256 would become 0 and -1
    // would become 255. Bare "tools" fails because it is completed to harbour:tools, and "pearls"
    // fails because this loop asks for it as the package other.
    for (const hs::Value& none :
         {hs::Value(std::int64_t{0}), hs::Value(std::int64_t{1}), hs::Value(std::int64_t{25}),
          hs::Value(std::int64_t{255}), hs::Value(std::int64_t{256}), hs::Value(std::int64_t{-1}),
          hs::Value(5.0), hs::Value(S("tools")), hs::Value(S("pearls")), hs::Value(true), hs::Value()})
        EXPECT_FALSE(ware(none, none == hs::Value(S("pearls")) ? "other" : "harbour"))
            << ::testing::PrintToString(none.index());
    EXPECT_FALSE(ware_argument(w, "harbour", {}, 2)) << "fewer arguments";
}

TEST(GameApi, TimeMarkersAndPlayers) {
    ApiGame g;
    // Seconds are cut, not rounded, so 61999 ms read as 61. A marker ends before x plus width:
    // with x 10 and width 3, tile 12 is inside and 13 is not. An unknown marker or player number
    // gives nil or false, while an argument of the wrong type raises an error; extra arguments are
    // ignored. Names come out in UTF-8, so the byte E9 becomes C3 A9.
    expect_calls(
        g, {{"game.time()", "61"},
            {"game.time('ignored')", "61"},
            {"game.markers()",
             "{1={height=1 name=harbour shape=point width=1 x=5 y=6} "
             "2={height=2 name=bay shape=area width=3 x=10 y=20}}"},
            {"game.marker('bay')", "{height=2 name=bay shape=area width=3 x=10 y=20}"},
            {"game.marker('Bay')", "nil"},
            {"game.marker()", "error: game.marker: the marker's name must be a string"},
            {"game.marker(1)", "error: game.marker: the marker's name must be a string"},
            {"game.in_marker('bay', 12, 21)", "true"},
            {"game.in_marker('bay', 10, 20)", "true"},
            {"game.in_marker('bay', 13, 21)", "false"},
            {"game.in_marker('bay', 12, 22)", "false"},
            {"game.in_marker('bay', 9, 21)", "false"},
            {"game.in_marker('harbour', 5, 6)", "true"},
            {"game.in_marker('harbour', 6, 6)", "false"},
            {"game.in_marker('bay', -1, 21)", "false"},
            {"game.in_marker('nowhere', 1, 2)", "false"},
            {"game.in_marker(5, 'x')", "error: game.in_marker: the marker's name must be a string"},
            {"game.in_marker('bay', 12)", "error: game.in_marker: the tile's x and y must be numbers"},
            {"game.in_marker('bay', 12, 21.0)", "error: game.in_marker: the tile's x and y must be numbers"},
            {"game.players()", "{1=0 2=1 3=2 4=3}"},
            {"game.player(0)",
             "{faction=harbour:smugglers id=0 inhabitants=35 money=5000 name=Ren\xC3\xA9 "
             "playing=true role=human won=false}"},
            {"game.player(1)",
             "{faction=halvoria:settlers id=1 inhabitants=0 money=-20 name=Bruno "
             "playing=false role=computer won=false}"},
            {"game.player(2)",
             "{faction=halvoria:settlers id=2 inhabitants=0 money=0 name=Natives "
             "playing=true role=neutral won=false}"},
            {"game.player(3).won", "true"},
            {"game.player(-1)", "nil"},
            {"game.player(4)", "nil"},
            {"game.player(1.0)", "error: game.player: the player's number is missing"},
            {"game.player()", "error: game.player: the player's number is missing"},
            {"game.player('1')", "error: game.player: the player's number is missing"}});
}

// With no factions at all there is no first one to fall back on, so the field is missing from the
// player's table while the other fields still answer.
TEST(GameApi, AnEmptyFactionListGivesNoFaction) {
    ApiGame g;
    // The list is cleared before expect_calls builds its host, because the calls run during that
    // construction.
    g.game.world.factions.clear();
    expect_calls(g, {{"game.player(0).faction", "nil"}, {"game.player(0).name", "Ren\xC3\xA9"}});
}

TEST(GameApi, CitiesGoodsShipsAndRelations) {
    ApiGame g;
    // Numbers outside a field's range must not wrap onto something that exists: city 256 cut to a
    // byte would be city 0, and player -1 would be 255, the owner of the free city. In game.goods
    // the types of island and city are checked first, then the good, and only then whether the
    // city exists, so (70000, 0, 1) is an error about the good and (70000, 0, 5) is nil. The sunk
    // ship is missing from every list.
    expect_calls(g,
                 {{"#game.cities()", "4"},
                  {"#game.cities(nil)", "4"},
                  {"game.cities()[2]", "{city=1 island=1 name=Free}"},
                  {"game.cities(0)",
                   "{1={city=0 island=1 name=K\xC3\xB6nigshafen player=0} 2={city=0 island=2 name=Hill "
                   "player=0}}"},
                  {"#game.cities(300)", "0"},
                  {"#game.cities(-1)", "0"},
                  {"game.cities('0')", "error: game.cities: the player must be a number"},
                  {"game.cities(0.0)", "error: game.cities: the player must be a number"},
                  {"game.city(1, 0)",
                   "{city=0 classes={1=10 2=20} inhabitants=30 island=1 name=K\xC3\xB6nigshafen player=0}"},
                  {"game.city(3, 2)", "{city=2 classes={} inhabitants=0 island=3 name=Fort player=1}"},
                  {"game.city(1, 9)", "nil"},
                  {"game.city(70000, 0)", "nil"},
                  {"game.city(1, 256)", "nil"},
                  {"game.city(1)", "error: game.city: the island and the city must be numbers"},
                  {"game.city(1.0, 0)", "error: game.city: the island and the city must be numbers"},
                  {"game.goods(1, 0, 5)", "2"},
                  {"game.goods(1, 0, 'halvoria:5')", "2"},
                  {"game.goods(1, 0, 2)", "0"},
                  {"game.goods(1, 0, 24)", "0"},
                  {"game.goods(1, 1, 5)", "0"},
                  {"game.goods(70000, 0, 5)", "nil"},
                  {"game.goods(1, -1, 5)", "nil"},
                  {"game.goods(1, 9, 5)", "nil"},
                  {"game.goods(1, 0, 0)", "error: game.goods: no such good"},
                  {"game.goods(1, 0, 1)", "error: game.goods: no such good"},
                  {"game.goods(1, 0, 25)", "error: game.goods: no such good"},
                  {"game.goods(1, 0, 255)", "error: game.goods: no such good"},
                  {"game.goods(70000, 0, 1)", "error: game.goods: no such good"},
                  {"game.goods(1, 0, 'tools')", "error: game.goods: no such good"},
                  {"game.goods(1, 0)", "error: game.goods: no such good"},
                  {"game.goods(2.0, 0, 5)", "error: game.goods: the island and the city must be numbers"},
                  {"game.goods(1, nil, 0)", "error: game.goods: the island and the city must be numbers"},
                  {"game.ships()",
                   "{1={cannons=4 figure=3 id=7 name=M\xC3\xB6we player=0 trader=false x=10 y=12} "
                   "2={cannons=0 figure=0 id=9 name=Trader trader=true x=0 y=0}}"},
                  {"#game.ships(1)", "0"},
                  {"game.ships(0)[1].id", "7"},
                  {"#game.ships(nil)", "2"},
                  {"game.ships(true)", "error: game.ships: the player must be a number"},
                  {"game.relation(0, 1)", "{alliance=none hostile=true peace=offered trade=signed}"},
                  {"game.relation(1, 0)", "{alliance=none hostile=true peace=received trade=signed}"},
                  {"game.relation(0, 3)", "{alliance=none hostile=false peace=signed trade=none}"},
                  {"game.relation(2, 2)", "nil"},
                  {"game.relation(0, 4)", "nil"},
                  {"game.relation(-1, 0)", "nil"},
                  {"game.relation(0)", "error: game.relation: the two players must be numbers"},
                  {"game.relation(0, 1.0)", "error: game.relation: the two players must be numbers"}});
}

// The script calls the functions once at the top level and asserts that each gives something. A
// failure there would leave an error note in place of the single line "read", so the unchanged
// hash cannot come from calls that never got through.
TEST(GameApi, NoReadingFunctionChangesTheWorld) {
    ApiGame g;
    // The hash is taken before the host exists, since building the host already runs the calls.
    const std::uint64_t before = g.simulation.state_hash_anew();
    GameScripts host = g.host(R"lua(
local calls = {
  function() return game.time() end, function() return game.markers() end,
  function() return game.marker("bay") end, function() return game.in_marker("bay", 11, 20) end,
  function() return game.players() end, function() return game.player(0) end,
  function() return game.cities() end, function() return game.city(1, 0) end,
  function() return game.goods(1, 0, 5) end, function() return game.ships() end,
  function() return game.relation(0, 1) end,
}
for _, f in ipairs(calls) do assert(f() ~= nil) end
print("read")
function on_second() for _, f in ipairs(calls) do f() end print("again") end
)lua");
    EXPECT_EQ(printed(host), (Lines{"read"}));
    EXPECT_EQ(g.simulation.state_hash_anew(), before);
}

// The whole path is used here: the simulation's own tick calls the host, and nobody sets the time
// by hand. Starting from 0, twenty ticks must reach second 1 and run the handler just once.
TEST(GameApi, TheClockReadsWholeSecondsAfterTwentyTicks) {
    sim::fixture::Game game;
    sim::Simulation simulation{game.world, game.buildings, game.figures, sim::Rules{}};
    game.world.time_ms = 0;
    simulation.clock_ms = 0;
    GameScripts host({{"pk", "function on_second() print(game.time()) end", ""}}, game.world);
    simulation.script_host = &host;
    for (int tick = 0; tick < 20; ++tick) simulation.tick();
    // The host is declared after the simulation and so is destroyed before it; clearing the
    // pointer keeps the simulation from holding a dead host.
    simulation.script_host = nullptr;
    EXPECT_EQ(printed(host), (Lines{"1"}));
}

// Notes keep the oldest 256 and drop what comes later, so of 300 prints the last one kept is 256.
// Messages do the opposite and keep the newest.
TEST(GameApi, PrintedTextBeyond256PendingNotesIsLost) {
    ApiGame g;
    GameScripts host = g.host("for i = 1, 300 do print(i) end");
    const Lines first = printed(host);
    ASSERT_EQ(first.size(), 256u);
    EXPECT_EQ(first.back(), "256");
    GameScripts again = g.host("function on_second() print('after') end");
    // The time is set to the start of a second so that after_tick runs the handler.
    g.game.world.time_ms = 1000;
    again.after_tick(g.simulation, {});
    EXPECT_EQ(printed(again), (Lines{"after"})) << "taken notes make room again";
}

// A stream depends on the package's name and the world, not on the order of the scripts or on the
// draws of others. The 50 draws of "two" run before "one" and print nothing, so the mixed host's
// only line must equal that of "one" alone. Hosts built earlier over the same world do not move
// the streams of later ones either.
TEST(GameApi, EachPackageDrawsItsOwnRandomStream) {
    ApiGame g;
    const std::string draws =
        "local t = {} for i = 1, 4 do t[i] = math.random(1000000) end "
        "print(table.concat(t, ' '))";
    GameScripts alone({{"one", draws, ""}}, g.game.world);
    GameScripts mixed({{"two", "for i = 1, 50 do math.random() end", ""}, {"one", draws, ""}}, g.game.world);
    GameScripts other({{"two", draws, ""}}, g.game.world);
    const Lines one = printed(alone);
    EXPECT_EQ(printed(mixed), one) << "another package's draws leave one's stream alone";
    EXPECT_NE(printed(other), one);
}

// --- messages ------------------------------------------------------------------------------

ScriptMessage message(std::string id, std::vector<std::pair<std::string, std::string>> values = {},
                      std::uint8_t player = 255, std::uint8_t about = 255) {
    // The defaults of 255 are what a posted message carries when the script names no player to
    // receive it or to be about.
    return ScriptMessage{std::move(id), std::move(values), player, about};
}

// Placeholders come out sorted by name, whatever order the table was written in. Numbers and
// booleans become text, a table as value becomes an empty text, and entries without a name, as in
// {"a", "b"}, are dropped.
TEST(GameApiMessages, PostedMessagesCompleteTheirIdsAndTurnPlaceholdersIntoTexts) {
    ApiGame g;
    GameScripts host = g.host(R"lua(
game.message("welcome")
game.message("other:welcome", nil)
game.message("halvoria:12", {b = true, i = -12, f = 0.1, e = 1e20, s = "Kai", t = {1}, n = false}, 3)
game.message("list", {"a", "b"})
game.message("about", nil, nil, 2)
game.message("both", {}, 0, 3)
check(function() return game.message("") end)
check(function() return game.message(5) end)
check(function() return game.message() end)
check(function() return game.message("x", "names") end)
check(function() return game.message("x", 3) end)
check(function() return game.message("x", {}, 7) end)
check(function() return game.message("x", {}, 4) end)
check(function() return game.message("x", {}, -1) end)
check(function() return game.message("x", nil, 1.0) end)
check(function() return game.message("x", nil, nil, 4) end)
check(function() return game.message("x", nil, 0, "0") end)
)lua");
    EXPECT_EQ(printed(host),
              (Lines{"error: game.message: the message's id is missing",
                     "error: game.message: the message's id is missing",
                     "error: game.message: the message's id is missing",
                     "error: game.message: the placeholders must be a table of names",
                     "error: game.message: the placeholders must be a table of names",
                     "error: game.message: no such player", "error: game.message: no such player",
                     "error: game.message: no such player", "error: game.message: no such player",
                     "error: game.message: no such player to be about",
                     "error: game.message: no such player to be about"}));
    // Only the six accepted posts are here: a call that fails leaves no message behind.
    EXPECT_EQ(host.take_messages(),
              (std::vector<ScriptMessage>{message("harbour:welcome"), message("other:welcome"),
                                          message("halvoria:12",
                                                  {{"b", "true"},
                                                   {"e", "1e+20"},
                                                   {"f", "0.1"},
                                                   {"i", "-12"},
                                                   {"n", "false"},
                                                   {"s", "Kai"},
                                                   {"t", ""}},
                                                  3),
                                          message("harbour:list"), message("harbour:about", {}, 255, 2),
                                          message("harbour:both", {}, 0, 3)}));
}

// The script's third field names a scenario, harbour:bay, but a bare id is completed with the
// package alone and gives harbour:welcome.
TEST(GameApiMessages, AScenarioScriptCompletesIdsWithItsPackage) {
    ApiGame g;
    GameScripts host({{"harbour", "game.message('welcome')", "harbour:bay"}}, g.game.world);
    EXPECT_EQ(host.take_messages(), (std::vector<ScriptMessage>{message("harbour:welcome")}));
}

TEST(GameApiMessages, ThreeHundredPostsKeepTheNewest256) {
    ApiGame g;
    GameScripts host = g.host("for i = 1, 300 do game.message('m' .. i) end");
    const std::vector<ScriptMessage> pending = host.take_messages();
    ASSERT_EQ(pending.size(), 256u);
    // 300 posts less the 256 kept leave 44 dropped from the front, so the first one kept is m45.
    EXPECT_EQ(pending.front().id, "harbour:m45");
    EXPECT_EQ(pending.back().id, "harbour:m300");
    for (std::size_t i = 0; i < pending.size(); ++i) {
        EXPECT_EQ(pending[i].id, "harbour:m" + std::to_string(45 + i)) << i;
    }
    EXPECT_TRUE(host.take_messages().empty());
}

// Posts in the chunk and in the handlers of two seconds, taken after each:
// every take hands over the newest 256 oldest first, however far the oldest
// had gone round.
TEST(GameApiMessages, EachTakeHandsTheNewestInOrder) {
    // The counter n lives in the chunk and goes on across the handlers, so each message has its
    // own number and a gap or a swap shows in its id.
    ApiGame g;
    GameScripts host = g.host(
        "local n = 0\n"
        "local function post(count) for i = 1, count do n = n + 1; game.message('m' .. n) end end\n"
        "post(257)\n"
        "function on_second() post(300) end");
    // The chunk posts 1 to 257 and loses only the first. The next second posts 258 to 557, whose
    // newest 256 start at 557 - 255 = 302; the third take ends at 857 and starts at 602.
    const struct {
        std::size_t first;
        std::size_t last;
    } takes[] = {{2, 257}, {302, 557}, {602, 857}};
    for (std::size_t take = 0; take < std::size(takes); ++take) {
        // The first take gets what the chunk posted during construction; the later ones need a new
        // second to run the handler.
        if (take > 0) {
            g.game.world.time_ms = 1000 * take;
            host.after_tick(g.simulation, {});
        }
        const std::vector<ScriptMessage> pending = host.take_messages();
        ASSERT_EQ(pending.size(), takes[take].last - takes[take].first + 1) << take;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            EXPECT_EQ(pending[i].id, "harbour:m" + std::to_string(takes[take].first + i)) << take << " " << i;
        }
    }
}

}  // namespace
}  // namespace tavro::script
