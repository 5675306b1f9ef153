/*
 * Checks how units are picked, arranged, stored in groups and sent off, against small worlds built
 * in memory. A test places units through Units, drives a UnitSelection with their references and
 * compares the unit list, the offsets beside it (eighths of a tile from the centre) and the
 * changed flag, which it clears first where a step's own effect matters. Units are named by kind
 * and id and looked up in the world at each step, so a test can kill, capture or move one between
 * two calls. The last part compares the orders made from a selection and sends them through the
 * command codec and back.
 */
#include "ui/unit_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/orders/command_codec.h"
#include "sim/world/world.h"

namespace tavro::ui {
namespace {

// Fine positions per tile: a unit placed at x = 10 is stored at 40960.
constexpr std::int32_t kFine = 4096;
constexpr std::uint16_t kShip = 21;
// A cart lives among the world's ships and has the ship kind in its reference. Only this figure
// number sets it apart, and the box and click rules below depend on that.
constexpr std::uint16_t kCart = 37;
constexpr std::uint16_t kSwordsman = 1;  // kind value 1
constexpr std::uint16_t kRider = 5;      // kind value 2
// A kind value above 31 has no bit of its own in a 32-bit kind mask, which the mask test makes use
// of.
constexpr std::uint16_t kOdd = 9;        // kind value 40
constexpr std::uint16_t kGunner = 13;    // kind value 3
constexpr std::uint8_t kMe = 0;
constexpr std::uint8_t kThem = 1;

// A world with ships and land units placed on tiles, and a figure table made
// in code: kind values, energies and formations.
struct Units {
    sim::World world;
    assets::FigureTable figures;

    explicit Units(std::uint32_t width = 200, std::uint32_t height = 200) : world(width, height) {
        // The figure number is the index into this table, so it has to reach past the highest one
        // used here, 37.
        figures.types.resize(64);
        for (std::size_t i = 0; i < figures.types.size(); ++i) {
            figures.types[i].number = static_cast<std::int32_t>(i);
            figures.types[i].present = true;
            // Full health for each figure; unit_health divides a unit's own health by it, so 64
            // gives 0.5.
            figures.types[i].health = 128;
        }
        figures.types[kSwordsman].kind = 1;
        figures.types[kRider].kind = 2;
        figures.types[kOdd].kind = 40;
        figures.types[kGunner].kind = 3;
    }

    // Adds the ship and returns a reference with the id the world gave it, read back from the end
    // of the list. Positions are in tiles and may be fractions or lie off the map. Health stays at
    // its default, which unit_health reads as full.
    UnitRef ship(std::uint8_t owner, double x, double y, std::uint16_t figure = kShip) {
        sim::Ship s;
        s.owner = owner;
        s.figure = figure;
        s.fine_x = static_cast<std::int32_t>(x * kFine);
        s.fine_y = static_cast<std::int32_t>(y * kFine);
        world.add_ship(s);
        return UnitRef{UnitRef::kShip, world.ships.back().id};
    }
    UnitRef soldier(std::uint8_t owner, double x, double y, std::uint16_t figure = kSwordsman) {
        sim::Soldier s;
        s.owner = owner;
        s.figure = figure;
        s.x = static_cast<std::int32_t>(x * kFine);
        s.y = static_cast<std::int32_t>(y * kFine);
        world.add_soldier(s);
        return UnitRef{UnitRef::kSoldier, world.soldiers.back().id};
    }
    // Looks the unit up by id at each call, so a test can change it in place after adding others.
    // The pointer is used unchecked: the id has to exist in the world.
    sim::Soldier& soldier_of(const UnitRef& unit) { return *world.soldier(unit.id); }
    sim::Ship& ship_of(const UnitRef& unit) { return *world.ship(unit.id); }
};

// Pairs each unit with its overlap with the box. The order of the list matters as well: it settles
// ties and gives the order of the units picked.
std::vector<UnitCandidate> candidates(std::initializer_list<std::pair<UnitRef, std::int64_t>> list) {
    std::vector<UnitCandidate> out;
    for (const auto& [unit, overlap] : list) out.push_back(UnitCandidate{unit, overlap});
    return out;
}

// --- choosing units ---------------------------------------------------------

TEST(UnitSelection, SetKeepsOnlyPresentUnitsOnceAtTheirFirstPlace) {
    Units u;
    const UnitRef a = u.soldier(kMe, 10, 10);
    const UnitRef dying = u.soldier(kMe, 11, 10);
    // Activity 3 is a dying soldier and 4 a dead one; neither may be selected, although both are
    // still in the world.
    u.soldier_of(dying).activity = 3;
    const UnitRef dead = u.soldier(kMe, 12, 10);
    u.soldier_of(dead).activity = 4;
    const UnitRef sunk = u.ship(kMe, 30, 30);
    u.ship_of(sunk).sunk = true;
    const UnitRef b = u.soldier(kMe, 14, 10);
    const UnitRef unknown{UnitRef::kSoldier, 999};
    // Kind 7 is neither ship nor soldier. With the id of a real soldier it shows that an id alone
    // does not make a reference valid.
    const UnitRef wrong_kind{7, a.id};

    UnitSelection selection;
    selection.set(u.world, {dying, b, a, dead, b, sunk, unknown, wrong_kind, b, a});
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{b, a}));
    // The centre is taken from the two units kept, (14 + 10) / 2 = 12, so b lies 2 tiles to the
    // right, 16 eighths, and a as far to the left. Counting the dropped units would shift both
    // values.
    EXPECT_EQ(selection.offsets, (std::vector<UnitOffset>{{16, 0}, {-16, 0}}))
        << "each offset is the distance from the centre in eighths";
    EXPECT_TRUE(selection.changed);
    EXPECT_EQ(selection.kind(), UnitRef::kSoldier);
    EXPECT_EQ(selection.owner(u.world), kMe);
}

TEST(UnitSelection, OffsetsAreClampedToSixteenBits) {
    Units far;
    const UnitRef a = far.soldier(kMe, 0, 1);
    // The centre is at 4500, so the true offsets are -36000 and 36000 eighths. Without the clamp
    // they would wrap to the opposite sign.
    const UnitRef b = far.soldier(kMe, 9000, 1);
    UnitSelection selection;
    selection.set(far.world, {a, b});
    EXPECT_EQ(selection.offsets, (std::vector<UnitOffset>{{-32768, 0}, {32767, 0}}));
}

TEST(UnitSelection, BoxRules) {
    struct Case {
        const char* name;
        // Sets up the world, makes the box and fills in the expected units itself, since their ids
        // exist only once they have been placed. The last argument of box tells whether to add to
        // the selection or replace it.
        std::function<void(Units&, UnitSelection&, std::vector<UnitRef>&)> run;
    };
    const Case cases[] = {
        {"a box over dying units changes nothing",
         [](Units& u, UnitSelection& s, std::vector<UnitRef>& expected) {
             const UnitRef kept = u.soldier(kMe, 5, 5);
             s.select(u.world, kept);
             const UnitRef a = u.soldier(kMe, 10, 10);
             const UnitRef b = u.soldier(kMe, 11, 10);
             u.soldier_of(a).activity = 3;
             u.soldier_of(b).activity = 3;
             // The select above is a change of its own, so the flag is cleared to show what the
             // box alone does.
             s.changed = false;
             s.box(u.world, candidates({{a, 10}, {b, 20}}), kMe, false);
             EXPECT_FALSE(s.changed);
             expected = {kept};
         }},
        {"foreign units only: the one with the largest overlap alone",
         [](Units& u, UnitSelection& s, std::vector<UnitRef>& expected) {
             const UnitRef ship = u.ship(kThem, 10, 10);
             const UnitRef a = u.soldier(kThem, 11, 10);
             const UnitRef b = u.soldier(kThem, 12, 10);
             // With no own unit in the box a single foreign one is taken, here a with 40, and the
             // others are left out whatever their kind.
             s.box(u.world, candidates({{ship, 5}, {a, 40}, {b, 12}}), kMe, false);
             expected = {a};
         }},
        {"own ships and soldiers: the kind of the largest overlap, without carts and foreigners",
         [](Units& u, UnitSelection& s, std::vector<UnitRef>& expected) {
             const UnitRef ship = u.ship(kMe, 10, 10);
             const UnitRef cart = u.ship(kMe, 11, 10, kCart);
             const UnitRef ship2 = u.ship(kMe, 12, 10);
             const UnitRef soldier = u.soldier(kMe, 13, 10);
             const UnitRef foreign = u.ship(kThem, 14, 10);
             // The foreign ship's 90 does not count once own units are in the box. Among those
             // ship2 leads with 30, so the kind is ship: the soldier and the cart drop out, and
             // the two ships stay in candidate order, not by overlap.
             s.box(u.world, candidates({{ship, 5}, {cart, 1}, {foreign, 90}, {ship2, 30}, {soldier, 20}}),
                   kMe, false);
             expected = {ship, ship2};
         }},
        {"a trade cart leading the box is taken alone",
         [](Units& u, UnitSelection& s, std::vector<UnitRef>& expected) {
             const UnitRef ship = u.ship(kMe, 10, 10);
             const UnitRef cart = u.ship(kMe, 11, 10, kCart);
             // The leader is a cart with 50 against 5, and a cart does not share a new box with
             // ships.
             s.box(u.world, candidates({{ship, 5}, {cart, 50}}), kMe, false);
             expected = {cart};
         }},
        {"on equal overlap the later candidate leads, so a soldier beats a ship",
         [](Units& u, UnitSelection& s, std::vector<UnitRef>& expected) {
             const UnitRef ship = u.ship(kMe, 10, 10);
             const UnitRef soldier = u.soldier(kMe, 11, 10);
             s.box(u.world, candidates({{ship, 25}, {soldier, 25}}), kMe, false);
             expected = {soldier};
         }},
        {"adding a box of soldiers to ships drops the ships",
         [](Units& u, UnitSelection& s, std::vector<UnitRef>& expected) {
             const UnitRef ship = u.ship(kMe, 10, 10);
             s.select(u.world, ship);
             const UnitRef a = u.soldier(kMe, 11, 10);
             const UnitRef b = u.soldier(kMe, 12, 10);
             // The kind of the box wins over the kind already selected, so this addition acts as a
             // replacement.
             s.box(u.world, candidates({{a, 3}, {b, 4}}), kMe, true);
             expected = {a, b};
         }},
        {"adding a box of the same kind keeps the selection first",
         [](Units& u, UnitSelection& s, std::vector<UnitRef>& expected) {
             const UnitRef a = u.soldier(kMe, 10, 10);
             s.select(u.world, a);
             const UnitRef b = u.soldier(kMe, 12, 10);
             // a is in the selection and in the box: it keeps its first place and is not listed
             // twice, and only b is appended.
             s.box(u.world, candidates({{b, 3}, {a, 1}}), kMe, true);
             expected = {a, b};
         }},
        {"adding carts only to ships changes nothing",
         [](Units& u, UnitSelection& s, std::vector<UnitRef>& expected) {
             const UnitRef ship = u.ship(kMe, 10, 10);
             s.select(u.world, ship);
             const UnitRef cart = u.ship(kMe, 12, 10, kCart);
             s.changed = false;
             // Carts are left out when adding to ships, and with nothing left to add the changed
             // flag stays down.
             s.box(u.world, candidates({{cart, 3}}), kMe, true);
             EXPECT_FALSE(s.changed);
             expected = {ship};
         }},
        {"adding to a selection that starts with a cart keeps the cart and adds the ships",
         [](Units& u, UnitSelection& s, std::vector<UnitRef>& expected) {
             const UnitRef cart = u.ship(kMe, 10, 10, kCart);
             s.select(u.world, cart);
             const UnitRef ship = u.ship(kMe, 12, 10);
             // The rule works one way only: ships may be added by a box behind a cart that is
             // already selected, although a click on a ship would replace the cart.
             s.box(u.world, candidates({{ship, 3}}), kMe, true);
             expected = {cart, ship};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world and selection for each case, so no unit or flag carries over.
        Units u;
        UnitSelection selection;
        std::vector<UnitRef> expected;
        c.run(u, selection, expected);
        EXPECT_EQ(selection.units, expected);
        // The offsets run parallel to the units and are read by the same index, so both lists have
        // to keep the same length.
        EXPECT_EQ(selection.offsets.size(), selection.units.size());
    }
}

// The steps share one selection and each starts from the result of the one before, so their order
// is part of the test.
TEST(UnitSelection, ShiftClickAddsOnlyUnitsThatFitTheSelection) {
    Units u;
    const UnitRef a = u.soldier(kMe, 10, 10);
    const UnitRef b = u.soldier(kMe, 11, 10);
    const UnitRef foreign = u.soldier(kThem, 12, 10);
    const UnitRef ship = u.ship(kMe, 13, 10);
    const UnitRef cart = u.ship(kMe, 14, 10, kCart);
    UnitSelection selection;
    selection.select(u.world, a);
    selection.toggle(u.world, b);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{a, b}));
    selection.toggle(u.world, a);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{b})) << "a selected unit is taken out";
    selection.toggle(u.world, foreign);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{foreign})) << "another owner replaces the selection";
    selection.toggle(u.world, ship);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{ship})) << "another kind replaces the selection";
    selection.toggle(u.world, cart);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{cart})) << "a cart replaces the selection";
    selection.toggle(u.world, ship);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{ship})) << "nothing joins a cart";
}

TEST(UnitSelection, DoubleClickTakesTheSameFigureOfTheSameOwnerAndKeyTakesAKindValue) {
    Units u;
    const UnitRef a = u.soldier(kMe, 10, 10);
    const UnitRef rider = u.soldier(kMe, 11, 10, kRider);
    const UnitRef b = u.soldier(kMe, 12, 10);
    const UnitRef foreign = u.soldier(kThem, 13, 10);
    const UnitRef rider2 = u.soldier(kMe, 14, 10, kRider);
    // Overlap is 0 throughout: picking by figure or by kind value depends on the unit and its
    // owner, and the list only says which units are on show and in which order.
    const auto shown = candidates({{a, 0}, {rider, 0}, {b, 0}, {foreign, 0}, {rider2, 0}});
    UnitSelection selection;
    selection.select_alike(u.world, shown, b);
    // The clicked unit comes first, then the others in list order, which gives b before a. The
    // riders differ in figure and the foreign soldier in owner.
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{b, a}));

    EXPECT_TRUE(selection.select_kind(u.world, u.figures, shown, kMe, 2));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{rider, rider2}));
    // No gunner is on show, so the call reports false and the riders stay selected.
    EXPECT_FALSE(selection.select_kind(u.world, u.figures, shown, kMe, 3));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{rider, rider2}))
        << "nothing of that kind changes nothing";
}

TEST(UnitSelection, TheTypeCycleRunsThroughEachTypeAndBackToAll) {
    Units u;
    const UnitRef rider = u.soldier(kMe, 10, 10, kRider);
    const UnitRef a = u.soldier(kMe, 11, 10);
    const UnitRef b = u.soldier(kMe, 12, 10);
    UnitSelection selection;
    selection.set(u.world, {a});
    // With a single type there is nothing to cycle through: the call reports false and remembers
    // no base.
    EXPECT_FALSE(selection.cycle_types(u.world));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{a}));
    EXPECT_TRUE(selection.cycle_base.empty());

    selection.set(u.world, {rider, a, b});
    // The first call remembers the whole selection in cycle_base. Each further call shows the next
    // figure number, 1 and then 5, and the call after the last one restores the whole selection in
    // its old order and forgets the base.
    EXPECT_TRUE(selection.cycle_types(u.world));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{a, b})) << "the smaller figure number first";
    EXPECT_TRUE(selection.cycle_types(u.world));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{rider}));
    EXPECT_TRUE(selection.cycle_types(u.world));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{rider, a, b}));
    EXPECT_TRUE(selection.cycle_base.empty());
    EXPECT_TRUE(selection.cycle_types(u.world));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{a, b}));

    // Another selection in between starts a new cycle from it.
    selection.set(u.world, {b, rider});
    // The old cycle would have shown the rider next. As the selection no longer matches what that
    // cycle last showed, a new one starts from {b, rider} with the smaller figure number.
    EXPECT_TRUE(selection.cycle_types(u.world));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{b}));
}

TEST(UnitSelection, PruneFollowsTheFirstUnitsOwner) {
    Units u;
    const UnitRef a = u.soldier(kMe, 10, 10);
    const UnitRef b = u.soldier(kMe, 11, 10);
    const UnitRef c = u.soldier(kMe, 12, 10);
    UnitSelection selection;
    selection.set(u.world, {a, b, c});
    selection.changed = false;
    // With all units present and of one owner there is nothing to drop, so both the result and the
    // flag stay false.
    EXPECT_FALSE(selection.prune(u.world));
    EXPECT_FALSE(selection.changed);

    u.soldier_of(c).activity = 4;
    EXPECT_TRUE(selection.prune(u.world));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{a, b}));

    u.soldier_of(a).owner = kThem;  // captured
    // The first unit's owner is now kThem, so a stays and b, still owned by kMe, no longer matches
    // and goes. Captured units further back would be the ones to go.
    EXPECT_TRUE(selection.prune(u.world));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{a}));
}

TEST(UnitSelection, HealthFiltersAndKindMasks) {
    Units u;
    const UnitRef half = u.soldier(kMe, 10, 10);
    u.soldier_of(half).health = 64;  // 64 / 128
    const UnitRef more = u.soldier(kMe, 11, 10);
    u.soldier_of(more).health = 65;
    const UnitRef fresh = u.soldier(kMe, 12, 10);  // energy 0 counts as full
    EXPECT_DOUBLE_EQ(*unit_health(u.world, u.figures, half), 0.5);
    EXPECT_DOUBLE_EQ(*unit_health(u.world, u.figures, fresh), 1.0);
    EXPECT_FALSE(unit_health(u.world, u.figures, UnitRef{UnitRef::kSoldier, 77}).has_value());

    UnitSelection selection;
    selection.set(u.world, {half, more, fresh});
    // True keeps the units at or below half of full health, false the rest. 64 of 128 is exactly
    // half and counts as wounded; 65 does not.
    selection.filter_wounded(u.world, u.figures, true);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{half}));
    // A filter shortens the selection itself, so it has to be set again before the opposite filter
    // is tried.
    selection.set(u.world, {half, more, fresh});
    selection.filter_wounded(u.world, u.figures, false);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{more, fresh}));

    const UnitRef rider = u.soldier(kMe, 13, 10, kRider);
    const UnitRef odd = u.soldier(kMe, 14, 10, kOdd);
    selection.set(u.world, {rider, odd});
    // Each land unit sets the bit of its kind value: 2 gives 4, and 40 is past the last bit and
    // shares bit 31. The literal is unsigned because bit 31 is the sign bit of an int.
    EXPECT_EQ(selection.kind_mask(u.world, u.figures), 4u | (1u << 31));
    const UnitRef ship = u.ship(kMe, 20, 20);
    selection.set(u.world, {ship});
    // Ships set bit 0, whatever their figure's kind value.
    EXPECT_EQ(selection.kind_mask(u.world, u.figures), 1u);

    selection.set(u.world, {rider, half, odd});
    // Mask 4 is the bit of kind value 2. True keeps the units whose bit is in the mask, so only
    // the rider stays; false keeps the others.
    selection.filter_kinds(u.world, u.figures, 4u, true);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{rider}));
    selection.set(u.world, {rider, half, odd});
    selection.filter_kinds(u.world, u.figures, 4u, false);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{half, odd}));
}

TEST(UnitSelection, MovementWhiteFlagsAndCentre) {
    Units u;
    const UnitRef ship = u.ship(kMe, 10, 10);
    const UnitRef soldier = u.soldier(kMe, 20, 30);
    UnitSelection selection;
    selection.set(u.world, {ship, soldier});
    // The centre is the mean in tiles over ships and soldiers together: (10 + 20) / 2 and (10 +
    // 30) / 2.
    EXPECT_EQ(selection.centre(u.world), (WorldPoint{15.0, 20.0}));
    EXPECT_FALSE(selection.any_moving(u.world));
    EXPECT_FALSE(selection.any_white_flag(u.world));

    u.ship_of(ship).activity = 1;
    EXPECT_TRUE(selection.any_moving(u.world)) << "between two tiles";
    // Back to rest, so that the steps alone decide the next result.
    u.ship_of(ship).activity = 0;
    u.ship_of(ship).steps = {2, 2};
    u.ship_of(ship).step_index = 1;
    EXPECT_TRUE(selection.any_moving(u.world)) << "steps left";
    // Index 2 is past both steps: a path that has been walked to its end no longer counts as
    // moving.
    u.ship_of(ship).step_index = 2;
    EXPECT_FALSE(selection.any_moving(u.world));
    // A soldier counts as moving as soon as it has a point as its target, even while its position
    // stays the same.
    u.soldier_of(soldier).target.kind = sim::Target::kPoint;
    EXPECT_TRUE(selection.any_moving(u.world));

    u.ship_of(ship).white_flag = true;
    EXPECT_TRUE(selection.any_white_flag(u.world));
}

// --- formations and groups --------------------------------------------------

TEST(UnitFormation, ANumberPastTheTableOrAnEmptySelectionChangesNothing) {
    Units u;
    u.figures.formations = {{{0, 0}, {1, 0}}};
    UnitSelection selection;
    // Formation 0 exists, so here it is the empty selection that stops the call.
    selection.formation(u.world, u.figures, 0);
    EXPECT_FALSE(selection.changed);

    const UnitRef a = u.soldier(kMe, 10, 10);
    const UnitRef b = u.soldier(kMe, 12, 10);
    selection.set(u.world, {a, b});
    selection.changed = false;
    const auto before = selection.offsets;
    // The table holds one formation, so number 1 is the first past its end.
    selection.formation(u.world, u.figures, 1);
    EXPECT_FALSE(selection.changed);
    EXPECT_EQ(selection.offsets, before);
}

TEST(UnitFormation, EachUnitTakesTheNearestFreeSlotInSelectionOrder) {
    Units u;
    // Centre (11, 10). The first unit stands as near to slot 0 as to slot 1
    // and takes the lower; slot 3 is never used by three units.
    u.figures.formations = {{{1, 0}, {-1, 0}, {0, 3}, {0, 0}, {9, 9}}};
    const UnitRef first = u.soldier(kMe, 11, 10);
    const UnitRef west = u.soldier(kMe, 10, 10);
    const UnitRef east = u.soldier(kMe, 12, 10);
    UnitSelection selection;
    selection.set(u.world, {first, west, east});
    selection.changed = false;
    selection.formation(u.world, u.figures, 0);
    EXPECT_TRUE(selection.changed);
    // In eighths: first takes slot 0 at x = 1, west stands exactly on slot 1, and east, although
    // it stands on slot 0, finds it taken and gets slot 2, three tiles down. Serving the units in
    // another order would give another result.
    EXPECT_EQ(selection.offsets, (std::vector<UnitOffset>{{8, 0}, {-8, 0}, {0, 24}}));
}

TEST(UnitFormation, MoreUnitsThanSlotsStandInBlocksBehindEachOther) {
    Units u;
    const std::vector<assets::FigureTable::FormationSlot> slots = {
        {-2, -1}, {-1, 0}, {0, 1}, {1, 0}, {2, -1}};
    u.figures.formations = {slots};
    UnitSelection selection;
    std::vector<UnitRef> refs;
    std::vector<double> ys;
    for (int i = 0; i < 12; ++i) {
        // Selection order differs from the order along y.
        const double y = 20.0 + ((i * 5) % 12);
        refs.push_back(u.soldier(kMe, 10 + i, y));
        ys.push_back(y);
    }
    selection.set(u.world, refs);
    selection.formation(u.world, u.figures, 0);

    std::vector<std::size_t> order(12);
    for (std::size_t i = 0; i < 12; ++i) order[i] = i;
    // The units fill the blocks from the smallest y to the largest, so the expected place comes
    // from a unit's rank along y and not from its place in the selection.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ys[a] < ys[b]; });
    const int depth = 3;   // y from -1 to 1
    const int blocks = 3;  // twelve units in blocks of five
    for (std::size_t p = 0; p < order.size(); ++p) {
        SCOPED_TRACE(p);
        const auto& slot = slots[p % 5];
        // Block p / 5 stands that many depths further down, and the whole is moved up by (3 - 1) *
        // 3 / 2 = 3 so that it stays centred. For p = 7 that is slot 2 in block 1: 1 + 3 - 3 = 1
        // tile, an offset of (0, 8).
        const double y = slot.y + static_cast<double>(p / 5) * depth - (blocks - 1) * depth / 2.0;
        // order[p] leads from the rank back to the unit's place in the selection, which is how the
        // offsets are indexed.
        EXPECT_EQ(selection.offsets[order[p]],
                  (UnitOffset{static_cast<std::int16_t>(slot.x * 8), static_cast<std::int16_t>(y * 8)}));
    }
}

TEST(UnitFormation, TwoBlocksAreCentredByHalfADepth) {
    Units u;
    UnitSelection selection;
    std::vector<UnitRef> refs;
    for (int i = 0; i < 4; ++i) refs.push_back(u.soldier(kMe, 10, 10 + i));
    selection.set(u.world, refs);
    // Two slots of depth 2: two blocks, the second 2 behind, both moved up by 1.
    selection.rows_behind(u.world, {{0, 0}, {0, 1}}, 1.0);
    // In tiles the rows are 0 - 1, 1 - 1, 0 + 2 - 1 and 1 + 2 - 1, that is -1, 0, 1 and 2, each
    // times 8.
    EXPECT_EQ(selection.offsets, (std::vector<UnitOffset>{{0, -8}, {0, 0}, {0, 8}, {0, 16}}));
}

TEST(UnitFormation, ShipsStandThreeAndAHalfTimesAsWide) {
    Units u;
    u.figures.formations = {{{1, 0}, {-1, 0}, {0, 2}}};
    const UnitRef ship = u.ship(kMe, 10, 10);
    const UnitRef other = u.ship(kMe, 20, 10);
    UnitSelection selection;
    selection.set(u.world, {ship, other});
    selection.formation(u.world, u.figures, 0);
    // A slot one tile to the side becomes 3.5 tiles, 28 eighths. The centre is at x = 15, so the
    // ship at 10 is nearer to the left slot and the one at 20 to the right.
    EXPECT_EQ(selection.offsets, (std::vector<UnitOffset>{{-28, 0}, {28, 0}}));

    // The first unit decides, whatever follows it.
    const UnitRef soldier = u.soldier(kMe, 20, 10);
    selection.set(u.world, {ship, soldier});
    selection.formation(u.world, u.figures, 0);
    EXPECT_EQ(selection.offsets, (std::vector<UnitOffset>{{-28, 0}, {28, 0}}));
}

TEST(UnitFormation, ScatterSpreadsTheUnitsAwayFromTheCentre) {
    Units u;
    const UnitRef a = u.soldier(kMe, 10, 10);
    const UnitRef b = u.soldier(kMe, 12, 10);
    UnitSelection selection;
    selection.set(u.world, {a, b});
    selection.changed = false;
    selection.scatter(u.world);
    EXPECT_TRUE(selection.changed);
    // The units stand one tile either side of the centre, where set gives them offsets of 8;
    // scattering pushes both out to 13 on the side they were on.
    EXPECT_EQ(selection.offsets, (std::vector<UnitOffset>{{-13, 0}, {13, 0}}));
}

TEST(UnitGroups, StoringTakesUnitsOutOfOtherGroups) {
    Units u;
    const UnitRef a = u.soldier(kMe, 10, 10);
    const UnitRef b = u.soldier(kMe, 12, 10);
    const UnitRef c = u.soldier(kMe, 14, 10);
    UnitSelection selection;
    selection.set(u.world, {a, b, c});
    // Stored with the offsets -16, 0 and 16 from the centre at x = 12.
    selection.store_group(2);
    selection.set(u.world, {b});
    selection.store_group(1);
    EXPECT_EQ(selection.group_of(b), 1u);
    EXPECT_EQ(selection.group_of(a), 2u);
    ASSERT_EQ(selection.groups[2].size(), 2u);
    // Taking b out closes the gap, so c moves up to index 1. Its offset is still the one measured
    // when all three were stored.
    EXPECT_EQ(selection.groups[2][1].unit, c);
    EXPECT_EQ(selection.groups[2][1].offset, (UnitOffset{16, 0}));

    // Groups are numbered 0 to 9; a number past that is neither stored nor recalled.
    selection.store_group(10);  // ignored
    EXPECT_FALSE(selection.recall_group(u.world, 10));
    selection.clear();
    selection.store_group(1);
    EXPECT_TRUE(selection.groups[1].empty()) << "an empty selection empties the group";
}

TEST(UnitGroups, RecallingKeepsTheStoredShapeAndDropsVanishedUnits) {
    Units u;
    const UnitRef a = u.soldier(kMe, 10, 10);
    const UnitRef b = u.soldier(kMe, 12, 10);
    UnitSelection selection;
    selection.set(u.world, {a, b});
    selection.store_group(3);
    u.soldier_of(a).x += 40 * kFine;  // the units have moved apart since
    selection.clear();
    selection.changed = false;
    EXPECT_TRUE(selection.recall_group(u.world, 3));
    EXPECT_TRUE(selection.changed);
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{a, b}));
    // a now stands 40 tiles further right, yet the offsets are those of the moment of storing:
    // recalling does not measure the units again.
    EXPECT_EQ(selection.offsets, (std::vector<UnitOffset>{{-8, 0}, {8, 0}}));

    u.soldier_of(a).activity = 4;
    u.soldier_of(b).activity = 4;
    const UnitRef c = u.soldier(kMe, 1, 1);
    selection.select(u.world, c);
    // With no member left the call reports false, and the current selection is kept instead of
    // being emptied.
    EXPECT_FALSE(selection.recall_group(u.world, 3));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{c}));
}

TEST(UnitGroups, AddingToAGroupOfTheDeadAppendsTheSelection) {
    Units u;
    const UnitRef dead1 = u.soldier(kMe, 10, 10);
    const UnitRef dead2 = u.soldier(kMe, 12, 10);
    UnitSelection selection;
    selection.set(u.world, {dead1, dead2});
    selection.store_group(4);
    u.soldier_of(dead1).activity = 4;
    u.soldier_of(dead2).activity = 4;
    const UnitRef a = u.soldier(kMe, 20, 20);
    const UnitRef b = u.soldier(kMe, 20, 24);
    selection.set(u.world, {a, b});
    // Dead members stay in the stored list and the new ones go behind them. The offsets of a and b
    // come from their own centre at y = 22, two tiles either way, so the old members do not shift
    // them.
    selection.add_to_group(u.world, 4);
    ASSERT_EQ(selection.groups[4].size(), 4u);
    EXPECT_EQ(selection.groups[4][0].unit, dead1);
    EXPECT_EQ(selection.groups[4][1].unit, dead2);
    EXPECT_EQ(selection.groups[4][2], (UnitSelection::Member{a, {0, -16}}));
    EXPECT_EQ(selection.groups[4][3], (UnitSelection::Member{b, {0, 16}}));
    selection.clear();
    EXPECT_TRUE(selection.recall_group(u.world, 4));
    // The dead are sorted out only here, on recall.
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{a, b}));
}

TEST(UnitGroups, AddingKeepsPresentMembersFirstWithFreshOffsets) {
    Units u;
    const UnitRef a = u.soldier(kMe, 10, 10);
    const UnitRef b = u.soldier(kMe, 14, 10);
    UnitSelection selection;
    selection.set(u.world, {a});
    selection.store_group(0);
    selection.set(u.world, {b, a});
    // Group 5 now holds b at 16 and a at -16, measured from x = 12, and group 0 is empty.
    selection.store_group(5);  // takes a out of group 0 again
    selection.set(u.world, {b});
    // b moves on into group 0, which takes it out of group 5; a stays there with the offset it was
    // stored with.
    selection.add_to_group(u.world, 0);
    EXPECT_EQ(selection.groups[0], (std::vector<UnitSelection::Member>{{b, {0, 0}}}));
    EXPECT_EQ(selection.groups[5], (std::vector<UnitSelection::Member>{{a, {-16, 0}}}));
}

TEST(UnitGroups, AGroupNamingAUnitTwiceRecallsItOnce) {
    Units u;
    const UnitRef a = u.soldier(kMe, 10, 10);
    const UnitRef b = u.soldier(kMe, 12, 10);
    sim::UnitGroups saved;
    constexpr auto kLand = sim::GroupMember::Kind::land_unit;
    // Saved groups come from outside the selection and may repeat a unit, which storing a
    // selection would not do. The first entry of a counts, with its offset (1, 1), and the one
    // with (3, 3) is passed over.
    saved[7] = {{kLand, a.id, 1, 1}, {kLand, b.id, 2, 2}, {kLand, a.id, 3, 3}};
    UnitSelection selection;
    selection.restore_groups(saved);
    EXPECT_TRUE(selection.recall_group(u.world, 7));
    EXPECT_EQ(selection.units, (std::vector<UnitRef>{a, b}));
    EXPECT_EQ(selection.offsets, (std::vector<UnitOffset>{{1, 1}, {2, 2}}));
}

TEST(UnitGroups, TheSavedFormTurnsTheKindAroundAndTravelsThroughTheWorld) {
    Units u;
    const UnitRef ship = u.ship(kMe, 10, 10);
    const UnitRef soldier = u.soldier(kMe, 12, 10);
    UnitSelection selection;
    selection.set(u.world, {ship});
    selection.store_group(0);
    selection.set(u.world, {soldier});
    selection.store_group(9);

    // The saved form has a kind type of its own, so each member is translated on the way out and
    // back on restoring. A wrong mapping would turn a ship into the soldier with the same id.
    const sim::UnitGroups saved = selection.saved_groups();
    ASSERT_EQ(saved[0].size(), 1u);
    EXPECT_EQ(saved[0][0], (sim::GroupMember{sim::GroupMember::Kind::ship, ship.id, 0, 0}));
    EXPECT_EQ(saved[9][0], (sim::GroupMember{sim::GroupMember::Kind::land_unit, soldier.id, 0, 0}));

    u.world.set_unit_groups(3, saved);
    // Writing entry 3 makes the list long enough to hold it; the entries before it exist but have
    // empty groups.
    ASSERT_EQ(u.world.unit_groups.size(), 4u);
    EXPECT_TRUE(u.world.unit_groups[0][0].empty());
    UnitSelection loaded;
    loaded.restore_groups(u.world.unit_groups[3]);
    EXPECT_EQ(loaded.groups, selection.groups);
    EXPECT_TRUE(loaded.recall_group(u.world, 0));
    EXPECT_EQ(loaded.units, (std::vector<UnitRef>{ship}));
}

TEST(UnitSelection, ClearKeepsTheGroupsAndResetEmptiesThem) {
    Units u;
    const UnitRef a = u.soldier(kMe, 10, 10);
    UnitSelection selection;
    selection.select(u.world, a);
    selection.store_group(1);
    selection.changed = false;
    selection.clear();
    EXPECT_TRUE(selection.changed);
    EXPECT_EQ(selection.groups[1].size(), 1u);
    selection.changed = false;
    // The selection is empty already, so the flag has to stay down: it marks a real change, not
    // the call.
    selection.clear();
    EXPECT_FALSE(selection.changed) << "an empty selection does not change";
    selection.reset();
    EXPECT_TRUE(selection.groups[1].empty());
}

// --- orders -------------------------------------------------------------------

sim::Target target_of(std::uint8_t kind, std::uint32_t x, std::uint32_t y, std::uint32_t id = 0) {
    sim::Target target;
    target.kind = kind;
    target.x = x;
    target.y = y;
    target.id = id;
    return target;
}
sim::Target tile(std::uint32_t x, std::uint32_t y) {
    return target_of(sim::Target::kPoint, x, y);
}
// Soldiers are sent to half tiles, twice as fine as the tiles ships are sent to: 5.5 is tile 5 but
// half tile 11.
sim::Target half_tile(std::uint32_t x, std::uint32_t y) {
    return target_of(sim::Target::kHalfPoint, x, y);
}

sim::Command ship_order(const UnitRef& ship, const sim::Target& target, bool attack, bool attack_move,
                        bool queued) {
    return sim::ShipOrder{kMe, ship.id, target, attack, attack_move, queued};
}
// One order covers many soldiers and names them by id alone, so the kind in the references is lost
// here. The offsets run parallel to the ids, or are empty when the order is aimed at a target
// instead of a point.
sim::Command soldier_order(std::vector<UnitRef> units, const sim::Target& target, bool attack,
                           bool attack_move, std::vector<sim::UnitOffset> offsets, bool queued) {
    sim::SoldierOrder order{kMe, {}, target, attack, attack_move, 255, std::move(offsets), queued};
    for (const UnitRef& unit : units) order.units.push_back(unit.id);
    return order;
}
sim::Command soldier_command(const UnitRef& soldier, std::uint8_t kind) {
    return sim::SoldierCommand{kMe, soldier.id, kind, 0, sim::Target{}, true, false};
}

// The orders travel between computers: each must read back as it was written.
void expect_survives_the_codec(const std::vector<sim::Command>& orders) {
    for (const sim::Command& order : orders) {
        halvkit::core::ByteWriter out;
        sim::write_command(out, order);
        halvkit::core::ByteReader in(out.bytes);
        const std::optional<sim::Command> back = sim::read_command(in);
        // An ASSERT leaves only this function, not the calling test, and it has to come before the
        // value is used. The failure is still recorded for the test.
        ASSERT_TRUE(back.has_value()) << "order kind " << order.index();
        EXPECT_EQ(*back, order);
        // Bytes left over would be read as the start of the next command when several follow each
        // other.
        EXPECT_EQ(in.remaining(), 0u);
    }
}

TEST(UnitOrders, EdgeCases) {
    Units u(200, 100);
    const UnitRef ship_a = u.ship(kMe, 10, 10);
    const UnitRef ship_b = u.ship(kMe, 20, 10);
    const UnitRef one = u.soldier(kMe, 12, 10);
    const UnitRef two = u.soldier(kMe, 14, 10);
    const UnitRef their_ship = u.ship(kThem, 30, 30);
    const UnitRef their_soldier = u.soldier(kThem, 32, 30);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<sim::UnitOffset> still{{0, 0}};
    // The same number for a ship and a soldier is what gives the self-target rows their point:
    // comparing ids alone would leave out the wrong unit.
    ASSERT_EQ(ship_a.id, one.id) << "ships and land units are numbered apart";

    // Selects the units with every offset 0, or with the given offsets.
    const auto pick = [&](std::vector<UnitRef> units, std::vector<UnitOffset> offsets = {}) {
        UnitSelection selection;
        // set measures offsets from the positions, so they are replaced afterwards. Given offsets
        // have to match the units that set kept, one for each and in the same order.
        selection.set(u.world, std::move(units));
        if (offsets.empty()) offsets.assign(selection.units.size(), UnitOffset{0, 0});
        selection.offsets = std::move(offsets);
        return selection;
    };
    // Collects the orders of all four kinds, so that one row can show that none of them yields
    // anything. In target_orders the queued flag comes before the attack flag.
    const auto all_four = [&](const UnitSelection& s, std::uint8_t player) {
        std::vector<sim::Command> orders = s.move_orders(u.world, player, 5.5, 5.5, false, false);
        for (auto& more : {s.target_orders(u.world, player, tile(3, 3), false, true),
                           s.hold_orders(u.world, player), s.stop_orders(u.world, player)}) {
            orders.insert(orders.end(), more.begin(), more.end());
        }
        return orders;
    };

    // Points are held to the map and rounded down: 250 becomes tile 199 and half tile 399, and
    // not-a-number becomes 0. Each ship gets an order with its own offset added: 10.5 - 12 / 8 = 9
    // and 10.5 + 20 / 8 = 13 give tile (9, 13). Soldiers share one order to the common point, and
    // their offsets travel with it. Stop and hold instead give one command for each unit, in
    // selection order.
    const struct {
        const char* label;
        std::vector<sim::Command> orders;
        std::vector<sim::Command> expected;
    } rows[] = {
        {"a point left of and above the map",
         pick({ship_a, one}).move_orders(u.world, kMe, -3.5, -0.25, false, false),
         {ship_order(ship_a, tile(0, 0), false, false, false),
          soldier_order({one}, half_tile(0, 0), false, false, still, false)}},
        {"a point beyond the right and bottom edges",
         pick({ship_a, one}).move_orders(u.world, kMe, 250.0, 130.0, false, false),
         {ship_order(ship_a, tile(199, 99), false, false, false),
          soldier_order({one}, half_tile(399, 199), false, false, still, false)}},
        {"just inside the last tile",
         pick({ship_a, one}).move_orders(u.world, kMe, 199.99, 99.75, false, false),
         {ship_order(ship_a, tile(199, 99), false, false, false),
          soldier_order({one}, half_tile(399, 199), false, false, still, false)}},
        {"not a number",
         pick({ship_a, one}).move_orders(u.world, kMe, nan, 5.5, false, false),
         {ship_order(ship_a, tile(0, 5), false, false, false),
          soldier_order({one}, half_tile(0, 11), false, false, still, false)}},
        {"infinities",
         pick({ship_a, one}).move_orders(u.world, kMe, inf, -inf, false, false),
         {ship_order(ship_a, tile(199, 0), false, false, false),
          soldier_order({one}, half_tile(399, 0), false, false, still, false)}},
        {"a mixed selection lists its ships first",
         pick({one, ship_a, two, ship_b}, {{8, 0}, {-8, 0}, {16, 4}, {-16, -4}})
             .move_orders(u.world, kMe, 50.5, 40.25, true, true),
         {ship_order(ship_a, tile(49, 40), false, true, true),
          ship_order(ship_b, tile(48, 39), false, true, true),
          soldier_order({one, two}, half_tile(101, 80), false, true, {{8, 0}, {16, 4}}, true)}},
        {"a ship's offset of (-12, 20) to (10.5, 10.5)",
         pick({ship_a}, {{-12, 20}}).move_orders(u.world, kMe, 10.5, 10.5, false, false),
         {ship_order(ship_a, tile(9, 13), false, false, false)}},
        {"foreign units give nothing", all_four(pick({their_ship, their_soldier}), kMe), {}},
        {"own units of another player give nothing", all_four(pick({ship_a, one}), kThem), {}},
        {"absent units are nobody's, not player 255's",
         [&] {
             // Filled in directly, because set would drop units that are not in the world. Asking
             // as kNoPlayer checks that a missing owner does not pass for a match.
             UnitSelection s;
             s.units = {UnitRef{UnitRef::kShip, 999}, UnitRef{UnitRef::kSoldier, 999}};
             s.offsets = {{0, 0}, {0, 0}};
             return all_four(s, sim::kNoPlayer);
         }(),
         {}},
        {"a soldier is not sent against itself",
         pick({one, two})
             .target_orders(u.world, kMe, target_of(sim::Target::kSoldier, 0, 0, one.id), true, true),
         {soldier_order({two}, target_of(sim::Target::kSoldier, 0, 0, one.id), true, false, {}, true)}},
        {"nor a ship",
         pick({ship_a, ship_b, one})
             .target_orders(u.world, kMe, target_of(sim::Target::kShip, 0, 0, ship_a.id), false, false),
         {ship_order(ship_b, target_of(sim::Target::kShip, 0, 0, ship_a.id), false, false, false),
          soldier_order({one}, target_of(sim::Target::kShip, 0, 0, ship_a.id), false, false, {}, false)}},
        {"a ship with the targeted soldier's number still goes",
         pick({ship_a, one})
             .target_orders(u.world, kMe, target_of(sim::Target::kSoldier, 0, 0, one.id), false, true),
         {ship_order(ship_a, target_of(sim::Target::kSoldier, 0, 0, one.id), true, false, false)}},
        {"stop: in selection order",
         pick({one, ship_a, two}).stop_orders(u.world, kMe),
         {soldier_command(one, 0), sim::ShipOrder{kMe, ship_a.id, sim::Target{}, false, false, false},
          soldier_command(two, 0)}},
        {"hold: in selection order",
         pick({one, ship_a, two}).hold_orders(u.world, kMe),
         {soldier_command(one, 4), sim::ShipCommand{kMe, ship_a.id, 10, 255, 128, "", true, 0, 0, 1},
          soldier_command(two, 4)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.orders, row.expected);
        expect_survives_the_codec(row.orders);
    }
}

TEST(UnitOrders, AnAxisWithoutTilesGivesZero) {
    // With a width of 0 there is no last tile to hold x to, so x becomes 0 instead of -1. The
    // height of 3 is held as usual, to tile 2 and half tile 5.
    Units u(0, 3);
    const UnitRef ship = u.ship(kMe, 1, 1);
    const UnitRef soldier = u.soldier(kMe, 1, 1);
    UnitSelection selection;
    selection.set(u.world, {ship, soldier});
    EXPECT_EQ(selection.move_orders(u.world, kMe, 7.5, 7.5, false, false),
              (std::vector<sim::Command>{
                  ship_order(ship, tile(0, 2), false, false, false),
                  soldier_order({soldier}, half_tile(0, 5), false, false, {{0, 0}}, false),
              }));
}

TEST(UnitOrders, ManySoldiersGoInOrdersOf4096WithTheirOffsets) {
    Units u(1000, 1000);
    std::vector<UnitRef> army;
    // Fills a square of 100 by 100 tiles row by row, so the soldiers have different offsets and a
    // mix-up between the pieces would show.
    for (int i = 0; i < 10000; ++i) army.push_back(u.soldier(kMe, 100 + i % 100, 100 + i / 100));
    UnitSelection selection;
    selection.set(u.world, army);
    ASSERT_EQ(selection.units.size(), 10000u);

    const std::vector<sim::Command> orders = selection.move_orders(u.world, kMe, 500.0, 500.0, false, false);
    ASSERT_EQ(orders.size(), 3u);
    // Index in the selection of the current piece's first soldier; it grows by the size of each
    // piece.
    std::size_t first = 0;
    for (std::size_t piece = 0; piece < orders.size(); ++piece) {
        SCOPED_TRACE(piece);
        const auto* order = std::get_if<sim::SoldierOrder>(&orders[piece]);
        ASSERT_NE(order, nullptr);
        // 10000 = 4096 + 4096 + 1808, so only the last piece is short.
        EXPECT_EQ(order->units.size(), piece < 2 ? 4096u : 1808u);
        ASSERT_EQ(order->offsets.size(), order->units.size());
        for (std::size_t i = 0; i < order->units.size(); ++i) {
            ASSERT_EQ(order->units[i], army[first + i].id);
            const UnitOffset offset = selection.offsets[first + i];
            // Each piece has to carry its own stretch of the offsets. Starting again from the
            // front in the second piece would send its soldiers to the places of the first.
            ASSERT_EQ(order->offsets[i], (sim::UnitOffset{offset.first, offset.second}));
        }
        first += order->units.size();
    }
    expect_survives_the_codec(orders);

    // Orders at a target are cut into the same pieces but carry no offsets, even when the target
    // is a point.
    const std::vector<sim::Command> targeted = selection.target_orders(u.world, kMe, tile(3, 3), false, true);
    ASSERT_EQ(targeted.size(), 3u);
    EXPECT_TRUE(std::get<sim::SoldierOrder>(targeted[2]).offsets.empty());
    EXPECT_EQ(std::get<sim::SoldierOrder>(targeted[2]).units.size(), 1808u);
}

}  // namespace
}  // namespace tavro::ui
