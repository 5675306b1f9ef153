/*
 * Drives the player panel of the map editor as its user would, through requests, and checks what
 * comes of them. A test seats players in a small sea world, enters it in an EditorScreen and sends
 * requests with `frame`; it then compares the world, the session's notice, the log, the undo
 * history and a freshly built model with what it expects. The seating helpers build on one
 * another: four seats, with or without the neutral parties, and twelve seats made from the four.
 * Slots and rows of the model are different counts, because empty slots and parties take a slot
 * but no row. The interface language is shared between tests, so those that switch it set English
 * again at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/windows/display_names.h"
#include "editor/neutral_parties.h"
#include "editor/players.h"
#include "editor/random_elements.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace ed = tavro::editor;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorModel;
using tapp::EditorPlayer;
using tapp::EditorRequest;
using tavro_test::editing::EditorScreen;
using PlayerKind = ts::PlayerKind;
using Kind = EditorRequest::Kind;

// The banner is what the player's `colour` field holds. It is set after `make_player`, which gets
// the kind and the faction alone.
ts::Player player_seat(PlayerKind kind, std::uint16_t banner, std::uint8_t faction = 0) {
    ts::Player player = ts::fixture::make_player(kind, faction);
    player.colour = banner;
    return player;
}

// What a slot nobody plays holds.
ts::Player empty_seat() {
    // The kind says human, but the state is gone: such an entry holds its slot open without being
    // counted. `twelve_seats` has fifteen entries, three of them like this, and the model shows
    // twelve players.
    ts::Player player = ts::fixture::make_player(PlayerKind::human, 0, ts::PlayerState::gone);
    player.mission = 255;
    return player;
}

// The number of the behaviour doubles as the index of the party's faction, so the world's factions
// must hold the parties at those places.
ts::Player party_seat(std::uint16_t banner, ts::FactionBehaviour behaviour) {
    return player_seat(PlayerKind::nobody, banner, static_cast<std::uint8_t>(behaviour));
}

// The diplomacy is rebuilt from the new list, so the players go in first. Relations set before
// this call are lost; a test that wants special ones changes them afterwards.
void seat_players(ts::World& world, std::vector<ts::Player> players) {
    world.players = std::move(players);
    world.diplomacy.reset(world.players, world.factions);
}

// A human and three computers in slots 0 to 3, with the trader, the pirates
// and the natives in slots 4 to 6 when `parties` is set.
ts::World four_seats(const EditorScreen& e, bool parties) {
    ts::World world = e.sea();
    // The position in the list is the slot, and here each banner equals its slot.
    std::vector<ts::Player> players = {
        player_seat(PlayerKind::human, 0), player_seat(PlayerKind::computer, 1),
        player_seat(PlayerKind::computer, 2), player_seat(PlayerKind::computer, 3)};
    // The parties follow the four players directly, which gives them slots 4, 5 and 6. The model
    // lists them the other way round, natives first.
    if (parties) {
        players.push_back(party_seat(4, ts::FactionBehaviour::free_trader));
        players.push_back(party_seat(5, ts::FactionBehaviour::pirates));
        players.push_back(party_seat(6, ts::FactionBehaviour::natives));
    }
    seat_players(world, std::move(players));
    return world;
}

// Twelve players: slots 0 to 3 and 7 to 14.
ts::World twelve_seats(const EditorScreen& e) {
    ts::World world = four_seats(e, false);
    std::vector<ts::Player> players = world.players;
    // Three empty seats fill slots 4 to 6, where the parties would be, so that the next player
    // lands in slot 7.
    players.insert(players.end(), 3, empty_seat());
    // Eight computers with banners 7 to 14 bring the list to 4 + 3 + 8 = 15 entries, of which
    // twelve are played.
    for (std::uint16_t slot = 7; slot <= 14; ++slot)
        players.push_back(player_seat(PlayerKind::computer, slot));
    // The seats are set a second time because the diplomacy made by `four_seats` was built for
    // four entries, not fifteen.
    seat_players(world, std::move(players));
    return world;
}

// What `index` means depends on the kind. For a player request 0 takes over the values, 1 and 2
// step the banner forwards and back, and 3 renames; for relations it is the other player's slot,
// and for neutral relations the party's number.
EditorRequest player_request(Kind kind, const EditorPlayer& player, std::uint64_t index = 0) {
    EditorRequest request(kind);
    request.player = player;
    request.index = index;
    return request;
}

// The result is a copy of the model as it stands now. After another frame it is out of date, so
// the tests ask again instead of keeping one.
EditorModel model_of(const EditorScreen& e) {
    return e.viewer->editor_model();
}

// Every rule of the label: an empty name and the current language's
// "Nameless" both show the banner's default name, which for a banner past
// the named ones is "Player" with its number.
TEST(EditorPlayers, TheLabel) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    struct Case {
        const char* language;
        std::string name;
        std::uint16_t banner;
        // Empty means the banner's default name, worked out in the loop once the row's language is
        // set.
        std::string label;
    };
    // The default names written into the table are made before the loop switches any language, so
    // they suit the English rows; the German row that needs one leaves its label empty. Banner 20
    // gives "Player 21" because the shown number is one higher than the banner. "Namenlos" is an
    // ordinary name in English and the placeholder in German.
    const std::vector<Case> cases = {
        {"en", "", 0, tapp::colour_player_name(0)},
        {"en", "Nameless", 1, tapp::colour_player_name(1)},
        {"en", "Anna", 2, "Anna"},
        {"en", "", 9, tapp::colour_player_name(9)},
        {"en", "", 20, "Player 21"},
        {"en", "Namenlos", 3, "Namenlos"},
        {"de", "Namenlos", 3, ""},
        {"de", "Nameless", 3, "Nameless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language + (" " + c.name) + " " + std::to_string(c.banner));
        // The language has to be set before the expected label is worked out, since both sides of
        // the comparison depend on it.
        ASSERT_TRUE(tavro::ui::set_language(c.language, {}, {}));
        ts::Player player = player_seat(PlayerKind::computer, c.banner);
        player.name = c.name;
        const std::string expected = c.label.empty() ? tapp::colour_player_name(c.banner) : c.label;
        EXPECT_EQ(e.viewer->editor_player_label(player), expected);
    }
    // The language outlives this test, so English is put back for those that follow.
    ASSERT_TRUE(tavro::ui::set_language("en", {}, {}));
}

// The players part of the model: four players with their values, the
// standings of each with each, the parties in their order with what every
// player has towards them; without parties nobody stands towards any.
TEST(EditorPlayers, TheModel) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = four_seats(e, true);
    world.players[1].name = "Merchant";
    world.players[1].gold = 25'000;
    // The two group limits are what the panel shows as monuments and arches: 3 and 2 come back
    // under those names below.
    world.players[1].group14_limit = 3;
    world.players[1].group13_limit = 2;
    // Banner 20 lies outside the list of named banners, so this player shows a number in place of
    // a colour name and has a numbered label.
    world.players[2].colour = 20;
    // Players 0 and 2 trade, 0 and 3 are at war; 1 has no trade with the pirates.
    for (const auto& [a, b] : {std::pair{0, 2}, std::pair{2, 0}})
        world.diplomacy.relation(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)).trade =
            ts::treaty_in_force;
    // A relation is stored once for each direction, so war has to be written from 0 to 3 and from
    // 3 to 0.
    for (const auto& [a, b] : {std::pair{0, 3}, std::pair{3, 0}})
        world.diplomacy.relation(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)).peace =
            ts::treaty_none;
    ASSERT_TRUE(e.enter(world).ok()) << e.log;
    // The four values are peace, trade, goodwill and lasting. The change is built against the
    // entered world, so it comes after `enter`, and it takes effect when the document performs it.
    auto no_trade = ed::set_neutral_relations(e.world(), 1, ed::Neutral::pirates, {true, false, 200, false});
    ASSERT_TRUE(no_trade.ok()) << no_trade.error().message;
    e.session().document.perform(std::move(no_trade).value());

    const EditorModel model = model_of(e);
    ASSERT_EQ(model.players.size(), 4u);
    const EditorPlayer& merchant = model.players[1];
    EXPECT_EQ(merchant.slot, 1);
    EXPECT_EQ(merchant.label, "Merchant");
    EXPECT_EQ(merchant.name, "Merchant");
    EXPECT_FALSE(merchant.human);
    EXPECT_TRUE(model.players[0].human);
    EXPECT_EQ(merchant.money, 25'000);
    EXPECT_EQ(merchant.monuments, 3);
    EXPECT_EQ(merchant.arches, 2);
    EXPECT_EQ(merchant.colour, tavro::ui::tr("net.colour.blue"));
    EXPECT_EQ(merchant.faction_name, tavro::ui::tr("editor.players.settlers"));
    EXPECT_EQ(model.players[2].colour, "21") << "a banner outside the list shows its number";
    EXPECT_EQ(model.players[2].label, "Player 21");

    using Standing = EditorPlayer::Standing;
    // What a player holds towards himself is asked of the editor's own query instead of being
    // spelled out, so this test does not fix that value.
    const ed::Relations itself = ed::relations(e.world(), 0, 0);
    // Pairs of peace and trade, by slot: player 1 has the peace without trade that seating gives,
    // player 2 has the trade set above, and player 3 is at war.
    const std::vector<Standing> first = {
        {itself.peace, itself.trade}, {true, false}, {true, true}, {false, false}};
    EXPECT_EQ(model.players[0].standings, first);
    for (const EditorPlayer& player : model.players) EXPECT_EQ(player.standings.size(), 4u);
    // The same war seen from the other side, which the second direction written above accounts
    // for.
    EXPECT_EQ(model.players[3].standings[0], (Standing{false, false}));

    // The order is natives, pirates, trader, although their slots 4 to 6 hold trader, pirates,
    // natives. The entries of `towards` follow this order, so index 1 means the pirates.
    const std::vector<tapp::EditorNeutral> parties = {
        tapp::EditorNeutral::natives, tapp::EditorNeutral::pirates, tapp::EditorNeutral::trader};
    EXPECT_EQ(model.neutrals, parties);
    ASSERT_EQ(merchant.towards.size(), 3u);
    EXPECT_EQ(merchant.towards[1], (EditorPlayer::Towards{true, false, 200, false}));
    for (const EditorPlayer& player : model.players) {
        ASSERT_EQ(player.towards.size(), 3u);
        for (std::size_t party = 0; party < 3; ++party) {
            // The loop index is cast straight to the party, which works because the enumeration
            // has the same order as the model's list.
            const ed::NeutralRelations towards =
                ed::neutral_relations(e.world(), player.slot, static_cast<ed::Neutral>(party));
            EXPECT_EQ(player.towards[party], (EditorPlayer::Towards{towards.peace, towards.trade,
                                                                    towards.goodwill, towards.lasting}));
        }
    }
    EXPECT_FALSE(model.native_villages);
    EXPECT_EQ(model.slot_factions, ed::slot_factions(e.world()));
    // Four of at most twelve players are seated; the three parties do not count.
    EXPECT_TRUE(model.can_add_player);
    EXPECT_FALSE(model.can_remove_player) << "slots 0 to 3 stay";

    ASSERT_TRUE(e.enter(four_seats(e, false)).ok());
    const EditorModel bare = model_of(e);
    ASSERT_EQ(bare.players.size(), 4u);
    EXPECT_TRUE(bare.neutrals.empty());
    for (const EditorPlayer& player : bare.players) EXPECT_TRUE(player.towards.empty());

    ASSERT_TRUE(e.enter(twelve_seats(e)).ok());
    const EditorModel full = model_of(e);
    ASSERT_EQ(full.players.size(), 12u);
    // The last row is number 11 but its slot is 14: the empty slots 4 to 6 have no row. Past the
    // first four players a row must not be used as a slot.
    EXPECT_EQ(full.players.back().slot, 14);
    EXPECT_FALSE(full.can_add_player);
    EXPECT_TRUE(full.can_remove_player);
}

// Adding stops at twelve players and removing at slot 3, each refusal with
// its notice and the model's reason in the log, the map unchanged; what
// goes through is one undo step.
TEST(EditorPlayers, AddingAndRemoving) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(twelve_seats(e)).ok());
    // A full copy of the world, so that the comparison after the refused request can find a change
    // in any compared part.
    ts::World before = e.world();
    e.frame({EditorRequest(Kind::add_player)});
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.players.refused.add"));
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_NE(e.log.find("a map holds at most 12 players"), std::string::npos) << e.log;
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), before).empty());
    // A refused request must leave no step behind, or an undo would appear to do nothing.
    EXPECT_TRUE(e.session().document.history.undo_list().empty());

    // With the parties seated, slots 4 to 6 are in use, which decides the slot the added player
    // gets further down.
    ASSERT_TRUE(e.enter(four_seats(e, true)).ok());
    before = e.world();
    e.frame({EditorRequest(Kind::remove_player)});
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.players.refused.remove"));
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_NE(e.log.find("the first four slots stay"), std::string::npos) << e.log;
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), before).empty());

    e.frame({EditorRequest(Kind::add_player)});
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.players.added"));
    EXPECT_FALSE(e.session().notice_problem);
    EXPECT_NE(e.log.find("editor: player added"), std::string::npos) << e.log;
    // The new player goes behind the parties into slot 7, the first place after slot 3 that is a
    // player's.
    EXPECT_EQ(ed::player_slots(e.world()), (std::vector<std::uint8_t>{0, 1, 2, 3, 7}));
    EXPECT_TRUE(model_of(e).can_remove_player);
    e.frame({EditorRequest(Kind::remove_player)});
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.players.removed"));
    // The removal is a step of its own and does not take back the adding: two requests, two
    // entries in the history.
    EXPECT_EQ(e.session().document.history.undo_list().size(), 2u);
    // Adding and then removing must also restore what hangs on the player list, such as the
    // relations, and not just the number of players.
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), before).empty());
}

// A change of values takes the kind, the money clamped to its range, the
// monuments and the arches from the request; out-of-range counts are
// refused with the notice and the model's reason.
TEST(EditorPlayers, ChangingValues) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(four_seats(e, false)).ok());
    struct Case {
        std::int32_t money;
        bool human;
        std::uint16_t monuments;
        // The gold expected in the world after the request; for a refused row it is what the row
        // before left there.
        std::int32_t stored;
        bool refused;
    };
    // The rows run one after another on the same map. -150,000 is raised to -99,000 and 12,000,000
    // lowered to 9,999,000, while both limits themselves pass unchanged. 99 monuments are accepted
    // and 100 are refused, so money is clamped but counts are not.
    const std::vector<Case> cases = {
        {-150'000, true, 1, -99'000, false},     {12'000'000, false, 2, 9'999'000, false},
        {5'000, true, 99, 5'000, false},         {-99'000, false, 0, -99'000, false},
        {9'999'000, false, 0, 9'999'000, false}, {1'000, false, 100, 9'999'000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        // Starting from the current row of the model keeps the fields that this case does not
        // touch as they are in the world.
        EditorPlayer player = model_of(e).players[2];
        player.money = c.money;
        player.human = c.human;
        player.monuments = c.monuments;
        player.arches = 4;
        // An old notice is planted so that the empty notice expected after a successful change
        // shows that the request cleared it.
        e.session().notice = "earlier";
        e.frame({player_request(Kind::player, player, 0)});
        const ts::Player& stored = e.world().players[2];
        // In the refused row the money of 1,000 is in range by itself, yet the gold stays at
        // 9,999,000: one bad count turns down the whole change.
        if (c.refused) {
            EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.players.refused.change"));
            EXPECT_TRUE(e.session().notice_problem);
            EXPECT_NE(e.log.find("a value out of range"), std::string::npos) << e.log;
            EXPECT_EQ(stored.gold, c.stored) << "unchanged";
            continue;
        }
        EXPECT_EQ(stored.gold, c.stored);
        EXPECT_EQ(stored.kind, c.human ? PlayerKind::human : PlayerKind::computer);
        EXPECT_EQ(ed::player_values(stored).monuments, c.monuments);
        EXPECT_EQ(ed::player_values(stored).arches, 4);
        EXPECT_TRUE(e.session().notice.empty());
        EXPECT_NE(e.log.find("editor: player 2 changed"), std::string::npos) << e.log;
    }
    // The refused last row leaves the step of the last accepted change on top of the history.
    EXPECT_EQ(e.session().document.history.next_undo(), "player_change");
}

// The banner steps round the list; a banner outside it counts as the first
// entry, so that the next step gives banner 1 and the previous banner 14.
TEST(EditorPlayers, SteppingTheBanner) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    struct Case {
        std::uint16_t banner;
        std::uint64_t index;
        std::uint16_t stepped;
    };
    // Index 1 steps forwards and 2 back. The list runs from 0 to 3 and on from 7 to 14, so 3 is
    // followed by 7 and 7 preceded by 3, and 14 and 0 meet at the ends. Banner 20 counts as 0:
    // forwards gives 1, back gives 14.
    const std::vector<Case> cases = {{20, 1, 1}, {20, 2, 14}, {14, 1, 0}, {0, 2, 14}, {3, 1, 7}, {7, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.banner) + " step " + std::to_string(c.index));
        // A new world for each case, so that one step does not become the start of the next.
        ts::World world = four_seats(e, false);
        // Slot 3's own banner is what the step may give; it stands aside.
        world.players[3].colour = 9;
        world.players[1].colour = c.banner;
        ASSERT_TRUE(e.enter(world).ok());
        e.frame({player_request(Kind::player, model_of(e).players[1], c.index)});
        EXPECT_EQ(e.world().players[1].colour, c.stepped) << e.log;
    }
}

// A rename takes the panel's chosen row, not the request's player: a row
// past the last player renames the last one; the name is stored as typed.
TEST(EditorPlayers, RenamingTheChosenRow) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    // Twelve seats with a gap make rows and slots differ: rows 0 to 3 are slots 0 to 3, and row 4
    // is slot 7.
    ts::World world = twelve_seats(e);
    ASSERT_TRUE(e.enter(world).ok());
    struct Case {
        std::uint64_t row;
        std::uint8_t slot;
        std::string name;
    };
    // Row 11 is the last and stands for slot 14; row 40 is brought back to it. The first name
    // holds the single byte F6, which must come out of the world and the label unaltered.
    const std::vector<Case> cases = {
        {0, 0, "J\xF6rg"}, {2, 2, "Merchant"}, {11, 14, "Last"}, {40, 14, "Past"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        e.panel().player_row = c.row;
        // The request carries the player of row 5 in every round, while `player_row` names another
        // one; index 3 makes it a rename.
        EditorRequest rename = player_request(Kind::player, model_of(e).players[5], 3);
        rename.text = c.name;
        e.frame({rename});
        EXPECT_EQ(e.world().players[c.slot].name, c.name) << e.log;
        // Twelve players end at row 11, so a chosen row beyond that is looked up there.
        EXPECT_EQ(model_of(e).players[std::min<std::uint64_t>(c.row, 11)].label, c.name);
    }
    EXPECT_TRUE(e.world().players[9].name.empty()) << "the request's own player keeps its name";

    EditorRequest too_long = player_request(Kind::player, model_of(e).players[0], 3);
    // 41 characters are more than a name may have. The name is refused as a whole and not cut
    // short.
    too_long.text = std::string(41, 'a');
    // The last case left row 40 chosen, so the row is set back to the player whose name is checked
    // below.
    e.panel().player_row = 0;
    e.frame({too_long});
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.players.refused.change"));
    EXPECT_NE(e.log.find("a player cannot be named so"), std::string::npos) << e.log;
    EXPECT_EQ(e.world().players[0].name, "J\xF6rg");
}

// Relations between two players are set both ways from the first standing;
// a treaty without peace and a relation with oneself are refused; nothing
// happens without a standing.
TEST(EditorPlayers, RelationsBetweenPlayers) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(four_seats(e, false)).ok());
    const ts::World before = e.world();
    EditorPlayer player = model_of(e).players[0];
    // In a request the list holds the one wanted standing at its front; it is not a list by player
    // as in the model. The other player is given by the index.
    player.standings = {{true, true}};
    e.frame({player_request(Kind::relations, player, 2)});
    EXPECT_EQ(ed::relations(e.world(), 0, 2), (ed::Relations{true, true}));
    EXPECT_EQ(ed::relations(e.world(), 2, 0), (ed::Relations{true, true}));
    EXPECT_TRUE(e.session().notice.empty());
    EXPECT_NE(e.log.find("editor: relations of players 0 and 2 changed"), std::string::npos) << e.log;
    // The model shows the change from the other player's side too.
    EXPECT_EQ(model_of(e).players[2].standings[0], (EditorPlayer::Standing{true, true}));

    struct Refusal {
        EditorPlayer::Standing standing;
        std::uint64_t other;
        const char* reason;
    };
    // The same player 0 asks in each row. Slot 5 is past the four seats. 256 would become 0 if it
    // were cut to eight bits and would then be refused as a relation with oneself; the reason
    // expected here shows that the whole index is checked.
    const std::vector<Refusal> refusals = {
        {{false, true}, 1, "a trade treaty needs peace"},
        {{true, false}, 0, "a player has no relations with himself"},
        {{true, false}, 5, "relations only between humans and computers"},
        {{true, false}, 256, "relations only between humans and computers"}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.reason);
        player.standings = {r.standing};
        // Taken anew in each round, so that a difference points to the request of that round.
        const ts::World now = e.world();
        e.frame({player_request(Kind::relations, player, r.other)});
        EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.relations.refused"));
        EXPECT_TRUE(e.session().notice_problem);
        EXPECT_NE(e.log.find(r.reason), std::string::npos) << e.log;
        EXPECT_TRUE(ts::fixture::world_differences(e.world(), now).empty());
    }

    player.standings.clear();
    e.frame({player_request(Kind::relations, player, 1)});
    // The log holds the output of the latest frame, so an empty one means that the request was
    // passed over without a change or a refusal.
    EXPECT_TRUE(e.log.empty()) << e.log;

    // A single undo leads back to the start because neither the refusals nor the request without a
    // standing left a step.
    e.frame({EditorRequest(Kind::undo)});
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), before).empty());
}

// How a player stands with a party comes from the first entry towards the
// parties and names the party by the index; the model's refusals show, and
// an index past the trader or no entry does nothing.
TEST(EditorPlayers, RelationsTowardsTheParties) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(four_seats(e, true)).ok());
    EditorPlayer player = model_of(e).players[1];
    // Peace without trade, goodwill 200, lasting. One entry is enough, as the party comes from the
    // index: 1 for the pirates.
    player.towards = {{true, false, 200, true}};
    e.frame({player_request(Kind::neutral_relations, player, 1)});
    EXPECT_EQ(ed::neutral_relations(e.world(), 1, ed::Neutral::pirates),
              (ed::NeutralRelations{true, false, 200, true}));
    EXPECT_TRUE(e.session().notice.empty());
    EXPECT_NE(e.log.find("editor: relations of player 1 towards party 1 changed"), std::string::npos)
        << e.log;
    EXPECT_EQ(model_of(e).players[1].towards[1], (EditorPlayer::Towards{true, false, 200, true}));

    player.towards = {{true, false, 200, false}};
    // Index 2 is the trader. Ending the trade while keeping the peace is accepted, unlike the
    // opposite in the first refusal below.
    e.frame({player_request(Kind::neutral_relations, player, 2)});
    EXPECT_FALSE(ed::neutral_relations(e.world(), 1, ed::Neutral::trader).trade) << "the trader keeps away";

    struct Refusal {
        EditorPlayer::Towards towards;
        std::uint64_t party;
    };
    // The first two rows ask the trader and the natives for trade without peace. The third asks
    // the natives for a lasting peace, which the pirates accepted above, and the last goes beyond
    // the range of goodwill.
    const std::vector<Refusal> refusals = {{{false, true, 200, false}, 2},
                                           {{false, true, 200, false}, 0},
                                           {{true, true, 200, true}, 0},
                                           {{true, true, 1'000'001, false}, 0}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.party);
        player.towards = {r.towards};
        const ts::World now = e.world();
        e.frame({player_request(Kind::neutral_relations, player, r.party)});
        EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.relations.refused"));
        EXPECT_TRUE(e.session().notice_problem);
        EXPECT_TRUE(ts::fixture::world_differences(e.world(), now).empty());
    }

    // One copy serves both requests below, since neither may change anything.
    const ts::World now = e.world();
    player.towards = {{false, false, 200, false}};
    // The parties are numbered 0 to 2, so 3 is the first index past the trader.
    e.frame({player_request(Kind::neutral_relations, player, 3)});
    player.towards.clear();
    e.frame({player_request(Kind::neutral_relations, player, 1)});
    EXPECT_TRUE(e.log.empty()) << e.log;
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), now).empty());
}

}  // namespace

namespace {

// Players, their relations and the map's own rules edited through requests
// come back from the saved map as they were.
TEST(EditorPlayers, SavedAndOpenedAgain) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    // The new map's blank plan is made for a larger map than this sea.
    ts::World world = four_seats(e, true);
    world.planned_islands.reset();
    ASSERT_TRUE(e.enter(world).ok());
    // The player is added in a frame of its own because the requests below are filled from his row
    // in the model, which does not exist before.
    e.frame({EditorRequest(Kind::add_player)});
    // Row 4 is the added player, who sits in slot 7 behind the three parties.
    EditorPlayer rich = model_of(e).players[4];
    rich.money = 123'000;
    rich.monuments = 2;
    EditorPlayer peaceful = model_of(e).players[0];
    peaceful.standings = {{true, true}};
    EditorPlayer lasting = model_of(e).players[1];
    lasting.towards = {{true, true, 200, true}};
    // The rename goes by the panel's row, so the new player must be the chosen one before the
    // frame runs.
    e.panel().player_row = 4;
    EditorRequest rename = player_request(Kind::player, rich, 3);
    rename.text = "Hafenmeister";
    EditorRequest own_rules(Kind::rules_source);
    // Index 1 gives the map rules of its own, which is why `scenario_rules` finds some in the
    // saved world.
    own_rules.index = 1;
    EditorRequest refund(Kind::rule);
    refund.value = 1;
    EditorRequest save(Kind::save_as);
    save.text = "Seats";
    // The order counts: the map gets its own rules before one of them is changed, and saving comes
    // last so that the file holds all the edits.
    e.frame({player_request(Kind::player, rich, 0), rename, player_request(Kind::relations, peaceful, 3),
             player_request(Kind::neutral_relations, lasting, 1), own_rules, refund, save});
    const std::filesystem::path file = e.data.path / "scenarios" / "Seats.tavro";
    ASSERT_TRUE(std::filesystem::exists(file)) << e.log << e.session().notice;
    // Seven steps: the added player, his values, his name, the two relations, the map's own rules
    // and the changed rule. Saving adds none.
    EXPECT_EQ(e.session().document.history.undo_list().size(), 7u);
    // A copy, because opening the file replaces the editor's world.
    const ts::World saved = e.world();
    EXPECT_EQ(saved.players[7].name, "Hafenmeister");
    EXPECT_EQ(saved.players[7].gold, 123'000);
    // Read from 3 to 0 although the request went from 0 to 3, so both directions are known to be
    // set before the file is compared.
    EXPECT_TRUE(ed::relations(saved, 3, 0).trade);
    EXPECT_TRUE(ed::neutral_relations(saved, 1, ed::Neutral::pirates).lasting);
    ASSERT_TRUE(ed::scenario_rules(saved));

    // The file is opened directly and not through `frame`, so the output has to be caught here to
    // get into the log.
    testing::internal::CaptureStderr();
    const auto opened = e.viewer->editor_open(file, std::nullopt);
    e.log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(ts::fixture::saved_world_differences(e.world(), saved), std::vector<std::string>{});
    EXPECT_EQ(model_of(e).players.size(), 5u);
}

}  // namespace

namespace {

// A faction's shown name: "Settlers" for the first, else its names in the
// current language, those of the game's faction of the same id when the
// map's has none, and the id after its package's part when nobody names it.
TEST(EditorPlayers, FactionNames) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World world = four_seats(e, false);
    std::vector<ts::Faction> factions = ts::base_factions();
    // Builds a faction with nothing but an id and pairs of language and name.
    const auto faction = [](std::string id, std::vector<std::pair<std::string, std::string>> names) {
        ts::Faction made;
        made.id = std::move(id);
        made.names = std::move(names);
        return made;
    };
    // The names are written in UTF-8, while the shown name is expected with one byte for the
    // umlaut: C3 B6 here, F6 in the German row below.
    factions.push_back(faction("isles:colonists", {{"en", "Colonists"}, {"de", "K\xC3\xB6lner"}}));
    factions.push_back(faction("isles:bare", {}));
    // Two colons in the id: the part up to the first is dropped and the rest stays whole, giving
    // "fleet:north".
    factions.push_back(faction("isles:fleet:north", {}));
    // The three factions were added at the end, so the first of them sits three places before the
    // size.
    const std::uint8_t first_own = static_cast<std::uint8_t>(factions.size() - 3);
    world.set_factions(factions);
    // This goes into the game's own list and not the map's. It has an English name alone, which is
    // therefore expected in German as well.
    e.viewer->factions.push_back(faction("isles:bare", {{"en", "Bare folk"}}));
    // Players 1 to 3 get the three new factions in turn; player 0 keeps faction 0, the settlers.
    for (std::uint8_t i = 0; i < 3; ++i)
        world.players[i + 1].faction = static_cast<std::uint8_t>(first_own + i);
    ASSERT_TRUE(e.enter(world).ok()) << e.log;

    struct Case {
        const char* language;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {{"en", {"Settlers", "Colonists", "Bare folk", "fleet:north"}},
                                     {"de", {"Siedler", "K\xF6lner", "Bare folk", "fleet:north"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(tavro::ui::set_language(c.language, {}, {}));
        // The map is entered once and the model built again for each language, so the names must
        // be looked up when the model is made.
        const EditorModel model = model_of(e);
        ASSERT_EQ(model.players.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(model.players[i].faction_name, c.names[i]) << i;
    }
    ASSERT_TRUE(tavro::ui::set_language("en", {}, {}));
}

}  // namespace
