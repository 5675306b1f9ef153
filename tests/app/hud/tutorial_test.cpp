/*
 * Checks the tutorial's decisions without a world: views and facts are filled in by hand, and the
 * tests compare the bubbles a call returns and the state it leaves in Tutorial. The first group
 * goes through step(), which picks a handler by chapter and view page; the second calls the
 * handlers directly with one case per branch. Progress lives in `page`, `finished` and flags such
 * as `visited` or `attacking`, so the tables state these as well as the bubbles. Bubble lists are
 * compared in order.
 */
#include "app/hud/tutorial.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tutorial_steps_test {

using tavro::app::Tutorial;
using tavro::app::TutorialFacts;
using tavro::app::TutorialView;
using Ship = TutorialFacts::ShipFacts;
using Bubbles = std::vector<std::uint8_t>;
namespace bubble = tavro::app::bubble;
using Unit = tavro::ui::UnitRef;

TutorialView page_view(std::uint8_t page) {
    TutorialView v;
    v.page = page;
    return v;
}

// The information page with a ship on it. `ship_page` is 0 for the ship itself, 1 for the transfer
// and 2 for the trade page. What the ship is doing is not part of the view; it comes separately
// through with_ship.
TutorialView ship_view(std::uint8_t ship_page = 0) {
    TutorialView v;
    v.page = 2;
    v.shows = 1;
    v.ship = 7;
    v.ship_page = ship_page;
    return v;
}

// The ship exists and is otherwise at its defaults: full health, no cargo, not under way and not
// fighting. Cases that need more set it on the result.
Ship ship(std::uint8_t position, bool ore = false) {
    Ship s;
    s.exists = true;
    s.position = position;
    s.ore = ore;
    return s;
}

TutorialFacts with_ship(const Ship& s) {
    TutorialFacts f;
    f.ships[0] = s;
    return f;
}

// The constructor begins at the chapter's first page, so the page is overwritten afterwards. Many
// tests pass 1, which lies outside the pages of chapters 1 to 4: a 1 that is still there shows
// that the handler left the page alone.
Tutorial at(std::uint8_t chapter, std::int32_t page) {
    Tutorial t(chapter);
    t.page = page;
    return t;
}

TEST(TutorialChapters, TablesAndEdges) {
    // A chapter past the last is cut down to 4, here and in the static functions, as the row for 9
    // shows.
    const Tutorial late(7);
    EXPECT_EQ(late.chapter, 4);
    EXPECT_EQ(late.page, 36);
    EXPECT_FALSE(late.finished);
    const struct {
        std::uint8_t chapter;
        std::int32_t first;
        std::int32_t last;
        std::uint16_t speech;
        std::optional<std::uint8_t> next;
    } rows[] = {
        {0, 0, 8, 1023, 1},
        {1, 9, 18, 1046, 2},
        {2, 19, 27, 1073, 3},
        {3, 28, 35, 1114, 4},
        {4, 36, 42, 1098, std::nullopt},
        {9, 36, 42, 1098, std::nullopt},
    };
    // The page ranges join without a gap, each chapter starting one past the end of the one
    // before: 8 and 9, 18 and 19, 27 and 28, 35 and 36. The speech numbers do not rise with the
    // chapter (1114 for 3, 1098 for 4), so they cannot be worked out from it.
    for (const auto& r : rows) {
        SCOPED_TRACE(int{r.chapter});
        EXPECT_EQ(Tutorial::first_page(r.chapter), r.first);
        EXPECT_EQ(Tutorial::last_page(r.chapter), r.last);
        EXPECT_EQ(Tutorial::speech(r.chapter), r.speech);
        EXPECT_EQ(Tutorial::next_chapter(r.chapter), r.next);
    }
}

TEST(TutorialChapters, PageForwardOnlyTurnsChapterZerosIntroduction) {
    const struct {
        std::uint8_t chapter;
        std::int32_t page;
        std::int32_t after;
    } cases[] = {{0, 0, 1}, {0, -3, -2}, {0, 1, 1}, {1, 9, 9}, {2, 0, 0}};
    // In chapter 0 a page below 1 goes up by one, so -3 becomes -2, and 1 is where it stops. Page
    // 0 in chapter 2 stays put, which shows that the chapter is checked too and not just the page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        Tutorial t = at(c.chapter, c.page);
        t.page_forward();
        EXPECT_EQ(t.page, c.after);
    }
}

TEST(TutorialChapters, TheIntroductionShowsItsBubblesOnEveryPage) {
    for (std::uint8_t page = 0; page <= 4; ++page) {
        SCOPED_TRACE(int{page});
        Tutorial t(0);
        EXPECT_EQ(t.step(page_view(page), TutorialFacts{}), (Bubbles{0, 1, 2, 63, 38}));
        // step() leaves the introduction where it is; page_forward is what moves it to page 1.
        EXPECT_EQ(t.page, 0);
    }
}

TEST(TutorialChapters, AFinishedChapterShowsItsLastPageWhateverTheView) {
    for (std::uint8_t chapter = 0; chapter <= 4; ++chapter) {
        for (std::uint8_t page = 0; page <= 4; ++page) {
            SCOPED_TRACE(std::to_string(chapter) + "/" + std::to_string(page));
            Tutorial t(chapter);
            t.finish();
            // A wrong page set after finish(), so the test sees step() itself putting the
            // chapter's last page back.
            t.page = 3;
            EXPECT_EQ(t.step(page_view(page), TutorialFacts{}), Bubbles{38});
            EXPECT_EQ(t.page, Tutorial::last_page(chapter));
            EXPECT_TRUE(t.finished);
        }
    }
}

TEST(TutorialChapters, AWoodlessPreviewEndsTheBuildPagesBubblesWith33) {
    for (std::uint8_t chapter = 1; chapter <= 4; ++chapter) {
        SCOPED_TRACE(int{chapter});
        Tutorial t(chapter);
        TutorialView v = page_view(0);
        v.placing = true;
        v.lacks_wood = true;
        const Bubbles shown = t.step(v, TutorialFacts{});
        // A fatal check, because back() on an empty vector is undefined. The bubbles before the
        // last differ by chapter and are not compared.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), 33);
    }
}

// The least that completes chapter 1: one of each counted building, the three links, four houses
// and a market. Taking any one of these away makes settle_step return an earlier step, but it
// reaches 18 only with `house_seen` set as well.
TutorialFacts::Settlement settled_all() {
    TutorialFacts::Settlement s;
    s.count_22001 = s.count_21075 = s.count_21515 = s.count_20507 = 1;
    s.connected_22001 = s.connected_21075 = s.connected_20507 = true;
    s.houses = 4;
    s.markets = 1;
    return s;
}

TEST(TutorialChapters, ChapterOneFinishesAtStep18OnlyOnTheBuildPage) {
    Tutorial t(1);
    // Without this the same settlement would stop at step 13, waiting for a house to be looked at.
    t.house_seen = true;
    TutorialFacts f;
    f.settlement = settled_all();
    // One Tutorial goes through all four pages, so a finish on any of them would show at once. The
    // page number already reads 18 while `finished` stays false; the build page below makes the
    // difference.
    for (const std::uint8_t page : {1, 2, 3, 4}) {
        t.step(page_view(page), f);
        EXPECT_EQ(t.page, 18);
        EXPECT_FALSE(t.finished) << int{page};
    }
    EXPECT_EQ(t.step(page_view(0), f), Bubbles{});
    EXPECT_TRUE(t.finished);
    EXPECT_EQ(t.page, 18);
}

TEST(TutorialChapters, ChapterTwoWithoutATreatyAsksForDiplomacy) {
    Tutorial t(2);
    EXPECT_EQ(t.step(page_view(2), TutorialFacts{}), Bubbles{bubble::kDiplomacy});
    EXPECT_EQ(t.page, 19);
    EXPECT_EQ(t.step(page_view(3), TutorialFacts{}), Bubbles{bubble::kOfferTreaty});
    TutorialFacts trade;
    trade.treaty = trade.trade_treaty = true;
    EXPECT_EQ(t.step(page_view(3), trade), Bubbles{bubble::kRightMouse});
    EXPECT_EQ(t.page, 20);
    // A treaty that does not cover trade gives no bubble on page 3 and leaves the page number
    // alone. The 5 is not a page of chapter 2, so any write to it would show.
    trade.trade_treaty = false;
    t.page = 5;
    EXPECT_EQ(t.step(page_view(3), trade), Bubbles{});
    EXPECT_EQ(t.page, 5);
}

// The pairs left out of the table are those with a handler or a test of their own: chapter 0 on
// page 2, chapter 1 on 0 and 2, chapter 2 on 2 and 3, chapters 3 and 4 on 1. Starting at page 1
// also gets chapter 0 past its introduction, which would show the same bubbles on every view page.
TEST(TutorialChapters, EveryPageOfEveryChapter) {
    // The chapter, the view's page and what step gives with empty facts.
    const struct {
        std::uint8_t chapter;
        std::uint8_t page;
        Bubbles shown;
    } cases[] = {
        {0, 0, {bubble::kInfoMode}},
        {0, 1, {bubble::kInfoMode}},
        {0, 3, {bubble::kInfoMode}},
        {0, 4, {bubble::kInfoMode}},
        {1, 1, {bubble::kBuildMode}},
        {1, 3, {bubble::kBuildMode}},
        {1, 4, {bubble::kBuildMode}},
        {2, 0, {bubble::kInfoMode}},
        {2, 1, {bubble::kInfoMode}},
        {2, 4, {bubble::kInfoMode}},
        {3, 0, {4}},
        {3, 2, {4}},
        {3, 3, {4}},
        {3, 4, {4}},
        {4, 0, {4}},
        {4, 2, {4}},
        {4, 3, {4}},
        {4, 4, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chapter) + "/" + std::to_string(c.page));
        Tutorial t = at(c.chapter, 1);
        EXPECT_EQ(t.step(page_view(c.page), TutorialFacts{}), c.shown);
    }
    // Chapter 1 waiting for a house to be looked at points at the information.
    Tutorial t(1);
    // With everything built but `house_seen` still false the step is 13. The same view pages that
    // pointed to the build mode with empty facts now give other bubbles.
    TutorialFacts f;
    f.settlement = settled_all();
    for (const auto& [page, shown] : {std::pair<std::uint8_t, std::uint8_t>{1, bubble::kInfoMode},
                                      {3, bubble::kInfoMode},
                                      {4, bubble::kRightMouse}}) {
        SCOPED_TRACE(int{page});
        EXPECT_EQ(t.step(page_view(page), f), Bubbles{shown});
        EXPECT_EQ(t.page, 13);
    }
}

// Walks the chapter from finding an island to unloading at a new Kontor. The rows rely on an order
// of checks: whether a ship of the player is shown, whether the job is done, whether the ship is
// under way, and then where it lies. Rows that show no bubble still state the page, since some set
// it and others leave the 1 they began with.
TEST(TutorialHandlers, InfoDiscover) {
    const std::uint8_t explored = Ship::explored;
    const std::uint8_t own = Ship::own_land;
    const std::uint8_t trade = Ship::trade_kontor;
    struct Case {
        std::string name;
        TutorialView view;
        Ship facts;
        Bubbles shown;
        std::int32_t page;
        bool finished = false;
    };
    // Left at its defaults, so `exists` is false, which is also what ship_state returns for a ship
    // of another player.
    Ship foreign;
    Ship moving = ship(Ship::at_island);
    // At an island and at rest the ship would get kExplore and page 2; under way it gets no bubble
    // and the page stays.
    moving.under_way = true;
    Ship founded = ship(explored | own | trade, true);
    // A city on the island together with the own Kontor ends the chapter. The carrying ship below
    // has the same position and ore but no city, so it is sent to unload instead.
    founded.island_has_city = true;
    Ship carrying = ship(explored | own | trade, true);
    carrying.has_cargo = true;
    // Lacks just the trade_kontor flag, so the ship is on the player's land but must still sail to
    // the Kontor; an empty ship that is at the Kontor gets the same bubble.
    Ship carrying_no_kontor = ship(explored | own, true);
    carrying_no_kontor.has_cargo = true;
    TutorialView list = ship_view();
    // Any page other than a ship's would do; the facts describe a valid ship, so it is the view
    // alone that asks for a click.
    list.shows = 4;
    const Case cases[] = {
        {"nothing shown", list, ship(0), {bubble::kClickShip}, 1},
        {"not the player's", ship_view(), foreign, {bubble::kClickShip}, 1},
        {"founded with ore", ship_view(), founded, {38}, 8, true},
        {"under way", ship_view(), moving, {}, 1},
        {"explored without ore", ship_view(), ship(explored), {bubble::kNoOre}, 3},
        {"at the own Kontor with cargo", ship_view(), carrying, {bubble::kTransferButton}, 6},
        {"own land without a Kontor", ship_view(), carrying_no_kontor, {bubble::kToKontor}, 5},
        {"own land, empty", ship_view(), ship(explored | own | trade, true), {bubble::kToKontor}, 5},
        {"may found",
         ship_view(),
         ship(explored | Ship::may_found, true),
         {bubble::kStatusLine, bubble::kFoundKontor},
         4},
        {"explored, nothing else", ship_view(), ship(explored, true), {}, 1},
        {"at an island", ship_view(), ship(Ship::at_island), {bubble::kExplore}, 2},
        {"at sea", ship_view(), ship(0), {bubble::kSailToIsland}, 1},
        {"near a shipyard only", ship_view(), ship(Ship::near_shipyard), {}, 1},
        {"transfer with cargo", ship_view(1), carrying, {bubble::kIntoKontor}, 7},
        {"transfer, empty", ship_view(1), ship(explored, true), {}, 7},
        {"transfer unexplored", ship_view(1), ship(Ship::at_island, true), {bubble::kRightMouse}, 1},
        {"trade page", ship_view(2), ship(explored, true), {bubble::kRightMouse}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page starts at 1, so rows expecting 1 cannot tell a handler that writes 1 from one
        // that leaves it; the bubbles carry those rows.
        Tutorial t = at(0, 1);
        EXPECT_EQ(t.info_discover(c.view, with_ship(c.facts)), c.shown);
        EXPECT_EQ(t.page, c.page);
        EXPECT_EQ(t.finished, c.finished);
    }
}

// settle_step returns the first unmet step, so the rows depend on their order. Taking out a 22001
// leaves its link flag true and gives 9, not 11; an empty settlement lacks everything and still
// gives 9. Steps 10 to 17 can therefore assume that what comes before them is done.
TEST(TutorialHandlers, SettleStepTakesTheFirstRowThatHolds) {
    using S = TutorialFacts::Settlement;
    struct Case {
        std::string name;
        // Edits a complete settlement, so each row but the last is short of one thing at most and
        // its step can be traced to that.
        void (*change)(S&);
        bool house_seen;
        std::int32_t step;
    };
    const Case cases[] = {
        {"no 22001", [](S& s) { s.count_22001 = 0; }, true, 9},
        {"no 21075", [](S& s) { s.count_21075 = 0; }, true, 10},
        {"22001 not joined", [](S& s) { s.connected_22001 = false; }, true, 11},
        {"21075 not joined", [](S& s) { s.connected_21075 = false; }, true, 11},
        {"three houses", [](S& s) { s.houses = 3; }, true, 12},
        {"no house seen", [](S&) {}, false, 13},
        {"no 21515", [](S& s) { s.count_21515 = 0; }, true, 14},
        {"no 20507", [](S& s) { s.count_20507 = 0; }, true, 15},
        {"20507 not joined", [](S& s) { s.connected_20507 = false; }, true, 16},
        {"no market", [](S& s) { s.markets = 0; }, true, 17},
        {"all", [](S&) {}, true, 18},
        {"nothing at all", [](S& s) { s = S{}; }, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S s = settled_all();
        c.change(s);
        Tutorial t(1);
        t.house_seen = c.house_seen;
        EXPECT_EQ(t.settle_step(s), c.step);
    }
}

// The step is handed in directly, without a settlement behind it. The handler shows nothing once
// the wanted building is on offer, a bubble for the building if the popup of the right category is
// open, and otherwise one for the category. A wrong offer does not count: 20411 at step 10 still
// gets the category bubble. An open popup of another category gives nothing. While placing, 32 is
// added at the end in all of these situations.
TEST(TutorialHandlers, BuildSettle) {
    struct Case {
        std::string name;
        std::int32_t step;
        std::optional<std::uint32_t> offered;
        bool popup;
        std::int32_t category;
        bool placing;
        Bubbles shown;
        bool finished = false;
    };
    const Case cases[] = {
        {"offered", 9, 22001, false, 0, false, {}},
        {"offered while placing", 9, 22001, false, 0, true, {32}},
        {"step 9 category", 9, std::nullopt, false, 0, false, {14}},
        {"step 10 category", 10, 20411, false, 0, false, {15}},
        {"step 11 category", 11, std::nullopt, false, 0, false, {10}},
        {"step 12 category", 12, std::nullopt, false, 0, false, {16}},
        {"step 14 category", 14, std::nullopt, false, 0, false, {14}},
        {"step 15 category", 15, std::nullopt, false, 0, false, {13}},
        {"step 16 category", 16, std::nullopt, false, 0, false, {10}},
        {"step 17 category", 17, std::nullopt, false, 0, false, {16}},
        {"step 9 popup", 9, std::nullopt, true, 31006, false, {23}},
        {"step 10 popup", 10, std::nullopt, true, 31007, false, {24}},
        {"step 11 popup", 11, std::nullopt, true, 31002, false, {25}},
        {"step 12 popup", 12, std::nullopt, true, 31008, false, {26}},
        {"step 14 popup", 14, std::nullopt, true, 31006, false, {28}},
        {"step 15 popup", 15, std::nullopt, true, 31005, false, {30}},
        {"step 17 popup", 17, std::nullopt, true, 31008, true, {31, 32}},
        {"another popup", 9, std::nullopt, true, 31002, false, {}},
        {"another popup placing", 9, std::nullopt, true, 31002, true, {32}},
        {"step 13", 13, std::nullopt, false, 0, true, {bubble::kInfoMode, 32}},
        {"step 18", 18, std::nullopt, false, 0, false, {}, true},
        {"step 8", 8, std::nullopt, false, 0, true, {32}, true},
    };
    // Steps may share a category and still differ in the popup: 9 and 14 both use 31006 but show
    // 23 and 28, and 12 and 17 both use 31008 but show 26 and 31. Step 13 has no building to
    // place, so it points to the information page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tutorial t(1);
        TutorialView v = page_view(0);
        v.offered = c.offered;
        v.popup_open = c.popup;
        v.popup_category = c.category;
        v.placing = c.placing;
        EXPECT_EQ(t.build_settle(v, c.step), c.shown);
        EXPECT_EQ(t.finished, c.finished);
        // Finishing moves to the chapter's last page whatever the step was, so step 8, which is
        // outside 9 to 17, ends at 18 just as step 18 does.
        if (c.finished) {
            EXPECT_EQ(t.page, 18);
        }
    }
}

// `house_seen` is set only when step 13 meets shows 2; the same view at step 14 leaves it false.
// Bubble 29 and kBuildMode come in a different order at step 13 than at 14 and 15, and the
// comparison keeps them apart.
TEST(TutorialHandlers, InfoSettle) {
    const struct {
        std::int32_t step;
        std::uint8_t shows;
        Bubbles shown;
        bool house_seen;
    } cases[] = {
        {13, 2, {bubble::kBuildMode, 29}, true},
        {13, 3, {27}, false},
        {13, 0, {27}, false},
        {14, 2, {29, bubble::kBuildMode}, false},
        {15, 2, {29, bubble::kBuildMode}, false},
        {16, 2, {bubble::kBuildMode}, false},
        {14, 4, {bubble::kBuildMode}, false},
        {9, 2, {bubble::kBuildMode}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + "/" + std::to_string(c.shows));
        Tutorial t(1);
        TutorialView v = page_view(2);
        v.shows = c.shows;
        EXPECT_EQ(t.info_settle(v, c.step), c.shown);
        EXPECT_EQ(t.house_seen, c.house_seen);
    }
    // Once seen, the flag stays whatever the page shows after.
    Tutorial t(1);
    TutorialView v = page_view(2);
    v.shows = 2;
    t.info_settle(v, 13);
    v.shows = 0;
    t.info_settle(v, 13);
    EXPECT_TRUE(t.house_seen);
}

// The flags before (v visited, l loaded, t traded) and after (f finished
// too), a letter each where set, "-" where not.
struct TradeCase {
    std::string name;
    std::string before;
    // The parts of TutorialView that info_trade's cases vary; the loop copies them over and turns
    // `consumer_goods` into a bool.
    struct {
        std::uint8_t shows, ship_page;
        std::uint8_t consumer_goods, goods_row;
    } view;
    Ship ship;
    // In order: cloth at home, cloth at the rival, cloth the rival still buys and bricks it still
    // sells. They correspond to home_cloth, rival_cloth, rival_buys_cloth and rival_sells_bricks
    // in the facts.
    struct {
        std::int32_t home_cloth, rival_cloth, buys, sells;
    } goods;
    Bubbles shown;
    std::int32_t page;
    std::string after;
};

// The flags split the trade into stages: visit the partner, load cloth at home, sell it and buy
// bricks at the partner, and bring the bricks back. A stage ends by setting its flag, and the next
// call goes on from there, so each row starts from the flags of the stage it tests. Within a stage
// the page follows what the player has open and where the ship lies.
TEST(TutorialHandlers, InfoTradeWithATradeTreaty) {
    const std::uint8_t own = Ship::own_land | Ship::trade_kontor;
    // A Kontor without own_land stands for the partner's; together with own_land it is the
    // player's own.
    const std::uint8_t partner = Ship::trade_kontor;
    Ship cloth = ship(partner);
    cloth.cloth = 64;
    Ship cloth_home = ship(own);
    cloth_home.cloth = 64;
    Ship bricks_partner = ship(partner);
    bricks_partner.bricks = 64;
    Ship bricks_home = ship(own);
    bricks_home.bricks = 64;
    Ship bricks_sea = ship(0);
    bricks_sea.bricks = 64;
    const Ship home = ship(own);
    Ship moving = ship(own);
    // Under way wins over the stock: home holds no cloth in that row, which at rest would count as
    // loaded, yet no flag changes.
    moving.under_way = true;
    namespace b = bubble;
    const TradeCase cases[] = {
        {"not visited", "---", {0, 0, 0, 0}, home, {0, 0, 0, 0}, {41}, 20, "----"},
        {"visiting", "---", {3, 0, 0, 0}, home, {0, 0, 0, 0}, {}, 20, "v---"},
        {"under way", "v--", {1, 0, 0, 0}, moving, {0, 0, 0, 0}, {}, 1, "v---"},
        {"load: partner shown", "v--", {3, 0, 0, 0}, home, {64, 0, 0, 0}, {b::kClickShip}, 20, "v---"},
        {"load: no ship", "v--", {0, 0, 0, 0}, home, {64, 0, 0, 0}, {b::kClickShip}, 21, "v---"},
        {"load: at sea", "v--", {1, 0, 0, 0}, ship(0), {64, 0, 0, 0}, {b::kToKontor}, 21, "v---"},
        {"load: no transfer", "v--", {1, 2, 0, 0}, home, {64, 0, 0, 0}, {b::kTransferButton}, 21, "v---"},
        {"load: other goods", "v--", {1, 1, 0, 0}, home, {64, 0, 0, 0}, {b::kConsumerGoods}, 22, "v---"},
        {"load: scroll and load",
         "v--",
         {1, 1, 1, 3},
         home,
         {64, 0, 0, 0},
         {b::kScrollGoods, b::kOntoShip},
         22,
         "v---"},
        {"load: cloth row", "v--", {1, 1, 1, 19}, home, {64, 0, 0, 0}, {b::kOntoShip}, 22, "v---"},
        {"load: cloth row, loading", "v--", {1, 1, 1, 19}, cloth_home, {32, 0, 0, 0}, {}, 22, "v---"},
        {"load: scrolled away, loading",
         "v--",
         {1, 1, 1, 4},
         cloth_home,
         {32, 0, 0, 0},
         {b::kScrollGoods},
         22,
         "v---"},
        {"load: done", "v--", {1, 1, 1, 19}, cloth_home, {31, 0, 0, 0}, {b::kSailToPartner}, 23, "vl--"},
        {"trip: at home", "vl-", {1, 0, 0, 0}, cloth_home, {0, 0, 64, 0}, {b::kSailToPartner}, 23, "vl--"},
        {"trip: at sea", "vl-", {1, 0, 0, 0}, ship(0), {0, 0, 64, 0}, {b::kSailToPartner}, 23, "vl--"},
        {"trip: no ship", "vl-", {3, 0, 0, 0}, cloth, {0, 0, 64, 0}, {b::kClickShip}, 23, "vl--"},
        {"trip: no trade page", "vl-", {1, 1, 0, 0}, cloth, {0, 0, 64, 0}, {b::kTradeButton}, 24, "vl--"},
        {"trip: sell", "vl-", {1, 2, 0, 0}, cloth, {0, 31, 32, 0}, {b::kSell}, 24, "vl--"},
        {"trip: selling", "vl-", {1, 2, 0, 0}, cloth, {0, 32, 32, 0}, {}, 24, "vl--"},
        {"trip: sold, buy", "vl-", {1, 2, 0, 0}, cloth, {0, 64, 31, 200}, {b::kBuy}, 25, "vl--"},
        {"trip: buying", "vl-", {1, 2, 0, 0}, bricks_partner, {0, 64, 0, 160}, {}, 25, "vl--"},
        {"trip: bought", "vl-", {1, 2, 0, 0}, bricks_partner, {0, 64, 0, 159}, {}, 26, "vlt-"},
        {"back: at sea", "vlt", {1, 0, 0, 0}, bricks_sea, {0, 0, 0, 0}, {b::kSailHome}, 26, "vlt-"},
        {"back: no ship", "vlt", {0, 0, 0, 0}, bricks_home, {0, 0, 0, 0}, {b::kClickShip}, 26, "vlt-"},
        {"back: transfer", "vlt", {1, 1, 0, 0}, bricks_home, {0, 0, 0, 0}, {b::kIntoKontor}, 26, "vlt-"},
        {"back: ship page", "vlt", {1, 0, 0, 0}, bricks_home, {0, 0, 0, 0}, {b::kTransferButton}, 26, "vlt-"},
        {"back: unloaded", "vlt", {1, 1, 0, 0}, home, {0, 0, 0, 0}, {}, 27, "vltf"},
    };
    // The limits are tested on both sides. Loading goes on with 32 cloth left at home and is done
    // at 31. Selling goes on while the rival still buys 32 and gives way to buying at 31. Buying
    // goes on with 160 bricks for sale and is done at 159, which sets `traded` and page 26. The
    // last stage finishes at page 27 once the ship lies at home without bricks.
    for (const TradeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Looks for the letter anywhere in the text, so the dashes only keep the columns readable.
        const auto has = [](const std::string& flags, char flag) {
            return flags.find(flag) != std::string::npos;
        };
        Tutorial t = at(2, 1);
        t.visited = has(c.before, 'v');
        t.loaded = has(c.before, 'l');
        t.traded = has(c.before, 't');
        TutorialView v = page_view(2);
        v.shows = c.view.shows;
        v.ship_page = c.view.ship_page;
        v.consumer_goods = c.view.consumer_goods != 0;
        v.goods_row = c.view.goods_row;
        TutorialFacts f = with_ship(c.ship);
        // Both are needed to reach the stages above; without `trade_treaty` the handler falls back
        // to page 19, as the next test shows.
        f.treaty = f.trade_treaty = true;
        f.home_cloth = c.goods.home_cloth;
        f.rival_cloth = c.goods.rival_cloth;
        f.rival_buys_cloth = c.goods.buys;
        f.rival_sells_bricks = c.goods.sells;
        EXPECT_EQ(t.info_trade(v, f), c.shown);
        EXPECT_EQ(t.page, c.page);
        EXPECT_EQ(t.visited, has(c.after, 'v'));
        EXPECT_EQ(t.loaded, has(c.after, 'l'));
        EXPECT_EQ(t.traded, has(c.after, 't'));
        EXPECT_EQ(t.finished, has(c.after, 'f'));
    }
}

TEST(TutorialHandlers, InfoTradeBeforeATradeTreaty) {
    const struct {
        bool treaty;
        std::uint8_t shows;
        Bubbles shown;
    } cases[] = {{false, 0, {bubble::kDiplomacy}}, {false, 1, {bubble::kRightMouse}}, {true, 0, {}}};
    for (const auto& c : cases) {
        // Starts deep in the chapter, at 25, to show that losing the trade treaty sends the page
        // back to 19. `visited` survives, so a new treaty need not repeat the visit.
        Tutorial t = at(2, 25);
        t.visited = true;
        TutorialView v = page_view(2);
        v.shows = c.shows;
        TutorialFacts f;
        f.treaty = c.treaty;
        EXPECT_EQ(t.info_trade(v, f), c.shown);
        EXPECT_EQ(t.page, 19);
        EXPECT_TRUE(t.visited) << "flags are never cleared";
    }
}

// The number of enemies picks the half of the chapter. With enemies left the first ship is armed
// and sent to fight, and the other two must help once it is hurt; with none left the task is a
// patrol. Ships are matched by their place in `ships`, so 10 is the large ship and 11 and 12 are
// the helpers.
TEST(TutorialHandlers, SeaBattle) {
    struct Case {
        std::string name;
        std::vector<Unit> units;
        bool picking;
        std::int32_t enemies;
        Ship first;
        Ship second;
        Ship third;
        Bubbles shown;
        std::int32_t page;
        bool finished = false;
    };
    Ship large = ship(0);
    large.cannons = 4;
    Ship small = ship(0);
    small.cannons = 2;
    Ship hurt = large;
    // 50 of 128 counts as hurt and 60 does not, so the limit lies between them. At 60 the ship is
    // not offered the attack bubble either, which the undamaged one gets in the last row.
    hurt.health = 50;
    Ship scratched = large;
    scratched.health = 60;
    Ship fighting = large;
    // The first ship's fight is read from `attacking`, the helpers' from `attacks_rival`; each of
    // these ships sets just the one flag its rows depend on.
    fighting.attacking = true;
    Ship idle = ship(0);
    Ship attacking = ship(0);
    attacking.attacks_rival = true;
    Ship patrol = ship(0);
    patrol.patrolling = true;
    const Unit first{Unit::kShip, 10};
    const Unit second{Unit::kShip, 11};
    const Case cases[] = {
        {"patrol: other ship", {second}, false, 0, large, idle, idle, {bubble::kPatrolButton}, 33},
        {"patrol: picking", {second}, true, 0, large, idle, idle, {bubble::kPatrolPoint}, 34},
        {"patrol: first ship", {first}, false, 0, large, idle, idle, {52}, 32},
        {"patrol: two", {first, second}, false, 0, large, idle, idle, {52}, 32},
        {"patrol: a soldier",
         {Unit{Unit::kSoldier, 10}},
         false,
         0,
         large,
         idle,
         idle,
         {bubble::kPatrolButton},
         33},
        {"patrolling", {}, false, 0, large, idle, patrol, {38}, 35, true},
        {"hurt, others idle", {}, false, 2, hurt, idle, idle, {51}, 31},
        {"hurt, second attacks", {}, false, 2, hurt, attacking, idle, {51}, 31},
        {"hurt, both attack", {}, false, 2, hurt, attacking, attacking, {}, 1},
        {"hurt, no others", {}, false, 2, hurt, Ship{}, Ship{}, {}, 1},
        {"scratched", {}, false, 2, scratched, idle, idle, {}, 1},
        {"fighting healthy", {}, false, 2, fighting, idle, idle, {}, 1},
        {"few cannons, selected", {first}, false, 2, small, idle, idle, {bubble::kCannons}, 29},
        {"few cannons", {second}, false, 2, small, idle, idle, {bubble::kClickLargeShip}, 28},
        {"ready", {}, false, 2, large, idle, idle, {50}, 30},
    };
    // A helper holds up the chapter only if it exists and is not attacking: with one of two
    // attacking bubble 51 stays, with both attacking or both gone it disappears. In the patrol
    // half a soldier with id 10 is not taken for ship 10, and selecting the first ship gives 52
    // even when another is selected with it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tutorial t = at(3, 1);
        t.ships = {10, 11, 12};
        TutorialView v = page_view(1);
        v.units = c.units;
        v.picking = c.picking;
        TutorialFacts f;
        f.ships = {c.first, c.second, c.third};
        f.enemy_ships = c.enemies;
        EXPECT_EQ(t.sea_battle(v, f), c.shown);
        EXPECT_EQ(t.page, c.page);
        EXPECT_EQ(t.finished, c.finished);
    }
}

// The battle runs from landing the soldiers over the cavalry's attack to that of the rest. A ship
// with cargo comes first, then the cavalry until `attacking` is set, then musketeers and
// swordsmen. With no enemies left the chapter finishes at page 42.
TEST(TutorialHandlers, LandBattle) {
    struct Case {
        std::string name;
        std::vector<Unit> units;
        Ship ship;
        std::int32_t cavalry, cavalry_attacking, musketeers, musketeers_attacking, swordsmen,
            swordsmen_attacking;
        std::int32_t selected_cavalry, enemies;
        bool attacking;
        Bubbles shown;
        std::int32_t page;
        bool now_attacking;
        bool finished = false;
    };
    Ship loaded = ship(0);
    loaded.has_cargo = true;
    // `may_found` is what tells the coast from the open sea here, so the soldiers can be unloaded
    // where a Kontor could be founded.
    Ship at_coast = ship(Ship::may_found);
    at_coast.has_cargo = true;
    const Unit the_ship{Unit::kShip, 10};
    const Unit soldier{Unit::kSoldier, 3};
    // The same id may repeat, as the rows give the number of cavalry in the selection separately
    // in selected_cavalry. Two units with two cavalry is the wanted selection; four units with two
    // cavalry has others mixed in.
    const std::vector<Unit> two{soldier, soldier};
    const std::vector<Unit> four{soldier, soldier, soldier, soldier};
    const Case cases[] = {
        {"aboard, not selected", {}, loaded, 0, 0, 0, 0, 0, 0, 0, 3, false, {bubble::kClickShip}, 36, false},
        {"aboard, at sea",
         {the_ship},
         loaded,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         3,
         false,
         {bubble::kSailToCoast},
         36,
         false},
        {"aboard, at the coast",
         {the_ship},
         at_coast,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         3,
         false,
         {bubble::kUnloadSoldiers},
         37,
         false},
        {"cavalry, two selected", two, ship(0), 2, 0, 2, 0, 2, 0, 2, 3, false, {59}, 40, false},
        {"cavalry, four selected",
         four,
         ship(0),
         2,
         0,
         2,
         0,
         2,
         0,
         2,
         3,
         false,
         {bubble::kOnlyCavalry},
         39,
         false},
        {"cavalry, none selected",
         {},
         ship(0),
         2,
         1,
         2,
         0,
         2,
         0,
         0,
         3,
         false,
         {bubble::kFrameSoldiers},
         38,
         false},
        {"cavalry attacking", {}, ship(0), 2, 2, 2, 0, 2, 0, 0, 3, false, {60}, 41, true},
        {"attack begun", {}, ship(0), 2, 0, 2, 2, 2, 1, 0, 3, true, {60}, 41, true},
        {"all attack", {}, ship(0), 2, 0, 2, 2, 2, 2, 0, 3, true, {}, 1, true},
        {"no infantry", {}, ship(0), 0, 0, 0, 0, 0, 0, 0, 3, false, {}, 1, true},
        {"won", {}, ship(0), 2, 0, 2, 0, 2, 0, 0, 0, true, {38}, 42, true, true},
    };
    // `attacking` is set once all cavalry attacks, and one of two is not enough. It then stays
    // set: in "attack begun" no cavalry attacks any more, yet the handler goes on with the
    // infantry, where one idle swordsman keeps bubble 60 up. With no soldiers at all zero of zero
    // counts as all attacking, so the flag is set and nothing is shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tutorial t = at(4, 1);
        t.ships = {10};
        t.attacking = c.attacking;
        TutorialView v = page_view(1);
        v.units = c.units;
        TutorialFacts f = with_ship(c.ship);
        f.cavalry = c.cavalry;
        f.cavalry_attacking = c.cavalry_attacking;
        f.musketeers = c.musketeers;
        f.musketeers_attacking = c.musketeers_attacking;
        f.swordsmen = c.swordsmen;
        f.swordsmen_attacking = c.swordsmen_attacking;
        f.selected_cavalry = c.selected_cavalry;
        f.enemy_soldiers = c.enemies;
        EXPECT_EQ(t.land_battle(v, f), c.shown);
        EXPECT_EQ(t.page, c.page);
        EXPECT_EQ(t.attacking, c.now_attacking);
        EXPECT_EQ(t.finished, c.finished);
    }
}

// The selection must hold a single unit, of kind ship, whose id stands at the given index. A
// soldier with a ship's id fails, as does a pair that includes the ship. Index 2 is past the end
// of the two ships and has to give false, so callers may ask for a ship the player does not have.
TEST(TutorialHandlers, AloneIsExactlyOneOfTheTutorialsShips) {
    Tutorial t(3);
    t.ships = {10, 11};
    const struct {
        std::vector<Unit> units;
        std::uint64_t index;
        bool alone;
    } cases[] = {
        {{{Unit::kShip, 10}}, 0, true},
        {{{Unit::kShip, 11}}, 1, true},
        {{{Unit::kShip, 11}}, 0, false},
        {{{Unit::kSoldier, 10}}, 0, false},
        {{{Unit::kShip, 10}, {Unit::kShip, 11}}, 0, false},
        {{{Unit::kShip, 10}}, 2, false},
        {{}, 0, false},
    };
    for (const auto& c : cases) {
        TutorialView v;
        v.units = c.units;
        EXPECT_EQ(t.alone(v, c.index), c.alone);
    }
}

}  // namespace tutorial_steps_test
