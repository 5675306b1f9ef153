/*
 * Feeds simulation events to an EventPresenter and checks both things that come out: the records
 * returned for the screen and the lines written to standard error. Most tests build a Game, a
 * small fixed world with a presenter wired to it, run one presenter call inside logged(), and
 * compare the records as text made by describe(). Tables of cases build a new presenter for each
 * row, because the presenter keeps state between calls, such as the rival milestones already told
 * and the pending end screen. Tests that call one presenter several times do so to check that
 * state. The last test needs no world and drives only the countdown to the end screen with made-up
 * clock values.
 */
#include "app/windows/event_presenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/windows/message_table.h"
#include "render/banner.h"
#include "sim/construction/build_check.h"
#include "sim/construction/construction.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/drought.h"
#include "sim/disasters/volcano.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/diplomacy.h"
#include "sim/orders/command.h"
#include "sim/outcome/game_event.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/production_cycle.h"
#include "tests/sim/world_fixture.h"

namespace {

using tavro::app::Announcement;
using tavro::app::DirectVideo;
using tavro::app::EventPresenter;
using tavro::app::MessageTable;
using tavro::app::PresenterOutputs;
using tavro::app::ScoreUpdate;
using tavro::sim::GameOutcome;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

// Each record in a line of its own: "46 (12,25) b1 t3 v- 'text'" for an
// announcement (place, banner, tracks, no view check, text where set),
// "video 998", "score 255 over".
std::string describe(const PresenterOutputs& outputs) {
    // Optional parts are left out when unset, so the text also checks for absence: "50" alone
    // means no place, banner, tracks or text, and a view check that is on.
    std::ostringstream out;
    for (const auto& output : outputs) {
        if (const auto* said = std::get_if<Announcement>(&output)) {
            out << said->message;
            if (said->place) out << " (" << said->place->first << "," << said->place->second << ")";
            // Widened to unsigned because an 8-bit number sent to a stream prints as a character.
            if (said->banner) out << " b" << unsigned{*said->banner};
            if (said->video_tracks != 0) out << " t" << unsigned{said->video_tracks};
            // Only the switched-off check leaves a mark, so an expected text without "v-" asserts
            // that the check is on.
            if (!said->view_check) out << " v-";
            if (!said->text.empty()) out << " '" << said->text << "'";
        } else if (const auto* video = std::get_if<DirectVideo>(&output)) {
            out << "video " << video->video;
        } else if (const auto* score = std::get_if<ScoreUpdate>(&output)) {
            out << "score " << unsigned{score->player} << (score->game_over ? " over" : "");
        }
        // Each record ends its own line, so an empty result means no records at all, and the order
        // of the lines is the order of the records.
        out << "\n";
    }
    return out.str();
}

// Player 0 (the viewer, banner 0) and the rival 1 (banner 1, "Rival") have a
// city each on island 0 at (10, 20), 24 x 16 tiles; player 2 is neutral,
// player 3 a computer with banner 8 and no name. Island 1 is nobody's.
struct Game {
    // Large enough for both islands: the second spans x 50 to 73 and y 20 to 35.
    ts::World world{96, 96};
    MessageTable messages;
    tavro::render::BannerTable banners = tavro::render::BannerTable::original(nullptr, {});
    // The label joins number and name, "P1:Rival", so a test can tell a label in the log from the
    // bare name in an announcement. Player 3 has no name and shows as "P3:". As the last member,
    // the presenter is destroyed before the tables whose addresses it is given.
    EventPresenter presenter{
        [](const ts::Player& player, std::uint8_t n) { return "P" + std::to_string(n) + ":" + player.name; }};

    Game() {
        banners.add_more_players();
        world.players = {fx::make_player(ts::PlayerKind::human), fx::make_player(ts::PlayerKind::computer),
                         fx::make_player(ts::PlayerKind::nobody), fx::make_player(ts::PlayerKind::computer)};
        world.players[0].name = "Me";
        world.players[1].name = "Rival";
        world.players[1].colour = 1;
        world.players[2].colour = 5;
        world.players[3].colour = 8;
        // Index and number differ on purpose: index 0 is island number 7 at (10,20), index 1 is
        // number 8 at (50,20). Events carry the index, while log lines show the number.
        for (std::uint16_t n = 0; n < 2; ++n) {
            ts::WorldIsland island =
                fx::make_island(static_cast<std::uint16_t>(n + 7), 10 + 40 * n, 20, 24, 16);
            EXPECT_TRUE(world.add_island(std::move(island), nullptr).ok());
        }
        ts::City own = fx::make_city(0, 0, 0);
        own.name = "Home";
        // The kontor gives the city its place in announcements: island (10,20) plus (3,4) is the
        // (13,24) expected throughout.
        own.kontor_x = 3;
        own.kontor_y = 4;
        own.residents = {50};
        world.add_city(own);
        // This city gets no kontor here, and the tests expect the middle of the island instead: 10
        // + 24/2 and 20 + 16/2, so (22,28).
        ts::City rival = fx::make_city(0, 1, 1);
        rival.name = "Far";
        rival.residents = {10, 10};
        world.add_city(rival);
        // A second city of the rival with the same total of 20 residents and no name.
        ts::City small = fx::make_city(0, 2, 1);
        small.residents = {20};
        world.add_city(small);
        presenter.set_messages(&messages);
        presenter.set_banners(&banners);
        // The position is the ware number: "Tools" stands at 14. Ware 20 lies beyond the end of
        // the list, which is how a test gets the fallback "#20".
        presenter.set_ware_names({"none", "Food", "", "", "", "", "", "", "", "", "", "", "", "", "Tools"});
    }
};

// Runs `call` with standard error captured; gives what was written.
template <typename Call>
std::string logged(Call call) {
    // GoogleTest allows one capture of standard error at a time, so calls of logged() must not be
    // nested. The capture lasts until the text is fetched below.
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

// The owner and the city are set separately and must agree with the Game: city 0 belongs to player
// 0, city 1 to player 1. Island index 0 is fixed, as all the cities stand there.
ts::CityEvent city_event(ts::CityEvent::Kind kind, std::uint8_t owner, std::uint8_t city = 0) {
    ts::CityEvent e;
    e.kind = kind;
    e.island = 0;
    e.city = city;
    e.player = owner;
    return e;
}

TEST(EventPresenter, CityEvents) {
    using Kind = ts::CityEvent::Kind;
    // Takes the event by value, changes the copy and returns it, so that a row of the table can
    // set extra fields within one expression.
    const auto with = [](ts::CityEvent e, auto change) {
        change(e);
        return e;
    };
    // Log and announcement are checked apart because they follow different rules. A shortage of
    // ware 13 or 22 is logged but not announced, ware 14 is announced unless already warned of,
    // and a monument is announced without a log line. City 9 does not exist, so its name becomes
    // "?" and the place is dropped.
    const struct {
        std::string name;
        ts::CityEvent event;
        std::string said;
        std::string log;
    } cases[] = {
        {"ware 13 is logged only", with(city_event(Kind::shortage, 0), [](auto& e) { e.ware = 13; }), "",
         "Home: short of ware 13\n"},
        {"ware 14 is told", with(city_event(Kind::shortage, 0), [](auto& e) { e.ware = 14; }), "52 (13,24)\n",
         "Home: short of ware 14\n"},
        {"ware 14 warned before",
         with(city_event(Kind::shortage, 0), [](auto& e) { e.ware = 14, e.warned = 1; }), "",
         "Home: short of ware 14\n"},
        {"ware 22 is logged only", with(city_event(Kind::shortage, 0), [](auto& e) { e.ware = 22; }), "",
         "Home: short of ware 22\n"},
        {"a rival's shortage", with(city_event(Kind::shortage, 1, 1), [](auto& e) { e.ware = 14; }), "", ""},
        {"starving", city_event(Kind::hunger, 0), "51 (13,24)\n", "Home: the people are starving\n"},
        {"a monument", city_event(Kind::monument, 0), "49 (13,24)\n", ""},
        {"the material lock", city_event(Kind::material_lock, 0), "72 (13,24)\n",
         "Home: the people get no building material\n"},
        {"an own milestone", with(city_event(Kind::population, 0), [](auto& e) { e.message = 17; }),
         "17 (13,24)\n", ""},
        {"a rival's small milestone",
         with(city_event(Kind::population, 1, 1), [](auto& e) { e.message = 18; }), "", ""},
        {"a city not found", with(city_event(Kind::hunger, 0, 9), [](auto&) {}), "51\n",
         "?: the people are starving\n"},
        {"running low, 0 minutes shown as 1",
         with(city_event(Kind::running_low, 0), [](auto& e) { e.ware = 14, e.minutes = 0; }),
         "52 (13,24) 'Tools is running short in Home: about 1 min left'\n",
         "Home: ware 14 lasts about 0 more minutes\n"},
        {"running low, a ware without a name",
         with(city_event(Kind::running_low, 0), [](auto& e) { e.ware = 20, e.minutes = 7; }),
         "58 (13,24) '#20 is running short in Home: about 7 min left'\n",
         "Home: ware 20 lasts about 7 more minutes\n"},
        {"running low, ware 13",
         with(city_event(Kind::running_low, 0), [](auto& e) { e.ware = 13, e.minutes = 3; }), "",
         "Home: ware 13 lasts about 3 more minutes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Game for each row, so that nothing an earlier row announced can silence a later
        // one.
        Game game;
        PresenterOutputs out;
        // The records are stored from inside the captured call, so one call serves both checks. A
        // second call could meet changed state in the presenter.
        EXPECT_EQ(logged([&] { out = game.presenter.city_events(game.world, 0, {c.event}); }), c.log);
        EXPECT_EQ(describe(out), c.said);
    }
}

// A rival's milestone once per owner and milestone, again after the game
// screen cleared the list, never for nobody's viewer.
TEST(EventPresenter, RivalMilestonesOnce) {
    Game game;
    const auto milestone = [](std::uint8_t n) {
        ts::CityEvent e = city_event(ts::CityEvent::Kind::population, 1, 1);
        e.message = n;
        return e;
    };
    // The repeat within one batch must be dropped as well as a repeat in a later batch. Milestone
    // 19 is told as message 31 and 29 as 41, while 18 is too small to be told of a rival.
    const std::vector<ts::CityEvent> events = {milestone(19), milestone(19), milestone(29), milestone(18)};
    EXPECT_EQ(describe(game.presenter.city_events(game.world, 0, events)), "31 (22,28) b1\n41 (22,28) b1\n");
    // The same batch again gives nothing, since the presenter still remembers both milestones.
    EXPECT_EQ(describe(game.presenter.city_events(game.world, 0, events)), "");
    game.presenter.announced_rivals.clear();
    EXPECT_EQ(describe(game.presenter.city_events(game.world, 0, {milestone(19)})), "31 (22,28) b1\n");
    // Milestone 20 has not been used before, so the silence comes from viewer 255 and not from the
    // remembered list.
    EXPECT_EQ(describe(game.presenter.city_events(game.world, 255, {milestone(20)})), "");
}

// A level's own message by id; an empty id silences the level; an unknown
// id is logged and Halvoria's rule follows.
TEST(EventPresenter, LevelMessages) {
    // A level without an id falls back to the built-in rule, which announces some levels and stays
    // silent on others. An id that cannot be resolved is reported in the log and then falls back
    // the same way: level 4 still gives message 60.
    const struct {
        std::string name;
        std::uint8_t level;
        // Unset and empty are different cases: unset means the level defines nothing of its own,
        // empty means it asks for silence.
        std::optional<std::string> id;
        bool table;
        std::string said;
        // Only what follows the "build level reached" line, which the check below adds for every
        // row.
        std::string log;
    } cases[] = {
        {"Halvoria's level 3", 3, std::nullopt, true, "62 (13,24)\n", ""},
        {"Halvoria's level 12", 12, std::nullopt, true, "67 (13,24)\n", ""},
        {"level 10 is silent", 10, std::nullopt, true, "", ""},
        {"level 2 is silent", 2, std::nullopt, true, "", ""},
        {"an empty id silences", 3, "", true, "", ""},
        {"a package message", 3, "mine:up", true, "112 (13,24) 'Up in Home'\n", ""},
        {"a number form", 4, "halvoria:0x5", true, "5 (13,24)\n", ""},
        {"an unknown id", 4, "mine:down", true, "60 (13,24)\n",
         "levels.toml: no message \"mine:down\" (messages.toml)\n"},
        {"no table", 4, "mine:up", false, "60 (13,24)\n",
         "levels.toml: no message \"mine:up\" (messages.toml)\n"},
        {"beyond the levels", 13, std::nullopt, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        std::vector<std::string> problems;
        // The package name and the section make the id "mine:up", and {city} is filled in with the
        // name of the event's city, giving "Up in Home". An ASSERT ends the whole test, as the
        // rows are pointless without the package.
        ASSERT_TRUE(game.messages.load_package("mine", "[up]\ntext = \"Up in {city}\"\n", {}, problems).ok());
        // The package is loaded first in any case, so this row shows that an id known to the table
        // counts as unknown once the presenter has no table.
        if (!c.table) game.presenter.set_messages(nullptr);
        // Thirteen entries make 0 to 12 the valid levels.
        game.world.levels.resize(13);
        // Level 13 has no entry, so that row writes its unset id to level 0 and the event alone
        // carries the number beyond the end.
        game.world.levels[c.level < 13 ? c.level : 0].message = c.id;
        ts::CityEvent e = city_event(ts::CityEvent::Kind::level, 0);
        e.level = c.level;
        PresenterOutputs out;
        const std::string log = logged([&] { out = game.presenter.city_events(game.world, 0, {e}); });
        // The log names the level even when nothing is announced, including level 13, which has no
        // entry.
        EXPECT_EQ(log, "Home: build level " + std::to_string(c.level) + " reached\n" + c.log);
        EXPECT_EQ(describe(out), c.said);
    }
}

TEST(EventPresenter, ShipEvents) {
    using Kind = ts::ShipEvent::Kind;
    Game game;
    ts::Ship sold;
    // The ship gets no name, so texts are expected to call it "Ship 5" after its id.
    sold.id = 5;
    sold.owner = 1;
    // Fine positions count 4096 to a tile: 30 * 4096 + 2048 is tile 30.5, and the announcement
    // keeps the half as (30.5,40).
    sold.fine_x = 30 * 4096 + 2048;
    sold.fine_y = 40 * 4096;
    game.world.add_ship(sold);
    // The value is a set of bits. With this one bit, ware 46 is reported at 100 % and the other
    // two crops at 50 %.
    game.world.islands[1].fertility = 2;  // ware 46 fertile
    // For a sale, `player` is the one who sold and `other` the buyer. The ship itself already
    // belongs to player 1 by the time the event is presented.
    const auto event = [](Kind kind, std::uint16_t island) {
        ts::ShipEvent e;
        e.kind = kind;
        e.ship = 5;
        e.player = 0;
        e.island = island;
        e.other = 1;
        return e;
    };
    ts::ShipEvent bought = event(Kind::sold, 0);
    // A negative price separates the two outputs: the announcement shows 0 gold, the log shows the
    // raw -5.
    bought.money = -5;
    ts::ShipEvent gold = event(Kind::deposit_found, 1);
    // The detail selects the wording: 3 is logged as a gold vein, 1 as an ore deposit.
    gold.detail = 3;
    gold.x = 4;
    gold.y = 6;
    ts::ShipEvent ore = gold;
    ore.detail = 1;
    // An event of player 1, which must leave no trace for viewer 0.
    ts::ShipEvent other = event(Kind::village_found, 0);
    other.player = 1;
    // The list mixes in events that must stay silent: an exploration of island index 9, which does
    // not exist, an arrival, and the find of another player.
    const std::vector<ts::ShipEvent> events = {bought,
                                               event(Kind::village_found, 0),
                                               event(Kind::hideout_found, 1),
                                               event(Kind::crops_explored, 1),
                                               gold,
                                               ore,
                                               event(Kind::exploring_ended, 1),
                                               event(Kind::exploring_ended, 9),
                                               event(Kind::arrived, 1),
                                               other};
    PresenterOutputs out;
    const std::string log = logged([&] { out = game.presenter.ship_events(game.world, 0, events); });
    // Only the sale becomes a record. The discoveries in the same batch appear in the log alone.
    EXPECT_EQ(describe(out), "10 (30.5,40) b1 v- 'Rival has bought your ship Ship 5 for 0 gold'\n");
    EXPECT_EQ(log,
              "P1:Rival bought the ship Ship 5 for -5\n"
              "you discovered a native village! (island 7)\n"
              "the pirates' hideout has been found! (island 8)\n"
              "the crops of island 8 are explored: #46 100 %, #50 50 %, #48 50 %\n"
              "you discovered a gold vein on island 8 (4,6)!\n"
              "an ore deposit lies on island 8 (4,6)!\n"
              "island 8 explored\n");
    // Nobody's viewer is told of no sale.
    EXPECT_EQ(describe(game.presenter.ship_events(game.world, 255, {bought})), "");
}

TEST(EventPresenter, DisastersMinesDroughtsAndVolcanoes) {
    Game game;
    // The position is relative to the island: (5,6) on the island at (10,20) is announced as
    // (15,26), while the log keeps (5,6).
    const auto disaster = [](ts::DisasterEvent::Kind kind, std::uint8_t what, std::uint8_t player) {
        ts::DisasterEvent e;
        e.kind = kind;
        e.disaster = what;
        e.island = 0;
        e.x = 5;
        e.y = 6;
        e.city = 0;
        e.player = player;
        return e;
    };
    // A fire that spread from another one. It must add neither a record nor a log line, so the
    // lists below hold a single fire.
    ts::DisasterEvent spread = disaster(ts::DisasterEvent::Kind::started, 2, 0);
    spread.spread = 1;
    PresenterOutputs out;
    std::string log = logged([&] {
        out = game.presenter.disaster_events(game.world, 0,
                                             {disaster(ts::DisasterEvent::Kind::started, 2, 0),
                                              disaster(ts::DisasterEvent::Kind::started, 0, 0), spread,
                                              disaster(ts::DisasterEvent::Kind::burned_down, 2, 0),
                                              disaster(ts::DisasterEvent::Kind::started, 2, 1),
                                              disaster(ts::DisasterEvent::Kind::ended, 2, 0)});
    });
    // Disaster 2 is told as message 2 and disaster 0 as message 1. A burned building is logged
    // only, and the end of a disaster and the rival's fire give nothing.
    EXPECT_EQ(describe(out), "2 (15,26)\n1 (15,26)\n");
    EXPECT_EQ(log,
              "Home: a fire broke out! (5,6)\nHome: the plague haunts your settlement! (5,6)\n"
              "Home: a building burned down (5,6)\n");

    // A mine on the viewer's land, one on nobody's, one not in use.
    ts::Production mine;
    mine.island = 0;
    mine.x = 2;
    mine.y = 3;
    mine.in_use = 1;
    // Three copies that differ in one point each. The second, moved to x 8, stands on a cell this
    // test gives to no one, and the third is not in use.
    game.world.productions = {mine, mine, mine};
    game.world.productions[1].x = 8;
    game.world.productions[2].in_use = 0;
    // Ownership of a mine is read from the map cell under it, so this line is what makes the first
    // mine the viewer's.
    game.world.islands[0].map.cell(2, 3).owner = 0;
    // One event more than there are productions: index 3 lies past the end and must be skipped.
    std::vector<ts::ProductionEvent> mines(4);
    for (std::uint32_t i = 0; i < 4; ++i) {
        mines[i].kind = ts::ProductionEvent::Kind::vein_exhausted;
        mines[i].production = i;
    }
    log = logged([&] { out = game.presenter.production_events(game.world, 0, mines); });
    EXPECT_EQ(describe(out), "45 (12,23)\n");
    EXPECT_EQ(log, "a mine's vein is exhausted (2,3)\n");

    // The last of the viewer's cities on the island names it.
    std::vector<ts::IslandEvent> droughts(5);
    // Walks the first four kinds by number, so the expected log depends on the order in which the
    // enum lists them. Only the first, the start of the drought, is also announced. The count of 9
    // shows in the two lines about fields.
    for (std::uint8_t k = 0; k < 4; ++k) {
        droughts[k].kind = static_cast<ts::IslandEvent::Kind>(k);
        droughts[k].count = 9;
    }
    // The viewer has no city on island 1, so this fifth event must give nothing.
    droughts[4].island = 1;
    log = logged([&] { out = game.presenter.island_events(game.world, 0, droughts); });
    EXPECT_EQ(describe(out), "3 (13,24)\n");
    EXPECT_EQ(log,
              "Home: the drought destroys your harvest!\nHome: the drought is over\nHome: 9 fields withered\n"
              "Home: 9 fields grow again\n");

    // Only an eruption that asks for its message, on an island the viewer knows.
    game.world.islands[1].set_explored(0);
    ts::VolcanoEvent volcano;
    volcano.island = 1;
    volcano.announce = true;
    ts::VolcanoEvent quiet = volcano;
    quiet.announce = false;
    ts::VolcanoEvent unknown = volcano;
    unknown.island = 0;
    log = logged([&] { out = game.presenter.volcano_events(game.world, 0, {volcano, quiet, unknown}); });
    // The place is the middle of island 1: 50 + 12 and 20 + 8.
    EXPECT_EQ(describe(out), "94 (62,28)\n");
    EXPECT_EQ(log, "a volcano has erupted! (island 8)\n");
    // The game has no player 40, so this viewer is told nothing.
    EXPECT_EQ(describe(game.presenter.volcano_events(game.world, 40, {volcano})), "");
}

TEST(EventPresenter, ConstructionAndCommandResults) {
    using Kind = ts::ConstructionEvent::Kind;
    Game game;
    const auto event = [](Kind kind, std::uint8_t city, std::uint8_t player) {
        ts::ConstructionEvent e;
        e.kind = kind;
        e.island = 0;
        e.city = city;
        e.player = player;
        e.x = 4;
        e.y = 5;
        e.gold = 300;
        return e;
    };
    PresenterOutputs out;
    std::string log = logged([&] {
        // The viewer's own founding is logged but not announced, the rival's is both. City 7 does
        // not exist and is skipped, and of the two treasures only the viewer's counts, at 10 + 4
        // and 20 + 5. A plain placement gives nothing.
        out = game.presenter.construction_events(
            game.world, 0,
            {event(Kind::city_founded, 1, 1), event(Kind::city_founded, 0, 0),
             event(Kind::city_founded, 7, 0), event(Kind::treasure_found, 0, 0),
             event(Kind::treasure_found, 0, 1), event(Kind::placed, 0, 0)});
    });
    EXPECT_EQ(describe(out), "14 (22,28) b1\n46 (14,25)\n");
    EXPECT_EQ(log,
              "a new city was founded: Far\na new city was founded: Home\nyou found a treasure: 300 gold "
              "(island 7)\n");

    // One of three items was accepted. The line names a single reason, that of the first refused
    // item, so no_wood appears and no_gold does not.
    ts::CommandResult plan;
    plan.plan.emplace();
    plan.plan->items.resize(3);
    plan.plan->items[1].refusal = ts::BuildRefusal::no_wood;
    plan.plan->items[2].refusal = ts::BuildRefusal::no_gold;
    plan.plan->accepted = 1;
    // With everything accepted the line ends after the counts, without a reason.
    ts::CommandResult whole;
    whole.plan.emplace();
    whole.plan->items.resize(2);
    whole.plan->accepted = 2;
    ts::CommandResult demolished;
    demolished.demolished = 2;
    // Goods come in 32nds of a ton and are rounded down: 95 gives 2 t of tools, 64 gives 2 t of
    // wood, 31 gives 0 t of bricks. The last entry is gold, printed as it is and allowed to be
    // negative. The fourth entry is not part of the line.
    demolished.refund = {95, 64, 31, 0, -12};
    // The last result is empty and must not write a line.
    log = logged([&] { game.presenter.command_results({plan, whole, demolished, ts::CommandResult{}}); });
    EXPECT_EQ(log, std::string("built 1 of 3 - ") + ts::refusal_name(ts::BuildRefusal::no_wood) +
                       "\nbuilt 2 of 2\ndemolished 2, back: -12 gold, 2 t tools, 2 t wood, 0 t bricks\n");
}

TEST(EventPresenter, DiplomacyNotices) {
    using Kind = ts::DiplomacyNotice::Kind;
    // `to` is the player addressed and `from` the one who acts. The announcement takes its banner
    // and place from the sender, so player 3, who has no city, gives a banner without a place.
    // `third` matters only to the request for help.
    const auto notice = [](Kind kind, std::uint8_t to, std::uint8_t from) {
        ts::DiplomacyNotice n;
        n.kind = kind;
        n.to = to;
        n.from = from;
        n.island = 0;
        n.city = 0;
        n.third = 3;
        return n;
    };
    // Notices between two rivals are told only for war and peace, with a text naming both and a
    // log line. Their trade, and a war with the neutral player 2, give nothing. The founding
    // answer comes from 255, no player, so it has no banner and takes the viewer's own city as its
    // place.
    const struct {
        std::string name;
        ts::DiplomacyNotice notice;
        std::uint8_t viewer;
        // Turns news of wars and peace between other players on or off. Switched off, it silences
        // the log line along with the announcement.
        bool rival_wars;
        std::string said;
        std::string log;
    } cases[] = {
        {"an alliance offered", notice(Kind::alliance_offered, 0, 1), 0, true,
         "78 (22,28) b1 v- 'Rival offers you an alliance'\n", ""},
        {"an alliance signed", notice(Kind::alliance_signed, 0, 1), 0, true,
         "79 (22,28) b1 v- 'Rival is now your ally'\n", ""},
        {"an alliance ended", notice(Kind::alliance_ended, 0, 1), 0, true,
         "77 (22,28) b1 v- 'Rival ends the alliance with you'\n", ""},
        {"help asked", notice(Kind::help_asked, 0, 1), 0, true,
         "78 (22,28) b1 v- 'Your ally Rival asks for help against Green player'\n", ""},
        {"help against nobody",
         [&] {
             auto n = notice(Kind::help_asked, 0, 1);
             // No player has this number, so the text simply ends after "against ", while the rest
             // of the message is still told.
             n.third = 77;
             return n;
         }(),
         0, true, "78 (22,28) b1 v- 'Your ally Rival asks for help against '\n", ""},
        {"an alliance of a player the game lacks", notice(Kind::alliance_offered, 0, 50), 0, true, "", ""},
        {"war on the viewer", notice(Kind::peace_ended, 0, 1), 0, true, "77 (22,28) b1\n", ""},
        {"trade offered by a player without a city", notice(Kind::trade_offered, 0, 3), 0, true, "81 b8\n",
         ""},
        {"a founding answer", notice(Kind::founding_answer, 0, 255), 0, true, "73 (13,24)\n", ""},
        {"rivals at war", notice(Kind::peace_ended, 3, 1), 0, true,
         "77 (22,28) b1 v- 'War: Rival against Green player'\n", "war: P1:Rival and P3:\n"},
        {"rivals at peace", notice(Kind::peace_signed, 1, 3), 0, true,
         "79 b8 v- 'Peace: Green player and Rival'\n", "peace: P3: and P1:Rival\n"},
        {"rival wars switched off", notice(Kind::peace_ended, 3, 1), 0, false, "", ""},
        {"a war with a neutral player", notice(Kind::peace_ended, 2, 1), 0, true, "", ""},
        {"rivals' trade", notice(Kind::trade_signed, 3, 1), 0, true, "", ""},
        {"nobody's viewer", notice(Kind::peace_ended, 3, 1), 255, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        game.presenter.rival_wars = c.rival_wars;
        PresenterOutputs out;
        EXPECT_EQ(logged([&] { out = game.presenter.diplomacy_notices(game.world, c.viewer, {c.notice}); }),
                  c.log);
        EXPECT_EQ(describe(out), c.said);
    }
}

// The default of 255 for `other` stands for nobody, which the tests use for a defeat without a
// victor.
ts::GameEvent game_event(ts::GameEvent::Kind kind, std::uint8_t player, std::uint16_t message = 0,
                         std::uint8_t other = 255,
                         ts::GameEvent::Reason reason = ts::GameEvent::Reason::none) {
    ts::GameEvent e;
    e.kind = kind;
    e.player = player;
    e.message = message;
    e.other = other;
    e.reason = reason;
    return e;
}

TEST(EventPresenter, GameEvents) {
    using Kind = ts::GameEvent::Kind;
    using Reason = ts::GameEvent::Reason;
    const struct {
        std::string name;
        // A row may hold several events because those of one batch affect each other: a rival's
        // defeat alone gives message 90, but with the viewer's arch in the same batch only message
        // 50 is told.
        std::vector<ts::GameEvent> events;
        std::string said;
        std::string log;
        // The outcome expected on the end screen: 0 when the viewer won, 1 when the viewer lost or
        // a rival won. Unset means the game goes on, as after a rival's defeat.
        std::optional<GameOutcome> countdown;
        // Wait before the end screen in milliseconds: 5000 after a victory of anyone, 500 after
        // the viewer's defeat, where a video follows. It is not checked when no countdown is
        // expected.
        std::uint64_t delay;
    } cases[] = {
        {"the viewer's mission",
         {game_event(Kind::won, 0, 107)},
         "107 t3\n",
         "P0:Me accomplished the mission!\n",
         0,
         5000},
        {"the viewer's own message",
         {game_event(Kind::won, 0, 50)},
         "50\n",
         "P0:Me accomplished the mission!\n",
         0,
         5000},
        {"a rival's mission",
         {game_event(Kind::won, 1, 107)},
         "",
         "P1:Rival accomplished the mission!\n",
         std::nullopt,
         0},
        {"the game won by blue",
         {game_event(Kind::game_over, 1, 107)},
         "score 255 over\n108 t5\n",
         "the game is over\n",
         1,
         5000},
        {"the game won by banner 8",
         {game_event(Kind::game_over, 3, 107)},
         "score 255 over\n107 b8 v- 'The green player has fulfilled their task!'\n",
         "the game is over\n",
         1,
         5000},
        {"the game won otherwise",
         {game_event(Kind::game_over, 1, 12)},
         "score 255 over\n83\n",
         "the game is over\n",
         1,
         5000},
        {"a game-over after the own mission",
         {game_event(Kind::won, 0, 107), game_event(Kind::game_over, 0, 107)},
         "107 t3\nscore 255 over\n",
         "P0:Me accomplished the mission!\nthe game is over\n",
         0,
         5000},
        {"the viewer defeated",
         {game_event(Kind::defeated, 0, 0, 1, Reason::landless)},
         "score 0\n83\nvideo 1010\n",
         "P0:Me is defeated\n",
         1,
         500},
        {"the viewer bankrupt",
         {game_event(Kind::defeated, 0, 0, 255, Reason::bankrupt)},
         "score 0\n83\nvideo 998\n",
         "P0:Me is defeated\n",
         1,
         500},
        {"a rival bankrupt",
         {game_event(Kind::defeated, 1, 0, 255, Reason::bankrupt)},
         "score 1\n89 b1\n",
         "P1:Rival is defeated\n",
         std::nullopt,
         0},
        {"a rival defeated by someone",
         {game_event(Kind::defeated, 1, 0, 0, Reason::landless)},
         "score 1\n90 b1\n",
         "P1:Rival is defeated\n",
         std::nullopt,
         0},
        {"a rival defeated by nobody",
         {game_event(Kind::defeated, 1, 0, 255, Reason::landless)},
         "score 1\n",
         "P1:Rival is defeated\n",
         std::nullopt,
         0},
        {"a rival defeated, and the arch",
         {game_event(Kind::defeated, 1, 0, 0, Reason::landless), game_event(Kind::arch_allowed, 0, 0, 1)},
         "score 1\n50\n",
         "P1:Rival is defeated\nyou may build a triumphal arch\n",
         std::nullopt,
         0},
        {"a player the game lacks",
         {game_event(Kind::defeated, 40, 0, 0)},
         "score 40\n90\n",
         "player 40 is defeated\n",
         std::nullopt,
         0},
        {"another's arch", {game_event(Kind::arch_allowed, 1, 0, 0)}, "", "", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        PresenterOutputs out;
        EXPECT_EQ(logged([&] { out = game.presenter.game_events(game.world, 0, c.events, 1000); }), c.log);
        EXPECT_EQ(describe(out), c.said);
        // An ASSERT, because the lines below read the countdown through the optional and must not
        // run when it is empty.
        ASSERT_EQ(game.presenter.pending_end.has_value(), c.countdown.has_value());
        if (c.countdown) {
            // With a mission won and a game-over in one batch, the outcome of the first stays in
            // place.
            EXPECT_EQ(game.presenter.pending_end->outcome, *c.countdown);
            EXPECT_EQ(game.presenter.pending_end->remaining_ms, c.delay);
            // The countdown starts from the time passed to the call, with the full delay still
            // remaining.
            EXPECT_EQ(game.presenter.pending_end->last_ms, 1000u);
        }
    }
}

// The viewer's own defeats alternate two videos; a bankruptcy shows its own
// and leaves the alternation where it is.
TEST(EventPresenter, DefeatVideosAlternate) {
    using Reason = ts::GameEvent::Reason;
    Game game;
    std::string videos;
    // Being landless and failing the mission share one alternation. The bankruptcy is placed
    // between two ordinary defeats, so a wrongly advanced counter would show 1010 at the end
    // instead of 2020.
    for (const Reason reason :
         {Reason::landless, Reason::mission_failed, Reason::landless, Reason::bankrupt, Reason::landless}) {
        // Drops the countdown the previous defeat left, so each round meets the presenter with no
        // end pending. The video counter is kept.
        game.presenter.pending_end.reset();
        const PresenterOutputs out = game.presenter.game_events(
            game.world, 0, {game_event(ts::GameEvent::Kind::defeated, 0, 0, 255, reason)}, 0);
        // The video is expected as the last record of a defeat. If another kind stood there,
        // std::get would throw and fail the test.
        videos += std::to_string(std::get<DirectVideo>(out.back()).video) + " ";
    }
    EXPECT_EQ(videos, "1010 2020 1010 998 2020 ");
    // Five defeats less the bankruptcy. The counter picks the video by its parity: 0 and 2 gave
    // 1010, 1 and 3 gave 2020.
    EXPECT_EQ(game.presenter.defeat_videos, 4);
}

TEST(EventPresenter, RivalWonText) {
    Game game;
    // A copy, so the changes below leave the world's player alone. The steps build on each other
    // and go down the order of choice: the banner's own text, then the player's name, then the
    // label passed in.
    ts::Player player = game.world.players[3];
    EXPECT_EQ(game.presenter.rival_won_text(player, "P3"), "The green player has fulfilled their task!");
    player.colour = 4;  // "halvoria:pirates": the catalogue has no text of its own
    EXPECT_EQ(game.presenter.rival_won_text(player, "P3"), "P3 has fulfilled their task!");
    player.name = "Jack";
    EXPECT_EQ(game.presenter.rival_won_text(player, "P3"), "Jack has fulfilled their task!");
    // A colour without a banner is no error: the general sentence is used.
    player.colour = 99;
    EXPECT_EQ(game.presenter.rival_won_text(player, "P3"), "Jack has fulfilled their task!");
    // Without a banner table even colour 8, which had its own sentence above, falls back to the
    // general one.
    game.presenter.set_banners(nullptr);
    player.colour = 8;
    EXPECT_EQ(game.presenter.rival_won_text(player, "P3"), "Jack has fulfilled their task!");
}

// A presenter without a label function names players by number.
TEST(EventPresenter, WithoutALabelPlayersHaveNumbers) {
    Game game;
    // Built with an empty label, and given neither messages nor banners. The log must still name
    // the player, by number instead of "P1:Rival".
    EventPresenter bare{EventPresenter::PlayerLabel{}};
    EXPECT_EQ(logged([&] {
                  (void)bare.game_events(game.world, 0, {game_event(ts::GameEvent::Kind::won, 1, 5)}, 0);
              }),
              "player 1 accomplished the mission!\n");
}

TEST(EventPresenter, NoticeLine) {
    Game game;
    // The arguments are the text shown, the text for the log and the current time in milliseconds.
    EXPECT_EQ(logged([&] { game.presenter.notify("Saved", "saved", 100); }), "notice: saved\n");
    EXPECT_EQ(game.presenter.notice(), "Saved");
    // A notice stays for 4000 ms: 100 + 4000.
    EXPECT_EQ(game.presenter.notice_until(), 4100u);
    // An empty log text writes no line at all, yet the new notice replaces the old one at once and
    // its time starts afresh from 200.
    EXPECT_EQ(logged([&] { game.presenter.notify("Quiet", "", 200); }), "");
    EXPECT_EQ(game.presenter.notice(), "Quiet");
    EXPECT_EQ(game.presenter.notice_until(), 4200u);
}

// The arguments of one expect_end_screen call, with times in milliseconds.
struct Expect {
    GameOutcome outcome;
    std::uint64_t delay;
    std::uint64_t now;
};
struct Poll {
    std::uint64_t now;
    // True while a video is showing. It blocks the end screen, and once it turns false the rest of
    // the wait is dropped.
    bool hold;
    bool paused;
    // The outcome this poll must report, or unset if the end screen is not due yet or was already
    // reported.
    std::optional<GameOutcome> due;
};

// The countdown to the end screen counts real time, not while paused; a
// video seen during it makes the screen follow the video at once; the first
// expectation of a game wins, and the outcome is reported once.
TEST(EndScreenCountdown, Table) {
    // Each poll takes off the time since the one before. In the paused row, the poll at 400 takes
    // off nothing but moves the mark, 800 takes off 400 of the 500, 899 another 99, and 900 the
    // last one. In the row with the clock set back, 900 becomes the new mark, so the 500 ms end at
    // 1400. After a video the screen is due even while paused.
    const struct {
        std::string name;
        // Whether the end screen has already been shown in this game. If so, a later expectation
        // must have no effect.
        bool shown;
        std::vector<Expect> expects;
        std::vector<Poll> polls;
    } cases[] = {
        {"a victory after 5000 ms, once",
         false,
         {{0, 5000, 1000}},
         {{3000, false, false, std::nullopt},
          {5999, false, false, std::nullopt},
          {6000, false, false, 0},
          {9000, false, false, std::nullopt}}},
        {"late polls still report", false, {{1, 500, 0}}, {{100000, false, false, 1}}},
        {"paused holds the countdown",
         false,
         {{1, 500, 0}},
         {{400, false, true, std::nullopt},
          {800, false, false, std::nullopt},
          {899, false, false, std::nullopt},
          {900, false, false, 1}}},
        {"a video ends the wait once it is over",
         false,
         {{0, 5000, 0}},
         {{100, true, false, std::nullopt}, {200000, true, false, std::nullopt}, {200001, false, true, 0}}},
        {"a clock that went back counts nothing",
         false,
         {{0, 500, 1000}},
         {{900, false, false, std::nullopt}, {1399, false, false, std::nullopt}, {1400, false, false, 0}}},
        {"the first expectation wins",
         false,
         {{0, 5000, 0}, {1, 500, 0}},
         {{500, false, false, std::nullopt}, {5000, false, false, 0}}},
        {"none after the end screen was shown",
         true,
         {{1, 500, 0}},
         {{500, false, false, std::nullopt}, {100000, true, false, std::nullopt}}},
        {"nothing expected, nothing due", false, {}, {{0, false, false, std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The countdown asks for no player names, so an empty label is enough.
        EventPresenter presenter([](const tavro::sim::Player&, std::uint8_t) { return std::string(); });
        presenter.end_screen_shown = c.shown;
        // All expectations are made before the first poll, so the row with two of them shows the
        // second being ignored: nothing is due at 500, and outcome 0 comes at 5000.
        for (const Expect& e : c.expects) presenter.expect_end_screen(e.outcome, e.delay, e.now);
        // The order of the polls matters, since each one changes the time left and the mark for
        // the next.
        for (const Poll& p : c.polls) {
            // Adds the clock value to a failure message, as several polls of a row may expect the
            // same result.
            SCOPED_TRACE(p.now);
            EXPECT_EQ(presenter.end_screen_due(p.now, p.hold, p.paused), p.due);
        }
    }
}

}  // namespace
