/*
 * Turns a snapshot of the game and the interface into a page of tutorial text and a list of speech
 * bubbles. Each call of step goes first by the interface page in the view and then by the chapter,
 * and ends in a handler that looks for the first thing still to be done. Most progress is read
 * afresh from the facts; only page, finished and flags such as house_seen, loaded and traded carry
 * over between calls. An empty list means there is nothing to point at, though the page may still
 * have moved. start has to fill ships before alone can match a selected ship.
 */
#include "app/hud/tutorial.h"

#include <algorithm>

#include "sim/world/world.h"

namespace tavro::app {

namespace {

// What the view's page, shows and ship page say.
namespace tview_page {
constexpr std::uint8_t build = 0;
constexpr std::uint8_t selection = 1;
constexpr std::uint8_t information = 2;
constexpr std::uint8_t diplomacy = 3;
}  // namespace tview_page
namespace tview_shows {
constexpr std::uint8_t nothing = 0;
constexpr std::uint8_t ship = 1;
constexpr std::uint8_t own_house = 2;
constexpr std::uint8_t foreign_market = 3;
}  // namespace tview_shows
namespace tview_ship {
constexpr std::uint8_t none = 0;
constexpr std::uint8_t transfer = 1;
constexpr std::uint8_t trade = 2;
}  // namespace tview_ship

// The chapter tables, by chapter: its first and last page and the speech
// that introduces it.
constexpr std::array<std::int32_t, 5> kFirstPage{0, 9, 19, 28, 36};
// Pages are numbered through all chapters, so each first page is the previous last page plus one.
// The page numbers written out in the handlers below are these running numbers and must stay
// inside their chapter's range.
constexpr std::array<std::int32_t, 5> kLastPage{8, 18, 27, 35, 42};
// The numbers do not rise with the chapter (1114 comes before 1098), so they have to be looked up
// by row.
constexpr std::array<std::uint16_t, 5> kSpeech{1023, 1046, 1073, 1114, 1098};

// A chapter past the last reads the last chapter's row.
std::size_t chapter_row(std::uint8_t chapter) {
    return std::min<std::size_t>(chapter, kFirstPage.size() - 1);
}

// The bubbles that the named chapter pages use besides the constants.
constexpr std::uint8_t kIntroduction[] = {0, 1, 2, 63, 38};
constexpr std::uint8_t kDone = 38;
// Answers the interface pages that chapters 3 and 4 give no task on.
constexpr std::uint8_t kUnusedPage = 4;
constexpr std::uint8_t kPlacing = 32;
constexpr std::uint8_t kLacksWood = 33;
constexpr std::uint8_t kSeeHouses = 27;
constexpr std::uint8_t kHouseShown = 29;
constexpr std::uint8_t kVisitPartner = 41;
constexpr std::uint8_t kFightOn = 50;
constexpr std::uint8_t kOtherShipsAttack = 51;
constexpr std::uint8_t kPatrolOthers = 52;
constexpr std::uint8_t kCavalryAttack = 59;
constexpr std::uint8_t kInfantryAttack = 60;

// Chapter 1's step that waits for the player's houses to be looked at.
constexpr std::int32_t kLookAtHouse = 13;
constexpr std::uint8_t kCloth = 19;  // STOFFE
// The smallest amount that passes the cloth checks at home and in the rival's demand: 32 is
// enough, 31 is not.
constexpr std::int32_t kTon = 32;

// What chapter 1 asks to build at each step: the building, its bubble and
// the build menu category that lists it.
struct SettleGoal {
    std::int32_t step;
    std::uint32_t building;
    std::uint8_t bubble;
    std::int32_t category;
};
// Step 13 has no row because build_settle handles it before the search. Steps 11 and 16 share the
// same building and bubble, as both wait for a connection.
constexpr std::array<SettleGoal, 8> kSettleGoals{{
    {9, 22001, 23, 31006},
    {10, 21075, 24, 31007},
    {11, 20411, 25, 31002},
    {12, 20605, 26, 31008},
    {14, 21515, 28, 31006},
    {15, 20507, 30, 31005},
    {16, 20411, 25, 31002},
    {17, 20809, 31, 31008},
}};

// A category's bubble: its gadget id less 16, modulo 256.
std::uint8_t category_bubble(std::int32_t category) {
    // Category 31006 gives 30990, which leaves 14 modulo 256, so its bubble is 14. Widening first
    // keeps the subtraction from overflowing for any category.
    return static_cast<std::uint8_t>((static_cast<std::int64_t>(category) - 16) & 0xFF);
}

// The braces make a list of one element: bubble 38 gives {38}, not 38 zeros.
std::vector<std::uint8_t> bubbles_of(std::uint8_t bubble) {
    return {bubble};
}

// The player's city with the most residents, the first on a tie.
std::optional<Tutorial::CityRef> largest_city(const sim::World& world, std::uint8_t player) {
    std::optional<Tutorial::CityRef> best;
    std::uint64_t most = 0;
    for (const sim::City& city : world.cities) {
        if (city.owner != player) continue;
        std::uint64_t residents = 0;
        for (const std::uint32_t r : city.residents) residents += r;
        // Testing best first lets a city without residents win when nothing else is there. The
        // strict comparison keeps the earlier city: with 0, 40 and 40 residents the second is
        // chosen. Without any city of the player the result stays empty.
        if (!best || residents > most) {
            best = Tutorial::CityRef{city.island, city.number};
            most = residents;
        }
    }
    return best;
}

}  // namespace

// chapter is declared before page, so it is already limited when first_page reads it. A choice of
// 9 becomes chapter 4 and page 36.
Tutorial::Tutorial(std::uint8_t chosen)
    : chapter(std::min(chosen, kLastChapter)), page(first_page(chapter)) {}

// Ships keep the order of the world's list, and alone counts by that order. The list is cleared
// first, so a second call does not double it; the page and the progress flags are left as they
// are. The rival is player 1.
void Tutorial::start(const sim::World& world, std::uint8_t player) {
    home = largest_city(world, player);
    rival = largest_city(world, 1);
    ships.clear();
    for (const sim::Ship& ship : world.ships) {
        if (ship.owner == player) ships.push_back(ship.id);
    }
}

std::int32_t Tutorial::first_page(std::uint8_t of) {
    return kFirstPage[chapter_row(of)];
}
std::int32_t Tutorial::last_page(std::uint8_t of) {
    return kLastPage[chapter_row(of)];
}
std::uint16_t Tutorial::speech(std::uint8_t of) {
    return kSpeech[chapter_row(of)];
}

std::optional<std::uint8_t> Tutorial::next_chapter(std::uint8_t of) {
    if (of >= kLastChapter) return std::nullopt;
    return static_cast<std::uint8_t>(of + 1);
}

void Tutorial::finish() {
    finished = true;
    page = last_page(chapter);
}

// Only moves from page 0 to page 1, which ends the introduction in step; further calls do nothing.
void Tutorial::page_forward() {
    if (chapter == 0 && page <= 0) ++page;
}

// Returns the first unmet demand, and the step number is also the page number. With both first
// buildings present and connected but only 3 houses, the result is 12. As it is worked out anew
// each time, losing a building takes the player back to its step. 18 means nothing is left to ask.
std::int32_t Tutorial::settle_step(const TutorialFacts::Settlement& s) const {
    if (s.count_22001 == 0) return 9;
    if (s.count_21075 == 0) return 10;
    if (!s.connected_22001 || !s.connected_21075) return 11;
    if (s.houses < 4) return 12;
    // The one demand that rests on a remembered flag. info_settle sets it, so this step does not
    // come back later.
    if (!house_seen) return 13;
    if (s.count_21515 == 0) return 14;
    if (s.count_20507 == 0) return 15;
    if (!s.connected_20507) return 16;
    if (s.markets == 0) return 17;
    return 18;
}

bool Tutorial::alone(const TutorialView& view, std::uint64_t index) const {
    // The order matters: the index and the selection size are checked before front and the ship
    // list are read.
    if (index >= ships.size() || view.units.size() != 1) return false;
    const ui::UnitRef& unit = view.units.front();
    return unit.kind == ui::UnitRef::kShip && unit.id == ships[static_cast<std::size_t>(index)];
}

std::vector<std::uint8_t> Tutorial::step(const TutorialView& view, const TutorialFacts& facts) {
    // Once finished, no handler runs again. Handlers that finish without a bubble, such as
    // trade_return, rely on this to show the closing bubble on the next call.
    if (finished) {
        page = last_page(chapter);
        return bubbles_of(kDone);
    }
    // Stays 0 outside chapter 1, where the handlers do not look at it.
    std::int32_t a = 0;
    if (chapter == 1) {
        a = settle_step(facts.settlement);
        page = a;
    }
    if (chapter == 0 && page <= 0) return {std::begin(kIntroduction), std::end(kIntroduction)};
    switch (view.page) {
        case tview_page::build:
            return build_page(view, a);
        case tview_page::selection:
            return selection_page(view, facts, a);
        case tview_page::information:
            return information_page(view, facts, a);
        case tview_page::diplomacy:
            return diplomacy_page(facts, a);
        default:
            return other_page(a);
    }
}

std::vector<std::uint8_t> Tutorial::build_page(const TutorialView& view, std::int32_t a) {
    std::vector<std::uint8_t> out;
    if (chapter >= 3) {
        out = bubbles_of(kUnusedPage);
    } else if (chapter == 1) {
        out = build_settle(view, a);
    } else {
        out = bubbles_of(bubble::kInfoMode);
    }
    // Added after the chapter's own bubble, in every chapter.
    if (view.lacks_wood) out.push_back(kLacksWood);
    return out;
}

std::vector<std::uint8_t> Tutorial::selection_page(const TutorialView& view, const TutorialFacts& facts,
                                                   std::int32_t a) {
    switch (chapter) {
        case 1:
            // Houses are looked at on the information page, so that step sends the player there
            // and the other steps to the build page.
            return bubbles_of(a == kLookAtHouse ? bubble::kInfoMode : bubble::kBuildMode);
        case 3:
            // step reaches both battles only through the selection page; on other interface pages
            // chapters 3 and 4 stand still.
            return sea_battle(view, facts);
        case 4:
            return land_battle(view, facts);
        default:
            return bubbles_of(bubble::kInfoMode);
    }
}

std::vector<std::uint8_t> Tutorial::information_page(const TutorialView& view, const TutorialFacts& facts,
                                                     std::int32_t a) {
    switch (chapter) {
        case 0:
            return info_discover(view, facts);
        case 1:
            return info_settle(view, a);
        case 2:
            return info_trade(view, facts);
        default:
            return bubbles_of(kUnusedPage);
    }
}

std::vector<std::uint8_t> Tutorial::diplomacy_page(const TutorialFacts& facts, std::int32_t a) {
    if (chapter >= 3) return bubbles_of(kUnusedPage);
    if (chapter == 2) {
        if (!facts.treaty) {
            page = 19;
            return bubbles_of(bubble::kOfferTreaty);
        }
        if (facts.trade_treaty) {
            page = 20;
            return bubbles_of(bubble::kRightMouse);
        }
        // A treaty without a trade treaty: nothing to click, and the page stays.
        return {};
    }
    if (chapter == 1 && a != kLookAtHouse) return bubbles_of(bubble::kBuildMode);
    return bubbles_of(bubble::kInfoMode);
}

std::vector<std::uint8_t> Tutorial::other_page(std::int32_t a) const {
    if (chapter >= 3) return bubbles_of(kUnusedPage);
    if (chapter == 1) return bubbles_of(a == kLookAtHouse ? bubble::kRightMouse : bubble::kBuildMode);
    return bubbles_of(bubble::kInfoMode);
}

std::vector<std::uint8_t> Tutorial::info_discover(const TutorialView& view, const TutorialFacts& facts) {
    using Bits = TutorialFacts::ShipFacts;
    const Bits& ship = facts.ships[0];
    if (view.shows != tview_shows::ship || !ship.exists) return bubbles_of(bubble::kClickShip);
    // Tested before under_way, so the chapter can end while the ship sails, but only when the ship
    // is what the view shows.
    if (ship.island_has_city && ship.ore && !ship.has_cargo) {
        finished = true;
        page = 8;
        return bubbles_of(kDone);
    }
    if (ship.under_way) return {};
    const bool explored = ship.has(Bits::explored);
    if (view.ship_page == tview_ship::none) {
        // Inside this branch the checks run from missing ore to landing to unloading. Position 80
        // (explored and may_found) with ore gives page 4 and two bubbles; position 74 (explored,
        // own_land, trade_kontor) with ore and cargo gives page 6.
        if (explored) {
            if (!ship.ore) {
                page = 3;
                return bubbles_of(bubble::kNoOre);
            }
            if (ship.has(Bits::own_land)) {
                if (ship.has(Bits::trade_kontor) && ship.has_cargo) {
                    page = 6;
                    return bubbles_of(bubble::kTransferButton);
                }
                page = 5;
                return bubbles_of(bubble::kToKontor);
            }
            if (ship.has(Bits::may_found)) {
                page = 4;
                return {bubble::kStatusLine, bubble::kFoundKontor};
            }
            return {};
        }
        if (ship.has(Bits::at_island)) {
            page = 2;
            return bubbles_of(bubble::kExplore);
        }
        // Asks for no bits at all: a ship with, say, only own_land set gets no bubble here.
        if (ship.position == 0) {
            page = 1;
            return bubbles_of(bubble::kSailToIsland);
        }
        return {};
    }
    if (view.ship_page == tview_ship::transfer && explored && ship.ore) {
        page = 7;
        if (ship.has_cargo) return bubbles_of(bubble::kIntoKontor);
        return {};
    }
    return bubbles_of(bubble::kRightMouse);
}

std::vector<std::uint8_t> Tutorial::build_settle(const TutorialView& view, std::int32_t a) {
    std::vector<std::uint8_t> out;
    // Step 18 lands here. The chapter is finished only by this handler, so the build page must be
    // open for it; until then info_settle keeps pointing to build mode.
    if (a < 9 || a > 17) {
        finish();
    } else if (a == kLookAtHouse) {
        out = bubbles_of(bubble::kInfoMode);
    } else {
        const auto goal = std::find_if(kSettleGoals.begin(), kSettleGoals.end(),
                                       [a](const SettleGoal& g) { return g.step == a; });
        // Leads through the menu: with the popup closed it points at the category, with the right
        // category open at the building. For step 9 that is bubble 14, then 23. With another
        // category open, or the building already offered, it adds nothing.
        if (goal != kSettleGoals.end() && view.offered != goal->building) {
            if (!view.popup_open) {
                out = bubbles_of(category_bubble(goal->category));
            } else if (view.popup_category == goal->category) {
                out = bubbles_of(goal->bubble);
            }
        }
    }
    if (view.placing) out.push_back(kPlacing);
    return out;
}

std::vector<std::uint8_t> Tutorial::info_settle(const TutorialView& view, std::int32_t a) {
    const bool own_house = view.shows == tview_shows::own_house;
    if (a == kLookAtHouse) {
        if (!own_house) return bubbles_of(kSeeHouses);
        // The step was worked out before this call, so the page moves past 13 on the next one.
        house_seen = true;
        return {bubble::kBuildMode, kHouseShown};
    }
    std::vector<std::uint8_t> out;
    if ((a == 14 || a == 15) && own_house) out.push_back(kHouseShown);
    out.push_back(bubble::kBuildMode);
    return out;
}

// A chain of gates, each passed before the next is looked at. The treaties are read anew every
// time, so losing one returns to page 19, while visited, loaded and traded keep their values.
std::vector<std::uint8_t> Tutorial::info_trade(const TutorialView& view, const TutorialFacts& facts) {
    if (!facts.treaty) {
        page = 19;
        return bubbles_of(view.shows == tview_shows::nothing ? bubble::kDiplomacy : bubble::kRightMouse);
    }
    if (!facts.trade_treaty) {
        page = 19;
        return {};
    }
    if (!visited) {
        page = 20;
        if (view.shows == tview_shows::foreign_market) {
            visited = true;
            return {};
        }
        return bubbles_of(kVisitPartner);
    }
    if (facts.ships[0].under_way) return {};
    if (!loaded) return trade_loading(view, facts);
    if (traded) return trade_return(view, facts);
    return trade_at_partner(view, facts);
}

std::vector<std::uint8_t> Tutorial::trade_loading(const TutorialView& view, const TutorialFacts& facts) {
    const TutorialFacts::ShipFacts& ship = facts.ships[0];
    if (view.shows == tview_shows::foreign_market) {
        page = 20;
        return bubbles_of(bubble::kClickShip);
    }
    page = 21;
    if (view.shows != tview_shows::ship) return bubbles_of(bubble::kClickShip);
    if (!ship.has(TutorialFacts::ShipFacts::own_land)) return bubbles_of(bubble::kToKontor);
    if (view.ship_page != tview_ship::transfer) return bubbles_of(bubble::kTransferButton);
    // Loading goes on while home still holds 32 or more. Below that, the code takes the goods as
    // loaded, going by the home stock and not by ship.cloth. The list may be empty when the cloth
    // row is in view and the ship already has some.
    if (facts.home_cloth >= kTon) {
        page = 22;
        if (!view.consumer_goods) return bubbles_of(bubble::kConsumerGoods);
        std::vector<std::uint8_t> out;
        if (view.goods_row != kCloth) out.push_back(bubble::kScrollGoods);
        if (ship.cloth == 0) out.push_back(bubble::kOntoShip);
        return out;
    }
    loaded = true;
    page = 23;
    return bubbles_of(bubble::kSailToPartner);
}

std::vector<std::uint8_t> Tutorial::trade_return(const TutorialView& view, const TutorialFacts& facts) {
    const TutorialFacts::ShipFacts& ship = facts.ships[0];
    // traded is set only with bricks aboard, so zero here is a change since then and ends the
    // chapter.
    if (ship.bricks == 0) {
        finished = true;
        page = 27;
        return {};
    }
    page = 26;
    if (!ship.has(TutorialFacts::ShipFacts::own_land)) return bubbles_of(bubble::kSailHome);
    if (view.shows != tview_shows::ship) return bubbles_of(bubble::kClickShip);
    if (view.ship_page == tview_ship::transfer) return bubbles_of(bubble::kIntoKontor);
    return bubbles_of(bubble::kTransferButton);
}

std::vector<std::uint8_t> Tutorial::trade_at_partner(const TutorialView& view, const TutorialFacts& facts) {
    using Bits = TutorialFacts::ShipFacts;
    const Bits& ship = facts.ships[0];
    // Position 2 passes; position 10 does not, because own_land is set as well.
    if (!ship.has(Bits::trade_kontor) || ship.has(Bits::own_land)) {
        page = 23;
        return bubbles_of(bubble::kSailToPartner);
    }
    if (view.shows != tview_shows::ship) {
        page = 23;
        return bubbles_of(bubble::kClickShip);
    }
    page = 24;
    if (view.ship_page != tview_ship::trade) return bubbles_of(bubble::kTradeButton);
    // Selling comes before buying: while this holds, traded cannot be set. The bubble shows with a
    // rival stock of up to 31; from 32 on the list is empty.
    if (ship.cloth != 0 && facts.rival_buys_cloth >= kTon) {
        if (facts.rival_cloth <= 31) return bubbles_of(bubble::kSell);
        return {};
    }
    // Needs both bricks aboard and less than 160 left on offer: 159 passes. At 160 or more with
    // bricks aboard, page 25 shows without a bubble.
    if (ship.bricks != 0 && facts.rival_sells_bricks < 160) {
        traded = true;
        page = 26;
        return {};
    }
    page = 25;
    if (ship.bricks == 0) return bubbles_of(bubble::kBuy);
    return {};
}

std::vector<std::uint8_t> Tutorial::sea_battle(const TutorialView& view, const TutorialFacts& facts) {
    const auto& s = facts.ships;
    if (facts.enemy_ships == 0) {
        // One of the two ships on patrol is enough to finish. Otherwise any single selected unit
        // but the first ship leads on to the patrol button, and picking to the patrol point.
        if (!s[1].patrolling && !s[2].patrolling) {
            if (view.units.size() == 1 && !alone(view, 0)) {
                page = view.picking ? 34 : 33;
                return bubbles_of(view.picking ? bubble::kPatrolPoint : bubble::kPatrolButton);
            }
            page = 32;
            return bubbles_of(kPatrolOthers);
        }
        finished = true;
        page = 35;
        return bubbles_of(kDone);
    }
    // Health 60 gives no bubble. At 57 the other ships are called in, unless each one that exists
    // already attacks the rival. A healthy first ship that is attacking gets no bubble either, so
    // the cannon advice below applies only before the fight.
    if (s[0].health < 64 || s[0].attacking) {
        if (s[0].health > 57) return {};
        if ((s[1].exists && !s[1].attacks_rival) || (s[2].exists && !s[2].attacks_rival)) {
            page = 31;
            return bubbles_of(kOtherShipsAttack);
        }
        return {};
    }
    if (s[0].cannons < 4) {
        if (alone(view, 0)) {
            page = 29;
            return bubbles_of(bubble::kCannons);
        }
        page = 28;
        return bubbles_of(bubble::kClickLargeShip);
    }
    page = 30;
    return bubbles_of(kFightOn);
}

std::vector<std::uint8_t> Tutorial::land_battle(const TutorialView& view, const TutorialFacts& facts) {
    const TutorialFacts::ShipFacts& ship = facts.ships[0];
    if (ship.has_cargo) {
        if (alone(view, 0)) {
            // may_found serves here as the sign that the ship lies where it can unload.
            if (ship.has(TutorialFacts::ShipFacts::may_found)) {
                page = 37;
                return bubbles_of(bubble::kUnloadSoldiers);
            }
            page = 36;
            return bubbles_of(bubble::kSailToCoast);
        }
        page = 36;
        return bubbles_of(bubble::kClickShip);
    }
    if (facts.cavalry > 0 && facts.cavalry_attacking < facts.cavalry && !attacking) {
        // Exactly two units, both cavalry. Four or more units ask to narrow the selection;
        // anything else, such as three units or a mixed pair, asks to frame the soldiers again.
        if (view.units.size() == 2 && facts.selected_cavalry == 2) {
            page = 40;
            return bubbles_of(kCavalryAttack);
        }
        if (view.units.size() >= 4) {
            page = 39;
            return bubbles_of(bubble::kOnlyCavalry);
        }
        page = 38;
        return bubbles_of(bubble::kFrameSoldiers);
    }
    if (facts.enemy_soldiers > 0) {
        // Stays set, so the cavalry steps above are not repeated even if the riders stop
        // attacking.
        attacking = true;
        // A group counts as idle when even one of its members is not attacking: 3 of 4 still
        // brings the bubble.
        const bool musketeers_idle = facts.musketeers != 0 && facts.musketeers_attacking < facts.musketeers;
        const bool swordsmen_idle = facts.swordsmen != 0 && facts.swordsmen_attacking < facts.swordsmen;
        if (musketeers_idle || swordsmen_idle) {
            page = 41;
            return bubbles_of(kInfantryAttack);
        }
        return {};
    }
    finished = true;
    page = 42;
    return bubbles_of(kDone);
}

}  // namespace tavro::app
