/*
 * Checks the short texts that float over buildings: how production and treasure events become
 * notes, where these are placed, and when they go. NoteTown builds a small world with buildings of
 * two players, and most tests feed it events through add or add_treasures and compare the whole
 * list of notes. Notes stand at the centre of a building's footprint in world coordinates and
 * carry the time passed in, which expire later measures against. The last test fills the list by
 * hand and needs no world.
 */
#include "app/hud/stock_notes.h"

#include <gtest/gtest.h>

#include <vector>

#include "assets/text_table.h"
#include "sim/construction/construction.h"
#include "sim/towns/production_cycle.h"
#include "tests/app/town_fixture.h"

namespace {

namespace town = tavro_test::town;
using tavro::app::StockNote;
using tavro::app::StockNotes;
using tavro::sim::ConstructionEvent;
using ProductionKind = tavro::sim::ProductionEvent::Kind;

tavro::assets::TextTable game_texts() {
    tavro::assets::TextTable texts;
    std::vector<std::string> game(18);
    game[0] = "Stock";
    game[17] = "Store full";
    texts.sections["GAME"] = game;
    return texts;
}

// A town of players 0 and 1: a farm (2 x 2) of player 0 at (3, 4), production 0;
// a market (3 x 2, turned once) of player 0 at (8, 4), production 1; a farm of
// player 1 at (3, 9), production 2.
struct NoteTown : town::Town {
    tavro::assets::TextTable texts = game_texts();
    NoteTown() {
        city(0, 0, std::nullopt);
        city(1, 1, std::nullopt);
        put(town::kFarm, 3, 4, 0, 0);
        put(town::kMarket, 8, 4, 0, 0, 1);
        put(town::kFarm, 3, 9, 1, 1);
        // Events name a production by its index in this list, so the order here has to match the
        // numbers given above. Each position is the corner tile of the building placed there.
        for (const auto& [x, y] : {std::pair{3, 4}, {8, 4}, {3, 9}}) {
            tavro::sim::Production p;
            p.island = 0;
            p.x = static_cast<std::uint16_t>(x);
            p.y = static_cast<std::uint16_t>(y);
            p.in_use = 1;
            world.productions.push_back(p);
        }
    }
};

tavro::sim::ProductionEvent grew(std::uint32_t production, std::uint16_t value) {
    return {ProductionKind::output_grew, production, value, 0};
}
tavro::sim::ProductionEvent full(std::uint32_t production) {
    return {ProductionKind::storage_full, production, 0, 0};
}

constexpr double kX = town::kIslandX;
constexpr double kY = town::kIslandY;

TEST(StockNotes, ProductionEventsOfTheLocalPlayerMakeNotes) {
    struct Case {
        const char* name;
        std::vector<tavro::sim::ProductionEvent> events;
        std::uint8_t player;
        std::vector<StockNote> notes;
    };
    // The farm covers 2 x 2 tiles from (3, 4), so its centre is (4, 5); the turned market covers 2
    // x 3 from (8, 4), which gives (9, 5.5). A full store rewrites the previous note only when the
    // event just before it was grown output of the same production. An event in between breaks the
    // pair even if it makes no note itself, as the one of player 1 does.
    const std::vector<Case> cases = {
        {"grown output at the farm's centre", {grew(0, 7)}, 0, {{kX + 4, kY + 5, "Stock 7", 10.0}}},
        {"a full store right after grown output replaces its text",
         {grew(0, 7), full(0)},
         0,
         {{kX + 4, kY + 5, "Store full", 10.0}}},
        {"a full store after another production's event is its own note",
         {grew(0, 7), full(1)},
         0,
         {{kX + 4, kY + 5, "Stock 7", 10.0}, {kX + 9, kY + 5.5, "Store full", 10.0}}},
        {"a full store after a skipped event is its own note",
         {grew(0, 7), grew(2, 1), full(0)},
         0,
         {{kX + 4, kY + 5, "Stock 7", 10.0}, {kX + 4, kY + 5, "Store full", 10.0}}},
        {"the turned market's sides are swapped",
         {grew(1, 65535)},
         0,
         {{kX + 9, kY + 5.5, "Stock 65535", 10.0}}},
        {"another player's building", {grew(2, 3)}, 0, {}},
        {"no local player", {grew(0, 3)}, 255, {}},
        {"a production the world lacks", {grew(9, 3)}, 0, {}},
        {"kinds without a text",
         {{ProductionKind::cycle_started, 0, 1, 0}, {ProductionKind::input_wanted, 0, 1, 0}},
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh town and list for each case, so no note can carry over into the next comparison.
        NoteTown t;
        StockNotes notes;
        notes.add(t.world, t.table, t.texts, c.events, c.player, 10.0);
        EXPECT_EQ(notes.notes, c.notes);
    }
}

TEST(StockNotes, EmptyOrShortTextsMakeNoNotes) {
    NoteTown t;
    StockNotes notes;
    tavro::assets::TextTable none;
    notes.add(t.world, t.table, none, std::vector{grew(0, 1), full(0)}, 0, 0.0);
    EXPECT_TRUE(notes.notes.empty());
    // 17 lines end at number 16, one short of the full store's text, so the event is dropped
    // instead of reading past the section.
    tavro::assets::TextTable short_game;
    short_game.sections["GAME"] = std::vector<std::string>(17, "x");
    notes.add(t.world, t.table, short_game, std::vector{full(0)}, 0, 0.0);
    EXPECT_TRUE(notes.notes.empty());
}

TEST(StockNotes, AFullListTakesNoMoreButStillReplacesItsLastText) {
    NoteTown t;
    StockNotes notes;
    // Leaves room for one note. The grown output takes it, the full store then rewrites that note
    // in place, and the market's output finds the list full and is dropped. The later call for the
    // farm adds nothing either.
    notes.notes.resize(StockNotes::kLimit - 1);
    notes.add(t.world, t.table, t.texts, std::vector{grew(0, 5), full(0), grew(1, 2)}, 0, 0.0);
    ASSERT_EQ(notes.notes.size(), StockNotes::kLimit);
    EXPECT_EQ(notes.notes.back().text, "Store full");
    notes.add(t.world, t.table, t.texts, std::vector{grew(0, 6)}, 0, 0.0);
    EXPECT_EQ(notes.notes.size(), StockNotes::kLimit);
}

TEST(StockNotes, TreasuresOfThePlayerShowTheirGold) {
    const auto treasure = [](std::uint8_t player, std::int32_t x, std::int32_t y) {
        ConstructionEvent e;
        e.kind = ConstructionEvent::Kind::treasure_found;
        e.island = 0;
        e.x = x;
        e.y = y;
        e.player = player;
        e.gold = 250;
        return e;
    };
    NoteTown t;
    struct Case {
        const char* name;
        ConstructionEvent event;
        std::uint8_t player;
        std::vector<StockNote> notes;
    };
    // None of the town's buildings covers (12, 2), so the 3 x 3 footprint can come only from the
    // type the event carries; its centre is 1.5 tiles from the corner, at (13.5, 3.5).
    ConstructionEvent typed = treasure(0, 12, 2);
    typed.type = t.table.by_id(town::kShipyard);
    // This event and the next keep player 0 and the farm's tile, so the one changed field is what
    // leaves them without a note.
    ConstructionEvent other_kind = treasure(0, 3, 4);
    other_kind.kind = ConstructionEvent::Kind::placed;
    ConstructionEvent far_island = treasure(0, 3, 4);
    far_island.island = 3;
    // Finder and local player are both 255 in one case and still no note appears: 255 stands for
    // nobody, so equal numbers aren't enough. Without a type or a building the footprint is a
    // single tile, and the note sits half a tile in from its corner.
    const std::vector<Case> cases = {
        {"the event's own type, 3 x 3", typed, 0, {{kX + 13.5, kY + 3.5, "+250", 1.0}}},
        {"the turned market on the tile", treasure(0, 8, 4), 0, {{kX + 9, kY + 5.5, "+250", 1.0}}},
        {"no building there: one tile", treasure(0, 20, 14), 0, {{kX + 20.5, kY + 14.5, "+250", 1.0}}},
        {"another finder", treasure(1, 3, 4), 0, {}},
        {"no local player", treasure(255, 3, 4), 255, {}},
        {"outside the island", treasure(0, 24, 4), 0, {}},
        {"a negative place", treasure(0, -1, 4), 0, {}},
        {"an island the world lacks", far_island, 0, {}},
        {"another kind of event", other_kind, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StockNotes notes;
        notes.add_treasures(t.world, t.table, std::vector{c.event}, c.player, 1.0);
        EXPECT_EQ(notes.notes, c.notes);
    }
}

TEST(StockNotes, ANoteLivesFromItsTimeFor1250Units) {
    struct Case {
        double now;
        bool kept;
    };
    // A note from 1000 is kept while its age is at least 0 and below 1250: 2249.9 is the last time
    // tried that keeps it, 2250 drops it, and so does 999.9, which lies before its start.
    for (const Case c : {Case{1000.0, true}, {2249.9, true}, {2250.0, false}, {999.9, false}}) {
        SCOPED_TRACE(c.now);
        StockNotes notes;
        // The middle note is at least 1499.9 units old in every case and always goes, which shows
        // that removing it leaves its neighbours in order.
        notes.notes = {{0, 0, "a", 1000.0}, {0, 0, "b", -500.0}, {0, 0, "c", 1000.0}};
        notes.expire(c.now);
        std::vector<std::string> left;
        for (const StockNote& n : notes.notes) left.push_back(n.text);
        const std::vector<std::string> expected =
            c.kept ? std::vector<std::string>{"a", "c"} : std::vector<std::string>{};
        EXPECT_EQ(left, expected);
    }
}

}  // namespace
