/*
 * Drives the editor's object tools through a scripted screen and checks what reaches the world,
 * the undo history and the notices. Many tests follow one path: found a city with a Kontor, claim
 * land around the middle of the island, then place, drag, undo or remove something there. That
 * order matters, because houses and territory are refused where the owner has no city land.
 * Expected positions are worked out beside the editor's own search, so both must be changed
 * together. Comparisons of whole worlds show that an undo leaves nothing behind.
 */
#include <SDL3/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/editor/object_placing.h"
#include "app/startup/data_folder.h"
#include "app/windows/template_store.h"
#include "assets/building_table.h"
#include "editor/neutral_parties.h"
#include "editor/operation.h"
#include "editor/special_pieces.h"
#include "editor/units.h"
#include "halvkit/core/files.h"
#include "sim/construction/build_check.h"
#include "tests/app/editor/object_tools_fixture.h"
#include "tests/app/input/mouse_aim.h"
#include "tests/sim/twin_harness.h"
#include "tests/sim/world_compare.h"

namespace tavro_test::editing {
namespace {

namespace te = tavro::editor;
using Tool = tapp::EditorObjects::Tool;
using R = ts::BuildRefusal;

// Two of the tests dereference by_id(kKontor), so the building table in use must contain this id.
constexpr std::uint32_t kKontor = 22101;

// An empty list means that the worlds agree. The tests compare it with an empty vector instead of
// asking for a bool, so that a failure prints the differences themselves.
std::vector<std::string> placing_differences(const ts::World& a, const ts::World& b) {
    return tavro::sim::fixture::world_differences(a, b);
}

// Whether the newest undo step is a group of several placements.
bool recorded_as_group(ObjectScreen& s) {
    const auto& steps = s.history().undo_list();
    // The empty check has to come first, since back() on an empty list is undefined. A step that
    // holds one plain placement is no te::Steps, so the cast gives null and the answer is false.
    return !steps.empty() && dynamic_cast<const te::Steps*>(steps.back().operation.get()) != nullptr;
}

// The land tiles of an island as world tiles, row by row.
std::vector<std::pair<std::uint32_t, std::uint32_t>> land_tiles(ObjectScreen& s, std::uint16_t island) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
    // at() throws when the map has no island of that index, so a test with a wrong index fails
    // loudly and does not walk foreign memory.
    const ts::WorldIsland& at = s.world().islands.at(island);
    for (std::uint32_t y = 0; y < at.map.height; ++y) {
        for (std::uint32_t x = 0; x < at.map.width; ++x) {
            // x and y count from the island's corner while land_island_at wants world tiles, hence
            // the added at.x and at.y. The island's rectangle also holds tiles that are not land,
            // and these are left out.
            if (tapp::land_island_at(s.world(), s.buildings(), at.x + x, at.y + y)) {
                tiles.emplace_back(at.x + x, at.y + y);
            }
        }
    }
    return tiles;
}

// The Kontor put down by a click on the first land tile where the editor's
// order for it stands; the city it founded.
std::optional<std::pair<std::uint32_t, std::uint32_t>> found_city(ObjectScreen& s,
                                                                  tapp::EditorObjects kontor) {
    // The object has to be in hand first: editor_object_order takes only a tile and builds its
    // order from what the session has chosen.
    s.choose(kontor);
    for (const auto& [x, y] : land_tiles(s, 0)) {
        const std::optional<ts::BuildOrder> order = s.viewer().editor_object_order(x, y);
        // Asking for the order and testing it first means that only a tile expected to work is
        // clicked. Callers can then count undo steps without refused attempts in between.
        if (!order || !s.accepted(*order)) continue;
        s.click(x, y);
        // An accepted order that founds no city is a failure in itself, so the search ends here
        // and does not go on to hide it behind a later tile.
        if (s.world().cities.empty()) return std::nullopt;
        return std::pair{x, y};
    }
    // Reached when no land tile took the Kontor; callers assert on the result before they use the
    // city.
    return std::nullopt;
}

// A rectangle of the city's land is claimed with the territory tool's
// largest brush around the tile.
void claim_around(ObjectScreen& s, std::uint32_t x, std::uint32_t y) {
    // The brush covers 17 x 17 tiles, 8 to each side. The stroke's points run from x - 8 to x + 8
    // and from y to y + 8, so it can claim from x - 16 to x + 16 and from y - 8 to y + 16. The
    // coordinates are unsigned, so x must be at least 8 or x - 8 wraps round.
    tapp::EditorObjects territory;
    territory.tool = Tool::territory;
    territory.brush = 7;
    // owner_index turns a player's slot into its place in the editor's owner list; the two numbers
    // need not be equal, so the slot is not used directly.
    territory.owner = s.owner_index(0, false, false).value_or(0);
    s.choose(territory);
    // Set back by hand because a stroke with the right button may have come before, as in the test
    // that gives land back and then claims it again.
    s.session().territory_back = false;
    (void)s.stroke({{x, y}, {x + 8, y}, {x + 8, y + 8}, {x, y + 8}, {x - 8, y}});
}

// --- the refusal texts -------------------------------------------------------

TEST(EditorObjectPlacing, EveryRefusalHasItsText) {
    struct Build {
        R refusal;
        std::string text;
    };
    // Several refusals share one text on purpose, such as no_ore and no_rock_face. The last three
    // rows have no sentence of their own and fall back to "Not built: " with the refusal's name,
    // so a renamed refusal does not break them.
    const Build build[] = {
        {R::outside_island, "Buildings stand only on islands."},
        {R::terrain, "The ground there does not take the building."},
        {R::unit_in_way, "The ground there does not take the building."},
        {R::does_not_grow, "The ground there does not take the building."},
        {R::overlaps, "The ground there does not take the building."},
        {R::outside_city, "Only on the land of a city of the owner; build a Kontor first."},
        {R::foreign_city, "Another player's city is there."},
        {R::no_further_city, "This island takes no further city."},
        {R::city_has_kontor, "The city has a Kontor already."},
        {R::no_coast, "A Kontor or a shipyard needs the coast."},
        {R::no_ore, "A mine needs a rock face with ore."},
        {R::no_rock_face, "A mine needs a rock face with ore."},
        {R::no_river, "A water mill needs a river."},
        {R::neutral_trade_building, "The neutral buildings have no Kontor and no market."},
        {R::unknown_building, std::string("Not built: ") + ts::refusal_name(R::unknown_building) + "."},
        {R::no_gold, std::string("Not built: ") + ts::refusal_name(R::no_gold) + "."},
        {R::enemy_near, std::string("Not built: ") + ts::refusal_name(R::enemy_near) + "."},
    };
    // The trace prints the refusal's number, which tells apart the rows that expect the same text.
    for (const Build& c : build) {
        SCOPED_TRACE(static_cast<int>(c.refusal));
        EXPECT_EQ(tapp::MapViewer::build_refusal(c.refusal), c.text);
    }

    using S = te::SpecialRefusal;
    // The last row casts 9 to the enum to get a value without a text of its own; like "fits" it
    // must give an empty string.
    const std::pair<S, std::string> special[] = {
        {S::fits, ""},
        {S::not_on_island, "Buildings stand only on islands."},
        {S::not_on_open_land, "It stands only on open land (a beach ruin: on the beach)."},
        {S::city_land_or_built, "A city's land or something built is there."},
        {S::land_unit, "Another unit stands there."},
        {static_cast<S>(9), ""},
    };
    for (const auto& [refusal, text] : special) {
        SCOPED_TRACE(static_cast<int>(refusal));
        EXPECT_EQ(tapp::MapViewer::special_refusal(refusal), text);
    }

    // From here a real screen is needed: editor_figure_refusal is called on the viewer and depends
    // on the tool in its session, unlike the two functions above, which are called without an
    // object.
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    using U = te::UnitRefusal;
    struct Figure {
        Tool tool;
        U refusal;
        std::string message;
        std::string text;
    };
    // The same refusal reads differently by tool: "taken" speaks of a ship lying too close for the
    // ship tool and of a unit standing there for the unit tool. A message passed along is used in
    // the fallback text, as in "Not built: no owner given."; with an empty message the refusal's
    // name takes its place.
    const Figure figure[] = {
        {Tool::ship, U::none, "", ""},
        {Tool::ship, U::outside, "", "A ship needs water it can sail on."},
        {Tool::unit, U::outside, "", "A unit needs ground on an island it can walk on."},
        {Tool::unit, U::no_ground, "", "A unit needs ground on an island it can walk on."},
        {Tool::unit, U::no_water, "", "A ship needs water it can sail on."},
        {Tool::ship, U::taken, "", "Another ship lies too close."},
        {Tool::unit, U::taken, "", "Another unit stands there."},
        {Tool::unit, U::no_road, "", "A trade cart needs a road or ground it can drive on."},
        {Tool::unit, U::no_store, "", "A trade cart starts beside a Kontor or market of its owner."},
        {Tool::unit, U::no_cart_place, "",
         "The owner already has as many trade carts on this island as the game gives it."},
        {Tool::unit, U::no_owner, "no owner given", "Not built: no owner given."},
        {Tool::unit, U::no_type, "",
         std::string("Not built: ") + std::string(te::refusal_name(U::no_type)) + "."},
    };
    for (const Figure& c : figure) {
        SCOPED_TRACE(std::string(te::refusal_name(c.refusal)) +
                     (c.tool == Tool::ship ? " (ship)" : " (unit)"));
        // The session is set directly instead of through choose, so each row differs only in its
        // tool. Ship and unit go back to the first entry, because the text may depend on which
        // figure is in hand.
        s.session().objects.tool = c.tool;
        s.session().objects.ship = 0;
        s.session().objects.unit = 0;
        EXPECT_EQ(s.viewer().editor_figure_refusal(c.refusal, c.message), c.text);
    }
}

// --- the building in hand ------------------------------------------------------

// A Kontor dropped inland is moved to the first spot of the search that
// fits: nearer rings first, each ring row by row, four turns at each spot;
// beyond the reach it stays where it was dropped.
TEST(EditorObjectPlacing, AKontorSnapsRingByRingWithAllFourTurns) {
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    std::optional<tapp::EditorObjects> kontor = s.building(kKontor);
    ASSERT_TRUE(kontor);
    const tavro::assets::BuildingType& type = *s.buildings().by_id(kKontor);
    const std::int64_t reach = tapp::snap_reach(type.size_x, type.size_y);
    // Counts Kontors that really changed their place. Without it the test would pass even if no
    // tile ever led to a move.
    std::size_t moved = 0;
    // Rotations 0 and 1 cover both ways a footprint can lie; 2 and 3 have the same width and depth
    // as these.
    for (const std::uint8_t rotation : {0, 1}) {
        kontor->rotation = rotation;
        s.choose(*kontor);
        for (const auto& [x, y] : land_tiles(s, 0)) {
            const std::optional<ts::BuildOrder> order = s.viewer().editor_object_order(x, y);
            ASSERT_TRUE(order);
            ASSERT_EQ(order->items.size(), 1u);
            const ts::World::Cell& cell = s.world().cell(x, y);
            // Builds the order the editor should give for a spot dx, dy away and some further
            // turns, with the footprint centred on the tile. For a 4 x 3 building with an odd
            // turn, w is 3 and d is 4, so the origin lies (3 - 1) / 2 = 1 to the left and (4 - 1)
            // / 2 = 1 up, the half rounded down.
            const auto centred = [&](std::int64_t dx, std::int64_t dy, std::uint8_t turn) {
                ts::BuildOrder o = *order;
                // Width and depth change places when the sum of both rotations is odd, not when
                // the extra turn alone is odd.
                const bool odd = ((rotation + turn) & 1) != 0;
                const std::int64_t w = odd ? type.size_y : type.size_x;
                const std::int64_t d = odd ? type.size_x : type.size_y;
                o.items[0].x = static_cast<std::int32_t>(cell.x + dx - (w - 1) / 2);
                o.items[0].y = static_cast<std::int32_t>(cell.y + dy - (d - 1) / 2);
                // The mask keeps the rotation within 0 to 3: a Kontor held at 1 and turned 3
                // further comes to 4, which is 0 again.
                o.items[0].rotation = static_cast<std::uint8_t>((rotation + turn) & 3);
                return o;
            };
            const ts::BuildPlan unmoved = ts::plan_build(s.world(), s.buildings(), centred(0, 0, 0));
            const R first = unmoved.items.at(0).refusal;
            // Only a missing coast starts the search for a Kontor. If it fits as dropped, or is
            // refused for another reason, the order must come back unmoved.
            if (first != R::no_coast) {
                EXPECT_EQ(order->items[0], centred(0, 0, 0).items[0]) << x << "," << y;
                continue;
            }
            // The first candidate in the search's order that stands.
            std::optional<ts::BuildItem> expected;
            std::int64_t ring_found = 0;
            // The search is written out again here instead of using snap_steps, so that a wrong
            // order in snap_steps cannot confirm itself. Every loop also stops on expected, which
            // keeps the first hit and not the last.
            for (std::int64_t ring = 0; ring <= reach && !expected; ++ring) {
                for (std::int64_t dy = -ring; dy <= ring && !expected; ++dy) {
                    for (std::int64_t dx = -ring; dx <= ring && !expected; ++dx) {
                        // Leaves only the edge of the square, since the inner spots belong to
                        // smaller rings. For ring 1 this drops 0, 0 and keeps eight spots.
                        if (std::max(std::llabs(dx), std::llabs(dy)) != ring) continue;
                        for (std::uint8_t turn = 0; turn < 4 && !expected; ++turn) {
                            const ts::BuildOrder candidate = centred(dx, dy, turn);
                            // The order holds a single item, so an accepted count of 0 means that
                            // this item was refused.
                            if (ts::plan_build(s.world(), s.buildings(), candidate).accepted == 0) continue;
                            expected = candidate.items[0];
                            ring_found = ring;
                        }
                    }
                }
            }
            if (!expected) {
                EXPECT_EQ(order->items[0], centred(0, 0, 0).items[0]) << x << "," << y;
                continue;
            }
            EXPECT_EQ(order->items[0].x, expected->x) << x << "," << y;
            EXPECT_EQ(order->items[0].y, expected->y) << x << "," << y;
            EXPECT_EQ(order->items[0].rotation, expected->rotation) << x << "," << y;
            EXPECT_TRUE(s.accepted(*order));
            // A hit on ring 0 was only turned where it stood, so it does not count as a move.
            if (ring_found > 0) ++moved;
        }
    }
    EXPECT_GT(moved, 0u) << "some Kontor moved to the coast";
}

// The checks the search asks for, in order, with a check that takes only
// one spot and turn: the tile as dropped, then ring 0 in four turns, then
// ring 1 row by row, each spot in four turns, until that one; when none is
// taken, every candidate up to the reach and then the tile as dropped.
TEST(EditorObjectPlacing, TheSearchChecksRingByRingWithAllFourTurns) {
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    std::optional<tapp::EditorObjects> kontor = s.building(kKontor);
    ASSERT_TRUE(kontor);
    kontor->rotation = 1;
    s.choose(*kontor);
    const tavro::assets::BuildingType& type = *s.buildings().by_id(kKontor);
    // The expectations below use one half for all turns. With unequal sides the origin would shift
    // on every odd turn and item_at would be wrong.
    ASSERT_EQ(type.size_x, type.size_y) << "a square Kontor keeps its footprint when turned";
    const std::int64_t half = (std::int64_t{type.size_x} - 1) / 2;
    const auto [x, y] = land_tiles(s, 0).at(land_tiles(s, 0).size() / 2);
    const ts::World::Cell cell = s.world().cell(x, y);
    // Turns count from the rotation in hand, which is 1 here: turn 2 gives rotation 3 and turn 3
    // wraps to 0.
    const auto item_at = [&](std::int64_t dx, std::int64_t dy, std::uint8_t turn) {
        return std::tuple<std::int32_t, std::int32_t, std::uint8_t>(
            static_cast<std::int32_t>(cell.x + dx - half), static_cast<std::int32_t>(cell.y + dy - half),
            static_cast<std::uint8_t>((1 + turn) & 3));
    };
    for (const bool some_fits : {true, false}) {
        SCOPED_TRACE(some_fits ? "one spot fits" : "nothing fits");
        // The spot one tile to the right on ring 1, in its third turn. It is step 22 of the list
        // counted from 0, so together with the first check of the dropped tile the editor has to
        // ask exactly 24 times.
        const auto wanted = item_at(1, 0, 2);
        std::vector<std::tuple<std::int32_t, std::int32_t, std::uint8_t>> checked;
        // Stands in for the real planning and notes each candidate. It has to fill the items, the
        // refusal and the accepted count alike. The refusal must be no_coast, because a refusal
        // for which searches_near is false would end the matter after the first check.
        s.viewer().seams.plan_build = [&](const ts::BuildOrder& order, bool, ts::BuildPlan& plan) {
            const ts::BuildItem& item = order.items.at(0);
            checked.emplace_back(item.x, item.y, item.rotation);
            const bool fits = some_fits && checked.back() == wanted;
            plan.items.assign(1, ts::PlannedBuild{});
            plan.items[0].refusal = fits ? R::ok : R::no_coast;
            plan.accepted = fits ? 1 : 0;
        };
        const std::optional<ts::BuildOrder> order = s.viewer().editor_object_order(x, y);
        // Taken out before the assertions, since a failing ASSERT leaves the test at once. The
        // function holds references to locals of this loop and must not be called after they are
        // gone.
        s.viewer().seams.plan_build = nullptr;
        ASSERT_TRUE(order);
        // The list begins with the tile as dropped. The same item follows again as the first step
        // of ring 0, so it is expected twice.
        std::vector<std::tuple<std::int32_t, std::int32_t, std::uint8_t>> expected{item_at(0, 0, 0)};
        // Using snap_steps(1) takes for granted that the Kontor's reach is 1. When nothing fits,
        // all 36 steps are expected after the first check, 37 in all.
        for (const tapp::SnapStep& step : tapp::snap_steps(1)) {
            expected.push_back(item_at(step.dx, step.dy, step.turn));
            if (some_fits && expected.back() == wanted) break;
        }
        EXPECT_EQ(checked, expected);
        const ts::BuildItem& got = order->items.at(0);
        EXPECT_EQ(std::tuple(got.x, got.y, got.rotation), some_fits ? wanted : item_at(0, 0, 0));
    }
}

// Pins the order of the list by index. Each spot takes four entries, so ring 1 starts at 4, its
// second spot is at 8 and its second row at 16. The middle of that row belongs to ring 0 and is
// missing, so 20 is already the spot on the right.
TEST(EditorObjectPlacing, TheSearchVisitsRingsRowsAndTurnsInOrder) {
    const std::vector<tapp::SnapStep> steps = tapp::snap_steps(1);
    ASSERT_EQ(steps.size(), 4u * 9u);
    for (std::uint8_t turn = 0; turn < 4; ++turn) EXPECT_EQ(steps[turn], (tapp::SnapStep{0, 0, turn}));
    EXPECT_EQ(steps[4], (tapp::SnapStep{-1, -1, 0}));
    EXPECT_EQ(steps[8], (tapp::SnapStep{0, -1, 0}));
    EXPECT_EQ(steps[16], (tapp::SnapStep{-1, 0, 0}));
    EXPECT_EQ(steps[20], (tapp::SnapStep{1, 0, 0}));
    EXPECT_EQ(steps.back(), (tapp::SnapStep{1, 1, 3}));
    // Reach 2 covers a square of 5 x 5 spots, each in four turns, which makes 100 steps.
    EXPECT_EQ(tapp::snap_steps(2).size(), 4u * 25u);
    EXPECT_EQ(tapp::snap_reach(4, 3), 2);
    // With a reach of 0 no other tile is tried; only the turns on the dropped tile are left.
    EXPECT_EQ(tapp::snap_reach(1, 1), 0);
    for (const R refusal : {R::no_coast, R::no_rock_face, R::no_river})
        EXPECT_TRUE(tapp::searches_near(refusal));
    // no_ore is in this list although no_rock_face is in the one above: a rock face without ore
    // does not set off a search.
    for (const R refusal : {R::ok, R::no_ore, R::terrain, R::outside_city})
        EXPECT_FALSE(tapp::searches_near(refusal));
}

// A Kontor founds the city and is its own undo step; the city's land is
// painted; a 3 x 3 building dragged along a row stands every three tiles, a
// drag with Shift stays on its row, and a drag undoes in one step.
TEST(EditorObjectPlacing, AKontorFoundsACityAndADragOfBuildingsIsOneStep) {
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    const std::optional<tapp::EditorObjects> kontor = s.building(kKontor);
    ASSERT_TRUE(kontor);
    const std::optional<std::pair<std::uint32_t, std::uint32_t>> at = found_city(s, *kontor);
    ASSERT_TRUE(at) << s.t.e.log;
    ASSERT_EQ(s.world().cities.size(), 1u);
    EXPECT_EQ(s.world().cities[0].owner, 0);
    // Counted after the Kontor, so the later checks speak of steps added since then and do not
    // depend on how many came before.
    const std::size_t steps = s.history().undo_list().size();
    EXPECT_FALSE(recorded_as_group(s));
    EXPECT_EQ(s.session().recent_objects.size(), 1u);

    // The city's land around the island's middle.
    const ts::WorldIsland island = s.world().islands[0];
    const std::uint32_t mx = island.x + island.map.width / 2;
    const std::uint32_t my = island.y + island.map.height / 2;
    claim_around(s, mx, my);
    EXPECT_EQ(s.history().undo_list().size(), steps + 1);
    EXPECT_EQ(s.history().next_undo(), "territory");
    // The middle tile has to belong to player 0 before any building is tried there; otherwise the
    // search below would find none for the wrong reason.
    EXPECT_EQ(s.world().islands[0].map.cell(mx - island.x, my - island.y).owner, 0);

    // A building three tiles wide as turned that stands on plain land.
    std::optional<tapp::EditorObjects> hand;
    // The building's size across the row as it is turned. Together with the hand it fixes where
    // the origins must lie.
    std::int64_t depth = 0;
    // The piece is looked for in the editor's own groups instead of by a fixed id, because the
    // session names a piece by group and place. The first that is three tiles wide and accepted is
    // taken.
    for (std::uint64_t g = 0; g < s.viewer().object_groups().size() && !hand; ++g) {
        const tavro::ui::BuildCategory& shown =
            s.viewer().editor_group(*s.viewer().object_groups()[g], s.buildings());
        for (std::size_t p = 0; p < shown.size() && !hand; ++p) {
            // An empty place in the category is looked up as id 0; the null check on the next line
            // skips whatever the table does not know.
            const tavro::assets::BuildingType* type = s.buildings().by_id(shown.at(p).value_or(0));
            if (type == nullptr) continue;
            for (std::uint8_t rotation = 0; rotation < 2 && !hand; ++rotation) {
                const std::uint32_t wide = rotation == 0 ? type->size_x : type->size_y;
                if (wide != 3) continue;
                // Starting from the Kontor's settings keeps its tool and owner; only group, piece
                // and rotation change.
                tapp::EditorObjects objects = *kontor;
                objects.group = g;
                objects.piece = p;
                objects.rotation = rotation;
                s.choose(objects);
                // Tried on the tile where the drag will start. The other three places are not
                // tried here but by the checks after the drag.
                const auto order = s.viewer().editor_object_order(mx - 6, my);
                if (!order || !s.accepted(*order)) continue;
                hand = objects;
                depth = rotation == 0 ? type->size_y : type->size_x;
            }
        }
    }
    ASSERT_TRUE(hand) << "a building three tiles wide stands in the city";
    ASSERT_GE(depth, 3);
    const ts::World before = s.world();
    const std::size_t cities = s.world().cities.size();
    (void)s.stroke({{mx - 6, my}, {mx + 3, my}});
    EXPECT_EQ(s.world().cities.size(), cities);
    // Shared by the plain drag and the one with Shift, which have to give the same four buildings.
    const auto stands_every_three = [&](const char* what) {
        SCOPED_TRACE(what);
        // The drag covers the ten tiles from mx - 6 to mx + 3. Buildings three wide are centred on
        // every third of them, which makes four that touch without overlapping.
        for (const std::uint32_t x : {mx - 6, mx - 3, mx, mx + 3}) {
            const std::optional<ts::BuildingAt> at = s.placed_at(x, my);
            ASSERT_TRUE(at) << x;
            // A click names the middle tile, but the origin is the corner in island coordinates.
            // With a width of 3 it lies (3 - 1) / 2 = 1 to the left.
            EXPECT_EQ(at->origin.x, static_cast<std::int32_t>(x - island.x) - 1);
            EXPECT_EQ(at->origin.y, static_cast<std::int32_t>(my - island.y) - (depth - 1) / 2);
        }
        const auto* group = dynamic_cast<const te::Steps*>(s.history().undo_list().back().operation.get());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->members().size(), 4u);
    };
    stands_every_three("along the row");
    EXPECT_EQ(s.history().next_undo(), "building_place");
    // Two steps since the Kontor: one for the territory and one for the whole drag, however many
    // buildings it placed.
    ASSERT_EQ(s.history().undo_list().size(), steps + 2);
    EXPECT_EQ(s.session().recent_objects.front().objects.piece, hand->piece);
    EXPECT_TRUE(s.session().pending.empty());
    EXPECT_FALSE(s.session().stroke_active);
    // Clears the row again, so that the drag with Shift meets the same free land.
    s.t.run([&] { s.viewer().editor_request(tapp::EditorRequest(tapp::EditorRequest::Kind::undo), false); });
    EXPECT_EQ(placing_differences(s.world(), before), std::vector<std::string>{});

    // With Shift held the drag keeps to the row it moved farther along.
    SDL_SetModState(SDL_KMOD_LSHIFT);
    (void)s.stroke({{mx - 6, my}, {mx + 3, my + 2}});
    // SDL keeps the modifier state for the whole process, so it must be cleared or every later
    // stroke would still count as one with Shift.
    SDL_SetModState(SDL_KMOD_NONE);
    // This drag ended two rows lower after nine tiles to the right. The longer way wins, so all
    // four buildings must still stand on row my.
    stands_every_three("with Shift");
    s.t.run([&] { s.viewer().editor_request(tapp::EditorRequest(tapp::EditorRequest::Kind::undo), false); });

    // One building alone is its own step, not a group.
    (void)s.stroke({{mx - 6, my}});
    ASSERT_EQ(s.history().undo_list().size(), steps + 2);
    EXPECT_FALSE(recorded_as_group(s));
}

// An undo asked for by key in the middle of a drag first makes the drag its
// undo step and then undoes it whole: the world is the one before the drag
// and the drag waits on the redo list.
TEST(EditorObjectPlacing, AnUndoInTheMiddleOfADragUndoesTheWholeDrag) {
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    const std::optional<tapp::EditorObjects> kontor = s.building(kKontor);
    ASSERT_TRUE(kontor);
    const auto at = found_city(s, *kontor);
    ASSERT_TRUE(at);
    const ts::WorldIsland island = s.world().islands[0];
    const std::uint32_t mx = island.x + island.map.width / 2;
    const std::uint32_t my = island.y + island.map.height / 2;
    claim_around(s, mx, my);
    const std::optional<tapp::EditorObjects> house = s.building(s.buildings().first_house(1)->id);
    ASSERT_TRUE(house);
    s.choose(*house);
    const ts::World before = s.world();
    const std::size_t steps = s.history().undo_list().size();
    (void)s.stroke({{mx - 6, my}, {mx + 6, my}}, false, false);
    ASSERT_TRUE(s.session().stroke_active);
    // More than one placement must be waiting, otherwise the test would not show that the undo
    // takes the drag back as a whole.
    ASSERT_GT(s.session().pending.size(), 1u);
    // The buildings of a drag are in the world while the button is still down; pending only holds
    // them until they become a step.
    ASSERT_FALSE(placing_differences(s.world(), before).empty());

    s.t.run([&] { s.viewer().editor_key(tavro::ui::KeyAction::editor_undo, 0); });
    EXPECT_FALSE(s.session().stroke_active);
    EXPECT_TRUE(s.session().pending.empty());
    EXPECT_EQ(placing_differences(s.world(), before), std::vector<std::string>{});
    // The count is unchanged because the drag added one step and the undo took it off again. That
    // it was recorded at all shows in the redo list.
    EXPECT_EQ(s.history().undo_list().size(), steps);
    EXPECT_EQ(s.history().next_redo(), "building_place");
    // The mouse's later moves and release add nothing.
    EXPECT_EQ(
        s.viewer().editor_stroke(tavro::render::TilePos{mx + 8, my}, ObjectScreen::Stroke::extend, false),
        false);
    // The release is still accepted although the drag is over, but it must neither place anything
    // nor record an empty step.
    EXPECT_TRUE(s.viewer().editor_stroke(std::nullopt, ObjectScreen::Stroke::end, false));
    EXPECT_EQ(placing_differences(s.world(), before), std::vector<std::string>{});
    // The redo shows that the late mouse events did not throw away the redo list.
    s.t.run([&] { s.viewer().editor_key(tavro::ui::KeyAction::editor_redo, 0); });
    EXPECT_EQ(s.history().next_undo(), "building_place");
}

// Leaving for a test play ends the drag as well: its placements are an undo
// step before the map is played.
TEST(EditorObjectPlacing, ATestPlayEndsTheDragFirst) {
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    const std::optional<tapp::EditorObjects> kontor = s.building(kKontor);
    ASSERT_TRUE(kontor);
    ASSERT_TRUE(found_city(s, *kontor));
    const ts::WorldIsland island = s.world().islands[0];
    const std::uint32_t mx = island.x + island.map.width / 2;
    const std::uint32_t my = island.y + island.map.height / 2;
    claim_around(s, mx, my);
    s.choose(*s.building(s.buildings().first_house(1)->id));
    (void)s.stroke({{mx - 6, my}, {mx + 6, my}}, false, false);
    // Makes sure that the button is still down with work waiting; with an empty list the checks
    // after the test play would prove nothing.
    ASSERT_FALSE(s.session().pending.empty());
    s.t.run([&] { s.viewer().editor_test_play(std::nullopt); });
    ASSERT_TRUE(s.viewer().test_play.has_value()) << s.t.e.log;
    // During a test play the editor's session is kept inside test_play, so the state of the drag
    // has to be read there.
    const tapp::EditorSession& stashed = s.viewer().test_play->session;
    EXPECT_TRUE(stashed.pending.empty());
    EXPECT_FALSE(stashed.stroke_active);
    EXPECT_EQ(stashed.document.history.next_undo(), "building_place");
}

// --- owners, templates, figures, resources ------------------------------------

TEST(EditorObjectPlacing, NativesChosenAsOwnerJoinTheMapAsAStepOfTheirOwn) {
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    const std::uint8_t slot = te::party_slot(te::Neutral::natives);
    ASSERT_TRUE(te::can_add_party(s.world(), te::Neutral::natives));
    // The natives can be found in the owner list although they are not yet part of the map;
    // picking them is what adds them.
    const std::optional<std::uint64_t> natives = s.owner_index(slot, false, false);
    ASSERT_TRUE(natives);
    const ts::World before = s.world();
    tapp::EditorObjects objects;
    objects.tool = Tool::build;
    objects.owner = *natives;
    s.choose(objects);
    // Once the party has joined it cannot be added a second time, which is why the second choose
    // below leaves the history alone.
    EXPECT_FALSE(te::can_add_party(s.world(), te::Neutral::natives));
    EXPECT_TRUE(s.world().acts_as(slot, ts::FactionBehaviour::natives));
    EXPECT_EQ(s.history().undo_list().size(), 1u);
    EXPECT_EQ(tapp::MapViewer::own_city_name(s.world(), slot), "Native village");
    EXPECT_EQ(tapp::MapViewer::own_city_name(s.world(), 0), "");
    // Asked again, nothing more is added.
    s.choose(objects);
    EXPECT_EQ(s.history().undo_list().size(), 1u);
    s.t.run([&] { s.viewer().editor_request(tapp::EditorRequest(tapp::EditorRequest::Kind::undo), false); });
    EXPECT_EQ(placing_differences(s.world(), before), std::vector<std::string>{});
}

TEST(EditorObjectPlacing, ATemplatePlacesWhatFitsAndCountsIt) {
    ObjectScreen s;
    const tavro::assets::BuildingType* house = s.t.e.viewer->buildings.first_house(1);
    ASSERT_NE(house, nullptr);
    tapp::TemplateStore store;
    store.folder = tapp::data_folder() / "templates";
    // Two houses at the ends of a layout 60 tiles wide. The second stands 58 tiles to the right of
    // the first, far beyond the claimed land, so exactly one of them can fit.
    tapp::BuildTool::Layout layout;
    layout.width = 60;
    layout.height = static_cast<std::int32_t>(house->size_y);
    layout.items = {{house->id, 0, 0, 0, static_cast<std::int32_t>(house->size_x),
                     static_cast<std::int32_t>(house->size_y)},
                    {house->id, 58, 0, 0, static_cast<std::int32_t>(house->size_x),
                     static_cast<std::int32_t>(house->size_y)}};
    // Stored before the screen is opened, so the template is there when the editor looks for it.
    ASSERT_TRUE(store.add("Wide", layout));
    ASSERT_TRUE(s.open(s.free_island()));
    ASSERT_TRUE(found_city(s, *s.building(kKontor)));
    const ts::WorldIsland island = s.world().islands[0];
    const std::uint32_t mx = island.x + island.map.width / 2;
    const std::uint32_t my = island.y + island.map.height / 2;
    claim_around(s, mx, my);
    tapp::EditorObjects objects;
    objects.tool = Tool::building_template;
    objects.owner = s.owner_index(0, false, false).value_or(0);
    s.choose(objects);
    const std::size_t steps = s.history().undo_list().size();
    // The layout's middle lies 29 tiles right of its left edge.
    s.click(mx + 29, my);
    // The middle of 60 tiles is (60 - 1) / 2 = 29, so the left house comes to mx, on city land.
    // The right one would come to mx + 58, while the claim ends at mx + 16 at the latest.
    EXPECT_EQ(s.session().notice, "1 of the template's 2 buildings stand; the rest did not fit.")
        << s.t.e.log;
    // A template that fits in part is a success with a remark, and it is still one undo step. Only
    // when nothing can stand, as on open sea, is the notice marked as a problem.
    EXPECT_FALSE(s.session().notice_problem);
    EXPECT_EQ(s.history().undo_list().size(), steps + 1);
    EXPECT_EQ(s.building_at(mx, my), house);
    EXPECT_EQ(s.session().recent_objects.front().objects.tool, Tool::building_template);
    // On open sea it is refused.
    s.click(5, 5);
    EXPECT_EQ(s.session().notice, "Buildings stand only on islands.");
    EXPECT_TRUE(s.session().notice_problem);
}

TEST(EditorObjectPlacing, FiguresAndResourcesAreOneClickEachWithTheirRefusals) {
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    const std::uint32_t land_x = 70;
    const std::uint32_t land_y = 55;
    // The tile is fixed by hand, so this check fails first if the fixture's island ever moves.
    ASSERT_TRUE(tapp::land_island_at(s.world(), s.buildings(), land_x, land_y));

    tapp::EditorObjects ship;
    ship.tool = Tool::ship;
    ship.owner = s.owner_index(0, true, false).value_or(0);
    s.choose(ship);
    s.click(land_x, land_y);
    EXPECT_EQ(s.session().notice, "A ship needs water it can sail on.");
    EXPECT_TRUE(s.world().ships.empty());
    s.click(10, 10);
    ASSERT_EQ(s.world().ships.size(), 1u) << s.t.e.log;
    EXPECT_EQ(s.session().notice, "");
    // The refused click on land has left no step, so the ship is the only one.
    EXPECT_EQ(s.history().undo_list().size(), 1u);

    tapp::EditorObjects unit;
    unit.tool = Tool::unit;
    unit.owner = s.owner_index(0, false, false).value_or(0);
    s.choose(unit);
    s.click(12, 12);
    EXPECT_EQ(s.session().notice, "A unit needs ground on an island it can walk on.");
    // Only the growth is compared, so the test does not depend on units the map may already have.
    const std::size_t soldiers = s.world().soldiers.size();
    s.click(land_x, land_y);
    EXPECT_EQ(s.world().soldiers.size(), soldiers + 1) << s.t.e.log;
    EXPECT_EQ(s.session().notice, "");
    // A computer's unit on an island without its city is placed with a note.
    unit.owner = s.owner_index(1, false, false).value_or(0);
    s.choose(unit);
    // Four tiles beside the first unit, since a taken tile would be refused and the note would
    // never appear.
    s.click(land_x + 4, land_y);
    EXPECT_EQ(s.world().soldiers.size(), soldiers + 2) << s.t.e.log;
    EXPECT_EQ(s.session().notice,
              "Note: in peacetime a computer disbands units on islands without a city of its own.");
    EXPECT_FALSE(s.session().notice_problem);
    EXPECT_NE(s.t.e.log.find("editor: computer unit without a city"), std::string::npos);

    tapp::EditorObjects resource;
    resource.tool = Tool::resource;
    resource.resource = 3;  // a treasure
    s.choose(resource);
    s.click(10, 20);
    EXPECT_EQ(s.session().notice, "Resources lie only on islands.");
    // Counted after the refused click on the sea and before the treasure. The checks below add one
    // step for the treasure, one for its removal and one for the ship.
    const std::size_t steps = s.history().undo_list().size();
    s.click(land_x + 8, land_y + 4);
    EXPECT_EQ(s.history().undo_list().size(), steps + 1) << s.t.e.log;
    s.click(land_x + 8, land_y + 4);
    EXPECT_EQ(s.session().notice, "There is one already.");
    EXPECT_EQ(s.history().undo_list().size(), steps + 1);
    // Taken away again with the remove tool.
    tapp::EditorObjects remove;
    remove.tool = Tool::remove;
    s.choose(remove);
    s.click(land_x + 8, land_y + 4);
    EXPECT_EQ(s.history().undo_list().size(), steps + 2) << s.t.e.log;
    s.click(3, 3);
    EXPECT_EQ(s.session().notice, "There is nothing to take away there.");
    // The ship under the mouse goes first, in a step of its own.
    ASSERT_TRUE(s.viewer().input);
    tapp::MapInput& input = *s.viewer().input;
    ASSERT_TRUE(tavro_test::viewer::aim_at_tile(input, tavro::render::TilePos{10, 10}));
    const double cx = input.mouse_x;
    const double cy = input.mouse_y;
    // Looks for a point where the pointer meets the ship, which need not be the middle of its
    // tile. Each round goes one pixel farther up and down and widens the rows by one to both
    // sides. It gives up after 48 rounds, and the assertion below reports that.
    for (int r = 0; r < 48 && !input.unit_at_mouse(); ++r) {
        for (int d = -r; d <= r && !input.unit_at_mouse(); ++d) {
            tavro_test::viewer::move_mouse(input, cx + d, cy - r);
            if (input.unit_at_mouse()) break;
            tavro_test::viewer::move_mouse(input, cx + d, cy + r);
        }
    }
    ASSERT_TRUE(input.unit_at_mouse()) << "a point over the ship";
    // The tile below the point found may be another than 10, 10, so it is read from the input and
    // not assumed.
    const std::optional<tavro::render::TilePos> under = input.tile_at_mouse();
    ASSERT_TRUE(under);
    s.click(under->x, under->y);
    EXPECT_TRUE(s.world().ships.empty()) << s.session().notice;
    EXPECT_EQ(s.history().undo_list().size(), steps + 3);
}

// Land painted with the right button goes back; the Kontor goes only when
// its city holds nothing else.
TEST(EditorObjectPlacing, TerritoryGoesBackAndAKontorGoesOnlyAlone) {
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    tapp::EditorObjects territory;
    territory.tool = Tool::territory;
    s.choose(territory);
    s.click(70, 55);
    EXPECT_EQ(s.session().notice, "Only on the land of a city of the owner; build a Kontor first.");

    const auto kontor_at = found_city(s, *s.building(kKontor));
    ASSERT_TRUE(kontor_at);
    const ts::WorldIsland island = s.world().islands[0];
    const std::uint32_t mx = island.x + island.map.width / 2;
    const std::uint32_t my = island.y + island.map.height / 2;
    // Counts the tiles of player 0 on the first island. The map is fetched again on each call, so
    // the count follows the present world.
    const auto owned = [&]() {
        std::size_t count = 0;
        const ts::IslandMap& map = s.world().islands[0].map;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) count += map.cell(x, y).owner == 0 ? 1 : 0;
        }
        return count;
    };
    const std::size_t at_first = owned();
    claim_around(s, mx, my);
    const std::size_t claimed = owned();
    EXPECT_GT(claimed, at_first);
    // The right button takes a 17 x 17 square away again.
    s.session().objects.tool = Tool::territory;
    (void)s.stroke({{mx, my}}, true);
    EXPECT_EQ(s.history().next_undo(), "territory");
    EXPECT_LT(owned(), claimed);
    // 255 marks a tile without an owner; giving land back has to restore that and not leave some
    // other player's number.
    EXPECT_EQ(s.world().islands[0].map.cell(mx - island.x, my - island.y).owner, 255);

    // The middle was just given back, and a house stands only on city land, so it is claimed once
    // more.
    claim_around(s, mx, my);
    s.choose(*s.building(s.buildings().first_house(1)->id));
    s.click(mx, my);
    ASSERT_NE(s.building_at(mx, my), nullptr) << s.t.e.log;
    tapp::EditorObjects remove;
    remove.tool = Tool::remove;
    s.choose(remove);
    // This refers to an entry in the world's list of cities and is dead once the Kontor is gone.
    // The two coordinates are therefore copied out as world tiles while the city still exists.
    const ts::City& city = s.world().cities.at(0);
    const std::uint32_t kx = island.x + static_cast<std::uint32_t>(*city.kontor_x);
    const std::uint32_t ky = island.y + static_cast<std::uint32_t>(*city.kontor_y);
    // First try with the house still standing: it must be refused and the city must stay. The same
    // click works below once the house is gone.
    s.click(kx, ky);
    EXPECT_EQ(s.session().notice,
              "That cannot be taken away: a Kontor goes only when its city has nothing else.");
    EXPECT_EQ(s.world().cities.size(), 1u);
    s.click(mx, my);
    EXPECT_EQ(s.building_at(mx, my), nullptr) << s.session().notice;
    s.click(kx, ky);
    // The city goes together with its Kontor; no empty city may stay in the world.
    EXPECT_TRUE(s.world().cities.empty()) << s.session().notice;
}

TEST(EditorObjectPlacing, TheRecentListHoldsSixWithoutRepeats) {
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    // The index goes into the fields of three tools at once, so the same helper serves for the
    // resource and the territory. The session is set directly, without choose, so that nothing but
    // the call under test changes the list.
    const auto remember = [&](Tool tool, std::uint64_t index) {
        tapp::EditorObjects objects;
        objects.tool = tool;
        objects.resource = index;
        objects.ship = index;
        objects.brush = index;
        s.session().objects = objects;
        s.viewer().editor_remember_object();
    };
    // The newest entry comes first. Five resources give 4 3 2 1 0, and territory 2 goes in front,
    // where the repeat changes nothing. Resource 1 then moves up from the middle, which leaves 1,
    // territory, 4, 3, 2, 0.
    for (std::uint64_t r = 0; r < 5; ++r) remember(Tool::resource, r);
    remember(Tool::territory, 2);
    remember(Tool::territory, 2);
    remember(Tool::resource, 1);
    const std::vector<tapp::EditorRecent>& recent = s.session().recent_objects;
    ASSERT_EQ(recent.size(), 6u);
    EXPECT_EQ(recent[0].objects.tool, Tool::resource);
    EXPECT_EQ(recent[0].objects.resource, 1u);
    EXPECT_EQ(recent[1].objects.tool, Tool::territory);
    EXPECT_EQ(recent[2].objects.resource, 4u);
    EXPECT_EQ(recent[5].objects.resource, 0u);
    // Labels are what the player can tell entries apart by, so no two entries may share one.
    for (std::size_t i = 0; i < recent.size(); ++i) {
        for (std::size_t j = i + 1; j < recent.size(); ++j) EXPECT_NE(recent[i].label, recent[j].label);
    }
    // A seventh different entry: the list has to stay at six and the new one has to be in front.
    remember(Tool::territory, 3);
    EXPECT_EQ(recent.size(), 6u);
    EXPECT_EQ(recent[0].objects.brush, 3u);
}

// A map built with the object tools, saved and started as a scenario twice,
// starts alike and runs alike.
TEST(EditorObjectPlacing, AMapBuiltWithTheToolsRunsTheSameInTwins) {
    ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    ASSERT_TRUE(found_city(s, *s.building(kKontor)));
    const ts::WorldIsland island = s.world().islands[0];
    const std::uint32_t mx = island.x + island.map.width / 2;
    const std::uint32_t my = island.y + island.map.height / 2;
    claim_around(s, mx, my);
    s.choose(*s.building(s.buildings().first_house(1)->id));
    (void)s.stroke({{mx - 6, my}, {mx + 6, my}});
    tapp::EditorObjects ship;
    ship.tool = Tool::ship;
    ship.owner = s.owner_index(0, true, false).value_or(0);
    s.choose(ship);
    s.click(10, 10);
    ASSERT_EQ(s.world().ships.size(), 1u);

    // Both are optional because they are filled inside the function handed to run and read only
    // after it has returned.
    std::optional<hc::Result<ts::World>> first;
    std::optional<hc::Result<ts::World>> second;
    // Both games are made from the same editor world one after the other, so this also shows that
    // making the first does not change what the second starts from.
    s.t.run([&] {
        first = s.viewer().test_world(s.world(), std::nullopt);
        second = s.viewer().test_world(s.world(), std::nullopt);
    });
    ASSERT_TRUE(first->ok()) << first->error().message;
    ASSERT_TRUE(second->ok()) << second->error().message;
    // The file each was read from is kept beside it; the games are what count.
    first->value().source.reset();
    // Both sources have to go, otherwise the comparison could report a difference that has nothing
    // to do with the state of the game.
    second->value().source.reset();
    EXPECT_EQ(placing_differences(first->value(), second->value()), std::vector<std::string>{});
    // Being equal at the start is not enough: something left out of the comparison could still
    // drive the two apart once they run, which the twin run is there to catch.
    tavro::sim::fixture::TwinRun twins(first->value(), s.buildings(), s.viewer().figures, ts::Rules{});
    twins.run(200, 100);
}

}  // namespace
}  // namespace tavro_test::editing
